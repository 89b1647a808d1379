// The store's scalable row operations against the naive reference (a literal
// transcription of the row, tree, hiding, selection and drag algorithms) on
// random trees: after every step both must give the same answers, and the
// store's tree must be consistent. Where the reference itself leaves its tree
// inconsistent (a drop that makes a row its own ancestor or lands between a
// folder's children, rows dragged out of a folder that stay in its child
// list) its answer is not compared; it is then reloaded from the store.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ReferenceStore.h"
#include "StoreTestSupport.h"

namespace {

using store_test::DataSource;
using store_test::TreeProblem;

class Twins {
public:
    DataSource store;
    reference::Store ref;
    std::mt19937 rng;
    int step = 0;
    std::string trace;  // the operations run, for the failure message
    int referenceFaults = 0;
    int comparedDrops = 0;

    explicit Twins(unsigned seed) : rng(seed) {
        store.AddColumn("A");
        const bool persist = Pick(2) == 0;
        const bool hierarchical = Pick(4) != 0;
        store.ChildrenPersist = ref.ChildrenPersist = persist;
        store.iHierarchical = ref.iHierarchical = hierarchical;
    }

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    std::int64_t AnyRow() { return ref.Count() == 0 ? 0 : Pick(static_cast<int>(ref.Count())); }

    // Runs one random operation on both; returns false when the reference
    // became inconsistent (the comparison ends there).
    bool Step() {
        ++step;
        std::string text = "v";
        text += std::to_string(step);
        const int op = Pick(ref.Count() < 3 ? 3 : 17);
        trace += ' ';
        trace += std::to_string(op);
        switch (op) {
            case 0:
            case 1: {  // AddRow, at the top level or under a current parent
                const std::int64_t parent = (ref.Count() > 0 && Pick(2) == 0) ? AnyRow() : -1;
                store.CurrentParent = ref.CurrentParent = parent;
                store.AddRow(text);
                ref.AddRow(text);
                store.CurrentParent = ref.CurrentParent = -1;
                break;
            }
            case 2: {  // AddRows under a current parent or at the end
                const std::int64_t parent = (ref.Count() > 0 && Pick(2) == 0) ? AnyRow() : -1;
                std::vector<std::string> texts;
                for (int k = Pick(4); k > 0; --k) texts.push_back(text + '_' + std::to_string(k));
                store.CurrentParent = ref.CurrentParent = parent;
                store.AddRows(texts);
                ref.AddRows(texts);
                store.CurrentParent = ref.CurrentParent = -1;
                break;
            }
            case 3:
            case 4: {
                const std::int64_t parent = AnyRow();
                store.AddChildRow(parent, std::vector<std::string>{text});
                ref.AddChildRow(parent, text);
                break;
            }
            case 5: {  // InsertRow at the top or the end (other places split folders in both)
                const std::int64_t index = Pick(2) == 0 ? 0 : ref.Count();
                store.InsertRow(index, text, -1);
                ref.InsertRow(index, text);
                break;
            }
            case 6: {
                const std::int64_t row = AnyRow();
                store.RemoveRow(row);
                ref.RemoveRow(row);
                break;
            }
            case 7:
            case 8: {
                const std::int64_t row = AnyRow();
                const bool expand = Pick(2) == 0;
                store.setRowExpanded(row, expand);
                ref.SetRowExpanded(row, expand);
                break;
            }
            case 9: {
                const std::int64_t row = AnyRow();
                const bool hide = Pick(2) == 0;
                store.setRowHidden(row, hide);
                ref.SetRowHidden(row, hide);
                break;
            }
            case 10:
                store.UnhideAllRows();
                ref.UnhideAllRows();
                break;
            case 11: {
                const std::int64_t row = AnyRow();
                const std::int64_t height = 10 + 5 * Pick(5);
                store.setRowHeight(row, height);
                ref.SetRowHeight(row, height);
                break;
            }
            case 12:
            case 13: {
                const std::int64_t row = AnyRow();
                const bool select = Pick(3) != 0;
                store.setSelected(row, select);
                ref.SetSelected(row, select);
                break;
            }
            case 14:
                store.CollapseSelectedRows();
                ref.CollapseSelectedRows();
                break;
            case 15:
            case 16: {  // a drag of the selection: dropped, cancelled or taken away
                store.pickUpSelectedRows();
                ref.pickUpSelectedRows();
                if (!Compare("after pick-up")) return false;
                // Not compared: the place before the last row (the reference
                // answers the top level there, also inside a folder) and
                // answers inside the dragged rows (the reference would make a
                // row its own ancestor).
                for (std::int64_t p = 0; p <= ref.Count(); ++p) {
                    if (p == ref.Count() - 1) continue;
                    const std::int64_t theirs = ref.ParentForDropAtRow(p);
                    if (theirs >= 0 && RefInPickedSubtree(theirs)) continue;
                    EXPECT_EQ(store.ParentForDropAtRow(p), theirs) << "ParentForDropAtRow(" << p << ") at step " << step;
                }
                const int ending = Pick(5);
                if (ending == 0) {
                    store.CancelRowPickup(false);
                    ref.CancelRowPickup();
                } else if (ending == 1) {
                    store.RemovePickedUpRows();
                    ref.RemovePickedUpRows();
                } else {
                    std::int64_t p = Pick(static_cast<int>(ref.Count()) + 1);
                    if (p == ref.Count() - 1) p = ref.Count();
                    const bool reparent = Pick(3) != 0;
                    const std::int64_t mine = store.InsertPickedUpRowsAt(p, reparent);
                    const std::int64_t theirs = ref.InsertPickedUpRowsAt(p, reparent);
                    if (ref.TreeConsistent()) {
                        EXPECT_EQ(mine, theirs) << "InsertPickedUpRowsAt(" << p << ") at step " << step;
                    }
                }
                if (!ref.TreeConsistent()) {
                    ++referenceFaults;
                    Resync();
                } else if (ending >= 2) {
                    ++comparedDrops;
                }
                break;
            }
            default:
                break;
        }
        return Compare("after step");
    }

