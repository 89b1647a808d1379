// The built Marquell on a real desktop, driven as a user drives it: an X
// server of the test's own (Xvfb) with the openbox window manager and an
// xfce4-panel whose system tray hosts status-notifier items, all inside a
// D-Bus session of the test's own with an unlocked keyring, and, when the
// test runs as root, an SSH server on 127.0.0.1 with a user of its own.
//
// The walk-through: the tray item registers with the panel; New, the editor
// filled in and Save put the new session into the preferences file at once;
// the group editor's "Tabbed" box ticked with the pointer makes the group
// open as tabs of one Terminal window; the tray item's menu lists the
// groups; the application loses and regains the focus ten times; after a
// quit and a restart the sessions window is where it was. With a thousand
// sessions in twenty groups, the panel reads the tray menu's groups alone,
// a group's sessions when the user opens it, no more once it is closed, and
// nothing when the focus comes and goes. Then an SSH session whose password
// is in the keyring logs in by itself. A session whose password is in a
// locked keyring: the keyring daemon's prompt comes, the sessions window
// redraws at a new size and the tray menu is served while it is up, a
// cancelled prompt is told, an unlocked keyring has the password typed. A tabbed group launched twice with
// the pointer, under openbox and with no window manager at all, opens a
// window of its own each time, whose tabs run the group's commands. A
// notice of the start (a damaged preferences file) shows over the sessions
// window, in front of it. A screen reader's walk over the AT-SPI bus
// (python3-pyatspi) reads the sessions list as a tree of its rows, each cell
// with its text and the folders with their state. With 5,000 sessions, New shows the editor, Save
// replaces the preferences file, Delete takes the session out again and
// "All Sessions" collapses and expands, each checked on the screen and in
// the file, with the wall times printed. The offer to install telnet (where
// telnet is missing) shows centred on the sessions window. With the keyboard
// alone a user answers the notice of the start and that of a launch (in
// front of the Terminal window), and creates, edits, launches and deletes a
// session through the drawn buttons. Started as a launcher starts it, the
// application completes its start's notification, and its windows and the
// Terminal's show the application's icon. 138 sessions that cannot be
// launched, launched together, give one notice that Return (then Escape)
// answers. Return on "All Sessions" of 5,000 sessions whose Terminal cannot
// start gives one notice; with a Terminal that never answers, the window
// answers keys, shows the launch's progress and acts on SIGTERM at once; so
// it does with the Terminal stopped (SIGSTOP) while the launch is under way,
// and Escape in it stops the launch. The menu key and Shift+F10 open the
// list's menu for the row the keyboard is on, wherever the pointer is. Page
// Down and Page Up, a cancelled Delete, the password window's Tab order and
// the new session editor's title act through real X input, and Orca says a
// type chosen in the session editor's pop-up, and each row the keyboard
// reaches in a folder of 5,000 sessions never shown (Page Down's too). A click on a row the moment
// the sessions window shows, after another instance ended, selects the row.
//
// Each step leaves a screenshot in <build>/screenshots/desktop/. Skipped,
// with a line naming the missing programs and their packages, when a program
// of the desktop is not installed (scripts/deps.sh installs them); the SSH
// test also when not root. A desktop that is installed but does not start
// (a loaded machine is given a minute for each of its programs) fails every
// test with a line naming what did not start.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/e2e/ApplicationTesting.h"
#include "app/e2e/DesktopRun.h"
#include "common/EventLoop.h"
#include "common/PanelSettings.h"
#include "common/SocketServer.h"
#include "common/XServer.h"
#include "common/x11/LaunchFeedback.h"
#include "common/x11/ScreenPictures.h"
#include "common/x11/XPointer.h"
#include "platform/core/ApplicationIcon.h"
#include "platform/scripting/TerminalScripting.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::Home;
using e2e::Marquell;
using e2e::Rec;
using testing_support::WaitFor;

// Why the tests skip (a program of the desktop is missing) or fail (the
// desktop did not start); set once, before the first test.
std::string skipReason;
std::string startFailure;
// How long each program of the desktop may take to start: a minute, what a
// sanitizer build needs on a machine at a load of 20.
constexpr auto kStartPatience = 60s;
// What ends the run's programs and removes its users and folders however the
// run ends; set in main.
desktop_run::Run* run = nullptr;
using desktop_run::Step;

void Shot(const xtest::XPointer& x, const std::string& name) { testing_support::SaveScreen(x, "desktop/" + name); }

// ---- programs ----

struct Output {
    int code = -1;
    std::string out;
};

// Runs a program to its end (at most `ms`), `input` on its standard input.
Output RunProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
           const QByteArray& input = {}, int ms = 15000) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Output output;
    if (!process.waitForStarted(5000)) return output;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(ms)) {
        process.kill();
        process.waitForFinished(2000);
        return output;
    }
    output.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    output.out = process.readAllStandardOutput().toStdString();
    return output;
}

// A program that runs while the test needs it and is ended (it alone, by
// its process) when this goes away.
class Background {
public:
    // Its output is dropped unless `readOutput`; its errors go to the test's.
    Background(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
               bool readOutput = false) {
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!readOutput) process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start(program, arguments);
        process_.waitForStarted(5000);
    }
    ~Background() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    bool Running() const { return process_.state() == QProcess::Running; }
    QProcess& Process() { return process_; }
    // How it ended, for a message.
    std::string Ending() const {
        if (Running()) return "is still running";
        if (process_.error() == QProcess::FailedToStart) return "could not be started";
        if (process_.exitStatus() == QProcess::CrashExit) return "crashed";
        return "exited with " + std::to_string(process_.exitCode());
    }

private:
    QProcess process_;
};

bool Installed(const char* program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// ---- the desktop ----

constexpr int kPanelHeight = panel_settings::kHeight;
constexpr const char* kKeyringPassword = "marquell-desktop";

class Desktop {
public:
    // Starts everything; Problem() tells what failed.
    Desktop() {
        run->RemoveAtEnd(home.Root());
        const fs::path xml = home.Root() / "config" / "xfce4" / "xfconf" / "xfce-perchannel-xml";
        fs::create_directories(xml);
        std::ofstream(xml / "xfce4-panel.xml") << panel_settings::kXml;

        environment_ = home.Environment();
        environment_.insert("XDG_CACHE_HOME", QString::fromStdString((home.Root() / "cache").string()));
        environment_.insert("NO_AT_BRIDGE", "1");  // no accessibility bus
        environment_.remove("SESSION_MANAGER");

        Step("starting the desktop: the D-Bus daemon");
        bus_ = std::make_unique<Background>("dbus-daemon", QStringList{"--session", "--nofork", "--print-address=1"},
                                            environment_, true);
        QProcess& bus = bus_->Process();
        if (!Started(*bus_, "the D-Bus daemon", [&] { return bus.canReadLine(); })) return;
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        environment_.insert("DBUS_SESSION_BUS_ADDRESS", address);
        home.desktop.insert("DBUS_SESSION_BUS_ADDRESS", address);

        Step("starting the desktop: the keyring");
        keyring_ = std::make_unique<Background>(
            "gnome-keyring-daemon", QStringList{"--foreground", "--unlock", "--components=secrets"}, environment_);
        keyring_->Process().write(kKeyringPassword);
        keyring_->Process().closeWriteChannel();
        if (!Started(*keyring_, "the keyring daemon (gnome-keyring-daemon)",
                     [&] { return NameOwned("org.freedesktop.secrets"); })) {
            return;
        }

        Step("starting the desktop: openbox");
        // openbox has been seen to end at once, silently, with code 1 when
        // many desktops start together; a second start is given the same
        // patience, and a second such end is the problem reported.
        for (int attempt = 0; attempt < 2; ++attempt) {
            problem_.clear();
            windowManager_ = std::make_unique<Background>("openbox", QStringList{"--sm-disable"}, environment_);
            if (Started(*windowManager_, "the window manager (openbox)",
                        [&] { return !Xdotool({"search", "--class", "openbox"}).empty(); })) {
                break;
            }
            if (windowManager_->Running()) return;
        }
        if (!problem_.empty()) return;

        Step("starting the desktop: xfce4-panel and its system tray", 180);
        panel_ = std::make_unique<Background>("xfce4-panel", QStringList{}, environment_);
        if (!Started(*panel_, "xfce4-panel's system tray (org.kde.StatusNotifierWatcher on the bus)",
                     [&] { return NameOwned("org.kde.StatusNotifierWatcher"); }) ||
            !Started(*panel_, "xfce4-panel's window",
                     [&] { return !Xdotool({"search", "--onlyvisible", "--class", "xfce4-panel"}).empty(); })) {
            return;
        }
    }

    const std::string& Problem() const { return problem_; }
    const QProcessEnvironment& Environment() const { return environment_; }

    // Ends the window manager: the desktop goes on without one (its windows
    // stay where they are, undecorated, and nothing moves the focus).
    void StopWindowManager() {
        windowManager_.reset();
        WaitFor([&] { return Xdotool({"search", "--class", "openbox"}).empty(); }, 10000);
    }
    // Starts it again; whether it started.
    bool StartWindowManager() {
        windowManager_ = std::make_unique<Background>("openbox", QStringList{"--sm-disable"}, environment_);
        return WaitFor([&] { return !Xdotool({"search", "--class", "openbox"}).empty(); }, 10000);
    }

    // xdotool's output lines.
    std::vector<std::string> Xdotool(const QStringList& arguments) const {
        return Lines(RunProgram("xdotool", arguments, environment_).out);
    }
    // A D-Bus method call on the desktop's bus (dbus-send --print-reply).
    std::string Call(const QString& destination, const QString& path, const QString& method,
                     const QStringList& arguments = {}) const {
        QStringList all{"--session", "--print-reply", "--dest=" + destination, path, method};
        all += arguments;
        return RunProgram("dbus-send", all, environment_).out;
    }
    bool NameOwned(const QString& name) const {
        return Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                    {"string:" + name})
                   .find("boolean true") != std::string::npos;
    }
    std::string Property(const QString& destination, const QString& path, const QString& interface,
                         const QString& name) const {
        return Call(destination, path, "org.freedesktop.DBus.Properties.Get",
                    {"string:" + interface, "string:" + name});
    }

    Home home;

private:
    // Waits until `started` holds, at most kStartPatience and no longer than
    // `program` runs; otherwise the problem names `what` and how the
    // program fared.
    bool Started(const Background& program, const std::string& what, const std::function<bool()>& started) {
        if (WaitFor([&] { return started() || !program.Running(); }, kStartPatience) && started()) return true;
        problem_ = what + " did not start within " + std::to_string(kStartPatience.count()) + " s (the program " +
                   program.Ending() + ")";
        return false;
    }

    QProcessEnvironment environment_;
    std::string problem_;
    // Ended in the reverse order.
    std::unique_ptr<Background> bus_, keyring_, windowManager_, panel_;

public:
    ~Desktop() {
        panel_.reset();
        windowManager_.reset();
        keyring_.reset();
        bus_.reset();
    }
};

// ---- windows on the screen ----

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
    return out << g.x << "," << g.y << " " << g.width << "x" << g.height;
}

