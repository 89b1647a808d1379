// Cell text and values, the remaining cell accessors and text heights of the grid view.
// Pending.

#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

std::int64_t DataViewInternals::iCellTextHeight(std::int64_t, OwnerColumn, std::int64_t) { return 0; }

}  // namespace ZarvoDataView::Internal
