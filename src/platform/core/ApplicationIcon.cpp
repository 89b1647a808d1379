#include "platform/core/ApplicationIcon.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QTimer>

#include <cstddef>

namespace fw {

QIcon IconOf(const BuiltInIcon& builtIn) {
    QIcon icon;
    const QRgb colour = builtIn.colour.rgb() & 0xFFFFFFu;
    for (const IconPicture& picture : builtIn.pictures) {
        QImage image(picture.side, picture.side, QImage::Format_ARGB32);
        for (int y = 0; y < picture.side; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const unsigned char* opacity = picture.opacity + static_cast<std::ptrdiff_t>(y) * picture.side;
            for (int x = 0; x < picture.side; ++x) line[x] = opacity[x] == 0 ? 0 : (QRgb(opacity[x]) << 24) | colour;
        }
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QIcon ThemeIcon() {
    const QString name = QString::fromLatin1(kApplicationIconName);
    if (!QIcon::hasThemeIcon(name)) return {};
    // The theme's pictures at the window sides only (a theme offers larger
    // ones too).
    const QIcon theme = QIcon::fromTheme(name);
    QIcon icon;
    for (const int side : kWindowIconSides) {
        const QPixmap pixmap = theme.pixmap(QSize(side, side), 1.0);
        if (!pixmap.isNull()) icon.addPixmap(pixmap);
    }
    return icon;
}

void ShowApplicationIconOnWindows(const BuiltInIcon& builtIn) {
    const QIcon icon = IconOf(builtIn);
    if (!icon.isNull()) QGuiApplication::setWindowIcon(icon);
    QTimer::singleShot(kThemeIconDelay, QCoreApplication::instance(), [] {
        const QIcon theme = ThemeIcon();
        if (!theme.isNull()) QGuiApplication::setWindowIcon(theme);
    });
}

}  // namespace fw
