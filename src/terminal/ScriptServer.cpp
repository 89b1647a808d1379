#include "terminal/ScriptServer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/core/Errors.h"
#include "platform/core/Secret.h"

namespace terminal {

std::optional<PeerCredentials> ReadPeerCredentials(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) {
        return std::nullopt;
    }
    return PeerCredentials{credentials.pid, credentials.uid, credentials.gid};
}

bool IsPeerAllowed(const std::optional<PeerCredentials>& peer, uid_t ownUid) {
    return fw::IsTerminalPeerTrusted(peer ? std::optional<uid_t>(peer->uid) : std::nullopt, ownUid);
}

void EnsurePrivateDirectory(const std::string& path, bool privateOnly) {
    if (path.empty() || path.front() != '/') throw fw::IOException("not an absolute folder: " + path);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) throw fw::IOException("cannot examine " + path + ": " + std::strerror(errno), errno);
        for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
            const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                throw fw::IOException("cannot create " + part + ": " + std::strerror(errno), errno);
            }
            if (slash == std::string::npos) break;
        }
        if (::lstat(path.c_str(), &info) != 0) {
            throw fw::IOException("cannot examine " + path + ": " + std::strerror(errno), errno);
        }
    }
    if (S_ISLNK(info.st_mode)) throw fw::IOException(path + " is a symbolic link");
    if (!S_ISDIR(info.st_mode)) throw fw::IOException(path + " is not a folder");
    if (info.st_uid != ::getuid()) throw fw::IOException(path + " belongs to another user");
    if ((info.st_mode & 022) != 0) throw fw::IOException(path + " may be written by other users");
    if (privateOnly && (info.st_mode & 077) != 0) throw fw::IOException(path + " is open to other users");
}

namespace {

enum class SendResult { Sent, Full, Failed };

// Sends as much of `out` as the socket takes without waiting, and removes
// what went: Sent when all of it went, Full when the socket takes no more
// for now, Failed when the client went away.
SendResult SendPending(int fd, std::string& out) {
    while (!out.empty()) {
        const ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            out.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return SendResult::Full;
        return SendResult::Failed;
    }
    return SendResult::Sent;
}

}  // namespace

struct ScriptServer::Connection {
    int fd = -1;
    QSocketNotifier* reader = nullptr;
    QSocketNotifier* writer = nullptr;
    fw::TerminalFrameReader frames{fw::kTerminalMaxRequestBytes};
    std::string out;                // replies not yet sent (they never hold a typed text)
    bool ended = false;             // the client closed its side (or the connection failed)
    bool closeWhenWritten = false;  // closed once `out` is sent
    bool lastFailed = false;        // the last request answered got an error reply
    std::chrono::steady_clock::time_point lastActivity;
};

ScriptServer::ScriptServer(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler)) {
    turn_ = new QTimer(this);
    turn_->setSingleShot(true);
    turn_->setInterval(0);
    connect(turn_, &QTimer::timeout, this, [this] { fw::Guard("Terminal.ScriptServer.Serve", [this] { ServeTurn(); }); });
    idleSweep_ = new QTimer(this);
    connect(idleSweep_, &QTimer::timeout, this,
            [this] { fw::Guard("Terminal.ScriptServer.CloseIdle", [this] { CloseIdle(); }); });
    setIdleTimeout(kDefaultIdleTimeout);
}

ScriptServer::~ScriptServer() {
    for (auto& connection : connections_) ::close(connection->fd);
    connections_.clear();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(path_.c_str());
    }
}

void ScriptServer::setIdleTimeout(std::chrono::milliseconds timeout) {
    idleTimeout_ = std::max(timeout, std::chrono::milliseconds(1));
    const auto sweep = std::clamp(idleTimeout_ / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
    idleSweep_->setInterval(static_cast<int>(sweep.count()));
    if (listenFd_ >= 0) idleSweep_->start();
}

void ScriptServer::Listen(const std::string& path) {
    if (listenFd_ >= 0) throw fw::UnsupportedOperationException("the scripting socket is already open");
    const std::string folder = path.substr(0, path.find_last_of('/'));
    // Clients refuse a socket in a folder that others may enter, so it is made private whatever the folder.
    EnsurePrivateDirectory(folder.empty() ? "/" : folder, true);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) throw fw::IOException("the socket path is too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) throw fw::IOException(path + " exists and is not a socket");
        fw::TerminalClientOptions options;
        options.socketPath = path;
        options.startIfNotRunning = false;
        if (fw::TerminalClient(options).IsServing()) throw fw::IOException("another Terminal answers at " + path);
        ::unlink(path.c_str());  // left by a Terminal that ended
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw fw::IOException(std::string("no socket: ") + std::strerror(errno), errno);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        ::close(fd);
        throw fw::IOException("cannot listen at " + path + ": " + std::strerror(error), error);
    }
    listenFd_ = fd;
    path_ = path;
    listener_ = new QSocketNotifier(listenFd_, QSocketNotifier::Read, this);
    connect(listener_, &QSocketNotifier::activated, this,
            [this] { fw::Guard("Terminal.ScriptServer.Accept", [this] { Accept(); }); });
    idleSweep_->start();
}

