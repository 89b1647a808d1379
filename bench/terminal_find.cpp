// Find in a tab with a full scrollback of 100,000 lines (the lines of a
// build log and of a shell: short and long ones, some wrapped at 80 columns,
// some coloured, one in twenty with wide characters): the whole scrollback
// and screen searched for a word that one line holds, for one that every
// fifth line holds, and with the case matched (goal: 100 ms at the most).

#include <benchmark/benchmark.h>

#include <string>

#include "terminal/BuildLogLines.h"
#include "terminal/Screen.h"
#include "terminal/TextSearch.h"

namespace {

using terminal::MatchCase;
using terminal::Screen;
using terminal::TextSearch;

constexpr std::size_t kLines = 100000;

Screen& FullTab() {
    static Screen* screen = [] {
        auto* made = new Screen(24, 80, kLines);
        // One line in the middle of the scrollback tells of the error looked for.
        made->Write(terminal_testing::BuildLog(kLines + 24, [](std::size_t n) {
            return std::string(n == kLines / 2 ? "error: No space left on device" : "");
        }));
        return made;
    }();
    return *screen;
}

void Finding(benchmark::State& state, std::u32string_view text, MatchCase matchCase) {
    const Screen& screen = FullTab();
    std::size_t found = 0;
    for (auto _ : state) {
        const TextSearch search(text, matchCase);
        found = search.FindIn(screen).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = static_cast<double>(found);
    state.counters["lines"] = static_cast<double>(screen.LineCount());
}

void BM_FindOneLine(benchmark::State& state) { Finding(state, U"no space left", MatchCase::Ignore); }
void BM_FindEveryFifthLine(benchmark::State& state) { Finding(state, U"building", MatchCase::Ignore); }
void BM_FindWithTheCaseMatched(benchmark::State& state) { Finding(state, U"No space left", MatchCase::Match); }

BENCHMARK(BM_FindOneLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindEveryFifthLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindWithTheCaseMatched)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
