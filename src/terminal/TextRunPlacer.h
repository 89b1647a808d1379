#pragma once
// The writing of a program's text into a screen's cells, as xterm writes it:
// runs of text as the ControlScanner finds them, decoded from UTF-8 (a
// character cut short by the end of a write waits for its other bytes; one
// cut short by a control, or bytes that are no UTF-8, show U+FFFD), each
// character mapped through the character sets in GL (Charsets), put at the
// cursor in one cell or two (CharWidths), or as a mark combined with the
// glyph written just before while the cursor has not moved since (a mark
// with none is dropped, as are controls encoded in UTF-8).
//
// The cursor waits at the last column of the line after a glyph written
// there (`wrapPending`): the next glyph wraps to the next line first with
// autowrap on (which then continues the line), and takes the last column's
// place with it off; a wide character that does not fit before the edge
// wraps, or is dropped with autowrap off. Lines end at the right margin
// while the cursor is inside the left and right margins, else at the
// screen's edge (a double-width line at half of it). In insert mode each
// glyph first moves the cells from the cursor to the line's end right.
//
// The glyph written last can be written again (the repeat, CSI b), as text
// would be, until anything but text comes (Forget); a mark combines with it
// while the cursor stays where the glyph left it (colour changes between
// them or not) and its lines did not move. The placer knows the glyph by its
// place while the rows stay; before they are replaced (a resize) it keeps the
// glyph itself, for the repeat, and forgets the place.
//
// Text goes through one of two printers, the one chosen (ChoosePrinter)
// whenever something it depends on changes: a character set designated or
// shifted (or a single shift taken), insert mode set or reset, the bytes of
// a character cut short by a write held or let go. While nothing waits, the
// sets in GL read ASCII as ASCII and insert mode is off, the UTF-8 printer
// writes plain ASCII into the cells a run at a time and other glyphs that fit
// before the line's edge straight into the row's cells, the cursor kept in
// registers meanwhile; else the glyph printer writes a glyph at a time,
// through the character sets and insert mode.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "terminal/CellWriter.h"
#include "terminal/Cells.h"
#include "terminal/Charsets.h"
#include "terminal/ScreenDamage.h"
#include "terminal/ScreenEditor.h"
#include "terminal/ScreenRows.h"
#include "terminal/TerminalModes.h"

namespace terminal {

// A screen's cursor, as text moves it.
struct TextCursor {
    int row = 0;
    int col = 0;
    bool wrapPending = false;  // a glyph was written in the line's last column

    bool operator==(const TextCursor&) const = default;
};

// How the line the cursor is on takes text.
struct TextLayout {
    int left = 0;    // where a wrapped line starts
    int right = 0;   // the line's edge (exclusive)
    bool autowrap = true;
    bool insert = false;
};

class TextRunPlacer {
public:
    // What the placer needs of the screen.
    class Host {
    public:
        // The cursor goes to the start of the next line for text that wraps
        // (a line feed, scrolling at the bottom margin): the line it is on
        // then, with its layout.
        virtual TextLayout WrapLine(TextCursor& cursor) = 0;

    protected:
        ~Host() = default;
    };

    // Text goes into the rows of the screen that `rows` shows, through
    // `cells`, read in `charsets` and the insert mode of `modes`; the rows
    // written are marked in `damage`.
    TextRunPlacer(Host& host, ScreenEditor& rows, ScreenDamage& damage, CellWriter& cells, Charsets& charsets,
                  const TerminalModes& modes)
        : host_(host), rows_(rows), damage_(damage), cells_(cells), charsets_(charsets), modes_(modes) {}
    TextRunPlacer(const TextRunPlacer&) = delete;
    TextRunPlacer& operator=(const TextRunPlacer&) = delete;

