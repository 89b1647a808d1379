/*
 * Checks that session records become shell command lines that carry their values intact, and that
 * values or forwarding rows unfit for one are refused. Table-driven tests hand a record or a
 * string of forwarding rows to the builders and compare the exact text, while a
 * RecordingErrorSink, made before the call, collects what is reported. Refusal tests also ask
 * CommandOf, which hands the message back instead of reporting it. LoginShells then types built
 * lines into real interactive shells and compares the arguments that arrive. The file drop tests
 * script the open dialog and follow the chosen path into command and title.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/Folders.h"
#include "common/Testing.h"
#include "common/UnwritableSessions.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Errors.h"
#include "sessions/CommandLines.h"

namespace {

using TerminalAccess::DictToCommand;

// Keys and values are both Variants, so a case can store a port as the text "2222" or as the
// integer 2222; both must give "-p 2222".
fw::DictionaryRef Rec(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

// A forwarding row is five cells separated by tabs: type, from address, from port, to address, to
// port. Rows are joined with "\r", so kRow1 + "\r" + kRow2 is a table of two rows.
const std::string kRow1 = "L\tlocalhost\t8080\tserver1\t80";
// The from address is empty on purpose: it is the one cell a row may lack, and the option then
// begins with a colon, "-R :9000:localhost:22".
const std::string kRow2 = "R\t\t9000\tlocalhost\t22";

struct CommandCase {
    // Becomes the suffix of the test's name through the lambda given to INSTANTIATE_TEST_SUITE_P,
    // so it must be unique within its suite and hold letters, digits or underscores.
    const char* name;
    fw::DictionaryRef record;
    // The whole line, compared exactly, blanks included: a record with the protocol SSH and
    // nothing else gives "ssh " with its trailing blank, while Telnet gives "telnet" without one.
    std::string expected;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// CommandCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ::testing::TestWithParam<CommandCase> {};

// Serves both the ordinary and the unsafe values: the two instantiations differ in their tables,
// not in what is checked.
TEST_P(CommandLine, Builds) {
    testing_support::RecordingErrorSink sink;
    EXPECT_EQ(DictToCommand(GetParam().record), GetParam().expected);
    // An empty result alone is ambiguous, as a refused record gives "" too. With no report as
    // well, "" means that there was nothing to build, as for the protocol "Rlogin" or a missing
    // custom command.
    EXPECT_TRUE(sink.reports.empty());
}

// The classic command lines: ordinary values go in as they stand.
INSTANTIATE_TEST_SUITE_P(Protocols, CommandLine, ::testing::Values(
    CommandCase{"Ssh", Rec({{"Protocol", "SSH"}, {"Login", "joe"}, {"Address", "server1"}, {"Port", "2222"}}),
                "ssh -p 2222 joe@server1"},
    CommandCase{"SshForwarding", Rec({{"Protocol", "SSH"}, {"Login", "joe"}, {"Address", "server1"}, {"Port", "2222"},
                                     {"Forwarding", kRow1}}),
                "ssh -p 2222 -L localhost:8080:server1:80 joe@server1"},
    CommandCase{"Telnet", Rec({{"Protocol", "Telnet"}, {"Login", "joe"}, {"Address", "server1"}, {"Port", "2222"}}),
                "telnet -l joe server1 2222"},
    CommandCase{"Ftp", Rec({{"Protocol", "FTP"}, {"Login", "joe"}, {"Address", "server1"}, {"Port", "2222"}}),
                "ftp joe@server1:2222"},
    CommandCase{"Sftp", Rec({{"Protocol", "SFTP"}, {"Login", "joe"}, {"Address", "server1"}, {"Port", "2222"}}),
                "sftp -P 2222 joe@server1"},
    CommandCase{"LowerCaseProtocol", Rec({{"Protocol", "ssh"}, {"Address", "server1"}}), "ssh server1"},
    CommandCase{"MixedCaseCustom", Rec({{"Protocol", "custom COMMAND"}, {"CustomCommand", "top"}}), "top"},
    CommandCase{"UnknownProtocol", Rec({{"Protocol", "Rlogin"}, {"Address", "server1"}}), ""},
    CommandCase{"NoProtocol", Rec({{"Address", "server1"}, {"Login", "joe"}}), ""},
    CommandCase{"SshNothing", Rec({{"Protocol", "SSH"}}), "ssh "},
    CommandCase{"TelnetNothing", Rec({{"Protocol", "Telnet"}}), "telnet"},
    CommandCase{"FtpNothing", Rec({{"Protocol", "FTP"}}), "ftp "},
    CommandCase{"SftpNothing", Rec({{"Protocol", "SFTP"}}), "sftp "},
    CommandCase{"SshEmptyPortAndLogin", Rec({{"Protocol", "SSH"}, {"Port", ""}, {"Login", ""}, {"Address", "server1"}}),
                "ssh server1"},
    CommandCase{"TelnetEmptyLogin", Rec({{"Protocol", "Telnet"}, {"Login", ""}, {"Address", "server1"}}),
                "telnet -l  server1"},
    CommandCase{"SftpEmptyPort", Rec({{"Protocol", "SFTP"}, {"Port", ""}, {"Address", "server1"}}), "sftp -P  server1"},
    CommandCase{"FtpEmptyLogin", Rec({{"Protocol", "FTP"}, {"Login", ""}, {"Address", "server1"}}), "ftp @server1"},
    CommandCase{"SshForwardingOnly", Rec({{"Protocol", "SSH"}, {"Forwarding", kRow1}}),
                "ssh -L localhost:8080:server1:80 "},
    CommandCase{"SshEmptyForwarding", Rec({{"Protocol", "SSH"}, {"Forwarding", ""}, {"Login", "joe"}, {"Address", "server1"}}),
                "ssh joe@server1"},
    CommandCase{"SshTwoRows", Rec({{"Protocol", "SSH"}, {"Forwarding", kRow1 + "\r" + kRow2}, {"Address", "server1"}}),
                "ssh -L localhost:8080:server1:80 -R :9000:localhost:22 server1"},
    CommandCase{"IntegerPortInMemory", Rec({{"Protocol", "SSH"}, {"Port", 2222}, {"Address", "server1"}}),
                "ssh -p 2222 server1"},
    CommandCase{"CustomMissing", Rec({{"Protocol", "Custom Command"}}), ""},
    CommandCase{"CustomAsStored", Rec({{"Protocol", "Custom Command"}, {"CustomCommand", R"(echo "a\b" | less; $HOME)"}}),
                R"(echo "a\b" | less; $HOME)"},
    CommandCase{"FileDropKeepsToken", Rec({{"Protocol", "File Drop"}, {"FileDropCommand", "open [FilePath]"}}),
                "open [FilePath]"},
    CommandCase{"FileDropMissing", Rec({{"Protocol", "File Drop"}}), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Values that are not ordinary are quoted; values that would begin an operand
// with "-" get the end-of-options marker.
INSTANTIATE_TEST_SUITE_P(UnsafeValues, CommandLine, ::testing::Values(
    CommandCase{"ShellSyntaxAddress", Rec({{"Protocol", "SSH"}, {"Address", "server1; rm -rf ~"}}), "ssh 'server1; rm -rf ~'"},
    CommandCase{"SubstitutionLogin", Rec({{"Protocol", "SSH"}, {"Login", "$(id)"}, {"Address", "server1"}}),
                "ssh '$(id)'@server1"},
    CommandCase{"QuoteInLogin", Rec({{"Protocol", "SSH"}, {"Login", "jo'e"}, {"Address", "server1"}}),
                "ssh 'jo'\\''e'@server1"},
    CommandCase{"PortWithOption", Rec({{"Protocol", "SSH"}, {"Port", "22 -oProxyCommand=x"}, {"Address", "server1"}}),
                "ssh -p '22 -oProxyCommand=x' server1"},
    CommandCase{"PortStartingWithDashIsAnArgument", Rec({{"Protocol", "SSH"}, {"Port", "-v"}, {"Address", "server1"}}),
                "ssh -p -v server1"},
    CommandCase{"SshAddressOption", Rec({{"Protocol", "SSH"}, {"Address", "-oProxyCommand=x"}}), "ssh -- -oProxyCommand=x"},
    CommandCase{"SshLoginOption", Rec({{"Protocol", "SSH"}, {"Login", "-oProxyCommand=x"}, {"Address", "server1"}}),
                "ssh -- -oProxyCommand=x@server1"},
    CommandCase{"SshDashAddressAfterLogin", Rec({{"Protocol", "SSH"}, {"Login", "joe"}, {"Address", "-x"}}), "ssh joe@-x"},
    CommandCase{"SshForwardingWithMarker", Rec({{"Protocol", "SSH"}, {"Forwarding", "L\t\t1\th\t2"}, {"Address", "-x"}}),
                "ssh -L :1:h:2 -- -x"},
    CommandCase{"TelnetAddressOption", Rec({{"Protocol", "Telnet"}, {"Login", "joe"}, {"Address", "-x"}, {"Port", "23"}}),
                "telnet -l joe -- -x 23"},
    CommandCase{"TelnetPortOption", Rec({{"Protocol", "Telnet"}, {"Address", "server1"}, {"Port", "-x"}}),
                "telnet -- server1 -x"},
    CommandCase{"TelnetEmptyLoginWithMarker", Rec({{"Protocol", "Telnet"}, {"Login", ""}, {"Address", "-x"}}),
                "telnet -l '' -- -x"},
    CommandCase{"FtpLoginOption", Rec({{"Protocol", "FTP"}, {"Login", "-x"}, {"Address", "server1"}, {"Port", "21"}}),
                "ftp -- -x@server1:21"},
    CommandCase{"FtpQuotedPieces", Rec({{"Protocol", "FTP"}, {"Login", "a b"}, {"Address", "h`x`"}, {"Port", "2 1"}}),
                "ftp 'a b'@'h`x`':'2 1'"},
    CommandCase{"SftpEmptyPortWithMarker", Rec({{"Protocol", "SFTP"}, {"Port", ""}, {"Address", "-x"}}), "sftp -P '' -- -x"},
    CommandCase{"SftpLoginOption", Rec({{"Protocol", "SFTP"}, {"Login", "-x"}, {"Address", "server1"}}),
                "sftp -- -x@server1"},
    CommandCase{"BackslashBeforeQuote", Rec({{"Protocol", "SSH"}, {"Address", "x\\' ; touch F #"}}),
                "ssh 'x'\\\\''\\'' ; touch F #'"},
    CommandCase{"BackslashesOnly", Rec({{"Protocol", "Telnet"}, {"Address", "\\\\"}}), "telnet ''\\\\''\\\\''"},
    CommandCase{"EqualsWordIsQuoted", Rec({{"Protocol", "SSH"}, {"Port", "=22"}, {"Address", "=ls"}}),
                "ssh -p '=22' '=ls'"},
    CommandCase{"EqualsInsideAWordStays", Rec({{"Protocol", "SSH"}, {"Login", "a=b"}, {"Address", "c=d"}}), "ssh a=b@c=d"},
    CommandCase{"SelfWordIsQuoted", Rec({{"Protocol", "FTP"}, {"Address", "%self"}}), "ftp '%self'"},
    CommandCase{"PercentWordsStay", Rec({{"Protocol", "SSH"}, {"Login", "%self"}, {"Address", "%selfish"}}),
                "ssh '%self'@%selfish"},
    CommandCase{"NonAsciiIsQuoted", Rec({{"Protocol", "SSH"}, {"Address", "h\xC3\xB4te"}}), "ssh 'h\xC3\xB4te'"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ForwardingCase {
    const char* name;
    // Each option ends with a blank, the last one included, so that the builder can put the
    // destination straight after it. No rows at all give an empty string rather than a single
    // blank.
    std::string forwarding;
    std::string expected;
};
void PrintTo(const ForwardingCase& c, std::ostream* os) { *os << c.name; }

class Forwarding : public ::testing::TestWithParam<ForwardingCase> {};

// Calls the row translation directly, without a record around it, so the text seen here is the
// piece that stands before the destination in an ssh line.
TEST_P(Forwarding, Options) {
    EXPECT_EQ(TerminalAccess::ForwardingDataToCommand(GetParam().forwarding), GetParam().expected);
}

// Rows whose cells are empty or blank are left out, so "\t \t", "   " and " \t \t \t \t " around
// the row "R\tc\t2\td\t3" leave just "-R c:2:d:3 ". The ports 1 and 65535 are the ends of the
// accepted range, and "00022" is accepted and written as it stands, zeros included. Quoting works
// on one cell at a time, which keeps the colons outside the quotes: 'a b':80:'$h;x':1.
INSTANTIATE_TEST_SUITE_P(Rows, Forwarding, ::testing::Values(
    ForwardingCase{"Empty", "", ""},
    ForwardingCase{"TwoRowsInOrder", kRow1 + "\r" + kRow2, "-L localhost:8080:server1:80 -R :9000:localhost:22 "},
    ForwardingCase{"EmptyFromAddress", "R\t\t9000\tlocalhost\t22", "-R :9000:localhost:22 "},
    ForwardingCase{"LowerCaseTypeWrittenUpper", "l\ta\t1\tb\t2", "-L a:1:b:2 "},
    ForwardingCase{"RowsOfBlanksLeftOut", "\t \t\r   \rR\tc\t2\td\t3\r \t \t \t \t ", "-R c:2:d:3 "},
    ForwardingCase{"AFromAddressOfBlanksIsEmpty", "L\t  \t8080\tserver1\t80", "-L :8080:server1:80 "},
    ForwardingCase{"PortNumbersAtTheEnds", "L\ta\t1\tb\t65535\rR\t\t00022\tc\t443", "-L a:1:b:65535 -R :00022:c:443 "},
    ForwardingCase{"EmptyRowsLeftOut", kRow1 + "\r\r" + kRow2 + "\r", "-L localhost:8080:server1:80 -R :9000:localhost:22 "},
    ForwardingCase{"CellsQuoted", "L\ta b\t80\t$h;x\t1", "-L 'a b':80:'$h;x':1 "}),
    [](const auto& info) { return std::string(info.param.name); });

// ShellWord and ShellPath solve the same problem with different spellings: the first wraps a whole
// value in single quotes, the second puts a backslash before each special ASCII character. Both
// forms are fixed here to the byte.
TEST(CommandLineWords, ExactForms) {
    const std::pair<std::string, std::string> words[] = {
        {"joe", "joe"}, {"", ""}, {"a b", "'a b'"}, {"x\\' ;", "'x'\\\\''\\'' ;'"}, {"=ls", "'=ls'"}, {"a=b", "a=b"},
        {"%self", "'%self'"}, {"%selfish", "%selfish"}, {"h\xC3\xB4te", "'h\xC3\xB4te'"}};
    for (const auto& [value, word] : words) EXPECT_EQ(TerminalAccess::ShellWord(value), word) << value;
    // Non-ASCII runs are the exception to the backslashes: they go into single quotes, and the
    // text around them stays bare. So /hôtés/x becomes /h'ô't'é's/x, with one quoted run for each
    // accented letter, while two such characters in a row share one pair of quotes.
    const std::pair<std::string, std::string> paths[] = {
        {"/a/b.txt", "/a/b.txt"}, {"/a b/it's", "/a\\ b/it\\'s"}, {"/x\\y", "/x\\\\y"}, {"=ls", "\\=ls"},
        {"%self", "\\%self"}, {"/h\xC3\xB4t\xC3\xA9s/x", "/h'\xC3\xB4't'\xC3\xA9's/x"},
        {"/a\xE2\x80\xA8\xE3\x80\x80", "/a'\xE2\x80\xA8\xE3\x80\x80'"}};
    for (const auto& [path, word] : paths) EXPECT_EQ(TerminalAccess::ShellPath(path), word) << path;
}

// Each builder checks for null itself and reports under its own name. DictToCommand must not pass
// a null record on to a protocol's builder, or the count and the order below would no longer fit.
TEST(CommandLineFailures, NullRecordIsReportedWithEachLocation) {
    testing_support::RecordingErrorSink sink;
    EXPECT_EQ(TerminalAccess::DictToCommand(nullptr), "");
    EXPECT_EQ(TerminalAccess::DictToSSH(nullptr), "");
    EXPECT_EQ(TerminalAccess::DictToTelnet(nullptr), "");
    EXPECT_EQ(TerminalAccess::DictToFTP(nullptr), "");
    EXPECT_EQ(TerminalAccess::DictToSFTP(nullptr), "");
    // Fatal on purpose: the loop below indexes five reports and would read past the end if fewer
    // had come.
    ASSERT_EQ(sink.reports.size(), 5u);
    const char* locations[] = {"TerminalAccess.DictToCommand", "TerminalAccess.DictToSSH", "TerminalAccess.DictToTelnet",
                               "TerminalAccess.DictToFTP", "TerminalAccess.DictToSFTP"};
    // Reports arrive in the order of the calls above, so index i pairs a call with its location;
    // the array and the calls must be kept in the same order.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(sink.reports[i].location, locations[i]);
        EXPECT_EQ(sink.reports[i].className, "NilObjectException");
    }
}

// --- Refused values ------------------------------------------------------------------

// Values that no command line can carry: control characters and bytes that
// are not UTF-8. The record names where the value sits; `field` is how the
// error names it and `shown` how it names the character.
struct RefusedCase {
    const char* name;
    fw::DictionaryRef record;
    // Where the refusal is raised, not where the call entered. The test calls DictToCommand, yet a
    // bad Address of an SSH record is reported from TerminalAccess.DictToSSH; the Custom Command
    // and File Drop texts are reported from DictToCommand itself.
    std::string location;
    // Begins the message, so it carries its capital: "The Address", or for a forwarding cell its
    // position counted from one, "Cell 2 of forwarding row 2".
    std::string field;
    // A control character is shown by its code point, "a control character (U+000A)". Bytes that
    // are not UTF-8 have no code point, so the first offending byte is shown instead, "a byte that
    // is not UTF-8 (0xFF)".
    std::string shown;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class Refused : public ::testing::TestWithParam<RefusedCase> {};

// The builder gives no line at all rather than one with the character removed or replaced, and
// reports exactly once, even where a value holds several such characters.
TEST_P(Refused, ReportedNeverAltered) {
    testing_support::RecordingErrorSink sink;
    EXPECT_EQ(DictToCommand(GetParam().record), "");
    ASSERT_EQ(sink.reports.size(), 1u);
    const fw::ErrorReport& report = sink.reports[0];
    EXPECT_EQ(report.className, "InvalidArgumentException");
    EXPECT_EQ(report.location, GetParam().location);
    // rfind with position 0 can match only at the start, so this is a prefix test. Whatever the
    // message says after the prefix is free to change.
    EXPECT_EQ(report.message.rfind(GetParam().field + " holds " + GetParam().shown + ", which no command line can carry", 0),
              0u)
        << report.message;
}

// The sessions list and the launcher ask CommandOf: the same refusal is the
// session's state, told and never reported (a report ends the application).
TEST_P(Refused, CommandOfTellsTheRefusalWithoutReportingIt) {
    // The lambda confines the first sink to its own scope and copies the message out, so the sink
    // is gone before the second one is made and cannot mix its report with what CommandOf does.
    const std::string reported = [&] {
        testing_support::RecordingErrorSink sink;
        DictToCommand(GetParam().record);
        // With no report there is nothing to index, so an empty string stands in, and the checks
        // below fail instead of the test reading past the end of the vector.
        return sink.reports.empty() ? std::string() : sink.reports[0].message;
    }();
    testing_support::RecordingErrorSink sink;
    const TerminalAccess::SessionCommand command = TerminalAccess::CommandOf(GetParam().record);
    // CommandOf must handle the refusal itself; a single report here would mean that asking for a
    // session's state had gone through the reporting path.
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_FALSE(command.Launchable());
    EXPECT_EQ(command.line, "");
    // Compared with the message just recorded rather than with fixed text, so the two ways of
    // learning of a refusal cannot drift apart in wording.
    EXPECT_EQ(command.refusal, reported);
}

// Values with a NUL are built with an explicit length, as a plain literal would end at the NUL.
// Literals are split after some hex escapes because an escape takes in every hex digit that
// follows: "\x01b" would be one character. "\xC2\x85" is the valid UTF-8 of U+0085 and counts as a
// control character, while "\xED\xA0\x80" encodes a surrogate, which UTF-8 forbids, and is named
// by its first byte. In ControlInForwardingCell the row also lacks cells, but the control
// character is what is told.
INSTANTIATE_TEST_SUITE_P(Values, Refused, ::testing::Values(
    RefusedCase{"NewlineInAddress", Rec({{"Protocol", "SSH"}, {"Login", "joe"}, {"Address", "a\nb"}}),
                "TerminalAccess.DictToSSH", "The Address", "a control character (U+000A)"},
    RefusedCase{"TabInLogin", Rec({{"Protocol", "Telnet"}, {"Login", "a\tb"}, {"Address", "h"}}),
                "TerminalAccess.DictToTelnet", "The Login", "a control character (U+0009)"},
    RefusedCase{"EscapeInPort", Rec({{"Protocol", "SFTP"}, {"Port", "\x1b[31m"}, {"Address", "h"}}),
                "TerminalAccess.DictToSFTP", "The Port", "a control character (U+001B)"},
    RefusedCase{"DeleteInFtpLogin", Rec({{"Protocol", "FTP"}, {"Login", "x\x7f"}, {"Address", "h"}}),
                "TerminalAccess.DictToFTP", "The Login", "a control character (U+007F)"},
    RefusedCase{"NulInAddress", Rec({{"Protocol", "SSH"}, {"Address", std::string("a\0b", 3)}}),
                "TerminalAccess.DictToSSH", "The Address", "a control character (U+0000)"},
    RefusedCase{"C1InAddress", Rec({{"Protocol", "SSH"}, {"Address", "a\xC2\x85"}}), "TerminalAccess.DictToSSH",
                "The Address", "a control character (U+0085)"},
    RefusedCase{"InvalidUtf8InAddress", Rec({{"Protocol", "Telnet"}, {"Address", "ok\xFF"}}),
                "TerminalAccess.DictToTelnet", "The Address", "a byte that is not UTF-8 (0xFF)"},
    RefusedCase{"SurrogateInPort", Rec({{"Protocol", "FTP"}, {"Address", "h"}, {"Port", "\xED\xA0\x80"}}),
                "TerminalAccess.DictToFTP", "The Port", "a byte that is not UTF-8 (0xED)"},
    RefusedCase{"ControlInForwardingCell", Rec({{"Protocol", "SSH"}, {"Forwarding", kRow1 + "\rR\tx\x01\t1"}, {"Address", "h"}}),
                "TerminalAccess.DictToSSH", "Cell 2 of forwarding row 2", "a control character (U+0001)"},
    // The user's own commands are typed into the shell, where each control
    // character is a key of the line editor: "echo a^Ab^[[2J^Gc; exit" ran
    // "bc; exitecho a".
    RefusedCase{"KeysInCustomCommand", Rec({{"Protocol", "Custom Command"}, {"CustomCommand", "echo a\x01" "b\x1b[2J\x07" "c; exit"}}),
                "TerminalAccess.DictToCommand", "The Custom Command", "a control character (U+0001)"},
    RefusedCase{"KeysInFileDropCommand", Rec({{"Protocol", "File Drop"}, {"FileDropCommand", "ls a\x01" "b\x1b[2J\x07" "c [filepath]"}}),
                "TerminalAccess.DictToCommand", "The File Drop Command", "a control character (U+0001)"},
    RefusedCase{"EscapeInCustomCommand", Rec({{"Protocol", "custom command"}, {"CustomCommand", "top\x1b[2J"}}),
                "TerminalAccess.DictToCommand", "The Custom Command", "a control character (U+001B)"},
    RefusedCase{"NewlineInCustomCommand", Rec({{"Protocol", "Custom Command"}, {"CustomCommand", "true\nrm -rf ~"}}),
                "TerminalAccess.DictToCommand", "The Custom Command", "a control character (U+000A)"},
    RefusedCase{"TabInFileDropCommand", Rec({{"Protocol", "File Drop"}, {"FileDropCommand", "open\t[filepath]"}}),
                "TerminalAccess.DictToCommand", "The File Drop Command", "a control character (U+0009)"},
    RefusedCase{"DeleteInFileDropCommand", Rec({{"Protocol", "FILE DROP"}, {"FileDropCommand", "open x\x7f[filepath]"}}),
                "TerminalAccess.DictToCommand", "The File Drop Command", "a control character (U+007F)"},
    RefusedCase{"NulInCustomCommand", Rec({{"Protocol", "Custom Command"}, {"CustomCommand", std::string("ls\0-l", 5)}}),
                "TerminalAccess.DictToCommand", "The Custom Command", "a control character (U+0000)"},
    RefusedCase{"C1InCustomCommand", Rec({{"Protocol", "Custom Command"}, {"CustomCommand", "ls \xC2\x9B" "2J"}}),
                "TerminalAccess.DictToCommand", "The Custom Command", "a control character (U+009B)"},
    RefusedCase{"InvalidUtf8InFileDropCommand", Rec({{"Protocol", "File Drop"}, {"FileDropCommand", "cat \xFF [filepath]"}}),
                "TerminalAccess.DictToCommand", "The File Drop Command", "a byte that is not UTF-8 (0xFF)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A session with these forwarding rows is refused with `refusal`: the
// builder and the forwarding options report it, the list's command tells it.
void ExpectForwardingRefused(const std::string& forwarding, const std::string& refusal) {
    // The callers run this over whole tables, so the rows under test are added to each failure;
    // the line number alone would not tell which case broke.
    SCOPED_TRACE(forwarding);
    // The other fields are ordinary values, so the forwarding rows are the one possible cause of
    // the refusal.
    const auto record = Rec({{"Protocol", "SSH"}, {"Login", "operator"}, {"Address", "host"}, {"Forwarding", forwarding}});
    testing_support::RecordingErrorSink sink;
    EXPECT_EQ(DictToCommand(record), "");
    // A failed ASSERT leaves just this helper, so the caller's loop still goes on to its next
    // case.
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].className, "InvalidArgumentException");
    EXPECT_EQ(sink.reports[0].location, "TerminalAccess.DictToSSH");
    EXPECT_EQ(sink.reports[0].message, refusal);
    // The same rows given directly are reported under the location of ForwardingDataToCommand
    // instead of the builder's. The report joins the one above in the same sink, which is why two
    // are expected next.
    EXPECT_EQ(TerminalAccess::ForwardingDataToCommand(forwarding), "");
    ASSERT_EQ(sink.reports.size(), 2u);
    EXPECT_EQ(sink.reports[1].location, "TerminalAccess.ForwardingDataToCommand");
    // Emptied so that the check after CommandOf speaks of that call alone.
    sink.reports.clear();
    const TerminalAccess::SessionCommand command = TerminalAccess::CommandOf(record);
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_FALSE(command.Launchable());
    EXPECT_EQ(command.line, "");
    EXPECT_EQ(command.refusal, refusal);
}

// A forwarding row of type L or R without a cell that ssh needs to forward
// (from port, to address, to port) would give an option that takes the next
// word as its argument ("ssh -L joe@host"): it is refused, naming the row
// and what it lacks, as a value no command line can carry is.
TEST(IncompleteForwarding, IsRefusedNamingTheRowAndWhatItLacks) {
    struct Case {
        std::string forwarding;
        std::string refusal;
    };
    // Builds the expected message. The caller passes the missing cells already joined, in the
    // order from port, to address, to port, with "and" before the last.
    const auto lacks = [](int row, const std::string& names) {
        return "Forwarding row " + std::to_string(row) + " lacks its " + names +
               ", which ssh needs to forward; fill them in or remove the row.";
    };
    // A row may end early: "L" alone lacks the same three cells as "R\t\t\t\t". Empty rows are
    // left out of the command but still counted, so in "\rR\t\t1\t\t2" the faulty row is number 2,
    // which matches its place in the table. No case asks for a from address, since that cell may
    // be empty.
    const Case cases[] = {
        {"L", lacks(1, "from port, to address and to port")},
        {"R\t\t\t\t", lacks(1, "from port, to address and to port")},
        {"l\tlocalhost\t8080", lacks(1, "to address and to port")},
        {kRow1 + "\rR\t\t9000\tlocalhost\t", lacks(2, "to port")},
        {"L\ta\t\tb\t80", lacks(1, "from port")},
        {"\rR\t\t1\t\t2", lacks(2, "to address")},
        // Cells of blanks are no values.
        {"L\t \t \t \t ", lacks(1, "from port, to address and to port")},
        {"R\ta\t80\t   \t22", lacks(1, "to address")},
    };
    for (const Case& c : cases) ExpectForwardingRefused(c.forwarding, c.refusal);
}

// A forwarding row of a type the session editor does not offer (only L and
// R are options of ssh that forward), or with a port that is no port number,
// is refused as an incomplete row is, naming the row and what is wrong:
// the session is not launchable, where before the row was left out (the
// session launched without its forwarding) or ssh refused it in the tab.
TEST(ForwardingRowsRefused, TypesOtherThanLAndRAndPortsThatAreNoPortNumbers) {
    struct Case {
        std::string forwarding;
        std::string refusal;
    };
    // The type is quoted as stored, so a row of type "d" is told as "d", although "l" and "r"
    // would be accepted in either case.
    const auto type = [](int row, const std::string& type) {
        return "Forwarding row " + std::to_string(row) + " is of the type \"" + type +
               "\", which is neither L (local) nor R (remote); choose one or remove the row.";
    };
    // `which` is "from port" or "to port", and the value is shown between quotes so that a leading
    // blank, as in " 80", can be seen.
    const auto port = [](int row, const std::string& which, const std::string& value) {
        return "Forwarding row " + std::to_string(row) + " has the " + which + " \"" + value +
               "\", which is not a port number (1 to 65535); correct it or remove the row.";
    };
    // Told when the type is empty or blank but another cell of the row is filled: "\tb\t1\tc\t2"
    // and " \tb" both give this. A row with nothing in it would be left out instead.
    const std::string untyped =
        "Forwarding row 2 has no type; choose L (local) or R (remote) or remove the row.";
    // The type is judged before the cells: "D\t\t1080\t\t" has no to address, yet the message is
    // about its type. Port numbers must be digits and nothing else, so "-1", "+22", " 80" and
    // "22x" are refused, and 0 and 65536 lie just outside the range on either side.
    const Case cases[] = {
        {"D\t\t1080\t\t", type(1, "D")},
        {kRow1 + "\rX\ta\t1\tb\t2", type(2, "X")},
        {"d\t\t1080", type(1, "d")},
        {"oProxyCommand=x\ta\t1", type(1, "oProxyCommand=x")},
        {"-\ta", type(1, "-")},
        {"LL\ta\t1\tb\t2", type(1, "LL")},
        {kRow1 + "\r\tb\t1\tc\t2", untyped},
        {kRow1 + "\r \tb", untyped},
        {"L\ta\t-1\tb\t80", port(1, "from port", "-1")},
        {"L\ta\t8080\tb\t99999", port(1, "to port", "99999")},
        {"R\t\tabc\tb\t80", port(1, "from port", "abc")},
        {"L\ta\t0\tb\t80", port(1, "from port", "0")},
        {"L\ta\t65536\tb\t80", port(1, "from port", "65536")},
        {"L\ta\t 80\tb\t80", port(1, "from port", " 80")},
        {"L\ta\t80\tb\t+22", port(1, "to port", "+22")},
        {"L\ta\t80\tb\t1000000", port(1, "to port", "1000000")},
        {kRow1 + "\rR\t\t9000\tlocalhost\t22x", port(2, "to port", "22x")},
    };
    for (const Case& c : cases) ExpectForwardingRefused(c.forwarding, c.refusal);
}

// Every field that goes into a command line, one record each.
TEST(CommandOf, EveryCommandLineFieldHoldingAControlCharacterIsToldAsItsRefusal) {
    // Each session brings its record and the name by which the refusal should call the bad field,
    // so a field added to UnwritableSessions is covered here without a change.
    for (const auto& session : testing_support::UnwritableSessions()) {
        SCOPED_TRACE(session.name);
        testing_support::RecordingErrorSink sink;
        const TerminalAccess::SessionCommand command = TerminalAccess::CommandOf(session.record);
        EXPECT_TRUE(sink.reports.empty());
        EXPECT_FALSE(command.Launchable());
        // Another prefix test: the field's name, then the character U+0001, which the records are
        // expected to hold.
        EXPECT_EQ(command.refusal.rfind(session.field + " holds a control character (U+0001)", 0), 0u) << command.refusal;
    }
}

TEST(CommandOf, GivesTheCommandLineOfASoundRecordAndReportsOnlyAMissingOne) {
    testing_support::RecordingErrorSink sink;
    const auto ssh = TerminalAccess::CommandOf(Rec({{"Protocol", "SSH"}, {"Login", "joe"}, {"Address", "server1"}}));
    EXPECT_TRUE(ssh.Launchable());
    EXPECT_EQ(ssh.line, "ssh joe@server1");
    // The stored text holds a pipe, quotes, a backslash and a non-ASCII letter, each of which
    // would be quoted in a value such as an address. Here it is already shell syntax and must come
    // through byte for byte.
    const auto custom = TerminalAccess::CommandOf(
        Rec({{"Protocol", "Custom Command"}, {"CustomCommand", "top -d 1 | grep 'x\\y' \xC3\xA9"}}));
    EXPECT_TRUE(custom.Launchable()) << "the user's own command is used as stored";
    EXPECT_EQ(custom.line, "top -d 1 | grep 'x\\y' \xC3\xA9");
    EXPECT_TRUE(sink.reports.empty());
    // A missing record is reported, under DictToCommand's location, but it is no refusal: the
    // command counts as launchable with an empty line. Code that asks Launchable() must therefore
    // not take it to mean that there is a line to run.
    const auto none = TerminalAccess::CommandOf(nullptr);
    EXPECT_TRUE(none.Launchable());
    EXPECT_EQ(none.line, "");
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].location, "TerminalAccess.DictToCommand");
}

// --- Every login shell reads the words back ---------------------------------------

// The login shells a Terminal tab may run. Each runs interactive (history
// expansion on, as when the line is typed), reading the lines from its input,
// in a private home, with the programs replaced by one that prints its name
// and then every argument it receives as [argument], and a new line.
class LoginShells {
public:
    // The order matters: RunAll returns its results by position, and Check uses the same index to
    // name the shell in a failure.
    static constexpr const char* kNames[] = {"bash", "dash", "zsh", "fish"};

    // Sets up the folder tree, the replacement programs and the environment once; RunAll then
    // starts fresh processes from them on each call.
    LoginShells() {
        EXPECT_FALSE(folder_.Path().empty());
        const QString bin = dir_ + "/bin";
        QDir().mkpath(bin);
        QDir().mkpath(dir_ + "/work");
        const QString show = bin + "/show";
        QFile file(show);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n"
                   "printf '%s' \"${0##*/}\"\n"
                   "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n"
                   "printf '\\n'\n");
        // Closed before it is used, so that the buffered text is written out and because Linux
        // refuses to execute a file still open for writing.
        file.close();
        // A new file has no execute permission, without which the shells could not run it.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Links rather than copies: the script sees the name it was called by in $0, so calling
        // ssh prints "ssh".
        for (const char* program : {"ssh", "telnet", "ftp", "sftp"}) QFile::link(show, bin + "/" + program);
        QFile(dir_ + "/.zshrc").open(QIODevice::WriteOnly);  // no first-run dialogue

        env_ = QProcessEnvironment::systemEnvironment();
        // The home and configuration folders point into the private folder, so that the startup
        // files, aliases and settings of whoever runs the tests cannot change how a line is read.
        // ZDOTDIR is where zsh looks for its .zshrc.
        for (const char* name : {"HOME", "ZDOTDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env_.insert(name, dir_);
        env_.insert("HISTFILE", dir_ + "/history");
        // The private bin folder comes first, so its ssh, telnet, ftp and sftp win over installed
        // ones. The rest of the path stays, since the lines also need cat and touch.
        env_.insert("PATH", bin + ":" + env_.value("PATH", "/usr/bin:/bin"));
        // A UTF-8 locale makes the shells read multi-byte characters as characters, which the
        // non-ASCII values depend on.
        env_.insert("LC_ALL", "C.UTF-8");
        // Interactive dash reads the file named by ENV, and bash may read the one named by
        // BASH_ENV; either could bring in settings from outside the private home.
        env_.remove("ENV");
        env_.remove("BASH_ENV");
    }

    // The folder the lines run in; a value that ran a command leaves a file here.
    QString WorkDir() const { return dir_ + "/work"; }

    // Runs `lines` in each of the shells at once; gives each one's standard
    // output, line by line, in the order of kNames.
    std::vector<std::vector<std::string>> RunAll(const std::vector<std::string>& lines) const {
        std::string input;
        for (const auto& line : lines) input += line + "\n";
        // Ends the shell after the last line, so that waiting for the process can succeed.
        input += "exit\n";
        std::vector<std::unique_ptr<QProcess>> processes;
        for (const char* name : kNames) {
            // Added before the search for the shell, so a missing one still takes its slot and the
            // later entries keep their places relative to kNames.
            auto& process = processes.emplace_back(std::make_unique<QProcess>());
            const QString shell = QStandardPaths::findExecutable(name);
            if (shell.isEmpty()) {
                ADD_FAILURE() << name << " is not installed (scripts/deps.sh installs it)";
                // The process stays unstarted. The loop below does not wait for it and finds no
                // output, so Check also fails for that shell instead of passing over it.
                continue;
            }
            process->setProcessEnvironment(env_);
            process->setWorkingDirectory(WorkDir());
            // The input is a pipe, not a terminal, so the shells would run as non-interactive
            // without -i.
            process->start(shell, {"-i"});
            EXPECT_TRUE(process->waitForStarted(30000)) << name;
            process->write(input.data(), static_cast<qint64>(input.size()));
            // Gives the shell an end of input once the pending text is written, so that a line
            // left open by a stray quote ends the shell instead of making it wait for more.
            process->closeWriteChannel();
        }
        std::vector<std::vector<std::string>> results;
        // Waiting is a loop of its own, after every shell has been started, so that they run side
        // by side and not one after another.
        for (std::size_t s = 0; s < processes.size(); ++s) {
            QProcess& process = *processes[s];
            // waitForFinished also returns false for a process that has already ended, so a quick
            // shell would count as a failure without this test of its state.
            if (process.state() != QProcess::NotRunning) {
                EXPECT_TRUE(process.waitForFinished(120000)) << kNames[s];
            }
            // Standard error is not compared, so what a shell writes there does not shift the
            // lines.
            const QByteArray out = process.readAllStandardOutput();
            const std::string text(out.constData(), static_cast<std::size_t>(out.size()));
            std::vector<std::string>& result = results.emplace_back();
            // Splits at line feeds and keeps empty lines, but adds none for the final line feed:
            // "a\n\nb" gives "a", "" and "b", and "a\n" gives just "a". A last line without a line
            // feed is kept too.
            for (std::size_t start = 0; start < text.size();) {
                std::size_t end = text.find('\n', start);
                if (end == std::string::npos) end = text.size();
                result.push_back(text.substr(start, end - start));
                start = end + 1;
            }
        }
        return results;
    }

    // Compares each shell's output with `expected`, line by line.
    void Check(const std::vector<std::string>& lines, const std::vector<std::string>& expected) const {
        // One run per shell covers the whole list, so a line that leaves a quote open also spoils
        // the results of those after it.
        const auto outputs = RunAll(lines);
        for (std::size_t s = 0; s < outputs.size(); ++s) {
            SCOPED_TRACE(kNames[s]);
            const auto& out = outputs[s];
            for (std::size_t i = 0; i < lines.size(); ++i) {
                // A shell that stopped early has fewer lines than expected; the filler text fails
                // the comparison without an index past the end.
                EXPECT_EQ(i < out.size() ? out[i] : "(no output)", expected[i]) << lines[i];
            }
            // Catches what the loop cannot see: extra lines at the end, from a value that was
            // split or that ran something.
            EXPECT_EQ(out.size(), lines.size());
        }
        // The values try "touch pwned" with a relative name, which lands in the working folder
        // given to the shells. The file would show that a command ran even if the printed
        // arguments looked right.
        EXPECT_FALSE(QFileInfo::exists(WorkDir() + "/pwned")) << "a value ran a command";
    }

private:
    // Must stay declared before dir_: members are initialised in the order of declaration, and
    // dir_ reads this one's path.
    testing_support::TempFolder folder_{"shells"};
    QString dir_ = QString::fromStdString(folder_.Path());
    QProcessEnvironment env_;
};

