#include "terminal/TextRunPlacer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "terminal/CharWidths.h"

namespace terminal {

namespace {

// The end of `bytes` without a UTF-8 character that `next` (the byte that
// follows; 0: none yet) would not complete: before its lead byte when the
// last bytes are the start of one.
std::size_t WholeUtf8End(std::string_view bytes, char next = 0) {
    const auto continuation = [](unsigned char b) { return b >= 0x80 && b <= 0xBF; };
    if (next != 0 && !continuation(static_cast<unsigned char>(next))) return bytes.size();
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto b = static_cast<unsigned char>(bytes[size - back]);
        if (continuation(b)) continue;
        const std::size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        return length > back ? size - back : size;
    }
    return size;
}

// The character of the well-formed UTF-8 sequence at `at` in `p` (shortest
// form, within `size`) and its length, or a length of 0. (Inlined: text is
// decoded a character at a time.)
[[gnu::always_inline]] inline std::size_t DecodeUtf8(const unsigned char* p, std::size_t at, std::size_t size,
                                                     char32_t& c) {
    const unsigned char lead = p[at];
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    const auto continues = [&](std::size_t i) { return (p[at + i] & 0xC0) == 0x80; };
    const auto bits = [&](std::size_t i) { return static_cast<char32_t>(p[at + i] & 0x3F); };
    if (lead < 0xC2) return 0;  // a continuation byte, or the lead of an overlong form
    if (lead < 0xE0) {
        if (at + 2 > size || !continues(1)) return 0;
        c = (static_cast<char32_t>(lead & 0x1F) << 6) | bits(1);
        return 2;
    }
    if (lead < 0xF0) {
        if (at + 3 > size || !continues(1) || !continues(2)) return 0;
        c = (static_cast<char32_t>(lead & 0x0F) << 12) | (bits(1) << 6) | bits(2);
        return c >= 0x800 ? 3 : 0;
    }
    if (lead > 0xF4 || at + 4 > size || !continues(1) || !continues(2) || !continues(3)) return 0;
    c = (static_cast<char32_t>(lead & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
    return c >= 0x10000 ? 4 : 0;
}

// A character read from UTF-8 with its kind; a length of 0 where the bytes
// are no well-formed character.
struct TextChar {
    char32_t ch = 0;
    std::size_t length = 0;
    CharKind kind = CharKind::Other;
};

TextChar ReadChar(const unsigned char* p, std::size_t at, std::size_t size) {
    TextChar c;
    c.length = DecodeUtf8(p, at, size, c.ch);
    if (c.length != 0) c.kind = KindOf(c.ch);
    return c;
}

// A glyph of a run of text: a character and the marks that combine with it.
struct Glyph {
    static constexpr std::size_t kMaxMarks = VTERM_MAX_CHARS_PER_CELL - 1;  // libvterm drops those after

    CharKind kind = CharKind::Other;  // the character's kind
    char32_t ch = 0;
    std::array<char32_t, kMaxMarks> marks;  // the first markCount of them
    std::size_t markCount = 0;

    int Width() const { return kind == CharKind::Wide ? 2 : 1; }
    std::u32string_view Marks() const { return {marks.data(), markCount}; }
};

// Reads the glyphs of the text `p[0, size)`. Finding where a glyph's marks
// end reads the character after them: it is kept for the glyph that it
// starts, so that text read glyph after glyph is decoded once.
class GlyphReader {
public:
    GlyphReader(const unsigned char* p, std::size_t size) : p_(p), size_(size) {}

    // Reads the glyph at `at`: its character and the marks that follow it.
    // Answers the offset after it, or `at` when the bytes there are no
    // character. A mark with no character before it is a glyph of its own
    // (kind Combining, its marks the ones that follow).
    std::size_t Read(std::size_t at, Glyph& glyph) {
        glyph.markCount = 0;
        if (p_[at] < 0x80 && (at + 1 == size_ || p_[at + 1] < 0x80)) {  // a plain character with no mark after it
            glyph.ch = p_[at];
            glyph.kind = CharKind::Narrow;
            return at + 1;
        }
        const TextChar c = at == aheadAt_ ? ahead_ : ReadChar(p_, at, size_);
        if (c.length == 0 || c.kind == CharKind::Other) return at;
        glyph.ch = c.ch;
        glyph.kind = c.kind;
        std::size_t next = at + c.length;
        while (next < size_ && p_[next] >= 0x80) {
            const TextChar mark = ReadChar(p_, next, size_);
            if (mark.length == 0 || mark.kind != CharKind::Combining) {
                aheadAt_ = next;
                ahead_ = mark;
                break;
            }
            if (glyph.markCount < Glyph::kMaxMarks) glyph.marks[glyph.markCount++] = mark.ch;
            next += mark.length;
        }
        return next;
    }

private:
    const unsigned char* p_;
    std::size_t size_;
    std::size_t aheadAt_ = std::string_view::npos;  // where `ahead_` starts
    TextChar ahead_;
};

// The glyph at `at` alone (see GlyphReader::Read).
std::size_t ReadGlyph(const unsigned char* p, std::size_t at, std::size_t size, Glyph& glyph) {
    return GlyphReader(p, size).Read(at, glyph);
}

// What a run of text with bytes of 0x80 or more, [at, end), holds that
// libvterm would not read as xterm does: the start of a character that the
// byte at `end` (a control) cuts short, and the marks that start it.
struct RunMending {
    std::size_t cutFrom = std::string_view::npos;
    std::size_t marksEnd = 0;  // past the marks that start the run; 0: none
    std::array<char32_t, Glyph::kMaxMarks + 1> marks{};  // the first markCount of them
    std::size_t markCount = 0;

    std::u32string_view Marks() const { return {marks.data(), markCount}; }
};

// (Out of line: rare, and the run loop stays small.)
[[gnu::noinline]] RunMending MendingOf(std::string_view bytes, std::size_t at, std::size_t end) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    RunMending mending;
    if (end < bytes.size() && p[end] < 0x20) {
        const std::size_t whole = at + WholeUtf8End(bytes.substr(at, end - at));
        if (whole < end) mending.cutFrom = whole;
    }
    Glyph glyph;
    if (p[at] >= 0x80) {
        const std::size_t after = ReadGlyph(p, at, end, glyph);
        if (after > at && glyph.kind == CharKind::Combining) {
            mending.marksEnd = after;
            mending.marks[0] = glyph.ch;
            std::copy_n(glyph.marks.begin(), glyph.markCount, mending.marks.begin() + 1);
            mending.markCount = glyph.markCount + 1;
        }
    }
    return mending;
}

// Hands `take` the bytes, with U+FFFD in place of those in [cutFrom, cutTo).
template <class Take>
[[gnu::noinline]] void PassCutShort(std::string_view bytes, std::size_t cutFrom, std::size_t cutTo, Take&& take) {
    if (cutFrom > 0) take(bytes.substr(0, cutFrom));
    take(std::string_view("\xef\xbf\xbd"));
    if (cutTo < bytes.size()) take(bytes.substr(cutTo));
}

// Hands `take` the bytes [done, to) of `bytes` that it has not had yet, with
// U+FFFD in place of a character cut short in [cutFrom, cutTo).
template <class Take>
void PassTo(std::string_view bytes, std::size_t& done, std::size_t to, std::size_t cutFrom, std::size_t cutTo,
            Take&& take) {
    if (done < to) {
        if (cutFrom < to && cutFrom >= done) [[unlikely]] {
            PassCutShort(bytes.substr(done, to - done), cutFrom - done, cutTo - done, take);
        } else {
            take(bytes.substr(done, to - done));
        }
    }
    done = to;
}

bool IsTextByte(unsigned char b) { return (b >= 0x20 && b <= 0x7E) || b >= 0x80; }

// The end of the printable ASCII from `at` in `p[0, size)`: the first byte
// from `at` that is none, or `size`. Looks at eight bytes at a time.
std::size_t PrintableAsciiEnd(const unsigned char* p, std::size_t at, std::size_t size) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = kOnes * 0x80;
    while (at + 8 <= size) {
        std::uint64_t x = 0;
        std::memcpy(&x, p + at, sizeof x);
        const std::uint64_t below = (x - kOnes * 0x20) & ~x & kHigh;  // a byte below 0x20
        const std::uint64_t above = ((x + kOnes) | x) & kHigh;       // a byte above 0x7E
        // (A byte that is none may mark the bytes after it too, never one before.)
        if (const std::uint64_t none = below | above; none != 0) {
            if constexpr (std::endian::native == std::endian::little) return at + std::countr_zero(none) / 8;
            break;
        }
        at += 8;
    }
    while (at < size && p[at] >= 0x20 && p[at] <= 0x7E) ++at;
    return at;
}

// The end of the bytes of 0x80 and above from `at` in `p[0, size)`: the first
// byte from `at` below 0x80, or `size`. Looks at eight bytes at a time.
std::size_t HighBytesEnd(const unsigned char* p, std::size_t at, std::size_t size) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    while (at + 8 <= size) {
        std::uint64_t x = 0;
        std::memcpy(&x, p + at, sizeof x);
        if (const std::uint64_t low = ~x & kHigh; low != 0) {
            if constexpr (std::endian::native == std::endian::little) return at + std::countr_zero(low) / 8;
            break;
        }
        at += 8;
    }
    while (at < size && p[at] >= 0x80) ++at;
    return at;
}

