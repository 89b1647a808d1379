// The row tree: folders and groups, links, expanding and collapsing, removal,
// hidden rows and the total height, selection and the focused cell, and
// picking rows up and dropping them.

#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "platform/core/Errors.h"

namespace {

using store_test::DataSource;
using store_test::TreeProblem;

std::vector<std::string> Texts(DataSource& s) {
    std::vector<std::string> out;
    for (std::int64_t r = 0; r < s.Count(); ++r) out.push_back(s.CellText(r, 0));
    return out;
}

// The one-argument RowHidden is used, so the result follows row order, with true for a row that is
// not shown.
std::vector<bool> Hidden(DataSource& s) {
    std::vector<bool> out;
    for (std::int64_t r = 0; r < s.Count(); ++r) out.push_back(s.RowHidden(r));
    return out;
}

// Builds a tree from lines "name" or "name<parentName", in display order;
// every parent is made an expanded folder.
void Build(DataSource& s, const std::vector<std::string>& lines, bool hierarchical = true) {
    s.AddColumn("Name");
    s.iHierarchical = hierarchical;
    for (const std::string& line : lines) {
        // "a<F" splits into the new row's name "a" and its parent "F". A line without the sign
        // adds a top-level row.
        const std::size_t lt = line.find('<');
        if (lt == std::string::npos) {
            s.AddRow(line);
            continue;
        }
        const std::string parentName = line.substr(lt + 1);
        std::int64_t parent = -1;
        for (std::int64_t r = 0; r < s.Count(); ++r) {
            // The search runs on after a match, so with repeated names the last one wins. The
            // parent's line must come before its children's, or parent stays -1.
            if (s.CellText(r, 0) == parentName) parent = r;
        }
        s.AddChildRow(parent, std::vector<std::string>{line.substr(0, lt)});
        // The caller's setting is put back afterwards, so tests can still choose whether
        // collapsing drops the children.
        const bool persist = s.ChildrenPersist;
        s.ChildrenPersist = true;  // expanding must not drop the children just added
        s.setRowExpanded(parent, true);
        s.ChildrenPersist = persist;
    }
}

// Gives the first match, or -1 when there is none. Tests use it where removed or moved rows make a
// fixed index unreliable.
std::int64_t Find(DataSource& s, const std::string& name) {
    for (std::int64_t r = 0; r < s.Count(); ++r) {
        if (s.CellText(r, 0) == name) return r;
    }
    return -1;
}

// ---- Folders, groups and links --------------------------------------------------------------

TEST(DataSourceTreeTest, ChildCounts) {
    DataSource s;
    Build(s, {"F", "A<F", "a1<A", "a2<A", "B<F"});
    // F has the direct children A and B. The deep count adds a1 and a2 and comes to 4.
    EXPECT_EQ(s.ChildCount(0), 2);
    EXPECT_EQ(s.DeepChildCount(0), 4);
    s.setRowHidden(1, true);
    EXPECT_EQ(s.DeepChildCount(0), 4) << "hidden children count";
    // A row that is no folder counts no children, and the deep count of F stops at it too: A and B
    // remain, 2. The links are kept, so making A a folder again brings back 4.
    s.setisFolder(1, false);
    EXPECT_EQ(s.ChildCount(1), 0);
    EXPECT_EQ(s.DeepChildCount(1), 0);
    EXPECT_EQ(s.DeepChildCount(0), 2);
    EXPECT_EQ(s.RowParent(2), 1) << "the children keep their link";
    s.setisFolder(1, true);
    EXPECT_EQ(s.DeepChildCount(0), 4);
    // An index outside the rows counts as having no children; RowChildren, in contrast, throws for
    // one.
    EXPECT_EQ(s.ChildCount(-1), 0);
    EXPECT_EQ(s.DeepChildCount(s.Count()), 0);
}

TEST(DataSourceTreeTest, GroupRows) {
    DataSource s;
    Build(s, {"G", "x"});
    // Making a row a group also makes it a folder, sets its depth to -1 and its cell type to 1.
    s.setisGroup(0, true);
    EXPECT_TRUE(s.isGroup(0));
    EXPECT_TRUE(s.isFolder(0));
    EXPECT_EQ(s.RowDepth(0), -1);
    EXPECT_EQ(s.CellType(0, 0), 1);
    s.AddChildRow(0, std::vector<std::string>{"m"});
    // A child is one level below its parent, and -1 + 1 is 0, the depth of an ordinary top-level
    // row.
    EXPECT_EQ(s.RowDepth(1), 0);
    // Clearing the group flag does not undo the rest: folder state, depth and cell type stay as
    // the group left them.
    s.setisGroup(0, false);
    EXPECT_FALSE(s.isGroup(0));
    EXPECT_TRUE(s.isFolder(0));
    EXPECT_EQ(s.RowDepth(0), -1);
    EXPECT_EQ(s.CellType(0, 0), 1);
    // The rows are now G, m and x, so this sets the flag on x, which is not a group; it is stored
    // all the same.
    s.setGroupSuppressShowHideText(2, true);
    EXPECT_TRUE(s.GroupSuppressShowHideText(2));
    // There is no row 9, and the call passes without an error or effect.
    s.setisGroup(9, true);
    EXPECT_FALSE(s.isGroup(9));
}

TEST(DataSourceTreeTest, ParentLinks) {
    DataSource s;
    Build(s, {"P", "Q", "R"});
    EXPECT_EQ(s.RowParent(0), -1);
    EXPECT_EQ(s.RowDepth(0), 0);
    EXPECT_TRUE(s.RowChildren(0).empty());
    // The depth can be set directly, without a parent. Linking R below Q then gives R depth 1 + 1
    // = 2 and turns Q into a folder.
    s.setRowDepth(1, 1);
    s.setRowParent(2, 1);
    EXPECT_EQ(s.RowParent(2), 1);
    EXPECT_EQ(s.RowDepth(2), 2);
    EXPECT_TRUE(s.isFolder(1));
    EXPECT_EQ(s.RowChildren(1), std::vector<std::int64_t>{2});
    // Re-linking moves the row: the former parent lets it go.
    s.setRowParent(2, 0);
    EXPECT_TRUE(s.RowChildren(1).empty());
    EXPECT_EQ(s.RowChildren(0), std::vector<std::int64_t>{2});
    // Losing its last child does not stop Q from being a folder.
    EXPECT_TRUE(s.isFolder(1));
    // A parent of -1 is refused, so this call cannot be used to make a row top-level.
    EXPECT_THROW(s.setRowParent(0, -1), fw::OutOfBoundsException);
    EXPECT_THROW(s.RowChildren(3), fw::OutOfBoundsException);
    // Setting a depth outside the rows is ignored, and reading one there gives 0.
    s.setRowDepth(-1, 3);
    s.setRowDepth(3, 3);
    EXPECT_EQ(s.RowDepth(-1), 0);
    // Five thousand million does not fit in 32 bits, so this fails if a depth is narrowed anywhere
    // on its way.
    s.setRowDepth(1, 5000000000ll);
    EXPECT_EQ(s.RowDepth(1), 5000000000ll);
}

TEST(DataSourceTreeTest, ARowCannotBecomeItsOwnAncestor) {
    DataSource s;
    Build(s, {"F", "C<F", "G<C"});
    EXPECT_THROW(s.setRowParent(0, 0), fw::InvalidArgumentException);
    // G is a grandchild of F, so this link would close a loop. Both refused calls must leave the
    // tree as it was.
    EXPECT_THROW(s.setRowParent(0, 2), fw::InvalidArgumentException);
    EXPECT_EQ(s.RowParent(0), -1);
    EXPECT_EQ(s.DeepChildCount(0), 2);
}

// ---- Expanding and collapsing ---------------------------------------------------------------

TEST(DataSourceExpandTest, WithoutPersistentChildrenTheChildrenGo) {
    // Without persistent children, expanding removes the present children just as collapsing does.
    // The two calls differ in the expanded state they leave behind.
    for (bool expand : {false, true}) {
        DataSource s;
        Build(s, {"F", "a<F", "b<F", "c<F", "x"});
        s.setRowExpanded(0, expand);
        EXPECT_EQ(Texts(s), (std::vector<std::string>{"F", "x"}));
        EXPECT_TRUE(s.RowChildren(0).empty());
        EXPECT_EQ(s.RowExpanded(0), expand);
        // F and x remain, at the default height of 20 each.
        EXPECT_EQ(s.TotalRowsHeight(), 40);
    }
}

TEST(DataSourceExpandTest, PersistentChildrenFollowTheirFolders) {
    struct Case {
        const char* name;
        bool collapseBFirst;
        std::vector<bool> hiddenAfterExpand;  // A, B, C, D, x
    };
    const std::vector<Case> cases = {
        {"B expanded", false, {false, false, false, false, false}},
        {"B collapsed", true, {false, false, true, true, false}},
    };
    for (const Case& c : cases) {
        DataSource s;
        s.ChildrenPersist = true;
        Build(s, {"A", "B<A", "C<B", "D<B", "x"});
        // B's own state is changed while A is still open, to see whether it outlasts the closing
        // and opening of A.
        if (c.collapseBFirst) s.setRowExpanded(1, false);
        s.setRowExpanded(0, false);
        // Closing A hides its whole subtree whether or not B was open, leaving A and x: 2 x 20 =
        // 40.
        EXPECT_EQ(Hidden(s), (std::vector<bool>{false, true, true, true, false})) << c.name;
        EXPECT_EQ(s.TotalRowsHeight(), 40) << c.name;
        // Opening A shows B, but C and D come back only if B itself is still expanded.
        s.setRowExpanded(0, true);
        EXPECT_EQ(Hidden(s), c.hiddenAfterExpand) << c.name;
        EXPECT_EQ(s.Count(), 5);
    }
}

TEST(DataSourceExpandTest, ExpandingShowsAChildTheOwnerHid) {
    DataSource s;
    s.ChildrenPersist = true;
    Build(s, {"F", "a<F"});
    s.setRowHidden(1, true);
    // Build left F expanded already. Expanding it again still shows the child, so a row hidden by
    // hand does not stay hidden through this call.
    s.setRowExpanded(0, true);
    EXPECT_FALSE(s.RowHidden(1));
    // Indexes before the first row and past the last are ignored.
    s.setRowExpanded(-1, true);
    s.setRowExpanded(s.Count(), true);
    EXPECT_FALSE(s.RowExpanded(-1));
}

TEST(DataSourceExpandTest, CollapseSelectedRows) {
    for (bool persist : {true, false}) {
        DataSource s;
        s.ChildrenPersist = persist;
        Build(s, {"A", "B<A", "b1<B", "a1<A", "C", "c1<C"});
        s.setSelected(0, true);
        s.setSelected(1, true);
        s.setSelected(5, true);  // not a folder
        // A and its child folder B are both selected. Without persistent children, collapsing A
        // removes B and moves C up to B's old index 1, so working from stale indexes would
        // collapse C by mistake.
        s.CollapseSelectedRows();
        EXPECT_FALSE(s.RowExpanded(Find(s, "A")));
        EXPECT_TRUE(s.RowExpanded(Find(s, "C"))) << "an unselected folder stays open";
        if (persist) {
            EXPECT_FALSE(s.RowExpanded(1));
            EXPECT_EQ(Hidden(s), (std::vector<bool>{false, true, true, true, false, false}));
        } else {
            EXPECT_EQ(Texts(s), (std::vector<std::string>{"A", "C", "c1"}));
        }
    }
}

// ---- Removing rows ------------------------------------------------------------------------

TEST(DataSourceRemoveTest, HierarchicalAndFlat) {
    DataSource tree;
    Build(tree, {"F", "a<F", "b<F", "g<b", "x"});
    // In a hierarchical store the whole subtree goes with F, g inside b included, along with the
    // heights and values of those rows.
    tree.RemoveRow(0);
    EXPECT_EQ(Texts(tree), std::vector<std::string>{"x"});
    EXPECT_EQ(tree.TotalRowsHeight(), 20);
    EXPECT_EQ(tree.AttributeEntryCount(), 1u) << "only x's value is left";

    DataSource flat;
    // With the flag off the rows are still linked to their parents, but removing F takes F alone.
    Build(flat, {"F", "a<F", "b<F", "g<b"}, false);
    flat.RemoveRow(0);
    EXPECT_EQ(Texts(flat), (std::vector<std::string>{"a", "b", "g"}));
    // Children of the removed row become parentless but keep their depth. The row g keeps b as its
    // parent, whose index has moved from 2 to 1.
    EXPECT_EQ(flat.RowParent(0), -1);
    EXPECT_EQ(flat.RowDepth(0), 1) << "depths stay";
    EXPECT_EQ(flat.RowParent(2), 1);
}

TEST(DataSourceRemoveTest, RemovalCleansAndKeepsFolders) {
    DataSource s;
    Build(s, {"F", "c<F", "x"});
    s.setSelected(1, true);
    s.setSelected(1, 0, true);
    s.setRowHeight(1, 30);
    s.setRowTag(1, "t");
    // Removing the row must also take its selections, its height and its tag. If the height of 30
    // stayed behind, hasRowHeights would still report it.
    s.RemoveRow(1);
    EXPECT_TRUE(s.isFolder(0));
    EXPECT_TRUE(s.RowChildren(0).empty());
    EXPECT_EQ(s.SelectionCount(), 0);
    EXPECT_FALSE(s.hasRowHeights());
    EXPECT_EQ(s.TotalRowsHeight(), 40);
    // Index -1 and the index just past the last row, 2, remove nothing.
    s.RemoveRow(-1);
    s.RemoveRow(2);
    EXPECT_EQ(s.Count(), 2);
}

TEST(DataSourceRemoveTest, HiddenRowsAndCollapsedFolders) {
    DataSource s;
    s.ChildrenPersist = true;
    Build(s, {"F", "a<F", "b<F", "x"});
    s.setRowHeight(3, 30);
    s.setRowExpanded(0, false);
    // F counts 20 and x counts 30; the hidden a and b add nothing.
    EXPECT_EQ(s.TotalRowsHeight(), 50);
    // The hidden children go with F. Their heights left the total when they were hidden, so taking
    // them off again would bring it below x's 30.
    s.RemoveRow(0);
    EXPECT_EQ(s.TotalRowsHeight(), 30) << "only the folder's own height goes";
    s.setRowHidden(0, true);
    // The row is x, hidden just before, so its 30 must not be subtracted a second time.
    s.RemoveRow(0);
    EXPECT_EQ(s.TotalRowsHeight(), 0);
    EXPECT_FALSE(s.hasHiddenRows());
}

TEST(DataSourceRemoveTest, WithASetCountTheRowStaysListed) {
    DataSource s;
    Build(s, {"a", "b", "c"});
    // With a set count the store reports 5 rows while it lists 3. RemoveRow then clears the row's
    // content but keeps its place in the list.
    s.setCount(false, 5);
    const std::int64_t total = s.TotalRowsHeight();
    s.RemoveRow(1);
    EXPECT_EQ(s.ListedRowCount(), 3);
    EXPECT_EQ(s.TotalRowsHeight(), total);
    // Taking the set count away with -1 shows the listed rows again, and the removed one reads as
    // empty text.
    s.setCount(false, -1);
    EXPECT_EQ(s.CellText(1, 0), "");
}

// ---- Hidden rows and the total height ----------------------------------------------------------

TEST(DataSourceHiddenTest, HidingAFolderHidesItsSubtree) {
    DataSource s;
    Build(s, {"F", "a<F", "g<a", "b<F", "x", "y", "z", "u", "v", "w"});
    EXPECT_EQ(s.TotalRowsHeight(), 200);
    // Hiding F also hides a, g and b: 200 - 4 x 20 = 120.
    s.setRowHidden(0, true);
    EXPECT_EQ(s.TotalRowsHeight(), 120);
    // Showing is not the reverse of hiding: F alone comes back, 120 + 20 = 140, and its
    // descendants stay hidden.
    s.setRowHidden(0, false);
    EXPECT_EQ(s.TotalRowsHeight(), 140);
    EXPECT_EQ(Hidden(s), (std::vector<bool>{false, true, true, true, false, false, false, false, false, false}));
    s.setRowHidden(0, true);
    // A child can be shown while its folder is hidden, and it counts towards the total.
    s.setRowHidden(1, false);
    EXPECT_EQ(s.TotalRowsHeight(), 140);
    s.setRowHidden(0, true);  // already hidden: still hides the shown descendant
    EXPECT_EQ(s.TotalRowsHeight(), 120);
    // This row is already shown. Adding its height again would give 140.
    s.setRowHidden(4, false);
    EXPECT_EQ(s.TotalRowsHeight(), 120);
}

TEST(DataSourceHiddenTest, UnhideAll) {
    DataSource s;
    Build(s, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    s.setRowHeight(5, 35);
    // Nine rows of 20 and one of 35 make 215. Hiding rows 2 and 5 takes off 20 + 35 and leaves
    // 160.
    EXPECT_EQ(s.TotalRowsHeight(), 215);
    s.setRowHidden(2, true);
    s.setRowHidden(5, true);
    EXPECT_EQ(s.TotalRowsHeight(), 160);
    s.UnhideAllRows();
    EXPECT_EQ(s.TotalRowsHeight(), 215);
    EXPECT_FALSE(s.hasHiddenRows());
}

TEST(DataSourceHiddenTest, ZeroIsNotUnset) {
    DataSource s;
    Build(s, {"a", "b", "c"});
    // Hiding all rows brings the total to a real 0. It must not be taken for a total that is yet
    // to be worked out.
    for (int r = 0; r < 3; ++r) s.setRowHidden(r, true);
    EXPECT_EQ(s.TotalRowsHeight(), 0);
    for (int r = 0; r < 3; ++r) s.setRowHidden(r, false);
    EXPECT_EQ(s.TotalRowsHeight(), 60) << "hiding every row and showing them again gives the same total";
    // A total set by hand is kept as it is, even at 0 with three rows showing.
    s.setTotalRowsHeight(0);
    EXPECT_EQ(s.TotalRowsHeight(), 0);
    DataSource fresh;
    // This store has no rows of its own; the total comes from the count, 3 x 20.
    fresh.setCount(true, 3);
    EXPECT_EQ(fresh.TotalRowsHeight(), 60);
}

TEST(DataSourceHiddenTest, DragFlag) {
    DataSource s;
    Build(s, {"a", "b", "c"});
    // With true as the second argument, rows hidden merely because they are being dragged count as
    // shown.
    EXPECT_FALSE(s.RowHidden(0, true));
    s.setRowHidden(2, true);
    s.setSelected(1, true);
    s.setSelected(2, true);
    s.pickUpSelectedRows();
    EXPECT_TRUE(s.RowHidden(1, false));
    EXPECT_FALSE(s.RowHidden(1, true)) << "hidden for the drag only";
    EXPECT_TRUE(s.RowHidden(2, true)) << "hidden before the drag";
    EXPECT_FALSE(s.RowHidden(-1, false));
}

// ---- Selection and the focused cell ------------------------------------------------------------

TEST(DataSourceSelectionTest, RowsAndCells) {
    DataSource s;
    Build(s, {"0", "1", "2", "3", "4", "5", "6", "7"});
    s.AddColumn("B");
    EXPECT_TRUE(s.Selectable(0));
    EXPECT_FALSE(s.Selected(0));
    EXPECT_EQ(s.FocusedCell(), nullptr);
    s.setSelectable(3, false);
    EXPECT_FALSE(s.Selectable(3));
    // An unselectable row refuses to be selected, without an error.
    s.setSelected(3, true);
    EXPECT_FALSE(s.Selected(3));
    s.setSelectable(3, true);
    // The row is selected while that is allowed and made unselectable afterwards, which sets up
    // the deselecting below.
    s.setSelected(3, true);
    s.setSelectable(3, false);
    s.setSelected(3, false);
    EXPECT_FALSE(s.Selected(3)) << "deselecting never asks";
    s.setisGroup(4, true);
    s.setSelectable(4, true);
    EXPECT_FALSE(s.Selectable(4)) << "a group row cannot be made selectable";
    s.setSelected(7, true);
    s.setSelected(2, true);
    s.setSelected(5, true);
    // The rows were selected in the order 7, 2, 5, but the result is in row order.
    EXPECT_EQ(s.SelectedRows(false), (std::vector<std::int64_t>{2, 5, 7}));
    // Selecting a cell does not select its row.
    s.setSelected(3, 1, true);
    EXPECT_FALSE(s.Selected(3));
    EXPECT_TRUE(s.Selected(3, 1));
    s.setSelectable(6, 0, false);
    s.setSelected(6, 0, true);
    EXPECT_FALSE(s.Selected(6, 0));
    // A column past the end counts as selectable, and column -1 as not selected; neither throws.
    EXPECT_TRUE(s.Selectable(0, 2));
    EXPECT_FALSE(s.Selected(0, -1));
    s.setSelected(-1, true);
    s.setSelected(0, 0, true);
    s.setSelected(1, 1, true);
    s.setSelected(2, 1, true);
    s.setSelected(4, 0, true);
    // The cells are (3,1), (0,0), (1,1), (2,1) and (4,0). The cell (6,0) was refused, and rows 2,
    // 5 and 7 selected earlier do not add to the count.
    EXPECT_EQ(s.SelectionCount(), 5);
    EXPECT_EQ(s.SelectedCells().size(), 5u);
    s.ClearSelections();
    EXPECT_EQ(s.SelectionCount(), 0);
    EXPECT_TRUE(s.SelectedRows(true).empty());
    EXPECT_TRUE(s.SelectedCells().empty());
}

TEST(DataSourceSelectionTest, WithDescendants) {
    DataSource s;
    Build(s, {"a", "b", "F", "c<F", "d<F", "e<d", "g"});
    s.setSelected(2, true);
    s.setSelected(4, true);
    // F brings c, d and e, and d, selected as well, brings e again. Each row must still be listed
    // once.
    EXPECT_EQ(s.SelectedRows(true), (std::vector<std::int64_t>{2, 3, 4, 5}));
    EXPECT_EQ(s.SelectedRows(false), (std::vector<std::int64_t>{2, 4}));
    // Removing d takes e with it and drops d from the selection, while F above keeps its index and
    // stays selected.
    s.RemoveRow(4);
    EXPECT_EQ(s.SelectedRows(false), (std::vector<std::int64_t>{2}));
}

TEST(DataSourceSelectionTest, ManySelectedRows) {
    DataSource s;
    s.AddColumn("A");
    for (int r = 0; r < 200; ++r) s.AddRow("r");
    for (int r = 0; r < 200; r += 2) s.setSelected(r, true);
    // Even rows are selected and multiples of 4 taken out again, which leaves 2, 6, 10 and so on
    // up to 198, 50 rows.
    for (int r = 0; r < 200; r += 4) s.setSelected(r, false);
    const std::vector<std::int64_t> rows = s.SelectedRows(false);
    ASSERT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows.front(), 2);
    EXPECT_EQ(rows.back(), 198);
}

TEST(DataSourceSelectionTest, FocusedCellFollowsItsRowAndColumn) {
    auto pair = [](std::int64_t r, std::int64_t c) { return std::make_shared<fw::Pair>(r, c); };
    // Turns the pair into text such as "4,1", or "nil" when no cell has the focus, so one
    // comparison covers both.
    auto read = [](DataSource& s) {
        const fw::PairRef f = s.FocusedCell();
        return f ? std::to_string(f->Left.AsInt64()) + "," + std::to_string(f->Right.AsInt64()) : std::string("nil");
    };
    DataSource s;
    Build(s, {"0", "1", "2", "3", "4"});
    s.AddColumn("B");
    s.setFocusedCell(pair(3, 1));
    // A row inserted above pushes the focused row from 3 to 4, and the focus goes with it.
    s.InsertRow(0, "new", -1);
    EXPECT_EQ(read(s), "4,1");
    s.RemoveRow(4);
    EXPECT_EQ(read(s), "nil");
    s.setFocusedCell(pair(3, 1));
    // Removing the focused column clears the focus just as removing the row does.
    s.RemoveColumn(1);
    EXPECT_EQ(read(s), "nil");
    for (const fw::PairRef& bad : {fw::PairRef(), pair(-1, 0), pair(0, -1), pair(s.Count(), 0)}) {
        // A valid cell is focused first, which proves that a bad pair clears the focus instead of
        // being ignored.
        s.setFocusedCell(pair(0, 0));
        s.setFocusedCell(bad);
        EXPECT_EQ(read(s), "nil");
    }
    s.setCount(false, 9);
    // Row 50 lies outside even the set count of 9, so no range check applies here. Comparing the
    // shared pointers shows that the same object is returned.
    const fw::PairRef odd = pair(50, 50);
    s.setFocusedCell(odd);
    EXPECT_EQ(s.FocusedCell(), odd) << "with a set count the very pair comes back";
}

// ---- Picking up and dropping ---------------------------------------------------------------------

TEST(DataSourceDragTest, DropAtTheEndAndInPlace) {
    DataSource s;
    Build(s, {"A", "B", "C", "D", "E"});
    s.setSelected(1, true);
    s.setSelected(2, true);
    s.pickUpSelectedRows();
    EXPECT_EQ(s.PickedUpRows(), (std::vector<std::int64_t>{3, 2}));
    EXPECT_EQ(s.RowsHiddenForDrag(), (std::vector<std::int64_t>{3, 2}));
    EXPECT_FALSE(s.PickedUpGroup);
    // Place 1 is B, which is hidden for the drag, as is C, so the place moves on to D. With the
    // two dragged rows taken out, that is index 1 again and the order does not change.
    EXPECT_EQ(s.InsertPickedUpRowsAt(1, true), 1) << "the place moves past the hidden rows";
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    s.pickUpSelectedRows();
    // Place 5 is the end of the list. Two rows are taken out above it, so the first dropped row
    // lands at 5 - 2 = 3.
    EXPECT_EQ(s.InsertPickedUpRowsAt(5, true), 3);
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"A", "D", "E", "B", "C"}));
    EXPECT_EQ(s.TotalRowsHeight(), 100);
    EXPECT_TRUE(s.PickedUpRows().empty());
}