// Works on bytes, looking for ASCII controls and DEL. The bytes of non-ASCII characters in UTF-8
// are 0x80 or above and pass.
bool HasRawControl(std::string_view text) {
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 is negative and would count as below 0x20
        // without this cast.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return true;
    }
    return false;
}

// Values that must reach the program intact: shell syntax of every kind,
// quotes and backslashes in every order, history expansion, expansions
// particular to one shell, non-ASCII text (the noncharacters and private-use
// characters fish uses inside included), options and the empty value.
const std::vector<std::string> kHostileValues = {
    "plain", "a b", "it's", "\"q\"", "$(touch pwned)", "`touch pwned`", "a;b|c&d", "x>y<z", "*", "?", "[ab]", "{a,b}",
    "~root", "~", "#c", "a #c", "!x", "a!b", "!!", "!$", "^x^y", "a\\b", "\\", "\\\\", "\\'", "'\\", "x\\' ; touch pwned #",
    "x\\\" ; touch pwned #", "'", "''", "\"", "\"'\"'", "$HOME", "${HOME}", "$", "a$", "%self", "%", "=ls", "=", "==",
    "a=~", "x:~", "(x)", "; touch pwned", "&& touch pwned", "| touch pwned", "' ; touch pwned ; '",
    "\" ; touch pwned ; \"", "h\xC3\xB4te", "\xE2\x80\xA8", "\xEF\xB7\x90", "\xEF\x98\x80", "\xF0\x9F\x98\x80",
    "a\xE3\x80\x80" "b", "\xC2\xA0", "-oProxyCommand=x", "--", "-", "",
};

