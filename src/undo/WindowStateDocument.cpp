// The window-state document's text: the writer and the reader (WindowState.h).

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/core/ParseInt.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "platform/core/XmlElements.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Control.h"
#include "platform/widgets/Window.h"
#include "undo/WindowState.h"

namespace undo {

namespace {

std::string Base64(std::string_view bytes) {
    const QByteArray encoded =
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64();
    return encoded.toStdString();
}

// --- Writing -------------------------------------------------------------------

class Writer {
public:
    std::string Document(const fw::Dictionary& dictionary) {
        out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist>";
        Dict(dictionary, 1);
        out_ += "</plist>";
        return std::move(out_);
    }

private:
    void Dict(const fw::Dictionary& dictionary, int depth) {
        if (depth > kMaxDocumentDepth)
            throw fw::UnsupportedFormatException("dictionaries are nested deeper than " +
                                                 std::to_string(kMaxDocumentDepth));
        if (dictionary.Count() == 0) {
            out_ += "<dict/>";
            return;
        }
        out_ += "<dict>";
        for (const auto& entry : dictionary) {
            std::string keyText;
            if (!KeyText(entry.key, keyText)) continue;
            Entry(keyText, entry.value, depth);
        }
        out_ += "</dict>";
    }

    // False when the entry is not written (an embedded container without a title).
    static bool KeyText(const fw::Variant& key, std::string& text) {
        if (const fw::Object* object = key.RawObject()) {
            if (const auto* control = dynamic_cast<const fw::Control*>(object)) {
                text = control->Name();
                return true;
            }
            if (const auto* container = dynamic_cast<const fw::ContainerControl*>(object)) {
                text = container->Title();
                return !text.empty();
            }
        }
        text = key.AsString();
        return true;
    }

    void Entry(const std::string& key, const fw::Variant& value, int depth) {
        if (const auto* array = dynamic_cast<const fw::PropertyListArray*>(value.RawObject())) {
            const auto items = XMLArrayVariantToVariantArray(value);
            if (!items) return;  // an array of objects of another class: no entry
            Key(key);
            (void)array;
            if (items->empty()) {
                out_ += "<array/>";
                return;
            }
            out_ += "<array>";
            for (const fw::Variant& item : *items) Value(item, depth + 1, true);
            out_ += "</array>";
            return;
        }
        Key(key);
        Value(value, depth, false);
    }

    void Key(const std::string& key) {
        // An empty key is written as an empty "key" element, which the reader
        // passes over together with its value, staying in step.
        if (key.empty()) {
            out_ += "<key/>";
            return;
        }
        out_ += "<key>";
        fw::AppendPropertyListText(out_, key);
        out_ += "</key>";
    }

    void Leaf(std::string_view name, std::string_view text) {
        out_ += "<";
        out_ += name;
        out_ += ">";
        fw::AppendPropertyListText(out_, text);
        out_ += "</";
        out_ += name;
        out_ += ">";
    }

    void Value(const fw::Variant& value, int depth, bool item) {
        switch (value.Type()) {
            case fw::VarType::String:
                Leaf("string", value.TextView());
                return;
            case fw::VarType::Int32:
            case fw::VarType::Int64:
                Leaf("integer", std::to_string(value.AsInt64()));
                return;
            case fw::VarType::Double:
                Leaf("double", value.AsString());
                return;
            case fw::VarType::Date:
            case fw::VarType::Color:
                Leaf("string", value.AsString());
                return;
            case fw::VarType::Boolean:
                out_ += value.AsBoolean() ? "<true/>" : "<false/>";
                return;
            case fw::VarType::Object: {
                const fw::Object* object = value.RawObject();
                if (const auto* dictionary = dynamic_cast<const fw::Dictionary*>(object)) {
                    Dict(*dictionary, depth + 1);
                    return;
                }
                if (const auto* data = dynamic_cast<const fw::PropertyListData*>(object)) {
                    Leaf("data", Base64(data->Bytes));
                    return;
                }
                if (const auto* picture = dynamic_cast<const fw::Picture*>(object)) {
                    Leaf("picturedata", Base64(PngOf(*picture)));
                    return;
                }
                (void)item;
                out_ += "<Value/>";
                return;
            }
            default:
                out_ += "<Value/>";
                return;
        }
    }

