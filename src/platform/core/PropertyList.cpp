#include "platform/core/PropertyList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <pugixml.hpp>

#include "platform/core/Errors.h"
#include "platform/core/ParseInt.h"
#include "platform/core/Utf8.h"
#include "platform/core/XmlElements.h"
#include "platform/core/XmlPullReader.h"

namespace fw {

namespace {

constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
constexpr std::string_view kFooter = "</plist>\n";

// --- Writing -------------------------------------------------------------------

// Bytes XML cannot carry are written as characters U+10FE00 + byte. In UTF-8
// these are F4 8F B8..BB 80..BF: the third byte holds the byte's two high
// bits, the fourth its six low bits.
constexpr char32_t kEscapeBase = 0x10FE00;
constexpr unsigned char kEscapeLead = 0xF4;
constexpr unsigned char kEscapeSecond = 0x8F;
constexpr unsigned char kEscapeThirdFirst = 0xB8;

bool IsEscapeCharacter(std::string_view text, std::size_t i) {
    if (i + 4 > text.size()) return false;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    const auto third = static_cast<unsigned char>(text[i + 2]);
    const auto fourth = static_cast<unsigned char>(text[i + 3]);
    return static_cast<unsigned char>(text[i]) == kEscapeLead && second == kEscapeSecond &&
           (third & 0xFC) == kEscapeThirdFirst && (fourth & 0xC0) == 0x80;
}

void AppendByteEscape(std::string& out, unsigned char byte) { AppendUtf8(out, kEscapeBase + byte); }

// The length of the well-formed UTF-8 sequence of an XML character at
// text[i], or 0 when the bytes there are not one.
std::size_t CharacterLength(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3F);
    }
    if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) return 0;
    if (length == 4 && (code < 0x10000 || code > 0x10FFFF)) return 0;
    if (code == 0xFFFE || code == 0xFFFF) return 0;  // not XML characters
    return length;
}

// The byte an escape character at text[i] stands for.
unsigned char EscapedByte(std::string_view text, std::size_t i) {
    const auto third = static_cast<unsigned char>(text[i + 2]);
    const auto fourth = static_cast<unsigned char>(text[i + 3]);
    return static_cast<unsigned char>((third & 0x03) << 6 | (fourth & 0x3F));
}

// Whether the writer writes `byte` as itself wherever it stands (so an escape
// character standing for it is never one of the writer's escapes).
bool NeverEscaped(unsigned char byte) { return byte >= 0x20 ? byte < 0x80 : byte == '\t' || byte == '\n' || byte == '\r'; }

// Turns the escape characters the writer wrote in `text` back into their
// bytes (see PropertyList.h); Unescaped gives the text so turned. A run of
// escape characters is read as the writer writes bytes: a control byte, a
// byte that does not begin well-formed UTF-8 within the run, or four bytes
// that are an escape character are the writer's; anything else in the run
// is a character of its own.
void Unescape(std::string& text) {
    // Most texts are short and hold no escape: those are looked through in
    // line, longer ones by memchr.
    constexpr std::size_t kShort = 64;
    std::size_t from = 0;
    if (text.size() <= kShort) {
        while (from < text.size() && static_cast<unsigned char>(text[from]) != kEscapeLead) ++from;
    } else {
        from = std::min(text.find(static_cast<char>(kEscapeLead)), text.size());
    }
    if (from == text.size()) return;
    std::size_t to = from;
    std::string run;  // the bytes the run's characters stand for
    while (from < text.size()) {
        if (!IsEscapeCharacter(text, from)) {
            text[to++] = text[from++];
            continue;
        }
        run.clear();
        std::size_t end = from;
        for (; IsEscapeCharacter(text, end); end += 4) run.push_back(static_cast<char>(EscapedByte(text, end)));
        for (std::size_t j = 0; j < run.size();) {
            const auto byte = static_cast<unsigned char>(run[j]);
            std::size_t taken = 1;  // characters of the run this step reads
            bool bytes = true;      // read as bytes (else kept as characters)
            if (NeverEscaped(byte)) {
                bytes = false;
            } else if (byte >= 0x80) {
                if (const std::size_t length = CharacterLength(run, j); length != 0) {
                    taken = length;
                    bytes = length == 4 && IsEscapeCharacter(run, j);
                }
            }
            if (bytes) {
                for (std::size_t k = 0; k < taken; ++k) text[to++] = run[j + k];
            } else {
                // Moved left within the text (never past unread bytes).
                for (std::size_t k = 0; k < 4 * taken; ++k) text[to++] = text[from + 4 * j + k];
            }
            j += taken;
        }
        from = end;
    }
    text.resize(to);
}

std::string Unescaped(std::string text) {
    Unescape(text);
    return text;
}

// Whether the writer writes the character at text[i] (not one of the escape
// block) as escapes.
bool WrittenEscaped(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20) return !NeverEscaped(byte);
    return CharacterLength(text, i) == 0;
}

// Writes the run of characters of the escape block that starts at text[i]
// (the text is never empty there); returns where the run ends. The run is
// written as it stands when the reader reads it back so: when it does not
// touch escapes written for bytes before or after it and reads alone as
// itself. Otherwise each of its characters that reads as a byte is written
// byte by byte, the others as they are.
std::size_t AppendEscapeBlockRun(std::string& out, std::string_view text, std::size_t i) {
    std::size_t end = i;
    while (IsEscapeCharacter(text, end)) end += 4;
    const std::string_view run = text.substr(i, end - i);
    const bool afterEscape = out.size() >= 4 && IsEscapeCharacter(out, out.size() - 4);
    const bool beforeEscape = end < text.size() && WrittenEscaped(text, end);
    if (!afterEscape && !beforeEscape && Unescaped(std::string(run)) == run) {
        out.append(run);
        return end;
    }
    for (std::size_t k = i; k < end; k += 4) {
        if (NeverEscaped(EscapedByte(text, k))) {
            out.append(text.substr(k, 4));
        } else {
            for (std::size_t b = 0; b < 4; ++b) AppendByteEscape(out, static_cast<unsigned char>(text[k + b]));
        }
    }
    return end;
}

