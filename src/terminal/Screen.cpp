#include "terminal/Screen.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/core/Errors.h"
#include "platform/core/Utf8.h"
#include "terminal/CharWidths.h"

namespace terminal {

namespace {

using Cells = std::span<const CompactCell>;

// A cell as words in registers, to store a whole cell at a time (a cell
// copied field by field, or through a cell just built in memory, costs
// several times as much).
class CellWords {
public:
    explicit CellWords(const CompactCell& cell) {
        std::memcpy(&combining_, reinterpret_cast<const unsigned char*>(&cell) + 4, sizeof combining_);
        std::memcpy(&penAndWidth_, reinterpret_cast<const unsigned char*>(&cell) + 8, sizeof penAndWidth_);
        std::memcpy(&ch_, &cell, sizeof ch_);
    }
    void StoreAt(CompactCell* at) const { StoreAt(at, ch_); }
    // Stores the cell with the character `ch` instead of its own.
    void StoreAt(CompactCell* at, char32_t ch) const {
        auto* out = reinterpret_cast<unsigned char*>(at);
        const std::uint32_t word = static_cast<std::uint32_t>(ch);
        std::memcpy(out, &word, sizeof word);
        std::memcpy(out + 4, &combining_, sizeof combining_);
        std::memcpy(out + 8, &penAndWidth_, sizeof penAndWidth_);
    }

private:
    std::uint32_t ch_ = 0;
    std::uint32_t combining_ = 0;
    std::uint32_t penAndWidth_ = 0;
};

// Sets cells [from, to) to `value`.
void FillCells(std::vector<CompactCell>& cells, std::size_t from, std::size_t to, const CompactCell& value) {
    const CellWords words(value);
    CompactCell* out = cells.data();
    for (std::size_t at = from; at < to; ++at) words.StoreAt(out + at);
}

// Appends the cells [from, to) of a line as text; blank cells read as blanks.
void AppendCells(std::string& out, Cells cells, int from, int to, const MarkTable& marks) {
    const int end = std::min<int>(to, static_cast<int>(cells.size()));
    for (int col = std::max(from, 0); col < end; ++col) {
        const CompactCell& cell = cells[static_cast<std::size_t>(col)];
        if (cell.ch < 0x80 && cell.combining == 0) {
            out.push_back(cell.ch == 0 ? ' ' : static_cast<char>(cell.ch));
            continue;
        }
        if (cell.ch == CompactCell::kWideTail) continue;
        fw::AppendUtf8(out, cell.ch);
        for (const char32_t mark : marks.MarksOf(cell)) fw::AppendUtf8(out, mark);
    }
}

// The end of the cells of a line that the terminal wrapped into the next one:
// cells never written at its end (a wide glyph that did not fit) are no text.
int WrappedEnd(Cells cells, int to) {
    int end = std::min<int>(to, static_cast<int>(cells.size()));
    while (end > 0 && cells[static_cast<std::size_t>(end - 1)].ch == 0) --end;
    return end;
}

void TrimTrailingBlanks(std::string& text, std::size_t from) {
    std::size_t end = text.size();
    while (end > from && text[end - 1] == ' ') --end;
    text.resize(end);
}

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
    std::array<char32_t, kMaxMarks> marks{};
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

// The cells of a wide character without marks: its left half, and its right.
CompactCell WideHead(char32_t ch, PenIndex pen) {
    CompactCell cell;
    cell.ch = ch;
    cell.pen = pen;
    cell.width = 2;
    return cell;
}

CompactCell WideTail(PenIndex pen) {
    CompactCell tail;
    tail.ch = CompactCell::kWideTail;
    tail.pen = pen;
    tail.width = 0;
    return tail;
}

// The glyph at `at` alone (see GlyphReader::Read).
std::size_t ReadGlyph(const unsigned char* p, std::size_t at, std::size_t size, Glyph& glyph) {
    return GlyphReader(p, size).Read(at, glyph);
}

// A character of the DEC special graphics set as xterm shows it where
// libvterm maps it otherwise: '_' is a blank, 'y' and 'z' are U+2264 and
// U+2265 (libvterm's slanted forms are missing from common fonts).
char32_t AsXtermGraphics(char32_t c) {
    switch (c) {
        case U'_': return U' ';
        case 0x2A7D: return 0x2264;
        case 0x2A7E: return 0x2265;
        default: return c;
    }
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
        if ((below | above) != 0) break;
        at += 8;
    }
    while (at < size && p[at] >= 0x20 && p[at] <= 0x7E) ++at;
    return at;
}

// A run of text bytes (printable ASCII, and bytes of 0x80 and above that may
// be UTF-8): where it ends, and how far the screen may place it.
struct TextRun {
    std::size_t end = 0;
    std::size_t limit = 0;
};

// The run of text at `at`. libvterm reads a run's first bytes up to its first
// byte of 0x80 or more as ASCII, the rest as UTF-8. A mark after a plain
// character in the UTF-8 part combines with it even in the last column, but
// not when libvterm reads that character as ASCII, at the start of a piece
// the screen gives it: in such a run the screen places only the ASCII part.
TextRun ScanTextRun(const unsigned char* p, std::size_t at, std::size_t size) {
    TextRun run;
    std::size_t firstHigh = size;
    bool markAfterPlain = false;
    std::size_t end = PrintableAsciiEnd(p, at, size);
    for (; end < size && IsTextByte(p[end]); ++end) {
        if (p[end] < 0x80) continue;
        if (firstHigh == size) {
            firstHigh = end;
        } else if (!markAfterPlain && p[end - 1] < 0x80) {
            char32_t c = 0;
            markAfterPlain = DecodeUtf8(p, end, size, c) != 0 && KindOf(c) == CharKind::Combining;
        }
    }
    run.end = end;
    run.limit = markAfterPlain ? firstHigh : end;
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

// The separators that give a colour cut short at the end of a select graphic
// rendition (38 or 48 without its kind, its index or all of red, green and
// blue) its missing arguments: libvterm would read some of them from the
// arguments of an earlier sequence. (As many as it keeps arguments, each
// sub-parameter counted as one of them.) A colour with sub-parameters (after
// ':') in it or after it is read otherwise, and gets none.
std::string ColourPadding(const Control& control) {
    constexpr std::size_t kMaxArguments = 16;
    constexpr int kWithSubParameters = -2;
    // (No 38 or 48 without an 8.)
    if (control.params.find('8') == std::string::npos) return {};
    std::vector<int> args;
    std::size_t kept = 1;  // arguments and sub-parameters, as libvterm keeps them
    std::size_t plainFrom = 0;  // the arguments from here on have no sub-parameters
    int value = -1;
    bool sub = false;
    for (const char c : control.params) {
        if (c == ';' || c == ':') ++kept;
        if (c == ';') {
            args.push_back(sub ? kWithSubParameters : value);
            if (sub) plainFrom = args.size();
            value = -1;
            sub = false;
        } else if (c == ':') {
            sub = true;
        } else if (c >= '0' && c <= '9') {
            value = value < 0 ? c - '0' : std::min(value * 10 + (c - '0'), 100000);
        }
    }
    args.push_back(sub ? kWithSubParameters : value);
    if (sub) return {};
    for (std::size_t i = plainFrom; i < args.size(); ++i) {
        if (args[i] != 38 && args[i] != 48) continue;
        const std::size_t needs = i + 1 == args.size() ? 0 : args[i + 1] == 5 ? 1 : args[i + 1] == 2 ? 3 : 0;
        if (i + 1 + needs >= args.size()) {
            const std::size_t missing = i + 2 + needs - args.size();
            return std::string(std::min(missing, kMaxArguments - std::min(kept, kMaxArguments)), ';');
        }
        i += 1 + needs;
    }
    return {};
}

// When the bytes at `at` are colour changes that the screen applies itself,
// then a character that is a glyph of its own (no mark, no character libvterm
// places otherwise): their end, with `pen` changed by them; else 0.
std::size_t ColourChangesThenGlyph(const unsigned char* p, std::size_t at, std::size_t size, SgrPen& pen) {
    const std::size_t start = at;
    while (at < size && p[at] == 0x1B) {
        const std::size_t length = pen.Read(reinterpret_cast<const char*>(p) + at, size - at);
        if (length == 0) return 0;
        at += length;
    }
    if (at == start || at == size || !IsTextByte(p[at])) return 0;
    Glyph glyph;
    const bool ownGlyph =
        ReadGlyph(p, at, size, glyph) > at && (glyph.kind == CharKind::Narrow || glyph.kind == CharKind::Wide);
    return ownGlyph ? at : 0;
}

}  // namespace

const VTermStateCallbacks Screen::kCallbacks = {
    &Screen::OnPutGlyph,  &Screen::OnMoveCursor, &Screen::OnScrollRect, &Screen::OnMoveRect,
    &Screen::OnErase,     &Screen::OnInitPen,    &Screen::OnSetPenAttr, &Screen::OnSetTermProp,
    &Screen::OnBell,      &Screen::OnResize,     &Screen::OnSetLineInfo,
};

Screen::Screen(int rows, int cols, std::size_t scrollbackLimit)
    : rows_(std::max(rows, 1)), cols_(std::max(cols, 1)), scrollbackLimit_(scrollbackLimit),
      scrollback_(scrollbackLimit) {
    vt_ = vterm_new(rows_, cols_);
    if (vt_ == nullptr) throw fw::OutOfMemoryException("the terminal emulator could not be created");
    vterm_set_utf8(vt_, 1);
    lines_.Assign(static_cast<std::size_t>(rows_), BlankLine());
    altLines_.Assign(static_cast<std::size_t>(rows_), BlankLine());
    damage_.assign(static_cast<std::size_t>(rows_), 1);
    vterm_output_set_callback(vt_, &Screen::OnOutput, this);
    state_ = vterm_obtain_state(vt_);
    vterm_state_set_callbacks(state_, &kCallbacks, this);
    vterm_state_set_bold_highbright(state_, 1);
    vterm_state_reset(state_, 1);
    changed_ = false;
}

Screen::~Screen() { vterm_free(vt_); }

void Screen::Input(std::string_view bytes) {
    CatchUpLibvterm(bytes);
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

void Screen::Feed(std::string_view bytes) {
    // Every control the screen answers or completes goes to libvterm up to
    // its final byte; a control answered here then gets CAN instead, so that
    // libvterm drops it, any other its final byte. A control sequence with
    // more arguments than libvterm holds gets CAN before the one too many,
    // and its rest never reaches libvterm; one that changes colours with
    // arguments missing at its end gets them (ColourPadding).
    // (libvterm takes a control string only in one piece.)
    std::size_t from = 0;
    while (from < bytes.size()) {
        Control control;
        const std::size_t end = controls_.Next(bytes.substr(from), control);
        if (end == std::string_view::npos) break;
        const std::size_t last = from + end - 1;
        if (control.kind == Control::Kind::Dropped) {  // the rest of an overlong sequence
            from = last + 1;
            continue;
        }
        if (control.kind == Control::Kind::Overlong) {  // libvterm drops what it has of it
            Input(bytes.substr(from, last - from));
            Input("\x18");
            from = last + 1;
            continue;
        }
        if (control.kind == Control::Kind::Osc) {
            Input(bytes.substr(from, end));
            Complete(control);
            from = last + 1;
            continue;
        }
        Input(bytes.substr(from, last - from));
        if (control.IsCsi(0, "", 'm')) Input(ColourPadding(control));
        if (Answer(control)) {
            Input("\x18");
        } else {
            Prepare(control);
            Input(bytes.substr(last, 1));
            Complete(control);
        }
        from = last + 1;
    }
    if (from < bytes.size() && !controls_.Dropping()) Input(bytes.substr(from));
}

bool Screen::Answer(const Control& control) {
    // The repeat sequence writes the last glyph again as many times, wrapping
    // as text does (libvterm's own stops at the right margin, and never
    // returns when no character it can repeat came before). A repeat with
    // nothing to repeat (none yet, or a combining character on its own)
    // does nothing.
    if (control.IsCsi(0, "", 'b')) {
        Input("\x18");  // (libvterm drops what it read of the sequence)
        if (repeatable_) Repeat(control.Numbers().front());
        return true;
    }
    if (control.IsCsi(0, "", 'n') && control.params == "6") {
        ReportCursor(false);
        return true;
    }
    if (control.IsCsi('?', "", 'n') && control.params == "6") {
        ReportCursor(true);
        return true;
    }
    if (control.IsCsi('>', "", 'q')) {  // the terminal's name and version
        Reply(std::string("\x1bP>|") + kName + "(" + kVersion + ")\x1b\\");
        return true;
    }
    if (control.IsCsi(0, "$", 'p')) {  // a mode's state: libvterm reports none
        const int mode = control.Numbers().front();
        const char* state = "0";  // not recognised
        if (mode == 4) state = insertMode_ ? "1" : "2";
        if (mode == 20) state = newlineMode_ ? "1" : "2";
        Reply("\x1b[" + std::to_string(mode) + ";" + state + "$y");
        return true;
    }
    if (control.IsCsi('?', "$", 'p')) {  // a private mode's state
        const int mode = control.Numbers().front();
        if (mode == 3) {
            ReportMode(mode, wideColumns_);
            return true;
        }
        if (mode == 47 || mode == 1049) {
            ReportMode(mode, alt_);
            return true;
        }
        if (mode == 1048) {
            ReportMode(mode, savedCursors_[alt_ ? 1 : 0].saved);
            return true;
        }
    }
    return false;
}

void Screen::Prepare(const Control& control) {
    const int screen = RestoredCursorScreen(control);
    if (screen < 0 || screen == savedCursorIn_) return;
    LoadSavedCursor(screen);
    // libvterm read other sequences since: it reads the control again, up
    // to its final byte.
    std::string again = "\x1b";
    if (control.kind == Control::Kind::Csi) {
        again.push_back('[');
        if (control.leader != 0) again.push_back(control.leader);
        again += control.params;
    }
    again += control.intermediates;
    Input(again);
}

int Screen::RestoredCursorScreen(const Control& control) const {
    const int current = alt_ ? 1 : 0;
    if (control.IsEscape("", '8')) return current;
    if (control.IsCsi('?', "", 'l')) {
        // (Leaving the alternate screen restores the normal screen's cursor.)
        for (const int mode : control.Numbers()) {
            if (mode == 1049) return 0;
            if (mode == 1048) return current;
        }
    }
    return -1;
}

Screen::SavedCursor Screen::CursorToSave() const {
    SavedCursor cursor;
    cursor.saved = true;
    vterm_state_get_cursorpos(state_, &cursor.pos);
    cursor.pen = pen_;
    cursor.visible = cursor_.visible;
    cursor.blink = cursor_.blink;
    cursor.shape = cursor_.shape;
    return cursor;
}

void Screen::LoadSavedCursor(int screen) {
    const SavedCursor now = CursorToSave();
    SavedCursor load = savedCursors_[static_cast<std::size_t>(screen)];
    if (!load.saved) {  // none saved: the home position and the default pen
        load.visible = now.visible;
        load.blink = now.blink;
        load.shape = now.shape;
    }
    const bool sameLook = load.visible == now.visible && load.blink == now.blink && load.shape == now.shape;
    const auto setLook = [&](const SavedCursor& cursor) {
        std::string bytes;
        cursor.pen.AppendSetting(bytes);
        if (!sameLook) {
            bytes += cursor.visible ? "\x1b[?25h" : "\x1b[?25l";
            // The cursor style (DECSCUSR): 1 blinking block, 3 underline, 5 bar; one more: steady.
            const int style = cursor.shape == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? 3
                              : cursor.shape == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? 5
                                                                                : 1;
            bytes += "\x1b[" + std::to_string(style + (cursor.blink ? 0 : 1)) + " q";
        }
        Input(bytes);
    };
    const bool wrap = wrapPending_;
    const VTermPos origin = CursorOrigin().value_or(VTermPos{0, 0});
    setLook(load);
    MoveCursorTo(load.pos, origin);
    Input("\x1b" "7");
    setLook(now);
    MoveCursorTo(now.pos, origin);
    wrapPending_ = wrap;
    savedCursorIn_ = screen;
}

std::optional<VTermPos> Screen::CursorOrigin() {
    if (!PrivateMode(6)) return std::nullopt;
    Input("\x1b[H");
    VTermPos origin;
    vterm_state_get_cursorpos(state_, &origin);
    return origin;
}

void Screen::MoveCursorTo(VTermPos pos, VTermPos origin) {
    Input("\x1b[" + std::to_string(pos.row - origin.row + 1) + ";" + std::to_string(pos.col - origin.col + 1) + "H");
}

void Screen::Repeat(int count) {
    constexpr std::size_t kPiece = 4096;
    // At most a screenful: beyond it more would only scroll the same glyph
    // into the scrollback, at a program's asking for a few bytes.
    count = std::clamp(count, 1, rows_ * cols_);
    std::string glyph;
    for (const char32_t c : repeatGlyph_) fw::AppendUtf8(glyph, c);
    if (glyph.empty()) return;
    const int perPiece = std::max(1, static_cast<int>(kPiece / glyph.size()));
    std::string piece;
    for (int i = 0; i < std::min(count, perPiece); ++i) piece += glyph;
    while (count > 0) {
        const int n = std::min(count, perPiece);
        Input(std::string_view(piece).substr(0, static_cast<std::size_t>(n) * glyph.size()));
        count -= n;
    }
}

void Screen::ShowAlternate(bool alternate) {
    if (alternate == alt_) return;
    if (!alternate) {
        Input("\x1b[?1047l");
        return;
    }
    // libvterm clears the alternate screen as it switches to it: what that
    // showed is put back.
    std::vector<Row> shown = altLines_.Take();
    Input("\x1b[?1047h");
    altLines_.Put(std::move(shown));
}

void Screen::Complete(const Control& control) {
    switch (control.kind) {
        case Control::Kind::Shift: charsets_.shiftedIn = control.final == '\x0e' ? 1 : 0; return;
        case Control::Kind::Osc: ReportColours(control); return;
        case Control::Kind::Overlong:
        case Control::Kind::Dropped: return;  // never reach libvterm (Feed)
        case Control::Kind::Escape:
            if (control.IsEscape("", '7')) {
                savedCharsets_[alt_ ? 1 : 0] = charsets_;
                SaveCursor(alt_ ? 1 : 0);
            } else if (control.IsEscape("", '8')) {
                RestoreCharsets(savedCharsets_[alt_ ? 1 : 0]);
            } else if (control.IsEscape("", 'c')) {
                charsets_ = Charsets{};
                savedCharsets_ = {};
                savedCursors_ = {};
                savedCursorIn_ = 0;
                designated_ = false;
                wideColumns_ = false;
                insertMode_ = false;
                newlineMode_ = false;
            } else if (control.IsEscape("", 'n') || control.IsEscape("", 'o')) {
                charsets_.shiftedIn = control.final == 'n' ? 2 : 3;
            } else {
                DesignateCharset(control);
            }
            return;
        case Control::Kind::Csi:
            if (control.IsCsi(0, "!", 'p')) {  // soft reset
                charsets_ = Charsets{};
                savedCharsets_ = {};
                insertMode_ = false;
                return;
            }
            if (control.IsCsi(0, "", 'h') || control.IsCsi(0, "", 'l')) {
                for (const int mode : control.Numbers()) {
                    if (mode == 4) insertMode_ = control.final == 'h';
                    if (mode == 20) newlineMode_ = control.final == 'h';
                }
                return;
            }
            if (control.IsCsi('?', "", 'h') || control.IsCsi('?', "", 'l')) {
                const bool set = control.final == 'h';
                for (const int mode : control.Numbers()) {
                    switch (mode) {
                        case 3: SetColumnMode(set); break;
                        case 47: ShowAlternate(set); break;
                        case 1048:
                            if (set) {
                                savedCharsets_[alt_ ? 1 : 0] = charsets_;
                                SaveCursor(alt_ ? 1 : 0);
                            } else {
                                RestoreCharsets(savedCharsets_[alt_ ? 1 : 0]);
                            }
                            break;
                        case 1049:
                            // The cursor is saved on the normal screen, before the switch.
                            if (set) {
                                savedCharsets_[0] = charsets_;
                                SaveCursor(0);
                            } else {
                                RestoreCharsets(savedCharsets_[0]);
                            }
                            break;
                        default: break;
                    }
                }
            }
            return;
    }
}

bool Screen::PrivateMode(int mode) {
    std::string answer;
    capture_ = &answer;
    Input("\x1b[?" + std::to_string(mode) + "$p");
    capture_ = nullptr;
    return answer.find(";1$y") != std::string::npos;
}

void Screen::ReportCursor(bool extended) {
    VTermPos pos;
    vterm_state_get_cursorpos(state_, &pos);
    // In origin mode the position counts from the margins' corner. The
    // cursor comes back to where it was.
    const bool wrap = wrapPending_;
    if (const std::optional<VTermPos> origin = CursorOrigin()) {
        MoveCursorTo(pos, *origin);
        pos.row -= origin->row;
        pos.col -= origin->col;
        wrapPending_ = wrap;
    }
    // (The DEC form adds the page, always the first.)
    Reply(std::string(extended ? "\x1b[?" : "\x1b[") + std::to_string(pos.row + 1) + ";" +
          std::to_string(pos.col + 1) + (extended ? ";1R" : "R"));
}

void Screen::SaveCursor(int screen) {
    savedCursors_[static_cast<std::size_t>(screen)] = CursorToSave();
    savedCursorIn_ = screen;
}

void Screen::ReportMode(int mode, bool set) {
    Reply("\x1b[?" + std::to_string(mode) + ";" + (set ? "1" : "2") + "$y");
}

std::string Screen::ColourSpec(const CellColor& color, bool foreground) {
    CellColor rgb;
    if (colourOf) {
        rgb = colourOf(color, foreground);
    } else {
        VTermColor fg, bg, value;
        vterm_state_get_default_colors(state_, &fg, &bg);
        if (color.kind == CellColor::Kind::Indexed) {
            vterm_state_get_palette_color(state_, color.index, &value);
        } else {
            value = foreground ? fg : bg;
        }
        vterm_state_convert_color_to_rgb(state_, &value);
        rgb.red = value.rgb.red;
        rgb.green = value.rgb.green;
        rgb.blue = value.rgb.blue;
    }
    char spec[32];
    std::snprintf(spec, sizeof spec, "rgb:%04x/%04x/%04x", rgb.red * 257u, rgb.green * 257u, rgb.blue * 257u);
    return spec;
}

void Screen::ReportColours(const Control& control) {
    // OSC 10 ; ? (foreground), OSC 11 ; ? (background; also the second
    // query after OSC 10), OSC 4 ; index ; ? (palette entries, in pairs).
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at <= control.params.size()) {
        const std::size_t end = std::min(control.params.find(';', at), control.params.size());
        fields.push_back(control.params.substr(at, end - at));
        at = end + 1;
    }
    const std::string terminator = control.belEnded ? "\x07" : "\x1b\\";
    if (fields.front() == "10" || fields.front() == "11") {
        const int first = fields.front() == "10" ? 10 : 11;
        for (std::size_t i = 1; i < fields.size(); ++i) {
            const int slot = first + static_cast<int>(i) - 1;
            if (fields[i] != "?" || slot > 11) continue;
            Reply("\x1b]" + std::to_string(slot) + ";" + ColourSpec(CellColor{}, slot == 10) + terminator);
        }
    } else if (fields.front() == "4") {
        for (std::size_t i = 1; i + 1 < fields.size(); i += 2) {
            if (fields[i + 1] != "?" || fields[i].empty() || fields[i].size() > 3 ||
                fields[i].find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            const int index = std::stoi(fields[i]);
            if (index > 255) continue;
            CellColor color;
            color.kind = CellColor::Kind::Indexed;
            color.index = static_cast<std::uint8_t>(index);
            Reply("\x1b]4;" + fields[i] + ";" + ColourSpec(color, true) + terminator);
        }
    }
}

void Screen::SetColumnMode(bool wide) {
    // As the VT100 does when it switches columns: margins reset, the screen
    // cleared and the cursor home (the size stays).
    wideColumns_ = wide;
    Input("\x1b[r");
    if (PrivateMode(69)) Input("\x1b[s");
    Input("\x1b[2J\x1b[H");
}

void Screen::DesignateCharset(const Control& control) {
    static constexpr std::string_view k94 = "()*+";
    static constexpr std::string_view k96 = "-./";
    if (control.intermediates.empty()) return;
    const char slot = control.intermediates.front();
    std::size_t g = k94.find(slot);
    if (g == std::string_view::npos) {
        g = k96.find(slot);
        if (g == std::string_view::npos) return;
        ++g;
    }
    charsets_.designations[g] = control.intermediates + control.final;
    designated_ = true;
}

bool Screen::GraphicsShifted() const {
    const std::string& set = charsets_.designations[static_cast<std::size_t>(charsets_.shiftedIn)];
    return set.size() == 2 && set[1] == '0';
}

void Screen::RestoreCharsets(const Charsets& saved) {
    static constexpr std::array<std::string_view, 4> kShifts = {"\x0f", "\x0e", "\x1bn", "\x1bo"};
    charsets_ = saved;
    std::string bytes;
    // Until a set is designated libvterm keeps the sets it starts with, and
    // gets no designation here: it reads text after one (even of ASCII)
    // otherwise, and would place a combining character after a character
    // in the last column on the next row.
    if (designated_) {
        for (const std::string& designation : saved.designations) bytes += "\x1b" + designation;
    }
    bytes += kShifts[static_cast<std::size_t>(saved.shiftedIn)];
    Input(bytes);
}

void Screen::Write(std::string_view bytes) {
    if (bytes.empty()) return;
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
    // Runs of text (printable ASCII and UTF-8 characters) between sequences
    // are placed here, at a fraction of libvterm's cost a character: all of a
    // run that fits left of the last column but its last glyph, which
    // libvterm places itself after being told where the cursor is, so that
    // wrapping, the repeat sequence and marks in later output stay libvterm's
    // (PutTextRun). Colour changes of the common forms are applied here too
    // (SgrPen), libvterm told the pen they give before it next reads: a run
    // that they and another glyph follow is placed whole. libvterm gets the
    // bytes in other pieces only where a run is placed or a colour change
    // applied here (how it reads some sequences depends on its pieces).
    constexpr std::size_t kMinRun = 8;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t fed = 0;      // bytes before this went to libvterm (or were placed or applied)
    std::size_t tracked = 0;  // bytes before this went through the tracker
    std::size_t at = 0;
    TextRun run;  // the run of text at `at`
    while (fastPath_ && at < size) {
        if (p[at] == 0x1B) {
            SgrPen pen = pen_;
            const std::size_t length = pen.Read(bytes.data() + at, size - at);
            if (length == 0) {
                ++at;
                continue;
            }
            tracker_.Feed(bytes.substr(tracked, at - tracked));
            tracked = at;
            // A colour change between sequences leaves the tracker where it is.
            // (In the modes that keep text with libvterm, libvterm's reading of
            // one can move a cursor that waits to wrap.)
            if (tracker_.Ground() && tracker_.PlainTextSafe()) {
                if (fed < at) {  // on the pen that libvterm leaves
                    const SgrPen before = pen_;
                    Feed(bytes.substr(fed, at - fed));
                    if (pen_ != before) {
                        pen = pen_;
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
        if (run.end <= at) run = ScanTextRun(p, at, size);
        if (at >= run.limit) {
            at = run.end;
            continue;
        }
        // A run that colour changes and a glyph follow is placed whole, and
        // the changes applied.
        const bool mayChain = run.limit == run.end && run.end < size && p[run.end] == 0x1B;
        const bool behind = columnBehind_ >= 0;  // libvterm is to be told the column anyway
        // The pen after the colour changes that follow (read once, and again
        // only if libvterm's own reading below changes the pen it starts from).
        const SgrPen chainedFrom = pen_;
        SgrPen chained = pen_;
        const std::size_t chainEnd = mayChain ? ColourChangesThenGlyph(p, run.end, size, chained) : 0;
        if (run.end - at < kMinRun && !behind && chainEnd == 0) {
            at = run.end;
            continue;
        }
        tracker_.Feed(bytes.substr(tracked, at - tracked));
        tracked = at;
        if (!tracker_.Ground() || !tracker_.PlainTextSafe()) {
            at = run.end;
            continue;
        }
        Feed(bytes.substr(fed, at - fed));
        fed = at;
        if (chainEnd != 0 && pen_ != chainedFrom) {
            chained = pen_;
            ColourChangesThenGlyph(p, run.end, size, chained);
        }
        VTermPos pos;
        vterm_state_get_cursorpos(state_, &pos);
        if (columnBehind_ >= 0) pos.col = columnBehind_;
        const PlacedRun placed = PutTextRun(bytes.substr(at, run.limit - at), pos.row, pos.col, chainEnd != 0);
        at += placed.placed;
        fed = tracked = at;  // whole characters leave the tracker where it is
        if (chainEnd != 0 && at == run.end) {  // (colour changes leave it too)
            SetPen(chained);
            at = fed = tracked = chainEnd;
            continue;
        }
        at += placed.toLibvterm;
        if (at >= run.limit) at = run.end;
    }
    Feed(bytes.substr(fed));
    tracker_.Feed(bytes.substr(tracked));
    CatchUpLibvterm();
    if (changed_) {
        changed_ = false;
        if (onChanged) onChanged();
    }
}

void Screen::SetPen(const SgrPen& pen) {
    if (pen == pen_) return;
    pen_ = pen;
    PenChanged();
    penBehind_ = true;
}

bool Screen::MayReadPen(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t at = 0;; ++at) {
        at = PrintableAsciiEnd(p, at, bytes.size());
        if (at == bytes.size()) return false;
        if (p[at] != '\r' && p[at] != '\n') return true;
    }
}

void Screen::TellLibvterm(bool pen) {
    catchUp_.clear();
    if (columnBehind_ >= 0) {  // cursor horizontal absolute, 1-based
        char column[12];
        catchUp_ += "\x1b[";
        catchUp_.append(column, std::to_chars(column, column + sizeof column, columnBehind_ + 1).ptr);
        catchUp_.push_back('G');
        columnBehind_ = -1;
    }
    if (pen) {
        pen_.AppendSetting(catchUp_);
        penBehind_ = false;
    }
    settingPen_ = true;
    vterm_input_write(vt_, catchUp_.data(), catchUp_.size());
    settingPen_ = false;
}

// (Flattened: the glyph readers and the common placements inlined into its loop.)
[[gnu::flatten]] Screen::PlacedRun Screen::PutTextRun(std::string_view text, int row, int col, bool whole) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    PlacedRun run;
    run.toLibvterm = size;
    // At the row's last two columns libvterm's cursor may wait to wrap.
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_ - 2) {
        run.toLibvterm = RowEndGlyphs(p, 0, size);
        return run;
    }
    Row& line = Buffer()[static_cast<std::size_t>(row)];
    auto& cells = line.cells;
    const bool wrapped = wrapPending_ && col == 0 && row == lastGlyph_.row + 1;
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
            // Byte by byte at first: between UTF-8 characters they are few.
            const std::size_t stop = std::min(size - 1, at + static_cast<std::size_t>(cols_ - 1 - end));
            for (int n = 0; plain < stop && p[plain + 1] < 0x80;) {
                ++plain;
                if (++n == 4) {
                    plain = PrintableAsciiEnd(p, plain + 1, stop + 1) - 1;
                    break;
                }
            }
        }
        if (plain > at) {
            const int count = static_cast<int>(plain - at);
            PutPlainCells(cells, end, text.data() + at, count);
            end += count;
            last = end - 1;
            at = plain;
            next = reader.Read(at, *glyph);
            continue;
        }
        const std::size_t afterNext = reader.Read(next, *following);
        if (afterNext == next) break;
        const int width = glyph->Width();
        if (end + width > cols_ - 1) {
            run.toLibvterm = RowEndGlyphs(p, at, size);
            break;
        }
        PutGlyph(cells, static_cast<std::size_t>(end), glyph->ch, glyph->Marks(), width);
        last = end;
        end += width;
        at = next;
        next = afterNext;
        std::swap(glyph, following);
    }
    if (whole && next == size && next > at) {  // the last glyph, which another follows
        const int width = glyph->Width();
        if (end + width > cols_ - 1) {
            run.toLibvterm = RowEndGlyphs(p, at, size);
        } else {
            PutGlyph(cells, static_cast<std::size_t>(end), glyph->ch, glyph->Marks(), width);
            last = end;
            end += width;
            at = next;
        }
    }
    run.placed = at;
    if (at == 0) return run;
    if (wrapped) line.continued = true;
    wrapPending_ = true;
    lastGlyph_ = VTermPos{row, last};
    lastGlyphEnd_ = end;
    repeatable_ = true;
    const CompactCell& lastCell = cells[static_cast<std::size_t>(last)];
    repeatGlyph_.assign(1, lastCell.ch);
    repeatGlyph_.append(marks_.MarksOf(lastCell));
    changed_ = true;
    Damage(row);
    columnBehind_ = end;  // libvterm's cursor follows before it next reads
    return run;
}

void Screen::PutPlainCells(std::vector<CompactCell>& cells, int col, const char* text, int count) {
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

void Screen::PutGlyph(std::vector<CompactCell>& cells, std::size_t at, char32_t ch, std::u32string_view marks,
                      int width) {
    CompactCell& target = cells[at];
    if (marks.empty() && target.ch != CompactCell::kWideTail) {
        // The common cases: a character without marks over a single-width
        // cell, or a wide one over anything but the right half of one (which
        // blanks nothing: see BlankOtherHalf).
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

void Screen::BlankOtherHalf(std::vector<CompactCell>& cells, std::size_t at, int width) {
    // Only its own other half: a half that an earlier write left alone
    // blanks nothing.
    if (cells[at].ch == CompactCell::kWideTail && at > 0 && cells[at - 1].width == 2) cells[at - 1] = BlankCell();
    if (cells[at].width == 2 && width == 1 && at + 1 < cells.size() && cells[at + 1].ch == CompactCell::kWideTail) {
        cells[at + 1] = BlankCell();
    }
}

void Screen::Resize(int rows, int cols) {
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    if (rows == rows_ && cols == cols_) return;
    vterm_set_size(vt_, rows, cols);
    changed_ = false;
    if (onChanged) onChanged();
}

void Screen::KeyChar(char32_t c, VTermModifier mod) { vterm_keyboard_unichar(vt_, c, mod); }

void Screen::Key(VTermKey key, VTermModifier mod) { vterm_keyboard_key(vt_, key, mod); }

void Screen::Paste(std::string_view utf8) {
    // Pasted text types no controls but tab and the line ends (each a
    // carriage return, as Enter types it): an escape or another control in
    // it could end bracketed paste early or edit the line it goes to.
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
        if (b == '\n' || b == '\r') {
            text.push_back('\r');
        } else if (b == '\t' || (b >= 0x20 && b != 0x7F && b != 0xC2)) {
            text.push_back(static_cast<char>(b));
        } else if (b == 0xC2 && i + 1 < utf8.size()) {
            // U+0080..U+009F are the C1 controls.
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
            } else {
                text.push_back(static_cast<char>(b));
            }
        }
    }
    vterm_keyboard_start_paste(vt_);
    if (output_ && !text.empty()) output_(text);
    vterm_keyboard_end_paste(vt_);
}

void Screen::MouseMove(int row, int col, VTermModifier mod) { vterm_mouse_move(vt_, row, col, mod); }

void Screen::MouseButton(int button, bool pressed, VTermModifier mod) {
    vterm_mouse_button(vt_, button, pressed, mod);
}

void Screen::FocusChanged(bool in) {
    if (in) {
        vterm_state_focus_in(state_);
    } else {
        vterm_state_focus_out(state_);
    }
}

std::span<const CompactCell> Screen::CellsOf(std::size_t index, std::vector<CompactCell>& scratch) const {
    if (index < scrollback_.Size()) {
        scrollback_.Unpack(index, scratch);
        return scratch;
    }
    const auto& buffer = Buffer();
    const std::size_t row = index - scrollback_.Size();
    if (row >= buffer.Size()) throw fw::OutOfBoundsException("line " + std::to_string(index));
    return buffer[row].cells;
}

bool Screen::ContinuedAt(std::size_t index) const {
    if (index < scrollback_.Size()) return scrollback_.ContinuedAt(index);
    const auto& buffer = Buffer();
    const std::size_t row = index - scrollback_.Size();
    if (row >= buffer.Size()) throw fw::OutOfBoundsException("line " + std::to_string(index));
    return buffer[row].continued;
}

LineSize Screen::SizeAt(std::size_t index) const {
    if (index < scrollback_.Size()) return LineSize::Normal;
    const auto& buffer = Buffer();
    const std::size_t row = index - scrollback_.Size();
    if (row >= buffer.Size()) throw fw::OutOfBoundsException("line " + std::to_string(index));
    return buffer[row].size;
}

Line Screen::LineAt(std::size_t index) const {
    std::vector<CompactCell> scratch;
    const Cells cells = CellsOf(index, scratch);
    Line line;
    line.continued = ContinuedAt(index);
    line.size = SizeAt(index);
    line.cells.reserve(cells.size());
    for (const CompactCell& c : cells) {
        const Pen& pen = pens_.At(c.pen);
        line.cells.push_back(Cell{c.ch, std::u32string(marks_.MarksOf(c)), static_cast<std::uint8_t>(c.width),
                                  pen.attrs, pen.fg, pen.bg});
    }
    return line;
}

std::string Screen::Contents() const {
    std::string out;
    const std::size_t count = LineCount();
    std::size_t logicalStart = 0;
    std::vector<CompactCell> scratch;
    for (std::size_t i = 0; i < count; ++i) {
        const Cells cells = CellsOf(i, scratch);
        if (i > 0 && !ContinuedAt(i)) {
            TrimTrailingBlanks(out, logicalStart);
            out.push_back('\n');
            logicalStart = out.size();
        }
        const bool wraps = i + 1 < count && ContinuedAt(i + 1);
        const int end = static_cast<int>(cells.size());
        AppendCells(out, cells, 0, wraps ? WrappedEnd(cells, end) : end, marks_);
    }
    TrimTrailingBlanks(out, logicalStart);
    return out;
}

std::string Screen::Text(std::size_t fromLine, int fromCol, std::size_t toLine, int toCol) const {
    std::string out;
    const std::size_t count = LineCount();
    if (count == 0) return out;
    toLine = std::min(toLine, count - 1);
    std::size_t logicalStart = 0;
    std::vector<CompactCell> scratch;
    for (std::size_t i = fromLine; i <= toLine; ++i) {
        const Cells cells = CellsOf(i, scratch);
        if (i > fromLine && !ContinuedAt(i)) {
            TrimTrailingBlanks(out, logicalStart);
            out.push_back('\n');
            logicalStart = out.size();
        }
        const int from = i == fromLine ? fromCol : 0;
        const int to = i == toLine ? toCol : static_cast<int>(cells.size());
        const bool wraps = i < toLine && ContinuedAt(i + 1);
        AppendCells(out, cells, from, wraps ? WrappedEnd(cells, to) : to, marks_);
    }
    // A selection that ends past the text of its last line takes no blanks.
    const Cells last = CellsOf(toLine, scratch);
    bool pastText = true;
    for (int col = toCol; col < static_cast<int>(last.size()); ++col) {
        if (!last[static_cast<std::size_t>(col)].IsBlank()) pastText = false;
    }
    if (pastText) TrimTrailingBlanks(out, logicalStart);
    return out;
}

void Screen::ClearDamage() {
    std::fill(damage_.begin(), damage_.end(), std::uint8_t{0});
    anyDamage_ = false;
    allDamaged_ = false;
}

void Screen::DamageRows(int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, rows_);
    for (int r = from; r < to; ++r) damage_[static_cast<std::size_t>(r)] = 1;
    if (from < to) anyDamage_ = true;
}

void Screen::SetPenLimit(std::size_t limit) { penLimit_ = std::max<std::size_t>(limit, 2); }

PenIndex Screen::InternPen(const Pen& pen) {
    if (pens_.Size() < penLimit_) return pens_.Intern(pen);
    if (const auto found = pens_.Find(pen)) return *found;
    // Full: unused pens go. Still full of pens in use: allow the table to
    // grow, twice the pens in use before the next compaction.
    CompactPens();
    penLimit_ = std::max(penLimit_, std::min(pens_.Size() * 2, PenTable::kMaxPens));
    if (pens_.Size() >= PenTable::kMaxPens) return PenTable::kDefault;
    return pens_.Intern(pen);
}

void Screen::CompactPens() {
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
    PenChanged();  // both indexes may have moved or gone
}

Pen Screen::BlankPen() const {
    Pen blank;
    blank.fg = pen_.fg;
    blank.bg = pen_.bg;
    blank.attrs.reverse = pen_.attrs.reverse;
    return blank;
}

void Screen::RefreshGlyphPen() {
    penIndex_ = InternPen(pen_.ToPen());
    penDirty_ = false;
}

void Screen::RefreshBlankPen() {
    blankPen_ = InternPen(BlankPen());
    blankDirty_ = false;
}

void Screen::RefreshPens() {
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

char32_t Screen::InternMarks(std::u32string_view marks) {
    if (marks.size() > 1 && marks_.Size() >= marksLimit_) {
        CompactMarks();
        // Still full of sequences in use: allow the table to grow, twice the
        // sequences in use before the next compaction.
        marksLimit_ = std::max(marksLimit_, marks_.Size() * 2);
    }
    return marks_.Intern(marks);
}

void Screen::CompactMarks() {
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

Screen::Row Screen::BlankLine() {
    Row line;
    BlankOut(line);
    return line;
}

void Screen::EraseCells(Row& line, int from, int to) {
    const int start = std::max(from, 0);
    const int end = std::min<int>(to, static_cast<int>(line.cells.size()));
    if (start < end) FillCells(line.cells, static_cast<std::size_t>(start), static_cast<std::size_t>(end), BlankCell());
}

void Screen::BlankOut(Row& line) {
    line.cells.resize(static_cast<std::size_t>(cols_));
    FillCells(line.cells, 0, line.cells.size(), BlankCell());
    line.continued = false;
    line.size = LineSize::Normal;
}

void Screen::PushScrollback(const Row& line) {
    // Kept without the blank cells at its end: most lines are short.
    std::size_t end = line.cells.size();
    PenIndex plainPen = PenTable::kDefault;  // a pen known to show no background
    while (end > 0) {
        const CompactCell& last = line.cells[end - 1];
        if (last.ch != 0) break;
        if (last.pen != plainPen) {
            const Pen& pen = pens_.At(last.pen);
            if (pen.bg.kind != CellColor::Kind::Default || pen.attrs.reverse) break;
            plainPen = last.pen;
        }
        --end;
    }
    if (scrollback_.Push(std::span<const CompactCell>(line.cells.data(), end), line.continued)) ++dropped_;
}

CellColor Screen::ToCellColor(const VTermColor& color) {
    CellColor out;
    if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color)) return out;
    if (VTERM_COLOR_IS_INDEXED(&color)) {
        out.kind = CellColor::Kind::Indexed;
        out.index = color.indexed.idx;
    } else {
        out.kind = CellColor::Kind::Rgb;
        out.red = color.rgb.red;
        out.green = color.rgb.green;
        out.blue = color.rgb.blue;
    }
    return out;
}

// --- libvterm state callbacks -------------------------------------------------

int Screen::OnPutGlyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
    auto* self = static_cast<Screen*>(user);
    if (pos.row < 0 || pos.row >= self->rows_ || pos.col < 0 || pos.col >= self->cols_) return 1;
    Row& line = self->Buffer()[static_cast<std::size_t>(pos.row)];
    if (self->wrapPending_ && pos.col == 0 && pos.row == self->lastGlyph_.row + 1) line.continued = true;

