// The Terminal application's entry point: terminal windows with tabs, each a
// login shell, scriptable through a Unix socket (see terminal/ScriptServer.h).
//
// When another Terminal already answers on the socket, this one asks it for a
// new window and ends, so that starting the Terminal again opens a window;
// that window's shell starts in this one's folder with its environment.
//
// Started with --no-window (fw::kTerminalNoWindowOption), by a program that
// only asks about settings sets, it opens no window of its own (and asks a
// running Terminal for none); with no window opened by a script it ends after
// its grace period, as after its last window closed.

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFontDatabase>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern char** environ;

#include "platform/core/ApplicationIcon.h"
#include "platform/core/Display.h"
#include "platform/core/Errors.h"
#include "platform/core/ProcessList.h"
#include "platform/core/StartupId.h"
#include "platform/scripting/TerminalScripting.h"
#include "terminal/ScriptHandler.h"
#include "terminal/Screen.h"
#include "terminal/ScriptServer.h"
#include "platform/core/TerminationSignals.h"
#include "platform/scripting/TerminalSettings.h"
#include "terminal/TerminalApp.h"
#include "terminal/TerminalView.h"
#include "terminal/TerminalWindow.h"
#include "terminal/WarmUp.h"

namespace {

// The fonts the Terminal draws with, from their files when the system's
// fonts lack them (registering fonts the system has only parses them again).
void LoadFonts() {
    if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans Mono"))) return;
    for (const char* file : {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf",
                             "DejaVuSansMono-BoldOblique.ttf"}) {
        const QString path = QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QLatin1String(file);
        if (QFile::exists(path)) QFontDatabase::addApplicationFont(path);
    }
}

// The folder this process was started in and its environment, for the
// window a running Terminal opens for it.
std::string CurrentFolder() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> entries;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) entries.emplace_back(*e);
    return entries;
}

// The name the program was run by (its command's last part: "marquell-terminal"
// through the installed link, "Terminal" from the build folder), which
// --version, --help and the messages on standard error say.
QString& ProgramName() {
    static QString name = QString::fromLatin1(terminal::Screen::kName);
    return name;
}

void TakeProgramName(const char* argv0) {
    if (argv0 == nullptr) return;
    const QString path = QString::fromLocal8Bit(argv0);
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (!last.isEmpty()) ProgramName() = last;
}

// What the command line asks of the first window as xterm's options do:
// `-e COMMAND [ARGS]` (everything after -e) runs that command in place of
// the login shell, and `-T TITLE` titles the window. They are taken out of
// the arguments Qt's parser reads.
struct XtermRequest {
    std::vector<std::string> command;
    std::optional<std::string> title;
};

XtermRequest TakeXtermOptions(int& argc, char** argv) {
    XtermRequest request;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-e" && i + 1 < argc) {
            request.command.assign(argv + i + 1, argv + argc);
            break;
        }
        if (argument == "-T" && i + 1 < argc) {
            request.title = argv[++i];
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return request;
}

// Asks a running Terminal for a new window (unless `openWindow` is false)
// whose shell starts in this process's folder with its environment, as a
// shell started here would; true when one answered. Only a Terminal that
// passes the client's checks (a private folder of ours, a server of our own
// user) counts: nothing is sent to any other.
bool HandOverToRunningTerminal(const std::string& socketPath, bool openWindow) {
    fw::TerminalClientOptions options;
    options.socketPath = socketPath;
    options.startIfNotRunning = false;
    options.replyTimeout = std::chrono::milliseconds(5000);
    fw::TerminalClient client(options);
    if (!client.IsServing()) return false;
    if (!openWindow) return true;
    try {
        client.NewWindowIn(CurrentFolder(), CurrentEnvironment());
        client.Activate();
    } catch (const fw::RuntimeException& e) {
        std::fprintf(stderr, "%s: the running Terminal did not open a window: %s\n", qPrintable(ProgramName()),
                     e.Message().c_str());
    }
    return true;
}

// Whether the command line asks for a start and nothing else (no --help,
// --version or unknown option, which end the process as it is read).
bool OnlyStarts(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != fw::kTerminalNoWindowOption) return false;
    }
    return true;
}

// Qt's offscreen and minimal platforms say for every window that they cannot
// raise it or pass size hints on; that is expected of a headless Terminal.
QtMessageHandler gStandardHandler = nullptr;

void FilterPlatformChatter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support"))) return;
    if (gStandardHandler != nullptr) {
        gStandardHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

// Reads the command line: --help and --version print their answer and end
// the process, an unknown option ends it with a usage error; whether
// --no-window was given.
bool ReadCommandLine(const QCoreApplication& application) {
    // Qt's answers to --version and to a wrong option name the application:
    // the name it was run by while the command line is read, its own after.
    QCoreApplication::setApplicationName(ProgramName());
    QCoreApplication::setApplicationVersion(terminal::Screen::kVersion);
    struct OwnName {
        ~OwnName() { QCoreApplication::setApplicationName(terminal::Screen::kName); }
    } ownName;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Terminal windows with tabs, each running a login shell, scriptable by Marquell through a Unix socket.\n"
        "Started while another runs, it asks that one for a new window in this folder, with this environment, "
        "and ends.\n"
        "As xterm, -e COMMAND [ARGS] (the last option) runs COMMAND in place of the login shell, the window closing "
        "when it ends, and -T TITLE titles the window."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption noWindow(
        QString::fromLatin1(fw::kTerminalNoWindowOption.substr(2).data(),
                           static_cast<qsizetype>(fw::kTerminalNoWindowOption.size() - 2)),
        QStringLiteral("Open no window: serve scripts only, and end when no window was opened after a while."));
    parser.addOption(noWindow);
    parser.process(application);
    return parser.isSet(noWindow);
}

}  // namespace

