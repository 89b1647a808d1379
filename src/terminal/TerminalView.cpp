#include "terminal/TerminalView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <span>
#include <vector>

#include "platform/core/DisplayLabel.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"
#include "terminal/Pty.h"
#include "terminal/ScrollBarPictures.h"
#include "terminal/TerminalAccessible.h"
#include "terminal/TextSearch.h"

namespace terminal {

namespace {

// Text found (Find): every match, and the current one, on a yellow ground.
const QColor kFoundColour(0xFF, 0xE0, 0x80);
const QColor kCurrentFoundColour(0xFF, 0x96, 0x32);
const QColor kFoundTextColour(0x00, 0x00, 0x00);

// The 256-colour palette: 16 system colours, the 6x6x6 cube, 24 greys.
QColor PaletteColor(int index) {
    static const QRgb kSystem[16] = {
        qRgb(0, 0, 0),       qRgb(194, 54, 33),   qRgb(37, 188, 36),   qRgb(173, 173, 39),
        qRgb(73, 46, 225),   qRgb(211, 56, 211),  qRgb(51, 187, 200),  qRgb(203, 204, 205),
        qRgb(129, 131, 131), qRgb(252, 57, 31),   qRgb(49, 231, 34),   qRgb(234, 236, 35),
        qRgb(88, 51, 255),   qRgb(249, 53, 248),  qRgb(20, 240, 240),  qRgb(233, 235, 235),
    };
    if (index < 16) return QColor(kSystem[std::max(index, 0)]);
    if (index < 232) {
        const int i = index - 16;
        const auto level = [](int v) { return v == 0 ? 0 : 55 + v * 40; };
        return QColor(level(i / 36), level((i / 6) % 6), level(i % 6));
    }
    const int grey = 8 + (index - 232) * 10;
    return QColor(grey, grey, grey);
}

Modifiers ModifiersOf(Qt::KeyboardModifiers modifiers) {
    Modifiers mod = Modifiers::None;
    if (modifiers & Qt::ShiftModifier) mod |= Modifiers::Shift;
    if (modifiers & Qt::AltModifier) mod |= Modifiers::Alt;
    if (modifiers & Qt::ControlModifier) mod |= Modifiers::Ctrl;
    return mod;
}

// The key of a Qt key code that is no character, or Character.
KeyName NamedKey(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return KeyName::Enter;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return KeyName::Tab;
        case Qt::Key_Backspace: return KeyName::Backspace;
        case Qt::Key_Escape: return KeyName::Escape;
        case Qt::Key_Up: return KeyName::Up;
        case Qt::Key_Down: return KeyName::Down;
        case Qt::Key_Left: return KeyName::Left;
        case Qt::Key_Right: return KeyName::Right;
        case Qt::Key_Insert: return KeyName::Insert;
        case Qt::Key_Delete: return KeyName::Delete;
        case Qt::Key_Home: return KeyName::Home;
        case Qt::Key_End: return KeyName::End;
        case Qt::Key_Clear: return KeyName::Begin;
        case Qt::Key_PageUp: return KeyName::PageUp;
        case Qt::Key_PageDown: return KeyName::PageDown;
        default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return KeyName::Function;
    return KeyName::Character;
}

// Whether NumLock is on for a key of the keypad: the NumLock bit (Mod2) of
// the key's X state, or a digit or decimal point that the key typed (which
// the keypad types only with NumLock on).
bool NumLockOn(const QKeyEvent& event) {
    constexpr quint32 kXNumLockMask = 0x10;
    if ((event.nativeModifiers() & kXNumLockMask) != 0) return true;
    const int key = event.key();
    return (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Period || key == Qt::Key_Comma;
}

GlyphCache::Style StyleOf(const Pen& pen) {
    if (pen.attrs.bold) return pen.attrs.italic ? GlyphCache::BoldItalic : GlyphCache::Bold;
    return pen.attrs.italic ? GlyphCache::Italic : GlyphCache::Regular;
}

bool IsWordChar(char32_t c) {
    if (c == 0 || c == U' ' || c == CompactCell::kWideTail) return false;
    static const std::u32string kBreaks = U"\"'`()[]{}<>|;,";
    return kBreaks.find(c) == std::u32string::npos;
}

std::function<void(const QUrl&)>& LinkOpener() {
    static std::function<void(const QUrl&)> open;
    return open;
}

QString CellText(const Screen& screen, const CompactCell& cell) {
    std::u32string chars(1, cell.ch);
    chars.append(screen.MarksOf(cell));
    return QString::fromStdU32String(chars);
}

}  // namespace

TerminalView::TerminalView(const SettingsSet& settings, QWidget* parent)
    : QAbstractScrollArea(parent),
      settings_(settings),
      screen_(std::make_unique<Screen>(kDefaultRows, kDefaultCols)) {
    setFrameStyle(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every tab shows the same bar: drawn once for all of them.
    KeepScrollBarPictures(verticalScrollBar());
    verticalScrollBar()->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(true);  // links under the pointer
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);

    repaintTimer_ = new QTimer(this);
    repaintTimer_->setSingleShot(true);
    connect(repaintTimer_, &QTimer::timeout, this,
            [this] { fw::Guard("Terminal.TerminalView.Repaint", [this] { RepaintDamage(); }); });
    screen_->onChanged = [this] { ScreenChanged(); };
    screen_->onTitle = [this](const std::string&) { emit TitleChanged(); };
    connect(this, &TerminalView::TitleChanged, this, [this] {
        QAccessibleEvent named(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    });
    screen_->onBell = [] { QApplication::beep(); };
    screen_->colourOf = [this](ColourName name) {
        const QColor shown = OwnColour(name);
        CellColor rgb;
        rgb.kind = CellColor::Kind::Rgb;
        rgb.red = static_cast<std::uint8_t>(shown.red());
        rgb.green = static_cast<std::uint8_t>(shown.green());
        rgb.blue = static_cast<std::uint8_t>(shown.blue());
        return rgb;
    };
    UpdateFonts();
    UpdateScrollBar();
    accessibleText_ = new AccessibleText(*this);
}

TerminalView::~TerminalView() {
    delete pty_;
    pty_ = nullptr;
}

void TerminalView::StartShell(const ShellPlace& place) { TakeShell(StartShellAhead(place)); }

std::unique_ptr<PtyProcess> TerminalView::StartShellAhead(const ShellPlace& place) {
    auto shell = std::make_unique<PtyProcess>();
    shell->Start(UserShell(place), kDefaultRows, kDefaultCols, place);
    return shell;
}

void TerminalView::TakeShell(std::unique_ptr<PtyProcess> shell) {
    const std::string& path = shell->Shell();
    shellName_ = path.substr(path.find_last_of('/') + 1);
    delete pty_;
    pty_ = shell.release();
    pty_->setParent(this);
    pty_->onFinished = [this] {
        // Later: the owner deletes this view in answer, not inside the
        // notifier that reported the end.
        QMetaObject::invokeMethod(this, [this] { emit Finished(); }, Qt::QueuedConnection);
    };
    if (!pty_->Running()) pty_->onFinished();  // it ended before this view took it
    // A shell started ahead has a new view's size: from now on it has this
    // view's (the kernel tells it by SIGWINCH when that differs).
    pty_->Resize(screen_->Rows(), screen_->Cols(), isVisible() ? viewport()->width() : 0,
                 isVisible() ? viewport()->height() : 0);
    // (The character set of the shell's locale, when it is not UTF-8: as
    // xterm and Konsole follow it.)
    screen_->SetCharset(pty_->Charset());
    screen_->SetOutput([this](std::string_view bytes) {
        if (pty_ != nullptr) pty_->Write(bytes);
    });
    pty_->TakeOutput([this](std::string_view bytes) { screen_->Write(bytes); });
    emit TitleChanged();
}

bool TerminalView::ShellRunning() const { return pty_ != nullptr && pty_->Running(); }

void TerminalView::Type(std::string_view bytes) {
    if (pty_ != nullptr) pty_->Write(screen_->InCharset(bytes));
    ScrollToBottom();
}

void TerminalView::SetCustomTitle(const std::string& title) {
    customTitle_ = title;
    emit TitleChanged();
}

QString TerminalView::DisplayTitle() const {
    // Titles come from scripts and from the programs in the tab: shown with
    // their control characters visible and isolated, so that nothing they
    // hold reaches the window name raw or reorders what is around them.
    if (!customTitle_.empty()) return fw::ToQString(fw::DisplayLabel(customTitle_));
    if (!screen_->Title().empty()) return fw::ToQString(fw::DisplayLabel(screen_->Title()));
    return QString::fromStdString(shellName_.empty() ? std::string("Terminal") : shellName_);
}

void TerminalView::ApplySettings(const SettingsSet& settings) {
    settings_ = settings;
    UpdateFonts();
    UpdateGeometry();
    viewport()->update();
}

void TerminalView::SetFontZoom(int steps) {
    if (steps == fontZoom_) return;
    SetFontZoomKeepingCells(steps);
    UpdateGeometry();
}

void TerminalView::SetFontZoomKeepingCells(int steps) {
    if (steps == fontZoom_) return;
    fontZoom_ = steps;
    UpdateFonts();
    UpdateScrollBar();
    viewport()->update();
}

bool TerminalView::RunsAProgram() const { return pty_ != nullptr && pty_->RunsAProgram(); }

double TerminalView::DesktopFontSize() {
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (desktop.pointSizeF() > 0) return desktop.pointSizeF();
    // A font given in pixels: its size in points on the primary screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (desktop.pixelSize() > 0 && screen != nullptr && screen->logicalDotsPerInchY() > 0) {
        return desktop.pixelSize() * 72.0 / screen->logicalDotsPerInchY();
    }
    return kFallbackFontSize;
}

void TerminalView::UpdateFonts() {
    font_ = settings_.fontFamily.empty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                         : QFont(QString::fromStdString(settings_.fontFamily));
    font_.setStyleHint(QFont::Monospace);
    font_.setFixedPitch(true);
    font_.setKerning(false);
    font_.setPointSizeF(std::clamp(settings_.fontSize.value_or(DesktopFontSize()) + fontZoom_, 4.0, 96.0));
    font_.setBold(false);
    font_.setItalic(false);
    boldFont_ = font_;
    boldFont_.setBold(true);
    italicFont_ = font_;
    italicFont_.setItalic(true);
    boldItalicFont_ = boldFont_;
    boldItalicFont_.setItalic(true);
    const QFontMetricsF metrics(font_);
    cellWidth_ = std::max(1.0, metrics.horizontalAdvance(QLatin1Char('M')));
    glyphs_.Reset({font_, boldFont_, italicFont_, boldItalicFont_}, cellWidth_);
    cellHeight_ = std::max(1.0, std::ceil(metrics.lineSpacing()));
    ascent_ = metrics.ascent();
    verticalScrollBar()->setSingleStep(1);
}

int TerminalView::ScrollBarWidth() const {
    if (!scrollBarWidth_) scrollBarWidth_ = verticalScrollBar()->sizeHint().width();
    return *scrollBarWidth_;
}

bool TerminalView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == verticalScrollBar()) {
        switch (event->type()) {
            case QEvent::StyleChange:
            case QEvent::FontChange:
            case QEvent::PaletteChange:
            case QEvent::LayoutDirectionChange:
            case QEvent::ScreenChangeInternal:
            case QEvent::Polish:
            case QEvent::DynamicPropertyChange: scrollBarWidth_.reset(); break;
            default: break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

QSize TerminalView::SizeForCells(int cols, int rows) const {
    const int width = static_cast<int>(std::ceil(cols * cellWidth_)) + ScrollBarWidth();
    const int height = static_cast<int>(std::ceil(rows * cellHeight_));
    return {width, height};
}

QSize TerminalView::sizeHint() const { return SizeForCells(kDefaultCols, kDefaultRows); }

QSize TerminalView::minimumSizeHint() const { return SizeForCells(2, 1); }

void TerminalView::UpdateGeometry() {
    if (!isVisible()) return;
    const int cols = std::max(2, static_cast<int>(viewport()->width() / cellWidth_));
    const int rows = std::max(1, static_cast<int>(viewport()->height() / cellHeight_));
    if (cols != screen_->Cols() || rows != screen_->Rows()) {
        // A view scrolled back stays as far back in the scrollback, which a
        // new width wraps again into more or fewer lines.
        QScrollBar* bar = verticalScrollBar();
        const double before = static_cast<double>(screen_->ScrollbackSize());
        const double value = bar->value();
        screen_->Resize(rows, cols);
        if (!followOutput_ && before > 0) {
            const double after = static_cast<double>(screen_->ScrollbackSize());
            const QSignalBlocker block(bar);
            bar->setMaximum(static_cast<int>(after));
            bar->setValue(static_cast<int>(value * after / before));
        }
        if (pty_ != nullptr) pty_->Resize(rows, cols, viewport()->width(), viewport()->height());
        if (FindShown()) {
            // The lines were wrapped again: the matches found again, from the view.
            UpdateScrollBar();
            currentFound_ = -1;
            Find(std::nullopt);
        }
    }
    UpdateScrollBar();
}

void TerminalView::UpdateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    const int maximum = static_cast<int>(screen_->ScrollbackSize());
    const QSignalBlocker block(bar);
    bar->setRange(0, maximum);
    bar->setPageStep(screen_->Rows());
    if (followOutput_) bar->setValue(maximum);
}

void TerminalView::ScrollToBottom() {
    const int before = verticalScrollBar()->value();
    followOutput_ = true;
    UpdateScrollBar();
    // Already at the bottom: what shows does not change.
    if (verticalScrollBar()->value() != before) viewport()->update();
}

void TerminalView::ScreenChanged() {
    const std::uint64_t dropped = screen_->Dropped();
    if (!followOutput_ && dropped != seenDropped_) {
        // Keep showing the same lines while the oldest ones are dropped.
        QScrollBar* bar = verticalScrollBar();
        const QSignalBlocker block(bar);
        bar->setValue(std::max<int>(0, bar->value() - static_cast<int>(dropped - seenDropped_)));
    }
    seenDropped_ = dropped;
    UpdateScrollBar();
    ScheduleRepaint();
    accessibleText_->Changed();
}

void TerminalView::ScheduleRepaint() {
    if (repaintTimer_->isActive()) return;
    const auto sinceLast = std::chrono::steady_clock::now() - lastRepaint_;
    if (sinceLast >= kFrame) {
        RepaintDamage();
    } else {
        repaintTimer_->start(std::chrono::ceil<std::chrono::milliseconds>(kFrame - sinceLast));
    }
}

void TerminalView::RepaintDamage() {
    lastRepaint_ = std::chrono::steady_clock::now();
    DropChangedSelection();
    const Screen& screen = *screen_;
    const std::size_t first = FirstShownLine();
    const std::uint64_t top = screen.Dropped() + first;
    const std::size_t scrollback = screen.ScrollbackSize();
    if (top != shownTop_ || scrollback != shownScrollback_ || screen.AllDamaged()) {
        viewport()->update();
    } else if (screen.AnyDamage()) {
        // The rows of the screen that changed, where the view shows them.
        QRegion region;
        for (int row = 0; row < screen.Rows(); ++row) {
            const std::size_t index = first + static_cast<std::size_t>(row);
            if (index < scrollback) continue;
            if (!screen.RowDamaged(static_cast<int>(index - scrollback))) continue;
            region += RowBand(row);
        }
        if (!region.isEmpty()) viewport()->update(region);
    }
    screen_->ClearDamage();
    shownTop_ = top;
    shownScrollback_ = scrollback;
}

void TerminalView::DropChangedSelection() {
    const CellPos from = std::min(selectionStart_, selectionEnd_);
    const CellPos to = std::max(selectionStart_, selectionEnd_);
    if (selecting_ || !(from < to)) return;
    // Only when a row of the screen that it takes changed.
    const Screen& screen = *screen_;
    const std::uint64_t firstRow = screen.Dropped() + screen.ScrollbackSize();
    bool touched = false;
    for (int row = 0; row < screen.Rows() && !touched; ++row) {
        const std::uint64_t line = firstRow + static_cast<std::uint64_t>(row);
        touched = line >= from.line && line <= to.line && screen.RowDamaged(row);
    }
    if (!touched || SelectedText() == selectedText_) return;
    selectionStart_ = selectionEnd_ = selectionAnchor_ = CellPos{};
    selectedText_.clear();
    viewport()->update();
}

void TerminalView::scrollContentsBy(int, int) {
    QScrollBar* bar = verticalScrollBar();
    followOutput_ = bar->value() >= bar->maximum();
    viewport()->update();
    accessibleText_->Changed();
}

ShownText TerminalView::ReadShownText() const {
    return ShownText::Read(*screen_, static_cast<std::size_t>(std::max(verticalScrollBar()->value(), 0)),
                           screen_->Rows());
}

const ShownText& TerminalView::AccessibleShownText() { return accessibleText_->Told(); }

QRect TerminalView::ShownCellOnScreen(int line, int col) const {
    const std::size_t index = static_cast<std::size_t>(std::max(verticalScrollBar()->value(), 0) + std::max(line, 0));
    const double width = index < screen_->LineCount() && screen_->SizeAt(index) != LineSize::Normal ? 2 * cellWidth_
                                                                                                      : cellWidth_;
    const QRect cell(static_cast<int>(std::floor(col * width)), static_cast<int>(std::floor(line * cellHeight_)),
                     static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(cellHeight_)));
    return QRect(viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

std::optional<ShownText::Cell> TerminalView::ShownCellAt(const QPoint& global) const {
    const QPoint at = viewport()->mapFromGlobal(global);
    if (!viewport()->rect().contains(at)) return std::nullopt;
    const CellPos cell = PositionAt(at, false);
    const std::uint64_t first = screen_->Dropped() + static_cast<std::uint64_t>(std::max(verticalScrollBar()->value(), 0));
    if (cell.line < first) return std::nullopt;
    return ShownText::Cell{static_cast<int>(cell.line - first), cell.col};
}

QColor TerminalView::OwnColour(ColourName name) const {
    switch (name.kind) {
        case ColourName::Kind::Palette: return PaletteColor(name.index);
        case ColourName::Kind::Foreground: return settings_.foreground;
        case ColourName::Kind::Background: return settings_.background;
        case ColourName::Kind::Cursor: return settings_.cursor;
        case ColourName::Kind::SelectionBackground: return settings_.selection;
        case ColourName::Kind::SelectionForeground: return settings_.foreground;
    }
    return settings_.foreground;
}

QColor TerminalView::Shown(ColourName name) const {
    if (const std::optional<CellColor> set = screen_->Colours().Set(name)) return QColor(set->red, set->green, set->blue);
    return OwnColour(name);
}

QColor TerminalView::Resolve(const CellColor& color, bool foreground, bool bold) const {
    switch (color.kind) {
        case CellColor::Kind::Default: {
            const bool reverse = screen_->ReverseVideo();
            return Shown(ColourName{foreground != reverse ? ColourName::Kind::Foreground : ColourName::Kind::Background});
        }
        case CellColor::Kind::Indexed: {
            const int index = bold && foreground && color.index < 8 ? color.index + 8 : color.index;
            return Shown(ColourName{ColourName::Kind::Palette, static_cast<std::uint8_t>(index)});
        }
        case CellColor::Kind::Rgb: return QColor(color.red, color.green, color.blue);
    }
    return settings_.foreground;
}

void TerminalView::paintEvent(QPaintEvent* event) {
    fw::Guard("Terminal.TerminalView.Paint", [this, event] {
        QPainter painter(viewport());
        const QColor background = Resolve(CellColor{}, false, false);
        const QColor selection = Shown(ColourName{ColourName::Kind::SelectionBackground});
        // (The selection's text keeps its colours unless a program set one for it.)
        const std::optional<CellColor> selectedText =
            screen_->Colours().Set(ColourName{ColourName::Kind::SelectionForeground});
        const QRect dirty = event->rect();
        painter.fillRect(dirty, background);

        const Screen& screen = *screen_;
        const std::size_t first = FirstShownLine();
        const int rows = screen.Rows();
        CellPos selFrom = std::min(selectionStart_, selectionEnd_);
        CellPos selTo = std::max(selectionStart_, selectionEnd_);
        const bool hasSelection = selFrom < selTo;
        // Only the rows that the update asked for.
        const int firstRow = std::max(0, static_cast<int>(std::floor(dirty.top() / cellHeight_)));
        const int endRow = std::min(rows, static_cast<int>(std::ceil((dirty.bottom() + 1) / cellHeight_)));

        // A pen's colours, resolved once for a run of cells in that pen.
        PenIndex cachedPen = 0;
        QColor cachedFg, cachedBg;
        bool cached = false;
        const auto penColours = [&](PenIndex index, QColor& fg, QColor& bg) {
            if (!cached || index != cachedPen) {
                const Pen& pen = screen.PenAt(index);
                cachedFg = Resolve(pen.fg, true, pen.attrs.bold);
                cachedBg = Resolve(pen.bg, false, false);
                if (pen.attrs.reverse) std::swap(cachedFg, cachedBg);
                cachedPen = index;
                cached = true;
            }
            fg = cachedFg;
            bg = cachedBg;
        };

        std::vector<CompactCell> scratch;
        GlyphCache::Batch batch(glyphs_);
        for (int row = firstRow; row < endRow; ++row) {
            const std::size_t index = first + static_cast<std::size_t>(row);
            if (index >= screen.LineCount()) break;
            const std::span<const CompactCell> cells = screen.CellsOf(index, scratch);
            const std::uint64_t absolute = screen.Dropped() + index;
            const double y = row * cellHeight_;
            const int count = static_cast<int>(cells.size());
            const LineSize size = screen.SizeAt(index);
            if (size != LineSize::Normal) {
                painter.save();
                ScaleForLine(painter, size, row);
            }
            const bool rowSelected = hasSelection && !(CellPos{absolute, count} < selFrom) && CellPos{absolute, 0} < selTo;
            const std::vector<FoundOnLine> foundHere = found_.empty() ? std::vector<FoundOnLine>() : FoundOn(absolute, count);
            const bool rowMarked = rowSelected || !foundHere.empty();

            auto colours = [&](int col, QColor& fg, QColor& bg) {
                penColours(cells[static_cast<std::size_t>(col)].pen, fg, bg);
                for (const FoundOnLine& found : foundHere) {
                    if (col >= found.from && col < found.to) {
                        bg = found.current ? kCurrentFoundColour : kFoundColour;
                        fg = kFoundTextColour;
                    }
                }
                if (rowSelected) {
                    const CellPos here{absolute, col};
                    if (!(here < selFrom) && here < selTo) {
                        bg = selection;
                        if (selectedText) fg = QColor(selectedText->red, selectedText->green, selectedText->blue);
                    }
                }
            };

            // Backgrounds, in runs of one colour.
            for (int col = 0; col < count;) {
                QColor fg, bg;
                colours(col, fg, bg);
                int end = col + 1;
                while (end < count) {
                    if (!rowMarked && cells[static_cast<std::size_t>(end)].pen == cells[static_cast<std::size_t>(col)].pen) {
                        ++end;
                        continue;
                    }
                    QColor fg2, bg2;
                    colours(end, fg2, bg2);
                    if (bg2 != bg) break;
                    ++end;
                }
                if (bg != background) {
                    const double x0 = std::round(col * cellWidth_);
                    const double x1 = std::round(end * cellWidth_);
                    painter.fillRect(QRectF(x0, y, x1 - x0, cellHeight_), bg);
                }
                col = end;
            }

            // Glyphs: runs in one style and colour drawn as glyph runs; a
            // character that needs text layout (one with combining
            // characters, one the fonts make several glyphs of) is drawn on
            // its own, inside its cells.
            for (int col = 0; col < count;) {
                const CompactCell& cell = cells[static_cast<std::size_t>(col)];
                const Pen& pen = screen.PenAt(cell.pen);
                // (Concealed text is drawn as xterm draws it: as blanks.)
                if (cell.ch == 0 || cell.ch == CompactCell::kWideTail || pen.attrs.conceal ||
                    (cell.ch == U' ' && !pen.attrs.underline && !pen.attrs.strike)) {
                    ++col;
                    continue;
                }
                QColor fg, bg;
                colours(col, fg, bg);
                const GlyphCache::Style style = StyleOf(pen);
                int end = col + 1;
                while (end < count) {
                    const CompactCell& next = cells[static_cast<std::size_t>(end)];
                    if (next.pen != cell.pen && !(screen.PenAt(next.pen).attrs == pen.attrs)) break;
                    if (next.pen != cell.pen || !foundHere.empty()) {
                        QColor fg2, bg2;
                        colours(end, fg2, bg2);
                        if (fg2 != fg) break;
                    }
                    ++end;
                }
                painter.setPen(fg);
                for (int at = col; at < end; ++at) {
                    const CompactCell& c = cells[static_cast<std::size_t>(at)];
                    if (c.ch == 0 || c.ch == U' ' || c.ch == CompactCell::kWideTail) continue;
                    const GlyphCache::Glyph glyph =
                        c.combining == 0 ? glyphs_.Find(c.ch, style) : GlyphCache::Glyph{};
                    if (glyph.Drawable()) {
                        batch.Add(glyph, at * cellWidth_);
                    } else {
                        DrawCluster(painter, c, style, at, y);
                    }
                }
                batch.Draw(painter, y + ascent_);
                const double x = col * cellWidth_;
                if (pen.attrs.underline) {
                    painter.drawLine(QPointF(x, y + ascent_ + 1.5), QPointF(end * cellWidth_, y + ascent_ + 1.5));
                }
                if (pen.attrs.strike) {
                    const double middle = y + cellHeight_ / 2;
                    painter.drawLine(QPointF(x, middle), QPointF(end * cellWidth_, middle));
                }
                col = end;
            }
            if (size != LineSize::Normal) painter.restore();
        }

        if (hoverLink_) {
            painter.setPen(Resolve(CellColor{}, true, false));
            for (const ShownLink::Part& part : hoverLink_->parts) {
                const long long row =
                    static_cast<long long>(part.line - screen.Dropped()) - static_cast<long long>(first);
                if (row < 0 || row >= rows) continue;
                const double y = row * cellHeight_ + ascent_ + 1.5;
                painter.drawLine(QPointF(part.from * cellWidth_, y), QPointF(part.to * cellWidth_, y));
            }
        }

        const long long cursorRow = CursorViewRow(first);
        if (screen.Cursor().visible && cursorRow >= firstRow && cursorRow < endRow) {
            PaintCursor(painter, static_cast<int>(cursorRow));
        }
    });
}

void TerminalView::DrawCluster(QPainter& painter, const CompactCell& cell, GlyphCache::Style style, int col,
                               double top) {
    glyphs_.DrawCluster(painter, CellText(*screen_, cell), style, std::max(1, static_cast<int>(cell.width)),
                        QPointF(col * cellWidth_, top + ascent_), cellHeight_, ascent_);
}

void TerminalView::ScaleForLine(QPainter& painter, LineSize size, int row) const {
    // Drawn at twice the width (and height) from the row's top left corner;
    // a double-height row shows the top or the bottom half of its line.
    const double top = row * cellHeight_;
    painter.setClipRect(QRectF(0, top, viewport()->width(), cellHeight_), Qt::IntersectClip);
    const bool high = size == LineSize::DoubleHeightTop || size == LineSize::DoubleHeightBottom;
    painter.translate(0, size == LineSize::DoubleHeightBottom ? top - cellHeight_ : top);
    painter.scale(2, high ? 2 : 1);
    painter.translate(0, -top);
}

void TerminalView::PaintCursor(QPainter& painter, int row) {
    const CursorState cursor = screen_->Cursor();
    const LineSize size = screen_->SizeAt(screen_->ScrollbackSize() + static_cast<std::size_t>(cursor.row));
    painter.save();
    if (size != LineSize::Normal) ScaleForLine(painter, size, row);
    PaintCursorCell(painter, row);
    painter.restore();
}

std::size_t TerminalView::FirstShownLine() const {
    return static_cast<std::size_t>(std::max(verticalScrollBar()->value(), 0));
}

QRect TerminalView::RowBand(int row) const {
    const int top = static_cast<int>(std::floor(row * cellHeight_));
    const int bottom = static_cast<int>(std::ceil((row + 1) * cellHeight_));
    return QRect(0, top, viewport()->width(), bottom - top);
}

long long TerminalView::CursorViewRow(std::size_t first) const {
    return static_cast<long long>(screen_->ScrollbackSize()) + screen_->Cursor().row - static_cast<long long>(first);
}

void TerminalView::UpdateCursorRow() {
    const long long row = CursorViewRow(FirstShownLine());
    if (row >= 0 && row < screen_->Rows()) viewport()->update(RowBand(static_cast<int>(row)));
}

void TerminalView::PaintCursorCell(QPainter& painter, int row) {
    const CursorState cursor = screen_->Cursor();
    const QRectF cell(std::round(cursor.col * cellWidth_), row * cellHeight_, std::ceil(cellWidth_), cellHeight_);
    const bool focused = hasFocus() && window()->isActiveWindow();
    const QColor colour = Shown(ColourName{ColourName::Kind::Cursor});
    if (!focused) {
        painter.setPen(colour);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    switch (cursor.shape) {
        case CursorShape::Underline:
            painter.fillRect(QRectF(cell.left(), cell.bottom() - 2, cell.width(), 2), colour);
            return;
        case CursorShape::Bar:
            painter.fillRect(QRectF(cell.left(), cell.top(), 2, cell.height()), colour);
            return;
        case CursorShape::Block: break;
    }
    painter.fillRect(cell, colour);
    const std::size_t index = screen_->ScrollbackSize() + static_cast<std::size_t>(cursor.row);
    if (index < screen_->LineCount()) {
        std::vector<CompactCell> scratch;
        const std::span<const CompactCell> cells = screen_->CellsOf(index, scratch);
        if (cursor.col < static_cast<int>(cells.size())) {
            const CompactCell& under = cells[static_cast<std::size_t>(cursor.col)];
            if (under.ch != 0 && under.ch != CompactCell::kWideTail && !screen_->PenAt(under.pen).attrs.conceal) {
                painter.setPen(Shown(ColourName{ColourName::Kind::Background}));
                DrawCluster(painter, under, StyleOf(screen_->PenAt(under.pen)), cursor.col, cell.top());
            }
        }
    }
}

void TerminalView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    fw::Guard("Terminal.TerminalView.Resize", [this] {
        UpdateGeometry();
        PlaceFindBar();
    });
}

void TerminalView::OpenFind() {
    if (findBar_ == nullptr) {
        findBar_ = new FindBar(this);
        findBar_->onChanged = [this] { Find(std::nullopt); };
        findBar_->onStep = [this](FindBar::Step step) { Find(step); };
        findBar_->onClosed = [this] { CloseFind(); };
    }
    PlaceFindBar();
    findBar_->Open();
    if (!findBar_->Text().isEmpty()) Find(std::nullopt);
}

void TerminalView::PlaceFindBar() {
    if (findBar_ == nullptr) return;
    const QRect area = viewport()->geometry();
    const int width = std::min(area.width(), findBar_->sizeHint().width() + findBar_->fontMetrics().averageCharWidth() * 12);
    findBar_->setGeometry(area.right() + 1 - width, area.top(), width, findBar_->sizeHint().height());
}

void TerminalView::CloseFind() {
    found_.clear();
    currentFound_ = -1;
    setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

void TerminalView::Find(std::optional<FindBar::Step> step) {
    const std::optional<CellPos> at =
        currentFound_ >= 0 ? std::optional<CellPos>(found_[static_cast<std::size_t>(currentFound_)].from) : std::nullopt;
    const TextSearch search(findBar_->Text().toStdU32String(),
                            findBar_->MatchCase() ? MatchCase::Match : MatchCase::Ignore);
    const std::uint64_t dropped = screen_->Dropped();
    found_.clear();
    for (const TextMatch& match : search.FindIn(*screen_)) {
        found_.push_back(Found{{dropped + match.line, match.col}, {dropped + match.endLine, match.endCol}});
    }
    currentFound_ = -1;
    if (found_.empty()) {
        findBar_->ShowResult(0, 0);
        viewport()->update();
        return;
    }
    // The last match that starts before `pos` (or at it, with `atToo`), -1 for none.
    const auto lastBefore = [this](const CellPos& pos, bool atToo) {
        const auto after = std::partition_point(found_.begin(), found_.end(), [&](const Found& found) {
            return found.from < pos || (atToo && found.from == pos);
        });
        return static_cast<int>(after - found_.begin()) - 1;
    };
    const int last = static_cast<int>(found_.size()) - 1;
    int index = -1;
    if (at && step == FindBar::Step::Older) {
        index = lastBefore(*at, false);
        if (index < 0) index = last;
    } else if (at && step == FindBar::Step::Newer) {
        index = lastBefore(*at, true) + 1;
        if (index > last) index = 0;
    } else if (at) {
        index = lastBefore(*at, true);  // the match typed on stays where it was
    }
    if (index < 0) {
        const std::uint64_t bottom = dropped + FirstShownLine() + static_cast<std::uint64_t>(screen_->Rows()) - 1;
        index = std::max(lastBefore(CellPos{bottom + 1, 0}, false), 0);
    }
    ShowFound(index);
}

void TerminalView::ShowFound(int index) {
    currentFound_ = index;
    findBar_->ShowResult(index + 1, static_cast<int>(found_.size()));
    const Found& found = found_[static_cast<std::size_t>(index)];
    const std::uint64_t dropped = screen_->Dropped();
    if (found.from.line >= dropped) {
        const auto line = static_cast<long long>(found.from.line - dropped);
        const auto first = static_cast<long long>(FirstShownLine());
        const int rows = screen_->Rows();
        if (line < first || line >= first + rows) {
            QScrollBar* bar = verticalScrollBar();
            bar->setValue(static_cast<int>(std::clamp<long long>(line - rows / 2, 0, bar->maximum())));
        }
    }
    viewport()->update();
}

std::vector<TerminalView::FoundOnLine> TerminalView::FoundOn(std::uint64_t absolute, int count) const {
    std::vector<FoundOnLine> on;
    const auto first = std::partition_point(found_.begin(), found_.end(),
                                            [&](const Found& found) { return found.to.line < absolute; });
    for (auto it = first; it != found_.end() && it->from.line <= absolute; ++it) {
        const int from = it->from.line < absolute ? 0 : it->from.col;
        const int to = it->to.line > absolute ? count : it->to.col;
        on.push_back(FoundOnLine{from, to, it - found_.begin() == currentFound_});
    }
    return on;
}

bool TerminalView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();  // every key goes to the terminal
        return true;
    }
    if (event->type() == QEvent::Show) {
        const bool result = QAbstractScrollArea::event(event);
        fw::Guard("Terminal.TerminalView.Show", [this] { UpdateGeometry(); });
        return result;
    }
    return QAbstractScrollArea::event(event);
}

bool TerminalView::focusNextPrevChild(bool) { return false; }

void TerminalView::SetLinkOpener(std::function<void(const QUrl&)> open) { LinkOpener() = std::move(open); }

std::optional<TerminalView::ShownLink> TerminalView::LinkUnder(const QPoint& point) const {
    const CellPos at = PositionAt(point, false);
    if (at.line < screen_->Dropped()) return std::nullopt;
    std::vector<CompactCell> scratch;
    const std::span<const CompactCell> cells =
        screen_->CellsOf(static_cast<std::size_t>(at.line - screen_->Dropped()), scratch);
    if (at.col < static_cast<int>(cells.size())) {
        const CompactCell& cell = cells[static_cast<std::size_t>(at.col)];
        const LinkId link = screen_->PenAt(cell.pen).link;
        if (link != LinkTable::kNone) return HyperlinkShown(link, screen_->HyperlinkOf(cell));
    }
    std::u32string line;
    line.reserve(cells.size());
    for (const CompactCell& cell : cells) {
        // A link holds neither blanks nor wide characters' halves; marks are
        // not part of a written address.
        line.push_back(cell.ch == CompactCell::kWideTail || cell.combining != 0 ? 0 : cell.ch);
    }
    const auto written = LinkAt(line, at.col);
    if (!written) return std::nullopt;
    return ShownLink{written->url, {{at.line, written->from, written->to}}};
}

std::optional<TerminalView::ShownLink> TerminalView::HyperlinkShown(LinkId link, std::string_view uri) const {
    const QUrl url(QString::fromLatin1(uri.data(), static_cast<qsizetype>(uri.size())), QUrl::StrictMode);
    if (!IsOpenableLink(url)) return std::nullopt;
    ShownLink shown{url, {}};
    const std::size_t first = FirstShownLine();
    const std::size_t end = std::min(first + static_cast<std::size_t>(screen_->Rows()), screen_->LineCount());
    std::vector<CompactCell> scratch;
    for (std::size_t index = first; index < end; ++index) {
        const std::span<const CompactCell> cells = screen_->CellsOf(index, scratch);
        const int count = static_cast<int>(cells.size());
        for (int col = 0; col < count; ++col) {
            if (screen_->PenAt(cells[static_cast<std::size_t>(col)].pen).link != link) continue;
            int to = col + 1;
            while (to < count && screen_->PenAt(cells[static_cast<std::size_t>(to)].pen).link == link) ++to;
            shown.parts.push_back({screen_->Dropped() + index, col, to});
            col = to;
        }
    }
    return shown;
}

void TerminalView::UpdateHoverLink(const QPoint& point, bool ctrl) {
    std::optional<ShownLink> under;
    if (ctrl && viewport()->rect().contains(point)) under = LinkUnder(point);
    const bool same = under.has_value() == hoverLink_.has_value() &&
                      (!under || (under->url == hoverLink_->url && under->parts == hoverLink_->parts));
    if (same) return;
    hoverLink_ = std::move(under);
    viewport()->setCursor(hoverLink_ ? Qt::PointingHandCursor : Qt::IBeamCursor);
    viewport()->update();
}

void TerminalView::keyReleaseEvent(QKeyEvent* event) {
    fw::Guard("Terminal.TerminalView.KeyRelease", [this, event] {
        if (event->key() == Qt::Key_Control) UpdateHoverLink(viewport()->mapFromGlobal(QCursor::pos()), false);
    });
    QAbstractScrollArea::keyReleaseEvent(event);
}

void TerminalView::leaveEvent(QEvent* event) {
    fw::Guard("Terminal.TerminalView.Leave", [this] { UpdateHoverLink({}, false); });
    QAbstractScrollArea::leaveEvent(event);
}

void TerminalView::keyPressEvent(QKeyEvent* event) {
    fw::Guard("Terminal.TerminalView.KeyPress", [this, event] {
        if (event->key() == Qt::Key_Control) {
            UpdateHoverLink(viewport()->mapFromGlobal(QCursor::pos()), true);
            return;
        }
        if (event->key() == Qt::Key_Menu && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // The menu key: the right button's menu, at the cursor.
            const CursorState cursor = screen_->Cursor();
            const long long row = static_cast<long long>(screen_->ScrollbackSize()) -
                                  std::max(verticalScrollBar()->value(), 0) + cursor.row;
            const QPoint at(static_cast<int>((cursor.col + 0.5) * cellWidth_),
                            static_cast<int>(std::clamp((row + 0.5) * cellHeight_, 0.0, 1.0 * viewport()->height())));
            ShowContextMenu(at, viewport()->mapToGlobal(at));
            return;
        }
        if (!HandleChord(event)) HandleKey(event);
    });
}

bool TerminalView::HandleChord(QKeyEvent* event) {
    const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                                                 Qt::MetaModifier);
    const int key = event->key();
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        const auto command = [this](ViewCommand c) {
            if (onCommand) onCommand(c);
        };
        switch (key) {
            case Qt::Key_T: command(ViewCommand::NewTab); return true;
            case Qt::Key_N: command(ViewCommand::NewWindow); return true;
            case Qt::Key_W: command(ViewCommand::CloseTab); return true;
            case Qt::Key_C: Copy(); return true;
            case Qt::Key_F: OpenFind(); return true;
            case Qt::Key_V: Paste(); return true;
            case Qt::Key_PageDown:
            case Qt::Key_BracketRight: command(ViewCommand::NextTab); return true;
            case Qt::Key_PageUp:
            case Qt::Key_BracketLeft: command(ViewCommand::PreviousTab); return true;
            // With Shift held, the keys' own characters: "+" (or "="), "_" and ")" on most layouts.
            case Qt::Key_Plus:
            case Qt::Key_Equal: command(ViewCommand::ZoomIn); return true;
            case Qt::Key_Minus:
            case Qt::Key_Underscore: command(ViewCommand::ZoomOut); return true;
            case Qt::Key_0:
            case Qt::Key_ParenRight: command(ViewCommand::ZoomReset); return true;
            default: return false;
        }
    }
    if (modifiers == Qt::ShiftModifier) {
        QScrollBar* bar = verticalScrollBar();
        switch (key) {
            case Qt::Key_PageUp: bar->setValue(bar->value() - bar->pageStep()); return true;
            case Qt::Key_PageDown: bar->setValue(bar->value() + bar->pageStep()); return true;
            case Qt::Key_Insert: PasteSelection(); return true;
            default: return false;
        }
    }
    if (modifiers == Qt::ControlModifier) {
        switch (key) {
            case Qt::Key_PageDown:
                if (onCommand) onCommand(ViewCommand::NextTab);
                return true;
            case Qt::Key_PageUp:
                if (onCommand) onCommand(ViewCommand::PreviousTab);
                return true;
            default: return false;
        }
    }
    return false;
}

