/*
 * Implements the messages exchanged with the Terminal and the blocking client that sends them. A
 * request becomes JSON behind a four-byte length, goes over a Unix socket whose folder and peer
 * are checked before anything is sent, and comes back as a framed reply decoded into a value or an
 * error. The text of a "do script" is written and read by hand, because Qt's JSON classes would
 * leave copies that cannot be wiped. The client connects on demand, starting the Terminal if
 * allowed, and drops its connection whenever the stream may be out of step. The functions in wire
 * are shared with the event-loop connection.
 */
#include "platform/scripting/TerminalScripting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <type_traits>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/core/Secret.h"
#include "platform/core/Utf8.h"
#include "platform/scripting/TerminalWire.h"

namespace fw {

namespace {

// Relative paths in the environment are ignored, as they would make the socket's place depend on
// the working directory.
bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// The user's cache folder: $XDG_CACHE_HOME when absolute, else ~/.cache.
std::string CacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (IsAbsolute(cache)) return cache;
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home)) return std::string(home) + "/.cache";
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // pw_dir points into the local buffer, so the path is copied into a string before this
    // returns.
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        IsAbsolute(found->pw_dir)) {
        return std::string(found->pw_dir) + "/.cache";
    }
    // No home at all: a folder under /tmp, which the checks refuse unless we made it.
    return "/tmp/marquell-cache-" + std::to_string(::getuid());
}

// Keeps the permission bits and drops the file type: a folder's 040755 gives "0755". Twelve bits
// are four octal digits at most, which fit the buffer with the closing zero.
std::string OctalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

std::string TerminalSocketDirectory() {
    // Client and Terminal each work out this path from their environment, so they meet only when
    // both see the same variables.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsAbsolute(runtime)) return runtime;
    return CacheFolder() + "/marquell-terminal";
}

std::string TerminalSocketPath() { return TerminalSocketDirectory() + "/marquell-terminal.sock"; }

// Tells why the folder must not be used, as words that follow "its folder" in a message, or
// nothing when it passes. The rule is a real folder, owned by ownUid, with no permission at all
// for group or others: mode 0700 passes, 0750 is refused.
std::optional<std::string> TerminalSocketFolderProblem(const std::string& folder, uid_t ownUid) {
    struct stat info {};
    // lstat looks at the entry itself. stat would follow a symbolic link and report on its target,
    // so the link test below could not work.
    if (::lstat(folder.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::string("does not exist");
        return std::string("cannot be examined: ") + std::strerror(errno);
    }
    if (S_ISLNK(info.st_mode)) return std::string("is a symbolic link");
    if (!S_ISDIR(info.st_mode)) return std::string("is not a folder");
    if (info.st_uid != ownUid) return "belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    if ((info.st_mode & 077) != 0) return "may be entered by other users (mode " + OctalMode(info.st_mode) + ")";
    return std::nullopt;
}

// A peer whose user could not be found out counts as a stranger.
bool IsTerminalPeerTrusted(std::optional<uid_t> peerUid, uid_t ownUid) {
    return peerUid.has_value() && *peerUid == ownUid;
}

// Asks the kernel who is at the other end, so the answer does not depend on anything the peer
// sends. A short answer is treated as none.
std::optional<uid_t> TerminalPeerUid(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) {
        return std::nullopt;
    }
    return credentials.uid;
}

// --- Secret buffers ---------------------------------------------------------------------

SecretBuffer& SecretBuffer::operator=(SecretBuffer&& other) noexcept {
    // Without the self-check, Clear would wipe the very bytes about to be moved. The old contents
    // are wiped first because the vector's own assignment would just free them.
    if (this != &other) {
        Clear();
        bytes_ = std::move(other.bytes_);
    }
    return *this;
}

// Adds bytes while keeping the rule that no block is freed with its contents intact. `data` must
// not point into this buffer, since growing wipes the old block before the new bytes are copied.
void SecretBuffer::Append(const char* data, std::size_t size) {
    if (size == 0) return;
    if (bytes_.size() + size > bytes_.capacity()) {
        // Grow by hand: a vector's own growth would free the old block unwiped.
        std::vector<char> larger;
        // Doubling keeps many small appends cheap, and the second term covers one large append.
        // With 200 bytes in a block of 256, adding 100 needs 300, so the new block holds 512.
        larger.reserve(std::max({bytes_.capacity() * 2, bytes_.size() + size, std::size_t{256}}));
        larger.insert(larger.end(), bytes_.begin(), bytes_.end());
        // The old block is wiped here, then swapped into `larger`, which frees it at the end of
        // this scope.
        WipeSecret(bytes_);
        bytes_.swap(larger);
    }
    bytes_.insert(bytes_.end(), data, data + size);
}

// Drops bytes from the front; a count beyond the contents takes everything. With 10 bytes and a
// count of 4, bytes 4 to 9 move to 0 to 5, the stale copies at 6 to 9 are wiped, and the size
// becomes 6. Shrinking does not reallocate, so nothing escapes the wipe.
void SecretBuffer::Consume(std::size_t count) noexcept {
    count = std::min(count, bytes_.size());
    if (count == 0) return;
    const std::size_t rest = bytes_.size() - count;
    if (rest > 0) std::memmove(bytes_.data(), bytes_.data() + count, rest);
    WipeSecret(bytes_.data() + rest, count);
    bytes_.resize(rest);
}

void SecretBuffer::Clear() noexcept { WipeSecret(bytes_); }

// --- Specifiers and values ------------------------------------------------------

TerminalSpecifier TerminalSpecifier::Application() { return {}; }
TerminalSpecifier TerminalSpecifier::Window(std::int64_t number) { return {.kind = Kind::Window, .number = number}; }
TerminalSpecifier TerminalSpecifier::WindowId(std::int64_t id) { return {.kind = Kind::WindowId, .number = id}; }
// The window is copied into a shared constant object, so copies of the tab's specifier can share
// it and later changes to the caller's `window` do not reach it.
TerminalSpecifier TerminalSpecifier::Tab(std::int64_t number, const TerminalSpecifier& window) {
    return {.kind = Kind::Tab, .number = number, .container = std::make_shared<const TerminalSpecifier>(window)};
}
TerminalSpecifier TerminalSpecifier::EveryWindow() { return {.kind = Kind::EveryWindow}; }
TerminalSpecifier TerminalSpecifier::TabsOf(const TerminalSpecifier& window) {
    return {.kind = Kind::TabsOf, .container = std::make_shared<const TerminalSpecifier>(window)};
}
TerminalSpecifier TerminalSpecifier::SettingsSets() { return {.kind = Kind::SettingsSets}; }
TerminalSpecifier TerminalSpecifier::SettingsSetNamed(std::string name) {
    return {.kind = Kind::SettingsSetNamed, .name = std::move(name)};
}
// The id travels in the `name` field; the kind alone tells whether that field holds a name or an
// id.
TerminalSpecifier TerminalSpecifier::SettingsSetId(std::string id) {
    return {.kind = Kind::SettingsSetId, .name = std::move(id)};
}

namespace {

// Puts the text in quotes with backslashes and quotes escaped, so that a"b becomes "a\"b". Other
// characters, line breaks included, stay as they are.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// A tab specifier built without a window can still be described, for instance in an error message.
std::string ContainerText(const TerminalSpecifier& s) {
    return s.container ? s.container->Describe() : std::string("<no window>");
}

}  // namespace

// Gives the object in script notation, from the inside out: a tab whose container is a window id
// reads "tab 2 of window id 7". The JSON encoding does not use this text.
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

