// Starting the Terminal from a large application: the time the starting
// thread waits, for fw::SpawnDetached (posix_spawn, which shares the address
// space until the program is loaded) beside fork and exec (Qt's
// QProcess::startDetached, which copies the page tables of the whole process
// and then pays a copy-on-write fault for every page written afterwards). The
// process holds 200 MB written, as the application does with 50,000 sessions;
// the program started is /bin/true, so that only the start is measured.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/scripting/TerminalScripting.h"

namespace {

std::vector<char>& Resident() {
    static std::vector<char> bytes = [] {
        std::vector<char> b(std::size_t{200} << 20);
        std::memset(b.data(), 1, b.size());
        return b;
    }();
    return bytes;
}

// Writes one byte a page, as the application's work after a start does.
void TouchEveryPage() {
    std::vector<char>& bytes = Resident();
    for (std::size_t i = 0; i < bytes.size(); i += 4096) bytes[i] = static_cast<char>(bytes[i] + 1);
}

void BM_Start_SpawnDetached(benchmark::State& state) {
    Resident();
    for (auto _ : state) {
        const auto pid = static_cast<pid_t>(fw::SpawnDetached({"/bin/true"}, "/"));
        TouchEveryPage();
        state.PauseTiming();
        while (::kill(pid, 0) == 0) ::usleep(100);  // collected by its own thread
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Start_SpawnDetached)->Unit(benchmark::kMillisecond);

void BM_Start_ForkAndExec(benchmark::State& state) {
    Resident();
    char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
    for (auto _ : state) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execve(argv[0], argv, environ);
            ::_exit(127);
        }
        TouchEveryPage();
        state.PauseTiming();
        ::waitpid(pid, nullptr, 0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Start_ForkAndExec)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
