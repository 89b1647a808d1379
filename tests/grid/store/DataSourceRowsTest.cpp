// Row IDs, cell keys and counts; adding and inserting rows; cell values, types
// and text; columns; cell heights and spans; the notifications to host views.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include <QDate>
#include <QLocale>

#include "StoreTestSupport.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"

namespace {

using store_test::DataSource;
using store_test::RecordingHost;
using ZarvoDataView::ListColumn;
using ZarvoDataView::OptionList;

// Goes through CellText, so a cell without a value comes back as an empty string; the column 1
// checks of the block insertion tests depend on that. Callers compare the whole list, which checks
// the row count and the row order at once.
std::vector<std::string> Texts(DataSource& s, std::int64_t column = 0) {
    std::vector<std::string> out;
    for (std::int64_t r = 0; r < s.Count(); ++r) out.push_back(s.CellText(r, column));
    return out;
}

// A store with `columns` columns A, B, ... and rows "r0", "r1", ...
void Fill(DataSource& s, int columns, int rows) {
    // Columns come before rows because a value added to a store without the column is dropped.
    // With zero rows this makes columns alone, which tests use when they want to add their own
    // rows. In a new store the rows take IDs 1 to `rows`, and many expectations below count on
    // those numbers.
    for (int c = 0; c < columns; ++c) s.AddColumn(std::string(1, static_cast<char>('A' + c)));
    for (int r = 0; r < rows; ++r) s.AddRow("r" + std::to_string(r));
}

// ---- Row IDs, cell keys and counts ---------------------------------------------------

TEST(DataSourceIdentityTest, NewStore) {
    DataSource s;
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.ColumnCount(), 0);
    EXPECT_EQ(s.DefaultRowHeight(), 20);
    EXPECT_EQ(s.CurrentParent, -1);
    EXPECT_EQ(s.TotalRowsHeight(), 0);
    // RowID answers 0 for a row that is not there, and RowByID answers -1 for an unknown ID,
    // whereas Rows throws for the same missing row.
    EXPECT_EQ(s.RowID(0), 0);
    EXPECT_EQ(s.RowByID(1), -1);
    EXPECT_THROW(s.Rows(0), fw::OutOfBoundsException);
    EXPECT_FALSE(s.hasCellHeights() || s.hasFolders() || s.hasHiddenRows() || s.hasRowHeights());
}

TEST(DataSourceIdentityTest, IdsRunFromOneAndAreNotReused) {
    DataSource s;
    Fill(s, 1, 3);
    EXPECT_EQ(s.Rows(0), 1u);
    EXPECT_EQ(s.Rows(2), 3u);
    // IDs stand at 1, 2, 3 here. Removing row 1 takes ID 2 out, and "x" gets 4 from the counter
    // rather than the free 2, so a caller who kept ID 2 finds no row instead of a stranger.
    s.RemoveRow(1);
    s.AddRow("x");
    EXPECT_EQ(s.Rows(2), 4u);
    EXPECT_EQ(s.RowByID(2), -1);
    // The counter stands at 4 after "x", so the first row of the emptied store gets 5, not 1.
    s.DeleteAllRows();
    s.AddRow("y");
    EXPECT_EQ(s.Rows(0), 5u) << "the counter survives DeleteAllRows";
}

TEST(DataSourceIdentityTest, RowsWithoutIdsGetThemOnFirstUse) {
    DataSource s;
    // Lengthening the list by count adds rows that hold no ID yet. An ID of 0 stands for that
    // state, which is why RowByID(0) below answers with the first such row instead of -1.
    s.setCount(true, 3);
    EXPECT_EQ(s.RowByID(0), 0) << "the first row without an ID";
    // IDs are handed out in the order in which rows are asked, not in list order: row 1 asks first
    // and gets n, row 0 asks next and gets n + 1. Row 2 is then the one row still without an ID,
    // so RowByID(0) moves from 0 to 2.
    const std::uint32_t n = s.Rows(1);
    EXPECT_EQ(s.Rows(1), n);
    EXPECT_EQ(s.Rows(0), n + 1);
    EXPECT_EQ(s.RowByID(n), 1);
    EXPECT_EQ(s.RowByID(0), 2);
}

TEST(DataSourceIdentityTest, CounterNeverHandsOutTheMarker) {
    DataSource s;
    s.AddColumn("A");
    // This row stays in the store so that the wrapped counter meets an ID still in use and has to
    // step over it.
    s.AddRow("first");  // ID 1
    // The next ID is 0xFFFFFFFE, the last usable one. After it the counter passes over 0xFFFFFFFF
    // and 0, which means "no ID", and goes on from the low numbers, testing each against the rows
    // present.
    s.setLastRowID(0xFFFFFFFDu);
    s.AddRow("a");
    EXPECT_EQ(s.Rows(1), 0xFFFFFFFEu);
    s.AddRow("b");  // 0xFFFFFFFF is skipped; 1 is taken, so 2
    EXPECT_TRUE(s.RowIDsRolledOver());
    EXPECT_EQ(s.Rows(2), 2u);
    s.AddRow("c");
    EXPECT_EQ(s.Rows(3), 3u);
    for (std::int64_t r = 0; r < s.Count(); ++r) EXPECT_NE(s.Rows(r), 0xFFFFFFFFu);
}

TEST(DataSourceIdentityTest, RowByIdFollowsMovesAndSwaps) {
    DataSource s;
    Fill(s, 1, 3);
    EXPECT_EQ(s.RowByID(1), 0);
    // IDs by row go from 1, 2, 3 to 3, 2, 1. The insertion at the top then takes ID 4 and pushes
    // the rest down, giving 4, 3, 2, 1, so ID 1 is found at row 3.
    s.SwapRows(0, 2);
    EXPECT_EQ(s.RowByID(1), 2);
    EXPECT_EQ(s.RowByID(3), 0);
    s.InsertRow(0, "top", -1);
    EXPECT_EQ(s.RowByID(1), 3);
    s.SwapRows(1, 1);
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"top", "r2", "r1", "r0"}));
    // With four rows, index 4 is the first one past the end.
    EXPECT_THROW(s.SwapRows(0, 4), fw::OutOfBoundsException);
}

TEST(DataSourceIdentityTest, RowByIdAgreesWithASearchUnderInsertsAndRemovals) {
    DataSource s;
    Fill(s, 1, 300);
    // A fixed seed makes the sequence the same on each run, so a failing step number can be
    // reproduced. The generator relies on unsigned arithmetic wrapping around.
    std::uint32_t seed = 5;
    auto next = [&](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // The low eight bits of such a generator repeat after short cycles, so they are shifted
        // out before the remainder is taken. The argument must not be 0.
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 2000; ++step) {
        const std::uint32_t op = next(10);
        // Half of the steps insert: 0 to 2 at the top, which shifts every row, 3 and 4 anywhere up
        // to and including the end. 5 and 6 remove a row unless it is the last one left, so the
        // store never empties and next() is not called with 0. 7 swaps two rows; 8 and 9 change
        // nothing and just look up.
        if (op < 5) {
            s.InsertRow(op < 3 ? 0 : next(static_cast<std::uint32_t>(s.Count()) + 1), "x", -1);
        } else if (op < 7 && s.Count() > 1) {
            s.RemoveRow(next(static_cast<std::uint32_t>(s.Count())));
        } else if (op == 7) {
            // The two next() calls may run in either order, which does not matter because swapping
            // a with b is the same as swapping b with a.
            s.SwapRows(next(static_cast<std::uint32_t>(s.Count())), next(static_cast<std::uint32_t>(s.Count())));
        }
        // Draws from every ID handed out so far, 1 to LastRowID, so it often hits the ID of a
        // removed row; -1 is then the expected answer.
        const std::uint32_t id = 1 + next(s.LastRowID());
        std::int64_t expected = -1;
        // A plain scan over the rows serves as the reference. RowByID has to give the same answer
        // however it finds the row.
        for (std::int64_t r = 0; r < s.Count(); ++r) {
            if (s.RowID(r) == id) expected = r;
        }
        ASSERT_EQ(s.RowByID(id), expected) << "step " << step;
    }
}

TEST(DataSourceIdentityTest, CellKeys) {
    DataSource s;
    s.AddColumn("A");
    s.AddColumn("B");
    s.AddColumn("C");  // ID 3
    s.setCount(true, 8);
    // Asking for the IDs in list order makes row r hold ID r + 1. The eighth row is left unasked.
    for (int r = 0; r < 7; ++r) s.Rows(r);  // IDs 1..7
    // The key holds the column's ID in its upper 32 bits and the row's ID in its lower 32: column
    // ID 3 and row ID 7 give 0x3_00000007. A position outside the store gives 0, which no real
    // cell has since IDs start at 1.
    EXPECT_EQ(s.CellKey(6, 2), 0x300000007ull);
    EXPECT_EQ(s.CellKey(-1, 0), 0u);
    EXPECT_EQ(s.CellKey(0, 3), 0u);
    EXPECT_EQ(s.CellKey(8, 0), 0u);
}

TEST(DataSourceCountTest, VirtualAndRealCounts) {
    DataSource s;
    RecordingHost host;
    // The host lives on the stack, so the shared pointer gets a deleter that does nothing; an
    // ordinary one would try to free a local variable.
    auto hostRef = std::shared_ptr<RecordingHost>(&host, [](RecordingHost*) {});
    host.shows = &s;
    s.AddHost(hostRef);
    Fill(s, 1, 2);
    // Adding the column and rows has already notified the host, and only the calls caused by the
    // count changes are of interest.
    host.calls.clear();
    // With false the count is merely declared: two rows stay listed, but the store reports five
    // and a total of 5 * 20 = 100.
    s.setCount(false, 5);
    EXPECT_EQ(s.Count(), 5);
    EXPECT_EQ(s.ListedRowCount(), 2);
    EXPECT_EQ(s.TotalRowsHeight(), 100);
    EXPECT_EQ(host.calls, std::vector<std::string>{"count"});
    // Although true asks for the rows to be altered, the reported count is already 5, so nothing
    // happens: no second notification, and the list still has its two rows, as the return to
    // Count() == 2 below shows.
    s.setCount(true, 5);
    EXPECT_EQ(host.calls.size(), 1u) << "the same count changes nothing";
    EXPECT_EQ(s.CellValue(0, 0, "d").ToString(), "d") << "values read as the default under a set count";
    // -1 withdraws the declared count, and the store goes back to the rows it lists: 2 * 20 = 40.
    s.setCount(false, -1);
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.TotalRowsHeight(), 40);
}

TEST(DataSourceCountTest, AlteringRows) {
    DataSource s;
    Fill(s, 1, 10);
    s.setCount(true, 3);
    EXPECT_EQ(s.Count(), 3);
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"r0", "r1", "r2"}));
    EXPECT_EQ(s.RowByID(10), -1);
    // Growing back to five does not bring the cut rows back. Rows 3 and 4 are new and without IDs,
    // and asking for the ID of row 3 draws 11, the next number after the ten used by Fill.
    s.setCount(true, 5);
    EXPECT_EQ(s.Count(), 5);
    EXPECT_EQ(s.RowByID(0), 3) << "the new rows have no ID yet";
    EXPECT_EQ(s.RowID(3), 11);
    EXPECT_EQ(s.TotalRowsHeight(), 100);
}

// Altering the rows keeps the total the sum of the visible rows' heights:
// hidden rows and rows with a height of their own count as they stand, new
// rows at the default height.
TEST(DataSourceCountTest, AlteringRowsRecomputesTheTotalFromTheRowsThatStay) {
    DataSource s;
    // The setup leaves the heights 20, 50, hidden, 20, 70, 20. Cutting to four rows must take the
    // 70 out of the total along with a default row, while the hidden row goes on counting as
    // nothing.
    Fill(s, 1, 6);
    s.setRowHeight(1, 50);
    s.setRowHidden(2, true);
    s.setRowHeight(4, 70);
    s.setCount(true, 4);
    EXPECT_EQ(s.TotalRowsHeight(), 20 + 50 + 20) << "rows 0 .. 3, row 2 hidden";
    s.setCount(true, 6);
    EXPECT_EQ(s.TotalRowsHeight(), 90 + 20 + 20) << "two new rows at the default height";
    // A changed default reaches rows without a height of their own but not row 1: the three rows
    // left add up to 10 + 50 + 0.
    s.setDefaultRowHeight(10);
    s.setCount(true, 3);
    EXPECT_EQ(s.TotalRowsHeight(), 10 + 50);
}

