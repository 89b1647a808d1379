// The data store's XML form: writing rows as a "TableData" document and cells
// as a "cels" document, reading a "TableData" document back, and copying rows
// into another store through the cells' XML form.
//
// Typed values are elements named after the value's type ("Integer", "Int64",
// "Single", "Double", "Currency", "Date", "String", "Boolean", "Color")
// holding the value's standard text (platform/Variant.h): integers in
// decimal, Single and Double as the shortest text that reads back as the
// same number ("INF", "-INF", "NAN"), Currency with four decimals, dates as
// "YYYY-MM-DD HH:MM:SS" with the shortest exact fraction (seconds from
// 1904-01-01 00:00:00, no time zone), "True"/"False", colours "&hAARRGGBB".
// Every value of these kinds survives a write and a read unchanged (an
// "Integer" reads back as an Int64 of the same value).
//
// Writing, decisions:
// - A value, tag or option of a kind without a type name (an object) is not
//   written: no "Value", "Tag" or option element is made for it. A format
//   entry whose key is not an XML name is left out; a format entry whose
//   value has no type name is written as an empty key element, which reads
//   back as nil.
// - Pictures are the bytes of the store's picture codec (PNG for the grid's
//   pictures) in base64, broken into lines of 76 characters by line feeds;
//   without a codec no "Picture" is written or read.
// - A "Parent" is written only when the parent is a listed row.
// - Password cells (CellType::Password) are written as stored: masking is the business
//   of the view's clipboard and drag code.
//
// Reading, decisions:
// - The whole document is checked before the store is touched: the column
//   map against the columns (every entry a position of the columns, each
//   column's Index naming the map entry that holds its position), and every
//   "Parent" against the rows as they stand when its row is read (not the
//   row itself). A document that fails is rejected
//   with fw::OutOfBoundsException (an index outside the rows or columns) or
//   fw::InvalidArgumentException (a row made its own parent, a column map
//   that does not match the columns), and the store, its selection included,
//   is left as it was. What can still fail afterwards is the memory and the
//   host views' own handlers of the notifications that adding columns sends.
// - The rows are placed first, as one block: appended, inserted at insertAt,
//   or, while CurrentParent names a row, after that row's last descendant;
//   then each row's attributes are applied in document order. In a block
//   inserted at insertAt, a "Parent" is the index that its row's parent had
//   when that row was read (the rows of the document read before it
//   included), as the format says. In appended rows (at the end or under
//   the current parent) a "Parent" counts from the document's first row and
//   names one of the document's rows before its own, so an appended tree is
//   linked among its own rows and never to the store's earlier rows.
//   Re-linking a row does not move it.
// - Under a set row count the store keeps no rows, so the document's rows
//   are not read (its columns are).
// - Typed value names, "True" of "Checked" and the elements' names are
//   compared exactly. A typed value whose text is not a valid text of its
//   kind reads as nil. A "Label" without text gives an empty heading. Text
//   and comment nodes among a "Format" element's children are skipped. A
//   "Picture" whose data the codec does not take leaves the row without a picture.
// - Heights are read within the 32-bit range (a larger number counts as the
//   nearest 32-bit limit), so that no sum of a store's heights overflows.
//
// The same document can be written straight as text (WriteXML) and read from
// text (ReadXML) without building it: the writer makes the bytes pugixml would
// save, the reader walks the text with the pull reader
// (platform/core/XmlPullReader.h), holding one row's subtree at a time. A
// text whose rows replace the store's (one "TableData", its "Columns" with
// "Column"s before its "Rows", read at the end) is read once, into a new store
// that takes the place of the store's rows when the whole text has been read;
// any other text, and one that fails on that road, is walked twice, once to
// check the whole document and take each row's plan, once to apply it. Both
// roads share the code that writes and reads each element, over pugixml nodes
// or the reader's light nodes.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <ostream>
#include <type_traits>

#include <sys/mman.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <pugixml.hpp>

#include "grid/store/DataSourceData.h"
#include "grid/store/DataSourceHost.h"
#include "grid/store/InOrderWorkers.h"
#include "grid/store/XmlRowChunks.h"
#include "platform/core/Errors.h"
#include "platform/core/XmlPullReader.h"

namespace ZarvoDataView::Internal {

using fw::XmlLightNode;
using fw::XmlLightTree;
using fw::XmlPullReader;

namespace {

// The element name of a value's type; null for a kind without one.
const char* TypeElementName(fw::VarType type) {
    switch (type) {
        case fw::VarType::Int32:
            return "Integer";
        case fw::VarType::Int64:
            return "Int64";
        case fw::VarType::Single:
            return "Single";
        case fw::VarType::Double:
            return "Double";
        case fw::VarType::Currency:
            return "Currency";
        case fw::VarType::Date:
            return "Date";
        case fw::VarType::String:
            return "String";
        case fw::VarType::Boolean:
            return "Boolean";
        case fw::VarType::Color:
            return "Color";
        default:
            return nullptr;
    }
}

// Whether the text `name` is exactly `literal` (compared up to the first
// difference, so a shorter name is never read past its end).
template <std::size_t N>
inline bool NameIs(const char* name, const char (&literal)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (name[i] != literal[i]) return false;
    }
    return true;
}

// The type named by a typed value element (exact spelling), or none.
std::optional<fw::VarType> TypeOfElementName(const char* name) {
    switch (name[0]) {
        case 'I':
            if (NameIs(name, "Integer")) return fw::VarType::Int32;
            if (NameIs(name, "Int64")) return fw::VarType::Int64;
            break;
        case 'S':
            if (NameIs(name, "String")) return fw::VarType::String;
            if (NameIs(name, "Single")) return fw::VarType::Single;
            break;
        case 'D':
            if (NameIs(name, "Double")) return fw::VarType::Double;
            if (NameIs(name, "Date")) return fw::VarType::Date;
            break;
        case 'C':
            if (NameIs(name, "Currency")) return fw::VarType::Currency;
            if (NameIs(name, "Color")) return fw::VarType::Color;
            break;
        case 'B':
            if (NameIs(name, "Boolean")) return fw::VarType::Boolean;
            break;
        default:
            break;
    }
    return std::nullopt;
}

// ---- Writing: the document built as nodes or written as text ---------------------------

// Builds the elements under a pugixml node.
class DomOut {
public:
    explicit DomOut(pugi::xml_node parent) { stack_.push_back(parent); }
    void Open(const char* name) { stack_.push_back(stack_.back().append_child(name)); }
    void Attribute(const char* name, const char* value) { stack_.back().append_attribute(name).set_value(value); }
    void Attribute(const char* name, std::int64_t value) {
        stack_.back().append_attribute(name).set_value(static_cast<long long>(value));
    }
    void Text(std::string_view text) { stack_.back().append_child(pugi::node_pcdata).set_value(text.data(), text.size()); }
    void Close() { stack_.pop_back(); }

private:
    std::vector<pugi::xml_node> stack_;
};

// Writes the elements as text, byte for byte as pugixml saves the same nodes
// with pugi::format_raw: an element without children as "<name/>", texts cut
// at a NUL byte, "&", "<" and ">" escaped in text, "&", "<" and the quote in
// attribute values, control characters as "&#NN;" (tab, LF and CR stand in
// text). The text goes to the stream in blocks, or, without a stream, stays
// in memory for Take.
class TextOut {
public:
    explicit TextOut(std::ostream& out) : out_(&out) { buffer_.reserve(kBlock + 256); }
    TextOut() = default;
    ~TextOut() = default;
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    void Open(const char* name) {
        EndStartTag();
        const std::string_view& open = names_.emplace_back(name);
        buffer_.push_back('<');
        buffer_.append(open);
        startOpen_ = true;
    }
    void Attribute(const char* name, const char* value) {
        buffer_.push_back(' ');
        buffer_.append(name);
        buffer_.append("=\"");
        Escape(value, true);
        buffer_.push_back('"');
    }
    void Attribute(const char* name, std::int64_t value) { Attribute(name, std::to_string(value).c_str()); }
    void Text(std::string_view text) {
        EndStartTag();
        if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
        Escape(text, false);
    }
    void Close() {
        if (startOpen_) {
            buffer_.append("/>");
            startOpen_ = false;
        } else {
            buffer_.append("</");
            buffer_.append(names_.back());
            buffer_.push_back('>');
        }
        names_.pop_back();
        if (out_ != nullptr && buffer_.size() >= kBlock) Flush();
    }
    void Raw(std::string_view text) { buffer_.append(text); }
    void Flush() {
        if (out_ == nullptr) return;
        out_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }
    // Ends the start tag of the element last opened, for content written
    // elsewhere (Append).
    void EndStartTag() {
        if (startOpen_) {
            buffer_.push_back('>');
            startOpen_ = false;
        }
    }
    // Text written by another TextOut, after this one's.
    void Append(std::string_view text) {
        Flush();
        if (out_ != nullptr) {
            out_->write(text.data(), static_cast<std::streamsize>(text.size()));
        } else {
            buffer_.append(text);
        }
    }
    // The text written so far (without a stream: all of it).
    std::string& Text() { return buffer_; }

private:
    static constexpr std::size_t kBlock = 1 << 16;

