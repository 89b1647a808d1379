#pragma once
// What the benchmarks that run programs share: where the Terminal program
// is and how much memory a process holds.

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The Terminal: $MARQUELL_TERMINAL, else the Terminal program of the build folder.
inline std::string TerminalProgram() {
    if (const char* path = std::getenv("MARQUELL_TERMINAL"); path != nullptr && path[0] != '\0') return path;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    for (const auto& candidate : {self.parent_path() / "Terminal", self / "Terminal"}) {
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "Terminal";
}

// The resident memory of a process, in MiB (from /proc).
inline double ResidentMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}
