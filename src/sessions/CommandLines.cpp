#include "sessions/CommandLines.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

#include "platform/core/Dialogs.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"
#include "sessions/Globals.h"

namespace TerminalAccess {

namespace {

namespace K = Globals::Keys;

// --- Characters ------------------------------------------------------------------

bool IsOrdinary(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '@': case '%': case '+': case '=': case ':': case ',': case '.': case '/': case '_': case '-':
            return true;
        default:
            return false;
    }
}

bool AllOrdinary(std::string_view value) {
    for (const char c : value)
        if (!IsOrdinary(static_cast<unsigned char>(c))) return false;
    return true;
}

// One character of a text: its bytes and whether it is a control character
// (C0, DEL, C1) or a byte that does not begin well-formed UTF-8.
struct Piece {
    std::size_t length;
    bool control;
};

bool IsCont(unsigned char c) { return (c & 0xC0) == 0x80; }

Piece PieceAt(std::string_view s, std::size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    const std::size_t n = s.size() - i;
    const unsigned char b0 = p[0];
    if (b0 < 0x80) return {1, b0 < 0x20 || b0 == 0x7F};
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (n >= 2 && IsCont(p[1])) return {2, b0 == 0xC2 && p[1] <= 0x9F};  // U+0080..U+009F are C1 controls
        return {1, true};
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        if (n >= 3 && p[1] >= lo && p[1] <= hi && IsCont(p[2])) return {3, false};
        return {1, true};
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (n >= 4 && p[1] >= lo && p[1] <= hi && IsCont(p[2]) && IsCont(p[3])) return {4, false};
        return {1, true};
    }
    return {1, true};
}

// What a character that no command line can carry is called in an error.
std::string Describe(std::string_view bytes) {
    const auto b0 = static_cast<unsigned char>(bytes.front());
    char buffer[32];
    if (bytes.size() == 2) {  // a C1 control, U+0080..U+009F
        const unsigned code = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(bytes[1]) & 0x3Fu);
        std::snprintf(buffer, sizeof buffer, "a control character (U+%04X)", code);
    } else if (b0 >= 0x80) {
        std::snprintf(buffer, sizeof buffer, "a byte that is not UTF-8 (0x%02X)", b0);
    } else {
        std::snprintf(buffer, sizeof buffer, "a control character (U+%04X)", b0);
    }
    return buffer;
}

// A value that no command line can carry. Its class name stays
// "InvalidArgumentException"; the type only lets CommandOf tell this refusal
// of a stored value from every other failure.
class UnwritableValue final : public fw::InvalidArgumentException {
public:
    using fw::InvalidArgumentException::InvalidArgumentException;
};

// Throws when `value` holds a character that cannot be written into a
// command line: a control character or a byte that is not UTF-8. `what`
// names the value ("The Address").
void CheckWritable(std::string_view value, std::string_view what) {
    for (std::size_t i = 0; i < value.size();) {
        const Piece piece = PieceAt(value, i);
        if (piece.control) {
            throw UnwritableValue(std::string(what) + " holds " + Describe(value.substr(i, piece.length)) +
                                  ", which no command line can carry; remove it from the value.");
        }
        i += piece.length;
    }
}

// A value that, as a whole shell word, one of the shells would expand even
// though it holds only ordinary characters: zsh replaces a word beginning
// with "=" by a command's path, fish a word "%self" by its process ID.
bool ExpandsAsWord(std::string_view value) {
    return (!value.empty() && value.front() == '=') || value == "%self";
}