// `text` as a regular expression (POSIX, extended) that matches it alone.
std::string Literally(const std::string& text) {
    std::string pattern = "^";
    for (const char c : text) {
        if (std::string_view(".[]{}()*+?^$|\\").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

// The visible window titled exactly `title`, if there is one.
std::optional<std::string> WindowNamed(const Desktop& desktop, const std::string& title) {
    const auto ids = desktop.Xdotool({"search", "--onlyvisible", "--name", QString::fromStdString(Literally(title))});
    if (ids.empty()) return std::nullopt;
    return ids.back();
}

std::optional<Geometry> GeometryOf(const Desktop& desktop, const std::string& window) {
    std::map<std::string, int> values;
    for (const auto& line : desktop.Xdotool({"getwindowgeometry", "--shell", QString::fromStdString(window)})) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
    }
    if (!values.count("WIDTH")) return std::nullopt;
    return Geometry{values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

// The window manager's frame around `window`: its ancestor that is a child
// of the root window (as xwininfo tells them).
unsigned long FrameOf(const Desktop& desktop, const std::string& window) {
    unsigned long id = std::strtoul(window.c_str(), nullptr, 0);
    for (int depth = 0; depth < 8; ++depth) {
        const std::string tree =
            RunProgram("xwininfo", {"-id", QString::number(id), "-tree"}, desktop.Environment()).out;
        const auto root = QRegularExpression("Root window id: (0x[0-9a-f]+)").match(QString::fromStdString(tree));
        const auto parent = QRegularExpression("Parent window id: (0x[0-9a-f]+)").match(QString::fromStdString(tree));
        if (!root.hasMatch() || !parent.hasMatch()) return 0;
        const unsigned long parentId = parent.captured(1).toULong(nullptr, 16);
        if (parentId == root.captured(1).toULong(nullptr, 16)) return id;
        id = parentId;
    }
    return 0;
}

// Whether `upper` shows above `lower`: its frame comes first in the root
// window's children as xwininfo lists them (from the top of the stack down).
bool StackedAbove(const Desktop& desktop, const std::string& upper, const std::string& lower) {
    const unsigned long top = FrameOf(desktop, upper), bottom = FrameOf(desktop, lower);
    if (top == 0 || bottom == 0) return false;
    for (const auto& line : Lines(RunProgram("xwininfo", {"-root", "-children"}, desktop.Environment()).out)) {
        const auto id = QRegularExpression("^\\s+(0x[0-9a-f]+) ").match(QString::fromStdString(line));
        if (!id.hasMatch()) continue;
        const unsigned long frame = id.captured(1).toULong(nullptr, 16);
        if (frame == top) return true;
        if (frame == bottom) return false;
    }
    return false;
}

void Click(const Desktop& desktop, QPoint at, int button = 1) {
    const QString x = QString::number(at.x()), y = QString::number(at.y());
    desktop.Xdotool({"mousemove", x, y});
    // (mousemove --sync waits for a move, none when the pointer is there already.)
    WaitFor(
        [&] {
            const auto where = desktop.Xdotool({"getmouselocation", "--shell"});
            return where.size() >= 2 && where[0] == "X=" + x.toStdString() && where[1] == "Y=" + y.toStdString();
        },
        5000);
    desktop.Xdotool({"click", QString::number(button)});
}

void Keys(const Desktop& desktop, const QStringList& keys) {
    QStringList arguments{"key", "--delay", "50"};
    desktop.Xdotool(arguments + keys);
}

void Type(const Desktop& desktop, const QString& text) { desktop.Xdotool({"type", "--delay", "30", text}); }

// The window that has the keyboard now (empty: none).
std::string ActiveWindow(const Desktop& desktop) {
    const auto ids = desktop.Xdotool({"getactivewindow"});
    return ids.empty() ? std::string() : ids.front();
}

bool Activate(const Desktop& desktop, const std::string& window) {
    desktop.Xdotool({"windowactivate", "--sync", QString::fromStdString(window)});
    return WaitFor([&] { return desktop.Xdotool({"getactivewindow"}) == std::vector<std::string>{window}; }, 5000);
}

// The pixels of the panel that differ from its background: the tray item.
std::optional<QRect> TrayItem(const QImage& screen) {
    if (screen.isNull()) return std::nullopt;
    const QRgb background = screen.pixel(screen.width() - 3, kPanelHeight / 2);
    QRect found;
    for (int y = 2; y < kPanelHeight - 2; ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (std::abs(qGray(p) - qGray(background)) > 60) found |= QRect(x, y, 1, 1);
        }
    }
    if (found.isEmpty()) return std::nullopt;
    return found;
}

// ---- the Terminal ----

fw::TerminalClient TerminalOf(const Home& home) {
    fw::TerminalClientOptions options;
    options.socketPath = home.Socket();
    options.startIfNotRunning = false;
    options.replyTimeout = 10s;
    return fw::TerminalClient(options);
}

constexpr std::int64_t kMostTabs = 32;

// The contents of every tab (the first kMostTabs), by window.
std::map<std::int64_t, std::vector<std::string>> TabContents(fw::TerminalClient& terminal) {
    std::map<std::int64_t, std::vector<std::string>> tabs;
    try {
        if (!terminal.IsServing()) return tabs;
        for (const auto id : terminal.Windows()) {
            for (std::int64_t tab = 1; tab <= kMostTabs; ++tab) {
                try {
                    tabs[id].push_back(
                        terminal.Contents(fw::TerminalSpecifier::Tab(tab, fw::TerminalSpecifier::WindowId(id))));
                } catch (const fw::RuntimeException&) {
                    break;  // no such tab
                }
            }
        }
    } catch (const fw::RuntimeException&) {
        // A window went away while it was read: read again later.
    }
    return tabs;
}

bool Shows(const std::string& contents, const std::string& text) { return contents.find(text) != std::string::npos; }

// Whether a tab of the Terminal shows `text`.
bool AnyTabShows(fw::TerminalClient& terminal, const std::string& text) {
    for (const auto& [id, contents] : TabContents(terminal)) {
        for (const auto& tab : contents) {
            if (Shows(tab, text)) return true;
        }
    }
    return false;
}

// Waits until a tab of `terminal` shows `text`; `seen` is the tab read last.
bool AnyTabShows(fw::TerminalClient& terminal, const std::string& text, std::string& seen) {
    return WaitFor(
        [&] {
            for (const auto& [id, contents] : TabContents(terminal)) {
                for (const auto& tab : contents) {
                    seen = tab;
                    if (Shows(tab, text)) return true;
                }
            }
            return false;
        },
        30000);
}

// ---- the preferences ----

fw::DictionaryRef Table(const fw::DictionaryRef& preferences, const char* name) {
    return preferences ? preferences->Value(name).AsObject<fw::Dictionary>() : nullptr;
}

// The key of the stored session labelled `label`, if any.
std::optional<std::string> StoredSession(const Home& home, const std::string& label) {
    fw::DictionaryRef sessions;
    try {
        sessions = Table(home.ReadPreferences(), "Sessions");
    } catch (const fw::RuntimeException&) {
        return std::nullopt;  // being replaced at this moment
    }
    if (sessions == nullptr) return std::nullopt;
    for (const auto& entry : *sessions) {
        const auto record = entry.value.AsObject<fw::Dictionary>();
        if (record && record->Value("SessionLabel").ToString() == label) return entry.key.ToString();
    }
    return std::nullopt;
}

// ---- the SSH server ----

constexpr const char* kSshUser = "marquelle2e";

// A free TCP port of 127.0.0.1 (free when asked).
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// sshd on 127.0.0.1 with a host key of its own, letting the test's user in
// with a password only, and an `ssh` (first on the application's PATH) that
// knows that host key. Needs root: the user is made here (and removed again
// when it was made here).
class SshServer {
public:
    SshServer(const fs::path& folder, const QProcessEnvironment& environment) : environment_(environment) {
        if (::geteuid() != 0) {
            problem_ = "not run as root, so no test user can be made; the SSH login is not tried";
            return;
        }
        if (!fs::exists("/usr/sbin/sshd") || !Installed("ssh") || !Installed("ssh-keygen")) {
            problem_ = "openssh-server is not installed (scripts/deps.sh installs it); the SSH login is not tried";
            return;
        }
        switch (desktop_run::ClaimUser(kSshUser)) {
            case desktop_run::UserState::Busy:
                problem_ = std::string("another run of the desktop test uses the user ") + kSshUser +
                           "; the SSH login is not tried";
                return;
            case desktop_run::UserState::Foreign:
                problem_ = std::string("a user ") + kSshUser + " exists that no run of this test made; the SSH login is not tried";
                return;
            case desktop_run::UserState::Absent:
            case desktop_run::UserState::Stale: break;
        }
        made_ = RunProgram("useradd", {"--create-home", "--shell", "/bin/sh", kSshUser}, environment_).code == 0;
        if (!made_) {
            problem_ = "the test user could not be made";
            return;
        }
        run->RemoveUserAtEnd(kSshUser);
        std::random_device random;
        for (int i = 0; i < 4; ++i) password_ += QString::number(random(), 16).toStdString();
        RunProgram("chpasswd", {}, environment_, QByteArray::fromStdString(std::string(kSshUser) + ":" + password_ + "\n"));
        // The login shell says who logged in.
        const std::string home = RunProgram("sh", {"-c", QString("getent passwd %1 | cut -d: -f6").arg(kSshUser)}, environment_).out;
        std::ofstream(fs::path(home.substr(0, home.find('\n'))) / ".profile") << "echo LOGGED-IN-AS-$(id -un)\n";

        fs::create_directories(folder / "bin");
        const fs::path key = folder / "host_key";
        RunProgram("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", QString::fromStdString(key.string())}, environment_);
        port_ = FreePort();
        std::ofstream(folder / "sshd_config") << "ListenAddress 127.0.0.1\nPort " << port_ << "\nHostKey " << key.string()
                                              << "\nPidFile none\nUsePAM no\nPasswordAuthentication yes\n"
                                                 "KbdInteractiveAuthentication no\nPubkeyAuthentication no\n"
                                                 "PermitRootLogin no\nAllowUsers "
                                              << kSshUser << "\n";
        std::error_code ignored;
        fs::create_directories("/run/sshd", ignored);  // sshd's privilege separation folder
        sshd_ = std::make_unique<Background>(
            "/usr/sbin/sshd", QStringList{"-D", "-e", "-f", QString::fromStdString((folder / "sshd_config").string())},
            environment_);
        if (!WaitFor([&] { return Accepts(port_); }, 10000)) {
            problem_ = "sshd did not start";
            return;
        }
        std::ifstream publicKey(key.string() + ".pub");
        std::string keyLine;
        std::getline(publicKey, keyLine);
        std::ofstream(folder / "known_hosts") << "[127.0.0.1]:" << port_ << " " << keyLine << "\n";
        const fs::path ssh = folder / "bin" / "ssh";
        std::ofstream(ssh) << "#!/bin/sh\nexec " << QStandardPaths::findExecutable("ssh").toStdString()
                           << " -o UserKnownHostsFile=" << (folder / "known_hosts").string()
                           << " -o StrictHostKeyChecking=yes -o PubkeyAuthentication=no \"$@\"\n";
        fs::permissions(ssh, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        bin_ = folder / "bin";
    }
    ~SshServer() {
        sshd_.reset();
        if (made_) desktop_run::RemoveUser(kSshUser);
    }
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    const std::string& Problem() const { return problem_; }
    int Port() const { return port_; }
    const std::string& Password() const { return password_; }
    // The folder whose `ssh` knows the server's host key.
    const fs::path& Bin() const { return bin_; }

private:
    QProcessEnvironment environment_;
    std::string problem_;
    std::string password_;
    int port_ = 0;
    bool made_ = false;
    fs::path bin_;
    std::unique_ptr<Background> sshd_;
};

// ---- the test ----

constexpr int kWindowX = 200, kWindowY = 150, kWindowW = 320, kWindowH = 420;

class DesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!skipReason.empty()) return;
        if (!startFailure.empty()) return;
        desktop_ = new Desktop;
        if (!desktop_->Problem().empty()) startFailure = desktop_->Problem();
    }
    static void TearDownTestSuite() {
        Step("the desktop ends");
        delete desktop_;
        desktop_ = nullptr;
    }
    void SetUp() override {
        if (!skipReason.empty()) GTEST_SKIP() << skipReason;
        ASSERT_TRUE(startFailure.empty()) << "the desktop did not start: " << startFailure;
        ASSERT_TRUE(x.ok());
    }
    void TearDown() override {
        Step("the Terminal quits");
        // No Terminal of this test serves the next one.
        if (desktop_ != nullptr && desktop_->Problem().empty()) {
            try {
                auto terminal = TerminalOf(home());
                if (terminal.IsServing()) terminal.Quit();
            } catch (const fw::RuntimeException&) {
                // None runs.
            }
        }
    }
    Desktop& desktop() { return *desktop_; }
    Home& home() { return desktop_->home; }
    // Waits until what was just asked for is drawn and the screen holds still.
    void Drawn() { testing_support::WaitForStillScreen(x); }
    // Activates the sessions window `window` and clicks its list's first row
    // ("All Sessions"); whether the window was found.
    bool ClickAllSessions(const std::string& window) {
        EXPECT_TRUE(Activate(desktop(), window));
        const auto bounds = GeometryOf(desktop(), window);
        if (!bounds) return false;
        Click(desktop(), QPoint(bounds->x + 60, bounds->y + bounds->height - kWindowH + 43 + 8));
        Drawn();
        return true;
    }
    // Launches the one session of the list as a user does: "All Sessions",
    // then its one session below it, then Return; whether the window was found.
    bool LaunchTheOnlySession(const std::string& window) {
        if (!ClickAllSessions(window)) return false;
        Keys(desktop(), {"Down", "Return"});
        return true;
    }

    // Writes preferences that hold `sessions` in no group, "All Sessions"
    // open, the sessions window at its place and the offer of telnet off.
    void WriteSessions(const fw::DictionaryRef& sessions) {
        home().Write(*Rec({{"ShortcutListWindowX", kWindowX}, {"ShortcutListWindowY", kWindowY},
                           {"ShortcutListWindowW", kWindowW}, {"ShortcutListWindowH", kWindowH},
                           {"AllSessionsExpanded", true}, {"nowarn", true}, {"Groups", fw::Variant(Rec({}))},
                           {"Sessions", fw::Variant(sessions)}}));
    }
    // Writes preferences that hold `session` alone (under the key "1000"),
    // "All Sessions" open and the sessions window at its place.
    void WriteOneSession(const fw::DictionaryRef& session) {
        home().Write(*Rec({{"ShortcutListWindowX", kWindowX},
                           {"ShortcutListWindowY", kWindowY},
                           {"ShortcutListWindowW", kWindowW},
                           {"ShortcutListWindowH", kWindowH},
                           {"AllSessionsExpanded", true},
                           {"Groups", fw::Variant(Rec({}))},
                           {"Sessions", fw::Variant(Rec({{"1000", fw::Variant(session)}}))}}));
    }

    // Starts the application and waits for its sessions window; closes the
    // offer to install telnet when it comes (not asked for: the preferences
    // set "nowarn").
    std::unique_ptr<Marquell> Start(std::string& window, bool telnetOffered = true) {
        Step("the application starts");
        auto app = std::make_unique<Marquell>(home());
        EXPECT_TRUE(app->Started());
        EXPECT_TRUE(WaitFor(
            [&] {
                const auto found = WindowNamed(desktop(), "Marquell 3");
                if (found) window = *found;
                return found.has_value();
            },
            20000))
            << "the sessions window did not show";
        Drawn();
        // Where telnet is not installed the application offers to install it
        // at each start: the user closes that window.
        if (telnetOffered && !Installed("telnet") &&
            WaitFor([&] { return WindowNamed(desktop(), "Install Telnet?").has_value(); }, 15000)) {
            // The offer shows over the sessions window, centred on it (as
            // far as the screen allows), not on the screen.
            Drawn();
            const auto offer = WindowNamed(desktop(), "Install Telnet?");
            const auto placed = offer ? GeometryOf(desktop(), *offer) : std::nullopt;
            const auto sessions = GeometryOf(desktop(), window);
            if (placed && sessions) {
                const QRect over(placed->x, placed->y, placed->width, placed->height);
                const QRect under(sessions->x, sessions->y, sessions->width, sessions->height);
                const QPoint off = over.center() - under.center();
                EXPECT_TRUE(std::abs(off.x()) <= 40 && std::abs(off.y()) <= 40)
                    << "the offer to install telnet (" << *placed << ") is not centred on the sessions window ("
                    << *sessions << ")";
            }
            Shot(x, std::string("00-telnet-offer-") +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
            // (A busy desktop may take the window's activation before its
            // keyboard focus arrives and lose the key: the user presses again.)
            bool closed = false;
            for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
                const auto offer = WindowNamed(desktop(), "Install Telnet?");
                if (offer && Activate(desktop(), *offer)) Keys(desktop(), {"alt+F4"});
                closed = WaitFor([&] { return !WindowNamed(desktop(), "Install Telnet?").has_value(); }, 5000);
            }
            EXPECT_TRUE(closed) << "the offer to install telnet did not close";
        }
        return app;
    }

    // Waits for the application's item to register with the panel's tray
    // and to show there; where it shows.
    std::optional<QRect> ShownTrayItem() {
        EXPECT_TRUE(WaitFor(
            [&] {
                trayItems_ = desktop().Property("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                                "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems");
                return Shows(trayItems_, "string \"");
            },
            15000))
            << "no item registered with the tray: " << trayItems_;
        std::optional<QRect> item;
        EXPECT_TRUE(WaitFor([&] { return (item = TrayItem(testing_support::ScreenPicture(x))).has_value(); }, 10000))
            << "the panel shows no tray item";
        return item;
    }

    // Right-clicks the tray item and waits for its menu to show; whether it
    // showed.
    bool ClickTrayItem(QRect item) {
        beforeMenu_ = testing_support::ScreenPicture(x);
        Click(desktop(), item.center(), 3);
        return WaitFor([&] { return TrayMenuShows(); }, 10000);
    }
    // Whether the screen below the panel differs from before the last
    // ClickTrayItem: the menu is up.
    bool TrayMenuShows() {
        const QImage now = testing_support::ScreenPicture(x);
        // The menu's first items, left of the windows the tests place.
        const QRect below(0, kPanelHeight + 10, 190, 150);
        return !now.isNull() && now.copy(below) != beforeMenu_.copy(below);
    }

    // The tray item's menu as the panel reads it (dbusmenu's layout, printed).
    std::string TrayMenuLayout() {
        const auto menu = TrayMenuPath();
        return desktop().Call(menu.first, menu.second, "com.canonical.dbusmenu.GetLayout",
                              {"int32:0", "int32:-1", "array:string:"});
    }

    // The bus name of the application's tray item and the object path of its menu.
    std::pair<QString, QString> TrayMenuPath() {
        const auto service =
            QRegularExpression("string \"([^\"/]+)(/[^\"]*)?\"").match(QString::fromStdString(trayItems_));
        EXPECT_TRUE(service.hasMatch()) << trayItems_;
        const QString itemPath = service.captured(2).isEmpty() ? "/StatusNotifierItem" : service.captured(2);
        const auto menuPath = QRegularExpression("object path \"([^\"]+)\"")
                                  .match(QString::fromStdString(desktop().Property(
                                      service.captured(1), itemPath, "org.kde.StatusNotifierItem", "Menu")));
        EXPECT_TRUE(menuPath.hasMatch()) << "the tray item has no menu";
        return {service.captured(1), menuPath.captured(1)};
    }

    // Right-clicks the tray item, saves the screen with its menu as `shot`
    // once it is drawn and returns the menu as the panel reads it.
    std::string OpenTrayMenu(QRect item, const std::string& shot) {
        EXPECT_TRUE(ClickTrayItem(item)) << "no menu came up under the tray item";
        Drawn();
        Shot(x, shot);
        return TrayMenuLayout();
    }

    // Presses each key in turn and reads what then has the keyboard, a line
    // each (tests/app/e2e/atspi_focus.py; `shots`: with its place on the screen).
    std::vector<std::string> FocusAfter(const QStringList& keys, bool shots = false) {
        QStringList arguments{QString(MARQUELL_SOURCE_DIR) + "/tests/app/e2e/atspi_focus.py"};
        if (shots) arguments << "--shots";
        arguments << "Marquell";
        arguments += keys;
        return Lines(RunProgram(kPython, arguments, desktop().Environment(), {}, 60000).out);
    }
    // Whether the AT-SPI walks and listeners can run (python3-pyatspi).
    bool PyatspiInstalled() { return RunProgram(kPython, {"-c", "import pyatspi"}, desktop().Environment()).code == 0; }
    // Starts the application with Qt's accessibility bridge always on, over
    // three SSH sessions: "web" and "db" in the open group "Servers",
    // "bench" in the closed tabbed group "Lab". Without `leakCheck` the
    // sanitizer does not look for leaks when it ends: with a listener on the
    // bus, Qt's bridge holds a copy of each key until the bus's registry has
    // seen it and loses the copy when the key's window closed meanwhile
    // (Escape, Ctrl+W) or the application ends (Ctrl+Q).
    // `offerTelnet`: the preferences leave the offer to install telnet on,
    // and it is left open (where telnet is missing).
    std::unique_ptr<Marquell> StartReadable(std::string& window, bool leakCheck = true, bool offerTelnet = false) {
        auto session = [](const char* label, const char* group) {
            return fw::Variant(Rec({{"SessionLabel", label},
                                    {"Protocol", "SSH"},
                                    {"Address", std::string(label) + ".example.org"},
                                    {"Groups", fw::Variant(Rec({{group, "1"}}))}}));
        };
        home().Write(*Rec(
            {{"ShortcutListWindowX", kWindowX},
             {"ShortcutListWindowY", kWindowY},
             {"ShortcutListWindowW", kWindowW},
             {"ShortcutListWindowH", kWindowH},
             {"nowarn", !offerTelnet},
             {"Groups", fw::Variant(Rec({{"0", fw::Variant(Rec({{"Label", "Servers"}, {"Expanded", "True"}}))},
                                         {"1", fw::Variant(Rec({{"Label", "Lab"}, {"Tabbed", "1"}}))}}))},
             {"Sessions", fw::Variant(Rec({{"1000", session("web", "0")},
                                           {"1001", session("db", "0")},
                                           {"1002", session("bench", "1")}}))}}));
        return StartWithBridge(window, leakCheck, false);
    }
    // Starts the application on the preferences written with Qt's
    // accessibility bridge always on (`leakCheck` and `telnetOffered` as for
    // StartReadable and Start).
    std::unique_ptr<Marquell> StartWithBridge(std::string& window, bool leakCheck, bool telnetOffered) {
        // A screen reader's desktop has its accessibility bus up before the
        // user's programs start: so here, before the application.
        EXPECT_TRUE(Shows(desktop().Call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"), "unix:"))
            << "the accessibility bus did not start";
        home().desktop.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        if (!leakCheck) home().desktop.insert("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
        auto app = Start(window, telnetOffered);
        home().desktop.remove("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        home().desktop.remove("ASAN_OPTIONS");
        return app;
    }

    // The listener of window activations on the AT-SPI bus
    // (tests/app/e2e/atspi_activations.py), as a screen reader follows the
    // window in use by them; ended with this.
    class Activations {
    public:
        explicit Activations(DesktopTest& test)
            : listener_(kPython, {QString(MARQUELL_SOURCE_DIR) + "/tests/app/e2e/atspi_activations.py"},
                        test.desktop().Environment(), true) {}
        // What it said so far, read now.
        const std::string& Hear() {
            listener_.Process().waitForReadyRead(20);
            heard_ += listener_.Process().readAll().toStdString();
            return heard_;
        }
        // What it said, as last read.
        const std::string& Heard() const { return heard_; }

    private:
        Background listener_;
        std::string heard_;
    };

    // Orca itself, speaking to speech-dispatcher's dummy module (nothing is
    // heard), its debug log the record of what it said; ended with this.
    // Orca runs once for a user and ends any other of the user's, so the
    // tests run it one at a time: each holds a lock on a file shared by the
    // machine's runs while its Orca runs (waiting three minutes at most).
    class Orca {
    public:
        explicit Orca(DesktopTest& test) : log_(test.home().Root() / "orca-debug.log") {
            lock_ = ::open("/tmp/marquell-desktop-test-orca.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            EXPECT_TRUE(lock_ >= 0 && WaitFor([&] { return ::flock(lock_, LOCK_EX | LOCK_NB) == 0; }, 180000))
                << "another run's Orca did not end within three minutes";
            const fs::path speech = test.home().Root() / "config" / "speech-dispatcher";
            fs::create_directories(speech);
            std::ofstream(speech / "speechd.conf") << "AddModule \"dummy\" \"sd_dummy\" \"\"\nDefaultModule dummy\n";
            run_ = std::make_unique<Background>(
                "orca", QStringList{"--replace", "--debug-file=" + QString::fromStdString(log_.string())},
                test.desktop().Environment());
        }
        // Whether Orca said it is on within a minute and a half.
        bool On() { return WaitFor([&] { return Shows(Said(), "Screen reader on.\n"); }, 90000); }
        std::string Ending() { return run_->Ending(); }
        ~Orca() {
            run_.reset();
            if (lock_ >= 0) ::close(lock_);  // (the lock goes with it)
        }
        Orca(const Orca&) = delete;
        Orca& operator=(const Orca&) = delete;
        // Orca ended: its whole log is written (it is written in blocks
        // while it runs).
        void End() { run_.reset(); }
        // What Orca said, one utterance a line.
        std::string Said() const {
            std::ifstream in(log_);
            std::string all, line;
            const std::string mark = "SPEECH OUTPUT: '";
            while (std::getline(in, line)) {
                const std::size_t at = line.find(mark);
                if (at == std::string::npos) continue;
                // The utterance ends where the voice's settings begin.
                std::size_t end = line.find("'{", at);
                if (end == std::string::npos) end = line.find("' {", at);
                if (end != std::string::npos && end > at + mark.size()) {
                    all += line.substr(at + mark.size(), end - at - mark.size()) + "\n";
                }
            }
            return all;
        }

    private:
        fs::path log_;
        int lock_ = -1;
        std::unique_ptr<Background> run_;
    };
    static constexpr const char* kPython = "/usr/bin/python3";

    static Desktop* desktop_;
    xtest::XPointer x;
    std::string trayItems_;  // the tray's registered items, as last read
    QImage beforeMenu_;      // the screen before the tray item was last clicked
};

Desktop* DesktopTest::desktop_ = nullptr;

TEST_F(DesktopTest, AUserWalksThroughTrayEditorGroupsFocusAndRestart) {
    // Two Custom Command sessions in one group, not yet tabbed.
    const auto member = [](const char* label, const char* command) {
        return fw::Variant(Rec({{"SessionLabel", label},
                                {"Protocol", "Custom Command"},
                                {"CustomCommand", command},
                                {"Groups", fw::Variant(Rec({{"0", "1"}}))}}));
    };
    home().Write(*Rec({{"ShortcutListWindowX", kWindowX},
                       {"ShortcutListWindowY", kWindowY},
                       {"ShortcutListWindowW", kWindowW},
                       {"ShortcutListWindowH", kWindowH},
                       {"AllSessionsExpanded", false},
                       {"Groups", fw::Variant(Rec({{"0", fw::Variant(Rec({{"Label", "Lab"}, {"Expanded", false}}))}}))},
                       {"Sessions", fw::Variant(Rec({{"1000", member("One", "echo ONE$((2*3))")},
                                                     {"1001", member("Two", "echo TWO$((3*3))")}}))}}));
    std::string window;
    auto app = Start(window);
    ASSERT_FALSE(window.empty());
    Shot(x, "01-started.png");

    // ---- the tray item registers with the panel's tray ----
    Step("the tray item registers with the panel");
    const auto trayItem = ShownTrayItem();
    Shot(x, "02-tray-item.png");

    // ---- New, fill in the editor, Save: the file holds the session at once ----
    Step("New, the editor filled in, Save");
    ASSERT_TRUE(Activate(desktop(), window));
    Keys(desktop(), {"ctrl+n"});
    std::optional<std::string> editor;
    const bool opened = WaitFor([&] { return (editor = WindowNamed(desktop(), "Editing Untitled")).has_value(); }, 10000);
    Shot(x, "03-new.png");
    ASSERT_TRUE(opened) << "the session editor did not open";
    // The sheet has opened: the editor has the focus and is drawn.
    EXPECT_TRUE(WaitFor([&] { return desktop().Xdotool({"getactivewindow"}) == std::vector<std::string>{*editor}; }, 10000))
        << "the session editor does not have the focus";
    Drawn();
    // The shortcut name field has the focus.
    Keys(desktop(), {"ctrl+a"});
    Type(desktop(), "Fresh");
    Drawn();
    Shot(x, "04-editor-filled.png");
    Keys(desktop(), {"Return"});
    EXPECT_TRUE(WaitFor([&] { return StoredSession(home(), "Fresh").has_value(); }, 5000))
        << "the new session is not in the preferences file after Save";
    Drawn();
    Shot(x, "05-saved.png");
    ASSERT_TRUE(app->Running()) << "the application " << app->Ending();

    // ---- the group editor: tick "Tabbed" with the pointer, Save ----
    Step("the group editor: \"Tabbed\" ticked, Save");
    ASSERT_TRUE(Activate(desktop(), window));
    Keys(desktop(), {"ctrl+2"});
    std::optional<std::string> groups;
    ASSERT_TRUE(WaitFor([&] { return (groups = WindowNamed(desktop(), "Groups")).has_value(); }, 10000))
        << "the group editor did not open";
    EXPECT_TRUE(WaitFor([&] { return desktop().Xdotool({"getactivewindow"}) == std::vector<std::string>{*groups}; }, 10000))
        << "the group editor does not have the focus";
    Drawn();
    const auto editorBounds = GeometryOf(desktop(), *groups);
    ASSERT_TRUE(editorBounds);
    // The grid's first row, under the window's menu bar: its check box is
    // in the first 100 points (xdotool's top may count the title bar).
    const QImage before = testing_support::ScreenPicture(x);
    const auto box = testing_support::CheckBoxIn(before, QRect(editorBounds->x + 4, editorBounds->y - 30, 110, 110));
    if (!box) Shot(x, "06-groups-no-box.png");
    ASSERT_TRUE(box) << "no check box in the group editor's first row; the window is at " << *editorBounds;
    Click(desktop(), *box);
    Drawn();
    Shot(x, "06-groups-tabbed-ticked.png");
    Keys(desktop(), {"Return"});  // Save, the default button
    EXPECT_TRUE(WaitFor(
        [&] {
            try {
                const auto groupsTable = Table(home().ReadPreferences(), "Groups");
                const auto lab = groupsTable ? groupsTable->Value("0").AsObject<fw::Dictionary>() : nullptr;
                return lab && lab->Value("Tabbed").AsInt64() == 1;
            } catch (const fw::RuntimeException&) {
                return false;
            }
        },
        5000))
        << "the group is not stored as tabbed";
    ASSERT_TRUE(app->Running()) << "the application " << app->Ending();

    // ---- launch the group: its sessions open as tabs of one window ----
    Step("the group launched as tabs");
    // The list's first row ("All Sessions"), then the group's row, the last.
    ASSERT_TRUE(ClickAllSessions(window));
    Keys(desktop(), {"End"});
    Drawn();
    Keys(desktop(), {"Return"});
    auto terminal = TerminalOf(home());
    std::map<std::int64_t, std::vector<std::string>> tabs;
    EXPECT_TRUE(WaitFor(
        [&] {
            tabs = TabContents(terminal);
            for (const auto& [id, contents] : tabs) {
                bool one = false, two = false;
                for (const auto& tab : contents) {
                    one = one || Shows(tab, "ONE6");
                    two = two || Shows(tab, "TWO9");
                }
                if (one && two) return true;
            }
            return false;
        },
        30000))
        << "the group's sessions are not tabs of one window (" << tabs.size() << " windows)";
    Drawn();
    Shot(x, "07-group-as-tabs.png");
    ASSERT_TRUE(app->Running()) << "the application " << app->Ending();

    // ---- the tray item's menu lists the groups ----
    Step("the tray item's menu");
    if (trayItem) {
        const std::string layout = OpenTrayMenu(*trayItem, "08-tray-menu.png");
        EXPECT_TRUE(Shows(layout, "\"Lab\"")) << "the tray menu lists no group \"Lab\"";
        EXPECT_TRUE(Shows(layout, "\"All Sessions\"")) << "the tray menu lists no \"All Sessions\"";
        // "All Sessions" (below two items and a separator), opened: it lists
        // the session made with New since the panel last read the menu.
        for (int i = 0; i < 3; ++i) Keys(desktop(), {"Down"});
        Keys(desktop(), {"Right"});
        EXPECT_TRUE(WaitFor([&] { return Shows(TrayMenuLayout(), "\"Fresh\""); }, 10000))
            << "the tray menu's \"All Sessions\" does not list the new session";
        Drawn();
        Shot(x, "08-tray-menu-all-sessions.png");
        Keys(desktop(), {"Escape"});
        Keys(desktop(), {"Escape"});
        Drawn();
        ASSERT_TRUE(app->Running()) << "the application " << app->Ending();
    }

    // ---- the focus goes and comes back ten times ----
    Step("the focus goes and comes back");
    std::optional<std::string> other;
    for (const auto& id : desktop().Xdotool({"search", "--onlyvisible", "--name", "."})) {
        if (id != window && GeometryOf(desktop(), id) && id != *groups) {
            const auto g = GeometryOf(desktop(), id);
            if (g->height > 100 && g->width > 100) other = id;  // a Terminal window
        }
    }
    ASSERT_TRUE(other) << "no other window to take the focus";
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(Activate(desktop(), *other)) << "round " << i;
        EXPECT_TRUE(Activate(desktop(), window)) << "round " << i;
        ASSERT_TRUE(app->Running()) << "the application " << app->Ending() << " in round " << i;
    }
    // The application answers on the bus once it has taken the focus changes.
    if (trayItem) TrayMenuPath();
    Drawn();
    ASSERT_TRUE(app->Running()) << "the application " << app->Ending();
    Shot(x, "09-after-focus-changes.png");

    // ---- quit and restart: the window is where it was ----
    Step("quit and restart");
    const auto placed = GeometryOf(desktop(), window);
    ASSERT_TRUE(placed);
    terminal.Quit();
    ASSERT_TRUE(Activate(desktop(), window));
    Keys(desktop(), {"ctrl+q"});
    EXPECT_TRUE(app->Ended(15000)) << "the application " << app->Ending() << " after Ctrl+Q";
    app.reset();
    Shot(x, "10-quit.png");
    app = Start(window);
    ASSERT_FALSE(window.empty());
    Shot(x, "11-restarted.png");
    EXPECT_EQ(GeometryOf(desktop(), window), placed);
    EXPECT_TRUE(app->Quit());
}

// ---- what the desktop shows of the programs ----

// How the window's icon (_NET_WM_ICON) differs from the application's drawn
// icon: one picture at each side of fw::kWindowIconSides, each the build's
// drawing of that side, within the rounding of premultiplied colours; empty
// when it does not.
std::string IconDifference(const std::string& window) {
    const auto pictures = xtest::WindowIcon(std::strtoul(window.c_str(), nullptr, 0));
    std::string sides;
    for (const auto& picture : pictures) sides += " " + std::to_string(picture.width) + "x" + std::to_string(picture.height);
    if (pictures.size() != fw::kWindowIconSides.size()) return "the window's icon has the pictures" + sides;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const int side = fw::kWindowIconSides[i];
        const auto& picture = pictures[i];
        if (picture.width != side || picture.height != side) return "the window's icon has the pictures" + sides;
        const QImage drawn = QImage(QString("%1/icons/%2x%2/apps/marquell.png").arg(MARQUELL_BINARY_DIR).arg(side))
                                 .convertToFormat(QImage::Format_ARGB32);
        if (drawn.size() != QSize(side, side)) return "no drawn icon of " + std::to_string(side) + " pixels";
        int differing = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const QRgb shown = picture.argb[static_cast<std::size_t>(y * side + x)];
                const QRgb want = drawn.pixel(x, y);
                const bool colourCounts = qAlpha(want) >= 128;
                if (std::abs(qAlpha(shown) - qAlpha(want)) > 1 ||
                    (colourCounts && (std::abs(qRed(shown) - qRed(want)) > 2 || std::abs(qGreen(shown) - qGreen(want)) > 2 ||
                                      std::abs(qBlue(shown) - qBlue(want)) > 2))) {
                    ++differing;
                }
            }
        }
        if (differing > 0) {
            return "the window's icon of " + std::to_string(side) + " pixels differs from the drawn icon in " +
                   std::to_string(differing) + " pixels";
        }
    }
    return {};
}

// The value of a desktop entry's key, from the source's data/linux/<entry>.
std::string DesktopEntryValue(const std::string& entry, const std::string& key) {
    std::ifstream file(std::string(MARQUELL_SOURCE_DIR) + "/data/linux/" + entry);
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return {};
}

// The class of a window's WM_CLASS (its second string), as xprop prints it.
std::string WindowClass(const Desktop& desktop, const std::string& window) {
    const std::string said = RunProgram("xprop", {"-id", QString::fromStdString(window), "WM_CLASS"}, desktop.Environment()).out;
    const auto match = QRegularExpression("= \"[^\"]*\", \"([^\"]*)\"").match(QString::fromStdString(said));
    return match.hasMatch() ? match.captured(1).toStdString() : said;
}

// Started as a launcher starts it from its desktop entry (StartupNotify=true:
// a "new:" message, and the start's id in its environment), the application
// completes the start ("remove:" with that id) once its sessions window
// shows, and passes the id on to nothing it starts; the sessions window and
// the Terminal's window show the application's icon (task lists, window
// switchers, openbox's title bars), and the Terminal's window class is the
// one its own desktop entry names, so that docks match its windows to it.
TEST_F(DesktopTest, BothProgramsShowTheApplicationsIconAndTheStartIsCompleted) {
    WriteOneSession(Rec({{"SessionLabel", "Marker"}, {"Protocol", "Custom Command"}, {"CustomCommand", "echo E2E$((6*7))"}}));
    Step("the application starts as a launcher starts it");
    xtest::StartupNotices notices;
    ASSERT_TRUE(notices.ok());
    const std::string id = "marquell-desktop-test-" + std::to_string(::getpid()) + "_TIME0";
    notices.Send("new: ID=" + id + " NAME=Marquell BIN=Marquell SCREEN=0");
    // The start's id for the application alone; and no icon theme of the
    // machine's (one that holds an installed Marquell's icon) takes the
    // built-in icon's place in either program. Both for this test only.
    struct TestsOwn {
        QProcessEnvironment& environment;
        ~TestsOwn() {
            environment.remove("DESKTOP_STARTUP_ID");
            environment.remove("XDG_DATA_DIRS");
        }
    } own{home().desktop};
    home().desktop.insert("DESKTOP_STARTUP_ID", QString::fromStdString(id));
    fs::create_directories(home().Root() / "no-data");
    home().desktop.insert("XDG_DATA_DIRS", QString::fromStdString((home().Root() / "no-data").string()));
    std::string window;
    auto app = Start(window);
    home().desktop.remove("DESKTOP_STARTUP_ID");
    ASSERT_FALSE(window.empty());
    std::vector<std::string> heard;
    EXPECT_TRUE(WaitFor(
        [&] {
            heard = notices.Heard();
            return std::find(heard.begin(), heard.end(), "remove: ID=" + id) != heard.end();
        },
        10000))
        << "the application did not complete its start (" << heard.size() << " startup messages heard)";
    EXPECT_EQ(IconDifference(window), "") << "the sessions window";
    // The first window carries the start's id, by which the window manager
    // knows it was asked for.
    const Output startupId =
        RunProgram("xprop", {"-id", QString::fromStdString(window), "_NET_STARTUP_ID"}, desktop().Environment());
    EXPECT_TRUE(Shows(startupId.out, "_NET_STARTUP_ID(UTF8_STRING) = \"" + id + "\"")) << startupId.out;
    EXPECT_EQ(WindowClass(desktop(), window), DesktopEntryValue("org.marquell.Marquell.desktop", "StartupWMClass"));

    Step("the session launched: the Terminal's window");
    ASSERT_TRUE(LaunchTheOnlySession(window));
    auto terminal = TerminalOf(home());
    std::string seen;
    ASSERT_TRUE(AnyTabShows(terminal, "E2E42", seen)) << "the session did not open; its tab shows: " << seen;
    std::vector<std::string> terminals;
    ASSERT_TRUE(WaitFor([&] { return !(terminals = desktop().Xdotool({"search", "--onlyvisible", "--class", "^Terminal$"})).empty(); },
                        10000))
        << "no Terminal window shows";
    // The Terminal gives its first window the icon once it has drawn itself.
    std::string iconDifference;
    EXPECT_TRUE(WaitFor([&] { return (iconDifference = IconDifference(terminals.back())).empty(); }, 5000))
        << "the Terminal's window: " << iconDifference;
    EXPECT_EQ(WindowClass(desktop(), terminals.back()),
              DesktopEntryValue("org.marquell.Marquell.Terminal.desktop", "StartupWMClass"));
    // The start's id went no further than the application.
    const auto pid = desktop().Xdotool({"getwindowpid", QString::fromStdString(terminals.back())});
    ASSERT_FALSE(pid.empty());
    std::ifstream environ("/proc/" + pid.front() + "/environ");
    const std::string environment((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(environment.empty());
    EXPECT_EQ(environment.find("DESKTOP_STARTUP_ID="), std::string::npos) << "the Terminal was given the start's id";
    Drawn();
    Shot(x, "13-window-icons.png");
    terminal.Quit();
    EXPECT_TRUE(app->Quit());
}

TEST_F(DesktopTest, TheTrayMenuShowsGroupNamesAsWritten) {
    home().Write(*Rec({{"ShortcutListWindowX", kWindowX},
                       {"ShortcutListWindowY", kWindowY},
                       {"ShortcutListWindowW", kWindowW},
                       {"ShortcutListWindowH", kWindowH},
                       {"Groups", fw::Variant(Rec({{"0", fw::Variant(Rec({{"Label", "R&D"}}))},
                                                   {"1", fw::Variant(Rec({{"Label", "a_b"}}))}}))},
                       {"Sessions", fw::Variant(Rec({}))}}));
    std::string window;
    auto app = Start(window);
    ASSERT_FALSE(window.empty());
    Step("the tray menu with \"R&D\" and \"a_b\"");
    const auto trayItem = ShownTrayItem();
    ASSERT_TRUE(trayItem);
    const std::string layout = OpenTrayMenu(*trayItem, "13-tray-menu-labels.png");
    // dbusmenu reads "_x" as the mnemonic x and "__" as "_": the panel shows
    // "R&D" (its "&" the mnemonic) and "a_b".
    EXPECT_TRUE(Shows(layout, "\"R_&D\"")) << "the panel does not show \"R&D\" as written:\n" << layout;
    EXPECT_TRUE(Shows(layout, "\"a__b\"")) << "the panel does not show \"a_b\" as written:\n" << layout;
    Keys(desktop(), {"Escape"});
    EXPECT_TRUE(app->Quit());
}

// A screen reader's view of the sessions window over the real AT-SPI bus:
// the application started with Qt's bridge always on, the bus started by the
// walk (python3-pyatspi, tests/app/e2e/atspi_walk.py) as a screen reader
// starts it; the list is a tree of its shown rows, each a table cell with
// its text, the folders expandable with their state.
TEST_F(DesktopTest, AScreenReaderReadsTheSessionsListOverTheAccessibilityBus) {
    if (!PyatspiInstalled())
        GTEST_SKIP() << "python3-pyatspi is not installed (scripts/deps.sh installs it): the AT-SPI walk is not tried";
    std::string window;
    auto app = StartReadable(window);
    ASSERT_FALSE(window.empty());
    Step("the sessions list walked over the AT-SPI bus");
    const Output walk = RunProgram(kPython, {QString(MARQUELL_SOURCE_DIR) + "/tests/app/e2e/atspi_walk.py", "Marquell", "30"},
                                   desktop().Environment(), {}, 60000);
    Shot(x, "15-accessibility-walk.png");
    EXPECT_EQ(walk.code, 0) << walk.out;
    EXPECT_TRUE(Shows(walk.out, "tree Sessions: 5 rows, 1 columns\n"
                                "  table cell: All Sessions [expandable]\n"
                                "  table cell: Lab [expandable]\n"
                                "  table cell: Servers [expandable expanded]\n"
                                "  table cell: db\n"
                                "  table cell: web\n"))
        << "the sessions list does not read as a tree of its rows:\n"
        << walk.out;
    EXPECT_TRUE(app->Quit());
}

// A screen reader, or any listener of the accessibility bus, never ends the
// application: with a listener of every event registered (python3-pyatspi,
// tests/app/e2e/atspi_windows.py), which reads each event's source as the
// application sends it, the group editor, the session editor and the
// preferences window are opened by their keys and closed twenty times each,
// by Escape, Cancel, Save (OK) and Ctrl+W in turn, the application's whole
// tree walked with each open and again once it closed; then Ctrl+Q with the
// group editor open ends the application as a quit does.
TEST_F(DesktopTest, WindowsOpenAndCloseWhileAScreenReaderListens) {
    if (!PyatspiInstalled())
        GTEST_SKIP() << "python3-pyatspi is not installed (scripts/deps.sh installs it): the AT-SPI listener is not tried";
    std::string window;
    auto app = StartReadable(window, false);
    ASSERT_FALSE(window.empty());
    const QString python = kPython;
    Step("windows opened and closed with a listener on the AT-SPI bus", 400);
    const Output rounds = RunProgram(
        python,
        {QString(MARQUELL_SOURCE_DIR) + "/tests/app/e2e/atspi_windows.py", "Marquell", "20",
         "Groups|ctrl+2|Escape,click:Cancel,click:Save,ctrl+w",
         "Editing Untitled|ctrl+n|Escape,click:Cancel,click:Save,ctrl+w",
         "Preferences|ctrl+comma|Escape,click:Cancel,click:OK,ctrl+w"},
        desktop().Environment(), {}, 380000);
    Shot(x, "16-windows-with-a-listener.png");
    EXPECT_EQ(rounds.code, 0) << rounds.out;
    std::printf("%s", rounds.out.c_str());
    EXPECT_TRUE(Shows(rounds.out, "Preferences round 20 (ctrl+w)")) << rounds.out;
    ASSERT_TRUE(app->Running()) << "the application " << app->Ending() << "\n" << rounds.out;
    EXPECT_FALSE(WindowNamed(desktop(), "An Error has Occured")) << "the application reported an error";
    EXPECT_FALSE(app->Said("Exception")) << "the application reported an error";

    EXPECT_TRUE(app->Quit());

    Step("Ctrl+Q with the group editor open and a listener on the AT-SPI bus");
    app = StartReadable(window, false);
    const Output quit = RunProgram(python,
                                   {QString(MARQUELL_SOURCE_DIR) + "/tests/app/e2e/atspi_windows.py", "Marquell", "1",
                                    "Groups|ctrl+2|quit:ctrl+q"},
                                   desktop().Environment(), {}, 60000);
    EXPECT_EQ(quit.code, 0) << quit.out;
    EXPECT_TRUE(app->Ended(20000)) << "Ctrl+Q did not end the application by itself: " << app->Ending();
    EXPECT_FALSE(app->Said("Exception")) << "the application reported an error";
}

// The session editor reads as a screen reader reads it. Its pop-ups as
// combo boxes (tests/app/e2e/atspi_combos.py follows Orca: the label by its
// relation, the value from the selected child or the text shown): the
// session's type and its groups, each the selected item of its list, and a
// new type chosen with the keyboard. Its text fields whole, each line built
// from the field's runs of text attributes as Orca builds it, and its empty
// forwarding table's column headers (tests/app/e2e/atspi_fields.py). Orca
// itself, where installed, says a type chosen in the open list with Return
// as the list closes.
TEST_F(DesktopTest, TheSessionEditorsPopUpsFieldsAndHeadingsReadAsAScreenReaderReadsThem) {
    if (!PyatspiInstalled())
        GTEST_SKIP() << "python3-pyatspi is not installed (scripts/deps.sh installs it): the AT-SPI walk is not tried";
    std::string window;
    // Orca, a listener for as long as it runs, leaves the bridge's copies of
    // keys behind (see StartReadable).
    auto app = StartReadable(window, !Installed("orca"));
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Activate(desktop(), window));
    Step("the editor of \"web\" read over the AT-SPI bus");
    Keys(desktop(), {"Home", "Down", "Down", "Down", "Down", "Tab", "Tab", "space"});  // "web", Launch, Edit
    std::optional<std::string> editor;
    ASSERT_TRUE(WaitFor([&] { return (editor = WindowNamed(desktop(), "Editing web")).has_value(); }, 20000))
        << "the editor of \"web\" did not open";
    Drawn();
    const auto combos = [&](const char* title) {
        return RunProgram(kPython, {QString(MARQUELL_SOURCE_DIR) + "/tests/app/e2e/atspi_combos.py", "Marquell", title, "20"},
                          desktop().Environment(), {}, 60000);
    };
    Output read = combos("Editing web");
    EXPECT_EQ(read.code, 0) << read.out;
    EXPECT_TRUE(Shows(read.out, "Session Type: = SSH (selected item: SSH)\n")) << read.out;
    EXPECT_TRUE(Shows(read.out, "Groups: = Servers (selected item: Servers)\n")) << read.out;
    const Output fields =
        RunProgram(kPython, {QString(MARQUELL_SOURCE_DIR) + "/tests/app/e2e/atspi_fields.py", "Marquell", "Editing web", "20"},
                   desktop().Environment(), {}, 60000);
    EXPECT_EQ(fields.code, 0) << fields.out;
    EXPECT_TRUE(Shows(fields.out, "Shortcut name: text = web\n")) << fields.out;
    EXPECT_TRUE(Shows(fields.out, "Server Address: text = web.example.org\n")) << fields.out;
    EXPECT_TRUE(Shows(fields.out, "Port Forwarding table headers = Type | From Address | Port | To Address | Port\n"))
        << fields.out;
    Keys(desktop(), {"alt+p", "Down"});  // the next type
    Drawn();
    Shot(x, "17-popups-read.png");
    read = combos("Editing web*");
    EXPECT_TRUE(Shows(read.out, "Session Type: = Telnet (selected item: Telnet)\n")) << read.out;
    if (Installed("orca")) {
        // Orca itself hears a type chosen in the open list with Return: the
        // box's label, its role and its new value, as the list closes.
        Step("Orca hears a type chosen in the open list", 180);
        Orca orca(*this);
        const auto said = [&] { return orca.Said(); };
        ASSERT_TRUE(orca.On()) << "Orca did not start: " << orca.Ending();
        // Up on the closed pop-up, then the list opened, the next row, Return.
        for (const char* key : {"Up", "alt+Down", "Down", "Return"}) {
            Keys(desktop(), {key});
            Drawn();
        }
        read = combos("Editing web*");
        EXPECT_TRUE(Shows(read.out, "Session Type: = Telnet (selected item: Telnet)\n")) << read.out;
        // The row chosen on the closed pop-up, the row heard in the list,
        // then the box with its new value as the list closes.
        const auto heard = [&] {
            const std::string all = said();
            const std::size_t up = all.find("SSH.\n");
            const std::size_t list = all.find("List with 6 items.\n", up == std::string::npos ? all.size() : up);
            const std::size_t row = all.find("Telnet.\n", list == std::string::npos ? all.size() : list);
            const std::size_t key = all.find("return", row == std::string::npos ? all.size() : row);
            return key != std::string::npos && all.find("Session Type: combo box.\nTelnet.\n", key) != std::string::npos;
        };
        if (!WaitFor(heard, 10000)) orca.End();  // its whole log
        EXPECT_TRUE(heard()) << "Orca said:\n" << said();
    }
    EXPECT_TRUE(app->Quit());
}

// Over the AT-SPI bus (tests/app/e2e/atspi_names.py reads each object's
// role, name, description and label as Orca speaks them) the offer to install
// telnet is an alert whose description is its question, as a message box's
// is; in the session editor the "Password:" check box's label says what it
// does ("Use Keychain") and "Set" what it sets.
TEST_F(DesktopTest, TheTelnetOfferAndTheEditorsPasswordRowSayWhatTheyAsk) {
    if (!PyatspiInstalled())
        GTEST_SKIP() << "python3-pyatspi is not installed (scripts/deps.sh installs it): the AT-SPI reading is not tried";
    std::string window;
    auto app = StartReadable(window, true, !Installed("telnet"));
    ASSERT_FALSE(window.empty());
    const auto names = [&](const char* title) {
        return RunProgram(kPython, {QString(MARQUELL_SOURCE_DIR) + "/tests/app/e2e/atspi_names.py", "Marquell", title, "20"},
                          desktop().Environment(), {}, 60000);
    };
    if (!Installed("telnet")) {
        Step("the offer to install telnet read over the AT-SPI bus");
        ASSERT_TRUE(WaitFor([&] { return WindowNamed(desktop(), "Install Telnet?").has_value(); }, 15000))
            << "the offer to install telnet did not show";
        const Output offer = names("Install Telnet?");
        EXPECT_EQ(offer.code, 0) << offer.out;
        EXPECT_TRUE(Shows(offer.out, "window alert: Install Telnet? [It looks like you don't have telnet installed. "
                                     "Would you like to install now using apt-get?]\n"))
            << offer.out;
        EXPECT_TRUE(Shows(offer.out, "push button: Not Now\n")) << offer.out;
        Drawn();
        Shot(x, "18-telnet-offer-read.png");
        const auto shown = WindowNamed(desktop(), "Install Telnet?");
        ASSERT_TRUE(shown && Activate(desktop(), *shown));
        Keys(desktop(), {"Escape"});
        EXPECT_TRUE(WaitFor([&] { return !WindowNamed(desktop(), "Install Telnet?").has_value(); }, 10000))
            << "the offer did not close";
    }
    Step("the editor of \"web\" read over the AT-SPI bus");
    ASSERT_TRUE(Activate(desktop(), window));
    Keys(desktop(), {"Home", "Down", "Down", "Down", "Down", "Tab", "Tab", "space"});  // "web", Launch, Edit
    ASSERT_TRUE(WaitFor([&] { return WindowNamed(desktop(), "Editing web").has_value(); }, 20000))
        << "the editor of \"web\" did not open";
    Drawn();
    const Output editor = names("Editing web");
    EXPECT_EQ(editor.code, 0) << editor.out;
    // Each labelled by its box's title too, after its own label.
    EXPECT_TRUE(Shows(editor.out, "check box: Use Keychain (label: Password: Use Keychain, Connection)\n")) << editor.out;
    EXPECT_TRUE(Shows(editor.out, "push button: Set Password (label: Connection)\n")) << editor.out;
    EXPECT_TRUE(app->Quit());
}

// A screen reader follows the keyboard from the sessions window into the
// Terminal a launch opens, and back: over the AT-SPI bus
// (tests/app/e2e/atspi_activations.py hears each window's activation and
// deactivation, by which Orca follows the window in use) the last window told
// as activated is the one that has the keyboard, the window the keyboard left
// told only as deactivated, also when the keyboard comes straight back.
TEST_F(DesktopTest, AScreenReaderFollowsTheKeyboardIntoALaunchedTerminalAndBack) {
    if (!PyatspiInstalled())
        GTEST_SKIP() << "python3-pyatspi is not installed (scripts/deps.sh installs it): the AT-SPI listener is not tried";
    std::string window;
    auto app = StartReadable(window);
    ASSERT_FALSE(window.empty());
    Step("window activations heard over the AT-SPI bus while a session is launched");
    Activations listener(*this);
    const std::string& heard = listener.Heard();
    const auto hear = [&] { return listener.Hear(); };
    // The window last told as activated, and whether any other was told so
    // after the activation of `window`.
    const auto lastActivated = [&] {
        std::string last;
        for (const std::string& line : Lines(hear()))
            if (line.rfind("activate ", 0) == 0) last = line.substr(9);
        return last;
    };
    const auto activatedSince = [&](const std::string& was) {
        const std::vector<std::string> lines = Lines(hear());
        const auto from = std::find(lines.rbegin(), lines.rend(), "activate " + was);
        std::string others;
        for (auto line = lines.rbegin(); line != from; ++line)
            if (line->rfind("activate ", 0) == 0) others += *line + "\n";
        return others;
    };
    ASSERT_TRUE(WaitFor([&] { return Shows(hear(), "listening\n"); }, 20000)) << "the listener did not start: " << heard;
    ASSERT_TRUE(Activate(desktop(), window));
    Drawn();
    Keys(desktop(), {"Home", "Down", "Down", "Down", "Down", "Tab", "space"});  // "web", Launch
    ASSERT_TRUE(WaitFor([&] { return WindowNamed(desktop(), "web").has_value(); }, 30000))
        << "the Terminal's window of \"web\" did not open";
    EXPECT_TRUE(WaitFor([&] { return lastActivated() == "Terminal | web"; }, 20000))
        << "the Terminal's window was not told as activated:\n" << heard;
    Drawn();
    Shot(x, "18-launched-terminal-in-use.png");
    EXPECT_EQ(lastActivated(), "Terminal | web") << heard;
    EXPECT_EQ(activatedSince("Terminal | web"), "") << "told as activated after the Terminal's window:\n" << heard;

    Step("window activations heard as the keyboard goes back to the sessions window");
    ASSERT_TRUE(Activate(desktop(), window));
    EXPECT_TRUE(WaitFor([&] { return lastActivated().rfind("Marquell | ", 0) == 0; }, 20000))
        << "the sessions window was not told as activated:\n" << heard;
    const std::string sessions = lastActivated();
    Drawn();
    EXPECT_EQ(lastActivated(), sessions) << heard;
    EXPECT_EQ(activatedSince(sessions), "") << "told as activated after the sessions window:\n" << heard;

    // Qt lets a window go only 0.4 s after the keyboard left it: the
    // keyboard back sooner is still told.
    Step("window activations heard as the keyboard goes to the Terminal and straight back");
    const auto terminal = WindowNamed(desktop(), "web");
    ASSERT_TRUE(terminal.has_value());
    const std::size_t before = hear().size();
    ASSERT_TRUE(Activate(desktop(), *terminal));
    ASSERT_TRUE(Activate(desktop(), window));
    // The Terminal's window told as activated, then the sessions window.
    EXPECT_TRUE(WaitFor(
        [&] { return hear().find("\nactivate Terminal | web\n", before - 1) != std::string::npos && lastActivated() == sessions; },
        20000))
        << "the sessions window was not told as activated after the Terminal's:\n" << heard;
    Drawn();
    EXPECT_EQ(lastActivated(), sessions) << heard;
    EXPECT_TRUE(app->Quit());
}

// At twice the scale (QT_SCALE_FACTOR=2) the screen has half the room: the
// sessions window restored at a height in points taller than the screen
// stands inside it, and the session editor that New (Ctrl+N) opens stands
// inside the screen, frame and all, its content scrolling beside a scroll bar.
TEST_F(DesktopTest, AtTwiceTheScaleTheSessionsWindowAndTheEditorStandInsideTheScreen) {
    // The sessions window at the screen's right (in points: the screen is
    // 512 wide), so that the editor centred on it stands at the right edge;
    // as tall as it was at the usual scale, more than the screen's points.
    home().Write(*Rec({{"ShortcutListWindowX", 270},
                       {"ShortcutListWindowY", 40},
                       {"ShortcutListWindowW", 240},
                       {"ShortcutListWindowH", 700},
                       {"nowarn", true},
                       {"Groups", fw::Variant(Rec({}))},
                       {"Sessions", fw::Variant(Rec({}))}}));
    home().desktop.insert("QT_SCALE_FACTOR", "2");
    std::string window;
    // With the accessibility bridge on, what has the keyboard is read.
    const bool readable = PyatspiInstalled();
    auto app = readable ? StartWithBridge(window, false, false) : Start(window, false);
    home().desktop.remove("QT_SCALE_FACTOR");
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Activate(desktop(), window));
    const auto frameInside = [&](const std::string& shown, const char* what, const char* shot) {
        Drawn();
        Shot(x, shot);
        const unsigned long frame = FrameOf(desktop(), shown);
        const auto placed = GeometryOf(desktop(), frame != 0 ? QString::number(frame).toStdString() : shown);
        ASSERT_TRUE(placed);
        // (Within a pixel: at twice the scale a frame border of an odd
        // number of pixels is half a point, which Qt rounds.)
        const QImage screen = testing_support::ScreenPicture(x);
        EXPECT_TRUE(screen.rect().adjusted(-1, -1, 1, 1).contains(QRect(placed->x, placed->y, placed->width, placed->height)))
            << shot << ": " << what << "'s frame (" << *placed << ") leaves the screen of " << screen.width() << "x"
            << screen.height();
    };
    frameInside(window, "the sessions window", "49-twice-the-scale-sessions-window.png");
    Step("twice the scale: New");
    Keys(desktop(), {"ctrl+n"});
    std::optional<std::string> editor;
    EXPECT_TRUE(WaitFor([&] { return (editor = WindowNamed(desktop(), "Editing Untitled")).has_value(); }, 20000))
        << "the session editor did not open";
    ASSERT_TRUE(editor);
    const auto inside = [&](const char* shot) { frameInside(*editor, "the editor", shot); };
    inside("50-twice-the-scale-editor.png");
    // SSH (the session type by its first letter, three fields on from the
    // label): the editor grows taller than the screen and scrolls.
    Keys(desktop(), {"Tab", "Tab", "Tab", "S"});
    inside("51-twice-the-scale-editor-ssh.png");
    if (readable) {
        // The pop-up kept the keyboard as the content started scrolling, so
        // the next keys go on choosing the type (Telnet, SSH again).
        const std::vector<std::string> focus = FocusAfter({"T", "S"});
        EXPECT_EQ(focus, (std::vector<std::string>{"start combo box: Session Type:", "T combo box: Session Type:",
                                                 "S combo box: Session Type:"}));
        inside("52-twice-the-scale-editor-keyboard-kept.png");
    }
    EXPECT_TRUE(app->Quit());
}

// A damaged preferences file at start-up: the notice that says so (the
// previous copy was loaded) shows over the sessions window, centred on it and
// in front, not centred on the screen behind the window that opens after it.
TEST_F(DesktopTest, ANoticeOfTheStartShowsOverTheSessionsWindow) {
    const auto previous = Rec({{"ShortcutListWindowX", kWindowX},
                               {"ShortcutListWindowY", kWindowY},
                               {"ShortcutListWindowW", kWindowW},
                               {"ShortcutListWindowH", kWindowH},
                               {"nowarn", true},
                               {"Groups", fw::Variant(Rec({}))},
                               {"Sessions", fw::Variant(Rec({}))}});
    fw::WritePropertyListFile(home().Preferences().string() + ".bak", *previous, 0600);
    std::ofstream(home().Preferences()) << "<plist><dict><key>damaged";
    std::string window;
    auto app = Start(window, false);
    ASSERT_FALSE(window.empty());
    Step("the notice of the damaged preferences");
    std::optional<std::string> notice;
    EXPECT_TRUE(WaitFor([&] { return (notice = WindowNamed(desktop(), "Marquell")).has_value(); }, 20000))
        << "no notice of the damaged preferences file";
    Drawn();
    Shot(x, "14-start-notice.png");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(app->Said("could not be read"));
    const auto over = GeometryOf(desktop(), *notice);
    const auto under = GeometryOf(desktop(), window);
    ASSERT_TRUE(over && under);
    // Its middle over the middle half of the window (Qt places a dialog by
    // its size before its text has wrapped).
    const QPoint off = QRect(over->x, over->y, over->width, over->height).center() -
                       QRect(under->x, under->y, under->width, under->height).center();
    EXPECT_TRUE(std::abs(off.x()) <= under->width / 4 && std::abs(off.y()) <= under->height / 4)
        << "the notice (" << *over << ") is not centred on the sessions window (" << *under << ")";
    EXPECT_TRUE(StackedAbove(desktop(), *notice, window)) << "the notice is behind the sessions window";
    EXPECT_TRUE(app->Quit());
}

// The keyboard alone, as a user who uses no pointer works: a notice of the
// start takes the keyboard and Return answers it; a group launched from the
// list with Return whose second session cannot be launched tells so in a
// notice in front of the Terminal window the launch brought up, and Escape
// answers it; Tab reaches the drawn buttons and Space presses them: New, the
// editor filled in through its labels' mnemonics, Save with Return, Edit,
// Launch, Delete and its confirmation. Only xdotool's keys (and the window
// manager's activation, as Alt+Tab would) drive it.
TEST_F(DesktopTest, TheKeyboardAloneAnswersNoticesAndCreatesEditsLaunchesAndDeletesASession) {
    const auto member = [](const char* label, const char* protocol, const char* key, const char* value) {
        return fw::Variant(Rec({{"SessionLabel", label},
                                {"Protocol", protocol},
                                {key, value},
                                {"Groups", fw::Variant(Rec({{"0", "1"}}))}}));
    };
    const auto previous =
        Rec({{"ShortcutListWindowX", kWindowX},
             {"ShortcutListWindowY", kWindowY},
             {"ShortcutListWindowW", kWindowW},
             {"ShortcutListWindowH", kWindowH},
             {"nowarn", true},
             {"AllSessionsExpanded", false},
             {"Groups", fw::Variant(Rec({{"0", fw::Variant(Rec({{"Label", "Pair"}, {"Expanded", true}}))}}))},
             {"Sessions", fw::Variant(Rec({{"1000", member("A good", "Custom Command", "CustomCommand",
                                                           "echo GOOD$((6*7))")},
                                           {"1001", member("B bad", "SSH", "Address", "bad\x01host")}}))}});
    fw::WritePropertyListFile(home().Preferences().string() + ".bak", *previous, 0600);
    std::ofstream(home().Preferences()) << "<plist><dict><key>damaged";
    std::string window;
    auto app = Start(window, false);
    ASSERT_FALSE(window.empty());
    const auto active = [&] { return ActiveWindow(desktop()); };

    // ---- the notice of the start has the keyboard: Return answers it ----
    Step("the keyboard: the notice of the start answered with Return");
    std::optional<std::string> notice;
    ASSERT_TRUE(WaitFor([&] { return (notice = WindowNamed(desktop(), "Marquell")).has_value(); }, 20000))
        << "no notice of the damaged preferences file";
    EXPECT_TRUE(WaitFor([&] { return active() == *notice; }, 10000)) << "the notice does not have the keyboard";
    Drawn();
    Shot(x, "kb-01-start-notice.png");
    Keys(desktop(), {"Return"});
    EXPECT_TRUE(WaitFor([&] { return !WindowNamed(desktop(), "Marquell").has_value(); }, 10000))
        << "Return did not answer the notice";
    EXPECT_TRUE(WaitFor([&] { return active() == window; }, 10000)) << "the sessions window did not get the keyboard back";
    ASSERT_TRUE(app->Running()) << "the application " << app->Ending();

    // ---- the group launched with Return: the notice of its bad session comes in front of the Terminal ----
    Step("the keyboard: the group launched, its notice answered with Escape");
    Drawn();
    Keys(desktop(), {"Home", "Down"});  // "All Sessions", then "Pair"
    Drawn();
    Shot(x, "kb-02-group-selected.png");
    Keys(desktop(), {"Return"});
    auto terminal = TerminalOf(home());
    EXPECT_TRUE(WaitFor([&] { return AnyTabShows(terminal, "GOOD42"); }, 30000))
        << "the group's good session did not open";
    ASSERT_TRUE(WaitFor([&] { return (notice = WindowNamed(desktop(), "Marquell")).has_value(); }, 20000))
        << "no notice of the session that cannot be launched";
    EXPECT_TRUE(WaitFor([&] { return app->Said("\"B bad\" was not opened"); }, 5000));
    EXPECT_TRUE(WaitFor([&] { return active() == *notice; }, 10000)) << "the launch's notice does not have the keyboard";
    Drawn();
    Shot(x, "kb-03-launch-notice.png");
    for (const auto& id : desktop().Xdotool({"search", "--onlyvisible", "--name", "."})) {
        const auto g = GeometryOf(desktop(), id);
        if (id == *notice || id == window || !g || g->height < 100 || g->width < 100) continue;
        EXPECT_TRUE(StackedAbove(desktop(), *notice, id)) << "the notice is behind the window " << id;
    }
    Keys(desktop(), {"Escape"});
    EXPECT_TRUE(WaitFor([&] { return !WindowNamed(desktop(), "Marquell").has_value(); }, 10000))
        << "Escape did not answer the notice";
    ASSERT_TRUE(app->Running()) << "the application " << app->Ending();

    // ---- New by Tab and Space; the editor filled in through its mnemonics; Save with Return ----
    Step("the keyboard: New, the editor filled in, Save");
    ASSERT_TRUE(Activate(desktop(), window));
    Drawn();
    // From the list: Launch (the group is selected), then New (Edit, Clone
    // and Delete are disabled for a group).
    Keys(desktop(), {"Tab", "Tab"});
    Drawn();
    Shot(x, "kb-04-new-focused.png");
    Keys(desktop(), {"space"});
    std::optional<std::string> editor;
    ASSERT_TRUE(WaitFor([&] { return (editor = WindowNamed(desktop(), "Editing Untitled")).has_value(); }, 10000))
        << "Space on the New button did not open the editor";
    EXPECT_TRUE(WaitFor([&] { return active() == *editor; }, 10000)) << "the editor does not have the keyboard";
    Drawn();
    Keys(desktop(), {"ctrl+a"});
    Type(desktop(), "Keyed");
    Keys(desktop(), {"alt+p"});  // "Session Type:"
    Type(desktop(), "C");        // "Custom Command"
    Drawn();
    Keys(desktop(), {"alt+c"});  // "Command:"
    Type(desktop(), "echo KEYED$((6*7))");
    Keys(desktop(), {"alt+s"});  // back to "Shortcut name:"
    Drawn();
    Shot(x, "kb-05-editor-filled.png");
    Keys(desktop(), {"Return"});
    std::optional<std::string> key;
    EXPECT_TRUE(WaitFor([&] { return (key = StoredSession(home(), "Keyed")).has_value(); }, 10000))
        << "Return did not save the new session";
    ASSERT_TRUE(key);
    const auto stored = Table(home().ReadPreferences(), "Sessions")->Value(*key).AsObject<fw::Dictionary>();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Value("Protocol").ToString(), "Custom Command");
    EXPECT_EQ(stored->Value("CustomCommand").ToString(), "echo KEYED$((6*7))");

    // ---- Edit (Shift+Tab from New to Edit), renamed, saved ----
    Step("the keyboard: Edit, renamed, Save");
    EXPECT_TRUE(WaitFor([&] { return active() == window; }, 10000)) << "the sessions window did not get the keyboard back";
    Drawn();
    Keys(desktop(), {"shift+Tab", "shift+Tab", "shift+Tab"});  // Delete, Clone, Edit
    Drawn();
    Shot(x, "kb-06-edit-focused.png");
    Keys(desktop(), {"space"});
    ASSERT_TRUE(WaitFor([&] { return (editor = WindowNamed(desktop(), "Editing Keyed")).has_value(); }, 10000))
        << "Space on the Edit button did not open the editor";
    EXPECT_TRUE(WaitFor([&] { return active() == *editor; }, 10000)) << "the editor does not have the keyboard";
    Drawn();
    Keys(desktop(), {"ctrl+a"});
    Type(desktop(), "Keyed Two");
    Keys(desktop(), {"Return"});
    EXPECT_TRUE(WaitFor([&] { return StoredSession(home(), "Keyed Two").has_value(); }, 10000))
        << "the renamed session was not saved";

    // ---- Launch (Shift+Tab from Edit) ----
    Step("the keyboard: Launch");
    EXPECT_TRUE(WaitFor([&] { return active() == window; }, 10000)) << "the sessions window did not get the keyboard back";
    Drawn();
    Keys(desktop(), {"shift+Tab"});
    Drawn();
    Shot(x, "kb-07-launch-focused.png");
    Keys(desktop(), {"space"});
    EXPECT_TRUE(WaitFor([&] { return AnyTabShows(terminal, "KEYED42"); }, 30000))
        << "Space on the Launch button did not launch the session";
    Drawn();
    Shot(x, "kb-08-launched.png");

    // ---- Delete (Tab from Launch to Delete), confirmed with Return ----
    Step("the keyboard: Delete, confirmed");
    ASSERT_TRUE(Activate(desktop(), window));
    Drawn();
    Keys(desktop(), {"Tab", "Tab", "Tab"});  // Edit, Clone, Delete
    Drawn();
    Shot(x, "kb-09-delete-focused.png");
    Keys(desktop(), {"space"});
    Drawn();
    Shot(x, "kb-10-delete-confirm.png");
    Keys(desktop(), {"Return"});
    EXPECT_TRUE(WaitFor([&] { return !StoredSession(home(), "Keyed Two").has_value(); }, 10000))
        << "the session was not deleted";
    Drawn();
    Shot(x, "kb-11-deleted.png");
    ASSERT_TRUE(app->Running()) << "the application " << app->Ending();
    EXPECT_TRUE(app->Quit());
}

// The keyboard alone, through the rest of the windows: after a recovery the
// notice of the start comes first, in front, and Return answers it; then
// the offer to install telnet (where telnet is missing) comes in front and
// Return on its focused "Not Now" answers it; "-" and "+" (the main keys
// and the keypad's) close and open the focused group in the sessions list;
// Tab walks the session editor top to bottom and left to right, the
// forwarding list in its place; File > New opens by its mnemonics; in the
// group editor (Ctrl+Tab leaves its list) and the preferences window each
// Tab stop shows that it has the focus. What has the focus is read over the
// AT-SPI bus (tests/app/e2e/atspi_focus.py); the keys are xdotool's alone.
TEST_F(DesktopTest, TheKeyboardAloneAnswersTheStartOpensGroupsAndTabsThroughEveryWindow) {
    if (!PyatspiInstalled())
        GTEST_SKIP() << "python3-pyatspi is not installed (scripts/deps.sh installs it): the focus is not read";
    const auto member = [](const char* label) {
        return fw::Variant(Rec({{"SessionLabel", label},
                                {"Protocol", "SSH"},
                                {"Address", std::string(label) + ".example.org"},
                                {"Groups", fw::Variant(Rec({{"0", "1"}}))}}));
    };
    const auto previous = Rec({{"ShortcutListWindowX", kWindowX},
                               {"ShortcutListWindowY", kWindowY},
                               {"ShortcutListWindowW", kWindowW},
                               {"ShortcutListWindowH", kWindowH},
                               {"AllSessionsExpanded", false},
                               {"Groups", fw::Variant(Rec({{"0", fw::Variant(Rec({{"Label", "Servers"}, {"Expanded", true}}))}}))},
                               {"Sessions", fw::Variant(Rec({{"1000", member("db")}, {"1001", member("web")}}))}});
    fw::WritePropertyListFile(home().Preferences().string() + ".bak", *previous, 0600);
    std::ofstream(home().Preferences()) << "<plist><dict><key>damaged";
    home().desktop.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    std::string window;
    auto app = Start(window, false);
    home().desktop.remove("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    ASSERT_FALSE(window.empty());
    const auto active = [&] {
        const auto ids = desktop().Xdotool({"getactivewindow"});
        return ids.empty() ? std::string() : ids.front();
    };
    const bool offered = !Installed("telnet");

    Step("the keyboard: the notice of the start, then the telnet offer");
    std::optional<std::string> notice;
    ASSERT_TRUE(WaitFor([&] { return (notice = WindowNamed(desktop(), "Marquell")).has_value(); }, 20000))
        << "no notice of the damaged preferences file";
    EXPECT_TRUE(WaitFor([&] { return active() == *notice; }, 10000)) << "the notice does not have the keyboard";
    Drawn();
    Shot(x, "kb-20-start-notice-first.png");
    EXPECT_FALSE(WindowNamed(desktop(), "Install Telnet?")) << "the telnet offer came before the notice was answered";
    Keys(desktop(), {"Return"});
    EXPECT_TRUE(WaitFor([&] { return !WindowNamed(desktop(), "Marquell").has_value(); }, 10000))
        << "Return did not answer the notice";
    if (offered) {
        std::optional<std::string> offer;
        ASSERT_TRUE(WaitFor([&] { return (offer = WindowNamed(desktop(), "Install Telnet?")).has_value(); }, 20000))
            << "the telnet offer did not come after the notice";
        EXPECT_TRUE(WaitFor([&] { return active() == *offer; }, 10000)) << "the telnet offer does not have the keyboard";
        Drawn();
        Shot(x, "kb-21-telnet-offer-after.png");
        Keys(desktop(), {"Return"});  // on "Not Now", its first stop
        EXPECT_TRUE(WaitFor([&] { return !WindowNamed(desktop(), "Install Telnet?").has_value(); }, 10000))
            << "Return on \"Not Now\" did not answer the offer";
    }
    ASSERT_TRUE(app->Running()) << "the application " << app->Ending();
    EXPECT_TRUE(WaitFor([&] { return active() == window; }, 10000)) << "the sessions window did not get the keyboard";

    const auto focusAfter = [&](const QStringList& keys, bool shots = false) { return FocusAfter(keys, shots); };
    const auto walk = [&] {
        return RunProgram(kPython, {QString(MARQUELL_SOURCE_DIR) + "/tests/app/e2e/atspi_walk.py", "Marquell", "20"},
                          desktop().Environment(), {}, 60000)
            .out;
    };

    Step("the keyboard: - and + close and open the focused group");
    Keys(desktop(), {"Home", "Down"});  // "All Sessions", then "Servers"
    struct Toggle {
        const char* key;
        bool open;
    };
    for (const Toggle& t : {Toggle{"minus", false}, Toggle{"KP_Add", true}, Toggle{"KP_Subtract", false},
                            Toggle{"plus", true}}) {
        Keys(desktop(), {t.key});
        const std::string shown = t.open ? "  table cell: Servers [expandable expanded selected focused]\n  table cell: db\n"
                                         : "  table cell: Servers [expandable selected focused]\n";
        std::string read;
        EXPECT_TRUE(WaitFor([&] { return Shows(read = walk(), shown) && Shows(read, "  table cell: db\n") == t.open; },
                            20000))
            << t.key << " did not " << (t.open ? "open" : "close") << " the group:\n"
            << read;
    }
    Drawn();
    Shot(x, "kb-22-group-opened-by-plus.png");

    Step("the keyboard: Tab through the session editor");
    Keys(desktop(), {"Down", "Down", "Tab", "Tab", "space"});  // "web", Launch, Edit
    std::optional<std::string> editor;
    ASSERT_TRUE(WaitFor([&] { return (editor = WindowNamed(desktop(), "Editing web")).has_value(); }, 20000))
        << "the editor of \"web\" did not open";
    EXPECT_TRUE(WaitFor([&] { return active() == *editor; }, 10000));
    Drawn();
    QStringList tabs;
    for (int i = 0; i < 20; ++i) tabs << "Tab";
    EXPECT_EQ(focusAfter(tabs),
              (std::vector<std::string>{
                  "start text: Shortcut name:", "Tab combo box: Groups:", "Tab combo box: Terminal Settings:",
                  "Tab combo box: Session Type:", "Tab check box: Bring Terminal to Front", "Tab text: X:",
                  "Tab text: Y:", "Tab text: W:", "Tab text: H:", "Tab push button: Select", "Tab text: Login name:",
                  "Tab text: Server Address:", "Tab text: Port:", "Tab check box: Password: Use Keychain",
                  "Tab push button: Set Password", "Tab table: Port Forwarding", "Tab push button: Add Port Forwarding",
                  "Tab push button: Remove Port Forwarding", "Tab push button: Cancel", "Tab push button: Save",
                  "Tab text: Shortcut name:"}));
    Keys(desktop(), {"Escape"});
    EXPECT_TRUE(WaitFor([&] { return !WindowNamed(desktop(), "Editing web").has_value(); }, 10000));

    Step("the keyboard: File > New by its mnemonics");
    ASSERT_TRUE(Activate(desktop(), window));
    Keys(desktop(), {"alt+f", "n"});
    EXPECT_TRUE(WaitFor([&] { return WindowNamed(desktop(), "Editing Untitled").has_value(); }, 20000))
        << "Alt+F, N did not open a new session's editor";
    Keys(desktop(), {"Escape"});
    EXPECT_TRUE(WaitFor([&] { return !WindowNamed(desktop(), "Editing Untitled").has_value(); }, 10000));

    // Each stop's place differs on the screen between the moment it has the
    // focus and the next stop's: the focus shows.
    const auto everyStopShowsItsFocus = [&](const std::string& title, const QStringList& keys, const char* shot) {
        SCOPED_TRACE(title);
        std::vector<std::pair<std::string, QImage>> stops;
        std::vector<std::string> start = focusAfter({}, true);
        Drawn();
        stops.emplace_back(start.empty() ? "" : start.front(), testing_support::ScreenPicture(x));
        for (const QString& key : keys) {
            Keys(desktop(), {key});
            Drawn();
            const std::vector<std::string> now = focusAfter({}, true);
            stops.emplace_back(now.empty() ? "" : now.front(), testing_support::ScreenPicture(x));
        }
        Shot(x, shot);
        for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
            const QRegularExpressionMatch place =
                QRegularExpression("@(-?\\d+),(-?\\d+),(\\d+),(\\d+)$").match(QString::fromStdString(stops[i].first));
            ASSERT_TRUE(place.hasMatch()) << "stop " << i << " has no place: " << stops[i].first;
            const QRect area(place.captured(1).toInt() - 3, place.captured(2).toInt() - 3, place.captured(3).toInt() + 6,
                             place.captured(4).toInt() + 6);
            if (stops[i].first == stops[i + 1].first) continue;
            EXPECT_NE(stops[i].second.copy(area), stops[i + 1].second.copy(area))
                << "stop " << i << " (" << stops[i].first << ") does not show that it has the focus";
        }
    };

    Step("the keyboard: the group editor's stops");
    ASSERT_TRUE(Activate(desktop(), window));
    Keys(desktop(), {"ctrl+2"});
    std::optional<std::string> groups;
    ASSERT_TRUE(WaitFor([&] { return (groups = WindowNamed(desktop(), "Groups")).has_value(); }, 20000));
    EXPECT_TRUE(WaitFor([&] { return active() == *groups; }, 10000));
    Drawn();
    // The list, then (Ctrl+Tab) "+", "-", Cancel, Save and the list again.
    everyStopShowsItsFocus("Groups", {"ctrl+Tab", "Tab", "Tab", "Tab", "Tab"}, "kb-23-group-editor-stops.png");
    Keys(desktop(), {"Escape"});
    EXPECT_TRUE(WaitFor([&] { return !WindowNamed(desktop(), "Groups").has_value(); }, 10000));

    Step("the keyboard: the preferences window's stops");
    ASSERT_TRUE(Activate(desktop(), window));
    Keys(desktop(), {"ctrl+comma"});
    std::optional<std::string> preferences;
    ASSERT_TRUE(WaitFor([&] { return (preferences = WindowNamed(desktop(), "Preferences")).has_value(); }, 20000));
    Drawn();
    EXPECT_EQ(focusAfter({"Tab", "Tab", "Tab", "Tab", "Tab"}),
              (std::vector<std::string>{"start push button: OK", "Tab check box: Show Global Marquell Menu",
                                        "Tab check box: Stripe List Background", "Tab push button: Default Values",
                                        "Tab push button: Cancel", "Tab push button: OK"}));
    everyStopShowsItsFocus("Preferences", {"Tab", "Tab", "Tab", "Tab", "Tab"}, "kb-24-preferences-stops.png");
    Keys(desktop(), {"Escape"});
    ASSERT_TRUE(app->Running()) << "the application " << app->Ending();
    EXPECT_TRUE(app->Quit());
}

// The keys of the sessions list, the password window and the session editor
// through real X input (xdotool), each step read back over the AT-SPI bus
// (tests/app/e2e/atspi_walk.py, atspi_focus.py) or from the window's title:
// Page Down and Page Up move the selection a page as they scroll; a Delete of
// three selected sessions cancelled with Escape leaves the three selected;
// the password window's Tab goes from the field to its buttons as they stand
// (Cancel, then Save); the editor of a new session is titled with the name
// as it is typed.
TEST_F(DesktopTest, TheKeysOfTheListThePasswordWindowAndTheEditorActThroughRealInput) {
    if (!PyatspiInstalled())
        GTEST_SKIP() << "python3-pyatspi is not installed (scripts/deps.sh installs it): the list is not read";
    fw::DictionaryRef sessions = std::make_shared<fw::Dictionary>();
    for (int i = 0; i < 40; ++i) {
        const std::string label = (i < 10 ? "s0" : "s") + std::to_string(i);
        sessions->Set(fw::Variant(std::to_string(1000 + i)),
                      fw::Variant(Rec({{"SessionLabel", label},
                                       {"Protocol", "SSH"},
                                       {"Address", label + ".example.org"},
                                       {"Login", "kb"},
                                       {"Groups", fw::Variant(Rec({{"0", "1"}}))}})));
    }
    home().Write(*Rec({{"ShortcutListWindowX", kWindowX},
                       {"ShortcutListWindowY", kWindowY},
                       {"ShortcutListWindowW", kWindowW},
                       {"ShortcutListWindowH", kWindowH},
                       {"nowarn", true},
                       {"AllSessionsExpanded", false},
                       {"Groups", fw::Variant(Rec({{"0", fw::Variant(Rec({{"Label", "Servers"}, {"Expanded", "True"}}))}}))},
                       {"Sessions", fw::Variant(sessions)}}));
    home().desktop.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    home().desktop.insert("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");  // see StartReadable
    std::string window;
    auto app = Start(window, false);
    home().desktop.remove("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    home().desktop.remove("ASAN_OPTIONS");
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Activate(desktop(), window));

    const auto walk = [&] {
        return RunProgram(kPython, {QString(MARQUELL_SOURCE_DIR) + "/tests/app/e2e/atspi_walk.py", "Marquell", "20"},
                          desktop().Environment(), {}, 60000)
            .out;
    };
    // The rows of the list whose states hold `state`, by their names.
    const auto rowsThat = [](const std::string& read, const std::string& state) {
        std::vector<std::string> rows;
        for (const std::string& line : Lines(read)) {
            const std::string cell = "  table cell: ";
            if (line.rfind(cell, 0) != 0) continue;
            const std::size_t states = line.find(" [");
            if (states == std::string::npos || line.find(state, states) == std::string::npos) continue;
            rows.push_back(line.substr(cell.size(), states - cell.size()));
        }
        return rows;
    };
    const auto focusAfter = [&](const QStringList& keys) { return FocusAfter(keys); };
    const auto titled = [&](const std::string& title) { return WindowNamed(desktop(), title); };
    std::string pageRow;  // the row Page Down went to
    struct KeyStep {
        const char* name;
        QStringList keys;
        // Whether the step's outcome holds; what was read, for the message.
        std::function<bool(std::string&)> holds;
    };
    const std::vector<KeyStep> steps = {
        {"Home selects the first row", {"Home"},
         [&](std::string& read) { return rowsThat(read = walk(), "selected") == std::vector<std::string>{"All Sessions"}; }},
        {"Page Down selects the row a page down", {"Page_Down"},
         [&](std::string& read) {
             const auto selected = rowsThat(read = walk(), "selected focused");
             if (selected.size() != 1 || selected.front() == "All Sessions" || selected.front() == "Servers") return false;
             pageRow = selected.front();
             return rowsThat(read, "selected") == selected;
         }},
        {"Page Up selects the first row again", {"Page_Up"},
         [&](std::string& read) {
             return rowsThat(read = walk(), "selected focused") == std::vector<std::string>{"All Sessions"} &&
                    rowsThat(read, "selected").size() == 1;
         }},
        {"three sessions selected", {"Down", "Down", "shift+Down", "shift+Down"},
         [&](std::string& read) {
             return rowsThat(read = walk(), "selected") == std::vector<std::string>{"s00", "s01", "s02"};
         }},
        {"Ctrl+BackSpace asks to delete them", {"ctrl+BackSpace"},
         [&](std::string& read) {
             // The question, a sheet of the sessions window, takes the keyboard.
             const std::string active = ActiveWindow(desktop());
             read = "the keyboard is in " + active;
             return !active.empty() && active != window;
         }},
        {"Escape cancels, the three stay selected", {"Escape"},
         [&](std::string& read) {
             return ActiveWindow(desktop()) == window &&
                    rowsThat(read = walk(), "selected") == std::vector<std::string>{"s00", "s01", "s02"};
         }},
        {"the editor of s00 opens", {"Home", "Down", "Down", "Tab", "Tab", "space"},  // s00, Launch, Edit
         [&](std::string& read) {
             const auto editor = WindowNamed(desktop(), "Editing s00");
             read = editor ? "open" : "not open";
             return editor.has_value() && ActiveWindow(desktop()) == *editor;
         }},
        {"Set Password opens the password window", {},
         [&](std::string& read) {
             QStringList tabs;
             for (int i = 0; i < 14; ++i) tabs << "Tab";
             const auto stops = focusAfter(tabs);
             read = stops.empty() ? "" : stops.back();
             if (stops.empty() || stops.back() != "Tab push button: Set Password") return false;
             Keys(desktop(), {"space"});
             return WaitFor([&] { return titled("Password").has_value(); }, 10000);
         }},
        {"Tab in the password window: the field, Cancel, Save", {},
         [&](std::string& read) {
             const auto stops = focusAfter({"Tab", "Tab", "Tab"});
             for (const auto& stop : stops) read += stop + "\n";
             return stops.size() == 4 && stops[0].find("Password:") != std::string::npos &&
                    stops[1] == "Tab push button: Cancel" && stops[2] == "Tab push button: Save" &&
                    stops[3].find("Password:") != std::string::npos;
         }},
        {"Escape closes the password window and the editor", {"Escape", "Escape"},
         [&](std::string& read) {
             read = "still open";
             return WaitFor([&] { return !titled("Password").has_value() &&
                                         !WindowNamed(desktop(), "Editing s00").has_value(); },
                            10000);
         }},
        {"Ctrl+N opens a new session's editor", {"ctrl+n"},
         [&](std::string& read) {
             const auto editor = WindowNamed(desktop(), "Editing Untitled");
             read = editor ? "open" : "not open";
             return editor.has_value() && ActiveWindow(desktop()) == *editor;
         }},
        {"the title follows the typed name", {"ctrl+a", "k", "b", "space", "l", "o", "c", "a", "l"},
         [&](std::string& read) {
             const auto editor = WindowNamed(desktop(), "Editing kb local*") ? WindowNamed(desktop(), "Editing kb local*")
                                                                               : WindowNamed(desktop(), "Editing kb local");
             read = editor ? "titled" : "not titled";
             return editor.has_value() && !WindowNamed(desktop(), "Editing Untitled").has_value();
         }},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const KeyStep& step = steps[i];
        Step(std::string("the keys: ") + step.name);
        if (!step.keys.isEmpty()) Keys(desktop(), step.keys);
        std::string read;
        const bool held = WaitFor([&] { return step.holds(read); }, 20000);
        Drawn();
        Shot(x, "keys-" + std::to_string(i) + ".png");
        ASSERT_TRUE(held) << step.name << ":\n" << read;
    }
    EXPECT_NE(pageRow, "s00") << "Page Down went one row";
    Keys(desktop(), {"Escape"});
    EXPECT_TRUE(WaitFor([&] { return !WindowNamed(desktop(), "Editing kb local").has_value() &&
                                     !WindowNamed(desktop(), "Editing kb local*").has_value(); },
                        10000));
    ASSERT_TRUE(app->Running()) << "the application " << app->Ending();
    EXPECT_TRUE(app->Quit());
}

// Whether most of `area` of `screen` shows a menu's background (the panel's
// menus are near white, the desktop behind them black).
bool MenuDrawnIn(const QImage& screen, const QRect& area) {
    if (screen.isNull()) return false;
    int light = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) light += qGray(screen.pixel(x, y)) > 200 ? 1 : 0;
    }
    return light * 3 > area.width() * area.height() * 2;
}