void AppendEscaped(std::string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\t':
            case '\n':
                out.push_back(c);
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    AppendByteEscape(out, static_cast<unsigned char>(c));
                } else if (const std::size_t length = CharacterLength(text, i); length == 0) {
                    AppendByteEscape(out, static_cast<unsigned char>(c));
                } else if (length == 4 && IsEscapeCharacter(text, i)) {
                    i = AppendEscapeBlockRun(out, text, i);
                    continue;
                } else {
                    out.append(text.substr(i, length));
                    i += length;
                    continue;
                }
        }
        ++i;
    }
}

std::string RealText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-infinity" : "+infinity";
    return Variant(value).ToString();
}

// One step of the way from the root to a value: a dictionary's key or an
// array's position. The steps live on the stack of the walk.
struct PathStep {
    const PathStep* parent = nullptr;
    const Variant* key = nullptr;  // null: item `index` of an array
    std::size_t index = 0;
};

std::vector<std::string> PathOf(const PathStep* step) {
    std::vector<std::string> path;
    for (; step != nullptr; step = step->parent) {
        path.push_back(step->key != nullptr ? step->key->ToString() : "[" + std::to_string(step->index) + "]");
    }
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

std::string PropertyListPathText(const std::vector<std::string>& path) {
    std::string text;
    for (const std::string& step : path) text += (text.empty() ? "\"" : " / \"") + PrintableText(step) + "\"";
    return text;
}

namespace {

// What the user is told of dates written as the nearest date the format
// holds; empty when there were none.
std::string ClampedDatesNotice(const std::vector<std::pair<std::vector<std::string>, Date>>& clamped) {
    if (clamped.empty()) return {};
    constexpr std::size_t kListed = 5;
    std::string message = (clamped.size() == 1 ? std::string("A date") : std::to_string(clamped.size()) + " dates") +
                          " outside the years 1 to 9999, which a property list cannot hold, " +
                          (clamped.size() == 1 ? "was" : "were") +
                          " written as the nearest date inside them:";
    for (std::size_t i = 0; i < clamped.size() && i < kListed; ++i) {
        message += (i == 0 ? " " : ", ") + PropertyListPathText(clamped[i].first) + " (" + clamped[i].second.SQLDateTime() + ")";
    }
    if (clamped.size() > kListed) message += " and " + std::to_string(clamped.size() - kListed) + " more";
    message += ".";
    return message;
}

// The dates the format holds: the years 1 to 9999.
const Date kFirstDate(1, 1, 1);
const Date kLastDate(9999, 12, 31, 23, 59, 59);

std::string DateText(const Date& date) {
    std::string text = date.SQLDateTime();  // "YYYY-MM-DD HH:MM:SS"
    const std::size_t space = text.rfind(' ');
    if (space != std::string::npos) text[space] = 'T';
    text.push_back('Z');
    return text;
}

class Writer {
public:
    std::string out;
    // Where the document goes a piece at a time (when set): `out` is handed
    // to it whenever it holds kPiece bytes, and emptied.
    const PropertyListSink* sink = nullptr;
    static constexpr std::size_t kPiece = std::size_t{1} << 20;

    // Hands what `out` holds to the sink, if there is one.
    void Flush() {
        if (sink == nullptr || out.empty()) return;
        (*sink)(out);
        out.clear();
    }
    // Dates written as the nearest date the format holds: where, and the date.
    std::vector<std::pair<std::vector<std::string>, fw::Date>> clampedDates;

    void Value(const Variant& value, int depth, const PathStep* at = nullptr) {
        if (depth > kPropertyListMaxDepth) throw TypeMismatchException("the property list is nested too deeply");
        switch (value.Type()) {
            case VarType::String:
                Leaf("string", value.TextView(), depth);
                return;
            case VarType::Int32:
            case VarType::Int64:
                Leaf("integer", value.ToString(), depth);
                return;
            case VarType::Single:
            case VarType::Double:
            case VarType::Currency:
                Leaf("real", RealText(value.AsDouble()), depth);
                return;
            case VarType::Boolean:
                Indent(depth);
                out += value.AsBoolean() ? "<true/>\n" : "<false/>\n";
                return;
            case VarType::Date:
                DateValue(value.AsDate(), depth, at);
                return;
            case VarType::Object:
                Object(value, depth, at);
                return;
            default:
                throw TypeMismatchException("a value of type " + std::to_string(static_cast<int>(value.Type())) +
                                            " has no property-list form");
        }
    }

    void Dict(const Dictionary& dictionary, int depth, const PathStep* at = nullptr) {
        Indent(depth);
        if (dictionary.Count() == 0) {
            out += "<dict/>\n";
            return;
        }
        out += "<dict>\n";
        for (const auto& entry : dictionary) {
            if (entry.key.IsObject() || entry.key.IsNil()) {
                throw TypeMismatchException("a property-list dictionary key must be a text");
            }
            Leaf("key", entry.key.ToString(), depth + 1);
            const PathStep step{at, &entry.key};
            Value(entry.value, depth + 1, &step);
            if (out.size() >= kPiece) Flush();
        }
        Indent(depth);
        out += "</dict>\n";
    }

private:
    void Indent(int depth) { out.append(static_cast<std::size_t>(depth), '\t'); }

    void Leaf(std::string_view name, std::string_view text, int depth) {
        Indent(depth);
        out.push_back('<');
        out += name;
        out.push_back('>');
        AppendEscaped(out, text);
        out += "</";
        out += name;
        out += ">\n";
    }

    void DateValue(const fw::Date& date, int depth, const PathStep* at) {
        if (date < kFirstDate || date > kLastDate) {
            clampedDates.emplace_back(PathOf(at), date);
            Leaf("date", DateText(date < kFirstDate ? kFirstDate : kLastDate), depth);
            return;
        }
        Leaf("date", DateText(date), depth);
    }

    void Object(const Variant& value, int depth, const PathStep* at) {
        const fw::Object* object = value.RawObject();
        if (const auto* dictionary = dynamic_cast<const Dictionary*>(object)) {
            Dict(*dictionary, depth, at);
        } else if (const auto* array = dynamic_cast<const PropertyListArray*>(object)) {
            Indent(depth);
            if (array->Values.empty()) {
                out += "<array/>\n";
                return;
            }
            out += "<array>\n";
            for (std::size_t i = 0; i < array->Values.size(); ++i) {
                const PathStep step{at, nullptr, i};
                Value(array->Values[i], depth + 1, &step);
            }
            Indent(depth);
            out += "</array>\n";
        } else if (const auto* data = dynamic_cast<const PropertyListData*>(object)) {
            const QByteArray encoded =
                QByteArray::fromRawData(data->Bytes.data(), static_cast<qsizetype>(data->Bytes.size())).toBase64();
            Leaf("data", std::string_view(encoded.constData(), static_cast<std::size_t>(encoded.size())), depth);
        } else if (const auto* number = dynamic_cast<const PropertyListUnsigned*>(object)) {
            Leaf("integer", number->Text(), depth);
        } else {
            throw TypeMismatchException("a " + object->ClassName() + " has no property-list form");
        }
    }
};

// --- Reading -------------------------------------------------------------------

[[noreturn]] void NotAPropertyList(const std::string& why) {
    throw UnsupportedFormatException("not a property list: " + why);
}

[[noreturn]] void NotADictionary() { NotAPropertyList("the root value is not a dictionary"); }

// The element children of a container, refusing text other than white space.
std::vector<pugi::xml_node> ElementChildren(const pugi::xml_node& node) {
    return XmlElementChildren(node, [](const std::string& what) { NotAPropertyList(what); });
}

// The text content of a leaf element: its text and CDATA pieces joined.
std::string LeafText(const pugi::xml_node& node) {
    return XmlLeafText(node, [](const std::string& what) { NotAPropertyList(what); });
}

std::string_view Trimmed(std::string_view text) { return TrimmedXmlText(text); }

// A leaf value whose text does not read as its kind: the container holding
// it leaves it out when the caller takes notes, otherwise the document is
// refused.
struct UnreadableValue {
    std::string reason;
};

[[noreturn]] void Unreadable(std::string reason) { throw UnreadableValue{std::move(reason)}; }

Variant ReadInteger(const std::string& text) {
    std::string_view digits = Trimmed(text);
    const bool hex = digits.find_first_of("xX") != std::string_view::npos;
    if (!hex) {
        if (const std::optional<std::int64_t> value = ParseInt64(digits)) return Variant(*value);
    }
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    std::uint64_t magnitude = 0;
    int base = 10;
    if (hex && digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    constexpr std::uint64_t kLimit = std::uint64_t(1) << 63;
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        (negative && magnitude > kLimit)) {
        Unreadable("<integer>" + text + "</integer> is not a 64-bit integer");
    }
    if (negative) return Variant(static_cast<std::int64_t>(std::uint64_t(0) - magnitude));
    if (magnitude >= kLimit) return Variant(std::make_shared<PropertyListUnsigned>(magnitude));
    return Variant(static_cast<std::int64_t>(magnitude));
}

Variant ReadReal(const std::string& text) {
    const auto value = Variant::FromString(Trimmed(text), VarType::Double);
    if (!value) Unreadable("<real>" + text + "</real> is not a number");
    return *value;
}

Variant ReadDate(const std::string& text) {
    std::string_view body = Trimmed(text);
    if (!body.empty() && body.back() == 'Z') body.remove_suffix(1);
    const auto date = Date::Parse(body);
    if (!date) Unreadable("<date>" + text + "</date> is not a date");
    return Variant(*date);
}

Variant ReadData(std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    const auto decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) Unreadable("<data> does not hold Base64");
    return Variant(std::make_shared<PropertyListData>(decoded.decoded.toStdString()));
}

// The value of an item of a container (at `at`), as `read` reads it; nullopt
// when it cannot be read and is left out (and noted). Without notes, such a
// value refuses the document.
template <class Read>
std::optional<Variant> ReadItem(Read&& read, const PathStep& at, PropertyListReadNotes* notes) {
    try {
        return read();
    } catch (const UnreadableValue& unreadable) {
        if (notes == nullptr) NotAPropertyList(unreadable.reason + " (at " + PropertyListPathText(PathOf(&at)) + ")");
        notes->skipped.push_back({PathOf(&at), unreadable.reason});
        return std::nullopt;
    }
}

// The entries of a dictionary being read, gathered before the dictionary is
// made: a reader keeps one list per depth, reused by every dictionary read
// at that depth, so that a file of many small dictionaries makes each of
// them in one step, its entries' room allocated once at its size.
using GatheredEntry = Dictionary::DistinctEntry;
using GatheredEntries = std::vector<GatheredEntry>;

// What a reader keeps for each depth, one `Kept` per depth (their places
// stay as more are made).
template <class Kept>
class Levels {
public:
    Kept& At(int depth) {
        while (levels_.size() <= static_cast<std::size_t>(depth)) levels_.emplace_back();
        return levels_[static_cast<std::size_t>(depth)];
    }

private:
    std::deque<Kept> levels_;
};
// The lists of gathered entries of a reader.
using GatheredLevels = Levels<GatheredEntries>;

// A dictionary as it is read: entries in document order; a key that matches
// one read before it is kept under a free key (and noted). The first entries
// are gathered in `gathered` (keys compared in turn); past kGathered of
// them, or at the first key met again, they go into the dictionary, which
// takes the rest itself.
class DictionaryBuilder {
public:
    DictionaryBuilder(PropertyListReadNotes* notes, GatheredEntries& gathered) : gathered_(gathered), notes_(notes) {
        gathered_.clear();
    }
    DictionaryBuilder(const DictionaryBuilder&) = delete;
    DictionaryBuilder& operator=(const DictionaryBuilder&) = delete;

    void Add(Variant key, Variant value) {
        const std::size_t hash = VariantKeyHash()(key);
        Add(std::move(key), std::move(value), hash);
    }
    // The same with the key's VariantKeyHash at hand.
    void Add(Variant key, Variant value, std::size_t hash) {
        if (!dictionary_) {
            if (gathered_.size() < kGathered) {
                const auto met = std::find_if(gathered_.begin(), gathered_.end(), [&](const GatheredEntry& entry) {
                    return entry.hash == hash && VariantKeyEqual()(entry.key, key);
                });
                if (met == gathered_.end()) {
                    gathered_.push_back({std::move(key), std::move(value), hash});
                    return;
                }
            }
            MakeDictionary(gathered_.size() + 1);
        }
        if (dictionary_->Add(key, std::move(value), hash)) return;
        const std::string original(key.TextView());
        if (!nextSuffix_) nextSuffix_ = std::make_unique<Dictionary>();
        std::int64_t suffix = nextSuffix_->Lookup(key, Variant(std::int64_t{2})).AsInt64();
        std::string kept;
        do {
            kept = original + " (" + std::to_string(suffix++) + ")";
        } while (dictionary_->HasKey(Variant(kept)));
        nextSuffix_->Set(key, Variant(suffix));
        if (notes_ != nullptr) notes_->renamed.push_back({original, kept});
        dictionary_->Set(Variant(std::move(kept)), std::move(value));
    }

    // The dictionary, complete: without room kept for more entries (a file of
    // many small dictionaries would otherwise take a third more memory).
    DictionaryRef Take() {
        if (!dictionary_) {
            // Their keys all differ: made at once.
            DictionaryRef made = Dictionary::FromDistinct(gathered_.data(), gathered_.size());
            gathered_.clear();
            return made;
        }
        dictionary_->ShrinkToFit();
        return std::move(dictionary_);
    }

private:
    // Dictionaries of up to this many entries are made in one step.
    static constexpr std::size_t kGathered = 8;

    // Makes the dictionary, with room for `room` entries, from the entries gathered.
    void MakeDictionary(std::size_t room) {
        dictionary_ = std::make_shared<Dictionary>();
        dictionary_->Reserve(room);
        for (GatheredEntry& entry : gathered_) dictionary_->Add(entry.key, std::move(entry.value), entry.hash);
        gathered_.clear();
    }

    GatheredEntries& gathered_;
    DictionaryRef dictionary_;  // made once the entries are no longer gathered
    // For a key met more than once: the next suffix number to try (made at the first such key).
    std::unique_ptr<Dictionary> nextSuffix_;
    PropertyListReadNotes* notes_;
};

// The kinds of value by their elements' names.
enum class ValueKind { String, Dict, Array, Integer, Real, True, False, Date, Data, Unknown };

ValueKind KindOf(std::string_view name) {
    static constexpr std::pair<std::string_view, ValueKind> kNames[] = {
        {"string", ValueKind::String}, {"dict", ValueKind::Dict},   {"array", ValueKind::Array},
        {"integer", ValueKind::Integer}, {"real", ValueKind::Real}, {"true", ValueKind::True},
        {"false", ValueKind::False},   {"date", ValueKind::Date},   {"data", ValueKind::Data}};
    for (const auto& [text, kind] : kNames) {
        if (XmlPullReader::SameName(name, text)) return kind;
    }
    return ValueKind::Unknown;
}

// The value of a leaf element of `kind` (string, integer, real, date, data)
// from its text (which it may change).
Variant LeafValue(ValueKind kind, std::string& text) {
    switch (kind) {
        case ValueKind::Integer:
            return ReadInteger(text);
        case ValueKind::Real:
            return ReadReal(text);
        case ValueKind::Date:
            return ReadDate(text);
        case ValueKind::Data:
            return ReadData(text);
        default:
            Unescape(text);
            return Variant(std::string_view(text));
    }
}

// Reads a parsed pugixml document.
class Reader {
public:
    explicit Reader(PropertyListReadNotes* notes) : notes_(notes) {}

    Variant Root(const pugi::xml_node& node) {
        try {
            return Value(node, 0, nullptr);
        } catch (const UnreadableValue& unreadable) {
            NotAPropertyList(unreadable.reason);
        }
    }

    // The entries of the root value, a dictionary, in order, without the
    // dictionary: each key as the document spells it. Any other root value
    // is refused as a dictionary's reader refuses it.
    void RootEntries(const pugi::xml_node& node, std::vector<Dictionary::Entry>& out) {
        if (KindOf(node.name()) != ValueKind::Dict) {
            Root(node);
            NotADictionary();
        }
        try {
            Pairs(node, 0, nullptr,
                  [&](Variant key, Variant value) { out.push_back({std::move(key), std::move(value)}); });
        } catch (const UnreadableValue& unreadable) {
            NotAPropertyList(unreadable.reason);
        }
    }

private:
    // Frees a child that has been read: the document shrinks while the values
    // grow, so a large file never needs its whole document and all its values at
    // once. The white space before the child goes too, so the parser's memory
    // pages empty completely and are given back.
    static void Release(pugi::xml_node parent, const pugi::xml_node& child) {
        while (parent.first_child() && parent.first_child() != child) parent.remove_child(parent.first_child());
        parent.remove_child(child);
    }

    std::optional<Variant> Item(const pugi::xml_node& node, int depth, const PathStep& at) {
        return ReadItem([&] { return Value(node, depth, &at); }, at, notes_);
    }

    // Hands each key of the dictionary `node` (at `depth`) with its value
    // to `take`, in order; a value that cannot be read is left out (and noted).
    template <class Take>
    void Pairs(const pugi::xml_node& node, int depth, const PathStep* at, Take&& take) {
        const std::vector<pugi::xml_node> children = ElementChildren(node);
        for (std::size_t i = 0; i < children.size(); i += 2) {
            if (std::strcmp(children[i].name(), "key") != 0) {
                NotAPropertyList(std::string("<") + children[i].name() + "> where a <key> belongs");
            }
            if (i + 1 == children.size()) NotAPropertyList("a <key> without a value");
            Variant key(Unescaped(LeafText(children[i])));
            const PathStep step{at, &key};
            std::optional<Variant> value = Item(children[i + 1], depth + 1, step);
            Release(node, children[i]);
            Release(node, children[i + 1]);
            if (value) take(std::move(key), std::move(*value));
        }
    }

    DictionaryRef Dict(const pugi::xml_node& node, int depth, const PathStep* at) {
        DictionaryBuilder dictionary(notes_, gathered_.At(depth));
        Pairs(node, depth, at, [&](Variant key, Variant value) { dictionary.Add(std::move(key), std::move(value)); });
        return dictionary.Take();
    }

    Variant Value(const pugi::xml_node& node, int depth, const PathStep* at) {
        if (depth > kPropertyListMaxDepth) NotAPropertyList("nested too deeply");
        const std::string_view name = node.name();
        switch (const ValueKind kind = KindOf(name)) {
            case ValueKind::Dict:
                return Variant(Dict(node, depth, at));
            case ValueKind::Array: {
                auto array = std::make_shared<PropertyListArray>();
                std::size_t index = 0;
                for (const pugi::xml_node& child : ElementChildren(node)) {
                    const PathStep step{at, nullptr, index++};
                    if (std::optional<Variant> item = Item(child, depth + 1, step)) array->Values.push_back(std::move(*item));
                    Release(node, child);
                }
                return Variant(array);
            }
            case ValueKind::True:
            case ValueKind::False:
                if (!ElementChildren(node).empty()) NotAPropertyList("<" + std::string(name) + "> is not empty");
                return Variant(kind == ValueKind::True);
            case ValueKind::Unknown:
                NotAPropertyList("unknown element <" + std::string(name) + ">");
            default: {
                std::string text = LeafText(node);
                return LeafValue(kind, text);
            }
        }
    }

    PropertyListReadNotes* notes_;
    GatheredLevels gathered_;
};

// The keys of the dictionary read last at one depth, by position, with
// their VariantKeyHash: the dictionaries of a file at one depth (its
// records) mostly hold the same keys in the same order, which are then made
// and hashed once and shared by all of them.
class KnownKeys {
public:
    struct Key {
        Variant key;
        std::size_t hash = 0;
    };

    // The key at `index` of a dictionary whose text (unescaped) is `text`:
    // the one known at that place when it is spelt the same, byte for byte,
    // otherwise made (and known from now on).
    const Key& At(std::size_t index, std::string_view text) {
        if (index < keys_.size()) {
            Key& known = keys_[index];
            if (!XmlPullReader::SameName(known.key.TextView(), text)) known = Made(text);
            return known;
        }
        if (index < kKept) {
            keys_.push_back(Made(text));
            return keys_.back();
        }
        other_ = Made(text);
        return other_;
    }

private:
    // A dictionary's first keys are known; the rest are made each time.
    static constexpr std::size_t kKept = 32;

    static Key Made(std::string_view text) {
        Variant key(text);
        const std::size_t hash = VariantKeyHash()(key);
        return {std::move(key), hash};
    }

    std::vector<Key> keys_;
    Key other_;
};

// The known keys of a reader.
using KnownKeyLevels = Levels<KnownKeys>;

// Reads a property list in one pass from a pull reader, building the values
// as the elements come. Whatever it does not read itself (including every
// error, which the document reader then explains) throws XmlPullUnsupported.
class StreamReader {
public:
    StreamReader(XmlPullReader& xml, PropertyListReadNotes* notes) : xml_(xml), notes_(notes) {}

    Variant Document() {
        Open();
        Variant value = Value(0, nullptr);
        Close();
        return value;
    }

    // The entries of the document's root dictionary, in order, without the
    // dictionary: each key as the document spells it.
    void DocumentEntries(std::vector<Dictionary::Entry>& out) {
        Open();
        if (KindOf(xml_.Name()) != ValueKind::Dict) Leave();
        xml_.Enter();
        while (xml_.NextChildElement()) {
            Variant key(Key());
            if (!xml_.NextChildElement()) Leave();
            const PathStep step{nullptr, &key};
            if (std::optional<Variant> value = Item(1, step)) out.push_back({std::move(key), std::move(*value)});
        }
        Close();
    }

private:
    [[noreturn]] static void Leave() { throw XmlPullUnsupported{}; }

    // Into <plist> and at its one value.
    void Open() {
        if (!xml_.NextChildElement() || xml_.Name() != "plist" || xml_.Empty()) Leave();
        xml_.Enter();
        if (!xml_.NextChildElement()) Leave();
    }
    // Past the value: the end of <plist> and of the document.
    void Close() {
        if (xml_.NextChildElement()) Leave();
        if (xml_.NextChildElement()) Leave();  // the rest of the document
    }

    // The text of the current (leaf) element, read up to its end: in one
    // text kept for every leaf, valid until the next leaf is read.
    std::string& Text() {
        text_.clear();
        if (xml_.TakePlainLeafText(text_)) return text_;
        xml_.Enter();
        if (xml_.NextChildElement(&text_)) Leave();
        return text_;
    }

    // The text of the current element, a <key>, unescaped (as Text() keeps it).
    std::string& Key() {
        if (!XmlPullReader::SameName(xml_.Name(), "key")) Leave();
        std::string& text = Text();
        Unescape(text);
        return text;
    }

    std::optional<Variant> Item(int depth, const PathStep& at) {
        return ReadItem([&] { return Value(depth, &at); }, at, notes_);
    }

    Variant Value(int depth, const PathStep* at) {
        if (depth > kPropertyListMaxDepth) Leave();
        const ValueKind kind = KindOf(xml_.Name());
        switch (kind) {
            case ValueKind::Dict: {
                DictionaryBuilder dictionary(notes_, gathered_.At(depth));
                KnownKeys& known = keys_.At(depth);
                xml_.Enter();
                for (std::size_t index = 0; xml_.NextChildElement(); ++index) {
                    const KnownKeys::Key& made = known.At(index, Key());
                    Variant key = made.key;
                    const std::size_t hash = made.hash;
                    if (!xml_.NextChildElement()) Leave();
                    const PathStep step{at, &key};
                    if (std::optional<Variant> value = Item(depth + 1, step)) {
                        dictionary.Add(std::move(key), std::move(*value), hash);
                    }
                }
                return Variant(dictionary.Take());
            }
            case ValueKind::Array: {
                auto array = std::make_shared<PropertyListArray>();
                xml_.Enter();
                for (std::size_t index = 0; xml_.NextChildElement(); ++index) {
                    const PathStep step{at, nullptr, index};
                    if (std::optional<Variant> item = Item(depth + 1, step)) array->Values.push_back(std::move(*item));
                }
                return Variant(array);
            }
            case ValueKind::True:
            case ValueKind::False:
                xml_.Enter();
                if (xml_.NextChildElement()) Leave();
                return Variant(kind == ValueKind::True);
            case ValueKind::Unknown:
                Leave();
            default:
                return LeafValue(kind, Text());
        }
    }

    XmlPullReader& xml_;
    PropertyListReadNotes* notes_;
    GatheredLevels gathered_;
    KnownKeyLevels keys_;
    std::string text_;  // the text of the leaf read last
};

// The property list `xml` reads, when StreamReader reads it itself; nullopt
// when it leaves it to the document reader (`notes` is then untouched). With
// `entries`, the root dictionary's entries go there instead (the value read
// is nil); they are left empty when the document reader is left to read it.
std::optional<Variant> ReadStreaming(XmlPullReader& xml, PropertyListReadNotes* notes,
                                     std::vector<Dictionary::Entry>* entries = nullptr) {
    PropertyListReadNotes taken;
    try {
        StreamReader reader(xml, notes != nullptr ? &taken : nullptr);
        Variant value;
        if (entries != nullptr) {
            reader.DocumentEntries(*entries);
        } else {
            value = reader.Document();
        }
        if (notes != nullptr) {
            std::move(taken.renamed.begin(), taken.renamed.end(), std::back_inserter(notes->renamed));
            std::move(taken.skipped.begin(), taken.skipped.end(), std::back_inserter(notes->skipped));
        }
        return value;
    } catch (const XmlPullUnsupported&) {
    } catch (const UnreadableValue&) {
    } catch (const UnsupportedFormatException&) {
    }
    if (entries != nullptr) entries->clear();
    return std::nullopt;
}

[[noreturn]] void ThrowIO(const std::string& what, const std::filesystem::path& path, int error) {
    throw IOException(what + " " + path.string() + ": " + std::strerror(error), error);
}

// A whole document: the header, what `body` writes, the footer. The notice
// of clamped dates goes to `notice` when given, otherwise to the user.
template <class Body>
std::string WriteDocument(Body&& body, std::string* notice = nullptr, const PropertyListSink* sink = nullptr) {
    Writer writer;
    writer.sink = sink;
    if (sink != nullptr) writer.out.reserve(Writer::kPiece + Writer::kPiece / 4);
    writer.out = kHeader;
    body(writer);
    writer.out += kFooter;
    writer.Flush();
    std::string clamped = ClampedDatesNotice(writer.clampedDates);
    if (notice != nullptr) {
        *notice = std::move(clamped);
    } else if (!clamped.empty()) {
        ReportNotice(clamped);
    }
    return std::move(writer.out);
}

}  // namespace

