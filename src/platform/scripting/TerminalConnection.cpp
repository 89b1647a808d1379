/*
 * Carries out one exchange of requests with the Terminal at a time as a chain of event-loop
 * callbacks, so nothing here blocks. The requests are framed, the open socket is reused or a new
 * one connected (starting the Terminal if allowed), the bytes are written as the socket takes
 * them, and replies are collected until the expected number is there. One timer serves connection
 * retries and both time limits; the waiting state says what its expiry means. A failure closes the
 * socket, while a completed exchange normally keeps it for the next. After the continuation has
 * run, no member may be touched.
 */
#include "platform/scripting/TerminalConnection.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/Secret.h"
#include "platform/scripting/TerminalWire.h"

namespace fw {

namespace {

using Clock = std::chrono::steady_clock;

// How often a Terminal this connection started is tried again.
constexpr int kStartRetryMs = 25;

}  // namespace

class TerminalConnection::Private {
public:
    explicit Private(TerminalClientOptions options)
        : options_(std::move(options)),
          socketPath_(options_.socketPath.empty() ? TerminalSocketPath() : options_.socketPath),
          starter_(options_) {
        // The one timer is restarted for every wait, so starting it for a new purpose cancels the
        // earlier one. TimedOut tells the purposes apart by waiting_, which therefore has to be
        // set together with each start.
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);  // the reply time is never cut short
        QObject::connect(&timer_, &QTimer::timeout, &context_, [this] { TimedOut(); });
    }
    ~Private() {
        // An exchange given up halfway may still have unsent bytes here. done_ is dropped without
        // being called, and actions already posted die with context_.
        WipeSecret(outgoing_);
        Close();
    }

    void Exchange(std::vector<TerminalRequest> requests, std::function<void(Outcome)> done) {
        // A set done_ marks an exchange under way. The refusal leaves all its state alone and goes
        // through the event loop too, so a caller sees the same order of events as for any other
        // outcome.
        if (done_) {
            for (TerminalRequest& request : requests) WipeSecret(request.text);
            Post([done = std::move(done)] {
                done({{}, std::string("The connection to the Terminal application is in use.")});
            });
            return;
        }
        done_ = std::move(done);
        asked_ = requests.size();
        wire::OrderedFrames frames = wire::FrameInOrder(requests);
        WipeSecret(outgoing_);
        outgoing_ = std::move(frames.bytes);
        WipeSecret(frames.bytes);
        sent_ = 0;
        // May be less than asked_: framing stops at the first request that is too large. Finish
        // fills in the replies for the rest.
        expected_ = frames.count;
        replies_.clear();
        replies_.reserve(asked_);
        // From the event loop: the continuation never runs inside Exchange.
        Post([this] {
            // Nothing to send, either because there were no requests or because the first one was
            // too large. The exchange then completes without a connection.
            if (expected_ == 0) {
                Finish();
            } else if (fd_ >= 0 && !PeerHungUp()) {
                Send();
            } else {
                // The old socket is dropped and both deadlines are forgotten, so this exchange
                // gets its full time for a busy queue and may start the Terminal again.
                Close();
                startDeadline_.reset();
                busyDeadline_.reset();
                TryConnect();
            }
        });
    }

    bool Busy() const { return static_cast<bool>(done_); }
    std::optional<std::int64_t> StartedPid() const { return starter_.StartedPid(); }

private:
    // What the running timer stands for, and so what TimedOut does when it expires.
    enum class Waiting { Nothing, Connection, Sending, Replies };

    template <class F>
    void Post(F&& action) {
        QTimer::singleShot(0, &context_, std::forward<F>(action));
    }