// The shell word of `value`; `what` names the value in an error.
std::string Word(std::string_view value, std::string_view what) {
    if (AllOrdinary(value) && !ExpandsAsWord(value)) return std::string(value);
    CheckWritable(value, what);
    std::string out = "'";
    for (const char c : value) {
        if (c == '\\') {
            out += "'\\\\'";
        } else if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += '\'';
    return out;
}

// --- Record access ----------------------------------------------------------------

const fw::Dictionary& Record(const fw::DictionaryRef& record) {
    if (!record) throw fw::NilObjectException("there is no session record");
    return *record;
}

bool Present(const fw::Dictionary& record, std::string_view key) { return record.HasKey(fw::Variant(key)); }

std::string Text(const fw::Dictionary& record, std::string_view key) { return Globals::ReadText(&record, key); }

bool StartsWithDash(std::string_view value) { return !value.empty() && value.front() == '-'; }

// An option's argument: its shell word, or '' when it is empty and the
// command carries "--" (so that the option cannot take the marker).
std::string OptionArgument(std::string_view value, bool endMarker, std::string_view what) {
    if (value.empty() && endMarker) return "''";
    return Word(value, what);
}

// A cell of blanks alone holds no value.
bool Blank(std::string_view cell) { return cell.find_first_not_of(' ') == std::string_view::npos; }

// Throws when a forwarding row lacks a cell that ssh needs to forward (the
// from port, the to address, the to port; the from address may be empty), a
// cell of blanks counting as empty: without one, -L or -R would take
// whatever follows as its argument.
void CheckForwardingComplete(const std::vector<std::string_view>& cells, int rowNumber) {
    static constexpr const char* kNames[] = {"from address", "from port", "to address", "to port"};
    std::vector<const char*> missing;
    for (std::size_t c = 2; c <= 4; ++c) {
        if (c >= cells.size() || Blank(cells[c])) missing.push_back(kNames[c - 1]);
    }
    if (missing.empty()) return;
    std::string names;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) names += i + 1 == missing.size() ? " and " : ", ";
        names += missing[i];
    }
    throw UnwritableValue("Forwarding row " + std::to_string(rowNumber) + " lacks its " + names +
                          ", which ssh needs to forward; fill them in or remove the row.");
}

// Throws when the from port or the to port of a complete row is not a port
// number: decimal digits alone, from 1 to 65535.
void CheckForwardingPorts(const std::vector<std::string_view>& cells, int rowNumber) {
    static constexpr std::pair<std::size_t, const char*> kPorts[] = {{2, "from port"}, {4, "to port"}};
    for (const auto& [c, name] : kPorts) {
        const std::string_view port = cells[c];
        bool number = port.size() <= 5 && port.find_first_not_of("0123456789") == std::string_view::npos;
        if (number) {
            int value = 0;
            for (const char digit : port) value = value * 10 + (digit - '0');
            number = value >= 1 && value <= 65535;
        }
        if (number) continue;
        throw UnwritableValue("Forwarding row " + std::to_string(rowNumber) + " has the " + name + " \"" +
                              std::string(port) + "\", which is not a port number (1 to 65535); correct it or "
                              "remove the row.");
    }
}

// The option letter of a forwarding row's type: L or R in any letter case,
// as the session editor offers them. Throws for any other type, which
// would be an option of its own or leave the row out unseen.
char ForwardingLetter(std::string_view type, int rowNumber) {
    if (fw::EqualsCI(type, "L")) return 'L';
    if (fw::EqualsCI(type, "R")) return 'R';
    const std::string row = "Forwarding row " + std::to_string(rowNumber);
    if (Blank(type)) throw UnwritableValue(row + " has no type; choose L (local) or R (remote) or remove the row.");
    CheckWritable(type, "The type of " + row);
    throw UnwritableValue(row + " is of the type \"" + std::string(type) +
                          "\", which is neither L (local) nor R (remote); choose one or remove the row.");
}

// The forwarding options of the rows, each of type L or R, complete and
// with port numbers; a row of blanks alone is left out.
std::string ForwardingOptions(std::string_view forwarding) {
    std::string out;
    if (forwarding.empty()) return out;
    std::size_t rowStart = 0;
    int rowNumber = 0;
    while (rowStart <= forwarding.size()) {
        std::size_t rowEnd = forwarding.find('\r', rowStart);
        if (rowEnd == std::string_view::npos) rowEnd = forwarding.size();
        const std::string_view row = forwarding.substr(rowStart, rowEnd - rowStart);
        rowStart = rowEnd + 1;
        ++rowNumber;

        std::vector<std::string_view> cells;
        std::size_t cellStart = 0;
        while (true) {
            const std::size_t tab = row.find('\t', cellStart);
            if (tab == std::string_view::npos) {
                cells.push_back(row.substr(cellStart));
                break;
            }
            cells.push_back(row.substr(cellStart, tab - cellStart));
            cellStart = tab + 1;
        }
        if (std::all_of(cells.begin(), cells.end(), Blank)) continue;  // an empty row
        const char letter = ForwardingLetter(cells.front(), rowNumber);

        std::string spec;
        for (std::size_t c = 1; c < cells.size(); ++c) {
            if (c > 1) spec += ':';
            // A from address of blanks is the empty one.
            const std::string_view cell = Blank(cells[c]) ? std::string_view() : cells[c];
            spec += Word(cell, "Cell " + std::to_string(c + 1) + " of forwarding row " + std::to_string(rowNumber));
        }
        CheckForwardingComplete(cells, rowNumber);
        CheckForwardingPorts(cells, rowNumber);
        out += '-';
        out += letter;
        out += ' ';
        out += spec;
        out += ' ';
    }
    return out;
}

