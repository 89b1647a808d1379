// Row and cell heights of the grid view as its owner reads them, and the
// view's answers to what the rows (GridRows.h) ask to measure and store
// heights.

#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/ViewHosts.h"

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellRules.h"
#include "grid/view/GridRendererFace.h"

namespace ZarvoDataView::Internal {

// A row's own height: the store's default outside the list, else the
// store's row height (on a failure of the store, the default, 1.2 times
// it for a group row).
std::int64_t DataViewInternals::iRowHeight(std::int64_t row) const { return OwnRowHeight(Store(), row); }

// The cell's height: the store's cell height when the store keeps any,
// else the row's height.
std::int64_t DataViewInternals::iCellHeight(std::int64_t row, OwnerColumn column) const {
    return CellHeightAt(Store(), row, d_->columns_->mapColumn(column));
}

// ---------------------------------------------------------------- what the rows ask to measure and store

const std::vector<std::int64_t>& DataViewInternals::Hosts::RowsColumnWidths() { return view.Calculate_ColumnWidths(); }

// Progress and pop-up cells need 15; a cell with an embedded container is
// measured by the container, which the editing code places; its text is
// not measured.
std::int64_t DataViewInternals::Hosts::RowsMeasureCell(std::int64_t row, DisplayColumn column, std::int64_t width) {
    const CellType type = view.d_->cellAttributes_->EffectiveCellType(row, column);
    if (type == CellType::TextArea || type == CellType::PopUp) return 15;
    const DataSource& s = view.Store();
    if (s.CellContainer(row, column.value) || s.Column(column.value)->CellContainer) return 0;
    return view.iCellTextHeight(row, view.mapColumnGet(column), width - 2 * view.iCellPadding());
}

void DataViewInternals::Hosts::RowsCellHeightStored(std::int64_t row, DisplayColumn column, fw::Rect area) {
    view.d_->FindOverlapsForCell(row, column);
    view.d_->renderer_->DropCachedRow(row);
    view.RefreshRectScrollingLayer(area.Left, area.Top, area.Width, area.Height);
}

double DataViewInternals::Hosts::RowsEase(double elapsed, double duration) const {
    return ViewAnimations::Calculate_EaseInOutShort(elapsed, duration);
}

double DataViewInternals::Hosts::RowsFolderEase(double elapsed, double duration) const {
    return ViewAnimations::Calculate_EaseInOut(elapsed, duration);
}

DisplayColumn DataViewInternals::Hosts::RowsDisplayColumn(OwnerColumn column) const { return view.d_->columns_->mapColumn(column); }

}  // namespace ZarvoDataView::Internal
