// A screen resized as a window is: the lines the terminal wrapped joined and
// wrapped again at the new width, in the screen and in the scrollback, the
// cursor on its character, wide characters whole on a row, hard line ends
// kept, the alternate screen cut; as Konsole, VTE, alacritty and kitty do.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Utf8.h"
#include "terminal/BuildLogLines.h"
#include "terminal/Screen.h"

namespace {

using terminal::Screen;

// Every line, scrollback first, as a row reads: a continued row starts with
// '+', a blank cell reads as '.', the right half of a wide character as
// nothing; the blanks at a row's end and the blank rows at the bottom are
// left out. The cursor is marked as [row,col] after the lines.
std::vector<std::string> Rows(const Screen& screen) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < screen.LineCount(); ++i) {
        const terminal::Line line = screen.LineAt(i);
        std::string text = line.continued ? "+" : "";
        for (const terminal::Cell& cell : line.cells) {
            if (cell.ch == terminal::CompactCell::kWideTail) continue;
            if (cell.ch == 0) {
                text.push_back('.');
            } else {
                fw::AppendUtf8(text, cell.ch);
            }
        }
        while (!text.empty() && text.back() == '.') text.pop_back();
        rows.push_back(text);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    rows.push_back("[" + std::to_string(screen.Cursor().row) + "," + std::to_string(screen.Cursor().col) + "]");
    return rows;
}

struct Step {
    int rows;             // 0: nothing resized
    int cols;
    std::string write;    // written after the resize
    std::size_t scrollback;
    std::vector<std::string> expected;  // Rows() then
};

struct ReflowCase {
    const char* name;
    int rows;
    int cols;
    std::string input;
    std::vector<Step> steps;
};

class ScreenReflow : public ::testing::TestWithParam<ReflowCase> {};

TEST_P(ScreenReflow, WrapsTheLinesAgainAtTheNewWidth) {
    const ReflowCase& c = GetParam();
    Screen screen(c.rows, c.cols, 100);
    screen.Write(c.input);
    for (const Step& step : c.steps) {
        SCOPED_TRACE(testing::Message() << step.rows << " x " << step.cols << " then " << step.write);
        if (step.rows > 0) screen.Resize(step.rows, step.cols);
        screen.Write(step.write);
        EXPECT_EQ(Rows(screen), step.expected);
        EXPECT_EQ(screen.ScrollbackSize(), step.scrollback);
    }
}