void TerminalView::HandleKey(QKeyEvent* event) {
    if (pty_ == nullptr) return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int key = event->key();
    KeyPress press;
    press.key = NamedKey(key);
    press.keypad = (modifiers & Qt::KeypadModifier) != 0 || key == Qt::Key_Enter;
    press.numLock = press.keypad && NumLockOn(*event);
    press.shift = (modifiers & Qt::ShiftModifier) != 0 || key == Qt::Key_Backtab;
    press.alt = (modifiers & Qt::AltModifier) != 0;
    press.ctrl = (modifiers & Qt::ControlModifier) != 0;
    if (press.key == KeyName::Function) press.number = key - Qt::Key_F1 + 1;
    if (press.key != KeyName::Character) {
        screen_->SendKey(press);
        ScrollToBottom();
        return;
    }
    // A character key: with Ctrl its text is a control character, so the
    // character comes from the key (a letter in the case Shift gives it).
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    const char32_t lowerLetter = letter ? static_cast<char32_t>(key - Qt::Key_A + 'a') : 0;
    if (press.ctrl && key >= 0x20 && key <= 0x7E && !(modifiers & Qt::MetaModifier)) {
        press.ch = letter && !press.shift ? lowerLetter : static_cast<char32_t>(key);
        press.base = letter ? lowerLetter : static_cast<char32_t>(key);
        screen_->SendKey(press);
        ScrollToBottom();
        return;
    }
    const QList<uint> chars = event->text().toUcs4();
    if (chars.isEmpty()) return;
    for (const char32_t c : chars) {
        if (c < 0x20 || c == 0x7F) {
            std::string bytes;
            if (press.alt) bytes.push_back('\x1b');
            bytes.push_back(static_cast<char>(c));
            pty_->Write(bytes);
            continue;
        }
        press.ch = c;
        press.base = lowerLetter;
        if (chars.size() > 1) press.shift = press.ctrl = false;  // the text of a composed key
        screen_->SendKey(press);
    }
    ScrollToBottom();
}