TEST(DataSourceCountTest, DefaultRowHeight) {
    DataSource s;
    Fill(s, 1, 3);
    s.setRowHeight(1, 50);
    s.setRowHidden(2, true);
    // A height of 0 is not taken as it stands; the store uses 22 in its place. Row 0 follows the
    // default, row 1 keeps its own 50 and row 2 is hidden.
    s.setDefaultRowHeight(0);
    EXPECT_EQ(s.DefaultRowHeight(), 22);
    EXPECT_EQ(s.TotalRowsHeight(), 22 + 50) << "hidden rows are left out of the recomputed total";
    DataSource empty;
    // No row is listed here, so the total can come from nothing but the declared count times the
    // default height: 4 * 10.
    empty.setCount(false, 4);
    empty.setDefaultRowHeight(10);
    EXPECT_EQ(empty.TotalRowsHeight(), 40);
}

TEST(DataSourceCountTest, ExtremeRowHeightsSaturateTheTotal) {
    DataSource s;
    Fill(s, 1, 3);
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    // Two maximal heights plus a third row would overflow a signed 64-bit sum, which is undefined
    // behaviour in C++. The total has to stop at the maximum instead.
    s.setRowHeight(0, huge);
    s.setRowHeight(1, huge);
    EXPECT_EQ(s.TotalRowsHeight(), huge);
    // Hiding and showing take the huge height out of a saturated total and put it back, and the
    // minimal height below pushes in the other direction. After this only row 0's own height is
    // compared, not the total.
    s.setRowHidden(1, true);
    s.setRowHidden(1, false);
    s.setRowHeight(2, std::numeric_limits<std::int64_t>::min());
    s.setRowHeight(0, 20);
    EXPECT_EQ(s.RowHeight(0), 20);
}

TEST(DataSourceCountTest, DeleteAllRowsKeepsColumnsFocusAndCounter) {
    DataSource s;
    Fill(s, 2, 3);
    // From here to the row span, each call stores state of a different kind tied to a row or cell.
    // A kind that DeleteAllRows forgot would show up as a leftover in AttributeEntryCount.
    s.setFocusedCell(std::make_shared<fw::Pair>(1, 1));
    s.setCellType(0, 0, 3);
    s.setRowTag(1, "t");
    s.setisFolder(0, true);
    s.setCellCheckEnabled(2, 1, false);
    s.setRowSpan(1, 0, 2);
    s.iHierarchical = true;
    s.DeleteAllRows();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.ColumnCount(), 2);
    EXPECT_FALSE(s.iHierarchical);
    EXPECT_EQ(s.AttributeEntryCount(), 0u) << "nothing of the rows is left behind";
    EXPECT_FALSE(s.TotalRowsHeightIsSet());
    // The three rows of Fill used IDs 1 to 3, so the new row gets 4, and the total is counted
    // afresh from this one row.
    s.AddRow("x");
    EXPECT_EQ(s.Rows(0), 4u);
    EXPECT_EQ(s.TotalRowsHeight(), 20);
}

TEST(DataSourceCountTest, Predicates) {
    DataSource s;
    Fill(s, 2, 3);
    // A hidden row also counts as a row height that differs from the default, so both predicates
    // turn true. Cell heights are separate: a row span is what switches hasCellHeights on.
    s.setRowHidden(1, true);
    EXPECT_TRUE(s.hasRowHeights());
    EXPECT_TRUE(s.hasHiddenRows());
    EXPECT_FALSE(s.hasCellHeights());
    s.setRowSpan(0, 0, 2);
    EXPECT_TRUE(s.hasCellHeights());
}

// ---- Adding and inserting rows -----------------------------------------------------------

struct AddCase {
    const char* name;
    // Adds exactly one row to a store with two columns. The test then finds the row through
    // LastIndex, so nothing may be added after it.
    std::function<void(DataSource&)> add;
    std::vector<std::string> column0;  // the new row's text in column 0, "<nil>" for no value
    // Written like column0. One element is enough, because the test compares element 0 alone.
    std::vector<std::string> column1;
};

TEST(DataSourceAddTest, ValuesOfNewRows) {
    // The near-identical calls differ in what they store for empty text: AddRow() and
    // InsertRow("") store an empty string in column 0, while AddRow("") and a list with one empty
    // text store no value. In a longer list an empty text is stored as such. A nil inside a list
    // leaves its cell without a value, and the third value falls past the two columns.
    const std::vector<AddCase> cases = {
        {"AddRow()", [](DataSource& s) { s.AddRow(); }, {""}, {"<nil>"}},
        {"AddRow(empty text)", [](DataSource& s) { s.AddRow(""); }, {"<nil>"}, {"<nil>"}},
        {"AddRow(one empty text)", [](DataSource& s) { s.AddRow(std::vector<std::string>{""}); }, {"<nil>"}, {"<nil>"}},
        {"AddRow(texts)", [](DataSource& s) { s.AddRow(std::vector<std::string>{"a", ""}); }, {"a"}, {""}},
        {"AddRow(values with nil)",
         [](DataSource& s) { s.AddRow(std::vector<fw::Variant>{1, fw::Variant(), 3}); }, {"1"}, {"<nil>"}},
        {"InsertRow(values with nil)",
         [](DataSource& s) { s.InsertRow(0, std::vector<fw::Variant>{1, fw::Variant(), 3}, 7); }, {"1"}, {"<nil>"}},
        {"InsertRow(one empty text)", [](DataSource& s) { s.InsertRow(0, "", -1); }, {""}, {"<nil>"}},
        {"AddRow(value)", [](DataSource& s) { s.AddRow(fw::Variant(2.5)); }, {"2.5"}, {"<nil>"}},
    };
    for (const AddCase& c : cases) {
        DataSource s;
        s.AddColumn("A");
        s.AddColumn("B");
        c.add(s);
        const std::int64_t row = s.LastIndex;
        auto read = [&](std::int64_t column) {
            // The default given to CellValue marks a cell that stores nothing, which its displayed
            // text could not tell from a stored empty string.
            const fw::Variant v = s.CellValue(row, column, "<nil>");
            return v.ToString();
        };
        EXPECT_EQ(read(0), c.column0[0]) << c.name;
        EXPECT_EQ(read(1), c.column1[0]) << c.name;
        EXPECT_EQ(s.TotalRowsHeight(), 20) << c.name;
    }
}

TEST(DataSourceAddTest, ValuesPastTheLastColumnAreDropped) {
    DataSource s;
    // The row itself is added and becomes row 0; its two values are dropped because there is no
    // column to hold them.
    s.AddRow(std::vector<std::string>{"a", "b"});  // no columns yet
    EXPECT_EQ(s.AttributeEntryCount(), 0u);
    s.AddColumn("A");
    // Of three values only "a" has a column, so one entry is stored. "b" must be gone for good:
    // once column B exists, reading it gives the caller's default.
    s.AddRow(std::vector<std::string>{"a", "b", "c"});
    EXPECT_EQ(s.AttributeEntryCount(), 1u);
    s.AddColumn("B");
    EXPECT_EQ(s.CellValue(1, 1, "none").ToString(), "none") << "a later column does not inherit dropped values";
    EXPECT_EQ(s.CellValue(0, 0, "none").ToString(), "none");
}

TEST(DataSourceAddTest, PlacementUnderFolders) {
    DataSource s;
    Fill(s, 1, 0);
    s.AddRow("F");       // 0
    s.AddRow("after");   // 1
    // AddChildRow takes the parent's row as it stands at the moment of the call. "c1" goes in at
    // row 1 and pushes "after" to row 2, which is why the next call can name row 1 as the parent
    // of "g1".
    s.AddChildRow(0, fw::Variant("c1"));
    s.AddChildRow(1, fw::Variant("g1"));  // under c1 (row 1 now)
    // While CurrentParent is set, AddRow adds to that folder instead of the end of the list. "c2"
    // goes after the folder's last descendant "g1", not straight after its sibling "c1", and so
    // lands on row 3.
    s.CurrentParent = 0;
    s.AddRow("c2");
    EXPECT_EQ(s.LastIndex, 3);
    // Resetting this matters, since it redirects each later AddRow until it is changed again.
    s.CurrentParent = -1;
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"F", "c1", "g1", "c2", "after"}));
    EXPECT_EQ(s.RowDepth(2), 2);
    EXPECT_EQ(s.RowDepth(3), 1);
    // Descendants of "F" are "c1", "g1" and "c2"; its own children are just "c1" and "c2".
    EXPECT_EQ(s.DeepChildCount(0), 3);
    EXPECT_EQ(s.ChildCount(0), 2);
    EXPECT_EQ(s.RowParent(3), 0);
    // AddRows under a current parent: after the last descendant, with tags
    // only when they match the texts one for one.
    s.CurrentParent = 0;
    const std::vector<fw::Variant> tags{"t1", "t2"};
    // The two texts take rows 4 and 5, and LastIndex names the last of them. There are as many
    // tags as texts, so they are matched by position and row 5 gets "t2".
    s.AddRows({"c3", "c4"}, &tags);
    s.CurrentParent = -1;
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"F", "c1", "g1", "c2", "c3", "c4", "after"}));
    EXPECT_EQ(s.LastIndex, 5);
    EXPECT_EQ(s.RowTag(5).ToString(), "t2");
    EXPECT_EQ(s.RowParent(5), 0);
    EXPECT_EQ(store_test::TreeProblem(s), "");
}

TEST(DataSourceAddTest, GroupChildrenHaveDepthZeroAndInheritCheckStates) {
    DataSource s;
    s.AddColumn("A");
    s.setColumnType(0, 2);
    s.AddRow("G");
    s.setisGroup(0, true);
    // The group's cell state is what its new child must copy, and it does so here under column
    // type 2. After the switch to type 0, the child "n" starts with state 0 although the group
    // still holds 2.
    s.setCellState(0, 0, 2);
    s.AddChildRow(0, fw::Variant("m"));
    EXPECT_EQ(s.RowDepth(1), 0);
    EXPECT_EQ(s.CellState(1, 0), 2);
    s.setColumnType(0, 0);
    s.AddChildRow(0, fw::Variant("n"));
    EXPECT_EQ(s.CellState(2, 0), 0);
}

TEST(DataSourceAddTest, ChildOfCollapsedFolder) {
    for (bool persist : {true, false}) {
        DataSource s;
        Fill(s, 1, 1);
        s.ChildrenPersist = persist;
        // Row 0 has not been expanded. With ChildrenPersist the child is kept but hidden, so it
        // adds nothing to the total; without it the child is visible and the total is 2 * 20.
        s.AddChildRow(0, fw::Variant("c"));
        EXPECT_EQ(s.RowHidden(1), persist);
        EXPECT_EQ(s.TotalRowsHeight(), persist ? 20 : 40);
    }
}

TEST(DataSourceAddTest, InsertRowAndInsertRows) {
    DataSource s;
    Fill(s, 1, 3);
    // An index equal to the count is allowed and appends. InsertRow also accepts indexes beyond
    // that, whereas InsertRows below throws for Count() + 1; negative ones throw here as well.
    s.InsertRow(3, "end", -1);
    EXPECT_EQ(s.LastIndex, 3);
    s.InsertRow(9, "far", -1);  // past the end: as AddRow
    EXPECT_EQ(Texts(s).back(), "far");
    EXPECT_THROW(s.InsertRow(-1, "x", -1), fw::OutOfBoundsException);
    const std::vector<fw::Variant> tags{"a", "b"};
    // The list is r0, r1, r2, end, far before this call. Three rows at 1 push r1, whose ID is 2,
    // from row 1 to row 4, and the returned IDs belong to rows 1 to 3 in order. A tag list of the
    // wrong length is ignored, not refused.
    const std::vector<std::uint32_t> ids = s.InsertRows(1, {"x", "y", "z"}, &tags);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(s.RowTag(1).IsNil(), true) << "three texts and two tags: no tags";
    for (std::size_t k = 0; k < ids.size(); ++k) EXPECT_EQ(s.RowByID(ids[k]), 1 + static_cast<std::int64_t>(k));
    EXPECT_EQ(s.RowByID(2), 4) << "a row that moved down";
    EXPECT_EQ(s.LastIndex, 3);
    // An empty insertion is no error, but it does reset LastIndex to -1, so a caller must not
    // expect the earlier index to survive it.
    EXPECT_TRUE(s.InsertRows(0, {}).empty());
    EXPECT_EQ(s.LastIndex, -1);
    EXPECT_THROW(s.InsertRows(s.Count() + 1, {"x"}), fw::OutOfBoundsException);
}