    static std::string PngOf(const fw::Picture& picture) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.ToQImage().save(&buffer, "PNG", 100))
            throw fw::UnsupportedFormatException("a picture could not be encoded as PNG");
        return bytes.toStdString();
    }

    std::string out_;
};

// --- Reading -------------------------------------------------------------------

[[noreturn]] void Malformed(const std::string& what) {
    throw fw::UnsupportedFormatException("the window-state document is malformed: " + what);
}

bool NameIs(const pugi::xml_node& node, std::string_view name) { return fw::EqualsCI(node.name(), name); }

// The element children of a dict or array; text between them must be blank.
std::vector<pugi::xml_node> Elements(const pugi::xml_node& node) {
    return fw::XmlElementChildren(node, [](const std::string& what) { Malformed(what); });
}

// The text of a leaf element (its text and CDATA pieces), escapes undone.
std::string LeafText(const pugi::xml_node& node) {
    return fw::PropertyListTextBytes(fw::XmlLeafText(node, [](const std::string& what) { Malformed(what); }));
}

std::string_view Trimmed(std::string_view text) { return fw::TrimmedXmlText(text); }

std::string Decode64(std::string_view text, std::string_view what) {
    QByteArray compact;
    compact.reserve(static_cast<qsizetype>(text.size()));
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact.push_back(c);
    }
    const auto result = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!result) Malformed(std::string(what) + " is not Base64");
    return result.decoded.toStdString();
}

fw::Variant Typed(std::string_view kind, const std::string& text) {
    if (kind == "integer") {
        const auto value = fw::ParseInt64(Trimmed(text));
        if (!value) Malformed("\"" + text + "\" is not an integer");
        return fw::Variant(*value);
    }
    fw::VarType type = fw::VarType::Nil;
    if (kind == "double") type = fw::VarType::Double;
    if (kind == "single") type = fw::VarType::Single;
    if (kind == "currency") type = fw::VarType::Currency;
    if (kind == "date") type = fw::VarType::Date;
    if (kind == "color") type = fw::VarType::Color;
    const auto value = fw::Variant::FromString(Trimmed(text), type);
    if (!value) Malformed("\"" + text + "\" is not a " + std::string(kind));
    return *value;
}

fw::Variant PictureOf(const std::string& base64) {
    const std::string bytes = Decode64(base64, "a picture");
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
        Malformed("a picture's bytes are not an image");
    return fw::Variant(fw::Picture::FromQImage(image));
}

fw::DictionaryRef ReadDict(const pugi::xml_node& node, int depth);

fw::Variant ReadArray(const pugi::xml_node& node, int depth) {
    if (depth > kMaxDocumentDepth) Malformed("nested deeper than " + std::to_string(kMaxDocumentDepth));
    const std::vector<pugi::xml_node> items = Elements(node);
    if (items.empty()) return {};
    const std::string first = fw::Fold(items.front().name());
    static constexpr std::string_view kKinds[] = {"true", "false", "color",  "currency", "date",
                                                  "double", "integer", "dict", "single", "string", "picture"};
    if (std::find(std::begin(kKinds), std::end(kKinds), first) == std::end(kKinds)) return {};
    auto array = std::make_shared<fw::PropertyListArray>();
    array->Values.reserve(items.size());
    for (const pugi::xml_node& item : items) {
        if (first == "true" || first == "false") {
            if (NameIs(item, "true")) {
                array->Values.emplace_back(true);
            } else if (NameIs(item, "false")) {
                array->Values.emplace_back(false);
            } else {
                array->Values.emplace_back(fw::Variant(LeafText(item)).AsBoolean());
            }
        } else if (first == "dict") {
            array->Values.emplace_back(ReadDict(item, depth + 1));
        } else if (first == "string") {
            array->Values.emplace_back(LeafText(item));
        } else if (first == "picture") {
            array->Values.push_back(PictureOf(LeafText(item)));
        } else {
            array->Values.push_back(Typed(first, LeafText(item)));
        }
    }
    return fw::Variant(std::move(array));
}

