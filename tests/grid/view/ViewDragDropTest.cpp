// Dragging rows and cells out of a grid and dropping data on a grid: the drag
// data, the drag over the rows, drops between two grids and on the same grid,
// data from elsewhere, refused data, the edge-scroll answer and the gap
// animation. The drags run through fw::DragItem's test runner, which delivers
// the drag and drop events to the grids' widgets.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "ViewInputTesting.h"
#include "common/Testing.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridRendererState.h"
#include "grid/view/GridRows.h"
#include "grid/view/GridSelection.h"
#include "grid/view/HeadingStripState.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Drag.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/ViewAnimations.h"
#include "grid/view/PointerGesture.h"
#include "grid/view/EditDragState.h"

namespace {

using input_testing::Grid;
using input_testing::GridView;
using input_testing::OpenInputView;
using view_testing::GridCell;

// The literal points in the tests rest on this height and on columns 100 wide. OverRow(2) gives y
// = 2 * 20 + 10 = 50, and the point (150, 70) lies in row 70 / 20 = 3 and column 150 / 100 = 1.
// Six rows end at y = 120.
constexpr std::int64_t kRowHeight = 20;

// A point over the middle of a row, in the grid's own coordinates.
QPoint OverRow(std::int64_t row) { return QPoint(50, static_cast<int>(row * kRowHeight + kRowHeight / 2)); }

// One event of a scripted drag. A Leave uses nothing but the widget; its point, modifiers and
// proposed action are ignored. The defaults describe a plain drag without keys for which a move is
// proposed.
struct DragStep {
    enum Kind { Enter, Move, Leave, Drop } kind;
    QWidget* widget;
    QPoint at;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    Qt::DropAction proposed = Qt::MoveAction;
};

// Delivers the steps as the system would deliver a drag; true when the last
// drag-over before the drop was accepted.
bool Deliver(const QMimeData* data, const std::vector<DragStep>& steps,
             const std::function<void(std::size_t)>& after = nullptr) {
    // Stays false when the steps hold neither an Enter nor a Move. Each of those overwrites it,
    // while Leave and Drop keep the earlier answer, so the result speaks of the last drag-over and
    // not of the drop itself.
    bool accepted = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const DragStep& s = steps[i];
        // All three actions are offered so that whatever a step proposes through setDropAction is
        // among the possible ones.
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        switch (s.kind) {
            case DragStep::Enter: {
                QDragEnterEvent e(s.at, offered, data, Qt::LeftButton, s.modifiers);
                e.setDropAction(s.proposed);
                // sendEvent returns once the widget has handled the event, so the event can live
                // on the stack and its accepted flag can be read on the next line.
                QApplication::sendEvent(s.widget, &e);
                accepted = e.isAccepted();
                break;
            }
            case DragStep::Move: {
                QDragMoveEvent e(s.at, offered, data, Qt::LeftButton, s.modifiers);
                e.setDropAction(s.proposed);
                QApplication::sendEvent(s.widget, &e);
                accepted = e.isAccepted();
                break;
            }
            case DragStep::Leave: {
                QDragLeaveEvent e;
                QApplication::sendEvent(s.widget, &e);
                break;
            }
            case DragStep::Drop: {
                // No button is held in this event, unlike the Enter and Move above, because a drop
                // happens on releasing it.
                QDropEvent e(QPointF(s.at), offered, data, Qt::NoButton, s.modifiers);
                e.setDropAction(s.proposed);
                QApplication::sendEvent(s.widget, &e);
                break;
            }
        }
        // Runs after the widget has handled step i, which lets a test look at the grids in the
        // middle of a drag, before a later Leave or Drop changes them again.
        if (after) after(i);
    }
    return accepted;
}

// Enter and move over `widget` at `at`, then drop there.
std::vector<DragStep> DropAt(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                             Qt::DropAction proposed = Qt::MoveAction) {
    // The Move repeats the Enter's point, so the grid has seen a drag-over at the very place where
    // the Drop then arrives.
    return {{DragStep::Enter, widget, at, modifiers, proposed},
            {DragStep::Move, widget, at, modifiers, proposed},
            {DragStep::Drop, widget, at, modifiers, proposed}};
}

class ViewDragDropTest : public ::testing::Test {
protected:
    // Some tests also call this by hand at the start of each case to get two fresh grids. That
    // replaces a and b, so handlers, selections and drag state set on the earlier grids are gone
    // and must be set after the call.
    void SetUp() override {
        a = OpenInputView(300, 400);
        b = OpenInputView(300, 400);
        MakeRows(*a, "a", 6);
        MakeRows(*b, "b", 6);
    }
    // The runner is set through a static function and would outlive the test, while many runners
    // capture the fixture or a test's locals by reference. Clearing it keeps a later drag from
    // calling into dead objects.
    void TearDown() override { fw::DragItem::setRunner(nullptr); }