// Where text may start after the escape at `at` in `p[0, size)`: after a
// control sequence whole in them (its parameters and intermediates are no
// text) that plain ASCII or no text follows, else after the escape. (A run
// that then starts with UTF-8 starts where it did before: marks there are
// read as they were.)
std::size_t EscapeTextEnd(const unsigned char* p, std::size_t at, std::size_t size) {
    if (at + 2 >= size || p[at + 1] != '[') return at + 1;
    std::size_t end = at + 2;
    while (end < size && p[end] >= 0x30 && p[end] <= 0x3F) ++end;
    while (end < size && p[end] >= 0x20 && p[end] <= 0x2F) ++end;
    if (end == size || p[end] < 0x40 || p[end] > 0x7E) return at + 1;
    return end + 1 < size && p[end + 1] >= 0x80 ? at + 1 : end + 1;
}

// A cursor position read at `at`: its length and the cell it names.
struct CursorPosition {
    std::size_t at = std::string_view::npos;
    std::size_t length = 0;
    VTermPos to{0, 0};
};

// The length of the cursor position (CUP: ESC [ row ; column H, each a
// number of at most four digits or missing) at `at` in `p[0, size)` that no
// UTF-8 follows (see EscapeTextEnd), with the 0-based cell it names in `to`
// (not yet held to the screen); else 0.
std::size_t CursorPositionLength(const unsigned char* p, std::size_t at, std::size_t size, VTermPos& to) {
    if (at + 2 >= size || p[at + 1] != '[') return 0;
    std::size_t end = at + 2;
    // A number of at most four digits from `end` (0 when none).
    const auto number = [&] {
        int value = 0;
        for (const std::size_t last = std::min(size, end + 4); end < last;) {
            const unsigned digit = p[end] - unsigned{'0'};
            if (digit > 9) break;
            value = value * 10 + static_cast<int>(digit);
            ++end;
        }
        return value;
    };
    const int row = number();
    int col = 0;
    if (end < size && p[end] == ';') {
        ++end;
        col = number();
    }
    if (end >= size || p[end] != 'H' || (end + 1 < size && p[end + 1] >= 0x80)) return 0;
    to.row = std::max(row, 1) - 1;
    to.col = std::max(col, 1) - 1;
    return end + 1 - at;
}

