// Native control images for cells: cached check box slots, pop-up and date
// pictures, and the shared progress buffer.

#include <gtest/gtest.h>

#include "grid/view/ViewTesting.h"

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
        EXPECT_EQ(DataViewInternals::CheckBoxSlot(c.state, c.lively), c.slot) << c.state << " " << c.lively;
}

TEST(ViewControlImages, CheckBoxIsCachedUntilDropped) {
    fw::ScopedVirtualScheduler clock;
    auto unopened = std::make_shared<TestView>();
    EXPECT_EQ(unopened->Render_CheckBox(1, true), nullptr);

    auto view = OpenView();
    auto first = view->Render_CheckBox(1, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->PixelWidth(), 18);
    EXPECT_EQ(first->PixelHeight(), 18);
    EXPECT_EQ(view->Render_CheckBox(1, true), first);
    // The unchecked slot serves enabled and disabled boxes alike.
    EXPECT_EQ(view->Render_CheckBox(0, false), view->Render_CheckBox(0, true));
    EXPECT_NE(view->Render_CheckBox(2, true), nullptr);
    view->CHeckBoxImageValid = false;
    EXPECT_NE(view->Render_CheckBox(1, true), first);
}

TEST(ViewControlImages, PopupAndDatePicturesAreCachedAtTheirFirstSize) {
    fw::ScopedVirtualScheduler clock;
    auto view = OpenView();
    EXPECT_EQ(view->Render_PopupMenu(0, 20), nullptr);
    auto arrows = view->Render_PopupMenu(100, 20);
    ASSERT_NE(arrows, nullptr);
    EXPECT_EQ(view->Render_PopupMenu(50, 10), arrows);

    EXPECT_EQ(view->Render_PopupCalendar(300, 0), nullptr);
    auto date = view->Render_PopupCalendar(300, 24);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->PixelWidth(), 300);
    EXPECT_EQ(date->PixelHeight(), 24);
    EXPECT_EQ(view->Render_PopupCalendar(200, 24), date);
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
    auto unopened = std::make_shared<TestView>();
    auto none = unopened->Render_ProgressBar(0.5, 100, 10);
    EXPECT_EQ(none->PixelWidth(), 1);

    auto view = OpenView();
    auto a = view->Render_ProgressBar(0.5, 100, 10);
    EXPECT_EQ(a->PixelWidth(), 100);
    EXPECT_EQ(a->PixelHeight(), 10);
    EXPECT_EQ(view->Render_ProgressBar(2, 100, 10), a);  // same buffer, redrawn
    auto b = view->Render_ProgressBar(-1, 100, 16);
    EXPECT_EQ(b->PixelHeight(), 16);
}
