// The shown lines as a screen reader reads them: their text, the caret at
// the cursor, where each character stands, and what a change of the screen
// is told as.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/Screen.h"
#include "terminal/ShownText.h"

namespace {

using terminal::Screen;
using terminal::ShownText;
using terminal::TextChange;
using terminal::TextChanges;

// The screen's rows (no scrollback shown).
ShownText Rows(const Screen& screen) { return ShownText::Read(screen, screen.ScrollbackSize(), screen.Rows()); }

std::string Utf8(const QString& text) { return text.toStdString(); }

// Concealed text (SGR 8) reads as blanks, as xterm copies it: it is not
// told either.
TEST(ShownText, ConcealedTextReadsAsBlanks) {
    Screen screen(4, 20);
    screen.Write("vis \x1b[8mhidden\x1b[28m end");
    EXPECT_EQ(Utf8(Rows(screen).Text()), "vis        end");
}

TEST(ShownText, ReadsTheLinesAsWrittenWithTheCaretAtTheCursor) {
    Screen screen(4, 20);
    screen.Write("first line   \r\n\xe5\xae\xbd|e\xcc\x81|\r\n  third");
    const ShownText shown = Rows(screen);
    // Trailing blanks left out; a wide character once; a mark after its
    // character; the empty row below left out.
    EXPECT_EQ(Utf8(shown.Text()), "first line\n\xe5\xae\xbd|e\xcc\x81|\n  third");
    EXPECT_EQ(shown.LineCount(), 3);
    EXPECT_EQ(shown.LineStart(1), 11);
    EXPECT_EQ(shown.LineStart(2), 17);
    EXPECT_EQ(shown.Caret(), 24) << "after \"  third\"";

    // Where characters stand: the wide one in columns 0 and 1, the mark with
    // its letter.
    ASSERT_TRUE(shown.CellOf(12).has_value());
    EXPECT_EQ(shown.CellOf(12)->col, 2) << "the bar after the wide character";
    EXPECT_EQ(shown.CellOf(14)->col, 3) << "the mark stands on its letter's cell";
    EXPECT_EQ(shown.CellOf(10)->line, 0);
    EXPECT_EQ(shown.CellOf(10)->col, 10) << "a line's end";
    EXPECT_EQ(shown.OffsetAt(1, 0), 11);
    EXPECT_EQ(shown.OffsetAt(1, 1), 11) << "the wide character's right half";
    EXPECT_EQ(shown.OffsetAt(1, 3), 13);
    EXPECT_EQ(shown.OffsetAt(1, 15), 16) << "past the text: the line's end";
    EXPECT_EQ(shown.OffsetAt(7, 0), -1);
    EXPECT_FALSE(shown.CellOf(-1).has_value());
    EXPECT_FALSE(shown.CellOf(100).has_value());
}

TEST(ShownText, TheCaretPastALinesTextStandsWhereTheCursorDoes) {
    Screen screen(3, 20);
    screen.Write("$ \x1b[2;1H\x1b[1;3H");  // the prompt's blank after "$"
    EXPECT_EQ(Utf8(Rows(screen).Text()), "$ ");
    EXPECT_EQ(Rows(screen).Caret(), 2);
    screen.Write("\x1b[2;6H");
    EXPECT_EQ(Utf8(Rows(screen).Text()), "$\n     ");
    EXPECT_EQ(Rows(screen).Caret(), 7);
    screen.Write("\x1b[3;1Hx\x1b[1;1H");
    EXPECT_EQ(Utf8(Rows(screen).Text()), "$\n\nx") << "empty lines above text stay";
    EXPECT_EQ(Rows(screen).Caret(), 0);
    // Lines shown above the screen (scrolled back): the cursor is on none.
    Screen scrolled(2, 10);
    scrolled.Write("a\r\nb\r\nc\r\nd");
    EXPECT_EQ(Utf8(ShownText::Read(scrolled, 0, 2).Text()), "a\nb");
    EXPECT_EQ(ShownText::Read(scrolled, 0, 2).Caret(), -1);
}

struct ChangeCase {
    const char* name;
    std::string before;  // written first
    std::string more;    // written next
    std::vector<TextChange> told;
};

class ShownTextChanges : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ShownTextChanges, AreToldAsAReaderExpects) {
    Screen screen(3, 12);
    screen.Write(GetParam().before);
    const ShownText before = Rows(screen);
    screen.Write(GetParam().more);
    const ShownText after = Rows(screen);
    const std::vector<TextChange> told = TextChanges(before, after);
    EXPECT_EQ(told, GetParam().told);
    // Made on the text told before, the changes give the text now.
    QString text = before.Text();
    for (const TextChange& change : told) {
        ASSERT_EQ(text.mid(change.position, change.removed.size()), change.removed);
        text.replace(change.position, change.removed.size(), change.inserted);
    }
    EXPECT_EQ(text, after.Text());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownTextChanges,
    ::testing::Values(
        ChangeCase{"Nothing", "$ ", "", {}},
        ChangeCase{"TypedAtThePrompt", "$ ", "ls", {{2, "", "ls"}}},
        ChangeCase{"OutputBelow", "$ ls\r\n", "a b\r\n$ ", {{5, "", "a b\n$ "}}},
        ChangeCase{"ErasedCharacter", "$ lsx", "\b \b", {{4, "x", ""}}},
        ChangeCase{"OverwrittenInTheMiddle", "$ cat", "\r$ dog", {{2, "cat", "dog"}}},
        // Output that scrolls: the lines gone at the top are removed, the
        // new ones inserted at the end.
        ChangeCase{"ScrolledByOneLine", "one\r\ntwo\r\nthree", "\r\nfour", {{0, "one\n", ""}, {9, "", "\nfour"}}},
        ChangeCase{"ScrolledByTwoLines", "one\r\ntwo\r\nthree", "\r\nfour\r\nfive",
                   {{0, "one\ntwo\n", ""}, {5, "", "\nfour\nfive"}}},
        ChangeCase{"ScrolledByAScreenful", "one\r\ntwo\r\nthree", "\r\n4\r\n5\r\n6",
                   {{0, "one\ntwo\nthree", "4\n5\n6"}}},
        ChangeCase{"Cleared", "one\r\ntwo", "\x1b[H\x1b[2J$ ", {{0, "one\ntwo", "$ "}}},
        // A surrogate pair is never cut.
        ChangeCase{"CharactersOutsideTheBmp", "\xf0\x9f\x98\x80", "\r\xf0\x9f\x98\x81",
                   {{0, QString::fromUtf8("\xf0\x9f\x98\x80"), QString::fromUtf8("\xf0\x9f\x98\x81")}}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

}  // namespace