void AppendPropertyListText(std::string& out, std::string_view text) { AppendEscaped(out, text); }

std::string PropertyListTextBytes(std::string text) { return Unescaped(std::move(text)); }

int LineOfOffset(std::string_view text, std::size_t offset) {
    const std::size_t end = std::min(offset, text.size());
    int line = 1;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
    }
    return line;
}

namespace {

constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_ws_pcdata;

[[noreturn]] void ThrowXmlError(const pugi::xml_parse_result& result, std::string_view text) {
    const int line = LineOfOffset(text, static_cast<std::size_t>(result.offset));
    throw XmlException("XML error at line " + std::to_string(line) + ": " + result.description(), line);
}

// The root value of a parsed document; with `entries`, the root
// dictionary's entries go there instead (the value given is nil).
Variant ReadDocument(const pugi::xml_document& document, PropertyListReadNotes* notes,
                     std::vector<Dictionary::Entry>* entries = nullptr) {
    const pugi::xml_node root = document.document_element();
    if (!root) NotAPropertyList("the document has no element");
    if (std::strcmp(root.name(), "plist") != 0)
        NotAPropertyList(std::string("the root element is <") + root.name() + ">");
    const std::vector<pugi::xml_node> values = ElementChildren(root);
    if (values.size() != 1) NotAPropertyList("<plist> must hold exactly one value");
    Reader reader(notes);
    if (entries == nullptr) return reader.Root(values.front());
    reader.RootEntries(values.front(), *entries);
    return Variant();
}

DictionaryRef AsDictionary(const Variant& value) {
    auto dictionary = value.AsObject<Dictionary>();
    if (!dictionary) NotADictionary();
    return dictionary;
}

// A binary property list is refused with a message that says what it is and
// how to make the XML form of it.
void RefuseBinary(std::string_view text) {
    if (text.substr(0, kBinaryPropertyListMagic.size()) != kBinaryPropertyListMagic) return;
    throw UnsupportedFormatException(
        "it is a binary property list, which Marquell does not read; convert it to an XML property list, for "
        "example with Python: python3 -c 'import plistlib, sys; sys.stdout.buffer.write(plistlib.dumps("
        "plistlib.load(open(sys.argv[1], \"rb\"))))' FILE > FILE.xml (or \"plistutil -i FILE -o FILE.xml\" of the "
        "package libplist-utils)");
}

}  // namespace

