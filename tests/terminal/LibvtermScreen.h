#pragma once
// libvterm as the oracle that the Terminal's screen is compared with cell for
// cell where libvterm reads output as xterm does (the screen comparison tests
// and the differential fuzz harness): each line as the descriptions of its
// cells (character, marks, width, attributes, colours), the scrollback's
// lines first, and the cursor. Two oracles:
// - LibvtermScreen: libvterm with its own screen layer (which leaves the
//   other half of a wide character that a glyph writes over half of, and
//   keeps no line's wrap);
// - LibvtermStateScreen: libvterm's state layer writing the cells through the
//   screen's own cell writer (CellWriter, ScreenRows, ScrollbackRing), with
//   the lines it wraps followed from its glyphs and moves, and a mark that
//   combines with the glyph before it keeping that glyph's pen (libvterm
//   writes the glyph again in the pen of the moment), and the halves of a
//   wide character that an erase or a move parts made blanks after it (as
//   xterm makes them, where libvterm leaves them).

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include <vterm.h>

#include "terminal/CellWriter.h"
#include "terminal/Screen.h"
#include "terminal/ScreenRows.h"
#include "terminal/Scrollback.h"

namespace terminal_oracle {

// A cell as text: its characters, its width when wide, its attributes and
// colours when not the default ones.
struct Attributes {
    bool bold = false;
    bool underline = false;
    bool italic = false;
    bool blink = false;
    bool reverse = false;
    bool strike = false;
};

// A line as the descriptions of its cells, each followed by a space (one
// string a line: the tests compare after every step), without the cells at
// its end that were never written and show no colour (a line in the
// scrollback is kept without them). A cell's description: its character in
// hexadecimal, its marks after '+', 'w' when wide, its attributes, then its
// colours (/f, /b); "blank" for an erased cell, with its background; "tail"
// for the right half of a wide character (libvterm keeps no pen of its own
// for it).
using LineText = std::string;

inline void AppendHex(std::string& out, std::uint32_t value) {
    char digits[8];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (n > 0) out.push_back(digits[--n]);
}

// A colour after `prefix` (nothing for the default colour).
inline void AppendColour(std::string& out, const char* prefix, const terminal::CellColor& color) {
    switch (color.kind) {
        case terminal::CellColor::Kind::Default: return;
        case terminal::CellColor::Kind::Indexed:
            out += prefix;
            out += std::to_string(color.index);
            return;
        case terminal::CellColor::Kind::Rgb:
            out += prefix;
            out += std::to_string(color.red) + "," + std::to_string(color.green) + "," + std::to_string(color.blue);
            return;
    }
}

inline void AppendColour(std::string& out, const char* prefix, const VTermColor& color) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color)) return;
    out += prefix;
    if (VTERM_COLOR_IS_INDEXED(&color)) {
        out += std::to_string(color.indexed.idx);
    } else {
        out += std::to_string(color.rgb.red) + "," + std::to_string(color.rgb.green) + "," +
               std::to_string(color.rgb.blue);
    }
}

template <typename Colour>
void AppendCell(LineText& out, char32_t ch, std::u32string_view marks, int width, const Attributes& a,
                const Colour& fg, const Colour& bg) {
    if (ch == terminal::Cell::kWideTail) {
        out += "tail ";
        return;
    }
    if (ch == 0) {
        out += a.reverse ? "blankr" : "blank";
        AppendColour(out, "/b", bg);
        out.push_back(' ');
        return;
    }
    AppendHex(out, static_cast<std::uint32_t>(ch));
    for (const char32_t mark : marks) {
        out.push_back('+');
        AppendHex(out, static_cast<std::uint32_t>(mark));
    }
    if (width == 2) out.push_back('w');
    if (a.bold) out.push_back('b');
    if (a.underline) out.push_back('u');
    if (a.italic) out.push_back('i');
    if (a.blink) out.push_back('k');
    if (a.reverse) out.push_back('r');
    if (a.strike) out.push_back('s');
    AppendColour(out, "/f", fg);
    AppendColour(out, "/b", bg);
    out.push_back(' ');
}

