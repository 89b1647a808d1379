#include "terminal/Screen.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/core/Errors.h"
#include "platform/core/Utf8.h"
#include "terminal/CharWidths.h"

namespace terminal {

namespace {

using Cells = std::span<const CompactCell>;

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

}  // namespace

const VTermStateCallbacks Screen::kCallbacks = {
    &Screen::OnPutGlyph,  &Screen::OnMoveCursor, &Screen::OnScrollRect, &Screen::OnMoveRect,
    &Screen::OnErase,     &Screen::OnInitPen,    &Screen::OnSetPenAttr, &Screen::OnSetTermProp,
    &Screen::OnBell,      &Screen::OnResize,     &Screen::OnSetLineInfo,
};

namespace {

VTerm* NewVterm(int rows, int cols) {
    VTerm* vt = vterm_new(rows, cols);
    if (vt == nullptr) throw fw::OutOfMemoryException("the terminal emulator could not be created");
    vterm_set_utf8(vt, 1);
    return vt;
}

}  // namespace

Screen::Screen(int rows, int cols, std::size_t scrollbackLimit)
    : rows_(std::max(rows, 1)), cols_(std::max(cols, 1)), scrollbackLimit_(scrollbackLimit),
      vt_(NewVterm(rows_, cols_)), state_(vterm_obtain_state(vt_)), scrollback_(scrollbackLimit),
      writer_(lines_, altLines_, scrollback_), placer_(vt_, *this, writer_) {
    lines_.Assign(static_cast<std::size_t>(rows_), BlankLine());
    altLines_.Assign(static_cast<std::size_t>(rows_), BlankLine());
    damage_.assign(static_cast<std::size_t>(rows_), 1);
    vterm_output_set_callback(vt_, &Screen::OnOutput, this);
    vterm_state_set_callbacks(state_, &kCallbacks, this);
    vterm_state_set_bold_highbright(state_, 1);
    vterm_state_reset(state_, 1);
    changed_ = false;
}

Screen::~Screen() { vterm_free(vt_); }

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
        if (end != std::string_view::npos ? control.kind != Control::Kind::Dcs : !controls_.InDeviceControlString()) {
            // A string held from earlier writes that a CAN, SUB or another
            // escape cut short never reaches libvterm.
            heldString_.clear();
            droppingString_ = false;
        }
        if (end == std::string_view::npos) {
            if (controls_.InDeviceControlString()) {
                HoldString(bytes.substr(from), controls_.PendingStart());
                from = bytes.size();
            }
            break;
        }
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
        if (control.kind == Control::Kind::Dcs) {
            // The whole string, with what was held of it from earlier writes.
            std::string whole = std::move(heldString_);
            heldString_.clear();
            const bool dropped = std::exchange(droppingString_, false);
            whole.append(bytes.substr(from, end));
            if (AnswerStatusRequest(control)) {
                // libvterm drops the string (CAN), and an empty operating
                // system command takes what it kept of it.
                if (!dropped) Input(std::string_view(whole).substr(0, whole.size() - 1));
                Input("\x18\x1b]\x07");
            } else if (!dropped) {
                Input(whole);
            }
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
    if (control.IsCsi('>', "", 'm') || control.IsCsi('>', "", 'n') || control.IsCsi('?', "", 'm')) {
        // xterm's key modifier resources: only modifyOtherKeys (4) is kept;
        // set (m, a missing value resets it), disabled (n), asked (? m).
        const std::vector<int> args = control.Numbers();
        if (args.front() == 4) {
            if (control.leader == '?') {
                Reply("\x1b[>4;" + std::to_string(modifyOtherKeys_) + "m");
            } else if (control.final == 'n' || args.size() < 2 || args[1] < 0) {
                modifyOtherKeys_ = 0;
            } else if (args[1] <= 2) {
                modifyOtherKeys_ = args[1];
            }
        }
        return true;
    }
    if (control.final == 'u' && control.kind == Control::Kind::Csi && control.leader != 0 &&
        control.intermediates.empty()) {  // the keyboard protocol's flags
        const int screen = alt_ ? 1 : 0;
        const std::vector<int> args = control.Numbers();
        const int first = std::max(args.front(), 0);
        switch (control.leader) {
            case '?': Reply("\x1b[?" + std::to_string(keyboard_.Flags(screen)) + "u"); break;
            case '>': keyboard_.Push(screen, first); break;
            case '<': keyboard_.Pop(screen, std::max(args.front(), 1)); break;
            case '=': keyboard_.Set(screen, first, args.size() > 1 && args[1] > 0 ? args[1] : 1); break;
            default: break;
        }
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
            ReportMode(mode, saved_.Saved(alt_ ? 1 : 0));
            return true;
        }
    }
    return false;
}

