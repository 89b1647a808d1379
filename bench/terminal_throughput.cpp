// Terminal throughput, on six inputs: plain text, coloured text (a colour
// change every word: the 16 colours, bold, the 256-colour palette and 24-bit
// colours along a gradient, so that the pen table fills) and long lines of
// UTF-8 with wide characters that wrap several times; and three of
// full-screen programs: a character at a pseudo-random cell reached with a
// cursor position each time, every cell with colours of its own, and lines
// scrolling inside a region.
// - The screen model alone, in bytes per second: bytes from a buffer through
//   the Terminal's screen model (its parser, cells, scrollback, wrap
//   tracking), no pty and no painting, once its scrollback is full; beside it
//   libvterm's own parsing of the same bytes (its state layer with no
//   callbacks), a reference for a parser that keeps no cells.
// - The whole path, beside the peers urxvt (rxvt-unicode) and st (stterm)
//   (see PeerTerminals.h): every program runs the same script: when
//   signalled it fills its screen blue, when signalled again it cats the
//   input file, whose last bytes fill the screen red. Each time runs from the
//   second signal until the window shows red, read back through the X server
//   at five points of the window. Every program is started and does it once
//   untimed; then rounds time each program once, in turn. The output closes
//   with the conditions, the medians, the Terminal's ratios to the peers and
//   the load. A peer that is missing is skipped with a line that says so.
// - The pty alone, without a window: `cat` writing the same input files into
//   a pty, read as the Terminal reads one into the screen model of a tab of
//   the whole path's size, and by a reader that keeps nothing, in turn: what
//   the pty itself costs on this machine, and what the model adds to it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <vterm.h>

#include "terminal/Screen.h"

// Last: Xlib's macros (None, Bool, Status) clash with other headers.
#include "PeerTerminals.h"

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