void TerminalView::inputMethodEvent(QInputMethodEvent* event) {
    fw::Guard("Terminal.TerminalView.InputMethod", [this, event] {
        for (const char32_t c : event->commitString().toUcs4()) {
            KeyPress press;
            press.ch = c;
            screen_->SendKey(press);
        }
        if (!event->commitString().isEmpty()) ScrollToBottom();
    });
    event->accept();
}

TerminalView::CellPos TerminalView::PositionAt(const QPoint& point, bool roundToNearest) const {
    long long row = static_cast<long long>(std::floor(point.y() / cellHeight_));
    const long long first = verticalScrollBar()->value();
    const long long last = static_cast<long long>(screen_->LineCount()) - 1;
    long long index = std::clamp(first + row, 0LL, std::max(last, 0LL));
    // Cells of double-width lines are twice as wide.
    const bool doubled = screen_->SizeAt(static_cast<std::size_t>(index)) != LineSize::Normal;
    const double width = doubled ? 2 * cellWidth_ : cellWidth_;
    const double colF = point.x() / width;
    int col = roundToNearest ? static_cast<int>(std::lround(colF)) : static_cast<int>(std::floor(colF));
    col = std::clamp(col, 0, screen_->Cols());
    return {screen_->Dropped() + static_cast<std::uint64_t>(index), col};
}

