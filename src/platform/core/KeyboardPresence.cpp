#include "platform/core/KeyboardPresence.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QAccessible>
#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <cstdint>
#include <utility>

#include "platform/core/Errors.h"

namespace fw::KeyboardPresence {
namespace {

class Watcher final : public QAbstractNativeEventFilter {
public:
    explicit Watcher(std::function<QObject*()> activeWindow) : activeWindow_(std::move(activeWindow)) {
        // Qt tells a change of the focus window itself.
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, [this] { toldAway_ = nullptr; });
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (message == nullptr || type != QByteArrayLiteral("xcb_generic_event_t")) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const std::uint8_t kind = event->response_type & 0x7f;
        if (kind != XCB_FOCUS_IN && kind != XCB_FOCUS_OUT) return false;
        // Focus-in and focus-out events share one layout.
        const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
        // A grab (a pop-up of the program's) keeps the keyboard in the
        // program; the focus moving inside a window, or told only because
        // the pointer is over it, does not move it.
        if (focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB) return false;
        if (focus->detail == XCB_NOTIFY_DETAIL_INFERIOR || focus->detail > XCB_NOTIFY_DETAIL_NONLINEAR_VIRTUAL) {
            return false;
        }
        inProgram_ = kind == XCB_FOCUS_IN;
        // Told once Qt has seen the event (and the focus-in that may follow a
        // focus-out at once, as the keyboard goes from one of the program's
        // windows to another).
        if (!pending_) {
            pending_ = true;
            QTimer::singleShot(0, qGuiApp, [this] {
                pending_ = false;
                Guard("KeyboardPresence.Tell", [this] { Tell(); });
            });
        }
        return false;
    }

    bool InProgram() const { return inProgram_; }

private:
    void Tell() {
        QObject* window = activeWindow_ ? activeWindow_() : nullptr;
        if (window == nullptr) return;
        if (!inProgram_ && toldAway_ != window) {
            toldAway_ = window;
            TellActiveChanged(window);
        } else if (inProgram_ && toldAway_ == window) {
            toldAway_ = nullptr;
            TellActiveChanged(window);
        }
    }

    // The window's accessible state reads InProgram().
    static void TellActiveChanged(QObject* window) {
        if (!QAccessible::isActive()) return;
        QAccessible::State changed;
        changed.active = true;
        QAccessibleStateChangeEvent event(window, changed);
        QAccessible::updateAccessibility(&event);
    }

    std::function<QObject*()> activeWindow_;
    QPointer<QObject> toldAway_;  // told as deactivated while Qt still names it active
    bool inProgram_ = true;
    bool pending_ = false;
};

Watcher* watcher = nullptr;  // lives as long as the program

}  // namespace

void Watch(std::function<QObject*()> activeWindow) {
    if (watcher != nullptr || qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    watcher = new Watcher(std::move(activeWindow));
    qGuiApp->installNativeEventFilter(watcher);
}

bool InProgram() {
    return QGuiApplication::focusWindow() != nullptr && (watcher == nullptr || watcher->InProgram());
}

}  // namespace fw::KeyboardPresence
