#include "platform/core/ApplicationIcon.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QSize>

namespace fw {

QIcon ApplicationIcon(const QString& builtInFolder) {
    QIcon icon;
    const QString name = QString::fromLatin1(kApplicationIconName);
    if (QIcon::hasThemeIcon(name)) {
        // The theme's pictures at the window sides only (a theme offers
        // larger ones too).
        const QIcon theme = QIcon::fromTheme(name);
        for (const int side : kWindowIconSides) {
            const QPixmap pixmap = theme.pixmap(QSize(side, side), 1.0);
            if (!pixmap.isNull()) icon.addPixmap(pixmap);
        }
        if (!icon.isNull()) return icon;
    }
    for (const int side : kWindowIconSides) {
        const QString file = QStringLiteral("%1/%2x%2/apps/%3.png").arg(builtInFolder).arg(side).arg(name);
        if (QFile::exists(file)) icon.addFile(file, QSize(side, side));
    }
    return icon;
}

void ShowApplicationIconOnWindows() {
    const QIcon icon = ApplicationIcon();
    if (!icon.isNull()) QGuiApplication::setWindowIcon(icon);
}

}  // namespace fw
