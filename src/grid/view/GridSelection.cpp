// The grid's selection mode, hit test, keyboard moves and drag selection
// (GridSelection.h).

#include "grid/view/GridSelection.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellRules.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/RequiredStore.h"

namespace ZarvoDataView::Internal {

namespace {

std::int64_t Trunc(double v) { return static_cast<std::int64_t>(v); }

// The two halves of a stored cell key as signed 32-bit numbers.
std::int64_t KeyRowSigned(ViewCellKey key) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(key.value)); }
std::int64_t KeyColumnSigned(ViewCellKey key) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(key.value >> 32));
}

// Row hiding as navigation sees it: rows hidden only while picked up for a
// drag count as visible.
bool NavRowHidden(const DataSource& store, std::int64_t row) { return store.RowHidden(row, true); }

}  // namespace

DataSource& GridSelection::Store() const { return RequiredStore(store_); }

// ---------------------------------------------------------------- what is selected

bool GridSelection::RowHasSelection(std::int64_t row) const {
    const DataSource& store = Store();
    if (!cellMode_) return store.Selected(row);
    for (std::int64_t column = 0; column < store.ColumnCount(); ++column)
        if (store.Selected(row, column)) return true;
    return false;
}

// ---------------------------------------------------------------- what lies under a point

OptionalCell GridSelection::CellAt(std::int64_t x, std::int64_t y, bool belowLastMarked, bool belowLastIsLastRow) {
    // Rows added a moment ago are laid out first, so the search sees them.
    host_.SelectionLayOutPendingRows();

    const DataSource& store = Store();
    if (store.ColumnCount() < 1 || x < 0 || x > host_.SelectionContentWidth()) return std::nullopt;
    host_.SelectionLayOutColumnsIfNone();

    std::int64_t row = host_.SelectionRowAt(y - host_.SelectionHeadingSpace(), belowLastMarked);
    if (row > store.Count() - 1) {
        if (!belowLastMarked)
            row = -1;
        else if (!belowLastIsLastRow)
            row = -2;
        else
            row = store.Count() - 1;
    }
    // The layout may have narrowed the content.
    if (x > host_.SelectionContentWidth()) return GridCell{row, -1};

    std::int64_t column = store.isGroup(row) ? 0 : host_.GridColumnAt(x, false, true);
    if (row == -1) return GridCell{-1, column};

    // A cell taller than its row reaches down over the rows below: follow
    // the chain upwards; a hidden taller cell is passed but never answered.
    const std::int64_t headingBelow = host_.SelectionHeadingBelow();
    std::int64_t r = row;
    for (std::size_t guard = 0; guard <= coverage_.OverlappedCells.size(); ++guard) {
        auto it = coverage_.OverlappedCells.find(ViewCellKey::Make(r, column));
        if (it == coverage_.OverlappedCells.end()) break;
        const std::int64_t r2 = KeyRowSigned(it->second);
        const std::int64_t c2 = KeyColumnSigned(it->second);
        if (!store.RowHidden(r2) && y < host_.SelectionRowTop(r2) + store.CellHeight(r2, c2) + headingBelow) row = r2;
        if (r2 == r) break;
        r = r2;
    }

    // A cell covered by another cell's column span belongs to that cell.
    if (auto it = coverage_.SpannedCells.find(ViewCellKey::Make(row, column)); it != coverage_.SpannedCells.end())
        column = it->second.Column();

    return GridCell{row, column};
}

bool GridSelection::HitsCheckBox(const GridCell& cell, std::int64_t x, std::int64_t y) {
    const std::optional<fw::Rect> box = HitArea(CellHitArea::CheckBox, cell.row, DisplayColumn(cell.column));
    if (!box) return false;
    if (RectHoldsPoint(*box, x, y)) {
        pressedCheckBox_ = cell;
        return true;
    }
    pressedCheckBox_.reset();
    return false;
}

bool GridSelection::HitsDisclosure(const GridCell& cell, std::int64_t x, std::int64_t y) {
    const DataSource& store = Store();
    if (!store.isFolder(cell.row)) return false;
    const bool rowNumbersFirst =
        store.ColumnCount() > 0 && store.Column(0) && IsCellType(store.Column(0)->Type, CellType::RowNumber);
    if (!(cell.column == 0 || (cell.column == 1 && rowNumbersFirst))) return false;

    const fw::Rect band = HitArea(CellHitArea::Disclosure, cell.row, DisplayColumn(cell.column))
                              .value_or(fw::Rect(store.RowDepth(cell.row) * 15 + host_.SelectionCellPadding(), 0, 12,
                                                 OwnRowHeight(store, cell.row)));
    if (RectHoldsPoint(band, x, y)) {
        pressedDisclosure_ = cell;
        return true;
    }
    pressedDisclosure_.reset();
    return false;
}