// How often `text` occurs in `within`.
std::size_t Occurrences(const std::string& within, const std::string& text) {
    std::size_t count = 0;
    for (auto at = within.find(text); at != std::string::npos; at = within.find(text, at + text.size())) ++count;
    return count;
}

// The bytes a program sends on the desktop's bus from now on, as dbus-monitor
// captures them (its capture file grows by each message and a 16-byte header).
class BusTraffic {
public:
    BusTraffic(const Desktop& desktop, const QString& sender, const fs::path& file)
        : file_(file),
          monitor_("sh", {"-c", "exec dbus-monitor --session --pcap \"sender='" + sender + "'\" > '" +
                                    QString::fromStdString(file.string()) + "'"},
                   desktop.Environment()) {
        // The capture's own header is written once the monitor watches.
        EXPECT_TRUE(WaitFor([&] { return Size() >= 24; }, 10000)) << "dbus-monitor did not start";
        mark_ = Size();
    }
    // Waits until nothing more is sent for `stillMs`; whether that came
    // within `ms`.
    bool WaitQuiet(int stillMs, int ms) {
        auto last = Size();
        auto since = std::chrono::steady_clock::now();
        return WaitFor(
            [&] {
                const auto now = Size();
                if (now != last) {
                    last = now;
                    since = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(stillMs);
            },
            ms);
    }
    // The bytes captured since the last call (or the start).
    std::uintmax_t Since() {
        const auto now = Size();
        const auto sent = now - mark_;
        mark_ = now;
        return sent;
    }

private:
    std::uintmax_t Size() const {
        std::error_code error;
        const auto size = fs::file_size(file_, error);
        return error ? 0 : size;
    }
    fs::path file_;
    Background monitor_;
    std::uintmax_t mark_ = 0;
};

TEST_F(DesktopTest, TheTrayMenuOfAThousandSessionsIsSentAsTheUserOpensIt) {
    // 1,000 sessions in 20 groups of 50.
    constexpr int kSessions = 1000, kGroups = 20;
    auto sessions = Rec({});
    auto groups = Rec({});
    for (int g = 0; g < kGroups; ++g) {
        groups->Set(std::to_string(g), fw::Variant(Rec({{"Label", "Group " + std::to_string(g)}, {"Expanded", false}})));
    }
    for (int i = 0; i < kSessions; ++i) {
        sessions->Set(std::to_string(1000 + i),
                      fw::Variant(Rec({{"SessionLabel", "Session " + std::to_string(i)},
                                       {"Protocol", "Custom Command"},
                                       {"CustomCommand", "true"},
                                       {"Groups", fw::Variant(Rec({{std::to_string(i % kGroups), "1"}}))}})));
    }
    home().Write(*Rec({{"ShortcutListWindowX", kWindowX}, {"ShortcutListWindowY", kWindowY},
                       {"ShortcutListWindowW", kWindowW}, {"ShortcutListWindowH", kWindowH},
                       {"AllSessionsExpanded", false}, {"Groups", fw::Variant(groups)},
                       {"Sessions", fw::Variant(sessions)}}));
    std::string window;
    auto app = Start(window);
    ASSERT_FALSE(window.empty());
    Step("a thousand sessions: the tray menu opens");
    const auto trayItem = ShownTrayItem();
    ASSERT_TRUE(trayItem);
    // What the panel reads when the item registers: the groups, not their sessions.
    const std::string closed = TrayMenuLayout();
    std::fprintf(stderr, "the closed tray menu: %zu bytes printed\n", closed.size());
    EXPECT_EQ(Occurrences(closed, "\"Session "), 0u);
    EXPECT_EQ(Occurrences(closed, "\"Group "), static_cast<std::size_t>(kGroups));
    BusTraffic sent(desktop(), TrayMenuPath().first, home().Root() / "sent.pcap");

    using Clock = std::chrono::steady_clock;
    auto started = Clock::now();
    ASSERT_TRUE(ClickTrayItem(*trayItem)) << "no menu came up under the tray item";
    const auto opening = sent.Since();
    std::fprintf(stderr, "the tray menu showed after %.2f s; %ju bytes sent to the panel\n",
                 std::chrono::duration<double>(Clock::now() - started).count(), opening);
    EXPECT_LT(opening, 64u * 1024) << "opening the menu sent more than its groups";
    Drawn();
    Shot(x, "20-thousand-tray-menu.png");

    // "All Sessions" (below two items and a separator), then the first group.
    // Presses `keys` (none: the submenu of the item just selected opens by
    // itself after the panel's delay); once the application has sent at
    // least `sessionsSent` session items, saves the screen as `shot`.
    //
    // The panel (xfce4-panel 4.18, libdbusmenu-gtk) opens a submenu at the
    // size it has then and keeps that size: items it has not read within
    // its opening delay (about 0.2 s after the item is selected) are not
    // drawn until the submenu is opened again. It reads the whole menu at
    // each change, so how soon it has read a submenu depends on the machine
    // and on what else the menu holds; whether the submenu was drawn with its
    // items is printed, not asserted.
    const auto open = [&](const std::string& shot, std::size_t sessionsSent, const QStringList& keys) {
        started = Clock::now();
        if (!keys.isEmpty()) Keys(desktop(), keys);
        // The submenu opens beside the menu, which is narrower than 215
        // pixels; more than a screen of items, it runs down the screen, below
        // the sessions window too. (The menu is not read meanwhile: the
        // application serves the panel alone, as it does for a user.)
        const QRect beside(220, kWindowY + kWindowH + 20, 100, 150);
        std::string layout;
        EXPECT_TRUE(WaitFor([&] { return Occurrences(layout = TrayMenuLayout(), "\"Session ") >= sessionsSent; },
                            20000))
            << shot << ": " << Occurrences(layout, "\"Session ") << " session items sent";
        // Asked for its items, the panel has selected the item: the submenu
        // opens within its delay, with what the panel had read by then, and
        // draws nothing more later (so a long wait for the items is no use).
        const bool drawn = WaitFor([&] { return MenuDrawnIn(testing_support::ScreenPicture(x), beside); }, 1500);
        Drawn();
        std::fprintf(stderr, "%s: sent after %.2f s; the panel drew its items: %s\n", shot.c_str(),
                     std::chrono::duration<double>(Clock::now() - started).count(), drawn ? "yes" : "no");
        Shot(x, shot);
    };
    const auto key = [&](const char* name) {
        Keys(desktop(), {name});
        Drawn();
    };
    for (int i = 0; i < 3; ++i) key("Down");
    open("21-thousand-all-sessions.png", kSessions, {"Right"});
    key("Left");
    // The group, selected, opens by itself as the pointer resting on it
    // opens it.
    Keys(desktop(), {"Down"});
    open("22-thousand-group.png", kSessions / kGroups, {});
    // "All Sessions", closed, was emptied: what the panel reads at each
    // change is the menu and the open group.
    EXPECT_TRUE(WaitFor([&] { return Occurrences(TrayMenuLayout(), "\"Session ") == kSessions / kGroups; }, 10000))
        << "the closed submenu's sessions are still sent";
    // Emptied, "All Sessions" still opens, and is sent again.
    open("23-thousand-all-sessions-again.png", kSessions, {"Up"});
    Keys(desktop(), {"Escape"});
    // Closed, the menu's place shows the bare desktop (black) again.
    const bool gone = WaitFor(
        [&] {
            const QImage now = testing_support::ScreenPicture(x);
            return !now.isNull() && qGray(now.pixel(20, kPanelHeight + 20)) < 60;
        },
        10000);
    Shot(x, "24-thousand-closed.png");
    EXPECT_TRUE(gone) << "the tray menu did not close";
    // Closed, its submenus are emptied and the panel reads the menu again.
    EXPECT_TRUE(WaitFor([&] { return Occurrences(TrayMenuLayout(), "\"Session ") == 0; }, 10000))
        << "the closed menu's sessions are still sent";
    EXPECT_TRUE(sent.WaitQuiet(1000, 20000)) << "the application keeps sending to the panel";
    sent.Since();

    Step("a thousand sessions: the focus goes and comes back");
    for (int i = 0; i < 3; ++i) {
        desktop().Xdotool({"mousemove", "900", "700"});
        desktop().Xdotool({"click", "1"});
        EXPECT_TRUE(WaitFor([&] { return desktop().Xdotool({"getactivewindow"}) != std::vector<std::string>{window}; },
                            5000));
        EXPECT_TRUE(Activate(desktop(), window));
    }
    // Served after the focus changes: the menu's path, asked of the application.
    TrayMenuPath();
    const auto refocused = sent.Since();
    std::fprintf(stderr, "three focus changes: %ju bytes sent\n", refocused);
    EXPECT_LT(refocused, 4096u) << "the focus changes sent the menu again though nothing changed";
    EXPECT_TRUE(app->Quit());
}

TEST_F(DesktopTest, AnSshSessionWithAKeyringPasswordLogsInByItself) {
    Step("the SSH server starts");
    SshServer server(home().Root() / "ssh", desktop().Environment());
    if (!server.Problem().empty()) GTEST_SKIP() << server.Problem();
    // The password in the keyring, where the session editor's "Set" puts it.
    const auto stored = RunProgram("secret-tool",
                            {"store", "--label=Marquell session password", "xdg:schema", "org.marquell.SessionPassword",
                             "server", "127.0.0.1", "account", kSshUser, "protocol", "ssh ", "port", "22"},
                            desktop().Environment(), QByteArray::fromStdString(server.Password()));
    ASSERT_EQ(stored.code, 0) << "the password could not be put into the keyring";
    // The Terminal's login shell reads the home's profile: its `ssh` comes first.
    std::ofstream(home().Root() / ".profile") << "PATH='" << server.Bin().string() << "':$PATH\nexport PATH\n";
    WriteOneSession(Rec({{"SessionLabel", "Keyring SSH"},
                         {"Protocol", "SSH"},
                         {"Address", "127.0.0.1"},
                         {"Port", std::to_string(server.Port())},
                         {"Login", kSshUser},
                         {"AutoPassword", true}}));
    std::string window;
    auto app = Start(window);
    ASSERT_FALSE(window.empty());
    Step("the SSH session logs in");
    ASSERT_TRUE(LaunchTheOnlySession(window));
    auto terminal = TerminalOf(home());
    std::string seen;
    EXPECT_TRUE(AnyTabShows(terminal, std::string("LOGGED-IN-AS-") + kSshUser, seen))
        << "the session did not log in; its tab shows: " << seen;
    Drawn();
    Shot(x, "12-ssh-logged-in.png");
    terminal.Quit();
    EXPECT_TRUE(app->Quit());
}

// ---- a locked keyring ----

// A session whose password is in a locked keyring: the keyring daemon's
// prompt (gcr's) asks for the keyring's password, and while it is up the
// sessions window redraws at a new size and the application serves its tray
// menu to the panel. A cancelled prompt opens the session without the
// password, with a notice; the application quits while the prompt is up; an
// unlocked keyring has the password typed.
TEST_F(DesktopTest, ALockedKeyringAsksWhileTheApplicationAnswers) {
    if (!fs::exists("/usr/libexec/gcr-prompter")) GTEST_SKIP() << "no keyring prompter (gcr-prompter, package gcr)";
    const auto stored = RunProgram("secret-tool",
                                   {"store", "--label=Marquell session password", "xdg:schema",
                                    "org.marquell.SessionPassword", "server", "locked.test", "account", "joe",
                                    "protocol", "", "port", "0"},
                                   desktop().Environment(), "locked-keyring-pw");
    ASSERT_EQ(stored.code, 0) << "the password could not be put into the keyring";
    const fs::path program = home().Root() / "fake-login.sh";
    std::ofstream(program) << "printf '\\nlogin: '\nIFS= read -r name\nstty -echo\nprintf 'Password: '\n"
                              "IFS= read -r pass\nstty echo\nprintf '\\n'\n"
                              "if [ \"$pass\" = 'locked-keyring-pw' ]; then echo PASSWORD-OK; else echo PASSWORD-BAD; fi\n";
    WriteOneSession(Rec({{"SessionLabel", "Locked Keyring"},
                         {"Protocol", "Custom Command"},
                         {"CustomCommand", "sh " + program.string()},
                         {"Login", "joe"},
                         {"Address", "locked.test"},
                         {"AutoPassword", true}}));
    const auto collection = QRegularExpression("object path \"([^\"]+)\"")
                                .match(QString::fromStdString(desktop().Call(
                                    "org.freedesktop.secrets", "/org/freedesktop/secrets",
                                    "org.freedesktop.Secret.Service.ReadAlias", {"string:default"})))
                                .captured(1);
    ASSERT_FALSE(collection.isEmpty()) << "the keyring has no default collection";
    const auto lock = [&] {
        desktop().Call("org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                       {"array:objpath:" + collection});
    };
    std::string window;
    auto app = Start(window);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(ShownTrayItem());
    // The tray menu as the panel reads it, without the reply's time and serial.
    const auto menu = [&] {
        const std::string reply = TrayMenuLayout();
        return reply.substr(std::min(reply.size(), reply.find('\n') + 1));
    };
    std::string menuBefore = menu();
    ASSERT_TRUE(Shows(menuBefore, "Show Sessions Window")) << menuBefore;
    // Launches the session as the user does; whether the keyring's prompt came.
    const auto launch = [&](const std::string& shot) {
        if (!LaunchTheOnlySession(window)) return false;
        const bool prompted = WaitFor([&] { return WindowNamed(desktop(), "Unlock Login Keyring").has_value(); }, 30000);
        Drawn();
        Shot(x, shot);
        return prompted;
    };
    // The prompt holds the keyboard and the pointer: the keys go to it.
    const auto answer = [&](const QStringList& keys) {
        Keys(desktop(), keys);
        return WaitFor([&] { return !WindowNamed(desktop(), "Unlock Login Keyring").has_value(); }, 15000);
    };

    Step("a locked keyring: its prompt is cancelled");
    lock();
    ASSERT_TRUE(launch("40-keyring-prompt.png")) << "no unlock prompt came";
    ASSERT_TRUE(answer({"Escape"})) << "the prompt did not close";
    EXPECT_TRUE(WaitFor([&] { return app->Said("keyring was not unlocked"); }, 15000))
        << "no notice that the password was not typed";
    EXPECT_TRUE(WaitFor([&] { return WindowNamed(desktop(), "Marquell").has_value(); }, 15000)) << "no notice shown";
    Drawn();
    Shot(x, "41-keyring-cancelled.png");
    auto terminal = TerminalOf(home());
    std::string seen;
    const auto tabShows = [&](const std::string& text) { return AnyTabShows(terminal, text, seen); };
    EXPECT_TRUE(tabShows("login:")) << "the session did not open; its tab shows: " << seen;
    EXPECT_FALSE(Shows(seen, "PASSWORD-")) << "something was typed: " << seen;
    if (const auto notice = WindowNamed(desktop(), "Marquell"); notice && Activate(desktop(), *notice)) {
        Keys(desktop(), {"Return"});
    }

    Step("a locked keyring: the application quits while its prompt is up");
    lock();
    ASSERT_TRUE(launch("42-keyring-prompt-at-quit.png")) << "no unlock prompt came";
    EXPECT_TRUE(app->Quit()) << "the application did not end by itself: " << app->Ending();
    // The prompt is the keyring daemon's: it stays for the user to answer,
    // and the keyring goes on serving.
    EXPECT_TRUE(answer({"Escape"})) << "the prompt did not close";
    app = Start(window);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(ShownTrayItem());
    menuBefore = menu();

    Step("a locked keyring: the application answers while its prompt is up");
    lock();
    ASSERT_TRUE(launch("43-keyring-prompt-again.png")) << "no unlock prompt came";
    const auto before = GeometryOf(desktop(), window);
    ASSERT_TRUE(before);
    const QImage narrow = testing_support::ScreenPicture(x);
    desktop().Xdotool({"windowsize", QString::fromStdString(window), QString::number(before->width + 200),
                       QString::number(before->height)});
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto now = GeometryOf(desktop(), window);
            return now && now->width == before->width + 200;
        },
        10000));
    Drawn();
    Shot(x, "44-keyring-prompt-window-redrawn.png");
    // The list's rows reach the new right edge: the sessions window drew
    // itself at its new size (a window that does not answer leaves the new
    // part as the X server filled it).
    const QImage wide = testing_support::ScreenPicture(x);
    const int oldColumn = before->x + before->width - 12;
    const int newColumn = before->x + before->width + 200 - 12;
    int striped = 0;
    for (int y = before->y + 120; y < before->y + before->height - 20; ++y) {
        const QRgb row = narrow.pixel(oldColumn, y);
        if (row != qRgb(255, 255, 255) && row == wide.pixel(newColumn, y)) ++striped;
    }
    EXPECT_GT(striped, 20) << "the sessions window did not draw its new part while the prompt was up";
    EXPECT_EQ(menu(), menuBefore) << "the tray menu was not served while the prompt was up";
    Type(desktop(), kKeyringPassword);
    EXPECT_TRUE(answer({"Return"})) << "the prompt did not close";
    EXPECT_TRUE(tabShows("PASSWORD-OK")) << "the password was not typed; the tab shows: " << seen;
    Drawn();
    Shot(x, "45-keyring-unlocked.png");
    terminal.Quit();
    EXPECT_TRUE(app->Quit());
}

