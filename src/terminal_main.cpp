// The Terminal application's entry point.

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Terminal");
    std::puts("Terminal: the terminal windows are not built yet; nothing to show.");
    return 0;
}
