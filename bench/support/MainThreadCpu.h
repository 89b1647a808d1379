#pragma once
// The main thread's CPU time of a process, read from
// /proc/<pid>/task/<pid>/schedstat, for the tools that time a running
// program from outside (action_timer, tab_timer, the start's benchmark).

#include <sys/types.h>

#include <fstream>
#include <string>

namespace bench_support {

// What the scheduler counts of a thread, in nanoseconds: its time on a
// processor and its time ready to run but waiting for one.
struct ThreadSchedule {
    long long cpu = -1;  // -1: the process has gone
    long long queued = -1;
};

inline ThreadSchedule MainThreadSchedule(pid_t pid) {
    const std::string id = std::to_string(pid);
    std::ifstream in("/proc/" + id + "/task/" + id + "/schedstat");
    ThreadSchedule schedule;
    in >> schedule.cpu >> schedule.queued;
    return in ? schedule : ThreadSchedule{};
}

// The main thread's CPU time in nanoseconds (-1: the process has gone).
inline long long MainThreadCpu(pid_t pid) { return MainThreadSchedule(pid).cpu; }

}  // namespace bench_support
