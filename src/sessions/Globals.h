#pragma once
// The application's data model: the session table, the group table and the
// few process-wide values beside them, with the operations on them.
//
// A table and a record are both fw::Dictionary objects keyed by text and held
// by fw::DictionaryRef; every part of the application works on the same
// record objects. Values in memory are texts, Booleans, integers or nested
// dictionaries; after the tables have been stored and loaded again every
// value that is not a dictionary is a text ("True"/"False" for a Boolean, the
// decimal text of an integer). Readers therefore never look at a value's kind
// directly: they go through ReadBoolean (ReadFlag for a record's Boolean
// keys), ReadInteger and ReadText below, which accept both forms.
//
// Loading and saving the tables: sessions/Preferences.h (LoadPrefs, SavePrefs,
// dictToCFDict). Import of the previous version's bookmarks: sessions/Import.h.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"

namespace TerminalAccess {
class TerminalInterface;
}

namespace Globals {

// --- Module state -----------------------------------------------------------

// Session key ("1000", "1001", ...) to session record. Null until LoadPrefs
// runs; LoadPrefs always leaves a dictionary here (empty when nothing is stored).
//
// Both tables are watched (fw::Dictionary::Watch): every change of a table or
// of a record in it, to any depth and through any reference to the record
// (an editor's, a list's), goes into the table's change journal, from which
// the save (StoredTable.h: it converts only the records changed), the
// sessions list (it redraws only their rows) and the free session keys
// (NewSessionKey) learn what changed, each at its own pace. So a write needs
// no call to tell them; replacing or emptying a table as a whole, or putting
// one record under two keys, makes each of them read the whole table once.
extern fw::DictionaryRef sessions;
// Group key ("0", "1", ...) to group record; as `sessions`.
extern fw::DictionaryRef groups;
// The "All Sessions" folder row of the sessions list is open.
extern bool AllSessionsExpanded;
// Launches still being watched (owned and used by the launcher).
extern std::vector<std::shared_ptr<TerminalAccess::TerminalInterface>> myTermInfos;
// Background and text colour of the session list (never changed at run time).
inline constexpr fw::Color BGColor = fw::Color::FromPacked(0x00FFFFFF);
inline constexpr fw::Color TXTColor = fw::Color::FromPacked(0x00000000);

// The pseudo-group key that stands for every session. Never a key of `groups`.
inline constexpr std::string_view kAllSessions = "All Sessions";

// --- Record keys --------------------------------------------------------------

namespace Keys {
// Session record.
inline constexpr std::string_view SessionLabel = "SessionLabel";
inline constexpr std::string_view Protocol = "Protocol";
inline constexpr std::string_view Address = "Address";
inline constexpr std::string_view Port = "Port";
inline constexpr std::string_view Login = "Login";
inline constexpr std::string_view AutoPassword = "AutoPassword";
inline constexpr std::string_view ToFront = "ToFront";
inline constexpr std::string_view TerminalSettingsSet = "TerminalSettingsSet";
inline constexpr std::string_view XPosition = "XPosition";
inline constexpr std::string_view YPosition = "YPosition";
inline constexpr std::string_view WPosition = "WPosition";
inline constexpr std::string_view HPosition = "HPosition";
inline constexpr std::string_view CustomCommand = "CustomCommand";
inline constexpr std::string_view FileDropCommand = "FileDropCommand";
inline constexpr std::string_view Forwarding = "Forwarding";
inline constexpr std::string_view Groups = "Groups";
// Group record (besides the four positions above).
inline constexpr std::string_view Label = "Label";
inline constexpr std::string_view Expanded = "Expanded";
inline constexpr std::string_view Tabbed = "Tabbed";
}  // namespace Keys

// --- Readers: convert on reading ---------------------------------------------

// A Boolean, or the text "True" or "False" (any letter case); nullopt for
// every other value (nil, other texts, numbers, objects).
std::optional<bool> ReadBoolean(const fw::Variant& value);
// An Int32 or Int64, or the decimal text of one: an optional "-" or "+" and
// one or more digits, nothing else (no blanks, no fraction), within the
// 64-bit range. nullopt for every other value, so "12px", "", "1.5", a
// Boolean or a too large number are rejected without an exception.
std::optional<std::int64_t> ReadInteger(const fw::Variant& value);
// Any value as text: a text unchanged, a Boolean "True"/"False", a number its
// decimal text, nil "". An object (a nested dictionary) gives "".
std::string ReadText(const fw::Variant& value);

// The Boolean keys of the records, each with what it means when a record
// lacks it or holds a value that ReadBoolean rejects (a text such as "1" or
// "yes", a number): the meaning a missing key has, so such a value reads the
// same everywhere. Every reader of a record's flag (the launcher, the session
// editor's check boxes, the sessions list's folders) goes through ReadFlag.
struct BooleanKey {
    std::string_view key;
    bool whenUnread;
};
inline constexpr BooleanKey kBooleanKeys[] = {
    {Keys::AutoPassword, false},
    {Keys::ToFront, true},
    {Keys::Expanded, false},
};
// What `value`, stored under `key`, means: ReadBoolean's answer, otherwise
// the key's `whenUnread` (false for a key not in kBooleanKeys). Keys match
// without regard to letter case.
bool ReadFlag(const fw::Variant& value, std::string_view key);
// The same for a record's entry: a missing key (or a null record) reads as
// the key's `whenUnread`.
bool ReadFlag(const fw::Dictionary* record, std::string_view key);
inline bool ReadFlag(const fw::DictionaryRef& record, std::string_view key) { return ReadFlag(record.get(), key); }

// A setting of the preferences window as on or off: ReadBoolean's answer, or
// a check box's state (0 unchecked is off; 1 checked and 2 mixed are on);
// nil and every other value are off. Every reader of a setting goes through it.
bool ReadSettingOn(const fw::Variant& value);

// The other readers on one entry of a record. A missing key (or a null
// record) gives nullopt or "" respectively.
std::optional<std::int64_t> ReadInteger(const fw::Dictionary* record, std::string_view key);
std::string ReadText(const fw::Dictionary* record, std::string_view key);
inline std::optional<std::int64_t> ReadInteger(const fw::DictionaryRef& record, std::string_view key) {
    return ReadInteger(record.get(), key);
}
inline std::string ReadText(const fw::DictionaryRef& record, std::string_view key) {
    return ReadText(record.get(), key);
}
// A session record's `Groups` dictionary to be read only, or null when it has
// none: read where it is kept (fw::Dictionary::Peek), so that reading a
// loaded record's memberships makes no copy of them.
const fw::Dictionary* ReadMemberships(const fw::Dictionary* record);

// The text a value is stored as: ReadText's result for texts, Booleans and
// numbers; throws fw::TypeMismatchException for an object (a value with no
// text form). Nested dictionaries are not passed here.
std::string StoredText(const fw::Variant& value);

// --- Keys ---------------------------------------------------------------------

// The smallest integer from `first` upward whose decimal text is not a key of
// `table`, as that text.
std::string SmallestFreeKey(const fw::Dictionary& table, std::int64_t first);
// A new session's key: the smallest free one from 1000 upward (for the
// session table, from its keys kept as it changes, without a pass over them).
std::string NewSessionKey(const fw::Dictionary& table);
// A new group's key: the smallest free one from 0 upward.
std::string NewGroupKey(const fw::Dictionary& table);

// --- Operations ---------------------------------------------------------------

// A new dictionary with the same keys; nested dictionaries are deep-copied (to
// any depth), every other value shared. A null source gives a new empty
// dictionary. A failure is reported ("Globals.Clone") and gives null.
fw::DictionaryRef Clone(const fw::DictionaryRef& source);
// Empties `target` and fills it as Clone would, keeping the target object
// (every holder of it sees the new content). A failure is reported
// ("Globals.Cloneto"); the target is left as far as the copy got. A null
// target is such a failure.
void Cloneto(const fw::DictionaryRef& source, const fw::DictionaryRef& target);
// Adds to `result` (not emptied first) every session of the group `groupKey`
// (kAllSessions: every session), session key to the table's own record. A
// session belongs to a group when its record's `Groups` is a dictionary
// holding the group key (compared as text, ignoring letter case). A failure
// (a session record that is not a dictionary, no `sessions` table) is
// reported ("Globals.GetSessionsForGroup"); the entries added so far stay.
void GetSessionsForGroup(std::string_view groupKey, fw::Dictionary& result);
// Removes from `memberships` (a session's `Groups`) every key that is not a
// key of `groups` (compared as text); the others keep their order.
void DropUnknownGroups(fw::Dictionary& memberships, const fw::Dictionary& groups);
// The check-box state of a stored `Tabbed` value: 1 checked (1), 2 mixed (2),
// every other value unchecked (0).
std::int64_t integerToCellState(std::int64_t value);

}  // namespace Globals
