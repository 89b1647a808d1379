// The heading strip's segment and cell geometry, the shaded heading colours,
// the sort triangle, and heading types and captions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/view/HeadingPlan.h"
#include "grid/view/ViewCellTesting.h"
#include "platform/core/Errors.h"
#include "platform/draw/Graphics.h"

namespace HeadingPlan = ZarvoDataView::Internal::HeadingPlan;
using namespace view_testing;
using Cell = ZarvoDataView::Internal::HeadingCellSpan;

// The last argument, 4, is the heading's normal top. Segments are strip-wide pieces of 300 pixels,
// numbered from the content's left edge. At left -150 the view spans 150 to 450, so pieces 0 and 1
// are needed. At exactly -300 the plan still lists two, 1 and 2, while a positive left leaves just
// piece 0.
TEST(ViewHeading, StripDrawsOneOrTwoSegmentsAndFollowsOverScroll) {
    struct Case {
        double left, top;
        bool headerView, staticHeader;
        std::int64_t wantTop;
        std::vector<std::int64_t> wantSegments;
    };
    const Case cases[] = {
        {0, 0, false, true, 4, {0}},         // not scrolled sideways
        {25, 0, false, true, 4, {0}},        // pulled right past the start
        {-300, 0, false, true, 4, {1, 2}},   // scrolled by exactly one width
        {-150, 0, false, true, 4, {0, 1}},
        {0, 30, false, false, 30, {0}},      // pulled down: the heading follows
        {0, 30, false, true, 4, {0}},        // a static heading keeps its place
        {0, -80, false, false, 4, {0}},      // scrolled down normally
        {-10, 30, true, false, 0, {0, 1}},   // header-view mode draws at the top
    };
    for (const Case& c : cases) {
        auto plan = HeadingPlan::PlanHeadingStrip(c.left, c.top, 300, c.headerView, c.staticHeader, 4);
        EXPECT_EQ(plan.top, c.wantTop) << c.left << "," << c.top;
        EXPECT_EQ(plan.segments, c.wantSegments) << c.left << "," << c.top;
    }
    // A width of zero yields no segments, although the same offset with a width of 300 gives two.
    EXPECT_TRUE(HeadingPlan::PlanHeadingStrip(-10, 0, 0, false, true, 0).segments.empty());
}

TEST(ViewHeading, SegmentCellsOverlapByOnePixelAndEndWithAFiller) {
    // Three columns of 100 pixels at 0, 100, 200; the middle one hidden.
    const std::vector<double> colx{0, 100, 200};
    const std::vector<double> widths{100, 100, 100};
    const std::vector<std::int64_t> actual{100, 0, 100};
    // Each expected cell is a column index, an x relative to the segment and a width. A zero
    // actual width drops column 1 without closing the gap, so column 2 stays at 200. Its extra
    // pixel ends it at 301, and the filler, index -1, takes the remaining 99 of 400.
    EXPECT_EQ(HeadingPlan::PlanHeadingSegment(colx, widths, actual, 3, 0, 400, 1, 400),
              (std::vector<Cell>{{0, 0, 101}, {2, 200, 101}, {-1, 301, 99}}));
    // A segment starting at 150: column 0 ends before it; column 1 is cut.
    EXPECT_EQ(HeadingPlan::PlanHeadingSegment(colx, widths, {100, 100, 100}, 3, 150, 100, 1, 100),
              (std::vector<Cell>{{1, -50, 101}, {2, 50, 101}}));
    // Past the last column: only the filler.
    EXPECT_EQ(HeadingPlan::PlanHeadingSegment(colx, widths, actual, 3, 400, 100, 1, 100),
              (std::vector<Cell>{{-1, 0, 100}}));
    // Fewer laid-out columns than the count: stops at the layout's end.
    EXPECT_EQ(HeadingPlan::PlanHeadingSegment({0}, {50}, {50}, 3, 0, 60, 1, 60),
              (std::vector<Cell>{{0, 0, 51}, {-1, 51, 9}}));
}

