/*
 * Puts callables that throw, or return normally, through fw::Guard and reads what reached a
 * RecordingErrorSink. The sink stands in for the current one while it is in scope, so it is made
 * before the guarded call. Its reports and notices are what the assertions read.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/Testing.h"
#include "platform/core/Errors.h"

// Outside the anonymous namespace so that the dynamic symbol table names it.
[[gnu::noinline]] void ThrowOutOfBounds() { throw fw::OutOfBoundsException("index 5"); }

namespace {

TEST(Errors, GuardReportsClassNameLocationAndStack) {
    testing_support::RecordingErrorSink sink;
    EXPECT_FALSE(fw::Guard("ShortcutListWindow.LaunchButton.Action", [] { ThrowOutOfBounds(); }));
    ASSERT_EQ(sink.reports.size(), 1u);
    const auto& report = sink.reports[0];
    EXPECT_EQ(report.className, "OutOfBoundsException");
    EXPECT_EQ(report.location, "ShortcutListWindow.LaunchButton.Action");
    EXPECT_EQ(report.message, "index 5");
    ASSERT_FALSE(report.stack.empty());
    bool sawThrower = false;
    // A substring is enough here, because a frame's text may hold more than the bare function
    // name.
    for (const auto& frame : report.stack) sawThrower = sawThrower || frame.find("ThrowOutOfBounds") != std::string::npos;
    EXPECT_TRUE(sawThrower) << "the stack names the function that threw";
}

TEST(Errors, ForeignExceptionsAndCleanRunsAndNotices) {
    testing_support::RecordingErrorSink sink;
    EXPECT_TRUE(fw::Guard("App.Open", [] {}));
    EXPECT_TRUE(sink.reports.empty());
    fw::Guard("App.Close", [] { throw std::runtime_error("disk"); });
    // An int is not a std::exception, so there is no what() to take and the report falls back to a
    // fixed class name.
    fw::Guard("App.Close", [] { throw 42; });
    ASSERT_EQ(sink.reports.size(), 2u);
    EXPECT_EQ(sink.reports[0].className, "std::runtime_error");
    EXPECT_EQ(sink.reports[0].message, "disk");
    EXPECT_TRUE(sink.reports[0].stack.empty());
    EXPECT_EQ(sink.reports[1].className, "UnknownException");
    fw::ReportNotice("No keyring is reachable.");
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(sink.notices[0], "No keyring is reachable.");
}

TEST(Errors, SinkIsRestoredAfterScope) {
    // Kept as an address, so the last check proves that the same sink object is back and not
    // merely one that behaves alike.
    fw::ErrorSink* before = &fw::Errors();
    {
        testing_support::RecordingErrorSink sink;
        EXPECT_EQ(&fw::Errors(), &sink);
    }
    EXPECT_EQ(&fw::Errors(), before);
}

}  // namespace
