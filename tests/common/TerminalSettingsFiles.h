#pragma once
// The Terminal's preferences files that the settings-set tests put where the
// application looks (a user's sets, none, a damaged one, one that is not
// JSON), each with the sets a reader of it lists, and the check of the one
// notice a damaged file gives.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct SettingsFileCase {
    const char* name;
    std::optional<std::string> contents;  // none: no file
    std::vector<std::string> ids;         // the sets listed, in their order
    std::vector<std::string> names;
    bool damaged;  // the built-in sets are listed, with a notice naming the file
};

inline std::vector<SettingsFileCase> SettingsFileCases() {
    const auto set = [](const char* id, const char* name) {
        return std::string("{\"id\":\"") + id + "\",\"name\":\"" + name +
               "\",\"fontSize\":13,\"foreground\":\"#eee\",\"background\":\"#111\",\"cursor\":\"#888\","
               "\"selection\":\"#444\"}";
    };
    const std::vector<std::string> builtInIds{"1", "2", "3", "4"};
    const std::vector<std::string> builtInNames{"Basic", "Pro", "Homebrew", "Ocean"};
    return {
        {"the user's sets",
         "{\"defaultSettings\":\"Day\",\"settingsSets\":[" + set("7", "Night") + "," + set("3", "Day") + "]}",
         {"7", "3"}, {"Night", "Day"}, false},
        {"no file", std::nullopt, builtInIds, builtInNames, false},
        {"a damaged file", std::string("{\"settingsSets\":[") + set("x", "Night") + "]}", builtInIds, builtInNames,
         true},
        {"not JSON", std::string("{\"settingsSets\":"), builtInIds, builtInNames, true},
    };
}

// Puts the case's file at `file`, or removes it for none.
inline void PutSettingsFile(const std::filesystem::path& file, const SettingsFileCase& c) {
    std::filesystem::remove(file);
    if (!c.contents) return;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << *c.contents;
}

// One notice naming `file` and the built-in sets for a damaged file, none
// otherwise.
inline void ExpectSettingsFileNotices(const std::vector<std::string>& notices, const std::filesystem::path& file,
                                      bool damaged) {
    if (damaged) {
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find(file.string()), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find("built-in settings sets"), std::string::npos) << notices[0];
    } else {
        EXPECT_TRUE(notices.empty()) << notices.front();
    }
}

}  // namespace testing_support
