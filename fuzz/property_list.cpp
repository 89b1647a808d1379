// The preferences file, read as the application reads it at start-up.
//
// The input is a property-list document. First the reader alone
// (fw::ParsePropertyList): a document it accepts must write (as the
// preferences' save does) into a document that reads back as the same value,
// so its written form is the same again. The reader's two roads must agree:
// whatever the pull reader reads in one pass, the document reader reads into
// the same value with the same notes (with and without notes taken). Then the whole path: the input
// becomes the preferences file of a private configuration folder, the store
// opens it (setting a damaged file aside) and Globals::LoadPrefs reads the
// session and group tables from it, which must then have a stored form again.
// Refusals are fw::XmlException and fw::UnsupportedFormatException, and
// notices; a failure report, an escaping exception or a sanitizer report is
// a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/core/Errors.h"
#include "platform/core/PreferencesStore.h"
#include "platform/core/PropertyList.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"

namespace {

using fuzz::Require;

// The written value and the notes of a read, or nothing when it threw.
template <class Read>
std::optional<std::string> Outcome(Read read, bool takeNotes) {
    fw::PropertyListReadNotes notes;
    try {
        const std::optional<fw::Variant> value = read(takeNotes ? &notes : nullptr);
        if (!value) return std::nullopt;
        std::string text = fw::WritePropertyList(*value);
        for (const auto& renamed : notes.renamed) text += "\nrenamed " + renamed.original + " " + renamed.kept;
        for (const auto& skipped : notes.skipped) {
            text += "\nskipped " + fw::PropertyListPathText(skipped.path) + " " + skipped.reason;
        }
        return text;
    } catch (const fw::XmlException&) {
    } catch (const fw::UnsupportedFormatException&) {
    }
    return std::nullopt;
}

void CompareRoads(std::string_view text) {
    for (const bool takeNotes : {false, true}) {
        const std::optional<std::string> streamed = Outcome(
            [&](fw::PropertyListReadNotes* notes) { return fw::ParsePropertyListStreaming(text, notes); }, takeNotes);
        if (!streamed) continue;
        const std::optional<std::string> document = Outcome(
            [&](fw::PropertyListReadNotes* notes) {
                return std::optional<fw::Variant>(fw::ParsePropertyListDocument(text, notes));
            },
            takeNotes);
        Require(document == streamed, "the pull reader reads what the document reader reads, the same way");
    }
}

void CheckReader(std::string_view text) {
    CompareRoads(text);
    fw::Variant value;
    try {
        value = fw::ParsePropertyList(text);
    } catch (const fw::XmlException&) {
        return;
    } catch (const fw::UnsupportedFormatException&) {
        return;
    }
    const std::string once = fw::WritePropertyList(value);
    Require(fw::WritePropertyList(fw::CopyPropertyListValue(value)) == once, "a copy writes as the original");
    const std::string twice = fw::WritePropertyList(fw::ParsePropertyList(once));
    Require(twice == once, "what the reader accepts is written and read back unchanged");
}

void CheckStore(std::string_view text) {
    const std::filesystem::path folder = fuzz::ScratchFolder() / "config" / "marquell";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    fuzz::WriteFile(folder / (std::string(fw::PreferencesStore::kDomain) + ".plist"), text);
    Preferences::MyPref.reset();
    fw::PreferencesStore::ResetShared();

    Globals::LoadPrefs();
    Require(Globals::groups != nullptr && Globals::sessions != nullptr, "both tables are present");
    Require(Preferences::MyPref != nullptr && Preferences::MyPref->Writable(), "the store is open and may save");
    // What was loaded can be saved.
    for (const fw::DictionaryRef& table : {Globals::groups, Globals::sessions}) {
        const fw::DictionaryRef stored = Globals::dictToCFDict(table);
        Require(stored != nullptr, "a loaded table has a stored form");
        (void)fw::WritePropertyList(*stored);
    }
    Preferences::MyPref.reset();
    fw::PreferencesStore::ResetShared();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSink();
    static const bool configured = [] {
        ::setenv("XDG_CONFIG_HOME", (fuzz::ScratchFolder() / "config").c_str(), 1);
        return true;
    }();
    (void)configured;
    const std::string_view text(reinterpret_cast<const char*>(data), data == nullptr ? 0 : size);
    CheckReader(text);
    CheckStore(text);
    return 0;
}
