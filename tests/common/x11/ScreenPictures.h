#pragma once
// The X server's screen as a picture, for the programs that drive real
// windows: saving it for a person to look at, finding things drawn on it.
// The including program defines MARQUELL_BINARY_DIR (pictures go to its
// "screenshots" folder).

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "common/EventLoop.h"
#include "common/Screenshots.h"
#include "common/x11/XPointer.h"

namespace testing_support {

inline QImage ScreenPicture(const xtest::XPointer& x) {
    const auto shot = x.Screenshot();
    if (shot.argb.empty()) return {};
    return QImage(reinterpret_cast<const uchar*>(shot.argb.data()), shot.width, shot.height, QImage::Format_ARGB32)
        .copy();
}

// Saves `picture` as <build>/screenshots/<name> (`name` may hold folders).
inline void SaveScreenPicture(const QImage& picture, const std::string& name) {
    picture.save(QString::fromStdString(ScreenshotPath(name).string()));
}

inline void SaveScreen(const xtest::XPointer& x, const std::string& name) { SaveScreenPicture(ScreenPicture(x), name); }

// Waits until two pictures of the screen taken one after the other are
// alike: what was asked for is drawn and nothing moves any more.
inline bool WaitForStillScreen(const xtest::XPointer& x, int ms = 5000) {
    QImage last;
    return WaitFor([&] {
        QImage now = ScreenPicture(x);
        const bool still = !now.isNull() && now == last;
        last = std::move(now);
        return still;
    }, ms);
}

// The centre of the first check box drawn in `area` (screen coordinates),
// scanning columns from the left: a dark square outline, 8 to 30 pixels a
// side. None in a highlighted (dark) row.
inline std::optional<QPoint> CheckBoxIn(const QImage& screen, const QRect& area) {
    const QRect inside = area.intersected(screen.rect());
    const auto dark = [&](int x, int y) { return qGray(screen.pixel(x, y)) < 230; };
    for (int x = inside.left(); x <= inside.right(); ++x) {
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            if (!dark(x, y)) continue;
            int bottom = y;
            while (bottom < inside.bottom() && dark(x, bottom + 1)) ++bottom;
            int right = x;
            while (right < inside.right() && dark(right + 1, y)) ++right;
            const int height = bottom - y + 1;
            const int width = right - x + 1;
            const auto side = [&](int fromX, int fromY, int dx, int dy, int length) {
                for (int i = 0; i < length; ++i) {
                    if (!inside.contains(fromX + i * dx, fromY + i * dy) || !dark(fromX + i * dx, fromY + i * dy)) {
                        return false;
                    }
                }
                return true;
            };
            // The right side and the bottom edge close the square.
            if (height >= 8 && height <= 30 && std::abs(width - height) <= 3 && side(right, y, 0, 1, height) &&
                side(x, bottom, 1, 0, width)) {
                return QPoint(x + width / 2, y + height / 2);
            }
            y = bottom;
        }
    }
    return std::nullopt;
}

}  // namespace testing_support
