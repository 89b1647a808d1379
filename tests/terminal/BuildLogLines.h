#pragma once
// Lines as a build and a shell print them, for a tab's scrollback in the
// tests and benchmarks: line `n` is one of five kinds in turn, a short and a
// long one (wrapped by the terminal at 80 columns, coloured in part) among
// them; one in twenty holds wide characters.

#include <cstddef>
#include <string>

namespace terminal_testing {

inline std::string BuildLogLine(std::size_t n) {
    const std::string number = std::to_string(n);
    switch (n % 5) {
        case 0: return "make[2]: Entering directory '/home/user/src/project/build/" + number + "'";
        case 1:
            return "\x1b[32m[ " + number + "%]\x1b[0m Building CXX object src/CMakeFiles/core.dir/file" + number +
                   ".cpp.o -- a line long enough that the terminal wraps it at eighty columns, once";
        case 2: return "$ ls -l " + number;
        case 3: return n % 20 == 3 ? "\xe6\xbc\xa2\xe5\xad\x97 wide " + number : "total " + number;
        default: return "-rw-r--r-- 1 user user 4096 Dec 25 12:00 file" + number + ".txt";
    }
}

// A text of `count` such lines, each ended by CR LF; `extra(n)` is written
// before line `n` (nothing where it gives nothing).
template <typename Extra>
std::string BuildLog(std::size_t count, Extra&& extra) {
    std::string text;
    for (std::size_t n = 0; n < count; ++n) text += extra(n) + BuildLogLine(n) + "\r\n";
    return text;
}

}  // namespace terminal_testing
