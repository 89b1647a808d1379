// The vertical layout of a grid: row tops and the row at a height, checked
// against a literal walk over the visible rows on random heights and hidden
// rows.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "grid/store/DataSource.h"
#include "grid/view/RowLayout.h"

using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::RowLayout;
using ZarvoDataView::Internal::RowLayoutHost;

namespace {

// Checks RowLayout's cached row tops and its lookup of the row at a height, with a host that
// answers from a real store and plain fields a test can set. Row tops are compared with sums
// worked out by hand, and the lookup with a slow walk that itself asks the layout for tops. The
// walk therefore proves the lookup consistent with the tops, not the tops themselves. After
// heights or hiding change, a test calls reset_rowtops before it asks again, because cached tops
// stay until then.
struct StoreHost : RowLayoutHost {
    std::shared_ptr<DataSource> store = std::make_shared<DataSource>();
    // No row has index -1, so nothing floats until a test names a row.
    std::int64_t floating = -1;
    std::int64_t floatingBottom = 0;
    double scrollY = 0;
    double zoom = 1;
    std::int64_t headingSpace = 20;
    bool frozen = false;
    int totalChanges = 0;

    const DataSource& LayoutStore() const override { return *store; }
    // A hidden row counts as 0 high, so it shares its top with the row after it.
    std::int64_t LayoutRowHeight(std::int64_t row) override {
        return store->RowHidden(row) ? 0 : store->RowHeight(row);
    }
    ZarvoDataView::Internal::FloatingGroupRow LayoutFloatingGroup() const override {
        return {floating, floatingBottom};
    }
    double LayoutScrollPositionY() const override { return scrollY; }
    double LayoutAppliedZoom() const override { return zoom; }
    std::int64_t LayoutHeadingSpaceScaled() override { return headingSpace; }
    bool LayoutRowTopsFrozen() const override { return frozen; }
    // The total goes into the store, where the walk and the tests read it back.
    void LayoutSetTotalHeight(std::int64_t height) override {
        const std::int64_t before = store->TotalRowsHeight();
        store->setTotalRowsHeight(height);
        if (store->TotalRowsHeight() != before) ++totalChanges;
    }
};

// The row at a height as a walk from the proportional estimate over visible
// rows finds it, written out step by step.
std::int64_t WalkRowFromY(StoreHost& host, RowLayout& layout, std::int64_t y) {
    DataSource& s = *host.store;
    const std::int64_t count = s.Count();
    const std::int64_t total = s.TotalRowsHeight();
    if (y > total) return count;
    if (y < 0) return -1;
    // The guard avoids dividing by zero when no row has any height.
    std::int64_t r = total == 0 ? 0 : static_cast<std::int64_t>(static_cast<double>(y) / total * count);
    // At y = total the estimate equals count and is pulled back to the last row. The lower bound
    // is applied last, so an empty store gives 0 rather than -1.
    r = std::max<std::int64_t>(0, std::min(r, count - 1));
    // Running off either end gives -1 or count, which the loop then turns into the first or last
    // row.
    auto nextVisible = [&](std::int64_t from, int step) {
        for (std::int64_t i = from + step; i >= 0 && i < count; i += step)
            if (!s.RowHidden(i)) return i;
        return step < 0 ? std::int64_t{-1} : count;
    };
    bool up = false, down = false;
    while (true) {
        if (r > count - 1) return count - 1;
        if (r < 0) return 0;
        const std::int64_t top = layout.RowTop(host, r), h = host.LayoutRowHeight(r);
        // Both edges count as inside, so on a shared edge the starting estimate decides. Heights
        // 20 and 30 at y = 20 estimate 0.8 and stop at row 0; heights 30 and 10 at y = 30 estimate
        // 1.5 and stop at row 1.
        if (top <= y && y <= top + h) return r;
        if (y < top) {
            r = nextVisible(r, -1);
            up = true;
        } else {
            r = nextVisible(r, 1);
            down = true;
        }
        // Having gone both ways means no visible row holds y; without this the walk would swing
        // between two rows for ever.
        if (up && down) return -1;
    }
}

}  // namespace

TEST(RowLayout, EmptyStoreAndUniformRowsNeedNoCache) {
    StoreHost host;
    RowLayout layout;
    const std::int64_t d = host.store->DefaultRowHeight();
    EXPECT_EQ(layout.RowTop(host, 5), 5 * d);
    EXPECT_EQ(layout.RowFromY(host, 3 * d + 1, true), 0);
    // For y = 3d + 1 the quotient rounds up to 4, less one is row 3; with the flag true an empty
    // store answers 0 instead.
    EXPECT_EQ(layout.RowFromY(host, 3 * d + 1, false), 3);  // ceil(y / default) - 1

    for (int i = 0; i < 1000; ++i) host.store->AddRow("x");
    EXPECT_EQ(layout.RowTop(host, 700), 700 * d);
    // The one entry is there even when tops are simply row times default height.
    EXPECT_EQ(layout.RowTops.size(), 1u);  // nothing cached
    for (std::int64_t y : {0L, 1L, d - 1, d, d + 1, 500 * d, 999 * d + d - 1})
        EXPECT_EQ(layout.RowFromY(host, y, true), WalkRowFromY(host, layout, y)) << y;
    EXPECT_EQ(layout.RowFromY(host, -1, true), -1);
}

