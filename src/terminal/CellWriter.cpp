#include "terminal/CellWriter.h"

#include <algorithm>
#include <functional>

namespace terminal {

CellWriter::CellWriter(ScreenRows& lines, ScreenRows& altLines, ScrollbackRing& scrollback)
    : lines_(lines), altLines_(altLines), scrollback_(scrollback) {}

void CellWriter::SetPenLimit(std::size_t limit) { penLimit_ = std::max<std::size_t>(limit, 2); }

void CellWriter::Blank(std::vector<CompactCell>& cells, std::size_t from, std::size_t to) {
    if (from < to) CellWords(BlankCell()).FillAt(cells.data() + from, to - from);
}

void CellWriter::PutMarkedGlyph(std::vector<CompactCell>& cells, std::size_t at, char32_t ch,
                                std::u32string_view marks, int width) {
    RefreshPens();
    const PenIndex pen = penIndex_;
    BlankOtherHalf(cells, at, width);

    CompactCell cell;
    cell.ch = ch;
    cell.pen = pen;
    cell.combining = InternMarks(marks);
    cell.width = static_cast<std::uint32_t>(width);
    cells[at] = cell;
    if (width == 2 && at + 1 < cells.size()) cells[at + 1] = WideTail(pen);
}

void CellWriter::BlankOtherHalf(std::vector<CompactCell>& cells, std::size_t at, int width) {
    // Only its own other half: a half that an earlier write left alone
    // blanks nothing.
    if (cells[at].ch == CompactCell::kWideTail && at > 0 && cells[at - 1].width == 2) cells[at - 1] = BlankCell();
    const std::size_t last = at + static_cast<std::size_t>(width) - 1;
    if (last + 1 < cells.size() && cells[last].width == 2 && cells[last + 1].ch == CompactCell::kWideTail) {
        cells[last + 1] = BlankCell();
    }
}

PenIndex CellWriter::InternPen(const Pen& pen, std::uint64_t key) {
    if (pens_.Size() < penLimit_) return pens_.Intern(pen, key);
    if (const auto found = pens_.Find(pen, key)) return *found;
    // Full: unused pens go. Still full of pens in use: allow the table to
    // grow, twice the pens in use before the next compaction.
    CompactPens();
    penLimit_ = std::max(penLimit_, std::min(pens_.Size() * 2, PenTable::kMaxPens));
    if (pens_.Size() >= PenTable::kMaxPens) return PenTable::kDefault;
    return pens_.Intern(pen);
}

void CellWriter::CompactPens() {
    using Row = ScreenRows::Row;
    std::vector<bool> used(pens_.Size(), false);
    const auto mark = [&](const std::vector<Row>& buffer) {
        for (const Row& row : buffer) {
            for (const CompactCell& cell : row.cells) used[cell.pen] = true;
        }
    };
    mark(lines_.Slots());
    mark(altLines_.Slots());
    scrollback_.MarkPens(used);
    const std::vector<PenIndex> remap = pens_.Compact(used);
    const auto apply = [&](std::vector<Row>& buffer) {
        for (Row& row : buffer) {
            for (CompactCell& cell : row.cells) cell.pen = remap[cell.pen];
        }
    };
    apply(lines_.Slots());
    apply(altLines_.Slots());
    scrollback_.RemapPens(remap);
    penDirty_ = blankDirty_ = true;  // both indexes may have moved or gone
    blankKey_.reset();
}

Pen CellWriter::BlankPen() const {
    Pen blank;
    blank.fg = pen_.fg;
    blank.bg = pen_.bg;
    blank.attrs.reverse = pen_.attrs.reverse;
    return blank;
}

void CellWriter::RefreshGlyphPen() {
    penIndex_ = InternPen(pen_.ToPen(), penKey_);
    penDirty_ = false;
}

void CellWriter::RefreshBlankPen() {
    const std::uint64_t key = PenTable::BlankKeyOf(penKey_);
    if (blankKey_ != key) {
        blankPen_ = InternPen(BlankPen(), key);
        blankKey_ = key;
    }
    blankDirty_ = false;
}

void CellWriter::RefreshPens() {
    if (!penDirty_ && !blankDirty_) return;
    // Interning one may compact the table: intern both, then look both up
    // (the table may then outgrow its limit by a pen or two).
    RefreshGlyphPen();
    RefreshBlankPen();
    if (penDirty_) {
        penIndex_ = pens_.Intern(pen_.ToPen());
        blankPen_ = pens_.Intern(BlankPen());
        penDirty_ = blankDirty_ = false;
    }
}

char32_t CellWriter::InternMarks(std::u32string_view marks) {
    if (marks.size() > 1 && marks_.Size() >= marksLimit_) {
        CompactMarks();
        // Still full of sequences in use: allow the table to grow, twice the
        // sequences in use before the next compaction.
        marksLimit_ = std::max(marksLimit_, marks_.Size() * 2);
    }
    return marks_.Intern(marks);
}

void CellWriter::SetLink(std::string_view uri, std::string_view id) {
    if (uri.empty()) {
        links_.End();
        link_ = LinkTable::kNone;
    } else {
        // Full: the links no cell uses go, at most once for every half
        // table's links set (a full table of links in use is not searched
        // at every link).
        if ((links_.Size() >= linkLimit_ || !links_.Fits(uri, id)) && linksSet_ >= links_.Size() / 2) {
            CompactLinks();
            linkLimit_ = std::min(std::max(linkLimit_, links_.Size() * 2), LinkTable::kMaxLinks);
            linksSet_ = 0;
        }
        ++linksSet_;
        link_ = links_.Add(uri, id).value_or(LinkTable::kNone);
        if (link_ == LinkTable::kNone) links_.End();
    }
    if (pen_.link == link_) return;
    pen_.link = link_;
    penDirty_ = true;
}

void CellWriter::CompactLinks() {
    CompactPens();
    std::vector<bool> used(links_.Size(), false);
    for (std::size_t i = 0; i < pens_.Size(); ++i) used[pens_.At(static_cast<PenIndex>(i)).link] = true;
    const std::vector<LinkId> remap = links_.Compact(used);
    pens_.RemapLinks(remap);
    link_ = pen_.link = LinkTable::kNone;  // (set anew by the caller)
    penDirty_ = blankDirty_ = true;
}

void CellWriter::CompactMarks() {
    using Row = ScreenRows::Row;
    std::vector<bool> used(marks_.Size(), false);
    const auto mark = [&](const CompactCell& cell) {
        if (MarkTable::IsRef(cell.combining)) used[MarkTable::IndexOf(cell.combining)] = true;
    };
    const auto apply = [&](std::vector<Row>& buffer, const std::function<void(CompactCell&)>& visit) {
        for (Row& row : buffer) {
            for (CompactCell& cell : row.cells) visit(cell);
        }
    };
    apply(lines_.Slots(), mark);
    apply(altLines_.Slots(), mark);
    scrollback_.VisitUnpackedCells(mark);
    const std::vector<char32_t> remap = marks_.Compact(used);
    const auto renumber = [&](CompactCell& cell) {
        if (MarkTable::IsRef(cell.combining)) cell.combining = remap[MarkTable::IndexOf(cell.combining)];
    };
    apply(lines_.Slots(), renumber);
    apply(altLines_.Slots(), renumber);
    scrollback_.VisitUnpackedCells(renumber);
}

}  // namespace terminal