// A run of text bytes (printable ASCII, and bytes of 0x80 and above that may
// be UTF-8): where it ends, and how far the screen may place it.
struct TextRun {
    std::size_t end = 0;
    std::size_t limit = 0;
    bool high = false;  // it holds bytes of 0x80 or more
};

// The run of text at `at`. libvterm reads a run's first bytes up to its first
// byte of 0x80 or more as ASCII, the rest as UTF-8. A mark after a plain
// character in the UTF-8 part combines with it even in the last column, but
// not when libvterm reads that character as ASCII, at the start of a piece
// the screen gives it: in such a run the screen places only the ASCII part.
// (Read as stretches of printable ASCII and of bytes of 0x80 and above; a
// mark after a plain character starts a stretch of the latter.)
[[gnu::always_inline]] inline TextRun ScanTextRun(const unsigned char* p, std::size_t at, std::size_t size) {
    TextRun run;
    std::size_t firstHigh = size;
    bool markAfterPlain = false;
    std::size_t end = PrintableAsciiEnd(p, at, size);
    while (end < size && p[end] >= 0x80) {
        if (firstHigh == size) {
            firstHigh = end;
        } else if (!markAfterPlain) {
            char32_t c = 0;
            markAfterPlain = DecodeUtf8(p, end, size, c) != 0 && KindOf(c) == CharKind::Combining;
        }
        end = PrintableAsciiEnd(p, HighBytesEnd(p, end, size), size);
    }
    run.end = end;
    run.limit = markAfterPlain ? firstHigh : end;
    run.high = firstHigh != size;
    return run;
}