inline LineText LineOf(const terminal::Line& line) {
    LineText text;
    std::size_t kept = 0;  // up to the last cell that is no blank of the default colours
    for (const terminal::Cell& cell : line.cells) {
        const Attributes attributes{cell.attrs.bold,  cell.attrs.underline, cell.attrs.italic,
                                    cell.attrs.blink, cell.attrs.reverse,   cell.attrs.strike};
        AppendCell(text, cell.ch, cell.combining, cell.width, attributes, cell.fg, cell.bg);
        if (cell.ch != 0 || cell.bg.kind != terminal::CellColor::Kind::Default || cell.attrs.reverse) kept = text.size();
    }
    text.resize(kept);
    return text;
}

inline LineText LineOf(const VTermScreenCell* cells, int cols) {
    LineText text;
    std::size_t kept = 0;
    for (int col = 0; col < cols; ++col) {
        const VTermScreenCell& cell = cells[col];
        char32_t marks[VTERM_MAX_CHARS_PER_CELL];
        std::size_t count = 0;
        for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[0] != 0 && cell.chars[i] != 0; ++i) {
            marks[count++] = cell.chars[i];
        }
        const Attributes attributes{cell.attrs.bold != 0,  cell.attrs.underline != 0, cell.attrs.italic != 0,
                                    cell.attrs.blink != 0, cell.attrs.reverse != 0,   cell.attrs.strike != 0};
        AppendCell(text, cell.chars[0], std::u32string_view(marks, count), cell.width, attributes, cell.fg, cell.bg);
        if (cell.chars[0] != 0 || !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) || cell.attrs.reverse != 0) kept = text.size();
    }
    text.resize(kept);
    return text;
}

// libvterm with its own screen layer and a scrollback of `scrollback` lines.
class LibvtermScreen {
public:
    LibvtermScreen(int rows, int cols, std::size_t scrollback) : vt_(vterm_new(rows, cols)), limit_(scrollback) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_set_callbacks(screen_, &kCallbacks, this);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_state_set_bold_highbright(vterm_obtain_state(vt_), 1);
        vterm_screen_reset(screen_, 1);
    }
    ~LibvtermScreen() { vterm_free(vt_); }
    LibvtermScreen(const LibvtermScreen&) = delete;
    LibvtermScreen& operator=(const LibvtermScreen&) = delete;

    void Write(const std::string& bytes) {
        vterm_input_write(vt_, bytes.data(), bytes.size());
        vterm_screen_flush_damage(screen_);
    }
    void Resize(int rows, int cols) { vterm_set_size(vt_, rows, cols); }

    // The scrollback (oldest first), then the screen's rows.
    std::vector<LineText> Lines() const {
        std::vector<LineText> lines;
        for (const auto& line : scrollback_) lines.push_back(LineOf(line.data(), static_cast<int>(line.size())));
        int rows = 0;
        int cols = 0;
        vterm_get_size(vt_, &rows, &cols);
        std::vector<VTermScreenCell> cells(static_cast<std::size_t>(cols));
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < cols; ++col) vterm_screen_get_cell(screen_, VTermPos{row, col}, &cells[col]);
            lines.push_back(LineOf(cells.data(), cols));
        }
        return lines;
    }

private:
    static int PushLine(int cols, const VTermScreenCell* cells, void* user) {
        auto* self = static_cast<LibvtermScreen*>(user);
        self->scrollback_.emplace_back(cells, cells + cols);
        if (self->scrollback_.size() > self->limit_) self->scrollback_.pop_front();
        return 1;
    }
    static int PopLine(int cols, VTermScreenCell* cells, void* user) {
        auto* self = static_cast<LibvtermScreen*>(user);
        if (self->scrollback_.empty()) return 0;
        const auto& line = self->scrollback_.back();
        for (int col = 0; col < cols; ++col) {
            if (static_cast<std::size_t>(col) < line.size()) {
                cells[col] = line[static_cast<std::size_t>(col)];
                if (col == cols - 1) cells[col].width = 1;  // libvterm writes a wide cell's half past the row
            } else {
                cells[col] = VTermScreenCell{};
                cells[col].width = 1;
                vterm_color_indexed(&cells[col].fg, 0);
                cells[col].fg.type = VTERM_COLOR_DEFAULT_FG;
                vterm_color_indexed(&cells[col].bg, 0);
                cells[col].bg.type = VTERM_COLOR_DEFAULT_BG;
            }
        }
        self->scrollback_.pop_back();
        return 1;
    }
    static const VTermScreenCallbacks kCallbacks;

    VTerm* vt_;
    std::size_t limit_;
    VTermScreen* screen_ = nullptr;
    std::deque<std::vector<VTermScreenCell>> scrollback_;
};

