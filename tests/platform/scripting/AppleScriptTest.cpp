// The in-process script runner: its lexer's tokens and lines, its parser's
// trees and error lines, which texts compile, what scripts give without a
// Terminal, that its copies of a script's texts are wiped, and every script
// form the application sends, run against the real Terminal program.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "common/RunningTerminal.h"
#include "platform/scripting/AppleScript.h"
#include "platform/scripting/AppleScriptLexer.h"
#include "platform/scripting/AppleScriptParser.h"
#include "platform/scripting/AppleScriptRunner.h"
#include "platform/core/ProcessList.h"

namespace {

using fw::AppleScript;
using fw::AppleScriptResult;
using fw::TerminalSpecifier;
using testing_support::RunningTerminal;
using testing_support::WaitFor;

// Lines joined by carriage returns, the last one without.
std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    // The separator goes before each line except the first, so {"a", "b"} gives "a\rb" and an
    // empty list gives an empty text. Because nothing follows the last line, the line number of a
    // missing "end" is that of the last line itself.
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i > 0 ? "\r" : "") + lines[i];
    return out;
}

std::string InTell(const std::vector<std::string>& body) {
    std::vector<std::string> lines{"tell application \"Terminal\""};
    lines.insert(lines.end(), body.begin(), body.end());
    lines.emplace_back("end tell");
    return Lines(lines);
}

// Options under which nothing answers and nothing is started.
fw::TerminalClientOptions Nowhere() {
    // Scripts that never need the Terminal still succeed with these options, even inside a tell
    // block. One that does need it ends with kScriptErrorTerminalUnavailable, as the
    // TerminalUnreachable case expects.
    fw::TerminalClientOptions options;
    options.socketPath = "/nonexistent-marquell-folder/marquell-terminal.sock";
    // Without this the runner could start a real Terminal on finding no socket, as the last test
    // of this file has it do.
    options.startIfNotRunning = false;
    return options;
}

// --- Compiling ------------------------------------------------------------------------

struct CompileCase {
    // Becomes the last part of the test's name, so it has to be unique within its suite and made
    // of letters, digits and underscores, the characters GoogleTest accepts there.
    const char* name;
    std::string text;
    bool compiles;
    int errorLine = 0;  // for texts that do not compile
};

class Compiling : public ::testing::TestWithParam<CompileCase> {};

// Each text goes through a script object that is kept, to look at its compile state and message.
// The failing ones are then also run, to see that a text that did not compile gives an error
// number and no result.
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
        // The two ways of running report the same bad text differently. Run on an object whose
        // compile failed says that nothing is compiled, while RunText does the compiling itself
        // and so reports the syntax error.
        const AppleScriptResult result = script.Run(Nowhere());
        EXPECT_FALSE(result.Usable());
        EXPECT_EQ(result.ErrorNumber(), fw::kScriptErrorNotCompiled);
        EXPECT_EQ(AppleScript::RunText(c.text, Nowhere()).ErrorNumber(), fw::kScriptErrorSyntax);
    }
}

// LaunchScriptOpensAWindowAndRunsTheCommand reuses these lines and replaces the one at index 4,
// the settings set, so a line added or removed before it has to be matched there. The printf line
// is escaped three times over: C++ leaves \\n and \\\" in the script, the script's text leaves \n
// and \" for the shell, and the shell prints a"b and a line end.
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
    // False for a text that fails to compile and for one that fails while it runs; the display
    // text and the list are then both empty.
    bool usable;
    std::string display;                  // DisplayText
    std::vector<std::string> texts = {};  // TextList
    // Stays 0 for a usable result. The cases that fail name the constant they expect, so a failure
    // for a different reason does not pass.
    int errorNumber = 0;
};

class Running : public ::testing::TestWithParam<RunCase> {};

// RunText compiles and runs in one go with nobody listening, so these values come from the runner
// alone. The same cases work with or without a tell block as long as no statement asks the
// Terminal for something.
TEST_P(Running, GivesItsResult) {
    const auto& c = GetParam();
    const AppleScriptResult result = AppleScript::RunText(c.text, Nowhere());
    EXPECT_EQ(result.Usable(), c.usable) << result.Error();
    EXPECT_EQ(result.DisplayText(), c.display);
    EXPECT_EQ(result.TextList(), c.texts);
    EXPECT_EQ(result.ErrorNumber(), c.errorNumber) << result.Error();
}

// DisplayText writes a value as a script would, quoted and escaped, while TextList gives the bare
// texts, one for each item of a list: {"x", 2, true} gives x, 2 and true. Text is counted in
// characters and not in bytes: the accented word in CountOfText has 6 bytes and counts 5.
// Comparing different kinds for equality is just false, but ordering them, as in 1 > "a", is an
// error.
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

// Covers both ways to have nothing to run: an object that was never given a text, and one whose
// second compile failed after a good first one.
TEST(AppleScriptRunner, UncompiledScriptGivesNoUsableResult) {
    AppleScript script;
    const AppleScriptResult result = script.Run(Nowhere());
    EXPECT_FALSE(result.Usable());
    EXPECT_EQ(result.DisplayText(), "");
    EXPECT_TRUE(result.TextList().empty());
    EXPECT_EQ(result.ErrorNumber(), fw::kScriptErrorNotCompiled);

    ASSERT_TRUE(script.Compile("get 1"));
    // If the tree of "get 1" survived this failure, the run below would give the result of a text
    // the caller had already replaced.
    EXPECT_FALSE(script.Compile("get ("));
    EXPECT_FALSE(script.Run(Nowhere()).Usable()) << "a failed compile drops the earlier script";
}

