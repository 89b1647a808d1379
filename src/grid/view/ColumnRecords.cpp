// The grid's column records (ColumnRecords.h). Records are read through
// ColumnRecordForReadingAt, which answers the class-wide default column
// outside the grid, and written only through ColumnRecordAt, which answers
// nothing there: a setter aimed outside the grid must not change the shared
// default that every later column is made from.

#include "grid/view/ColumnRecords.h"

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellRules.h"
#include "grid/view/ColumnLayout.h"
#include "platform/core/Errors.h"
#include "platform/core/Variant.h"

namespace ZarvoDataView::Internal {

// Reads the host's numbering flag on each call, so the same owner number can name another column
// once the flag changes. Callers map once and then work with the display position only.
DisplayColumn ColumnRecords::mapColumn(OwnerColumn column) const {
    return DisplayColumnOf(Store(), host_.ColumnsByInsertionOrder(), column);
}

OwnerColumn ColumnRecords::Owner(DisplayColumn column) const {
    return OwnerColumnAt(Store(), host_.ColumnsByInsertionOrder(), column);
}

ListColumnRef ColumnRecords::ColumnRecordAt(DisplayColumn column) const {
    return Internal::ColumnRecordAt(Store(), column);
}

ListColumnRef ColumnRecords::ColumnRecordForReading(DisplayColumn column) const {
    return ColumnRecordForReadingAt(Store(), column);
}

// ---- the number of columns, inserting, removing ----

void ColumnRecords::SetCount(std::int64_t n) {
    // With 3 columns and n = 5 this runs twice; with n = 2 it is skipped and the next call does
    // the trimming. Each round clones the template, so no two new columns share a record.
    DataSource& store = Store();
    while (store.ColumnCount() < n) store.AddColumn(Clone(host_.ColumnsTemplate()), -1);
    store.setColumnCount(n);
    // ColumnWidths reuses cached widths while their number matches the store's, so they are
    // dropped here even when the count ends up the same.
    layout_.Invalidate();
    host_.ColumnsRenewHeading();
    host_.ColumnsInvalidate();
}

void ColumnRecords::Insert(OwnerColumn column, const std::string& heading) {
    DataSource& store = Store();
    const DisplayColumn m = mapColumn(column);
    const std::int64_t count = store.ColumnCount();
    // With 3 columns, display position 1 gives 2, -4 gives 0, and 7 gives 8 at first, then 3. By
    // insertion order, the new column lands beside the place where the named column stands now.
    std::int64_t position = m.value + 1;
    if (m.value < 0) position = 0;
    if (m.value > count - 1) position = count;
    // The headings move along with the new column.
    host_.ColumnsRenewHeading();
    store.AddColumn(host_.ColumnsTemplate(), position);
    // The position lies between 0 and the old count, so it is a valid index once the store has
    // grown by one.
    store.Columns()[static_cast<std::size_t>(position)]->Heading = heading;
}

void ColumnRecords::Remove(OwnerColumn column) {
    DataSource& store = Store();
    const DisplayColumn m = mapColumn(column);
    // Mapping passes numbers outside the grid unchanged, so testing the mapped value is enough. In
    // an empty grid the upper bound is -1 and every number returns here.
    if (m.value < 0 || m.value > store.ColumnCount() - 1) return;
    host_.ColumnsRenewHeading();
    store.RemoveColumn(m.value);
    host_.ColumnsArmCompletion();
}

ListColumnRef ColumnRecords::Clone(const ListColumnRef& record) {
    // A missing template therefore stops SetCount before its first column is added.
    if (!record) throw fw::NilObjectException("The column record is nil.");
    return record->Clone();
}

// ---- lookups ----

std::int64_t ColumnRecords::ByFieldName(const std::string& name) const {
    // A match at place 0 whose Index is 2 answers 2 by insertion order, else 0. The store's -1 for
    // no match passes through Owner unchanged.
    return Owner(DisplayColumn(Store().ColumnByFieldName(name))).value;
}

std::int64_t ColumnRecords::ByTitle(const std::string& title) const {
    return Owner(DisplayColumn(Store().ColumnByTitle(title))).value;
}

// ---- attributes ----

std::int64_t ColumnRecords::Alignment(OwnerColumn column) const {
    return Store().ColumnAlignment(mapColumn(column).value);
}

std::int64_t ColumnRecords::AlignmentOffset(OwnerColumn column) const {
    return Store().ColumnAlignmentOffset(mapColumn(column).value);
}

void ColumnRecords::SetAlignmentOffset(OwnerColumn column, std::int64_t offset) {
    DataSource& store = Store();
    // Negative columns are ignored quietly, while one past the end reaches the store, whose
    // exception leaves before any repaint is asked for.
    if (column.value < 0) return;
    store.setColumnAlignmentOffset(mapColumn(column).value, offset);
    host_.ColumnsRenewHeading();
    host_.ColumnsInvalidateCells();
}

bool ColumnRecords::CheckAll(OwnerColumn column) const {
    // Needs no null test, because reading outside the grid yields the default column.
    return ColumnRecordForReadingAt(Store(), mapColumn(column))->HasCheckAllCheckBox;
}

void ColumnRecords::SetCheckAll(OwnerColumn column, bool on) {
    const ListColumnRef record = Internal::ColumnRecordAt(Store(), mapColumn(column));
    if (!record) return;
    record->HasCheckAllCheckBox = on;
    host_.ColumnsRenewHeading();
    host_.ColumnsInvalidate();
}

void ColumnRecords::SetCheckAllState(OwnerColumn column, std::int64_t state) {
    const ListColumnRef record = Internal::ColumnRecordAt(Store(), mapColumn(column));
    if (!record) return;
    // The state is stored as given, without a range check, and whether the box is shown stays as
    // it was.
    record->CheckAllCheckBoxState = state;
    host_.ColumnsRenewHeading();
    host_.ColumnsInvalidate();
}

std::vector<fw::Variant> ColumnRecords::Data(OwnerColumn column) const {
    return Store().ColumnData(mapColumn(column).value);
}

void ColumnRecords::SetData(OwnerColumn column, const std::vector<fw::Variant>& values) {
    // Only the store is called: no repaint is requested here, and negative columns are passed on
    // too, unlike in SetFormatString.
    Store().setColumnData(mapColumn(column).value, values);
}

std::string ColumnRecords::FormatString(OwnerColumn column) const {
    return Store().ColumnFormatString(mapColumn(column).value);
}

void ColumnRecords::SetFormatString(OwnerColumn column, const std::string& format) {
    DataSource& store = Store();
    if (column.value < 0) return;
    store.setColumnFormatString(mapColumn(column).value, format);
    // The format affects cells alone, so the headings are not renewed as they are for an alignment
    // offset.
    host_.ColumnsInvalidateCells();
}

OptionListRef ColumnRecords::OptionList(OwnerColumn column) const {
    return Store().ColumnOptionList(mapColumn(column).value);
}

void ColumnRecords::SetOptionList(OwnerColumn column, const OptionListRef& list) {
    Store().setColumnOptionList(mapColumn(column).value, list);
}

fw::Variant ColumnRecords::Tag(OwnerColumn column) const { return Store().ColumnTag(mapColumn(column).value); }

void ColumnRecords::SetTag(OwnerColumn column, const fw::Variant& tag) {
    Store().setColumnTag(mapColumn(column).value, tag);
}

}  // namespace ZarvoDataView::Internal
