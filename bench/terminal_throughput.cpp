// Emulator throughput: bytes per second from a buffer through libvterm into
// the Terminal's screen model (cells, scrollback, wrap tracking), no pty and
// no painting.

#include <benchmark/benchmark.h>

#include <string>

#include "terminal/Screen.h"

namespace {

// Plain text lines of varying length, as a build log or `cat` of a file.
std::string PlainText(std::size_t size) {
    std::string out;
    int n = 0;
    while (out.size() < size) {
        out += "line " + std::to_string(n) + ": the quick brown fox jumps over the lazy dog";
        out.append(static_cast<std::size_t>(n % 40), '.');
        out += "\r\n";
        ++n;
    }
    return out;
}

// Coloured output with SGR sequences, as `ls --color` or a compiler's diagnostics.
std::string ColouredText(std::size_t size) {
    std::string out;
    int n = 0;
    while (out.size() < size) {
        out += "\x1b[1;3" + std::to_string(n % 8) + "mfile" + std::to_string(n) + "\x1b[0m  ";
        out += "\x1b[38;5;" + std::to_string(n % 256) + "mindexed\x1b[0m ";
        out += "\x1b[38;2;10;200;" + std::to_string(n % 256) + "mrgb\x1b[0m\r\n";
        ++n;
    }
    return out;
}

// Long lines that wrap several times, with UTF-8 and wide characters.
std::string WrappingText(std::size_t size) {
    std::string out;
    while (out.size() < size) {
        for (int i = 0; i < 30; ++i) out += "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac ";
        out += "\r\n";
    }
    return out;
}

void Feed(benchmark::State& state, const std::string& data) {
    terminal::Screen screen(50, 160);
    constexpr std::size_t kChunk = 4096;  // the pty hands over pieces of this order
    for (auto _ : state) {
        for (std::size_t at = 0; at < data.size(); at += kChunk) {
            screen.Write(std::string_view(data).substr(at, kChunk));
        }
        benchmark::DoNotOptimize(screen.Cursor());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

void BM_PlainText(benchmark::State& state) { Feed(state, PlainText(1 << 20)); }
void BM_ColouredText(benchmark::State& state) { Feed(state, ColouredText(1 << 20)); }
void BM_WrappingUnicode(benchmark::State& state) { Feed(state, WrappingText(1 << 20)); }

void BM_ContentsWithFullScrollback(benchmark::State& state) {
    terminal::Screen screen(50, 160);
    screen.Write(PlainText(2 << 20));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string contents = screen.Contents();
        bytes += contents.size();
        benchmark::DoNotOptimize(contents.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

BENCHMARK(BM_PlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColouredText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrappingUnicode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContentsWithFullScrollback)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
