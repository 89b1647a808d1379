// What the grid view's editing code provides to the rest: the edited cell
// and the editor's place, the focus test, the next visible row and column,
// and the drop-target row of a drag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewTesting.h"
#include "grid/view/CellEditing.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridRows.h"
#include "grid/view/CellContainerPlacing.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/widgets/Controls.h"
#include "support/CellEdit.h"

using namespace view_testing;

namespace {

class ViewEditServicesTest : public testing_support::FrameworkTest {
protected:
    fw::ScopedVirtualScheduler clock;
};

TEST_F(ViewEditServicesTest, TheNextVisibleRowAndColumn) {
    GridView view;
    Rows(view.store(), 5, {"0", "1", "2", "3", "4", "5"});
    // Leaves rows 1 and 4 shown out of 0 to 5; with columns 2 and 4 hidden below, columns 0, 1 and
    // 3 remain.
    for (std::int64_t row : {0, 2, 3, 5}) view.store().setRowHidden(row, true);
    view.store().Column(2)->Hidden = true;
    view.store().Column(4)->Hidden = true;
    struct RowCase {
        std::int64_t row, direction, next;
    };
    // A search that finds nothing ends just outside the grid: 6, the row count, going down and -1
    // going up. A start beyond the end counts as the end, so 40 going up gives 4. With direction 0
    // a hidden row moves on downwards: 2 gives 4, and 5 gives 6.
    const RowCase rows[] = {{-1, 1, 1}, {1, 1, 4}, {4, 1, 6}, {5, 1, 6}, {4, -1, 1},
                            {1, -1, -1}, {6, -1, 4}, {40, -1, 4}, {0, -1, -1},
                            // only the sign counts; 0 is the row itself when shown
                            {1, 3, 4}, {4, 100, 6}, {4, -2, 1}, {6, -7, 4},
                            {1, 0, 1}, {4, 0, 4}, {2, 0, 4}, {5, 0, 6}, {-1, 0, 1}};
    for (const RowCase& c : rows)
        EXPECT_EQ(GridRowsOf(view).find_nextVisibleRow(c.row, c.direction), c.next) << c.row << " " << c.direction;
    struct ColumnCase {
        std::int64_t column, next;
    };
    // Unlike the row search, this one stays where it is when no shown column follows: 3 gives 3,
    // and even the hidden column 4 gives 4. From -1 it finds the first shown column.
    const ColumnCase columns[] = {{0, 1}, {1, 3}, {3, 3}, {4, 4}, {-1, 0}};
    for (const ColumnCase& c : columns)
        EXPECT_EQ(GeometryOf(view).find_nextVisibleColumn(DisplayColumn(c.column)).value, c.next) << c.column;
}

TEST_F(ViewEditServicesTest, ANewDropTargetRepaintsTheOldAndTheNewRow) {
    GridView view;
    // A reference to the live set, so the checks below see each change without asking again.
    const std::set<std::int64_t>& invalidRows = GridRowsOf(view).QueuedRows();
    // Drops what creating the view may have queued, so the set holds the work of the next call
    // alone.
    GridRowsOf(view).ForgetQueuedRows();
    GridRowsOf(view).setParentForDrag(3);
    EXPECT_EQ(GridRowsOf(view).ParentForDrag(), 3);
    EXPECT_EQ(invalidRows, (std::set<std::int64_t>{3}));
    GridRowsOf(view).ForgetQueuedRows();
    GridRowsOf(view).setParentForDrag(3);
    // Setting the row that is already the target queues nothing.
    EXPECT_TRUE(invalidRows.empty());
    GridRowsOf(view).setParentForDrag(7);
    EXPECT_EQ(invalidRows, (std::set<std::int64_t>{3, 7}));
    GridRowsOf(view).ForgetQueuedRows();
    GridRowsOf(view).setParentForDrag(-1);
    // -1 means no target, so just the former row needs its highlight removed.
    EXPECT_EQ(invalidRows, (std::set<std::int64_t>{7}));
}

TEST_F(ViewEditServicesTest, TheEditorCoversTheEditedCellUntilTheEditEnds) {
    auto view = OpenView();
    Rows(view->store(), 3, {"a", "b", "c"});
    clock.AdvanceMs(100);
    const std::shared_ptr<CellEdit> editor = CellEdit::Create();
    Editing(*view).UseEditor(editor);
    // The rectangle is a placeholder; starting the edit moves the editor over the cell.
    editor->EmbedWithin(std::static_pointer_cast<fw::Control>(view), {0, 0, 100, 30});
    Editing(*view).Edit(GridCell{1, 2});
    EXPECT_EQ(Editing(*view).EditedCell(), (OptionalCell{GridCell{1, 2}}));
    const fw::Rect cell = GeometryOf(*view).Calculate_RectFromCell(1, DisplayColumn(2));
    // The editor reaches 3 points beyond the cell on each side, hence 6 more in width and height.
    EXPECT_EQ(editor->Left(), cell.Left - 3);
    EXPECT_EQ(editor->Top(), cell.Top - 3);
    EXPECT_EQ(editor->Width(), cell.Width + 6);
    EXPECT_EQ(editor->Height(), cell.Height + 6);
    EXPECT_TRUE(editor->Visible());
    // An empty cell ends the edit and hides the editor.
    Editing(*view).Edit(std::nullopt);
    EXPECT_FALSE(Editing(*view).EditedCell());
    EXPECT_FALSE(editor->Visible());
    EXPECT_FALSE(ContainerPlacingOf(*view).AdjustContainers(-1000, -1000, false, false));
}

TEST_F(ViewEditServicesTest, TheFocusIsInTheViewWhenTheViewOrItsEditorHasIt) {
    // A view that was never put into a window must answer false and not fail for want of one.
    GridView unplaced;
    EXPECT_FALSE(Editing(unplaced).FocusInView());

    auto view = OpenView();
    clock.AdvanceMs(100);
    std::shared_ptr<fw::Window> window = view->TrueWindow();
    ASSERT_TRUE(window);
    // In the same window but outside the view, so it can take the focus away from both the view
    // and its editor.
    auto other = fw::Add<fw::TextField>(window, "Other", {0, 250, 100, 22});
    const std::shared_ptr<CellEdit> editor = CellEdit::Create();
    Editing(*view).UseEditor(editor);
    editor->EmbedWithin(std::static_pointer_cast<fw::Control>(view), {0, 0, 100, 30});

    window->ClearFocus();
    // The platform may give the focus to another control at once, so this case is checked just
    // when the window really has none. The answer is then true, unlike for a view without a
    // window.
    if (!window->Focus()) {
        EXPECT_TRUE(Editing(*view).FocusInView()) << "no focused control";
    }
    other->SetFocus();
    ASSERT_EQ(window->Focus(), other);
    EXPECT_FALSE(Editing(*view).FocusInView());
    view->SetFocus();
    ASSERT_EQ(window->Focus().get(), view.get());
    EXPECT_TRUE(Editing(*view).FocusInView());
    // The focus lies on a field inside the editor and not on the view itself, so the test has to
    // follow the parents.
    editor->TextField1()->SetFocus();
    ASSERT_EQ(window->Focus(), editor->TextField1());
    EXPECT_TRUE(Editing(*view).FocusInView());
}

}  // namespace
