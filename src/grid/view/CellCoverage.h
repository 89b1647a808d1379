#pragma once
// Cells that cover their neighbours: a column span reaches over the next
// cells of its own row; a cell taller than its row (an explicit cell height,
// or a row span) reaches down over the cells of the rows below. The covering
// cell is the anchor. CellCoverage keeps, for every covered cell, which
// anchor covers it, and caches the grid-line rectangle of each anchor.
//
// Cells are (row index, display column). The records are keyed by the view's
// positional cell key (ViewCellKey: display column high, row index low),
// never by the store's key of row and column IDs; they are rebuilt when rows
// or columns move.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "grid/view/RowLayout.h"
#include "platform/core/Geometry.h"

namespace ZarvoDataView::Internal {

class DataSource;

// The view's positional cell key: the row index in the low 32 bits, the
// display column in the high 32 bits, each truncated to 32 bits.
struct ViewCellKey {
    std::uint64_t value = 0;

    static ViewCellKey Make(std::int64_t row, std::int64_t column) {
        return {(static_cast<std::uint64_t>(static_cast<std::uint32_t>(column)) << 32) |
                static_cast<std::uint32_t>(row)};
    }
    std::int64_t Row() const { return static_cast<std::uint32_t>(value); }
    std::int64_t Column() const { return static_cast<std::uint32_t>(value >> 32); }
    friend bool operator==(ViewCellKey a, ViewCellKey b) { return a.value == b.value; }
};

struct ViewCellKeyHash {
    std::size_t operator()(ViewCellKey k) const noexcept { return std::hash<std::uint64_t>()(k.value); }
};

// What the coverage needs of the view's layout: the row layout's face (the
// store, LayoutStore, and the rows' laid-out heights, LayoutRowHeight, 0 when
// hidden), the rows' tops and the cells' rectangles.
class CellCoverageHost : public RowLayoutHost {
public:
    virtual std::int64_t CoverageRowTop(std::int64_t row) = 0;
    // The cell's rectangle, zoomed, not shifted by the scroll position.
    virtual fw::Rect CoverageCellRect(std::int64_t row, std::int64_t column) = 0;
};

class CellCoverage {
public:
    using CellMap = std::unordered_map<ViewCellKey, ViewCellKey, ViewCellKeyHash>;

    // Covered cell -> anchor, for column spans and for taller cells.
    CellMap SpannedCells;
    CellMap OverlappedCells;
    // Covered row -> the anchor's row.
    std::unordered_map<std::int64_t, std::int64_t> OverlappedRows;
    // Anchor -> grid-line rectangle (zoomed content points). It holds at
    // most kMostGridLineRects: a scroll over many rows starts it anew when
    // it is full, so it follows what is shown, not the rows scrolled past.
    static constexpr std::size_t kMostGridLineRects = std::size_t{1} << 16;
    std::unordered_map<ViewCellKey, fw::Rect, ViewCellKeyHash> gridLineRects;

    // The column of the cell whose column span covers (row, column), -1 for
    // none; the row whose taller cell reaches into `row` (`row` itself for
    // none).
    std::int64_t SpanAnchor(std::int64_t row, std::int64_t column) const {
        const auto found = SpannedCells.find(ViewCellKey::Make(row, column));
        return found == SpannedCells.end() ? -1 : found->second.Column();
    }
    std::int64_t OverlapTop(std::int64_t row) const {
        const auto found = OverlappedRows.find(row);
        return found == OverlappedRows.end() ? row : found->second;
    }

    void FindAllSpannedCells(CellCoverageHost& host);
    void FindSpannedCellsForCell(CellCoverageHost& host, std::int64_t row, std::int64_t column);
    void Clear_SpansForCell(std::int64_t row, std::int64_t column);

    // Rebuilds the overlap records from every cell height and row span (the
    // old records are dropped first, so a cell that became shorter stops
    // covering its neighbours).
    void FindAllCellOverlaps(CellCoverageHost& host);
    // Records the cells one taller cell covers (its earlier records removed
    // first), then examines each covered cell as an anchor in its own right.
    void FindOverlapsForCell(CellCoverageHost& host, std::int64_t row, std::int64_t column);

    // The grid-line rectangle of the cell's anchor; row and column become the
    // anchor's unless the cell's own rectangle is cached. A copy; a full
    // cache is emptied before the new rectangle goes in.
    fw::Rect Calculate_GridRect(CellCoverageHost& host, std::int64_t& row, std::int64_t& column);
    // Puts the cell's grid-line rectangle, offset and scaled, into `into`
    // under (columnCount + 1) x anchor row + anchor column; the first wins.
    void Add_GridRectToDict(CellCoverageHost& host, std::int64_t row, std::int64_t column,
                            std::unordered_map<std::int64_t, fw::Rect>& into, double x, double y, double scale,
                            std::int64_t columnCount);

private:
    void RemoveOverlapsOf(ViewCellKey anchor);
    void FindOverlaps(CellCoverageHost& host, std::int64_t row, std::int64_t column, int depth);
};

}  // namespace ZarvoDataView::Internal
