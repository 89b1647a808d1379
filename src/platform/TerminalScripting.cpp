/*
 * Sends scripting commands to a separate Terminal application over a Unix-domain socket and turns
 * its answers back into typed values. A typed client method builds a request, Perform passes it to
 * Send, and Send connects, writes the request as length-prefixed JSON, and waits for one reply
 * frame. Encoding and decoding search the same name tables, so both directions agree on the wire
 * words. The client keeps its connection in fd_ between requests, and a request must have its
 * reply before the next one is sent, because messages carry no number to match them by. A refusal
 * by the application surfaces as TerminalScriptException, a broken or absent connection as
 * TerminalUnavailableException.
 */
#include "platform/TerminalScripting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fw {

// An empty XDG_RUNTIME_DIR counts as unset, otherwise the socket path would start at the file
// system root. The fallback carries the user id so that two users get different folders: user 1000
// gets "/tmp/marquell-terminal-1000". The folder is only named here, not created.
std::string TerminalSocketDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] != '\0') return runtime;
    return "/tmp/marquell-terminal-" + std::to_string(getuid());
}

std::string TerminalSocketPath() { return TerminalSocketDirectory() + "/marquell-terminal.sock"; }

// --- Specifiers and values ------------------------------------------------------

TerminalSpecifier TerminalSpecifier::Application() { return {}; }

TerminalSpecifier TerminalSpecifier::Window(std::int64_t number) {
    TerminalSpecifier s;
    s.kind = Kind::Window;
    s.number = number;
    return s;
}

// The id shares the `number` field with a window's number, so the field means nothing without
// `kind`: Window(3) and WindowId(3) hold the same number but compare unequal.
TerminalSpecifier TerminalSpecifier::WindowId(std::int64_t id) {
    TerminalSpecifier s;
    s.kind = Kind::WindowId;
    s.number = id;
    return s;
}

// The window is copied into a shared constant object, so the argument may be a temporary and
// copies of the specifier share one container. Tab(2, WindowId(7)) describes itself as "tab 2 of
// window id 7".
TerminalSpecifier TerminalSpecifier::Tab(std::int64_t number, const TerminalSpecifier& window) {
    TerminalSpecifier s;
    s.kind = Kind::Tab;
    s.number = number;
    s.container = std::make_shared<const TerminalSpecifier>(window);
    return s;
}

TerminalSpecifier TerminalSpecifier::EveryWindow() {
    TerminalSpecifier s;
    s.kind = Kind::EveryWindow;
    return s;
}

TerminalSpecifier TerminalSpecifier::TabsOf(const TerminalSpecifier& window) {
    TerminalSpecifier s;
    s.kind = Kind::TabsOf;
    s.container = std::make_shared<const TerminalSpecifier>(window);
    return s;
}

TerminalSpecifier TerminalSpecifier::SettingsSets() {
    TerminalSpecifier s;
    s.kind = Kind::SettingsSets;
    return s;
}

TerminalSpecifier TerminalSpecifier::SettingsSetNamed(std::string name) {
    TerminalSpecifier s;
    s.kind = Kind::SettingsSetNamed;
    s.name = std::move(name);
    return s;
}

// The id is kept in `name`, the field SettingsSetNamed also uses; code that reads `name` must look
// at `kind` first.
TerminalSpecifier TerminalSpecifier::SettingsSetId(std::string id) {
    TerminalSpecifier s;
    s.kind = Kind::SettingsSetId;
    s.name = std::move(id);
    return s;
}

namespace {

// Backslashes are escaped as well as quotes, so the end of the quoted text stays unambiguous: the
// three characters a"b come out as "a\"b" with the outer quotes added.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// A specifier whose kind needs a window may still have been filled by hand without one; the
// placeholder keeps Describe usable in messages instead of following a null pointer.
std::string ContainerText(const TerminalSpecifier& s) {
    return s.container ? s.container->Describe() : std::string("<no window>");
}

}  // namespace

// Recurses through the container for tabs. The switch has no default, which lets a compiler warn
// when a new kind lacks a case; the return after it only serves a value outside the enumeration.
std::string TerminalSpecifier::Describe() const {
    switch (kind) {
        case Kind::Application: return "application \"Terminal\"";
        case Kind::Window: return "window " + std::to_string(number);
        case Kind::WindowId: return "window id " + std::to_string(number);
        case Kind::Tab: return "tab " + std::to_string(number) + " of " + ContainerText(*this);
        case Kind::EveryWindow: return "windows";
        case Kind::TabsOf: return "tabs of " + ContainerText(*this);
        case Kind::SettingsSets: return "settings sets";
        case Kind::SettingsSetNamed: return "settings set " + Quoted(name);
        case Kind::SettingsSetId: return "settings set id " + Quoted(name);
    }
    return {};
}

// Compares by structure, not by pointer: containers allocated separately are equal when their
// contents are, and a missing container equals only another missing one. Tab 1 of window 1 and tab
// 1 of window id 1 differ even if both name the same tab on screen.
bool TerminalSpecifier::operator==(const TerminalSpecifier& other) const {
    if (kind != other.kind || number != other.number || name != other.name) return false;
    if (!container || !other.container) return !container && !other.container;
    return *container == *other.container;
}

std::string TerminalTabRef::DisplayText() const {
    return "tab " + std::to_string(tabNumber) + " of window id " + std::to_string(windowId);
}

