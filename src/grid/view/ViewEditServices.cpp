// The drop-target row of a drag.

#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridCellAttributes.h"

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"

namespace ZarvoDataView::Internal {

// A new value queues the new row, then the old one, for repaint.
void DataViewInternalsPrivate::setParentForDrag(std::int64_t row) {
    const std::int64_t old = editDrag.mParentForDrag;
    if (old == row) return;
    editDrag.mParentForDrag = row;
    if (row >= 0) q->iInvalidateRow(row);
    if (old >= 0) q->iInvalidateRow(old);
}

std::int64_t DataViewInternalsPrivate::ParentForDrag() const { return editDrag.mParentForDrag; }

}  // namespace ZarvoDataView::Internal
