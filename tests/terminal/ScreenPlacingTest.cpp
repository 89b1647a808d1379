// The screen's writing of text (runs of plain and UTF-8 characters, and the
// colour changes between them) compared with libvterm's state layer reading
// the same bytes (terminal_oracle::LibvtermStateScreen), where libvterm reads
// them as xterm does: the edges of a line, combining and wide characters,
// colour changes of every form, pieces cut anywhere, other modes and
// character sets, and a pen table compacted while the text is written.

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/LibvtermAgreement.h"
#include "terminal/LibvtermScreen.h"
#include "terminal/Screen.h"

namespace {

using terminal::Screen;

// Where the screen and libvterm's state layer differ after the same pieces;
// empty when they end alike. The pen shows last: the cursor saved with it,
// the pen reset, then restored for a character.
std::string Difference(int rows, int cols, std::vector<std::string> pieces,
                       std::size_t penLimit = Screen::kDefaultPenLimit) {
    Screen screen(rows, cols, 20);
    terminal_oracle::LibvtermStateScreen reference(rows, cols, 20);
    screen.SetPenLimit(penLimit);
    pieces.push_back("\x1b" "7\x1b[m\x1b" "8*");
    std::string whole;
    for (const std::string& piece : pieces) {
        screen.Write(piece);
        whole += piece;
    }
    reference.Write(whole);  // (libvterm reads a character cut between writes as two)
    return terminal_oracle::Difference(screen, reference);
}

struct PlacingCase {
    const char* name;
    int cols;
    std::vector<std::string> pieces;  // written one after the other
    std::size_t penLimit = Screen::kDefaultPenLimit;  // the pen table's size at which it is compacted
};

class ScreenPlacing : public ::testing::TestWithParam<PlacingCase> {};

TEST_P(ScreenPlacing, EndsAsLibvtermWould) {
    EXPECT_EQ(Difference(4, GetParam().cols, GetParam().pieces, GetParam().penLimit), "");
}

// `count` words, each in a 24-bit colour of its own from `first` on (every
// third one a background, every fourth one bold too), four to a line.
std::string TrueColourWords(int first, int count) {
    std::string out;
    for (int i = first; i < first + count; ++i) {
        const std::string rgb = std::to_string(i % 256) + ";" + std::to_string(i / 256 % 256) + ";7";
        out += i % 3 == 0 ? "\x1b[48;2;" + rgb + "m" : i % 4 == 0 ? "\x1b[1;38;2;" + rgb + "m" : "\x1b[38;2;" + rgb + "m";
        out += "word ";
        if (i % 4 == 3) out += "\x1b[0m\r\n";
    }
    return out;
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
        // Runs of wide characters wrapping from every column parity, over
        // characters and halves of wide characters one column off, with marks.
        PlacingCase{"WideCharactersWrapFromEveryColumn", 9,
                    {WIDE WIDE WIDE WIDE WIDE WIDE WIDE WIDE WIDE "\r\n" "a" WIDE WIDE WIDE WIDE WIDE WIDE WIDE WIDE
                     "\r\n" "ab" WIDE WIDE WIDE WIDE WIDE WIDE WIDE "c" WIDE WIDE WIDE WIDE}},
        PlacingCase{"WideCharactersOverOthersOneColumnOff", 12,
                    {WIDE WIDE WIDE WIDE WIDE WIDE WIDE WIDE "\r" "a" WIDE WIDE WIDE WIDE WIDE "\r" WIDE WIDE WIDE
                     WIDE "x" "\r\n" "abcdefghijkl" "\x1b[2;2H" WIDE WIDE WIDE WIDE E "\x1b[2;1H" E WIDE WIDE WIDE
                     "\x1b[2;3H" WIDE WIDE WIDE "yz"}},
        PlacingCase{"MarksAfterWideCharactersInARun", 20,
                    {WIDE ACUTE WIDE DOT ACUTE E WIDE ACUTE "xyz" WIDE WIDE ACUTE DOT ACUTE DOT ACUTE DOT "a" WIDE
                     ACUTE E E WIDE, ACUTE WIDE WIDE WIDE WIDE ACUTE WIDE}},
        // Characters outside the basic plane: wide (U+1F600, U+2000B),
        // narrow (U+1D11E), a mark (U+E0100) and the last character, in runs,
        // at the wrap and cut between writes.
        PlacingCase{"CharactersOutsideTheBasicPlane", 11,
                    {E "\xf0\x9f\x98\x80" "\xf0\xa0\x80\x8b" "\xf0\x9d\x84\x9e" WIDE "\xf3\xa0\x84\x80" E
                     "\xf0\x9f\x98\x80" "\xf0\x9f\x98\x80" "\xf4\x8f\xbf\xbf" "\xf0\x9d\x84\x9e" E E "\xf0\x9f",
                     "\x98\x80" "\xf0\xa0\x80\x8b" "\xf0\xa0", "\x80\x8b" E "\xf3\xa0\x84\x80" "\xf0\x9f\x98\x80"
                     "\xf0\x9f\x98\x80" "\xf0\x9f\x98\x80" E E "\xf0", "\x9d\x84\x9e" E E E E E}},
        // Pieces cut inside characters.
        PlacingCase{"CharactersCutBetweenWrites", 10,
                    {E E E E E "\xe6", "\x97\xa5" E E E E "\xc3", "\xa9" E E E "e\xcc", "\x81" E E E E E}},
        // Modes that move text or change the characters.
        PlacingCase{"InsertMode", 12, {E E E E E E E E "\r\x1b[4h" WIDE E E E E E E "\x1b[4l" E E E E E E}},
        PlacingCase{"InsertModeSetWithALeadingZero", 10, {"\x1b[04h?;l w[Hhver\x1b[d\x1b[mgh\xcc\x81" "3m10"}},
        PlacingCase{"ShiftedIntoG1", 12, {"\x1b)0\x0e" "qqqq" E E E E E E "\x0f" E E E E E E E E}},
        PlacingCase{"OtherCodingSystem", 12, {"\x1b%@" E E E E E E E E "\x1b%G" E E E E E E E E}},
        PlacingCase{"DoubleWidthLine", 12, {"\x1b#6" E E E E E E E E E E E E E E "\r\n" E E E E E E E E E}},
        // Colour changes between words: the 8 and 16 colours, bold over
        // them before and after, the 256 and 24-bit colours, attributes on
        // and off, missing parameters (a reset).
        PlacingCase{"ColourChangeEveryWord", 60,
                    {"\x1b[0;31merror: \x1b[38;5;1mmain.cpp:42: \x1b[38;2;0;1;255mexpected \x1b[1;32m';' "
                     "\x1b[38;5;200min \x1b[48;2;9;8;7mof \x1b[0mmacro\r\n"}},
        PlacingCase{"BoldBrightensTheFirstEightColours", 60,
                    {"a\x1b[31mbc\x1b[1mde\x1b[22mfg\x1b[38;5;2;1mhi\x1b[1;38;5;3mjk\x1b[1mlm\x1b[90;1mno"
                     "\x1b[22;30mpq\x1b[1;41mrs\x1b[33;1mtu\x1b[97mvw\x1b[1;101mxy\x1b[39;49mz."}},
        PlacingCase{"AttributesOnAndOff", 60,
                    {"a\x1b[3;4;5;7;9mbc\x1b[23mde\x1b[24;21mfg\x1b[25;27mhi\x1b[29;22;24mjk\x1b[11mlm"
                     "\x1b[10;4mno\x1b[0mpq"}},
        PlacingCase{"MissingParameters", 40, {"a\x1b[1;31mbc\x1b[;32mde\x1b[1;32;mfg\x1b[1;;33mhi\x1b[mjk."}},
        // A pen that libvterm set with forms the screen leaves to it, then
        // colour changes applied here.
        PlacingCase{"PenOfOtherFormsThenColourChanges", 40,
                    {"a\x1b[4:3;15;21;38:5:9mbc\x1b[1mde\x1b[32mfg\x1b[2;8;53mhi\x1b[44mjk."}},
        // Colour changes of other forms: leading zeros, private and
        // intermediate forms, unknown codes.
        PlacingCase{"ColourChangesOfOtherForms", 60,
                    {"a\x1b[31mbc\x1b[1;2;3;4;5;7;9;1;3mno\x1b[0001;0031mpq\x1b[?1mtu\x1b[ mvw\x1b[99mz."}},
        // Colour changes cut by the end of a write, at each end of a
        // write, and a mark in the next write after one.
        PlacingCase{"ColourChangeCutBetweenWrites", 40,
                    {"abcd\x1b[38;2;1", "0;20;30mefgh\x1b[1;3", "1mijkl\x1b", "[44mmnop\x1b[", "0mqrst"}},
        PlacingCase{"ColourChangesAtTheEndsOfWrites", 40,
                    {"abcd\x1b[31m", "efgh", "\x1b[1mijkl", "mnop\x1b[0m", "\x1b[32m", "qrst"}},
        PlacingCase{"TrueColoursCutBetweenWrites", 40,
                    {"ab\x1b[38;2;1", "0;2", "0;30mcd\x1b[48;2;", "1;2;3mef\x1b[38;2;4;5;6", "mgh\x1b[1;38;2;7;8;9m",
                     "ij\x1b", "[48;2;10;11;12mkl\x1b[0m", "mn"}},
        // Runs that a carriage return follows, directly or after colour
        // changes: then a mark, more text; runs up to the columns
        // before the last two and into them, short runs, and the return or
        // the colour changes before it in the next write.
        PlacingCase{"RunsThatACarriageReturnFollows", 20,
                    {"line one\r\nline " E "two\x1b[0m\r\nthree " WIDE "\x1b[31m\x1b[1m\r" ACUTE "x\r\n"
                     "four\rxx\r\nabcdefghijklmnopqr\r\nab\r\nabcdefghijklmnopqrs\r\n"
                     "abcdefghijklmnopq" WIDE "\r\nfive six\x1b[32m\r\x1b[33mseven\r",
                     "\neight nine", "\r\nten eleven\x1b[34m", "\r\ntwelve" E "\r" E ACUTE "\r\n"}},
        // Runs on the bottom row that end before the last two columns, in
        // them and exactly at the margin (the cursor waits to wrap there),
        // then a carriage return and a line feed that scroll: the next line
        // continues none of them, but the one that the wrap writes.
        PlacingCase{"RunsThatEndAtTheMarginOnTheBottomRow", 10,
                    {"\x1b[4Habcdefghij\r\nabcdefghi\r\nxabcdefgh\r\nabcdefghijklmnopqrst\r\nabcdefgh" WIDE
                     "\r\n" E E E E E E E E E E "\r\n\x1b[31mabcdefghi\x1b[32mj\x1b[0m\r\nabcdefghij",
                     "\r\nabcdefghi", "\r", "\nabcdefghij\r", "\nend"}},
        // A pen table that fills and is compacted while text is placed,
        // with colours used before it again after it: those still shown
        // and those gone with the lines dropped from the scrollback.
        PlacingCase{"PenTableCompactedMidRun", 24, {TrueColourWords(0, 200)}, 8},
        PlacingCase{"SameColoursAfterCompaction", 24,
                    {TrueColourWords(0, 12), TrueColourWords(100, 150), TrueColourWords(0, 12) + TrueColourWords(8, 2),
                     TrueColourWords(100, 150), TrueColourWords(0, 12)},
                    8},
        // Marks that start a write after a glyph in the last column (to
        // wrap, with autowrap off, wide, after a colour change, then text),
        // and a character cut short by a control.
        PlacingCase{"MarkAfterAColourChangeAfterAWord", 40,
                    {"abc\x1b[31m" ACUTE "def\x1b[32mgh" ACUTE "ij\x1b[33m", ACUTE "kl"}},
        PlacingCase{"WideCharactersAndMarksBetweenColourChanges", 40,
                    {"a\x1b[31m" WIDE "b\x1b[32m" E ACUTE "\x1b[33m" WIDE WIDE "\x1b[34m" E "\x1b[0m" DOT "."}},
        // Colour changes next to the last column and over the wrap.
        PlacingCase{"ColourChangesOverTheWrap", 10,
                    {"abcdef\x1b[31mgh\x1b[32mij\x1b[33mkl\x1b[34mmnopqrs\x1b[35mt\x1b[36mu\x1b[0mvw"
                     "xyzabcd\x1b[1m" WIDE "\x1b[2m" WIDE "\x1b[22m" WIDE WIDE}},
        // The pen as libvterm keeps it at a saved cursor, at erasing, in the
        // alternate screen and through a reset, after colour changes here.
        PlacingCase{"SaveAndRestoreCursorAfterColourChanges", 40,
                    {"ab\x1b[31;1mcdefgh\x1b" "7\x1b[0;44mxyz\x1b" "8rest\x1b[32mmore"}},
        PlacingCase{"EraseAfterColourChanges", 40,
                    {"abc\x1b[44mdef\x1b[K\r\n\x1b[7mgh\x1b[45mij\x1b[2J\x1b[Hkl\x1b[46mmn\x1b[1K"}},
        PlacingCase{"ResetAfterColourChanges", 40, {"abc\x1b[44mdef\x1b" "cgh\x1b[45mij"}},
        // Colour changes where text stays with libvterm: insert mode, another
        // character set, a character cut short, inside a string.
        PlacingCase{"ColourChangesInInsertMode", 40, {"abcdefgh\r\x1b[4hxy\x1b[31mzw\x1b[32mvu\x1b[4lts"}},
        PlacingCase{"ColourChangesInLineDrawing", 40, {"\x1b(0qq\x1b[31mqq\x1b[32mqq\x1b(Bab\x1b[33mcd"}},
        PlacingCase{"ColourChangesInsideStrings", 40,
                    {"ab\x1b]2;x\x1b[31my\x07" "cd\x1bP\x1b[32m\x1b\\" "ef\x1b[33mgh"}},
        // Text right after control sequences: lines written at the foot of a
        // scrolling region, characters at cursor positions (into the last
        // columns, onto a wide character's halves), after sequences with
        // private and intermediate forms, after a sequence cut by the end of
        // a write, and marks and characters cut short after a sequence.
        PlacingCase{"LinesAtTheFootOfAScrollingRegion", 20,
                    {"\x1b[2;3r\x1b[3;1Hmessage one from someone\n\x1b[3;1Hmessage two" E "\n\x1b[3;1H" WIDE
                     "message three\n", "\x1b[3;1Hfour\x1b[r\x1b[4;1Hfive six seven"}},
        PlacingCase{"TextAtCursorPositions", 12,
                    {"\x1b[1;1Habcdefghij\x1b[2;11Hxyz\x1b[3;12Hq\x1b[1;3Hr" WIDE WIDE "\x1b[1;4Hst\x1b[4;10Huvwxyz"
                     "\x1b[2;2H\x1b[3Cabcdefgh"}},
        PlacingCase{"TextAfterOtherSequences", 20,
                    {"\x1b[?25labcdefghij\x1b[>1cklmnopqrst\x1b[2 qabcdefghi\x1b[3\x1b[1Habcdefghij\x1b[1;",
                     "5Habcdefghij"}},
        // A character at each of many cursor positions, as full-screen
        // programs redraw: positions cut short, missing, zero and past the
        // screen, into the last columns and onto wide characters, with
        // colour changes, marks, repeats, carriage returns, saved cursors
        // and cursor moves of other forms between them, and cut between
        // writes.
        PlacingCase{"CharactersAtCursorPositions", 12,
                    {"\x1b[2;3Ha\x1b[1;1Hb\x1b[4;12Hc\x1b[3;11Hd\x1b[;5He\x1b[3;Hf\x1b[0;0Hg\x1b[99;99Hh"
                     "\x1b[H" WIDE "\x1b[1;2Hi\x1b[2;5H\x1b[31mj\x1b[3;5H\x1b[1;44m\x1b[4;6Hk\x1b[0m\x1b[2;6H"
                     "\x1b[2;7Hl\x1b[2;8Hm\x1b[3;1Hn\x1b[3;2Ho\x1b[4;4H\rp\x1b[1;7Hq"
                     "\x1b" "7\x1b[2;2Hr\x1b" "8s\x1b[3;3Ht\x1b[2Au\x1b[1;9H" E "\x1b[2;9Hv\x1b[2;1",
                     "0Hw\x1b[3;4Hx\x1b", "[4;2Hy\x1b[1;1H", "z\x1b[2;2H", "\x1b[12345;3Hend"}},
        PlacingCase{"CursorPositionAfterAMarkAtTheRowEndWithoutAutowrap", 10,
                    {"abcdefghi", "e", ACUTE, DOT "x", "\x1b[?7l\r\n123456789e",
                     ACUTE "h\x1b[3;1H\x1b[31mabcdefghij\x1b[32m", ACUTE "\x1b[0m"}},
        PlacingCase{"CursorPositionsInModesThatKeepText", 12,
                    {"\x1b[4h\x1b[1;3Ha\x1b[1;1Hb\x1b[4l\x1b[2;3Hc\x1b[?6h\x1b[2;4r\x1b[1;1Hd\x1b[2;2He\x1b[?6l"
                     "\x1b[1;1Hf\x1b#6\x1b[3;3Hg\x1b[4;4Hh"}}),
    [](const ::testing::TestParamInfo<PlacingCase>& info) { return std::string(info.param.name); });