// Addresses the window by its id rather than its number, so a reference returned by DoScript or
// TabsOf can be used directly as the target of a later request.
TerminalSpecifier TerminalTabRef::Specifier() const {
    return TerminalSpecifier::Tab(tabNumber, TerminalSpecifier::WindowId(windowId));
}

TerminalValue TerminalValue::None() { return {}; }

TerminalValue TerminalValue::Boolean(bool value) {
    TerminalValue v;
    v.kind = Kind::Boolean;
    v.boolean = value;
    return v;
}

TerminalValue TerminalValue::Integer(std::int64_t value) {
    TerminalValue v;
    v.kind = Kind::Integer;
    v.integer = value;
    return v;
}

TerminalValue TerminalValue::Text(std::string value) {
    TerminalValue v;
    v.kind = Kind::Text;
    v.text = std::move(value);
    return v;
}

TerminalValue TerminalValue::List(std::vector<TerminalValue> items) {
    TerminalValue v;
    v.kind = Kind::List;
    v.items = std::move(items);
    return v;
}

TerminalValue TerminalValue::Tab(TerminalTabRef tab) {
    TerminalValue v;
    v.kind = Kind::Tab;
    v.tab = tab;
    return v;
}

// The id goes into `integer`, but the kind stays Window, so IntegerOf refuses such a value;
// Windows() reads the field after checking the kind.
TerminalValue TerminalValue::Window(std::int64_t windowId) {
    TerminalValue v;
    v.kind = Kind::Window;
    v.integer = windowId;
    return v;
}

// The name goes into `text`, which is why AsText and TextOf yield a settings set's name and not
// its id.
TerminalValue TerminalValue::SettingsSet(std::string id, std::string name) {
    TerminalValue v;
    v.kind = Kind::SettingsSet;
    v.id = std::move(id);
    v.text = std::move(name);
    return v;
}

// Lists are rendered recursively with quoted texts: a list of the integer 1 and the text a gives
// {1, "a"}, and an empty list gives {}.
std::string TerminalValue::DisplayText() const {
    switch (kind) {
        case Kind::None: return "missing value";
        case Kind::Boolean: return boolean ? "true" : "false";
        case Kind::Integer: return std::to_string(integer);
        case Kind::Text: return Quoted(text);
        case Kind::List: {
            std::string out = "{";
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i > 0) out += ", ";
                out += items[i].DisplayText();
            }
            return out + "}";
        }
        case Kind::Tab: return tab.DisplayText();
        case Kind::Window: return "window id " + std::to_string(integer);
        case Kind::SettingsSet: return "settings set " + Quoted(text);
    }
    return {};
}

// Drops the quotes only at the top level. The text a gives a, while a list holding that text goes
// through DisplayText and gives {"a"}.
std::string TerminalValue::AsText() const {
    if (kind == Kind::Text || kind == Kind::SettingsSet) return text;
    return DisplayText();
}

// A value that is not a list counts as a list of one, so a caller need not care whether the answer
// was single or plural. An empty list gives an empty vector, but None gives one entry, "missing
// value".
std::vector<std::string> TerminalValue::AsTextList() const {
    std::vector<std::string> out;
    if (kind == Kind::List) {
        out.reserve(items.size());
        for (const auto& item : items) out.push_back(item.AsText());
    } else {
        out.push_back(AsText());
    }
    return out;
}

// Leaves `ok` at its default; Failure is the one that clears it.
TerminalReply TerminalReply::Success(TerminalValue value) {
    TerminalReply r;
    r.value = std::move(value);
    return r;
}

TerminalReply TerminalReply::Failure(int errorNumber, std::string error) {
    TerminalReply r;
    r.ok = false;
    r.errorNumber = errorNumber;
    r.error = std::move(error);
    return r;
}

// --- Names ------------------------------------------------------------------------

