#pragma once
// The main of a test program that needs a real window system: starts an X
// server of its own and runs the tests with Qt on it; when none starts (or
// `skipReason` is already set), runs them on the offscreen platform with
// `skipReason` saying why, for each test to skip with.

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <string>

#include "common/XServer.h"

namespace testing_support {

// `tried` names what the program does ("the real drag"), for the reason.
inline int RunTestsOnXServer(int argc, char** argv, std::string& skipReason, const std::string& tried) {
    ::testing::InitGoogleTest(&argc, argv);
    XServer server;
    if (skipReason.empty() && server.Start()) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        if (skipReason.empty()) skipReason = "no X server could be started (is Xvfb installed?); " + tried + " is not tried";
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int result = 1;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    server.Stop();
    return result;
}

}  // namespace testing_support
