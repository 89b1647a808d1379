// Cells that cover their neighbours: column spans, taller cells and the
// grid-line rectangles of their anchors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/RowLayout.h"

using ZarvoDataView::Internal::CellCoverage;
using ZarvoDataView::Internal::CellCoverageHost;
using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::RowLayout;
using ZarvoDataView::Internal::RowLayoutHost;
using ZarvoDataView::Internal::ViewCellKey;

namespace {

// Rows of 20 points, columns of 50, no heading, zoom 1.
struct Grid : CellCoverageHost {
    std::shared_ptr<DataSource> store = std::make_shared<DataSource>();
    RowLayout rows;
    CellCoverage coverage;
    // Counts the rectangles the coverage asks its host for, so a test can tell a cached answer
    // (count unchanged) from a fresh one.
    int rectRequests = 0;

    Grid(int rowCount, int columnCount) {
        store->setDefaultRowHeight(20);
        store->setColumnCount(columnCount);
        for (int i = 0; i < rowCount; ++i) store->AddRow("x");
    }
    const DataSource& LayoutStore() const override { return *store; }
    // A hidden row takes no height, so the rows after it move up.
    std::int64_t LayoutRowHeight(std::int64_t row) override {
        return store->RowHidden(row) ? 0 : store->RowHeight(row);
    }
    ZarvoDataView::Internal::FloatingGroupRow LayoutFloatingGroup() const override { return {}; }
    double LayoutScrollPositionY() const override { return 0; }
    double LayoutAppliedZoom() const override { return 1; }
    std::int64_t LayoutHeadingSpaceScaled() override { return 0; }
    bool LayoutRowTopsFrozen() const override { return false; }
    void LayoutSetTotalHeight(std::int64_t height) override { store->setTotalRowsHeight(height); }

    // The row layout gets this grid as its host and reads the row heights back through the Layout
    // methods above.
    std::int64_t CoverageRowTop(std::int64_t row) override { return rows.RowTop(*this, row); }
    // The box of the cell together with what it covers: 50 points for each spanned column, and the
    // cell's own height, which may exceed its row's. Cell (1, 0) with a span of 2 and a height of
    // 40 gives (0, 20, 100, 40).
    fw::Rect CoverageCellRect(std::int64_t row, std::int64_t column) override {
        ++rectRequests;
        return fw::Rect(column * 50, CoverageRowTop(row), 50 * store->ColumnSpan(row, column),
                        store->CellHeight(row, column));
    }

    // True only when the covered cell has a record and that record names this anchor; a record for
    // another anchor also answers false.
    bool Spanned(std::int64_t row, std::int64_t column, std::int64_t anchorRow, std::int64_t anchorColumn) {
        auto it = coverage.SpannedCells.find(ViewCellKey::Make(row, column));
        return it != coverage.SpannedCells.end() && it->second == ViewCellKey::Make(anchorRow, anchorColumn);
    }
    bool Overlapped(std::int64_t row, std::int64_t column, std::int64_t anchorRow, std::int64_t anchorColumn) {
        auto it = coverage.OverlappedCells.find(ViewCellKey::Make(row, column));
        return it != coverage.OverlappedCells.end() && it->second == ViewCellKey::Make(anchorRow, anchorColumn);
    }
};

}  // namespace

TEST(CellCoverage, ViewCellKeyIsPositional) {
    const ViewCellKey k = ViewCellKey::Make(7, 3);
    // The column fills the upper 32 bits and the row the lower 32, so row 7 in column 3 is 3 *
    // 2^32 + 7 = 12884901895.
    EXPECT_EQ(k.value, (std::uint64_t{3} << 32) | 7u);
    EXPECT_EQ(k.Row(), 7);
    EXPECT_EQ(k.Column(), 3);
    // Only 32 bits of the row are kept, so a negative row does not come back as it went in: -1
    // reads as 4294967295.
    EXPECT_EQ(ViewCellKey::Make(-1, 0).Row(), 0xFFFFFFFFll);
}

TEST(CellCoverage, ColumnSpansRecordTheCellsToTheRight) {
    Grid g(3, 5);
    g.store->setColumnSpan(1, 0, 3);
    g.store->Column(1)->Hidden = true;  // a hidden column inside the span is skipped, still counted
    g.coverage.FindAllSpannedCells(g);
    EXPECT_FALSE(g.Spanned(1, 1, 1, 0));
    EXPECT_TRUE(g.Spanned(1, 2, 1, 0));
    EXPECT_FALSE(g.Spanned(1, 3, 1, 0));
    EXPECT_EQ(g.coverage.SpannedCells.size(), 1u);

    // A span back to 1 removes the records; hiding the anchor's row does too.
    g.store->Column(1)->Hidden = false;
    g.store->setColumnSpan(1, 0, 1);
    // Recomputing one anchor must also drop the records it left earlier, since nothing clears the
    // map between these calls.
    g.coverage.FindSpannedCellsForCell(g, 1, 0);
    EXPECT_TRUE(g.coverage.SpannedCells.empty());
    g.store->setColumnSpan(1, 0, 2);
    g.coverage.FindSpannedCellsForCell(g, 1, 0);
    EXPECT_EQ(g.coverage.SpannedCells.size(), 1u);
    g.store->setRowHidden(1, true);
    g.coverage.FindSpannedCellsForCell(g, 1, 0);
    EXPECT_TRUE(g.coverage.SpannedCells.empty());
}

