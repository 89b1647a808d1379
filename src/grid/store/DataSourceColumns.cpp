// The store's columns: adding, replacing, moving and removing them, their IDs,
// the column map and the settings of single columns.

#include <algorithm>

#include "grid/store/DataSourceData.h"
#include "grid/store/CellAttributes.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"

namespace ZarvoDataView::Internal {

// The map leads from a column's Index to its present position. Columns with the Index values 2, 0,
// 1 give the map 1, 2, 0. It must be rebuilt whenever positions or Index values change.
void DataSource::RefillColumnMap() {
    std::vector<ListColumnRef>& columns = d_->columns_->Columns;
    std::vector<std::int64_t>& map = d_->columns_->ColumnMap;
    map.assign(columns.size(), 0);
    for (std::size_t p = 0; p < columns.size(); ++p) {
        const std::int64_t index = columns[p]->Index;
        // An Index outside the map is skipped, and a place that no column claims stays 0.
        if (index >= 0 && static_cast<std::size_t>(index) < map.size()) map[static_cast<std::size_t>(index)] = static_cast<std::int64_t>(p);
    }
}

// Cloning keeps the class-wide defaults unchanged when the caller fills in the record. The ID of 0
// is provisional; AddColumn assigns the real one.
ListColumnRef DataSource::NewListColumn() {
    ListColumnRef record = ListColumn::defaults()->Clone();
    record->ID = 0;
    return record;
}

// The store keeps a clone, so later changes to the caller's record do not reach the column. An
// index of -1 appends; 0 up to the column count inserts before that position.
void DataSource::AddColumn(const ListColumnRef& record, std::int64_t index) {
    if (!record) return;
    std::vector<ListColumnRef>& columns = d_->columns_->Columns;
    if (index != -1 && (index < 0 || index > ColumnCount())) {
        throw fw::OutOfBoundsException("Column index out of bounds");
    }
    ListColumnRef copy = record->Clone();
    // The ID comes from a counter that removing a column does not turn back, so a new column does
    // not take over the ID of a removed one.
    copy->ID = static_cast<std::uint32_t>(d_->columns_->NextColumnID);
    ++d_->columns_->NextColumnID;
    if (index == -1) {
        columns.push_back(copy);
        copy->Index = ColumnCount() - 1;
        // An appended column has the same Index and position, both the last, so one more entry
        // completes the map without a rebuild.
        d_->columns_->ColumnMap.push_back(copy->Index);
    } else {
        for (const ListColumnRef& column : columns) {
            // Index values from the new one upward make room, so no two columns share one.
            // Inserting at 1 among 0, 1, 2 leaves 0, 2, 3 and gives 1 to the new column.
            if (column->Index >= index) ++column->Index;
        }
        columns.insert(columns.begin() + index, copy);
        copy->Index = index;
        RefillColumnMap();
    }
    RaiseColumnAdded(index);
}

void DataSource::AddColumn(std::int64_t index, const std::string& heading) {
    ListColumnRef record = NewListColumn();
    record->Heading = heading;
    AddColumn(record, index);
}

ListColumnRef DataSource::Column(std::int64_t column) const {
    // A column that does not exist answers a copy of the defaults, so that a
    // write through it cannot reach the class-wide default column.
    if (!InColumnRange(column)) return ListColumn::defaults()->Clone();
    // This is the stored record itself, not a copy, so writes through it change the column.
    return d_->columns_->Columns[static_cast<std::size_t>(column)];
}

// Missing columns are added up to the position asked for: with two columns, setting column 4 adds
// three. Unlike AddColumn, the store keeps the given record itself, so the caller goes on sharing
// it.
void DataSource::setColumn(std::int64_t column, const ListColumnRef& record) {
    if (!record) return;
    if (column < 0) throw fw::OutOfBoundsException("Column index out of bounds");
    while (ColumnCount() - 1 < column) AddColumn("");
    ListColumnRef& slot = d_->columns_->Columns[static_cast<std::size_t>(column)];
    // The ID of the replaced column is kept because cell values and attributes are stored under
    // it; with another ID they would no longer be found. The caller's record is changed by this.
    record->ID = slot->ID;
    slot = record;
}

// Columns are added and removed at the end, and removed ones lose their cell data. A negative
// count means 0; without that limit the loop would go on to remove column -1, which throws.
void DataSource::setColumnCount(std::int64_t n) {
    while (ColumnCount() < n) AddColumn("");
    while (ColumnCount() > std::max<std::int64_t>(n, 0)) RemoveColumn(ColumnCount() - 1);
}

// The target is the position after the move: moving the first of A, B, C to 2 gives B, C, A. Index
// values stay with their columns, so here the map becomes 2, 0, 1. A position of -1 on either side
// does nothing, while other invalid ones throw.
void DataSource::MoveColumn(std::int64_t from, std::int64_t to) {
    if (from == -1 || to == -1) return;
    if (!InColumnRange(from) || to < 0) throw fw::OutOfBoundsException("Column index out of bounds");
    std::vector<ListColumnRef>& columns = d_->columns_->Columns;
    // The reference is held here because the erase below drops the one in the list.
    ListColumnRef record = columns[static_cast<std::size_t>(from)];
    columns.erase(columns.begin() + from);
    to = std::min<std::int64_t>(to, ColumnCount());  // past the end: the last place
    columns.insert(columns.begin() + to, record);
    RefillColumnMap();
}

// Everything stored under the column's ID goes: the attributes of its cells, the source's cell
// tags if they belong to it, and its values. RemoveColumn calls this while the record is still at
// hand.
void DataSource::EraseCellKeysOfColumn(std::uint32_t columnID) {
    d_->cellAttributes_.ForEach([&](auto& map) {
        if (map.empty()) return;
        std::erase_if(map, [&](const auto& entry) {
            // Some containers hold bare keys and others pairs of key and value, so the key is read
            // in two ways. Its high 32 bits are the column's ID.
            if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, std::uint64_t>) {
                return (entry >> 32) == columnID;
            } else {
                return (entry.first >> 32) == columnID;
            }
        });
    });
    if (columnID == d_->sourceTagColumnID_ && d_->sourceCellTags_ > 0) {
        // The source's cell tags went with their column.
        for (std::uint32_t slot = 0; slot < d_->slots_.size(); ++slot) d_->slots_[slot].flags &= ~kSourceCellTag;
        d_->sourceCellTags_ = 0;
    }
    if (columnID < d_->valuesByColumnID_.size()) {
        // The values of lower IDs lie in a list indexed by ID. The place is emptied, not erased,
        // as erasing would shift the values of higher IDs to the wrong columns.
        d_->valuesByColumnID_[columnID].reset();
    } else {
        d_->valuesOfLargeColumnIDs_.erase(columnID);
    }
}