int main(int argc, char** argv) {
    // Typed passwords pass through this process: no core dumps, no ptrace or
    // /proc/<pid>/mem for other processes of the user.
    fw::MakeProcessNonDumpable();
    TakeProgramName(argc > 0 ? argv[0] : nullptr);
    const XtermRequest xterm = TakeXtermOptions(argc, argv);
    const fw::LeakCheckAtExit leakCheck;
    gStandardHandler = qInstallMessageHandler(FilterPlatformChatter);
    // The platform plugin loads while Qt reads its settings and finds its
    // plugins, and fontconfig's configuration and caches while Qt connects to
    // the display; the first use of the fonts waits for them. Not for a
    // command line that may name another platform, or only asks.
    std::optional<terminal::WarmUp> platform;
    std::optional<terminal::WarmUp> fonts;
    if (OnlyStarts(argc, argv)) {
        platform.emplace(terminal::WarmUp::Work::PlatformPlugin);
        fonts.emplace(terminal::WarmUp::Work::Fonts);
    }
    if (!fw::DisplayIsNamed()) {
        // --help and --version answer without a display; anything else
        // reaches Qt, which says that it found none.
        const QCoreApplication commandLine(argc, argv);
        ReadCommandLine(commandLine);
    }
    fw::StartupId::Take();
    QApplication app(argc, argv);
    fw::StartupId::MarkFirstWindow();
    const bool openWindow = !ReadCommandLine(app);
    QApplication::setQuitOnLastWindowClosed(false);
    ::signal(SIGPIPE, SIG_IGN);

    const std::string socketPath = fw::TerminalSocketPath();
    // A command of its own runs here, in a Terminal of its own, whether or
    // not another one runs (which keeps the scripting socket).
    const bool ownCommand = !xterm.command.empty();
    if (!ownCommand && HandOverToRunningTerminal(socketPath, openWindow)) return 0;
    // The session bus, which the first window's accessibility waits for,
    // connects while the fonts and the settings load.
    const terminal::WarmUp sessionBus(terminal::WarmUp::Work::SessionBus);

    int status = 0;
    std::optional<terminal::TerminalApp> terminalApp;
    std::optional<terminal::ScriptHandler> handler;
    std::optional<terminal::ScriptServer> server;
    // A logout, a shutdown or a kill: every tab's programs are hung up and
    // the Terminal ends, asking nothing (the question is for the user's own
    // close of a window).
    fw::QuitOnTerminationSignals([&terminalApp] {
        if (terminalApp) {
            terminalApp->Quit();
        } else {
            QCoreApplication::quit();
        }
    });
    const bool started = fw::Guard("Terminal.Start", [&] {
        // The first window's shell first: its own start runs while the
        // fonts, the settings and the window are made, and its output is
        // read once its tab's view is there.
        std::unique_ptr<terminal::PtyProcess> firstShell;
        if (openWindow) {
            terminal::ShellPlace place;
            if (ownCommand) {
                place.folder = CurrentFolder();
                place.command = xterm.command;
            }
            firstShell = terminal::TerminalView::StartShellAhead(place);
        }
        // Its own desktop entry, by which Wayland shells and docks name its
        // windows and show its icon.
        QGuiApplication::setDesktopFileName(QStringLiteral("org.marquell.Marquell.Terminal"));
        if (fonts) fonts->Wait();
        LoadFonts();
        terminal::SettingsStore settings;
        settings.Load(terminal::SettingsStore::DefaultPath());
        terminalApp.emplace(std::move(settings));
        // The application's icon on every window; with a first window, once
        // it has drawn itself (the icon would delay its first showing).
        if (openWindow) {
            // The first window, before scripts can ask for windows.
            const terminal::TerminalWindow* first = terminalApp->NewWindow(std::move(firstShell));
            if (xterm.title) {
                if (terminal::TerminalView* tab = first->CurrentTab()) tab->SetCustomTitle(*xterm.title);
            }
            fw::ShowApplicationIconOnWindowsOnceDrawn(fw::ProgramIcon(), first->windowHandle());
        } else {
            fw::ShowApplicationIconOnWindows(fw::ProgramIcon());
            terminalApp->EndWhenIdle();
        }
        handler.emplace(*terminalApp);
        server.emplace([&](const fw::TerminalRequest& request) { return handler->Handle(request); });
        try {
            server->Listen(socketPath);
        } catch (const fw::RuntimeException& e) {
            // A command's Terminal beside another one goes without scripts.
            if (!ownCommand) fw::ReportNotice(ProgramName().toStdString() + ": scripting is off: " + e.Message());
        }
    });
    if (started) status = QApplication::exec();

    if (server) server->Flush(std::chrono::milliseconds(500));
    // Windows closed by now are deleted before the application object goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    server.reset();
    handler.reset();
    terminalApp.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return started ? status : 1;
}
