// What a resize of a tab costs with a full scrollback of 100,000 lines: the
// window made wider and narrower by ten columns (the screen and the
// scrollback wrapped again at the new width), taller and shorter by six rows
// (the columns kept), and what the scrollback holds after each (bytes, as
// "scrollback_bytes"). The lines are those of a build log and of a shell:
// short and long ones (a long one wrapped by the terminal at 80 columns),
// some coloured, one in twenty with wide characters.

#include <benchmark/benchmark.h>

#include <string>

#include "terminal/Screen.h"

namespace {

using terminal::Screen;

constexpr std::size_t kLines = 100000;

// A tab of 80 × 24 with kLines lines in its scrollback.
Screen& FullTab() {
    static Screen* screen = [] {
        auto* made = new Screen(24, 80, kLines);
        std::string text;
        for (std::size_t line = 0; line < kLines + 24; ++line) {
            const std::string n = std::to_string(line);
            switch (line % 5) {
                case 0: text += "make[2]: Entering directory '/home/user/src/project/build/" + n + "'"; break;
                case 1:
                    text += "\x1b[32m[ " + n + "%]\x1b[0m Building CXX object src/CMakeFiles/core.dir/file" + n +
                            ".cpp.o -- a line long enough that the terminal wraps it at eighty columns, once";
                    break;
                case 2: text += "$ ls -l " + n; break;
                case 3: text += line % 20 == 3 ? "\xe6\xbc\xa2\xe5\xad\x97 wide " + n : "total " + n; break;
                default: text += "-rw-r--r-- 1 user user 4096 Dec 25 12:00 file" + n + ".txt"; break;
            }
            text += "\r\n";
            if (text.size() > (1u << 20)) {
                made->Write(text);
                text.clear();
            }
        }
        made->Write(text);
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
