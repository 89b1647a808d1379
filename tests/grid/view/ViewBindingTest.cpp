// Binding a grid view to a store, the initial value and the XML export.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "ViewTesting.h"
#include "grid/store/DataSource.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/CellEditing.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRendererState.h"
#include "grid/view/GridRows.h"
#include "grid/view/HeadingStripState.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "grid/view/PointerGesture.h"
#include "grid/view/StoreBinding.h"

using ZarvoDataView::Internal::ViewSettings;

using namespace view_testing;

namespace {

// Runs its tests on virtual time and judges a binding by its effect: Notifies asks whether a count
// change in a store arms the view's row layout, so the tests need no access to the list of
// listeners.
class ViewBindingTest : public testing_support::FrameworkTest {
protected:
    fw::ScopedVirtualScheduler clock;

    // Whether the store's notifications reach the view (a count change arms
    // the row layout).
    static bool Notifies(DataSource& store, GridView& view) {
        // Mode 0 disarms the timer first, so a mode of 1 after RaiseCountChanged can come from
        // nothing but that call. A layout left pending by earlier steps would otherwise pass for a
        // notification.
        GridRowsOf(view).LayoutTimer()->setMode(0);
        store.RaiseCountChanged();
        const bool reached = GridRowsOf(view).LayoutTimer()->Mode() == 1;
        // The probe disarms the timer on its way out. A layout that was pending before the call is
        // lost as well, so a test that relies on one must look at the timer before it calls
        // Notifies.
        GridRowsOf(view).LayoutTimer()->setMode(0);
        return reached;
    }

