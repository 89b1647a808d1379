// Cell attributes and where each one falls back to: the cell's own value,
// its column's, the control's, then a constant.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grid/store/ListColumn.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRows.h"
#include "grid/view/ViewCellTesting.h"
#include "grid/view/RowStripes.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Errors.h"
#include "platform/core/Variant.h"
#include "platform/draw/Picture.h"

using ZarvoDataView::Internal::ViewSettings;

using namespace view_testing;

namespace {

// The three overloads turn each kind of attribute value into a string, so that one table can hold
// attributes of different types. Colours go through Variant on both the expected and the read
// side, so their exact spelling does not matter to the comparison. A plain int argument would be
// ambiguous between the integer and bool overloads.
std::string Text(fw::Color c) { return fw::Variant(c).ToString(); }
std::string Text(std::int64_t v) { return std::to_string(v); }
// Spelled to match the literal "True" and "False" that the Bold and Italic entries expect.
std::string Text(bool v) { return v ? "True" : "False"; }

// The colours differ so that a read shows which level answered. In the fallback table the cell is
// red (or, for border colours, whatever that entry sets), the column green and the control blue.
constexpr fw::Color kRed = fw::Color::FromPacked(0xFF0000);
constexpr fw::Color kGreen = fw::Color::FromPacked(0x00FF00);
constexpr fw::Color kBlue = fw::Color::FromPacked(0x0000FF);

using Step = std::function<void(GridView&, ListColumn&)>;
using Read = std::function<std::string(GridView&)>;

// One attribute of cell (0, 1): what each level sets and what is read after
// each step (the constant first, then column, control and cell added in that
// order; an empty step means the level is not consulted).
struct Level {
    // Added to each failure message, since all attributes run through the same loop.
    const char* name;
    // Run four times on the same view: before any step and after each of the three.
    Read read;
    // What is read before any step. For BackgroundColor this is the view's colour A, set by the
    // loop, not a fixed value.
    std::string constant;
    // May be empty. The loop then skips the step but still reads, so afterColumn must repeat the
    // value before it.
    Step column;
    std::string afterColumn;
    // Receives the column too, because a column value that is still set would hide the control's.
    Step control;
    std::string afterControl;
    // Must not be empty: the loop calls it without a check, and an empty std::function throws
    // std::bad_function_call.
    Step cell;
    std::string afterCell;
};

}  // namespace