    const int width = std::clamp(info->width, 1, 2);
    char32_t marks[VTERM_MAX_CHARS_PER_CELL];
    std::size_t count = 0;
    for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && info->chars[i] != 0; ++i) marks[count++] = info->chars[i];
    const char32_t ch = self->designated_ && self->GraphicsShifted() ? AsXtermGraphics(info->chars[0]) : info->chars[0];
    self->PutGlyph(line.cells, static_cast<std::size_t>(pos.col), ch, std::u32string_view(marks, count), width);
    // A glyph at column 0 of the next row that follows with no cursor move
    // in between got there by the terminal's wrap (also when a wide glyph did
    // not fit at the end of this row).
    self->wrapPending_ = true;
    self->lastGlyph_ = pos;
    self->lastGlyphEnd_ = pos.col + width;
    self->repeatable_ = info->width > 0;
    self->repeatGlyph_.assign(1, ch);
    self->repeatGlyph_.append(marks, count);
    self->changed_ = true;
    self->Damage(pos.row);
    return 1;
}

int Screen::OnMoveCursor(VTermPos pos, VTermPos /*oldpos*/, int /*visible*/, void* user) {
    auto* self = static_cast<Screen*>(user);
    // libvterm reports the cursor at the end of each piece of text: on the
    // last glyph when that reached the last column, else just after it.
    // That keeps a pending wrap; any other move cancels it.
    if (self->wrapPending_) {
        const auto& buffer = self->Buffer();
        const int row = self->lastGlyph_.row;
        const bool doubled =
            row >= 0 && row < self->rows_ && buffer[static_cast<std::size_t>(row)].size != LineSize::Normal;
        const int width = doubled ? self->cols_ / 2 : self->cols_;
        const bool onLast = self->lastGlyphEnd_ >= width && pos.col == self->lastGlyph_.col;
        if (pos.row != row || (!onLast && pos.col != self->lastGlyphEnd_)) self->wrapPending_ = false;
    }
    if (self->cursor_.row >= 0 && self->cursor_.row < self->rows_) self->Damage(self->cursor_.row);
    self->cursor_.row = pos.row;
    self->cursor_.col = pos.col;
    if (pos.row >= 0 && pos.row < self->rows_) self->Damage(pos.row);
    self->changed_ = true;
    return 1;
}

