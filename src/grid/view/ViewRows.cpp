// Adding, inserting and removing rows, folders, expanding, sorting and row attributes of the grid view.

#include "grid/view/CellRules.h"
#include "grid/view/CellEditing.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/CellContainerPlacing.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridChecks.h"

#include <algorithm>
#include <limits>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellAttributeSetter.h"
#include "grid/view/GridRendererFace.h"
#include "platform/core/Errors.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "support/TimerKRM.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

namespace {

constexpr auto& Trunc = ZarvoGeometry::TruncToInteger;

}  // namespace

// ---- Adding rows ------------------------------------------------------------------------

// Adding rows changes the store and arms the rows' layout pass, whose
// pass lays a burst out once. While the store's CurrentParent is set,
// added rows become that row's children.
// Cost when the pass is forced after every addition (a row scrolled into
// view right after it is added): an appended row keeps the cached row
// tops, a row landing inside them forgets only those past it, and a sort
// forgets them only from the first row it moved. What stays per addition
// is the sort itself while a sort column is set (the store's sort,
// O(n log n)) and finding spans and overlaps again (O(cells with spans or
// heights of their own)); add the rows first, then scroll, to pay once.
void DataViewInternals::iAddRow() {
    MutableStore().AddRow();
    d_->rows_.NoteRowAdded();
}

void DataViewInternals::iAddRow(const std::vector<std::string>& texts) {
    MutableStore().AddRow(texts);
    d_->rows_.NoteRowAdded();
}

void DataViewInternals::iAddRow(const std::string& text) {
    MutableStore().AddRow(text);
    d_->rows_.NoteRowAdded();
}

// An empty row, then each value into the owner's column of its index.
void DataViewInternals::iAddRow(const std::vector<fw::Variant>& values) {
    iAddRow();
    for (std::size_t i = 0; i < values.size(); ++i)
        setiCell(Store().LastIndex, OwnerColumn(static_cast<std::int64_t>(i)), false, values[i]);
}

// A child row after the parent's descendants; forgets the row tops from
// the parent on and drops every row picture.
void DataViewInternals::iAddChildRow(std::int64_t parent, const std::vector<std::string>& texts) {
    MutableStore().AddChildRow(parent, texts);
    d_->rows_.ArmLayout();
    d_->rows_.reset_rowtops(parent);
    InvalidateAllCells();
}

void DataViewInternals::iAddChildRow(std::int64_t parent, const std::string& text) {
    MutableStore().AddChildRow(parent, fw::Variant(text));
    d_->rows_.ArmLayout();
    d_->rows_.reset_rowtops(parent);
    InvalidateAllCells();
}

void DataViewInternals::iAddChildRow(std::int64_t parent, const std::vector<fw::Variant>& values) {
    MutableStore().AddChildRow(parent, values);
    d_->rows_.ArmLayout();
    d_->rows_.reset_rowtops(parent);
    InvalidateAllCells();
}

// iAddRow(texts), then the new row marked as a folder; the view becomes
// hierarchical.
void DataViewInternals::iAddFolder(const std::vector<std::string>& texts) {
    iAddRow(texts);
    setiRowIsFolder(Store().LastIndex, true);
    iHierarchical(true);
}

// ---- Inserting and removing rows --------------------------------------------------------

// Inserting at a display index: the store's insertion, the layout timer
// armed, row tops forgotten from the row and the pictures of the rows
// from there to the end dropped.
void DataViewInternals::iInsertRow(std::int64_t row, const std::vector<std::string>& texts, std::int64_t depth) {
    MutableStore().InsertRow(row, texts, depth);
    d_->rows_.ArmLayout();
    d_->rows_.reset_rowtops(row);
    d_->rows_.Clear_CachedRowsAfter(row);
}

void DataViewInternals::iInsertRow(std::int64_t row, const std::string& text, std::int64_t depth) {
    iInsertRow(row, std::vector<std::string>{text}, depth);
}

void DataViewInternals::iInsertRow(std::int64_t row, const std::vector<fw::Variant>& values, std::int64_t depth) {
    MutableStore().InsertRow(row, values, depth);
    d_->rows_.ArmLayout();
    d_->rows_.reset_rowtops(row);
    d_->rows_.Clear_CachedRowsAfter(row);
}

