// The data store's construction, row identity, counts, heights and host views.

#include "grid/store/DataSource.h"

#include <limits>

#include <algorithm>
#include <bit>

#include "platform/Errors.h"

namespace ZarvoDataView::Internal {

namespace {

// Heights come from callers and documents unchecked: sums saturate at the
// ends of the 64-bit range instead of overflowing.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (!__builtin_add_overflow(a, b, &out)) return out;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t SaturatingSub(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (!__builtin_sub_overflow(a, b, &out)) return out;
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

DataSourceHost::~DataSourceHost() = default;

DataSource::DataSource() : columns_(std::make_shared<ColumnTable>()) { CurrentParent = -1; }

DataSource::~DataSource() = default;

// ---- Slots and row IDs --------------------------------------------------------

std::uint32_t DataSource::GetUniqueRowID() {
    std::uint32_t candidate = LastID + 1;  // modulo 2^32
    if (candidate == kMarkerRowID) {
        // The counter has gone round. The all-ones value marks rows in transit
        // and is never handed out.
        IDsRolledOver = true;
        candidate = 0;
    }
    if (!IDsRolledOver) {
        LastID = candidate;
        return candidate;
    }
    auto next = [](std::uint32_t c) {
        ++c;
        return (c == 0 || c == kMarkerRowID) ? 1u : c;
    };
    if (candidate == 0) candidate = 1;
    while (slotOfID_.contains(candidate)) candidate = next(candidate);
    LastID = candidate;
    return candidate;
}

std::uint32_t DataSource::NewSlot(std::uint32_t id) {
    std::uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        slots_[slot] = RowRecord{};
    } else {
        if (slots_.size() >= kNoSlot) throw fw::OutOfMemoryException("Too many rows");
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[slot].id = id;
    slots_[slot].flags = kInUse;
    if (id != 0) slotOfID_.set(id, slot);
    return slot;
}

void DataSource::FreeSlot(std::uint32_t slot) {
    RowRecord& rec = slots_[slot];
    if (rec.id != 0) {
        slotOfID_.erase(rec.id);
    } else if (idlessRows_ > 0) {
        --idlessRows_;
    }
    rec = RowRecord{};
    freeSlots_.push_back(slot);
}

std::uint32_t DataSource::EnsureID(std::uint32_t slot) {
    RowRecord& rec = slots_[slot];
    if (rec.id == 0) {
        if (idlessRows_ > 0) --idlessRows_;
        const std::uint32_t id = GetUniqueRowID();
        slots_[slot].id = id;  // GetUniqueRowID does not move slots_
        slotOfID_.set(id, slot);
    }
    return slots_[slot].id;
}

void DataSource::RefreshPositions() {
    const std::size_t n = rows_.size();
    for (std::size_t i = positionsValid_; i < n; ++i) slots_[rows_[i]].position = static_cast<std::uint32_t>(i);
    positionsValid_ = n;
    drift_ = 0;
}

std::int64_t DataSource::IndexOfSlot(std::uint32_t slot) {
    // A cached position is checked against the row list, then looked for
    // around its old place (rows inserted or removed above it shift it by
    // at most drift_), and only then are the positions refreshed.
    constexpr std::size_t kNearby = 256;
    std::uint32_t p = slots_[slot].position;
    const std::size_t n = rows_.size();
    if (p < n && rows_[p] == slot) return p;
    if (drift_ <= kNearby) {
        for (std::size_t d = 1; d <= drift_; ++d) {
            if (p + d < n && rows_[p + d] == slot) {
                slots_[slot].position = static_cast<std::uint32_t>(p + d);
                return static_cast<std::int64_t>(p + d);
            }
            if (p >= d && p - d < n && rows_[p - d] == slot) {
                slots_[slot].position = static_cast<std::uint32_t>(p - d);
                return static_cast<std::int64_t>(p - d);
            }
        }
    }
    RefreshPositions();
    p = slots_[slot].position;
    return (p < rows_.size() && rows_[p] == slot) ? static_cast<std::int64_t>(p) : -1;
}

std::int64_t DataSource::DepthOfSlot(std::uint32_t slot) const {
    const RowRecord& rec = slots_[slot];
    if ((rec.flags & kDepthOverflow) != 0) {
        auto it = depthOverflow_.find(rec.id);
        return it != depthOverflow_.end() ? it->second : 0;
    }
    return rec.depth;
}

void DataSource::SetDepthOfSlot(std::uint32_t slot, std::int64_t depth) {
    RowRecord& rec = slots_[slot];
    if (depth >= INT32_MIN && depth <= INT32_MAX) {
        if ((rec.flags & kDepthOverflow) != 0) {
            depthOverflow_.erase(rec.id);
            rec.flags &= ~kDepthOverflow;
        }
        rec.depth = static_cast<std::int32_t>(depth);
    } else {
        const std::uint32_t id = EnsureID(slot);
        slots_[slot].flags |= kDepthOverflow;
        slots_[slot].depth = 0;
        depthOverflow_[id] = depth;
    }
}

std::uint32_t DataSource::Rows(std::int64_t row) {
    if (!InRowRange(row)) throw fw::OutOfBoundsException("Row index out of bounds");
    return EnsureID(SlotAt(row));
}

std::int64_t DataSource::RowID(std::int64_t row) { return InRowRange(row) ? Rows(row) : 0; }

std::int64_t DataSource::RowByID(std::uint32_t id) {
    if (id == 0) {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (slots_[rows_[i]].id == 0) return static_cast<std::int64_t>(i);
        }
        return -1;
    }
    const std::uint32_t slot = SlotOfID(id);
    return slot == kNoSlot ? -1 : IndexOfSlot(slot);
}

void DataSource::SwapRows(std::int64_t a, std::int64_t b) {
    Rows(a);
    Rows(b);
    const std::uint32_t sa = SlotAt(a), sb = SlotAt(b);
    rows_.set(static_cast<std::size_t>(a), sb);
    rows_.set(static_cast<std::size_t>(b), sa);
    slots_[sa].position = static_cast<std::uint32_t>(b);
    slots_[sb].position = static_cast<std::uint32_t>(a);
}

std::vector<std::uint32_t> DataSource::RowIDsInOrder() {
    std::vector<std::uint32_t> ids(rows_.size());
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = EnsureID(rows_[i]);
    return ids;
}

void DataSource::SetRowOrder(std::vector<std::uint32_t> slotList) {
    rows_.assign(std::move(slotList));
    positionsValid_ = 0;
    RefreshPositions();
}

std::uint64_t DataSource::Make_cellKey(std::uint32_t rowID, std::int64_t column) const {
    if (!InColumnRange(column)) return kNoCellKey;
    return KeyOf(rowID, columns_->Columns[static_cast<std::size_t>(column)]->ID);
}

std::uint64_t DataSource::CellKey(std::int64_t row, std::int64_t column) {
    if (!InRowRange(row) || !InColumnRange(column)) return 0;
    return KeyAt(row, column);
}

// ---- Counts and heights -------------------------------------------------------

std::int64_t DataSource::Count() const { return mcount >= 0 ? mcount : static_cast<std::int64_t>(rows_.size()); }

void DataSource::setCount(bool alterRows, std::int64_t n) {
    if (n == mcount) return;
    if (!alterRows) {
        if (n < 0) {
            // Leaving virtual mode: the count is the row list again, and the
            // total is that of its visible rows.
            mcount = -1;
            setTotalRowsHeight(VisibleRowsHeight());
            RaiseCountChanged();
            return;
        }
        mcount = n;
    } else {
        ResizeRowList(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
        if (mcount < 0) {
            // The rows that stay keep their heights and hidden marks; new
            // rows come at the default height.
            setTotalRowsHeight(VisibleRowsHeight());
            RaiseCountChanged();
            return;
        }
        if (n < 0) n = 0;
    }
    setTotalRowsHeight(n * DefaultRowHeight());
    RaiseCountChanged();
}

void DataSource::ResizeRowList(std::size_t n) {
    const std::size_t listed = rows_.size();
    if (n < listed) {
        std::vector<std::uint32_t> doomed;
        doomed.reserve(listed - n);
        for (std::size_t i = n; i < listed; ++i) doomed.push_back(rows_[i]);
        const std::int64_t keepCount = mcount;
        mcount = -1;  // the entries themselves go, also under a set count
        RemoveSlots(doomed, false);
        mcount = keepCount;
        // A descendant of a removed row may have stood before n.
    } else if (n > listed) {
        for (std::size_t i = listed; i < n; ++i) {
            const std::uint32_t slot = NewSlot(0);
            slots_[slot].position = static_cast<std::uint32_t>(i);
            rows_.push_back(slot);
            ++idlessRows_;
        }
    }
}

void DataSource::setDefaultRowHeight(std::int64_t height) {
    if (height == 0) height = 22;
    mDefaultRowHeight = height;
    if (rows_.empty()) {
        setTotalRowsHeight(height * Count());
        return;
    }
    setTotalRowsHeight(VisibleRowsHeight());
}

std::int64_t DataSource::VisibleRowsHeight() const {
    std::int64_t total = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const std::uint32_t slot = rows_[i];
        if (!HasFlag(slot, kHidden)) total = SaturatingAdd(total, HeightOfSlot(slot));
    }
    return total;
}

std::int64_t DataSource::HeightOfSlot(std::uint32_t slot) const {
    if (!dRowHeights.empty()) {
        const std::uint32_t id = slots_[slot].id;
        if (id != 0) {
            auto it = dRowHeights.find(id);
            if (it != dRowHeights.end()) return it->second;
        }
    }
    return mDefaultRowHeight;
}

std::int64_t DataSource::TotalRowsHeight() const {
    if (!totalRowsHeightSet_) return Count() * DefaultRowHeight();
    return mTotalRowsHeight;
}

void DataSource::setTotalRowsHeight(std::int64_t height) {
    mTotalRowsHeight = height;
    totalRowsHeightSet_ = true;
}


void DataSource::AdjustTotal(std::int64_t delta) { setTotalRowsHeight(SaturatingAdd(TotalRowsHeight(), delta)); }

std::int64_t DataSource::RowHeight(std::int64_t row) {
    if (!hasRowHeights() || !InRowRange(row)) return mDefaultRowHeight;
    return HeightOfSlot(SlotAt(row));
}

void DataSource::setRowHeight(std::int64_t row, std::int64_t height) {
    const bool listed = InRowRange(row);
    if (height == DefaultRowHeight()) {
        if (!listed) return;
        const std::uint32_t id = slots_[SlotAt(row)].id;
        if (id == 0 || dRowHeights.find(id) == dRowHeights.end()) return;
    }
    const std::uint32_t id = Rows(row);
    const std::uint32_t slot = SlotAt(row);
    if (!HasFlag(slot, kHidden)) AdjustTotal(SaturatingSub(height, HeightOfSlot(slot)));
    dRowHeights[id] = height;
    if (HasFlag(slot, kWithCellHeight) && !dCellHeights.empty()) {
        for (const ListColumnRef& column : columns_->Columns) {
            auto it = dCellHeights.find(KeyOf(id, column->ID));
            if (it != dCellHeights.end() && it->second < height) dCellHeights.erase(it);
        }
    }
}

bool DataSource::RowHasCellHeight(std::int64_t row) {
    if (row == -1 || row >= static_cast<std::int64_t>(rows_.size())) return false;
    if (row < 0) throw fw::OutOfBoundsException("Row index out of bounds");
    return HasFlag(SlotAt(row), kWithCellHeight);
}

// ---- Deleting all rows ----------------------------------------------------------

void DataSource::DeleteAllRows() {
    for (auto& values : valuesByColumnID_) values.reset();
    valuesOfLargeColumnIDs_.clear();
    dCellTypes.clear();
    dCellHeights.clear();
    dColumnSpans.clear();
    dRowSpans.clear();
    dSelectedCells.clear();
    dSelectableCells.clear();
    dCellBorderColorsBottom.clear();
    dCellBorderColorsLeft.clear();
    dCellBorderColorsRight.clear();
    dCellBorderColorsTop.clear();
    dCellBordersBottom.clear();
    dCellBordersLeft.clear();
    dCellBordersRight.clear();
    dCellBordersTop.clear();
    dCellChecksEnabled.clear();
    dCellContainers.clear();
    dCellCues.clear();
    dCellFormats.clear();
    dCellFormatStrings.clear();
    dCellHelpTags.clear();
    dCellOptionLists.clear();
    dCellPictures.clear();
    dCellStates.clear();
    dCellTags.clear();
    dCellTextWrapModes.clear();
    iHierarchical = false;
    dRowHeights.clear();
    dRowTags.clear();
    dRowPictures.clear();
    depthOverflow_.clear();
    dRowChildren.clear();
    slots_.clear();
    freeSlots_.clear();
    freeSlots_.shrink_to_fit();
    rows_.clear();
    slotOfID_.clear();
    positionsValid_ = 0;
    drift_ = 0;
    idlessRows_ = 0;
    selectionLog_.clear();
    hiddenCount_ = folderCount_ = groupCount_ = selectedRowCount_ = unselectableRowCount_ = 0;
    PickedUpRows_.clear();
    RowsHiddenForDrag_.clear();
    mTotalRowsHeight = 0;
    totalRowsHeightSet_ = false;
}

std::size_t DataSource::AttributeEntryCount() const {
    std::size_t n = 0;
    for (const auto& values : valuesByColumnID_) {
        if (values) n += values->count;
    }
    for (const auto& entry : valuesOfLargeColumnIDs_) n += entry.second.count;
    n += dRowHeights.size() + dRowTags.size() + dRowPictures.size() + depthOverflow_.size() + dRowChildren.size();
    n += dCellTypes.size() + dCellHeights.size() + dColumnSpans.size() + dRowSpans.size() + dSelectedCells.size() +
         dSelectableCells.size() + dCellBorderColorsBottom.size() + dCellBorderColorsLeft.size() +
         dCellBorderColorsRight.size() + dCellBorderColorsTop.size() + dCellBordersBottom.size() +
         dCellBordersLeft.size() + dCellBordersRight.size() + dCellBordersTop.size() + dCellChecksEnabled.size() +
         dCellContainers.size() + dCellCues.size() + dCellFormats.size() + dCellFormatStrings.size() +
         dCellHelpTags.size() + dCellOptionLists.size() + dCellPictures.size() + dCellStates.size() +
         dCellTags.size() + dCellTextWrapModes.size();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const std::uint32_t flags = slots_[rows_[i]].flags;
        n += std::popcount(flags & (kFolder | kGroup | kHidden | kSelected | kUnselectable | kShowHide |
                                    kWithCellHeight));
    }
    return n;
}

