// Marquell's entry point.

#include <QApplication>

#include <cstdio>

#include "platform/core/Errors.h"
#include "platform/core/ProcessList.h"

int main(int argc, char** argv) {
    // Passwords pass through this process: no core dumps, no ptrace or
    // /proc/<pid>/mem for other processes of the user.
    fw::MakeProcessNonDumpable();
    const fw::LeakCheckAtExit leakCheck;
    QApplication app(argc, argv);
    QApplication::setApplicationName("Marquell");
    QApplication::setApplicationVersion("3.2.0");
    std::puts("Marquell 3.2.0: the application's windows are not built yet; nothing to show.");
    return 0;
}