TEST(DataSourceDragTest, ParentForDrop) {
    DataSource s;
    s.ChildrenPersist = true;
    Build(s, {"F", "a<F", "b<F", "T"});
    s.pickUpRow(3);
    // Just below an open folder means inside it, and so does a place below one of its children.
    // The end of the list and the very top give the top level.
    EXPECT_EQ(s.ParentForDropAtRow(1), 0);
    EXPECT_EQ(s.ParentForDropAtRow(2), 0);
    EXPECT_EQ(s.ParentForDropAtRow(4), -1);
    EXPECT_EQ(s.ParentForDropAtRow(0), -1);
    // The first drag has to be ended before the folder is collapsed and the row picked up again.
    s.CancelRowPickup(true);
    s.setRowExpanded(0, false);
    s.pickUpRow(3);
    EXPECT_EQ(s.ParentForDropAtRow(2), -1) << "up past the hidden children to the top";
    s.InsertPickedUpRowsAt(2, true);
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"F", "a", "b", "T"})) << "below the hidden rows";
    EXPECT_EQ(s.RowParent(3), -1);
}

// The row above a drop place is the nearest shown row: a drop just below a
// collapsed folder never lands in a folder hidden inside it.
TEST(DataSourceDragTest, DropBelowACollapsedFolderSkipsItsHiddenInnerFolders) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::int64_t innerFolder;  // made an empty expanded folder; -1: none
    };
    const std::vector<Case> cases = {
        {"inner folder's child above", {"F", "G<F", "g<G", "T", "U"}, -1},
        {"empty expanded inner folder above", {"F", "G<F", "T", "U"}, 1},
    };
    for (const Case& c : cases) {
        DataSource s;
        s.ChildrenPersist = true;
        Build(s, c.rows);
        if (c.innerFolder >= 0) {
            s.setisFolder(c.innerFolder, true);
            s.setRowExpanded(c.innerFolder, true);
        }
        s.setRowExpanded(0, false);
        // T and U are looked up by name because the two cases have different numbers of rows: T is
        // at 3 in the first and at 2 in the second.
        const std::int64_t t = Find(s, "T");
        const std::int64_t u = Find(s, "U");
        // The case proves something only if the row directly above the drop place is hidden, so
        // the test stops here if it is not.
        ASSERT_TRUE(s.RowHidden(t - 1)) << c.name;
        s.pickUpRow(u);
        EXPECT_EQ(s.ParentForDropAtRow(t), -1) << c.name;
        s.InsertPickedUpRowsAt(t, true);
        const std::int64_t moved = Find(s, "U");
        EXPECT_EQ(s.RowParent(moved), -1) << c.name;
        EXPECT_EQ(s.RowDepth(moved), 0) << c.name;
        EXPECT_FALSE(s.RowHidden(moved)) << c.name;
        EXPECT_EQ(TreeProblem(s), "") << c.name;
    }
}

