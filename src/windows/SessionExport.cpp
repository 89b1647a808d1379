/*
 * Turns the list's selected sessions into a property list on disk, in three steps that each can
 * end the export: choosing a path, converting the records, writing the file. The file filter built
 * here also serves the import's open dialog, so both offer the same file type.
 */
#include "windows/SessionExport.h"

#include <optional>
#include <string>

#include "platform/core/Dialogs.h"
#include "platform/core/Errors.h"
#include "platform/core/PropertyList.h"
#include "sessions/FileTypes1.h"
#include "sessions/Preferences.h"
#include "windows/SessionSelection.h"

namespace SessionExport {

namespace {

fw::SaveDialogOptions SaveOptions() {
    fw::SaveDialogOptions options;
    options.suggestedName = kProposedName;
    options.filters.push_back(SessionFileFilter());
    return options;
}

}  // namespace

fw::FileFilter SessionFileFilter() {
    const FileTypes1::FileType& type = FileTypes1::SessionFile();
    fw::FileFilter filter;
    filter.name = type.Name;
    // Only the star is put in front, so each extension has to carry its own dot: ".mq3" becomes
    // "*.mq3".
    for (const std::string& extension : type.Extensions) filter.patterns.push_back("*" + extension);
    return filter;
}

bool WriteExportFile(const fw::DictionaryRef& sessions, const std::filesystem::path& file) {
    const fw::DictionaryRef stored = Globals::dictToCFDict(sessions);
    if (!stored) return false;
    fw::WritePropertyListFile(file, *stored);
    return true;
}

bool ExportSelection(ZarvoDataView::DataView& list) {
    // An exception from any step, such as the fw::IOException of a failed write, ends here as the
    // fallback value false.
    return fw::GuardOr(kLocation, false, [&] {
        const std::optional<std::string> chosen = fw::CurrentDialogs().ChooseSave(SaveOptions());
        if (!chosen || chosen->empty()) return false;
        // Collected only after the dialog has returned a path, so a cancelled export never reads
        // the selection.
        const SessionSelection::Selection selection = SessionSelection::Collect(list);
        return WriteExportFile(selection.sessions, std::filesystem::path(*chosen));
    });
}

}  // namespace SessionExport
