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

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

// The most common colour of `area`: its background.
inline QRgb BackgroundOf(const QImage& image, const QRect& area) {
    const QRect inside = area.intersected(image.rect());
    std::map<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y)];
    }
    if (counts.empty()) return 0;
    return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// Whether the pixel at (x, y) stands out from `background` by more than
// `contrast` grey levels: ink of a text or an outline, on any palette.
inline bool IsInk(const QImage& image, int x, int y, QRgb background, int contrast = 80) {
    return std::abs(qGray(image.pixel(x, y)) - qGray(background)) > contrast;
}

// The smallest rectangle that holds the ink of `area` (IsInk against the
// area's background); empty when there is none.
inline QRect InkBounds(const QImage& image, const QRect& area, int contrast = 80) {
    const QRect inside = area.intersected(image.rect());
    const QRgb background = BackgroundOf(image, inside);
    QRect ink;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (IsInk(image, x, y, background, contrast)) ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// The ink of `area` in parts from left to right (a label, the command line
// beside it), each parted from the next by more than `gap` columns without ink.
inline std::vector<QRect> InkParts(const QImage& image, const QRect& area, int gap = 6, int contrast = 80) {
    const QRect inside = area.intersected(image.rect());
    const QRgb background = BackgroundOf(image, inside);
    std::vector<QRect> parts;
    int lastInk = -1;
    for (int x = inside.left(); x <= inside.right(); ++x) {
        QRect column;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            if (IsInk(image, x, y, background, contrast)) column |= QRect(x, y, 1, 1);
        }
        if (column.isEmpty()) continue;
        if (parts.empty() || x - lastInk > gap + 1) parts.emplace_back();
        parts.back() |= column;
        lastInk = x;
    }
    return parts;
}

}  // namespace testing_support
