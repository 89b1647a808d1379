// The import of a session export file (".mq3"): the input is the file's
// content, imported into a session table that already holds sessions under
// "1000", "1002" and "x" and a group table with the groups "0" and "7".
// SessionImport::ReadExportFile either refuses the file with an fw::
// RuntimeException and leaves the table as it was, or adds one record per
// entry of the file, in the file's order, under the smallest free keys from
// 1000 upward, each what the file's entry would load as from the preferences
// (texts and dictionaries) but for its memberships of groups the group table
// lacks, and leaves the sessions that were there untouched; the file's entries read as a list are the
// values of its dictionary, in order. The save that follows stores the table as the
// conversion of every record would (adopting a record read from the file
// changes nothing of what is stored). A failure report, an escaping
// exception or a sanitizer report is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzPreferences.h"
#include "FuzzSupport.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "sessions/FreeKeys.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "sessions/StoredTable.h"
#include "windows/SessionImport.h"

namespace {

using fuzz::Require;

fw::DictionaryRef Record(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

std::string Text(const fw::Variant& value) { return fw::WritePropertyList(value); }

// What an imported record must hold: the file's entry with the memberships
// of unknown groups left out.
fw::DictionaryRef Expected(const fw::Dictionary& read, const fw::Dictionary& groups) {
    auto expected = std::make_shared<fw::Dictionary>();
    for (const auto& entry : read) {
        const auto memberships = entry.value.AsObject<fw::Dictionary>();
        if (memberships == nullptr || !fw::EqualsCI(Globals::ReadText(entry.key), Globals::Keys::Groups)) {
            expected->Set(entry.key, entry.value);
            continue;
        }
        auto kept = std::make_shared<fw::Dictionary>();
        for (const auto& membership : *memberships) {
            if (groups.HasKey(fw::Variant(Globals::ReadText(membership.key)))) kept->Set(membership.key, membership.value);
        }
        expected->Set(entry.key, fw::Variant(kept));
    }
    return expected;
}

// What loading `record` as a stored session makes of it.
fw::DictionaryRef Loaded(const fw::DictionaryRef& record) {
    auto table = std::make_shared<fw::Dictionary>();
    table->Set(fw::Variant("1000"), fw::Variant(record));
    int dropped = 0;
    Globals::StoredTable stored;
    const fw::DictionaryRef loaded = stored.Load(fw::Variant(table), dropped);
    Require(dropped == 0, "a record loads");
    return loaded->Value(fw::Variant("1000")).AsObject<fw::Dictionary>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSink();
    fuzz::OpenScratchPreferences();
    const std::string_view content(reinterpret_cast<const char*>(data), data == nullptr ? 0 : size);
    const std::filesystem::path file = fuzz::ScratchFolder() / "Sessions.mq3";
    fuzz::WriteFile(file, content);

    Globals::groups = std::make_shared<fw::Dictionary>();
    Globals::groups->Set(fw::Variant("0"), fw::Variant(Record({{"Label", "Servers"}})));
    Globals::groups->Set(fw::Variant("7"), fw::Variant(Record({{"Label", "Lab"}})));
    Globals::sessions = std::make_shared<fw::Dictionary>();
    const std::vector<std::string> taken = {"1000", "1002", "x"};
    for (const std::string& key : taken) {
        auto member = Record({{"0", "True"}, {"9", "True"}});
        Globals::sessions->Set(fw::Variant(key), fw::Variant(Record({{"SessionLabel", fw::Variant(key)},
                                                                     {"Protocol", "SSH"},
                                                                     {"Groups", fw::Variant(member)}})));
    }
    std::vector<fw::DictionaryRef> before;
    for (const auto& entry : *Globals::sessions) before.push_back(entry.value.AsObject<fw::Dictionary>());
    const std::string beforeText = Text(fw::Variant(Globals::sessions));

    std::int64_t added = -1;
    try {
        added = SessionImport::ReadExportFile(file);
    } catch (const fw::RuntimeException&) {
        Require(Text(fw::Variant(Globals::sessions)) == beforeText, "a refused file changes nothing");
    }
    if (added >= 0) {
        // The file as the import read it, read again, and as the list of its entries.
        const fw::DictionaryRef read = fw::ReadPropertyListFile(file);
        Require(read != nullptr && read->Count() == added, "one session per entry of the file");
        const std::vector<fw::Dictionary::Entry> entries = fw::ReadPropertyListFileEntries(file);
        Require(static_cast<std::int64_t>(entries.size()) == added, "one entry per entry of the file");
        for (std::size_t i = 0; i < entries.size(); ++i) {
            Require(Text(entries[i].value) == Text(read->ValueAt(static_cast<std::int64_t>(i))),
                    "the entries are the dictionary's values, in order");
        }
        Require(Globals::sessions->Count() == static_cast<std::int64_t>(taken.size()) + added, "every session is added");
        for (std::size_t i = 0; i < taken.size(); ++i) {
            Require(Globals::sessions->Key(static_cast<std::int64_t>(i)).ToString() == taken[i], "the keys there stay");
            Require(Globals::sessions->ValueAt(static_cast<std::int64_t>(i)).AsObject<fw::Dictionary>() == before[i],
                    "the sessions there stay");
        }
        Require(Text(fw::Variant(before.front())) ==
                    Text(fw::Variant(Record({{"SessionLabel", "1000"},
                                             {"Protocol", "SSH"},
                                             {"Groups", fw::Variant(Record({{"0", "True"}, {"9", "True"}}))}}))),
                "the sessions there are unchanged");
        std::int64_t next = Globals::kFirstSessionKey;
        for (std::int64_t i = 0; i < added; ++i) {
            while (next == 1000 || next == 1002) ++next;
            const std::int64_t at = static_cast<std::int64_t>(taken.size()) + i;
            Require(Globals::sessions->Key(at).ToString() == std::to_string(next++), "the smallest free keys, in order");
            const auto record = Globals::sessions->ValueAt(at).AsObject<fw::Dictionary>();
            const auto entry = read->ValueAt(i).AsObject<fw::Dictionary>();
            Require(record != nullptr && entry != nullptr, "every entry is a session record");
            Require(Text(fw::Variant(record)) == Text(fw::Variant(Loaded(Expected(*entry, *Globals::groups)))),
                    "a record is its entry, but for unknown groups, as a stored session loads");
        }

        // The save stores what converting every record stores.
        Globals::SavePrefs();
        const fw::Variant stored = Preferences::prefgetvalue("Sessions");
        Require(Text(stored) == Text(fw::Variant(Globals::StoredForm(*Globals::sessions))),
                "an adopted record is stored as its conversion");
    }
    Globals::sessions = nullptr;
    Globals::groups = nullptr;
    return 0;
}
