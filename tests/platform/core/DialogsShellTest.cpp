/*
 * Checks the three ways the program reaches outside itself: dialogs, links and child processes.
 * Code asks through fw::CurrentDialogs, fw::ShowURL and fw::Shell, and a scripted or recording
 * object takes over the requests simply by being constructed, then gives way when it is destroyed.
 * The dialog and link tests open nothing on screen. Several shell tests do run real programs such
 * as echo, cat, sleep and /bin/sh, so they need a Unix-like system.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <string>
#include <vector>

#include "platform/core/Dialogs.h"
#include "platform/core/Errors.h"
#include "platform/widgets/QtDialogs.h"
#include "common/Folders.h"
#include "common/Testing.h"
#include "platform/core/Shell.h"

namespace {

// ------------------------------------------------------------------ dialogs

TEST(Dialogs, WithoutDefaultRequestsGiveANoticeAndCountAsCancelled) {
    // Hands back the default it replaces, which is kept so that the end of the test can restore it
    // for the tests that follow.
    fw::Dialogs* previous = fw::SetDefaultDialogs(nullptr);
    testing_support::RecordingErrorSink sink;
    fw::OpenDialogOptions open;
    open.title = "Choose a target for scp";
    EXPECT_TRUE(fw::CurrentDialogs().ChooseOpen(open).empty());
    // Even a request with no title or prompt gives a notice; it is the second of the three counted
    // below.
    EXPECT_EQ(fw::CurrentDialogs().ChooseSave({}), std::nullopt);
    fw::MessageOptions message;
    message.message = "Terminal did not answer.";
    EXPECT_EQ(fw::CurrentDialogs().ShowMessage(message), fw::MessageButton::Cancel);
    ASSERT_EQ(sink.notices.size(), 3u);
    EXPECT_NE(sink.notices[0].find("Choose a target for scp"), std::string::npos);
    EXPECT_EQ(sink.notices[2], "Terminal did not answer.");

    fw::SetDefaultDialogs(&fw::QtDialogs::Shared());
    EXPECT_EQ(&fw::CurrentDialogs(), &fw::QtDialogs::Shared());
    {
        fw::ScriptedDialogs scripted;
        // A living script goes before the default, and its end at the brace below uncovers the
        // default again.
        EXPECT_EQ(&fw::CurrentDialogs(), &scripted);
    }
    EXPECT_EQ(&fw::CurrentDialogs(), &fw::QtDialogs::Shared());
    fw::SetDefaultDialogs(previous);
}

TEST(ScriptedDialogs, AnswerFromTheScriptAndRecordTheRequests) {
    fw::ScriptedDialogs dialogs;
    EXPECT_EQ(&fw::CurrentDialogs(), &dialogs);
    // The answers are queued before anything is asked, and each one serves a single request.
    dialogs.AnswerOpen({"/home/u/bookmarks.xml"});
    dialogs.AnswerSave(std::string("/home/u/Sessions.mq3"));
    dialogs.AnswerMessage(fw::MessageButton::Alternate);

    fw::OpenDialogOptions open;
    open.prompt = "Choose the old preferences";
    open.mode = fw::OpenDialogOptions::Mode::FileOrFolder;
    open.filters = {{"Property lists", {"*.plist", "*.xml"}}};
    EXPECT_EQ(fw::CurrentDialogs().ChooseOpen(open), (std::vector<std::string>{"/home/u/bookmarks.xml"}));

    fw::SaveDialogOptions save;
    save.initialFolder = "/home/u";
    save.suggestedName = "Sessions.mq3";
    EXPECT_EQ(fw::CurrentDialogs().ChooseSave(save), std::optional<std::string>("/home/u/Sessions.mq3"));

    fw::MessageOptions message;
    message.message = "Delete the group?";
    message.cancelCaption = "Cancel";
    message.alternateCaption = "Don't Delete";
    EXPECT_EQ(fw::CurrentDialogs().ShowMessage(message), fw::MessageButton::Alternate);
    // Nothing queued: cancelled.
    EXPECT_EQ(fw::CurrentDialogs().ShowMessage(message), fw::MessageButton::Cancel);
    // An unanswered save comes back as no path, just as when a user cancels.
    EXPECT_EQ(fw::CurrentDialogs().ChooseSave(save), std::nullopt);

    const auto& requests = dialogs.Requests();
    // Three answered requests and two cancelled ones: a request is recorded whether or not an
    // answer was waiting.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].kind, fw::ScriptedDialogs::Request::Kind::Open);
    EXPECT_EQ(requests[0].open.mode, fw::OpenDialogOptions::Mode::FileOrFolder);
    EXPECT_EQ(requests[0].open.filters.at(0).patterns.at(1), "*.xml");
    EXPECT_EQ(requests[1].save.suggestedName, "Sessions.mq3");
    EXPECT_EQ(requests[2].message.alternateCaption, "Don't Delete");
}

// Each script puts back what was current when it was made, so nested ones must end in reverse
// order, as scopes make them do.
TEST(ScriptedDialogs, InstallNestedAndRestore) {
    fw::Dialogs* before = &fw::CurrentDialogs();
    {
        fw::ScriptedDialogs outer;
        {
            fw::ScriptedDialogs inner;
            EXPECT_EQ(&fw::CurrentDialogs(), &inner);
        }
        EXPECT_EQ(&fw::CurrentDialogs(), &outer);
    }
    EXPECT_EQ(&fw::CurrentDialogs(), before);
}

TEST(Links, TheRecordingOpenerKeepsTheLinks) {
    fw::RecordingLinkOpener links;
    EXPECT_TRUE(fw::ShowURL("mailto:support@example.com?subject=Marquell%203%20Support"));
    // This is what ShowURL returns from here on; the link is recorded even when opening it counts
    // as failed.
    links.result = false;
    EXPECT_FALSE(fw::ShowURL("https://example.com"));
    EXPECT_EQ(links.links, (std::vector<std::string>{"mailto:support@example.com?subject=Marquell%203%20Support",
                                                     "https://example.com"}));
}

// ------------------------------------------------------------------ shell

TEST(Shell, AnArgumentVectorReachesTheProgramUninterpreted) {
    testing_support::TempFolder dir;
    ASSERT_FALSE(dir.Path().empty());
    fw::ShellOptions options;
    options.workingDirectory = dir.Path();
    // No shell stands between, so the substitution, the semicolon and the star stay plain text and
    // echo only joins its arguments with spaces. The working directory is a fresh folder, where x
    // or y would turn up if a touch had run.
    const fw::ShellResult result = fw::Shell::Execute({"echo", "$(touch x)", "a b; touch y", "*"}, options);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "$(touch x) a b; touch y *\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
    EXPECT_FALSE(std::filesystem::exists(dir / "y"));
}

TEST(Shell, ExitCodesOutputsAndInput) {
    const fw::ShellResult failed = fw::Shell::ExecuteShellCommand("echo out; echo err >&2; exit 3");
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_EQ(failed.output, "out\n");
    EXPECT_EQ(failed.errorOutput, "err\n");
    fw::ShellOptions input;
    // The two escaped bytes are one UTF-8 letter and have to pass through unchanged. cat reads
    // until its input ends, so the input must also be closed after the text.
    input.input = "typed \xC3\xA9\n";
    EXPECT_EQ(fw::Shell::Execute({"cat"}, input).output, "typed \xC3\xA9\n");
    const fw::ShellResult missing = fw::Shell::Execute({"/no/such/program"});
    EXPECT_FALSE(missing.started);
    // A program that never started and one stopped by the timeout below both report -1; the
    // started and timedOut flags tell them apart.
    EXPECT_EQ(missing.exitCode, -1);
    // An empty vector names no program, which is a caller's mistake and so throws instead of
    // giving a result.
    EXPECT_THROW(fw::Shell::Execute({}), fw::InvalidArgumentException);
    fw::ShellOptions quick;
    quick.timeoutMs = 50;
    const fw::ShellResult slow = fw::Shell::Execute({"sleep", "5"}, quick);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_EQ(slow.exitCode, -1);
}

TEST(Shell, QuoteMakesOneLiteralWord) {
    // The texts hold what a shell would act on: both kinds of quotes, a variable, backquotes, a
    // backslash, separators and a line break. printf %s adds no newline, so the output must equal
    // the text exactly.
    for (const std::string text : {"it's $HOME", "a\"b`c`\\d", "", "semi; colon && more", "new\nline"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fw::Shell::ExecuteShellCommand("printf %s " + fw::Shell::Quote(text)).output, text);
    }
}

TEST(Shell, TheScriptedRunnerRecordsAndAnswers) {
    fw::ScriptedShellRunner shell;
    shell.Answer({0, "ok", "", true, false});
    EXPECT_EQ(fw::Shell::ExecuteShellCommand("test -f /usr/local/bin/telnet && echo \"ok\"").output, "ok");
    // The queued answer was used up by the first call. This function works out the answers to both
    // later calls from their arguments.
    shell.AnswerWith([](const std::vector<std::string>& argv) {
        return fw::ShellResult{1, argv.back(), "", true, false};
    });
    EXPECT_EQ(fw::Shell::Execute({"man", "ls"}).output, "ls");
    EXPECT_EQ(fw::Shell::Execute({"man", "cp"}).exitCode, 1);
    ASSERT_EQ(shell.Calls().size(), 3u);
    // A shell command is run as /bin/sh -c with the whole command as one argument, so a script
    // that looks at argv sees three elements.
    EXPECT_EQ(shell.Calls()[0].argv,
              (std::vector<std::string>{"/bin/sh", "-c", "test -f /usr/local/bin/telnet && echo \"ok\""}));
    EXPECT_EQ(shell.Calls()[2].argv, (std::vector<std::string>{"man", "cp"}));
}

}  // namespace