    // Gives the grid two columns of 100 and n rows whose first cells read prefix plus row number,
    // "a0" to "a5" for n = 6. The rows go straight into the store, so the row tops and the
    // scrolling layer are renewed afterwards; points could otherwise be matched against stale
    // positions.
    static void MakeRows(GridView& v, const std::string& prefix, std::int64_t n) {
        Grid(v, {"100", "100"}, 0, false);
        for (std::int64_t r = 0; r < n; ++r) v.store().AddRow(prefix + std::to_string(r));
        GridRowsOf(v).reset_rowtops(0);
        GeometryOf(v).AdjustScrollingLayerSize();
    }
    // The first column from top to bottom. As each row starts with a text of its own, comparing
    // this list shows at once which rows moved, stayed or arrived, and in what order.
    static std::vector<std::string> Texts(GridView& v) {
        std::vector<std::string> texts;
        for (std::int64_t r = 0; r < v.store().Count(); ++r) texts.push_back(v.store().CellText(r, 0));
        return texts;
    }
    // Starts a drag of the given rows of `v` (selected) as the hold timer
    // does; the runner then plays `steps` and answers `result`.
    bool DragRowsOf(GridView& v, const std::vector<std::int64_t>& rows, std::vector<DragStep> steps,
                    Qt::DropAction result, const std::function<void(std::size_t)>& after = nullptr) {
        // The selection and DraggingRows are set to the same rows, so that both places agree on
        // what is being dragged when the drag begins.
        v.store().ClearSelections();
        for (std::int64_t r : rows) v.store().setSelected(r, true);
        RendererState(v).DraggingRows = rows;
        // A picture is needed, since doBeginDragItem answers false without one. It is given 20
        // pixels of height for each row.
        EditDragOf(v).DraggingRowsImage = fw::Picture::Create(200, static_cast<int>(20 * rows.size()));
        // Steps, result and callback are captured by value, so the runner does not depend on this
        // helper's parameters. What the callback itself captured by reference must still be alive
        // when the drag runs.
        fw::DragItem::setRunner([steps, result, after, this](QDrag& drag) {
            // Keeps the row data as the drag carries them, so that a test can examine them after
            // the drag has ended.
            carried = std::string(drag.mimeData()->data(QString::fromStdString(fw::DragItem::MimeTypeFor("rows")))
                                      .constData());
            Deliver(drag.mimeData(), steps, after);
            return result;
        });
        // False is passed because the rows have not been picked up for reordering. The test that
        // does pick them up first passes true.
        return ViewState(v).doBeginDragItem(false);
    }

    std::shared_ptr<GridView> a, b;
    std::string carried;
};

// ---- Drag over ----------------------------------------------------------------------

TEST_F(ViewDragDropTest, RowsDraggedOverAGridShowTheInsertionLineAndLeaveNoGapBehind) {
    // A true answer from the owner lets the drag start.
    a->DragRows = [](const auto&, const auto&, bool&) { return true; };
    QWidget* w = b->NativeWidget();
    struct Case {
        QPoint at;
        std::int64_t line;
    };
    // Over row 5: after row 4; over row 0: before the first row; below the
    // last row: the finder's -2 less one; beside the columns: no line.
    const std::vector<Case> cases = {{OverRow(5), 4}, {OverRow(0), -1}, {QPoint(50, 300), -3}, {QPoint(-5, 30), -2}};
    // Step 0 is the Enter, so cases[k] is played as step k + 1 and the Leave comes last, as step
    // 5. The callback therefore records steps 1 to 4 and skips the two ends.
    std::vector<DragStep> steps{{DragStep::Enter, w, cases[0].at}};
    for (const Case& c : cases) steps.push_back({DragStep::Move, w, c.at});
    steps.push_back({DragStep::Leave, w, QPoint()});
    std::vector<std::int64_t> lines;
    std::vector<std::size_t> gaps;
    ASSERT_TRUE(DragRowsOf(*a, {1}, steps, Qt::IgnoreAction, [&](std::size_t i) {
        if (i >= 1 && i <= cases.size()) {
            lines.push_back(EditDragOf(*b).DropInsertionAfterRow);
            gaps.push_back(RendererState(*b).DraggingRows.size());
        }
    }));
    // Checked with ASSERT because the loop below indexes lines and gaps by the number of cases.
    ASSERT_EQ(lines.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(lines[i], cases[i].line) << i;
        EXPECT_EQ(gaps[i], 1u) << i;  // one placeholder row opens the gap
    }
    EXPECT_EQ(RendererState(*b).DraggingRowsImageSpace, 0);
    // The drag left without a drop: no gap stays open.
    EXPECT_TRUE(RendererState(*b).DraggingRows.empty());
    // The Leave must undo what the drag-over set on the target: the picture, the insertion line
    // (-2 means none) and the parent for the drag (-1).
    EXPECT_EQ(EditDragOf(*b).DraggingRowsImage, nullptr);
    EXPECT_EQ(EditDragOf(*b).DropInsertionAfterRow, -2);
    EXPECT_EQ(GridRowsOf(*b).ParentForDrag(), -1);
}

