// The contextual menu of the scrolling level (the Edit menu's commands are
// the cell editing's, CellEditing.h): the heading or cell under the
// point is recorded when the menu is built and named again when the user
// chooses an item. A menu asked for from the keyboard is for the focused
// row (KeyboardArea).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridSelection.h"

namespace ZarvoDataView::Internal {

namespace {

std::int64_t Trunc(double v) { return static_cast<std::int64_t>(v); }

}  // namespace

// ---------------------------------------------------------------------------
// Contextual menus
// ---------------------------------------------------------------------------

// The scrolling level's contextual menu (content points): records the
// cell under the point in CMCell and whether it is on the heading, and
// lets the owner fill the menu for that heading or cell.
bool DataViewInternalsPrivate::ViewConstructContextualMenuScrollingLayer(const std::shared_ptr<fw::MenuItem>& base,
                                                                  double px, double py) {
    std::int64_t x = Trunc(px);
    const std::int64_t y = Trunc(py);
    const double scrollX = q->ScrollPositionX();
    const double scrollY = q->ScrollPositionY();

    // Locked columns do not scroll: a point over them addresses the locked
    // cell drawn there.
    if (geometry_->iLockedColumnCount() > 0 && scrollX > 0) {
        std::int64_t lockedWidth = 0;
        for (std::int64_t i = 0; i < geometry_->iLockedColumnCount(); ++i)
            lockedWidth = Trunc(static_cast<double>(lockedWidth) +
                                static_cast<double>(geometry_->mColumnWidth(DisplayColumn(i))) * q->mZoom);
        if (static_cast<double>(lockedWidth) / q->lZoom + 1 >= static_cast<double>(x) - scrollX / q->lZoom) {
            gesture_.DragInLockedCol = true;
            x = Trunc(static_cast<double>(x) - scrollX / q->mZoom);
        }
    }

    gesture_.CMCell = selection_->CellAt(x, y, true, false).value_or(GridCell{-1, -1});
    const std::int64_t ownerColumn = q->mapColumnGet(DisplayColumn(gesture_.CMCell->column)).value;

    const auto dy = static_cast<double>(y);
    const bool onHeading = properties_.Settings().miHasHeading && 0 < x && x < q->ScrollingLayerWidth() + 3 &&
                           (scrollY + static_cast<double>(properties_.Settings().miHeaderOffset)) / q->lZoom < dy &&
                           dy < scrollY / q->lZoom + static_cast<double>(q->iHeadingHeight()) +
                                    static_cast<double>(properties_.Settings().miHeaderOffset) / q->lZoom;
    if (onHeading) {
        gesture_.ContextualMenuInHeader = true;
        return ZarvoRaise(q->HeadingConstructContextualMenu, false, base, ownerColumn, x, y);
    }
    gesture_.ContextualMenuInHeader = false;
    if (gesture_.CMCell->row > -1) {
        const fw::Rect r = geometry_->Calculate_RectFromCell(gesture_.CMCell->row, DisplayColumn(gesture_.CMCell->column), false, false);
        return ZarvoRaise(q->CellConstructContextualMenu, false, base, gesture_.CMCell->row, ownerColumn, x - r.Left, y - r.Top);
    }
    return false;
}

std::optional<fw::Rect> DataViewInternals::KeyboardArea() {
    OptionalCell cell = iFocusedCell();
    if (!cell || cell->row < 0 || cell->row >= iListCount()) {
        const std::int64_t row = iListIndex();
        if (row < 0) return std::nullopt;
        cell = GridCell{row, mapColumnGet(DisplayColumn(0)).value};
    }
    if (iRowHidden(cell->row)) return std::nullopt;
    OwnerColumn column(cell->column);
    // A zero-wide column (a key kept beside the shown text) has no middle to point at.
    if (column.value < 0 || column.value >= iColumnCount() || iViewRectFromCell(cell->row, column).Width < 1)
        column = mapColumnGet(DisplayColumn(0));
    iScrollCellIntoView(cell->row, column, 0);
    return iViewRectFromCell(cell->row, column);
}

// The choice from that menu, reported for the recorded heading or cell.
bool DataViewInternalsPrivate::ViewContextualMenuActionScrollingLayer(const std::shared_ptr<fw::MenuItem>& item) {
    GridCell cell = gesture_.CMCell.value_or(GridCell{-1, -1});
    // The menu ran its own event loop: a recorded row that has gone from the
    // list since is reported as no row.
    if (cell.row >= q->iListCount()) cell.row = -1;
    const std::int64_t ownerColumn = q->mapColumnGet(DisplayColumn(cell.column)).value;
    if (gesture_.ContextualMenuInHeader) return ZarvoRaise(q->HeadingContextualMenuAction, false, item, ownerColumn);
    return ZarvoRaise(q->CellContextualMenuAction, false, item, cell.row, ownerColumn);
}

}  // namespace ZarvoDataView::Internal
