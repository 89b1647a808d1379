// Live resizing through its own face: started by a resize with the button
// down, kept going by further resizes, ended by the button's release or a
// quiet period, each start and end told to the host once.
#include <gtest/gtest.h>

#include <vector>

#include "grid/view/LiveResize.h"
#include "platform/core/Scheduler.h"

namespace {

using ZarvoDataView::Internal::LiveResize;
using ZarvoDataView::Internal::LiveResizeHost;

struct RecordingHost final : LiveResizeHost {
    void LiveResizeChanged(bool on) override { told.push_back(on); }
    std::vector<bool> told;
};

TEST(LiveResize, AResizeWithTheButtonDownStartsItAndAQuietPeriodEndsIt) {
    fw::ScopedVirtualScheduler clock;
    RecordingHost host;
    LiveResize resize(host);
    resize.Step(false);
    EXPECT_FALSE(resize.On());
    EXPECT_FALSE(resize.QuietPeriodRunning());
    EXPECT_TRUE(host.told.empty());

    resize.Step(true);
    EXPECT_TRUE(resize.On());
    EXPECT_TRUE(resize.QuietPeriodRunning());
    clock.AdvanceMs(LiveResize::QuietMs - 10);
    resize.Step(false);  // a further resize, the button up: moves the end
    clock.AdvanceMs(LiveResize::QuietMs - 10);
    EXPECT_TRUE(resize.On());
    EXPECT_EQ(host.told, std::vector<bool>{true});
    clock.AdvanceMs(20);
    EXPECT_FALSE(resize.On());
    EXPECT_FALSE(resize.QuietPeriodRunning());
    EXPECT_EQ(host.told, (std::vector<bool>{true, false}));
}

TEST(LiveResize, TheButtonsReleaseEndsItOnceAndStopKeepsTheState) {
    fw::ScopedVirtualScheduler clock;
    RecordingHost host;
    LiveResize resize(host);
    resize.ButtonReleased();
    EXPECT_TRUE(host.told.empty());

    resize.Step(true);
    resize.Step(true);
    resize.ButtonReleased();
    resize.ButtonReleased();
    EXPECT_FALSE(resize.On());
    EXPECT_FALSE(resize.QuietPeriodRunning());
    EXPECT_EQ(host.told, (std::vector<bool>{true, false}));

    resize.Step(true);
    resize.Stop();
    EXPECT_TRUE(resize.On());
    EXPECT_FALSE(resize.QuietPeriodRunning());
    clock.AdvanceMs(LiveResize::QuietMs * 2);
    EXPECT_TRUE(resize.On());
    EXPECT_EQ(host.told, (std::vector<bool>{true, false, true}));
}

}  // namespace
