/*
 * Joins the rows of a line in one vector of cells and cuts that vector into rows again at a given
 * width. Append and HoldTo build the line up; Lay then derives the rows, their start offsets and
 * the width from it, replacing those of the layout before. Locate reads only that derived state,
 * so its answers hold for the last width laid, and it needs a layout made first.
 */
#include "terminal/WrappedLine.h"

#include <algorithm>

namespace terminal {

void WrappedLine::Clear() {
    cells_.clear();
    held_ = 0;
}

std::size_t WrappedLine::Append(std::span<const CompactCell> cells, bool continues) {
    const std::size_t start = cells_.size();
    cells_.insert(cells_.end(), cells.begin(), cells.end());
    // Trimming stops at `start`, so a row with nothing written adds no cells and never eats into
    // the rows before it.
    if (continues) {
        while (cells_.size() > start && cells_.back().ch == 0) cells_.pop_back();
    }
    return start;
}

void WrappedLine::HoldTo(std::size_t offset) {
    // The missing cells are filled in so that Lay can read up to held_: with 3 cells, HoldTo(5)
    // makes 6 and sets held_ to 6. A smaller offset later lowers neither.
    if (cells_.size() <= offset) cells_.resize(offset + 1);
    held_ = std::max(held_, offset + 1);
}

std::size_t WrappedLine::TextEnd() const {
    std::size_t end = cells_.size();
    while (end > 0 && cells_[end - 1].ch == 0) --end;
    return end;
}

void WrappedLine::Lay(int cols) {
    cols_ = std::max(cols, 1);
    laid_.clear();
    rowCells_.clear();
    starts_.clear();
    // Cells from `content` on never start a row. With 10 cells, text ending at 4 and held_ at 6,
    // cells 0 to 5 wrap and 6 to 9 only fill what room the last row has.
    const std::size_t content = std::max(TextEnd(), held_);
    const auto isWide = [this](std::size_t at) {
        return cells_[at].width == 2 && at + 1 < cells_.size() && cells_[at + 1].ch == CompactCell::kWideTail;
    };
    std::size_t pos = 0;
    // Runs at least once, so an empty line still gives one empty row, and starts_ and rowCells_
    // end up equally long, as Wrap needs.
    for (;;) {
        starts_.push_back(pos);
        int col = 0;
        while (col < cols_ && pos < content) {
            // A run of cells of one column each, copied at once.
            const std::size_t room = std::min(content - pos, static_cast<std::size_t>(cols_ - col));
            std::size_t run = 0;
            while (run < room && cells_[pos + run].width == 1 && cells_[pos + run].ch != CompactCell::kWideTail) ++run;
            if (run > 0) {
                const auto from = cells_.begin() + static_cast<std::ptrdiff_t>(pos);
                laid_.insert(laid_.end(), from, from + static_cast<std::ptrdiff_t>(run));
                pos += run;
                col += static_cast<int>(run);
                continue;
            }
            if (isWide(pos)) {
                // At 5 columns, a wide character after 4 narrow ones finds col 4: the row ends
                // with 4 cells and the next starts at the same pos. At one column that break would
                // repeat forever, as pos would never advance.
                if (col + 2 > cols_) {
                    if (cols_ >= 2) break;  // on the next row, this column left blank
                    // A row of one column never holds it: a blank in its place.
                    laid_.push_back(CompactCell{});
                    pos += 2;
                    ++col;
                    continue;
                }
                laid_.push_back(cells_[pos]);
                laid_.push_back(cells_[pos + 1]);
                pos += 2;
                col += 2;
                continue;
            }
            CompactCell cell = cells_[pos++];
            // A half of a wide character without the other: a blank.
            if (cell.ch == CompactCell::kWideTail || cell.width == 2) cell = CompactCell{};
            laid_.push_back(cell);
            ++col;
        }
        if (pos >= content) {
            // The blanks the line keeps at its end, as far as the row reaches.
            for (; col < cols_ && pos < cells_.size(); ++pos, ++col) laid_.push_back(cells_[pos]);
            rowCells_.push_back(laid_.size());
            return;
        }
        rowCells_.push_back(laid_.size());
    }
}

WrappedLine::Place WrappedLine::Locate(std::size_t offset) const {
    // The row is the one before the first that starts beyond `offset`: with starts 0, 4 and 9,
    // offset 4 gives row 1, column 0.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    const auto row = static_cast<std::size_t>(std::max<std::ptrdiff_t>(after - starts_.begin() - 1, 0));
    const std::size_t col = offset - starts_[row];
    // An offset past what the last row shows stays in its last column: at 5 columns with starts 0
    // and 4, offset 12 gives column 4, not 8.
    return Place{static_cast<int>(row), static_cast<int>(std::min<std::size_t>(col, static_cast<std::size_t>(cols_ - 1)))};
}

}  // namespace terminal
