// Adding, inserting and removing rows; cell value storage.

#include <algorithm>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "grid/store/DataSourceData.h"
#include "grid/store/RowAttributes.h"
#include "platform/core/Errors.h"

namespace ZarvoDataView::Internal {

namespace {

std::vector<fw::Variant> TextsToValues(const std::vector<std::string>& texts) {
    // A single empty text is a row without values.
    if (texts.size() == 1 && texts.front().empty()) return {};
    std::vector<fw::Variant> values;
    values.reserve(texts.size());
    for (const std::string& text : texts) values.emplace_back(text);
    return values;
}

}  // namespace

// ---- Cell value storage ---------------------------------------------------------

ColumnValues* DataSource::ValuesOfColumn(std::uint32_t columnID, bool create) {
    constexpr std::uint32_t kDirectLimit = 1u << 16;
    if (columnID < kDirectLimit) {
        if (columnID >= d_->valuesByColumnID_.size()) {
            if (!create) return nullptr;
            d_->valuesByColumnID_.resize(columnID + 1);
        }
        CopiedPtr<ColumnValues>& values = d_->valuesByColumnID_[columnID];
        if (!values && create) values = std::make_unique<ColumnValues>();
        return values.get();
    }
    auto it = d_->valuesOfLargeColumnIDs_.find(columnID);
    if (it != d_->valuesOfLargeColumnIDs_.end()) return &it->second;
    return create ? &d_->valuesOfLargeColumnIDs_[columnID] : nullptr;
}

StoredValue DataSource::FindValue(std::uint32_t slot, std::uint32_t columnID) const {
    ColumnValues* values = const_cast<DataSource*>(this)->ValuesOfColumn(columnID, false);
    if (values == nullptr) return StoredValue();
    if (const StoredValue found = values->Find(slot)) return found;
    if (const std::int64_t field = values->UnreadField(slot); field >= 0) {
        ReadInText(*values, slot, static_cast<std::size_t>(field));
        return values->Find(slot);
    }
    return StoredValue();
}

// ---- Texts read from the row text source ------------------------------------------

void DataSource::ReadInText(ColumnValues& values, std::uint32_t slot, std::size_t field) const {
    const RowTextSource* source = d_->rowTextSource_.get();
    if (source == nullptr) {
        values.Clear(slot, false);  // no owner to answer it: no text
        return;
    }
    values.StoreReadIn(slot, source->RowText(d_->rowTokens_[slot], field));
}

void DataSource::ReadInColumn(ColumnValues& values) const {
    if (values.UnreadCount() == 0) return;
    values.ForEachUnread([&](std::size_t slot, std::size_t field) {
        ReadInText(values, static_cast<std::uint32_t>(slot), field);
    });
}

std::size_t DataSource::UnreadTextCount() const {
    std::size_t n = 0;
    for (const auto& values : d_->valuesByColumnID_) {
        if (values) n += values->UnreadCount();
    }
    for (const auto& entry : d_->valuesOfLargeColumnIDs_) n += entry.second.UnreadCount();
    return n;
}

void DataSource::ReadInUnreadTexts() const {
    for (const auto& values : d_->valuesByColumnID_) {
        if (values) ReadInColumn(const_cast<ColumnValues&>(*values));
    }
    for (const auto& entry : d_->valuesOfLargeColumnIDs_) ReadInColumn(const_cast<ColumnValues&>(entry.second));
}

std::size_t DataSource::SourceRowTagCount() const { return d_->sourceRowTags_; }
std::size_t DataSource::SourceCellTagCount() const { return d_->sourceCellTags_; }

fw::Variant DataSource::RowTagOfSlot(std::uint32_t slot) const {
    if (d_->sourceRowTags_ > 0 && HasFlag(slot, kSourceRowTag)) {
        const RowTextSource* source = d_->rowTextSource_.get();
        return source != nullptr ? source->RowTag(d_->rowTokens_[slot]) : fw::Variant();
    }
    return d_->rowTags_[slot];
}

fw::Variant DataSource::CellTagOfSlot(std::uint32_t slot, std::uint32_t columnID) const {
    if (d_->sourceCellTags_ > 0 && columnID == d_->sourceTagColumnID_ && HasFlag(slot, kSourceCellTag)) {
        const RowTextSource* source = d_->rowTextSource_.get();
        return source != nullptr ? source->CellTag(d_->rowTokens_[slot]) : fw::Variant();
    }
    const ColumnValues* values = const_cast<DataSource*>(this)->ValuesOfColumn(columnID, false);
    return values != nullptr ? values->Tags()[slot] : fw::Variant();
}

void DataSource::TakeSourceTag(std::uint32_t slot, std::uint32_t flag) const {
    RowRecord& rec = d_->slots_[slot];
    if ((rec.flags & flag) == 0) return;
    rec.flags &= ~flag;
    --(flag == kSourceRowTag ? d_->sourceRowTags_ : d_->sourceCellTags_);
}

void DataSource::ReadInSourceTags() const {
    if (d_->sourceRowTags_ == 0 && d_->sourceCellTags_ == 0) return;
    auto& self = const_cast<DataSource&>(*this);
    SlotVariants* cellTags =
        d_->sourceCellTags_ > 0 ? &self.ValuesOfColumn(d_->sourceTagColumnID_, true)->Tags() : nullptr;
    for (std::uint32_t slot = 0; slot < d_->slots_.size(); ++slot) {
        if (HasFlag(slot, kSourceRowTag)) {
            fw::Variant tag = RowTagOfSlot(slot);
            TakeSourceTag(slot, kSourceRowTag);
            self.d_->rowTags_.Set(slot, std::move(tag));
        }
        if (cellTags != nullptr && HasFlag(slot, kSourceCellTag)) {
            fw::Variant tag = CellTagOfSlot(slot, d_->sourceTagColumnID_);
            TakeSourceTag(slot, kSourceCellTag);
            cellTags->Set(slot, std::move(tag));
        }
    }
}

void DataSource::setRowTextSource(std::shared_ptr<const RowTextSource> source) {
    if (source == d_->rowTextSource_) return;
    ReadInUnreadTexts();
    ReadInSourceTags();
    d_->rowTextSource_ = std::move(source);
}

void DataSource::StoreValue(std::uint32_t slot, std::uint32_t columnID, const fw::Variant& value) {
    if (value.IsNil()) {
        if (ColumnValues* values = ValuesOfColumn(columnID, false)) values->Clear(slot);
        return;
    }
    ValuesOfColumn(columnID, true)->Store(slot, value);
}

void DataSource::StoreRowValues(std::uint32_t slot, std::uint32_t /*id*/, const std::vector<fw::Variant>& values) {
    // Values past the last column have no cell to go to and are dropped.
    const std::size_t n = std::min(values.size(), d_->columns_->Columns.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!values[i].IsNil()) StoreValue(slot, d_->columns_->Columns[i]->ID, values[i]);
    }
}

