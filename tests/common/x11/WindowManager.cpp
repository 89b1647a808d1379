#include "common/x11/WindowManager.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "common/x11/XConnect.h"
#include "common/x11/XErrorTrap.h"

namespace xtest {

WindowManager::~WindowManager() { Stop(); }

bool WindowManager::Start() {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // the window manager ends with the test
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    pid_ = pid;
    Display* display = OpenDisplay();
    if (display == nullptr) {
        Stop();
        return false;
    }
    bool managing = false;
    {
        XErrorTrap trap(display);
        const Atom selection = XInternAtom(display, "WM_S0", False);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!managing && std::chrono::steady_clock::now() < deadline) {
            managing = XGetSelectionOwner(display, selection) != None;
            if (managing) break;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {  // it ended (not installed, say)
                pid_ = -1;
                break;
            }
            poll(nullptr, 0, 50);
        }
    }
    XCloseDisplay(display);
    if (!managing) Stop();
    return managing;
}

void WindowManager::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

bool WindowManager::ScreenPosition(unsigned long id, int& x, int& y) {
    Display* display = OpenDisplay();
    if (display == nullptr) return false;
    bool ok = false;
    {
        // The window may have closed: its request fails (BadWindow).
        XErrorTrap trap(display);
        Window child = 0;
        ok = XTranslateCoordinates(display, static_cast<Window>(id), DefaultRootWindow(display), 0, 0, &x, &y,
                                   &child) != 0 &&
             !trap.Failed();
    }
    XCloseDisplay(display);
    return ok;
}

bool WindowManager::Minimized(unsigned long id) {
    Display* display = OpenDisplay();
    if (display == nullptr) return false;
    bool iconic = false;
    {
        // The window may have closed: its request fails (BadWindow).
        XErrorTrap trap(display);
        const Atom wmState = XInternAtom(display, "WM_STATE", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, static_cast<Window>(id), wmState, 0, 2, False, wmState, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            // WM_STATE: the state (a CARD32, held in a long), then the icon window.
            iconic = format == 32 && count >= 1 && reinterpret_cast<const long*>(data)[0] == IconicState;
        }
        if (data != nullptr) XFree(data);
    }
    XCloseDisplay(display);
    return iconic;
}

}  // namespace xtest