TEST(DataSourceDragTest, DropBeforeTheLastRowStaysInsideItsFolder) {
    DataSource s;
    Build(s, {"X", "F", "a<F", "b<F"});
    s.pickUpRow(0);
    EXPECT_EQ(s.ParentForDropAtRow(3), 1) << "between a and b: inside F";
    // X is taken out above the place, so place 3 becomes index 2 and F moves from index 1 to 0.
    EXPECT_EQ(s.InsertPickedUpRowsAt(3, true), 2);
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"F", "a", "X", "b"}));
    EXPECT_EQ(s.RowParent(2), 0);
    EXPECT_EQ(s.RowDepth(2), 1);
    EXPECT_EQ(TreeProblem(s), "");
}

TEST(DataSourceDragTest, ATopLevelDropNeverLandsBetweenAFoldersChildren) {
    DataSource s;
    Build(s, {"G", "F", "a<F", "b<F", "X"});
    s.pickUpGroup(0);  // drops at the top level
    EXPECT_EQ(s.ParentForDropAtRow(3), -1);
    // Place 3 lies between a and b. A top-level row there would split F's children, so the group
    // moves down past b.
    s.InsertPickedUpRowsAt(3, false);
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"F", "a", "b", "G", "X"}));
    EXPECT_EQ(TreeProblem(s), "");
}

