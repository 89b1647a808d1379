#pragma once
// One tab of a Terminal window: a login shell on a pseudo-terminal, emulated
// by a Screen and painted cell by cell in the settings set's font (the
// desktop's fixed-width font when the set names none), zoomed by whole points,
// with its scrollback behind the vertical scroll bar, keyboard input,
// selection with copy and paste, and a size that follows the widget.
//
// Command chords (Ctrl+Shift with a letter, standing in for the Command key)
// are not sent to the shell: they are reported through onCommand.
//
// A web or mail address in the output (see Links.h), or a hyperlink that the
// program set on its text (OSC 8) to one, is underlined while the pointer is
// over it with Ctrl held, and a Ctrl+click opens it with the desktop's
// handler. A right click (unless the program reads the mouse) or the Menu
// key shows a menu of Copy, Paste, Find…, Open Link and Copy Link.
//
// Ctrl+Shift+F (or Find… in that menu) opens the find bar (FindBar) over the view: the text typed is
// found as it is typed in the scrollback and the screen (TextSearch), the
// match nearest the view's bottom first, each match highlighted and the view
// scrolled to the current one; Return and F3 go to the next match up (older),
// Shift+Return and Shift+F3 down; Escape closes the bar and gives the
// keyboard back to the terminal.

#include <QAbstractScrollArea>
#include <QFont>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "terminal/FindBar.h"
#include "terminal/GlyphCache.h"
#include "terminal/Links.h"
#include "terminal/Pty.h"
#include "terminal/Screen.h"
#include "terminal/ShownText.h"
#include "platform/scripting/TerminalSettings.h"

class QTimer;

namespace terminal {

class AccessibleText;

enum class ViewCommand { NewTab, NewWindow, CloseTab, NextTab, PreviousTab, ZoomIn, ZoomOut, ZoomReset };

class TerminalView : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int kDefaultCols = 80;
    static constexpr int kDefaultRows = 24;
    // The size when the desktop's fixed-width font gives none.
    static constexpr double kFallbackFontSize = 12;
    // The size of the desktop's fixed-width font, in points: what a tab
    // whose settings set names no size shows.
    static double DesktopFontSize();

    explicit TerminalView(const SettingsSet& settings, QWidget* parent = nullptr);
    ~TerminalView() override;

    // Starts the user's login shell (in `place`'s folder with its
    // environment, see ShellPlace). Throws fw::IOException when it cannot.
    void StartShell(const ShellPlace& place = {});
    // The same for a view not made yet, on a pty of a new view's size (its
    // view sets the real size once it shows): the shell's own start runs
    // while the view and its window are made. Throws as StartShell.
    static std::unique_ptr<PtyProcess> StartShellAhead(const ShellPlace& place = {});
    // Shows the shell that StartShellAhead started, its output so far too.
    void TakeShell(std::unique_ptr<PtyProcess> shell);
    bool ShellRunning() const;
    // Types `bytes` into the shell as if from the keyboard (scripted input).
    void Type(std::string_view bytes);

    std::string Contents() const { return screen_->Contents(); }

    const std::string& CustomTitle() const { return customTitle_; }
    void SetCustomTitle(const std::string& title);
    // What the tab and its window show: its custom title, else the title the
    // program set (either as fw::DisplayLabel shows a label), else the
    // shell's name.
    QString DisplayTitle() const;

    const SettingsSet& Settings() const { return settings_; }
    void ApplySettings(const SettingsSet& settings);
    // The font drawn with: the settings set's size (else the desktop's
    // fixed-width font's, DesktopFontSize) `steps` points larger (or
    // smaller, when negative), within 4 to 96 points.
    void SetFontZoom(int steps);
    // The same, the screen keeping its columns and rows until the view's
    // size next changes (its window grows or shrinks to the cells in the
    // new font) or FitScreen: no text is wrapped at a width the window
    // passes through.
    void SetFontZoomKeepingCells(int steps);
    // The screen's columns and rows made those that the view's size shows.
    void FitScreen() { UpdateGeometry(); }
    int FontZoom() const { return fontZoom_; }
    const QFont& TextFont() const { return font_; }
    // The screen's columns (width) and rows (height).
    QSize Cells() const { return {screen_->Cols(), screen_->Rows()}; }
    // Whether a program other than the shell runs in the foreground of the
    // tab's terminal (a command the shell started, an ssh session).
    bool RunsAProgram() const;

