#pragma once
// A window manager (openbox) on the test's X server ($DISPLAY), for the
// programs whose windows must get real frames: a title bar above the content,
// placement by the window manager. Ends with the test process. Kept apart
// from Qt and GoogleTest, whose names the X headers' macros hit.

#include <sys/types.h>

namespace xtest {

class WindowManager {
public:
    WindowManager() = default;
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Starts openbox on $DISPLAY and waits (at most ten seconds) until it
    // manages the screen (owns the WM_S0 selection); false when it does not.
    bool Start();
    void Stop();

    // Where the X server shows the top-left corner of the window `id`, in
    // screen coordinates; false when it cannot be asked.
    static bool ScreenPosition(unsigned long id, int& x, int& y);
    // Whether the window manager has the window `id` minimized (its WM_STATE
    // is IconicState).
    static bool Minimized(unsigned long id);
    // Whether the window manager has the window `id` maximized (its
    // _NET_WM_STATE holds both maximized states).
    static bool Maximized(unsigned long id);

private:
    pid_t pid_ = -1;
};

}  // namespace xtest