namespace {

struct PropertyName {
    TerminalProperty property;
    std::string_view name;
};

// None has a row too, so a get that names no property can be encoded and decoded like the others.
// DecodeTerminalRequest refuses it for a set.
constexpr PropertyName kPropertyNames[] = {
    {TerminalProperty::None, ""},
    {TerminalProperty::Bounds, "bounds"},
    {TerminalProperty::Contents, "contents"},
    {TerminalProperty::Count, "count"},
    {TerminalProperty::CurrentSettings, "current settings"},
    {TerminalProperty::CustomTitle, "custom title"},
    {TerminalProperty::Frontmost, "frontmost"},
    {TerminalProperty::Id, "id"},
    {TerminalProperty::Index, "index"},
    {TerminalProperty::Name, "name"},
    {TerminalProperty::Selected, "selected"},
    {TerminalProperty::SelectedTab, "selected tab"},
    {TerminalProperty::Tabs, "tabs"},
    {TerminalProperty::Windows, "windows"},
};

struct VerbName {
    TerminalVerb verb;
    std::string_view name;
};

// These words are the wire form, not display text, and some differ from the enumerator, such as
// "key press" for PressKey. A new verb needs a row here and a case in the switches of both
// EncodeTerminalRequest and DecodeTerminalRequest.
constexpr VerbName kVerbNames[] = {
    {TerminalVerb::Activate, "activate"}, {TerminalVerb::Close, "close"}, {TerminalVerb::DoScript, "do script"},
    {TerminalVerb::Get, "get"},           {TerminalVerb::Set, "set"},     {TerminalVerb::PressKey, "key press"},
    {TerminalVerb::Quit, "quit"},
};

struct KindName {
    TerminalSpecifier::Kind kind;
    std::string_view name;
};

// A kind without a row would be encoded without its "kind" member, and the decoder would then
// refuse the message. The singular and plural words matter: "tab" carries a number, "tabs" does
// not.
constexpr KindName kKindNames[] = {
    {TerminalSpecifier::Kind::Application, "application"},
    {TerminalSpecifier::Kind::Window, "window"},
    {TerminalSpecifier::Kind::WindowId, "window id"},
    {TerminalSpecifier::Kind::Tab, "tab"},
    {TerminalSpecifier::Kind::EveryWindow, "windows"},
    {TerminalSpecifier::Kind::TabsOf, "tabs"},
    {TerminalSpecifier::Kind::SettingsSets, "settings sets"},
    {TerminalSpecifier::Kind::SettingsSetNamed, "settings set named"},
    {TerminalSpecifier::Kind::SettingsSetId, "settings set id"},
};

struct ValueKindName {
    TerminalValue::Kind kind;
    std::string_view name;
};

constexpr ValueKindName kValueKindNames[] = {
    {TerminalValue::Kind::None, "none"},       {TerminalValue::Kind::Boolean, "boolean"},
    {TerminalValue::Kind::Integer, "integer"}, {TerminalValue::Kind::Text, "text"},
    {TerminalValue::Kind::List, "list"},       {TerminalValue::Kind::Tab, "tab"},
    {TerminalValue::Kind::Window, "window"},   {TerminalValue::Kind::SettingsSet, "settings set"},
};

// Each modifier is one bit, and the message carries their words in this table's order: shift and
// command together become ["command","shift"]. Bits without a row are not sent.
constexpr std::pair<unsigned, std::string_view> kModifierNames[] = {
    {kTerminalCommand, "command"},
    {kTerminalShift, "shift"},
    {kTerminalOption, "option"},
    {kTerminalControl, "control"},
};

// Ends every failed decoding check. Being noreturn, it lets the callers go on with the checked
// value without an else branch; Send catches this exception type to tell an unreadable answer from
// other failures.
[[noreturn]] void Malformed(const std::string& what) {
    throw UnsupportedFormatException("malformed Terminal message: " + what);
}

// The length is passed explicitly because a string_view need not end in a NUL. Qt replaces bytes
// that are not valid UTF-8 with U+FFFD, so such bytes do not survive the trip through JSON.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string S(const QString& text) { return text.toStdString(); }

// Depth of nested lists and specifiers a message may carry.
constexpr int kMaxDepth = 16;

// Writes only the fields the kind uses. Tab 2 of window id 7 becomes
// {"kind":"tab","number":2,"of":{"kind":"window id","number":7}}. DecodeSpecifier reads the same
// members back.
QJsonValue EncodeSpecifier(const TerminalSpecifier& s) {
    QJsonObject o;
    for (const auto& [kind, name] : kKindNames) {
        if (kind == s.kind) o.insert("kind", Q(name));
    }
    switch (s.kind) {
        case TerminalSpecifier::Kind::Window:
        case TerminalSpecifier::Kind::WindowId:
        case TerminalSpecifier::Kind::Tab: o.insert("number", static_cast<qint64>(s.number)); break;
        case TerminalSpecifier::Kind::SettingsSetNamed:
        case TerminalSpecifier::Kind::SettingsSetId: o.insert("name", Q(s.name)); break;
        default: break;
    }
    // Without a container the "of" member is left out rather than written as null, and the decoder
    // then answers "tab without its window".
    if ((s.kind == TerminalSpecifier::Kind::Tab || s.kind == TerminalSpecifier::Kind::TabsOf) && s.container) {
        o.insert("of", EncodeSpecifier(*s.container));
    }
    return o;
}

// JSON has a single number type, so isDouble also holds for whole numbers; a missing key fails the
// same test. 2.5 is refused because it becomes 2 when truncated, which no longer equals 2.5.
std::int64_t Integer(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(key);
    if (!v.isDouble()) Malformed(std::string("\"") + key + "\" is not a number");
    const double d = v.toDouble();
    if (d != static_cast<double>(static_cast<std::int64_t>(d))) Malformed(std::string("\"") + key + "\" is not whole");
    // Reads the integer itself instead of casting `d`, because a double is exact only up to 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    return v.toInteger();
}

// A missing key yields an undefined value, which is not a string, so absence and a wrong type are
// refused by the same check. An empty text passes.
std::string Text(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(key);
    if (!v.isString()) Malformed(std::string("\"") + key + "\" is not a text");
    return S(v.toString());
}

// The top level is called with depth 0, and depth 16 is still accepted. The depth is tested before
// anything else so that a hostile or broken nesting ends the recursion early.
TerminalSpecifier DecodeSpecifier(const QJsonValue& value, int depth) {
    if (depth > kMaxDepth) Malformed("object specifier nested too deeply");
    if (!value.isObject()) Malformed("object specifier is not an object");
    const QJsonObject o = value.toObject();
    const std::string kindName = Text(o, "kind");
    TerminalSpecifier s;
    bool known = false;
    for (const auto& [kind, name] : kKindNames) {
        if (name == kindName) {
            s.kind = kind;
            known = true;
        }
    }
    if (!known) Malformed("unknown object kind");
    switch (s.kind) {
        case TerminalSpecifier::Kind::Window:
        case TerminalSpecifier::Kind::WindowId:
        case TerminalSpecifier::Kind::Tab: s.number = Integer(o, "number"); break;
        case TerminalSpecifier::Kind::SettingsSetNamed:
        case TerminalSpecifier::Kind::SettingsSetId: s.name = Text(o, "name"); break;
        default: break;
    }
    if (s.kind == TerminalSpecifier::Kind::Tab || s.kind == TerminalSpecifier::Kind::TabsOf) {
        if (!o.contains("of")) Malformed("tab without its window");
        auto container = DecodeSpecifier(o.value("of"), depth + 1);
        // This test runs after the inner specifier has been decoded, so a tab inside a tab inside
        // a tab is first followed downwards; the depth limit is what bounds that descent. Accepted
        // specifiers have a window directly under the tab.
        if (container.kind != TerminalSpecifier::Kind::Window && container.kind != TerminalSpecifier::Kind::WindowId) {
            Malformed("tabs belong to a window");
        }
        s.container = std::make_shared<const TerminalSpecifier>(std::move(container));
    }
    return s;
}

// The member names depend on the type, and DecodeValue expects the same ones. Tab 2 of window 7
// becomes {"tab":2,"type":"tab","window":7}, and a window's id travels as "window", not as
// "value".
QJsonValue EncodeValue(const TerminalValue& v) {
    QJsonObject o;
    for (const auto& [kind, name] : kValueKindNames) {
        if (kind == v.kind) o.insert("type", Q(name));
    }
    switch (v.kind) {
        case TerminalValue::Kind::None: break;
        case TerminalValue::Kind::Boolean: o.insert("value", v.boolean); break;
        case TerminalValue::Kind::Integer: o.insert("value", static_cast<qint64>(v.integer)); break;
        case TerminalValue::Kind::Text: o.insert("value", Q(v.text)); break;
        case TerminalValue::Kind::List: {
            QJsonArray items;
            for (const auto& item : v.items) items.append(EncodeValue(item));
            o.insert("items", items);
            break;
        }
        case TerminalValue::Kind::Tab:
            o.insert("tab", static_cast<qint64>(v.tab.tabNumber));
            o.insert("window", static_cast<qint64>(v.tab.windowId));
            break;
        case TerminalValue::Kind::Window: o.insert("window", static_cast<qint64>(v.integer)); break;
        case TerminalValue::Kind::SettingsSet:
            o.insert("id", Q(v.id));
            o.insert("name", Q(v.text));
            break;
    }
    return o;
}

// Fills only the fields that belong to the decoded type; the others keep their defaults. An absent
// value arrives as undefined and is refused as not being an object, so "no value" must be sent
// explicitly as the type "none".
TerminalValue DecodeValue(const QJsonValue& value, int depth) {
    if (depth > kMaxDepth) Malformed("value nested too deeply");
    if (!value.isObject()) Malformed("value is not an object");
    const QJsonObject o = value.toObject();
    const std::string type = Text(o, "type");
    TerminalValue v;
    bool known = false;
    for (const auto& [kind, name] : kValueKindNames) {
        if (name == type) {
            v.kind = kind;
            known = true;
        }
    }
    if (!known) Malformed("unknown value type");
    switch (v.kind) {
        case TerminalValue::Kind::None: break;
        case TerminalValue::Kind::Boolean:
            if (!o.value("value").isBool()) Malformed("boolean value is not true or false");
            v.boolean = o.value("value").toBool();
            break;
        case TerminalValue::Kind::Integer: v.integer = Integer(o, "value"); break;
        case TerminalValue::Kind::Text: v.text = Text(o, "value"); break;
        case TerminalValue::Kind::List: {
            if (!o.value("items").isArray()) Malformed("list without items");
            // One bad item makes the whole list fail, since the exception leaves the loop; a
            // partly decoded list is never returned.
            for (const auto& item : o.value("items").toArray()) v.items.push_back(DecodeValue(item, depth + 1));
            break;
        }
        case TerminalValue::Kind::Tab:
            v.tab.tabNumber = Integer(o, "tab");
            v.tab.windowId = Integer(o, "window");
            break;
        case TerminalValue::Kind::Window: v.integer = Integer(o, "window"); break;
        case TerminalValue::Kind::SettingsSet:
            v.id = Text(o, "id");
            v.text = Text(o, "name");
            break;
    }
    return v;
}

QJsonObject ParseObject(std::string_view json) {
    QJsonParseError error{};
    // fromRawData wraps the caller's bytes without copying them, so the view must stay valid
    // throughout the parse.
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), static_cast<qsizetype>(json.size())), &error);
    if (error.error != QJsonParseError::NoError) Malformed("not JSON");
    // A top-level array is a valid JSON document too, but messages are objects.
    if (!doc.isObject()) Malformed("not a JSON object");
    return doc.object();
}

