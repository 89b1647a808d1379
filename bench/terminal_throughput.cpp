// Terminal throughput, on three inputs: plain text, coloured text (a colour
// change every word: the 16 colours, bold, the 256-colour palette and 24-bit
// colours along a gradient, so that the pen table fills) and long lines of
// UTF-8 with wide characters that wrap several times.
// - The screen model alone, in bytes per second: bytes from a buffer through
//   libvterm into the Terminal's screen model (cells, scrollback, wrap
//   tracking), no pty and no painting, once its scrollback is full; beside it libvterm's own parsing of
//   the same bytes (its state layer with no callbacks), the model's lower
//   bound.
// - The whole path, beside the peers urxvt (rxvt-unicode) and st (stterm):
//   every program is a process of its own on the same X server
//   ($MARQUELL_PEER_DISPLAY: the Xvfb that scripts/bench.sh starts, at
//   96 dpi; the Terminal on Qt's xcb platform), with an 80x24 window in
//   DejaVu Sans Mono 12 pt, and runs the same script: when signalled it fills
//   its screen blue, when signalled again it cats the input file, whose last
//   bytes fill the screen red. Each time runs from the second signal until
//   the window shows red, read back through the X server at five points of
//   the window. A program does it once untimed, then five times timed; the
//   output closes with the conditions, the medians and the Terminal's
//   ratios to the peers. A peer that is missing is skipped with a line that
//   says so.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vterm.h>

#include "Processes.h"
#include "terminal/Screen.h"

// Xlib last: its macros (None, Bool, Status) clash with other headers.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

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
    // storage taken over by the next lines.
    while (screen.ScrollbackSize() < screen.Scrollback().Limit()) write();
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

// ---- The whole path, on an X server -------------------------------------------

constexpr std::size_t kFileBytes = std::size_t{16} << 20;
constexpr int kCols = 80;
constexpr int kRows = 24;
constexpr int kFontPoints = 12;
constexpr int kScrollbackLines = 10000;
constexpr int kTimedRuns = 5;
// The screen filled with one colour of the 256-colour palette (the same RGB
// in every program's palette).
const char* const kReady = "\x1b[0m\x1b[48;5;21m\x1b[2J\x1b[H";  // 0000ff
const char* const kDone = "\x1b[0m\x1b[48;5;196m\x1b[2J\x1b[H";  // ff0000
const char* const kStart = "\x1b[0m\x1b[2J\x1b[H";

struct Rgb {
    int red, green, blue;
};
constexpr Rgb kReadyColour{0, 0, 255};
constexpr Rgb kDoneColour{255, 0, 0};

std::string gFolder;

const char* PeerDisplay() {
    const char* display = std::getenv("MARQUELL_PEER_DISPLAY");
    return display != nullptr && display[0] != '\0' ? display : nullptr;
}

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
        {"PlainText", PlainText}, {"ColouredText", ColouredText}, {"WrappingUnicode", WrappingText}};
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

std::optional<std::string> FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return ::access(name.c_str(), X_OK) == 0 ? std::optional<std::string>(name) : std::nullopt;
    }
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

// A program under test and how it is started with the script to run.
struct Program {
    std::string name;
    std::string package;
    std::string executable;
    std::string settings;  // what the output says of its settings
    std::function<std::vector<std::string>(const std::string& exe, const std::string& script)> command;
};

const std::vector<Program>& Programs() {
    const std::string font = "DejaVu Sans Mono:size=" + std::to_string(kFontPoints);
    const std::string geometry = std::to_string(kCols) + "x" + std::to_string(kRows);
    static const std::vector<Program> programs = {
        {"Terminal", "this build", TerminalProgram(),
         "its settings set \"Basic\" (DejaVu Sans Mono 12 pt, 80x24, 10000 lines of scrollback), Qt xcb platform",
         [](const std::string& exe, const std::string&) { return std::vector<std::string>{exe}; }},
        {"Urxvt", "rxvt-unicode", "urxvt",
         "-geometry " + geometry + " -fn 'xft:" + font + "' -sl " + std::to_string(kScrollbackLines),
         [=](const std::string& exe, const std::string& script) {
             return std::vector<std::string>{exe, "-geometry", geometry, "-fn", "xft:" + font,
                                             "-sl", std::to_string(kScrollbackLines), "-e", script};
         }},
        {"St", "stterm", "st", "-g " + geometry + " -f '" + font + "' (st keeps no scrollback)",
         [=](const std::string& exe, const std::string& script) {
             return std::vector<std::string>{exe, "-g", geometry, "-f", font, "-e", script};
         }},
    };
    return programs;
}

