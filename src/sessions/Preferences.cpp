#include "sessions/Preferences.h"

#include <exception>

#include "platform/core/Errors.h"
#include "platform/core/PropertyList.h"
#include "sessions/Globals.h"
#include "sessions/PendingSave.h"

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
        store.Synchronize();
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
        store.Synchronize();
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

// The stored form of a table (see Preferences.h); throws for a value that has
// no text form.
fw::DictionaryRef StoredForm(const fw::Dictionary& table, int depth) {
    if (depth > fw::kPropertyListMaxDepth) throw fw::TypeMismatchException("the table is nested too deeply");
    auto stored = std::make_shared<fw::Dictionary>();
    for (std::int64_t i = 0; i < table.Count(); ++i) {
        const std::string key = ReadText(table.Key(i));
        const fw::Variant value = table.ValueAt(i);
        if (const auto nested = value.AsObject<fw::Dictionary>()) {
            xmlValueHandler::AddDictionary(*stored, key, StoredForm(*nested, depth + 1));
        } else {
            xmlValueHandler::AddString(*stored, key, StoredText(value));
        }
    }
    return stored;
}

// A stored record (or nested table) back as a table: dictionaries stay
// dictionaries, every other value (a large unsigned integer too) becomes its text; arrays and data, which
// the application never stores, are left out.
fw::DictionaryRef RecordFromStored(const fw::Dictionary& stored) {
    auto table = std::make_shared<fw::Dictionary>();
    for (const auto& entry : stored) {
        const fw::Variant key(ReadText(entry.key));
        if (const auto nested = entry.value.AsObject<fw::Dictionary>()) {
            table->Set(key, fw::Variant(RecordFromStored(*nested)));
        } else if (!entry.value.IsObject()) {
            table->Set(key, fw::Variant(entry.value.ToString()));
        } else if (const std::optional<std::string> number = fw::PropertyListNumberText(entry.value)) {
            table->Set(key, fw::Variant(*number));
        }
    }
    return table;
}

// A stored table of records: entries that are not dictionaries are left out
// and counted in `dropped`.
fw::DictionaryRef TableFromStored(const fw::Variant& stored, int& dropped) {
    auto table = std::make_shared<fw::Dictionary>();
    const auto dictionary = stored.AsObject<fw::Dictionary>();
    if (!dictionary) return table;
    for (const auto& entry : *dictionary) {
        if (const auto record = entry.value.AsObject<fw::Dictionary>()) {
            table->Set(fw::Variant(ReadText(entry.key)), fw::Variant(RecordFromStored(*record)));
        } else {
            ++dropped;
        }
    }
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
        // The stored tables are read where they are: the tables below are
        // made from them, so nothing else is copied (a large file takes its
        // stored form and the tables, no third copy).
        const auto stored = [&](std::string_view key) {
            const fw::Variant* value = store.Find(key);
            return value != nullptr ? *value : fw::Variant();
        };
        if (!AbsentOrDictionary(stored(kGroupsKey)) || !AbsentOrDictionary(stored(kSessionsKey))) {
            const std::string_view which = AbsentOrDictionary(stored(kGroupsKey)) ? kSessionsKey : kGroupsKey;
            Preferences::MyPref->Recover("\"" + std::string(which) + "\" is not a dictionary", TablesSound);
        }
        int dropped = 0;
        groups = TableFromStored(stored(kGroupsKey), dropped);
        sessions = TableFromStored(stored(kSessionsKey), dropped);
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
    // not at all, so the file never pairs new groups with old sessions.
    const fw::DictionaryRef storedGroups = dictToCFDict(groups);
    const fw::DictionaryRef storedSessions = storedGroups ? dictToCFDict(sessions) : nullptr;
    store.SetValue(kExpandedKey, fw::Variant(AllSessionsExpanded));
    if (storedGroups && storedSessions) {
        // Made for the store and held by no one else: stored as they are.
        store.AdoptValue(kGroupsKey, fw::Variant(storedGroups));
        store.AdoptValue(kSessionsKey, fw::Variant(storedSessions));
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

fw::DictionaryRef dictToCFDict(const fw::DictionaryRef& table) {
    return fw::GuardOr<fw::DictionaryRef>("Globals.dictToCFDict", fw::DictionaryRef(), [&]() -> fw::DictionaryRef {
        if (!table) throw fw::NilObjectException("no table to convert");
        return StoredForm(*table, 0);
    });
}

void ExportSessions(const fw::DictionaryRef& table, const std::filesystem::path& file) {
    if (!table) throw fw::NilObjectException("no sessions to export");
    fw::WritePropertyListFile(file, *StoredForm(*table, 0));
}

}  // namespace Globals
