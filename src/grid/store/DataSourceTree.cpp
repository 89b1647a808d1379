// The row tree (links, folders, groups, expanding and collapsing), hidden rows,
// row pictures and tags, selection and the focused cell, and drag pick-up.

#include <algorithm>

#include "grid/store/DataSourceData.h"
#include "platform/core/Errors.h"

namespace ZarvoDataView::Internal {

// ---- Links and descendant counts ------------------------------------------------------

// Adds `delta` to the descendant count of `slot` and of each ancestor, up to
// the first row that is not a folder (whose count does not include its
// children).
void DataSource::AddToAncestors(std::uint32_t slot, std::int64_t delta) {
    std::size_t steps = 0;
    // A healthy parent chain is at most as long as the number of slots, so the step limit changes
    // nothing there. If the links ever formed a ring, it ends the climb after slots_.size() + 1
    // rows instead of looping without end.
    while (slot != kNoSlot && steps++ <= d_->slots_.size()) {
        RowRecord& rec = d_->slots_[slot];
        if ((rec.flags & kFolder) == 0) return;
        // The sum is done in signed 64 bits because the count is unsigned while the delta may be
        // negative: a count of 5 with a delta of -2 becomes 3.
        rec.deep = static_cast<std::uint32_t>(static_cast<std::int64_t>(rec.deep) + delta);
        slot = rec.parent == 0 ? kNoSlot : SlotOfID(rec.parent);
    }
}

// Turning the flag on or off also moves descendant counts, because AddToAncestors stops at a row
// that is not a folder. Turning it on counts the children already linked and passes the sum
// upwards; turning it off takes the same sum away again. The child set is left as it is, so a
// later switch back can count it anew.
void DataSource::SetFolderFlag(std::uint32_t slot, bool folder) {
    RowRecord& rec = d_->slots_[slot];
    if (((rec.flags & kFolder) != 0) == folder) return;
    const std::uint32_t parentSlot = rec.parent == 0 ? kNoSlot : SlotOfID(rec.parent);
    if (folder) {
        rec.flags |= kFolder;
        ++d_->folderCount_;
        std::int64_t deep = 0;
        if (rec.id != 0) {
            auto it = d_->rowAttributes_.children.find(rec.id);
            if (it != d_->rowAttributes_.children.end()) {
                for (std::uint32_t child : it->second.ids) {
                    const std::uint32_t cs = SlotOfID(child);
                    // Each child brings itself plus its own count. With two children, one plain
                    // and one a folder of 3, the row gets (1 + 0) + (1 + 3) = 5. An ID that no
                    // longer has a slot still counts as 1.
                    deep += 1 + (cs == kNoSlot ? 0 : d_->slots_[cs].deep);
                }
            }
        }
        d_->slots_[slot].deep = static_cast<std::uint32_t>(deep);
        // The climb starts at the parent, because this row's own count was just written. Starting
        // at the row itself would add the sum to it twice.
        if (deep != 0) AddToAncestors(parentSlot, deep);
    } else {
        // The count is read before it is reset, since the ancestors must lose exactly what this
        // row had contributed to them.
        const std::int64_t deep = rec.deep;
        rec.flags &= ~kFolder;
        rec.deep = 0;
        --d_->folderCount_;
        if (deep != 0) AddToAncestors(parentSlot, -deep);
    }
}

// Climbs from `slot` through its parents until it meets `ancestorSlot`. A row counts as its own
// ancestor here, which lets SetParent refuse both cases with one test. The step limit ends the
// climb should the links form a ring.
bool DataSource::IsSameOrAncestor(std::uint32_t ancestorSlot, std::uint32_t slot) const {
    std::size_t steps = 0;
    while (slot != kNoSlot && steps++ <= d_->slots_.size()) {
        if (slot == ancestorSlot) return true;
        const std::uint32_t parent = d_->slots_[slot].parent;
        slot = parent == 0 ? kNoSlot : SlotOfID(parent);
    }
    return false;
}

// Links a row under a parent: takes it from its former parent first, enters it
// in the parent's child set, makes the parent a folder and gives the row the
// parent's depth plus 1. The caller has made sure that the parent is not the
// row itself nor one of its descendants.
void DataSource::Link(std::uint32_t childSlot, std::uint32_t parentSlot) {
    // The former link goes first, so the old ancestors lose this subtree before the new ones gain
    // it. The depth is not reset here because it is set again below. Linking to the same parent
    // once more therefore moves the child to the end of the child set.
    if (d_->slots_[childSlot].parent != 0) Unlink(childSlot, false);
    const std::uint32_t parentID = EnsureID(parentSlot);
    const std::uint32_t childID = EnsureID(childSlot);
    // This must come before the child enters the set. A row that becomes a folder counts the
    // children it finds there, so a child entered earlier would be counted here and again by
    // AddToAncestors below.
    SetFolderFlag(parentSlot, true);
    ChildSet& children = d_->rowAttributes_.children[parentID];
    // The child remembers its place in the parent's set, which lets Unlink take it out without
    // searching.
    d_->slots_[childSlot].childIndex = static_cast<std::uint32_t>(children.ids.size());
    children.ids.push_back(childID);
    // The whole subtree arrives at once: a child with 3 descendants of its own adds 4 to the
    // parent and to each folder above it.
    AddToAncestors(parentSlot, 1 + static_cast<std::int64_t>(d_->slots_[childSlot].deep));
    SetDepthOfSlot(childSlot, DepthOfSlot(parentSlot) + 1);
    d_->slots_[childSlot].parent = parentID;
    d_->slots_[childSlot].flags &= ~kOrphan;
}

// Link for rows just made (each with its ID, no parent and no descendants),
// the parent's child set found once and its ancestors counted once.
void DataSource::LinkNewRows(const std::vector<std::uint32_t>& childSlots, std::uint32_t parentSlot) {
    if (childSlots.empty()) return;
    const std::uint32_t parentID = EnsureID(parentSlot);
    // As in Link, the flag is set before the IDs enter the set, or the new rows would be counted
    // twice.
    SetFolderFlag(parentSlot, true);
    ChildSet& children = d_->rowAttributes_.children[parentID];
    // Room for the block, growing by at least half: a folder filled in many
    // blocks copies its children's IDs a few times, not once for each block.
    const std::size_t needed = children.ids.size() + childSlots.size();
    if (needed > children.ids.capacity()) {
        // With 100 children in a capacity of 100 and 10 new ones, needed is 110 but room for 150
        // is reserved, so the next blocks fit without another copy.
        children.ids.reserve(std::max(needed, children.ids.capacity() + children.ids.capacity() / 2));
    }
    const std::int64_t depth = DepthOfSlot(parentSlot) + 1;
    for (std::uint32_t childSlot : childSlots) {
        RowRecord& rec = d_->slots_[childSlot];
        rec.childIndex = static_cast<std::uint32_t>(children.ids.size());
        children.ids.push_back(rec.id);
        SetDepthOfSlot(childSlot, depth);
        d_->slots_[childSlot].parent = parentID;
        d_->slots_[childSlot].flags &= ~kOrphan;
    }
    // One per row is enough because new rows have no descendants. A row that already carried a
    // count would need it added as well, which is what Link does.
    AddToAncestors(parentSlot, static_cast<std::int64_t>(childSlots.size()));
}

// Takes the row out of its parent's child set and lowers the counts above it; the row keeps its
// own descendants. With dropDepth the row's depth returns to 0, without it the old depth stays, as
// Link wants when it is about to set a new one. The former parent remains a folder even when its
// last child leaves.
void DataSource::Unlink(std::uint32_t childSlot, bool dropDepth) {
    RowRecord& rec = d_->slots_[childSlot];
    const std::uint32_t parentID = rec.parent;
    if (parentID == 0) {
        // A row whose parent was removed without it still counts as linked
        // until it is unlinked: then it loses its depth like any child.
        if ((rec.flags & kOrphan) != 0 && dropDepth) {
            rec.flags &= ~kOrphan;
            SetDepthOfSlot(childSlot, 0);
        }
        return;
    }
    rec.parent = 0;
    const std::uint32_t parentSlot = SlotOfID(parentID);
    auto it = d_->rowAttributes_.children.find(parentID);
    if (it != d_->rowAttributes_.children.end()) {
        std::vector<std::uint32_t>& ids = it->second.ids;
        std::size_t at = d_->slots_[childSlot].childIndex;
        // The remembered place is trusted only if the set really holds this row's ID there;
        // otherwise the set is searched. If the search finds nothing, `at` equals the size, and
        // neither the set nor the counts are changed.
        if (at >= ids.size() || ids[at] != d_->slots_[childSlot].id) {
            at = static_cast<std::size_t>(std::find(ids.begin(), ids.end(), d_->slots_[childSlot].id) - ids.begin());
        }
        if (at < ids.size()) {
            // The last child takes the place of the one that leaves.
            ids[at] = ids.back();
            ids.pop_back();
            // From the IDs 7, 8, 9, removing 7 leaves 9, 8, and row 9 must learn that its place is
            // now 0. If the row that leaves was itself the last, `at` equals the new size and
            // nothing has moved. The set thus does not keep its children in row order.
            if (at < ids.size()) {
                const std::uint32_t moved = SlotOfID(ids[at]);
                if (moved != kNoSlot) d_->slots_[moved].childIndex = static_cast<std::uint32_t>(at);
            }
            // An empty set is dropped from the map, which ends the life of `ids`; it must not be
            // used after this line.
            if (ids.empty()) d_->rowAttributes_.children.erase(it);
            AddToAncestors(parentSlot, -(1 + static_cast<std::int64_t>(d_->slots_[childSlot].deep)));
        }
    }
    if (dropDepth) SetDepthOfSlot(childSlot, 0);
}

// Works with row IDs, not row indices. A parent of -1 unlinks the child but leaves its depth
// alone. When the child is unknown, or the parent is neither -1 nor a known row, nothing changes
// and an existing link stays.
void DataSource::SetParent(std::int64_t childID, std::int64_t parentID) {
    const std::uint32_t childSlot = childID > 0 ? SlotOfID(static_cast<std::uint32_t>(childID)) : kNoSlot;
    if (childSlot == kNoSlot) return;
    if (parentID == -1) {
        Unlink(childSlot, false);
        return;
    }
    const std::uint32_t parentSlot = parentID > 0 ? SlotOfID(static_cast<std::uint32_t>(parentID)) : kNoSlot;
    if (parentSlot == kNoSlot) return;
    // The climb starts at the new parent: meeting the child on the way up means the link would
    // close a ring. The test runs before any link is touched, so the tree is unchanged when the
    // exception leaves.
    if (IsSameOrAncestor(childSlot, parentSlot)) {
        throw fw::InvalidArgumentException("A row cannot be placed under itself or its descendants");
    }
    Link(childSlot, parentSlot);
}

// Differs from SetParent with -1 in that the row's depth also goes back to 0, and that a row left
// without its parent loses its orphan mark.
void DataSource::RemoveFromParent(std::int64_t rowID) {
    const std::uint32_t slot = rowID > 0 ? SlotOfID(static_cast<std::uint32_t>(rowID)) : kNoSlot;
    if (slot != kNoSlot) Unlink(slot, true);
}

// ---- Hierarchy operations --------------------------------------------------------------

std::int64_t DataSource::ChildCount(std::int64_t row) const {
    // Without a single folder in the store the answer is known at once. A row whose folder flag is
    // off reports 0 even if children are still linked to it; RowChildren would list them.
    if (d_->folderCount_ == 0 || !InRowRange(row)) return 0;
    const std::uint32_t slot = SlotAt(row);
    if (!HasFlag(slot, kFolder)) return 0;
    auto it = d_->rowAttributes_.children.find(d_->slots_[slot].id);
    return it == d_->rowAttributes_.children.end() ? 0 : static_cast<std::int64_t>(it->second.size());
}

// Answers from the count kept in the row, so no walk through the tree is needed. This holds only
// as long as each change of links goes through the methods that call AddToAncestors.
std::int64_t DataSource::DeepChildCount(std::int64_t row) const {
    if (d_->folderCount_ == 0 || !InRowRange(row)) return 0;
    const RowRecord& rec = d_->slots_[SlotAt(row)];
    return (rec.flags & kFolder) != 0 ? rec.deep : 0;
}

bool DataSource::isFolder(std::int64_t row) const {
    if (d_->folderCount_ == 0 || !InRowRange(row)) return false;
    const std::uint32_t slot = SlotAt(row);
    EnsureID(slot);
    return HasFlag(slot, kFolder);
}

void DataSource::setisFolder(std::int64_t row, bool flag) {
    if (!InRowRange(row)) return;
    const std::uint32_t slot = SlotAt(row);
    EnsureID(slot);
    SetFolderFlag(slot, flag);
}

bool DataSource::isGroup(std::int64_t row) const {
    if (d_->groupCount_ == 0 || !InRowRange(row)) return false;
    const std::uint32_t slot = SlotAt(row);
    EnsureID(slot);
    return HasFlag(slot, kGroup);
}

// Making a row a group also makes it a folder, sets its depth to -1 and resets the type of its
// first cell. Taking the group flag away reverts none of these; the row remains a folder at its
// present depth.
void DataSource::setisGroup(std::int64_t row, bool flag) {
    if (!InRowRange(row)) return;
    const std::uint32_t slot = SlotAt(row);
    EnsureID(slot);
    if (!flag) {
        if (HasFlag(slot, kGroup)) {
            d_->slots_[slot].flags &= ~kGroup;
            --d_->groupCount_;
        }
        return;
    }
    if (!HasFlag(slot, kGroup)) {
        d_->slots_[slot].flags |= kGroup;
        ++d_->groupCount_;
    }
    SetFolderFlag(slot, true);
    // Link gives a child its parent's depth plus 1, so rows placed under a group come out at -1 +
    // 1 = 0, the same depth that unlinked rows get.
    SetDepthOfSlot(slot, -1);
    setCellType(row, 0, CellTypeCode(CellType::Normal));
}

bool DataSource::GroupSuppressShowHideText(std::int64_t row) const {
    if (!InRowRange(row)) return false;
    const std::uint32_t slot = SlotAt(row);
    EnsureID(slot);
    return HasFlag(slot, kShowHide);
}

void DataSource::setGroupSuppressShowHideText(std::int64_t row, bool flag) {
    if (!InRowRange(row)) return;
    const std::uint32_t slot = SlotAt(row);
    EnsureID(slot);
    if (flag) {
        d_->slots_[slot].flags |= kShowHide;
    } else {
        d_->slots_[slot].flags &= ~kShowHide;
    }
}

std::int64_t DataSource::RowParent(std::int64_t row) const {
    if (!InRowRange(row)) return -1;
    const std::uint32_t slot = SlotAt(row);
    EnsureID(slot);
    const std::uint32_t parent = d_->slots_[slot].parent;
    return parent == 0 ? -1 : RowByID(parent);
}

void DataSource::setRowParent(std::int64_t row, std::int64_t parentRow) {
    const std::uint32_t childID = Rows(row);
    const std::uint32_t parentID = Rows(parentRow);
    SetParent(childID, parentID);
}

// Gives the current indices of the direct children in the order of the child set. Unlink fills
// gaps with the last child, so a caller that needs the order on screen has to sort the result.
std::vector<std::int64_t> DataSource::RowChildren(std::int64_t row) const {
    const std::uint32_t id = Rows(row);
    std::vector<std::int64_t> children;
    auto it = d_->rowAttributes_.children.find(id);
    if (it == d_->rowAttributes_.children.end()) return children;
    children.reserve(it->second.size());
    for (std::uint32_t child : it->second.ids) children.push_back(RowByID(child));
    return children;
}

std::int64_t DataSource::RowDepth(std::int64_t row) const {
    if (!InRowRange(row)) return 0;
    const std::uint32_t slot = SlotAt(row);
    EnsureID(slot);
    return DepthOfSlot(slot);
}

void DataSource::setRowDepth(std::int64_t row, std::int64_t depth) {
    if (!InRowRange(row)) return;
    const std::uint32_t slot = SlotAt(row);
    EnsureID(slot);
    SetDepthOfSlot(slot, depth);
}

// ---- Expanding and collapsing ------------------------------------------------------------

bool DataSource::RowExpanded(std::int64_t row) const {
    if (!InRowRange(row)) return false;
    const std::uint32_t slot = SlotAt(row);
    EnsureID(slot);
    return HasFlag(slot, kExpanded);
}

void DataSource::setRowExpanded(std::int64_t row, bool expanded) {
    if (!InRowRange(row)) return;
    const std::uint32_t slot = SlotAt(row);
    EnsureID(slot);
    SetExpanded(slot, row, expanded);
}

// Applies the new state to the children first and marks the row last. It does not ask whether the
// row already has that state, so calling it again does the work again; with ChildrenPersist off,
// the children present at that moment leave the store in either direction.
void DataSource::SetExpanded(std::uint32_t slot, std::int64_t row, bool expanded) {
    const std::uint32_t id = d_->slots_[slot].id;
    auto it = d_->rowAttributes_.children.find(id);
    if (it != d_->rowAttributes_.children.end() && it->second.size() > 0) {
        // The child slots are copied because RemoveSlots may change the child set while it runs.
        std::vector<std::uint32_t> children;
        children.reserve(it->second.size());
        for (std::uint32_t child : it->second.ids) {
            const std::uint32_t cs = SlotOfID(child);
            if (cs != kNoSlot) children.push_back(cs);
        }
        if (!ChildrenPersist) {
            // The children leave the store (with their descendants in a
            // hierarchical store, where they mostly stand right after the
            // row); the owner adds them again when it expands.
            std::vector<std::uint32_t> doomed = children;
            if (iHierarchical) CollectSubtrees(children, doomed);
            RemoveSlots(doomed, true, row + 1);
        } else if (!expanded) {
            // Only the hidden flag of the rows below is changed. Folders inside keep their own
            // expanded flag, which the branch below reads to bring back the same picture later.
            for (std::uint32_t child : children) HideSubtree(child);
        } else {
            // Show the children; every child folder applies its own state again.
            std::vector<std::pair<std::uint32_t, bool>> work;
            // Each entry pairs a row with whether it is to be shown. Say the row opened here has a
            // collapsed folder B with a child C: B is taken with true and shown, then C is entered
            // with B's state, false, and is hidden with all below it.
            for (std::uint32_t child : children) work.emplace_back(child, true);
            while (!work.empty()) {
                auto [s, show] = work.back();
                work.pop_back();
                if (!show) {
                    HideSubtree(s);
                    continue;
                }
                ShowSlot(s);
                if (!HasFlag(s, kFolder)) continue;
                auto ct = d_->rowAttributes_.children.find(d_->slots_[s].id);
                if (ct == d_->rowAttributes_.children.end()) continue;
                const bool open = HasFlag(s, kExpanded);
                for (std::uint32_t child : ct->second.ids) {
                    const std::uint32_t cs = SlotOfID(child);
                    if (cs != kNoSlot) work.emplace_back(cs, open);
                }
            }
        }
    }
    // The flag is also set on a row without children, so a folder can be marked open before its
    // children are added.
    if (expanded) {
        d_->slots_[slot].flags |= kExpanded;
    } else {
        d_->slots_[slot].flags &= ~kExpanded;
    }
}

void DataSource::CollapseSelectedRows() {
    const std::vector<std::int64_t> rows = SelectedRows(false);
    // Goes from the bottom-most row to the top-most, because collapsing may remove the rows below
    // a folder. With folders at 2 and 5, removing two children of row 2 first would move the other
    // folder to 3, and index 5 would mean another row.
    for (std::size_t i = rows.size(); i-- > 0;) {
        if (isFolder(rows[i]) && RowExpanded(rows[i])) setRowExpanded(rows[i], false);
    }
}

// ---- Hidden rows ------------------------------------------------------------------------

void DataSource::HideSlot(std::uint32_t slot) {
    RowRecord& rec = d_->slots_[slot];
    // The early return keeps hiddenCount_ and the total in step with the flag: a row hidden twice
    // is taken off once. ShowSlot has the matching test.
    if ((rec.flags & kHidden) != 0) return;
    AdjustTotal(-HeightOfSlot(slot));
    d_->slots_[slot].flags |= kHidden;
    ++d_->hiddenCount_;
}

void DataSource::ShowSlot(std::uint32_t slot) {
    RowRecord& rec = d_->slots_[slot];
    if ((rec.flags & kHidden) == 0) return;
    AdjustTotal(HeightOfSlot(slot));
    d_->slots_[slot].flags &= ~kHidden;
    --d_->hiddenCount_;
}

// Hides a row and every descendant (rows already hidden stay hidden, and
// their descendants are hidden too).
void DataSource::HideSubtree(std::uint32_t slot) {
    std::vector<std::uint32_t> stack{slot};
    std::size_t steps = 0;
    // Each row is entered once in a sound tree, so the limit on steps matters only if the links
    // formed a ring.
    while (!stack.empty() && steps++ <= d_->slots_.size()) {
        const std::uint32_t s = stack.back();
        stack.pop_back();
        EnsureID(s);
        HideSlot(s);
        auto it = d_->rowAttributes_.children.find(d_->slots_[s].id);
        if (it == d_->rowAttributes_.children.end()) continue;
        for (std::uint32_t child : it->second.ids) {
            const std::uint32_t cs = SlotOfID(child);
            if (cs != kNoSlot) stack.push_back(cs);
        }
    }
}

bool DataSource::RowHidden(std::int64_t row, bool ignoreDragHiding) const {
    if (!InRowRange(row) || d_->hiddenCount_ == 0) return false;
    const std::uint32_t slot = SlotAt(row);
    EnsureID(slot);
    // The drag flag is set only on rows that were shown when they were picked up. A row hidden
    // before the drag therefore still reports as hidden, even when the caller asks to leave drag
    // hiding out.
    if (ignoreDragHiding && !d_->RowsHiddenForDrag_.empty() && HasFlag(slot, kHiddenForDrag)) return false;
    return HasFlag(slot, kHidden);
}

// The two directions differ: hiding takes the whole subtree, while showing brings back this one
// row and leaves its descendants as they are. SetExpanded is the way to show a folder's children.
void DataSource::setRowHidden(std::int64_t row, bool hidden) {
    if (!InRowRange(row)) return;
    const std::uint32_t slot = SlotAt(row);
    EnsureID(slot);
    if (hidden) {
        HideSubtree(slot);
    } else {
        ShowSlot(slot);
    }
}

// Sums the heights and adjusts the total once rather than for each row. The expanded flags stay as
// they were, so children of collapsed folders become visible too.
void DataSource::UnhideAllRows() {
    if (d_->hiddenCount_ == 0) return;
    std::int64_t added = 0;
    for (std::size_t i = 0; i < d_->rows_.size(); ++i) {
        const std::uint32_t slot = d_->rows_[i];
        if (HasFlag(slot, kHidden)) {
            added += HeightOfSlot(slot);
            d_->slots_[slot].flags &= ~kHidden;
        }
    }
    d_->hiddenCount_ = 0;
    AdjustTotal(added);
}

// ---- Row pictures, tags and spans -------------------------------------------------------------

fw::ObjectRef DataSource::RowPicture(std::int64_t row) const {
    if (!InRowRange(row)) return nullptr;
    auto it = d_->rowAttributes_.pictures.find(Rows(row));
    return it == d_->rowAttributes_.pictures.end() ? nullptr : it->second;
}

void DataSource::setRowPicture(std::int64_t row, fw::ObjectRef picture) {
    if (!InRowRange(row)) return;
    const std::uint32_t id = Rows(row);
    // Setting a null picture removes the entry. Entries are kept by row ID rather than index, so a
    // picture stays with its row when rows move.
    if (picture) {
        d_->rowAttributes_.pictures[id] = std::move(picture);
    } else {
        d_->rowAttributes_.pictures.erase(id);
    }
}

fw::Variant DataSource::RowTag(std::int64_t row) const {
    if (!InRowRange(row)) return fw::Variant();
    // The row gets its ID here as when the tags were kept by ID.
    Rows(row);
    return RowTagOfSlot(SlotAt(row));
}

void DataSource::setRowTag(std::int64_t row, const fw::Variant& tag) {
    if (!InRowRange(row)) return;
    Rows(row);
    TakeSourceTag(SlotAt(row), kSourceRowTag);
    d_->rowTags_.Set(SlotAt(row), tag);
}

std::int64_t DataSource::RowSpan(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row)) return 1;
    const std::uint64_t key = Make_cellKey(Rows(row), column);
    auto it = d_->cellAttributes_.rowSpans.find(key);
    return it == d_->cellAttributes_.rowSpans.end() ? 1 : it->second;
}

