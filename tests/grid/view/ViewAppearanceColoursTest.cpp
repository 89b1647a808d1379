// The system colours as the grid names them, its stripe colours and
// copying the system list colours into the view's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OpenGridView.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridTheme.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/SystemColors.h"

using ZarvoDataView::Internal::ViewSettings;

using grid_view_testing::DataViewInternals;
using grid_view_testing::OpenView;

namespace {

fw::Color C(std::uint32_t packed) { return fw::Color::FromPacked(packed); }

TEST(ViewAppearanceColours, StripesAreTheFirstAndTheLastSystemColour) {
    struct Case {
        const char* name;
        std::vector<fw::Color> list;
        bool dark;
        std::uint32_t a, b;
    };
    const std::vector<Case> cases = {
        {"none", {}, false, 0xFFFFFFFF, 0xFFFFFFFF},
        {"one", {C(0x112233)}, false, 0x112233, 0x112233},
        {"two", {C(0x112233), C(0x445566)}, false, 0x112233, 0x445566},
        {"three", {C(0x112233), C(0x445566), C(0x778899)}, false, 0x112233, 0x778899},
        {"lightKeepsTransparency", {C(0x10112233), C(0x445566)}, false, 0x10112233, 0x445566},
        {"darkIsFaint", {C(0x112233), C(0x20445566)}, true, 0xF0112233, 0xF0445566},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = ZarvoDataView::Internal::GridProperties::SystemStripes(c.list, c.dark);
        EXPECT_EQ(s.a.Packed(), c.a);
        EXPECT_EQ(s.b.Packed(), c.b);
        EXPECT_EQ(s.all.size(), c.list.size());
    }
}

TEST(ViewAppearanceColours, TableFollowsThePaletteInItsOrder) {
    for (const QPalette& palette : {fw::SystemColors::LightPalette(), fw::SystemColors::DarkPalette()}) {
        const auto table = ZarvoDataView::Internal::GridProperties::ReadSystemColors(palette);
        std::vector<std::string> keys;
        for (const auto& [k, v] : table) keys.push_back(k);
        EXPECT_EQ(keys, (std::vector<std::string>{
                            "HeadingTextColor", "FocusColor", "TextColor", "ListHighlightColor",
                            "ListHighlightedTextColor", "ListDisabledHighlightColor", "HeadingSelectedBGColor",
                            "HeadingSelectedTextColor", "popupMenuColor", "ScrollerBorder", "ScrollerFill",
                            "LightBezel", "DarkBezel", "BackColor", "GridColor", "HeadingBGColor"}));
        auto at = [&](const std::string& key) {
            for (const auto& [k, v] : table) {
                if (k == key) return v;
            }
            return fw::Color::NoColor();
        };
        // The selection fill is the modern content selection colour.
        EXPECT_EQ(at("ListHighlightColor"), fw::SystemColors::Named("selectedContentBackgroundColor", palette));
        EXPECT_EQ(at("GridColor"), fw::SystemColors::Named("gridColor", palette));
        EXPECT_EQ(at("HeadingSelectedTextColor"), at("HeadingTextColor"));
    }
}

TEST(ViewAppearanceColours, CopyingStoresTheSystemColoursAndKeepsTheSwitch) {
    fw::ScopedVirtualScheduler clock;
    for (const bool systemOn : {false, true}) {
        SCOPED_TRACE(systemOn);
        auto v = OpenView(200, 100);
        PropertiesOf(*v).SetSystemColors({{"TextColor", C(0x010203)},
                                           {"ListHighlightColor", C(0x040506)},
                                           {"ListHighlightedTextColor", C(0x070809)},
                                           {"ListDisabledHighlightColor", C(0x0A0B0C)}});
        PropertiesOf(*v).Set(&ViewSettings::miListBackgroundColorASYS, C(0x111111));
        PropertiesOf(*v).Set(&ViewSettings::miListBackgroundColorBSYS, C(0x222222));
        PropertiesOf(*v).Set(&ViewSettings::mUsesSystemColors, systemOn);
        PropertiesOf(*v).CopySystemColors();
        EXPECT_EQ(PropertiesOf(*v).Settings().mUsesSystemColors, systemOn);
        PropertiesOf(*v).Set(&ViewSettings::mUsesSystemColors, false);
        EXPECT_EQ(v->iTextColor().Packed(), 0x010203u);
        EXPECT_EQ(v->iListHighlightColor().Packed(), 0x040506u);
        EXPECT_EQ(v->iListHighlightedTextColor().Packed(), 0x070809u);
        EXPECT_EQ(v->iListDisabledHighlightColor().Packed(), 0x0A0B0Cu);
        EXPECT_EQ(v->iListBackgroundColorA().Packed(), 0x111111u);
        EXPECT_EQ(PropertiesOf(*v).ListBackgroundColorB().Packed(), 0x222222u);
        // No system disabled-text colour exists: the getter's fallback.
        EXPECT_EQ(v->iListDisabledTextColor().Packed(), 0x333333u);
    }
}

TEST(ViewAppearanceColours, HighlightedTextColourIsOpaque) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(200, 100);
    EXPECT_EQ(ThemeOf(*v).HighlightedTextColor().Alpha(), 0);
}

