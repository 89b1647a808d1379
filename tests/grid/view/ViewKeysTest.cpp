// The keyboard over the grid: the owner's KeyDown, navigation and range
// selection with Shift, Tab and Shift-Tab, the action keys by cell type, the
// check box from the keyboard, Escape, the date picker and the cell editor.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ViewInputTesting.h"
#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridPaintTypes.h"
#include "grid/view/CellEditing.h"
#include "grid/view/EditDragState.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRendererState.h"
#include "grid/view/GridSelection.h"
#include "grid/view/InputController.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/TextField.h"
#include "platform/widgets/Window.h"
#include "support/CellEdit.h"
#include "support/DatePicker.h"
#include "grid/view/EditDragState.h"

using ZarvoDataView::Internal::ViewSettings;

namespace {

using input_testing::DataSource;
using input_testing::GridCell;
using input_testing::GridView;
using input_testing::OptionalCell;
using view_testing::OwnerColumn;

// Makes the internal Event_KeyDown public, so a test calls the key handler directly and reads its
// result: whether the view used the key.
class KeyView : public GridView {
public:
    using DataViewInternals::Event_KeyDown;
};

// The framework's key text of a special key.
std::string K(char code) { return std::string(1, code); }

// Shared set-up: a view that holds the keyboard focus, with ten rows, four 60-point columns and no
// focused cell. Tests send keys through Press, then compare Focus() and SelectedRows() with what
// they expect.
class ViewKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Modifier state belongs to fw::Keyboard rather than to the view, so it outlives a test.
        // Resetting it here and in TearDown keeps a Shift noted by one test from changing the
        // next.
        fw::Keyboard::Reset();
        view = canvas_testing::OpenCanvas<KeyView>(400, 300, canvas_testing::TransientHost());
        input_testing::Grid(*view, {"60", "60", "60", "60"}, 10, false);
        view->SetFocus();
    }
    void TearDown() override { fw::Keyboard::Reset(); }

    // Event_KeyDown receives just the key text, so the modifiers must be noted on the keyboard
    // before the call. Clearing them afterwards keeps a plain Down that follows a Shift-Down
    // plain.
    bool Press(char code, Qt::KeyboardModifiers mods = {}) {
        fw::Keyboard::NoteEvent(mods);
        const bool used = view->Event_KeyDown(K(code));
        fw::Keyboard::NoteEvent({});
        return used;
    }
    DataSource& store() { return view->store(); }
    // Scans upward, so the result is in ascending row order whatever order the rows were selected
    // in; expected lists must be written the same way.
    std::vector<std::int64_t> SelectedRows() {
        std::vector<std::int64_t> out;
        for (std::int64_t r = 0; r < store().Count(); ++r)
            if (store().Selected(r)) out.push_back(r);
        return out;
    }
    std::optional<std::pair<std::int64_t, std::int64_t>> Focus() {
        const OptionalCell f = view->FocusedCell();
        if (!f) return std::nullopt;
        return std::make_pair(f->row, f->column);
    }

    // Declared before the view so that it is built first and destroyed last: the view is opened,
    // used and released under the virtual clock, and delayed work waits until a test calls
    // AdvanceMs.
    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<KeyView> view;
};

using P = std::pair<std::int64_t, std::int64_t>;

// With nothing focused, the first Down lands on (0, 0) instead of stepping past it. The second
// moves to (1, 0) and takes the selection along, leaving row 0 unselected.
TEST_F(ViewKeysTest, TheFirstArrowFocusesTheFirstCellAndTheNextOneMoves) {
    view->changes = 0;
    EXPECT_TRUE(Press(fw::KeyCode::Down));
    EXPECT_EQ(Focus(), P(0, 0));
    EXPECT_EQ(SelectedRows(), std::vector<std::int64_t>({0}));
    EXPECT_TRUE(Press(fw::KeyCode::Down));
    EXPECT_EQ(Focus(), P(1, 0));
    EXPECT_EQ(SelectedRows(), std::vector<std::int64_t>({1}));
    clock.AdvanceMs(1000);
    EXPECT_GE(view->changes, 1);
}