// The steps add up on one view, so each read shows the nearest level that has a value. A step that
// sets something while the expected text stays the same proves that the level is ignored: Bold
// stays "False" although both column and control are set to true, and Font stays "System" until
// the control names a font.
TEST(ViewAttributes, EachAttributeFallsBackAsFarAsItInherits) {
    // An empty std::function, which tests as false in the loop.
    const Step none;
    // Alignment as an example: it reads 1 at first, 2 once the column says 2, still 2 as the
    // control has no step, and 3 once the cell says 3.
    const std::vector<Level> levels = {
        {"Alignment", [](GridView& v) { return Text(CellAttributesOf(v).iCellAlignment(0, 1)); }, "1",
         [](GridView&, ListColumn& c) { c.Alignment = 2; }, "2", none, "2",
         [](GridView& v, ListColumn&) { CellAttributesOf(v).setiCellAlignment(0, 1, 3); }, "3"},
        {"BackgroundColor", [](GridView& v) { return Text(CellAttributesOf(v).iCellBackgroundColor(0, 1)); }, Text(kBlue),
         [](GridView&, ListColumn& c) { c.BGColor = kGreen; }, Text(kGreen), none, Text(kGreen),
         [](GridView& v, ListColumn&) { CellAttributesOf(v).setiCellBackgroundColor(0, 1, kRed); }, Text(kRed)},
        {"TextColor", [](GridView& v) { return Text(v.iCellTextColor(0, 1)); }, Text(fw::Color::FromPacked(0)),
         [](GridView&, ListColumn& c) { c.TextColor = kGreen; }, Text(kGreen),
         [](GridView& v, ListColumn& c) {
             // The column's green from the step before would win over the control. NoColor unsets
             // it, so the read falls through to the control's blue.
             c.TextColor = fw::Color::NoColor();
             v.setiTextColor(kBlue);
         },
         Text(kBlue), [](GridView& v, ListColumn&) { CellAttributesOf(v).setiCellTextColor(0, 1, kRed); }, Text(kRed)},
        {"Font", [](GridView& v) { return v.iCellFont(0, 1); }, "System",
         [](GridView&, ListColumn& c) { c.TextFont = "Column Font"; }, "System",
         [](GridView& v, ListColumn&) { v.setiTextFont("Control Font"); }, "Control Font",
         [](GridView& v, ListColumn&) { CellAttributesOf(v).setiCellFont(0, 1, "Cell Font"); }, "Cell Font"},
        {"Bold", [](GridView& v) { return Text(v.iCellBold(0, 1)); }, "False",
         [](GridView&, ListColumn& c) { c.TextBold = true; }, "False",
         [](GridView& v, ListColumn&) { PropertiesOf(v).SetTextBold(true); }, "False",
         [](GridView& v, ListColumn&) { v.setiCellBold(0, 1, true); }, "True"},
        {"Italic", [](GridView& v) { return Text(CellAttributesOf(v).iCellItalic(0, 1)); }, "False",
         [](GridView&, ListColumn& c) { c.TextItalic = true; }, "False",
         [](GridView& v, ListColumn&) { PropertiesOf(v).SetTextItalic(true); }, "False",
         [](GridView& v, ListColumn&) { CellAttributesOf(v).setiCellItalic(0, 1, true); }, "True"},
        {"CueText", [](GridView& v) { return v.iCellCueText(0, 1); }, "",
         [](GridView&, ListColumn& c) { c.CueText = "column cue"; }, "column cue", none, "column cue",
         [](GridView& v, ListColumn&) { CellAttributesOf(v).setiCellCueText(0, 1, "cell cue"); }, "cell cue"},
        {"FormatString", [](GridView& v) { return CellAttributesOf(v).iCellFormatString(0, 1); }, "",
         [](GridView&, ListColumn& c) { c.FormatString = "0.0"; }, "0.0", none, "0.0",
         [](GridView& v, ListColumn&) { CellAttributesOf(v).setiCellFormatString(0, 1, "#"); }, "#"},
        {"HelpTag", [](GridView& v) { return v.iCellHelpTag(0, 1); }, "", none, "", none, "",
         [](GridView& v, ListColumn&) { v.setiCellHelpTag(0, 1, "help"); }, "help"},
        {"Tag", [](GridView& v) { return v.iCellTag(0, 1).ToString(); }, "",
         [](GridView&, ListColumn& c) { c.Tag = fw::Variant("column tag"); }, "", none, "",
         [](GridView& v, ListColumn&) { CellAttributesOf(v).setiCellTag(0, 1, fw::Variant("cell tag")); }, "cell tag"},
        {"BorderTop", [](GridView& v) { return Text(CellAttributesOf(v).iCellBorderTop(0, 1)); }, "0", none, "0", none, "0",
         [](GridView& v, ListColumn&) { CellAttributesOf(v).setiCellBorderTop(0, 1, 2); }, "2"},
        {"BorderLeft", [](GridView& v) { return Text(CellAttributesOf(v).iCellBorderLeft(0, 1)); }, "0", none, "0", none, "0",
         [](GridView& v, ListColumn&) { CellAttributesOf(v).setiCellBorderLeft(0, 1, 3); }, "3"},
        {"BorderRight", [](GridView& v) { return Text(CellAttributesOf(v).iCellBorderRight(0, 1)); }, "0", none, "0", none, "0",
         [](GridView& v, ListColumn&) { CellAttributesOf(v).setiCellBorderRight(0, 1, 1); }, "1"},
        {"BorderBottom", [](GridView& v) { return Text(CellAttributesOf(v).iCellBorderBottom(0, 1)); }, "0", none, "0", none,
         "0", [](GridView& v, ListColumn&) { CellAttributesOf(v).setiCellBorderBottom(0, 1, 4); }, "4"},
        {"BorderColorTop", [](GridView& v) { return Text(CellAttributesOf(v).iCellBorderColorTop(0, 1)); },
         Text(fw::Color::FromPacked(0)), none, Text(fw::Color::FromPacked(0)), none, Text(fw::Color::FromPacked(0)),
         [](GridView& v, ListColumn&) { CellAttributesOf(v).setiCellBorderColorTop(0, 1, kRed); }, Text(kRed)},
        {"BorderColorLeft", [](GridView& v) { return Text(CellAttributesOf(v).iCellBorderColorLeft(0, 1)); },
         Text(fw::Color::FromPacked(0)), none, Text(fw::Color::FromPacked(0)), none, Text(fw::Color::FromPacked(0)),
         [](GridView& v, ListColumn&) { CellAttributesOf(v).setiCellBorderColorLeft(0, 1, kGreen); }, Text(kGreen)},
        {"BorderColorRight", [](GridView& v) { return Text(CellAttributesOf(v).iCellBorderColorRight(0, 1)); },
         Text(fw::Color::FromPacked(0)), none, Text(fw::Color::FromPacked(0)), none, Text(fw::Color::FromPacked(0)),
         [](GridView& v, ListColumn&) { CellAttributesOf(v).setiCellBorderColorRight(0, 1, kBlue); }, Text(kBlue)},
        {"BorderColorBottom", [](GridView& v) { return Text(CellAttributesOf(v).iCellBorderColorBottom(0, 1)); },
         Text(fw::Color::FromPacked(0)), none, Text(fw::Color::FromPacked(0)), none, Text(fw::Color::FromPacked(0)),
         [](GridView& v, ListColumn&) { CellAttributesOf(v).setiCellBorderColorBottom(0, 1, kRed); }, Text(kRed)},
        {"OptionList", [](GridView& v) {
             // A missing list is a valid answer here, so it gets a text of its own instead of
             // being dereferenced.
             auto list = v.iCellOptionList(0, 1);
             return list ? list->StringValue() : std::string("nil");
         },
         "nil",
         [](GridView&, ListColumn& c) {
             // Index 1 selects the second entry, hence "b" after the column step.
             c.OptionList = std::make_shared<OptionList>(1, std::vector<std::string>{"a", "b"});
         },
         "b", none, "b",
         [](GridView& v, ListColumn&) {
             // A single entry at index 0. The cell's own list replaces the column's entirely
             // rather than adding to it.
             v.setiCellOptionList(0, 1, std::make_shared<OptionList>(0, std::vector<std::string>{"own"}));
         },
         "own"},
    };

    // Each attribute gets a new view of two columns and one row, so nothing set for one entry can
    // leak into the next.
    for (const Level& level : levels) {
        ViewFixture f(2, 1);
        // A cell's value chooses the index in a list cloned from its column. With nil here the
        // column list keeps its own index 1, which the OptionList entry relies on.
        f.store().setCellValue(0, 1, fw::Variant());
        // The control's colours are its own, not the system's; stripes are
        // colour A (blue) for row 0.
        PropertiesOf(*f.view).Set(&ViewSettings::mUsesSystemColors, false);
        // Empties the control level for text colour, so that the first TextColor read reaches the
        // constant, packed 0.
        f.view->setiTextColor(fw::Color::NoColor());
        PropertiesOf(*f.view).Set(&ViewSettings::miListBackgroundColorA, kBlue);
        // A reference to the store's own column, so what a step writes is seen by the next read.
        ListColumn& column = *f.store().Columns()[1];
        EXPECT_EQ(level.read(*f.view), level.constant) << level.name;
        if (level.column) level.column(*f.view, column);
        EXPECT_EQ(level.read(*f.view), level.afterColumn) << level.name << " after the column";
        if (level.control) level.control(*f.view, column);
        EXPECT_EQ(level.read(*f.view), level.afterControl) << level.name << " after the control";
        // Last, because the cell's own value wins over the other levels and would hide any step
        // that came after it.
        level.cell(*f.view, column);
        EXPECT_EQ(level.read(*f.view), level.afterCell) << level.name << " after the cell";
    }
}