inline const VTermScreenCallbacks LibvtermScreen::kCallbacks = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &LibvtermScreen::PushLine, &LibvtermScreen::PopLine,
};

inline std::vector<LineText> LinesOf(const terminal::Screen& screen) {
    std::vector<LineText> lines;
    for (std::size_t index = 0; index < screen.LineCount(); ++index) lines.push_back(LineOf(screen.LineAt(index)));
    return lines;
}


// Where the screen and libvterm's screen differ (their lines, scrollback
// first), empty when they end alike. (Not their cursors: libvterm leaves its
// cursor above the screen when a resize moves the lines it was on to the
// scrollback.)
inline std::string Difference(const terminal::Screen& screen, const LibvtermScreen& reference) {
    const std::vector<LineText> ours = LinesOf(screen);
    const std::vector<LineText> theirs = reference.Lines();
    if (ours.size() != theirs.size()) return std::to_string(ours.size()) + " lines against " + std::to_string(theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (ours[i] != theirs[i]) {
            return "line " + std::to_string(i) + ":\n" + ours[i] + "\nagainst\n" + theirs[i];
        }
    }
    return {};
}

// libvterm's state layer over the screen's own cells.
class LibvtermStateScreen {
public:
    LibvtermStateScreen(int rows, int cols, std::size_t scrollback)
        : rows_(rows), cols_(cols), vt_(vterm_new(rows, cols)), scrollback_(scrollback),
          writer_(lines_, altLines_, scrollback_) {
        terminal::ScreenRows::Row blank;
        blank.cells.resize(static_cast<std::size_t>(cols));
        lines_.Assign(static_cast<std::size_t>(rows), blank);
        altLines_.Assign(static_cast<std::size_t>(rows), blank);
        vterm_set_utf8(vt_, 1);
        state_ = vterm_obtain_state(vt_);
        vterm_state_set_callbacks(state_, &kCallbacks, this);
        vterm_state_set_bold_highbright(state_, 1);
        vterm_state_reset(state_, 1);
    }
    ~LibvtermStateScreen() { vterm_free(vt_); }
    LibvtermStateScreen(const LibvtermStateScreen&) = delete;
    LibvtermStateScreen& operator=(const LibvtermStateScreen&) = delete;

    void Write(const std::string& bytes) {
        // (In slices, each but the first starting with an ASCII byte:
        // libvterm decodes a piece of text into a buffer on the stack, reads
        // a character in two pieces as two, and a mark that starts a piece
        // after a glyph in the last column as a glyph of its own.)
        for (std::size_t at = 0; at < bytes.size();) {
            std::size_t n = std::min<std::size_t>(4096, bytes.size() - at);
            while (at + n < bytes.size() && n > 1 && static_cast<unsigned char>(bytes[at + n]) >= 0x80) --n;
            vterm_input_write(vt_, bytes.data() + at, n);
            at += n;
        }
    }
    void SetPenLimit(std::size_t limit) { writer_.SetPenLimit(limit); }
    VTermPos Cursor() const {
        VTermPos pos;
        vterm_state_get_cursorpos(state_, &pos);
        return pos;
    }
    std::size_t LineCount() const { return scrollback_.Size() + static_cast<std::size_t>(rows_); }
    std::uint64_t Dropped() const { return dropped_; }
    terminal::Line LineAt(std::size_t index) const {
        std::vector<terminal::CompactCell> scratch;
        const terminal::ScreenRows::Row* row = nullptr;
        bool continued = false;
        if (index < scrollback_.Size()) {
            scrollback_.Unpack(index, scratch);
            continued = scrollback_.ContinuedAt(index);
        } else {
            row = &Buffer()[index - scrollback_.Size()];
            scratch = row->cells;
            continued = row->continued;
        }
        terminal::Line line;
        line.continued = continued;
        line.size = row != nullptr ? row->size : terminal::LineSize::Normal;
        for (const terminal::CompactCell& c : scratch) {
            const terminal::Pen& pen = writer_.PenAt(c.pen);
            line.cells.push_back(terminal::Cell{c.ch, std::u32string(writer_.Marks().MarksOf(c)),
                                                static_cast<std::uint8_t>(c.width), pen.attrs, pen.fg, pen.bg});
        }
        return line;
    }

private:
    using Row = terminal::ScreenRows::Row;
    terminal::ScreenRows& Buffer() { return alt_ ? altLines_ : lines_; }
    const terminal::ScreenRows& Buffer() const { return alt_ ? altLines_ : lines_; }