// Scripts can carry passwords in their texts, and error messages tend to end up in logs and
// dialogs, so a message may say where and what kind of thing failed but not quote the text.
TEST(AppleScriptRunner, ErrorsNeverQuoteTheScriptsTexts) {
    const std::string secret = "s3cr3t-Pa55";
    // The texts fail at different stages: the first at an unexpected character while compiling,
    // the second at run time because it stands outside a tell block, the third because no Terminal
    // answers. The last has the password unquoted, where a message might be tempted to name the
    // word it stumbled on.
    for (const std::string& text :
         {"get \"" + secret + "\" @", "do script \"" + secret + "\" in tab 1 of window id \"1\"",
          InTell({"do script \"" + secret + "\" in tab 1 of window id \"1\""}), "get " + secret + "_x"}) {
        AppleScript script(text);
        // For the texts that compile this message is empty and the check holds trivially; for them
        // the error of the run on the next line is the one that matters.
        EXPECT_EQ(script.CompileError().find(secret), std::string::npos) << script.CompileError();
        EXPECT_EQ(script.Run(Nowhere()).Error().find(secret), std::string::npos);
    }
}

struct QuoteCase {
    const char* name;
    std::string text;
    // The whole literal as it stands in a script, with its surrounding double quotes.
    std::string literal;
};

class Quoting : public ::testing::TestWithParam<QuoteCase> {};

// Checks Quote in three ways: against the written literal, through Unquote, and by letting the
// script runner read the literal. The last one makes sure that Quote and the lexer agree on the
// escapes, which two functions undoing each other would not show.
TEST_P(Quoting, WritesAndReadsBack) {
    const auto& c = GetParam();
    EXPECT_EQ(AppleScript::Quote(c.text), c.literal);
    // Unquote takes only what stands between the quotes, so the first and last characters are cut
    // off. The empty text has the literal "" of two characters, which leaves a length of 0.
    EXPECT_EQ(AppleScript::Unquote(c.literal.substr(1, c.literal.size() - 2)), c.text);
    const AppleScriptResult result = AppleScript::RunText("get " + c.literal, Nowhere());
    ASSERT_TRUE(result.Usable()) << result.Error();
    EXPECT_EQ(result.Text(), c.text);
}

