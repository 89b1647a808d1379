// The screen's rows and scrollback compared with libvterm's own screen layer
// fed the same bytes: scrolling of the whole screen and of regions (top and
// bottom margins, left and right margins), lines inserted and deleted, the
// alternate screen, erasing in the erase colour, resizing, and the lines that
// scroll off the top into a bounded scrollback, cell for cell.

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/LibvtermAgreement.h"
#include "terminal/LibvtermScreen.h"
#include "terminal/Screen.h"

namespace {

using terminal::Screen;

constexpr std::size_t kScrollback = 12;  // small: the ring wraps, drops and gives lines back

using terminal_oracle::Difference;
using terminal_oracle::LibvtermScreen;

using terminal_oracle::Step;

std::string RunBoth(int rows, int cols, const std::vector<Step>& steps) {
    Screen screen(rows, cols, kScrollback);
    LibvtermScreen reference(rows, cols, kScrollback);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        terminal_oracle::ScrollingSteps::Take(steps[i], screen, reference);
        const std::string difference = Difference(screen, reference);
        if (!difference.empty()) {
            return "after step " + std::to_string(i) + ": " + difference + "\n" +
                   terminal_oracle::ScrollingSteps::Trace(steps, i);
        }
    }
    return {};
}

std::string Lines(int from, int to) {
    std::string out;
    for (int n = from; n <= to; ++n) out += "\r\nline " + std::to_string(n) + " of the output, long enough to place";
    return out;
}

// Lines of wide characters (U+65E5, U+1F600), narrow ones and a mark, each a
// line and a half long.
std::string WideLines(int from, int to) {
    std::string out;
    for (int n = from; n <= to; ++n) {
        out += "\r\n" + std::to_string(n);
        for (int i = 0; i < 9; ++i) out += "\xe6\x97\xa5\xf0\x9f\x98\x80 e\xcc\x81\xc3\xa9";
    }
    return out;
}

struct RowsCase {
    const char* name;
    std::vector<Step> steps;
};

class ScreenRowsAgainstLibvterm : public ::testing::TestWithParam<RowsCase> {};