// Values a command line cannot carry.
const std::vector<std::string> kUnwritableValues = {
    "a\tb", "a\nb", "\n", "end\r\n", "\x01\x7f", "\x1b]0;t\x07", "\xC2\x85", "\xFF\xFEok", "\xC0\xAF", "\xED\xA0\x80",
    std::string("a\0b", 3),
};

// Spells out what the replacement program prints: Words("ssh", {"-p", "22"}) is "ssh[-p][22]".
// Must change together with the script in LoginShells.
std::string Words(std::string_view program, std::initializer_list<std::string> words) {
    std::string out(program);
    for (const auto& word : words) out += "[" + word + "]";
    return out;
}

// Builds every line first and runs them together at the end, so each shell is started once for the
// whole table and not once per value.
TEST(CommandLineShell, EveryValueReachesTheProgramIntactInEveryShell) {
    std::vector<std::string> lines, expected;
    // Keeps the two lists in step, as Check pairs them by index. The words are what the program
    // should receive after the shell has removed the quoting.
    auto add = [&](const std::string& line, std::string words) {
        EXPECT_FALSE(HasRawControl(line)) << line;
        lines.push_back(line);
        expected.push_back(std::move(words));
    };
    testing_support::RecordingErrorSink sink;
    for (const std::string& v : kHostileValues) {
        // True when an operand beginning with the value would look like an option, and so when
        // "--" is expected before the operands.
        const bool marker = !v.empty() && v.front() == '-';
        // The destination begins with "u": no marker; a port of "-…" is -p's argument.
        const std::string forward = "L\t" + v + "\t1\th" + v + "\t2";
        // The value goes into four fields at once. For "a b" the program should get [-p][a
        // b][-L][a b:1:ha b:2][ua b@a b]. An empty port drops -p altogether, which is why the
        // empty value has its own expectation.
        add(DictToCommand(Rec({{"Protocol", "SSH"}, {"Port", v}, {"Forwarding", forward}, {"Login", "u" + v}, {"Address", v}})),
            v.empty() ? Words("ssh", {"-L", ":1:h:2", "u@"})
                      : Words("ssh", {"-p", v, "-L", v + ":1:h" + v + ":2", "u" + v + "@" + v}));
        // For telnet the port is an operand of its own, unlike the argument of -p, so a dash at
        // its start does call for the marker: "-" gives [-l][-][--][h-][-].
        add(DictToCommand(Rec({{"Protocol", "Telnet"}, {"Login", v}, {"Address", "h" + v}, {"Port", v}})),
            marker ? Words("telnet", {"-l", v, "--", "h" + v, v})
                   : v.empty() ? Words("telnet", {"-l", "h"}) : Words("telnet", {"-l", v, "h" + v, v}));
        // The login begins the one operand here, so its dash decides on the marker; the address is
        // a plain "h".
        add(DictToCommand(Rec({{"Protocol", "SFTP"}, {"Port", "1"}, {"Login", v}, {"Address", "h"}})),
            marker ? Words("sftp", {"-P", "1", "--", v + "@h"}) : Words("sftp", {"-P", "1", v + "@h"}));
        // Login, address and port are quoted one by one but must arrive as a single word. The
        // empty value leaves just the separators, "@:".
        add(DictToCommand(Rec({{"Protocol", "FTP"}, {"Login", v}, {"Address", v}, {"Port", v}})),
            marker ? Words("ftp", {"--", v + "@" + v + ":" + v}) : Words("ftp", {v + "@" + v + ":" + v}));
        // An empty address or path makes no word at all, so the program would receive no argument,
        // and the lines below have nothing to compare.
        if (v.empty()) continue;
        // The value as a whole word, and as a path.
        add(DictToCommand(Rec({{"Protocol", "FTP"}, {"Address", v}})), marker ? Words("ftp", {"--", v}) : Words("ftp", {v}));
        add("ssh " + TerminalAccess::ShellPath(v), Words("ssh", {v}));
    }
    // Checked before the shells run: a refused value would have put an empty line into the list.
    EXPECT_TRUE(sink.reports.empty());
    LoginShells().Check(lines, expected);
}