// With no rows there is no first or last row to aim at. Each key is tried plain and with the
// command modifier, and neither form may leave the focus on a row that does not exist.
TEST_F(ViewKeysTest, NavigationKeysOnAnEmptyListFocusNothing) {
    DataSource& s = store();
    s.DeleteAllRows();
    for (char code : {fw::KeyCode::Down, fw::KeyCode::End, fw::KeyCode::Up, fw::KeyCode::Home}) {
        Press(code);
        Press(code, fw::kCommandModifier);
        EXPECT_FALSE(view->FocusedCell().has_value()) << int(code);
        EXPECT_EQ(s.SelectionCount(), 0) << int(code);
    }
}

TEST_F(ViewKeysTest, TargetsOfTheNavigationKeys) {
    view->setiColumnHidden(3, true);  // the last column
    struct Case {
        char key;
        bool command;
        P from;
        P to;
    };
    // Plain Right from column 2 skips the hidden column 3 and wraps to column 0 of the same row,
    // while command-Right goes to the last column by number, 3, although it is hidden. Home and
    // End keep the column and reach the same row with or without command.
    const std::vector<Case> cases = {
        {fw::KeyCode::Left, false, {4, 2}, {4, 1}},  {fw::KeyCode::Left, true, {4, 2}, {4, 0}},
        {fw::KeyCode::Right, false, {4, 1}, {4, 2}}, {fw::KeyCode::Right, false, {4, 2}, {4, 0}},
        {fw::KeyCode::Right, true, {4, 1}, {4, 3}},  {fw::KeyCode::Up, false, {4, 1}, {3, 1}},
        {fw::KeyCode::Up, true, {4, 1}, {0, 1}},     {fw::KeyCode::Down, false, {4, 1}, {5, 1}},
        {fw::KeyCode::Down, true, {4, 1}, {9, 1}},   {fw::KeyCode::Home, false, {4, 1}, {0, 1}},
        {fw::KeyCode::Home, true, {4, 1}, {0, 1}},   {fw::KeyCode::End, false, {4, 1}, {9, 1}},
        {fw::KeyCode::End, true, {4, 1}, {9, 1}},
    };
    for (const Case& c : cases) {
        view->setFocusedCell(GridCell{c.from.first, c.from.second});
        EXPECT_TRUE(Press(c.key, c.command ? Qt::KeyboardModifiers(fw::kCommandModifier) : Qt::KeyboardModifiers()));
        EXPECT_EQ(Focus(), c.to) << int(c.key) << " command " << c.command;
        // The selection follows the focus: the target's row ends up as the sole selected row, so
        // the row selected by the case before is cleared.
        EXPECT_EQ(SelectedRows(), std::vector<std::int64_t>({c.to.first})) << int(c.key);
    }
}

// Page Down and Page Up move the focused row a page, selecting it and
// bringing it into view, as Qt's item views do: a page is the rows the view
// shows less one; at the list's ends they stop on its first or last row.
TEST_F(ViewKeysTest, PageDownAndPageUpMoveTheFocusedRowAPage) {
    input_testing::Grid(*view, {"60", "60", "60", "60"}, 100, false);
    const auto rowHeight = static_cast<std::int64_t>(GeometryOf(*view).iDefaultRowHeight());
    ASSERT_GT(rowHeight, 0);
    // Integer division drops a partly shown row before the one row is taken off. With 20-point
    // rows and no heading, 300 / 20 - 1 = 14, and the steps below visit rows 14, 28, 14, 0 and 0.
    const std::int64_t page = (view->Height() - view->iHeadingHeight()) / rowHeight - 1;
    ASSERT_GT(page, 1);
    const std::int64_t last = store().Count() - 1;
    // Two pages must end short of the last row; otherwise the second Page Down would be cut off
    // there and the Page Up after it would not come back to `page`.
    ASSERT_LT(2 * page, last);
    view->setFocusedCell(GridCell{0, 1});
    const std::vector<std::pair<char, std::int64_t>> steps = {{fw::KeyCode::PageDown, page},
                                                                {fw::KeyCode::PageDown, 2 * page},
                                                                {fw::KeyCode::PageUp, page},
                                                                {fw::KeyCode::PageUp, 0},
                                                                {fw::KeyCode::PageUp, 0}};
    for (const auto& [key, row] : steps) {
        EXPECT_TRUE(Press(key));
        EXPECT_EQ(Focus(), P(row, 1)) << int(key);
        EXPECT_EQ(SelectedRows(), std::vector<std::int64_t>({row})) << int(key);
    }
    // From row 98 a full page would run past row 99, so the move is cut to a single row; the
    // column stays 1.
    view->setFocusedCell(GridCell{last - 1, 1});
    EXPECT_TRUE(Press(fw::KeyCode::PageDown));
    EXPECT_EQ(Focus(), P(last, 1)) << "Page Down stops on the last row";
}

