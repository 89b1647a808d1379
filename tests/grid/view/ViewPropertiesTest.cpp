// The grid view's configuration properties, its sort state and the heading
// press.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/CellEditing.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridProperties.h"
#include "grid/view/HeadingStripState.h"
#include "grid/view/ViewCellTesting.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Variant.h"
#include "platform/draw/SystemColors.h"
#include "support/CellEdit.h"
#include "grid/view/GridRows.h"
#include "support/TimerKRM.h"

using ZarvoDataView::Internal::ViewTimer;

using ZarvoDataView::Internal::ViewSettings;

using namespace view_testing;

namespace {

// Expected colours pass through the same Variant conversion as the getters' values, so the tables
// compare text with text and don't depend on how a colour is spelled.
std::string C(std::uint32_t packed) { return fw::Variant(fw::Color::FromPacked(packed)).ToString(); }
// Spells a bool in the table's own way, used for both the expected text and the value read, so the
// two can be compared as strings.
std::string T(bool v) { return v ? "True" : "False"; }
// The argument's type picks the overload: a double goes through Variant, so 0.8 reads "0.8", and a
// whole number goes through to_string. A plain int would fit both equally well and not compile,
// which is why whole numbers need to arrive as std::int64_t.
std::string N(double v) { return fw::Variant(v).ToString(); }
std::string N(std::int64_t v) { return std::to_string(v); }

// The heading's text size reads as a whole number, so the expected default is cut to one as well:
// a system size of 13.5 would give "13". TextSize keeps its fraction and is compared with the
// uncut value instead.
std::string SystemSize() { return N(static_cast<std::int64_t>(fw::SystemFonts::SystemFontSize())); }

// What a setter does besides storing, as far as the view's own code decides.
enum class Effect {
    Nothing,  // no repaint, heading cache kept
    Repaint,  // the canvas repaints
    Heading,  // the heading cache is renewed
    Cells,    // row pictures or a re-render: left to the painting code
};

// One row of the property table. Values are held as text so that bools, numbers, colours and font
// names fit the same row type and can be compared by one loop.
struct Property {
    const char* name;
    std::function<std::string(GridView&)> get;
    std::string initial;
    // Not necessarily the view's own setter: some rows go through GridProperties, some store a
    // field with Set, and Hierarchical writes to the shown store. The effect given in the row
    // belongs to that particular way of setting.
    std::function<void(GridView&)> set;
    std::string afterSet;
    Effect effect;
};

}  // namespace

