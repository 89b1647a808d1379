/*
 * Keeps the rows as a plain vector of IDs and holds the rest, such as parents, depths, heights and
 * cell text, in dictionaries keyed by ID, so that a row can move without its data being touched.
 * Methods mostly take row positions, turn them into IDs with Rows and come back with RowByID.
 * SetParent records links but does not place rows; the adding methods put a child's ID directly
 * below its parent's other descendants, which SelectedRows relies on. Adding, hiding and removing
 * rows also adjust a running height total. A drag starts in PickUpList and ends in
 * InsertPickedUpRowsAt, CancelRowPickup or RemovePickedUpRows.
 */
#pragma once
// A literal, deliberately naive transcription of the data store's row
// operations (row IDs with the checked reverse-lookup cache, tree links in
// ID-keyed dictionaries, recursive descendant counts, row-by-row removal,
// hiding, expanding, selection and drag pick-up with the all-ones marker), as
// the reference that the store's scalable structures are compared with on
// random trees. One column, plain values; no virtual count.

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace reference {

// A dictionary that keeps its keys in the order they were first added.
template <class V>
class OrderedDict {
public:
    bool Has(std::uint32_t k) const { return map_.count(k) != 0; }
    // A missing key is appended to the order and gets a default value, so even a read through this
    // operator adds an entry. Code that must not add one uses Has and At.
    V& operator[](std::uint32_t k) {
        if (!Has(k)) keys_.push_back(k);
        return map_[k];
    }
    const V& At(std::uint32_t k) const { return map_.at(k); }
    // The key leaves the order too, so a key that is removed and added again moves to the end.
    void Remove(std::uint32_t k) {
        if (map_.erase(k) != 0) keys_.erase(std::find(keys_.begin(), keys_.end(), k));
    }
    // This is a reference to the live list, so a loop that may add or remove keys has to work on a
    // copy, as SetRowExpanded does.
    const std::vector<std::uint32_t>& Keys() const { return keys_; }
    std::size_t Count() const { return keys_.size(); }
    void Clear() {
        map_.clear();
        keys_.clear();
    }

private:
    std::map<std::uint32_t, V> map_;
    std::vector<std::uint32_t> keys_;
};

class Store {
public:
    // Stands in RowIDs for a slot whose row has been taken away but not yet erased. It is also the
    // lookup key RowParent uses for a row without a parent.
    static constexpr std::uint32_t kMarker = 0xFFFFFFFFu;

    std::vector<std::uint32_t> RowIDs;
    // Maps an ID to its last known row, or to -1 if it was not found. Entries may be stale, so
    // RowByID checks them before use.
    std::map<std::uint32_t, std::int64_t> dIDReverseLookup;
    OrderedDict<std::uint32_t> dRowParents;
    OrderedDict<OrderedDict<bool>> dRowChildren;
    OrderedDict<std::int64_t> dRowDepths;
    // For folders, hidden rows and selected rows the presence of the key is what counts. In
    // dRowsExpanded the value counts as well, since collapsing stores false instead of removing
    // the key.
    OrderedDict<bool> dFolderRows, dGroupRows, dRowsExpanded, dRowsHidden, dSelectedRows;
    OrderedDict<std::int64_t> dRowHeights;
    OrderedDict<std::string> dCellVals;  // one column: keyed by row ID
    std::uint32_t LastID = 0;
    std::int64_t mTotalRowsHeight = 0, mDefaultRowHeight = 20;
    // ChildrenPersist makes SetRowExpanded hide and show children instead of removing them.
    // iHierarchical makes RemoveRow take the children along.
    bool ChildrenPersist = false, iHierarchical = false, PickedUpGroup = false;
    // CurrentParent is a row position, not an ID; -1 makes AddRow append at the end of the list
    // without a parent.
    std::int64_t CurrentParent = -1, LastIndex = 0;
    // Both hold row IDs, not positions, despite the names, so they stay valid while rows are
    // shifted during a drop.
    std::vector<std::int64_t> PickedUpRows, RowsHiddenForDrag;

    std::int64_t Count() const { return static_cast<std::int64_t>(RowIDs.size()); }
    std::uint32_t GetUniqueRowID() { return ++LastID; }
    // An ID of 0 means "none given yet" and is replaced on first access. IDs are counted up from
    // 1, so 0 is free for this. A position outside the list throws, because of at().
    std::uint32_t Rows(std::int64_t i) {
        if (RowIDs.at(static_cast<std::size_t>(i)) == 0) RowIDs[static_cast<std::size_t>(i)] = GetUniqueRowID();
        return RowIDs[static_cast<std::size_t>(i)];
    }
    bool InRange(std::int64_t r) const { return r >= 0 && r < Count(); }

    std::int64_t RowByID(std::uint32_t id) {
        std::int64_t cached = dIDReverseLookup.count(id) ? dIDReverseLookup[id] : -1;
        // A cached row is trusted only if it still lies in the list and still carries this ID;
        // otherwise the list is scanned from the top and the entry is renewed.
        if (cached >= 0 && cached < Count() && Rows(cached) == id) return cached;
        std::int64_t found = -1;
        for (std::size_t i = 0; i < RowIDs.size(); ++i) {
            if (RowIDs[i] == id) {
                found = static_cast<std::int64_t>(i);
                break;
            }
        }
        dIDReverseLookup[id] = found;
        return found;
    }

    // ---- Tree ----
    void SetParent(std::int64_t childID, std::int64_t parentID) {
        const auto c = static_cast<std::uint32_t>(childID);
        if (parentID == -1) {
            dRowParents.Remove(c);
            return;
        }
        const auto p = static_cast<std::uint32_t>(parentID);
        // The child is listed under its parent even if the parent has no row at this moment; the
        // link from child to parent is stored only if it has one.
        dRowChildren[p][c] = true;
        dFolderRows[p] = true;
        // A parent without a stored depth counts as depth 0, so its child gets 1 and a grandchild
        // 2. The depth is worked out once, here, so a parent must be linked before its children.
        dRowDepths[c] = (dRowDepths.Has(p) ? dRowDepths.At(p) : 0) + 1;
        if (RowByID(p) >= 0) {
            dRowParents[c] = p;
        } else {
            dRowParents.Remove(c);
        }
    }
    void RemoveFromParent(std::uint32_t id) {
        if (!dRowParents.Has(id)) return;
        // The parent's ID is copied first because the entry it comes from is removed below.
        const std::uint32_t p = dRowParents.At(id);
        if (dRowChildren.Has(p)) dRowChildren[p].Remove(id);
        dRowDepths.Remove(id);
        dRowParents.Remove(id);
    }
    bool isFolder(std::int64_t r) {
        if (!InRange(r) || dFolderRows.Count() == 0) return false;
        return dFolderRows.Has(Rows(r));
    }
    std::int64_t ChildCount(std::int64_t r) {
        if (!InRange(r) || !isFolder(r)) return 0;
        const std::uint32_t id = Rows(r);
        return dRowChildren.Has(id) ? static_cast<std::int64_t>(dRowChildren.At(id).Count()) : 0;
    }
    std::int64_t DeepChildCount(std::int64_t r) {
        if (!InRange(r) || !isFolder(r)) return 0;
        std::int64_t c = ChildCount(r);
        if (c == 0) return 0;
        // Each child adds itself through ChildCount and its own descendants through the recursion.
        // Two children, one of which has three children, give 2 + 3 = 5. A child whose ID has no
        // row yet still counts as one, since RowByID gives -1 and the recursion then returns 0.
        for (std::uint32_t child : dRowChildren.At(Rows(r)).Keys()) c += DeepChildCount(RowByID(child));
        return c;
    }
    std::int64_t RowParent(std::int64_t r) {
        if (!InRange(r)) return -1;
        const std::uint32_t id = Rows(r);
        // A row without a parent looks up the marker, which no row carries outside a drop or
        // removal in progress, so the answer is -1.
        const std::uint32_t p = dRowParents.Has(id) ? dRowParents.At(id) : kMarker;
        return RowByID(p);
    }
    std::int64_t RowDepth(std::int64_t r) {
        if (!InRange(r)) return 0;
        const std::uint32_t id = Rows(r);
        return dRowDepths.Has(id) ? dRowDepths.At(id) : 0;
    }

    // ---- Heights and hiding ----
    // Set once the stored 0 was read as "unset" while rows were shown or
    // hidden: from then on the reference's total is no longer the sum of the
    // visible rows.
    bool readZeroAsUnset = false;
    std::int64_t TotalRowsHeight() {
        if (mTotalRowsHeight == 0 && Count() >= 1) {
            readZeroAsUnset = true;
            return Count() * mDefaultRowHeight;
        }
        return mTotalRowsHeight;
    }
    std::int64_t OwnHeight(std::uint32_t id) const { return dRowHeights.Has(id) ? dRowHeights.At(id) : mDefaultRowHeight; }
    std::int64_t RowHeight(std::int64_t r) {
        if ((dRowHeights.Count() == 0 && dRowsHidden.Count() == 0) || !InRange(r)) return mDefaultRowHeight;
        return OwnHeight(Rows(r));
    }
    void SetRowHeight(std::int64_t r, std::int64_t h) {
        // Giving the default height to a row without a height of its own changes nothing, and no
        // entry is made for it.
        if (h == mDefaultRowHeight && (!InRange(r) || !dRowHeights.Has(Rows(r)))) return;
        const std::uint32_t id = Rows(r);
        // The total must be changed before the new height is stored, while OwnHeight still returns
        // the old one: three rows of 20 make 60, and setting one to 35 gives 60 - 20 + 35 = 75.
        // Hidden rows are not part of the total, so for them only the height is stored.
        if (!RowHidden(r, false)) mTotalRowsHeight = TotalRowsHeight() - OwnHeight(id) + h;
        dRowHeights[id] = h;
    }
    bool RowHidden(std::int64_t r, bool drag) {
        if (!InRange(r) || dRowsHidden.Count() == 0) return false;
        const std::uint32_t id = Rows(r);
        // With drag set, rows that were hidden merely because they were picked up are reported as
        // visible.
        if (drag && !RowsHiddenForDrag.empty() &&
            std::find(RowsHiddenForDrag.begin(), RowsHiddenForDrag.end(), id) != RowsHiddenForDrag.end()) {
            return false;
        }
        return dRowsHidden.Has(id);
    }
    void SetRowHidden(std::int64_t r, bool hidden) {
        if (!InRange(r)) return;
        const std::uint32_t id = Rows(r);
        if (!hidden) {
            // The height is added back only if the row really was hidden, so showing a row twice
            // does not count it twice. Showing does not reach down to the children; SetRowExpanded
            // decides about those.
            if (dRowsHidden.Has(id)) {
                mTotalRowsHeight = TotalRowsHeight() + OwnHeight(id);
                dRowsHidden.Remove(id);
            }
            return;
        }
        if (!dRowsHidden.Has(id)) mTotalRowsHeight = TotalRowsHeight() - OwnHeight(id);
        dRowsHidden[id] = true;
        // Hiding goes down the whole subtree, and descendants that are hidden already do not
        // reduce the total again.
        if (dRowChildren.Has(id)) {
            const std::vector<std::uint32_t> keys = dRowChildren.At(id).Keys();
            for (std::uint32_t child : keys) SetRowHidden(RowByID(child), true);
        }
    }
    void UnhideAllRows() {
        for (std::uint32_t id : RowIDs) {
            // Adds to the stored field directly, without the reading of 0 as "unset" that
            // TotalRowsHeight applies.
            if (dRowsHidden.Has(id)) mTotalRowsHeight += OwnHeight(id);
        }
        dRowsHidden.Clear();
    }
    bool RowExpanded(std::int64_t r) {
        if (!InRange(r)) return false;
        const std::uint32_t id = Rows(r);
        return dRowsExpanded.Has(id) && dRowsExpanded.At(id);
    }
    void SetRowExpanded(std::int64_t r, bool expanded) {
        if (!InRange(r)) return;
        const std::uint32_t id = Rows(r);
        if (dRowChildren.Has(id)) {
            // The children are copied because RemoveRow takes them out of dRowChildren during the
            // loop. They are then handled from the highest ID to the lowest.
            std::vector<std::uint32_t> kids = dRowChildren.At(id).Keys();
            std::sort(kids.begin(), kids.end());
            for (std::size_t k = kids.size(); k-- > 0;) {
                const std::int64_t child = RowByID(kids[k]);
                // Without ChildrenPersist the children are removed on expanding as well as on
                // collapsing, so an expanded folder starts out empty and has to be filled again.
                if (!ChildrenPersist) {
                    RemoveRow(child);
                } else if (expanded) {
                    SetRowHidden(child, false);
                    // Applying a subfolder's own state again shows its children if it was expanded
                    // and keeps them hidden if it was collapsed.
                    if (isFolder(child)) SetRowExpanded(child, RowExpanded(child));
                } else {
                    SetRowHidden(child, true);
                }
            }
        }
        dRowsExpanded[id] = expanded;
    }

    // ---- Adding, inserting, removing ----
    void AddRow(const std::string& value) {
        const std::uint32_t id = GetUniqueRowID();
        mTotalRowsHeight += mDefaultRowHeight;
        if (!value.empty()) dCellVals[id] = value;
        if (CurrentParent >= 0) {
            const std::int64_t p = CurrentParent;
            SetParent(id, Rows(p));
            // SetParent has already counted the new child, so no + 1 is needed: a parent at row 2
            // with three descendants now counts four, and the row goes in at 2 + 4 = 6, just after
            // row 5.
            const std::int64_t index = p + DeepChildCount(p);
            RowIDs.insert(RowIDs.begin() + index, id);
            LastIndex = index;
        } else {
            RowIDs.push_back(id);
            LastIndex = Count() - 1;
        }
    }
    void AddChildRow(std::int64_t parentRow, const std::string& value) {
        const std::uint32_t id = GetUniqueRowID();
        mTotalRowsHeight += mDefaultRowHeight;
        if (!value.empty()) dCellVals[id] = value;
        SetParent(id, Rows(parentRow));
        const std::int64_t index = parentRow + DeepChildCount(parentRow);
        RowIDs.insert(RowIDs.begin() + index, id);
        LastIndex = index;
        // A child added under a collapsed parent has to start hidden, or it would show below a
        // closed folder.
        if (ChildrenPersist) SetRowHidden(LastIndex, !RowExpanded(parentRow));
    }
    void InsertRow(std::int64_t index, const std::string& value) {
        // An index past the end is passed to AddRow, which follows CurrentParent. An index equal
        // to Count() is still inserted here, as the last row and without a parent.
        if (index > Count()) {
            AddRow(value);
            return;
        }
        dIDReverseLookup.clear();
        const std::uint32_t id = GetUniqueRowID();
        mTotalRowsHeight += mDefaultRowHeight;
        if (!value.empty()) dCellVals[id] = value;
        RowIDs.insert(RowIDs.begin() + index, id);
        LastIndex = index;
    }
    std::vector<std::uint32_t> InsertRows(std::int64_t index, const std::vector<std::string>& texts) {
        const std::size_t n = texts.size();
        std::vector<std::uint32_t> ids(n, 0);
        dIDReverseLookup.clear();
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t id = GetUniqueRowID();
            mTotalRowsHeight += mDefaultRowHeight;
            ids[k] = id;
            if (!texts[k].empty()) dCellVals[id] = texts[k];
        }
        const std::int64_t m = Count() - 1;
        RowIDs.resize(RowIDs.size() + n);
        // Rows are shifted from the bottom up so that no ID is overwritten before it has been
        // moved. With five rows, index 2 and two texts, rows 4, 3, 2 go to 6, 5, 4, and the new
        // IDs fill 2 and 3. The index has to lie between 0 and Count().
        for (std::int64_t j = m; j >= index; --j) RowIDs[static_cast<std::size_t>(j) + n] = Rows(j);
        for (std::size_t i = 0; i < n; ++i) RowIDs[static_cast<std::size_t>(index) + i] = ids[i];
        LastIndex = index + static_cast<std::int64_t>(n) - 1;
        return ids;
    }
    void AddRows(const std::vector<std::string>& texts) {
        if (CurrentParent < 0) {
            for (const std::string& t : texts) AddRow(t);
            return;
        }
        const std::int64_t p = CurrentParent;
        // Unlike in AddRow, the rows are inserted before they are linked, so the descendant count
        // does not include them yet and the + 1 is needed. The parent's position p stays valid
        // because the insertion is below it.
        const std::vector<std::uint32_t> ids = InsertRows(p + DeepChildCount(p) + 1, texts);
        const std::uint32_t pid = Rows(p);
        for (std::uint32_t id : ids) {
            SetParent(id, pid);
            LastIndex = RowByID(id);
        }
    }
    void RemoveRow(std::int64_t r) {
        if (!InRange(r)) return;
        const std::uint32_t id = Rows(r);
        dCellVals.Remove(id);
        dSelectedRows.Remove(id);
        dFolderRows.Remove(id);
        if (iHierarchical) {
            for (std::int64_t i = Count() - 1; i >= 0; --i) {
                // One recursive call can remove several rows, so i may be past the new end of the
                // list.
                if (i >= Count() || i == RowByID(id)) continue;
                const std::uint32_t other = Rows(i);
                // The 64-bit type keeps -1 for "no parent" apart from all 32-bit IDs in the
                // comparison below.
                const std::int64_t parent = dRowParents.Has(other) ? dRowParents.At(other) : -1;
                if (parent == id) RemoveRow(i);
            }
        }
        RemoveFromParent(id);
        // The position is looked up again because the recursion may have shifted the row since r
        // was passed in.
        const std::int64_t at = RowByID(id);
        RowIDs.erase(RowIDs.begin() + at);
        // The height has to be read before its entry is removed in the next line. A hidden row has
        // already left the total.
        if (!dRowsHidden.Has(id)) mTotalRowsHeight = TotalRowsHeight() - OwnHeight(id);
        dRowHeights.Remove(id);
        dIDReverseLookup.clear();
    }

    // ---- Selection ----
    void SetSelected(std::int64_t r, bool b) {
        if (!InRange(r)) return;
        const std::uint32_t id = Rows(r);
        dIDReverseLookup[id] = r;
        if (b) {
            dSelectedRows[id] = true;
        } else {
            dSelectedRows.Remove(id);
        }
    }
    std::vector<std::int64_t> SelectedRows(bool withChildren) {
        // The set puts the rows in ascending order and drops duplicates, which arise when both a
        // folder and one of its descendants are selected.
        std::set<std::int64_t> rows;
        for (std::uint32_t id : dSelectedRows.Keys()) {
            const std::int64_t r = RowByID(id);
            if (r == -1) continue;
            rows.insert(r);
            if (withChildren) {
                const std::int64_t n = DeepChildCount(r);
                // Takes the n rows below the folder as its descendants, so a selected row 2 with
                // three descendants gives 2, 3, 4, 5.
                for (std::int64_t k = 1; k <= n; ++k) rows.insert(r + k);
            }
        }
        return {rows.begin(), rows.end()};
    }
    void CollapseSelectedRows() {
        const std::vector<std::int64_t> rows = SelectedRows(false);
        // Collapsing may remove rows below the folder. Going from the bottom up keeps the
        // positions still to be handled valid.
        for (std::size_t i = rows.size(); i-- > 0;) {
            if (isFolder(rows[i]) && RowExpanded(rows[i])) SetRowExpanded(rows[i], false);
        }
    }

    // ---- Drag pick-up ----
    void PickUpList(std::vector<std::int64_t> rows) {
        PickedUpRows.clear();
        RowsHiddenForDrag.clear();
        std::sort(rows.begin(), rows.end());
        // The order from bottom to top matters: hiding a folder also hides its descendants, so a
        // picked child must be checked before its folder is hidden. Otherwise it would seem to
        // have been hidden already and would not be shown again after the drop.
        for (std::size_t k = rows.size(); k-- > 0;) {
            const std::int64_t r = rows[k];
            const std::uint32_t id = Rows(r);
            PickedUpRows.push_back(id);
            if (!RowHidden(r, false)) RowsHiddenForDrag.push_back(id);
            SetRowHidden(r, true);
        }
    }
    void pickUpSelectedRows() {
        PickUpList(SelectedRows(true));
        dIDReverseLookup.clear();
        PickedUpGroup = false;
    }
    bool Picked(std::uint32_t id) const {
        return std::find(PickedUpRows.begin(), PickedUpRows.end(), id) != PickedUpRows.end();
    }
    std::int64_t ParentForDropAtRow(std::int64_t p) {
        if (PickedUpGroup) return -1;
        if (p < 1 || p >= Count() - 1) return -1;
        // Starting at the drop row, both searches skip hidden and picked-up rows: r becomes the
        // nearest remaining row at or above p, and q the nearest one above r.
        std::int64_t r = p;
        while (r > 0 && (RowHidden(r, false) || Picked(Rows(r)))) --r;
        if (r == 0) return -1;
        std::int64_t q = r - 1;
        while (q >= 0 && (RowHidden(q, false) || Picked(Rows(q)))) --q;
        if (q < 0) return -1;
        // Below an expanded folder the drop becomes its child; below another row it becomes that
        // row's sibling and takes the same parent, or -1 if there is none.
        if (isFolder(q) && RowExpanded(q)) return q;
        const std::uint32_t qid = Rows(q);
        return dRowParents.Has(qid) ? RowByID(dRowParents.At(qid)) : -1;
    }
    std::int64_t InsertPickedUpRowsAt(std::int64_t p, bool reparent) {
        if (p < 0) return -1;
        std::int64_t T = -1;
        if (p >= 1 && reparent) {
            const std::int64_t f = ParentForDropAtRow(p);
            // The target is kept as an ID because its row position may change once the rows are
            // inserted.
            if (f >= 0) T = Rows(f);
        }
        if (PickedUpRows.empty()) return -1;
        // A drop on a hidden row moves down to the next visible one. The search ends at Count() at
        // the latest, since RowHidden is false outside the list.
        if (p > Count() - 1) p = Count();
        while (RowHidden(p, false)) ++p;
        // The old slots are marked rather than erased so that p keeps pointing at the same place
        // until the insertion is done.
        for (std::size_t k = PickedUpRows.size(); k-- > 0;) {
            RowIDs[static_cast<std::size_t>(RowByID(static_cast<std::uint32_t>(PickedUpRows[k])))] = kMarker;
        }
        // The list runs from bottom to top, and each insertion at p pushes the earlier ones down,
        // which restores the order: for rows 11, 12 it holds 12, 11, and the result reads 11, 12
        // again.
        for (std::int64_t id : PickedUpRows) RowIDs.insert(RowIDs.begin() + p, static_cast<std::uint32_t>(id));
        // Going backwards handles upper rows first, so a picked-up folder has its new depth before
        // its children are linked again and take theirs from it. A row whose parent was not picked
        // up goes under the target, or to the top level if there is none.
        for (std::size_t k = PickedUpRows.size(); k-- > 0;) {
            const auto h = static_cast<std::uint32_t>(PickedUpRows[k]);
            if (dRowParents.Has(h) && Picked(dRowParents.At(h))) {
                const std::uint32_t parent = dRowParents.At(h);
                RemoveFromParent(h);
                SetParent(h, parent);
            } else {
                RemoveFromParent(h);
                if (T >= 0) SetParent(h, T);
            }
        }
        for (std::int64_t n = Count() - 1; n >= 0; --n) {
            if (Rows(n) == kMarker) RowIDs.erase(RowIDs.begin() + n);
        }
        for (std::int64_t id : RowsHiddenForDrag) SetRowHidden(RowByID(static_cast<std::uint32_t>(id)), false);
        dIDReverseLookup.clear();
        // The last entry is the topmost picked-up row, so the result is where the dropped block
        // begins. It must be read before the list is cleared.
        const std::int64_t answer = RowByID(static_cast<std::uint32_t>(PickedUpRows.back()));
        PickedUpRows.clear();
        return answer;
    }
    void CancelRowPickup() {
        // The picked-up rows were hidden but never moved, so showing them again is enough. Rows
        // that were hidden before the drag are not in this list and stay hidden.
        for (std::int64_t id : RowsHiddenForDrag) SetRowHidden(RowByID(static_cast<std::uint32_t>(id)), false);
        PickedUpRows.clear();
    }
    void RemovePickedUpRows() {
        for (std::size_t k = PickedUpRows.size(); k-- > 0;) {
            const std::int64_t r = RowByID(static_cast<std::uint32_t>(PickedUpRows[k]));
            if (r >= 0) RowIDs[static_cast<std::size_t>(r)] = kMarker;
        }
        // Erasing from the end leaves the positions still to be visited unchanged.
        for (std::int64_t n = Count() - 1; n >= 0; --n) {
            if (RowIDs[static_cast<std::size_t>(n)] == kMarker) RowIDs.erase(RowIDs.begin() + n);
        }
        dIDReverseLookup.clear();
    }

    // Every folder's listed descendants stand directly after it, and no row is
    // its own ancestor.
    bool TreeConsistent() {
        for (std::int64_t r = 0; r < Count(); ++r) {
            std::uint32_t id = Rows(r);
            std::size_t steps = 0;
            while (dRowParents.Has(id)) {
                id = dRowParents.At(id);
                // A climb with more steps than there are rows must be going round in a loop. This
                // pass has to come first, because the climbs further down have no such limit.
                if (++steps > RowIDs.size() + 1) return false;
            }
        }
        for (std::int64_t r = 0; r < Count(); ++r) {
            const std::uint32_t pid = Rows(r);
            const std::int64_t deep = DeepChildCount(r);
            // With r = 2 and three descendants, rows 3, 4 and 5 must each reach row 2's ID by
            // climbing, and row 6, if there is one, must not.
            for (std::int64_t k = 1; k <= deep; ++k) {
                if (r + k >= Count()) return false;
                std::uint32_t id = Rows(r + k);
                bool under = false;
                while (dRowParents.Has(id)) {
                    id = dRowParents.At(id);
                    if (id == pid) {
                        under = true;
                        break;
                    }
                }
                if (!under) return false;
            }
            if (r + deep + 1 < Count()) {
                std::uint32_t id = Rows(r + deep + 1);
                while (dRowParents.Has(id)) {
                    id = dRowParents.At(id);
                    if (id == pid) return false;
                }
            }
        }
        return true;
    }
};

}  // namespace reference