std::string Serialize(const QJsonObject& o) {
    const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

// The returned view points into the constant table, so it stays valid for the life of the program.
// A property without a row gives an empty view.
std::string_view TerminalPropertyName(TerminalProperty property) {
    for (const auto& [p, name] : kPropertyNames) {
        if (p == property) return name;
    }
    return {};
}

// The comparison is exact, including letter case and spaces: "custom title" is found, "Custom
// Title" gives nullopt.
std::optional<TerminalProperty> TerminalPropertyFromName(std::string_view name) {
    for (const auto& [p, n] : kPropertyNames) {
        if (n == name) return p;
    }
    return std::nullopt;
}

std::string_view TerminalVerbName(TerminalVerb verb) {
    for (const auto& [v, name] : kVerbNames) {
        if (v == verb) return name;
    }
    return {};
}

// --- Frames -------------------------------------------------------------------------

std::string EncodeTerminalFrame(std::string_view payload) {
    // The prefix is the payload's length in four bytes, highest byte first, and does not count
    // itself. A payload of 300 bytes starts with 0, 0, 1, 44, because 1 * 256 + 44 = 300.
    const auto size = static_cast<std::uint32_t>(payload.size());
    std::string frame;
    frame.reserve(payload.size() + 4);
    frame.push_back(static_cast<char>((size >> 24) & 0xFF));
    frame.push_back(static_cast<char>((size >> 16) & 0xFF));
    frame.push_back(static_cast<char>((size >> 8) & 0xFF));
    frame.push_back(static_cast<char>(size & 0xFF));
    frame.append(payload);
    return frame;
}

// Takes at most one frame out of the buffered bytes. Bytes after it stay for the next call, so a
// reader of several messages calls this until it reports NeedMore. `payload` is changed only when
// the result is Frame.
TerminalFrameReader::Status TerminalFrameReader::Next(std::string& payload) {
    if (tooLarge_) return Status::TooLarge;
    if (buffer_.size() < 4) return Status::NeedMore;
    // The step through unsigned char matters where char is signed: the byte 0xC8 would otherwise
    // widen to 0xFFFFFFC8 and spoil the higher bytes of the length.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(buffer_[i])); };
    const std::size_t size = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    // The announced length is judged before the body arrives, so an oversized frame is not
    // collected in memory. The state is permanent: the body is not skipped, hence the start of a
    // next frame can no longer be found.
    if (size > maxPayload_) {
        tooLarge_ = true;
        buffer_.clear();
        return Status::TooLarge;
    }
    // A header announcing 5 needs 9 buffered bytes. A length of 0 is a valid frame and gives an
    // empty payload.
    if (buffer_.size() < 4 + size) return Status::NeedMore;
    payload.assign(buffer_, 4, size);
    buffer_.erase(0, 4 + size);
    return Status::Frame;
}

// Writes the members that the verb uses and leaves the rest of the request out, so a field set for
// another verb has no effect.
std::string EncodeTerminalRequest(const TerminalRequest& request) {
    QJsonObject o;
    o.insert("verb", Q(TerminalVerbName(request.verb)));
    switch (request.verb) {
        case TerminalVerb::Get:
        case TerminalVerb::Set:
            o.insert("target", EncodeSpecifier(request.target));
            o.insert("property", Q(TerminalPropertyName(request.property)));
            if (request.verb == TerminalVerb::Set) o.insert("value", EncodeValue(request.value));
            break;
        case TerminalVerb::Close:
        case TerminalVerb::Activate: o.insert("target", EncodeSpecifier(request.target)); break;
        case TerminalVerb::DoScript:
            o.insert("text", Q(request.text));
            // The absence of "in" is itself information: it tells the receiver that no tab was
            // named, and the decoder then leaves the optional empty.
            if (request.in) o.insert("in", EncodeSpecifier(*request.in));
            break;
        case TerminalVerb::PressKey: {
            o.insert("key", Q(request.text));
            QJsonArray modifiers;
            for (const auto& [bit, name] : kModifierNames) {
                if ((request.modifiers & bit) != 0) modifiers.append(Q(name));
            }
            o.insert("modifiers", modifiers);
            break;
        }
        case TerminalVerb::Quit: break;
    }
    return Serialize(o);
}

// Throws UnsupportedFormatException for anything it cannot read, and returns a request only when
// every member its verb needs has passed. Members that the verb does not use are ignored.
TerminalRequest DecodeTerminalRequest(std::string_view json) {
    const QJsonObject o = ParseObject(json);
    TerminalRequest request;
    const std::string verb = Text(o, "verb");
    bool known = false;
    for (const auto& [v, name] : kVerbNames) {
        if (name == verb) {
            request.verb = v;
            known = true;
        }
    }
    if (!known) Malformed("unknown verb");
    switch (request.verb) {
        case TerminalVerb::Get:
        case TerminalVerb::Set: {
            request.target = DecodeSpecifier(o.value("target"), 0);
            const auto property = TerminalPropertyFromName(Text(o, "property"));
            if (!property) Malformed("unknown property");
            request.property = *property;
            if (request.verb == TerminalVerb::Set) {
                // A get may go without a property, but a set would have nothing to assign to.
                if (request.property == TerminalProperty::None) Malformed("set without a property");
                request.value = DecodeValue(o.value("value"), 0);
            }
            break;
        }
        case TerminalVerb::Close: request.target = DecodeSpecifier(o.value("target"), 0); break;
        case TerminalVerb::Activate:
            // Unlike close, activate may come without a target; the request then keeps its default
            // one. A target that is present must still be well formed.
            if (o.contains("target")) request.target = DecodeSpecifier(o.value("target"), 0);
            break;
        case TerminalVerb::DoScript:
            request.text = Text(o, "text");
            if (o.contains("in")) request.in = DecodeSpecifier(o.value("in"), 0);
            break;
        case TerminalVerb::PressKey: {
            request.text = Text(o, "key");
            if (request.text.empty()) Malformed("key press without a key");
            // The array is required even when no modifier is held, and EncodeTerminalRequest
            // writes an empty one in that case.
            if (!o.value("modifiers").isArray()) Malformed("key press without modifiers");
            for (const auto& m : o.value("modifiers").toArray()) {
                bool found = false;
                // A repeated word sets the same bit again and changes nothing. An entry that is
                // not a string matches no row and is refused as an unknown modifier.
                for (const auto& [bit, name] : kModifierNames) {
                    if (m.isString() && S(m.toString()) == name) {
                        request.modifiers |= bit;
                        found = true;
                    }
                }
                if (!found) Malformed("unknown modifier key");
            }
            break;
        }
        case TerminalVerb::Quit: break;
    }
    return request;
}

// "ok" decides which members follow: a value on success, or an error text with its number on
// failure. A success without a result still carries a value of type "none", which
// DecodeTerminalReply requires.
std::string EncodeTerminalReply(const TerminalReply& reply) {
    QJsonObject o;
    o.insert("ok", reply.ok);
    if (reply.ok) {
        o.insert("value", EncodeValue(reply.value));
    } else {
        o.insert("error", Q(reply.error));
        o.insert("errorNumber", reply.errorNumber);
    }
    return Serialize(o);
}

TerminalReply DecodeTerminalReply(std::string_view json) {
    const QJsonObject o = ParseObject(json);
    if (!o.value("ok").isBool()) Malformed("reply without ok");
    TerminalReply reply;
    reply.ok = o.value("ok").toBool();
    if (reply.ok) {
        reply.value = DecodeValue(o.value("value"), 0);
    } else {
        reply.error = Text(o, "error");
        reply.errorNumber = static_cast<int>(Integer(o, "errorNumber"));
    }
    return reply;
}

// --- Client ---------------------------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

// A deadline in the past gives 0, because poll takes a negative timeout as "wait for ever". The
// upper bound of 2^30 ms, about 12 days, keeps a distant deadline within an int.
int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Waits for `events` on `fd` until the deadline; false on timeout.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    // The remaining time is worked out anew on each turn, so repeated signals cannot stretch the
    // wait past the deadline. A hang-up or error on the socket also counts as ready; the caller's
    // next send or recv then reports it.
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, RemainingMs(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

// Opens no connection. The path is settled once here, so later changes to the environment do not
// move this client to another socket. `socketPath_` is computed from `options_`, which therefore
// has to be initialised first.
TerminalClient::TerminalClient(TerminalClientOptions options)
    : options_(std::move(options)),
      socketPath_(options_.socketPath.empty() ? TerminalSocketPath() : options_.socketPath) {}

TerminalClient::~TerminalClient() { Disconnect(); }

// May be called at any time and repeatedly: the -1 marks the descriptor as gone, so it is not
// closed a second time after the system has given its number to something else.
void TerminalClient::Disconnect() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Closes before throwing because the stream may be in the middle of a message. On a kept
// connection, a late reply to the failed request would be read as the answer to the next one.
void TerminalClient::Fail(const std::string& message) {
    Disconnect();
    throw TerminalUnavailableException(message);
}

// Returns false when nobody accepts on the path at the moment, which Connect may cure by starting
// the application and trying again. It throws for conditions that another attempt would not cure,
// such as a path that does not fit.
bool TerminalClient::TryConnect() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The comparison is >= because the terminating NUL needs a place as well: with the 108 bytes
    // Linux provides, the longest usable path has 107.
    if (socketPath_.size() >= sizeof(address.sun_path)) {
        throw TerminalUnavailableException("The Terminal's socket path is too long: " + socketPath_);
    }
    std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw TerminalUnavailableException(std::string("No socket: ") + std::strerror(errno));
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    // Stored only after the connection stands, so `fd_` never holds a socket that is not
    // connected.
    fd_ = fd;
    return true;
}

// Probes with a socket of its own and closes it at once: the client's connection is untouched,
// nothing is started, and each obstacle gives false instead of an exception. The application sees
// a connection that ends without a request.
bool TerminalClient::IsServing() const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath_.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Asks poll with a zero timeout, so it does not block. Connect calls this before reusing `fd_`, to
// notice an application that quit since the last request.
bool TerminalClient::PeerHungUp() const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
    // Nothing is due between requests: readable means closed (or out of step).
    return (p.revents & POLLIN) != 0;
}