    static bool Special(unsigned char c, bool attribute) {
        if (c < 32) return attribute || (c != '\t' && c != '\n' && c != '\r');
        return c == '&' || c == '<' || (attribute ? c == '"' : c == '>');
    }
    void Escape(std::string_view text, bool attribute) {
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t run = i;
            while (run < text.size() && !Special(static_cast<unsigned char>(text[run]), attribute)) ++run;
            buffer_.append(text.data() + i, run - i);
            if (run >= text.size()) break;
            const auto c = static_cast<unsigned char>(text[run]);
            switch (c) {
                case '&':
                    buffer_.append("&amp;");
                    break;
                case '<':
                    buffer_.append("&lt;");
                    break;
                case '>':
                    buffer_.append("&gt;");
                    break;
                case '"':
                    buffer_.append("&quot;");
                    break;
                default: {
                    const char code[] = {'&', '#', static_cast<char>('0' + c / 10), static_cast<char>('0' + c % 10), ';'};
                    buffer_.append(code, sizeof code);
                    break;
                }
            }
            i = run + 1;
        }
    }
    void Escape(const char* text, bool attribute) { Escape(std::string_view(text), attribute); }

    std::ostream* out_ = nullptr;
    std::string buffer_;
    std::vector<std::string_view> names_;  // of the open elements, measured once
    bool startOpen_ = false;
};

// Writes the typed value element of `value`; false (nothing written) for a
// kind without a type name.
template <class Out>
bool WriteTypedValue(Out& out, const fw::Variant& value) {
    const char* name = TypeElementName(value.Type());
    if (name == nullptr) return false;
    out.Open(name);
    if (value.IsString()) {
        out.Text(value.TextView());
    } else {
        out.Text(value.ToString());
    }
    out.Close();
    return true;
}

// An element `name` holding the typed value, when the value has a type name.
template <class Out>
void WriteValueElement(Out& out, const char* name, const fw::Variant& value) {
    if (TypeElementName(value.Type()) == nullptr) return;
    out.Open(name);
    WriteTypedValue(out, value);
    out.Close();
}

// The same for a stored value: a text is written where it stands.
template <class Out>
void WriteValueElement(Out& out, const char* name, const StoredValue& value) {
    if (!value.IsString()) {
        WriteValueElement(out, name, value.ToVariant());
        return;
    }
    out.Open(name);
    out.Open(TypeElementName(fw::VarType::String));
    out.Text(value.TextView());
    out.Close();
    out.Close();
}

// Whether `name` can be an element name (the ASCII rules of XML names; any
// byte above 0x7F counts as a name character).
bool IsXmlName(std::string_view name) {
    if (name.empty()) return false;
    auto start = [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
    };
    auto rest = [&](unsigned char c) { return start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; };
    if (!start(static_cast<unsigned char>(name[0]))) return false;
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (!rest(static_cast<unsigned char>(name[i]))) return false;
    }
    // Names beginning with "xml" in any case are reserved.
    return !(name.size() >= 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l');
}

template <class Out>
void WriteFormat(Out& out, const fw::Dictionary& format) {
    out.Open("Format");
    for (const fw::Dictionary::Entry& entry : format) {
        const std::string key = entry.key.ToString();
        if (!IsXmlName(key)) continue;
        out.Open(key.c_str());
        WriteTypedValue(out, entry.value);
        out.Close();
    }
    out.Close();
}

// The bytes in base64, broken into lines of 76 characters by line feeds.
std::string Base64Lines(const std::string& bytes) {
    const QByteArray base64 = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64();
    std::string text;
    text.reserve(static_cast<std::size_t>(base64.size()) + static_cast<std::size_t>(base64.size()) / 76 + 1);
    for (qsizetype i = 0; i < base64.size(); i += 76) {
        if (i > 0) text.push_back('\n');
        text.append(base64.constData() + i, static_cast<std::size_t>(std::min<qsizetype>(76, base64.size() - i)));
    }
    return text;
}