// A block of two-column child rows, one per name: the texts name and
// name + "!", the row tag "tag name", the cell tag of column 1 "cell name".
// The texts it reads stay alive until the next block is made.
ZarvoDataView::Internal::ChildRows NamedChildRows(const std::vector<std::string>& names) {
    ZarvoDataView::Internal::ChildRows rows;
    // Static, so the strings outlive the return of the block that refers to them. A second call
    // clears them, hence each test must insert one block before it makes the next.
    static std::vector<std::string> texts;
    texts.clear();
    for (const std::string& name : names) {
        texts.push_back(name);
        texts.push_back(name + "!");
    }
    // The texts lie row after row, two for each: names x and y give x, x!, y, y!.
    rows.columns = 2;
    // A separate loop after the strings are complete: growing the vector moves its strings, and
    // anything referring to them earlier would be left pointing at the old place.
    for (const std::string& text : texts) rows.texts.push_back(text);
    rows.cellTagColumn = 1;
    for (const std::string& name : names) {
        rows.tags.emplace_back("tag " + name);
        rows.cellTags.emplace_back("cell " + name);
    }
    return rows;
}

// A block of rows inserted among a folder's children stands where it is put:
// before one of the children, or after the last descendant, each row a child
// of the folder with its texts, its tag and its cell's tag; a place inside a
// child's own subtree, texts that are no whole rows and tags of another count
// change nothing.
TEST(DataSourceAddTest, InsertChildRowsPutsABlockAmongAFoldersChildren) {
    DataSource s;
    Fill(s, 2, 0);
    s.iHierarchical = true;
    s.AddRow("f");
    // The children go in by parent row: 0 is "f", and 1 is "c0" at that moment. The finished rows
    // are f 0, c0 1, c0a 2, c1 3, g 4.
    s.AddChildRow(0, std::vector<std::string>{"c0"});
    s.AddChildRow(1, std::vector<std::string>{"c0a"});
    s.AddChildRow(0, std::vector<std::string>{"c1"});
    s.AddRow("g");
    ASSERT_EQ(Texts(s), (std::vector<std::string>{"f", "c0", "c0a", "c1", "g"}));
    const auto block = NamedChildRows;
    const std::uint32_t lastID = s.LastRowID();
    // Allowed places for a child of "f" are 1, 3 and 4. Place 0 is the folder itself, 2 would
    // split "c0" from its child, and 5 lies beyond "g".
    for (const std::int64_t place : {std::int64_t{0}, std::int64_t{2}, std::int64_t{5}}) {
        EXPECT_THROW(s.InsertChildRows(0, place, block({"x"})), fw::OutOfBoundsException) << place;
    }
    EXPECT_THROW(s.InsertChildRows(9, 10, block({"x"})), fw::OutOfBoundsException);
    auto ragged = block({"x"});
    // Three texts in a block of two columns make one and a half rows.
    ragged.texts.push_back("extra");
    EXPECT_THROW(s.InsertChildRows(0, 1, ragged), fw::OutOfBoundsException);
    auto fewTags = block({"x", "y"});
    fewTags.tags.pop_back();
    EXPECT_THROW(s.InsertChildRows(0, 1, fewTags), fw::OutOfBoundsException);
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"f", "c0", "c0a", "c1", "g"}));
    // An unchanged ID counter shows that the refusals came before any ID was drawn.
    EXPECT_EQ(s.LastRowID(), lastID);

    const std::vector<std::uint32_t> ids = s.InsertChildRows(0, 3, block({"x", "y"}));
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"f", "c0", "c0a", "x", "y", "c1", "g"}));
    ASSERT_EQ(ids.size(), 2u);
    for (std::size_t k = 0; k < ids.size(); ++k) EXPECT_EQ(s.RowByID(ids[k]), 3 + static_cast<std::int64_t>(k));
    EXPECT_EQ(s.LastIndex, 4);
    // After this call "g" stands at row 7, so place 7 in the next call is the spot just behind the
    // folder's last descendant, still inside the folder.
    s.InsertChildRows(0, 1, block({"first"}));
    s.InsertChildRows(0, 7, block({"last"}));  // after the last descendant
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"f", "first", "c0", "c0a", "x", "y", "c1", "last", "g"}));
    EXPECT_EQ(Texts(s, 1), (std::vector<std::string>{"", "first!", "", "", "x!", "y!", "", "last!", ""}));
    EXPECT_EQ(s.DeepChildCount(0), 7);
    EXPECT_EQ(s.ChildCount(0), 6);
    // These are the rows that came from blocks. Their tags were built from the names, so comparing
    // each with its own row's text shows that no tag slipped to a neighbouring row.
    for (const std::int64_t row : {1, 4, 5, 7}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(s.RowParent(row), 0);
        EXPECT_EQ(s.RowDepth(row), 1);
        EXPECT_EQ(s.RowTag(row).ToString(), "tag " + s.CellText(row, 0));
        EXPECT_EQ(s.CellTag(row, 1).ToString(), "cell " + s.CellText(row, 0));
        EXPECT_TRUE(s.CellTag(row, 0).IsNil());
    }
    // "c0a" is now at row 3 and must still point to "c0", which moved to row 2. "g" at row 8 stays
    // a top-level row although a block went in right before it.
    EXPECT_EQ(s.RowParent(3), 2);
    EXPECT_EQ(s.RowParent(8), -1);
    EXPECT_EQ(s.TotalRowsHeight(), 9 * s.DefaultRowHeight());
    // Removing the folder removes the rows of the block with it.
    s.RemoveRow(0);
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"g"}));
}

// A hierarchical store of `columns` columns holding one folder row, "f".
void OneFolder(DataSource& s, int columns) {
    // The folder ends up at row 0 without children, so place 1 is the one place where a first
    // block can go.
    Fill(s, columns, 0);
    s.iHierarchical = true;
    s.AddRow("f");
}

// The owner of rows handed over by token: texts "<field>:<token>", each
// request recorded.
class RecordingTextSource : public ZarvoDataView::Internal::RowTextSource {
public:
    // The returned view points into a string that this object keeps. The request is noted down
    // first, which lets a test check both how often and in which order the store asked.
    std::string_view RowText(std::uint64_t token, std::size_t field) const override {
        asked.push_back(std::to_string(field) + ":" + std::to_string(token));
        // Each text gets an allocation of its own. Kept directly in the vector, short strings
        // would move when it grows and views handed out earlier would dangle.
        made.push_back(std::make_unique<std::string>(asked.back()));
        return *made.back();
    }
    mutable std::vector<std::string> asked;
    mutable std::vector<std::unique_ptr<std::string>> made;
};

// A block of rows by token, two columns from the source, the cell tag "cell <token>".
ZarvoDataView::Internal::ChildRows TokenRows(const std::vector<std::uint64_t>& tokens) {
    ZarvoDataView::Internal::ChildRows rows;
    rows.columns = 2;
    rows.tokens = tokens;
    rows.cellTagColumn = 1;
    // The block carries tokens and cell tags but no texts; a block with both tokens and texts is
    // refused.
    for (const std::uint64_t token : tokens) rows.cellTags.emplace_back("cell " + std::to_string(token));
    return rows;
}

// Rows handed over by token keep no text until one is read: each cell's
// text is asked of the owner the first time the cell is read, and once; a
// cell written, or a row removed, before it was read never asks. A sort
// and a write of the rows read what they need.
TEST(DataSourceAddTest, RowsByTokenReadEachTextFromTheOwnerTheFirstTimeItIsRead) {
    DataSource s;
    OneFolder(s, 3);
    auto source = std::make_shared<RecordingTextSource>();
    EXPECT_THROW(s.InsertChildRows(0, 1, TokenRows({7})), fw::InvalidArgumentException);  // no source yet
    s.setRowTextSource(source);
    // Tokens and texts together would leave open which of them supplies the cells, so the block is
    // refused even with a source set.
    auto mixed = TokenRows({7});
    mixed.texts = {"a", "b"};
    EXPECT_THROW(s.InsertChildRows(0, 1, mixed), fw::InvalidArgumentException);
    ASSERT_EQ(s.Count(), 1);

    // Rows 1 to 4 hold tokens 30, 10, 20, 40. Four rows of two columns make eight unread texts,
    // and inserting them asks the source for none.
    s.InsertChildRows(0, 1, TokenRows({30, 10, 20, 40}));
    EXPECT_EQ(s.Count(), 5);
    EXPECT_TRUE(source->asked.empty());
    EXPECT_EQ(s.UnreadTextCount(), 8u);
    EXPECT_EQ(s.CellText(2, 0), "0:10");
    EXPECT_EQ(s.CellValue(2, 1).ToString(), "1:10");
    EXPECT_EQ(s.CellText(2, 0), "0:10");
    EXPECT_EQ(source->asked, (std::vector<std::string>{"0:10", "1:10"}));
    EXPECT_EQ(s.CellText(2, 2), "");  // no text of the block's
    EXPECT_EQ(s.CellTag(2, 1).ToString(), "cell 10");
    EXPECT_EQ(s.RowDepth(2), 1);

    // A written cell no longer needs its text from the source. Of the eight unread texts two have
    // been read, one is replaced here and two leave with row 4, so three remain: 1:30, 0:20 and
    // 1:20.
    s.setCellValue(1, 0, fw::Variant("edited"));  // never read
    EXPECT_EQ(s.CellText(1, 0), "edited");
    s.RemoveRow(4);  // token 40, never read
    EXPECT_EQ(s.UnreadTextCount(), 3u);
    EXPECT_EQ(source->asked.size(), 2u);

    // Sorting needs the values of column 1 and so asks for 1:30 and 1:20, but not for 0:20, which
    // is first asked for when the texts of column 0 are read below. The order of requests checked
    // at the end shows this.
    s.SortByColumn(1, true);
    EXPECT_EQ(Texts(s, 1), (std::vector<std::string>{"", "1:10", "1:20", "1:30"}));
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"f", "0:10", "0:20", "edited"}));
    const std::string xml(s.WriteXMLText({0, 1, 2, 3}, true, true, false, true).view());
    for (const char* text : {"0:10", "1:10", "0:20", "1:30", "edited"}) EXPECT_NE(xml.find(text), std::string::npos) << text;
    // This text was overwritten before anyone read it, so neither the output nor the list of
    // requests may contain it.
    EXPECT_EQ(xml.find("0:30"), std::string::npos);
    EXPECT_EQ(s.UnreadTextCount(), 0u);
    EXPECT_EQ(source->asked, (std::vector<std::string>{"0:10", "1:10", "1:30", "1:20", "0:20"}));
}

