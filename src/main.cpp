// Marquell's entry point.

#include <QApplication>

#include <cstdio>

#include "app/CommandLine.h"
#include "app/Startup.h"
#include "platform/core/ApplicationIcon.h"
#include "platform/core/Display.h"
#include "platform/core/ProcessList.h"
#include "platform/core/StartupId.h"
#include "platform/core/TerminationSignals.h"
#include "platform/widgets/App.h"

int main(int argc, char** argv) {
    // Passwords pass through this process: no core dumps, no ptrace or
    // /proc/<pid>/mem for other processes of the user.
    fw::MakeProcessNonDumpable();
    const fw::LeakCheckAtExit leakCheck;
    if (!fw::DisplayIsNamed()) {
        // --help and --version answer without a display.
        const QCoreApplication commandLine(argc, argv);
        CommandLine::Read(commandLine);
        std::fputs(
            "Marquell needs a graphical desktop: no display is set (DISPLAY or WAYLAND_DISPLAY).\n"
            "Start it from a desktop session, or on a remote machine with X forwarding (ssh -X).\n",
            stderr);
        return 1;
    }
    fw::StartupId::Take();
    QApplication app(argc, argv);
    fw::StartupId::MarkFirstWindow();
    CommandLine::Read(app);
    Startup::CreateApplication();
    // The application's icon on every window (task lists, window switchers):
    // the built-in pictures, so that no theme lookup runs after the start.
    fw::ShowBuiltInIconOnWindows(fw::ProgramIcon());
    // Ended from outside (logout, kill): quit as the Quit item does, saving the tables.
    fw::QuitOnTerminationSignals([] { fw::App::Quit(); });
    return Startup::Run();
}
