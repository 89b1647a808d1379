#pragma once
// Descriptors watched for reading and writing through one epoll set, which
// the event loop reads through one socket notifier. Qt's event loop polls the
// descriptor of every socket notifier at each turn of the loop, so a window
// of many tabs, each reading its pty through a notifier of its own, paid at
// every turn for every tab; here a turn polls one descriptor whatever the
// number of tabs, and only the descriptors that are ready are told.
//
// A WatchedFd is told as a QSocketNotifier would tell it: level-triggered (a
// descriptor still readable after its handler ran is told again at the next
// turn), reading on input, hang-up or error, writing only while asked for.
// Handlers run on the main thread from the event loop; a handler may destroy
// its own WatchedFd or another one (a descriptor removed is told nothing
// more, also within the same turn). The descriptor is the owner's to close,
// after its WatchedFd is destroyed.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace terminal {

class WatchedFd {
public:
    // Watches `fd` for reading; `writable` is told only while SetWriting(true).
    // Throws fw::IOException when the descriptor cannot be watched.
    WatchedFd(int fd, std::function<void()> readable, std::function<void()> writable);
    ~WatchedFd();
    WatchedFd(const WatchedFd&) = delete;
    WatchedFd& operator=(const WatchedFd&) = delete;

    void SetWriting(bool writing);
    bool Writing() const { return writing_; }

    // How many descriptors the shared set watches (for tests).
    static std::size_t WatchedCount();

private:
    std::uint64_t id_ = 0;
    bool writing_ = false;
};

}  // namespace terminal
