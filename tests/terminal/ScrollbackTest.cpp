// The scrollback ring (packing, eviction, reuse of evicted storage), the pen
// table with its compaction and the screen's row damage.

#include <gtest/gtest.h>

#include <span>

#include <string>
#include <vector>

#include "terminal/Cells.h"
#include "terminal/Screen.h"
#include "terminal/Scrollback.h"
#include "terminal/WrappedLine.h"

namespace {

using terminal::CellColor;
using terminal::CompactCell;
using terminal::Pen;
using terminal::PenIndex;
using terminal::PenTable;
using terminal::Screen;
using terminal::ScrollbackRing;

std::vector<CompactCell> Cells(const std::u32string& text, PenIndex pen = 0) {
    std::vector<CompactCell> cells;
    for (char32_t c : text) {
        CompactCell cell;
        cell.ch = c;
        cell.pen = pen;
        cells.push_back(cell);
    }
    return cells;
}

std::u32string TextOf(const std::vector<CompactCell>& cells) {
    std::u32string text;
    for (const CompactCell& cell : cells) text.push_back(cell.ch);
    return text;
}

bool SameCells(const std::vector<CompactCell>& a, const std::vector<CompactCell>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].ch != b[i].ch || a[i].combining != b[i].combining || a[i].pen != b[i].pen ||
            a[i].width != b[i].width) {
            return false;
        }
    }
    return true;
}

struct PackCase {
    const char* name;
    std::vector<CompactCell> cells;
};

std::vector<PackCase> PackCases() {
    std::vector<PackCase> cases;
    cases.push_back({"Empty", {}});
    cases.push_back({"PlainDefaultPen", Cells(U"hello, world")});
    std::vector<CompactCell> runs = Cells(U"red green blue", 3);
    for (std::size_t i = 4; i < 9; ++i) runs[i].pen = 7;
    runs.back().pen = 0;
    cases.push_back({"PlainWithPenRuns", runs});
    cases.push_back({"Latin1AndNeverWritten", Cells(std::u32string(U"caf\u00e9") + char32_t{0} + U"x")});
    std::vector<CompactCell> wide = Cells(U"a\u65e5?b", 2);
    wide[2].ch = CompactCell::kWideTail;
    wide[2].width = 0;
    wide[1].width = 2;
    cases.push_back({"WideCharacter", wide});
    std::vector<CompactCell> combining = Cells(U"e!");
    combining[0].combining = 0x301;
    cases.push_back({"CombiningCharacter", combining});
    // A line is packed in blocks of cells, each cell writing a pen run that
    // the next one keeps only where the pen changes.
    std::vector<CompactCell> everyCell = Cells(std::u32string(40, U'z'));
    for (std::size_t i = 0; i < everyCell.size(); ++i) everyCell[i].pen = static_cast<PenIndex>(i % 3);
    cases.push_back({"PenChangesAtEveryCell", everyCell});
    std::vector<CompactCell> defaultFirst = Cells(std::u32string(20, U'd'));
    for (std::size_t i = 12; i < defaultFirst.size(); ++i) defaultFirst[i].pen = 5;
    cases.push_back({"DefaultPenThenAnother", defaultFirst});
    std::vector<CompactCell> lateWide = Cells(std::u32string(40, U'l'), 4);
    for (std::size_t i = 0; i < 20; ++i) lateWide[i].pen = 6;
    lateWide[37].ch = 0x65e5;
    lateWide[37].width = 2;
    lateWide[38].ch = CompactCell::kWideTail;
    lateWide[38].width = 0;
    cases.push_back({"WidePastTheFirstBlocks", lateWide});
    return cases;
}

class ScrollbackPacking : public ::testing::TestWithParam<PackCase> {};