    QSizeF CellSize() const { return {cellWidth_, cellHeight_}; }
    // The widget size that shows cols x rows cells with the scroll bar.
    QSize SizeForCells(int cols, int rows) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Selection, in absolute line numbers (see Screen::Dropped).
    QString SelectedText() const;
    void Copy();
    // Pastes the clipboard (Ctrl+Shift+V), or the primary selection
    // (Shift+Insert, the middle button; the clipboard where the window
    // system has none), bracketed and without controls (Screen::Paste).
    void Paste();
    void PasteSelection();

    std::function<void(ViewCommand)> onCommand;

    // Find: opens the bar (Ctrl+Shift+F); whether it shows.
    void OpenFind();
    bool FindShown() const { return findBar_ != nullptr && findBar_->isVisible(); }

    // For the accessible interface (TerminalAccessible.h): the lines the view
    // shows as they read now, what a screen reader was last told of them,
    // and where cell `col` of shown line `line` (from the top of the view)
    // stands on the screen, and the cell at a point of the screen.
    ShownText ReadShownText() const;
    const ShownText& AccessibleShownText();
    QRect ShownCellOnScreen(int line, int col) const;
    std::optional<ShownText::Cell> ShownCellAt(const QPoint& global) const;

    // What opens a Ctrl+clicked link: the desktop's handler
    // (QDesktopServices) unless set (tests see the links themselves).
    static void SetLinkOpener(std::function<void(const QUrl&)> open);

signals:
    void TitleChanged();
    // The shell ended (its side of the pty closed); the tab should go.
    void Finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // A right click (one that the program does not read through mouse
    // reporting): Copy, Paste, Open Link and Copy Link.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;
    // The scroll bar's events: what may change its width.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CellPos {
        std::uint64_t line = 0;  // absolute: Screen::Dropped() + line index
        int col = 0;
        bool operator==(const CellPos&) const = default;
        bool operator<(const CellPos& o) const { return line != o.line ? line < o.line : col < o.col; }
    };

    void HandleKey(QKeyEvent* event);
    bool HandleChord(QKeyEvent* event);
    void UpdateFonts();
    void UpdateGeometry();
    void UpdateScrollBar();
    void ScrollToBottom();
    void ScreenChanged();
    // Repaints the rows that changed: at once when the last repaint is a
    // frame ago, else when the frame is over, so streaming output repaints
    // at most once a frame.
    void ScheduleRepaint();
    void RepaintDamage();
    // As xterm does, the selection goes when the text under it changed (the
    // screen cleared, output written over it); it stays while output
    // scrolls it.
    void DropChangedSelection();
    CellPos PositionAt(const QPoint& point, bool roundToNearest) const;
    // A link in the output: what it opens and the cells that show it
    // (lines absolute, columns [from, to)).
    struct ShownLink {
        struct Part {
            std::uint64_t line = 0;
            int from = 0;
            int to = 0;
            bool operator==(const Part&) const = default;
        };
        QUrl url;
        std::vector<Part> parts;
    };
    // The link at `point` of the viewport: the hyperlink that the program
    // set on the cell there (see Screen::HyperlinkOf), with every cell of it
    // on the lines shown, or else the address written there (LinkAt). A
    // hyperlink that may not be opened (IsOpenableLink) is none.
    std::optional<ShownLink> LinkUnder(const QPoint& point) const;
    // The hyperlink `link`, whose URI is `uri`, on the lines shown.
    std::optional<ShownLink> HyperlinkShown(LinkId link, std::string_view uri) const;
    // Underlines the link under the pointer while Ctrl is held (`ctrl`).
    void UpdateHoverLink(const QPoint& point, bool ctrl);
    // The cell of the screen (column, row) that a mouse report names for
    // `point` of the viewport; none outside the screen's rows (over the
    // scrollback).
    std::optional<QPoint> ReportedCell(const QPointF& point) const;
    bool ForwardMouse(QMouseEvent* event, bool pressed);
    // Hands `url` to what opens links (see SetLinkOpener).
    void OpenLink(const QUrl& url);
    // The menu for `at` of the viewport (`global` on the screen).
    void ShowContextMenu(const QPoint& at, const QPoint& global);
    void PasteText(const QString& text);
    QColor Resolve(const CellColor& color, bool foreground, bool bold) const;
    // The colour `name` is drawn in: the one a program set, or else the
    // terminal's own (the settings set's, the palette's).
    QColor Shown(ColourName name) const;
    QColor OwnColour(ColourName name) const;
    void PaintCursor(QPainter& painter, int row);
    void PaintCursorCell(QPainter& painter, int row);
    // The line of scrollback and screen together that the view's top row
    // shows (its scroll bar's value).
    std::size_t FirstShownLine() const;
    // The band of the viewport that the view's row `row` covers, in whole
    // pixels.
    QRect RowBand(int row) const;
    // The view's row the cursor is on when the view shows the screen's line
    // `first` at its top (outside 0 .. Rows() - 1 when it is not shown).
    long long CursorViewRow(std::size_t first) const;
    // Repaints the row the cursor is on, where the view shows it: all that
    // focus changes (the cursor is drawn whole with it, outlined without).
    void UpdateCursorRow();
    // Draws a cell's character that needs text layout (see GlyphCache),
    // at column `col` of the row whose top is at `top`.
    void DrawCluster(QPainter& painter, const CompactCell& cell, GlyphCache::Style style, int col, double top);
    // Scales the painter for a row (on screen) that shows a line of `size`.
    void ScaleForLine(QPainter& painter, LineSize size, int row) const;

    SettingsSet settings_;
    int fontZoom_ = 0;
    std::unique_ptr<Screen> screen_;
    PtyProcess* pty_ = nullptr;
    std::string customTitle_;
    std::string shellName_;

    QFont font_;
    QFont boldFont_;
    QFont italicFont_;
    QFont boldItalicFont_;
    GlyphCache glyphs_;
    // The scroll bar's width, kept until the bar's style, font, palette,
    // direction or screen changes: the tab widget of a window asks every
    // tab's size hint at each change of its row, and the bar works its
    // width out through the style each time.
    int ScrollBarWidth() const;
    mutable std::optional<int> scrollBarWidth_;
    double cellWidth_ = 8;
    double cellHeight_ = 16;
    double ascent_ = 12;

    bool followOutput_ = true;  // the view stays at the bottom while output comes
    int wheelDelta_ = 0;        // the wheel's turn not yet a line (or a notch reported)
    std::uint64_t seenDropped_ = 0;

    static constexpr std::chrono::milliseconds kFrame{16};
    QTimer* repaintTimer_ = nullptr;
    std::chrono::steady_clock::time_point lastRepaint_{};
    std::uint64_t shownTop_ = 0;          // Dropped() + first line shown, at the last repaint
    std::size_t shownScrollback_ = 0;     // ScrollbackSize() at the last repaint

    bool selecting_ = false;
    CellPos selectionStart_;
    CellPos selectionEnd_;
    CellPos selectionAnchor_;
    QString selectedText_;  // the selection's text when it was made

    // Finds the bar's text again: the match nearest the view (the last one
    // that starts on or above its bottom line), or from the current match
    // one `step` on; shows it.
    void Find(std::optional<FindBar::Step> step);
    void CloseFind();
    // Makes match `index` the current one, the view scrolled to it.
    void ShowFound(int index);
    void PlaceFindBar();
    // The matches on the line `absolute` (columns [from, to) and whether it
    // is the current one's).
    struct FoundOnLine {
        int from = 0;
        int to = 0;
        bool current = false;
    };
    std::vector<FoundOnLine> FoundOn(std::uint64_t absolute, int count) const;

    // The find bar (made when first opened), the matches (lines absolute,
    // each [from, to)) and the current one (-1: none).
    struct Found {
        CellPos from;
        CellPos to;
    };
    FindBar* findBar_ = nullptr;
    std::vector<Found> found_;
    int currentFound_ = -1;

    // The link underlined under the pointer.
    std::optional<ShownLink> hoverLink_;

    // What screen readers are told of the lines shown.
    AccessibleText* accessibleText_ = nullptr;
};

}  // namespace terminal