// Each row is run on a fresh view: read the default, note the heading cache and clear the repaint
// count, set the value, read it back, then check the side effect the row names. To cover a new
// property, add a row and raise the count checked below the table.
TEST(ViewProperties, EveryPropertyStartsAtItsDefaultAndKeepsWhatIsSet) {
    const std::vector<Property> properties = {
        {"AutomaticCheckBoxes", [](GridView& v) { return T(v.iAutomaticCheckBoxes()); }, "False",
         [](GridView& v) { v.setiAutomaticCheckBoxes(true); }, "True", Effect::Nothing},
        {"CellPadding", [](GridView& v) { return N(v.iCellPadding()); }, "0",
         [](GridView& v) { v.setiCellPadding(4); }, "4", Effect::Heading},
        {"ColorIzedHeader", [](GridView& v) { return T(PropertiesOf(v).Settings().mColorIzedHeader); }, "False",
         [](GridView& v) { PropertiesOf(v).SetColorIzedHeader(true); }, "True", Effect::Heading},
        {"DragDelay", [](GridView& v) { return N(v.iDragDelay()); }, "0.8",
         [](GridView& v) { v.iDragDelay(1.5); }, "1.5", Effect::Nothing},
        {"FlatHeader", [](GridView& v) { return T(PropertiesOf(v).Settings().miFlatHeader); }, "False",
         [](GridView& v) { PropertiesOf(v).SetFlatHeader(true); }, "True", Effect::Cells},
        {"GridLinesHorizontal", [](GridView& v) { return N(PropertiesOf(v).Settings().miGridLinesHorizontal); }, "0",
         [](GridView& v) { v.setiGridLinesHorizontal(2); }, "2", Effect::Repaint},
        {"GridLinesHorizontalColor", [](GridView& v) { return fw::Variant(PropertiesOf(v).Settings().miGridLinesHorizontalColor).ToString(); },
         C(0), [](GridView& v) { PropertiesOf(v).SetGridLinesHorizontalColor(fw::Color::FromPacked(0x123456)); }, C(0x123456),
         Effect::Repaint},
        {"GridLinesVertical", [](GridView& v) { return N(PropertiesOf(v).Settings().miGridLinesVertical); }, "0",
         [](GridView& v) { v.setiGridLinesVertical(3); }, "3", Effect::Repaint},
        {"GridLinesVerticalColor", [](GridView& v) { return fw::Variant(PropertiesOf(v).Settings().miGridLinesVerticalColor).ToString(); },
         C(0), [](GridView& v) { PropertiesOf(v).SetGridLinesVerticalColor(fw::Color::FromPacked(0x654321)); }, C(0x654321),
         Effect::Repaint},
        {"GroupHideText", [](GridView& v) { return v.iGroupHideText(); }, "Hide",
         [](GridView& v) { v.setiGroupHideText("Less"); }, "Less", Effect::Nothing},
        {"GroupShowText", [](GridView& v) { return PropertiesOf(v).GroupShowText(); }, "Show",
         [](GridView& v) { PropertiesOf(v).Set(&ViewSettings::miGroupShowText, "More"); }, "More", Effect::Nothing},
        {"HasHeading", [](GridView& v) { return T(v.iHasHeading()); }, "False",
         [](GridView& v) { v.setiHasHeading(true); }, "True", Effect::Heading},
        {"HeaderOffset", [](GridView& v) { return N(PropertiesOf(v).HeaderOffset()); }, "0",
         [](GridView& v) { v.setiHeaderOffset(6); }, "6", Effect::Repaint},
        {"HeadingBGColor", [](GridView& v) { return fw::Variant(PropertiesOf(v).HeadingBGColor()).ToString(); }, C(0x444444),
         [](GridView& v) { PropertiesOf(v).SetHeadingBGColor(fw::Color::FromPacked(0x111111)); }, C(0x111111), Effect::Cells},
        {"HeadingDisabledTextColor", [](GridView& v) { return fw::Variant(PropertiesOf(v).HeadingDisabledTextColor()).ToString(); },
         C(0x666666), [](GridView& v) { PropertiesOf(v).Set(&ViewSettings::miHeadingDisabledTextColor, fw::Color::FromPacked(0x222222)); },
         C(0x222222), Effect::Nothing},
        {"HeadingFont", [](GridView& v) { return PropertiesOf(v).HeadingFont(); }, "System",
         [](GridView& v) { PropertiesOf(v).SetHeadingFont("Serif"); }, "Serif", Effect::Cells},
        {"HeadingHeight", [](GridView& v) { return N(v.iHeadingHeight()); }, "0",
         [](GridView& v) {
             // A hidden heading reads as height 0, so it has to be shown before 30 can be read
             // back. The field is stored with Set because setiHasHeading renews the heading cache
             // itself, which would hide a missing renewal in setiHeadingHeight.
             PropertiesOf(v).Set(&ViewSettings::miHasHeading, true);
             v.setiHeadingHeight(30);
         },
         "30", Effect::Heading},
        {"HeadingSelectedBGColor", [](GridView& v) { return fw::Variant(PropertiesOf(v).HeadingSelectedBGColor()).ToString(); },
         C(0), [](GridView& v) { PropertiesOf(v).Set(&ViewSettings::miHeadingSelectedBGColor, fw::Color::FromPacked(0x333333)); }, C(0x333333),
         Effect::Nothing},
        {"HeadingSelectedTextColor",
         [](GridView& v) { return fw::Variant(PropertiesOf(v).HeadingSelectedTextColor()).ToString(); }, C(0),
         [](GridView& v) { PropertiesOf(v).Set(&ViewSettings::miHeadingSelectedTextColor, fw::Color::FromPacked(0x444444)); }, C(0x444444),
         Effect::Nothing},
        {"HeadingTextColor", [](GridView& v) { return fw::Variant(PropertiesOf(v).HeadingTextColor()).ToString(); },
         C(0xFFFFFF), [](GridView& v) { PropertiesOf(v).SetHeadingTextColor(fw::Color::FromPacked(0x555555)); }, C(0x555555),
         Effect::Cells},
        {"HeadingTextSize", [](GridView& v) { return N(v.iHeadingTextSize()); }, SystemSize(),
         [](GridView& v) { v.setiHeadingTextSize(17); }, "17", Effect::Cells},
        {"Hierarchical", [](GridView& v) { return T(v.iHierarchical()); }, "False",
         [](GridView& v) { ShownStoreOf(v)->iHierarchical = true; }, "True", Effect::Nothing},
        {"ListBackgroundColorA", [](GridView& v) { return fw::Variant(v.iListBackgroundColorA()).ToString(); },
         C(0xFFFFFF), [](GridView& v) { PropertiesOf(v).SetListBackgroundColorA(fw::Color::FromPacked(0xEEEEEE)); },
         C(0xEEEEEE), Effect::Cells},
        {"ListBackgroundColorB", [](GridView& v) { return fw::Variant(PropertiesOf(v).ListBackgroundColorB()).ToString(); },
         C(0xFFFFFF), [](GridView& v) { PropertiesOf(v).SetListBackgroundColorB(fw::Color::FromPacked(0xDDDDDD)); },
         C(0xDDDDDD), Effect::Cells},
        {"ListDisabledHighlightColor",
         [](GridView& v) { return fw::Variant(v.iListDisabledHighlightColor()).ToString(); }, C(0xCCCCCC),
         [](GridView& v) { PropertiesOf(v).SetListDisabledHighlightColor(fw::Color::FromPacked(0x010101)); }, C(0x010101),
         Effect::Cells},
        {"ListDisabledTextColor", [](GridView& v) { return fw::Variant(v.iListDisabledTextColor()).ToString(); },
         C(0x666666), [](GridView& v) { PropertiesOf(v).SetListDisabledTextColor(fw::Color::FromPacked(0x020202)); },
         C(0x020202), Effect::Cells},
        {"ListHighlightColor", [](GridView& v) { return fw::Variant(v.iListHighlightColor()).ToString(); }, C(0),
         [](GridView& v) { v.setiListHighlightColor(fw::Color::FromPacked(0x030303)); }, C(0x030303),
         Effect::Cells},
        {"ListHighlightedTextColor",
         [](GridView& v) { return fw::Variant(v.iListHighlightedTextColor()).ToString(); }, C(0xFFFFFF),
         [](GridView& v) { PropertiesOf(v).SetListHighlightedTextColor(fw::Color::FromPacked(0x040404)); }, C(0x040404),
         Effect::Cells},
        {"PaintEmptyRows", [](GridView& v) { return T(PropertiesOf(v).Settings().mPaintEmptyRows); }, "False",
         [](GridView& v) { PropertiesOf(v).SetPaintEmptyRows(true); }, "True", Effect::Repaint},
        {"TextBold", [](GridView& v) { return T(PropertiesOf(v).Settings().mTextBold); }, "False",
         [](GridView& v) { PropertiesOf(v).SetTextBold(true); }, "True", Effect::Cells},
        {"TextColor", [](GridView& v) { return fw::Variant(v.iTextColor()).ToString(); }, C(0),
         [](GridView& v) { v.setiTextColor(fw::Color::FromPacked(0x050505)); }, C(0x050505), Effect::Cells},
        {"TextFont", [](GridView& v) { return v.iTextFont(); }, "System",
         [](GridView& v) { v.setiTextFont("Mono"); }, "Mono", Effect::Cells},
        {"TextItalic", [](GridView& v) { return T(PropertiesOf(v).Settings().mTextItalic); }, "False",
         [](GridView& v) { PropertiesOf(v).SetTextItalic(true); }, "True", Effect::Cells},
        {"TextSize", [](GridView& v) { return N(v.iTextSize()); }, N(fw::SystemFonts::SystemFontSize()),
         [](GridView& v) { v.setiTextSize(12.5); }, "12.5", Effect::Cells},
        {"TextWrapMode", [](GridView& v) { return N(v.iTextWrapMode()); }, "0",
         [](GridView& v) { v.setiTextWrapMode(1); }, "1", Effect::Cells},
        {"UsesAlternatingRowColors", [](GridView& v) { return T(PropertiesOf(v).Settings().miUsesAlternatingRowColors); }, "False",
         [](GridView& v) { v.setiUsesAlternatingRowColors(true); }, "True", Effect::Nothing},
        {"VerticalAlignment", [](GridView& v) { return N(PropertiesOf(v).Settings().mVerticalAlignment); }, "2",
         [](GridView& v) { PropertiesOf(v).SetVerticalAlignment(1); }, "1", Effect::Cells},
    };
    // Catches a row lost or added by accident. It is an EXPECT, so the remaining rows are still
    // checked when the count is off.
    EXPECT_EQ(properties.size(), 37u);

    for (const Property& p : properties) {
        // A new view for each row keeps one property's value, repaints and cache renewal from
        // leaking into the next row's defaults.
        ViewFixture f(1, 1);
        // The view's own colours rather than the system's.
        PropertiesOf(*f.view).Set(&ViewSettings::mUsesSystemColors, false);
        // Both switches have to be off, or the colour getters would answer from the system colour
        // table and neither the defaults nor the values set would show.
        PropertiesOf(*f.view).Set(&ViewSettings::mUsesSystemHeaders, false);
        EXPECT_EQ(p.get(*f.view), p.initial) << p.name;
        // The pointer serves as an identity to compare and is not followed. It is taken after the
        // switches are set and the default is read, so a difference later comes from the setter
        // under test.
        const void* heading = f.view->HeadingCacheIdentity();
        // Building and preparing the view may already have asked for repaints; clearing the count
        // leaves the ones the setter causes.
        f.view->invalidates = 0;
        p.set(*f.view);
        EXPECT_EQ(p.get(*f.view), p.afterSet) << p.name;
        // Each effect checks just its own promise. A Repaint row may also renew the heading cache,
        // and a Heading row may also repaint, without failing here; Nothing is the strict case
        // that rules out both.
        switch (p.effect) {
        case Effect::Nothing:
            EXPECT_EQ(f.view->invalidates, 0) << p.name;
            EXPECT_EQ(f.view->HeadingCacheIdentity(), heading) << p.name;
            break;
        case Effect::Repaint:
            // The number of repaints is left open: a setter may ask once or several times.
            EXPECT_GT(f.view->invalidates, 0) << p.name;
            break;
        case Effect::Heading:
            EXPECT_NE(f.view->HeadingCacheIdentity(), heading) << p.name;
            break;
        // For these rows the test covers the default and the stored value, and makes no claim
        // about repaints or the cache.
        case Effect::Cells:
            break;
        }
    }
}