// An explicit option wins over the MARQUELL_TERMINAL variable, which wins over a file named
// Terminal beside the running program. The result is not checked here; StartTerminal does that.
std::string TerminalClient::Executable() const {
    if (!options_.executable.empty()) return options_.executable;
    const char* fromEnvironment = std::getenv("MARQUELL_TERMINAL");
    if (fromEnvironment != nullptr && fromEnvironment[0] != '\0') return fromEnvironment;
    QString folder;
    // applicationDirPath needs an application object. A program without one gets the folder from
    // the /proc/self/exe link instead.
    if (QCoreApplication::instance() != nullptr) {
        folder = QCoreApplication::applicationDirPath();
    } else {
        folder = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
    }
    return S(QDir(folder).filePath("Terminal"));
}

void TerminalClient::StartTerminal() {
    const std::string program = Executable();
    // Tested beforehand so that a missing or non-executable file gets a message of its own, apart
    // from a failed launch.
    if (::access(program.c_str(), X_OK) != 0) {
        throw TerminalUnavailableException("The Terminal application was not found at " + program);
    }
    qint64 pid = 0;
    // The application is started detached, so it outlives this client. Its pid is kept for
    // Connect, which uses it to notice an early end.
    if (!QProcess::startDetached(Q(program), {}, QDir::homePath(), &pid)) {
        throw TerminalUnavailableException("The Terminal application could not be started: " + program);
    }
    startedPid_ = pid;
}

