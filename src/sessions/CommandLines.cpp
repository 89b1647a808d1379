#include "sessions/CommandLines.h"

#include <exception>
#include <utility>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Text.h"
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

// $'\ooo\ooo…' for the bytes of a run of control characters.
void AppendAnsiC(std::string& out, std::string_view bytes) {
    out += "$'";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += '\\';
        out += static_cast<char>('0' + (b >> 6));
        out += static_cast<char>('0' + ((b >> 3) & 7));
        out += static_cast<char>('0' + (b & 7));
    }
    out += '\'';
}

// Walks `s` in runs of control and printable characters.
template <class OnPrintable, class OnControl>
void ForEachRun(std::string_view s, OnPrintable onPrintable, OnControl onControl) {
    std::size_t i = 0;
    while (i < s.size()) {
        const bool control = PieceAt(s, i).control;
        std::size_t j = i;
        while (j < s.size()) {
            const Piece piece = PieceAt(s, j);
            if (piece.control != control) break;
            j += piece.length;
        }
        if (control) onControl(s.substr(i, j - i)); else onPrintable(s.substr(i, j - i));
        i = j;
    }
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
std::string OptionArgument(std::string_view value, bool endMarker) {
    if (value.empty() && endMarker) return "''";
    return ShellWord(value);
}

// The forwarding options; with `endMarker`, an empty forwarding argument is ''.
std::string ForwardingOptions(std::string_view forwarding, bool endMarker) {
    std::string out;
    if (forwarding.empty()) return out;
    std::size_t rowStart = 0;
    while (rowStart <= forwarding.size()) {
        std::size_t rowEnd = forwarding.find('\r', rowStart);
        if (rowEnd == std::string_view::npos) rowEnd = forwarding.size();
        const std::string_view row = forwarding.substr(rowStart, rowEnd - rowStart);
        rowStart = rowEnd + 1;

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
        const std::string_view type = cells.front();
        const char letter = fw::EqualsCI(type, "L") ? 'L' : fw::EqualsCI(type, "R") ? 'R' : 0;
        if (letter == 0) continue;  // the type would be an option of its own

        std::string spec;
        for (std::size_t c = 1; c < cells.size(); ++c) {
            if (c > 1) spec += ':';
            spec += ShellWord(cells[c]);
        }
        if (spec.empty() && endMarker) spec = "''";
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
    try {
        return build();
    } catch (...) {
        fw::ReportError(std::current_exception(), location);
        return {};
    }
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

std::string ShellWord(std::string_view value) {
    if (AllOrdinary(value)) return std::string(value);
    std::string out;
    ForEachRun(
        value,
        [&](std::string_view run) {
            out += '\'';
            for (const char c : run) {
                if (c == '\'') out += "'\\''"; else out += c;
            }
            out += '\'';
        },
        [&](std::string_view run) { AppendAnsiC(out, run); });
    return out;
}

std::string ShellPath(std::string_view path) {
    std::string out;
    ForEachRun(
        path,
        [&](std::string_view run) {
            for (const char c : run) {
                const auto b = static_cast<unsigned char>(c);
                if (b < 0x80 && !IsOrdinary(b)) out += '\\';
                out += c;
            }
        },
        [&](std::string_view run) { AppendAnsiC(out, run); });
    return out;
}

// --- Command lines ------------------------------------------------------------------

std::string DictToCommand(const fw::DictionaryRef& record) {
    return Reported("TerminalAccess.DictToCommand", [&]() -> std::string {
        const fw::Dictionary& r = Record(record);
        const std::string protocol = Text(r, K::Protocol);
        if (fw::EqualsCI(protocol, "SSH")) return DictToSSH(record);
        if (fw::EqualsCI(protocol, "Telnet")) return DictToTelnet(record);
        if (fw::EqualsCI(protocol, "FTP")) return DictToFTP(record);
        if (fw::EqualsCI(protocol, "SFTP")) return DictToSFTP(record);
        if (fw::EqualsCI(protocol, "Custom Command")) return Text(r, K::CustomCommand);
        if (fw::EqualsCI(protocol, "File Drop")) return Text(r, K::FileDropCommand);
        return {};
    });
}

std::string DictToSSH(const fw::DictionaryRef& record) {
    return Reported("TerminalAccess.DictToSSH", [&] {
        const fw::Dictionary& r = Record(record);
        const std::string port = Text(r, K::Port);
        const std::string login = Text(r, K::Login);
        const bool hasAddress = Present(r, K::Address);
        const std::string address = hasAddress ? Text(r, K::Address) : std::string();
        // The destination word begins with the login when there is one, else
        // with the address.
        const bool endMarker = !login.empty() ? StartsWithDash(login) : StartsWithDash(address);

        std::string command = "ssh ";
        if (!port.empty()) command += "-p " + ShellWord(port) + " ";
        if (Present(r, K::Forwarding)) command += ForwardingOptions(Text(r, K::Forwarding), endMarker);
        if (endMarker) command += "-- ";
        if (!login.empty()) command += ShellWord(login) + "@";
        if (hasAddress) command += ShellWord(address);
        return command;
    });
}

std::string DictToTelnet(const fw::DictionaryRef& record) {
    return Reported("TerminalAccess.DictToTelnet", [&] {
        const fw::Dictionary& r = Record(record);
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
        if (hasLogin) command += " -l " + OptionArgument(login, endMarker);
        if (endMarker) command += " --";
        if (hasAddress) command += " " + ShellWord(address);
        if (hasPort) command += " " + ShellWord(port);
        return command;
    });
}

std::string DictToFTP(const fw::DictionaryRef& record) {
    return Reported("TerminalAccess.DictToFTP", [&] {
        const fw::Dictionary& r = Record(record);
        std::string word;        // the one operand, as the shell reads it back
        std::string written;     // the same, as shell words
        if (Present(r, K::Login)) {
            const std::string login = Text(r, K::Login);
            word += login + "@";
            written += ShellWord(login) + "@";
        }
        if (Present(r, K::Address)) {
            const std::string address = Text(r, K::Address);
            word += address;
            written += ShellWord(address);
        }
        if (Present(r, K::Port)) {
            const std::string port = Text(r, K::Port);
            word += ":" + port;
            written += ":" + ShellWord(port);
        }
        return std::string("ftp ") + (StartsWithDash(word) ? "-- " : "") + written;
    });
}

std::string DictToSFTP(const fw::DictionaryRef& record) {
    return Reported("TerminalAccess.DictToSFTP", [&] {
        const fw::Dictionary& r = Record(record);
        const bool hasLogin = Present(r, K::Login);
        const bool hasAddress = Present(r, K::Address);
        const std::string login = Text(r, K::Login);
        const std::string address = Text(r, K::Address);
        const std::string destination = (hasLogin ? login + "@" : std::string()) + (hasAddress ? address : std::string());
        const bool endMarker = StartsWithDash(destination);

        std::string command = "sftp ";
        if (Present(r, K::Port)) command += "-P " + OptionArgument(Text(r, K::Port), endMarker) + " ";
        if (endMarker) command += "-- ";
        if (hasLogin) command += ShellWord(login) + "@";
        if (hasAddress) command += ShellWord(address);
        return command;
    });
}

std::string ForwardingDataToCommand(std::string_view forwarding) {
    return Reported("TerminalAccess.ForwardingDataToCommand", [&] { return ForwardingOptions(forwarding, false); });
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
