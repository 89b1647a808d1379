// The in-process script runner: which texts compile, what scripts give
// without a Terminal, and every script form the application sends, run
// against the real Terminal program.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "RunningTerminal.h"
#include "platform/AppleScript.h"
#include "platform/ProcessList.h"

namespace {

using fw::AppleScript;
using fw::AppleScriptResult;
using fw::TerminalSpecifier;
using testing_support::RunningTerminal;
using testing_support::WaitUntil;

// Lines joined by carriage returns, the last one without.
std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i > 0 ? "\r" : "") + lines[i];
    return out;
}

// The tell line comes first, so body line n is line n + 1 of the script: InTell({"get 1"}) gives
// "tell application "Terminal"", "get 1" and "end tell", with carriage returns between them.
std::string InTell(const std::vector<std::string>& body) {
    std::vector<std::string> lines{"tell application \"Terminal\""};
    lines.insert(lines.end(), body.begin(), body.end());
    lines.emplace_back("end tell");
    return Lines(lines);
}

// Options under which nothing answers and nothing is started.
fw::TerminalClientOptions Nowhere() {
    fw::TerminalClientOptions options;
    // The folder does not exist, so no socket can be there to connect to, whatever the machine
    // running the tests has open.
    options.socketPath = "/nonexistent-marquell-folder/marquell-terminal.sock";
    // Without this a script that needs the Terminal would start one, as the last test in this file
    // relies on.
    options.startIfNotRunning = false;
    return options;
}

// --- Compiling ------------------------------------------------------------------------

struct CompileCase {
    // Becomes the last part of the test's name, so it must be unique within its table and hold
    // only letters, digits or underscores.
    const char* name;
    std::string text;
    bool compiles;
    // Counted from 1 and compared with the "line N: " that starts the compile error. Rows that
    // compile leave it at 0, and the test does not read it for them.
    int errorLine = 0;  // for texts that do not compile
};

class Compiling : public ::testing::TestWithParam<CompileCase> {};

// Follows one text through both ways of running it. A text that is refused must leave the script
// object uncompiled, and the object must still answer Run() with an error result.
TEST_P(Compiling, CompilesOrSaysWhere) {
    const auto& c = GetParam();
    AppleScript script;
    EXPECT_EQ(script.Compile(c.text), c.compiles) << script.CompileError();
    EXPECT_EQ(script.IsCompiled(), c.compiles);
    if (c.compiles) {
        EXPECT_EQ(script.CompileError(), "");
    } else {
        EXPECT_EQ(script.CompileError().rfind("line " + std::to_string(c.errorLine) + ": ", 0), 0u)
            << script.CompileError();
        const AppleScriptResult result = script.Run(Nowhere());
        EXPECT_FALSE(result.Usable());
        EXPECT_EQ(result.ErrorNumber(), fw::kScriptErrorNotCompiled);
        // RunText compiles and runs in one call, so it reports the syntax error itself. Run()
        // above only knows that there is no compiled script, which has another error number.
        EXPECT_EQ(AppleScript::RunText(c.text, Nowhere()).ErrorNumber(), fw::kScriptErrorSyntax);
    }
}

// A launch script with each optional line present, also run for real by
// LaunchScriptOpensAWindowAndRunsTheCommand, which replaces the line at index 4 and so depends on
// the order here. The loop finds the window whose first tab is the new one. The printf line is
// escaped three times: for C++, for the script and for the shell. After the script's own
// unescaping the shell sees printf '%s\n' "a\"b" and prints a"b.
const std::vector<std::string> kLaunchAllLines = {
    "Tell application \"Terminal.app\"",
    "activate",
    "close window 1",
    "set res to do script \"\"",
    "Set current settings of res to settings set named \"Pro\"",
    "repeat with w in windows",
    "set thetabs to tabs of w",
    "if (count of thetabs) > 0 then",
    "if item 1 of thetabs is res then",
    "set bounds of w to {100,50,900,650}",
    "end if",
    "end if",
    "end repeat",
    "do script \"printf '%s\\\\n' \\\"a\\\\\\\"b\\\"\" in res",
    "set custom title of res to \"Title \\\"q\\\"\"",
    "get res",
    "end tell"};

