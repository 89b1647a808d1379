#pragma once
// Scripting of the Terminal application: the request/reply protocol spoken on
// the Terminal's Unix socket and fw::TerminalClient, the blocking client that
// the application's script runner uses.
//
// Wire format: every message is one frame, a 4-byte big-endian payload length
// followed by that many bytes of UTF-8 JSON. A request names a verb, an object
// specifier and, per verb, a property, a value, a text or a key; a reply says
// ok with a value, or gives an error text and an error number. The Terminal
// refuses request frames over kTerminalMaxRequestBytes (error reply, then it
// closes the connection) and answers a malformed request with an error reply,
// changing nothing.
//
// The objects and their numbering follow the scripts the application sends:
// "window N" counts windows front to back from 1; "window id W" is a window's
// stable id; "tab N of <window>" counts a window's tabs from 1 in the order
// they are shown, and a new tab (Command-T, or Ctrl+Shift+T in the Terminal
// itself) is added at the end; a tab reads back as "tab N of window id W".
//
// Failures of the client are exceptions:
//  - fw::TerminalUnavailableException: no Terminal could be reached or
//    started, the connection broke, or no reply came in time;
//  - fw::TerminalScriptException: the Terminal answered with an error (no such
//    window or tab, unknown settings set, a value of the wrong kind, ...), its
//    answer was not of the kind asked for, or a request is over the size
//    limit; ErrorNumber() holds the error number.
// Both derive from fw::RuntimeException; the client never lets anything else
// out of its methods. Callers on Qt's event loop catch them or use fw::Guard.
//
// Texts given to DoScript may be passwords: neither side ever logs them, and
// neither keeps a copy after it is done with it (see "Secrets in memory").
//
// Who may be talked to: the client sends nothing until it has checked the
// server. The socket's folder must be a real folder (not a symbolic link) of
// our own user that nobody else may enter (mode 0700), and the process at the
// other end of the connection must run under our own user id (SO_PEERCRED).
// A server that fails a check is refused with a notice and a
// TerminalUnavailableException; nothing is sent to it.
//
// Secrets in memory: the "do script" text of a request is the one part of the
// protocol that may carry a password. Its frame is written and read without
// QJsonDocument (whose internal copies cannot be wiped): the client encodes
// the request straight into the frame buffer and wipes it once it is sent;
// the decoder takes the text out of the payload into a buffer of its own
// before the rest of the message goes to Qt's parser. Frame readers keep
// their bytes in a SecretBuffer, which wipes what it gives up.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/core/Errors.h"

