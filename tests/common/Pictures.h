#pragma once
// Pictures of what the tests draw: saved for a person to look at (in the
// build folder's "screenshots" folder) and read back, so that a test fails
// when nothing, or the wrong thing, is drawn where it looks.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <string>

#include "common/Screenshots.h"

namespace testing_support {

// Saves `picture` as <build>/screenshots/<name> (`name` may hold folders);
// whether it was written.
inline bool SavePicture(const QImage& picture, const std::string& name) {
    return picture.save(QString::fromStdString(ScreenshotPath(name).string()));
}

// Where `widget` shows in the picture of `window` (which holds it).
inline QRect AreaOf(const QWidget* widget, const QWidget* window) {
    return {widget->mapTo(window, QPoint(0, 0)), widget->size()};
}

// How many pixels of `area` are dark (text, outlines) on a light picture.
inline int DarkPixels(const QImage& image, const QRect& area) {
    int dark = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    }
    return dark;
}

}  // namespace testing_support
