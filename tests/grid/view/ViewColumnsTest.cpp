// The grid view's column operations and its two column numberings.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/ViewCellTesting.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Errors.h"

using namespace view_testing;

namespace {

// Headings in store order, which is also the order of the display places from left to right.
std::vector<std::string> Headings(DataSource& store) {
    std::vector<std::string> out;
    for (const auto& record : store.Columns()) out.push_back(record->Heading);
    return out;
}

}  // namespace

TEST(ViewColumns, NumbersPassUnchangedUnlessColumnsGoByInsertionOrder) {
    ViewFixture f(3, 0);
    // The user drags logical column 0 to the last place: C1 C2 C0.
    f.store().MoveColumn(0, 2);
    // With the option off, both directions return the number they are given, in spite of the move
    // and also for -1 and 3, which lie outside the three columns.
    for (std::int64_t c : {-1, 0, 1, 2, 3}) {
        EXPECT_EQ(Columns(*f.view).mapColumn(c).value, c);
        EXPECT_EQ(f.view->mapColumnGet(DisplayColumn(c)).value, c);
    }

    grid_fixture::SetAccessColumnsByInsertionOrder(*f.view, true);
    struct Case {
        std::int64_t owner, display;
    };
    // The order is C1 C2 C0, so owner number 0 is found at display place 2, number 1 at 0 and
    // number 2 at 1. The two mappings have to undo each other.
    for (const Case& c : {Case{0, 2}, Case{1, 0}, Case{2, 1}}) {
        EXPECT_EQ(Columns(*f.view).mapColumn(c.owner).value, c.display) << c.owner;
        EXPECT_EQ(f.view->mapColumnGet(DisplayColumn(c.display)).value, c.owner) << c.display;
    }
    // Numbers outside the grid pass through unchanged, so a -1 for no column is still -1 after
    // mapping.
    for (std::int64_t outside : {-1, 3}) {
        EXPECT_EQ(Columns(*f.view).mapColumn(outside).value, outside);
        EXPECT_EQ(f.view->mapColumnGet(DisplayColumn(outside)).value, outside);
    }
    // Owner numbers reach the column the owner means.
    EXPECT_EQ(f.view->iColumn(0)->Heading, "C0");
    // The search ignores case and answers in owner numbers: C0 stands at display place 2 but is
    // reported as 0.
    EXPECT_EQ(Columns(*f.view).ByTitle("c0"), 0);
    EXPECT_EQ(Columns(*f.view).ByTitle("nothing"), -1);
}

TEST(ViewColumns, InsertingPlacesTheColumnAfterTheOneNamed) {
    struct Case {
        std::int64_t column;
        std::vector<std::string> headings;
    };
    // -1 puts the new column first and 0 puts it right after C0. 5 is beyond the two columns, and
    // the new one then goes to the end rather than being refused.
    for (const Case& c : {Case{-1, {"new", "C0", "C1"}}, Case{0, {"C0", "new", "C1"}},
                          Case{5, {"C0", "C1", "new"}}}) {
        ViewFixture f(2, 1);
        Columns(*f.view).Insert(c.column, "new");
        EXPECT_EQ(Headings(f.store()), c.headings) << c.column;
    }
}

TEST(ViewColumns, AddingFromTextsUsesTheViewsTemplate) {
    ViewFixture f(0, 0);
    // Set before the columns are added, because a column takes its width from the template at that
    // moment.
    f.view->iColumnDefaults()->WidthExpression = "40";
    // Two texts are heading and field name, with the width left to the template; with three, the
    // width comes first.
    f.view->iAddColumn("Name", "name");
    f.view->iAddColumn("25%", "Size", "size");
    const auto& columns = f.store().Columns();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0]->Heading, "Name");
    EXPECT_EQ(columns[0]->FieldName, "name");
    EXPECT_EQ(columns[0]->WidthExpression, "40");
    EXPECT_EQ(columns[1]->WidthExpression, "25%");
    EXPECT_EQ(columns[1]->Heading, "Size");
    EXPECT_EQ(columns[1]->FieldName, "size");
    EXPECT_EQ(Columns(*f.view).ByFieldName("SIZE"), 1);
    // The template itself stays the view's.
    EXPECT_NE(columns[0].get(), f.view->iColumnDefaults().get());
}

