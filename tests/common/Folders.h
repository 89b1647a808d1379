#pragma once
// Private folders for a test: a temporary folder removed with everything in
// it, environment variables set for a scope, and a private configuration
// home (XDG_CONFIG_HOME) with the shared preferences store reopened in it.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/core/PreferencesStore.h"

namespace testing_support {

// A new folder under the system's temporary folder ("marquell-<label>-…"),
// removed with everything in it at the end.
class TempFolder {
public:
    explicit TempFolder(std::string_view label = "test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("marquell-" + std::string(label) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        // A test may have taken its own rights away.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Empty when the folder could not be made.
    const std::string& Path() const { return path_; }
    // A path inside the folder.
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return std::filesystem::path(path_) / name;
    }

private:
    std::string path_;
};

// Environment variables set for a scope, the old values put back after.
class EnvironmentOverride {
public:
    EnvironmentOverride() = default;
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentOverride() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// XDG_CONFIG_HOME pointed at a new private folder for a scope; the shared
// preferences store is reopened there on entry and again at the end.
class PrivateConfigHome {
public:
    explicit PrivateConfigHome(std::string_view label = "config") : folder_(label) {
        environment_.Set("XDG_CONFIG_HOME", folder_.Path());
        fw::PreferencesStore::ResetShared();
    }
    ~PrivateConfigHome() { fw::PreferencesStore::ResetShared(); }
    PrivateConfigHome(const PrivateConfigHome&) = delete;
    PrivateConfigHome& operator=(const PrivateConfigHome&) = delete;

    std::filesystem::path Root() const { return folder_.Path(); }
    // The application's folder and its preferences file there.
    std::filesystem::path Folder() const { return Root() / "marquell"; }
    std::filesystem::path PreferencesFile() const {
        return Folder() / (std::string(fw::PreferencesStore::kDomain) + ".plist");
    }
    // The preferences file's text ("" when there is none).
    std::string PreferencesText() const {
        std::ifstream in(PreferencesFile());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    TempFolder folder_;
    EnvironmentOverride environment_;
};

}  // namespace testing_support
