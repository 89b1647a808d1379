#pragma once
// The grid's selection as its view works it, beside the store that keeps
// it: whether rows or single cells are selected, what lies under a point
// (the cell, and the check box, disclosure triangle or group link the
// painter drew in it), where a keyboard move lands, and the steps of a
// selection dragged over the rows or cells. As Qt's item views keep
// QItemSelectionModel and indexAt beside the view.
//
// The store holds the selected rows and cells and the focused cell; the
// selection is handed that store pointer, the spans and overlaps
// (CellCoverage) and the column edges (ColumnLayout), and reaches the rest
// of the view through GridSelectionHost. It owns the selection mode, the
// hit areas the painter recorded with the check box or disclosure triangle
// a press last landed on, and the last cell of a drag selection.
//
// Rows are row indices; columns are display positions; points are content
// points, unzoomed, with the heading strip at the top. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "grid/view/CellCoverage.h"
#include "grid/view/ColumnNumbers.h"
#include "grid/view/GridSelectionHost.h"
#include "platform/core/Geometry.h"

namespace ZarvoDataView::Internal {

class ColumnLayout;
class DataSource;

class GridSelection {
public:
    GridSelection(GridSelectionHost& host, const std::shared_ptr<DataSource>& store, const CellCoverage& coverage,
                  const ColumnLayout& columns)
        : host_(host), store_(store), coverage_(coverage), columns_(columns) {}

    // ---- what is selected ----
    // False selects rows, true single cells.
    bool CellMode() const { return cellMode_; }
    void SetCellMode(bool cells) { cellMode_ = cells; }
    // Whether the row, or in cell mode any cell of it, is selected.
    bool RowHasSelection(std::int64_t row) const;

    // ---- what lies under a point ----
    // The cell under a point. Nothing without columns or for a point left
    // of the content or beyond its right edge. A point above the first row
    // gives a negative row; one below the last row gives row -1, or -2 with
    // `belowLastMarked`, or the last row with both flags; one right of the
    // last column gives the column count; a group row gives column 0;
    // taller cells from rows above and column spans give the cell that
    // covers the point. A pending row layout is run first.
    OptionalCell CellAt(std::int64_t x, std::int64_t y, bool belowLastMarked, bool belowLastIsLastRow);
    // Whether a cell-relative point (unzoomed) lies on the cell's drawn
    // check box: a hit becomes the pressed check box, a miss against a
    // recorded box forgets it, a cell without a recorded box answers false
    // and leaves it alone.
    bool HitsCheckBox(const GridCell& cell, std::int64_t x, std::int64_t y);
    // The same for a folder row's disclosure triangle (column 0, or 1 when
    // column 0 is a row-number column), into the pressed disclosure; a row
    // whose triangle was not recorded uses the band 15 x depth + padding,
    // 12 wide, over the row's height.
    bool HitsDisclosure(const GridCell& cell, std::int64_t x, std::int64_t y);
    // The same for a group row's show/hide link, tested at a content point.
    bool HitsGroupLink(const GridCell& cell, std::int64_t x, std::int64_t y);
    // The check box and the disclosure triangle (or group link) a press last landed on.
    OptionalCell PressedCheckBox() const { return pressedCheckBox_; }
    OptionalCell PressedDisclosure() const { return pressedDisclosure_; }
    void SetPressedCheckBox(OptionalCell cell) { pressedCheckBox_ = cell; }
    void SetPressedDisclosure(OptionalCell cell) { pressedDisclosure_ = cell; }
    // Strict containment: left < x < right and top < y < bottom.
    static bool RectHoldsPoint(const fw::Rect& r, std::int64_t x, std::int64_t y) {
        return r.Left < x && x < r.Right() && r.Top < y && y < r.Bottom();
    }