// The length of the glyphs from `at` that libvterm places at the end of a
// row: the one in its last column and the one that wraps (with any marks
// before them), or all of the text from the first bytes that are none.
std::size_t RowEndGlyphs(const unsigned char* p, std::size_t at, std::size_t size) {
    GlyphReader reader(p, size);
    Glyph glyph;
    std::size_t next = at;
    for (int n = 0; n < 2 && next < size;) {
        const std::size_t after = reader.Read(next, glyph);
        if (after == next) return size - at;
        next = after;
        if (glyph.kind != CharKind::Combining) ++n;
    }
    return next - at;
}

// Whether the bytes at `at` are a character that is a glyph of its own (no
// mark, no character libvterm places otherwise).
bool OwnGlyphAt(const unsigned char* p, std::size_t at, std::size_t size) {
    Glyph glyph;
    return IsTextByte(p[at]) && ReadGlyph(p, at, size, glyph) > at &&
           (glyph.kind == CharKind::Narrow || glyph.kind == CharKind::Wide);
}

// When the bytes at `at` are a cursor position, then more of them and colour
// changes, then a character that is a glyph of its own: `at`, the first
// cursor position read into `first`; else 0.
[[gnu::noinline]] std::size_t CursorPositionsThenGlyph(const unsigned char* p, std::size_t at, std::size_t size,
                                                       const SgrPen& pen, CursorPosition& first) {
    const std::size_t start = at;
    SgrPen after = pen;
    VTermPos to;
    first.length = CursorPositionLength(p, at, size, first.to);
    first.at = first.length != 0 ? at : std::string_view::npos;
    for (std::size_t length = first.length; length != 0;) {
        at += length;
        if (at == size || p[at] != 0x1B) break;
        length = after.Read(reinterpret_cast<const char*>(p) + at, size - at);
        if (length == 0) length = CursorPositionLength(p, at, size, to);
        if (length == 0) return 0;
    }
    return at > start && at < size && OwnGlyphAt(p, at, size) ? start : 0;
}

// When the bytes at `at` (after a run of text) are colour changes that the
// screen applies itself, then a character that is a glyph of its own, or a
// carriage return after such colour changes or none: where the colour
// changes end, with `pen` changed by them; else 0. (Nothing that follows
// either combines with the run's last glyph.) An escape there that starts
// none of the colour changes read is `noColourAt` then. Cursor positions
// among the colour changes (and no carriage return after them) stop them:
// then where the first one starts, with `pen` changed by the colour changes
// before it (the first one read into `move`).
std::size_t ColourChangesThenNext(const unsigned char* p, std::size_t at, std::size_t size, SgrPen& pen,
                                  std::size_t& noColourAt, CursorPosition& move) {
    const std::size_t start = at;
    while (at < size && p[at] == 0x1B) {
        const std::size_t length = pen.Read(reinterpret_cast<const char*>(p) + at, size - at);
        if (length == 0) {
            noColourAt = at;
            return CursorPositionsThenGlyph(p, at, size, pen, move);
        }
        at += length;
    }
    if (at == size) return 0;
    if (p[at] == '\r') return at;
    return at != start && OwnGlyphAt(p, at, size) ? at : 0;
}

