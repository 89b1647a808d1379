#pragma once
// Helpers for the scrolling canvas's tests: a fake toolkit host, a canvas
// subclass that logs the events it raises and opens up its state, and opening
// a canvas headless at a size.
//
//     fw::ScopedVirtualScheduler clock;
//     auto host = std::make_shared<canvas_testing::FakeNativeHost>();
//     auto c = canvas_testing::OpenCanvas(300, 200, host);   // open, then painted at 300 x 200
//     c->log.clear();
//     c->PaintAt(400, 200);                                  // a size change

#include <QPalette>

#include <memory>
#include <string>
#include <vector>

#include "canvas/CanvasNativeView.h"
#include "canvas/CanvasWidgetHost.h"
#include "canvas/ZarvoScrollerClass.h"
#include "canvas/ZarvoScrollingCanvas.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/draw/SystemColors.h"
#include "platform/widgets/Window.h"
#include "support/TimerKRM.h"

namespace canvas_testing {

// A toolkit whose answers the test sets, and which counts its attachments.
class FakeNativeHost final : public CanvasNativeHost {
public:
    bool transient = false;
    std::int64_t extent = 15;
    QPalette palette = fw::SystemColors::LightPalette();
    double ratio = 1;
    double rate = kDefaultRefreshRate;
    int attaches = 0;
    int detaches = 0;
    CanvasNativeView* view = nullptr;

    bool TransientScrollBars() const override { return transient; }
    std::int64_t ScrollBarExtent() const override { return extent; }
    QPalette Palette() const override { return palette; }
    double DevicePixelRatio() const override { return ratio; }
    double RefreshRate() const override { return rate; }
    void Attach(ZarvoScrollingCanvas&, CanvasNativeView& v) override {
        ++attaches;
        view = &v;
    }
    void Detach() override {
        if (view != nullptr) ++detaches;
        view = nullptr;
    }
};

// A host whose style's scroll bars hide themselves (overlay bars that take
// no room), as the canvas's own default.
inline std::shared_ptr<FakeNativeHost> TransientHost() {
    auto host = std::make_shared<FakeNativeHost>();
    host->transient = true;
    return host;
}

// A canvas that logs its notifications (one line each, with arguments) and
// makes its kept state readable.
class RecordingCanvas : public ZarvoScrollingCanvas {
public:
    RecordingCanvas() {
        Open = [this] { log.push_back("Open"); };
        CloseEvent = [this] { log.push_back("Close"); };
        Activate = [this] { log.push_back("Activate"); };
        Resizing = [this] { log.push_back("Resizing"); };
        Resized = [this] { log.push_back("Resized"); };
        Scrolled = [this] { log.push_back("Scrolled"); };
        ScrollingLayerSizeChanged = [this] { log.push_back("ScrollingLayerSizeChanged"); };
        ThemeChanged = [this] { log.push_back("ThemeChanged"); };
        ZoomChanged = [this] { log.push_back("ZoomChanged"); };
        BackingScaleChanged = [this](double s) { log.push_back("BackingScaleChanged " + Number(s)); };
    }

    // Paints the canvas into a picture of that size (its paint entry with
    // the picture's graphics), which gives the canvas its size.
    fw::PictureRef PaintAt(std::int64_t width, std::int64_t height) {
        auto picture = fw::Picture::Create(static_cast<int>(width), static_cast<int>(height));
        PaintInto(*picture->Graphics());
        return picture;
    }
    void PaintInto(fw::Graphics& g) {
        Event_Paint(g, {fw::Rect(0, 0, static_cast<std::int64_t>(g.Width()), static_cast<std::int64_t>(g.Height()))});
    }

    // Counts the entries of `log` equal to `line`.
    int Count(const std::string& line) const {
        int n = 0;
        for (const auto& l : log) n += l == line ? 1 : 0;
        return n;
    }

    static std::string Number(double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }

