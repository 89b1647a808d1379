// The horizontal layout of a grid: width expressions, the full layout and its
// fitting, the given-width form, the column widths text, the column under a
// position and the edges of a column drag.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/ColumnLayout.h"

using ZarvoDataView::Internal::ColumnFitSettings;
using ZarvoDataView::Internal::ColumnLayout;
using ZarvoDataView::Internal::ColumnLayoutHost;
using ZarvoDataView::Internal::DataSource;

namespace {

struct FakeHost : ColumnLayoutHost {
    double width = 400;
    bool autoHide = true;
    bool vScroller = false;
    double scrollbarSpace = 0;
    bool bordered = false;
    double zoom = 1;
    double appliedZoom = 1;
    double backingScale = 1;
    std::int64_t contentWidth = 0;
    int contentWidthSets = 0;

    ZarvoDataView::Internal::ColumnLayoutView LayoutView() const override {
        return {width, !autoHide && vScroller ? scrollbarSpace : 0, bordered, zoom, appliedZoom, backingScale};
    }
    std::int64_t LayoutContentWidth() const override { return contentWidth; }
    void LayoutSetContentWidth(std::int64_t w) override {
        contentWidth = w;
        ++contentWidthSets;
    }
};

// A store whose columns have the given width expressions (minimum "5").
std::shared_ptr<DataSource> StoreWith(const std::vector<std::string>& widths) {
    auto store = std::make_shared<DataSource>();
    store->setColumnCount(static_cast<std::int64_t>(widths.size()));
    for (std::size_t i = 0; i < widths.size(); ++i) {
        auto& c = *store->Column(static_cast<std::int64_t>(i));
        c.WidthExpression = widths[i];
        c.MinWidthExpression = "5";
        c.Index = static_cast<std::int64_t>(i);
    }
    return store;
}

// Lets the fitting change nothing, so the expressions' own widths show.
ColumnFitSettings NoFitting() {
    ColumnFitSettings fit;
    fit.ColumnResizingMode = 0;
    fit.AllowsOverflow = true;
    fit.AllowsUnderflow = true;
    return fit;
}

}  // namespace

TEST(ColumnLayout, ExpressionsShareWhatIsLeft) {
    struct Case {
        std::vector<std::string> widths;
        double available;
        std::vector<std::int64_t> expect;
    } cases[] = {
        {{"100", "*", "*"}, 400, {100, 150, 150}},
        {{"25%", "*"}, 400, {100, 300}},
        {{"2*", "*"}, 301, {201, 100}},
        {{"100.6", "*"}, 400, {100, 299}},
        {{"300", "300", "*"}, 400, {300, 300, 5}},   // the share column keeps its minimum
        {{"0*", "0*"}, 400, {5, 5}},                   // shares adding up to nothing: the minimum
        {{"", "abc", "*"}, 400, {198, 5, 198}},        // "" is a share; "abc" reads 0, its minimum 5
    };
    for (const auto& c : cases) {
        auto store = StoreWith(c.widths);
        FakeHost host;
        host.width = c.available;
        ColumnLayout layout;
        EXPECT_EQ(layout.Calculate_ColumnWidths(*store, host, NoFitting()), c.expect) << c.widths[0];
    }
}

TEST(ColumnLayout, AvailableWidthLeavesRoomForScrollerAndBorder) {
    FakeHost host;
    host.width = 500;
    host.autoHide = false;
    host.vScroller = true;
    host.scrollbarSpace = 15;
    host.bordered = true;
    EXPECT_EQ(ColumnLayout::AvailableWidth(host), 483);
    host.width = 10;
    EXPECT_EQ(ColumnLayout::AvailableWidth(host), 0);  // never below 0
}

TEST(ColumnLayout, WritesRecordsScaledEdgesAndContentWidth) {
    auto store = StoreWith({"101", "101", "101"});
    FakeHost host;
    host.width = 200;
    host.appliedZoom = 1.5;
    ColumnLayout layout;
    layout.Calculate_ColumnWidths(*store, host, NoFitting());
    std::vector<std::int64_t> scaled, left, leftActual;
    for (int i = 0; i < 3; ++i) {
        scaled.push_back(store->Column(i)->WidthScaled);
        left.push_back(store->Column(i)->LeftScaled);
        leftActual.push_back(store->Column(i)->LeftActual);
    }
    EXPECT_EQ(scaled, (std::vector<std::int64_t>{151, 151, 151}));
    EXPECT_EQ(left, (std::vector<std::int64_t>{0, 151, 303}));
    EXPECT_EQ(leftActual, (std::vector<std::int64_t>{0, 101, 202}));
    EXPECT_DOUBLE_EQ(layout.colx.back(), 454.5);
    EXPECT_EQ(host.contentWidth, 303);

    // A hidden column is 0 wide and starts where the next one does.
    store->Column(1)->Hidden = true;
    layout.Calculate_ColumnWidths(*store, host, NoFitting());
    EXPECT_EQ(store->Column(1)->WidthActual, 0);
    EXPECT_EQ(store->Column(1)->LeftActual, store->Column(2)->LeftActual);
}