void DataSource::setRowSpan(std::int64_t row, std::int64_t column, std::int64_t span) {
    if (!InRowRange(row) || !InColumnRange(column)) return;
    const std::uint64_t key = KeyAt(row, column);
    // Only spans above 1 are stored; 1, 0 or a negative span removes the entry, and RowSpan
    // answers 1 when there is none. The flag set on the row is not taken back with the entry.
    if (span > 1) {
        d_->cellAttributes_.rowSpans[key] = span;
        d_->slots_[SlotAt(row)].flags |= kWithCellHeight;
    } else {
        d_->cellAttributes_.rowSpans.erase(key);
    }
}

// ---- Selection and the focused cell ---------------------------------------------------------------

bool DataSource::Selectable(std::int64_t row) const {
    if (!InRowRange(row)) return true;
    const std::uint32_t slot = SlotAt(row);
    EnsureID(slot);
    return !HasFlag(slot, kUnselectable);
}

void DataSource::setSelectable(std::int64_t row, bool b) {
    if (!InRowRange(row)) return;
    // A group row cannot be made selectable: whatever the caller asks for, the request turns into
    // false. Making a row unselectable does not deselect it if it is selected now.
    if (isGroup(row)) b = false;
    const std::uint32_t slot = SlotAt(row);
    EnsureID(slot);
    RowRecord& rec = d_->slots_[slot];
    if (b && (rec.flags & kUnselectable) != 0) {
        rec.flags &= ~kUnselectable;
        --d_->unselectableRowCount_;
    } else if (!b && (rec.flags & kUnselectable) == 0) {
        rec.flags |= kUnselectable;
        ++d_->unselectableRowCount_;
    }
}

