#pragma once
// A QApplication for the harnesses that need widgets or text documents
// (offscreen unless QT_QPA_PLATFORM says otherwise), made at the first call
// and kept for the process.

#include <QApplication>

#include <cstdlib>

namespace fuzz {

inline void EnsureApplication() {
    static QApplication* application = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)application;
}

}  // namespace fuzz