TEST(ColumnLayout, ViewOfNoWidthOrNoColumns) {
    auto store = StoreWith({"100"});
    FakeHost host;
    host.width = 0;
    ColumnLayout layout;
    EXPECT_EQ(layout.Calculate_ColumnWidths(*store, host, NoFitting()), (std::vector<std::int64_t>{0}));
    EXPECT_EQ(host.contentWidthSets, 0);
    EXPECT_EQ(store->Column(0)->WidthActual, 0);

    auto empty = StoreWith({});
    host.width = 300;
    EXPECT_TRUE(layout.Calculate_ColumnWidths(*empty, host, NoFitting()).empty());
    EXPECT_EQ(layout.colx, (std::vector<double>{0}));
    EXPECT_EQ(host.contentWidth, 300);
}

TEST(ColumnLayout, CacheIsValidWhileItHasOneWidthPerColumn) {
    auto store = StoreWith({"100", "*"});
    FakeHost host;
    ColumnLayout layout;
    layout.ColumnWidths(*store, host, NoFitting());
    store->Column(0)->WidthExpression = "50";
    EXPECT_EQ(layout.ColumnWidths(*store, host, NoFitting())[0], 100);  // cached
    store->setColumnCount(3);
    EXPECT_EQ(layout.ColumnWidths(*store, host, NoFitting()).size(), 3u);  // stale by its length
    EXPECT_EQ(layout.CachedColumnWidths[0], 50);
}

TEST(ColumnLayout, FittingByResizingMode) {
    // Three auto-resizable columns of 45 above a minimum of 25 with an excess of 30.
    struct Case {
        std::int64_t mode;
        std::vector<std::int64_t> expect;
    } cases[] = {{2, {25, 35, 45}}, {3, {45, 35, 25}}, {1, {35, 35, 35}}, {0, {45, 45, 45}}};
    for (const auto& c : cases) {
        auto store = StoreWith({"45", "45", "45"});
        for (int i = 0; i < 3; ++i) store->Column(i)->MinWidthExpression = "25";
        FakeHost host;
        host.width = 105;
        ColumnFitSettings fit;
        fit.ColumnResizingMode = c.mode;
        fit.AllowsOverflow = false;  // mode 0 stops before the overflow pass all the same
        ColumnLayout layout;
        EXPECT_EQ(layout.Calculate_ColumnWidths(*store, host, fit), c.expect) << c.mode;
    }
}

TEST(ColumnLayout, OverflowAndUnderflowPasses) {
    // A column that is not auto-resizable keeps its width in the mode pass but
    // still gives in the overflow pass.
    auto store = StoreWith({"100", "100"});
    store->Column(0)->AutoResizable = false;
    store->Column(1)->AutoResizable = false;
    FakeHost host;
    host.width = 150;
    ColumnFitSettings fit;
    fit.ColumnResizingMode = 1;
    fit.AllowsOverflow = false;
    ColumnLayout layout;
    EXPECT_EQ(layout.Calculate_ColumnWidths(*store, host, fit), (std::vector<std::int64_t>{75, 75}));

    // Columns narrower than the view stretch a point at a time, unless a user
    // resize is running.
    auto narrow = StoreWith({"50", "50"});
    host.width = 111;
    ColumnFitSettings stretch;
    EXPECT_EQ(layout.Calculate_ColumnWidths(*narrow, host, stretch), (std::vector<std::int64_t>{56, 55}));
    stretch.ColumnResizingIndex = 0;
    narrow = StoreWith({"50", "50"});
    EXPECT_EQ(layout.Calculate_ColumnWidths(*narrow, host, stretch), (std::vector<std::int64_t>{50, 50}));
}

