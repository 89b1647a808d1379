// The system colours as the grid names them, its stripe colours and
// copying the system list colours into the view's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OpenGridView.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/SystemColors.h"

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
        const auto s = DataViewInternals::SystemStripes(c.list, c.dark);
        EXPECT_EQ(s.a.Packed(), c.a);
        EXPECT_EQ(s.b.Packed(), c.b);
        EXPECT_EQ(s.all.size(), c.list.size());
    }
}

TEST(ViewAppearanceColours, TableFollowsThePaletteInItsOrder) {
    for (const QPalette& palette : {fw::SystemColors::LightPalette(), fw::SystemColors::DarkPalette()}) {
        const auto table = DataViewInternals::ReadSystemColors(palette);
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
        v->SystemColorsDict = {{"TextColor", C(0x010203)},
                               {"ListHighlightColor", C(0x040506)},
                               {"ListHighlightedTextColor", C(0x070809)},
                               {"ListDisabledHighlightColor", C(0x0A0B0C)}};
        v->miListBackgroundColorASYS = C(0x111111);
        v->miListBackgroundColorBSYS = C(0x222222);
        v->mUsesSystemColors = systemOn;
        v->iCopySystemColors();
        EXPECT_EQ(v->mUsesSystemColors, systemOn);
        v->mUsesSystemColors = false;
        EXPECT_EQ(v->iTextColor().Packed(), 0x010203u);
        EXPECT_EQ(v->iListHighlightColor().Packed(), 0x040506u);
        EXPECT_EQ(v->iListHighlightedTextColor().Packed(), 0x070809u);
        EXPECT_EQ(v->iListDisabledHighlightColor().Packed(), 0x0A0B0Cu);
        EXPECT_EQ(v->iListBackgroundColorA().Packed(), 0x111111u);
        EXPECT_EQ(v->iListBackgroundColorB().Packed(), 0x222222u);
        // No system disabled-text colour exists: the getter's fallback.
        EXPECT_EQ(v->iListDisabledTextColor().Packed(), 0x333333u);
    }
}

TEST(ViewAppearanceColours, HighlightedTextColourIsOpaque) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(200, 100);
    EXPECT_EQ(v->HighlightedTextColor().Alpha(), 0);
}

}  // namespace
