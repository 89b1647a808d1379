#pragma once
// The emulated terminal screen of one tab: libvterm's state layer parses the
// program's output and keeps the terminal state (cursor, modes, pen, scroll
// region); this class keeps the cells, both screens (normal and alternate),
// the bounded scrollback and, for every line, whether it continues the line
// above because the terminal wrapped there. libvterm's own screen layer is
// not used: the installed libvterm records no line continuation.
//
// The cells have two writers, both writing through the CellWriter (the pen
// and mark tables that cells index, libvterm's pen):
// - libvterm's state callbacks (OnPutGlyph, OnErase, OnScrollRect and the
//   others): what libvterm places, erases and scrolls;
// - the TextRunPlacer, through which all output reaches libvterm: it places
//   runs of text, applies the common colour changes and makes the cursor
//   positions between them itself, and catches
//   libvterm up on the cursor and the pen before libvterm next reads (its
//   head says what it places, what it leaves to libvterm and how libvterm is
//   told). Between writes libvterm is never behind.
// Glyphs from either writer end in GlyphsPut: the wrap tracking (a glyph at
// column 0 of the next row with no cursor move since the last glyph means
// the terminal wrapped), the glyph that a repeat writes, the damage.
//
// Some controls the screen handles around libvterm (the ControlScanner finds
// them, Feed hands them over): it answers the repeat (which wraps), the
// cursor position reports, its name and the mode reports itself, and
// completes what libvterm does for the saved cursor (SavedCursors: one for
// each screen, with the character sets), the colour queries
// (ColourQueries), column mode, the alternate screen, the alignment test
// (the cursor home), autowrap turned on after the last column (the next
// character wraps) and the cursor style report (steady, as drawn); marks
// that start a read after the glyph at the end of a row it combines with it
// itself (see TextRunPlacer). It keeps the hyperlinks that programs set on
// their text (OSC 8) in the cells' pens (CellWriter). It keeps the modes
// that change what keys send (KeyEncoder): the application keypad, xterm's
// modifyOtherKeys and the keyboard protocol's flags, whose requests it
// answers.
//
// No Qt and no I/O: bytes go in through Write, the keyboard's bytes come out
// through the output callback. The Qt view paints from CellsOf(), the pens and
// Cursor(), repainting the rows that the damage marks.
//
// Cells take 12 bytes (character, combining characters, width and the index
// of their pen in the pen table; more than one combining character is kept in
// the mark table); the scrollback is a ring of packed lines.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <vterm.h>

#include "terminal/CellWriter.h"
#include "terminal/Cells.h"
#include "terminal/ColourQueries.h"
#include "terminal/ControlScanner.h"
#include "terminal/KeyEncoder.h"
#include "terminal/SavedCursors.h"
#include "terminal/ScreenRows.h"
#include "terminal/Scrollback.h"
#include "terminal/SgrPen.h"
#include "terminal/TextRunPlacer.h"

namespace terminal {

// A cell with its pen spelled out, as LineAt gives it.
struct Cell {
    char32_t ch = 0;          // 0: blank; kWideTail: right half of a wide character
    std::u32string combining; // its combining characters, in order
    std::uint8_t width = 1;
    CellAttrs attrs;
    CellColor fg, bg;

    static constexpr char32_t kWideTail = CompactCell::kWideTail;
    bool IsBlank() const { return ch == 0 || ch == U' '; }
};

// A copy of one line, as LineAt gives it.
struct Line {
    std::vector<Cell> cells;
    bool continued = false;  // the terminal wrapped the line above into this one
    LineSize size = LineSize::Normal;
};

struct CursorState {
    int row = 0;
    int col = 0;
    bool visible = true;
    bool blink = true;
    int shape = VTERM_PROP_CURSORSHAPE_BLOCK;
};

class Screen final : private TextRunPlacer::Host, private SavedCursors::Host {
public:
    // How the terminal names itself to a program that asks.
    static constexpr const char* kName = "Terminal";
    static constexpr const char* kVersion = "3.2.0";
    static constexpr std::size_t kDefaultScrollback = 10000;
    static constexpr std::size_t kDefaultPenLimit = CellWriter::kDefaultPenLimit;
    static constexpr std::size_t kDefaultMarksLimit = CellWriter::kDefaultMarksLimit;

