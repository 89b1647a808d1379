#include "terminal/Pty.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/core/Errors.h"

extern char** environ;

namespace terminal {

namespace {

bool IsExecutableFile(const char* path) { return path != nullptr && path[0] == '/' && ::access(path, X_OK) == 0; }

// `folder` when a shell can start there (an absolute path of a folder it
// may enter), else empty.
std::string UsableFolder(const std::string& folder) {
    if (folder.empty() || folder[0] != '/' || folder.find('\0') != std::string::npos) return {};
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || ::access(folder.c_str(), X_OK) != 0) return {};
    return folder;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
    return "/";
}

// Children that ended or were hung up, waited for in the background.
class Reaper : public QObject {
public:
    static Reaper* Instance() {
        static QPointer<Reaper> instance;
        if (!instance && QCoreApplication::instance() != nullptr) instance = new Reaper(QCoreApplication::instance());
        return instance.data();
    }

    void Add(pid_t pid, int patienceMs) {
        children_.push_back({pid, std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs)});
        if (!timer_.isActive()) timer_.start();
    }

private:
    explicit Reaper(QObject* parent) : QObject(parent) {
        timer_.setInterval(100);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    }

    void Poll() {
        const auto now = std::chrono::steady_clock::now();
        for (auto it = children_.begin(); it != children_.end();) {
            int status = 0;
            const pid_t done = ::waitpid(it->pid, &status, WNOHANG);
            if (done == it->pid || (done < 0 && errno == ECHILD)) {
                it = children_.erase(it);
                continue;
            }
            if (now >= it->killAt) {
                ::kill(it->pid, SIGKILL);
                it->killAt = now + std::chrono::hours(1);
            }
            ++it;
        }
        if (children_.empty()) timer_.stop();
    }

    struct Child {
        pid_t pid;
        std::chrono::steady_clock::time_point killAt;
    };
    std::vector<Child> children_;
    QTimer timer_;
};

// Starts `program` as the session leader of the terminal `terminalPath`
// (which becomes its controlling terminal and its standard input, output and
// error, its only descriptors) in `folder`, with default signal handling and
// no signal blocked.
// The process id, or minus the error number.
pid_t SpawnOnTerminal(const std::string& program, std::string& argv0, std::vector<std::string>& arguments,
                      bool searchPath, const char* terminalPath, const std::string& folder, char* const* envp) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminalPath, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    // The terminal alone: no descriptor of the Terminal's (whatever made it)
    // reaches the shell.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU}) {
        sigaddset(&defaults, sig);
    }
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv{argv0.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // A command is found in the PATH as a shell finds it (execvp's rules).
    const int error = searchPath ? ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp)
                                 : ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -error;
}

}  // namespace

// Starts shells on threads of its own and tells each outcome to its
// PtyProcess on the main thread, from the event loop: the threads leave the
// outcomes behind the mutex and wake the main thread through an eventfd read
// by a socket notifier, so nothing they made crosses into Qt's event queue. A
// PtyProcess deleted before its shell was there leaves that shell to be hung
// up and reaped here. A start mostly waits (for the child to be given a
// processor and reach exec), so a few run at once: tabs opened in a burst
// do not queue behind each other's waits.
class ShellStarter : public QObject {
public:
    // What a start needs, made on the main thread; the thread only spawns.
    struct Job {
        std::string shell;
        std::string argv0;
        // A command's arguments after its name (none for a shell), and
        // whether the program is looked for in the PATH (a command).
        std::vector<std::string> arguments;
        bool command = false;
        std::string home;
        std::string terminalPath;
        std::vector<std::string> environment;
        int slave = -1;  // closed once the shell has its own

        // Starts the shell (or /bin/sh when it cannot be) and closes the
        // slave side: the process id, or minus the error number.
        pid_t Run() {
            std::vector<char*> envp;
            for (auto& entry : environment) envp.push_back(entry.data());
            envp.push_back(nullptr);
            pid_t pid = SpawnOnTerminal(shell, argv0, arguments, command, terminalPath.c_str(), home, envp.data());
            if (pid < 0 && !command) {
                std::string fallbackArgv0 = "-sh";
                std::vector<std::string> none;
                pid = SpawnOnTerminal("/bin/sh", fallbackArgv0, none, false, terminalPath.c_str(), home, envp.data());
            }
            if (slave >= 0) ::close(slave);
            slave = -1;
            return pid;
        }
    };