// ---- a tabbed group launched twice ----

// A tabbed group of three Custom Command sessions, launched from the sessions
// window with the pointer alone (the group's row clicked, then Launch), once
// and then again after the sessions window is raised: each launch opens a
// window of its own whose three tabs run their commands.
class TabbedGroupTest : public DesktopTest {
protected:
    static constexpr int kMembers = 3;

    // The marker that member `i` prints (its command computes the number).
    static std::string Marker(int i) { return "MEMBER" + std::to_string(i) + "X" + std::to_string(6 * (i + 1)); }

    void WriteGroup() {
        auto sessions = Rec({});
        for (int i = 0; i < kMembers; ++i) {
            sessions->Set(std::to_string(1000 + i),
                          fw::Variant(Rec({{"SessionLabel", "Member " + std::to_string(i)},
                                           {"Protocol", "Custom Command"},
                                           {"CustomCommand", "echo MEMBER" + std::to_string(i) + "X$((6*" +
                                                                 std::to_string(i + 1) + "))"},
                                           {"Groups", fw::Variant(Rec({{"0", "1"}}))}})));
        }
        home().Write(*Rec({{"ShortcutListWindowX", kWindowX},
                           {"ShortcutListWindowY", kWindowY},
                           {"ShortcutListWindowW", kWindowW},
                           {"ShortcutListWindowH", kWindowH},
                           {"AllSessionsExpanded", false},
                           // No offer to install telnet: without a window
                           // manager it could not be closed with a key.
                           {"nowarn", true},
                           {"Groups", fw::Variant(Rec({{"0", fw::Variant(Rec({{"Label", "Lab"},
                                                                             {"Expanded", false},
                                                                             {"Tabbed", 1}}))}}))},
                           {"Sessions", fw::Variant(sessions)}}));
    }

