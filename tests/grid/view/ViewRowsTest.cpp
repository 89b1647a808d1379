// Rows of the grid view: adding, inserting and removing rows, folders and
// their expansion with the owner's help, sorting by the owner's comparison or
// by the store, the effective cell attributes and the row attributes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <pugixml.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "UnopenedViewTest.h"
#include "common/Testing.h"
#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellEditing.h"
#include "grid/view/DataViewInternals.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRows.h"
#include "grid/view/HeadingStrip.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "grid/view/ViewAnimations.h"
#include "grid/view/PointerGesture.h"
#include "grid/view/GridCellAttributes.h"

using ZarvoDataView::Internal::ViewSettings;

using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::DataViewInternals;
using ZarvoDataView::Internal::DisplayColumn;
using ZarvoDataView::Internal::GridCell;

namespace {

// Drives the row operations of a view that is never opened, over a two-column store that starts
// without rows. Tests fill the store directly or through the view, install owner callbacks such as
// CompareRows and ExpandRow, run an operation, then compare texts, row IDs and the cells that
// focus, edit and last click point to. Adding rows through the view arms a layout timer that fires
// when the fixture's clock advances. Sorting is started directly, by an expansion or by that
// layout, so the tests count comparisons to tell which of them sorted.
class ViewRowsTest : public UnopenedViewTest {
protected:
    void SetUp() override {
        AddColumns({"A", "B"});
    }

    void AddTexts(const std::vector<std::string>& texts) {
        for (const std::string& t : texts) store.AddRow(t);
    }

    std::vector<std::string> Texts(std::int64_t column = 0) {
        std::vector<std::string> out;
        for (std::int64_t r = 0; r < store.Count(); ++r) out.push_back(store.CellText(r, column));
        return out;
    }

    // Row IDs travel with their rows, so they show whether rows moved even when the texts are
    // equal, and whether a sort lost or doubled a row.
    std::vector<std::uint32_t> IDs() {
        std::vector<std::uint32_t> out;
        for (std::int64_t r = 0; r < store.Count(); ++r) out.push_back(store.Rows(r));
        return out;
    }

    // The owner compares the first column's texts as numbers.
    void CompareByNumber(int* calls = nullptr) {
        // The handler reports its order through result and returns true. The texts must be
        // numbers, since std::stoi throws on others, and the counter is held by pointer, so it has
        // to outlive every sort that can still call the handler.
        view->CompareRows = [this, calls](std::int64_t a, std::int64_t b, std::int64_t, std::int64_t& result) {
            if (calls != nullptr) ++*calls;
            const int x = std::stoi(store.CellText(a, 0)), y = std::stoi(store.CellText(b, 0));
            result = x < y ? -1 : x > y ? 1 : 0;
            return true;
        };
    }

    // Mode 1 means that a layout is pending; the mode leaves 1 once the layout has run.
    bool LayoutArmed() const { return GridRowsOf(*view).LayoutTimer()->Mode() == 1; }

