// Terminal throughput, in bytes per second:
// - the screen model alone: bytes from a buffer through libvterm into the
//   Terminal's screen model (cells, scrollback, wrap tracking), no pty and no
//   painting; beside it libvterm's own parsing of the same bytes (its state
//   layer with no callbacks), the model's lower bound;
// - the whole path, in bytes per wall-clock second: `cat` of a file in a tab
//   (a real /bin/sh on a pty, the screen model, painting on Qt's offscreen
//   platform) until its last line shows; beside it the peers urxvt
//   (rxvt-unicode) and st (stterm) doing the same on an X display
//   ($MARQUELL_PEER_DISPLAY, which scripts/bench.sh provides with Xvfb), each
//   timed from its start until it ends less its start-up with an empty file.
//   A peer that is missing is skipped with a line that says so.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vterm.h>

#include "terminal/Screen.h"
#include "terminal/Settings.h"
#include "terminal/TerminalView.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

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

constexpr std::size_t kChunk = 4096;  // the pty hands over pieces of this order

void Feed(benchmark::State& state, const std::string& data) {
    terminal::Screen screen(50, 160);
    for (auto _ : state) {
        for (std::size_t at = 0; at < data.size(); at += kChunk) {
            screen.Write(std::string_view(data).substr(at, kChunk));
        }
        benchmark::DoNotOptimize(screen.Cursor());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

// libvterm parsing the same bytes with its state layer and no callbacks.
void FeedLibvterm(benchmark::State& state, const std::string& data) {
    VTerm* vt = vterm_new(50, 160);
    vterm_set_utf8(vt, 1);
    vterm_state_reset(vterm_obtain_state(vt), 1);
    for (auto _ : state) {
        for (std::size_t at = 0; at < data.size(); at += kChunk) {
            const std::size_t n = std::min(kChunk, data.size() - at);
            vterm_input_write(vt, data.data() + at, n);
        }
    }
    vterm_free(vt);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

void BM_Model_PlainText(benchmark::State& state) { Feed(state, PlainText(1 << 20)); }
void BM_Model_ColouredText(benchmark::State& state) { Feed(state, ColouredText(1 << 20)); }
void BM_Model_WrappingUnicode(benchmark::State& state) { Feed(state, WrappingText(1 << 20)); }
void BM_Libvterm_PlainText(benchmark::State& state) { FeedLibvterm(state, PlainText(1 << 20)); }
void BM_Libvterm_ColouredText(benchmark::State& state) { FeedLibvterm(state, ColouredText(1 << 20)); }
void BM_Libvterm_WrappingUnicode(benchmark::State& state) { FeedLibvterm(state, WrappingText(1 << 20)); }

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

BENCHMARK(BM_Model_PlainText)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_Libvterm_PlainText)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_Model_ColouredText)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_Libvterm_ColouredText)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_Model_WrappingUnicode)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_Libvterm_WrappingUnicode)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_ContentsWithFullScrollback)->Unit(benchmark::kMillisecond)->MinTime(0.3);

// ---- The whole path ------------------------------------------------------------

constexpr std::size_t kFileBytes = std::size_t{16} << 20;
constexpr int kCols = 80;
constexpr int kRows = 24;
const char* const kEndLine = "END-OF-THE-BENCHMARK-TEXT";

std::string gFolder;

// The text as a file, Unix line ends, with a last line that says it ended.
std::string WriteFile(const std::string& name, std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    text += kEndLine;
    text += "\n";
    const std::string path = gFolder + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

const std::string& PlainFile() {
    static const std::string path = WriteFile("plain.txt", PlainText(kFileBytes));
    return path;
}
const std::string& ColouredFile() {
    static const std::string path = WriteFile("coloured.txt", ColouredText(kFileBytes));
    return path;
}
const std::string& EmptyFile() {
    static const std::string path = WriteFile("empty.txt", "");
    return path;
}

bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (condition()) return true;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return condition();
}

// Whether the screen's rows (not the scrollback) show the end line.
bool EndShown(const terminal::Screen& screen) {
    const std::size_t first = screen.ScrollbackSize();
    return screen.Text(first, 0, screen.LineCount() - 1, screen.Cols()).find(kEndLine) != std::string::npos;
}