// Reads what windows show, through the X server.
class XReader {
public:
    explicit XReader(const char* display) : display_(XOpenDisplay(display)) {
        // A window that went away answers with an error: that is no reason to end.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XReader() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    XReader(const XReader&) = delete;
    XReader& operator=(const XReader&) = delete;

    bool Open() const { return display_ != nullptr; }

    // The largest viewable top-level window of process `pid` (_NET_WM_PID), or 0.
    Window WindowOf(pid_t pid) {
        const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) return 0;
        Window found = 0;
        long largest = 0;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, children[i], &attributes) == 0) continue;
            if (attributes.map_state != IsViewable) continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) == Success &&
                data != nullptr) {
                const unsigned long owner = items == 1 && format == 32 ? *reinterpret_cast<unsigned long*>(data) : 0;
                XFree(data);
                const long area = static_cast<long>(attributes.width) * attributes.height;
                if (owner == static_cast<unsigned long>(pid) && area > largest) {
                    found = children[i];
                    largest = area;
                }
            }
        }
        if (children != nullptr) XFree(children);
        return found;
    }

    std::pair<int, int> SizeOf(Window window) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, window, &attributes) == 0) return {0, 0};
        return {attributes.width, attributes.height};
    }

    // Whether the window shows `colour` at its centre and at the centres of
    // its four quarters.
    bool Shows(Window window, Rgb colour) {
        const auto [width, height] = SizeOf(window);
        if (width < 4 || height < 4) return false;
        const int xs[] = {width / 2, width / 4, 3 * width / 4, width / 4, 3 * width / 4};
        const int ys[] = {height / 2, height / 4, height / 4, 3 * height / 4, 3 * height / 4};
        for (int i = 0; i < 5; ++i) {
            XImage* image = XGetImage(display_, window, xs[i], ys[i], 1, 1, AllPlanes, ZPixmap);
            if (image == nullptr) return false;
            const unsigned long pixel = XGetPixel(image, 0, 0);
            const Rgb shown{Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                            Channel(pixel, image->blue_mask)};
            XDestroyImage(image);
            const auto near = [](int a, int b) { return std::abs(a - b) < 40; };
            if (!near(shown.red, colour.red) || !near(shown.green, colour.green) || !near(shown.blue, colour.blue)) {
                return false;
            }
        }
        return true;
    }

    // The screen's resolution in dots per inch (horizontal).
    double Dpi() const {
        const int screen = DefaultScreen(display_);
        const int mm = DisplayWidthMM(display_, screen);
        return mm > 0 ? DisplayWidth(display_, screen) * 25.4 / mm : 0;
    }

private:
    static int Channel(unsigned long pixel, unsigned long mask) {
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0) ++shift;
        const unsigned long value = (pixel & mask) >> shift;
        const unsigned long top = mask >> shift;
        return static_cast<int>(value * 255 / top);
    }

    Display* display_;
};

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return condition();
}