// Adds the entry of one key/value pair.
void ReadPair(const pugi::xml_node& key, const pugi::xml_node& value, fw::Dictionary& into, int depth) {
    const std::string keyText = LeafText(key);
    if (keyText.empty()) return;
    const std::string kind = fw::Fold(value.name());
    fw::Variant result;
    if (kind == "string") {
        result = LeafText(value);
    } else if (kind == "true") {
        result = true;
    } else if (kind == "false") {
        result = false;
    } else if (kind == "integer" || kind == "double" || kind == "date" || kind == "color") {
        result = Typed(kind, LeafText(value));
    } else if (kind == "data") {
        result = fw::Variant(std::make_shared<fw::PropertyListData>(Decode64(LeafText(value), "a data value")));
    } else if (kind == "dict") {
        result = ReadDict(value, depth + 1);
    } else if (kind == "array") {
        result = ReadArray(value, depth + 1);
    } else if (kind == "picturedata") {
        result = PictureOf(LeafText(value));
    } else {
        return;  // "Value", "real" and every other name: no entry
    }
    into.Set(keyText, std::move(result));
}

fw::DictionaryRef ReadDict(const pugi::xml_node& node, int depth) {
    if (depth > kMaxDocumentDepth) Malformed("nested deeper than " + std::to_string(kMaxDocumentDepth));
    const std::vector<pugi::xml_node> children = Elements(node);
    auto dictionary = std::make_shared<fw::Dictionary>();
    for (std::size_t p = 0; p < children.size(); p += 2) {
        if (!NameIs(children[p], "key"))
            Malformed(std::string("<") + children[p].name() + "> where a key was expected");
        if (p + 1 >= children.size()) Malformed("the key \"" + LeafText(children[p]) + "\" has no value");
        ReadPair(children[p], children[p + 1], *dictionary, depth);
    }
    return dictionary;
}

}  // namespace

std::string XMLDictToDoc(const fw::DictionaryRef& dictionary) {
    if (!dictionary) throw fw::NilObjectException("XMLDictToDoc: no dictionary");
    return Writer().Document(*dictionary);
}

std::optional<std::vector<fw::Variant>> XMLArrayVariantToVariantArray(const fw::Variant& array) {
    const auto* source = dynamic_cast<const fw::PropertyListArray*>(array.RawObject());
    if (source == nullptr) return std::nullopt;
    std::vector<fw::Variant> items;
    items.reserve(source->Values.size());
    for (const fw::Variant& value : source->Values) {
        if (const fw::Object* object = value.RawObject()) {
            if (const auto* dictionary = dynamic_cast<const fw::Dictionary*>(object)) {
                items.emplace_back(fw::DeepCopy(*dictionary));
            } else if (dynamic_cast<const fw::Picture*>(object) != nullptr ||
                       dynamic_cast<const fw::PropertyListData*>(object) != nullptr) {
                items.push_back(value);
            } else {
                return std::nullopt;
            }
        } else {
            items.push_back(value);
        }
    }
    return items;
}

fw::DictionaryRef XMLDocToDict(std::string_view document) {
    if (document.size() > kMaxDocumentSize)
        throw fw::UnsupportedFormatException("the window-state document is larger than " +
                                             std::to_string(kMaxDocumentSize) + " bytes");
    pugi::xml_document xml;
    const pugi::xml_parse_result parsed = xml.load_buffer(document.data(), document.size(),
                                                          pugi::parse_default | pugi::parse_ws_pcdata,
                                                          pugi::encoding_utf8);
    if (!parsed) {
        const int line = fw::LineOfOffset(document, static_cast<std::size_t>(parsed.offset));
        throw fw::XmlException("the window-state document is not XML: line " + std::to_string(line) + ": " +
                                   parsed.description(),
                               line);
    }
    for (const pugi::xml_node& top : xml.children()) {
        if (top.type() != pugi::node_element) continue;
        if (NameIs(top, "dict")) return ReadDict(top, 1);
        if (NameIs(top, "plist")) {
            const std::vector<pugi::xml_node> children = Elements(top);
            if (children.empty() || !NameIs(children.front(), "dict")) return nullptr;
            return ReadDict(children.front(), 1);
        }
        return nullptr;
    }
    return nullptr;
}

}  // namespace undo