void DataViewInternals::iInsertRows(std::int64_t row, const std::vector<std::string>& texts,
                                    const std::vector<fw::Variant>& values) {
    MutableStore().InsertRows(row, texts, &values);
    d_->rows_.ArmLayout();
    d_->rows_.reset_rowtops(row);
    d_->rows_.Clear_CachedRowsAfter(row);
}

void DataViewInternals::iInsertFolder(std::int64_t row, const std::string& text, std::int64_t depth) {
    iInsertRow(row, std::vector<std::string>{text}, depth);
    DataSource& store = MutableStore();
    store.setisFolder(store.LastIndex, true);
    iHierarchical(true);
    d_->rows_.reset_rowtops(row);
}

// Removes the row with its descendants; the parent's check states (or
// the check-all boxes of a top-level row) follow. A negative row does
// nothing.
void DataViewInternals::iRemoveRow(std::int64_t row) {
    DataSource& store = MutableStore();
    // The parent whose check states depend on the row, by ID: the parent is
    // found again after the removal.
    bool hasCheckColumn = false;
    std::int64_t parentID = 0;
    for (std::int64_t j = 0; j < store.ColumnCount(); ++j) {
        if (!IsCellType(store.ColumnType(j), CellType::CheckBox)) continue;
        hasCheckColumn = true;
        if (store.RowDepth(row) > 0) parentID = store.RowID(store.RowParent(row));
        break;
    }
    if (row < 0) return;
    if (const OptionalCell focus = FocusedCell(); focus && focus->row == row) setFocusedCell(std::nullopt);
    store.RemoveRow(row);
    d_->rows_.ArmLayout();
    d_->rows_.reset_rowtops(row);
    // Overlap records anchored in the removed row.
    std::erase_if(d_->coverage_.OverlappedCells, [&](const auto& entry) { return entry.second.Row() == row; });
    std::erase_if(d_->coverage_.OverlappedRows, [&](const auto& entry) { return entry.second == row; });
    if (hasCheckColumn) {
        const std::int64_t parent = parentID > 0 ? store.RowByID(static_cast<std::uint32_t>(parentID)) : -1;
        for (std::int64_t k = 0; k < store.ColumnCount(); ++k) {
            if (!IsCellType(store.Column(k)->Type, CellType::CheckBox)) continue;
            if (parent > -1)
                d_->checks_->Calculate_CheckState(parent, DisplayColumn(k));
            else
                d_->checks_->calculate_columnCheckAllState(DisplayColumn(k));
        }
    }
    d_->coverage_.gridLineRects.clear();
    InvalidateAllCells();
}

void DataViewInternals::iDeleteAllRows() {
    d_->containerPlacing_->AdjustContainers(-1000, -1000, false, false);
    DataSource& store = MutableStore();
    store.DeleteAllRows();
    d_->editing_->Edit(std::nullopt);
    InvalidateAllCells();
    d_->gesture_.LastClickedCell.reset();
    setFocusedCell(std::nullopt);
    d_->coverage_.OverlappedCells.clear();
    d_->coverage_.OverlappedRows.clear();
    iHierarchical(false);
    d_->rows_.reset_rowtops(0);
    d_->geometry_->AdjustScrollingLayerSize();
    for (std::int64_t i = 0; i < store.ColumnCount(); ++i)
        if (store.Column(i)->HasCheckAllCheckBox) d_->checks_->calculate_columnCheckAllState(DisplayColumn(i));
}

// Collapses a folder (no animation; the disclosure click animates).
void DataViewInternals::iCollapseRow(std::int64_t row) {
    DataSource& store = MutableStore();
    d_->renderer_->Render_ChildRows(row);
    // A focused descendant is hidden by the collapse, or removed with the
    // children when they do not persist (its index then names another row).
    const OptionalCell focus = FocusedCell();
    bool focusInside = false;
    if (focus && row >= 0) focusInside = focus->row > row && focus->row <= row + store.DeepChildCount(row);
    // Children that do not persist leave with their selection: the
    // selection has changed as much as if the user had cleared it.
    const std::int64_t selected = store.SelectionCount();
    store.setRowExpanded(row, false);
    const OptionalCell now = FocusedCell();
    if (focus && (focusInside || (now && iRowHidden(now->row)))) setFocusedCell(GridCell{row, focus->column});
    if (store.SelectionCount() != selected) d_->doRaiseChangeEvent();
    ZarvoRaise(CollapseRow, row);
    InvalidateAllCells();
    d_->rows_.reset_rowtops(row);
}