fw::ObjectRef PictureFromBase64(const RowPictureCodec& codec, const char* text) {
    const QByteArray data = QByteArray::fromBase64(QByteArray(text));
    if (data.isEmpty()) return nullptr;
    try {
        return codec.Decode(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    } catch (const fw::RuntimeException&) {
        return nullptr;  // larger than a picture may be
    }
}

std::shared_ptr<const RowPictureCodec>& DefaultCodec() {
    static std::shared_ptr<const RowPictureCodec> codec;
    return codec;
}

// ---- Reading helpers (over pugixml nodes and light nodes alike) ----------------------

template <class Node>
bool Present(const Node& element, const char* name) {
    return element.attribute(name).value()[0] != '\0';
}

// A whole number attribute: the leading decimal number of the text,
// truncated toward zero (0 without one).
std::int64_t WholeNumber(const char* text) {
    // Plain decimal integers of up to 15 digits, the form the writer uses,
    // are read directly (a double holds them exactly, so Val agrees).
    const bool negative = text[0] == '-';
    std::int64_t whole = 0;
    int digits = 0;
    for (const char* p = text + (negative ? 1 : 0);; ++p) {
        if (*p >= '0' && *p <= '9' && digits < 15) {
            whole = whole * 10 + (*p - '0');
            ++digits;
        } else if (*p == '\0' && digits > 0) {
            return negative ? -whole : whole;
        } else {
            break;
        }
    }
    const double v = fw::Val(text);
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// A height read from a document, within the 32-bit range: no sum of a
// store's heights can then overflow.
std::int64_t HeightNumber(const char* text) {
    return std::clamp<std::int64_t>(WholeNumber(text), std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
}

template <class Node>
std::optional<std::int64_t> NumberAttribute(const Node& element, const char* name) {
    const char* text = element.attribute(name).value();
    if (text[0] == '\0') return std::nullopt;
    return WholeNumber(text);
}

// The child element `name` when there is exactly one, else a null node.
template <class Node>
Node OnlyChild(const Node& element, const char* name) {
    Node found;
    for (Node child = element.child(name); child; child = child.next_sibling(name)) {
        if (found) return {};
        found = child;
    }
    return found;
}

}  // namespace

namespace store {

// What the reader takes of a document before it changes the store, and what
// its checks decide.
struct XmlPlan {
    struct Row {
        std::int64_t height = 0;
        std::int64_t parent = 0;  // the parent's final row index
        bool hasHeight = false;
        bool hasParent = false;
        bool folder = false;
        bool group = false;
        bool hidden = false;
    };
    enum class Placement { Skip, Block, Append, AppendWithText, UnderParent };

    bool hasColumns = false;
    std::vector<std::int64_t> columnIndexes;  // each "Column"'s Index (its position when it has none)
    std::size_t itemCount = 0;                // "Item" elements of the column maps
    std::vector<std::int64_t> itemIndexes;    // the Index of those that have one
    std::vector<Row> rows;
    // Decided by CheckXmlPlan:
    std::vector<std::int64_t> newMap;
    bool replaceColumns = false;
    bool replaceMap = false;
    Placement placement = Placement::Skip;
    std::int64_t start = 0;  // index of the document's first row
};

}  // namespace store

namespace {

template <class Node>
XmlPlan::Row RowPlanOf(const Node& row) {
    XmlPlan::Row plan;
    for (auto a = row.first_attribute(); a; a = a.next_attribute()) {
        const char* value = a.value();
        if (value[0] == '\0') continue;  // an empty attribute counts as absent
        const char* name = a.name();
        if (NameIs(name, "Folder")) {
            plan.folder = true;
        } else if (NameIs(name, "Group")) {
            plan.group = true;
        } else if (NameIs(name, "Hidden")) {
            plan.hidden = true;
        } else if (NameIs(name, "Height")) {
            plan.height = HeightNumber(value);
            plan.hasHeight = true;
        } else if (NameIs(name, "Parent")) {
            plan.parent = WholeNumber(value);
            plan.hasParent = true;
        }
    }
    return plan;
}

// Takes what the plan needs of a "Columns" element; `columnNode(c)` keeps each
// "Column" for the columns' second reading.
template <class Node, class KeepColumn>
void GatherColumns(const Node& cols, XmlPlan& plan, KeepColumn keepColumn) {
    plan.hasColumns = true;
    for (Node c = cols.child("Column"); c; c = c.next_sibling("Column")) {
        const auto index = NumberAttribute(c, "Index");
        plan.columnIndexes.push_back(index ? *index : static_cast<std::int64_t>(plan.columnIndexes.size()));
        keepColumn(c);
    }
    for (Node map = cols.child("ColumnMap"); map; map = map.next_sibling("ColumnMap")) {
        for (Node item = map.child("Item"); item; item = item.next_sibling("Item")) {
            ++plan.itemCount;
            if (const auto index = NumberAttribute(item, "Index")) plan.itemIndexes.push_back(*index);
        }
    }
}

}  // namespace

// ---- Row pictures ----------------------------------------------------------------------

std::shared_ptr<const RowPictureCodec> DataSource::DefaultPictureCodec() { return DefaultCodec(); }

void DataSource::setDefaultPictureCodec(std::shared_ptr<const RowPictureCodec> codec) {
    DefaultCodec() = std::move(codec);
}

// ---- Type names and typed values -------------------------------------------------------

std::string DataSource::VarTypeString(const fw::Variant& value) {
    const char* name = TypeElementName(value.Type());
    return name != nullptr ? std::string(name) : std::string();
}

namespace {

// The text of a typed value element that is a "String" with content; null
// for every other element.
template <class Node>
const char* StringText(const Node& element) {
    if (!element) return nullptr;
    const Node first = element.first_child();
    if (!first) return nullptr;
    const std::optional<fw::VarType> type = TypeOfElementName(element.name());
    return type && *type == fw::VarType::String ? first.value() : nullptr;
}

}  // namespace

template <class Node>
fw::Variant DataSource::VarFromNode(const Node& element) {
    if (const char* text = StringText(element)) return fw::Variant(std::string_view(text));
    if (!element) return {};
    const Node first = element.first_child();
    if (!first) return {};
    const std::optional<fw::VarType> type = TypeOfElementName(element.name());
    if (!type) return {};
    const char* text = first.value();
    // "Integer" reads back as a 64-bit integer.
    const fw::VarType kind = *type == fw::VarType::Int32 ? fw::VarType::Int64 : *type;
    std::optional<fw::Variant> value = fw::Variant::FromString(text, kind);
    return value ? std::move(*value) : fw::Variant();
}

fw::Variant DataSource::VarFromXml(const pugi::xml_node& element) { return VarFromNode(element); }

// ---- Writing ---------------------------------------------------------------------

template <class Out>
void DataSource::WriteCell(Out& out, std::int64_t row, std::int64_t column, bool withPosition) const {
    out.Open("Cell");
    if (CellCheck(row, column)) out.Attribute("Checked", "True");
    if (withPosition) {
        out.Attribute("row", row);
        out.Attribute("column", column);
    }
    if (const std::int64_t type = CellType(row, column); type != 0) out.Attribute("Type", type);
    if (const std::int64_t height = CellHeight(row, column); height != RowHeight(row)) out.Attribute("Height", height);
    fw::Variant value = CellValue(row, column, fw::Variant());
    if (value.IsNil()) {
        std::string text = CellText(row, column);
        if (!text.empty()) value = fw::Variant(text);
    }
    if (!value.IsNil()) WriteValueElement(out, "Value", value);
    if (const fw::Variant tag = CellTag(row, column); !tag.IsNil()) WriteValueElement(out, "Tag", tag);
    if (const fw::DictionaryRef format = CellFormat(row, column)) WriteFormat(out, *format);
    out.Close();
}

pugi::xml_node DataSource::CellToXML(pugi::xml_node parent, std::int64_t row, std::int64_t column,
                                     bool withPosition) const {
    if (!parent) throw fw::NilObjectException("No XML node for the cell");
    DomOut out(parent);
    WriteCell(out, row, column, withPosition);
    return parent.last_child();
}

std::vector<std::int64_t> DataSource::RowsToWrite(const std::vector<std::int64_t>& rowIndexes, bool withHierarchy) const {
    std::vector<std::int64_t> rows = rowIndexes;
    if (rows.empty()) {
        rows.resize(ListedCount());
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::int64_t>(i);
    }
    // With tree links every row must be listed (its ID is looked up).
    if (withHierarchy) {
        for (const std::int64_t r : rows) {
            if (!InRowRange(r)) throw fw::OutOfBoundsException("Row index out of bounds");
        }
    }
    return rows;
}

template <class Out>
void DataSource::WriteTable(Out& out, const std::vector<std::int64_t>& rows, bool withColumns, bool withHierarchy,
                            bool withPictures, bool withHidden) const {
    const std::vector<ListColumnRef>& columns = Columns();
    const std::size_t columnCount = columns.size();
    if (withColumns) {
        for (std::size_t i = 0; i < columnCount; ++i) {
            if (i >= ColumnMap().size()) throw fw::OutOfBoundsException("The column map has no entry for a column");
        }
    }

    out.Open("TableData");
    if (withColumns) {
        // The column map first, then the columns (as the document has them).
        out.Open("Columns");
        out.Open("ColumnMap");
        for (std::size_t i = 0; i < columnCount; ++i) {
            out.Open("Item");
            out.Attribute("Index", ColumnMap()[i]);
            out.Close();
        }
        out.Close();
        for (std::size_t i = 0; i < columnCount; ++i) {
            const ListColumn& record = *columns[i];
            out.Open("Column");
            out.Attribute("Type", record.Type);
            out.Attribute("WidthExpression", record.WidthExpression.c_str());
            out.Attribute("Index", record.Index);
            if (record.Hidden) out.Attribute("Hidden", "True");
            out.Open("Label");
            out.Text(record.Heading);
            out.Close();
            if (!record.Tag.IsNil()) WriteValueElement(out, "Tag", record.Tag);
            if (const OptionListRef& list = record.OptionList) {
                out.Open("OptionList");
                out.Open("Options");
                for (const fw::Variant& option : *list->Options) WriteTypedValue(out, option);
                out.Close();
                out.Close();
                out.Open("DefaultIndex");
                out.Text(std::to_string(list->Index));
                out.Close();
            }
            out.Close();
        }
        out.Close();
    }

    out.Open("Rows");
    const bool valuesReadable = d_->mcount == -1;
    const bool cellHeights = hasCellHeights();
    // One row; `askText`: a cell without a value asks CellText for its text
    // (which gives one only for a date, a pop-up or a row-number cell).
    const auto writeRow = [&](auto& o, std::int64_t r, bool askText) {
        o.Open("Row");
        if (const std::int64_t height = RowHeight(r); height != DefaultRowHeight()) o.Attribute("Height", height);
        if (withHierarchy && d_->slots_[SlotAt(r)].parent != 0) {
            if (const std::int64_t parent = RowParent(r); parent >= 0) o.Attribute("Parent", parent);
        }
        if (isFolder(r)) o.Attribute("Folder", "True");
        if (isGroup(r)) o.Attribute("Group", "True");
        if (withHidden && RowHidden(r, false)) o.Attribute("Hidden", "True");
        if (withPictures && d_->pictureCodec_) {
            if (const fw::ObjectRef picture = RowPicture(r)) {
                if (const std::string bytes = d_->pictureCodec_->Encode(*picture); !bytes.empty()) {
                    o.Open("Picture");
                    o.Text(Base64Lines(bytes));
                    o.Close();
                }
            }
        }
        if (const fw::Variant tag = RowTag(r); !tag.IsNil()) WriteValueElement(o, "Tag", tag);

        if (!valuesReadable || !InRowRange(r)) {
            for (std::size_t k = 0; k < columnCount; ++k) WriteCell(o, r, static_cast<std::int64_t>(k), false);
        } else {
            // The cells of a listed row, read straight from the maps (the same
            // answers as WriteCell, without a range check and key per getter).
            const std::uint32_t slot = SlotAt(r);
            const std::uint32_t id = EnsureID(slot);
            for (std::size_t k = 0; k < columnCount; ++k) {
                const ListColumn& record = *columns[k];
                const std::uint64_t key = KeyOf(id, record.ID);
                const auto column = static_cast<std::int64_t>(k);
                o.Open("Cell");
                if (!d_->cellAttributes_.states.empty()) {
                    const auto it = d_->cellAttributes_.states.find(key);
                    if (it != d_->cellAttributes_.states.end() && it->second == 1) o.Attribute("Checked", "True");
                }
                std::int64_t type = record.Type;
                if (!d_->cellAttributes_.types.empty()) {
                    if (const auto it = d_->cellAttributes_.types.find(key); it != d_->cellAttributes_.types.end()) type = it->second;
                }
                if (type != 0) o.Attribute("Type", type);
                if (cellHeights) {
                    if (const std::int64_t height = CellHeight(r, column); height != RowHeight(r)) o.Attribute("Height", height);
                }
                if (const StoredValue value = FindValue(slot, record.ID)) {
                    WriteValueElement(o, "Value", value);
                } else if (askText) {
                    if (std::string text = CellText(r, column); !text.empty()) WriteValueElement(o, "Value", fw::Variant(text));
                }
                if (const fw::Variant tag = CellTagOfSlot(slot, record.ID); !tag.IsNil()) WriteValueElement(o, "Tag", tag);
                if (!d_->cellAttributes_.formats.empty()) {
                    const auto it = d_->cellAttributes_.formats.find(key);
                    if (it != d_->cellAttributes_.formats.end() && it->second) WriteFormat(o, *it->second);
                }
                o.Close();
            }
        }
        o.Close();
    };
    bool written = false;
    if constexpr (std::is_same_v<Out, TextOut>) {
        if (RowsWritableAlongside(rows, withPictures)) {
            // Many rows: written by worker threads a block at a time, each
            // block's text handed on here in order.
            constexpr std::size_t kBlockRows = 8192;
            const std::size_t blocks = (rows.size() + kBlockRows - 1) / kBlockRows;
            out.EndStartTag();
            InOrderWorkers<TextOut> texts(blocks, [&](std::size_t b, TextOut& text) {
                text.Text().clear();
                const std::size_t end = std::min(rows.size(), (b + 1) * kBlockRows);
                for (std::size_t i = b * kBlockRows; i < end; ++i) writeRow(text, rows[i], false);
            });
            while (TextOut* text = texts.Next()) out.Append(text->Text());
            if (columnCount > 0) d_->LastQueriedRow = rows.back();
            written = true;
        }
    }
    if (!written) {
        for (const std::int64_t r : rows) {
            writeRow(out, r, true);
            if (columnCount > 0 && valuesReadable && InRowRange(r)) d_->LastQueriedRow = r;
        }
    }
    out.Close();
    out.Close();
}

bool DataSource::RowsWritableAlongside(const std::vector<std::int64_t>& rows, bool withPictures) const {
    // Worth the threads; the rows listed, their values read from the columns.
    constexpr std::size_t kMinRows = 65536;
    if (rows.size() < kMinRows || InOrderWorkers<TextOut>::WorkerCount() == 0 || d_->mcount != -1) return false;
    for (const std::int64_t r : rows) {
        if (!InRowRange(r)) return false;
    }
    // Only what the workers can read without changing anything or calling
    // out of the store: no pictures to encode, no format dictionaries, and
    // no cell whose text CellText makes without a value.
    if (withPictures && d_->pictureCodec_ && !d_->rowAttributes_.pictures.empty()) return false;
    if (!d_->cellAttributes_.formats.empty()) return false;
    const auto madeText = [](std::int64_t type) {
        return IsCellType(type, CellType::Date) || IsCellType(type, CellType::DateTime) ||
               IsCellType(type, CellType::PopUp) || IsCellType(type, CellType::RowNumber);
    };
    for (const ListColumnRef& column : Columns()) {
        if (madeText(column->Type)) return false;
    }
    for (const auto& [key, type] : d_->cellAttributes_.types) {
        if (madeText(type)) return false;
    }
    // Every text not read from the row text source yet is read in, and
    // every tag still the source's, every row gets its ID now, in the order
    // the writing would give them, and every row's cached place is made
    // right, so that the workers' reads change nothing (the source is
    // asked on the main thread only).
    ReadInUnreadTexts();
    ReadInSourceTags();
    if (d_->idlessRows_ > 0) {
        for (const std::int64_t r : rows) EnsureID(SlotAt(r));
    }
    if (d_->positionsValid_ < d_->rows_.size()) RefreshPositions();
    return true;
}

std::unique_ptr<pugi::xml_document> DataSource::toXML(const std::vector<std::int64_t>& rowIndexes, bool withColumns,
                                                      bool withHierarchy, bool withPictures, bool withHidden) const {
    const std::vector<std::int64_t> rows = RowsToWrite(rowIndexes, withHierarchy);
    auto document = std::make_unique<pugi::xml_document>();
    DomOut out(*document);
    WriteTable(out, rows, withColumns, withHierarchy, withPictures, withHidden);
    return document;
}

void DataSource::WriteXML(std::ostream& stream, const std::vector<std::int64_t>& rowIndexes, bool withColumns,
                          bool withHierarchy, bool withPictures, bool withHidden, bool withDeclaration) const {
    WriteRowsAsText(stream, RowsToWrite(rowIndexes, withHierarchy), withColumns, withHierarchy, withPictures,
                    withHidden, withDeclaration);
}

void DataSource::WriteRowsAsText(std::ostream& stream, const std::vector<std::int64_t>& rows, bool withColumns,
                                 bool withHierarchy, bool withPictures, bool withHidden, bool withDeclaration) const {
    TextOut out(stream);
    if (withDeclaration) out.Raw("<?xml version=\"1.0\"?>");
    WriteTable(out, rows, withColumns, withHierarchy, withPictures, withHidden);
    out.Flush();
}

store::TextBuffer DataSource::WriteXMLText(const std::vector<std::int64_t>& rowIndexes, bool withColumns,
                                           bool withHierarchy, bool withPictures, bool withHidden,
                                           bool withDeclaration) const {
    const std::vector<std::int64_t> rows = RowsToWrite(rowIndexes, withHierarchy);
    auto write = [&](store::TextBuffer& text, const std::vector<std::int64_t>& written) {
        store::TextBufferSink sink(text);
        std::ostream stream(&sink);
        WriteRowsAsText(stream, written, withColumns, withHierarchy, withPictures, withHidden, withDeclaration);
    };
    auto length = [&](const std::vector<std::int64_t>& written) {
        store::TextBuffer text;
        write(text, written);
        return text.size();
    };
    // The length of the document without rows and with an evenly spread
    // sample of them gives the bytes of an average row.
    constexpr std::size_t kSample = 256;
    std::vector<std::int64_t> sample;
    const std::size_t step = std::max<std::size_t>(1, rows.size() / kSample);
    for (std::size_t i = 0; i < rows.size() && sample.size() < kSample; i += step) sample.push_back(rows[i]);
    const std::size_t frame = length({});
    const double perRow = sample.empty() ? 0.0
                                         : static_cast<double>(std::max(length(sample), frame) - frame) /
                                               static_cast<double>(sample.size());
    // A little over the estimate, so that a sample of rows shorter than the
    // average rarely leaves the buffer short.
    const auto estimate = static_cast<std::size_t>(perRow * static_cast<double>(rows.size()) * 1.02) + frame + 4096;

    store::TextBuffer text;
    text.reserve(estimate);
    write(text, rows);
    return text;
}

std::unique_ptr<pugi::xml_document> DataSource::toXML(const std::vector<fw::PairRef>& cells) const {
    auto document = std::make_unique<pugi::xml_document>();
    pugi::xml_node root = document->append_child("cels");
    for (const fw::PairRef& cell : cells) {
        if (!cell) throw fw::NilObjectException("No cell position");
        CellToXML(root, cell->Left.AsInt64(), cell->Right.AsInt64(), true);
    }
    return document;
}

// ---- Reading ---------------------------------------------------------------------

template <class Node>
void DataSource::CellFromNode(const Node& cell, std::int64_t row, std::int64_t column) {
    Node value, tag, format;
    int values = 0, tags = 0, formats = 0;
    for (Node child = cell.first_child(); child; child = child.next_sibling()) {
        // Text and comment nodes have no name; a processing instruction has
        // one, so the type is asked of a node whose name matches.
        const char* name = child.name();
        int* counter = nullptr;
        Node* found = nullptr;
        if (NameIs(name, "Value")) {
            counter = &values;
            found = &value;
        } else if (NameIs(name, "Tag")) {
            counter = &tags;
            found = &tag;
        } else if (NameIs(name, "Format")) {
            counter = &formats;
            found = &format;
        }
        if (counter != nullptr && child.type() == pugi::node_element) {
            *found = child;
            ++*counter;
        }
    }
    if (values == 1) {
        const Node typed = value.first_child();
        if (InRowRange(row) && InColumnRange(column)) {
            // What setCellValue does for a cell of the table, without its
            // second range check; a text goes straight to its column.
            const std::uint32_t slot = SlotAt(row);
            EnsureID(slot);
            ListColumn& record = *Columns()[static_cast<std::size_t>(column)];
            if (const char* text = StringText(typed)) {
                record.VarType = static_cast<std::int64_t>(fw::VarType::String);
                ValuesOfColumn(record.ID, true)->StoreText(slot, text);
            } else {
                const fw::Variant v = VarFromNode(typed);
                if (!v.IsNil()) record.VarType = static_cast<std::int64_t>(v.Type());
                StoreValue(slot, record.ID, v);
            }
        } else {
            setCellValue(row, column, VarFromNode(typed));
        }
    }
    if (tags == 1) setCellTag(row, column, VarFromNode(tag.first_child()));
    const char* height = "";
    const char* type = "";
    const char* checked = "";
    for (auto a = cell.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        if (NameIs(name, "Height")) {
            height = a.value();
        } else if (NameIs(name, "Type")) {
            type = a.value();
        } else if (NameIs(name, "Checked")) {
            checked = a.value();
        }
    }
    if (height[0] != '\0') setCellHeight(row, column, HeightNumber(height));
    if (type[0] != '\0') setCellType(row, column, WholeNumber(type));
    if (checked[0] != '\0') setCellCheck(row, column, NameIs(checked, "True"));
    if (formats == 1) {
        auto dictionary = std::make_shared<fw::Dictionary>();
        for (Node entry = format.first_child(); entry; entry = entry.next_sibling()) {
            if (entry.type() != pugi::node_element) continue;
            dictionary->Set(fw::Variant(entry.name()), VarFromNode(entry.first_child()));
        }
        setCellFormat(row, column, dictionary);
    }
}

void DataSource::CellFromXML(const pugi::xml_node& cell, std::int64_t row, std::int64_t column) {
    if (!cell) throw fw::NilObjectException("No cell element");
    CellFromNode(cell, row, column);
}

void DataSource::fromXML(const pugi::xml_document& document, std::int64_t insertAt) {
    int tables = 0;
    for (pugi::xml_node child = document.child("TableData"); child; child = child.next_sibling("TableData")) ++tables;
    if (tables != 1) {
        ResetSelectionState();
        return;
    }
    ReadGridXML(document, insertAt, true);
}

void DataSource::fromXML(const pugi::xml_node& node, std::int64_t insertAt) {
    if (!node) throw fw::NilObjectException("No XML node");
    ReadGridXML(node.root(), insertAt, false);
}

void DataSource::ResetSelectionState() {
    ClearSelections();
    if (d_->unselectableRowCount_ > 0) {
        for (std::size_t i = 0; i < ListedCount(); ++i) {
            if (HasFlag(SlotAt(static_cast<std::int64_t>(i)), kUnselectable)) {
                setSelectable(static_cast<std::int64_t>(i), true);
            }
        }
    }
    d_->cellAttributes_.unselectable.clear();
}

void DataSource::CheckXmlPlan(XmlPlan& plan, std::int64_t insertAt) const {
    // ---- The columns and the column map as they will stand.
    plan.replaceColumns = !plan.columnIndexes.empty();
    plan.replaceMap = plan.itemCount > 0;
    if (plan.hasColumns && (plan.replaceColumns || plan.replaceMap)) {
        const std::size_t count = plan.replaceColumns ? plan.columnIndexes.size() : Columns().size();
        std::vector<std::int64_t> indexes(count);
        for (std::size_t j = 0; j < count; ++j) {
            indexes[j] = plan.replaceColumns ? plan.columnIndexes[j] : Columns()[j]->Index;
        }
        std::vector<std::int64_t>& newMap = plan.newMap;
        if (plan.replaceMap) {
            newMap = plan.itemIndexes;
        } else {
            for (std::size_t j = 0; j < count; ++j) newMap.push_back(static_cast<std::int64_t>(j));
        }
        if (newMap.size() != count) throw fw::InvalidArgumentException("The column map does not match the columns");
        for (const std::int64_t position : newMap) {
            if (position < 0 || static_cast<std::uint64_t>(position) >= count) {
                throw fw::OutOfBoundsException("Column map entry out of bounds");
            }
        }
        for (std::size_t j = 0; j < count; ++j) {
            const std::int64_t index = indexes[j];
            if (index < 0 || static_cast<std::uint64_t>(index) >= count ||
                newMap[static_cast<std::size_t>(index)] != static_cast<std::int64_t>(j)) {
                throw fw::InvalidArgumentException("The column map does not match the columns");
            }
        }
    }

    // ---- The rows' parents against the rows as they will stand.
    using Placement = XmlPlan::Placement;
    const std::size_t k = plan.rows.size();
    const std::int64_t listedBefore = plan.hasColumns ? 0 : static_cast<std::int64_t>(ListedCount());
    plan.placement = Placement::Skip;
    plan.start = listedBefore;
    if (k > 0 && d_->mcount == -1) {
        if (insertAt >= 0 && insertAt <= listedBefore) {
            plan.placement = Placement::Block;
            plan.start = insertAt;
        } else if (CurrentParent >= 0) {
            if (CurrentParent >= listedBefore) throw fw::OutOfBoundsException("The current parent row does not exist");
            plan.placement = insertAt >= 0 ? Placement::AppendWithText : Placement::UnderParent;
            plan.start = CurrentParent + static_cast<std::int64_t>(d_->slots_[SlotAt(CurrentParent)].deep) + 1;
        } else {
            plan.placement = insertAt >= 0 ? Placement::AppendWithText : Placement::Append;
        }
    }
    const std::int64_t start = plan.start;
    if (plan.placement == Placement::Block) {
        for (std::size_t i = 0; i < k; ++i) {
            XmlPlan::Row& row = plan.rows[i];
            if (!row.hasParent) continue;
            // When row i is read, the store holds the rows before the block,
            // the block's rows 0 .. i, and the rows after the block.
            const auto in = static_cast<std::int64_t>(i);
            const std::int64_t self = start + in;
            const std::int64_t countNow = listedBefore + in + 1;
            const std::int64_t p = row.parent;
            if (p < 0 || p >= countNow) throw fw::OutOfBoundsException("Parent row index out of bounds");
            if (p == self) throw fw::InvalidArgumentException("A row cannot be its own parent");
            if (p > self) row.parent = p - (in + 1) + static_cast<std::int64_t>(k);
        }
    } else if (plan.placement != Placement::Skip) {
        // Appended rows: a parent counts from the document's first row and is
        // one of the document's rows read before (or at) its own.
        for (std::size_t i = 0; i < k; ++i) {
            XmlPlan::Row& row = plan.rows[i];
            if (!row.hasParent) continue;
            const auto in = static_cast<std::int64_t>(i);
            const std::int64_t p = row.parent;
            if (p < 0 || p > in) throw fw::OutOfBoundsException("Parent row index out of bounds");
            if (p == in) throw fw::InvalidArgumentException("A row cannot be its own parent");
            row.parent = start + p;
        }
    }
}

template <class Node>
void DataSource::ReadColumn(const Node& node, std::size_t j, std::int64_t index) {
    AddColumn(-1, std::string());
    ListColumn& record = *Columns()[j];
    if (const auto type = NumberAttribute(node, "Type")) record.Type = *type;
    if (Present(node, "Hidden")) record.Hidden = true;
    if (Present(node, "WidthExpression")) record.WidthExpression = node.attribute("WidthExpression").value();
    record.Index = index;
    record.Heading = node.child("Label").first_child().value();
    if (const Node tag = OnlyChild(node, "Tag")) setColumnTag(static_cast<std::int64_t>(j), VarFromNode(tag.first_child()));
}

template <class Node>
void DataSource::ReadRowContent(const Node& firstChild, std::int64_t r) {
    Node tag, picture;
    int tags = 0, pictures = 0;
    for (Node child = firstChild; child; child = child.next_sibling()) {
        // Text and comment nodes have no name; a processing instruction
        // has one, so the type is asked of a node whose name matches.
        const char* name = child.name();
        if (NameIs(name, "Tag")) {
            if (child.type() != pugi::node_element) continue;
            tag = child;
            ++tags;
        } else if (NameIs(name, "Picture")) {
            if (child.type() != pugi::node_element) continue;
            picture = child;
            ++pictures;
        }
    }
    if (tags == 1) setRowTag(r, VarFromNode(tag.first_child()));
    if (pictures == 1 && d_->pictureCodec_) {
        if (fw::ObjectRef image = PictureFromBase64(*d_->pictureCodec_, picture.first_child().value())) {
            setRowPicture(r, image);
        }
    }
    // The cells after the row's tag and picture, in document order.
    std::int64_t column = 0;
    for (Node child = firstChild; child; child = child.next_sibling()) {
        if (NameIs(child.name(), "Cell") && child.type() == pugi::node_element) CellFromNode(child, r, column++);
    }
}

template <class ColumnAt, class RowContent>
void DataSource::ApplyXmlPlan(const XmlPlan& plan, bool resetSelection, ColumnAt columnAt, RowContent rowContent) {
    using Placement = XmlPlan::Placement;
    if (resetSelection) ResetSelectionState();
    if (plan.hasColumns) DeleteAllRows();
    if (plan.replaceColumns) {
        setColumnCount(0);
        for (std::size_t j = 0; j < plan.columnIndexes.size(); ++j) columnAt(j, plan.columnIndexes[j]);
    }
    if (plan.replaceMap) ColumnMap() = plan.newMap;
    if (plan.placement == Placement::Skip) return;

    const std::size_t k = plan.rows.size();
    const std::int64_t start = plan.start;
    switch (plan.placement) {
        case Placement::Block:
            InsertRows(start, std::vector<std::string>(k), nullptr);
            break;
        case Placement::Append:
        case Placement::UnderParent:
            for (std::size_t i = 0; i < k; ++i) AddRow(std::string());
            break;
        case Placement::AppendWithText:
            for (std::size_t i = 0; i < k; ++i) InsertRow(ListedCount() + 1, std::string(), -1);
            break;
        case Placement::Skip:
            break;
    }

    for (std::size_t i = 0; i < k; ++i) {
        const XmlPlan::Row& row = plan.rows[i];
        const std::int64_t r = start + static_cast<std::int64_t>(i);
        if (row.folder) setisFolder(r, true);
        if (row.group) setisGroup(r, true);
        if (row.hidden) setRowHidden(r, true);
        if (row.hasHeight) setRowHeight(r, row.height);
        if (row.hasParent) setRowParent(r, row.parent);
        rowContent(i, r);
    }
}

void DataSource::ReadGridXML(const pugi::xml_node& documentNode, std::int64_t insertAt, bool resetSelection) {
    // ---- Gather the elements, in document order, across every "TableData".
    XmlPlan plan;
    std::vector<pugi::xml_node> columnNodes;
    std::vector<pugi::xml_node> rowContents;
    for (pugi::xml_node table = documentNode.child("TableData"); table; table = table.next_sibling("TableData")) {
        for (pugi::xml_node cols = table.child("Columns"); cols; cols = cols.next_sibling("Columns")) {
            GatherColumns(cols, plan, [&](const pugi::xml_node& c) { columnNodes.push_back(c); });
        }
        for (pugi::xml_node rowsNode = table.child("Rows"); rowsNode; rowsNode = rowsNode.next_sibling("Rows")) {
            for (pugi::xml_node row = rowsNode.child("Row"); row; row = row.next_sibling("Row")) {
                plan.rows.push_back(RowPlanOf(row));
                rowContents.push_back(row.first_child());
            }
        }
    }
    CheckXmlPlan(plan, insertAt);
    // ---- The document is sound: change the store.
    ApplyXmlPlan(
        plan, resetSelection, [&](std::size_t j, std::int64_t index) { ReadColumn(columnNodes[j], j, index); },
        [&](std::size_t i, std::int64_t r) { ReadRowContent(rowContents[i], r); });
}

void DataSource::ReadXML(std::string_view text, std::int64_t insertAt) { ReadXMLText(text, insertAt, {}); }

void DataSource::ReadXMLFile(const std::string& path, std::int64_t insertAt) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) throw fw::IOException("Cannot read the file " + path);
    const qint64 size = file.size();
    if (size == 0) {
        ReadXML(std::string_view(), insertAt);
        return;
    }
    uchar* mapped = file.map(0, size);
    if (mapped == nullptr) throw fw::IOException("Cannot map the file " + path);
    const auto* bytes = reinterpret_cast<const char*>(mapped);
#ifdef MADV_POPULATE_READ
    // The whole text is read from the start: its pages are mapped in one go
    // rather than one fault at a time (a kernel without this reads them as
    // they come).
    madvise(mapped, static_cast<std::size_t>(size), MADV_POPULATE_READ);
#endif
    // The pages before `offset` leave this process (the file keeps them).
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t released = 0;
    auto readUpTo = [&](std::size_t offset) {
        if (offset == 0) {
            released = 0;
            return;
        }
        constexpr std::size_t kStretch = std::size_t(8) << 20;
        const std::size_t end = offset / page * page;
        if (end < released + kStretch) return;
        madvise(mapped + released, end - released, MADV_DONTNEED);
        released = end;
    };
    ReadXMLText(std::string_view(bytes, static_cast<std::size_t>(size)), insertAt, readUpTo);
}