TEST(ViewHeading, LockedWidthSumsZoomedWidthsOfTheLockedColumns) {
    EXPECT_EQ(HeadingPlan::LockedHeadingWidth({80, 60, 40}, 2, 1.0), 140);
    // Each zoomed width is cut to whole pixels before adding: 121.5 becomes 121 and 91.5 becomes
    // 91, giving 212. Zooming the sum instead would give 213.
    EXPECT_EQ(HeadingPlan::LockedHeadingWidth({81, 61}, 2, 1.5), 121 + 91);
    // A locked count beyond the list adds up just the columns that exist.
    EXPECT_EQ(HeadingPlan::LockedHeadingWidth({80}, 3, 1.0), 80);
    EXPECT_EQ(HeadingPlan::LockedHeadingWidth({80}, 0, 1.0), 0);
}

TEST(ViewHeading, ShadedColoursLimitTheirComponents) {
    // Value 1.3 is held to 1 and alpha 350 to 255, so an over-bright shade becomes plain white
    // instead of wrapping round.
    fw::Color c = ZarvoDataView::Internal::HeadingPlan::mhsv(0, 0, 1.3, 350);
    EXPECT_EQ(c.Red(), 255);
    EXPECT_EQ(c.Alpha(), 255);
    // The lower limits: a negative value gives black and a negative alpha gives 0.
    c = ZarvoDataView::Internal::HeadingPlan::mhsv(0, 1.2, -0.5, -4);
    EXPECT_EQ(c.Red(), 0);
    EXPECT_EQ(c.Alpha(), 0);
    // Arguments within their ranges pass through: hue 0 at full saturation and value is pure red,
    // and alpha 120 is kept.
    c = ZarvoDataView::Internal::HeadingPlan::mhsv(0, 1, 1, 120);
    EXPECT_EQ(c.Red(), 255);
    EXPECT_EQ(c.Green(), 0);
    EXPECT_EQ(c.Alpha(), 120);
}

TEST(ViewHeading, SortTriangleSitsAtTheCellsRightEnd) {
    // The cell spans x 100 to 180 and is 20 high. A triangle of size 10 is centred in that height,
    // so it runs from y 5 to y 15, and its first corner lies 20 short of the right edge.
    auto down = HeadingPlan::SortTriangleFor(false, 100, 80, 20, 2);
    EXPECT_EQ(down.size, 10);
    EXPECT_DOUBLE_EQ(down.corners[0].x, 160);
    EXPECT_DOUBLE_EQ(down.corners[0].y, 5);
    EXPECT_DOUBLE_EQ(down.corners[2].y, 15);
    // The flag turns the triangle over: its tip, corner 2, moves from y 15 to y 5.
    auto up = HeadingPlan::SortTriangleFor(true, 100, 80, 20, 2);
    EXPECT_DOUBLE_EQ(up.corners[2].y, 5);
    EXPECT_DOUBLE_EQ(up.corners[1].x, 172);
}

TEST(ViewHeading, CaptionColourFollowsSystemColumnAndState) {
    const fw::Color red = fw::Color::RGB(255, 0, 0), green = fw::Color::RGB(0, 255, 0),
                    blue = fw::Color::RGB(0, 0, 255), grey = fw::Color::RGB(128, 128, 128),
                    black = fw::Color::RGB(0, 0, 0);
    struct Case {
        fw::Color column;
        bool system, enabled, printing, background;
        fw::Color want;
    };
    // The rows fix the precedence. A system heading ignores the column's colour, and a disabled
    // one turns grey. The black row is disabled as well, so printing without a background outranks
    // the disabled state, while printing with a background keeps the usual colour.
    const Case cases[] = {
        {fw::Color::NoColor(), false, true, false, true, green},  // unset: the view's
        {red, false, true, false, true, red},                    // the column's own
        {red, true, true, false, true, blue},                    // system headings win
        {red, false, false, false, true, grey},                  // disabled
        {red, false, false, true, false, black},                 // printed, no background
        {red, false, true, true, true, red},
    };
    for (const Case& c : cases) {
        // The order matters here: the column's colour, the view's, the system's, then the disabled
        // one.
        ZarvoDataView::Internal::HeadingTextColours colours{c.column, green, blue, grey};
        EXPECT_EQ(HeadingPlan::HeadingTextColorFor(colours, c.system, c.enabled, c.printing, c.background),
                  c.want);
    }
}

