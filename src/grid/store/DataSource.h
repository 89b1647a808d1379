#pragma once
// The grid control's data store: rows with their IDs and tree links, columns,
// cell values and every row and cell attribute of one grid's content, apart
// from any view.
//
// Rows are addressed by row index (a position in display order, from 0) and
// columns by column index (a position in Columns(), from 0); both are signed
// 64-bit. Every row has a row ID (unsigned 32-bit, handed out 1, 2, 3 ... and
// not reused until the counter has gone round once, never 0 and never
// 0xFFFFFFFF); every column a column ID. A cell key is the column's ID in the
// high 32 bits and the row's ID in the low 32 bits. Attributes are kept by ID
// and key, so they stay with their row and column when rows or columns move.
//
// Storage. Each row owns a slot in a table of fixed-size row records (ID,
// parent ID, depth, descendant count, flags, cached display position); the
// display order is a sequence of slots (RowOrder), and an ID-to-slot map turns
// IDs back into slots. Cell values live per column in a dense array indexed by
// slot. The row flags (hidden, folder, group, expanded, selected, ...) are
// bits of the row record, with counts kept beside them; the remaining
// attributes are sparse maps keyed by row ID or cell key, grouped in
// RowAttributes and CellAttributes (RowAttributes.h, CellAttributes.h). The state lives in
// DataSourceData.h, private to the store's sources. Each row record
// caches its display position; RowByID checks it against the row list, looks
// a short way around it after rows were inserted or removed above it, and only
// then refreshes the positions from the first one that moved. The descendant
// count of every folder is kept up to date as rows are linked and unlinked,
// so DeepChildCount is constant-time, and many rows are removed or moved in
// one pass over the row list; a single row (with its descendants when they
// stand after it) leaves the list without such a pass (RowOrder keeps it as a
// dead entry until a batch of them is compacted away).
//
// Decisions that hold for the whole store:
// - A nil cell value is no value: storing nil removes the cell's value (also
//   in InsertRow, which stores its values one by one), so CellValue answers
//   its default for it.
// - A row belongs to at most one parent: linking a row to a parent first takes
//   it out of its former parent's children, and a link that would make a row
//   its own ancestor is refused. In a hierarchical store (iHierarchical) the
//   descendants of a folder stand directly after it in display order after
//   every add, pick-up, drop and removal. A store that is not hierarchical
//   removes a row without its descendants, which stay as top-level rows
//   keeping their depth. InsertRow places a parentless row wherever it is
//   told, as callers expect.
// - Picking up a row picks up all its descendants with it; a drop goes to
//   the nearest folder that is not being dragged, at the first place at or
//   after the drop place that keeps every folder's descendants together.
// - Removing a row (RemoveRow, RemovePickedUpRows, a collapse that removes
//   children, =Count) removes everything that belongs to it: values, types,
//   every per-cell and per-row attribute, its selection and its child links.
//   RemoveColumn removes every attribute of the column's cells; DeleteAllRows
//   empties every per-row and per-cell map.
// - The running total height keeps "unset" apart from 0: a new store (and one
//   whose rows were all deleted) reads as Count x DefaultRowHeight until the
//   total is first written; a total that reaches 0 by hiding or removing rows,
//   or that is assigned 0, reads as 0.
// - With a set row count (virtual mode, Count(false, n) with n >= 0) the add
//   and insert operations hand out an ID and move LastIndex as they do
//   otherwise but store no row, value, link, tag, check state or hidden mark.
//   Count(false, -1) leaves virtual mode and recomputes the total height from
//   the listed rows; Count(true, n) cuts or lengthens the row list and, out
//   of virtual mode, recomputes the total from the visible rows' heights
//   (new rows at the default); with a negative n it removes every row.
// - Out-of-range rows and columns: getters answer their default; setters do
//   nothing, except where an operation is documented to raise
//   fw::OutOfBoundsException (Rows, RowChildren, setRowParent, SwapRows,
//   setRowHeight with a non-default height, RowHasCellHeight below -1,
//   pickUpRow, pickUpGroup, AddChildRow and AddRow with a bad parent,
//   InsertRow below 0, InsertRows outside 0 .. rows, AddRows with too few
//   tags, the single-column setters, MoveColumn and RemoveColumn, the
//   cell-format and border setters); those check before they change anything.
// - Text comparisons (ColumnByTitle, ColumnByFieldName, option texts) follow
//   platform/Text.h: Unicode simple case folding, independent of the locale.
// - Dates in date cells are seconds from fw::Date's epoch, 1904-01-01 00:00:00
//   wall-clock time.
// - Child sets, per-cell maps and selection sets are listed in an unspecified
//   but deterministic order; callers treat those listings as sets.
// - Reads are const. They may still hand a row its ID, refresh cached
//   display positions and read in a text from the row text source (the
//   state they touch is mutable), as every read did.
// - Row pictures are opaque objects; the XML form encodes them through the
//   store's RowPictureCodec.
// - Nothing is thread-safe: a store belongs to the main thread.

#include <cstddef>
#include <cstdint>
#include <experimental/propagate_const>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "grid/store/CellStyles.h"
#include "grid/store/DataSourceFwd.h"
#include "grid/store/DataSourceHost.h"
#include "grid/store/ListColumn.h"
#include "grid/store/RowPictureCodec.h"
#include "grid/store/RowTextSource.h"
#include "grid/store/TextBuffer.h"
#include "platform/core/Color.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Pair.h"
#include "platform/core/Variant.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace ZarvoDataView::Internal {