// Takes each getter through its three sources in turn: the fallback for a colour missing from the
// system table, the table's entry, and the view's own field once the system switches are off. The
// list background, which has a field of its own for the system colour, is checked separately at
// the end.
TEST(ViewProperties, ColourGettersFollowTheSystemSwitches) {
    struct Getter {
        const char* name;
        std::function<fw::Color(GridView&)> get;
        // Not always the getter's own name: HeadingDisabledTextColor looks up "HeadingTextColor",
        // so the two share one entry, though their fields differ.
        const char* key;  // in the system colour table
        // What the getter answers while the switches are on and the table has no entry under the
        // key.
        std::uint32_t absent;
        // The field's default, the same value the property table above expects for that name. A
        // changed default has to be changed in both places.
        std::uint32_t field;
    };
    const std::vector<Getter> getters = {
        {"HeadingBGColor", [](GridView& v) { return PropertiesOf(v).HeadingBGColor(); }, "HeadingBGColor", 0xFFFFFFFF, 0x444444},
        {"HeadingDisabledTextColor", [](GridView& v) { return PropertiesOf(v).HeadingDisabledTextColor(); }, "HeadingTextColor",
         0x000000, 0x666666},
        {"HeadingSelectedBGColor", [](GridView& v) { return PropertiesOf(v).HeadingSelectedBGColor(); },
         "HeadingSelectedBGColor", 0x000000, 0x000000},
        {"HeadingSelectedTextColor", [](GridView& v) { return PropertiesOf(v).HeadingSelectedTextColor(); },
         "HeadingSelectedTextColor", 0x000000, 0x000000},
        {"HeadingTextColor", [](GridView& v) { return PropertiesOf(v).HeadingTextColor(); }, "HeadingTextColor", 0x000000,
         0xFFFFFF},
        {"ListDisabledHighlightColor", [](GridView& v) { return v.iListDisabledHighlightColor(); },
         "ListDisabledHighlightColor", 0x999999, 0xCCCCCC},
        {"ListDisabledTextColor", [](GridView& v) { return v.iListDisabledTextColor(); }, "ListDisabledTextColor",
         0x333333, 0x666666},
        {"ListHighlightColor", [](GridView& v) { return v.iListHighlightColor(); }, "ListHighlightColor", 0x0000FF,
         0x000000},
        {"ListHighlightedTextColor", [](GridView& v) { return v.iListHighlightedTextColor(); },
         "ListHighlightedTextColor", 0xFFFFFF, 0xFFFFFF},
        {"TextColor", [](GridView& v) { return v.iTextColor(); }, "TextColor", 0x000000, 0x000000},
    };
    for (const Getter& g : getters) {
        ViewFixture f(1, 1);
        // Starts from an empty table so that the colours of the machine running the test cannot
        // decide the result.
        PropertiesOf(*f.view).SetSystemColors({});
        EXPECT_EQ(g.get(*f.view), fw::Color::FromPacked(g.absent)) << g.name;
        // 0xABCDEF is neither a fallback nor a default in the list, so reading it back proves the
        // entry was used. That matters most for TextColor and others whose fallback and field are
        // the same colour.
        PropertiesOf(*f.view).SetSystemColor(g.key, fw::Color::FromPacked(0xABCDEF));
        EXPECT_EQ(g.get(*f.view), fw::Color::FromPacked(0xABCDEF)) << g.name;
        // The entry stays in the table while the switches go off, so getting the field's colour
        // next shows that the switches decide, not the absence of an entry.
        PropertiesOf(*f.view).Set(&ViewSettings::mUsesSystemColors, false);
        PropertiesOf(*f.view).Set(&ViewSettings::mUsesSystemHeaders, false);
        EXPECT_EQ(g.get(*f.view), fw::Color::FromPacked(g.field)) << g.name;
    }

    // ListBackgroundColorA chooses between two fields instead of using the table:
    // miListBackgroundColorASYS while mUsesSystemColors is on, as it is in a new view, and
    // miListBackgroundColorA once it is off. Giving them different colours shows which one was
    // read.
    ViewFixture f(1, 1);
    PropertiesOf(*f.view).Set(&ViewSettings::miListBackgroundColorASYS, fw::Color::FromPacked(0x010203));
    PropertiesOf(*f.view).Set(&ViewSettings::miListBackgroundColorA, fw::Color::FromPacked(0x040506));
    EXPECT_EQ(f.view->iListBackgroundColorA(), fw::Color::FromPacked(0x010203));
    PropertiesOf(*f.view).Set(&ViewSettings::mUsesSystemColors, false);
    EXPECT_EQ(f.view->iListBackgroundColorA(), fw::Color::FromPacked(0x040506));
}