    // The application's starter; null without an application (no event
    // loop to tell outcomes through).
    static ShellStarter* Instance() {
        static QPointer<ShellStarter> instance;
        if (!instance && QCoreApplication::instance() != nullptr) {
            instance = new ShellStarter(QCoreApplication::instance());
        }
        return instance.data();
    }

    void Start(Job job, PtyProcess* owner) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back({std::move(job), owner});
        }
        wanted_.notify_one();
    }

    ~ShellStarter() override {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wanted_.notify_all();
        for (std::thread& thread : threads_) thread.join();
        for (Queued& queued : queue_) {
            if (queued.job.slave >= 0) ::close(queued.job.slave);
        }
        ::close(wake_);
    }

private:
    struct Queued {
        Job job;
        QPointer<PtyProcess> owner;  // read on the main thread only
    };
    struct Outcome {
        QPointer<PtyProcess> owner;
        pid_t pid;
    };

    explicit ShellStarter(QObject* parent)
        : QObject(parent), wake_(OpenWake()), notifier_(wake_, QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, this,
                         [this] { fw::Guard("Terminal.ShellStarter.Started", [this] { Tell(); }); });
        for (int i = 0; i < kThreads; ++i) threads_.emplace_back([this] { Work(); });
    }

    static int OpenWake() {
        const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (fd < 0) throw fw::IOException(std::string("no eventfd: ") + std::strerror(errno), errno);
        return fd;
    }

    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wanted_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            Queued queued = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            const pid_t pid = queued.job.Run();
            lock.lock();
            done_.push_back({std::move(queued.owner), pid});
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
        }
    }

    // On the main thread: tells each PtyProcess its outcome, in order.
    void Tell() {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(wake_, &count, sizeof count);
        std::vector<Outcome> told;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            told.swap(done_);
        }
        for (Outcome& outcome : told) {
            if (outcome.owner) {
                outcome.owner->Started(outcome.pid);
            } else if (outcome.pid > 0) {
                ::kill(outcome.pid, SIGHUP);
                ReapChild(outcome.pid);
            }
        }
    }

    const int wake_;
    QSocketNotifier notifier_;
    std::mutex mutex_;
    std::condition_variable wanted_;
    std::deque<Queued> queue_;
    std::vector<Outcome> done_;
    bool stop_ = false;
    static constexpr int kThreads = 4;
    std::vector<std::thread> threads_;  // last: run once everything above is there
};

std::string UserShell(const ShellPlace& place) {
    if (place.environment) {
        for (const std::string& entry : *place.environment) {
            if (entry.starts_with("SHELL=") && IsExecutableFile(entry.c_str() + 6)) return entry.substr(6);
        }
    }
    const char* shell = std::getenv("SHELL");
    if (IsExecutableFile(shell)) return shell;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && IsExecutableFile(entry->pw_shell)) {
        return entry->pw_shell;
    }
    return "/bin/sh";
}

void ReapChild(pid_t pid, int patienceMs) {
    if (pid <= 0) return;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != 0) return;  // ended, or not our child
    if (Reaper* reaper = Reaper::Instance()) reaper->Add(pid, patienceMs);
}

PtyProcess::PtyProcess(QObject* parent) : QObject(parent) {}

PtyProcess::~PtyProcess() { HangUp(); }

