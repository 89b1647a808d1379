// Marquell's entry point.

#include <QApplication>

#include <cstdio>

#include "platform/Errors.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Marquell");
    QApplication::setApplicationVersion("3.2.0");
    std::puts("Marquell 3.2.0: the application's windows are not built yet; nothing to show.");
    return 0;
}
