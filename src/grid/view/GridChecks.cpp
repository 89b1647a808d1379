// The grid's check boxes and their automatic check states (GridChecks.h).

#include "grid/view/GridChecks.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/RequiredStore.h"

namespace ZarvoDataView::Internal {

// Reads and writes the check states held in the store and, with automatic check boxes on, keeps
// the tree of rows in display column 0 consistent. SetStateAt stores a state, sends it down to the
// children and asks for the parent; Calculate_CheckState derives a row from its children and
// stores the result through SetStateAt again. This mutual recursion ends where a state is already
// the wanted one. cascade_ carries the nesting depth, the rows in progress and the columns
// awaiting their check-all box across these calls.
DataSource& GridChecks::Store() const { return RequiredStore(store_); }

bool GridChecks::iCellCheck(std::int64_t row, OwnerColumn column) const {
    return Store().CellState(row, host_.ChecksDisplayColumn(column).value) == 1;
}

void GridChecks::setiCellCheck(std::int64_t row, OwnerColumn column, bool checked) {
    const DisplayColumn c = host_.ChecksDisplayColumn(column);
    DataSource& store = Store();
    const std::int64_t target = checked ? 1 : 0;
    // A mixed cell (2) equals neither target, so both true and false overwrite it.
    if (store.CellState(row, c.value) == target) return;
    store.setCellState(row, c.value, target);
    host_.ChecksRepaintCell(row, c);
}

void GridChecks::setiCellCheckEnabled(std::int64_t row, OwnerColumn column, bool enabled) {
    const DisplayColumn c = host_.ChecksDisplayColumn(column);
    DataSource& store = Store();
    if (store.CellCheckEnabled(row, c.value) == enabled) return;
    store.setCellCheckEnabled(row, c.value, enabled);
    host_.ChecksRepaintCell(row, c);
}

namespace {

// Counts a nesting level for as long as it lives.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    // A copy would lower the same counter twice.
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// Keeps a row on the list of rows whose children are being set.
struct CascadeGuard {
    std::vector<std::uint32_t>& rows;
    CascadeGuard(std::vector<std::uint32_t>& r, std::uint32_t id) : rows(r) { rows.push_back(id); }
    // Guards end in the reverse order of their making, so the last entry is this guard's own id.
    ~CascadeGuard() { rows.pop_back(); }
    CascadeGuard(const CascadeGuard&) = delete;
    CascadeGuard& operator=(const CascadeGuard&) = delete;
};

}  // namespace

void GridChecks::SetStateAt(std::int64_t row, DisplayColumn c, bool cascade, std::int64_t state) {
    DataSource& store = Store();
    if (store.CellState(row, c.value) == state) return;

    // Read before DepthGuard raises the counter; only the call that found 0 settles the check-all
    // boxes.
    const bool outermost = cascade_.checkChangeDepth_ == 0;
    try {
        DepthGuard depth(cascade_.checkChangeDepth_);
        store.setCellState(row, c.value, state);
        if (host_.ChecksAutomatic()) {
            if (c.value == 0) {
                // A row outside the list stored nothing and has no tree.
                if (cascade && row >= 0 && row < store.Count()) {
                    const std::vector<std::int64_t> children = store.RowChildren(row);
                    if (!children.empty()) {
                        // Each child's change would recompute this row after
                        // every child; it is recomputed once, after them all.
                        CascadeGuard onList(cascade_.checkCascadeRows_, static_cast<std::uint32_t>(store.RowID(row)));
                        for (std::int64_t child : children) {
                            SetStateAt(child, c, true, state);
                            // A child that already had the state returned at once without
                            // descending, so it is derived afresh from its own children here.
                            Calculate_CheckState(child, c);
                        }
                    }
                    // The row has left the cascade list by now. Without cascade this can replace
                    // the state just stored: 1 set on a row with children 1 and 0 becomes 2.
                    Calculate_CheckState(row, c);
                }
                const std::int64_t parent = store.RowParent(row);
                if (parent >= 0) {
                    const auto parentID = static_cast<std::uint32_t>(store.RowID(parent));
                    // A parent on the list is still handing its state to its children and
                    // recomputes itself afterwards; any other parent is derived now, which climbs
                    // on to its own parent if it changes.
                    if (std::find(cascade_.checkCascadeRows_.begin(), cascade_.checkCascadeRows_.end(), parentID) ==
                        cascade_.checkCascadeRows_.end())
                        Calculate_CheckState(parent, c);
                }
            }
            if (store.Column(c.value)->HasCheckAllCheckBox) cascade_.pendingCheckAllColumns_.insert(c.value);
        }
        host_.ChecksRepaintCell(row, c);
    } catch (...) {
        // The guards have already unwound, but waiting columns would otherwise leak into the next
        // change. States stored before the exception stay.
        if (outermost) cascade_.pendingCheckAllColumns_.clear();
        throw;
    }
    if (outermost && !cascade_.pendingCheckAllColumns_.empty()) {
        const std::set<std::int64_t> columns = std::move(cascade_.pendingCheckAllColumns_);
        // A moved-from set has unspecified contents, so it is emptied explicitly. Looping over the
        // local set keeps the iteration valid if a call adds columns meanwhile.
        cascade_.pendingCheckAllColumns_.clear();
        for (std::int64_t k : columns) calculate_columnCheckAllState(DisplayColumn(k));
    }
}

void GridChecks::Calculate_CheckState(std::int64_t row, DisplayColumn column) {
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
    // Mixed children count for neither side: 1, 1, 2 gives tally 2 of n 3, hence 2; 0, 0, 0 gives
    // -3, hence 0.
    const std::int64_t derived = tally == n ? 1 : tally == -n ? 0 : 2;
    SetStateAt(row, column, false, derived);
}

void GridChecks::calculate_columnCheckAllState(DisplayColumn column) {
    const DataSource& store = Store();
    if (column.value < 0 || column.value >= store.ColumnCount()) return;
    const std::int64_t n = store.Count();
    std::int64_t tally = 0;
    for (std::int64_t r = 0; r < n; ++r) {
        const std::int64_t s = store.CellState(r, column.value);
        if (s == 0) --tally;
        if (s == 1) ++tally;
    }
    // With no rows tally equals n as well, so n > 0 is needed to keep an empty list from reading
    // as all checked.
    const std::int64_t target = n > 0 && tally == n ? 1 : (n == 0 || tally == -n) ? 0 : 2;
    ListColumnRef record = store.Columns()[static_cast<std::size_t>(column.value)];
    if (record->CheckAllCheckBoxState == target) return;
    record->CheckAllCheckBoxState = target;
    host_.ChecksRenewHeading();
}

}  // namespace ZarvoDataView::Internal
