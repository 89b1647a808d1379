#pragma once
// What the benchmarks that run the whole application share: a preferences
// file of many sessions written by the application's own save in a private
// configuration folder, child processes (the application's globals are per
// process), and the wait until the main thread's event loop is idle again.
//
// The prepared file: SSH sessions "web-<n>" (address, login, port) spread
// over kGroups groups; "All Sessions" and the first kExpandedGroups groups
// expanded, the other groups collapsed.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/Dictionary.h"
#include "platform/core/PreferencesStore.h"
#include "sessions/Globals.h"
#include "sessions/PendingSave.h"
#include "sessions/Preferences.h"

namespace prepared_sessions {

using Clock = std::chrono::steady_clock;

constexpr int kGroups = 50;
constexpr int kExpandedGroups = 2;

// The arguments of the application's process.
struct ProgramArguments {
    char name[9] = "Marquell";
    char* argv[2] = {name, nullptr};
    int argc = 1;
};

// Runs `work` in a child process; its exit code (-1 when it did not end
// normally).
inline int InChild(const std::function<int()>& work) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(work());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The session record "web-<i>" of the prepared file.
inline fw::DictionaryRef SessionRecord(int i) {
    auto session = std::make_shared<fw::Dictionary>();
    session->Set(std::string(Globals::Keys::SessionLabel), "web-" + std::to_string(i));
    session->Set(std::string(Globals::Keys::Protocol), "SSH");
    session->Set(std::string(Globals::Keys::Address), "host-" + std::to_string(i) + ".example.net");
    session->Set(std::string(Globals::Keys::Login), "user" + std::to_string(i % 31));
    session->Set(std::string(Globals::Keys::Port), "22");
    auto memberships = std::make_shared<fw::Dictionary>();
    memberships->Set(std::to_string(i % kGroups), "1");
    session->Set(std::string(Globals::Keys::Groups), memberships);
    return session;
}

// The configuration folder holding the preferences file of `sessions`
// sessions (written on first use, then kept for the program's run; removed
// with its parent by RemovePreparedFolders).
inline const std::filesystem::path& PreparedRoot() {
    static const std::filesystem::path root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "marquell-bench-sessions-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(pattern.data()));
    }();
    return root;
}

inline std::filesystem::path PreparedFolder(int sessions) {
    const std::filesystem::path folder = PreparedRoot() / std::to_string(sessions);
    if (std::filesystem::exists(folder)) return folder;
    std::filesystem::create_directories(folder);
    const int written = InChild([&] {
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        ProgramArguments arguments;
        QCoreApplication app(arguments.argc, arguments.argv);
        Preferences::initprefs();
        Globals::groups = std::make_shared<fw::Dictionary>();
        for (int g = 0; g < kGroups; ++g) {
            auto group = std::make_shared<fw::Dictionary>();
            group->Set(std::string(Globals::Keys::Label), "Group " + std::to_string(g));
            group->Set(std::string(Globals::Keys::Expanded), g < kExpandedGroups ? "True" : "False");
            Globals::groups->Set(std::to_string(g), group);
        }
        Globals::sessions = std::make_shared<fw::Dictionary>();
        for (int i = 0; i < sessions; ++i) Globals::sessions->Set(std::to_string(1000 + i), SessionRecord(i));
        Globals::AllSessionsExpanded = true;
        Globals::SavePrefs();
        Preferences::MyPref.reset();
        fw::PreferencesStore::ResetShared();
        return 0;
    });
    if (written != 0) std::filesystem::remove_all(folder);
    return folder;
}

inline void RemovePreparedFolders() {
    std::error_code ignored;
    std::filesystem::remove_all(PreparedRoot(), ignored);
}

// The sizes to run: 5,000 and 50,000 sessions, or those listed in the
// environment variable MARQUELL_BENCH_SESSIONS ("5000", "5000,50000").
inline std::vector<int> SessionCounts() {
    const char* listed = std::getenv("MARQUELL_BENCH_SESSIONS");
    if (listed == nullptr || *listed == '\0') return {5000, 50000};
    std::vector<int> counts;
    for (const char* p = listed; *p != '\0';) {
        char* end = nullptr;
        const long count = std::strtol(p, &end, 10);
        if (end == p) break;
        if (count > 0) counts.push_back(static_cast<int>(count));
        p = *end == ',' ? end + 1 : end;
    }
    return counts;
}

// The CPU time the calling thread has used.
inline std::chrono::nanoseconds ThreadCpuTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// How long the main thread worked for something, and until when.
struct MainThreadWork {
    double cpuMs = 0;     // the main thread's own CPU time until it was idle
    double idleMs = 0;    // wall time until the event loop was idle again
    double savedMs = -1;  // wall time until no save of the tables was pending (-1: none was asked for)
};