// ---- Adding rows ----------------------------------------------------------------

void DataSource::InheritCheckState(std::int64_t parentRow, std::int64_t childRow) {
    if (ColumnCount() == 0 || !IsCellType(d_->columns_->Columns[0]->Type, CellType::CheckBox)) return;
    std::int64_t state = 0;
    if (!d_->cellAttributes_.states.empty()) {
        auto it = d_->cellAttributes_.states.find(KeyAt(parentRow, 0));
        if (it != d_->cellAttributes_.states.end()) state = it->second;
    }
    const std::uint64_t key = KeyAt(childRow, 0);
    if (state > 0) {
        d_->cellAttributes_.states[key] = state;
    } else {
        d_->cellAttributes_.states.erase(key);
    }
}

// The common path of AddRow (parentRow = CurrentParent or -1) and AddChildRow;
// store(slot) puts the new row's values in place.
template <class StoreFn>
void DataSource::AddRowWith(std::int64_t parentRow, bool childRow, StoreFn&& store) {
    if (parentRow >= 0 && !InRowRange(parentRow)) throw fw::OutOfBoundsException("Parent row index out of bounds");
    const std::uint32_t id = GetUniqueRowID();
    if (d_->mcount != -1) {
        // A set row count: the row is not listed and nothing is stored.
        LastIndex = parentRow >= 0 ? parentRow + DeepChildCount(parentRow) + 1
                                   : static_cast<std::int64_t>(d_->rows_.size()) - 1;
        return;
    }
    const std::uint32_t slot = NewSlot(id);
    AdjustTotal(d_->mDefaultRowHeight);
    store(slot);
    if (parentRow < 0) {
        d_->slots_[slot].position = static_cast<std::uint32_t>(d_->rows_.size());
        d_->rows_.push_back(slot);
        LastIndex = static_cast<std::int64_t>(d_->rows_.size()) - 1;
        return;
    }
    const std::uint32_t parentSlot = SlotAt(parentRow);
    EnsureID(parentSlot);
    Link(slot, parentSlot);
    const std::int64_t index = parentRow + DeepChildCount(parentRow);
    d_->rows_.insert(static_cast<std::size_t>(index), slot);
    InvalidatePositionsFrom(static_cast<std::size_t>(index), 1);
    d_->slots_[slot].position = static_cast<std::uint32_t>(index);
    LastIndex = index;
    InheritCheckState(parentRow, index);
    if (childRow && ChildrenPersist) setRowHidden(LastIndex, !RowExpanded(parentRow));
}

void DataSource::AddRowCore(const std::vector<fw::Variant>& values, std::int64_t parentRow, bool childRow) {
    AddRowWith(parentRow, childRow, [&](std::uint32_t slot) { StoreRowValues(slot, 0, values); });
}

void DataSource::AddRow() { AddRow(fw::Variant("")); }

void DataSource::AddRow(const fw::Variant& value) { AddRow(std::vector<fw::Variant>{value}); }

void DataSource::AddRow(const std::string& text) {
    if (text.empty()) {
        AddRow(std::vector<fw::Variant>{});
    } else {
        AddRow(std::vector<std::string>{text});
    }
}

void DataSource::AddRow(const std::vector<std::string>& texts) {
    // The texts go straight into their cells (a single empty text: no values).
    AddRowWith(CurrentParent < 0 ? -1 : CurrentParent, false, [&](std::uint32_t slot) {
        if (texts.size() == 1 && texts.front().empty()) return;
        const std::size_t n = std::min(texts.size(), d_->columns_->Columns.size());
        for (std::size_t i = 0; i < n; ++i) ValuesOfColumn(d_->columns_->Columns[i]->ID, true)->StoreText(slot, texts[i]);
    });
}