// A height of -1 stands for the default: it reads as 0 while the heading is hidden and as 20 once
// it is shown. Other negative heights read as 0 even when shown, as the next test checks.
TEST(ViewProperties, TheHeadingHeightCountsOnlyWhileTheHeadingIsShown) {
    ViewFixture f(1, 1);
    EXPECT_EQ(f.view->iHeadingHeight(), 0);
    f.view->setiHeadingHeight(-1);
    EXPECT_EQ(f.view->iHeadingHeight(), 0);
    f.view->setiHasHeading(true);
    EXPECT_EQ(f.view->iHeadingHeight(), 20);

    // Setting what is there already does nothing at all.
    GeometryOf(*f.view).SetScrollerBounds(fw::Rect(1, 2, 3, 4));
    // Taken after the heading is shown, since that renews the cache; the two calls below repeat
    // values already in place and must leave it alone.
    const void* heading = f.view->HeadingCacheIdentity();
    f.view->invalidates = 0;
    f.view->setiHasHeading(true);
    f.view->setiHeadingHeight(-1);
    // The made-up bounds act as a marker: they would be lost if either setter had the scroller
    // area worked out again.
    EXPECT_EQ(GeometryOf(*f.view).ScrollerBounds(), fw::Rect(1, 2, 3, 4));
    EXPECT_EQ(f.view->HeadingCacheIdentity(), heading);
    EXPECT_EQ(f.view->invalidates, 0);

    f.view->setiGroupHideText("Fold");
    f.view->setiGroupHideText("");
    // An empty text brings back the default word, so the label cannot be blanked this way.
    EXPECT_EQ(f.view->iGroupHideText(), "Hide");
}

