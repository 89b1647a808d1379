// The grid view's clipboard: the selection as text, copy, cut and paste.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ViewTesting.h"
#include "common/Testing.h"
#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellEditing.h"
#include "grid/view/PointerGesture.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridSelection.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Clipboard.h"
#include "support/CellEdit.h"

using ZarvoDataView::Internal::ViewSettings;

using namespace view_testing;
using ZarvoDataView::OptionList;

namespace {

// Cell type codes that the tests pass to setColumnType and setCellType. The table of copied fields
// also uses a bare 0, for cells whose value is copied as plain text.
constexpr std::int64_t kCheckBox = 2, kPopUp = 5, kDate = 6, kPassword = 8;

// Fixture for driving the clipboard commands against real views. A test builds a view with Grid,
// selects through the store, calls iCopy, iCut or iPaste, and then reads back the store and
// fw::Clipboard. Selections go straight into the store, so the selection mode given to Grid has to
// match the kind of selection made: setSelected(row, true) in row mode, setSelected(row, column,
// true) in cell mode.
class ViewClipboardTest : public testing_support::ClipboardTest {
protected:
    // An open view with `columns` columns and one row per line of texts.
    std::shared_ptr<GridView> Grid(std::int64_t columns, const std::vector<std::vector<std::string>>& rows,
                                   bool cellMode = false, std::int64_t selectionType = 1) {
        auto view = OpenView();
        // Columns come before rows, so that the texts given to AddRow have columns to land in. A
        // row may give fewer texts than there are columns; the remaining cells then read as empty.
        view->store().setColumnCount(columns);
        for (const auto& texts : rows) view->store().AddRow(texts);
        PropertiesOf(*view).Set(&ViewSettings::mSelectionType, selectionType);
        SelectionOf(*view).SetCellMode(cellMode);
        // Time moves on before the counter is zeroed, so that a Change still pending from the
        // set-up is not counted against the command under test.
        clock.AdvanceMs(100);
        view->changes = 0;
        return view;
    }

    // Reads the store and not the screen: a row hidden under a collapsed folder is still listed,
    // which the collapsed-folder test depends on.
    static std::vector<std::string> Column(GridView& v, std::int64_t column) {
        std::vector<std::string> texts;
        for (std::int64_t r = 0; r < v.store().Count(); ++r) texts.push_back(v.store().CellText(r, column));
        return texts;
    }
};

// ---- selection as text and copy ----

TEST_F(ViewClipboardTest, RowSelectionGivesTheSelectedRowsInOrderJoinedByCrLf) {
    auto v = Grid(2, {{"a0", "b0"}, {"a1", "b1"}, {"a2", "b2"}, {"a3", "b3"}});
    // Selected from the bottom up, to show that the text follows row order and not the order of
    // selecting.
    v->store().setSelected(3, true);
    v->store().setSelected(1, true);
    EXPECT_EQ(Editing(*v).SelectionAsText(), "a1\tb1\r\na3\tb3");
    v->iCopy();
    EXPECT_EQ(fw::Clipboard::Text(), "a1\tb1\r\na3\tb3");
}

TEST_F(ViewClipboardTest, AManyRowSelectionGivesEveryRowWhateverTheLengthOfTheFirstOnes) {
    // Short rows first, then long ones: the text outgrows any size guessed
    // from its beginning.
    std::vector<std::vector<std::string>> rows;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        // Every third of the 3000 rows is selected, which makes 1000 lines. The first 500 are
        // short, such as "0\tb" with 3 bytes; from row 1500 on a line has 46 bytes, 40 of them the
        // padding.
        const std::string a = i < 1500 ? std::to_string(i) : std::string(40, 'x') + std::to_string(i);
        rows.push_back({a, "b"});
        if (i % 3 != 0) continue;
        // The separator goes in front of every line but the first, so the expected text has no
        // line end after its last row.
        if (!expected.empty()) expected += "\r\n";
        expected += a + "\tb";
    }
    auto v = Grid(2, rows);
    for (std::int64_t r = 0; r < 3000; r += 3) v->store().setSelected(r, true);
    EXPECT_EQ(Editing(*v).SelectionAsText(), expected);
}