    // Reads as many cells as the store has columns, not as many as the row was given: the text
    // line "A" in a store of two columns compares as {"A", ""}.
    static std::vector<std::string> Row(DataSource& store, std::int64_t row) {
        std::vector<std::string> cells;
        for (std::int64_t c = 0; c < store.ColumnCount(); ++c) cells.push_back(store.CellText(row, c));
        return cells;
    }
};

TEST_F(ViewBindingTest, BindingNothingShowsANewStoreAndLeavesTheOldOne) {
    auto view = OpenView();
    // Holding the reference keeps the old store alive past the bind, so it can still raise its
    // count change and cannot share an address with the new store in the comparison below.
    const DataSourceRef old = ShownStoreOf(*view);
    // Shows that the probe works while the old store is bound. Without this the EXPECT_FALSE after
    // the bind would also pass for a store that had not notified the view in the first place.
    ASSERT_TRUE(Notifies(*old, *view));
    view->iSetDataSource(nullptr);
    ASSERT_TRUE(ShownStoreOf(*view));
    EXPECT_NE(ShownStoreOf(*view), old);
    EXPECT_EQ(ShownStoreOf(*view)->Count(), 0);
    EXPECT_TRUE(Notifies(*ShownStoreOf(*view), *view));
    EXPECT_FALSE(Notifies(*old, *view));

    auto shared = std::make_shared<DataSource>();
    auto other = OpenView();
    // One store may serve several views. The first view is probed after the second has been bound,
    // so a registration that replaced the earlier listener would be noticed.
    view->iSetDataSource(shared);
    other->iSetDataSource(shared);
    EXPECT_TRUE(Notifies(*shared, *view));
    EXPECT_TRUE(Notifies(*shared, *other));
}

TEST_F(ViewBindingTest, BindingAnotherStoreDropsWhatTheViewKeptOfTheOldOne) {
    auto view = OpenView();
    Rows(view->store(), 3, std::vector<std::string>(100, "r"));
    clock.AdvanceMs(100);
    // What a view keeps of its rows and cells while it shows them.
    view->store().setRowHeight(5, 40);
    // Called for its side effect: asking for the top of row 80 makes the view cache row tops. The
    // assertion below makes sure there is more than the single entry that is expected to remain
    // after the bind.
    GridRowsOf(*view).RowTop(80);
    ASSERT_GT(GridRowsOf(*view).CachedRowTops().size(), 1u);
    PointerGestureOf(*view).LastClickedCell = GridCell{40, 1};
    Editing(*view).Edit(GridCell{40, 1});
    CoverageOf(*view).SpannedCells.emplace(ViewCellKey::Make(3, 1), ViewCellKey::Make(3, 0));
    CoverageOf(*view).OverlappedCells.emplace(ViewCellKey::Make(4, 0), ViewCellKey::Make(3, 0));
    CoverageOf(*view).OverlappedRows.emplace(4, 3);
    CoverageOf(*view).gridLineRects.emplace(ViewCellKey::Make(3, 0), fw::Rect(0, 0, 10, 10));
    // A null value will do here, because the test asks just whether the entry is gone. Clearing
    // these maps must therefore cope with entries that hold nothing.
    RendererState(*view).mRenderedRows->emplace(3, nullptr);
    RendererState(*view).mRenderedRowsInactive->emplace(3, nullptr);
    HeadingState(*view).RenderedHeading->emplace(0, nullptr);
    // Taken before the bind to tell replacing from clearing: the heading cache has to become
    // another object, while the rendered rows are checked merely for being empty.
    const auto heading = HeadingState(*view).RenderedHeading;
    // Disarmed right before the bind, so the mode of 1 expected at the end is the bind's own
    // doing. Filling the next store cannot arm it, since that store is not bound yet.
    GridRowsOf(*view).LayoutTimer()->setMode(0);

    auto next = std::make_shared<DataSource>();
    Rows(*next, 1, {"x"});
    view->iSetDataSource(next);

    EXPECT_FALSE(Editing(*view).EditedCell());
    EXPECT_FALSE(PointerGestureOf(*view).LastClickedCell);
    EXPECT_EQ(GridRowsOf(*view).CachedRowTops().size(), 1u);
    EXPECT_TRUE(CoverageOf(*view).SpannedCells.empty());
    EXPECT_TRUE(CoverageOf(*view).OverlappedCells.empty());
    EXPECT_TRUE(CoverageOf(*view).OverlappedRows.empty());
    EXPECT_TRUE(CoverageOf(*view).gridLineRects.empty());
    EXPECT_TRUE(RendererState(*view).mRenderedRows->empty());
    EXPECT_TRUE(RendererState(*view).mRenderedRowsInactive->empty());
    EXPECT_NE(HeadingState(*view).RenderedHeading, heading);
    EXPECT_TRUE(HeadingState(*view).RenderedHeading->empty());
    EXPECT_EQ(GridRowsOf(*view).LayoutTimer()->Mode(), 1);

    // Binding the store it shows again keeps everything.
    PointerGestureOf(*view).LastClickedCell = GridCell{0, 0};
    GridRowsOf(*view).LayoutTimer()->setMode(0);
    view->iSetDataSource(next);
    EXPECT_TRUE(PointerGestureOf(*view).LastClickedCell);
    EXPECT_EQ(GridRowsOf(*view).LayoutTimer()->Mode(), 0);
}

TEST_F(ViewBindingTest, TheSecondStoreReferenceNeverUnregistersTheStoreShown) {
    auto view = OpenView();
    const DataSourceRef shown = ShownStoreOf(*view);
    // The second reference is pointed at the shown store and then let go. Were the release to
    // unregister whatever store it held, the view would stop hearing from the store it still
    // shows.
    BindingOf(*view).setiDataSourcex(shown);
    BindingOf(*view).setiDataSourcex(nullptr);
    EXPECT_TRUE(Notifies(*shown, *view));
    // After null, reading the reference makes a store on demand. The next read returns that same
    // store, so it is kept and not made anew, and the store shown stays as it was.
    const DataSourceRef made = BindingOf(*view).iDataSourcex();
    ASSERT_TRUE(made);
    EXPECT_NE(made, shown);
    EXPECT_EQ(BindingOf(*view).iDataSourcex(), made);
    EXPECT_EQ(ShownStoreOf(*view), shown);
}

TEST_F(ViewBindingTest, TheInitialValueGivesHeadingsAndRows) {
    struct Case {
        const char* name;
        bool heading;
        bool headingWasSet;
        std::string text;
        std::vector<std::string> headings;
        std::vector<std::vector<std::string>> rows;
        std::string normalised;
    };
    // Holds both foreign line ends, a CR LF after the first line and a lone CR after the second,
    // so one text checks that each turns into a single LF.
    const std::string text = "Name\tSize\r\nA\t1\rB\t2";
    // The first line becomes the headings when a heading is shown and none has been set; otherwise
    // it is a row like the others. A line end at the end opens one more, empty row: "H\nA\n" gives
    // the heading H and the rows A and "". An empty text gives no row at all.
    const Case cases[] = {
        {"heading shown", true, false, text, {"Name", "Size"}, {{"A", "1"}, {"B", "2"}}, "Name\tSize\nA\t1\nB\t2"},
        {"heading hidden", false, false, text, {"", ""}, {{"Name", "Size"}, {"A", "1"}, {"B", "2"}},
         "Name\tSize\nA\t1\nB\t2"},
        {"heading set", true, true, text, {"", ""}, {{"Name", "Size"}, {"A", "1"}, {"B", "2"}},
         "Name\tSize\nA\t1\nB\t2"},
        {"trailing line end", true, false, "H\nA\n", {"H", ""}, {{"A", ""}, {"", ""}}, "H\nA\n"},
        {"empty line", false, false, "A\n\nB", {"", ""}, {{"A", ""}, {"", ""}, {"B", ""}}, "A\n\nB"},
        {"empty", true, false, "", {"", ""}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridView view;
        // The first case starts with one column and expects two, so loading has to add columns for
        // the text. The others start with two, which is why their shorter lines are filled up with
        // "".
        view.store().setColumnCount(c.name == std::string("heading shown") ? 1 : 2);
        PropertiesOf(view).Set(&ViewSettings::miHasHeading, c.heading);
        PropertiesOf(view).Set(&ViewSettings::HeadingWasSet, c.headingWasSet);
        view.setmInitialValue(c.text);
        EXPECT_EQ(view.store().Count(), 0) << "nothing loads before the view opens";
        // Called directly because this view is not opened; the text set above has so far just been
        // stored.
        BindingOf(view).LoadInitialValue();
        EXPECT_EQ(PropertiesOf(view).Settings().mmInitialValue, c.normalised);
        // An assertion and not an expectation, because the loop below indexes the store's columns
        // by the size of the expected list. The same holds for the row count further down.
        ASSERT_EQ(view.store().ColumnCount(), static_cast<std::int64_t>(c.headings.size()));
        for (std::size_t i = 0; i < c.headings.size(); ++i)
            EXPECT_EQ(view.store().ColumnHeading(static_cast<std::int64_t>(i)), c.headings[i]);
        ASSERT_EQ(view.store().Count(), static_cast<std::int64_t>(c.rows.size()));
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(Row(view.store(), static_cast<std::int64_t>(r)), c.rows[r]);
        if (!c.rows.empty()) {
            EXPECT_EQ(GridRowsOf(view).LayoutTimer()->Mode(), 1);
        }
    }
}

TEST_F(ViewBindingTest, TheSameInitialValueWithOtherLineEndsLoadsOnce) {
    auto view = OpenView();
    view->store().setColumnCount(2);
    view->setmInitialValue("A\t1\r\nB\t2");
    EXPECT_EQ(view->store().Count(), 2);
    EXPECT_EQ(PropertiesOf(*view).Settings().mmInitialValue, "A\t1\nB\t2");
    view->setmInitialValue("A\t1\r\nB\t2");  // the owner gives its text again
    // Texts are compared in their normalised form. With LF for each line end both calls equal the
    // stored "A\t1\nB\t2", so nothing loads; compared as given, they would have appended rows and
    // the count would have passed 2.
    view->setmInitialValue("A\t1\rB\t2");
    EXPECT_EQ(view->store().Count(), 2);
    view->setmInitialValue("C\t3");  // another text while open appends its rows
    ASSERT_EQ(view->store().Count(), 3);
    EXPECT_EQ(Row(view->store(), 2), (std::vector<std::string>{"C", "3"}));
}

TEST_F(ViewBindingTest, TheXmlExportAlwaysMarksHiddenRows) {
    auto view = OpenView();
    Rows(view->store(), 2, {"a", "b", "c"});
    view->store().setRowHidden(1, true);
    // The three switches are off together, then on together. Row 1 carries its mark in both
    // exports, so the mark depends on none of them being set.
    for (bool flags : {false, true}) {
        SCOPED_TRACE(flags);
        auto document = view->toXML({}, flags, flags, flags);
        ASSERT_TRUE(document);
        std::ostringstream out;
        document->save(out);
        EXPECT_NE(out.str().find("Hidden=\"True\""), std::string::npos) << out.str();
        EXPECT_NE(out.str().find("TableData"), std::string::npos);
    }
    // Names row 2 alone, which is not hidden. The mark goes with the hidden row 1, so it belongs
    // to the exported row and not to the document as a whole.
    auto some = view->toXML({2}, false, false, false);
    std::ostringstream out;
    some->save(out);
    EXPECT_EQ(out.str().find("Hidden"), std::string::npos) << out.str();
}

}  // namespace