    // Rows "folder" (expanded, holding "a" and "b") and "after", alone.
    void FolderOfTwoThenARow(bool childrenPersist) {
        // Clearing first lets a test call this once per loop pass. The rows end up as 0 "folder",
        // 1 "a", 2 "b" and 3 "after", the indexes the collapse tests rely on.
        store.DeleteAllRows();
        store.iHierarchical = true;
        store.ChildrenPersist = childrenPersist;
        AddTexts({"folder"});
        store.setisFolder(0, true);
        store.setRowExpanded(0, true);
        store.AddChildRow(0, std::string("a"));
        store.AddChildRow(0, std::string("b"));
        AddTexts({"after"});
    }
};

// ---- Adding and inserting -----------------------------------------------------------------

TEST_F(ViewRowsTest, AddingRowsArmsTheLayoutTimerOnly) {
    // Even a row without any text arms the timer. The rows added after it join the same pending
    // layout, which runs when the clock advances.
    view->iAddRow();
    EXPECT_TRUE(LayoutArmed());
    view->iAddRow(std::string("one"));
    view->iAddRow(std::vector<std::string>{"two", "zwei"});
    view->iAddRow(std::vector<fw::Variant>{});  // one empty row, no cell set
    view->iAddRow(std::vector<fw::Variant>{fw::Variant("three"), fw::Variant(std::int64_t{3})});
    // The second list holds the tags, matched to the texts by position. Seven rows exist
    // afterwards, so "five" is row 6 and carries "t5".
    GridRowsOf(*view).iAddRows({"four", "five"}, {fw::Variant("t4"), fw::Variant("t5")});
    EXPECT_EQ(Texts(), (std::vector<std::string>{"", "one", "two", "", "three", "four", "five"}));
    EXPECT_EQ(store.CellText(2, 1), "zwei");
    EXPECT_EQ(store.CellValue(4, 1).AsInt64(), 3);
    EXPECT_EQ(store.RowTag(6).AsString(), "t5");

    clock.AdvanceMs(5);
    EXPECT_FALSE(LayoutArmed());

    // A folder is appended like a plain row, but it also turns the flat grid into a hierarchical
    // one.
    view->iAddFolder({"folder"});
    EXPECT_TRUE(store.isFolder(store.Count() - 1));
    EXPECT_TRUE(view->iHierarchical());
    // The child lands at index 1, right below its parent, and not at the end of the list.
    view->iAddChildRow(0, std::string("child of 0"));
    EXPECT_EQ(store.RowParent(1), 0);
    EXPECT_EQ(store.CellText(1, 0), "child of 0");

    view->iInsertFolder(3, "inserted", 0);  // the inserted row, not the one that was there
    EXPECT_EQ(store.CellText(3, 0), "inserted");
    EXPECT_TRUE(store.isFolder(3));
    // The row pushed from 3 to 4 must not pick up the folder mark meant for the new row.
    EXPECT_FALSE(store.isFolder(4));
    // Inserting "x" and "y" at 0 and then "v" at 1 pushes "y" down by one, which gives x, v, y.
    view->iInsertRows(0, {"x", "y"}, {fw::Variant(1), fw::Variant(2)});
    view->iInsertRow(1, std::vector<fw::Variant>{fw::Variant("v")}, 0);
    EXPECT_EQ((std::vector<std::string>{Texts()[0], Texts()[1], Texts()[2]}),
              (std::vector<std::string>{"x", "v", "y"}));
}

// ---- Expanding folders --------------------------------------------------------------------

TEST_F(ViewRowsTest, ExpandingLetsTheOwnerAddChildrenUnderTheFolder) {
    store.iHierarchical = true;
    AddTexts({"before", "folder", "after"});
    store.setisFolder(1, true);
    std::vector<std::int64_t> expanded;
    // The owner calls plain iAddRow. During the expansion the folder is the current parent, so the
    // new rows become its children and land below it instead of after the last row.
    view->ExpandRow = [&](std::int64_t row) {
        expanded.push_back(row);
        for (const char* t : {"c1", "c2", "c3"}) view->iAddRow(std::string(t));
    };
    store.CurrentParent = 2;  // the row "after", by its identity
    GridRowsOf(*view).doExpandRow(1);
    EXPECT_EQ(expanded, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"before", "folder", "c1", "c2", "c3", "after"}));
    for (std::int64_t r = 2; r <= 4; ++r) EXPECT_EQ(store.RowParent(r), 1);
    EXPECT_TRUE(store.RowExpanded(1));
    // Three children pushed "after" from index 2 to 5. Restoring the old number 2 would make "c1"
    // the current parent, so the place is found again by the row's identity.
    EXPECT_EQ(store.CurrentParent, 5);
    // The rows added by the handler leave no layout pending once the expansion has returned.
    EXPECT_FALSE(LayoutArmed());

    // A handler that adds nothing still leaves the folder expanded.
    store.CurrentParent = -1;
    view->ExpandRow = [](std::int64_t) {};
    store.setisFolder(0, true);
    GridRowsOf(*view).doExpandRow(0);
    EXPECT_TRUE(store.RowExpanded(0));
    // With no current parent before the expansion, -1 comes back unchanged.
    EXPECT_EQ(store.CurrentParent, -1);
}

// The rows are sorted once the owner has added the folder's children:
// by the expand when the owner did not sort them, and not a second time
// when it did.
TEST_F(ViewRowsTest, ExpandingSortsTheChildrenUnlessTheOwnerSortedThem) {
    store.iHierarchical = true;
    store.Column(0)->SortDirection = -1;  // ascending by the owner's comparison
    HeadingStripOf(*view).SetSortIndicator(0);
    int calls = 0;
    CompareByNumber(&calls);
    AddTexts({"10", "20"});
    store.setisFolder(0, true);
    store.setisFolder(1, true);
    // The first pass expands "10" at row 0 and leaves 10, 11, 12, 13, 20. The second pass
    // therefore finds "20" as the last row, index 4, and adds 23, 21, 22 below it.
    for (const bool ownerSorts : {false, true}) {
        SCOPED_TRACE(ownerSorts);
        // "10", then "20" after "10" and its children; the children's numbers
        // follow their folder's, as the owner's comparison orders them.
        const std::int64_t folder = ownerSorts ? store.Count() - 1 : 0;
        const int base = ownerSorts ? 20 : 10;
        int callsAfterOwner = -1;
        view->ExpandRow = [&](std::int64_t) {
            for (const int k : {3, 1, 2}) view->iAddRow(std::to_string(base + k));
            if (ownerSorts) GridRowsOf(*view).SortNow();
            // Taken as the handler's last step, so any count above it at the end comes from a sort
            // made by the expansion itself.
            callsAfterOwner = calls;
        };
        // Comparisons from the previous pass must not count towards this one.
        calls = 0;
        GridRowsOf(*view).doExpandRow(folder);
        if (ownerSorts) {
            EXPECT_GT(callsAfterOwner, 0);
            EXPECT_EQ(calls, callsAfterOwner);  // no second sort
        } else {
            EXPECT_GT(calls, 0);  // sorted by the expand
        }
        std::vector<std::string> children;
        for (std::int64_t r = folder + 1; r <= folder + 3; ++r) children.push_back(store.CellText(r, 0));
        EXPECT_EQ(children, (std::vector<std::string>{std::to_string(base + 1), std::to_string(base + 2),
                                                      std::to_string(base + 3)}));
        // Sorting reorders the children among themselves but keeps them under their folder.
        for (std::int64_t r = folder + 1; r <= folder + 3; ++r) EXPECT_EQ(store.RowParent(r), folder);
    }
}

