#include "terminal/ScreenEditor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

void ScreenEditor::PushScrollback(const Row& line) {
    // Kept without the blank cells at its end: most lines are short.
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

void ScreenEditor::ResizeRows(std::vector<Row>& buffer, int rows, int cols, bool withScrollback, int cursorRow,
                              int* delta) {
    CompactCell blank;  // default colours: the new area has no pen yet
    // Rows first, at their width: a line that goes to the scrollback keeps
    // what lies past the new width.
    const int oldRows = static_cast<int>(buffer.size());
    if (rows < oldRows) {
        int excess = oldRows - rows;
        // Blank lines below the cursor go first, then lines from the top.
        while (excess > 0 && static_cast<int>(buffer.size()) - 1 > cursorRow) {
            const Row& last = buffer.back();
            const bool blankLine =
                std::all_of(last.cells.begin(), last.cells.end(), [](const CompactCell& c) { return c.ch == 0; });
            if (!blankLine) break;
            buffer.pop_back();
            --excess;
        }
        if (excess > 0) {
            for (int r = 0; r < excess; ++r) {
                if (withScrollback) PushScrollback(buffer[static_cast<std::size_t>(r)]);
            }
            buffer.erase(buffer.begin(), buffer.begin() + excess);
            if (delta != nullptr) *delta -= excess;
        }
        buffer.resize(static_cast<std::size_t>(rows));
    } else if (rows > oldRows) {
        int extra = rows - oldRows;
        if (withScrollback) {
            const int pulled = std::min<int>(extra, static_cast<int>(scrollback_.Size()));
            for (int r = 0; r < pulled; ++r) {
                Row line;
                scrollback_.PopBack(line.cells, line.continued);
                buffer.insert(buffer.begin(), std::move(line));
            }
            if (delta != nullptr) *delta += pulled;
            extra -= pulled;
        }
        Row line;
        line.cells.assign(static_cast<std::size_t>(cols), blank);
        buffer.insert(buffer.end(), static_cast<std::size_t>(extra), line);
    }
    for (auto& line : buffer) {
        line.cells.resize(static_cast<std::size_t>(cols), blank);
        if (!line.cells.empty() && line.cells.back().width == 2) line.cells.back() = blank;
    }
}

int ScreenEditor::Resize(int rows, int cols, int cursorRow) {
    const auto lastUsedRow = [](const std::vector<Row>& buffer) {
        for (int r = static_cast<int>(buffer.size()) - 1; r >= 0; --r) {
            const auto& cells = buffer[static_cast<std::size_t>(r)].cells;
            if (std::any_of(cells.begin(), cells.end(), [](const CompactCell& c) { return c.ch != 0; })) return r;
        }
        return 0;
    };
    int delta = 0;
    std::vector<Row> lines = lines_.Take();
    if (alternate_) {
        std::vector<Row> altLines = altLines_.Take();
        ResizeRows(altLines, rows, cols, false, cursorRow, &delta);
        altLines_.Put(std::move(altLines));
        ResizeRows(lines, rows, cols, true, lastUsedRow(lines), nullptr);
    } else {
        ResizeRows(lines, rows, cols, true, cursorRow, &delta);
        altLines_.Assign(static_cast<std::size_t>(rows),
                         Row{std::vector<CompactCell>(static_cast<std::size_t>(cols)), false});
    }
    lines_.Put(std::move(lines));
    damage_.Rows(0, rows);
    return delta;
}

}  // namespace terminal