// Another source, or none, reads every text still unread through the
// former one first, so no row's text changes; a write of the rows on the
// worker threads (many rows) reads the unread texts in before them.
TEST(DataSourceAddTest, RowsByTokenKeepTheirTextsAcrossASourceChangeAndAWriteOfManyRows) {
    DataSource s;
    OneFolder(s, 2);
    auto first = std::make_shared<RecordingTextSource>();
    s.setRowTextSource(first);
    constexpr std::uint64_t kRows = 70000;
    std::vector<std::uint64_t> tokens;
    // Tokens start at 1 and the folder is row 0, so row r holds token r and the expected texts can
    // be read off the row number.
    for (std::uint64_t k = 0; k < kRows; ++k) tokens.push_back(k + 1);
    s.InsertChildRows(0, 1, TokenRows(tokens));
    EXPECT_EQ(s.CellText(5, 0), "0:5");
    std::vector<std::int64_t> all;
    for (std::int64_t r = 0; r < s.Count(); ++r) all.push_back(r);
    const std::string xml(s.WriteXMLText(all, true, true, false, true).view());
    EXPECT_EQ(s.UnreadTextCount(), 0u);
    // Two texts for each row, including the one read before the write: no text was asked for
    // twice, and none was left out.
    EXPECT_EQ(first->asked.size(), 2 * kRows);
    for (const char* text : {"0:1", "1:1", "0:69999", "1:70000"}) EXPECT_NE(xml.find(text), std::string::npos) << text;

    s.InsertChildRows(0, 1, TokenRows({90, 91}));
    auto second = std::make_shared<RecordingTextSource>();
    // Token numbers mean something only to the source that issued them. Tokens 90 and 91 are
    // therefore read through the first source during this call, and the second one is asked
    // nothing.
    s.setRowTextSource(second);
    EXPECT_EQ(s.UnreadTextCount(), 0u);
    EXPECT_TRUE(second->asked.empty());
    EXPECT_EQ(s.CellText(1, 0), "0:90");
    EXPECT_EQ(s.CellText(2, 1), "1:91");
    s.InsertChildRows(0, 1, TokenRows({5}));
    // Removing the source follows the same rule: both texts of token 5 are fetched from the second
    // source before it goes, and can be read afterwards without any source.
    s.setRowTextSource(nullptr);
    EXPECT_EQ(s.CellText(1, 1), "1:5");
    EXPECT_EQ(second->asked, (std::vector<std::string>{"0:5", "1:5"}));
}

// The owner of rows handed over by token with their tags: each row's tag
// "row <token>" and its cell tag `record` (one object for every row), each
// request counted; the texts as RecordingTextSource's.
class TaggingSource : public RecordingTextSource {
public:
    fw::Variant RowTag(std::uint64_t token) const override {
        ++rowTagsAsked;
        return fw::Variant(prefix + std::to_string(token));
    }
    fw::Variant CellTag(std::uint64_t) const override {
        ++cellTagsAsked;
        return fw::Variant(record);
    }
    std::string prefix = "row ";
    // The count of references to this object tells whether the store holds on to a tag. It is 1 as
    // long as the source alone owns it.
    std::shared_ptr<fw::Dictionary> record = std::make_shared<fw::Dictionary>();
    // Mutable because the tag functions are const and still have to count their calls.
    mutable int rowTagsAsked = 0;
    mutable int cellTagsAsked = 0;
};

// A block by token whose tags are the source's, the cell tags in `column`.
ZarvoDataView::Internal::ChildRows SourceTaggedRows(const std::vector<std::uint64_t>& tokens, std::int64_t column = 1) {
    ZarvoDataView::Internal::ChildRows rows = TokenRows(tokens);
    // TokenRows has filled in cell tags, and a block may not give tags and also leave them to the
    // source.
    rows.cellTags.clear();
    // A column of -1 leaves the rows without cell tags, while their row tags still come from the
    // source.
    rows.cellTagColumn = column;
    rows.tagsFromSource = true;
    return rows;
}

// Rows whose tags are the source's store none: the insertion asks for no
// tag and takes no reference to a tag's object; each read of a tag asks the
// source (so it gives what the source holds now), until the tag is set in
// the store, the row removed, its column removed, or the source replaced
// (which takes every such tag in first). A write of the rows writes the
// source's cell tags.
TEST(DataSourceAddTest, RowsWithTagsFromTheSourceAskForEachTagWhenItIsRead) {
    DataSource s;
    OneFolder(s, 3);
    auto source = std::make_shared<TaggingSource>();
    s.setRowTextSource(source);
    s.InsertChildRows(0, 1, SourceTaggedRows({30, 10, 20, 40}));
    EXPECT_EQ(source->rowTagsAsked + source->cellTagsAsked, 0);
    EXPECT_EQ(source->record.use_count(), 1);
    EXPECT_EQ(s.SourceRowTagCount(), 4u);
    EXPECT_EQ(s.SourceCellTagCount(), 4u);

    EXPECT_EQ(s.RowTag(2).ToString(), "row 10");
    EXPECT_EQ(s.CellTag(2, 1).RawObject(), source->record.get());
    // Columns other than the block's tag column, and the folder row that is not from a block, are
    // known to have no source tag. The counters below stay at 1, so none of these reads asked the
    // source.
    EXPECT_TRUE(s.CellTag(2, 0).IsNil());
    EXPECT_TRUE(s.CellTag(2, 2).IsNil());
    EXPECT_TRUE(s.RowTag(0).IsNil());
    EXPECT_EQ(source->rowTagsAsked, 1);
    EXPECT_EQ(source->cellTagsAsked, 1);
    // Changing the prefix after a read shows that the tag was not kept: the same row now answers
    // with the new text.
    source->prefix = "now ";
    EXPECT_EQ(s.RowTag(2).ToString(), "now 10");
    EXPECT_EQ(source->record.use_count(), 1);

    // Set in the store: the store's from then on, nil included.
    s.setRowTag(1, fw::Variant("mine"));
    // Setting nil is a decision too. The cell then has no tag, and the source is not asked for it
    // again, so the count drops from 4 to 3 just as it does for a real tag.
    s.setCellTag(3, 1, fw::Variant());
    EXPECT_EQ(s.SourceRowTagCount(), 3u);
    EXPECT_EQ(s.SourceCellTagCount(), 3u);
    EXPECT_EQ(s.RowTag(1).ToString(), "mine");
    EXPECT_TRUE(s.CellTag(3, 1).IsNil());
    // Row 4 still had both tags from the source. Left over are the row tags of rows 2 and 3 and
    // the cell tags of rows 1 and 2.
    s.RemoveRow(4);
    EXPECT_EQ(s.SourceRowTagCount(), 2u);
    EXPECT_EQ(s.SourceCellTagCount(), 2u);
    const std::string xml(s.WriteXMLText({0, 1, 2, 3}, true, true, false, true).view());
    EXPECT_NE(xml.find("now 10"), std::string::npos);
    EXPECT_NE(xml.find("mine"), std::string::npos);

    // Another source: the tags still the former's are taken in as they are now.
    source->prefix = "then ";
    // The former source's tags are taken at this moment, hence the prefix "then " and not the one
    // in force when they were last read. Tags set in the store, the nil at row 3 included, stay as
    // they are.
    s.setRowTextSource(std::make_shared<TaggingSource>());
    EXPECT_EQ(s.SourceRowTagCount(), 0u);
    EXPECT_EQ(s.SourceCellTagCount(), 0u);
    EXPECT_EQ(s.RowTag(2).ToString(), "then 10");
    EXPECT_EQ(s.RowTag(3).ToString(), "then 20");
    EXPECT_EQ(s.CellTag(2, 1).RawObject(), source->record.get());
    EXPECT_TRUE(s.CellTag(3, 1).IsNil());
    EXPECT_EQ(s.RowTag(1).ToString(), "mine");
}

// A block may not both give tags and leave them to the source, nor leave
// cell tags to it in a second column while the first still holds some;
// once that column is gone, its tags are gone and another column may.
TEST(DataSourceAddTest, TagsFromTheSourceStandInOneColumnAndGoWithIt) {
    DataSource s;
    OneFolder(s, 3);
    auto source = std::make_shared<TaggingSource>();
    s.setRowTextSource(source);
    auto given = SourceTaggedRows({1});
    given.rowTag = "row";
    EXPECT_THROW(s.InsertChildRows(0, 1, given), fw::InvalidArgumentException);
    auto withCellTags = SourceTaggedRows({1});
    withCellTags.cellTags.emplace_back("cell");
    EXPECT_THROW(s.InsertChildRows(0, 1, withCellTags), fw::InvalidArgumentException);
    // The store has columns 0 to 2, so 3 is one past the last.
    EXPECT_THROW(s.InsertChildRows(0, 1, SourceTaggedRows({1}, 3)), fw::OutOfBoundsException);
    ASSERT_EQ(s.Count(), 1);

    s.InsertChildRows(0, 1, SourceTaggedRows({1, 2}, 1));
    // Column 1 still holds cell tags from the source, so a block naming column 2 is refused,
    // whereas one naming no column at all is accepted next.
    EXPECT_THROW(s.InsertChildRows(0, 1, SourceTaggedRows({3}, 2)), fw::InvalidArgumentException);
    s.InsertChildRows(0, 3, SourceTaggedRows({3}, -1));  // row tags only
    EXPECT_EQ(s.SourceRowTagCount(), 3u);
    EXPECT_EQ(s.SourceCellTagCount(), 2u);
    EXPECT_TRUE(s.CellTag(3, 1).IsNil());
    EXPECT_EQ(s.RowTag(3).ToString(), "row 3");

    // The two source cell tags go with the column, and the former column 2 becomes column 1. The
    // next block can then use it, and the older rows show no tag there, although they had one at
    // the same index before.
    s.RemoveColumn(1);
    EXPECT_EQ(s.SourceCellTagCount(), 0u);
    s.InsertChildRows(0, 1, SourceTaggedRows({4}, 1));  // the former column 2
    EXPECT_EQ(s.CellTag(1, 1).RawObject(), source->record.get());
    EXPECT_TRUE(s.CellTag(2, 1).IsNil());
    EXPECT_EQ(s.SourceCellTagCount(), 1u);
}

// Rows inserted at many places among a folder's children stand where each
// is put once all are in, as inserting them one by one in order puts them:
// between the children, after a child's subtree, after the last descendant;
// places not ascending, not among the children, or of another count than
// the rows change nothing.
TEST(DataSourceAddTest, InsertChildRowsAtPutsEachRowAtItsPlaceAmongAFoldersChildren) {
    const auto make = [](DataSource& s) {
        Fill(s, 2, 0);
        s.iHierarchical = true;
        s.AddRow("f");
        s.AddChildRow(0, std::vector<std::string>{"c0"});
        s.AddChildRow(1, std::vector<std::string>{"c0a"});
        s.AddChildRow(0, std::vector<std::string>{"c1"});
        s.AddChildRow(0, std::vector<std::string>{"c2"});
        s.AddRow("g");
    };
    const auto block = [](const std::vector<std::string>& names) {
        ZarvoDataView::Internal::ChildRows rows = NamedChildRows(names);
        // Swaps the tags of the single rows for one tag shared by the block, so this test covers
        // that form together with scattered places.
        rows.tags.clear();
        rows.rowTag = "row";
        return rows;
    };
    struct Bad {
        const char* name;
        std::vector<std::int64_t> at;
    };
    // The rows are f 0, c0 1, c0a 2, c1 3, c2 4, g 5. Places are final rows once everything is in,
    // so a single new child can stand at 1, 3, 4 or 5, and two rows cannot share place 3.
    const Bad bad[] = {
        {"the folder's own row", {0}},
        {"inside a child's subtree", {2}},
        {"past the folder's descendants", {6}},
        {"not ascending", {3, 3}},
        {"of another count than the rows", {1}},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.name);
        DataSource s;
        make(s);
        const std::uint32_t lastID = s.LastRowID();
        // Two rows are needed for the case with two places and also for the one whose count is
        // meant to differ from its single place. The latter is recognised by the start of its
        // name, so renaming that case changes what it tests.
        const std::vector<std::string> names = c.at.size() == 2 || std::string(c.name).starts_with("of another")
                                                   ? std::vector<std::string>{"x", "y"}
                                                   : std::vector<std::string>{"x"};
        EXPECT_THROW(s.InsertChildRowsAt(0, c.at, block(names)), fw::OutOfBoundsException);
        EXPECT_EQ(Texts(s), (std::vector<std::string>{"f", "c0", "c0a", "c1", "c2", "g"}));
        EXPECT_EQ(s.LastRowID(), lastID);
    }
    DataSource s;
    make(s);
    DataSource oneByOne;
    make(oneByOne);
    const std::vector<std::string> names{"a", "b", "c", "d", "e"};
    // Before c0, after c0's subtree (twice), after c2, after the last descendant.
    const std::vector<std::int64_t> at{1, 4, 5, 7, 9};
    const std::vector<std::uint32_t> ids = s.InsertChildRowsAt(0, at, block(names));
    // Going upwards in place, each single insertion lands below the earlier ones and never moves
    // them, so the same numbers serve both stores. A block is made anew for each call because the
    // helper reuses its strings.
    for (std::size_t k = 0; k < names.size(); ++k) oneByOne.InsertChildRows(0, at[k], block({names[k]}));
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"f", "a", "c0", "c0a", "b", "c", "c1", "d", "c2", "e", "g"}));
    EXPECT_EQ(Texts(s), Texts(oneByOne));
    EXPECT_EQ(Texts(s, 1), Texts(oneByOne, 1));
    ASSERT_EQ(ids.size(), names.size());
    for (std::size_t k = 0; k < ids.size(); ++k) {
        SCOPED_TRACE(names[k]);
        const std::int64_t row = s.RowByID(ids[k]);
        EXPECT_EQ(row, at[k]);
        EXPECT_EQ(s.RowParent(row), 0);
        EXPECT_EQ(s.RowDepth(row), 1);
        EXPECT_EQ(s.RowTag(row).ToString(), "row");
        EXPECT_EQ(s.CellTag(row, 1).ToString(), "cell " + names[k]);
    }
    EXPECT_EQ(s.LastIndex, 9);
    EXPECT_EQ(s.DeepChildCount(0), oneByOne.DeepChildCount(0));
    // Three old children and five new ones; "c0a" is a grandchild and not counted.
    EXPECT_EQ(s.ChildCount(0), 8);
    EXPECT_EQ(s.RowParent(3), 2);
    EXPECT_EQ(s.RowParent(10), -1);
    EXPECT_EQ(s.TotalRowsHeight(), 11 * s.DefaultRowHeight());
    EXPECT_TRUE(s.InsertChildRowsAt(0, {}, block({})).empty());
    s.RemoveRow(0);
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"g"}));
}

