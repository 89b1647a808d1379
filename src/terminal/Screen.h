#pragma once
// The emulated terminal screen of one tab, as xterm emulates one: the
// program's output is read once, by its own parser (ControlScanner), and
// carried out here and by the screen's collaborators:
// - the TextRunPlacer writes text into the cells (wrapping, insert mode,
//   marks, the character sets of Charsets), the CellWriter holding the pen
//   and mark tables that cells index and the pen (SgrPen) of the glyphs
//   written next;
// - the ScreenEditor scrolls, erases and resizes the rows of both screens
//   (normal and alternate) and keeps the bounded scrollback;
// - the cursor, the margins, the tab stops, the modes (TerminalModes), the
//   saved cursors (SavedCursors) and the answers to the program's queries
//   are kept and given here: cursor moves held to the scrolling region's
//   margins from inside it, the cursor saved and restored (ESC 7 and 8,
//   CSI s and u outside left and right margin mode, modes 1048 and 1049)
//   for each screen, soft and full resets, the VT52 mode, the repeat, the
//   reports of the cursor, the modes and the settings, the colours programs
//   set and ask for (ColourQueries), hyperlinks (OSC 8) in the cells' pens, the modes that
//   change what keys send (KeyEncoder) and the mouse's reports
//   (MouseReports).
// Every line knows whether the terminal wrapped the line above into it.
//
// No Qt and no I/O: bytes go in through Write (UTF-8, or decoded from the
// character set of a locale that is not UTF-8: LocaleCharset), the
// keyboard's bytes come out through the output callback. The Qt view paints from CellsOf(), the pens and
// Cursor(), repainting the rows that the damage marks.
//
// Cells take 12 bytes (character, combining characters, width and the index
// of their pen in the pen table; more than one combining character is kept in
// the mark table); the scrollback is a ring of packed lines.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/CellWriter.h"
#include "terminal/Cells.h"
#include "terminal/Charsets.h"
#include "terminal/ColourQueries.h"
#include "terminal/ControlScanner.h"
#include "terminal/KeyEncoder.h"
#include "terminal/KeyboardRequests.h"
#include "terminal/LocaleCharset.h"
#include "terminal/Modifiers.h"
#include "terminal/MouseReports.h"
#include "terminal/SavedCursors.h"
#include "terminal/ScreenDamage.h"
#include "terminal/ScreenEditor.h"
#include "terminal/ScreenReports.h"
#include "terminal/ScreenRows.h"
#include "terminal/ScreenText.h"
#include "terminal/Scrollback.h"
#include "terminal/SgrPen.h"
#include "terminal/TerminalModes.h"
#include "terminal/TextRunPlacer.h"

namespace terminal {

// The cursor's shape, as DECSCUSR sets it.
enum class CursorShape : std::uint8_t { Block, Underline, Bar };

struct CursorState {
    int row = 0;
    int col = 0;
    bool visible = true;
    bool blink = true;
    CursorShape shape = CursorShape::Block;
};

class Screen final : private TextRunPlacer::Host {
public:
    // How the terminal names itself to a program that asks.
    static constexpr const char* kName = ScreenReports::kName;
    static constexpr const char* kVersion = ScreenReports::kVersion;
    static constexpr std::size_t kDefaultScrollback = 10000;
    static constexpr std::size_t kDefaultPenLimit = CellWriter::kDefaultPenLimit;
    static constexpr std::size_t kDefaultMarksLimit = CellWriter::kDefaultMarksLimit;

    Screen(int rows, int cols, std::size_t scrollbackLimit = kDefaultScrollback);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Output of the program running in the terminal.
    void Write(std::string_view bytes);
    // The character set of a locale that is not UTF-8, which the output is
    // decoded from and the keys and pasted text are encoded in (null, as
    // at the start: UTF-8).
    void SetCharset(std::shared_ptr<const LocaleCharset> charset) { charset_ = std::move(charset); }
    // Text (UTF-8) as the program reads it: in the character set.
    std::string InCharset(std::string_view utf8) const { return charset_ ? charset_->Encode(utf8) : std::string(utf8); }
    void Resize(int rows, int cols);

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }

    // Bytes the terminal sends back to the program: keyboard input and
    // answers to the program's queries.
    void SetOutput(std::function<void(std::string_view)> output) { output_ = std::move(output); }
    // A key, as xterm sends it in the modes the program set (KeyEncoder).
    void SendKey(const KeyPress& press);
    // The same for a character typed and for a key that is none.
    void KeyChar(char32_t c, Modifiers mod);
    void Key(KeyName key, Modifiers mod);
    // The modes that change what keys send, as the program set them.
    KeyModes KeyboardModes();
    // Text pasted by the user, bracketed when the program asked for that.
    void Paste(std::string_view utf8);
    void MouseMove(int row, int col, Modifiers mod);
    void MouseButton(int button, bool pressed, Modifiers mod);
    // The mouse tracking the program asked for.
    MouseTracking MouseMode() const { return modes_.Tracking(); }
    void FocusChanged(bool in);