std::optional<QPoint> TerminalView::ReportedCell(const QPointF& point) const {
    const long long first = verticalScrollBar()->value();
    const long long row = first + static_cast<long long>(std::floor(point.y() / cellHeight_)) -
                          static_cast<long long>(screen_->ScrollbackSize());
    const int col = std::clamp(static_cast<int>(point.x() / cellWidth_), 0, screen_->Cols() - 1);
    if (row < 0 || row >= screen_->Rows()) return std::nullopt;
    return QPoint(col, static_cast<int>(row));
}

bool TerminalView::ForwardMouse(QMouseEvent* event, bool pressed) {
    if (screen_->MouseMode() == MouseTracking::None || (event->modifiers() & Qt::ShiftModifier)) return false;
    const std::optional<QPoint> cell = ReportedCell(event->position());
    if (!cell) return false;
    int button = 0;
    switch (event->button()) {
        case Qt::LeftButton: button = 1; break;
        case Qt::MiddleButton: button = 2; break;
        case Qt::RightButton: button = 3; break;
        default: break;
    }
    const Modifiers mod = ModifiersOf(event->modifiers());
    screen_->MouseMove(cell->y(), cell->x(), mod);
    if (button != 0) screen_->MouseButton(button, pressed, mod);
    return true;
}

void TerminalView::mousePressEvent(QMouseEvent* event) {
    fw::Guard("Terminal.TerminalView.MousePress", [this, event] {
        if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier) != 0) {
            if (const auto link = LinkUnder(event->position().toPoint())) {
                OpenLink(link->url);
                return;
            }
        }
        if (ForwardMouse(event, true)) return;
        if (event->button() == Qt::LeftButton) {
            selecting_ = true;
            selectionAnchor_ = PositionAt(event->position().toPoint(), true);
            selectionStart_ = selectionEnd_ = selectionAnchor_;
            viewport()->update();
        } else if (event->button() == Qt::MiddleButton) {
            PasteSelection();
        }
    });
}