// A block's row tags: each row's own when the block has them (a nil one
// setting none), else the block's one tag for every row, else none.
TEST(DataSourceAddTest, InsertChildRowsTagsEveryRowWithTheBlocksTagWhenItsRowsHaveNone) {
    struct Case {
        const char* name;
        std::vector<fw::Variant> tags;
        fw::Variant rowTag;
        // An empty string here means that the row must have no tag at all; the loop below checks
        // for nil rather than for an empty text.
        std::vector<std::string> expected;  // rows 1 .. 3, "" for no tag
    };
    const std::vector<Case> cases = {
        {"each row's", {fw::Variant("a"), fw::Variant(), fw::Variant("c")}, fw::Variant(), {"a", "", "c"}},
        {"the block's", {}, fw::Variant("Session"), {"Session", "Session", "Session"}},
        {"each row's over the block's", {fw::Variant("a"), fw::Variant("b"), fw::Variant("c")}, fw::Variant("Session"),
         {"a", "b", "c"}},
        {"none", {}, fw::Variant(), {"", "", ""}},
    };
    for (const Case& c : cases) {
        DataSource s;
        Fill(s, 1, 0);
        s.iHierarchical = true;
        s.AddRow("f");
        ZarvoDataView::Internal::ChildRows rows;
        // The number of columns keeps its default, and the three texts become three rows of one
        // text each.
        rows.texts = {"x", "y", "z"};
        rows.tags = c.tags;
        rows.rowTag = c.rowTag;
        s.InsertChildRows(0, 1, std::move(rows));
        ASSERT_EQ(Texts(s), (std::vector<std::string>{"f", "x", "y", "z"})) << c.name;
        EXPECT_TRUE(s.RowTag(0).IsNil()) << c.name;
        for (std::int64_t row = 1; row <= 3; ++row) {
            const std::string& expected = c.expected[static_cast<std::size_t>(row - 1)];
            if (expected.empty()) {
                EXPECT_TRUE(s.RowTag(row).IsNil()) << c.name << " " << row;
            } else {
                EXPECT_EQ(s.RowTag(row).ToString(), expected) << c.name << " " << row;
            }
        }
    }
}

TEST(DataSourceAddTest, AddRowsWithoutParentChecksTagsFirst) {
    DataSource s;
    Fill(s, 1, 0);
    // With no current parent, a tag list shorter than the texts is refused before any row is
    // added, while a longer one is accepted and its surplus ignored. InsertRows is different: it
    // drops the tags when the counts differ.
    const std::vector<fw::Variant> few{"a"};
    EXPECT_THROW(s.AddRows({"x", "y"}, &few), fw::OutOfBoundsException);
    EXPECT_EQ(s.Count(), 0);
    const std::vector<fw::Variant> many{"a", "b", "c", "d"};
    s.AddRows({"x", "", "z"}, &many);
    EXPECT_EQ(s.Count(), 3);
    EXPECT_EQ(s.RowTag(2).ToString(), "c");
    EXPECT_TRUE(s.CellValue(1, 0).IsNil()) << "an empty text gives a row without values";
}

TEST(DataSourceAddTest, BadParentChangesNothing) {
    DataSource s;
    Fill(s, 1, 2);
    const std::uint32_t last = s.LastRowID();
    EXPECT_THROW(s.AddChildRow(5, fw::Variant("x")), fw::OutOfBoundsException);
    // A parent set through the property is checked only when a row is added. Neither failure may
    // leave a row behind or use up an ID.
    s.CurrentParent = 7;
    EXPECT_THROW(s.AddRow("x"), fw::OutOfBoundsException);
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.LastRowID(), last);
}

TEST(DataSourceAddTest, VirtualCountStoresNothing) {
    DataSource s;
    Fill(s, 1, 2);
    // Under a declared count the additions store no rows, and InsertRows reports 0 for each text.
    // The counter runs on regardless: 1 and 2 from Fill, 3 and 4 from the single rows, 5 and 6
    // from the pair.
    s.setCount(false, 10);
    s.AddRow("x");
    s.InsertRow(0, "y", -1);
    const std::vector<std::uint32_t> ids = s.InsertRows(0, {"a", "b"});
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(s.Count(), 10);
    EXPECT_EQ(s.ListedRowCount(), 2);
    EXPECT_EQ(s.LastRowID(), 6u) << "IDs are still handed out";
}

// ---- Values, types and text ---------------------------------------------------------------

TEST(DataSourceCellTest, ValuesAndVarType) {
    DataSource s;
    Fill(s, 2, 2);
    EXPECT_EQ(s.CellValue(0, 1, 42).AsInt64(), 42);
    // Storing a value also records its type in the column. Writing nil takes the value away, so
    // the reader's default shows again, but leaves the recorded type alone.
    s.setCellValue(0, 1, 3.5);
    EXPECT_EQ(s.Column(1)->VarType, 5);
    s.setCellValue(0, 1, fw::Variant());
    EXPECT_EQ(s.CellValue(0, 1, "d").ToString(), "d");
    EXPECT_EQ(s.Column(1)->VarType, 5) << "nil leaves the type";
    // Writes to a row or column that does not exist are ignored: they neither throw nor make the
    // store grow.
    s.setCellValue(5, 0, "x");
    s.setCellValue(0, 5, "x");
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.ColumnCount(), 2);
    s.CellValue(1, 0);
    EXPECT_EQ(s.LastQueriedRowIndex(), 1);
}

TEST(DataSourceCellTest, TextFills) {
    DataSource s;
    Fill(s, 2, 2);
    // Row -1 addresses the whole column, with one line of text for each row. The third line has no
    // row to go to and is dropped.
    s.setCellValue(-1, 1, "a\nb\nc");
    EXPECT_EQ(Texts(s, 1), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s.Count(), 2);
    // Column -1 addresses the whole row, split at tabs; "z" has no third column here.
    s.setCellValue(1, -1, "x\ty\tz");
    EXPECT_EQ(s.CellText(1, -1), "x\ty");
    // With both indexes -1 the text fills the whole grid, and in this form a missing column is
    // added. Both line endings are understood on the way in; reading joins rows with a single line
    // feed and writes a tab for the empty last cell of the short line.
    s.setCellValue(-1, -1, "a\tb\tc\r\nd\te");
    EXPECT_EQ(s.ColumnCount(), 3);
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.CellText(-1, -1), "a\tb\tc\nd\te\t");
    const std::size_t before = s.AttributeEntryCount();
    // A whole column takes text, not a number, and an empty text for a whole row has nothing to
    // hand out. Both calls leave the stored entries as they were.
    s.setCellValue(-1, 0, 5);
    s.setCellValue(0, -1, "");
    EXPECT_EQ(s.AttributeEntryCount(), before);
}

TEST(DataSourceCellTest, CellTypes) {
    DataSource s;
    Fill(s, 2, 2);
    s.setColumnType(1, 4);
    EXPECT_EQ(s.CellType(0, 1), 4);
    EXPECT_EQ(s.CellType(0, 2), 0);
    EXPECT_EQ(s.CellType(9, 1), 4);
    // The cell's own type wins over the column's. Setting it to 0 removes it and lets the column's
    // type show through again, so 0 cannot be used to override a column.
    s.setCellType(0, 1, 3);
    EXPECT_EQ(s.CellType(0, 1), 3);
    s.setCellType(0, 1, 0);
    EXPECT_EQ(s.CellType(0, 1), 4);
    s.setCount(false, 5);
    s.setCellType(1, 1, 8);
    EXPECT_EQ(s.CellType(1, 1), 4) << "a set count reads the column's type";
}

struct TextCase {
    const char* name;
    std::function<void(DataSource&)> setup;  // on a store of one column and three rows
    std::int64_t row;
    std::string expected;
};

TEST(DataSourceCellTest, DisplayText) {
    // Built through the default locale because the short date format differs between machines; a
    // literal would pass on some of them only.
    const std::string epoch = fw::FromQString(QLocale().toString(QDate(1904, 1, 1), QLocale::ShortFormat));
    // Each case starts from texts r0 to r2. A format applies to numbers and not to text, and a
    // column of type 7 shows the row's index instead of its value, hence "2" for row 2.
    const std::vector<TextCase> cases = {
        {"text", [](DataSource&) {}, 1, "r1"},
        {"row -2", [](DataSource&) {}, -2, ""},
        {"number with a format",
         [](DataSource& s) {
             s.setCellValue(0, 0, 1234.5);
             s.setColumnFormatString(0, "#,##0.00");
         },
         0, "1,234.50"},
        {"number without a format", [](DataSource& s) { s.setCellValue(0, 0, 0.1); }, 0, "0.1"},
        {"text ignores the format",
         [](DataSource& s) { s.setColumnFormatString(0, "0.00"); }, 0, "r0"},
        {"heading-style column", [](DataSource& s) { s.setColumnType(0, 7); }, 2, "2"},
        {"date without a value",
         [](DataSource& s) {
             s.setCellValue(0, 0, fw::Variant());
             s.setCellType(0, 0, 6);
         },
         0, epoch},
        {"pop-up from the column's list",
         [](DataSource& s) {
             s.setColumnOptionList(0, std::make_shared<OptionList>(0, std::vector<std::string>{"a", "b"}));
             // The value is a zero-based index into the list, so 1 shows the second entry.
             s.setCellValue(1, 0, 1);
         },
         1, "b"},
        {"pop-up without a value shows the column's choice",
         [](DataSource& s) {
             s.setColumnOptionList(0, std::make_shared<OptionList>(0, std::vector<std::string>{"a", "b"}));
             s.setCellValue(2, 0, fw::Variant());
         },
         2, "a"},
        {"boolean", [](DataSource& s) { s.setCellValue(0, 0, true); }, 0, "True"},
    };
    for (const TextCase& c : cases) {
        DataSource s;
        Fill(s, 1, 3);
        c.setup(s);
        EXPECT_EQ(s.CellText(c.row, 0), c.expected) << c.name;
    }
    DataSource s;
    Fill(s, 1, 3);
    s.setColumnOptionList(0, std::make_shared<OptionList>(0, std::vector<std::string>{"a", "b"}));
    s.setCellValue(1, 0, 1);
    // Showing this cell must pick entry 1 without moving the Index of the column's list, which the
    // other cells of the column use as their fallback.
    s.CellText(1, 0);
    EXPECT_EQ(s.ColumnOptionList(0)->Index, 0) << "the column's list keeps its choice";
    EXPECT_EQ(s.CellText(-1, 5), "");
    DataSource empty;
    empty.AddColumn("A");
    EXPECT_EQ(empty.CellText(-1, 0), "");
}