TEST(ColumnLayout, OverflowPassNeverMakesAWidthNegative) {
    auto store = StoreWith({"0", "0", "300"});
    for (int i = 0; i < 3; ++i) {
        store->Column(i)->MinWidthExpression = "0";
        store->Column(i)->AutoResizable = false;  // only the overflow pass takes
    }
    FakeHost host;
    host.width = 100;
    ColumnFitSettings fit;
    fit.ColumnResizingMode = 1;
    fit.AllowsOverflow = false;
    ColumnLayout layout;
    const auto& widths = layout.Calculate_ColumnWidths(*store, host, fit);
    EXPECT_EQ(widths, (std::vector<std::int64_t>{0, 0, 100}));
}

TEST(ColumnLayout, AbsurdNumbersCountAsTheLargestWidth) {
    // A width of 10^16 points (or more than a double holds) would overflow the
    // integer sums and make the one-point fitting passes run for ages.
    for (const char* huge : {"12345678901234567", "1e400", "1e400%", "1e400*"}) {
        SCOPED_TRACE(huge);
        auto store = StoreWith({huge, "40"});
        FakeHost host;
        host.width = 200;
        ColumnFitSettings fit;
        fit.ColumnResizingMode = 1;
        fit.AllowsOverflow = false;
        ColumnLayout layout;
        const auto& widths = layout.Calculate_ColumnWidths(*store, host, fit);
        ASSERT_EQ(widths.size(), 2u);
        EXPECT_LE(widths[0] + widths[1], 200);
        EXPECT_GE(widths[0], 0);
        const auto given = ColumnLayout::Calculate_ColumnWidths(*store, {0, 1}, 200);
        EXPECT_GE(given[0], 0);
        EXPECT_LE(given[0], 20'000'000);  // at most 10,000,000 % of 200
    }
}

TEST(ColumnLayout, GivenWidthForm) {
    struct Case {
        std::vector<std::string> widths;
        std::int64_t total;
        std::vector<std::int64_t> expect;
    } cases[] = {
        {{"50%", "*"}, 20, {15, 15}},
        {{"33.4%", "*"}, 100, {33, 67}},
        {{"0*", "*"}, 100, {50, 50}},
        {{"-20", "*"}, 100, {0, 100}},
    };
    for (const auto& c : cases) {
        auto store = StoreWith(c.widths);
        EXPECT_EQ(ColumnLayout::Calculate_ColumnWidths(*store, {0, 1}, c.total), c.expect) << c.widths[0];
    }
}

TEST(ColumnLayout, MinimumAndMaximum) {
    auto store = StoreWith({"*"});
    auto& c = *store->Column(0);
    c.MinWidthExpression = "10%";
    EXPECT_EQ(ColumnLayout::Calculate_ColumnMinWidth(*store, 0, 300), 30);
    EXPECT_EQ(c.MinWidthActual, 30);
    c.MaxWidthActual = 7;
    EXPECT_EQ(ColumnLayout::Calculate_ColumnMaxWidth(*store, 0, 300), 10'000'000);
    EXPECT_EQ(c.MaxWidthActual, 7);
    c.MaxWidthExpression = "120";
    EXPECT_EQ(ColumnLayout::Calculate_ColumnMaxWidth(*store, 0, 300), 120);
    c.Hidden = true;
    EXPECT_EQ(ColumnLayout::Calculate_ColumnMaxWidth(*store, 0, 300), 0);
}

TEST(ColumnLayout, PositionsPastTheColumnsReadTheDefaultColumn) {
    // A position with no column reads a fresh copy of the default column
    // (minimum "5", no maximum), which lives as long as it is read.
    auto store = StoreWith({"*"});
    EXPECT_EQ(ColumnLayout::Calculate_ColumnMinWidth(*store, 3, 300), 5);
    EXPECT_EQ(ColumnLayout::Calculate_ColumnMaxWidth(*store, 3, 300), 10'000'000);

    // Fitting more widths than columns: the extra ones give like any
    // auto-resizable column down to that minimum.
    FakeHost host;
    host.width = 150;
    ColumnFitSettings fit;
    fit.ColumnResizingMode = 1;
    std::vector<double> widths{100, 100, 100};
    ColumnLayout::Calculate_ColumnWidthsReduction(*store, host, fit, widths);
    EXPECT_EQ(widths, (std::vector<double>{50, 50, 50}));
}