#undef E
#undef WIDE
#undef ACUTE
#undef DOT

// Random output that libvterm reads as xterm does (PlacingOutput), in random pieces.
std::string RandomOutput(std::mt19937& random, int pieces) {
    terminal_oracle::PlacingOutput out;
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> length(1, 120);
    std::uniform_int_distribution<int> letter(0x20, 0x7E);
    std::uniform_int_distribution<std::size_t> sequence(0, terminal_oracle::PlacingOutput::Sequences().size() - 1);
    std::uniform_int_distribution<std::size_t> character(0, terminal_oracle::PlacingOutput::Characters().size() - 1);
    for (int i = 0; i < pieces; ++i) {
        const int k = kind(random);
        if (k < 3) {
            const int n = length(random);
            for (int c = 0; c < n; ++c) out.Letter(static_cast<char>(letter(random)));
        } else if (k < 6) {
            const int n = length(random);
            for (int c = 0; c < n; ++c) out.Character(character(random), c == 0);
        } else {
            out.Sequence(sequence(random));
        }
    }
    return out.Bytes();
}

// `output` cut into pieces of 1 to `longest` bytes.
std::vector<std::string> RandomPieces(std::mt19937& random, const std::string& output, std::size_t longest) {
    std::uniform_int_distribution<std::size_t> piece(1, longest);
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t n = std::min(piece(random), output.size() - at);
        pieces.push_back(output.substr(at, n));
        at += n;
    }
    return pieces;
}

