#pragma once
// The shell command line of a session: one line per protocol, built from the
// session record, and the file-drop command with its "[filepath]" token.
//
// Values from the record (`Address`, `Login`, `Port` and the cells of the
// forwarding rows) go into the command as shell words that the shell reads
// back as exactly the stored value, and none of them can become an option of
// the program:
//
//  1. Quoting. The line is typed into the user's login shell, which may be
//     bash, dash, zsh or fish, interactive (history expansion on), so every
//     word is written in a form that all of them read back alike. A value
//     made only of ASCII letters, digits and the marks @ % + = : , . / _ -
//     (the empty value included) goes in as it stands, unless one of the
//     shells would expand it as a word (zsh: a word beginning with "=";
//     fish: the word "%self"). Any other value is put between single quotes,
//     inside which none of the shells gives any character a meaning as long
//     as it holds neither a quote nor a backslash: a single quote is written
//     '\'' and a backslash '\\' (closed, the character escaped outside the
//     quotes, reopened), since fish reads \' and \\ as escapes even between
//     single quotes. There is no form shared by the four shells for control
//     characters ($'...' is unknown to dash and fish, and a raw one would be
//     taken by the terminal or the line editor), so a value holding one
//     (U+0000-U+001F, U+007F, U+0080-U+009F) or a byte that is not UTF-8 is
//     refused: the builder reports an InvalidArgumentException naming the
//     field and the character, and gives "". A value never goes in altered.
//  2. Options. A value that begins a program's operand (the ssh, sftp and ftp
//     destination word, telnet's host and port) with "-" would be read as an
//     option. Such a command gets the end-of-options marker "--" in front of
//     its first operand, and in that command an empty option argument is
//     written '' so that "-l" or "-P" cannot take the "--" as theirs.
//     Values that follow an option letter (-p Port, -P Port, -l Login, the
//     forwarding argument after -L/-R) are that option's argument and
//     are never read as options.
//  3. Forwarding rows. A cell of blanks alone holds no value, and a row of
//     such cells (an empty row) is left out. The first cell of a forwarding
//     row becomes the option letter itself, so it must be "L" or "R" (any
//     letter case, written in upper case), the types the session editor
//     offers. A row must hold the from port, the to address and the to port
//     (the from address may be empty): without one, the option would take
//     the next word (the destination) as its argument; and each port must be
//     a port number (decimal digits, 1 to 65535). A row of another type, one
//     that lacks a cell and one with a port that is no port number are
//     refused as rule 1 refuses a value, naming the row and what is wrong.
//
// For ordinary values all three rules change nothing, so the command lines are
// the classic ones: "ssh -p 2222 -L localhost:8080:server1:80 joe@server1".
// `CustomCommand` and `FileDropCommand` are the user's own commands and are
// used as stored, shell syntax and all; the Terminal types them into the
// tab's shell, where a control character would be a key of the line editor
// (so that pieces of the text ran as another command), so a stored command
// holding one, or a byte that is not UTF-8, is refused as rule 1 refuses a
// value ("The Custom Command", "The File Drop Command").

#include <string>
#include <string_view>

#include "platform/core/Dictionary.h"

namespace TerminalAccess {

// The command line of the record's `Protocol` (compared ignoring letter case):
// "SSH", "Telnet", "FTP", "SFTP" give the builders' lines, "Custom Command"
// the stored `CustomCommand`, "File Drop" the stored `FileDropCommand` (token
// still in it), each refused as above when it holds a control character;
// anything else, or no `Protocol`, the empty text. Reads only
// the record (safe while painting). A failure (a null record) is reported
// with "TerminalAccess.DictToCommand" and gives "".
std::string DictToCommand(const fw::DictionaryRef& record);

// The record's command line as DictToCommand makes it, for the places that
// show or launch a stored session: a value that no command line can carry
// (rule 1) is not a failure here but the session's state, told in `refusal`
// (the message DictToCommand would report: "The Address holds a control
// character (U+0001), which no command line can carry; ...") with an empty
// `line`. Any other failure (a null record) is reported with
// "TerminalAccess.DictToCommand" and gives an empty line and no refusal.
// Reads only the record (safe while painting).
struct SessionCommand {
    std::string line;
    std::string refusal;
    bool Launchable() const noexcept { return refusal.empty(); }
};
SessionCommand CommandOf(const fw::DictionaryRef& record);

// The builders, whatever the record's `Protocol` says. Failures are reported
// with "TerminalAccess.DictToSSH" (and so on) and give "".
//   ssh  [-p Port ][forwarding options][Login@][Address]
//   telnet[ -l Login][ Address][ Port]
//   ftp  [Login@][Address][:Port]
//   sftp [-P Port ][Login@][Address]
std::string DictToSSH(const fw::DictionaryRef& record);
std::string DictToTelnet(const fw::DictionaryRef& record);
std::string DictToFTP(const fw::DictionaryRef& record);
std::string DictToSFTP(const fw::DictionaryRef& record);

// The ssh options of a stored `Forwarding` text (rows separated by carriage
// returns, cells by tabs: type, from address, from port, to address, to port):
// "-L localhost:8080:server1:80 " per row, each option followed by a blank.
// Failures (a cell no command line can carry, a row that lacks a cell ssh
// needs) are reported with "TerminalAccess.ForwardingDataToCommand" and give "".
std::string ForwardingDataToCommand(std::string_view forwarding);

// One value as a shell word (rule 1 above); a value that cannot be written
// throws InvalidArgumentException.
std::string ShellWord(std::string_view value);

// A file's path as a shell word: every ASCII character other than letters,
// digits and @ % + = : , . / _ - gets a backslash in front of it (so a blank
// becomes "\ "; each of the four shells reads a backslashed printable ASCII
// character as itself), a path that a shell would expand as a word ("=..."
// or "%self") gets one in front, and each run of other (non-ASCII)
// characters goes between single quotes, since fish splits words at Unicode
// blanks such as U+2028 and U+3000. A path holding a control character or a
// byte that is not UTF-8 is refused with an InvalidArgumentException (rule 1
// above).
std::string ShellPath(std::string_view path);

// Fills the "[filepath]" token (any letter case) of a file-drop command.
// Without the token: returns true and changes nothing, asking nothing.
// Otherwise asks for one file or folder with the open dialog of
// fw::CurrentDialogs() (title "Choose a target for " + the command, prompt
// "Choose", any file type); a cancelled choice returns false and changes
// nothing. With a chosen item: every token becomes ShellPath of the path with
// each backslash doubled, then every double quote of the whole command gets a
// backslash in front (the command is then in script string-literal form), the
// title gets " [" + the item's name + "]" appended, and it returns true.
// Failures (a path that ShellPath refuses) pass to the caller and change
// nothing.
bool AddFileToCommand(std::string& command, std::string& title);

}  // namespace TerminalAccess
