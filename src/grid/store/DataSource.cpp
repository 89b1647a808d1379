// The data store's construction, row identity, counts, heights and host views.

#include "grid/store/DataSourceData.h"

#include <limits>

#include <algorithm>
#include <bit>

#include "platform/core/Errors.h"

namespace ZarvoDataView::Internal {

namespace {

// Heights come from callers and documents unchecked: sums saturate at the
// ends of the 64-bit range instead of overflowing.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (!__builtin_add_overflow(a, b, &out)) return out;
    // A sum can overflow only when both numbers have the same sign, so the sign of b tells which
    // end was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t SaturatingSub(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (!__builtin_sub_overflow(a, b, &out)) return out;
    // The other way round from the sum: only taking away a negative number can pass the upper end.
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

DataSourceHost::~DataSourceHost() = default;

DataSource::DataSource() : d_(std::make_unique<Data>()) {
    d_->columns_ = std::make_shared<ColumnTable>();
    d_->pictureCodec_ = DefaultPictureCodec();
    CurrentParent = -1;
}

DataSource::~DataSource() = default;

// ---- Accessors ------------------------------------------------------------------

std::vector<ListColumnRef>& DataSource::Columns() { return d_->columns_->Columns; }
const std::vector<ListColumnRef>& DataSource::Columns() const { return d_->columns_->Columns; }
std::vector<std::int64_t>& DataSource::ColumnMap() { return d_->columns_->ColumnMap; }
const std::vector<std::int64_t>& DataSource::ColumnMap() const { return d_->columns_->ColumnMap; }
std::int64_t DataSource::NextColumnID() const { return d_->columns_->NextColumnID; }
std::int64_t DataSource::ColumnCount() const { return static_cast<std::int64_t>(d_->columns_->Columns.size()); }
std::int64_t DataSource::DefaultRowHeight() const { return d_->mDefaultRowHeight; }
// Row spans count as well, so this can be true while no cell has a height of its own.
bool DataSource::hasCellHeights() const {
    return !d_->cellAttributes_.heights.empty() || !d_->cellAttributes_.rowSpans.empty();
}
bool DataSource::hasFolders() const { return d_->folderCount_ > 0; }
bool DataSource::hasGroups() const { return d_->groupCount_ > 0; }
bool DataSource::hasHiddenRows() const { return d_->hiddenCount_ > 0; }
// True also when rows are merely hidden and none has a height of its own. RowHeight uses it to
// skip the lookup.
bool DataSource::hasRowHeights() const { return !d_->rowAttributes_.heights.empty() || d_->hiddenCount_ > 0; }
std::int64_t DataSource::ListedRowCount() const { return static_cast<std::int64_t>(d_->rows_.size()); }
std::int64_t DataSource::VirtualCount() const { return d_->mcount; }
std::uint32_t DataSource::LastRowID() const { return d_->LastID; }
bool DataSource::RowIDsRolledOver() const { return d_->IDsRolledOver; }
void DataSource::setLastRowID(std::uint32_t id) { d_->LastID = id; }
// The stored number as it is, even when no total has been set; TotalRowsHeight works one out in
// that case.
std::int64_t DataSource::StoredTotalRowsHeight() const { return d_->mTotalRowsHeight; }
bool DataSource::TotalRowsHeightIsSet() const { return d_->totalRowsHeightSet_; }
std::int64_t DataSource::LastQueriedRowIndex() const { return d_->LastQueriedRow; }
const std::vector<std::int64_t>& DataSource::PickedUpRows() const { return d_->PickedUpRows_; }
const std::vector<std::int64_t>& DataSource::RowsHiddenForDrag() const { return d_->RowsHiddenForDrag_; }
const std::shared_ptr<const RowPictureCodec>& DataSource::PictureCodec() const { return d_->pictureCodec_; }
void DataSource::setPictureCodec(std::shared_ptr<const RowPictureCodec> codec) { d_->pictureCodec_ = std::move(codec); }
std::vector<std::uint32_t> DataSource::RowOrderSlots() const { return d_->rows_.toVector(); }

// ---- Slots and row IDs --------------------------------------------------------

std::uint32_t DataSource::GetUniqueRowID() const {
    // Until the counter first goes round, IDs just rise and need no lookup; after that each
    // candidate is looked for in slotOfID_. The ID is only chosen here: the caller enters it in
    // slotOfID_. Though const, this moves LastID on.
    std::uint32_t candidate = d_->LastID + 1;  // modulo 2^32
    if (candidate == kMarkerRowID) {
        // The counter has gone round. The all-ones value marks rows in transit
        // and is never handed out.
        d_->IDsRolledOver = true;
        candidate = 0;
    }
    if (!d_->IDsRolledOver) {
        d_->LastID = candidate;
        return candidate;
    }
    auto next = [](std::uint32_t c) {
        // Steps over 0, which means a row without an ID, and over the marker: 0xFFFFFFFE is
        // followed by 1.
        ++c;
        return (c == 0 || c == kMarkerRowID) ? 1u : c;
    };
    if (candidate == 0) candidate = 1;
    while (d_->slotOfID_.contains(candidate)) candidate = next(candidate);
    d_->LastID = candidate;
    return candidate;
}

std::uint32_t DataSource::NewSlot(std::uint32_t id) {
    std::uint32_t slot;
    if (!d_->freeSlots_.empty()) {
        // The slot freed last is used first, and its record starts afresh. The new slot is not put
        // in the row list; that is the caller's part.
        slot = d_->freeSlots_.back();
        d_->freeSlots_.pop_back();
        d_->slots_[slot] = RowRecord{};
    } else {
        // kNoSlot is the answer for an ID that is not found, so no row may get it as its slot
        // number.
        if (d_->slots_.size() >= kNoSlot) throw fw::OutOfMemoryException("Too many rows");
        slot = static_cast<std::uint32_t>(d_->slots_.size());
        d_->slots_.emplace_back();
    }
    d_->slots_[slot].id = id;
    d_->slots_[slot].flags = kInUse;
    // Rows without an ID all carry 0, so 0 is not entered in the map. ResizeRowList, which makes
    // such rows, counts them in idlessRows_ itself.
    if (id != 0) d_->slotOfID_.set(id, slot);
    return slot;
}

void DataSource::FreeSlot(std::uint32_t slot) {
    RowRecord& rec = d_->slots_[slot];
    // The counts are lowered from the record's flags and ID, so this must come before the record
    // is wiped. The row list is not touched here.
    if ((rec.flags & kSourceRowTag) != 0) --d_->sourceRowTags_;
    if ((rec.flags & kSourceCellTag) != 0) --d_->sourceCellTags_;
    if (rec.id != 0) {
        d_->slotOfID_.erase(rec.id);
    } else if (d_->idlessRows_ > 0) {
        --d_->idlessRows_;
    }
    rec = RowRecord{};
    d_->freeSlots_.push_back(slot);
}

std::uint32_t DataSource::EnsureID(std::uint32_t slot) const {
    // IDs are given late: rows made by ResizeRowList carry 0 until something asks for their ID. So
    // a const reader that comes through here can still change the record, the ID map and the
    // counter.
    RowRecord& rec = d_->slots_[slot];
    if (rec.id == 0) {
        if (d_->idlessRows_ > 0) --d_->idlessRows_;
        const std::uint32_t id = GetUniqueRowID();
        d_->slots_[slot].id = id;  // GetUniqueRowID does not move slots_
        d_->slotOfID_.set(id, slot);
    }
    return d_->slots_[slot].id;
}

void DataSource::RefreshPositions() const {
    // Writes each row's index into its record as the cached position. Afterwards the positions
    // count as valid for the whole list and drift_ starts again at 0; a caller that has reordered
    // rows must lower positionsValid_ first, as SetRowOrder does.
    d_->rows_.forEach([&](std::size_t i, std::uint32_t slot) { d_->slots_[slot].position = static_cast<std::uint32_t>(i); },
                      d_->positionsValid_);
    d_->positionsValid_ = d_->rows_.size();
    d_->drift_ = 0;
}

std::int64_t DataSource::IndexOfSlot(std::uint32_t slot) const {
    // A cached position is checked against the row list, then looked for
    // around its old place (rows inserted or removed above it shift it by
    // at most drift_), and only then are the positions refreshed.
    constexpr std::size_t kNearby = 256;
    // The cached position is only a hint and may even lie past the end of the list after rows were
    // removed, so each index is tested against n before it is read.
    std::uint32_t p = d_->slots_[slot].position;
    const std::size_t n = d_->rows_.size();
    if (p < n && d_->rows_[p] == slot) return p;
    if (d_->drift_ <= kNearby) {
        // Looks outwards one step at a time: with a cached 10 and a drift of 2 it tries 11, 9, 12
        // and 8. A hit corrects this slot's position alone; drift_ stays, as other rows may still
        // be off.
        for (std::size_t d = 1; d <= d_->drift_; ++d) {
            if (p + d < n && d_->rows_[p + d] == slot) {
                d_->slots_[slot].position = static_cast<std::uint32_t>(p + d);
                return static_cast<std::int64_t>(p + d);
            }
            // The numbers are unsigned, so p >= d must hold before the subtraction.
            if (p >= d && p - d < n && d_->rows_[p - d] == slot) {
                d_->slots_[slot].position = static_cast<std::uint32_t>(p - d);
                return static_cast<std::int64_t>(p - d);
            }
        }
    }
    RefreshPositions();
    p = d_->slots_[slot].position;
    // A slot that is not in the list got no new position from the refresh, so its old one is
    // checked once more, and -1 is returned when it does not match.
    return (p < d_->rows_.size() && d_->rows_[p] == slot) ? static_cast<std::int64_t>(p) : -1;
}

std::int64_t DataSource::DepthOfSlot(std::uint32_t slot) const {
    const RowRecord& rec = d_->slots_[slot];
    // A depth that does not fit 32 bits is kept in depthOverflow under the row's ID; the flag says
    // to look there instead of in the record.
    if ((rec.flags & kDepthOverflow) != 0) {
        auto it = d_->rowAttributes_.depthOverflow.find(rec.id);
        return it != d_->rowAttributes_.depthOverflow.end() ? it->second : 0;
    }
    return rec.depth;
}

void DataSource::SetDepthOfSlot(std::uint32_t slot, std::int64_t depth) {
    RowRecord& rec = d_->slots_[slot];
    if (depth >= INT32_MIN && depth <= INT32_MAX) {
        // Going back to a depth that fits must remove both the entry and the flag, or DepthOfSlot
        // would go on reading the old number.
        if ((rec.flags & kDepthOverflow) != 0) {
            d_->rowAttributes_.depthOverflow.erase(rec.id);
            rec.flags &= ~kDepthOverflow;
        }
        rec.depth = static_cast<std::int32_t>(depth);
    } else {
        // The overflow map is keyed by row ID, so the row must have one first. A depth of
        // 3,000,000,000 is above INT32_MAX (2,147,483,647): it goes into the map and the record's
        // own depth becomes 0.
        const std::uint32_t id = EnsureID(slot);
        d_->slots_[slot].flags |= kDepthOverflow;
        d_->slots_[slot].depth = 0;
        d_->rowAttributes_.depthOverflow[id] = depth;
    }
}

std::uint32_t DataSource::Rows(std::int64_t row) const {
    // Throws for a row outside the list, where RowID answers 0. Both give the row an ID if it has
    // none yet.
    if (!InRowRange(row)) throw fw::OutOfBoundsException("Row index out of bounds");
    return EnsureID(SlotAt(row));
}

std::int64_t DataSource::RowID(std::int64_t row) const { return InRowRange(row) ? Rows(row) : 0; }

std::int64_t DataSource::RowByID(std::uint32_t id) const {
    // Finds the first row that has no ID yet, by walking the list, and does not give it one. Other
    // IDs go through the ID map and the cached position.
    if (id == 0) {
        for (std::size_t i = 0; i < d_->rows_.size(); ++i) {
            if (d_->slots_[d_->rows_[i]].id == 0) return static_cast<std::int64_t>(i);
        }
        return -1;
    }
    const std::uint32_t slot = SlotOfID(id);
    return slot == kNoSlot ? -1 : IndexOfSlot(slot);
}

void DataSource::SwapRows(std::int64_t a, std::int64_t b) {
    // Called for their effects: either throws for a bad index before anything is changed, and both
    // rows have an ID afterwards.
    Rows(a);
    Rows(b);
    const std::uint32_t sa = SlotAt(a), sb = SlotAt(b);
    d_->rows_.set(static_cast<std::size_t>(a), sb);
    d_->rows_.set(static_cast<std::size_t>(b), sa);
    // With the cached positions exchanged too, IndexOfSlot finds both rows at its first test and
    // no refresh is needed.
    d_->slots_[sa].position = static_cast<std::uint32_t>(b);
    d_->slots_[sb].position = static_cast<std::uint32_t>(a);
}

std::vector<std::uint32_t> DataSource::RowIDsInOrder() const {
    std::vector<std::uint32_t> ids(d_->rows_.size());
    // Every listed row without an ID gets one here, in row order.
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = EnsureID(d_->rows_[i]);
    return ids;
}

void DataSource::SetRowOrder(std::vector<std::uint32_t> slotList) {
    // The slots are taken as given: nothing checks that they are the rows listed before, and slots
    // left out are not freed.
    d_->rows_.assign(std::move(slotList));
    d_->positionsValid_ = 0;
    RefreshPositions();
}

std::uint64_t DataSource::Make_cellKey(std::uint32_t rowID, std::int64_t column) const {
    if (!InColumnRange(column)) return kNoCellKey;
    // The key is built from the column's ID, not its index, so it still names the same column when
    // columns change places.
    return KeyOf(rowID, d_->columns_->Columns[static_cast<std::size_t>(column)]->ID);
}

std::uint64_t DataSource::CellKey(std::int64_t row, std::int64_t column) const {
    // Takes a row index where Make_cellKey takes a row ID; an index out of range gives 0.
    if (!InRowRange(row) || !InColumnRange(column)) return 0;
    return KeyAt(row, column);
}

// ---- Counts and heights -------------------------------------------------------

std::int64_t DataSource::Count() const { return d_->mcount >= 0 ? d_->mcount : static_cast<std::int64_t>(d_->rows_.size()); }

// mcount is -1 while the row list gives the count; 0 and above is a count set without rows
// (virtual mode). Without alterRows only mcount changes, and a negative n returns to the list.
// With alterRows the list itself is resized and mcount stays as it is. Hosts are told last, when
// count and total are both in place.
void DataSource::setCount(bool alterRows, std::int64_t n) {
    if (n == d_->mcount) return;
    if (!alterRows) {
        if (n < 0) {
            // Leaving virtual mode: the count is the row list again, and the
            // total is that of its visible rows.
            d_->mcount = -1;
            setTotalRowsHeight(VisibleRowsHeight());
            RaiseCountChanged();
            return;
        }
        d_->mcount = n;
    } else {
        ResizeRowList(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
        if (d_->mcount < 0) {
            // The rows that stay keep their heights and hidden marks; new
            // rows come at the default height.
            setTotalRowsHeight(VisibleRowsHeight());
            RaiseCountChanged();
            return;
        }
        if (n < 0) n = 0;
    }
    // For a virtual count of 100 at the default height of 22 the total is 2200; heights stored for
    // single rows play no part in it.
    setTotalRowsHeight(n * DefaultRowHeight());
    RaiseCountChanged();
}

void DataSource::ResizeRowList(std::size_t n) {
    const std::size_t listed = d_->rows_.size();
    if (n < listed) {
        // The slots are copied out first, since rows_ changes while they are removed.
        std::vector<std::uint32_t> doomed;
        doomed.reserve(listed - n);
        for (std::size_t i = n; i < listed; ++i) doomed.push_back(d_->rows_[i]);
        const std::int64_t keepCount = d_->mcount;
        d_->mcount = -1;  // the entries themselves go, also under a set count
        RemoveSlots(doomed, false);
        d_->mcount = keepCount;
        // A descendant of a removed row may have stood before n.
    } else if (n > listed) {
        for (std::size_t i = listed; i < n; ++i) {
            // New rows get no ID and no attributes, which keeps a large count cheap to set. As
            // they go at the end, their position is known and cached at once.
            const std::uint32_t slot = NewSlot(0);
            d_->slots_[slot].position = static_cast<std::uint32_t>(i);
            d_->rows_.push_back(slot);
            ++d_->idlessRows_;
        }
    }
}

void DataSource::setDefaultRowHeight(std::int64_t height) {
    // 0 asks for the built-in height of 22.
    if (height == 0) height = 22;
    d_->mDefaultRowHeight = height;
    // With no rows listed, a virtual count may still be set, so the total is taken from Count().
    if (d_->rows_.empty()) {
        setTotalRowsHeight(height * Count());
        return;
    }
    // Rows with a height of their own keep it: three visible rows, one of them set to 50, go from
    // 90 to 110 when the default rises from 20 to 30. The new default is stored before this,
    // because the sum reads it.
    setTotalRowsHeight(VisibleRowsHeight());
}

std::int64_t DataSource::VisibleRowsHeight() const {
    std::int64_t total = 0;
    for (std::size_t i = 0; i < d_->rows_.size(); ++i) {
        const std::uint32_t slot = d_->rows_[i];
        // Hidden rows add nothing. This walks the whole list, so single changes go through
        // AdjustTotal instead.
        if (!HasFlag(slot, kHidden)) total = SaturatingAdd(total, HeightOfSlot(slot));
    }
    return total;
}

std::int64_t DataSource::HeightOfSlot(std::uint32_t slot) const {
    if (!d_->rowAttributes_.heights.empty()) {
        const std::uint32_t id = d_->slots_[slot].id;
        // Heights are kept by row ID, so a row without an ID cannot have one of its own. It is not
        // given an ID just for being measured.
        if (id != 0) {
            auto it = d_->rowAttributes_.heights.find(id);
            if (it != d_->rowAttributes_.heights.end()) return it->second;
        }
    }
    return d_->mDefaultRowHeight;
}

std::int64_t DataSource::TotalRowsHeight() const {
    // Until a total is set, it follows the count and the default height by itself; DeleteAllRows
    // returns to this state.
    if (!d_->totalRowsHeightSet_) return Count() * DefaultRowHeight();
    return d_->mTotalRowsHeight;
}

void DataSource::setTotalRowsHeight(std::int64_t height) {
    d_->mTotalRowsHeight = height;
    d_->totalRowsHeightSet_ = true;
}


// The first adjustment starts from the worked-out total and, by storing the result, makes it a set
// one.
void DataSource::AdjustTotal(std::int64_t delta) { setTotalRowsHeight(SaturatingAdd(TotalRowsHeight(), delta)); }

std::int64_t DataSource::RowHeight(std::int64_t row) const {
    // Rows past the list, as under a virtual count, have the default height. A hidden row still
    // answers with its own height, not 0.
    if (!hasRowHeights() || !InRowRange(row)) return d_->mDefaultRowHeight;
    return HeightOfSlot(SlotAt(row));
}

void DataSource::setRowHeight(std::int64_t row, std::int64_t height) {
    const bool listed = InRowRange(row);
    // Setting the default height on a row with no height of its own changes nothing, so it returns
    // before Rows would give the row an ID. Outside the list this case returns quietly, while any
    // other height throws in Rows.
    if (height == DefaultRowHeight()) {
        if (!listed) return;
        const std::uint32_t id = d_->slots_[SlotAt(row)].id;
        if (id == 0 || d_->rowAttributes_.heights.find(id) == d_->rowAttributes_.heights.end()) return;
    }
    const std::uint32_t id = Rows(row);
    const std::uint32_t slot = SlotAt(row);
    // Must come before the new height is stored, as HeightOfSlot still has to give the old one:
    // going from 22 to 40 adds 18. A hidden row is not part of the total, so it leaves the total
    // alone.
    if (!HasFlag(slot, kHidden)) AdjustTotal(SaturatingSub(height, HeightOfSlot(slot)));
    // An entry is kept even when the height equals the default, so the row no longer follows later
    // changes of the default.
    d_->rowAttributes_.heights[id] = height;
    if (HasFlag(slot, kWithCellHeight) && !d_->cellAttributes_.heights.empty()) {
        for (const ListColumnRef& column : d_->columns_->Columns) {
            // Cell heights below the row's new height are dropped; equal and greater ones stay.
            // With the row at 40, a cell's 30 goes and its 60 remains.
            auto it = d_->cellAttributes_.heights.find(KeyOf(id, column->ID));
            if (it != d_->cellAttributes_.heights.end() && it->second < height) d_->cellAttributes_.heights.erase(it);
        }
    }
}

bool DataSource::RowHasCellHeight(std::int64_t row) const {
    // -1 and rows past the end simply have none; other negative rows throw. The -1 must be tested
    // first, or it would throw as well.
    if (row == -1 || row >= static_cast<std::int64_t>(d_->rows_.size())) return false;
    if (row < 0) throw fw::OutOfBoundsException("Row index out of bounds");
    return HasFlag(SlotAt(row), kWithCellHeight);
}

// ---- Deleting all rows ----------------------------------------------------------

void DataSource::DeleteAllRows() {
    // Everything kept by slot or row ID has to go together with the slots: new rows start again at
    // slot 0 and would otherwise take over the old rows' values. The columns, the last row ID and
    // a set count stay, so new IDs go on from the old ones. No host is told here.
    for (auto& values : d_->valuesByColumnID_) values.reset();
    d_->valuesOfLargeColumnIDs_.clear();
    d_->cellAttributes_.Clear();
    iHierarchical = false;
    d_->rowAttributes_.Clear();
    d_->rowTags_ = SlotVariants();
    d_->sourceRowTags_ = 0;
    d_->sourceCellTags_ = 0;
    d_->slots_.clear();
    d_->freeSlots_.clear();
    d_->freeSlots_.shrink_to_fit();
    d_->rows_.clear();
    d_->slotOfID_.clear();
    d_->positionsValid_ = 0;
    d_->drift_ = 0;
    d_->idlessRows_ = 0;
    d_->selectionLog_.clear();
    d_->hiddenCount_ = d_->folderCount_ = d_->groupCount_ = d_->selectedRowCount_ = d_->unselectableRowCount_ = 0;
    d_->PickedUpRows_.clear();
    d_->RowsHiddenForDrag_.clear();
    d_->mTotalRowsHeight = 0;
    // The total is worked out again from now on; under a virtual count of 100 at height 22 it is
    // 2200, not the 0 just stored.
    d_->totalRowsHeightSet_ = false;
}

std::size_t DataSource::AttributeEntryCount() const {
    std::size_t n = 0;
    for (const auto& values : d_->valuesByColumnID_) {
        // Texts not read in yet are part of Count(), so they are included.
        if (values) n += values->Count() + values->Tags().Count();
    }
    for (const auto& entry : d_->valuesOfLargeColumnIDs_) n += entry.second.Count() + entry.second.Tags().Count();
    n += d_->rowAttributes_.EntryCount() + d_->cellAttributes_.EntryCount() + d_->rowTags_.Count();
    for (std::size_t i = 0; i < d_->rows_.size(); ++i) {
        const std::uint32_t flags = d_->slots_[d_->rows_[i]].flags;
        // Adds one for each of these flags that is set: a hidden, selected folder row adds 3.
        n += std::popcount(flags & (kFolder | kGroup | kHidden | kSelected | kUnselectable | kShowHide |
                                    kWithCellHeight));
    }
    return n;
}

// ---- Saving and restoring the whole store ------------------------------------------

struct DataSource::SavedState {
    // Copying the table copies its references to the column records, not the records' contents;
    // those are kept in columnCopies.
    ColumnTable columns;
    std::vector<ListColumnRef> columnObjects;  // the records themselves, to restore them in place
    // Runs parallel to columnObjects: the copy at i holds the contents of the record at i.
    std::vector<ListColumn> columnCopies;
    StoreRows rows;
    bool automaticCheckboxes, childrenPersist, hierarchical, pickedUpGroup;
    std::int64_t currentParent, lastIndex, columnCount, mcount, defaultHeight;
    std::uint64_t focusedCell;
    fw::PairRef focusedPair;
};

std::shared_ptr<DataSource::SavedState> DataSource::SaveState() const {
    auto s = std::make_shared<SavedState>();
    s->columns = *d_->columns_;
    s->columnObjects = d_->columns_->Columns;
    for (const ListColumnRef& column : d_->columns_->Columns) {
        ListColumn copy(nullptr);
        column->copyDataTo(copy);
        copy.OptionList = column->OptionList;  // the list object itself
        s->columnCopies.push_back(copy);
    }
    // Copies the whole StoreRows part of the data at once, so a field added there is saved without
    // more work. Anything outside it needs its own line here and in RestoreState.
    s->rows = static_cast<const StoreRows&>(*d_);
    s->automaticCheckboxes = AutomaticCheckboxes;
    s->childrenPersist = ChildrenPersist;
    s->hierarchical = iHierarchical;
    s->pickedUpGroup = PickedUpGroup;
    s->currentParent = CurrentParent;
    s->lastIndex = LastIndex;
    s->columnCount = d_->mColumnCount;
    s->mcount = d_->mcount;
    s->defaultHeight = d_->mDefaultRowHeight;
    s->focusedCell = d_->mFocusedCell;
    s->focusedPair = d_->mFocusedCellPair;
    return s;
}

void DataSource::RestoreState(const std::shared_ptr<SavedState>& state) {
    if (!state) throw fw::NilObjectException("No saved state");
    SavedState& s = *state;
    // The contents are written back into the same record objects, so whoever holds a reference to
    // a column sees the restored data. This includes columns that have since left the table.
    for (std::size_t i = 0; i < s.columnObjects.size(); ++i) {
        ListColumn& target = *s.columnObjects[i];
        s.columnCopies[i].copyDataTo(target);
        target.OptionList = s.columnCopies[i].OptionList;
    }
    *d_->columns_ = s.columns;
    // The state is copied, not moved out, so it can be restored more than once. No host is told of
    // the change.
    static_cast<StoreRows&>(*d_) = s.rows;
    AutomaticCheckboxes = s.automaticCheckboxes;
    ChildrenPersist = s.childrenPersist;
    iHierarchical = s.hierarchical;
    PickedUpGroup = s.pickedUpGroup;
    CurrentParent = s.currentParent;
    LastIndex = s.lastIndex;
    d_->mColumnCount = s.columnCount;
    d_->mcount = s.mcount;
    d_->mDefaultRowHeight = s.defaultHeight;
    d_->mFocusedCell = s.focusedCell;
    d_->mFocusedCellPair = s.focusedPair;
}

void DataSource::TakeRowsOf(DataSource& other) {
    // This store's own rows are replaced. The other store's row data is moved from and not reset
    // here, so it must not be read as rows afterwards.
    static_cast<StoreRows&>(*d_) = std::move(static_cast<StoreRows&>(*other.d_));
    iHierarchical = other.iHierarchical;
}

// ---- Host views and notifications ------------------------------------------------

void DataSource::AddHost(const std::shared_ptr<DataSourceHost>& view) { d_->HostViews.emplace_back(view); }

void DataSource::removeHost(const DataSourceHost* view) {
    // Goes backwards so that an erase does not shift entries still to be looked at. Entries whose
    // host no longer exists are removed on the way.
    for (std::size_t i = d_->HostViews.size(); i-- > 0;) {
        std::shared_ptr<DataSourceHost> host = d_->HostViews[i].lock();
        if (!host || host.get() == view) d_->HostViews.erase(d_->HostViews.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

namespace {
// Calls `f` on every live host that shows `store`, in registration order; the
// list's length is read before every pass, so hosts added meanwhile are told too.
template <class F>
void NotifyHosts(const DataSource* store, const std::vector<std::weak_ptr<DataSourceHost>>& hosts, F f) {
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        // The lock keeps the host alive while it is being called. A host that is registered but
        // now shows another store is passed over.
        std::shared_ptr<DataSourceHost> host = hosts[i].lock();
        if (!host || host->HostedDataSource() != store) continue;
        f(*host);
    }
}
}  // namespace

bool DataSource::IsShown() const {
    // Being registered is not enough: the host must be alive and have this store as its current
    // one.
    for (const std::weak_ptr<DataSourceHost>& view : d_->HostViews) {
        const std::shared_ptr<DataSourceHost> host = view.lock();
        if (host && host->HostedDataSource() == this) return true;
    }
    return false;
}

void DataSource::RaiseCellChanged(std::int64_t row, std::int64_t column, bool scrollIntoView) {
    NotifyHosts(this, d_->HostViews, [&](DataSourceHost& h) { h.HandeDataSource_CellChanged(row, column, scrollIntoView); });
}

void DataSource::RaiseColumnAdded(std::int64_t column) {
    NotifyHosts(this, d_->HostViews, [&](DataSourceHost& h) { h.HandeDataSource_ColumnAdded(column); });
}

void DataSource::RaiseCountChanged() {
    // setCount calls this after the total is stored, so a host that asks for the count or the
    // total height while handling it gets the new numbers.
    NotifyHosts(this, d_->HostViews, [](DataSourceHost& h) { h.HandeDataSource_CountChanged(); });
}

void DataSource::RaiseDataChanged() {
    NotifyHosts(this, d_->HostViews, [](DataSourceHost& h) { h.HandeDataSource_DataChanged(); });
}

void DataSource::RaiseRowChanged(std::int64_t row, bool scrollIntoView) {
    NotifyHosts(this, d_->HostViews, [&](DataSourceHost& h) { h.HandeDataSource_RowChanged(row, scrollIntoView); });
}

}  // namespace ZarvoDataView::Internal