#define KAN "\xe6\xbc\xa2"  // 漢, two columns wide

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenReflow,
    ::testing::Values(
        // A line the terminal wrapped joins when the screen widens and wraps
        // again when it narrows; back at its width it is as it was.
        ReflowCase{"AWrappedLine", 3, 10, "0123456789abcde",
                   {{3, 20, "", 0, {"0123456789abcde", "[0,15]"}},
                    {3, 6, "", 0, {"012345", "+6789ab", "+cde", "[2,3]"}},
                    {3, 10, "", 0, {"0123456789", "+abcde", "[1,5]"}},
                    {0, 0, "X", 0, {"0123456789", "+abcdeX", "[1,6]"}}}},
        // Hard line ends stay; a line shorter than the new width is only cut
        // of its blanks.
        ReflowCase{"HardLineEnds", 4, 10, "abc\r\ndefgh\r\nij",
                   {{4, 20, "", 0, {"abc", "defgh", "ij", "[2,2]"}},
                    {4, 4, "", 0, {"abc", "defg", "+h", "ij", "[3,2]"}},
                    {4, 10, "", 0, {"abc", "defgh", "ij", "[2,2]"}}}},
        // A wide character never splits: one that no longer fits in a row's
        // last column goes on the next row, the column left blank, and the
        // rows join again without that blank.
        ReflowCase{"ALineOfWideCharacters", 3, 10, "a" KAN KAN KAN KAN KAN,
                   {{0, 0, "", 0, {"a" KAN KAN KAN KAN, "+" KAN, "[1,2]"}},
                    {3, 12, "", 0, {"a" KAN KAN KAN KAN KAN, "[0,11]"}},
                    {3, 5, "", 0, {"a" KAN KAN, "+" KAN KAN, "+" KAN, "[2,2]"}},
                    {3, 4, "", 0, {"a" KAN, "+" KAN KAN, "+" KAN KAN, "[2,3]"}},
                    {3, 10, "", 0, {"a" KAN KAN KAN KAN, "+" KAN, "[1,2]"}}}},
        // The cursor stays on its character inside a wrapped line.
        ReflowCase{"TheCursorInsideAWrappedLine", 3, 10, "0123456789abcde\x1b[2;3H",
                   {{3, 5, "", 0, {"01234", "+56789", "+abcde", "[2,2]"}},
                    {3, 20, "", 0, {"0123456789abcde", "[0,12]"}},
                    {3, 4, "", 1, {"0123", "+4567", "+89ab", "+cde", "[2,0]"}},
                    {0, 0, "Y", 1, {"0123", "+4567", "+89ab", "+Yde", "[2,1]"}}}},
        // A cursor waiting to wrap after a line's last glyph waits on it
        // while the glyph ends a row, and goes on past it otherwise.
        ReflowCase{"TheCursorWaitingToWrap", 2, 10, "0123456789",
                   {{2, 5, "", 0, {"01234", "+56789", "[1,4]"}},
                    {2, 20, "", 0, {"0123456789", "[0,10]"}},
                    {2, 10, "", 0, {"0123456789", "[0,9]"}},
                    {0, 0, "X", 0, {"0123456789", "+X", "[1,1]"}}}},
        ReflowCase{"TheCursorWaitingToWrapThenWriting", 2, 10, "0123456789",
                   {{2, 5, "X", 1, {"01234", "+56789", "+X", "[1,1]"}}}},
        // Lines in the scrollback reflow too, and come back to the screen
        // wrapped at its width; the line that the screen's top row continues
        // joins across the two.
        ReflowCase{"TheScrollback", 2, 10, "0123456789abc\r\nxyz",
                   {{0, 0, "", 1, {"0123456789", "+abc", "xyz", "[1,3]"}},
                    {2, 20, "", 0, {"0123456789abc", "xyz", "[1,3]"}},
                    {2, 5, "", 2, {"01234", "+56789", "+abc", "xyz", "[1,3]"}},
                    {2, 10, "", 1, {"0123456789", "+abc", "xyz", "[1,3]"}}}},
        ReflowCase{"LinesWhollyInTheScrollback", 2, 8, "abcdefghij\r\n0123\r\nklmnopqrst\r\n>",
                   {{0, 0, "", 4, {"abcdefgh", "+ij", "0123", "klmnopqr", "+st", ">", "[1,1]"}},
                    {2, 4, "", 6, {"abcd", "+efgh", "+ij", "0123", "klmn", "+opqr", "+st", ">", "[1,1]"}},
                    {2, 20, "", 2, {"abcdefghij", "0123", "klmnopqrst", ">", "[1,1]"}}}},
        // The alternate screen is cut, not reflowed; the normal screen
        // behind it reflows, its saved cursor on its character.
        ReflowCase{"TheAlternateScreen", 3, 10, "0123456789abc\x1b[?1049h\x1b[HABCDEFGHIJKLM",
                   {{3, 5, "", 0, {"ABCDE", "+KLM", "[1,3]"}},
                    {0, 0, "\x1b[?1049l", 0, {"01234", "+56789", "+abc", "[2,3]"}},
                    {3, 10, "", 0, {"0123456789", "+abc", "[1,3]"}}}},
        // An 80-column line and a prompt under it, narrowed a little and
        // widened back, as a zoom does.
        ReflowCase{"AnEightyColumnLine", 24, 80,
                   std::string(80, '=') + "\r\n$ ",
                   {{24, 73, "", 0, {std::string(73, '='), "+" + std::string(7, '='), "$ ", "[2,2]"}},
                    {24, 80, "", 0, {std::string(80, '='), "$ ", "[1,2]"}}}}),
    [](const ::testing::TestParamInfo<ReflowCase>& info) { return std::string(info.param.name); });

#undef KAN

// A narrowing that makes more lines than the scrollback holds drops the
// oldest, counted in Dropped.
TEST(ScreenReflow, LinesPastTheScrollbacksLimitAreDroppedAndCounted) {
    Screen screen(2, 10, 4);
    for (int i = 0; i < 4; ++i) screen.Write("line" + std::to_string(i) + "-abcd\r\n");
    ASSERT_EQ(screen.ScrollbackSize(), 3u);
    ASSERT_EQ(screen.Dropped(), 0u);
    screen.Resize(2, 5);
    EXPECT_EQ(screen.ScrollbackSize(), 4u);
    EXPECT_EQ(screen.Dropped(), 3u);
    EXPECT_EQ(screen.Contents(), "-abcd\nline2-abcd\nline3-abcd\n");
}

// Colours and marks go with their characters to their new rows.
TEST(ScreenReflow, CellsKeepTheirPensAndMarks) {
    Screen screen(3, 6, 10);
    screen.Write("ab\x1b[31mcdefe\xcc\x81" "g\x1b[0mh");
    screen.Resize(3, 4);
    const terminal::Line second = screen.LineAt(1);
    ASSERT_TRUE(second.continued);
    ASSERT_GE(second.cells.size(), 4u);
    EXPECT_EQ(second.cells[0].ch, U'e');
    EXPECT_EQ(second.cells[0].fg.kind, terminal::CellColor::Kind::Indexed);
    EXPECT_EQ(second.cells[1].ch, U'f');
    EXPECT_EQ(second.cells[2].ch, U'e');
    EXPECT_EQ(second.cells[2].combining, U"\u0301");
    EXPECT_EQ(second.cells[3].fg.kind, terminal::CellColor::Kind::Indexed);
    EXPECT_EQ(screen.LineAt(2).cells[0].ch, U'h');
    EXPECT_EQ(screen.LineAt(2).cells[0].fg.kind, terminal::CellColor::Kind::Default);
    EXPECT_EQ(screen.Contents(), "abcdefe\xcc\x81gh");
}

}  // namespace