// A failing handler must not leave the folder as the place of later rows.
TEST_F(ViewRowsTest, ExpandingRestoresTheCurrentParentWhenTheOwnerFails) {
    store.iHierarchical = true;
    AddTexts({"folder", "other"});
    store.setisFolder(0, true);
    view->ExpandRow = [&](std::int64_t) {
        view->iAddRow(std::string("child"));
        throw std::runtime_error("owner failed");
    };
    // The exception passes through the expansion to the caller, and the former parent, here none,
    // is put back on the way out.
    EXPECT_THROW(GridRowsOf(*view).doExpandRow(0), std::runtime_error);
    EXPECT_EQ(store.CurrentParent, -1);
    // A parent left at the folder would show here, as this row would become its child instead of a
    // top-level row.
    view->iAddRow(std::string("later"));
    EXPECT_EQ(store.RowParent(store.Count() - 1), -1);
}

TEST_F(ViewRowsTest, ExpandingAFolderOfManyChildren) {
    store.iHierarchical = true;
    AddTexts({"folder", "after"});
    store.setisFolder(0, true);
    // Gives "after" a height unlike the default, so counting it among the children would change
    // the sums below.
    store.setRowHeight(1, 30);
    // Caches the top of "after" while it is still row 1; the expansion has to drop that value, as
    // a child takes index 1.
    GridRowsOf(*view).RowTop(1);
    constexpr std::int64_t kChildren = 100000;
    view->ExpandRow = [&](std::int64_t) {
        for (std::int64_t i = 0; i < kChildren; ++i) view->iAddRow(std::string("c"));
    };
    GridRowsOf(*view).doExpandRow(0);
    EXPECT_EQ(store.DeepChildCount(0), kChildren);
    EXPECT_EQ(store.CellText(kChildren + 1, 0), "after");
    const std::int64_t d = store.DefaultRowHeight();
    // The folder and its 100000 children, each at the default height, lie above "after"; its own
    // 30 does not count towards its top.
    EXPECT_EQ(GridRowsOf(*view).RowTop(kChildren + 1), (kChildren + 1) * d);  // tops forgotten from the folder on
    // The animation covers the children's height alone, one default height less than the top
    // checked above, since the folder row stays in place.
    EXPECT_EQ(AnimationsOf(*view).FolderAnimationMax, kChildren * d);
}

// ---- Sorting by the owner ---------------------------------------------------------------

TEST_F(ViewRowsTest, OwnerSortExchangesRowsByDirectionAndResult) {
    // Direction -1 sorts the owner's order ascending, 1 descending, and 0 leaves the rows alone.
    // The equal rows must not be exchanged, and the reversed five need several passes of neighbour
    // exchanges or an equivalent amount of moving.
    struct Case {
        std::vector<std::string> rows;
        std::int64_t direction;
        std::vector<std::string> sorted;
    };
    for (const Case& c : {Case{{"3", "1", "2"}, -1, {"1", "2", "3"}}, Case{{"3", "1", "2"}, 1, {"3", "2", "1"}},
                          Case{{"3", "1", "2"}, 0, {"3", "1", "2"}}, Case{{"2", "2", "2"}, -1, {"2", "2", "2"}},
                          Case{{"5", "4", "3", "2", "1"}, -1, {"1", "2", "3", "4", "5"}}}) {
        store.DeleteAllRows();
        AddTexts(c.rows);
        // Taken before the sort, because three rows reading "2" look the same afterwards even if
        // they were exchanged.
        const std::vector<std::uint32_t> ids = IDs();
        store.Column(0)->SortDirection = c.direction;
        HeadingStripOf(*view).SetSortIndicator(0);
        int calls = 0;
        CompareByNumber(&calls);
        GridRowsOf(*view).doSort();
        EXPECT_EQ(Texts(), c.sorted) << c.direction;
        if (c.sorted == c.rows) {
            EXPECT_EQ(IDs(), ids);  // rows in order keep their places
        }
        if (c.direction == 0) {
            // With three rows this is 3 calls: one probe and the pairs 0-1 and 1-2. The comparison
            // is still asked, but no exchange follows and no second pass starts.
            EXPECT_EQ(calls, static_cast<int>(c.rows.size()));  // the probe and n - 1 pairs
        }
    }
}