void TerminalView::OpenLink(const QUrl& url) {
    if (LinkOpener()) {
        LinkOpener()(url);
    } else {
        QDesktopServices::openUrl(url);
    }
}

void TerminalView::contextMenuEvent(QContextMenuEvent* event) {
    fw::Guard("Terminal.TerminalView.ContextMenu", [this, event] {
        // A right button that the program reads (mouse reporting) is its own.
        if (event->reason() == QContextMenuEvent::Mouse && screen_->MouseMode() != MouseTracking::None &&
            !(event->modifiers() & Qt::ShiftModifier)) {
            return;
        }
        ShowContextMenu(event->pos(), event->globalPos());
    });
    event->accept();
}

void TerminalView::ShowContextMenu(const QPoint& at, const QPoint& global) {
    const std::optional<ShownLink> link = LinkUnder(at);
    const QUrl url = link ? link->url : QUrl();
    // Shown without waiting for it: the tab may close while it is open.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("TerminalContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<TerminalView> view(this);
    const auto guarded = [view](const char* where, std::function<void(TerminalView&)> act) {
        return [view, where, act = std::move(act)] {
            if (view) fw::Guard(where, [&] { act(*view); });
        };
    };
    QAction* copy = menu->addAction(tr("&Copy"), guarded("Terminal.TerminalView.MenuCopy", [](TerminalView& v) {
        v.Copy();
    }));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    copy->setEnabled(!SelectedText().isEmpty());
    QAction* paste = menu->addAction(tr("&Paste"), guarded("Terminal.TerminalView.MenuPaste", [](TerminalView& v) {
        v.Paste();
    }));
    paste->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    paste->setEnabled(pty_ != nullptr && !QGuiApplication::clipboard()->text(QClipboard::Clipboard).isEmpty());
    QAction* find = menu->addAction(tr("&Find\u2026"), guarded("Terminal.TerminalView.MenuFind", [](TerminalView& v) {
        v.OpenFind();
    }));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    menu->addSeparator();
    QAction* open = menu->addAction(tr("&Open Link"), guarded("Terminal.TerminalView.MenuOpenLink",
                                                             [url](TerminalView& v) { v.OpenLink(url); }));
    open->setEnabled(link.has_value());
    QAction* copyLink = menu->addAction(tr("Copy &Link"), guarded("Terminal.TerminalView.MenuCopyLink", [url](TerminalView&) {
        QGuiApplication::clipboard()->setText(url.toString(QUrl::FullyEncoded), QClipboard::Clipboard);
    }));
    copyLink->setEnabled(link.has_value());
    menu->popup(global);
}

