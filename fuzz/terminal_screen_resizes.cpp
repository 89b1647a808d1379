// The Terminal's screen fed any bytes a program may write, resized between
// the pieces as a user resizes the window or zooms: after every piece and
// every resize the screen must hold together. Every row is as wide as the
// screen and the screen has its rows, the cursor is inside it, and no half
// of a wide character is left alone (a left half has its right half beside
// it and a right half its left one), on the screen and in the scrollback.
// Input layout: the first byte b gives the first size, 1 + b % 12 rows and
// 1 + (b / 12) % 40 columns; then the output, in which a byte 0xFE (no UTF-8
// byte) followed by a byte b resizes the screen to that size.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "terminal/Screen.h"

namespace {

constexpr std::uint8_t kResize = 0xFE;

int RowsOf(std::uint8_t b) { return 1 + b % 12; }
int ColsOf(std::uint8_t b) { return 1 + (b / 12) % 40; }

void RequireWideCharactersWhole(std::span<const terminal::CompactCell> cells) {
    constexpr char32_t kTail = terminal::CompactCell::kWideTail;
    for (std::size_t col = 0; col < cells.size(); ++col) {
        const terminal::CompactCell& cell = cells[col];
        if (cell.ch == kTail) {
            fuzz::Require(col > 0 && cells[col - 1].ch != kTail && cells[col - 1].width == 2,
                          "a wide character's right half has its left half");
        } else if (cell.width == 2) {
            fuzz::Require(col + 1 < cells.size() && cells[col + 1].ch == kTail,
                          "a wide character's left half has its right half");
        } else {
            fuzz::Require(cell.width == 1, "a cell is one or two columns wide");
        }
    }
}

void RequireWhole(const terminal::Screen& screen, int rows, int cols) {
    fuzz::Require(screen.Rows() == rows && screen.Cols() == cols, "the screen has the size it was given");
    fuzz::Require(screen.LineCount() == screen.ScrollbackSize() + static_cast<std::size_t>(rows),
                  "the screen has its rows");
    const terminal::CursorState cursor = screen.Cursor();
    fuzz::Require(cursor.row >= 0 && cursor.row < rows && cursor.col >= 0 && cursor.col < cols,
                  "the cursor is inside the screen");
    std::vector<terminal::CompactCell> scratch;
    for (std::size_t index = 0; index < screen.LineCount(); ++index) {
        const std::span<const terminal::CompactCell> cells = screen.CellsOf(index, scratch);
        if (index >= screen.ScrollbackSize()) {
            fuzz::Require(cells.size() == static_cast<std::size_t>(cols), "every row is as wide as the screen");
        }
        RequireWideCharactersWhole(cells);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSink();
    if (size == 0) return 0;
    int rows = RowsOf(data[0]);
    int cols = ColsOf(data[0]);
    terminal::Screen screen(rows, cols, 8);
    std::string sent;
    screen.SetOutput([&](std::string_view bytes) { sent.append(bytes); });
    // Small tables, so that short inputs reach their limits.
    screen.SetHyperlinkLimit(4);
    screen.SetPenLimit(8);
    std::string piece;
    const auto write = [&] {
        if (piece.empty()) return;
        screen.Write(piece);
        piece.clear();
        RequireWhole(screen, rows, cols);
    };
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] != kResize) {
            piece.push_back(static_cast<char>(data[i]));
            continue;
        }
        write();
        if (++i == size) break;
        rows = RowsOf(data[i]);
        cols = ColsOf(data[i]);
        screen.Resize(rows, cols);
        RequireWhole(screen, rows, cols);
    }
    write();
    (void)screen.Contents();
    return 0;
}