namespace store {
struct ColumnTable;
class ColumnValues;
struct RowRecord;
class StoredValue;
struct XmlPlan;
}  // namespace store

// A block of rows for InsertChildRows: row i has the texts
// texts[i * columns] .. texts[i * columns + columns - 1] as the values of
// its first `columns` cells, the row tag tags[i] and, in column
// cellTagColumn, the cell tag cellTags[i]; tags and cellTags are empty or
// hold one entry per row, a nil entry setting nothing. When tags is empty,
// every row takes rowTag as its row tag (nil: none), one value for a block
// whose rows share their tag. The texts are read during the insertion only.
// A block with tokens has no texts: row i is the row the store's
// RowTextSource knows as tokens[i], and its first `columns` cells hold that
// row's texts 0 .. columns - 1, read from the source when first asked for.
// Such a block with tagsFromSource leaves every row's row tag, and its cell
// tag in cellTagColumn (-1: none), to the source (RowTextSource::RowTag,
// CellTag): tags, rowTag and cellTags stay empty, and the rows' cell tags
// from the source stand in one column of the store.
struct ChildRows {
    std::size_t columns = 1;
    std::vector<std::string_view> texts;
    std::vector<std::uint64_t> tokens;
    std::vector<fw::Variant> tags;
    fw::Variant rowTag;
    std::int64_t cellTagColumn = -1;
    std::vector<fw::Variant> cellTags;
    bool tagsFromSource = false;
    std::size_t Count() const { return !tokens.empty() ? tokens.size() : columns > 0 ? texts.size() / columns : 0; }
};

class DataSource {
public:
    static constexpr std::uint64_t kNoCellKey = 0xFFFFFFFFFFFFFFFFull;  // Make_cellKey past the last column
    static constexpr std::uint32_t kMarkerRowID = 0xFFFFFFFFu;         // never handed out as a row ID

    DataSource();
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    // ---- Public fields (the view reads and writes them directly) ----------
    bool AutomaticCheckboxes = false;
    bool ChildrenPersist = false;  // collapsing hides children (true) or removes them (false)
    std::int64_t CurrentParent = -1;  // row index under which AddRow and AddRows place rows; negative: none
    bool iHierarchical = false;
    std::int64_t LastIndex = 0;  // row index of the row added or inserted last
    bool PickedUpGroup = false;

    std::vector<ListColumnRef>& Columns();
    const std::vector<ListColumnRef>& Columns() const;
    std::vector<std::int64_t>& ColumnMap();
    const std::vector<std::int64_t>& ColumnMap() const;
    std::int64_t NextColumnID() const;

    // ---- Row IDs, cell keys and counts -----------------------------------
    // The row ID at `row`, handing one out first to a row that has none;
    // fw::OutOfBoundsException outside the listed rows.
    std::uint32_t Rows(std::int64_t row) const;
    // The row ID, 0 for an index outside the listed rows.
    std::int64_t RowID(std::int64_t row) const;
    // The row index of `id`; -1 when no row has it. RowByID(0) is the first
    // row without an ID yet.
    std::int64_t RowByID(std::uint32_t id) const;
    // Exchanges two rows (only those two; the tree is not looked at).
    void SwapRows(std::int64_t a, std::int64_t b);
    // The cell key of a cell given by indices; 0 when either is out of range.
    std::uint64_t CellKey(std::int64_t row, std::int64_t column) const;
    std::int64_t Count() const;
    void setCount(bool alterRows, std::int64_t n);
    std::int64_t DefaultRowHeight() const;
    void setDefaultRowHeight(std::int64_t height);
    void DeleteAllRows();
    bool hasCellHeights() const;
    bool hasFolders() const;
    // Whether some row is a group row (isGroup).
    bool hasGroups() const;
    bool hasHiddenRows() const;
    bool hasRowHeights() const;

    // ---- Host views and notifications ------------------------------------
    void AddHost(const std::shared_ptr<DataSourceHost>& view);
    // Removes every entry for `view` and every dead entry.
    void removeHost(const DataSourceHost* view);
    void RaiseCellChanged(std::int64_t row, std::int64_t column, bool scrollIntoView);
    void RaiseColumnAdded(std::int64_t column);
    void RaiseCountChanged();
    void RaiseDataChanged();
    void RaiseRowChanged(std::int64_t row, bool scrollIntoView);

