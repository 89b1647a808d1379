#pragma once
// The cells of a screen's two sets of rows (the normal and the alternate
// screen) edited as a terminal edits them: rectangles scrolled by rows or
// columns (a scroll of whole lines moves rows, not cells), erased in the
// pen's colours, and both screens resized. As in xterm, a wide character
// that an edit cuts through (an edge of the rectangle, or the columns a
// shift moves its halves apart at) becomes blanks, both halves of it. Lines that scroll off the top of
// the normal screen go to the bounded scrollback, kept without the blank
// cells at their end; a resize moves lines to the scrollback and back.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "terminal/CellWriter.h"
#include "terminal/ScreenDamage.h"
#include "terminal/ScreenRows.h"
#include "terminal/Scrollback.h"

namespace terminal {

// Rows [top, bottom) and columns [left, right) of a screen.
struct CellRect {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};

class ScreenEditor {
public:
    using Row = ScreenRows::Row;

    // The rows it changes are marked in `damage`.
    ScreenEditor(ScreenRows& lines, ScreenRows& altLines, ScrollbackRing& scrollback, CellWriter& writer,
                 ScreenDamage& damage)
        : lines_(lines), altLines_(altLines), scrollback_(scrollback), writer_(writer), damage_(damage) {}

    // The rows of the screen shown.
    ScreenRows& Rows() { return alternate_ ? altLines_ : lines_; }
    const ScreenRows& Rows() const { return alternate_ ? altLines_ : lines_; }
    bool Alternate() const { return alternate_; }
    // Shows the alternate screen (`on`) or the normal one; `clear`: the
    // alternate screen is blanked first.
    void ShowAlternate(bool on, bool clear, int cols);

    // Moves the cells of `rect` up by `down` rows (down when negative) and
    // left by `right` columns (right when negative); the cells they leave
    // are blanked. Whole lines that go off the top of the normal screen go
    // to the scrollback.
    void Scroll(CellRect rect, int down, int right);
    // Blanks the cells of `rect`; a whole line erased no longer continues
    // the one above.
    void Erase(CellRect rect);
    // A line of `cols` blank cells in the pen's colours.
    Row BlankLine(int cols);

    // Both screens made `rows` by `cols`; `cursorRow` (on the screen shown)
    // moves with the lines that go to the scrollback and come back: answers
    // how far.
    int Resize(int rows, int cols, int cursorRow);

    // Lines dropped from the front of the scrollback since the start.
    std::uint64_t Dropped() const { return dropped_; }

private:
    void PushScrollback(const Row& line);
    // Scroll's moves of a part of the screen, cell by cell (`rect` held to
    // the screen; kept apart from the moves of whole lines, which output
    // takes at every line feed at the bottom).
    [[gnu::noinline]] void ScrollCells(CellRect rect, int down, int right);
    // Blanks the wide character whose halves lie on both sides of the left
    // edge of column `col`, if one does.
    void CutAt(std::vector<CompactCell>& cells, int col);
    void BlankOut(Row& line, int cols);
    void ResizeRows(std::vector<Row>& buffer, int rows, int cols, bool withScrollback, int cursorRow, int* delta);

    ScreenRows& lines_;
    ScreenRows& altLines_;
    ScrollbackRing& scrollback_;
    CellWriter& writer_;
    ScreenDamage& damage_;
    bool alternate_ = false;
    std::uint64_t dropped_ = 0;
};

}  // namespace terminal