std::optional<Variant> ParsePropertyListStreaming(std::string_view xml, PropertyListReadNotes* notes) {
    XmlPullReader reader(xml, XmlPullReader::Rules::Plain);
    return ReadStreaming(reader, notes);
}

Variant ParsePropertyListDocument(std::string_view xml, PropertyListReadNotes* notes) {
    RefuseBinary(xml);
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer(xml.data(), xml.size(), kParseFlags, pugi::encoding_auto);
    if (!result) ThrowXmlError(result, xml);
    return ReadDocument(document, notes);
}

Variant ParsePropertyList(std::string_view xml, PropertyListReadNotes* notes) {
    if (std::optional<Variant> value = ParsePropertyListStreaming(xml, notes)) return std::move(*value);
    return ParsePropertyListDocument(xml, notes);
}

Variant ParsePropertyList(std::string_view xml) { return ParsePropertyList(xml, nullptr); }

DictionaryRef ParsePropertyListDictionary(std::string_view xml, PropertyListReadNotes* notes) {
    return AsDictionary(ParsePropertyList(xml, notes));
}

DictionaryRef ParsePropertyListDictionary(std::string_view xml) { return ParsePropertyListDictionary(xml, nullptr); }

namespace {

// As ParsePropertyListDictionaryInPlace; with `entries`, the root
// dictionary's entries go there instead (and null is given).
DictionaryRef ParseDictionaryInPlace(std::string& buffer, PropertyListReadNotes* notes,
                                     std::vector<Dictionary::Entry>* entries) {
    XmlPullReader reader(buffer, XmlPullReader::Rules::Plain);
    if (std::optional<Variant> value = ReadStreaming(reader, notes, entries)) {
        return entries != nullptr ? nullptr : AsDictionary(*value);
    }
    RefuseBinary(buffer);
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer_inplace(buffer.data(), buffer.size(), kParseFlags, pugi::encoding_auto);
    if (!result) ThrowXmlError(result, buffer);
    Variant value = ReadDocument(document, notes, entries);
    return entries != nullptr ? nullptr : AsDictionary(value);
}

}  // namespace