// Sorting four falling numbers ascending moves row r to 3 - r. Everything that points at a row by
// index has to be moved along, or it would end up on another row's data.
TEST_F(ViewRowsTest, OwnerSortKeepsTheLastIndexRowAndTheEditOnTheirRows) {
    AddTexts({"4", "3", "2", "1"});
    store.Column(0)->SortDirection = -1;
    HeadingStripOf(*view).SetSortIndicator(0);
    CompareByNumber();
    store.LastIndex = 1;  // "3"
    PointerGestureOf(*view).LastClickedCell = GridCell{0, 1};
    Editing(*view).Edit(GridCell{0, 1});  // "4" is edited
    // The edit remembers the row by its ID, which lets it be found again after the rows have
    // moved.
    ASSERT_EQ(Editing(*view).EditedRowID(), store.Rows(0));
    view->setFocusedCell(GridCell{0, 1});
    GridRowsOf(*view).doSort();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"1", "2", "3", "4"}));
    // "3" goes from index 1 to 2, while the clicked, edited and focused cells follow "4" from row
    // 0 to 3 and keep column 1.
    EXPECT_EQ(store.LastIndex, 2);
    EXPECT_EQ(PointerGestureOf(*view).LastClickedCell, (GridCell{3, 1}));
    EXPECT_EQ(Editing(*view).EditedCell(), (GridCell{3, 1}));
    EXPECT_EQ(view->FocusedCell(), (GridCell{3, 1}));
}

// No edit open (a new view): the last clicked cell stays where it is, even
// over rows that have no ID yet.
TEST_F(ViewRowsTest, SortWithoutAnEditLeavesTheClickedCell) {
    // The value -1 stands for no edited row and must not be matched with a row that has no ID.
    EXPECT_EQ(Editing(*view).EditedRowID(), -1);
    GridRowsOf(*view).setiListCount(3);
    PointerGestureOf(*view).LastClickedCell = GridCell{2, 1};
    GridRowsOf(*view).doSort();
    EXPECT_EQ(PointerGestureOf(*view).LastClickedCell, (GridCell{2, 1}));
}

TEST_F(ViewRowsTest, OwnerSortThatNeverSettlesEnds) {
    // Collects the notices, so the test can check that giving up on the sort is reported exactly
    // once.
    testing_support::RecordingErrorSink sink;
    AddTexts({"a", "b", "c", "d"});
    const std::vector<std::uint32_t> ids = IDs();
    // In descending order a smaller first row is out of place. The handler below says so for each
    // pair, even one just exchanged, so the sort never sees a finished order.
    store.Column(0)->SortDirection = 1;
    HeadingStripOf(*view).SetSortIndicator(0);
    int calls = 0;
    view->CompareRows = [&](std::int64_t, std::int64_t, std::int64_t, std::int64_t& result) {
        ++calls;
        result = -7;  // "the first is smaller", whatever the rows, read by its sign
        return true;
    };
    GridRowsOf(*view).doSort();
    // A single pass over four rows takes 4 calls, the probe and three pairs, so more than 4 shows
    // that the sort went on before giving up.
    EXPECT_GT(calls, 4);
    // The limit for four rows is 1 + 16 + 8 + 16 = 41 calls, growing with the square of the row
    // count.
    EXPECT_LE(calls, 1 + 4 * 4 + 2 * 4 + 16);
    std::vector<std::uint32_t> after = IDs();
    std::sort(after.begin(), after.end());
    // The IDs were handed out in rising order, so sorting the new list must give the old one: no
    // row is lost or doubled.
    EXPECT_EQ(after, ids);
    EXPECT_EQ(sink.notices.size(), 1U);
}

TEST_F(ViewRowsTest, OwnerSortThatThrowsLeavesAPermutation) {
    AddTexts({"5", "4", "3", "2", "1"});
    std::vector<std::uint32_t> ids = IDs();
    store.Column(0)->SortDirection = -1;
    HeadingStripOf(*view).SetSortIndicator(0);
    store.LastIndex = 0;  // "5" moves before the comparison fails
    const std::uint32_t lastID = store.Rows(0);
    int calls = 0;
    CompareByNumber(&calls);
    // Copied before the handler is replaced; a wrapper that called view->CompareRows would call
    // itself without end.
    auto compare = view->CompareRows;
    view->CompareRows = [&](std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t& r) {
        // Six comparisons succeed and the seventh throws, at a point where rows have already been
        // exchanged.
        if (calls == 6) throw std::runtime_error("comparison failed");
        return compare(a, b, c, r);
    };
    EXPECT_THROW(GridRowsOf(*view).doSort(), std::runtime_error);
    std::vector<std::uint32_t> after = IDs();
    // Proves that the failure came in the middle of the sort; with untouched rows the checks below
    // would say nothing.
    EXPECT_NE(after, ids);
    std::sort(after.begin(), after.end());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(after, ids);
    // LastIndex has to be brought up to date even when the sort is left by an exception, so it
    // still names the row that was "5".
    EXPECT_EQ(store.Rows(store.LastIndex), lastID);
}

