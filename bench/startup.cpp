// The application's start-up with many sessions: from the start of a process
// until its main thread is idle (the sessions window shown, painted and
// everything queued behind it done), with a preferences file of 5,000 or
// 50,000 sessions prepared in a private configuration folder
// (PreparedSessions.h).
//
// Each measurement is a new process (forked before any Qt object exists)
// that runs the application's own start-up: the QApplication, the
// application object, its Open step (the preferences file read, the hidden
// preferences window, the Telnet check), then the sessions window with its
// list filled and the status-bar item with its groups menu built (the
// built-in settings show it). Once the sessions window is shown the process
// waits until its event loop has had nothing to do for 400 ms and reports
// when its work ended (and the main thread's CPU time until then); it is
// ended there. The time is until that end; counter cpu_ms the main thread's
// CPU time, shown_ms until the window was first shown. Goals: 50,000
// sessions under 3 s.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include <poll.h>
#include <sys/types.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PreparedSessions.h"
#include "app/Startup.h"
#include "platform/core/Dictionary.h"
#include "platform/core/PreferencesStore.h"
#include "platform/widgets/App.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "windows/ShortcutListWindow.h"

namespace {

using prepared_sessions::Clock;
using prepared_sessions::PreparedFolder;
using prepared_sessions::ProgramArguments;

constexpr int kLimitSeconds = 300;

// What the child reports: when its work ended and when the window was first
// shown (steady clock, shared by the processes), and its main thread's CPU
// time until the end.
struct Report {
    std::int64_t idleAt = 0;
    std::int64_t shownAt = 0;
    std::int64_t cpuNs = 0;
};

std::int64_t Ticks(Clock::time_point t) { return t.time_since_epoch().count(); }

// ---- a tray host of the benchmark's own ----
//
// On a private session bus (dbus-daemon), a StatusNotifierWatcher that says
// a host is present and, as a panel does, reads the menu of every item that
// registers (its "Menu" property, then com.canonical.dbusmenu.GetLayout of
// the whole menu) and again whenever the item says its layout changed. It
// runs in a process of its own, started before any Qt object of this one.

}  // namespace

// Outside the unnamed namespace: moc reads it.
namespace startup_bench {

class TrayHost : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)

public:
    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }
    QStringList RegisteredStatusNotifierItems() const { return items_; }

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        items_.append(service);
        QDBusMessage get =
            QDBusMessage::createMethodCall(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get");
        get << QString("org.kde.StatusNotifierItem") << QString("Menu");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 60000);
        if (reply.arguments().isEmpty()) return;
        const QVariant menu = qvariant_cast<QDBusVariant>(reply.arguments().front()).variant();
        const QString path = qvariant_cast<QDBusObjectPath>(menu).path();
        if (path.isEmpty()) return;
        QDBusConnection::sessionBus().connect(service, path, "com.canonical.dbusmenu", "LayoutUpdated", this,
                                              SLOT(LayoutUpdated()));
        menus_.append({service, path});
        ReadLayouts();
    }
    void RegisterStatusNotifierHost(const QString&) {}
    void LayoutUpdated() { ReadLayouts(); }

private:
    // The whole menu of every item, as a panel reads it.
    void ReadLayouts() {
        for (const auto& [service, path] : menus_) {
            QDBusMessage layout = QDBusMessage::createMethodCall(service, path, "com.canonical.dbusmenu", "GetLayout");
            layout << 0 << -1 << QStringList();
            QDBusConnection::sessionBus().call(layout, QDBus::Block, 60000);
        }
    }

    QStringList items_;
    QList<QPair<QString, QString>> menus_;
};

}  // namespace startup_bench