// Makes the processes started from here use Qt's own event dispatcher
// (QT_NO_GLIB): GLib's does not report when it waits, which IdleWatch reads.
inline void UseQtEventDispatcher() { ::setenv("QT_NO_GLIB", "1", 1); }

// Watches the main thread's event loop from the moment it is made (Qt's
// own event dispatcher, UseQtEventDispatcher): each
// return from a wait that found work marks the end of that work when the
// loop next goes to wait. `WaitUntilIdle` runs the event loop until it has
// waited kQuietMs without finding anything to do, with no save of the tables
// pending; the work ends where the last busy stretch ended. A stretch of
// under kWorkMs (a caret's blink, the watch's own check) counts as waiting.
class IdleWatch {
public:
    static constexpr double kQuietMs = 400;
    static constexpr double kWorkMs = 1;

    IdleWatch() : start_(Clock::now()), cpuStart_(ThreadCpuTime()) {
        lastWorkEnd_ = start_;
        cpuAtWorkEnd_ = cpuStart_;
        awakeSince_ = start_;
        auto* dispatcher = QAbstractEventDispatcher::instance();
        awake_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { awakeSince_ = Clock::now(); });
        aboutToBlock_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { Blocking(); });
    }
    ~IdleWatch() {
        QObject::disconnect(awake_);
        QObject::disconnect(aboutToBlock_);
    }
    IdleWatch(const IdleWatch&) = delete;
    IdleWatch& operator=(const IdleWatch&) = delete;

    // Runs the event loop until it is idle (at most `limitSeconds`); false
    // when it was not idle by then.
    bool WaitUntilIdle(MainThreadWork& work, double limitSeconds = 300) {
        MarkWorkEnd();  // the action itself, whatever loops it ran inside
        const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(static_cast<int>(limitSeconds * 1000));
        bool idle = false;
        QEventLoop loop;
        QTimer check;
        check.setInterval(20);
        QObject::connect(&check, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            const bool saving = Globals::SavePrefsPending();
            if (saving) savePending_ = true;
            if (!saving && savePending_ && savedAt_ == Clock::time_point{}) savedAt_ = now;
            if (!saving && Milliseconds(lastWorkEnd_, now) >= kQuietMs) {
                idle = true;
                loop.quit();
            } else if (now > limit) {
                loop.quit();
            }
        });
        check.start();
        loop.exec();
        work.cpuMs = std::chrono::duration<double, std::milli>(cpuAtWorkEnd_ - cpuStart_).count();
        work.idleMs = Milliseconds(start_, lastWorkEnd_);
        work.savedMs = savePending_ ? Milliseconds(start_, savedAt_) : -1;
        return idle;
    }

    // Notes that a save was asked for by the action (before the loop ran).
    void NoteSavePending() {
        if (Globals::SavePrefsPending()) savePending_ = true;
    }

    // Whether the loop has found nothing to do for kQuietMs with no save
    // pending; then the work ended at LastWorkEnd, with the main thread's
    // CPU time CpuAtWorkEnd.
    bool Quiet() const {
        return !Globals::SavePrefsPending() && Milliseconds(lastWorkEnd_, Clock::now()) >= kQuietMs;
    }
    Clock::time_point LastWorkEnd() const { return lastWorkEnd_; }
    std::chrono::nanoseconds CpuAtWorkEnd() const { return cpuAtWorkEnd_; }

private:
    static double Milliseconds(Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    }
    void Blocking() {
        const Clock::time_point now = Clock::now();
        if (Milliseconds(awakeSince_, now) >= kWorkMs) MarkWorkEnd();
        awakeSince_ = now;
    }
    void MarkWorkEnd() {
        lastWorkEnd_ = Clock::now();
        cpuAtWorkEnd_ = ThreadCpuTime();
    }

    Clock::time_point start_;
    std::chrono::nanoseconds cpuStart_;
    Clock::time_point awakeSince_;
    Clock::time_point lastWorkEnd_;
    std::chrono::nanoseconds cpuAtWorkEnd_{};
    bool savePending_ = false;
    Clock::time_point savedAt_{};
    QMetaObject::Connection awake_, aboutToBlock_;
};

// Runs `action` on the main thread and then its event loop until it is idle
// again; what the main thread spent. False in `idle` when it never was.
inline MainThreadWork TimeUntilIdle(const std::function<void()>& action, bool& idle) {
    MainThreadWork work;
    IdleWatch watch;
    action();
    watch.NoteSavePending();
    idle = watch.WaitUntilIdle(work);
    return work;
}

}  // namespace prepared_sessions