    // Every line, scrollback first (oldest first), then the screen's rows.
    std::size_t LineCount() const { return text_.LineCount(); }
    // A copy of a line with its pens spelled out.
    Line LineAt(std::size_t index) const { return text_.LineAt(index); }
    // The cells of a line: a screen row's own cells, or a scrollback line
    // unpacked into `scratch`. Valid until the screen changes (or `scratch`).
    std::span<const CompactCell> CellsOf(std::size_t index, std::vector<CompactCell>& scratch) const {
        return text_.CellsOf(index, scratch);
    }
    bool ContinuedAt(std::size_t index) const { return text_.ContinuedAt(index); }
    // The size of a line (scrollback lines are drawn at their size).
    LineSize SizeAt(std::size_t index) const { return text_.SizeAt(index); }
    const Pen& PenAt(PenIndex index) const { return writer_.PenAt(index); }
    // Whether a cell's text is concealed (SGR 8): drawn and read as blanks.
    bool Concealed(const CompactCell& cell) const { return writer_.Concealed(cell); }
    // A cell's combining characters (valid while the cell and the screen are).
    std::u32string_view MarksOf(const CompactCell& cell) const { return writer_.Marks().MarksOf(cell); }
    std::size_t PenCount() const { return writer_.PenCount(); }
    // The hyperlink a program set on a cell's text (OSC 8), its URI as the
    // program wrote it, unchecked (empty: none); the number of the link in
    // the cell's pen (PenAt(cell.pen).link) tells one link from another.
    std::string_view HyperlinkOf(const CompactCell& cell) const { return text_.HyperlinkOf(cell); }
    // The same for column `col` of a line (as in LineAt).
    std::string_view HyperlinkAt(std::size_t index, int col) const { return text_.HyperlinkAt(index, col); }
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
    std::uint64_t Dropped() const { return editor_.Dropped(); }
    bool AltScreen() const { return editor_.Alternate(); }

    // Which rows of the screen changed (their cells, or the cursor on them)
    // since the last ClearDamage; AllDamaged: everything (a resize, a switch
    // of screens, reverse video, a mode the whole view shows).
    bool RowDamaged(int row) const { return damage_.RowDamaged(row); }
    bool AllDamaged() const { return damage_.AllDamaged(); }
    bool AnyDamage() const { return damage_.Any(); }
    void ClearDamage() { damage_.Clear(); }

    CursorState Cursor() const;
    const std::string& Title() const { return title_; }
    // How many controls the screen has read and not acted on since it was
    // made: sequences it does not know, and modes, commands and queries it
    // does not know in those it does (docs/control-sequences.md lists the
    // ones it knows).
    std::uint64_t IgnoredControls() const { return ignored_; }
    bool ReverseVideo() const { return modes_.Has(Mode::ReverseVideo); }

    // The whole text, scrollback included: lines that the terminal wrapped
    // are joined, each line's trailing blanks are trimmed, lines are
    // separated by line feeds.
    std::string Contents() const { return text_.Contents(); }
    // The text between two positions (line index as in LineAt, column), both
    // inclusive of the start, exclusive of the end column; wrapped lines join.
    std::string Text(std::size_t fromLine, int fromCol, std::size_t toLine, int toCol) const {
        return text_.Text(fromLine, fromCol, toLine, toCol);
    }

    // The colour the terminal shows for a palette entry or one of its own
    // colours where no program set one, which a program is told when it
    // asks; unset: the terminal's own palette (DefaultColour).
    ColourLookup colourOf;
    // The colours programs set (OSC 4, 10, 11, 12, 17, 19), which the view
    // draws with.
    const ProgramColours& Colours() const { return colours_; }

    // Called after a Write or Resize that changed what is shown.
    std::function<void()> onChanged;
    std::function<void(const std::string&)> onTitle;
    std::function<void()> onBell;

private:
    using Row = ScreenRows::Row;

    // TextRunPlacer::Host.
    TextLayout WrapLine(TextCursor& cursor) override;

    // What the output's controls do: those written most first (Dispatch,
    // inline in Write), then by kind; and the VT52 mode's escapes.
    inline void Dispatch(const Control& control);
    void DispatchByKind(const Control& control);
    void Execute(char control);
    void Escape(const Control& control);
    void Csi(const Control& control);
    void PrivateCsi(const Control& control);
    void Osc(const Control& control);
    void Vt52Escape(const Control& control);
    // The character sets as `change` leaves them, and the printer of text
    // chosen again for them.
    template <typename Change>
    void ChangeCharsets(Change&& change) {
        change(charsets_);
        placer_.ChoosePrinter();
    }
    // A control read and not acted on (IgnoredControls).
    void Ignore() { ++ignored_; }
    // Text in the VT52 mode's direct cursor address: its row, then column.
    std::size_t Vt52Address(std::string_view text);
    // The modes that SM or RM (`dec`: with '?') name, set or reset.
    void SetModes(const Control& control, bool on);
    // Sets or resets DEC private mode `mode`; false when it is none the screen knows.
    bool SetPrivateMode(int mode, bool on);