TEST(DataSourceCellTest, ColumnData) {
    DataSource s;
    Fill(s, 2, 3);
    s.setColumnData(1, {fw::Variant("x")});
    EXPECT_EQ(s.ColumnData(1)[0].ToString(), "x");
    EXPECT_TRUE(s.ColumnData(1)[1].IsNil());
    // Values beyond the last row are dropped: five are given and three kept. Reading a column that
    // does not exist still gives one entry for each row.
    s.setColumnData(1, {1, 2, 3, 4, 5});
    ASSERT_EQ(s.ColumnData(1).size(), 3u);
    EXPECT_EQ(s.ColumnData(1)[2].AsInt64(), 3);
    EXPECT_EQ(s.ColumnData(7).size(), 3u);
}

// ---- Columns --------------------------------------------------------------------------------

std::vector<std::string> Headings(DataSource& s) {
    std::vector<std::string> out;
    for (std::int64_t c = 0; c < s.ColumnCount(); ++c) out.push_back(s.ColumnHeading(c));
    return out;
}

std::vector<std::int64_t> Indexes(DataSource& s) {
    std::vector<std::int64_t> out;
    // Index is a number the column carries with it, not its current position, so the two drift
    // apart as soon as a column is moved.
    for (std::int64_t c = 0; c < s.ColumnCount(); ++c) out.push_back(s.Column(c)->Index);
    return out;
}

TEST(DataSourceColumnTest, IdsIndexesAndMap) {
    DataSource s;
    RecordingHost host;
    auto hostRef = std::shared_ptr<RecordingHost>(&host, [](RecordingHost*) {});
    host.shows = &s;
    s.AddHost(hostRef);
    s.AddColumn("A");
    s.AddColumn("B");
    s.AddColumn("C");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"column -1", "column -1", "column -1"}));
    EXPECT_EQ(s.Column(2)->ID, 3u);
    s.MoveColumn(0, 2);
    EXPECT_EQ(Headings(s), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(Indexes(s), (std::vector<std::int64_t>{1, 2, 0}));
    // The map is the inverse of the indexes: for each Index it gives the position. "A" with Index
    // 0 stands at position 2, "B" at 0 and "C" at 1, which gives 2, 0, 1.
    EXPECT_EQ(s.ColumnMap(), (std::vector<std::int64_t>{2, 0, 1}));
    // "N" takes the number of its position, 1, and the indexes from 1 up make room: "B" goes from
    // 1 to 2 and "C" from 2 to 3, while "A" keeps 0. Removing it closes the gap again, back to 1,
    // 2, 0.
    s.AddColumn(1, "N");
    EXPECT_EQ(Headings(s), (std::vector<std::string>{"B", "N", "C", "A"}));
    EXPECT_EQ(Indexes(s), (std::vector<std::int64_t>{2, 1, 3, 0}));
    EXPECT_EQ(s.ColumnMap(), (std::vector<std::int64_t>{3, 1, 0, 2}));
    EXPECT_EQ(host.calls.back(), "column 1");
    s.RemoveColumn(1);
    EXPECT_EQ(Indexes(s), (std::vector<std::int64_t>{1, 2, 0}));
    EXPECT_EQ(s.ColumnMap(), (std::vector<std::int64_t>{2, 0, 1}));
    EXPECT_EQ(host.calls.back(), "column -1");
    s.AddColumn("D");
    // "N" had ID 4. Column IDs, like row IDs, are not handed out a second time.
    EXPECT_EQ(s.Column(3)->ID, 5u);
    EXPECT_EQ(s.ColumnByID(4), -1);
    EXPECT_EQ(s.ColumnByID(5), 3);
    EXPECT_THROW(s.AddColumn(9, "X"), fw::OutOfBoundsException);
}

TEST(DataSourceColumnTest, LookupsAndSettings) {
    DataSource s;
    EXPECT_EQ(s.ColumnByTitle("a"), -1);
    s.AddColumn("Name");
    s.AddColumn("name");
    s.Column(1)->FieldName = "Key";
    // Headings are compared without regard to case, so both columns match and the first one is
    // returned.
    EXPECT_EQ(s.ColumnByTitle("NAME"), 0);
    EXPECT_EQ(s.ColumnByFieldName("key"), 1);
    EXPECT_EQ(s.ColumnHeading(-1), "");
    // Reading past the last column gives a default, but a negative index throws, and so does
    // setting anything on a column that is not there.
    EXPECT_EQ(s.ColumnType(5), 0);
    EXPECT_THROW(s.ColumnType(-1), fw::OutOfBoundsException);
    EXPECT_THROW(s.setColumnHeading(2, "x"), fw::OutOfBoundsException);
    auto list = std::make_shared<OptionList>(1, std::vector<std::string>{"a", "b"});
    // Giving a column a list also changes its type to 5 and stores a copy, so later changes to the
    // caller's list do not reach the column. Taking the list away leaves the type.
    s.setColumnOptionList(0, list);
    EXPECT_EQ(s.ColumnType(0), 5);
    EXPECT_NE(s.ColumnOptionList(0), list);
    s.setColumnOptionList(0, nullptr);
    EXPECT_EQ(s.ColumnType(0), 5);
    // An option list passed as a tag changes the type in the same way, but is kept as the same
    // object and does not become the column's own list.
    s.setColumnTag(1, fw::Variant(list));
    EXPECT_EQ(s.ColumnType(1), 5);
    EXPECT_EQ(s.ColumnTag(1).RawObject(), list.get());
    EXPECT_EQ(s.ColumnOptionList(1), nullptr);
    EXPECT_THROW(s.setColumnTag(4, fw::Variant(list)), fw::OutOfBoundsException);
}

TEST(DataSourceColumnTest, AColumnPastTheEndNeverWritesTheSharedDefault) {
    // The default record is shared by the whole process, so what an earlier test did to it has to
    // be undone first.
    ListColumn::resetDefaults();
    DataSource s;
    // Column hands out a record even where there is no column. Writing to it must affect neither
    // the shared default nor the column added afterwards at that place.
    s.Column(0)->Heading = "changed";
    s.Column(3)->Type = 9;
    s.AddColumn("A");
    EXPECT_EQ(s.Column(0)->Type, 0);
    EXPECT_EQ(ListColumn::defaults()->Heading, "");
    EXPECT_EQ(s.ColumnHeading(1), "");
}

TEST(DataSourceColumnTest, AddColumnStoresACopy) {
    DataSource s;
    auto record = std::make_shared<ListColumn>();
    record->Heading = "H";
    s.AddColumn(record, -1);
    // The change comes after the call and must not show, because AddColumn copies the record.
    // setColumn does the opposite and stores the very object it is given.
    record->Heading = "later";
    EXPECT_EQ(s.ColumnHeading(0), "H");
    s.AddColumn(nullptr, -1);
    EXPECT_EQ(s.ColumnCount(), 1);
}

TEST(DataSourceColumnTest, ReplaceAndResize) {
    DataSource s;
    s.AddColumn("A");
    s.AddColumn("B");
    auto record = std::make_shared<ListColumn>();
    // Setting position 5 in a store with two columns also creates the columns 2 to 4 in between.
    // They use up IDs 3 to 5, so the record, which the store writes its ID into, gets 6.
    s.setColumn(5, record);
    EXPECT_EQ(s.ColumnCount(), 6);
    EXPECT_EQ(record->ID, 6u);
    EXPECT_EQ(s.Column(5), record);
    s.setColumnCount(3);
    EXPECT_EQ(s.ColumnCount(), 3);
    s.setColumnCount(0);
    EXPECT_EQ(s.ColumnCount(), 0);
}

TEST(DataSourceColumnTest, RemoveColumnLeavesNothingBehind) {
    DataSource s;
    Fill(s, 2, 2);
    s.setCellType(0, 1, 3);
    s.setCellFormatString(0, 1, "0.0");
    s.setColumnSpan(1, 1, 2);
    s.setCellBold(0, 1, true);
    s.setSelectable(1, 1, false);
    // At least two values in column A and five attributes in column B: type, format, span, bold
    // and selectable.
    const std::size_t withColumn = s.AttributeEntryCount();
    EXPECT_GE(withColumn, 7u);
    s.RemoveColumn(1);
    EXPECT_EQ(s.AttributeEntryCount(), 2u) << "only the values of column A remain";
    EXPECT_FALSE(s.HasCellFormats());
    // The new column stands where the removed one stood. If cell entries survived, it would take
    // over the old attributes at this position.
    s.AddColumn("C");
    EXPECT_TRUE(s.CellValue(0, 1).IsNil());
    EXPECT_TRUE(s.CellsWithColumnSpan().empty());
}

// ---- Cell heights and spans -------------------------------------------------------------------

TEST(DataSourceHeightTest, CellHeights) {
    DataSource s;
    Fill(s, 2, 5);
    // A height equal to the row's own is not stored, so CellHasHeight stays false until the cell
    // is really taller.
    s.setCellHeight(1, 0, 20);
    EXPECT_FALSE(s.CellHasHeight(1, 0));
    s.setCellHeight(1, 0, 35);
    EXPECT_TRUE(s.CellHasHeight(1, 0));
    EXPECT_TRUE(s.RowHasCellHeight(1));
    EXPECT_EQ(s.CellHeight(1, 0), 35);
    s.setRowHeight(1, 30);
    EXPECT_EQ(s.CellHeight(1, 0), 35);
    s.setRowHeight(1, 50);
    EXPECT_FALSE(s.CellHasHeight(1, 0)) << "a taller row drops the smaller cell height";
    EXPECT_TRUE(s.RowHasCellHeight(1));
    // A cell spanning rows is as high as those rows together: row 2 at 20, row 3 at 30 and row 4
    // at 20 make 70. From the last row, 4, a span of three takes two rows that do not exist at 20
    // each.
    s.setRowSpan(2, 1, 3);
    s.setRowHeight(3, 30);
    EXPECT_EQ(s.CellHeight(2, 1), 20 + 30 + 20);
    s.setRowSpan(4, 1, 3);
    EXPECT_EQ(s.CellHeight(4, 1), 60) << "rows past the end count with the default height";
    EXPECT_EQ(s.CellHeight(9, 0), 20);
    EXPECT_EQ(s.CellHeight(1, 9), 50);
    // -1 is accepted and answers false; anything below it is an error.
    EXPECT_FALSE(s.RowHasCellHeight(-1));
    EXPECT_THROW(s.RowHasCellHeight(-2), fw::OutOfBoundsException);
    // What is left are the two spanning cells. The height of the cell in row 1 went when its row
    // grew to 50.
    EXPECT_EQ(s.CellsWithHeights().size(), 2u);
}

TEST(DataSourceHeightTest, Spans) {
    DataSource s;
    Fill(s, 2, 5);
    EXPECT_EQ(s.ColumnSpan(0, 0), 1);
    s.setColumnSpan(0, 0, 2);
    EXPECT_EQ(s.ColumnSpan(0, 0), 2);
    s.setColumnSpan(0, 0, -3);
    EXPECT_EQ(s.ColumnSpan(0, 0), 1);
    s.setRowSpan(2, 1, 3);
    EXPECT_EQ(s.RowSpan(2, 1), 3);
    // A span of 1 is the same as none and ends the span, yet the row goes on reporting a cell
    // height, as it does above after a height is dropped.
    s.setRowSpan(2, 1, 1);
    EXPECT_EQ(s.RowSpan(2, 1), 1);
    EXPECT_TRUE(s.RowHasCellHeight(2));
    // Column 2 is past the end and -1 before the start; both calls are ignored.
    s.setRowSpan(2, 2, 4);
    s.setRowSpan(2, -1, 4);
    EXPECT_EQ(s.RowSpan(2, 2), 1);
    DataSource empty;
    EXPECT_EQ(empty.RowSpan(0, 0), 1);
    EXPECT_EQ(empty.ColumnSpan(0, 0), 1);
}

// ---- Row heights, pictures, tags ----------------------------------------------------------------

