// The drag gesture on the content: cell drags, the start of column and row
// drags, drag selection.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/HeadingStrip.h"
#include "grid/view/InputControllerHost.h"

namespace ZarvoDataView::Internal {

namespace {

std::int64_t Trunc(double v) { return static_cast<std::int64_t>(v); }

// Above this many rows changed by one drag-selection step the row pictures
// are dropped at once and the view is painted again (only the visible rows
// are drawn) instead of repainting row by row.
constexpr std::int64_t kRowByRowRepaintLimit = 512;

}  // namespace

// A pointer movement of a press the content took (content points).
void DataViewInternalsPrivate::ViewMouseDragScrollingLayer(double x, double y) {
    // ---- guards ----
    const bool insideHold = gesture_.ClickAndHoldRect && DataViewInternalsPrivate::RectHoldsPoint(*gesture_.ClickAndHoldRect, Trunc(x), Trunc(y));
    // A press on a check box or a disclosure triangle acts on the release.
    if (gesture_.LastClickedCheckbox || gesture_.LastClickedDisclosure) return;
    if (!insideHold) {
        gesture_.LastClickedPopup.reset();
        renderer_->SetPopupOpen(false);
    }
    // A system drag this grid started tracks the pointer itself.
    if (gesture_.CurrentDragItem) return;
    if (gesture_.DragInLockedCol) x = x - q->ScrollPositionX() / q->mZoom;
    gesture_.inDoubleClick = false;
    if (y == static_cast<double>(gesture_.DragY) && x == static_cast<double>(heading_->DragPointerX())) return;
    gesture_.DragY = Trunc(y);
    heading_->SetDragPointerX(Trunc(x));
    AdjustContainers(-1000, -1000, false, false);

    // ---- the owner took the cell's click: only its drags are reported ----
    if (gesture_.DragCell) {
        const fw::Rect rect = Calculate_RectFromCell(gesture_.DragCell->row, DisplayColumn(gesture_.DragCell->column), false, false);
        ZarvoRaise(q->CellMouseDrag, gesture_.DragCell->row, q->mapColumnGet(DisplayColumn(gesture_.DragCell->column)).value,
                   Trunc(x - static_cast<double>(rect.Left)), Trunc(y - static_cast<double>(rect.Top)));
        return;
    }

    // ---- a heading dragged among the columns ----
    if (iAllowColumnReorder && heading_->DragColumnStep(x, y)) return;

    // ---- the start of a row drag ----
    const bool canDrag = properties_.Settings().mEnableDrag || mEnableDragReorder;
    if (canDrag && gesture_.LastClickedCell && q->iRowIsGroup(gesture_.LastClickedCell->row) && renderer_->DragRows().empty()) {
        // A group row travels alone and collapsed; the drop restores it.
        const std::int64_t row = gesture_.LastClickedCell->row;
        gesture_.ExpandGroupOnDrop = q->iRowExpanded(row);
        q->setiRowExpanded(row, false);
        renderer_->SetDragRows({row});
        HoldingTimer->setMode(0);
        HoldingMouse(false);
        q->Invalidate();
        return;
    }
    gesture_.PreventDoubleClick = true;
    if (canDrag && gesture_.DidClickInSelection && renderer_->DragRows().empty()) {
        gesture_.DidClickInSelection = false;
        HoldingTimer->setMode(0);
        HoldingMouse(false);
        return;
    }
    if (!renderer_->DragRows().empty()) {
        DragRowsStep(x, y);
        return;
    }

    // ---- other drags: the pointer moved before the hold time ----
    HoldingTimer->setMode(0);
    if (heading_->DragResizeStep(x, y)) return;
    if (!SelectsRanges(SelectionTypeOf(properties_.Settings().mSelectionType)) || !gesture_.LastClickedCell) return;
    if (mCellSelectionMode)
        DragSelectCells(x, y);
    else
        DragSelectRows(x, y);
}

// The cell under the pointer (content points) for drag selection, inside the
// grid's rows and columns (a point above the rows counts as the first row,
// one below the last as the last row, one right of the last column as the
// last column); nothing without rows, columns or a cell there.
OptionalCell DataViewInternalsPrivate::DragSelectionCell(double x, double y) {
    OptionalCell cell = Find_CellFromXY(Trunc(x), Trunc(y), true, true);
    if (!cell) return std::nullopt;
    const std::int64_t rows = q->Store().Count();
    const std::int64_t columns = q->Store().ColumnCount();
    if (rows <= 0 || columns <= 0) return std::nullopt;
    cell->row = std::clamp<std::int64_t>(cell->row, 0, rows - 1);
    cell->column = std::clamp<std::int64_t>(cell->column, 0, columns - 1);
    return cell;
}

// One step of drag selection of cells (the rectangle from the anchor
// selected anew) and of rows (only the rows that change are touched).
void DataViewInternalsPrivate::DragSelectCells(double x, double y) {
    const OptionalCell cell = DragSelectionCell(x, y);
    if (!cell) return;
    if (gesture_.LastDragCell && *gesture_.LastDragCell == *cell) return;
    GridCell anchor = *gesture_.LastClickedCell;
    if (*cell == anchor) return;
    DataSource& store = q->MutableStore();
    anchor.row = std::clamp<std::int64_t>(anchor.row, 0, store.Count() - 1);
    anchor.column = std::clamp<std::int64_t>(anchor.column, 0, store.ColumnCount() - 1);

    // The rectangle from the anchor to the cell is selected anew.
    q->iClearSelections();
    const std::int64_t r0 = std::min(anchor.row, cell->row), r1 = std::max(anchor.row, cell->row);
    const std::int64_t c0 = std::min(anchor.column, cell->column), c1 = std::max(anchor.column, cell->column);
    const bool rowByRow = r1 - r0 < kRowByRowRepaintLimit;
    for (std::int64_t r = r0; r <= r1; ++r) {
        for (std::int64_t c = c0; c <= c1; ++c) store.setSelected(r, c, true);
        if (rowByRow) q->InvalidateRowImmediatly(r);
    }
    if (!rowByRow) {
        renderer_->DropRowCaches(RowCaches::Segments);
        q->Invalidate();
    }
    gesture_.LastDragCell = cell;
    gesture_.ShouldAutoscroll = true;
    q->setFocusedCell(cell);
    q->fw::Canvas::Invalidate(true);
}

void DataViewInternalsPrivate::DragSelectRows(double x, double y) {
    const OptionalCell cell = DragSelectionCell(x, y);
    if (!cell) return;
    if (gesture_.LastDragCell && gesture_.LastDragCell->row == cell->row) return;
    DataSource& store = q->MutableStore();
    const std::int64_t anchor = std::clamp<std::int64_t>(gesture_.LastClickedCell->row, 0, store.Count() - 1);
    const std::int64_t lo = std::min(anchor, cell->row), hi = std::max(anchor, cell->row);

    // The rows whose selection may change. After a step of this gesture
    // that left the selection as it is now, only the rows between the old
    // and the new range can; otherwise every selected row outside the range
    // and every row of it.
    std::vector<std::int64_t> toDeselect;
    std::vector<std::pair<std::int64_t, std::int64_t>> toSelect;  // ranges of rows
    if (gesture_.LastDragCell && DragSelectionCount == store.SelectionCount()) {
        const std::int64_t olo = std::min(anchor, gesture_.LastDragCell->row), ohi = std::max(anchor, gesture_.LastDragCell->row);
        for (std::int64_t r = olo; r <= std::min(ohi, lo - 1); ++r) toDeselect.push_back(r);
        for (std::int64_t r = std::max(olo, hi + 1); r <= ohi; ++r) toDeselect.push_back(r);
        if (lo < olo) toSelect.emplace_back(lo, std::min(hi, olo - 1));
        if (hi > ohi) toSelect.emplace_back(std::max(lo, ohi + 1), hi);
    } else {
        for (std::int64_t r : store.SelectedRows(false))
            if (r < lo || r > hi) toDeselect.push_back(r);
        toSelect.emplace_back(lo, hi);
    }

    std::vector<std::int64_t> changed;
    for (std::int64_t r : toDeselect) {
        if (!store.Selected(r)) continue;
        store.setSelected(r, false);
        changed.push_back(r);
    }
    for (const auto& [from, to] : toSelect) {
        for (std::int64_t r = from; r <= to; ++r) {
            if (store.Selected(r)) continue;
            store.setSelected(r, true);
            if (store.Selected(r)) changed.push_back(r);  // the store refuses some rows
        }
    }
    const bool rowByRow = static_cast<std::int64_t>(changed.size()) <= kRowByRowRepaintLimit;
    for (std::int64_t r : changed) {
        if (rowByRow) q->InvalidateRowImmediatly(r);
        doRaiseChangeEvent();
    }
    if (!rowByRow) {
        renderer_->DropRowCaches(RowCaches::Segments);
        q->Invalidate();
    }
    q->fw::Canvas::Invalidate(true);
    gesture_.LastDragCell = cell;
    DragSelectionCount = store.SelectionCount();
    q->setFocusedCell(std::nullopt);
    gesture_.ShouldAutoscroll = true;
}

}  // namespace ZarvoDataView::Internal
