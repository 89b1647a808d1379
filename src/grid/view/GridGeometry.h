#pragma once
// The grid's geometry: where a cell lies in the content, how wide a column
// is, the area in which the content scrolls (right of the locked columns,
// below the heading), the content's height, and how many rows and columns
// are locked in place. As Qt's item views answer visualRect beside their
// header's section sizes.
//
// The geometry is handed the store pointer, the rows as laid out
// (GridRows), the column records that map the owner's columns and the
// column layout whose widths text it applies, and
// reaches the rest of the view through GridGeometryHost. It owns the
// scroller area it last worked out and the locked counts.
//
// Rows are row indices; columns are display positions unless named the
// owner's (OwnerColumn); points are content points, unzoomed, with the
// heading strip at the top. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "grid/view/ColumnNumbers.h"
#include "grid/view/GridGeometryHost.h"
#include "platform/core/Geometry.h"

namespace ZarvoDataView::Internal {

class ColumnLayout;
class ColumnRecords;
class DataSource;
class GridRows;

class GridGeometry {
public:
    GridGeometry(GridGeometryHost& host, const std::shared_ptr<DataSource>& store, GridRows& rows,
                 const ColumnRecords& columns, ColumnLayout& layout)
        : host_(host), store_(store), rows_(rows), columns_(columns), layout_(layout) {}

    // ---- cells and columns ----
    // The cell's rectangle in content points; `scaled`: zoomed but not
    // shifted by the scroll position; `toRightEdge`: the last column reaches
    // the view's right edge. A group row spans the view; a column span
    // widens the cell. A pending row layout is run first.
    fw::Rect Calculate_RectFromCell(std::int64_t row, DisplayColumn column, bool scaled = false,
                                    bool toRightEdge = false);
    // The same for the owner's column, unscaled.
    fw::Rect iRectFromCell(std::int64_t row, OwnerColumn column);
    // The column's laid-out width; 0 for -1 and any column outside the grid.
    std::int64_t mColumnWidth(DisplayColumn column) const;
    // How many columns the cell spans (the owner's column).
    std::int64_t iColumnSpan(std::int64_t row, OwnerColumn column) const;
    double iDefaultRowHeight() const;
    // The first later column that is not hidden; `column` itself when none.
    DisplayColumn find_nextVisibleColumn(DisplayColumn column) const;
    // The column widths text of the store's columns (ColumnLayout::ColumnWidthsText,
    // by the owner's numbering), and a text applied: the columns laid out
    // again, the content's size, the heading and the scroller area renewed
    // and every row made again.
    std::string iColumnWidths() const;
    void setiColumnWidths(const std::string& widths);

    // ---- the scroller area and the content's height ----
    // The area in which the content scrolls, as last worked out (view points).
    const fw::Rect& ScrollerBounds() const { return scrollerBounds_; }
    // Works it out again from the view's size, the heading and the locked columns.
    void RenewScrollerBounds() { scrollerBounds_ = ScrollerArea(); }
    // Scrolls the row into view at once, below a floating group row when
    // one stands over it; a row outside the store does nothing.
    void iScrollRowIntoView(std::int64_t row);
    // The row at the top of the scrolled rows; setting scrolls it there (a
    // row outside the store does nothing).
    std::int64_t iScrollPosition() const;
    void setiScrollPosition(std::int64_t row);
    void SetScrollerBounds(const fw::Rect& area) { scrollerBounds_ = area; }
    // The content's height set from the rows, the heading and a dragged-rows
    // image (at least the view's height), while the view is open.
    void AdjustScrollingLayerSize();

    // ---- locked rows and columns ----
    std::int64_t iLockedColumnCount() const { return lockedColumns_; }
    std::int64_t iLockedRowCount() const { return lockedRows_; }
    void SetLockedColumnCount(std::int64_t count) { lockedColumns_ = count; }
    void SetLockedRowCount(std::int64_t count) { lockedRows_ = count; }

private:
    const DataSource& Store() const;
    fw::Rect ScrollerArea() const;

    GridGeometryHost& host_;
    const std::shared_ptr<DataSource>& store_;
    GridRows& rows_;
    const ColumnRecords& columns_;
    ColumnLayout& layout_;

    fw::Rect scrollerBounds_{0, 0, 100, 100};
    std::int64_t lockedRows_ = 0;
    std::int64_t lockedColumns_ = 0;
};

}  // namespace ZarvoDataView::Internal