int Screen::OnScrollRect(VTermRect rect, int downward, int rightward, void* user) {
    auto* self = static_cast<Screen*>(user);
    auto& buffer = self->Buffer();
    rect.start_row = std::max(rect.start_row, 0);
    rect.end_row = std::min(rect.end_row, self->rows_);
    rect.start_col = std::max(rect.start_col, 0);
    rect.end_col = std::min(rect.end_col, self->cols_);
    const int height = rect.end_row - rect.start_row;
    const int width = rect.end_col - rect.start_col;
    if (height <= 0 || width <= 0) return 1;
    self->changed_ = true;
    self->DamageRows(rect.start_row, rect.end_row);

    if (rightward == 0 && rect.start_col == 0 && rect.end_col == self->cols_) {
        // Whole lines move; the lines scrolled out are reused, blanked, for
        // the lines scrolled in.
        const auto n = static_cast<std::size_t>(std::min(std::abs(downward), height));
        const auto first = static_cast<std::size_t>(rect.start_row);
        const auto last = static_cast<std::size_t>(rect.end_row);
        if (downward > 0) {
            if (first == 0 && !self->alt_) {
                for (std::size_t r = 0; r < n; ++r) self->PushScrollback(buffer[r]);
            }
            buffer.Rotate(first, first + n, last);
            for (std::size_t r = last - n; r < last; ++r) self->BlankOut(buffer[r]);
        } else if (downward < 0) {
            buffer.Rotate(first, last - n, last);
            for (std::size_t r = first; r < first + n; ++r) self->BlankOut(buffer[r]);
        }
        if (self->wrapPending_ && self->lastGlyph_.row >= rect.start_row && self->lastGlyph_.row < rect.end_row) {
            self->lastGlyph_.row -= downward;
            if (self->lastGlyph_.row < rect.start_row - 1) self->wrapPending_ = false;
        }
        return 1;
    }

    // A part of the screen moves: copy through a snapshot of the rectangle.
    std::vector<std::vector<CompactCell>> snapshot(static_cast<std::size_t>(height));
    for (int r = 0; r < height; ++r) {
        const auto& cells = buffer[static_cast<std::size_t>(rect.start_row + r)].cells;
        snapshot[static_cast<std::size_t>(r)].assign(cells.begin() + rect.start_col, cells.begin() + rect.end_col);
    }
    const CompactCell blank = self->BlankCell();
    for (int r = 0; r < height; ++r) {
        auto& cells = buffer[static_cast<std::size_t>(rect.start_row + r)].cells;
        for (int c = 0; c < width; ++c) {
            const int sr = r + downward;
            const int sc = c + rightward;
            cells[static_cast<std::size_t>(rect.start_col + c)] =
                (sr >= 0 && sr < height && sc >= 0 && sc < width)
                    ? snapshot[static_cast<std::size_t>(sr)][static_cast<std::size_t>(sc)]
                    : blank;
        }
    }
    return 1;
}