    // ---- Adding and inserting rows ---------------------------------------
    void AddRow();
    void AddRow(const fw::Variant& value);
    void AddRow(const std::string& text);
    void AddRow(const char* text) { AddRow(std::string(text != nullptr ? text : "")); }
    void AddRow(const std::vector<std::string>& texts);
    void AddRow(const std::vector<fw::Variant>& values);
    // One row per text; with `tags`, tag i goes to row i (see the .cpp for the
    // rules under a current parent). A tag list shorter than the texts without
    // a current parent raises fw::OutOfBoundsException before any row is added.
    void AddRows(const std::vector<std::string>& texts, const std::vector<fw::Variant>* tags = nullptr);
    // A row after the last descendant of `parentRow`; fw::OutOfBoundsException
    // when parentRow names no listed row.
    void AddChildRow(std::int64_t parentRow, const std::vector<fw::Variant>& values);
    void AddChildRow(std::int64_t parentRow, const std::vector<std::string>& texts);
    void AddChildRow(std::int64_t parentRow, const fw::Variant& value);
    // The third argument has no effect. An index past the listed rows adds the
    // row as AddRow does; a negative index raises fw::OutOfBoundsException.
    void InsertRow(std::int64_t index, const std::vector<fw::Variant>& values, std::int64_t unused);
    void InsertRow(std::int64_t index, const std::vector<std::string>& texts, std::int64_t unused);
    void InsertRow(std::int64_t index, const std::string& text, std::int64_t unused);
    void InsertRow(std::int64_t index, const char* text, std::int64_t unused) {
        InsertRow(index, std::string(text != nullptr ? text : ""), unused);
    }
    // Rows at index, index + 1, ...; returns their IDs (0s in virtual mode).
    // An index outside 0 .. listed rows raises fw::OutOfBoundsException.
    std::vector<std::uint32_t> InsertRows(std::int64_t index, const std::vector<std::string>& texts,
                                          const std::vector<fw::Variant>* tags = nullptr);
    // The rows of `rows` as children of `parentRow`, in their order, standing
    // from display index `index` on: the place of one of the parent's
    // children (before it) or the row after the parent's last descendant.
    // One insertion into the row list whatever the number of rows; returns
    // their IDs (0s in virtual mode). fw::OutOfBoundsException, before
    // anything changes, for a parent outside the rows, an index that is no
    // such place, texts that are not `columns` a row, or tags of another
    // count than the rows. The block's tags are moved into the store.
    std::vector<std::uint32_t> InsertChildRows(std::int64_t parentRow, std::int64_t index, ChildRows rows);
    // The rows of `rows` as children of `parentRow`, row k standing at
    // display index at[k] once all are in (ascending; each at[k] - k a place
    // among the parent's children before the insertion, as InsertChildRows
    // takes it): rows going in among others at many places, in one pass
    // over the row list. Throws as InsertChildRows, and for places of
    // another count than the rows or not ascending, before anything changes.
    std::vector<std::uint32_t> InsertChildRowsAt(std::int64_t parentRow, const std::vector<std::int64_t>& at,
                                                 ChildRows rows);
    // The owner that answers the texts of blocks inserted with tokens (null:
    // none; such a block then raises fw::InvalidArgumentException, and so
    // do texts and tokens in one block). Another source (or none) first
    // reads in every text not read yet through the former one.
    void setRowTextSource(std::shared_ptr<const RowTextSource> source);
    // The number of cells whose text has not been read from the source yet.
    std::size_t UnreadTextCount() const;
    // Reads in every text not read yet.
    void ReadInUnreadTexts() const;
    // The number of rows whose row tag, and whose cell tag, is still the
    // source's (not stored in the store).
    std::size_t SourceRowTagCount() const;
    std::size_t SourceCellTagCount() const;

    // ---- Hierarchy -------------------------------------------------------
    std::int64_t ChildCount(std::int64_t row) const;
    std::int64_t DeepChildCount(std::int64_t row) const;
    bool isFolder(std::int64_t row) const;
    void setisFolder(std::int64_t row, bool flag);
    bool isGroup(std::int64_t row) const;
    void setisGroup(std::int64_t row, bool flag);
    bool GroupSuppressShowHideText(std::int64_t row) const;
    void setGroupSuppressShowHideText(std::int64_t row, bool flag);
    void ClearSelections();
    void CollapseSelectedRows();
    // The parent's row index; -1 when none.
    std::int64_t RowParent(std::int64_t row) const;
    // Links `row` under `parentRow` (taking it from its former parent first);
    // fw::OutOfBoundsException for an index outside the rows,
    // fw::InvalidArgumentException when parentRow is the row itself or one of
    // its descendants.
    void setRowParent(std::int64_t row, std::int64_t parentRow);
    // Row indices of the direct children (fw::OutOfBoundsException for a row
    // outside the list).
    std::vector<std::int64_t> RowChildren(std::int64_t row) const;
    std::int64_t RowDepth(std::int64_t row) const;
    void setRowDepth(std::int64_t row, std::int64_t depth);
    bool RowExpanded(std::int64_t row) const;
    void setRowExpanded(std::int64_t row, bool expanded);

    // ---- Removing rows ---------------------------------------------------
    void RemoveRow(std::int64_t row);
    void RemovePickedUpRows();

    // ---- Cell values, types and text -------------------------------------
    fw::Variant CellValue(std::int64_t row, std::int64_t column, const fw::Variant& defaultValue = fw::Variant()) const;
    // Row and column 0 or more: stores into one cell. Row or column -1: the
    // text fills of the whole table, a whole column or a whole row.
    void setCellValue(std::int64_t row, std::int64_t column, const fw::Variant& value);
    std::int64_t CellType(std::int64_t row, std::int64_t column) const;
    void setCellType(std::int64_t row, std::int64_t column, std::int64_t type);
    std::string CellText(std::int64_t row, std::int64_t column) const;
    std::vector<fw::Variant> ColumnData(std::int64_t column) const;
    void setColumnData(std::int64_t column, const std::vector<fw::Variant>& values);

