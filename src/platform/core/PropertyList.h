#pragma once
// Apple's XML property-list format (version 1.0), read and written.
//
// A property list maps to framework values like this:
//
//   <dict>             fw::Dictionary (text keys, document order kept)
//   <array>            fw::PropertyListArray
//   <string>           String
//   <integer>          Int64 (written from Int32 and Int64); a value from
//                      2^63 to 2^64 - 1 (the format's unsigned range) as
//                      fw::PropertyListUnsigned, written back as the same
//                      integer
//   <real>             Double (written from Single, Double and Currency)
//   <true/> <false/>   Boolean
//   <date>             fw::Date, "YYYY-MM-DDTHH:MM:SSZ" (whole seconds; the
//                      date's fields are taken as UTC). The format's years
//                      are 1 to 9999: a date outside them is written as the
//                      nearest date inside them, with a notice naming it
//   <data>             fw::PropertyListData (Base64 in the document)
//
// Nil, colours and other objects have no property-list form: writing them
// throws fw::TypeMismatchException. A dictionary key is written as its text.
//
// The written document is the one other property-list tools read: an XML
// declaration (version 1.0, UTF-8), the standard document type, <plist
// version="1.0">, one value, tab indentation and LF line ends. In texts "&",
// "<" and ">" are escaped and a carriage return is written as "&#13;" (so an
// XML reader gives it back instead of turning it into a line feed).
//
// Bytes XML 1.0 cannot carry at all (control characters other than tab, line
// feed and carriage return, NUL included; bytes that are not well-formed
// UTF-8; the bytes of U+FFFE and U+FFFF) are written one by one as characters
// of the private-use block U+10FE00..U+10FEFF: byte b becomes U+10FE00 + b.
// A character of that block in the text itself is written as its four bytes
// in the same way, unless it stands for a byte the writer never escapes (a
// printable ASCII character, tab, line feed or carriage return): such a
// character is written as it is. The reader turns a run of these characters
// back into bytes only where the writer can have written it (a control byte;
// a byte that, with the bytes after it in the run, is not well-formed UTF-8;
// the four bytes of a character of the block); every other character of the
// block (one another program wrote) stays as it is. So every written document
// stays readable by strict XML readers, every text, keys included, reads back
// byte for byte (two keys that differ only in such bytes stay two keys), and
// a text another program wrote reads as written unless it holds a character
// of the block that the writer could have written for a byte.
//
// The reader takes any well-formed property-list document: the root element
// "plist" (attributes and document type are not needed) holding one value;
// white space between elements is ignored, comments and processing
// instructions too. Element names are compared exactly.
//
// Dictionary keys match without regard to letter case (fw::Dictionary), so a
// document can hold keys that one dictionary cannot keep apart ("Web" and
// "web", or two keys that differ only in bytes that are not UTF-8). The reader
// loses none of them: a key that matches one read before it in the same
// dictionary is stored under a free key made of the key and " (2)", " (3)",
// ..., and the caller can learn of every such renaming
// (PropertyListRenamedKey) to tell the user.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"

namespace fw {

// The array of a property list: its values in order.
class PropertyListArray : public Object {
public:
    PropertyListArray() = default;
    explicit PropertyListArray(std::vector<Variant> values) : Values(std::move(values)) {}
    std::string ClassName() const override { return "PropertyListArray"; }

    std::vector<Variant> Values;
};
using PropertyListArrayRef = std::shared_ptr<PropertyListArray>;

// The bytes of a property list's <data> value.
class PropertyListData : public Object {
public:
    PropertyListData() = default;
    explicit PropertyListData(std::string bytes) : Bytes(std::move(bytes)) {}
    std::string ClassName() const override { return "PropertyListData"; }