    // Writes the text bytes `text` (no controls) at `cursor` with the
    // printer chosen; `writeEnds`: they end the write (a character they cut
    // short waits for the next).
    void Place(std::string_view text, TextCursor& cursor, TextLayout layout, bool writeEnds) {
        if (printer_ == Printer::Utf8) [[likely]] {
            PrintUtf8(text, cursor, layout, writeEnds);
        } else {
            PrintGlyphs(text, cursor, layout, writeEnds);
        }
    }
    // Chooses the printer again: to be called whenever the character sets
    // or insert mode change (the placer's own bytes held it minds itself).
    void ChoosePrinter() {
        printer_ = held_.empty() && charsets_.Plain() && !modes_.Has(Mode::Insert) ? Printer::Utf8 : Printer::Glyphs;
    }
    // A character cut short waits for its other bytes.
    bool Holding() const { return !held_.empty(); }
    // What waits is cut short by a control: U+FFFD in its place.
    void CutShort(TextCursor& cursor, const TextLayout& layout);
    // Writes the glyph written last `count` more times (at most `limit`);
    // nothing when none can be. It cannot be once done.
    void Repeat(int count, int limit, TextCursor& cursor, TextLayout layout);
    // Anything but text came: the glyph written last is not repeated.
    void Forget() { repeatable_ = false; }
    // The lines moved under the glyph written last: no mark combines with it.
    void ForgetGlyph() { combinable_ = false; }
    // The rows are about to be replaced (a resize): the glyph written last
    // is kept for the repeat, and its place forgotten.
    void RowsReplaced();

private:
    // The printers (see the head of this file).
    enum class Printer : std::uint8_t { Utf8, Glyphs };
    static constexpr std::size_t kShortRun = 32;  // (PrintUtf8's inline case)