// Column numbers passed to the view can mean the order of insertion or the order of display. The
// move makes the two disagree, so a lookup that mixes them up returns another column's colour.
TEST(ViewAttributes, ACellInheritsFromTheColumnItIsIn) {
    ViewFixture f(3, 1);
    PropertiesOf(*f.view).Set(&ViewSettings::mUsesSystemColors, false);
    f.store().Columns()[2]->TextColor = kRed;  // "C2"
    f.store().MoveColumn(2, 0);                // C2 C0 C1
    // From here on a column number counts in insertion order: 2 is still C2, although display
    // position 2 now holds C1.
    PropertiesOf(*f.view).Set(&ViewSettings::iAccessColumnsByInsertionOrder, true);
    // The owner's column 2 is C2, now at display position 0.
    EXPECT_EQ(f.view->iCellTextColor(0, 2), kRed);
    // Column 0 is C0, which has no colour and so takes the control's. Reading display position 0
    // instead would find C2's red.
    EXPECT_EQ(f.view->iCellTextColor(0, 0), f.view->iTextColor());
}

// The grid has one row, so row 1 is just past the end. Column 0 has a cue, which shows that the
// empty answer comes from the row check and not from a lack of anything to inherit.
TEST(ViewAttributes, RowCheckedAttributesAnswerEmptyPastTheLastRow) {
    ViewFixture f(2, 1);
    f.store().Columns()[0]->CueText = "cue";
    EXPECT_EQ(f.view->iCellCueText(0, 0), "cue");
    EXPECT_EQ(f.view->iCellCueText(1, 0), "");
    // A write past the last row must return without throwing.
    f.view->setiCellHelpTag(1, 0, "ignored");
    // Here the row exists and the column does not, which also reads as empty.
    EXPECT_EQ(f.view->iCellHelpTag(0, 5), "");
    // Attributes that are objects answer null past the end, and the tag answers a nil Variant, so
    // callers have to test for both.
    EXPECT_EQ(f.view->iCellOptionList(1, 0), nullptr);
    EXPECT_EQ(CellAttributesOf(*f.view).iCellContainer(1, 0), nullptr);
    EXPECT_TRUE(f.view->iCellTag(1, 0).IsNil());
}