bool DataSource::Selectable(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return true;
    // The set holds the exceptions, so a cell without an entry is selectable.
    return d_->cellAttributes_.unselectable.find(KeyAt(row, column)) == d_->cellAttributes_.unselectable.end();
}

void DataSource::setSelectable(std::int64_t row, std::int64_t column, bool b) {
    if (!InRowRange(row) || !InColumnRange(column)) return;
    const std::uint64_t key = KeyAt(row, column);
    if (b) {
        d_->cellAttributes_.unselectable.erase(key);
    } else {
        d_->cellAttributes_.unselectable.insert(key);
    }
}

bool DataSource::Selected(std::int64_t row) const {
    if (!InRowRange(row) || d_->selectedRowCount_ == 0) return false;
    const std::uint32_t slot = SlotAt(row);
    EnsureID(slot);
    return HasFlag(slot, kSelected);
}

void DataSource::setSelected(std::int64_t row, bool b) {
    // Selectable answers true for a row outside the range, so the range test on the next line is
    // still needed.
    if (b && !Selectable(row)) return;
    if (!InRowRange(row)) return;
    // Asking to select a group row deselects it instead.
    if (isGroup(row)) b = false;
    const std::uint32_t slot = SlotAt(row);
    EnsureID(slot);
    RowRecord& rec = d_->slots_[slot];
    if (b && (rec.flags & kSelected) == 0) {
        rec.flags |= kSelected;
        ++d_->selectedRowCount_;
        d_->selectionLog_.push_back(slot);
        // Deselecting leaves the slot in the log, and selecting it again adds a second entry, so
        // the log can outgrow the selection. It is compacted once it is clearly too long: with 10
        // rows selected, when it passes 2 * 10 + 64 = 84 entries.
        if (d_->selectionLog_.size() > 2 * static_cast<std::size_t>(d_->selectedRowCount_) + 64) CompactSelectionLog();
    } else if (!b && (rec.flags & kSelected) != 0) {
        rec.flags &= ~kSelected;
        --d_->selectedRowCount_;
    }
}