// Lengths that cannot be negative read as 0 whatever is stored, and a text
// size that is no size reads as the system's: the layout divides and
// multiplies with them.
TEST(ViewProperties, LengthsAndSizesReadSanely) {
    ViewFixture f(1, 1);
    // Needed for the height check below: with the heading hidden the height would read 0 whatever
    // was stored, and the test would prove nothing.
    f.view->setiHasHeading(true);
    // -30 rather than -1, because -1 asks for the default height and would read as 20.
    f.view->setiHeadingHeight(-30);
    f.view->setiCellPadding(-5);
    f.view->setiHeaderOffset(-7);
    EXPECT_EQ(f.view->iHeadingHeight(), 0);
    // The limit is applied on reading, not on storing, so code that takes miCellPadding straight
    // from Settings() has to expect a negative number.
    EXPECT_EQ(f.view->iCellPadding(), 0);
    EXPECT_EQ(PropertiesOf(*f.view).HeaderOffset(), 0);
    EXPECT_EQ(PropertiesOf(*f.view).Settings().miCellPadding, -5);  // stored as given

    const double system = fw::SystemFonts::SystemFontSize();
    // NaN is in the list because its comparisons with numbers are false: a test such as size <= 0
    // would let it through to the layout.
    for (double size : {std::nan(""), -std::numeric_limits<double>::infinity(), -3.0}) {
        f.view->setiTextSize(size);
        EXPECT_EQ(f.view->iTextSize(), system) << size;
    }
    f.view->setiHeadingTextSize(-2);
    // The heading's size falls back to the system's too, but as a whole number with any fraction
    // cut off.
    EXPECT_EQ(f.view->iHeadingTextSize(), static_cast<std::int64_t>(system));
}

