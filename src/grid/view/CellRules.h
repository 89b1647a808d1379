#pragma once
// The rules a grid cell's attributes fall back by, read from the store: the
// owner's numbering of the columns, the selection, the wrap mode, the
// vertical alignment, the cue text and the row and cell heights. The view's
// answers (DataViewInternals) and the renderer's painters (GridRenderer.h)
// both read a cell through these, so the screen, the pictures and the
// printed pages follow one rule. Columns are display positions unless they
// are OwnerColumn.
//
// Main thread only.

#include <cstdint>
#include <exception>
#include <string>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/ColumnNumbers.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

// The owner's number of a display position and the display position of an
// owner's number: the same unless the columns are numbered by their order
// of insertion (then through the store's records and column map; numbers
// outside them and -1 unchanged).
inline OwnerColumn OwnerColumnAt(const DataSource& store, bool byInsertionOrder, DisplayColumn column) {
    if (!byInsertionOrder || column.value < 0) return OwnerColumn(column.value);
    const auto& columns = store.Columns();
    if (column.value >= static_cast<std::int64_t>(columns.size())) return OwnerColumn(column.value);
    return OwnerColumn(columns[static_cast<std::size_t>(column.value)]->Index);
}
inline DisplayColumn DisplayColumnOf(const DataSource& store, bool byInsertionOrder, OwnerColumn column) {
    if (!byInsertionOrder || column.value < 0) return DisplayColumn(column.value);
    const auto& map = store.ColumnMap();
    if (column.value >= static_cast<std::int64_t>(map.size())) return DisplayColumn(column.value);
    return DisplayColumn(map[static_cast<std::size_t>(column.value)]);
}

// The record at a display position; null outside the grid.
inline ListColumnRef ColumnRecordAt(const DataSource& store, DisplayColumn column) {
    const auto& columns = store.Columns();
    if (column.value < 0 || column.value >= static_cast<std::int64_t>(columns.size())) return nullptr;
    return columns[static_cast<std::size_t>(column.value)];
}

// A column's width in points (WidthActual); 0 outside the grid.
inline std::int64_t ColumnWidthAt(const DataSource& store, DisplayColumn column) {
    if (column.value < 0 || column.value >= store.ColumnCount()) return 0;
    return store.Column(column.value)->WidthActual;
}

// Selected: the cell itself in cell selection, else its row.
inline bool CellIsSelected(const DataSource& store, bool cellSelection, std::int64_t row, DisplayColumn column) {
    return cellSelection ? store.Selected(row, column.value) : store.Selected(row);
}

// The wrap mode: the cell's, else the column's, else the view's (a cell's
// negative mode other than -1 also takes the view's).
inline std::int64_t CellWrapMode(const DataSource& store, std::int64_t row, DisplayColumn column,
                                 std::int64_t viewMode) {
    const std::int64_t w = store.CellTextWrapMode(row, column.value);
    if (w != -1) return w >= 0 ? w : viewMode;
    const std::int64_t ofColumn = store.Column(column.value)->TextWrapMode;
    return ofColumn >= 0 ? ofColumn : viewMode;
}

// The vertical alignment code: the cell's, else the column's, else the
// view's; unset for a cell outside the grid.
inline std::int64_t CellVerticalAlignment(const DataSource& store, std::int64_t row, DisplayColumn column,
                                          std::int64_t viewAlignment) {
    constexpr std::int64_t kUnset = VerticalAlignmentCode(VerticalAlignment::Default);
    if (row < 0 || column.value < 0) return kUnset;
    const std::int64_t own = store.CellVerticalAlignment(row, column.value);
    if (own != kUnset) return own;
    const std::int64_t ofColumn = store.Column(column.value)->VerticalAlignment;
    return ofColumn > kUnset ? ofColumn : viewAlignment;
}

// The record to read at a display position: the stored one, or the
// class-wide default column outside the grid (never to be written).
inline ListColumnRef ColumnRecordForReadingAt(const DataSource& store, DisplayColumn column) {
    ListColumnRef record = ColumnRecordAt(store, column);
    return record ? record : ListColumn::defaults();
}

// The cue text: the cell's, else its column's (the default column's
// outside the grid); none past the last row.
inline std::string CellCueTextAt(const DataSource& store, std::int64_t row, DisplayColumn column) {
    if (row > store.Count() - 1) return std::string();
    std::string text = store.CellCueText(row, column.value);
    return text.empty() ? ColumnRecordForReadingAt(store, column)->CueText : text;
}

// The background the cell has of its own: the cell's colour, else its
// column's (the default column's outside the grid); NoColor when neither
// has one (the row's stripe shows).
inline fw::Color CellOwnBackground(const DataSource& store, std::int64_t row, DisplayColumn column) {
    const fw::Color colour = store.CellBackgroundColor(row, column.value);
    if (colour != fw::Color::NoColor()) return colour;
    return ColumnRecordForReadingAt(store, column)->BGColor;
}

// A row's own height: the store's default outside the list, else the
// store's row height (on a failure of the store, the default, 1.2 times
// it for a group row).
inline std::int64_t OwnRowHeight(const DataSource& s, std::int64_t row) {
    if (row < 0 || row > s.Count() - 1) return s.DefaultRowHeight();
    try {
        return s.RowHeight(row);
    } catch (const std::exception&) {
        const auto base = static_cast<double>(s.DefaultRowHeight());
        bool group = false;
        try {
            group = s.isGroup(row);
        } catch (const std::exception&) {
            group = false;
        }
        return ZarvoGeometry::TruncToInteger(group ? base * 1.2 : base);
    }
}

// A row's laid-out height: 0 when hidden (with `dragHiddenVisible`, rows
// hidden only for a drag count as shown), else its own.
inline std::int64_t LaidOutRowHeight(const DataSource& store, std::int64_t row, bool dragHiddenVisible) {
    if (store.RowHidden(row, dragHiddenVisible)) return 0;
    return OwnRowHeight(store, row);
}

// A cell's height: its own with cell heights, else its row's.
inline std::int64_t CellHeightAt(const DataSource& store, std::int64_t row, DisplayColumn column) {
    if (store.hasCellHeights()) return store.CellHeight(row, column.value);
    return OwnRowHeight(store, row);
}

}  // namespace ZarvoDataView::Internal