    using ZarvoScrollingCanvas::AdjustNSScrollers;
    using ZarvoScrollingCanvas::colorFromNSColor;
    using ZarvoScrollingCanvas::colorFromWinColor;
    using ZarvoScrollingCanvas::doNotification;
    using ZarvoScrollingCanvas::dragTimer;
    using ZarvoScrollingCanvas::mBackingScale;
    using ZarvoScrollingCanvas::mbounds;
    using ZarvoScrollingCanvas::mScrollerBounds;
    using ZarvoScrollingCanvas::PostResizeTimer;
    using ZarvoScrollingCanvas::RefreshTimer;
    using ZarvoScrollingCanvas::ReRenderZoomTimer;
    using ZarvoScrollingCanvas::mtouching;
    using ZarvoScrollingCanvas::UpdateBorderColor;

    std::vector<std::string> log;
};

// A canvas of type C (a RecordingCanvas by default), placed in a headless
// window (a canvas paints only inside a window), opened there with `host` (a
// fresh FakeNativeHost when none is given) and painted once at width x
// height. The pointer returned keeps the window alive with the canvas.
template <class C = RecordingCanvas>
std::shared_ptr<C> OpenCanvas(std::int64_t width, std::int64_t height,
                              std::shared_ptr<CanvasNativeHost> host = std::make_shared<FakeNativeHost>()) {
    struct Held {
        std::shared_ptr<fw::Window> window;
        std::shared_ptr<C> canvas;
        // Closing the window closes the canvas, after the test's locals
        // (which a Close handler may name) are gone: that handler is dropped.
        // An open window stays in the application's window list until it is
        // closed, so it is closed here, while the application still exists.
        ~Held() {
            if (canvas) canvas->CloseEvent = nullptr;
            if (window) window->Close();
        }
    };
    auto held = std::make_shared<Held>();
    held->window = std::make_shared<fw::Window>(fw::Window::Frame::Document, static_cast<int>(width) + 100,
                                                static_cast<int>(height) + 100);
    held->canvas = std::make_shared<C>();
    held->canvas->setNativeHost(std::move(host));
    held->canvas->Place(held->window, "Canvas", {0, 0, width, height});
    held->window->Open();
    if (!held->canvas->IsOpen()) held->canvas->handle_openEvent();
    held->canvas->PaintAt(width, height);
    return std::shared_ptr<C>(held, held->canvas.get());
}

// Runs the animation steps the refresh tick runs, in its order, for tests
// that drive the tick by hand.
inline void TickAnimations(ZarvoScrollingCanvas& c) {
    if (c.ZoomTimer()) c.zoomTimerRun(nullptr);
    if (c.ZoomSnapBackTimer()) c.ZoomSnapBackTimerRun(nullptr);
    if (c.ScrollToTimer()) c.ScrollToTimerRun(nullptr);
    if (c.ScrollToMouseTimer()) c.ScrollToMouseTimerRun(nullptr);
}

// A canvas of type C opened without a window and given its view size by the
// size step alone (no paint), showing content cw x ch at the top left, with
// scroll bars that take no room.
template <class C>
std::shared_ptr<C> OpenSized(std::int64_t w, std::int64_t h, std::int64_t cw, std::int64_t ch) {
    auto c = std::make_shared<C>();
    c->AlignmentHorizonal = 1;
    c->AlignmentVertical = 1;
    c->setNativeHost(TransientHost());
    c->handle_openEvent();
    bool changed = false;
    c->SizeStep(w, h, changed);
    c->setScrollingLayerSize(std::make_shared<fw::Size>(cw, ch));
    return c;
}

// A scrolling canvas whose animations the test steps by hand (Tick: what the
// refresh tick runs of them, in its order), its bounds and in-bounds check
// open to the test.
class HandTickedCanvas : public ZarvoScrollingCanvas {
public:
    using ZarvoScrollingCanvas::mbounds;
    using ZarvoScrollingCanvas::ViewIsInBounds;

    void Tick() { TickAnimations(*this); }
};

}  // namespace canvas_testing