    void Blank(Row& line) {
        line.cells.resize(static_cast<std::size_t>(cols_));
        writer_.Blank(line.cells, 0, line.cells.size());
        line.continued = false;
        line.size = terminal::LineSize::Normal;
    }
    // Blanks the halves of wide characters left without their other half.
    void BlankPartedHalves(Row& line) {
        auto& cells = line.cells;
        const terminal::CompactCell blank = writer_.BlankCell();
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (cells[c].ch == terminal::CompactCell::kWideTail) {
                cells[c] = blank;
            } else if (cells[c].width == 2) {
                if (c + 1 < cells.size() && cells[c + 1].ch == terminal::CompactCell::kWideTail) {
                    ++c;
                } else {
                    cells[c] = blank;
                }
            }
        }
    }
    void Push(const Row& line) {
        std::size_t end = line.cells.size();
        terminal::PenIndex plainPen = terminal::PenTable::kDefault;
        while (end > 0) {
            const terminal::CompactCell& last = line.cells[end - 1];
            if (last.ch != 0) break;
            if (last.pen != plainPen) {
                const terminal::Pen& pen = writer_.PenAt(last.pen);
                if (pen.bg.kind != terminal::CellColor::Kind::Default || pen.attrs.reverse) break;
                plainPen = last.pen;
            }
            --end;
        }
        if (scrollback_.Push(std::span<const terminal::CompactCell>(line.cells.data(), end), line.continued)) {
            ++dropped_;
        }
    }
    static terminal::CellColor ToCellColor(const VTermColor& color) {
        terminal::CellColor out;
        if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color)) return out;
        if (VTERM_COLOR_IS_INDEXED(&color)) {
            out.kind = terminal::CellColor::Kind::Indexed;
            out.index = color.indexed.idx;
        } else {
            out.kind = terminal::CellColor::Kind::Rgb;
            out.red = color.rgb.red;
            out.green = color.rgb.green;
            out.blue = color.rgb.blue;
        }
        return out;
    }

    static int OnPutGlyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
        auto* self = static_cast<LibvtermStateScreen*>(user);
        if (pos.row < 0 || pos.row >= self->rows_ || pos.col < 0 || pos.col >= self->cols_) return 1;
        // (libvterm puts a mark that comes alone as a glyph of no width, in
        // the cell that the next glyph takes.)
        if (info->width <= 0) return 1;
        Row& line = self->Buffer()[static_cast<std::size_t>(pos.row)];
        const int width = std::clamp(info->width, 1, 2);
        std::u32string marks;
        for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && info->chars[i] != 0; ++i) marks.push_back(info->chars[i]);
        auto& cell = line.cells[static_cast<std::size_t>(pos.col)];
        // The glyph before written again with a mark, the cursor not moved
        // since: it keeps its pen.
        const bool combined = !marks.empty() && !self->movedSinceGlyph_ && pos.row == self->lastGlyph_.row &&
                              pos.col == self->lastGlyph_.col && cell.ch == info->chars[0];
        self->writer_.ReadyPens();
        const terminal::PenIndex pen = cell.pen;
        self->writer_.PutGlyph(line.cells, static_cast<std::size_t>(pos.col), info->chars[0], marks, width);
        // (A wide glyph over the left half of another: that one's right half goes, as in xterm.)
        if (width == 2) self->writer_.EndRun(line.cells, static_cast<std::size_t>(pos.col + 2));
        if (combined) {
            line.cells[static_cast<std::size_t>(pos.col)].pen = pen;
            if (width == 2 && pos.col + 1 < self->cols_) line.cells[static_cast<std::size_t>(pos.col + 1)].pen = pen;
            return 1;
        }
        // A glyph at column 0 of the next line (or of the line the cursor
        // was on, after a line feed that scrolled) where no cursor move
        // took it got there by the terminal's wrap.
        const VTermPos at = self->at_;
        if (pos.col == 0 && !(pos.row == at.row && pos.col == at.col) &&
            (pos.row == at.row + 1 || (pos.row == at.row && at.col > 0))) {
            line.continued = true;
        }
        self->at_ = VTermPos{pos.row, pos.col + width};
        self->lastGlyph_ = pos;
        self->lastWidth_ = width;
        self->movedSinceGlyph_ = false;
        return 1;
    }
    static int OnMoveCursor(VTermPos pos, VTermPos, int, void* user) {
        auto* self = static_cast<LibvtermStateScreen*>(user);
        self->at_ = pos;
        // Past the glyph put last, or (after one that ends at the row's
        // edge) waiting on it, the cursor has not left it.
        const VTermPos glyph = self->lastGlyph_;
        const int end = glyph.col + self->lastWidth_;
        const bool after = pos.row == glyph.row && (pos.col == end || (end >= self->cols_ && pos.col >= glyph.col));
        if (!after) self->movedSinceGlyph_ = true;
        return 1;
    }
    static int OnScrollRect(VTermRect rect, int downward, int rightward, void* user) {
        auto* self = static_cast<LibvtermStateScreen*>(user);
        auto& buffer = self->Buffer();
        rect.start_row = std::max(rect.start_row, 0);
        rect.end_row = std::min(rect.end_row, self->rows_);
        rect.start_col = std::max(rect.start_col, 0);
        rect.end_col = std::min(rect.end_col, self->cols_);
        const int height = rect.end_row - rect.start_row;
        const int width = rect.end_col - rect.start_col;
        if (height <= 0 || width <= 0) return 1;
        if (rightward == 0 && rect.start_col == 0 && rect.end_col == self->cols_) {
            const auto n = static_cast<std::size_t>(std::min(std::abs(downward), height));
            const auto first = static_cast<std::size_t>(rect.start_row);
            const auto last = static_cast<std::size_t>(rect.end_row);
            if (downward > 0) {
                if (first == 0 && !self->alt_) {
                    for (std::size_t r = 0; r < n; ++r) self->Push(buffer[r]);
                }
                buffer.Rotate(first, first + n, last);
                for (std::size_t r = last - n; r < last; ++r) self->Blank(buffer[r]);
            } else if (downward < 0) {
                buffer.Rotate(first, last - n, last);
                for (std::size_t r = first; r < first + n; ++r) self->Blank(buffer[r]);
            }
            return 1;
        }
        const terminal::CompactCell blank = self->writer_.BlankCell();
        std::vector<std::vector<terminal::CompactCell>> snapshot(static_cast<std::size_t>(height));
        for (int r = 0; r < height; ++r) {
            const auto& cells = buffer[static_cast<std::size_t>(rect.start_row + r)].cells;
            snapshot[static_cast<std::size_t>(r)].assign(cells.begin() + rect.start_col, cells.begin() + rect.end_col);
        }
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
            self->BlankPartedHalves(buffer[static_cast<std::size_t>(rect.start_row + r)]);
        }
        return 1;
    }
    static int OnErase(VTermRect rect, int, void* user) {
        auto* self = static_cast<LibvtermStateScreen*>(user);
        for (int r = std::max(rect.start_row, 0); r < std::min(rect.end_row, self->rows_); ++r) {
            Row& line = self->Buffer()[static_cast<std::size_t>(r)];
            const int from = std::max(rect.start_col, 0);
            const int to = std::min(rect.end_col, self->cols_);
            if (from < to) self->writer_.Blank(line.cells, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
            self->BlankPartedHalves(line);
            if (from == 0 && to >= self->cols_) line.continued = false;
        }
        return 1;
    }
    static int OnInitPen(void* user) {
        static_cast<LibvtermStateScreen*>(user)->writer_.SetCurrentPen(terminal::SgrPen{});
        return 1;
    }
    static int OnSetPenAttr(VTermAttr attr, VTermValue* val, void* user) {
        auto* self = static_cast<LibvtermStateScreen*>(user);
        terminal::SgrPen pen = self->writer_.CurrentPen();
        switch (attr) {
            case VTERM_ATTR_BOLD: pen.attrs.bold = val->boolean != 0; break;
            case VTERM_ATTR_UNDERLINE:
                pen.underline = static_cast<std::uint8_t>(val->number);
                pen.attrs.underline = val->number != 0;
                break;
            case VTERM_ATTR_FONT: pen.font = static_cast<std::uint8_t>(val->number); break;
            case VTERM_ATTR_ITALIC: pen.attrs.italic = val->boolean != 0; break;
            case VTERM_ATTR_BLINK: pen.attrs.blink = val->boolean != 0; break;
            case VTERM_ATTR_REVERSE: pen.attrs.reverse = val->boolean != 0; break;
            case VTERM_ATTR_STRIKE: pen.attrs.strike = val->boolean != 0; break;
            case VTERM_ATTR_FOREGROUND: pen.fg = ToCellColor(val->color); break;
            case VTERM_ATTR_BACKGROUND: pen.bg = ToCellColor(val->color); break;
            default: return 1;
        }
        self->writer_.SetCurrentPen(pen);
        return 1;
    }
    static int OnSetTermProp(VTermProp prop, VTermValue* val, void* user) {
        auto* self = static_cast<LibvtermStateScreen*>(user);
        if (prop == VTERM_PROP_ALTSCREEN) {
            const bool alt = val->boolean != 0;
            if (alt && !self->alt_) {
                Row blank;
                self->Blank(blank);
                self->altLines_.Assign(static_cast<std::size_t>(self->rows_), blank);
            }
            self->alt_ = alt;
        }
        return 1;
    }
    static int OnSetLineInfo(int row, const VTermLineInfo* info, const VTermLineInfo*, void* user) {
        auto* self = static_cast<LibvtermStateScreen*>(user);
        if (row < 0 || row >= self->rows_) return 1;
        terminal::LineSize size = terminal::LineSize::Normal;
        if (info->doubleheight == 1) {
            size = terminal::LineSize::DoubleHeightTop;
        } else if (info->doubleheight == 2) {
            size = terminal::LineSize::DoubleHeightBottom;
        } else if (info->doublewidth != 0) {
            size = terminal::LineSize::DoubleWidth;
        }
        self->Buffer()[static_cast<std::size_t>(row)].size = size;
        return 1;
    }
    static inline const VTermStateCallbacks kCallbacks = {
        &OnPutGlyph, &OnMoveCursor, &OnScrollRect, nullptr,        &OnErase,       &OnInitPen,
        &OnSetPenAttr, &OnSetTermProp, nullptr,     nullptr,       &OnSetLineInfo,
    };

    int rows_;
    int cols_;
    VTerm* vt_;
    VTermState* state_ = nullptr;
    terminal::ScreenRows lines_;
    terminal::ScreenRows altLines_;
    terminal::ScrollbackRing scrollback_;
    terminal::CellWriter writer_;
    bool alt_ = false;
    std::uint64_t dropped_ = 0;
    VTermPos lastGlyph_{-1, -1};
    int lastWidth_ = 1;
    bool movedSinceGlyph_ = false;  // the cursor left the glyph put last
    VTermPos at_{0, 0};  // where the cursor was reported, or went after the glyph put last
};

