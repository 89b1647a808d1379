// The view's column operations and column numbering, beside its column
// records (ColumnRecords.h), with the records' host answers.
//
// Every public operation maps the owner's column once (the records'
// mapColumn) and works with the display position from there on; records are
// read and written through the column records' answers (ColumnRecords.h).

#include "grid/view/CellRules.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/ViewHosts.h"

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/HeadingStripFace.h"
#include "platform/core/Errors.h"
#include "platform/core/Variant.h"
#include "support/TimerKRM.h"

namespace ZarvoDataView::Internal {

// ---- numbering ----

OwnerColumn DataViewInternals::mapColumnGet(DisplayColumn column) const {
    return OwnerColumnAt(Store(), d_->properties_.Settings().iAccessColumnsByInsertionOrder, column);
}

// ---- adding, inserting, removing, counting ----

// The store's column count; 0 without a store.
std::int64_t DataViewInternals::iColumnCount() const { return d_->iDataSource ? d_->iDataSource->ColumnCount() : 0; }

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

// The view's template for new columns (made from the class-wide default
// column on first use; the public control's setter keeps the record itself).
ListColumnRef DataViewInternals::iColumnDefaults() {
    if (!d_->sizing.miColumnDefaults) d_->sizing.miColumnDefaults = ListColumn::defaults()->Clone();
    return d_->sizing.miColumnDefaults;
}

// ---- whole records and lookups ----

// The store's record itself; null outside the grid.
ListColumnRef DataViewInternals::iColumn(OwnerColumn column) const {
    Store();
    if (column.value < 0) return nullptr;
    return d_->columns_->ColumnRecordAt(d_->columns_->mapColumn(column));
}

// Replaces the record (the new one keeps the old one's ID); nothing
// outside the grid; fw::NilObjectException for a null record.
void DataViewInternals::setiColumn(OwnerColumn column, const ListColumnRef& record) {
    DataSource& store = MutableStore();
    if (column.value < 0) return;
    const DisplayColumn m = d_->columns_->mapColumn(column);
    if (m.value > store.ColumnCount() - 1) return;
    if (!record) throw fw::NilObjectException("The column record is nil.");
    store.setColumn(m.value, record);
    d_->columnLayout_.CachedColumnWidths.clear();
    d_->heading_->RenewCache();
    InvalidateAllCells();
    Invalidate();
}

// ---- attributes (the others are the column records') ----

void DataViewInternals::setiColumnAlignment(OwnerColumn column, std::int64_t alignment) {
    Store();
    if (column.value < 0) return;
    const ListColumnRef record = d_->columns_->ColumnRecordAt(d_->columns_->mapColumn(column));
    if (!record) return;
    record->Alignment = alignment;
    record->HeadingAlignment = alignment;
    d_->heading_->RenewCache();
    InvalidateAllCells();
}

std::int64_t DataViewInternals::iColumnCheckAllState(OwnerColumn column) const {
    return d_->columns_->ColumnRecordForReading(d_->columns_->mapColumn(column))->CheckAllCheckBoxState;
}

bool DataViewInternals::iColumnHidden(OwnerColumn column) const {
    const DisplayColumn m = d_->columns_->mapColumn(column);
    if (m.value > Store().ColumnCount() - 1) return false;
    return d_->columns_->ColumnRecordForReading(m)->Hidden;
}

void DataViewInternals::setiColumnHidden(OwnerColumn column, bool hidden) {
    const ListColumnRef record = d_->columns_->ColumnRecordAt(d_->columns_->mapColumn(column));
    if (!record) return;
    record->Hidden = hidden;
    d_->heading_->RenewCache();
    d_->geometry_->RenewScrollerBounds();
    d_->columnLayout_.CachedColumnWidths.clear();
    InvalidateAllCells();
    Invalidate();
}

bool DataViewInternals::iColumnResizable(OwnerColumn column) const {
    return d_->columns_->ColumnRecordForReading(d_->columns_->mapColumn(column))->UserResizable;
}

void DataViewInternals::setiColumnResizable(OwnerColumn column, bool resizable) {
    const DataSource& store = Store();
    if (column.value == -1) {
        for (const ListColumnRef& record : store.Columns()) record->UserResizable = resizable;
    } else {
        const ListColumnRef record = d_->columns_->ColumnRecordAt(d_->columns_->mapColumn(column));
        if (!record) return;
        record->UserResizable = resizable;
    }
    d_->heading_->RenewCache();
    Invalidate();
}

std::int64_t DataViewInternals::iColumnType(OwnerColumn column) const {
    if (!d_->iDataSource) return 0;
    return d_->iDataSource->ColumnType(d_->columns_->mapColumn(column).value);
}

void DataViewInternals::setiColumnType(OwnerColumn column, std::int64_t type) {
    MutableStore().setColumnType(d_->columns_->mapColumn(column).value, type);
    InvalidateAllCells();
}

// ---- ColumnRecordsHost ----

bool DataViewInternals::Hosts::ColumnsByInsertionOrder() const { return view.d_->properties_.Settings().iAccessColumnsByInsertionOrder; }
ListColumnRef DataViewInternals::Hosts::ColumnsTemplate() { return view.iColumnDefaults(); }
void DataViewInternals::Hosts::ColumnsRenewHeading() { view.d_->heading_->RenewCache(); }
void DataViewInternals::Hosts::ColumnsInvalidate() { view.Invalidate(); }
void DataViewInternals::Hosts::ColumnsInvalidateCells() { view.InvalidateAllCells(); }
void DataViewInternals::Hosts::ColumnsArmCompletion() { view.d_->AddColumnCompleteTimer->setMode(1); }

}  // namespace ZarvoDataView::Internal
