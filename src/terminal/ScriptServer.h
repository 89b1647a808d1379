#pragma once
// The Terminal's scripting socket: a Unix stream socket (mode 0600, in a
// folder of mode 0700 that belongs to the user) served on the main thread
// through QSocketNotifiers. Only connections whose peer runs under our own
// user id (SO_PEERCRED) are served; others are closed at once.
//
// Each connection carries frames (see platform/TerminalScripting.h): a
// malformed request gets an error reply and the connection stays; a frame
// announcing more than the request limit gets an error reply and the
// connection is closed. A request marked afterSuccess that follows an error
// reply on its connection, or whose client has closed its side, is not
// carried out (kTerminalErrorSkipped).
//
// Sharing between clients: each turn of the event loop serves at most one
// exchange per connection: a request and the requests chained to it
// (afterSuccess) that have come with it, at most kMaxChainedPerTurn in all,
// whose replies go out in one write. A client that pipelines many requests
// cannot hold the others up. A connection whose unsent replies exceed kMaxQueuedReplyBytes
// gets no further replies made and is not read from (the kernel's buffers
// then hold its client back) until its client has read them. A connection
// with no traffic either way for the idle timeout is closed. When all
// kMaxConnections are taken, a new client is admitted by closing the
// connection idle longest among those with nothing to do (nothing read but
// unanswered, nothing unsent, nothing waiting unread in the socket), else
// among those stuck halfway through a request or a reply; a connection with
// a request to serve (read, or still waiting in its socket) is never closed
// for a newcomer: while every connection has one, newcomers wait in the
// listen queue until a request has been answered.
//
// Secrets: the bytes read (the stack buffer of a read, the frame reader's
// SecretBuffer, the payload and the decoded request) are wiped once the
// request has been carried out; see platform/TerminalScripting.h for what the
// decoder keeps out of Qt's parser.

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/scripting/TerminalScripting.h"

class QSocketNotifier;
class QTimer;

namespace terminal {

struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

// The credentials of the process at the other end of a Unix socket.
std::optional<PeerCredentials> ReadPeerCredentials(int fd);
// Whether a peer may script this Terminal: only our own user may.
bool IsPeerAllowed(const std::optional<PeerCredentials>& peer, uid_t ownUid);

// Makes sure `path` is a folder that only its owner, the user, can enter:
// creates it (and missing parents) with mode 0700, and refuses (throws
// fw::IOException) a symbolic link, a folder of another user, or one that
// others may write to. With `privateOnly` it also refuses a folder that
// others may read or enter.
void EnsurePrivateDirectory(const std::string& path, bool privateOnly);

class ScriptServer : public QObject {
public:
    using Handler = std::function<fw::TerminalReply(const fw::TerminalRequest&)>;

    static constexpr std::size_t kMaxConnections = 64;
    static constexpr std::size_t kMaxChainedPerTurn = 16;
    static constexpr std::size_t kMaxQueuedReplyBytes = std::size_t{1} << 20;
    static constexpr std::chrono::milliseconds kDefaultIdleTimeout{60000};

    explicit ScriptServer(Handler handler, QObject* parent = nullptr);
    ~ScriptServer() override;
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    // Listens at `path` after making sure of its folder (EnsurePrivateDirectory,
    // private only: clients refuse any other); a socket file left by a
    // Terminal that ended is replaced. Throws fw::IOException, also when
    // another Terminal answers there.
    void Listen(const std::string& path);
    // Writes what is still queued, waiting at most `limit` in all.
    void Flush(std::chrono::milliseconds limit);

    void setIdleTimeout(std::chrono::milliseconds timeout);
    // The connections open now: accepted and not yet closed.
    std::size_t ConnectionCount() const { return connections_.size(); }

private:
    struct Connection;
    using Clock = std::chrono::steady_clock;
    // How a connection stands when a newcomer wants its place.
    enum class Standing {
        Quiet,    // nothing to serve, nothing unsent
        Stalled,  // part of a request read, or replies the client does not take
        Asking,   // a whole request read, or bytes waiting unread in the socket, and replies taken
    };

    void Accept();
    void Admit(int fd);
    Standing StandingOf(const Connection& connection) const;
    // The connection to close for a newcomer; none when every one asks.
    Connection* PlaceToFree() const;
    void ResumeAccepting();
    void Read(Connection* connection);
    void ServeTurn();
    void ServeOne(Connection* connection);
    // Serves the connection's next frame; false when there was none to serve
    // (or the connection is to close).
    bool ServeFrame(Connection* connection);
    // Whether the connection's next complete frame is a request chained to
    // the one before it.
    static bool NextIsChained(const Connection& connection);
    void ScheduleTurn();
    void Write(Connection* connection);
    void Queue(Connection* connection, const fw::TerminalReply& reply);
    void Drop(Connection* connection);
    void CloseIdle();
    bool IsOpen(const Connection* connection) const;
    bool MayServe(const Connection* connection) const;

    Handler handler_;
    int listenFd_ = -1;
    std::string path_;
    QSocketNotifier* listener_ = nullptr;
    QTimer* turn_ = nullptr;
    QTimer* idleSweep_ = nullptr;
    std::chrono::milliseconds idleTimeout_ = kDefaultIdleTimeout;
    std::vector<std::unique_ptr<Connection>> connections_;
};

}  // namespace terminal