// Runs `build`; a failure goes to the error sink with `location` and gives "".
template <class F>
std::string Reported(std::string_view location, F&& build) {
    return fw::GuardOr<std::string>(location, std::string(), std::forward<F>(build));
}

// The last component of a path ("b.txt" of "/a/b.txt", "a" of "/a/").
std::string ItemName(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || path.size() == 1) return std::string(path);
    return std::string(path.substr(slash + 1));
}

std::string ReplaceAll(std::string_view text, char from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == from) out += to; else out += c;
    }
    return out;
}

}  // namespace

// --- Shell words ---------------------------------------------------------------------

std::string ShellWord(std::string_view value) { return Word(value, "The value"); }

std::string ShellPath(std::string_view path) {
    CheckWritable(path, "The path");
    std::string out;
    bool quoted = false;  // inside a single-quoted run of non-ASCII characters
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && !quoted) out += '\'';
        if (b < 0x80 && quoted) out += '\'';
        quoted = b >= 0x80;
        if (b < 0x80 && !IsOrdinary(b)) out += '\\';
        out += c;
    }
    if (quoted) out += '\'';
    if (ExpandsAsWord(path)) out.insert(0, 1, '\\');
    return out;
}

// --- Command lines ------------------------------------------------------------------

namespace {

// The builders proper: they throw, UnwritableValue for a value no command
// line can carry.

std::string BuildSSH(const fw::Dictionary& r) {
    const std::string port = Text(r, K::Port);
    const std::string login = Text(r, K::Login);
    const bool hasAddress = Present(r, K::Address);
    const std::string address = hasAddress ? Text(r, K::Address) : std::string();
    // The destination word begins with the login when there is one, else
    // with the address.
    const bool endMarker = !login.empty() ? StartsWithDash(login) : StartsWithDash(address);

    std::string command = "ssh ";
    if (!port.empty()) command += "-p " + Word(port, "The Port") + " ";
    if (Present(r, K::Forwarding)) command += ForwardingOptions(Text(r, K::Forwarding));
    if (endMarker) command += "-- ";
    if (!login.empty()) command += Word(login, "The Login") + "@";
    if (hasAddress) command += Word(address, "The Address");
    return command;
}

std::string BuildTelnet(const fw::Dictionary& r) {
    const bool hasLogin = Present(r, K::Login);
    const bool hasAddress = Present(r, K::Address);
    const bool hasPort = Present(r, K::Port);
    const std::string login = Text(r, K::Login);
    const std::string address = Text(r, K::Address);
    const std::string port = Text(r, K::Port);
    // Host and port are both operands, and option parsers that permute
    // their arguments read a later operand as an option too.
    const bool endMarker = (hasAddress && StartsWithDash(address)) || (hasPort && StartsWithDash(port));

    std::string command = "telnet";
    if (hasLogin) command += " -l " + OptionArgument(login, endMarker, "The Login");
    if (endMarker) command += " --";
    if (hasAddress) command += " " + Word(address, "The Address");
    if (hasPort) command += " " + Word(port, "The Port");
    return command;
}

std::string BuildFTP(const fw::Dictionary& r) {
    std::string word;        // the one operand, as the shell reads it back
    std::string written;     // the same, as shell words
    if (Present(r, K::Login)) {
        const std::string login = Text(r, K::Login);
        word += login + "@";
        written += Word(login, "The Login") + "@";
    }
    if (Present(r, K::Address)) {
        const std::string address = Text(r, K::Address);
        word += address;
        written += Word(address, "The Address");
    }
    if (Present(r, K::Port)) {
        const std::string port = Text(r, K::Port);
        word += ":" + port;
        written += ":" + Word(port, "The Port");
    }
    return std::string("ftp ") + (StartsWithDash(word) ? "-- " : "") + written;
}

std::string BuildSFTP(const fw::Dictionary& r) {
    const bool hasLogin = Present(r, K::Login);
    const bool hasAddress = Present(r, K::Address);
    const std::string login = Text(r, K::Login);
    const std::string address = Text(r, K::Address);
    const std::string destination = (hasLogin ? login + "@" : std::string()) + (hasAddress ? address : std::string());
    const bool endMarker = StartsWithDash(destination);

    std::string command = "sftp ";
    if (Present(r, K::Port)) command += "-P " + OptionArgument(Text(r, K::Port), endMarker, "The Port") + " ";
    if (endMarker) command += "-- ";
    if (hasLogin) command += Word(login, "The Login") + "@";
    if (hasAddress) command += Word(address, "The Address");
    return command;
}

// A command the user stored whole (`key`), as it stands. It is typed into the
// tab's shell, where a control character is a key of the line editor (one
// that moves, cuts or runs the line), so one holding such a character, or a
// byte that is not UTF-8, is refused as a value is; `what` names it.
std::string StoredCommand(const fw::Dictionary& r, std::string_view key, std::string_view what) {
    std::string command = Text(r, key);
    CheckWritable(command, what);
    return command;
}

// The builder of the record's protocol, or the stored command.
std::string BuildCommand(const fw::Dictionary& r) {
    const std::string protocol = Text(r, K::Protocol);
    if (fw::EqualsCI(protocol, "SSH")) return BuildSSH(r);
    if (fw::EqualsCI(protocol, "Telnet")) return BuildTelnet(r);
    if (fw::EqualsCI(protocol, "FTP")) return BuildFTP(r);
    if (fw::EqualsCI(protocol, "SFTP")) return BuildSFTP(r);
    if (fw::EqualsCI(protocol, "Custom Command")) return StoredCommand(r, K::CustomCommand, "The Custom Command");
    if (fw::EqualsCI(protocol, "File Drop")) return StoredCommand(r, K::FileDropCommand, "The File Drop Command");
    return {};
}

}  // namespace