// The layout after rows were added sorts them, unless the owner sorted them
// itself since and neither rows nor cells changed after that sort.
TEST_F(ViewRowsTest, TheLayoutSortsOnlyRowsNotSortedSinceTheyChanged) {
    store.Column(0)->SortDirection = -1;  // ascending by the owner's comparison
    HeadingStripOf(*view).SetSortIndicator(0);
    int calls = 0;
    CompareByNumber(&calls);
    const auto added = [&](const std::vector<std::string>& texts) {
        for (const std::string& t : texts) view->iAddRow(t);
    };
    added({"3", "1", "2"});
    // The owner's sort puts the rows in order but leaves the layout timer armed, so the layout
    // still runs later and must find nothing to sort.
    GridRowsOf(*view).SortNow();
    ASSERT_TRUE(LayoutArmed());
    calls = 0;
    clock.AdvanceMs(5);  // the layout
    EXPECT_FALSE(LayoutArmed());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"1", "2", "3"}));
    // Rows added after the owner's sort, a cell changed after it, the sort
    // column changed after it: the layout sorts.
    const std::vector<std::function<void()>> changes = {
        [&] {
            GridRowsOf(*view).SortNow();
            added({"0"});
        },
        [&] {
            added({"9"});
            GridRowsOf(*view).SortNow();
            view->setiCell(0, ZarvoDataView::Internal::OwnerColumn(0), false, fw::Variant("7"));
        },
        [&] {
            added({"5"});
            GridRowsOf(*view).SortNow();
            // The comparison ignores the column it is given and reads column 0, so the order stays
            // the same; the call count alone shows that the layout sorted again.
            HeadingStripOf(*view).SetSortIndicator(1);
        },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        HeadingStripOf(*view).SetSortIndicator(0);
        changes[i]();
        // Reset after the change, because the owner's own SortNow inside it also compares rows.
        calls = 0;
        clock.AdvanceMs(5);
        EXPECT_GT(calls, 0);
    }
    EXPECT_EQ(Texts(), (std::vector<std::string>{"1", "2", "3", "5", "7", "9"}));
}

// Timers and input must not run between comparisons: they could change the
// rows under the sort.
TEST_F(ViewRowsTest, OwnerSortDoesNotRunTheEventLoop) {
    AddTexts({"4", "3", "2", "1"});
    store.Column(0)->SortDirection = -1;
    HeadingStripOf(*view).SetSortIndicator(0);
    bool armed = false;
    bool ran = false;
    bool ranDuringSort = false;
    view->CompareRows = [&](std::int64_t a, std::int64_t b, std::int64_t, std::int64_t& result) {
        if (!armed) {
            armed = true;
            // A zero timer fires as soon as events are processed, so it would reveal a sort that
            // enters the event loop between two comparisons.
            QTimer::singleShot(0, [&] { ran = true; });
        }
        // Checked at each comparison and kept once true; reading ran after the sort would not tell
        // when the timer fired.
        ranDuringSort = ranDuringSort || ran;
        result = std::stoi(store.CellText(a, 0)) < std::stoi(store.CellText(b, 0)) ? -1 : 1;
        return true;
    };
    GridRowsOf(*view).doSort();
    EXPECT_FALSE(ranDuringSort);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"1", "2", "3", "4"}));
    // Shows that the timer was really waiting. Without this, a timer that never fires would let
    // the check above pass for nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

// ---- Sorting by the store ---------------------------------------------------------------

TEST_F(ViewRowsTest, StoreSortFollowsTheSortDirection) {
    // No CompareRows handler is set here, so the order comes from the store.
    AddTexts({"2", "3", "1"});
    HeadingStripOf(*view).SetSortIndicator(0);
    GridRowsOf(*view).doSort();
    const std::vector<std::string> ascending{"1", "2", "3"}, descending{"3", "2", "1"};
    // A true mSortDesending goes with ascending texts here and false with descending ones.
    EXPECT_EQ(Texts(), view->mSortDesending() ? ascending : descending);
}

// A row appended and sorted to the end leaves the cached row tops above it
// alone; rows that move are laid out again from the first of them.
TEST_F(ViewRowsTest, SortForgetsRowTopsOnlyFromTheFirstMovedRow) {
    AddTexts({"9", "8", "7", "6", "5", "4", "3", "2", "1"});
    // One tall row makes the tops uneven, so a top kept for the wrong row shows up in the sums
    // below.
    store.setRowHeight(4, 50);
    store.Column(0)->SortDirection = 1;
    HeadingStripOf(*view).SetSortIndicator(0);
    GridRowsOf(*view).doSort();  // in order already
    // Asking for the last row's top fills the cache for all nine rows, which the size check below
    // confirms.
    GridRowsOf(*view).RowTop(store.Count() - 1);
    const std::size_t cached = GridRowsOf(*view).CachedRowTops().size();
    ASSERT_EQ(cached, static_cast<std::size_t>(store.Count()));

    view->iAddRow(std::string("0"));  // sorts to the end
    GridRowsOf(*view).doSort();
    EXPECT_EQ(store.CellText(store.Count() - 1, 0), "0");
    // The new row is last in descending order and moves nothing above it, so the nine cached tops
    // must survive both the insertion and the sort.
    EXPECT_GE(GridRowsOf(*view).CachedRowTops().size(), cached);

    // The store compares texts, not numbers: "55" sorts below "6" and above "5". It lands at index
    // 4 and pushes the 50 high row to index 5.
    view->iAddRow(std::string("55"));  // between "6" and "5"
    GridRowsOf(*view).doSort();
    // Adds up the heights straight from the store, independent of the cached tops it is compared
    // with.
    auto expectedTop = [&](std::int64_t row) {
        std::int64_t top = 0;
        for (std::int64_t r = 0; r < row; ++r) top += store.RowHeight(r);
        return top;
    };
    for (std::int64_t r = 0; r < store.Count(); ++r) EXPECT_EQ(GridRowsOf(*view).RowTop(r), expectedTop(r)) << r;
}

