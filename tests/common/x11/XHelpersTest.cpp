// The tests' X helpers on an X server of the test's own (Xvfb), with windows
// that close while a helper asks about them: every helper answers (a closed
// window is left out, or not found), and the program goes on. Xlib's default
// error handler would end the program at the first BadWindow. Skipped, with
// a message, when no X server can be started.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/XServer.h"
#include "common/x11/FlickeringWindows.h"
#include "common/x11/LaunchFeedback.h"
#include "common/x11/WindowManager.h"
#include "common/x11/XPointer.h"

namespace {

std::string skipReason;

TEST(XHelpers, ListingWindowsThatCloseMeanwhileLeavesThemOut) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    xtest::XPointer x;
    ASSERT_TRUE(x.ok());
    xtest::FlickeringWindows flickering;
    ASSERT_TRUE(flickering.ok());
    // For a while, and until a good number of windows came and went while
    // they were listed.
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(60);
    int listings = 0;
    while ((flickering.Destroyed() < 3000 || listings < 200 ||
            std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) &&
           std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : x.WindowNames()) EXPECT_EQ(name.rfind("Flickering ", 0), 0u) << name;
        ++listings;
    }
    EXPECT_GE(flickering.Destroyed(), 3000);
    // The pointer still moves, the screen still reads.
    x.MoveTo(5, 5);
    EXPECT_FALSE(x.Screenshot().argb.empty());
}

TEST(XHelpers, AClosedWindowHasNoPlaceAndIsNotMinimized) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    // Other windows come and go meanwhile. (Their connection is opened first:
    // one opened after the closed window's connection ended could be given
    // the same range of window ids, and make a window of that very id.)
    xtest::FlickeringWindows flickering;
    ASSERT_TRUE(flickering.ok());
    const unsigned long closed = xtest::FlickeringWindows::ClosedWindow();
    ASSERT_NE(closed, 0u);
    int x = -1;
    int y = -1;
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(xtest::WindowManager::ScreenPosition(closed, x, y));
        EXPECT_FALSE(xtest::WindowManager::Minimized(closed));
    }
}

TEST(XHelpers, StartupNoticesAreHeardWholeAndAClosedWindowHasNoIcon) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    xtest::StartupNotices launcher, listener;
    ASSERT_TRUE(launcher.ok());
    ASSERT_TRUE(listener.ok());
    // Messages of several pieces, one of exactly 20 bytes (its end is a piece
    // of its own), one of fewer.
    const std::vector<std::string> sent{"new: ID=helpers-test_TIME0 NAME=Helpers SCREEN=0", "remove: ID=twenty_b",
                                        "remove: ID=helpers-test_TIME0"};
    ASSERT_EQ(sent[1].size() + 1, 20u);
    for (const std::string& message : sent) launcher.Send(message);
    std::vector<std::string> heard;
    for (int i = 0; i < 100 && heard.size() < sent.size(); ++i) {
        heard = listener.Heard();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(heard, sent);
    EXPECT_EQ(launcher.Heard(), sent);

    xtest::FlickeringWindows flickering;
    ASSERT_TRUE(flickering.ok());
    EXPECT_TRUE(xtest::WindowIcon(xtest::FlickeringWindows::ClosedWindow()).empty());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::XServer server;
    if (!server.Start()) skipReason = "no X server could be started (is Xvfb installed?); the X helpers are not tried";
    const int result = RUN_ALL_TESTS();
    server.Stop();
    return result;
}