    // ---- Cell heights and spans ------------------------------------------
    bool CellHasHeight(std::int64_t row, std::int64_t column) const;
    std::int64_t CellHeight(std::int64_t row, std::int64_t column) const;
    void setCellHeight(std::int64_t row, std::int64_t column, std::int64_t height);
    std::int64_t ColumnSpan(std::int64_t row, std::int64_t column) const;
    void setColumnSpan(std::int64_t row, std::int64_t column, std::int64_t span);
    std::vector<fw::PairRef> CellsWithHeights() const;
    std::vector<fw::PairRef> CellsWithColumnSpan() const;
    std::int64_t RowSpan(std::int64_t row, std::int64_t column) const;
    void setRowSpan(std::int64_t row, std::int64_t column, std::int64_t span);

    // ---- Row heights, hidden rows, pictures and tags ---------------------
    std::int64_t RowHeight(std::int64_t row) const;
    void setRowHeight(std::int64_t row, std::int64_t height);
    bool RowHasCellHeight(std::int64_t row) const;
    std::int64_t TotalRowsHeight() const;
    void setTotalRowsHeight(std::int64_t height);
    bool RowHidden(std::int64_t row, bool ignoreDragHiding = false) const;
    void setRowHidden(std::int64_t row, bool hidden);
    void UnhideAllRows();
    fw::ObjectRef RowPicture(std::int64_t row) const;
    void setRowPicture(std::int64_t row, fw::ObjectRef picture);
    fw::Variant RowTag(std::int64_t row) const;
    void setRowTag(std::int64_t row, const fw::Variant& tag);

    // ---- Columns ---------------------------------------------------------
    // Adds a clone of `record` at `index` (-1 appends).
    void AddColumn(const ListColumnRef& record, std::int64_t index);
    void AddColumn(std::int64_t index, const std::string& heading);
    void AddColumn(const std::string& heading) { AddColumn(-1, heading); }
    ListColumnRef NewListColumn();
    // The stored record; for an index that names no column a fresh copy of
    // the class-wide default column (never the shared default itself).
    ListColumnRef Column(std::int64_t column) const;
    void setColumn(std::int64_t column, const ListColumnRef& record);
    std::int64_t ColumnCount() const;
    void setColumnCount(std::int64_t n);
    void MoveColumn(std::int64_t from, std::int64_t to);
    void RemoveColumn(std::int64_t column);
    std::int64_t ColumnByID(std::int64_t id) const;
    std::int64_t ColumnByTitle(std::string_view text) const;
    std::int64_t ColumnByFieldName(std::string_view text) const;
    std::int64_t ColumnAlignment(std::int64_t column) const;
    void setColumnAlignment(std::int64_t column, std::int64_t value);
    std::int64_t ColumnAlignmentOffset(std::int64_t column) const;
    void setColumnAlignmentOffset(std::int64_t column, std::int64_t value);
    std::string ColumnFormatString(std::int64_t column) const;
    void setColumnFormatString(std::int64_t column, const std::string& value);
    std::string ColumnHeading(std::int64_t column) const;
    void setColumnHeading(std::int64_t column, const std::string& value);
    OptionListRef ColumnOptionList(std::int64_t column) const;
    void setColumnOptionList(std::int64_t column, const OptionListRef& list);
    fw::Variant ColumnTag(std::int64_t column) const;
    void setColumnTag(std::int64_t column, const fw::Variant& tag);
    std::int64_t ColumnType(std::int64_t column) const;
    void setColumnType(std::int64_t column, std::int64_t type);

    // ---- Selection and the focused cell ----------------------------------
    bool Selectable(std::int64_t row) const;
    void setSelectable(std::int64_t row, bool b);
    bool Selectable(std::int64_t row, std::int64_t column) const;
    void setSelectable(std::int64_t row, std::int64_t column, bool b);
    bool Selected(std::int64_t row) const;
    void setSelected(std::int64_t row, bool b);
    bool Selected(std::int64_t row, std::int64_t column) const;
    void setSelected(std::int64_t row, std::int64_t column, bool b);
    std::vector<fw::PairRef> SelectedCells() const;
    // Ascending row indices, each once; with the flag also every descendant
    // of each selected row.
    std::vector<std::int64_t> SelectedRows(bool withDescendants) const;
    std::int64_t SelectionCount() const;
    fw::PairRef FocusedCell() const;
    void setFocusedCell(const fw::PairRef& cell);

    // ---- Picking rows up for drag reordering -----------------------------
    void pickUpRow(std::int64_t row);
    void pickUpSelectedRows();
    void pickUpGroup(std::int64_t row);
    std::int64_t ParentForDropAtRow(std::int64_t p) const;
    std::int64_t InsertPickedUpRowsAt(std::int64_t p, bool reparent);
    void CancelRowPickup(bool unused);
    const std::vector<std::int64_t>& PickedUpRows() const;
    const std::vector<std::int64_t>& RowsHiddenForDrag() const;

    // ---- Cell format attributes ------------------------------------------
    std::int64_t CellAlignment(std::int64_t row, std::int64_t column) const;
    void setCellAlignment(std::int64_t row, std::int64_t column, std::int64_t value);
    fw::Color CellBackgroundColor(std::int64_t row, std::int64_t column) const;
    void setCellBackgroundColor(std::int64_t row, std::int64_t column, fw::Color value);
    bool CellBold(std::int64_t row, std::int64_t column) const;
    void setCellBold(std::int64_t row, std::int64_t column, bool value);
    std::string CellFont(std::int64_t row, std::int64_t column) const;
    void setCellFont(std::int64_t row, std::int64_t column, const std::string& value);
    bool CellItalic(std::int64_t row, std::int64_t column) const;
    void setCellItalic(std::int64_t row, std::int64_t column, bool value);
    fw::Color CellTextColor(std::int64_t row, std::int64_t column) const;
    void setCellTextColor(std::int64_t row, std::int64_t column, fw::Color value);
    std::int64_t CellTextSize(std::int64_t row, std::int64_t column) const;
    void setCellTextsize(std::int64_t row, std::int64_t column, std::int64_t value);
    std::int64_t CellVerticalAlignment(std::int64_t row, std::int64_t column) const;
    void setCellVerticalAlignment(std::int64_t row, std::int64_t column, std::int64_t value);
    fw::DictionaryRef CellFormat(std::int64_t row, std::int64_t column) const;
    void setCellFormat(std::int64_t row, std::int64_t column, const fw::DictionaryRef& format);
    bool HasCellFormats() const;

