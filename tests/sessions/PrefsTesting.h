#pragma once
// A fresh preferences domain for one test: XDG_CONFIG_HOME points to a new
// temporary folder, the shared preferences store is reopened on first use,
// and the session tables start unloaded.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/PreferencesStore.h"
#include "platform/core/PropertyList.h"
#include "sessions/Globals.h"
#include "sessions/PendingSave.h"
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
    // A save still waiting is dropped (it would write into another test's
    // folder); a test that wants it waits for it first.
    static void Reset() {
        Globals::ForgetPendingSave();
        Preferences::MyPref.reset();
        fw::PreferencesStore::ResetShared();
        Globals::sessions.reset();
        Globals::groups.reset();
        Globals::AllSessionsExpanded = false;
    }

    std::filesystem::path Folder() const { return root_ / "marquell"; }
    std::filesystem::path File() const { return Folder() / (std::string(fw::PreferencesStore::kDomain) + ".plist"); }
    std::filesystem::path Path(const std::string& name) const { return root_ / name; }

    // The dictionary stored under `key` in the preferences file, read from
    // the file on disk (not from the store); null when the file or the key
    // is missing.
    fw::DictionaryRef OnDisk(const std::string& key) const {
        std::error_code error;
        if (!std::filesystem::exists(File(), error)) return nullptr;
        return fw::ReadPropertyListFile(File())->Lookup(fw::Variant(key)).AsObject<fw::Dictionary>();
    }
    // The keys of that dictionary, in the file's order (empty when missing).
    std::vector<std::string> KeysOnDisk(const std::string& key) const {
        std::vector<std::string> keys;
        if (const fw::DictionaryRef table = OnDisk(key)) {
            for (std::int64_t i = 0; i < table->Count(); ++i) keys.push_back(table->Key(i).ToString());
        }
        return keys;
    }
    // A text of the record `record` of the table `key` on disk ("" when missing).
    std::string TextOnDisk(const std::string& key, const std::string& record, const std::string& field) const {
        const fw::DictionaryRef table = OnDisk(key);
        if (table == nullptr) return {};
        return Globals::ReadText(table->Lookup(fw::Variant(record)).AsObject<fw::Dictionary>(), field);
    }

private:
    std::filesystem::path root_;
    std::optional<std::string> previous_;
};

}  // namespace sessions_testing
