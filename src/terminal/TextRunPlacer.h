#pragma once
// The screen's own placing of text, the second of the two writers of a
// screen's cells. libvterm reads all of a program's output and writes the
// cells through the screen's callbacks, a glyph at a time; the placer stands
// between the output and libvterm (every byte that libvterm reads passes
// through it) and places runs of text itself, at a fraction of libvterm's
// cost a character, while libvterm would place them the same way.
//
// What it places itself. Runs of text between sequences: printable ASCII and
// whole, well-formed UTF-8 characters (wide characters and combining marks
// included), while the OutputTracker is sure that libvterm is between
// sequences and that no mode that moves text is on (insert mode, other
// character sets, origin mode, left and right margins, double-width lines).
// Of such a run it places the glyphs that end left of the row's last column,
// all but the run's last glyph; a run that colour changes and another glyph
// follow it, or a carriage return (after colour changes or none), or cursor
// positions (among colour changes or not) and another glyph, it places whole
// (after any of them, nothing combines with the run's last glyph). Runs of
// fewer than 8 bytes it places only when it places on anyway (libvterm is to
// be told a column, or colour changes or a cursor position follow). Colour
// changes of the common forms (SgrPen) between sequences it applies to the
// pen itself, and cursor positions (CUP with numbers or none, that no UTF-8
// follows) it makes itself, held to the screen, the screen told of the move
// (Host::CursorSet): text that follows one is placed where it went. Text
// that follows another control sequence is a run of its own too.
//
// What it leaves to libvterm: everything else, as the program wrote it, in the
// same pieces but where a run was placed or a colour change applied (how
// libvterm reads some sequences depends on its pieces). Among that, of a run:
// marks before its first character (libvterm combines them, or not, with what
// it placed last), the glyphs of a row's last two columns and the one that
// wraps (libvterm's cursor may wait to wrap there), its last glyph (so that
// libvterm can combine it with marks that follow, repeat it, or wrap after
// it) but in the runs placed whole, the rest of it from a character that
// libvterm places otherwise, and runs in which libvterm would combine a mark
// with a character it reads as ASCII (of those only the ASCII part). Glyphs
// placed here are recorded with the screen as libvterm's are
// (Host::TextPlaced: wrap tracking, the glyph to repeat, damage).
//
// How libvterm is told. It never reads the bytes that were placed or applied
// here: before it next reads (Input, and at the end of every Write) it is
// written one sequence that catches it up with
// - the cursor: the column after the glyphs placed (a run placed here never
//   leaves its row), as a column-absolute move, or the cell where cursor
//   positions made here (and glyphs placed after them) left it, as a cursor
//   position; but not when it reads a carriage return first after a column
//   only: that takes its cursor to column 0 from either column (the cursor
//   never waits to wrap after text placed here), and the screen is told of
//   the move instead (Host::CursorSet), which libvterm does not report from
//   column 0;
// - the pen: the pen that colour changes applied here set, but only when what
//   it reads next may draw with or report the pen (anything but plain text,
//   carriage returns and line feeds; libvterm's pen draws nothing itself, as
//   the cells take the screen's). While it reads that setting, its own
//   reports of the pen are passed over (TellingPen): the screen has the pen.
// And libvterm gets every UTF-8 character whole (it shows one that reaches it
// in two pieces as a replacement character): a character that a write cut
// short at its end is held back for the next write, and long input goes to
// it in slices of 4 KiB cut between characters.
//
// Two mendings of libvterm's reading, between sequences: a character that a
// control cuts short reaches it (and the tracker) as U+FFFD, where libvterm
// would show its replacement character after the control, at the next text;
// marks that start a piece of text go to the screen first
// (Host::CombineAtRowEnd), which combines them with the glyph that ends the
// row where the cursor waits after it (libvterm would put them in a cell of
// their own, wrapping first, or over the glyph with autowrap off).
//
// Disabled, it places nothing and applies nothing: libvterm reads all but
// what the two mendings take (read the same way, so that both ways end
// alike). The
// differential fuzz harness (fuzz/terminal_screen.cpp) and the ScreenPlacing
// tests hold a screen that places text to one that does not, cell for cell.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <vterm.h>

#include "terminal/CellWriter.h"
#include "terminal/Cells.h"
#include "terminal/OutputTracker.h"
#include "terminal/SgrPen.h"