// The same, looking for a cursor position first (once the output made one,
// more are likely).
[[gnu::noinline]] std::size_t MovesThenNext(const unsigned char* p, std::size_t at, std::size_t size, SgrPen& pen,
                                            std::size_t& noColourAt, CursorPosition& move) {
    const std::size_t next = CursorPositionsThenGlyph(p, at, size, pen, move);
    if (move.at != at) return ColourChangesThenNext(p, at, size, pen, noColourAt, move);
    noColourAt = at;  // (no colour change)
    return next;
}

}  // namespace

TextRunPlacer::TextRunPlacer(VTerm* vt, Host& host, CellWriter& cells)
    : vt_(vt), state_(vterm_obtain_state(vt)), host_(host), cells_(cells) {}

void TextRunPlacer::Write(std::string_view bytes) {
    // A UTF-8 character cut short at the end waits for its other bytes.
    std::string joined;
    if (!heldUtf8_.empty()) {
        joined = std::move(heldUtf8_);
        heldUtf8_.clear();
        joined.append(bytes);
        bytes = joined;
    }
    const std::size_t whole = WholeUtf8End(bytes);
    if (whole < bytes.size()) {
        heldUtf8_.assign(bytes.substr(whole));
        bytes = bytes.substr(0, whole);
        if (bytes.empty()) return;
    }
    Place(bytes);
}

void TextRunPlacer::Input(std::string_view bytes) {
    CatchUp(bytes);
    // libvterm decodes a piece of text into a buffer on the stack sized by the
    // piece: large writes go in slices (sequences may span slices, UTF-8
    // characters do not).
    constexpr std::size_t kSlice = 4096;
    for (std::size_t at = 0; at < bytes.size();) {
        std::string_view slice = bytes.substr(at, kSlice);
        if (at + slice.size() < bytes.size()) slice = slice.substr(0, WholeUtf8End(slice, bytes[at + slice.size()]));
        if (slice.empty()) slice = bytes.substr(at, kSlice);
        vterm_input_write(vt_, slice.data(), slice.size());
        at += slice.size();
    }
}

void TextRunPlacer::Place(std::string_view bytes) {
    if (enabled_) {
        PlaceRuns<true>(bytes);
    } else {
        PlaceRuns<false>(bytes);
    }
}

