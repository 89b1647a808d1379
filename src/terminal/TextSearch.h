#pragma once
// Text found in a tab's lines, the scrollback's and the screen's: each line
// the terminal wrapped is read whole (a match runs on across the rows it
// wraps over), as its text reads (ScreenText: cells never written at the end
// of a wrapped row are no text, a blank cell reads as a space, combining
// marks are left out), case ignored unless asked (Unicode's simple case
// folding). Positions are those of Screen::LineAt: a line's index and a
// column.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

class Screen;

struct TextMatch {
    std::size_t line = 0;  // where the match starts
    int col = 0;
    std::size_t endLine = 0;  // the line of its last cell, and the column after that cell
    int endCol = 0;

    bool operator==(const TextMatch&) const = default;
};

enum class MatchCase : bool { Ignore, Match };

class TextSearch {
public:
    TextSearch(std::u32string_view text, MatchCase matchCase);

    // Every match in the screen's lines, the oldest line's first; none for
    // an empty text. Matches do not overlap.
    std::vector<TextMatch> FindIn(const Screen& screen) const;

private:
    char32_t Folded(char32_t c) const;

    std::u32string text_;  // folded unless the case matches
    MatchCase matchCase_;
};

}  // namespace terminal