// The size has to reach an editor already in use as well as the view's field, so that text being
// edited follows a change of size.
TEST(ViewProperties, TheTextSizeReachesTheCellEditor) {
    ViewFixture f(1, 1);
    f.view->setiTextSize(15);  // no editor yet: only the field
    EXPECT_EQ(f.view->iTextSize(), 15);
    // From here on the view has an editor, and setiTextSize has a second place to deliver the size
    // to.
    Editing(*f.view).UseEditor(CellEdit::Create());
    f.view->setiTextSize(18.5);
    EXPECT_DOUBLE_EQ(Editing(*f.view).TextControl()->TextSize(), 18.5);
    // A size a single-precision field cannot hold passes on as 0.
    f.view->setiTextSize(1e300);
    // 1e300 is far above the largest float, about 3.4e38, and converting such a double to float is
    // undefined in C++, so the value has to be checked before it is narrowed.
    EXPECT_EQ(Editing(*f.view).TextControl()->TextSize(), 0);
}

TEST(ViewProperties, TheDragDelaySetsTheHoldingTimer) {
    ViewFixture f(1, 1);
    f.view->iDragDelay(1.5);
    // The delay is multiplied by 1000 for the timer: 1.5 becomes a period of 1500.
    EXPECT_EQ(TimerOf(*f.view, ViewTimer::Holding).Period(), 1500);
}

