/*
 * Interprets the bytes a program writes as a terminal does, and encodes keys, pastes and mouse
 * events the other way. Write cuts the bytes into text, which the placer puts at the cursor, and
 * controls, which Dispatch sends to the handler for their kind. The handlers share one cursor, the
 * modes and the margins, kept zero-based with exclusive ends (rows top_ to bottom_ - 1, columns
 * left_ to right_ - 1), and change cells through the editor and the writer. Changes gather in the
 * damage, which Write announces once at its end. Answers and typed input both leave through Reply.
 */
#include "terminal/Screen.h"

#include <algorithm>
#include <utility>

#include "platform/core/Errors.h"
#include "platform/core/Utf8.h"

namespace terminal {

// A size below 1 is raised to 1, so that limits such as rows_ - 1 stay at 0 or above. The margins
// start as the whole screen: bottom_ and right_ are exclusive ends.
Screen::Screen(int rows, int cols, std::size_t scrollbackLimit)
    : rows_(std::max(rows, 1)), cols_(std::max(cols, 1)), scrollbackLimit_(scrollbackLimit),
      scrollback_(scrollbackLimit), damage_(rows_), writer_(lines_, altLines_, scrollback_),
      editor_(lines_, altLines_, scrollback_, writer_, damage_),
      placer_(*this, editor_, damage_, writer_, charsets_, modes_), text_(editor_, scrollback_, writer_),
      bottom_(rows_), right_(cols_) {
    // Both screens get their rows here, so that switching to the alternate one later finds rows to
    // index.
    const Row blank = editor_.BlankLine(cols_);
    lines_.Assign(static_cast<std::size_t>(rows_), blank);
    altLines_.Assign(static_cast<std::size_t>(rows_), blank);
    ResetTabs();
}

Screen::~Screen() = default;

// A shortcut past DispatchByKind, which has to leave the same state as the long way: it too makes
// the placer forget before it acts.
[[gnu::always_inline]] inline void Screen::Dispatch(const Control& control) {
    if (control.IsPlainCsi() && modes_.Has(Mode::Ansi)) {
        // What full-screen programs and colouring filters write most first:
        // the colour changes and cursor positions.
        switch (control.final) {
            case 'm':
                placer_.Forget();
                writer_.ApplyRendition(control);
                return;
            case 'H':
            case 'f':
                // Only SGR may carry sub-parameters; the long way ignores a position that has
                // them.
                if (control.HasSubParams()) break;
                placer_.Forget();
                // Parameters count from 1, MoveTo from 0: `5;10` goes to row 4, column 9, and
                // missing parameters go to 0, 0.
                MoveTo(control.Param(0, 1) - 1, control.Param(1, 1) - 1);
                return;
            default: break;
        }
    }
    DispatchByKind(control);
}

void Screen::Write(std::string_view bytes) {
    if (bytes.empty()) return;
    if (charset_) [[unlikely]] {
        // (Into UTF-8: the C1 controls of the set become characters, which
        // are not executed.)
        decoded_.clear();
        // From here on `bytes` views decoded_, so nothing may change decoded_ until the loop has
        // ended.
        charset_->Decode(bytes, decoded_);
        bytes = decoded_;
    }
    // Kept to tell at the end whether the cursor moved: both the row it left and the row it is on
    // are then drawn again.
    const TextCursor before = cursor_;
    std::size_t at = 0;
    std::size_t start = 0;
    for (;;) {
        // Next moves `at` past what it found; for text, the run is the bytes from `start` up to
        // `at`.
        const ControlScanner::Found found = scanner_.Next(bytes, at, start);
        if (found == ControlScanner::Found::Nothing) break;
        if (found == ControlScanner::Found::Text) {
            std::string_view text = bytes.substr(start, at - start);
            // The two bytes after a VT52 `ESC Y` arrive as text but are an address. The count left
            // in vt52Address_ lasts between calls, so they may come in separate writes.
            if (vt52Address_ > 0) text.remove_prefix(Vt52Address(text));
            // The last argument tells the placer that the run reaches the end of this write, so
            // that its text may go on in the next one.
            if (!text.empty()) placer_.Place(text, cursor_, Layout(), at == bytes.size());
            continue;
        }
        // Text the placer still holds is settled at the present cursor, before the control can
        // move it or change the modes.
        if (placer_.Holding()) placer_.CutShort(cursor_, Layout());
        Dispatch(scanner_.Current());
    }
    if (!(cursor_ == before)) {
        // The old row is checked because a callback run by a control may have made the screen
        // smaller meanwhile.
        if (before.row < rows_) damage_.Row(before.row);
        damage_.Row(cursor_.row);
    }
    // TakeChanged stands first so that it is called even while onChanged is unset.
    if (damage_.TakeChanged() && onChanged) onChanged();
}

// The long way for a control. The order of the tests matters: the repeat comes before the placer
// forgets, since it needs the glyph last written, and requests for reports are answered before the
// handlers that would otherwise ignore them.
void Screen::DispatchByKind(const Control& control) {
    const bool ansi = modes_.Has(Mode::Ansi);
    if (ansi && control.IsCsi(0, "", 'b')) {
        // The repeat writes the glyph just written again, as text would
        // (at most a screenful: more would only scroll the same glyph into
        // the scrollback, at a program's asking for a few bytes).
        placer_.Repeat(control.Count(0), rows_ * cols_, cursor_, Layout());
        return;
    }
    placer_.Forget();
    switch (control.kind) {
        case Control::Kind::Execute: Execute(control.final); break;
        case Control::Kind::Escape:
            if (ansi && ScreenReports::Asks(control)) {
                Reply(ScreenReports::Answer(control, Reported()));
            } else if (ansi) {
                Escape(control);
            } else {
                Vt52Escape(control);
            }
            break;
        case Control::Kind::Csi:
            // (The VT52 mode has no control sequences; only SGR has sub-parameters.)
            if (!ansi || (control.HasSubParams() && !control.IsCsi(0, "", 'm'))) {
                Ignore();
                break;
            }
            // The first test that takes the sequence wins. Csi therefore sees no leader and can go
            // by the intermediates and the final byte alone.
            if (ScreenReports::Asks(control)) {
                Reply(ScreenReports::Answer(control, Reported()));
            } else if (KeyboardRequests::Takes(control)) {
                Reply(keyboard_.Take(control, ScreenIndex()));
            } else if (control.leader != 0) {
                PrivateCsi(control);
            } else {
                Csi(control);
            }
            break;
        case Control::Kind::Osc: Osc(control); break;
        case Control::Kind::Dcs:
            if (ScreenReports::Asks(control)) {
                Reply(ScreenReports::Answer(control, Reported()));
            } else {
                Ignore();
            }
            break;
    }
}

void Screen::Execute(char control) {
    switch (control) {
        case '\a':
            if (onBell) onBell();
            break;
        case '\b': {
            // The left margin stops a cursor that is at it or right of it; one already left of it
            // goes on to column 0. With left_ at 5, column 5 stays and column 3 becomes 2.
            const int limit = modes_.Has(Mode::LeftRightMargins) && cursor_.col >= left_ ? left_ : 0;
            cursor_.wrapPending = false;
            cursor_.col = std::max(cursor_.col - 1, limit);
            break;
        }
        case '\t': Tab(1); break;
        // Vertical tab and form feed act as a line feed. The column is kept unless the newline
        // mode adds the carriage return.
        case '\n':
        case '\v':
        case '\f':
            LineFeed();
            if (modes_.Has(Mode::Newline)) CarriageReturn();
            break;
        case '\r': CarriageReturn(); break;
        case '\x0e': ChangeCharsets([](Charsets& sets) { sets.Shift(1); }); break;
        case '\x0f': ChangeCharsets([](Charsets& sets) { sets.Shift(0); }); break;
        default: Ignore(); break;
    }
}

// Handles escapes of the ANSI mode with no intermediate or exactly one; longer ones are ignored
// whole.
void Screen::Escape(const Control& control) {
    const Intermediates& inter = control.intermediates;
    if (inter.empty()) {
        switch (control.final) {
            case '7': SaveCursor(ScreenIndex()); break;
            case '8': RestoreCursor(); break;
            case '=': modes_.Set(Mode::KeypadApplication, true); break;
            case '>': modes_.Set(Mode::KeypadApplication, false); break;
            case 'c': HardReset(); break;
            case 'D': LineFeed(); break;
            case 'E':
                LineFeed();
                CarriageReturn();
                break;
            // Needs the cursor's column to be below cols_, the length of tabs_.
            case 'H': tabs_[static_cast<std::size_t>(cursor_.col)] = true; break;
            case 'M': ReverseIndex(); break;
            case 'N': ChangeCharsets([](Charsets& sets) { sets.SingleShift(2); }); break;
            case 'O': ChangeCharsets([](Charsets& sets) { sets.SingleShift(3); }); break;
            case 'n': ChangeCharsets([](Charsets& sets) { sets.Shift(2); }); break;
            case 'o': ChangeCharsets([](Charsets& sets) { sets.Shift(3); }); break;
            default: Ignore(); break;
        }
        return;
    }
    if (inter.size() != 1) {
        Ignore();
        return;
    }
    // The position of the intermediate in these strings gives the slot. Sets of 96 characters
    // cannot go into G0, so their string starts at G1 and 1 is added: `(` is slot 0, and `-`,
    // found at 0, is slot 1.
    static constexpr std::string_view k94 = "()*+";
    static constexpr std::string_view k96 = "-./";
    if (const std::size_t slot = k94.find(inter[0]); slot != std::string_view::npos) {
        ChangeCharsets([&](Charsets& sets) { sets.Designate(static_cast<int>(slot), control.final); });
    } else if (const std::size_t slot96 = k96.find(inter[0]); slot96 != std::string_view::npos) {
        ChangeCharsets([&](Charsets& sets) { sets.Designate(static_cast<int>(slot96) + 1, control.final); });
    } else if (inter[0] == '#') {
        LineSize size = LineSize::Normal;
        switch (control.final) {
            case '3': size = LineSize::DoubleHeightTop; break;
            case '4': size = LineSize::DoubleHeightBottom; break;
            case '5': size = LineSize::Normal; break;
            case '6': size = LineSize::DoubleWidth; break;
            // Returns at once, as do unknown finals, so that the assignment below is reached only
            // with a line size.
            case '8': AlignmentTest(); return;
            default: Ignore(); return;
        }
        // Line sizes and left and right margins exclude each other: turning on that mode (69)
        // makes the shown rows normal, and while it is on no size is taken here.
        if (modes_.Has(Mode::LeftRightMargins)) return;
        Buffer()[static_cast<std::size_t>(cursor_.row)].size = size;
        damage_.Row(cursor_.row);
    } else {
        Ignore();
    }
}

// The escapes of the VT52 mode, where the same letters mean other things than in Escape: `ESC D`
// moves left here and feeds a line there.
void Screen::Vt52Escape(const Control& control) {
    if (!control.intermediates.empty()) {
        Ignore();
        return;
    }
    switch (control.final) {
        case 'A': MoveVertically(-1); break;
        case 'B': MoveVertically(1); break;
        case 'C': MoveHorizontally(1); break;
        case 'D': MoveHorizontally(-1); break;
        case 'F': ChangeCharsets([](Charsets& sets) { sets.SetVt52Graphics(true); }); break;
        case 'G': ChangeCharsets([](Charsets& sets) { sets.SetVt52Graphics(false); }); break;
        case 'H': MoveTo(0, 0); break;
        case 'I': ReverseIndex(); break;
        case 'J': EraseInDisplay(0); break;
        case 'K': EraseInLine(0); break;
        // Only notes that two address bytes follow; Write hands them to Vt52Address as they come.
        case 'Y': vt52Address_ = 2; break;
        case 'Z': Reply("\x1b/Z"); break;
        case '=': modes_.Set(Mode::KeypadApplication, true); break;
        case '>': modes_.Set(Mode::KeypadApplication, false); break;
        case '<':
            modes_.Set(Mode::Ansi, true);
            // The graphics set goes off with the mode, because `ESC G`, which turns it off, is
            // read in the VT52 mode only.
            ChangeCharsets([](Charsets& sets) { sets.SetVt52Graphics(false); });
            break;
        default: Ignore(); break;
    }
}

// Takes the address bytes from the front of `text` and returns how many it used, from 0 to 2; the
// caller places the rest as text. Each byte is its value plus 32: `%` (37) is kept as row 5, then
// `*` (42) is column 10 and the cursor moves to 5, 10. MoveTo holds values outside the screen to
// its edges.
std::size_t Screen::Vt52Address(std::string_view text) {
    std::size_t used = 0;
    while (vt52Address_ > 0 && used < text.size()) {
        const int value = static_cast<unsigned char>(text[used++]) - 32;
        if (--vt52Address_ == 1) {
            vt52Row_ = value;
        } else {
            MoveTo(vt52Row_, value);
        }
    }
    return used;
}

void Screen::Csi(const Control& control) {
    const Intermediates& inter = control.intermediates;
    const int n = control.Count(0);
    if (!inter.empty()) {
        if (inter == " ") {
            switch (control.final) {
                case '@': ShiftColumns(n); break;   // SL
                case 'A': ShiftColumns(-n); break;  // SR
                case 'q': {                         // DECSCUSR
                    const int style = control.Param(0, 1);
                    // An unknown style leaves both shape and blinking as they are.
                    if (style > 6) break;
                    // Styles go in pairs, blinking then steady: 3 is a blinking underline, 4 a
                    // steady one. 0 counts as 1, the blinking block.
                    cursorBlink_ = style <= 1 || style % 2 == 1;
                    cursorShape_ = style <= 2   ? CursorShape::Block
                                   : style <= 4 ? CursorShape::Underline
                                                : CursorShape::Bar;
                    damage_.All();
                    break;
                }
                default: Ignore(); break;
            }
        } else if (inter == "!" && control.final == 'p') {
            SoftReset();
        } else if (inter == "\"" && control.final == 'q') {
            // Only 1 turns protection on; any other value turns it off.
            protectedCells_ = control.Param(0, 0) == 1;
        } else if (inter == "'" && (control.final == '}' || control.final == '~')) {
            // DECIC, DECDC: columns inserted or deleted at the cursor's, in the region.
            if (InsideMargins()) {
                // Spans all rows of the region, not just the cursor's. Inserting moves the columns
                // from the cursor to the right, hence -n; deleting moves them to the left.
                const CellRect rect{top_, bottom_, cursor_.col, modes_.Has(Mode::LeftRightMargins) ? right_ : cols_};
                editor_.Scroll(rect, 0, control.final == '}' ? -n : n);
                placer_.ForgetGlyph();
            }
        } else {
            Ignore();
        }
        return;
    }
    // MoveTo adds the margins back in origin mode. A control that sets one coordinate must
    // therefore take the origin off the one it keeps: with top_ at 4 and the cursor in row 6, `G`
    // passes 2 and the cursor stays in row 6.
    const bool origin = modes_.Has(Mode::Origin);
    const int rowOrigin = origin ? top_ : 0;
    const int colOrigin = origin && modes_.Has(Mode::LeftRightMargins) ? left_ : 0;
    switch (control.final) {
        case '@': InsertCells(n); break;
        case 'A': MoveVertically(-n); break;
        case 'B': MoveVertically(n); break;
        case 'C':
        case 'a': MoveHorizontally(n); break;
        case 'D': MoveHorizontally(-n); break;
        case 'E':
            MoveVertically(n);
            CarriageReturn();
            break;
        case 'F':
            MoveVertically(-n);
            CarriageReturn();
            break;
        case 'G':
        case '`': MoveTo(cursor_.row - rowOrigin, control.Param(0, 1) - 1); break;
        case 'I': Tab(n); break;
        case 'J': EraseInDisplay(control.Param(0, 0)); break;
        case 'K': EraseInLine(control.Param(0, 0)); break;
        case 'L': InsertLines(n); break;
        case 'M': InsertLines(-n); break;
        case 'P': InsertCells(-n); break;
        case 'S': ScrollRegion(n); break;
        case 'T':
            // (With five parameters it would be xterm's mouse highlighting.)
            if (control.count <= 1) {
                ScrollRegion(-n);
            } else {
                Ignore();
            }
            break;
        case 'X': {
            const int width = RowWidth(cursor_.row);
            cursor_.wrapPending = false;
            // The count is cut at the row's end: from column 78 of 80, a count of 5 erases columns
            // 78 and 79. The cursor stays.
            editor_.Erase(CellRect{cursor_.row, cursor_.row + 1, cursor_.col, std::min(cursor_.col + n, width)});
            break;
        }
        case 'Z': Tab(-n); break;
        case 'd': MoveTo(control.Param(0, 1) - 1, cursor_.col - colOrigin); break;
        case 'e': {  // VPR, as xterm moves it: held to the screen only
            // Unlike `B`, this passes the bottom margin unless origin mode is on. With 24 rows,
            // bottom_ at 10 and the cursor in row 5, a count of 20 ends in row 23, where `B` would
            // stop in row 9.
            cursor_.row = std::min(cursor_.row + n, origin ? bottom_ - 1 : rows_ - 1);
            cursor_.wrapPending = false;
            break;
        }
        case 'g':
            // 0 (or no parameter) clears the stop in the cursor's column, 3 clears all of them;
            // other values do nothing.
            if (control.Param(0, 0) == 0) tabs_[static_cast<std::size_t>(cursor_.col)] = false;
            if (control.Param(0, 0) == 3) std::fill(tabs_.begin(), tabs_.end(), false);
            break;
        case 'h':
        case 'l': SetModes(control, control.final == 'h'); break;
        // Without parameters this is 1 and rows_, which makes the region the whole screen again.
        case 'r': SetMargins(control.Param(0, 1), control.Param(1, rows_)); break;
        case 's':
            // Left and right margins in their mode, else the save of the cursor (SCOSC).
            if (modes_.Has(Mode::LeftRightMargins)) {
                SetLeftRightMargins(control.Param(0, 1), control.Param(1, cols_));
            } else {
                SaveCursor(ScreenIndex());
            }
            break;
        case 'u': RestoreCursor(); break;  // SCORC
        default: Ignore(); break;
    }
}

void Screen::PrivateCsi(const Control& control) {
    if (control.leader != '?' || !control.intermediates.empty()) {
        Ignore();
        return;
    }
    switch (control.final) {
        case 'h':
        case 'l': SetModes(control, control.final == 'h'); break;
        case 'J': EraseInDisplay(control.Param(0, 0)); break;  // DECSED
        case 'K': EraseInLine(control.Param(0, 0)); break;     // DECSEL
        default: Ignore(); break;
    }
}

// One sequence may name several modes. They are applied from left to right, and an unknown one is
// passed over without stopping those after it.
void Screen::SetModes(const Control& control, bool on) {
    const bool dec = control.leader == '?';
    for (std::size_t i = 0; i < control.count; ++i) {
        const int mode = control.params[i];
        if (mode < 0) continue;
        if (dec) {
            if (!SetPrivateMode(mode, on)) Ignore();
        } else if (const std::optional<Mode> named = TerminalModes::Named(mode, false)) {
            modes_.Set(*named, on);
        } else {
            Ignore();
        }
    }
    // The placer's choice depends on the modes, so it is made again once all of them are set.
    placer_.ChoosePrinter();  // (insert mode)
}

// Returns false for a mode it does not know. Modes that need more than a flag come first, then the
// mouse modes, then those that TerminalModes names.
bool Screen::SetPrivateMode(int mode, bool on) {
    switch (mode) {
        case 3: SetColumnMode(on); return true;
        case 6:
            // The mode is set before the move, because MoveTo reads it: turned on, home is the
            // corner of the margins; turned off, the corner of the screen.
            modes_.Set(Mode::Origin, on);
            MoveTo(0, 0);
            return true;
        case 69:
            modes_.Set(Mode::LeftRightMargins, on);
            if (on) {
                for (std::size_t row = 0; row < Buffer().Size(); ++row) Buffer()[row].size = LineSize::Normal;
                damage_.All();
            } else {
                // The margins go back to the full width, so that turning the mode on again starts
                // without any limit.
                left_ = 0;
                right_ = cols_;
            }
            return true;
        case 47: ShowAlternate(on, false); return true;
        case 1047:
            // As xterm: the alternate screen is cleared as it is left.
            if (!on && editor_.Alternate()) EraseInDisplay(2);
            ShowAlternate(on, false);
            return true;
        case 1048:
            if (on) {
                SaveCursor(ScreenIndex());
            } else {
                RestoreCursor();
            }
            return true;
        case 1049:
            // The cursor is saved on the normal screen, before the switch,
            // and restored after the switch back (also when it was not shown).
            if (on) {
                // Slot 0 is named outright rather than taken from the screen shown. On the way
                // back RestoreCursor reads the slot of the screen shown, so it has to follow the
                // switch.
                SaveCursor(0);
                ShowAlternate(true, true);
            } else {
                ShowAlternate(false, false);
                RestoreCursor();
            }
            return true;
        default: break;
    }
    if (modes_.SetMouse(mode, on)) return true;
    const std::optional<Mode> named = TerminalModes::Named(mode, true);
    if (!named) return false;
    modes_.Set(*named, on);
    // (The VT52 mode goes on at the reset of DECANM; ESC < ends it.)
    if (*named == Mode::CursorVisible || *named == Mode::ReverseVideo) damage_.All();
    return true;
}

// Called when text goes on past the end of a line. The layout is worked out anew, since the row
// now under the cursor may have another width.
TextLayout Screen::WrapLine(TextCursor& /*cursor: the screen's own*/) {
    // To the left margin first: the line feed then scrolls the region at its
    // bottom margin, wherever the line was.
    cursor_.col = modes_.Has(Mode::LeftRightMargins) ? left_ : 0;
    LineFeed();
    return Layout();
}

bool Screen::InsideMargins() const {
    return cursor_.row >= top_ && cursor_.row < bottom_ &&
           (!modes_.Has(Mode::LeftRightMargins) || (cursor_.col >= left_ && cursor_.col < right_));
}

// Takes a zero-based position, counted from the margins in origin mode and from the screen's
// corner otherwise, and holds it to that area. With origin mode on, top_ at 4 and bottom_ at 10,
// row 20 becomes 24 and is held to 9. The row is settled first, because its width limits the
// column.
void Screen::MoveTo(int row, int col) {
    int top = 0;
    int bottom = rows_;
    int left = 0;
    int right = cols_;
    if (modes_.Has(Mode::Origin)) {
        top = top_;
        bottom = bottom_;
        if (modes_.Has(Mode::LeftRightMargins)) {
            left = left_;
            right = right_;
        }
    }
    cursor_.row = std::clamp(row + top, top, bottom - 1);
    cursor_.col = std::clamp(col + left, left, std::min(right, RowWidth(cursor_.row)) - 1);
    cursor_.wrapPending = false;
}

// Moves up for a negative count and down for a positive one, without ever scrolling. With 24 rows,
// top_ at 5 and bottom_ at 15, moving down 30 from row 3 ends in row 14, and from row 20 in row
// 23.
void Screen::MoveVertically(int count) {
    // From inside the region (or beyond its far margin) the cursor stops at
    // its margin, from outside it at the screen's edge.
    int row = cursor_.row;
    if (count < 0) {
        row = std::max(row + count, row >= top_ ? top_ : 0);
    } else {
        row = std::min(row + count, row < bottom_ ? bottom_ - 1 : rows_ - 1);
    }
    cursor_.row = row;
    // The new row may be narrower than the old one, so the column is held to it.
    cursor_.col = std::min(cursor_.col, RowWidth(row) - 1);
    cursor_.wrapPending = false;
}

// As MoveVertically, but for columns: a margin stops the cursor unless it is already beyond it,
// and then the line's end does. It never goes on to another row.
void Screen::MoveHorizontally(int count) {
    const bool margins = modes_.Has(Mode::LeftRightMargins);
    int col = cursor_.col;
    if (count < 0) {
        col = std::max(col + count, margins && col >= left_ ? left_ : 0);
    } else {
        col = std::min(col + count, (margins && col < right_ ? std::min(right_, RowWidth(cursor_.row))
                                                             : RowWidth(cursor_.row)) - 1);
    }
    cursor_.col = col;
    cursor_.wrapPending = false;
}

void Screen::CarriageReturn() {
    const bool margins = modes_.Has(Mode::LeftRightMargins);
    // A cursor left of the margin goes to column 0, except in origin mode, where the left margin
    // is the start of the line.
    cursor_.col = margins && (cursor_.col >= left_ || modes_.Has(Mode::Origin)) ? left_ : 0;
    cursor_.wrapPending = false;
}

// Scrolls at the bottom margin and moves down elsewhere. At the bottom margin but outside the left
// and right ones it does neither, and below the region the cursor stops in the last row without
// scrolling.
void Screen::LineFeed() {
    cursor_.wrapPending = false;
    if (cursor_.row == bottom_ - 1) {
        if (!modes_.Has(Mode::LeftRightMargins) || (cursor_.col >= left_ && cursor_.col < right_)) ScrollRegion(1);
    } else if (cursor_.row < rows_ - 1) {
        ++cursor_.row;
        cursor_.col = std::min(cursor_.col, RowWidth(cursor_.row) - 1);
    }
}

// The mirror of LineFeed: at the top margin the region scrolls down, elsewhere the cursor goes up,
// and in row 0 above the region it stays.
void Screen::ReverseIndex() {
    cursor_.wrapPending = false;
    if (cursor_.row == top_) {
        if (!modes_.Has(Mode::LeftRightMargins) || (cursor_.col >= left_ && cursor_.col < right_)) ScrollRegion(-1);
    } else if (cursor_.row > 0) {
        --cursor_.row;
        cursor_.col = std::min(cursor_.col, RowWidth(cursor_.row) - 1);
    }
}

// Moves by `count` tab stops, to the left when it is negative. With stops at 8 and 16, a count of
// 2 from column 3 ends at 16. Where no stop is left, the cursor ends at the margin or the line's
// edge.
void Screen::Tab(int count) {
    const bool margins = modes_.Has(Mode::LeftRightMargins);
    int col = cursor_.col;
    if (count > 0) {
        const int width = RowWidth(cursor_.row);
        const int last = (margins && col < right_ ? std::min(right_, width) : width) - 1;
        while (count > 0 && col < last) {
            if (tabs_[static_cast<std::size_t>(++col)]) --count;
        }
    } else {
        const int first = margins && col >= left_ ? left_ : 0;
        while (count < 0 && col > first) {
            if (tabs_[static_cast<std::size_t>(--col)]) ++count;
        }
    }
    // A tab that moves nowhere leaves a wait to wrap as it is, so text after it still goes to the
    // next line.
    if (col != cursor_.col) {
        cursor_.col = col;
        cursor_.wrapPending = false;
    }
}

// A stop in every eighth column but the first: for 80 columns 8, 16 and so on to 72. Stops set by
// a program are lost, so Resize copies them back afterwards.
void Screen::ResetTabs() {
    tabs_.assign(static_cast<std::size_t>(cols_), false);
    for (std::size_t col = 8; col < tabs_.size(); col += 8) tabs_[col] = true;
}

// Positive counts move the contents up, negative ones down; Scroll's last argument does the same
// for columns, positive to the left. The cursor is not moved.
void Screen::ScrollRegion(int count) {
    const bool margins = modes_.Has(Mode::LeftRightMargins);
    editor_.Scroll(CellRect{top_, bottom_, margins ? left_ : 0, margins ? right_ : cols_}, count, 0);
    // The cells have moved, so the place the placer remembers for the last glyph no longer holds.
    placer_.ForgetGlyph();
}

void Screen::InsertLines(int count) {
    // Lines inserted (count > 0) or deleted at the cursor's, inside the region.
    if (!InsideMargins()) return;
    const bool margins = modes_.Has(Mode::LeftRightMargins);
    // The sign is turned because inserting moves lines down, which Scroll counts as negative. The
    // rows above the cursor's stay.
    editor_.Scroll(CellRect{cursor_.row, bottom_, margins ? left_ : 0, margins ? right_ : cols_}, -count, 0);
    placer_.ForgetGlyph();
    cursor_.col = margins ? left_ : 0;
    cursor_.wrapPending = false;
}

void Screen::InsertCells(int count) {
    // Blank cells inserted (count > 0) or cells deleted at the cursor, up to
    // the right margin (when the cursor is inside the margins) or the line's
    // end; the cursor no longer waits to wrap, inside the margins or not.
    cursor_.wrapPending = false;
    const bool margins = modes_.Has(Mode::LeftRightMargins);
    if (margins && (cursor_.col < left_ || cursor_.col >= right_)) return;
    const int end = margins ? std::min(right_, RowWidth(cursor_.row)) : RowWidth(cursor_.row);
    // Three cells inserted at column 10 of an 80-column line move columns 10 to 76 to 13 to 79;
    // what stood in the last three is lost.
    editor_.Scroll(CellRect{cursor_.row, cursor_.row + 1, cursor_.col, end}, 0, -count);
    placer_.ForgetGlyph();
}

// Works on all rows of the region wherever the cursor is, and leaves the cursor and its wait to
// wrap alone.
void Screen::ShiftColumns(int count) {
    // The region's columns shifted left (count > 0) or right (SL, SR).
    const bool margins = modes_.Has(Mode::LeftRightMargins);
    editor_.Scroll(CellRect{top_, bottom_, margins ? left_ : 0, margins ? right_ : cols_}, 0, count);
    placer_.ForgetGlyph();
}

void Screen::EraseInDisplay(int how) {
    // (Every erase ends a wait to wrap, as in xterm: text after it goes on
    // the cursor's line.)
    cursor_.wrapPending = false;
    // Rows erased whole lose their double size. The cursor's row keeps its size for 0 and 1, which
    // may erase only part of it.
    const auto normalSize = [this](int from, int to) {
        for (int row = from; row < to; ++row) Buffer()[static_cast<std::size_t>(row)].size = LineSize::Normal;
    };
    switch (how) {
        case 0:
            editor_.Erase(CellRect{cursor_.row, cursor_.row + 1, cursor_.col, cols_});
            // With the cursor in the last row, both this range and the rectangle after it are
            // empty.
            normalSize(cursor_.row + 1, rows_);
            editor_.Erase(CellRect{cursor_.row + 1, rows_, 0, cols_});
            break;
        case 1:
            normalSize(0, cursor_.row);
            editor_.Erase(CellRect{0, cursor_.row, 0, cols_});
            // The cell under the cursor is erased too, hence the + 1 on the exclusive end.
            editor_.Erase(CellRect{cursor_.row, cursor_.row + 1, 0, cursor_.col + 1});
            break;
        case 2:
            normalSize(0, rows_);
            editor_.Erase(CellRect{0, rows_, 0, cols_});
            break;
        // Other values change no cell; they only end the wait to wrap.
        default: break;
    }
}

void Screen::EraseInLine(int how) {
    cursor_.wrapPending = false;
    const int width = RowWidth(cursor_.row);
    const int row = cursor_.row;
    switch (how) {
        case 0: editor_.Erase(CellRect{row, row + 1, cursor_.col, width}); break;
        case 1: editor_.Erase(CellRect{row, row + 1, 0, cursor_.col + 1}); break;
        case 2: editor_.Erase(CellRect{row, row + 1, 0, width}); break;
        default: break;
    }
}

// Takes rows counted from 1, both inclusive: 5 and 10 become top_ 4 and bottom_ 10, which are rows
// 4 to 9. A bottom below the screen is cut to it; a refused pair changes neither the margins nor
// the cursor.
void Screen::SetMargins(int top, int bottom) {
    // (A region of fewer than two lines is refused, as xterm does.)
    bottom = std::min(bottom, rows_);
    if (top < 1 || top >= bottom) return;
    top_ = top - 1;
    bottom_ = bottom;
    // Comes after the margins are stored, since in origin mode home is the new top margin.
    MoveTo(0, 0);
}

// As SetMargins, for columns: 11 and 70 become left_ 10 and right_ 70. Csi calls it only while the
// mode for these margins is on.
void Screen::SetLeftRightMargins(int left, int right) {
    right = std::min(right, cols_);
    if (left < 1 || left >= right) return;
    left_ = left - 1;
    right_ = right;
    MoveTo(0, 0);
}

// The slot is a parameter because mode 1049 saves for the normal screen whichever one is shown.
void Screen::SaveCursor(int screen) {
    SavedCursors::Cursor cursor;
    cursor.pos = cursor_;
    cursor.pen = writer_.CurrentPen();
    cursor.charsets = charsets_;
    cursor.origin = modes_.Has(Mode::Origin);
    cursor.protectedCells = protectedCells_;
    saved_.Save(screen, cursor);
}

// Takes over what SaveCursor kept for the screen now shown. The position is one on the screen, not
// relative to the margins, so it is set directly; MoveTo would add the margins in origin mode.
void Screen::RestoreCursor() {
    // None saved: the home position, the default pen and character sets.
    const SavedCursors::Cursor& saved = saved_.Saved(ScreenIndex());
    SgrPen pen = saved.pen;
    pen.link = writer_.CurrentPen().link;  // (the hyperlink is no rendition)
    if (!(pen == writer_.CurrentPen())) writer_.SetCurrentPen(pen);
    ChangeCharsets([&saved](Charsets& sets) { sets = saved.charsets; });
    modes_.Set(Mode::Origin, saved.origin);
    protectedCells_ = saved.protectedCells;
    // The screen may have become smaller since the save, so the position is held to it. The wait
    // to wrap comes back only if the column did not have to change.
    cursor_.row = std::min(saved.pos.row, rows_ - 1);
    cursor_.col = std::min(saved.pos.col, RowWidth(cursor_.row) - 1);
    cursor_.wrapPending = saved.pos.wrapPending && cursor_.col == saved.pos.col;
}

void Screen::ShowAlternate(bool alternate, bool clear) {
    // (Blanked, as an erase, it ends a wait to wrap.)
    if (alternate && clear) cursor_.wrapPending = false;
    // The screen asked for is already shown: there is nothing to switch, but 1049 still blanks it.
    if (alternate == editor_.Alternate()) {
        if (alternate && clear) editor_.Erase(CellRect{0, rows_, 0, cols_});
        return;
    }
    // Shown again, the alternate screen shows what it showed (modes 47 and
    // 1047), or is blanked first (1049).
    editor_.ShowAlternate(alternate, clear, cols_);
    placer_.ForgetGlyph();
    damage_.All();
}

void Screen::SetColumnMode(bool wide) {
    // As the VT100 does when it switches columns: margins reset, the screen
    // cleared and the cursor home (the size stays).
    wideColumns_ = wide;
    // The margins go first, so that the move home reaches the screen's corner even in origin mode.
    top_ = 0;
    bottom_ = rows_;
    left_ = 0;
    right_ = cols_;
    EraseInDisplay(2);
    MoveTo(0, 0);
}

void Screen::AlignmentTest() {
    // The screen filled with 'E', the margins reset, the cursor home.
    for (int row = 0; row < rows_; ++row) {
        auto& cells = Buffer()[static_cast<std::size_t>(row)].cells;
        // Each row is filled to its own width, and line sizes are kept.
        const std::string es(static_cast<std::size_t>(RowWidth(row)), 'E');
        writer_.PutPlainCells(cells, 0, es.data(), static_cast<int>(es.size()));
    }
    damage_.Rows(0, rows_);
    top_ = 0;
    bottom_ = rows_;
    left_ = 0;
    right_ = cols_;
    modes_.Set(Mode::Origin, false);
    MoveTo(0, 0);
}

// Leaves the cells, the cursor's position and the open hyperlink as they are. HardReset builds on
// it and clears those as well.
void Screen::SoftReset() {
    // As xterm's DECSTR: the modes it resets (TerminalModes::SoftReset), the
    // margins, the character sets, the pen, the saved cursors, the palette
    // and the cursor style.
    modes_.SoftReset();
    top_ = 0;
    bottom_ = rows_;
    left_ = 0;
    right_ = cols_;
    ChangeCharsets([](Charsets& sets) { sets.Reset(); });
    SgrPen pen;
    pen.link = writer_.CurrentPen().link;
    writer_.SetCurrentPen(pen);
    saved_.Reset();
    protectedCells_ = false;
    colours_.ResetPalette();  // (as xterm: its own colours stay)
    cursorShape_ = CursorShape::Block;
    cursorBlink_ = true;
    placer_.ChoosePrinter();  // (insert mode)
    damage_.All();
}

// Order matters: the normal screen is shown first, because the steps below work on the rows shown,
// and the link is cleared after SoftReset, which carries it over into the new pen.
void Screen::HardReset() {
    ShowAlternate(false, false);
    SoftReset();
    modes_.Reset();
    writer_.SetLink({}, {});
    for (std::size_t row = 0; row < Buffer().Size(); ++row) Buffer()[row].size = LineSize::Normal;
    editor_.Erase(CellRect{0, rows_, 0, cols_});
    cursor_ = TextCursor{};
    ResetTabs();
    wideColumns_ = false;
    keyboard_.Reset();
    // An unfinished VT52 address is dropped; otherwise the next text bytes would be taken as its
    // rest.
    vt52Address_ = 0;
    placer_.ChoosePrinter();  // (insert mode)
}

void Screen::Osc(const Control& control) {
    const std::string_view text(control.text);
    const std::size_t split = text.find(';');
    const std::string_view command = text.substr(0, split);
    // A command that was too long is dropped, except a hyperlink: that one must still end the link
    // before it.
    if (control.overflow && command != "8") return;
    // Tested before the check for `;`, so that a colour command without arguments is not ignored
    // there.
    if (ProgramColours::Reads(command)) {
        // (A colour changed: every cell drawn in it is drawn again.)
        if (colours_.Take(control, colourOf, [this](std::string_view bytes) { Reply(bytes); })) damage_.All();
        return;
    }
    if (split == std::string_view::npos) {
        Ignore();
        return;
    }
    if (command == "8") {
        SetHyperlink(control);
    } else if (command == "0" || command == "2") {
        // The title is all that follows the first `;`, further ones included: `0;a;b` gives `a;b`.
        title_.assign(text.substr(split + 1));
        damage_.Shown();
        if (onTitle) onTitle(title_);
    } else {
        Ignore();
    }
}

// Gathers what ScreenReports needs for an answer. The modes and the pen are pointed to, not
// copied, so the state is to be used at once, before another control changes them.
ReportedState Screen::Reported() const {
    ReportedState state;
    state.rows = rows_;
    state.cols = cols_;
    state.cursor = cursor_;
    state.margins = CellRect{top_, bottom_, left_, right_};
    state.modes = &modes_;
    state.pen = &writer_.CurrentPen();
    state.wideColumns = wideColumns_;
    state.alternate = editor_.Alternate();
    state.cursorSaved = saved_.Saved(ScreenIndex()).saved;
    // The cursor style, steady as it is drawn.
    state.cursorStyle = cursorShape_ == CursorShape::Underline ? 4 : cursorShape_ == CursorShape::Bar ? 6 : 2;
    state.protectedCells = protectedCells_;
    return state;
}

void Screen::SetHyperlink(const Control& control) {
    // `8 ; params ; URI`, the params `key=value` pairs separated by ':'
    // (only `id` is read). An empty URI ends the link; so does a command
    // that is malformed or too long, or a URI or id the table does not take
    // (the text after it is no link, rather than part of the one before).
    const std::string_view command = std::string_view(control.text).substr(2);
    const std::size_t split = command.find(';');
    if (control.overflow || split == std::string_view::npos) {
        writer_.SetLink({}, {});
        return;
    }
    std::string_view id;
    // Goes through the pairs one by one: `a=1:id=x` gives the id `x`. If several ids are given,
    // the last one counts. The std::min calls keep the last pair, which has no `:` after it, from
    // running past the end.
    for (std::string_view params = command.substr(0, split); !params.empty();) {
        const std::size_t end = std::min(params.find(':'), params.size());
        const std::string_view param = params.substr(0, end);
        if (param.starts_with("id=")) id = param.substr(3);
        params.remove_prefix(std::min(end + 1, params.size()));
    }
    // Only the first `;` splits, so the URI may hold more of them.
    writer_.SetLink(command.substr(split + 1), id);
}

void Screen::Resize(int rows, int cols) {
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    if (rows == rows_ && cols == cols_) return;
    placer_.RowsReplaced();
    // The cursor of each screen moves with its text: the one shown, and the
    // normal screen's saved one while the alternate screen shows.
    const bool alternate = editor_.Alternate();
    // Copies, which the editor moves along with the text of the two screens; the lines below take
    // over those that are needed.
    TextCursor normal = alternate ? saved_.Saved(0).pos : cursor_;
    TextCursor other = alternate ? cursor_ : saved_.Saved(1).pos;
    editor_.Resize(rows, cols, normal, other);
    rows_ = rows;
    cols_ = cols;
    // Holds a moved cursor to the new size, which is why rows_ and cols_ are set before. A column
    // that has to be cut no longer waits to wrap.
    const auto held = [this](TextCursor cursor) {
        cursor.row = std::clamp(cursor.row, 0, rows_ - 1);
        if (cursor.col > cols_ - 1) cursor.wrapPending = false;
        cursor.col = std::clamp(cursor.col, 0, cols_ - 1);
        return cursor;
    };
    cursor_ = held(alternate ? other : normal);
    // A slot never saved keeps its defaults. The alternate screen's saved position is not moved
    // here; RestoreCursor holds it to the size when it is used.
    if (alternate && saved_.Saved(0).saved) saved_.Move(0, held(normal));
    top_ = 0;
    bottom_ = rows_;
    left_ = 0;
    right_ = cols_;
    // Columns that existed before keep their stops, cleared ones included, and new columns get the
    // usual ones: from 80 to 100 columns, 80, 88 and 96 are added.
    const std::vector<bool> tabs = tabs_;
    ResetTabs();
    std::copy_n(tabs.begin(), std::min(tabs.size(), tabs_.size()), tabs_.begin());
    damage_.Resize(rows_);
    // Called directly, since a resize comes from outside Write and its announcement at the end.
    if (onChanged) onChanged();
}

CursorState Screen::Cursor() const {
    CursorState cursor;
    cursor.row = cursor_.row;
    cursor.col = cursor_.col;
    cursor.visible = modes_.Has(Mode::CursorVisible);
    cursor.blink = cursorBlink_;
    cursor.shape = cursorShape_;
    return cursor;
}

// The modes a key's encoding depends on, read anew for each key. The keyboard flags are those of
// the screen shown.
KeyModes Screen::KeyboardModes() {
    KeyModes modes;
    modes.cursorApplication = modes_.Has(Mode::CursorKeys);
    modes.keypadApplication = modes_.Has(Mode::KeypadApplication);
    modes.newline = modes_.Has(Mode::Newline);
    modes.modifyOtherKeys = keyboard_.ModifyOtherKeys();
    modes.keyboardFlags = keyboard_.Flags(ScreenIndex());
    return modes;
}

void Screen::SendKey(const KeyPress& press) {
    // In the VT52 mode the cursor keys send its escapes.
    if (!modes_.Has(Mode::Ansi) && !press.shift && !press.alt && !press.ctrl) {
        switch (press.key) {
            case KeyName::Up: Reply("\x1b" "A"); return;
            case KeyName::Down: Reply("\x1b" "B"); return;
            case KeyName::Right: Reply("\x1b" "C"); return;
            case KeyName::Left: Reply("\x1b" "D"); return;
            default: break;
        }
    }
    const std::string bytes = EncodeKey(press, KeyboardModes());
    // With a character set other than UTF-8 the program expects typed characters in that set, the
    // reverse of the decoding in Write.
    if (charset_) [[unlikely]] {
        Reply(charset_->Encode(bytes));
    } else {
        Reply(bytes);
    }
}

namespace {

KeyPress WithModifiers(KeyPress press, Modifiers mod) {
    press.shift = Holds(mod, Modifiers::Shift);
    press.alt = Holds(mod, Modifiers::Alt);
    press.ctrl = Holds(mod, Modifiers::Ctrl);
    return press;
}

}  // namespace

void Screen::KeyChar(char32_t c, Modifiers mod) {
    KeyPress press;
    press.ch = c;
    SendKey(WithModifiers(press, mod));
}

void Screen::Key(KeyName key, Modifiers mod) {
    KeyPress press;
    press.key = key;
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
        // The carriage return of a pair is skipped and the line feed after it becomes one:
        // `a\r\nb` is sent as `a\rb`, not with an empty line between.
        if (b == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
        if (b == '\n' || b == '\r') {
            text.push_back('\r');
        } else if (b == '\t' || (b >= 0x20 && b != 0x7F && b != 0xC2)) {
            text.push_back(static_cast<char>(b));
        } else if (b == 0xC2 && i + 1 < utf8.size()) {
            // U+0080..U+009F are the C1 controls.
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            // C2 9B is a control, and both bytes are dropped. For C2 A9 the first byte is kept
            // here and the second passes in the next round. A 0xC2 at the very end is dropped.
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
            } else {
                text.push_back(static_cast<char>(b));
            }
        }
    }
    const bool bracketed = modes_.Has(Mode::BracketedPaste);
    // The marks are sent even around empty text, and outside the character set's encoding, as they
    // are plain ASCII.
    if (bracketed) Reply("\x1b[200~");
    if (!text.empty()) Reply(charset_ ? charset_->Encode(text) : text);
    if (bracketed) Reply("\x1b[201~");
}

void Screen::MouseMove(int row, int col, Modifiers mod) { Reply(mouse_.Move(row, col, mod, modes_)); }

void Screen::MouseButton(int button, bool pressed, Modifiers mod) {
    Reply(mouse_.Button(button, pressed, mod, modes_));
}

void Screen::FocusChanged(bool in) {
    // Nothing is sent unless the program asked for focus reports.
    if (modes_.Has(Mode::FocusReports)) Reply(in ? "\x1b[I" : "\x1b[O");
}

}  // namespace terminal
