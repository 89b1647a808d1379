// The scrolling canvas's frame costs.
//
// BM_DirectFrame: one frame of a full-window canvas painted straight from its
// paint event (1000 x 800 view, the handler filling rectangles row by row)
// through the canvas's paint entry into a 1000 x 800 picture, at content
// offset 0 and at 50,000,000 points into a tall content: the two must cost
// the same (the summary prints their ratio; target <= 1.1).
//
// BM_WheelAnimation: one notch of the wheel through the widget's wheel entry,
// then one second of refresh ticks on a virtual clock (1 ms a tick), painting
// a frame after each tick. Reports frames per animation and the allocations
// per frame on the canvas's side (ticks and paints; the picture is made once).
//
// Every benchmark reports "allocs/frame".

#include <benchmark/benchmark.h>

#include <QApplication>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>

#include "canvas/CanvasWidgetHost.h"
#include "canvas/ZarvoScrollingCanvas.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Window.h"

#include "AllocationCounting.h"
#include "support/ZarvoGeometry.h"

namespace {

constexpr std::int64_t kViewWidth = 1000;
constexpr std::int64_t kViewHeight = 800;

// The canvas with its paint and wheel entries reachable.
class BenchCanvas : public ZarvoScrollingCanvas {
public:
    void PaintInto(fw::Graphics& g) { Event_Paint(g, areas_); }
    bool Wheel(double x, double y, double notchesY) {
        CanvasWheelInput in;
        in.x = x;
        in.y = y;
        in.angleDeltaY = -120 * notchesY;
        return NativeWheel(in);
    }

private:
    std::vector<fw::Rect> areas_{fw::Rect(0, 0, kViewWidth, kViewHeight)};
};

// A canvas in a headless window (a canvas paints only inside a window), in
// the lists' configuration, painting rows of 20 points as two filled
// rectangles each, with content 1000 x `height`. Closing the window ends it.
struct Opened {
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<BenchCanvas> canvas;
    ~Opened() {
        if (window) window->Close();
    }
};

std::unique_ptr<Opened> MakeCanvas(std::int64_t height, fw::Picture& picture) {
    auto opened = std::make_unique<Opened>();
    opened->window = std::make_shared<fw::Window>(fw::Window::Frame::Document, kViewWidth + 40, kViewHeight + 40);
    auto c = opened->canvas = std::make_shared<BenchCanvas>();
    c->Place(opened->window, "List", {0, 0, kViewWidth, kViewHeight});
    opened->window->Open();
    c->setrenderMode(1);
    c->ClipScrollingLayerDrawing = false;
    c->UseOverlayLayer = true;
    c->AlignmentHorizonal = 1;
    c->AlignmentVertical = 1;
    c->setAutoHideScrollers(false);
    c->setPageScroll(true);
    c->setScrollBarsHaveBorder(true);
    c->setScrollBarSize(10);
    // The area is in content units; offsetX/offsetY are the content point at
    // the graphics' top-left corner.
    c->PaintScrollingLayer = [](fw::Graphics& g, const ZarvoGeometry::DoubleRect& area, double scale, double ox,
                                double oy) {
        const double row = 20;
        for (double r = std::floor(area.top() / row); r * row < area.bottom(); ++r) {
            g.SetForeColor(std::fmod(r, 2) == 0 ? fw::Color::RGB(255, 255, 255) : fw::Color::RGB(240, 244, 250));
            g.FillRect((area.left() - ox) * scale, (r * row - oy) * scale, area.width() * scale, row * scale);
            g.SetForeColor(fw::Color::RGB(30, 30, 30));
            g.FillRect((10 - ox) * scale, (r * row - oy + 6) * scale, 300 * scale, 8 * scale);
        }
        return true;
    };
    c->PaintInto(*picture.Graphics());
    c->setScrollingLayerSize(std::make_shared<fw::Size>(1000, height));
    c->PaintInto(*picture.Graphics());
    return opened;
}

std::map<std::int64_t, double> gFrameNs;

void BM_DirectFrame(benchmark::State& state) {
    const std::int64_t offset = state.range(0);
    auto picture = fw::Picture::Create(kViewWidth, kViewHeight);
    auto opened = MakeCanvas(100'000'000, *picture);
    auto& c = opened->canvas;
    c->setScrollPositionY(static_cast<double>(offset));
    auto& g = *picture->Graphics();
    c->PaintInto(g);
    const long long before = gAllocations.load(std::memory_order_relaxed);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) c->PaintInto(g);
    const auto ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    gFrameNs[offset] = ns / static_cast<double>(state.iterations());
    const long long allocations = gAllocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["scroll_y"] = c->ScrollPositionY();
}
BENCHMARK(BM_DirectFrame)->Arg(0)->Arg(50'000'000)->Unit(benchmark::kMicrosecond);

// The canvas's own share of a frame: the same frame with a paint handler that
// draws nothing, so what is counted is the compositor, the bars and the border.
void BM_CanvasSideOfAFrame(benchmark::State& state) {
    auto picture = fw::Picture::Create(kViewWidth, kViewHeight);
    auto opened = MakeCanvas(100'000'000, *picture);
    auto& c = opened->canvas;
    c->PaintScrollingLayer = [](fw::Graphics&, const ZarvoGeometry::DoubleRect&, double, double, double) {
        return true;
    };
    c->setScrollPositionY(50'000'000);
    auto& g = *picture->Graphics();
    c->PaintInto(g);
    const long long before = gAllocations.load(std::memory_order_relaxed);
    for (auto _ : state) c->PaintInto(g);
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(gAllocations.load(std::memory_order_relaxed) - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CanvasSideOfAFrame)->Unit(benchmark::kMicrosecond);

void BM_WheelAnimation(benchmark::State& state) {
    fw::ScopedVirtualScheduler clock;
    auto picture = fw::Picture::Create(kViewWidth, kViewHeight);
    auto opened = MakeCanvas(100'000, *picture);
    auto& c = opened->canvas;
    auto& g = *picture->Graphics();
    long long allocations = 0;
    long long frames = 0;
    double travelled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c->setScrollPositionY(0);
        c->PaintInto(g);
        state.ResumeTiming();
        const long long before = gAllocations.load(std::memory_order_relaxed);
        c->Wheel(500, 400, 1);
        for (int tick = 0; tick < 1000; ++tick) {
            clock.AdvanceMs(1);
            c->PaintInto(g);
            ++frames;
        }
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
        travelled = c->ScrollPositionY();
    }
    state.counters["frames/animation"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["scrolled_points"] = travelled;
}
BENCHMARK(BM_WheelAnimation)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gFrameNs.count(0) != 0 && gFrameNs.count(50'000'000) != 0 && gFrameNs[0] > 0) {
        std::printf("frame at offset 50,000,000 / frame at offset 0: %.3f (target <= 1.1)\n",
                    gFrameNs[50'000'000] / gFrameNs[0]);
    }
    return 0;
}
