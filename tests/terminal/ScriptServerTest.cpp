// Who may script the Terminal, where its socket lives, and how the server
// shares itself between clients.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/Testing.h"
#include "common/RunningTerminal.h"
#include "terminal/ScriptServer.h"
#include "common/EventLoop.h"
#include "common/Folders.h"

namespace {

using testing_support::WaitFor;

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
    testing_support::TempFolder folder_{"terminal-test"};
    const std::string root_ = folder_.Path();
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

// --- The client checks the server before it sends anything ---------------------------

// A listening socket that records whether anyone connected and what was sent.
class BareListener {
public:
    explicit BareListener(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        ok_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 8) == 0;
    }
    ~BareListener() { ::close(fd_); }
    bool Ok() const { return ok_; }
    // The bytes every waiting connection sent so far.
    std::string Received() {
        std::string all;
        for (;;) {
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (c < 0) break;
            char buffer[4096];
            ssize_t n;
            while ((n = ::recv(c, buffer, sizeof buffer, 0)) > 0) all.append(buffer, static_cast<std::size_t>(n));
            ::close(c);
        }
        return all;
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

struct UnsafeFolderCase {
    const char* name;
    mode_t mode;
    bool throughLink;
};

class UnsafeSocketFolder : public ::testing::TestWithParam<UnsafeFolderCase> {};

TEST_P(UnsafeSocketFolder, ClientRefusesWithANoticeAndSendsNothing) {
    testing_support::TempFolder root;
    const std::string real = root.Path() + "/real";
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(real.c_str(), GetParam().mode), 0);
    BareListener listener(real + "/marquell-terminal.sock");
    ASSERT_TRUE(listener.Ok());
    std::string folder = real;
    if (GetParam().throughLink) {
        folder = root.Path() + "/link";
        ASSERT_EQ(::symlink(real.c_str(), folder.c_str()), 0);
    }

    testing_support::RecordingErrorSink sink;
    fw::TerminalClientOptions options;
    options.socketPath = folder + "/marquell-terminal.sock";
    options.startIfNotRunning = false;
    options.replyTimeout = std::chrono::milliseconds(300);
    fw::TerminalClient client(options);
    EXPECT_FALSE(client.IsServing());
    EXPECT_THROW(client.DoScript("echo hunter2"), fw::TerminalUnavailableException);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(listener.Received(), "") << "nothing reaches a server behind an unsafe folder";
    ASSERT_FALSE(sink.notices.empty());
    EXPECT_NE(sink.notices.front().find(folder), std::string::npos) << sink.notices.front();
    EXPECT_TRUE(sink.reports.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UnsafeSocketFolder,
                         ::testing::Values(UnsafeFolderCase{"OpenToOthers", 0755, false},
                                           UnsafeFolderCase{"OpenToTheGroup", 0750, false},
                                           UnsafeFolderCase{"WritableByAll", 0777, false},
                                           UnsafeFolderCase{"SymbolicLink", 0700, true}),
                         [](const ::testing::TestParamInfo<UnsafeFolderCase>& info) {
                             return std::string(info.param.name);
                         });

struct PeerUidCase {
    const char* name;
    std::optional<uid_t> peer;
    uid_t own;
    bool trusted;
};

class ServerPeerCheck : public ::testing::TestWithParam<PeerUidCase> {};

TEST_P(ServerPeerCheck, OnlyAServerOfOurOwnUserIsTrusted) {
    EXPECT_EQ(fw::IsTerminalPeerTrusted(GetParam().peer, GetParam().own), GetParam().trusted);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerPeerCheck,
                         ::testing::Values(PeerUidCase{"SameUser", 1000, 1000, true},
                                           PeerUidCase{"OtherUser", 1001, 1000, false},
                                           PeerUidCase{"RootServingAUser", 0, 1000, false},
                                           PeerUidCase{"RootServingRoot", 0, 0, true},
                                           PeerUidCase{"Unknown", std::nullopt, 1000, false}),
                         [](const ::testing::TestParamInfo<PeerUidCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(SocketFallback, WithoutARuntimeFolderTheServerMakesAPrivateOneInTheCache) {
    testing_support::TempFolder root;
    testing_support::EnvironmentOverride environment;
    environment.Set("XDG_RUNTIME_DIR", "");
    environment.Set("XDG_CACHE_HOME", root.Path() + "/cache");
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string path = fw::TerminalSocketPath();
    EXPECT_EQ(path, root.Path() + "/cache/marquell-terminal/marquell-terminal.sock");
    const mode_t old = ::umask(0);
    terminal::ScriptServer server([](const fw::TerminalRequest&) { return fw::TerminalReply::Success(); });
    server.Listen(path);
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::lstat((root.Path() + "/cache/marquell-terminal").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());
}

// --- Sharing the server between clients ------------------------------------------------

using Clock = std::chrono::steady_clock;

// A non-blocking client of an in-process server; the test turns the event loop.
class LoopClient {
public:
    explicit LoopClient(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~LoopClient() { ::close(fd_); }
    LoopClient(const LoopClient&) = delete;
    LoopClient& operator=(const LoopClient&) = delete;
    bool Connected() const { return connected_; }

    bool Send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Reads what is there (never waits); false once the server closed the connection.
    bool Pump() {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                reader_.Append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0) closed_ = true;
            break;
        }
        std::string payload;
        while (reader_.Next(payload) == fw::TerminalFrameReader::Status::Frame) {
            replies_.push_back(fw::DecodeTerminalReply(payload));
        }
        return !closed_;
    }
    const std::vector<fw::TerminalReply>& Replies() const { return replies_; }
    bool Closed() const { return closed_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    fw::TerminalFrameReader reader_{fw::kTerminalMaxReplyBytes};
    std::vector<fw::TerminalReply> replies_;
};

std::string WindowRequest(std::int64_t number) {
    fw::TerminalRequest r;
    r.verb = fw::TerminalVerb::Get;
    r.target = fw::TerminalSpecifier::Window(number);
    r.property = fw::TerminalProperty::Id;
    return fw::EncodeTerminalFrame(fw::EncodeTerminalRequest(r));
}

std::string ChainedWindowRequest(std::int64_t number) {
    fw::TerminalRequest r;
    r.verb = fw::TerminalVerb::Get;
    r.target = fw::TerminalSpecifier::Window(number);
    r.property = fw::TerminalProperty::Id;
    r.afterSuccess = true;
    return fw::EncodeTerminalFrame(fw::EncodeTerminalRequest(r));
}

class ServerSharing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        server_ = std::make_unique<terminal::ScriptServer>([this](const fw::TerminalRequest& request) {
            handled_.push_back(request.target.number);
            if (request.target.number < 1000) {
                return fw::TerminalReply::Success(fw::TerminalValue::Text(std::string(std::size_t{1} << 18, 'x')));
            }
            return fw::TerminalReply::Success(fw::TerminalValue::Integer(request.target.number));
        });
        server_->Listen(Path());
    }
    std::string Path() const { return folder_.Path() + "/marquell-terminal.sock"; }

    testing_support::TempFolder folder_;
    std::vector<std::int64_t> handled_;
    std::unique_ptr<terminal::ScriptServer> server_;
};

TEST_F(ServerSharing, APipeliningClientThatNeverReadsNeitherStallsOthersNorQueuesWithoutBound) {
    constexpr int kRequests = 40;
    LoopClient flooder(Path());
    ASSERT_TRUE(flooder.Connected());
    std::string burst;
    for (int i = 1; i <= kRequests; ++i) burst += WindowRequest(i);
    ASSERT_TRUE(flooder.Send(burst));
    ASSERT_TRUE(WaitFor([&] { return !handled_.empty(); }));

    // The flooder may have been served up to its queue's bound before the
    // other client came; once it has come, it waits for at most one turn of
    // the flooder's while its connection is taken and one while it is read.
    LoopClient other(Path());
    ASSERT_TRUE(other.Connected());
    ASSERT_TRUE(other.Send(WindowRequest(5000)));
    const auto servedBefore = static_cast<std::ptrdiff_t>(handled_.size());
    ASSERT_TRUE(WaitFor([&] { return other.Pump() && !other.Replies().empty(); }));
    EXPECT_EQ(other.Replies().front().value, fw::TerminalValue::Integer(5000));
    const auto waited = std::find(handled_.begin(), handled_.end(), 5000) - handled_.begin() - servedBefore;
    EXPECT_LE(waited, 2) << "the other client waited for " << waited << " of the flooder's requests";

    // While the flooder reads nothing, only a bounded number of its replies
    // is made: the server stops making them (none new over five looks).
    std::size_t made = 0;
    int stillLooks = 0;
    ASSERT_TRUE(WaitFor([&] {
        stillLooks = handled_.size() == made ? stillLooks + 1 : 0;
        made = handled_.size();
        return stillLooks >= 5;
    }));
    EXPECT_LE(handled_.size(), 20u) << "replies are queued without bound";

    // Once it reads, it is served to the end (10 MB of replies: a generous
    // bound for a loaded machine, not a speed check).
    ASSERT_TRUE(WaitFor([&] { return !flooder.Pump() || flooder.Replies().size() == kRequests; },
                          std::chrono::seconds(120)));
    EXPECT_EQ(flooder.Replies().size(), static_cast<std::size_t>(kRequests));
}

// A request and the requests chained to it are one exchange, served in one
// turn (up to the bound), before the other clients' turns; a request that is
// not chained waits for the next turn.
TEST_F(ServerSharing, AChainedExchangeIsServedInOneTurnUpToItsBound) {
    constexpr int kChained = static_cast<int>(terminal::ScriptServer::kMaxChainedPerTurn) + 4;
    LoopClient chaining(Path());
    LoopClient other(Path());
    ASSERT_TRUE(chaining.Connected() && other.Connected());
    std::string burst = WindowRequest(1000);
    for (int i = 1; i < kChained; ++i) burst += ChainedWindowRequest(1000 + i);
    burst += WindowRequest(2000);  // not chained: an exchange of its own
    ASSERT_TRUE(chaining.Send(burst));
    ASSERT_TRUE(other.Send(WindowRequest(5000)));
    ASSERT_TRUE(WaitFor([&] { return chaining.Pump() && chaining.Replies().size() == kChained + 1; }));
    ASSERT_TRUE(WaitFor([&] { return other.Pump() && other.Replies().size() == 1; }));

    std::vector<std::int64_t> expected;
    for (std::size_t i = 0; i < terminal::ScriptServer::kMaxChainedPerTurn; ++i) {
        expected.push_back(1000 + static_cast<std::int64_t>(i));
    }
    expected.push_back(5000);
    for (int i = static_cast<int>(terminal::ScriptServer::kMaxChainedPerTurn); i < kChained; ++i) {
        expected.push_back(1000 + i);
    }
    expected.push_back(2000);
    EXPECT_EQ(handled_, expected);
}

TEST_F(ServerSharing, AFullServerClosesItsOldestIdleConnectionToAdmitANewOne) {
    std::vector<std::unique_ptr<LoopClient>> idle;
    // One after the other, each served once and idle from then on.
    for (std::size_t i = 0; i < terminal::ScriptServer::kMaxConnections; ++i) {
        idle.push_back(std::make_unique<LoopClient>(Path()));
        LoopClient& client = *idle.back();
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(client.Send(WindowRequest(static_cast<std::int64_t>(6000 + i))));
        ASSERT_TRUE(WaitFor([&] { return client.Pump() && !client.Replies().empty(); })) << "client " << i;
    }
    LoopClient late(Path());
    ASSERT_TRUE(late.Connected());
    ASSERT_TRUE(late.Send(WindowRequest(5000)));
    ASSERT_TRUE(WaitFor([&] { return !late.Pump() || !late.Replies().empty(); }));
    ASSERT_EQ(late.Replies().size(), 1u) << "a full server must still admit a new client";
    EXPECT_TRUE(WaitFor([&] { return !idle.front()->Pump(); })) << "the oldest idle connection goes";
    std::size_t open = 0;
    for (auto& client : idle) open += client->Pump() ? 1 : 0;
    EXPECT_EQ(open, terminal::ScriptServer::kMaxConnections - 1);
}

// When every place is taken by a client whose request is still unread, a
// newcomer is not let in by closing one of them: it waits in the listen queue
// until requests have been answered, and then every client, the newcomer
// too, gets its reply.
TEST_F(ServerSharing, ANewcomerWaitsWhileEveryConnectionHasARequestToServe) {
    std::vector<std::unique_ptr<LoopClient>> asking;
    for (std::size_t i = 0; i < terminal::ScriptServer::kMaxConnections; ++i) {
        asking.push_back(std::make_unique<LoopClient>(Path()));
        ASSERT_TRUE(asking.back()->Connected()) << "client " << i;
        // Taken from the listen queue before it fills.
        if (i % 8 == 7) WaitFor([&] { return server_->ConnectionCount() == i + 1; });
    }
    WaitFor([&] { return server_->ConnectionCount() == asking.size(); });
    // With the event loop still: every connection's request waits unread.
    for (std::size_t i = 0; i < asking.size(); ++i) {
        ASSERT_TRUE(asking[i]->Send(WindowRequest(static_cast<std::int64_t>(6000 + i))));
    }
    LoopClient late(Path());
    ASSERT_TRUE(late.Connected());
    ASSERT_TRUE(late.Send(WindowRequest(5000)));
    ASSERT_TRUE(WaitFor([&] {
        // A client answered may be closed afterwards to make room: it has its reply.
        late.Pump();
        bool all = late.Replies().size() == 1;
        for (auto& client : asking) {
            client->Pump();
            all = client->Replies().size() == 1 && all;
        }
        return all || (late.Closed() && late.Replies().empty());
    }));
    EXPECT_EQ(late.Replies().size(), 1u);
    for (std::size_t i = 0; i < asking.size(); ++i) {
        ASSERT_EQ(asking[i]->Replies().size(), 1u) << "client " << i << " lost its request";
        EXPECT_EQ(asking[i]->Replies().front().value, fw::TerminalValue::Integer(static_cast<std::int64_t>(6000 + i)));
    }
}

// A blocking client on a thread of its own: connects, sends one request
// and waits (at most `patience`) for its reply; what it got, or why not.
struct BlockingAsk {
    std::string outcome;  // "ok", or what failed
    void Run(const std::string& path, const std::string& request, std::chrono::seconds patience) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        timeval timeout{static_cast<time_t>(patience.count()), 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            outcome = std::string("connect: ") + std::strerror(errno);
        } else if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            outcome = std::string("send: ") + std::strerror(errno);
        } else {
            fw::TerminalFrameReader reader(fw::kTerminalMaxReplyBytes);
            std::string payload;
            char buffer[4096];
            while (reader.Next(payload) != fw::TerminalFrameReader::Status::Frame) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    outcome = n == 0 ? std::string("closed before the reply") : std::string("recv: ") + std::strerror(errno);
                    break;
                }
                reader.Append(buffer, static_cast<std::size_t>(n));
            }
            if (outcome.empty()) outcome = fw::DecodeTerminalReply(payload).ok ? "ok" : "error reply";
        }
        ::close(fd);
    }
};

