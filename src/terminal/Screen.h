#pragma once
// The emulated terminal screen of one tab: libvterm parses the program's
// output and keeps the terminal state (cursor, modes, pen, scroll region); this
// class keeps the cells, both screens (normal and alternate), the bounded
// scrollback and, for every line, whether it continues the line above because
// the terminal wrapped there. libvterm's own screen layer is not used: the
// installed libvterm records no line continuation, so the cells are kept here,
// fed by the state layer's callbacks.
//
// No Qt and no I/O: bytes go in through Write, the keyboard's bytes come out
// through the output callback. The Qt view paints from CellsOf(), the pens and
// Cursor(), repainting the rows that the damage marks.
//
// Cells take 12 bytes (character, combining characters, width and the index
// of their pen in the pen table; more than one combining character is kept in
// the mark table); the scrollback is a ring of packed lines.
// The pen table is compacted (unused pens dropped, cells renumbered) when it
// outgrows its limit, so a program that sets ever new colours cannot make it
// grow without bound.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <vterm.h>

#include "terminal/Cells.h"
#include "terminal/ControlScanner.h"
#include "terminal/OutputTracker.h"
#include "terminal/ScreenRows.h"
#include "terminal/Scrollback.h"
#include "terminal/SgrPen.h"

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

class Screen {
public:
    // How the terminal names itself to a program that asks.
    static constexpr const char* kName = "Terminal";
    static constexpr const char* kVersion = "3.2.0";
    static constexpr std::size_t kDefaultScrollback = 10000;
    static constexpr std::size_t kDefaultPenLimit = 65536;
    static constexpr std::size_t kDefaultMarksLimit = 4096;

