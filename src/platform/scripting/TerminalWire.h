#pragma once
// What the two clients of the Terminal's socket share: the blocking
// fw::TerminalClient and fw::TerminalConnection, which waits with the event
// loop running. Internal to the scripting library.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/scripting/TerminalScripting.h"

namespace fw::wire {

// How long a connection the Terminal's listen queue has no room for yet
// (EAGAIN: a burst of clients) is tried again before the Terminal counts as
// not taking connections, and how often.
inline constexpr int kBusyConnectLimitMs = 2000;
inline constexpr int kBusyConnectRetryMs = 5;

enum class SocketConnect { Connected, NothingListens, Busy };
struct SocketConnection {
    SocketConnect outcome = SocketConnect::NothingListens;
    int fd = -1;  // Connected: the connection (non-blocking, close-on-exec), the caller's to close
};

// One try at a connection to the Terminal at `socketPath` that passes the
// checks of TerminalScripting.h (the folder, the peer's user); never waits.
// Throws TerminalUnavailableException for a socket or server that fails them.
SocketConnection ConnectTerminalSocket(const std::string& socketPath);

// A refusal said once per process and per message (a login timer asks five
// times a second).
void NoticeOnce(const std::string& message);

// The frames of `requests` for one exchange in order (see
// TerminalClient::SendInOrder), each after the first marked afterSuccess, in
// one buffer of exactly their size; a request over the size limit and those
// after it are left out. The requests' texts and the frames' own copies are
// wiped; the caller wipes `bytes`.
struct OrderedFrames {
    std::string bytes;
    std::size_t count = 0;  // requests framed
};
OrderedFrames FrameInOrder(std::vector<TerminalRequest>& requests);

// The replies of `asked` requests of which those in `replies` were sent: the
// ones left out get kTerminalErrorSkipped after an error reply and
// kTerminalErrorTooLarge otherwise.
void CompleteInOrder(std::vector<TerminalReply>& replies, std::size_t asked);

// Moves the complete replies in `reader` into `replies` until it holds
// `count`; whether one was moved. Throws TerminalUnavailableException for an
// answer that cannot be read or is over the limit.
bool TakeReplies(TerminalFrameReader& reader, std::vector<TerminalReply>& replies, std::size_t count);

// The request of the harmless question IsServing asks (the count of windows).
TerminalRequest ServingQuestion();

}  // namespace fw::wire
