#pragma once
// Kills a process in the middle of saving, for the tests that show a save
// never leaves a file half old and half new.

#include <sys/types.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>

namespace testing_support {

// Forks a child that runs `saveForever(saved)`: it saves again and again and
// calls `saved()` after each save (the child never returns from it). The
// parent lets one to three saves finish, timing the last, then kills the child
// at a random moment of the next save. Returns how many saves the parent saw
// finish, or -1 when the child could not be started or ended by itself.
inline int KillWhileSaving(std::mt19937& random, const std::function<void(const std::function<void()>&)>& saveForever) {
    int progress[2];
    if (::pipe(progress) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::close(progress[0]);
        saveForever([&] {
            const char done = 1;
            if (::write(progress[1], &done, 1) != 1) ::_exit(2);
        });
        ::_exit(1);
    }
    ::close(progress[1]);
    const int saves = 1 + static_cast<int>(random() % 3);
    int finished = 0;
    char done = 0;
    auto before = std::chrono::steady_clock::now();
    auto cycle = std::chrono::steady_clock::duration::zero();
    while (finished < saves && ::read(progress[0], &done, 1) == 1) {
        const auto now = std::chrono::steady_clock::now();
        if (finished > 0) cycle = now - before;
        before = now;
        ++finished;
    }
    if (cycle == cycle.zero()) cycle = std::chrono::milliseconds(20);
    const auto killAt =
        before + std::chrono::steady_clock::duration(static_cast<std::int64_t>(random() % (cycle.count() + 1)));
    while (std::chrono::steady_clock::now() < killAt) {
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(progress[0]);
    return WIFSIGNALED(status) ? finished : -1;
}

}  // namespace testing_support