TEST_P(ScreenRowsAgainstLibvterm, EndAsLibvtermsScreenWould) { EXPECT_EQ(RunBoth(6, 48, GetParam().steps), ""); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenRowsAgainstLibvterm,
    ::testing::Values(
        // The whole screen scrolls, its top lines into the scrollback, which
        // fills, drops its oldest and wraps around.
        RowsCase{"LinesScrollIntoTheScrollback", {{Lines(1, 40)}}},
        RowsCase{"ColouredLinesAndErasedColour",
                 {{"\x1b[1;31mred\x1b[0m plain \x1b[44mblue ground\x1b[K" + Lines(1, 3) + "\x1b[42m\r\n\r\n" +
                   Lines(4, 9) + "\x1b[0m"}}},
        // Regions: scrolling inside the top and bottom margins (at the top:
        // into the scrollback as well), lines inserted and deleted, reverse
        // index at the region's top, scroll up and down.
        RowsCase{"RegionAtTheTop", {{Lines(1, 6) + "\x1b[1;3r\x1b[3H" + Lines(7, 12) + "\x1b[r"}}},
        RowsCase{"RegionInTheMiddle", {{Lines(1, 6) + "\x1b[2;5r\x1b[5H" + Lines(7, 12) + "\x1b[r" + Lines(13, 14)}}},
        RowsCase{"ReverseIndexAtTheRegionsTop",
                 {{Lines(1, 6) + "\x1b[2;5r\x1b[2H\x1bM\x1bMtop\x1b[H\x1bMvery top\x1b[r" + Lines(7, 8)}}},
        RowsCase{"InsertAndDeleteLines",
                 {{Lines(1, 6) + "\x1b[3H\x1b[L\x1b[2Linserted\x1b[5H\x1b[M\x1b[H\x1b[Mgone" +
                   "\x1b[2;5r\x1b[3H\x1b[L\x1b[M\x1b[r"}}},
        RowsCase{"ScrollUpAndDown",
                 {{Lines(1, 6) + "\x1b[S\x1b[2S\x1b[T\x1b[2;4r\x1b[S\x1b[T\x1b[T\x1b[r\x1b[3S" + Lines(7, 8)}}},
        // The alternate screen keeps its own rows; the normal screen comes
        // back as it was and goes on scrolling.
        RowsCase{"AlternateScreen",
                 {{Lines(1, 8) + "\x1b[?1049h" + Lines(9, 20) + "\x1b[2;4r\x1b[4H" + Lines(21, 22) + "\x1b[?1049l" +
                   Lines(23, 26)}}},
        // Resizing: rows to the scrollback and back, with the cursor at the
        // bottom and in the middle (at the same width: libvterm's screen
        // cuts lines at a new one, where the screen wraps them again, see
        // ReflowTest).
        RowsCase{"Resizing",
                 {{Lines(1, 20)}, {"", 3, 48}, {Lines(21, 22)}, {"", 9, 48}, {"", 7, 48}, {Lines(23, 25)},
                  {"", 5, 48}, {"\x1b[4H"}, {"", 3, 48}, {"", 14, 48}, {Lines(26, 40)}}},
        RowsCase{"ShrinkingKeepsWholeLinesInTheScrollback",
                 {{Lines(1, 8)}, {"", 3, 48}, {"", 6, 48}}},
        RowsCase{"ResizingAfterRegionsScrolled",
                 {{Lines(1, 10) + "\x1b[2;4r\x1b[4H" + Lines(11, 14) + "\x1b[r\x1b[6H"}, {"", 4, 48}, {"", 8, 48},
                  {Lines(15, 18)}}},
        // Lines of wide characters and of characters outside the basic
        // plane that wrap from either column parity, into the scrollback.
        RowsCase{"WideAndSupplementaryCharactersScrollIntoTheScrollback",
                 {{WideLines(1, 12) + "\r\na" + WideLines(13, 20) + "\r\n\xf0\x9f\x98\x80\xf0\x9d\x84\x9e" +
                   WideLines(21, 30)}}},
        // A combining character after a character in the last column
        // combines with it, also once the cursor was restored (with no
        // character set designated). (Each in the write of its character:
        // one that starts a later write libvterm's screen wraps into a cell
        // of its own on the next row, where the screen combines it, as xterm
        // does; the Screen tests hold that to xterm's result.)
        RowsCase{"CombiningInTheLastColumnAfterTheCursorIsRestored",
                 {{"\x1b" "7\x1b" "8\x1b[4;48He\xcc\x81"}, {"\x1b[?1049h\x1b[?1049l\x1b[5;48Ha\xcc\x81"},
                  {"\x1b[?1048h\x1b[?1048l\x1b[6;48Ho\xcc\x81\xcc\x82"}}}),
    [](const ::testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.name); });

// Random output of the sequences that move rows, in random pieces, with
// resizes on the normal screen, as libvterm's screen reads them as xterm does
// (ScrollingSteps).
TEST(ScreenRowsAgainstLibvterm, RandomScrollingEndsAsLibvtermsScreenWould) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> kind(0, 9);
        std::uniform_int_distribution<int> length(1, 70);
        std::uniform_int_distribution<int> letter(0x20, 0x7E);
        std::uniform_int_distribution<std::size_t> sequence(0, terminal_oracle::ScrollingSteps::Sequences().size() - 1);
        std::uniform_int_distribution<int> size(3, 9);
        terminal_oracle::ScrollingSteps steps(7, 40);
        for (int i = 0; i < 300; ++i) {
            const int k = kind(random);
            if (k < 4) {
                const int n = length(random);
                std::string text;
                for (int c = 0; c < n; ++c) text.push_back(static_cast<char>(letter(random)));
                steps.Letters(text);
            } else if (k == 9 && steps.MayResize() && i % 7 == 0) {
                steps.Resize(size(random));
            } else {
                steps.Sequence(sequence(random));
            }
        }
        ASSERT_EQ(RunBoth(7, 40, steps.Steps()), "") << "seed " << seed;
    }
}

}  // namespace
