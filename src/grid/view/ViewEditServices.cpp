// The next visible row and column and the drop-target row of a drag.

#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridCellAttributes.h"

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"

namespace ZarvoDataView::Internal {

// The first later column that is not hidden; `column` itself when none.
DisplayColumn DataViewInternalsPrivate::find_nextVisibleColumn(DisplayColumn column) const {
    const DataSource& store = q->Store();
    for (std::int64_t c = column.value + 1; c < store.ColumnCount(); ++c)
        if (!store.Columns()[static_cast<std::size_t>(c)]->Hidden) return DisplayColumn(c);
    return column;
}

// The next (direction above 0) or previous (below 0) row that is not
// hidden, or with direction 0 the row itself when it is not hidden (else
// the next); the row count when none follows, -1 when none precedes.
std::int64_t DataViewInternalsPrivate::find_nextVisibleRow(std::int64_t row, std::int64_t direction) const {
    const DataSource& store = q->Store();
    const std::int64_t count = store.Count();
    // Only the sign of the direction counts; 0 asks for the row itself or,
    // when it is hidden, the first visible row after it.
    if (direction >= 0) {
        for (std::int64_t r = std::max<std::int64_t>(direction == 0 ? row : row + 1, 0); r < count; ++r)
            if (!store.RowHidden(r)) return r;
        return count;
    }
    for (std::int64_t r = std::min(row - 1, count - 1); r >= 0; --r)
        if (!store.RowHidden(r)) return r;
    return -1;
}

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
