#pragma once
// The vertical layout of a grid: where each row starts (a prefix cache of row
// tops, filled to the last row on the first request past its end) and which
// row lies at a height.
//
// Row coordinates: unzoomed points from the top of row 0. A hidden row is 0
// high and starts where the next visible row does. Rows past the last one
// continue at the default row height.
//
// RowFromY answers what a walk from a proportional estimate over the visible
// rows would answer (on the border between two rows, the one the walk
// reaches first), by bisection over the cached tops, so a lookup costs
// O(log n) whatever the heights and the hidden rows.
//
// No widgets: what the layout needs of the view comes through RowLayoutHost.
// Main thread only.

#include <cstdint>
#include <vector>

namespace ZarvoDataView::Internal {

class DataSource;

// The group row drawn floating under the heading (row -1: none) and its
// bottom edge, as the painting recorded them.
struct FloatingGroupRow {
    std::int64_t row = -1;
    std::int64_t bottom = 0;
};

class RowLayoutHost {
public:
    virtual ~RowLayoutHost() = default;
    // The store laid out, read only.
    virtual const DataSource& LayoutStore() const = 0;
    // Height of a row as laid out: 0 when hidden, else its effective height.
    virtual std::int64_t LayoutRowHeight(std::int64_t row) = 0;
    virtual FloatingGroupRow LayoutFloatingGroup() const = 0;
    virtual double LayoutScrollPositionY() const = 0;
    virtual double LayoutAppliedZoom() const = 0;
    // The heading strip's height, zoomed, with the header offset.
    virtual std::int64_t LayoutHeadingSpaceScaled() = 0;
    // True while a column edge is dragged with a temporary store: the row
    // tops are then kept as they are.
    virtual bool LayoutRowTopsFrozen() const = 0;
    // The total height of the rows as laid out: the view records it in the
    // store and, when the store's total changes, fits its content height.
    virtual void LayoutSetTotalHeight(std::int64_t height) = 0;
};

class RowLayout {
public:
    // Entry i is the top of row i; always holds entry 0 (0).
    std::vector<std::int64_t> RowTops{0};
    // The stripe sequence kept by the row painting, filled on demand from
    // row 0 to the row asked for (starts empty); emptied when row tops at or
    // above its end are forgotten.
    std::vector<bool> RowBGSequence;

    // Top of a row in row coordinates.
    std::int64_t RowTop(RowLayoutHost& host, std::int64_t row);
    // The laid-out height of the rows first .. last (hidden rows count 0; the
    // floating group heading counts where it is laid out, not where it
    // floats); 0 when last < first. Costs what two row tops cost.
    std::int64_t RowsHeight(RowLayoutHost& host, std::int64_t first, std::int64_t last);
    // Forgets the cached tops below `row` (a negative row counts as 0).
    void reset_rowtops(const RowLayoutHost& host, std::int64_t row);
    // The row at height y: -1 above row 0; past the total height, the row
    // count (clampToCount) or virtual rows of default height below the last.
    std::int64_t RowFromY(RowLayoutHost& host, std::int64_t y, bool clampToCount);

private:
    // Top of a row as laid out, wherever the floating group heading floats.
    std::int64_t LaidOutTop(RowLayoutHost& host, std::int64_t row);
    // Fills RowTops to the last row and reports the total height to the host.
    void FillRowTops(RowLayoutHost& host);
};

}  // namespace ZarvoDataView::Internal