// Both cells of the row are read back from the store, so a column of -1 that was taken as the
// first or the last column would show. The store holds 0 for a cell without an alignment, where
// the view reads 1.
TEST(ViewAttributes, AlignmentForANegativeColumnChangesNothing) {
    ViewFixture f(2, 1);
    CellAttributesOf(*f.view).setiCellAlignment(0, -1, 3);
    EXPECT_EQ(f.store().CellAlignment(0, 0), 0);
    EXPECT_EQ(f.store().CellAlignment(0, 1), 0);
}

// There are three sources with different ownership. A column's list is cloned anew for each call,
// a list in the column's tag is adopted by the cell and then returned as the same object, and a
// list given to the cell is cloned once when set.
TEST(ViewAttributes, OptionListsAreClonesOfTheColumnsOrTheTagsList) {
    ViewFixture f(2, 1);
    // The cell's value 2 becomes the index of the clone, over the column list's own index 0.
    f.store().setCellValue(0, 0, fw::Variant(std::int64_t{2}));
    f.store().Columns()[0]->OptionList = std::make_shared<OptionList>(0, std::vector<std::string>{"a", "b", "c"});
    auto first = f.view->iCellOptionList(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Index, 2);
    // Changing a clone must touch neither the column's list nor later clones. The second call
    // works out index 2 again from the cell's value.
    first->Index = 0;
    auto second = f.view->iCellOptionList(0, 0);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(second->Index, 2);

    // A list in the column's tag becomes the cell's own list, once.
    f.store().Columns()[1]->Tag = fw::Variant(std::make_shared<OptionList>(1, std::vector<std::string>{"x", "y"}));
    auto fromTag = f.view->iCellOptionList(0, 1);
    ASSERT_NE(fromTag, nullptr);
    EXPECT_EQ(fromTag->StringValue(), "y");
    // The same pointer as before: the first read stored the list in the cell, unlike the column's
    // OptionList above.
    EXPECT_EQ(f.view->iCellOptionList(0, 1).get(), fromTag.get());

    // The cell keeps a clone of what it is given.
    auto given = std::make_shared<OptionList>(0, std::vector<std::string>{"p", "q"});
    f.view->setiCellOptionList(0, 1, given);
    // If the cell shared the caller's list, this would make it read "q" instead of "p".
    given->Index = 1;
    EXPECT_EQ(f.view->iCellOptionList(0, 1)->StringValue(), "p");
    // Null is refused with an exception and does not serve as a way to clear the list.
    EXPECT_THROW(f.view->setiCellOptionList(0, 1, nullptr), fw::NilObjectException);
}