    void TryConnect() {
        wire::SocketConnection connection;
        try {
            connection = wire::ConnectTerminalSocket(socketPath_);
        } catch (const TerminalUnavailableException& e) {
            wire::NoticeOnce(e.Message());
            Fail(e.Message());
            return;
        }
        switch (connection.outcome) {
            case wire::SocketConnect::Connected: Connected(connection.fd); return;
            case wire::SocketConnect::Busy:
                // The listen queue has no room yet: tried again for a moment.
                if (!busyDeadline_) busyDeadline_ = Clock::now() + std::chrono::milliseconds(wire::kBusyConnectLimitMs);
                // The deadline is set at the first busy answer and kept through the retries, so
                // the limit covers them together rather than each one.
                if (Clock::now() >= *busyDeadline_) {
                    Fail("The Terminal application did not take the connection in time.");
                    return;
                }
                Retry(wire::kBusyConnectRetryMs);
                return;
            case wire::SocketConnect::NothingListens: break;
        }
        // An unset startDeadline_ means that this exchange has not started a Terminal yet. The
        // first pass starts one and sets it; later passes only check whether that process still
        // lives and whether time is left.
        if (!startDeadline_) {
            if (!options_.startIfNotRunning) {
                Fail("The Terminal application is not running.");
                return;
            }
            try {
                starter_.StartTerminal();
            } catch (const TerminalUnavailableException& e) {
                Fail(e.Message());
                return;
            }
            startDeadline_ = Clock::now() + options_.startTimeout;
        } else {
            const auto pid = starter_.StartedPid();
            // Signal 0 delivers nothing and only tests whether the process exists. ESRCH means it
            // is gone, so waiting for the rest of the start time would be pointless.
            if (pid && ::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH) {
                Fail("The Terminal application ended while starting.");
                return;
            }
            if (Clock::now() >= *startDeadline_) {
                Fail("The Terminal application did not answer in time.");
                return;
            }
        }
        Retry(kStartRetryMs);
    }

    void Retry(int ms) {
        waiting_ = Waiting::Connection;
        timer_.start(ms);
    }

    void Connected(int fd) {
        fd_ = fd;
        readable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        writable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
        // A socket is writable nearly all the time, so an enabled write notifier would fire
        // without pause. Each notifier is switched on only while its direction is being waited
        // for.
        readable_->setEnabled(false);
        writable_->setEnabled(false);
        QObject::connect(readable_.get(), &QSocketNotifier::activated, &context_, [this] { Read(); });
        QObject::connect(writable_.get(), &QSocketNotifier::activated, &context_, [this] { Send(); });
        Send();
    }

    // Writes what the socket takes now; the rest when it is writable again,
    // within the reply time.
    void Send() {
        // The timer starts on entering this state, not on each call. Send is called again whenever
        // the socket becomes writable, and a slow reader must not gain a new reply time with every
        // few bytes it takes.
        if (waiting_ != Waiting::Sending) {
            waiting_ = Waiting::Sending;
            timer_.start(ReplyMs());
        }
        while (sent_ < outgoing_.size()) {
            const ssize_t n =
                ::send(fd_, outgoing_.data() + sent_, outgoing_.size() - sent_, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent_ += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                writable_->setEnabled(true);
                return;
            } else {
                Fail("The connection to the Terminal application broke.");
                return;
            }
        }
        writable_->setEnabled(false);
        WipeSecret(outgoing_);
        waiting_ = Waiting::Replies;
        timer_.start(ReplyMs());
        readable_->setEnabled(true);
    }

