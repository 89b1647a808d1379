#pragma once
// Import of the previous version's bookmarks into the session table.
//
// The previous version kept its connections as bookmarks in an XML file: the
// first line is skipped whatever it holds, the rest is one XML document whose
// root's element children are folders and whose folders' element children are
// bookmarks (element names are not looked at). Each bookmark's attributes
// become one session record:
//
//   "name"        SessionLabel   when present, even empty
//   "login"       Login          when not empty
//   "server"      Address        when not empty
//   "port"        Port           when not empty
//   "custom"      CustomCommand  when not empty
//   "usepassword" AutoPassword   when present, as the text it is
//   "type"        Protocol       SSH1/SSH2 -> "SSH", FTP, Telnet,
//                                Custom Command, SFTP (any letter case);
//                                any other value: no Protocol
//
// Nodes that are not elements (text, CDATA) among the folders and bookmarks
// are skipped. The import only adds sessions, under new keys (the smallest
// free ones from 1000 upward, in file order), and saves the tables
// (SavePrefs) when it added any.
//
// Choosing the file is the caller's part (the menu command shows the open
// dialog with Prompt() and InitialFolder() and passes the chosen path, or
// nothing when the user cancelled).

#include <filesystem>
#include <functional>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Dictionary.h"

namespace Globals {

// Installed by the sessions window: rebuilds its session list from the tables
// (SessionListBox.Load) and opens the list's first row, "All Sessions"
// (Expanded of row 0). LoadOldPrefs calls it at its end, also when nothing
// was imported; while no sessions window has installed it, nothing is
// refreshed.
extern std::function<void()> ReloadSessionListHook;

// The whole import: reads the bookmarks of `chosenFile` (nullopt: the user
// cancelled the file choice), adds them to `sessions`, calls
// ReloadSessionListHook and saves the tables when it added sessions.
// Failures are reported ("Globals.LoadOldPrefs").
void LoadOldPrefs(const std::optional<std::filesystem::path>& chosenFile);

namespace ReadOldPrefs {

// The open dialog's prompt text.
std::string_view Prompt();
// The open dialog's initial folder: the Preferences folder of the user's home
// (Library/Preferences), or the item named "Marquell" inside it when there is one.
std::filesystem::path InitialFolder();

// The session records of the bookmarks of `chosenFile`, in file order
// (folders in document order, each folder's bookmarks in document order).
// Empty when nothing was chosen, when the file holds no bookmark, or when the
// rest of the file after its first line is not well-formed XML: then the
// user is shown the line number the XML parser reports, as a decimal text
// and nothing else (fw::ReportNotice). A file that cannot be read is
// reported ("Globals.ReadOldPrefs.LoadOldBookmarks") and gives an empty list.
std::vector<fw::DictionaryRef> LoadOldBookmarks(const std::optional<std::filesystem::path>& chosenFile);
// The same from the file's content (the first line not yet skipped).
std::vector<fw::DictionaryRef> LoadOldBookmarksFromText(std::string_view content);

// A new session record of one bookmark element (table above). Failures are
// reported ("Globals.ReadOldPrefs.sessionToDict") and give null.
fw::DictionaryRef sessionToDict(const pugi::xml_node& bookmark);

}  // namespace ReadOldPrefs

}  // namespace Globals
