#pragma once
// Helpers for pictures of the grid: a view opened headless in a fixed
// palette, painted through the canvas's paint entry into a QImage, and
// simple comparisons of the pictures.
//
//     fw::ScopedVirtualScheduler clock;
//     gallery_testing::ScopedApplicationPalette dark(fw::SystemColors::DarkPalette());
//     auto v = gallery_testing::OpenInPalette(fw::SystemColors::DarkPalette(), 400, 300);
//     ... fill the store ...
//     v->Settle();                          // batching timers fired
//     gallery_testing::Save(v->Frame(), "grid-something-dark.png");

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ViewTesting.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Picture.h"
#include "platform/draw/SystemColors.h"

namespace gallery_testing {

class GalleryView : public view_testing::GridView {
public:
    std::int64_t frameWidth = 0;
    std::int64_t frameHeight = 0;
    // What lies under the view in its window: the palette's window colour
    // (the view itself leaves the parts it does not fill transparent).
    QColor backdrop = Qt::white;

    // Fires what the batching timers have armed (row layout, row repaints,
    // Change), in virtual time.
    void Settle() {
        if (auto* clock = dynamic_cast<fw::VirtualScheduler*>(&fw::CurrentScheduler())) clock->AdvanceMs(50);
    }
    // One frame at the view's size through the canvas's paint entry, over
    // the window's colour, as it shows on screen (in device pixels at the
    // view's backing scale).
    QImage Frame() {
        auto picture = fw::Picture::Create(static_cast<int>(frameWidth), static_cast<int>(frameHeight), BackingScale());
        Event_Paint(*picture->Graphics(), {fw::Rect(0, 0, frameWidth, frameHeight)});
        const QImage layers = picture->ToQImage();
        QImage shown(layers.size(), QImage::Format_ARGB32);
        shown.setDevicePixelRatio(layers.devicePixelRatio());
        shown.fill(backdrop);
        QPainter painter(&shown);
        painter.drawImage(0, 0, layers);
        painter.end();
        return shown;
    }
    // Whether the view has its content painter bound to the canvas.
    bool DrawsLayers() const { return static_cast<bool>(ZarvoScrollingCanvas::PaintScrollingLayer); }
};

// The application's palette replaced for a scope (what paints without a
// widget at hand reads the application's palette), then restored.
class ScopedApplicationPalette {
public:
    explicit ScopedApplicationPalette(const QPalette& palette) : saved_(QApplication::palette()) {
        QApplication::setPalette(palette);
    }
    ~ScopedApplicationPalette() { QApplication::setPalette(saved_); }
    ScopedApplicationPalette(const ScopedApplicationPalette&) = delete;
    ScopedApplicationPalette& operator=(const ScopedApplicationPalette&) = delete;

private:
    QPalette saved_;
};

// A view open in a headless window whose host and widget both give
// `palette`, with the system colours read from it; the host's screen has
// `scale` device pixels per point.
std::shared_ptr<GalleryView> OpenInPalette(const QPalette& palette, std::int64_t width, std::int64_t height,
                                           double scale = 1);

struct Look {
    const char* name;
    QPalette palette;
};
inline std::vector<Look> Looks() {
    return {Look{"light", fw::SystemColors::LightPalette()}, Look{"dark", fw::SystemColors::DarkPalette()}};
}

// The first row whose first cell reads `text`; -1 when none.
inline std::int64_t RowOf(view_testing::GridView& v, const std::string& text) {
    for (std::int64_t r = 0; r < v.store().Count(); ++r)
        if (v.store().CellText(r, 0) == text) return r;
    return -1;
}

// Pixels that differ between `a` and `b` inside `area` (clipped to both).
inline std::int64_t CountDifferentPixels(const QImage& a, const QImage& b, const QRect& area) {
    const QRect r = area.intersected(a.rect()).intersected(b.rect());
    std::int64_t n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

inline std::size_t DistinctColours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    return colours.size();
}

// Writes the picture into the build folder and prints its path.
inline void Save(const QImage& image, const std::string& name) {
    const std::string path = std::string(MARQUELL_BINARY_DIR) + "/" + name;
    if (!image.save(QString::fromStdString(path), "PNG")) {
        ADD_FAILURE() << "cannot write " << path;
        return;
    }
    std::printf("grid picture: %s\n", path.c_str());
}

}  // namespace gallery_testing
