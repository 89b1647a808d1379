// The screen's rows and scrollback compared with libvterm's own screen layer
// fed the same bytes: scrolling of the whole screen and of regions (top and
// bottom margins, left and right margins), lines inserted and deleted, the
// alternate screen, erasing in the erase colour, resizing, and the lines that
// scroll off the top into a bounded scrollback, cell for cell.

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <vterm.h>

#include "terminal/Screen.h"

namespace {

using terminal::Screen;

constexpr std::size_t kScrollback = 12;  // small: the ring wraps, drops and gives lines back

// A cell as text: its characters, its width when wide, its attributes and
// colours when not the default ones.
std::string Describe(char32_t ch, const std::u32string& marks, int width, bool bold, bool underline, bool reverse,
                     const std::string& fg, const std::string& bg) {
    std::ostringstream out;
    // The right half of a wide character (libvterm keeps no pen of its own for it).
    if (ch == terminal::Cell::kWideTail) return "tail";
    // An erased cell shows its background (the screen keeps only that of the pen).
    if (ch == 0) return std::string("blank") + (reverse ? "r" : "") + (bg.empty() ? "" : "/b" + bg);
    out << std::hex << static_cast<std::uint32_t>(ch);
    for (const char32_t mark : marks) out << "+" << static_cast<std::uint32_t>(mark);
    if (width == 2) out << "w";
    if (bold) out << "b";
    if (underline) out << "u";
    if (reverse) out << "r";
    if (!fg.empty()) out << "/f" << fg;
    if (!bg.empty()) out << "/b" << bg;
    return out.str();
}

std::string ColourText(const terminal::CellColor& color) {
    switch (color.kind) {
        case terminal::CellColor::Kind::Default: return {};
        case terminal::CellColor::Kind::Indexed: return std::to_string(color.index);
        case terminal::CellColor::Kind::Rgb:
            return std::to_string(color.red) + "," + std::to_string(color.green) + "," + std::to_string(color.blue);
    }
    return {};
}

std::string ColourText(const VTermColor& color) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color)) return {};
    if (VTERM_COLOR_IS_INDEXED(&color)) return std::to_string(color.indexed.idx);
    return std::to_string(color.rgb.red) + "," + std::to_string(color.rgb.green) + "," + std::to_string(color.rgb.blue);
}

// A line as the descriptions of its cells, without the cells at its end that
// were never written and show no colour (a line in the scrollback is kept
// without them).
using LineText = std::vector<std::string>;

void TrimBlankEnd(LineText& line, const std::vector<bool>& blank) {
    std::size_t end = line.size();
    while (end > 0 && blank[end - 1]) --end;
    line.resize(end);
}

LineText LineOf(const terminal::Line& line) {
    LineText text;
    std::vector<bool> blank;
    for (const terminal::Cell& cell : line.cells) {
        text.push_back(Describe(cell.ch, cell.combining, cell.width, cell.attrs.bold, cell.attrs.underline,
                                cell.attrs.reverse, ColourText(cell.fg), ColourText(cell.bg)));
        blank.push_back(cell.ch == 0 && cell.bg.kind == terminal::CellColor::Kind::Default && !cell.attrs.reverse);
    }
    TrimBlankEnd(text, blank);
    return text;
}

LineText LineOf(const VTermScreenCell* cells, int cols) {
    LineText text;
    std::vector<bool> blank;
    for (int col = 0; col < cols; ++col) {
        const VTermScreenCell& cell = cells[col];
        std::u32string marks;
        for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[0] != 0 && cell.chars[i] != 0; ++i) {
            marks.push_back(cell.chars[i]);
        }
        text.push_back(Describe(cell.chars[0], marks, cell.width, cell.attrs.bold != 0, cell.attrs.underline != 0,
                                cell.attrs.reverse != 0, ColourText(cell.fg), ColourText(cell.bg)));
        blank.push_back(cell.chars[0] == 0 && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) && cell.attrs.reverse == 0);
    }
    TrimBlankEnd(text, blank);
    return text;
}

// libvterm with its own screen layer and a scrollback of kScrollback lines.
class LibvtermScreen {
public:
    LibvtermScreen(int rows, int cols) : vt_(vterm_new(rows, cols)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_set_callbacks(screen_, &kCallbacks, this);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_state_set_bold_highbright(vterm_obtain_state(vt_), 1);
        vterm_screen_reset(screen_, 1);
    }
    ~LibvtermScreen() { vterm_free(vt_); }
    LibvtermScreen(const LibvtermScreen&) = delete;
    LibvtermScreen& operator=(const LibvtermScreen&) = delete;

    void Write(const std::string& bytes) {
        vterm_input_write(vt_, bytes.data(), bytes.size());
        vterm_screen_flush_damage(screen_);
    }
    void Resize(int rows, int cols) { vterm_set_size(vt_, rows, cols); }

