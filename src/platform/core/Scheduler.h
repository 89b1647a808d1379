#pragma once
// The clock and the timer service under every timer of the application.
//
// Times are microseconds on a monotonic clock whose readings start at
// kClockOrigin (10^12 µs), so that every reading is far larger than any
// duration and 0 can stand for "long ago". A scheduler keeps run-loop style
// timers: each has an absolute next firing time and an interval (0 for a timer
// that fires once); a fire-once timer is invalidated before its callback runs,
// a repeating one is moved on by its interval before its callback runs.
// Callbacks run on the main thread inside fw::Guard("Timer.Action"), so no
// exception leaves a firing.
//
// The application uses the QtScheduler (Qt's event loop and steady clock).
// Tests install a VirtualScheduler, whose time only moves when the test moves
// it:
//
//     fw::ScopedVirtualScheduler clock;   // installed until the end of the scope
//     timer->SetMode(1);
//     clock.AdvanceMs(5);                 // fires what falls due, in time order
//
// Main thread only: nothing here is locked.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/FlatHandleMap.h"

namespace fw {

// A time or a duration in microseconds.
using Micros = std::int64_t;

// Identifies one scheduler timer. Handles are unique across all schedulers of
// the process and never reused; kNoTimer is none.
using TimerHandle = std::uint64_t;
inline constexpr TimerHandle kNoTimer = 0;

// The first reading of every clock.
inline constexpr Micros kClockOrigin = 1'000'000'000'000;

// Where a failure that escapes a timer callback is reported.
inline constexpr const char* kTimerActionLocation = "Timer.Action";

class Scheduler {
public:
    // Called at each firing with the handle of the timer that fired.
    using Callback = std::function<void(TimerHandle)>;

    Scheduler();
    // A scheduler that is the current one when it is destroyed stops being it
    // (the default one takes over).
    virtual ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The current time, in microseconds, never less than kClockOrigin.
    virtual Micros Now() const = 0;

    // A new timer whose first firing is at `firstFire` (a time in the past
    // fires as soon as possible) and which fires again every `interval`
    // microseconds, or only once when `interval` is 0 or less.
    virtual TimerHandle CreateTimer(Micros firstFire, Micros interval, Callback callback) = 0;
    // Stops a timer for good. Unknown or already invalidated handles are ignored.
    virtual void Invalidate(TimerHandle timer) = 0;
    virtual bool IsValid(TimerHandle timer) const = 0;
    // The next firing time of a valid timer; 0 for any other handle.
    virtual Micros NextFireTime(TimerHandle timer) const = 0;
    // Moves the next firing of a valid timer (a repeating one goes on every
    // interval from there); ignored for any other handle.
    virtual void SetNextFireTime(TimerHandle timer, Micros when) = 0;

    // Expires when this scheduler is destroyed, so that holders of its
    // handles can tell whether it is still there.
    std::weak_ptr<const void> Lifetime() const { return alive_; }

protected:
    // A handle that no scheduler has given out before.
    static TimerHandle NewHandle();

private:
    std::shared_ptr<const int> alive_;
};

// The scheduler that timers use when they are armed: the installed one, else
// the default QtScheduler.
Scheduler& CurrentScheduler();
// Installs `scheduler` (nullptr restores the default); returns the previously
// installed one (nullptr when the default was in use).
Scheduler* SetScheduler(Scheduler* scheduler);
// The current scheduler's clock.
double Microseconds();

// The timer table shared by the schedulers below: timers ordered by next
// firing time, ties in creation order.
class TimerQueueScheduler : public Scheduler {
public:
    TimerHandle CreateTimer(Micros firstFire, Micros interval, Callback callback) override;
    void Invalidate(TimerHandle timer) override;
    bool IsValid(TimerHandle timer) const override;
    Micros NextFireTime(TimerHandle timer) const override;
    void SetNextFireTime(TimerHandle timer, Micros when) override;