namespace fw {

FW_DECLARE_EXCEPTION(TerminalUnavailableException, IOException)
FW_DECLARE_EXCEPTION(TerminalScriptException, RuntimeException)

// Error numbers of error replies (the numbers scripts know).
inline constexpr int kTerminalErrorNoSuchObject = -1728;  // "Can't get window 3."
inline constexpr int kTerminalErrorWrongType = -1700;     // a value of the wrong kind
inline constexpr int kTerminalErrorNotUnderstood = -1708; // verb or property not supported there
inline constexpr int kTerminalErrorMalformed = -2700;     // unreadable request
inline constexpr int kTerminalErrorTooLarge = -2701;      // request frame over the limit
inline constexpr int kTerminalErrorSkipped = -128;        // not carried out: the request before it failed

// The Terminal's command-line option for a start that opens no window of its
// own (a client that only asks about settings sets); with no window opened
// by then, it ends after its grace period as after its last window closed.
inline constexpr std::string_view kTerminalNoWindowOption = "--no-window";

// Starts `arguments` (the program first) in a session of its own, in
// `folder`, with this process's environment, its standard input, output and
// error and no other descriptor, and no signal blocked or ignored, without
// copying this process (posix_spawn, which does not fork the address space);
// its pid. A thread collects the program when it ends.
// Throws TerminalUnavailableException when it cannot be started.
std::int64_t SpawnDetached(const std::vector<std::string>& arguments, const std::string& folder);

// The Terminal program that a client started from `folder` starts: `Terminal`
// beside it (a build folder), `marquell-terminal` beside it or `Terminal` in
// `../libexec/marquell` (an install), the first that is executable; the first
// of these when none is.
std::string TerminalProgramIn(const std::string& folder);

inline constexpr std::size_t kTerminalMaxRequestBytes = std::size_t{1} << 20;
inline constexpr std::size_t kTerminalMaxReplyBytes = std::size_t{64} << 20;

// The folder of the socket: $XDG_RUNTIME_DIR when it is an absolute path;
// otherwise the folder "marquell-terminal" in the user's cache folder
// ($XDG_CACHE_HOME when absolute, else ~/.cache), which the Terminal creates
// with mode 0700. Either is used only when it passes the checks above.
std::string TerminalSocketDirectory();
// The socket: <folder>/marquell-terminal.sock.
std::string TerminalSocketPath();

// Why `folder` may not hold the Terminal's socket ("is a symbolic link",
// "belongs to another user", "may be entered by other users (mode 0755)",
// ...); nullopt when it is a folder of `ownUid` that only its owner may
// enter. A folder that does not exist gives "does not exist".
std::optional<std::string> TerminalSocketFolderProblem(const std::string& folder, uid_t ownUid);
// Whether the process serving (or using) a connection may be trusted: it runs
// under our own user id. `peerUid` is nullopt when the credentials could not
// be read.
bool IsTerminalPeerTrusted(std::optional<uid_t> peerUid, uid_t ownUid);
// The user id of the process at the other end of a connected Unix socket.
std::optional<uid_t> TerminalPeerUid(int fd);

// Bytes that may hold a secret (a frame with a "do script" text). Growing
// moves the bytes to a larger block and wipes the old one; bytes taken from
// the front and the whole buffer when cleared or destroyed are wiped.
class SecretBuffer {
public:
    SecretBuffer() = default;
    ~SecretBuffer() { Clear(); }
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;
    SecretBuffer(SecretBuffer&& other) noexcept : bytes_(std::move(other.bytes_)) {}
    SecretBuffer& operator=(SecretBuffer&& other) noexcept;

    void Append(const char* data, std::size_t size);
    void Append(std::string_view bytes) { Append(bytes.data(), bytes.size()); }
    // Drops the first `count` bytes (all of them when there are fewer).
    void Consume(std::size_t count) noexcept;
    void Clear() noexcept;

    const char* Data() const noexcept { return bytes_.data(); }
    std::size_t Size() const noexcept { return bytes_.size(); }
    bool Empty() const noexcept { return bytes_.empty(); }
    std::string_view View() const noexcept { return {bytes_.data(), bytes_.size()}; }

private:
    std::vector<char> bytes_;
};

// --- Objects -----------------------------------------------------------------

struct TerminalSpecifier {
    enum class Kind {
        Application,     // the Terminal itself
        Window,          // window N, counted front to back from 1
        WindowId,        // window id W
        Tab,             // tab N of <container window>, counted from 1
        EveryWindow,     // windows (all, front to back)
        TabsOf,          // tabs of <container window>
        SettingsSets,    // settings sets (all)
        SettingsSetNamed,// settings set named "…"
        SettingsSetId,   // settings set id "…"
    };

    Kind kind = Kind::Application;
    std::int64_t number = 0;  // Window: N; WindowId: W; Tab: N
    std::string name{};       // SettingsSetNamed: the name; SettingsSetId: the id
    std::shared_ptr<const TerminalSpecifier> container{};  // Tab, TabsOf: the window

    static TerminalSpecifier Application();
    static TerminalSpecifier Window(std::int64_t number);
    static TerminalSpecifier WindowId(std::int64_t id);
    static TerminalSpecifier Tab(std::int64_t number, const TerminalSpecifier& window);
    static TerminalSpecifier EveryWindow();
    static TerminalSpecifier TabsOf(const TerminalSpecifier& window);
    static TerminalSpecifier SettingsSets();
    static TerminalSpecifier SettingsSetNamed(std::string name);
    static TerminalSpecifier SettingsSetId(std::string id);

    // Script form, for messages: "tab 2 of window id 345", "window 1", ...
    std::string Describe() const;
    bool operator==(const TerminalSpecifier& other) const;
};

// A tab as the Terminal names it: tab <tabNumber> of window id <windowId>.
struct TerminalTabRef {
    std::int64_t tabNumber = 0;
    std::int64_t windowId = 0;

