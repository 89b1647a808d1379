#pragma once
// What the benchmarks that run the whole application share: a preferences
// file of many sessions written by the application's own save in a private
// configuration folder, child processes (the application's globals are per
// process), and the wait until the main thread's event loop is idle again.
//
// The prepared file: SSH sessions of the eight fields the editor stores,
// labelled with 20 to 40 characters, spread over kGroups groups; "All Sessions" and the first kExpandedGroups groups
// expanded, the other groups collapsed.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/Dictionary.h"
#include "platform/core/PreferencesStore.h"
#include "platform/core/PropertyList.h"
#include "sessions/Globals.h"
#include "sessions/PendingSave.h"
#include "sessions/Preferences.h"

namespace prepared_sessions {

using Clock = std::chrono::steady_clock;

constexpr int kGroups = 20;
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

// The label of session `i`: 20 to 40 characters, as users name their
// sessions ("web-frontend-03417 (eu-west, production)"), every one its own.
inline std::string SessionLabel(int i) {
    static const char* const kRoles[] = {"web-frontend", "db-primary", "build-agent", "bastion", "cache-node",
                                         "mail-relay", "log-collector"};
    static const char* const kSites[] = {"eu-west", "us-east", "ap-south", "lab"};
    std::string label = std::string(kRoles[i % 7]) + "-" + std::to_string(10000 + i);
    const std::size_t wanted = 20 + static_cast<std::size_t>(i % 21);  // 20 to 40
    const std::string site = std::string(" (") + kSites[i % 4] + ", production)";
    label += site.substr(0, std::min(site.size(), wanted > label.size() ? wanted - label.size() : 0));
    while (label.size() < wanted) label += '.';
    return label.substr(0, wanted);
}

// The session record of session `i` of the prepared file: the eight fields
// the editor stores for an SSH session (label, protocol, address, port,
// login, settings set, to front, groups), in one of the kGroups groups.
inline fw::DictionaryRef SessionRecord(int i) {
    auto session = std::make_shared<fw::Dictionary>();
    session->Set(std::string(Globals::Keys::SessionLabel), SessionLabel(i));
    session->Set(std::string(Globals::Keys::Protocol), "SSH");
    session->Set(std::string(Globals::Keys::Address), "host-" + std::to_string(i) + ".example.net");
    session->Set(std::string(Globals::Keys::Port), "22");
    session->Set(std::string(Globals::Keys::Login), "user" + std::to_string(i % 31));
    session->Set(std::string(Globals::Keys::TerminalSettingsSet), "Basic");
    session->Set(std::string(Globals::Keys::ToFront), true);
    auto memberships = std::make_shared<fw::Dictionary>();
    memberships->Set(std::to_string(i % kGroups), "1");
    session->Set(std::string(Globals::Keys::Groups), memberships);
    return session;
}

// A group whose sessions open as tabs of one window: the extra group of a
// prepared file written with one (WritePreparedPreferences's `tabbedSessions`;
// the benchmarks' files have none). Its folder row sorts right after "All
// Sessions", before "Group 0", and is collapsed; its sessions are Custom
// Commands labelled "Echo tab 01", "Echo tab 02", ... (in the list's order;
// under "All Sessions" after the first prepared ones), session k running
// `echo TAB<k>_$((40+2))`, whose output TabbedOutput(k) is seen only once the
// shell has run it.
inline const std::string kTabbedGroupKey = std::to_string(kGroups);
inline std::string TabbedGroupLabel(int tabs) { return "Echo tabs (" + std::to_string(tabs) + ")"; }
inline std::string TabbedOutput(int k) { return "TAB" + std::to_string(k) + "_42"; }

inline fw::DictionaryRef TabbedSessionRecord(int k, int tabs) {
    const int digits = static_cast<int>(std::to_string(tabs).size());
    std::string number = std::to_string(k);
    number.insert(0, static_cast<std::size_t>(std::max(0, digits - static_cast<int>(number.size()))), '0');
    auto session = std::make_shared<fw::Dictionary>();
    session->Set(std::string(Globals::Keys::SessionLabel), "Echo tab " + number);
    session->Set(std::string(Globals::Keys::Protocol), "Custom Command");
    session->Set(std::string(Globals::Keys::CustomCommand), "echo TAB" + std::to_string(k) + "_$((40+2))");
    auto memberships = std::make_shared<fw::Dictionary>();
    memberships->Set(kTabbedGroupKey, "1");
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

// Writes the prepared preferences file of `sessions` sessions into the
// configuration folder `folder` (a child process runs the application's
// save); whether it was written. With `tabbedSessions` above 0 the file also
// holds the tabbed group of that many sessions (keyed from 900,000), beside
// the others.
inline bool WritePreparedPreferences(const std::filesystem::path& folder, int sessions, int tabbedSessions = 0) {
    std::filesystem::create_directories(folder);
    return InChild([&] {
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
        if (tabbedSessions > 0) {
            auto group = std::make_shared<fw::Dictionary>();
            group->Set(std::string(Globals::Keys::Label), TabbedGroupLabel(tabbedSessions));
            group->Set(std::string(Globals::Keys::Expanded), "False");
            group->Set(std::string(Globals::Keys::Tabbed), std::int64_t{1});
            Globals::groups->Set(kTabbedGroupKey, group);
            for (int k = 1; k <= tabbedSessions; ++k)
                Globals::sessions->Set(std::to_string(900000 + k), TabbedSessionRecord(k, tabbedSessions));
        }
        Globals::AllSessionsExpanded = true;
        Globals::SavePrefs();
        Preferences::MyPref.reset();
        fw::PreferencesStore::ResetShared();
        return 0;
    }) == 0;
}

// The same with the tabbed group of `tabbedSessions` sessions besides, as
// scripts/time-actions.sh prepares it (0: none): the groups menu's pass that
// looks for each group's first session reads every record before it finds
// that group's, whose sessions come last.
inline std::filesystem::path PreparedFolder(int sessions, int tabbedSessions = 0) {
    const std::filesystem::path folder =
        PreparedRoot() / (std::to_string(sessions) + (tabbedSessions > 0 ? "-tabs" + std::to_string(tabbedSessions) : ""));
    if (std::filesystem::exists(folder)) return folder;
    if (!WritePreparedPreferences(folder, sessions, tabbedSessions)) std::filesystem::remove_all(folder);
    return folder;
}

// Writes `file`, an export file of `count` sessions of the prepared kind
// (numbered from 800,000, so none is a session of the prepared file), for
// File > Import.
inline void WriteImportFile(const std::filesystem::path& file, int count) {
    fw::Dictionary exported;
    for (int i = 0; i < count; ++i)
        exported.Set(fw::Variant(std::to_string(i)), fw::Variant(SessionRecord(800000 + i)));
    fw::WritePropertyListFile(file, exported);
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

// How many times the calling thread has given up the processor of its own
// accord (slept in a wait).
inline long VoluntarySwitches() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// Watches the main thread's event loop from the moment it is made (Qt's own
// event dispatcher, UseQtEventDispatcher). The dispatcher reports each pass
// of the loop (awake) and each time it is about to wait (aboutToBlock); the
// thread's work between two such reports is read from its CPU time, whether
// it ran posted events, timers, window-system events or a pass that never
// waits. A run is the work from one wait of the loop in which the thread
// really slept to the next; a run of at least kWorkCpu of CPU time is work,
// and so is a run that paints a widget however little it took (each frame of
// an animation), and it ends where the loop went to wait (smaller runs that
// paint nothing, the watch's own check, count as waiting; the caret's blink
// is turned off where the benchmarks start the application).
// `WaitUntilIdle` runs the event loop until it has found no work for
// kQuietMs, with no save of the tables pending; the work ends where the last
// run of work ended.
class IdleWatch {
public:
    static constexpr double kQuietMs = 400;
    static constexpr std::chrono::nanoseconds kWorkCpu = std::chrono::milliseconds(1);

    IdleWatch() : start_(Clock::now()), cpuStart_(ThreadCpuTime()) {
        lastWorkEnd_ = start_;
        cpuAtWorkEnd_ = cpuStart_;
        runCpuStart_ = cpuStart_;
        auto* dispatcher = QAbstractEventDispatcher::instance();
        awake_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { Checkpoint(false); });
        aboutToBlock_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { Checkpoint(true); });
        QCoreApplication::instance()->installEventFilter(&paints_);
    }
    ~IdleWatch() {
        QCoreApplication::instance()->removeEventFilter(&paints_);
        QObject::disconnect(awake_);
        QObject::disconnect(aboutToBlock_);
    }
    IdleWatch(const IdleWatch&) = delete;
    IdleWatch& operator=(const IdleWatch&) = delete;

    // Runs the event loop until it is idle (at most `limitSeconds`); false
    // when it was not idle by then.
    bool WaitUntilIdle(MainThreadWork& work, double limitSeconds = 300) {
        // The action itself, whatever loops it ran inside, is work.
        MarkWorkEnd(Clock::now(), ThreadCpuTime());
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
            if (Quiet()) {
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

    // Whether the loop has found no work for kQuietMs (the run under way
    // included) with no save pending; then the work ended at LastWorkEnd,
    // with the main thread's CPU time CpuAtWorkEnd.
    bool Quiet() const {
        return !Globals::SavePrefsPending() && Milliseconds(lastWorkEnd_, Clock::now()) >= kQuietMs &&
               ThreadCpuTime() - CurrentRunStart() < kWorkCpu && !(paints_.seen && !SleptInWait());
    }
    Clock::time_point LastWorkEnd() const { return lastWorkEnd_; }
    std::chrono::nanoseconds CpuAtWorkEnd() const { return cpuAtWorkEnd_; }

private:
    // Notes each paint of a widget, sent to it on the main thread.
    class PaintsSeen final : public QObject {
    public:
        bool seen = false;  // in the run under way

    protected:
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) seen = true;
            return false;
        }
    };

    static double Milliseconds(Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    }
    // Whether the thread slept since the loop last went to wait.
    bool SleptInWait() const { return waiting_ && VoluntarySwitches() != switchesAtWait_; }
    // The CPU time at which the run under way began.
    std::chrono::nanoseconds CurrentRunStart() const { return SleptInWait() ? cpuAtWait_ : runCpuStart_; }
    // A report of the dispatcher: `aboutToWait` before a wait, else a pass begins.
    void Checkpoint(bool aboutToWait) {
        const Clock::time_point now = Clock::now();
        const std::chrono::nanoseconds cpu = ThreadCpuTime();
        if (SleptInWait()) {
            // The run before the wait ended when the loop went to wait.
            if (runIsWork_) MarkWorkEnd(waitAt_, cpuAtWait_);
            runCpuStart_ = cpuAtWait_;
            runIsWork_ = false;
            paints_.seen = false;
        }
        if (cpu - runCpuStart_ >= kWorkCpu || paints_.seen) {
            runIsWork_ = true;
            MarkWorkEnd(now, cpu);
        }
        waiting_ = aboutToWait;
        if (aboutToWait) {
            waitAt_ = now;
            cpuAtWait_ = cpu;
            switchesAtWait_ = VoluntarySwitches();
        }
    }
    void MarkWorkEnd(Clock::time_point at, std::chrono::nanoseconds cpu) {
        if (at < lastWorkEnd_) return;
        lastWorkEnd_ = at;
        cpuAtWorkEnd_ = cpu;
    }

    Clock::time_point start_;
    std::chrono::nanoseconds cpuStart_;
    Clock::time_point lastWorkEnd_;
    std::chrono::nanoseconds cpuAtWorkEnd_{};
    // The run under way: its CPU time at its start, and whether it is work.
    std::chrono::nanoseconds runCpuStart_{};
    bool runIsWork_ = false;
    // The loop's last report was that it was about to wait: when, with the
    // CPU time and the count of voluntary switches then.
    bool waiting_ = false;
    Clock::time_point waitAt_{};
    std::chrono::nanoseconds cpuAtWait_{};
    long switchesAtWait_ = 0;
    bool savePending_ = false;
    Clock::time_point savedAt_{};
    QMetaObject::Connection awake_, aboutToBlock_;
    PaintsSeen paints_;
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
