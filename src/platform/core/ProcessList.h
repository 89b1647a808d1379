#pragma once
// The running processes of the current user, read from /proc.
//
// A process's name is its command name (/proc/<pid>/comm: the executable's
// file name, cut by the kernel to 15 bytes). A process's user is the
// effective user id in /proc/<pid>/status (the folder's owner only when that
// file has none: a process that is not dumpable has its folder owned by
// root). Processes of other users and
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

// Makes the running process non-dumpable, as ssh-agent does: no core dump,
// and other processes of the user can neither ptrace it nor read its memory
// through /proc. Both programs do it at start, since they handle passwords.
// Returns whether it took.
bool MakeProcessNonDumpable() noexcept;

// In sanitizer builds, makes the process dumpable again when it goes out of
// scope (at the end of main): the leak check that runs at exit attaches to the
// process with ptrace, which a non-dumpable process refuses. Does nothing in
// other builds.
struct LeakCheckAtExit {
    LeakCheckAtExit() = default;
    ~LeakCheckAtExit();
    LeakCheckAtExit(const LeakCheckAtExit&) = delete;
    LeakCheckAtExit& operator=(const LeakCheckAtExit&) = delete;
};

}  // namespace fw
