// The batching timers, the store's notifications and invalidation of the grid view.
// Pending.

#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

void DataViewInternals::HandleTimer_AddRowComplete(TimerKRM&) {}
void DataViewInternals::HandleTimer_AddColumnComplete(TimerKRM&) {}
void DataViewInternals::HandleTimer_InvalidateRows(TimerKRM&) {}
void DataViewInternals::HandleTimer_RaiseChange(TimerKRM&) {}
void DataViewInternals::doRaiseChangeEvent() {}
void DataViewInternals::InvalidateAllCells() {}
void DataViewInternals::iInvalidateRow(std::int64_t) {}
void DataViewInternals::iInvalidateCell(std::int64_t, OwnerColumn) {}
void DataViewInternals::InvalidateRowImmediatly(std::int64_t) {}
void DataViewInternals::HandeDataSource_CellChanged(std::int64_t, std::int64_t, bool) {}
void DataViewInternals::HandeDataSource_ColumnAdded(std::int64_t) {}
void DataViewInternals::HandeDataSource_CountChanged() {}
void DataViewInternals::HandeDataSource_DataChanged() {}
void DataViewInternals::HandeDataSource_RowChanged(std::int64_t, bool) {}

}  // namespace ZarvoDataView::Internal