    // The scrollback (oldest first), then the screen's rows.
    std::vector<LineText> Lines() const {
        std::vector<LineText> lines;
        for (const auto& line : scrollback_) lines.push_back(LineOf(line.data(), static_cast<int>(line.size())));
        int rows = 0;
        int cols = 0;
        vterm_get_size(vt_, &rows, &cols);
        std::vector<VTermScreenCell> cells(static_cast<std::size_t>(cols));
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < cols; ++col) vterm_screen_get_cell(screen_, VTermPos{row, col}, &cells[col]);
            lines.push_back(LineOf(cells.data(), cols));
        }
        return lines;
    }

private:
    static int PushLine(int cols, const VTermScreenCell* cells, void* user) {
        auto* self = static_cast<LibvtermScreen*>(user);
        self->scrollback_.emplace_back(cells, cells + cols);
        if (self->scrollback_.size() > kScrollback) self->scrollback_.pop_front();
        return 1;
    }
    static int PopLine(int cols, VTermScreenCell* cells, void* user) {
        auto* self = static_cast<LibvtermScreen*>(user);
        if (self->scrollback_.empty()) return 0;
        const auto& line = self->scrollback_.back();
        for (int col = 0; col < cols; ++col) {
            if (static_cast<std::size_t>(col) < line.size()) {
                cells[col] = line[static_cast<std::size_t>(col)];
                if (col == cols - 1) cells[col].width = 1;  // libvterm writes a wide cell's half past the row
            } else {
                cells[col] = VTermScreenCell{};
                cells[col].width = 1;
                vterm_color_indexed(&cells[col].fg, 0);
                cells[col].fg.type = VTERM_COLOR_DEFAULT_FG;
                vterm_color_indexed(&cells[col].bg, 0);
                cells[col].bg.type = VTERM_COLOR_DEFAULT_BG;
            }
        }
        self->scrollback_.pop_back();
        return 1;
    }
    static const VTermScreenCallbacks kCallbacks;

    VTerm* vt_;
    VTermScreen* screen_ = nullptr;
    std::deque<std::vector<VTermScreenCell>> scrollback_;
};

const VTermScreenCallbacks LibvtermScreen::kCallbacks = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &LibvtermScreen::PushLine, &LibvtermScreen::PopLine,
};

std::vector<LineText> LinesOf(const Screen& screen) {
    std::vector<LineText> lines;
    for (std::size_t index = 0; index < screen.LineCount(); ++index) lines.push_back(LineOf(screen.LineAt(index)));
    return lines;
}

std::string Joined(const LineText& line) {
    std::string out;
    for (const std::string& cell : line) out += cell + " ";
    return out;
}

// Where the screen and libvterm's screen differ, empty when they end alike.
std::string Difference(const Screen& screen, const LibvtermScreen& reference) {
    const std::vector<LineText> ours = LinesOf(screen);
    const std::vector<LineText> theirs = reference.Lines();
    std::ostringstream out;
    if (ours.size() != theirs.size()) {
        out << ours.size() << " lines against " << theirs.size();
        return out.str();
    }
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (ours[i] != theirs[i]) {
            out << "line " << i << ":\n" << Joined(ours[i]) << "\nagainst\n" << Joined(theirs[i]);
            return out.str();
        }
    }
    return {};
}

// A step of output: bytes, or a new size (rows > 0).
struct Step {
    std::string bytes;
    int rows = 0;
    int cols = 0;
};

// Steps 0 to `last`, for a failure's message (escape shown as ^, resizes as <rows x cols>).
std::string Trace(const std::vector<Step>& steps, std::size_t last) {
    std::string out;
    for (std::size_t i = 0; i <= last; ++i) {
        const Step& step = steps[i];
        out += step.rows > 0 ? "<" + std::to_string(step.rows) + "x" + std::to_string(step.cols) + ">" : step.bytes;
        out += "|";
    }
    for (char& c : out) {
        if (c == '\x1b') c = '^';
    }
    return out;
}