namespace {

// A host of a store being read on its own, counting what the store tells it.
class NotificationCounter final : public DataSourceHost {
public:
    explicit NotificationCounter(const DataSource& store) : store_(&store) {}
    const DataSource* HostedDataSource() const override { return store_; }
    void HandeDataSource_CellChanged(std::int64_t, std::int64_t, bool) override { ++count; }
    void HandeDataSource_ColumnAdded(std::int64_t) override { ++count; }
    void HandeDataSource_CountChanged() override { ++count; }
    void HandeDataSource_DataChanged() override { ++count; }
    void HandeDataSource_RowChanged(std::int64_t, bool) override { ++count; }

    std::size_t count = 0;

private:
    const DataSource* store_;
};

}  // namespace

bool DataSource::ReadReplacingXMLText(std::string_view text, const std::function<void(std::size_t)>& readUpTo) {
    // The new store starts as this store's rows will stand once they are
    // deleted and its columns read again: the same counters, row height,
    // picture codec and switches, so that its rows, IDs and columns come out
    // as the two-pass road would make them here.
    DataSource fresh;
    fresh.d_->columns_->NextColumnID = d_->columns_->NextColumnID;
    fresh.d_->LastID = d_->LastID;
    fresh.d_->IDsRolledOver = d_->IDsRolledOver;
    fresh.d_->mDefaultRowHeight = d_->mDefaultRowHeight;
    fresh.d_->pictureCodec_ = d_->pictureCodec_;
    fresh.AutomaticCheckboxes = AutomaticCheckboxes;
    fresh.ChildrenPersist = ChildrenPersist;
    fresh.PickedUpGroup = PickedUpGroup;
    const auto counter = std::make_shared<NotificationCounter>(fresh);

    // The text is read whole and looked through for NUL bytes behind the
    // parser (the rows' part a stretch at a time while its bytes are still in
    // the cache): a text with one (which ends there) takes the two-pass road.
    XmlPullReader parser(text, XmlPullReader::Rules::Document, false);
    std::size_t nulFreeUpTo = 0;
    auto hasNulUpTo = [&](std::size_t end) {
        const bool found =
            end > nulFreeUpTo && std::memchr(text.data() + nulFreeUpTo, '\0', end - nulFreeUpTo) != nullptr;
        nulFreeUpTo = end;
        return found;
    };
    XmlPlan plan;
    XmlLightTree columnsTree;
    std::vector<XmlLightNode> columnNodes;
    std::int64_t rowCount = 0;
    // A row read into the new store; false when its parent is not one of the
    // document's rows before it.
    const auto addRow = [&](const XmlLightNode& rowNode) {
        const XmlPlan::Row row = RowPlanOf(rowNode);
        if (row.hasParent && (row.parent < 0 || row.parent >= rowCount)) return false;
        const std::int64_t r = rowCount++;
        fresh.AddRow(std::string());
        if (row.folder) fresh.setisFolder(r, true);
        if (row.group) fresh.setisGroup(r, true);
        if (row.hidden) fresh.setRowHidden(r, true);
        if (row.hasHeight) fresh.setRowHeight(r, row.height);
        if (row.hasParent) fresh.setRowParent(r, row.parent);
        fresh.ReadRowContent(rowNode.first_child(), r);
        return true;
    };
    // The "Rows" element the parser has just entered, read up to its end (in
    // a large text by worker threads, XmlRowChunks) and its rows added to the
    // new store in their order; false when the text takes the two-pass road.
    const auto readRows = [&] {
        const std::size_t begin = parser.Offset();
        if (hasNulUpTo(begin)) return false;
        const XmlRowChunks::Result read =
            XmlRowChunks::ReadChildren(text, begin, "Rows", "Row", addRow, readUpTo);
        if (read.end != XmlRowChunks::End::Ended) return false;
        nulFreeUpTo = read.after;
        parser.ResumeAfter(read.after);
        return true;
    };
    try {
        int tables = 0;
        while (parser.NextChildElement()) {
            if (parser.Name() != "TableData") {
                parser.Skip();
                continue;
            }
            if (++tables > 1) return false;
            parser.Enter();
            bool rowsSeen = false;
            while (parser.NextChildElement()) {
                if (parser.Name() == "Columns") {
                    // One "Columns" with its "Column"s, before any "Rows".
                    if (plan.hasColumns || rowsSeen) return false;
                    parser.Read(columnsTree);
                    GatherColumns(XmlLightNode(&columnsTree, 0), plan,
                                  [&](const XmlLightNode& c) { columnNodes.push_back(c); });
                    if (plan.columnIndexes.empty()) return false;
                    CheckXmlPlan(plan, -1);
                    for (std::size_t j = 0; j < columnNodes.size(); ++j) {
                        fresh.ReadColumn(columnNodes[j], j, plan.columnIndexes[j]);
                    }
                    if (plan.replaceMap) fresh.ColumnMap() = plan.newMap;
                    fresh.AddHost(counter);
                } else if (parser.Name() == "Rows") {
                    if (!plan.hasColumns) return false;
                    rowsSeen = true;
                    parser.Enter();
                    if (!readRows()) return false;
                } else {
                    parser.Skip();
                }
            }
        }
        if (tables != 1 || !plan.hasColumns || hasNulUpTo(text.size())) return false;
    } catch (...) {
        return false;  // the two-pass road raises what this text raises
    }
    // The views of this store are told of each cell that its reading changes
    // while it is read: a text that changes cells so is read by the two-pass
    // road when this store is shown.
    if (fresh.ColumnCount() != static_cast<std::int64_t>(columnNodes.size()) || (counter->count > 0 && IsShown())) {
        return false;
    }

    // ---- The whole text was read: the new rows take the place of this store's.
    ResetSelectionState();
    DeleteAllRows();
    setColumnCount(0);
    for (std::size_t j = 0; j < columnNodes.size(); ++j) ReadColumn(columnNodes[j], j, plan.columnIndexes[j]);
    if (plan.replaceMap) ColumnMap() = plan.newMap;
    for (std::size_t j = 0; j < columnNodes.size(); ++j) Columns()[j]->VarType = fresh.Columns()[j]->VarType;
    TakeRowsOf(fresh);
    if (rowCount > 0) LastIndex = fresh.LastIndex;
    return true;
}