    // ---- the hit areas the painter records ----
    // A check box by (row, column), a disclosure triangle by its row (the
    // column is not read); nothing forgets the area.
    void RecordHitArea(CellHitArea area, std::int64_t row, DisplayColumn column, std::optional<fw::Rect> rect);
    std::optional<fw::Rect> HitArea(CellHitArea area, std::int64_t row, DisplayColumn column) const;
    bool HasHitAreas(CellHitArea area) const;
    void ForgetHitAreas();
    // The last hovered group row's show/hide link: zoomed points from the
    // cell's left edge (nothing keeps the left it had) and its width (0: none).
    void RecordGroupLink(std::optional<std::int64_t> left, std::int64_t width);
    std::int64_t GroupLinkLeft() const { return groupLinkLeft_; }
    std::int64_t GroupLinkWidth() const { return groupLinkWidth_; }

    // ---- keyboard moves ----
    // True for every cell unless only editable cells take the focus; then
    // only for check-box, text, pop-up, date and password cells.
    bool CellTakesFocus(std::int64_t row, DisplayColumn column) const;
    // The cell a keyboard move from `start` lands on: only the sign of each
    // step counts, the column move first. Hidden columns, covered cells and
    // cells that cannot take the focus are passed over by a column move;
    // hidden rows, group rows, covered and unfocusable cells by a row move.
    // `wrap` carries a column move past either end of a row on to the
    // previous or next row. The owner may redirect the result.
    GridCell NextCell(const GridCell& start, std::int64_t columnStep, std::int64_t rowStep, bool wrap);
    // Whether the column lies at least partly in the visible part of the
    // content (horizontally).
    bool ColumnShows(DisplayColumn column) const;

    // ---- a selection dragged over the grid ----
    // Above this many rows changed at once (a drag-selection step, a Shift
    // range) the row pictures are dropped together and the view is painted
    // again (only the visible rows are drawn) instead of row by row.
    static constexpr std::int64_t kRowByRowRepaintLimit = 512;
    // One step to a content point from `anchor` (the pressed cell): in cell
    // mode the rectangle from the anchor is selected anew and the focus
    // follows; with rows only the rows whose selection changes are touched
    // and the focus goes. False when the step changed nothing (no cell
    // there, the same cell or row as the last step, or the anchor itself).
    bool DragSelectTo(double x, double y, const GridCell& anchor);
    // The cell the last step reached; nothing outside a drag selection.
    OptionalCell DragCell() const { return dragCell_; }
    void SetDragCell(OptionalCell cell) { dragCell_ = cell; }
    // The press that starts a gesture and the release that ends it.
    void EndDragSelection() { dragCell_.reset(); }

private:
    using RectCache = std::unordered_map<ViewCellKey, fw::Rect, ViewCellKeyHash>;

    DataSource& Store() const;
    static ViewCellKey HitKey(CellHitArea area, std::int64_t row, DisplayColumn column);
    RectCache& HitAreas(CellHitArea area) { return area == CellHitArea::CheckBox ? checkBoxes_ : disclosures_; }
    const RectCache& HitAreas(CellHitArea area) const {
        return area == CellHitArea::CheckBox ? checkBoxes_ : disclosures_;
    }
    bool Covered(std::int64_t row, std::int64_t column) const;
    // The cell under a point inside the rows and columns, for a drag step.
    OptionalCell DragTarget(double x, double y);
    bool DragSelectCells(const GridCell& cell, GridCell anchor);
    bool DragSelectRows(const GridCell& cell, const GridCell& anchor);

    GridSelectionHost& host_;
    const std::shared_ptr<DataSource>& store_;
    const CellCoverage& coverage_;
    const ColumnLayout& columns_;

    bool cellMode_ = false;
    RectCache checkBoxes_, disclosures_;
    OptionalCell pressedCheckBox_;
    OptionalCell pressedDisclosure_;
    std::int64_t groupLinkLeft_ = 0;
    std::int64_t groupLinkWidth_ = 0;
    OptionalCell dragCell_;
    // The store's selection count the last row step left (another: check every selected row).
    std::int64_t dragSelectionCount_ = -1;
};

}  // namespace ZarvoDataView::Internal