void DataSource::AddRow(const std::vector<fw::Variant>& values) { AddRowCore(values, CurrentParent < 0 ? -1 : CurrentParent, false); }

void DataSource::AddChildRow(std::int64_t parentRow, const std::vector<fw::Variant>& values) {
    if (!InRowRange(parentRow)) throw fw::OutOfBoundsException("Parent row index out of bounds");
    AddRowCore(values, parentRow, true);
}

void DataSource::AddChildRow(std::int64_t parentRow, const std::vector<std::string>& texts) {
    AddChildRow(parentRow, TextsToValues(texts));
}

void DataSource::AddChildRow(std::int64_t parentRow, const fw::Variant& value) {
    AddChildRow(parentRow, std::vector<fw::Variant>{value});
}

void DataSource::AddRows(const std::vector<std::string>& texts, const std::vector<fw::Variant>* tags) {
    if (CurrentParent < 0) {
        if (tags != nullptr && tags->size() < texts.size()) {
            throw fw::OutOfBoundsException("Fewer tags than texts");
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            AddRow(texts[i]);
            if (tags != nullptr && d_->mcount == -1) setRowTag(LastIndex, (*tags)[i]);
        }
        return;
    }
    const std::int64_t parentRow = CurrentParent;
    if (!InRowRange(parentRow)) throw fw::OutOfBoundsException("Parent row index out of bounds");
    const std::vector<std::uint32_t> ids = InsertRows(parentRow + DeepChildCount(parentRow) + 1, texts, tags);
    if (d_->mcount != -1) return;
    const std::uint32_t parentSlot = SlotAt(parentRow);
    EnsureID(parentSlot);
    for (std::uint32_t id : ids) Link(SlotOfID(id), parentSlot);
    for (std::uint32_t id : ids) {
        LastIndex = RowByID(id);
        InheritCheckState(parentRow, LastIndex);
    }
}

// ---- Inserting rows ---------------------------------------------------------------

void DataSource::InsertRow(std::int64_t index, const std::vector<fw::Variant>& values, std::int64_t /*unused*/) {
    if (index > static_cast<std::int64_t>(d_->rows_.size())) {
        AddRow(values);
        return;
    }
    if (index < 0) throw fw::OutOfBoundsException("Row index out of bounds");
    const std::uint32_t id = GetUniqueRowID();
    if (d_->mcount == -1) {
        const std::uint32_t slot = NewSlot(id);
        AdjustTotal(d_->mDefaultRowHeight);
        StoreRowValues(slot, id, values);
        d_->rows_.insert(static_cast<std::size_t>(index), slot);
        InvalidatePositionsFrom(static_cast<std::size_t>(index), 1);
        d_->slots_[slot].position = static_cast<std::uint32_t>(index);
    }
    LastIndex = index;
}

void DataSource::InsertRow(std::int64_t index, const std::vector<std::string>& texts, std::int64_t unused) {
    std::vector<fw::Variant> values;
    values.reserve(texts.size());
    for (const std::string& text : texts) values.emplace_back(text);
    InsertRow(index, values, unused);
}

void DataSource::InsertRow(std::int64_t index, const std::string& text, std::int64_t unused) {
    InsertRow(index, std::vector<std::string>{text}, unused);
}

std::vector<std::uint32_t> DataSource::InsertRows(std::int64_t index, const std::vector<std::string>& texts,
                                                  const std::vector<fw::Variant>* tags) {
    if (index < 0 || index > static_cast<std::int64_t>(d_->rows_.size())) {
        throw fw::OutOfBoundsException("Row index out of bounds");
    }
    const std::size_t n = texts.size();
    std::vector<std::uint32_t> ids(n, 0);
    std::vector<std::uint32_t> newSlots;
    newSlots.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t id = GetUniqueRowID();
        if (d_->mcount != -1) continue;
        AdjustTotal(d_->mDefaultRowHeight);
        ids[k] = id;
        const std::uint32_t slot = NewSlot(id);
        newSlots.push_back(slot);
        if (ColumnCount() > 0) StoreValue(slot, d_->columns_->Columns[0]->ID, fw::Variant(texts[k]));
    }
    if (d_->mcount == -1) {
        // The rows from the index on move down; those without an ID get one as
        // they move, the last row first.
        if (d_->idlessRows_ > 0) {
            for (std::size_t j = d_->rows_.size(); j-- > static_cast<std::size_t>(index);) EnsureID(d_->rows_[j]);
        }
        d_->rows_.insert(static_cast<std::size_t>(index), newSlots.data(), newSlots.size());
        InvalidatePositionsFrom(static_cast<std::size_t>(index), newSlots.size());
        for (std::size_t k = 0; k < newSlots.size(); ++k) {
            d_->slots_[newSlots[k]].position = static_cast<std::uint32_t>(static_cast<std::size_t>(index) + k);
        }
        if (tags != nullptr && tags->size() == n) {
            for (std::size_t i = 0; i < n; ++i) d_->rowTags_.Set(newSlots[i], (*tags)[i]);
        }
    }
    LastIndex = index + static_cast<std::int64_t>(n) - 1;
    return ids;
}