    // "tab 1 of window id 345"
    std::string DisplayText() const;
    // The specifier that addresses this tab again.
    TerminalSpecifier Specifier() const;
    bool operator==(const TerminalTabRef&) const = default;
};

// A value carried by a request or a reply.
struct TerminalValue {
    enum class Kind { None, Boolean, Integer, Text, List, Tab, Window, SettingsSet };

    Kind kind = Kind::None;
    bool boolean = false;
    std::int64_t integer = 0;        // Integer; Window: the window id
    std::string text{};              // Text; SettingsSet: the name
    std::string id{};                // SettingsSet: the id
    std::vector<TerminalValue> items{};  // List
    TerminalTabRef tab{};            // Tab

    static TerminalValue None();
    static TerminalValue Boolean(bool value);
    static TerminalValue Integer(std::int64_t value);
    static TerminalValue Text(std::string value);
    static TerminalValue List(std::vector<TerminalValue> items);
    static TerminalValue Tab(TerminalTabRef tab);
    static TerminalValue Window(std::int64_t windowId);
    static TerminalValue SettingsSet(std::string id, std::string name);

    // The form in which a script result is shown: a text between double
    // quotes (backslashes and double quotes escaped by a backslash, line
    // feeds kept), a list as {a, b}, a tab as tab 1 of window id 345, a window
    // as window id 345, a settings set as settings set "Basic", integers in
    // decimal, true/false, and missing value for none.
    std::string DisplayText() const;
    // A single value as text: a text as it is, anything else as DisplayText
    // (a settings set as its name).
    std::string AsText() const;
    // A list as texts, each item by AsText; a single value as a one-item list.
    std::vector<std::string> AsTextList() const;

    bool operator==(const TerminalValue&) const = default;
};

// --- Requests and replies -----------------------------------------------------

enum class TerminalVerb { Activate, Close, DoScript, Get, Set, PressKey, Quit };

// Properties, by their script names.
enum class TerminalProperty {
    None,
    Bounds,           // window: {left, top, right, bottom}, integers, the window's content area in screen points
    Contents,         // tab: its whole text, scrollback included, lines separated by line feeds
    Count,            // windows / tabs of a window / settings sets: how many
    CurrentSettings,  // tab: its settings set; set with a settings set's name (or a settings-set value)
    CustomTitle,      // tab: the title it shows
    Frontmost,        // application: whether the Terminal is the active application
    Id,               // window: its id (integer); settings set(s): id text(s)
    Index,            // window: its place front to back, from 1
    Name,             // window: its title; settings set(s): name(s)
    Selected,         // tab: whether it is its window's selected tab (settable to true)
    SelectedTab,      // window: its selected tab
    Tabs,             // window: its tabs
    Windows,          // application: its windows, front to back
};

// Script name of a property ("custom title") and back; nullopt for an unknown name.
std::string_view TerminalPropertyName(TerminalProperty property);
std::optional<TerminalProperty> TerminalPropertyFromName(std::string_view name);
std::string_view TerminalVerbName(TerminalVerb verb);

// Modifier keys of a synthesised key press.
enum TerminalModifier : unsigned {
    kTerminalCommand = 1u << 0,
    kTerminalShift = 1u << 1,
    kTerminalOption = 1u << 2,
    kTerminalControl = 1u << 3,
};

enum class TerminalKeyDelivery { Delivered, Refused };

struct TerminalRequest {
    TerminalVerb verb = TerminalVerb::Get;
    // Get, Set, Close, Activate: the object (Activate: the application or a window).
    TerminalSpecifier target;
    TerminalProperty property = TerminalProperty::None;  // Get (None: the object itself), Set
    TerminalValue value;                                 // Set
    std::string text;                                    // DoScript: the text typed; PressKey: the key ("t")
    std::optional<TerminalSpecifier> in;                 // DoScript: the tab; none: a new window
    // DoScript for a new window: the folder its shell starts in and the
    // environment it starts with ("NAME=value" entries), those of a program
    // that asked for the window (the Terminal started again); empty and
    // none: the home folder and the Terminal's own environment.
    std::string folder;
    std::optional<std::vector<std::string>> environment;
    unsigned modifiers = 0;                              // PressKey: TerminalModifier bits
    // Carried out only when the request before it on the same connection
    // succeeded and the client is still connected (one that gave up waiting
    // has closed its side); otherwise answered with kTerminalErrorSkipped and
    // nothing done. Lets a client send several requests without waiting for
    // each answer, as if it had waited.
    bool afterSuccess = false;
};

struct TerminalReply {
    bool ok = true;
    TerminalValue value{};
    std::string error{};  // for people; never holds a typed text
    int errorNumber = 0;