TEST_F(ViewClipboardTest, CellSelectionGivesTheBoxWithEmptyFieldsForUnselectedCells) {
    auto v = Grid(2, {{"a", "b"}, {"c", "d"}, {"e", "z"}}, true);
    // The two selected cells are opposite corners of a box of rows 0 to 2 and columns 0 to 1.
    // Every line of the box keeps its tab, so row 1, with nothing selected, still gives "\t" and
    // the fields stay aligned when pasted.
    v->store().setSelected(0, 0, true);
    v->store().setSelected(2, 1, true);
    EXPECT_EQ(Editing(*v).SelectionAsText(), "a\t\r\n\t\r\n\tz");
}

TEST_F(ViewClipboardTest, FieldsFollowTheCellTypeAndTheSelectionMode) {
    const double march5 = fw::Date::Parse("2024-03-05")->TotalSeconds();
    // One cell and the text it must give in each selection mode. The modes differ only for a date
    // cell without a date: cell selection gives today, row selection gives 1904-01-01. A check box
    // gives its text, a colon and its state; a pop-up gives the option at its zero-based index, so
    // 1 is "green"; a password gives an empty field.
    struct Case {
        std::int64_t type;
        fw::Variant value;
        std::int64_t state;
        std::string cellMode, rowMode;
    };
    const std::string today = fw::Date::Now().SQLDate();
    const std::vector<Case> cases = {
        {kDate, fw::Variant(march5), 0, "2024-03-05", "2024-03-05"},
        {kDate, fw::Variant(), 0, today, "1904-01-01"},
        {kDate, fw::Variant(""), 0, today, "1904-01-01"},
        {kCheckBox, fw::Variant("Done"), 1, "Done:1", "Done:1"},
        {kCheckBox, fw::Variant(), 0, ":0", ":0"},
        {kPopUp, fw::Variant(std::int64_t{1}), 0, "green", "green"},
        {0, fw::Variant(2.5), 0, "2.5", "2.5"},
        {0, fw::Variant("plain"), 0, "plain", "plain"},
        {kPassword, fw::Variant("hunter2"), 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cellMode + " / " + c.rowMode);
        auto v = Grid(1, {{""}});
        DataSource& s = v->store();
        if (c.type == kPopUp)
            s.setColumnOptionList(0, std::make_shared<OptionList>(0, std::vector<std::string>{"red", "green", "blue"}));
        s.setCellType(0, 0, c.type);
        // A nil value is not written, so that case tests the cell just as AddRow left it.
        if (!c.value.IsNil()) s.setCellValue(0, 0, c.value);
        s.setCellState(0, 0, c.state);
        SelectionOf(*v).SetCellMode(true);
        s.setSelected(0, 0, true);
        EXPECT_EQ(Editing(*v).SelectionAsText(), c.cellMode);
        // The cell selection is cleared before the mode changes, so that the second text can come
        // only from the row selected next.
        s.ClearSelections();
        SelectionOf(*v).SetCellMode(false);
        s.setSelected(0, true);
        EXPECT_EQ(Editing(*v).SelectionAsText(), c.rowMode);
        s.ClearSelections();
    }
}

TEST_F(ViewClipboardTest, NumbersCopyTheirValueInRowSelectionAndTheirShownTextInCellSelection) {
    auto v = Grid(1, {{""}});
    DataSource& s = v->store();
    s.setColumnFormatString(0, "#,##0.00");
    s.setCellValue(0, 0, fw::Variant(1234.5));
    s.setSelected(0, true);
    // Row selection ignores the column's format and copies the bare number, without grouping or
    // padded decimals.
    EXPECT_EQ(Editing(*v).SelectionAsText(), "1234.5");
    s.ClearSelections();
    SelectionOf(*v).SetCellMode(true);
    s.setSelected(0, 0, true);
    // The expected text is read from CellText, so this states that the copy equals what the cell
    // shows, whatever the format makes of 1234.5.
    EXPECT_EQ(Editing(*v).SelectionAsText(), s.CellText(0, 0));
}