int Screen::OnMoveRect(VTermRect dest, VTermRect src, void* user) {
    auto* self = static_cast<Screen*>(user);
    auto& buffer = self->Buffer();
    const int height = dest.end_row - dest.start_row;
    const int width = dest.end_col - dest.start_col;
    if (height <= 0 || width <= 0) return 1;
    std::vector<std::vector<CompactCell>> snapshot(static_cast<std::size_t>(height));
    for (int r = 0; r < height; ++r) {
        const auto& cells = buffer[static_cast<std::size_t>(src.start_row + r)].cells;
        snapshot[static_cast<std::size_t>(r)].assign(cells.begin() + src.start_col,
                                                     cells.begin() + src.start_col + width);
    }
    for (int r = 0; r < height; ++r) {
        auto& cells = buffer[static_cast<std::size_t>(dest.start_row + r)].cells;
        std::copy(snapshot[static_cast<std::size_t>(r)].begin(), snapshot[static_cast<std::size_t>(r)].end(),
                  cells.begin() + dest.start_col);
    }
    self->DamageRows(dest.start_row, dest.end_row);
    self->changed_ = true;
    return 1;
}

int Screen::OnErase(VTermRect rect, int /*selective*/, void* user) {
    auto* self = static_cast<Screen*>(user);
    auto& buffer = self->Buffer();
    for (int r = std::max(rect.start_row, 0); r < std::min(rect.end_row, self->rows_); ++r) {
        Row& line = buffer[static_cast<std::size_t>(r)];
        self->EraseCells(line, rect.start_col, rect.end_col);
        if (rect.start_col <= 0 && rect.end_col >= self->cols_) line.continued = false;
    }
    self->DamageRows(rect.start_row, rect.end_row);
    self->changed_ = true;
    return 1;
}

