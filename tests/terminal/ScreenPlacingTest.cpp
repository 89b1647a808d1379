// The screen's own placing of text (runs of plain and UTF-8 characters put in
// the cells without libvterm) compared with libvterm's placing of the same
// bytes, written in the same pieces: the edges of a line, combining and wide
// characters, pieces cut anywhere, and the modes that leave text to libvterm.

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/Screen.h"

namespace {

using terminal::Screen;

// Where a screen that places text itself and one that leaves all of it to
// libvterm differ after the same pieces; empty when they end alike.
std::string Difference(int rows, int cols, const std::vector<std::string>& pieces) {
    Screen fast(rows, cols, 20);
    Screen reference(rows, cols, 20);
    reference.SetPlainTextFastPath(false);
    for (const std::string& piece : pieces) {
        fast.Write(piece);
        reference.Write(piece);
    }
    std::ostringstream out;
    if (fast.Contents() != reference.Contents()) {
        out << "contents\n" << fast.Contents() << "\nagainst\n" << reference.Contents();
        return out.str();
    }
    if (fast.LineCount() != reference.LineCount() || fast.Dropped() != reference.Dropped()) return "line count";
    if (fast.Cursor().row != reference.Cursor().row || fast.Cursor().col != reference.Cursor().col) {
        out << "cursor " << fast.Cursor().row << "," << fast.Cursor().col << " against " << reference.Cursor().row
            << "," << reference.Cursor().col;
        return out.str();
    }
    for (std::size_t line = 0; line < fast.LineCount(); ++line) {
        const terminal::Line a = fast.LineAt(line);
        const terminal::Line b = reference.LineAt(line);
        if (a.continued != b.continued || a.size != b.size || a.cells.size() != b.cells.size()) {
            out << "line " << line;
            return out.str();
        }
        for (std::size_t col = 0; col < a.cells.size(); ++col) {
            const terminal::Cell& x = a.cells[col];
            const terminal::Cell& y = b.cells[col];
            if (!(x.ch == y.ch && x.combining == y.combining && x.width == y.width && x.attrs == y.attrs &&
                  x.fg == y.fg && x.bg == y.bg)) {
                out << "line " << line << " column " << col << ": U+" << std::hex << static_cast<unsigned>(x.ch)
                    << " (" << x.combining.size() << " marks, width " << int{x.width} << ") against U+"
                    << static_cast<unsigned>(y.ch) << " (" << y.combining.size() << " marks, width "
                    << int{y.width} << ")";
                return out.str();
            }
        }
    }
    return {};
}

struct PlacingCase {
    const char* name;
    int cols;
    std::vector<std::string> pieces;  // written one after the other
};

class ScreenPlacing : public ::testing::TestWithParam<PlacingCase> {};

TEST_P(ScreenPlacing, EndsAsLibvtermWould) {
    EXPECT_EQ(Difference(4, GetParam().cols, GetParam().pieces), "");
}

// "é" (two bytes), "日" (three bytes, two cells), U+0301 and U+0323 (marks).
#define E "\xc3\xa9"
#define WIDE "\xe6\x97\xa5"
#define ACUTE "\xcc\x81"
#define DOT "\xcc\xa3"

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenPlacing,
    ::testing::Values(
        // A mark written after a run that ended in the last column (the
        // cursor waits to wrap), in the same write or the next.
        PlacingCase{"MarkAfterPlainRunInTheLastColumn", 10, {"abcdefghij" ACUTE "xyz"}},
        PlacingCase{"MarkInTheNextWriteAfterPlainRunInTheLastColumn", 10, {"abcdefghij", ACUTE "xyz"}},
        PlacingCase{"MarkAfterRunInTheLastColumn", 10, {E E E E E E E E E E ACUTE "xyz"}},
        PlacingCase{"MarkInTheNextWriteAfterRunInTheLastColumn", 10, {E E E E E E E E E E, ACUTE DOT "xyz"}},
        PlacingCase{"MarkAfterWideCharacterInTheLastColumns", 10, {E E E E E E E E WIDE, ACUTE "xyz"}},
        // Marks on the characters at the end of a line, and wrapping on.
        PlacingCase{"MarksInTheLastColumn", 10, {E E E E E E E E E "e" ACUTE DOT E E E E E E E E E E E}},
        PlacingCase{"MarksBeforeTheLastColumn", 10, {E E E E E E E E "e" ACUTE DOT E E E E E E E E E E E}},
        PlacingCase{"MarksOnAPlainCharacterInARun", 20, {"abcdefghe" ACUTE "ijklmnop" DOT "qrstuvw"}},
        // Wide characters that end in the last column, that do not fit in it
        // and that wrap over several lines.
        PlacingCase{"WideCharacterEndsInTheLastColumn", 10, {E E E E E E E E WIDE "xyz"}},
        PlacingCase{"WideCharacterDoesNotFitTheLastColumn", 10, {E E E E E E E E E WIDE "xyz"}},
        PlacingCase{"WideCharactersWrapOverLines", 9,
                    {WIDE WIDE WIDE WIDE WIDE WIDE WIDE WIDE WIDE WIDE WIDE WIDE WIDE "a" WIDE WIDE WIDE}},
        PlacingCase{"WideCharactersOverHalvesOfWideCharacters", 12,
                    {WIDE WIDE WIDE WIDE WIDE WIDE "\r" "a" WIDE WIDE WIDE WIDE E E "\r\n" E E E E E E E E E E E,
                     "\x1b[2;2H" WIDE WIDE WIDE WIDE WIDE "\x1b[1;4H" "abcdefgh"}},
        // Marks cut from their character by the end of a write, more marks
        // than a cell keeps, in one write and over several, and marks
        // after a control.
        PlacingCase{"MarksInTheNextWrite", 20, {E E E E E E E E E "e", ACUTE DOT E E E E E E E E}},
        PlacingCase{"MoreMarksThanACellKeeps", 20,
                    {E E E E "e" ACUTE DOT ACUTE DOT ACUTE DOT ACUTE DOT E E E E E E}},
        PlacingCase{"MoreMarksThanACellKeepsOverWrites", 20,
                    {E E E E "e" ACUTE DOT, ACUTE DOT ACUTE, DOT ACUTE DOT E E E E E E}},
        PlacingCase{"MarkAfterAColourChange", 20, {E E E E E E E E E "\x1b[31m" ACUTE E E E E E E E E}},
        PlacingCase{"MarkAfterACursorMove", 20, {E E E E E E E E E "\x1b[3G" ACUTE E E E E E E E E}},
        PlacingCase{"MarksBeforeAnyCharacter", 20, {ACUTE DOT E E E E E E E E E}},
        // Pieces cut inside characters.
        PlacingCase{"CharactersCutBetweenWrites", 10,
                    {E E E E E "\xe6", "\x97\xa5" E E E E "\xc3", "\xa9" E E E "e\xcc", "\x81" E E E E E}},
        // Modes that move text or change the characters leave it to libvterm.
        PlacingCase{"InsertMode", 12, {E E E E E E E E "\r\x1b[4h" WIDE E E E E E E "\x1b[4l" E E E E E E}},
        PlacingCase{"LineDrawingSet", 12, {"\x1b(0" "qqqq" E E E E E E "qqqq" "\x1b(B" E E E E E E}},
        PlacingCase{"ShiftedIntoG1", 12, {"\x1b)0\x0e" "qqqq" E E E E E E "\x0f" E E E E E E E E}},
        PlacingCase{"OtherCodingSystem", 12, {"\x1b%@" E E E E E E E E "\x1b%G" E E E E E E E E}},
        PlacingCase{"DoubleWidthLine", 12, {"\x1b#6" E E E E E E E E E E E E E E "\r\n" E E E E E E E E E}},
        PlacingCase{"NoAutowrap", 10, {"\x1b[?7l" E E E E E E E E E E E E WIDE WIDE "\x1b[?7h" E E E E}},
        // Characters that are no text: C1 controls in UTF-8, malformed UTF-8,
        // surrogates, over-long forms.
        PlacingCase{"C1ControlInARun", 20, {E E E E E E E E "\xc2\x9b" "4h" E E E E E E E E E}},
        PlacingCase{"MalformedUtf8InARun", 20, {E E E E E E E E "\xff" E E E E "\xed\xa0\x80" E E E E "\xc0\xaf" E E}},
        // The repeat sequence repeats what was placed last.
        PlacingCase{"RepeatAfterARun", 20, {E E E E E E E E E WIDE "\x1b[3b" E "\x1b[2b"}}),
    [](const ::testing::TestParamInfo<PlacingCase>& info) { return std::string(info.param.name); });

