#include "common/x11/LaunchFeedback.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "common/x11/XConnect.h"
#include "common/x11/XErrorTrap.h"

namespace xtest {

struct StartupNotices::Connection {
    Display* display = nullptr;
    Window sender = 0;  // the window this side's messages are sent from
    Atom begin = 0, more = 0;
    std::map<Window, std::string> partial;  // each sender's message being received
    std::vector<std::string> heard;
};

StartupNotices::StartupNotices() : connection_(std::make_unique<Connection>()) {
    Connection& c = *connection_;
    c.display = OpenDisplay();
    if (c.display == nullptr) return;
    XErrorTrap trap(c.display);
    c.begin = XInternAtom(c.display, "_NET_STARTUP_INFO_BEGIN", False);
    c.more = XInternAtom(c.display, "_NET_STARTUP_INFO", False);
    XSelectInput(c.display, DefaultRootWindow(c.display), PropertyChangeMask);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    c.sender = XCreateWindow(c.display, DefaultRootWindow(c.display), -100, -100, 1, 1, 0, CopyFromParent, InputOnly,
                             CopyFromParent, CWOverrideRedirect, &attributes);
    XSync(c.display, False);
}

StartupNotices::~StartupNotices() {
    if (connection_->display == nullptr) return;
    {
        XErrorTrap trap(connection_->display);
        if (connection_->sender != 0) XDestroyWindow(connection_->display, connection_->sender);
    }
    XCloseDisplay(connection_->display);
}

bool StartupNotices::ok() const { return connection_->display != nullptr; }

void StartupNotices::Send(const std::string& message) {
    if (!ok()) return;
    Connection& c = *connection_;
    XErrorTrap trap(c.display);
    const std::string bytes = message + '\0';
    for (std::size_t sent = 0; sent < bytes.size(); sent += 20) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = c.display;
        event.xclient.window = c.sender;
        event.xclient.message_type = sent == 0 ? c.begin : c.more;
        event.xclient.format = 8;
        std::memcpy(event.xclient.data.b, bytes.data() + sent, std::min<std::size_t>(20, bytes.size() - sent));
        XSendEvent(c.display, DefaultRootWindow(c.display), False, PropertyChangeMask, &event);
    }
    XSync(c.display, False);
}

std::vector<std::string> StartupNotices::Heard() {
    if (!ok()) return {};
    Connection& c = *connection_;
    XErrorTrap trap(c.display);
    XSync(c.display, False);
    while (XPending(c.display) > 0) {
        XEvent event;
        XNextEvent(c.display, &event);
        if (event.type != ClientMessage || event.xclient.format != 8) continue;
        if (event.xclient.message_type != c.begin && event.xclient.message_type != c.more) continue;
        std::string& message = c.partial[event.xclient.window];
        if (event.xclient.message_type == c.begin) message.clear();
        const char* data = event.xclient.data.b;
        const std::size_t length = strnlen(data, 20);
        message.append(data, length);
        if (length < 20) {
            c.heard.push_back(message);
            message.clear();
        }
    }
    return c.heard;
}

std::vector<IconPicture> WindowIcon(unsigned long id) {
    Display* display = OpenDisplay();
    if (display == nullptr) return {};
    std::vector<IconPicture> pictures;
    {
        XErrorTrap trap(display);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
        if (XGetWindowProperty(display, id, icon, 0, 1L << 24, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr && format == 32) {
            // Xlib hands 32-bit items over as longs.
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long at = 0; at + 2 <= count;) {
                IconPicture picture;
                picture.width = static_cast<int>(items[at]);
                picture.height = static_cast<int>(items[at + 1]);
                const unsigned long pixels = static_cast<unsigned long>(picture.width) * picture.height;
                at += 2;
                if (picture.width <= 0 || picture.height <= 0 || at + pixels > count) break;
                for (unsigned long i = 0; i < pixels; ++i) {
                    picture.argb.push_back(static_cast<std::uint32_t>(items[at + i] & 0xFFFFFFFFu));
                }
                at += pixels;
                pictures.push_back(std::move(picture));
            }
        }
        if (data != nullptr) XFree(data);
        if (trap.Failed()) pictures.clear();
    }
    XCloseDisplay(display);
    return pictures;
}

}  // namespace xtest
