// Picking rows up by press-and-hold and reordering them inside the grid: the
// pick-up, the insertion line and drop parent that follow the pointer, and
// the drop at the release.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridRenderer.h"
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
void DataViewInternals::HandleTimer_HoldingMouse(TimerKRM&) { HoldingMouse(true); }

// The press-and-hold pick-up (the hold timer's action with `byTimer`;
// the drag gesture calls it at once): gathers the rows to drag, then
// starts a system drag (after the hold time, or with reordering off) or
// a reorder inside the grid (the rows picked up in the store).
void DataViewInternals::HoldingMouse(bool byTimer) {
    if (!d_->iDataSource) return;
    DataSource& store = MutableStore();
    d_->gesture_.DidClickInSelection = false;
    if (!d_->gesture_.LastClickedCell) return;
    GridRenderer& renderer = *d_->renderer_;
    if (renderer.DragRows().empty() && store.SelectionCount() == 0) return;

    // The rows to drag: a group row alone, else the selected rows with
    // their descendants, ascending.
    const std::int64_t clicked = d_->gesture_.LastClickedCell->row;
    const bool group = iRowIsGroup(clicked);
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
    const double heading = static_cast<double>(Calculate_HeadingSpace(true)) / lZoom;
    std::int64_t grabOffset = renderer.DragGrabOffset();
    std::int64_t above = 0;
    for (std::int64_t row : dragged) {
        if (row == clicked) {
            const double depth = static_cast<double>(above + d_->gesture_.downy) - (static_cast<double>(RowTop(clicked)) + heading);
            grabOffset = Trunc(depth * mZoom);
            if (grabOffset > kMaxGrabOffset) grabOffset = kFallbackGrabOffset;
            break;
        }
        above += RowHeightBase(row, false);
    }
    renderer.BeginRowDrag(std::move(dragged), grabOffset);

    // The live container under the pointer leaves its cell.
    if (d_->gesture_.MousingCell) {
        if (const ContainerRef live = LiveContainer(store.CellContainer(d_->gesture_.MousingCell->row, d_->gesture_.MousingCell->column))) {
            AdjustContainer(-1, DisplayColumn(-1), live, true, false);
            InvalidateRowImmediatly(d_->gesture_.MousingCell->row);
            Refresh();
        }
    }

    if (!renderer.DragRows().empty()) Clear_CachedRowsBetween(renderer.DragRows().front(), renderer.DragRows().back());

    // A system drag after the hold time, or at once when rows cannot be
    // reordered inside the grid.
    if (d_->settings.mEnableDrag && (byTimer || !d_->mEnableDragReorder)) {
        Render_DraggingRows(true);
        doBeginDragItem(false);
        d_->editDrag.DraggingRowsImage.reset();
        renderer.EndRowDrag();
        d_->gesture_.LastClickedCell.reset();
        return;
    }
    // Cells are not reordered; nothing stays gathered for the drag steps.
    if (d_->mCellSelectionMode || !d_->mEnableDragReorder || renderer.DragRows().empty()) {
        renderer.ClearDragRows();
        return;
    }

    // ---- a reorder inside the grid ----
    d_->ClearSortIndicator();
    d_->gesture_.DragIsOut = false;
    d_->gesture_.lasttopofdrag = Trunc(static_cast<double>(RowTop(renderer.DragRows().front())) +
                          static_cast<double>(Calculate_HeadingSpace(true)) / mZoom);
    if (group)
        store.pickUpGroup(clicked);
    else
        store.pickUpSelectedRows();
    if (const std::int64_t parent = store.RowParent(clicked); parent > -1)
        Calculate_CheckState(parent, DisplayColumn(0));
    if (store.hasRowHeights()) {
        d_->coverage_.gridLineRects.clear();
        reset_rowtops(0);
    }
    Render_DraggingRows(false);
    d_->gesture_.lastheightofdrag = d_->editDrag.DraggingRowsImage ? Trunc(d_->editDrag.DraggingRowsImage->Height() / mZoom) : 0;
    renderer.SetRowReordering(true);
    FindAllSpannedCells();

    // The first insertion line: above the block's top row when the block's
    // top lies in that row's upper half, then above the picked-up rows.
    const double t = static_cast<double>(d_->gesture_.DragY) - static_cast<double>(renderer.DragGrabOffset()) / lZoom - heading;
    std::int64_t line = std::min(store.Count() - 1, RowFromY(Trunc(t), true));
    if (line >= 0 && static_cast<double>(RowHeightBase(line, false)) / 2 > t - static_cast<double>(RowTop(line)))
        --line;
    while (line > -1 && store.Selected(line)) --line;
    d_->editDrag.DropInsertionAfterRow = std::max<std::int64_t>(line, -1);

    AdjustScrollingLayerSize();
    Invalidate();
}