TEST(DataSourceRowAttributeTest, HeightsPicturesTags) {
    DataSource s;
    Fill(s, 1, 10);
    EXPECT_EQ(s.TotalRowsHeight(), 200);
    s.setRowHeight(3, 50);
    EXPECT_EQ(s.TotalRowsHeight(), 230);
    // Going back to the default takes the extra 30 out of the total, but hasRowHeights stays true
    // afterwards.
    s.setRowHeight(3, 20);
    EXPECT_EQ(s.TotalRowsHeight(), 200);
    EXPECT_TRUE(s.hasRowHeights());
    s.setRowHidden(4, true);
    // A hidden row's new height is kept without touching the total: 200 - 20 stays at 180, and
    // showing the row again adds 40, not the 20 it was hidden with.
    s.setRowHeight(4, 40);
    EXPECT_EQ(s.TotalRowsHeight(), 180);
    s.setRowHidden(4, false);
    EXPECT_EQ(s.TotalRowsHeight(), 220);
    // Setting the default height on a missing row passes without effect; any other height would
    // have to be stored for that row, and so it throws.
    s.setRowHeight(20, 20);
    EXPECT_THROW(s.setRowHeight(20, 50), fw::OutOfBoundsException);
    EXPECT_EQ(s.RowHeight(-1), 20);
    s.setRowTag(1, "tag");
    s.setRowTag(1, fw::Variant());
    EXPECT_TRUE(s.RowTag(1).IsNil());
    auto picture = std::make_shared<ListColumn>();  // any framework object stands for a picture
    s.setRowPicture(2, picture);
    EXPECT_EQ(s.RowPicture(2), picture);
    s.setRowPicture(2, nullptr);
    EXPECT_EQ(s.RowPicture(2), nullptr);
    EXPECT_EQ(s.RowTag(-1).IsNil(), true);
    EXPECT_EQ(s.RowPicture(99), nullptr);
}

// ---- Saving and restoring the whole store --------------------------------------------------------

TEST(DataSourceStateTest, RestoreGivesBackEverything) {
    DataSource s;
    Fill(s, 2, 4);
    s.setCellValue(1, 1, 5);
    s.setRowParent(2, 1);
    s.setRowHidden(3, true);
    s.setSelected(0, true);
    s.Column(0)->Heading = "Name";
    // The saved state has to stand apart from the store. The heading is changed through the live
    // column record after this, and the old heading must still come back.
    const auto saved = s.SaveState();
    const std::string before = s.CellText(-1, -1);
    s.DeleteAllRows();
    s.Column(0)->Heading = "changed";
    s.AddColumn("C");
    s.AddRow("other");
    s.RestoreState(saved);
    EXPECT_EQ(s.CellText(-1, -1), before);
    EXPECT_EQ(s.ColumnCount(), 2);
    EXPECT_EQ(s.ColumnHeading(0), "Name");
    EXPECT_EQ(s.RowParent(2), 1);
    EXPECT_TRUE(s.RowHidden(3));
    EXPECT_EQ(s.SelectedRows(false), std::vector<std::int64_t>{0});
    EXPECT_EQ(s.TotalRowsHeight(), 60);
    // "other" took ID 5 after the state was saved. Restoring sets the counter back to 4, so the
    // next row gets 5 again.
    s.AddRow("next");
    EXPECT_EQ(s.Rows(4), 5u) << "the ID counter is restored too";
}

// Everything the store's row side answers, as text: the counters, each row's
// ID, place in the tree, flags and height, and the XML form of every row
// (values and attributes).
std::string RowSideOf(DataSource& s) {
    const std::int64_t queried = s.LastQueriedRowIndex();  // before the reads below move it
    std::string out = "queried " + std::to_string(queried) + " count " + std::to_string(s.Count()) + " listed " + std::to_string(s.ListedRowCount()) +
                      " last ID " + std::to_string(s.LastRowID()) + " rolled " + std::to_string(s.RowIDsRolledOver()) +
                      " total " + std::to_string(s.StoredTotalRowsHeight()) + " set " +
                      std::to_string(s.TotalRowsHeightIsSet()) + " attributes " + std::to_string(s.AttributeEntryCount()) + " selected " +
                      std::to_string(s.SelectionCount()) + "\n";
    const auto list = [&out](const char* name, const std::vector<std::int64_t>& rows) {
        out += name;
        for (std::int64_t r : rows) out += " " + std::to_string(r);
        out += "\n";
    };
    list("selected rows", s.SelectedRows(false));
    list("picked up", s.PickedUpRows());
    list("hidden for the drag", s.RowsHiddenForDrag());
    std::vector<std::int64_t> all;
    for (std::int64_t r = 0; r < s.Count(); ++r) {
        all.push_back(r);
        out += std::to_string(s.Rows(r)) + " parent " + std::to_string(s.RowParent(r)) + " depth " +
               std::to_string(s.RowDepth(r)) + " deep " + std::to_string(s.DeepChildCount(r)) + " children " +
               std::to_string(s.ChildCount(r)) + " flags " + std::to_string(s.isFolder(r)) +
               std::to_string(s.isGroup(r)) + std::to_string(s.RowExpanded(r)) + std::to_string(s.RowHidden(r)) +
               std::to_string(s.Selected(r)) + std::to_string(s.Selectable(r)) +
               std::to_string(s.GroupSuppressShowHideText(r)) + " height " + std::to_string(s.RowHeight(r)) +
               " tag " + s.RowTag(r).ToString() + "\n";
    }
    // The XML also covers what the lines above do not list, such as cell values and formats, so a
    // difference there still makes the texts unequal.
    const auto xml = s.WriteXMLText(all, true, true, false, true);
    return out + std::string(xml.view());
}

// A hierarchical store with every kind of row state: folders with children,
// a group, hidden, selected and unselectable rows, heights, tags, values,
// cell attributes, spans, a set total and rows picked up for a drag.
void FillEveryRowState(DataSource& s) {
    s.iHierarchical = true;
    Fill(s, 3, 6);
    s.setisFolder(1, true);
    s.setRowExpanded(1, true);
    // The two children take rows 2 and 3 and push r2 to r5 down by two, so the row numbers from
    // here on count them: row 4 is r2 and row 7 is r5.
    s.AddChildRow(1, std::vector<std::string>{"child a", "x", "y"});
    s.AddChildRow(1, std::vector<std::string>{"child b", "x", "y"});
    s.setisGroup(4, true);
    s.setRowHidden(5, true);
    s.setSelected(0, true);
    s.setSelected(3, true);
    s.setSelectable(6, false);
    s.setRowHeight(2, 35);
    s.setRowTag(3, "tagged");
    s.setCellValue(0, 1, 5);
    s.setCellBold(2, 2, true);
    s.setCellState(3, 1, 2);
    s.setColumnSpan(0, 1, 2);
    s.setRowSpan(2, 0, 2);
    // Replaces the calculated total with one that does not match the rows, so a restore that just
    // added up the heights again would be noticed.
    s.setTotalRowsHeight(500);
    s.pickUpRow(7);
    (void)s.CellText(4, 0);
}

TEST(DataSourceStateTest, ARestoredStoreAnswersAsTheSavedOneForEveryRowRead) {
    DataSource restored;
    DataSource untouched;
    FillEveryRowState(restored);
    FillEveryRowState(untouched);
    // Making this text reads every row and so moves the last queried row. Doing it for both stores
    // before the state is saved keeps them in step.
    ASSERT_EQ(RowSideOf(restored), RowSideOf(untouched));
    const auto saved = restored.SaveState();
    // Taken from the twin store after one earlier reading, the same point at which the other
    // store's state was saved.
    const std::string expected = RowSideOf(untouched);

    // Every part of the row side changed before the restore.
    restored.CancelRowPickup(false);
    restored.setSelected(1, true);
    restored.setRowHidden(2, true);
    restored.setRowTag(3, "changed");
    restored.setCellValue(0, 1, 6);
    restored.setCellBold(0, 0, true);
    restored.setRowHeight(0, 60);
    restored.RemoveRow(1);
    // Far more rows than the saved state has, so that the restore has to replace storage that was
    // grown and emptied in between.
    for (int i = 0; i < 40; ++i) restored.AddRow("more " + std::to_string(i));
    restored.DeleteAllRows();
    restored.AddRow("other");

    restored.RestoreState(saved);
    EXPECT_EQ(RowSideOf(restored), expected);
    // Both go on alike: new rows take the same IDs, the picked-up row drops.
    for (DataSource* s : {&restored, &untouched}) {
        // Comparing answers alone could miss a counter or a pick-up list that was restored
        // wrongly, so both stores are also taken a few steps further.
        s->AddRow("next");
        s->InsertPickedUpRowsAt(0, false);
        s->setSelected(2, true);
    }
    EXPECT_EQ(RowSideOf(restored), RowSideOf(untouched));
}

// ---- Notifications -----------------------------------------------------------------------------

TEST(DataSourceHostTest, NotificationsReachLiveHostsThatShowTheStore) {
    DataSource s, other;
    auto a = std::make_shared<RecordingHost>();
    auto b = std::make_shared<RecordingHost>();
    auto gone = std::make_shared<RecordingHost>();
    a->shows = &s;
    b->shows = &other;  // moved on to another store
    gone->shows = &s;
    s.AddHost(a);
    s.AddHost(b);
    s.AddHost(gone);
    // Added twice on purpose: each registration is notified, which is why every call appears twice
    // in the list below.
    s.AddHost(a);
    // The test lets go of this host before anything is raised, so the notifications have to cope
    // with an entry whose owner has dropped it.
    gone.reset();
    s.RaiseCellChanged(1, 2, true);
    s.RaiseRowChanged(3, false);
    s.RaiseDataChanged();
    EXPECT_EQ(a->calls, (std::vector<std::string>{"cell 1 2 scroll", "cell 1 2 scroll", "row 3", "row 3", "data", "data"}));
    EXPECT_TRUE(b->calls.empty());
    // One removal takes out both registrations, and the six calls recorded so far stay six.
    s.removeHost(a.get());
    s.RaiseCountChanged();
    EXPECT_EQ(a->calls.size(), 6u);
    // The ordinary setters follow the same rule as the direct calls: the host that shows another
    // store hears nothing of them.
    s.AddColumn("A");
    s.AddRow("x");
    s.setCellValue(0, 0, "y");
    s.setCellBold(0, 0, true);
    EXPECT_TRUE(b->calls.empty());
}

TEST(DataSourceHostTest, HostAddedDuringANotificationIsToldToo) {
    DataSource s;
    struct Adding : RecordingHost {
        DataSource* store = nullptr;
        std::shared_ptr<RecordingHost> late = std::make_shared<RecordingHost>();
        void HandeDataSource_CountChanged() override {
            RecordingHost::HandeDataSource_CountChanged();
            // Lets the late host be added once only. Its `shows` is set before AddHost, because a
            // host that does not show this store is passed over.
            if (late->shows == nullptr) {
                late->shows = store;
                store->AddHost(late);
            }
        }
    };
    auto host = std::make_shared<Adding>();
    host->store = &s;
    host->shows = &s;
    s.AddHost(host);
    s.RaiseCountChanged();
    // The host joined while the store was going through its hosts and is still told, once. The
    // loop that notifies must therefore allow the list to grow under it.
    EXPECT_EQ(host->late->calls, std::vector<std::string>{"count"});
}

TEST(DataSourceHostTest, CellFormatSettersNotify) {
    DataSource s;
    Fill(s, 2, 2);
    auto host = std::make_shared<RecordingHost>();
    host->shows = &s;
    s.AddHost(host);
    s.setCellBold(1, 1, true);
    // Setting a value sends no notification of its own; the single call recorded comes from the
    // bold setter.
    s.setCellValue(1, 1, "v");
    EXPECT_EQ(host->calls, std::vector<std::string>{"cell 1 1"});
}

}  // namespace

namespace {

// Every row's answers that a removal may change, one text per row.
std::vector<std::string> RowsAsText(const DataSource& s) {
    std::vector<std::string> out;
    for (std::int64_t r = 0; r < s.Count(); ++r) {
        // The row ID is part of the text, so two stores compare equal only if they drew their IDs
        // in the same order.
        out.push_back(s.CellText(r, 0) + "|" + s.CellText(r, 1) + "|" + std::to_string(s.RowID(r)) + "|" +
                      s.RowTag(r).ToString() + "|" + s.CellTag(r, 1).ToString() + "|" +
                      std::to_string(s.RowParent(r)) + "|" + std::to_string(s.RowDepth(r)) + "|" +
                      (s.Selected(r) ? "selected" : ""));
    }
    return out;
}

}  // namespace

