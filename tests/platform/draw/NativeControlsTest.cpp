/*
 * Checks the pictures drawn for native controls and the colours looked up in palettes, using
 * rendered pixels and sizes instead of stored reference images. Two helpers answer whether
 * anything was drawn and whether two pictures match, and the control tests compare pictures made
 * with different states, values, fonts and palettes. The colour tests compare named colours with
 * the roles of a palette passed in, then switch the application's palette to watch the notices
 * arrive. That palette belongs to the whole process, so the test that replaces it puts the old one
 * back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <map>
#include <string>

#include "common/DesktopLook.h"

#include "platform/draw/Graphics.h"
#include "platform/draw/NativeControls.h"
#include "platform/draw/Picture.h"
#include "platform/draw/SystemColors.h"

namespace {

using fw::Color;
using fw::PictureRef;
namespace native = fw::NativeControls;
namespace colors = fw::SystemColors;

// Alpha here is Qt's, where 0 is fully transparent, so a single faintly covered pixel already
// counts as ink. The framework's Color counts the other way round, with 255 as transparent.
bool HasInk(const PictureRef& p) {
    const QImage image = p->ToQImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) return true;
        }
    }
    return false;
}

bool SamePixels(const PictureRef& a, const PictureRef& b) { return a->ToQImage() == b->ToQImage(); }

TEST(NativeControls, CheckBoxStatesLookDifferentAndHaveTheirSize) {
    const PictureRef boxes[] = {native::CheckBox(0, true), native::CheckBox(1, true), native::CheckBox(2, true),
                                native::CheckBox(1, false)};
    for (const auto& box : boxes) {
        EXPECT_TRUE(HasInk(box));
        EXPECT_EQ(box->PixelWidth(), 18);
        EXPECT_EQ(box->PixelHeight(), 18);
    }
    // Starting j at i + 1 compares each pair once, six in all, and never a picture with itself.
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) EXPECT_FALSE(SamePixels(boxes[i], boxes[j])) << i << " vs " << j;
    }
    EXPECT_TRUE(SamePixels(native::CheckBox(7, true), boxes[2])) << "any other state is mixed";
}

TEST(NativeControls, ImagesAreInDevicePixelsAtTheirResolution) {
    native::Look look;
    look.scale = 2.0;
    const auto box = native::CheckBox(1, true, look);
    EXPECT_EQ(box->PixelWidth(), 36);
    // Twice the pixels at twice 72 dpi leave the drawn size alone: 36 * 72 / 144 = 18 points.
    EXPECT_EQ(box->HorizontalResolution(), 144);
    EXPECT_EQ(box->DrawWidth(), 18);
    EXPECT_FALSE(SamePixels(box, native::CheckBox(1, true)));
    // Drawn at its natural size it covers 18 points.
    auto target = fw::Picture::Create(20, 20, 2.0);
    // The target has 40 x 40 pixels, and 18 points at scale 2 cover pixels 0 to 35 each way. Pixel
    // 39 therefore has to stay transparent, which the framework's alpha gives as 255.
    target->Graphics()->DrawPicture(box, 0, 0);
    EXPECT_EQ(target->Pixel(39, 39).Alpha(), 255);
}

// The box of ink inside a check box picture, in pixels.
QRect BoxInk(const PictureRef& picture) {
    const QImage image = picture->ToQImage();
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Pixels at about half coverage or less are left out, so a soft edge doesn't widen the
            // box. Uniting with the null rectangle gives the other one, so the first pixel found
            // starts the box, and a picture without such pixels returns a null rectangle.
            if (qAlpha(image.pixel(x, y)) > 128) ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// A check box follows the desktop's font and the scale: at 9 and 13 points
// the style's box in its 18-point square, at 16 points as much larger as
// the font is, at twice the scale twice as many pixels.
TEST(NativeControls, CheckBoxesGrowWithTheDesktopsFontAndTheScale) {
    std::map<int, QRect> ink;
    for (const int size : testing_support::kDesktopFontSizes) {
        const testing_support::DesktopLook desktop(size);
        const auto box = native::CheckBox(1, true);
        ink[size] = BoxInk(box);
        // The square grows only above 13 points and the fraction is cut off: 9 and 13 give 18, and
        // 16 gives 18 * 16 / 13 = 22.15, so 22.
        const int side = static_cast<int>(18 * std::max(1.0, size / 13.0));
        EXPECT_EQ(box->PixelWidth(), side) << size;
        EXPECT_EQ(box->DrawWidth(), side) << size;
        native::Look twice;
        twice.scale = 2;
        const auto large = native::CheckBox(1, true, twice);
        // The scale is multiplied in before the fraction is cut: at 16 points 2 * 18 * 16 / 13 =
        // 44.3 gives 44 pixels.
        EXPECT_EQ(large->PixelWidth(), static_cast<int>(2 * 18 * std::max(1.0, size / 13.0))) << size;
        // Two pixels of slack leave room for the edges to round differently at the larger scale.
        EXPECT_GE(BoxInk(large).height(), 2 * ink[size].height() - 2) << size;
    }
    EXPECT_EQ(ink[9].size(), ink[13].size());
    // Integer arithmetic with one pixel of slack: ink 13 pixels high at 13 points has to be at
    // least 15 high at 16 points.
    EXPECT_GE(ink[16].height(), ink[13].height() * 16 / 13 - 1) << "the box keeps its size beside a larger font";
    EXPECT_GE(ink[16].width(), ink[13].width() * 16 / 13 - 1);
}

TEST(NativeControls, PopupArrowAndDisclosureTriangles) {
    const auto arrow = native::PopupArrow();
    EXPECT_TRUE(HasInk(arrow));
    EXPECT_GT(arrow->PixelHeight(), 10);
    const auto closed = native::DisclosureTriangle(false);
    const auto open = native::DisclosureTriangle(true);
    EXPECT_TRUE(HasInk(closed));
    EXPECT_TRUE(HasInk(open));
    EXPECT_FALSE(SamePixels(closed, open));
    EXPECT_EQ(closed->PixelWidth(), 12);
}

TEST(NativeControls, ProgressBarFollowsItsValue) {
    const auto empty = native::ProgressBar(0, 100, 12);
    const auto half = native::ProgressBar(0.5, 100, 12);
    const auto full = native::ProgressBar(1, 100, 12);
    EXPECT_EQ(half->PixelWidth(), 100);
    EXPECT_EQ(half->PixelHeight(), 12);
    EXPECT_TRUE(HasInk(empty));
    EXPECT_FALSE(SamePixels(empty, half));
    EXPECT_FALSE(SamePixels(half, full));
    // Values outside 0 to 1 are drawn as the nearer end, so -1 looks empty and 2 looks full.
    EXPECT_TRUE(SamePixels(native::ProgressBar(-1, 100, 12), empty));
    EXPECT_TRUE(SamePixels(native::ProgressBar(2, 100, 12), full));
    // NaN compares false with both ends of the range, so a clamp made of comparisons alone would
    // let it through. It has to come out as the empty bar.
    EXPECT_TRUE(SamePixels(native::ProgressBar(std::nan(""), 100, 12), empty));
}

TEST(NativeControls, HeaderCellShowsSortAndPress) {
    using native::SortIndicator;
    const auto plain = native::HeaderCell(80, 22, false, SortIndicator::None);
    const auto up = native::HeaderCell(80, 22, false, SortIndicator::Ascending);
    const auto down = native::HeaderCell(80, 22, false, SortIndicator::Descending);
    const auto pressed = native::HeaderCell(80, 22, true, SortIndicator::None);
    EXPECT_TRUE(HasInk(plain));
    EXPECT_FALSE(SamePixels(plain, up));
    EXPECT_FALSE(SamePixels(up, down));
    EXPECT_FALSE(SamePixels(plain, pressed));
    // With the fifth argument false an unsorted cell stays fully transparent, so the ink in the
    // next picture can come only from its sort mark.
    EXPECT_FALSE(HasInk(native::HeaderCell(80, 22, false, SortIndicator::None, false)));
    EXPECT_TRUE(HasInk(native::HeaderCell(80, 22, false, SortIndicator::Ascending, false)));
    EXPECT_GT(native::TableHeaderHeight(), 10);
}

TEST(NativeControls, DarkPaletteGivesDarkImages) {
    // The two looks differ only in their palette, so any difference between the pictures shows
    // that this palette reaches the drawing.
    native::Look dark;
    dark.palette = colors::DarkPalette();
    native::Look light;
    light.palette = colors::LightPalette();
    EXPECT_FALSE(SamePixels(native::HeaderCell(60, 20, false, native::SortIndicator::None, true, dark),
                            native::HeaderCell(60, 20, false, native::SortIndicator::None, true, light)));
    EXPECT_FALSE(SamePixels(native::CheckBox(0, true, dark), native::CheckBox(0, true, light)));
}

// ---- System colours ------------------------------------------------------------

TEST(SystemColors, LightAndDarkPalettes) {
    const QPalette light = colors::LightPalette();
    const QPalette dark = colors::DarkPalette();
    EXPECT_FALSE(colors::IsDarkMode(light));
    EXPECT_TRUE(colors::IsDarkMode(dark));
    // Named returns an optional, and dereferencing it relies on the name being known. Value is the
    // brightness from 0 to 1, so the limits below ask for clearly light and clearly dark colours.
    const Color lightBackground = *colors::Named("controlBackgroundColor", light);
    const Color darkBackground = *colors::Named("controlBackgroundColor", dark);
    EXPECT_GT(lightBackground.Value(), 0.9);
    EXPECT_LT(darkBackground.Value(), 0.3);
    EXPECT_GT(colors::Named("controlTextColor", dark)->Value(), 0.8);
    EXPECT_LT(colors::Named("controlTextColor", light)->Value(), 0.2);
    EXPECT_NE(*colors::Named("gridColor", light), *colors::Named("gridColor", dark));
}

TEST(SystemColors, NamesMapToPaletteRoles) {
    const QPalette p = colors::LightPalette();
    // Expected colours are read from the Active group, the one the lookups have to agree with.
    const auto role = [&](QPalette::ColorRole r) { return Color::FromQColor(p.color(QPalette::Active, r)); };
    struct Case {
        const char* name;
        Color expected;
    };
    // Several names may share a role, as the two Highlight rows do. The name in capitals shows
    // that case doesn't matter, and the last two rows are fixed colours that take nothing from the
    // palette.
    const Case cases[] = {
        {"controlBackgroundColor", role(QPalette::Base)},
        {"selectedContentBackgroundColor", role(QPalette::Highlight)},
        {"alternateSelectedControlTextColor", role(QPalette::HighlightedText)},
        {"headerTextColor", role(QPalette::ButtonText)},
        {"headerColor", role(QPalette::Button)},
        {"keyboardFocusIndicatorColor", role(QPalette::Highlight)},
        {"controlShadowColor", role(QPalette::Dark)},
        {"CONTROLTEXTCOLOR", role(QPalette::Text)},
        {"whiteColor", Color::RGB(255, 255, 255)},
        {"clearColor", Color::NoColor()},
    };
    for (const auto& c : cases) {
        const auto got = colors::Named(c.name, p);
        // Stops the test on an unknown name before the next line dereferences the result.
        ASSERT_TRUE(got.has_value()) << c.name;
        EXPECT_EQ(*got, c.expected) << c.name;
    }
    EXPECT_FALSE(colors::Named("noSuchColor", p).has_value());
    const auto stripes = colors::NamedList("alternatingContentBackgroundColors", p);
    ASSERT_EQ(stripes.size(), 2u);
    EXPECT_EQ(stripes[0], role(QPalette::Base));
    EXPECT_EQ(stripes[1], role(QPalette::AlternateBase));
    EXPECT_TRUE(colors::NamedList("noSuchColor", p).empty());
    // A name that stands for one colour has to work as a list too, so no listed name may come back
    // empty.
    for (const std::string& name : colors::Names()) EXPECT_FALSE(colors::NamedList(name, p).empty()) << name;
    // The unemphasized selection is a grey between the background and the text.
    const Color grey = *colors::Named("unemphasizedSelectedContentBackgroundColor", p);
    EXPECT_LT(grey.Value(), role(QPalette::Base).Value());
    EXPECT_EQ(grey.Saturation(), 0);
}

TEST(SystemColors, PaletteChangesAreToldToSubscribers) {
    const QPalette before = QApplication::palette();
    int told = 0;
    bool darkWhenTold = false;
    {
        // The callback writes to locals by reference, so the subscription lives in an inner scope
        // that ends before they do.
        colors::Subscription subscription([&] {
            ++told;
            darkWhenTold = colors::IsDarkMode();
        });
        QApplication::setPalette(colors::DarkPalette());
        // The notice has to arrive before setPalette returns, and the callback must already see
        // the new palette.
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(darkWhenTold);
        EXPECT_TRUE(colors::IsDarkMode());
        EXPECT_LT(colors::Named("controlBackgroundColor")->Value(), 0.3);
        // Subscribers are told even though the palette is the same as before.
        colors::NotifyChanged();
        EXPECT_EQ(told, 2);
        // Moving hands the callback over instead of doubling it: the next change raises the count
        // by one, from 2 to 3.
        colors::Subscription moved = std::move(subscription);
        EXPECT_FALSE(subscription.Active());  // NOLINT(bugprone-use-after-move): moved-from state is defined
        QApplication::setPalette(colors::LightPalette());
        EXPECT_EQ(told, 3);
        EXPECT_FALSE(darkWhenTold);
    }
    // Restores the shared palette and also serves as the last check, since this change comes after
    // the subscription's scope and must leave the count at 3.
    QApplication::setPalette(before);
    EXPECT_EQ(told, 3) << "no notice after the subscription ended";
}

TEST(SystemFonts, SystemFontIsTheApplicationFont) {
    // The expected values are literals, so they hold only while the tests run with this family and
    // size as the application font.
    EXPECT_EQ(fw::SystemFonts::SystemFamily(), "DejaVu Sans");
    EXPECT_EQ(fw::SystemFonts::SystemFontSize(), 13);
    EXPECT_EQ(fw::SystemFonts::SmallSystemFontSize(), 11);
}

}  // namespace