    // The windows whose tabs show every member's marker.
    std::size_t WindowsShowingTheGroup(fw::TerminalClient& terminal) {
        std::size_t windows = 0;
        for (const auto& [id, contents] : TabContents(terminal)) {
            int shown = 0;
            for (int i = 0; i < kMembers; ++i) {
                for (const auto& tab : contents) {
                    if (Shows(tab, Marker(i))) {
                        ++shown;
                        break;
                    }
                }
            }
            if (shown == kMembers) ++windows;
        }
        return windows;
    }

    // Raises the sessions window, clicks the group's row and Launch, and
    // waits until `windows` windows show the group; whether they did.
    bool Launch(const std::string& window, bool windowManager, std::size_t windows, const std::string& shot) {
        if (windowManager) {
            EXPECT_TRUE(Activate(desktop(), window));
        } else {
            desktop().Xdotool({"windowraise", QString::fromStdString(window)});
        }
        Drawn();
        const auto bounds = GeometryOf(desktop(), window);
        EXPECT_TRUE(bounds);
        if (!bounds) return false;
        // Points of the window, from the top left corner of its content (a
        // window manager's frame left out): the menu bar, then the list at
        // 43 (its first row "All Sessions", the group's row below it) and
        // the Launch button at 5,22 (48 wide, 15 high).
        const int top = bounds->height - kWindowH;
        const auto click = [&](int x, int y) {
            desktop().Xdotool({"mousemove", "--window", QString::fromStdString(window), QString::number(x),
                               QString::number(y), "click", "1"});
        };
        click(60, top + 43 + kRowHeight + kRowHeight / 2);
        Drawn();
        Shot(x, shot + "-row.png");
        click(5 + 24, top + 22 + 7);
        auto terminal = TerminalOf(home());
        const auto started = std::chrono::steady_clock::now();
        const bool shown = WaitFor([&] { return WindowsShowingTheGroup(terminal) >= windows; }, 60000);
        std::fprintf(stderr, "%s: %zu window(s) show the group after %.2f s\n", shot.c_str(),
                     WindowsShowingTheGroup(terminal),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        Drawn();
        Shot(x, shot + ".png");
        return shown;
    }

    void LaunchTwice(bool windowManager, const std::string& name) {
        WriteGroup();
        if (!windowManager) desktop().StopWindowManager();
        std::string window;
        auto app = Start(window, false);
        ASSERT_FALSE(window.empty());
        Step("the tabbed group launched (" + name + ")");
        EXPECT_TRUE(Launch(window, windowManager, 1, name + "-1-first-launch"))
            << "the group's first launch did not run its commands in one window";
        ASSERT_TRUE(app->Running()) << "the application " << app->Ending();
        Step("the tabbed group launched again (" + name + ")");
        EXPECT_TRUE(Launch(window, windowManager, 2, name + "-2-second-launch"))
            << "the group launched again did not run its commands in a window of its own";
        ASSERT_TRUE(app->Running()) << "the application " << app->Ending();
        EXPECT_TRUE(app->Quit());
    }

    void TearDown() override {
        DesktopTest::TearDown();
        // The next test of this run has its window manager again.
        if (!windowManagerStopped_) return;
        EXPECT_TRUE(desktop().StartWindowManager()) << "openbox did not start again";
    }

    // The height of a row of the sessions list.
    static constexpr int kRowHeight = 20;
    bool windowManagerStopped_ = false;
};

TEST_F(TabbedGroupTest, LaunchedAgainItOpensAWindowOfItsOwn) { LaunchTwice(true, "30-tabbed"); }

TEST_F(TabbedGroupTest, LaunchedAgainWithoutAWindowManagerItOpensAWindowOfItsOwn) {
    windowManagerStopped_ = true;
    LaunchTwice(false, "31-tabbed-no-wm");
}

// ---- five thousand sessions ----

// The sessions window with 5,000 sessions in 20 groups, "All Sessions" open,
// driven with the pointer and keys: New shows the editor, its Save replaces
// the preferences file with the new session in it, Delete (confirmed) takes
// it out again, and "All Sessions" collapses and expands. After each step
// the test checks what the screen shows (window names, the list's rows) and
// the file; the wall times seen are printed, not asserted (a benchmark
// times the actions).
class ManySessionsTest : public DesktopTest {
protected:
    static constexpr int kSessions = 5000, kGroups = 20;
    // The list's rows, in points of the window's content below its menu bar.
    static constexpr int kListTop = 43, kRowHeight = 20;