namespace terminal {

class TextRunPlacer {
public:
    // What the placer needs of the screen.
    class Host {
    public:
        // libvterm is to read `bytes` of the program's output, through the
        // screen's own handling of the controls it answers or completes
        // (which hands the bytes back to Input).
        virtual void Feed(std::string_view bytes) = 0;
        // The cells of screen row `row`, one a column, or null where the
        // screen has no such row.
        virtual std::vector<CompactCell>* TextRow(int row) = 0;
        // Glyphs were placed on row `row` from column `col` to `end`, the
        // last one at `lastCol`.
        virtual void TextPlaced(int row, int col, int lastCol, int end) = 0;
        // The cursor goes to `pos`: to column 0 of its row, libvterm not told
        // the column after glyphs placed there as it reads a carriage return,
        // or where a cursor position placed here takes it, libvterm told
        // later: what the screen does when libvterm reports a move (which it
        // does not when its cursor was there already).
        virtual void CursorSet(VTermPos pos) = 0;
        // `marks` start a piece of text while the cursor waits at the end
        // of the row after the glyph it put last (in the last column, to
        // wrap or with autowrap off): the screen combines them with that
        // glyph, as xterm does, and answers true; false where it does not
        // (libvterm then reads them).
        virtual bool CombineAtRowEnd(std::u32string_view marks) = 0;

    protected:
        ~Host() = default;
    };

    // Places into the cells through `cells`; `vt` is the screen's libvterm.
    TextRunPlacer(VTerm* vt, Host& host, CellWriter& cells);
    TextRunPlacer(const TextRunPlacer&) = delete;
    TextRunPlacer& operator=(const TextRunPlacer&) = delete;

    // On by default; tests compare both ways.
    void SetEnabled(bool on) { enabled_ = on; }
    // Output of the program: placed here or given to the host to feed to
    // libvterm, which is caught up at the end.
    void Write(std::string_view bytes);
    // libvterm reads `bytes`, caught up first with what it was not told yet.
    void Input(std::string_view bytes);
    // libvterm is reading the pen that the screen already has: its reports
    // of the pen are to be passed over.
    bool TellingPen() const { return tellingPen_; }

private:
    // How much of a run of text PutTextRun placed, and how much of the rest
    // then goes to libvterm before the screen places text again.
    struct PlacedRun {
        std::size_t placed = 0;
        std::size_t toLibvterm = 0;
    };

    // The program's output past the held UTF-8: runs placed, colour changes
    // applied, the rest fed.
    void Place(std::string_view bytes);
    // The same, placing and applying (`kPlacing`: enabled) or not.
    template <bool kPlacing>
    void PlaceRuns(std::string_view bytes);
    // libvterm is caught up before it reads `next`: with the column when it
    // is behind on it (but for a carriage return first, where the screen is
    // told the return instead), and with the pen when it is behind on it and
    // `next` may read or report the pen.
    void CatchUp(std::string_view next) {
        if (columnBehind_ >= 0 && rowBehind_ < 0 && !next.empty() && next.front() == '\r') Return();
        const bool pen = penBehind_ && MayReadPen(next);
        if (columnBehind_ >= 0 || pen) Tell(pen);
    }
    // libvterm is caught up with all it is behind on.
    void CatchUp() {
        if (columnBehind_ >= 0 || penBehind_) Tell(penBehind_);
    }
    static bool MayReadPen(std::string_view bytes);
    // Writes libvterm the column it is behind on, and the pen when `pen`.
    void Tell(bool pen);
    // libvterm, behind on the column, reads a carriage return next: the
    // screen is told the cursor's return in its stead.
    void Return();
    // A cursor position moves the cursor to `to` (0-based), held to the
    // screen: the screen is told, libvterm is behind on it.
    void MoveCursor(VTermPos to);
    // The pen that a colour change applied here gives.
    void SetPen(const SgrPen& pen);
    // Places the glyphs of `text` (printable characters, whole UTF-8 ones, each
    // with the marks that combine with it) from the cursor at `row`, `col` as
    // libvterm would, while they end left of the last column, all but the
    // last one (libvterm places that, so that it can combine it with marks or
    // repeat it) unless `whole` (another glyph follows the text after colour
    // changes, or a carriage return does); libvterm is to be told the new
    // cursor column. What it does not place: marks before the first
    // character, the glyphs at the end of the row and the one that wraps, and
    // from anything else (no text, a character libvterm places otherwise) the
    // rest of the run.
    PlacedRun PutTextRun(std::string_view text, int row, int col, bool whole);

    VTerm* vt_;
    VTermState* state_;
    Host& host_;
    CellWriter& cells_;
    bool enabled_ = true;
    OutputTracker tracker_;
    // The start of a UTF-8 character that the last write cut short, held for
    // the next one.
    std::string heldUtf8_;
    // What libvterm is yet to be told (CatchUp): the cursor column after text
    // placed here or a cursor position (-1: none), the row of a cursor
    // position (-1: none; then a column too) and the pen that colour changes
    // applied here set.
    int columnBehind_ = -1;
    int rowBehind_ = -1;
    bool penBehind_ = false;
    bool moving_ = false;  // a cursor position was made here
    bool tellingPen_ = false;
    std::string catchUp_;  // the bytes that tell it (kept for their capacity)
};

}  // namespace terminal
