// The shell's pseudo-terminal on its own, with a small script as the shell.

#include <gtest/gtest.h>

#include <fstream>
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

}  // namespace