// ---- Removing, deleting, collapsing -----------------------------------------------------

TEST_F(ViewRowsTest, RemovingARowUpdatesFocusAndCheckStates) {
    store.iHierarchical = true;
    store.Column(0)->Type = 2;
    store.Column(1)->Type = 2;
    AddTexts({"folder"});
    store.setisFolder(0, true);
    store.AddChildRow(0, std::string("a"));
    store.AddChildRow(0, std::string("b"));
    AddTexts({"top"});
    // In both columns "a" gets state 1 and the folder state 2, while "b" keeps its initial state.
    // Once "b" is gone, "a" alone decides the folder's state.
    for (std::int64_t k : {0, 1}) {
        store.setCellState(1, k, 1);
        store.setCellState(0, k, 2);
    }
    view->setFocusedCell(GridCell{3, 0});
    view->iRemoveRow(2);  // "b": the folder follows "a" in every check-box column
    EXPECT_EQ(store.CellState(0, 0), 1);
    EXPECT_EQ(store.CellState(0, 1), 1);
    EXPECT_EQ(view->FocusedCell(), (GridCell{2, 0})) << "the focus stays on its row";
    EXPECT_TRUE(LayoutArmed());

    view->setFocusedCell(GridCell{2, 1});
    // This time the focused row itself goes, so the focus is cleared instead of moving to a
    // neighbour. The folder and "a" remain, both at 1, and the check-all state of column 0 becomes
    // 1.
    view->iRemoveRow(2);  // "top": the check-all boxes follow
    EXPECT_FALSE(view->FocusedCell());
    EXPECT_EQ(store.Column(0)->CheckAllCheckBoxState, 1);

    // An index below zero is ignored and removes nothing.
    view->iRemoveRow(-1);
    EXPECT_EQ(store.Count(), 2);
}

TEST_F(ViewRowsTest, DeletingAllRowsLeavesAnEmptyFlatGrid) {
    store.Column(1)->HasCheckAllCheckBox = true;
    store.Column(1)->CheckAllCheckBoxState = 1;
    view->iAddFolder({"f"});
    // Focus, edit and last click all point at row 0. Each must be cleared with the rows, or it
    // would refer to a row that no longer exists.
    view->setFocusedCell(GridCell{0, 0});
    Editing(*view).Edit(GridCell{0, 0});
    PointerGestureOf(*view).LastClickedCell = GridCell{0, 0};
    view->iDeleteAllRows();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_FALSE(view->iHierarchical());
    EXPECT_FALSE(view->FocusedCell());
    EXPECT_FALSE(Editing(*view).EditedCell());
    EXPECT_FALSE(PointerGestureOf(*view).LastClickedCell);
    // With no rows left, the check-all state falls back from 1 to 0.
    EXPECT_EQ(store.Column(1)->CheckAllCheckBoxState, 0);
}

TEST_F(ViewRowsTest, CollapsingMovesTheFocusOntoTheFolder) {
    // Covers both ways to collapse: with true the children stay in the store, with false they are
    // taken out.
    for (bool persist : {true, false}) {
        FolderOfTwoThenARow(persist);
        std::vector<std::int64_t> collapsed;
        view->CollapseRow = [&](std::int64_t row) { collapsed.push_back(row); };
        view->setFocusedCell(GridCell{2, 1});
        view->setiRowExpanded(0, false);
        EXPECT_FALSE(store.RowExpanded(0));
        EXPECT_EQ(collapsed, (std::vector<std::int64_t>{0}));
        // The focus was on "b" at row 2. It moves to the folder's row but keeps column 1, and the
        // owner hears of the collapse once.
        EXPECT_EQ(view->FocusedCell(), (GridCell{0, 1})) << persist;
    }
}

TEST_F(ViewRowsTest, CollapsingAwayTheSelectionRaisesChange) {
    struct Case {
        bool persist;
        std::int64_t selectedRow;  // in the folder "a", "b" and the row "after"
        int changes;
    };
    // Children that go take their selection with them; hidden ones keep it.
    for (const Case c : {Case{false, 1, 1}, Case{false, 3, 0}, Case{true, 1, 0}}) {
        FolderOfTwoThenARow(c.persist);
        store.setSelected(c.selectedRow, true);
        int changes = 0;
        // Set after the row was selected, so that selecting it is not counted as a change.
        view->Change = [&] { ++changes; };
        view->setiRowExpanded(0, false);
        // Change may be raised by a timer, so the clock has to move on before the count is read.
        clock.AdvanceMs(50);
        EXPECT_EQ(changes, c.changes) << c.persist << " " << c.selectedRow;
        // The handler refers to this pass's counter, which ends with the loop body; it must be
        // gone before the next pass touches the view.
        view->Change = nullptr;
    }
}