    // The UTF-8 printer: its common case inline (a few characters of plain
    // ASCII: a word between colour changes, a character at a cursor
    // position), the rest in PrintUtf8Run.
    void PrintUtf8(std::string_view text, TextCursor& cursor, TextLayout& layout, bool writeEnds) {
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        if (text.size() <= kShortRun && ShortAscii(p, text.size())) {
            PutPlain(text.data(), text.size(), cursor, layout);
            return;
        }
        PrintUtf8Run(p, text.size(), cursor, layout, writeEnds);
    }
    void PrintUtf8Run(const unsigned char* p, std::size_t size, TextCursor& cursor, TextLayout& layout,
                      bool writeEnds);
    // The glyph printer.
    void PrintGlyphs(std::string_view text, TextCursor& cursor, TextLayout layout, bool writeEnds);
    // The column before which glyphs go straight into the cursor's line:
    // its edge (the last column is left to the writing that wraps), or,
    // while the cursor waits to wrap, the cursor's own, where none does.
    static int StraightEnd(const TextCursor& cursor, const TextLayout& layout) {
        return cursor.wrapPending ? cursor.col : layout.right;
    }
    // The bytes at `p` (`size` of them) that start a character the end of
    // the write cuts short wait for the next write.
    void Hold(const unsigned char* p, std::size_t size) {
        if (size == 0) return;
        held_.assign(reinterpret_cast<const char*>(p), size);
        ChoosePrinter();
    }
    // Whether the `size` bytes at `p` (1 to kShortRun of them) are all
    // ASCII: read in a few words that may overlap.
    static bool ShortAscii(const unsigned char* p, std::size_t size) {
        const auto load = [p](std::size_t at, auto word) {
            std::memcpy(&word, p + at, sizeof word);
            return static_cast<std::uint64_t>(word);
        };
        std::uint64_t any = 0;
        if (size >= 8) {
            for (std::size_t at = 0; at + 8 < size; at += 8) any |= load(at, std::uint64_t{});
            any |= load(size - 8, std::uint64_t{});
        } else if (size >= 4) {
            any = load(0, std::uint32_t{}) | load(size - 4, std::uint32_t{});
        } else if (size >= 2) {
            any = load(0, std::uint16_t{}) | load(size - 2, std::uint16_t{});
        } else {
            any = p[0];
        }
        return (any & 0x8080808080808080ull) == 0;
    }
    ScreenRows::Row& RowAt(int row) { return rows_.Rows()[static_cast<std::size_t>(row)]; }
    // In insert mode: the cells from `col` to the line's end move right by
    // `count`, for the text written there.
    void InsertRoom(int row, int col, int count, const TextLayout& layout);
    // A glyph: its character, width and marks.
    void PutGlyph(char32_t ch, int width, TextCursor& cursor, TextLayout& layout);
    void Combine(char32_t mark, const TextCursor& cursor);
    // Reads the glyph written last from its place into `kept_`: false when
    // the place holds none (or is gone).
    bool ReadGlyph();
    // Plain ASCII from `p` at the cursor (the UTF-8 printer's): at once
    // when it goes straight into the line, else wrapping at its edge.
    void PutPlain(const char* p, std::size_t size, TextCursor& cursor, TextLayout& layout) {
        if (size >= static_cast<std::size_t>(std::max(StraightEnd(cursor, layout) - cursor.col, 0))) {
            PutPlainWrapping(p, size, cursor, layout);
            return;
        }
        const int count = static_cast<int>(size);
        auto& cells = RowAt(cursor.row).cells;
        if (count == 1) {
            cells_.PutGlyph(cells, static_cast<std::size_t>(cursor.col), static_cast<unsigned char>(p[0]), {}, 1);
        } else {
            cells_.PutPlainCells(cells, cursor.col, p, count);
        }
        damage_.Row(cursor.row);
        Advance(cursor, TextCursor{cursor.row, cursor.col + count, false}, cursor.col + count - 1, 1);
    }
    void PutPlainWrapping(const char* p, std::size_t size, TextCursor& cursor, TextLayout& layout);
    // The glyphs (the UTF-8 printer's) from `p[at]` up to plain ASCII that
    // PutPlain writes, or to `size`: answers where they end.
    std::size_t PutGlyphs(const unsigned char* p, std::size_t at, std::size_t size, TextCursor& cursor,
                          TextLayout& layout);
    // The glyphs from `p[at]` to `size` a glyph at a time (the glyph
    // printer's), up to ASCII that the other printer is chosen for (a single
    // shift taken): answers where they end.
    std::size_t PutEach(const unsigned char* p, std::size_t at, std::size_t size, TextCursor& cursor,
                        TextLayout& layout);
    // The cursor, waiting to wrap, goes on to the next line.
    void Wrap(TextCursor& cursor, TextLayout& layout);
    // The cursor goes to `after`, past the glyph written last at `col`, of
    // `width`, which is remembered. The new cursor is made whole in
    // registers and stored at once: a cursor read back from memory just
    // after one of its fields was stored waits for that store.
    void Advance(TextCursor& cursor, TextCursor after, int col, int width) {
        cursor = after;
        Remember(after.row, col, width, after);
    }
    void Remember(int row, int col, int width, const TextCursor& cursor) {
        lastRow_ = row;
        lastCol_ = col;
        lastWidth_ = width;
        after_ = cursor;
        combinable_ = repeatable_ = true;
    }

    Host& host_;
    ScreenEditor& rows_;
    ScreenDamage& damage_;
    CellWriter& cells_;
    Charsets& charsets_;
    const TerminalModes& modes_;
    Printer printer_ = Printer::Utf8;  // (as at the start: nothing held, ASCII, no insert mode)
    std::string held_;  // the start of a character that a write cut short
    // The glyph written last: where (-1: the place is gone, the glyph is in
    // `kept_`), its width, and the cursor after it.
    int lastRow_ = -1;
    int lastCol_ = 0;
    int lastWidth_ = 1;
    TextCursor after_;
    bool combinable_ = false;  // a mark now combines with it
    bool repeatable_ = false;  // the repeat writes it
    // The glyph the repeat writes: its character and marks.
    struct Glyph {
        char32_t ch = 0;
        std::u32string marks;
    };
    Glyph kept_;
};

}  // namespace terminal
