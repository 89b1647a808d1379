// Exchanges with the Terminal that wait with the event loop running: a run
// of a script gives what the blocking run gives, a Terminal that does not
// answer holds nothing but the exchange, and a connection that a full listen
// queue refuses is tried again.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "common/Folders.h"
#include "common/RunningTerminal.h"
#include "common/Testing.h"
#include "platform/scripting/AppleScript.h"
#include "platform/scripting/TerminalConnection.h"
#include "platform/scripting/TerminalScripting.h"

namespace {

using namespace std::chrono_literals;
using testing_support::WaitFor;

// How long the event loop takes to run a timer due at once.
std::chrono::milliseconds TimerLatency() {
    QElapsedTimer clock;
    clock.start();
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    WaitFor([&] { return fired; }, 10s);
    return std::chrono::milliseconds(clock.elapsed());
}

// A script run with the event loop running gives what the blocking run of
// the same script gives, its exchanges made once each.
TEST(AppleScriptRun, GivesWhatTheBlockingRunGives) {
    testing_support::RecordingErrorSink sink;
    testing_support::RunningTerminal terminal;
    ASSERT_TRUE(terminal.Ok());
    const std::string script =
        "tell application \"Terminal\"\r"
        "set res to do script \"\"\r"
        "repeat with w in windows\r"
        "set thetabs to tabs of w\r"
        "if (count of thetabs) > 0 then\r"
        "if item 1 of thetabs is res then\r"
        "set bounds of w to {10,40,610,440}\r"
        "end if\r"
        "end if\r"
        "end repeat\r"
        "do script \"echo RUN$((6*7))\" in res\r"
        "set custom title of res to \"Waiting\"\r"
        "get custom title of res\r"
        "end tell";
    std::optional<fw::AppleScriptResult> result;
    const auto run = fw::AppleScriptRun::StartText(script, terminal.ClientOptions(),
                                                   [&](fw::AppleScriptResult r) { result = std::move(r); });
    EXPECT_FALSE(result) << "the result came before the run was started";
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }));
    ASSERT_TRUE(result->Usable()) << result->Error();
    EXPECT_EQ(result->DisplayText(), "\"Waiting\"");
    const fw::AppleScriptResult blocking = fw::AppleScript::RunText(script, terminal.ClientOptions());
    ASSERT_TRUE(blocking.Usable()) << blocking.Error();
    EXPECT_EQ(blocking.DisplayText(), result->DisplayText());
    // Two windows of the scripts beside the Terminal's own: nothing was sent twice.
    EXPECT_EQ(terminal.Client().Windows().size(), 3u);
    const auto failing = fw::AppleScriptRun::StartText("tell application \"Terminal\"\rget contents of tab 9 of window 1\rend tell",
                                                       terminal.ClientOptions(),
                                                       [&](fw::AppleScriptResult r) { result = std::move(r); });
    result.reset();
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(result->Usable());
    EXPECT_EQ(result->ErrorNumber(), fw::kTerminalErrorNoSuchObject);
}

