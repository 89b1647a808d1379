#include "terminal/ShownText.h"

#include <algorithm>
#include <span>

#include "terminal/Screen.h"

namespace terminal {

namespace {

// Appends `c` to `text`, noting its column for each UTF-16 unit.
void Append(QString& text, std::vector<int>& columns, char32_t c, int col) {
    const char32_t units[1] = {c};
    const QString utf16 = QString::fromUcs4(units, 1);
    text += utf16;
    columns.insert(columns.end(), static_cast<std::size_t>(utf16.size()), col);
}

// The length of the part both texts begin with, not ending inside a
// surrogate pair.
int CommonStart(const QString& a, const QString& b) {
    const int most = static_cast<int>(std::min(a.size(), b.size()));
    int n = 0;
    while (n < most && a[n] == b[n]) ++n;
    if (n > 0 && n < most && a[n - 1].isHighSurrogate()) --n;
    return n;
}

// The length of the part both texts end with, within what follows their
// common beginning of length `start`, not starting inside a surrogate pair.
int CommonEnd(const QString& a, const QString& b, int start) {
    const int most = static_cast<int>(std::min(a.size(), b.size())) - start;
    int n = 0;
    while (n < most && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
    if (n > 0 && n < most && a[a.size() - n].isLowSurrogate()) --n;
    return n;
}

}  // namespace

ShownText ShownText::Read(const Screen& screen, std::size_t first, int rows) {
    ShownText shown;
    shown.firstLine_ = screen.Dropped() + first;
    const std::size_t end = std::min(first + static_cast<std::size_t>(std::max(rows, 0)), screen.LineCount());
    const CursorState cursor = screen.Cursor();
    const std::size_t cursorLine = screen.ScrollbackSize() + static_cast<std::size_t>(std::max(cursor.row, 0));
    std::vector<CompactCell> scratch;
    for (std::size_t index = first; index < end; ++index) {
        if (index > first) Append(shown.text_, shown.columns_, U'\n', shown.lineEnds_.back());
        shown.lineStarts_.push_back(static_cast<int>(shown.text_.size()));
        const std::span<const CompactCell> cells = screen.CellsOf(index, scratch);
        int written = static_cast<int>(cells.size());
        while (written > 0 && cells[static_cast<std::size_t>(written - 1)].IsBlank()) --written;
        const int caretCol = index == cursorLine ? std::max(cursor.col, 0) : -1;
        for (int col = 0; col < written; ++col) {
            const CompactCell& cell = cells[static_cast<std::size_t>(col)];
            if (cell.ch == CompactCell::kWideTail) continue;  // the caret on it stays on the wide character
            if (col == caretCol || (caretCol > col && caretCol < col + static_cast<int>(cell.width))) {
                shown.caret_ = static_cast<int>(shown.text_.size());
            }
            // (Concealed text reads as blanks, as xterm copies it.)
            if (cell.ch == 0 || screen.Concealed(cell)) {
                Append(shown.text_, shown.columns_, U' ', col);
                continue;
            }
            Append(shown.text_, shown.columns_, cell.ch, col);
            for (const char32_t mark : screen.MarksOf(cell)) Append(shown.text_, shown.columns_, mark, col);
        }
        int lineEnd = written;
        if (caretCol >= written) {
            // Past the line's text: the blanks up to the cursor belong to
            // the line, so that the caret stands where the cursor does.
            for (int col = written; col < caretCol; ++col) Append(shown.text_, shown.columns_, U' ', col);
            shown.caret_ = static_cast<int>(shown.text_.size());
            lineEnd = caretCol;
        }
        shown.lineEnds_.push_back(lineEnd);
    }
    // Empty lines below the last one with text and below the caret's are
    // left out: they read as nothing, and output written into them then
    // reads as text added at the end.
    int kept = static_cast<int>(shown.lineEnds_.size());
    const std::optional<Cell> caret = shown.caret_ >= 0 ? shown.CellOf(shown.caret_) : std::nullopt;
    while (kept > 1 && shown.lineEnds_[static_cast<std::size_t>(kept - 1)] == 0 &&
           !(caret && caret->line == kept - 1)) {
        --kept;
    }
    if (kept < shown.LineCount()) {
        const int cut = shown.LineStart(kept) - 1;  // the line feed before the first line left out
        shown.text_.truncate(cut);
        shown.columns_.resize(static_cast<std::size_t>(cut));
        shown.lineStarts_.resize(static_cast<std::size_t>(kept));
        shown.lineEnds_.resize(static_cast<std::size_t>(kept));
    }
    return shown;
}

int ShownText::LineStart(int line) const {
    if (line < 0) return 0;
    if (line >= LineCount()) return static_cast<int>(text_.size());
    return lineStarts_[static_cast<std::size_t>(line)];
}

std::optional<ShownText::Cell> ShownText::CellOf(int offset) const {
    if (offset < 0 || offset > static_cast<int>(text_.size()) || lineStarts_.empty()) return std::nullopt;
    const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
    const int line = static_cast<int>(after - lineStarts_.begin()) - 1;
    const auto index = static_cast<std::size_t>(offset);
    // A line feed and the text's end stand at their line's end.
    if (index == columns_.size() || text_[offset] == QLatin1Char('\n')) {
        return Cell{line, lineEnds_[static_cast<std::size_t>(line)]};
    }
    return Cell{line, columns_[index]};
}

int ShownText::OffsetAt(int line, int col) const {
    if (line < 0 || line >= LineCount()) return -1;
    const int start = LineStart(line);
    const int end = line + 1 < LineCount() ? LineStart(line + 1) - 1 : static_cast<int>(text_.size());
    if (col >= lineEnds_[static_cast<std::size_t>(line)]) return end;
    // The first unit of the last character that starts at or left of the
    // column (a wide character takes two, its marks none).
    int at = start;
    for (int offset = start; offset < end; ++offset) {
        const int column = columns_[static_cast<std::size_t>(offset)];
        if (column > col) break;
        if (offset == start || column != columns_[static_cast<std::size_t>(offset - 1)]) at = offset;
    }
    return at;
}

std::vector<TextChange> TextChanges(const ShownText& before, const ShownText& after) {
    std::vector<TextChange> changes;
    QString was = before.Text();
    // Output that scrolled the lines up: the lines gone from the top first.
    const std::uint64_t gone = after.FirstLine() - before.FirstLine();
    if (after.FirstLine() > before.FirstLine() && gone < static_cast<std::uint64_t>(before.LineCount())) {
        const int cut = before.LineStart(static_cast<int>(gone));
        changes.push_back({0, was.left(cut), {}});
        was = was.mid(cut);
    }
    const QString& now = after.Text();
    if (was == now) return changes;
    const int start = CommonStart(was, now);
    const int end = CommonEnd(was, now, start);
    changes.push_back({start, was.mid(start, was.size() - start - end), now.mid(start, now.size() - start - end)});
    return changes;
}

}  // namespace terminal