std::vector<std::uint32_t> DataSource::InsertChildRows(std::int64_t parentRow, std::int64_t index, ChildRows rows) {
    if (!InRowRange(parentRow)) throw fw::OutOfBoundsException("Parent row index out of bounds");
    CheckChildPlace(parentRow, index);
    CheckChildRows(parentRow, rows);
    const std::size_t n = rows.Count();
    if (d_->mcount != -1) return CountedChildRows(index, n);
    const std::uint32_t parentSlot = SlotAt(parentRow);
    EnsureID(parentSlot);
    EnsureIDsFrom(static_cast<std::size_t>(index));
    std::vector<std::uint32_t> ids;
    const std::vector<std::uint32_t> newSlots = StoreChildRows(rows, ids);
    d_->rows_.insert(static_cast<std::size_t>(index), newSlots.data(), newSlots.size());
    InvalidatePositionsFrom(static_cast<std::size_t>(index), newSlots.size());
    for (std::size_t k = 0; k < n; ++k) {
        d_->slots_[newSlots[k]].position = static_cast<std::uint32_t>(static_cast<std::size_t>(index) + k);
    }
    LinkChildRows(parentRow, parentSlot, newSlots, [&](std::size_t k) { return index + static_cast<std::int64_t>(k); });
    LastIndex = index + static_cast<std::int64_t>(n) - 1;
    return ids;
}

std::vector<std::uint32_t> DataSource::InsertChildRowsAt(std::int64_t parentRow, const std::vector<std::int64_t>& at,
                                                         ChildRows rows) {
    CheckChildRows(parentRow, rows);
    const std::size_t n = rows.Count();
    if (at.size() != n) throw fw::OutOfBoundsException("Places of another count than the rows");
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0 && at[k] <= at[k - 1]) throw fw::OutOfBoundsException("Places that are not in ascending order");
        // Its place among the rows as they are before the insertion.
        CheckChildPlace(parentRow, at[k] - static_cast<std::int64_t>(k));
    }
    if (n == 0) return {};
    if (d_->mcount != -1) return CountedChildRows(at.back() - static_cast<std::int64_t>(n) + 1, n);
    const std::uint32_t parentSlot = SlotAt(parentRow);
    EnsureID(parentSlot);
    EnsureIDsFrom(static_cast<std::size_t>(at.front()));
    std::vector<std::uint32_t> ids;
    const std::vector<std::uint32_t> newSlots = StoreChildRows(rows, ids);
    // From the first place down: each insertion moves the row list's gap
    // only as far as the next place, one pass over the rows in all.
    for (std::size_t k = 0; k < n; ++k) {
        d_->rows_.insert(static_cast<std::size_t>(at[k]), newSlots[k]);
        d_->slots_[newSlots[k]].position = static_cast<std::uint32_t>(at[k]);
    }
    InvalidatePositionsFrom(static_cast<std::size_t>(at.front()), n);
    LinkChildRows(parentRow, parentSlot, newSlots, [&](std::size_t k) { return at[k]; });
    LastIndex = at.back();
    return ids;
}

void DataSource::CheckChildRows(std::int64_t parentRow, const ChildRows& rows) const {
    if (!InRowRange(parentRow)) throw fw::OutOfBoundsException("Parent row index out of bounds");
    if (rows.columns == 0 || rows.texts.size() % rows.columns != 0) {
        throw fw::OutOfBoundsException("Texts that are not a whole number of rows");
    }
    if (!rows.tokens.empty()) {
        if (!rows.texts.empty()) throw fw::InvalidArgumentException("Texts and tokens in one block");
        if (!d_->rowTextSource_) throw fw::InvalidArgumentException("Tokens without a row text source");
    }
    const std::size_t n = rows.Count();
    if ((!rows.tags.empty() && rows.tags.size() != n) || (!rows.cellTags.empty() && rows.cellTags.size() != n)) {
        throw fw::OutOfBoundsException("Tags of another count than the rows");
    }
    if (!rows.cellTags.empty() && !InColumnRange(rows.cellTagColumn)) {
        throw fw::OutOfBoundsException("Column index out of bounds");
    }
    if (rows.tagsFromSource) {
        if (rows.tokens.empty() && n > 0) throw fw::InvalidArgumentException("Tags from the source without tokens");
        if (!rows.tags.empty() || !rows.rowTag.IsNil() || !rows.cellTags.empty()) {
            throw fw::InvalidArgumentException("Tags given and tags from the source in one block");
        }
        if (rows.cellTagColumn != -1) {
            if (!InColumnRange(rows.cellTagColumn)) throw fw::OutOfBoundsException("Column index out of bounds");
            const std::uint32_t columnID = d_->columns_->Columns[static_cast<std::size_t>(rows.cellTagColumn)]->ID;
            if (d_->sourceCellTags_ > 0 && columnID != d_->sourceTagColumnID_) {
                throw fw::InvalidArgumentException("Cell tags from the source in a second column");
            }
        }
    }
}

