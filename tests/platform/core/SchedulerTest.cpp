/*
 * Exercises timers against two clocks: a virtual one that moves when a test advances it, and the
 * real one driven by a Qt event loop. Virtual tests arm timers, advance the clock and compare the
 * exact log of firings; real-time tests run a loop until a callback quits it and check lower
 * bounds on time, since a loop may wake late. The scheduler in use is process-wide state, so the
 * tests that install one also check that the earlier one returns. The Qt tests need the
 * application object to exist already, and the dialog and menu cases need a QApplication.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/Testing.h"
#include "platform/core/Errors.h"
#include "platform/core/Scheduler.h"

namespace {

using fw::kClockOrigin;
using fw::Micros;
using fw::TimerHandle;

// A logged callback run. The defaulted equality lets whole logs be compared at once, order
// included.
struct Firing {
    std::string name;
    Micros at;
    bool operator==(const Firing&) const = default;
};

// Prints the offset from the clock's origin, so a failed comparison reads "b@10" and not a large
// absolute time.
std::ostream& operator<<(std::ostream& out, const Firing& f) { return out << f.name << "@" << f.at - kClockOrigin; }

// ------------------------------------------------------------ virtual time

TEST(VirtualScheduler, FiresInTimeOrderWithTiesInCreationOrder) {
    fw::VirtualScheduler clock;
    EXPECT_EQ(clock.Now(), kClockOrigin);
    std::vector<Firing> log;
    // The name is captured by copy because the parameter ends when this factory returns, long
    // before the timer fires; the clock and log outlive the timers' run and go by reference.
    auto record = [&](std::string name) { return [&, name](TimerHandle) { log.push_back({name, clock.Now()}); }; };
    clock.CreateTimer(kClockOrigin + 30, 0, record("a"));
    clock.CreateTimer(kClockOrigin + 10, 0, record("b"));
    clock.CreateTimer(kClockOrigin + 20, 0, record("c"));
    clock.CreateTimer(kClockOrigin + 10, 0, record("d"));
    // One microsecond past the advance below, so it must stay pending and be the one timer counted
    // at the end.
    clock.CreateTimer(kClockOrigin + 101, 0, record("late"));
    EXPECT_EQ(clock.Advance(100), 4);
    // "b" and "d" share time 10, and "b" was created first. "a", created before both, comes last
    // because time outranks creation order.
    EXPECT_EQ(log, (std::vector<Firing>{{"b", kClockOrigin + 10}, {"d", kClockOrigin + 10},
                                        {"c", kClockOrigin + 20}, {"a", kClockOrigin + 30}}));
    // The clock ends at the end of the advance, not at the last firing, which was at 30.
    EXPECT_EQ(clock.Now(), kClockOrigin + 100);
    EXPECT_EQ(clock.TimerCount(), 1u);
}

TEST(VirtualScheduler, RepeatingTimerFiresEveryIntervalAndOnceTimerIsInvalidatedFirst) {
    fw::VirtualScheduler clock;
    std::vector<Micros> ticks;
    // The second argument is the repeat interval; zero makes a timer fire once. First at 10 and
    // then every 25 gives 10, 35, 60 and 85; the next, 110, lies past the advance of 100.
    const TimerHandle repeating = clock.CreateTimer(kClockOrigin + 10, 25, [&](TimerHandle t) {
        EXPECT_TRUE(clock.IsValid(t));
        ticks.push_back(clock.Now() - kClockOrigin);
    });
    // Starts true so that the later check fails if the callback never ran, as well as if the
    // handle was still valid inside it.
    bool onceValidInside = true;
    const TimerHandle once =
        clock.CreateTimer(kClockOrigin + 40, 0, [&](TimerHandle t) { onceValidInside = clock.IsValid(t); });
    // Four ticks and the single firing at 40.
    EXPECT_EQ(clock.Advance(100), 5);
    EXPECT_EQ(ticks, (std::vector<Micros>{10, 35, 60, 85}));
    EXPECT_FALSE(onceValidInside);
    EXPECT_FALSE(clock.IsValid(once));
    // A spent timer has no next time, which is told as zero.
    EXPECT_EQ(clock.NextFireTime(once), 0);
    EXPECT_EQ(clock.NextFireTime(repeating), kClockOrigin + 110);
}

TEST(VirtualScheduler, TimersArmedOrMovedByCallbacksFireInTheSameAdvance) {
    fw::VirtualScheduler clock;
    std::vector<Firing> log;
    // Declared ahead of its timer so that the callback below can capture it by reference and read
    // the handle when it fires.
    TimerHandle moved = fw::kNoTimer;
    moved = clock.CreateTimer(kClockOrigin + 90, 0, [&](TimerHandle) { log.push_back({"moved", clock.Now()}); });
    clock.CreateTimer(kClockOrigin + 10, 0, [&](TimerHandle) {
        log.push_back({"first", clock.Now()});
        clock.CreateTimer(clock.Now() + 5, 0, [&](TimerHandle) { log.push_back({"armed", clock.Now()}); });
        clock.CreateTimer(clock.Now() + 1000, 0, [&](TimerHandle) { log.push_back({"beyond", clock.Now()}); });
        // Pulls the firing from 90 to 12, ahead of the timer just armed for 15. The advance
        // therefore has to look for the next due timer again after each callback, not work from a
        // list made at its start.
        clock.SetNextFireTime(moved, clock.Now() + 2);
    });
    EXPECT_EQ(clock.Advance(100), 3);
    EXPECT_EQ(log, (std::vector<Firing>{{"first", kClockOrigin + 10}, {"moved", kClockOrigin + 12},
                                        {"armed", kClockOrigin + 15}}));
    // What remains is "beyond", due at 1010.
    EXPECT_EQ(clock.TimerCount(), 1u);
}

TEST(VirtualScheduler, InvalidatingAtTheSameInstantPreventsTheFiring) {
    fw::VirtualScheduler clock;
    int secondFired = 0;
    TimerHandle second = fw::kNoTimer;
    // Reads the handle when it fires, by which time the next line has filled it in. Both timers
    // are due at 10 and this one was created first, so it runs first and the other must be dropped
    // although its time has come.
    clock.CreateTimer(kClockOrigin + 10, 0, [&](TimerHandle) { clock.Invalidate(second); });
    second = clock.CreateTimer(kClockOrigin + 10, 0, [&](TimerHandle) { ++secondFired; });
    EXPECT_EQ(clock.Advance(20), 1);
    EXPECT_EQ(secondFired, 0);
    // Unknown and spent handles are ignored.
    clock.Invalidate(second);
    clock.Invalidate(987654321);
    // Giving a spent handle a new time must not bring its timer back, as the two checks below
    // confirm.
    clock.SetNextFireTime(second, kClockOrigin);
    EXPECT_FALSE(clock.IsValid(second));
    EXPECT_EQ(clock.TimerCount(), 0u);
}

TEST(VirtualScheduler, PastTimersFireAtRunDueAndTimeNeverRunsBackwards) {
    fw::VirtualScheduler clock(kClockOrigin + 500);
    int fired = 0;
    // Due 500 microseconds before the clock's start; it fires late, and the clock is not set back
    // to its time.
    clock.CreateTimer(kClockOrigin, 0, [&](TimerHandle) { ++fired; });
    EXPECT_EQ(clock.RunDue(), 1);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(clock.Now(), kClockOrigin + 500);
    EXPECT_THROW(clock.Advance(-1), fw::InvalidArgumentException);
    EXPECT_THROW(clock.AdvanceTo(kClockOrigin + 499), fw::InvalidArgumentException);
    // 1.5 ms is 1500 microseconds, which takes the clock from 500 to 2000. No timer is left, so
    // nothing fires.
    EXPECT_EQ(clock.AdvanceMs(1.5), 0);
    EXPECT_EQ(clock.Now(), kClockOrigin + 2000);
}

TEST(VirtualScheduler, ExceptionsFromCallbacksGoToTheSinkAndTheAdvanceGoesOn) {
    testing_support::RecordingErrorSink sink;
    fw::VirtualScheduler clock;
    int later = 0;
    clock.CreateTimer(kClockOrigin + 1, 0, [](TimerHandle) { throw fw::OutOfBoundsException("row 7"); });
    clock.CreateTimer(kClockOrigin + 2, 0, [&](TimerHandle) { ++later; });
    // The callback that threw counts as a firing too.
    EXPECT_EQ(clock.Advance(10), 2);
    EXPECT_EQ(later, 1);
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].location, "Timer.Action");
    EXPECT_EQ(sink.reports[0].className, "OutOfBoundsException");
}

TEST(VirtualScheduler, ATimerThatKeepsFiringWithoutTimePassingIsStopped) {
    fw::VirtualScheduler clock;
    // Refers to itself through the std::function, as a lambda has no name for itself. Each firing
    // arms another for the same instant, so there is always one more due and the run has to end by
    // throwing.
    std::function<void(TimerHandle)> again = [&](TimerHandle) { clock.CreateTimer(clock.Now(), 0, again); };
    clock.CreateTimer(clock.Now(), 0, again);
    EXPECT_THROW(clock.RunDue(), fw::RuntimeException);
}

TEST(VirtualScheduler, ScopeInstallsAndRestoresAndHandlesAreUniqueAcrossSchedulers) {
    fw::Scheduler* outside = &fw::CurrentScheduler();
    TimerHandle outer = fw::kNoTimer;
    {
        fw::ScopedVirtualScheduler clock(kClockOrigin + 7);
        EXPECT_EQ(&fw::CurrentScheduler(), &clock);
        // The free function reads the installed scheduler's clock, not the real one.
        EXPECT_EQ(fw::Microseconds(), static_cast<double>(kClockOrigin + 7));
        outer = clock.CreateTimer(clock.Now() + 1, 0, [](TimerHandle) {});
        {
            fw::ScopedVirtualScheduler inner;
            EXPECT_EQ(&fw::CurrentScheduler(), &inner);
            const TimerHandle innerTimer = inner.CreateTimer(inner.Now() + 1, 0, [](TimerHandle) {});
            // The two timers belong to different schedulers, yet their handles differ, so a handle
            // used with the wrong scheduler is unknown there and cannot match another timer.
            EXPECT_NE(innerTimer, outer);
            EXPECT_FALSE(inner.IsValid(outer));
        }
        // Nested scopes unwind one level at a time: back to the enclosing clock, not straight to
        // the default.
        EXPECT_EQ(&fw::CurrentScheduler(), &clock);
    }
    EXPECT_EQ(&fw::CurrentScheduler(), outside);
}

TEST(Scheduler, DefaultIsTheQtSchedulerAndADestroyedCurrentOneGivesWayToIt) {
    EXPECT_NE(dynamic_cast<fw::QtScheduler*>(&fw::CurrentScheduler()), nullptr);
    fw::Scheduler* defaultScheduler = &fw::CurrentScheduler();
    {
        fw::VirtualScheduler clock;
        // Returns the scheduler installed before. Null means none was and the default was in use.
        EXPECT_EQ(fw::SetScheduler(&clock), nullptr);
    }
    // The clock was destroyed without being uninstalled first, and its address must not stay
    // behind as the current scheduler.
    EXPECT_EQ(&fw::CurrentScheduler(), defaultScheduler);
    EXPECT_EQ(fw::SetScheduler(nullptr), nullptr);
}

// -------------------------------------------------------------- real time

TEST(QtScheduler, ClockIsSteadyAndFarFromZero) {
    const Micros first = fw::QtScheduler::SteadyNow();
    EXPECT_GE(first, kClockOrigin);
    EXPECT_GE(fw::QtScheduler::SteadyNow(), first);
    // Holds while the default scheduler is current, since both calls then read the steady clock.
    EXPECT_GE(fw::Microseconds(), static_cast<double>(first));
}

// Runs `loop` until it quits, or gives up after five seconds.
void RunWithDeadline(QEventLoop& loop) {
    // Returning does not tell a normal quit from a timeout; callers find out from what their
    // callbacks recorded.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(5000);
    loop.exec();
}

TEST(QtScheduler, FiresInAnEventLoopNotBeforeItsTime) {
    fw::QtScheduler scheduler;
    QEventLoop loop;
    std::vector<Firing> log;
    const Micros start = scheduler.Now();
    const TimerHandle once = scheduler.CreateTimer(start + 3000, 0, [&](TimerHandle t) {
        // The same rule as in virtual time: a timer that fires once is already invalid inside its
        // own callback.
        EXPECT_FALSE(scheduler.IsValid(t));
        log.push_back({"once", scheduler.Now()});
    });
    // Moved later: must not fire at its first time.
    const TimerHandle moved = scheduler.CreateTimer(start + 1000, 0, [&](TimerHandle) {
        log.push_back({"moved", scheduler.Now()});
        loop.quit();
    });
    // If the move were ignored, this timer would fire at 1 ms, quit the loop and leave "once", due
    // at 3 ms, unlogged.
    scheduler.SetNextFireTime(moved, start + 8000);
    RunWithDeadline(loop);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].name, "once");
    EXPECT_GE(log[0].at, start + 3000);
    EXPECT_EQ(log[1].name, "moved");
    EXPECT_GE(log[1].at, start + 8000);
    EXPECT_FALSE(scheduler.IsValid(once));
}

TEST(QtScheduler, MovingATimerEarlierWakesItSooner) {
    fw::QtScheduler scheduler;
    QEventLoop loop;
    bool fired = false;
    // A minute away, far past the five-second deadline, so the flag can be set in time only if the
    // move below also brings the pending wake-up forward.
    const TimerHandle timer = scheduler.CreateTimer(scheduler.Now() + 60'000'000, 0, [&](TimerHandle) {
        fired = true;
        loop.quit();
    });
    scheduler.SetNextFireTime(timer, scheduler.Now() + 1000);
    RunWithDeadline(loop);
    EXPECT_TRUE(fired);
}

// Counts the wake-ups of a scheduler's QTimer (the application's QTimer
// children made after it was taken) while it lives.
class WakeCount final : public QObject {
public:
    // Notes the timers that exist already, so it has to be constructed before the scheduler whose
    // wake-ups it counts.
    WakeCount() {
        for (QTimer* timer : QCoreApplication::instance()->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
            before_.push_back(timer);
        }
        // A filter on the application object sees events for the other objects of its thread
        // before they do.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~WakeCount() override { QCoreApplication::instance()->removeEventFilter(this); }
    int Count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer && watched->parent() == QCoreApplication::instance() &&
            qobject_cast<QTimer*>(watched) != nullptr &&
            std::find(before_.begin(), before_.end(), watched) == before_.end()) {
            ++count_;
        }
        // Lets the event through, so that counting does not keep the timer from working.
        return false;
    }

private:
    // Compared by address and not dereferenced, so a timer deleted meanwhile does no harm to the
    // lookup.
    std::vector<QObject*> before_;
    int count_ = 0;
};

// A firing that is gone before it comes (the timer stopped, or moved later)
// wakes nothing: the loop wakes for the firings that remain, once each.
struct DroppedFiring {
    const char* name;
    // Drops the first timer's firing; the second timer's, if any, remains.
    std::function<void(fw::QtScheduler&, TimerHandle first, Micros start)> drop;
    // Whether another timer is armed for 150 ms, well after the first one's 10 ms.
    bool second;
    // Wake-ups expected, and firings too, as each remaining firing should cost exactly one. Zero
    // also selects the short wait.
    int wakes;
};

TEST(QtScheduler, AFiringDroppedBeforeItComesWakesNothing) {
    const DroppedFiring cases[] = {
        {"stopped, another timer later", [](fw::QtScheduler& s, TimerHandle t, Micros) { s.Invalidate(t); }, true, 1},
        {"moved later", [](fw::QtScheduler& s, TimerHandle t, Micros start) { s.SetNextFireTime(t, start + 150'000); },
         false, 1},
        {"stopped, the only timer", [](fw::QtScheduler& s, TimerHandle t, Micros) { s.Invalidate(t); }, false, 0},
    };
    for (const DroppedFiring& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the scheduler, so that the scheduler's own timer is not among those it
        // leaves out.
        WakeCount wakes;
        fw::QtScheduler scheduler;
        QEventLoop loop;
        int fired = 0;
        const auto quit = [&](TimerHandle) {
            ++fired;
            loop.quit();
        };
        const Micros start = scheduler.Now();
        const TimerHandle first = scheduler.CreateTimer(start + 10'000, 0, quit);
        if (c.second) scheduler.CreateTimer(start + 150'000, 0, quit);
        c.drop(scheduler, first, start);
        // Without a firing left, the loop ends a while after the dropped one's time.
        QTimer::singleShot(c.wakes == 0 ? 80 : 5000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(fired, c.wakes);
        // Tells what the firings cannot: a wake-up left over at 10 ms would run no callback and
        // leave the count of firings right, but would make this one too high.
        EXPECT_EQ(wakes.Count(), c.wakes);
    }
}

TEST(QtScheduler, ExceptionsFromCallbacksGoToTheSink) {
    testing_support::RecordingErrorSink sink;
    fw::QtScheduler scheduler;
    QEventLoop loop;
    scheduler.CreateTimer(scheduler.Now(), 0, [&](TimerHandle) {
        // Quits before throwing, as nothing after the throw runs and the loop would otherwise wait
        // for its deadline.
        loop.quit();
        throw fw::NilObjectException("no view");
    });
    RunWithDeadline(loop);
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].location, "Timer.Action");
    EXPECT_EQ(sink.reports[0].className, "NilObjectException");
}

// Each runs a nested event loop and ends it by calling `quit` later.
struct NestedLoop {
    const char* name;
    // Takes the function by reference because it fills it in: set once the loop object exists,
    // called by the test's timer, and cleared after the loop ends.
    std::function<void(std::function<void()>& quit)> run;
};

// Lets the test framework print a parameter by its name.
std::ostream& operator<<(std::ostream& out, const NestedLoop& loop) { return out << loop.name; }

class QtSchedulerNested : public ::testing::TestWithParam<NestedLoop> {};

TEST_P(QtSchedulerNested, RepeatingTimerKeepsFiringInsideANestedEventLoop) {
    fw::QtScheduler scheduler;
    QEventLoop outer;
    // Empty while no nested loop is running, hence the checks before each call.
    std::function<void()> quitNested;
    int ticks = 0;
    // Stays negative if the nested loop never returned to its callback, which fails the final
    // check.
    int ticksInsideNested = -1;
    // The nested loop ends at its third tick (on a busy machine the timer may
    // already have ticked more than once before the loop starts).
    int lastTick = -1;
    const TimerHandle repeating = scheduler.CreateTimer(scheduler.Now() + 1000, 1000, [&](TimerHandle) {
        // Compares the tick number after counting it. With no ticks before the nested loop, the
        // target is 3 and the third tick ends it; with 2 before, the fifth does.
        if (++ticks == lastTick && quitNested) quitNested();
    });
    // Blocks inside its own callback until the nested loop ends, so the repeating timer can tick
    // only if the scheduler fires timers while another callback is still on the stack.
    scheduler.CreateTimer(scheduler.Now() + 500, 0, [&](TimerHandle) {
        const int before = ticks;
        lastTick = before + 3;
        GetParam().run(quitNested);
        ticksInsideNested = ticks - before;
        outer.quit();
    });
    // Ends a nested loop that never sees the timer, so that a failure does not hang.
    QTimer::singleShot(5000, &outer, [&] {
        if (quitNested) quitNested();
    });
    // The deadline quits the outer loop alone; a nested loop still running inside it would keep
    // this from returning, which is why the fallback above ends that one.
    RunWithDeadline(outer);
    EXPECT_GE(ticksInsideNested, 3);
    // Stops the timer while the locals its callback refers to are still alive.
    scheduler.Invalidate(repeating);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, QtSchedulerNested,
    ::testing::Values(NestedLoop{"EventLoop",
                                 [](std::function<void()>& quit) {
                                     QEventLoop loop;
                                     quit = [&] { loop.quit(); };
                                     loop.exec();
                                     // The function refers to the local loop, so it is cleared
                                     // before that loop is destroyed.
                                     quit = nullptr;
                                 }},
                      NestedLoop{"ModalDialog",
                                 [](std::function<void()>& quit) {
                                     QDialog dialog;
                                     // Rejecting the dialog ends its exec().
                                     quit = [&] { dialog.reject(); };
                                     dialog.exec();
                                     quit = nullptr;
                                 }},
                      NestedLoop{"Menu",
                                 [](std::function<void()>& quit) {
                                     QMenu menu;
                                     menu.addAction("Item");
                                     // Closing the popup ends exec(), with no action chosen.
                                     quit = [&] { menu.close(); };
                                     menu.exec(QPoint(10, 10));
                                     quit = nullptr;
                                 }}),
    [](const ::testing::TestParamInfo<NestedLoop>& info) { return std::string(info.param.name); });

}  // namespace