TEST_F(ViewDragDropTest, AnOwnerDecliningTheDragOverMakesTheGridDeclineIt) {
    a->DragRows = [](const auto&, const auto&, bool&) { return true; };
    std::vector<std::pair<std::int64_t, std::int64_t>> asked;
    b->DragOver = [&](std::int64_t row, std::int64_t column, const auto&, std::int64_t) {
        asked.emplace_back(row, column);
        // True from DragOver declines the drag, which is why Deliver is expected to report false
        // below.
        return true;
    };
    bool dropped = false;
    b->DropRows = [&](std::int64_t&, const auto&) { return dropped = true; };
    bool accepted = true;
    fw::DragItem::setRunner([&](QDrag& drag) {
        // The steps end after the Move with no Drop, so a call of DropRows could only come from
        // the drag-over itself.
        accepted = Deliver(drag.mimeData(), {{DragStep::Enter, b->NativeWidget(), OverRow(2)},
                                             {DragStep::Move, b->NativeWidget(), QPoint(150, 70)}});
        return Qt::IgnoreAction;
    });
    a->store().setSelected(0, true);
    RendererState(*a).DraggingRows = {0};
    EditDragOf(*a).DraggingRowsImage = fw::Picture::Create(100, 20);
    // The target's refusal does not count as a failure to start: the source still answers true,
    // and only the drag-over is reported as not accepted.
    ASSERT_TRUE(ViewState(*a).doBeginDragItem(false));
    EXPECT_FALSE(accepted);
    ASSERT_FALSE(asked.empty());
    // The last point was (150, 70), and the owner is asked with the row and column it falls in: 70
    // / 20 = 3 and 150 / 100 = 1.
    EXPECT_EQ(asked.back(), (std::pair<std::int64_t, std::int64_t>(3, 1)));
    EXPECT_FALSE(dropped);
}

// ---- Drops of rows -------------------------------------------------------------------