    using Clock = std::chrono::steady_clock;
    static double Since(Clock::time_point started) {
        return std::chrono::duration<double>(Clock::now() - started).count();
    }

    // `offerTelnet` false: the preferences turn the offer to install telnet
    // off; `allSessionsOpen` false: "All Sessions" starts closed.
    void WriteSessions(bool offerTelnet = true, bool allSessionsOpen = true) {
        auto sessions = Rec({});
        auto groups = Rec({});
        for (int g = 0; g < kGroups; ++g) {
            groups->Set(std::to_string(g),
                        fw::Variant(Rec({{"Label", "Group " + std::to_string(g)}, {"Expanded", false}})));
        }
        for (int i = 0; i < kSessions; ++i) {
            char label[32];
            std::snprintf(label, sizeof label, "Session %05d", i);
            sessions->Set(std::to_string(1000 + i),
                          fw::Variant(Rec({{"SessionLabel", label},
                                           {"Protocol", "Custom Command"},
                                           {"CustomCommand", "true"},
                                           {"Groups", fw::Variant(Rec({{std::to_string(i % kGroups), "1"}}))}})));
        }
        home().Write(*Rec({{"ShortcutListWindowX", kWindowX}, {"ShortcutListWindowY", kWindowY},
                           {"ShortcutListWindowW", kWindowW}, {"ShortcutListWindowH", kWindowH},
                           {"AllSessionsExpanded", allSessionsOpen}, {"nowarn", !offerTelnet},
                           {"Groups", fw::Variant(groups)},
                           {"Sessions", fw::Variant(sessions)}}));
    }