    Screen(int rows, int cols, std::size_t scrollbackLimit = kDefaultScrollback);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Output of the program running in the terminal.
    void Write(std::string_view bytes);
    // Runs of plain text and the common colour changes between them are
    // placed and applied by the screen itself, libvterm only told where the
    // cursor went and what the pen became (TextRunPlacer; on by default, tests
    // compare both ways).
    void SetPlainTextFastPath(bool on) { placer_.SetEnabled(on); }
    void Resize(int rows, int cols);

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }

    // Bytes the terminal sends back to the program: keyboard input and
    // answers to the program's queries.
    void SetOutput(std::function<void(std::string_view)> output) { output_ = std::move(output); }
    // A key, as xterm sends it in the modes the program set (KeyEncoder).
    void SendKey(const KeyPress& press);
    // The same for a character typed and for one of libvterm's keys.
    void KeyChar(char32_t c, VTermModifier mod);
    void Key(VTermKey key, VTermModifier mod);
    // The modes that change what keys send, as the program set them.
    KeyModes KeyboardModes();
    // Text pasted by the user, bracketed when the program asked for that.
    void Paste(std::string_view utf8);
    void MouseMove(int row, int col, VTermModifier mod);
    void MouseButton(int button, bool pressed, VTermModifier mod);
    int MouseMode() const { return mouseMode_; }
    void FocusChanged(bool in);

    // Every line, scrollback first (oldest first), then the screen's rows.
    std::size_t LineCount() const { return scrollback_.Size() + static_cast<std::size_t>(rows_); }
    // A copy of a line with its pens spelled out.
    Line LineAt(std::size_t index) const;
    // The cells of a line: a screen row's own cells, or a scrollback line
    // unpacked into `scratch`. Valid until the screen changes (or `scratch`).
    std::span<const CompactCell> CellsOf(std::size_t index, std::vector<CompactCell>& scratch) const;
    bool ContinuedAt(std::size_t index) const;
    // The size of a line (scrollback lines are drawn at their size).
    LineSize SizeAt(std::size_t index) const;
    const Pen& PenAt(PenIndex index) const { return writer_.PenAt(index); }
    // A cell's combining characters (valid while the cell and the screen are).
    std::u32string_view MarksOf(const CompactCell& cell) const { return writer_.Marks().MarksOf(cell); }
    std::size_t PenCount() const { return writer_.PenCount(); }
    // The hyperlink a program set on a cell's text (OSC 8), its URI as the
    // program wrote it, unchecked (empty: none); the number of the link in
    // the cell's pen (PenAt(cell.pen).link) tells one link from another.
    std::string_view HyperlinkOf(const CompactCell& cell) const;
    // The same for column `col` of a line (as in LineAt).
    std::string_view HyperlinkAt(std::size_t index, int col) const;
    std::size_t HyperlinkCount() const { return writer_.Links().Size() - 1; }
    std::size_t HyperlinkBytes() const { return writer_.Links().Bytes(); }
    // The link table's size at which links no cell uses are dropped.
    void SetHyperlinkLimit(std::size_t limit) { writer_.SetLinkLimit(limit); }
    // The pen table's size at which unused pens are dropped (at least 2).
    void SetPenLimit(std::size_t limit) { writer_.SetPenLimit(limit); }
    std::size_t ScrollbackSize() const { return scrollback_.Size(); }
    const ScrollbackRing& Scrollback() const { return scrollback_; }
    // Lines dropped from the front of the scrollback since the start; with
    // it a line keeps one absolute number (Dropped() + index) while output
    // scrolls.
    std::uint64_t Dropped() const { return dropped_; }
    bool AltScreen() const { return alt_; }

    // Which rows of the screen changed (their cells, or the cursor on them)
    // since the last ClearDamage; AllDamaged: everything (a resize, a switch
    // of screens, reverse video, a mode the whole view shows).
    bool RowDamaged(int row) const {
        return allDamaged_ || (row >= 0 && row < rows_ && damage_[static_cast<std::size_t>(row)] != 0);
    }
    bool AllDamaged() const { return allDamaged_; }
    bool AnyDamage() const { return allDamaged_ || anyDamage_; }
    void ClearDamage();