    // Makes the reference hold what the store holds (after the reference left
    // its tree inconsistent), so that the comparison can go on.
    void Resync() {
        reference::Store fresh;
        fresh.ChildrenPersist = ref.ChildrenPersist;
        fresh.iHierarchical = ref.iHierarchical;
        const std::int64_t n = store.Count();
        for (std::int64_t r = 0; r < n; ++r) fresh.RowIDs.push_back(store.Rows(r));
        for (std::int64_t r = 0; r < n; ++r) {
            const std::uint32_t id = fresh.RowIDs[static_cast<std::size_t>(r)];
            const std::int64_t parent = store.RowParent(r);
            const std::int64_t depth = store.RowDepth(r);
            if (parent >= 0) {
                fresh.dRowParents[id] = fresh.RowIDs[static_cast<std::size_t>(parent)];
                fresh.dRowChildren[fresh.RowIDs[static_cast<std::size_t>(parent)]][id] = true;
            } else if (depth != 0) {
                fresh.dRowParents[id] = 0xFFFFFFF0u;  // a parent that was removed without the row
            }
            if (depth != 0) fresh.dRowDepths[id] = depth;
            if (store.isFolder(r)) fresh.dFolderRows[id] = true;
            if (store.RowExpanded(r)) fresh.dRowsExpanded[id] = true;
            if (store.RowHidden(r, false)) fresh.dRowsHidden[id] = true;
            if (store.RowHeight(r) != store.DefaultRowHeight()) fresh.dRowHeights[id] = store.RowHeight(r);
            if (store.Selected(r)) fresh.dSelectedRows[id] = true;
            const std::string value = store.CellValue(r, 0, "").ToString();
            if (!value.empty()) fresh.dCellVals[id] = value;
        }
        fresh.LastID = store.LastRowID();
        fresh.mTotalRowsHeight = store.TotalRowsHeight();
        fresh.LastIndex = store.LastIndex;
        fresh.RowsHiddenForDrag = store.RowsHiddenForDrag();
        fresh.PickedUpGroup = store.PickedUpGroup;
        ref = fresh;
    }