// ---- Saving and restoring the whole store ------------------------------------------

struct DataSource::SavedState {
    ColumnTable columns;
    std::vector<ListColumnRef> columnObjects;  // the records themselves, to restore them in place
    std::vector<ListColumn> columnCopies;
    ChunkedArray<RowRecord> slotList;
    std::vector<std::uint32_t> freeSlots;
    std::vector<std::uint32_t> rows;
    std::vector<std::pair<std::uint32_t, ColumnValues>> values;
    RowMap<std::int64_t> dRowHeights;
    RowMap<fw::Variant> dRowTags;
    RowMap<fw::ObjectRef> dRowPictures;
    RowMap<std::int64_t> depthOverflow;
    RowMap<ChildSet> dRowChildren;
    CellMap<std::int64_t> dCellTypes, dCellHeights, dColumnSpans, dRowSpans;
    CellSet dSelectedCells, dSelectableCells;
    CellMap<fw::Color> colorsBottom, colorsLeft, colorsRight, colorsTop;
    CellMap<std::int64_t> bordersBottom, bordersLeft, bordersRight, bordersTop;
    CellMap<bool> checksEnabled;
    CellMap<std::shared_ptr<ZarvoDataView::CellContainer>> containers;
    CellMap<std::string> cues;
    CellMap<fw::DictionaryRef> formats;
    CellMap<std::string> formatStrings, helpTags;
    CellMap<OptionListRef> optionLists;
    CellMap<fw::ObjectRef> pictures;
    CellMap<std::int64_t> states;
    CellMap<fw::Variant> tags;
    CellMap<std::int64_t> wrapModes;
    std::int64_t counts[5] = {};
    bool automaticCheckboxes, childrenPersist, hierarchical, pickedUpGroup, rolledOver, totalSet;
    std::int64_t currentParent, lastIndex, lastQueried, columnCount, mcount, defaultHeight, total;
    std::uint32_t lastID;
    std::uint64_t focusedCell;
    fw::PairRef focusedPair;
    std::vector<std::int64_t> pickedUp, hiddenForDrag;
};