TEST(ScreenPlacing, RandomOutputInRandomPiecesEndsAsLibvtermWould) {
    for (unsigned seed = 1; seed <= 80; ++seed) {
        std::mt19937 random(seed);
        const std::string output = RandomOutput(random, 400);
        ASSERT_EQ(Difference(8, 40, RandomPieces(random, output, 300)), "") << "seed " << seed;
    }
}

// Every code from 0 to 109 after pens of each kind, alone and beside others.
TEST(ScreenPlacing, EveryColourCodeEndsAsLibvtermWould) {
    for (int code = 0; code <= 109; ++code) {
        const std::string c = std::to_string(code);
        const std::vector<std::string> pieces = {"x\x1b[31;44mabc\x1b[" + c + "mdef\x1b[1mghi\x1b[" + c +
                                                 ";33mjkl\x1b[38;5;4mmn\x1b[" + c + ";1mop\x1b[38;2;1;2;3;" + c +
                                                 "mqr\x1b[" + c + "m"};
        ASSERT_EQ(Difference(4, 40, pieces), "") << "code " << code;
    }
}

// Words between colour changes of random codes (of every form, and codes
// that change nothing), with wide characters, marks, line ends, erasing and
// cursor positions, in random pieces, on a narrow screen.
std::string RandomColouredOutput(std::mt19937& random, int words) {
    // (The erase after a move back and forth: xterm's ends a wait to wrap,
    // libvterm's not.)
    static const std::string kErase = "\b\x1b[C\x1b[K";
    static const std::vector<std::string> kCodes = {
        "", "0", "1", "22", "3", "23", "4", "21", "24", "5", "7", "27", "9", "31", "37", "39", "42", "49", "91",
        "107", "38;5;9", "48;5;250", "38;2;1;2;3", "48;2;255;0;128", "2", "8", "11", "4:3", "38:5:1", "0001",
        "300"};
    static const std::vector<std::string> kText = {
        "a", "word", "longer words", " ", "\xc3\xa9", "\xe6\x97\xa5", "e\xcc\x81", "\r\n", kErase, "\x1b[2;3H"};
    std::uniform_int_distribution<std::size_t> code(0, kCodes.size() - 1);
    std::uniform_int_distribution<std::size_t> text(0, kText.size() - 1);
    std::uniform_int_distribution<int> count(0, 3);
    std::string out;
    bool wideLast = false;
    for (int w = 0; w < words; ++w) {
        out += "\x1b[";
        const int codes = 1 + count(random);
        for (int i = 0; i < codes; ++i) out += (i > 0 ? ";" : "") + kCodes[code(random)];
        out += "m";
        const int items = count(random);
        for (int i = 0; i < items; ++i) {
            const std::string& next = kText[text(random)];
            out += terminal_oracle::AfterWide(wideLast, next) + next;
            if (next != kErase) wideLast = next == "\xe6\x97\xa5";
        }
    }
    return out;
}

TEST(ScreenPlacing, RandomColourChangesInRandomPiecesEndAsLibvtermWould) {
    for (unsigned seed = 1; seed <= 80; ++seed) {
        std::mt19937 random(seed);
        const std::string output = RandomColouredOutput(random, 300);
        ASSERT_EQ(Difference(6, 17, RandomPieces(random, output, 200)), "") << "seed " << seed;
    }
}

}  // namespace
