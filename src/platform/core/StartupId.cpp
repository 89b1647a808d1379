#include "platform/core/StartupId.h"

#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/core/Errors.h"

namespace fw::StartupId {

namespace {

std::string& Id() {
    static std::string id;
    return id;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// Sets the id on the first top-level window as it is shown (Qt sends the
// show event before it maps the window), then goes.
class FirstWindow final : public QObject {
public:
    explicit FirstWindow(xcb_connection_t* connection) : QObject(qGuiApp), connection_(connection) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWindowType()) return false;
        auto* window = static_cast<QWindow*>(watched);
        if (window->parent() != nullptr || window->type() == Qt::Popup || window->type() == Qt::ToolTip) return false;
        Guard("StartupId.MarkFirstWindow", [&] {
            const xcb_atom_t property = Atom(connection_, "_NET_STARTUP_ID");
            const xcb_atom_t utf8 = Atom(connection_, "UTF8_STRING");
            if (property != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE) {
                xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                                    property, utf8, 8, static_cast<std::uint32_t>(Id().size()), Id().data());
                xcb_flush(connection_);
            }
        });
        qGuiApp->removeEventFilter(this);
        deleteLater();
        return false;
    }

private:
    xcb_connection_t* connection_;
};

}  // namespace

void Take() {
    const char* id = std::getenv("DESKTOP_STARTUP_ID");
    Id() = id != nullptr ? id : "";
}

void MarkFirstWindow() {
    ::unsetenv("DESKTOP_STARTUP_ID");
    if (Id().empty() || qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    qGuiApp->installEventFilter(new FirstWindow(x11->connection()));
}

const std::string& Taken() { return Id(); }

}  // namespace fw::StartupId