TEST(DataSourceDragTest, AFolderDroppedBelowItselfDoesNotBecomeItsOwnParent) {
    DataSource s;
    Build(s, {"Y", "F", "a<F", "Z", "W"});
    s.pickUpRow(1);  // F with its child
    EXPECT_EQ(s.PickedUpRows().size(), 2u) << "the folder's child goes with it";
    // The rows above the place, a and F, are being dragged and are skipped. The next one up is Y,
    // which is no folder, so the drop is at the top level.
    EXPECT_EQ(s.ParentForDropAtRow(3), -1) << "neither F nor its child is a target";
    // F lands where it was, at index 1. The child must still be linked to it and be shown again.
    EXPECT_EQ(s.InsertPickedUpRowsAt(3, true), 1);
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"Y", "F", "a", "Z", "W"}));
    EXPECT_EQ(s.RowParent(1), -1);
    EXPECT_EQ(s.RowParent(2), 1);
    EXPECT_EQ(s.DeepChildCount(1), 1);
    EXPECT_FALSE(s.RowHidden(2));
    EXPECT_EQ(TreeProblem(s), "");
    // A folder inside the dragged rows gives way to its nearest ancestor that stays.
    DataSource t;
    Build(t, {"P", "F<P", "a<F", "b<P", "Z"});
    t.pickUpRow(1);
    // Above the place are a and F, both dragged. The search goes on to P, an open folder that
    // stays.
    EXPECT_EQ(t.ParentForDropAtRow(3), 0);
    t.InsertPickedUpRowsAt(3, true);
    EXPECT_EQ(Texts(t), (std::vector<std::string>{"P", "F", "a", "b", "Z"}));
    EXPECT_EQ(t.RowParent(1), 0);
    EXPECT_EQ(TreeProblem(t), "");
}