void DataSource::ReadXMLText(std::string_view text, std::int64_t insertAt,
                             const std::function<void(std::size_t)>& readUpTo) {
    // A text that replaces every row (its columns first, rows appended) is
    // read in one pass into a new store, which takes the place of this one's
    // rows when the whole text has been read.
    if (insertAt < 0 && CurrentParent < 0 && d_->mcount == -1 && ReadReplacingXMLText(text, readUpTo)) return;
    // ---- First pass: check the whole text and take the plan; each "Columns"
    // is kept as a light tree, each "Row" only as its plan and offset. The
    // text read stays at hand for the second pass (which lets it go as it
    // goes), so its pages are read once.
    XmlPullReader parser(text, XmlPullReader::Rules::Document);
    XmlPlan plan;
    std::deque<XmlLightTree> columnsTrees;
    std::vector<XmlLightNode> columnNodes;
    std::vector<std::size_t> rowOffsets;
    XmlLightTree scratch;
    int tables = 0;
    while (parser.NextChildElement()) {
        if (parser.Name() != "TableData") {
            parser.Skip();
            continue;
        }
        ++tables;
        parser.Enter();
        while (parser.NextChildElement()) {
            if (parser.Name() == "Columns") {
                parser.Read(columnsTrees.emplace_back());
                GatherColumns(XmlLightNode(&columnsTrees.back(), 0), plan,
                              [&](const XmlLightNode& c) { columnNodes.push_back(c); });
            } else if (parser.Name() == "Rows") {
                parser.Enter();
                while (parser.NextChildElement()) {
                    if (parser.Name() != "Row") {
                        parser.Skip();
                        continue;
                    }
                    rowOffsets.push_back(parser.ElementOffset());
                    parser.ReadElementOnly(scratch);
                    plan.rows.push_back(RowPlanOf(XmlLightNode(&scratch, 0)));
                }
            } else {
                parser.Skip();
            }
        }
    }
    if (tables != 1) {
        ResetSelectionState();
        return;
    }
    CheckXmlPlan(plan, insertAt);
    // ---- Second pass: the document is sound; change the store, reading
    // each row again where it stands.
    ApplyXmlPlan(
        plan, true, [&](std::size_t j, std::int64_t index) { ReadColumn(columnNodes[j], j, index); },
        [&](std::size_t i, std::int64_t r) {
            if (readUpTo) readUpTo(i == 0 ? 0 : rowOffsets[i]);
            parser.Seek(rowOffsets[i]);
            parser.Read(scratch);
            ReadRowContent(XmlLightNode(&scratch, 0).first_child(), r);
        });
}

