#pragma once
// Apple's XML property-list format (version 1.0), read and written.
//
// A property list maps to framework values like this:
//
//   <dict>             fw::Dictionary (text keys, document order kept)
//   <array>            fw::PropertyListArray
//   <string>           String
//   <integer>          Int64 (written from Int32 and Int64)
//   <real>             Double (written from Single, Double and Currency)
//   <true/> <false/>   Boolean
//   <date>             fw::Date, "YYYY-MM-DDTHH:MM:SSZ" (whole seconds; the
//                      date's fields are taken as UTC)
//   <data>             fw::PropertyListData (Base64 in the document)
//
// Nil, colours and other objects have no property-list form: writing them
// throws fw::TypeMismatchException. A dictionary key is written as its text.
//
// The written document is the one other property-list tools read: an XML
// declaration (version 1.0, UTF-8), the standard document type, <plist
// version="1.0">, one value, tab indentation and LF line ends. In texts "&",
// "<" and ">" are escaped and a carriage return is written as "&#13;" (so an
// XML reader gives it back instead of turning it into a line feed). What XML
// 1.0 cannot carry at all (control characters other than tab, line feed and
// carriage return, NUL included; bytes that are not well-formed UTF-8;
// U+FFFE and U+FFFF) is written as U+FFFD, so every written document stays
// readable by strict XML readers.
//
// The reader takes any well-formed property-list document: the root element
// "plist" (attributes and document type are not needed) holding one value;
// white space between elements is ignored, comments and processing
// instructions too. Element names are compared exactly.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dictionary.h"
#include "platform/Variant.h"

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

// The property list of the document `xml`.
// Throws fw::XmlException when the text is not well-formed XML: its
// ErrorNumber() is the line (1-based) where the parser stopped, its message
// names the line and the parser's description. Throws
// fw::UnsupportedFormatException when the XML is not a property list (another
// root element, an unknown element, a key without a value, a number that does
// not read as one, ...).
Variant ParsePropertyList(std::string_view xml);
// As ParsePropertyList; a root value other than a dictionary throws
// fw::UnsupportedFormatException.
DictionaryRef ParsePropertyListDictionary(std::string_view xml);

// The whole document of `value`; throws fw::TypeMismatchException for a value
// without a property-list form (anywhere inside it).
std::string WritePropertyList(const Variant& value);
std::string WritePropertyList(const Dictionary& dictionary);

// A copy of `value` in which every dictionary, array and data object is a new
// object (to any depth), checked on the way: throws fw::TypeMismatchException
// for a value without a property-list form, as the writer would.
Variant CopyPropertyListValue(const Variant& value);

// The line (1-based) of byte `offset` of `text`: one more than the number of
// line ends before it (LF, CR LF and a lone CR each count once).
int LineOfOffset(std::string_view text, std::size_t offset);

// Files.
//
// The whole content of `path`; fw::IOException when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);
// Replaces `path` with `bytes` so that a reader (or a crash at any moment)
// sees either the old file or the whole new one: writes `path` + ".new" in the
// same folder with `permissions`, flushes it to the disk, renames it over
// `path` and flushes the folder. fw::IOException on failure (the old file is
// then untouched and the temporary file removed). Not meant for two writers of
// the same path at once.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned permissions = 0644);
// The document of `dictionary`, written to `path` as WriteFileAtomically does
// (the session export file).
void WritePropertyListFile(const std::filesystem::path& path, const Dictionary& dictionary,
                           unsigned permissions = 0644);
// The dictionary stored in the property-list file `path`: the exceptions of
// ReadWholeFile and ParsePropertyListDictionary.
DictionaryRef ReadPropertyListFile(const std::filesystem::path& path);

}  // namespace fw