bool TerminalSpecifier::operator==(const TerminalSpecifier& other) const {
    if (kind != other.kind || number != other.number || name != other.name) return false;
    // Containers are compared by what they describe, not by pointer, so two specifiers built
    // separately for the same tab are equal. One with a container never equals one without.
    if (!container || !other.container) return !container && !other.container;
    return *container == *other.container;
}

std::string TerminalTabRef::DisplayText() const {
    return "tab " + std::to_string(tabNumber) + " of window id " + std::to_string(windowId);
}

// Addresses the window by id rather than by position, so the reference does not depend on the
// order of the windows.
TerminalSpecifier TerminalTabRef::Specifier() const {
    return TerminalSpecifier::Tab(tabNumber, TerminalSpecifier::WindowId(windowId));
}

TerminalValue TerminalValue::None() { return {}; }
TerminalValue TerminalValue::Boolean(bool value) { return {.kind = Kind::Boolean, .boolean = value}; }
TerminalValue TerminalValue::Integer(std::int64_t value) { return {.kind = Kind::Integer, .integer = value}; }
TerminalValue TerminalValue::Text(std::string value) { return {.kind = Kind::Text, .text = std::move(value)}; }
TerminalValue TerminalValue::List(std::vector<TerminalValue> items) {
    return {.kind = Kind::List, .items = std::move(items)};
}
TerminalValue TerminalValue::Tab(TerminalTabRef tab) { return {.kind = Kind::Tab, .tab = tab}; }
// The window's id is kept in `integer`, the same field a number uses, so readers have to check the
// kind first.
TerminalValue TerminalValue::Window(std::int64_t windowId) { return {.kind = Kind::Window, .integer = windowId}; }
// The name is kept in `text`, which lets TextOf and AsText treat a settings set like a text.
TerminalValue TerminalValue::SettingsSet(std::string id, std::string name) {
    return {.kind = Kind::SettingsSet, .text = std::move(name), .id = std::move(id)};
}

// Shows a value as a script would write it, going down into lists: a list of 1, the text a and an
// empty value gives {1, "a", missing value}.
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

// Differs from DisplayText in leaving a text or a settings set's name without quotes. Texts inside
// a list keep theirs, because the list is shown by DisplayText.
std::string TerminalValue::AsText() const {
    if (kind == Kind::Text || kind == Kind::SettingsSet) return text;
    return DisplayText();
}

// A value that is not a list becomes a list of one, so callers need not tell the two apart. An
// empty list gives no entries, but an empty value gives the entry "missing value".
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

TerminalReply TerminalReply::Success(TerminalValue value) { return {.value = std::move(value)}; }
TerminalReply TerminalReply::Failure(int errorNumber, std::string error) {
    return {.ok = false, .error = std::move(error), .errorNumber = errorNumber};
}

// --- Names ------------------------------------------------------------------------

namespace {

// These tables are part of the message format: encoders turn keys into names and decoders turn the
// same names back. Changing a name stops it from being understood by a program that still has the
// old one.
struct PropertyName {
    TerminalProperty property;
    std::string_view name;
};

// The empty name stands for no property. A get of the object itself is thus sent as "" and read
// back as None, whereas an unlisted name is refused.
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

constexpr VerbName kVerbNames[] = {
    {TerminalVerb::Activate, "activate"}, {TerminalVerb::Close, "close"}, {TerminalVerb::DoScript, "do script"},
    {TerminalVerb::Get, "get"},           {TerminalVerb::Set, "set"},     {TerminalVerb::PressKey, "key press"},
    {TerminalVerb::Quit, "quit"},
};

struct KindName {
    TerminalSpecifier::Kind kind;
    std::string_view name;
};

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

// Maps single bits to names. A combination is sent as a list of names, which the decoder joins
// into one mask.
constexpr std::pair<unsigned, std::string_view> kModifierNames[] = {
    {kTerminalCommand, "command"},
    {kTerminalShift, "shift"},
    {kTerminalOption, "option"},
    {kTerminalControl, "control"},
};

// The decoders report every malformed message through this one exception type.
// DecodeTerminalRequest's callers see it as it is, while the client turns it into a connection
// failure.
[[noreturn]] void Malformed(const std::string& what) {
    throw UnsupportedFormatException("malformed Terminal message: " + what);
}

// The name one of the tables above gives `key` (empty when it gives none),
// and the key it names `name` (none when it names none): the one lookup of
// every encoder and decoder of a kind, a verb or a property.
template <class Entry, std::size_t N, class Key>
std::string_view NameIn(const Entry (&table)[N], Key key) {
    for (const auto& [k, name] : table) {
        if (k == key) return name;
    }
    return {};
}
template <class Entry, std::size_t N>
auto KeyIn(const Entry (&table)[N], std::string_view name) {
    // The first entry serves only to find out the key's type; binding to an entry works for each
    // table whatever its struct's members are called.
    const auto& [firstKey, firstName] = table[0];
    std::optional<std::remove_cvref_t<decltype(firstKey)>> found;
    for (const auto& [k, n] : table) {
        if (n == name) found = k;
    }
    return found;
}

QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string S(const QString& text) { return text.toStdString(); }

// Depth of nested lists and specifiers a message may carry.
constexpr int kMaxDepth = 16;

// Writes the fields that the kind uses and no others. Tab 2 of the window with id 7 becomes
// {"kind":"tab","number":2,"of":{"kind":"window id","number":7}}.
QJsonValue EncodeSpecifier(const TerminalSpecifier& s) {
    QJsonObject o;
    o.insert("kind", Q(NameIn(kKindNames, s.kind)));
    switch (s.kind) {
        case TerminalSpecifier::Kind::Window:
        case TerminalSpecifier::Kind::WindowId:
        case TerminalSpecifier::Kind::Tab: o.insert("number", static_cast<qint64>(s.number)); break;
        case TerminalSpecifier::Kind::SettingsSetNamed:
        case TerminalSpecifier::Kind::SettingsSetId: o.insert("name", Q(s.name)); break;
        default: break;
    }
    // A missing container is left out rather than invented; DecodeSpecifier then refuses the
    // message as a tab without its window.
    if ((s.kind == TerminalSpecifier::Kind::Tab || s.kind == TerminalSpecifier::Kind::TabsOf) && s.container) {
        o.insert("of", EncodeSpecifier(*s.container));
    }
    return o;
}

// A whole number within [lowest, highest], checked as a double before it is
// converted (converting a double out of the target's range is undefined).
std::int64_t Integer(const QJsonObject& o, const char* key,
                     std::int64_t lowest = std::numeric_limits<std::int64_t>::min(),
                     std::int64_t highest = std::numeric_limits<std::int64_t>::max()) {
    const QJsonValue v = o.value(key);
    if (!v.isDouble()) Malformed(std::string("\"") + key + "\" is not a number");
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d) Malformed(std::string("\"") + key + "\" is not whole");
    // 2^63 is exact as a double; the highest int64 is not (it rounds up to 2^63).
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (d < -kTwoTo63 || d >= kTwoTo63) Malformed(std::string("\"") + key + "\" is out of range");
    // The integer is read from the JSON value itself, as the double can have lost its last digits:
    // above 2^53 not every whole number has a double of its own. The converted double is just the
    // fallback.
    const std::int64_t n = v.toInteger(static_cast<std::int64_t>(d));
    if (n < lowest || n > highest) Malformed(std::string("\"") + key + "\" is out of range");
    return n;
}

std::string Text(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(key);
    if (!v.isString()) Malformed(std::string("\"") + key + "\" is not a text");
    return S(v.toString());
}