TEST_F(ViewKeysTest, ShiftExtendsFromTheAnchorUnderMultipleSelection) {
    PropertiesOf(*view).Set(&ViewSettings::mSelectionType, 1);
    Press(fw::KeyCode::Down);
    Press(fw::KeyCode::Down);  // row 1
    // The anchor stays on row 1 while the focus moves. Three Shift-Downs bring the focus to row 4
    // and select 1 to 4, Shift-Up shrinks that to 1 to 3, and Shift-Home puts the focus on row 0,
    // so the range turns over to 0 to 1.
    for (int i = 0; i < 3; ++i) Press(fw::KeyCode::Down, Qt::ShiftModifier);
    EXPECT_EQ(SelectedRows(), std::vector<std::int64_t>({1, 2, 3, 4}));
    Press(fw::KeyCode::Up, Qt::ShiftModifier);
    EXPECT_EQ(SelectedRows(), std::vector<std::int64_t>({1, 2, 3}));
    Press(fw::KeyCode::Home, Qt::ShiftModifier);  // the range may cross the anchor
    EXPECT_EQ(SelectedRows(), std::vector<std::int64_t>({0, 1}));
    // A plain arrow steps from the focus on row 0, not from the anchor on row 1, and so reaches
    // row 1. It also clears the anchor, so a later Shift press starts a new range.
    Press(fw::KeyCode::Down);
    EXPECT_EQ(SelectedRows(), std::vector<std::int64_t>({1}));
    EXPECT_FALSE(InputOf(*view).ShiftKeyDownCell.has_value());

    // Under single selection Shift moves like a plain arrow.
    PropertiesOf(*view).Set(&ViewSettings::mSelectionType, 0);
    // The focus goes from row 1 to 2 to 3, and under selection type 0 just the row reached last
    // stays selected.
    Press(fw::KeyCode::Down, Qt::ShiftModifier);
    Press(fw::KeyCode::Down, Qt::ShiftModifier);
    EXPECT_EQ(SelectedRows(), std::vector<std::int64_t>({3}));
}

TEST_F(ViewKeysTest, ARangeDropsTheCachedPicturesOfTheRowsItSelectsOnly) {
    PropertiesOf(*view).Set(&ViewSettings::mSelectionType, 1);
    view->setFocusedCell(GridCell{1, 0});
    store().setSelected(1, true);
    // Pictures are put into the cache by hand, after the focus and selection are set, so that what
    // disappears later was dropped by the key presses. Row 7 lies outside the coming range and
    // must survive.
    for (std::int64_t r : {1, 2, 3, 7}) (*RendererState(*view).mRenderedRows)[ZarvoDataView::Internal::SegmentCacheKey(r, 0)] = fw::Picture::Create(4, 4);
    auto cachedRows = [&] {
        std::set<std::int64_t> rows;
        for (const auto& entry : *RendererState(*view).mRenderedRows) rows.insert(ZarvoDataView::Internal::SegmentCacheKeyRow(entry.first));
        return rows;
    };
    ASSERT_TRUE(cachedRows().count(7));
    ASSERT_TRUE(cachedRows().count(3));
    view->changes = 0;
    Press(fw::KeyCode::Down, Qt::ShiftModifier);
    Press(fw::KeyCode::Down, Qt::ShiftModifier);
    const std::set<std::int64_t> after = cachedRows();
    for (std::int64_t r : {1, 2, 3}) EXPECT_FALSE(after.count(r)) << r;
    EXPECT_TRUE(after.count(7));
    clock.AdvanceMs(1000);
    // Two presses extend the range, yet one change is counted once the clock has moved on: moves
    // made close together are reported as one.
    EXPECT_EQ(view->changes, 1);
}