std::shared_ptr<DataSource::SavedState> DataSource::SaveState() const {
    auto s = std::make_shared<SavedState>();
    s->columns = *columns_;
    s->columnObjects = columns_->Columns;
    for (const ListColumnRef& column : columns_->Columns) {
        ListColumn copy(nullptr);
        column->copyDataTo(copy);
        copy.OptionList = column->OptionList;  // the list object itself
        s->columnCopies.push_back(copy);
    }
    s->slotList = slots_;
    s->freeSlots = freeSlots_;
    s->rows = rows_.toVector();
    for (std::size_t id = 0; id < valuesByColumnID_.size(); ++id) {
        if (valuesByColumnID_[id]) s->values.emplace_back(static_cast<std::uint32_t>(id), *valuesByColumnID_[id]);
    }
    for (const auto& entry : valuesOfLargeColumnIDs_) s->values.emplace_back(entry.first, entry.second);
    s->dRowHeights = dRowHeights;
    s->dRowTags = dRowTags;
    s->dRowPictures = dRowPictures;
    s->depthOverflow = depthOverflow_;
    s->dRowChildren = dRowChildren;
    s->dCellTypes = dCellTypes;
    s->dCellHeights = dCellHeights;
    s->dColumnSpans = dColumnSpans;
    s->dRowSpans = dRowSpans;
    s->dSelectedCells = dSelectedCells;
    s->dSelectableCells = dSelectableCells;
    s->colorsBottom = dCellBorderColorsBottom;
    s->colorsLeft = dCellBorderColorsLeft;
    s->colorsRight = dCellBorderColorsRight;
    s->colorsTop = dCellBorderColorsTop;
    s->bordersBottom = dCellBordersBottom;
    s->bordersLeft = dCellBordersLeft;
    s->bordersRight = dCellBordersRight;
    s->bordersTop = dCellBordersTop;
    s->checksEnabled = dCellChecksEnabled;
    s->containers = dCellContainers;
    s->cues = dCellCues;
    s->formats = dCellFormats;
    s->formatStrings = dCellFormatStrings;
    s->helpTags = dCellHelpTags;
    s->optionLists = dCellOptionLists;
    s->pictures = dCellPictures;
    s->states = dCellStates;
    s->tags = dCellTags;
    s->wrapModes = dCellTextWrapModes;
    s->counts[0] = hiddenCount_;
    s->counts[1] = folderCount_;
    s->counts[2] = groupCount_;
    s->counts[3] = selectedRowCount_;
    s->counts[4] = unselectableRowCount_;
    s->automaticCheckboxes = AutomaticCheckboxes;
    s->childrenPersist = ChildrenPersist;
    s->hierarchical = iHierarchical;
    s->pickedUpGroup = PickedUpGroup;
    s->rolledOver = IDsRolledOver;
    s->totalSet = totalRowsHeightSet_;
    s->currentParent = CurrentParent;
    s->lastIndex = LastIndex;
    s->lastQueried = LastQueriedRow;
    s->columnCount = mColumnCount;
    s->mcount = mcount;
    s->defaultHeight = mDefaultRowHeight;
    s->total = mTotalRowsHeight;
    s->lastID = LastID;
    s->focusedCell = mFocusedCell;
    s->focusedPair = mFocusedCellPair;
    s->pickedUp = PickedUpRows_;
    s->hiddenForDrag = RowsHiddenForDrag_;
    return s;
}

