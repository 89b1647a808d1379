// What a resize of a tab costs with a full scrollback of 100,000 lines: the
// window made wider and narrower by ten columns (the screen and the
// scrollback wrapped again at the new width), taller and shorter by six rows
// (the columns kept), and what the scrollback holds after each (bytes, as
// "scrollback_bytes"). The lines are those of a build log and of a shell:
// short and long ones (a long one wrapped by the terminal at 80 columns),
// some coloured, one in twenty with wide characters.

#include <benchmark/benchmark.h>

#include <string>

#include "terminal/BuildLogLines.h"
#include "terminal/Screen.h"

namespace {

using terminal::Screen;

constexpr std::size_t kLines = 100000;

// A tab of 80 × 24 with kLines lines in its scrollback.
Screen& FullTab() {
    static Screen* screen = [] {
        auto* made = new Screen(24, 80, kLines);
        made->Write(terminal_testing::BuildLog(kLines + 24, [](std::size_t) { return std::string(); }));
        return made;
    }();
    return *screen;
}

void Report(benchmark::State& state, const Screen& screen) {
    state.counters["scrollback_lines"] = static_cast<double>(screen.ScrollbackSize());
    state.counters["scrollback_bytes"] = static_cast<double>(screen.Scrollback().StorageBytes());
}

// Each iteration one resize, to the other size of the two.
void Resizing(benchmark::State& state, int rows, int cols) {
    Screen& screen = FullTab();
    screen.Resize(24, 80);
    bool other = false;
    for (auto _ : state) {
        other = !other;
        screen.Resize(other ? rows : 24, other ? cols : 80);
    }
    screen.Resize(24, 80);
    Report(state, screen);
}

void BM_ResizeWiderAndBack(benchmark::State& state) { Resizing(state, 24, 90); }
void BM_ResizeNarrowerAndBack(benchmark::State& state) { Resizing(state, 24, 70); }
void BM_ResizeTallerAndBack(benchmark::State& state) { Resizing(state, 30, 80); }

BENCHMARK(BM_ResizeWiderAndBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeNarrowerAndBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeTallerAndBack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