// Cell data goes first, then the record; after that the Index values and the map are brought back
// in line with the remaining columns.
void DataSource::RemoveColumn(std::int64_t column) {
    if (!InColumnRange(column)) throw fw::OutOfBoundsException("Column index out of bounds");
    std::vector<ListColumnRef>& columns = d_->columns_->Columns;
    const ListColumnRef record = columns[static_cast<std::size_t>(column)];
    EraseCellKeysOfColumn(record->ID);
    --d_->mColumnCount;
    const std::int64_t removedIndex = record->Index;
    columns.erase(columns.begin() + column);
    for (const ListColumnRef& c : columns) {
        // Closing the gap keeps the Index values contiguous: removing the column with 0 from 2, 0,
        // 1 leaves 1, 0, and the map becomes 1, 0.
        if (c->Index > removedIndex) --c->Index;
    }
    RefillColumnMap();
    RaiseColumnAdded(-1);
}

// Answers the current position, not the Index, or -1 for an ID no column has. The cell lists with
// heights and spans use it to turn keys into positions.
std::int64_t DataSource::ColumnByID(std::int64_t id) const {
    const std::vector<ListColumnRef>& columns = d_->columns_->Columns;
    for (std::size_t p = 0; p < columns.size(); ++p) {
        if (static_cast<std::int64_t>(columns[p]->ID) == id) return static_cast<std::int64_t>(p);
    }
    return -1;
}

// When several columns match, the first by position wins; -1 means that none does.
std::int64_t DataSource::ColumnByTitle(std::string_view text) const {
    const std::vector<ListColumnRef>& columns = d_->columns_->Columns;
    for (std::size_t p = 0; p < columns.size(); ++p) {
        if (fw::EqualsCI(columns[p]->Heading, text)) return static_cast<std::int64_t>(p);
    }
    return -1;
}

std::int64_t DataSource::ColumnByFieldName(std::string_view text) const {
    const std::vector<ListColumnRef>& columns = d_->columns_->Columns;
    for (std::size_t p = 0; p < columns.size(); ++p) {
        if (fw::EqualsCI(columns[p]->FieldName, text)) return static_cast<std::int64_t>(p);
    }
    return -1;
}

