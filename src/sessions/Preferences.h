#pragma once
// The application's preferences: typed get and add operations over the
// preferences store (platform/PreferencesStore.h), loading and saving the
// session and group tables, and the property-list form of a table, which is
// also the content of the session export file (".mq3").
//
// Stored form of a table: a dictionary with one entry per table entry; a
// nested dictionary stays a dictionary (also when empty), every other value
// becomes a string holding its text ("True"/"False", decimal integers), and an
// entry whose text is empty is left out. So after a save and the next load
// every value of a record is a text or, for `Groups`, a dictionary; the
// readers of sessions/Globals.h read both forms.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/PreferencesStore.h"
#include "platform/core/Variant.h"

namespace Preferences {

// The application's preferences domain; set by initprefs.
extern std::string appname;
// The store every operation goes through; null until initprefs has run.
extern std::shared_ptr<fw::PreferencesStore> MyPref;

// Sets appname and MyPref (the process's shared store). Failures are reported
// ("Preferences.initprefs").
void initprefs();
// The stored value of `key` (a copy), or nil when the key is not stored.
// Failures (no initprefs yet) are reported ("Preferences.prefgetvalue") and
// give nil.
fw::Variant prefgetvalue(std::string_view key);
// Stores `value` under `key` (a read right after gives it) and saves it as
// SynchronizeInBackground does: the file is written on the store's writer
// thread, after every save asked for before; Synchronize (so every save of
// the tables, and the one at quit) waits for it. A nil value does nothing (the
// key keeps what it held). When another instance holds the preferences,
// nothing is written (that instance was told at start-up). Failures (no
// initprefs yet, a value without a property-list form, a failed write) are
// reported ("Preferences.prefaddvalue").
void prefaddvalue(std::string_view key, const fw::Variant& value);
// The stored Boolean of `key`; `defaultValue` when the key is missing. A value
// of another kind is told to the user as a notice and gives `defaultValue`.
// Failures are reported ("Preferences.prefgetbooleanvalue") and give false.
bool prefgetbooleanvalue(std::string_view key, bool defaultValue);
// Stores a Boolean and saves it as prefaddvalue does. Failures are reported
// ("Preferences.prefaddbooleanvalue").
void prefaddbooleanvalue(std::string_view key, bool value);

}  // namespace Preferences

namespace Globals {

// Loads "Groups", "Sessions" and "AllSessionsExpanded" into the tables of
// Globals.h (runs initprefs first). An absent table gives an empty one; a
// stored "Groups" or "Sessions" that is not a dictionary makes the store set
// the file aside and fall back to its backup or to nothing (with a notice);
// entries of either table that are not dictionaries are left out (notice).
// "AllSessionsExpanded" is read as a Boolean ("True"/"False" texts too); any
// other value leaves the flag as it is. Both tables are present afterwards,
// whatever happened. Failures are reported ("Globals.LoadPrefs").
void LoadPrefs();
// Stores "AllSessionsExpanded", "Groups" and "Sessions" (in that order) and
// synchronises once, so the file holds the three of one save together (a
// crash during the save leaves the previous three or the new ones). When a
// table cannot be converted (dictToCFDict reports it), neither table is
// stored and the file keeps its previous pair. A file that cannot be
// written (the disk, the memory) ends nothing: the tables are kept where
// the next start finds them (KeepUnsavedPrefs) and a notice says where. Other
// failures are reported ("Globals.SavePrefs"). A save being written in the
// background is waited for first, and one still waiting is taken into this one.
void SavePrefs();
// The same save with the writing off the main thread: the tables' stored
// form goes into the store here (so every reader sees it at once) and the
// store's writer thread writes the file (PreferencesStore::
// SynchronizeInBackground: saves stay in order, a failed write is told once
// as a notice and written again by the next save). Failures before the
// writing are reported ("Globals.SavePrefsInBackground").
void SavePrefsInBackground();
// Keeps the tables as they are now where the next start finds them, when the
// preferences file does not hold them yet: their stored form (only the
// records changed since the last save converted) with the rest of the
// preferences, written a piece at a time beside the file as
// "<preferences file>.unsaved-<time>" (fw::PreferencesStore::WriteUnsavedCopy),
// which the next start loads; the file and the store's values stay as they
// are. Returns that copy; empty when there was nothing to keep, or when it
// could not be written (then `why`, when given, says why). Never throws.
std::filesystem::path KeepUnsavedPrefs(std::string* why = nullptr);
// The stored form of `table` as a new dictionary; null after a failure (a
// value that has no text form), which is reported ("Globals.dictToCFDict").
fw::DictionaryRef dictToCFDict(const fw::DictionaryRef& table);

// A record for the session table made from `record`, a session just read from
// a file that nothing else changes any more: it shares the entries of `record`
// until it changes, and the next save stores `record` itself for it while it is
// unchanged (StoredTable::Adopt), so an import is neither copied nor converted.
fw::DictionaryRef AdoptSession(const fw::DictionaryRef& record);
// Room for `count` sessions more to be adopted (an import's), so that what is
// kept of them grows once.
void ExpectAdoptedSessions(std::size_t count);
// AdoptSession for each of `records`, in order (an import's many), with room
// made for all of them at once.
std::vector<fw::DictionaryRef> AdoptSessions(const std::vector<fw::DictionaryRef>& records);

// The session export file (".mq3"): the stored form of `table` written as a
// property-list document to `file`, replacing it atomically. Throws
// fw::TypeMismatchException (a value without a text form) or fw::IOException;
// the caller reports with its own location.
void ExportSessions(const fw::DictionaryRef& table, const std::filesystem::path& file);

}  // namespace Globals

namespace xmlValueHandler {

// Stores `text` under `key` unless it is empty (replacing a previous value).
void AddString(fw::Dictionary& dictionary, std::string_view key, std::string_view text);
// Stores `value` under `key` as it is (an empty dictionary too). A null value
// is left out.
void AddDictionary(fw::Dictionary& dictionary, std::string_view key, const fw::DictionaryRef& value);

}  // namespace xmlValueHandler
