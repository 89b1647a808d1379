#include "common/x11/WindowManager.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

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

namespace {

// The 32-bit values of the window `id`'s property `name` of type `type`
// (empty when it has none or the window is gone).
std::vector<long> Property(unsigned long id, const char* name, const char* type) {
    std::vector<long> values;
    Display* display = OpenDisplay();
    if (display == nullptr) return values;
    {
        // The window may have closed: its request fails (BadWindow).
        XErrorTrap trap(display);
        const Atom property = XInternAtom(display, name, False);
        const Atom wanted = XInternAtom(display, type, False);
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, static_cast<Window>(id), property, 0, 64, False, wanted, &actual, &format,
                               &count, &after, &data) == Success &&
            data != nullptr && format == 32) {
            // Each 32-bit value is held in a long.
            const long* longs = reinterpret_cast<const long*>(data);
            values.assign(longs, longs + count);
        }
        if (data != nullptr) XFree(data);
    }
    XCloseDisplay(display);
    return values;
}

}  // namespace

bool WindowManager::Minimized(unsigned long id) {
    // WM_STATE: the state, then the icon window.
    const std::vector<long> state = Property(id, "WM_STATE", "WM_STATE");
    return !state.empty() && state.front() == IconicState;
}

bool WindowManager::Maximized(unsigned long id) {
    const std::vector<long> states = Property(id, "_NET_WM_STATE", "ATOM");
    if (states.empty()) return false;
    Display* display = OpenDisplay();
    if (display == nullptr) return false;
    const long vertical = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    const long horizontal = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    XCloseDisplay(display);
    const auto has = [&](long atom) { return std::find(states.begin(), states.end(), atom) != states.end(); };
    return has(vertical) && has(horizontal);
}

}  // namespace xtest
