#pragma once
// A fresh preferences domain for one test: a private configuration home
// (common/Folders.h), the shared preferences store reopened on first use,
// and the session tables start unloaded.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/Folders.h"
#include "platform/core/PreferencesStore.h"
#include "platform/core/PropertyList.h"
#include "sessions/Globals.h"
#include "sessions/PendingSave.h"
#include "sessions/Preferences.h"

namespace sessions_testing {

class FreshPreferences {
public:
    FreshPreferences() : home_("sessions") { Reset(); }
    ~FreshPreferences() { Reset(); }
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

    std::filesystem::path Folder() const { return home_.Folder(); }
    std::filesystem::path File() const { return home_.PreferencesFile(); }
    std::filesystem::path Path(const std::string& name) const { return home_.Root() / name; }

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
    testing_support::PrivateConfigHome home_;
};

// Fills the loaded session table with `count` sessions as the session editor
// makes them (sessions "1000" onwards, labelled "Session <n>"), so that a
// save of the tables takes a while.
inline void FillSessions(int count) {
    for (int i = 0; i < count; ++i) {
        auto record = std::make_shared<fw::Dictionary>();
        record->Set("SessionLabel", "Session " + std::to_string(i));
        record->Set("Protocol", "SSH");
        record->Set("Address", "host-" + std::to_string(i % 997) + ".example.net");
        record->Set("Port", "22");
        record->Set("Login", "user" + std::to_string(i % 31));
        record->Set("Forwarding", "L\t8080\tlocalhost\t80\t");
        Globals::sessions->Set(fw::Variant(std::to_string(1000 + i)), fw::Variant(record));
    }
}

// Sets the label of session `key` (which exists).
inline void Relabel(const std::string& key, const std::string& label) {
    Globals::sessions->Value(fw::Variant(key)).AsObject<fw::Dictionary>()->Set("SessionLabel", label);
}

}  // namespace sessions_testing
