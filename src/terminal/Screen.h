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
// through the output callback. The Qt view paints from Lines() and Cursor().

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <vterm.h>

namespace terminal {

// A colour as the program asked for it; the view resolves it through the
// tab's settings set (default colours) and the 256-colour palette.
struct CellColor {
    enum class Kind : std::uint8_t { Default, Indexed, Rgb };
    Kind kind = Kind::Default;
    std::uint8_t index = 0;  // Indexed: 0..255
    std::uint8_t red = 0, green = 0, blue = 0;

    bool operator==(const CellColor&) const = default;
};

struct CellAttrs {
    bool bold : 1 = false;
    bool italic : 1 = false;
    bool underline : 1 = false;
    bool reverse : 1 = false;
    bool strike : 1 = false;
    bool blink : 1 = false;

    bool operator==(const CellAttrs&) const = default;
};

struct Cell {
    char32_t ch = 0;        // 0: blank; kWideTail: right half of a wide character
    char32_t combining = 0; // the first combining character, if any
    std::uint8_t width = 1;
    CellAttrs attrs;
    CellColor fg, bg;

    static constexpr char32_t kWideTail = 0xFFFFFFFF;
    bool IsBlank() const { return ch == 0 || ch == U' '; }
};

struct Line {
    std::vector<Cell> cells;
    bool continued = false;  // the terminal wrapped the line above into this one
};

struct CursorState {
    int row = 0;
    int col = 0;
    bool visible = true;
    int shape = VTERM_PROP_CURSORSHAPE_BLOCK;
};

class Screen {
public:
    static constexpr std::size_t kDefaultScrollback = 10000;

    Screen(int rows, int cols, std::size_t scrollbackLimit = kDefaultScrollback);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Output of the program running in the terminal.
    void Write(std::string_view bytes);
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
    std::size_t LineCount() const { return scrollback_.size() + static_cast<std::size_t>(rows_); }
    const Line& LineAt(std::size_t index) const;
    std::size_t ScrollbackSize() const { return scrollback_.size(); }
    // Lines dropped from the front of the scrollback since the start; with
    // it a line keeps one absolute number (Dropped() + index) while output
    // scrolls.
    std::uint64_t Dropped() const { return dropped_; }
    bool AltScreen() const { return alt_; }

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
    static void OnOutput(const char* s, std::size_t len, void* user);

    std::vector<Line>& Buffer() { return alt_ ? altLines_ : lines_; }
    Cell BlankCell() const;
    Line BlankLine() const;
    void PushScrollback(const Line& line);
    void BlankOut(Line& line) const;
    void EraseCells(Line& line, int from, int to) const;
    void ResizeBuffer(std::vector<Line>& buffer, int rows, int cols, bool withScrollback, int cursorRow, VTermPos* delta);
    static CellColor ToCellColor(const VTermColor& color);

    VTerm* vt_ = nullptr;
    VTermState* state_ = nullptr;
    int rows_;
    int cols_;
    std::size_t scrollbackLimit_;

    std::vector<Line> lines_;     // the normal screen
    std::vector<Line> altLines_;  // the alternate screen
    bool alt_ = false;
    std::deque<Line> scrollback_;
    std::uint64_t dropped_ = 0;

    Cell pen_;  // attributes and colours of the next glyph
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
};

}  // namespace terminal
