// The import of the previous version's bookmarks file: the input is the
// file's content. Globals::ReadOldPrefs::LoadOldBookmarksFromText must give
// one record per bookmark whose values are texts, with a Protocol only from
// the known list; the whole import (Globals::LoadOldPrefs, from a file) must
// add exactly those records under new keys from 1000 upward and keep the
// sessions that were there, and save them. A file that is not XML is a notice; a failure
// report, an escaping exception or a sanitizer report is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzPreferences.h"
#include "FuzzSupport.h"
#include "platform/core/Dictionary.h"
#include "sessions/Globals.h"
#include "sessions/Import.h"
#include "sessions/Preferences.h"

namespace {

using fuzz::Require;

void CheckRecord(const fw::Dictionary& record) {
    static const std::set<std::string, std::less<>> protocols = {"SSH", "FTP", "Telnet", "Custom Command", "SFTP"};
    for (const auto& entry : record) {
        Require(entry.key.IsString() && entry.value.IsString(), "a record holds texts under text keys");
    }
    if (const fw::Variant* protocol = record.Find(fw::Variant(Globals::Keys::Protocol))) {
        Require(protocols.count(protocol->TextView()) == 1, "a protocol is one of the known ones");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSink();
    fuzz::OpenScratchPreferences();
    const std::string_view content(reinterpret_cast<const char*>(data), data == nullptr ? 0 : size);

    const std::vector<fw::DictionaryRef> records = Globals::ReadOldPrefs::LoadOldBookmarksFromText(content);
    for (const auto& record : records) {
        Require(record != nullptr, "no null record");
        CheckRecord(*record);
    }

    // The whole import, into a table that already holds a session at 1001.
    const std::filesystem::path file = fuzz::ScratchFolder() / "bookmarks";
    fuzz::WriteFile(file, content);
    Globals::sessions = std::make_shared<fw::Dictionary>();
    Globals::groups = std::make_shared<fw::Dictionary>();
    auto existing = std::make_shared<fw::Dictionary>();
    Globals::sessions->Set(fw::Variant("1001"), fw::Variant(existing));
    Globals::LoadOldPrefs(file);
    Require(Globals::sessions->Count() == static_cast<std::int64_t>(records.size()) + 1, "every record is added");
    const fw::Variant* kept = Globals::sessions->Find(fw::Variant("1001"));
    Require(kept != nullptr && kept->AsObject<fw::Dictionary>() == existing, "the session there is kept");
    Globals::sessions = nullptr;
    Globals::groups = nullptr;
    return 0;
}
