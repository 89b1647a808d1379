#pragma once
// A fresh preferences domain for one test: XDG_CONFIG_HOME points to a new
// temporary folder, the shared preferences store is reopened on first use,
// and the session tables start unloaded.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/PreferencesStore.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"

namespace sessions_testing {

class FreshPreferences {
public:
    FreshPreferences() {
        std::string pattern = (std::filesystem::temp_directory_path() / "marquell-sessions-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        if (const char* previous = std::getenv("XDG_CONFIG_HOME")) previous_ = previous;
        ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        Reset();
    }
    ~FreshPreferences() {
        Reset();
        if (previous_) {
            ::setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    FreshPreferences(const FreshPreferences&) = delete;
    FreshPreferences& operator=(const FreshPreferences&) = delete;

    // As after the application ended: the next LoadPrefs opens the file anew.
    static void Reset() {
        Preferences::MyPref.reset();
        fw::PreferencesStore::ResetShared();
        Globals::sessions.reset();
        Globals::groups.reset();
        Globals::AllSessionsExpanded = false;
    }

    std::filesystem::path Folder() const { return root_ / "marquell"; }
    std::filesystem::path File() const { return Folder() / (std::string(fw::PreferencesStore::kDomain) + ".plist"); }
    std::filesystem::path Path(const std::string& name) const { return root_ / name; }

private:
    std::filesystem::path root_;
    std::optional<std::string> previous_;
};

}  // namespace sessions_testing