// A burst of clients that connect at once and say nothing takes every place
// of a full server again and again; a client that connects in the middle of
// the burst and sends its request at once is answered, in every burst: a
// connection whose request is still unread in its socket is not idle.
TEST_F(ServerSharing, AnHonestRequestInABurstOfSilentConnectionsIsAnswered) {
    constexpr int kBursts = 10;
    constexpr int kSilent = 1000;
    for (int burst = 0; burst < kBursts; ++burst) {
        SCOPED_TRACE(testing::Message() << "burst " << burst);
        std::vector<int> silent;
        std::atomic<bool> halfway{false};
        std::atomic<bool> flooded{false};
        std::thread flood([&] {
            for (int i = 0; i < kSilent; ++i) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                Path().copy(address.sun_path, sizeof address.sun_path - 1);
                if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                    silent.push_back(fd);
                } else {
                    ::close(fd);
                }
                if (i == kSilent / 2) halfway = true;
            }
            flooded = true;
        });
        BlockingAsk honest;
        std::atomic<bool> answered{false};
        std::thread asker([&] {
            while (!halfway.load()) std::this_thread::yield();
            honest.Run(Path(), WindowRequest(5000 + burst), std::chrono::seconds(60));
            answered = true;
        });
        const bool done = WaitFor([&] { return answered.load() && flooded.load(); }, std::chrono::seconds(120));
        if (!done) {
            // Let both threads end (the honest one gives up at its timeout).
            WaitFor([&] { return answered.load() && flooded.load(); }, std::chrono::seconds(120));
        }
        flood.join();
        asker.join();
        EXPECT_TRUE(done);
        EXPECT_EQ(honest.outcome, "ok");
        EXPECT_GT(silent.size(), terminal::ScriptServer::kMaxConnections) << "the burst never filled the server";
        for (const int fd : silent) ::close(fd);
        // The server sees them go before the next burst.
        WaitFor([&] { return server_->ConnectionCount() == 0; });
    }
}