    // How the cursor's line takes text: with left and right margins, as
    // xterm takes it, up to the right margin from anywhere left of it (the
    // left margin too), else to the screen's edge, and wrapped to the left
    // margin.
    TextLayout Layout() const {
        TextLayout layout;
        layout.right = RowWidth(cursor_.row);
        if (modes_.Has(Mode::LeftRightMargins)) {
            layout.left = left_;
            if (cursor_.col < right_) layout.right = std::min(layout.right, right_);
        }
        layout.autowrap = modes_.Has(Mode::Autowrap);
        layout.insert = modes_.Has(Mode::Insert);
        return layout;
    }
    // The columns of row `row` (half of them on a double-width line).
    int RowWidth(int row) const {
        return Buffer()[static_cast<std::size_t>(row)].size != LineSize::Normal ? std::max(cols_ / 2, 1) : cols_;
    }
    // The margins (bottom and right exclusive) and the region they make.
    bool InsideMargins() const;
    CellRect Region() const { return CellRect{top_, bottom_, left_, right_}; }
    // The cursor to `row`, `col` held to the screen (in origin mode to the
    // margins, which its positions count from then).
    void MoveTo(int row, int col);
    void MoveToColumn(int col);
    // Up or down by `count` rows, held to the margin when it starts inside
    // the region, else to the screen's edge; forward or back by columns.
    void MoveVertically(int count);
    void MoveHorizontally(int count);
    void CarriageReturn();
    void LineFeed();
    void ReverseIndex();
    void Tab(int count);
    void ScrollRegion(int count);
    void InsertLines(int count);
    void InsertCells(int count);
    void ShiftColumns(int count);
    void EraseInDisplay(int how);
    void EraseInLine(int how);
    void SetMargins(int top, int bottom);
    void SetLeftRightMargins(int left, int right);
    void SaveCursor(int screen);
    void RestoreCursor();
    void ShowAlternate(bool alternate, bool clear);
    void SetColumnMode(bool wide);
    void AlignmentTest();
    void SoftReset();
    void HardReset();
    void ResetTabs();
    void SetHyperlink(const Control& control);
    // (Nothing for an empty answer: a query that asks nothing answered.)
    void Reply(std::string_view bytes) {
        if (output_ && !bytes.empty()) output_(bytes);
    }
    // The state that the reports tell (ScreenReports).
    ReportedState Reported() const;
    int ScreenIndex() const { return editor_.Alternate() ? 1 : 0; }

    ScreenRows& Buffer() { return editor_.Rows(); }
    const ScreenRows& Buffer() const { return editor_.Rows(); }

    int rows_;
    int cols_;
    std::size_t scrollbackLimit_;

    ScreenRows lines_;     // the normal screen
    ScreenRows altLines_;  // the alternate screen
    ScrollbackRing scrollback_;
    ScreenDamage damage_;
    CellWriter writer_;  // the pen and mark tables; writes glyphs and blanks
    Charsets charsets_;
    ScreenEditor editor_;
    TextRunPlacer placer_;
    ControlScanner scanner_;
    TerminalModes modes_;
    SavedCursors saved_;  // for each screen
    MouseReports mouse_;
    KeyboardRequests keyboard_;  // modifyOtherKeys and the keyboard protocol's flags
    ProgramColours colours_;
    ScreenText text_;

    TextCursor cursor_;
    // The margins: rows [top_, bottom_), columns [left_, right_) (the latter
    // in left and right margin mode).
    int top_ = 0;
    int bottom_;
    int left_ = 0;
    int right_;
    std::vector<bool> tabs_;  // a tab stop at each column that has one
    bool wideColumns_ = false;     // column mode (132 columns) was set
    bool protectedCells_ = false;  // DECSCA (reported only)
    CursorShape cursorShape_ = CursorShape::Block;  // as DECSCUSR set it
    bool cursorBlink_ = true;
    int vt52Address_ = 0;  // the bytes of a VT52 cursor address still to come
    int vt52Row_ = 0;

    std::string title_;
    std::function<void(std::string_view)> output_;
    std::uint64_t ignored_ = 0;
    std::shared_ptr<const LocaleCharset> charset_;  // null: UTF-8
    std::string decoded_;                           // the output decoded from it
};

}  // namespace terminal
