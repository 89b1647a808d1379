#include "terminal/TextRunPlacer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/core/Utf8.h"
#include "terminal/CharWidths.h"

namespace terminal {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::size_t kMaxMarks = 5;  // kept with a glyph

// The length of a UTF-8 character from its lead byte (0: no lead byte).
std::size_t LengthOf(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead <= 0xF4 ? 4 : 0;
}

// Whether `b` may follow `lead` as the second byte of a well-formed character.
bool SecondByteFits(unsigned char lead, unsigned char b) {
    if (lead == 0xE0) return b >= 0xA0 && b <= 0xBF;
    if (lead == 0xED) return b >= 0x80 && b <= 0x9F;
    if (lead == 0xF0) return b >= 0x90 && b <= 0xBF;
    if (lead == 0xF4) return b >= 0x80 && b <= 0x8F;
    return b >= 0x80 && b <= 0xBF;
}

// Decodes the character at `p[at]` (`size` bytes in all): its length, or
// the length of the bytes that are no character (at least 1) with
// U+FFFD, or 0 when the bytes end inside a character that may still be whole.
std::size_t Decode(const unsigned char* p, std::size_t at, std::size_t size, char32_t& c) {
    const unsigned char lead = p[at];
    const std::size_t length = LengthOf(lead);
    if (length == 1) {
        c = lead;
        return 1;
    }
    c = kReplacement;
    if (length == 0) return 1;
    std::size_t i = 1;
    for (; i < length; ++i) {
        if (at + i == size) return 0;
        const unsigned char b = p[at + i];
        if (i == 1 ? !SecondByteFits(lead, b) : (b & 0xC0) != 0x80) return i;  // (the bytes so far are one U+FFFD)
    }
    char32_t value = lead & (0x7F >> length);
    for (i = 1; i < length; ++i) value = (value << 6) | (p[at + i] & 0x3F);
    c = value;
    return length;
}

// Decode's common cases inline (a well-formed character of two or three
// bytes), the rest through it; a character that the bytes cut short is
// U+FFFD over them.
inline std::size_t DecodeAt(const unsigned char* p, std::size_t at, std::size_t size, char32_t& c) {
    const unsigned char lead = p[at];
    if (lead >= 0xC2 && lead < 0xE0 && at + 1 < size) {
        const unsigned char b1 = p[at + 1];
        if ((b1 & 0xC0) == 0x80) {
            c = (static_cast<char32_t>(lead & 0x1F) << 6) | (b1 & 0x3F);
            return 2;
        }
    } else if (lead >= 0xE1 && lead < 0xF0 && lead != 0xED && at + 2 < size) {
        const unsigned char b1 = p[at + 1];
        const unsigned char b2 = p[at + 2];
        if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
            c = (static_cast<char32_t>(lead & 0x0F) << 12) | (static_cast<char32_t>(b1 & 0x3F) << 6) | (b2 & 0x3F);
            return 3;
        }
    }
    const std::size_t length = Decode(p, at, size, c);
    return length == 0 ? size - at : length;
}

// The character at `p[at]` (a lead byte from 0x80 up) decoded into `c`,
// `at` moved past it: the cells it takes (1 or 2), or 0 for one that takes
// none, a mark (`mark` set) or what is no glyph (a control encoded in UTF-8,
// what is no character).
inline int DecodeGlyph(const unsigned char* p, std::size_t& at, std::size_t size, char32_t& c, bool& mark) {
    at += DecodeAt(p, at, size, c);
    const CharKind kind = KindOf(c);
    mark = kind == CharKind::Combining;
    return kind == CharKind::Wide ? 2 : kind == CharKind::Narrow ? 1 : 0;
}

// Whether plain ASCII goes on for eight bytes from `p[at]` (a run that
// PutPlain writes faster than a glyph at a time).
inline bool LongAscii(const unsigned char* p, std::size_t at, std::size_t size) {
    if (at + 8 > size) return false;
    std::uint64_t x = 0;
    std::memcpy(&x, p + at, sizeof x);
    return (x & 0x8080808080808080ull) == 0;
}

