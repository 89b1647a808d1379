#include "sessions/Preferences.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>
#include <vector>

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

fw::PreferencesStore& OpenStore() {
    if (!Preferences::MyPref) throw fw::NilObjectException("the preferences are not open: initprefs has not run");
    return *Preferences::MyPref;
}

// "AllSessionsExpanded" and the stored form of both tables, as (key, value)
// pairs for the store; empty when a table cannot be converted (reported by
// dictToCFDict). Only the records changed since the last save are converted.
// Running out of memory is no failure of the conversion: std::bad_alloc is
// thrown on, for the save to tell.
std::vector<std::pair<std::string_view, fw::Variant>> StoredTables() {
    // Sessions name their groups: the two tables are stored together or
    // not at all, so the file never pairs new groups with old sessions.
    const auto storedForm = [](StoredTable& stored, const fw::DictionaryRef& table) {
        std::exception_ptr outOfMemory;
        fw::DictionaryRef form = fw::GuardOr<fw::DictionaryRef>(
            "Globals.dictToCFDict", fw::DictionaryRef(), [&]() -> fw::DictionaryRef {
                try {
                    return stored.Update(table);
                } catch (const std::bad_alloc&) {
                    outOfMemory = std::current_exception();
                    return nullptr;
                }
            });
        if (outOfMemory) std::rethrow_exception(outOfMemory);
        return form;
    };
    const fw::DictionaryRef storedGroups = storedForm(StoredGroups(), groups);
    const fw::DictionaryRef storedSessions = storedGroups ? storedForm(StoredSessions(), sessions) : nullptr;
    if (!storedGroups || !storedSessions) return {};
    return {{kExpandedKey, fw::Variant(AllSessionsExpanded)},
            {kGroupsKey, fw::Variant(storedGroups)},
            {kSessionsKey, fw::Variant(storedSessions)}};
}

// Whether the store holds `value` under `key` already (the same stored table,
// the same flag).
bool Holds(const fw::PreferencesStore& store, std::string_view key, const fw::Variant& value) {
    const fw::Variant* held = store.Find(key);
    if (held == nullptr) return false;
    if (value.IsObject()) return held->RawObject() == value.RawObject();
    return held->Type() == value.Type() && *held == value;
}

// Puts "AllSessionsExpanded" and the stored form of both tables into the
// store (in memory), where they differ from what it holds; false when a
// table cannot be converted (the store keeps its previous pair).
bool StoreTables(fw::PreferencesStore& store) {
    const std::vector<std::pair<std::string_view, fw::Variant>> values = StoredTables();
    if (values.empty()) {
        store.SetValue(kExpandedKey, fw::Variant(AllSessionsExpanded));
        return false;
    }
    for (const auto& [key, value] : values) {
        if (Holds(store, key, value)) continue;
        if (value.IsObject()) {
            // Texts and dictionaries never changed in place: stored as they are.
            store.AdoptValueUnchecked(key, value);
        } else {
            store.SetValue(key, value);
        }
    }
    return true;
}

// Why a save failed, for the user.
std::string FailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const fw::RuntimeException& error) {
        return error.Message();
    } catch (const std::bad_alloc&) {
        return "there is not enough memory";
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an unknown failure";
    }
}

}  // namespace

void SavePrefs() {
    ForgetPendingSave();  // this save takes every change asked for so far
    std::exception_ptr failure;
    fw::Guard("Globals.SavePrefs", [&] {
        fw::PreferencesStore& store = OpenStore();
        try {
            StoreTables(store);
            // One write for all three, after the background save being written.
            store.Synchronize();
        } catch (const fw::IOException&) {
            failure = std::current_exception();
        } catch (const std::bad_alloc&) {
            failure = std::current_exception();
        }
    });
    if (!failure) return;
    // Not saved (the disk, the memory): the changes are kept where the next
    // start finds them, and the user is told where.
    const std::string why = FailureText(failure);
    std::string kept;
    const std::filesystem::path copy = KeepUnsavedPrefs(&kept);
    const std::string file = Preferences::MyPref ? Preferences::MyPref->FilePath().string() : std::string();
    fw::ReportNotice("The sessions and groups could not be saved to " + file + " (" + why + ")." +
                     (copy.empty() ? " They could not be kept elsewhere either (" + kept + ")."
                                   : " They were kept in " + copy.string() +
                                         ", which Marquell loads at its next start."));
}

void SavePrefsInBackground() {
    ForgetPendingSave();  // this save takes every change asked for so far
    fw::Guard("Globals.SavePrefsInBackground", [&] {
        fw::PreferencesStore& store = OpenStore();
        try {
            StoreTables(store);
            store.SynchronizeInBackground();
        } catch (const std::bad_alloc&) {
            // Nothing is lost: the tables stay, and the next save (the one at
            // quit at the latest) tries again.
            fw::ReportNotice("The sessions and groups could not be saved to " + store.FilePath().string() +
                             " (there is not enough memory). The changes are kept: Marquell saves them again with "
                             "the next change and when it quits.");
        }
    });
}

std::filesystem::path KeepUnsavedPrefs(std::string* why) {
    try {
        if (!Preferences::MyPref || !sessions || !groups) return {};  // nothing loaded, nothing to keep
        const fw::PreferencesStore& store = *Preferences::MyPref;
        const std::vector<std::pair<std::string_view, fw::Variant>> values = StoredTables();
        if (values.empty()) {
            if (why != nullptr) *why = "the tables cannot be converted";
            return {};
        }
        const bool held = std::all_of(values.begin(), values.end(),
                                      [&](const auto& entry) { return Holds(store, entry.first, entry.second); });
        if (held && !store.HasUnsavedChanges()) return {};  // nothing unsaved
        return store.WriteUnsavedCopy(values);
    } catch (const std::exception& error) {
        if (why != nullptr) *why = FailureText(std::current_exception());
    } catch (...) {
        if (why != nullptr) *why = "an unknown failure";
    }
    return {};
}

fw::DictionaryRef AdoptSession(const fw::DictionaryRef& record) { return StoredSessions().Adopt(record); }

void ExpectAdoptedSessions(std::size_t count) { StoredSessions().ExpectAdoptions(count); }

std::vector<fw::DictionaryRef> AdoptSessions(const std::vector<fw::DictionaryRef>& records) {
    return StoredSessions().AdoptAll(records);
}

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
