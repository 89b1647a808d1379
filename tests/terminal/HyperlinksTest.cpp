// Hyperlinks that programs set on their text (OSC 8): which cells carry
// which link, however the output is cut into reads, and that hostile links
// stay bounded.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "terminal/Screen.h"

namespace {

using terminal::CompactCell;
using terminal::LinkId;
using terminal::Screen;

// The number of the link of a cell of a screen row (0: none).
LinkId LinkNumber(const Screen& screen, int row, int col) {
    std::vector<CompactCell> scratch;
    const auto cells = screen.CellsOf(screen.ScrollbackSize() + static_cast<std::size_t>(row), scratch);
    return screen.PenAt(cells[static_cast<std::size_t>(col)].pen).link;
}

std::string LinkAtCell(const Screen& screen, int row, int col) {
    return std::string(screen.HyperlinkAt(screen.ScrollbackSize() + static_cast<std::size_t>(row), col));
}

const std::string kLongUri = "https://example.org/" + std::string(2100, 'a');
const std::string kOverflowingUri = "https://example.org/" + std::string(5000, 'b');

struct HyperlinkCase {
    const char* name;
    std::vector<std::string> pieces;  // written one after the other, to a screen of 3 rows of 10
    // The link of each cell of the first two rows, one letter a cell: ' '
    // none, else the index in `uris` as a letter ('a' the first).
    std::vector<std::string> cells;
    std::vector<std::string> uris;
};

class Hyperlinks : public ::testing::TestWithParam<HyperlinkCase> {};

TEST_P(Hyperlinks, AreCarriedByTheCellsWrittenWhileSet) {
    const HyperlinkCase& c = GetParam();
    Screen screen(3, 10, 10);
    for (const std::string& piece : c.pieces) screen.Write(piece);
    for (int row = 0; row < static_cast<int>(c.cells.size()); ++row) {
        for (int col = 0; col < 10; ++col) {
            const char want = c.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            const std::string uri = want == ' ' ? "" : c.uris[static_cast<std::size_t>(want - 'a')];
            EXPECT_EQ(LinkAtCell(screen, row, col), uri) << "row " << row << " column " << col;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Hyperlinks,
    ::testing::Values(
        HyperlinkCase{"EndedByBel", {"x\x1b]8;;https://example.org/a\x07LINK\x1b]8;;\x07y"}, {" aaaa     "},
                      {"https://example.org/a"}},
        HyperlinkCase{"EndedByStringTerminatorWithParameters",
                      {"\x1b]8;foo=bar:id=7;https://example.org/?q=1;2\x1b\\AB\x1b]8;;\x1b\\C"}, {"aa        "},
                      {"https://example.org/?q=1;2"}},
        HyperlinkCase{"InPiecesAcrossReads",
                      {"\x1b]8;;https://exa", "mple.org/\x07", "AB", "\x1b]8", ";;\x1b", "\\C"}, {"aa        "},
                      {"https://example.org/"}},
        HyperlinkCase{"OneAfterAnother", {"\x1b]8;;http://a.example\x07" "AB\x1b]8;;ftp://b.example\x07" "CD"},
                      {"aabb      "}, {"http://a.example", "ftp://b.example"}},
        HyperlinkCase{"ThroughColourChangesAndResets",
                      {"\x1b]8;;https://c.example\x07\x1b[31mA\x1b[0mB\x1b[1;4mC\x1b[m\x1b]8;;\x07" "D"},
                      {"aaa       "}, {"https://c.example"}},
        HyperlinkCase{"WrappedOntoTheNextRow", {"12345678\x1b]8;;https://w.example\x07WRAP\x1b]8;;\x07"},
                      {"        aa", "aa        "}, {"https://w.example"}},
        HyperlinkCase{"ErasedCellsCarryNone",
                      {"\x1b]8;;https://e.example\x07" "ABCDEF\x1b[1;4H\x1b[K\x1b]8;;\x07" "X"}, {"aaa       "},
                      {"https://e.example"}},
        HyperlinkCase{"KeptThroughTheAlternateScreen",
                      {"\x1b]8;;https://s.example\x07" "A\x1b[?1049h" "B\x1b[?1049l" "C"}, {"aa        "},
                      {"https://s.example"}},
        HyperlinkCase{"EndedByAReset", {"\x1b]8;;https://r.example\x07" "A\x1b" "cB"}, {"          "}, {}},
        // A link a program may write is kept as written: whether it opens
        // is the view's to say.
        HyperlinkCase{"AnySchemeKept", {"\x1b]8;;javascript:alert(1)\x07J"}, {"a         "}, {"javascript:alert(1)"}},
        // What is no link ends the one set before.
        HyperlinkCase{"ControlCharacterInTheUri",
                      {"\x1b]8;;https://a.example\x07" "A\x1b]8;;https://b.example/\x01x\x07" "B"}, {"a         "},
                      {"https://a.example"}},
        HyperlinkCase{"BlankInTheUri", {"\x1b]8;;https://a.example\x07" "A\x1b]8;;https://a.example/ x\x07" "B"},
                      {"a         "}, {"https://a.example"}},
        HyperlinkCase{"NonAsciiUri", {"\x1b]8;;https://a.example/\xc3\xa9\x07" "A"}, {"          "}, {}},
        HyperlinkCase{"UriTooLong", {"\x1b]8;;https://a.example\x07" "A\x1b]8;;" + kLongUri + "\x07" "B"},
                      {"a         "}, {"https://a.example"}},
        HyperlinkCase{"CommandTooLongToKeep",
                      {"\x1b]8;;https://a.example\x07" "A\x1b]8;;" + kOverflowingUri + "\x07" "B"}, {"a         "},
                      {"https://a.example"}},
        HyperlinkCase{"IdTooLong",
                      {"\x1b]8;;https://a.example\x07" "A\x1b]8;id=" + std::string(300, 'i') + ";https://b.example\x07" "B"},
                      {"a         "}, {"https://a.example"}},
        HyperlinkCase{"NoUriSeparator", {"\x1b]8;;https://a.example\x07" "A\x1b]8;https://b.example\x07" "B"},
                      {"a         "}, {"https://a.example"}},
        HyperlinkCase{"CutShortByCan", {"\x1b]8;;https://a.example\x18" "A"}, {"          "}, {}},
        HyperlinkCase{"OtherCommandsLeaveIt", {"\x1b]8;;https://a.example\x07" "A\x1b]2;title\x07" "B"},
                      {"aa        "}, {"https://a.example"}}),
    [](const ::testing::TestParamInfo<HyperlinkCase>& info) { return std::string(info.param.name); });

TEST(Hyperlinks, LinksWithTheSameIdAreOneAndLinksWithoutAnIdAreEachTheirOwn) {
    Screen screen(3, 20, 10);
    screen.Write("\x1b]8;id=x;https://one.example\x07" "A\x1b]8;;\x07 "
                 "\x1b]8;id=x;https://one.example\x07" "B\x1b]8;;\x07 "
                 "\x1b]8;id=y;https://one.example\x07" "C\x1b]8;;\x07 "
                 "\x1b]8;;https://two.example\x07" "D\x1b]8;;https://two.example\x07" "E\x1b]8;;\x07 "
                 "\x1b]8;;https://two.example\x07" "F");
    EXPECT_NE(LinkNumber(screen, 0, 0), 0);
    EXPECT_EQ(LinkNumber(screen, 0, 2), LinkNumber(screen, 0, 0)) << "the same id and URI";
    EXPECT_NE(LinkNumber(screen, 0, 4), LinkNumber(screen, 0, 0)) << "another id";
    EXPECT_EQ(LinkNumber(screen, 0, 7), LinkNumber(screen, 0, 6)) << "set again right after";
    EXPECT_NE(LinkNumber(screen, 0, 9), LinkNumber(screen, 0, 6)) << "set again after its end";
    EXPECT_EQ(LinkNumber(screen, 0, 1), 0);
}

TEST(Hyperlinks, StayBoundedAndTheShownOnesRightWhenEverNewOnesScrollAway) {
    Screen screen(4, 20, 8);
    screen.SetHyperlinkLimit(16);
    screen.SetPenLimit(64);
    std::size_t most = 0;
    for (int i = 0; i < 5000; ++i) {
        const std::string uri = "https://example.org/" + std::to_string(i);
        screen.Write("\x1b]8;;" + uri + "\x07" + (i % 3 == 0 ? "\x1b[3" + std::to_string(i % 8) + "m" : "") +
                     "L\x1b]8;id=" + std::to_string(i) + ";" + uri + "/id\x07I\x1b]8;;\x07\r\n");
        most = std::max(most, screen.HyperlinkCount());
    }
    // 12 lines hold two links each; the table never holds many more.
    EXPECT_LE(most, 64u);
    for (int row = 0; row < 3; ++row) {
        const std::string uri = "https://example.org/" + std::to_string(5000 - 3 + row);
        EXPECT_EQ(LinkAtCell(screen, row, 0), uri) << "row " << row;
        EXPECT_EQ(LinkAtCell(screen, row, 1), uri + "/id") << "row " << row;
        EXPECT_EQ(LinkAtCell(screen, row, 2), "");
    }
    const std::string oldest = std::string(screen.HyperlinkAt(0, 0));
    EXPECT_EQ(oldest, "https://example.org/" + std::to_string(5000 - 11)) << "the scrollback keeps its links";
}

TEST(Hyperlinks, AFullTableOfLinksInUseTakesNoMoreAndStaysRight) {
    // More links on the screen and in the scrollback than the table holds.
    Screen screen(100, 50, 10000);
    std::set<std::string> seen;
    for (int i = 0; i < 5000; ++i) {
        screen.Write("\x1b]8;;https://example.org/" + std::to_string(i) + "\x07L\x1b]8;;\x07\r\n");
    }
    EXPECT_LE(screen.HyperlinkCount(), terminal::LinkTable::kMaxLinks);
    std::size_t linked = 0;
    for (std::size_t line = 0; line < screen.LineCount(); ++line) {
        const std::string uri(screen.HyperlinkAt(line, 0));
        if (uri.empty()) continue;
        ++linked;
        EXPECT_TRUE(seen.insert(uri).second) << uri << " twice";
    }
    EXPECT_GE(linked, terminal::LinkTable::kMaxLinks - 1);
    EXPECT_EQ(screen.HyperlinkAt(0, 0), "https://example.org/0") << "the links held stay";
}

TEST(Hyperlinks, LongLinksInUseFillTheTableOnlyUpToItsBytes) {
    Screen screen(100, 50, 10000);
    const std::string path(2000, 'p');
    for (int i = 0; i < 2000; ++i) {
        screen.Write("\x1b]8;id=" + std::to_string(i) + ";https://example.org/" + path + std::to_string(i) +
                     "\x07L\x1b]8;;\x07\r\n");
    }
    EXPECT_LE(screen.HyperlinkBytes(), terminal::LinkTable::kMaxBytes);
    EXPECT_LT(screen.HyperlinkCount(), 300u);
    EXPECT_GT(screen.HyperlinkCount(), 200u);
    EXPECT_EQ(screen.HyperlinkAt(0, 0), "https://example.org/" + path + "0");
}

TEST(Hyperlinks, LongLinksThatScrollAwayMakeRoomForNewOnes) {
    Screen screen(4, 20, 8);
    screen.SetHyperlinkLimit(terminal::LinkTable::kMaxLinks);  // (the bytes run out first)
    const std::string path(2000, 'p');
    for (int i = 0; i < 2000; ++i) {
        screen.Write("\x1b]8;id=" + std::to_string(i) + ";https://example.org/" + path + std::to_string(i) +
                     "\x07L\x1b]8;;\x07\r\n");
    }
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(LinkAtCell(screen, row, 0), "https://example.org/" + path + std::to_string(2000 - 3 + row));
    }
}

}  // namespace