void PtyProcess::Start(const std::string& shell, int rows, int cols, const ShellPlace& place) {
    charset_ = LocaleCharset::OfEnvironment(place.environment);
    if (master_ >= 0) throw fw::UnsupportedOperationException("the shell is already running");

    ShellStarter::Job job;
    job.shell = shell;
    job.home = UsableFolder(place.folder);
    if (job.home.empty()) job.home = UsableFolder(HomeFolder());
    if (job.home.empty()) job.home = "/";
    job.argv0 = "-" + shell.substr(shell.find_last_of('/') + 1);
    if (!place.command.empty()) {
        // A command in place of the shell, as `xterm -e` runs it: its own
        // name and arguments, found in the PATH.
        job.shell = place.command.front();
        job.argv0 = place.command.front();
        job.arguments.assign(place.command.begin() + 1, place.command.end());
        job.command = true;
    }
    const auto take = [&](std::string_view entry) {
        // What the terminal sets itself, and what a desktop's start of the
        // Terminal meant for its own window, do not reach the shell.
        const std::size_t equals = entry.find('=');
        if (equals == 0 || equals == std::string_view::npos || entry.find('\0') != std::string_view::npos) return;
        const auto name = entry.substr(0, equals);
        for (const std::string_view own : {"TERM", "COLORTERM", "LINES", "COLUMNS", "TERMCAP", "DESKTOP_STARTUP_ID",
                                           "XDG_ACTIVATION_TOKEN"}) {
            if (name == own) return;
        }
        job.environment.emplace_back(entry);
    };
    if (place.environment) {
        for (const std::string& entry : *place.environment) take(entry);
    } else {
        for (char** e = environ; e != nullptr && *e != nullptr; ++e) take(*e);
    }
    job.environment.emplace_back("TERM=xterm-256color");
    job.environment.emplace_back("COLORTERM=truecolor");

    winsize size{};
    size.ws_row = static_cast<unsigned short>(std::max(rows, 1));
    size.ws_col = static_cast<unsigned short>(std::max(cols, 1));

    // Both sides are made close-on-exec from the start: shells are started
    // on another thread while this one makes the next pty, and no shell may
    // inherit another tab's pty.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) throw fw::IOException(std::string("no pseudo-terminal: ") + std::strerror(errno), errno);
    char slaveName[128] = {};
    int slave = -1;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, slaveName, sizeof slaveName) != 0 ||
        (slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
        const int error = errno;
        ::close(master);
        throw fw::IOException(std::string("no pseudo-terminal: ") + std::strerror(error), error);
    }
    ::ioctl(slave, TIOCSWINSZ, &size);
    termios modes{};
    if (::tcgetattr(slave, &modes) == 0) {
        modes.c_iflag |= IUTF8;
        ::tcsetattr(slave, TCSANOW, &modes);
    }
    job.terminalPath = slaveName;
    // The slave side stays open until the shell has opened it, so that the
    // master does not read as hung up in between.
    job.slave = slave;

    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    master_ = master;
    try {
        watch_ = std::make_unique<WatchedFd>(
            master_, [this] { fw::Guard("Terminal.PtyProcess.Read", [this] { ReadReady(); }); },
            [this] { fw::Guard("Terminal.PtyProcess.Write", [this] { WriteReady(); }); });
    } catch (...) {
        ::close(slave);
        ::close(master_);
        master_ = -1;
        throw;
    }
    patience_ = new QTimer(this);
    patience_->setSingleShot(true);
    patience_->setInterval(kFirstOutputPatienceMs);
    QObject::connect(patience_, &QTimer::timeout, this, [this] { ReleaseHeldInput(); });

    shell_ = shell;
    starting_ = true;
    if (ShellStarter* starter = ShellStarter::Instance()) {
        starter->Start(std::move(job), this);
    } else {
        Started(job.Run());  // no event loop to tell the outcome: started here
    }
}

void PtyProcess::Started(pid_t pid) {
    starting_ = false;
    if (master_ < 0) {  // hung up while the shell was starting
        if (pid > 0) {
            ::kill(pid, SIGHUP);
            ReapChild(pid);
        }
        return;
    }
    if (pid < 0) {
        fw::ReportNotice(std::string("Terminal: the shell could not be started: ") + std::strerror(-pid));
        Finish();
        return;
    }
    pid_ = pid;
    // Input held for the shell's prompt waits from now on, not from when it
    // was typed: a shell that took long to start has had no time to speak.
    if (!shellHasSpoken_ && !pending_.Empty()) patience_->start();
}