void DataSource::CheckChildPlace(std::int64_t parentRow, std::int64_t index) const {
    const std::int64_t end = parentRow + DeepChildCount(parentRow) + 1;
    if (index <= parentRow || index > end || (index < end && RowParent(index) != parentRow)) {
        throw fw::OutOfBoundsException("Row index is not a place among the parent's children");
    }
}

std::vector<std::uint32_t> DataSource::CountedChildRows(std::int64_t index, std::size_t n) {
    // A set row count: IDs are handed out, nothing is stored.
    for (std::size_t k = 0; k < n; ++k) GetUniqueRowID();
    LastIndex = index + static_cast<std::int64_t>(n) - 1;
    return std::vector<std::uint32_t>(n, 0);
}

void DataSource::EnsureIDsFrom(std::size_t index) {
    // The rows from the index on move down; those without an ID get one as
    // they move, the last row first (as InsertRows hands them out).
    if (d_->idlessRows_ > 0) {
        for (std::size_t j = d_->rows_.size(); j-- > index;) EnsureID(d_->rows_[j]);
    }
}

std::vector<std::uint32_t> DataSource::StoreChildRows(ChildRows& rows, std::vector<std::uint32_t>& ids) {
    const std::size_t n = rows.Count();
    ids.assign(n, 0);
    std::vector<std::uint32_t> newSlots;
    newSlots.reserve(n);
    const std::uint32_t tagColumnID =
        rows.cellTags.empty() ? 0 : d_->columns_->Columns[static_cast<std::size_t>(rows.cellTagColumn)]->ID;
    SlotVariants* cellTags = rows.cellTags.empty() ? nullptr : &ValuesOfColumn(tagColumnID, true)->Tags();
    // The values of the columns the texts fill (texts past the last column are dropped).
    std::vector<ColumnValues*> columnValues;
    for (std::size_t c = 0; c < std::min(rows.columns, d_->columns_->Columns.size()); ++c) {
        columnValues.push_back(ValuesOfColumn(d_->columns_->Columns[c]->ID, true));
    }
    // Whether a cell tag is an option list, which makes its cell a pop-up
    // cell: asked once for each dynamic type of the block's tags.
    struct {
        const std::type_info* type = nullptr;
        bool optionList = false;
        bool Holds(const fw::Object* object) {
            if (object == nullptr) return false;
            if (&typeid(*object) != type) {
                type = &typeid(*object);
                optionList = dynamic_cast<const OptionList*>(object) != nullptr;
            }
            return optionList;
        }
    } optionLists;
    // The texts and the tags' objects of a block made from scattered records
    // lie anywhere in memory: each row's are asked for some rows ahead.
    // A block from the row text source has only its tokens: the texts are
    // marked unread, a column at a time once the rows have their slots,
    // and read in when first asked for.
    const bool fromSource = !rows.tokens.empty();
    // Tags from the source: a mark on each row's record, nothing stored.
    std::uint32_t sourceTags = 0;
    if (rows.tagsFromSource && n > 0) {
        sourceTags = kSourceRowTag;
        d_->sourceRowTags_ += n;
        if (rows.cellTagColumn != -1) {
            sourceTags |= kSourceCellTag;
            d_->sourceCellTags_ += n;
            d_->sourceTagColumnID_ = d_->columns_->Columns[static_cast<std::size_t>(rows.cellTagColumn)]->ID;
        }
    }
    constexpr std::size_t kAhead = 16;
    for (std::size_t k = 0; k < n; ++k) {
        if (k + kAhead < n) {
            if (!fromSource) {
                for (std::size_t c = 0; c < columnValues.size(); ++c) {
                    __builtin_prefetch(rows.texts[(k + kAhead) * rows.columns + c].data());
                }
            }
            if (cellTags != nullptr) __builtin_prefetch(rows.cellTags[k + kAhead].RawObject());
        }
        const std::uint32_t id = GetUniqueRowID();
        ids[k] = id;
        const std::uint32_t slot = NewSlot(id);
        newSlots.push_back(slot);
        AdjustTotal(d_->mDefaultRowHeight);
        d_->slots_[slot].flags |= sourceTags;
        if (fromSource) {
            d_->rowTokens_.Place(slot) = rows.tokens[k];
        } else {
            for (std::size_t c = 0; c < columnValues.size(); ++c) {
                columnValues[c]->StoreText(slot, rows.texts[k * rows.columns + c]);
            }
        }
        if (!rows.tags.empty()) {
            d_->rowTags_.Set(slot, std::move(rows.tags[k]));
        } else if (!rows.rowTag.IsNil()) {
            d_->rowTags_.Set(slot, rows.rowTag);
        }
        if (cellTags != nullptr && !rows.cellTags[k].IsNil()) {
            if (optionLists.Holds(rows.cellTags[k].RawObject())) {
                d_->cellAttributes_.types[KeyOf(id, tagColumnID)] = CellTypeCode(CellType::PopUp);
            }
            cellTags->Set(slot, std::move(rows.cellTags[k]));
        }
    }
    if (fromSource) {
        for (std::size_t c = 0; c < columnValues.size(); ++c) columnValues[c]->MarkUnread(newSlots, c);
    }
    return newSlots;
}

