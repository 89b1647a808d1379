// The shell's pseudo-terminal on its own, with a small script as the shell.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "common/EventLoop.h"
#include "common/Folders.h"
#include "terminal/Pty.h"

namespace {

using testing_support::TempFolder;
using testing_support::WaitFor;

// Input written before the shell has printed anything shows after its prompt
// (not echoed ahead of it), and a shell that prints nothing still gets it.
TEST(PtyProcess, InputWrittenBeforeTheShellSpeaksFollowsItsFirstOutput) {
    const TempFolder folder;
    struct Case {
        const char* shell;
        const char* shown;
    };
    for (const Case& c : {Case{"sleep 0.3; printf 'PROMPT> '; read line; echo \"got $line\"\n", "PROMPT> hello"},
                          Case{"read line; echo \"got $line\"\n", "got hello"}}) {
        const std::string path = folder.Path() + "/shell";
        std::ofstream(path) << "#!/bin/sh\n" << c.shell;
        ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
        terminal::PtyProcess pty;
        std::string output;
        pty.onData = [&](std::string_view bytes) { output += bytes; };
        pty.Start(path, 24, 80);
        pty.Write("hello\r");
        ASSERT_TRUE(WaitFor([&] { return output.find("got hello") != std::string::npos; })) << output;
        EXPECT_NE(output.find(c.shown), std::string::npos) << output;
    }
}

// Output read while no handler takes it (a shell started before the view
// that shows it) is handed to the handler TakeOutput sets, at once and ahead
// of what comes later: from a shell still running (its first line read
// before its typed input was let through) and from one that ended before
// the handler came, whose end is still reported once.
TEST(PtyProcess, OutputReadBeforeItsHandlerIsHandedToItFirstAndInOrder) {
    const TempFolder folder;
    const std::string marker = folder.Path() + "/read";
    const std::string running = folder.Path() + "/running";
    std::ofstream(running) << "#!/bin/sh\nprintf 'one\\n'\nread first\n: > " << marker
                           << "\nread second\nprintf 'two %s %s\\n' \"$first\" \"$second\"\n";
    const std::string ended = folder.Path() + "/ended";
    std::ofstream(ended) << "#!/bin/sh\nprintf 'one\\n'\nprintf 'last\\n'\n";
    for (const std::string& path : {running, ended}) ASSERT_EQ(::chmod(path.c_str(), 0700), 0);

    {
        SCOPED_TRACE("running");
        terminal::PtyProcess pty;
        pty.Start(running, 24, 80);
        pty.Write("a\r");  // let through once the shell's first line is read
        ASSERT_TRUE(WaitFor([&] { return std::ifstream(marker).good(); })) << "the shell read its first line";
        std::string output;
        pty.TakeOutput([&](std::string_view bytes) { output += bytes; });
        EXPECT_TRUE(output.starts_with("one\r\n")) << "handed at once: " << output;
        pty.Write("b\r");
        ASSERT_TRUE(WaitFor([&] { return output.find("two") != std::string::npos; })) << output;
        EXPECT_TRUE(WaitFor([&] { return output == "one\r\na\r\nb\r\ntwo a b\r\n"; })) << output;
    }
    {
        SCOPED_TRACE("ended");
        terminal::PtyProcess pty;
        int finished = 0;
        pty.onFinished = [&] { ++finished; };
        pty.Start(ended, 24, 80);
        ASSERT_TRUE(WaitFor([&] { return !pty.Running(); })) << "the shell ended";
        EXPECT_EQ(finished, 1);
        std::string output;
        pty.TakeOutput([&](std::string_view bytes) { output += bytes; });
        EXPECT_EQ(output, "one\r\nlast\r\n");
        std::string again;
        pty.TakeOutput([&](std::string_view bytes) { again += bytes; });
        EXPECT_EQ(again, "") << "handed once";
        EXPECT_EQ(finished, 1);
    }
}

// The shell's process is started in the background: Start returns before it
// exists, input typed meanwhile waits for it (above), and a session hung up
// while its shell is still starting leaves no shell behind (the shell either
// never starts, its pty being gone, or is hung up and reaped once it is
// there). The shells here ignore the hang-up signal, so they end only when
// the reaper kills them.
TEST(PtyProcess, StartsTheShellInTheBackgroundAndLeavesNoShellBehind) {
    const TempFolder folder;
    const auto ShellGone = [](const std::string& pidFile) {
        pid_t pid = 0;
        std::ifstream(pidFile) >> pid;
        return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
    };
    std::string early;
    for (const bool hangUpWhileStarting : {true, false}) {
        SCOPED_TRACE(hangUpWhileStarting ? "hung up while starting" : "hung up once started");
        const std::string pidFile = folder.Path() + (hangUpWhileStarting ? "/early.pid" : "/late.pid");
        if (hangUpWhileStarting) early = pidFile;
        const std::string path = folder.Path() + (hangUpWhileStarting ? "/early" : "/late");
        std::ofstream(path) << "#!/bin/sh\ntrap '' HUP\necho $$ > " << pidFile << ".tmp\nmv " << pidFile << ".tmp "
                            << pidFile << "\nexec sleep 60\n";
        ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
        auto pty = std::make_unique<terminal::PtyProcess>();
        pty->Start(path, 24, 80);
        EXPECT_EQ(pty->Pid(), 0) << "Start does not wait for the shell's process";
        EXPECT_TRUE(pty->Running());
        if (!hangUpWhileStarting) {
            ASSERT_TRUE(WaitFor([&] { return pty->Pid() > 0; }));
            ASSERT_TRUE(WaitFor([&] { return std::ifstream(pidFile).good(); })) << "the shell ran";
        }
        pty.reset();
        if (!hangUpWhileStarting) {
            EXPECT_TRUE(WaitFor([&] { return ShellGone(pidFile); }, std::chrono::seconds(15)))
                << "the shell was killed and reaped";
        }
    }
    // By now the early start has long come to an end one way or the other.
    if (std::ifstream(early).good()) {
        EXPECT_TRUE(WaitFor([&] { return ShellGone(early); }, std::chrono::seconds(15)))
            << "the shell started after its session was hung up was killed and reaped";
    }
}

}  // namespace