void Screen::HoldString(std::string_view bytes, std::size_t start) {
    if (start != std::string_view::npos) {  // the text before the string goes on
        Input(bytes.substr(0, start));
        bytes = bytes.substr(start);
    }
    if (droppingString_) return;
    heldString_.append(bytes);
    if (heldString_.size() > kMaxHeldString) {
        // Too long to hold: libvterm gets its beginning and drops it (CAN).
        Input(heldString_);
        Input("\x18");
        heldString_.clear();
        droppingString_ = true;
    }
}

bool Screen::AnswerStatusRequest(const Control& control) {
    // A status request (DECRQSS) of a setting libvterm does not report it
    // answers with a format that reads past its arguments: the screen says
    // the request is invalid, as xterm does.
    if (control.params.substr(0, 2) != "$q") return false;
    static constexpr std::string_view kReported[] = {"m", "r", "s", " q", "\"q"};
    const std::string_view setting = std::string_view(control.params).substr(2);
    if (!control.overflow && std::find(std::begin(kReported), std::end(kReported), setting) != std::end(kReported)) {
        return false;
    }
    Reply("\x1bP0$r\x1b\\");
    return true;
}

void Screen::Prepare(const Control& control) {
    const bool wrap = wrapPending_;  // (libvterm reads no glyph on the way)
    if (saved_.Prepare(control, alt_ ? 1 : 0)) wrapPending_ = wrap;
}

SavedCursors::Cursor Screen::CursorNow() const {
    SavedCursors::Cursor cursor;
    cursor.saved = true;
    vterm_state_get_cursorpos(state_, &cursor.pos);
    cursor.pen = writer_.CurrentPen();
    cursor.visible = cursor_.visible;
    cursor.blink = cursor_.blink;
    cursor.shape = cursor_.shape;
    return cursor;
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
    // showed is put back. (The blank that the clearing leaves is looked up
    // first: see ReadyPens.)
    writer_.ReadyPens();
    std::vector<Row> shown = altLines_.Take();
    Input("\x1b[?1047h");
    altLines_.Put(std::move(shown));
}

void Screen::Complete(const Control& control) {
    switch (control.kind) {
        case Control::Kind::Shift: saved_.Shift(control.final == '\x0e' ? 1 : 0); return;
        case Control::Kind::Osc:
            if (control.params.starts_with("8;")) {
                SetHyperlink(control);
            } else if (!control.overflow) {
                AnswerColourQueries(control, colourOf, state_, [this](std::string_view bytes) { Reply(bytes); });
            }
            return;
        case Control::Kind::Overlong:
        case Control::Kind::Dropped:
        case Control::Kind::Dcs: return;  // never reach here (Feed)
        case Control::Kind::Escape:
            if (control.IsEscape("", '7')) {
                saved_.Save(alt_ ? 1 : 0);
            } else if (control.IsEscape("", '8')) {
                saved_.Restore(alt_ ? 1 : 0);
            } else if (control.IsEscape("", 'c')) {
                saved_.Reset();
                writer_.SetLink({}, {});
                wideColumns_ = false;
                insertMode_ = false;
                newlineMode_ = false;
                keypadApplication_ = false;
                modifyOtherKeys_ = 0;
                keyboard_.Reset();
            } else if (control.IsEscape("", '=') || control.IsEscape("", '>')) {
                keypadApplication_ = control.final == '=';
            } else if (control.IsEscape("#", '8')) {
                // The screen alignment test leaves the cursor home, as in
                // xterm (libvterm leaves it where it was).
                Input("\x1b[H");
                wrapPending_ = false;
            } else if (control.IsEscape("", 'n') || control.IsEscape("", 'o')) {
                saved_.Shift(control.final == 'n' ? 2 : 3);
            } else {
                saved_.Designate(control);
            }
            return;
        case Control::Kind::Csi:
            if (control.IsCsi(0, "!", 'p')) {  // soft reset
                saved_.SoftReset();
                insertMode_ = false;
                keypadApplication_ = false;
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
                        case 7:
                            if (set) WaitToWrapAtRowEnd();
                            break;
                        case 47: ShowAlternate(set); break;
                        case 1048:
                            if (set) {
                                saved_.Save(alt_ ? 1 : 0);
                            } else {
                                saved_.Restore(alt_ ? 1 : 0);
                            }
                            break;
                        case 1049:
                            // The cursor is saved on the normal screen, before the switch.
                            if (set) {
                                saved_.Save(0);
                            } else {
                                saved_.Restore(0);
                            }
                            break;
                        default: break;
                    }
                }
            }
            return;
    }
}