TEST(ViewColumns, SettingTheCountAppendsTemplatesOrRemovesFromTheRight) {
    ViewFixture f(2, 1);
    f.view->iColumnDefaults()->WidthExpression = "30";
    // Made-up widths, put in to show that a change of the count throws the cached ones away.
    grid_fixture::CachedColumnWidths(*f.view) = {1, 2};
    Columns(*f.view).SetCount(5);
    EXPECT_EQ(Headings(f.store()), (std::vector<std::string>{"C0", "C1", "", "", ""}));
    EXPECT_EQ(f.store().Columns()[4]->WidthExpression, "30");
    EXPECT_TRUE(grid_fixture::CachedColumnWidths(*f.view).empty());

    // Filled again because growing has just emptied it, and shrinking must do so by itself.
    grid_fixture::CachedColumnWidths(*f.view) = {1, 2};
    Columns(*f.view).SetCount(1);
    EXPECT_EQ(Headings(f.store()), (std::vector<std::string>{"C0"}));
    EXPECT_TRUE(grid_fixture::CachedColumnWidths(*f.view).empty());
}

TEST(ViewColumns, RemovingArmsTheColumnCompletionAndIgnoresColumnsOutsideTheGrid) {
    ViewFixture f(3, 1);
    f.clock.AdvanceMs(100);  // the completion the added columns armed has run
    // Neither call may remove a column or arm the timer, whose mode therefore has to be 0 before
    // the real removal.
    for (std::int64_t outside : {-1, 3}) Columns(*f.view).Remove(outside);
    EXPECT_EQ(f.store().ColumnCount(), 3);
    EXPECT_EQ(grid_fixture::ColumnCompletionTimerMode(*f.view), 0);
    Columns(*f.view).Remove(1);
    EXPECT_EQ(Headings(f.store()), (std::vector<std::string>{"C0", "C2"}));
    // The column is gone at once, but the completion that follows a removal still waits for the
    // clock.
    EXPECT_EQ(grid_fixture::ColumnCompletionTimerMode(*f.view), 1);
}

TEST(ViewColumns, RecordsAreTheStoresOwn) {
    ViewFixture f(2, 1);
    ListColumnRef first = f.view->iColumn(0);
    first->Heading = "changed";
    EXPECT_EQ(f.store().Columns()[0]->Heading, "changed");
    EXPECT_EQ(f.view->iColumn(-1), nullptr);
    EXPECT_EQ(f.view->iColumn(2), nullptr);

    auto replacement = std::make_shared<ListColumn>();
    replacement->Heading = "replacement";
    // Kept from the old record, because the replacement has to take over its ID.
    const std::uint32_t id = first->ID;
    f.view->setiColumn(0, replacement);
    EXPECT_EQ(f.store().Columns()[0].get(), replacement.get());
    EXPECT_EQ(replacement->ID, id);
    EXPECT_GT(f.view->invalidates, 0);

    // A null record is rejected and the store keeps the column it had.
    EXPECT_THROW(f.view->setiColumn(1, nullptr), fw::NilObjectException);
    EXPECT_EQ(f.store().Columns()[1]->Heading, "C1");
    f.view->setiColumn(2, std::make_shared<ListColumn>());
    EXPECT_EQ(f.store().ColumnCount(), 2);
}

