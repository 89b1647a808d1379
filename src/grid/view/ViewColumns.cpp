// Column operations and column numbering of the grid view.
//
// Every public operation maps the owner's column once (mapColumn) and works
// with the display position from there on. Records are read through
// ColumnRecordForReading, which answers the class-wide default column outside
// the grid, and written only through ColumnRecordAt, which answers nothing
// there: a setter aimed outside the grid must not change the shared default
// that every later column is made from.

#include "grid/view/CellRules.h"
#include "grid/view/DataViewInternalsPrivate.h"

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/HeadingStrip.h"
#include "platform/core/Errors.h"
#include "platform/core/Variant.h"

namespace ZarvoDataView::Internal {

// ---- numbering ----

// Owner's column -> display position (through the store's ColumnMap
// while iAccessColumnsByInsertionOrder is on), and back (the record's
// Index). Negative numbers and numbers past the end pass unchanged.
DisplayColumn DataViewInternalsPrivate::mapColumn(OwnerColumn column) const {
    return DisplayColumnOf(Store(), properties_.Settings().iAccessColumnsByInsertionOrder, column);
}

OwnerColumn DataViewInternals::mapColumnGet(DisplayColumn column) const {
    return OwnerColumnAt(Store(), d_->properties_.Settings().iAccessColumnsByInsertionOrder, column);
}

// The stored record at a display position; null outside the grid (so a
// write through it cannot reach the class-wide default column).
ListColumnRef DataViewInternalsPrivate::ColumnRecordAt(DisplayColumn column) const {
    return Internal::ColumnRecordAt(Store(), column);
}

// The record to read at a display position: the stored one, or the
// class-wide default column outside the grid (never to be written).
ListColumnRef DataViewInternalsPrivate::ColumnRecordForReading(DisplayColumn column) const {
    return ColumnRecordForReadingAt(q->Store(), column);
}

// A new empty heading cache.

// ---- adding, inserting, removing, counting ----

// The store's column count; 0 without a store.
std::int64_t DataViewInternals::iColumnCount() const { return d_->iDataSource ? d_->iDataSource->ColumnCount() : 0; }

// Appends clones of iColumnDefaults up to n columns, then removes columns
// from the right down to n.
void DataViewInternalsPrivate::setiColumnCount(std::int64_t n) {
    DataSource& store = MutableStore();
    while (store.ColumnCount() < n) store.AddColumn(CloneColumn(q->iColumnDefaults()), -1);
    store.setColumnCount(n);
    columnLayout_.CachedColumnWidths.clear();
    heading_->RenewCache();
    q->Invalidate();
}

// A clone of `record` at `position` (-1 appends).
void DataViewInternals::iAddColumn(const ListColumnRef& record, std::int64_t position) {
    if (!record) throw fw::NilObjectException("The column record is nil.");
    DataSource& store = MutableStore();
    d_->heading_->RenewCache();
    store.AddColumn(record, position);
}

// Appends a clone of iColumnDefaults with that heading and field name
// (and width expression).
void DataViewInternals::iAddColumn(const std::string& heading, const std::string& fieldName) {
    DataSource& store = MutableStore();
    d_->heading_->RenewCache();
    store.AddColumn(iColumnDefaults(), -1);
    const ListColumnRef& last = store.Columns().back();
    last->Heading = heading;
    last->FieldName = fieldName;
}

void DataViewInternals::iAddColumn(const std::string& widthExpression, const std::string& heading,
                                   const std::string& fieldName) {
    iAddColumn(heading, fieldName);
    MutableStore().Columns().back()->WidthExpression = widthExpression;
}

// A new column after `column` (first for a negative one, last for one
// past the end), a clone of iColumnDefaults with that heading.
void DataViewInternalsPrivate::iInsertColumn(OwnerColumn column, const std::string& heading) {
    DataSource& store = MutableStore();
    const DisplayColumn m = mapColumn(column);
    const std::int64_t count = store.ColumnCount();
    std::int64_t position = m.value + 1;
    if (m.value < 0) position = 0;
    if (m.value > count - 1) position = count;
    // The headings move along with the new column.
    heading_->RenewCache();
    store.AddColumn(q->iColumnDefaults(), position);
    store.Columns()[static_cast<std::size_t>(position)]->Heading = heading;
}

// Removes the column; a column outside the grid does nothing.
void DataViewInternalsPrivate::iRemoveColumn(OwnerColumn column) {
    DataSource& store = MutableStore();
    const DisplayColumn m = mapColumn(column);
    if (m.value < 0 || m.value > store.ColumnCount() - 1) return;
    heading_->RenewCache();
    store.RemoveColumn(m.value);
    AddColumnCompleteTimer->setMode(1);
}

// The view's template for new columns (made from the class-wide default
// column on first use); the setter keeps the record itself.
ListColumnRef DataViewInternals::iColumnDefaults() {
    if (!d_->sizing.miColumnDefaults) d_->sizing.miColumnDefaults = ListColumn::defaults()->Clone();
    return d_->sizing.miColumnDefaults;
}

void DataViewInternalsPrivate::setiColumnDefaults(const ListColumnRef& record) { sizing.miColumnDefaults = record; }

ListColumnRef DataViewInternalsPrivate::CloneColumn(const ListColumnRef& record) {
    if (!record) throw fw::NilObjectException("The column record is nil.");
    return record->Clone();
}

// ---- whole records and lookups ----

// The store's record itself; null outside the grid.
ListColumnRef DataViewInternals::iColumn(OwnerColumn column) const {
    Store();
    if (column.value < 0) return nullptr;
    return d_->ColumnRecordAt(d_->mapColumn(column));
}

// Replaces the record (the new one keeps the old one's ID); nothing
// outside the grid; fw::NilObjectException for a null record.
void DataViewInternals::setiColumn(OwnerColumn column, const ListColumnRef& record) {
    DataSource& store = MutableStore();
    if (column.value < 0) return;
    const DisplayColumn m = d_->mapColumn(column);
    if (m.value > store.ColumnCount() - 1) return;
    if (!record) throw fw::NilObjectException("The column record is nil.");
    store.setColumn(m.value, record);
    d_->columnLayout_.CachedColumnWidths.clear();
    d_->heading_->RenewCache();
    InvalidateAllCells();
    Invalidate();
}

// The first column with that field name (heading), letter case ignored,
// as the owner numbers it; -1 when none.
std::int64_t DataViewInternalsPrivate::iColumnByFieldName(const std::string& name) const {
    return q->mapColumnGet(DisplayColumn(Store().ColumnByFieldName(name))).value;
}

std::int64_t DataViewInternalsPrivate::iColumnByTitle(const std::string& title) const {
    return q->mapColumnGet(DisplayColumn(Store().ColumnByTitle(title))).value;
}

// ---- attributes ----

// Column attributes. Getters of a column outside the grid answer the
// class-wide default column's value where the record is read (or what
// the store answers); setters that write the record never write that
// shared default: outside the grid they do nothing. The store-backed
// setters raise the store's fw::OutOfBoundsException.
std::int64_t DataViewInternalsPrivate::iColumnAlignment(OwnerColumn column) const {
    return Store().ColumnAlignment(mapColumn(column).value);
}

void DataViewInternals::setiColumnAlignment(OwnerColumn column, std::int64_t alignment) {
    Store();
    if (column.value < 0) return;
    const ListColumnRef record = d_->ColumnRecordAt(d_->mapColumn(column));
    if (!record) return;
    record->Alignment = alignment;
    record->HeadingAlignment = alignment;
    d_->heading_->RenewCache();
    InvalidateAllCells();
}

std::int64_t DataViewInternalsPrivate::iColumnAlignmentOffset(OwnerColumn column) const {
    return Store().ColumnAlignmentOffset(mapColumn(column).value);
}

void DataViewInternalsPrivate::setiColumnAlignmentOffset(OwnerColumn column, std::int64_t offset) {
    DataSource& store = MutableStore();
    if (column.value < 0) return;
    store.setColumnAlignmentOffset(mapColumn(column).value, offset);
    heading_->RenewCache();
    q->InvalidateAllCells();
}

bool DataViewInternalsPrivate::iColumnCheckAll(OwnerColumn column) const {
    return ColumnRecordForReading(mapColumn(column))->HasCheckAllCheckBox;
}

void DataViewInternalsPrivate::setiColumnCheckAll(OwnerColumn column, bool on) {
    const ListColumnRef record = ColumnRecordAt(mapColumn(column));
    if (!record) return;
    record->HasCheckAllCheckBox = on;
    heading_->RenewCache();
    q->Invalidate();
}

std::int64_t DataViewInternals::iColumnCheckAllState(OwnerColumn column) const {
    return d_->ColumnRecordForReading(d_->mapColumn(column))->CheckAllCheckBoxState;
}

void DataViewInternalsPrivate::setiColumnCheckAllState(OwnerColumn column, std::int64_t state) {
    const ListColumnRef record = ColumnRecordAt(mapColumn(column));
    if (!record) return;
    record->CheckAllCheckBoxState = state;
    heading_->RenewCache();
    q->Invalidate();
}

std::vector<fw::Variant> DataViewInternalsPrivate::iColumnData(OwnerColumn column) const {
    return Store().ColumnData(mapColumn(column).value);
}

void DataViewInternalsPrivate::setiColumnData(OwnerColumn column, const std::vector<fw::Variant>& values) {
    MutableStore().setColumnData(mapColumn(column).value, values);
}

std::string DataViewInternalsPrivate::iColumnFormatString(OwnerColumn column) const {
    return Store().ColumnFormatString(mapColumn(column).value);
}

void DataViewInternalsPrivate::setiColumnFormatString(OwnerColumn column, const std::string& format) {
    DataSource& store = MutableStore();
    if (column.value < 0) return;
    store.setColumnFormatString(mapColumn(column).value, format);
    q->InvalidateAllCells();
}

bool DataViewInternals::iColumnHidden(OwnerColumn column) const {
    const DisplayColumn m = d_->mapColumn(column);
    if (m.value > Store().ColumnCount() - 1) return false;
    return d_->ColumnRecordForReading(m)->Hidden;
}

void DataViewInternals::setiColumnHidden(OwnerColumn column, bool hidden) {
    const ListColumnRef record = d_->ColumnRecordAt(d_->mapColumn(column));
    if (!record) return;
    record->Hidden = hidden;
    d_->heading_->RenewCache();
    d_->ScrollerBounds = d_->Calculate_ScrollerBounds();
    d_->columnLayout_.CachedColumnWidths.clear();
    InvalidateAllCells();
    Invalidate();
}

OptionListRef DataViewInternalsPrivate::iColumnOptionList(OwnerColumn column) const {
    return Store().ColumnOptionList(mapColumn(column).value);
}

void DataViewInternalsPrivate::setiColumnOptionList(OwnerColumn column, const OptionListRef& list) {
    MutableStore().setColumnOptionList(mapColumn(column).value, list);
}

bool DataViewInternals::iColumnResizable(OwnerColumn column) const {
    return d_->ColumnRecordForReading(d_->mapColumn(column))->UserResizable;
}

void DataViewInternals::setiColumnResizable(OwnerColumn column, bool resizable) {
    const DataSource& store = Store();
    if (column.value == -1) {
        for (const ListColumnRef& record : store.Columns()) record->UserResizable = resizable;
    } else {
        const ListColumnRef record = d_->ColumnRecordAt(d_->mapColumn(column));
        if (!record) return;
        record->UserResizable = resizable;
    }
    d_->heading_->RenewCache();
    Invalidate();
}

fw::Variant DataViewInternalsPrivate::iColumnTag(OwnerColumn column) const {
    return Store().ColumnTag(mapColumn(column).value);
}

void DataViewInternalsPrivate::setiColumnTag(OwnerColumn column, const fw::Variant& tag) {
    MutableStore().setColumnTag(mapColumn(column).value, tag);
}

std::int64_t DataViewInternals::iColumnType(OwnerColumn column) const {
    if (!d_->iDataSource) return 0;
    return d_->iDataSource->ColumnType(d_->mapColumn(column).value);
}

void DataViewInternals::setiColumnType(OwnerColumn column, std::int64_t type) {
    MutableStore().setColumnType(d_->mapColumn(column).value, type);
    InvalidateAllCells();
}

}  // namespace ZarvoDataView::Internal