    // ---- Per-cell attribute maps -----------------------------------------
    // A side's border style (0: none) and colour (`defaultColor` when the
    // side has none); the per-side accessors below are these for their side.
    std::int64_t CellBorder(CellSide side, std::int64_t row, std::int64_t column) const;
    void setCellBorder(CellSide side, std::int64_t row, std::int64_t column, std::int64_t style);
    fw::Color CellBorderColor(CellSide side, std::int64_t row, std::int64_t column, fw::Color defaultColor) const;
    void setCellBorderColor(CellSide side, std::int64_t row, std::int64_t column, fw::Color color);
    std::int64_t CellBorderTop(std::int64_t row, std::int64_t column) const;
    void setCellBorderTop(std::int64_t row, std::int64_t column, std::int64_t style);
    std::int64_t CellBorderLeft(std::int64_t row, std::int64_t column) const;
    void setCellBorderLeft(std::int64_t row, std::int64_t column, std::int64_t style);
    std::int64_t CellBorderRight(std::int64_t row, std::int64_t column) const;
    void setCellBorderRight(std::int64_t row, std::int64_t column, std::int64_t style);
    std::int64_t CellBorderBottom(std::int64_t row, std::int64_t column) const;
    void setCellBorderBottom(std::int64_t row, std::int64_t column, std::int64_t style);
    fw::Color CellBorderColorTop(std::int64_t row, std::int64_t column, fw::Color defaultColor) const;
    void setCellBorderColorTop(std::int64_t row, std::int64_t column, fw::Color color);
    fw::Color CellBorderColorLeft(std::int64_t row, std::int64_t column, fw::Color defaultColor) const;
    void setCellBorderColorLeft(std::int64_t row, std::int64_t column, fw::Color color);
    fw::Color CellBorderColorRight(std::int64_t row, std::int64_t column, fw::Color defaultColor) const;
    void setCellBorderColorRight(std::int64_t row, std::int64_t column, fw::Color color);
    fw::Color CellBorderColorBottom(std::int64_t row, std::int64_t column, fw::Color defaultColor) const;
    void setCellBorderColorBottom(std::int64_t row, std::int64_t column, fw::Color color);
    std::int64_t CellState(std::int64_t row, std::int64_t column) const;
    void setCellState(std::int64_t row, std::int64_t column, std::int64_t state);
    bool CellCheck(std::int64_t row, std::int64_t column) const;
    void setCellCheck(std::int64_t row, std::int64_t column, bool checked);
    bool CellCheckEnabled(std::int64_t row, std::int64_t column) const;
    void setCellCheckEnabled(std::int64_t row, std::int64_t column, bool enabled);
    std::shared_ptr<ZarvoDataView::CellContainer> CellContainer(std::int64_t row, std::int64_t column) const;
    void setCellContainer(std::int64_t row, std::int64_t column,
                          const std::shared_ptr<ZarvoDataView::CellContainer>& container);
    std::string CellCueText(std::int64_t row, std::int64_t column) const;
    void setCellCueText(std::int64_t row, std::int64_t column, const std::string& text);
    std::string CellFormatString(std::int64_t row, std::int64_t column) const;
    void setCellFormatString(std::int64_t row, std::int64_t column, const std::string& format);
    std::string CellHelpTag(std::int64_t row, std::int64_t column) const;
    void setCellHelpTag(std::int64_t row, std::int64_t column, const std::string& text);
    OptionListRef CellOptionList(std::int64_t row, std::int64_t column) const;
    void setCellOptionList(std::int64_t row, std::int64_t column, const OptionListRef& list);
    fw::ObjectRef CellPicture(std::int64_t row, std::int64_t column) const;
    void setCellPicture(std::int64_t row, std::int64_t column, const fw::ObjectRef& picture);
    fw::Variant CellTag(std::int64_t row, std::int64_t column) const;
    void setCellTag(std::int64_t row, std::int64_t column, const fw::Variant& tag);
    std::int64_t CellTextWrapMode(std::int64_t row, std::int64_t column) const;
    void setCellTextWrapMode(std::int64_t row, std::int64_t column, std::int64_t mode);
    bool HasCellBorders() const;
    void ClearBorders();

    // ---- Sorting ---------------------------------------------------------
    void SortByColumn(std::int64_t column, bool ascending);