void TerminalClient::Connect() { Connect(options_.startTimeout); }

void TerminalClient::Connect(std::chrono::milliseconds timeout) {
    // An open connection is reused unless the other side has gone; a dead one is dropped here, so
    // the request that follows is written to a fresh socket.
    if (fd_ >= 0) {
        if (!PeerHungUp()) return;
        Disconnect();
    }
    if (TryConnect()) return;
    if (!options_.startIfNotRunning) throw TerminalUnavailableException("The Terminal application is not running.");
    StartTerminal();
    // A started process needs a moment before it listens, so connecting is retried every 25 ms.
    // The time counts from the launch, and because the deadline is tested after the attempt, even
    // a timeout of zero gets one try.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (TryConnect()) return;
        // Signal 0 delivers nothing and only asks whether the process exists. ESRCH means it is
        // gone, so waiting out the timeout would be pointless; other errors do not prove an end.
        if (startedPid_ && ::kill(static_cast<pid_t>(*startedPid_), 0) != 0 && errno == ESRCH) {
            throw TerminalUnavailableException("The Terminal application ended while starting.");
        }
        if (Clock::now() >= deadline) {
            throw TerminalUnavailableException("The Terminal application did not answer in time.");
        }
        ::poll(nullptr, 0, 25);
    }
}