// Where the screen and the oracle differ (their lines, with each line's wrap
// and size, scrollback first, and their cursors), empty when they end alike.
inline std::string Difference(const terminal::Screen& screen, const LibvtermStateScreen& reference) {
    std::ostringstream out;
    if (screen.LineCount() != reference.LineCount() || screen.Dropped() != reference.Dropped()) {
        out << screen.LineCount() << " lines against " << reference.LineCount();
        return out.str();
    }
    for (std::size_t i = 0; i < screen.LineCount(); ++i) {
        const terminal::Line a = screen.LineAt(i);
        const terminal::Line b = reference.LineAt(i);
        const LineText ours = LineOf(a);
        const LineText theirs = LineOf(b);
        if (ours != theirs || a.continued != b.continued || a.size != b.size) {
            out << "line " << i << (a.continued ? " (continued)" : "") << ":\n"
                << ours << "\nagainst" << (b.continued ? " (continued)" : "") << "\n" << theirs;
            return out.str();
        }
    }
    const VTermPos cursor = reference.Cursor();
    if (screen.Cursor().row != cursor.row || screen.Cursor().col != cursor.col) {
        out << "cursor " << screen.Cursor().row << "," << screen.Cursor().col << " against " << cursor.row << ","
            << cursor.col;
        return out.str();
    }
    return {};
}

}  // namespace terminal_oracle