    CursorState Cursor() const { return cursor_; }
    const std::string& Title() const { return title_; }
    bool ReverseVideo() const { return reverseVideo_; }

    // The whole text, scrollback included: lines that the terminal wrapped
    // are joined, each line's trailing blanks are trimmed, lines are
    // separated by line feeds.
    std::string Contents() const;
    // The text between two positions (line index as in LineAt, column), both
    // inclusive of the start, exclusive of the end column; wrapped lines join.
    std::string Text(std::size_t fromLine, int fromCol, std::size_t toLine, int toCol) const;

    // The colour a program is told when it asks for the default foreground
    // or background or a palette entry (`color`, Default or Indexed), as an
    // Rgb colour; unset: libvterm's own colours.
    ColourLookup colourOf;

    // Called after a Write or Resize that changed what is shown.
    std::function<void()> onChanged;
    std::function<void(const std::string&)> onTitle;
    std::function<void()> onBell;

private:
    static const VTermStateCallbacks kCallbacks;
    static int OnPutGlyph(VTermGlyphInfo* info, VTermPos pos, void* user);
    static int OnMoveCursor(VTermPos pos, VTermPos oldpos, int visible, void* user);
    static int OnScrollRect(VTermRect rect, int downward, int rightward, void* user);
    static int OnMoveRect(VTermRect dest, VTermRect src, void* user);
    static int OnErase(VTermRect rect, int selective, void* user);
    static int OnInitPen(void* user);
    static int OnSetPenAttr(VTermAttr attr, VTermValue* val, void* user);
    static int OnSetTermProp(VTermProp prop, VTermValue* val, void* user);
    static int OnBell(void* user);
    static int OnResize(int rows, int cols, VTermPos* delta, void* user);
    static int OnSetLineInfo(int row, const VTermLineInfo* info, const VTermLineInfo* old, void* user);
    static void OnOutput(const char* s, std::size_t len, void* user);
    // TextRunPlacer::Host: output that the placer leaves to libvterm, the
    // rows it places text on, the glyphs it placed and the cursor's return
    // after them that libvterm is not told of.
    void Feed(std::string_view bytes) override;
    std::vector<CompactCell>* TextRow(int row) override;
    void TextPlaced(int row, int col, int lastCol, int end) override;
    void CursorSet(VTermPos pos) override;
    bool CombineAtRowEnd(std::u32string_view marks) override;
    // The glyph put last ends the row and the cursor is still on it, waiting
    // to wrap (or with autowrap off); its cell then.
    CompactCell* GlyphAtRowEnd();
    // The cursor moved to `pos` (libvterm's report, or the placer's): the
    // wrap tracking, the cursor shown and the damage follow.
    void CursorMoved(VTermPos pos);
    // SavedCursors::Host. libvterm reads `bytes` (through the placer, which
    // catches it up first).
    void Input(std::string_view bytes) override { placer_.Input(bytes); }
    SavedCursors::Cursor CursorNow() const override;
    // In origin mode, the corner that cursor positions count from (the
    // margins' top left one), where libvterm's cursor is then left; outside
    // origin mode none (the screen's own), the cursor left where it is.
    // (libvterm tells neither: the cursor goes home to learn it.)
    std::optional<VTermPos> CursorOrigin() override;
    void MoveCursorTo(VTermPos pos, VTermPos origin) override;
    // Glyphs were put on `row` from `col` to `end`, the last one at
    // `lastCol`, by either writer: the wrap tracking, the glyph a repeat
    // writes (`repeatable`: there is one) and the damage follow.
    void GlyphsPut(int row, int col, int lastCol, int end, bool repeatable);
    // A control that the screen answers itself: libvterm never sees its
    // final byte. Answers whether it took `control`.
    bool Answer(const Control& control);
    // The same for a device control string: whether the screen answered it.
    bool AnswerStatusRequest(const Control& control);
    // Keeps the part of a device control string that a write ends in (from
    // `start`, its ESC in `bytes`, or all of them when it began earlier).
    void HoldString(std::string_view bytes, std::size_t start);
    // What the screen does before libvterm reads the final byte of
    // `control` (which it then reads as if nothing came between).
    void Prepare(const Control& control);
    // What the screen adds to libvterm's handling of `control`.
    void Complete(const Control& control);
    // Sets or ends the hyperlink of the text written next (OSC 8).
    void SetHyperlink(const Control& control);
    void Reply(std::string_view bytes) {
        if (output_) output_(bytes);
    }
    // Whether libvterm has a private mode set (asked through its mode report).
    bool PrivateMode(int mode);
    // The cursor position report; `extended`: the DEC form, with the page.
    void ReportCursor(bool extended);
    void ReportMode(int mode, bool set);
    // Autowrap was turned on: a glyph in the last column then waits to wrap.
    void WaitToWrapAtRowEnd();
    void SetColumnMode(bool wide);
    // Switches to the alternate screen and back without clearing it.
    void ShowAlternate(bool alternate);
    // Writes the last glyph `count` more times (at most a screenful),
    // wrapping as text does.
    void Repeat(int count);

