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
// side, whose top and left sides run from its top-left corner and whose right
// and bottom sides close it. Lines longer than a box beside it or touching it
// (a focus ring around the list, a highlighted (dark) row) are no box's sides:
// none is found in a highlighted row.
inline std::optional<QPoint> CheckBoxIn(const QImage& screen, const QRect& area) {
    constexpr int kLeast = 8, kMost = 30;
    const QRect inside = area.intersected(screen.rect());
    const auto dark = [&](int x, int y) { return inside.contains(x, y) && qGray(screen.pixel(x, y)) < 230; };
    // How many dark pixels run from (x, y) by (dx, dy), at most kMost + 1.
    const auto run = [&](int x, int y, int dx, int dy) {
        int length = 0;
        while (length <= kMost && dark(x + length * dx, y + length * dy)) ++length;
        return length;
    };
    for (int x = inside.left(); x <= inside.right(); ++x) {
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            if (!dark(x, y)) continue;
            const int width = run(x, y, 1, 0);
            const int height = run(x, y, 0, 1);
            if (height < kLeast || height > kMost || width < kLeast || width > kMost || std::abs(width - height) > 3) {
                continue;
            }
            // The right side and the bottom edge close the square.
            const int right = x + width - 1, bottom = y + height - 1;
            if (run(right, y, 0, 1) >= height && run(x, bottom, 1, 0) >= width) {
                return QPoint(x + width / 2, y + height / 2);
            }
        }
    }
    return std::nullopt;
}

}  // namespace testing_support