// Keeps in the log of selected slots only those selected now, each once.
void DataSource::CompactSelectionLog() const {
    // The log is rewritten in place: `out` never runs ahead of the entry being read. kVisited
    // marks slots already kept, which drops duplicates, and is cleared at the end because PickUp
    // uses the same flag and expects it to be off.
    std::size_t out = 0;
    for (std::uint32_t slot : d_->selectionLog_) {
        // The log may hold a slot number from before the slot list became shorter.
        if (slot >= d_->slots_.size()) continue;
        RowRecord& rec = d_->slots_[slot];
        if ((rec.flags & kSelected) == 0 || (rec.flags & kVisited) != 0) continue;
        rec.flags |= kVisited;
        d_->selectionLog_[out++] = slot;
    }
    d_->selectionLog_.resize(out);
    for (std::uint32_t slot : d_->selectionLog_) d_->slots_[slot].flags &= ~kVisited;
}

bool DataSource::Selected(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column) || d_->cellAttributes_.selected.empty()) return false;
    return d_->cellAttributes_.selected.find(KeyAt(row, column)) != d_->cellAttributes_.selected.end();
}

void DataSource::setSelected(std::int64_t row, std::int64_t column, bool b) {
    if (b && !Selectable(row, column)) return;
    if (!InRowRange(row) || !InColumnRange(column)) return;
    const std::uint64_t key = KeyAt(row, column);
    if (b) {
        d_->cellAttributes_.selected.insert(key);
    } else {
        d_->cellAttributes_.selected.erase(key);
    }
}