TEST(RowLayout, MatchesTheWalkOnRandomHeightsAndHiddenRows) {
    // A fixed seed and plain remainders, not library distributions, give the same rows on every
    // platform, so a failing round can be repeated.
    std::mt19937 random(20261217);
    for (int round = 0; round < 20; ++round) {
        StoreHost host;
        RowLayout layout;
        const int count = 1 + static_cast<int>(random() % 300);
        for (int i = 0; i < count; ++i) host.store->AddRow("x");
        for (int i = 0; i < count; ++i) {
            if (random() % 3 == 0) host.store->setRowHeight(i, 5 + static_cast<std::int64_t>(random() % 40));
            if (random() % 5 == 0) host.store->setRowHidden(i, true);
        }
        layout.reset_rowtops(host, 0);
        // Asking for the last top fills the cache before the total is read, so the range below
        // matches the heights just set.
        layout.RowTop(host, count - 1);
        const std::int64_t total = host.store->TotalRowsHeight();
        // Tries every whole height and goes two past each end, to cover the answers -1 and count
        // as well.
        for (std::int64_t y = -2; y <= total + 2; ++y)
            ASSERT_EQ(layout.RowFromY(host, y, true), WalkRowFromY(host, layout, y))
                << "round " << round << " y " << y << " total " << total;
    }
}

TEST(RowLayout, TopsFillOnceAndForgetBelowAChange) {
    StoreHost host;
    RowLayout layout;
    for (int i = 0; i < 10; ++i) host.store->AddRow("x");
    host.store->setRowHeight(2, 50);
    const std::int64_t d = host.store->DefaultRowHeight();
    EXPECT_EQ(layout.RowTop(host, 3), 2 * d + 50);
    // Asking for row 3 fills the tops of all ten rows, not just those up to it.
    EXPECT_EQ(layout.RowTops.size(), 10u);
    EXPECT_EQ(host.store->TotalRowsHeight(), 9 * d + 50);

    host.store->setRowHidden(1, true);
    layout.reset_rowtops(host, 1);
    // Tops 0 and 1 survive a reset from row 1: a row's own top does not depend on its own height,
    // only later ones do.
    EXPECT_EQ(layout.RowTops.size(), 2u);
    EXPECT_EQ(layout.RowTop(host, 2), d);      // the hidden row is 0 high...
    EXPECT_EQ(layout.RowTop(host, 1), d);      // ...and starts where the next visible one does

    layout.RowBGSequence.assign(5, true);
    layout.reset_rowtops(host, -1);            // negative counts as 0
    EXPECT_EQ(layout.RowTops.size(), 1u);
    EXPECT_TRUE(layout.RowBGSequence.empty());

    // Freezing does not stop the tops from being filled, but the reset that follows leaves all ten
    // in place.
    host.frozen = true;                        // a column resize with a temporary store
    layout.RowTop(host, 5);
    layout.reset_rowtops(host, 0);
    EXPECT_EQ(layout.RowTops.size(), 10u);
}

TEST(RowLayout, RowsPastTheEndContinueAtTheDefaultHeight) {
    StoreHost host;
    RowLayout layout;
    for (int i = 0; i < 3; ++i) host.store->AddRow("x");
    host.store->setRowHeight(0, 40);
    const std::int64_t d = host.store->DefaultRowHeight();
    layout.RowTop(host, 2);
    const std::int64_t total = host.store->TotalRowsHeight();
    // Row 3 would start at the total, 40 + 2d, so row 5 starts two default heights further down.
    EXPECT_EQ(layout.RowTop(host, 5), total + 2 * d);
    EXPECT_EQ(layout.RowFromY(host, total + 1, true), 3);
    // Row 3 would end at total + d, so one point more falls in row 4, the last index 2 plus two
    // rows.
    EXPECT_EQ(layout.RowFromY(host, total + d + 1, false), 2 + 2);
}

TEST(RowLayout, FloatingGroupRowFollowsTheScrollPosition) {
    StoreHost host;
    RowLayout layout;
    for (int i = 0; i < 100; ++i) host.store->AddRow("x");
    host.floating = 10;
    host.floatingBottom = 40;
    host.scrollY = 400;
    const std::int64_t d = host.store->DefaultRowHeight();
    // The floating row's bottom is at 40 + 400 - 20 = 420 and its top one default height above,
    // instead of its usual place at 10d. The lookup has to agree: 420 still belongs to it, 421
    // does not.
    EXPECT_EQ(layout.RowTop(host, 10), 40 - d + (400 - 20));
    for (std::int64_t y : {401, 410, 420}) EXPECT_EQ(layout.RowFromY(host, y, true), 10) << y;
    EXPECT_NE(layout.RowFromY(host, 421, true), 10);
}