TEST(ViewHeading, CellMetricsMakeRoomForTheCheckAllBoxAndSortIndicator) {
    // Text size: the column's, else the view's, else the system's.
    EXPECT_DOUBLE_EQ(HeadingPlan::HeadingCellMetricsFor(12, 0, 13, 2, 0, 100, false, false).textSize, 24);
    EXPECT_DOUBLE_EQ(HeadingPlan::HeadingCellMetricsFor(0, 11, 13, 2, 0, 100, false, false).textSize, 22);
    EXPECT_DOUBLE_EQ(HeadingPlan::HeadingCellMetricsFor(0, 0, 13, 2, 0, 100, false, false).textSize, 26);

    // Padding 3 at scale 2 is 6 pixels on either side, which leaves 200 - 12 = 188 for the text.
    auto plain = HeadingPlan::HeadingCellMetricsFor(0, 0, 13, 2, 3, 200, false, false);
    EXPECT_EQ(plain.leftInset, 6);
    EXPECT_EQ(plain.textWidth, 188);
    // The box and its gap take 36 + 10 = 46 from the text width and the sort indicator another 10,
    // leaving 132.
    auto box = HeadingPlan::HeadingCellMetricsFor(0, 0, 13, 2, 3, 200, true, true);
    EXPECT_EQ(box.checkBoxSize, 36);
    EXPECT_EQ(box.checkBoxGap, 10);
    EXPECT_EQ(box.leftInset, 6 + 10 + 36 + 4);
    EXPECT_EQ(box.textWidth, 188 - 46 - 10);
}

TEST(ViewHeading, HeaderTypeSwitchesSortability) {
    ViewFixture f(3, 0);
    auto& columns = f.store().Columns();
    columns[0]->SortDirection = -1;
    f.view->setiHeaderType(0, 1);
    EXPECT_EQ(columns[0]->SortDirection, 0);
    // Going back to type 0 makes the column sortable with direction 1; the earlier -1 was lost
    // when type 1 cleared it.
    f.view->setiHeaderType(0, 0);
    EXPECT_EQ(columns[0]->SortDirection, 1);
    columns[1]->SortDirection = -1;
    // Type 0 fills in a direction only where it is 0, so an existing descending sort survives.
    f.view->setiHeaderType(1, 0);
    EXPECT_EQ(columns[1]->SortDirection, -1);
    // Index -1 addresses every column, while an index equal to the column count throws.
    f.view->setiHeaderType(-1, 1);
    for (auto& record : columns) EXPECT_EQ(record->SortDirection, 0);
    EXPECT_THROW(f.view->setiHeaderType(3, 1), fw::OutOfBoundsException);
}

TEST(ViewHeading, CaptionsFromTabSeparatedTextGoInStoreOrder) {
    ViewFixture f(3, 0);
    f.store().MoveColumn(0, 2);  // shown: C1 C2 C0
    // Two captions for three columns: indexes 0 and 1 of the moved order are overwritten, and
    // index 2 keeps its old caption, C0.
    f.view->setiHeading(-1, "a\tb");
    EXPECT_EQ(f.view->iHeading(0), "a");
    EXPECT_EQ(f.view->iHeading(1), "b");
    EXPECT_EQ(f.view->iHeading(2), "C0");
    // Reading with an index outside the columns gives an empty string, whereas setting a caption
    // past the end throws.
    EXPECT_EQ(f.view->iHeading(-1), "");
    EXPECT_EQ(f.view->iHeading(7), "");
    EXPECT_TRUE(grid_fixture::HeadingWasSet(*f.view));
    f.view->setiHeading(2, "z");
    EXPECT_EQ(f.store().Columns()[2]->Heading, "z");
}

