// Cell attributes of the grid view, with their fall-back to column, control and constant.
// Pending.

#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {


}  // namespace ZarvoDataView::Internal