void PtyProcess::ReadReady() {
    // Reads what is there, up to a limit per wake-up so that painting and
    // scripting requests get their turn while a program floods the terminal.
    constexpr std::size_t kMaxPerWakeUp = std::size_t{1} << 20;
    char buffer[65536];
    std::size_t total = 0;
    while (master_ >= 0 && total < kMaxPerWakeUp) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            total += static_cast<std::size_t>(n);
            if (onData) {
                onData(std::string_view(buffer, static_cast<std::size_t>(n)));
            } else {
                unclaimedOutput_.append(buffer, static_cast<std::size_t>(n));
            }
            if (!shellHasSpoken_) ReleaseHeldInput();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        Finish();  // EIO or end of file: the shell's side is closed
        return;
    }
}

void PtyProcess::TakeOutput(std::function<void(std::string_view)> handler) {
    onData = std::move(handler);
    if (!onData || unclaimedOutput_.empty()) return;
    const std::string unclaimed = std::exchange(unclaimedOutput_, {});
    onData(unclaimed);
}

bool PtyProcess::RunsAProgram() const {
    if (master_ < 0 || pid_ <= 0) return false;
    const pid_t foreground = ::tcgetpgrp(master_);
    const pid_t shellGroup = ::getpgid(pid_);
    return foreground > 0 && foreground != (shellGroup > 0 ? shellGroup : pid_);
}

void PtyProcess::Write(std::string_view bytes) {
    if (master_ < 0 || bytes.empty()) return;
    if (!shellHasSpoken_) {
        pending_.Append(bytes);
        if (!starting_ && !patience_->isActive()) patience_->start();
        return;
    }
    if (pending_.Empty()) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(master_, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;  // full (EAGAIN) or closing (EIO): keep the rest for later
            }
        }
    }
    if (!bytes.empty()) {
        pending_.Append(bytes);
        watch_->SetWriting(true);
    }
}

void PtyProcess::ReleaseHeldInput() {
    shellHasSpoken_ = true;
    if (patience_ != nullptr) patience_->stop();
    if (watch_ != nullptr && !pending_.Empty()) watch_->SetWriting(true);
}

void PtyProcess::WriteReady() {
    while (master_ >= 0 && !pending_.Empty()) {
        const ssize_t n = ::write(master_, pending_.Data(), pending_.Size());
        if (n > 0) {
            pending_.Consume(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            pending_.Clear();  // the shell's side is gone; the reader reports the end
        }
    }
    if (watch_ != nullptr) watch_->SetWriting(false);
}

void PtyProcess::Resize(int rows, int cols, int pixelWidth, int pixelHeight) {
    if (master_ < 0) return;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(std::max(rows, 1));
    size.ws_col = static_cast<unsigned short>(std::max(cols, 1));
    size.ws_xpixel = static_cast<unsigned short>(std::max(pixelWidth, 0));
    size.ws_ypixel = static_cast<unsigned short>(std::max(pixelHeight, 0));
    ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtyProcess::Finish() {
    const bool wasRunning = master_ >= 0;
    HangUp();
    if (wasRunning && onFinished) onFinished();
}

void PtyProcess::HangUp() {
    // Out of the watched set before the descriptor is closed (also from
    // inside its own handler: the set tells a removed descriptor nothing).
    watch_.reset();
    if (patience_ != nullptr) patience_->stop();
    pending_.Clear();
    if (master_ >= 0) {
        // The program in the terminal's foreground hears the hang-up itself,
        // as in xterm: a shell that does not pass it on to its jobs (dash)
        // would leave it running.
        const pid_t foreground = ::tcgetpgrp(master_);
        if (foreground > 0 && (pid_ <= 0 || foreground != ::getpgid(pid_))) ::killpg(foreground, SIGHUP);
        ::close(master_);
        master_ = -1;
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGHUP);
        ReapChild(pid_);
        pid_ = -1;
    }
}

}  // namespace terminal
