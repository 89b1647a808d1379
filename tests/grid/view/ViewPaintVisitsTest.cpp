// What a paint of the grid visits (rows walked, segment pictures rendered,
// cells handed to the grid-line pass and the cells its edge lookups look at,
// the descendants a folder animation's picture looks at and draws), counted
// at 1,000 and at 50,000 rows: a paint costs what it shows, whatever the
// rows above, below or inside an animating folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ViewTesting.h"
#include "grid/store/DataSource.h"
#include "grid/view/GridRenderPlan.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/GridRows.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "grid/view/ViewAnimations.h"

using namespace view_testing;
using Counts = ZarvoDataView::Internal::PaintCounts;

namespace {

constexpr std::int64_t kWidth = 300;
constexpr std::int64_t kHeight = 200;
constexpr std::int64_t kFew = 1000;
constexpr std::int64_t kMany = 50000;

// Where the rows stand when the paint is counted.
enum class Layout {
    Flat,              // `rows` top-level rows
    ExpandedFolder,    // a folder whose `rows` children were added as it expanded
    CollapsedFolder,   // the same folder collapsed again
    ExpandingFolder,   // that folder halfway through its opening animation
    CollapsingFolder,  // and halfway through its closing animation
};

std::string Name(Layout layout) {
    switch (layout) {
        case Layout::Flat: return "flat";
        case Layout::ExpandedFolder: return "expanded folder";
        case Layout::CollapsedFolder: return "collapsed folder";
        case Layout::ExpandingFolder: return "expanding folder";
        case Layout::CollapsingFolder: return "collapsing folder";
    }
    return "?";
}

struct Visit {
    Counts paint;      // the frame counted
    Counts layout;     // what getting there cost the renderer (expand, collapse, first frame)
};

// Lays the rows out, paints once to warm up, scrolls by `scrolledRows` and
// counts one paint of the content layer from empty row caches.
Visit CountPaint(Layout layout, std::int64_t rows, std::int64_t scrolledRows) {
    fw::ScopedVirtualScheduler clock;
    auto view = OpenView(kWidth, kHeight);
    DataSource& store = view->store();
    store.setColumnCount(3);
    view->setiHasHeading(true);
    view->setiGridLinesHorizontal(3);
    view->setiGridLinesVertical(3);
    const auto text = [](std::int64_t r) { return std::vector<std::string>{"row " + std::to_string(r), "b", "c"}; };

    if (layout == Layout::Flat) {
        for (std::int64_t r = 0; r < rows; ++r) store.AddRow(text(r));
        clock.AdvanceMs(50);
    } else {
        // The folder fills itself when it opens, as an owner's ExpandRow does.
        view->iHierarchical(true);
        store.AddRow(text(-1));
        view->setiRowIsFolder(0, true);
        store.AddRow(text(-2));  // a row after the folder
        clock.AdvanceMs(50);
        view->ExpandRow = [&](std::int64_t) {
            for (std::int64_t r = 0; r < rows; ++r) store.AddRow(text(r));
        };
        RendererOf(*view).ForgetPaintVisits();
        view->setiRowExpanded(0, true);
        clock.AdvanceMs(50);
        if (layout == Layout::CollapsedFolder || layout == Layout::CollapsingFolder) view->setiRowExpanded(0, false);
        clock.AdvanceMs(50);
        if (layout == Layout::ExpandingFolder || layout == Layout::CollapsingFolder) {
            // The fields as the disclosure click sets them.
            const bool expanding = layout == Layout::ExpandingFolder;
            if (expanding) AnimationsOf(*view).ChildRowsImage.reset();
            AnimationsOf(*view).FolderAnimationExpanding = expanding;
            AnimationsOf(*view).FolderAnimationStartRow = expanding ? 0 : GridRowsOf(*view).find_nextVisibleRow(0, 1) - 1;
            AnimationsOf(*view).FolderAnimationEndRow = store.DeepChildCount(0) + (expanding ? 0 : 1);
            AnimationsOf(*view).FolderAnimationpercent = 0.5;
        }
    }
    view->setScrollPositionY(static_cast<double>(GridRowsOf(*view).RowTop(scrolledRows)));
    view->PaintAt(kWidth, kHeight);
    const Counts before = RendererOf(*view).PaintVisits();
    view->InvalidateAllCells();
    RendererOf(*view).ForgetPaintVisits();
    view->PaintAt(kWidth, kHeight);
    return {RendererOf(*view).PaintVisits(), before};
}

void ExpectSame(const Counts& few, const Counts& many, const std::string& what) {
    EXPECT_EQ(few.rows, many.rows) << what;
    EXPECT_EQ(few.segments, many.segments) << what;
    EXPECT_EQ(few.gridCells, many.gridCells) << what;
    EXPECT_EQ(few.edgeCells, many.edgeCells) << what;
    EXPECT_EQ(few.childRowsVisited, many.childRowsVisited) << what;
    EXPECT_EQ(few.childRowsDrawn, many.childRowsDrawn) << what;
}

TEST(ViewPaintVisitsTest, APaintVisitsWhatItShowsWhateverTheRowsNotShown) {
    const Layout layouts[] = {Layout::Flat, Layout::ExpandedFolder, Layout::CollapsedFolder,
                              Layout::ExpandingFolder, Layout::CollapsingFolder};
    for (const Layout layout : layouts) {
        for (const std::int64_t scrolled : {std::int64_t{0}, std::int64_t{500}}) {
            // A collapsed folder leaves two rows: nothing to scroll.
            if (scrolled > 0 && layout != Layout::Flat && layout != Layout::ExpandedFolder) continue;
            const std::string what = Name(layout) + ", scrolled to row " + std::to_string(scrolled);
            const Visit few = CountPaint(layout, kFew, scrolled);
            const Visit many = CountPaint(layout, kMany, scrolled);
            ExpectSame(few.paint, many.paint, what + ": the frame");
            ExpectSame(few.layout, many.layout, what + ": expanding, collapsing and the first frame");

            // The frame walks about a screenful of rows (a row is at least
            // 10 px high here) and looks at a few cells per painted cell.
            EXPECT_GT(many.paint.rows, 0) << what;
            EXPECT_LE(many.paint.rows, kHeight / 10 + 4) << what;
            EXPECT_LE(many.paint.edgeCells, 8 * many.paint.gridCells) << what;
        }
    }
}

}  // namespace