namespace {

using startup_bench::TrayHost;

// A private session bus and the host on it, for the life of this object;
// Address() empty when either could not be started.
class PrivateTrayHost {
public:
    PrivateTrayHost() {
        int out[2];
        if (::pipe(out) != 0) return;
        std::fflush(nullptr);
        bus_ = ::fork();
        if (bus_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        std::string address;
        char c = 0;
        pollfd wait{out[0], POLLIN, 0};
        while (::poll(&wait, 1, 5000) == 1 && ::read(out[0], &c, 1) == 1 && c != '\n') address += c;
        ::close(out[0]);
        if (address.empty()) return;
        int ready[2];
        if (::pipe(ready) != 0) return;
        std::fflush(nullptr);
        host_ = ::fork();
        if (host_ == 0) {
            ::close(ready[0]);
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
            ProgramArguments arguments;
            QCoreApplication app(arguments.argc, arguments.argv);
            TrayHost host;
            QDBusConnection bus = QDBusConnection::sessionBus();
            const bool registered =
                bus.registerService("org.kde.StatusNotifierWatcher") &&
                bus.registerObject("/StatusNotifierWatcher", &host,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
            const char answer = registered ? 1 : 0;
            if (::write(ready[1], &answer, 1) != 1 || !registered) ::_exit(1);
            ::_exit(app.exec());
        }
        ::close(ready[1]);
        char answer = 0;
        pollfd started{ready[0], POLLIN, 0};
        if (::poll(&started, 1, 10000) == 1 && ::read(ready[0], &answer, 1) == 1 && answer == 1) address_ = address;
        ::close(ready[0]);
    }
    ~PrivateTrayHost() {
        for (const pid_t pid : {host_, bus_}) {
            if (pid <= 0) continue;
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    PrivateTrayHost(const PrivateTrayHost&) = delete;
    PrivateTrayHost& operator=(const PrivateTrayHost&) = delete;

    const std::string& Address() const { return address_; }

private:
    pid_t bus_ = -1;
    pid_t host_ = -1;
    std::string address_;
};

// In the child: the application's start-up, as its entry point runs it; once
// the sessions window is shown and the event loop idle, the Report to
// `report` and the end. `bus`: the session bus with a tray host, or empty
// for none.
int StartApplication(const std::filesystem::path& folder, const std::string& bus, int report) {
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    if (bus.empty()) {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    } else {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    }
    ProgramArguments arguments;
    QApplication app(arguments.argc, arguments.argv);
    // Made once the event loop runs (its dispatcher exists then), before the
    // sessions window that Run queues.
    std::unique_ptr<prepared_sessions::IdleWatch> idle;
    QTimer::singleShot(0, qApp, [&] { idle = std::make_unique<prepared_sessions::IdleWatch>(); });
    Startup::CreateApplication();
    Report result;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto window = ShortcutListWindow::Existing();
        if (window == nullptr || !window->Visible()) return;
        if (result.shownAt == 0) result.shownAt = Ticks(Clock::now());
        if (idle == nullptr || !idle->Quiet()) return;
        result.idleAt = Ticks(idle->LastWorkEnd());
        result.cpuNs = idle->CpuAtWorkEnd().count();
        if (::write(report, &result, sizeof result) != sizeof result) ::_exit(3);
        ::_exit(0);
    });
    watch.start();
    return Startup::Run() == 0 ? 2 : 4;
}

void BM_StartupUntilIdle(benchmark::State& state) {
    const int sessions = static_cast<int>(state.range(0));
    const bool withHost = state.range(1) != 0;
    const std::filesystem::path folder = PreparedFolder(sessions);
    if (!std::filesystem::exists(folder)) {
        state.SkipWithError("the preferences file could not be prepared");
        return;
    }
    static PrivateTrayHost host;
    if (withHost && host.Address().empty()) {
        state.SkipWithError("no tray host (dbus-daemon could not be started)");
        return;
    }
    const std::string bus = withHost ? host.Address() : std::string();
    double cpuMs = 0, shownMs = 0;
    for (auto _ : state) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        std::fflush(nullptr);
        const auto start = Clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            ::_exit(StartApplication(folder, bus, pipeEnds[1]));
        }
        ::close(pipeEnds[1]);
        pollfd wait{pipeEnds[0], POLLIN, 0};
        Report report;
        const bool reported = ::poll(&wait, 1, kLimitSeconds * 1000) == 1 &&
                              ::read(pipeEnds[0], &report, sizeof report) == sizeof report;
        ::close(pipeEnds[0]);
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        if (!reported) {
            state.SkipWithError("the application was not idle within the limit");
            return;
        }
        const auto since = [&](std::int64_t ticks) {
            return std::chrono::duration<double>(Clock::time_point(Clock::duration(ticks)) - start).count();
        };
        state.SetIterationTime(since(report.idleAt));
        shownMs += since(report.shownAt) * 1000;
        cpuMs += static_cast<double>(report.cpuNs) / 1e6;
    }
    state.counters["sessions"] = sessions;
    state.counters["tray_host"] = withHost ? 1 : 0;
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["shown_ms"] = benchmark::Counter(shownMs, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_StartupUntilIdle)
    ->ArgsProduct({{5000, 50000}, {0, 1}})
    ->ArgNames({"sessions", "tray_host"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

bool TelnetOnPath() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string rest = path;
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find(':', start), rest.size());
        if (::access((rest.substr(start, end - start) + "/telnet").c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    prepared_sessions::UseQtEventDispatcher();
    std::printf(
        "startup: a new process per measurement, from fork until the main thread is idle (the sessions window\n"
        "shown and painted, its event loop then without work for 400 ms; the time is until its work ended), the\n"
        "application's own start-up (Qt platform %s, Qt's own event dispatcher, telnet %s), without a tray host\n"
        "(tray_host:0) and with one of the benchmark's own on a private session bus that reads the whole menu at\n"
        "each change as a panel does (tray_host:1); preferences file prepared by the application's save: SSH\n"
        "sessions over %d groups, \"All Sessions\" and %d groups expanded. cpu_ms: the main thread's CPU time;\n"
        "shown_ms: until the window was first shown. Goal: 50,000 sessions < 3 s with and without a tray host.\n",
        std::getenv("QT_QPA_PLATFORM"), TelnetOnPath() ? "on PATH" : "missing (its install window opens)",
        prepared_sessions::kGroups, prepared_sessions::kExpandedGroups);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    prepared_sessions::RemovePreparedFolders();
    return 0;
}

#include "startup.moc"