DictionaryRef ParsePropertyListDictionaryInPlace(std::string& buffer, PropertyListReadNotes* notes) {
    return ParseDictionaryInPlace(buffer, notes, nullptr);
}

std::string WritePropertyList(const Variant& value) {
    return WriteDocument([&](Writer& writer) { writer.Value(value, 0); });
}

std::string WritePropertyList(const Dictionary& dictionary) {
    return WriteDocument([&](Writer& writer) { writer.Dict(dictionary, 0); });
}

std::string WritePropertyList(const Dictionary& dictionary, std::string& notice) {
    return WriteDocument([&](Writer& writer) { writer.Dict(dictionary, 0); }, &notice);
}

void WritePropertyList(const Dictionary& dictionary, const PropertyListSink& sink, std::string& notice) {
    WriteDocument([&](Writer& writer) { writer.Dict(dictionary, 0); }, &notice, &sink);
}

namespace {

// The value itself when `kCopy` is false (only checked), otherwise a copy in
// which every container and data object is new.
template <bool kCopy>
Variant CopyValue(const Variant& value, int depth) {
    if (depth > kPropertyListMaxDepth) throw TypeMismatchException("the property list is nested too deeply");
    switch (value.Type()) {
        case VarType::String:
        case VarType::Int32:
        case VarType::Int64:
        case VarType::Single:
        case VarType::Double:
        case VarType::Currency:
        case VarType::Boolean:
        case VarType::Date:
            return kCopy ? value : Variant();
        case VarType::Object:
            break;
        default:
            throw TypeMismatchException("a value of type " + std::to_string(static_cast<int>(value.Type())) +
                                        " has no property-list form");
    }
    const fw::Object* object = value.RawObject();
    if (const auto* dictionary = dynamic_cast<const Dictionary*>(object)) {
        auto copy = kCopy ? std::make_shared<Dictionary>() : nullptr;
        for (const auto& entry : *dictionary) {
            if (entry.key.IsObject() || entry.key.IsNil()) {
                throw TypeMismatchException("a property-list dictionary key must be a text");
            }
            Variant item = CopyValue<kCopy>(entry.value, depth + 1);
            if (kCopy) copy->Set(entry.key, std::move(item));
        }
        return kCopy ? Variant(copy) : Variant();
    }
    if (const auto* array = dynamic_cast<const PropertyListArray*>(object)) {
        auto copy = kCopy ? std::make_shared<PropertyListArray>() : nullptr;
        if (kCopy) copy->Values.reserve(array->Values.size());
        for (const Variant& item : array->Values) {
            Variant copied = CopyValue<kCopy>(item, depth + 1);
            if (kCopy) copy->Values.push_back(std::move(copied));
        }
        return kCopy ? Variant(copy) : Variant();
    }
    if (const auto* data = dynamic_cast<const PropertyListData*>(object)) {
        return kCopy ? Variant(std::make_shared<PropertyListData>(data->Bytes)) : Variant();
    }
    if (const auto* number = dynamic_cast<const PropertyListUnsigned*>(object)) {
        return kCopy ? Variant(std::make_shared<PropertyListUnsigned>(number->Value)) : Variant();
    }
    throw TypeMismatchException("a " + object->ClassName() + " has no property-list form");
}

}  // namespace

