// The drag gesture on the content: cell drags, the start of column and row
// drags, drag selection.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/CellContainerPlacing.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/GridSelection.h"
#include "grid/view/HeadingStripFace.h"
#include "grid/view/InputControllerHost.h"

namespace ZarvoDataView::Internal {

namespace {

std::int64_t Trunc(double v) { return static_cast<std::int64_t>(v); }

}  // namespace

// A pointer movement of a press the content took (content points).
void DataViewInternalsPrivate::ViewMouseDragScrollingLayer(double x, double y) {
    // ---- guards ----
    const bool insideHold = gesture_.ClickAndHoldRect && GridSelection::RectHoldsPoint(*gesture_.ClickAndHoldRect, Trunc(x), Trunc(y));
    // A press on a check box or a disclosure triangle acts on the release.
    if (selection_->PressedCheckBox() || selection_->PressedDisclosure()) return;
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
    containerPlacing_->AdjustContainers(-1000, -1000, false, false);

    // ---- the owner took the cell's click: only its drags are reported ----
    if (gesture_.DragCell) {
        const fw::Rect rect = geometry_->Calculate_RectFromCell(gesture_.DragCell->row, DisplayColumn(gesture_.DragCell->column), false, false);
        ZarvoRaise(q->CellMouseDrag, gesture_.DragCell->row, q->mapColumnGet(DisplayColumn(gesture_.DragCell->column)).value,
                   Trunc(x - static_cast<double>(rect.Left)), Trunc(y - static_cast<double>(rect.Top)));
        return;
    }

    // ---- a heading dragged among the columns ----
    if (iAllowColumnReorder && heading_->DragColumnStep(x, y)) return;

    // ---- the start of a row drag ----
    const ViewSettings& settings = properties_.Settings();
    const bool canDrag = settings.mEnableDrag || settings.mEnableDragReorder;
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
    if (selection_->DragSelectTo(x, y, *gesture_.LastClickedCell)) gesture_.ShouldAutoscroll = true;
}

}  // namespace ZarvoDataView::Internal
