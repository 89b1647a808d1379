// The launch round trip: from LaunchSession to the command's output in the
// new Terminal tab, for a trivial command, against a real headless Terminal;
// beside it the time to start a shell alone (a login /bin/sh that prints one
// line), and the launch script's own round trip. The launch's "system_ms"
// counter is the round trip less the shell's start: the system's own share,
// whose goal is below 50 ms.
//
// The Terminal is $MARQUELL_TERMINAL, else the Terminal program of the build
// folder; it runs with a private runtime and configuration folder.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/scripting/AppleScript.h"
#include "platform/core/Errors.h"
#include "platform/scripting/TerminalScripting.h"
#include "sessions/Globals.h"
#include "sessions/Launcher.h"
#include "sessions/TerminalAccess.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string gFolder;
pid_t gTerminal = 0;
double gShellAloneMs = 0;

std::string TerminalProgram() {
    if (const char* path = std::getenv("MARQUELL_TERMINAL"); path != nullptr && path[0] != '\0') return path;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    for (const auto& candidate : {self.parent_path() / "Terminal", self / "Terminal"}) {
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "Terminal";
}

std::string SocketPath() { return gFolder + "/marquell-terminal.sock"; }

fw::TerminalClientOptions Options() {
    fw::TerminalClientOptions options;
    options.socketPath = SocketPath();
    options.startIfNotRunning = false;
    return options;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (condition()) return true;
        ::poll(nullptr, 0, 1);
    }
    return condition();
}

// Spawns `argv` with the environment of the benchmark's Terminal; its pid.
pid_t Spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions = nullptr) {
    const std::vector<std::string> settings = {"XDG_RUNTIME_DIR=" + gFolder, "XDG_CONFIG_HOME=" + gFolder + "/config",
                                               "HOME=" + gFolder + "/home", "SHELL=/bin/sh",
                                               "QT_QPA_PLATFORM=offscreen"};
    // The benchmark's own settings replace the inherited ones (the first
    // entry of a name is the one a program sees).
    std::vector<std::string> environment = settings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('=') + 1);
        const bool replaced = std::any_of(settings.begin(), settings.end(),
                                          [&](const std::string& s) { return s.compare(0, name.size(), name) == 0; });
        if (!replaced) environment.push_back(entry);
    }
    std::vector<char*> env;
    for (std::string& e : environment) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> arg;
    for (std::string& a : args) arg.push_back(a.data());
    arg.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, arg[0], actions, nullptr, arg.data(), env.data()) != 0) return 0;
    return pid;
}

bool StartTerminal() {
    char pattern[] = "/tmp/marquell-bench-launch-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return false;
    gFolder = pattern;
    std::filesystem::create_directories(gFolder + "/home");
    gTerminal = Spawn({TerminalProgram()});
    if (gTerminal == 0) return false;
    fw::TerminalClient client(Options());
    return WaitUntil([&] { return client.IsServing(); }, std::chrono::seconds(30));
}

void StopTerminal() {
    if (gTerminal > 0) {
        try {
            fw::TerminalClient(Options()).Quit();
        } catch (const fw::RuntimeException&) {
            ::kill(gTerminal, SIGTERM);
        }
        int status = 0;
        ::waitpid(gTerminal, &status, 0);
    }
    std::error_code ignored;
    if (!gFolder.empty()) std::filesystem::remove_all(gFolder, ignored);
}

// A login /bin/sh that prints one line, read through a pipe.
void BM_ShellAlone(benchmark::State& state) {
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        int fds[2];
        if (::pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const pid_t pid = Spawn({"/bin/sh", "-l", "-c", "echo BM$((40+2))"}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string out;
        char buffer[256];
        ssize_t n;
        while (out.find("BM42") == std::string::npos && (n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        }
        totalMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ::close(fds[0]);
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
        if (out.find("BM42") == std::string::npos) state.SkipWithError("the shell printed nothing");
    }
    gShellAloneMs = totalMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShellAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// Why a launch gave no window: what a plain script gets from the Terminal.
std::string Diagnosis() {
    const fw::AppleScriptResult r =
        fw::AppleScript::RunText("tell application \"Terminal\"\rget windows\rend tell");
    return "the launch gave no window (the Terminal answers: " + (r.Usable() ? r.DisplayText() : r.Error()) + ")";
}

// Runs the launch script that opens a window and reads its result, not
// waiting for the shell.
void BM_LaunchScript(benchmark::State& state) {
    fw::TerminalClient client(Options());
    TerminalAccess::LaunchScriptParts parts;
    parts.title = "Bench";
    parts.command = "true";
    parts.activate = false;
    for (auto _ : state) {
        const fw::AppleScriptResult result =
            fw::AppleScript::RunText(TerminalAccess::TerminalInterface::BuildLaunchScript(parts));
        state.PauseTiming();
        const auto tab = TerminalAccess::TerminalInterface::ParseLaunchResult(result.DisplayText());
        if (!tab) {
            state.SkipWithError(("the launch script failed: " + result.Error()).c_str());
            return;
        }
        client.Close(fw::TerminalSpecifier::WindowId(tab->windowId));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LaunchScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// LaunchSession of a "Custom Command" session until its output shows in the tab.
void BM_LaunchRoundTrip(benchmark::State& state) {
    fw::TerminalClient client(Options());
    int n = 0;
    double totalMs = 0;
    for (auto _ : state) {
        const std::string marker = "BM" + std::to_string(++n) + "_";
        auto session = std::make_shared<fw::Dictionary>();
        session->Set("Protocol", "Custom Command");
        session->Set("SessionLabel", "Bench");
        session->Set("CustomCommand", "echo " + marker + "$((40+2))");
        const auto start = Clock::now();
        TerminalAccess::LaunchSession(session, -1, nullptr);
        const auto launch = Globals::myTermInfos.empty() ? nullptr : Globals::myTermInfos.back();
        if (!launch || launch->ID().empty()) {
            state.SkipWithError(Diagnosis().c_str());
            return;
        }
        const auto tab = fw::TerminalSpecifier::Tab(1, fw::TerminalSpecifier::WindowId(std::stoll(launch->ID())));
        const bool shown = WaitUntil([&] { return client.Contents(tab).find(marker + "42") != std::string::npos; },
                                     std::chrono::seconds(30));
        totalMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.PauseTiming();
        if (!shown) {
            state.SkipWithError("the command's output never showed");
            return;
        }
        client.Close(tab);
        state.ResumeTiming();
    }
    const double meanMs = totalMs / static_cast<double>(state.iterations());
    state.counters["shell_ms"] = gShellAloneMs;
    state.counters["system_ms"] = meanMs - gShellAloneMs;
}
BENCHMARK(BM_LaunchRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    if (!StartTerminal()) {
        std::fprintf(stderr, "bench_launch: the Terminal (%s) did not start\n", TerminalProgram().c_str());
        StopTerminal();
        return 1;
    }
    fw::AppleScript::SetDefaultClientOptions(Options());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Globals::myTermInfos.clear();
    StopTerminal();
    return 0;
}
