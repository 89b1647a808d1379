// Main of every test program: Qt runs headless on the offscreen platform with
// DejaVu Sans as the application font, so drawing and measuring do not depend
// on the machine. With MARQUELL_SKIPPED_EXIT_CODE set, a run whose tests were
// all skipped ends with that code (CTest counts the run as skipped).

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include <cstdlib>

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
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    const char* skippedCode = std::getenv("MARQUELL_SKIPPED_EXIT_CODE");
    if (result == 0 && skippedCode != nullptr && run.successful_test_count() == 0 && run.skipped_test_count() > 0) {
        return std::atoi(skippedCode);
    }
    return result;
}