TEST_P(ScrollbackPacking, ReadsBackCellForCell) {
    ScrollbackRing ring(4);
    ring.Push(GetParam().cells, true);
    ring.Push(Cells(U"next"), false);
    std::vector<CompactCell> out;
    ring.Unpack(0, out);
    EXPECT_TRUE(SameCells(out, GetParam().cells));
    EXPECT_TRUE(ring.ContinuedAt(0));
    EXPECT_FALSE(ring.ContinuedAt(1));
    EXPECT_EQ(ring.LengthOf(0), GetParam().cells.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollbackPacking, ::testing::ValuesIn(PackCases()),
                         [](const ::testing::TestParamInfo<PackCase>& info) { return std::string(info.param.name); });

TEST(ScrollbackRing, DropsTheOldestWhenFullAndReusesItsStorage) {
    ScrollbackRing ring(3);
    const std::u32string filler(200, U'x');  // large enough to live outside the slot
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(ring.Push(Cells(filler + char32_t(U'0' + i)), false));
    const std::size_t storage = ring.StorageBytes();
    for (int i = 3; i < 10; ++i) EXPECT_TRUE(ring.Push(Cells(filler + char32_t(U'0' + i)), false));
    EXPECT_EQ(ring.Size(), 3u);
    EXPECT_EQ(ring.SlotCount(), 3u);
    EXPECT_EQ(ring.StorageBytes(), storage) << "evicted lines' storage takes the new lines";
    std::vector<CompactCell> out;
    for (int i = 0; i < 3; ++i) {
        ring.Unpack(static_cast<std::size_t>(i), out);
        EXPECT_EQ(TextOf(out), filler + char32_t(U'7' + i));
    }
}

TEST(ScrollbackRing, ASlotTakesLinesOfAnyKindAndLengthInTurn) {
    // Two slots, so every kind of line lands in a slot that held each other
    // kind, longer and shorter: plain in the default pen, plain with pen runs,
    // wide characters, and a long line plain up to a wide character at its end.
    std::vector<std::vector<CompactCell>> lines;
    for (const PackCase& kind : PackCases()) lines.push_back(kind.cells);
    lines.push_back(Cells(std::u32string(300, U'p')));
    std::vector<CompactCell> coloured = Cells(std::u32string(250, U'c'), 4);
    for (std::size_t i = 100; i < 180; ++i) coloured[i].pen = 9;
    lines.push_back(coloured);
    std::vector<CompactCell> wideAtEnd = Cells(std::u32string(200, U'w') + U"\u65e5?", 3);
    wideAtEnd[200].width = 2;
    wideAtEnd[201].ch = CompactCell::kWideTail;
    wideAtEnd[201].width = 0;
    lines.push_back(wideAtEnd);
    lines.push_back(Cells(std::u32string(400, U'\u00e9'), 1));
    std::vector<CompactCell> manyWide;
    for (int i = 0; i < 150; ++i) {
        std::vector<CompactCell> pair = Cells(U"\u672c?", 2);
        pair[0].width = 2;
        pair[1].ch = CompactCell::kWideTail;
        pair[1].width = 0;
        manyWide.insert(manyWide.end(), pair.begin(), pair.end());
    }
    lines.push_back(manyWide);

    ScrollbackRing ring(2);
    std::vector<CompactCell> out;
    std::size_t previous = 0;
    for (std::size_t first = 0; first < lines.size(); ++first) {
        for (std::size_t step = 0; step < lines.size(); ++step) {
            const std::size_t now = (first + step * 3) % lines.size();
            ring.Push(lines[now], step % 2 == 0);
            ring.Unpack(ring.Size() - 1, out);
            EXPECT_TRUE(SameCells(out, lines[now])) << "line " << now << " after " << first << ", step " << step;
            EXPECT_EQ(ring.ContinuedAt(ring.Size() - 1), step % 2 == 0);
            if (step > 0) {
                ring.Unpack(ring.Size() - 2, out);
                EXPECT_TRUE(SameCells(out, lines[previous])) << "the line before " << now;
            }
            previous = now;
        }
    }
}

TEST(ScrollbackRing, PopBackTakesTheNewestAndTheRingGrowsAgainInOrder) {
    ScrollbackRing ring(3);
    for (const char32_t* text : {U"a", U"b", U"c", U"d"}) ring.Push(Cells(text), false);  // a dropped
    std::vector<CompactCell> out;
    bool continued = true;
    ring.PopBack(out, continued);
    EXPECT_EQ(TextOf(out), U"d");
    EXPECT_FALSE(continued);
    EXPECT_EQ(ring.Size(), 2u);
    ring.Push(Cells(U"e"), true);
    EXPECT_TRUE(ring.Push(Cells(U"f"), false)) << "full again: c, e, f";
    std::u32string all;
    for (std::size_t i = 0; i < ring.Size(); ++i) {
        ring.Unpack(i, out);
        all += TextOf(out);
    }
    EXPECT_EQ(all, U"cef");
    EXPECT_TRUE(ring.ContinuedAt(1));
}

TEST(ScrollbackRing, ALimitOfZeroKeepsNothing) {
    ScrollbackRing ring(0);
    EXPECT_TRUE(ring.Push(Cells(U"gone"), false));
    EXPECT_EQ(ring.Size(), 0u);
}

TEST(ScrollbackRing, PlainLinesCostAboutTheirText) {
    ScrollbackRing ring(1000);
    std::vector<CompactCell> line = Cells(std::u32string(60, U'x'), 5);
    for (std::size_t i = 10; i < 20; ++i) line[i].pen = 6;
    for (int i = 0; i < 1000; ++i) ring.Push(line, false);
    // 60 characters, three pen runs and the slot: far below 60 cells of 12 bytes.
    EXPECT_LT(ring.StorageBytes() / 1000, 200u);
}

TEST(PenTable, InternsEachPenOnceAndCompactsToThePensInUse) {
    PenTable pens;
    Pen red;
    red.fg = CellColor{CellColor::Kind::Indexed, 1};
    Pen bold = red;
    bold.attrs.bold = true;
    Pen rgb;
    rgb.bg = CellColor{CellColor::Kind::Rgb, 0, 1, 2, 3};
    const PenIndex r = pens.Intern(red);
    const PenIndex b = pens.Intern(bold);
    const PenIndex g = pens.Intern(rgb);
    EXPECT_EQ(pens.Intern(red), r);
    EXPECT_EQ(pens.Size(), 4u);
    EXPECT_EQ(pens.Intern(Pen{}), PenTable::kDefault);

    std::vector<bool> used(pens.Size(), false);
    used[g] = true;
    const std::vector<PenIndex> remap = pens.Compact(used);
    EXPECT_EQ(pens.Size(), 2u);
    EXPECT_EQ(remap[r], PenTable::kDefault);
    EXPECT_EQ(remap[b], PenTable::kDefault);
    EXPECT_TRUE(pens.At(remap[g]) == rgb);
    EXPECT_EQ(pens.Find(rgb), remap[g]);
    EXPECT_FALSE(pens.Find(red).has_value());
}

// Thousands of pens (the table grows several times, pens meet in the cache of
// the pens found last): each is found at its index, before and after the
// table drops every other one.
TEST(PenTable, FindsEveryPenOfALargeTableBeforeAndAfterCompacting) {
    PenTable pens;
    const auto pen = [](int i) {
        Pen p;
        p.fg = CellColor{CellColor::Kind::Rgb, 0, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                         static_cast<std::uint8_t>(255 - i % 256)};
        p.attrs.bold = i % 3 == 0;
        return p;
    };
    constexpr int kCount = 5000;
    std::vector<PenIndex> index(kCount);
    for (int i = 0; i < kCount; ++i) index[static_cast<std::size_t>(i)] = pens.Intern(pen(i));
    ASSERT_EQ(pens.Size(), kCount + 1u);
    for (int i = kCount - 1; i >= 0; --i) {
        ASSERT_EQ(pens.Find(pen(i)), index[static_cast<std::size_t>(i)]) << i;
        ASSERT_EQ(pens.Intern(pen(i)), index[static_cast<std::size_t>(i)]) << i;
        ASSERT_TRUE(pens.At(index[static_cast<std::size_t>(i)]) == pen(i)) << i;
    }
    std::vector<bool> used(pens.Size(), false);
    for (int i = 0; i < kCount; i += 2) used[index[static_cast<std::size_t>(i)]] = true;
    const std::vector<PenIndex> remap = pens.Compact(used);
    ASSERT_EQ(pens.Size(), kCount / 2 + 1u);
    for (int i = 0; i < kCount; ++i) {
        const std::optional<PenIndex> found = pens.Find(pen(i));
        if (i % 2 == 0) {
            ASSERT_EQ(found, remap[index[static_cast<std::size_t>(i)]]) << i;
            ASSERT_TRUE(pens.At(*found) == pen(i)) << i;
        } else {
            ASSERT_FALSE(found.has_value()) << i;
        }
    }
}

// A program that sets ever new colours: the table stays bounded and every
// cell keeps its colour, on the screen and in the scrollback.
TEST(ScreenPens, ManyColoursKeepTheTableBoundedAndTheCellsTheirColours) {
    Screen screen(3, 8, 4);
    screen.SetPenLimit(16);
    std::string input;
    for (int i = 0; i < 400; ++i) {
        input += "\x1b[38;2;1;2;" + std::to_string(i % 256) + "m" + static_cast<char>('a' + i % 26);
        if (i % 8 == 7) input += "\r\n";
    }
    screen.Write(input);
    EXPECT_LE(screen.PenCount(), 150u) << "bounded by the pens in use, not by the 400 colours set";
    // The last 7 lines (4 in the scrollback, 3 on the screen) with their colours.
    for (std::size_t line = 0; line < screen.LineCount(); ++line) {
        const terminal::Line cells = screen.LineAt(line);
        for (std::size_t col = 0; col < cells.cells.size(); ++col) {
            if (cells.cells[col].ch == 0) continue;
            const int i = static_cast<int>((screen.Dropped() + line) * 8 + col);
            ASSERT_EQ(cells.cells[col].ch, static_cast<char32_t>('a' + i % 26)) << line << "," << col;
            EXPECT_EQ(cells.cells[col].fg.kind, CellColor::Kind::Rgb);
            EXPECT_EQ(cells.cells[col].fg.blue, i % 256) << line << "," << col;
        }
    }
}

std::vector<int> DamagedRows(const Screen& screen) {
    std::vector<int> rows;
    for (int r = 0; r < screen.Rows(); ++r) {
        if (screen.RowDamaged(r)) rows.push_back(r);
    }
    return rows;
}

struct DamageCase {
    const char* name;
    std::string input;
    std::vector<int> rows;  // damaged after the input (cursor starts at row 2, column 3)
    bool all = false;
};

class ScreenDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ScreenDamage, MarksTheRowsThatChanged) {
    Screen screen(6, 10);
    screen.Write("\x1b[3;1Habc");
    screen.ClearDamage();
    EXPECT_FALSE(screen.AnyDamage());
    screen.Write(GetParam().input);
    EXPECT_EQ(screen.AllDamaged(), GetParam().all);
    if (!GetParam().all) {
        EXPECT_EQ(DamagedRows(screen), GetParam().rows);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenDamage,
    ::testing::Values(DamageCase{"TextOnTheCursorRow", "de", {2}},
                      DamageCase{"CursorMoveMarksOldAndNewRow", "\x1b[5;2H", {2, 4}},
                      DamageCase{"EraseBelow", "\x1b[J", {2, 3, 4, 5}},
                      // (The cursor's home on the way shows on no row.)
                      DamageCase{"ScrollRegionAndCursorHome", "\x1b[2;4r\x1b[4;1H\n", {1, 2, 3}},
                      DamageCase{"InsertCharacters", "\x1b[2@", {2}},
                      DamageCase{"AlternateScreen", "\x1b[?1049h", {}, true},
                      DamageCase{"ReverseVideo", "\x1b[?5h", {}, true}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(ScreenDamage, AResizeDamagesEverything) {
    Screen screen(4, 10);
    screen.ClearDamage();
    screen.Resize(5, 12);
    EXPECT_TRUE(screen.AllDamaged());
    screen.ClearDamage();
    EXPECT_FALSE(screen.RowDamaged(4));
}

}  // namespace

namespace {

// The scrollback's reflow of plain lines (on their bytes and pen runs) wraps
// them as WrappedLine wraps their cells: rows, pens and wrap flags alike.
TEST(ScrollbackRing, ReflowWrapsPlainLinesAsTheirCellsWrap) {
    std::vector<std::vector<std::vector<CompactCell>>> groups;
    std::vector<CompactCell> first = Cells(U"0123456789");
    for (std::size_t i = 3; i < 6; ++i) first[i].pen = 5;
    for (std::size_t i = 8; i < 10; ++i) first[i].pen = 7;
    first.resize(12);  // never written at its end: no part of the line
    std::vector<CompactCell> second = Cells(U"abcdefg", 9);
    second.resize(10);
    for (std::size_t i = 7; i < 10; ++i) second[i].pen = 4;  // blanks that show a background
    groups.push_back({first, second});
    groups.push_back({Cells(U"xxxxxxxxxxxxxxx")});
    groups.push_back({{}});
    groups.push_back({Cells(U"ab", 3), Cells(U"cd", 3), Cells(U"ef", 2)});
    for (const int cols : {1, 3, 4, 7, 20}) {
        SCOPED_TRACE(cols);
        ScrollbackRing ring(100);
        std::vector<std::vector<CompactCell>> expected;
        std::vector<bool> expectedContinued;
        terminal::WrappedLine line;
        for (const auto& group : groups) {
            line.Clear();
            for (std::size_t k = 0; k < group.size(); ++k) {
                ring.Push(group[k], k > 0);
                line.Append(group[k], k + 1 < group.size());
            }
            line.Wrap(cols, false, [&](std::span<const CompactCell> cells, bool continued) {
                expected.emplace_back(cells.begin(), cells.end());
                expectedContinued.push_back(continued);
            });
        }
        EXPECT_EQ(ring.Reflow(cols), 0u);
        ASSERT_EQ(ring.Size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            std::vector<CompactCell> cells;
            ring.Unpack(i, cells);
            EXPECT_TRUE(SameCells(cells, expected[i])) << "line " << i << ": " << cells.size() << " cells";
            EXPECT_EQ(ring.ContinuedAt(i), expectedContinued[i]) << "line " << i;
        }
    }
}

}  // namespace
