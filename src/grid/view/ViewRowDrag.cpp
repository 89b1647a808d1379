// Picking rows up by press-and-hold and reordering them inside the grid: the
// pick-up, the insertion line and drop parent that follow the pointer, and
// the drop at the release.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/CellContainerPlacing.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridChecks.h"
#include "grid/view/GridSelection.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/HeadingStripFace.h"
#include "platform/core/Scheduler.h"
#include "support/TimerKRM.h"

namespace ZarvoDataView::Internal {

namespace {

std::int64_t Trunc(double v) { return static_cast<std::int64_t>(v); }

// A pointer within this many content points of the grid's left edge drops
// rows at the top level, never into a folder.
constexpr double kTopLevelZone = 15;

// A distance from the top of the dragged block to the pointer above this
// (view points) is taken as this fallback.
constexpr std::int64_t kMaxGrabOffset = 1000;
constexpr std::int64_t kFallbackGrabOffset = 200;

}  // namespace

// The press-and-hold timer's action.
void DataViewInternalsPrivate::HandleTimer_HoldingMouse(TimerKRM&) { HoldingMouse(true); }

// The press-and-hold pick-up (the hold timer's action with `byTimer`;
// the drag gesture calls it at once): gathers the rows to drag, then
// starts a system drag (after the hold time, or with reordering off) or
// a reorder inside the grid (the rows picked up in the store).
void DataViewInternalsPrivate::HoldingMouse(bool byTimer) {
    if (!iDataSource) return;
    DataSource& store = q->MutableStore();
    gesture_.DidClickInSelection = false;
    if (!gesture_.LastClickedCell) return;
    GridRendererFace& renderer = *renderer_;
    if (renderer.DragRows().empty() && store.SelectionCount() == 0) return;

    // The rows to drag: a group row alone, else the selected rows with
    // their descendants, ascending.
    const std::int64_t clicked = gesture_.LastClickedCell->row;
    const bool group = q->iRowIsGroup(clicked);
    std::vector<std::int64_t> dragged = renderer.DragRows();
    if (group) {
        dragged.assign(1, clicked);
    } else {
        const std::vector<std::int64_t> rows = store.SelectedRows(true);
        dragged.insert(dragged.end(), rows.begin(), rows.end());
    }
    std::sort(dragged.begin(), dragged.end());
    dragged.erase(std::unique(dragged.begin(), dragged.end()), dragged.end());

    // Where the pointer holds the block: the rows above the clicked one
    // plus the press's depth into the clicked row, in view points.
    const double heading = static_cast<double>(q->Calculate_HeadingSpace(true)) / q->lZoom;
    std::int64_t grabOffset = renderer.DragGrabOffset();
    std::int64_t above = 0;
    for (std::int64_t row : dragged) {
        if (row == clicked) {
            const double depth = static_cast<double>(above + gesture_.downy) - (static_cast<double>(rows_.RowTop(clicked)) + heading);
            grabOffset = Trunc(depth * q->mZoom);
            if (grabOffset > kMaxGrabOffset) grabOffset = kFallbackGrabOffset;
            break;
        }
        above += rows_.RowHeightBase(row, false);
    }
    renderer.BeginRowDrag(std::move(dragged), grabOffset);

    // The live container under the pointer leaves its cell.
    if (gesture_.MousingCell) {
        if (const ContainerRef live = containerPlacing_->LiveContainer(store.CellContainer(gesture_.MousingCell->row, gesture_.MousingCell->column))) {
            containerPlacing_->AdjustContainer(-1, DisplayColumn(-1), live, true, false);
            q->InvalidateRowImmediatly(gesture_.MousingCell->row);
            q->Refresh();
        }
    }

    if (!renderer.DragRows().empty()) renderer_->DropCachedRows(renderer.DragRows().front(), renderer.DragRows().back());

    // A system drag after the hold time, or at once when rows cannot be
    // reordered inside the grid.
    const ViewSettings& settings = properties_.Settings();
    if (settings.mEnableDrag && (byTimer || !settings.mEnableDragReorder)) {
        q->Render_DraggingRows(true);
        doBeginDragItem(false);
        editDrag.DraggingRowsImage.reset();
        renderer.EndRowDrag();
        gesture_.LastClickedCell.reset();
        return;
    }
    // Cells are not reordered; nothing stays gathered for the drag steps.
    if (selection_->CellMode() || !settings.mEnableDragReorder || renderer.DragRows().empty()) {
        renderer.ClearDragRows();
        return;
    }

    // ---- a reorder inside the grid ----
    heading_->ClearSortIndicator();
    gesture_.DragIsOut = false;
    gesture_.lasttopofdrag = Trunc(static_cast<double>(rows_.RowTop(renderer.DragRows().front())) +
                          static_cast<double>(q->Calculate_HeadingSpace(true)) / q->mZoom);
    if (group)
        store.pickUpGroup(clicked);
    else
        store.pickUpSelectedRows();
    if (const std::int64_t parent = store.RowParent(clicked); parent > -1)
        checks_->Calculate_CheckState(parent, DisplayColumn(0));
    if (store.hasRowHeights()) {
        coverage_.gridLineRects.clear();
        rows_.reset_rowtops(0);
    }
    q->Render_DraggingRows(false);
    gesture_.lastheightofdrag = editDrag.DraggingRowsImage ? Trunc(editDrag.DraggingRowsImage->Height() / q->mZoom) : 0;
    renderer.SetRowReordering(true);
    FindAllSpannedCells();

    // The first insertion line: above the block's top row when the block's
    // top lies in that row's upper half, then above the picked-up rows.
    const double t = static_cast<double>(gesture_.DragY) - static_cast<double>(renderer.DragGrabOffset()) / q->lZoom - heading;
    std::int64_t line = std::min(store.Count() - 1, rows_.RowFromY(Trunc(t), true));
    if (line >= 0 && static_cast<double>(rows_.RowHeightBase(line, false)) / 2 > t - static_cast<double>(rows_.RowTop(line)))
        --line;
    while (line > -1 && store.Selected(line)) --line;
    editDrag.DropInsertionAfterRow = std::max<std::int64_t>(line, -1);

    geometry_->AdjustScrollingLayerSize();
    q->Invalidate();
}

// The line below `line` moved past the rows that belong to a folder, to the
// next place at the top level (whole top-level blocks at a time where the
// store keeps descendants under their folder).
std::int64_t DataViewInternalsPrivate::LineAtTopLevel(std::int64_t line) {
    const DataSource& store = q->Store();
    const std::int64_t last = q->iListCount() - 1;
    while (line < last && store.RowParent(line + 1) > -1) {
        if (!store.iHierarchical) {
            ++line;
            continue;
        }
        std::int64_t top = line + 1;
        for (std::int64_t p = store.RowParent(top); p > -1; p = store.RowParent(top)) top = p;
        line = std::max(line + 1, std::min(last, top + store.DeepChildCount(top)));
    }
    return line;
}

// One step of rows being dragged inside the grid: the insertion line,
// the drop parent, leaving the content.
void DataViewInternalsPrivate::DragRowsStep(double x, double y) {
    const DataSource& store = q->Store();
    std::int64_t previousLine = editDrag.DropInsertionAfterRow;
    const std::int64_t previousParent = rows_.ParentForDrag();
    rows_.setParentForDrag(-1);

    // The insertion line from the top of the dragged block.
    const double Z = q->lZoom;
    const double H = static_cast<double>(q->Calculate_HeadingSpace(true));
    const double t = y - static_cast<double>(renderer_->DragGrabOffset()) / Z - H / Z;
    std::int64_t line = std::min(store.Count() - 1, rows_.RowFromY(Trunc(t), true));
    if (line >= 0 && static_cast<double>(rows_.RowHeightBase(line, false)) / 2 > t - static_cast<double>(rows_.RowTop(line)))
        --line;

    const std::int64_t px = Trunc(x), py = Trunc(y);
    const bool inside = 0 < px && px < q->ScrollingLayerWidth() && 0 < py && py < q->ScrollingLayerHeight();
    if (!inside) {
        gesture_.DragIsOut = true;
        line = -2;
        rows_.setParentForDrag(-2);
        q->Render_DraggingRows(true);
        geometry_->AdjustScrollingLayerSize();
        editDrag.DropInsertionAfterRow = line;
        // With drags out allowed the rows travel on as a system drag.
        if (properties_.Settings().mEnableDrag && doBeginDragItem(true)) return;
    } else {
        if (gesture_.DragIsOut) {
            // Back inside: the line is placed without an animation.
            q->Invalidate();
            gesture_.DragIsOut = false;
            previousLine = -1;
        }
        // Nothing lies above "before the first row".
        line = std::max<std::int64_t>(line, -1);
        // The picked-up rows are hidden while they travel: the line passes
        // over them.
        while (line > -1 && store.Selected(line) && store.RowHidden(line, false)) --line;
        // Near the left edge, and for a group, the drop lands at the top
        // level.
        if (store.PickedUpGroup || x <= kTopLevelZone) line = LineAtTopLevel(line);
    }
    editDrag.DropInsertionAfterRow = line;

    // The line's move is animated from where it was.
    if (previousLine < 0) {
        renderer_->MoveDragGap(0.0, 1.0);
    } else if (previousLine != line) {
        gesture_.DragRowAnimationStartTime = fw::Microseconds();
        renderer_->MoveDragGap(previousLine < line ? 1.0 : -1.0, 0.0);
        animations.DragRowAnimationTimer = true;
    }
    gesture_.ShouldAutoscroll = true;

    // The gap the block opens at the line.
    gesture_.lasttopofdrag = Trunc(static_cast<double>(rows_.RowTop(line)) + H / q->mZoom);
    gesture_.lastheightofdrag =
        editDrag.DraggingRowsImage
            ? Trunc(editDrag.DraggingRowsImage->Height() / Z + static_cast<double>(rows_.RowHeightBase(line, false)) +
                    static_cast<double>(rows_.EffectiveRowHeight(line + 1, false, {}, {}, -1)))
            : 0;

    // The folder the rows would join.
    if (x > kTopLevelZone && !store.PickedUpGroup) rows_.setParentForDrag(store.ParentForDropAtRow(line + 1));

    if (previousParent > -1 && previousParent != rows_.ParentForDrag()) q->InvalidateRowImmediatly(previousParent);
    if (rows_.ParentForDrag() > -1) q->InvalidateRowImmediatly(rows_.ParentForDrag());
    q->Invalidate();
}

// The end of a row reorder at the release (content points).
void DataViewInternalsPrivate::ReleaseRowReorder(double x, double y) {
    renderer_->SetRowReordering(false);
    const std::vector<std::int64_t>& dragged = renderer_->DragRows();
    DataSource& store = q->MutableStore();
    const bool outside = x < 0 || y < 0 || x > static_cast<double>(q->ScrollingLayerWidth()) ||
                         y > static_cast<double>(q->ScrollingLayerHeight());
    // A group row put back where it was opens again as it was.
    const auto restore = [&] {
        store.CancelRowPickup(false);
        if (store.PickedUpGroup && dragged.size() == 1 && q->iRowIsGroup(dragged.front()))
            q->setiRowExpanded(dragged.front(), gesture_.ExpandGroupOnDrop);
    };
    if (outside) {
        // Let go outside the grid: the rows go back where they were.
        restore();
    } else if (ZarvoRaise(q->DragReorderRows, false, dragged, editDrag.DropInsertionAfterRow + 1)) {
        // The owner moved the rows; any it left picked up are shown again.
        q->iClearSelections();
        if (!store.PickedUpRows().empty()) store.CancelRowPickup(false);
    } else if (!gesture_.LastClickedCell || editDrag.DropInsertionAfterRow == -2) {
        // No drop place: the rows go back where they were.
        restore();
    } else {
        const bool intoFolder = x > kTopLevelZone && !store.PickedUpGroup;
        const std::int64_t row = store.InsertPickedUpRowsAt(editDrag.DropInsertionAfterRow + 1, intoFolder);
        if (row >= 0) {
            const std::int64_t parent = store.RowParent(row);
            if (q->iColumnType(q->mapColumnGet(DisplayColumn(0))) == 2 && parent > -1)
                checks_->Calculate_CheckState(parent, DisplayColumn(0));
            if (q->iRowIsGroup(row)) q->setiRowExpanded(row, gesture_.ExpandGroupOnDrop);
        }
    }

    // Clean-up.
    renderer_->ClearDragRows();
    rows_.reset_rowtops(0);
    editDrag.DraggingRowsImage.reset();
    gesture_.LastClickedCell.reset();
    editDrag.DropInsertionAfterRow = -2;
    gesture_.DragIsOut = false;
    gesture_.ShouldAutoscroll = false;
    rows_.setParentForDrag(-1);
    FindAllCellOverlaps();
    FindAllSpannedCells();
    ZarvoRaise(q->Change);
    q->InvalidateAllCells();
    geometry_->AdjustScrollingLayerSize();
    q->Invalidate();
}

}  // namespace ZarvoDataView::Internal