// The listen queue holds a burst of a thousand connections that come while
// the server is busy (its event loop does not turn here): none is refused
// with EAGAIN, the last of them honest and answered once the server turns.
TEST_F(ServerSharing, TheListenQueueHoldsABurstOfAThousandConnections) {
    constexpr int kBurst = 1000;
    std::vector<int> burst;
    int refused = 0;
    for (int i = 0; i < kBurst; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        Path().copy(address.sun_path, sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            burst.push_back(fd);
        } else {
            ++refused;
            ::close(fd);
        }
    }
    EXPECT_EQ(refused, 0) << "the listen queue refused connections of the burst";
    for (const int fd : burst) ::close(fd);
    LoopClient honest(Path());
    ASSERT_TRUE(honest.Connected());
    ASSERT_TRUE(honest.Send(WindowRequest(4242)));
    EXPECT_TRUE(WaitFor([&] { return !honest.Pump() || !honest.Replies().empty(); }));
    ASSERT_EQ(honest.Replies().size(), 1u);
    EXPECT_EQ(honest.Replies().front().value, fw::TerminalValue::Integer(4242));
}

TEST_F(ServerSharing, IdleConnectionsAreClosedAfterTheTimeout) {
    server_->setIdleTimeout(std::chrono::milliseconds(200));
    LoopClient quiet(Path());
    ASSERT_TRUE(quiet.Connected());
    const auto start = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return !quiet.Pump(); }, std::chrono::seconds(10))) << "an idle connection stays";
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
    // A connection that keeps asking, every half timeout, stays open while
    // it does (for more than twice the timeout in all). The timeout is longer
    // here, so that a loaded machine's pauses between asks stay well inside it.
    constexpr auto kAskingTimeout = std::chrono::milliseconds(1000);
    server_->setIdleTimeout(kAskingTimeout);
    LoopClient asking(Path());
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(asking.Send(WindowRequest(5000 + i)));
        ASSERT_TRUE(WaitFor([&] { return !asking.Pump() || asking.Replies().size() == static_cast<std::size_t>(i + 1); }));
        const auto answered = Clock::now();
        WaitFor([&] { return !asking.Pump() || Clock::now() - answered >= kAskingTimeout / 2; });
    }
    EXPECT_TRUE(asking.Pump()) << "a connection in use is not idle";
    EXPECT_EQ(asking.Replies().size(), 5u);
}

}  // namespace
