// Keyboard moves from cell to cell: the next cell that can take the focus,
// the focusable-type rule, and whether a column is in the visible part.

#include <cstdint>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/DataViewInternalsPrivate.h"

namespace ZarvoDataView::Internal {

namespace {

// Row hiding as navigation sees it: rows hidden only while picked up for a
// drag count as visible.
bool NavRowHidden(const DataSource& store, std::int64_t row) { return store.RowHidden(row, true); }

}  // namespace

// True for every cell unless iTabToEditableCellsOnly is set; then only
// for check-box, text, pop-up, date and password cells.
bool DataViewInternalsPrivate::Find_CellCanAcceptTabFocus(std::int64_t row, DisplayColumn column) const {
    if (!properties_.Settings().iTabToEditableCellsOnly) return true;
    switch (static_cast<CellType>(q->Store().CellType(row, column.value))) {
    case CellType::CheckBox:
    case CellType::TextField:
    case CellType::PopUp:
    case CellType::Date:
    case CellType::Password:
        return true;
    default: return false;
    }
}

// The cell a keyboard move from `start` lands on (display columns): only
// the sign of each step counts, the column move first. Hidden columns,
// covered cells and (with iTabToEditableCellsOnly) cells that cannot
// take the focus are passed over by a column move; hidden rows, group
// rows, covered and unfocusable cells by a row move. `wrap` carries a
// column move past either end of a row on to the previous or next row.
// The owner may redirect the result through WillNavigateToCell.
GridCell DataViewInternalsPrivate::find_nextValidCell(const GridCell& start, std::int64_t columnStep, std::int64_t rowStep,
                                               bool wrap) {
    const DataSource& store = Store();
    auto covered = [&](std::int64_t r, std::int64_t c) {
        return coverage_.SpannedCells.find(Make_cellKey(r, c, false)) != coverage_.SpannedCells.end();
    };
    auto columnHidden = [&](std::int64_t c) {
        const ListColumnRef record = store.Column(c);
        return record && record->Hidden;
    };
    auto blockedForColumnMove = [&](std::int64_t r, std::int64_t c) {
        return columnHidden(c) || covered(r, c) || !Find_CellCanAcceptTabFocus(r, DisplayColumn(c));
    };
    auto blockedForRowMove = [&](std::int64_t r, std::int64_t c) {
        return NavRowHidden(store, r) || store.isGroup(r) || covered(r, c) ||
               !Find_CellCanAcceptTabFocus(r, DisplayColumn(c));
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

    // The owner sees and sets its own column numbers.
    std::int64_t ownerColumn = q->mapColumnGet(DisplayColumn(column)).value;
    ZarvoRaise(q->WillNavigateToCell, start.row, q->mapColumnGet(DisplayColumn(start.column)).value, columnStep, rowStep,
               row, ownerColumn);
    column = mapColumn(OwnerColumn(ownerColumn)).value;
    return GridCell{row, column};
}

// Whether the column lies at least partly in the visible part of the
// content (horizontally).
bool DataViewInternalsPrivate::Find_ColumnIsVisible(DisplayColumn column) const {
    return ColumnLayout::ColumnShows(columnLayout_.colx, q->mbounds ? -q->mbounds->left() : 0.0,
                                     static_cast<double>(q->Width()), q->mBackingScale, column.value);
}

}  // namespace ZarvoDataView::Internal