    void Read() {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                reader_.Append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            // Closed or broken: what came before it is still read.
            if (!TakeReplies()) return;
            // The Terminal may answer everything and then close, which still counts as success:
            // TakeReplies has then finished the exchange. Getting here means that replies are
            // missing.
            if (replies_.size() < expected_) Fail("The Terminal application closed the connection.");
            return;
        }
        TakeReplies();
    }

    // Takes the complete replies; false when the exchange ended (done or failed).
    bool TakeReplies() {
        bool took = false;
        try {
            took = wire::TakeReplies(reader_, replies_, expected_);
        } catch (const TerminalUnavailableException& e) {
            Fail(e.Message());
            return false;
        }
        if (replies_.size() >= expected_) {
            // Bytes beyond the last expected reply would be taken for the answer to the next
            // exchange.
            if (reader_.Buffered() != 0) Close();  // out of step: start afresh next time
            Finish();
            return false;
        }
        // Each reply gets the whole reply time: the ones after the first may
        // wait for the work of those before them.
        if (took) timer_.start(ReplyMs());
        return true;
    }

    void TimedOut() {
        switch (waiting_) {
            case Waiting::Connection: TryConnect(); return;
            case Waiting::Sending: Fail("The Terminal application did not take the request in time."); return;
            case Waiting::Replies: Fail("The Terminal application did not answer in time."); return;
            case Waiting::Nothing: return;
        }
    }

    int ReplyMs() const {
        // The upper bound keeps the count within an int, and a negative time-out becomes 0, which
        // expires at the next turn of the event loop.
        return static_cast<int>(std::clamp<long long>(options_.replyTimeout.count(), 0, 1LL << 30));
    }

    bool PeerHungUp() const {
        char probe;
        // Peeking leaves a byte in place. A result of 0 is an orderly close and 1 is an unexpected
        // byte; only "nothing to read now" lets the connection be used again.
        const ssize_t n = ::recv(fd_, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        // Nothing is due between requests: readable means closed (or out of step).
        return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }

    void Close() {
        // The notifiers go before the descriptor is closed, since they watch it by its number,
        // which the system may give to another file at once. The new reader discards a
        // half-received frame.
        readable_.reset();
        writable_.reset();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        reader_ = TerminalFrameReader(kTerminalMaxReplyBytes);
    }

    void Fail(const std::string& message) {
        Close();
        End({{}, message});
    }

    void Finish() {
        wire::CompleteInOrder(replies_, asked_);
        End({std::move(replies_), std::nullopt});
    }

    // The continuation runs last: it may destroy the connection.
    void End(Outcome outcome) {
        timer_.stop();
        waiting_ = Waiting::Nothing;
        WipeSecret(outgoing_);
        replies_.clear();
        // done_ is emptied before the call, so the continuation finds the connection free and may
        // begin another exchange from within. It is called from a local copy because it may
        // destroy this object, so callers of Fail and Finish must return straight afterwards.
        std::function<void(Outcome)> done = std::move(done_);
        done_ = nullptr;
        if (done) done(std::move(outcome));
    }

    TerminalClientOptions options_;
    std::string socketPath_;
    TerminalClient starter_;  // starts the Terminal when nothing listens
    QObject context_;         // the notifiers' and timers' receiver: gone with the connection
    QTimer timer_;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    int fd_ = -1;
    Waiting waiting_ = Waiting::Nothing;
    std::optional<Clock::time_point> startDeadline_;
    std::optional<Clock::time_point> busyDeadline_;
    std::string outgoing_;  // may carry a "do script" text: wiped once sent
    std::size_t sent_ = 0;
    std::size_t asked_ = 0;
    std::size_t expected_ = 0;
    TerminalFrameReader reader_{kTerminalMaxReplyBytes};
    std::vector<TerminalReply> replies_;
    std::function<void(Outcome)> done_;
};

TerminalConnection::TerminalConnection(TerminalClientOptions options)
    : d_(std::make_unique<Private>(std::move(options))) {}
TerminalConnection::~TerminalConnection() = default;

void TerminalConnection::Exchange(std::vector<TerminalRequest> requests, std::function<void(Outcome)> done) {
    d_->Exchange(std::move(requests), std::move(done));
}

bool TerminalConnection::Busy() const { return d_->Busy(); }
std::optional<std::int64_t> TerminalConnection::StartedPid() const { return d_->StartedPid(); }

std::unique_ptr<TerminalConnection> AskWhetherServing(TerminalClientOptions options, std::function<void(bool)> done) {
    options.startIfNotRunning = false;
    options.replyTimeout = std::min<std::chrono::milliseconds>(options.replyTimeout, std::chrono::seconds(5));
    auto connection = std::make_unique<TerminalConnection>(std::move(options));
    connection->Exchange({wire::ServingQuestion()}, [done = std::move(done)](TerminalConnection::Outcome outcome) {
        // Any readable reply counts as serving, even one that reports an error; only a failure of
        // the exchange itself means no.
        done(!outcome.failure);
    });
    return connection;
}

}  // namespace fw