// `cat` of the file in a shown tab, from the command until its end shows.
void CatInTab(benchmark::State& state, const std::string& path) {
    const auto sets = terminal::SettingsStore();
    terminal::TerminalView view(*sets.FindByName("Basic"));
    view.resize(view.SizeForCells(kCols, kRows));
    view.show();
    view.StartShell();
    if (!RunUntil([&] { return view.Contents().find_first_not_of(" \n") != std::string::npos; },
                  std::chrono::seconds(10))) {
        state.SkipWithError("the shell shows no prompt");
        return;
    }
    const std::size_t bytes = std::filesystem::file_size(path);
    for (auto _ : state) {
        view.Type("clear; cat '" + path + "'\r");
        if (!RunUntil([&] { return EndShown(view.GetScreen()); }, std::chrono::seconds(60))) {
            state.SkipWithError("the file's end never showed");
            return;
        }
        state.PauseTiming();
        view.Type("clear\r");
        RunUntil([&] { return !EndShown(view.GetScreen()); }, std::chrono::seconds(10));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void BM_EndToEnd_Terminal_PlainText(benchmark::State& state) { CatInTab(state, PlainFile()); }
void BM_EndToEnd_Terminal_ColouredText(benchmark::State& state) { CatInTab(state, ColouredFile()); }

std::optional<std::string> FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t at = 0;
    while (at <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', at), folders.size());
        const std::string candidate = folders.substr(at, end - at) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return std::nullopt;
}

// Runs a peer terminal with `cat FILE` until it ends; the wall-clock time.
double RunPeer(const std::vector<std::string>& command, const std::string& display) {
    std::vector<std::string> environment = {"DISPLAY=" + display, "HOME=" + gFolder, "SHELL=/bin/sh"};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (name != "DISPLAY=" && name != "HOME=" && name != "SHELL=") environment.push_back(entry);
    }
    std::vector<char*> env;
    for (std::string& e : environment) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A peer's bytes per wall-clock second: its run with the file less its run
// with an empty file (its start-up and ending), medians of the iterations.
void PeerCat(benchmark::State& state, const std::string& program, const std::string& package,
             const std::function<std::vector<std::string>(const std::string&, const std::string&)>& command,
             const std::string& path) {
    const char* display = std::getenv("MARQUELL_PEER_DISPLAY");
    const std::optional<std::string> executable = FindProgram(program);
    if (!executable || display == nullptr || display[0] == '\0') {
        state.SkipWithError(("peer skipped: " + program + " (" + package + ") " +
                             (executable ? "has no X display (run through scripts/bench.sh)" : "is not installed"))
                                .c_str());
        for (auto _ : state) {
        }
        return;
    }
    const std::size_t bytes = std::filesystem::file_size(path);
    std::vector<double> net;
    for (auto _ : state) {
        const double empty = RunPeer(command(*executable, EmptyFile()), display);
        const double full = RunPeer(command(*executable, path), display);
        if (empty < 0 || full < 0) {
            state.SkipWithError(("peer skipped: " + program + " did not start").c_str());
            return;
        }
        net.push_back(std::max(full - empty, 1e-6));
        state.SetIterationTime(full - empty);
    }
    std::sort(net.begin(), net.end());
    state.counters["net_MB_per_s"] = static_cast<double>(bytes) / net[net.size() / 2] / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

std::vector<std::string> UrxvtCommand(const std::string& exe, const std::string& file) {
    return {exe, "-geometry", std::to_string(kCols) + "x" + std::to_string(kRows), "-fn", "xft:DejaVu Sans Mono:size=10",
            "-e", "cat", file};
}
std::vector<std::string> StCommand(const std::string& exe, const std::string& file) {
    return {exe, "-g", std::to_string(kCols) + "x" + std::to_string(kRows), "-f", "DejaVu Sans Mono:size=10",
            "-e", "cat", file};
}

void BM_EndToEnd_Urxvt_PlainText(benchmark::State& state) {
    PeerCat(state, "urxvt", "rxvt-unicode", UrxvtCommand, PlainFile());
}
void BM_EndToEnd_Urxvt_ColouredText(benchmark::State& state) {
    PeerCat(state, "urxvt", "rxvt-unicode", UrxvtCommand, ColouredFile());
}
void BM_EndToEnd_St_PlainText(benchmark::State& state) { PeerCat(state, "st", "stterm", StCommand, PlainFile()); }
void BM_EndToEnd_St_ColouredText(benchmark::State& state) {
    PeerCat(state, "st", "stterm", StCommand, ColouredFile());
}

BENCHMARK(BM_EndToEnd_Terminal_PlainText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_EndToEnd_Urxvt_PlainText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_EndToEnd_St_PlainText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_EndToEnd_Terminal_ColouredText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_EndToEnd_Urxvt_ColouredText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_EndToEnd_St_ColouredText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char pattern[] = "/tmp/marquell-bench-throughput-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    gFolder = pattern;
    // The tab's shell: a plain /bin/sh in a private home.
    ::setenv("HOME", gFolder.c_str(), 1);
    ::setenv("SHELL", "/bin/sh", 1);
    ::unsetenv("ENV");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
    return 0;
}