TEST_F(ViewKeysTest, ShiftSelectsARectangleOfCellsInCellMode) {
    PropertiesOf(*view).Set(&ViewSettings::mSelectionType, 1);
    SelectionOf(*view).SetCellMode(true);
    view->setFocusedCell(GridCell{2, 1});
    store().setSelected(2, 1, true);
    // The anchor is (2, 1). Right moves the opposite corner to (2, 2) and Down moves it to (3, 2),
    // so the rectangle covers rows 2 to 3 and columns 1 to 2. The scan below runs row by row,
    // which sets the order of the expected list.
    Press(fw::KeyCode::Right, Qt::ShiftModifier);
    Press(fw::KeyCode::Down, Qt::ShiftModifier);
    std::vector<P> cells;
    for (std::int64_t r = 0; r < store().Count(); ++r)
        for (std::int64_t c = 0; c < 4; ++c)
            if (store().Selected(r, c)) cells.emplace_back(r, c);
    EXPECT_EQ(cells, (std::vector<P>{{2, 1}, {2, 2}, {3, 1}, {3, 2}}));
    EXPECT_EQ(Focus(), P(3, 2));
}

TEST_F(ViewKeysTest, TabAndShiftTabWrapAndEditTextCells) {
    view->setFocusedCell(GridCell{0, 3});
    // Tab leaves the last column for the first column of the next row, and Shift-Tab takes the
    // same step back.
    EXPECT_TRUE(Press(fw::KeyCode::Tab));
    EXPECT_EQ(Focus(), P(1, 0));
    EXPECT_EQ(SelectedRows(), std::vector<std::int64_t>({1}));
    EXPECT_TRUE(Press(fw::KeyCode::Tab, Qt::ShiftModifier));
    EXPECT_EQ(Focus(), P(0, 3));

    // Only cells that take the focus, and a text cell opens its editor.
    PropertiesOf(*view).Set(&ViewSettings::iTabToEditableCellsOnly, true);
    // Type 3 makes (0, 2) a text cell where Tab may stop; (0, 1) keeps its type and is passed
    // over.
    store().setCellType(0, 2, 3);
    view->setFocusedCell(GridCell{0, 0});
    EXPECT_TRUE(Press(fw::KeyCode::Tab));
    EXPECT_EQ(Focus(), P(0, 2));
    EXPECT_EQ(Editing(*view).EditedCell(), OptionalCell(GridCell{0, 2}));

    // Without a focused cell Tab starts from the first cell (the edit
    // closed and the grid holding the keyboard focus again).
    Editing(*view).Edit(std::nullopt);
    view->SetFocus();
    view->setFocusedCell(std::nullopt);
    PropertiesOf(*view).Set(&ViewSettings::iTabToEditableCellsOnly, false);
    EXPECT_TRUE(Press(fw::KeyCode::Tab));
    // Tab moves one cell on from the assumed start (0, 0), unlike the first arrow key, which lands
    // on (0, 0) itself.
    EXPECT_EQ(Focus(), P(0, 1));
    EXPECT_FALSE(Editing(*view).EditedCell().has_value());
}

// Return, line feed, Enter and space act alike. Types 3 and 8 open the editor; types 0, 1 and 4 do
// not, but the key still counts as used, so the return value alone does not tell the two groups
// apart.
TEST_F(ViewKeysTest, ActionKeysByCellType) {
    struct Case {
        std::int64_t type;
        bool edits;
    };
    for (char key : {fw::KeyCode::Return, '\n', fw::KeyCode::Enter, ' '}) {
        for (const Case& c : {Case{0, false}, Case{1, false}, Case{3, true}, Case{8, true}, Case{4, false}}) {
            // Ends the edit of the round before. Left open, it would make EditedCell() hold a
            // value for a type that does not edit.
            Editing(*view).Edit(std::nullopt);
            view->SetFocus();  // the grid holds the keyboard focus again
            store().setCellType(5, 1, c.type);
            view->setFocusedCell(GridCell{5, 1});
            EXPECT_TRUE(Press(key)) << int(key) << " type " << c.type;
            EXPECT_EQ(Editing(*view).EditedCell().has_value(), c.edits) << int(key) << " type " << c.type;
        }
    }
    // Two selected rows: the key is not used.
    Editing(*view).Edit(std::nullopt);
    store().setSelected(1, true);
    store().setSelected(2, true);
    EXPECT_FALSE(Press(fw::KeyCode::Return));
    EXPECT_FALSE(Editing(*view).EditedCell().has_value());
    // No focused cell: not used.
    store().setSelected(1, false);
    // Deselecting row 1 breaks up the pair that stopped the previous key, so this refusal tests
    // the missing focused cell.
    view->setFocusedCell(std::nullopt);
    EXPECT_FALSE(Press(fw::KeyCode::Return));
}

