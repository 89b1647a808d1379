// Column operations and column numbering of the grid view.
// Pending.

#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

DisplayColumn DataViewInternals::mapColumn(OwnerColumn column) const { return DisplayColumn(column.value); }
OwnerColumn DataViewInternals::mapColumnGet(DisplayColumn column) const { return OwnerColumn(column.value); }
std::int64_t DataViewInternals::iColumnCount() const { return iDataSource ? iDataSource->ColumnCount() : 0; }

}  // namespace ZarvoDataView::Internal