    static TerminalReply Success(TerminalValue value = {});
    static TerminalReply Failure(int errorNumber, std::string error);
};

// Frames: 4-byte big-endian length, then the payload.
std::string EncodeTerminalFrame(std::string_view payload);

// Collects bytes and cuts them into frames.
class TerminalFrameReader {
public:
    enum class Status { NeedMore, Frame, TooLarge };

    explicit TerminalFrameReader(std::size_t maxPayload) : maxPayload_(maxPayload) {}
    void Append(const char* data, std::size_t size) { buffer_.Append(data, size); }
    // The next complete frame's payload into `payload` (Frame); NeedMore until
    // one is complete; TooLarge when the next frame announces more than the
    // limit (the reader then stays in that state). The frame's bytes are
    // wiped from the reader; the caller wipes `payload` when it may hold a
    // secret.
    Status Next(std::string& payload);
    // Whether Next would give a frame or TooLarge now.
    bool HasFrame() const;
    // The next complete frame's payload into `payload`, left in the reader;
    // false when no complete frame is there or it is over the limit. The
    // caller wipes `payload` when it may hold a secret.
    bool Peek(std::string& payload) const;
    std::size_t Buffered() const { return buffer_.Size(); }

private:
    std::size_t maxPayload_;
    SecretBuffer buffer_;
    bool tooLarge_ = false;
};

// JSON payloads. The decoders throw fw::UnsupportedFormatException for
// anything that is not a well-formed message; their messages never quote the
// message's texts. Numbers must be integers within 64 bits (error numbers
// within int); they are checked as numbers before any conversion.
// The "do script" request is written by hand (see "Secrets in memory"); the
// caller wipes what it gets back when the text may be a secret.
std::string EncodeTerminalRequest(const TerminalRequest& request);
// The request's whole frame, in one buffer of exactly its size.
std::string EncodeTerminalRequestFrame(const TerminalRequest& request);
TerminalRequest DecodeTerminalRequest(std::string_view json);
std::string EncodeTerminalReply(const TerminalReply& reply);
TerminalReply DecodeTerminalReply(std::string_view json);

// --- Client -------------------------------------------------------------------

struct TerminalClientOptions {
    std::string socketPath;          // empty: TerminalSocketPath()
    bool startIfNotRunning = true;   // start the Terminal when nothing answers
    // The program to start; empty: $MARQUELL_TERMINAL when set, else
    // "Terminal" next to the running program.
    std::string executable;
    // A Terminal this client starts opens no window of its own
    // (kTerminalNoWindowOption): for requests that need none.
    bool startWithoutWindow = false;
    std::chrono::milliseconds startTimeout{10000};  // until the started Terminal answers
    std::chrono::milliseconds replyTimeout{30000};  // for each reply
};

// A blocking client on the main thread. It connects on first use (starting
// the Terminal when allowed) and reconnects after the Terminal went away.
class TerminalClient {
public:
    explicit TerminalClient(TerminalClientOptions options = {});
    ~TerminalClient();
    TerminalClient(const TerminalClient&) = delete;
    TerminalClient& operator=(const TerminalClient&) = delete;

    // Connects, starting the Terminal when it is not running and the options
    // allow it; waits at most `timeout` for a started Terminal (the options'
    // startTimeout without an argument).
    void Connect();
    void Connect(std::chrono::milliseconds timeout);
    bool IsConnected() const { return fd_ >= 0; }
    void Disconnect();
    // Whether our Terminal answers on the socket now: a connection that
    // passes the checks above and a reply to a harmless request (the count of
    // windows) within the reply timeout, at most 5 seconds. Never starts a
    // Terminal, never throws, reports nothing.
    bool IsServing() const;
    // Whether a Terminal listens on the socket now: a connection that passes
    // the checks above, made and closed without a request (microseconds; a
    // Terminal that listens but hangs counts). Never starts a Terminal;
    // throws TerminalUnavailableException for a socket or server that fails
    // the checks.
    bool IsListening() const;
    // The process id of the Terminal this client started, if it started one.
    std::optional<std::int64_t> StartedPid() const { return startedPid_; }
    // Starts the Terminal as Connect does when nothing answers (the options'
    // program, without a window of its own when they say so), without waiting
    // for it to answer: its process id (also StartedPid). Whether a Terminal
    // answers already is not asked. Throws TerminalUnavailableException when
    // it cannot be started. A caller that must not wait here asks IsServing
    // until it answers or its process has ended.
    std::int64_t StartTerminal();