TEST_F(ViewClipboardTest, ASelectedFolderCopiesOnlyItsOwnLine) {
    auto v = Grid(1, {});
    v->iAddFolder({"folder"});
    v->iAddChildRow(0, std::vector<std::string>{"child"});
    // Only row 0 is selected. The child in row 1 is not pulled in by its folder, and cut depends
    // on this when it decides whether a folder may go.
    v->store().setSelected(0, true);
    EXPECT_EQ(Editing(*v).SelectionAsText(), "folder");
}

TEST_F(ViewClipboardTest, NothingSelectedCopiesTheEmptyTextAndCutsNothing) {
    auto v = Grid(1, {{"a"}, {""}});
    fw::Clipboard::setText("before");
    // Cut without a selection leaves the clipboard alone, whereas the copy that follows replaces
    // "before" with an empty text that still counts as available text.
    v->iCut();
    EXPECT_EQ(fw::Clipboard::Text(), "before");
    v->iCopy();
    EXPECT_TRUE(fw::Clipboard::TextAvailable());
    EXPECT_EQ(fw::Clipboard::Text(), "");
    // A selection whose text is empty is not cut.
    fw::Clipboard::setText("before");
    // Row 1 holds the empty string, so its selection text is empty too. Cut then stops before
    // touching either the clipboard or the row.
    v->store().setSelected(1, true);
    v->iCut();
    EXPECT_EQ(v->store().Count(), 2);
    EXPECT_EQ(fw::Clipboard::Text(), "before");
}

// ---- cut ----

TEST_F(ViewClipboardTest, CutInCellSelectionRemovesWholeRowsAndEmptiesTheOtherCells) {
    auto v = Grid(2, {{"a0", "b0"}, {"a1", "b1"}, {"a2", "b2"}, {"a3", "b3"}, {"a4", "b4"}}, true);
    DataSource& s = v->store();
    // Row 2 has all its cells selected and is removed. Row 4 has only column 1 selected, so it
    // stays and that cell is emptied. Row 3 lies inside the box and adds an empty line to the
    // text, but is not changed.
    s.setSelected(2, 0, true);
    s.setSelected(2, 1, true);
    s.setSelected(4, 1, true);
    v->iCut();
    EXPECT_EQ(fw::Clipboard::Text(), "a2\tb2\r\n\t\r\n\tb4");
    EXPECT_EQ(Column(*v, 0), (std::vector<std::string>{"a0", "a1", "a3", "a4"}));
    EXPECT_EQ(Column(*v, 1), (std::vector<std::string>{"b0", "b1", "b3", ""}));
}

TEST_F(ViewClipboardTest, CutRemovesAFolderOnlyWithEverythingUnderIt) {
    auto v = Grid(1, {});
    v->iAddFolder({"F"});
    v->iAddChildRow(0, std::vector<std::string>{"F1"});
    v->iAddChildRow(0, std::vector<std::string>{"F2"});
    v->iAddFolder({"G"});
    v->iAddChildRow(3, std::vector<std::string>{"G1"});
    v->iAddChildRow(3, std::vector<std::string>{"G2"});
    DataSource& s = v->store();
    // F with all its children; G with one child left out.
    for (std::int64_t r : {0, 1, 2, 3, 4}) s.setSelected(r, true);
    v->iCut();
    EXPECT_EQ(fw::Clipboard::Text(), "F\r\nF1\r\nF2\r\nG\r\nG1");
    EXPECT_EQ(Column(*v, 0), (std::vector<std::string>{"G", "G2"}));
}

TEST_F(ViewClipboardTest, CutKeepsACollapsedFolderWhoseHiddenChildrenWereNotCopied) {
    auto v = Grid(1, {});
    // With ChildrenPersist set, the child remains a row of the store after the collapse. It is
    // neither selected nor copied, so cutting F would destroy data that the clipboard does not
    // hold.
    v->store().ChildrenPersist = true;
    v->iAddFolder({"F"});
    v->iAddChildRow(0, std::vector<std::string>{"hidden"});
    v->iCollapseRow(0);
    v->store().setSelected(0, true);
    v->iCut();
    EXPECT_EQ(fw::Clipboard::Text(), "F");
    EXPECT_EQ(Column(*v, 0), (std::vector<std::string>{"F", "hidden"}));
}

