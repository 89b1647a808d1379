#pragma once
// What keeps one run of the desktop test from outliving itself: every
// program the run starts (and every program those start) carries a mark in
// its environment; a watchdog process, started first, ends every marked
// program, removes the run's user and folders when the test ends, however it
// ends (a failure, a signal, SIGKILL); a run ends the marked programs of
// earlier runs whose test is gone; and each step of the run has a deadline
// that ends the run with a line naming the step.
//
// Kept apart from Qt: the watchdog is forked before any thread starts.

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace desktop_run {

// The environment variable of the mark: "<test's process id>-<random>".
constexpr const char* kMark = "MARQUELL_DESKTOP_RUN";

inline bool Alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// The mark in the environment a process started with, if any.
inline std::optional<std::string> MarkOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    const std::string prefix = std::string(kMark) + "=";
    std::string entry;
    while (std::getline(in, entry, '\0')) {
        if (entry.compare(0, prefix.size(), prefix) == 0) return entry.substr(prefix.size());
    }
    return std::nullopt;
}

inline std::optional<uid_t> OwnerOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 4, "Uid:") == 0) return static_cast<uid_t>(std::strtoul(line.c_str() + 4, nullptr, 10));
    }
    return std::nullopt;
}

// The processes (other than this one) for which `chosen(pid)` holds.
template <typename Chosen>
std::vector<pid_t> Processes(Chosen chosen) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid != ::getpid() && chosen(pid)) found.push_back(pid);
    }
    return found;
}

// Asks the processes to end, then kills those still there after two seconds;
// reaps those that are children of this one.
inline void End(const std::vector<pid_t>& processes) {
    for (const pid_t pid : processes) ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (const pid_t pid : processes) {
        while (Alive(pid) && std::chrono::steady_clock::now() < deadline) {
            ::waitpid(pid, nullptr, WNOHANG);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (Alive(pid)) ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, WNOHANG);
    }
}

// The process of the test that made `mark`.
inline pid_t TestOf(const std::string& mark) { return static_cast<pid_t>(std::strtol(mark.c_str(), nullptr, 10)); }

// Runs a program to its end with no input and its output dropped; its exit code.
inline int RunToEnd(const std::vector<std::string>& command) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        std::vector<char*> arguments;
        for (const auto& a : command) arguments.push_back(const_cast<char*>(a.c_str()));
        arguments.push_back(nullptr);
        ::execvp(arguments[0], arguments.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A user of the test's: its processes ended, then the user and its home removed.
inline void RemoveUser(const std::string& name) {
    const passwd* entry = ::getpwnam(name.c_str());
    if (entry == nullptr) return;
    const uid_t uid = entry->pw_uid;
    End(Processes([&](pid_t pid) { return OwnerOf(pid) == uid; }));
    RunToEnd({"userdel", "--remove", name});
}

// The file in a user's home that names the run that made the user.
inline std::filesystem::path MarkFileOf(const std::string& user) {
    const passwd* entry = ::getpwnam(user.c_str());
    return entry != nullptr ? std::filesystem::path(entry->pw_dir) / ".marquell-desktop-run" : std::filesystem::path();
}

// Who holds the test's user `name`: nobody (no such user), this run, an earlier
// run that is gone (the user is removed then), another run still going or a
// user no run made.
enum class UserState { Absent, Stale, Busy, Foreign };
inline UserState ClaimUser(const std::string& name) {
    if (::getpwnam(name.c_str()) == nullptr) return UserState::Absent;
    std::ifstream in(MarkFileOf(name));
    std::string mark;
    if (!std::getline(in, mark) || mark.empty()) return UserState::Foreign;
    if (Alive(TestOf(mark))) return UserState::Busy;
    RemoveUser(name);
    return ::getpwnam(name.c_str()) == nullptr ? UserState::Stale : UserState::Busy;
}

// ---- the deadline of a step ----

inline char currentStep[160] = "starting";

inline void WriteStepLine(const char* what) {
    char line[400];
    const int n = std::snprintf(line, sizeof line, "desktop test: %s during the step \"%s\"; the run ends here\n", what,
                                currentStep);
    if (n > 0) (void)!::write(2, line, static_cast<std::size_t>(std::min<int>(n, sizeof line - 1)));
}

extern "C" inline void OnDeadline(int) {
    WriteStepLine("no progress within the step's deadline");
    ::_exit(1);
}
extern "C" inline void OnEndingSignal(int) {
    WriteStepLine("ended by a signal");
    ::_exit(1);
}

// Names the step the run is in and gives it `seconds` to end.
inline void Step(const std::string& name, unsigned seconds = 120) {
    std::snprintf(currentStep, sizeof currentStep, "%s", name.c_str());
    ::alarm(seconds);
}

// ---- the run ----

class Run {
public:
    // Marks this process's environment (every program started from here on
    // carries it), ends what earlier runs left behind and starts the watchdog.
    // Call first in main, before any thread starts.
    Run() {
        std::random_device random;
        mark_ = std::to_string(::getpid()) + "-" + std::to_string(random());
        EndLeftovers();
        ::setenv(kMark, mark_.c_str(), 1);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;  // no program of the run holds it
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[1]);
            Watch(fds[0]);
        }
        ::close(fds[0]);
        if (pid > 0) orders_ = fds[1];
        else ::close(fds[1]);
        ::signal(SIGALRM, OnDeadline);
        for (const int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, OnEndingSignal);
    }
    ~Run() {
        ::alarm(0);
        if (orders_ >= 0) ::close(orders_);  // the watchdog cleans up now
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    const std::string& Mark() const { return mark_; }
    // Removed when the run ends, with everything in it.
    void RemoveAtEnd(const std::filesystem::path& folder) { Order("folder " + folder.string()); }
    // Removed, with its processes and home, when the run ends.
    void RemoveUserAtEnd(const std::string& name) {
        Order("user " + name);
        std::ofstream(MarkFileOf(name)) << mark_ << "\n";
    }

    // Ends the marked programs whose run's test has gone.
    static void EndLeftovers() {
        End(Processes([](pid_t pid) {
            const auto mark = MarkOf(pid);
            return mark && !Alive(TestOf(*mark));
        }));
    }

private:
    void Order(const std::string& order) {
        if (orders_ < 0) return;
        const std::string line = order + "\n";
        (void)!::write(orders_, line.data(), line.size());
    }

    // The watchdog: reads its orders until the test ends (the pipe closes),
    // then ends the run's programs and removes its users and folders.
    [[noreturn]] void Watch(int orders) {
        ::setsid();  // out of the test's process group, which may be killed whole
        for (const int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_IGN);  // it ends when the test has ended
        const int devnull = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd) ::dup2(devnull, fd);  // holds none of the test's output
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != orders) ::close(fd);
        }
        std::string text;
        char buffer[512];
        for (;;) {
            const ssize_t n = ::read(orders, buffer, sizeof buffer);
            if (n > 0) {
                text.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        const std::string mark = mark_;
        End(Processes([&](pid_t pid) { return MarkOf(pid) == mark; }));
        std::vector<std::string> folders;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = text.substr(start, end - start);
            if (line.compare(0, 5, "user ") == 0) RemoveUser(line.substr(5));
            if (line.compare(0, 7, "folder ") == 0) folders.push_back(line.substr(7));
        }
        std::error_code ignored;
        for (const auto& folder : folders) std::filesystem::remove_all(folder, ignored);
        ::_exit(0);
    }

    std::string mark_;
    int orders_ = -1;
};

}  // namespace desktop_run