// How many bytes at the end of `p[0, size)` start a character that the end
// of the write (`writeEnds`) cuts short (0: none, or the write goes on).
std::size_t CutAtEnd(const unsigned char* p, std::size_t size, bool writeEnds) {
    if (!writeEnds || size == 0 || p[size - 1] < 0x80) return 0;
    std::size_t start = size - 1;
    while (start > 0 && size - start < 4 && (p[start] & 0xC0) == 0x80) --start;
    char32_t c = 0;
    return LengthOf(p[start]) > 1 && Decode(p, start, size, c) == 0 ? size - start : 0;
}

}  // namespace

void TextRunPlacer::Wrap(TextCursor& cursor, TextLayout& layout) {
    layout = host_.WrapLine(cursor);
    RowAt(cursor.row).continued = true;
}

void TextRunPlacer::InsertRoom(int row, int col, int count, const TextLayout& layout) {
    // (A shift of the line's cells as the insertion of blanks shifts them:
    // the wide characters it cuts go.)
    const int end = std::min<int>(layout.right, static_cast<int>(RowAt(row).cells.size()));
    if (col + count < end) rows_.Scroll(CellRect{row, row + 1, col, end}, 0, -count);
}

void TextRunPlacer::PutGlyph(char32_t ch, int width, TextCursor& cursor, TextLayout& layout) {
    if (cursor.wrapPending && layout.autowrap) Wrap(cursor, layout);
    int col = cursor.col;
    if (col + width > layout.right) {
        // A wide character past the edge: on the next line, or nowhere (a
        // run of glyphs that ended here is over).
        cells_.EndRun(RowAt(cursor.row).cells, static_cast<std::size_t>(col));
        if (!layout.autowrap || width > layout.right - layout.left) return;
        Wrap(cursor, layout);
        col = cursor.col;
    }
    if (layout.insert) InsertRoom(cursor.row, col, width, layout);
    ScreenRows::Row& row = RowAt(cursor.row);
    cells_.PutGlyph(row.cells, static_cast<std::size_t>(col), ch, {}, width);
    if (width == 2) cells_.EndRun(row.cells, static_cast<std::size_t>(col + 2));
    damage_.Row(cursor.row);
    Advance(cursor,
            col + width >= layout.right ? TextCursor{cursor.row, layout.right - 1, true}
                                        : TextCursor{cursor.row, col + width, false},
            col, width);
}

void TextRunPlacer::Combine(char32_t mark, const TextCursor& cursor) {
    if (!combinable_ || !(cursor == after_) || lastRow_ < 0) return;
    auto& cells = RowAt(lastRow_).cells;
    if (lastCol_ >= static_cast<int>(cells.size())) return;
    CompactCell& cell = cells[static_cast<std::size_t>(lastCol_)];
    if (cell.ch == 0 || cell.ch == CompactCell::kWideTail) return;
    std::u32string marks(cells_.Marks().MarksOf(cell));
    if (marks.size() >= kMaxMarks) return;
    marks.push_back(mark);
    cells_.ReadyPens();  // (the glyph keeps its pen)
    const PenIndex pen = cell.pen;
    const auto col = static_cast<std::size_t>(lastCol_);
    cells_.PutGlyph(cells, col, cell.ch, marks, lastWidth_);
    cells[col].pen = pen;
    if (lastWidth_ == 2 && col + 1 < cells.size()) cells[col + 1].pen = pen;
    damage_.Row(lastRow_);
}

