#pragma once
// The desktop's look a test draws under: while a DesktopLook lives the
// application's font is the font it found at the given size in points and,
// when one is given, its palette the one given; the font and palette it found
// are restored when it ends, however the test goes on.

#include <QApplication>
#include <QFont>
#include <QPalette>

#include <optional>

namespace testing_support {

// The desktop font sizes the layouts are checked at: smaller than, equal to
// and larger than the size they were made for (13 points).
inline constexpr int kDesktopFontSizes[] = {9, 13, 16};

class DesktopLook {
public:
    explicit DesktopLook(int points, const std::optional<QPalette>& palette = std::nullopt)
        : font_(QApplication::font()), palette_(QApplication::palette()) {
        QFont sized = font_;
        sized.setPointSize(points);
        QApplication::setFont(sized);
        if (palette) QApplication::setPalette(*palette);
    }
    ~DesktopLook() {
        QApplication::setFont(font_);
        QApplication::setPalette(palette_);
    }
    DesktopLook(const DesktopLook&) = delete;
    DesktopLook& operator=(const DesktopLook&) = delete;

private:
    QFont font_;
    QPalette palette_;
};

}  // namespace testing_support
