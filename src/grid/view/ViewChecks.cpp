// Check boxes and check states of the grid view.
// Pending.

#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {


}  // namespace ZarvoDataView::Internal