// Goes through the fields of each protocol with the same bad values, then asks ShellWord and
// ShellPath directly. The builders turn the refusal into a report and "", while these two let the
// exception out.
TEST(CommandLineShell, UnwritableValuesAreRefusedInEveryField) {
    for (const std::string& v : kUnwritableValues) {
        SCOPED_TRACE(::testing::PrintToString(v));
        testing_support::RecordingErrorSink sink;
        EXPECT_EQ(DictToCommand(Rec({{"Protocol", "SSH"}, {"Port", v}, {"Address", "h"}})), "");
        EXPECT_EQ(DictToCommand(Rec({{"Protocol", "SSH"}, {"Login", v}, {"Address", "h"}})), "");
        EXPECT_EQ(DictToCommand(Rec({{"Protocol", "Telnet"}, {"Address", v}})), "");
        // The dash in front puts the bad character further in, so a check of the first character
        // alone would not be enough.
        EXPECT_EQ(DictToCommand(Rec({{"Protocol", "SFTP"}, {"Address", "h"}, {"Port", "-" + v}})), "");
        EXPECT_EQ(DictToCommand(Rec({{"Protocol", "FTP"}, {"Address", "h"}, {"Port", v}})), "");
        if (v.find_first_of("\t\r") == std::string::npos) {  // a cell cannot hold its separators
            EXPECT_EQ(DictToCommand(Rec({{"Protocol", "SSH"}, {"Forwarding", "R\t1\t" + v}, {"Address", "h"}})), "");
        }
        EXPECT_THROW(TerminalAccess::ShellWord(v), fw::InvalidArgumentException);
        EXPECT_THROW(TerminalAccess::ShellPath("/tmp/" + v), fw::InvalidArgumentException);
        for (const auto& report : sink.reports) EXPECT_EQ(report.className, "InvalidArgumentException");
        // Six builder calls report once each. The forwarding call is skipped for a value with a
        // tab or "\r", which leaves five, as for "a\tb"; "\n" gives six. ShellWord and ShellPath
        // throw and add nothing to the sink.
        EXPECT_EQ(sink.reports.size(), v.find_first_of("\t\r") == std::string::npos ? 6u : 5u);
    }
}