// ---- Effective cell attributes ----------------------------------------------------------

TEST_F(ViewRowsTest, EffectiveTypeAlignmentAndWrap) {
    AddTexts({"r"});
    // Sets the alignment for the whole view, the last fallback when neither the cell nor its
    // column has one.
    PropertiesOf(*view).Set(&ViewSettings::mVerticalAlignment, 3);
    // A row or column of -1 names no cell. It gets the default type and alignment 0, not the
    // view's 3.
    EXPECT_EQ(CellAttributesOf(*view).EffectiveCellType(-1, DisplayColumn(0)), ZarvoDataView::CellType::Default);
    EXPECT_EQ(CellAttributesOf(*view).EffectiveCellType(0, DisplayColumn(-1)), ZarvoDataView::CellType::Default);
    EXPECT_EQ(CellAttributesOf(*view).EffectiveCellValign(-1, DisplayColumn(0)), 0);
    EXPECT_EQ(CellAttributesOf(*view).EffectiveCellValign(0, DisplayColumn(-1)), 0);

    store.Column(0)->Type = 4;
    EXPECT_EQ(CellAttributesOf(*view).EffectiveCellType(0, DisplayColumn(0)), ZarvoDataView::CellType::TextArea);
    // The cell's own type goes before the column's, so 2 turns the text area into a check box.
    store.setCellType(0, 0, 2);
    EXPECT_EQ(CellAttributesOf(*view).EffectiveCellType(0, DisplayColumn(0)), ZarvoDataView::CellType::CheckBox);

    EXPECT_EQ(CellAttributesOf(*view).EffectiveCellValign(0, DisplayColumn(0)), 3);
    store.Column(0)->VerticalAlignment = 1;
    // The alignment is looked up from the narrowest setting outward: the view's 3 gives way to the
    // column's 1, and that to the cell's 2 below.
    EXPECT_EQ(CellAttributesOf(*view).EffectiveCellValign(0, DisplayColumn(0)), 1);
    store.setCellVerticalAlignment(0, 0, 2);
    EXPECT_EQ(CellAttributesOf(*view).EffectiveCellValign(0, DisplayColumn(0)), 2);

    const std::int64_t control = view->iTextWrapMode();
    struct Case {
        std::int64_t cell;  // -1: none
        std::int64_t column;
        std::int64_t expected;
    };
    // A -1 passes the choice on, from cell to column and from column to control. Zero is a real
    // setting: a cell with 0 keeps 0 although its column says 2.
    for (const Case& c : {Case{-1, -1, control}, Case{-1, 2, 2}, Case{1, 2, 1},
                          Case{0, 2, 0}}) {
        store.Column(1)->TextWrapMode = c.column;
        store.setCellTextWrapMode(0, 1, c.cell);
        EXPECT_EQ(view->get_cellWrap(0, DisplayColumn(1)), c.expected) << c.cell << " " << c.column;
    }
}

// ---- Row attributes ---------------------------------------------------------------------

TEST_F(ViewRowsTest, RowAttributesReadAndArmAsEachNeeds) {
    AddTexts({"a", "b", "c"});
    // The three rows are 0 to 2, so -1 and 3 are outside and get depth -1, while a row without a
    // parent has depth 0.
    EXPECT_EQ(view->iRowDepth(-1), -1);
    EXPECT_EQ(view->iRowDepth(3), -1);
    EXPECT_EQ(view->iRowDepth(0), 0);
    EXPECT_EQ(view->iRowHeight(3), store.DefaultRowHeight());

    // A folder mark inside an expansion leaves the layout to the expansion.
    clock.AdvanceMs(10);
    // Puts the grid in the state it has while row 0 is being expanded, without running an
    // expansion.
    store.CurrentParent = 0;
    view->setiRowIsFolder(1, true);
    EXPECT_FALSE(LayoutArmed());
    store.CurrentParent = -1;
    // Switched off by hand, because marking row 1 as a folder has already made the grid
    // hierarchical and would hide what the next call does.
    store.iHierarchical = false;
    view->setiRowIsFolder(1, false);  // clearing the mark still makes the grid hierarchical
    EXPECT_TRUE(view->iHierarchical());
    EXPECT_TRUE(LayoutArmed());
    // Runs the pending layout, so that the next armed timer can be put down to the group mark.
    clock.AdvanceMs(5);

    view->setiRowIsGroup(2, true);
    EXPECT_TRUE(view->iRowIsGroup(2));
    EXPECT_TRUE(LayoutArmed());
    clock.AdvanceMs(5);

    // A smaller count cuts rows off the end: row 2, just marked as a group, disappears.
    GridRowsOf(*view).setiListCount(2);
    EXPECT_EQ(store.Count(), 2);
    EXPECT_TRUE(LayoutArmed());
    EXPECT_EQ(GridRowsOf(*view).RowCount(), 2);

    view->setiRowHidden(1, true);
    EXPECT_TRUE(view->iRowHidden(1));
    GridRowsOf(*view).setiRowDepth(1, 2);
    EXPECT_EQ(view->iRowDepth(1), 2);
    GridRowsOf(*view).setiRowTag(0, fw::Variant("tag"));
    EXPECT_EQ(view->iRowTag(0).AsString(), "tag");
    view->setiRowSpan(0, 1, 2);
    EXPECT_EQ(view->iRowSpan(0, 1), 2);
    // The span is stored as given, far past the last row. A repaint that walked through all
    // spanned rows would take practically forever.
    view->setiRowSpan(1, 1, 1'000'000'000'000);  // repaints only the rows there are
    EXPECT_EQ(view->iRowSpan(1, 1), 1'000'000'000'000);
    EXPECT_FALSE(view->iGroupSuppressShowHideText(0));
    GridRowsOf(*view).setiChildrenPersist(true);
    EXPECT_TRUE(store.ChildrenPersist);
}