// The line below `line` moved past the rows that belong to a folder, to the
// next place at the top level (whole top-level blocks at a time where the
// store keeps descendants under their folder).
std::int64_t DataViewInternals::LineAtTopLevel(std::int64_t line) {
    const DataSource& store = Store();
    const std::int64_t last = iListCount() - 1;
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
void DataViewInternals::DragRowsStep(double x, double y) {
    const DataSource& store = Store();
    std::int64_t previousLine = d_->editDrag.DropInsertionAfterRow;
    const std::int64_t previousParent = ParentForDrag();
    setParentForDrag(-1);

    // The insertion line from the top of the dragged block.
    const double Z = lZoom;
    const double H = static_cast<double>(Calculate_HeadingSpace(true));
    const double t = y - static_cast<double>(d_->renderer_->DragGrabOffset()) / Z - H / Z;
    std::int64_t line = std::min(store.Count() - 1, RowFromY(Trunc(t), true));
    if (line >= 0 && static_cast<double>(RowHeightBase(line, false)) / 2 > t - static_cast<double>(RowTop(line)))
        --line;

    const std::int64_t px = Trunc(x), py = Trunc(y);
    const bool inside = 0 < px && px < ScrollingLayerWidth() && 0 < py && py < ScrollingLayerHeight();
    if (!inside) {
        d_->gesture_.DragIsOut = true;
        line = -2;
        setParentForDrag(-2);
        Render_DraggingRows(true);
        AdjustScrollingLayerSize();
        d_->editDrag.DropInsertionAfterRow = line;
        // With drags out allowed the rows travel on as a system drag.
        if (d_->settings.mEnableDrag && doBeginDragItem(true)) return;
    } else {
        if (d_->gesture_.DragIsOut) {
            // Back inside: the line is placed without an animation.
            Invalidate();
            d_->gesture_.DragIsOut = false;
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
    d_->editDrag.DropInsertionAfterRow = line;

    // The line's move is animated from where it was.
    if (previousLine < 0) {
        d_->renderer_->MoveDragGap(0.0, 1.0);
    } else if (previousLine != line) {
        d_->gesture_.DragRowAnimationStartTime = fw::Microseconds();
        d_->renderer_->MoveDragGap(previousLine < line ? 1.0 : -1.0, 0.0);
        d_->animations.DragRowAnimationTimer = true;
    }
    d_->gesture_.ShouldAutoscroll = true;

    // The gap the block opens at the line.
    d_->gesture_.lasttopofdrag = Trunc(static_cast<double>(RowTop(line)) + H / mZoom);
    d_->gesture_.lastheightofdrag =
        d_->editDrag.DraggingRowsImage
            ? Trunc(d_->editDrag.DraggingRowsImage->Height() / Z + static_cast<double>(RowHeightBase(line, false)) +
                    static_cast<double>(EffectiveRowHeight(line + 1, false, {}, {}, -1)))
            : 0;

    // The folder the rows would join.
    if (x > kTopLevelZone && !store.PickedUpGroup) setParentForDrag(store.ParentForDropAtRow(line + 1));

    if (previousParent > -1 && previousParent != ParentForDrag()) InvalidateRowImmediatly(previousParent);
    if (ParentForDrag() > -1) InvalidateRowImmediatly(ParentForDrag());
    Invalidate();
}

// The end of a row reorder at the release (content points).
void DataViewInternals::ReleaseRowReorder(double x, double y) {
    d_->renderer_->SetRowReordering(false);
    const std::vector<std::int64_t>& dragged = d_->DragRows();
    DataSource& store = MutableStore();
    const bool outside = x < 0 || y < 0 || x > static_cast<double>(ScrollingLayerWidth()) ||
                         y > static_cast<double>(ScrollingLayerHeight());
    // A group row put back where it was opens again as it was.
    const auto restore = [&] {
        store.CancelRowPickup(false);
        if (store.PickedUpGroup && dragged.size() == 1 && iRowIsGroup(dragged.front()))
            setiRowExpanded(dragged.front(), d_->gesture_.ExpandGroupOnDrop);
    };
    if (outside) {
        // Let go outside the grid: the rows go back where they were.
        restore();
    } else if (ZarvoRaise(DragReorderRows, false, dragged, d_->editDrag.DropInsertionAfterRow + 1)) {
        // The owner moved the rows; any it left picked up are shown again.
        iClearSelections();
        if (!store.PickedUpRows().empty()) store.CancelRowPickup(false);
    } else if (!d_->gesture_.LastClickedCell || d_->editDrag.DropInsertionAfterRow == -2) {
        // No drop place: the rows go back where they were.
        restore();
    } else {
        const bool intoFolder = x > kTopLevelZone && !store.PickedUpGroup;
        const std::int64_t row = store.InsertPickedUpRowsAt(d_->editDrag.DropInsertionAfterRow + 1, intoFolder);
        if (row >= 0) {
            const std::int64_t parent = store.RowParent(row);
            if (iColumnType(mapColumnGet(DisplayColumn(0))) == 2 && parent > -1)
                Calculate_CheckState(parent, DisplayColumn(0));
            if (iRowIsGroup(row)) setiRowExpanded(row, d_->gesture_.ExpandGroupOnDrop);
        }
    }

    // Clean-up.
    d_->ClearDragRows();
    reset_rowtops(0);
    d_->editDrag.DraggingRowsImage.reset();
    d_->gesture_.LastClickedCell.reset();
    d_->editDrag.DropInsertionAfterRow = -2;
    d_->gesture_.DragIsOut = false;
    d_->gesture_.ShouldAutoscroll = false;
    setParentForDrag(-1);
    FindAllCellOverlaps();
    FindAllSpannedCells();
    ZarvoRaise(Change);
    InvalidateAllCells();
    AdjustScrollingLayerSize();
    Invalidate();
}

}  // namespace ZarvoDataView::Internal
