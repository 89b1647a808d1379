// What a screen reader costs the Terminal while output floods a tab: one
// telling reads the lines shown (ShownText::Read) and works out what changed
// since the last (TextChanges), at most once every 100 ms
// (terminal::AccessibleText::kInterval). Measured on a full screen of text
// at 80 × 24 and 250 × 70 cells, the change being one line scrolled in and
// a whole screenful. The share of one core that a flood then takes is the
// time of one telling divided by the interval ("core_share", a fraction
// printed with an SI prefix: 740u is 0.074 %).

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "terminal/Screen.h"
#include "terminal/ShownText.h"
#include "terminal/TerminalAccessible.h"

namespace {

using terminal::Screen;
using terminal::ShownText;

// A screen full of text, the cursor on its last line.
void Fill(Screen& screen, int lines, int from) {
    std::string text;
    for (int line = 0; line < lines; ++line) {
        text += "\r\n" + std::to_string(from + line) + ":";
        while (static_cast<int>(text.size() - text.rfind('\n')) < screen.Cols() - 2) text += " word";
    }
    screen.Write(text);
}

void Telling(benchmark::State& state, int scrolled) {
    const int cols = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    Screen screen(rows, cols);
    Fill(screen, rows, 0);
    int next = rows;
    for (auto _ : state) {
        state.PauseTiming();
        const ShownText before = ShownText::Read(screen, screen.ScrollbackSize(), rows);
        Fill(screen, scrolled, next);
        next += scrolled;
        state.ResumeTiming();
        const ShownText after = ShownText::Read(screen, screen.ScrollbackSize(), rows);
        benchmark::DoNotOptimize(terminal::TextChanges(before, after));
    }
    const double interval = std::chrono::duration<double>(terminal::AccessibleText::kInterval).count();
    state.counters["core_share"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * interval, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TellingALineScrolledIn(benchmark::State& state) { Telling(state, 1); }
void BM_TellingAScreenful(benchmark::State& state) { Telling(state, static_cast<int>(state.range(1))); }

BENCHMARK(BM_TellingALineScrolledIn)->Args({80, 24})->Args({250, 70})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TellingAScreenful)->Args({80, 24})->Args({250, 70})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
