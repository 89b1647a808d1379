#include "windows/SessionImport.h"

#include <string>
#include <vector>

#include "platform/core/Dialogs.h"
#include "platform/core/Errors.h"
#include "platform/core/PropertyList.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "windows/SessionExport.h"

namespace SessionImport {

std::int64_t ReadExportFile(const std::filesystem::path& file) {
    if (Globals::sessions == nullptr) throw fw::NilObjectException("There is no session table.");
    const fw::DictionaryRef stored = fw::ReadPropertyListFile(file);
    // Every entry is checked before any is added.
    std::vector<fw::DictionaryRef> records;
    for (const auto& entry : *stored) {
        const auto record = entry.value.AsObject<fw::Dictionary>();
        if (record == nullptr) {
            throw fw::TypeMismatchException("The entry \"" + Globals::ReadText(entry.key) + "\" of " + file.string() +
                                            " is not a session.");
        }
        records.push_back(record);
    }
    for (const fw::DictionaryRef& record : records) {
        fw::DictionaryRef copy = Globals::Clone(record);
        if (copy == nullptr) continue;  // reported by Clone
        if (const auto groups = copy->Lookup(fw::Variant(std::string(Globals::Keys::Groups))).AsObject<fw::Dictionary>()) {
            if (Globals::groups != nullptr) {
                Globals::DropUnknownGroups(*groups, *Globals::groups);
            } else {
                groups->RemoveAll();
            }
        }
        Globals::sessions->Set(fw::Variant(Globals::NewSessionKey(*Globals::sessions)), fw::Variant(copy));
    }
    return static_cast<std::int64_t>(records.size());
}

bool ImportFromFile() {
    return fw::GuardOr(kLocation, false, [&] {
        fw::OpenDialogOptions options;
        options.filters.push_back(SessionExport::SessionFileFilter());
        const std::vector<std::string> chosen = fw::CurrentDialogs().ChooseOpen(options);
        if (chosen.empty() || chosen.front().empty()) return false;
        if (ReadExportFile(chosen.front()) == 0) return false;
        Globals::SavePrefs();
        return true;
    });
}

}  // namespace SessionImport
