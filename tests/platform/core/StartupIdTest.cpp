#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/StartupId.h"

namespace {

// The start's id is taken before the application object and leaves the
// environment once the first window is watched for, so that nothing the
// program starts inherits it; without one there is nothing to take.
TEST(StartupId, TheIdIsTakenAndLeavesTheEnvironment) {
    ::setenv("DESKTOP_STARTUP_ID", "marquell-test-1_TIME0", 1);
    fw::StartupId::Take();
    EXPECT_EQ(fw::StartupId::Taken(), "marquell-test-1_TIME0");
    fw::StartupId::MarkFirstWindow();
    EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);
    fw::StartupId::Take();
    EXPECT_EQ(fw::StartupId::Taken(), "");
}

}  // namespace