TEST(CellCoverage, TallCellsCoverTheRowsBelow) {
    Grid g(6, 3);
    g.store->setCellHeight(1, 1, 60);  // three rows of 20
    g.coverage.FindAllCellOverlaps(g);
    // The cell reaches from 20 to 80. Row 2 (40 to 60) and row 3 (60 to 80) lie under it; row 4
    // starts exactly at 80 and is not covered.
    EXPECT_TRUE(g.Overlapped(2, 1, 1, 1));
    EXPECT_TRUE(g.Overlapped(3, 1, 1, 1));
    EXPECT_FALSE(g.Overlapped(4, 1, 1, 1));
    EXPECT_EQ(g.coverage.OverlappedRows.at(2), 1);

    // A cell in the last row that is taller records the row past the end.
    Grid last(3, 1);
    // The cell reaches from 40 to 80 while the rows end at 60, so a key in OverlappedRows need not
    // be a row of the store.
    last.store->setCellHeight(2, 0, 40);
    last.coverage.FindAllCellOverlaps(last);
    EXPECT_EQ(last.coverage.OverlappedRows.count(3), 1u);
}

TEST(CellCoverage, AShortenedCellStopsCoveringItsNeighbours) {
    Grid g(6, 2);
    g.store->setCellHeight(1, 0, 60);
    g.coverage.FindOverlapsForCell(g, 1, 0);
    ASSERT_TRUE(g.Overlapped(3, 0, 1, 0));
    // Now the cell ends at 60, where row 3 starts, so row 3 has to leave both maps while row 2
    // stays.
    g.store->setCellHeight(1, 0, 40);
    g.coverage.FindOverlapsForCell(g, 1, 0);
    EXPECT_TRUE(g.Overlapped(2, 0, 1, 0));
    EXPECT_FALSE(g.Overlapped(3, 0, 1, 0));
    EXPECT_EQ(g.coverage.OverlappedRows.count(3), 0u);

    // A full rebuild with no tall cell left empties the records.
    g.store->setCellHeight(1, 0, 20);
    g.coverage.FindAllCellOverlaps(g);
    EXPECT_TRUE(g.coverage.OverlappedCells.empty());
    EXPECT_TRUE(g.coverage.OverlappedRows.empty());
}

TEST(CellCoverage, GridRectIsTheAnchorsAndCached) {
    Grid g(6, 4);
    g.store->setColumnSpan(1, 0, 2);
    g.store->setCellHeight(1, 0, 40);
    g.coverage.FindAllSpannedCells(g);
    g.coverage.FindAllCellOverlaps(g);
    std::int64_t row = 2, column = 1;  // both overlapped and (by the anchor) spanned
    // Row and column are passed by reference and come back as the anchor's, so each call needs
    // variables of its own.
    fw::Rect r = g.coverage.Calculate_GridRect(g, row, column);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(r, fw::Rect(0, 20, 100, 39));  // one point less tall than the cell
    r.Width = 5;                               // a copy
    std::int64_t row2 = 1, column2 = 1;
    // Cell (1, 1) leads to the same anchor (1, 0). The width is still 100, so changing r did not
    // reach the cached rectangle.
    EXPECT_EQ(g.coverage.Calculate_GridRect(g, row2, column2).Width, 100);
    EXPECT_EQ(g.rectRequests, 1);

    std::unordered_map<std::int64_t, fw::Rect> rects;
    // Cells (2, 0) and (1, 1) both resolve to the anchor (1, 0), whose key is 5 * 1 + 0 = 5, so
    // the second call adds no entry.
    g.coverage.Add_GridRectToDict(g, 2, 0, rects, 0, 0, 1, 4);
    g.coverage.Add_GridRectToDict(g, 1, 1, rects, 0, 0, 1, 4);
    EXPECT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects.count(5 * 1 + 0), 1u);
}

// A scroll over more cells than the cache holds: it stays within its bound
// and every rectangle still comes out right.
TEST(CellCoverage, GridRectCacheFollowsWhatIsShownNotEveryRowScrolledPast) {
    constexpr int kRows = 20'000;
    constexpr int kColumns = 4;
    // The sweep visits 80,000 cells; if the cache could hold them all, the bound checked below
    // would never be put to the test.
    static_assert(kRows * kColumns > static_cast<int>(CellCoverage::kMostGridLineRects));
    Grid g(kRows, kColumns);
    std::size_t most = 0;
    for (std::int64_t r = 0; r < kRows; ++r) {
        for (std::int64_t c = 0; c < kColumns; ++c) {
            // Copies, because the call may rewrite them to an anchor and the loop counters must
            // not move.
            std::int64_t row = r, column = c;
            ASSERT_EQ(g.coverage.Calculate_GridRect(g, row, column), fw::Rect(c * 50, r * 20, 50, 19));
            // The size is taken after each call, since a cache that overshoots and then shrinks
            // would look fine at the end.
            most = std::max(most, g.coverage.gridLineRects.size());
        }
    }
    EXPECT_LE(most, CellCoverage::kMostGridLineRects);
    // The rows shown last are still served from the cache.
    const int requests = g.rectRequests;
    // The first cell of the last row was looked up three cells before the sweep ended, so this
    // checks that recent entries survive, not just the newest one.
    std::int64_t row = kRows - 1, column = 0;
    EXPECT_EQ(g.coverage.Calculate_GridRect(g, row, column), fw::Rect(0, (kRows - 1) * 20, 50, 19));
    EXPECT_EQ(g.rectRequests, requests);
}
