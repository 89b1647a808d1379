// Check states of the grid view: the plain accessors, the automatic check
// boxes (down to every descendant, up through the ancestors, the check-all
// box of a column) and that nothing runs the event loop meanwhile.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/DataViewInternals.h"
#include "GridFixture.h"
#include "UnopenedViewTest.h"
#include "grid/view/GridChecks.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"

using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::DataViewInternals;
using ZarvoDataView::Internal::DisplayColumn;

namespace {

class ViewChecksTest : public UnopenedViewTest {
protected:
    void SetUp() override {
        AddColumns({"A", "B"});
        store.iHierarchical = true;
    }

    // A top-level folder with `n` children; returns the folder's row.
    std::int64_t AddFolder(std::int64_t n, std::int64_t parent = -1) {
        if (parent < 0)
            store.AddRow(std::string("folder"));
        else
            store.AddChildRow(parent, std::string("folder"));
        const std::int64_t folder = store.LastIndex;
        store.setisFolder(folder, true);
        for (std::int64_t i = 0; i < n; ++i) store.AddChildRow(folder, std::string("child"));
        return folder;
    }

    std::vector<std::int64_t> States(std::int64_t column = 0) {
        std::vector<std::int64_t> out;
        for (std::int64_t r = 0; r < store.Count(); ++r) out.push_back(store.CellState(r, column));
        return out;
    }
};

TEST_F(ViewChecksTest, CheckReadsAndWritesOnlyTheOneCell) {
    view->setiAutomaticCheckBoxes(true);
    const std::int64_t folder = AddFolder(2);
    struct Case {
        std::int64_t stored;
        bool reads;
        bool write;
        std::int64_t after;
    };
    for (const Case& c : {Case{0, false, true, 1}, Case{1, true, false, 0}, Case{2, false, false, 0},
                          Case{2, false, true, 1}, Case{1, true, true, 1}}) {
        store.setCellState(folder, 0, c.stored);
        EXPECT_EQ(ChecksOf(*view).iCellCheck(folder, 0), c.reads) << c.stored;
        ChecksOf(*view).setiCellCheck(folder, 0, c.write);
        EXPECT_EQ(store.CellState(folder, 0), c.after) << c.stored << " " << c.write;
        // Never propagates, even with automatic check boxes on.
        EXPECT_EQ(store.CellState(folder + 1, 0), 0);
        EXPECT_EQ(store.CellState(folder + 2, 0), 0);
    }
    EXPECT_EQ(view->iCellState(folder, 0), 1);
    // Rows outside the list read as unchecked and take nothing.
    view->setiCellState(store.Count(), 0, true, 1);
    view->setiCellState(-1, 0, true, 1);
    EXPECT_EQ(view->iCellState(store.Count(), 0), 0);

    EXPECT_TRUE(view->iCellCheckEnabled(folder, 1));
    ChecksOf(*view).setiCellCheckEnabled(folder, 1, false);
    EXPECT_FALSE(view->iCellCheckEnabled(folder, 1));
    ChecksOf(*view).setiCellCheckEnabled(folder, 1, false);
    EXPECT_FALSE(store.CellCheckEnabled(folder, 1));
}

TEST_F(ViewChecksTest, AFolderFollowsItsChildrenAndPassesItsStateDown) {
    view->setiAutomaticCheckBoxes(true);
    const std::int64_t top = AddFolder(0);
    const std::int64_t folder = AddFolder(2, top);  // rows: top, folder, a, b
    const std::int64_t a = folder + 1, b = folder + 2;

    view->setiCellState(a, 0, true, 1);
    EXPECT_EQ(States(), (std::vector<std::int64_t>{2, 2, 1, 0}));  // the change climbs to the top row
    view->setiCellState(b, 0, true, 1);
    EXPECT_EQ(States(), (std::vector<std::int64_t>{1, 1, 1, 1}));
    view->setiCellState(a, 0, true, 0);
    view->setiCellState(b, 0, true, 0);
    EXPECT_EQ(States(), (std::vector<std::int64_t>{0, 0, 0, 0}));  // the last checked child unchecked

    view->setiCellState(top, 0, true, 1);  // down to every descendant; the folder itself stays 1
    EXPECT_EQ(States(), (std::vector<std::int64_t>{1, 1, 1, 1}));
    view->setiCellState(folder, 0, false, 0);  // without cascade the children keep their state
    EXPECT_EQ(States(), (std::vector<std::int64_t>{0, 0, 1, 1}));
    store.setCellState(b, 0, 2);
    ChecksOf(*view).Calculate_CheckState(folder, DisplayColumn(0));  // children 1 and 2 make a mixed folder
    EXPECT_EQ(store.CellState(folder, 0), 2);
    ChecksOf(*view).Calculate_CheckState(a, DisplayColumn(0));  // a row without children keeps its state
    EXPECT_EQ(store.CellState(a, 0), 1);
}

TEST_F(ViewChecksTest, OnlyTheFirstColumnWithAutomaticCheckBoxesPropagates) {
    const std::int64_t folder = AddFolder(2);
    store.Column(1)->HasCheckAllCheckBox = true;
    store.Column(0)->HasCheckAllCheckBox = true;

    // Automatic check boxes off: only the cell, not even the check-all box.
    view->setiCellState(folder + 1, 0, true, 1);
    view->setiCellState(folder, 0, true, 1);
    EXPECT_EQ(States(0), (std::vector<std::int64_t>{1, 1, 0}));
    EXPECT_EQ(store.Column(0)->CheckAllCheckBoxState, 0);

    // Another column: the cell and its column's check-all box.
    view->setiAutomaticCheckBoxes(true);
    view->setiCellState(folder, 1, true, 1);
    EXPECT_EQ(States(1), (std::vector<std::int64_t>{1, 0, 0}));
    EXPECT_EQ(store.Column(1)->CheckAllCheckBoxState, 2);

    // The current state: nothing is recomputed.
    store.Column(1)->CheckAllCheckBoxState = 0;
    view->setiCellState(folder, 1, true, 1);
    EXPECT_EQ(store.Column(1)->CheckAllCheckBoxState, 0);
}

TEST_F(ViewChecksTest, CheckAllBoxFollowsEveryRow) {
    struct Case {
        std::vector<std::int64_t> rows;
        std::int64_t expected;
    };
    for (const Case& c : {Case{{1, 1}, 1}, Case{{1, 0}, 2}, Case{{}, 0}, Case{{2, 2}, 2}, Case{{0, 0, 0}, 0},
                          Case{{1, 2}, 2}}) {
        store.DeleteAllRows();
        for (std::int64_t s : c.rows) {
            store.AddRow(std::string("r"));
            store.setCellState(store.LastIndex, 0, s);
        }
        store.Column(0)->CheckAllCheckBoxState = -1;
        ChecksOf(*view).calculate_columnCheckAllState(DisplayColumn(0));
        EXPECT_EQ(store.Column(0)->CheckAllCheckBoxState, c.expected) << c.rows.size();
    }
    // An unchanged state keeps the heading pictures.
    const auto heading = grid_fixture::RenderedHeading(*view);
    ChecksOf(*view).calculate_columnCheckAllState(DisplayColumn(0));
    EXPECT_EQ(grid_fixture::RenderedHeading(*view), heading);
}

// Checking a big folder visits each row once: a recomputation of the folder
// after every child would make this quadratic, and a check-all box over
// every row after every child too.
TEST_F(ViewChecksTest, CheckingABigFolderReachesEveryChild) {
    view->setiAutomaticCheckBoxes(true);
    store.Column(0)->HasCheckAllCheckBox = true;
    const std::int64_t folder = AddFolder(20000);
    view->setiCellState(folder, 0, true, 1);
    for (std::int64_t r = 0; r < store.Count(); ++r) ASSERT_EQ(store.CellState(r, 0), 1) << r;
    EXPECT_EQ(store.Column(0)->CheckAllCheckBoxState, 1);
    view->setiCellState(folder + 5, 0, true, 0);
    EXPECT_EQ(store.CellState(folder, 0), 2);
    EXPECT_EQ(store.Column(0)->CheckAllCheckBoxState, 2);
}

// Timers and input must not run while the states are being copied down: they
// could change the rows under the walk.
TEST_F(ViewChecksTest, CopyingStatesDownDoesNotRunTheEventLoop) {
    view->setiAutomaticCheckBoxes(true);
    const std::int64_t folder = AddFolder(50);
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    view->setiCellState(folder, 0, true, 1);
    EXPECT_FALSE(ran);
    EXPECT_EQ(States(), std::vector<std::int64_t>(51, 1));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

}  // namespace
