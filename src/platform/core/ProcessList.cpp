#include "platform/core/ProcessList.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/ParseInt.h"
#include "platform/core/Text.h"

namespace fw {

namespace {

// The pid a process folder is named by; 0 for any other name.
std::int64_t PidOf(const char* name) {
    const std::optional<std::int64_t> pid = ParseInt64(name);
    return pid && *pid > 0 && name[0] != '+' ? *pid : 0;
}

// The whole of a small file of the process table, or nothing. A process may
// end while it is read (the read then fails with ESRCH): that is no failure,
// the process is simply gone, so plain reads and no stream exceptions.
std::optional<std::string> ReadProcFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > (1u << 20)) break;
    }
    ::close(fd);
    return out;
}

// The one-letter state of /proc/<pid>/stat (after the parenthesised name,
// which may itself hold blanks and parentheses).
char StateOf(const std::string& statPath) {
    const auto read = ReadProcFile(statPath);
    if (!read) return '?';
    const std::string& stat = *read;
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return '?';
    return stat[close + 2];
}

// The effective user id in /proc/<pid>/status ("Uid:" real, effective,
// saved, filesystem); nullopt when the file or the line cannot be read.
std::optional<uid_t> EffectiveUidOf(const std::string& statusPath) {
    const auto read = ReadProcFile(statusPath);
    if (!read) return std::nullopt;
    const std::string& status = *read;
    std::size_t line = status.compare(0, 4, "Uid:") == 0 ? 0 : status.find("\nUid:");
    if (line == std::string::npos) return std::nullopt;
    if (line > 0) ++line;
    const char* p = status.c_str() + line + 4;
    const char* end = status.c_str() + status.size();
    std::int64_t ids[2] = {-1, -1};
    for (std::int64_t& id : ids) {
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        const auto [stop, error] = std::from_chars(p, end, id);
        if (error != std::errc()) return std::nullopt;
        p = stop;
    }
    if (ids[1] < 0) return std::nullopt;
    return static_cast<uid_t>(ids[1]);
}

// Walks the process table in folder order, calling `visit` with each live
// process of the current user whose name `wanted` accepts, until `visit`
// returns false. The name is read first: the owner and the state are looked
// at only for the processes that are wanted.
template <class Wanted, class Visit>
void Walk(const std::string& procRoot, Wanted wanted, Visit visit) {
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(procRoot.c_str()), ::closedir);
    if (folder == nullptr) return;
    const uid_t me = ::getuid();
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::int64_t pid = PidOf(entry->d_name);
        if (pid == 0) continue;
        const std::string base = procRoot + "/" + entry->d_name;
        const auto comm = ReadProcFile(base + "/comm");
        if (!comm) continue;
        std::string name = comm->substr(0, comm->find('\n'));
        if (!wanted(name)) continue;
        // The effective user from the status file; /proc/<pid> belongs to it
        // too, unless the process is not dumpable (then it belongs to root).
        std::optional<uid_t> owner = EffectiveUidOf(base + "/status");
        if (!owner) {
            struct stat info {};
            if (::stat(base.c_str(), &info) != 0) continue;
            owner = info.st_uid;
        }
        if (*owner != me) continue;
        if (StateOf(base + "/stat") == 'Z') continue;
        if (!visit(RunningProcess{pid, std::move(name)})) break;
    }
}

}  // namespace

std::vector<RunningProcess> RunningProcesses(const std::string& procRoot) {
    std::vector<RunningProcess> out;
    Walk(procRoot, [](const std::string&) { return true; }, [&](RunningProcess process) {
        out.push_back(std::move(process));
        return true;
    });
    std::sort(out.begin(), out.end(), [](const RunningProcess& a, const RunningProcess& b) { return a.pid < b.pid; });
    return out;
}

bool IsProcessRunning(std::string_view name, const std::string& procRoot) {
    bool found = false;
    Walk(procRoot, [&](const std::string& each) { return EqualsCI(each, name); }, [&](const RunningProcess&) {
        found = true;
        return false;
    });
    return found;
}

bool MakeProcessNonDumpable() noexcept {
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
}

LeakCheckAtExit::~LeakCheckAtExit() {
#if defined(__SANITIZE_ADDRESS__)
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
#endif
}

}  // namespace fw
