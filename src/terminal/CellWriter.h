#pragma once
// The writing of a screen's cells: glyphs, plain characters and blanks put
// as xterm places them, with the pen table and the mark table that the cells
// index and the pen that the next glyph takes. The screen's writers write
// through it: the text-run placer (TextRunPlacer) glyphs and runs, the
// screen's editor (ScreenEditor) blanks.
//
// The pen is the one select graphic rendition sets (SgrPen); its index in the
// table, and that of the blank that erasing leaves, are looked up when a
// glyph or a blank needs them. The tables are compacted when they outgrow
// their limits (the pens or mark sequences no cell uses dropped, the cells of
// both screens and of the scrollback renumbered), so a program that sets ever
// new colours cannot make them grow without bound.
//
// The hyperlink that a program sets (OSC 8) is part of the pen of the glyphs
// written while it is set, and is kept in the link table (LinkTable); a
// select graphic rendition leaves it. When the table reaches its limit the
// links that no pen of a cell names go (with the lines that held them).

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "terminal/Cells.h"
#include "terminal/ScreenRows.h"
#include "terminal/Scrollback.h"
#include "terminal/SgrPen.h"

namespace terminal {

class CellWriter {
public:
    static constexpr std::size_t kDefaultPenLimit = 65536;
    static constexpr std::size_t kDefaultMarksLimit = 4096;
    static constexpr std::size_t kDefaultLinkLimit = 256;

    // The cells that compacting a table renumbers: both screens' and the
    // scrollback's.
    CellWriter(ScreenRows& lines, ScreenRows& altLines, ScrollbackRing& scrollback);

    // The pen of the next glyph.
    const SgrPen& CurrentPen() const { return pen_; }
    void SetCurrentPen(const SgrPen& pen) {
        pen_ = pen;
        pen_.link = link_;
        PenChanged();
    }
    // Applies the select graphic rendition `sgr` to the pen; the pen's place
    // in the table is fetched into the processor's caches meanwhile, for the
    // glyphs that follow (a table of many 24-bit colours lies past the
    // nearest caches).
    void ApplyRendition(const Control& sgr) {
        // Applied in place: a copy applied field by field and then copied
        // whole would be read back in whole words just after its fields were
        // written, and the load would wait for the stores.
        const SgrPen before = pen_;
        pen_.Apply(sgr);
        if (pen_ == before) return;
        PenChanged();
        pens_.Prefetch(penKey_);
    }
    // The hyperlink of the glyphs written from now on (see LinkTable::Add;
    // an empty URI, or one the table does not take, ends it).
    void SetLink(std::string_view uri, std::string_view id);
    const LinkTable& Links() const { return links_; }
    // The table's size at which the links no cell uses are dropped.
    void SetLinkLimit(std::size_t limit) { linkLimit_ = std::clamp<std::size_t>(limit, 2, LinkTable::kMaxLinks); }

    const Pen& PenAt(PenIndex index) const { return pens_.At(index); }
    std::size_t PenCount() const { return pens_.Size(); }
    // Whether the cell's text is concealed (SGR 8), and whether any pen ever
    // concealed text.
    bool Concealed(const CompactCell& cell) const { return AnyConcealed() && pens_.At(cell.pen).attrs.conceal; }
    bool AnyConcealed() const { return pens_.AnyConcealed(); }
    // The pen table's size at which unused pens are dropped (at least 2).
    void SetPenLimit(std::size_t limit);
    const MarkTable& Marks() const { return marks_; }

    // The blank that erasing leaves: the pen's colours and its reverse flag.
    CompactCell BlankCell() {
        if (blankDirty_) RefreshBlankPen();
        CompactCell cell;
        cell.pen = blankPen_;
        return cell;
    }
    // Looks the pens of the next glyph and of the blank up now, which may
    // compact the pen table: the writes that follow with the same pen then
    // renumber no cell (for code that holds cells outside the screens or a
    // cell's pen meanwhile).
    void ReadyPens() { RefreshPens(); }
    // Blanks cells [from, to).
    void Blank(std::vector<CompactCell>& cells, std::size_t from, std::size_t to);

