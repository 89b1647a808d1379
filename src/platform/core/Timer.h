#pragma once
// Timers with a period and a mode, armed on the current fw::Scheduler.
//
// TimerCore holds the arming rules that every timer of the application
// follows; fw::Timer (below) and TimerKRM (support/TimerKRM.h) are built on it.
//
// The rules:
// - Mode 0 is off, 1 fires once, 2 repeats; any other value is stored and
//   behaves as off. A new timer has Mode 0 and Period 0.
// - Setting a Mode different from the current one stops the live scheduler
//   timer; setting 1 or 2 then arms a new one, first firing one Period from
//   now (for 2 again every Period; a Period of 0 or less fires only once).
// - Setting the Mode a live timer already has re-arms it: its next firing
//   moves to one Period from now, unless that falls on the same whole
//   millisecond (rounded up) as the firing already planned. A burst of such
//   settings therefore gives one firing, one Period after the last.
// - Setting Period stores it, then sets Mode 0 and back to the previous Mode:
//   a live timer starts over with the new period, a stopped one stays stopped.
//   Reset sets Mode to its own value.
// - When a fire-once timer fires, it lets go of its spent scheduler timer and
//   its Mode becomes 0 before the action runs; a repeating timer keeps going.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/Scheduler.h"

namespace fw {

class TimerCore {
public:
    // `fire` is what the scheduler calls at each firing of a timer armed here.
    explicit TimerCore(Scheduler::Callback fire);
    // Stops the live scheduler timer.
    ~TimerCore();
    TimerCore(const TimerCore&) = delete;
    TimerCore& operator=(const TimerCore&) = delete;

    std::int64_t Mode() const noexcept { return mode_; }
    double Period() const noexcept { return period_; }
    // The live scheduler timer, or kNoTimer.
    TimerHandle Handle() const noexcept { return handle_; }

    void setMode(std::int64_t mode);
    void setPeriod(double ms);
    void Reset();
    // To be called at a firing, before the action runs: a fire-once timer
    // lets go of its spent scheduler timer (already invalidated by the
    // scheduler) and its mode becomes 0; a repeating one is left as it is.
    // Returns the handle let go of, or kNoTimer.
    TimerHandle Fired();

    // A period in milliseconds as a whole number of microseconds (not a
    // number counts as 0; out-of-range values are clamped to about 30 years).
    static Micros PeriodMicros(double ms);

private:
    // Whether a scheduler timer is live. A handle whose scheduler has gone or
    // has invalidated it is let go of here.
    bool Live();
    void Stop();
    void Rearm();
    void Start(bool repeating);

    Scheduler::Callback fire_;
    std::int64_t mode_ = 0;
    double period_ = 0;
    TimerHandle handle_ = kNoTimer;
    Scheduler* scheduler_ = nullptr;
    std::weak_ptr<const void> schedulerLife_;
};

// The framework timer: a period in milliseconds, a mode (off, single,
// multiple) and an action raised on the main thread at each firing. Subclasses
// override Action(); others attach a handler. Destroying a timer stops it, and
// a timer may be destroyed inside its own action.
class Timer {
public:
    static constexpr std::int64_t ModeOff = 0;
    static constexpr std::int64_t ModeSingle = 1;
    static constexpr std::int64_t ModeMultiple = 2;

    Timer();
    virtual ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    std::int64_t Mode() const noexcept { return core_.Mode(); }
    void setMode(std::int64_t mode) { core_.setMode(mode); }
    double Period() const noexcept { return core_.Period(); }
    void setPeriod(double ms) { core_.setPeriod(ms); }
    // Starts the countdown of a running timer over; a stopped timer stays stopped.
    void Reset() { core_.Reset(); }

    // The handler that the default Action() calls (one; setting replaces it).
    void SetActionHandler(std::function<void(Timer&)> handler) { handler_ = std::move(handler); }

protected:
    // Raised at each firing. In a single timer's action Mode already reads 0.
    // An exception that escapes goes to the error sink ("Timer.Action").
    virtual void Action();

private:
    void Fire(TimerHandle timer);

    std::function<void(Timer&)> handler_;
    TimerCore core_;
};

}  // namespace fw