TEST(DataSourceDragTest, AGroupMovesWithAllItsDescendants) {
    DataSource s;
    Build(s, {"G", "m<G", "n<m", "X"});
    s.setisGroup(0, true);
    s.pickUpGroup(0);
    EXPECT_TRUE(s.PickedUpGroup);
    EXPECT_EQ(s.ParentForDropAtRow(4), -1);
    s.InsertPickedUpRowsAt(4, false);
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"X", "G", "m", "n"}));
    EXPECT_EQ(Hidden(s), (std::vector<bool>{false, false, false, false})) << "no grandchild stays hidden";
    // Depths are counted anew from the group row: -1 for G, 0 for its child m and 1 for n.
    EXPECT_EQ(s.RowDepth(1), -1);
    EXPECT_EQ(s.RowDepth(2), 0);
    EXPECT_EQ(s.RowDepth(3), 1);
    EXPECT_EQ(TreeProblem(s), "");
}

TEST(DataSourceDragTest, RowsDroppedIntoAFolderGetItsDepth) {
    DataSource s;
    Build(s, {"A", "a1<A", "B", "b1<B", "b2<b1"});
    s.setSelected(Find(s, "B"), true);
    s.pickUpSelectedRows();
    // Place 1 lies between A and its child a1, so the rows go into A.
    EXPECT_EQ(s.ParentForDropAtRow(1), 0);
    s.InsertPickedUpRowsAt(1, true);
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"A", "B", "b1", "b2", "a1"}));
    // The three dragged rows all move one level down, because B now stands below A: B from 0 to 1,
    // b1 from 1 to 2 and b2 from 2 to 3.
    EXPECT_EQ(s.RowDepth(1), 1);
    EXPECT_EQ(s.RowDepth(2), 2);
    EXPECT_EQ(s.RowDepth(3), 3);
    EXPECT_EQ(s.DeepChildCount(0), 4);
    EXPECT_EQ(TreeProblem(s), "");
}

