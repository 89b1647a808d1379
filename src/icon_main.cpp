// Writes the application's icon as PNG files: icon_main <folder> <side>...
// makes <folder>/<side>x<side>/apps/marquell.png for each side (the layout of
// an icon theme's folder).

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/EasyStatusItem.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: marquell-icon <folder> <side>...\n", stderr);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    for (int i = 2; i < argc; ++i) {
        const int side = std::atoi(argv[i]);
        if (side < 16 || side > 1024) {
            std::fprintf(stderr, "marquell-icon: %s is not a side from 16 to 1024 pixels\n", argv[i]);
            return 2;
        }
        const QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(side);
        if (!QDir().mkpath(folder)) return 1;
        const QImage image = StatusIcon::Render(side, QColor(40, 44, 52));
        if (!image.save(folder + "/marquell.png")) {
            std::fprintf(stderr, "marquell-icon: cannot write %s/marquell.png\n", folder.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