void DataSource::ClearSelections() {
    d_->cellAttributes_.selected.clear();
    // Going through the log is enough, since setSelected enters each row it selects there. Stale
    // or repeated entries do no harm, as clearing a flag twice changes nothing.
    for (std::uint32_t slot : d_->selectionLog_) {
        if (slot < d_->slots_.size()) d_->slots_[slot].flags &= ~kSelected;
    }
    d_->selectionLog_.clear();
    d_->selectedRowCount_ = 0;
}

std::vector<fw::PairRef> DataSource::SelectedCells() const {
    std::vector<fw::PairRef> cells;
    cells.reserve(d_->cellAttributes_.selected.size());
    for (std::uint64_t key : d_->cellAttributes_.selected) {
        // The low 32 bits of a key hold the row ID and the bits above them the column ID:
        // 0x0000000200000005 is row ID 5 and column ID 2. As keys hold IDs, a selected cell
        // follows its row when rows move, and the index is looked up only here.
        const std::int64_t row = RowByID(static_cast<std::uint32_t>(key & 0xFFFFFFFFu));
        const std::int64_t column = ColumnByID(static_cast<std::int64_t>(key >> 32));
        cells.push_back(std::make_shared<fw::Pair>(fw::Variant(row), fw::Variant(column)));
    }
    return cells;
}