void DataSource::RestoreState(const std::shared_ptr<SavedState>& state) {
    if (!state) throw fw::NilObjectException("No saved state");
    SavedState& s = *state;
    for (std::size_t i = 0; i < s.columnObjects.size(); ++i) {
        ListColumn& target = *s.columnObjects[i];
        s.columnCopies[i].copyDataTo(target);
        target.OptionList = s.columnCopies[i].OptionList;
    }
    *columns_ = s.columns;
    slots_ = s.slotList;
    freeSlots_ = s.freeSlots;
    rows_.assign(s.rows);
    slotOfID_.clear();
    idlessRows_ = 0;
    selectionLog_.clear();
    for (std::uint32_t slot = 0; slot < slots_.size(); ++slot) {
        if ((slots_[slot].flags & kInUse) == 0) continue;
        if ((slots_[slot].flags & kSelected) != 0) selectionLog_.push_back(slot);
        if (slots_[slot].id != 0) {
            slotOfID_.set(slots_[slot].id, slot);
        } else {
            ++idlessRows_;
        }
    }
    positionsValid_ = 0;
    RefreshPositions();
    valuesByColumnID_.clear();
    valuesOfLargeColumnIDs_.clear();
    for (auto& [id, values] : s.values) *ValuesOfColumn(id, true) = values;
    dRowHeights = s.dRowHeights;
    dRowTags = s.dRowTags;
    dRowPictures = s.dRowPictures;
    depthOverflow_ = s.depthOverflow;
    dRowChildren = s.dRowChildren;
    dCellTypes = s.dCellTypes;
    dCellHeights = s.dCellHeights;
    dColumnSpans = s.dColumnSpans;
    dRowSpans = s.dRowSpans;
    dSelectedCells = s.dSelectedCells;
    dSelectableCells = s.dSelectableCells;
    dCellBorderColorsBottom = s.colorsBottom;
    dCellBorderColorsLeft = s.colorsLeft;
    dCellBorderColorsRight = s.colorsRight;
    dCellBorderColorsTop = s.colorsTop;
    dCellBordersBottom = s.bordersBottom;
    dCellBordersLeft = s.bordersLeft;
    dCellBordersRight = s.bordersRight;
    dCellBordersTop = s.bordersTop;
    dCellChecksEnabled = s.checksEnabled;
    dCellContainers = s.containers;
    dCellCues = s.cues;
    dCellFormats = s.formats;
    dCellFormatStrings = s.formatStrings;
    dCellHelpTags = s.helpTags;
    dCellOptionLists = s.optionLists;
    dCellPictures = s.pictures;
    dCellStates = s.states;
    dCellTags = s.tags;
    dCellTextWrapModes = s.wrapModes;
    hiddenCount_ = s.counts[0];
    folderCount_ = s.counts[1];
    groupCount_ = s.counts[2];
    selectedRowCount_ = s.counts[3];
    unselectableRowCount_ = s.counts[4];
    AutomaticCheckboxes = s.automaticCheckboxes;
    ChildrenPersist = s.childrenPersist;
    iHierarchical = s.hierarchical;
    PickedUpGroup = s.pickedUpGroup;
    IDsRolledOver = s.rolledOver;
    totalRowsHeightSet_ = s.totalSet;
    CurrentParent = s.currentParent;
    LastIndex = s.lastIndex;
    LastQueriedRow = s.lastQueried;
    mColumnCount = s.columnCount;
    mcount = s.mcount;
    mDefaultRowHeight = s.defaultHeight;
    mTotalRowsHeight = s.total;
    LastID = s.lastID;
    mFocusedCell = s.focusedCell;
    mFocusedCellPair = s.focusedPair;
    PickedUpRows_ = s.pickedUp;
    RowsHiddenForDrag_ = s.hiddenForDrag;
}