void DataViewInternals::iUnhideAllRows() {
    MutableStore().UnhideAllRows();
    d_->rows_.ArmLayout();
    d_->rows_.reset_rowtops(0);
}

// ---- Loading rows from XML ----------------------------------------------------------------

// Loads rows from the store's XML form: appended when `insertAt` is
// negative, otherwise inserted from that row on; then laid out at once.
void DataViewInternals::fromXML(const pugi::xml_document& document, std::int64_t insertAt) {
    DataSource& store = MutableStore();
    store.fromXML(document, insertAt);
    iHierarchical(store.hasFolders());
    InvalidateAllCells();
    d_->rows_.LayOutNow();
    Invalidate();
}

// ---- Sorting ------------------------------------------------------------------------------

// ---- Effective cell attributes ----------------------------------------------------------

std::int64_t DataViewInternals::get_cellWrap(std::int64_t row, DisplayColumn column) const {
    return CellWrapMode(Store(), row, column, iTextWrapMode());
}

// ---- Row attributes ---------------------------------------------------------------------

std::int64_t DataViewInternals::iListCount() const { return Store().Count(); }

std::int64_t DataViewInternals::iRowDepth(std::int64_t row) const {
    const DataSource& store = Store();
    if (row < 0 || row > store.Count() - 1) return -1;
    return store.RowDepth(row);
}

bool DataViewInternals::iRowExpanded(std::int64_t row) const { return Store().RowExpanded(row); }

void DataViewInternals::setiRowExpanded(std::int64_t row, bool expanded) {
    if (expanded)
        d_->rows_.doExpandRow(row);
    else
        iCollapseRow(row);
    d_->editing_->Edit(std::nullopt);
    InvalidateAllCells();
}

bool DataViewInternals::iRowHidden(std::int64_t row) const {
    return Store().RowHidden(row, /*ignoreDragHiding=*/true);
}

void DataViewInternals::setiRowHidden(std::int64_t row, bool hidden) {
    MutableStore().setRowHidden(row, hidden);
    d_->rows_.ArmLayout();
    d_->rows_.reset_rowtops(row);
}

bool DataViewInternals::iRowIsFolder(std::int64_t row) const { return Store().isFolder(row); }

void DataViewInternals::setiRowIsFolder(std::int64_t row, bool folder) {
    DataSource& store = MutableStore();
    store.setisFolder(row, folder);
    if (!store.iHierarchical) iHierarchical(true);
    if (store.CurrentParent == -1) d_->rows_.ArmLayout();
}

bool DataViewInternals::iRowIsGroup(std::int64_t row) const { return Store().isGroup(row); }

void DataViewInternals::setiRowIsGroup(std::int64_t row, bool group) {
    DataSource& store = MutableStore();
    store.setisGroup(row, group);
    iHierarchical(true);
    if (store.CurrentParent == -1) d_->rows_.ArmLayout();
    Invalidate();
}

std::int64_t DataViewInternals::iRowSpan(std::int64_t row, OwnerColumn column) const {
    return Store().RowSpan(row, d_->columns_->mapColumn(column).value);
}

void DataViewInternals::setiRowSpan(std::int64_t row, OwnerColumn column, std::int64_t span) {
    const DisplayColumn c = d_->columns_->mapColumn(column);
    DataSource& store = MutableStore();
    if (!StoreCellAttribute(store, row, c.value, span, &DataSource::RowSpan, &DataSource::setRowSpan,
                            {.sameValueLeft = true}))
        return;
    // The rows the span reaches, as far as the list goes.
    const std::int64_t last = std::min(row + std::max<std::int64_t>(span, -1), store.Count() - 1);
    for (std::int64_t r = row; r <= last; ++r) iInvalidateRow(r);
    d_->FindSpannedCellsForCell(row, c);
    d_->FindOverlapsForCell(row, c);
    d_->renderer_->DropCachedRow(row);
    d_->coverage_.gridLineRects.clear();
}

fw::Variant DataViewInternals::iRowTag(std::int64_t row) const { return Store().RowTag(row); }

bool DataViewInternals::iGroupSuppressShowHideText(std::int64_t row) const {
    return d_->iDataSource ? d_->iDataSource->GroupSuppressShowHideText(row) : false;
}

bool DataViewInternals::iHierarchical() const { return Store().iHierarchical; }
void DataViewInternals::iHierarchical(bool on) { MutableStore().iHierarchical = on; }

}  // namespace ZarvoDataView::Internal