    // The valid timers, in the order in which they will fire.
    std::vector<TimerHandle> Timers() const;
    std::size_t TimerCount() const { return entries_.size(); }
    // The earliest next firing time of any timer.
    std::optional<Micros> EarliestFireTime() const;

protected:
    struct Due {
        TimerHandle timer = kNoTimer;
        Callback callback;
    };
    // Takes the earliest timer that is due at `now` (its next firing time is
    // `now` or earlier): a fire-once timer is invalidated, a repeating one is
    // moved on by whole intervals to the first time after `now`. Returns
    // nothing when no timer is due.
    std::optional<Due> TakeDue(Micros now);
    // Runs the callback of a taken timer inside fw::Guard.
    static void Run(const Due& due) noexcept;
    // Told every time a timer gets a next firing time (created or moved).
    virtual void FireTimeSet(Micros /*when*/) {}
    // Told every time a timer's next firing at `when` is gone without firing
    // (the timer invalidated, or moved to another time).
    virtual void FiringDropped(Micros /*when*/) {}

private:
    struct Entry {
        Micros next = 0;
        Micros interval = 0;
        Callback callback;
    };
    // Both tables are sorted vectors: arming, moving and firing timers
    // allocate nothing once they have grown (an animation re-arms its timers
    // every frame).
    FlatHandleMap<TimerHandle, Entry> entries_;
    std::vector<std::pair<Micros, TimerHandle>> order_;  // by time, ties by handle
    void AddToOrder(Micros when, TimerHandle timer);
    void RemoveFromOrder(Micros when, TimerHandle timer);
};

// Timers on Qt's event loop, on the main thread, timed by the steady clock.
// One precise single-shot QTimer stands for the earliest firing (a firing
// dropped before it came hands the QTimer on to the next one, or stops it, so
// that a stopped timer never wakes the loop); it fires in
// nested event loops too (modal dialogs, QMenu::exec, QDrag::exec). Each pass
// of the event loop fires at most one timer, so a burst of due timers does not
// hold up the other events. Creating a timer needs a QCoreApplication.
class QtScheduler final : public TimerQueueScheduler {
public:
    QtScheduler();
    ~QtScheduler() override;

    Micros Now() const override;
    // Throws fw::UnsupportedOperationException when no QCoreApplication exists.
    TimerHandle CreateTimer(Micros firstFire, Micros interval, Callback callback) override;

    // The steady clock behind every QtScheduler.
    static Micros SteadyNow();

protected:
    void FireTimeSet(Micros when) override;
    void FiringDropped(Micros when) override;

private:
    struct Driver;
    void Wake();
    // Arms the QTimer for `when` unless it is armed for an earlier time.
    void ArmFor(Micros when);
    // Arms the QTimer for `when`, whatever it was armed for.
    void ArmAt(Micros when);
    std::unique_ptr<Driver> driver_;
};

// Virtual time for tests: the clock stands still until the test advances it,
// and the due timers fire during the advance, in time order (ties in creation
// order), the clock reading each one's firing time while its callback runs.
// Timers that callbacks arm or move during an advance fire in the same advance
// when they fall due before its end. Nothing sleeps.
class VirtualScheduler : public TimerQueueScheduler {
public:
    explicit VirtualScheduler(Micros start = kClockOrigin);

    Micros Now() const override { return now_; }

    // Each returns the number of firings. Time never runs backwards:
    // a negative step or a target before Now() throws fw::InvalidArgumentException.
    // More than 100000 firings at one instant (a timer that keeps re-arming
    // itself with no delay) throw fw::RuntimeException.
    int Advance(Micros us);
    int AdvanceMs(double ms);
    int AdvanceTo(Micros when);
    // Fires what is due now, without moving the clock.
    int RunDue();

private:
    Micros now_;
};

// A VirtualScheduler installed as the current scheduler for its lifetime; the
// previous one is back when it ends.
class ScopedVirtualScheduler final : public VirtualScheduler {
public:
    explicit ScopedVirtualScheduler(Micros start = kClockOrigin);
    ~ScopedVirtualScheduler() override;

private:
    Scheduler* previous_;
};

}  // namespace fw