int Screen::OnInitPen(void* user) {
    auto* self = static_cast<Screen*>(user);
    self->pen_ = SgrPen{};
    self->PenChanged();
    return 1;
}

int Screen::OnSetPenAttr(VTermAttr attr, VTermValue* val, void* user) {
    auto* self = static_cast<Screen*>(user);
    if (self->settingPen_) return 1;  // the pen the screen already has
    auto& attrs = self->pen_.attrs;
    switch (attr) {
        case VTERM_ATTR_BOLD: attrs.bold = val->boolean != 0; break;
        case VTERM_ATTR_UNDERLINE:
            self->pen_.underline = static_cast<std::uint8_t>(val->number);
            attrs.underline = val->number != 0;
            break;
        case VTERM_ATTR_FONT: self->pen_.font = static_cast<std::uint8_t>(val->number); return 1;
        case VTERM_ATTR_ITALIC: attrs.italic = val->boolean != 0; break;
        case VTERM_ATTR_BLINK: attrs.blink = val->boolean != 0; break;
        case VTERM_ATTR_REVERSE: attrs.reverse = val->boolean != 0; break;
        case VTERM_ATTR_STRIKE: attrs.strike = val->boolean != 0; break;
        case VTERM_ATTR_FOREGROUND: self->pen_.fg = ToCellColor(val->color); break;
        case VTERM_ATTR_BACKGROUND: self->pen_.bg = ToCellColor(val->color); break;
        default: return 1;
    }
    self->PenChanged();
    return 1;
}

