#pragma once
// The reading of a screen's lines and text, scrollback first: each line's
// cells (a screen row's own, or a scrollback line unpacked), a copy of a line
// with its pens spelled out, whether the terminal wrapped the line above into
// it, its size, the hyperlinks of its cells, and its text (lines that the
// terminal wrapped joined, blank cells read as blanks, trailing blanks
// trimmed). What the view paints, a selection copies and the accessible
// text reads.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/CellWriter.h"
#include "terminal/Cells.h"
#include "terminal/ScreenEditor.h"
#include "terminal/ScreenRows.h"
#include "terminal/Scrollback.h"

namespace terminal {

// A cell with its pen spelled out, as LineAt gives it.
struct Cell {
    char32_t ch = 0;          // 0: blank; kWideTail: right half of a wide character
    std::u32string combining; // its combining characters, in order
    std::uint8_t width = 1;
    CellAttrs attrs;
    CellColor fg, bg;

    static constexpr char32_t kWideTail = CompactCell::kWideTail;
    bool IsBlank() const { return ch == 0 || ch == U' '; }
};

// A copy of one line, as LineAt gives it.
struct Line {
    std::vector<Cell> cells;
    bool continued = false;  // the terminal wrapped the line above into this one
    LineSize size = LineSize::Normal;
};

class ScreenText {
public:
    // The lines of the screen that `rows` shows, after those of `scrollback`,
    // their pens, marks and links in `cells`' tables.
    ScreenText(const ScreenEditor& rows, const ScrollbackRing& scrollback, const CellWriter& cells)
        : rows_(rows), scrollback_(scrollback), cells_(cells) {}

    std::size_t LineCount() const { return scrollback_.Size() + rows_.Rows().Size(); }
    // Line `index`'s cells: a screen row's own, or a scrollback line unpacked
    // into `scratch`. Valid until the screen changes (or `scratch`).
    std::span<const CompactCell> CellsOf(std::size_t index, std::vector<CompactCell>& scratch) const;
    bool ContinuedAt(std::size_t index) const;
    LineSize SizeAt(std::size_t index) const;
    Line LineAt(std::size_t index) const;
    // The URI of the hyperlink on a cell's text (empty: none), and on column
    // `col` of line `index`.
    std::string_view HyperlinkOf(const CompactCell& cell) const;
    std::string_view HyperlinkAt(std::size_t index, int col) const;

    // Every line's text, lines separated by line feeds.
    std::string Contents() const;
    // The text from column `fromCol` of line `fromLine` up to column `toCol`
    // (exclusive) of line `toLine`.
    std::string Text(std::size_t fromLine, int fromCol, std::size_t toLine, int toCol) const;

private:
    // Row `index` of the screen's rows (throws past the last line).
    const ScreenRows::Row& RowOf(std::size_t index) const;

    const ScreenEditor& rows_;
    const ScrollbackRing& scrollback_;
    const CellWriter& cells_;
};

}  // namespace terminal