std::string RunBoth(int rows, int cols, const std::vector<Step>& steps) {
    Screen screen(rows, cols, kScrollback);
    LibvtermScreen reference(rows, cols);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        if (step.rows > 0) {
            screen.Resize(step.rows, step.cols);
            reference.Resize(step.rows, step.cols);
        } else {
            screen.Write(step.bytes);
            reference.Write(step.bytes);
        }
        const std::string difference = Difference(screen, reference);
        if (!difference.empty()) return "after step " + std::to_string(i) + ": " + difference + "\n" + Trace(steps, i);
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

#define WIDE "\xe6\x97\xa5"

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
        // Left and right margins: only a part of each line moves.
        RowsCase{"LeftAndRightMargins",
                 {{Lines(1, 6) + "\x1b[?69h\x1b[2;5r\x1b[5;20s\x1b[5;5H" + Lines(7, 9) +
                   "\x1b[S\x1b[T\x1b[3H\x1b[L\x1b[M\x1b[?69l\x1b[r" + Lines(10, 11)}}},
        // The alternate screen keeps its own rows; the normal screen comes
        // back as it was and goes on scrolling.
        RowsCase{"AlternateScreen",
                 {{Lines(1, 8) + "\x1b[?1049h" + Lines(9, 20) + "\x1b[2;4r\x1b[4H" + Lines(21, 22) + "\x1b[?1049l" +
                   Lines(23, 26)}}},
        // Resizing: rows to the scrollback and back, columns cut and added,
        // with the cursor at the bottom and in the middle.
        RowsCase{"Resizing",
                 {{Lines(1, 20)}, {"", 3, 48}, {Lines(21, 22)}, {"", 9, 48}, {"", 9, 30}, {Lines(23, 25)},
                  {"", 5, 60}, {"\x1b[2H"}, {"", 3, 60}, {"", 14, 60}, {Lines(26, 40)}}},
        RowsCase{"ShrinkingBothWaysKeepsWholeLinesInTheScrollback",
                 {{Lines(1, 8)}, {"", 3, 20}, {"", 6, 48}}},
        RowsCase{"ResizingAfterRegionsScrolled",
                 {{Lines(1, 10) + "\x1b[2;4r\x1b[4H" + Lines(11, 14) + "\x1b[r"}, {"", 4, 48}, {"", 8, 48},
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
                 {{"\x1b" "8\x1b[4;48He\xcc\x81"}, {"\x1b[?1049h\x1b[?1049l\x1b[5;48Ha\xcc\x81"},
                  {"\x1b[?1048l\x1b[6;48Ho\xcc\x81\xcc\x82"}}},
        // A wide character written over the first half of another leaves
        // that one's second half alone; a character later written there
        // blanks nothing else (placed by the screen, and by libvterm).
        RowsCase{"NarrowOverAStrayHalfOfAWideCharacter",
                 {{"\x1b[Ha" WIDE "\x1b[H" WIDE "\x1b[H"}, {"uiV< abcdefgh"}, {"\x1b[2Ha" WIDE "\x1b[2H" WIDE},
                  {"\x1b[2HuiV"}}}),
    [](const ::testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.name); });

#undef WIDE

// Random output of the sequences that move rows, in random pieces, with
// resizes on the normal screen. (No wide characters: where one is written
// over half of another, the screen blanks the other half as xterm does, and
// libvterm's screen leaves it. No left and right margins: libvterm's screen
// layer writes out of its rows with some of them. No scroll by a region's
// height or more: the screen moves a region at the top into the scrollback
// as xterm does, libvterm's screen layer only erases it. Marks come with
// their character: one that starts a write after a character in the last
// column libvterm's screen wraps into a cell of its own, where the screen
// combines it as xterm does.)
TEST(ScreenRowsAgainstLibvterm, RandomScrollingEndsAsLibvtermsScreenWould) {
    static const std::vector<std::string> kSequences = {
        "\r\n", "\n", "\r", "\x1b" "D", "\x1bM", "\x1b" "E", "\x1b[S", "\x1b[T", "\x1b[L", "\x1b[M", "\x1b[r",
        "\x1b[2;5r", "\x1b[1;3r", "\x1b[3;7r", "\x1b[H", "\x1b[7H", "\x1b[3;10H", "\x1b[4;40H", "\x1b[31m",
        "\x1b[1;44m", "\x1b[0m", "\x1b[7m", "\x1b[K", "\x1b[1K", "\x1b[2K", "\x1b[J", "\x1b[2J", "\x1b[3@",
        "\x1b[2P", "\x1b[4X", "\x1b[?1049h", "\x1b[?1049l", "\x1b[?1047h",
        "\x1b[?1047l", "\xc3\xa9", "e\xcc\x81",
    };
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> kind(0, 9);
        std::uniform_int_distribution<int> length(1, 70);
        std::uniform_int_distribution<int> letter(0x20, 0x7E);
        std::uniform_int_distribution<std::size_t> sequence(0, kSequences.size() - 1);
        std::uniform_int_distribution<int> size(3, 9);
        std::vector<Step> steps;
        bool alternate = false;
        for (int i = 0; i < 300; ++i) {
            const int k = kind(random);
            Step step;
            if (k < 4) {
                const int n = length(random);
                for (int c = 0; c < n; ++c) step.bytes.push_back(static_cast<char>(letter(random)));
            } else if (k == 9 && !alternate && i % 7 == 0) {
                // (libvterm gives the cells a resize adds the pen of the moment.)
                steps.push_back(Step{"\x1b[0m"});
                step.rows = size(random);
                step.cols = 10 * size(random);
            } else {
                step.bytes = kSequences[sequence(random)];
                if (step.bytes == "\x1b[?1049h" || step.bytes == "\x1b[?1047h") alternate = true;
                if (step.bytes == "\x1b[?1049l" || step.bytes == "\x1b[?1047l") alternate = false;
            }
            steps.push_back(step);
        }
        ASSERT_EQ(RunBoth(7, 40, steps), "") << "seed " << seed;
    }
}

}  // namespace
