// Times one action of a user on the running application from outside it
// (scripts/time-actions.sh):
//   action_timer <pid> <quiet ms> <limit s> <command...>
// runs the command (the xdotool key or click of the action) and watches the
// application's main thread (/proc/<pid>/task/<pid>/schedstat, every 2 ms)
// until its CPU time has stood still (less than kWorkCpu more) for
// <quiet ms>, and the X server's screen (XDamage on the root window, which
// reports every drawing on the screen) meanwhile. Prints one line:
//   <main ms> <shown ms> <idle ms> <main to first ms> <main to shown ms>
// main: the main thread's CPU time from just before the command until its
// last work; idle: the wall time until that work ended; shown: the wall time
// until the screen showed the result: the last drawing within kSlack of the
// end of the first burst of work (the thread's work from its first until a
// pause of kBurstPause; what follows, the save's timer or a caret's blink,
// draws no result), -1 when nothing was drawn. main to first: the main
// thread's CPU time until the first drawing after its work began (the
// answer the user sees first: a folder's first frame of its animation, a
// window's first picture); main to shown: until the result was shown (an
// animation's last frame included, the save after it not); -1 when nothing
// was drawn. (Each drawing is taken with the CPU time read in the same
// 2 ms poll.) A caret blinking in the editor
// costs about 1 ms every 500 ms: at most one blink is counted in main and
// idle. Exits with 1 and a line on standard error when the command
// fails, the application ends or is not idle within <limit s>.

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "MainThreadCpu.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench_support::MainThreadCpu;
constexpr std::chrono::milliseconds kPoll{2};
constexpr std::chrono::milliseconds kBurstPause{100};
constexpr std::chrono::milliseconds kSlack{30};
constexpr long long kWorkCpu = 1000000;  // ns: less than 1 ms more of CPU time is standing still

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int Fail(const std::string& why) {
    std::fprintf(stderr, "action_timer: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <pid> <quiet ms> <limit s> <command...>\n", argv[0]);
        return 2;
    }
    const std::string pidText = argv[1];
    const pid_t pid = static_cast<pid_t>(std::atoi(argv[1]));
    const std::chrono::milliseconds quiet{std::atoi(argv[2])};
    const std::chrono::seconds limit{std::atoi(argv[3])};

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return Fail("no X server at DISPLAY");
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) return Fail("the X server has no DAMAGE extension");
    const Damage damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
    XSync(display, False);
    while (XPending(display) > 0) {  // what was drawn before the action
        XEvent event;
        XNextEvent(display, &event);
    }

    const long long cpu0 = MainThreadCpu(pid);
    if (cpu0 < 0) return Fail("no process " + pidText);
    const Clock::time_point t0 = Clock::now();
    std::fflush(nullptr);
    const pid_t command = ::fork();
    if (command == 0) {
        ::close(ConnectionNumber(display));
        ::execvp(argv[4], argv + 4);
        ::_exit(127);
    }
    if (command < 0) return Fail("the command could not be started");

    bool commandDone = false;
    Clock::time_point markAt = t0;
    long long markCpu = cpu0;
    // The first burst of work: whether it began, whether it ended, and when its last work was.
    bool burstBegun = false, burstOver = false;
    Clock::time_point burstEnd = t0;
    struct Drawing {
        Clock::time_point at;
        long long cpu;  // the main thread's CPU time then
        bool afterWork;  // drawn once the main thread's work had begun
    };
    std::vector<Drawing> drawn;
    for (;;) {
        std::this_thread::sleep_for(kPoll);
        const Clock::time_point now = Clock::now();
        const long long cpu = MainThreadCpu(pid);
        if (cpu < 0) return Fail("the application (process " + pidText + ") has ended");
        if (burstBegun && now - burstEnd >= kBurstPause) burstOver = true;
        if (cpu - markCpu >= kWorkCpu) {
            markAt = now;
            markCpu = cpu;
            if (!burstOver) {
                burstBegun = true;
                burstEnd = now;
            }
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEvent + XDamageNotify) drawn.push_back({now, cpu, burstBegun});
        }
        if (!commandDone) {
            int status = 0;
            if (::waitpid(command, &status, WNOHANG) == command) {
                commandDone = true;
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Fail(std::string("the command ") + argv[4] + " failed");
            }
        }
        if (commandDone && now - markAt >= quiet && cpu - markCpu < kWorkCpu) break;
        if (now - t0 > limit) return Fail("the application was not idle within " + std::to_string(limit.count()) + " s");
    }
    double shown = -1, toFirst = -1, toShown = -1;
    for (const Drawing& drawing : drawn) {
        if (!burstBegun || !drawing.afterWork || drawing.at > burstEnd + kSlack) continue;
        if (toFirst < 0) toFirst = static_cast<double>(drawing.cpu - cpu0) / 1e6;
        shown = Ms(drawing.at - t0);
        toShown = static_cast<double>(drawing.cpu - cpu0) / 1e6;
    }
    XDamageDestroy(display, damage);
    XCloseDisplay(display);
    std::printf("%.0f %.0f %.0f %.0f %.0f\n", static_cast<double>(markCpu - cpu0) / 1e6, shown, Ms(markAt - t0), toFirst,
                toShown);
    return 0;
}