int Screen::OnSetTermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<Screen*>(user);
    switch (prop) {
        case VTERM_PROP_CURSORVISIBLE: self->cursor_.visible = val->boolean != 0; break;
        case VTERM_PROP_ALTSCREEN: {
            const bool alt = val->boolean != 0;
            if (alt && !self->alt_) {
                self->altLines_.Assign(static_cast<std::size_t>(self->rows_), self->BlankLine());
            }
            self->alt_ = alt;
            self->wrapPending_ = false;
            break;
        }
        case VTERM_PROP_TITLE:
            self->title_ = val->string != nullptr ? std::string(val->string) : std::string();
            if (self->onTitle) self->onTitle(self->title_);
            break;
        case VTERM_PROP_REVERSE: self->reverseVideo_ = val->boolean != 0; break;
        case VTERM_PROP_CURSORSHAPE: self->cursor_.shape = val->number; break;
        case VTERM_PROP_CURSORBLINK: self->cursor_.blink = val->boolean != 0; break;
        case VTERM_PROP_MOUSE: self->mouseMode_ = val->number; break;
        default: break;
    }
    self->DamageAll();
    self->changed_ = true;
    return 1;
}

int Screen::OnBell(void* user) {
    auto* self = static_cast<Screen*>(user);
    if (self->onBell) self->onBell();
    return 1;
}

