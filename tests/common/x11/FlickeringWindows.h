#pragma once
// Windows that come and go on the test's X server ($DISPLAY): a thread on a
// connection of its own keeps making named top-level windows, showing them
// and destroying them, so that a helper that lists the windows and then asks
// about each meets windows that closed in between. Kept apart from Qt and
// GoogleTest, whose names the X headers' macros hit.

#include <atomic>
#include <memory>
#include <thread>

namespace xtest {

class FlickeringWindows {
public:
    // Starts the thread; ok() is false when it cannot connect.
    FlickeringWindows();
    // Stops the thread and closes what it still shows.
    ~FlickeringWindows();
    FlickeringWindows(const FlickeringWindows&) = delete;
    FlickeringWindows& operator=(const FlickeringWindows&) = delete;

    bool ok() const { return ok_; }
    // How many windows it has shown and destroyed so far.
    long Destroyed() const { return destroyed_.load(); }

    // The id of a window that was made, shown and destroyed on a connection
    // of its own: no window has it any more (unless a connection opened after
    // this call makes windows: the server may give it the same ids). 0 when
    // the server cannot be reached.
    static unsigned long ClosedWindow();

private:
    void Run(void* display);

    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<long> destroyed_{0};
    std::thread thread_;
};

}  // namespace xtest
