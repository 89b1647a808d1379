// Appearance: dark mode and the border colour from the palette, the style's
// scroller preference, the backing scale from the screen, and translucent
// backgrounds (which this toolkit does not offer).
#include <gtest/gtest.h>

#include <QApplication>

#include "CanvasTesting.h"
#include "canvas/ZarvoScrollerClass.h"
#include "common/FrameworkTesting.h"
#include "platform/widgets/Window.h"

using canvas_testing::FakeNativeHost;
using canvas_testing::OpenCanvas;
using canvas_testing::RecordingCanvas;

namespace {

// Checks how the canvas follows the look of the system: dark mode, border colour, scroller hiding
// and backing scale. Most tests change a value on a fake host and then call the matching
// Native...Changed method by hand, because the canvas looks at the host again only when told. The
// last test uses a real window instead, where the toolkit delivers the palette change itself.
fw::Color Named(const char* name, const QPalette& palette) {
    return fw::SystemColors::Named(name, palette).value();
}

}  // namespace

// The event is raised for each notice, not for each real change: the second call with the light
// palette alters nothing and still logs a third ThemeChanged.
TEST(NativeAppearance, ThePaletteDecidesDarkModeAndEveryChangeRaisesThemeChanged) {
    auto host = std::make_shared<FakeNativeHost>();
    auto c = OpenCanvas(200, 100, host);
    EXPECT_TRUE(c->isMojave);
    EXPECT_FALSE(c->isDarkMode);
    c->log.clear();

    host->palette = fw::SystemColors::DarkPalette();
    c->NativeAppearanceChanged();
    EXPECT_TRUE(c->isDarkMode);
    host->palette = fw::SystemColors::LightPalette();
    c->NativeAppearanceChanged();
    c->NativeAppearanceChanged();
    EXPECT_FALSE(c->isDarkMode);
    EXPECT_EQ(c->log, (std::vector<std::string>{"ThemeChanged", "ThemeChanged", "ThemeChanged"}));
}

TEST(NativeAppearance, TheBorderColourMixesTheShadowOverTheControlBackground) {
    auto host = std::make_shared<FakeNativeHost>();
    // Opaque shadow: the border is the shadow colour itself.
    auto c = OpenCanvas(200, 100, host);
    EXPECT_EQ(c->BorderColor, Named("controlShadowColor", host->palette));

    // Half-transparent shadow over the control background, truncated.
    QPalette p = fw::SystemColors::LightPalette();
    // Black at alpha 128 over white: the shadow weighs 128/255 and the background 127/255, so each
    // channel comes to about 127.
    p.setColor(QPalette::Dark, QColor(0, 0, 0, 128));
    p.setColor(QPalette::Base, QColor(255, 255, 255));
    host->palette = p;
    c->UpdateBorderColor();
    const double a = 1 - static_cast<double>(255 - 128) / 255;
    // The expected value goes through the same double arithmetic and truncation, because a result
    // just under 127 would be cut to 126. A fixed number here could miss by one.
    const int mixed = static_cast<int>(255 * (1 - a));
    EXPECT_EQ(c->BorderColor, fw::Color::RGB(mixed, mixed, mixed));

    // Fully transparent shadow: the control background.
    p.setColor(QPalette::Dark, QColor(0, 0, 0, 0));
    host->palette = p;
    c->UpdateBorderColor();
    EXPECT_EQ(c->BorderColor, fw::Color::RGB(255, 255, 255));
}

// An appearance change updates dark mode and raises ThemeChanged but leaves the border alone. An
// owner that wants the new colour calls UpdateBorderColor from its handler.
TEST(NativeAppearance, TheBorderColourChangesOnlyWhenTheOwnerAsks) {
    auto host = std::make_shared<FakeNativeHost>();
    auto c = OpenCanvas(200, 100, host);
    const fw::Color light = c->BorderColor;
    host->palette = fw::SystemColors::DarkPalette();
    c->NativeAppearanceChanged();
    EXPECT_EQ(c->BorderColor, light);
    c->ThemeChanged = [&] { c->UpdateBorderColor(); };  // as the grid does
    c->NativeAppearanceChanged();
    EXPECT_EQ(c->BorderColor, Named("controlShadowColor", fw::SystemColors::DarkPalette()));
    // Shows that the two palettes really give different borders; if they were equal, the unchanged
    // colour checked earlier would prove nothing.
    EXPECT_NE(c->BorderColor, light);
}