TEST(DataSourceDragTest, CancelAndNegativePlace) {
    DataSource s;
    s.ChildrenPersist = true;
    Build(s, {"F", "a<F", "x"});
    s.setRowExpanded(0, false);
    s.setSelected(0, true);
    s.pickUpSelectedRows();
    // A negative place drops nothing and returns -1, and the rows stay picked up until the drag is
    // cancelled.
    EXPECT_EQ(s.InsertPickedUpRowsAt(-1, true), -1);
    EXPECT_FALSE(s.PickedUpRows().empty());
    s.CancelRowPickup(false);
    // The child a was hidden by the collapsed folder before the drag, so cancelling shows F again
    // but not a.
    EXPECT_EQ(Hidden(s), (std::vector<bool>{false, true, false})) << "a row hidden before stays hidden";
    EXPECT_EQ(s.InsertPickedUpRowsAt(0, true), -1) << "nothing is picked up";
}

TEST(DataSourceDragTest, RemovePickedUpRowsKeepsTheTree) {
    DataSource s;
    Build(s, {"A", "a", "F", "c1<F", "c2<F", "E"});
    s.setSelected(Find(s, "c1"), true);
    s.pickUpSelectedRows();
    // The total is read after the pick-up, when c1 is already hidden, so removing it must not take
    // its height off again.
    const std::int64_t total = s.TotalRowsHeight();
    s.RemovePickedUpRows();
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"A", "a", "F", "c2", "E"}));
    EXPECT_EQ(s.ChildCount(2), 1) << "the dragged row left its folder's children";
    EXPECT_EQ(s.DeepChildCount(2), 1);
    EXPECT_EQ(s.TotalRowsHeight(), total);
    EXPECT_EQ(s.SelectionCount(), 0);
    EXPECT_EQ(TreeProblem(s), "");
}

TEST(DataSourceDragTest, WithASetCountRowsAreRelinkedButNotMoved) {
    DataSource s;
    Build(s, {"F", "a<F", "x", "y"});
    s.pickUpRow(3);
    // The count is set during the drag. The drop then links y to F and shows it again, but y stays
    // at index 3 and that index is returned.
    s.setCount(false, 10);
    EXPECT_EQ(s.InsertPickedUpRowsAt(2, true), 3);
    EXPECT_EQ(s.RowParent(3), 0);
    EXPECT_FALSE(s.RowHidden(3));
}

TEST(DataSourceDragTest, ASecondPickUpWithoutEndingLeavesTheFirstHidden) {
    DataSource s;
    Build(s, {"a", "b", "c"});
    s.pickUpRow(0);
    s.pickUpRow(1);
    // Cancelling ends the second pick-up only: b is shown again, while a stays hidden.
    s.CancelRowPickup(false);
    EXPECT_EQ(Hidden(s), (std::vector<bool>{true, false, false}));
    // A failed pick-up throws and must leave no rows listed as picked up.
    EXPECT_THROW(s.pickUpRow(7), fw::OutOfBoundsException);
    EXPECT_TRUE(s.PickedUpRows().empty());
}

}  // namespace