    Screen(int rows, int cols, std::size_t scrollbackLimit = kDefaultScrollback);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Output of the program running in the terminal.
    void Write(std::string_view bytes);
    // Runs of plain text and the common colour changes between them are
    // placed and applied by the screen itself, libvterm only told where the
    // cursor went and what the pen became (on by default; tests compare both
    // ways).
    void SetPlainTextFastPath(bool on) { fastPath_ = on; }
    void Resize(int rows, int cols);

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }

    // Bytes the terminal sends back to the program: keyboard input and
    // answers to the program's queries.
    void SetOutput(std::function<void(std::string_view)> output) { output_ = std::move(output); }
    void KeyChar(char32_t c, VTermModifier mod);
    void Key(VTermKey key, VTermModifier mod);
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
    const Pen& PenAt(PenIndex index) const { return pens_.At(index); }
    // A cell's combining characters (valid while the cell and the screen are).
    std::u32string_view MarksOf(const CompactCell& cell) const { return marks_.MarksOf(cell); }
    std::size_t PenCount() const { return pens_.Size(); }
    // The pen table's size at which unused pens are dropped (at least 2).
    void SetPenLimit(std::size_t limit);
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
    std::function<CellColor(const CellColor& color, bool foreground)> colourOf;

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
    // The character sets in G0..G3 (the bytes after ESC that designated
    // them) and the one shifted into GL (0..3): libvterm does not save them
    // with the cursor.
    struct Charsets {
        std::array<std::string, 4> designations{"(B", ")B", "*B", "+B"};
        int shiftedIn = 0;
    };
    // What libvterm saves with the cursor (ESC 7).
    struct SavedCursor {
        bool saved = false;  // saved since the last full reset
        VTermPos pos{0, 0};
        SgrPen pen;
        bool visible = true;
        bool blink = true;
        int shape = VTERM_PROP_CURSORSHAPE_BLOCK;
    };

    void Feed(std::string_view bytes);
    void Input(std::string_view bytes);
    // libvterm is told what the screen did since it last read: where the
    // cursor went and what the pen became. Its pen draws nothing (glyphs and
    // blanks take the screen's), so before it reads `next` it is told the pen
    // only when `next` may read or report the pen (anything but plain text,
    // carriage returns and line feeds).
    void CatchUpLibvterm(std::string_view next) {
        const bool pen = penBehind_ && MayReadPen(next);
        if (columnBehind_ >= 0 || pen) TellLibvterm(pen);
    }
    void CatchUpLibvterm() {
        if (columnBehind_ >= 0 || penBehind_) TellLibvterm(penBehind_);
    }
    static bool MayReadPen(std::string_view bytes);
    void TellLibvterm(bool pen);
    // The pen that a colour change applied here gives.
    void SetPen(const SgrPen& pen);
    // A control that the screen answers itself: libvterm never sees its
    // final byte. Answers whether it took `control`.
    bool Answer(const Control& control);
    // What the screen does before libvterm reads the final byte of
    // `control` (which it then reads as if nothing came between).
    void Prepare(const Control& control);
    // What the screen adds to libvterm's handling of `control`.
    void Complete(const Control& control);
    void Reply(std::string_view bytes) {
        if (output_) output_(bytes);
    }
    // Whether libvterm has a private mode set (asked through its mode report).
    bool PrivateMode(int mode);
    // The cursor position report; `extended`: the DEC form, with the page.
    void ReportCursor(bool extended);
    void ReportMode(int mode, bool set);
    void ReportColours(const Control& control);
    std::string ColourSpec(const CellColor& color, bool foreground);
    void SetColumnMode(bool wide);
    // Switches to the alternate screen and back without clearing it.
    void ShowAlternate(bool alternate);
    // Writes the last glyph `count` more times (at most a screenful),
    // wrapping as text does.
    void Repeat(int count);
    // In origin mode, the corner that cursor positions count from (the
    // margins' top left one), where libvterm's cursor is then left; outside
    // origin mode none (the screen's own), the cursor left where it is.
    // (libvterm tells neither: the cursor goes home to learn it.)
    std::optional<VTermPos> CursorOrigin();
    // Moves libvterm's cursor to `pos` on the screen, when its positions
    // count from `origin`.
    void MoveCursorTo(VTermPos pos, VTermPos origin);
    // The cursor as libvterm would save it now.
    SavedCursor CursorToSave() const;
    // Keeps the cursor that libvterm just saved as that of `screen`.
    void SaveCursor(int screen);
    // Puts the saved cursor of `screen` (0 normal, 1 alternate) in
    // libvterm's one place for a saved cursor; libvterm's cursor, pen and
    // cursor look stay as they are.
    void LoadSavedCursor(int screen);
    // The screen whose saved cursor `control` restores, or -1.
    int RestoredCursorScreen(const Control& control) const;
    void DesignateCharset(const Control& control);
    void RestoreCharsets(const Charsets& saved);
    // The DEC special graphics set is the one that text is read in.
    bool GraphicsShifted() const;
    // How much of a run of text PutTextRun placed, and how much of the rest
    // then goes to libvterm before the screen places text again.
    struct PlacedRun {
        std::size_t placed = 0;
        std::size_t toLibvterm = 0;
    };
    // Places the glyphs of `text` (printable characters, whole UTF-8 ones, each
    // with the marks that combine with it) from the cursor at `row`, `col` as
    // libvterm would, while they end left of the last column, all but the
    // last one (libvterm places that, so that it can combine it with marks or
    // repeat it) unless `whole` (another glyph follows the text, after colour
    // changes); libvterm is to be told the new cursor column. What it does
    // not place: marks before the first character, the glyphs at the end of
    // the row and the one that wraps, and from anything else (no text, a
    // character libvterm places otherwise) the rest of the run.
    PlacedRun PutTextRun(std::string_view text, int row, int col, bool whole);
    // Puts `count` plain characters (printable ASCII, no marks) from `col`.
    void PutPlainCells(std::vector<CompactCell>& cells, int col, const char* text, int count);
    // Puts a glyph of `width` cells at `at`, as libvterm places it: over half
    // of a wide character, its other half is blanked.
    void PutGlyph(std::vector<CompactCell>& cells, std::size_t at, char32_t ch, std::u32string_view marks, int width);
    // Blanks the other half of the wide character that a glyph of `width`
    // put at `at` writes over half of.
    void BlankOtherHalf(std::vector<CompactCell>& cells, std::size_t at, int width);

    using Row = ScreenRows::Row;

    ScreenRows& Buffer() { return alt_ ? altLines_ : lines_; }
    const ScreenRows& Buffer() const { return alt_ ? altLines_ : lines_; }
    PenIndex InternPen(const Pen& pen);
    void CompactPens();
    // The pen of the next glyph in the table. Interning it may compact the
    // table, which leaves the blank's index to be looked up again.
    PenIndex GlyphPen() {
        if (penDirty_) RefreshGlyphPen();
        return penIndex_;
    }
    // The blank that erasing leaves: the pen's colours and its reverse flag.
    // Looked up only when something is erased (and likewise may compact).
    CompactCell BlankCell() {
        if (blankDirty_) RefreshBlankPen();
        CompactCell cell;
        cell.pen = blankPen_;
        return cell;
    }
    // Both at once, for code that writes glyphs and blanks together: neither
    // index goes stale while the other is looked up.
    void RefreshPens();
    void RefreshGlyphPen();
    void RefreshBlankPen();
    void PenChanged() { penDirty_ = blankDirty_ = true; }
    Pen BlankPen() const;
    // What a new cell's `combining` holds for `marks`; the mark table drops
    // the sequences no cell uses when it outgrows its limit.
    char32_t InternMarks(std::u32string_view marks);
    void CompactMarks();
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

    VTerm* vt_ = nullptr;
    VTermState* state_ = nullptr;
    int rows_;
    int cols_;
    std::size_t scrollbackLimit_;

    ScreenRows lines_;     // the normal screen
    ScreenRows altLines_;  // the alternate screen
    bool alt_ = false;
    ScrollbackRing scrollback_;
    std::uint64_t dropped_ = 0;

    PenTable pens_;
    std::size_t penLimit_ = kDefaultPenLimit;
    SgrPen pen_;  // libvterm's pen: attributes and colours of the next glyph
    bool penDirty_ = true;    // penIndex_ is to be looked up
    bool blankDirty_ = true;  // blankPen_ is to be looked up
    PenIndex penIndex_ = PenTable::kDefault;  // pen_ in the table
    PenIndex blankPen_ = PenTable::kDefault;  // what erasing leaves with pen_

    MarkTable marks_;
    std::size_t marksLimit_ = kDefaultMarksLimit;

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
    OutputTracker tracker_;
    bool fastPath_ = true;
    // What libvterm is yet to be told (CatchUpLibvterm): the cursor column
    // after text placed here (-1: none) and the pen that colour changes
    // applied here set; while it is told the pen, its own reports of the
    // pen are passed over.
    int columnBehind_ = -1;
    bool penBehind_ = false;
    bool settingPen_ = false;
    std::string catchUp_;  // the bytes that tell it (kept for their capacity)
    // The controls answered or completed here rather than by libvterm.
    ControlScanner controls_{"bnpqhlm"};
    bool repeatable_ = false;  // the last glyph can be repeated (CSI b)
    std::u32string repeatGlyph_;  // the last glyph: its character and marks
    Charsets charsets_;  // libvterm does not save them with the cursor
    bool designated_ = false;  // a set was designated since the last full reset
    std::array<Charsets, 2> savedCharsets_;  // with the cursor: normal screen, alternate screen
    // What libvterm saves with the cursor, kept for each screen (normal,
    // alternate): libvterm keeps one for both, and is given the right one
    // before it restores it (Prepare).
    std::array<SavedCursor, 2> savedCursors_;
    // The screen whose saved cursor libvterm holds (at first, and after a
    // full reset, what libvterm holds counts as the normal screen's).
    int savedCursorIn_ = 0;
    bool wideColumns_ = false;               // column mode (132 columns) was set
    bool insertMode_ = false;
    bool newlineMode_ = false;               // a line feed also returns the carriage
    std::string* capture_ = nullptr;         // libvterm's answers go here instead of to the program
    // The start of a UTF-8 character that the last write cut short, held for
    // the next one (libvterm shows a character that reaches it in two
    // pieces as a replacement character).
    std::string heldUtf8_;
};

}  // namespace terminal
