#pragma once
// A window's animated growth paused halfway, for the tests of its frames:
// what the window showed then and at the end beside what a whole repaint
// draws, and the frame a growth that slides its bottom band shows.

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QImage>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/EventLoop.h"
#include "common/FrameworkTesting.h"
#include "platform/widgets/Window.h"

namespace testing_support {

// What a growth showed halfway (the frame, once it reached the window) and
// at the end, what a whole repaint draws at both, and the size halfway.
struct PausedGrowth {
    QImage halfway;
    QImage drawnHalfway;
    QSize sizeHalfway;
    QImage end;
    QImage drawnEnd;
};

// Shows `w` and waits for its first paint; whether it came.
inline bool ShowAndWaitForTheFirstPaint(fw::Window& w) {
    QWidget* top = w.NativeWidget();
    PaintCount shown;
    top->installEventFilter(&shown);
    w.Show();
    const bool painted = WaitFor([&] { return shown.paints > 0; });
    top->removeEventFilter(&shown);
    return painted;
}

// Starts `w`'s growth (`start`, an animated resize to the height
// `endHeight`), pauses it once the window is taller than it was, reads the
// frame shown, and lets it end. `frames` counts its frames; the paints the
// whole repaints this makes to compare are taken off the `counted` ones.
inline PausedGrowth GrowPausingHalfway(fw::Window& w, const std::function<void()>& start, std::int64_t endHeight,
                                       int& frames, const std::vector<PaintCount*>& counted) {
    QWidget* top = w.NativeWidget();
    // The paints of the window and of the picture it shows while it grows,
    // and how many there were at the last frame of its resize: a frame has
    // reached the window once it was painted since.
    PaintCount painted;
    int paintedAtFrame = 0;
    top->installEventFilter(&painted);
    w.OnResized = [&](fw::Window&) {
        ++frames;
        if (QWidget* picture = top->findChild<QWidget*>(QStringLiteral("fwGrowthPicture"));
            picture != nullptr && picture->property("counted").isNull()) {
            picture->setProperty("counted", true);
            picture->installEventFilter(&painted);
        }
        paintedAtFrame = painted.paints;
    };
    const auto uncounted = [&](const std::function<QImage()>& draw) {
        std::vector<int> before;
        for (const PaintCount* count : counted) before.push_back(count->paints);
        QImage image = draw();
        for (std::size_t i = 0; i < counted.size(); ++i) counted[i]->paints = before[i];
        return image;
    };
    PausedGrowth growth;
    const std::int64_t startHeight = w.Height();
    start();
    WaitFor([&] { return w.Height() > startHeight; });
    auto* animation = top->findChild<QVariantAnimation*>();
    EXPECT_NE(animation, nullptr);
    if (animation != nullptr) {
        animation->pause();
        // The frame shown: painted after it was asked for, and by the repaint
        // that brings the store the growth reserved back to the window's size.
        EXPECT_TRUE(WaitFor([&] { return painted.paints > paintedAtFrame && top->backingStore()->size() == top->size(); }));
        growth.sizeHalfway = QSize(static_cast<int>(w.Width()), static_cast<int>(w.Height()));
        growth.halfway = ShownContent(w);
        growth.drawnHalfway = uncounted([&] { return DrawnContent(w); });
        animation->resume();
    }
    WaitFor([&] {
        return w.Height() == endHeight && top->findChild<QVariantAnimation*>() == nullptr && painted.paints > paintedAtFrame;
    });
    growth.end = ShownContent(w);
    growth.drawnEnd = uncounted([&] { return DrawnContent(w); });
    w.OnResized = nullptr;
    top->removeEventFilter(&painted);
    return growth;
}

// The frame at `height` of a growth that slides its bottom band: the end's
// picture `end` down to the band (whose top is at `bandTop` at the end),
// then the band.
inline QImage SlidFrame(const QImage& end, int height, int bandTop) {
    const int band = end.height() - bandTop;
    QImage frame = end.copy(0, 0, end.width(), height);
    for (int y = 0; y < band && height - band + y >= 0; ++y) {
        std::copy_n(end.constScanLine(bandTop + y), end.bytesPerLine(), frame.scanLine(height - band + y));
    }
    return frame;
}

}  // namespace testing_support