// The refused rows fix which line is blamed. MissingEndTell expects 3, as its final carriage
// return begins a third, empty line. UnterminatedText expects 2, where the quote opens, not the
// end of the text. 9223372036854775808 is one above the largest 64-bit integer, yet with a minus
// sign it is the smallest one and must compile, so the sign has to count in the range check.
// NulByte passes its length, 7, because a plain literal would end before the zero byte.
// DeepParentheses is balanced, so only its nesting can be the reason for refusal.
INSTANTIATE_TEST_SUITE_P(ScriptForms, Compiling, ::testing::Values(
    CompileCase{"LaunchEveryLine", Lines(kLaunchAllLines), true},
    CompileCase{"LaunchFewestLines", Lines({"Tell application \"Terminal.app\"", "set res to do script \"\"",
                                            "do script \"ls\" in res", "set custom title of res to \"SSH\"",
                                            "get res", "end tell"}), true},
    CompileCase{"LaunchTabOfWindowId", Lines({"Tell application \"Terminal.app\"", "activate",
                                              "set res to tab 3 of window id \"345\"", "do script \"top\" in res",
                                              "set custom title of res to \"Top\"", "get res", "end tell"}), true},
    CompileCase{"LaunchTabOfFrontWindow", Lines({"Tell application \"Terminal.app\"", "activate",
                                                 "set res to tab 2 of window 1", "get res", "end tell"}), true},
    CompileCase{"SettingsSetIds", Lines({"Tell application \"Terminal.app\"", "get id of settings sets", "end tell"}),
                true},
    CompileCase{"SettingsSetNames", Lines({"Tell application \"Terminal.app\"", "get name of settings sets",
                                           "end tell"}), true},
    CompileCase{"CheckContent", Lines({"tell application \"Terminal\"", "get contents of tab 1 of window id \"345\"",
                                       "end tell"}), true},
    CompileCase{"RunScript", Lines({"Tell application \"Terminal\"",
                                    "do script \"p\\\"a\\\\ss\" in tab 1 of window id \"345\"", "end tell"}), true},
    CompileCase{"TelnetInstall", Lines({"Tell application \"Terminal.app\"", "activate",
                                        "do script \"brew install telnet\"", "end tell"}), true},
    CompileCase{"LineFeedsAndCapitals", "TELL APPLICATION \"terminal\"\nGet Contents Of Tab 1 Of Window Id 345\n"
                                        "END TELL\n", true},
    CompileCase{"CarriageReturnLineFeeds", "tell application \"Terminal\"\r\nget 1\r\nend tell\r\n", true},
    CompileCase{"EndWithoutItsWord", "tell application \"Terminal\"\rif true then\rget 1\rend\rend", true},
    CompileCase{"CommentsAndBlankLines", "-- launch\r\r  tell application \"Terminal\" -- here\r\tget 1\rend tell",
                true},
    CompileCase{"TextSpanningLines", "get \"one\rtwo\"\rget 3", true},
    CompileCase{"ComparisonsAndLists",
                InTell({"get {1, -2, \"x\", {true, false}} = {1, -2, \"X\", {true, false}}", "get 2 \xE2\x89\xA0 3",
                        "get \"a\" is not equal to \"b\"", "get 1 <= 2", "get (count windows) >= 1",
                        "get item -1 of {1, 2}", "get selected tab of window 1", "get frontmost"}),
                true},
    CompileCase{"EmptyText", "", true},
    CompileCase{"UnterminatedText", "tell application \"Terminal\"\rget \"abc\rend tell", false, 2},
    CompileCase{"MissingEndTell", "tell application \"Terminal\"\rget 1\r", false, 3},
    CompileCase{"UnknownEscape", "tell application \"Terminal\"\rdo script \"a\\tb\"\rend tell", false, 2},
    CompileCase{"TrailingBackslash", "get \"abc\\", false, 1},
    CompileCase{"MismatchedEnd", "tell application \"Terminal\"\rrepeat with w in windows\rend tell\rend repeat",
                false, 3},
    CompileCase{"SetWithoutName", "set to 3", false, 1},
    CompileCase{"ReservedVariable", "set window to 3", false, 1},
    CompileCase{"UnquotedApplication", "tell application Terminal\rend tell", false, 1},
    CompileCase{"NumberTooLarge", "get 9223372036854775808", false, 1},
    CompileCase{"SmallestNumber", "get -9223372036854775808", true},
    CompileCase{"Fraction", "get 1.5", false, 1},
    CompileCase{"TabWithoutWindow", "get tab 1", false, 1},
    CompileCase{"DoWithoutScript", "do \"ls\"", false, 1},
    CompileCase{"SettingsSetWithoutName", "get settings set 3", false, 1},
    CompileCase{"TwoStatementsOnALine", "get 1 get 2", false, 1},
    CompileCase{"ElseAtTop", "else\rend if", false, 1},
    CompileCase{"EndAtTop", "end tell", false, 1},
    CompileCase{"UnknownCharacter", "get 1 @ 2", false, 1},
    CompileCase{"NulByte", std::string("get 1\r\0", 7), false, 2},
    CompileCase{"DeepParentheses", std::string(5000, '(') + "1" + std::string(5000, ')'), false, 1},
    CompileCase{"DeepLists", std::string(5000, '{'), false, 1},
    CompileCase{"DeepBlocks", [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += "if true then\r";
        return s;
    }(), false, 32}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Running without a Terminal -------------------------------------------------------

struct RunCase {
    const char* name;
    std::string text;
    bool usable;
    // The value as it would be written in a script: text is quoted and escaped, lists stand in
    // braces. Empty for errors and when no statement gave a value.
    std::string display;                  // DisplayText
    // The same value as plain texts, without quotes or escapes. A single value gives one entry, a
    // list one entry for each item, and an empty list none.
    std::vector<std::string> texts = {};  // TextList
    // Stays 0 for usable results, which the test checks as well.
    int errorNumber = 0;
};

class Running : public ::testing::TestWithParam<RunCase> {};

// Compares every view of one result, so a failing script must also show an empty display text and
// an empty list, not just an error number.
TEST_P(Running, GivesItsResult) {
    const auto& c = GetParam();
    const AppleScriptResult result = AppleScript::RunText(c.text, Nowhere());
    EXPECT_EQ(result.Usable(), c.usable) << result.Error();
    EXPECT_EQ(result.DisplayText(), c.display);
    EXPECT_EQ(result.TextList(), c.texts);
    EXPECT_EQ(result.ErrorNumber(), c.errorNumber) << result.Error();
}

// These rows settle how values behave with no Terminal to ask. Counting text counts characters:
// the five-letter word with an accent is six bytes in UTF-8 but gives 5. "a" < "B" is true only
// because case is ignored, since by byte value 97 is not below 66. Values of different kinds are
// simply unequal, but ordering them is a type error. Variables set in a loop outlive it, so n is 3
// after repeating over {1, 2, 3}. Only TerminalUnreachable gets as far as needing the connection.
INSTANTIATE_TEST_SUITE_P(ScriptValues, Running, ::testing::Values(
    RunCase{"TextShownQuotedAndEscaped", InTell({"get \"a\\\"b\\\\c\""}), true, "\"a\\\"b\\\\c\"", {"a\"b\\c"}},
    RunCase{"TextKeepsLineFeeds", InTell({"get \"one\ntwo\""}), true, "\"one\ntwo\"", {"one\ntwo"}},
    RunCase{"List", InTell({"get {\"x\", 2, true}"}), true, "{\"x\", 2, true}", {"x", "2", "true"}},
    RunCase{"EmptyList", "get {}", true, "{}", {}},
    RunCase{"CountOfList", InTell({"get count of {1, 2, 3}"}), true, "3", {"3"}},
    RunCase{"CountOfText", "count \"h\xC3\xA9llo\"", true, "5", {"5"}},
    RunCase{"Item", "get item 2 of {\"a\", \"b\"}", true, "\"b\"", {"b"}},
    RunCase{"ItemFromTheEnd", "get item -1 of {\"a\", \"b\", \"c\"}", true, "\"c\"", {"c"}},
    RunCase{"ItemOutOfRange", "get item 3 of {\"a\"}", false, "", {}, fw::kTerminalErrorNoSuchObject},
    RunCase{"ItemOfNonList", "get item 1 of 7", false, "", {}, fw::kTerminalErrorWrongType},
    RunCase{"VariablesIgnoreCase", "set Res to \"v\"\rget RES", true, "\"v\"", {"v"}},
    RunCase{"SetGivesTheValue", "set x to 41", true, "41", {"41"}},
    RunCase{"UndefinedVariable", "get y", false, "", {}, fw::kScriptErrorUndefined},
    RunCase{"IfElse", "if (count of {}) > 0 then\rget \"yes\"\relse\rget \"no\"\rend if", true, "\"no\"", {"no"}},
    RunCase{"IfNeedsABoolean", "if 1 then\rget 2\rend if", false, "", {}, fw::kTerminalErrorWrongType},
    RunCase{"TextEqualityIgnoresCase", "get \"ABC\" is \"abc\"", true, "true", {"true"}},
    RunCase{"KindsDiffer", "get 1 = \"1\"", true, "false", {"false"}},
    RunCase{"IsNot", "get {1, 2} is not {1, 2}", true, "false", {"false"}},
    RunCase{"TextOrder", "get \"a\" < \"B\"", true, "true", {"true"}},
    RunCase{"MixedOrder", "get 1 > \"a\"", false, "", {}, fw::kTerminalErrorWrongType},
    RunCase{"RepeatOverAList", "repeat with w in {1, 2, 3}\rset n to w\rend repeat\rget n", true, "3", {"3"}},
    RunCase{"NegativeNumbers", "get {-1, -9223372036854775808}", true, "{-1, -9223372036854775808}",
            {"-1", "-9223372036854775808"}},
    RunCase{"TerminalAppName", "tell application \"TERMINAL.APP\"\rget 1\rend tell", true, "1", {"1"}},
    RunCase{"OtherApplication", "tell application \"Finder\"\rget 1\rend tell", false, "", {},
            fw::kScriptErrorUnknownApplication},
    RunCase{"TerminalCommandOutsideTell", "get windows", false, "", {}, fw::kTerminalErrorNotUnderstood},
    RunCase{"ActivateOutsideTell", "activate", false, "", {}, fw::kTerminalErrorNotUnderstood},
    RunCase{"TerminalUnreachable", InTell({"get windows"}), false, "", {}, fw::kScriptErrorTerminalUnavailable},
    RunCase{"NothingToRun", "", true, "", {}},
    RunCase{"NoLastValue", "tell application \"Terminal\"\rend tell", true, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppleScriptRunner, UncompiledScriptGivesNoUsableResult) {
    AppleScript script;
    const AppleScriptResult result = script.Run(Nowhere());
    EXPECT_FALSE(result.Usable());
    EXPECT_EQ(result.DisplayText(), "");
    EXPECT_TRUE(result.TextList().empty());
    EXPECT_EQ(result.ErrorNumber(), fw::kScriptErrorNotCompiled);

    // An assertion, because the check after the failed compile says nothing unless a script was
    // really compiled before it.
    ASSERT_TRUE(script.Compile("get 1"));
    EXPECT_FALSE(script.Compile("get ("));
    EXPECT_FALSE(script.Run(Nowhere()).Usable()) << "a failed compile drops the earlier script";
}

// Scripts may carry passwords to be typed, so messages must not repeat their contents. The texts
// fail in different places: a stray character after the quoted text, a command outside a tell
// block, a Terminal that cannot be reached, and the secret written as bare words instead of a
// quoted text.
TEST(AppleScriptRunner, ErrorsNeverQuoteTheScriptsTexts) {
    const std::string secret = "s3cr3t-Pa55";
    for (const std::string& text :
         {"get \"" + secret + "\" @", "do script \"" + secret + "\" in tab 1 of window id \"1\"",
          InTell({"do script \"" + secret + "\" in tab 1 of window id \"1\""}), "get " + secret + "_x"}) {
        AppleScript script(text);
        // For a text that does compile the message is empty and this holds trivially. The next
        // line then covers the error from running it.
        EXPECT_EQ(script.CompileError().find(secret), std::string::npos) << script.CompileError();
        EXPECT_EQ(script.Run(Nowhere()).Error().find(secret), std::string::npos);
    }
}

struct QuoteCase {
    const char* name;
    std::string text;
    // The script form, including the quotes around it.
    std::string literal;
};

class Quoting : public ::testing::TestWithParam<QuoteCase> {};

// Checks three things that have to agree: Quote writes the literal, Unquote reads it back, and the
// compiler reads it as the same text. If the compiler and Unquote differed on an escape, only one
// of the last two checks would fail.
TEST_P(Quoting, WritesAndReadsBack) {
    const auto& c = GetParam();
    EXPECT_EQ(AppleScript::Quote(c.text), c.literal);
    // Unquote takes the inside of a literal, so the first and last characters are cut off. Every
    // literal here has at least its two quotes; a shorter one would make size() - 2 wrap around.
    // For the empty text the size is 2 and substr(1, 0) gives "".
    EXPECT_EQ(AppleScript::Unquote(c.literal.substr(1, c.literal.size() - 2)), c.text);
    const AppleScriptResult result = AppleScript::RunText("get " + c.literal, Nowhere());
    ASSERT_TRUE(result.Usable()) << result.Error();
    EXPECT_EQ(result.Text(), c.text);
}

// Only quotes and backslashes gain a backslash. A backslash followed by a quote, two characters,
// therefore becomes four between the outer quotes. Line ends and UTF-8 bytes go through unchanged.
INSTANTIATE_TEST_SUITE_P(ScriptTexts, Quoting, ::testing::Values(
    QuoteCase{"Plain", "ssh joe@server1", "\"ssh joe@server1\""},
    QuoteCase{"Empty", "", "\"\""},
    QuoteCase{"Quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
    QuoteCase{"Backslash", "a\\b\\", "\"a\\\\b\\\\\""},
    QuoteCase{"EscapedQuote", "\\\"", "\"\\\\\\\"\""},
    QuoteCase{"LineEnds", "a\rb\nc", "\"a\rb\nc\""},
    QuoteCase{"NonAscii", "caf\xC3\xA9 \xE6\x97\xA5", "\"caf\xC3\xA9 \xE6\x97\xA5\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Unquote is more lenient than the compiler: a backslash before any other character, or at the
// very end, stays as it is, while the compiler refuses a text with such an escape (UnknownEscape
// above).
TEST(AppleScriptRunner, UnquoteKeepsOtherBackslashes) {
    EXPECT_EQ(AppleScript::Unquote("a\\tb\\"), "a\\tb\\");
    // Pairs are read from left to right: the first two backslashes give one, then backslash and
    // quote give a quote. Starting again on a backslash already produced would lose a character.
    EXPECT_EQ(AppleScript::Unquote("\\\\\\\""), "\\\"");
}

// --- Process list ----------------------------------------------------------------------

class FakeProcessTable : public ::testing::Test {
protected:
    // Builds one entry in the layout of Linux's /proc: a folder named by the process id, with the
    // name in comm and the name in parentheses followed by the state letter in stat. S is a
    // sleeping process, Z a zombie.
    void Add(const std::string& pid, const std::string& name, char state = 'S') {
        const std::string folder = root_.Path() + "/" + pid;
        std::filesystem::create_directories(folder);
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before a test reads the file.
        std::ofstream(folder + "/comm") << name << "\n";
        std::ofstream(folder + "/stat") << pid << " (" << name << ") " << state << " 1 1 1";
    }
    // Handed to the functions as the root of the process table, which makes the results
    // independent of what really runs on the machine.
    testing_support::TempFolder root_;
};

TEST_F(FakeProcessTable, FindsANameIgnoringCaseButNotAPart) {
    Add("41", "bash");
    Add("7", "terminal");
    Add("self", "Terminal");  // not a process folder
    const auto processes = fw::RunningProcesses(root_.Path());
    ASSERT_EQ(processes.size(), 2u);
    // 7 was added second, and as text "41" would sort before "7", so the expected order is by
    // number.
    EXPECT_EQ(processes[0].pid, 7);
    EXPECT_EQ(processes[0].name, "terminal");
    EXPECT_TRUE(fw::IsProcessRunning("Terminal", root_.Path()));
    // The whole name has to match: neither a shorter name that begins it nor a longer one that it
    // begins may count.
    EXPECT_FALSE(fw::IsProcessRunning("Termina", root_.Path()));
    EXPECT_FALSE(fw::IsProcessRunning("Terminal2", root_.Path()));
}

TEST_F(FakeProcessTable, AnEntryThatCannotBeReadIsSkipped) {
    // A process that ends while the table is read leaves files whose reads
    // fail; a folder in a file's place fails the same way, every time.
    Add("20", "Terminal");
    // The file has to go first, because a folder cannot be created where a file of that name
    // exists.
    std::filesystem::remove(root_.Path() + "/20/stat");
    std::filesystem::create_directories(root_.Path() + "/20/stat");
    std::filesystem::create_directories(root_.Path() + "/21/comm");
    // The one process left is 20, whose name can still be read from comm though its state cannot.
    // Entry 21 offers no readable name and is dropped.
    EXPECT_NO_THROW(EXPECT_EQ(fw::RunningProcesses(root_.Path()).size(), 1u));
    EXPECT_NO_THROW(EXPECT_TRUE(fw::IsProcessRunning("Terminal", root_.Path())) << "only a known zombie is left out");
}

TEST_F(FakeProcessTable, LeavesOutZombiesAndOtherUsers) {
    Add("12", "Terminal", 'Z');
    EXPECT_FALSE(fw::IsProcessRunning("Terminal", root_.Path())) << "a process that ended is not running";
    Add("13", "Terminal");
    EXPECT_TRUE(fw::IsProcessRunning("Terminal", root_.Path()));
    // Only root may give a folder to another user, so this part runs only under root. The owner of
    // the process folder counts as the owner of the process. With 13 given away and 12 a zombie,
    // no Terminal of the current user remains.
    if (::getuid() == 0) {
        ASSERT_EQ(::chown((root_.Path() + "/13").c_str(), 4242, 4242), 0);
        EXPECT_FALSE(fw::IsProcessRunning("Terminal", root_.Path())) << "another user's Terminal is not ours";
    }
}

// A table that cannot be opened counts as having no processes and must not throw.
TEST(ProcessList, MissingTableIsEmpty) {
    EXPECT_TRUE(fw::RunningProcesses("/nonexistent-proc").empty());
    EXPECT_FALSE(fw::IsProcessRunning("Terminal", "/nonexistent-proc"));
}

// --- Against the real Terminal ----------------------------------------------------------

class ScriptsInTerminal : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no script is sent when the
    // Terminal is not there.
    void SetUp() override { ASSERT_TRUE(terminal_.Ok()) << "the Terminal did not start"; }
    void TearDown() override { EXPECT_TRUE(terminal_.Quit()) << "the Terminal did not end after quit"; }

    // Scripts run here reach the same Terminal that Client() talks to. The tests use this to do
    // something by script and then check it through the client, without trusting the script's own
    // answer.
    AppleScriptResult Run(const std::string& text) { return AppleScript::RunText(text, terminal_.ClientOptions()); }
    fw::TerminalClient& Client() { return terminal_.Client(); }

    // GoogleTest builds a new fixture for each test, so each gets its own Terminal, and windows
    // opened in one test do not show up in the window counts of another.
    RunningTerminal terminal_;
};

TEST_F(ScriptsInTerminal, ProcessListShowsTheTerminal) {
    bool found = false;
    // Without an argument the real process table is read. Ids are unique, so the name is compared
    // for one entry at most, and found stays false if the Terminal's id is missing.
    for (const auto& process : fw::RunningProcesses()) {
        if (process.pid == terminal_.Pid()) found = process.name == "Terminal";
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(fw::IsProcessRunning("terminal"));
}

TEST_F(ScriptsInTerminal, LaunchScriptOpensAWindowAndRunsTheCommand) {
    const auto first = Client().Windows();
    // The script closes window 1 before it opens its own, so the counts below hold only if there
    // is exactly one window at the start.
    ASSERT_EQ(first.size(), 1u);
    std::vector<std::string> lines = kLaunchAllLines;
    // Index 4 is the line that picks the settings set. It must be kept in step with
    // kLaunchAllLines.
    lines[4] = "Set current settings of res to settings set named \"Ocean\"";
    const AppleScriptResult result = Run(Lines(lines));
    ASSERT_TRUE(result.Usable()) << result.Error();

    const auto windows = Client().Windows();
    ASSERT_EQ(windows.size(), 1u) << "the Terminal's own first window is closed, the new one opened";
    EXPECT_NE(windows[0], first[0]);
    // The script ends with "get res", so its result is the reference to the new tab, shown without
    // quotes because it is not a text.
    EXPECT_EQ(result.DisplayText(), "tab 1 of window id " + std::to_string(windows[0]));
    EXPECT_EQ(result.TextList(), std::vector<std::string>{result.DisplayText()});

    const auto window = TerminalSpecifier::WindowId(windows[0]);
    const auto tab = TerminalSpecifier::Tab(1, window);
    EXPECT_EQ(Client().WindowBounds(window), (fw::TerminalClient::Bounds{100, 50, 900, 650}));
    EXPECT_EQ(Client().CurrentSettings(tab), "Ocean");
    EXPECT_EQ(Client().CustomTitle(tab), "Title \"q\"");
    // The shell prints some time after the script has returned, so the text has to be waited for.
    // The echoed command line has a backslash between a and the quote, so this match can come only
    // from the output of printf.
    const std::string contents = terminal_.WaitForText(tab, "a\"b\n");
    EXPECT_NE(contents.find("a\"b\n"), std::string::npos) << contents;

    // The content script reads the same text.
    const AppleScriptResult read =
        Run(Lines({"tell application \"Terminal\"",
                   "get contents of tab 1 of window id \"" + std::to_string(windows[0]) + "\"", "end tell"}));
    ASSERT_TRUE(read.Usable()) << read.Error();
    EXPECT_NE(read.Text().find("a\"b\n"), std::string::npos);
    // The display text of a long, many-line result must be quoted by the same rules as any text
    // value.
    EXPECT_EQ(read.DisplayText(), fw::TerminalValue::Text(read.Text()).DisplayText());
}

TEST_F(ScriptsInTerminal, BoundsGoOnlyToTheWindowOfTheLaunchedTab) {
    // This script does not close the first window, so the loop visits two windows. Both have tabs,
    // and only the comparison of the first tab with res keeps the bounds away from the old one.
    const std::int64_t other = Client().Windows().front();
    const auto before = Client().WindowBounds(TerminalSpecifier::WindowId(other));
    const AppleScriptResult result = Run(Lines({"Tell application \"Terminal.app\"", "set res to do script \"\"",
                                                "repeat with w in windows", "set thetabs to tabs of w",
                                                "if (count of thetabs) > 0 then", "if item 1 of thetabs is res then",
                                                "set bounds of w to {10,20,610,420}", "end if", "end if",
                                                "end repeat", "get res", "end tell"}));
    ASSERT_TRUE(result.Usable()) << result.Error();
    // The window just opened is the front one and so has number 1.
    EXPECT_EQ(Client().WindowBounds(TerminalSpecifier::Window(1)), (fw::TerminalClient::Bounds{10, 20, 610, 420}));
    EXPECT_EQ(Client().WindowBounds(TerminalSpecifier::WindowId(other)), before);
}

TEST_F(ScriptsInTerminal, TabScriptsAddressATabAndTypeIntoIt) {
    const fw::TerminalTabRef first = Client().DoScript("");
    // Command-T adds a second tab to the window that DoScript opened. Without it the "tab 2"
    // addressed by the scripts would not exist.
    ASSERT_EQ(Client().PressKey("t", fw::kTerminalCommand), fw::TerminalKeyDelivery::Delivered);
    const std::string w = std::to_string(first.windowId);

    // The command waits for one line and prints it between brackets. An empty IFS and read -r stop
    // the shell from trimming spaces or interpreting backslashes, so what it prints is exactly
    // what was typed.
    const AppleScriptResult launched =
        Run(Lines({"Tell application \"Terminal.app\"", "activate", "set res to tab 2 of window id \"" + w + "\"",
                   "do script \"IFS= read -r x; printf 'GOT[%s]\\\\n' \\\"$x\\\"\" in res",
                   "set custom title of res to \"Second\"", "get res", "end tell"}));
    ASSERT_TRUE(launched.Usable()) << launched.Error();
    EXPECT_EQ(launched.DisplayText(), "tab 2 of window id " + w);
    const auto tab = TerminalSpecifier::Tab(2, TerminalSpecifier::WindowId(first.windowId));
    EXPECT_EQ(Client().CustomTitle(tab), "Second");

    // The login timer's typing script, with a text that needs escapes.
    const AppleScriptResult typed =
        Run(Lines({"Tell application \"Terminal\"",
                   "do script " + AppleScript::Quote("p\"a\\ss word") + " in tab 2 of window id \"" + w + "\"",
                   "end tell"}));
    ASSERT_TRUE(typed.Usable()) << typed.Error();
    // The command line itself shows GOT[%s], so GOT[p appears only once the shell has read the
    // typed line and printed it.
    const std::string contents = terminal_.WaitForText(tab, "GOT[p");
    // The quote, the backslash and the space have come through quoting, compiling, typing and the
    // shell unchanged.
    EXPECT_NE(contents.find("GOT[p\"a\\ss word]"), std::string::npos) << contents;
}

TEST_F(ScriptsInTerminal, SettingsSetQueriesGiveListsOfTexts) {
    const AppleScriptResult ids = Run(Lines({"Tell application \"Terminal.app\"", "get id of settings sets", "end tell"}));
    const AppleScriptResult names =
        Run(Lines({"Tell application \"Terminal.app\"", "get name of settings sets", "end tell"}));
    ASSERT_TRUE(ids.Usable()) << ids.Error();
    ASSERT_TRUE(names.Usable()) << names.Error();
    // Comparing whole vectors checks the order as well as the contents.
    EXPECT_EQ(ids.TextList(), Client().SettingsSetIds());
    EXPECT_EQ(names.TextList(), Client().SettingsSetNames());
    // Two empty lists would also be equal, so at least one name is required.
    EXPECT_GE(names.TextList().size(), 1u);
}

TEST_F(ScriptsInTerminal, TelnetInstallScriptRunsInANewWindow) {
    const std::size_t before = Client().Windows().size();
    const AppleScriptResult result = Run(Lines({"Tell application \"Terminal.app\"", "activate",
                                                "do script \"brew install telnet\"", "end tell"}));
    ASSERT_TRUE(result.Usable()) << result.Error();
    // A do script without "in" must open exactly one window and reuse none.
    ASSERT_EQ(Client().Windows().size(), before + 1);
    // Only the command's text is looked for, which the window shows whether or not the command can
    // be run on this machine.
    const std::string contents = terminal_.WaitForText(TerminalSpecifier::Tab(1, TerminalSpecifier::Window(1)),
                                                       "brew install telnet");
    EXPECT_NE(contents.find("brew install telnet"), std::string::npos) << contents;
}

TEST_F(ScriptsInTerminal, FailuresGiveNoUsableResult) {
    // A real window id, so that in the first case only the tab is missing.
    const std::string w = std::to_string(Client().Windows().front());
    struct Case {
        std::string text;
        int errorNumber;
    };
    // The cases keep two kinds of failure apart. A tab, window or settings set that does not exist
    // gives NoSuchObject. A value that cannot serve in its place gives WrongType: "nine" as a
    // window id, a list as the command, or a number as the target. An id in quotes is fine as long
    // as it holds a number.
    const std::vector<Case> cases = {
        {InTell({"get contents of tab 9 of window id \"" + w + "\""}), fw::kTerminalErrorNoSuchObject},
        {InTell({"get contents of tab 1 of window id \"nine\""}), fw::kTerminalErrorWrongType},
        {InTell({"set res to tab 1 of window 1", "Set current settings of res to settings set named \"Nope\""}),
         fw::kTerminalErrorNoSuchObject},
        {InTell({"close window 7"}), fw::kTerminalErrorNoSuchObject},
        {InTell({"do script {1, 2}"}), fw::kTerminalErrorWrongType},
        {InTell({"do script \"x\" in 3"}), fw::kTerminalErrorWrongType},
        {Lines({"tell application \"Terminal2\"", "activate", "end tell"}), fw::kScriptErrorUnknownApplication},
    };
    // All cases run one after another against the same Terminal, so the window count after the
    // loop shows whether any of them had a side effect.
    for (const auto& c : cases) {
        const AppleScriptResult result = Run(c.text);
        EXPECT_FALSE(result.Usable()) << c.text;
        EXPECT_EQ(result.ErrorNumber(), c.errorNumber) << c.text << ": " << result.Error();
        EXPECT_EQ(result.DisplayText(), "");
    }
    EXPECT_EQ(Client().Windows().size(), 1u) << "failed scripts opened or closed nothing";
}

// When nothing answers, the runner starts the Terminal and waits for it.
TEST(AppleScriptStartsTerminal, WhenItIsNotRunning) {
    testing_support::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    std::filesystem::create_directories(folder.Path() + "/home");
    testing_support::EnvironmentOverride environment;
    // The socket path is derived from this folder. It must be set before the path is asked for and
    // before the script runs, or the test could reach a Terminal that the user already has open.
    environment.Set("XDG_RUNTIME_DIR", folder.Path());
    environment.Set("XDG_CONFIG_HOME", folder.Path() + "/config");
    environment.Set("HOME", folder.Path() + "/home");
    environment.Set("SHELL", "/bin/sh");
    environment.Set("MARQUELL_TERMINAL", testing_support::TerminalProgram());
    fw::TerminalClientOptions options;  // the Terminal's own socket, started when needed
    options.startTimeout = testing_support::kPatience;
    const std::string socket = fw::TerminalSocketPath();
    // Stops the test unless the override has taken effect, before anything is started.
    ASSERT_EQ(socket, folder.Path() + "/marquell-terminal.sock");

    const AppleScriptResult result =
        AppleScript::RunText(Lines({"tell application \"Terminal\"", "get count of windows", "end tell"}), options);
    // Found before the checks below, which are expectations and do not return, so a failing one
    // still leads to ending the process that the script started.
    const pid_t pid = testing_support::SocketServerPid(socket);
    EXPECT_TRUE(result.Usable()) << result.Error();
    EXPECT_EQ(result.DisplayText(), "1") << "a freshly started Terminal opens its own first window";
    ASSERT_GT(pid, 0);
    testing_support::EndProcess(pid);
    // The process may take a moment to go, so the socket is polled until nobody serves it, which
    // is reported as 0.
    EXPECT_TRUE(WaitUntil([&] { return testing_support::SocketServerPid(socket) == 0; }));
}

}  // namespace
