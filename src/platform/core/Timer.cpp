/*
 * Keeps at most one scheduler timer armed to match a stored mode and period, and turns its firings
 * into Action() calls. setMode asks Live() first, so Stop and Rearm only run against a scheduler
 * that still exists. The handle, the scheduler pointer and its lifetime token are set and cleared
 * together. At a firing, Fire checks the handle, has Fired let go of a spent single timer, and
 * then runs the action, which may therefore arm the timer again.
 */
#include "platform/core/Timer.h"

#include <algorithm>
#include <cmath>

namespace fw {

// ---------------------------------------------------------------- TimerCore

TimerCore::TimerCore(Scheduler::Callback fire) : fire_(std::move(fire)) {}

TimerCore::~TimerCore() {
    if (Live()) Stop();
}

Micros TimerCore::PeriodMicros(double ms) {
    constexpr double kLimit = 1e15;  // µs
    const double us = ms * 1000.0;
    if (std::isnan(us)) return 0;
    return std::llround(std::clamp(us, -kLimit, kLimit));
}

bool TimerCore::Live() {
    if (handle_ == kNoTimer) return false;
    // The lifetime token is tested first, because scheduler_ dangles once the scheduler has gone.
    if (schedulerLife_.expired() || !scheduler_->IsValid(handle_)) {
        handle_ = kNoTimer;
        scheduler_ = nullptr;
        schedulerLife_.reset();
        return false;
    }
    return true;
}

void TimerCore::Stop() {
    scheduler_->Invalidate(handle_);
    handle_ = kNoTimer;
    scheduler_ = nullptr;
    schedulerLife_.reset();
}

void TimerCore::Rearm() {
    const Micros next = scheduler_->NextFireTime(handle_);
    const Micros now = scheduler_->Now();
    // Compared in milliseconds, rounded up: a new firing time on the same
    // millisecond leaves the timer alone.
    if (std::ceil(static_cast<double>(next) / 1000.0) == std::ceil(static_cast<double>(now) / 1000.0 + period_)) {
        return;
    }
    scheduler_->SetNextFireTime(handle_, now + PeriodMicros(period_));
}

void TimerCore::Start(bool repeating) {
    Scheduler& scheduler = CurrentScheduler();
    const Micros period = PeriodMicros(period_);
    handle_ = scheduler.CreateTimer(scheduler.Now() + period, repeating ? period : 0, fire_);
    scheduler_ = &scheduler;
    schedulerLife_ = scheduler.Lifetime();
}

void TimerCore::setMode(std::int64_t mode) {
    bool live = Live();
    if (live && mode != mode_) {
        Stop();
        live = false;
    }
    if (live) {
        Rearm();
        return;
    }
    if (mode == 1 || mode == 2) Start(mode == 2);
    mode_ = mode;
}

void TimerCore::setPeriod(double ms) {
    period_ = ms;
    const std::int64_t mode = mode_;
    // Passing through 0 stops the live timer, so the next call creates a new one. Rearm would only
    // move the next firing and leave the repeat interval given to CreateTimer unchanged.
    setMode(0);
    setMode(mode);
}

void TimerCore::Reset() { setMode(mode_); }

TimerHandle TimerCore::Fired() {
    if (mode_ > 1) return kNoTimer;
    const TimerHandle spent = handle_;
    handle_ = kNoTimer;
    scheduler_ = nullptr;
    schedulerLife_.reset();
    mode_ = 0;
    return spent;
}

// -------------------------------------------------------------------- Timer

Timer::Timer() : core_([this](TimerHandle timer) { Fire(timer); }) {}

Timer::~Timer() = default;

void Timer::Action() {
    if (!handler_) return;
    // A copy: the handler may replace itself or destroy this timer.
    const auto handler = handler_;
    handler(*this);
}

void Timer::Fire(TimerHandle timer) {
    // A firing of a timer that is no longer the held one is dropped.
    if (timer != core_.Handle()) return;
    core_.Fired();
    Action();
}

}  // namespace fw