TEST(ViewHeading, TooManyCaptionsFailAfterTheOnesThatFit) {
    ViewFixture f(2, 0);
    // The change is not undone on failure: captions are stored one by one, and the third throws
    // with the first two already in place. The heading-was-set mark is still off afterwards, so
    // callers can't take it as proof that nothing changed.
    EXPECT_THROW(f.view->setiHeading(-1, "a\tb\tc"), fw::OutOfBoundsException);
    EXPECT_EQ(f.view->iHeading(0), "a");
    EXPECT_EQ(f.view->iHeading(1), "b");
    EXPECT_FALSE(grid_fixture::HeadingWasSet(*f.view));
    EXPECT_THROW(f.view->setiHeading(5, "x"), fw::OutOfBoundsException);
}

TEST(ViewHeading, OwnBackgroundFlatAndShadedLooks) {
    ZarvoDataView::Internal::OwnHeadingLook look;
    look.background = fw::Color::RGB(200, 200, 200);
    look.separator = fw::Color::RGB(10, 20, 30);
    look.selectedBackground = fw::Color::RGB(0, 0, 200);

    look.flat = true;
    look.pressed = true;
    fw::RecordingGraphics flat(200, 20);
    HeadingPlan::PaintOwnHeadingBackground(flat, look, 50, 100, 20);
    ASSERT_EQ(flat.Calls().size(), 2u);
    EXPECT_LT(flat.Calls()[0].foreColor.Red(), 200);  // pressed: darker
    // The flat look makes two calls, the fill and then the separator. The line stands 2 pixels
    // inside the right edge, at 50 + 100 - 2 = 148.
    EXPECT_EQ(flat.Calls()[1].numbers, (std::vector<double>{148, 3, 148, 16}));
    EXPECT_EQ(flat.Calls()[1].foreColor, look.separator);

    // Shaded sort column: the outline is one unit wider except on the last column.
    look.flat = false;
    look.pressed = false;
    look.sortColumn = true;
    for (bool last : {false, true}) {
        look.lastColumn = last;
        fw::RecordingGraphics g(200, 20);
        HeadingPlan::PaintOwnHeadingBackground(g, look, 50, 100, 20);
        // The outline is the last call recorded, and each pass has its own recorder, so back()
        // can't pick up the other pass's outline.
        const auto& outline = g.Calls().back();
        EXPECT_EQ(outline.numbers[2], last ? 100 : 101);
        EXPECT_EQ(outline.foreColor.Alpha(), 200);
    }
    // Colourised: the sort column takes the selected colour's hue.
    look.colorized = true;
    fw::RecordingGraphics tinted(200, 20);
    HeadingPlan::PaintOwnHeadingBackground(tinted, look, 0, 100, 20);
    // The background is a grey with equal components, so blue exceeding red can come only from the
    // selected colour.
    EXPECT_GT(tinted.Calls()[0].foreColor.Blue(), tinted.Calls()[0].foreColor.Red());

    // Other columns: base fill, two edges, lower shade rows 6..20, highlight rows 10..0.
    look.sortColumn = false;
    fw::RecordingGraphics plain(200, 20);
    HeadingPlan::PaintOwnHeadingBackground(plain, look, 0, 100, 20);
    // Both row ranges include their ends: 6 to 20 is 15 rows and 10 down to 0 is 11, for 29 calls
    // in all. The highlight comes last, so back() below reads its alpha.
    EXPECT_EQ(plain.Calls().size(), 1u + 2u + 15u + 11u);
    EXPECT_EQ(plain.Calls().back().foreColor.Alpha(), 100);
    // A tiny heading still paints without dividing by zero.
    fw::RecordingGraphics tiny(10, 1);
    HeadingPlan::PaintOwnHeadingBackground(tiny, look, 0, 10, 1);
    EXPECT_FALSE(tiny.Calls().empty());
}