    // The preferences file's inode: a save replaces the file.
    ino_t FileIdentity() {
        struct stat info {};
        return ::stat(home().Preferences().c_str(), &info) == 0 ? info.st_ino : 0;
    }

    // Where a point of the window's content (below its menu bar) is on the screen.
    QPoint OnScreen(int x, int y) const { return origin_ + QPoint(x, menuBar_ + y); }
    // Where the window's top left corner is on the screen: where the pointer
    // lands when moved there (xdotool's own geometry is the window's
    // position relative to its frame).
    std::optional<QPoint> Origin(const std::string& window) {
        desktop().Xdotool({"mousemove", "--window", QString::fromStdString(window), "0", "0"});
        std::optional<QPoint> at;
        WaitFor(
            [&] {
                std::map<std::string, int> values;
                for (const auto& line : desktop().Xdotool({"getmouselocation", "--shell"})) {
                    const auto equals = line.find('=');
                    if (equals != std::string::npos) values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
                }
                if (values.count("X") && values.count("Y")) at = QPoint(values["X"], values["Y"]);
                return at && *at != QPoint(0, 0);
            },
            5000);
        return at;
    }
    // Activates the sessions window `window` and notes where its content is
    // on the screen (for OnScreen); whether it could.
    bool Placed(const std::string& window) {
        const bool active = Activate(desktop(), window);
        EXPECT_TRUE(active) << "the sessions window did not take the focus";
        const auto bounds = GeometryOf(desktop(), window);
        if (!active || !bounds) return false;
        menuBar_ = bounds->height - kWindowH;
        const auto origin = Origin(window);
        EXPECT_TRUE(origin) << "the window's corner could not be found";
        if (!origin) return false;
        origin_ = *origin;
        return true;
    }
    void ClickAt(int x, int y) { Click(desktop(), OnScreen(x, y)); }
    // The list's rows on the screen now, `rows` of them from the first.
    QImage ListRows(int rows) {
        const QPoint corner = OnScreen(0, kListTop);
        return testing_support::ScreenPicture(x).copy(corner.x(), corner.y(), kWindowW - 20, rows * kRowHeight);
    }
    // Whether row `row` of the list shows a folder's disclosure triangle at
    // its left, where a session's row under "All Sessions" shows nothing.
    bool FolderRow(int row) {
        const QPoint corner = OnScreen(2, kListTop + row * kRowHeight + 3);
        const QImage screen = testing_support::ScreenPicture(x);
        int dark = 0;
        for (int dy = 0; dy < kRowHeight - 6; ++dy) {
            for (int dx = 0; dx < 16; ++dx) {
                const QPoint p = corner + QPoint(dx, dy);
                if (screen.rect().contains(p) && qGray(screen.pixel(p)) < 100) ++dark;
            }
        }
        return dark >= 8;
    }
    // Waits until `shows` holds; prints the wall time it took after `what`.
    bool Seen(const char* what, Clock::time_point started, const std::function<bool()>& shows, int ms = 60000) {
        const bool seen = WaitFor(shows, ms);
        std::fprintf(stderr, "%d sessions: %s after %.2f s%s\n", kSessions, what, Since(started),
                     seen ? "" : " (not seen)");
        return seen;
    }

    QPoint origin_;
    int menuBar_ = 0;
};

TEST_F(ManySessionsTest, NewSaveDeleteAndAllSessionsCollapsedAndExpanded) {
    WriteSessions();
    std::string window;
    const auto starting = Clock::now();
    auto app = Start(window);
    ASSERT_FALSE(window.empty());
    std::fprintf(stderr, "%d sessions: the sessions window shown and drawn %.2f s after the start\n", kSessions,
                 Since(starting));
    ASSERT_TRUE(Placed(window));
    Drawn();
    Shot(x, "40-five-thousand.png");
    // "All Sessions" open: a folder, then its sessions.
    EXPECT_TRUE(FolderRow(0)) << "no folder row at the top of the list";
    EXPECT_FALSE(FolderRow(1)) << "\"All Sessions\" does not show its sessions";
    const QImage firstRows = ListRows(4);

    Step("5,000 sessions: New");
    auto started = Clock::now();
    ClickAt(5 + 4 * kWindowW / 5 + 27, 22 + 7);  // New, the fifth button
    std::optional<std::string> editor;
    const bool opened = Seen("New: the editor shown", started, [&] {
        return (editor = WindowNamed(desktop(), "Editing Untitled")).has_value() &&
               desktop().Xdotool({"getactivewindow"}) == std::vector<std::string>{*editor};
    });
    Drawn();
    Shot(x, "41-five-thousand-new.png");
    ASSERT_TRUE(opened) << "the session editor did not open with the focus";

    Step("5,000 sessions: Save");
    Keys(desktop(), {"ctrl+a"});
    Type(desktop(), "Fresh");  // sorted first, above "Session 00000"
    Drawn();
    const ino_t before = FileIdentity();
    started = Clock::now();
    Keys(desktop(), {"Return"});
    EXPECT_TRUE(Seen("Save: the preferences file replaced", started, [&] { return FileIdentity() != before; }))
        << "the preferences file was not replaced after Save";
    EXPECT_TRUE(StoredSession(home(), "Fresh").has_value()) << "the new session is not in the preferences file";
    EXPECT_TRUE(Seen("Save: the editor gone", started, [&] { return !WindowNamed(desktop(), "Editing Untitled"); }))
        << "the editor is still shown after Save";
    Drawn();
    Shot(x, "42-five-thousand-saved.png");
    EXPECT_NE(ListRows(4), firstRows) << "the list does not show the new session";
    ASSERT_TRUE(app->Running()) << "the application " << app->Ending();

    Step("5,000 sessions: Delete");
    ASSERT_TRUE(Activate(desktop(), window));
    ClickAt(60, kListTop + kRowHeight + kRowHeight / 2);  // "Fresh", the first session
    Drawn();
    Shot(x, "43-five-thousand-selected.png");
    started = Clock::now();
    ClickAt(5 + 3 * kWindowW / 5 + 27, 22 + 7);  // Delete, the fourth button
    // The question comes as a sheet of the sessions window and takes the focus.
    EXPECT_TRUE(Seen("Delete: the question shown", started,
                     [&] { return desktop().Xdotool({"getactivewindow"}) != std::vector<std::string>{window}; }, 20000))
        << "no question before the delete";
    Drawn();
    Shot(x, "44-five-thousand-delete-asked.png");
    const ino_t saved = FileIdentity();
    started = Clock::now();
    Keys(desktop(), {"Return"});  // "Delete", the default button
    EXPECT_TRUE(Seen("Delete: the preferences file replaced", started, [&] { return FileIdentity() != saved; }))
        << "the preferences file was not replaced after Delete";
    EXPECT_FALSE(StoredSession(home(), "Fresh").has_value()) << "the deleted session is still in the preferences file";
    // The row below the deleted one takes its place (and its selection):
    // the rows below it are again those shown before New.
    const auto below = [](const QImage& rows) { return rows.copy(0, 2 * kRowHeight, rows.width(), 2 * kRowHeight); };
    EXPECT_TRUE(Seen("Delete: the rows below as they were before New", started,
                     [&] { return below(ListRows(4)) == below(firstRows); }))
        << "the list does not show what it showed before the new session";
    Drawn();
    Shot(x, "45-five-thousand-deleted.png");
    ASSERT_TRUE(app->Running()) << "the application " << app->Ending();

    Step("5,000 sessions: \"All Sessions\" collapsed and expanded");
    started = Clock::now();
    ClickAt(10, kListTop + kRowHeight / 2);  // the disclosure triangle of "All Sessions"
    EXPECT_TRUE(Seen("collapse: the groups shown below \"All Sessions\"", started,
                     [&] { return FolderRow(1) && FolderRow(2); }))
        << "\"All Sessions\" did not collapse";
    Drawn();
    std::fprintf(stderr, "%d sessions: collapse: the screen still after %.2f s\n", kSessions, Since(started));
    Shot(x, "46-five-thousand-collapsed.png");
    started = Clock::now();
    ClickAt(10, kListTop + kRowHeight / 2);
    EXPECT_TRUE(Seen("expand: the sessions shown again", started, [&] { return !FolderRow(1); }))
        << "\"All Sessions\" did not expand";
    Drawn();
    std::fprintf(stderr, "%d sessions: expand: the screen still after %.2f s\n", kSessions, Since(started));
    Shot(x, "47-five-thousand-expanded.png");
    EXPECT_TRUE(ListRows(4) == firstRows) << "the expanded list does not show what it showed before";
    ASSERT_TRUE(app->Running()) << "the application " << app->Ending();
    EXPECT_TRUE(app->Quit());
}

// Orca over a folder of 5,000 sessions never shown: "All Sessions" opened
// with "+" (its rows handed to the list without their texts), then Down into
// its first rows and Page Down twice past the rows shown, then Down into
// rows never painted. Orca says each row the keyboard reaches, by its label,
// as the key lands on it (Page Down's row too, as the list scrolls to it);
// then, in the editor after Clone and after New, each field's label and value.
TEST_F(ManySessionsTest, OrcaSaysEachRowTheKeyboardReachesInAFolderOfFiveThousandNeverShown) {
    if (!Installed("orca") || !PyatspiInstalled())
        GTEST_SKIP() << "orca or python3-pyatspi is not installed (scripts/deps.sh installs them): Orca is not tried";
    WriteSessions(false, false);
    std::string window;
    // Orca leaves the bridge's copies of keys behind (see StartReadable).
    auto app = StartWithBridge(window, false, false);
    ASSERT_FALSE(window.empty());
    Step("Orca reads the rows of \"All Sessions\" as the keyboard reaches them", 240);
    Orca orca(*this);
    ASSERT_TRUE(orca.On()) << "Orca did not start: " << orca.Ending();
    ASSERT_TRUE(Activate(desktop(), window));
    // The utterances since `from` (a count of lines), one a line, the echo
    // of Shift left out.
    const auto since = [&](std::size_t from) {
        QStringList lines = QString::fromStdString(orca.Said()).split('\n', Qt::SkipEmptyParts);
        lines.removeIf([](const QString& line) { return line.startsWith("left shift"); });
        return lines.mid(static_cast<int>(std::min<qsizetype>(from, lines.size())));
    };
    const auto count = [&] { return static_cast<std::size_t>(since(0).size()); };
    // Presses `key` and waits (10 s at most) until `heard` accepts what Orca
    // said since (one utterance a line); whether it did. Orca writes its log
    // in blocks: a Shift pressed now and then has it write on.
    const auto heardSince = [&](std::size_t from, const std::function<bool(const QString&)>& heard, int ms) {
        int polls = 0;
        return WaitFor(
            [&] {
                if (heard(since(from).join('\n') + '\n')) return true;
                if (++polls % 60 == 0) Keys(desktop(), {"shift"});
                return false;
            },
            ms);
    };
    const auto heardAfter = [&](const char* key, const std::function<bool(const QString&)>& heard) {
        const std::size_t from = count();
        Keys(desktop(), {key});
        return heardSince(from, heard, 10000);
    };
    // The number of the session Orca says after `key` (-1: none).
    const QRegularExpression row("(?m)^Session (\\d{5})\\.$");
    const auto rowSaidAfter = [&](const char* key) {
        int said = -1;
        heardAfter(key, [&](const QString& all) {
            const auto match = row.match(all);
            if (match.hasMatch()) said = match.captured(1).toInt();
            return match.hasMatch();
        });
        return said;
    };
    const auto saysAfter = [&](const char* key, const QString& text) {
        return heardAfter(key, [&](const QString& all) { return all.contains(text); });
    };
    // The keyboard on "All Sessions" (where the list starts: Orca then says nothing).
    Keys(desktop(), {"Home"});
    Drawn();
    Keys(desktop(), {"plus"});
    Drawn();
    Shot(x, "40-orca-all-sessions-open.png");
    for (int expected = 0; expected < 3; ++expected)
        EXPECT_EQ(rowSaidAfter("Down"), expected) << "Orca said:\n" << orca.Said();
    int at = 2;
    for (const char* page : {"the first Page Down", "the second Page Down"}) {
        const int said = rowSaidAfter("Next");
        EXPECT_GT(said, at + 5) << page << ": Orca said:\n" << orca.Said();
        at = said;
    }
    EXPECT_EQ(rowSaidAfter("Down"), at + 1) << "Orca said:\n" << orca.Said();
    Drawn();
    Shot(x, "41-orca-rows-never-painted.png");
    // The editor after Clone of that session, then after New, once it shows:
    // each field by its label, then its value, as Tab and Shift+Tab reach it.
    char label[32];
    std::snprintf(label, sizeof label, "Session %05d", at + 1);
    const auto editorRead = [&](const char* key, const QString& title, const QString& name, const QString& group,
                                const char* shot) {
        const std::size_t opened = count();
        Keys(desktop(), {key});
        // The window manager maps the editor before it gives it the keyboard;
        // a Tab pressed in between reaches the sessions window, which the
        // editor blocks.
        EXPECT_TRUE(WaitFor(
            [&] {
                const auto editor = WindowNamed(desktop(), title.toStdString());
                return editor.has_value() && ActiveWindow(desktop()) == *editor;
            },
            30000))
            << title.toStdString() << " did not show and take the keyboard";
        Drawn();
        // As its user does, the test hears where the keyboard went before it
        // moves on: on a busy machine Orca tells the dialog seconds after it
        // has the keyboard.
        EXPECT_TRUE(heardSince(
            opened, [&](const QString& all) { return all.contains(title + " dialog.\n"); }, 30000))
            << "Orca said:\n" << orca.Said();
        EXPECT_TRUE(saysAfter("Tab", "Groups: combo box.\n" + group)) << "Orca said:\n" << orca.Said();
        EXPECT_TRUE(heardAfter("shift+Tab", [&](const QString& all) {
            return all.contains("Shortcut name: text.\n") && all.contains(name);
        })) << "Orca said:\n" << orca.Said();
        Shot(x, shot);
        EXPECT_TRUE(saysAfter("Escape", "Sessions tree.\n")) << "Orca said:\n" << orca.Said();
    };
    editorRead("ctrl+d", QString("Editing %1 Copy").arg(label), QString("%1 Copy").arg(label),
               QString("Group %1.\n").arg((at + 1) % kGroups), "42-orca-clone-editor.png");
    editorRead("ctrl+n", "Editing Untitled", "Untitled", "", "43-orca-new-editor.png");
    EXPECT_TRUE(app->Quit());
}

// A user who quits the application and starts it again clicks a row of the
// sessions window the moment it shows: the click selects the row, whether
// the pointer waited where the row would be or moves there as the window
// shows. The click comes from a loop of xdotool's that asks for the window
// until it is mapped, a few milliseconds after the window manager maps it;
// the row is then drawn as the same click draws it in a window that had long
// been shown.
TEST_F(ManySessionsTest, AClickTheMomentTheWindowShowsAfterAnotherInstanceEndedSelectsTheRow) {
    WriteSessions(false);
    std::string window;
    auto app = Start(window, false);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Placed(window));
    const QPoint row = OnScreen(60, kListTop + kRowHeight + kRowHeight / 2);  // the first session
    const QPoint other = OnScreen(60, kListTop + 2 * kRowHeight + kRowHeight / 2);  // the second
    Click(desktop(), row);
    Drawn();
    const QImage selected = ListRows(3);
    Shot(x, "48-first-instance-selected.png");

    const struct {
        const char* name;
        bool pointerWaits;  // on the row before the start; else it moves there from outside the window
    } cases[] = {{"the pointer waiting on the row", true}, {"the pointer moved to the row", false}};
    int shot = 49;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each instance ends with the second session selected, so that a
        // selection kept over the restart could not pass for the click.
        Click(desktop(), other);
        Drawn();
        ASSERT_NE(ListRows(3), selected) << "the first row is drawn selected after another row was clicked";

        Step(std::string("the instance ends; the next starts and is clicked as it shows, ") + c.name);
        ASSERT_TRUE(app->Quit()) << "the instance " << app->Ending();
        app.reset();
        ASSERT_FALSE(WindowNamed(desktop(), "Marquell 3")) << "the ended instance's window is still shown";
        const QPoint from = c.pointerWaits ? row : QPoint(kWindowX + kWindowW + 100, kWindowY + 100);
        desktop().Xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())});
        const QString move = QString("mousemove %1 %2 ").arg(row.x()).arg(row.y());
        const QString clicker = "until xdotool search --onlyvisible --name '^Marquell 3$' >/dev/null 2>&1; do :; done; "
                                "xdotool " + (c.pointerWaits ? QString() : move) + "click 1";
        Background click("sh", {"-c", clicker}, desktop().Environment());
        const auto starting = Clock::now();
        app = std::make_unique<Marquell>(home());
        ASSERT_TRUE(app->Started());
        ASSERT_TRUE(WaitFor([&] { return !click.Running(); }, 60000)) << "the sessions window did not show";
        std::fprintf(stderr, "%s: the click came %.2f s after the start\n", c.name, Since(starting));
        Drawn();
        Shot(x, std::to_string(shot++) + "-restarted-clicked.png");
        const auto again = WindowNamed(desktop(), "Marquell 3");
        ASSERT_TRUE(again);
        const auto placed = Origin(*again);
        ASSERT_TRUE(placed);
        EXPECT_EQ(*placed, origin_) << "the window is not where the ended instance's was";
        EXPECT_EQ(ListRows(3), selected) << "the click on the row as the window showed did not select it";
        EXPECT_EQ(ActiveWindow(desktop()), *again) << "the clicked window is not the active one";
        ASSERT_TRUE(app->Running()) << "the application " << app->Ending();
    }
    EXPECT_TRUE(app->Quit());
}