// The preference lands in a static member as well as in this canvas, its two bars and its native
// view. Starting from false makes sure that the true values come from the change.
TEST(NativeAppearance, AChangedScrollerPreferenceReachesEveryScroller) {
    auto host = std::make_shared<FakeNativeHost>();
    auto c = OpenCanvas(200, 100, host);
    c->setAutoHideScrollers(false);
    host->transient = true;
    c->NativeScrollerStyleChanged();
    EXPECT_TRUE(ZarvoScrollingCanvas::doesAutoHideScrollers);
    EXPECT_TRUE(c->AutoHideScrollers());
    EXPECT_TRUE(c->ScrollH->AutoHide());
    EXPECT_TRUE(c->ScrollV->AutoHide());
    EXPECT_TRUE(c->NativeView()->OverlayScrollers());
    host->transient = false;
    c->NativeScrollerStyleChanged();
    EXPECT_FALSE(ZarvoScrollingCanvas::doesAutoHideScrollers);
    EXPECT_FALSE(c->AutoHideScrollers());
}

TEST(NativeAppearance, TheBackingScaleFollowsTheScreenAndIgnoresNoScreen) {
    auto host = std::make_shared<FakeNativeHost>();
    auto c = OpenCanvas(200, 100, host);
    c->log.clear();
    host->ratio = 2;
    c->NativeBackingPropertiesChanged();
    EXPECT_EQ(c->mBackingScale, 2);
    host->ratio = 0;  // no window
    c->NativeBackingPropertiesChanged();
    // A ratio below 1 is ignored like 0: the scale stays 2 and no second BackingScaleChanged is
    // raised.
    host->ratio = 0.5;
    c->NativeBackingPropertiesChanged();
    EXPECT_EQ(c->mBackingScale, 2);
    EXPECT_EQ(c->log, (std::vector<std::string>{"BackingScaleChanged 2"}));
}

// Both calls are refused whatever their flags. The two material setters still keep their value, so
// code that reads it back gets what it set.
TEST(NativeAppearance, TranslucentBackgroundsAreRefusedAndMaterialsOnlyStored) {
    auto c = OpenCanvas(200, 100);
    EXPECT_FALSE(c->EnableVibrancy(false, false, 0, 0, NSVisualEffectMaterials::Light));
    EXPECT_FALSE(c->EnableVibrancy(true, true, 0, 0, NSVisualEffectMaterials::Light));
    c->setNSVisualEffectMaterial(NSVisualEffectMaterials::Light);
    c->setNSVisualEffectMaterialWindow(NSVisualEffectMaterials::Light);
    EXPECT_EQ(c->NSVisualEffectMaterial(), NSVisualEffectMaterials::Light);
    EXPECT_EQ(c->NSVisualEffectMaterialWindow(), NSVisualEffectMaterials::Light);
}

class NativeAppearanceOnScreen : public testing_support::FrameworkTest {};

// No notice is sent by hand here: setting the palette on the window's widget must reach the canvas
// inside it.
TEST_F(NativeAppearanceOnScreen, TheWindowsPaletteReachesTheCanvas) {
    auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
    auto c = std::make_shared<RecordingCanvas>();
    c->Place(window, "Canvas", {0, 0, 300, 200});
    window->Open();
    ASSERT_FALSE(c->isDarkMode);
    c->log.clear();
    window->NativeWidget()->setPalette(fw::SystemColors::DarkPalette());
    EXPECT_TRUE(c->isDarkMode);
    // At least one, as the number of notices the toolkit sends for a single palette change is not
    // fixed here.
    EXPECT_GE(c->Count("ThemeChanged"), 1);
    window->NativeWidget()->setPalette(fw::SystemColors::LightPalette());
    EXPECT_FALSE(c->isDarkMode);
}