std::vector<std::int64_t> DataSource::SelectedRows(bool withDescendants) const {
    std::vector<std::int64_t> result;
    if (d_->selectedRowCount_ == 0) return result;
    // Row ranges [first, last], each a selected row and, with the flag, its
    // descendants; merged at the end.
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    auto addRange = [&](std::int64_t index, std::uint32_t slot) {
        const RowRecord& rec = d_->slots_[slot];
        // The range rests on a folder's descendants standing directly below it: a folder at index
        // 4 with a count of 3 covers rows 4 to 7.
        const std::int64_t deep = withDescendants && (rec.flags & kFolder) != 0 ? rec.deep : 0;
        ranges.emplace_back(index, index + deep);
    };
    // With 1000 rows, 125 selected ones are enough for the full pass (125 * 8 = 1000); with 124
    // the log is used.
    if (static_cast<std::size_t>(d_->selectedRowCount_) * 8 >= d_->rows_.size()) {
        // Many selected: one pass over the rows gives them in order.
        d_->rows_.forEach([&](std::size_t index, std::uint32_t slot) {
            if ((d_->slots_[slot].flags & kSelected) != 0) addRange(static_cast<std::int64_t>(index), slot);
        });
    } else {
        CompactSelectionLog();
        for (std::uint32_t slot : d_->selectionLog_) {
            const std::int64_t index = IndexOfSlot(slot);
            if (index >= 0) addRange(index, slot);
        }
        // The log holds rows in the order in which they were selected, while the merge below needs
        // the ranges by rising index.
        std::sort(ranges.begin(), ranges.end());
    }
    const std::int64_t last = static_cast<std::int64_t>(d_->rows_.size()) - 1;
    std::int64_t next = 0;  // the first index not yet written
    for (auto [first, end] : ranges) {
        end = std::min(end, last);
        // Starting at `next` keeps rows from being written twice. Ranges [2,5], [4,4] and [7,8]
        // give 2, 3, 4, 5, then nothing for the second because next is already 6, then 7 and 8.
        for (std::int64_t i = std::max(first, next); i <= end; ++i) result.push_back(i);
        next = std::max(next, end + 1);
    }
    return result;
}

std::int64_t DataSource::SelectionCount() const {
    // The larger of the two counts, not their sum: 3 selected cells and 2 selected rows give 3.
    return std::max(static_cast<std::int64_t>(d_->cellAttributes_.selected.size()), d_->selectedRowCount_);
}

fw::PairRef DataSource::FocusedCell() const {
    // While mcount is not -1, the caller gets back the very pair that setFocusedCell stored.
    // Otherwise the pair is built anew from the cell key, so its indices are those of the moment,
    // and null is returned once the row or column is no longer found.
    if (d_->mcount != -1) return d_->mFocusedCellPair;
    if (d_->mFocusedCell == kNoCellKey) return nullptr;
    const std::int64_t row = RowByID(static_cast<std::uint32_t>(d_->mFocusedCell & 0xFFFFFFFFu));
    const std::int64_t column = ColumnByID(static_cast<std::int64_t>(d_->mFocusedCell >> 32));
    if (row < 0 || column < 0) return nullptr;
    return std::make_shared<fw::Pair>(fw::Variant(row), fw::Variant(column));
}

void DataSource::setFocusedCell(const fw::PairRef& cell) {
    if (d_->mcount != -1) {
        d_->mFocusedCellPair = cell;
        return;
    }
    // Anything that is not a pair of numbers inside the row and column ranges, including a null
    // pair, clears the focus.
    if (cell && cell->Left.IsNumeric() && cell->Right.IsNumeric()) {
        const std::int64_t row = cell->Left.AsInt64();
        const std::int64_t column = cell->Right.AsInt64();
        if (InRowRange(row) && InColumnRange(column)) {
            d_->mFocusedCell = KeyAt(row, column);
            return;
        }
    }
    d_->mFocusedCell = kNoCellKey;
}

// ---- Picking rows up and dropping them -------------------------------------------------------------

// Ends the lists of the previous pick-up.
void DataSource::EndPickUpLists() {
    // The flags are cleared through the lists, so the lists may be emptied only afterwards. Rows
    // that are still hidden stay so: showing them is the work of InsertPickedUpRowsAt and
    // CancelRowPickup.
    for (std::int64_t id : d_->PickedUpRows_) {
        const std::uint32_t slot = SlotOfID(static_cast<std::uint32_t>(id));
        if (slot != kNoSlot) d_->slots_[slot].flags &= ~kPickedUp;
    }
    for (std::int64_t id : d_->RowsHiddenForDrag_) {
        const std::uint32_t slot = SlotOfID(static_cast<std::uint32_t>(id));
        if (slot != kNoSlot) d_->slots_[slot].flags &= ~kHiddenForDrag;
    }
    d_->PickedUpRows_.clear();
    d_->RowsHiddenForDrag_.clear();
}

