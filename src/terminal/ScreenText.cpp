#include "terminal/ScreenText.h"

#include <algorithm>

#include "platform/core/Errors.h"
#include "platform/core/Utf8.h"

namespace terminal {

namespace {

using Cells = std::span<const CompactCell>;

// Appends the cells [from, to) of a line as text; blank cells read as
// blanks, and so do concealed ones (as xterm copies them) when `kConcealing`
// (any pen concealed text).
template <bool kConcealing>
void AppendCellsOf(std::string& out, Cells cells, int from, int to, const CellWriter& writer) {
    const MarkTable& marks = writer.Marks();
    const int end = std::min<int>(to, static_cast<int>(cells.size()));
    for (int col = std::max(from, 0); col < end; ++col) {
        const CompactCell& cell = cells[static_cast<std::size_t>(col)];
        if (kConcealing && writer.PenAt(cell.pen).attrs.conceal) {
            out.push_back(' ');
            continue;
        }
        if (cell.ch < 0x80 && cell.combining == 0) {
            out.push_back(cell.ch == 0 ? ' ' : static_cast<char>(cell.ch));
            continue;
        }
        if (cell.ch == CompactCell::kWideTail) continue;
        fw::AppendUtf8(out, cell.ch);
        for (const char32_t mark : marks.MarksOf(cell)) fw::AppendUtf8(out, mark);
    }
}

void AppendCells(std::string& out, Cells cells, int from, int to, const CellWriter& writer) {
    if (writer.AnyConcealed()) {
        AppendCellsOf<true>(out, cells, from, to, writer);
    } else {
        AppendCellsOf<false>(out, cells, from, to, writer);
    }
}

// The end of the cells of a line that the terminal wrapped into the next one:
// cells never written at its end (a wide glyph that did not fit) are no text.
int WrappedEnd(Cells cells, int to) {
    int end = std::min<int>(to, static_cast<int>(cells.size()));
    while (end > 0 && cells[static_cast<std::size_t>(end - 1)].ch == 0) --end;
    return end;
}

void TrimTrailingBlanks(std::string& text, std::size_t from) {
    std::size_t end = text.size();
    while (end > from && text[end - 1] == ' ') --end;
    text.resize(end);
}

}  // namespace

const ScreenRows::Row& ScreenText::RowOf(std::size_t index) const {
    const ScreenRows& rows = rows_.Rows();
    const std::size_t row = index - scrollback_.Size();
    if (index < scrollback_.Size() || row >= rows.Size()) throw fw::OutOfBoundsException("line " + std::to_string(index));
    return rows[row];
}

std::span<const CompactCell> ScreenText::CellsOf(std::size_t index, std::vector<CompactCell>& scratch) const {
    if (index < scrollback_.Size()) {
        scrollback_.Unpack(index, scratch);
        return scratch;
    }
    return RowOf(index).cells;
}

bool ScreenText::ContinuedAt(std::size_t index) const {
    return index < scrollback_.Size() ? scrollback_.ContinuedAt(index) : RowOf(index).continued;
}

LineSize ScreenText::SizeAt(std::size_t index) const {
    return index < scrollback_.Size() ? LineSize::Normal : RowOf(index).size;
}

Line ScreenText::LineAt(std::size_t index) const {
    std::vector<CompactCell> scratch;
    const Cells cells = CellsOf(index, scratch);
    Line line;
    line.continued = ContinuedAt(index);
    line.size = SizeAt(index);
    line.cells.reserve(cells.size());
    for (const CompactCell& c : cells) {
        const Pen& pen = cells_.PenAt(c.pen);
        line.cells.push_back(Cell{c.ch, std::u32string(cells_.Marks().MarksOf(c)), static_cast<std::uint8_t>(c.width),
                                  pen.attrs, pen.fg, pen.bg});
    }
    return line;
}

std::string ScreenText::Contents() const {
    std::string out;
    const std::size_t count = LineCount();
    std::size_t logicalStart = 0;
    std::vector<CompactCell> scratch;
    for (std::size_t i = 0; i < count; ++i) {
        const Cells cells = CellsOf(i, scratch);
        if (i > 0 && !ContinuedAt(i)) {
            TrimTrailingBlanks(out, logicalStart);
            out.push_back('\n');
            logicalStart = out.size();
        }
        const bool wraps = i + 1 < count && ContinuedAt(i + 1);
        const int end = static_cast<int>(cells.size());
        AppendCells(out, cells, 0, wraps ? WrappedEnd(cells, end) : end, cells_);
    }
    TrimTrailingBlanks(out, logicalStart);
    return out;
}

std::string ScreenText::Text(std::size_t fromLine, int fromCol, std::size_t toLine, int toCol) const {
    std::string out;
    const std::size_t count = LineCount();
    if (count == 0) return out;
    toLine = std::min(toLine, count - 1);
    std::size_t logicalStart = 0;
    std::vector<CompactCell> scratch;
    for (std::size_t i = fromLine; i <= toLine; ++i) {
        const Cells cells = CellsOf(i, scratch);
        if (i > fromLine && !ContinuedAt(i)) {
            TrimTrailingBlanks(out, logicalStart);
            out.push_back('\n');
            logicalStart = out.size();
        }
        const int from = i == fromLine ? fromCol : 0;
        const int to = i == toLine ? toCol : static_cast<int>(cells.size());
        const bool wraps = i < toLine && ContinuedAt(i + 1);
        AppendCells(out, cells, from, wraps ? WrappedEnd(cells, to) : to, cells_);
    }
    // A selection that ends past the text of its last line takes no blanks.
    const Cells last = CellsOf(toLine, scratch);
    bool pastText = true;
    for (int col = toCol; col < static_cast<int>(last.size()); ++col) {
        if (!last[static_cast<std::size_t>(col)].IsBlank()) pastText = false;
    }
    if (pastText) TrimTrailingBlanks(out, logicalStart);
    return out;
}


std::string_view ScreenText::HyperlinkOf(const CompactCell& cell) const {
    const LinkTable::Link* link = cells_.Links().At(cells_.PenAt(cell.pen).link);
    return link != nullptr ? std::string_view(link->uri) : std::string_view();
}

std::string_view ScreenText::HyperlinkAt(std::size_t index, int col) const {
    std::vector<CompactCell> scratch;
    const Cells cells = CellsOf(index, scratch);
    if (col < 0 || static_cast<std::size_t>(col) >= cells.size()) return {};
    return HyperlinkOf(cells[static_cast<std::size_t>(col)]);
}

}  // namespace terminal