// ---- the refresh and the theme change ----

std::shared_ptr<grid_view_testing::GridView> OpenWithPalette(const QPalette& palette) {
    auto host = canvas_testing::TransientHost();
    host->palette = palette;
    return OpenView(200, 100, host);
}

fw::Color Sys(const char* name, const QPalette& palette) { return *fw::SystemColors::Named(name, palette); }

TEST(ViewAppearanceColours, RefreshReadsTheViewsPalette) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        const char* name;
        QPalette palette;
        bool dark;
    };
    for (const Case& c : {Case{"light", fw::SystemColors::LightPalette(), false},
                          Case{"dark", fw::SystemColors::DarkPalette(), true}}) {
        SCOPED_TRACE(c.name);
        auto v = OpenWithPalette(c.palette);
        PropertiesOf(*v).SetSystemColors({{"Stale", C(0x010101)}});
        grid_fixture::CheckBoxImageValid(*v) = true;
        ThemeOf(*v).UpdateSystemColors();
        EXPECT_FALSE(PropertiesOf(*v).SystemColors().contains("Stale"));
        EXPECT_FALSE(grid_fixture::CheckBoxImageValid(*v));
        for (const auto& [key, colour] : ZarvoDataView::Internal::GridProperties::ReadSystemColors(c.palette)) {
            EXPECT_EQ(PropertiesOf(*v).SystemColors().at(key), colour) << key;
        }
        EXPECT_EQ(PropertiesOf(*v).SystemColors().at("ListDisabledTextColor"), Sys("disabledControlTextColor", c.palette));
        EXPECT_EQ(PropertiesOf(*v).SystemColors().size(), 17u);

        // Stripes: the first and the last system colour, faint when dark.
        const auto list = fw::SystemColors::NamedList("alternatingContentBackgroundColors", c.palette);
        ASSERT_FALSE(list.empty());
        auto faint = [&](fw::Color x) { return c.dark ? fw::Color::RGB(x.Red(), x.Green(), x.Blue(), 240) : x; };
        EXPECT_EQ(PropertiesOf(*v).Settings().miListBackgroundColorASYS, faint(list.front()));
        EXPECT_EQ(PropertiesOf(*v).Settings().miListBackgroundColorBSYS, faint(list.back()));
        EXPECT_EQ(PropertiesOf(*v).SystemAlternatingRowsColors().size(), list.size());

        // Scrollers, grid lines, selection fills and the transparent canvas.
        EXPECT_EQ(v->ScrollbarBorderColor(), Sys("controlLightHighlightColor", c.palette));
        EXPECT_EQ(v->ScrollbarColor(), Sys("controlDarkShadowColor", c.palette));
        EXPECT_EQ(PropertiesOf(*v).Settings().miGridLinesHorizontalColor, Sys("gridColor", c.palette));
        EXPECT_EQ(PropertiesOf(*v).Settings().miGridLinesVerticalColor, Sys("gridColor", c.palette));
        EXPECT_EQ(PropertiesOf(*v).SystemSelectedRowColor(), Sys("selectedContentBackgroundColor", c.palette));
        EXPECT_EQ(PropertiesOf(*v).SystemSelectedRowColorDisabled(), Sys("unemphasizedSelectedTextBackgroundColor", c.palette));
        EXPECT_EQ(PropertiesOf(*v).SystemControlBackgroundColor(), Sys("controlBackgroundColor", c.palette));
        EXPECT_EQ(v->BackgroundColor(), fw::Color::NoColor());

        // With system colours on, the getters answer the system's.
        PropertiesOf(*v).Set(&ViewSettings::mUsesSystemColors, true);
        EXPECT_EQ(v->iListDisabledTextColor(), Sys("disabledControlTextColor", c.palette));
        EXPECT_EQ(v->iListHighlightColor(), Sys("selectedContentBackgroundColor", c.palette));
    }
}