// The position of an existing column for a setter; fw::OutOfBoundsException otherwise.
std::int64_t DataSource::GetColumnChecked(std::int64_t column) const {
    // Setters call this before they index the column list. Getters such as ColumnAlignment and
    // ColumnHeading answer a default instead of throwing.
    if (!InColumnRange(column)) throw fw::OutOfBoundsException("Column index out of bounds");
    return column;
}

std::int64_t DataSource::ColumnAlignment(std::int64_t column) const {
    return InColumnRange(column) ? d_->columns_->Columns[static_cast<std::size_t>(column)]->Alignment : 0;
}

void DataSource::setColumnAlignment(std::int64_t column, std::int64_t value) {
    d_->columns_->Columns[static_cast<std::size_t>(GetColumnChecked(column))]->Alignment = value;
}

std::int64_t DataSource::ColumnAlignmentOffset(std::int64_t column) const {
    return InColumnRange(column) ? d_->columns_->Columns[static_cast<std::size_t>(column)]->AlignmentOffset : 0;
}

void DataSource::setColumnAlignmentOffset(std::int64_t column, std::int64_t value) {
    d_->columns_->Columns[static_cast<std::size_t>(GetColumnChecked(column))]->AlignmentOffset = value;
}

// An empty format, also the answer for a column that does not exist, makes CellText show numbers
// unformatted.
std::string DataSource::ColumnFormatString(std::int64_t column) const {
    return InColumnRange(column) ? d_->columns_->Columns[static_cast<std::size_t>(column)]->FormatString : std::string();
}

void DataSource::setColumnFormatString(std::int64_t column, const std::string& value) {
    d_->columns_->Columns[static_cast<std::size_t>(GetColumnChecked(column))]->FormatString = value;
}

std::string DataSource::ColumnHeading(std::int64_t column) const {
    return InColumnRange(column) ? d_->columns_->Columns[static_cast<std::size_t>(column)]->Heading : std::string();
}

void DataSource::setColumnHeading(std::int64_t column, const std::string& value) {
    d_->columns_->Columns[static_cast<std::size_t>(GetColumnChecked(column))]->Heading = value;
}

// The getters of the type, the tag and the option list check only the upper
// end: a negative column is an error of the caller.
static void CheckNotNegative(std::int64_t column) {
    if (column < 0) throw fw::OutOfBoundsException("Column index out of bounds");
}

OptionListRef DataSource::ColumnOptionList(std::int64_t column) const {
    CheckNotNegative(column);
    // The column's own list is returned, not a copy, so changes to it show in the cells that use
    // it.
    return column < ColumnCount() ? d_->columns_->Columns[static_cast<std::size_t>(column)]->OptionList : nullptr;
}

// The column keeps a clone, so later changes to the caller's list have no effect. Removing the
// list leaves the type at PopUp, and CellText then shows the stored values as ordinary text unless
// a cell has its own list.
void DataSource::setColumnOptionList(std::int64_t column, const OptionListRef& list) {
    ListColumn& record = *d_->columns_->Columns[static_cast<std::size_t>(GetColumnChecked(column))];
    if (list) {
        record.Type = CellTypeCode(CellType::PopUp);
        record.OptionList = list->Clone();
    } else {
        record.OptionList = nullptr;
    }
}

fw::Variant DataSource::ColumnTag(std::int64_t column) const {
    CheckNotNegative(column);
    return column < ColumnCount() ? d_->columns_->Columns[static_cast<std::size_t>(column)]->Tag : fw::Variant();
}

void DataSource::setColumnTag(std::int64_t column, const fw::Variant& tag) {
    ListColumn& record = *d_->columns_->Columns[static_cast<std::size_t>(GetColumnChecked(column))];
    record.Tag = tag;
    // An option list as the tag makes the column a PopUp too, but it stays in Tag and does not
    // become the column's OptionList. Other tags leave the type as it is.
    if (tag.AsObject<ZarvoDataView::OptionList>()) record.Type = CellTypeCode(CellType::PopUp);
}

std::int64_t DataSource::ColumnType(std::int64_t column) const {
    CheckNotNegative(column);
    return column < ColumnCount() ? d_->columns_->Columns[static_cast<std::size_t>(column)]->Type : 0;
}

// Cells with a type of their own keep it, since CellType looks there before it falls back to the
// column.
void DataSource::setColumnType(std::int64_t column, std::int64_t type) {
    d_->columns_->Columns[static_cast<std::size_t>(GetColumnChecked(column))]->Type = type;
}

}  // namespace ZarvoDataView::Internal