TEST_F(ViewDragDropTest, RowsDroppedOnAnotherGridMoveOnlyWhenTheDropIsAMove) {
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        Qt::DropAction proposed;
        std::int64_t action;
        bool moved;
    };
    // The first two cases propose the same Qt action and differ only in the Shift key, yet expect
    // the numbers 0 and 2. The proposed action alone therefore cannot tell a default drop from an
    // explicit move. Both remove the rows from the source; copy and link do not.
    const std::vector<Case> cases = {
        {"default", Qt::NoModifier, Qt::MoveAction, 0, true},
        {"move", Qt::ShiftModifier, Qt::MoveAction, 2, true},
        {"copy", Qt::ControlModifier, Qt::CopyAction, 1, false},
        {"link", Qt::AltModifier, Qt::LinkAction, 3, false},
    };
    for (const Case& c : cases) {
        // A move takes rows out of a, and every drop adds rows to b, so each case needs new grids
        // to start from six rows on either side.
        SetUp();
        bool removeOnEntry = false;
        std::vector<std::string> accepted;
        a->DragRows = [](const auto&, const auto& rows, bool& move) {
            EXPECT_EQ(rows, (std::vector<std::int64_t>{1, 2}));
            // The flag arrives as true when the drag begins, before it is known how the drop will
            // end. DragAccepted later receives its own value, which depends on the action.
            EXPECT_TRUE(move);
            return true;
        };
        a->DragAccepted = [&](const auto& item, auto* destination, std::int64_t action, bool& move) {
            EXPECT_EQ(destination, b.get());
            // While DragAccepted runs, the source still holds the item as its current drag item.
            EXPECT_EQ(item, PointerGestureOf(*a).CurrentDragItem);
            accepted.push_back(std::to_string(action));
            removeOnEntry = move;
            // False leaves the rest to the grid: the rows are inserted in b and, if the flag is
            // still true, removed from a. Answering true would take the drop over instead, as the
            // next test shows.
            return false;
        };
        std::int64_t countWhileDragging = -1;
        ASSERT_TRUE(DragRowsOf(*a, {1, 2}, DropAt(b->NativeWidget(), OverRow(1), c.modifiers, c.proposed),
                               c.proposed, [&](std::size_t i) {
                                   if (i == 0) countWhileDragging = a->store().Count();
                               }))
            << c.name;
        // Nothing leaves the source as the drag begins.
        EXPECT_EQ(countWhileDragging, 6) << c.name;
        // Comparing the whole list also checks that the owner was asked exactly once per drop.
        EXPECT_EQ(accepted, (std::vector<std::string>{std::to_string(c.action)})) << c.name;
        EXPECT_EQ(removeOnEntry, c.moved) << c.name;
        // The point is over row 1, so the rows go in before it: a1 and a2 land between b0 and b1
        // and keep their order.
        EXPECT_EQ(Texts(*b), (std::vector<std::string>{"b0", "a1", "a2", "b1", "b2", "b3", "b4", "b5"})) << c.name;
        if (c.moved) {
            EXPECT_EQ(Texts(*a), (std::vector<std::string>{"a0", "a3", "a4", "a5"})) << c.name;
        } else {
            EXPECT_EQ(Texts(*a), (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4", "a5"})) << c.name;
        }
        EXPECT_TRUE(RendererState(*b).DraggingRows.empty()) << c.name;
    }
}

TEST_F(ViewDragDropTest, ACancelledRefusedOrAnsweredDragLeavesTheRowsWhereTheyAre) {
    struct Case {
        const char* name;
        bool ownerStarts;
        bool drop;
        bool acceptedAnswers;  // DragAccepted answers true and keeps the rows
    };
    // Three ways for a drag to change nothing: it starts but nothing is dropped, the owner's
    // DragOut refuses the start, or the drop arrives and DragAccepted clears the flag and answers
    // true.
    const std::vector<Case> cases = {{"cancelled", true, false, false},
                                     {"refused by the owner", false, false, false},
                                     {"answered without moving", true, true, true}};
    for (const Case& c : cases) {
        SetUp();
        // The rows are being reordered (picked up) when they leave the grid.
        a->store().ClearSelections();
        a->store().setSelected(2, true);
        // Picking rows up hides them in the source, so an ended drag has to show them again and
        // empty the picked-up list. The call below passes true to say that the rows are in this
        // state.
        a->store().pickUpSelectedRows();
        RendererState(*a).DraggingRows = {2};
        EditDragOf(*a).DraggingRowsImage = fw::Picture::Create(100, 20);
        a->DragOut = [&](const auto&, const auto&, bool&) { return c.ownerStarts; };
        a->DragAccepted = [&](const auto&, auto*, std::int64_t, bool& move) {
            move = false;
            return c.acceptedAnswers;
        };
        std::vector<DragStep> steps;
        // Without a drop the list stays empty, and Deliver returns without sending any event.
        if (c.drop) steps = DropAt(b->NativeWidget(), OverRow(0));
        fw::DragItem::setRunner([&](QDrag& drag) {
            Deliver(drag.mimeData(), steps);
            return c.drop ? Qt::MoveAction : Qt::IgnoreAction;
        });
        EXPECT_EQ(ViewState(*a).doBeginDragItem(true), c.ownerStarts) << c.name;
        EXPECT_EQ(a->store().Count(), 6) << c.name;
        // The restored rows are checked only for drags that started; for the refused one the test
        // asks no more than that no row is lost.
        if (c.ownerStarts) {
            EXPECT_FALSE(a->store().RowHidden(2, false)) << c.name;  // shown again
            EXPECT_TRUE(a->store().PickedUpRows().empty()) << c.name;
        }
        EXPECT_EQ(b->store().Count(), 6) << c.name;  // the answer took the drop
    }
}

TEST_F(ViewDragDropTest, TheRowsRemovedAreThoseTheDragCarried) {
    // A group drags with its rows; the owner changing the selection as the
    // drag begins changes nothing of what leaves.
    a->store().iHierarchical = true;
    // Row 1 becomes an open group with rows 2 and 3 as its children. Dragging {1} alone must then
    // carry a1, a2 and a3.
    a->store().setisGroup(1, true);
    a->store().setisFolder(1, true);
    a->store().setRowExpanded(1, true);
    a->store().setRowParent(2, 1);
    a->store().setRowParent(3, 1);
    a->DragRows = [&](const auto&, const auto&, bool&) {
        a->store().ClearSelections();
        // Row 5 is selected while the drag is starting. If the removal went by the selection at
        // the time of the drop, a5 would leave and the group would stay behind.
        a->store().setSelected(5, true);
        return true;
    };
    ASSERT_TRUE(DragRowsOf(*a, {1}, DropAt(b->NativeWidget(), OverRow(0)), Qt::MoveAction));
    EXPECT_EQ(Texts(*a), (std::vector<std::string>{"a0", "a4", "a5"}));
    EXPECT_EQ(Texts(*b), (std::vector<std::string>{"a1", "a2", "a3", "b0", "b1", "b2", "b3", "b4", "b5"}));
    // The child's text in the carried data shows that the group's rows were written out with it,
    // although only row 1 was named as dragged.
    EXPECT_NE(carried.find("a2"), std::string::npos);
}

TEST_F(ViewDragDropTest, RowsDroppedBackOnTheirGridLandBeforeTheRowUnderThePointer) {
    a->DragRows = [](const auto&, const auto&, bool&) { return true; };
    std::vector<void*> targets;
    a->DragAccepted = [&](const auto&, auto* destination, std::int64_t, bool&) {
        targets.push_back(destination);
        return false;
    };
    ASSERT_TRUE(DragRowsOf(*a, {1, 2}, DropAt(a->NativeWidget(), OverRow(4)), Qt::MoveAction));
    EXPECT_EQ(targets, (std::vector<void*>{a.get()}));
    // Taking out a1 and a2 leaves a0, a3, a4, a5, and the rows go in before a4, the row under the
    // pointer. Using the old index 4 on the shortened list would put them after a5.
    EXPECT_EQ(Texts(*a), (std::vector<std::string>{"a0", "a3", "a1", "a2", "a4", "a5"}));
    // A later drop of an item no grid started raises nothing.
    targets.clear();
    QMimeData text;
    text.setText("x");
    Deliver(&text, DropAt(a->NativeWidget(), OverRow(0)));
    EXPECT_TRUE(targets.empty());
}

TEST_F(ViewDragDropTest, RowsAppendedBelowTheLastRowGoUnderTheFolderTheStoreNames) {
    a->DragRows = [](const auto&, const auto&, bool&) { return true; };
    // The point at y = 300 is far below the last row's end at 120, so there is no row to insert
    // before, and the dragged row becomes the seventh and last.
    ASSERT_TRUE(DragRowsOf(*a, {0}, DropAt(b->NativeWidget(), QPoint(50, 300)), Qt::CopyAction));
    EXPECT_EQ(Texts(*b).back(), "a0");
    EXPECT_EQ(b->store().Count(), 7);
}

// ---- Data from elsewhere ---------------------------------------------------------------

TEST_F(ViewDragDropTest, TextAndFilesFromElsewhereReachTheOwnerAfterCellDropObject) {
    b->AcceptFileDrop("special/any");
    std::vector<std::string> log;
    b->CellDropObject = [&](std::int64_t row, std::int64_t column, const auto&, std::int64_t) {
        log.push_back("cell " + std::to_string(row) + "," + std::to_string(column));
        // False lets the drop go on, so every drop leaves two entries in the log: first the cell
        // under the pointer, then the object. (150, 50) is logged as cell 2,1.
        return false;
    };
    b->DropObject = [&](const auto& item, std::int64_t) {
        log.push_back(item->FolderItemAvailable() ? "file " + item->FolderItem() : "text " + item->Text());
    };
    QMimeData text;
    text.setText("hello");
    Deliver(&text, DropAt(b->NativeWidget(), QPoint(150, 50)));
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile("/tmp/list.txt")});
    Deliver(&file, DropAt(b->NativeWidget(), OverRow(0)));
    // Rows data from another program are plain data.
    QMimeData forged;
    // These data use the same format name as a grid's own drag, but no grid has started one. The
    // drop must fall through to DropObject with the text and add no row, as the count at the end
    // confirms.
    forged.setData(QString::fromStdString(fw::DragItem::MimeTypeFor("rows")), "<TableData><Rows><Row/></Rows></TableData>");
    forged.setText("forged");
    Deliver(&forged, DropAt(b->NativeWidget(), OverRow(0)));
    EXPECT_EQ(log, (std::vector<std::string>{"cell 2,1", "text hello", "cell 0,0", "file /tmp/list.txt", "cell 0,0",
                                             "text forged"}));
    EXPECT_EQ(b->store().Count(), 6);
}

