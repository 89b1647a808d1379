// What a launch hands on of the launcher's open descriptors: the Terminal it
// starts, and every shell in the Terminal's tabs, get their standard input,
// output and error and what they open themselves, nothing of the
// launcher's, read back through /proc/<pid>/fd.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "common/EventLoop.h"
#include "common/Folders.h"
#include "common/RunningTerminal.h"
#include "common/Testing.h"
#include "platform/core/Dictionary.h"
#include "sessions/Globals.h"
#include "sessions/LaunchTesting.h"
#include "sessions/Launcher.h"

namespace {

namespace fs = std::filesystem;
using testing_support::WaitFor;

// The open descriptors of `pid`: number to what it refers to, with
// " (inherited on exec)" after those without close-on-exec.
std::map<int, std::string> OpenDescriptors(pid_t pid) {
    std::map<int, std::string> open;
    const fs::path folder = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        // A descriptor closed since the listing (the process is busy, as a
        // Terminal starting its tab's shell is) is no longer held.
        std::error_code unreadable;
        std::string target = fs::read_symlink(entry.path(), unreadable).string();
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
        if (unreadable || !info) continue;
        std::string key;
        std::string flags;
        while (info >> key >> flags) {
            if (key == "flags:") break;
        }
        // The same once it is read: the kernel writes a descriptor's flags as
        // they are read, and has none for one closed since.
        if (key != "flags:") continue;
        constexpr unsigned long kCloseOnExec = 02000000;  // O_CLOEXEC as fdinfo's octal flags show it
        if ((std::strtoul(flags.c_str(), nullptr, 8) & kCloseOnExec) == 0) target += " (inherited on exec)";
        open[fd] = target;
    }
    return open;
}

std::string Listed(const std::map<int, std::string>& open) {
    std::string text;
    for (const auto& [fd, target] : open) text += "\n  " + std::to_string(fd) + " -> " + target;
    return text;
}

// Descriptors of the launcher's own that a child must not get: a file of a
// private folder and both ends of a pipe, none of them close-on-exec (as a
// shell's `exec 7>lock`, or a library that made its descriptor without the
// flag, leaves them).
class ExtraDescriptors {
public:
    ExtraDescriptors() {
        file_ = ::open((folder_.Path() + "/held-by-the-launcher").c_str(), O_WRONLY | O_CREAT, 0600);
        if (::pipe(pipe_) != 0) pipe_[0] = pipe_[1] = -1;
    }
    ~ExtraDescriptors() {
        for (const int fd : {file_, pipe_[0], pipe_[1]}) {
            if (fd >= 0) ::close(fd);
        }
    }
    ExtraDescriptors(const ExtraDescriptors&) = delete;
    ExtraDescriptors& operator=(const ExtraDescriptors&) = delete;

    bool Ok() const { return file_ >= 0 && pipe_[0] >= 0; }
    // Whether `open` holds one of them.
    std::string FoundIn(const std::map<int, std::string>& open) const {
        const std::string pipe = fs::read_symlink("/proc/self/fd/" + std::to_string(pipe_[1])).string();
        for (const auto& [fd, target] : open) {
            if (target.find("held-by-the-launcher") != std::string::npos || target.rfind(pipe, 0) == 0) {
                return std::to_string(fd) + " -> " + target;
            }
        }
        return {};
    }

private:
    testing_support::TempFolder folder_;
    int file_ = -1;
    int pipe_[2] = {-1, -1};
};

fw::DictionaryRef Custom(const std::string& label, const std::string& command) {
    auto record = std::make_shared<fw::Dictionary>();
    record->Set(std::string(Globals::Keys::SessionLabel), label);
    record->Set(std::string(Globals::Keys::Protocol), "Custom Command");
    record->Set(std::string(Globals::Keys::CustomCommand), command);
    return record;
}

// The process id the shell of a launched session wrote into `file`.
pid_t ShellPid(const std::string& file) {
    pid_t pid = 0;
    WaitFor([&] {
        std::ifstream in(file);
        return static_cast<bool>(in >> pid);
    });
    return pid;
}