// Rebuilds a specifier from untested input. Everything the kind needs must be present and of the
// right type, and fields it does not use are ignored.
TerminalSpecifier DecodeSpecifier(const QJsonValue& value, int depth) {
    if (depth > kMaxDepth) Malformed("object specifier nested too deeply");
    if (!value.isObject()) Malformed("object specifier is not an object");
    const QJsonObject o = value.toObject();
    TerminalSpecifier s;
    const auto kind = KeyIn(kKindNames, Text(o, "kind"));
    if (!kind) Malformed("unknown object kind");
    s.kind = *kind;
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
        // The container is decoded before its kind is checked, so a chain of tabs within tabs
        // would recurse as deep as the message goes. The depth limit at the top is what ends that.
        auto container = DecodeSpecifier(o.value("of"), depth + 1);
        if (container.kind != TerminalSpecifier::Kind::Window && container.kind != TerminalSpecifier::Kind::WindowId) {
            Malformed("tabs belong to a window");
        }
        s.container = std::make_shared<const TerminalSpecifier>(std::move(container));
    }
    return s;
}

// Each kind writes its own keys beside "type", and DecodeValue has to read the same ones; a new
// kind needs a case in both and a row in kValueKindNames.
QJsonValue EncodeValue(const TerminalValue& v) {
    QJsonObject o;
    o.insert("type", Q(NameIn(kValueKindNames, v.kind)));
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

// The reverse of EncodeValue, with every field's type checked. Throws at the first thing that does
// not fit, so a caller never receives a half-filled value.
TerminalValue DecodeValue(const QJsonValue& value, int depth) {
    if (depth > kMaxDepth) Malformed("value nested too deeply");
    if (!value.isObject()) Malformed("value is not an object");
    const QJsonObject o = value.toObject();
    TerminalValue v;
    const auto kind = KeyIn(kValueKindNames, Text(o, "type"));
    if (!kind) Malformed("unknown value type");
    v.kind = *kind;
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
            // Each level of list adds one to the depth, which bounds the recursion whatever the
            // message contains.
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

// fromRawData wraps the caller's bytes without copying them, so `json` has to stay alive and
// unchanged during the parse. The top level must be an object.
QJsonObject ParseObject(std::string_view json) {
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), static_cast<qsizetype>(json.size())), &error);
    if (error.error != QJsonParseError::NoError) Malformed("not JSON");
    if (!doc.isObject()) Malformed("not a JSON object");
    return doc.object();
}

std::string Serialize(const QJsonObject& o) {
    const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// --- The "do script" text, written and read by hand ---------------------------------

// The length of the well-formed UTF-8 sequence at text[i]; 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    // Bytes are compared as unsigned, since a plain char may be negative from 0x80 up.
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return 1;
    std::size_t length = 0;
    // The second byte's range is narrowed after certain lead bytes. After 0xE0 and 0xF0 that shuts
    // out overlong forms, after 0xED the surrogates, and after 0xF4 anything above U+10FFFF: ED A0
    // 80 would be U+D800 and gives 0.
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed, and the bytes below can be
    // read without running past the end.
    if (i + length > text.size()) return 0;
    if (at(i + 1) < low || at(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    }
    return length;
}

// Walks `text` as the contents of a JSON string, giving `sink` the pieces:
// valid UTF-8 as it is, quotes, backslashes and control characters escaped,
// and any byte that is not valid UTF-8 as U+FFFD (as Qt's conversion does).
template <class Sink>
void EscapeJsonString(std::string_view text, Sink sink) {
    // Both measuring and writing go through this function with different sinks, which is what
    // makes the measured length match the bytes written.
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            const char escaped[2] = {'\\', static_cast<char>(c)};
            sink(escaped, 2);
            ++i;
        } else if (c < 0x20) {
            const char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            sink(escaped, 6);
            ++i;
        } else if (const std::size_t n = Utf8SequenceLength(text, i); n > 0) {
            sink(text.data() + i, n);
            i += n;
        } else {
            // One replacement per bad byte, then the walk goes on at the next byte, so a valid
            // character after a broken one is kept.
            sink("\\ufffd", 6);
            ++i;
        }
    }
}

std::size_t EscapedJsonLength(std::string_view text) {
    // Starts at 2 for the surrounding quotes. The text a"b has 3 bytes and gives 6: two quotes, a,
    // the two bytes of \" and b.
    std::size_t length = 2;
    EscapeJsonString(text, [&](const char*, std::size_t n) { length += n; });
    return length;
}

// Appends `text` as a JSON string into `out`, whose capacity the caller made
// large enough (so that no block holding the text is freed unwiped).
void AppendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    EscapeJsonString(text, [&](const char* data, std::size_t n) { out.append(data, n); });
    out.push_back('"');
}

// A text as a JSON string (for texts that hold no secret).
std::string JsonString(std::string_view text) {
    std::string out;
    // Meets AppendJsonString's condition that the capacity is there beforehand.
    out.reserve(EscapedJsonLength(text));
    AppendJsonString(out, text);
    return out;
}

// The "do script" request: {"environment":[…],"folder":"…","in":<tab>,
// "text":"…","verb":"do script"}. The object specifier, the folder and the
// environment carry no secret and are written as they come.
class DoScriptJson {
public:
    // Prepares everything around the text once, so that measuring and writing use the same pieces.
    // The request is held by reference and has to outlive this object, unchanged.
    explicit DoScriptJson(const TerminalRequest& request) : request_(request) {
        if (request.environment) {
            QJsonArray entries;
            for (const std::string& entry : *request.environment) entries.append(Q(entry));
            const QByteArray bytes = QJsonDocument(entries).toJson(QJsonDocument::Compact);
            place_ += "\"environment\":" + std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())) + ",";
        }
        if (!request.folder.empty()) place_ += "\"folder\":" + JsonString(request.folder) + ",";
        if (request.in) in_ = Serialize(EncodeSpecifier(*request.in).toObject());
    }
    // Must be exactly what AppendTo writes, because the frame's header is made from it before the
    // payload exists. For the text ls with no other fields that is 8 for the head, 4 for the
    // quoted text and 20 for the tail: 32 bytes.
    std::size_t Length() const {
        return Head().size() + EscapedJsonLength(request_.text) + std::string_view(kTail).size();
    }
    // The caller reserves Length() bytes first. If `out` had to grow here, the block with part of
    // the text in it would be freed unwiped.
    void AppendTo(std::string& out) const {
        out += Head();
        AppendJsonString(out, request_.text);
        out += kTail;
    }

private:
    static constexpr const char* kTail = ",\"verb\":\"do script\"}";
    // Optional parts bring their own trailing comma, so any combination of them joins up. The keys
    // come in alphabetical order, as QJsonObject writes them.
    std::string Head() const {
        std::string head = request_.afterSuccess ? "{\"afterSuccess\":true," : "{";
        head += place_;
        if (!in_.empty()) head += "\"in\":" + in_ + ",";
        return head + "\"text\":";
    }

    const TerminalRequest& request_;
    std::string place_;
    std::string in_;
};

// Takes the string value of the top-level key "text" out of a JSON payload
// before Qt's parser sees it: decodes it into a string of its own and blanks
// it in `json` (the value becomes "" followed by spaces, still valid JSON).
// The rest of the payload is only skipped over; Qt's parser judges it.
class TextTaker {
public:
    // Works directly on the caller's string and changes it, so the caller passes a copy of its
    // own.
    explicit TextTaker(std::string& json) : s_(json) {}