bool GridSelection::HitsGroupLink(const GridCell& cell, std::int64_t x, std::int64_t y) {
    fw::Rect link = host_.SelectionCellRect(cell.row, DisplayColumn(cell.column));
    if (!Store().isGroup(cell.row)) return false;
    // The painted link is in zoomed view points from the view's left; the
    // test is in content points, kept within the content.
    const SelectionViewport view = host_.SelectionView();
    const double z = view.zoom;
    link.Left = std::min(host_.SelectionContentWidth(),
                         Trunc(static_cast<double>(groupLinkLeft_) / z - view.left / z));
    link.Width = Trunc(static_cast<double>(groupLinkWidth_) / z);
    if (RectHoldsPoint(link, x, y)) {
        pressedDisclosure_ = cell;
        return true;
    }
    pressedDisclosure_.reset();
    return false;
}

// ---------------------------------------------------------------- the hit areas

ViewCellKey GridSelection::HitKey(CellHitArea area, std::int64_t row, DisplayColumn column) {
    return ViewCellKey::Make(row, area == CellHitArea::CheckBox ? column.value : 0);
}

void GridSelection::RecordHitArea(CellHitArea area, std::int64_t row, DisplayColumn column,
                                  std::optional<fw::Rect> rect) {
    RectCache& rects = HitAreas(area);
    const ViewCellKey key = HitKey(area, row, column);
    if (rect)
        rects[key] = *rect;
    else
        rects.erase(key);
}

std::optional<fw::Rect> GridSelection::HitArea(CellHitArea area, std::int64_t row, DisplayColumn column) const {
    const RectCache& rects = HitAreas(area);
    const auto it = rects.find(HitKey(area, row, column));
    if (it == rects.end()) return std::nullopt;
    return it->second;
}

bool GridSelection::HasHitAreas(CellHitArea area) const { return !HitAreas(area).empty(); }

void GridSelection::ForgetHitAreas() {
    checkBoxes_.clear();
    disclosures_.clear();
}

void GridSelection::RecordGroupLink(std::optional<std::int64_t> left, std::int64_t width) {
    groupLinkWidth_ = width;
    if (left) groupLinkLeft_ = *left;
}

// ---------------------------------------------------------------- keyboard moves

bool GridSelection::CellTakesFocus(std::int64_t row, DisplayColumn column) const {
    if (!host_.SelectionTabToEditableOnly()) return true;
    switch (static_cast<CellType>(Store().CellType(row, column.value))) {
    case CellType::CheckBox:
    case CellType::TextField:
    case CellType::PopUp:
    case CellType::Date:
    case CellType::Password:
        return true;
    default: return false;
    }
}

bool GridSelection::Covered(std::int64_t row, std::int64_t column) const {
    return coverage_.SpannedCells.find(ViewCellKey::Make(row, column)) != coverage_.SpannedCells.end();
}

GridCell GridSelection::NextCell(const GridCell& start, std::int64_t columnStep, std::int64_t rowStep, bool wrap) {
    const DataSource& store = Store();
    auto columnHidden = [&](std::int64_t c) {
        const ListColumnRef record = store.Column(c);
        return record && record->Hidden;
    };
    auto blockedForColumnMove = [&](std::int64_t r, std::int64_t c) {
        return columnHidden(c) || Covered(r, c) || !CellTakesFocus(r, DisplayColumn(c));
    };
    auto blockedForRowMove = [&](std::int64_t r, std::int64_t c) {
        return NavRowHidden(store, r) || store.isGroup(r) || Covered(r, c) || !CellTakesFocus(r, DisplayColumn(c));
    };

    std::int64_t row = start.row;
    std::int64_t column = start.column;

    // A start on a hidden row counts as the next visible row below it (row
    // 0 when none follows).
    while (NavRowHidden(store, row)) {
        ++row;
        if (row > store.Count() - 1) {
            row = 0;
            break;
        }
    }

    if (columnStep < 0) {
        if (column <= 0) {
            column = store.ColumnCount() - 1;
            if (wrap) --row;
        } else {
            --column;
        }
        while (column >= 0 && blockedForColumnMove(row, column)) --column;
        if (column < 0) {
            column = store.ColumnCount() - 1;
            if (wrap) --row;
        }
    } else if (columnStep > 0) {
        if (column >= store.ColumnCount() - 1) {
            column = 0;
            if (wrap) ++row;
        } else {
            ++column;
        }
        while (column < store.ColumnCount() && blockedForColumnMove(row, column)) ++column;
        if (column >= store.ColumnCount()) {
            column = 0;
            if (wrap) ++row;
        }
    }

    if (rowStep < 0) {
        if (row > 0) {
            --row;
            while (row >= 0 && blockedForRowMove(row, column)) --row;
        } else {
            row = 0;
        }
    } else if (rowStep > 0) {
        if (row < store.Count() - 1) {
            ++row;
            while (row < store.Count() && blockedForRowMove(row, column)) ++row;
        } else {
            row = store.Count() - 1;
        }
    }

    // Off the list (a wrap past either end, or no passable row): the start
    // row stays.
    if (row == -1 || row > store.Count() - 1) row = start.row;

    GridCell target{row, column};
    host_.SelectionWillNavigate(start, columnStep, rowStep, target);
    return target;
}

bool GridSelection::ColumnShows(DisplayColumn column) const {
    const SelectionViewport view = host_.SelectionView();
    return ColumnLayout::ColumnShows(columns_.colx, -view.left, view.width, view.backingScale, column.value);
}