    // One request; error replies come back as replies (ok false).
    TerminalReply Send(const TerminalRequest& request);
    // Several requests sent one after the other without waiting for the
    // answers, each after the first carried out only when the one before it
    // succeeded (afterSuccess): the same outcome as sending them one by one
    // and stopping at the first error reply, in one exchange. The replies in
    // order; those after an error reply are kTerminalErrorSkipped. A request
    // over the size limit is not sent: it gets a kTerminalErrorTooLarge reply
    // and those after it are skipped.
    std::vector<TerminalReply> SendInOrder(std::vector<TerminalRequest> requests);
    // One request; an error reply throws TerminalScriptException.
    TerminalValue Perform(const TerminalRequest& request);

    // "activate": the Terminal comes to the front (with its front window).
    void Activate();
    // "close <object>": a window or a tab.
    void Close(const TerminalSpecifier& target);
    // "do script <text>" without a tab: a new window with one tab, which is
    // returned; with a tab: the text and a return are typed into it.
    TerminalTabRef DoScript(const std::string& text, const std::optional<TerminalSpecifier>& tab = std::nullopt);
    // "do script" "" for a new window whose shell starts in `folder` with
    // `environment` ("NAME=value" entries): how a program started again
    // hands its own place over. The new tab is returned.
    TerminalTabRef NewWindowIn(const std::string& folder, const std::vector<std::string>& environment);
    TerminalValue Get(const TerminalSpecifier& target, TerminalProperty property = TerminalProperty::None);
    void Set(const TerminalSpecifier& target, TerminalProperty property, const TerminalValue& value);

    std::string Contents(const TerminalSpecifier& tab);
    std::string CustomTitle(const TerminalSpecifier& tab);
    void SetCustomTitle(const TerminalSpecifier& tab, const std::string& title);
    std::string CurrentSettings(const TerminalSpecifier& tab);  // the settings set's name
    void SetCurrentSettings(const TerminalSpecifier& tab, const std::string& settingsSetName);
    struct Bounds {
        std::int64_t left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const Bounds&) const = default;
    };
    Bounds WindowBounds(const TerminalSpecifier& window);
    void SetWindowBounds(const TerminalSpecifier& window, const Bounds& bounds);

    std::vector<std::string> SettingsSetIds();
    std::vector<std::string> SettingsSetNames();
    std::vector<std::int64_t> Windows();  // ids, front to back
    std::vector<TerminalTabRef> TabsOf(const TerminalSpecifier& window);
    std::int64_t Count(const TerminalSpecifier& collection);
    // A synthesised key press: "t" with kTerminalCommand opens a new tab in
    // the front window. Refused when the Terminal is not the active application.
    TerminalKeyDelivery PressKey(const std::string& key, unsigned modifiers);
    // "quit": the Terminal closes its windows and ends.
    void Quit();

private:
    // A connection that passed the checks, or -1 when nothing listens there;
    // throws TerminalUnavailableException for a server that fails a check.
    int ConnectVerified() const;
    bool TryConnect();
    std::string Executable() const;
    bool PeerHungUp() const;
    // Sends `bytes` whole (connected), or fails.
    void SendBytes(const std::string& bytes, std::chrono::steady_clock::time_point deadline);
    // The next `count` replies, in order, each within the reply time-out.
    std::vector<TerminalReply> ReadReplies(std::size_t count);
    [[noreturn]] void Fail(const std::string& message);

    TerminalClientOptions options_;
    std::string socketPath_;
    int fd_ = -1;
    std::optional<std::int64_t> startedPid_;
};

}  // namespace fw
