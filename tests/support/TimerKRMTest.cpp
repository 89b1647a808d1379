/*
 * Drives TimerKRM through its modes, periods and handlers and compares the exact moments its
 * Action runs. The fixture tests own a virtual clock that moves just when a test advances it, so
 * firing times are compared to the microsecond; the last test has no fixture and waits in a real
 * Qt event loop instead. A typical test arms a timer with setMode after setting its period, steps
 * the clock, then checks the recorded times, Mode() and how many scheduler timers remain. The
 * parameterised suites run one body over a table of cases.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/Testing.h"
#include "platform/core/Errors.h"
#include "platform/core/Scheduler.h"
#include "support/TimerKRM.h"

namespace {

using fw::kClockOrigin;
using fw::Micros;
using Times = std::vector<Micros>;

class TimerKRMTest : public ::testing::Test {
protected:
    // Microseconds since the clock's origin.
    Micros Elapsed() const { return clock.Now() - kClockOrigin; }

    // A timer whose Action records when it fired (µs since the origin).
    std::shared_ptr<TimerKRM> Recording(double period, Times& firings) {
        auto timer = TimerKRM::Create();
        // The vector is captured by reference, so it has to outlive the timer; the tests declare
        // it first, which destroys it last.
        timer->Action = [this, &firings](TimerKRM&) { firings.push_back(Elapsed()); };
        timer->setPeriod(period);
        return timer;
    }

    // A fixture member, so it is built before a test body starts and outlives the timers that are
    // local to that body.
    fw::ScopedVirtualScheduler clock;
};

// With mode 0, neither setting the mode again, nor Reset, nor a nonzero period may leave a timer
// in the scheduler.
TEST_F(TimerKRMTest, NewTimerIsOffAndArmsNothing) {
    auto timer = TimerKRM::Create();
    EXPECT_EQ(timer->Mode(), 0);
    EXPECT_EQ(timer->Period(), 0.0);
    timer->setMode(0);
    timer->Reset();
    timer->setPeriod(10);
    TimerKRM::Poll();
    EXPECT_EQ(clock.TimerCount(), 0u);
}

TEST_F(TimerKRMTest, BurstOfFireOnceSettingsGivesOneFiringOnePeriodAfterTheLast) {
    Times firings;
    auto timer = Recording(5, firings);
    Micros last = 0;
    for (int i = 0; i < 50; ++i) {  // every 2 ms for 100 ms
        timer->setMode(1);
        last = Elapsed();
        clock.Advance(2000);
    }
    EXPECT_TRUE(firings.empty());
    EXPECT_EQ(clock.TimerCount(), 1u) << "re-arming moves the one scheduler timer";
    // The last setting is made at 98'000 µs (i = 49), so the firing is due at 103'000. This step
    // stops at 102'999, one microsecond short, and the next one passes it.
    clock.AdvanceTo(kClockOrigin + last + 4999);
    EXPECT_TRUE(firings.empty());
    clock.Advance(1000);
    EXPECT_EQ(firings, Times{last + 5000});
    EXPECT_EQ(timer->Mode(), 0);
    EXPECT_EQ(clock.TimerCount(), 0u);
}

struct RearmCase {
    Micros secondSetting;  // µs after the first setting, which is at 0.3 ms
    Micros firing;         // µs since the origin
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case with it instead of
// raw bytes, so it has to stay in the struct's namespace.
std::ostream& operator<<(std::ostream& out, const RearmCase& c) {
    return out << "again after " << c.secondSetting << " us, fires at " << c.firing;
}

class TimerKRMRearm : public TimerKRMTest, public ::testing::WithParamInterface<RearmCase> {};

// Re-arming moves the firing only when the new time falls on another whole
// millisecond (rounded up) than the one planned.
TEST_P(TimerKRMRearm, MovesTheFiringOnlyToAnotherMillisecond) {
    // Starting off a whole millisecond makes the rounding visible: the first setting plans 5'300
    // µs, which rounds up to 6 ms.
    clock.AdvanceTo(kClockOrigin + 300);
    Times firings;
    auto timer = Recording(5, firings);
    timer->setMode(1);
    clock.Advance(GetParam().secondSetting);
    timer->setMode(1);
    clock.Advance(20'000);
    EXPECT_EQ(firings, Times{GetParam().firing});
}

// A second setting after 700 µs asks for 300 + 700 + 5'000 = 6'000, still 6 ms rounded up, so the
// firing stays at 5'300. After 701 µs it asks for 6'001, which rounds up to 7 ms, so the firing
// moves, and to the exact 6'001 rather than to 7'000.
INSTANTIATE_TEST_SUITE_P(Cases, TimerKRMRearm,
                         ::testing::Values(RearmCase{0, 5300}, RearmCase{400, 5300}, RearmCase{700, 5300},
                                           RearmCase{701, 6001}, RearmCase{2000, 7300}));

// A fire-once timer is already back at mode 0 when its Action runs, while a repeating one still
// reads 2. The second run is armed at 50 ms and fires at 60 and 70 before the clock stops at 75.
TEST_F(TimerKRMTest, FireOnceActionReadsModeZeroAndRepeatingReadsTwo) {
    std::vector<std::int64_t> modes;
    auto timer = TimerKRM::Create();
    timer->Action = [&](TimerKRM& t) { modes.push_back(t.Mode()); };
    timer->setPeriod(10);
    timer->setMode(1);
    clock.AdvanceMs(50);
    EXPECT_EQ(timer->Mode(), 0);
    timer->setMode(2);
    clock.AdvanceMs(25);
    EXPECT_EQ(modes, (std::vector<std::int64_t>{0, 2, 2}));
    EXPECT_EQ(timer->Mode(), 2);
}

TEST_F(TimerKRMTest, PeriodStartsNothingOnAStoppedTimerAndRestartsARepeatingOne) {
    Times firings;
    auto timer = Recording(10, firings);
    timer->setMode(1);
    clock.AdvanceMs(10);
    ASSERT_EQ(firings, Times{10'000});
    timer->setPeriod(10);  // fired, so stopped
    timer->setPeriod(3);
    clock.AdvanceMs(50);
    EXPECT_EQ(firings.size(), 1u);
    EXPECT_EQ(clock.TimerCount(), 0u);

    firings.clear();
    const Micros start = Elapsed();
    timer->setPeriod(10);
    timer->setMode(2);
    clock.AdvanceMs(7);
    // At start + 7 ms the pending firing at start + 10 is dropped, and the new period gives start
    // + 27 and start + 47.
    timer->setPeriod(20);  // next firing one new period from now
    clock.AdvanceMs(45);
    EXPECT_EQ(firings, (Times{start + 27'000, start + 47'000}));
    // Now at start + 52 ms, with the next firing due at start + 67. The restart moves it to start
    // + 72, so 19 ms later there are still two firings and one more millisecond brings the third.
    timer->setPeriod(20);  // the same value restarts too
    clock.AdvanceMs(19);
    EXPECT_EQ(firings.size(), 2u);
    clock.AdvanceMs(1);
    EXPECT_EQ(firings.size(), 3u);
    EXPECT_EQ(timer->Mode(), 2);
}

TEST_F(TimerKRMTest, ResetRestartsALiveTimerAndLeavesAStoppedOneStopped) {
    Times firings;
    auto timer = Recording(10, firings);
    timer->Reset();
    clock.AdvanceMs(30);
    EXPECT_TRUE(firings.empty());
    timer->setMode(1);
    clock.AdvanceMs(6);
    // Armed at 30 ms, the timer was due at 40; the Reset at 36 moves that to 46.
    timer->Reset();
    clock.AdvanceMs(9);
    EXPECT_TRUE(firings.empty());
    clock.AdvanceMs(1);
    EXPECT_EQ(firings, Times{46'000});
}

struct StopCase {
    std::int64_t running;
    std::int64_t stop;
};

std::ostream& operator<<(std::ostream& out, const StopCase& c) { return out << c.running << " -> " << c.stop; }

class TimerKRMStop : public TimerKRMTest, public ::testing::WithParamInterface<StopCase> {};

// The stop comes 2 ms into a 5 ms period, before a first firing, so an empty list proves the
// pending one was cancelled. The later Reset shows that a stored 3 or -1 counts as stopped too.
TEST_P(TimerKRMStop, AnyModeOtherThanOneOrTwoStopsAndIsStored) {
    Times firings;
    auto timer = Recording(5, firings);
    timer->setMode(GetParam().running);
    clock.AdvanceMs(2);
    timer->setMode(GetParam().stop);
    EXPECT_EQ(timer->Mode(), GetParam().stop);
    EXPECT_EQ(clock.TimerCount(), 0u);
    clock.AdvanceMs(100);
    EXPECT_TRUE(firings.empty());
    timer->Reset();
    clock.AdvanceMs(100);
    EXPECT_TRUE(firings.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, TimerKRMStop,
                         ::testing::Values(StopCase{1, 0}, StopCase{2, 0}, StopCase{1, 3}, StopCase{2, 3},
                                           StopCase{1, -1}, StopCase{2, -1}));

// The change at 15 ms gives one firing at 25, not at the 20 the repeating run had planned. The
// timer is armed once more at 55 and switched at 59, which gives 69 and 79 instead of 65.
TEST_F(TimerKRMTest, SwitchingBetweenOnceAndRepeatingStartsAFullPeriodFromTheChange) {
    Times firings;
    auto timer = Recording(10, firings);
    timer->setMode(2);
    clock.AdvanceMs(15);  // fired at 10
    timer->setMode(1);
    clock.AdvanceMs(40);
    EXPECT_EQ(firings, (Times{10'000, 25'000}));
    timer->setMode(1);
    clock.AdvanceMs(4);
    timer->setMode(2);
    clock.AdvanceMs(25);
    EXPECT_EQ(firings, (Times{10'000, 25'000, 69'000, 79'000}));
}

// The handler sees mode 2, so Close has to raise CloseEvent before it clears the mode.
TEST_F(TimerKRMTest, CloseRaisesCloseWhileRunningThenStops) {
    Times firings;
    auto timer = Recording(10, firings);
    std::vector<std::int64_t> modesAtClose;
    timer->CloseEvent = [&](TimerKRM& t) { modesAtClose.push_back(t.Mode()); };
    timer->setMode(2);
    clock.AdvanceMs(15);
    timer->Close();
    EXPECT_EQ(modesAtClose, std::vector<std::int64_t>{2});
    EXPECT_EQ(timer->Mode(), 0);
    clock.AdvanceMs(100);
    EXPECT_EQ(firings, Times{10'000});
}

TEST_F(TimerKRMTest, ADestroyedTimerIsNotKeptAliveAndNeverFires) {
    Times firings;
    auto timer = Recording(10, firings);
    timer->setMode(2);
    ASSERT_EQ(clock.Timers().size(), 1u);
    // Copied while the timer lives, so that the callback can later be given a handle whose timer
    // is gone.
    const fw::TimerHandle handle = clock.Timers()[0];
    std::weak_ptr<TimerKRM> weak = timer;
    timer.reset();
    EXPECT_TRUE(weak.expired()) << "the registry holds weak references only";
    EXPECT_EQ(clock.TimerCount(), 0u) << "destroying a timer stops its scheduler timer";
    TimerKRM::MAC_callback(handle);  // a late firing
    TimerKRM::MAC_callback(fw::kNoTimer);
    clock.AdvanceMs(50);
    EXPECT_TRUE(firings.empty());
}

// Both are due at 10 ms and the killer is armed first. Its Action has to run before the victim's
// for this test to hold, so keep the order of the two setMode calls.
TEST_F(TimerKRMTest, TimerDestroyedByAnotherAtTheSameInstantNeverFires) {
    Times firings;
    auto victim = Recording(10, firings);
    auto killer = TimerKRM::Create();
    killer->setPeriod(10);
    killer->Action = [&](TimerKRM&) { victim.reset(); };
    killer->setMode(1);
    victim->setMode(1);
    clock.AdvanceMs(20);
    EXPECT_EQ(victim, nullptr);
    EXPECT_TRUE(firings.empty());
}

TEST_F(TimerKRMTest, TwoTimersArmedTogetherFireIndependently) {
    Times first;
    Times second;
    auto a = Recording(10, first);
    auto b = Recording(10, second);
    a->setMode(2);
    b->setMode(2);
    clock.AdvanceMs(25);
    EXPECT_EQ(first, (Times{10'000, 20'000}));
    EXPECT_EQ(second, (Times{10'000, 20'000}));
    b->setMode(0);
    a->setMode(1);  // another mode: one firing a full period from now
    clock.AdvanceMs(40);
    EXPECT_EQ(first, (Times{10'000, 20'000, 35'000}));
    EXPECT_EQ(second.size(), 2u);
}

struct InActionCase {
    // Also becomes the test's name suffix through the generator below, so it must be unique and
    // made of letters and digits.
    const char* name;
    std::int64_t mode;
    std::function<void(TimerKRM&)> atFirstFiring;
    Times firings;  // within 100 ms
    std::int64_t modeAfter;
};

std::ostream& operator<<(std::ostream& out, const InActionCase& c) { return out << c.name; }

class TimerKRMInAction : public TimerKRMTest, public ::testing::WithParamInterface<InActionCase> {};

TEST_P(TimerKRMInAction, SettingsInsideActionTakeEffectFromThatFiring) {
    Times firings;
    auto timer = TimerKRM::Create();
    timer->Action = [&](TimerKRM& t) {
        firings.push_back(Elapsed());
        // The case's change is applied at the first firing alone; otherwise OnceArmsAgain would
        // keep re-arming itself beyond 20 ms.
        if (firings.size() == 1) GetParam().atFirstFiring(t);
    };
    timer->setPeriod(10);
    timer->setMode(GetParam().mode);
    clock.AdvanceMs(100);
    EXPECT_EQ(firings, GetParam().firings);
    EXPECT_EQ(timer->Mode(), GetParam().modeAfter);
}

// A firing due exactly when the 100 ms end still counts, hence ten in RepeatingRearmed.
// RepeatingNewPeriod runs 10, 35, 60, 85, with the next at 110. In HandlerReplacesItself the new
// handler records nothing; the final mode 0 is what shows that it ran, at 20 ms.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimerKRMInAction,
    ::testing::Values(
        InActionCase{"OnceArmsAgain", 1, [](TimerKRM& t) { t.setMode(1); }, {10'000, 20'000}, 0},
        InActionCase{"OncePeriodStartsNothing", 1, [](TimerKRM& t) { t.setPeriod(5); }, {10'000}, 0},
        InActionCase{"OnceResetStartsNothing", 1, [](TimerKRM& t) { t.Reset(); }, {10'000}, 0},
        InActionCase{"RepeatingRearmed", 2, [](TimerKRM& t) { t.setMode(2); },
                     {10'000, 20'000, 30'000, 40'000, 50'000, 60'000, 70'000, 80'000, 90'000, 100'000}, 2},
        InActionCase{"RepeatingToOnce", 2, [](TimerKRM& t) { t.setMode(1); }, {10'000, 20'000}, 0},
        InActionCase{"RepeatingStopped", 2, [](TimerKRM& t) { t.setMode(0); }, {10'000}, 0},
        InActionCase{"RepeatingNewPeriod", 2, [](TimerKRM& t) { t.setPeriod(25); },
                     {10'000, 35'000, 60'000, 85'000}, 2},
        InActionCase{"HandlerReplacesItself", 2,
                     [](TimerKRM& t) { t.Action = [](TimerKRM& self) { self.setMode(0); }; }, {10'000}, 0}),
    [](const ::testing::TestParamInfo<InActionCase>& info) { return std::string(info.param.name); });

TEST_F(TimerKRMTest, OwnerMayDropTheTimerInsideItsAction) {
    int fired = 0;
    auto timer = TimerKRM::Create();
    std::weak_ptr<TimerKRM> weak = timer;
    timer->Action = [&](TimerKRM& t) {
        ++fired;
        // Drops the test's sole owning pointer while the Action runs. The use of t afterwards
        // relies on the firing holding its own reference, and the expired weak pointer at the end
        // shows that this reference is released.
        timer.reset();
        t.setMode(0);  // still alive until the firing ends
    };
    timer->setPeriod(1);
    timer->setMode(2);
    clock.AdvanceMs(10);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(clock.TimerCount(), 0u);
}

TEST(TimerKRMRealTime, ExceptionFromActionGoesToTheSinkAfterTheFiringsStateChanges) {
    testing_support::RecordingErrorSink sink;
    QEventLoop loop;
    auto timer = TimerKRM::Create();
    // Starts at a value the timer is never given here, so a 0 later proves that the Action ran.
    std::int64_t modeInAction = -1;
    timer->Action = [&](TimerKRM& t) {
        modeInAction = t.Mode();
        // Has to come before the throw, or the loop would run on until the deadline.
        loop.quit();
        throw fw::OutOfBoundsException("row 3");
    };
    timer->setPeriod(1);
    timer->setMode(1);
    // Ends the loop after five seconds if the Action never runs, so the test fails instead of
    // hanging.
    QTimer deadline;
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(5000);
    loop.exec();
    EXPECT_EQ(modeInAction, 0);
    EXPECT_EQ(timer->Mode(), 0);
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].location, "Timer.Action");
    EXPECT_EQ(sink.reports[0].className, "OutOfBoundsException");
    EXPECT_EQ(sink.reports[0].message, "row 3");
}

}  // namespace