// Collapsing a folder whose children do not persist removes them as one
// block; the store is then as after removing each child on its own: the same
// rows with the same texts (long ones kept in the columns' text space, which
// the removal compacts), IDs, tags, parents and depths, total height and
// selection. The children are out of their list order in the folder's child
// set (some removed and added again first), one folder holds a folder, and
// a child is selected.
TEST(DataSourceRemoveTest, ACollapseRemovesTheChildrenAsRemovingEachDid) {
    struct Case {
        const char* name;
        std::int64_t folder;  // which of the three top-level folders collapses
        std::int64_t children;
    };
    const std::vector<Case> cases{{"the first folder, few children", 0, 5},
                                  {"the middle folder, holding a folder", 1, 3000},
                                  {"the last folder, many children", 2, 4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Used for both stores, so they go through the same steps and hand out the same IDs.
        // Whatever differs later comes from the way the children were removed.
        auto build = [&](DataSource& s) {
            Fill(s, 2, 0);
            s.iHierarchical = true;
            s.ChildrenPersist = false;
            static std::vector<std::string> texts;
            for (std::int64_t f = 0; f < 3; ++f) {
                s.AddRow("folder " + std::to_string(f));
                const std::int64_t row = s.Count() - 1;
                s.setisFolder(row, true);
                s.setRowExpanded(row, true);
                // The folders that stay open get seven children. The steps below reach down to the
                // third row under each folder, so the number must not become too small.
                const std::int64_t count = f == c.folder ? c.children : 7;
                ZarvoDataView::Internal::ChildRows rows;
                rows.columns = 2;
                rows.cellTagColumn = 1;
                texts.clear();
                for (std::int64_t k = 0; k < count; ++k) {
                    texts.push_back("a label long enough for the text space " + std::to_string(f) + "." +
                                    std::to_string(k));
                    texts.push_back(std::to_string(k));
                }
                for (const std::string& text : texts) rows.texts.push_back(text);
                for (std::int64_t k = 0; k < count; ++k) {
                    rows.tags.emplace_back("Session");
                    rows.cellTags.emplace_back(static_cast<std::int64_t>(k));
                }
                s.InsertChildRows(row, row + 1, rows);
                // Out of list order in the child set: the second child leaves and comes back.
                s.RemoveRow(row + 2);
                // The returning row goes to the end of the folder with a fresh ID, while the
                // others keep theirs.
                s.AddChildRow(row, std::vector<std::string>{"back " + std::to_string(f), "x"});
                if (f == 1) {
                    s.setisFolder(row + 1, true);
                    s.setRowExpanded(row + 1, true);
                    s.AddChildRow(row + 1, std::vector<std::string>{"grandchild", "y"});
                }
                // For the middle folder this is the third row below it with the grandchild counted
                // in. The selection in the collapsing folder must go with its row, while those in
                // the other two stay.
                s.setSelected(row + 3, true);
            }
        };
        DataSource collapsed, removed;
        build(collapsed);
        build(removed);
        const std::int64_t folderRow = [&] {
            std::int64_t row = 0;
            // Steps over each folder together with its descendants. The first folder takes 1 + 7
            // rows and the middle one 1 + 8 because of the grandchild, so the last folder stands
            // at row 17.
            for (std::int64_t f = 0; f < c.folder; ++f) row += 1 + collapsed.DeepChildCount(row);
            return row;
        }();
        ASSERT_EQ(collapsed.CellText(folderRow, 0), "folder " + std::to_string(c.folder));
        collapsed.setRowExpanded(folderRow, false);
        while (removed.DeepChildCount(folderRow) > 0) removed.RemoveRow(folderRow + 1);
        // The other store has collapsed its folder, so this one, now empty, is collapsed too;
        // otherwise the two would differ in more than the way of removal.
        removed.setRowExpanded(folderRow, false);
        EXPECT_EQ(RowsAsText(collapsed), RowsAsText(removed));
        EXPECT_EQ(collapsed.TotalRowsHeight(), removed.TotalRowsHeight());
        EXPECT_EQ(collapsed.SelectionCount(), removed.SelectionCount());
        EXPECT_EQ(collapsed.ChildCount(folderRow), 0);
        EXPECT_FALSE(collapsed.RowExpanded(folderRow));
        // The rows added afterwards are stored and found as usual.
        collapsed.AddChildRow(folderRow, std::vector<std::string>{"new", "z"});
        removed.AddChildRow(folderRow, std::vector<std::string>{"new", "z"});
        EXPECT_EQ(RowsAsText(collapsed), RowsAsText(removed));
    }
}

// Row and cell tags go with their rows on every road out of the store: the
// objects they held are let go of, nothing of them is counted afterwards, and
// the rows that take the removed rows' places (new rows, in the slots the
// removed ones left) have none; the tags of the rows that stay are theirs
// still, also after a swap and a sort moved them.
TEST(DataSourceRemoveTest, TagsLeaveWithTheirRowsAndNoNewRowFindsThem) {
    struct Case {
        const char* name;
        std::function<void(DataSource&)> remove;  // removes the folder's three children ("a", "b", "c")
    };
    const std::vector<Case> cases{
        {"collapsed", [](DataSource& s) { s.setRowExpanded(1, false); }},
        {"each removed", [](DataSource& s) {
             // Always row 2: after each removal the next child moves up into that place.
             for (int k = 0; k < 3; ++k) s.RemoveRow(2);
         }},
        {"picked up and removed", [](DataSource& s) {
             for (std::int64_t r = 2; r <= 4; ++r) s.setSelected(r, true);
             // Selecting comes first because the pick-up takes the selected rows, and the removal
             // then takes the rows picked up.
             s.pickUpSelectedRows();
             s.RemovePickedUpRows();
         }},
        {"the list cut", [](DataSource& s) {
             // Shortening the list cuts from its end, so the children have to stand there first.
             // The rows go from r0 F a b c k to r0 F k b c a, then to r0 F k b a c, and the cut
             // keeps three.
             s.SwapRows(2, 5);  // the kept row "k" to the end: the children stand last
             s.SwapRows(4, 5);
             s.setCount(true, 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataSource s;
        Fill(s, 2, 1);  // "r0"
        s.iHierarchical = true;
        s.AddRow("F");
        s.setisFolder(1, true);
        s.setRowExpanded(1, true);
        const auto record = std::make_shared<ListColumn>();  // an object held by reference
        {
            // Lives in a scope of its own, because the block holds a reference to the object for
            // each cell tag and would disturb the counts checked later.
            ZarvoDataView::Internal::ChildRows rows;
            rows.columns = 1;
            // The tags go to column 1 although the block has texts for column 0 alone.
            rows.cellTagColumn = 1;
            for (const char* text : {"a", "b", "c"}) {
                rows.texts.push_back(text);
                rows.tags.emplace_back(std::string("row ") + text);
                rows.cellTags.emplace_back(fw::ObjectRef(record));
            }
            s.InsertChildRows(1, 2, rows);
        }
        s.AddRow("k");
        s.setRowTag(5, "kept");
        s.setCellTag(5, 1, fw::Variant(fw::ObjectRef(record)));
        s.setRowTag(0, "first");
        // One reference held by this test, three by the children's cell tags and one by the kept
        // row's.
        ASSERT_EQ(record.use_count(), 5);
        const std::size_t before = s.AttributeEntryCount();

        c.remove(s);
        std::vector<std::string> texts;
        for (std::int64_t r = 0; r < s.Count(); ++r) texts.push_back(s.CellText(r, 0));
        ASSERT_EQ(texts, (std::vector<std::string>{"r0", "F", "k"}));
        EXPECT_EQ(record.use_count(), 2) << "only the kept row's cell holds the object";
        EXPECT_EQ(s.AttributeEntryCount(), before - 10) << "three texts, row tags and cell tags and the child set";
        EXPECT_EQ(s.RowTag(2).ToString(), "kept");
        EXPECT_EQ(s.CellTag(2, 1).RawObject(), record.get());
        EXPECT_EQ(s.ChildCount(1), 0);

        // These rows come right after the removal, when leftover tags in reused storage would be
        // found under them.
        for (const char* text : {"x", "y", "z"}) s.AddRow(text);
        for (std::int64_t r = 3; r < 6; ++r) {
            EXPECT_TRUE(s.RowTag(r).IsNil()) << r;
            EXPECT_TRUE(s.CellTag(r, 1).IsNil()) << r;
        }
        s.SwapRows(0, 2);
        EXPECT_EQ(s.RowTag(0).ToString(), "kept");
        EXPECT_EQ(s.RowTag(2).ToString(), "first");
        // Setting nil lets go of the object as well, which leaves this test as its only owner.
        s.setRowTag(0, fw::Variant());
        s.setCellTag(0, 1, fw::Variant());
        EXPECT_EQ(record.use_count(), 1);
    }
}

// A block inserted after a folder's last descendant leaves the store as
// adding its rows one at a time did: the same rows, IDs, parents and
// depths, and every row's counts of children and descendants, for a folder
// at the top, one two levels down, and a row that becomes a folder with it.
TEST(DataSourceAddTest, InsertChildRowsLinksTheBlockAsAddingEachRowDid) {
    struct Case {
        const char* name;
        std::int64_t parent;  // row of the tree below
        std::size_t rows;
    };
    const std::vector<Case> cases{{"under the top folder", 0, 3},
                                  {"two levels down", 2, 50},
                                  {"under a row that was no folder", 3, 2},
                                  {"under the last top folder", 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = [](DataSource& s) {
            Fill(s, 2, 0);
            s.iHierarchical = true;
            s.AddRow("top");                                            // 0
            s.AddChildRow(0, std::vector<std::string>{"middle", "m"});  // 1
            s.AddChildRow(1, std::vector<std::string>{"low", "l"});     // 2
            s.AddChildRow(2, std::vector<std::string>{"leaf", "x"});    // 3
            s.AddRow("other");                                          // 4
            s.AddChildRow(4, std::vector<std::string>{"o1", "y"});      // 5
        };
        DataSource block, each;
        tree(block);
        tree(each);
        // Completed before the block refers to the strings, as growing the vector would move them.
        std::vector<std::string> texts;
        for (std::size_t k = 0; k < c.rows; ++k) texts.push_back("new " + std::to_string(k));
        ZarvoDataView::Internal::ChildRows rows;
        rows.columns = 1;
        for (const std::string& text : texts) rows.texts.push_back(text);
        // The place right after the last descendant, which is where AddChildRow puts a row. For
        // "low" at row 2 with one descendant it is 2 + 1 + 1 = 4.
        block.InsertChildRows(c.parent, c.parent + block.DeepChildCount(c.parent) + 1, rows);
        for (const std::string& text : texts) each.AddChildRow(c.parent, std::vector<std::string>{text});
        EXPECT_EQ(RowsAsText(block), RowsAsText(each));
        // Stops here on a difference, since the loop uses one store's count to read both.
        ASSERT_EQ(block.Count(), each.Count());
        for (std::int64_t r = 0; r < block.Count(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(block.ChildCount(r), each.ChildCount(r));
            EXPECT_EQ(block.DeepChildCount(r), each.DeepChildCount(r));
            // "leaf" had no children before and must have become a folder in both stores.
            EXPECT_EQ(block.isFolder(r), each.isFolder(r));
        }
        // The rows leave again as the others do.
        block.RemoveRow(c.parent + 1);
        // Takes out the parent's first child: in the first case "middle" with all below it, in the
        // third one of the new rows. The counts of the rows above must shrink alike in both
        // stores.
        each.RemoveRow(c.parent + 1);
        EXPECT_EQ(RowsAsText(block), RowsAsText(each));
        for (std::int64_t r = 0; r < block.Count(); ++r) EXPECT_EQ(block.DeepChildCount(r), each.DeepChildCount(r)) << r;
    }
}
