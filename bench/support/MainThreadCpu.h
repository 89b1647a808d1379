#pragma once
// The main thread's CPU time of a process, read from
// /proc/<pid>/task/<pid>/schedstat, for the tools that time a running
// program from outside (action_timer, tab_timer).

#include <sys/types.h>

#include <fstream>
#include <string>

namespace bench_support {

// The main thread's CPU time in nanoseconds (-1: the process has gone).
inline long long MainThreadCpu(pid_t pid) {
    const std::string id = std::to_string(pid);
    std::ifstream in("/proc/" + id + "/task/" + id + "/schedstat");
    long long ns = -1;
    in >> ns;
    return in ? ns : -1;
}

}  // namespace bench_support
