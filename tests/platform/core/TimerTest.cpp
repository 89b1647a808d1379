/*
 * Runs timers on a virtual clock that moves only when a test advances it, so firing times can be
 * checked exactly. Setting a mode arms a timer on the scheduler current at that moment, and the
 * tests follow it through restarts, destruction inside its own handler and the loss of that
 * scheduler.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Scheduler.h"
#include "platform/core/Timer.h"

namespace {

using fw::kClockOrigin;
using fw::Micros;

// A subclass in the way the application's timers are written.
class TickTimer final : public fw::Timer {
public:
    // The clock is held by reference and has to outlive the timer, so tests declare it first.
    explicit TickTimer(const fw::Scheduler& clock) : clock_(clock) {}
    std::vector<Micros> ticks;
    std::vector<std::int64_t> modes;

protected:
    void Action() override {
        ticks.push_back(clock_.Now() - kClockOrigin);
        // Read inside the action, the mode is 0 for the single shot and 2 for each repeat.
        modes.push_back(Mode());
    }

private:
    const fw::Scheduler& clock_;
};

TEST(Timer, SingleFiresOnceAndMultipleRepeats) {
    fw::ScopedVirtualScheduler clock;
    TickTimer timer(clock);
    timer.setPeriod(200);
    timer.setMode(fw::Timer::ModeSingle);
    clock.AdvanceMs(1000);
    EXPECT_EQ(timer.ticks, std::vector<Micros>{200'000});
    EXPECT_EQ(timer.Mode(), fw::Timer::ModeOff);

    // Armed at 1000 ms, it fires at 1200 and 1400; Reset then drops the tick due at 1600.
    timer.setMode(fw::Timer::ModeMultiple);
    clock.AdvanceMs(450);
    timer.Reset();  // 1450: next at 1650
    clock.AdvanceMs(300);
    timer.setPeriod(100);  // 1750: next at 1850
    clock.AdvanceMs(150);
    timer.setMode(fw::Timer::ModeOff);
    clock.AdvanceMs(1000);
    EXPECT_EQ(timer.ticks, (std::vector<Micros>{200'000, 1'200'000, 1'400'000, 1'650'000, 1'850'000}));
    EXPECT_EQ(timer.modes, (std::vector<std::int64_t>{0, 2, 2, 2, 2}));
}

TEST(Timer, HandlerMayDestroyTheTimerAndDestructionStopsIt) {
    fw::ScopedVirtualScheduler clock;
    auto timer = std::make_unique<fw::Timer>();
    int fired = 0;
    timer->SetActionHandler([&](fw::Timer&) {
        ++fired;
        // This destroys the timer while its action is still running, so the firing code must not
        // touch it afterwards. A surviving timer would fire ten times in 50 ms.
        timer.reset();
    });
    timer->setPeriod(5);
    timer->setMode(fw::Timer::ModeMultiple);
    clock.AdvanceMs(50);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(clock.TimerCount(), 0u);

    auto other = std::make_unique<fw::Timer>();
    other->setPeriod(5);
    other->setMode(fw::Timer::ModeMultiple);
    EXPECT_EQ(clock.TimerCount(), 1u);
    other.reset();
    EXPECT_EQ(clock.TimerCount(), 0u);
}

TEST(Timer, OutlivesTheSchedulerItWasArmedOn) {
    fw::ScopedVirtualScheduler outer;
    TickTimer timer(outer);
    timer.setPeriod(10);
    {
        fw::ScopedVirtualScheduler inner;
        // The timer arms on inner, the current scheduler, although its ticks are read from outer.
        timer.setMode(fw::Timer::ModeMultiple);
        EXPECT_EQ(inner.TimerCount(), 1u);
    }
    // Its scheduler is gone: the timer is no longer live, and arms afresh.
    timer.Reset();
    EXPECT_EQ(outer.TimerCount(), 1u);
    outer.AdvanceMs(10);
    EXPECT_EQ(timer.ticks, std::vector<Micros>{10'000});
}

}  // namespace