// --- File drop ---------------------------------------------------------------------

class FileDrop : public ::testing::Test {
protected:
    // Answers the next open dialog with `path` (nullopt: cancelled).
    void Answer(std::optional<std::string> path) {
        // A cancelled dialog is an empty list of paths, a choice is a list of one.
        dialogs.AnswerOpen(path ? std::vector<std::string>{*path} : std::vector<std::string>{});
    }
    // GoogleTest makes a new fixture for each test, so the answers and the recorded requests of
    // one test do not reach the next.
    fw::ScriptedDialogs dialogs;
};

// True means that the command can be run, not that a file was chosen: a command without a token is
// ready as it stands.
TEST_F(FileDrop, WithoutTokenNothingIsAsked) {
    std::string command = "open /tmp/x", title = "Docs";
    EXPECT_TRUE(TerminalAccess::AddFileToCommand(command, title));
    EXPECT_EQ(command, "open /tmp/x");
    EXPECT_EQ(title, "Docs");
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_F(FileDrop, ChosenFileFillsCommandAndTitle) {
    Answer("/Users/joe/a b.txt");
    std::string command = "open [filepath]", title = "Docs";
    EXPECT_TRUE(TerminalAccess::AddFileToCommand(command, title));
    EXPECT_EQ(command, "open /Users/joe/a\\\\ b.txt");
    // The title takes the bare file name without any escaping, since no shell reads it.
    EXPECT_EQ(title, "Docs [a b.txt]");
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    const auto& request = dialogs.Requests()[0];
    EXPECT_EQ(request.kind, fw::ScriptedDialogs::Request::Kind::Open);
    EXPECT_EQ(request.open.title, "Choose a target for open [filepath]");
    EXPECT_EQ(request.open.prompt, "Choose");
    EXPECT_EQ(request.open.mode, fw::OpenDialogOptions::Mode::FileOrFolder);
    EXPECT_FALSE(request.open.multiple);
    EXPECT_TRUE(request.open.filters.empty()) << "every file type";
}

// One answer fills both tokens, whatever their case. The quotes the user typed stay part of the
// command and gain a backslash from the string-literal form, so "[filepath].bak" becomes
// \"/srv/data/.bak\".
TEST_F(FileDrop, EveryTokenAnyCaseAndTheUsersQuotes) {
    Answer("/srv/data/");
    std::string command = "cp [FilePath] \"[filepath].bak\"", title = "";
    EXPECT_TRUE(TerminalAccess::AddFileToCommand(command, title));
    EXPECT_EQ(command, "cp /srv/data/ \\\"/srv/data/.bak\\\"");
    // The closing slash of a folder is ignored when its name is taken, so "/srv/data/" gives
    // "data". An empty title still gets the blank before the bracket.
    EXPECT_EQ(title, " [data]");
}

TEST_F(FileDrop, CancelChangesNothing) {
    Answer(std::nullopt);
    std::string command = "open [filepath]", title = "Docs";
    // False tells the caller not to launch: the token is still in the command, which could not run
    // usefully.
    EXPECT_FALSE(TerminalAccess::AddFileToCommand(command, title));
    EXPECT_EQ(command, "open [filepath]");
    EXPECT_EQ(title, "Docs");
}

// Reads the command back from its string-literal form, as the launch script does.
std::string FromLiteral(std::string_view literal) {
    std::string out;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] == '\\' && i + 1 < literal.size()) ++i;
        out += literal[i];
    }
    return out;
}

