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

struct TextCursor;  // (TextRunPlacer.h)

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

    // Both screens made `rows` by `cols`, the cursor of each (for the
    // screen not shown, where its saved cursor stands) moved with its text.
    // The normal screen and the scrollback reflow when the width changes
    // (see WrappedLine): its lines wrapped again at the new width, the
    // cursor on its character. The alternate screen is cut at the new width.
    // Rows come and go at the bottom while blank rows below the text are
    // there to go, then at the top, to the scrollback and back.
    void Resize(int rows, int cols, TextCursor& normalCursor, TextCursor& alternateCursor);

    // Lines dropped from the front of the scrollback since the start.
    std::uint64_t Dropped() const { return dropped_; }

private:
    void PushScrollback(const Row& line);
    // The cells of a row up to its last that shows: blanks at its end that
    // show no background are left out.
    std::size_t KeptLength(const Row& line) const;
    // Scroll's moves of a part of the screen, cell by cell (`rect` held to
    // the screen; kept apart from the moves of whole lines, which output
    // takes at every line feed at the bottom).
    [[gnu::noinline]] void ScrollCells(CellRect rect, int down, int right);
    // Blanks the wide character whose halves lie on both sides of the left
    // edge of column `col`, if one does.
    void CutAt(std::vector<CompactCell>& cells, int col);
    void BlankOut(Row& line, int cols);
    // The rows of a screen cut (or filled with blanks) to `cols` columns.
    static void CutRows(std::vector<Row>& buffer, int cols);
    // The normal screen's rows and the scrollback wrapped again at `cols`.
    void ReflowRows(std::vector<Row>& buffer, int cols, TextCursor& cursor);
    // `rows` rows made of `buffer`'s: rows go from the bottom while blank
    // ones below the text (and the cursor) are there to go, then from the
    // top (to the scrollback when `withScrollback`); rows come from the
    // scrollback at the top, then blank ones at the bottom. The cursor
    // moves with its row.
    void FitRows(std::vector<Row>& buffer, int rows, int cols, bool withScrollback, TextCursor& cursor);

    ScreenRows& lines_;
    ScreenRows& altLines_;
    ScrollbackRing& scrollback_;
    CellWriter& writer_;
    ScreenDamage& damage_;
    bool alternate_ = false;
    std::uint64_t dropped_ = 0;
};

}  // namespace terminal