    std::optional<std::string> Take() {
        // Walks the members of the outermost object. A "text" key deeper down is passed over by
        // SkipValue, and so is a top-level one whose value is not a string, which stays for the
        // decoder to refuse.
        SkipSpace();
        if (!At('{')) return std::nullopt;  // not an object: Qt's parser refuses it
        ++i_;
        SkipSpace();
        if (At('}')) return std::nullopt;
        std::optional<std::string> found;
        for (;;) {
            SkipSpace();
            if (!At('"')) NotJson();
            std::string key;
            String(&key);
            SkipSpace();
            if (!At(':')) NotJson();
            ++i_;
            SkipSpace();
            if (key == "text" && At('"')) {
                if (found) Malformed("\"text\" given twice");
                const std::size_t start = i_;
                std::string value;
                // Covers the exceptions String can throw halfway through the value, when part of
                // the text is already decoded.
                SecretGuard guard(value);
                value.reserve(s_.size() - i_);  // a JSON string decodes to at most its own length
                String(&value);
                // For {"text":"abc"} the value starts at index 8 and i_ ends at 13: quotes go to 8
                // and 9, spaces to 10 to 12. An opening and a closing quote were read, so both
                // places exist even for an empty text. Keeping the length the same leaves i_
                // valid.
                s_[start] = '"';
                s_[start + 1] = '"';
                for (std::size_t k = start + 2; k < i_; ++k) s_[k] = ' ';
                found.emplace(std::move(value));
            } else {
                SkipValue();
            }
            SkipSpace();
            if (At(',')) {
                ++i_;
                continue;
            }
            // Whatever follows the closing brace is left for Qt's parser to judge.
            if (At('}')) break;
            NotJson();
        }
        return found;
    }

private:
    [[noreturn]] static void NotJson() { Malformed("not JSON"); }
    bool At(char c) const { return i_ < s_.size() && s_[i_] == c; }
    void SkipSpace() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    // Reads exactly four hex digits and moves past them. Each digit shifts the earlier ones up by
    // four bits, so 00e9 gives 0xE9.
    unsigned Hex4() {
        if (i_ + 4 > s_.size()) NotJson();
        unsigned value = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[i_++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                NotJson();
            }
        }
        return value;
    }
    // The string whose opening quote is at i_; decoded into `out` when given.
    void String(std::string* out) {
        // On return i_ stands just behind the closing quote. With a null `out` the string is
        // checked in the same way but not kept.
        ++i_;
        for (;;) {
            if (i_ >= s_.size()) NotJson();
            const unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return;
            }
            if (c < 0x20) NotJson();
            if (c != '\\') {
                // Whole characters are copied at a time. Malformed UTF-8 ends the reading, so the
                // decoded text holds none.
                const std::size_t n = Utf8SequenceLength(s_, i_);
                if (n == 0) NotJson();
                if (out != nullptr) out->append(s_, i_, n);
                i_ += n;
                continue;
            }
            if (++i_ >= s_.size()) NotJson();
            const char e = s_[i_++];
            char32_t cp = 0;
            switch (e) {
                case '"': cp = '"'; break;
                case '\\': cp = '\\'; break;
                case '/': cp = '/'; break;
                case 'b': cp = '\b'; break;
                case 'f': cp = '\f'; break;
                case 'n': cp = '\n'; break;
                case 'r': cp = '\r'; break;
                case 't': cp = '\t'; break;
                case 'u': {
                    cp = Hex4();
                    if (cp >= 0xD800 && cp <= 0xDBFF && i_ + 1 < s_.size() && s_[i_] == '\\' && s_[i_ + 1] == 'u') {
                        const std::size_t back = i_;
                        i_ += 2;
                        const unsigned low = Hex4();
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        } else {
                            i_ = back;  // the next escape is read on its own
                        }
                    }
                    break;  // a lone surrogate is written as U+FFFD
                }
                default: NotJson();
            }
            if (out != nullptr) fw::AppendUtf8(*out, cp);
        }
    }
    // Moves past one value of any type without decoding it. It is looser than JSON, which does no
    // harm here, since Qt's parser reads the same bytes afterwards.
    void SkipValue() {
        SkipSpace();
        if (At('"')) {
            String(nullptr);
            return;
        }
        if (At('{') || At('[')) {
            std::size_t depth = 0;
            while (i_ < s_.size()) {
                const char c = s_[i_];
                // Strings have to be skipped as units, or a bracket inside one would be counted.
                if (c == '"') {
                    String(nullptr);
                    continue;
                }
                // Opening and closing brackets are counted without matching their kinds. The first
                // character is an opening one, so depth is at least 1 before anything is
                // subtracted.
                if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (--depth == 0) {
                        ++i_;
                        return;
                    }
                }
                ++i_;
            }
            NotJson();
        }
        // Accepts any run of letters and digits that numbers, true, false and null are made of.
        // The test for a zero byte is needed because strchr finds the terminator of its own list.
        // An empty run means that no value is here.
        const std::size_t start = i_;
        while (i_ < s_.size() && std::strchr("+-.0123456789eEtrufalsn", s_[i_]) != nullptr && s_[i_] != '\0') ++i_;
        if (i_ == start) NotJson();
    }

    std::string& s_;
    std::size_t i_ = 0;
};

}  // namespace

std::string_view TerminalPropertyName(TerminalProperty property) { return NameIn(kPropertyNames, property); }

std::optional<TerminalProperty> TerminalPropertyFromName(std::string_view name) {
    return KeyIn(kPropertyNames, name);
}

std::string_view TerminalVerbName(TerminalVerb verb) { return NameIn(kVerbNames, verb); }

// --- Frames -------------------------------------------------------------------------