TEST_F(ViewKeysTest, ActionKeysAreLeftToAControlInsideTheViewThatHasTheFocus) {
    // Return would edit this text cell if the view held the keyboard focus, so the refusal below
    // comes from the focused control and not from the cell's type.
    store().setCellType(5, 1, 3);
    view->setFocusedCell(GridCell{5, 1});
    auto inside = std::make_shared<fw::TextField>();
    inside->Place(std::static_pointer_cast<fw::Control>(view), "inside", fw::Rect(0, 0, 50, 20));
    inside->SetFocus();
    ASSERT_EQ(view->TrueWindow()->Focus(), inside);
    EXPECT_FALSE(Press(fw::KeyCode::Return));
    EXPECT_FALSE(Editing(*view).EditedCell().has_value());
    // Escape there hands the focus back to the view.
    EXPECT_TRUE(Press(fw::KeyCode::Escape));
    EXPECT_EQ(view->TrueWindow()->Focus().get(), view.get());
    // On the view itself it is left to the window, whose cancel button it
    // presses.
    EXPECT_FALSE(Press(fw::KeyCode::Escape));

    // With the focus outside the view Escape is not used.
    auto outside = std::make_shared<fw::TextField>();
    // The parent here is the window, where `inside` had the view; that is what puts this field
    // outside the view.
    outside->Place(view->TrueWindow(), "outside", fw::Rect(0, 250, 50, 20));
    outside->SetFocus();
    ASSERT_EQ(view->TrueWindow()->Focus(), outside);
    EXPECT_FALSE(Press(fw::KeyCode::Escape));
}

TEST_F(ViewKeysTest, ReturnCancelsADatePickerThatIsNoLongerUp) {
    store().setCellType(5, 1, 3);
    view->setFocusedCell(GridCell{5, 1});
    // A date choice is still held for (4, 1) while inPopup says that no picker is showing. Return
    // is spent on dropping that leftover: it counts as used, yet the text cell (5, 1) does not
    // open for editing.
    Editing(*view).HoldDateChoice(GridCell{4, 1});
    RendererState(*view).inPopup = false;
    EXPECT_TRUE(Press(fw::KeyCode::Return));
    EXPECT_FALSE(Editing(*view).DateChoiceCell().has_value());
    EXPECT_FALSE(Editing(*view).EditedCell().has_value());
}

TEST_F(ViewKeysTest, EveryKeyGoesToTheDatePickerWhileItIsUp) {
    int answers = 0;
    bool dismissed = false;
    auto date = std::make_shared<fw::Date>(2026, 5, 17);
    // Opens a real picker with the view as its parent control. The callback counts the answers and
    // takes a null date as a dismissal.
    ZarvoDatePicker::SelectDate(
        date,
        [&](const std::shared_ptr<fw::Control>&, const ZarvoDatePicker::DateRef& chosen) {
            ++answers;
            dismissed = chosen == nullptr;
        },
        view, 10, 10, 60, 20, nullptr, nullptr, false);
    ASSERT_NE(ZarvoDatePicker::CurrentPicker(), nullptr);
    // The picker was opened directly and not through a date cell, so the grid's own record of it,
    // the held cell and inPopup, is set by hand.
    Editing(*view).HoldDateChoice(GridCell{4, 1});
    RendererState(*view).inPopup = true;
    view->setFocusedCell(GridCell{4, 1});
    for (char key : {fw::KeyCode::Down, fw::KeyCode::Tab, '5'}) EXPECT_TRUE(Press(key));
    // Down and Tab would otherwise move the focus and select a row; neither happens while the
    // picker receives them.
    EXPECT_EQ(Focus(), P(4, 1));
    EXPECT_EQ(SelectedRows(), std::vector<std::int64_t>());
    EXPECT_TRUE(Press(fw::KeyCode::Escape));
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(dismissed);
    // Closes what may be left of the picker and lets its delayed work run while `answers` and
    // `dismissed`, which the callback captures by reference, still exist.
    ZarvoDatePicker::Cancel();
    clock.AdvanceMs(1000);
}

