#pragma once
// The Terminal's scripting socket: a Unix stream socket (mode 0600, in a
// folder of mode 0700 that belongs to the user) served on the main thread
// through QSocketNotifiers. Only connections whose peer runs under our own
// user id (SO_PEERCRED) are served; others are closed at once.
//
// Each connection carries frames (see platform/TerminalScripting.h): a
// malformed request gets an error reply and the connection stays; a frame
// announcing more than the request limit gets an error reply and the
// connection is closed.

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/TerminalScripting.h"

class QSocketNotifier;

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

    explicit ScriptServer(Handler handler, QObject* parent = nullptr);
    ~ScriptServer() override;
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    // Listens at `path` after making sure of its folder (EnsurePrivateDirectory;
    // private only when XDG_RUNTIME_DIR is unset and the folder is our own
    // under /tmp); a socket file left by a Terminal that ended is replaced.
    // Throws fw::IOException, also when another Terminal answers there.
    void Listen(const std::string& path);
    // Writes what is still queued, waiting at most `limit` in all.
    void Flush(std::chrono::milliseconds limit);

private:
    struct Connection;

    void Accept();
    void Read(Connection* connection);
    void Write(Connection* connection);
    void Queue(Connection* connection, const fw::TerminalReply& reply);
    void Drop(Connection* connection);

    Handler handler_;
    int listenFd_ = -1;
    std::string path_;
    QSocketNotifier* listener_ = nullptr;
    std::vector<std::unique_ptr<Connection>> connections_;
};

}  // namespace terminal