// A listening socket in a folder of its own that this test serves by hand.
class HandServedSocket {
public:
    explicit HandServedSocket(int backlog) {
        ::chmod(folder_.Path().c_str(), 0700);
        path_ = folder_.Path() + "/marquell-terminal.sock";
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.copy(address.sun_path, sizeof address.sun_path - 1);
        ok_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(fd_, backlog) == 0;
    }
    ~HandServedSocket() {
        for (const int fd : taken_) ::close(fd);
        for (const int fd : filling_) ::close(fd);
        ::close(fd_);
    }
    bool Ok() const { return ok_; }
    fw::TerminalClientOptions Options(std::chrono::milliseconds replyTimeout) const {
        fw::TerminalClientOptions options;
        options.socketPath = path_;
        options.startIfNotRunning = false;
        options.replyTimeout = replyTimeout;
        return options;
    }
    // Connects silent clients until the listen queue has no room; how many.
    std::size_t Fill() {
        for (;;) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            path_.copy(address.sun_path, sizeof address.sun_path - 1);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd);
                return filling_.size();
            }
            filling_.push_back(fd);
        }
    }
    // Takes every connection waiting; answers each request there with the integer 7.
    void Serve() {
        for (int fd; (fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) taken_.push_back(fd);
        for (const int fd : taken_) {
            char buffer[4096];
            if (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
                const std::string reply = fw::EncodeTerminalFrame(
                    fw::EncodeTerminalReply(fw::TerminalReply::Success(fw::TerminalValue::Integer(7))));
                ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
    }

private:
    testing_support::TempFolder folder_;
    std::string path_;
    int fd_ = -1;
    bool ok_ = false;
    std::vector<int> filling_;
    std::vector<int> taken_;
};

fw::TerminalRequest CountOfWindows() {
    fw::TerminalRequest request;
    request.verb = fw::TerminalVerb::Get;
    request.target = fw::TerminalSpecifier::EveryWindow();
    request.property = fw::TerminalProperty::Count;
    return request;
}

// A listen queue without room (EAGAIN) is tried again, with the event loop
// running, until the server takes the connection; then the exchange is made.
TEST(TerminalConnection, AConnectionAFullListenQueueRefusesIsTriedAgain) {
    testing_support::RecordingErrorSink sink;
    HandServedSocket server(1);
    ASSERT_TRUE(server.Ok());
    ASSERT_GT(server.Fill(), 0u);
    fw::TerminalConnection connection(server.Options(5s));
    std::optional<fw::TerminalConnection::Outcome> outcome;
    connection.Exchange({CountOfWindows()}, [&](fw::TerminalConnection::Outcome o) { outcome = std::move(o); });
    EXPECT_LT(TimerLatency(), 100ms);
    EXPECT_FALSE(outcome) << "the exchange ended while the queue was full";
    ASSERT_TRUE(WaitFor([&] {
        server.Serve();
        return outcome.has_value();
    }));
    ASSERT_FALSE(outcome->failure) << *outcome->failure;
    ASSERT_EQ(outcome->replies.size(), 1u);
    EXPECT_EQ(outcome->replies[0].value, fw::TerminalValue::Integer(7));
    EXPECT_TRUE(sink.notices.empty());
}

// A socket that takes the connection and never answers: the event loop runs
// while the exchange waits, giving the connection up ends the wait at once
// (nothing is called), and the reply time, a timer, ends it with the
// client's failure.
TEST(TerminalConnection, ASocketThatNeverAnswersHoldsNothingButTheExchange) {
    testing_support::RecordingErrorSink sink;
    HandServedSocket server(16);
    ASSERT_TRUE(server.Ok());
    bool called = false;
    auto given = std::make_unique<fw::TerminalConnection>(server.Options(30s));
    given->Exchange({CountOfWindows()}, [&](fw::TerminalConnection::Outcome) { called = true; });
    for (int i = 0; i < 10; ++i) EXPECT_LT(TimerLatency(), 100ms);
    given.reset();
    EXPECT_LT(TimerLatency(), 100ms);
    EXPECT_FALSE(called);

    fw::TerminalConnection timed(server.Options(400ms));
    std::optional<fw::TerminalConnection::Outcome> outcome;
    QElapsedTimer clock;
    clock.start();
    timed.Exchange({CountOfWindows()}, [&](fw::TerminalConnection::Outcome o) { outcome = std::move(o); });
    std::chrono::milliseconds worst{0};
    ASSERT_TRUE(WaitFor([&] {
        worst = std::max(worst, TimerLatency());
        return outcome.has_value();
    }));
    EXPECT_LT(worst, 100ms);
    EXPECT_GE(clock.elapsed(), 400);
    ASSERT_TRUE(outcome->failure);
    EXPECT_EQ(*outcome->failure, "The Terminal application did not answer in time.");
}

}  // namespace
