#pragma once
// Waiting with the Qt event loop running: the one way the tests wait (the X
// server's events, other processes' D-Bus calls, socket answers and child
// processes are served while the test waits). A test waits for the
// condition it needs, never for a fixed time.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

namespace testing_support {

// Generous: sanitizer builds start slowly on a busy machine.
inline constexpr std::chrono::milliseconds kPatience{30000};

// Runs the event loop until `done` holds or `timeout` has passed; whether
// `done` held.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = kPatience) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout.count()) return done();
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The same with the timeout in milliseconds.
inline bool WaitFor(const std::function<bool()>& done, int ms) {
    return WaitFor(done, std::chrono::milliseconds(ms));
}

}  // namespace testing_support
