// Row and cell selection and the focused cell of the grid view.
// Pending.

#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

void DataViewInternals::setFocusedCell(OptionalCell cell) { mFocusedCell = cell; }

}  // namespace ZarvoDataView::Internal
