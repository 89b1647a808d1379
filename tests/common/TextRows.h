#pragma once
// The row of a line in a screen's text (rows joined by newlines), for tests
// that find where something was printed.

#include <sstream>
#include <string>

namespace testing_support {

// The row of the first line of `text` equal to `line`, or -1.
inline int RowOfLine(const std::string& text, const std::string& line) {
    std::istringstream lines(text);
    int row = 0;
    for (std::string each; std::getline(lines, each); ++row) {
        if (each == line) return row;
    }
    return -1;
}

}  // namespace testing_support