// ---- Host views and notifications ------------------------------------------------

void DataSource::AddHost(const std::shared_ptr<DataSourceHost>& view) { HostViews.emplace_back(view); }

void DataSource::removeHost(const DataSourceHost* view) {
    for (std::size_t i = HostViews.size(); i-- > 0;) {
        std::shared_ptr<DataSourceHost> host = HostViews[i].lock();
        if (!host || host.get() == view) HostViews.erase(HostViews.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

namespace {
// Calls `f` on every live host that shows `store`, in registration order; the
// list's length is read before every pass, so hosts added meanwhile are told too.
template <class F>
void NotifyHosts(const DataSource* store, const std::vector<std::weak_ptr<DataSourceHost>>& hosts, F f) {
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        std::shared_ptr<DataSourceHost> host = hosts[i].lock();
        if (!host || host->HostedDataSource() != store) continue;
        f(*host);
    }
}
}  // namespace

void DataSource::RaiseCellChanged(std::int64_t row, std::int64_t column, bool scrollIntoView) {
    NotifyHosts(this, HostViews, [&](DataSourceHost& h) { h.HandeDataSource_CellChanged(row, column, scrollIntoView); });
}

void DataSource::RaiseColumnAdded(std::int64_t column) {
    NotifyHosts(this, HostViews, [&](DataSourceHost& h) { h.HandeDataSource_ColumnAdded(column); });
}

void DataSource::RaiseCountChanged() {
    NotifyHosts(this, HostViews, [](DataSourceHost& h) { h.HandeDataSource_CountChanged(); });
}

void DataSource::RaiseDataChanged() {
    NotifyHosts(this, HostViews, [](DataSourceHost& h) { h.HandeDataSource_DataChanged(); });
}

void DataSource::RaiseRowChanged(std::int64_t row, bool scrollIntoView) {
    NotifyHosts(this, HostViews, [&](DataSourceHost& h) { h.HandeDataSource_RowChanged(row, scrollIntoView); });
}

}  // namespace ZarvoDataView::Internal
