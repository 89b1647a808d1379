// Check boxes and check states of the grid view: reading and writing a
// cell's state and whether its box is enabled, and the automatic check boxes
// (a change in the first column reaches every descendant, the ancestors are
// derived from their children and a column's check-all box follows).
//
// A check state is 0 (unchecked), 1 (checked) or 2 (mixed), kept by the
// store per cell. The public members take the owner's column and map it
// once; propagation then stays in that display column.

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/HeadingStripFace.h"

#include <algorithm>

namespace ZarvoDataView::Internal {

// True exactly when the cell's state is 1; a mixed cell answers false.
bool DataViewInternalsPrivate::iCellCheck(std::int64_t row, OwnerColumn column) const {
    return Store().CellState(row, columns_->mapColumn(column).value) == 1;
}

// Stores 1 or 0 when the state differs; never propagates, even with
// automatic check boxes on.
void DataViewInternalsPrivate::setiCellCheck(std::int64_t row, OwnerColumn column, bool checked) {
    const DisplayColumn c = columns_->mapColumn(column);
    DataSource& store = MutableStore();
    const std::int64_t target = checked ? 1 : 0;
    if (store.CellState(row, c.value) == target) return;
    store.setCellState(row, c.value, target);
    q->iInvalidateCell(row, q->mapColumnGet(c));
}

bool DataViewInternals::iCellCheckEnabled(std::int64_t row, OwnerColumn column) const {
    return Store().CellCheckEnabled(row, d_->columns_->mapColumn(column).value);
}

void DataViewInternalsPrivate::setiCellCheckEnabled(std::int64_t row, OwnerColumn column, bool enabled) {
    const DisplayColumn c = columns_->mapColumn(column);
    DataSource& store = MutableStore();
    if (store.CellCheckEnabled(row, c.value) == enabled) return;
    store.setCellCheckEnabled(row, c.value, enabled);
    q->iInvalidateCell(row, q->mapColumnGet(c));
}

std::int64_t DataViewInternals::iCellState(std::int64_t row, OwnerColumn column) const {
    return Store().CellState(row, d_->columns_->mapColumn(column).value);
}

namespace {

// Counts a nesting level for as long as it lives.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// Keeps a row on the list of rows whose children are being set.
struct CascadeGuard {
    std::vector<std::uint32_t>& rows;
    CascadeGuard(std::vector<std::uint32_t>& r, std::uint32_t id) : rows(r) { rows.push_back(id); }
    ~CascadeGuard() { rows.pop_back(); }
    CascadeGuard(const CascadeGuard&) = delete;
    CascadeGuard& operator=(const CascadeGuard&) = delete;
};

}  // namespace

// Stores the state; an unchanged state does nothing at all. With
// automatic check boxes on, a change in display column 0 is copied to
// every descendant (cascade true) and the ancestors are recomputed from
// their children; a column with a check-all box has that box recomputed.
// Nothing yields to the event loop while the rows are walked. Each row of
// the subtree is visited once: a parent whose children are being set is
// recomputed once after them rather than after every child, and a
// check-all box once at the end of the outermost change.
void DataViewInternals::setiCellState(std::int64_t row, OwnerColumn column, bool cascade, std::int64_t state) {
    SetCellStateAt(row, d_->columns_->mapColumn(column), cascade, state);
}

// setiCellState for a display column (the propagation's own steps).
void DataViewInternals::SetCellStateAt(std::int64_t row, DisplayColumn c, bool cascade, std::int64_t state) {
    DataSource& store = MutableStore();
    if (store.CellState(row, c.value) == state) return;

    const bool outermost = d_->cascade.checkChangeDepth_ == 0;
    try {
        DepthGuard depth(d_->cascade.checkChangeDepth_);
        store.setCellState(row, c.value, state);
        if (iAutomaticCheckBoxes()) {
            if (c.value == 0) {
                // A row outside the list stored nothing and has no tree.
                if (cascade && row >= 0 && row < store.Count()) {
                    const std::vector<std::int64_t> children = store.RowChildren(row);
                    if (!children.empty()) {
                        // Each child's change would recompute this row after
                        // every child; it is recomputed once, after them all.
                        CascadeGuard onList(d_->cascade.checkCascadeRows_, static_cast<std::uint32_t>(store.RowID(row)));
                        for (std::int64_t child : children) {
                            SetCellStateAt(child, c, true, state);
                            d_->Calculate_CheckState(child, c);
                        }
                    }
                    d_->Calculate_CheckState(row, c);
                }
                const std::int64_t parent = store.RowParent(row);
                if (parent >= 0) {
                    const auto parentID = static_cast<std::uint32_t>(store.RowID(parent));
                    if (std::find(d_->cascade.checkCascadeRows_.begin(), d_->cascade.checkCascadeRows_.end(), parentID) ==
                        d_->cascade.checkCascadeRows_.end())
                        d_->Calculate_CheckState(parent, c);
                }
            }
            if (store.Column(c.value)->HasCheckAllCheckBox) d_->cascade.pendingCheckAllColumns_.insert(c.value);
        }
        iInvalidateCell(row, mapColumnGet(c));
    } catch (...) {
        if (outermost) d_->cascade.pendingCheckAllColumns_.clear();
        throw;
    }
    if (outermost && !d_->cascade.pendingCheckAllColumns_.empty()) {
        const std::set<std::int64_t> columns = std::move(d_->cascade.pendingCheckAllColumns_);
        d_->cascade.pendingCheckAllColumns_.clear();
        for (std::int64_t k : columns) d_->calculate_columnCheckAllState(DisplayColumn(k));
    }
}

// A row with children takes 1 when every child is 1, 0 when every child
// is 0, else 2 (through the automatic rules without cascade); a row
// without children keeps its state.
void DataViewInternalsPrivate::Calculate_CheckState(std::int64_t row, DisplayColumn column) {
    const DataSource& store = Store();
    if (row < 0 || row >= store.Count()) return;
    const std::vector<std::int64_t> children = store.RowChildren(row);
    if (children.empty()) return;
    std::int64_t tally = 0;
    for (std::int64_t child : children) {
        const std::int64_t s = store.CellState(child, column.value);
        if (s == 0) --tally;
        if (s == 1) ++tally;
    }
    const auto n = static_cast<std::int64_t>(children.size());
    const std::int64_t derived = tally == n ? 1 : tally == -n ? 0 : 2;
    q->SetCellStateAt(row, column, false, derived);
}

// The column's check-all box from every row: 1 all checked (and at least
// one row), 0 none checked or no rows, 2 otherwise. A change renews the
// heading pictures.
void DataViewInternalsPrivate::calculate_columnCheckAllState(DisplayColumn column) {
    const DataSource& store = Store();
    if (column.value < 0 || column.value >= store.ColumnCount()) return;
    const std::int64_t n = store.Count();
    std::int64_t tally = 0;
    for (std::int64_t r = 0; r < n; ++r) {
        const std::int64_t s = store.CellState(r, column.value);
        if (s == 0) --tally;
        if (s == 1) ++tally;
    }
    const std::int64_t target = n > 0 && tally == n ? 1 : (n == 0 || tally == -n) ? 0 : 2;
    ListColumnRef record = store.Columns()[static_cast<std::size_t>(column.value)];
    if (record->CheckAllCheckBoxState == target) return;
    record->CheckAllCheckBoxState = target;
    heading_->RenewCache();
}

}  // namespace ZarvoDataView::Internal
