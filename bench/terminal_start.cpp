// The Terminal's start beside the peers urxvt (rxvt-unicode) and st (stterm)
// (see PeerTerminals.h): the time from starting a program until its window
// shows a shell's first prompt, as a user's desktop starts it: on an X server
// with a window manager and with the desktop's session bus, one bus for every
// program of the run (scripts/bench.sh starts both; MARQUELL_PEER_BUS=none
// runs the programs without a session bus, where libdbus, which Qt uses,
// looks for one through dbus-launch). Every program runs the same shell, /bin/sh
// reading commands interactively, with a prompt that fills the screen red
// before its "$ "; each time runs from the program's start until its window
// shows red, read back through the X server at five points of the window,
// after which the program is ended. Every program is started once untimed
// (its settings folder, which it keeps, then exists); then rounds time each
// program once, in turn. The output closes with the conditions, the medians,
// the Terminal's ratios to the peers and the load. A peer that is missing is
// skipped with a line that says so.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// Last: Xlib's macros (None, Bool, Status) clash with other headers.
#include "PeerTerminals.h"

namespace {

constexpr int kRounds = 15;
constexpr peers::Rgb kPromptColour{255, 0, 0};
// The prompt: the screen filled with red of the 256-colour palette (the same
// RGB in every program's palette), then "$ ".
const char* const kPrompt = "\\033[0m\\033[48;5;196m\\033[2J\\033[H$ ";

std::string gFolder;
std::map<std::string, std::vector<double>> gTimes;  // program -> seconds, one a round
double gLoadBefore = 0;
double gLoadAfter = 0;

// The shell every program starts: sh, interactive, with the prompt above.
std::string WriteShell() {
    const std::string path = gFolder + "/shell.sh";
    std::ofstream(path) << "#!/bin/sh\n"
                        << "PS1=$(printf '" << kPrompt << "')\n"
                        << "export PS1\n"
                        << "exec /bin/sh -i\n";
    ::chmod(path.c_str(), 0700);
    return path;
}

// Seconds from starting `program` until its window shows the prompt, or a
// negative number when it did not within a minute. The program is ended
// after.
double StartToPrompt(peers::XReader& reader, const peers::Program& program, const std::string& folder,
                     const std::string& shell) {
    const char* display = peers::PeerDisplay();
    const auto start = peers::Clock::now();
    const pid_t pid = peers::Spawn(program, *peers::FindProgram(program.executable), display, folder, shell);
    if (pid <= 0) return -1;
    Window window = 0;
    const bool shown = peers::WaitUntil(
        [&] {
            if (window == 0) window = reader.WindowOf(pid);
            return window != 0 && reader.Shows(window, kPromptColour);
        },
        std::chrono::seconds(60));
    const double seconds = std::chrono::duration<double>(peers::Clock::now() - start).count();
    peers::Stop(pid);
    return shown ? seconds : -1;
}

// Every program that can run, in alternating rounds: each round times each
// program once, starting one further along the programs than the round
// before. The benchmark's time is the Terminal's.
void BM_StartToPrompt(benchmark::State& state) {
    gLoadBefore = peers::LoadAverage();
    const std::vector<peers::Program>& programs = peers::Programs();
    const std::string shell = WriteShell();
    peers::XReader reader(peers::PeerDisplay() != nullptr ? peers::PeerDisplay() : "");
    std::vector<std::string> folders;
    std::string skipped;
    for (const peers::Program& program : programs) {
        std::string folder = gFolder + "/" + program.name;
        std::filesystem::create_directories(folder + "/config");
        if (const std::optional<std::string> why = peers::Unavailable(program)) {
            folder.clear();
            skipped += (skipped.empty() ? "" : "; ") + *why;
        } else if (!reader.Open() || (StartToPrompt(reader, program, folder, shell) < 0 &&
                                      StartToPrompt(reader, program, folder, shell) < 0)) {
            folder.clear();
            skipped += (skipped.empty() ? "" : "; ") + program.name + " showed no prompt";
        }
        folders.push_back(folder);
    }
    if (folders.front().empty()) {
        state.SkipWithError(skipped.c_str());
        for (auto _ : state) {
        }
        return;
    }
    int round = 0;
    for (auto _ : state) {
        for (const std::size_t i : peers::RoundOrder(round, programs.size())) {
            if (folders[i].empty()) continue;
            const double seconds = StartToPrompt(reader, programs[i], folders[i], shell);
            if (seconds < 0) {
                state.SkipWithError((programs[i].name + " showed no prompt").c_str());
                return;
            }
            gTimes[programs[i].name].push_back(seconds);
            if (i == 0) state.SetIterationTime(seconds);
        }
        ++round;
    }
    gLoadAfter = peers::LoadAverage();
    for (const auto& [program, times] : gTimes) state.counters[program + "_ms"] = peers::Median(times) * 1e3;
    if (!skipped.empty()) state.SetLabel(skipped);
}

BENCHMARK(BM_StartToPrompt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    char pattern[] = "/tmp/marquell-bench-start-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    gFolder = pattern;
    benchmark::Initialize(&argc, argv);
    std::printf("Start to prompt (timed: the Terminal): ");
    peers::PrintPrograms();
    std::printf("The time from starting the program until its window shows the first prompt of /bin/sh -i, which\n"
                "fills the screen red (read back through the X server); every program started once untimed, then\n"
                "%d rounds that each time every program once, in turn.\n",
                kRounds);
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    if (!gTimes.empty()) {
        peers::PrintComparisonHeading();
        peers::PrintComparison("StartToPrompt", gTimes, gLoadBefore, gLoadAfter);
    }
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
    return 0;
}
