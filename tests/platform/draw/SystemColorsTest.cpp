// The application palette's placeholder text kept legible over its window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "platform/draw/SystemColors.h"

namespace {

namespace colors = fw::SystemColors;

// A dark palette as a desktop theme gives one that sets the usual roles but
// no placeholder text: Qt's light default, half-transparent black, stays.
QPalette DarkWithoutPlaceholder() {
    QPalette p = colors::LightPalette();
    // The Disabled group isn't touched and keeps the light palette's colours.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, QColor(49, 54, 59));
        p.setColor(group, QPalette::WindowText, QColor(239, 240, 241));
        p.setColor(group, QPalette::Base, QColor(35, 38, 41));
        p.setColor(group, QPalette::Text, QColor(239, 240, 241));
        p.setColor(group, QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    }
    return p;
}

// Contrast of the hint as it appears on screen: its partly transparent colour is first laid over
// the window, then compared with it.
double HintContrast(const QPalette& p, QPalette::ColorGroup group) {
    const QColor window = p.color(group, QPalette::Window);
    QColor hint = p.color(group, QPalette::PlaceholderText);
    const double a = hint.alphaF();
    // Each channel is hint * a + window * (1 - a). Black at alpha 128 over a window red of 49
    // gives about 24, which is close to the window and hard to read.
    hint = QColor::fromRgbF(static_cast<float>(hint.redF() * a + window.redF() * (1 - a)),
                            static_cast<float>(hint.greenF() * a + window.greenF() * (1 - a)),
                            static_cast<float>(hint.blueF() * a + window.blueF() * (1 - a)));
    return colors::Contrast(hint, window);
}

TEST(SystemColorsPlaceholder, AHintLostInADarkWindowTakesTheWindowTextHalfway) {
    const QPalette dark = DarkWithoutPlaceholder();
    // Confirms that the hint really is lost to begin with; otherwise the checks below would prove
    // nothing.
    ASSERT_LT(HintContrast(dark, QPalette::Active), 2.0);
    const QPalette legible = colors::WithLegiblePlaceholder(dark);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_GE(HintContrast(legible, group), 3.0);
        // Still a hint: fainter than the text itself.
        EXPECT_LT(colors::Contrast(legible.color(group, QPalette::PlaceholderText), dark.color(group, QPalette::Window)),
                  colors::Contrast(dark.color(group, QPalette::WindowText), dark.color(group, QPalette::Window)));
    }
    // Only the placeholder may change, so other roles have to come back as the theme set them.
    EXPECT_EQ(legible.color(QPalette::Active, QPalette::Window), dark.color(QPalette::Active, QPalette::Window));
    EXPECT_EQ(legible.color(QPalette::Active, QPalette::Text), dark.color(QPalette::Active, QPalette::Text));
}

TEST(SystemColorsPlaceholder, ALegibleHintIsKept) {
    // In both built-in palettes the hint is readable already, so the stored colour has to come
    // back unchanged, alpha included.
    for (const QPalette& palette : {colors::LightPalette(), colors::DarkPalette()}) {
        const QPalette kept = colors::WithLegiblePlaceholder(palette);
        EXPECT_EQ(kept.color(QPalette::Active, QPalette::PlaceholderText),
                  palette.color(QPalette::Active, QPalette::PlaceholderText));
        EXPECT_EQ(kept.color(QPalette::Inactive, QPalette::PlaceholderText),
                  palette.color(QPalette::Inactive, QPalette::PlaceholderText));
    }
}

TEST(SystemColorsPlaceholder, TheApplicationsPaletteIsKeptLegibleAsItChanges) {
    const QPalette before = QApplication::palette();
    // Called before the palette changes, because the test is about changes that arrive later.
    colors::KeepPlaceholderLegible();
    QApplication::setPalette(DarkWithoutPlaceholder());
    // Runs pending events first, so that a correction made in answer to a queued palette change is
    // in place when the palette is read.
    QApplication::processEvents();
    EXPECT_GE(HintContrast(QApplication::palette(), QPalette::Active), 3.0);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(49, 54, 59));
    // The palette belongs to the whole process and is put back for the tests that follow.
    QApplication::setPalette(before);
    QApplication::processEvents();
}

}  // namespace
