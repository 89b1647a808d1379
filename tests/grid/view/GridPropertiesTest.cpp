// The grid view's properties through their own face: the values in effect
// with their fall-backs, the refresh each change of the look asks of its
// host, copying the system's list colours, and the system's colours read
// from a palette.
#include <gtest/gtest.h>

#include <QPalette>

#include <functional>
#include <string>
#include <vector>

#include "grid/view/GridProperties.h"
#include "platform/draw/SystemColors.h"

namespace {

using ZarvoDataView::Internal::GridProperties;
using ZarvoDataView::Internal::GridPropertiesHost;
using ZarvoDataView::Internal::PropertiesRefresh;
using ZarvoDataView::Internal::ViewSettings;

// Drives GridProperties against a host that only writes down the refreshes it is asked for, so no
// view is needed. Values go in by two routes: Set with a pointer to a ViewSettings member stores
// silently, while the named setters store and ask for a refresh. The system's colours sit in a
// table apart from the settings, and a getter picks the table's entry, a fall-back or the view's
// own colour by the switch for its group. CopySystemColors carries colours from the table into the
// settings, and ReadSystem refills the table from a palette. The looped tests build a fresh host
// and properties for each round, so nothing carries over.
fw::Color C(std::uint32_t packed) { return fw::Color::FromPacked(packed); }

// Records every refresh asked for, in order.
struct RecordingHost final : GridPropertiesHost {
    // Kept in order and with repeats, so comparing the whole list also catches a refresh asked for
    // twice or in the wrong order.
    void PropertiesChanged(PropertiesRefresh refresh) override { asked.push_back(refresh); }
    std::vector<PropertiesRefresh> asked;
};

// Takes each colour through three states on one object: themed without a table entry, themed with
// one, and not themed.
TEST(GridProperties, ColoursInEffectFollowTheSystemSwitchesAndFallBack) {
    struct Case {
        const char* name;
        // Holds a pointer to a getter; std::function calls it on the object passed in, so
        // c.read(p) runs that getter on p.
        std::function<fw::Color(const GridProperties&)> read;
        const char* key;            // in the system colour table
        std::uint32_t absent;       // themed, the table without the key
        // Pointers to members let one loop body set a different switch and a different colour
        // field for each row.
        bool ViewSettings::*themed;  // the switch that themes it
        fw::Color ViewSettings::*own;
    };
    // The first five rows follow mUsesSystemColors and the last five mUsesSystemHeaders. In one
    // row the key differs from the getter's name: HeadingDisabledTextColor looks up
    // "HeadingTextColor", so the disabled heading text is themed with the same entry as the normal
    // one.
    const std::vector<Case> cases = {
        {"TextColor", &GridProperties::TextColor, "TextColor", 0x000000, &ViewSettings::mUsesSystemColors,
         &ViewSettings::miTextColor},
        {"ListDisabledHighlightColor", &GridProperties::ListDisabledHighlightColor, "ListDisabledHighlightColor",
         0x999999, &ViewSettings::mUsesSystemColors, &ViewSettings::miListDisabledHighlightColor},
        {"ListDisabledTextColor", &GridProperties::ListDisabledTextColor, "ListDisabledTextColor", 0x333333,
         &ViewSettings::mUsesSystemColors, &ViewSettings::miListDisabledTextColor},
        {"ListHighlightColor", &GridProperties::ListHighlightColor, "ListHighlightColor", 0x0000FF,
         &ViewSettings::mUsesSystemColors, &ViewSettings::miListHighlightColor},
        {"ListHighlightedTextColor", &GridProperties::ListHighlightedTextColor, "ListHighlightedTextColor", 0xFFFFFF,
         &ViewSettings::mUsesSystemColors, &ViewSettings::miListHighlightedTextColor},
        {"HeadingBGColor", &GridProperties::HeadingBGColor, "HeadingBGColor", 0xFFFFFFFF,
         &ViewSettings::mUsesSystemHeaders, &ViewSettings::miHeadingBGColor},
        {"HeadingDisabledTextColor", &GridProperties::HeadingDisabledTextColor, "HeadingTextColor", 0x000000,
         &ViewSettings::mUsesSystemHeaders, &ViewSettings::miHeadingDisabledTextColor},
        {"HeadingSelectedBGColor", &GridProperties::HeadingSelectedBGColor, "HeadingSelectedBGColor", 0x000000,
         &ViewSettings::mUsesSystemHeaders, &ViewSettings::miHeadingSelectedBGColor},
        {"HeadingSelectedTextColor", &GridProperties::HeadingSelectedTextColor, "HeadingSelectedTextColor",
         0x000000, &ViewSettings::mUsesSystemHeaders, &ViewSettings::miHeadingSelectedTextColor},
        {"HeadingTextColor", &GridProperties::HeadingTextColor, "HeadingTextColor", 0x000000,
         &ViewSettings::mUsesSystemHeaders, &ViewSettings::miHeadingTextColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        GridProperties p(host);
        // The view's own colour, the fall-back and the later table entry are three different
        // values, so each result shows which source it came from.
        p.Set(c.own, C(0x123456));
        p.Set(c.themed, true);
        // With the switch on and no entry in the table, the fall-back wins over the stored colour:
        // ListDisabledTextColor gives 0x333333 here, not 0x123456.
        EXPECT_EQ(c.read(p), C(c.absent));
        p.SetSystemColor(c.key, C(0xABCDEF));
        EXPECT_EQ(c.read(p), C(0xABCDEF));
        // The table still holds 0xABCDEF after this, so getting 0x123456 back shows that theming
        // never overwrote the view's own colour.
        p.Set(c.themed, false);
        EXPECT_EQ(c.read(p), C(0x123456));
        // Neither Set nor SetSystemColor tells the host anything; code that uses them has to bring
        // about the repaint itself.
        EXPECT_TRUE(host.asked.empty());
    }
}

TEST(GridProperties, LengthsFontsAndTextsInEffect) {
    RecordingHost host;
    GridProperties p(host);
    // Nothing is stored yet, so these three reads show the defaults: the font name "System" for
    // both texts and the system's own font size.
    EXPECT_EQ(p.TextFont(), "System");
    EXPECT_EQ(p.HeadingFont(), "System");
    EXPECT_EQ(p.TextSize(), fw::SystemFonts::SystemFontSize());
    p.Set(&ViewSettings::mTextFont, std::string("Serif"));
    // A negative size is not usable as a length, so the getter goes back to the system's size, the
    // same answer as before anything was set.
    p.Set(&ViewSettings::mTextSize, -3.0);
    EXPECT_EQ(p.TextFont(), "Serif");
    EXPECT_EQ(p.TextSize(), fw::SystemFonts::SystemFontSize());
    p.Set(&ViewSettings::mTextSize, 14.5);
    EXPECT_EQ(p.TextSize(), 14.5);
    // The heading's size is cut down to a whole number, 11.9 to 11 where rounding would give 12,
    // while the text size above keeps its fraction.
    p.Set(&ViewSettings::mHeadingTextSize, 11.9);
    EXPECT_EQ(p.HeadingTextSize(), 11);

    // Negative padding and offset read as 0. For the offset, -1 is just another negative number,
    // unlike the heading height below.
    p.Set(&ViewSettings::miCellPadding, std::int64_t{-4});
    p.Set(&ViewSettings::miHeaderOffset, std::int64_t{-1});
    EXPECT_EQ(p.CellPadding(), 0);
    EXPECT_EQ(p.HeaderOffset(), 0);

    struct Heading {
        bool shown;
        std::int64_t stored, read;
    };
    // Four rules for the height in effect: a hidden heading takes no room whatever is stored (30
    // reads 0), a shown one uses its stored height, -1 selects the default of 20, and another
    // negative such as -7 is held at 0.
    for (const Heading& h : std::vector<Heading>{{false, 30, 0}, {true, 30, 30}, {true, -1, 20}, {true, -7, 0}}) {
        p.Set(&ViewSettings::miHasHeading, h.shown);
        p.Set(&ViewSettings::miHeadingHeight, h.stored);
        // The row's inputs go into the failure message, since this loop sets no trace of its own.
        EXPECT_EQ(p.HeadingHeight(), h.read) << h.shown << " " << h.stored;
    }

    // The captions have built-in texts until one is stored, and storing the "Show" text replaces
    // that one.
    EXPECT_EQ(p.GroupHideText(), "Hide");
    EXPECT_EQ(p.GroupShowText(), "Show");
    p.Set(&ViewSettings::miGroupShowText, std::string("Open"));
    EXPECT_EQ(p.GroupShowText(), "Open");
    EXPECT_TRUE(host.asked.empty());
}

// Calls each named setter on a fresh object and checks two things: the field it must write and the
// exact list of refreshes it must ask for.
TEST(GridProperties, EachChangeStoresItsValueAndAsksForItsRefresh) {
    using R = PropertiesRefresh;
    struct Case {
        const char* name;
        std::function<void(GridProperties&)> change;
        // Looks at the raw settings and not at a getter, because a getter could answer with a
        // themed colour or a fall-back and hide a value that was never stored.
        std::function<bool(const ViewSettings&)> stored;
        std::vector<R> asked;
    };
    // The refresh depends on what the property touches. The six text properties ask for Cells, the
    // grid lines and the empty rows for Repaint, the list colours and most heading properties for
    // Rerender, and the sort indicators for Redraw. ColorIzedHeader is the one that asks twice,
    // for Heading and then Repaint.
    const std::vector<Case> cases = {
        {"TextFont", [](GridProperties& p) { p.SetTextFont("Mono"); },
         [](const ViewSettings& s) { return s.mTextFont == "Mono"; }, {R::Cells}},
        {"TextBold", [](GridProperties& p) { p.SetTextBold(true); }, [](const ViewSettings& s) { return s.mTextBold; },
         {R::Cells}},
        {"TextItalic", [](GridProperties& p) { p.SetTextItalic(true); },
         [](const ViewSettings& s) { return s.mTextItalic; }, {R::Cells}},
        {"TextColor", [](GridProperties& p) { p.SetTextColor(C(0x010203)); },
         [](const ViewSettings& s) { return s.miTextColor == C(0x010203); }, {R::Cells}},
        {"TextWrapMode", [](GridProperties& p) { p.SetTextWrapMode(2); },
         [](const ViewSettings& s) { return s.miTextWrapMode == 2; }, {R::Cells}},
        {"VerticalAlignment", [](GridProperties& p) { p.SetVerticalAlignment(0); },
         [](const ViewSettings& s) { return s.mVerticalAlignment == 0; }, {R::Cells}},
        {"PaintEmptyRows", [](GridProperties& p) { p.SetPaintEmptyRows(true); },
         [](const ViewSettings& s) { return s.mPaintEmptyRows; }, {R::Repaint}},
        {"ListBackgroundColorA", [](GridProperties& p) { p.SetListBackgroundColorA(C(0x0A)); },
         [](const ViewSettings& s) { return s.miListBackgroundColorA == C(0x0A); }, {R::Rerender}},
        {"ListBackgroundColorB", [](GridProperties& p) { p.SetListBackgroundColorB(C(0x0B)); },
         [](const ViewSettings& s) { return s.miListBackgroundColorB == C(0x0B); }, {R::Rerender}},
        {"ListDisabledHighlightColor", [](GridProperties& p) { p.SetListDisabledHighlightColor(C(0x0C)); },
         [](const ViewSettings& s) { return s.miListDisabledHighlightColor == C(0x0C); }, {R::Rerender}},
        {"ListDisabledTextColor", [](GridProperties& p) { p.SetListDisabledTextColor(C(0x0D)); },
         [](const ViewSettings& s) { return s.miListDisabledTextColor == C(0x0D); }, {R::Rerender}},
        {"ListHighlightColor", [](GridProperties& p) { p.SetListHighlightColor(C(0x0E)); },
         [](const ViewSettings& s) { return s.miListHighlightColor == C(0x0E); }, {R::Rerender}},
        {"ListHighlightedTextColor", [](GridProperties& p) { p.SetListHighlightedTextColor(C(0x0F)); },
         [](const ViewSettings& s) { return s.miListHighlightedTextColor == C(0x0F); }, {R::Rerender}},
        {"GridLinesHorizontal", [](GridProperties& p) { p.SetGridLinesHorizontal(3); },
         [](const ViewSettings& s) { return s.miGridLinesHorizontal == 3; }, {R::Repaint}},
        {"GridLinesHorizontalColor", [](GridProperties& p) { p.SetGridLinesHorizontalColor(C(0x10)); },
         [](const ViewSettings& s) { return s.miGridLinesHorizontalColor == C(0x10); }, {R::Repaint}},
        {"GridLinesVertical", [](GridProperties& p) { p.SetGridLinesVertical(4); },
         [](const ViewSettings& s) { return s.miGridLinesVertical == 4; }, {R::Repaint}},
        {"GridLinesVerticalColor", [](GridProperties& p) { p.SetGridLinesVerticalColor(C(0x11)); },
         [](const ViewSettings& s) { return s.miGridLinesVerticalColor == C(0x11); }, {R::Repaint}},
        {"ColorIzedHeader", [](GridProperties& p) { p.SetColorIzedHeader(true); },
         [](const ViewSettings& s) { return s.mColorIzedHeader; }, {R::Heading, R::Repaint}},
        {"FlatHeader", [](GridProperties& p) { p.SetFlatHeader(true); },
         [](const ViewSettings& s) { return s.miFlatHeader; }, {R::Rerender}},
        {"HeadingBGColor", [](GridProperties& p) { p.SetHeadingBGColor(C(0x12)); },
         [](const ViewSettings& s) { return s.miHeadingBGColor == C(0x12); }, {R::Rerender}},
        {"HeadingTextColor", [](GridProperties& p) { p.SetHeadingTextColor(C(0x13)); },
         [](const ViewSettings& s) { return s.miHeadingTextColor == C(0x13); }, {R::Rerender}},
        {"HeadingFont", [](GridProperties& p) { p.SetHeadingFont("Sans"); },
         [](const ViewSettings& s) { return s.mHeadingFont == "Sans"; }, {R::Rerender}},
        {"UsesSystemSortIndicators", [](GridProperties& p) { p.SetUsesSystemSortIndicators(false); },
         [](const ViewSettings& s) { return !s.mUsesSystemSortIndicators; }, {R::Redraw}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        GridProperties p(host);
        c.change(p);
        EXPECT_TRUE(c.stored(p.Settings()));
        // Compares complete lists, so an extra refresh fails as surely as a missing one.
        EXPECT_EQ(host.asked, c.asked);
    }
}

// Copies the system's look into the view's own settings with the switch off and on. The copy must
// take the system's colours in both cases, although with the switch off the getters answer with
// the view's own.
TEST(GridProperties, CopyingTheSystemColoursKeepsTheSwitch) {
    for (const bool systemOn : {false, true}) {
        SCOPED_TRACE(systemOn);
        RecordingHost host;
        GridProperties p(host);
        // Four entries only: ListDisabledTextColor is left out, so its copy has to come from the
        // fall-back.
        p.SetSystemColors({{"TextColor", C(0x010203)},
                           {"ListHighlightColor", C(0x040506)},
                           {"ListHighlightedTextColor", C(0x070809)},
                           {"ListDisabledHighlightColor", C(0x0A0B0C)}});
        // The two stripe colours do not come from the table. Their system values are settings of
        // their own, and the copy moves them from the SYS fields to the plain ones.
        p.Set(&ViewSettings::miListBackgroundColorASYS, C(0x111111));
        p.Set(&ViewSettings::miListBackgroundColorBSYS, C(0x222222));
        p.Set(&ViewSettings::mUsesSystemColors, systemOn);
        p.CopySystemColors();
        // The switch must come out as it went in; copying the colours does not turn theming on or
        // off.
        EXPECT_EQ(p.Settings().mUsesSystemColors, systemOn);
        const ViewSettings& s = p.Settings();
        // Read from the fields, since with the switch on the getters would show the system's
        // colours even if nothing had been copied.
        EXPECT_EQ(s.miTextColor, C(0x010203));
        EXPECT_EQ(s.miListHighlightColor, C(0x040506));
        EXPECT_EQ(s.miListHighlightedTextColor, C(0x070809));
        EXPECT_EQ(s.miListDisabledHighlightColor, C(0x0A0B0C));
        // Not in the table: the system's fall-back.
        EXPECT_EQ(s.miListDisabledTextColor, C(0x333333));
        EXPECT_EQ(s.miListBackgroundColorA, C(0x111111));
        EXPECT_EQ(s.miListBackgroundColorB, C(0x222222));
        // Seven colours, each a change of the look.
        EXPECT_EQ(host.asked.size(), 7u);
    }
}

// Runs once with a light and once with a dark palette, as the stripe colours also depend on
// whether the palette counts as dark.
TEST(GridProperties, ReadingThePaletteReplacesTheTable) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        // The four roles below are given explicit colours in all of the palette's colour groups;
        // the remaining roles keep the defaults of QPalette.
        QPalette palette;
        palette.setColor(QPalette::Base, dark ? QColor(20, 20, 20) : QColor(250, 250, 250));
        palette.setColor(QPalette::AlternateBase, dark ? QColor(40, 40, 40) : QColor(235, 235, 235));
        palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
        palette.setColor(QPalette::WindowText, dark ? QColor(230, 230, 230) : QColor(10, 10, 10));
        RecordingHost host;
        GridProperties p(host);
        // An entry the palette reader does not produce. It must be gone afterwards, which shows
        // that reading replaces the table and does not merge into it.
        p.SetSystemColors({{"Stale", C(0x010101)}});
        const GridProperties::SystemStripeColours stripes = p.ReadSystem(palette);
        EXPECT_FALSE(p.SystemColors().contains("Stale"));
        // The static reader gives the expected entries for the same palette, so this checks that
        // each one reached the object's table, whatever colour the platform chose.
        for (const auto& [key, colour] : GridProperties::ReadSystemColors(palette)) {
            EXPECT_EQ(p.SystemColor(key), colour) << key;
        }
        // The table's key and the system's name differ here: the list's disabled text is the
        // system's disabledControlTextColor.
        EXPECT_EQ(p.SystemColor("ListDisabledTextColor"), fw::SystemColors::Named("disabledControlTextColor", palette));
        // A key missing from the table gives back the colour the caller passed in.
        EXPECT_EQ(p.SystemColorOr("NotAColour", C(0x654321)), C(0x654321));
        // The expected stripes are worked out from the system's list of alternating colours and
        // the dark flag, the same two inputs ReadSystem has to take from the palette.
        const auto expected = GridProperties::SystemStripes(
            fw::SystemColors::NamedList("alternatingContentBackgroundColors", palette), fw::SystemColors::IsDarkMode(palette));
        EXPECT_EQ(stripes.a, expected.a);
        EXPECT_EQ(stripes.b, expected.b);
        EXPECT_EQ(p.SystemAlternatingRowsColors(), expected.all);
        // NoColor stands in when the palette has no colour of that name, so a caller must be ready
        // to receive it.
        EXPECT_EQ(p.SystemSelectedRowColor(),
                  fw::SystemColors::Named("selectedContentBackgroundColor", palette).value_or(fw::Color::NoColor()));
        EXPECT_EQ(p.SystemControlBackgroundColor(),
                  fw::SystemColors::Named("controlBackgroundColor", palette).value_or(fw::Color::NoColor()));
        // Reading the system's colours stores no setting and asks for no refresh.
        EXPECT_EQ(p.Settings().miListBackgroundColorASYS, ViewSettings{}.miListBackgroundColorASYS);
        EXPECT_TRUE(host.asked.empty());
    }
}

}  // namespace
