#pragma once
// The window-state document: a window's control values as a dictionary, as
// a property-list-shaped XML document, kept in the preferences and restored
// by control name.
//
// Two dictionaries of a window (neither changes a control or the undo
// history):
//   - the simple dictionary, control name to one plain value (text, chosen
//     item's text, check state, slider value, radio selection), containers
//     nested under their titles: what the application reads its settings
//     from;
//   - the saved-values dictionary, control (or embedded container) to a
//     small dictionary of what puts the control back ("Value", "SelStart",
//     "SelLength", "Index"; a list box's "Rows" and "ListIndex"),
//     containers nested.
// A password field (a text field that hides its text) is in neither: its
// text is never read here, so it never reaches a document or the
// preferences, and a document that names one does not set it.
//
// The document's text: an XML declaration (version 1.0, UTF-8) followed by
// "<plist><dict>…</dict></plist>", no attributes and no white space between
// elements. A "dict" holds "key" elements each followed by its value element:
//   "string"   texts; dates and colours as their text forms
//   "integer"  integers (decimal)
//   "double"   doubles (shortest exact text)
//   "true"/"false"  Booleans (empty elements)
//   "dict"     nested dictionaries
//   "data"     byte blocks (fw::PropertyListData), Base64 on one line
//   "picturedata"  pictures, Base64 of their PNG encoding
//   "array"    arrays (fw::PropertyListArray), one item element per element
//   "Value"    anything else (nil, single, currency, a control, another
//              object): an empty element the reader passes over
// Texts are escaped as the property-list writer does (PropertyList.h): "&",
// "<", ">", a carriage return as "&#13;", and bytes XML cannot carry as
// characters U+10FE00 + byte, so every text reads back byte for byte. A
// document made only of dict, key, string, integer, true, false, data and
// array elements is also a property list.
//
// Reading (XMLDocToDict) is lenient where the format allows it (another
// top-level node before the root, a root "dict" without "plist", value
// elements of unknown names passed over, element names in any letter case,
// white space between elements) and refuses, with a clear error and no
// result, whatever is malformed: not well-formed XML (fw::XmlException),
// larger than kMaxDocumentSize, nested deeper than kMaxDocumentDepth, a dict
// whose children are not key/value pairs, a number, date, colour, Base64 or
// picture that does not read as one (fw::UnsupportedFormatException).
//
// Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"

namespace fw {
class Control;
class ListBox;
class Window;
}  // namespace fw

namespace undo {

inline constexpr std::size_t kMaxDocumentSize = std::size_t(32) << 20;  // 32 MiB
inline constexpr int kMaxDocumentDepth = 64;
// The preference key that an empty key stands for.
inline constexpr std::string_view kPreferenceWindowSettings = "PreferenceWindowSettings";
// Line length of the Base64 text of a styled text area's RTF.
inline constexpr std::size_t kBase64LineLength = 76;

// ---- the document ----

// The document text of a saved-values dictionary. Keys: a control gives its
// name, an embedded container its title (an empty title leaves the entry
// out), any other key its text form. NilObjectException for a null
// dictionary; a picture that cannot be encoded fails the write.
std::string XMLDictToDoc(const fw::DictionaryRef& dictionary);
// The dictionary of a document (text keys); null when the document has no
// "plist" or "dict" root, or a "plist" without a value. Throws as described
// at the top.
fw::DictionaryRef XMLDocToDict(std::string_view document);
// The elements of an array value (fw::PropertyListArray) as the writer
// writes them: dictionaries copied (nested dictionaries too), every other
// value shared. nullopt when the value is not an array or holds an object
// that is neither a dictionary, a byte block nor a picture.
std::optional<std::vector<fw::Variant>> XMLArrayVariantToVariantArray(const fw::Variant& array);

// ---- capturing ----

// The simple dictionary of a window or embedded container; null for a null
// window. Does not initialise the undo component.
fw::DictionaryRef SimpleDictionary(const std::shared_ptr<fw::Window>& window);
// The plain value of one control; nil for the kinds that have none.
fw::Variant DictGetSimpleState(const fw::Control& control);
// The saved-values dictionary of a window or embedded container (the undo
// component is initialised first); null for a null window.
fw::DictionaryRef XMLGetStateAsDict(const std::shared_ptr<fw::Window>& window);
// The saved values of one control; null when it has none (a password field,
// an unselected radio button, an ignored control, a kind without values).
fw::DictionaryRef XMLGetStateForSaving(const std::shared_ptr<fw::Control>& control);
// A list box's saved values: "Rows", one dictionary per row ("Tag" and
// "Picture" when set, "Cells": per column "Text", "Tag", "State" for a
// check-box cell, "Checked" for a check-box column), and "ListIndex".
fw::DictionaryRef ListBoxSavedValues(const fw::ListBox& listBox);
// The window's document: XMLDictToDoc of XMLGetStateAsDict.
std::string XMLFromWindow(const std::shared_ptr<fw::Window>& window);

// ---- restoring ----

// Gives the window the values of `document`, control by control, found by
// name (letter case ignored). The undo component's polling is paused for the
// restore and runs again afterwards (also when the restore fails). Without a
// document nothing changes. A document that does not read (XMLDocToDict
// throws) changes nothing and its error reaches the caller. A failure while
// one control's values are applied (a missing key, a value of the wrong
// kind) ends that control's restore only. With `clearUndos` the window's
// undo and redo history is dropped afterwards (not without a document).
void XMLToWindow(const std::shared_ptr<fw::Window>& window, const std::optional<std::string>& document,
                 bool clearUndos);
// The control or embedded container of `window` named `name`: the first
// control in the window's order, else an embedded container with that title.
std::shared_ptr<fw::Object> FindControlByName(const std::shared_ptr<fw::Window>& window, std::string_view name);

// ---- the preferences ----

// The document stored under `key` (empty: kPreferenceWindowSettings) in the
// application's preferences store (fw::PreferencesStore::Shared()), as the
// property-list XML of the stored value; nullopt when nothing is stored.
std::optional<std::string> GetPreferencesDoc(std::string_view key = {});
// Stores the document's property list under `key` and saves the
// preferences. Nothing happens for nullopt. A document that is not a
// property list (a "double", "picturedata" or "Value" element; not
// well-formed) is refused with fw::UnsupportedFormatException or
// fw::XmlException and the previous value stays; a failed save is an
// fw::IOException.
void SetPreferencesDoc(const std::optional<std::string>& document, std::string_view key = {});
// The preferences window's document (kPreferenceWindowSettings).
inline std::optional<std::string> PreferencesDoc() { return GetPreferencesDoc(); }
inline void setPreferencesDoc(const std::optional<std::string>& document) { SetPreferencesDoc(document); }

}  // namespace undo
