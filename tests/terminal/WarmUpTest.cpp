// The platform plugin the Terminal's start loads ahead of Qt: the one Qt
// loads for the environment, and none where Qt would take another.

#include <gtest/gtest.h>

#include <string>

#include "terminal/WarmUp.h"

namespace {

TEST(WarmUp, TheStartLoadsAheadThePlatformPluginQtTakesForTheEnvironment) {
    struct Case {
        const char* name;
        const char* platform;
        const char* sessionType;
        const char* display;
        const char* plugin;  // under the plugins folder; null: none
    };
    const Case cases[] = {
        {"an X desktop", nullptr, "x11", ":0", "/platforms/libqxcb.so"},
        {"an X display, no session type", nullptr, nullptr, ":0", "/platforms/libqxcb.so"},
        {"an empty platform is none named", "", "x11", ":0", "/platforms/libqxcb.so"},
        {"xcb named", "xcb", "wayland", nullptr, "/platforms/libqxcb.so"},
        {"a Wayland session with its X server", nullptr, "wayland", ":0", nullptr},
        {"another platform named", "offscreen", "x11", ":0", nullptr},
        {"Wayland named", "wayland", "x11", ":0", nullptr},
        {"a list of platforms", "wayland;xcb", nullptr, ":0", nullptr},
        {"no display", nullptr, "x11", nullptr, nullptr},
        {"an empty display", nullptr, nullptr, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = c.plugin != nullptr ? std::string("/qt/plugins") + c.plugin : std::string();
        EXPECT_EQ(terminal::WarmUp::PlatformPluginFor(c.platform, c.sessionType, c.display, "/qt/plugins"), expected);
    }
    EXPECT_EQ(terminal::WarmUp::PlatformPluginFor(nullptr, nullptr, ":0", ""), "") << "no plugins folder";
}

}  // namespace