// The pointers are compared, so the view must hand back the very picture it was given and not a
// copy.
TEST(ViewAttributes, TheSamePictureIsNotStoredAgain) {
    ViewFixture f(1, 1);
    auto picture = fw::Picture::Create(4, 4);
    CellAttributesOf(*f.view).setiCellPicture(0, 0, picture);
    EXPECT_EQ(f.view->iCellPicture(0, 0).get(), picture.get());
    // Null is accepted here and removes the picture.
    CellAttributesOf(*f.view).setiCellPicture(0, 0, nullptr);
    EXPECT_EQ(f.view->iCellPicture(0, 0), nullptr);
}

namespace {

// Alternating rows of red (the first colour) and green, not the system's.
void UseStripes(ViewFixture& f) {
    PropertiesOf(*f.view).Set(&ViewSettings::mUsesSystemColors, false);
    PropertiesOf(*f.view).Set(&ViewSettings::miListBackgroundColorA, kRed);
    PropertiesOf(*f.view).Set(&ViewSettings::miListBackgroundColorB, kGreen);
    // Alternation is a switch of its own: without it colour B goes unused and each row takes
    // colour A.
    f.view->setiUsesAlternatingRowColors(true);
}

}  // namespace

// An empty hierarchical list: the stripes below it start with the second
// colour, whether or not the sequence was ever reset.
TEST(ViewAttributes, StripesBelowAnEmptyHierarchicalListStartWithTheSecondColour) {
    // One column and no rows, so the rows asked for below all lie past the end.
    ViewFixture f(1, 0);
    f.store().iHierarchical = true;
    UseStripes(f);
    // The order matters: both passes use the same view, so the one without a reset has to come
    // first.
    for (const bool reset : {false, true}) {
        if (reset) GridRowsOf(*f.view).reset_rowtops(0);
        // Even rows are green here, the reverse of a flat list, where row 0 takes the first
        // colour.
        EXPECT_EQ(RowStripesOf(*f.view).RowBGColor(0), kGreen) << "reset " << reset;
        EXPECT_EQ(RowStripesOf(*f.view).RowBGColor(1), kRed) << "reset " << reset;
        EXPECT_EQ(RowStripesOf(*f.view).RowBGColor(2), kGreen) << "reset " << reset;
    }
}