TEST_F(ViewDragDropTest, CellDropObjectAnsweringTrueStopsEveryDrop) {
    // A true answer ends the drop here. The test then drops rows, a cell and plain text in turn,
    // one for each of the three later handlers, and none of them may be reached.
    b->CellDropObject = [](std::int64_t, std::int64_t, const auto&, std::int64_t) { return true; };
    int others = 0;
    b->DropObject = [&](const auto&, std::int64_t) { ++others; };
    // Counts the call and answers true in one expression, since the raised counter is greater than
    // zero.
    b->DropRows = [&](std::int64_t&, const auto&) { return ++others > 0; };
    b->DropCells = [&](std::int64_t&, std::int64_t&, const auto&) { return ++others > 0; };
    a->DragRows = [](const auto&, const auto&, bool&) { return true; };
    ASSERT_TRUE(DragRowsOf(*a, {0}, DropAt(b->NativeWidget(), OverRow(0)), Qt::CopyAction));
    // The item of the finished rows drag is still held, and a grid with a current drag item
    // refuses to start another. It has to be released before the cell drag.
    PointerGestureOf(*a).CurrentDragItem.reset();
    SelectionOf(*a).SetCellMode(true);
    a->store().setSelected(0, 0, true);
    a->DragCells = [](const auto&, const auto&) { return true; };
    EditDragOf(*a).DraggingRowsImage = fw::Picture::Create(100, 20);
    fw::DragItem::setRunner([&](QDrag& drag) {
        Deliver(drag.mimeData(), DropAt(b->NativeWidget(), OverRow(1)));
        return Qt::CopyAction;
    });
    ASSERT_TRUE(ViewState(*a).doBeginDragItem(false));
    QMimeData text;
    text.setText("t");
    Deliver(&text, DropAt(b->NativeWidget(), OverRow(0)));
    EXPECT_EQ(others, 0);
    EXPECT_EQ(Texts(*b), (std::vector<std::string>{"b0", "b1", "b2", "b3", "b4", "b5"}));
    EXPECT_TRUE(RendererState(*b).DraggingRows.empty());  // no gap stays open
}

// ---- Drops of cells --------------------------------------------------------------------

class CellDragTest : public ViewDragDropTest {
protected:
    void SetUp() override {
        // The base must run first because it creates both grids. Column 1 then gets the first
        // cell's text plus "x", so (3, 1) of a reads "a3x".
        ViewDragDropTest::SetUp();
        for (auto* v : {a.get(), b.get()}) {
            SelectionOf(*v).SetCellMode(true);
            for (std::int64_t r = 0; r < 6; ++r) v->store().setCellValue(r, 1, fw::Variant(v->store().CellText(r, 0) + "x"));
        }
    }
    // Drags the selected cell (row, column) of `from` to the cell under `at` in `to`.
    void DragCell(GridView& from, std::int64_t row, std::int64_t column, GridView& to, QPoint at) {
        // Releases the item of any earlier drag from this grid, since doBeginDragItem refuses to
        // start while one is held.
        PointerGestureOf(from).CurrentDragItem.reset();
        from.store().ClearSelections();
        from.store().setSelected(row, column, true);
        from.DragCells = [](const auto&, const auto&) { return true; };
        EditDragOf(from).DraggingRowsImage = fw::Picture::Create(100, 20);
        // This runner refers to the helper's own parameters. That holds because the drag runs
        // inside doBeginDragItem below; no other drag may use the runner after the helper has
        // returned.
        fw::DragItem::setRunner([&](QDrag& drag) {
            Deliver(drag.mimeData(), DropAt(to.NativeWidget(), at));
            return Qt::MoveAction;
        });
        // A failed ASSERT returns from this helper only, so the calling test goes on to its own
        // checks.
        ASSERT_TRUE(ViewState(from).doBeginDragItem(false));
    }
};

