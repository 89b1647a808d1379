#pragma once
// Helpers for the tests of the small dialogs: an action queued to run inside
// the modal wait that the next call starts, and the screenshot folder.

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>

#include "common/Pictures.h"

namespace dialog_testing {

// Runs `action` once the event loop turns, i.e. inside the modal wait of the
// dialog that the caller shows next.
inline void WhenShown(std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }

// Saves the widget's picture as build/test/screenshots/<name>.png; returns it.
inline QImage Screenshot(QWidget* widget, const std::string& name) {
    const QImage image = widget->grab().toImage();
    testing_support::SavePicture(image, name + ".png");
    return image;
}

}  // namespace dialog_testing