void TerminalView::mouseMoveEvent(QMouseEvent* event) {
    fw::Guard("Terminal.TerminalView.MouseMove", [this, event] {
        UpdateHoverLink(event->position().toPoint(), (event->modifiers() & Qt::ControlModifier) != 0);
        if (event->buttons() == Qt::NoButton && screen_->MouseMode() < MouseTracking::Motion) return;
        if (screen_->MouseMode() >= MouseTracking::Drags && !(event->modifiers() & Qt::ShiftModifier)) {
            ForwardMouse(event, false);
            return;
        }
        if (!selecting_) return;
        const CellPos here = PositionAt(event->position().toPoint(), true);
        selectionStart_ = std::min(selectionAnchor_, here);
        selectionEnd_ = std::max(selectionAnchor_, here);
        viewport()->update();
    });
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event) {
    fw::Guard("Terminal.TerminalView.MouseRelease", [this, event] {
        if (ForwardMouse(event, false)) return;
        if (event->button() != Qt::LeftButton || !selecting_) return;
        selecting_ = false;
        selectedText_ = SelectedText();
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (selectionStart_ != selectionEnd_ && clipboard->supportsSelection()) {
            clipboard->setText(selectedText_, QClipboard::Selection);
        }
    });
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* event) {
    fw::Guard("Terminal.TerminalView.DoubleClick", [this, event] {
        if (event->button() != Qt::LeftButton || screen_->MouseMode() != MouseTracking::None) return;
        const CellPos at = PositionAt(event->position().toPoint(), false);
        if (at.line < screen_->Dropped()) return;
        std::vector<CompactCell> scratch;
        const std::span<const CompactCell> cells =
            screen_->CellsOf(static_cast<std::size_t>(at.line - screen_->Dropped()), scratch);
        const int count = static_cast<int>(cells.size());
        if (at.col >= count || !IsWordChar(cells[static_cast<std::size_t>(at.col)].ch)) return;
        int from = at.col;
        int to = at.col + 1;
        while (from > 0 && IsWordChar(cells[static_cast<std::size_t>(from - 1)].ch)) --from;
        while (to < count && (IsWordChar(cells[static_cast<std::size_t>(to)].ch) ||
                              cells[static_cast<std::size_t>(to)].ch == CompactCell::kWideTail)) {
            ++to;
        }
        selecting_ = false;
        selectionStart_ = {at.line, from};
        selectionEnd_ = {at.line, to};
        selectedText_ = SelectedText();
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) clipboard->setText(selectedText_, QClipboard::Selection);
        viewport()->update();
    });
}