// Picks up the given rows and every descendant of theirs (so that a folder
// never leaves its children behind), recording them from the bottom-most row
// to the top-most and hiding each that was shown.
void DataSource::PickUp(std::vector<std::int64_t> rows, bool group) {
    std::vector<std::uint32_t> slotList;
    for (std::int64_t row : rows) {
        if (!InRowRange(row)) continue;
        const std::uint32_t slot = SlotAt(row);
        if (HasFlag(slot, kVisited)) continue;
        d_->slots_[slot].flags |= kVisited;
        slotList.push_back(slot);
    }
    // Runs by index because slotList grows inside the loop, which could leave an iterator
    // dangling. A row reached both by itself and through its folder is kept once, thanks to
    // kVisited.
    for (std::size_t i = 0; i < slotList.size(); ++i) {
        std::vector<std::uint32_t> below;
        CollectSubtree(slotList[i], below);
        for (std::uint32_t s : below) {
            if (HasFlag(s, kVisited)) continue;
            d_->slots_[s].flags |= kVisited;
            slotList.push_back(s);
        }
    }
    std::vector<std::pair<std::int64_t, std::uint32_t>> ordered;
    ordered.reserve(slotList.size());
    for (std::uint32_t s : slotList) {
        d_->slots_[s].flags &= ~kVisited;
        ordered.emplace_back(IndexOfSlot(s), s);
    }
    std::sort(ordered.begin(), ordered.end());
    d_->PickedUpRows_.reserve(ordered.size());
    // Rows 3, 4 and 5 are recorded as 5, 4, 3. InsertPickedUpRowsAt relies on this order: it reads
    // the list backwards and takes the last entry as the top-most row.
    for (std::size_t k = ordered.size(); k-- > 0;) {
        const std::uint32_t slot = ordered[k].second;
        const std::uint32_t id = EnsureID(slot);
        d_->PickedUpRows_.push_back(id);
        d_->slots_[slot].flags |= kPickedUp;
        // Only rows that were shown enter RowsHiddenForDrag_, so a drop or a cancel does not
        // reveal rows that were hidden before the drag.
        if (!HasFlag(slot, kHidden)) {
            d_->RowsHiddenForDrag_.push_back(id);
            d_->slots_[slot].flags |= kHiddenForDrag;
            // Every descendant is picked up too and was looked at before this
            // row, so hiding the row alone hides the whole subtree.
            HideSlot(slot);
        }
    }
    PickedUpGroup = group;
}

void DataSource::pickUpRow(std::int64_t row) {
    EndPickUpLists();
    Rows(row);
    PickUp({row}, false);
}

void DataSource::pickUpSelectedRows() {
    EndPickUpLists();
    PickUp(SelectedRows(true), false);
}

void DataSource::pickUpGroup(std::int64_t row) {
    EndPickUpLists();
    Rows(row);
    // With the group mark set, ParentForDropAtRow answers -1, so a dropped group is not placed
    // inside a folder.
    PickUp({row}, true);
}

// Whether the row is picked up or lies under a picked-up row.
bool DataSource::InPickedSubtree(std::uint32_t slot) const {
    std::size_t steps = 0;
    while (slot != kNoSlot && steps++ <= d_->slots_.size()) {
        if ((d_->slots_[slot].flags & kPickedUp) != 0) return true;
        const std::uint32_t parent = d_->slots_[slot].parent;
        slot = parent == 0 ? kNoSlot : SlotOfID(parent);
    }
    return false;
}

// The folder a drop lands in when the row above the drop place is q: q itself
// when it is an expanded folder, else q's parent; a folder that is being
// dragged (or lies inside a dragged row) gives way to its nearest ancestor
// that is not, so that no row becomes its own ancestor.
std::int64_t DataSource::DropParentFor(std::int64_t q) const {
    std::uint32_t slot = SlotAt(q);
    std::uint32_t target;
    if (HasFlag(slot, kFolder) && HasFlag(slot, kExpanded)) {
        target = slot;
    } else {
        const std::uint32_t parent = d_->slots_[slot].parent;
        target = parent == 0 ? kNoSlot : SlotOfID(parent);
    }
    // Climbs on while the candidate is itself being moved; -1 in the end means the drop goes to
    // the top level.
    while (target != kNoSlot && InPickedSubtree(target)) {
        const std::uint32_t parent = d_->slots_[target].parent;
        target = parent == 0 ? kNoSlot : SlotOfID(parent);
    }
    return target == kNoSlot ? -1 : IndexOfSlot(target);
}

std::int64_t DataSource::ParentForDropAtRow(std::int64_t p) const {
    if (PickedUpGroup) return -1;
    const std::int64_t n = static_cast<std::int64_t>(d_->rows_.size());
    // A drop before the first row or past the last one has no folder to land in and goes to the
    // top level.
    if (p < 1 || p >= n) return -1;
    std::int64_t r = p;
    while (r > 0) {
        const std::uint32_t slot = SlotAt(r);
        if (!HasFlag(slot, kHidden) && !HasFlag(slot, kPickedUp)) break;
        --r;
    }
    // The row above the drop place is the nearest shown row: a row hidden
    // inside a collapsed folder never takes the drop.
    std::int64_t q = r - 1;
    // Suppose row 6 is shown and rows 4 and 5 are hidden in the collapsed folder 3. A drop at 6
    // then makes q 3, and as that folder is not expanded, DropParentFor picks the parent of row 3
    // rather than row 3 itself.
    while (q >= 0) {
        const std::uint32_t slot = SlotAt(q);
        if (!HasFlag(slot, kHidden) && !HasFlag(slot, kPickedUp)) break;
        --q;
    }
    if (q < 0) return -1;
    return DropParentFor(q);
}

