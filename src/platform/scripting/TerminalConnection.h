#pragma once
// A connection to the Terminal whose exchanges wait with the event loop
// running: the socket is non-blocking and watched by notifiers, the reply
// time is a timer, and the outcome is handed to a continuation. A Terminal
// that is stopped, debugged or flooded holds nothing but the one exchange;
// giving the connection up (destroying it) ends the wait at once.
//
// It speaks as fw::TerminalClient speaks (TerminalScripting.h): the same
// checks before anything is sent, the same frames, one exchange of requests
// each carried out only when the one before it succeeded (SendInOrder), each
// reply within the reply time-out, the Terminal started when nothing listens
// and the options allow it (its socket then tried until the start time-out),
// and a listen queue without room tried again for a moment. The failures are
// those of the client's TerminalUnavailableException, by their messages.
//
// Main thread only (the thread of the event loop that serves it).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/scripting/TerminalScripting.h"

namespace fw {

class TerminalConnection {
public:
    struct Outcome {
        // One per request, in order, as SendInOrder gives them (empty on a failure).
        std::vector<TerminalReply> replies;
        // Why the exchange failed (the Terminal could not be reached or
        // started, broke the connection, or did not answer in time).
        std::optional<std::string> failure;
    };

    explicit TerminalConnection(TerminalClientOptions options);
    // Gives up the exchange under way (its continuation is not called) and
    // closes the connection.
    ~TerminalConnection();
    TerminalConnection(const TerminalConnection&) = delete;
    TerminalConnection& operator=(const TerminalConnection&) = delete;

    // Sends `requests` in one exchange and hands the outcome to `done` from
    // the event loop, never before Exchange returns; `done` may destroy the
    // connection. One exchange at a time: a second one while the first is
    // under way fails. The requests' texts are wiped once framed.
    void Exchange(std::vector<TerminalRequest> requests, std::function<void(Outcome)> done);
    bool Busy() const;
    // The process id of the Terminal this connection started, if it started one.
    std::optional<std::int64_t> StartedPid() const;

    class Private;

private:
    std::unique_ptr<Private> d_;
};

// Whether our Terminal answers on the socket of `options`, asked as
// TerminalClient::IsServing asks (a reply to the count of windows within the
// reply time-out, at most 5 seconds; never starting a Terminal), with the
// event loop running: `done` gets the answer from the event loop. Destroying
// the returned connection gives the question up.
std::unique_ptr<TerminalConnection> AskWhetherServing(TerminalClientOptions options, std::function<void(bool)> done);

}  // namespace fw