    bool RefInPickedSubtree(std::int64_t row) {
        std::uint32_t id = ref.Rows(row);
        for (std::size_t steps = 0; steps <= ref.RowIDs.size(); ++steps) {
            if (ref.Picked(id)) return true;
            if (!ref.dRowParents.Has(id)) return false;
            id = ref.dRowParents.At(id);
        }
        return true;
    }

    bool Compare(const char* when) {
        const std::int64_t n = ref.Count();
        EXPECT_EQ(store.Count(), n) << when << " " << step;
        if (store.Count() != n) return false;
        for (std::int64_t r = 0; r < n; ++r) {
            const std::uint32_t id = ref.Rows(r);
            EXPECT_EQ(store.Rows(r), id) << "row " << r << " " << when << " " << step;
            EXPECT_EQ(store.RowParent(r), ref.RowParent(r)) << "RowParent(" << r << ") " << when << " " << step;
            EXPECT_EQ(store.RowDepth(r), ref.RowDepth(r)) << "RowDepth(" << r << ") " << step;
            EXPECT_EQ(store.DeepChildCount(r), ref.DeepChildCount(r)) << "DeepChildCount(" << r << ") " << step;
            EXPECT_EQ(store.ChildCount(r), ref.ChildCount(r)) << "ChildCount(" << r << ") " << step;
            EXPECT_EQ(store.isFolder(r), ref.isFolder(r)) << step;
            EXPECT_EQ(store.RowExpanded(r), ref.RowExpanded(r)) << step;
            EXPECT_EQ(store.RowHidden(r, false), ref.RowHidden(r, false)) << "RowHidden(" << r << ") " << step;
            EXPECT_EQ(store.RowHidden(r, true), ref.RowHidden(r, true)) << step;
            EXPECT_EQ(store.RowHeight(r), ref.RowHeight(r)) << step;
            EXPECT_EQ(store.CellValue(r, 0, "").ToString(), ref.dCellVals.Has(id) ? ref.dCellVals.At(id) : "") << step;
            std::vector<std::int64_t> mine = store.RowChildren(r);
            std::vector<std::int64_t> theirs;
            if (ref.dRowChildren.Has(id)) {
                for (std::uint32_t child : ref.dRowChildren.At(id).Keys()) theirs.push_back(ref.RowByID(child));
            }
            std::sort(mine.begin(), mine.end());
            std::sort(theirs.begin(), theirs.end());
            EXPECT_EQ(mine, theirs) << "RowChildren(" << r << ") " << step;
        }
        // The reference's stored total 0 means "unset"; the store keeps a real 0.
        if (!ref.readZeroAsUnset && !(ref.mTotalRowsHeight == 0 && ref.Count() > 0)) {
            EXPECT_EQ(store.TotalRowsHeight(), ref.TotalRowsHeight()) << when << " " << step;
        }
        EXPECT_EQ(store.LastIndex, ref.LastIndex) << when << " " << step;
        EXPECT_EQ(store.SelectedRows(true), ref.SelectedRows(true)) << step;
        EXPECT_EQ(store.SelectedRows(false), ref.SelectedRows(false)) << step;
        for (std::uint32_t id = 1; id <= ref.LastID + 1; id += 1 + static_cast<std::uint32_t>(Pick(3))) {
            EXPECT_EQ(store.RowByID(id), ref.RowByID(id)) << "RowByID(" << id << ") " << step;
        }
        // Without iHierarchical, removing a row leaves its descendants where
        // they are, as top-level rows: such a store promises no tree.
        if (store.iHierarchical) {
            EXPECT_EQ(TreeProblem(store), "") << when << " " << step;
        }
        return !::testing::Test::HasFailure();
    }
};

TEST(DataSourceDifferentialTest, RandomTreesAgreeWithTheReference) {
    int comparedDrops = 0;
    int referenceFaults = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Twins twins(seed);
        for (int i = 0; i < 120; ++i) {
            if (!twins.Step()) break;
        }
        ASSERT_FALSE(::testing::Test::HasFailure()) << "seed " << seed << ", operations" << twins.trace;
        comparedDrops += twins.comparedDrops;
        referenceFaults += twins.referenceFaults;
    }
    // Both kinds of step happen often enough to mean something.
    EXPECT_GT(comparedDrops, 50);
    EXPECT_GT(referenceFaults, 10);
}

}  // namespace