namespace {

// Resizes through widths and heights and back keep every line's text, in the
// scrollback and on the screen, and back at the first size every row as it
// was: lines short and long, coloured, of wide characters from either column
// parity.
TEST(ScreenReflow, ResizesThereAndBackKeepEveryLine) {
    Screen screen(24, 80, 5000);
    std::string text;
    for (int line = 0; line < 600; ++line) {
        switch (line % 5) {
            case 0:
            case 1: text += terminal_testing::BuildLogLine(static_cast<std::size_t>(line)); break;
            case 2: text += std::string(static_cast<std::size_t>(line % 7), 'a'); break;
            case 3:
                for (int i = 0; i < line % 60; ++i) text += "\xe6\xbc\xa2";
                break;
            default: text += std::string(static_cast<std::size_t>(line % 170), '-'); break;
        }
        text += "\r\n";
    }
    screen.Write(text + "$ ");
    const std::string before = screen.Contents();
    const std::size_t lines = screen.LineCount();
    // Each row's written cells and their colours, and whether it continues a line.
    const auto cellsOf = [&screen] {
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < screen.LineCount(); ++i) {
            const terminal::Line line = screen.LineAt(i);
            std::string row = line.continued ? "+" : "";
            for (const terminal::Cell& cell : line.cells) {
                if (cell.ch == 0) continue;
                row += std::to_string(static_cast<std::uint32_t>(cell.ch)) + ":" +
                       std::to_string(static_cast<int>(cell.fg.kind)) + "/" + std::to_string(cell.fg.index) + " ";
            }
            rows.push_back(row);
        }
        return rows;
    };
    const std::vector<std::string> cells = cellsOf();
    for (const auto& [rows, cols] : std::vector<std::pair<int, int>>{
             {24, 70}, {24, 80}, {30, 90}, {24, 80}, {10, 33}, {24, 80}, {24, 200}, {5, 20}, {24, 80}}) {
        SCOPED_TRACE(testing::Message() << rows << " x " << cols);
        screen.Resize(rows, cols);
        EXPECT_EQ(screen.Contents(), before);
        EXPECT_EQ(screen.Dropped(), 0u);
    }
    EXPECT_EQ(screen.LineCount(), lines);
    EXPECT_EQ(cellsOf(), cells) << "every row as it was, its colours too";
    EXPECT_EQ(screen.Cursor().row, 23);
    EXPECT_EQ(screen.Cursor().col, 2);
}

}  // namespace

namespace {

// Whether every wide character of the screen's lines has both its halves.
bool WideCharactersWhole(const Screen& screen) {
    for (std::size_t i = 0; i < screen.LineCount(); ++i) {
        const terminal::Line line = screen.LineAt(i);
        for (std::size_t c = 0; c < line.cells.size(); ++c) {
            const bool tail = line.cells[c].ch == terminal::CompactCell::kWideTail;
            const bool head = line.cells[c].width == 2 && !tail;
            if (head && !(c + 1 < line.cells.size() && line.cells[c + 1].ch == terminal::CompactCell::kWideTail)) {
                return false;
            }
            if (tail && !(c > 0 && line.cells[c - 1].width == 2)) return false;
        }
    }
    return true;
}

// Output of text, wide characters, line ends, cursor moves, clears and the
// alternate screen, with resizes of both ways between the pieces: every row
// as wide as the screen and the cursor inside it after each, and a resize
// leaves no half of a wide character without its other half.
TEST(ScreenReflow, RandomOutputAndResizesKeepTheScreenWhole) {
    const std::vector<std::string> pieces = {
        "abcdefghij", "0123456789012345678901234567890", "\xe6\xbc\xa2", "\xe6\xbc\xa2\xe5\xad\x97",
        "\r\n", "\r", "\n", "\x1b[31m", "\x1b[44m", "\x1b[0m", "\x1b[K", "\x1b[2J", "\x1b[H", "\x1b[5;3H",
        "\x1b[A", "\x1b[2D", "\x1b[?1049h", "\x1b[?1049l", "\x1b" "7", "\x1b" "8", "e\xcc\x81"};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
        std::uniform_int_distribution<int> kind(0, 5);
        std::uniform_int_distribution<int> rows(1, 12);
        std::uniform_int_distribution<int> cols(1, 40);
        Screen screen(6, 20, 30);
        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
            if (kind(random) == 0) {
                const int r = rows(random);
                const int c = cols(random);
                const bool whole = WideCharactersWhole(screen);
                screen.Resize(r, c);
                if (whole) {
                    ASSERT_TRUE(WideCharactersWhole(screen)) << r << " x " << c;
                }
            } else {
                screen.Write(pieces[piece(random)]);
            }
            const terminal::CursorState cursor = screen.Cursor();
            ASSERT_TRUE(cursor.row >= 0 && cursor.row < screen.Rows() && cursor.col >= 0 && cursor.col < screen.Cols());
            for (std::size_t i = screen.ScrollbackSize(); i < screen.LineCount(); ++i) {
                ASSERT_EQ(static_cast<int>(screen.LineAt(i).cells.size()), screen.Cols());
            }
        }
    }
}

}  // namespace