// Finds the new parent, relinks the picked-up rows, moves them in the row list and shows them
// again, in that order. Returns the new index of the top-most moved row, or -1 for a negative
// place or when nothing is picked up. Without `reparent` or a fitting folder, the top rows of the
// dragged subtrees end without a parent.
std::int64_t DataSource::InsertPickedUpRowsAt(std::int64_t p, bool reparent) {
    if (p < 0) return -1;
    std::uint32_t target = kNoSlot;
    if (p >= 1 && reparent) {
        // The folder is looked up while links and indices are still those of before the move, and
        // is kept as a slot because its index may change when rows are taken out.
        const std::int64_t f = ParentForDropAtRow(p);
        if (f >= 0) {
            target = SlotAt(f);
            EnsureID(target);
        }
    }
    if (d_->PickedUpRows_.empty()) return -1;

    // The moved rows, top-most first.
    std::vector<std::uint32_t> moved;
    moved.reserve(d_->PickedUpRows_.size());
    for (std::size_t k = d_->PickedUpRows_.size(); k-- > 0;) {
        const std::uint32_t slot = SlotOfID(static_cast<std::uint32_t>(d_->PickedUpRows_[k]));
        if (slot != kNoSlot) moved.push_back(slot);
    }
    std::size_t place = 0;
    if (d_->mcount == -1) {
        const std::size_t n = d_->rows_.size();
        place = static_cast<std::size_t>(std::min<std::int64_t>(p, static_cast<std::int64_t>(n)));
        while (place < n && HasFlag(d_->rows_[place], kHidden)) ++place;
        // Moved rows standing before the place will be gone when it is used. With rows 2 and 3
        // picked up and a drop at 6, `before` is 2 and the place becomes 4. A row that is not in
        // the list has index -1, which turns into a huge unsigned number and is not counted.
        std::size_t before = 0;
        for (std::uint32_t slot : moved) {
            if (static_cast<std::size_t>(IndexOfSlot(slot)) < place) ++before;
        }
        place -= before;
    }

    // New parents, top-most row first so that depths follow their parents.
    for (std::uint32_t slot : moved) {
        const std::uint32_t parent = d_->slots_[slot].parent;
        const std::uint32_t parentSlot = parent == 0 ? kNoSlot : SlotOfID(parent);
        // A row whose parent moves too keeps that parent. It is linked again all the same, so that
        // it takes its depth from the parent, which was handled before it and has its new depth by
        // now.
        if (parentSlot != kNoSlot && HasFlag(parentSlot, kPickedUp)) {
            Unlink(slot, true);
            Link(slot, parentSlot);
        } else {
            Unlink(slot, true);
            if (target != kNoSlot) Link(slot, target);
        }
    }

    if (d_->mcount == -1) {
        // Take the rows out in one pass and put them back, in their order,
        // at the first place at or after the drop place that keeps every
        // folder's descendants directly below it.
        std::sort(moved.begin(), moved.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return IndexOfSlot(a) < IndexOfSlot(b); });
        std::size_t first = d_->rows_.size();
        // The lowest index that changes must be found while the moved rows are still in the list;
        // positions from there on are out of date after the removal.
        for (std::uint32_t slot : moved) first = std::min(first, static_cast<std::size_t>(IndexOfSlot(slot)));
        d_->rows_.retain([&](std::uint32_t slot) { return (d_->slots_[slot].flags & kPickedUp) == 0; });
        InvalidatePositionsFrom(first, moved.size());
        const std::size_t n = d_->rows_.size();
        place = std::min(place, n);
        if (target != kNoSlot) {
            const std::int64_t t = IndexOfSlot(target);
            // With the target at 3, a count of 5 and 2 moved rows, blockEnd is 3 + 5 - 2 = 6, the
            // target's last remaining descendant. The place is then held between 4, directly below
            // the target, and 7, directly after its block.
            const std::size_t blockEnd = static_cast<std::size_t>(t) + DeepChildCount(t) - moved.size();
            // The moved rows are linked already: the block of the target in the
            // list without them ends moved.size() rows earlier than its count says.
            place = std::clamp(place, static_cast<std::size_t>(t) + 1, blockEnd + 1);
            // The place moves down until it stands before a direct child of the target or past the
            // end of its block. Stopping at a deeper row would split the descendants of a folder
            // inside the block.
            const std::uint32_t targetID = d_->slots_[target].id;
            while (place <= blockEnd && place < n && d_->slots_[d_->rows_[place]].parent != targetID) ++place;
        } else {
            while (place < n && d_->slots_[d_->rows_[place]].parent != 0) ++place;
        }
        d_->rows_.insert(place, moved.data(), moved.size());
        // The rows may have moved up, with `place` above `first`, or down, so the lower of the two
        // is where indices start to change. The positions of the moved rows are known exactly and
        // are written afterwards; done the other way round, the invalidation would cover them
        // again.
        InvalidatePositionsFrom(std::min(first, place), moved.size());
        for (std::size_t k = 0; k < moved.size(); ++k) d_->slots_[moved[k]].position = static_cast<std::uint32_t>(place + k);
    }

    // Only rows that the pick-up itself hid are shown. The list is not emptied here; the next
    // pick-up does that in EndPickUpLists.
    for (std::int64_t id : d_->RowsHiddenForDrag_) {
        const std::uint32_t slot = SlotOfID(static_cast<std::uint32_t>(id));
        if (slot != kNoSlot && IndexOfSlot(slot) >= 0) ShowSlot(slot);
    }
    // The last entry is the top-most row. Its index is read before the list is cleared.
    const std::int64_t answer = RowByID(static_cast<std::uint32_t>(d_->PickedUpRows_.back()));
    for (std::int64_t id : d_->PickedUpRows_) {
        const std::uint32_t slot = SlotOfID(static_cast<std::uint32_t>(id));
        if (slot != kNoSlot) d_->slots_[slot].flags &= ~kPickedUp;
    }
    d_->PickedUpRows_.clear();
    return answer;
}

// Picking up changes neither links nor the order of the rows, so showing the hidden rows and
// dropping the marks is all it takes to go back. ShowSlot ignores rows that are already shown.
void DataSource::CancelRowPickup(bool /*unused*/) {
    for (std::int64_t id : d_->RowsHiddenForDrag_) {
        const std::uint32_t slot = SlotOfID(static_cast<std::uint32_t>(id));
        if (slot != kNoSlot) ShowSlot(slot);
    }
    for (std::int64_t id : d_->PickedUpRows_) {
        const std::uint32_t slot = SlotOfID(static_cast<std::uint32_t>(id));
        if (slot != kNoSlot) d_->slots_[slot].flags &= ~kPickedUp;
    }
    d_->PickedUpRows_.clear();
}

void DataSource::RemovePickedUpRows() {
    std::vector<std::uint32_t> doomed;
    // The list already holds every descendant of the picked-up rows, so the subtrees need not be
    // collected again. IDs whose row is gone are passed over.
    for (std::int64_t id : d_->PickedUpRows_) {
        const std::uint32_t slot = SlotOfID(static_cast<std::uint32_t>(id));
        if (slot != kNoSlot) doomed.push_back(slot);
    }
    RemoveSlots(doomed, true);
}

}  // namespace ZarvoDataView::Internal