#undef E
#undef WIDE
#undef ACUTE
#undef DOT

// Random output made of plain runs, runs of UTF-8 (wide characters, marks,
// characters of four bytes) and the sequences that change how text is placed,
// in random pieces. (Not with malformed UTF-8: where libvterm shows its
// replacement character depends on how the bytes reach it, with or without
// the screen's own placing.)
std::string RandomOutput(std::mt19937& random, int pieces) {
    static const std::vector<std::string> kSequences = {
        "\r", "\n", "\r\n", "\b", "\t", "\x1b[31m", "\x1b[1;44m", "\x1b[0m", "\x1b[38;2;1;2;3m", "\x1b[7m",
        "\x1b[H", "\x1b[5;7H", "\x1b[3G", "\x1b[70G", "\x1b[2C", "\x1b[4D", "\x1b[K", "\x1b[1K", "\x1b[2J",
        "\x1b[J", "\x1b[3@", "\x1b[2P", "\x1b[4h", "\x1b[4l", "\x1b[2;4;20h", "\x1b(0", "\x1b(B", "\x1b)0",
        "\x0e", "\x0f", "\x1b[?6h", "\x1b[?6l", "\x1b[2;5r", "\x1b[r", "\x1b[?69h", "\x1b[5;30s", "\x1b[?69l",
        "\x1b[?7l", "\x1b[?7h", "\x1b[3b", "\x1b]2;title\x07", "\x1b]0;t\x1b\\", "\x1bP1$r\x1b\\",
        "\xe6\x97\xa5", "\xcc\x81", "e\xcc\x81", "\xc3\xa9", "\xc2\x9b" "4h", "\x9b" "4h", "\x1b[1;2",
        "\x18", "\x1b#6", "\x1b#8", "\x1b" "7", "\x1b" "8", "\x1bM", "\x1b" "D", "\x1b[2S", "\x1b[T", "\x1b[?1049h",
        "\x1b[?1049l", "\x1b" "c", "\x1b[!p", "\x1b[?5h", "\x1b[?5l", "\x1b[L", "\x1b[M", "\x1b[X", "\x7f",
    };
    // Narrow, wide, combining (U+0301, U+0323, U+20DD, U+FE0F, U+200B,
    // U+E0100) and other characters of two, three and four bytes.
    static const std::vector<std::string> kCharacters = {
        "a", "Z", " ", "~", "\xc3\xa9", "\xc3\xbc", "\xd0\xb6", "\xe2\x94\x80", "\xe6\x97\xa5", "\xe6\x9c\xac",
        "\xed\x95\x9c", "\xef\xbc\xa1", "\xcc\x81", "\xcc\xa3", "\xe2\x83\x9d", "\xef\xb8\x8f", "\xe2\x80\x8b",
        "\xf3\xa0\x84\x80", "\xf0\x9f\x98\x80", "\xf0\xa0\x80\x8b", "\xc2\xad", "\xc2\xa0",
    };
    std::string out;
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> length(1, 120);
    std::uniform_int_distribution<int> letter(0x20, 0x7E);
    std::uniform_int_distribution<std::size_t> sequence(0, kSequences.size() - 1);
    std::uniform_int_distribution<std::size_t> character(0, kCharacters.size() - 1);
    for (int i = 0; i < pieces; ++i) {
        const int k = kind(random);
        if (k < 3) {
            const int n = length(random);
            for (int c = 0; c < n; ++c) out.push_back(static_cast<char>(letter(random)));
        } else if (k < 6) {
            const int n = length(random);
            for (int c = 0; c < n; ++c) out += kCharacters[character(random)];
        } else {
            out += kSequences[sequence(random)];
        }
    }
    return out;
}

TEST(ScreenPlacing, RandomOutputInRandomPiecesEndsAsLibvtermWould) {
    for (unsigned seed = 1; seed <= 80; ++seed) {
        std::mt19937 random(seed);
        const std::string output = RandomOutput(random, 400);
        std::uniform_int_distribution<std::size_t> piece(1, 300);
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < output.size();) {
            const std::size_t n = std::min(piece(random), output.size() - at);
            pieces.push_back(output.substr(at, n));
            at += n;
        }
        ASSERT_EQ(Difference(8, 40, pieces), "") << "seed " << seed;
    }
}

}  // namespace