void Screen::SetHyperlink(const Control& control) {
    // `8 ; params ; URI`, the params `key=value` pairs separated by ':'
    // (only `id` is read). An empty URI ends the link; so does a command
    // that is malformed or too long, or a URI or id the table does not take
    // (the text after it is no link, rather than part of the one before).
    const std::string_view command = std::string_view(control.params).substr(2);
    const std::size_t split = command.find(';');
    if (control.overflow || split == std::string_view::npos) {
        writer_.SetLink({}, {});
        return;
    }
    std::string_view id;
    for (std::string_view params = command.substr(0, split); !params.empty();) {
        const std::size_t end = std::min(params.find(':'), params.size());
        const std::string_view param = params.substr(0, end);
        if (param.starts_with("id=")) id = param.substr(3);
        params.remove_prefix(std::min(end + 1, params.size()));
    }
    writer_.SetLink(command.substr(split + 1), id);
}

std::string_view Screen::HyperlinkOf(const CompactCell& cell) const {
    const LinkTable::Link* link = writer_.Links().At(writer_.PenAt(cell.pen).link);
    return link != nullptr ? std::string_view(link->uri) : std::string_view();
}

std::string_view Screen::HyperlinkAt(std::size_t index, int col) const {
    std::vector<CompactCell> scratch;
    const Cells cells = CellsOf(index, scratch);
    if (col < 0 || static_cast<std::size_t>(col) >= cells.size()) return {};
    return HyperlinkOf(cells[static_cast<std::size_t>(col)]);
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

void Screen::WaitToWrapAtRowEnd() {
    // A glyph written in the last column with autowrap off: once it is on
    // again, the next character wraps, as in xterm. libvterm's cursor waits
    // to wrap only after a glyph it writes there with autowrap on: it writes
    // the glyph again, which then gets its cells back (pen and marks).
    if (insertMode_ || !repeatable_ || GlyphAtRowEnd() == nullptr) return;
    writer_.ReadyPens();  // (the cells kept hold their pens meanwhile)
    const VTermPos at = lastGlyph_;
    auto& cells = Buffer()[static_cast<std::size_t>(at.row)].cells;
    const auto col = static_cast<std::size_t>(at.col);
    const std::vector<CompactCell> kept(cells.begin() + static_cast<std::ptrdiff_t>(col), cells.end());
    std::string glyph = "\x1b[" + std::to_string(at.col + 1) + "G";
    for (const char32_t c : repeatGlyph_) fw::AppendUtf8(glyph, c);
    Input(glyph);
    std::copy(kept.begin(), kept.end(), cells.begin() + static_cast<std::ptrdiff_t>(col));
}

void Screen::ReportMode(int mode, bool set) {
    Reply("\x1b[?" + std::to_string(mode) + ";" + (set ? "1" : "2") + "$y");
}

void Screen::SetColumnMode(bool wide) {
    // As the VT100 does when it switches columns: margins reset, the screen
    // cleared and the cursor home (the size stays).
    wideColumns_ = wide;
    Input("\x1b[r");
    if (PrivateMode(69)) Input("\x1b[s");
    Input("\x1b[2J\x1b[H");
}

void Screen::Write(std::string_view bytes) {
    if (bytes.empty()) return;
    placer_.Write(bytes);
    if (changed_) {
        changed_ = false;
        if (onChanged) onChanged();
    }
}

std::vector<CompactCell>* Screen::TextRow(int row) {
    if (row < 0 || row >= rows_) return nullptr;
    return &Buffer()[static_cast<std::size_t>(row)].cells;
}

void Screen::TextPlaced(int row, int col, int lastCol, int end) { GlyphsPut(row, col, lastCol, end, true); }

void Screen::CursorSet(VTermPos pos) { CursorMoved(pos); }

CompactCell* Screen::GlyphAtRowEnd() {
    if (!wrapPending_ || lastGlyph_.row < 0 || lastGlyph_.row >= rows_) return nullptr;
    VTermPos pos;
    vterm_state_get_cursorpos(state_, &pos);
    Row& line = Buffer()[static_cast<std::size_t>(lastGlyph_.row)];
    const int width = line.size != LineSize::Normal ? cols_ / 2 : cols_;
    if (pos.row != lastGlyph_.row || pos.col != lastGlyph_.col || lastGlyphEnd_ < width) return nullptr;
    CompactCell& cell = line.cells[static_cast<std::size_t>(lastGlyph_.col)];
    if (cell.ch == 0 || cell.ch == CompactCell::kWideTail) return nullptr;
    return &cell;
}

bool Screen::CombineAtRowEnd(std::u32string_view marks) {
    writer_.ReadyPens();  // (the glyph's pen is held while it is written again)
    CompactCell* cell = GlyphAtRowEnd();
    if (cell == nullptr) return false;
    // The glyph keeps its pen; libvterm keeps as many marks as a cell holds.
    std::u32string all(writer_.Marks().MarksOf(*cell));
    all.append(marks);
    all.resize(std::min<std::size_t>(all.size(), VTERM_MAX_CHARS_PER_CELL - 1));
    const PenIndex pen = cell->pen;
    const auto col = static_cast<std::size_t>(lastGlyph_.col);
    auto& cells = Buffer()[static_cast<std::size_t>(lastGlyph_.row)].cells;
    writer_.PutGlyph(cells, col, cell->ch, all, cell->width);
    cells[col].pen = pen;
    repeatGlyph_.assign(1, cells[col].ch);
    repeatGlyph_.append(all);
    changed_ = true;
    Damage(lastGlyph_.row);
    return true;
}

void Screen::GlyphsPut(int row, int col, int lastCol, int end, bool repeatable) {
    Row& line = Buffer()[static_cast<std::size_t>(row)];
    // A glyph at column 0 of the next row that follows with no cursor move
    // in between got there by the terminal's wrap (also when a wide glyph did
    // not fit at the end of this row).
    if (wrapPending_ && col == 0 && row == lastGlyph_.row + 1) line.continued = true;
    wrapPending_ = true;
    lastGlyph_ = VTermPos{row, lastCol};
    lastGlyphEnd_ = end;
    repeatable_ = repeatable;
    const CompactCell& last = line.cells[static_cast<std::size_t>(lastCol)];
    repeatGlyph_.assign(1, last.ch);
    if (last.combining != 0) repeatGlyph_.append(writer_.Marks().MarksOf(last));
    changed_ = true;
    Damage(row);
}

void Screen::Resize(int rows, int cols) {
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    if (rows == rows_ && cols == cols_) return;
    vterm_set_size(vt_, rows, cols);
    changed_ = false;
    if (onChanged) onChanged();
}

KeyModes Screen::KeyboardModes() {
    KeyModes modes;
    modes.cursorApplication = PrivateMode(1);
    modes.keypadApplication = keypadApplication_;
    modes.newline = newlineMode_;
    modes.modifyOtherKeys = modifyOtherKeys_;
    modes.keyboardFlags = keyboard_.Flags(alt_ ? 1 : 0);
    return modes;
}

void Screen::SendKey(const KeyPress& press) { Reply(EncodeKey(press, KeyboardModes())); }

namespace {

KeyPress WithModifiers(KeyPress press, VTermModifier mod) {
    press.shift = (mod & VTERM_MOD_SHIFT) != 0;
    press.alt = (mod & VTERM_MOD_ALT) != 0;
    press.ctrl = (mod & VTERM_MOD_CTRL) != 0;
    return press;
}

}  // namespace

void Screen::KeyChar(char32_t c, VTermModifier mod) {
    KeyPress press;
    press.ch = c;
    SendKey(WithModifiers(press, mod));
}

void Screen::Key(VTermKey key, VTermModifier mod) {
    KeyPress press;
    press.keypad = key >= VTERM_KEY_KP_0 && key < VTERM_KEY_MAX;
    if (key >= VTERM_KEY_FUNCTION_0 && key <= VTERM_KEY_FUNCTION_MAX) {
        press.key = KeyName::Function;
        press.number = key - VTERM_KEY_FUNCTION_0;
    } else if (press.keypad) {
        static constexpr char32_t kKeypad[] = {U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8',
                                               U'9', U'*', U'+', U',', U'-', U'.', U'/'};
        if (key == VTERM_KEY_KP_ENTER) {
            press.key = KeyName::Enter;
        } else if (key == VTERM_KEY_KP_EQUAL) {
            press.ch = U'=';
        } else {
            press.ch = kKeypad[key - VTERM_KEY_KP_0];
        }
    } else {
        switch (key) {
            case VTERM_KEY_ENTER: press.key = KeyName::Enter; break;
            case VTERM_KEY_TAB: press.key = KeyName::Tab; break;
            case VTERM_KEY_BACKSPACE: press.key = KeyName::Backspace; break;
            case VTERM_KEY_ESCAPE: press.key = KeyName::Escape; break;
            case VTERM_KEY_UP: press.key = KeyName::Up; break;
            case VTERM_KEY_DOWN: press.key = KeyName::Down; break;
            case VTERM_KEY_LEFT: press.key = KeyName::Left; break;
            case VTERM_KEY_RIGHT: press.key = KeyName::Right; break;
            case VTERM_KEY_INS: press.key = KeyName::Insert; break;
            case VTERM_KEY_DEL: press.key = KeyName::Delete; break;
            case VTERM_KEY_HOME: press.key = KeyName::Home; break;
            case VTERM_KEY_END: press.key = KeyName::End; break;
            case VTERM_KEY_PAGEUP: press.key = KeyName::PageUp; break;
            case VTERM_KEY_PAGEDOWN: press.key = KeyName::PageDown; break;
            default: return;
        }
    }
    SendKey(WithModifiers(press, mod));
}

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
        const Pen& pen = writer_.PenAt(c.pen);
        line.cells.push_back(Cell{c.ch, std::u32string(writer_.Marks().MarksOf(c)), static_cast<std::uint8_t>(c.width),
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
        AppendCells(out, cells, 0, wraps ? WrappedEnd(cells, end) : end, writer_.Marks());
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
        AppendCells(out, cells, from, wraps ? WrappedEnd(cells, to) : to, writer_.Marks());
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

Screen::Row Screen::BlankLine() {
    Row line;
    BlankOut(line);
    return line;
}

void Screen::EraseCells(Row& line, int from, int to) {
    const int start = std::max(from, 0);
    const int end = std::min<int>(to, static_cast<int>(line.cells.size()));
    if (start < end) writer_.Blank(line.cells, static_cast<std::size_t>(start), static_cast<std::size_t>(end));
}

void Screen::BlankOut(Row& line) {
    line.cells.resize(static_cast<std::size_t>(cols_));
    writer_.Blank(line.cells, 0, line.cells.size());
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
            const Pen& pen = writer_.PenAt(last.pen);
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
    const int width = std::clamp(info->width, 1, 2);
    char32_t marks[VTERM_MAX_CHARS_PER_CELL];
    std::size_t count = 0;
    for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && info->chars[i] != 0; ++i) marks[count++] = info->chars[i];
    const char32_t ch = self->saved_.GraphicsShifted() ? AsXtermGraphics(info->chars[0]) : info->chars[0];
    self->writer_.PutGlyph(line.cells, static_cast<std::size_t>(pos.col), ch, std::u32string_view(marks, count), width);
    self->GlyphsPut(pos.row, pos.col, pos.col, pos.col + width, info->width > 0);
    return 1;
}

int Screen::OnMoveCursor(VTermPos pos, VTermPos /*oldpos*/, int /*visible*/, void* user) {
    static_cast<Screen*>(user)->CursorMoved(pos);
    return 1;
}

void Screen::CursorMoved(VTermPos pos) {
    // libvterm reports the cursor at the end of each piece of text: on the
    // last glyph when that reached the last column, else just after it.
    // That keeps a pending wrap; any other move cancels it.
    if (wrapPending_) {
        const int row = lastGlyph_.row;
        const bool doubled =
            row >= 0 && row < rows_ && Buffer()[static_cast<std::size_t>(row)].size != LineSize::Normal;
        const int width = doubled ? cols_ / 2 : cols_;
        const bool onLast = lastGlyphEnd_ >= width && pos.col == lastGlyph_.col;
        if (pos.row != row || (!onLast && pos.col != lastGlyphEnd_)) wrapPending_ = false;
    }
    if (cursor_.row >= 0 && cursor_.row < rows_) Damage(cursor_.row);
    cursor_.row = pos.row;
    cursor_.col = pos.col;
    if (pos.row >= 0 && pos.row < rows_) Damage(pos.row);
    changed_ = true;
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

    // A part of the screen moves: copy through a snapshot of the rectangle
    // (the blank looked up first: see ReadyPens).
    const CompactCell blank = self->writer_.BlankCell();
    std::vector<std::vector<CompactCell>> snapshot(static_cast<std::size_t>(height));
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
    self->writer_.SetCurrentPen(SgrPen{});
    return 1;
}

int Screen::OnSetPenAttr(VTermAttr attr, VTermValue* val, void* user) {
    auto* self = static_cast<Screen*>(user);
    if (self->placer_.TellingPen()) return 1;  // the pen the screen already has
    SgrPen pen = self->writer_.CurrentPen();
    auto& attrs = pen.attrs;
    switch (attr) {
        case VTERM_ATTR_BOLD: attrs.bold = val->boolean != 0; break;
        case VTERM_ATTR_UNDERLINE:
            pen.underline = static_cast<std::uint8_t>(val->number);
            attrs.underline = val->number != 0;
            break;
        case VTERM_ATTR_FONT: pen.font = static_cast<std::uint8_t>(val->number); break;
        case VTERM_ATTR_ITALIC: attrs.italic = val->boolean != 0; break;
        case VTERM_ATTR_BLINK: attrs.blink = val->boolean != 0; break;
        case VTERM_ATTR_REVERSE: attrs.reverse = val->boolean != 0; break;
        case VTERM_ATTR_STRIKE: attrs.strike = val->boolean != 0; break;
        case VTERM_ATTR_FOREGROUND: pen.fg = ToCellColor(val->color); break;
        case VTERM_ATTR_BACKGROUND: pen.bg = ToCellColor(val->color); break;
        default: return 1;
    }
    self->writer_.SetCurrentPen(pen);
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
    // libvterm reports the cursor style (DECRQSS of DECSCUSR) blinking or
    // steady as set, but the view draws it steady: the report says so.
    std::string steady;
    const std::string_view report(s, len);
    if (report.size() >= 8 && report.substr(0, 5) == "\x1bP1$r" && report[5] >= '1' && report[5] <= '6' &&
        report.substr(6, 2) == " q") {
        steady.assign(report);
        steady[5] = static_cast<char>('2' + (report[5] - '1') / 2 * 2);
        s = steady.data();
    }
    if (self->capture_ != nullptr) {
        self->capture_->append(s, len);
    } else if (self->output_) {
        self->output_(std::string_view(s, len));
    }
}

}  // namespace terminal
