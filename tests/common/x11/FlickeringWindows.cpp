#include "common/x11/FlickeringWindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "common/x11/XConnect.h"

#include <string>
#include <vector>

namespace xtest {

namespace {

// A named, shown top-level window of its own (not managed, so it shows at
// once); the caller destroys it.
Window ShowWindow(Display* display, int n) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window window =
        XCreateWindow(display, DefaultRootWindow(display), 10 * (n % 20), 10 * (n % 20), 40, 30, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    const std::string name = "Flickering " + std::to_string(n);
    XStoreName(display, window, name.c_str());
    XMapWindow(display, window);
    return window;
}

}  // namespace

FlickeringWindows::FlickeringWindows() {
    Display* display = OpenDisplay();
    if (display == nullptr) return;
    ok_ = true;
    thread_ = std::thread([this, display] { Run(display); });
}

FlickeringWindows::~FlickeringWindows() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void FlickeringWindows::Run(void* connection) {
    auto* display = static_cast<Display*>(connection);
    constexpr int kAtOnce = 16;
    for (int round = 0; !stop_.load(); ++round) {
        std::vector<Window> shown;
        for (int i = 0; i < kAtOnce; ++i) shown.push_back(ShowWindow(display, round * kAtOnce + i));
        XSync(display, False);
        for (const Window window : shown) {
            XDestroyWindow(display, window);
            XFlush(display);  // each goes on its own, while others list them
        }
        XSync(display, False);
        destroyed_ += kAtOnce;
    }
    XCloseDisplay(display);
}

unsigned long FlickeringWindows::ClosedWindow() {
    Display* display = OpenDisplay();
    if (display == nullptr) return 0;
    const Window window = ShowWindow(display, 0);
    XSync(display, False);
    XDestroyWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);
    return window;
}

}  // namespace xtest