void TerminalView::wheelEvent(QWheelEvent* event) {
    fw::Guard("Terminal.TerminalView.Wheel", [this, event] {
        const int delta = event->angleDelta().y();
        if (delta == 0) return;
        // What a wheel gives in parts (a smooth wheel, a touchpad) adds up;
        // a turn the other way starts afresh.
        if ((wheelDelta_ > 0) != (delta > 0)) wheelDelta_ = 0;
        wheelDelta_ += delta;
        if (screen_->MouseMode() != MouseTracking::None && !(event->modifiers() & Qt::ShiftModifier)) {
            // One report a notch, as xterm sends.
            const int notches = wheelDelta_ / QWheelEvent::DefaultDeltasPerStep;
            wheelDelta_ -= notches * QWheelEvent::DefaultDeltasPerStep;
            const Modifiers mod = ModifiersOf(event->modifiers());
            if (notches != 0) {
                if (const std::optional<QPoint> cell = ReportedCell(event->position())) {
                    screen_->MouseMove(cell->y(), cell->x(), mod);
                }
            }
            for (int i = 0; i < std::abs(notches); ++i) screen_->MouseButton(notches > 0 ? 4 : 5, true, mod);
            return;
        }
        // Three lines a notch.
        constexpr int kDeltaPerLine = QWheelEvent::DefaultDeltasPerStep / 3;
        const int lines = wheelDelta_ / kDeltaPerLine;
        wheelDelta_ -= lines * kDeltaPerLine;
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->value() - lines);
    });
}

void TerminalView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    screen_->FocusChanged(true);
    UpdateCursorRow();
}

void TerminalView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    screen_->FocusChanged(false);
    UpdateCursorRow();
}

QString TerminalView::SelectedText() const {
    const CellPos from = std::min(selectionStart_, selectionEnd_);
    const CellPos to = std::max(selectionStart_, selectionEnd_);
    if (!(from < to)) return {};
    const std::uint64_t dropped = screen_->Dropped();
    const CellPos start = from.line < dropped ? CellPos{dropped, 0} : from;
    if (to.line < dropped) return {};
    const std::string text = screen_->Text(static_cast<std::size_t>(start.line - dropped), start.col,
                                           static_cast<std::size_t>(to.line - dropped), to.col);
    return QString::fromStdString(text);
}

void TerminalView::Copy() {
    const QString text = SelectedText();
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void TerminalView::Paste() { PasteText(QGuiApplication::clipboard()->text(QClipboard::Clipboard)); }

void TerminalView::PasteSelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    PasteText(clipboard->text(clipboard->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard));
}

void TerminalView::PasteText(const QString& text) {
    if (text.isEmpty() || pty_ == nullptr) return;
    screen_->Paste(text.toStdString());
    ScrollToBottom();
}

}  // namespace terminal
