// Who may script the Terminal, and where its socket lives.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "terminal/ScriptServer.h"

namespace {

using terminal::IsPeerAllowed;
using terminal::PeerCredentials;

struct PeerCase {
    const char* name;
    std::optional<PeerCredentials> peer;
    uid_t own;
    bool allowed;
};

class PeerCheck : public ::testing::TestWithParam<PeerCase> {};

TEST_P(PeerCheck, OnlyOurOwnUserMayConnect) {
    EXPECT_EQ(IsPeerAllowed(GetParam().peer, GetParam().own), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PeerCheck,
    ::testing::Values(PeerCase{"SameUser", PeerCredentials{123, 1000, 1000}, 1000, true},
                      PeerCase{"SameUserOtherGroup", PeerCredentials{123, 1000, 0}, 1000, true},
                      PeerCase{"OtherUser", PeerCredentials{123, 1001, 1000}, 1000, false},
                      PeerCase{"RootIsAnotherUser", PeerCredentials{1, 0, 0}, 1000, false},
                      PeerCase{"RootServingRoot", PeerCredentials{1, 0, 0}, 0, true},
                      PeerCase{"UnknownPeer", std::nullopt, 1000, false}),
    [](const ::testing::TestParamInfo<PeerCase>& info) { return std::string(info.param.name); });

TEST(PeerCheck, ReadsTheCredentialsOfAConnectedSocket) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const auto peer = terminal::ReadPeerCredentials(fds[0]);
    ASSERT_TRUE(peer.has_value());
    EXPECT_EQ(peer->uid, getuid());
    EXPECT_EQ(peer->pid, getpid());
    EXPECT_TRUE(IsPeerAllowed(peer, getuid()));
    close(fds[0]);
    close(fds[1]);
    EXPECT_FALSE(terminal::ReadPeerCredentials(-1).has_value());
}

class PrivateDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/marquell-terminal-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::string root_;
};

TEST_F(PrivateDirectory, CreatesMissingFoldersOnlyTheUserCanEnter) {
    const std::string path = root_ + "/a/b";
    terminal::EnsurePrivateDirectory(path, true);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u);
    terminal::EnsurePrivateDirectory(path, true);  // an existing private folder is fine
}

TEST_F(PrivateDirectory, RefusesFoldersOthersCanUseAndLinks) {
    const std::string open = root_ + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    EXPECT_NO_THROW(terminal::EnsurePrivateDirectory(open, false));
    EXPECT_THROW(terminal::EnsurePrivateDirectory(open, true), fw::IOException);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    EXPECT_THROW(terminal::EnsurePrivateDirectory(open, false), fw::IOException);

    const std::string link = root_ + "/link";
    ASSERT_EQ(symlink(root_.c_str(), link.c_str()), 0);
    EXPECT_THROW(terminal::EnsurePrivateDirectory(link, false), fw::IOException);

    const std::string file = root_ + "/file";
    ASSERT_EQ(close(creat(file.c_str(), 0600)), 0);
    EXPECT_THROW(terminal::EnsurePrivateDirectory(file, false), fw::IOException);
    EXPECT_THROW(terminal::EnsurePrivateDirectory("relative/path", false), fw::IOException);
}

}  // namespace
