#pragma once
// The system's own timer, used by the canvas, its drawn scrollers, the grid
// view and the date picker: fire-once timers that turn a burst of requests
// into one piece of work, and repeating timers for animation and polling.
//
// Use:
//
//     auto timer = TimerKRM::Create();
//     timer->Action = [this](TimerKRM& t) { RefreshTimerRun(&t); };
//     timer->setPeriod(5);
//     timer->setMode(1);   // fires 5 ms later; setting 1 again puts it off
//
// Mode: 0 off, 1 fire once, 2 repeat; any other value is stored and behaves
// as off. Period in milliseconds. The arming rules are those of fw::TimerCore
// (platform/Timer.h): setting the mode a live timer already has moves its
// next firing to one Period from now; setting Period restarts a live timer;
// a fire-once timer reads Mode 0 again by the time its Action runs.
//
// Timers are held by std::shared_ptr (made by Create). Scheduler firings find
// their timer through a class-wide registry of weak references keyed by the
// scheduler timer's handle, so the registry never keeps a timer alive and a
// firing for a timer that is gone does nothing. Destroying a timer also stops
// its scheduler timer.
//
// Events: one handler each; assigning replaces it, an empty function detaches
// it. Handlers receive the timer. An exception that escapes a handler is not
// caught here: it reaches the caller (for a firing, the scheduler reports it
// to the error sink with the location "Timer.Action").
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/core/FlatHandleMap.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Timer.h"

class TimerKRM final : public std::enable_shared_from_this<TimerKRM> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using Handler = std::function<void(TimerKRM&)>;

    // A new timer: Mode 0, Period 0, nothing armed.
    static std::shared_ptr<TimerKRM> Create();
    explicit TimerKRM(Passkey);
    ~TimerKRM();
    TimerKRM(const TimerKRM&) = delete;
    TimerKRM& operator=(const TimerKRM&) = delete;

    // The stored mode, as last set; 0 again after a fire-once timer fired.
    std::int64_t Mode() const noexcept { return core_.Mode(); }
    // Starts, re-arms or stops the timer.
    void setMode(std::int64_t mode);
    // Milliseconds.
    double Period() const noexcept { return core_.Period(); }
    // Stores the period and restarts a live timer (even for the same value).
    void setPeriod(double ms);
    // Starts a live timer's countdown over; a stopped timer stays stopped.
    void Reset();
    // Firings come from the event loop; nothing to poll.
    static void Poll() {}
    // Raises CloseEvent (which still sees the timer as it was), then sets Mode 0.
    void Close();

    // Raised at each firing.
    Handler Action;
    // The Close event, raised by Close().
    Handler CloseEvent;

    // What every scheduler timer of this class calls: finds the timer that
    // owns `handle` and fires it; does nothing for an unknown handle or a
    // timer that is gone.
    static void MAC_callback(fw::TimerHandle handle);

private:
    // Sorted by handle: arming and firing allocate nothing once it has grown.
    using Registry = fw::FlatHandleMap<fw::TimerHandle, std::weak_ptr<TimerKRM>>;

    // Scheduler timer handle -> the timer that owns it, for every live one.
    static Registry& IDRef();
    // One firing of this timer.
    void doActionMac();
    // Brings the registry in line after the live handle may have changed from `before`.
    void Register(fw::TimerHandle before);
    void Raise(const Handler& event);

    fw::TimerCore core_;
};
