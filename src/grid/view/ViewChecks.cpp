// Check boxes and check states of the grid view: reading and writing a
// cell's state and whether its box is enabled, and the automatic check boxes
// (a change in the first column reaches every descendant, the ancestors are
// derived from their children and a column's check-all box follows).

#include "grid/view/DataViewInternals.h"

#include <algorithm>

namespace ZarvoDataView::Internal {

bool DataViewInternals::iCellCheck(std::int64_t row, OwnerColumn column) const {
    return Store().CellState(row, mapColumn(column).value) == 1;
}

void DataViewInternals::setiCellCheck(std::int64_t row, OwnerColumn column, bool checked) {
    const DisplayColumn c = mapColumn(column);
    DataSource& store = MutableStore();
    const std::int64_t target = checked ? 1 : 0;
    if (store.CellState(row, c.value) == target) return;
    store.setCellState(row, c.value, target);
    iInvalidateCell(row, mapColumnGet(c));
}

bool DataViewInternals::iCellCheckEnabled(std::int64_t row, OwnerColumn column) const {
    return Store().CellCheckEnabled(row, mapColumn(column).value);
}

void DataViewInternals::setiCellCheckEnabled(std::int64_t row, OwnerColumn column, bool enabled) {
    const DisplayColumn c = mapColumn(column);
    DataSource& store = MutableStore();
    if (store.CellCheckEnabled(row, c.value) == enabled) return;
    store.setCellCheckEnabled(row, c.value, enabled);
    iInvalidateCell(row, mapColumnGet(c));
}

std::int64_t DataViewInternals::iCellState(std::int64_t row, OwnerColumn column) const {
    return Store().CellState(row, mapColumn(column).value);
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

void DataViewInternals::setiCellState(std::int64_t row, OwnerColumn column, bool cascade, std::int64_t state) {
    SetCellStateAt(row, mapColumn(column), cascade, state);
}

void DataViewInternals::SetCellStateAt(std::int64_t row, DisplayColumn c, bool cascade, std::int64_t state) {
    DataSource& store = MutableStore();
    if (store.CellState(row, c.value) == state) return;

    const bool outermost = checkChangeDepth_ == 0;
    try {
        DepthGuard depth(checkChangeDepth_);
        store.setCellState(row, c.value, state);
        if (iAutomaticCheckBoxes()) {
            if (c.value == 0) {
                // A row outside the list stored nothing and has no tree.
                if (cascade && row >= 0 && row < store.Count()) {
                    const std::vector<std::int64_t> children = store.RowChildren(row);
                    if (!children.empty()) {
                        // Each child's change would recompute this row after
                        // every child; it is recomputed once, after them all.
                        CascadeGuard onList(checkCascadeRows_, static_cast<std::uint32_t>(store.RowID(row)));
                        for (std::int64_t child : children) {
                            SetCellStateAt(child, c, true, state);
                            Calculate_CheckState(child, c);
                        }
                    }
                    Calculate_CheckState(row, c);
                }
                const std::int64_t parent = store.RowParent(row);
                if (parent >= 0) {
                    const auto parentID = static_cast<std::uint32_t>(store.RowID(parent));
                    if (std::find(checkCascadeRows_.begin(), checkCascadeRows_.end(), parentID) ==
                        checkCascadeRows_.end())
                        Calculate_CheckState(parent, c);
                }
            }
            if (store.Column(c.value)->HasCheckAllCheckBox) pendingCheckAllColumns_.insert(c.value);
        }
        iInvalidateCell(row, mapColumnGet(c));
    } catch (...) {
        if (outermost) pendingCheckAllColumns_.clear();
        throw;
    }
    if (outermost && !pendingCheckAllColumns_.empty()) {
        const std::set<std::int64_t> columns = std::move(pendingCheckAllColumns_);
        pendingCheckAllColumns_.clear();
        for (std::int64_t k : columns) calculate_columnCheckAllState(DisplayColumn(k));
    }
}

void DataViewInternals::Calculate_CheckState(std::int64_t row, DisplayColumn column) {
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
    SetCellStateAt(row, column, false, derived);
}

void DataViewInternals::calculate_columnCheckAllState(DisplayColumn column) {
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
    RenderedHeading = std::make_shared<HeadingCache>();
}

}  // namespace ZarvoDataView::Internal