std::string DictToCommand(const fw::DictionaryRef& record) {
    return Reported("TerminalAccess.DictToCommand", [&]() -> std::string {
        const fw::Dictionary& r = Record(record);
        const std::string protocol = Text(r, K::Protocol);
        if (fw::EqualsCI(protocol, "SSH")) return DictToSSH(record);
        if (fw::EqualsCI(protocol, "Telnet")) return DictToTelnet(record);
        if (fw::EqualsCI(protocol, "FTP")) return DictToFTP(record);
        if (fw::EqualsCI(protocol, "SFTP")) return DictToSFTP(record);
        return BuildCommand(r);
    });
}

SessionCommand CommandOf(const fw::DictionaryRef& record) {
    SessionCommand result;
    fw::Guard("TerminalAccess.DictToCommand", [&] {
        try {
            result.line = BuildCommand(Record(record));
        } catch (const UnwritableValue& refused) {
            result.refusal = refused.Message();
        }
    });
    return result;
}

std::string DictToSSH(const fw::DictionaryRef& record) {
    return Reported("TerminalAccess.DictToSSH", [&] { return BuildSSH(Record(record)); });
}

std::string DictToTelnet(const fw::DictionaryRef& record) {
    return Reported("TerminalAccess.DictToTelnet", [&] { return BuildTelnet(Record(record)); });
}

std::string DictToFTP(const fw::DictionaryRef& record) {
    return Reported("TerminalAccess.DictToFTP", [&] { return BuildFTP(Record(record)); });
}

std::string DictToSFTP(const fw::DictionaryRef& record) {
    return Reported("TerminalAccess.DictToSFTP", [&] { return BuildSFTP(Record(record)); });
}

std::string ForwardingDataToCommand(std::string_view forwarding) {
    return Reported("TerminalAccess.ForwardingDataToCommand", [&] { return ForwardingOptions(forwarding); });
}

// --- File drop ------------------------------------------------------------------------

bool AddFileToCommand(std::string& command, std::string& title) {
    static constexpr std::string_view kToken = "[filepath]";
    if (fw::FindCI(command, kToken) < 0) return true;

    fw::OpenDialogOptions options;
    options.title = "Choose a target for " + command;
    options.prompt = "Choose";
    options.mode = fw::OpenDialogOptions::Mode::FileOrFolder;
    options.multiple = false;
    const std::vector<std::string> paths = fw::CurrentDialogs().ChooseOpen(options);
    if (paths.empty() || paths.front().empty()) return false;
    const std::string& chosen = paths.front();

    // The path as the shell must read it, then in string-literal form.
    const std::string path = ReplaceAll(ShellPath(chosen), '\\', "\\\\");
    std::string filled = fw::ReplaceAllCI(command, kToken, path);
    filled = ReplaceAll(filled, '"', "\\\"");

    title += " [" + ItemName(chosen) + "]";
    command = std::move(filled);
    return true;
}

}  // namespace TerminalAccess
