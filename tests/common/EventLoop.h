#pragma once
// Waiting with the Qt event loop running, for the programs that drive real
// windows (the X server's events, other processes' D-Bus calls and socket
// answers are served while the test waits).

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace testing_support {

// Runs the event loop until `done` holds or `ms` milliseconds have passed;
// whether `done` held.
inline bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

}  // namespace testing_support