template <bool kPlacing>
void TextRunPlacer::PlaceRuns(std::string_view bytes) {
    // What is placed and applied here, and what goes to libvterm: see the
    // head of TextRunPlacer.h. (PutTextRun places a run, SgrPen reads colour
    // changes.)
    constexpr std::size_t kMinRun = 8;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t fed = 0;      // bytes before this went to libvterm (or were placed or applied)
    std::size_t tracked = 0;  // bytes before this went through the tracker
    // A UTF-8 character that a control cuts short, [cutFrom, cutTo): both
    // get U+FFFD in its place (libvterm would show its replacement character
    // only after the control, where the next text starts).
    std::size_t cutFrom = std::string_view::npos;
    std::size_t cutTo = std::string_view::npos;
    // libvterm, and the tracker, get the bytes before `to` that they have
    // not had yet (none, between runs placed one after the other).
    const auto feedTo = [&](std::size_t to) {
        PassTo(bytes, fed, to, cutFrom, cutTo, [&](std::string_view b) { host_.Feed(b); });
    };
    const auto trackTo = [&](std::size_t to) {
        PassTo(bytes, tracked, to, cutFrom, cutTo, [&](std::string_view b) { tracker_.Feed(b); });
    };
    std::size_t at = 0;
    TextRun run;  // the run of text at `at`
    // An escape known to start no colour change of the forms SgrPen reads
    // (which does not depend on the pen): read once, after the run before it.
    std::size_t noColourAt = std::string_view::npos;
    CursorPosition move;  // a cursor position read after the run before it
    // Disabled, nothing is placed or applied, but the characters cut short
    // and the marks at the end of a row are read as when enabled.
    while (at < size) {
        if (p[at] == 0x1B) {
            SgrPen pen = cells_.CurrentPen();
            const std::size_t length = at == noColourAt ? 0 : pen.Read(bytes.data() + at, size - at);
            if (length == 0) {
                // A cursor position between sequences moves the cursor here;
                // libvterm is told where it went before it next reads.
                VTermPos to = move.to;
                const std::size_t moved =
                    !kPlacing ? 0 : at == move.at ? move.length : CursorPositionLength(p, at, size, to);
                if (moved != 0) {
                    trackTo(at);
                    if (tracker_.Ground() && tracker_.PlainTextSafe()) {
                        feedTo(at);
                        MoveCursor(to);
                        moving_ = true;
                        at = fed = tracked = at + moved;
                        continue;
                    }
                }
                at = EscapeTextEnd(p, at, size);
                continue;
            }
            if constexpr (!kPlacing) {
                at += length;
                continue;
            }
            trackTo(at);
            // A colour change between sequences leaves the tracker where it is.
            // (In the modes that keep text with libvterm, libvterm's reading of
            // one can move a cursor that waits to wrap.)
            if (tracker_.Ground() && tracker_.PlainTextSafe()) {
                if (fed < at) {  // on the pen that libvterm leaves
                    const SgrPen before = cells_.CurrentPen();
                    feedTo(at);
                    if (cells_.CurrentPen() != before) {
                        pen = cells_.CurrentPen();
                        pen.Read(bytes.data() + at, length);
                    }
                }
                SetPen(pen);
                fed = tracked = at + length;
            }
            at += length;
            continue;
        }
        if (!IsTextByte(p[at])) {
            ++at;
            continue;
        }
        if (run.end <= at) {
            run = ScanTextRun(p, at, size);
            // A character that a control cuts short gets U+FFFD in its
            // place; marks that start the run, after a glyph in the row's
            // last column, are combined with that glyph by the screen
            // (libvterm would put them in a cell of their own, wrapping
            // first). Between sequences only.
            if (run.high && (p[at] >= 0x80 || (run.end < size && p[run.end] < 0x20 && p[run.end - 1] >= 0x80)))
                [[unlikely]] {
                const RunMending mending = MendingOf(bytes, at, run.end);
                if (mending.cutFrom < run.end || mending.marksEnd > at) trackTo(at);
                if (mending.cutFrom < run.end && tracker_.Ground()) {
                    feedTo(at);  // (past the one cut short before)
                    cutFrom = mending.cutFrom;
                    cutTo = run.end;
                    run.limit = std::min(run.limit, cutFrom);
                }
                if (mending.marksEnd > at && tracker_.Ground() && tracker_.PlainTextSafe()) {
                    feedTo(at);
                    CatchUp();
                    if (host_.CombineAtRowEnd(mending.Marks())) {
                        at = fed = tracked = mending.marksEnd;
                        continue;
                    }
                }
            }
        }
        if constexpr (!kPlacing) {
            at = run.end;
            continue;
        }
        if (at >= run.limit) {
            at = run.end;
            continue;
        }
        // A run that colour changes and a glyph follow, or a carriage return
        // (after colour changes or none), is placed whole, and the changes
        // applied.
        const bool mayChain = run.limit == run.end && run.end < size && (p[run.end] == 0x1B || p[run.end] == '\r');
        const bool behind = columnBehind_ >= 0;  // libvterm is to be told the column anyway
        // The pen after the colour changes that follow (read once, and again
        // only if libvterm's own reading below changes the pen it starts from).
        const SgrPen chainedFrom = cells_.CurrentPen();
        SgrPen chained = chainedFrom;
        const std::size_t chainEnd = !mayChain ? 0
                                     : moving_ ? MovesThenNext(p, run.end, size, chained, noColourAt, move)
                                               : ColourChangesThenNext(p, run.end, size, chained, noColourAt, move);
        const bool colourFollows = chainEnd > run.end;  // (a carriage return alone does not place a short run)
        if (colourFollows) cells_.PrefetchPen(chained);  // while the run is placed
        // (Or a cursor position.)
        if (run.end - at < kMinRun && !behind && !colourFollows && (chainEnd == 0 || p[chainEnd] != 0x1B)) {
            at = run.end;
            continue;
        }
        trackTo(at);
        if (!tracker_.Ground() || !tracker_.PlainTextSafe()) {
            at = run.end;
            continue;
        }
        feedTo(at);
        if (chainEnd != 0 && cells_.CurrentPen() != chainedFrom) {
            chained = cells_.CurrentPen();
            ColourChangesThenNext(p, run.end, size, chained, noColourAt, move);
        }
        VTermPos pos;
        vterm_state_get_cursorpos(state_, &pos);
        if (columnBehind_ >= 0) {
            pos.col = columnBehind_;
            if (rowBehind_ >= 0) pos.row = rowBehind_;
        }
        const PlacedRun placed = PutTextRun(bytes.substr(at, run.limit - at), pos.row, pos.col, chainEnd != 0);
        at += placed.placed;
        fed = tracked = at;  // whole characters leave the tracker where it is
        if (chainEnd != 0 && at == run.end) {  // (colour changes leave it too)
            if (chainEnd > run.end) SetPen(chained);
            at = fed = tracked = chainEnd;
            continue;
        }
        at += placed.toLibvterm;
        if (at >= run.limit) at = run.end;
    }
    feedTo(size);
    trackTo(size);
    CatchUp();
}