void TextRunPlacer::PutPlainWrapping(const char* p, std::size_t size, TextCursor& cursor, TextLayout& layout) {
    std::size_t done = 0;
    while (done < size) {
        if (cursor.wrapPending) {
            if (!layout.autowrap) {
                // Each character takes the last column's place: the last one stays.
                ScreenRows::Row& row = RowAt(cursor.row);
                cells_.PutPlainCells(row.cells, cursor.col, p + size - 1, 1);
                damage_.Row(cursor.row);
                Remember(cursor.row, cursor.col, 1, cursor);
                return;
            }
            Wrap(cursor, layout);
        }
        const int room = layout.right - cursor.col;
        if (room <= 0) {
            cursor.col = layout.right - 1;
            cursor.wrapPending = true;
            continue;
        }
        const int count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(room), size - done));
        ScreenRows::Row& row = RowAt(cursor.row);
        cells_.PutPlainCells(row.cells, cursor.col, p + done, count);
        damage_.Row(cursor.row);
        done += static_cast<std::size_t>(count);
        const int last = cursor.col + count - 1;
        Advance(cursor,
                count == room ? TextCursor{cursor.row, layout.right - 1, true}
                              : TextCursor{cursor.row, cursor.col + count, false},
                last, 1);
    }
}

void TextRunPlacer::PrintUtf8Run(const unsigned char* p, std::size_t size, TextCursor& cursor, TextLayout& layout,
                                 bool writeEnds) {
    const std::size_t whole = size - CutAtEnd(p, size, writeEnds);
    std::size_t at = 0;
    while (at < whole) {
        if (LongAscii(p, at, whole)) {
            std::size_t end = at + 1;
            while (end < whole && p[end] < 0x80) ++end;
            PutPlain(reinterpret_cast<const char*>(p) + at, end - at, cursor, layout);
            at = end;
            continue;
        }
        at = PutGlyphs(p, at, whole, cursor, layout);
        // (Where the glyphs that went straight into the cells end, after a wide one.)
        if (lastWidth_ == 2) cells_.EndRun(RowAt(cursor.row).cells, static_cast<std::size_t>(cursor.col));
    }
    Hold(p + whole, size - whole);
}

std::size_t TextRunPlacer::PutGlyphs(const unsigned char* p, std::size_t at, std::size_t size, TextCursor& cursor,
                                     TextLayout& layout) {
    // A glyph that goes straight into the line (StraightEnd) is written into
    // the row's cells, the cursor's column kept here; it is stored, with the
    // glyph written last, before anything else reads it (PutGlyph at the
    // edge, a mark, the end).
    std::vector<CompactCell>* cells = &RowAt(cursor.row).cells;
    int col = cursor.col;
    int end = StraightEnd(cursor, layout);
    int lastCol = -1;
    int lastWidth = 1;
    const auto store = [&] {
        if (lastCol < 0) return;
        damage_.Row(cursor.row);
        Advance(cursor, TextCursor{cursor.row, col, cursor.wrapPending}, lastCol, lastWidth);
        lastCol = -1;
    };
    while (at < size) {
        const unsigned char lead = p[at];
        char32_t c = lead;
        int width = 1;
        if (lead < 0x80) {
            if (LongAscii(p, at, size)) break;  // (for PutPlain)
            // A few characters of plain ASCII, at once when they fit.
            std::size_t asciiEnd = at + 1;
            while (asciiEnd < size && p[asciiEnd] < 0x80) ++asciiEnd;
            const int count = static_cast<int>(asciiEnd - at);
            if (col + count < end) {
                cells_.PutPlainCells(*cells, col, reinterpret_cast<const char*>(p) + at, count);
                lastCol = col + count - 1;
                lastWidth = 1;
                col += count;
                at = asciiEnd;
                continue;
            }
            ++at;
        } else if (bool mark = false; (width = DecodeGlyph(p, at, size, c, mark)) == 0) {
            if (mark) {
                store();
                Combine(c, cursor);
            }
            continue;
        }
        if (col + width < end) {
            cells_.PutGlyph(*cells, static_cast<std::size_t>(col), c, {}, width);
            lastCol = col;
            lastWidth = width;
            col += width;
            continue;
        }
        store();
        PutGlyph(c, width, cursor, layout);
        cells = &RowAt(cursor.row).cells;
        col = cursor.col;
        end = StraightEnd(cursor, layout);
    }
    store();
    return at;
}

