// Text found in a screen's lines and its scrollback: each match's first
// cell and the cell after its last, lines wrapped by the terminal read whole,
// case ignored unless asked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/Screen.h"
#include "terminal/TextSearch.h"

namespace {

using terminal::MatchCase;
using terminal::Screen;
using terminal::TextMatch;
using terminal::TextSearch;

struct SearchCase {
    const char* name;
    std::string output;  // on a screen of 3 rows by 10 columns, 20 lines of scrollback
    std::u32string text;
    MatchCase matchCase;
    std::vector<TextMatch> expected;
};

class TextSearching : public ::testing::TestWithParam<SearchCase> {};

TEST_P(TextSearching, FindsEveryMatch) {
    const SearchCase& c = GetParam();
    Screen screen(3, 10, 20);
    screen.Write(c.output);
    EXPECT_EQ(TextSearch(c.text, c.matchCase).FindIn(screen), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextSearching,
    ::testing::Values(
        // Lines 0 and 1 in the scrollback, 2 to 4 on the screen.
        SearchCase{"InTheScrollbackAndOnTheScreen", "error 1\r\nok\r\nerror 2\r\nok\r\nerror", U"error",
                   MatchCase::Ignore, {{0, 0, 0, 5}, {2, 0, 2, 5}, {4, 0, 4, 5}}},
        SearchCase{"CaseIgnored", "Error\r\nERROR\r\nerror", U"eRRor", MatchCase::Ignore,
                   {{0, 0, 0, 5}, {1, 0, 1, 5}, {2, 0, 2, 5}}},
        SearchCase{"CaseMatched", "Error\r\nERROR\r\nerror", U"ERROR", MatchCase::Match, {{1, 0, 1, 5}}},
        SearchCase{"CaseFoldedBeyondAscii", "CAF\xc3\x89 caf\xc3\xa9", U"caf\u00e9", MatchCase::Ignore,
                   {{0, 0, 0, 4}, {0, 5, 0, 9}}},
        // "0123456789abcdef" wraps after 9: a match across the rows.
        SearchCase{"AcrossAWrappedLine", "0123456789abcdef", U"89ab", MatchCase::Ignore, {{0, 8, 1, 2}}},
        // A wide character that did not fit leaves its column blank: no
        // text between the rows.
        SearchCase{"AcrossAWideCharacterWrapped", "abcdefghi\xe6\xbc\xa2z", U"i\u6f22z", MatchCase::Ignore,
                   {{0, 8, 1, 3}}},
        SearchCase{"WideCharactersTakeTwoColumns", "\xe6\xbc\xa2\xe5\xad\x97xy", U"\u5b57x", MatchCase::Ignore,
                   {{0, 2, 0, 5}}},
        SearchCase{"MatchesDoNotOverlap", "aaaaa", U"aa", MatchCase::Ignore, {{0, 0, 0, 2}, {0, 2, 0, 4}}},
        SearchCase{"BlanksReadAsSpaces", "a\x1b[3Cb", U"a   b", MatchCase::Ignore, {{0, 0, 0, 5}}},
        SearchCase{"NotFound", "error", U"warning", MatchCase::Ignore, {}},
        SearchCase{"NothingToFind", "error", U"", MatchCase::Ignore, {}}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

}  // namespace
