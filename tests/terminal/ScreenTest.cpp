// The emulated screen without a pseudo-terminal: bytes in, text and key bytes out.

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

#include "terminal/Screen.h"

namespace {

using terminal::KeyName;
using terminal::Modifiers;
using terminal::Screen;

std::string TrimTrailingNewlines(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

struct ContentsCase {
    const char* name;
    int rows;
    int cols;
    std::string input;
    std::string expected;  // Contents() without the blank rows at the bottom
};

class ScreenContents : public ::testing::TestWithParam<ContentsCase> {};

TEST_P(ScreenContents, ReadsBackAsText) {
    const auto& c = GetParam();
    Screen screen(c.rows, c.cols, 100);
    screen.Write(c.input);
    EXPECT_EQ(TrimTrailingNewlines(screen.Contents()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenContents,
    ::testing::Values(
        ContentsCase{"PlainLines", 5, 20, "one\r\ntwo\r\n", "one\ntwo"},
        ContentsCase{"TrailingBlanksTrimmed", 5, 20, "a   \r\n  b  \r\n", "a\n  b"},
        ContentsCase{"WrappedLineJoined", 5, 10, "0123456789abcdefghijXYZ\r\nnext", "0123456789abcdefghijXYZ\nnext"},
        ContentsCase{"ExactlyFullLineThenNewlineNotJoined", 5, 10, "0123456789\r\nabc", "0123456789\nabc"},
        ContentsCase{"ColourChangeAtWrapStillJoins", 5, 10, "0123456789\x1b[31mX\x1b[0m", "0123456789X"},
        ContentsCase{"CursorMoveCancelsWrap", 5, 10, "0123456789\x1b[3;1HX", "0123456789\n\nX"},
        ContentsCase{"BlanksAtWrapPointKept", 5, 10, "012345678 abc", "012345678 abc"},
        ContentsCase{"ScrollbackIncludedAndJoined", 3, 10,
                     "first\r\n0123456789wrapped\r\nl3\r\nl4\r\nl5\r\nl6",
                     "first\n0123456789wrapped\nl3\nl4\nl5\nl6"},
        ContentsCase{"WideCharactersTakeTwoCells", 3, 6, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e!",
                     "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e!"},
        ContentsCase{"WideCharacterWrapsWhole", 3, 5, "abcd\xe6\x97\xa5", "abcd\xe6\x97\xa5"},
        ContentsCase{"CombiningCharacterKept", 3, 10, "e\xcc\x81!", "e\xcc\x81!"},
        ContentsCase{"EveryCombiningCharacterKept", 3, 10, "Z\xcc\xb5\xcc\xa1 q\xcc\x87\xcc\xa3!",
                     "Z\xcc\xb5\xcc\xa1 q\xcc\x87\xcc\xa3!"},
        ContentsCase{"FiveCombiningCharactersKept", 3, 10, "a\xcc\x80\xcc\x81\xcc\x82\xcc\x83\xcc\x84" "b",
                     "a\xcc\x80\xcc\x81\xcc\x82\xcc\x83\xcc\x84" "b"},
        ContentsCase{"OneCharacterLinesAtTheBottomStayApart", 2, 10, "a\r\nb\r\nc\r\nd", "a\nb\nc\nd"},
        ContentsCase{"CombiningCharactersKeptInScrollback", 2, 10,
                     "Z\xcc\xb5\xcc\xa1\r\nq\xcc\x87\xcc\xa3\r\nx\r\ny",
                     "Z\xcc\xb5\xcc\xa1\nq\xcc\x87\xcc\xa3\nx\ny"},
        // A scroll by a region's height or more moves all of its lines out:
        // into the scrollback from a region at the top of the normal screen,
        // as xterm does, else erased.
        ContentsCase{"ScrollByTheScreensHeightOrMoreKeepsEveryLine", 4, 10, "l1\r\nl2\r\nl3\r\nl4\x1b[10S\x1b[Hafter",
                     "l1\nl2\nl3\nl4\nafter"},
        ContentsCase{"ScrollByARegionsHeightAtTheTopKeepsItsLines", 5, 10,
                     "l1\r\nl2\r\nl3\r\nl4\r\nl5\x1b[1;3r\x1b[3S\x1b[r\x1b[5Hafter", "l1\nl2\nl3\n\n\n\nl4\nafter"},
        ContentsCase{"ScrollByMoreThanARegionsHeightElsewhereErasesIt", 5, 10,
                     "l1\r\nl2\r\nl3\r\nl4\r\nl5\x1b[2;4r\x1b[10S\x1b[r", "l1\n\n\n\nl5"},
        ContentsCase{"ScrollByMoreThanTheAlternateScreensHeightKeepsNothing", 3, 10,
                     "l1\r\nl2\r\nl3\x1b[?1049ha1\r\na2\r\na3\x1b[10S\x1b[?1049l", "l1\nl2\nl3"},
        ContentsCase{"LineFeedsOnAScreenOfOneRowKeepEveryLine", 1, 10, "a1\r\nb2\r\nc3\x1b[5Sd", "a1\nb2\nc3\n  d"},
        ContentsCase{"EraseDisplayClearsWrap", 4, 10, "0123456789abc\x1b[H\x1b[2Jx", "x"},
        ContentsCase{"OverwriteWithCarriageReturn", 3, 10, "hello\rj", "jello"},
        // libvterm itself never returns from a repeat with nothing to repeat.
        ContentsCase{"RepeatWithNothingToRepeatDoesNothing", 3, 10, "\x1b[3bok", "ok"},
        ContentsCase{"RepeatOfALoneCombiningCharacterDoesNothing", 3, 10, "\xcc\x81\x1b[bok", "ok"},
        ContentsCase{"RepeatRepeatsTheLastCharacter", 3, 10, "ab\x1b[3b!", "abbbb!"},
        // A repeat wraps as writing the character that many times would.
        ContentsCase{"RepeatWrapsAtTheRightMargin", 3, 80, "x\x1b[100b|", std::string(101, 'x') + "|"},
        ContentsCase{"RepeatWrapsACharacterWithItsMarks", 3, 5, "ab\xcc\x81\x1b[5b|",
                     "a" "b\xcc\x81" "b\xcc\x81" "b\xcc\x81" "b\xcc\x81" "b\xcc\x81" "b\xcc\x81" "|"},
        ContentsCase{"RepeatWritesAtMostAScreenful", 2, 4, "x\x1b[100b|", "xxxxxxxxx|"},
        ContentsCase{"RepeatWrapsAWideCharacter", 3, 5, "\xe6\x97\xa5\x1b[2b|", "\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5|"},
        // A byte from 0x80 up ends an escape sequence, as in xterm: what
        // follows is text (a character it starts cut short shows U+FFFD).
        ContentsCase{"HighBytesInAnEscapeEndIt", 3, 10, "\x1b\x91\xc3[3bok", "\xef\xbf\xbd[3bok"},
        ContentsCase{"HighBytesAfterIntermediatesEndTheEscape", 3, 10, "\x1b (\x91[3bok", "[3bok"},
        ContentsCase{"HighBytesInAnEscapeBeforeARepeat", 3, 10, "ab\x1b\xa0[2b!", "ab[2b!"},
        // libvterm keeps 16 arguments and writes past them: such a sequence
        // never reaches it whole, and none of it shows.
        ContentsCase{"ArgumentsCountedPastDeleteBytes", 3, 10, "a\x1b[3;\x7f;;;;;;;;;;;;;;;;;;;;;;1mb", "ab"},
        ContentsCase{"ARepeatWithAnEndlessCountIsDropped", 3, 10, "\x1b[" + std::string(200, '5') + "bok", "ok"},
        ContentsCase{"ASequenceWithTooManyArgumentsIsDropped", 3, 10,
                     "a\x1b[;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;25;1mb\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18\x1b[Kc", "abc"},
        // The cursor is saved and restored with its character sets.
        ContentsCase{"CharsetsRestoredWithTheCursor", 3, 10, "\x1b(0qqq\x1b" "7\x1b(Bxx\x1b" "8qqq\x1b(B",
                     "\u2500\u2500\u2500\u2500\u2500\u2500"},
        // As xterm shows them: '_' a blank, 'y' and 'z' as U+2264 and U+2265.
        ContentsCase{"SpecialGraphicsAsXtermShowsThem", 3, 10, "\x1b(0_qyz_\x1b(B_", " \u2500\u2264\u2265 _"},
        ContentsCase{"ShiftedCharsetRestoredWithTheCursor", 3, 10, "\x1b)0\x0eq\x1b" "7\x0fx\x1b" "8q\x0fq",
                     "\u2500\u2500q"},
        // What the next plain text does changes with each of the settings
        // that text is written by: a single shift for one character, the
        // VT52 mode's graphics, the resets of insert mode and of the sets.
        ContentsCase{"SingleShiftsReadTheNextCharacterOnly", 3, 20, "\x1b*0\x1bNqq\x1b+0\x1bOxabcdefghijkl",
                     "\u2500q\u2502abcdefghijkl"},
        ContentsCase{"Vt52GraphicsOnAndOff", 3, 10, "\x1b[?2l\x1b" "Ff\x1bGf\x1b<f", "\u00b0ff"},
        ContentsCase{"SoftResetEndsInsertModeAndLineDrawing", 3, 10, "abcdef\r\x1b[4h\x1b(0x\x1b[!pqy",
                     "\u2502qycdef"},
        ContentsCase{"FullResetEndsInsertModeAndLineDrawing", 3, 10, "abc\x1b[4h\x1b(0\x1b" "cqq\rx", "xq"},
        ContentsCase{"CharsetsRestoredWhenTheAlternateScreenEnds", 3, 10,
                     "\x1b(0q\x1b[?1049h\x1b(Bq\x1b[?1049lq\x1b(B", "\u2500\u2500"},
        // Mode 47 switches screens without clearing the alternate one.
        ContentsCase{"AlternateScreenWithoutClearingLeavesTheNormalOneAlone", 3, 10,
                     "NORMAL\n\x1b[?47h\x1b#8\x1b[?47l", "NORMAL"},
        ContentsCase{"AlternateScreenWithoutClearingShowsWhatItShowedBefore", 3, 10,
                     "NORMAL\n\x1b[?47h\x1b[Halt\x1b[?47l\x1b[?47h", "alt"},
        ContentsCase{"CombiningInTheLastColumnAfterTheAlternateScreen", 3, 10,
                     "\x1b[?1049h\x1b[?1049l\x1b[1;10He\xcc\x81\rx", "x        e\xcc\x81"},
        // Switching columns clears the screen, homes the cursor and resets
        // the margins (the last line feed scrolls the whole screen).
        ContentsCase{"ColumnModeClearsAndHomes", 5, 10, "abc\r\ndef\x1b[2;3r\x1b[?3hX\x1b[5;1H\r\nY",
                     "X\n\n\n\n\nY"},
        ContentsCase{"ColumnModeResetClearsAndHomes", 5, 10, "abc\r\ndef\x1b[2;3r\x1b[?3lX\x1b[5;1H\r\nY",
                     "X\n\n\n\n\nY"}),
    [](const ::testing::TestParamInfo<ContentsCase>& info) { return std::string(info.param.name); });

TEST(Screen, FreshScreenHasOneLinePerRowAndNoText) {
    Screen screen(4, 10);
    EXPECT_EQ(screen.Contents(), "\n\n\n");
    EXPECT_EQ(screen.LineCount(), 4u);
}

TEST(Screen, ScrollbackIsBoundedOldestFirstDropped) {
    Screen screen(2, 10, 3);
    for (int i = 0; i < 10; ++i) screen.Write("line" + std::to_string(i) + "\r\n");
    EXPECT_EQ(screen.ScrollbackSize(), 3u);
    EXPECT_EQ(screen.Dropped(), 6u);
    EXPECT_EQ(screen.Contents(), "line6\nline7\nline8\nline9\n");
}

// A screen resized, step by step: shrinking keeps the rows above the cursor
// in the scrollback and growing brings them back; narrowing wraps the lines
// again (see ReflowTest), and the blank rows below the cursor go first.
struct ResizeStep {
    int rows;                // 0: not resized
    int cols;
    std::string write;       // written after the resize (then only the contents are looked at)
    std::size_t scrollback;  // ScrollbackSize() then
    std::string contents;    // Contents() then (without the blank rows at the bottom with `trimmed`)
    int cursorRow;           // -1: not looked at
};

struct ResizeCase {
    const char* name;
    int rows;
    int cols;
    std::string input;
    bool trimmed;
    std::vector<ResizeStep> steps;
};

class ScreenResizing : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ScreenResizing, KeepsTheText) {
    const auto& c = GetParam();
    Screen screen(c.rows, c.cols);
    screen.Write(c.input);
    for (const ResizeStep& step : c.steps) {
        SCOPED_TRACE(testing::Message() << step.rows << " x " << step.cols << " " << step.write);
        if (step.rows > 0) screen.Resize(step.rows, step.cols);
        if (!step.write.empty()) {
            screen.Write(step.write);
            EXPECT_EQ(c.trimmed ? TrimTrailingNewlines(screen.Contents()) : screen.Contents(), step.contents);
            continue;
        }
        EXPECT_EQ(screen.ScrollbackSize(), step.scrollback);
        EXPECT_EQ(c.trimmed ? TrimTrailingNewlines(screen.Contents()) : screen.Contents(), step.contents);
        if (step.cursorRow >= 0) {
            EXPECT_EQ(screen.Cursor().row, step.cursorRow);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenResizing,
    ::testing::Values(
        ResizeCase{"ShrinkingKeepsTextInScrollbackAndGrowingBringsItBack", 4, 10, "a\r\nb\r\nc\r\nd", false,
                   {{2, 10, "", 2, "a\nb\nc\nd", 1}, {4, 10, "", 0, "a\nb\nc\nd", 3}, {0, 0, "e", 0, "a\nb\nc\nde", -1}}},
        ResizeCase{"NarrowingWrapsAndBlankRowsBelowTheCursorGoFirst", 6, 10, "0123456789\r\nxy", true,
                   {{3, 4, "", 1, "0123456789\nxy", 2}}},
        // The repeat after a resize writes the glyph written last, also when
        // the resize wrapped it to another row or freed its row.
        ResizeCase{"RepeatAfterAResizeWritesTheGlyphWrittenLast", 1, 10, "0123456789", true,
                   {{1, 5, "\x1b[2b", 0, "012345678999", -1}}},
        ResizeCase{"RepeatAfterResizesThatFreedTheGlyphsRow", 2, 1, "b\xbc\xa0", true,
                   {{4, 3, "", 0, "b\xef\xbf\xbd\xef\xbf\xbd", -1},
                    {1, 5, "\x1b[b", 0, "b\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", -1}}}),
    [](const ::testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

TEST(Screen, AlternateScreenShowsItsOwnTextAndRestoresTheNormalOne) {
    Screen screen(3, 10);
    screen.Write("shell$ ");
    screen.Write("\x1b[?1049h\x1b[Heditor");
    EXPECT_TRUE(screen.AltScreen());
    EXPECT_EQ(TrimTrailingNewlines(screen.Contents()), "editor");
    screen.Write("\x1b[?1049l");
    EXPECT_FALSE(screen.AltScreen());
    EXPECT_EQ(TrimTrailingNewlines(screen.Contents()), "shell$");
}

TEST(Screen, EachScreenRestoresThePenSavedWithItsCursor) {
    Screen screen(3, 10);
    screen.Write("\x1b[31m\x1b" "7\x1b[?1049h\x1b[32m\x1b" "7\x1b[?1049l\x1b[0m\x1b" "8N");
    screen.Write("\x1b[?1049h\x1b[0m\x1b" "8A");
    const terminal::Cell alternate = screen.LineAt(0).cells[0];
    screen.Write("\x1b[?1049l");
    const terminal::Cell normal = screen.LineAt(0).cells[0];
    EXPECT_EQ(normal.ch, U'N');
    EXPECT_EQ(normal.fg, (terminal::CellColor{terminal::CellColor::Kind::Indexed, 1}));
    EXPECT_EQ(alternate.ch, U'A');
    EXPECT_EQ(alternate.fg, (terminal::CellColor{terminal::CellColor::Kind::Indexed, 2}));
}

TEST(Screen, TitleAndColoursAreRecorded) {
    Screen screen(3, 10);
    std::string title;
    screen.onTitle = [&](const std::string& t) { title = t; };
    screen.Write("\x1b]2;my title\x07");
    EXPECT_EQ(title, "my title");
    EXPECT_EQ(screen.Title(), "my title");

    screen.Write("\x1b[1;31;42mA\x1b[38;5;200mB\x1b[38;2;1;2;3mC\x1b[0mD");
    const auto& cells = screen.LineAt(0).cells;
    EXPECT_TRUE(cells[0].attrs.bold);
    EXPECT_EQ(cells[0].fg.kind, terminal::CellColor::Kind::Indexed);
    EXPECT_EQ(cells[0].fg.index, 9);  // bold shows the bright variant
    EXPECT_EQ(cells[0].bg.kind, terminal::CellColor::Kind::Indexed);
    EXPECT_EQ(cells[0].bg.index, 2);
    EXPECT_EQ(cells[1].fg.index, 200);
    EXPECT_EQ(cells[2].fg.kind, terminal::CellColor::Kind::Rgb);
    EXPECT_EQ(cells[2].fg.blue, 3);
    EXPECT_EQ(cells[3].fg.kind, terminal::CellColor::Kind::Default);
    EXPECT_FALSE(cells[3].attrs.bold);
}

TEST(Screen, LargeWritesAreTakenInSlices) {
    Screen screen(5, 100, 50);
    screen.Write(std::string(std::size_t{4} << 20, 'x') + "\r\nend");
    EXPECT_EQ(screen.ScrollbackSize(), 50u);
    EXPECT_EQ(screen.LineAt(screen.LineCount() - 5).cells[0].ch, U'x');
    const std::string contents = TrimTrailingNewlines(screen.Contents());
    EXPECT_EQ(contents.substr(contents.size() - 4), "\nend");
}

// A UTF-8 character cut between two writes (as reads of the pty cut the
// output anywhere), or between two slices of a large write, shows as itself.
TEST(Screen, CharactersCutBetweenWritesShowWhole) {
    const std::vector<std::vector<std::string>> cases = {
        {"a\xe2\x94", "\x80x"},  {"ab\xe2", "\x94\x80x"},          {"\xc3", "\xa9x"},
        {"a\xf0\x9f", "\x98", "\x80x"}, {"\x1b[31mred \xe6\x97", "\xa5x"}, {"e\xcc", "\x81x"},
    };
    for (const auto& pieces : cases) {
        Screen screen(3, 20);
        std::string whole;
        for (const std::string& piece : pieces) {
            screen.Write(piece);
            whole += piece;
        }
        Screen reference(3, 20);
        reference.Write(whole);
        EXPECT_EQ(screen.Contents(), reference.Contents()) << whole;
        EXPECT_EQ(TrimTrailingNewlines(screen.Contents()).find("\xef\xbf\xbd"), std::string::npos) << whole;
    }
    // A slice boundary of a large write inside a three-byte character.
    Screen screen(5, 100, 50);
    screen.Write(std::string(4095, 'x') + "\xe6\x97\xa5" + "\r\nend");
    EXPECT_EQ(screen.Contents().find("\xef\xbf\xbd"), std::string::npos);
}

TEST(Screen, CombiningSequencesNoLongerShownAreDroppedAndTheOthersKept) {
    // More distinct sequences than the mark table keeps before it drops the
    // ones no cell uses; the lines still shown keep theirs.
    Screen screen(3, 8, 20);
    const auto cluster = [](int n) {
        std::string text = "a";
        for (const int mark : {0x300 + n % 112, 0x300 + (n / 112) % 112}) {
            text.push_back(static_cast<char>(0xC0 | (mark >> 6)));
            text.push_back(static_cast<char>(0x80 | (mark & 0x3F)));
        }
        return text;
    };
    const int lines = static_cast<int>(Screen::kDefaultMarksLimit) / 8 * 2;
    std::string expected;
    for (int line = 0; line < lines; ++line) {
        std::string text;
        for (int col = 0; col < 8; ++col) text += cluster(line * 8 + col + 1);
        screen.Write((line > 0 ? "\r\n" : "") + text);
        if (line >= lines - 23) expected += (expected.empty() ? "" : "\n") + text;
    }
    EXPECT_EQ(screen.Contents(), expected);
    const terminal::Line last = screen.LineAt(screen.LineCount() - 1);
    EXPECT_EQ(last.cells[0].combining.size(), 2u);
}

// Cells held aside while the pen table is compacted (a row's cells moved
// within it, the alternate screen's kept as it is shown, a glyph's pen while
// a mark joins it) keep their own pens.
struct CompactingCase {
    const char* name;
    std::string setup;   // on a screen of 3 rows of 8 whose pen table compacts soon
    std::string action;  // after pens no cell keeps, as many as it takes to fill the table
    std::string row;     // the first row's text
    std::vector<int> colours;  // the foreground of each of its first cells (-1: default)
};

class ScreenCompactingPens : public ::testing::TestWithParam<CompactingCase> {};

TEST_P(ScreenCompactingPens, KeepsThePensOfCellsHeldAside) {
    // Pens that no cell keeps (a cell of the last row written over) fill
    // the table up to where the action compacts it.
    for (int unused = 0; unused < 12; ++unused) {
        SCOPED_TRACE("pens unused " + std::to_string(unused));
        Screen screen(3, 8, 10);
        screen.SetPenLimit(2);
        // (Before the setup too, so that the compaction renumbers its pens.)
        const auto filler = [&](int from) {
            std::string bytes = "\x1b" "7";
            for (int i = 0; i < unused; ++i) bytes += "\x1b[3;8H\x1b[38;5;" + std::to_string(from + i) + "mZ";
            return bytes + "\x1b" "8";
        };
        screen.Write(filler(100) + "\x1b[m" + GetParam().setup);
        screen.Write(filler(150) + GetParam().action);
        const terminal::Line line = screen.LineAt(screen.ScrollbackSize());
        std::u32string text;
        for (const terminal::Cell& cell : line.cells) {
            text.push_back(cell.ch == 0 ? U' ' : cell.ch);
            text.append(cell.combining);
        }
        while (!text.empty() && text.back() == U' ') text.pop_back();
        EXPECT_EQ(QString::fromStdU32String(text).toStdString(), GetParam().row);
        for (std::size_t col = 0; col < GetParam().colours.size(); ++col) {
            const terminal::CellColor fg = line.cells[col].fg;
            EXPECT_EQ(fg.kind == terminal::CellColor::Kind::Indexed ? fg.index : -1, GetParam().colours[col])
                << "column " << col;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenCompactingPens,
    ::testing::Values(
        CompactingCase{"CharactersInserted", "\x1b[31mA\x1b[32mB\x1b[33mC\x1b[1;1H", "\x1b[44m\x1b[2@", "  ABC",
                       {3, 3, 1, 2, 3}},
        CompactingCase{"CharactersDeleted", "\x1b[31mA\x1b[32mB\x1b[33mC\x1b[1;1H", "\x1b[44m\x1b[P", "BC", {2, 3}},
        CompactingCase{"AlternateScreenShownAgain", "\x1b[?47h\x1b[31mA\x1b[32mB\x1b[?47l\x1b[33mX",
                       "\x1b[44m\x1b[?47h", "AB", {1, 2}},
        CompactingCase{"MarkJoiningTheGlyphAtTheRowEnd", "\x1b[31m1234567", "\x1b[32mE\x1b[33m\xcc\x81",
                       "1234567E\xcc\x81", {1, 1, 1, 1, 1, 1, 1, 2}},
        CompactingCase{"AutowrapTurnedOnAfterTheLastColumn", "\x1b[?7l\x1b[31m1234567",
                       "\x1b[32mE\x1b[33m\x1b[44m\x1b[?7h", "1234567E", {1, 1, 1, 1, 1, 1, 1, 2}}),
    [](const ::testing::TestParamInfo<CompactingCase>& info) { return std::string(info.param.name); });

struct AnswerCase {
    const char* name;
    std::string input;
    std::string expected;  // what the screen sends back
};

class ScreenAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ScreenAnswers, AnswerTheProgramsQueries) {
    Screen screen(24, 80);
    screen.colourOf = [](terminal::ColourName name) {
        terminal::CellColor rgb;
        rgb.kind = terminal::CellColor::Kind::Rgb;
        if (name.kind == terminal::ColourName::Kind::Palette) {
            rgb.red = name.index;
        } else {
            rgb.green = name.kind == terminal::ColourName::Kind::Foreground ? 0xff : 0x10;
        }
        return rgb;
    };
    std::string sent;
    screen.SetOutput([&](std::string_view bytes) { sent.append(bytes); });
    screen.Write(GetParam().input);
    EXPECT_EQ(sent, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenAnswers,
    ::testing::Values(
        AnswerCase{"CursorPosition", "\x1b[4;20r\x1b[8;3H\x1b[6n", "\x1b[8;3R"},
        AnswerCase{"CursorPositionInOriginModeFromTheMargins", "\x1b[4;20r\x1b[?6h\x1b[5;1H\x1b[6n", "\x1b[5;1R"},
        // Each screen has a saved cursor of its own.
        AnswerCase{"NormalScreenRestoresItsSavedCursorAfterTheAlternateOne",
                   "\x1b[7;5H\x1b" "7\x1b[?1049h\x1b[15;7H\x1b" "7\x1b[?1049l\x1b" "8\x1b[6n", "\x1b[7;5R"},
        AnswerCase{"NormalScreenRestoresItsSavedCursorAfterTheAlternateOneWithoutSaving",
                   "\x1b[7;5H\x1b" "7\x1b[?1047h\x1b[15;7H\x1b" "7\x1b[?1047l\x1b" "8\x1b[6n", "\x1b[7;5R"},
        AnswerCase{"AlternateScreenRestoresItsOwnSavedCursor",
                   "\x1b[?1049h\x1b[15;7H\x1b" "7\x1b[?1049l\x1b[?1049h\x1b[H\x1b" "8\x1b[6n", "\x1b[15;7R"},
        AnswerCase{"AlternateScreenThatSavedNoCursorRestoresHome",
                   "\x1b[7;5H\x1b" "7\x1b[?1047h\x1b[15;7H\x1b" "8\x1b[6n", "\x1b[1;1R"},
        AnswerCase{"SavedCursorMode", "\x1b[?1048$p\x1b" "7\x1b[?1048$p\x1b[?1047h\x1b[?1048$p",
                   "\x1b[?1048;2$y\x1b[?1048;1$y\x1b[?1048;2$y"},
        // The DEC form of the report counts from the margins in origin mode
        // too (and names no page, as xterm's at the VT100 level).
        AnswerCase{"ExtendedCursorPosition", "\x1b[8;3H\x1b[?6n", "\x1b[?8;3R"},
        AnswerCase{"ExtendedCursorPositionInOriginModeFromTheMargins", "\x1b[5;20r\x1b[?6h\x1b[H\x1b[?6n",
                   "\x1b[?1;1R"},
        AnswerCase{"CursorStaysWhereItWasAfterTheReport", "\x1b[4;20r\x1b[?6h\x1b[5;2H\x1b[6nx\x1b[6n",
                   "\x1b[5;2R\x1b[5;3R"},
        AnswerCase{"ForegroundColour", "\x1b]10;?\x07", "\x1b]10;rgb:0000/ffff/0000\x07"},
        AnswerCase{"BackgroundColourEndedByStringTerminator", "\x1b]11;?\x1b\\", "\x1b]11;rgb:0000/1010/0000\x1b\\"},
        AnswerCase{"ForegroundAndBackgroundColours", "\x1b]10;?;?\x07",
                   "\x1b]10;rgb:0000/ffff/0000\x07\x1b]11;rgb:0000/1010/0000\x07"},
        AnswerCase{"PaletteColours", "\x1b]4;1;?;200;?\x07",
                   "\x1b]4;1;rgb:0101/0000/0000\x07\x1b]4;200;rgb:c8c8/0000/0000\x07"},
        AnswerCase{"Version", "\x1b[>q\x1b[>0q", "\x1bP>|Terminal(3.2.0)\x1b\\\x1bP>|Terminal(3.2.0)\x1b\\"},
        AnswerCase{"AlternateScreenModeReset", "\x1b[?1049$p", "\x1b[?1049;2$y"},
        AnswerCase{"AlternateScreenModeSet", "\x1b[?1049h\x1b[?1049$p", "\x1b[?1049;1$y"},
        AnswerCase{"AlternateScreenWithoutClearingMode", "\x1b[?47$p\x1b[?47h\x1b[?47$p\x1b[?47l\x1b[?47$p",
                   "\x1b[?47;2$y\x1b[?47;1$y\x1b[?47;2$y"},
        AnswerCase{"ColumnMode", "\x1b[?3$p\x1b[?3h\x1b[?3$p", "\x1b[?3;2$y\x1b[?3;1$y"},
        AnswerCase{"BracketedPasteMode", "\x1b[?2004h\x1b[?2004$p", "\x1b[?2004;1$y"},
        AnswerCase{"StandardModes", "\x1b[4h\x1b[4$p\x1b[20$p\x1b[4;20l\x1b[20h\x1b[4$p\x1b[20$p\x1b[2$p",
                   "\x1b[4;1$y\x1b[20;2$y\x1b[4;2$y\x1b[20;1$y\x1b[2;0$y"},
        AnswerCase{"QueriesSplitAcrossWrites", std::string("\x1b]1") + "0;?\x07\x1b[" + ">q",
                   "\x1b]10;rgb:0000/ffff/0000\x07\x1bP>|Terminal(3.2.0)\x1b\\"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(Screen, DoubleWidthAndDoubleHeightLinesAreKeptPerLine) {
    Screen screen(6, 20, 10);
    screen.Write("\x1b#6wide\r\n\x1b#3top\r\n\x1b#4bottom\r\nnormal");
    using terminal::LineSize;
    EXPECT_EQ(screen.SizeAt(0), LineSize::DoubleWidth);
    EXPECT_EQ(screen.SizeAt(1), LineSize::DoubleHeightTop);
    EXPECT_EQ(screen.SizeAt(2), LineSize::DoubleHeightBottom);
    EXPECT_EQ(screen.SizeAt(3), LineSize::Normal);
    // A double-width line holds half the columns: the rest wraps.
    screen.Write("\x1b[5;1H\x1b#6" + std::string(12, 'x'));
    EXPECT_EQ(screen.SizeAt(4), LineSize::DoubleWidth);
    EXPECT_EQ(screen.LineAt(4).cells[9].ch, U'x');
    EXPECT_EQ(screen.LineAt(4).cells[10].ch, 0u);
    // Sizes move with their lines and are gone with them.
    screen.Write("\x1b[6;1H\n");
    ASSERT_EQ(screen.ScrollbackSize(), 1u);
    EXPECT_EQ(screen.SizeAt(0), LineSize::Normal);  // the scrollback keeps text, not sizes
    EXPECT_EQ(screen.SizeAt(1), LineSize::DoubleHeightTop);
    EXPECT_EQ(screen.SizeAt(4), LineSize::DoubleWidth);
    EXPECT_EQ(screen.SizeAt(5), LineSize::Normal);
    screen.Write("\x1b#5");
    screen.Write("\x1b[2J");
    for (std::size_t line = 1; line < screen.LineCount(); ++line) EXPECT_EQ(screen.SizeAt(line), LineSize::Normal);
}

TEST(Screen, SelectionTextJoinsWrappedLines) {
    Screen screen(4, 5);
    screen.Write("abcdefgh\r\nxyz");
    EXPECT_EQ(screen.Text(0, 2, 1, 2), "cdefg");
    EXPECT_EQ(screen.Text(0, 0, 2, 5), "abcdefgh\nxyz");
}

struct KeyCase {
    const char* name;
    std::function<void(Screen&)> press;
    std::string expected;
};

class ScreenKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ScreenKeys, SendBytesToTheProgram) {
    Screen screen(3, 10);
    std::string sent;
    screen.SetOutput([&](std::string_view bytes) { sent.append(bytes); });
    GetParam().press(screen);
    EXPECT_EQ(sent, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenKeys,
    ::testing::Values(
        KeyCase{"Letter", [](Screen& s) { s.KeyChar(U'a', Modifiers::None); }, "a"},
        KeyCase{"Unicode", [](Screen& s) { s.KeyChar(U'\u00e9', Modifiers::None); }, "\xc3\xa9"},
        KeyCase{"ControlC", [](Screen& s) { s.KeyChar(U'c', Modifiers::Ctrl); }, "\x03"},
        KeyCase{"AltX", [](Screen& s) { s.KeyChar(U'x', Modifiers::Alt); }, "\x1bx"},
        KeyCase{"Enter", [](Screen& s) { s.Key(KeyName::Enter, Modifiers::None); }, "\r"},
        KeyCase{"Backspace", [](Screen& s) { s.Key(KeyName::Backspace, Modifiers::None); }, "\x7f"},
        KeyCase{"Up", [](Screen& s) { s.Key(KeyName::Up, Modifiers::None); }, "\x1b[A"},
        KeyCase{"F1", [](Screen& s) { s.SendKey(terminal::KeyPress{.key = KeyName::Function, .number = 1}); }, "\x1bOP"},
        KeyCase{"ApplicationCursorUp",
                [](Screen& s) {
                    s.Write("\x1b[?1h");
                    s.Key(KeyName::Up, Modifiers::None);
                },
                "\x1bOA"},
        KeyCase{"PasteTurnsNewlinesIntoReturns", [](Screen& s) { s.Paste("a\nb\r\nc"); }, "a\rb\rc"},
        KeyCase{"BracketedPaste",
                [](Screen& s) {
                    s.Write("\x1b[?2004h");
                    s.Paste("x");
                },
                "\x1b[200~x\x1b[201~"},
        // Nothing pasted can end the bracketed paste early: the escape of a
        // pasted end marker is dropped, as are the other controls.
        KeyCase{"BracketedPasteDropsTheEscapeOfAPastedEndMarker",
                [](Screen& s) {
                    s.Write("\x1b[?2004h");
                    s.Paste("echo SAFE-PASTE\x1b[201~echo INJECTED-RAN");
                },
                "\x1b[200~echo SAFE-PASTE[201~echo INJECTED-RAN\x1b[201~"},
        KeyCase{"PasteDropsControlsButTabAndLineEnds",
                [](Screen& s) {
                    s.Paste(std::string("a\tb\x03\x04\x08\x7f\x00\x1b\x15" "c\xc2\x9b" "1m\xc2\xa0\xc3\xa9\rd\n", 22));
                },
                "a\tb" "c1m\xc2\xa0\xc3\xa9\rd\r"},
        KeyCase{"AnswersCursorPositionQuery",
                [](Screen& s) { s.Write("ab\x1b[6n"); }, "\x1b[1;3R"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// The text of a screen row: each cell's character and marks, blanks as
// spaces, trailing blanks trimmed.
std::string RowText(const Screen& screen, int row) {
    const terminal::Line line = screen.LineAt(screen.ScrollbackSize() + static_cast<std::size_t>(row));
    std::u32string text;
    for (const terminal::Cell& cell : line.cells) {
        if (cell.ch == terminal::Cell::kWideTail) continue;
        text.push_back(cell.ch == 0 ? U' ' : cell.ch);
        text += cell.combining;
    }
    while (!text.empty() && text.back() == U' ') text.pop_back();
    return QString::fromStdU32String(text).toStdString();
}

// Output as a program writes it, in the pieces the terminal reads, and what
// xterm makes of it: its answers and the rows it shows.
struct XtermCase {
    const char* name;
    int cols;
    std::vector<std::string> pieces;
    std::string answers;
    std::vector<std::string> rows;  // the screen's first rows
};

class ScreenAsXterm : public ::testing::TestWithParam<XtermCase> {};

TEST_P(ScreenAsXterm, AnswersAndShowsWhatXtermDoes) {
    Screen screen(5, GetParam().cols);
    std::string sent;
    screen.SetOutput([&](std::string_view bytes) { sent.append(bytes); });
    for (const std::string& piece : GetParam().pieces) screen.Write(piece);
    EXPECT_EQ(sent, GetParam().answers);
    for (std::size_t row = 0; row < GetParam().rows.size(); ++row) {
        EXPECT_EQ(RowText(screen, static_cast<int>(row)), GetParam().rows[row]) << "row " << row;
    }
}

const std::string kZeros(19, '0');

#define E "\xc3\xa9"
#define WIDE "\xe6\x97\xa5"
#define KAN "\xe6\xbc\xa2"
#define JI "\xe5\xad\x97"
#define KANJI_AT_20 "\x1b[1;20H" KAN JI "XYZ"

std::string Repeated(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenAsXterm,
    ::testing::Values(
        // A mark after a character in the last column stays on it, however
        // the reads cut them, and the cursor waits there to wrap.
        XtermCase{"MarkInTheWriteOfItsCharacterAtTheRowEnd", 20, {"\x1b[3;1H" + kZeros + "e\xcc\x81\x1b[6n"},
                  "\x1b[3;20R", {"", "", kZeros + "e\xcc\x81", ""}},
        XtermCase{"MarkInALaterWriteAtTheRowEnd", 20, {"\x1b[3;1H", kZeros, "e", "\xcc\x81\x1b[6n"},
                  "\x1b[3;20R", {"", "", kZeros + "e\xcc\x81", ""}},
        XtermCase{"MarksInLaterWritesThenTextThatWraps", 20, {"\x1b[3;1H" + kZeros + "e", "\xcc\x81", "\xcc\xa3", "x\x1b[6n"},
                  "\x1b[4;2R", {"", "", kZeros + "e\xcc\x81\xcc\xa3", "x"}},
        XtermCase{"MarkAfterAColourChangeAtTheRowEnd", 20, {kZeros + "e", "\x1b[31m\xcc\x81\x1b[6n"}, "\x1b[1;20R",
                  {kZeros + "e\xcc\x81", ""}},
        XtermCase{"MarkInALaterWriteAfterAWideCharacterAtTheRowEnd", 20,
                  {std::string(18, '0') + "\xe6\x97\xa5", "\xcc\x81\x1b[6n"}, "\x1b[1;20R",
                  {std::string(18, '0') + "\xe6\x97\xa5\xcc\x81", ""}},
        // With autowrap off the mark does not take the character's place.
        XtermCase{"MarkInALaterWriteAtTheRowEndWithoutAutowrap", 20, {"\x1b[?7l" + kZeros + "e", "\xcc\x81\x1b[6n"},
                  "\x1b[1;20R", {kZeros + "e\xcc\x81", ""}},
        XtermCase{"MarkInTheWriteOfItsCharacterAtTheRowEndWithoutAutowrap", 20,
                  {"\x1b[?7l\x1b[2J\x1b[3;1H" + kZeros + "e\xcc\x81\x1b[6n"}, "\x1b[3;20R",
                  {"", "", kZeros + "e\xcc\x81", ""}},
        XtermCase{"MarkInALaterReadOnALowerRowWithoutAutowrap", 20,
                  {"\x1b[?7l\x1b[2J\x1b[3;1H", kZeros, "e", "\xcc\x81", "\x1b[6n"}, "\x1b[3;20R",
                  {"", "", kZeros + "e\xcc\x81", ""}},
        XtermCase{"MarksInLaterReadsThenTextWithoutAutowrap", 20,
                  {"\x1b[?7l" + kZeros + "e", "\xcc\x81", "\xcc\xa3x", "y\x1b[6n"}, "\x1b[1;20R",
                  {kZeros + "y", ""}},
        XtermCase{"MarkAfterAWideCharacterAtTheRowEndWithoutAutowrap", 20,
                  {"\x1b[?7l" + std::string(18, '0') + "\xe6\x97\xa5", "\xcc\x81\x1b[6n"}, "\x1b[1;20R",
                  {std::string(18, '0') + "\xe6\x97\xa5\xcc\x81", ""}},
        XtermCase{"MarkCutBetweenReadsAtTheRowEndWithoutAutowrap", 20,
                  {"\x1b[?7l" + kZeros + "e\xcc", "\x81\x1b[6n"}, "\x1b[1;20R", {kZeros + "e\xcc\x81", ""}},
        XtermCase{"MarkCutBetweenReadsAtTheRowEnd", 20, {kZeros + "e\xcc", "\x81\x1b[6n"}, "\x1b[1;20R",
                  {kZeros + "e\xcc\x81", ""}},
        XtermCase{"MarkCutBetweenReadsAfterItsCharacterAtTheRowEndWithoutAutowrap", 20,
                  {"\x1b[?7l" + kZeros + "e", "\xcc", "\x81\x1b[6n"}, "\x1b[1;20R", {kZeros + "e\xcc\x81", ""}},
        XtermCase{"MarkAfterAColourChangeAtTheRowEndWithoutAutowrap", 20,
                  {"\x1b[?7l" + kZeros + "e\x1b[31m", "\xcc\x81\x1b[6n"}, "\x1b[1;20R", {kZeros + "e\xcc\x81", ""}},
        // A character cut short by a line end shows as U+FFFD where it was.
        XtermCase{"CharacterCutShortByALineFeed", 20, {"caf\xe9\nX"}, "", {"caf\xef\xbf\xbd", "    X"}},
        XtermCase{"CharacterCutShortByALineEndInAnotherWrite", 20, {"caf\xe9", "\r\nX"}, "",
                  {"caf\xef\xbf\xbd", "X"}},
        XtermCase{"CharacterCutShortByAColourChange", 20, {"ab\xe6\x97\x1b[31mcd"}, "", {"ab\xef\xbf\xbd" "cd"}},
        // The character sets map the ASCII between UTF-8 characters too.
        XtermCase{"LineDrawingSetBetweenUtf8", 12, {"\x1b(0qqqq" + Repeated(E, 6) + "qqqq\x1b(B" + Repeated(E, 6)}, "",
                  {"\u2500\u2500\u2500\u2500" + Repeated(E, 6) + "\u2500\u2500", "\u2500\u2500" + Repeated(E, 6)}},
        // With autowrap off a character takes the last column's place and a
        // wide one that does not fit is dropped; autowrap on again, the next
        // character wraps.
        XtermCase{"WideCharactersDroppedAtTheEdgeWithoutAutowrap", 10,
                  {"\x1b[?7l" + Repeated(E, 12) + WIDE WIDE "\x1b[?7h" + Repeated(E, 4) + "\x1b[6n"}, "\x1b[2;5R",
                  {Repeated(E, 10), Repeated(E, 4)}},
        // Controls encoded in UTF-8 show nothing and act as nothing.
        XtermCase{"ControlsInUtf8AreDropped", 20, {Repeated(E, 8) + "\xc2\x9b" "4h" + Repeated(E, 9)}, "",
                  {Repeated(E, 8) + "4h" + Repeated(E, 9)}},
        // The repeat writes the character just written (with its marks, a
        // wide one too) again, as text would, but not after another control.
        XtermCase{"RepeatAfterARun", 20, {Repeated(E, 9) + WIDE "\x1b[3b" E "\x1b[2b"}, "",
                  {Repeated(E, 9) + WIDE WIDE WIDE WIDE E E E}},
        XtermCase{"RepeatAfterAColourChangeRepeatsNothing", 30, {"ab\x1b[31mcd\x1b[1;44mef\x1b[3bg\x1b[0m\x1b[2b"},
                  "", {"abcdeffffg"}},
        // An edit that touches either half of a wide character makes the
        // whole character blanks (erase, delete, insert, shift, a margin
        // through it, a glyph over half of one), as xterm 379 does; here
        // with "漢字XYZ" in columns 20 to 26.
        XtermCase{"EraseToTheLineEndFromTheRightHalfOfAWideCharacter", 80, {KANJI_AT_20 "\x1b[1;21H\x1b[K\x1b[6n"},
                  "\x1b[1;21R", {""}},
        XtermCase{"EraseToTheScreenEndFromTheRightHalfOfAWideCharacter", 80, {KANJI_AT_20 "\x1b[1;21H\x1b[J\x1b[6n"},
                  "\x1b[1;21R", {""}},
        XtermCase{"EraseToTheLineStartFromTheLeftHalfOfAWideCharacter", 80, {KANJI_AT_20 "\x1b[1;20H\x1b[1K\x1b[6n"},
                  "\x1b[1;20R", {std::string(21, ' ') + JI "XYZ"}},
        XtermCase{"EraseToTheScreenStartFromTheLeftHalfOfAWideCharacter", 80, {KANJI_AT_20 "\x1b[1;20H\x1b[1J\x1b[6n"},
                  "\x1b[1;20R", {std::string(21, ' ') + JI "XYZ"}},
        XtermCase{"EraseCharactersFromTheRightHalfOfAWideCharacter", 80, {KANJI_AT_20 "\x1b[1;21H\x1b[X\x1b[6n"},
                  "\x1b[1;21R", {std::string(21, ' ') + JI "XYZ"}},
        XtermCase{"EraseCharactersEndingOnTheLeftHalfOfAWideCharacter", 80, {KANJI_AT_20 "\x1b[1;21H\x1b[2X\x1b[6n"},
                  "\x1b[1;21R", {std::string(23, ' ') + "XYZ"}},
        XtermCase{"DeleteCharacterAtTheRightHalfOfAWideCharacter", 80, {KANJI_AT_20 "\x1b[1;21H\x1b[P\x1b[6n"},
                  "\x1b[1;21R", {std::string(20, ' ') + JI "XYZ"}},
        XtermCase{"DeleteCharacterAtTheLeftHalfOfAWideCharacter", 80, {KANJI_AT_20 "\x1b[1;20H\x1b[P\x1b[6n"},
                  "\x1b[1;20R", {std::string(20, ' ') + JI "XYZ"}},
        XtermCase{"DeleteCharactersEndingOnTheLeftHalfOfAWideCharacter", 80, {KANJI_AT_20 "\x1b[1;19H\x1b[2P\x1b[6n"},
                  "\x1b[1;19R", {std::string(19, ' ') + JI "XYZ"}},
        XtermCase{"TextAfterADeleteAtTheRightHalfOfAWideCharacter", 80, {KANJI_AT_20 "\x1b[1;21H\x1b[P|\x1b[6n"},
                  "\x1b[1;22R", {std::string(20, ' ') + "| XYZ"}},
        XtermCase{"InsertCharacterAtTheRightHalfOfAWideCharacter", 80, {KANJI_AT_20 "\x1b[1;21H\x1b[@\x1b[6n"},
                  "\x1b[1;21R", {std::string(22, ' ') + JI "XYZ"}},
        XtermCase{"InsertModeTextAtTheRightHalfOfAWideCharacter", 80, {KANJI_AT_20 "\x1b[1;21H\x1b[4hab\x1b[4l\x1b[6n"},
                  "\x1b[1;23R", {std::string(20, ' ') + "ab " JI "XYZ"}},
        XtermCase{"ShiftLeftThroughAWideCharacter", 80, {KANJI_AT_20 "\x1b[1;1H\x1b[20 @\x1b[6n"}, "\x1b[1;1R",
                  {" " JI "XYZ"}},
        XtermCase{"DeleteColumnAtTheRightHalfOfAWideCharacter", 80, {KANJI_AT_20 "\x1b[1;21H\x1b['~\x1b[6n"},
                  "\x1b[1;21R", {std::string(20, ' ') + JI "XYZ"}},
        XtermCase{"ScrollUpWithALeftMarginThroughAWideCharacter", 80,
                  {KANJI_AT_20 "\x1b[2;20HABCDEFGHIJ\x1b[?69h\x1b[21;80s\x1b[S\x1b[6n"}, "\x1b[1;1R",
                  {std::string(20, ' ') + "BCDEFGHIJ", std::string(19, ' ') + "A"}},
        XtermCase{"ScrollDownWithALeftMarginThroughAWideCharacter", 80,
                  {"\x1b[2;20H" KAN "Q\x1b[1;20HABCD\x1b[?69h\x1b[21;40s\x1b[T\x1b[6n"}, "\x1b[1;1R",
                  {std::string(19, ' ') + "A", std::string(20, ' ') + "BCD", std::string(21, ' ') + "Q"}},
        XtermCase{"InsertLineWithALeftMarginThroughAWideCharacter", 80,
                  {"\x1b[1;20H" KAN "Q\x1b[?69h\x1b[21;40s\x1b[1;21H\x1b[L\x1b[6n"}, "\x1b[1;21R",
                  {"", std::string(21, ' ') + "Q"}},
        XtermCase{"InsertCharacterWithALeftMarginThroughAWideCharacter", 80,
                  {"\x1b[1;20H" KAN "\x1b[?69h\x1b[21;40s\x1b[1;21H\x1b[@\x1b[6n"}, "\x1b[1;21R", {""}},
        XtermCase{"InsertCharacterPushingAWideCharacterOverTheRightMargin", 80,
                  {"\x1b[1;21H" KAN "\x1b[?69h\x1b[1;22s\x1b[1;1H\x1b[@\x1b[6n"}, "\x1b[1;1R", {""}},
        XtermCase{"WideCharacterOverTheLeftHalfOfAnother", 80, {"\x1b[1;21H" JI "\x1b[1;20H" KAN "\x1b[6n"},
                  "\x1b[1;22R", {std::string(19, ' ') + KAN}},
        XtermCase{"WideCharacterOverTheLeftHalfOfAnotherThenTextWhereItsRightHalfWas", 48,
                  {"\x1b[Ha" WIDE "\x1b[H" WIDE, "\x1b[1;3Hx\x1b[6n"}, "\x1b[1;4R", {WIDE "x"}},
        // The alternate screen of mode 1047 is cleared as it is left, not as
        // it is shown.
        XtermCase{"AlternateScreenClearedAsItIsLeft", 20, {"\x1b[?1047halt\x1b[?1047l\x1b[?47h\x1b[6n"}, "\x1b[1;4R",
                  {""}},
        XtermCase{"AlternateScreenNotClearedAsItIsShown", 20, {"\x1b[?1047hX\x1b[?1047h\x1b[6n"}, "\x1b[1;2R", {"X"}},
        // Inside left and right margins text wraps at the right one to the left one.
        XtermCase{"TextWrapsAtTheRightMargin", 20, {"\x1b[?69h\x1b[5;10s\x1b[1;5Habcdefghij\x1b[6n"}, "\x1b[2;9R",
                  {"    abcdef", "    ghij"}},
        // The screen alignment test homes the cursor.
        XtermCase{"AlignmentTestHomesTheCursor", 4, {"\x1b[5;3H\x1b#8\x1b[6n"}, "\x1b[1;1R", {"EEEE", "EEEE"}},
        // A character in the last column with autowrap off: once autowrap is
        // on, the next character wraps.
        XtermCase{"AutowrapTurnedOnAfterTheLastColumn", 20, {"\x1b[?7l" + kZeros + "ab", "\x1b[?7h", "c\x1b[6n"},
                  "\x1b[2;2R", {kZeros + "b", "c"}},
        XtermCase{"AutowrapTurnedOnAfterAWideCharacterInTheLastColumns", 20,
                  {"\x1b[?7l\x1b[31m" + std::string(18, '0') + "\xe6\x97\xa5\x1b[?7h\x1b[0mc\x1b[6n"}, "\x1b[2;2R",
                  {std::string(18, '0') + "\xe6\x97\xa5", "c"}},
        XtermCase{"AutowrapTurnedOnAwayFromTheLastColumn", 20, {"\x1b[?7labc\x1b[?7hd\x1b[6n"}, "\x1b[1;5R",
                  {"abcd"}},
        // The cursor style report: the cursor is drawn steady.
        XtermCase{"CursorStyleReportedSteady", 20,
                  {"\x1bP$q q\x1b\\", "\x1b[5 q\x1bP$q q\x1b\\", "\x1b[3 q\x1bP$q q\x1b\\", "\x1b[2 q\x1bP$q q\x1b\\"},
                  "\x1bP1$r2 q\x1b\\\x1bP1$r6 q\x1b\\\x1bP1$r4 q\x1b\\\x1bP1$r2 q\x1b\\", {""}},
        // A status request of a setting not reported is invalid (and ends
        // no string that follows), whatever it holds; a string ends at the
        // string terminator only (a control in it is part of it, but for one
        // after an escape, which acts on its own), or where another escape
        // sequence starts.
        XtermCase{"StatusRequestOfAnUnknownSetting", 20,
                  {"\x1bP$qx\x1b\\", "\x1bP$q\nq q\x07", "\x1bP$q" + std::string(600, 'm') + "\x1b\\",
                   "\x1bP$q\x1b\\ab", "\x1bP$q q\x1b\x01\x08\\\x1b[6n"},
                  "\x1bP0$r\x1b\\\x1bP0$r\x1b\\\x1bP0$r\x1b\\\x1bP1$r2 q\x1b\\\x1b[1;2R", {"ab"}},
        // A string that comes in pieces is read whole: a request cut after
        // its introducer, or inside it, is answered as the whole one is, and
        // a string cut short by CAN or another escape is dropped.
        XtermCase{"StatusRequestsInPieces", 20,
                  {"ab\x1bP", "$qx\x1b\\", "\x1bP ", "$qx\x1b\\", "\x1bP$", "qm\x1b\\", "\x1bP$q", "\x18" "cd",
                   "\x1bP$qx", "\x1b", "\\", "\x1bP$qx\x1b" "c", "\x1b[6n"},
                  "\x1bP0$r\x1b\\\x1bP1$r0m\x1b\\\x1bP0$r\x1b\\\x1b[1;1R", {""}}),
    [](const ::testing::TestParamInfo<XtermCase>& info) { return std::string(info.param.name); });

#undef E
#undef WIDE
#undef KAN
#undef JI
#undef KANJI_AT_20

// Where xterm 379 leaves half of a wide character alone (an insert that
// pushes its right half past the screen's edge or the right margin, a
// delete that pulls its left half away from a right half outside the
// margin), the whole character goes, as every other edit makes it go: a half
// alone is no character to show or copy.
TEST(Screen, WideCharactersPushedPastAnEdgeOrPulledFromAMarginGoWhole) {
    const std::string kan = "\xe6\xbc\xa2";
    const std::string ji = "\xe5\xad\x97";
    Screen edge(3, 80);
    edge.Write("\x1b[1;79H" + kan + "\x1b[1;70H\x1b[@");
    EXPECT_EQ(RowText(edge, 0), "");
    Screen insertMode(3, 80);
    insertMode.Write("\x1b[1;79H" + kan + "\x1b[1;70H\x1b[4ha");
    EXPECT_EQ(RowText(insertMode, 0), std::string(69, ' ') + "a");
    Screen margin(3, 80);
    margin.Write("\x1b[1;22H" + kan + "\x1b[?69h\x1b[1;22s\x1b[1;1H\x1b[@");
    EXPECT_EQ(RowText(margin, 0), "");
    Screen pulled(3, 80);
    pulled.Write("\x1b[1;20H" + kan + ji + "XYZ\x1b[?69h\x1b[1;22s\x1b[1;1H\x1b[P");
    EXPECT_EQ(RowText(pulled, 0), std::string(18, ' ') + kan + "   XYZ");
}

// Colour changes that name no colour (cut short, out of range, of no kind)
// change nothing, as in xterm; 24-bit colours with ':' take a colour space
// before them or not; other codes are passed over.
TEST(Screen, ColourChangesThatNameNoColourChangeNothing) {
    Screen screen(3, 40);
    screen.Write("\x1b[31;42ma\x1b[38;5mb\x1b[38;5;300mc\x1b[38;2;1;2md\x1b[48;2;300;1;1me\x1b[38;6mf"
                 "\x1b[38:2::1:2:3mg\x1b[48:2:4:5:6mh\x1b[38:5:200;99;48;5mi");
    const terminal::Line line = screen.LineAt(0);
    const terminal::CellColor red{terminal::CellColor::Kind::Indexed, 1};
    const terminal::CellColor green{terminal::CellColor::Kind::Indexed, 2};
    for (int col = 0; col < 6; ++col) {
        EXPECT_EQ(line.cells[static_cast<std::size_t>(col)].fg, red) << col;
        EXPECT_EQ(line.cells[static_cast<std::size_t>(col)].bg, green) << col;
    }
    EXPECT_EQ(line.cells[6].fg, (terminal::CellColor{terminal::CellColor::Kind::Rgb, 0, 1, 2, 3}));
    EXPECT_EQ(line.cells[7].bg, (terminal::CellColor{terminal::CellColor::Kind::Rgb, 0, 4, 5, 6}));
    EXPECT_EQ(line.cells[8].fg, (terminal::CellColor{terminal::CellColor::Kind::Indexed, 200}));
    EXPECT_EQ(line.cells[8].bg, (terminal::CellColor{terminal::CellColor::Kind::Rgb, 0, 4, 5, 6}));
}

// Concealed text (SGR 8, until SGR 28 or 0) reads as blanks, wide
// characters as two, as xterm copies it; the cells keep their characters.
TEST(Screen, ConcealedTextReadsAsBlanks) {
    Screen screen(3, 40);
    screen.Write("vis \x1b[8mhidden\x1b[28m end\r\n\x1b[8m\xe6\x97\xa5x\x1b[0my\r\nab\x1b[8mc\x1b[mde");
    EXPECT_EQ(TrimTrailingNewlines(screen.Contents()), "vis        end\n   y\nab de");
    EXPECT_EQ(screen.Text(0, 2, 0, 9), "s      ");
    std::vector<terminal::CompactCell> scratch;
    const terminal::CompactCell hidden = screen.CellsOf(0, scratch)[4];
    EXPECT_EQ(hidden.ch, U'h');
    EXPECT_TRUE(screen.Concealed(hidden));
    EXPECT_FALSE(screen.Concealed(screen.CellsOf(0, scratch)[0]));
}

// Bytes that are no UTF-8 show U+FFFD, one for each longest part of a
// character they start, however the writes cut them.
TEST(Screen, MalformedUtf8ShowsReplacementCharactersInAnyPieces) {
    const std::vector<std::string> pieces = {
        "ab\xe6\x97", "x\xe0", "\x80\xaf", "y\xf0\x80", "\x80\xaf", "z\xc1", "\xbf", "w\xf4\x90", "\x80\x80",
        "v\xf0\x9f\x98", "\x1b[31mu\x80", "t\xe6", "\x97", "\xa5", "s\xffr\xed\xa0\x80q\xc0\xafp"};
    Screen pieced(3, 80);
    Screen whole(3, 80);
    std::string all;
    for (const std::string& piece : pieces) {
        pieced.Write(piece);
        all += piece;
    }
    whole.Write(all);
    EXPECT_EQ(pieced.Contents(), whole.Contents());
    const std::string r = "\xef\xbf\xbd";
    EXPECT_EQ(TrimTrailingNewlines(whole.Contents()),
              "ab" + r + "x" + r + r + r + "y" + r + r + r + r + "z" + r + r + "w" + r + r + r + r + "v" + r + "u" + r +
                  "t\xe6\x97\xa5s" + r + "r" + r + r + r + "q" + r + r + "p");
}

}  // namespace

namespace {

// Output, and what xterm answers to it (xterm 379 at 80x24, run with the
// same bytes and its replies read back): the cursor moves held to a
// scrolling region's margins, the soft and full resets, the save and restore
// of the cursor by CSI s and CSI u, and the smaller answers.
struct XtermAnswerCase {
    const char* name;
    std::vector<std::string> pieces;  // written one after the other
    std::string answers;              // what the terminal sends back
};

class ScreenAnswersAsXterm : public ::testing::TestWithParam<XtermAnswerCase> {};

// xterm's own colours (its default resources): black on white, the cursor
// and the selection in reverse, its 16 colours, the 6x6x6 cube and the greys.
terminal::CellColor XtermColour(terminal::ColourName name) {
    using Kind = terminal::ColourName::Kind;
    const auto rgb = [](int r, int g, int b) {
        return terminal::CellColor{terminal::CellColor::Kind::Rgb, 0, static_cast<std::uint8_t>(r),
                                   static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
    };
    if (name.kind == Kind::Background || name.kind == Kind::SelectionForeground) return rgb(255, 255, 255);
    if (name.kind != Kind::Palette) return rgb(0, 0, 0);
    static constexpr int kSixteen[16] = {0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd, 0x00cdcd, 0xe5e5e5,
                                         0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00, 0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff};
    const int i = name.index;
    if (i < 16) return rgb(kSixteen[i] >> 16, (kSixteen[i] >> 8) & 0xff, kSixteen[i] & 0xff);
    if (i >= 232) return rgb(8 + (i - 232) * 10, 8 + (i - 232) * 10, 8 + (i - 232) * 10);
    const auto level = [](int v) { return v == 0 ? 0 : 55 + v * 40; };
    return rgb(level((i - 16) / 36), level((i - 16) / 6 % 6), level((i - 16) % 6));
}

TEST_P(ScreenAnswersAsXterm, AnswerWhatXtermAnswers) {
    Screen screen(24, 80);
    screen.colourOf = XtermColour;
    std::string sent;
    screen.SetOutput([&](std::string_view bytes) { sent.append(bytes); });
    for (const std::string& piece : GetParam().pieces) screen.Write(piece);
    EXPECT_EQ(sent, GetParam().answers);
}

// A full second row: the cursor waits to wrap in its last column.
#define FULL_ROW_2 "\x1b[2;1H" "0123456789012345678901234567890123456789012345678901234567890123456789012345678""9"

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenAnswersAsXterm,
    ::testing::Values(
        // Cursor moves from inside a scrolling region stop at its margins,
        // from outside it at the screen's edge.
        XtermAnswerCase{"CursorDownStopsAtTheBottomMargin", {"\x1b[2;4r\x1b[3;1H\x1b[99B\x1b[6n"}, "\x1b[4;1R"},
        XtermAnswerCase{"CursorUpStopsAtTheTopMargin", {"\x1b[2;4r\x1b[3;1H\x1b[99A\x1b[6n"}, "\x1b[2;1R"},
        XtermAnswerCase{"NextLineStopsAtTheBottomMargin", {"\x1b[2;4r\x1b[3;5H\x1b[99E\x1b[6n"}, "\x1b[4;1R"},
        XtermAnswerCase{"PrecedingLineStopsAtTheTopMargin", {"\x1b[2;4r\x1b[3;5H\x1b[99F\x1b[6n"}, "\x1b[2;1R"},
        XtermAnswerCase{"CursorUpFromBelowTheRegionStopsAtItsTopMargin", {"\x1b[2;4r\x1b[6;1H\x1b[99A\x1b[6n"},
                        "\x1b[2;1R"},
        XtermAnswerCase{"CursorDownFromAboveTheRegionStopsAtItsBottomMargin", {"\x1b[3;5r\x1b[1;1H\x1b[99B\x1b[6n"},
                        "\x1b[5;1R"},
        XtermAnswerCase{"CursorDownFromBelowTheRegionStopsAtTheEdge", {"\x1b[3;5r\x1b[8;1H\x1b[99B\x1b[6n"},
                        "\x1b[24;1R"},
        XtermAnswerCase{"CursorUpFromAboveTheRegionStopsAtTheEdge", {"\x1b[3;5r\x1b[2;1H\x1b[99A\x1b[6n"}, "\x1b[1;1R"},
        XtermAnswerCase{"CursorMovesInSeveralWrites", {"\x1b[2;4r", "\x1b[3;1H", "\x1b[99", "B\x1b[6n"}, "\x1b[4;1R"},
        // Parameters with leading zeros, of many digits, too large, or cut by writes.
        XtermAnswerCase{"ParametersWithLeadingZeros", {"\x1b[000000000000003;0005H\x1b[6n"}, "\x1b[3;5R"},
        XtermAnswerCase{"ParametersTooLargeAreHeldToTheScreen", {"\x1b[4294967296;99999999999H\x1b[6n"},
                        "\x1b[24;80R"},
        XtermAnswerCase{"ParametersCutByWrites", {"\x1b[1", "2;3", "4", "H\x1b[6n"}, "\x1b[12;34R"},
        XtermAnswerCase{"LineFeedsStopAtTheBottomMargin", {"\x1b[2;4r\x1b[3;1H\n\n\n\n\x1b[6n"}, "\x1b[4;1R"},
        XtermAnswerCase{"CursorPositionIsHeldToTheScreenNotTheRegion", {"\x1b[2;4r\x1b[99;1H\x1b[6n"}, "\x1b[24;1R"},
        XtermAnswerCase{"LinePositionForwardIsHeldToTheScreen", {"\x1b[2;4r\x1b[3;1H\x1b[99e\x1b[6n"}, "\x1b[24;1R"},
        XtermAnswerCase{"CursorUpInOriginMode", {"\x1b[2;4r\x1b[?6h\x1b[2;1H\x1b[99A\x1b[6n"}, "\x1b[1;1R"},
        XtermAnswerCase{"RegionOfOneLineIsRefused", {"\x1b[5;5H\x1b[3;3r\x1b[6n\x1bP$qr\x1b\\"},
                        "\x1b[5;5R\x1bP1$r1;24r\x1b\\"},
        // The soft reset (DECSTR) and the full reset (RIS) as xterm does them.
        XtermAnswerCase{"SoftResetEndsTheRegion", {"\x1b[1;3r\x1b[!p\x1b[3;5H\n\x1b[6n"}, "\x1b[4;5R"},
        XtermAnswerCase{"SoftResetShowsTheCursor", {"\x1b[?25l\x1b[!p\x1b[?25$p"}, "\x1b[?25;1$y"},
        XtermAnswerCase{"SoftResetResetsTheCursorKeys", {"\x1b[?1h\x1b[!p\x1b[?1$p"}, "\x1b[?1;2$y"},
        XtermAnswerCase{"SoftResetEndsOriginMode", {"\x1b[?6h\x1b[!p\x1b[?6$p"}, "\x1b[?6;2$y"},
        XtermAnswerCase{"SoftResetForgetsTheSavedCursor", {"\x1b[5;6H\x1b" "7\x1b[!p\x1b[2;2H\x1b" "8\x1b[6n"},
                        "\x1b[1;1R"},
        XtermAnswerCase{"FullResetForgetsTheSavedCursor", {"\x1b[5;6H\x1b" "7\x1b" "c\x1b[2;2H\x1b" "8\x1b[6n"},
                        "\x1b[1;1R"},
        XtermAnswerCase{"SoftResetTurnsAutowrapOnAndInsertModeOff", {"\x1b[?7l\x1b[4h\x1b[!p\x1b[?7$p\x1b[4$p"},
                        "\x1b[?7;1$y\x1b[4;2$y"},
        XtermAnswerCase{"SoftResetKeepsNewlineModeReverseVideoAndTheScreen",
                        {"\x1b[20h\x1b[?5h\x1b[?1049h\x1b[!p\x1b[20$p\x1b[?5$p\x1b[?1049$p"},
                        "\x1b[20;1$y\x1b[?5;1$y\x1b[?1049;1$y"},
        XtermAnswerCase{"SoftResetKeepsTheCursorWhereItIs", {"\x1b[5;6H\x1b[!p\x1b[6n"}, "\x1b[5;6R"},
        XtermAnswerCase{"SoftResetResetsThePenAndTheMargins",
                        {"\x1b[1;31m\x1b[?69h\x1b[5;20s\x1b[!p\x1bP$qm\x1b\\\x1b[?69h\x1bP$qs\x1b\\"},
                        "\x1bP1$r0m\x1b\\\x1bP1$r1;80s\x1b\\"},
        XtermAnswerCase{"FullResetLeavesTheAlternateScreenAndShowsTheCursor",
                        {"\x1b[?1049h\x1b[?25l\x1b" "c\x1b[?1049$p\x1b[?25$p"}, "\x1b[?1049;2$y\x1b[?25;1$y"},
        // CSI s saves the cursor and CSI u restores it outside left and
        // right margin mode; in it CSI s sets the margins.
        XtermAnswerCase{"SaveCursorKeepsItWhereItIs", {"\x1b[6;5H\x1b[s\x1b[6n"}, "\x1b[6;5R"},
        XtermAnswerCase{"SaveAndRestoreCursor", {"\x1b[6;5H\x1b[s\x1b[1;1H\x1b[u\x1b[6n"}, "\x1b[6;5R"},
        XtermAnswerCase{"SaveCursorIsTheOneEscapeSevenSaves", {"\x1b[6;5H\x1b[s\x1b[1;1H\x1b" "8\x1b[6n"}, "\x1b[6;5R"},
        XtermAnswerCase{"EscapeSevenIsTheOneRestoreCursorRestores", {"\x1b[6;5H\x1b" "7\x1b[1;1H\x1b[u\x1b[6n"},
                        "\x1b[6;5R"},
        XtermAnswerCase{"LeftAndRightMarginsInTheirMode", {"\x1b[?69h\x1b[5;6H\x1b[10;20s\x1b[6n\x1bP$qs\x1b\\"},
                        "\x1b[1;1R\x1bP1$r10;20s\x1b\\"},
        XtermAnswerCase{"NoMarginsOutsideTheirMode", {"\x1b[10;20s\x1b[?69h\x1bP$qs\x1b\\"}, "\x1bP1$r1;80s\x1b\\"},
        // The smaller answers.
        XtermAnswerCase{"IdentifyAnswersAsPrimaryAttributes", {"\x1bZ\x1b[c"}, "\x1b[?1;2c\x1b[?1;2c"},
        XtermAnswerCase{"Vt52DirectCursorAddress", {"\x1b[?2l\x1bY%*\x1b<\x1b[6n"}, "\x1b[6;11R"},
        XtermAnswerCase{"Vt52Identify", {"\x1b[?2l\x1bZ\x1b<"}, "\x1b/Z"},
        XtermAnswerCase{"Vt52CursorMoves", {"\x1b[5;5H\x1b[?2l\x1b" "A\x1b" "A\x1b" "C\x1b" "C\x1b" "C\x1b" "B\x1b" "D\x1b<\x1b[6n"},
                        "\x1b[4;7R"},
        XtermAnswerCase{"Vt52Home", {"\x1b[5;5H\x1b[?2l\x1bH\x1b<\x1b[6n"}, "\x1b[1;1R"},
        XtermAnswerCase{"RepeatAfterARepeatRepeatsNothing", {"+\x1b[0b\x1b[10b\x1b[6n"}, "\x1b[1;3R"},
        XtermAnswerCase{"RepeatAfterACursorMoveRepeatsNothing", {"a\x1b[5;5H\x1b[3b\x1b[6n"}, "\x1b[5;5R"},
        XtermAnswerCase{"RepeatWraps", {"\x1b[1;79Hx\x1b[5b\x1b[6n"}, "\x1b[2;5R"},
        XtermAnswerCase{"StatusOfTheDefaultPen", {"\x1bP$qm\x1b\\"}, "\x1bP1$r0m\x1b\\"},
        XtermAnswerCase{"StatusOfAPen", {"\x1b[1;31m\x1bP$qm\x1b\\"}, "\x1bP1$r0;1;91m\x1b\\"},
        XtermAnswerCase{"StatusOfAPenOfEveryKind", {"\x1b[1;3;4;5;7;9;38;5;200;48;2;1;2;3m\x1bP$qm\x1b\\"},
                        "\x1bP1$r0;1;4;5;7;3;9;38:5:200;48:2::1:2:3m\x1b\\"},
        XtermAnswerCase{"StatusOfBrightColoursAndDoubleUnderline", {"\x1b[91;102m\x1bP$qm\x1b\\\x1b[0;3;9;21m\x1bP$qm\x1b\\"},
                        "\x1bP1$r0;91;102m\x1b\\\x1bP1$r0;3;9;21m\x1b\\"},
        XtermAnswerCase{"StatusOfProtection", {"\x1bP$q\"q\x1b\\\x1b[1\"q\x1bP$q\"q\x1b\\"},
                        "\x1bP1$r0\"q\x1b\\\x1bP1$r1\"q\x1b\\"},
        XtermAnswerCase{"CursorBlinkModeIsReset", {"\x1b[?12$p"}, "\x1b[?12;2$y"},
        XtermAnswerCase{"AutowrapTurnedOffWithAWrapPending", {"\x1b[1;80HX\x1b[?7lY\x1b[6n"}, "\x1b[1;80R"},
        XtermAnswerCase{"TextAreaInCharacters", {"\x1b[18t"}, "\x1b[8;24;80t"},
        XtermAnswerCase{"BackspaceFromAWrapPending", {"\x1b[1;80HX\x08Y\x1b[6n"}, "\x1b[1;80R"},
        XtermAnswerCase{"LinesInsertedAndDeletedReturnTheCarriage", {"\x1b[5;10H\x1b[L\x1b[6n\x1b[5;10H\x1b[M\x1b[6n"},
                        "\x1b[5;1R\x1b[5;1R"},
        XtermAnswerCase{"AlignmentTestResetsTheMargins", {"\x1b[2;4r\x1b#8\x1b[6n\x1bP$qr\x1b\\"},
                        "\x1b[1;1R\x1bP1$r1;24r\x1b\\"},
        XtermAnswerCase{"SavedCursorKeepsAWrapPending", {"\x1b[1;80HX\x1b" "7\x1b[5;5H\x1b" "8Y\x1b[6n"}, "\x1b[2;2R"},
        XtermAnswerCase{"SavedCursorKeepsOriginMode", {"\x1b[3;9r\x1b[?6h\x1b" "7\x1b[?6l\x1b" "8\x1b[?6$p"},
                        "\x1b[?6;1$y"},
        XtermAnswerCase{"AlternateScreenLeftRestoresTheCursorEvenIfNotShown",
                        {"\x1b[5;5H\x1b" "7\x1b[1;1H\x1b[?1049l\x1b[6n"}, "\x1b[5;5R"},
        XtermAnswerCase{"WideCharacterAtTheRowEndLeavesTheCursorInTheLastColumn", {"\x1b[1;79H\xe6\x97\xa5\x1b[6n"},
                        "\x1b[1;80R"},
        XtermAnswerCase{"StringEndsOnlyAtItsTerminator", {"\x1bP$qm\x07\x1b[6n"}, "\x1b[1;1R"},
        XtermAnswerCase{"CancelInASequenceMakesTheRestText", {"ab\x1b[5\x18;5H\x1b[6n"}, "\x1b[1;6R"},
        // A control between CSI and its private marker acts on its own, and
        // the marker still counts, in one write or two.
        XtermAnswerCase{"ControlBeforeThePrivateMarker", {std::string("\x1b[\0?6n", 6)}, "\x1b[?1;1R"},
        XtermAnswerCase{"ControlBeforeThePrivateMarkerInTwoWrites", {"\x1b[", std::string("\0?6n", 4)},
                        "\x1b[?1;1R"},
        XtermAnswerCase{"ControlBeforeThePrivateMarkerOfAMode",
                        {std::string("\x1b[\0?1049h\x1b[?1049$p", 18)}, "\x1b[?1049;1$y"},
        XtermAnswerCase{"SubParametersWhereNoneBelongDropTheSequence", {"\x1b[5:3H\x1b[6n"}, "\x1b[1;1R"},
        XtermAnswerCase{"MalformedSequencesAreDropped", {"\x1b[5 1H\x1b[6n\x1b[5?5H\x1b[6n"}, "\x1b[1;1R\x1b[1;1R"},
        XtermAnswerCase{"StringsOfNoUseAreDropped", {"ab\x1bXhidden\x1b\\cd\x1b_x\x1b\\\x1b[6n"}, "\x1b[1;5R"},
        // Characters take the columns the C library counts (Unicode 15):
        // these emoji two, these marks none; one it does not know one, as
        // do the line separator and a noncharacter; a C1 control in UTF-8
        // none, and it is not executed.
        XtermAnswerCase{"EmojiOfUnicode13IsWide", {"\xf0\x9f\x9f\xa0|\x1b[6n"}, "\x1b[1;4R"},
        XtermAnswerCase{"EmojiOfUnicode12IsWide", {"\xf0\x9f\x9b\x95|\x1b[6n"}, "\x1b[1;4R"},
        XtermAnswerCase{"EmojiOfUnicode14IsWide", {"\xf0\x9f\xab\xa0|\x1b[6n"}, "\x1b[1;4R"},
        XtermAnswerCase{"SamaritanMarkJoinsTheCharacterBefore", {"a\xe0\xa0\x96|\x1b[6n"}, "\x1b[1;3R"},
        XtermAnswerCase{"DirectionalIsolateJoinsTheCharacterBefore", {"a\xe2\x81\xa6|\x1b[6n"}, "\x1b[1;3R"},
        XtermAnswerCase{"CyrillicMarkJoinsTheCharacterBefore", {"a\xe2\xb7\xa0|\x1b[6n"}, "\x1b[1;3R"},
        XtermAnswerCase{"UnassignedCharacterTakesOneColumn", {"\xcd\xb8|\x1b[6n"}, "\x1b[1;3R"},
        XtermAnswerCase{"NoncharacterTakesOneColumn", {"\xef\xbf\xbe|\x1b[6n"}, "\x1b[1;3R"},
        XtermAnswerCase{"LineSeparatorTakesOneColumn", {"a\xe2\x80\xa8|\x1b[6n"}, "\x1b[1;4R"},
        XtermAnswerCase{"ControlInUtf8TakesNoColumnAndIsNotExecuted", {"a\xc2\x85|\x1b[6n"}, "\x1b[1;3R"},
        // Colours set by programs, asked for in the query's terminator.
        XtermAnswerCase{"PaletteEntryAsked", {"\x1b]4;1;?\x07\x1b]4;1;?\x1b\\\x1b]4;255;?\x07\x1b]4;16;?\x07"},
                        "\x1b]4;1;rgb:cdcd/0000/0000\x07\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b]4;255;rgb:eeee/eeee/eeee\x07"
                        "\x1b]4;16;rgb:0000/0000/0000\x07"},
        XtermAnswerCase{"PaletteEntrySet", {"\x1b]4;1;rgb:12/34/56\x07\x1b]4;1;?\x1b\\"},
                        "\x1b]4;1;rgb:1212/3434/5656\x1b\\"},
        XtermAnswerCase{"PaletteEntriesSetInOneCommand", {"\x1b]4;1;rgb:1/2/3;2;#102030\x07\x1b]4;1;?;2;?\x07"},
                        "\x1b]4;1;rgb:1111/2222/3333\x07\x1b]4;2;rgb:1010/2020/3030\x07"},
        XtermAnswerCase{"PaletteSpecsOfThreeAndFourDigits",
                        {"\x1b]4;1;rgb:123/456/789\x07\x1b]4;1;?\x07\x1b]4;1;rgb:1234/5678/9abc\x07\x1b]4;1;?\x07"},
                        "\x1b]4;1;rgb:1212/4545/7878\x07\x1b]4;1;rgb:1212/5656/9a9a\x07"},
        XtermAnswerCase{"PaletteSpecsWithAHash",
                        {"\x1b]4;1;#123\x07\x1b]4;1;?\x07\x1b]4;1;#112233445566\x07\x1b]4;1;?\x07\x1b]4;1;#abc;2\x07\x1b]4;1;?\x07"},
                        "\x1b]4;1;rgb:1010/2020/3030\x07\x1b]4;1;rgb:1111/3333/5555\x07\x1b]4;1;rgb:a0a0/b0b0/c0c0\x07"},
        XtermAnswerCase{"PaletteEntrySetAndAskedInOneCommand",
                        {"\x1b]4;1;rgb:ab/cd/ef\x07\x1b]4;1;?\x07\x1b]4;1;rgb:11/11/11;1;?\x07\x1b]4;1;RGB:ab/cd/ef;1;?\x07"},
                        "\x1b]4;1;rgb:abab/cdcd/efef\x07\x1b]4;1;rgb:1111/1111/1111\x07\x1b]4;1;rgb:abab/cdcd/efef\x07"},
        XtermAnswerCase{"SpecThatIsNoneEndsTheCommand",
                        {"\x1b]4;1;bogus;2;rgb:11/22/33\x07\x1b]4;1;?;2;?\x07\x1b]4;1;rgb:12/34\x07\x1b]4;1;?\x07"},
                        "\x1b]4;1;rgb:cdcd/0000/0000\x07\x1b]4;2;rgb:0000/cdcd/0000\x07\x1b]4;1;rgb:cdcd/0000/0000\x07"},
        XtermAnswerCase{"PaletteReset", {"\x1b]4;1;rgb:12/34/56;2;rgb:11/11/11\x07\x1b]104\x07\x1b]4;1;?;2;?\x07"},
                        "\x1b]4;1;rgb:cdcd/0000/0000\x07\x1b]4;2;rgb:0000/cdcd/0000\x07"},
        XtermAnswerCase{"PaletteResetWithAnEmptyList", {"\x1b]4;1;rgb:ab/cd/ef\x07\x1b]104;\x07\x1b]4;1;?\x07"},
                        "\x1b]4;1;rgb:cdcd/0000/0000\x07"},
        XtermAnswerCase{"PaletteEntriesReset", {"\x1b]4;1;rgb:12/34/56;2;rgb:11/11/11\x07\x1b]104;1\x07\x1b]4;1;?;2;?\x07"},
                        "\x1b]4;1;rgb:cdcd/0000/0000\x07\x1b]4;2;rgb:1111/1111/1111\x07"},
        XtermAnswerCase{"PaletteEntriesResetUpToOneThatIsNone",
                        {"\x1b]4;1;rgb:ab/cd/ef;2;rgb:01/01/01\x07\x1b]104;x;2\x07\x1b]4;1;?;2;?\x07\x1b]104;2;x\x07"
                         "\x1b]4;1;?;2;?\x07"},
                        "\x1b]4;1;rgb:abab/cdcd/efef\x07\x1b]4;2;rgb:0101/0101/0101\x07"
                        "\x1b]4;1;rgb:abab/cdcd/efef\x07\x1b]4;2;rgb:0000/cdcd/0000\x07"},
        XtermAnswerCase{"FullResetResetsThePalette", {"\x1b]4;1;rgb:12/34/56\x07\x1b" "c\x1b]4;1;?\x07"},
                        "\x1b]4;1;rgb:cdcd/0000/0000\x07"},
        XtermAnswerCase{"SoftResetResetsThePalette", {"\x1b]4;1;rgb:ab/cd/ef\x07\x1b[!p\x1b]4;1;?\x07"},
                        "\x1b]4;1;rgb:cdcd/0000/0000\x07"},
        XtermAnswerCase{"ResetsKeepTheTerminalsOwnColoursAsSet",
                        {"\x1b]10;rgb:ab/cd/ef\x07\x1b]11;rgb:01/02/03\x07\x1b]12;rgb:04/05/06\x07\x1b]17;rgb:07/08/09\x07"
                         "\x1b" "c\x1b[!p\x1b]10;?;?;?\x07\x1b]17;?\x07"},
                        "\x1b]10;rgb:abab/cdcd/efef\x07\x1b]11;rgb:0101/0202/0303\x07\x1b]12;rgb:0404/0505/0606\x07"
                        "\x1b]17;rgb:0707/0808/0909\x07"},
        XtermAnswerCase{"ForegroundAndBackgroundAsked", {"\x1b]10;?\x07\x1b]11;?\x1b\\\x1b]10;?;?\x07\x1b]11;?;?\x07"},
                        "\x1b]10;rgb:0000/0000/0000\x07\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1b]10;rgb:0000/0000/0000\x07"
                        "\x1b]11;rgb:ffff/ffff/ffff\x07\x1b]11;rgb:ffff/ffff/ffff\x07\x1b]12;rgb:0000/0000/0000\x07"},
        XtermAnswerCase{"ForegroundAndBackgroundSetInOneCommand",
                        {"\x1b]10;rgb:ab/cd/ef;rgb:01/02/03\x07\x1b]10;?;?\x07"},
                        "\x1b]10;rgb:abab/cdcd/efef\x07\x1b]11;rgb:0101/0202/0303\x07"},
        XtermAnswerCase{"BackgroundSetAndReset", {"\x1b]11;rgb:0000/2b2b/3636\x07\x1b]11;?\x07\x1b]111\x07\x1b]11;?\x07"},
                        "\x1b]11;rgb:0000/2b2b/3636\x07\x1b]11;rgb:ffff/ffff/ffff\x07"},
        XtermAnswerCase{"CursorColourSetAndReset", {"\x1b]12;?\x07\x1b]12;rgb:ff/00/00\x07\x1b]12;?\x07\x1b]112\x07\x1b]12;?\x07"},
                        "\x1b]12;rgb:0000/0000/0000\x07\x1b]12;rgb:ffff/0000/0000\x07\x1b]12;rgb:0000/0000/0000\x07"},
        XtermAnswerCase{"SelectionColoursSetAndReset",
                        {"\x1b]17;?\x07\x1b]19;?\x07\x1b]17;rgb:11/22/33\x07\x1b]17;?\x07\x1b]19;rgb:44/55/66\x07\x1b]19;?\x07"
                         "\x1b]117\x07\x1b]119\x07\x1b]17;?\x07\x1b]19;?\x07"},
                        "\x1b]17;rgb:0000/0000/0000\x07\x1b]19;rgb:ffff/ffff/ffff\x07\x1b]17;rgb:1111/2222/3333\x07"
                        "\x1b]19;rgb:4444/5555/6666\x07\x1b]17;rgb:0000/0000/0000\x07\x1b]19;rgb:ffff/ffff/ffff\x07"},
        XtermAnswerCase{"ResetWithTextAfterItResetsNothing",
                        {"\x1b]10;rgb:ab/cd/ef\x07\x1b]110;junk\x07\x1b]10;?\x07\x1b]110;\x07\x1b]10;?\x07"},
                        "\x1b]10;rgb:abab/cdcd/efef\x07\x1b]10;rgb:0000/0000/0000\x07"},
        // Concealed text, as the pen's report tells it.
        XtermAnswerCase{"StatusOfConcealedPens",
                        {"\x1b[8m\x1bP$qm\x1b\\\x1b[1;8;3;7m\x1bP$qm\x1b\\\x1b[0;8;28m\x1bP$qm\x1b\\"},
                        "\x1bP1$r0;8m\x1b\\\x1bP1$r0;1;7;8;3m\x1b\\\x1bP1$r0m\x1b\\"},
        // An erase, an insert or a delete of characters ends a wait to wrap
        // (the next character takes the last column), as does blanking the
        // alternate screen as it is shown (1049) or left (1047); moves within
        // the line, the pen, the modes and the other controls keep it.
        XtermAnswerCase{"EraseCharacterEndsAWrapPending", {FULL_ROW_2 "\x1b[XZ\x1b[6n"}, "\x1b[2;80R"},
        XtermAnswerCase{"EraseToTheLineEndEndsAWrapPending", {FULL_ROW_2 "\x1b[KZ\x1b[6n"}, "\x1b[2;80R"},
        XtermAnswerCase{"EraseToTheLineStartEndsAWrapPending", {FULL_ROW_2 "\x1b[1KZ\x1b[6n"}, "\x1b[2;80R"},
        XtermAnswerCase{"EraseTheLineEndsAWrapPending", {FULL_ROW_2 "\x1b[2KZ\x1b[6n"}, "\x1b[2;80R"},
        XtermAnswerCase{"EraseBelowEndsAWrapPending", {FULL_ROW_2 "\x1b[JZ\x1b[6n"}, "\x1b[2;80R"},
        XtermAnswerCase{"EraseAboveEndsAWrapPending", {FULL_ROW_2 "\x1b[1JZ\x1b[6n"}, "\x1b[2;80R"},
        XtermAnswerCase{"EraseTheScreenEndsAWrapPending", {FULL_ROW_2 "\x1b[2JZ\x1b[6n"}, "\x1b[2;80R"},
        XtermAnswerCase{"SelectiveEraseEndsAWrapPending", {FULL_ROW_2 "\x1b[?KZ\x1b[6n" FULL_ROW_2 "\x1b[?JZ\x1b[6n"},
                        "\x1b[2;80R\x1b[2;80R"},
        XtermAnswerCase{"DeleteCharacterEndsAWrapPending", {FULL_ROW_2 "\x1b[PZ\x1b[6n"}, "\x1b[2;80R"},
        XtermAnswerCase{"InsertCharacterEndsAWrapPending", {FULL_ROW_2 "\x1b[@Z\x1b[6n"}, "\x1b[2;80R"},
        XtermAnswerCase{"InsertCharacterOutsideTheMarginsEndsAWrapPending",
                        {"\x1b[?69h\x1b[5;10s\x1b[2;80Ha\x1b[@Z\x1b[6n"}, "\x1b[2;80R"},
        XtermAnswerCase{"AlternateScreenBlankedAsShownEndsAWrapPending", {FULL_ROW_2 "\x1b[?1049hZ\x1b[6n"},
                        "\x1b[2;80R"},
        XtermAnswerCase{"AlternateScreenBlankedAsLeftEndsAWrapPending",
                        {FULL_ROW_2 "\x1b[?1047h\x1b[?1047lZ\x1b[6n"}, "\x1b[2;80R"},
        XtermAnswerCase{"AlternateScreenNotBlankedKeepsAWrapPending",
                        {FULL_ROW_2 "\x1b[?1047hZ\x1b[6n", FULL_ROW_2 "\x1b[?47h\x1b[?47lZ\x1b[6n"},
                        "\x1b[3;2R\x1b[3;2R"},
        XtermAnswerCase{"AlternateScreenShownAndLeftWithTheCursorKeepsAWrapPending",
                        {FULL_ROW_2 "\x1b[?1049h\x1b[?1049lZ\x1b[6n"}, "\x1b[3;2R"},
        XtermAnswerCase{"ShiftsOfColumnsKeepAWrapPending", {FULL_ROW_2 "\x1b[ @Z\x1b[6n" FULL_ROW_2 "\x1b['}Z\x1b[6n"},
                        "\x1b[3;2R\x1b[3;2R"},
        XtermAnswerCase{"RenditionsModesAndStringsKeepAWrapPending",
                        {FULL_ROW_2 "\x1b[31m\x1b[4h\x1b[?25l\x1b]2;t\x07\x1b(0\x1b(B\x1bH\x1b[gZ\x1b[6n"}, "\x1b[3;2R"},
        XtermAnswerCase{"SoftResetKeepsAWrapPending", {FULL_ROW_2 "\x1b[!pZ\x1b[6n"}, "\x1b[3;2R"},
        // The cursor saved keeps the protection of the characters written
        // next (DECSCA) with it.
        XtermAnswerCase{"SavedCursorKeepsTheProtection", {"\x1b[1\"q\x1b" "7\x1b[0\"q\x1b" "8\x1bP$q\"q\x1b\\"},
                        "\x1bP1$r1\"q\x1b\\"},
        // The unit ID (DA3), and the DEC form of the cursor report without
        // a page.
        XtermAnswerCase{"TertiaryAttributes", {"\x1b[=c\x1b[=0c\x1b[=1c"}, "\x1bP!|00000000\x1b\\\x1bP!|00000000\x1b\\"},
        XtermAnswerCase{"ExtendedCursorPositionNamesNoPage", {"\x1b[4;6H\x1b[?6n"}, "\x1b[?4;6R"},
        // With left and right margins, text from left of the left margin
        // goes up to the right margin, from right of the right margin up to
        // the screen's edge, and wraps to the left margin, the region
        // scrolling at its bottom.
        XtermAnswerCase{"TextFromLeftOfTheLeftMarginWrapsAtTheRightMargin",
                        {"\x1b[?69h\x1b[5;10s\x1b[3;1H" + std::string(20, 'x') + "\x1b[6n"}, "\x1b[5;9R"},
        XtermAnswerCase{"TextFromRightOfTheRightMarginWrapsToTheLeftMargin",
                        {"\x1b[?69h\x1b[5;10s\x1b[3;75H" + std::string(20, 'x') + "\x1b[6n"}, "\x1b[6;7R"},
        XtermAnswerCase{"TextLeftOfTheRightMarginWithoutAutowrapStopsThere",
                        {"\x1b[?69h\x1b[5;10s\x1b[3;1H\x1b[?7l" + std::string(20, 'x') + "\x1b[6n"}, "\x1b[3;10R"},
        XtermAnswerCase{"TextThatWrapsAtTheBottomScrollsTheRegion",
                        {"\x1b[?69h\x1b[5;10s\x1b[24;75H" + std::string(20, 'x') + "\x1b[6n"}, "\x1b[24;7R"}),
    [](const ::testing::TestParamInfo<XtermAnswerCase>& info) { return std::string(info.param.name); });

#undef FULL_ROW_2

// What a soft reset leaves and what it resets, as `tput init` after a
// program that hid the cursor left it: the cursor shows again.
TEST(Screen, SoftResetAfterAProgramHidTheCursorShowsIt) {
    Screen screen(24, 80);
    screen.Write("\x1b[?25l");
    EXPECT_FALSE(screen.Cursor().visible);
    screen.Write("\x1b[!p");
    EXPECT_TRUE(screen.Cursor().visible);
}

// Text in the VT52 mode, and its graphics set, as xterm shows it; SL and SR
// shift the region's columns.
TEST(Screen, Vt52TextAndShiftedColumnsShowAsXtermShowsThem) {
    Screen screen(5, 40);
    screen.Write("\x1b[?2labc\x1b" "Fqx\x1bGq\x1b<");
    EXPECT_EQ(RowText(screen, 0), "abc\u23bc\u2084q");
    Screen left(5, 20);
    left.Write("abcdef\x1b[2 @");
    EXPECT_EQ(RowText(left, 0), "cdef");
    Screen right(5, 20);
    right.Write("abcdef\x1b[2 A");
    EXPECT_EQ(RowText(right, 0), "  abcdef");
    Screen region(5, 20);
    region.Write("\x1b[2;3r\x1b[1;1Haaaa\r\nbbbb\r\ncccc\r\ndddd\x1b[2;1H\x1b[1 @");
    EXPECT_EQ(RowText(region, 0), "aaaa");
    EXPECT_EQ(RowText(region, 1), "ccc");
    EXPECT_EQ(RowText(region, 2), "ddd");
}

}  // namespace