TEST(ColumnLayout, WidthsTextRoundTripsAndHides) {
    auto store = StoreWith({"*", "*", "*", "*", "*"});
    ColumnLayout layout;
    layout.setColumnWidthsText(*store, "35, *,32,*,32", false);
    EXPECT_EQ(ColumnLayout::ColumnWidthsText(*store, false), "35,*,32,*,32");
    EXPECT_EQ(layout.inspectorColumnWidths, "35, *,32,*,32");

    auto three = StoreWith({"*", "*", "*"});
    layout.setColumnWidthsText(*three, "0,100%,0", false);
    EXPECT_TRUE(three->Column(0)->Hidden);
    EXPECT_FALSE(three->Column(1)->Hidden);
    FakeHost host;
    host.width = 400;
    EXPECT_EQ(layout.Calculate_ColumnWidths(*three, host, NoFitting()), (std::vector<std::int64_t>{0, 400, 0}));

    // More entries add columns; fewer leave the rest alone; blanks-only is "*".
    auto two = StoreWith({"10", "20"});
    layout.setColumnWidthsText(*two, "1,2, ,4", false);
    EXPECT_EQ(two->ColumnCount(), 4);
    EXPECT_EQ(ColumnLayout::ColumnWidthsText(*two, false), "1,2,*,4");
    layout.setColumnWidthsText(*two, "9", false);
    EXPECT_EQ(ColumnLayout::ColumnWidthsText(*two, false), "9,2,*,4");
}

TEST(ColumnLayout, WidthsTextLowersALargerMinimum) {
    struct Case {
        std::string minimum, entry, after;
    } cases[] = {{"50", "30", "30"}, {"50", "*", "*"}, {"50", "80", "50"}, {"0", "30", "0"}};
    for (const auto& c : cases) {
        auto store = StoreWith({"*"});
        store->Column(0)->MinWidthExpression = c.minimum;
        ColumnLayout layout;
        layout.setColumnWidthsText(*store, c.entry, false);
        EXPECT_EQ(store->Column(0)->MinWidthExpression, c.after) << c.minimum << " " << c.entry;
    }
}

TEST(ColumnLayout, WidthsTextByInsertionOrderFollowsEachColumnsIndex) {
    // Display order holds the columns with Index 2, 0, 1.
    auto store = StoreWith({"a2", "a0", "a1"});
    store->Column(0)->Index = 2;
    store->Column(1)->Index = 0;
    store->Column(2)->Index = 1;
    EXPECT_EQ(ColumnLayout::ColumnWidthsText(*store, true), "a0,a1,a2");

    ColumnLayout layout;
    layout.setColumnWidthsText(*store, "10,11,12", true);
    EXPECT_EQ(store->Column(0)->WidthExpression, "12");  // Index 2 takes entry 2
    EXPECT_EQ(store->Column(1)->WidthExpression, "10");
    EXPECT_EQ(store->Column(2)->WidthExpression, "11");
    EXPECT_EQ(ColumnLayout::ColumnWidthsText(*store, true), "10,11,12");

    layout.setColumnWidthsText(*store, "1,2", true);  // a different count changes nothing else
    EXPECT_EQ(store->Column(0)->WidthExpression, "12");
    EXPECT_EQ(layout.inspectorColumnWidths, "1,2");
}

TEST(ColumnLayout, ColumnUnderAPosition) {
    auto store = StoreWith({"50", "60", "70", "80"});
    FakeHost host;
    host.width = 260;
    ColumnLayout layout;
    auto fit = NoFitting();
    layout.Calculate_ColumnWidths(*store, host, fit);
    struct Case {
        std::int64_t x;
        bool clamp, pastEnd;
        std::int64_t expect;
    } cases[] = {
        {180, false, true, 3},  // on the boundary of 2 and 3: the right-hand column
        {0, false, true, 0},    {-1, true, false, 0},   {-1, false, true, -1}, {260, true, false, 3},
        {260, false, true, 4},  {260, false, false, -1}, {179, false, true, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layout.Calculate_ColumnFromXY(*store, host, fit, c.x, c.clamp, c.pastEnd), c.expect) << c.x;
}

TEST(ColumnLayout, ColumnDragEdges) {
    auto store = StoreWith({"50", "60", "70", "80"});
    FakeHost host;
    host.width = 260;
    ColumnLayout layout;
    EXPECT_EQ(layout.Calculate_ColDragNewPos(*store, host, NoFitting(), 0, 2),
              (std::vector<std::int64_t>{130, 0, 60, 180}));
}