Variant CopyPropertyListValue(const Variant& value) { return CopyValue<true>(value, 0); }

void CheckPropertyListValue(const Variant& value) { CopyValue<false>(value, 0); }

std::optional<std::string> PropertyListNumberText(const Variant& value) {
    if (const auto number = value.AsObject<PropertyListUnsigned>()) return number->Text();
    return std::nullopt;
}

std::string PrintableText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x20 || lead == 0x7F ? 0 : CharacterLength(text, i);
        if (length == 0) {
            out += "\\x";
            out.push_back(kHex[lead >> 4]);
            out.push_back(kHex[lead & 0xF]);
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

// --- Files -------------------------------------------------------------------------

namespace {

std::string SizeText(std::size_t bytes) {
    if (bytes % (std::size_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

[[noreturn]] void ThrowNotRegular(const std::filesystem::path& path) {
    throw IOException("cannot read " + path.string() + ": it is not a regular file", EINVAL);
}

[[noreturn]] void ThrowTooLarge(const std::filesystem::path& path, std::size_t limit) {
    throw IOException("cannot read " + path.string() + ": the file is larger than " + SizeText(limit), EFBIG);
}

// A regular file opened for reading (a link to one is followed), checked
// as ReadWholeFile says; closed when it goes.
class RegularFile {
public:
    RegularFile(const std::filesystem::path& path, std::size_t limit) : path_(path), limit_(limit) {
        // Look before opening: opening a FIFO or a device can block or act.
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) ThrowIO("cannot open", path, errno);
        Check(info);
        // Another file may have taken its place since: never wait on it, and look again.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) ThrowIO("cannot open", path, errno);
        if (::fstat(fd_, &info) != 0) {
            const int error = errno;
            ::close(fd_);
            ThrowIO("cannot read", path, error);
        }
        try {
            Check(info);
        } catch (...) {
            ::close(fd_);
            throw;
        }
        size_ = static_cast<std::size_t>(info.st_size);
    }
    ~RegularFile() { ::close(fd_); }
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // The size the file had when it was opened.
    std::size_t Size() const { return size_; }
    // Reads up to `count` bytes; 0 at the end.
    std::size_t Read(char* into, std::size_t count) const {
        for (;;) {
            const ssize_t n = ::read(fd_, into, count);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) ThrowIO("cannot read", path_, errno);
        }
    }
    [[noreturn]] void TooLarge() const { ThrowTooLarge(path_, limit_); }

private:
    void Check(const struct stat& info) const {
        if (!S_ISREG(info.st_mode)) ThrowNotRegular(path_);
        if (static_cast<std::uintmax_t>(info.st_size) > limit_) TooLarge();
    }

    const std::filesystem::path& path_;
    std::size_t limit_;
    int fd_ = -1;
    std::size_t size_ = 0;
};

}  // namespace

std::string ReadWholeFile(const std::filesystem::path& path, std::size_t limit) {
    const RegularFile file(path, limit);
    // Read straight into a buffer of the file's size; it grows only when the
    // file grows while it is read (or reports no size, as /proc files do).
    std::string content(file.Size(), '\0');
    std::size_t size = 0;
    for (;;) {
        if (size == content.size()) {
            // Full: one byte more tells the end from a file that goes on.
            char probe = 0;
            if (file.Read(&probe, 1) == 0) break;
            if (size >= limit) file.TooLarge();
            content.resize(std::min(limit, std::max<std::size_t>(size * 2, 65536)));
            content[size++] = probe;
        }
        const std::size_t n = file.Read(content.data() + size, content.size() - size);
        if (n == 0) break;
        size += n;
    }
    content.resize(size);
    return content;
}

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned permissions) {
    WriteFileAtomically(path, [&](const PropertyListSink& write) { write(bytes); }, permissions);
}

void WriteFileAtomically(const std::filesystem::path& path, const std::function<void(const PropertyListSink&)>& write,
                         unsigned permissions) {
    // A name of its own (created exclusively), so that no other file of the
    // folder is ever overwritten or removed.
    std::string pattern = path.string();
    pattern += kAtomicWriteTemporarySuffix;
    pattern += "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) ThrowIO("cannot create a temporary file beside", path, errno);
    const std::filesystem::path temporary = pattern;
    bool open = true;
    auto fail = [&](const char* what) {
        const int error = errno;
        open = false;
        ::close(fd);
        ::unlink(temporary.c_str());
        ThrowIO(what, temporary, error);
    };
    if (::fchmod(fd, permissions) != 0) fail("cannot set the permissions of");
    const PropertyListSink put = [&](std::string_view bytes) {
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0) {
                if (errno == EINTR) continue;
                fail("cannot write");
            }
            written += static_cast<std::size_t>(n);
        }
    };
    try {
        write(put);
    } catch (...) {
        // Whatever stopped the writing (a failed write, a value without a
        // property-list form, memory): the temporary file goes, the old file stays.
        if (open) {
            ::close(fd);
            ::unlink(temporary.c_str());
        }
        throw;
    }
    if (::fsync(fd) != 0) fail("cannot flush");
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        ThrowIO("cannot close", temporary, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        ThrowIO("cannot replace", path, error);
    }
    // The rename itself is durable only once the folder is flushed.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void WritePropertyListFile(const std::filesystem::path& path, const Dictionary& dictionary, unsigned permissions) {
    std::string notice;
    WriteFileAtomically(path, [&](const PropertyListSink& write) { WritePropertyList(dictionary, write, notice); },
                        permissions);
    if (!notice.empty()) ReportNotice(notice);
}