// ---------------------------------------------------------------- drag selection

// The cell under the pointer inside the grid's rows and columns (a point
// above the rows counts as the first row, one below the last as the last
// row, one right of the last column as the last column); nothing without
// rows, columns or a cell there.
OptionalCell GridSelection::DragTarget(double x, double y) {
    OptionalCell cell = CellAt(Trunc(x), Trunc(y), true, true);
    if (!cell) return std::nullopt;
    const std::int64_t rows = Store().Count();
    const std::int64_t columns = Store().ColumnCount();
    if (rows <= 0 || columns <= 0) return std::nullopt;
    cell->row = std::clamp<std::int64_t>(cell->row, 0, rows - 1);
    cell->column = std::clamp<std::int64_t>(cell->column, 0, columns - 1);
    return cell;
}

bool GridSelection::DragSelectTo(double x, double y, const GridCell& anchor) {
    const OptionalCell cell = DragTarget(x, y);
    if (!cell) return false;
    return cellMode_ ? DragSelectCells(*cell, anchor) : DragSelectRows(*cell, anchor);
}

bool GridSelection::DragSelectCells(const GridCell& cell, GridCell anchor) {
    if (dragCell_ && *dragCell_ == cell) return false;
    if (cell == anchor) return false;
    DataSource& store = Store();
    anchor.row = std::clamp<std::int64_t>(anchor.row, 0, store.Count() - 1);
    anchor.column = std::clamp<std::int64_t>(anchor.column, 0, store.ColumnCount() - 1);

    // The rectangle from the anchor to the cell is selected anew.
    host_.SelectionClearAll();
    const std::int64_t r0 = std::min(anchor.row, cell.row), r1 = std::max(anchor.row, cell.row);
    const std::int64_t c0 = std::min(anchor.column, cell.column), c1 = std::max(anchor.column, cell.column);
    const bool rowByRow = r1 - r0 < kRowByRowRepaintLimit;
    for (std::int64_t r = r0; r <= r1; ++r) {
        for (std::int64_t c = c0; c <= c1; ++c) store.setSelected(r, c, true);
        if (rowByRow) host_.SelectionRepaintRowNow(r);
    }
    if (!rowByRow) host_.SelectionRepaintAllRows();
    dragCell_ = cell;
    host_.SelectionSetFocusedCell(cell);
    host_.SelectionRedrawNow();
    return true;
}

bool GridSelection::DragSelectRows(const GridCell& cell, const GridCell& anchorCell) {
    if (dragCell_ && dragCell_->row == cell.row) return false;
    DataSource& store = Store();
    const std::int64_t anchor = std::clamp<std::int64_t>(anchorCell.row, 0, store.Count() - 1);
    const std::int64_t lo = std::min(anchor, cell.row), hi = std::max(anchor, cell.row);

    // The rows whose selection may change. After a step of this gesture
    // that left the selection as it is now, only the rows between the old
    // and the new range can; otherwise every selected row outside the range
    // and every row of it.
    std::vector<std::int64_t> toDeselect;
    std::vector<std::pair<std::int64_t, std::int64_t>> toSelect;  // ranges of rows
    if (dragCell_ && dragSelectionCount_ == store.SelectionCount()) {
        const std::int64_t olo = std::min(anchor, dragCell_->row), ohi = std::max(anchor, dragCell_->row);
        for (std::int64_t r = olo; r <= std::min(ohi, lo - 1); ++r) toDeselect.push_back(r);
        for (std::int64_t r = std::max(olo, hi + 1); r <= ohi; ++r) toDeselect.push_back(r);
        if (lo < olo) toSelect.emplace_back(lo, std::min(hi, olo - 1));
        if (hi > ohi) toSelect.emplace_back(std::max(lo, ohi + 1), hi);
    } else {
        for (std::int64_t r : store.SelectedRows(false))
            if (r < lo || r > hi) toDeselect.push_back(r);
        toSelect.emplace_back(lo, hi);
    }

    std::vector<std::int64_t> changed;
    for (std::int64_t r : toDeselect) {
        if (!store.Selected(r)) continue;
        store.setSelected(r, false);
        changed.push_back(r);
    }
    for (const auto& [from, to] : toSelect) {
        for (std::int64_t r = from; r <= to; ++r) {
            if (store.Selected(r)) continue;
            store.setSelected(r, true);
            if (store.Selected(r)) changed.push_back(r);  // the store refuses some rows
        }
    }
    const bool rowByRow = static_cast<std::int64_t>(changed.size()) <= kRowByRowRepaintLimit;
    for (std::int64_t r : changed) {
        if (rowByRow) host_.SelectionRepaintRowNow(r);
        host_.SelectionChanged();
    }
    if (!rowByRow) host_.SelectionRepaintAllRows();
    host_.SelectionRedrawNow();
    dragCell_ = cell;
    dragSelectionCount_ = store.SelectionCount();
    host_.SelectionSetFocusedCell(std::nullopt);
    return true;
}

}  // namespace ZarvoDataView::Internal
