#include "sessions/Preferences.h"

#include <exception>

#include "platform/core/Errors.h"
#include "platform/core/PropertyList.h"
#include "sessions/Globals.h"
#include "sessions/PendingSave.h"
#include "sessions/StoredTable.h"

namespace Preferences {

std::string appname;
std::shared_ptr<fw::PreferencesStore> MyPref;

namespace {

fw::PreferencesStore& Store() {
    if (!MyPref) throw fw::NilObjectException("the preferences are not open: initprefs has not run");
    return *MyPref;
}

}  // namespace

void initprefs() {
    fw::Guard("Preferences.initprefs", [&] {
        appname = std::string(fw::PreferencesStore::kDomain);
        MyPref = fw::PreferencesStore::Shared();
    });
}

fw::Variant prefgetvalue(std::string_view key) {
    return fw::GuardOr<fw::Variant>("Preferences.prefgetvalue", fw::Variant(), [&]() -> fw::Variant {
        return Store().CopyValue(key);
    });
}

void prefaddvalue(std::string_view key, const fw::Variant& value) {
    fw::Guard("Preferences.prefaddvalue", [&] {
        fw::PreferencesStore& store = Store();
        if (value.IsNil()) return;
        store.SetValue(key, value);
        store.SynchronizeInBackground();
    });
}

bool prefgetbooleanvalue(std::string_view key, bool defaultValue) {
    return fw::GuardOr<bool>("Preferences.prefgetbooleanvalue", false, [&]() -> bool {
        const fw::Variant value = Store().CopyValue(key);
        if (value.IsNil()) return defaultValue;
        if (const auto flag = Globals::ReadBoolean(value)) return *flag;
        fw::ReportNotice("The preference \"" + std::string(key) + "\" does not hold a Boolean (it holds \"" +
                         Globals::ReadText(value) + "\"); it is ignored.");
        return defaultValue;
    });
}

void prefaddbooleanvalue(std::string_view key, bool value) {
    fw::Guard("Preferences.prefaddbooleanvalue", [&] {
        fw::PreferencesStore& store = Store();
        store.SetValue(key, fw::Variant(value));
        store.SynchronizeInBackground();
    });
}

}  // namespace Preferences

namespace xmlValueHandler {

void AddString(fw::Dictionary& dictionary, std::string_view key, std::string_view text) {
    if (text.empty()) return;
    // A failure leaves the entry out (and is reported); the conversion goes on.
    fw::Guard("xmlValueHandler.AddString", [&] { dictionary.Set(fw::Variant(key), fw::Variant(text)); });
}

void AddDictionary(fw::Dictionary& dictionary, std::string_view key, const fw::DictionaryRef& value) {
    if (!value) return;
    // A failure leaves the entry out (and is reported); the conversion goes on.
    fw::Guard("xmlValueHandler.AddDictionary", [&] { dictionary.Set(fw::Variant(key), fw::Variant(value)); });
}

}  // namespace xmlValueHandler

