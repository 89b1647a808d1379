#include "terminal/FdWatch.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include <sys/epoll.h>
#include <unistd.h>

#include "platform/core/Errors.h"

namespace terminal {

namespace {

// The epoll set and the one notifier that reads it; the application's (it
// goes with it), or one of its own when there is no application.
class FdSet : public QObject {
public:
    static FdSet& Instance() {
        if (!Existing()) new FdSet(QCoreApplication::instance());
        return *Existing();
    }
    // The set while it exists (not made again for a descriptor's removal).
    static FdSet* IfAny() { return Existing().data(); }

    std::uint64_t Add(int fd, std::function<void()> readable, std::function<void()> writable) {
        const std::uint64_t id = ++lastId_;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = id;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
            throw fw::IOException(std::string("a descriptor cannot be watched: ") + std::strerror(errno), errno);
        }
        entries_.emplace(id, Entry{fd, std::move(readable), std::move(writable)});
        return id;
    }

    void SetWriting(std::uint64_t id, bool writing) {
        const auto found = entries_.find(id);
        if (found == entries_.end()) return;
        epoll_event event{};
        event.events = EPOLLIN | (writing ? EPOLLOUT : 0u);
        event.data.u64 = id;
        ::epoll_ctl(epoll_, EPOLL_CTL_MOD, found->second.fd, &event);
    }

    void Remove(std::uint64_t id) {
        const auto found = entries_.find(id);
        if (found == entries_.end()) return;
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, found->second.fd, nullptr);
        entries_.erase(found);
    }

    std::size_t Count() const { return entries_.size(); }

    ~FdSet() override { ::close(epoll_); }

private:
    struct Entry {
        int fd;
        std::function<void()> readable;
        std::function<void()> writable;
    };

    static QPointer<FdSet>& Existing() {
        static QPointer<FdSet> existing;
        return existing;
    }

    explicit FdSet(QObject* parent) : QObject(parent), epoll_(Open()), notifier_(epoll_, QSocketNotifier::Read) {
        Existing() = this;
        QObject::connect(&notifier_, &QSocketNotifier::activated, this,
                         [this] { fw::Guard("Terminal.FdWatch.Ready", [this] { TellReady(); }); });
    }

    static int Open() {
        const int fd = ::epoll_create1(EPOLL_CLOEXEC);
        if (fd < 0) throw fw::IOException(std::string("no epoll set: ") + std::strerror(errno), errno);
        return fd;
    }

    // Tells each ready descriptor's handlers. A batch at most per turn, so
    // that the loop's other work gets its turn; what is still ready is
    // reported again at the next.
    void TellReady() {
        constexpr int kBatch = 64;
        epoll_event events[kBatch];
        int n = 0;
        do {
            n = ::epoll_wait(epoll_, events, kBatch, 0);
        } while (n < 0 && errno == EINTR);
        for (int i = 0; i < n; ++i) {
            const std::uint64_t id = events[i].data.u64;
            const std::uint32_t ready = events[i].events;
            // A handler may remove its own descriptor or another one: each
            // is looked up again before it is told, and told by a copy.
            if ((ready & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) Tell(id, &Entry::readable);
            if ((ready & EPOLLOUT) != 0) Tell(id, &Entry::writable);
        }
    }

    void Tell(std::uint64_t id, std::function<void()> Entry::*handler) {
        const auto found = entries_.find(id);
        if (found == entries_.end() || !(found->second.*handler)) return;
        const std::function<void()> told = found->second.*handler;
        told();
    }

    const int epoll_;
    QSocketNotifier notifier_;
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::uint64_t lastId_ = 0;
};

}  // namespace

WatchedFd::WatchedFd(int fd, std::function<void()> readable, std::function<void()> writable)
    : id_(FdSet::Instance().Add(fd, std::move(readable), std::move(writable))) {}

WatchedFd::~WatchedFd() {
    if (FdSet* set = FdSet::IfAny()) set->Remove(id_);
}

void WatchedFd::SetWriting(bool writing) {
    if (writing == writing_) return;
    writing_ = writing;
    if (FdSet* set = FdSet::IfAny()) set->SetWriting(id_, writing);
}

std::size_t WatchedFd::WatchedCount() {
    const FdSet* set = FdSet::IfAny();
    return set != nullptr ? set->Count() : 0;
}

}  // namespace terminal
