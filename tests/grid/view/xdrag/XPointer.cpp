/*
 * Sends made-up pointer, button and key events to the X server through one display connection,
 * opened in the constructor and closed in the destructor. Each sender returns early when the
 * connection failed, and flushes at the end because Xlib otherwise holds requests in its buffer.
 */
#include "XPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace xdrag {

struct XPointer::Connection {
    Display* display = nullptr;
};

XPointer::XPointer() : connection_(std::make_unique<Connection>()) { connection_->display = XOpenDisplay(nullptr); }

XPointer::~XPointer() {
    if (connection_->display != nullptr) XCloseDisplay(connection_->display);
}

bool XPointer::ok() const { return connection_->display != nullptr; }

void XPointer::MoveTo(int x, int y) {
    if (!ok()) return;
    // Screen -1 means the screen the pointer is on now.
    XTestFakeMotionEvent(connection_->display, -1, x, y, 0);
    XFlush(connection_->display);
}

void XPointer::Button(bool down) {
    if (!ok()) return;
    XTestFakeButtonEvent(connection_->display, 1, down ? True : False, 0);
    XFlush(connection_->display);
}

void XPointer::Escape() {
    if (!ok()) return;
    const KeyCode code = XKeysymToKeycode(connection_->display, XK_Escape);
    XTestFakeKeyEvent(connection_->display, code, True, 0);
    XTestFakeKeyEvent(connection_->display, code, False, 0);
    XFlush(connection_->display);
}

}  // namespace xdrag
