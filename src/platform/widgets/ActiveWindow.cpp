#include "platform/widgets/ActiveWindow.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>


#include "platform/core/Errors.h"

namespace fw::detail {

namespace {

void FollowFocus(QWindow* focus) {
    if (focus == nullptr || QGuiApplication::focusWindow() != focus) return;
    if (QApplication::activeWindow() != nullptr || QApplication::activePopupWidget() != nullptr) return;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* top : tops) {
        if (top->windowHandle() != focus || !top->isVisible()) continue;
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(top);
        QT_WARNING_POP
        return;
    }
}

}  // namespace

void EnsureActiveWindowFollowsFocus() {
    static QPointer<QObject> watcher;
    if (watcher != nullptr || qApp == nullptr) return;
    watcher = new QObject(qApp);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, watcher, [](QWindow* focus) {
        if (focus == nullptr) return;
        // Once Qt has taken the change itself.
        QTimer::singleShot(0, watcher, [window = QPointer<QWindow>(focus)] {
            Guard("ActiveWindow.FollowFocus", [&] { FollowFocus(window); });
        });
    });
}

}  // namespace fw::detail
