#pragma once
// The grid's columns as records: their number, a column inserted or removed,
// the lookups by field name and heading, and the attributes kept on a
// column's record or by the store per column.
//
// The operations take the owner's columns and map each once to its display
// position. A getter of a column outside the grid answers the class-wide
// default column's value where the record is read (or what the store
// answers); a setter that writes the record never writes that shared
// default: outside the grid it does nothing. The store-backed setters raise
// the store's fw::OutOfBoundsException.
//
// The records are handed the store and the column layout (whose widths a
// new number of columns drops) and reach the view through ColumnRecordsHost.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grid/view/ColumnNumbers.h"
#include "grid/view/ColumnRecordsHost.h"
#include "grid/view/RequiredStore.h"

namespace fw {
class Variant;
}  // namespace fw

namespace ZarvoDataView::Internal {

class ColumnLayout;

class ColumnRecords {
public:
    ColumnRecords(ColumnRecordsHost& host, const std::shared_ptr<DataSource>& store, ColumnLayout& layout)
        : host_(host), store_(store), layout_(layout) {}
    ColumnRecords(const ColumnRecords&) = delete;
    ColumnRecords& operator=(const ColumnRecords&) = delete;

    // ---- the number of columns, inserting, removing ----
    // Appends clones of the view's template up to n columns, then removes
    // columns from the right down to n.
    void SetCount(std::int64_t n);
    // A new column after `column` (first for a negative one, last for one
    // past the end), a clone of the template with that heading.
    void Insert(OwnerColumn column, const std::string& heading);
    // Removes the column; a column outside the grid does nothing.
    void Remove(OwnerColumn column);
    // A copy of the record; fw::NilObjectException for none.
    static ListColumnRef Clone(const ListColumnRef& record);

    // ---- numbering and the records ----
    // Owner's column -> display position (through the store's ColumnMap
    // while the view accesses columns by insertion order). Negative numbers
    // and numbers past the end pass unchanged.
    DisplayColumn mapColumn(OwnerColumn column) const;
    // The stored record at a display position; null outside the grid (so a
    // write through it cannot reach the class-wide default column).
    ListColumnRef ColumnRecordAt(DisplayColumn column) const;
    // The record to read at a display position: the stored one, or the
    // class-wide default column outside the grid (never to be written).
    ListColumnRef ColumnRecordForReading(DisplayColumn column) const;

    // ---- lookups ----
    // The first column with that field name (heading), letter case ignored,
    // as the owner numbers it; -1 when none.
    std::int64_t ByFieldName(const std::string& name) const;
    std::int64_t ByTitle(const std::string& title) const;

    // ---- attributes ----
    std::int64_t Alignment(OwnerColumn column) const;
    std::int64_t AlignmentOffset(OwnerColumn column) const;
    void SetAlignmentOffset(OwnerColumn column, std::int64_t offset);
    // The heading's check-all box, and its state.
    bool CheckAll(OwnerColumn column) const;
    void SetCheckAll(OwnerColumn column, bool on);
    void SetCheckAllState(OwnerColumn column, std::int64_t state);
    std::vector<fw::Variant> Data(OwnerColumn column) const;
    void SetData(OwnerColumn column, const std::vector<fw::Variant>& values);
    std::string FormatString(OwnerColumn column) const;
    void SetFormatString(OwnerColumn column, const std::string& format);
    OptionListRef OptionList(OwnerColumn column) const;
    void SetOptionList(OwnerColumn column, const OptionListRef& list);
    fw::Variant Tag(OwnerColumn column) const;
    void SetTag(OwnerColumn column, const fw::Variant& tag);

private:
    DataSource& Store() const { return RequiredStore(store_); }
    OwnerColumn Owner(DisplayColumn column) const;

    ColumnRecordsHost& host_;
    const std::shared_ptr<DataSource>& store_;
    ColumnLayout& layout_;
};

}  // namespace ZarvoDataView::Internal