void DataSource::LinkChildRows(std::int64_t parentRow, std::uint32_t parentSlot, const std::vector<std::uint32_t>& newSlots,
                               const std::function<std::int64_t(std::size_t)>& rowOf) {
    LinkNewRows(newSlots, parentSlot);
    const bool hidden = ChildrenPersist && !RowExpanded(parentRow);
    const bool inheritsChecks = ColumnCount() > 0 && IsCellType(d_->columns_->Columns[0]->Type, CellType::CheckBox);
    if (inheritsChecks || hidden) {
        for (std::size_t k = 0; k < newSlots.size(); ++k) {
            const std::int64_t row = rowOf(k);
            if (inheritsChecks) InheritCheckState(parentRow, row);
            if (hidden) setRowHidden(row, true);
        }
    }
}

// ---- Removing rows ----------------------------------------------------------------

void DataSource::CollectSubtree(std::uint32_t slot, std::vector<std::uint32_t>& out) const {
    std::vector<std::uint32_t> stack{slot};
    while (!stack.empty()) {
        const std::uint32_t s = stack.back();
        stack.pop_back();
        const std::uint32_t id = d_->slots_[s].id;
        if (id == 0) continue;
        auto it = d_->rowAttributes_.children.find(id);
        if (it == d_->rowAttributes_.children.end()) continue;
        for (std::uint32_t child : it->second.ids) {
            const std::uint32_t cs = SlotOfID(child);
            if (cs == kNoSlot) continue;
            out.push_back(cs);
            stack.push_back(cs);
        }
    }
}

void DataSource::CollectSubtrees(const std::vector<std::uint32_t>& roots, std::vector<std::uint32_t>& out) const {
    const RowMap<ChildSet>& childSets = d_->rowAttributes_.children;
    if (childSets.size() * 4 >= roots.size()) {
        for (std::uint32_t root : roots) CollectSubtree(root, out);
        return;
    }
    // Few child sets for many rows: the sets whose parent is a root or a row
    // taken already are taken, in passes over every set until one takes none.
    const std::size_t from = out.size();
    for (std::uint32_t root : roots) d_->slots_[root].flags |= kVisited;
    std::vector<bool> taken(childSets.size(), false);
    for (bool grew = true; grew;) {
        grew = false;
        std::size_t k = 0;
        for (auto it = childSets.begin(); it != childSets.end(); ++it, ++k) {
            if (taken[k]) continue;
            const std::uint32_t parentSlot = SlotOfID(it->first);
            if (parentSlot == kNoSlot || !HasFlag(parentSlot, kVisited)) continue;
            taken[k] = true;
            grew = true;
            for (std::uint32_t child : it->second.ids) {
                const std::uint32_t cs = SlotOfID(child);
                if (cs == kNoSlot || HasFlag(cs, kVisited)) continue;
                d_->slots_[cs].flags |= kVisited;
                out.push_back(cs);
            }
        }
    }
    for (std::uint32_t root : roots) d_->slots_[root].flags &= ~kVisited;
    for (std::size_t i = from; i < out.size(); ++i) d_->slots_[out[i]].flags &= ~kVisited;
}

void DataSource::RemoveRow(std::int64_t row) {
    if (!InRowRange(row)) return;
    const std::uint32_t slot = SlotAt(row);
    std::vector<std::uint32_t> doomed{slot};
    if (iHierarchical) CollectSubtree(slot, doomed);
    RemoveSlots(doomed, true, row);
}

void DataSource::RemoveRowByID(std::int64_t id) {
    if (id <= 0 || id > 0xFFFFFFFFll) return;
    RemoveRow(RowByID(static_cast<std::uint32_t>(id)));
}

namespace {
// The key of a map's or a set's entry.
template <class Entry>
std::uint64_t EntryKey(const Entry& entry) {
    if constexpr (requires { entry.first; }) {
        return entry.first;
    } else {
        return entry;
    }
}
}  // namespace

// Map by map: one that holds no more than about twice as many entries as the
// rows could have is swept once, each entry looked at; a larger one is asked
// for each row's keys. Either way the same entries go: those of the rows'
// IDs (and, for cells, of the columns there are).
void DataSource::EraseAttributesOf(const std::vector<std::uint32_t>& doomed) {
    std::vector<std::uint32_t> ids;
    ids.reserve(doomed.size());
    for (std::uint32_t slot : doomed) {
        if (d_->slots_[slot].id != 0) ids.push_back(d_->slots_[slot].id);
    }
    if (ids.empty()) return;
    const auto removing = [&](std::uint32_t id) {
        const std::uint32_t slot = SlotOfID(id);
        return slot != kNoSlot && (d_->slots_[slot].flags & kRemoving) != 0;
    };
    const std::vector<ListColumnRef>& columns = d_->columns_->Columns;
    std::vector<std::uint32_t> columnIDs;
    for (const ListColumnRef& column : columns) columnIDs.push_back(column->ID);
    const auto isColumn = [&](std::uint32_t id) {
        return std::find(columnIDs.begin(), columnIDs.end(), id) != columnIDs.end();
    };
    d_->cellAttributes_.ForEach([&](auto& map) {
        if (map.empty() || columnIDs.empty()) return;
        if (map.size() <= 2 * ids.size() * columnIDs.size()) {
            std::erase_if(map, [&](const auto& entry) {
                const std::uint64_t key = EntryKey(entry);
                return removing(static_cast<std::uint32_t>(key)) && isColumn(static_cast<std::uint32_t>(key >> 32));
            });
            return;
        }
        for (std::uint32_t id : ids) {
            for (std::uint32_t column : columnIDs) map.erase(KeyOf(id, column));
        }
    });
    d_->rowAttributes_.ForEach([&](auto& map) {
        if (map.empty()) return;
        if (map.size() <= 2 * ids.size()) {
            std::erase_if(map, [&](const auto& entry) { return removing(entry.first); });
            return;
        }
        for (std::uint32_t id : ids) map.erase(id);
    });
}

