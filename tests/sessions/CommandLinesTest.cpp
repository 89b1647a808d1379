#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/Testing.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "sessions/CommandLines.h"

namespace {

using TerminalAccess::DictToCommand;

fw::DictionaryRef Rec(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

const std::string kRow1 = "L\tlocalhost\t8080\tserver1\t80";
const std::string kRow2 = "R\t\t9000\tlocalhost\t22";

struct CommandCase {
    const char* name;
    fw::DictionaryRef record;
    std::string expected;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, Builds) {
    testing_support::RecordingErrorSink sink;
    EXPECT_EQ(DictToCommand(GetParam().record), GetParam().expected);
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
    CommandCase{"SshEmptyForwardingSpecWithMarker", Rec({{"Protocol", "SSH"}, {"Forwarding", "L"}, {"Address", "-x"}}),
                "ssh -L '' -- -x"},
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
    CommandCase{"ControlCharacters", Rec({{"Protocol", "SSH"}, {"Address", "a\nb\x7f"}}), "ssh 'a'$'\\012''b'$'\\177'"},
    CommandCase{"NonAsciiIsQuoted", Rec({{"Protocol", "SSH"}, {"Address", "h\xC3\xB4te"}}), "ssh 'h\xC3\xB4te'"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ForwardingCase {
    const char* name;
    std::string forwarding;
    std::string expected;
};
void PrintTo(const ForwardingCase& c, std::ostream* os) { *os << c.name; }

class Forwarding : public ::testing::TestWithParam<ForwardingCase> {};

TEST_P(Forwarding, Options) {
    EXPECT_EQ(TerminalAccess::ForwardingDataToCommand(GetParam().forwarding), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, Forwarding, ::testing::Values(
    ForwardingCase{"Empty", "", ""},
    ForwardingCase{"TwoRowsInOrder", kRow1 + "\r" + kRow2, "-L localhost:8080:server1:80 -R :9000:localhost:22 "},
    ForwardingCase{"TypeOnly", "L", "-L  "},
    ForwardingCase{"EmptyCells", "R\t\t\t\t", "-R ::: "},
    ForwardingCase{"LowerCaseTypeWrittenUpper", "l\ta\t1\tb\t2", "-L a:1:b:2 "},
    ForwardingCase{"OtherTypesLeftOut", "oProxyCommand=x\ta\t1\r-\ta\r\tb\rD\t1080\rR\tc\t2\td\t3", "-R c:2:d:3 "},
    ForwardingCase{"EmptyRowsLeftOut", kRow1 + "\r\r" + kRow2 + "\r", "-L localhost:8080:server1:80 -R :9000:localhost:22 "},
    ForwardingCase{"CellsQuoted", "L\ta b\t80;x\t$h\t1", "-L 'a b':'80;x':'$h':1 "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineFailures, NullRecordIsReportedWithEachLocation) {
    testing_support::RecordingErrorSink sink;
    EXPECT_EQ(TerminalAccess::DictToCommand(nullptr), "");
    EXPECT_EQ(TerminalAccess::DictToSSH(nullptr), "");
    EXPECT_EQ(TerminalAccess::DictToTelnet(nullptr), "");
    EXPECT_EQ(TerminalAccess::DictToFTP(nullptr), "");
    EXPECT_EQ(TerminalAccess::DictToSFTP(nullptr), "");
    ASSERT_EQ(sink.reports.size(), 5u);
    const char* locations[] = {"TerminalAccess.DictToCommand", "TerminalAccess.DictToSSH", "TerminalAccess.DictToTelnet",
                               "TerminalAccess.DictToFTP", "TerminalAccess.DictToSFTP"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(sink.reports[i].location, locations[i]);
        EXPECT_EQ(sink.reports[i].className, "NilObjectException");
    }
}

// --- The shell reads the words back ---------------------------------------------

struct ShellRun {
    int exitCode;
    std::string out;
};

ShellRun RunShell(const QString& shell, const std::string& script) {
    QProcess process;
    process.start(shell, {"-c", QString::fromStdString(script)});
    EXPECT_TRUE(process.waitForFinished(30000)) << script;
    const QByteArray out = process.readAllStandardOutput();
    return {process.exitCode(), std::string(out.constData(), static_cast<std::size_t>(out.size()))};
}

bool HasRawControl(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return true;
    }
    return false;
}

const std::vector<std::string> kNastyValues = {
    "plain", "a b", "it's", "\"q\"", "$(echo pwned)", "`id`", "a;b|c&d", "x>y<z", "*", "?", "[ab]", "{a,b}", "~root",
    "#c", "!x", "a\\b", "h\xC3\xB4te", "-oProxyCommand=x", "--", "", "'", "''", "a\tb", "a\nb", "\n", "end\r\n", "\x01\x7f",
    "\xC2\x85", "\xFF\xFEok",
};

// A stand-in for each program prints the words it receives, one per line
// written as [word].
const std::string kPrograms =
    "show() { for a in \"$@\"; do printf '[%s]' \"$a\"; done; }; "
    "ssh() { show \"$@\"; }; telnet() { show \"$@\"; }; ftp() { show \"$@\"; }; sftp() { show \"$@\"; }; ";

std::string Words(std::initializer_list<std::string> words) {
    std::string out;
    for (const auto& word : words) out += "[" + word + "]";
    return out;
}

TEST(CommandLineShell, EveryValueReadsBackAsOneWord) {
    for (const std::string& v : kNastyValues) {
        SCOPED_TRACE(::testing::PrintToString(v));
        const std::string ssh = DictToCommand(Rec({{"Protocol", "SSH"}, {"Port", v}, {"Login", "u" + v}, {"Address", v}}));
        EXPECT_FALSE(HasRawControl(ssh)) << ssh;
        const bool marker = !v.empty() && v.front() == '-';
        // The destination begins with "u": no marker; a port of "-…" is -p's argument.
        const auto sshWords = v.empty() ? Words({"u@"}) : Words({"-p", v, "u" + v + "@" + v});
        EXPECT_EQ(RunShell("bash", kPrograms + ssh).out, sshWords) << ssh;

        const std::string telnet = DictToCommand(Rec({{"Protocol", "Telnet"}, {"Login", v}, {"Address", "h" + v}, {"Port", v}}));
        const auto telnetWords = marker ? Words({"-l", v, "--", "h" + v, v})
                                        : v.empty() ? Words({"-l", "h"}) : Words({"-l", v, "h" + v, v});
        EXPECT_EQ(RunShell("bash", kPrograms + telnet).out, telnetWords) << telnet;

        const std::string sftp = DictToCommand(Rec({{"Protocol", "SFTP"}, {"Port", "1"}, {"Login", v}, {"Address", "h"}}));
        EXPECT_EQ(RunShell("bash", kPrograms + sftp).out,
                  marker ? Words({"-P", "1", "--", v + "@h"}) : Words({"-P", "1", v + "@h"}))
            << sftp;

        const std::string ftp = DictToCommand(Rec({{"Protocol", "FTP"}, {"Login", v}, {"Address", v}, {"Port", v}}));
        EXPECT_EQ(RunShell("bash", kPrograms + ftp).out,
                  marker ? Words({"--", v + "@" + v + ":" + v}) : Words({v + "@" + v + ":" + v}))
            << ftp;

        if (v.find_first_of("\t\r") != std::string::npos) continue;  // a cell cannot hold its separators
        const std::string forward =
            DictToCommand(Rec({{"Protocol", "SSH"}, {"Forwarding", "L\t" + v + "\t1\t" + v + "\t2"}, {"Address", "h"}}));
        EXPECT_EQ(RunShell("bash", kPrograms + forward).out, Words({"-L", v + ":1:" + v + ":2", "h"})) << forward;
    }
}

TEST(CommandLineShell, PrintableValuesReadBackInPlainPosixShell) {
    for (const std::string& v : kNastyValues) {
        if (TerminalAccess::ShellWord(v).find("$'\\") != std::string::npos) continue;  // needs $'...'

        SCOPED_TRACE(v);
        const std::string ssh = DictToCommand(Rec({{"Protocol", "SSH"}, {"Login", "u"}, {"Address", v}}));
        EXPECT_EQ(RunShell("/bin/sh", kPrograms + ssh).out, Words({"u@" + v})) << ssh;
    }
}

// --- File drop ---------------------------------------------------------------------

class FileDrop : public ::testing::Test {
protected:
    // Answers the next open dialog with `path` (nullopt: cancelled).
    void Answer(std::optional<std::string> path) {
        dialogs.AnswerOpen(path ? std::vector<std::string>{*path} : std::vector<std::string>{});
    }
    fw::ScriptedDialogs dialogs;
};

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

TEST_F(FileDrop, EveryTokenAnyCaseAndTheUsersQuotes) {
    Answer("/srv/data/");
    std::string command = "cp [FilePath] \"[filepath].bak\"", title = "";
    EXPECT_TRUE(TerminalAccess::AddFileToCommand(command, title));
    EXPECT_EQ(command, "cp /srv/data/ \\\"/srv/data/.bak\\\"");
    EXPECT_EQ(title, " [data]");
}

TEST_F(FileDrop, CancelChangesNothing) {
    Answer(std::nullopt);
    std::string command = "open [filepath]", title = "Docs";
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
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = dir.path().toStdString();
    const std::vector<std::string> names = {
        "a b.txt", "it's", "say \"hi\"", "$(touch pwned)", "`touch pwned`", "semi;colon&amp|pipe", "<in>out", "star*",
        "q?", "[ab]", "{a,b}", "~tilde", "#hash", "!bang", "back\\slash", "caret^", "eq=uals", "h\xC3\xB4te",
        "-dash", "new\nline", "trailing\n", "tab\there", "cr\r", "ctl\x01\x7f", "nel\xC2\x85", "\xFF\xFE"};
    const std::string pwned = base + "/pwned";
    for (const auto& name : names) {
        SCOPED_TRACE(::testing::PrintToString(name));
        const std::string path = base + "/" + name;
        std::ofstream(path, std::ios::binary) << "content of " << name;
        Answer(path);
        std::string command = "cat [filepath] && printf '|%s|' [FILEPATH]", title = "T";
        ASSERT_TRUE(TerminalAccess::AddFileToCommand(command, title));
        EXPECT_EQ(title, "T [" + name + "]");
        const std::string shell = FromLiteral(command);
        EXPECT_FALSE(HasRawControl(shell)) << shell;
        const std::string expected = "content of " + name + "|" + path + "|";
        EXPECT_EQ(RunShell("bash", "cd / && " + shell).out, expected) << shell;
        if (shell.find("$'\\") == std::string::npos) {  // dash has no $'...'; everything else reads back in it
            EXPECT_EQ(RunShell("/bin/sh", "cd / && " + shell).out, expected) << shell;
        }
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(pwned)));
    }
}

}  // namespace