// Sends one request and blocks until its whole reply is there. A failure reply is returned like a
// success; Perform is the one that turns it into an exception.
TerminalReply TerminalClient::Send(const TerminalRequest& request) {
    Connect();
    const std::string frame = EncodeTerminalFrame(EncodeTerminalRequest(request));
    // The limit applies to the payload, hence the 4 prefix bytes are taken off. Since nothing has
    // been sent yet, the connection stays in step and is kept.
    if (frame.size() - 4 > kTerminalMaxRequestBytes) {
        throw TerminalScriptException("The request is too large for the Terminal.", kTerminalErrorTooLarge);
    }
    // One deadline covers both writing the request and reading the reply. It is set after Connect,
    // so the time to start the application does not count against it.
    const auto deadline = Clock::now() + options_.replyTimeout;
    std::size_t sent = 0;
    while (sent < frame.size()) {
        // send may take only part of the frame, so the loop continues from `sent`. MSG_NOSIGNAL
        // makes a closed peer show up as an error here; without it, SIGPIPE would by default end
        // the whole program.
        const ssize_t n = ::send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd_, POLLOUT, deadline)) Fail("The Terminal application did not take the request in time.");
        } else {
            Fail("The connection to the Terminal application broke.");
        }
    }
    // A new reader per reply starts with an empty buffer. Its first Next reports NeedMore, which
    // leads into the wait, and a reply arriving in pieces is gathered over several turns.
    TerminalFrameReader reader(kTerminalMaxReplyBytes);
    std::string payload;
    char buffer[65536];
    for (;;) {
        const auto status = reader.Next(payload);
        if (status == TerminalFrameReader::Status::Frame) break;
        if (status == TerminalFrameReader::Status::TooLarge) Fail("The Terminal application's answer is too large.");
        if (!WaitFor(fd_, POLLIN, deadline)) Fail("The Terminal application did not answer in time.");
        // A result of 0 means the peer closed its end. It falls into the last branch and fails,
        // even if part of a reply has already been buffered.
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            reader.Append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        } else {
            Fail("The Terminal application closed the connection.");
        }
    }
    if (reader.Buffered() != 0) Disconnect();  // out of step: start afresh next time
    try {
        return DecodeTerminalReply(payload);
    } catch (const UnsupportedFormatException&) {
        Fail("The Terminal application gave an unreadable answer.");
    }
}

// The common path of the typed methods. The connection survives a failure reply, since the
// exchange itself was complete, so the client can be used again after catching the exception.
TerminalValue TerminalClient::Perform(const TerminalRequest& request) {
    TerminalReply reply = Send(request);
    if (!reply.ok) throw TerminalScriptException(reply.error, reply.errorNumber);
    return std::move(reply.value);
}

namespace {

TerminalRequest Make(TerminalVerb verb, TerminalSpecifier target = {}, TerminalProperty property = TerminalProperty::None) {
    TerminalRequest r;
    r.verb = verb;
    r.target = std::move(target);
    r.property = property;
    return r;
}

[[noreturn]] void WrongAnswer(std::string_view what) {
    throw TerminalScriptException("The Terminal application's answer is not " + std::string(what) + ".",
                                  kTerminalErrorWrongType);
}

// Accepts a settings set as well, since its name lies in `text`. CurrentSettings can thus read an
// answer given either as a plain name or as a settings set.
std::string TextOf(const TerminalValue& v) {
    if (v.kind != TerminalValue::Kind::Text && v.kind != TerminalValue::Kind::SettingsSet) WrongAnswer("a text");
    return v.text;
}

// Looks at the kind and not just the field, because a Window value also keeps its id in `integer`.
std::int64_t IntegerOf(const TerminalValue& v) {
    if (v.kind != TerminalValue::Kind::Integer) WrongAnswer("a number");
    return v.integer;
}

}  // namespace

void TerminalClient::Activate() { Perform(Make(TerminalVerb::Activate)); }

void TerminalClient::Close(const TerminalSpecifier& target) { Perform(Make(TerminalVerb::Close, target)); }