void DataSource::ClearRowsData(const std::vector<std::uint32_t>& slotList) {
    // Column by column, and the tags' objects (which lie anywhere in memory)
    // asked for some rows ahead of the release of their references.
    const auto clearColumn = [&](ColumnValues& values) {
        values.Clear(slotList);
        values.Tags().Clear(slotList);
    };
    for (auto& values : d_->valuesByColumnID_) {
        if (values) clearColumn(*values);
    }
    for (auto& entry : d_->valuesOfLargeColumnIDs_) clearColumn(entry.second);
    d_->rowTags_.Clear(slotList);
    for (std::uint32_t slot : slotList) {
        RowRecord& rec = d_->slots_[slot];
        if ((rec.flags & kSourceRowTag) != 0) --d_->sourceRowTags_;
        if ((rec.flags & kSourceCellTag) != 0) --d_->sourceCellTags_;
        if ((rec.flags & kHidden) != 0) --d_->hiddenCount_;
        if ((rec.flags & kFolder) != 0) --d_->folderCount_;
        if ((rec.flags & kGroup) != 0) --d_->groupCount_;
        if ((rec.flags & kSelected) != 0) --d_->selectedRowCount_;
        if ((rec.flags & kUnselectable) != 0) --d_->unselectableRowCount_;
        rec.flags &= (kInUse | kRemoving);
        rec.parent = 0;
        rec.depth = 0;
        rec.deep = 0;
    }
}

// Takes the given slots out of the store: every attribute of theirs goes, the
// rows whose parent is among them stay as top-level rows (keeping their
// depth), and, without a set row count, the rows leave the list: as one run
// when they stand together from `firstIndex` (the index of one of them that
// no other precedes, -1 when not known), else in one pass over the list.
void DataSource::RemoveSlots(const std::vector<std::uint32_t>& doomed, bool subtractHeights, std::int64_t firstIndex) {
    if (doomed.empty()) return;
    bool listed = false;
    std::size_t distinct = 0;
    for (std::uint32_t slot : doomed) {
        if ((d_->slots_[slot].flags & kRemoving) == 0) {
            d_->slots_[slot].flags |= kRemoving;
            ++distinct;
            listed = listed || (d_->slots_[slot].flags & (kPickedUp | kHiddenForDrag)) != 0;
        }
    }
    const auto removing = [&](std::uint32_t slot) { return (d_->slots_[slot].flags & kRemoving) != 0; };
    LeaveSurvivingParents(doomed);
    // Their surviving children lose their parent: through the child sets of
    // the rows, or, when there are fewer child sets than rows, through every
    // child set once.
    RowMap<ChildSet>& childSets = d_->rowAttributes_.children;
    const auto orphan = [&](const ChildSet& set) {
        for (std::uint32_t child : set.ids) {
            const std::uint32_t cs = SlotOfID(child);
            if (cs != kNoSlot && !removing(cs)) {
                d_->slots_[cs].parent = 0;
                d_->slots_[cs].flags |= kOrphan;
            }
        }
    };
    if (childSets.size() < doomed.size()) {
        for (auto it = childSets.begin(); it != childSets.end();) {
            const std::uint32_t parentSlot = SlotOfID(it->first);
            if (parentSlot != kNoSlot && removing(parentSlot)) {
                orphan(it->second);
                it = childSets.erase(it);
            } else {
                ++it;
            }
        }
    } else {
        for (std::uint32_t slot : doomed) {
            const std::uint32_t id = d_->slots_[slot].id;
            if (id == 0) continue;
            auto it = childSets.find(id);
            if (it == childSets.end()) continue;
            orphan(it->second);
            childSets.erase(it);
        }
    }
    if (d_->mcount == -1 && subtractHeights) {
        std::int64_t delta = 0;
        bool any = false;
        for (std::uint32_t slot : doomed) {
            if ((d_->slots_[slot].flags & kHidden) == 0) {
                delta -= HeightOfSlot(slot);
                any = true;
            }
        }
        if (any) AdjustTotal(delta);
    }
    if (listed) {
        auto gone = [&](std::int64_t id) {
            const std::uint32_t s = SlotOfID(static_cast<std::uint32_t>(id));
            return s != kNoSlot && (d_->slots_[s].flags & kRemoving) != 0;
        };
        std::erase_if(d_->PickedUpRows_, gone);
        std::erase_if(d_->RowsHiddenForDrag_, gone);
    }
    EraseAttributesOf(doomed);
    // The columns' text space is compacted once, after the last row.
    ClearRowsData(doomed);
    for (auto& values : d_->valuesByColumnID_) {
        if (values) values->CompactWhenWasteful();
    }
    for (auto& entry : d_->valuesOfLargeColumnIDs_) entry.second.CompactWhenWasteful();
    if (d_->mcount != -1) {
        for (std::uint32_t slot : doomed) d_->slots_[slot].flags &= ~kRemoving;
        return;
    }
    const std::size_t listedCount = d_->rows_.size();
    // When the rows stand together from `first` on (a row and its
    // descendants, a folder's children) they leave the list as one run,
    // without a pass over it.
    const auto leaveAsRun = [&](std::size_t first) {
        std::size_t end = first + 1;
        while (end < listedCount && end - first < distinct && removing(d_->rows_[end])) ++end;
        if (end - first != distinct) return false;
        d_->rows_.erase(first, distinct);
        InvalidatePositionsFrom(first, distinct);
        for (std::uint32_t slot : doomed) {
            if ((d_->slots_[slot].flags & kInUse) != 0) FreeSlot(slot);
        }
        return true;
    };
    const bool given = firstIndex >= 0 && static_cast<std::size_t>(firstIndex) < listedCount &&
                       removing(d_->rows_[static_cast<std::size_t>(firstIndex)]);
    if (given && leaveAsRun(static_cast<std::size_t>(firstIndex))) return;
    // Else from the smallest index of any.
    std::size_t first = listedCount;
    for (std::uint32_t slot : doomed) {
        const std::int64_t index = IndexOfSlot(slot);
        if (index >= 0) first = std::min(first, static_cast<std::size_t>(index));
    }
    if (first < listedCount && (!given || first != static_cast<std::size_t>(firstIndex)) && leaveAsRun(first)) return;
    const std::size_t removed = d_->rows_.retain([&](std::uint32_t slot) { return !removing(slot); });
    InvalidatePositionsFrom(first, removed);
    for (std::uint32_t slot : doomed) {
        if ((d_->slots_[slot].flags & kInUse) != 0) FreeSlot(slot);
    }
}