void TextRunPlacer::SetPen(const SgrPen& pen) {
    if (pen == cells_.CurrentPen()) return;
    cells_.SetCurrentPen(pen);
    penBehind_ = true;
}

bool TextRunPlacer::MayReadPen(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t at = 0;; ++at) {
        at = PrintableAsciiEnd(p, at, bytes.size());
        if (at == bytes.size()) return false;
        if (p[at] != '\r' && p[at] != '\n') return true;
    }
}

void TextRunPlacer::Tell(bool pen) {
    catchUp_.clear();
    // libvterm reports no move to where its cursor is already: the screen
    // is told of the cell that cursor positions made here left it in.
    VTermPos moved{-1, -1};
    if (rowBehind_ >= 0) {
        VTermPos at;
        vterm_state_get_cursorpos(state_, &at);
        if (at.row == rowBehind_ && at.col == columnBehind_) moved = at;
    }
    if (columnBehind_ >= 0) {  // cursor horizontal absolute (or the cursor position, with the row), 1-based
        char number[12];
        catchUp_ += "\x1b[";
        if (rowBehind_ >= 0) {
            catchUp_.append(number, std::to_chars(number, number + sizeof number, rowBehind_ + 1).ptr);
            catchUp_.push_back(';');
        }
        catchUp_.append(number, std::to_chars(number, number + sizeof number, columnBehind_ + 1).ptr);
        catchUp_.push_back(rowBehind_ >= 0 ? 'H' : 'G');
        columnBehind_ = -1;
        rowBehind_ = -1;
    }
    if (pen) {
        cells_.CurrentPen().AppendSetting(catchUp_);
        penBehind_ = false;
    }
    tellingPen_ = true;
    vterm_input_write(vt_, catchUp_.data(), catchUp_.size());
    tellingPen_ = false;
    if (moved.row >= 0) host_.CursorSet(moved);
}

void TextRunPlacer::Return() {
    VTermPos pos;
    vterm_state_get_cursorpos(state_, &pos);  // (its row is the one placed on)
    columnBehind_ = -1;
    host_.CursorSet(VTermPos{pos.row, 0});
}

void TextRunPlacer::MoveCursor(VTermPos to) {
    // As libvterm holds a cursor position outside origin mode: to the screen.
    int rows = 0;
    int cols = 0;
    vterm_get_size(vt_, &rows, &cols);
    to.row = std::min(to.row, rows - 1);
    to.col = std::min(to.col, cols - 1);
    rowBehind_ = to.row;
    columnBehind_ = to.col;
    host_.CursorSet(to);
}

