#pragma once
// Reading a session export file (".mq3", as SessionExport writes it) back
// into the session table: the File menu's "Import Sessions".
//
// Each session of the file is added as a new record under a new key (the
// smallest free one from 1000 upward), in the file's order, so an import
// never replaces a session already there. Memberships of groups that the
// group table does not hold are dropped. A file that cannot be read, is no
// property list, or holds an entry that is not a session record adds
// nothing.
//
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace SessionImport {

// The error location of the import.
inline constexpr const char* kLocation = "ShortcutListWindow.FileImport";

// Adds the sessions of `file` to the session table; how many. Throws
// fw::IOException or fw::XmlException for a file that cannot be read or
// parsed, and fw::TypeMismatchException naming the key of an entry that is
// not a session record; nothing is added then.
std::int64_t ReadExportFile(const std::filesystem::path& file);

// Asks for the file with the open dialog in use (the session file type as
// its filter), reads it and saves the tables. True when sessions were added;
// false when the dialog was cancelled or the file held none. A file that
// ReadExportFile refuses adds nothing and is told in a notice
// (RefusedFileNotice), after which the application goes on; any other
// failure is reported under kLocation.
bool ImportFromFile();

// The notice for a refused `file`: its name and `reason`.
std::string RefusedFileNotice(const std::filesystem::path& file, std::string_view reason);

}  // namespace SessionImport