void ScriptServer::Accept() {
    for (;;) {
        Connection* place = nullptr;
        if (connections_.size() >= kMaxConnections) {
            place = PlaceToFree();
            if (place == nullptr) {
                // Every connection has a request to serve: newcomers wait in
                // the listen queue until one of them is answered.
                listener_->setEnabled(false);
                return;
            }
        }
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // EAGAIN: all taken; anything else: try at the next wake-up
        }
        if (!IsPeerAllowed(ReadPeerCredentials(fd), ::getuid())) {
            ::close(fd);
            continue;
        }
        if (place != nullptr) Drop(place);
        Admit(fd);
    }
}

namespace {

// Whether the client has sent bytes that are still in the socket, unread.
bool HasUnread(int fd) {
    char byte = 0;
    ssize_t n = 0;
    do {
        n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

}  // namespace

ScriptServer::Standing ScriptServer::StandingOf(const Connection& c) const {
    // A request counts only while the connection may be served (its client
    // takes its replies).
    if (MayServe(&c) && (c.frames.HasFrame() || HasUnread(c.fd))) return Standing::Asking;
    if (!c.out.empty() || c.frames.Buffered() != 0) return Standing::Stalled;
    return Standing::Quiet;
}

ScriptServer::Connection* ScriptServer::PlaceToFree() const {
    // The connection idle longest among the quiet ones, else among those
    // stuck halfway through a request or a reply; never one that asks.
    Connection* quiet = nullptr;
    Connection* stalled = nullptr;
    const auto keepOldest = [](Connection*& oldest, Connection* c) {
        if (oldest == nullptr || c->lastActivity < oldest->lastActivity) oldest = c;
    };
    for (const auto& c : connections_) {
        switch (StandingOf(*c)) {
            case Standing::Quiet: keepOldest(quiet, c.get()); break;
            case Standing::Stalled: keepOldest(stalled, c.get()); break;
            case Standing::Asking: break;
        }
    }
    return quiet != nullptr ? quiet : stalled;
}

void ScriptServer::Admit(int fd) {
    auto connection = std::make_unique<Connection>();
    Connection* c = connection.get();
    c->fd = fd;
    c->lastActivity = Clock::now();
    c->reader = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    c->writer = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    c->writer->setEnabled(false);
    connect(c->reader, &QSocketNotifier::activated, this,
            [this, c] { fw::Guard("Terminal.ScriptServer.Read", [this, c] { Read(c); }); });
    connect(c->writer, &QSocketNotifier::activated, this,
            [this, c] { fw::Guard("Terminal.ScriptServer.Write", [this, c] { Write(c); }); });
    connections_.push_back(std::move(connection));
}

bool ScriptServer::IsOpen(const Connection* c) const {
    return std::any_of(connections_.begin(), connections_.end(),
                       [c](const std::unique_ptr<Connection>& p) { return p.get() == c; });
}

bool ScriptServer::MayServe(const Connection* c) const {
    return !c->closeWhenWritten && c->out.size() < kMaxQueuedReplyBytes;
}

namespace {

// Read from a client only while its replies are taken and its unserved
// requests stay within one frame's worth.
void UpdateReading(QSocketNotifier* reader, bool ended, bool closing, std::size_t queued, std::size_t buffered) {
    reader->setEnabled(!ended && !closing && queued < ScriptServer::kMaxQueuedReplyBytes &&
                       buffered <= fw::kTerminalMaxRequestBytes + 4);
}

}  // namespace

void ScriptServer::Read(Connection* c) {
    // The stack buffer may hold a typed text: wiped as far as it was used.
    char buffer[65536];
    std::size_t used = 0;
    while (c->frames.Buffered() <= fw::kTerminalMaxRequestBytes + 4) {
        const ssize_t n = ::recv(c->fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            used = std::max(used, static_cast<std::size_t>(n));
            c->frames.Append(buffer, static_cast<std::size_t>(n));
            c->lastActivity = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        c->ended = true;  // the client closed, or the connection failed
        break;
    }
    fw::WipeSecret(buffer, used);
    UpdateReading(c->reader, c->ended, c->closeWhenWritten, c->out.size(), c->frames.Buffered());
    ScheduleTurn();
}

void ScriptServer::ScheduleTurn() {
    if (!turn_->isActive()) turn_->start();
}

void ScriptServer::ServeTurn() {
    std::vector<Connection*> turn;
    turn.reserve(connections_.size());
    for (const auto& c : connections_) turn.push_back(c.get());
    for (Connection* c : turn) {
        if (IsOpen(c)) ServeOne(c);
    }
    for (const auto& c : connections_) {
        if (MayServe(c.get()) && c->frames.HasFrame()) {
            ScheduleTurn();
            break;
        }
    }
}

void ScriptServer::ServeOne(Connection* c) {
    if (!MayServe(c)) return;
    for (std::size_t served = 0; served < kMaxChainedPerTurn; ++served) {
        if (served > 0 && (!MayServe(c) || !NextIsChained(*c))) break;
        if (!ServeFrame(c)) break;
    }
    Write(c);
}

bool ScriptServer::NextIsChained(const Connection& c) {
    std::string payload;  // may hold a typed text: wiped below
    fw::SecretGuard payloadGuard(payload);
    if (!c.frames.Peek(payload)) return false;
    try {
        fw::TerminalRequest request = fw::DecodeTerminalRequest(payload);
        fw::WipeSecret(request.text);
        return request.afterSuccess;
    } catch (const fw::UnsupportedFormatException&) {
        return false;  // answered in a turn of its own
    }
}

bool ScriptServer::ServeFrame(Connection* c) {
    std::string payload;  // may hold a typed text: wiped below
    fw::SecretGuard payloadGuard(payload);
    const auto status = c->frames.Next(payload);
    if (status == fw::TerminalFrameReader::Status::NeedMore) {
        if (c->ended) c->closeWhenWritten = true;  // everything the client sent is answered
        return false;
    }
    if (status == fw::TerminalFrameReader::Status::TooLarge) {
        Queue(c, fw::TerminalReply::Failure(fw::kTerminalErrorTooLarge, "The request is larger than " +
                                                                            std::to_string(fw::kTerminalMaxRequestBytes) +
                                                                            " bytes."));
        c->closeWhenWritten = true;
        return false;
    }
    fw::TerminalReply reply;
    try {
        fw::TerminalRequest request = fw::DecodeTerminalRequest(payload);
        fw::SecretGuard textGuard(request.text);
        // A chained request is for a client that waits for the outcome of
        // the one before it: not after an error reply, nor once the client
        // has gone (it gave up waiting, and would not learn what was done).
        if (request.afterSuccess && (c->lastFailed || c->ended)) {
            reply = fw::TerminalReply::Failure(fw::kTerminalErrorSkipped,
                                               "Not carried out: the request before it failed.");
        } else {
            reply = handler_(request);
        }
    } catch (const fw::UnsupportedFormatException& e) {
        reply = fw::TerminalReply::Failure(fw::kTerminalErrorMalformed, e.Message());
    }
    c->lastFailed = !reply.ok;
    Queue(c, reply);
    return true;
}

void ScriptServer::Queue(Connection* c, const fw::TerminalReply& reply) {
    c->out += fw::EncodeTerminalFrame(fw::EncodeTerminalReply(reply));
}

void ScriptServer::Write(Connection* c) {
    const std::size_t before = c->out.size();
    switch (SendPending(c->fd, c->out)) {
        case SendResult::Sent: c->writer->setEnabled(false); break;
        case SendResult::Full: c->writer->setEnabled(true); break;
        case SendResult::Failed: Drop(c); return;  // the client went away
    }
    if (c->out.size() != before) {
        c->lastActivity = Clock::now();
        ResumeAccepting();  // a request was answered: a newcomer may find a place now
    }
    if (c->out.empty() && c->closeWhenWritten) {
        Drop(c);
        return;
    }
    UpdateReading(c->reader, c->ended, c->closeWhenWritten, c->out.size(), c->frames.Buffered());
    if (MayServe(c) && (c->frames.HasFrame() || c->ended)) ScheduleTurn();
}

void ScriptServer::Drop(Connection* c) {
    c->reader->setEnabled(false);
    c->writer->setEnabled(false);
    c->reader->deleteLater();
    c->writer->deleteLater();
    ::close(c->fd);
    const auto it = std::find_if(connections_.begin(), connections_.end(),
                                 [c](const std::unique_ptr<Connection>& p) { return p.get() == c; });
    if (it != connections_.end()) connections_.erase(it);
    ResumeAccepting();
}

void ScriptServer::ResumeAccepting() {
    if (listener_ != nullptr && !listener_->isEnabled()) listener_->setEnabled(true);
}

void ScriptServer::CloseIdle() {
    const auto now = Clock::now();
    std::vector<Connection*> idle;
    for (const auto& c : connections_) {
        if (now - c->lastActivity >= idleTimeout_) idle.push_back(c.get());
    }
    for (Connection* c : idle) Drop(c);
}

void ScriptServer::Flush(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (auto& connection : connections_) {
        Connection* c = connection.get();
        while (SendPending(c->fd, c->out) == SendResult::Full) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            pollfd p{c->fd, POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>(left.count()));
        }
    }
}

}  // namespace terminal
