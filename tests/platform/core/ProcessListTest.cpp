// The process list: whose a process is, and a process made non-dumpable.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/ProcessList.h"
#include "common/RunningTerminal.h"

namespace {

// A process that is not dumpable has its /proc folder owned by root; its
// owner is the effective user in its status file.
TEST(ProcessOwner, IsReadFromTheStatusFileBeforeTheFolderOwner) {
    testing_support::TempFolder root;
    const auto add = [&](const std::string& pid, uid_t effective) {
        const std::string folder = root.Path() + "/" + pid;
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/comm") << "Terminal\n";
        std::ofstream(folder + "/stat") << pid << " (Terminal) S 1 1 1";
        std::ofstream(folder + "/status") << "Name:\tTerminal\nUmask:\t0022\nState:\tS (sleeping)\nUid:\t"
                                          << ::getuid() << "\t" << effective << "\t" << effective << "\t"
                                          << effective << "\n";
    };
    add("30", ::getuid() + 1);
    EXPECT_FALSE(fw::IsProcessRunning("Terminal", root.Path())) << "another effective user's process is not ours";
    add("31", ::getuid());
    if (::getuid() == 0) {
        ASSERT_EQ(::chown((root.Path() + "/31").c_str(), 4242, 4242), 0);
    }
    const auto processes = fw::RunningProcesses(root.Path());
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_EQ(processes[0].pid, 31);
}

TEST(ProcessOwner, MakingAProcessNonDumpableHoldsForIt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        fw::MakeProcessNonDumpable();
        ::_exit(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