TEST_F(CellDragTest, ACellDroppedInItsGridExchangesPlacesWithTheTarget) {
    // The dragged (1, 0) holds "a1" and the target (3, 1) holds "a3x". Within one grid the two
    // values are swapped, so neither is lost.
    DragCell(*a, 1, 0, *a, QPoint(150, 70));  // onto (3, 1)
    EXPECT_EQ(a->store().CellText(3, 1), "a1");
    EXPECT_EQ(a->store().CellText(1, 0), "a3x");
    EXPECT_EQ(a->store().Count(), 6);
}

TEST_F(CellDragTest, ACellFromAnotherGridIsCopiedAndItsGridDecides) {
    std::vector<void*> asked;
    a->DragAccepted = [&](const auto&, auto* destination, std::int64_t, bool&) {
        asked.push_back(destination);
        return false;
    };
    // The runner answers with a move, yet between two grids the cell is copied: "a1" must be found
    // in both afterwards. The source's DragAccepted is asked once, with b as the destination.
    DragCell(*a, 1, 0, *b, QPoint(150, 70));
    EXPECT_EQ(asked, (std::vector<void*>{b.get()}));
    EXPECT_EQ(b->store().CellText(3, 1), "a1");
    EXPECT_EQ(b->store().CellText(1, 0), "b1");  // nothing written at the source's place
    EXPECT_EQ(a->store().CellText(1, 0), "a1");
    EXPECT_EQ(a->store().Count(), 6);  // no row leaves with a cell
}

// ---- Refused data ----------------------------------------------------------------------

