#include "windows/SessionImport.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/Dialogs.h"
#include "platform/core/Errors.h"
#include "platform/core/ParseInt.h"
#include "platform/core/PropertyList.h"
#include "sessions/FreeKeys.h"
#include "sessions/Globals.h"
#include "sessions/PendingSave.h"
#include "sessions/Preferences.h"
#include "windows/SessionExport.h"

namespace SessionImport {

namespace {

// The session records of `file`, every entry checked before any is used.
// Throws for a file that cannot be read, is no property list, or holds an
// entry that is not a session record.
std::vector<fw::DictionaryRef> ReadSessionRecords(const std::filesystem::path& file) {
    // The file's keys are not kept: its entries are read as a list, without
    // the dictionary of them.
    const std::vector<fw::Dictionary::Entry> stored = fw::ReadPropertyListFileEntries(file);
    std::vector<fw::DictionaryRef> records;
    records.reserve(stored.size());
    for (const fw::Dictionary::Entry& entry : stored) {
        auto record = entry.value.AsObject<fw::Dictionary>();
        if (record == nullptr) {
            throw fw::TypeMismatchException("The entry \"" + Globals::ReadText(entry.key) + "\" of " + file.string() +
                                            " is not a session.");
        }
        records.push_back(std::move(record));
    }
    return records;
}

// Adds `records`, read for this import alone, to the session table under new
// keys, in order: each without its unknown group memberships, as a record that
// shares its entries and is saved as it was read (Globals::AdoptSessions).
void AddSessions(const std::vector<fw::DictionaryRef>& records) {
    const fw::Variant groupsKey(Globals::Keys::Groups);
    for (const fw::DictionaryRef& record : records) {
        const fw::Variant* memberships = record->Find(groupsKey);
        if (const auto groups = memberships != nullptr ? memberships->AsObject<fw::Dictionary>() : nullptr) {
            if (Globals::groups != nullptr) {
                Globals::DropUnknownGroups(*groups, *Globals::groups);
            } else {
                groups->RemoveAll();
            }
        }
    }
    std::vector<fw::DictionaryRef> adopted = Globals::AdoptSessions(records);
    Globals::FreeKeys keys(*Globals::sessions, Globals::kFirstSessionKey);
    // Past the table's gaps the keys follow one another: the place of the
    // key a few records ahead is asked for, so that looking each key up in
    // a large table does not wait for memory.
    constexpr std::int64_t kAhead = 8;
    std::int64_t last = 0;
    for (fw::DictionaryRef& record : adopted) {
        if (last > 0 && last < std::numeric_limits<std::int64_t>::max() - kAhead) {
            Globals::sessions->Prefetch(fw::Variant(std::to_string(last + kAhead)));
        }
        std::string key = keys.Next();
        last = fw::ParseInt64(key).value_or(0);
        Globals::sessions->Set(fw::Variant(std::move(key)), fw::Variant(std::move(record)));
    }
}

}  // namespace

std::int64_t ReadExportFile(const std::filesystem::path& file) {
    if (Globals::sessions == nullptr) throw fw::NilObjectException("There is no session table.");
    const std::vector<fw::DictionaryRef> records = ReadSessionRecords(file);
    AddSessions(records);
    return static_cast<std::int64_t>(records.size());
}

bool ImportFromFile() {
    return fw::GuardOr(kLocation, false, [&] {
        if (Globals::sessions == nullptr) throw fw::NilObjectException("There is no session table.");
        fw::OpenDialogOptions options;
        options.filters.push_back(SessionExport::SessionFileFilter());
        const std::vector<std::string> chosen = fw::CurrentDialogs().ChooseOpen(options);
        if (chosen.empty() || chosen.front().empty()) return false;
        std::vector<fw::DictionaryRef> records;
        try {
            records = ReadSessionRecords(chosen.front());
        } catch (const fw::RuntimeException& refused) {
            fw::ReportNotice(RefusedFileNotice(chosen.front(), refused.Message()));
            return false;
        }
        if (records.empty()) return false;
        AddSessions(records);
        Globals::SavePrefsSoon();
        return true;
    });
}

std::string RefusedFileNotice(const std::filesystem::path& file, std::string_view reason) {
    return "No sessions were imported from \"" + file.filename().string() + "\": " + std::string(reason);
}

}  // namespace SessionImport
