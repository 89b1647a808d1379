#pragma once
// Writing the selected sessions of the session list to a session export
// file: an XML property list (".mq3") whose root dictionary maps each session
// key to that session's record in its stored form (nested dictionaries stay
// dictionaries, every other value is written as its text). Passwords are not
// in the records and so never in the file.
//
// Main thread only.

#include <filesystem>

#include "platform/core/Dialogs.h"
#include "platform/core/Dictionary.h"

namespace ZarvoDataView {
class DataView;
}

namespace SessionExport {

// The error location of the export.
inline constexpr const char* kLocation = "ShortcutListWindow.export";
// The name the save dialog proposes.
inline constexpr const char* kProposedName = "Untitled.mq3";

// The dialogs' filter of session files ("*.mq3").
fw::FileFilter SessionFileFilter();

// Asks for the file with the save dialog in use (fw::CurrentDialogs(): the
// session file type as its filter, "Untitled.mq3" proposed), collects the
// selection of `list` (SessionSelection::Collect) and writes it there.
// True when the file was written; false when the dialog was cancelled
// (nothing is written), when the sessions could not be converted
// (Globals::dictToCFDict reports that itself; no file is made) or after any
// other failure, which is reported under kLocation. The file is replaced
// atomically: a failed write leaves a file already there as it was.
bool ExportSelection(ZarvoDataView::DataView& list);

// Writes `sessions` (session key to record) to `file` as above, without a
// dialog. False, with nothing written, when the conversion fails (reported by
// Globals::dictToCFDict); throws fw::IOException when the file cannot be
// written (the old file, if any, untouched).
bool WriteExportFile(const fw::DictionaryRef& sessions, const std::filesystem::path& file);

}  // namespace SessionExport