TEST_F(ViewDragDropTest, DroppedRowsThatDoNotReadAreRefusedWithoutAChange) {
    // Records reported errors. The empty list at the end means that bad data are turned down
    // quietly, with no error report.
    testing_support::RecordingErrorSink errors;
    // One byte more than the limit. It is appended as blanks to a document that is otherwise well
    // formed, so the size alone is the reason for refusal in that case.
    const std::string big(ZarvoDataView::Internal::DataViewInternalsPrivate::kMaxDropDataBytes + 1, ' ');
    struct Case {
        const char* name;
        std::string data;
    };
    const std::vector<Case> cases = {
        {"malformed", "<TableData><Rows><Row><Cell><Value><String>z"},
        {"a document type",
         "<!DOCTYPE TableData [<!ENTITY e \"zz\">]><TableData><Rows><Row><Cell><Value><String>&e;</String></Value>"
         "</Cell></Row></Rows></TableData>"},
        {"too large", "<TableData><Rows><Row/></Rows></TableData>" + big},
        {"another document", "<Other><Rows><Row/></Rows></Other>"},
        {"a parent outside the rows", "<TableData><Rows><Row Parent=\"99\"/></Rows></TableData>"},
    };
    for (const Case& c : cases) {
        SetUp();
        // The item is built by hand instead of by doBeginDragItem, which lets each case choose the
        // raw row data that b receives.
        auto item = std::make_shared<fw::DragItem>(a->TrueWindow(), fw::Rect(0, 0, 10, 10));
        item->setPrivateRawData("rows", c.data);
        fw::DragItem::setRunner([&](QDrag& drag) {
            Deliver(drag.mimeData(), DropAt(b->NativeWidget(), QPoint(150, 70)));
            return Qt::CopyAction;
        });
        item->Drag();
        EXPECT_EQ(Texts(*b), (std::vector<std::string>{"b0", "b1", "b2", "b3", "b4", "b5"})) << c.name;
        // A refused drop must also close the gap that the drag-over opened in the target.
        EXPECT_TRUE(RendererState(*b).DraggingRows.empty()) << c.name;
    }
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(CellDragTest, ACellComingFromOutsideTheColumnsOrRowsWritesNothingThere) {
    testing_support::RecordingErrorSink errors;
    struct Case {
        const char* name;
        std::string data;
        // True for data that can be read but name a source place outside the grid: the target
        // still takes "q", and the exchange writes nothing back. False for data with no usable
        // cell, where the target keeps its value too.
        bool target;  // the target takes the dragged cell
    };
    auto cell = [](const char* row, const char* column) {
        return std::string("<cels><Cell row=\"") + row + "\" column=\"" + column +
               "\"><Value><String>q</String></Value></Cell></cels>";
    };
    const std::vector<Case> cases = {
        {"row -1", cell("-1", "0"), true},
        {"column -1", cell("2", "-1"), true},
        {"row past the end", cell("99", "0"), true},
        {"column past the end", cell("2", "7"), true},
        {"a huge row", cell("1e300", "0"), true},
        {"no number", cell("abc", "0"), true},
        {"malformed", "<cels><Cell", false},
        {"no cell", "<cels/>", false},
        {"a document type", "<!DOCTYPE cels><cels><Cell row=\"1\" column=\"0\"/></cels>", false},
    };
    for (const Case& c : cases) {
        // The call is virtual and runs the cell fixture's version, so each case starts in cell
        // mode with the second column filled.
        SetUp();
        // A drag of this very grid whose data say something else.
        b->DragCells = [&](const auto& item, const auto&) {
            // Replaces the cell data just before the drag runs. The selected cell is (1, 0) with
            // "b1", so finding "q" in the target shows that the drop went by these data and not by
            // the selection.
            item->setPrivateRawData("cels", c.data);
            return true;
        };
        b->store().ClearSelections();
        b->store().setSelected(1, 0, true);
        EditDragOf(*b).DraggingRowsImage = fw::Picture::Create(100, 20);
        fw::DragItem::setRunner([&](QDrag& drag) {
            Deliver(drag.mimeData(), DropAt(b->NativeWidget(), QPoint(150, 70)));
            return Qt::MoveAction;
        });
        ASSERT_TRUE(ViewState(*b).doBeginDragItem(false)) << c.name;
        // Looks at all twelve cells, so a value written at a wrong place shows up wherever it
        // lands. The one permitted change is (3, 1), the cell under (150, 70).
        for (std::int64_t r = 0; r < 6; ++r) {
            EXPECT_EQ(b->store().CellText(r, 0), "b" + std::to_string(r)) << c.name;
            const std::string second = r == 3 && c.target ? "q" : "b" + std::to_string(r) + "x";
            EXPECT_EQ(b->store().CellText(r, 1), second) << c.name << " row " << r;
        }
        EXPECT_EQ(b->store().Count(), 6) << c.name;
    }
    EXPECT_TRUE(errors.reports.empty());
}

// ---- Drag data -------------------------------------------------------------------------

TEST_F(ViewDragDropTest, PasswordCellsTravelEmpty) {
    a->store().setCellType(1, 1, 8);
    a->store().setCellValue(1, 1, fw::Variant("secret"));
    a->DragRows = [](const auto&, const auto&, bool&) { return true; };
    std::string text;
    fw::DragItem::setRunner([&](QDrag& drag) {
        carried = drag.mimeData()->data(QString::fromStdString(fw::DragItem::MimeTypeFor("rows"))).toStdString();
        // The plain text that travels beside the private row data is kept as well, because the
        // cell's value must be missing from both.
        text = drag.mimeData()->text().toStdString();
        return Qt::IgnoreAction;
    });
    a->store().setSelected(1, true);
    RendererState(*a).DraggingRows = {1};
    EditDragOf(*a).DraggingRowsImage = fw::Picture::Create(100, 20);
    ASSERT_TRUE(ViewState(*a).doBeginDragItem(false));
    // Finding the ordinary cell of the same row shows that the row was written at all; without
    // this check, empty data would pass the two checks below.
    EXPECT_NE(carried.find("a1"), std::string::npos);
    EXPECT_EQ(carried.find("secret"), std::string::npos);
    EXPECT_EQ(text.find("secret"), std::string::npos);

    // The second half repeats the check for cells, which travel in a format of their own. Both
    // cells of row 1 are selected, so "a1" must appear while the other value must not.
    PointerGestureOf(*a).CurrentDragItem.reset();
    SelectionOf(*a).SetCellMode(true);
    a->store().ClearSelections();
    a->store().setSelected(1, 0, true);
    a->store().setSelected(1, 1, true);
    a->DragCells = [](const auto&, const auto&) { return true; };
    EditDragOf(*a).DraggingRowsImage = fw::Picture::Create(100, 20);
    fw::DragItem::setRunner([&](QDrag& drag) {
        carried = drag.mimeData()->data(QString::fromStdString(fw::DragItem::MimeTypeFor("cels"))).toStdString();
        return Qt::IgnoreAction;
    });
    ASSERT_TRUE(ViewState(*a).doBeginDragItem(false));
    EXPECT_NE(carried.find("a1"), std::string::npos);
    EXPECT_EQ(carried.find("secret"), std::string::npos);
}

TEST_F(ViewDragDropTest, ADragStartsOnceAndNotWithoutAPicture) {
    a->DragRows = [](const auto&, const auto&, bool&) { return true; };
    a->store().setSelected(0, true);
    RendererState(*a).DraggingRows = {0};
    EditDragOf(*a).DraggingRowsImage = nullptr;
    EXPECT_FALSE(ViewState(*a).doBeginDragItem(false));
    // The picture is now present, so the item already held is what stops the second start. The
    // first attempt failed for the missing picture.
    PointerGestureOf(*a).CurrentDragItem = std::make_shared<fw::DragItem>();
    EditDragOf(*a).DraggingRowsImage = fw::Picture::Create(10, 10);
    EXPECT_FALSE(ViewState(*a).doBeginDragItem(false));
}

TEST_F(ViewDragDropTest, OnADoubleDensityDisplayThePictureIsHalvedAndCentredOnThePointer) {
    // With two pixels to a point, the picture of 800 by 120 becomes 400 by 60. Half of that, 200
    // and 30, is taken from the pointer's position to give the left and top edges.
    a->mBackingScale = 2;
    a->DragRows = [](const auto&, const auto&, bool&) { return true; };
    fw::DragItem::setRunner([](QDrag&) { return Qt::IgnoreAction; });
    a->store().setSelected(0, true);
    RendererState(*a).DraggingRows = {0};
    EditDragOf(*a).DraggingRowsImage = fw::Picture::Create(800, 120);
    ASSERT_TRUE(ViewState(*a).doBeginDragItem(false));
    // The item remains after the drag has ended, though the dragged rows and the picture are
    // cleared. This is why tests that drag twice from one grid reset it in between.
    ASSERT_NE(PointerGestureOf(*a).CurrentDragItem, nullptr);
    const fw::Rect bounds = PointerGestureOf(*a).CurrentDragItem->Bounds();
    EXPECT_EQ(bounds.Width, 400);
    EXPECT_EQ(bounds.Height, 60);
    EXPECT_EQ(bounds.Left, a->TrueWindow()->MouseX() - 200);
    EXPECT_EQ(bounds.Top, a->TrueWindow()->MouseY() - 30);
    EXPECT_EQ(PointerGestureOf(*a).CurrentDragItem->DragPicture().width(), 400);
    // The drag's state is cleared; the cancelled drag left every row.
    EXPECT_TRUE(RendererState(*a).DraggingRows.empty());
    EXPECT_EQ(EditDragOf(*a).DraggingRowsImage, nullptr);
    EXPECT_EQ(a->store().Count(), 6);
}

// ---- Edge scrolling and the gap animation ---------------------------------------------------

TEST_F(ViewDragDropTest, TheEdgeScrollAnswer) {
    struct Case {
        bool dragItem;
        std::int64_t columnDragged;
        bool autoscroll;
        std::int64_t x, y;
        // The expected answer of ViewEdgeScroll, where true means that the scrolling is held back.
        bool prevented;
    };
    const std::vector<Case> cases = {
        {true, 0, false, 10, -5, false},   // this grid's system drag always scrolls
        {false, 0, true, 10, -5, true},    // a column dragged above the grid
        {false, 0, true, 10, 500, true},   // ... or below it
        {false, 0, true, -5, 10, false},   // beside it the column drag scrolls
        {false, -1, true, 10, -5, false},  // wanted
        {false, -1, false, 10, -5, true},  // not wanted
    };
    for (const Case& c : cases) {
        // One grid serves all the cases. Each sets the three fields that matter, so nothing
        // carries over from the case before.
        PointerGestureOf(*a).CurrentDragItem = c.dragItem ? std::make_shared<fw::DragItem>() : nullptr;
        HeadingState(*a).ColumnDraggingIndex = c.columnDragged;
        PointerGestureOf(*a).ShouldAutoscroll = c.autoscroll;
        EXPECT_EQ(ViewState(*a).ViewEdgeScroll(c.x, c.y), c.prevented) << c.x << "," << c.y;
    }
    PointerGestureOf(*a).CurrentDragItem = nullptr;
    HeadingState(*a).ColumnDraggingIndex = -1;
    EditDragOf(*a).DraggingRowsImage = fw::Picture::Create(10, 10);
    // Leaving across the top keeps the picture of the dragged rows, while x = 400, well past the
    // columns' end at 200, drops it. ShouldAutoscroll is still false from the last case in both
    // calls.
    ViewState(*a).ViewEdgeScroll(10, -5);
    EXPECT_NE(EditDragOf(*a).DraggingRowsImage, nullptr);
    ViewState(*a).ViewEdgeScroll(400, 10);
    EXPECT_EQ(EditDragOf(*a).DraggingRowsImage, nullptr);
}

TEST_F(ViewDragDropTest, TheGapAnimationLastsAsLongAsTheFactorSays) {
    // Time stands still except when AdvanceMs moves it, so the cases can test the last millisecond
    // of the animation exactly.
    fw::ScopedVirtualScheduler clock;
    struct Case {
        double factor;
        double atMs;
        bool running;
    };
    // The movement lasts 224 ms times the factor: 0.5 ends at 112 and 1 ends at 224, and one
    // millisecond earlier both still run. A factor of 0 finishes on the first step with no time
    // passed.
    const std::vector<Case> cases = {{0, 0, false}, {0.5, 111, true}, {0.5, 112, false}, {1, 223, true}, {1, 224, false}};
    for (const Case& c : cases) {
        AnimationsOf(*a).manimationDuration = c.factor;
        EditDragOf(*a).DraggingRowsImage = fw::Picture::Create(10, 40);
        RendererState(*a).DraggingRowsImageSpace = 40;
        EditDragOf(*a).DropInsertionAfterRow = 1;
        // Taken anew in each case because the clock keeps the time advanced by earlier ones; an
        // old start time would make the animation look finished too soon.
        PointerGestureOf(*a).DragRowAnimationStartTime = fw::Microseconds();
        AnimationsOf(*a).DragRowAnimationTimer = true;
        RendererState(*a).DragRowAnimationPercent = 0;
        clock.AdvanceMs(c.atMs);
        ViewState(*a).HandleTimer_DragRowAnimation();
        EXPECT_EQ(AnimationsOf(*a).DragRowAnimationTimer, c.running) << c.factor << " " << c.atMs;
        if (c.running) {
            // One millisecond before the end the share is close to 1 but must not reach it. On the
            // final step it is set to exactly 1 and the timer flag is cleared.
            EXPECT_GT(RendererState(*a).DragRowAnimationPercent, 0.9);
            EXPECT_LT(RendererState(*a).DragRowAnimationPercent, 1);
        } else {
            EXPECT_EQ(RendererState(*a).DragRowAnimationPercent, 1);
        }
    }
    // Without a gap the step ends the movement and leaves the timer alone.
    EditDragOf(*a).DropInsertionAfterRow = -2;
    AnimationsOf(*a).DragRowAnimationTimer = true;
    ViewState(*a).HandleTimer_DragRowAnimation();
    EXPECT_EQ(RendererState(*a).DragRowAnimationPercent, 1);
    EXPECT_TRUE(AnimationsOf(*a).DragRowAnimationTimer);
}

}  // namespace
