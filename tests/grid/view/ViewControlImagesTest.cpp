// Native control images for cells: cached check box slots, pop-up and date
// pictures, and the shared progress buffer.

#include <gtest/gtest.h>

#include "grid/view/GridRenderPlan.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/ViewProbe.h"
#include "grid/view/ViewTesting.h"

namespace GridRenderPlan = ZarvoDataView::Internal::GridRenderPlan;
using namespace view_testing;

TEST(ViewControlImages, CheckBoxSlotsFollowStateAndLiveliness) {
    struct Case {
        std::int64_t state;
        bool lively;
        int slot;
    };
    const Case cases[] = {{1, true, 0}, {1, false, 1}, {0, true, 2}, {0, false, 2},
                          {2, true, 3}, {2, false, 4}, {7, true, 3},  {-1, false, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(GridRenderPlan::CheckBoxSlot(c.state, c.lively), c.slot) << c.state << " " << c.lively;
}

TEST(ViewControlImages, CheckBoxIsCachedUntilDropped) {
    fw::ScopedVirtualScheduler clock;
    auto unopened = std::make_shared<GridView>();
    EXPECT_EQ(RendererOf(*unopened).Render_CheckBox(1, true), nullptr);

    auto view = OpenView();
    auto first = RendererOf(*view).Render_CheckBox(1, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->PixelWidth(), 18);
    EXPECT_EQ(first->PixelHeight(), 18);
    EXPECT_EQ(RendererOf(*view).Render_CheckBox(1, true), first);
    EXPECT_EQ(RendererOf(*view).Render_CheckBox(0, false), RendererOf(*view).Render_CheckBox(0, false));
    EXPECT_NE(RendererOf(*view).Render_CheckBox(2, true), nullptr);
    grid_fixture::CheckBoxImageValid(*view) = false;
    EXPECT_NE(RendererOf(*view).Render_CheckBox(1, true), first);
}

TEST(ViewControlImages, PopupAndDatePicturesAreCached) {
    fw::ScopedVirtualScheduler clock;
    auto view = OpenView();
    EXPECT_EQ(RendererOf(*view).Render_PopupMenu(0, 20), nullptr);
    auto arrows = RendererOf(*view).Render_PopupMenu(100, 20);
    ASSERT_NE(arrows, nullptr);
    EXPECT_EQ(RendererOf(*view).Render_PopupMenu(50, 10), arrows);

    EXPECT_EQ(RendererOf(*view).Render_PopupCalendar(300, 0), nullptr);
    auto date = RendererOf(*view).Render_PopupCalendar(300, 24);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->PixelWidth(), 300);
    EXPECT_EQ(date->PixelHeight(), 24);
    EXPECT_EQ(RendererOf(*view).Render_PopupCalendar(300, 24), date);
    // The icon's red band and white page sit 24 to 14 points left of the edge.
    fw::Color band = date->Pixel(300 - 19, 12 - 5);
    EXPECT_GT(band.Red(), band.Green() + 100);  // red (its outline blends in)
    fw::Color page = date->Pixel(300 - 19, 12 + 2);
    EXPECT_EQ(page.Green(), 255);
    EXPECT_EQ(page.Red(), 255);
    EXPECT_EQ(date->Pixel(10, 12).Alpha(), 255);  // the left side stays clear
}

TEST(ViewControlImages, ProgressBarIsRedrawnIntoOneBufferOfTheAskedSize) {
    fw::ScopedVirtualScheduler clock;
    auto unopened = std::make_shared<GridView>();
    auto none = RendererOf(*unopened).Render_ProgressBar(0.5, 100, 10);
    EXPECT_EQ(none->PixelWidth(), 1);

    auto view = OpenView();
    auto a = RendererOf(*view).Render_ProgressBar(0.5, 100, 10);
    EXPECT_EQ(a->PixelWidth(), 100);
    EXPECT_EQ(a->PixelHeight(), 10);
    EXPECT_EQ(RendererOf(*view).Render_ProgressBar(2, 100, 10), a);  // same buffer, redrawn
    auto b = RendererOf(*view).Render_ProgressBar(-1, 100, 16);
    EXPECT_EQ(b->PixelHeight(), 16);
}

TEST(ViewControlImages, CheckBoxPicturesAreKeptPerStateEnabledAndActivity) {
    fw::ScopedVirtualScheduler clock;
    auto view = OpenView();
    // A disabled box never serves an enabled one, nor the other way round.
    auto disabled = RendererOf(*view).Render_CheckBox(0, false);
    auto enabled = RendererOf(*view).Render_CheckBox(0, true);
    ASSERT_NE(disabled, nullptr);
    EXPECT_NE(disabled, enabled);
    EXPECT_NE(disabled->ToQImage(), enabled->ToQImage());
    EXPECT_NE(RendererOf(*view).Render_CheckBox(1, false), RendererOf(*view).Render_CheckBox(1, true));
    EXPECT_NE(RendererOf(*view).Render_CheckBox(2, false), RendererOf(*view).Render_CheckBox(2, true));
    // Each kept until dropped.
    EXPECT_EQ(RendererOf(*view).Render_CheckBox(0, false), disabled);
    EXPECT_EQ(RendererOf(*view).Render_CheckBox(0, true), enabled);
    // The unchecked enabled box is the one the cell height measure reads.
    EXPECT_EQ(grid_fixture::CheckboxUncheckedPic(*view), enabled);
    // Dropped elsewhere (a change of backing scale): all are made anew.
    grid_fixture::CheckboxUncheckedPic(*view).reset();
    EXPECT_NE(RendererOf(*view).Render_CheckBox(0, false), disabled);
}

TEST(ViewControlImages, DatePictureHasTheSizeOfTheCellThatAsks) {
    fw::ScopedVirtualScheduler clock;
    auto view = OpenView();
    auto wide = RendererOf(*view).Render_PopupCalendar(300, 24);
    auto narrow = RendererOf(*view).Render_PopupCalendar(200, 24);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow->PixelWidth(), 200);
    EXPECT_EQ(narrow->PixelHeight(), 24);
    // The icon stands 24 to 14 points left of this picture's own right edge.
    EXPECT_EQ(narrow->Pixel(200 - 19, 12 + 2).Green(), 255);
    EXPECT_EQ(RendererOf(*view).Render_PopupCalendar(300, 24), wide);
    // Dropping the date picture drops every size.
    grid_fixture::PopupCalImage(*view).reset();
    EXPECT_NE(RendererOf(*view).Render_PopupCalendar(300, 24), wide);
}
