#pragma once
// The running processes of the current user, read from /proc.
//
// A process's name is its command name (/proc/<pid>/comm: the executable's
// file name, cut by the kernel to 15 bytes). Processes of other users and
// processes that have ended but not been reaped (zombies) are left out; a
// process that ends while the list is read is simply missing from it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

struct RunningProcess {
    std::int64_t pid = 0;
    std::string name;
};

// The live processes of the current user, in ascending pid order. `procRoot`
// is the folder of the process table (another one only in tests). A table
// that cannot be read gives an empty list.
std::vector<RunningProcess> RunningProcesses(const std::string& procRoot = "/proc");

// Whether a process of the current user whose name equals `name`, ignoring
// letter case (equality, not containment), runs now. The list is walked from
// its first process and the first match answers.
bool IsProcessRunning(std::string_view name, const std::string& procRoot = "/proc");

}  // namespace fw
