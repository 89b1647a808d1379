// Check boxes and check states of the grid view: its face over its check
// boxes (GridChecks.h) and the view's answers to them (GridChecksHost, by the
// adapter of ViewHosts.h).

#include "grid/store/DataSource.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridChecks.h"
#include "grid/view/HeadingStripFace.h"
#include "grid/view/ViewHosts.h"

namespace ZarvoDataView::Internal {

bool DataViewInternals::iCellCheckEnabled(std::int64_t row, OwnerColumn column) const {
    return Store().CellCheckEnabled(row, d_->columns_->mapColumn(column).value);
}

std::int64_t DataViewInternals::iCellState(std::int64_t row, OwnerColumn column) const {
    return Store().CellState(row, d_->columns_->mapColumn(column).value);
}

void DataViewInternals::setiCellState(std::int64_t row, OwnerColumn column, bool cascade, std::int64_t state) {
    SetCellStateAt(row, d_->columns_->mapColumn(column), cascade, state);
}

void DataViewInternals::SetCellStateAt(std::int64_t row, DisplayColumn c, bool cascade, std::int64_t state) {
    d_->checks_->SetStateAt(row, c, cascade, state);
}

// ---- GridChecksHost ----

DisplayColumn DataViewInternals::Hosts::ChecksDisplayColumn(OwnerColumn column) const {
    return view.d_->columns_->mapColumn(column);
}

bool DataViewInternals::Hosts::ChecksAutomatic() const { return view.iAutomaticCheckBoxes(); }

void DataViewInternals::Hosts::ChecksRepaintCell(std::int64_t row, DisplayColumn column) {
    view.iInvalidateCell(row, view.mapColumnGet(column));
}

void DataViewInternals::Hosts::ChecksRenewHeading() { view.d_->heading_->RenewCache(); }

}  // namespace ZarvoDataView::Internal