    // ---- XML and cloning -------------------------------------------------
    std::unique_ptr<pugi::xml_document> toXML(const std::vector<std::int64_t>& rowIndexes, bool withColumns,
                                              bool withHierarchy, bool withPictures, bool withHidden) const;
    std::unique_ptr<pugi::xml_document> toXML(const std::vector<fw::PairRef>& cells) const;
    // Appends a "Cell" element for the cell to `parent` and returns it.
    pugi::xml_node CellToXML(pugi::xml_node parent, std::int64_t row, std::int64_t column, bool withPosition) const;
    void CellFromXML(const pugi::xml_node& cell, std::int64_t row, std::int64_t column);
    void fromXML(const pugi::xml_document& document, std::int64_t insertAt);
    void fromXML(const pugi::xml_node& node, std::int64_t insertAt);
    // The document of toXML written straight to `out` as text, without
    // building it: the bytes of toXML(...)->save(out, "", pugi::format_raw |
    // pugi::format_no_declaration), or with withDeclaration those of
    // pugi::format_raw (the XML declaration first). Raises what toXML raises,
    // before anything is written.
    void WriteXML(std::ostream& out, const std::vector<std::int64_t>& rowIndexes, bool withColumns,
                  bool withHierarchy, bool withPictures, bool withHidden, bool withDeclaration = false) const;
    // The same text in memory, in a buffer sized once: its length is
    // estimated from a sample of the rows written first (the buffer grows,
    // without copying, should the estimate fall short).
    store::TextBuffer WriteXMLText(const std::vector<std::int64_t>& rowIndexes, bool withColumns, bool withHierarchy,
                                   bool withPictures, bool withHidden, bool withDeclaration = false) const;
    // Reads a document from its UTF-8 text as fromXML(document, insertAt)
    // reads the document that pugixml parses from that text with its default
    // options, without building it (one row's elements at a time; see
    // platform/core/XmlPullReader.h for the text rules). A text that is not
    // well-formed raises fw::InvalidArgumentException before anything changes.
    void ReadXML(std::string_view text, std::int64_t insertAt);
    // Reads the text of the file at `path` as ReadXML does, without copying
    // it: the file is mapped, and each stretch of it already read is let go
    // as the reading moves on, so the store being filled is the only large
    // thing held. A file that cannot be read raises fw::IOException before
    // anything changes.
    void ReadXMLFile(const std::string& path, std::int64_t insertAt);
    // How row pictures are written to and read from the XML form; the store
    // itself treats a picture as an opaque object. Without a codec rows are
    // written without pictures and a document's pictures are not read. A new
    // store starts with the process-wide default codec.
    const std::shared_ptr<const RowPictureCodec>& PictureCodec() const;
    void setPictureCodec(std::shared_ptr<const RowPictureCodec> codec);
    static std::shared_ptr<const RowPictureCodec> DefaultPictureCodec();
    static void setDefaultPictureCodec(std::shared_ptr<const RowPictureCodec> codec);
    // fw::NilObjectException for a null target.
    void CloneToDataSource(const DataSourceRef& target, std::int64_t fromRow, std::int64_t toRow);

    // ---- Internal inspection (tests, benchmarks, diagnostics) ------------
    // The number of entries of the row list (Count() without a virtual count).
    std::int64_t ListedRowCount() const;
    std::int64_t VirtualCount() const;
    std::uint32_t LastRowID() const;
    bool RowIDsRolledOver() const;
    // Sets the ID counter (tests of the roll-over).
    void setLastRowID(std::uint32_t id);
    // The stored total (whatever TotalRowsHeight reports) and whether it is set.
    std::int64_t StoredTotalRowsHeight() const;
    bool TotalRowsHeightIsSet() const;
    std::int64_t LastQueriedRowIndex() const;
    // Entries of every per-row and per-cell map together (tests that nothing
    // is left behind).
    std::size_t AttributeEntryCount() const;
    // Everything the store holds but its hosts (column records cloned, IDs
    // kept), for an operation that must leave the store as it was when it
    // fails: auto saved = SaveState(); try { ... } catch (...) {
    // RestoreState(saved); throw; }
    struct SavedState;
    std::shared_ptr<SavedState> SaveState() const;
    void RestoreState(const std::shared_ptr<SavedState>& state);

private:
    // Helpers for every part of the store (defined inline in DataSourceData.h):
    std::size_t ListedCount() const;
    bool InRowRange(std::int64_t row) const;
    bool InColumnRange(std::int64_t column) const;
    std::uint32_t SlotAt(std::int64_t row) const;
    store::RowRecord& Rec(std::uint32_t slot) const;
    // The slot's row ID, handing one out when it has none.
    std::uint32_t EnsureID(std::uint32_t slot) const;
    std::uint32_t SlotOfID(std::uint32_t id) const;
    // The display index of a listed slot (refreshes the cached positions).
    std::int64_t IndexOfSlot(std::uint32_t slot) const;
    std::int64_t DepthOfSlot(std::uint32_t slot) const;
    void SetDepthOfSlot(std::uint32_t slot, std::int64_t depth);
    bool HasFlag(std::uint32_t slot, std::uint32_t flag) const;
    static std::uint64_t KeyOf(std::uint32_t rowID, std::uint32_t columnID) {
        return (static_cast<std::uint64_t>(columnID) << 32) | rowID;
    }
    // The cell key from a row ID and a column index (kNoCellKey past the columns).
    std::uint64_t Make_cellKey(std::uint32_t rowID, std::int64_t column) const;
    // The cell key of an in-range cell (hands the row its ID).
    std::uint64_t KeyAt(std::int64_t row, std::int64_t column) const;
    // The stored value (a text not read yet read in first).
    store::StoredValue FindValue(std::uint32_t slot, std::uint32_t columnID) const;
    // Reads the unread text `field` of `slot` in from the source into `values`.
    void ReadInText(store::ColumnValues& values, std::uint32_t slot, std::size_t field) const;
    // Reads in the unread texts of one column.
    void ReadInColumn(store::ColumnValues& values) const;
    // Stores every row tag and cell tag still the source's (as asked of it
    // now), so that the store no longer asks for them.
    void ReadInSourceTags() const;
    // The slot's tags, the source's while it holds them.
    fw::Variant RowTagOfSlot(std::uint32_t slot) const;
    fw::Variant CellTagOfSlot(std::uint32_t slot, std::uint32_t columnID) const;
    // The tag's flag of the slot cleared: the tag is the store's from now on.
    void TakeSourceTag(std::uint32_t slot, std::uint32_t flag) const;
    void StoreValue(std::uint32_t slot, std::uint32_t columnID, const fw::Variant& value);
    store::ColumnValues* ValuesOfColumn(std::uint32_t columnID, bool create);
    // Puts the rows in a new order: `slotList` must hold every listed slot once.
    void SetRowOrder(std::vector<std::uint32_t> slotList);
    std::vector<std::uint32_t> RowOrderSlots() const;
    // The row IDs in display order, handing IDs out to rows that have none.
    std::vector<std::uint32_t> RowIDsInOrder() const;
    // Cuts the row list to n entries (the rows past it are removed with all
    // they hold, without touching the total height) or lengthens it with rows
    // that have no ID yet.
    void ResizeRowList(std::size_t n);

