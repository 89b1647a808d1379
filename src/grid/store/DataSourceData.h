#pragma once
// The data store's state: the row records, the row list, the ID map, the
// column values and the attribute maps behind DataSource.h, and the small
// helpers every part of the store uses. Included by the store's own .cpp
// files only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "grid/store/CellAttributes.h"
#include "grid/store/ChunkedArray.h"
#include "grid/store/ColumnValues.h"
#include "grid/store/DataSource.h"
#include "grid/store/IdSlotMap.h"
#include "grid/store/RowAttributes.h"
#include "grid/store/RowOrder.h"

namespace ZarvoDataView::Internal {

namespace store {

// The column list, the column map and the column-ID counter. Two stores
// share one table after CloneToDataSource, so a column added through
// either gets an ID that neither store has used.
struct ColumnTable {
    std::vector<ListColumnRef> Columns;  // display order
    std::vector<std::int64_t> ColumnMap;  // entry k: position of the column whose Index is k
    std::int64_t NextColumnID = 1;
};

inline constexpr std::uint32_t kNoSlot = IdSlotMap::kNone;
enum RowFlag : std::uint32_t {
    kFolder = 1u << 0,
    kGroup = 1u << 1,
    kHidden = 1u << 2,
    kExpanded = 1u << 3,
    kSelected = 1u << 4,
    kUnselectable = 1u << 5,
    kShowHide = 1u << 6,         // group's show/hide text suppressed
    kWithCellHeight = 1u << 7,   // some cell has a height or row span of its own
    kPickedUp = 1u << 8,         // listed in PickedUpRows_
    kHiddenForDrag = 1u << 9,    // listed in RowsHiddenForDrag_
    kDepthOverflow = 1u << 10,   // depth kept in rowAttributes_.depthOverflow
    kInUse = 1u << 11,           // the slot holds a row
    kRemoving = 1u << 12,        // marked by RemoveSlots while it runs
    kVisited = 1u << 13,         // scratch mark of walks over the tree
    kOrphan = 1u << 14,          // its parent was removed without it (it keeps its depth)
    kSourceRowTag = 1u << 15,    // its row tag is the row text source's (StoreRows::rowTokens_)
    kSourceCellTag = 1u << 16,   // its cell tag in StoreRows::sourceTagColumnID_ is the source's
};
struct RowRecord {
    std::uint32_t id = 0;        // 0: no ID yet
    std::uint32_t parent = 0;    // the parent's row ID; 0: none
    std::int32_t depth = 0;      // see kDepthOverflow
    std::uint32_t deep = 0;      // DeepChildCount
    std::uint32_t flags = 0;
    std::uint32_t position = 0;  // display index (checked before it is trusted)
    std::uint32_t childIndex = 0;  // place in the parent's ChildSet::ids
};

}  // namespace store

using namespace store;

// An object owned by one pointer that a copy of its owner copies (the
// column values, held apart so that they stay where they are while the list
// of columns grows).
template <class T>
struct CopiedPtr : std::unique_ptr<T> {
    CopiedPtr() = default;
    CopiedPtr(std::unique_ptr<T> p) noexcept : std::unique_ptr<T>(std::move(p)) {}
    CopiedPtr(const CopiedPtr& other) : std::unique_ptr<T>(other ? std::make_unique<T>(*other) : nullptr) {}
    CopiedPtr(CopiedPtr&&) noexcept = default;
    CopiedPtr& operator=(const CopiedPtr& other) {
        if (this != &other) this->reset(other ? new T(*other) : nullptr);
        return *this;
    }
    CopiedPtr& operator=(CopiedPtr&&) noexcept = default;
    ~CopiedPtr() = default;
};

// The row side of a store: the rows, their order, IDs, counters, values and
// attributes, the picked-up and drag-hidden rows and the total height. A store
// that takes another's rows (TakeRowsOf) takes this record whole, and a saved
// state (SaveState, RestoreState) keeps a copy of it whole, so a field added
// here is carried with the others.
struct StoreRows {
    // Reads hand out row IDs to rows that have none and refresh cached
    // positions: the row records, the ID map and their counters are mutable.
    mutable ChunkedArray<RowRecord> slots_;  // by slot
    std::vector<std::uint32_t> freeSlots_;
    RowOrder rows_;  // the row list (RowIDs) as slots, display order
    mutable IdSlotMap slotOfID_;
    mutable std::size_t positionsValid_ = 0;  // RowRecord::position is right for indices below this
    // How far any cached position can be from the row's place since the last
    // refresh (the rows inserted and removed since): a stale position is
    // looked for this far around it before all positions are refreshed.
    mutable std::size_t drift_ = 0;
    mutable std::size_t idlessRows_ = 0;      // listed rows that have no ID yet
    std::int64_t hiddenCount_ = 0;
    std::int64_t folderCount_ = 0;
    std::int64_t groupCount_ = 0;
    std::int64_t selectedRowCount_ = 0;
    std::int64_t unselectableRowCount_ = 0;
    // Slots selected since the log was last compacted (a superset of the
    // selected rows), so that a small selection is listed without a pass
    // over every row.
    mutable std::vector<std::uint32_t> selectionLog_;