TEST_F(ViewClipboardTest, CutLeavesPasswordCellsAsTheyWere) {
    auto v = Grid(3, {{"host", "secret", "22"}}, true);
    DataSource& s = v->store();
    // The password field is copied as empty, so clearing the cell would lose the secret for good.
    // Column 2 is left unselected, which keeps this a cut of single cells and not the removal of
    // the whole row.
    s.setColumnType(1, kPassword);
    s.setSelected(0, 0, true);
    s.setSelected(0, 1, true);
    v->iCut();
    EXPECT_EQ(fw::Clipboard::Text(), "host\t");
    EXPECT_EQ(s.CellText(0, 0), "");
    EXPECT_EQ(s.CellValue(0, 1).AsString(), "secret");
}

TEST_F(ViewClipboardTest, CutMovesTheFocusEditAndAnchorWithTheirRowsAndRaisesChange) {
    auto v = Grid(1, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}});
    // Focus, edit and anchor sit on rows 4, 3 and 2. Cutting rows 0 and 1 moves each up by two, to
    // rows 2, 1 and 0, so they stay on the texts "e", "d" and "c".
    v->setFocusedCell(GridCell{4, 0});
    Editing(*v).Edit(GridCell{3, 0});
    PointerGestureOf(*v).LastClickedCell = GridCell{2, 0};
    v->store().setSelected(0, true);
    v->store().setSelected(1, true);
    v->iCut();
    EXPECT_EQ(Column(*v, 0), (std::vector<std::string>{"c", "d", "e"}));
    EXPECT_EQ(v->FocusedCell(), (OptionalCell{GridCell{2, 0}}));
    EXPECT_EQ(Editing(*v).EditedCell(), (OptionalCell{GridCell{1, 0}}));
    EXPECT_EQ(PointerGestureOf(*v).LastClickedCell, (OptionalCell{GridCell{0, 0}}));
    // Change arrives only once the clock has moved on, and a cut of two rows raises it once, not
    // once per row.
    clock.AdvanceMs(50);
    EXPECT_EQ(v->changes, 1);
    // The edited row itself cut: the edit ends.
    v->store().setSelected(1, true);
    v->iCut();
    EXPECT_EQ(Editing(*v).EditedCell(), std::nullopt);
}

TEST_F(ViewClipboardTest, CutRecomputesTheCheckStateOfTheRemovedRowsParent) {
    auto v = Grid(1, {});
    v->store().setColumnType(0, kCheckBox);
    v->setiAutomaticCheckBoxes(true);
    v->iAddFolder({"F"});
    v->iAddChildRow(0, std::vector<std::string>{"on"});
    v->iAddChildRow(0, std::vector<std::string>{"off"});
    // Checking one of two children, without cascading down, makes the folder mixed, state 2. The
    // assertion below makes sure of that starting point, since the later check means nothing
    // without it.
    v->setiCellState(1, 0, false, 1);
    ASSERT_EQ(v->store().CellState(0, 0), 2);
    // Once the unchecked child is gone, the only child left has state 1, so the folder must go
    // from 2 to 1. Without the recomputation it would stay mixed.
    v->store().setSelected(2, true);
    v->iCut();
    EXPECT_EQ(fw::Clipboard::Text(), "off:0");
    EXPECT_EQ(v->store().CellState(0, 0), 1);
}

// ---- paste ----

TEST_F(ViewClipboardTest, LineEndsAndCuttingFollowTheClipboardRules) {
    // Each text is paired with its number of lines after normalising. Two carriage returns in a
    // row count as one line end, while two CR LF pairs count as two and leave an empty line
    // between them. A final line end opens one more, empty line, but an empty text has no lines at
    // all.
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"a\nb", 2}, {"a\r\nb", 2}, {"a\rb", 2}, {"a\r\rb", 2}, {"a\r\n\r\nb", 3}, {"a\n", 2}, {"", 0},
    };
    for (const auto& [text, lines] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ZarvoDataView::Internal::CutAt(ZarvoDataView::Internal::CellEditing::NormalizePastedLineEnds(text), '\n').size(), lines);
    }
    // Empty fields are kept in the middle and at the end, because a field's position decides its
    // column.
    EXPECT_EQ(ZarvoDataView::Internal::CutAt("a\t\tb\t", '\t'),
              (std::vector<std::string_view>{"a", "", "b", ""}));
}