TEST(ViewAppearanceColours, RefreshKeepsTheOwnersFont) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(200, 100);
    ThemeOf(*v).UpdateSystemColors();
    EXPECT_EQ(v->iTextFont(), "System");
    v->setiTextFont("DejaVu Serif");
    ThemeOf(*v).UpdateSystemColors();
    EXPECT_EQ(v->iTextFont(), "DejaVu Serif");
    ThemeOf(*v).doRaiseThemechanged();
    EXPECT_EQ(v->iTextFont(), "DejaVu Serif");
}

TEST(ViewAppearanceColours, RefreshWithoutAWindowKeepsWhatItHad) {
    fw::ScopedVirtualScheduler clock;
    DataViewInternals v;
    PropertiesOf(v).SetSystemColors({{"TextColor", C(0x010203)}});
    PropertiesOf(v).Set(&ViewSettings::miListBackgroundColorASYS, C(0x111111));
    grid_fixture::CheckBoxImageValid(v) = true;
    ThemeOf(v).UpdateSystemColors();
    EXPECT_TRUE(PropertiesOf(v).SystemColors().empty());
    EXPECT_FALSE(grid_fixture::CheckBoxImageValid(v));
    EXPECT_EQ(PropertiesOf(v).Settings().miListBackgroundColorASYS, C(0x111111));
}

TEST(ViewAppearanceColours, ThemeChangeRaisesOnceAndRedraws) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(200, 100);
    int raised = 0;
    v->ThemeChanged = [&] {
        ++raised;
        ThemeOf(*v).doRaiseThemechanged();  // ignored while one runs
    };
    grid_fixture::CheckBoxImageValid(*v) = true;
    ThemeOf(*v).doRaiseThemechanged();
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(grid_fixture::CheckBoxImageValid(*v));
    EXPECT_FALSE(PropertiesOf(*v).SystemColors().empty());
    ThemeOf(*v).doRaiseThemechanged();
    EXPECT_EQ(raised, 2);
}

TEST(ViewAppearanceColours, SwitchesAndSystemFont) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(200, 100);
    int themes = 0;
    v->ThemeChanged = [&] { ++themes; };
    // The same value: alternating rows on, nothing else.
    PropertiesOf(*v).Set(&ViewSettings::miUsesAlternatingRowColors, false);
    v->setiUsesSystemColors(true);
    EXPECT_TRUE(PropertiesOf(*v).Settings().miUsesAlternatingRowColors);
    EXPECT_EQ(themes, 0);
    // A change re-applies the theme; turning off also switches stripes on.
    PropertiesOf(*v).Set(&ViewSettings::miUsesAlternatingRowColors, false);
    v->setiUsesSystemColors(false);
    EXPECT_FALSE(PropertiesOf(*v).Settings().mUsesSystemColors);
    EXPECT_TRUE(PropertiesOf(*v).Settings().miUsesAlternatingRowColors);
    EXPECT_EQ(themes, 1);
    // Sort indicators redraw every time.
    for (bool on : {true, true}) {
        grid_fixture::CheckBoxImageValid(*v) = true;
        PropertiesOf(*v).SetUsesSystemSortIndicators(on);
        EXPECT_FALSE(grid_fixture::CheckBoxImageValid(*v));
    }
    EXPECT_EQ(ZarvoDataView::Internal::GridTheme::SystemFontSize(), 13);
    EXPECT_EQ(ThemeOf(*v).SystemFont(), "");
}

}  // namespace