    // Column values, by column ID (small IDs directly, others through the map).
    std::vector<CopiedPtr<ColumnValues>> valuesByColumnID_;
    std::unordered_map<std::uint32_t, ColumnValues> valuesOfLargeColumnIDs_;

    RowAttributes rowAttributes_;    // by row ID
    CellAttributes cellAttributes_;  // by cell key
    SlotVariants rowTags_;           // by slot
    // The row text source's token of each slot whose texts came from it
    // (read while a column holds an unread mark for the slot).
    SlotChunks<std::uint64_t> rowTokens_;
    // The rows whose row tag, and whose cell tag, the source answers
    // (kSourceRowTag, kSourceCellTag), and the column of those cell tags.
    // Mutable: reading the tags in (ReadInSourceTags) is a read.
    mutable std::size_t sourceRowTags_ = 0;
    mutable std::size_t sourceCellTags_ = 0;
    std::uint32_t sourceTagColumnID_ = 0;

    mutable bool IDsRolledOver = false;
    mutable std::uint32_t LastID = 0;
    mutable std::int64_t LastQueriedRow = 0;
    std::int64_t mTotalRowsHeight = 0;
    bool totalRowsHeightSet_ = false;
    std::vector<std::int64_t> PickedUpRows_;
    std::vector<std::int64_t> RowsHiddenForDrag_;
};

// The store's state: its row side (StoreRows, by the fields' own names) and
// what stays with the store when it takes another's rows.
struct DataSource::Data : StoreRows {
    std::shared_ptr<ColumnTable> columns_;
    std::shared_ptr<const RowPictureCodec> pictureCodec_;
    std::shared_ptr<const RowTextSource> rowTextSource_;

    std::vector<std::weak_ptr<DataSourceHost>> HostViews;
    std::int64_t mColumnCount = 1;
    std::int64_t mcount = -1;
    std::int64_t mDefaultRowHeight = 20;
    std::uint64_t mFocusedCell = kNoCellKey;
    fw::PairRef mFocusedCellPair;
};

// ---- Helpers -------------------------------------------------------------------

inline std::size_t DataSource::ListedCount() const { return d_->rows_.size(); }
inline bool DataSource::InRowRange(std::int64_t row) const {
    return row >= 0 && static_cast<std::uint64_t>(row) < d_->rows_.size();
}
inline bool DataSource::InColumnRange(std::int64_t column) const {
    return column >= 0 && static_cast<std::uint64_t>(column) < d_->columns_->Columns.size();
}
inline std::uint32_t DataSource::SlotAt(std::int64_t row) const { return d_->rows_[static_cast<std::size_t>(row)]; }
inline RowRecord& DataSource::Rec(std::uint32_t slot) const { return d_->slots_[slot]; }
inline std::uint32_t DataSource::SlotOfID(std::uint32_t id) const {
    return id == 0 ? kNoSlot : d_->slotOfID_.find(id);
}
inline bool DataSource::HasFlag(std::uint32_t slot, std::uint32_t flag) const {
    return (d_->slots_[slot].flags & flag) != 0;
}
inline std::uint64_t DataSource::KeyAt(std::int64_t row, std::int64_t column) const {
    return Make_cellKey(EnsureID(SlotAt(row)), column);
}
inline void DataSource::InvalidatePositionsFrom(std::size_t index, std::size_t moved) {
    if (index < d_->positionsValid_) d_->positionsValid_ = index;
    d_->drift_ += moved;
}

}  // namespace ZarvoDataView::Internal
