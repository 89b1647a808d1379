// The preferences file, read as the application reads it at start-up.
//
// The input is a property-list document. First the reader alone
// (fw::ParsePropertyList): a document it accepts must write (as the
// preferences' save does) into a document that reads back as the same value,
// so its written form is the same again. Then the whole path: the input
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

void CheckReader(std::string_view text) {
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