// ---- Cloning rows into another store --------------------------------------------------

void DataSource::CloneToDataSource(const DataSourceRef& target, std::int64_t fromRow, std::int64_t toRow) {
    if (!target) throw fw::NilObjectException("No target store");
    DataSource& t = *target;
    // The target gets real rows (it leaves a set row count), so that its
    // values read back as they are stored.
    const std::int64_t rowCount = std::max<std::int64_t>(Count(), 0);
    if (t.d_->mcount >= 0 || t.Count() < rowCount) {
        t.d_->mcount = -1;
        t.setCount(true, rowCount);
    }
    t.ResizeRowList(static_cast<std::size_t>(rowCount));
    pugi::xml_document scratch;
    pugi::xml_node holder = scratch.append_child("cels");

    t.iHierarchical = iHierarchical;
    if (t.d_->columns_ != d_->columns_) {
        // The target takes this store's column table itself. Its own former
        // columns are gone: their cells go with them, and the shared counter
        // never hands out an ID that the target has used.
        const std::shared_ptr<ColumnTable> former = t.d_->columns_;
        t.d_->columns_ = d_->columns_;
        d_->columns_->NextColumnID = std::max(d_->columns_->NextColumnID, former->NextColumnID);
        for (const ListColumnRef& column : former->Columns) {
            if (ColumnByID(column->ID) == -1) t.EraseCellKeysOfColumn(column->ID);
        }
    }
    t.setDefaultRowHeight(DefaultRowHeight());

    for (std::int64_t a = fromRow; a <= toRow && a <= Count() - 1; ++a) {
        t.Rows(a);
        t.setRowHeight(a, RowHeight(a));
        t.setisFolder(a, isFolder(a));
        t.setisGroup(a, isGroup(a));
        t.setRowDepth(a, RowDepth(a));
        t.setRowExpanded(a, RowExpanded(a));
        for (std::int64_t i = 0; i < ColumnCount(); ++i) {
            const pugi::xml_node cell = CellToXML(holder, a, i, false);
            t.CellFromXML(cell, a, i);
            holder.remove_child(cell);
        }
    }
    t.setTotalRowsHeight(TotalRowsHeight());
}

}  // namespace ZarvoDataView::Internal