TEST_F(FileDrop, NastyFileNamesReachTheShellUnchanged) {
    const LoginShells shells;
    // The files are made in the folder where the shells run, so a name that runs "touch pwned"
    // leaves its trace where Check looks.
    const std::string base = shells.WorkDir().toStdString();
    const std::vector<std::string> names = {
        "a b.txt", "it's", "say \"hi\"", "$(touch pwned)", "`touch pwned`", "semi;colon&amp|pipe", "<in>out", "star*",
        "q?", "[ab]", "{a,b}", "~tilde", "#hash", "!bang", "!!", "back\\slash", "x\\' ; touch pwned #", "caret^",
        "eq=uals", "=ls", "%self", "$HOME", "h\xC3\xB4te", "\xEF\xB7\x90", "line\xE2\x80\xA8sep", "wide\xE3\x80\x80" "blank", "-dash"};
    std::vector<std::string> lines, expected;
    for (const auto& name : names) {
        SCOPED_TRACE(::testing::PrintToString(name));
        const std::string path = base + "/" + name;
        // The temporary stream is closed at the end of the statement, so the content is on disk
        // before a shell reads it. The text has no line feed, which lets the rest of the command
        // follow on the same output line.
        std::ofstream(path, std::ios::binary) << "content of " << name;
        Answer(path);
        // Uses the path twice, once to open the file and once to print it, so both the right file
        // and the exact spelling are proved. The closing echo supplies the single line feed that
        // Check counts on: "content of it's|", the path, then "|".
        std::string command = "cat [filepath] && printf '|%s|' [FILEPATH] && echo", title = "T";
        ASSERT_TRUE(TerminalAccess::AddFileToCommand(command, title));
        EXPECT_EQ(title, "T [" + name + "]");
        // The shell must get the command as it is after the literal has been read, so the outer
        // escaping comes off first.
        lines.push_back(FromLiteral(command));
        EXPECT_FALSE(HasRawControl(lines.back())) << lines.back();
        expected.push_back("content of " + name + "|" + path + "|");
    }
    // Also checks that no name ran a command, as the names include "$(touch pwned)" and "`touch
    // pwned`".
    shells.Check(lines, expected);
}

TEST_F(FileDrop, UnwritableFileNamesAreRefusedAndChangeNothing) {
    for (const std::string name : {"new\nline", "trailing\n", "tab\there", "cr\r", "ctl\x01\x7f", "nel\xC2\x85", "\xFF\xFE"}) {
        SCOPED_TRACE(::testing::PrintToString(name));
        Answer("/tmp/" + name);
        std::string command = "cat [filepath]", title = "T";
        // Caught by hand rather than with EXPECT_THROW, because the message is examined too.
        try {
            TerminalAccess::AddFileToCommand(command, title);
            // Reached just when nothing was thrown; any other type of exception leaves the test
            // and fails it.
            ADD_FAILURE() << "accepted";
        } catch (const fw::InvalidArgumentException& e) {
            EXPECT_EQ(e.Message().rfind("The path holds ", 0), 0u) << e.Message();
        }
        // The refusal must come before either string is touched: a caller that catches the
        // exception still holds the command with its token and the old title.
        EXPECT_EQ(command, "cat [filepath]");
        EXPECT_EQ(title, "T");
    }
}

}  // namespace