TEST_F(ViewClipboardTest, CopiedRowsPasteBackCellForCell) {
    auto v = Grid(5, {});
    DataSource& s = v->store();
    s.setColumnType(0, kDate);
    s.setColumnType(1, kCheckBox);
    s.setColumnType(2, kPopUp);
    s.setColumnOptionList(2, std::make_shared<OptionList>(0, std::vector<std::string>{"red", "green", "blue"}));
    // Gives the column a Double value type, so that the pasted "12.75" is stored as a number and
    // can be compared as one below.
    s.Column(3)->VarType = 5;
    s.AddRow();
    s.setCellValue(0, 0, fw::Variant(fw::Date::Parse("2024-03-05")->TotalSeconds()));
    s.setCellValue(0, 1, fw::Variant("Done"));
    s.setCellState(0, 1, 1);
    s.setCellValue(0, 2, fw::Variant(std::int64_t{2}));
    s.setCellValue(0, 3, fw::Variant(12.75));
    s.setCellValue(0, 4, fw::Variant("text"));
    s.setSelected(0, true);
    v->iCopy();
    const std::string copied = fw::Clipboard::Text();
    EXPECT_EQ(copied, "2024-03-05\tDone:1\tblue\t12.75\ttext");
    s.ClearSelections();
    v->iPaste();  // nothing selected: a new row after the last
    ASSERT_EQ(s.Count(), 2);
    EXPECT_EQ(fw::Date::FromTotalSeconds(s.CellValue(1, 0).AsDouble()).SQLDate(), "2024-03-05");
    EXPECT_EQ(s.CellText(1, 1), "Done");
    EXPECT_EQ(s.CellState(1, 1), 1);
    EXPECT_EQ(s.CellText(1, 2), "blue");
    EXPECT_EQ(s.CellValue(1, 3).AsDouble(), 12.75);
    EXPECT_EQ(s.CellText(1, 4), "text");
    EXPECT_EQ(v->iSelectedRows(), (std::vector<std::int64_t>{1}));
    // Copying the new row must give the same text again, which shows that the date, state, option
    // and number all survived being turned into text and back.
    s.ClearSelections();
    s.setSelected(1, true);
    EXPECT_EQ(Editing(*v).SelectionAsText(), copied);
}

