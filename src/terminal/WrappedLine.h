#pragma once
// One line of output as the terminal keeps it over rows: the rows of a line
// the terminal wrapped, joined into one run of cells, and wrapped again at
// another width, as Konsole, VTE and alacritty do when the window's width
// changes.
// - A row that the next one continues ends at its last written cell: cells
//   never written at its end (the column a wide character did not fit in)
//   are no part of the line, as they are no part of its text (ScreenText).
// - A wide character never splits across rows: one that does not fit in a
//   row's last column goes to the next row, that column left blank.
// - Blank cells at the line's end that the last row keeps (they show a
//   background) stay on the last row, cut at the width: they never make a
//   row of their own.
// - A place in the line (the cursor's) is followed to its new row and column.

#include <cstddef>
#include <span>
#include <vector>

#include "terminal/Cells.h"

namespace terminal {

class WrappedLine {
public:
    // A new line, empty.
    void Clear();
    // Adds the line's next row (the first one after Clear): its cells, of
    // which a row the next one continues keeps those up to its last written
    // one (`continues`). Answers where the row's cells start in the line.
    std::size_t Append(std::span<const CompactCell> cells, bool continues);
    // The line goes on at least to cell `offset` (the cursor's): that cell
    // and those before it wrap as text.
    void HoldTo(std::size_t offset);
    std::size_t Size() const { return cells_.size(); }
    // Where the line's text ends: after its last written cell.
    std::size_t TextEnd() const;

    // The line in rows of `cols` cells: calls `row(cells, continued)` for
    // each, top first (the first row continued when `continued`), the cells
    // without the blanks that fill the row to its width.
    template <typename RowOut>
    void Wrap(int cols, bool continued, RowOut&& row) {
        Lay(cols);
        for (std::size_t r = 0; r < starts_.size(); ++r) {
            const std::size_t from = r == 0 ? 0 : rowCells_[r - 1];
            row(std::span<const CompactCell>(laid_.data() + from, rowCells_[r] - from), continued || r > 0);
        }
    }
    // After Wrap: the row (from the line's first) and column where cell
    // `offset` of the line now stands.
    struct Place {
        int row = 0;
        int col = 0;
    };
    Place Locate(std::size_t offset) const;

private:
    // Lays the cells into rows of `cols`: laid_ holds the rows' cells one
    // after the other, rowCells_ where each row's end is in laid_, starts_
    // the cell of the line each row starts with.
    void Lay(int cols);

    std::vector<CompactCell> cells_;
    std::size_t held_ = 0;  // cells [0, held_) wrap as text, whatever they hold
    std::vector<CompactCell> laid_;
    std::vector<std::size_t> rowCells_;
    std::vector<std::size_t> starts_;
    int cols_ = 1;
};

}  // namespace terminal