// One program running the benchmark's script in a window of its own.
class Run {
public:
    Run(const Program& program, const std::string& executable, const std::string& display, const std::string& input)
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
        std::vector<std::string> environment = {"DISPLAY=" + display,           "HOME=" + folder_,
                                                "SHELL=" + script,              "XDG_RUNTIME_DIR=" + folder_,
                                                "XDG_CONFIG_HOME=" + folder_ + "/config", "QT_QPA_PLATFORM=xcb"};
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('=') + 1);
            const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& s) {
                return s.compare(0, name.size(), name) == 0;
            });
            if (!replaced && name != "ENV=") environment.push_back(entry);
        }
        std::vector<char*> env;
        for (std::string& e : environment) env.push_back(e.data());
        env.push_back(nullptr);
        std::vector<std::string> args = program.command(executable, script);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        if (pid_ > 0 && reader_.Open()) {
            WaitUntil([&] { return (window_ = reader_.WindowOf(pid_)) != 0; }, std::chrono::seconds(60));
        }
    }

    ~Run() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            if (!WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::seconds(10))) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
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
    // end, or a negative number when the program did not get there.
    double Once() {
        if (!Signal() || !WaitUntil([&] { return reader_.Shows(window_, kReadyColour); }, std::chrono::seconds(60))) {
            return -1;
        }
        const auto start = Clock::now();
        if (!Signal() || !WaitUntil([&] { return reader_.Shows(window_, kDoneColour); }, std::chrono::seconds(180))) {
            return -1;
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    static std::string Escaped(const char* bytes) {
        std::string out;
        for (const char* c = bytes; *c != '\0'; ++c) out += *c == '\x1b' ? std::string("\\033") : std::string(1, *c);
        return out;
    }
    bool Signal() const { return ::write(go_, "\n", 1) == 1; }

    static inline int counter_ = 0;
    XReader reader_;
    std::string folder_;
    int go_ = -1;
    pid_t pid_ = 0;
    Window window_ = 0;
};

std::map<std::string, std::map<std::string, double>> gMedians;  // input -> program -> seconds

void EndToEnd(benchmark::State& state, const Program& program, const std::string& input) {
    const char* display = PeerDisplay();
    const std::optional<std::string> executable = FindProgram(program.executable);
    if (!executable || display == nullptr) {
        state.SkipWithError((program.name + " skipped: " + program.executable + " (" + program.package + ") " +
                             (executable ? "has no X display (run through scripts/bench.sh)" : "is not installed"))
                                .c_str());
        for (auto _ : state) {
        }
        return;
    }
    // On a loaded machine a program may miss its start: it gets a second one.
    std::optional<Run> run;
    for (int attempt = 0; attempt < 2; ++attempt) {
        run.emplace(program, *executable, display, InputFile(input));
        if (run->Started() && run->Once() >= 0) break;
        run.reset();
    }
    if (!run) {
        state.SkipWithError((program.name + " showed no window or not the end of the text").c_str());
        for (auto _ : state) {
        }
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        const double seconds = run->Once();
        if (seconds < 0) {
            state.SkipWithError((program.name + " did not show the end of the text").c_str());
            break;
        }
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    gMedians[input][program.name] = median;
    const std::size_t bytes = std::filesystem::file_size(InputFile(input));
    state.counters["median_MB_per_s"] = static_cast<double>(bytes) / median / 1e6;
    state.counters["rss_MiB"] = ResidentMiB(run->Pid());
    const auto [width, height] = run->WindowSize();
    state.SetLabel("window " + std::to_string(width) + "x" + std::to_string(height) + " px");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void RegisterEndToEnd() {
    for (const Input& input : Inputs()) {
        for (const Program& program : Programs()) {
            benchmark::RegisterBenchmark(("BM_EndToEnd_" + program.name + "_" + input.name).c_str(),
                                         [&program, name = input.name](benchmark::State& state) {
                                             EndToEnd(state, program, name);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(kTimedRuns);
        }
    }
}

void PrintConditions() {
    std::printf("Whole path: every program a process of its own on the X server %s", PeerDisplay());
    if (const char* display = PeerDisplay()) {
        XReader reader(display);
        if (reader.Open()) std::printf(" (%.0f dpi)", reader.Dpi());
    }
    std::printf(", an %dx%d window in DejaVu Sans Mono %d pt; input files of %zu MiB; the time from the signal to\n"
                "cat the file until the window shows the red screen of its last bytes (read back through the X\n"
                "server), the median of %d runs after an untimed one.\n",
                kCols, kRows, kFontPoints, kFileBytes >> 20, kTimedRuns);
    for (const Program& program : Programs()) {
        std::printf("  %-8s %s: %s\n", program.name.c_str(), program.executable.c_str(), program.settings.c_str());
    }
    std::fflush(stdout);
}

void PrintRatios() {
    if (gMedians.empty()) return;
    std::printf("\nThe Terminal's time against the peers' in this run (below 1: the Terminal is faster):\n");
    for (const Input& input : Inputs()) {
        const auto it = gMedians.find(input.name);
        if (it == gMedians.end() || !it->second.count("Terminal")) continue;
        const double terminal = it->second.at("Terminal");
        std::printf("  %-16s Terminal %7.0f ms", input.name.c_str(), terminal * 1e3);
        for (const char* peer : {"Urxvt", "St"}) {
            if (it->second.count(peer)) {
                std::printf("  %s %7.0f ms (x%.2f)", peer, it->second.at(peer) * 1e3, terminal / it->second.at(peer));
            }
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    char pattern[] = "/tmp/marquell-bench-throughput-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    gFolder = pattern;
    benchmark::Initialize(&argc, argv);
    RegisterEndToEnd();
    PrintConditions();
    benchmark::RunSpecifiedBenchmarks();
    PrintRatios();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
    return 0;
}