    // ---- Row identity and the tree (private operations) ------------------
    std::uint32_t GetUniqueRowID() const;
    std::uint32_t NewSlot(std::uint32_t id);
    void FreeSlot(std::uint32_t slot);
    // Records that the rows from `index` on moved, by `moved` places at most.
    void InvalidatePositionsFrom(std::size_t index, std::size_t moved);
    void RefreshPositions() const;
    void SetParent(std::int64_t childID, std::int64_t parentID);
    void RemoveFromParent(std::int64_t rowID);
    void Link(std::uint32_t childSlot, std::uint32_t parentSlot);
    // Links rows just made (IDs given, no parent, no descendants) under one parent.
    void LinkNewRows(const std::vector<std::uint32_t>& childSlots, std::uint32_t parentSlot);
    // The parts of InsertChildRows and InsertChildRowsAt: the checks of a
    // block and of a place, the IDs of a set row count, the IDs of the rows
    // from `index` on, each row's slot with its values (its ID into `ids`),
    // and the new rows linked under the parent (hidden or checked as it asks;
    // rowOf(k): the display index of row k).
    void CheckChildRows(std::int64_t parentRow, const ChildRows& rows) const;
    void CheckChildPlace(std::int64_t parentRow, std::int64_t index) const;
    std::vector<std::uint32_t> CountedChildRows(std::int64_t index, std::size_t n);
    void EnsureIDsFrom(std::size_t index);
    std::vector<std::uint32_t> StoreChildRows(ChildRows& rows, std::vector<std::uint32_t>& ids);
    void LinkChildRows(std::int64_t parentRow, std::uint32_t parentSlot, const std::vector<std::uint32_t>& newSlots,
                       const std::function<std::int64_t(std::size_t)>& rowOf);
    void Unlink(std::uint32_t childSlot, bool dropDepth);
    void AddToAncestors(std::uint32_t slot, std::int64_t delta);
    void SetFolderFlag(std::uint32_t slot, bool folder);
    bool IsSameOrAncestor(std::uint32_t ancestorSlot, std::uint32_t slot) const;
    void RemoveRowByID(std::int64_t id);
    // Takes the marked slots out of the store in one pass (see the .cpp).
    void RemoveSlots(const std::vector<std::uint32_t>& slotList, bool subtractHeights, std::int64_t firstIndex = -1);
    // RemoveSlots' step that takes the rows out of their surviving parents.
    void LeaveSurvivingParents(const std::vector<std::uint32_t>& doomed);
    // The slots' values and tags and the counts of their flags (the columns'
    // text space is not compacted: RemoveSlots does it once, after the last
    // row; their attributes go in EraseAttributesOf).
    void ClearRowsData(const std::vector<std::uint32_t>& slotList);
    void HideSlot(std::uint32_t slot);
    void ShowSlot(std::uint32_t slot);
    void HideSubtree(std::uint32_t slot);
    void CompactSelectionLog() const;
    bool InPickedSubtree(std::uint32_t slot) const;
    std::int64_t HeightOfSlot(std::uint32_t slot) const;
    // The sum of the heights of the listed rows that are not hidden.
    std::int64_t VisibleRowsHeight() const;
    void AdjustTotal(std::int64_t delta);
    // The row at `row` (its slot) opened or closed.
    void SetExpanded(std::uint32_t slot, std::int64_t row, bool expanded);
    void AddRowCore(const std::vector<fw::Variant>& values, std::int64_t parentRow, bool inheritsFromCurrent);
    // AddRowCore with the values stored by store(slot) (defined in DataSourceRows.cpp).
    template <class StoreFn>
    void AddRowWith(std::int64_t parentRow, bool childRow, StoreFn&& store);
    void InheritCheckState(std::int64_t parentRow, std::int64_t childRow);
    void StoreRowValues(std::uint32_t slot, std::uint32_t id, const std::vector<fw::Variant>& values);
    void PickUp(std::vector<std::int64_t> rows, bool group);
    void EndPickUpLists();
    std::int64_t DropParentFor(std::int64_t q) const;
    // Every cell and row attribute of the rows of `doomed`, slots marked as
    // being removed (RemoveSlots).
    void EraseAttributesOf(const std::vector<std::uint32_t>& doomed);
    // Appends the slots of every descendant of `slot` (through the child sets).
    void CollectSubtree(std::uint32_t slot, std::vector<std::uint32_t>& out) const;
    // The same for every slot of `roots` (a row that is also a root's
    // descendant may be appended once or twice).
    void CollectSubtrees(const std::vector<std::uint32_t>& roots, std::vector<std::uint32_t>& out) const;
    void EraseCellKeysOfColumn(std::uint32_t columnID);
    void SetTextRow(std::int64_t row, std::string_view text);
    void RefillColumnMap();
    std::int64_t GetColumnChecked(std::int64_t column) const;

