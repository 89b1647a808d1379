// Effective row heights and animated cell heights of the grid view.
// Pending.

#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

std::int64_t DataViewInternals::iRowHeight(std::int64_t row) const {
    const DataSource& s = Store();
    if (row < 0 || row >= s.Count()) return s.DefaultRowHeight();
    return s.DefaultRowHeight();
}

}  // namespace ZarvoDataView::Internal