void Screen::ResizeBuffer(std::vector<Row>& buffer, int rows, int cols, bool withScrollback, int cursorRow,
                          VTermPos* delta) {
    CompactCell blank;  // default colours: the new area has no pen yet
    // Rows first, at their width: a line that goes to the scrollback keeps
    // what lies past the new width.
    int oldRows = static_cast<int>(buffer.size());
    if (rows < oldRows) {
        int excess = oldRows - rows;
        // Blank lines below the cursor go first, then lines from the top.
        while (excess > 0 && static_cast<int>(buffer.size()) - 1 > cursorRow) {
            const Row& last = buffer.back();
            const bool blankLine =
                std::all_of(last.cells.begin(), last.cells.end(), [](const CompactCell& c) { return c.ch == 0; });
            if (!blankLine) break;
            buffer.pop_back();
            --excess;
        }
        if (excess > 0) {
            for (int r = 0; r < excess; ++r) {
                if (withScrollback) PushScrollback(buffer[static_cast<std::size_t>(r)]);
            }
            buffer.erase(buffer.begin(), buffer.begin() + excess);
            if (delta != nullptr) delta->row -= excess;
        }
        buffer.resize(static_cast<std::size_t>(rows));
    } else if (rows > oldRows) {
        int extra = rows - oldRows;
        if (withScrollback) {
            const int pulled = std::min<int>(extra, static_cast<int>(scrollback_.Size()));
            for (int r = 0; r < pulled; ++r) {
                Row line;
                scrollback_.PopBack(line.cells, line.continued);
                buffer.insert(buffer.begin(), std::move(line));
            }
            if (delta != nullptr) delta->row += pulled;
            extra -= pulled;
        }
        Row line;
        line.cells.assign(static_cast<std::size_t>(cols), blank);
        buffer.insert(buffer.end(), static_cast<std::size_t>(extra), line);
    }
    for (auto& line : buffer) {
        line.cells.resize(static_cast<std::size_t>(cols), blank);
        if (!line.cells.empty() && line.cells.back().width == 2) line.cells.back() = blank;
    }
}

int Screen::OnResize(int rows, int cols, VTermPos* delta, void* user) {
    auto* self = static_cast<Screen*>(user);
    VTermPos cursor;
    vterm_state_get_cursorpos(self->state_, &cursor);
    auto lastUsedRow = [](const std::vector<Row>& buffer) {
        for (int r = static_cast<int>(buffer.size()) - 1; r >= 0; --r) {
            const auto& cells = buffer[static_cast<std::size_t>(r)].cells;
            if (std::any_of(cells.begin(), cells.end(), [](const CompactCell& c) { return c.ch != 0; })) return r;
        }
        return 0;
    };
    std::vector<Row> lines = self->lines_.Take();
    if (self->alt_) {
        std::vector<Row> altLines = self->altLines_.Take();
        self->ResizeBuffer(altLines, rows, cols, false, cursor.row, delta);
        self->altLines_.Put(std::move(altLines));
        self->ResizeBuffer(lines, rows, cols, true, lastUsedRow(lines), nullptr);
    } else {
        self->ResizeBuffer(lines, rows, cols, true, cursor.row, delta);
        self->altLines_.Assign(static_cast<std::size_t>(rows),
                               Row{std::vector<CompactCell>(static_cast<std::size_t>(cols)), false});
    }
    self->lines_.Put(std::move(lines));
    self->rows_ = rows;
    self->cols_ = cols;
    self->damage_.assign(static_cast<std::size_t>(rows), 1);
    self->DamageAll();
    self->wrapPending_ = false;
    self->changed_ = true;
    return 1;
}