std::string EncodeTerminalFrame(std::string_view payload) {
    // The length goes first, highest byte first, and does not count itself: a payload of 300 bytes
    // starts with 00 00 01 2C.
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

namespace {

std::size_t AnnouncedSize(const char* header) {
    // Going through unsigned char keeps a byte of 0x80 or more from being extended with its sign
    // bit and spoiling the higher bytes.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(header[i])); };
    return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

}  // namespace

// True also when the announced size is over the limit, because Next then has something to report
// even though no payload will come.
bool TerminalFrameReader::HasFrame() const {
    if (tooLarge_) return true;
    if (buffer_.Size() < 4) return false;
    const std::size_t size = AnnouncedSize(buffer_.Data());
    return size > maxPayload_ || buffer_.Size() >= 4 + size;
}

// Copies the next payload without removing it, so a following Next gives the same one. An
// oversized frame yields false here; Next is what reports it.
bool TerminalFrameReader::Peek(std::string& payload) const {
    if (tooLarge_ || buffer_.Size() < 4) return false;
    const std::size_t size = AnnouncedSize(buffer_.Data());
    if (size > maxPayload_ || buffer_.Size() < 4 + size) return false;
    if (payload.capacity() < size) WipeSecret(payload);  // the old block is freed by the assignment
    payload.assign(buffer_.Data() + 4, size);
    return true;
}

// Removes and gives one frame. Several may be buffered after a single read, so callers repeat this
// until it says NeedMore; `payload` is left alone unless the status is Frame.
TerminalFrameReader::Status TerminalFrameReader::Next(std::string& payload) {
    if (tooLarge_) return Status::TooLarge;
    if (buffer_.Size() < 4) return Status::NeedMore;
    const std::size_t size = AnnouncedSize(buffer_.Data());
    if (size > maxPayload_) {
        // The state is permanent. Without taking in the oversized payload there is no telling
        // where the next frame begins, so a new reader is needed, together with a new connection.
        tooLarge_ = true;
        buffer_.Clear();
        return Status::TooLarge;
    }
    if (buffer_.Size() < 4 + size) return Status::NeedMore;
    if (payload.capacity() < size) WipeSecret(payload);  // the old block is freed by the assignment
    payload.assign(buffer_.Data() + 4, size);
    buffer_.Consume(4 + size);
    return Status::Frame;
}

// Gives the payload without its length. A "do script" is measured first and written into a string
// that already has room, so its text is not left behind in a block that was outgrown.
std::string EncodeTerminalRequest(const TerminalRequest& request) {
    if (request.verb == TerminalVerb::DoScript) {
        const DoScriptJson json(request);
        std::string out;
        out.reserve(json.Length());
        json.AppendTo(out);
        return out;
    }
    QJsonObject o;
    o.insert("verb", Q(TerminalVerbName(request.verb)));
    // Written only when set; the decoder leaves the request's own default when the key is missing.
    if (request.afterSuccess) o.insert("afterSuccess", true);
    switch (request.verb) {
        case TerminalVerb::Get:
        case TerminalVerb::Set:
            o.insert("target", EncodeSpecifier(request.target));
            o.insert("property", Q(TerminalPropertyName(request.property)));
            if (request.verb == TerminalVerb::Set) o.insert("value", EncodeValue(request.value));
            break;
        case TerminalVerb::Close:
        case TerminalVerb::Activate: o.insert("target", EncodeSpecifier(request.target)); break;
        case TerminalVerb::DoScript: break;  // written by hand above
        case TerminalVerb::PressKey: {
            o.insert("key", Q(request.text));
            QJsonArray modifiers;
            // Names come out in the table's order, and bits without a row in the table are not
            // sent.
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

std::string EncodeTerminalRequestFrame(const TerminalRequest& request) {
    if (request.verb != TerminalVerb::DoScript) return EncodeTerminalFrame(EncodeTerminalRequest(request));
    // Written straight into a buffer of the frame's size: the text is in no other block.
    const DoScriptJson json(request);
    // The header is written from this length before the payload is, so the two have to agree to
    // the byte. The text ls alone gives 32, header bytes 00 00 00 20 and a frame of 36 bytes.
    const std::size_t length = json.Length();
    std::string frame;
    frame.reserve(length + 4);
    const auto size = static_cast<std::uint32_t>(length);
    for (int shift : {24, 16, 8, 0}) frame.push_back(static_cast<char>((size >> shift) & 0xFF));
    json.AppendTo(frame);
    return frame;
}

namespace {

// Fills the caller's request instead of returning one, so that the text already moved into it can
// still be reached and wiped when a later field is refused.
void DecodeRequestInto(std::string_view json, TerminalRequest& request) {
    // Copies of the payload: `own` (wiped when done), from which the "do
    // script" text is taken into `text` (moved into the request or wiped)
    // before Qt's parser sees the rest.
    std::string own(json);
    SecretGuard ownGuard(own);
    std::optional<std::string> text = TextTaker(own).Take();
    // Wipes the extracted text on every way out, including a message that carries "text" with a
    // verb that does not use it. After the move into the request it handles just what the move
    // left behind.
    struct TextWipe {
        std::optional<std::string>& text;
        ~TextWipe() {
            if (text) WipeSecret(*text);
        }
    } textWipe{text};
    const QJsonObject o = ParseObject(own);
    const auto verb = KeyIn(kVerbNames, Text(o, "verb"));
    if (!verb) Malformed("unknown verb");
    request.verb = *verb;
    if (o.contains("afterSuccess")) {
        if (!o.value("afterSuccess").isBool()) Malformed("\"afterSuccess\" is not true or false");
        request.afterSuccess = o.value("afterSuccess").toBool();
    }
    switch (request.verb) {
        case TerminalVerb::Get:
        case TerminalVerb::Set: {
            request.target = DecodeSpecifier(o.value("target"), 0);
            const auto property = TerminalPropertyFromName(Text(o, "property"));
            if (!property) Malformed("unknown property");
            request.property = *property;
            if (request.verb == TerminalVerb::Set) {
                // For a get, no property means the object itself; a set has to name what it
                // changes.
                if (request.property == TerminalProperty::None) Malformed("set without a property");
                request.value = DecodeValue(o.value("value"), 0);
            }
            break;
        }
        case TerminalVerb::Close: request.target = DecodeSpecifier(o.value("target"), 0); break;
        case TerminalVerb::Activate:
            // The target is optional here and stays at its default, the application, when it is
            // absent.
            if (o.contains("target")) request.target = DecodeSpecifier(o.value("target"), 0);
            break;
        case TerminalVerb::DoScript:
            if (text) {
                request.text = std::move(*text);
            } else {
                // Without an extracted text the key is missing or holds something other than a
                // string, and Text throws in both cases.
                request.text = Text(o, "text");  // missing or not a text: refused
            }
            if (o.contains("in")) request.in = DecodeSpecifier(o.value("in"), 0);
            if (o.contains("folder")) request.folder = Text(o, "folder");
            if (o.contains("environment")) {
                if (!o.value("environment").isArray()) Malformed("\"environment\" is not a list");
                std::vector<std::string> entries;
                for (const auto& entry : o.value("environment").toArray()) {
                    if (!entry.isString()) Malformed("an environment entry is not a text");
                    entries.push_back(S(entry.toString()));
                }
                // Assigned even when the list is empty, so that an empty environment stays
                // distinct from none given.
                request.environment = std::move(entries);
            }
            break;
        case TerminalVerb::PressKey: {
            request.text = Text(o, "key");
            if (request.text.empty()) Malformed("key press without a key");
            if (!o.value("modifiers").isArray()) Malformed("key press without modifiers");
            for (const auto& m : o.value("modifiers").toArray()) {
                // An entry that is not a string takes the same way out as an unknown name. A name
                // given twice changes nothing, as the bits are joined with "or".
                const auto bit = m.isString() ? KeyIn(kModifierNames, S(m.toString())) : std::nullopt;
                if (!bit) Malformed("unknown modifier key");
                request.modifiers |= *bit;
            }
            break;
        }
        case TerminalVerb::Quit: break;
    }
}

}  // namespace

// Throws UnsupportedFormatException for anything malformed; the caller then gets no request at
// all.
TerminalRequest DecodeTerminalRequest(std::string_view json) {
    TerminalRequest request;
    try {
        DecodeRequestInto(json, request);
    } catch (...) {
        WipeSecret(request.text);  // a do-script text read before the message was refused
        throw;
    }
    return request;
}

std::string EncodeTerminalReply(const TerminalReply& reply) {
    QJsonObject o;
    o.insert("ok", reply.ok);
    // A reply carries either a value or an error with its number, depending on "ok", and the
    // decoder asks for just that half.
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
        // The limits make an error number outside an int's range malformed instead of letting the
        // conversion change it.
        reply.errorNumber = static_cast<int>(
            Integer(o, "errorNumber", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    return reply;
}

// --- Client ---------------------------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative time as "wait for ever", and capped so that a very
// long time-out still fits an int. A remainder below one millisecond counts as none.
int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Waits for `events` on `fd` until the deadline; false on timeout.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    // A signal can interrupt poll, so it is repeated with the time that is left. True can also
    // mean that the peer hung up or an error is pending; the send or receive that follows finds
    // out which.
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, RemainingMs(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

TerminalClient::TerminalClient(TerminalClientOptions options)
    : options_(std::move(options)),
      socketPath_(options_.socketPath.empty() ? TerminalSocketPath() : options_.socketPath) {}

TerminalClient::~TerminalClient() { Disconnect(); }

void TerminalClient::Disconnect() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Closes before throwing. After a time-out the late answer could still arrive, and on a connection
// kept open it would be taken for the answer to the next request.
void TerminalClient::Fail(const std::string& message) {
    Disconnect();
    throw TerminalUnavailableException(message);
}

namespace wire {

// Reports each distinct message once in the life of the process. Connecting is retried many times
// a second while a Terminal starts, and each try could otherwise repeat the notice.
void NoticeOnce(const std::string& message) {
    static std::mutex mutex;
    static std::set<std::string> said;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!said.insert(message).second) return;
    }
    // Called after the lock is released, so reporting does not hold up other threads and may
    // itself lead back here.
    ReportNotice(message);
}

// Makes one attempt and does not wait. The folder is checked before connecting and the peer's user
// after it, both before a byte is sent; a failed check throws, while a busy or absent Terminal is
// an ordinary result for the caller's retry loop. On success the caller owns the descriptor.
SocketConnection ConnectTerminalSocket(const std::string& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path has to fit with its closing zero, so a length equal to the field's size is already
    // too long.
    if (socketPath.size() >= sizeof(address.sun_path)) {
        throw TerminalUnavailableException("The Terminal's socket path is too long: " + socketPath);
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const auto slash = socketPath.find_last_of('/');
    // The part before the last slash: /run/a.sock gives /run, /a.sock gives /, and a bare a.sock
    // gives the current folder.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : socketPath.substr(0, slash);
    struct stat info {};
    // A missing folder is no fault of the setup: the Terminal may simply not have run yet. It must
    // not be reported as a problem, or the caller would not go on to start one.
    if (::lstat(folder.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) return {};  // nothing there yet
    if (const auto problem = TerminalSocketFolderProblem(folder, ::getuid())) {
        throw TerminalUnavailableException("Marquell does not talk to the Terminal at " + socketPath +
                                           ": its folder " + *problem +
                                           ", so another user could stand in for it. Nothing was sent.");
    }
    // Non-blocking: a full listen queue answers EAGAIN at once instead of
    // holding the caller until the Terminal accepts.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) throw TerminalUnavailableException(std::string("No socket: ") + std::strerror(errno));
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Taken from errno before close, which may overwrite it.
        const bool busy = errno == EAGAIN || errno == EWOULDBLOCK;
        ::close(fd);
        return {busy ? SocketConnect::Busy : SocketConnect::NothingListens, -1};
    }
    if (!IsTerminalPeerTrusted(TerminalPeerUid(fd), ::getuid())) {
        ::close(fd);
        throw TerminalUnavailableException("Marquell does not talk to the Terminal at " + socketPath +
                                           ": it is served by a process of another user. Nothing was sent.");
    }
    return {SocketConnect::Connected, fd};
}

// Turns the requests into one run of bytes and says how many of them it holds. Framing stops at
// the first request over the size limit, as those behind it depend on its success. Every request's
// text is wiped, framed or not, so the requests cannot be sent again afterwards.
OrderedFrames FrameInOrder(std::vector<TerminalRequest>& requests) {
    std::vector<std::string> frames;
    // Runs on return and on an exception from the encoder alike. The joined bytes in `out` are not
    // covered; they belong to the caller.
    struct Wipe {
        std::vector<TerminalRequest>& requests;
        std::vector<std::string>& frames;
        ~Wipe() {
            for (TerminalRequest& request : requests) WipeSecret(request.text);
            for (std::string& frame : frames) WipeSecret(frame);
        }
    } wipe{requests, frames};
    std::size_t total = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // The first request has no predecessor, so it is always carried out. This overwrites
        // whatever the caller had set.
        requests[i].afterSuccess = i > 0;
        std::string frame = EncodeTerminalRequestFrame(requests[i]);
        if (frame.size() - 4 > kTerminalMaxRequestBytes) {
            WipeSecret(frame);
            break;
        }
        total += frame.size();
        frames.push_back(std::move(frame));
    }
    // All in one buffer of its exact size, sent at once.
    OrderedFrames out;
    // With the exact size reserved, the appends below do not reallocate and no partly filled block
    // is freed unwiped.
    out.bytes.reserve(total);
    for (const std::string& frame : frames) out.bytes += frame;
    out.count = frames.size();
    return out;
}

// Fills up the replies so that there is one per request. With three requests of which the second
// is too large, one reply arrives; if it is a success, the second gets "too large" and the third
// "not carried out". If the first failed, both others count as not carried out.
void CompleteInOrder(std::vector<TerminalReply>& replies, std::size_t asked) {
    for (std::size_t i = replies.size(); i < asked; ++i) {
        const bool previousFailed = i > 0 && !replies[i - 1].ok;
        replies.push_back(previousFailed ? TerminalReply::Failure(kTerminalErrorSkipped,
                                                                  "Not carried out: the request before it failed.")
                                         : TerminalReply::Failure(kTerminalErrorTooLarge,
                                                                  "The request is too large for the Terminal."));
    }
}

// Moves the complete frames in the reader into `replies`, up to `count` in all, and tells whether
// there was at least one, which callers use to renew the reply time. It does no reading from the
// socket, and bytes beyond the last wanted reply stay in the reader.
bool TakeReplies(TerminalFrameReader& reader, std::vector<TerminalReply>& replies, std::size_t count) {
    bool took = false;
    std::string payload;
    while (replies.size() < count) {
        const auto status = reader.Next(payload);
        if (status == TerminalFrameReader::Status::NeedMore) break;
        if (status == TerminalFrameReader::Status::TooLarge) {
            throw TerminalUnavailableException("The Terminal application's answer is too large.");
        }
        try {
            replies.push_back(DecodeTerminalReply(payload));
        } catch (const UnsupportedFormatException&) {
            throw TerminalUnavailableException("The Terminal application gave an unreadable answer.");
        }
        took = true;
    }
    return took;
}

// Asking for the number of windows changes nothing in the Terminal, so it can be sent at any time.
TerminalRequest ServingQuestion() {
    TerminalRequest count;
    count.verb = TerminalVerb::Get;
    count.target = TerminalSpecifier::EveryWindow();
    count.property = TerminalProperty::Count;
    return count;
}

}  // namespace wire

namespace {

// Reports failure by its result instead of throwing and touches no client state, as IsServing
// needs. The deadline covers all the bytes together.
bool SendAll(int fd, const std::string& bytes, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

// Returns a descriptor that the caller must close, or -1 when nothing listens. It leaves fd_
// alone, which is why the const IsServing can use it for a connection of its own.
int TerminalClient::ConnectVerified() const {
    // A listen queue without room is tried again for a moment: the Terminal
    // takes connections in bursts.
    const auto deadline = Clock::now() + std::chrono::milliseconds(wire::kBusyConnectLimitMs);
    for (;;) {
        const wire::SocketConnection connection = wire::ConnectTerminalSocket(socketPath_);
        if (connection.outcome == wire::SocketConnect::Connected) return connection.fd;
        if (connection.outcome == wire::SocketConnect::NothingListens) return -1;
        if (Clock::now() >= deadline) {
            throw TerminalUnavailableException("The Terminal application did not take the connection in time.");
        }
        ::poll(nullptr, 0, wire::kBusyConnectRetryMs);
    }
}

// False means that nothing listens, which Connect may answer by starting the Terminal. A failed
// check or a queue that stays full is thrown on instead, since a second Terminal would not help.
bool TerminalClient::TryConnect() {
    int fd = -1;
    try {
        fd = ConnectVerified();
    } catch (const TerminalUnavailableException& e) {
        wire::NoticeOnce(e.Message());
        throw;
    }
    if (fd < 0) return false;
    fd_ = fd;
    return true;
}

// Asks over a separate short-lived connection, so one that is already open is not disturbed. A
// refused or failed connection is just a no, and no Terminal is started.
bool TerminalClient::IsServing() const {
    int fd = -1;
    try {
        fd = ConnectVerified();
    } catch (const RuntimeException&) {
        return false;
    }
    if (fd < 0) return false;
    const auto deadline = Clock::now() + std::min<std::chrono::milliseconds>(options_.replyTimeout, std::chrono::seconds(5));
    bool answered = false;
    if (SendAll(fd, EncodeTerminalRequestFrame(wire::ServingQuestion()), deadline)) {
        TerminalFrameReader reader(kTerminalMaxReplyBytes);
        std::string payload;
        char buffer[4096];
        // Next comes first in the condition, so a reply that is already complete is taken without
        // waiting again. An oversized one ends the loop with the payload still empty.
        while (reader.Next(payload) == TerminalFrameReader::Status::NeedMore && WaitFor(fd, POLLIN, deadline)) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                reader.Append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                break;
            }
        }
        if (!payload.empty()) {
            try {
                // Decoding serves as the test: an error reply also shows that a Terminal is
                // answering, and unreadable bytes do not.
                DecodeTerminalReply(payload);
                answered = true;
            } catch (const UnsupportedFormatException&) {
            }
        }
    }
    ::close(fd);
    return answered;
}

// Weaker than IsServing: it only connects and sends nothing, so a Terminal that is stuck still
// counts. The exceptions of a failed folder or peer check reach the caller.
bool TerminalClient::IsListening() const {
    const wire::SocketConnection connection = wire::ConnectTerminalSocket(socketPath_);
    if (connection.fd >= 0) ::close(connection.fd);
    // A listen queue without room is a Terminal that listens.
    return connection.outcome != wire::SocketConnect::NothingListens;
}

bool TerminalClient::PeerHungUp() const {
    // A time of 0 makes poll look without waiting. No event means that the connection is open and
    // quiet, as it should be between two requests.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
    // Nothing is due between requests: readable means closed (or out of step).
    return (p.revents & POLLIN) != 0;
}

namespace {

// Owns a posix_spawn attribute set and file actions for one spawn.
struct SpawnSetup {
    // Both objects need an explicit destroy call, so the struct sees to it even when SpawnDetached
    // throws. Copying is ruled out because two owners would destroy them twice.
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

// Starts a program that is independent of this one and returns its process id without waiting for
// it. The first argument has to be a path, since no search through PATH is made; an empty `folder`
// keeps the current one.
std::int64_t SpawnDetached(const std::vector<std::string>& arguments, const std::string& folder) {
    if (arguments.empty()) throw TerminalUnavailableException("No program to start.");
    SpawnSetup setup;
    // Its own session, no signal blocked, every signal this program ignores
    // or handles back at its default.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigfillset(&defaults);
    // These two signals cannot have their handling changed, so they are left out of the set to be
    // reset.
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_USEVFORK);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());
    // Standard input, output and error alone: nothing else this process holds
    // open (a lock, a pipe's end, a descriptor some library made without
    // close-on-exec) outlives it in the program.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    // The pointers refer to the strings in `arguments`, which outlive the call, and the list has
    // to end with a null pointer. The const_cast satisfies the old C signature.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
    if (error != 0) {
        throw TerminalUnavailableException("The Terminal application could not be started: " + arguments[0] + " (" +
                                           std::strerror(error) + ")");
    }
    // The child outlives any wait here: a thread of its own collects it when it ends.
    std::thread([pid] {
        // Without this wait the ended child would remain as a zombie, and kill with signal 0 still
        // finds a zombie. The checks for a Terminal that ended while starting depend on it being
        // collected.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return pid;
}

// Returns the first candidate that may be executed. When none is, the first path comes back
// anyway, so the error in StartTerminal can name a place where the program was looked for.
std::string TerminalProgramIn(const std::string& folder) {
    const QDir here(Q(folder));
    const QString candidates[] = {here.filePath("Terminal"), here.filePath("marquell-terminal"),
                                  here.filePath("../libexec/marquell/Terminal")};
    for (const QString& candidate : candidates) {
        if (::access(QFile::encodeName(candidate).constData(), X_OK) == 0) return S(QDir::cleanPath(candidate));
    }
    return S(candidates[0]);
}

// An explicit option wins over the environment variable, and that over the folder of the running
// program. An empty variable counts as unset.
std::string TerminalClient::Executable() const {
    if (!options_.executable.empty()) return options_.executable;
    const char* fromEnvironment = std::getenv("MARQUELL_TERMINAL");
    if (fromEnvironment != nullptr && fromEnvironment[0] != '\0') return fromEnvironment;
    QString folder;
    // applicationDirPath needs an application object; without one, the folder is taken from the
    // link to the running program in /proc.
    if (QCoreApplication::instance() != nullptr) {
        folder = QCoreApplication::applicationDirPath();
    } else {
        folder = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
    }
    return TerminalProgramIn(S(folder));
}

// Launches the program and returns at once; whether it serves yet is for the retry loops to find
// out. Testing the file first gives a clearer message than a failed spawn would.
std::int64_t TerminalClient::StartTerminal() {
    const std::string program = Executable();
    if (::access(program.c_str(), X_OK) != 0) {
        throw TerminalUnavailableException("The Terminal application was not found at " + program);
    }
    std::vector<std::string> arguments{program};
    if (options_.startWithoutWindow) arguments.emplace_back(kTerminalNoWindowOption);
    // The home folder becomes the working directory, so the Terminal does not keep the folder this
    // program happens to run in.
    startedPid_ = SpawnDetached(arguments, S(QDir::homePath()));
    return *startedPid_;
}

void TerminalClient::Connect() { Connect(options_.startTimeout); }

void TerminalClient::Connect(std::chrono::milliseconds timeout) {
    if (fd_ >= 0) {
        // A connection that is still good is kept, so calling this before every request costs one
        // poll.
        if (!PeerHungUp()) return;
        Disconnect();
    }
    if (TryConnect()) return;
    if (!options_.startIfNotRunning) throw TerminalUnavailableException("The Terminal application is not running.");
    StartTerminal();
    const auto deadline = Clock::now() + timeout;
    // A started Terminal needs a moment before it listens, so the socket is tried every 25
    // milliseconds. The try comes before the deadline check, which gives at least one attempt even
    // with a time-out of 0.
    for (;;) {
        if (TryConnect()) return;
        // ESRCH means that the started process has ended and been collected, so no further try can
        // succeed through it.
        if (startedPid_ && ::kill(static_cast<pid_t>(*startedPid_), 0) != 0 && errno == ESRCH) {
            throw TerminalUnavailableException("The Terminal application ended while starting.");
        }
        if (Clock::now() >= deadline) {
            throw TerminalUnavailableException("The Terminal application did not answer in time.");
        }
        ::poll(nullptr, 0, 25);
    }
}

void TerminalClient::SendBytes(const std::string& bytes, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // No flag against blocking is needed, because the socket was created non-blocking.
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that could end the
        // program.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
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
}

// Reads until `count` replies are there and throws, with the connection closed, if they do not all
// arrive. Replies already received are then lost to the caller, who cannot tell from the exception
// how far the Terminal got.
std::vector<TerminalReply> TerminalClient::ReadReplies(std::size_t count) {
    std::vector<TerminalReply> replies;
    replies.reserve(count);
    TerminalFrameReader reader(kTerminalMaxReplyBytes);
    char buffer[65536];
    // Each reply gets the whole reply time: the ones after the first may
    // wait for the work of those before them.
    auto deadline = Clock::now() + options_.replyTimeout;
    while (replies.size() < count) {
        try {
            // What is buffered is used up before more is waited for. Otherwise the last reply
            // could lie complete in the reader while the wait below ran into its time-out.
            if (wire::TakeReplies(reader, replies, count)) {
                deadline = Clock::now() + options_.replyTimeout;
                continue;
            }
        } catch (const TerminalUnavailableException& e) {
            Fail(e.Message());
        }
        if (!WaitFor(fd_, POLLIN, deadline)) Fail("The Terminal application did not answer in time.");
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            reader.Append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            // Neither is a failure: the call was interrupted or the data was not there after all.
            // The deadline stays as it was.
            continue;
        } else {
            Fail("The Terminal application closed the connection.");
        }
    }
    if (reader.Buffered() != 0) Disconnect();  // out of step: start afresh next time
    return replies;
}

// One request and its reply. An error from the Terminal comes back as a reply that is not ok,
// while a broken connection or an oversized request throws.
TerminalReply TerminalClient::Send(const TerminalRequest& request) {
    Connect();
    // The frame may carry a "do script" text: wiped when this returns or throws.
    std::string frame = EncodeTerminalRequestFrame(request);
    SecretGuard frameGuard(frame);
    // The header's four bytes do not count against the limit. Nothing has been sent yet, so the
    // connection stays usable after this exception.
    if (frame.size() - 4 > kTerminalMaxRequestBytes) {
        throw TerminalScriptException("The request is too large for the Terminal.", kTerminalErrorTooLarge);
    }
    SendBytes(frame, Clock::now() + options_.replyTimeout);
    return std::move(ReadReplies(1).front());
}

// Returns one reply per request, in order, whether the Terminal answered it or it was never sent.
// The Terminal skips what follows a failed request, so callers look for the first reply that is
// not ok.
std::vector<TerminalReply> TerminalClient::SendInOrder(std::vector<TerminalRequest> requests) {
    // The requests' "do script" texts and the frames made of them are wiped
    // once framed; the frames' buffer when this returns or throws.
    if (requests.empty()) return {};
    Connect();
    wire::OrderedFrames frames = wire::FrameInOrder(requests);
    const SecretGuard bytesGuard(frames.bytes);
    std::vector<TerminalReply> replies;
    // Zero frames means that the first request was too large. Waiting for replies would then run
    // into the time-out, so CompleteInOrder makes them all up.
    if (frames.count > 0) {
        SendBytes(frames.bytes, Clock::now() + options_.replyTimeout);
        replies = ReadReplies(frames.count);
    }
    wire::CompleteInOrder(replies, requests.size());
    return replies;
}

// Turns an error reply into an exception, so the commands below deal with successful answers
// alone.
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

// Reports a successful reply of an unexpected kind. It is a script error, not a connection
// failure, so the connection stays open.
[[noreturn]] void WrongAnswer(std::string_view what) {
    throw TerminalScriptException("The Terminal application's answer is not " + std::string(what) + ".",
                                  kTerminalErrorWrongType);
}

// A settings set passes as its name, so CurrentSettings works whether the answer is the object or
// just the text.
std::string TextOf(const TerminalValue& v) {
    if (v.kind != TerminalValue::Kind::Text && v.kind != TerminalValue::Kind::SettingsSet) WrongAnswer("a text");
    return v.text;
}

std::int64_t IntegerOf(const TerminalValue& v) {
    if (v.kind != TerminalValue::Kind::Integer) WrongAnswer("a number");
    return v.integer;
}

}  // namespace

void TerminalClient::Activate() { Perform(Make(TerminalVerb::Activate)); }

// The default target of Make is the application, which is what Activate above relies on; here the
// caller has to say what to close.
void TerminalClient::Close(const TerminalSpecifier& target) { Perform(Make(TerminalVerb::Close, target)); }

// Runs the text in the given tab, or leaves the choice to the Terminal when there is none, and
// returns the tab named in its answer.
TerminalTabRef TerminalClient::DoScript(const std::string& text, const std::optional<TerminalSpecifier>& tab) {
    TerminalRequest r = Make(TerminalVerb::DoScript);
    r.text = text;  // this copy of the text is wiped when this returns or throws
    SecretGuard textGuard(r.text);
    r.in = tab;
    const TerminalValue v = Perform(r);
    if (v.kind != TerminalValue::Kind::Tab) WrongAnswer("a tab");
    return v.tab;
}

// Sends a "do script" with an empty text, so that only the folder and the environment matter. The
// environment is set even when the list is empty and is then sent as an empty list.
TerminalTabRef TerminalClient::NewWindowIn(const std::string& folder, const std::vector<std::string>& environment) {
    TerminalRequest r = Make(TerminalVerb::DoScript);
    r.folder = folder;
    r.environment = environment;
    const TerminalValue v = Perform(r);
    if (v.kind != TerminalValue::Kind::Tab) WrongAnswer("a tab");
    return v.tab;
}

TerminalValue TerminalClient::Get(const TerminalSpecifier& target, TerminalProperty property) {
    return Perform(Make(TerminalVerb::Get, target, property));
}

// The answer's value is dropped, but an error reply still throws.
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
    // Sent as a text whatever it contains; a title such as 12 does not become a number.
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
    // The order is left, top, right, bottom, so the last two are edges rather than a width and a
    // height. The count is checked before the items are taken by position.
    if (v.kind != TerminalValue::Kind::List || v.items.size() != 4) WrongAnswer("four bounds");
    return {IntegerOf(v.items[0]), IntegerOf(v.items[1]), IntegerOf(v.items[2]), IntegerOf(v.items[3])};
}

void TerminalClient::SetWindowBounds(const TerminalSpecifier& window, const Bounds& b) {
    // Has to keep the order that WindowBounds reads.
    Set(window, TerminalProperty::Bounds,
        TerminalValue::List({TerminalValue::Integer(b.left), TerminalValue::Integer(b.top),
                             TerminalValue::Integer(b.right), TerminalValue::Integer(b.bottom)}));
}

// The id is asked of the whole collection in one request. Because of AsTextList, an answer with a
// single value gives a list of one instead of an error.
std::vector<std::string> TerminalClient::SettingsSetIds() {
    return Get(TerminalSpecifier::SettingsSets(), TerminalProperty::Id).AsTextList();
}

std::vector<std::string> TerminalClient::SettingsSetNames() {
    return Get(TerminalSpecifier::SettingsSets(), TerminalProperty::Name).AsTextList();
}

// Gives the ids of the windows, which can be passed to WindowId. One item of another kind makes
// the whole answer invalid, so no partial list is returned.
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

// Each tab comes back with its window's id, so the references can be used without knowing how
// `window` was specified.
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

// Meant for the specifiers that name a collection, such as EveryWindow and TabsOf; an answer that
// is not a number throws.
std::int64_t TerminalClient::Count(const TerminalSpecifier& collection) {
    return IntegerOf(Get(collection, TerminalProperty::Count));
}

// A refused key is an ordinary result, not an exception. Any third answer counts as wrong, so a
// new one has to be added here before the Terminal may give it.
TerminalKeyDelivery TerminalClient::PressKey(const std::string& key, unsigned modifiers) {
    TerminalRequest r = Make(TerminalVerb::PressKey);
    r.text = key;
    r.modifiers = modifiers;
    const std::string answer = TextOf(Perform(r));
    if (answer == "delivered") return TerminalKeyDelivery::Delivered;
    if (answer == "refused") return TerminalKeyDelivery::Refused;
    WrongAnswer("delivered or refused");
}

void TerminalClient::Quit() {
    Perform(Make(TerminalVerb::Quit));
    // The connection is given up after a successful answer, so the next command connects afresh,
    // which may start a Terminal again if the options allow it.
    Disconnect();
}

}  // namespace fw