void TextRunPlacer::PrintGlyphs(std::string_view text, TextCursor& cursor, TextLayout layout, bool writeEnds) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    if (!held_.empty()) {
        // The character the last write cut short, with its other bytes; the
        // rest goes to the printer chosen then.
        std::size_t take = 0;
        while (take < size && held_.size() + take < 4 && (p[take] & 0xC0) == 0x80) ++take;
        held_.append(text.substr(0, take));
        const auto* h = reinterpret_cast<const unsigned char*>(held_.data());
        char32_t c = 0;
        if (Decode(h, 0, held_.size(), c) == 0 && take == size && writeEnds) return;  // still waiting
        const std::string joined = std::move(held_);
        held_.clear();
        ChoosePrinter();
        PutEach(reinterpret_cast<const unsigned char*>(joined.data()), 0, joined.size(), cursor, layout);
        if (take < size) Place(text.substr(take), cursor, layout, writeEnds);
        return;
    }
    const std::size_t whole = size - CutAtEnd(p, size, writeEnds);
    const std::size_t at = PutEach(p, 0, whole, cursor, layout);
    if (at < whole) {
        Place(text.substr(at), cursor, layout, writeEnds);
        return;
    }
    Hold(p + whole, size - whole);
}

std::size_t TextRunPlacer::PutEach(const unsigned char* p, std::size_t at, std::size_t size, TextCursor& cursor,
                                   TextLayout& layout) {
    while (at < size) {
        const unsigned char lead = p[at];
        char32_t c = lead;
        int width = 1;
        if (lead < 0x80) {
            if (printer_ != Printer::Glyphs) break;
            c = charsets_.Map(lead);
            ChoosePrinter();  // (the map may take a single shift)
            ++at;
        } else if (bool mark = false; (width = DecodeGlyph(p, at, size, c, mark)) == 0) {
            if (mark) Combine(c, cursor);
            continue;
        }
        PutGlyph(c, width, cursor, layout);
    }
    return at;
}

void TextRunPlacer::CutShort(TextCursor& cursor, const TextLayout& layout) {
    if (held_.empty()) return;
    held_.clear();
    ChoosePrinter();
    TextLayout now = layout;
    PutGlyph(kReplacement, 1, cursor, now);
}

bool TextRunPlacer::ReadGlyph() {
    const ScreenRows& rows = rows_.Rows();
    if (lastRow_ < 0 || lastRow_ >= static_cast<int>(rows.Size())) return false;
    const auto& cells = rows[static_cast<std::size_t>(lastRow_)].cells;
    if (lastCol_ >= static_cast<int>(cells.size())) return false;
    const CompactCell& glyph = cells[static_cast<std::size_t>(lastCol_)];
    if (glyph.ch == 0 || glyph.ch == CompactCell::kWideTail) return false;
    kept_.ch = glyph.ch;
    kept_.marks.assign(cells_.Marks().MarksOf(glyph));
    return true;
}

void TextRunPlacer::RowsReplaced() {
    repeatable_ = repeatable_ && (lastRow_ < 0 || ReadGlyph());
    lastRow_ = -1;
    combinable_ = false;
}

void TextRunPlacer::Repeat(int count, int limit, TextCursor& cursor, TextLayout layout) {
    if (!repeatable_ || (lastRow_ >= 0 && !ReadGlyph())) return;
    const Glyph glyph = std::move(kept_);
    const int width = lastWidth_;
    count = std::clamp(count, 1, std::max(limit, 1));
    for (int i = 0; i < count; ++i) {
        PutGlyph(glyph.ch, width, cursor, layout);
        for (const char32_t mark : glyph.marks) Combine(mark, cursor);
    }
    Forget();
}

}  // namespace terminal
