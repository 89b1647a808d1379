#include "common/x11/XPointer.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "common/x11/XConnect.h"
#include "common/x11/XErrorTrap.h"

namespace xtest {

struct XPointer::Connection {
    Display* display = nullptr;
};

XPointer::XPointer() : connection_(std::make_unique<Connection>()) { connection_->display = OpenDisplay(); }

XPointer::~XPointer() {
    if (connection_->display == nullptr) return;
    { XErrorTrap answered(connection_->display); }  // the last requests' errors, if any, end here
    XCloseDisplay(connection_->display);
}

bool XPointer::ok() const { return connection_->display != nullptr; }

void XPointer::MoveTo(int x, int y) {
    if (!ok()) return;
    XErrorTrap trap(connection_->display);
    XTestFakeMotionEvent(connection_->display, -1, x, y, 0);
}

void XPointer::Button(bool down) {
    if (!ok()) return;
    XErrorTrap trap(connection_->display);
    XTestFakeButtonEvent(connection_->display, 1, down ? True : False, 0);
}

void XPointer::Click(int button) {
    if (!ok()) return;
    XErrorTrap trap(connection_->display);
    XTestFakeButtonEvent(connection_->display, static_cast<unsigned>(button), True, 0);
    XTestFakeButtonEvent(connection_->display, static_cast<unsigned>(button), False, 0);
    XFlush(connection_->display);
}

void XPointer::SetNumLock(bool on) {
    if (!ok()) return;
    XErrorTrap trap(connection_->display);
    const unsigned mask = XkbKeysymToModifiers(connection_->display, XK_Num_Lock);
    if (mask == 0) return;
    XkbLockModifiers(connection_->display, XkbUseCoreKbd, mask, on ? mask : 0);
    XSync(connection_->display, False);
}

void XPointer::Escape() {
    if (!ok()) return;
    XErrorTrap trap(connection_->display);
    const KeyCode code = XKeysymToKeycode(connection_->display, XK_Escape);
    XTestFakeKeyEvent(connection_->display, code, True, 0);
    XTestFakeKeyEvent(connection_->display, code, False, 0);
}

void XPointer::Key(const std::string& keysymName) { Chord({keysymName}); }

void XPointer::Chord(const std::vector<std::string>& keysymNames) {
    if (!ok()) return;
    XErrorTrap trap(connection_->display);
    std::vector<KeyCode> codes;
    for (const std::string& name : keysymNames) {
        const KeySym sym = XStringToKeysym(name.c_str());
        if (sym == NoSymbol) return;
        codes.push_back(XKeysymToKeycode(connection_->display, sym));
    }
    for (const KeyCode code : codes) XTestFakeKeyEvent(connection_->display, code, True, 0);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
        XTestFakeKeyEvent(connection_->display, *code, False, 0);
    }
    XFlush(connection_->display);
}

void XPointer::KeyHold(const std::string& keysymName, bool down) {
    if (!ok()) return;
    XErrorTrap trap(connection_->display);
    const KeySym sym = XStringToKeysym(keysymName.c_str());
    if (sym == NoSymbol) return;
    XTestFakeKeyEvent(connection_->display, XKeysymToKeycode(connection_->display, sym), down ? True : False, 0);
    XFlush(connection_->display);
}

std::vector<std::string> XPointer::WindowNames() const {
    std::vector<std::string> names;
    if (!ok()) return names;
    Display* display = connection_->display;
    // A window listed may close before it is asked about: its requests fail
    // (BadWindow) and it is left out.
    XErrorTrap trap(display);
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const auto nameOf = [&](Window window) -> std::string {
        for (const Atom property : {netName, static_cast<Atom>(XA_WM_NAME)}) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, AnyPropertyType, &type, &format,
                                   &count, &after, &data) == Success &&
                data != nullptr) {
                std::string name(reinterpret_cast<const char*>(data), format == 8 ? count : 0);
                XFree(data);
                if (!name.empty()) return name;
            }
        }
        return {};
    };
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return names;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
        std::string name = nameOf(children[i]);
        if (!name.empty()) names.push_back(std::move(name));
    }
    if (children != nullptr) XFree(children);
    return names;
}

XPointer::Pixels XPointer::Screenshot() const {
    Pixels pixels;
    if (!ok()) return pixels;
    Display* display = connection_->display;
    XErrorTrap trap(display);
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, root, &attributes) == 0) return pixels;
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    pixels.width = attributes.width;
    pixels.height = attributes.height;
    pixels.argb.reserve(static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height));
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const auto channel = [&](unsigned long mask) {
                if (mask == 0) return 0u;
                int shift = 0;
                while (((mask >> shift) & 1u) == 0) ++shift;
                const unsigned long value = (p & mask) >> shift;
                const unsigned long max = mask >> shift;
                return static_cast<unsigned>(value * 255 / max);
            };
            pixels.argb.push_back(0xFF000000u | channel(image->red_mask) << 16 | channel(image->green_mask) << 8 |
                                  channel(image->blue_mask));
        }
    }
    XDestroyImage(image);
    return pixels;
}

}  // namespace xtest