// The rows of `doomed` (marked as being removed) leave the child sets of
// their parents that stay. A parent that loses every child at once lets go of
// its child set whole and counts its descendants down once (the rows' own
// links go with their data, ClearRowsData); one that keeps some loses each
// row on its own. A row listed twice counts once. A few rows leave one by one.
void DataSource::LeaveSurvivingParents(const std::vector<std::uint32_t>& doomed) {
    constexpr std::size_t kFew = 64;
    if (doomed.size() <= kFew) {
        for (std::uint32_t slot : doomed) {
            const std::uint32_t parent = d_->slots_[slot].parent;
            if (parent == 0) continue;
            const std::uint32_t ps = SlotOfID(parent);
            if (ps != kNoSlot && (d_->slots_[ps].flags & kRemoving) == 0) Unlink(slot, true);
        }
        return;
    }
    struct Losses {
        std::uint32_t parentSlot;
        std::size_t rows = 0;
        std::int64_t descendants = 0;
        bool whole = false;
    };
    std::vector<Losses> parents;
    std::unordered_map<std::uint32_t, std::size_t> placeOfParent;
    // The place of a row's surviving parent in `parents` (npos for a removed
    // one); rows of one parent mostly follow each other.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::uint32_t lastParent = 0;
    std::size_t lastPlace = kNone;
    const auto placeOf = [&](std::uint32_t parent, bool add) {
        if (parent == lastParent) return lastPlace;
        lastParent = parent;
        const auto it = placeOfParent.find(parent);
        if (it != placeOfParent.end()) return lastPlace = it->second;
        const std::uint32_t ps = SlotOfID(parent);
        if (!add || ps == kNoSlot || (d_->slots_[ps].flags & kRemoving) != 0) return lastPlace = kNone;
        placeOfParent.emplace(parent, parents.size());
        parents.push_back(Losses{ps});
        return lastPlace = parents.size() - 1;
    };
    for (std::uint32_t slot : doomed) {
        RowRecord& rec = d_->slots_[slot];
        if (rec.parent == 0 || (rec.flags & kVisited) != 0) continue;
        const std::size_t place = placeOf(rec.parent, true);
        if (place == kNone) continue;
        rec.flags |= kVisited;
        ++parents[place].rows;
        parents[place].descendants += 1 + static_cast<std::int64_t>(rec.deep);
    }
    for (std::uint32_t slot : doomed) d_->slots_[slot].flags &= ~kVisited;
    bool partly = false;
    for (Losses& losses : parents) {
        auto set = d_->rowAttributes_.children.find(d_->slots_[losses.parentSlot].id);
        if (set != d_->rowAttributes_.children.end() && set->second.size() == losses.rows) {
            d_->rowAttributes_.children.erase(set);
            AddToAncestors(losses.parentSlot, -losses.descendants);
            losses.whole = true;
        } else {
            partly = true;
        }
    }
    if (!partly) return;
    lastParent = 0;
    lastPlace = kNone;
    for (std::uint32_t slot : doomed) {
        const std::uint32_t parent = d_->slots_[slot].parent;
        if (parent == 0) continue;
        const std::size_t place = placeOf(parent, false);
        if (place != kNone && !parents[place].whole) Unlink(slot, true);
    }
}

}  // namespace ZarvoDataView::Internal