// What a descriptor refers to, without the note on close-on-exec.
std::string Target(const std::string& listed) { return listed.substr(0, listed.find(" (")); }

// The shell's descriptors: its terminal on 0-2, and, of those it opened
// itself, only its terminal again (dash keeps /dev/tty for job control).
void ExpectOnlyItsTerminal(pid_t shell, const ExtraDescriptors& extra) {
    const auto open = OpenDescriptors(shell);
    ASSERT_TRUE(open.count(0) && open.count(1) && open.count(2)) << Listed(open);
    const std::string terminal = Target(open.at(0));
    EXPECT_EQ(terminal.rfind("/dev/pts/", 0), 0u) << Listed(open);
    EXPECT_EQ(extra.FoundIn(open), "") << "the shell holds a descriptor of the launcher's:" << Listed(open);
    for (const auto& [fd, target] : open) {
        EXPECT_TRUE(Target(target) == terminal || Target(target) == "/dev/tty")
            << "the shell holds descriptor " << fd << ", not its terminal:" << Listed(open);
    }
}

class LaunchDescriptors : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(extra.Ok());
        Globals::myTermInfos.clear();
    }
    void TearDown() override {
        Globals::myTermInfos.clear();
        for (const auto& report : sink.reports) ADD_FAILURE() << report.location << ": " << report.message;
    }

    ExtraDescriptors extra;
    testing_support::RecordingErrorSink sink;
};

// The Terminal a launch starts gets none of the launcher's descriptors, and
// every descriptor it holds itself is close-on-exec; the shell of the
// launched session holds its terminal alone.
TEST_F(LaunchDescriptors, TheTerminalALaunchStartsAndTheShellInItsTabGetNothingOfTheLaunchers) {
    testing_support::StartedTerminalFolder folder;
    testing_support::ScopedScriptOptions options(folder.Options());
    const std::string pidFile = folder.Options().socketPath + ".shell";
    TerminalAccess::LaunchSession(Custom("Descriptors", "echo $$ > " + pidFile), -1, nullptr);
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    const pid_t terminal = folder.ServerPid();
    ASSERT_NE(terminal, 0) << "the launch started no Terminal";

    const auto open = OpenDescriptors(terminal);
    EXPECT_EQ(extra.FoundIn(open), "") << "the Terminal holds a descriptor of the launcher's:" << Listed(open);
    for (const auto& [fd, target] : open) {
        if (fd > 2) {
            EXPECT_EQ(target.find(" (inherited on exec)"), std::string::npos) << fd << Listed(open);
        }
    }
    const pid_t shell = ShellPid(pidFile);
    ASSERT_NE(shell, 0) << "the session's shell did not say who it is";
    ExpectOnlyItsTerminal(shell, extra);
    EXPECT_TRUE(sink.notices.empty());
}

// A Terminal that holds descriptors it should not (here those its own start
// handed it: QProcess keeps what is not close-on-exec) gives none of them
// to the shells of its tabs.
TEST_F(LaunchDescriptors, AShellGetsNoneOfTheTerminalsDescriptors) {
    testing_support::RunningTerminal terminal;
    ASSERT_TRUE(terminal.Ok()) << "the Terminal did not start";
    testing_support::ScopedScriptOptions options(terminal.ClientOptions());
    ASSERT_NE(extra.FoundIn(OpenDescriptors(static_cast<pid_t>(terminal.Pid()))), "")
        << "the Terminal was to start with the extra descriptors";
    const std::string pidFile = terminal.Folder() + "/shell.pid";
    TerminalAccess::LaunchSession(Custom("Descriptors", "echo $$ > " + pidFile), -1, nullptr);
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    const pid_t shell = ShellPid(pidFile);
    ASSERT_NE(shell, 0) << "the session's shell did not say who it is";
    ExpectOnlyItsTerminal(shell, extra);
    EXPECT_TRUE(terminal.Quit());
    EXPECT_TRUE(sink.notices.empty());
}

}  // namespace
