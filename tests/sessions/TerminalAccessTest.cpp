// What of the launcher needs no Terminal: the launch script's text, the
// reading of its result, the bounds, the login timer's reading of a tab, and
// what happens when the Terminal cannot be reached.

#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/Folders.h"
#include "common/Testing.h"
#include "platform/core/Dialogs.h"
#include "common/RunningTerminal.h"
#include "common/TerminalSettingsFiles.h"
#include "platform/core/Scheduler.h"
#include "platform/scripting/TerminalSettings.h"
#include "sessions/CommandLines.h"
#include "sessions/Globals.h"
#include "sessions/LaunchTesting.h"
#include "sessions/Launcher.h"
#include "sessions/LoginTimer.h"
#include "sessions/TerminalAccess.h"

namespace {

using TerminalAccess::LaunchScriptParts;
using TerminalAccess::LoginTimer;
using TerminalAccess::TerminalInterface;

// Splits a script at its carriage returns. Empty pieces are kept and the text after the last one
// is pushed too, so a script ending in "\r" would give one extra empty line and fail a comparison
// with the expected lines.
std::vector<std::string> SplitLines(const std::string& script) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const auto end = script.find('\r', start);
        // On the last round end is npos, so the count is far larger than what is left; substr cuts
        // it to the rest of the text.
        lines.push_back(script.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Builds a record from literal pairs. Keys and values are Variants, so a case can store a number
// as text or as an integer, as StoredAsIntegers does.
fw::DictionaryRef Rec(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

// --- The launch script ---------------------------------------------------------------

const std::string L1 = "Tell application \"Terminal.app\"";
const std::string L2 = "activate";
// Expected only where a launch opens a window and no Terminal was running. It stands before the
// line that opens the session's window, so window 1 is still the Terminal's own first window.
const std::string L4 = "close window 1";
// Opens the window with an empty command and keeps its tab in res. The real command follows in
// Tail, after the settings set and the bounds are in place.
const std::string L5 = "set res to do script \"\"";
// The expected loop over all windows: res is a tab, so its window is found as the one whose first
// tab is res. The list is joined by commas without blanks, as "100,50,900,650".
std::vector<std::string> BoundsBlock(const std::string& list) {
    return {"repeat with w in windows", "set thetabs to tabs of w", "if (count of thetabs) > 0 then",
            "if item 1 of thetabs is res then", "set bounds of w to {" + list + "}", "end if", "end if",
            "end repeat"};
}
// The lines that end each launch script. Command and title go in as given, so a case must pass
// them already escaped. "get res" comes last before "end tell" because its value is the script's
// result, the text that ParseLaunchResult reads.
std::vector<std::string> Tail(const std::string& command, const std::string& title) {
    return {"do script \"" + command + "\" in res", "set custom title of res to \"" + title + "\"", "get res",
            "end tell"};
}
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// hold only characters that gtest accepts there.
struct ScriptCase {
    const char* name;
    LaunchScriptParts parts;
    std::vector<std::string> lines;
};

// Fills the parts of a launch with the fixed title "Title" and command "ls", which the expected
// Tail must repeat. Any tabIndex given, even 0 or -1, turns the tab form on; without one the parts
// keep their default form.
LaunchScriptParts Parts(bool activate, bool running, std::string settings, std::vector<std::string> bounds,
                        std::optional<std::int64_t> tabIndex = std::nullopt, std::string windowId = {}) {
    LaunchScriptParts p;
    p.title = "Title";
    p.command = "ls";
    p.settingsSetName = std::move(settings);
    p.activate = activate;
    p.bounds = std::move(bounds);
    p.terminalWasRunning = running;
    if (tabIndex) {
        p.tabForm = true;
        p.tabIndex = *tabIndex;
    }
    p.windowId = std::move(windowId);
    return p;
}

class LaunchScript : public ::testing::TestWithParam<ScriptCase> {};

// Compares the script line by line, then checks what a list of lines does not show: that no line
// feed got in, that nothing follows "end tell", and that the text compiles. The last would catch
// an expected text that is wrong in the same way as the script.
TEST_P(LaunchScript, HasTheLinesOfItsCase) {
    const std::string script = TerminalInterface::BuildLaunchScript(GetParam().parts);
    EXPECT_EQ(SplitLines(script), GetParam().lines);
    EXPECT_EQ(script.find('\n'), std::string::npos);
    EXPECT_TRUE(script.ends_with("\rend tell")) << "the last line has no line end";
    EXPECT_TRUE(fw::AppleScript(script).IsCompiled());
}

const std::string kPro = "Set current settings of res to settings set named \"Pro\"";

// In these cases an index above 0 runs in an existing tab, numbered one higher since tabs count
// from 1: index 2 gives "tab 3". Other launches open a window. The tab form activates even when
// activate is false, and the first window is closed only when a window launch finds no Terminal
// running. Bounds count only as four integers, and are left out for tab launches and for index -1.
INSTANTIATE_TEST_SUITE_P(Cases, LaunchScript, ::testing::Values(
    ScriptCase{"EveryLine", Parts(true, false, "Pro", {"100", "50", "900", "650"}),
               Join({{L1, L2, L4, L5, kPro}, BoundsBlock("100,50,900,650"), Tail("ls", "Title")})},
    ScriptCase{"FewestLines", Parts(false, true, "", {}), Join({{L1, L5}, Tail("ls", "Title")})},
    ScriptCase{"TabFormAlwaysActivates", Parts(false, true, "", {}, 0), Join({{L1, L2, L5}, Tail("ls", "Title")})},
    ScriptCase{"TabFormIndexZeroIsAWindowLaunch", Parts(false, false, "Pro", {"1", "2", "3", "4"}, 0),
               Join({{L1, L2, L4, L5, kPro}, BoundsBlock("1,2,3,4"), Tail("ls", "Title")})},
    // Launch 2 runs in the tab the second Command-T added: tab 3, of the
    // group's window; no bounds and no closing, even when not running.
    ScriptCase{"TabLaunchInTheGroupsWindow", Parts(false, false, "Pro", {"100", "50", "900", "650"}, 2, "345"),
               Join({{L1, L2, "set res to tab 3 of window id \"345\"", kPro}, Tail("ls", "Title")})},
    ScriptCase{"TabLaunchWithoutWindowId", Parts(true, true, "", {}, 1),
               Join({{L1, L2, "set res to tab 2 of window 1"}, Tail("ls", "Title")})},
    ScriptCase{"NegativeTabIndexIsAWindowLaunchWithoutBounds", Parts(false, true, "", {"1", "2", "3", "4"}, -1),
               Join({{L1, L2, L5}, Tail("ls", "Title")})},
    ScriptCase{"ThreeBoundsAreNone", Parts(true, true, "", {"1", "2", "3"}), Join({{L1, L2, L5}, Tail("ls", "Title")})},
    ScriptCase{"FiveBoundsAreNone", Parts(true, true, "", {"1", "2", "3", "4", "5"}),
               Join({{L1, L2, L5}, Tail("ls", "Title")})},
    ScriptCase{"BoundsThatAreNotIntegersAreNone", Parts(true, true, "", {"100", "50}\rclose window 1\r{", "9", "9"}),
               Join({{L1, L2, L5}, Tail("ls", "Title")})},
    ScriptCase{"BoundsAreFormatted", Parts(true, true, "", {"+010", "-5", "0", "007"}),
               Join({{L1, L2, L5}, BoundsBlock("10,-5,0,7"), Tail("ls", "Title")})},
    ScriptCase{"TextsInStringLiteralForm",
               [] {
                   // Parts() has no arguments for title and command, so they are set here. In the
                   // script each backslash is doubled and each quote gets a backslash: the
                   // command's \" becomes \\\". The C++ literals below double all of that once
                   // more.
                   LaunchScriptParts p = Parts(false, true, "My \"Set\"", {});
                   p.title = "Say \"hi\" \\ there";
                   p.command = "printf '%s\\n' \"a\\\"b\" 'c\\d'";
                   return p;
               }(),
               {L1, L5, "Set current settings of res to settings set named \"My \\\"Set\\\"\"",
                "do script \"printf '%s\\\\n' \\\"a\\\\\\\"b\\\" 'c\\\\d'\" in res",
                "set custom title of res to \"Say \\\"hi\\\" \\\\ there\"", "get res", "end tell"}},
    ScriptCase{"WindowId", Parts(true, true, "", {}, 1, "345"),
               Join({{L1, L2, "set res to tab 2 of window id \"345\""}, Tail("ls", "Title")})}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the quote in the id is escaped; its carriage return stays as it is inside the literal.
// Splitting into lines would therefore cut the statement in two, so the test searches the whole
// script.
TEST(LaunchScriptText, WindowIdCannotAddLines) {
    const std::string script =
        TerminalInterface::BuildLaunchScript(Parts(true, true, "", {}, 1, "3\"\rclose window 1"));
    // The searched text begins and ends with a carriage return, so it matches the complete
    // statement and not just a part of a longer one.
    EXPECT_NE(script.find("\rset res to tab 2 of window id \"3\\\"\rclose window 1\"\r"), std::string::npos)
        << "the id stays inside its literal";
    EXPECT_TRUE(fw::AppleScript(script).IsCompiled());
}

// Each command is taken out of the script again and unquoted, which must give back the given text.
// The samples put backslashes and quotes at the end or side by side, where escaping in the wrong
// order or twice would show.
TEST(LaunchScriptText, CommandReadsBackAsGiven) {
    for (const std::string command : {"echo \"$HOME\"", "printf 'a\\\\b\\n'", "x\\", "\"", "\\\"\\\\"}) {
        LaunchScriptParts p = Parts(false, true, "", {});
        p.command = command;
        const std::vector<std::string> lines = SplitLines(TerminalInterface::BuildLaunchScript(p));
        // With these parts the script has its fewest lines: the tell line, the line that opens the
        // window, then the command at index 2.
        const std::string& line = lines.at(2);
        ASSERT_TRUE(line.starts_with("do script \"") && line.ends_with("\" in res")) << line;
        // Cuts off the 11 characters of 'do script "' in front and the 8 of '" in res' behind. For
        // a command of x and one backslash, x and two backslashes remain.
        const std::string inside = line.substr(11, line.size() - 11 - 8);
        EXPECT_EQ(fw::AppleScript::Unquote(inside), command);
        EXPECT_EQ(fw::AppleScript::Quote(command), "\"" + inside + "\"") << "escaped exactly once";
    }
}

// --- Its result -----------------------------------------------------------------------

struct ResultCase {
    const char* name;
    std::string text;
    // The tab number comes first, then the window id. No value means that the text must be
    // refused; since optionals are compared, a reference filled with zeros would not pass for a
    // refusal.
    std::optional<fw::TerminalTabRef> tab;
};

class LaunchResult : public ::testing::TestWithParam<ResultCase> {};

// The accepted form is six words with single blanks between them and two numbers without leading
// zeros: "tab 12 of window id 9099" gives tab 12 and window 9099.
TEST_P(LaunchResult, Reads) { EXPECT_EQ(TerminalInterface::ParseLaunchResult(GetParam().text), GetParam().tab); }

// Each refused text departs from the valid form in a single respect, so a failing case points to
// the check that got lost.
INSTANTIATE_TEST_SUITE_P(Cases, LaunchResult, ::testing::Values(
    ResultCase{"Tab", "tab 1 of window id 345", fw::TerminalTabRef{1, 345}},
    ResultCase{"LaterTab", "tab 12 of window id 9099", fw::TerminalTabRef{12, 9099}},
    ResultCase{"Empty", "", std::nullopt},
    ResultCase{"FiveWords", "tab 1 of window id", std::nullopt},
    ResultCase{"SevenWords", "tab 1 of window id 345 x", std::nullopt},
    ResultCase{"Quoted", "\"tab 1 of window id 345\"", std::nullopt},
    ResultCase{"Window", "window id 345", std::nullopt},
    ResultCase{"NotANumber", "tab one of window id 345", std::nullopt},
    ResultCase{"ZeroTab", "tab 0 of window id 345", std::nullopt},
    ResultCase{"LeadingZero", "tab 1 of window id 0345", std::nullopt},
    ResultCase{"TwoBlanks", "tab 1 of window id  345", std::nullopt},
    ResultCase{"OtherWords", "tab 1 in window id 345", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Bounds ----------------------------------------------------------------------------

struct BoundsCase {
    const char* name;
    fw::DictionaryRef session;
    // Null stands for a session that is launched without a group.
    fw::DictionaryRef group;
    std::vector<std::string> bounds;
};

class LaunchBoundsRead : public ::testing::TestWithParam<BoundsCase> {};

// The result is left, top, right and bottom, so width and height are added to the position: 10,
// 20, 600 and 400 give 10, 20, 610 and 420. The group's record is chosen when its XPosition is
// there and not empty. After that choice nothing is taken from the session: a group without
// HPosition gives no bounds.
TEST_P(LaunchBoundsRead, FromTheChosenRecord) {
    EXPECT_EQ(TerminalAccess::LaunchBounds(GetParam().session, GetParam().group), GetParam().bounds);
}

// A function and not a shared record, so each case gets a record of its own. Its right edge is 5 +
// 100 = 105 and its bottom edge 6 + 200 = 206.
const auto kSession = [] {
    return Rec({{"XPosition", "5"}, {"YPosition", "6"}, {"WPosition", "100"}, {"HPosition", "200"}});
};

// Bounds are all or nothing: one missing field, one text that is no integer, or one sum past the
// 64-bit range empties the list. In SumOverflows XPosition is already the largest value, so a
// width of 1 is too much. Accepted texts are written anew as plain numbers, "+007" as "7".
INSTANTIATE_TEST_SUITE_P(Cases, LaunchBoundsRead, ::testing::Values(
    BoundsCase{"Session", kSession(), nullptr, {"5", "6", "105", "206"}},
    BoundsCase{"StoredAsIntegers", Rec({{"XPosition", std::int64_t{5}}, {"YPosition", 6}, {"WPosition", 100},
                                        {"HPosition", std::int64_t{200}}}), nullptr, {"5", "6", "105", "206"}},
    BoundsCase{"Group", kSession(), Rec({{"XPosition", "10"}, {"YPosition", "20"}, {"WPosition", "600"},
                                         {"HPosition", "400"}}), {"10", "20", "610", "420"}},
    BoundsCase{"GroupWithEmptyX", kSession(), Rec({{"XPosition", ""}, {"YPosition", "20"}}), {"5", "6", "105", "206"}},
    BoundsCase{"GroupWithoutX", kSession(), Rec({{"Label", "G"}}), {"5", "6", "105", "206"}},
    BoundsCase{"GroupLackingH", kSession(), Rec({{"XPosition", "10"}, {"YPosition", "20"}, {"WPosition", "600"}}), {}},
    BoundsCase{"SessionLackingH", Rec({{"XPosition", "5"}, {"YPosition", "6"}, {"WPosition", "100"}}), nullptr, {}},
    BoundsCase{"NotAnInteger", Rec({{"XPosition", "5}"}, {"YPosition", "6"}, {"WPosition", "100"}, {"HPosition", "1"}}),
               nullptr, {}},
    BoundsCase{"Formatted", Rec({{"XPosition", "+007"}, {"YPosition", "-6"}, {"WPosition", "10"}, {"HPosition", "6"}}),
               nullptr, {"7", "-6", "17", "0"}},
    BoundsCase{"SumOverflows", Rec({{"XPosition", "9223372036854775807"}, {"YPosition", "0"}, {"WPosition", "1"},
                                    {"HPosition", "1"}}), nullptr, {}},
    BoundsCase{"NoRecord", nullptr, nullptr, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The login timer's reading of a tab ----------------------------------------------------

struct PromptCase {
    const char* name;
    std::string contents;
    std::string command;
    // Whether an earlier look at the tab already saw the command. Without this memory a prompt
    // would go unanswered once the command has scrolled out of the contents.
    bool foundBefore;
    // True when the login name was already typed; a further login prompt then gets no answer,
    // while a password prompt still does.
    bool diduname;
    LoginTimer::Answer answer;
    // The flag as Examine must leave it. It can turn true at a look that answers nothing, so it is
    // checked apart from the answer.
    bool foundAfter;
};

class LoginPromptExamine : public ::testing::TestWithParam<PromptCase> {};

// Examine judges the last line that is not blank, and that line must end in a colon. So "login:
// joe" is an answered prompt, and a password notice above "$ " is ignored. The password also needs
// the command seen, now or before; the login name does not.
TEST_P(LoginPromptExamine, AnswersOnlyTheWaitingPrompt) {
    const auto& c = GetParam();
    // Examine changes the flag through a reference and the case is const, so it works on a copy.
    bool found = c.foundBefore;
    EXPECT_EQ(LoginTimer::Examine(c.contents, c.command, "password", found, c.diduname), c.answer);
    EXPECT_EQ(found, c.foundAfter);
}

using A = LoginTimer::Answer;
const std::string kSsh = "ssh joe@host";

// Two orders matter here. "login password:" contains both words and must get the password, so that
// test comes before the one for the login name. An empty command must never count as seen, since
// an empty text is found in any contents and the password would then be typed at whatever asks for
// one.
INSTANTIATE_TEST_SUITE_P(Cases, LoginPromptExamine, ::testing::Values(
    PromptCase{"PasswordBelowTheCommand", "$ ssh joe@host\njoe@host's password: ", kSsh, false, false, A::Password, true},
    PromptCase{"CaseIgnored", "$ SSH Joe@Host\nPASSWORD:", kSsh, false, false, A::Password, true},
    PromptCase{"TrailingEmptyLines", "$ ssh joe@host\nPassword:\n\n  \n", kSsh, false, false, A::Password, true},
    PromptCase{"SeenAtAnEarlierLook", "Password:", kSsh, true, false, A::Password, true},
    PromptCase{"PasswordBeforeTheCommand", "Password:", kSsh, false, false, A::Nothing, false},
    PromptCase{"BannerAboveTheShellPrompt",
               "$ ssh joe@host\nPermission denied (publickey,password).\n$ ", kSsh, false, false, A::Nothing, true},
    PromptCase{"BannerAboveAnotherPrompt",
               "$ ssh joe@host\nYour password expires soon\nNext: ", kSsh, false, false, A::Nothing, true},
    PromptCase{"CommandLineIsNoPrompt", "$ echo password", "echo password", false, false, A::Nothing, true},
    PromptCase{"CommandBeginningWithLogin", "login-tool --password", "login-tool --password", false, false,
               A::Nothing, true},
    PromptCase{"LoginBeforeTheCommand", "Welcome\nlogin: ", "telnet host", false, false, A::LoginName, false},
    PromptCase{"UsernamePrompt", "$ telnet host\nUsername:", "telnet host", false, false, A::LoginName, true},
    PromptCase{"LoginOnlyOnce", "$ telnet host\nlogin: ", "telnet host", false, true, A::Nothing, true},
    PromptCase{"AnsweredLoginIsNoPrompt", "$ telnet host\nlogin: joe", "telnet host", false, false, A::Nothing, true},
    PromptCase{"PromptEndsInAColon", "$ ssh joe@host\nNotice: password logins are recorded", kSsh, false, false,
               A::Nothing, true},
    PromptCase{"LoginIncorrect", "$ telnet host\nLogin incorrect", "telnet host", false, false, A::Nothing, true},
    PromptCase{"LastLoginIsNoPrompt", "Last login: Mon Jan 1\n$", kSsh, false, false, A::Nothing, false},
    PromptCase{"PasswordTestComesFirst", "$ telnet host\nlogin password:", "telnet host", false, false,
               A::Password, true},
    PromptCase{"PasswordAfterLogin", "$ telnet host\nlogin: joe\nPassword: ", "telnet host", false, true,
               A::Password, true},
    PromptCase{"AnsweredPromptFollowedByOutput", "$ ssh joe@host\nPassword:\nLast login: today\n$ ", kSsh, false,
               false, A::Nothing, true},
    PromptCase{"EmptyCommandIsNeverSeen", "$ \nPassword:", "", false, false, A::Nothing, false},
    PromptCase{"OnlyBlankLines", "\n \n", kSsh, false, false, A::Nothing, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The typed text and the window id stand inside string literals, while the tab stands bare in the
// script and so has to be a number. The comparison is exact, including "tell" in one script and
// "Tell" in the other.
TEST(LoginTimerScripts, AreTheThreeLineForms) {
    EXPECT_EQ(LoginTimer::ContentScript("345", "2"),
              "tell application \"Terminal\"\rget contents of tab 2 of window id \"345\"\rend tell");
    EXPECT_EQ(LoginTimer::TypeScript("p\"w\\", "345", "2"),
              "Tell application \"Terminal\"\rdo script \"p\\\"w\\\\\" in tab 2 of window id \"345\"\rend tell");
    // If the quote in this text were not escaped, the literal would end there and the lines after
    // it would become statements that do not fit together.
    EXPECT_TRUE(fw::AppleScript(LoginTimer::TypeScript("a\"\rend tell\rtell", "1", "1")).IsCompiled());
}

// The property name goes into the script as it is, without quotes; the tests further down ask for
// "name" and "id".
TEST(SettingsSetsScript, IsTheThreeLineForm) {
    EXPECT_EQ(TerminalAccess::SettingsSetsScript("id"),
              "Tell application \"Terminal.app\"\rget id of settings sets\rend tell");
}

// --- Without a Terminal ------------------------------------------------------------------

class TerminalAccessOffline : public ::testing::Test {
protected:
    // Options under which no script reaches a Terminal: the socket lies in a folder that does not
    // exist, and none may be started. Without the second setting, a launch in these tests could
    // bring up a real Terminal.
    static fw::TerminalClientOptions Nowhere() {
        fw::TerminalClientOptions options;
        options.socketPath = "/nonexistent-marquell-folder/marquell-terminal.sock";
        options.startIfNotRunning = false;
        return options;
    }
    // The list is global to the process and some tests count its entries, so each begins with an
    // empty one.
    void SetUp() override { Globals::myTermInfos.clear(); }
    // The functions that tests install refer to local variables of the test body, which are gone
    // by now. They must be dropped here, or a later test could call into them.
    void TearDown() override {
        Globals::myTermInfos.clear();
        TerminalAccess::SetAccessibilityPrompt({});
        TerminalAccess::SetPressTabWait({});
        TerminalAccess::SetTerminalIsRunningCheck({});
    }

    // As a member it is in force from before SetUp until after TearDown, so every script a test
    // runs goes to the unreachable socket.
    testing_support::ScopedScriptOptions options_{Nowhere()};
    testing_support::RecordingErrorSink sink_;
};

// The constructor itself runs the launch, so its outcome can be checked at once. Although a login
// pair is given, no timer is made: without a tab in the result there is nothing to watch.
TEST_F(TerminalAccessOffline, LaunchWithoutUsableResultIsNeverDone) {
    TerminalInterface launch("T", "ls", "", true, {}, TerminalAccess::LoginPair{"joe", "pw"});
    EXPECT_FALSE(launch.Done());
    EXPECT_EQ(launch.ID(), "");
    EXPECT_EQ(launch.myLoginTimer(), nullptr);
    EXPECT_TRUE(sink_.reports.empty()) << "a script that fails raises nothing";
}

// A Terminal seen running whose socket answers nothing (it hangs, or ended
// after the check): the lists are empty. With none running, the Terminal's
// file answers (SettingsSets.WithNoTerminalRunningComeFromItsFileAndNoneIsStarted).
TEST_F(TerminalAccessOffline, SettingsSetsOfAnUnreachableTerminalAreEmpty) {
    // Answering yes sends the queries to the Terminal instead of to its preferences file, and the
    // socket then fails them.
    TerminalAccess::SetTerminalIsRunningCheck([] { return true; });
    EXPECT_TRUE(TerminalAccess::GetTerminalSettingsSetsIDs().empty());
    EXPECT_TRUE(TerminalAccess::GetTerminalSettingsSetsNames().empty());
    const fw::DictionaryRef sets = TerminalAccess::GetTerminalSettingsSets();
    // A failed query gives an empty dictionary and not null.
    ASSERT_NE(sets, nullptr);
    EXPECT_EQ(sets->Count(), 0);
    EXPECT_TRUE(sink_.reports.empty());
}

// Fixes the order inside PressTab: first the wait, then the key press, and the prompt only after
// the key was refused. The prompt is shown once, and the refusal is also returned to the caller.
TEST_F(TerminalAccessOffline, RefusedTabShowsTheAccessibilityPrompt) {
    int waits = 0;
    int prompts = 0;
    TerminalAccess::SetPressTabWait([&] { ++waits; });
    TerminalAccess::SetAccessibilityPrompt([&] {
        EXPECT_EQ(waits, 1) << "the wait comes first";
        ++prompts;
    });
    EXPECT_EQ(TerminalAccess::PressTab(), fw::TerminalKeyDelivery::Refused);
    EXPECT_EQ(prompts, 1);
}

TEST_F(TerminalAccessOffline, DefaultPromptWithoutAScreenIsANotice) {
    // Only the wait is replaced. The prompt is the default one, because TearDown removes any that
    // an earlier test installed.
    TerminalAccess::SetPressTabWait([] {});
    TerminalAccess::PressTab();
    ASSERT_EQ(sink_.notices.size(), 1u);
    EXPECT_NE(sink_.notices[0].find("Command-T"), std::string::npos);
}

// Index 0 opens the window that later indexes add their tabs to. When it fails, TabbedWindowID()
// stays empty, and index 1 has to stop with a notice of its own.
TEST_F(TerminalAccessOffline, TabLaunchWithoutItsWindowOpensNothing) {
    const auto session = Rec({{"Protocol", "Custom Command"}, {"CustomCommand", "ls"}, {"SessionLabel", "Two"}});
    TerminalAccess::LaunchSession(session, 0, nullptr);  // gives no window
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    // A launch that was tried leaves its entry even when it failed. The one with index 1 is given
    // up before that point, so the count stays at 1 below.
    ASSERT_EQ(Globals::myTermInfos.size(), 1u);
    EXPECT_EQ(TerminalAccess::TabbedWindowID(), "");
    // The Terminal that gave no window is told of.
    ASSERT_EQ(sink_.notices.size(), 1u);
    EXPECT_EQ(sink_.notices[0], "\"Two\" was not opened: The Terminal application is not running.");
    TerminalAccess::LaunchSession(session, 1, nullptr);
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    EXPECT_EQ(Globals::myTermInfos.size(), 1u) << "no launch into whatever window is in front";
    ASSERT_EQ(sink_.notices.size(), 2u);
    EXPECT_EQ(sink_.notices[1], "\"Two\" was not opened: the window of its tabbed launch did not open.");
    EXPECT_TRUE(sink_.reports.empty());
}

// Whether the Terminal runs is asked by the launches that open a window
// alone: the answer decides whether the Terminal's own first window is closed.
TEST_F(TerminalAccessOffline, OnlyWindowLaunchesAskWhetherTheTerminalRuns) {
    // Index 0 counts as a window launch even in the tab form, so it asks once. Indexes 1 and 49 go
    // into a window that already exists and have no first window to close.
    struct Case {
        const char* form;
        std::optional<std::int64_t> tabIndex;  // none: the new-window form
        int asked;
    };
    const Case cases[] = {{"new window", std::nullopt, 1}, {"tab form, index 0", 0, 1},
                          {"tab form, index 1", 1, 0}, {"tab form, index 49", 49, 0}};
    for (const Case& c : cases) {
        int asked = 0;
        // The function refers to this round's counter, so it is installed anew in every round.
        TerminalAccess::SetTerminalIsRunningCheck([&] {
            ++asked;
            return true;
        });
        if (c.tabIndex) {
            TerminalInterface launch("T", "ls", "", true, {}, std::nullopt, *c.tabIndex, "345");
        } else {
            TerminalInterface launch("T", "ls", "", true, {}, std::nullopt);
        }
        EXPECT_EQ(asked, c.asked) << c.form;
    }
    EXPECT_TRUE(sink_.reports.empty());
}

// The [filepath] in the command has to be filled by a file choice, which comes before anything is
// launched. A cancelled choice is no error: it leaves neither an entry nor a report.
TEST_F(TerminalAccessOffline, CancelledFileChoiceLaunchesNothing) {
    fw::ScriptedDialogs dialogs;  // no answer queued: the choice is cancelled
    TerminalAccess::LaunchSession(Rec({{"Protocol", "File Drop"}, {"FileDropCommand", "open [filepath]"}}), -1,
                                  nullptr);
    EXPECT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_TRUE(Globals::myTermInfos.empty());
    EXPECT_TRUE(sink_.reports.empty());
}

// Unlike a cancelled choice, a null session counts as an error and reaches the sink with the name
// of the function that met it.
TEST_F(TerminalAccessOffline, MissingRecordIsReported) {
    TerminalAccess::LaunchSession(nullptr, -1, nullptr);
    ASSERT_EQ(sink_.reports.size(), 1u);
    EXPECT_EQ(sink_.reports[0].location, "TerminalAccess.LaunchSession");
}

// A timer whose Terminal is gone stops at its first tick and marks its owner.
TEST_F(TerminalAccessOffline, LoginTimerStopsWhenNoTerminalRuns) {
    // Must exist before the timer, so that the timer runs on this clock and ticks only when the
    // test advances it.
    fw::ScopedVirtualScheduler clock;
    // Made before the check is replaced: a window launch asks whether the Terminal runs too, and
    // would otherwise add to the count of 1 expected below. It is also declared before the timer,
    // which holds a pointer to it and so must be destroyed first.
    TerminalInterface owner("T", "ls", "", true, {}, std::nullopt);
    int asked = 0;
    TerminalAccess::SetTerminalIsRunningCheck([&] {
        ++asked;
        return false;
    });
    LoginTimer timer("345", "1", {"joe", "pw"}, "ls", &owner, "password");
    EXPECT_EQ(timer.Mode(), fw::Timer::ModeMultiple);
    EXPECT_EQ(timer.Period(), 200);
    // AdvanceMs returns how many ticks fell due. With a period of 200 ms, 199 give none and one
    // more gives the first.
    EXPECT_EQ(clock.AdvanceMs(199), 0);
    EXPECT_EQ(clock.AdvanceMs(1), 1);
    // What a tick leads to is checked only once its answer is in; the timer's mode and the owner
    // are not settled before that.
    ASSERT_TRUE(sessions_testing::TickAnswered(timer));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(timer.Mode(), fw::Timer::ModeOff);
    // The mark comes from the timer: the owner's own launch had no usable result, and such a
    // launch is not done by itself.
    EXPECT_TRUE(owner.Done());
    EXPECT_EQ(clock.AdvanceMs(1000), 0) << "a stopped timer never starts again";
}

// A Terminal that runs but does not have the tab: the read fails, which
// counts as an empty tab.
TEST_F(TerminalAccessOffline, LoginTimerStopsWhenTheTabCannotBeRead) {
    fw::ScopedVirtualScheduler clock;
    TerminalInterface owner("T", "ls", "", true, {}, std::nullopt);
    // The tick now gets past the running check and fails at reading the tab, another way to the
    // same end as in the test above.
    TerminalAccess::SetTerminalIsRunningCheck([] { return true; });
    LoginTimer timer("345", "1", {"joe", "pw"}, "ls", &owner, "password");
    clock.AdvanceMs(200);
    ASSERT_TRUE(sessions_testing::TickAnswered(timer));
    EXPECT_EQ(timer.Mode(), fw::Timer::ModeOff);
    EXPECT_TRUE(owner.Done());
    EXPECT_TRUE(sink_.reports.empty());
}

TEST_F(TerminalAccessOffline, LoginTimerRefusesATabThatIsNoNumber) {
    fw::ScopedVirtualScheduler clock;
    TerminalInterface owner("T", "ls", "", true, {}, std::nullopt);
    TerminalAccess::SetTerminalIsRunningCheck([] { return true; });
    // The tab number goes into the scripts without quotes, so this text would add a statement of
    // its own if it were used.
    LoginTimer timer("345", "1 of window 1\rdo script \"x\"", {"joe", "pw"}, "ls", &owner, "password");
    clock.AdvanceMs(200);
    ASSERT_TRUE(sessions_testing::TickAnswered(timer));
    EXPECT_TRUE(owner.Done()) << "no script was made, so the first tick reads nothing and stops";
}


// --- Whether the Terminal runs ----------------------------------------------------------

// Another program whose process is named "Terminal", running for one test.
class ProcessNamedTerminal {
public:
    // The process takes its name from the file, so a copy of sleep called Terminal is enough. The
    // copy throws when the target exists, so each object needs a folder without one. The 300
    // seconds end the process even if the destructor never runs.
    explicit ProcessNamedTerminal(const std::string& folder) {
        const std::string program = folder + "/Terminal";
        std::filesystem::copy_file("/bin/sleep", program);
        process_.start(QString::fromStdString(program), {"300"});
        // The result is not looked at here; the tests assert Running() before they rely on the
        // process.
        process_.waitForStarted(10000);
    }
    // Waits after the kill, so that the process has ended before its QProcess is destroyed and
    // before the test's folder, declared earlier, is removed.
    ~ProcessNamedTerminal() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool Running() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
};

// Asks twice while the same-named process goes on running: first with a socket that nothing
// serves, then with that of a real Terminal. Only the socket differs, so only it can decide the
// answer.
TEST(TerminalIsRunning, MeansOurTerminalAnswersNotThatAProcessHasItsName) {
    testing_support::TempFolder folder;
    ProcessNamedTerminal impostor(folder.Path());
    ASSERT_TRUE(impostor.Running());
    fw::TerminalClientOptions nowhere;
    nowhere.socketPath = folder.Path() + "/marquell-terminal.sock";
    nowhere.startIfNotRunning = false;
    {
        // The inner block ends these options before those of the running Terminal are put in
        // place.
        testing_support::ScopedScriptOptions options(nowhere);
        EXPECT_FALSE(TerminalAccess::TerminalIsRunning()) << "a process named Terminal is not our Terminal";
    }
    testing_support::RunningTerminal terminal;
    ASSERT_TRUE(terminal.Ok());
    testing_support::ScopedScriptOptions options(terminal.ClientOptions());
    EXPECT_TRUE(TerminalAccess::TerminalIsRunning());
}

// With another process named Terminal running and our Terminal not, a launch
// starts the Terminal and closes its own first window: the session's window is
// the only one.
TEST(TerminalIsRunning, ALaunchThatStartsTheTerminalLeavesNoEmptyWindowBehind) {
    testing_support::TempFolder folder;
    ProcessNamedTerminal impostor(folder.Path());
    ASSERT_TRUE(impostor.Running());
    testing_support::StartedTerminalFolder terminalFolder(folder.Path());
    // These options allow a launch to start the Terminal, which the case depends on.
    testing_support::ScopedScriptOptions scoped(terminalFolder.Options());
    testing_support::RecordingErrorSink sink;

    TerminalInterface launch("Solo", "echo solo", "", true, {}, std::nullopt);
    // This client may not start a Terminal, so the process found below can only come from the
    // launch.
    fw::TerminalClient client(terminalFolder.NoStart());
    // Read while the Terminal still serves its socket; the number is needed for EndProcess after
    // it was told to quit.
    const pid_t pid = terminalFolder.ServerPid();
    ASSERT_NE(pid, 0) << "the launch started no Terminal";
    EXPECT_TRUE(launch.Done());
    EXPECT_EQ(client.Windows().size(), 1u) << "the started Terminal's own first window stays behind";
    // An exception from Quit must not leave the test before EndProcess has dealt with the process.
    try {
        client.Quit();
    } catch (const fw::RuntimeException&) {
    }
    testing_support::EndProcess(pid);
    EXPECT_TRUE(sink.reports.empty());
}

// A settings-set query allowed to start the Terminal starts it without a
// window of its own: a launch that follows opens the session's window and
// nothing else, and a Terminal that nothing asks for a window ends by itself.
TEST(SettingsSets, AQueryAllowedToStartTheTerminalStartsItWithoutAWindow) {
    testing_support::StartedTerminalFolder folder;
    testing_support::ScopedScriptOptions scoped(folder.Options());
    testing_support::RecordingErrorSink sink;

    // QuerySettingsSets goes to the Terminal and may start it. The GetTerminalSettingsSets
    // functions differ: with none running they read the preferences file.
    EXPECT_EQ(TerminalAccess::QuerySettingsSets("name").TextList(),
              (std::vector<std::string>{"Basic", "Pro", "Homebrew", "Ocean"}));
    const pid_t pid = folder.ServerPid();
    ASSERT_NE(pid, 0) << "the query started no Terminal";
    fw::TerminalClient client(folder.NoStart());
    EXPECT_TRUE(client.Windows().empty()) << "the settings query showed a window";
    EXPECT_EQ(TerminalAccess::QuerySettingsSets("id").TextList().size(), 4u);
    EXPECT_EQ(folder.ServerPid(), pid) << "one Terminal serves both";

    // The query left a Terminal running, so this launch has no first window to close and just adds
    // its own.
    TerminalInterface launch("Solo", "echo solo", "", true, {}, std::nullopt);
    EXPECT_TRUE(launch.Done());
    EXPECT_EQ(client.Windows().size(), 1u) << "the launch's window alone";
    try {
        client.Quit();
    } catch (const fw::RuntimeException&) {
    }
    testing_support::EndProcess(pid);

    // Asked again with no Terminal running: one starts, shows nothing and
    // ends after its grace period.
    EXPECT_EQ(TerminalAccess::QuerySettingsSets("id").TextList().size(), 4u);
    // A second Terminal, started by the query above after the first was ended. Nothing asks it for
    // a window.
    const pid_t idle = folder.ServerPid();
    ASSERT_NE(idle, 0);
    EXPECT_TRUE(fw::TerminalClient(folder.NoStart()).Windows().empty());
    // Its grace period is ten seconds.
    EXPECT_TRUE(testing_support::WaitFor(
        [&] { return folder.ServerPid() == 0; },
        std::chrono::seconds(10) + testing_support::kPatience))
        << "the windowless Terminal kept running";
    // Reached even when the wait above ran out, so that a Terminal which failed to end by itself
    // does not outlive the test.
    testing_support::EndProcess(idle);
    EXPECT_TRUE(sink.reports.empty());
}

// The launcher's settings-set queries with no Terminal running: the sets of
// the Terminal's preferences file (the built-in ones when it is missing or
// damaged, as the Terminal then uses them, with one notice for a damaged one
// at each query), and no Terminal is started to list them: the options would
// start one, and none serves the socket after each query.
TEST(SettingsSets, WithNoTerminalRunningComeFromItsFileAndNoneIsStarted) {
    testing_support::StartedTerminalFolder folder;
    testing_support::ScopedScriptOptions scoped(folder.Options());
    const std::filesystem::path file = terminal::SettingsStore::DefaultPath().toStdString();
    // Reads in binary mode, so the comparison with the case's contents is byte for byte.
    const auto read = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (const testing_support::SettingsFileCase& c : testing_support::SettingsFileCases()) {
        SCOPED_TRACE(c.name);
        testing_support::PutSettingsFile(file, c);
        // A new sink for each case, so that notices and reports of one file are not counted
        // against the next.
        testing_support::RecordingErrorSink sink;
        // Each query reads the file once: one notice for a damaged one.
        const auto noticed = [&](const char* query) {
            SCOPED_TRACE(query);
            testing_support::ExpectSettingsFileNotices(sink.notices, file, c.damaged);
            sink.notices.clear();
            EXPECT_EQ(folder.ServerPid(), 0) << "a Terminal was started";
        };
        EXPECT_EQ(TerminalAccess::GetTerminalSettingsSetsIDs(), c.ids);
        noticed("ids");
        EXPECT_EQ(TerminalAccess::GetTerminalSettingsSetsNames(), c.names);
        noticed("names");
        const fw::DictionaryRef sets = TerminalAccess::GetTerminalSettingsSets();
        ASSERT_NE(sets, nullptr);
        // Stops the test on a wrong count, since the loop below takes entries by position.
        ASSERT_EQ(sets->Count(), static_cast<std::int64_t>(c.ids.size()));
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            // The id is the key and the name its value, in the order in which the two lists give
            // them.
            EXPECT_EQ(sets->Key(static_cast<std::int64_t>(i)).ToString(), c.ids[i]);
            EXPECT_EQ(sets->ValueAt(static_cast<std::int64_t>(i)).ToString(), c.names[i]);
        }
        noticed("sets");
        // The file must exist afterwards exactly when the case put one there: a query neither
        // creates a missing file nor removes one.
        EXPECT_EQ(std::filesystem::exists(file), c.contents.has_value()) << "the Terminal's file was written";
        if (c.contents) {
            EXPECT_EQ(read(), *c.contents) << "the Terminal's file was changed";
        }
        EXPECT_TRUE(sink.reports.empty());
    }
}

// While a Terminal runs, its answer holds, whatever the preferences file
// where this process looks says (the Terminal read its own at its start).
TEST(SettingsSets, ComeFromTheRunningTerminalOverItsFile) {
    // Set up before the Terminal starts and before the path is asked for, so that the file written
    // below goes into this private place.
    testing_support::PrivateConfigHome config;
    testing_support::RunningTerminal terminal;
    ASSERT_TRUE(terminal.Ok());
    testing_support::ScopedScriptOptions scoped(terminal.ClientOptions());
    testing_support::RecordingErrorSink sink;
    const std::filesystem::path file = terminal::SettingsStore::DefaultPath().toStdString();
    std::filesystem::create_directories(file.parent_path());
    // Written only after the Terminal is up. The stream is a temporary, so the file is flushed and
    // closed when the statement ends, before any query could read it.
    std::ofstream(file) << "{\"settingsSets\":[{\"id\":\"9\",\"name\":\"Elsewhere\",\"fontSize\":12,"
                           "\"foreground\":\"#000\",\"background\":\"#fff\",\"cursor\":\"#888\",\"selection\":\"#ccc\"}]}";
    // The expected lists are asked from the Terminal directly, past the functions under test.
    const std::vector<std::string> ids = terminal.Client().SettingsSetIds();
    const std::vector<std::string> names = terminal.Client().SettingsSetNames();
    // Makes sure that the Terminal did not take up "Elsewhere"; if it had, its answer and the file
    // would agree and the comparisons below would prove nothing.
    ASSERT_EQ(names, (std::vector<std::string>{"Basic", "Pro", "Homebrew", "Ocean"}));
    EXPECT_EQ(TerminalAccess::GetTerminalSettingsSetsIDs(), ids);
    EXPECT_EQ(TerminalAccess::GetTerminalSettingsSetsNames(), names);
    const fw::DictionaryRef sets = TerminalAccess::GetTerminalSettingsSets();
    ASSERT_NE(sets, nullptr);
    ASSERT_EQ(sets->Count(), static_cast<std::int64_t>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(sets->Key(static_cast<std::int64_t>(i)).ToString(), ids[i]);
        EXPECT_EQ(sets->ValueAt(static_cast<std::int64_t>(i)).ToString(), names[i]);
    }
    EXPECT_TRUE(sink.notices.empty());
    EXPECT_TRUE(sink.reports.empty());
}

}  // namespace
