/*
 * Turns raw opacity and colour-share tables into a QIcon and makes it the application's window
 * icon, which a picture from the icon theme may later replace. The built-in icon is set first and
 * the theme is asked from a timer, so a null theme icon leaves the built-in one in place. The
 * delayed start puts a self-deleting watch in front of that same path. Timers and watch hang on
 * the QCoreApplication instance, which must exist before they are made.
 */
#include "platform/core/ApplicationIcon.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QWindow>

#include <cstddef>
#include <functional>
#include <utility>

#include "platform/core/Errors.h"

namespace fw {

QIcon IconOf(const BuiltInIcon& builtIn) {
    QIcon icon;
    const QColor body = builtIn.colour, glyph = builtIn.glyphColour;
    // Weighted mean of two channels; adding 127 rounds to the nearest instead of down. From 0 to
    // 100 at share 127: 12700 + 127 = 12827, and 12827 / 255 gives 50, where plain division would
    // give 49.
    const auto mix = [](int from, int to, int share) { return (from * (255 - share) + to * share + 127) / 255; };
    for (const IconPicture& picture : builtIn.pictures) {
        QImage image(picture.side, picture.side, QImage::Format_ARGB32);
        for (int y = 0; y < picture.side; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * picture.side;
            const unsigned char* opacity = picture.opacity + row;
            const unsigned char* share = picture.glyph + row;
            for (int x = 0; x < picture.side; ++x) {
                // A new QImage holds uninitialised memory, so clear pixels have to be written too.
                // The format is not premultiplied: the mixed colour goes in unscaled beside its
                // opacity.
                line[x] = opacity[x] == 0 ? 0
                                          : qRgba(mix(body.red(), glyph.red(), share[x]),
                                                  mix(body.green(), glyph.green(), share[x]),
                                                  mix(body.blue(), glyph.blue(), share[x]), opacity[x]);
            }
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
        // The ratio 1.0 keeps the result in plain pixels, whatever the screen's scaling.
        const QPixmap pixmap = theme.pixmap(QSize(side, side), 1.0);
        if (!pixmap.isNull()) icon.addPixmap(pixmap);
    }
    return icon;
}

void ShowBuiltInIconOnWindows(const BuiltInIcon& builtIn) {
    const QIcon icon = IconOf(builtIn);
    // Without pictures IconOf returns a null icon, and the icon set before then stays.
    if (!icon.isNull()) QGuiApplication::setWindowIcon(icon);
}

void ShowApplicationIconOnWindows(const BuiltInIcon& builtIn) {
    ShowBuiltInIconOnWindows(builtIn);
    QTimer::singleShot(kThemeIconDelay, QCoreApplication::instance(), [] {
        const QIcon theme = ThemeIcon();
        if (!theme.isNull()) QGuiApplication::setWindowIcon(theme);
    });
}

namespace {

// Calls `then` once `window` has drawn itself for the first time: a window
// draws itself in answer to its first expose event, so that a call queued as
// the event comes runs after the drawing. Or after kFirstDrawingWait, or
// once the window is gone. Deletes itself after the call.
class FirstDrawingWatch : public QObject {
public:
    FirstDrawingWatch(QWindow* window, std::function<void()> then)
        : QObject(QCoreApplication::instance()), window_(window), then_(std::move(then)) {
        // `window` must not be null. Expose event, destroyed signal and timer all end in Call, and
        // whichever comes first wins.
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, &FirstDrawingWatch::Call);
        QTimer::singleShot(kFirstDrawingWait, this, &FirstDrawingWatch::Call);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Expose events also come when a window stops being exposed, hence the isExposed test.
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
            QMetaObject::invokeMethod(this, &FirstDrawingWatch::Call, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Call() {
        if (called_) return;
        // Set before `then_` runs, so that a second queued expose or the timer finds the work
        // done, even if `then_` runs an event loop.
        called_ = true;
        // `window_` is already null when the destroyed signal leads here.
        if (window_) window_->removeEventFilter(this);
        Guard("ApplicationIcon.FirstDrawing", then_);
        deleteLater();
    }

    QPointer<QWindow> window_;
    std::function<void()> then_;
    bool called_ = false;
};

}  // namespace

void ShowApplicationIconOnWindowsOnceDrawn(const BuiltInIcon& builtIn, QWindow* window) {
    if (window == nullptr) {
        ShowApplicationIconOnWindows(builtIn);
        return;
    }
    // The lambda copies the colours and the span, not the picture tables the span points to.
    new FirstDrawingWatch(window, [builtIn] { ShowApplicationIconOnWindows(builtIn); });
}

}  // namespace fw
