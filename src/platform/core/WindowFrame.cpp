/*
 * Scans the application's top-level windows afresh on each call and keeps no state between calls.
 */
#include "platform/core/WindowFrame.h"

#include <QGuiApplication>
#include <QMargins>
#include <QWindow>

#include <algorithm>

namespace fw {

int TitleBarHeight() {
    // The cast also fails for a plain QCoreApplication, so the window list is read only under a
    // GUI application.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return 0;
    int height = 0;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (const QWindow* window : windows) {
        if (window == nullptr || !window->isVisible()) continue;
        if (window->flags().testFlag(Qt::FramelessWindowHint)) continue;
        const Qt::WindowType type = window->type();
        if (type != Qt::Window && type != Qt::Dialog) continue;
        height = std::max(height, window->frameMargins().top());
    }
    return height;
}

}  // namespace fw