// A KeyDown that returns true ends the handling: Down counts as used but focuses no cell. When it
// returns false the view goes on, and having no use for x it reports false. The page keys skip the
// owner, so four presses leave two entries in `seen`.
TEST_F(ViewKeysTest, TheOwnerTakesKeysFirstButNeverThePageKeys) {
    std::vector<std::string> seen;
    bool take = true;
    view->KeyDown = [&](const std::string& key) {
        seen.push_back(key);
        return take;
    };
    EXPECT_TRUE(Press(fw::KeyCode::Down));
    EXPECT_FALSE(view->FocusedCell().has_value());
    take = false;
    EXPECT_FALSE(Press('x'));
    EXPECT_TRUE(Press(fw::KeyCode::PageDown));
    EXPECT_TRUE(Press(fw::KeyCode::PageUp));
    EXPECT_EQ(seen, (std::vector<std::string>{K(fw::KeyCode::Down), "x"}));
}

TEST_F(ViewKeysTest, KeysInTheCellEditorGoToTheOwnerAsCellKeys) {
    ASSERT_NE(Editing(*view).Editor(), nullptr);
    // With insertion-order numbering the owner knows display column 1 by its Index, 7. The
    // differing numbers show that CellKeyDown gets the owner's number: "3,7:a" and not "3,1:a".
    PropertiesOf(*view).Set(&ViewSettings::iAccessColumnsByInsertionOrder, true);
    view->store().Column(1)->Index = 7;
    store().setCellType(3, 1, 3);
    Editing(*view).Edit(GridCell{3, 1});
    Editing(*view).Editor()->setVisible(true);
    Editing(*view).TextControl()->AsControl()->SetFocus();
    ASSERT_EQ(view->TrueWindow()->Focus(), Editing(*view).TextControl()->AsControl());
    std::vector<std::string> seen;
    view->CellKeyDown = [&](std::int64_t row, std::int64_t column, const std::string& key,
                            const std::shared_ptr<fw::TextEdit>& editor) {
        seen.push_back(std::to_string(row) + "," + std::to_string(column) + ":" + key);
        EXPECT_EQ(editor, Editing(*view).TextControl());
        return false;
    };
    // The handler returns false, yet both keys count as used, and Down does not move the grid's
    // focused cell while the editor has the keyboard focus.
    EXPECT_TRUE(Press('a'));
    EXPECT_TRUE(Press(fw::KeyCode::Down));
    EXPECT_EQ(seen, (std::vector<std::string>{"3,7:a", "3,7:" + K(fw::KeyCode::Down)}));
    EXPECT_FALSE(view->FocusedCell().has_value());
    // Escape leaves the editor: the view takes the focus.
    EXPECT_TRUE(Press(fw::KeyCode::Escape));
    // Still two entries: Escape was not offered to CellKeyDown.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(view->TrueWindow()->Focus().get(), view.get());
}

// The view itself has the keyboard focus, where Escape is normally left to the window. Rows being
// dragged change that: the key is used, the dragged rows and their image are dropped, and allCells
// goes up by one.
TEST_F(ViewKeysTest, EscapeEndsARowPickUp) {
    RendererState(*view).DraggingRows = {2, 3};
    view->allCells = 0;
    EXPECT_TRUE(Press(fw::KeyCode::Escape));
    EXPECT_TRUE(RendererState(*view).DraggingRows.empty());
    EXPECT_EQ(EditDragOf(*view).DraggingRowsImage, nullptr);
    EXPECT_EQ(view->allCells, 1);
}

// Replaces the ten plain rows with a small tree: a folder in row 0 and its children in rows 1 and
// 2, with check boxes in column 0 that update automatically. `actions` records the CellAction
// calls in order.
class ViewKeyChecksTest : public ViewKeysTest {
protected:
    void SetUp() override {
        // Must come first: it creates the view that store() and the lines below use.
        ViewKeysTest::SetUp();
        DataSource& s = store();
        s.DeleteAllRows();
        s.iHierarchical = true;
        s.AddRow(std::string("folder"));
        s.setisFolder(0, true);
        s.AddChildRow(0, std::string("a"));
        s.AddChildRow(0, std::string("b"));
        view->setiAutomaticCheckBoxes(true);
        s.Column(0)->Type = 2;
        view->CellAction = [this](std::int64_t row, std::int64_t column) { actions.emplace_back(row, column); };
    }
    std::vector<P> actions;
};