// ---- The folder animation ---------------------------------------------------------------

TEST_F(ViewRowsTest, FolderAnimationEndsWhenItsTimeIsUp) {
    AddTexts({"folder", "a", "b"});
    // The duration is in seconds, so 0.2 matches the 200000 microseconds used below.
    AnimationsOf(*view).mFolderAnimationDuration = 0.2;
    // Sets up a running animation by hand, with start time now. It is called twice because a
    // finished animation resets these fields.
    auto start = [&] {
        AnimationsOf(*view).FolderAnimationStartRow = 0;
        AnimationsOf(*view).FolderAnimationEndRow = 2;
        AnimationsOf(*view).FolderAnimationMax = 40;
        AnimationsOf(*view).FolderAnimationStartTime = fw::Microseconds();
        AnimationsOf(*view).FolderAnimationTimer = true;
    };
    start();
    clock.AdvanceMs(50);
    GridRowsOf(*view).StepFolderAnimation();
    const double eased = ZarvoDataView::Internal::ViewAnimations::Calculate_EaseInOut(50000, 200000);
    // After 50 of 200 ms the share is the eased value, but above 0.99 it snaps to 1 and the
    // animation ends early, so the timer flag depends on the same limit.
    EXPECT_DOUBLE_EQ(AnimationsOf(*view).FolderAnimationpercent, eased > 0.99 ? 1.0 : eased);
    EXPECT_EQ(AnimationsOf(*view).FolderAnimationTimer, eased <= 0.99);

    start();
    // Exactly the full duration already counts as over.
    clock.AdvanceMs(200);
    GridRowsOf(*view).StepFolderAnimation();
    EXPECT_FALSE(AnimationsOf(*view).FolderAnimationTimer);
    // The end resets the row range and start time to -1 and the height to 0, while the share stays
    // at 1, which means fully shown.
    EXPECT_EQ(AnimationsOf(*view).FolderAnimationStartRow, -1);
    EXPECT_EQ(AnimationsOf(*view).FolderAnimationEndRow, -1);
    EXPECT_EQ(AnimationsOf(*view).FolderAnimationStartTime, -1);
    EXPECT_EQ(AnimationsOf(*view).FolderAnimationMax, 0);
    EXPECT_EQ(AnimationsOf(*view).FolderAnimationpercent, 1);
}

}  // namespace

TEST_F(ViewRowsTest, RowsLoadedFromXmlAreInsertedWhereAskedAndLaidOutAtOnce) {
    // A second view serves as the source, so the rows reach the tested view through the XML
    // document alone.
    DataViewInternals source;
    ShownStoreOf(source)->AddColumn("A");
    ShownStoreOf(source)->AddColumn("B");
    ShownStoreOf(source)->iHierarchical = true;
    ShownStoreOf(source)->AddRow(std::string("folder"));
    ShownStoreOf(source)->setisFolder(0, true);
    ShownStoreOf(source)->AddRow(std::string("plain"));
    const auto document = source.toXML({}, false, true, false);

    AddTexts({"first", "last"});
    // Armed by hand, so that mode 0 after loading proves that the layout ran within fromXML; the
    // clock is not advanced in between.
    GridRowsOf(*view).LayoutTimer()->setMode(1);
    view->fromXML(*document, 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"first", "folder", "plain", "last"}));
    EXPECT_TRUE(view->iHierarchical()) << "the loaded rows hold a folder";
    EXPECT_EQ(GridRowsOf(*view).LayoutTimer()->Mode(), 0) << "the row layout ran at once";

    // A position of -1 appends. The same document adds its two rows again, which makes six, with
    // "plain" last.
    view->fromXML(*document, -1);
    EXPECT_EQ(Texts().size(), 6u);
    EXPECT_EQ(Texts().back(), "plain");
}
