// The column under a point as the owner numbers it, and what the grid's
// selection (GridSelection.h: its hit test, keyboard moves and drag
// selection) reads and asks of the view, answered over the view.

#include <cstdint>

#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/GridSelection.h"
#include "grid/view/ViewHosts.h"

#include "support/TimerKRM.h"

namespace ZarvoDataView::Internal {

// The column under a point as the owner numbers it (view points with
// `inView`, else content points); -1 left of the content, the column
// count right of the last column.
std::int64_t DataViewInternals::iColumnFromXY(std::int64_t x, std::int64_t y, bool inView) {
    if (inView) {
        const fw::Point p = TranslatePointFromView(fw::Point(x, y));
        x = p.X;
        y = p.Y;
    }
    (void)y;  // rows, the heading and group rows play no part
    const std::int64_t column = d_->Calculate_ColumnFromXY(x, false, true);
    return mapColumnGet(DisplayColumn(column)).value;
}

// ---------------------------------------------------------------- GridSelectionHost

void DataViewInternals::Hosts::SelectionLayOutPendingRows() {
    view.d_->rows_.LayOutIfPending();
}

void DataViewInternals::Hosts::SelectionLayOutColumnsIfNone() {
    if (view.ColumnWidths().empty()) view.Calculate_ColumnWidths();
}

std::int64_t DataViewInternals::Hosts::SelectionContentWidth() const { return view.ScrollingLayerWidth(); }

std::int64_t DataViewInternals::Hosts::SelectionHeadingSpace() { return view.Calculate_HeadingSpace(false); }

std::int64_t DataViewInternals::Hosts::SelectionHeadingBelow() const {
    return view.iHeadingHeight() + view.d_->properties_.Settings().miHeaderOffset;
}

std::int64_t DataViewInternals::Hosts::SelectionRowAt(std::int64_t y, bool clampToCount) {
    return view.d_->rows_.RowFromY(y, clampToCount);
}

std::int64_t DataViewInternals::Hosts::SelectionRowTop(std::int64_t row) { return view.d_->rows_.RowTop(row); }

fw::Rect DataViewInternals::Hosts::SelectionCellRect(std::int64_t row, DisplayColumn column) {
    return view.d_->geometry_->Calculate_RectFromCell(row, column, false, false);
}

SelectionViewport DataViewInternals::Hosts::SelectionView() const {
    return {.zoom = view.lZoom,
            .left = view.mbounds ? view.mbounds->left() : 0.0,
            .width = static_cast<double>(view.Width()),
            .backingScale = view.mBackingScale};
}

std::int64_t DataViewInternals::Hosts::SelectionCellPadding() const { return view.iCellPadding(); }

bool DataViewInternals::Hosts::SelectionTabToEditableOnly() const {
    return view.d_->properties_.Settings().iTabToEditableCellsOnly;
}

// The owner sees and sets its own column numbers.
void DataViewInternals::Hosts::SelectionWillNavigate(const GridCell& start, std::int64_t columnStep,
                                                     std::int64_t rowStep, GridCell& target) {
    std::int64_t ownerColumn = view.mapColumnGet(DisplayColumn(target.column)).value;
    ZarvoRaise(view.WillNavigateToCell, start.row, view.mapColumnGet(DisplayColumn(start.column)).value, columnStep,
               rowStep, target.row, ownerColumn);
    target.column = view.d_->columns_->mapColumn(OwnerColumn(ownerColumn)).value;
}

void DataViewInternals::Hosts::SelectionClearAll() { view.iClearSelections(); }

void DataViewInternals::Hosts::SelectionSetFocusedCell(OptionalCell cell) { view.setFocusedCell(cell); }

void DataViewInternals::Hosts::SelectionRepaintRowNow(std::int64_t row) { view.InvalidateRowImmediatly(row); }

void DataViewInternals::Hosts::SelectionRepaintAllRows() {
    view.d_->renderer_->DropRowCaches(RowCaches::Segments);
    view.Invalidate();
}

void DataViewInternals::Hosts::SelectionRedrawNow() { view.fw::Canvas::Invalidate(true); }

void DataViewInternals::Hosts::SelectionChanged() { view.d_->doRaiseChangeEvent(); }

}  // namespace ZarvoDataView::Internal