int Screen::OnSetLineInfo(int row, const VTermLineInfo* info, const VTermLineInfo* /*old*/, void* user) {
    auto* self = static_cast<Screen*>(user);
    if (row < 0 || row >= self->rows_) return 1;
    LineSize size = LineSize::Normal;
    if (info->doubleheight == 1) {
        size = LineSize::DoubleHeightTop;
    } else if (info->doubleheight == 2) {
        size = LineSize::DoubleHeightBottom;
    } else if (info->doublewidth != 0) {
        size = LineSize::DoubleWidth;
    }
    self->Buffer()[static_cast<std::size_t>(row)].size = size;
    self->Damage(row);
    self->changed_ = true;
    return 1;
}

void Screen::OnOutput(const char* s, std::size_t len, void* user) {
    auto* self = static_cast<Screen*>(user);
    if (self->capture_ != nullptr) {
        self->capture_->append(s, len);
    } else if (self->output_) {
        self->output_(std::string_view(s, len));
    }
}

// --- OutputTracker -------------------------------------------------------------

namespace {

bool Continuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// The length of the whole UTF-8 character at `at` that is no C1 control
// (U+0080 to U+009F), or 0.
std::size_t PlainUtf8Length(const unsigned char* p, std::size_t at, std::size_t size) {
    const unsigned char lead = p[at];
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF7 ? 4 : 0;
    if (length == 0 || at + length > size) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!Continuation(p[at + i])) return 0;
    }
    if (lead == 0xC2 && p[at + 1] <= 0x9F) return 0;
    return length;
}

}  // namespace

void OutputTracker::Feed(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    while (at < size) {
        // Between sequences, printable characters and whole UTF-8 characters
        // change nothing that is tracked.
        if (state_ == State::Ground && utf8Left_ == 0 && !recovering_) {
            if (p[at] >= 0x20 && p[at] <= 0x7E) {
                ++at;
                continue;
            }
            if (p[at] >= 0xC2) {
                if (const std::size_t length = PlainUtf8Length(p, at, size)) {
                    at += length;
                    continue;
                }
            }
        }
        // A control sequence that sets no mode (SGR, cursor moves) changes
        // nothing that is tracked: on to its final byte.
        if (state_ == State::Csi && utf8Left_ == 0) {
            std::size_t end = at;
            while (end < size && p[end] >= 0x20 && p[end] <= 0x3F) ++end;
            if (end < size && p[end] >= 0x40 && p[end] <= 0x7E && p[end] != 'h' && p[end] != 'l') {
                state_ = State::Ground;
                at = end + 1;
                continue;
            }
        }
        Byte(p[at++]);
    }
}

void OutputTracker::C1(char32_t c) {
    switch (c) {
        case 0x9B: state_ = State::Csi; params_.clear(); intermediate_ = 0; privateMarker_ = 0; break;
        case 0x90: case 0x98: case 0x9D: case 0x9E: case 0x9F: state_ = State::String; break;
        case 0x9C: state_ = State::Ground; break;
        case 0x8E: case 0x8F: unsafe_ = true; break;  // single shifts
        default: break;
    }
}

void OutputTracker::Byte(unsigned char b) {
    // A UTF-8 character cut short (by a control, a sequence, another
    // character): libvterm may show its replacement character with later
    // text, so the text after it stays with libvterm until it has had some.
    if (utf8Left_ > 0 && (b < 0x80 || b >= 0xC0)) {
        utf8Left_ = 0;
        recovering_ = true;
    }
    if (recovering_ && state_ == State::Ground && b >= 0x20 && b <= 0x7E) recovering_ = false;
    // Controls that act in every state.
    if (b == 0x18 || b == 0x1A) {  // CAN, SUB: the sequence is abandoned
        state_ = State::Ground;
        return;
    }
    if (b == 0x1B) {
        state_ = state_ == State::String ? State::StringEscape : State::Escape;
        intermediate_ = 0;
        return;
    }
    if (b == 0x0E || b == 0x0F) {  // SO, SI: another character set
        unsafe_ = true;
        return;
    }
    switch (state_) {
        case State::Ground:
            if (b < 0x80) return;
            if (b < 0xC0) {
                if (utf8Left_ > 0) {
                    utf8Code_ = (utf8Code_ << 6) | (b & 0x3F);
                    if (--utf8Left_ == 0 && utf8Code_ >= 0x80 && utf8Code_ <= 0x9F) C1(utf8Code_);
                } else if (b <= 0x9F) {
                    C1(b);  // a raw C1 byte: taken as the control it may be
                }
                return;
            }
            utf8Left_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : 0;
            utf8Code_ = b & (b < 0xE0 ? 0x1F : b < 0xF0 ? 0x0F : 0x07);
            return;
        case State::Escape:
            if (b >= 0x20 && b <= 0x2F) {
                intermediate_ = b;
                state_ = State::EscapeIntermediate;
            } else if (b >= 0x30 && b <= 0x7E) {
                EscapeFinal(b);
            }
            return;
        case State::EscapeIntermediate:
            if (b == '[' || b == ']' || b == 'P') {  // libvterm opens these after intermediates too
                EscapeFinal(b);
                return;
            }
            if (b >= 0x30 && b <= 0x7E) {
                // Character sets other than ASCII into G0, any set into G1-G3,
                // other coding systems, double-width or -height lines.
                const bool asciiIntoG0 = intermediate_ == '(' && b == 'B';
                if ((intermediate_ >= '(' && intermediate_ <= '/' && !asciiIntoG0) || intermediate_ == '%' ||
                    (intermediate_ == '#' && b >= '3' && b <= '6')) {
                    unsafe_ = true;
                }
                state_ = State::Ground;
            }
            return;
        case State::Csi:
            if (b >= 0x30 && b <= 0x3F) {
                if (params_.empty() && privateMarker_ == 0 && (b == '<' || b == '=' || b == '>' || b == '?')) {
                    privateMarker_ = b;
                } else if (params_.size() < 64) {
                    params_.push_back(static_cast<char>(b));
                }
            } else if (b >= 0x20 && b <= 0x2F) {
                intermediate_ = b;
            } else if (b >= 0x40 && b <= 0x7E) {
                CsiFinal(b);
            }
            return;
        case State::String:
            if (b == 0x07) state_ = State::Ground;
            return;
        case State::StringEscape:
            if (b == '\\') {
                state_ = State::Ground;
            } else {
                state_ = State::Escape;
                Byte(b);
            }
            return;
    }
}

void OutputTracker::EscapeFinal(unsigned char b) {
    state_ = State::Ground;
    switch (b) {
        case '[': state_ = State::Csi; params_.clear(); intermediate_ = 0; privateMarker_ = 0; break;
        case ']': case 'P': case 'X': case '^': case '_': state_ = State::String; break;
        case 'c':  // full reset
            insert_ = false;
            unsafe_ = false;
            break;
        case 'N': case 'O': case 'n': case 'o': case '|': case '}': case '~': unsafe_ = true; break;
        default: break;
    }
}

void OutputTracker::CsiFinal(unsigned char b) {
    state_ = State::Ground;
    if (intermediate_ != 0 || (b != 'h' && b != 'l')) return;
    const bool set = b == 'h';
    std::size_t at = 0;
    while (at <= params_.size()) {
        const std::size_t end = std::min(params_.find(';', at), params_.size());
        std::string_view param = std::string_view(params_).substr(at, end - at);
        while (param.size() > 1 && param.front() == '0') param.remove_prefix(1);  // (libvterm reads "04" as 4)
        if (privateMarker_ == 0 && param == "4") insert_ = set;
        // Origin mode and left/right margins: sticky once set.
        if (privateMarker_ == '?' && set && (param == "6" || param == "69")) unsafe_ = true;
        at = end + 1;
    }
}

}  // namespace terminal