    std::string Bytes;
};
using PropertyListDataRef = std::shared_ptr<PropertyListData>;

// Containers nested deeper than this are refused by the reader and the writer
// (a cyclic dictionary meets this limit too).
inline constexpr int kPropertyListMaxDepth = 256;

// A dictionary key the reader stored under another name, because the
// dictionary already held a key that matches it.
struct PropertyListRenamedKey {
    std::string original;  // the key as the document spells it
    std::string kept;      // the free key it was stored under
};
using PropertyListRenamedKeys = std::vector<PropertyListRenamedKey>;

// A value inside a dictionary or array that the reader could not read (an
// integer beyond the format's 64-bit ranges, a real, date or data that does
// not read as one) and left out.
struct PropertyListSkippedValue {
    std::vector<std::string> path;  // keys (and "[n]" for item n of an array) from the root to the value
    std::string reason;
};

// What the reader changed while reading: when a caller passes these, a value
// that cannot be read is left out and listed instead of refusing the whole
// document.
struct PropertyListReadNotes {
    PropertyListRenamedKeys renamed;
    std::vector<PropertyListSkippedValue> skipped;
};

// An integer of the format's unsigned range above Int64's (2^63 .. 2^64 - 1).
class PropertyListUnsigned : public Object {
public:
    explicit PropertyListUnsigned(std::uint64_t value) : Value(value) {}
    std::string ClassName() const override { return "PropertyListUnsigned"; }
    std::string Text() const { return std::to_string(Value); }

    std::uint64_t Value;
};

// The text of a property list's number value that is not a Variant number
// (PropertyListUnsigned); nullopt for any other value.
std::optional<std::string> PropertyListNumberText(const Variant& value);

// A value's path for a message: its keys quoted (as PrintableText), joined
// by " / ".
std::string PropertyListPathText(const std::vector<std::string>& path);

// `text` for a message: control characters and bytes that are not
// well-formed UTF-8 shown as \xNN.
std::string PrintableText(std::string_view text);

// The first bytes of a binary property list.
inline constexpr std::string_view kBinaryPropertyListMagic = "bplist";

// The property list of the document `xml`.
// Throws fw::XmlException when the text is not well-formed XML: its
// ErrorNumber() is the line (1-based) where the parser stopped, its message
// names the line and the parser's description. Throws
// fw::UnsupportedFormatException when the XML is not a property list (another
// root element, an unknown element, a key without a value, a number that does
// not read as one, ...) or the text is a binary property list (the message
// says so and how to convert it).
Variant ParsePropertyList(std::string_view xml);
// As ParsePropertyList; a root value other than a dictionary throws
// fw::UnsupportedFormatException.
DictionaryRef ParsePropertyListDictionary(std::string_view xml);
// The same, telling in `notes` (when not null) every key the reader renamed
// and every value it left out (see PropertyListReadNotes).
Variant ParsePropertyList(std::string_view xml, PropertyListReadNotes* notes);
DictionaryRef ParsePropertyListDictionary(std::string_view xml, PropertyListReadNotes* notes);
// The two roads ParsePropertyList takes (for tests): first the pull reader
// (XmlPullReader.h), which reads the plain form of a document in one pass
// and builds the values as the elements come, without a document; nullopt
// (and `notes` untouched) when it leaves the text to the second road, a
// whole pugixml document, which reads every other text and explains every
// error. Both give the same values and notes for a text both read.
std::optional<Variant> ParsePropertyListStreaming(std::string_view xml, PropertyListReadNotes* notes);
Variant ParsePropertyListDocument(std::string_view xml, PropertyListReadNotes* notes);
// As ParsePropertyListDictionary, parsing inside `buffer` itself instead of a
// copy of it (the parser rewrites it: its content is unspecified afterwards).
// An XML error's line may be counted on the rewritten text.
DictionaryRef ParsePropertyListDictionaryInPlace(std::string& buffer, PropertyListReadNotes* notes = nullptr);

// The whole document of `value`; throws fw::TypeMismatchException for a value
// without a property-list form (anywhere inside it).
std::string WritePropertyList(const Variant& value);

// A text as a property list writes it inside an element: markup characters
// as entities, CR as "&#13;", and bytes XML cannot carry (control bytes,
// broken UTF-8) as the characters U+10FE00 + byte, so any byte string reads
// back as it was. For other XML documents that keep texts the same way.
void AppendPropertyListText(std::string& out, std::string_view text);
// An element's text read back: those characters turned into their bytes again.
std::string PropertyListTextBytes(std::string text);
std::string WritePropertyList(const Dictionary& dictionary);
// The same, telling nobody: what the user would be told (dates written as
// the nearest date the format holds) goes to `notice` (empty when nothing),
// for a writer that runs off the main thread and tells it there.
std::string WritePropertyList(const Dictionary& dictionary, std::string& notice);
// Where a document goes a piece at a time (a file being written).
using PropertyListSink = std::function<void(std::string_view)>;
// The same document handed to `sink` as it is made, a piece of about a MiB
// at a time, so that writing it takes that much memory rather than the
// document's size; what the user would be told goes to `notice`.
void WritePropertyList(const Dictionary& dictionary, const PropertyListSink& sink, std::string& notice);

// A copy of `value` in which every dictionary, array and data object is a new
// object (to any depth), checked on the way: throws fw::TypeMismatchException
// for a value without a property-list form, as the writer would.
Variant CopyPropertyListValue(const Variant& value);
// Checks `value` as CopyPropertyListValue does, copying nothing: throws
// fw::TypeMismatchException for a value without a property-list form.
void CheckPropertyListValue(const Variant& value);

// The line (1-based) of byte `offset` of `text`: one more than the number of
// line ends before it (LF, CR LF and a lone CR each count once).
int LineOfOffset(std::string_view text, std::size_t offset);

// Files.
//
// The files read here are the application's own small documents; a file
// larger than this is refused rather than read into memory.
inline constexpr std::size_t kReadFileSizeLimit = std::size_t(64) << 20;  // 64 MiB

// The whole content of the regular file `path` (a link to one is followed).
// fw::IOException when it cannot be read: its ErrorNumber() is the system's
// error code, ENOENT when there is no file, EINVAL when `path` is not a
// regular file (a folder, a FIFO, a device: nothing is read from it and a
// FIFO never blocks), EFBIG when the file holds more than `limit` bytes.
// Takes about the file's size in memory, once.
std::string ReadWholeFile(const std::filesystem::path& path, std::size_t limit = kReadFileSizeLimit);
// Replaces `path` with `bytes` so that a reader (or a crash at any moment)
// sees either the old file or the whole new one: writes a new temporary file
// in the same folder, named `path` + kAtomicWriteTemporarySuffix + six
// characters and created exclusively (no other file is touched), with
// `permissions`, flushes it to the disk, renames it over `path` and flushes
// the folder. fw::IOException on failure (the old file is then untouched and
// the temporary file removed). Not meant for two writers of the same path at
// once.
inline constexpr std::string_view kAtomicWriteTemporarySuffix = ".new-";
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned permissions = 0644);
// The same with the bytes handed over as `write` makes them (it calls the sink
// it is given with each piece). Whatever `write` throws leaves the old file
// untouched (the temporary file removed) and is thrown on.
void WriteFileAtomically(const std::filesystem::path& path, const std::function<void(const PropertyListSink&)>& write,
                         unsigned permissions = 0644);
