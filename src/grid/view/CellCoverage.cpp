/*
 * Works out which cells lie under a neighbour that spans columns or is taller than its row, and
 * records the covering anchor for each of them. The full rebuilds empty their maps and walk the
 * store's lists of spanning or tall cells, while the single-cell versions first drop only what
 * that anchor had recorded. Overlaps are held both per cell and per row, and the two maps must
 * change together. The grid-line lookup reads the span and overlap maps to get from a covered cell
 * to its anchor, so they have to be filled first. Rebuilding those maps leaves the cached
 * rectangles untouched.
 */
#include "grid/view/CellCoverage.h"

#include <cmath>
#include <vector>

#include "grid/store/DataSource.h"
#include "support/ZarvoGeometry.h"
#include "grid/store/ListColumn.h"
#include "platform/core/Pair.h"

namespace ZarvoDataView::Internal {

namespace {

// Nested anchors are examined recursively; a chain deeper than this stops
// (only a store with tens of thousands of stacked tall cells gets there).
constexpr int kMaxOverlapDepth = 10'000;

constexpr auto& Trunc = ZarvoGeometry::TruncToInteger;

// The column must exist in the store, as its entry is dereferenced unchecked.
bool Visible(const DataSource& store, std::int64_t row, std::int64_t column) {
    return !store.RowHidden(row, false) && !store.Column(column)->Hidden;
}

}  // namespace

void CellCoverage::FindAllSpannedCells(CellCoverageHost& host) {
    SpannedCells.clear();
    for (const fw::PairRef& cell : host.LayoutStore().CellsWithColumnSpan())
        FindSpannedCellsForCell(host, cell->Left.AsInt64(), cell->Right.AsInt64());
}

// An anchor at row 2, column 1 with span 3 is recorded for (2, 2) and (2, 3). A hidden column gets
// no record but still uses up one place of the span.
void CellCoverage::FindSpannedCellsForCell(CellCoverageHost& host, std::int64_t row, std::int64_t column) {
    const ViewCellKey anchor = ViewCellKey::Make(row, column);
    Clear_SpansForCell(row, column);
    const DataSource& store = host.LayoutStore();
    // Comes after the clearing, so an anchor that was hidden loses its old records.
    if (!Visible(store, row, column)) return;
    const std::int64_t n = store.ColumnSpan(row, column);
    if (n == 1) return;
    for (std::int64_t i = 1; i <= n - 1; ++i)
        if (Visible(store, row, column + i)) SpannedCells[ViewCellKey::Make(row, column + i)] = anchor;
}

// The map is keyed by the covered cell, so finding an anchor's records means scanning all of it.
void CellCoverage::Clear_SpansForCell(std::int64_t row, std::int64_t column) {
    const ViewCellKey anchor = ViewCellKey::Make(row, column);
    std::erase_if(SpannedCells, [&](const auto& entry) { return entry.second == anchor; });
}

void CellCoverage::FindAllCellOverlaps(CellCoverageHost& host) {
    const DataSource& store = host.LayoutStore();
    OverlappedCells.clear();
    OverlappedRows.clear();
    // The maps are already empty at this point, so losing the last cell height also removes the
    // old overlaps.
    if (!store.hasCellHeights()) return;
    for (const fw::PairRef& cell : store.CellsWithHeights())
        FindOverlaps(host, cell->Left.AsInt64(), cell->Right.AsInt64(), 0);
}

void CellCoverage::FindOverlapsForCell(CellCoverageHost& host, std::int64_t row, std::int64_t column) {
    RemoveOverlapsOf(ViewCellKey::Make(row, column));
    FindOverlaps(host, row, column, 0);
}

// The cells are erased first and their rows collected, so the check below sees only the records
// that remain.
void CellCoverage::RemoveOverlapsOf(ViewCellKey anchor) {
    std::vector<std::int64_t> rows;
    std::erase_if(OverlappedCells, [&](const auto& entry) {
        if (!(entry.second == anchor)) return false;
        rows.push_back(entry.first.Row());
        return true;
    });
    // A covered row stays recorded while another cell of the same anchor row
    // still covers it.
    for (std::int64_t r : rows) {
        auto it = OverlappedRows.find(r);
        // The row may be recorded for another anchor row, whose entry must stay.
        if (it == OverlappedRows.end() || it->second != anchor.Row()) continue;
        bool stillCovered = false;
        for (const auto& entry : OverlappedCells)
            if (entry.first.Row() == r && entry.second.Row() == anchor.Row()) {
                stillCovered = true;
                break;
            }
        if (!stillCovered) OverlappedRows.erase(it);
    }
}

// Walks down from the anchor until a row's top reaches the anchor's bottom. With row tops 0, 20,
// 40 and 60 and a height of 50, rows 1 and 2 are covered and row 3 ends the walk.
void CellCoverage::FindOverlaps(CellCoverageHost& host, std::int64_t row, std::int64_t column, int depth) {
    if (depth > kMaxOverlapDepth) return;
    const DataSource& store = host.LayoutStore();
    const ViewCellKey anchor = ViewCellKey::Make(row, column);
    if (!Visible(store, row, column)) return;
    const std::int64_t h = store.CellHeight(row, column);
    if (h == host.LayoutRowHeight(row)) return;
    const std::int64_t bottom = host.CoverageRowTop(row) + h;
    const std::int64_t count = store.Count();
    std::int64_t n = 1;
    while (host.CoverageRowTop(row + n) < bottom && row + n <= count) {
        const std::int64_t span = store.ColumnSpan(row, column);
        for (std::int64_t i = 0; i < span; ++i) {
            if (!store.RowHidden(row + n, false) && !store.Column(column + i)->Hidden) {
                OverlappedCells[ViewCellKey::Make(row + n, column + i)] = anchor;
                OverlappedRows[row + n] = row;
            }
        }
        ++n;
    }
    // Covered cells are examined after the anchor's own records are written, and later writes win.
    // If row 0 reaches down to row 3 and the same column's cell in row 2 also reaches row 3, row 3
    // ends up recorded for row 2.
    for (std::int64_t k = n - 1; k >= 1; --k) {
        const std::int64_t span = store.ColumnSpan(row, column);
        for (std::int64_t i = 0; i < span; ++i) FindOverlaps(host, row + k, column + i, depth + 1);
    }
}

fw::Rect CellCoverage::Calculate_GridRect(CellCoverageHost& host, std::int64_t& row, std::int64_t& column) {
    const ViewCellKey m = ViewCellKey::Make(row, column);
    if (auto it = gridLineRects.find(m); it != gridLineRects.end()) return it->second;
    ViewCellKey anchor = m;
    // An overlap takes precedence over a span when a cell has both. Only one step is followed: the
    // anchor's own anchor is not looked up.
    if (auto o = OverlappedCells.find(m); o != OverlappedCells.end())
        anchor = o->second;
    else if (auto s = SpannedCells.find(m); s != SpannedCells.end())
        anchor = s->second;
    row = anchor.Row();
    column = anchor.Column();
    const ViewCellKey j = ViewCellKey::Make(row, column);
    if (auto it = gridLineRects.find(j); it != gridLineRects.end()) return it->second;
    fw::Rect rect = host.CoverageCellRect(row, column);
    rect.Height -= 1;
    if (gridLineRects.size() >= kMostGridLineRects) gridLineRects.clear();
    gridLineRects[j] = rect;
    return rect;
}

void CellCoverage::Add_GridRectToDict(CellCoverageHost& host, std::int64_t row, std::int64_t column,
                                      std::unordered_map<std::int64_t, fw::Rect>& into, double x, double y,
                                      double scale, std::int64_t columnCount) {
    fw::Rect rect = Calculate_GridRect(host, row, column);
    rect.Top = Trunc((static_cast<double>(rect.Top) + y) * scale);
    rect.Left = Trunc((static_cast<double>(rect.Left) + x) * scale);
    rect.Height = Trunc(static_cast<double>(rect.Height) * scale);
    rect.Width = Trunc(static_cast<double>(rect.Width) * scale);
    // The lookup above has replaced row and column by the anchor's, so all cells under one anchor
    // share a key. With 5 columns, anchor (2, 3) gives 6 * 2 + 3 = 15.
    into.try_emplace((columnCount + 1) * row + column, rect);
}

}  // namespace ZarvoDataView::Internal