    // ---- Sorting and XML (private operations) -----------------------------
    void SubSort(std::vector<double>& keys, std::vector<std::uint32_t>& rowIDs);
    void SubSort(std::vector<std::int64_t>& keys, std::vector<std::uint32_t>& rowIDs);
    void SubSort(std::vector<std::string>& keys, std::vector<std::uint32_t>& rowIDs);
    fw::Variant VarFromXml(const pugi::xml_node& element);
    // The XML form's writing and reading, over pugixml nodes and the pull
    // parser's light nodes alike (defined in DataSourceXML.cpp).
    template <class Node>
    fw::Variant VarFromNode(const Node& element);
    template <class Out>
    void WriteCell(Out& out, std::int64_t row, std::int64_t column, bool withPosition) const;
    template <class Out>
    void WriteTable(Out& out, const std::vector<std::int64_t>& rows, bool withColumns, bool withHierarchy,
                    bool withPictures, bool withHidden) const;
    // The rows toXML writes (every listed row for an empty list), checked.
    std::vector<std::int64_t> RowsToWrite(const std::vector<std::int64_t>& rowIndexes, bool withHierarchy) const;
    // Whether WriteTable may write `rows` as text on worker threads (many
    // rows whose writing reads the store only); when so, readies the store
    // for readers on several threads at once (IDs handed out, positions
    // refreshed).
    bool RowsWritableAlongside(const std::vector<std::int64_t>& rows, bool withPictures) const;
    // The text of WriteXML for rows already checked by RowsToWrite.
    void WriteRowsAsText(std::ostream& stream, const std::vector<std::int64_t>& rows, bool withColumns,
                         bool withHierarchy, bool withPictures, bool withHidden, bool withDeclaration) const;
    template <class Node>
    void CellFromNode(const Node& cell, std::int64_t row, std::int64_t column);
    template <class Node>
    void ReadColumn(const Node& node, std::size_t j, std::int64_t index);
    template <class Node>
    void ReadRowContent(const Node& firstChild, std::int64_t row);
    // Checks a gathered document against the store (raising what the reader
    // raises) and decides where its rows go.
    void CheckXmlPlan(store::XmlPlan& plan, std::int64_t insertAt) const;
    // Changes the store as a checked plan says; columnAt(j, index) reads
    // column j, rowContent(i, row) the children of the document's row i.
    template <class ColumnAt, class RowContent>
    void ApplyXmlPlan(const store::XmlPlan& plan, bool resetSelection, ColumnAt columnAt, RowContent rowContent);
    static std::string VarTypeString(const fw::Variant& value);
    // The parent's row ID of a row ID, 0 when it has none.
    std::uint32_t ParentIDOf(std::uint32_t rowID) const;
    // The listed slots in sorted order, regrouped so that every child
    // follows its parent, siblings keeping their sorted order.
    std::vector<std::uint32_t> RegroupUnderParents(const std::vector<std::uint32_t>& sorted) const;
    // Reads the "TableData" elements of the document that `documentNode` is
    // the root of (checking the whole document first); with `resetSelection`
    // the selection state is reset once the document has passed the checks.
    void ReadGridXML(const pugi::xml_node& documentNode, std::int64_t insertAt, bool resetSelection);
    // ReadXML; `readUpTo(offset)` is told, as the reading goes on, that the
    // text before `offset` will not be read again until the second pass
    // starts (0), or at all.
    void ReadXMLText(std::string_view text, std::int64_t insertAt, const std::function<void(std::size_t)>& readUpTo);
    // The one-pass road of ReadXMLText for a text whose rows replace the
    // store's: read into a new store that takes the place of this one's rows
    // once the whole text has been read. False, with nothing changed, for a
    // text of another shape or one that fails (the two-pass road then reads
    // it and gives the answer).
    bool ReadReplacingXMLText(std::string_view text, const std::function<void(std::size_t)>& readUpTo);
    // Takes `other`'s rows, their values and their attributes in place of
    // this store's (whose rows are gone); the columns stay as they are.
    void TakeRowsOf(DataSource& other);
    // Whether a live host shows this store (and would be told of changes).
    bool IsShown() const;
    // Nothing selected, every row and cell selectable (group rows excepted).
    void ResetSelectionState();

    // ---- State (DataSourceData.h) -----------------------------------------
    struct Data;
    std::experimental::propagate_const<std::unique_ptr<Data>> d_;
};

}  // namespace ZarvoDataView::Internal
