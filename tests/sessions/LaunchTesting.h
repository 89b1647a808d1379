#pragma once
// Waiting for the launch queue: the launches asked for run from the event
// loop after the first, so a test that launched several waits until the
// queue is idle again; and how long the event loop waits meanwhile.

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <optional>

#include "common/EventLoop.h"
#include "sessions/Launcher.h"
#include "sessions/LoginTimer.h"

namespace sessions_testing {

inline bool LaunchQueueIdle() {
    return TerminalAccess::LaunchQueue::Instance().Progress().state == TerminalAccess::LaunchState::Idle;
}

// Runs the event loop until every launch asked for is done; whether they were.
inline bool LaunchesDone() { return testing_support::WaitFor(&LaunchQueueIdle); }

// A new tab between two launches of a tabbed group (PressTab), and its
// answer once the queue is idle again (the Terminal's answer comes from the
// event loop); none when the queue never became idle.
inline std::optional<fw::TerminalKeyDelivery> NewTabAnswer() {
    TerminalAccess::PressTab();
    if (!LaunchesDone()) return std::nullopt;
    return TerminalAccess::LaunchQueue::Instance().LastNewTab();
}

// Runs the event loop until the login timer's exchange with the Terminal
// (a tick's question, read or typing) is answered; whether it was.
inline bool TickAnswered(const TerminalAccess::LoginTimer& timer) {
    return testing_support::WaitFor([&] { return !timer.Exchanging(); });
}

// The longest the event loop may take to run a timer, or a step to return,
// while a Terminal does not answer, and still count as not having waited for
// it: a tenth of the shortest wait for a Terminal's answer (the 5 s question
// whether it serves), far above what a busy machine's scheduling adds.
inline constexpr std::chrono::milliseconds kNoWaitForTheTerminal{500};

// How long the event loop takes, from now, to run a timer due at once: what
// the windows wait for their next event while launches are under way.
inline std::chrono::milliseconds TimerLatency() {
    QElapsedTimer clock;
    clock.start();
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    testing_support::WaitFor([&] { return fired; }, std::chrono::seconds(10));
    return std::chrono::milliseconds(clock.elapsed());
}

}  // namespace sessions_testing