TEST_F(ViewClipboardTest, PlacementFollowsTheSelection) {
    // One grid of seven rows numbered "0" to "6" in column 0, the cells or rows to select, the
    // clipboard text, and both columns as they must read afterwards.
    struct Case {
        const char* name;
        bool cellMode;
        std::vector<std::pair<std::int64_t, std::int64_t>> selected;  // column -1: a row
        std::string clip;
        std::vector<std::string> column0, column1;
    };
    // With several rows selected, lines are counted from the first selected row and those that
    // meet an unselected row are dropped: for rows 2, 5 and 6, p goes to 2, q and r fall on 3 and
    // 4 and are lost, s and t reach 5 and 6. With cells (1,1) and (2,0) the paste starts at (1,0),
    // so only b and c meet a selected cell. One selected row or cell is just a starting point, and
    // the paste may add rows below it.
    const std::vector<Case> cases = {
        {"rows: none, a new row per line", false, {}, "x\ty\nz", {"0", "1", "2", "3", "4", "5", "6", "x", "z"},
         {"", "", "", "", "", "", "", "y", ""}},
        {"rows: one, from it downwards, adding rows", false, {{5, -1}}, "x\ny\nz",
         {"0", "1", "2", "3", "4", "x", "y", "z"}, {"", "", "", "", "", "", "", ""}},
        {"rows: several, only into them", false, {{2, -1}, {5, -1}, {6, -1}}, "p\nq\nr\ns\nt",
         {"0", "1", "p", "3", "4", "s", "t"}, {"", "", "", "", "", "", ""}},
        {"cells: none, nothing", true, {}, "x", {"0", "1", "2", "3", "4", "5", "6"}, {"", "", "", "", "", "", ""}},
        {"cells: one, growing and values past the last column dropped", true, {{6, 1}}, "x\ty\tz\nw",
         {"0", "1", "2", "3", "4", "5", "6", ""}, {"", "", "", "", "", "", "x", "w"}},
        {"cells: several, from the smallest row and column, selected only", true, {{1, 1}, {2, 0}}, "a\tb\nc\td",
         {"0", "1", "c", "3", "4", "5", "6"}, {"", "b", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = Grid(2, {{"0"}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}}, c.cellMode);
        for (const auto& [r, col] : c.selected) {
            if (col < 0)
                v->store().setSelected(r, true);
            else
                v->store().setSelected(r, col, true);
        }
        fw::Clipboard::setText(c.clip);
        v->iPaste();
        EXPECT_EQ(Column(*v, 0), c.column0);
        EXPECT_EQ(Column(*v, 1), c.column1);
    }
}

TEST_F(ViewClipboardTest, TheWrittenCellsBecomeTheSelectionAndEachRaisesCellTextChange) {
    auto v = Grid(2, {{"a", "b"}, {"c", "d"}}, true);
    std::vector<std::pair<std::int64_t, std::string>> seen;
    v->CellTextChange = [&](std::int64_t row, std::int64_t column) {
        // Row and column are packed into one number, so 10 means row 1, column 0. The text is read
        // inside the handler, which shows that the new value is already stored when the event is
        // raised.
        seen.emplace_back(row * 10 + column, v->store().CellText(row, column));
    };
    v->store().setSelected(0, 0, true);
    fw::Clipboard::setText("x\ty\nz");
    v->iPaste();
    EXPECT_EQ(seen, (std::vector<std::pair<std::int64_t, std::string>>{{0, "x"}, {1, "y"}, {10, "z"}}));
    EXPECT_EQ(v->iSelectedCells().size(), 3u);
    EXPECT_TRUE(v->store().Selected(1, 0));
    // The second line has only one value, so cell (1,1) is not written and must not join the new
    // selection.
    EXPECT_FALSE(v->store().Selected(1, 1));

    // Single selection keeps only the last written cell.
    PropertiesOf(*v).Set(&ViewSettings::mSelectionType, 0);
    v->store().ClearSelections();
    v->store().setSelected(0, 0, true);
    v->iPaste();
    EXPECT_EQ(v->iSelectedCells().size(), 1u);
    EXPECT_TRUE(v->store().Selected(1, 0));

    // Nothing on the clipboard: nothing written, the selection stays.
    fw::Clipboard::Clear();
    // The second paste has filled the list as well, so it is emptied here to show that the third
    // paste raises nothing.
    seen.clear();
    v->iPaste();
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(v->store().Selected(1, 0));
}

TEST_F(ViewClipboardTest, ValuesAreConvertedForTheirCells) {
    auto v = Grid(3, {{"", "", ""}});
    DataSource& s = v->store();
    s.setColumnType(0, kCheckBox);
    s.Column(1)->VarType = 5;   // Double
    s.Column(2)->VarType = 11;  // Boolean
    struct CheckCase {
        const char* value;
        std::string text;
        std::int64_t state;
    };
    // The text is what stands before the first colon and the state is read from the part right
    // after it. In "a:b:1" that part is "b", which is no number, so the state is 0 and the rest is
    // lost. "1.9" is cut down to 1, and 7 is not one of the states 0 to 2, so it becomes 0.
    for (const CheckCase& c : std::vector<CheckCase>{
             {"Done:1", "Done", 1}, {"Done", "Done", 0}, {"a:b:1", "a", 0}, {"Done:2", "Done", 2},
             {"Done:7", "Done", 0}, {"x:1.9", "x", 1}}) {
        SCOPED_TRACE(c.value);
        // Reset for every case, so that an expected state of 1 or 2 cannot be left over from the
        // case before.
        s.setCellState(0, 0, 0);
        s.setSelected(0, true);
        fw::Clipboard::setText(c.value);
        v->iPaste();
        EXPECT_EQ(s.CellText(0, 0), c.text);
        EXPECT_EQ(s.CellState(0, 0), c.state);
    }
    for (const auto& [text, number] :
         std::vector<std::pair<const char*, double>>{{"50%", 50}, {"$1.25", 1.25}, {"abc", 0}, {"", 0}}) {
        SCOPED_TRACE(text);
        // The leading tab is an empty value for column 0, which moves the text to column 1. The
        // row is not selected again, because a paste leaves the row it wrote selected.
        fw::Clipboard::setText(std::string("\t") + text);
        v->iPaste();
        // The type is checked as well as the number: text that cannot be read as a number must
        // still be stored as a Double 0 and not as a string. A percent sign is dropped without
        // dividing, so "50%" gives 50.
        EXPECT_EQ(s.CellValue(0, 1).Type(), fw::VarType::Double);
        EXPECT_EQ(s.CellValue(0, 1).AsDouble(), number);
    }
    // Case does not matter for the words that count as true, but "y" is not one of them; whatever
    // is not recognised becomes false.
    for (const auto& [text, truth] : std::vector<std::pair<const char*, bool>>{
             {"Yes", true}, {"TRUE", true}, {"1", true}, {"no", false}, {"0", false}, {"y", false}, {"", false}}) {
        SCOPED_TRACE(text);
        fw::Clipboard::setText(std::string("\t\t") + text);
        v->iPaste();
        EXPECT_EQ(s.CellValue(0, 2).Type(), fw::VarType::Boolean);
        EXPECT_EQ(s.CellValue(0, 2).AsBoolean(), truth);
    }
}

TEST_F(ViewClipboardTest, APopUpCellKeepsItsChoiceForAnUnknownTextYetCountsAsWritten) {
    auto v = Grid(1, {{""}});
    DataSource& s = v->store();
    s.setColumnType(0, kPopUp);
    s.setColumnOptionList(0, std::make_shared<OptionList>(0, std::vector<std::string>{"red", "green"}));
    // The stored value is an index into the options, here 1 for "green". "purple" matches no
    // option, so the index stays, yet CellTextChange is still raised for the cell.
    s.setCellValue(0, 0, fw::Variant(std::int64_t{1}));
    int changes = 0;
    v->CellTextChange = [&](std::int64_t, std::int64_t) { ++changes; };
    s.setSelected(0, true);
    fw::Clipboard::setText("purple");
    v->iPaste();
    EXPECT_EQ(s.CellText(0, 0), "green");
    EXPECT_EQ(changes, 1);
}

TEST_F(ViewClipboardTest, AGridWithoutColumnsGainsRowsButNoValues) {
    auto v = Grid(0, {});
    fw::Clipboard::setText("a\nb");
    v->iPaste();
    EXPECT_EQ(v->store().Count(), 2);
    // Written cells are what gets selected after a paste. No cell was written here, so the two new
    // rows stay unselected.
    EXPECT_TRUE(v->iSelectedRows().empty());
}

TEST_F(ViewClipboardTest, TheOwnerChecksPastedValuesAsItChecksTypedOnes) {
    auto v = Grid(2, {{"a", "b"}});
    std::vector<std::int64_t> reasons;
    // Returning true refuses the value: the cell keeps its old text and no CellTextChange follows.
    // The handler may also replace the value, and the replacement is what gets stored, so "x" ends
    // up as "x!". Both pasted cells are offered with reason 0.
    v->CellDidEdit = [&](std::int64_t, std::int64_t column, std::int64_t reason, const std::string& text,
                         fw::Variant& value, bool&) {
        reasons.push_back(reason);
        if (column == 1) return text == "bad";  // refused
        value = fw::Variant(text + "!");
        return false;
    };
    int changes = 0;
    v->CellTextChange = [&](std::int64_t, std::int64_t) { ++changes; };
    v->store().setSelected(0, true);
    fw::Clipboard::setText("x\tbad");
    v->iPaste();
    EXPECT_EQ(reasons, (std::vector<std::int64_t>{0, 0}));
    EXPECT_EQ(v->store().CellText(0, 0), "x!");
    EXPECT_EQ(v->store().CellText(0, 1), "b");
    EXPECT_EQ(changes, 1);
}

TEST_F(ViewClipboardTest, APasteTooLargeIsRefusedWithANotice) {
    testing_support::RecordingErrorSink sink;
    auto v = Grid(1, {{"keep"}});
    v->store().setSelected(0, true);
    std::string lines;
    for (int i = 0; i < 100001; ++i) lines += "x\n";
    // A final line end would count as one more, empty line, so it is taken off to leave exactly
    // one line over the limit.
    lines.pop_back();  // 100,001 lines
    fw::Clipboard::setText(lines);
    v->iPaste();
    EXPECT_EQ(v->store().Count(), 1);
    EXPECT_EQ(v->store().CellText(0, 0), "keep");
    ASSERT_EQ(sink.notices.size(), 1u);

    // The first line is fine by itself, yet "keep" must survive: the whole text is measured before
    // the first cell is written.
    fw::Clipboard::setText("y\n" + std::string(1000, '\t'));  // a line of 1,001 values
    v->iPaste();
    EXPECT_EQ(v->store().CellText(0, 0), "keep");
    EXPECT_EQ(sink.notices.size(), 2u);

    // 999 tabs separate exactly 1,000 values, which is still allowed. The grid has one column, so
    // the values beyond it are dropped without a notice.
    fw::Clipboard::setText("y\n" + std::string(999, '\t'));  // 1,000 values
    v->iPaste();
    EXPECT_EQ(v->store().CellText(0, 0), "y");
    EXPECT_EQ(sink.notices.size(), 2u);
}

TEST_F(ViewClipboardTest, AValueTooLargeForACellIsRefusedWithANoticeAndNothingChanges) {
    testing_support::RecordingErrorSink sink;
    // The limit itself and one byte more, so that the cases test both sides of the boundary. It
    // applies to a single value and not to a line: two values of the largest size on one line are
    // accepted.
    const std::string most(kCellPasteMaxBytes, 'm');
    const std::string tooMuch(kCellPasteMaxBytes + 1, 'x');
    struct Case {
        const char* name;
        std::string clip;
        bool pasted;
    };
    // The oversized value comes in different places after valid ones, to show that nothing is
    // written before all values have been measured. With "a\tb" on the first line, a check made
    // during writing would already have replaced "keep" and "this".
    const std::vector<Case> cases = {
        {"one line of one value", tooMuch, false},
        {"the second value of a line", "a\t" + tooMuch, false},
        {"the last line", "a\tb\n" + tooMuch, false},
        {"a line ended by CR LF", tooMuch + "\r\n", false},
        {"values of the most bytes", most + "\t" + most, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = Grid(2, {{"keep", "this"}});
        v->store().setSelected(0, true);
        // The sink outlives the single case, so notices from earlier cases are removed before
        // counting.
        sink.notices.clear();
        fw::Clipboard::setText(c.clip);
        v->iPaste();
        if (c.pasted) {
            EXPECT_EQ(v->store().CellText(0, 0).size(), kCellPasteMaxBytes);
            EXPECT_TRUE(sink.notices.empty());
            continue;
        }
        EXPECT_EQ(v->store().Count(), 1);
        EXPECT_EQ(Column(*v, 0), (std::vector<std::string>{"keep"}));
        EXPECT_EQ(Column(*v, 1), (std::vector<std::string>{"this"}));
        ASSERT_EQ(sink.notices.size(), 1u);
        // The notice is compared word for word, with the limit spelled out as a number, so new
        // wording has to be entered here too.
        EXPECT_EQ(sink.notices[0], "The clipboard text was not pasted: a cell would hold more than 65,536 bytes.");
    }
}

TEST_F(ViewClipboardTest, NoCellReceivesATabOrALineEnd) {
    auto v = Grid(2, {});
    // Mixes the kinds of line end in one text. It splits into the lines "a", "b\tc", an empty one,
    // "d", "e\t" and a last empty one, so the empty grid gains six rows and the separators
    // themselves end up in no cell.
    fw::Clipboard::setText("a\r\rb\tc\r\n\r\nd\re\t\n");
    v->iPaste();
    for (std::int64_t r = 0; r < v->store().Count(); ++r) {
        for (std::int64_t c = 0; c < 2; ++c) {
            const std::string text = v->store().CellText(r, c);
            EXPECT_EQ(text.find_first_of("\t\r\n"), std::string::npos) << r << "," << c;
        }
    }
    EXPECT_EQ(Column(*v, 0), (std::vector<std::string>{"a", "b", "", "d", "e", ""}));
}

}  // namespace