    using Row = ScreenRows::Row;

    ScreenRows& Buffer() { return alt_ ? altLines_ : lines_; }
    const ScreenRows& Buffer() const { return alt_ ? altLines_ : lines_; }
    Row BlankLine();
    void PushScrollback(const Row& line);
    void BlankOut(Row& line);
    void EraseCells(Row& line, int from, int to);
    void ResizeBuffer(std::vector<Row>& buffer, int rows, int cols, bool withScrollback, int cursorRow, VTermPos* delta);
    static CellColor ToCellColor(const VTermColor& color);
    void Damage(int row) {
        damage_[static_cast<std::size_t>(row)] = 1;
        anyDamage_ = true;
    }
    void DamageRows(int from, int to);
    void DamageAll() { allDamaged_ = true; }

    int rows_;
    int cols_;
    std::size_t scrollbackLimit_;
    VTerm* vt_;
    VTermState* state_;

    ScreenRows lines_;     // the normal screen
    ScreenRows altLines_;  // the alternate screen
    bool alt_ = false;
    ScrollbackRing scrollback_;
    std::uint64_t dropped_ = 0;

    CellWriter writer_;  // the pen and mark tables, libvterm's pen; writes glyphs and blanks
    TextRunPlacer placer_;

    std::vector<std::uint8_t> damage_;  // one a row
    bool anyDamage_ = true;
    bool allDamaged_ = true;
    CursorState cursor_;
    std::string title_;
    bool reverseVideo_ = false;
    int mouseMode_ = VTERM_PROP_MOUSE_NONE;

    // Wrap tracking: where the last glyph went, while the cursor has not moved
    // away from it since; a glyph at column 0 of the next row then means the
    // terminal wrapped.
    bool wrapPending_ = false;
    VTermPos lastGlyph_{-1, -1};
    int lastGlyphEnd_ = -1;

    bool changed_ = false;
    std::function<void(std::string_view)> output_;
    // The controls answered or completed here rather than by libvterm.
    ControlScanner controls_{"bnpqhlmu"};
    // A device control string that has not ended yet, kept from libvterm
    // until it ends, so that libvterm reads it in one piece (it reads the
    // command of a string again at the start of each write); past the bound,
    // libvterm is told to drop it and the rest of it goes nowhere.
    static constexpr std::size_t kMaxHeldString = 64 * 1024;
    std::string heldString_;
    bool droppingString_ = false;
    bool repeatable_ = false;  // the last glyph can be repeated (CSI b)
    std::u32string repeatGlyph_;  // the last glyph: its character and marks
    SavedCursors saved_{*this};  // what is saved with the cursor, for each screen; the character sets
    bool wideColumns_ = false;               // column mode (132 columns) was set
    bool insertMode_ = false;
    bool newlineMode_ = false;               // a line feed also returns the carriage
    bool keypadApplication_ = false;         // DECKPAM
    int modifyOtherKeys_ = 0;                // xterm's modifyOtherKeys, as the program set it
    KeyboardProtocol keyboard_;              // the keyboard protocol's flags, for each screen
    std::string* capture_ = nullptr;         // libvterm's answers go here instead of to the program
};

}  // namespace terminal