// ---- sort state and heading press ----

namespace {

// Column 1 holds "b", "c", "a" in rows 0, 1, 2.
struct SortFixture : ViewFixture {
    // The keys are deliberately in neither rising nor falling order, so an unsorted column, a sort
    // by direction -1 and a sort by direction 1 give three different results.
    SortFixture() : ViewFixture(3, 3) {
        store().setCellValue(0, 1, fw::Variant("b"));
        store().setCellValue(1, 1, fw::Variant("c"));
        store().setCellValue(2, 1, fw::Variant("a"));
    }
    // Row -1 asks for the whole column: the cells come back in their current row order, joined by
    // line feeds, so an unsorted fixture gives "b\nc\na".
    std::string Column1() { return view->iCell(-1, 1); }
};

}  // namespace

// A direction is -1 (smallest key first, the default), 1 (largest key first) or 0 (not sortable).
// Each column has its own, and changing column 2 leaves column 0 at -1.
TEST(ViewSortState, DirectionsLiveOnTheColumns) {
    SortFixture f;
    f.view->setiColumnSortDirection(2, 0);
    EXPECT_EQ(f.view->iColumnSortDirection(0), -1);
    EXPECT_EQ(f.view->iColumnSortDirection(2), 0);
    // Column -1 addresses all the columns at once.
    f.view->setiColumnSortDirection(-1, 0);
    for (std::int64_t c = 0; c < 3; ++c) EXPECT_EQ(f.view->iColumnSortDirection(c), 0);
}

// The flag has no storage of its own that shows here: it is read from and written to the sort
// column's direction. True goes with -1 and false with 1, and without a sort column it reads
// false.
TEST(ViewSortState, TheDescendingFlagNeedsASortColumn) {
    SortFixture f;
    EXPECT_FALSE(f.view->mSortDesending());
    // With no sort column there is nowhere to put the flag, so the call must not touch the
    // direction of any column.
    f.view->setmSortDesending(false);
    for (std::int64_t c = 0; c < 3; ++c) EXPECT_EQ(f.view->iColumnSortDirection(c), -1);

    f.view->setiSortColumn(1);
    EXPECT_EQ(f.view->iSortColumn(), 1);
    // Nothing has set the flag to true: it follows from column 1's default direction of -1.
    EXPECT_TRUE(f.view->mSortDesending());
    f.view->setmSortDesending(false);
    EXPECT_EQ(f.view->iColumnSortDirection(1), 1);
    // An unsortable column becomes sortable, ascending, whatever the flag.
    f.view->setiColumnSortDirection(1, 0);
    f.view->setmSortDesending(true);
    // True went with -1 above, but starting from 0 the result is 1, so the previous direction
    // matters as well as the flag.
    EXPECT_EQ(f.view->iColumnSortDirection(1), 1);
}

