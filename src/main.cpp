// Marquell's entry point.

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/Startup.h"
#include "platform/core/ProcessList.h"
#include "platform/core/TerminationSignals.h"
#include "platform/widgets/App.h"

namespace {

// Whether Qt can reach a display: a platform is chosen, or an X or Wayland
// display is named.
bool HasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Passwords pass through this process: no core dumps, no ptrace or
    // /proc/<pid>/mem for other processes of the user.
    fw::MakeProcessNonDumpable();
    const fw::LeakCheckAtExit leakCheck;
    if (!HasDisplay()) {
        std::fputs(
            "Marquell needs a graphical desktop: no display is set (DISPLAY or WAYLAND_DISPLAY).\n"
            "Start it from a desktop session, or on a remote machine with X forwarding (ssh -X).\n",
            stderr);
        return 1;
    }
    QApplication app(argc, argv);
    Startup::CreateApplication();
    // Ended from outside (logout, kill): quit as the Quit item does, saving the tables.
    fw::QuitOnTerminationSignals([] { fw::App::Quit(); });
    return Startup::Run();
}