// With `tab` empty the request names no tab, and the choice is left to the application. The
// returned reference says which tab was used, and its Specifier() can address that tab later.
TerminalTabRef TerminalClient::DoScript(const std::string& text, const std::optional<TerminalSpecifier>& tab) {
    TerminalRequest r = Make(TerminalVerb::DoScript);
    r.text = text;
    r.in = tab;
    const TerminalValue v = Perform(r);
    if (v.kind != TerminalValue::Kind::Tab) WrongAnswer("a tab");
    return v.tab;
}

TerminalValue TerminalClient::Get(const TerminalSpecifier& target, TerminalProperty property) {
    return Perform(Make(TerminalVerb::Get, target, property));
}

// The value in the reply is ignored, but a refusal still reaches the caller as the exception from
// Perform.
void TerminalClient::Set(const TerminalSpecifier& target, TerminalProperty property, const TerminalValue& value) {
    TerminalRequest r = Make(TerminalVerb::Set, target, property);
    r.value = value;
    Perform(r);
}

std::string TerminalClient::Contents(const TerminalSpecifier& tab) {
    return TextOf(Get(tab, TerminalProperty::Contents));
}

std::string TerminalClient::CustomTitle(const TerminalSpecifier& tab) {
    return TextOf(Get(tab, TerminalProperty::CustomTitle));
}

void TerminalClient::SetCustomTitle(const TerminalSpecifier& tab, const std::string& title) {
    Set(tab, TerminalProperty::CustomTitle, TerminalValue::Text(title));
}

std::string TerminalClient::CurrentSettings(const TerminalSpecifier& tab) {
    return TextOf(Get(tab, TerminalProperty::CurrentSettings));
}

void TerminalClient::SetCurrentSettings(const TerminalSpecifier& tab, const std::string& settingsSetName) {
    Set(tab, TerminalProperty::CurrentSettings, TerminalValue::Text(settingsSetName));
}

TerminalClient::Bounds TerminalClient::WindowBounds(const TerminalSpecifier& window) {
    const TerminalValue v = Get(window, TerminalProperty::Bounds);
    // The size is checked before the items are indexed. The four numbers are taken by position and
    // must follow the order SetWindowBounds sends: left, top, right, bottom.
    if (v.kind != TerminalValue::Kind::List || v.items.size() != 4) WrongAnswer("four bounds");
    return {IntegerOf(v.items[0]), IntegerOf(v.items[1]), IntegerOf(v.items[2]), IntegerOf(v.items[3])};
}

void TerminalClient::SetWindowBounds(const TerminalSpecifier& window, const Bounds& b) {
    Set(window, TerminalProperty::Bounds,
        TerminalValue::List({TerminalValue::Integer(b.left), TerminalValue::Integer(b.top),
                             TerminalValue::Integer(b.right), TerminalValue::Integer(b.bottom)}));
}

std::int64_t TerminalClient::WindowIdOf(const TerminalSpecifier& window) {
    return IntegerOf(Get(window, TerminalProperty::Id));
}

// Goes through AsTextList, so an answer with a single id becomes a list of one instead of an
// error, unlike Windows() and TabsOf(), which insist on a list.
std::vector<std::string> TerminalClient::SettingsSetIds() {
    return Get(TerminalSpecifier::SettingsSets(), TerminalProperty::Id).AsTextList();
}

std::vector<std::string> TerminalClient::SettingsSetNames() {
    return Get(TerminalSpecifier::SettingsSets(), TerminalProperty::Name).AsTextList();
}

// Each item must be a window; one of another kind discards the whole answer by exception. No open
// windows give an empty vector.
std::vector<std::int64_t> TerminalClient::Windows() {
    const TerminalValue v = Get(TerminalSpecifier::EveryWindow());
    if (v.kind != TerminalValue::Kind::List) WrongAnswer("a list");
    std::vector<std::int64_t> ids;
    for (const auto& item : v.items) {
        if (item.kind != TerminalValue::Kind::Window) WrongAnswer("a list of windows");
        ids.push_back(item.integer);
    }
    return ids;
}

std::vector<TerminalTabRef> TerminalClient::TabsOf(const TerminalSpecifier& window) {
    const TerminalValue v = Get(TerminalSpecifier::TabsOf(window));
    if (v.kind != TerminalValue::Kind::List) WrongAnswer("a list");
    std::vector<TerminalTabRef> tabs;
    for (const auto& item : v.items) {
        if (item.kind != TerminalValue::Kind::Tab) WrongAnswer("a list of tabs");
        tabs.push_back(item.tab);
    }
    return tabs;
}

// The application does the counting, so the items themselves are not transferred. `collection`
// should be a plural specifier such as EveryWindow() or TabsOf(window).
std::int64_t TerminalClient::Count(const TerminalSpecifier& collection) {
    return IntegerOf(Get(collection, TerminalProperty::Count));
}

// A refused key press is a normal result, reported by the return value, whereas an error reply
// throws. Any other text than the two known words is treated as a wrong answer.
TerminalKeyDelivery TerminalClient::PressKey(const std::string& key, unsigned modifiers) {
    TerminalRequest r = Make(TerminalVerb::PressKey);
    r.text = key;
    r.modifiers = modifiers;
    const std::string answer = TextOf(Perform(r));
    if (answer == "delivered") return TerminalKeyDelivery::Delivered;
    if (answer == "refused") return TerminalKeyDelivery::Refused;
    WrongAnswer("delivered or refused");
}

// Waits for the reply before closing the connection. The client stays usable: a later request
// connects again, and starts the application anew if `startIfNotRunning` is set.
void TerminalClient::Quit() {
    Perform(Make(TerminalVerb::Quit));
    Disconnect();
}

}  // namespace fw
