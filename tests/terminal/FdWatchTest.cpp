// Descriptors watched through the Terminal's one epoll set: told as socket
// notifiers tell them, and only the ready ones.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "common/EventLoop.h"
#include "terminal/FdWatch.h"

namespace {

using terminal::WatchedFd;
using testing_support::WaitFor;

struct Pipe {
    std::array<int, 2> ends{-1, -1};
    Pipe() {
        EXPECT_EQ(::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK), 0);
    }
    ~Pipe() {
        for (const int end : ends) {
            if (end >= 0) ::close(end);
        }
    }
    int Read() const { return ends[0]; }
    int Write() const { return ends[1]; }
    void Put(char byte) const { ASSERT_EQ(::write(Write(), &byte, 1), 1); }
    void CloseWriteEnd() {
        ::close(ends[1]);
        ends[1] = -1;
    }
};

void Turns(int n) {
    for (int i = 0; i < n; ++i) QCoreApplication::processEvents();
}

// Of many watched descriptors only the ready ones are told, each as long as
// it stays ready (a handler that leaves input unread is told again), input
// and a hang-up alike; a descriptor no longer watched is told nothing.
TEST(WatchedFd, TellsTheReadyDescriptorsAsLongAsTheyStayReady) {
    constexpr int kPipes = 200;
    std::vector<std::unique_ptr<Pipe>> pipes;
    std::vector<int> told(kPipes, 0);
    std::vector<std::unique_ptr<WatchedFd>> watched;
    std::vector<bool> drain(kPipes, true);
    const std::size_t before = WatchedFd::WatchedCount();
    for (int i = 0; i < kPipes; ++i) {
        pipes.push_back(std::make_unique<Pipe>());
        const int fd = pipes.back()->Read();
        watched.push_back(std::make_unique<WatchedFd>(
            fd,
            [&, i, fd] {
                ++told[static_cast<std::size_t>(i)];
                char byte = 0;
                if (drain[static_cast<std::size_t>(i)]) {
                    while (::read(fd, &byte, 1) == 1) {
                    }
                }
            },
            nullptr));
    }
    EXPECT_EQ(WatchedFd::WatchedCount(), before + kPipes);
    Turns(5);
    EXPECT_EQ(std::count(told.begin(), told.end(), 0), kPipes) << "nothing is ready yet";

    drain[7] = false;  // left unread: told at every turn
    for (const int i : {3, 7, 150}) pipes[static_cast<std::size_t>(i)]->Put('x');
    pipes[42]->CloseWriteEnd();  // hung up: told as readable, as a socket notifier does
    ASSERT_TRUE(WaitFor([&] { return told[3] > 0 && told[7] > 2 && told[150] > 0 && told[42] > 0; }));
    for (int i = 0; i < kPipes; ++i) {
        if (i != 3 && i != 7 && i != 150 && i != 42) {
            EXPECT_EQ(told[static_cast<std::size_t>(i)], 0) << i;
        }
    }
    const int drained = told[3];
    Turns(5);
    EXPECT_EQ(told[3], drained) << "read empty: told no more";

    // No longer watched: told nothing, though still ready.
    watched[7].reset();
    watched[42].reset();
    const int seven = told[7];
    const int hungUp = told[42];
    Turns(5);
    EXPECT_EQ(told[7], seven);
    EXPECT_EQ(told[42], hungUp);
    EXPECT_EQ(WatchedFd::WatchedCount(), before + kPipes - 2);
    watched.clear();
    EXPECT_EQ(WatchedFd::WatchedCount(), before);
}

// Writing is told only while asked for, and when the descriptor has room.
TEST(WatchedFd, TellsWritingOnlyWhileAskedForAndWhenThereIsRoom) {
    Pipe pipe;
    int writable = 0;
    WatchedFd watched(pipe.Write(), nullptr, [&] { ++writable; });
    Turns(5);
    EXPECT_EQ(writable, 0) << "not asked for";

    // Full: no room, nothing told although asked for.
    const std::vector<char> block(65536, 'x');
    while (::write(pipe.Write(), block.data(), block.size()) > 0) {
    }
    watched.SetWriting(true);
    EXPECT_TRUE(watched.Writing());
    Turns(5);
    EXPECT_EQ(writable, 0) << "full";

    std::vector<char> sink(1 << 20);
    while (::read(pipe.Read(), sink.data(), sink.size()) > 0) {
    }
    ASSERT_TRUE(WaitFor([&] { return writable > 0; }));
    watched.SetWriting(false);
    const int told = writable;
    Turns(5);
    EXPECT_EQ(writable, told);
}

// A handler may end its own watch and another one that is ready in the same
// turn: the other is not told (what it would touch may be gone).
TEST(WatchedFd, AHandlerMayEndItsOwnWatchAndAnotherReadyOne) {
    Pipe first;
    Pipe second;
    std::unique_ptr<WatchedFd> a;
    std::unique_ptr<WatchedFd> b;
    int toldA = 0;
    int toldB = 0;
    a = std::make_unique<WatchedFd>(
        first.Read(),
        [&] {
            ++toldA;
            a.reset();
            b.reset();
        },
        nullptr);
    b = std::make_unique<WatchedFd>(
        second.Read(),
        [&] {
            ++toldB;
            a.reset();
            b.reset();
        },
        nullptr);
    first.Put('x');
    second.Put('x');
    ASSERT_TRUE(WaitFor([&] { return toldA + toldB > 0; }));
    Turns(5);
    EXPECT_EQ(toldA + toldB, 1);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

}  // namespace