// The document of `dictionary`, written to `path` as WriteFileAtomically does
// (the session export file), as it is made (WritePropertyList with a sink).
void WritePropertyListFile(const std::filesystem::path& path, const Dictionary& dictionary,
                           unsigned permissions = 0644);
// The dictionary stored in the property-list file `path`: the exceptions of
// ReadWholeFile and ParsePropertyListDictionary. A file the pull reader reads
// is read in one pass, a piece at a time, so the memory it takes is about
// the result's; any other file (a damaged one too) is read whole and parsed
// in place, taking the file's content once plus the parsed document and the
// result. What the reader changed goes to `notes` (when not null).
DictionaryRef ReadPropertyListFile(const std::filesystem::path& path);
DictionaryRef ReadPropertyListFile(const std::filesystem::path& path, PropertyListReadNotes* notes,
                                   std::size_t limit = kReadFileSizeLimit);
// The entries of the dictionary stored in the property-list file `path`, in
// the document's order, read as ReadPropertyListFile reads the file (its
// exceptions too) without making the dictionary: for a caller that takes the
// entries one by one (an import of many records). Each key is as the
// document spells it, so two of them may match (where the dictionary keeps
// the later one under a free key).
std::vector<Dictionary::Entry> ReadPropertyListFileEntries(const std::filesystem::path& path,
                                                           std::size_t limit = kReadFileSizeLimit);

}  // namespace fw