    // Puts a glyph of `width` cells at `at`: over half of a wide character,
    // its other half is blanked.
    void PutGlyph(std::vector<CompactCell>& cells, std::size_t at, char32_t ch, std::u32string_view marks,
                  int width) {
        CompactCell& target = cells[at];
        if (marks.empty() && target.ch != CompactCell::kWideTail) {
            // The common cases: a character without marks over a single-width
            // cell, or a wide one over anything but the right half of one
            // (which blanks nothing: see BlankOtherHalf; a wide one over the
            // left half of another leaves that one's right half to EndRun).
            if (width == 1 && target.width == 1) {
                target.ch = ch;
                target.combining = 0;
                target.pen = GlyphPen();
                return;
            }
            if (width == 2) {
                const PenIndex pen = GlyphPen();
                target = WideHead(ch, pen);
                if (at + 1 < cells.size()) cells[at + 1] = WideTail(pen);
                return;
            }
        }
        PutMarkedGlyph(cells, at, ch, marks, width);
    }
    // Glyphs were put up to `end`: the right half of a wide character there
    // whose left half one of them took (a wide glyph over the left half of
    // another) is blanked. (Only there: a glyph put at a right half left
    // alone writes over it.)
    void EndRun(std::vector<CompactCell>& cells, std::size_t end) {
        if (end < cells.size() && cells[end].ch == CompactCell::kWideTail && cells[end - 1].width != 2) {
            cells[end] = BlankCell();
        }
    }
    // Puts `count` plain characters (printable ASCII, no marks) from `col`.
    void PutPlainCells(std::vector<CompactCell>& cells, int col, const char* text, int count) {
        CompactCell cell;  // single width, no combining character
        cell.pen = GlyphPen();
        CellWords words(cell);
        for (int i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(col + i);
            CompactCell& target = cells[at];
            if (target.width != 1 || target.ch == CompactCell::kWideTail) [[unlikely]] {
                // Over half of a wide character.
                RefreshPens();
                cell.pen = penIndex_;
                words = CellWords(cell);
                BlankOtherHalf(cells, at, 1);
            }
            words.StoreAt(&target, static_cast<unsigned char>(text[i]));
        }
    }

private:
    // The pen changed: its key anew, and the glyphs' and the blank's pens to
    // be looked up.
    void PenChanged() {
        penKey_ = PenTable::KeyOf(pen_.ToPen());
        penDirty_ = blankDirty_ = true;
    }
    // The cells of a wide character without marks: its left half, and its right.
    static CompactCell WideHead(char32_t ch, PenIndex pen) {
        CompactCell cell;
        cell.ch = ch;
        cell.pen = pen;
        cell.width = 2;
        return cell;
    }
    static CompactCell WideTail(PenIndex pen) {
        CompactCell tail;
        tail.ch = CompactCell::kWideTail;
        tail.pen = pen;
        tail.width = 0;
        return tail;
    }
    // PutGlyph past its common cases: marks, or over half of a wide character.
    void PutMarkedGlyph(std::vector<CompactCell>& cells, std::size_t at, char32_t ch, std::u32string_view marks,
                        int width);
    // Blanks the other half of each wide character that a glyph of `width`
    // put at `at` writes over half of (one it starts on, one it ends on).
    void BlankOtherHalf(std::vector<CompactCell>& cells, std::size_t at, int width);

    // The pen of the next glyph in the table. Interning it may compact the
    // table, which leaves the blank's index to be looked up again.
    PenIndex GlyphPen() {
        if (penDirty_) RefreshGlyphPen();
        return penIndex_;
    }
    // Both at once, for code that writes glyphs and blanks together: neither
    // index goes stale while the other is looked up.
    void RefreshPens();
    void RefreshGlyphPen();
    void RefreshBlankPen();
    Pen BlankPen() const;
    PenIndex InternPen(const Pen& pen) { return InternPen(pen, PenTable::KeyOf(pen)); }
    PenIndex InternPen(const Pen& pen, std::uint64_t key);
    void CompactPens();
    // What a new cell's `combining` holds for `marks`; the mark table drops
    // the sequences no cell uses when it outgrows its limit.
    char32_t InternMarks(std::u32string_view marks);
    void CompactMarks();
    // Drops the links that no pen of a cell names (the unused pens first).
    void CompactLinks();

    ScreenRows& lines_;
    ScreenRows& altLines_;
    ScrollbackRing& scrollback_;

    PenTable pens_;
    std::size_t penLimit_ = kDefaultPenLimit;
    SgrPen pen_;  // the attributes and colours of the next glyph
    std::uint64_t penKey_ = PenTable::KeyOf(Pen{});  // pen_'s key in the table
    bool penDirty_ = true;    // penIndex_ is to be looked up
    bool blankDirty_ = true;  // blankPen_ is to be looked up
    PenIndex penIndex_ = PenTable::kDefault;  // pen_ in the table
    PenIndex blankPen_ = PenTable::kDefault;  // what erasing leaves with pen_
    // blankPen_'s key (its colours and reverse flag), so that a pen changed
    // and back, or in what erasing does not keep, looks nothing up again.
    std::optional<std::uint64_t> blankKey_;

    MarkTable marks_;
    std::size_t marksLimit_ = kDefaultMarksLimit;

    LinkTable links_;
    std::size_t linkLimit_ = kDefaultLinkLimit;
    std::size_t linksSet_ = 0;  // links set since the table was last compacted
    LinkId link_ = LinkTable::kNone;  // the hyperlink of the next glyph
};

}  // namespace terminal