// Only the double quote and the backslash are escaped; line ends and UTF-8 bytes go through as
// they are, and the lexer accepts both inside a text. In EscapedQuote the two characters \" become
// \\\" between the quotes: the backslash is doubled and the quote gets one of its own. Escaping
// only the quote would give \\", which ends the text too early.
INSTANTIATE_TEST_SUITE_P(ScriptTexts, Quoting, ::testing::Values(
    QuoteCase{"Plain", "ssh joe@server1", "\"ssh joe@server1\""},
    QuoteCase{"Empty", "", "\"\""},
    QuoteCase{"Quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
    QuoteCase{"Backslash", "a\\b\\", "\"a\\\\b\\\\\""},
    QuoteCase{"EscapedQuote", "\\\"", "\"\\\\\\\"\""},
    QuoteCase{"LineEnds", "a\rb\nc", "\"a\rb\nc\""},
    QuoteCase{"NonAscii", "caf\xC3\xA9 \xE6\x97\xA5", "\"caf\xC3\xA9 \xE6\x97\xA5\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppleScriptRunner, UnquoteKeepsOtherBackslashes) {
    EXPECT_EQ(AppleScript::Unquote("a\\tb\\"), "a\\tb\\");
    EXPECT_EQ(AppleScript::Unquote("\\\\\\\""), "\\\"");
}

// --- Lexer ------------------------------------------------------------------------------

// Tokens as "line:kind(text)", one after the other; line ends in texts as \r, \n.
std::string Render(const fw::script::Tokens& tokens) {
    using fw::script::TokenKind;
    std::string out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const fw::script::Token& t = tokens[i];
        // Testing the output rather than the index puts one space between tokens and none at the
        // ends, which the expected strings rely on.
        if (!out.empty()) out += ' ';
        out += std::to_string(t.line) + ":";
        std::string text;
        for (char c : tokens.Text(t)) {
            // Line ends inside a text are written out as two characters, so that an expected
            // string stays on one line and shows which kind of line end was kept.
            text += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
        }
        switch (t.kind) {
            case TokenKind::Word: out += "w(" + text + ")"; break;
            case TokenKind::Text: out += "t(" + text + ")"; break;
            // Shows the parsed magnitude and not the characters. It has no sign, since the minus
            // is a symbol of its own, which is how 9223372036854775808 can appear here.
            case TokenKind::Integer: out += "i(" + std::to_string(t.magnitude) + ")"; break;
            case TokenKind::Symbol: out += "s(" + text + ")"; break;
            case TokenKind::NewLine: out += "nl"; break;
            case TokenKind::End: out += "end"; break;
        }
    }
    return out;
}

struct LexCase {
    const char* name;
    std::string text;
    // One field serves both outcomes, so a case needs no flag saying which is expected.
    std::string tokens;  // Render, or "line N: message" for a text that is not a script
};

class Lexing : public ::testing::TestWithParam<LexCase> {};

// Tokenize reports a bad text by throwing. A text that should fail but is accepted still fails the
// test, because its rendered tokens do not match the expected message, and the same holds the
// other way round.
TEST_P(Lexing, GivesTokensWithTheirLines) {
    const auto& c = GetParam();
    try {
        EXPECT_EQ(Render(fw::script::Tokenize(c.text)), c.tokens);
    } catch (const fw::script::SyntaxError& e) {
        EXPECT_EQ("line " + std::to_string(e.line) + ": " + e.message, c.tokens);
    }
}

INSTANTIATE_TEST_SUITE_P(ScriptTexts, Lexing, ::testing::Values(
    LexCase{"EveryLineEnd", "Tell Application \"Terminal\"\r\nGET 1\rend tell\n",
            "1:w(tell) 1:w(application) 1:t(Terminal) 1:nl 2:w(get) 2:i(1) 2:nl 3:w(end) 3:w(tell) 3:nl 4:end"},
    LexCase{"TextSpanningLines", "get \"a\r\nb\rc\nd\"\rget x_2",
            "1:w(get) 1:t(a\\r\\nb\\rc\\nd) 4:nl 5:w(get) 5:w(x_2) 5:end"},
    LexCase{"Escapes", "\"a\\\"b\\\\c\" \"\\\\\" \"\\\\\\\"\" \"\"",
            "1:t(a\"b\\c) 1:t(\\) 1:t(\\\") 1:t() 1:end"},
    LexCase{"CommentsAndBlankLines", "-- \"not a text\r\t  get 5 -- x\r\n--\r",
            "1:nl 2:w(get) 2:i(5) 2:nl 3:nl 4:end"},
    LexCase{"Symbols", "\xE2\x89\xA0 \xE2\x89\xA5 \xE2\x89\xA4 >= <= > < = {}(),-1",
            "1:s(!=) 1:s(>=) 1:s(<=) 1:s(>=) 1:s(<=) 1:s(>) 1:s(<) 1:s(=) 1:s({) 1:s(}) 1:s(() 1:s()) 1:s(,) "
            "1:s(-) 1:i(1) 1:end"},
    LexCase{"LargestMagnitude", "9223372036854775808", "1:i(9223372036854775808) 1:end"},
    LexCase{"EscapeOnALaterLineOfAText", "get \"one\rtwo\\q\"", "line 2: unknown escape in a text"},
    LexCase{"UnterminatedTextSaysWhereItStarts", "\rget \"one\rtwo", "line 2: a text without its closing double quote"},
    LexCase{"TrailingBackslash", "get \"one\\", "line 1: a text without its closing double quote"},
    LexCase{"UnexpectedCharacterAfterCrLf", "get 1\r\n\r\n@", "line 3: an unexpected character"},
    LexCase{"MagnitudePastTheLimit", "\n9223372036854775809", "line 2: a number too large"},
    LexCase{"NumberRunIntoAWord", "get 12abc", "line 1: a malformed number"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Parser -----------------------------------------------------------------------------

// A tree as nested lists: "(Compare != (Count (Variable x)) (Integer 0))".
std::string Render(const fw::script::Node& node) {
    using fw::script::NodeKind;
    // Indexed by the value of NodeKind, so the names have to stand in the order of that
    // enumeration. A kind added in its middle shifts every later name, and one added at its end
    // reads past this table, unless its name is added at the same place.
    static const char* const kKinds[] = {
        "Text", "Integer", "Boolean", "List", "Variable", "Application", "Windows", "Window", "WindowId", "TabsOf",
        "Tab", "SettingsSets", "SettingsSetNamed", "SettingsSetId", "Property", "Count", "Item", "Compare",
        "Activate", "Close", "DoScript", "Get", "Tell", "SetVariable", "SetProperty", "Repeat", "If", "Evaluate"};
    // Indexed by the value of the node's operator in the same way, so the order has to follow that
    // enumeration too.
    static const char* const kOps[] = {"=", "!=", ">", "<", ">=", "<="};
    std::string out = "(" + std::string(kKinds[static_cast<int>(node.kind)]);
    // Adds what a node holds besides its children: its text or name, number, truth value, operator
    // or property. Kinds without any of these show only their name, so a new kind that carries a
    // value needs a branch here or differences in it go unseen.
    switch (node.kind) {
        // The text is put between quotes without escaping, so a"b shows as "a"b" in the expected
        // trees.
        case NodeKind::Text: out += " \"" + node.text + "\""; break;
        case NodeKind::Variable:
        case NodeKind::SetVariable:
        case NodeKind::Repeat:
        case NodeKind::Tell: out += " " + node.text; break;
        case NodeKind::Integer: out += " " + std::to_string(node.integer); break;
        case NodeKind::Boolean: out += node.boolean ? " true" : " false"; break;
        case NodeKind::Compare: out += std::string(" ") + kOps[static_cast<int>(node.op)]; break;
        case NodeKind::Property:
        case NodeKind::SetProperty: out += " [" + std::string(fw::TerminalPropertyName(node.property)) + "]"; break;
        default: break;
    }
    for (const auto& child : node.children) out += " " + Render(*child);
    // Statements of a block are labelled to keep them apart from the children, which are operands
    // such as a condition or a list to repeat over. An empty block leaves no label, so an if with
    // an empty body ends after its condition.
    const auto block = [&](const char* name, const std::vector<fw::script::NodePtr>& statements) {
        if (statements.empty()) return;
        out += std::string(" ") + name + ":";
        for (const auto& statement : statements) out += " " + Render(*statement);
    };
    block("body", node.body);
    block("else", node.elseBody);
    return out + ")";
}

struct ParseCase {
    const char* name;
    std::string text;
    // For several statements the trees are joined by single spaces, in the order of the script.
    std::string tree;  // every statement rendered, or the compile error
};

class Parsing : public ::testing::TestWithParam<ParseCase> {};

// A text that does not compile is compared by its message, the others by their tree. A case meant
// to fail that compiles, or the reverse, ends in a mismatch either way.
TEST_P(Parsing, BuildsTheTreeOrSaysWhereNot) {
    const auto& c = GetParam();
    AppleScript script;
    if (!script.Compile(c.text)) {
        EXPECT_EQ(script.CompileError(), c.tree);
        return;
    }
    // The text is read a second time, by the lexer and the parser directly, to get at the tree.
    // Both throw on a bad text, but Compile has just accepted this one.
    const fw::script::Tokens tokens = fw::script::Tokenize(c.text);
    const auto program = fw::script::Parse(tokens);
    std::string tree;
    for (const auto& statement : program->statements) tree += (tree.empty() ? "" : " ") + Render(*statement);
    EXPECT_EQ(tree, c.tree);
}

INSTANTIATE_TEST_SUITE_P(ScriptForms, Parsing, ::testing::Values(
    ParseCase{"CountBindsTighterThanComparison", "if (count of thetabs) > count windows then\rend if",
              "(If (Compare > (Count (Variable thetabs)) (Count (Windows))))"},
    ParseCase{"ItemOfAListComparedWithIs", "get item -1 of {1, {}} is not equal to res",
              "(Evaluate (Get (Compare != (Item (Integer -1) (List (Integer 1) (List))) (Variable res))))"},
    ParseCase{"TabOfWindowId", "set Res to tab 2 of window id \"345\"",
              "(SetVariable res (Tab (Integer 2) (WindowId (Text \"345\"))))"},
    ParseCase{"TwoWordProperties",
              "set custom title of res to \"T\"\rget selected tab of window 1\rset current settings of res to "
              "settings set named \"Pro\"",
              "(SetProperty [custom title] (Variable res) (Text \"T\")) "
              "(Evaluate (Get (Property [selected tab] (Window (Integer 1))))) "
              "(SetProperty [current settings] (Variable res) (SettingsSetNamed (Text \"Pro\")))"},
    ParseCase{"PropertyOfTheApplication", "frontmost = true",
              "(Evaluate (Compare = (Property [frontmost] (Application)) (Boolean true)))"},
    ParseCase{"DoScriptInATab", "do script \"a\\\"b\" in tab 1 of window 1",
              "(Evaluate (DoScript (Text \"a\"b\") (Tab (Integer 1) (Window (Integer 1)))))"},
    ParseCase{"BlocksAndElse",
              "tell application \"Terminal\"\rrepeat with w in windows\rclose w\rend repeat\rif true then\r"
              "activate\relse\rget 1\rend\rend tell",
              "(Tell Terminal body: (Repeat w (Windows) body: (Evaluate (Close (Variable w)))) "
              "(If (Boolean true) body: (Evaluate (Activate)) else: (Evaluate (Get (Integer 1)))))"},
    ParseCase{"MissingTo", "set x 3", "line 1: expected \"to\""},
    ParseCase{"UnclosedParenthesis", "get (1\r", "line 1: expected \")\""},
    ParseCase{"ListWithoutComma", "\rget {1, 2 3}", "line 2: expected \",\""},
    ParseCase{"EndMissingAfterBlankLines", "tell application \"Terminal\"\r\rget 1\r\r",
              "line 5: expected \"end\""},
    ParseCase{"WrongEnd", "repeat with w in windows\r\nend tell", "line 2: expected \"end repeat\""},
    ParseCase{"StatementAfterThen", "if true then get 2", "line 1: expected the end of the line"},
    ParseCase{"SettingsSetWithoutNamed", "\rget settings set \"x\"", "line 2: expected \"named\" or \"id\""},
    ParseCase{"MinusWithoutNumber", "get -x", "line 1: expected a number"},
    ParseCase{"ValueMissingAtLineEnd", "get\rget 1", "line 1: expected a value"},
    ParseCase{"PositiveNumberTooLarge", "\r\rget 9223372036854775808", "line 3: a number too large"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Secrets ----------------------------------------------------------------------------

// Whether the `size` bytes at `data` are all zero.
bool Wiped(const char* data, std::size_t size) {
    // Works on a raw pointer and a remembered size, because a wiped string is empty and its own
    // length would leave nothing to check. The storage has to be still allocated, so the tests
    // below call Wipe on live objects instead of destroying them.
    return std::all_of(data, data + size, [](char c) { return c == 0; });
}

// A short password (kept inside a string object) and a long one (on the heap).
class Wiping : public ::testing::TestWithParam<std::string> {};

// The password exists once in the tokens and once more in the tree. The test finds both copies,
// wipes one holder at a time, and looks at the same memory again.
TEST_P(Wiping, TokensAndTreeWipeTheirCopiesOfALiteral) {
    const std::string& password = GetParam();
    const std::string text = "tell application \"Terminal\"\rdo script " + AppleScript::Quote(password) +
                             " in tab 1 of window id \"3\"\rend tell";
    fw::script::Tokens tokens = fw::script::Tokenize(text);
    // The address has to be noted before the wipe, since afterwards the token's text is empty and
    // no longer leads to the bytes.
    const char* inTokens = nullptr;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // The token holds the text after unescaping, so it is compared with the password and not
        // with its quoted form.
        if (tokens.Text(tokens[i]) == password) inTokens = tokens.Text(tokens[i]).data();
    }
    ASSERT_NE(inTokens, nullptr);
    const auto program = fw::script::Parse(tokens);
    // The way down is the tell block, its first statement, the do script inside that, and the do
    // script's first child, which is the text to type; the tab comes second.
    const fw::script::Node& literal = *program->statements[0]->body[0]->children[0]->children[0];
    ASSERT_EQ(literal.text, password);
    const char* inTree = literal.text.data();

    tokens.Wipe();  // what destroying them does
    EXPECT_TRUE(Wiped(inTokens, password.size()));
    // The first token is the word "tell", so this shows that wiping covers every token's text and
    // not only the quoted ones.
    EXPECT_EQ(tokens.Text(tokens[0]), "");
    program->Wipe();  // what destroying it does (each node wipes its own texts)
    EXPECT_TRUE(Wiped(inTree, password.size()));
    EXPECT_EQ(literal.text, "");
}

// Values are copied as a script runs: into a variable, into a list inside a list, and into the
// variable of a repeat. This checks that all three copies are cleared after a run that ended in an
// error.
TEST_P(Wiping, RunnerWipesItsVariablesAndResult) {
    const std::string& password = GetParam();
    // The loop leaves x at the last item of both, the inner list {pw}, so the password is then
    // found in x's first item, and in both at item 1 and there item 0, counted from zero.
    const std::string text = "set pw to " + AppleScript::Quote(password) +
                             "\rset both to {1, {pw}}\rrepeat with x in both\rend repeat\rget pw\rdo script pw";
    const fw::script::Tokens tokens = fw::script::Tokenize(text);
    const auto program = fw::script::Parse(tokens);
    const fw::TerminalClientOptions options = Nowhere();
    // The runner is used directly, not through AppleScript, so that it is still there after the
    // failure and its variables can be looked up.
    fw::script::Runner runner(options);
    // do script outside a tell block fails, after the text has been read.
    EXPECT_THROW(runner.Run(*program), fw::script::RunFailure);

    const fw::TerminalValue* pw = runner.Variable("pw");
    const fw::TerminalValue* both = runner.Variable("both");
    const fw::TerminalValue* x = runner.Variable("x");
    // A name the runner does not know would give a null pointer, so this has to stop the test
    // before the pointers are followed.
    ASSERT_TRUE(pw && both && x);
    ASSERT_EQ(pw->text, password);
    ASSERT_EQ(both->items.at(1).items.at(0).text, password);
    ASSERT_EQ(x->items.at(0).text, password);
    // Addresses of the characters themselves, taken while the values are intact; they are what is
    // inspected once the strings have been emptied.
    const std::vector<const char*> copies = {pw->text.data(), both->items[1].items[0].text.data(),
                                             x->items[0].text.data()};
    runner.Wipe();  // what destroying it does
    for (const char* copy : copies) EXPECT_TRUE(Wiped(copy, password.size()));
    // Reads through the pointer obtained before the wipe, so Wipe has to empty the values where
    // they are; removing the variables from the runner would leave this pointer dangling.
    EXPECT_EQ(pw->text, "");
}

// The names come from the index because the passwords contain characters that are not allowed in a
// test name. Every index after 0 gives "Long", so a third password needs a name of its own, as
// names within a suite have to be unique.
INSTANTIATE_TEST_SUITE_P(Passwords, Wiping, ::testing::Values("pw-7Qz!x", "a-long-password-that-lives-on-the-heap-9"),
                         [](const auto& info) { return info.index == 0 ? "Short" : "Long"; });

// --- Process list ----------------------------------------------------------------------

class FakeProcessTable : public ::testing::Test {
protected:
    // Writes the two files of a process folder in the layout Linux uses: comm holds the name and a
    // line end, stat holds the pid, the name in parentheses and then the state letter. S is a
    // sleeping process and Z a zombie.
    void Add(const std::string& pid, const std::string& name, char state = 'S') {
        const std::string folder = root_.Path() + "/" + pid;
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/comm") << name << "\n";
        std::ofstream(folder + "/stat") << pid << " (" << name << ") " << state << " 1 1 1";
    }
    // GoogleTest makes a new fixture object for each test, so each starts with an empty table of
    // its own.
    testing_support::TempFolder root_;
};

// Besides the matching of names, this pins what counts as a process: a folder whose name is a
// number. The real table also has "self", which would otherwise show one process twice.
TEST_F(FakeProcessTable, FindsANameIgnoringCaseButNotAPart) {
    Add("41", "bash");
    Add("7", "terminal");
    Add("self", "Terminal");  // not a process folder
    const auto processes = fw::RunningProcesses(root_.Path());
    ASSERT_EQ(processes.size(), 2u);
    // The processes come in order of their number, not in the order they were added or as text,
    // where "41" would stand before "7".
    EXPECT_EQ(processes[0].pid, 7);
    EXPECT_EQ(processes[0].name, "terminal");
    EXPECT_TRUE(fw::IsProcessRunning("Terminal", root_.Path()));
    // The name has to match as a whole: neither a shorter name that it begins with nor, on the
    // next line, a longer one that begins with it is found.
    EXPECT_FALSE(fw::IsProcessRunning("Termina", root_.Path()));
    EXPECT_FALSE(fw::IsProcessRunning("Terminal2", root_.Path()));
}

TEST_F(FakeProcessTable, AnEntryThatCannotBeReadIsSkipped) {
    // A process that ends while the table is read leaves files whose reads
    // fail; a folder in a file's place fails the same way, every time.
    Add("20", "Terminal");
    // The file has to go first, since a folder cannot be created where a file of that name exists.
    std::filesystem::remove(root_.Path() + "/20/stat");
    std::filesystem::create_directories(root_.Path() + "/20/stat");
    std::filesystem::create_directories(root_.Path() + "/21/comm");
    // Process 20 has a readable name but no readable state and is kept; process 21 has no readable
    // name and is left out, which makes one.
    EXPECT_NO_THROW(EXPECT_EQ(fw::RunningProcesses(root_.Path()).size(), 1u));
    EXPECT_NO_THROW(EXPECT_TRUE(fw::IsProcessRunning("Terminal", root_.Path())) << "only a known zombie is left out");
}

TEST_F(FakeProcessTable, LeavesOutZombiesAndOtherUsers) {
    // A zombie keeps its entry and its name until its parent collects it, so finding the name
    // alone would report a Terminal that has already ended.
    Add("12", "Terminal", 'Z');
    EXPECT_FALSE(fw::IsProcessRunning("Terminal", root_.Path())) << "a process that ended is not running";
    Add("13", "Terminal");
    EXPECT_TRUE(fw::IsProcessRunning("Terminal", root_.Path()));
    // Only root may give a folder to another user, so for an ordinary user this part is passed
    // over and the test ends with the check above.
    if (::getuid() == 0) {
        // Only the process folder changes hands, not the files in it, so it is the owner of the
        // folder that has to decide. 4242 is just a user number other than root's.
        ASSERT_EQ(::chown((root_.Path() + "/13").c_str(), 4242, 4242), 0);
        EXPECT_FALSE(fw::IsProcessRunning("Terminal", root_.Path())) << "another user's Terminal is not ours";
    }
}

// A system without such a table, or with it elsewhere, has to read as "nothing is running" and not
// as an error.
TEST(ProcessList, MissingTableIsEmpty) {
    EXPECT_TRUE(fw::RunningProcesses("/nonexistent-proc").empty());
    EXPECT_FALSE(fw::IsProcessRunning("Terminal", "/nonexistent-proc"));
}

// --- Against the real Terminal ----------------------------------------------------------

class ScriptsInTerminal : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the body of the test, so the bodies can use the
    // client without checking it again.
    void SetUp() override { ASSERT_TRUE(terminal_.Ok()) << "the Terminal did not start"; }
    // Ending the program is part of what is tested: a Terminal that hangs on quit fails whichever
    // test used it.
    void TearDown() override { EXPECT_TRUE(terminal_.Quit()) << "the Terminal did not end after quit"; }

    // Uses the options of this fixture's own Terminal, so scripts reach the same program that
    // Client() inspects.
    AppleScriptResult Run(const std::string& text) { return AppleScript::RunText(text, terminal_.ClientOptions()); }
    fw::TerminalClient& Client() { return terminal_.Client(); }

    // Each test gets a Terminal of its own, which is why the tests may count on a single window at
    // the start.
    RunningTerminal terminal_;
};

TEST_F(ScriptsInTerminal, ProcessListShowsTheTerminal) {
    bool found = false;
    for (const auto& process : fw::RunningProcesses()) {
        // Looks for the exact process started by the fixture, by its pid, since another program
        // named Terminal may be running on the same machine.
        if (process.pid == terminal_.Pid()) found = process.name == "Terminal";
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(fw::IsProcessRunning("terminal"));
}

// Runs the longest launch script and then asks the Terminal itself, through the client, whether
// every line had its effect; the script's own result would show only the last one.
TEST_F(ScriptsInTerminal, LaunchScriptOpensAWindowAndRunsTheCommand) {
    const auto first = Client().Windows();
    ASSERT_EQ(first.size(), 1u);
    std::vector<std::string> lines = kLaunchAllLines;
    // Index 4 is the settings line of the shared script. It is exchanged here, and the check of
    // the tab's current settings further down expects this name.
    lines[4] = "Set current settings of res to settings set named \"Ocean\"";
    const AppleScriptResult result = Run(Lines(lines));
    ASSERT_TRUE(result.Usable()) << result.Error();

    const auto windows = Client().Windows();
    ASSERT_EQ(windows.size(), 1u) << "the Terminal's own first window is closed, the new one opened";
    EXPECT_NE(windows[0], first[0]);
    // The result is the value of the closing "get res". A tab shows as the reference that a later
    // script can use to address it again.
    EXPECT_EQ(result.DisplayText(), "tab 1 of window id " + std::to_string(windows[0]));
    EXPECT_EQ(result.TextList(), std::vector<std::string>{result.DisplayText()});

    const auto window = TerminalSpecifier::WindowId(windows[0]);
    const auto tab = TerminalSpecifier::Tab(1, window);
    EXPECT_EQ(Client().WindowBounds(window), (fw::TerminalClient::Bounds{100, 50, 900, 650}));
    EXPECT_EQ(Client().CurrentSettings(tab), "Ocean");
    EXPECT_EQ(Client().CustomTitle(tab), "Title \"q\"");
    // The shell runs the command some time after the script has answered, so the text has to be
    // waited for. The typed command shows a backslash between the a and the quote, so only the
    // printed output can match.
    const std::string contents = terminal_.WaitForText(tab, "a\"b\n");
    EXPECT_NE(contents.find("a\"b\n"), std::string::npos) << contents;

    // The content script reads the same text.
    const AppleScriptResult read =
        Run(Lines({"tell application \"Terminal\"",
                   "get contents of tab 1 of window id \"" + std::to_string(windows[0]) + "\"", "end tell"}));
    ASSERT_TRUE(read.Usable()) << read.Error();
    EXPECT_NE(read.Text().find("a\"b\n"), std::string::npos);
    // The display form is the same text quoted and escaped. Comparing it with a value built from
    // the text covers that for real Terminal contents.
    EXPECT_EQ(read.DisplayText(), fw::TerminalValue::Text(read.Text()).DisplayText());
}

// The script walks through all windows and picks one by comparing its first tab with the tab it
// has just opened. With a second window present, a comparison that was always true would move
// both.
TEST_F(ScriptsInTerminal, BoundsGoOnlyToTheWindowOfTheLaunchedTab) {
    const std::int64_t other = Client().Windows().front();
    // Taken before the script, as the other window's bounds are whatever the Terminal chose and no
    // fixed numbers can be expected.
    const auto before = Client().WindowBounds(TerminalSpecifier::WindowId(other));
    const AppleScriptResult result = Run(Lines({"Tell application \"Terminal.app\"", "set res to do script \"\"",
                                                "repeat with w in windows", "set thetabs to tabs of w",
                                                "if (count of thetabs) > 0 then", "if item 1 of thetabs is res then",
                                                "set bounds of w to {10,20,610,420}", "end if", "end if",
                                                "end repeat", "get res", "end tell"}));
    ASSERT_TRUE(result.Usable()) << result.Error();
    // The window opened by the script is the front one, which is window 1; the other is addressed
    // by its id, which does not change with the order of windows.
    EXPECT_EQ(Client().WindowBounds(TerminalSpecifier::Window(1)), (fw::TerminalClient::Bounds{10, 20, 610, 420}));
    EXPECT_EQ(Client().WindowBounds(TerminalSpecifier::WindowId(other)), before);
}

TEST_F(ScriptsInTerminal, TabScriptsAddressATabAndTypeIntoIt) {
    const fw::TerminalTabRef first = Client().DoScript("");
    // Command-T adds the second tab to the window just opened. The script below only looks up tab
    // 2 and does not create it, so the key has to be delivered first.
    ASSERT_EQ(Client().PressKey("t", fw::kTerminalCommand), fw::TerminalKeyDelivery::Delivered);
    const std::string w = std::to_string(first.windowId);

    // The command waits for a line and prints it between brackets. The empty IFS and read -r keep
    // blanks and backslashes as typed, so what comes back shows exactly what the second script
    // sent.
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
    // Waiting for "GOT[" alone would already match the typed command, which contains GOT[%s]; with
    // the p it can only be the output.
    const std::string contents = terminal_.WaitForText(tab, "GOT[p");
    EXPECT_NE(contents.find("GOT[p\"a\\ss word]"), std::string::npos) << contents;
}

// A tabbed group as the launcher runs it: a window, then for every further
// session a new tab (the window to the front, Command-T) and the tab script.
// Each script is sent as soon as the one before has answered, long before
// its tab's shell is up: every tab still runs its own command, in order, in
// the one window.
TEST_F(ScriptsInTerminal, TabbedGroupOpensEveryTabInOrderInOneWindow) {
    constexpr int kTabs = 12;
    // Gives each tab a command whose output differs from its typed form: for 3 the line typed is
    // echo GROUP3-$((3*7)) and the output is GROUP3-21. Finding the output therefore proves that
    // the shell ran it.
    const auto Command = [](int i) { return "echo GROUP" + std::to_string(i) + "-$((" + std::to_string(i) + "*7))"; };
    const AppleScriptResult first = Run(Lines({"Tell application \"Terminal.app\"", "activate",
                                               "set res to do script \"\"", "do script " + AppleScript::Quote(Command(1)) + " in res",
                                               "set custom title of res to \"T1\"", "get res", "end tell"}));
    ASSERT_TRUE(first.Usable()) << first.Error();
    // The display text ends in the window's id, as in "tab 1 of window id 12", so what follows the
    // last blank is the number.
    const std::string w = first.DisplayText().substr(first.DisplayText().rfind(' ') + 1);
    const auto window = TerminalSpecifier::WindowId(std::stoll(w));
    for (int i = 2; i <= kTabs; ++i) {
        // The key press carries no window, so the group's window is brought to the front first;
        // otherwise the new tab could open in the Terminal's own window.
        fw::TerminalRequest toFront;
        toFront.verb = fw::TerminalVerb::Activate;
        toFront.target = window;
        ASSERT_TRUE(Client().Send(toFront).ok);
        ASSERT_EQ(Client().PressKey("t", fw::kTerminalCommand), fw::TerminalKeyDelivery::Delivered);
        // Returns once the Terminal has taken the commands, not once the tab's shell is ready, and
        // the loop goes straight on to the next tab.
        const AppleScriptResult launched =
            Run(Lines({"Tell application \"Terminal.app\"", "activate",
                       "set res to tab " + std::to_string(i) + " of window id \"" + w + "\"",
                       "do script " + AppleScript::Quote(Command(i)) + " in res",
                       "set custom title of res to \"T" + std::to_string(i) + "\"", "get res", "end tell"}));
        ASSERT_TRUE(launched.Usable()) << launched.Error();
        EXPECT_EQ(launched.DisplayText(), "tab " + std::to_string(i) + " of window id " + w);
    }
    // Stops here if tabs are missing, since the checks below address all of them by number.
    ASSERT_EQ(Client().Count(TerminalSpecifier::TabsOf(window)), kTabs);
    for (int i = 1; i <= kTabs; ++i) {
        const auto tab = TerminalSpecifier::Tab(i, window);
        EXPECT_EQ(Client().CustomTitle(tab), "T" + std::to_string(i));
        const std::string output = "GROUP" + std::to_string(i) + "-" + std::to_string(i * 7) + "\n";
        const std::string contents = terminal_.WaitForText(tab, output);
        EXPECT_NE(contents.find(output), std::string::npos) << "tab " << i << ": " << contents;
        // Looks in each tab for the output of every other one, so a command typed into the wrong
        // tab is noticed even if the right tab ran its own as well.
        for (int other = 1; other <= kTabs; ++other) {
            if (other == i) continue;
            const std::string foreign = "GROUP" + std::to_string(other) + "-" + std::to_string(other * 7) + "\n";
            EXPECT_EQ(contents.find(foreign), std::string::npos) << "tab " << i << ": " << contents;
        }
    }
    EXPECT_EQ(Client().Windows().size(), 2u) << "the Terminal's own window and the group's";
}

TEST_F(ScriptsInTerminal, SettingsSetQueriesGiveListsOfTexts) {
    const AppleScriptResult ids = Run(Lines({"Tell application \"Terminal.app\"", "get id of settings sets", "end tell"}));
    const AppleScriptResult names =
        Run(Lines({"Tell application \"Terminal.app\"", "get name of settings sets", "end tell"}));
    ASSERT_TRUE(ids.Usable()) << ids.Error();
    ASSERT_TRUE(names.Usable()) << names.Error();
    // The client asks the Terminal for the same lists by its own calls, so the test does not
    // depend on which settings sets exist. The order has to agree as well.
    EXPECT_EQ(ids.TextList(), Client().SettingsSetIds());
    EXPECT_EQ(names.TextList(), Client().SettingsSetNames());
    // Two empty lists would be equal and let the comparison above pass without showing anything.
    EXPECT_GE(names.TextList().size(), 1u);
}

TEST_F(ScriptsInTerminal, TelnetInstallScriptRunsInANewWindow) {
    const std::size_t before = Client().Windows().size();
    const AppleScriptResult result = Run(Lines({"Tell application \"Terminal.app\"", "activate",
                                                "do script \"brew install telnet\"", "end tell"}));
    ASSERT_TRUE(result.Usable()) << result.Error();
    ASSERT_EQ(Client().Windows().size(), before + 1);
    // Waits for the command to be visible in the front window's first tab. The typed line is
    // enough for that; whether the command succeeds is not looked at.
    const std::string contents = terminal_.WaitForText(TerminalSpecifier::Tab(1, TerminalSpecifier::Window(1)),
                                                       "brew install telnet");
    EXPECT_NE(contents.find("brew install telnet"), std::string::npos) << contents;
}

// Each script fails in a different way after it has reached a running Terminal, and the error
// number has to say which: an object that is not there, a value of the wrong kind, or an
// application that is not the Terminal.
TEST_F(ScriptsInTerminal, FailuresGiveNoUsableResult) {
    const std::string w = std::to_string(Client().Windows().front());
    struct Case {
        std::string text;
        int errorNumber;
    };
    // A window id may be given as text, but the text has to be a number, so "nine" is a wrong type
    // and not a missing window. Tab 9 and window 7 are well formed and simply do not exist.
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
    for (const auto& c : cases) {
        const AppleScriptResult result = Run(c.text);
        EXPECT_FALSE(result.Usable()) << c.text;
        EXPECT_EQ(result.ErrorNumber(), c.errorNumber) << c.text << ": " << result.Error();
        EXPECT_EQ(result.DisplayText(), "");
    }
    // A do script given a list must be turned down before it opens a window, and closing window 7
    // must not fall back on another one. Either would change this count.
    EXPECT_EQ(Client().Windows().size(), 1u) << "failed scripts opened or closed nothing";
}

// Commands whose answers the script does not read go to the Terminal with the
// next request that is waited for: the Terminal still does them in order, a
// waiting do script still gives the script's result, and a run still stops
// at the first error, doing nothing after it; a failure of the script itself
// after such a command reports the command's error first.
TEST_F(ScriptsInTerminal, ScriptsStopAtTheFirstErrorWhateverTheyWaitFor) {
    const fw::TerminalTabRef first = Client().DoScript("");
    const std::string w = std::to_string(first.windowId);
    // Both texts name the same window and differ only in the tab: tab 1 exists, tab 9 does not, so
    // every failure on tab9 is about the tab alone.
    const std::string tab1 = "tab 1 of window id \"" + w + "\"";
    const std::string tab9 = "tab 9 of window id \"" + w + "\"";
    struct Case {
        const char* name;
        std::vector<std::string> body;
        int errorNumber;  // 0: usable
        std::string display = {};
    };
    // All cases use the same tab, and what they leave there is checked after the loop. Commands
    // that may run print ONE1 to FOUR4, each number computed by the shell; those that must not be
    // reached, or name a missing tab, contain NEVER. In the last case FOUR4 is still expected,
    // since a do script that came before the script's own error has to be carried out and not
    // dropped.
    const std::vector<Case> cases = {
        {"all done in order", {"do script \"echo ONE$((1+0))\" in " + tab1, "set custom title of " + tab1 + " to \"T1\"",
                               "do script \"echo TWO$((2+0))\" in " + tab1}, 0, "tab 1 of window id " + w},
        {"a later value is the result", {"do script \"echo THREE$((3+0))\" in " + tab1, "get custom title of " + tab1}, 0,
         "\"T1\""},
        {"typing into a missing tab", {"do script \"echo NEVER1\" in " + tab9,
                                        "set custom title of " + tab1 + " to \"Changed\"",
                                        "do script \"echo NEVER2\" in " + tab1}, fw::kTerminalErrorNoSuchObject},
        {"titling a missing tab", {"set custom title of " + tab9 + " to \"x\"", "do script \"echo NEVER3\" in " + tab1},
         fw::kTerminalErrorNoSuchObject},
        {"naming a missing tab", {"set res to " + tab9, "do script \"echo NEVER5\" in " + tab1}, fw::kTerminalErrorNoSuchObject},
        {"a tab named by its window's id reads back as itself", {"set res to " + tab1, "get res"}, 0,
         "tab 1 of window id " + w},
        {"the script's own failure after a command", {"do script \"echo NEVER4\" in " + tab9, "get undefinedvariable"},
         fw::kTerminalErrorNoSuchObject},
        {"the script's own failure alone", {"do script \"echo FOUR$((4+0))\" in " + tab1, "get undefinedvariable"},
         fw::kScriptErrorUndefined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AppleScriptResult result = Run(InTell(c.body));
        EXPECT_EQ(result.Usable(), c.errorNumber == 0) << result.Error();
        EXPECT_EQ(result.ErrorNumber(), c.errorNumber) << result.Error();
        EXPECT_EQ(result.DisplayText(), c.display);
    }
    const auto tab = TerminalSpecifier::Tab(1, TerminalSpecifier::WindowId(first.windowId));
    // One shell runs the lines typed into it in order, so once END2 is there the output of all
    // earlier commands is there too, and the absence of NEVER below means something.
    Client().DoScript("echo END$((1+1))", tab);
    const std::string contents = terminal_.WaitForText(tab, "END2");
    // The outputs (the typed lines read ONE$((1+0)) and so on).
    const std::size_t one = contents.find("ONE1"), two = contents.find("TWO2"), three = contents.find("THREE3"),
                      four = contents.find("FOUR4");
    EXPECT_TRUE(one != std::string::npos && two != std::string::npos && three != std::string::npos &&
                four != std::string::npos && one < two && two < three && three < four)
        << contents;
    // The typed lines count here as well: a command that reached the tab at all, even without
    // having run, would show its NEVER.
    EXPECT_EQ(contents.find("NEVER"), std::string::npos) << contents;
    // The title set by the first case. The third case tries to change it after a do script into a
    // missing tab, which must have stopped that run before.
    EXPECT_EQ(Client().CustomTitle(tab), "T1");
}

// When nothing answers, the runner starts the Terminal and waits for it.
TEST(AppleScriptStartsTerminal, WhenItIsNotRunning) {
    testing_support::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    std::filesystem::create_directories(folder.Path() + "/home");
    testing_support::EnvironmentOverride environment;
    // The socket lies in this folder, so the variables have to be set before the options and the
    // path are made below. They also give the started Terminal a home and settings that hold
    // nothing from the user.
    environment.Set("XDG_RUNTIME_DIR", folder.Path());
    environment.Set("XDG_CONFIG_HOME", folder.Path() + "/config");
    environment.Set("HOME", folder.Path() + "/home");
    environment.Set("SHELL", "/bin/sh");
    // Names the program to start, so that the runner launches the one built for the tests and not
    // one installed on the machine.
    environment.Set("MARQUELL_TERMINAL", testing_support::TerminalProgram());
    fw::TerminalClientOptions options;  // the Terminal's own socket, started when needed
    options.startTimeout = testing_support::kPatience;
    const std::string socket = fw::TerminalSocketPath();
    // Guards the rest of the test: with the socket elsewhere, the script could reach a Terminal
    // that was already running, and the end of the test would then stop that one.
    ASSERT_EQ(socket, folder.Path() + "/marquell-terminal.sock");

    const AppleScriptResult result =
        AppleScript::RunText(Lines({"tell application \"Terminal\"", "get count of windows", "end tell"}), options);
    // The Terminal was started by the runner and no fixture owns it, so its pid is asked for
    // through the socket and the test has to end it itself. This comes before the checks so that
    // the pid is known whatever they find.
    const pid_t pid = testing_support::SocketServerPid(socket);
    EXPECT_TRUE(result.Usable()) << result.Error();
    EXPECT_EQ(result.DisplayText(), "1") << "a freshly started Terminal opens its own first window";
    // The helper gives 0 when nobody serves the socket, and that must not be passed on as a
    // process to end.
    ASSERT_GT(pid, 0);
    testing_support::EndProcess(pid);
    // A process takes a moment to go away, so the test waits until the socket has no server before
    // the temporary folder is given up.
    EXPECT_TRUE(WaitFor([&] { return testing_support::SocketServerPid(socket) == 0; }));
}

}  // namespace