// Coloured text with a colour change every word, as a compiler's diagnostics
// or a colouring filter: in turn one of the 16 colours (bold every other
// time), one of the 256-colour palette and a 24-bit colour that steps along a
// gradient (65,536 of them before it repeats).
std::string ColouredText(std::size_t size) {
    static const char* const kWords[] = {"error:", "main.cpp:42:", "expected", "';'", "before", "'}'",
                                         "token", "note:", "in", "expansion", "of", "macro"};
    constexpr int kWordCount = sizeof kWords / sizeof kWords[0];
    std::string out;
    int n = 0;
    while (out.size() < size) {
        for (int w = 0; w < 9; ++w, ++n) {
            switch (n % 3) {
                case 0: out += (n % 2 ? "\x1b[1;3" : "\x1b[0;3") + std::to_string(n % 8) + "m"; break;
                case 1: out += "\x1b[38;5;" + std::to_string(n % 256) + "m"; break;
                default: {
                    const int step = n / 3;
                    out += "\x1b[38;2;" + std::to_string(step % 256) + ";" + std::to_string((step / 256) % 256) +
                           ";" + std::to_string(255 - step % 256) + "m";
                }
            }
            out += kWords[n % kWordCount];
            out += ' ';
        }
        out += "\x1b[0m\r\n";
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

// A character written at a pseudo-random cell of an 80x24 screen each time,
// reached with a cursor position (CUP), as full-screen programs redraw.
std::string CursorMoves(std::size_t size) {
    std::string out;
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    while (out.size() < size) {
        out += "\x1b[" + std::to_string(1 + next() % 24) + ";" + std::to_string(1 + next() % 80) + "H";
        out += static_cast<char>('a' + next() % 26);
    }
    return out;
}

// Every cell with colours of its own (a 256-colour foreground and
// background), as an image drawn in character cells.
std::string DenseColouredCells(std::size_t size) {
    std::string out;
    int n = 0;
    while (out.size() < size) {
        for (int col = 0; col < 79; ++col, ++n) {
            out += "\x1b[38;5;" + std::to_string(n % 256) + ";48;5;" + std::to_string((n * 7 + 3) % 256) + "m";
            out += static_cast<char>('!' + n % 90);
        }
        out += "\x1b[0m\r\n";
    }
    return out;
}

// Lines written at the foot of a scrolling region that leaves a header and a
// footer in place, as a mail reader's or an editor's list scrolls.
std::string RegionScrolling(std::size_t size) {
    std::string out = "\x1b[3;20r";
    int n = 0;
    while (out.size() < size) {
        out += "\x1b[20;1Hmessage " + std::to_string(n++) + " from someone@example.org: the quick brown fox\n";
    }
    out += "\x1b[r";
    return out;
}

// ---- The screen model ------------------------------------------------------------

constexpr std::size_t kChunk = 4096;  // the pty hands over pieces of this order

void Feed(benchmark::State& state, const std::string& data) {
    terminal::Screen screen(50, 160);
    const auto write = [&] {
        for (std::size_t at = 0; at < data.size(); at += kChunk) {
            screen.Write(std::string_view(data).substr(at, kChunk));
        }
    };
    // The steady state of a long output: the scrollback full, its lines'
    // storage taken over by the next lines (for an input that scrolls).
    for (std::size_t before = 0;; before = screen.ScrollbackSize()) {
        write();
        if (screen.ScrollbackSize() >= screen.Scrollback().Limit() || screen.ScrollbackSize() == before) break;
    }
    for (auto _ : state) {
        write();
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
void BM_Model_CursorMoves(benchmark::State& state) { Feed(state, CursorMoves(1 << 20)); }
void BM_Libvterm_CursorMoves(benchmark::State& state) { FeedLibvterm(state, CursorMoves(1 << 20)); }
void BM_Model_ColouredText(benchmark::State& state) { Feed(state, ColouredText(1 << 20)); }
void BM_Model_WrappingUnicode(benchmark::State& state) { Feed(state, WrappingText(1 << 20)); }
void BM_Model_DenseColouredCells(benchmark::State& state) { Feed(state, DenseColouredCells(1 << 20)); }
void BM_Libvterm_DenseColouredCells(benchmark::State& state) { FeedLibvterm(state, DenseColouredCells(1 << 20)); }
void BM_Model_RegionScrolling(benchmark::State& state) { Feed(state, RegionScrolling(1 << 20)); }
void BM_Libvterm_RegionScrolling(benchmark::State& state) { FeedLibvterm(state, RegionScrolling(1 << 20)); }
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

// The model's benchmarks, each run for 0.3 s, or a fixed number of times
// with MARQUELL_MODEL_ITERATIONS (to count instructions, which a loaded
// machine changes far less than times).
void RegisterModel() {
    const char* fixed = std::getenv("MARQUELL_MODEL_ITERATIONS");
    const struct {
        const char* name;
        void (*run)(benchmark::State&);
    } kModel[] = {
        {"BM_Model_PlainText", BM_Model_PlainText},
        {"BM_Model_CursorMoves", BM_Model_CursorMoves},
        {"BM_Libvterm_CursorMoves", BM_Libvterm_CursorMoves},
        {"BM_Libvterm_PlainText", BM_Libvterm_PlainText},
        {"BM_Model_ColouredText", BM_Model_ColouredText},
        {"BM_Libvterm_ColouredText", BM_Libvterm_ColouredText},
        {"BM_Model_WrappingUnicode", BM_Model_WrappingUnicode},
        {"BM_Model_DenseColouredCells", BM_Model_DenseColouredCells},
        {"BM_Libvterm_DenseColouredCells", BM_Libvterm_DenseColouredCells},
        {"BM_Model_RegionScrolling", BM_Model_RegionScrolling},
        {"BM_Libvterm_RegionScrolling", BM_Libvterm_RegionScrolling},
        {"BM_Libvterm_WrappingUnicode", BM_Libvterm_WrappingUnicode},
    };
    for (const auto& model : kModel) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(model.name, model.run);
        b->Unit(benchmark::kMillisecond);
        if (fixed != nullptr) {
            b->Iterations(std::atoi(fixed));
        } else {
            b->MinTime(0.3);
        }
    }
}

BENCHMARK(BM_ContentsWithFullScrollback)->Unit(benchmark::kMillisecond)->MinTime(0.3);

// ---- The whole path, on an X server -------------------------------------------

constexpr std::size_t kFileBytes = std::size_t{16} << 20;
constexpr int kRounds = 9;
// The screen filled with one colour of the 256-colour palette (the same RGB
// in every program's palette).
const char* const kReady = "\x1b[0m\x1b[48;5;21m\x1b[2J\x1b[H";  // 0000ff
const char* const kDone = "\x1b[0m\x1b[48;5;196m\x1b[2J\x1b[H";  // ff0000
const char* const kStart = "\x1b[0m\x1b[2J\x1b[H";

constexpr peers::Rgb kReadyColour{0, 0, 255};
constexpr peers::Rgb kDoneColour{255, 0, 0};

std::string gFolder;

// The input as a file: Unix line ends, the screen cleared first, the screen
// filled red last.
std::string WriteInput(const std::string& name, std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    const std::string path = gFolder + "/" + name;
    std::ofstream(path, std::ios::binary) << kStart << text << kDone;
    return path;
}

struct Input {
    std::string name;
    std::function<std::string(std::size_t)> text;
};

const std::vector<Input>& Inputs() {
    static const std::vector<Input> inputs = {
        {"PlainText", PlainText},         {"ColouredText", ColouredText},
        {"WrappingUnicode", WrappingText}, {"CursorMoves", CursorMoves},
        {"DenseColouredCells", DenseColouredCells}, {"RegionScrolling", RegionScrolling}};
    return inputs;
}

const std::string& InputFile(const std::string& name) {
    static std::map<std::string, std::string> paths;
    auto it = paths.find(name);
    if (it == paths.end()) {
        for (const Input& input : Inputs()) {
            if (input.name == name) it = paths.emplace(name, WriteInput(name + ".txt", input.text(kFileBytes))).first;
        }
    }
    return it->second;
}

// One program running the benchmark's script in a window of its own.
class Run {
public:
    Run(const peers::Program& program, const std::string& executable, const std::string& display,
        const std::string& input)
        : reader_(display.c_str()) {
        folder_ = gFolder + "/" + program.name + "-" + std::to_string(counter_++);
        std::filesystem::create_directories(folder_ + "/config");
        const std::string fifo = folder_ + "/go";
        if (::mkfifo(fifo.c_str(), 0600) != 0) return;
        go_ = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        const std::string script = folder_ + "/run.sh";
        std::ofstream(script) << "#!/bin/sh\n"
                              << "while read -r _ < '" << fifo << "'; do\n"
                              << "  printf '" << Escaped(kReady) << "'\n"
                              << "  read -r _ < '" << fifo << "'\n"
                              << "  cat '" << input << "'\n"
                              << "done\n";
        ::chmod(script.c_str(), 0700);
        pid_ = peers::Spawn(program, executable, display, folder_, script);
        if (pid_ > 0 && reader_.Open()) {
            peers::WaitUntil([&] { return (window_ = reader_.WindowOf(pid_)) != 0; }, std::chrono::seconds(60));
        }
    }

    ~Run() {
        peers::Stop(pid_);
        if (go_ >= 0) ::close(go_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    bool Started() const { return window_ != 0 && go_ >= 0; }
    pid_t Pid() const { return pid_; }
    std::pair<int, int> WindowSize() { return reader_.SizeOf(window_); }

    // Seconds from the signal to cat the file until the window shows its
    // end, or a negative number when the program did not get there. The
    // window is raised first, then filled blue.
    double Once() {
        reader_.Raise(window_);
        if (!Signal() ||
            !peers::WaitUntil([&] { return reader_.Shows(window_, kReadyColour); }, std::chrono::seconds(60))) {
            return -1;
        }
        const auto start = peers::Clock::now();
        if (!Signal() ||
            !peers::WaitUntil([&] { return reader_.Shows(window_, kDoneColour); }, std::chrono::seconds(180))) {
            return -1;
        }
        return std::chrono::duration<double>(peers::Clock::now() - start).count();
    }

private:
    static std::string Escaped(const char* bytes) {
        std::string out;
        for (const char* c = bytes; *c != '\0'; ++c) out += *c == '\x1b' ? std::string("\\033") : std::string(1, *c);
        return out;
    }
    bool Signal() const { return ::write(go_, "\n", 1) == 1; }

    static inline int counter_ = 0;
    peers::XReader reader_;
    std::string folder_;
    int go_ = -1;
    pid_t pid_ = 0;
    Window window_ = 0;
};

// A program started for an input, once untimed; on a loaded machine a
// program may miss its start: it gets a second one. Nothing when it cannot
// run (`why` says why).
std::unique_ptr<Run> StartRun(const peers::Program& program, const std::string& input, std::string& why) {
    if (const std::optional<std::string> unavailable = peers::Unavailable(program)) {
        why = *unavailable;
        return nullptr;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto run = std::make_unique<Run>(program, *peers::FindProgram(program.executable), peers::PeerDisplay(),
                                         InputFile(input));
        if (run->Started() && run->Once() >= 0) return run;
    }
    why = program.name + " showed no window or not the end of the text";
    return nullptr;
}

struct Times {
    std::vector<double> seconds;  // one a round
    double rssMiB = 0;
};
std::map<std::string, std::map<std::string, Times>> gTimes;  // input -> program -> times
std::map<std::string, std::pair<double, double>> gLoads;     // input -> load average before, after

// Every program that can run, in alternating rounds: each round times each
// program once, starting one further along the programs than the round
// before. The benchmark's time is the Terminal's.
void EndToEnd(benchmark::State& state, const std::string& input) {
    const double loadBefore = peers::LoadAverage();
    const std::vector<peers::Program>& programs = peers::Programs();
    std::vector<std::unique_ptr<Run>> runs;
    std::string skipped;
    for (const peers::Program& program : programs) {
        std::string why;
        runs.push_back(StartRun(program, input, why));
        if (!runs.back()) skipped += (skipped.empty() ? "" : "; ") + why;
    }
    if (!runs.front()) {
        state.SkipWithError(skipped.c_str());
        for (auto _ : state) {
        }
        return;
    }
    std::map<std::string, Times>& times = gTimes[input];
    int round = 0;
    for (auto _ : state) {
        for (const std::size_t i : peers::RoundOrder(round, programs.size())) {
            if (!runs[i]) continue;
            const double seconds = runs[i]->Once();
            if (seconds < 0) {
                state.SkipWithError((programs[i].name + " did not show the end of the text").c_str());
                return;
            }
            times[programs[i].name].seconds.push_back(seconds);
            if (i == 0) state.SetIterationTime(seconds);
        }
        ++round;
    }
    for (std::size_t i = 0; i < programs.size(); ++i) {
        if (runs[i]) times[programs[i].name].rssMiB = ResidentMiB(runs[i]->Pid());
    }
    gLoads[input] = {loadBefore, peers::LoadAverage()};
    const std::size_t bytes = std::filesystem::file_size(InputFile(input));
    const double terminal = peers::Median(times.at("Terminal").seconds);
    state.counters["median_MB_per_s"] = static_cast<double>(bytes) / terminal / 1e6;
    for (const auto& [program, theirs] : times) {
        state.counters[program + "_ms"] = peers::Median(theirs.seconds) * 1e3;
        state.counters[program + "_rss_MiB"] = theirs.rssMiB;
    }
    const auto [width, height] = runs.front()->WindowSize();
    state.SetLabel("window " + std::to_string(width) + "x" + std::to_string(height) + " px" +
                   (skipped.empty() ? "" : "; " + skipped));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// ---- The pty alone ---------------------------------------------------------------

// Seconds from starting `cat` on the file at `path`, writing into a new pty,
// until the pty reads as closed; read as the Terminal reads its pty
// (non-blocking, up to 64 KiB a read, waiting in poll when nothing is there)
// into `screen`, or kept nowhere when it is null. Negative when there was no
// pty or no cat.
double CatThroughPty(const std::string& path, terminal::Screen* screen) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        if (master >= 0) ::close(master);
        return -1;
    }
    // The slave stays open here until cat has it, so that the pty does not
    // read as closed before cat writes.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        ::close(master);
        return -1;
    }
    const winsize size{static_cast<unsigned short>(peers::kRows), static_cast<unsigned short>(peers::kCols), 0, 0};
    ::ioctl(slave, TIOCSWINSZ, &size);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, slave, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "cat";
    std::string file = path;
    char* argv[] = {program.data(), file.data(), nullptr};
    const auto start = peers::Clock::now();
    pid_t pid = 0;
    const bool spawned = ::posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    char buffer[65536];
    while (spawned) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) {
            if (screen != nullptr) screen->Write(std::string_view(buffer, static_cast<std::size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd readable{master, POLLIN, 0};
            ::poll(&readable, 1, -1);
            continue;
        }
        break;  // EIO: cat closed its side
    }
    const double seconds = std::chrono::duration<double>(peers::Clock::now() - start).count();
    ::close(master);
    int status = 0;
    if (!spawned || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return seconds;
}

std::map<std::string, std::map<std::string, std::vector<double>>> gPtyTimes;  // input -> reader -> times

// Rounds that each read the input once into the model and once into
// nothing, in turn; the benchmark's time is the model's. The screen lives
// on from round to round, its scrollback full, as a tab's does.
void ThroughPty(benchmark::State& state, const std::string& input) {
    const std::string& path = InputFile(input);
    terminal::Screen screen(peers::kRows, peers::kCols, static_cast<std::size_t>(peers::kScrollbackLines));
    if (CatThroughPty(path, &screen) < 0 || CatThroughPty(path, nullptr) < 0) {
        state.SkipWithError("no pty, or cat did not write the file");
        for (auto _ : state) {
        }
        return;
    }
    std::map<std::string, std::vector<double>>& times = gPtyTimes[input];
    int round = 0;
    for (auto _ : state) {
        double model = 0;
        double nothing = 0;
        if (round++ % 2 == 0) {
            model = CatThroughPty(path, &screen);
            nothing = CatThroughPty(path, nullptr);
        } else {
            nothing = CatThroughPty(path, nullptr);
            model = CatThroughPty(path, &screen);
        }
        if (model < 0 || nothing < 0) {
            state.SkipWithError("cat did not write the file");
            return;
        }
        times["Model"].push_back(model);
        times["Nothing"].push_back(nothing);
        state.SetIterationTime(model);
    }
    state.counters["Model_ms"] = peers::Median(times["Model"]) * 1e3;
    state.counters["Nothing_ms"] = peers::Median(times["Nothing"]) * 1e3;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

// A benchmark of kRounds rounds for every input, named `prefix` and the input.
void RegisterRounds(const std::string& prefix, void (*run)(benchmark::State&, const std::string&)) {
    for (const Input& input : Inputs()) {
        benchmark::RegisterBenchmark((prefix + input.name).c_str(),
                                     [run, name = input.name](benchmark::State& state) { run(state, name); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(kRounds);
    }
}

void PrintConditions() {
    std::printf("Whole path (BM_EndToEnd_*, timed: the Terminal): ");
    peers::PrintPrograms();
    std::printf("Input files of %zu MiB; the time from the signal to cat the file until the window shows the red\n"
                "screen of its last bytes (read back through the X server); every program started and run once\n"
                "untimed, then %d rounds that each time every program once, in turn.\n",
                kFileBytes >> 20, kRounds);
    std::fflush(stdout);
}

void PrintRatios() {
    if (!gPtyTimes.empty()) {
        std::printf("\nThe pty alone (BM_Pty_*): cat writing the input into a pty, read into the screen model of an "
                    "%dx%d\ntab with %d lines of scrollback, and by a reader that keeps nothing; the medians of "
                    "the rounds,\ntheir ratio, then the median of the rounds' own ratios:\n",
                    peers::kCols, peers::kRows, peers::kScrollbackLines);
        for (const Input& input : Inputs()) {
            const auto it = gPtyTimes.find(input.name);
            if (it == gPtyTimes.end() || it->second["Model"].empty()) continue;
            const std::vector<double>& model = it->second["Model"];
            const std::vector<double>& nothing = it->second["Nothing"];
            std::vector<double> ratios;
            for (std::size_t i = 0; i < model.size() && i < nothing.size(); ++i) ratios.push_back(model[i] / nothing[i]);
            const double ofModel = peers::Median(model);
            const double ofNothing = peers::Median(nothing);
            std::printf("  %-18s the model %6.0f ms  nothing kept %6.0f ms (x%.2f, x%.2f)\n", input.name.c_str(),
                        ofModel * 1e3, ofNothing * 1e3, ofModel / ofNothing, peers::Median(ratios));
        }
    }
    if (gTimes.empty()) return;
    peers::PrintComparisonHeading();
    for (const Input& input : Inputs()) {
        const auto it = gTimes.find(input.name);
        if (it == gTimes.end()) continue;
        std::map<std::string, std::vector<double>> times;
        for (const auto& [program, theirs] : it->second) times[program] = theirs.seconds;
        peers::PrintComparison(input.name, times, gLoads[input.name].first, gLoads[input.name].second);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    char pattern[] = "/tmp/marquell-bench-throughput-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    gFolder = pattern;
    benchmark::Initialize(&argc, argv);
    RegisterModel();
    RegisterRounds("BM_Pty_", ThroughPty);
    RegisterRounds("BM_EndToEnd_", EndToEnd);
    PrintConditions();
    benchmark::RunSpecifiedBenchmarks();
    PrintRatios();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
    return 0;
}
