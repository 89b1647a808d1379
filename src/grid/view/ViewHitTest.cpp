// What lies under a point of the grid: the cell, the column, and the widgets
// the cell painter drew inside a cell (check box, disclosure triangle, a
// group row's show/hide link). Also the storage of the state that a pointer
// gesture passes between the input handlers.

#include <algorithm>
#include <cstdint>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/DataViewInternalsPrivate.h"

namespace ZarvoDataView::Internal {

namespace {

std::int64_t Trunc(double v) { return static_cast<std::int64_t>(v); }

// The two halves of a stored cell key as signed 32-bit numbers.
std::int64_t KeyRowSigned(ViewCellKey key) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(key.value)); }
std::int64_t KeyColumnSigned(ViewCellKey key) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(key.value >> 32));
}

}  // namespace

// The cell (row, display column) under a content point (unzoomed, the
// heading strip included at the top). Nothing without columns or for a
// point left of the content or beyond its right edge. A point above the
// first row gives a negative row; one below the last row gives row -1,
// or -2 with `belowLastMarked`, or the last row with both flags; one
// right of the last column gives the column count; a group row gives
// column 0; taller cells from rows above and column spans give the cell
// that covers the point. A pending row layout is run first.
OptionalCell DataViewInternalsPrivate::Find_CellFromXY(std::int64_t x, std::int64_t y, bool belowLastMarked,
                                                bool belowLastIsLastRow) {
    // Rows added a moment ago are laid out first, so the search sees them.
    rows_.LayOutIfPending();

    const DataSource& store = q->Store();
    if (store.ColumnCount() < 1 || x < 0 || x > q->ScrollingLayerWidth()) return std::nullopt;
    if (q->ColumnWidths().empty()) q->Calculate_ColumnWidths();

    std::int64_t row = rows_.RowFromY(y - q->Calculate_HeadingSpace(false), belowLastMarked);
    if (row > q->iListCount() - 1) {
        if (!belowLastMarked)
            row = -1;
        else if (!belowLastIsLastRow)
            row = -2;
        else
            row = q->iListCount() - 1;
    }
    // The layout may have narrowed the content.
    if (x > q->ScrollingLayerWidth()) return GridCell{row, -1};

    std::int64_t column = q->iRowIsGroup(row) ? 0 : Calculate_ColumnFromXY(x, false, true);
    if (row == -1) return GridCell{-1, column};

    // A cell taller than its row reaches down over the rows below: follow
    // the chain upwards; a hidden taller cell is passed but never answered.
    const std::int64_t headingBelow = q->iHeadingHeight() + properties_.Settings().miHeaderOffset;
    std::int64_t r = row;
    for (std::size_t guard = 0; guard <= coverage_.OverlappedCells.size(); ++guard) {
        auto it = coverage_.OverlappedCells.find(Make_cellKey(r, column, false));
        if (it == coverage_.OverlappedCells.end()) break;
        const std::int64_t r2 = KeyRowSigned(it->second);
        const std::int64_t c2 = KeyColumnSigned(it->second);
        if (!store.RowHidden(r2) && y < rows_.RowTop(r2) + store.CellHeight(r2, c2) + headingBelow) row = r2;
        if (r2 == r) break;
        r = r2;
    }

    // A cell covered by another cell's column span belongs to that cell.
    if (auto it = coverage_.SpannedCells.find(Make_cellKey(row, column, false)); it != coverage_.SpannedCells.end())
        column = it->second.Column();

    return GridCell{row, column};
}

// The column under a point as the owner numbers it (view points with
// `inView`, else content points); -1 left of the content, the column
// count right of the last column.
std::int64_t DataViewInternals::iColumnFromXY(std::int64_t x, std::int64_t y, bool inView) {
    if (inView) {
        const fw::Point p = TranslatePointFromView(fw::Point(x, y));
        x = p.X;
        y = p.Y;
    }
    (void)y;  // rows, the heading and group rows play no part
    const std::int64_t column = d_->Calculate_ColumnFromXY(x, false, true);
    return mapColumnGet(DisplayColumn(column)).value;
}

// Whether a cell-relative point (unzoomed) lies on the cell's drawn check
// box; a hit records the cell in LastClickedCheckbox, a miss against a
// recorded box clears it, a cell without a recorded box answers false
// and leaves it alone.
ViewCellKey DataViewInternalsPrivate::CheckBoxHitKey(std::int64_t row, DisplayColumn column) {
    return ViewCellKey::Make(row, column.value);
}

ViewCellKey DataViewInternalsPrivate::DisclosureHitKey(std::int64_t row) { return ViewCellKey::Make(row, 0); }

bool DataViewInternalsPrivate::hitTest_Checkbox(const GridCell& cell, std::int64_t x, std::int64_t y) {
    auto it = CheckBoxHitRects.find(DataViewInternalsPrivate::CheckBoxHitKey(cell.row, DisplayColumn(cell.column)));
    if (it == CheckBoxHitRects.end()) return false;
    if (DataViewInternalsPrivate::RectHoldsPoint(it->second, x, y)) {
        gesture_.LastClickedCheckbox = cell;
        return true;
    }
    gesture_.LastClickedCheckbox.reset();
    return false;
}

// The same for the disclosure triangle of a folder row (column 0, or 1
// when column 0 is a row-number column), into LastClickedDisclosure; a
// row whose triangle was not recorded uses the band 15 x depth + padding,
// 12 wide, over the row's height.
bool DataViewInternalsPrivate::hitTest_Disclosure(const GridCell& cell, std::int64_t x, std::int64_t y) {
    if (!q->iRowIsFolder(cell.row)) return false;
    const DataSource& store = q->Store();
    const bool rowNumbersFirst =
        store.ColumnCount() > 0 && store.Column(0) && IsCellType(store.Column(0)->Type, CellType::RowNumber);
    if (!(cell.column == 0 || (cell.column == 1 && rowNumbersFirst))) return false;

    fw::Rect band;
    if (auto it = DisclosureHitRects.find(DataViewInternalsPrivate::DisclosureHitKey(cell.row)); it != DisclosureHitRects.end())
        band = it->second;
    else
        band = fw::Rect(store.RowDepth(cell.row) * 15 + q->iCellPadding(), 0, 12, q->iRowHeight(cell.row));

    if (DataViewInternalsPrivate::RectHoldsPoint(band, x, y)) {
        gesture_.LastClickedDisclosure = cell;
        return true;
    }
    gesture_.LastClickedDisclosure.reset();
    return false;
}

// The same for a group row's show/hide link, tested at a content point.
bool DataViewInternalsPrivate::hitTest_Group(const GridCell& cell, std::int64_t x, std::int64_t y) {
    fw::Rect link = Calculate_RectFromCell(cell.row, DisplayColumn(cell.column), false, false);
    if (!q->iRowIsGroup(cell.row)) return false;
    // The painted link is in zoomed view points from the view's left; the
    // test is in content points, kept within the content.
    const double z = q->lZoom;
    const double left = q->mbounds ? q->mbounds->left() : 0.0;
    link.Left = std::min(q->ScrollingLayerWidth(), Trunc(static_cast<double>(GroupHideShowLeft) / z - left / z));
    link.Width = Trunc(static_cast<double>(GroupHideShowWidth) / z);
    if (DataViewInternalsPrivate::RectHoldsPoint(link, x, y)) {
        gesture_.LastClickedDisclosure = cell;
        return true;
    }
    gesture_.LastClickedDisclosure.reset();
    return false;
}

}  // namespace ZarvoDataView::Internal