namespace {

// The dictionary of the file `path` as ReadPropertyListFile reads it; with
// `entries`, its entries go there instead (and null is given).
DictionaryRef ReadFile(const std::filesystem::path& path, PropertyListReadNotes* notes, std::size_t limit,
                       std::vector<Dictionary::Entry>* entries) {
    {
        // One pass over the file, a piece at a time: no copy of the file and
        // no document besides the values.
        const RegularFile file(path, limit);
        std::size_t read = 0;
        XmlPullReader xml([&](char* into, std::size_t capacity) {
            const std::size_t n = file.Read(into, capacity);
            read += n;
            if (read > limit) file.TooLarge();
            return n;
        });
        if (std::optional<Variant> value = ReadStreaming(xml, notes, entries)) {
            return entries != nullptr ? nullptr : AsDictionary(*value);
        }
    }
    // Any other text (every damaged one too) is read as a whole document,
    // which explains what is wrong.
    std::string content = ReadWholeFile(path, limit);
    if (content.empty()) throw XmlException("XML error at line 1: the file is empty", 1);
    try {
        return ParseDictionaryInPlace(content, notes, entries);
    } catch (const XmlException&) {
        // Parsing in place has rewritten the text before the error: count its
        // line on the file's own content.
        content.clear();
        content.shrink_to_fit();
        ParsePropertyListDictionary(ReadWholeFile(path, limit));
        throw;  // the file changed meanwhile and now reads: the first error stands
    }
}

}  // namespace

DictionaryRef ReadPropertyListFile(const std::filesystem::path& path, PropertyListReadNotes* notes,
                                   std::size_t limit) {
    return ReadFile(path, notes, limit, nullptr);
}

DictionaryRef ReadPropertyListFile(const std::filesystem::path& path) {
    return ReadPropertyListFile(path, nullptr, kReadFileSizeLimit);
}

std::vector<Dictionary::Entry> ReadPropertyListFileEntries(const std::filesystem::path& path, std::size_t limit) {
    std::vector<Dictionary::Entry> entries;
    ReadFile(path, nullptr, limit, &entries);
    return entries;
}

}  // namespace fw
