// Main of every test program: Qt runs headless on the offscreen platform with
// DejaVu Sans as the application font, so drawing and measuring do not depend
// on the machine.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "Testing.h"

namespace testing_support {

RecordingErrorSink::RecordingErrorSink() : previous_(fw::SetErrorSink(this)) {}
RecordingErrorSink::~RecordingErrorSink() { fw::SetErrorSink(previous_); }

}  // namespace testing_support

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int id = QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (id >= 0) {
        QFont font(QFontDatabase::applicationFontFamilies(id).value(0), 13);
        QApplication::setFont(font);
    }
    const int result = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
    // The leak check runs here, while the worker threads Qt keeps for image
    // work are idle: at exit they may be ending while the checker stops the
    // process, which makes the checker itself fail.
    __lsan_do_leak_check();
#endif
    return result;
}