TEST(ViewColumns, AttributeSettersWriteTheRecord) {
    ViewFixture f(3, 1);
    f.view->setiColumnAlignment(0, 3);
    EXPECT_EQ(Columns(*f.view).Alignment(0), 3);
    EXPECT_EQ(f.store().Columns()[0]->HeadingAlignment, 3);
    // For the alignment, -1 names no column and the call changes nothing; the resizable setter
    // below takes -1 to mean the whole grid.
    f.view->setiColumnAlignment(-1, 2);
    for (const auto& record : f.store().Columns()) EXPECT_NE(record->Alignment, 2);

    f.view->setiColumnResizable(1, false);
    EXPECT_EQ(f.view->iColumnResizable(0), true);
    EXPECT_EQ(f.view->iColumnResizable(1), false);
    f.view->setiColumnResizable(-1, false);
    for (std::int64_t c = 0; c < 3; ++c) EXPECT_FALSE(f.view->iColumnResizable(c));

    EXPECT_FALSE(f.view->iColumnHidden(7));
    f.view->setiColumnHidden(2, true);
    EXPECT_TRUE(f.view->iColumnHidden(2));

    // Noted before the change: a different identity afterwards shows that the old heading picture
    // is no longer used.
    const void* heading = f.view->HeadingCacheIdentity();
    Columns(*f.view).SetCheckAll(1, true);
    Columns(*f.view).SetCheckAllState(1, 2);
    EXPECT_TRUE(Columns(*f.view).CheckAll(1));
    EXPECT_EQ(f.view->iColumnCheckAllState(1), 2);
    EXPECT_NE(f.view->HeadingCacheIdentity(), heading);

    f.view->setiColumnType(0, 2);
    EXPECT_EQ(f.view->iColumnType(0), 2);
    // Reading the type outside the grid answers 0, whereas writing it there throws.
    EXPECT_EQ(f.view->iColumnType(9), 0);
    EXPECT_THROW(f.view->setiColumnType(9, 2), fw::OutOfBoundsException);
    EXPECT_THROW(Columns(*f.view).SetFormatString(9, "0.0"), fw::OutOfBoundsException);
    Columns(*f.view).SetFormatString(-1, "0.0");  // ignored
}

// A setter aimed at a column outside the grid must not change the class-wide
// default column: every column made afterwards would inherit the change.
TEST(ViewColumns, SettersOutsideTheGridLeaveTheClassWideDefaultColumnAlone) {
    struct Case {
        const char* name;
        std::function<void(GridView&)> set;
    };
    const std::vector<Case> cases = {
        {"CheckAll", [](GridView& v) { Columns(v).SetCheckAll(5, true); }},
        {"CheckAllState", [](GridView& v) { Columns(v).SetCheckAllState(5, 2); }},
        {"Hidden", [](GridView& v) { v.setiColumnHidden(5, true); }},
        {"Hidden below", [](GridView& v) { v.setiColumnHidden(-3, true); }},
        {"Resizable", [](GridView& v) { v.setiColumnResizable(5, false); }},
        {"Alignment", [](GridView& v) { v.setiColumnAlignment(5, 3); }},
        {"SortDirection", [](GridView& v) { v.setiColumnSortDirection(5, 0); }},
        {"SortDirection below", [](GridView& v) { v.setiColumnSortDirection(-4, 0); }},
        {"SortDesending", [](GridView& v) {
             // The next setter takes no index but works through the sort column, which therefore
             // has to be put outside the grid first.
             v.setiSortColumn(5);
             v.setmSortDesending(false);
         }},
    };
    for (const Case& c : cases) {
        // The view is new for each case, but the default column is class-wide and lives on from
        // one case to the next.
        ViewFixture f(2, 1);
        const ListColumnRef defaults = ListColumn::defaults();
        c.set(*f.view);
        EXPECT_FALSE(defaults->HasCheckAllCheckBox) << c.name;
        EXPECT_EQ(defaults->CheckAllCheckBoxState, 0) << c.name;
        EXPECT_FALSE(defaults->Hidden) << c.name;
        EXPECT_TRUE(defaults->UserResizable) << c.name;
        EXPECT_EQ(defaults->Alignment, 0) << c.name;
        EXPECT_EQ(defaults->HeadingAlignment, 0) << c.name;
        EXPECT_EQ(defaults->SortDirection, -1) << c.name;
        // Reads outside the grid still answer the default's values.
        EXPECT_EQ(f.view->iColumnSortDirection(5), -1) << c.name;
        EXPECT_TRUE(f.view->iColumnResizable(5)) << c.name;
        // A column added now takes its values from the default, so it shows what a changed default
        // would have passed on.
        f.store().AddColumn("later");
        const auto& later = f.store().Columns().back();
        EXPECT_FALSE(later->Hidden) << c.name;
        EXPECT_EQ(later->SortDirection, -1) << c.name;
    }
}
