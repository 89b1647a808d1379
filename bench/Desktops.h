#pragma once
// The desktops the benchmarks that run the whole application run it on
// (startup.cpp, session_actions.cpp):
//   0  the offscreen platform, no session bus: no tray host;
//   1  an X server of the benchmark's own (Xvfb) with a window manager
//      (openbox), no session bus and no tray on the display: no tray host;
//   2  the same X server with its window manager and a D-Bus session of the
//      benchmark's own with xfce4-panel holding its system tray alone: the
//      status-bar item registers with the panel, which reads its menu as it
//      does for a user.
// On X the window manager maps, places, frames and activates the windows
// and answers their titles, as on a user's desktop; it has taken the screen
// (its check window set on the root window) before the desktop is handed
// out. Each is made once, when first asked for, and kept until EndDesktops;
// Problem() says what is missing when it could not be made.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PreparedSessions.h"
#include "common/PanelSettings.h"

namespace bench_desktops {

using prepared_sessions::Clock;

enum class DesktopKind { Offscreen = 0, XWithoutTrayHost = 1, XWithTrayHost = 2 };

// How long a program of a desktop is given to start (a loaded machine
// starts xfce4-panel slowly).
inline constexpr int kStartSeconds = 120;


// ---- the programs of a desktop ----

// A program started with `environment` set over this process's environment
// and its output discarded, `passed` (a descriptor of this process) left
// open in it, in a process group of its own; ended with this object: its
// group gets SIGTERM, and SIGKILL when the program has not ended within a
// few seconds (xfce4-panel's handler of SIGTERM can hang).
class Program {
public:
    Program(const std::vector<std::string>& arguments, const std::vector<std::pair<std::string, std::string>>& environment,
            int passed = -1) {
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ != 0) return;
        ::setpgid(0, 0);
        for (const auto& [name, value] : environment) {
            if (value.empty()) {
                ::unsetenv(name.c_str());
            } else {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
        }
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != passed) ::close(fd);
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ~Program() {
        if (pid_ <= 0) return;
        // The program is waited for only after its group was killed: until
        // then its ID (the group's) cannot be handed to another process.
        ::kill(-pid_, SIGTERM);
        for (int waited = 0; waited < 100 && !Ended(); ++waited) ::usleep(50 * 1000);
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Whether it still runs (false once it ended, and when it could not start).
    bool Running() const { return pid_ > 0 && !Ended(); }
    // Its process ID (its group's too; -1 when it could not be started).
    pid_t Pid() const { return pid_; }

private:
    // Whether the program has ended (it is not waited for yet).
    bool Ended() const {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
    }

    pid_t pid_ = -1;
};

// Starts `arguments` with the write end of a pipe passed to it as
// `{fd}` in its arguments, and reads the first line it writes there (empty
// when none came within kStartSeconds).
inline std::pair<std::unique_ptr<Program>, std::string> StartAndReadLine(
    std::vector<std::string> arguments, const std::vector<std::pair<std::string, std::string>>& environment) {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    for (std::string& argument : arguments) {
        if (const auto at = argument.find("{fd}"); at != std::string::npos) argument.replace(at, 4, std::to_string(ends[1]));
    }
    auto program = std::make_unique<Program>(arguments, environment, ends[1]);
    ::close(ends[1]);
    std::string line;
    char c = 0;
    pollfd wait{ends[0], POLLIN, 0};
    while (::poll(&wait, 1, kStartSeconds * 1000) == 1 && ::read(ends[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(ends[0]);
    return {std::move(program), line};
}

inline bool OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    const std::string all = path;
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = std::min(all.find(':', start), all.size());
        if (::access((all.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Where the application runs: the platform, the X server and the session
// bus (with or without the tray host on it). Made once per kind and kept
// for the program's run; Problem() says why it could not be made.
class Desktop {
public:
    explicit Desktop(DesktopKind kind) : kind_(kind) {
        if (kind == DesktopKind::Offscreen) return;
        for (const char* program : {"Xvfb", "openbox", "xprop", "dbus-daemon", "dbus-send", "xfce4-panel"}) {
            if (kind == DesktopKind::XWithoutTrayHost && std::string(program).rfind("dbus", 0) == 0) continue;
            if (kind == DesktopKind::XWithoutTrayHost && std::string(program) == "xfce4-panel") continue;
            if (!OnPath(program)) {
                problem_ = std::string(program) + " is not installed (scripts/deps.sh installs it)";
                return;
            }
        }
        auto [server, display] = StartAndReadLine(
            {"Xvfb", "-displayfd", "{fd}", "-nolisten", "tcp", "-screen", "0", "1920x1080x24", "-dpi", "96"}, {});
        server_ = std::move(server);
        if (display.empty()) {
            problem_ = "Xvfb did not start";
            return;
        }
        display_ = ":" + display;

        // The home of the desktop's programs, read by the window manager, the
        // panel and xfconfd, which the bus starts.
        home_ = prepared_sessions::PreparedRoot() / ("desktop-" + std::to_string(static_cast<int>(kind)));
        const std::filesystem::path xml = home_ / "config" / "xfce4" / "xfconf" / "xfce-perchannel-xml";
        std::filesystem::create_directories(xml);
        std::ofstream(xml / "xfce4-panel.xml") << panel_settings::kXml;
        const std::vector<std::pair<std::string, std::string>> environment{
            {"HOME", home_.string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()},
            {"XDG_CACHE_HOME", (home_ / "cache").string()},
            {"XDG_DATA_HOME", (home_ / "data").string()},
            {"DISPLAY", display_},
            {"NO_AT_BRIDGE", "1"}};
        manager_ = std::make_unique<Program>(std::vector<std::string>{"openbox", "--sm-disable"}, environment);
        const Clock::time_point managed = Clock::now() + std::chrono::seconds(kStartSeconds);
        while (!WindowManagerRuns()) {
            if (!manager_->Running() || Clock::now() > managed) {
                problem_ = "openbox did not take the screen within " + std::to_string(kStartSeconds) + " s";
                return;
            }
            ::usleep(50 * 1000);
        }
        if (kind == DesktopKind::XWithoutTrayHost) return;
        auto [bus, address] = StartAndReadLine({"dbus-daemon", "--session", "--nofork", "--print-address={fd}"},
                                               environment);
        bus_ = std::move(bus);
        if (address.empty()) {
            problem_ = "the D-Bus daemon did not start";
            return;
        }
        bus_address_ = address;
        auto withBus = environment;
        withBus.emplace_back("DBUS_SESSION_BUS_ADDRESS", bus_address_);
        panel_ = std::make_unique<Program>(std::vector<std::string>{"xfce4-panel"}, withBus);
        const Clock::time_point limit = Clock::now() + std::chrono::seconds(kStartSeconds);
        while (!TrayHostOnBus()) {
            if (!panel_->Running() || Clock::now() > limit) {
                problem_ = "xfce4-panel's system tray (org.kde.StatusNotifierWatcher on the bus) did not start within " +
                           std::to_string(kStartSeconds) + " s";
                return;
            }
            ::usleep(100 * 1000);
        }
    }
    ~Desktop() {
        panel_.reset();
        bus_.reset();
        manager_.reset();
        server_.reset();
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    const std::string& Problem() const { return problem_; }

    // The platform, the display and the session bus of this desktop, for a
    // program started on it (an empty value: to be unset).
    std::vector<std::pair<std::string, std::string>> Environment() const {
        return {{"QT_QPA_PLATFORM", kind_ == DesktopKind::Offscreen ? "offscreen" : "xcb"},
                {"DISPLAY", display_},
                {"DBUS_SESSION_BUS_ADDRESS", bus_address_}};
    }

    // In the application's process, before its QApplication: the platform,
    // the display and the session bus of this desktop.
    void Enter() const {
        ::setenv("QT_QPA_PLATFORM", kind_ == DesktopKind::Offscreen ? "offscreen" : "xcb", 1);
        if (display_.empty()) {
            ::unsetenv("DISPLAY");
        } else {
            ::setenv("DISPLAY", display_.c_str(), 1);
        }
        if (bus_address_.empty()) {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        } else {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_address_.c_str(), 1);
        }
    }

private:
    // What `command` prints on its standard output.
    static std::string OutputOf(const std::string& command) {
        FILE* reply = ::popen(command.c_str(), "r");
        if (reply == nullptr) return {};
        std::string text;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, reply) != nullptr) text += buffer;
        ::pclose(reply);
        return text;
    }
    // Whether the panel's tray owns its name on the bus (dbus-send asked).
    bool TrayHostOnBus() const {
        return OutputOf("DBUS_SESSION_BUS_ADDRESS='" + bus_address_ +
                        "' dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                        "/org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "
                        "string:org.kde.StatusNotifierWatcher 2>/dev/null")
                   .find("boolean true") != std::string::npos;
    }
    // Whether a window manager has set its check window on the root window
    // (xprop asked), which openbox does once it manages the screen.
    bool WindowManagerRuns() const {
        return OutputOf("xprop -display '" + display_ + "' -root _NET_SUPPORTING_WM_CHECK 2>/dev/null")
                   .find("window id") != std::string::npos;
    }

    DesktopKind kind_;
    std::string problem_;
    std::filesystem::path home_;
    std::string display_;
    std::string bus_address_;
    // Ended in the reverse order.
    std::unique_ptr<Program> server_, manager_, bus_, panel_;
};

inline std::unique_ptr<Desktop>& DesktopSlot(DesktopKind kind) {
    static std::unique_ptr<Desktop> desktops[3];
    return desktops[static_cast<int>(kind)];
}

inline const Desktop& DesktopOf(DesktopKind kind) {
    auto& desktop = DesktopSlot(kind);
    if (desktop == nullptr) desktop = std::make_unique<Desktop>(kind);
    return *desktop;
}

inline void EndDesktops() {
    for (const DesktopKind kind : {DesktopKind::XWithTrayHost, DesktopKind::XWithoutTrayHost, DesktopKind::Offscreen})
        DesktopSlot(kind).reset();
}


}  // namespace bench_desktops
