/*
 * Finds every non-overlapping place where a text stands on a screen. The constructor folds the
 * text sought once, and FindIn folds the screen's characters the same way, so the search itself
 * compares plain characters. Rows that continue one another are joined before searching, so a
 * match may span several; a parallel list leads from characters back to cells.
 */
#include "terminal/TextSearch.h"

#include <QChar>

#include <algorithm>
#include <functional>
#include <span>

#include "terminal/Screen.h"

namespace terminal {

TextSearch::TextSearch(std::u32string_view text, MatchCase matchCase) : text_(text), matchCase_(matchCase) {
    for (char32_t& c : text_) c = Folded(c);
}

char32_t TextSearch::Folded(char32_t c) const {
    if (matchCase_ == MatchCase::Match) return c;
    if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
    // One character folds to one, so `text` and `places` keep the same indexes.
    return c <= 0x10FFFF ? QChar::toCaseFolded(c) : c;
}

std::vector<TextMatch> TextSearch::FindIn(const Screen& screen) const {
    std::vector<TextMatch> matches;
    if (text_.empty()) return matches;
    // Each line as text, and where each of its characters stands.
    struct Place {
        std::size_t line;
        int col;
        int endCol;
    };
    std::u32string text;
    std::vector<Place> places;
    std::vector<CompactCell> scratch;
    const std::boyer_moore_horspool_searcher searcher(text_.begin(), text_.end());
    const std::size_t count = screen.LineCount();
    for (std::size_t first = 0; first < count;) {
        text.clear();
        places.clear();
        std::size_t line = first;
        do {
            const std::span<const CompactCell> cells = screen.CellsOf(line, scratch);
            const bool wraps = line + 1 < count && screen.ContinuedAt(line + 1);
            std::size_t end = cells.size();
            // Blank cells ending a wrapped row, such as the one left where a wide character did
            // not fit, would otherwise put a space inside a word.
            if (wraps) {
                while (end > 0 && cells[end - 1].ch == 0) --end;
            }
            for (std::size_t col = 0; col < end; ++col) {
                const CompactCell& cell = cells[col];
                if (cell.ch == CompactCell::kWideTail) continue;
                text.push_back(cell.ch == 0 ? U' ' : Folded(cell.ch));
                const int at = static_cast<int>(col);
                // The end is exclusive: a character of width 2 at column 4 gives 4 and 6.
                places.push_back(Place{line, at, at + std::max<int>(static_cast<int>(cell.width), 1)});
            }
            ++line;
        } while (line < count && screen.ContinuedAt(line));
        for (auto at = text.begin();;) {
            const auto found = std::search(at, text.end(), searcher);
            if (found == text.end()) break;
            const auto from = static_cast<std::size_t>(found - text.begin());
            const Place& start = places[from];
            const Place& last = places[from + text_.size() - 1];
            matches.push_back(TextMatch{start.line, start.col, last.line, last.endCol});
            // Goes on past the whole match: "aa" in "aaaa" is found at 0 and 2, not at 1.
            at = found + static_cast<std::ptrdiff_t>(text_.size());
        }
        first = line;
    }
    return matches;
}

}  // namespace terminal
