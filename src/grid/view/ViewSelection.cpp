// Row and cell selection and the focused cell of the grid view.
//
// The store keeps the selection (selected rows by row ID, selected cells by
// cell key, what may be selected) and the focused cell; the view adds the
// single and multiple selection rules, the repaint of what changed, the
// anchor LastClickedCell and the Change event.

#include "grid/view/CellRules.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridSelection.h"
#include "grid/view/GridAccessibility.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/InputControllerHost.h"

#include "grid/store/DataSource.h"
#include "platform/core/Pair.h"
#include "platform/core/Variant.h"

namespace ZarvoDataView::Internal {

// ---------------------------------------------------------------- selection

// Rows are row indices. Columns of the public members are the owner's
// (mapped once with mapColumn); isCellSelected takes display columns. The selection itself lives in the store.
bool DataViewInternals::iSelected(std::int64_t row) const { return Store().Selected(row); }

bool DataViewInternals::iSelected(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn c = d_->columns_->mapColumn(column);
    if (row < 0 || row > iListCount() - 1 || c.value < 0) return false;
    return Store().Selected(row, c.value);
}

// Selecting or deselecting: nothing when the store already says so;
// with single selection the whole selection is cleared first; then the
// store is told, the row is queued for repaint, LastClickedCell moves to
// the cell and Change is armed (doRaiseChangeEvent).
void DataViewInternals::setiSelected(std::int64_t row, bool selected) {
    DataSource& store = MutableStore();
    if (store.Selected(row) == selected) return;
    if (SelectionTypeOf(d_->properties_.Settings().mSelectionType) == SelectionType::Single) iClearSelections();  // a deselection too
    // The store refuses rows that may not be selected, rows outside the list
    // and group rows; the row is repainted and Change raised all the same.
    store.setSelected(row, selected);
    iInvalidateRow(row);
    d_->gesture_.LastClickedCell = GridCell{row, 0};
    d_->doRaiseChangeEvent();
}

void DataViewInternals::setiSelected(std::int64_t row, OwnerColumn column, bool selected) {
    const DisplayColumn c = d_->columns_->mapColumn(column);
    DataSource& store = MutableStore();
    if (store.Selected(row, c.value) == selected) return;
    if (SelectionTypeOf(d_->properties_.Settings().mSelectionType) == SelectionType::Single) iClearSelections();
    store.setSelected(row, c.value, selected);
    iInvalidateRow(row);  // the cell is repainted with its row
    d_->gesture_.LastClickedCell = GridCell{row, c.value};
    d_->doRaiseChangeEvent();
}

bool DataViewInternals::iSelectable(std::int64_t row) const { return Store().Selectable(row); }

bool DataViewInternals::iSelectable(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn c = d_->columns_->mapColumn(column);
    if (row < 0 || row > iListCount() - 1 || c.value < 0) return false;
    return Store().Selectable(row, c.value);
}

void DataViewInternals::setiSelectable(std::int64_t row, bool selectable) {
    DataSource& store = MutableStore();
    if (store.Selectable(row) != selectable) store.setSelectable(row, selectable);
}

void DataViewInternals::setiSelectable(std::int64_t row, OwnerColumn column, bool selectable) {
    const DisplayColumn c = d_->columns_->mapColumn(column);
    DataSource& store = MutableStore();
    if (store.Selectable(row, c.value) != selectable) store.setSelectable(row, c.value, selectable);
}

// With multiple selection, selects every selectable row (or cell, in cell
// selection mode); one Change for the burst.
void DataViewInternals::iSelectAll() {
    if (SelectionTypeOf(d_->properties_.Settings().mSelectionType) == SelectionType::Single) return;
    DataSource& store = MutableStore();
    // Every row changes, so everything is repainted once instead of queuing
    // each row (the queue would hold an entry per row of the list).
    bool changed = false;
    for (std::int64_t row = 0; row < iListCount(); ++row) {
        if (d_->selection_->CellMode()) {
            for (std::int64_t column = 0; column < iColumnCount(); ++column) {
                const DisplayColumn c = d_->columns_->mapColumn(OwnerColumn(column));
                if (store.Selected(row, c.value)) continue;
                store.setSelected(row, c.value, true);
                d_->gesture_.LastClickedCell = GridCell{row, c.value};
                changed = true;
            }
        } else if (!store.Selected(row)) {
            store.setSelected(row, true);
            d_->gesture_.LastClickedCell = GridCell{row, 0};
            changed = true;
        }
    }
    if (!changed) return;
    InvalidateAllCells();
    d_->doRaiseChangeEvent();
}

// Empties the store's selection, drops the pictures of the rows that had
// any and invalidates the canvas; no Change.
void DataViewInternals::iClearSelections() {
    DataSource& store = MutableStore();
    std::vector<std::int64_t> rows;
    if (d_->selection_->CellMode()) {
        for (const fw::PairRef& cell : store.SelectedCells()) rows.push_back(cell->Left.AsInt64());
    } else {
        rows = store.SelectedRows(false);
    }
    store.ClearSelections();
    for (std::int64_t row : rows) d_->renderer_->DropCachedRow(row);
    Invalidate();
}

std::int64_t DataViewInternals::iSelCount() const { return Store().SelectionCount(); }

std::vector<std::int64_t> DataViewInternals::iSelectedRows() const { return Store().SelectedRows(false); }

// One (row, display column) per selected cell.
std::vector<GridCell> DataViewInternals::iSelectedCells() const {
    std::vector<GridCell> cells;
    for (const fw::PairRef& cell : Store().SelectedCells())
        cells.push_back(GridCell{cell->Left.AsInt64(), cell->Right.AsInt64()});
    return cells;
}

std::int64_t DataViewInternals::iListIndex() const {
    const std::vector<std::int64_t> rows = Store().SelectedRows(false);  // ascending
    return rows.empty() ? -1 : rows.front();
}

// Makes `row` the only selected row (none for a negative row), moves the
// anchor and the focused cell to it and raises Change at once.
void DataViewInternals::setiListIndex(std::int64_t row) {
    iClearSelections();
    if (row >= 0) MutableStore().setSelected(row, true);
    if (d_->gesture_.LastClickedCell) d_->gesture_.LastClickedCell = GridCell{row, d_->gesture_.LastClickedCell->column};
    const OptionalCell focused = iFocusedCell();
    setiFocusedCell(GridCell{row, focused ? focused->column : 0});
    iInvalidateRow(row);
    GridAccessibility::SelectionChanged(*this);
    ZarvoRaise(Change);
}

bool DataViewInternals::isCellSelected(std::int64_t row, DisplayColumn column) const {
    return CellIsSelected(Store(), d_->selection_->CellMode(), row, column);
}

bool DataViewInternals::iCellSelectionMode() const { return d_->selection_->CellMode(); }

// ---------------------------------------------------------------- the focused cell

OptionalCell DataViewInternals::FocusedCell() const {
    const fw::PairRef cell = Store().FocusedCell();
    if (!cell) return std::nullopt;
    return GridCell{cell->Left.AsInt64(), cell->Right.AsInt64()};
}

// Queues the old and the new focused cell's rows, stores the cell in the
// store (which keeps only a cell inside its rows and columns) and
// invalidates the canvas. No comparison, no scrolling.
void DataViewInternals::setFocusedCell(OptionalCell cell) {
    DataSource& store = MutableStore();
    // The cells are repainted with their rows (the stored column is a
    // display column already; only the row is queued).
    if (const OptionalCell old = FocusedCell()) iInvalidateRow(old->row);
    store.setFocusedCell(cell ? std::make_shared<fw::Pair>(fw::Variant(cell->row), fw::Variant(cell->column))
                              : fw::PairRef());
    if (cell) iInvalidateRow(cell->row);
    Invalidate();
    GridAccessibility::FocusMoved(*this);
}

// The focused cell with an owner's column.
OptionalCell DataViewInternals::iFocusedCell() const {
    const OptionalCell cell = FocusedCell();
    if (!cell) return std::nullopt;
    return GridCell{cell->row, mapColumnGet(DisplayColumn(cell->column)).value};
}

void DataViewInternals::setiFocusedCell(OptionalCell cell) {
    if (cell)
        iFocusCell(cell->row, cell->column);
    else
        iFocusCell(-1, -1);
}

void DataViewInternals::iFocusCell(std::int64_t row, OwnerColumn column) {
    setFocusedCell(GridCell{row, d_->columns_->mapColumn(column).value});
}

}  // namespace ZarvoDataView::Internal