TEST_F(ViewKeyChecksTest, SpaceTogglesTheFocusedCheckBoxAsAClickDoes) {
    DataSource& s = store();
    ASSERT_EQ(s.Count(), 3);
    struct Case {
        std::int64_t before;
        std::int64_t after;
    };
    // States are 0 for off, 1 for on and 2 for mixed. A mixed box turns on rather than off, so 0
    // and 2 both lead to 1, and 1 leads to 0.
    for (const Case& c : {Case{0, 1}, Case{2, 1}, Case{1, 0}}) {
        s.setCellState(1, 0, c.before);
        view->setFocusedCell(GridCell{1, 0});
        EXPECT_TRUE(Press(' '));
        EXPECT_EQ(s.CellState(1, 0), c.after) << c.before;
    }
    // Three presses give three calls, so setting the state directly through the store reports no
    // action.
    EXPECT_EQ(actions, (std::vector<P>{{1, 0}, {1, 0}, {1, 0}}));

    // The folder follows its children, as it does for a click.
    view->setFocusedCell(GridCell{1, 0});
    // The loop left row 1 off. Return turns it on while row 2 is still off, so the folder becomes
    // mixed, 2; turning row 2 on as well makes the folder 1.
    Press(fw::KeyCode::Return);
    EXPECT_EQ(s.CellState(1, 0), 1);
    EXPECT_EQ(s.CellState(0, 0), 2);
    view->setFocusedCell(GridCell{2, 0});
    Press(' ');
    EXPECT_EQ(s.CellState(0, 0), 1);
}

// Disabling the box blocks the change of state and nothing more: the key still counts as used and
// CellAction still reports the cell.
TEST_F(ViewKeyChecksTest, ADisabledCheckBoxIsNotToggledByAKey) {
    DataSource& s = store();
    s.setCellCheckEnabled(1, 0, false);
    view->setFocusedCell(GridCell{1, 0});
    EXPECT_TRUE(Press(' '));
    EXPECT_EQ(s.CellState(1, 0), 0);
    EXPECT_EQ(actions, (std::vector<P>{{1, 0}}));
}

}  // namespace

TEST_F(ViewKeysTest, ReturnOpensTheChoicesOfPopUpAndDateCells) {
    using ZarvoDataView::Internal::DataViewInternals;
    // Both functions return references to shared hooks, so the originals are saved here and put
    // back at the end. The replacements capture this test's locals by reference and must not stay
    // installed after it returns.
    auto savedMenu = ZarvoDataView::Internal::CellEditing::PopupMenuShower();
    auto savedPicker = ZarvoDataView::Internal::CellEditing::DatePickerShower();
    int menus = 0;
    int pickers = 0;
    // Stands in for the menu and answers at once with 1, the zero-based position of "two", which
    // moves the option list's Index from -1 to 1.
    ZarvoDataView::Internal::CellEditing::PopupMenuShower() = [&](DataViewInternals&, const std::vector<std::string>& titles,
                                               std::int64_t, fw::Point, std::int64_t) -> std::int64_t {
        ++menus;
        EXPECT_EQ(titles, (std::vector<std::string>{"one", "two"}));
        return 1;
    };
    // Counts the call without giving an answer, so the date choice stays open and DateChoiceCell()
    // still names (5, 2) when it is checked.
    ZarvoDataView::Internal::CellEditing::DatePickerShower() = [&](const std::shared_ptr<fw::Date>&, auto, const std::shared_ptr<fw::Control>&,
                                                std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                                                const std::shared_ptr<fw::Date>&, const std::shared_ptr<fw::Date>&,
                                                bool) { ++pickers; };

    store().setCellType(5, 1, 5);
    store().setCellOptionList(5, 1,
                              std::make_shared<ZarvoDataView::OptionList>(-1, std::vector<std::string>{"one", "two"}));
    view->setFocusedCell(GridCell{5, 1});
    EXPECT_TRUE(Press(fw::KeyCode::Return));
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(store().CellOptionList(5, 1)->Index, 1);

    store().setCellType(5, 2, 6);
    view->setFocusedCell(GridCell{5, 2});
    EXPECT_TRUE(Press(' '));
    EXPECT_EQ(pickers, 1);
    EXPECT_EQ(Editing(*view).DateChoiceCell(), OptionalCell(GridCell{5, 2}));

    ZarvoDataView::Internal::CellEditing::PopupMenuShower() = savedMenu;
    ZarvoDataView::Internal::CellEditing::DatePickerShower() = savedPicker;
}