// Return on "All Sessions" of 5,000 sessions whose Terminal cannot be
// started: one notice, which Return answers. Then with a Terminal that starts
// and never answers: the launch waits with the window answering (the
// progress notice comes after a second, Down moves the selection) and
// SIGTERM is acted on at once.
TEST_F(ManySessionsTest, ReturnOnAllSessionsWithATerminalThatCannotStartOrNeverAnswers) {
    WriteSessions();
    const fs::path stuck = home().Root() / "stuck-terminal";
    std::ofstream(stuck) << "#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 300\n";
    fs::permissions(stuck, fs::perms::owner_all);
    struct EndsTheStuckTerminal {
        fs::path pidFile;
        ~EndsTheStuckTerminal() {
            std::ifstream in(pidFile);
            pid_t pid = 0;
            if (in >> pid && pid > 0) ::kill(pid, SIGKILL);
        }
    } ends{stuck.string() + ".pid"};
    const auto launchAll = [&](const std::string& window) {
        EXPECT_TRUE(Activate(desktop(), window));
        const auto bounds = GeometryOf(desktop(), window);
        if (!bounds) return;
        menuBar_ = bounds->height - kWindowH;
        if (const auto origin = Origin(window)) origin_ = *origin;
        ClickAt(60, kListTop + kRowHeight / 2);  // "All Sessions"
        Drawn();
        Keys(desktop(), {"Return"});
    };

    for (const char* terminal : {"/nonexistent/Terminal", "/bin/false"}) {
        Step(std::string("5,000 sessions launched with the Terminal ") + terminal);
        home().desktop.insert("MARQUELL_TERMINAL", terminal);
        std::string window;
        auto app = Start(window);
        ASSERT_FALSE(window.empty());
        const auto started = Clock::now();
        launchAll(window);
        std::optional<std::string> notice;
        EXPECT_TRUE(Seen("the notice of the Terminal that cannot start", started,
                         [&] { return (notice = WindowNamed(desktop(), "Marquell")).has_value(); }, 20000));
        Drawn();
        Shot(x, std::string("48-five-thousand-no-terminal-") + (terminal[1] == 'n' ? "missing" : "false") + ".png");
        EXPECT_EQ(app->TimesSaid("The launch stopped: The Terminal application "), 1u);
        EXPECT_TRUE(app->Said("5000 of the 5000 sessions asked for were not opened."));
        EXPECT_EQ(desktop().Xdotool({"search", "--onlyvisible", "--name", "^Marquell$"}).size(), 1u) << "one notice";
        EXPECT_TRUE(WaitFor([&] { return notice && desktop().Xdotool({"getactivewindow"}) == std::vector{*notice}; },
                            10000))
            << "the notice does not have the keyboard";
        Keys(desktop(), {"Return"});
        EXPECT_TRUE(WaitFor([&] { return !WindowNamed(desktop(), "Marquell").has_value(); }, 10000))
            << "Return did not answer the notice";
        ASSERT_TRUE(app->Running()) << "the application " << app->Ending();
        EXPECT_TRUE(app->Quit());
    }

    Step("5,000 sessions launched with a Terminal that never answers");
    home().desktop.insert("MARQUELL_TERMINAL", QString::fromStdString(stuck.string()));
    std::string window;
    auto app = Start(window);
    ASSERT_FALSE(window.empty());
    auto started = Clock::now();
    launchAll(window);
    EXPECT_TRUE(Seen("the progress notice shown", started,
                     [&] { return WindowNamed(desktop(), "Launching Sessions").has_value(); }, 20000))
        << "no progress notice";
    EXPECT_TRUE(WaitFor([&] { return fs::exists(stuck.string() + ".pid"); }, 10000)) << "the Terminal was not started";
    Drawn();
    Shot(x, "49-five-thousand-waiting.png");
    // The window answers: Down moves the selection from "All Sessions" to its first session.
    ASSERT_TRUE(Activate(desktop(), window));
    const QImage before = ListRows(2);
    started = Clock::now();
    Keys(desktop(), {"Down"});
    EXPECT_TRUE(Seen("Down answered while the launch waits", started, [&] { return ListRows(2) != before; }, 5000))
        << "the window did not answer a key";
    Drawn();
    Shot(x, "50-five-thousand-waiting-answering.png");
    // SIGTERM is acted on at once.
    started = Clock::now();
    ::kill(static_cast<pid_t>(app->Pid()), SIGTERM);
    EXPECT_TRUE(Seen("SIGTERM acted on", started, [&] { return app->Said("quitting on SIGTERM"); }, 5000));
    EXPECT_LT(Since(started), 1.0) << "SIGTERM waited behind the launch";
    EXPECT_TRUE(app->Ended(15000)) << "the application " << app->Ending();
    home().desktop.remove("MARQUELL_TERMINAL");
}

// Return on "All Sessions" of 5,000 sessions, and on one session, with the
// Terminal stopped (SIGSTOP) while the launch is under way: the sessions
// window answers keys (Down moves the selection, drawn) at once throughout,
// Escape in it stops the launch (the progress notice closes within a second,
// nothing more is launched), and with the Terminal still stopped a new launch
// waits the same and SIGTERM is acted on within a second.
TEST_F(ManySessionsTest, ALaunchIntoAStoppedTerminalLeavesTheWindowEscapeAndSigtermActing) {
    WriteSessions();
    std::string window;
    auto app = Start(window);
    ASSERT_FALSE(window.empty());
    const auto bounds = GeometryOf(desktop(), window);
    ASSERT_TRUE(bounds);
    menuBar_ = bounds->height - kWindowH;
    if (const auto origin = Origin(window)) origin_ = *origin;

    Step("5,000 sessions launched, the Terminal stopped three seconds in");
    ASSERT_TRUE(Activate(desktop(), window));
    ClickAt(60, kListTop + kRowHeight / 2);  // "All Sessions"
    Drawn();
    auto started = Clock::now();
    Keys(desktop(), {"Return"});
    pid_t terminal = 0;
    ASSERT_TRUE(WaitFor([&] { return (terminal = testing_support::SocketServerPid(home().Socket())) > 0; }, 30000))
        << "no Terminal was started";
    WaitFor([&] { return Since(started) >= 3.0; }, 10000);
    ASSERT_EQ(::kill(terminal, SIGSTOP), 0);
    struct Continues {
        pid_t pid;
        ~Continues() { ::kill(pid, SIGCONT); }
    } continues{terminal};
    EXPECT_TRUE(Seen("the progress notice shown with the Terminal stopped", started,
                     [&] { return WindowNamed(desktop(), "Launching Sessions").has_value(); }, 20000))
        << "no progress notice";
    Drawn();
    Shot(x, "51-five-thousand-terminal-stopped.png");
    ASSERT_TRUE(Activate(desktop(), window));
    // The window answers: each Down moves the selection, drawn on the screen.
    const auto downAnswers = [&](const char* what) {
        const QImage before = ListRows(6);
        const auto pressed = Clock::now();
        Keys(desktop(), {"Down"});
        EXPECT_TRUE(Seen(what, pressed, [&] { return ListRows(6) != before; }, 5000)) << "the window did not answer a key";
        EXPECT_LT(Since(pressed), 1.0) << "the key waited behind the launch";
    };
    for (int i = 0; i < 3; ++i) downAnswers("Down answered with the Terminal stopped");
    Shot(x, "52-five-thousand-terminal-stopped-answering.png");
    // The progress notice's place on the screen: its closing is seen there
    // (a picture of the screen is taken in milliseconds, a search of the
    // windows of a hundred Terminal windows takes longer).
    const auto notice = WindowNamed(desktop(), "Launching Sessions");
    ASSERT_TRUE(notice);
    const auto noticeBounds = GeometryOf(desktop(), *notice);
    ASSERT_TRUE(noticeBounds);
    const QRect noticeRect(noticeBounds->x, noticeBounds->y, noticeBounds->width, noticeBounds->height);
    const auto noticeArea = [&] { return testing_support::ScreenPicture(x).copy(noticeRect); };
    const QImage noticeShown = noticeArea();
    started = Clock::now();
    Keys(desktop(), {"Escape"});
    EXPECT_TRUE(Seen("Escape: the progress notice closed", started, [&] { return noticeArea() != noticeShown; }, 5000))
        << "Escape did not stop the launch";
    EXPECT_LT(Since(started), 1.0) << "Escape waited behind the launch";
    EXPECT_TRUE(WaitFor([&] { return !WindowNamed(desktop(), "Launching Sessions").has_value(); }, 5000))
        << "the progress notice is still there";
    Drawn();
    Shot(x, "53-five-thousand-escape-stopped.png");
    EXPECT_FALSE(app->Said("The launch stopped")) << "a stop at the user's word tells nothing";

    Step("one session launched into the stopped Terminal; SIGTERM");
    ASSERT_TRUE(Activate(desktop(), window));
    Keys(desktop(), {"Return"});  // the session selected by the Downs above
    started = Clock::now();
    EXPECT_TRUE(Seen("the progress notice of one session", started,
                     [&] { return WindowNamed(desktop(), "Launching Sessions").has_value(); }, 20000))
        << "the launch of one session did not wait";
    Drawn();
    Shot(x, "54-one-session-terminal-stopped.png");
    ASSERT_TRUE(Activate(desktop(), window));
    downAnswers("Down answered while one session waits");
    started = Clock::now();
    ::kill(static_cast<pid_t>(app->Pid()), SIGTERM);
    EXPECT_TRUE(Seen("SIGTERM acted on", started, [&] { return app->Said("quitting on SIGTERM"); }, 5000));
    EXPECT_LT(Since(started), 1.0) << "SIGTERM waited behind the launch";
    EXPECT_TRUE(app->Ended(15000)) << "the application " << app->Ending();
    ::kill(terminal, SIGCONT);
}

// Launching 138 sessions that cannot be launched together (Ctrl+A, Return)
// gives one notice that lists the first five and the count of the others,
// with the keyboard; Return answers it, and Escape the next one.
TEST_F(DesktopTest, TheRefusalsOfALaunchAreOneNoticeThatTheKeyboardAnswers) {
    auto sessions = Rec({});
    for (int i = 0; i < 138; ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "Refused %03d", i);
        sessions->Set(std::to_string(1000 + i), fw::Variant(Rec({{"SessionLabel", label},
                                                                 {"Protocol", "SSH"},
                                                                 {"Address", "host\x01" + std::to_string(i)}})));
    }
    WriteSessions(sessions);
    std::string window;
    auto app = Start(window, false);
    ASSERT_FALSE(window.empty());
    const auto active = [&] { return ActiveWindow(desktop()); };
    int round = 0;
    for (const char* answer : {"Return", "Escape"}) {
        ++round;
        Step(std::string("138 refused sessions launched, the notice answered with ") + answer);
        ASSERT_TRUE(Activate(desktop(), window));
        Drawn();
        Keys(desktop(), {"ctrl+a", "Return"});
        std::optional<std::string> notice;
        ASSERT_TRUE(WaitFor([&] { return (notice = WindowNamed(desktop(), "Marquell")).has_value(); }, 20000))
            << "no notice of the refused sessions";
        EXPECT_TRUE(WaitFor([&] { return active() == *notice; }, 10000)) << "the notice does not have the keyboard";
        Drawn();
        Shot(x, "15-refusals-notice-" + std::to_string(round) + ".png");
        // The notice is told when the launch is done: no other comes after it.
        EXPECT_EQ(desktop().Xdotool({"search", "--onlyvisible", "--name", "^Marquell$"}).size(), 1u) << "one notice";
        EXPECT_EQ(app->TimesSaid("138 sessions were not opened:"), static_cast<std::size_t>(round));
        EXPECT_EQ(app->TimesSaid("\n\"Refused 000\": The Address holds a control character (U+0001)"),
                  static_cast<std::size_t>(round));
        EXPECT_EQ(app->TimesSaid("\nand 133 more."), static_cast<std::size_t>(round));
        EXPECT_FALSE(app->Said("\"Refused 005\"")) << "more than the first five listed";
        Keys(desktop(), {answer});
        EXPECT_TRUE(WaitFor([&] { return !WindowNamed(desktop(), "Marquell").has_value(); }, 10000))
            << answer << " did not answer the notice";
        EXPECT_TRUE(WaitFor([&] { return active() == window; }, 10000))
            << "the sessions window did not get the keyboard back";
        ASSERT_TRUE(app->Running()) << "the application " << app->Ending();
    }
    EXPECT_TRUE(app->Quit());
}

// File > Import Sessions by the keyboard alone, as a screen reader's user
// works: Alt+F, I, the file's path typed into the open dialog's name field
// and Return while the field's completion list shows. The sessions are
// added, the sessions window has the keyboard back, draws as active, and is
// told as activated on the AT-SPI bus after the dialog, so that a screen
// reader follows it (Qt, given the keyboard back while the completion list
// was still open, had left the program without an active window: nothing
// was told, and the reader said nothing more).
TEST_F(DesktopTest, AnImportChosenByTheKeyboardGivesTheSessionsWindowBackToAScreenReader) {
    if (!PyatspiInstalled())
        GTEST_SKIP() << "python3-pyatspi is not installed (scripts/deps.sh installs it): the AT-SPI listener is not tried";
    auto exported = Rec({});
    for (int i = 0; i < 2; ++i)
        exported->Set(std::to_string(5000 + i), fw::Variant(Rec({{"SessionLabel", "imported " + std::to_string(i)},
                                                                 {"Protocol", "SSH"},
                                                                 {"Address", "host-" + std::to_string(i)}})));
    const fs::path file = home().Root() / "two-sessions.mq3";
    fw::WritePropertyListFile(file.string(), *exported, 0600);
    std::string window;
    // (Return closes the dialog while the bridge holds a copy of its key.)
    auto app = StartReadable(window, false);
    ASSERT_FALSE(window.empty());
    Activations listener(*this);
    const std::string& heard = listener.Heard();
    const auto hear = [&] { return Lines(listener.Hear()); };
    ASSERT_TRUE(WaitFor([&] { return Shows(listener.Hear(), "listening\n"); }, 20000))
        << "the listener did not start: " << heard;
    ASSERT_TRUE(Activate(desktop(), window));
    Drawn();

    Step("File > Import Sessions by the keyboard, the path typed and Return on its completion");
    Keys(desktop(), {"alt+f"});
    Drawn();
    Keys(desktop(), {"i"});
    std::optional<std::string> dialog;
    ASSERT_TRUE(WaitFor([&] { return (dialog = WindowNamed(desktop(), "Open")).has_value(); }, 20000))
        << "File > Import Sessions did not open the open dialog";
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow(desktop()) == *dialog; }, 10000)) << "the dialog does not have the keyboard";
    Drawn();
    Type(desktop(), QString::fromStdString(file.string()));
    Drawn();  // the completion list shows the file
    Shot(x, "import-keyboard-path-typed.png");
    const std::size_t before = hear().size();
    Keys(desktop(), {"Return"});
    EXPECT_TRUE(WaitFor([&] { return !WindowNamed(desktop(), "Open").has_value(); }, 20000)) << "the dialog stayed";
    EXPECT_TRUE(WaitFor([&] { return StoredSession(home(), "imported 0") && StoredSession(home(), "imported 1"); }, 20000))
        << "the two sessions were not imported";
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow(desktop()) == window; }, 10000))
        << "the sessions window did not get the keyboard back";
    // Told as activated after the dialog went, and not deactivated since.
    const auto toldActive = [&] {
        const std::vector<std::string> lines = hear();
        std::string last;
        for (std::size_t i = before; i < lines.size(); ++i)
            if (lines[i].rfind("activate ", 0) == 0 || lines[i].rfind("deactivate ", 0) == 0) last = lines[i];
        return last.rfind("activate Marquell | ", 0) == 0;
    };
    EXPECT_TRUE(WaitFor(toldActive, 20000)) << "the sessions window was not told as activated after the dialog:\n" << heard;
    Drawn();
    Shot(x, "import-keyboard-done.png");
    EXPECT_TRUE(toldActive()) << heard;
    ASSERT_TRUE(app->Running()) << "the application " << app->Ending();
    EXPECT_TRUE(app->Quit());
}

// The keyboard's menu key, and Shift+F10, open the list's contextual menu
// for the row the keyboard is on, beside that row, wherever the pointer is
// (here over the list's middle, on another row): its Edit edits that row's
// session.
TEST_F(DesktopTest, TheMenuKeyOpensTheMenuOfTheKeyboardsRow) {
    auto sessions = Rec({});
    for (int i = 1; i <= 30; ++i) {
        char label[16];
        std::snprintf(label, sizeof label, "s%02d", i);
        sessions->Set(std::to_string(1000 + i), fw::Variant(Rec({{"SessionLabel", label},
                                                                 {"Protocol", "Custom Command"},
                                                                 {"CustomCommand", "true"}})));
    }
    WriteSessions(sessions);
    std::string window;
    auto app = Start(window, false);
    ASSERT_FALSE(window.empty());
    const auto active = [&] { return ActiveWindow(desktop()); };
    struct Round {
        QStringList moves;  // keys that put the keyboard on the row
        QString menuKey;
        const char* edited;
    };
    int round = 0;
    for (const Round& r : {Round{{"Home", "Down", "Down"}, "Menu", "s02"}, Round{{"Down"}, "shift+F10", "s03"}}) {
        ++round;
        Step(std::string("the contextual menu from the keyboard (") + r.menuKey.toStdString() + ") edits " + r.edited);
        ASSERT_TRUE(Activate(desktop(), window));
        const auto bounds = GeometryOf(desktop(), window);
        ASSERT_TRUE(bounds);
        // The pointer over the middle of the list, over another row.
        desktop().Xdotool({"mousemove", QString::number(bounds->x + bounds->width / 2),
                           QString::number(bounds->y + bounds->height / 2)});
        Drawn();
        Keys(desktop(), r.moves);
        Drawn();
        Keys(desktop(), {r.menuKey});
        Drawn();
        Shot(x, "menu-key-" + std::to_string(round) + ".png");
        Keys(desktop(), {"Down", "Down", "Return"});  // Launch, Edit
        std::optional<std::string> editor;
        EXPECT_TRUE(WaitFor([&] { return (editor = WindowNamed(desktop(), std::string("Editing ") + r.edited)).has_value(); },
                            10000))
            << "the menu did not edit " << r.edited;
        if (!editor) continue;
        EXPECT_TRUE(WaitFor([&] { return active() == *editor; }, 10000)) << "the editor does not have the keyboard";
        Drawn();
        Keys(desktop(), {"Escape"});
        EXPECT_TRUE(WaitFor([&] { return !WindowNamed(desktop(), std::string("Editing ") + r.edited).has_value(); }, 10000))
            << "Escape did not close the editor";
        EXPECT_TRUE(WaitFor([&] { return active() == window; }, 10000));
    }
    ASSERT_TRUE(app->Running()) << "the application " << app->Ending();
    EXPECT_TRUE(app->Quit());
}

// The programs of the desktop that are not installed, with their Debian
// packages, as the reason to skip; empty when all are there.
std::string MissingPrograms() {
    static constexpr std::pair<const char*, const char*> kPrograms[] = {
        {"Xvfb", "xvfb"},
        {"openbox", "openbox"},
        {"xfce4-panel", "xfce4-panel"},
        {"xdotool", "xdotool"},
        {"dbus-daemon", "dbus-daemon"},
        {"dbus-send", "dbus-bin"},
        {"dbus-monitor", "dbus-bin"},
        {"gnome-keyring-daemon", "gnome-keyring"},
        {"secret-tool", "libsecret-tools"},
        {"xwininfo", "x11-utils"},
    };
    std::string missing;
    for (const auto& [program, package] : kPrograms) {
        if (Installed(program)) continue;
        missing += std::string(missing.empty() ? "" : ", ") + program + " (package " + package + ")";
    }
    if (missing.empty()) return missing;
    return "not installed: " + missing + "; scripts/deps.sh installs them; the desktop test is not run";
}

}  // namespace

int main(int argc, char** argv) {
    desktop_run::Run thisRun;
    run = &thisRun;
    ::testing::InitGoogleTest(&argc, argv);
    skipReason = MissingPrograms();
    testing_support::XServer xserver;
    if (skipReason.empty() && !xserver.Start(kStartPatience)) {
        startFailure = "the X server (Xvfb) did not start within " + std::to_string(kStartPatience.count()) + " s";
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);  // the test's own Qt needs no screen
    int result = 1;
    {
        QCoreApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    Step("the X server ends");
    xserver.Stop();
    return result;
}
