// Main of every test program: Qt runs headless on the offscreen platform with
// DejaVu Sans as the application font, so drawing and measuring do not depend
// on the machine.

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
    return RUN_ALL_TESTS();
}
