#include "terminal/ScreenEditor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>

#include "terminal/TextRunPlacer.h"
#include "terminal/WrappedLine.h"

namespace terminal {

void ScreenEditor::ShowAlternate(bool on, bool clear, int cols) {
    if (on && clear) {
        const Row blank = BlankLine(cols);
        altLines_.Assign(altLines_.Size(), blank);
    }
    alternate_ = on;
    damage_.Rows(0, static_cast<int>(Rows().Size()));
}

ScreenEditor::Row ScreenEditor::BlankLine(int cols) {
    Row line;
    BlankOut(line, cols);
    return line;
}

void ScreenEditor::BlankOut(Row& line, int cols) {
    line.cells.resize(static_cast<std::size_t>(cols));
    writer_.Blank(line.cells, 0, line.cells.size());
    line.continued = false;
    line.size = LineSize::Normal;
}

std::size_t ScreenEditor::KeptLength(const Row& line) const {
    std::size_t end = line.cells.size();
    PenIndex plainPen = PenTable::kDefault;  // a pen known to show no background
    if (end >= 2 && line.cells[end - 1].ch == 0) {
        // The blanks that erasing left, all alike, two cells (three words) at a time.
        const CompactCell& blank = line.cells[end - 1];
        const Pen& pen = writer_.PenAt(blank.pen);
        if (blank.combining == 0 && pen.bg.kind == CellColor::Kind::Default && !pen.attrs.reverse) {
            plainPen = blank.pen;
            static_assert(sizeof(CompactCell) == 12);
            std::uint32_t pair[6];
            std::memcpy(pair, &blank, sizeof blank);
            std::memcpy(pair + 3, &blank, sizeof blank);
            std::uint64_t words[3];
            std::memcpy(words, pair, sizeof words);
            const auto* cells = reinterpret_cast<const unsigned char*>(line.cells.data());
            while (end >= 2) {
                std::uint64_t at[3];
                std::memcpy(at, cells + (end - 2) * sizeof(CompactCell), sizeof at);
                if (((at[0] ^ words[0]) | (at[1] ^ words[1]) | (at[2] ^ words[2])) != 0) break;
                end -= 2;
            }
        }
    }
    while (end > 0) {
        const CompactCell& last = line.cells[end - 1];
        if (last.ch != 0) break;
        if (last.pen != plainPen) {
            const Pen& pen = writer_.PenAt(last.pen);
            if (pen.bg.kind != CellColor::Kind::Default || pen.attrs.reverse) break;
            plainPen = last.pen;
        }
        --end;
    }
    return end;
}

void ScreenEditor::PushScrollback(const Row& line) {
    // Kept without the blank cells at its end: most lines are short.
    const std::size_t end = KeptLength(line);
    if (scrollback_.Push(std::span<const CompactCell>(line.cells.data(), end), line.continued)) ++dropped_;
}

void ScreenEditor::CutAt(std::vector<CompactCell>& cells, int col) {
    if (col <= 0 || col >= static_cast<int>(cells.size())) return;
    const auto at = static_cast<std::size_t>(col);
    if (cells[at].ch != CompactCell::kWideTail || cells[at - 1].width != 2) return;
    writer_.Blank(cells, at - 1, at + 1);
}

void ScreenEditor::Scroll(CellRect rect, int down, int right) {
    ScreenRows& rows = Rows();
    const int screenRows = static_cast<int>(rows.Size());
    const int cols = screenRows > 0 ? static_cast<int>(rows[0].cells.size()) : 0;
    rect.top = std::max(rect.top, 0);
    rect.bottom = std::min(rect.bottom, screenRows);
    rect.left = std::max(rect.left, 0);
    rect.right = std::min(rect.right, cols);
    const int height = rect.bottom - rect.top;
    const int width = rect.right - rect.left;
    if (height <= 0 || width <= 0 || (down == 0 && right == 0)) return;
    damage_.Rows(rect.top, rect.bottom);

    if (right == 0 && rect.left == 0 && rect.right == cols) {
        // Whole lines move; the lines scrolled out are reused, blanked, for
        // the lines scrolled in.
        const auto n = static_cast<std::size_t>(std::min(std::abs(down), height));
        const auto first = static_cast<std::size_t>(rect.top);
        const auto last = static_cast<std::size_t>(rect.bottom);
        if (down > 0) {
            if (first == 0 && !alternate_) {
                for (std::size_t r = 0; r < n; ++r) PushScrollback(rows[r]);
            }
            rows.Rotate(first, first + n, last);
            for (std::size_t r = last - n; r < last; ++r) BlankOut(rows[r], cols);
        } else {
            rows.Rotate(first, last - n, last);
            for (std::size_t r = first; r < first + n; ++r) BlankOut(rows[r], cols);
        }
        return;
    }

    ScrollCells(rect, down, right);
}

void ScreenEditor::ScrollCells(CellRect rect, int down, int right) {
    ScreenRows& rows = Rows();
    const int height = rect.bottom - rect.top;
    const int width = rect.right - rect.left;
    // A part of the screen moves: copy through a snapshot of the rectangle
    // (the blank looked up first: see ReadyPens), the wide characters its
    // edges cut and those the shift parts first made blanks.
    const CompactCell blank = writer_.BlankCell();
    const int parted = right > 0 ? rect.left + right : rect.right + right;
    std::vector<std::vector<CompactCell>> snapshot(static_cast<std::size_t>(height));
    for (int r = 0; r < height; ++r) {
        auto& cells = rows[static_cast<std::size_t>(rect.top + r)].cells;
        CutAt(cells, rect.left);
        CutAt(cells, rect.right);
        if (right != 0 && std::abs(right) < width) CutAt(cells, parted);
        snapshot[static_cast<std::size_t>(r)].assign(cells.begin() + rect.left, cells.begin() + rect.right);
    }
    for (int r = 0; r < height; ++r) {
        auto& cells = rows[static_cast<std::size_t>(rect.top + r)].cells;
        for (int c = 0; c < width; ++c) {
            const int sr = r + down;
            const int sc = c + right;
            cells[static_cast<std::size_t>(rect.left + c)] =
                (sr >= 0 && sr < height && sc >= 0 && sc < width)
                    ? snapshot[static_cast<std::size_t>(sr)][static_cast<std::size_t>(sc)]
                    : blank;
        }
    }
}

void ScreenEditor::Erase(CellRect rect) {
    ScreenRows& rows = Rows();
    const int screenRows = static_cast<int>(rows.Size());
    rect.top = std::max(rect.top, 0);
    rect.bottom = std::min(rect.bottom, screenRows);
    for (int r = rect.top; r < rect.bottom; ++r) {
        Row& line = rows[static_cast<std::size_t>(r)];
        const int cols = static_cast<int>(line.cells.size());
        const int from = std::max(rect.left, 0);
        const int to = std::min(rect.right, cols);
        if (from < to) {
            CutAt(line.cells, from);
            CutAt(line.cells, to);
            writer_.Blank(line.cells, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
        }
        if (from == 0 && to == cols) line.continued = false;
    }
    if (rect.top < rect.bottom) damage_.Rows(rect.top, rect.bottom);
}

namespace {

bool BlankRow(const ScreenRows::Row& row) {
    return std::all_of(row.cells.begin(), row.cells.end(), [](const CompactCell& c) { return c.ch == 0; });
}

// The cursor of a screen cut to `cols`: waiting to wrap on a line that grows
// wider, it goes on past the glyph.
void CutCursor(TextCursor& cursor, int cols) {
    if (cursor.wrapPending && cursor.col < cols - 1) {
        cursor.wrapPending = false;
        ++cursor.col;
    }
}

}  // namespace

void ScreenEditor::CutRows(std::vector<Row>& buffer, int cols) {
    const CompactCell blank;  // default colours: the new area has no pen yet
    for (auto& line : buffer) {
        line.cells.resize(static_cast<std::size_t>(cols), blank);
        if (!line.cells.empty() && line.cells.back().width == 2) line.cells.back() = blank;
    }
}

void ScreenEditor::FitRows(std::vector<Row>& buffer, int rows, int cols, bool withScrollback, TextCursor& cursor) {
    const int oldRows = static_cast<int>(buffer.size());
    if (rows < oldRows) {
        int excess = oldRows - rows;
        // Blank lines below the cursor go first, then lines from the top.
        while (excess > 0 && static_cast<int>(buffer.size()) - 1 > cursor.row && BlankRow(buffer.back())) {
            buffer.pop_back();
            --excess;
        }
        if (excess > 0) {
            for (int r = 0; r < excess; ++r) {
                if (withScrollback) PushScrollback(buffer[static_cast<std::size_t>(r)]);
            }
            buffer.erase(buffer.begin(), buffer.begin() + excess);
            cursor.row -= excess;
        }
    } else if (rows > oldRows) {
        int extra = rows - oldRows;
        if (withScrollback) {
            const int pulled = std::min<int>(extra, static_cast<int>(scrollback_.Size()));
            std::vector<Row> back(static_cast<std::size_t>(pulled));
            for (int r = pulled - 1; r >= 0; --r) {
                Row& line = back[static_cast<std::size_t>(r)];
                scrollback_.PopBack(line.cells, line.continued);
            }
            buffer.insert(buffer.begin(), std::make_move_iterator(back.begin()), std::make_move_iterator(back.end()));
            cursor.row += pulled;
            extra -= pulled;
        }
        Row line;
        line.cells.assign(static_cast<std::size_t>(cols), CompactCell{});
        buffer.insert(buffer.end(), static_cast<std::size_t>(extra), line);
    }
}

void ScreenEditor::ReflowRows(std::vector<Row>& buffer, int cols, TextCursor& cursor) {
    if (buffer.empty()) return;
    // The line that the screen's top row continues, back from the
    // scrollback: the scrollback then ends with a whole line.
    std::vector<Row> before;
    for (bool continues = buffer.front().continued; continues && scrollback_.Size() > 0;) {
        Row line;
        scrollback_.PopBack(line.cells, line.continued);
        continues = line.continued;
        before.push_back(std::move(line));
    }
    buffer.insert(buffer.begin(), std::make_move_iterator(before.rbegin()), std::make_move_iterator(before.rend()));
    cursor.row += static_cast<int>(before.size());
    dropped_ += scrollback_.Reflow(cols);

    // The rows with text, down to the cursor's at least; the blank rows below
    // them stay blank rows.
    const auto cursorRow = static_cast<std::size_t>(std::clamp(cursor.row, 0, static_cast<int>(buffer.size()) - 1));
    std::size_t last = buffer.size() - 1;
    while (last > cursorRow && BlankRow(buffer[last])) --last;
    const std::size_t blankBelow = buffer.size() - 1 - last;

    std::vector<Row> out;
    out.reserve(buffer.size());
    WrappedLine line;
    const auto normalSize = [](const Row& row) { return row.size == LineSize::Normal; };
    for (std::size_t r = 0; r <= last;) {
        std::size_t end = r + 1;
        while (end <= last && buffer[end].continued) ++end;
        const bool holdsCursor = cursorRow >= r && cursorRow < end;
        if (!std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(r), buffer.begin() + static_cast<std::ptrdiff_t>(end),
                         normalSize)) {
            // Lines drawn at twice the width keep their rows, cut.
            for (std::size_t k = r; k < end; ++k) {
                if (k == cursorRow) {
                    cursor.row = static_cast<int>(out.size());
                    CutCursor(cursor, cols);
                    cursor.col = std::min(cursor.col, cols - 1);
                }
                out.push_back(std::move(buffer[k]));
            }
            r = end;
            continue;
        }
        line.Clear();
        std::size_t offset = 0;
        for (std::size_t k = r; k < end; ++k) {
            const Row& row = buffer[k];
            const bool continues = k + 1 < end;
            const std::size_t length = continues ? row.cells.size() : KeptLength(row);
            const std::size_t start = line.Append(std::span<const CompactCell>(row.cells.data(), length), continues);
            if (k == cursorRow) offset = start + static_cast<std::size_t>(std::max(cursor.col, 0));
        }
        // A cursor just after the line's text stands after its last glyph,
        // as if waiting to wrap on it: it stays after that glyph, and at
        // the end of a row it waits there (no row of its own for it).
        bool afterGlyph = cursor.wrapPending;
        if (holdsCursor && !afterGlyph && offset > 0 && offset == line.TextEnd()) {
            afterGlyph = true;
            --offset;
        }
        if (holdsCursor) line.HoldTo(offset);
        const auto first = static_cast<int>(out.size());
        line.Wrap(cols, buffer[r].continued, [&out](std::span<const CompactCell> cells, bool continued) {
            Row row;
            row.cells.assign(cells.begin(), cells.end());
            row.continued = continued;
            out.push_back(std::move(row));
        });
        if (holdsCursor) {
            const WrappedLine::Place place = line.Locate(offset);
            cursor.row = first + place.row;
            cursor.col = place.col;
            cursor.wrapPending = afterGlyph && place.col == cols - 1;
            if (afterGlyph && !cursor.wrapPending) ++cursor.col;
        }
        r = end;
    }
    out.resize(out.size() + blankBelow);
    buffer = std::move(out);
}

void ScreenEditor::Resize(int rows, int cols, TextCursor& normalCursor, TextCursor& alternateCursor) {
    std::vector<Row> lines = lines_.Take();
    const int oldCols = lines.empty() ? cols : static_cast<int>(lines.front().cells.size());
    if (cols != oldCols) {
        ReflowRows(lines, cols, normalCursor);
    } else {
        CutCursor(normalCursor, cols);
    }
    FitRows(lines, rows, cols, true, normalCursor);
    CutRows(lines, cols);
    lines_.Put(std::move(lines));
    if (alternate_) {
        std::vector<Row> altLines = altLines_.Take();
        CutCursor(alternateCursor, cols);
        FitRows(altLines, rows, cols, false, alternateCursor);
        CutRows(altLines, cols);
        altLines_.Put(std::move(altLines));
    } else {
        altLines_.Assign(static_cast<std::size_t>(rows),
                         Row{std::vector<CompactCell>(static_cast<std::size_t>(cols)), false});
    }
    damage_.Rows(0, rows);
}

}  // namespace terminal
