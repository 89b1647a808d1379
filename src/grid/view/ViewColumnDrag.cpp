// The view's heading press and column drag operations, forwarded to its
// heading strip (HeadingStrip.h), and what a press tells the view
// (HeadingStripHost): the owner's events, containers and the edit, the
// check-all box, the resize, the sort and the repaints that follow.
#include <cstdint>

#include "grid/store/DataSource.h"
#include "grid/view/CellEditing.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/CellContainerPlacing.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/ViewHosts.h"

namespace ZarvoDataView::Internal {

// ---- the operations, forwarded ----


// ---- what a press tells the view ----

bool DataViewInternals::Hosts::HeadingRaise(HeadingEvent event, DisplayColumn column, std::int64_t position) {
    // ColumnDrag and ColumnDragTo pass the owner's column number, mapped through mapColumnGet,
    // while the other events pass the display position as it came. Keep the two apart when adding
    // a case, as they can differ once columns are reordered.
    switch (event) {
    case HeadingEvent::ColumnDrag:
        return ZarvoRaise(view.ColumnDrag, false, view.mapColumnGet(column).value);
    case HeadingEvent::ColumnDragTo:
        return ZarvoRaise(view.ColumnDragTo, false, view.mapColumnGet(column).value, position);
    case HeadingEvent::ColumnReorder:
        ZarvoRaise(view.ColumnReorder, column.value, position);
        // The reorder is only announced, so the caller gets false whatever a handler does.
        return false;
    case HeadingEvent::SortColumn:
        return ZarvoRaise(view.SortColumn, false, column.value);
    case HeadingEvent::HeaderPressed:
        return ZarvoRaise(view.HeaderPressed, false, column.value);
    }
    return false;
}
void DataViewInternals::Hosts::HeadingPressBegins() { view.d_->containerPlacing_->AdjustContainers(-1000, -1000, false, false); }
void DataViewInternals::Hosts::HeadingColumnPressed() { view.d_->editing_->Edit(std::nullopt); }
void DataViewInternals::Hosts::HeadingToggleCheckAll(DisplayColumn column) {
    DataSource& store = view.MutableStore();
    const OwnerColumn c = view.mapColumnGet(column);
    // Only state 0 turns into 1; any other value goes back to 0, so a state of 2 gives 0, not 1.
    const std::int64_t state = view.iColumnCheckAllState(c) == 0 ? 1 : 0;
    // Stored before the rows are walked, so a CellAction handler that asks for the check-all state
    // already reads the new one.
    view.d_->columns_->SetCheckAllState(c, state);
    // Counted once, so rows that a CellAction handler appends are not visited.
    const std::int64_t rows = view.iListCount();
    for (std::int64_t r = 0; r < rows; ++r) {
        // A row already in the target state gets no event and no repaint. The store is addressed
        // by display position, the event below by the owner's number.
        if (store.CellState(r, column.value) == state) continue;
        store.setCellState(r, column.value, state);
        ZarvoRaise(view.CellAction, r, c.value);
        view.iInvalidateRow(r);
    }
}
void DataViewInternals::Hosts::HeadingResizeBegins(DisplayColumn column) { view.d_->setColumnResizingIndex(column.value); }
void DataViewInternals::Hosts::HeadingResizeTo(DisplayColumn column, std::int64_t x) {
    view.d_->Calculate_ColumnWidthsDrag(column, x);
}
void DataViewInternals::Hosts::HeadingBoundsChanged() {
    view.d_->geometry_->RenewScrollerBounds();
    view.AdjustBounds(nullptr);
}
void DataViewInternals::Hosts::HeadingResizeEnds() {
    view.d_->coverage_.gridLineRects.clear();
    // Display positions start at 0, so -1 stands for no column being resized.
    view.d_->setColumnResizingIndex(-1);
}
void DataViewInternals::Hosts::HeadingLayOutColumns() { view.Calculate_ColumnWidths(); }
void DataViewInternals::Hosts::HeadingSort() { view.d_->rows_.doSort(); }
void DataViewInternals::Hosts::HeadingColumnsMoved() {
    // Spans and overlaps depend on which columns are neighbours, so both are found again after a
    // move, before the cells are invalidated.
    view.d_->FindAllSpannedCells();
    view.d_->FindAllCellOverlaps();
    // Widths cached under the old order must not outlive it; setiColumn and setiColumnHidden drop
    // them too.
    view.d_->columnLayout_.CachedColumnWidths.clear();
    view.InvalidateAllCells();
}

}  // namespace ZarvoDataView::Internal