// The stripes of a hierarchical list: the rows' parity without hidden rows
// and group rows (no sequence is kept), otherwise the sequence filled from
// row 0 only as far as the row asked for, and forgotten when the rows from
// its last entry on change.
TEST(ViewAttributes, AHierarchicalListsStripesAreFilledOnlyToTheRowAskedFor) {
    struct Case {
        const char* name;
        // Runs before any stripe is read, so the sequence is filled with the folder, group or
        // hidden row already in place.
        std::function<void(DataSource&)> arrange;
        // Length of the sequence once row 5 has been asked for: 6 for rows 0 to 5, or 0 where
        // parity alone gives the answer.
        std::size_t keptAfterRow5;
        std::vector<fw::Color> colors;  // rows 0 .. 9
    };
    // A group row at 3 repeats the red of row 2, and a hidden row 2 has the same red as row 3.
    // Both therefore give red, green, red, red, green, and from row 3 on the odd rows are red.
    const std::vector<Case> cases = {
        {"folders only", [](DataSource& store) { store.setisFolder(0, true); }, 0,
         {kRed, kGreen, kRed, kGreen, kRed, kGreen, kRed, kGreen, kRed, kGreen}},
        {"a group row", [](DataSource& store) { store.setisGroup(3, true); }, 6,
         {kRed, kGreen, kRed, kRed, kGreen, kRed, kGreen, kRed, kGreen, kRed}},
        {"a hidden row", [](DataSource& store) { store.setRowHidden(2, true); }, 6,
         {kRed, kGreen, kRed, kRed, kGreen, kRed, kGreen, kRed, kGreen, kRed}},
    };
    for (const Case& c : cases) {
        ViewFixture f(1, 10);
        f.store().iHierarchical = true;
        UseStripes(f);
        c.arrange(f.store());
        // A reference to the live sequence, so the later size checks see it grow and empty. A copy
        // would stay as it was here.
        const std::vector<bool>& kept = GridRowsOf(*f.view).StripeSequence();
        // Row 5 has to be the first row asked for, as the size checked next depends on the
        // furthest row read so far.
        EXPECT_EQ(RowStripesOf(*f.view).RowBGColor(5), c.colors[5]) << c.name;
        EXPECT_EQ(kept.size(), c.keptAfterRow5) << c.name;
        for (std::int64_t row = 0; row < 10; ++row) {
            EXPECT_EQ(RowStripesOf(*f.view).RowBGColor(row), c.colors[static_cast<std::size_t>(row)]) << c.name << " " << row;
        }
        // Where parity answers, there is no sequence to forget.
        if (c.keptAfterRow5 == 0) continue;
        // The loop has filled entries 0 to 9. A change from row 10 on lies past the last entry, so
        // all ten stay.
        GridRowsOf(*f.view).reset_rowtops(10);
        EXPECT_EQ(kept.size(), 10u) << c.name;
        // Row 9 is the last entry. A change that reaches it drops the whole sequence, not just
        // that entry.
        GridRowsOf(*f.view).reset_rowtops(9);
        EXPECT_TRUE(kept.empty()) << c.name;
    }
}

// Stripes of a flat list with five rows, including row numbers outside it, which still get a
// colour.
TEST(ViewAttributes, RowStripes) {
    ViewFixture f(1, 5);
    PropertiesOf(*f.view).Set(&ViewSettings::mUsesSystemColors, false);
    PropertiesOf(*f.view).Set(&ViewSettings::miListBackgroundColorA, kRed);
    PropertiesOf(*f.view).Set(&ViewSettings::miListBackgroundColorB, kGreen);
    // Without alternating colours every row takes colour A.
    for (std::int64_t row : {-1, 0, 1, 7}) EXPECT_EQ(RowStripesOf(*f.view).RowBGColor(row), kRed) << row;

    f.view->setiUsesAlternatingRowColors(true);
    struct Case {
        std::int64_t row;
        fw::Color color;
    };
    // Parity holds past the last row, so 1000 is red and 1001 green. Row -1 takes the first
    // colour, although it is odd.
    for (const Case& c : {Case{-1, kRed}, Case{0, kRed}, Case{1, kGreen}, Case{1000, kRed}, Case{1001, kGreen}}) {
        EXPECT_EQ(RowStripesOf(*f.view).RowBGColor(c.row), c.color) << c.row;
    }

    // A hidden row shares the next shown row's stripe.
    f.store().setRowHidden(2, true);
    // Empties the sequence by hand, so that nothing kept from before the row was hidden can
    // answer.
    GridRowsOf(*f.view).StripeSequence().clear();
    // Row 2 is hidden and has the red of row 3. Rows 5 and 6 lie past the five rows and carry on
    // the alternation with red and green.
    const std::vector<fw::Color> expected = {kRed, kGreen, kRed, kRed, kGreen, kRed, kGreen};
    for (std::int64_t row = 0; row < 7; ++row) EXPECT_EQ(RowStripesOf(*f.view).RowBGColor(row), expected[row]) << row;
}