// (Flattened: the glyph readers and the common placements inlined into its loop.)
[[gnu::flatten]] TextRunPlacer::PlacedRun TextRunPlacer::PutTextRun(std::string_view text, int row, int col,
                                                                  bool whole) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    PlacedRun run;
    run.toLibvterm = size;
    // At the row's last two columns libvterm's cursor may wait to wrap.
    std::vector<CompactCell>* rowCells = host_.TextRow(row);
    const int cols = rowCells != nullptr ? static_cast<int>(rowCells->size()) : 0;
    if (rowCells == nullptr || col < 0 || col >= cols - 2) {
        run.toLibvterm = RowEndGlyphs(p, 0, size);
        return run;
    }
    std::vector<CompactCell>& cells = *rowCells;
    if (whole && size == 1 && p[0] < 0x80) {  // a character alone, as at a cursor position
        cells_.PutPlainCells(cells, col, text.data(), 1);
        run.placed = 1;
        host_.TextPlaced(row, col, col, col + 1);
        columnBehind_ = col + 1;
        return run;
    }
    // Each glyph is read before the one before it is placed: a glyph that
    // the text ends with (unless `whole`), or that precedes bytes that are no
    // text (which libvterm might combine with what it placed last), goes to
    // libvterm.
    Glyph glyphs[2];
    Glyph* glyph = &glyphs[0];
    Glyph* following = &glyphs[1];
    GlyphReader reader(p, size);
    std::size_t at = 0;
    std::size_t next = reader.Read(0, *glyph);
    if (next > 0 && glyph->kind == CharKind::Combining) {
        // Marks before any character: libvterm combines them (or not) with
        // what it placed last.
        run.toLibvterm = next;
        return run;
    }
    int end = col;
    int last = col;  // the column of the last glyph placed
    while (next > at && next < size) {
        // Plain characters followed by plain characters: a cell each.
        std::size_t plain = at;
        if (p[at] < 0x80) {
            // (In a run of text, the bytes below 0x80 are printable ASCII.)
            // A character followed by one of them takes no mark, nor does
            // the last one of a text that another glyph or a carriage return
            // follows (`whole`).
            // Byte by byte at first: between UTF-8 characters they are few.
            const std::size_t stop = std::min(whole ? size : size - 1, at + static_cast<std::size_t>(cols - 1 - end));
            for (int n = 0; plain < stop && (plain + 1 == size || p[plain + 1] < 0x80);) {
                ++plain;
                if (++n == 4) {
                    const std::size_t scanEnd = std::min(stop + 1, size);
                    const std::size_t ascii = PrintableAsciiEnd(p, std::min(plain + 1, scanEnd), scanEnd);
                    plain = ascii == size && stop == size ? size : ascii - 1;
                    break;
                }
            }
        }
        if (plain > at) {
            const int count = static_cast<int>(plain - at);
            cells_.PutPlainCells(cells, end, text.data() + at, count);
            end += count;
            last = end - 1;
            at = plain;
            if (at == size) {  // all of a text that another glyph follows
                next = size;
                break;
            }
            next = reader.Read(at, *glyph);
            continue;
        }
        const std::size_t afterNext = reader.Read(next, *following);
        if (afterNext == next) break;
        const int width = glyph->Width();
        if (end + width > cols - 1) {
            run.toLibvterm = RowEndGlyphs(p, at, size);
            break;
        }
        cells_.PutGlyph(cells, static_cast<std::size_t>(end), glyph->ch, glyph->Marks(), width);
        last = end;
        end += width;
        at = next;
        next = afterNext;
        std::swap(glyph, following);
    }
    if (whole && next == size && next > at) {  // the last glyph, which another follows
        const int width = glyph->Width();
        if (end + width > cols - 1) {
            run.toLibvterm = RowEndGlyphs(p, at, size);
        } else {
            cells_.PutGlyph(cells, static_cast<std::size_t>(end), glyph->ch, glyph->Marks(), width);
            last = end;
            end += width;
            at = next;
        }
    }
    run.placed = at;
    if (at == 0) return run;
    host_.TextPlaced(row, col, last, end);
    columnBehind_ = end;  // libvterm's cursor follows before it next reads
    return run;
}

}  // namespace terminal