namespace Globals {

namespace {

constexpr std::string_view kSessionsKey = "Sessions";
constexpr std::string_view kGroupsKey = "Groups";
constexpr std::string_view kExpandedKey = "AllSessionsExpanded";

// The tables' stored forms, kept between saves.
StoredTable& StoredGroups() {
    static StoredTable table;
    return table;
}

StoredTable& StoredSessions() {
    static StoredTable table;
    return table;
}

bool AbsentOrDictionary(const fw::Variant& value) {
    return value.IsNil() || value.AsObject<fw::Dictionary>() != nullptr;
}

bool TablesSound(const fw::Dictionary& root) {
    for (const std::string_view key : {kGroupsKey, kSessionsKey}) {
        const fw::Variant* value = root.Find(fw::Variant(key));
        if (value != nullptr && !AbsentOrDictionary(*value)) return false;
    }
    return true;
}

}  // namespace

void LoadPrefs() {
    fw::Guard("Globals.LoadPrefs", [&] {
        Preferences::initprefs();
        if (!Preferences::MyPref) throw fw::NilObjectException("the preferences are not open: initprefs has not run");
        const fw::PreferencesStore& store = *Preferences::MyPref;
        // The stored tables are read where they are: the tables below share
        // their records' entries until they change (StoredTable.h), so a large
        // file takes its stored form and little more.
        const auto stored = [&](std::string_view key) {
            const fw::Variant* value = store.Find(key);
            return value != nullptr ? *value : fw::Variant();
        };
        if (!AbsentOrDictionary(stored(kGroupsKey)) || !AbsentOrDictionary(stored(kSessionsKey))) {
            const std::string_view which = AbsentOrDictionary(stored(kGroupsKey)) ? kSessionsKey : kGroupsKey;
            Preferences::MyPref->Recover("\"" + std::string(which) + "\" is not a dictionary", TablesSound);
        }
        int dropped = 0;
        groups = StoredGroups().Load(stored(kGroupsKey), dropped);
        sessions = StoredSessions().Load(stored(kSessionsKey), dropped);
        if (dropped > 0) {
            fw::ReportNotice(std::to_string(dropped) +
                             (dropped == 1 ? " stored session or group was" : " stored sessions or groups were") +
                             " not readable and left out.");
        }
        if (const auto expanded = ReadBoolean(Preferences::prefgetvalue(kExpandedKey))) {
            AllSessionsExpanded = *expanded;
        }
    });
    if (!groups) groups = std::make_shared<fw::Dictionary>();
    if (!sessions) sessions = std::make_shared<fw::Dictionary>();
}

namespace {

// Puts "AllSessionsExpanded" and the stored form of both tables into the
// store (in memory), and returns it.
fw::PreferencesStore& StoreTables() {
    if (!Preferences::MyPref) throw fw::NilObjectException("the preferences are not open: initprefs has not run");
    fw::PreferencesStore& store = *Preferences::MyPref;
    // Sessions name their groups: the two tables are stored together or
    // not at all, so the file never pairs new groups with old sessions. Only
    // the records changed since the last save are converted.
    const auto storedForm = [](StoredTable& stored, const fw::DictionaryRef& table) {
        return fw::GuardOr<fw::DictionaryRef>("Globals.dictToCFDict", fw::DictionaryRef(),
                                              [&]() -> fw::DictionaryRef { return stored.Update(table); });
    };
    const fw::DictionaryRef storedGroups = storedForm(StoredGroups(), groups);
    const fw::DictionaryRef storedSessions = storedGroups ? storedForm(StoredSessions(), sessions) : nullptr;
    store.SetValue(kExpandedKey, fw::Variant(AllSessionsExpanded));
    if (storedGroups && storedSessions) {
        // Texts and dictionaries never changed in place: stored as they are.
        store.AdoptValueUnchecked(kGroupsKey, fw::Variant(storedGroups));
        store.AdoptValueUnchecked(kSessionsKey, fw::Variant(storedSessions));
    }
    return store;
}

}  // namespace

void SavePrefs() {
    ForgetPendingSave();  // this save takes every change asked for so far
    fw::Guard("Globals.SavePrefs", [&] {
        // One write for all three, after the background save being written.
        StoreTables().Synchronize();
    });
}

void SavePrefsInBackground() {
    ForgetPendingSave();  // this save takes every change asked for so far
    fw::Guard("Globals.SavePrefsInBackground", [&] { StoreTables().SynchronizeInBackground(); });
}

fw::DictionaryRef AdoptSession(const fw::DictionaryRef& record) { return StoredSessions().Adopt(record); }

fw::DictionaryRef dictToCFDict(const fw::DictionaryRef& table) {
    return fw::GuardOr<fw::DictionaryRef>("Globals.dictToCFDict", fw::DictionaryRef(), [&]() -> fw::DictionaryRef {
        if (!table) throw fw::NilObjectException("no table to convert");
        return StoredForm(*table);
    });
}

void ExportSessions(const fw::DictionaryRef& table, const std::filesystem::path& file) {
    if (!table) throw fw::NilObjectException("no sessions to export");
    fw::WritePropertyListFile(file, *StoredForm(*table));
}

}  // namespace Globals
