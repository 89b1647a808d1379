#pragma once
// A connection of the test helpers to the test's X server ($DISPLAY). A
// server busy with connections coming and going (the helpers open one per
// question, others run beside them) may refuse one now and then: it is given
// a few tries, a second in all. Include only from the sources that talk Xlib.

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace xtest {

// The display, or nullptr when the server does not take the connection.
inline Display* OpenDisplay() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr)) return display;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
}

}  // namespace xtest