// Choosing the sort column records it and nothing more: no row moves and no repaint is asked for.
// The order changes when SortNow runs, using the recorded column and its direction at that moment.
TEST(ViewSortState, SettingTheSortColumnDoesNotSortButSortDoes) {
    SortFixture f;
    f.view->invalidates = 0;
    f.view->setiSortColumn(1);
    EXPECT_EQ(f.Column1(), "b\nc\na");
    EXPECT_EQ(f.view->invalidates, 0);
    // Replaces the default -1, so the expected order is c, b, a rather than a, b, c.
    f.view->setiColumnSortDirection(1, 1);
    GridRowsOf(*f.view).SortNow();
    EXPECT_EQ(f.Column1(), "c\nb\na") << "direction 1 puts the largest key first";
}

// A press first tells HeaderPressed, whose answer true ends the matter. Otherwise a sortable
// column becomes the sort column and the rows are sorted by its present direction. The blocks
// cover an unsortable column, a handler that answers true, repeated presses, and columns numbered
// by insertion order.
TEST(ViewSortState, PressingAHeadingFromCode) {
    {
        SortFixture f;
        std::vector<std::int64_t> pressed;
        f.view->HeaderPressed = [&](std::int64_t column) {
            pressed.push_back(column);
            // False lets the press go on, so what prevents the sort in this block is column 1's
            // direction of 0. The handler is still told about the press.
            return false;
        };
        f.view->setiColumnSortDirection(1, 0);
        f.view->iPressHeader(1);
        EXPECT_EQ(pressed, (std::vector<std::int64_t>{1}));
        EXPECT_EQ(f.view->iSortColumn(), -1);
        EXPECT_EQ(f.Column1(), "b\nc\na");
    }
    {
        SortFixture f;
        // Column 1 keeps its default direction and could be sorted here, so it is the answer true
        // alone that leaves the rows and the sort column unchanged.
        f.view->HeaderPressed = [](std::int64_t) { return true; };
        f.view->iPressHeader(1);
        EXPECT_EQ(f.view->iSortColumn(), -1);
        EXPECT_EQ(f.Column1(), "b\nc\na");
    }
    {
        // Twice on the same column: sorted twice in the same direction.
        SortFixture f;
        f.view->iPressHeader(1);
        EXPECT_EQ(f.view->iSortColumn(), 1);
        EXPECT_EQ(f.Column1(), "a\nb\nc") << "direction -1 puts the smallest key first";
        f.view->iPressHeader(1);
        EXPECT_EQ(f.Column1(), "a\nb\nc");
        // A press from code does not turn the direction round. A caller who wants the opposite
        // order has to set the direction before pressing.
        EXPECT_EQ(f.view->iColumnSortDirection(1), -1);
    }
    {
        // Columns numbered by insertion order: the owner's number goes in
        // and comes back out.
        SortFixture f;
        // Puts the column inserted as number 1 at display position 0, so its two numbers differ
        // and a missing translation would show.
        f.store().MoveColumn(1, 0);
        PropertiesOf(*f.view).Set(&ViewSettings::iAccessColumnsByInsertionOrder, true);
        // Starts at -2 because -1 already means no column; a handler that was never called could
        // not be mistaken for one that was given -1.
        std::int64_t pressed = -2;
        f.view->HeaderPressed = [&](std::int64_t column) {
            pressed = column;
            return false;
        };
        f.view->iPressHeader(1);
        EXPECT_EQ(pressed, 0);  // the display position
        // Inside the view the sort column is kept as a display position, here 0. iSortColumn turns
        // it back into the owner's number, 1, so code that reads the state directly must not mix
        // the two.
        EXPECT_EQ(HeadingState(*f.view).SortColumn, 0);
        EXPECT_EQ(f.view->iSortColumn(), 1);
    }
}
