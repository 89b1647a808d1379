#include "platform/widgets/Window.h"

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/widgets/App.h"
#include "platform/widgets/ControlAccessibility.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Drag.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/Menu.h"
#include "platform/widgets/QtDialogs.h"
#include "platform/core/Errors.h"
#include "platform/core/WindowFrame.h"
#include "platform/core/ZarvoEvent.h"

namespace fw {

namespace {

std::unordered_map<const QWidget*, Window*>& WindowRegistry() {
    static std::unordered_map<const QWidget*, Window*> registry;
    return registry;
}

// The open window that holds `target` (for a container, the window it is
// embedded in); null when there is none.
std::shared_ptr<Window> OpenTrueWindowAround(const QWidget* target) {
    auto window = Window::FromWidget(target);
    if (window == nullptr) return nullptr;
    auto top = window->TrueWindow();
    if (top == nullptr || top->IsClosed()) return nullptr;
    return top;
}

// Runs `action` once, as soon as the window system has framed `top` (its
// frame is known once it shows, or later, when the window manager has
// reparented it), then goes.
class WhenFramed final : public QObject {
public:
    WhenFramed(QWidget* top, std::function<void()> action) : QObject(top), top_(top), action_(std::move(action)) {
        top->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::ActivationChange:
                if (watched == top_ && action_ && top_->isVisible() && top_->frameGeometry() != top_->geometry()) {
                    const auto action = std::move(action_);
                    action_ = nullptr;
                    deleteLater();
                    action();
                }
                break;
            default: break;
        }
        return false;
    }

private:
    QWidget* top_;
    std::function<void()> action_;
};

}  // namespace

// ------------------------------------------------------------------ making

Window::Window(Frame frame, std::int64_t width, std::int64_t height) : frame_(frame) {
    detail::EnsureInputTracking();
    detail::InstallControlAccessibility();
    top_ = new QWidget(nullptr);
    top_->setProperty(detail::kWindowFrameProperty, static_cast<int>(frame));
    content_ = new QWidget(top_);
    content_->setMouseTracking(true);
    bridge_ = new detail::EventBridge<Window>(this);
    top_->installEventFilter(bridge_);
    content_->installEventFilter(bridge_);
    WindowRegistry()[top_.data()] = this;
    WindowRegistry()[content_.data()] = this;
    handle_ = detail::NewHandle();
    ApplyFlags();
    top_->resize(detail::ClampInt(std::max<std::int64_t>(0, width)), detail::ClampInt(std::max<std::int64_t>(0, height)));
    LayoutTop();
    ApplySizeLimits();
    lastRaisedSize_ = content_->size();
    lastRaisedPos_ = QPoint(static_cast<int>(Left()), static_cast<int>(Top()));
    UpdateTitle();
}

Window::Window(ContainerTag, std::int64_t width, std::int64_t height) : frame_(Frame::PlainBox) {
    detail::EnsureInputTracking();
    content_ = new QWidget(nullptr);
    content_->setMouseTracking(true);
    content_->resize(detail::ClampInt(std::max<std::int64_t>(0, width)), detail::ClampInt(std::max<std::int64_t>(0, height)));
    content_->setProperty("fwLayoutSize", content_->size());
    bridge_ = new detail::EventBridge<Window>(this);
    content_->installEventFilter(bridge_);
    WindowRegistry()[content_.data()] = this;
    handle_ = detail::NewHandle();
    lastRaisedSize_ = content_->size();
}

Window::~Window() {
    if (!closed_) {
        for (const auto& c : controls_) c->MarkClosed();
    }
    for (auto it = WindowRegistry().begin(); it != WindowRegistry().end();) {
        if (it->second == this) {
            it = WindowRegistry().erase(it);
        } else {
            ++it;
        }
    }
    delete bridge_;
    bridge_ = nullptr;
    if (QWidget* top = top_.data()) {
        detail::DisposeWidget(top);
    } else if (QWidget* content = content_.data(); content != nullptr && content->parent() == nullptr) {
        detail::DisposeWidget(content);
    }
}

std::shared_ptr<Window> Window::FromWidget(const QWidget* widget) {
    auto& registry = WindowRegistry();
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        auto it = registry.find(w);
        if (it != registry.end()) return it->second->weak_from_this().lock();
    }
    return nullptr;
}

QWidget* Window::NativeWidget() const { return top_ != nullptr ? top_.data() : content_.data(); }

std::string Window::EventLocation(std::string_view event) const { return ClassName() + "." + std::string(event); }

std::shared_ptr<Window> Window::TrueWindow() { return shared_from_this(); }

// ------------------------------------------------------------------ life

void Window::Open() {
    if (opened_ || closed_) return;
    auto self = shared_from_this();
    RaiseOpening();
    if (closed_ || top_ == nullptr) return;
    if (visible_) ShowAs(Qt::NonModal, nullptr, false);
}

void Window::RaiseOpening() {
    if (opened_ || closed_) return;
    auto self = shared_from_this();
    if (top_ != nullptr) App::NoteOpened(self);
    opened_ = true;
    FitToTextOnOpen();
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        auto control = controls_[i];
        control->RaiseOpen();
        if (closed_) return;
    }
    Raise("Open", [&] { Event_Open(); });
}

void Window::Show() {
    if (!opened_) {
        visible_ = true;
        Open();
        return;
    }
    ShowAs(Qt::NonModal, nullptr, false);
}

void Window::ShowModal() { ShowAs(Qt::ApplicationModal, nullptr, true); }

void Window::ShowWithin(const std::shared_ptr<Window>& parent) { ShowAs(Qt::WindowModal, parent, false); }

void Window::ShowModalWithin(const std::shared_ptr<Window>& parent) { ShowAs(Qt::WindowModal, parent, true); }

void Window::ShowInFrontOf(const std::shared_ptr<Window>& owner) { ShowAs(Qt::NonModal, owner, false); }

void Window::ShowAs(Qt::WindowModality modality, const std::shared_ptr<Window>& parent, bool wait) {
    if (closed_ || top_ == nullptr) return;
    auto self = shared_from_this();
    if (!opened_) {
        RaiseOpening();
        if (closed_) return;
    }
    QWidget* parentTop = parent != nullptr ? parent->top_.data() : nullptr;
    if (parentTop != nullptr && parentTop == top_) parentTop = nullptr;
    if (parentTop != nullptr && top_->parentWidget() != parentTop) {
        if (top_->isVisible()) top_->hide();
        sheetParent_ = parent;
        top_->setParent(parentTop);
        ApplyFlags();
    }
    if (top_->windowModality() != modality) {
        if (top_->isVisible()) top_->hide();
        top_->setWindowModality(modality);
    }
    if (!top_->isVisible()) {
        ApplyFlags();
        PlaceOnFirstShow(parent);
    }
    visible_ = true;
    // The window system placing and sizing the window as it appears is not
    // a move or resize of the window's own. A minimized window comes back as
    // it was before (maximized or not).
    ++silentGeometry_;
    top_->show();
    if (top_->isMinimized()) top_->setWindowState(top_->windowState() & ~Qt::WindowMinimized);
    --silentGeometry_;
    lastRaisedSize_ = content_->size();
    lastRaisedPos_ = QPoint(static_cast<int>(Left()), static_cast<int>(Top()));
    detail::BringToFront(*top_);
    App::NoteFront(this);
    if (wait && modalLoop_ == nullptr) RunModalLoop();
}

namespace detail {

void BringToFront(QWidget& top) {
    // Platforms without window stacking (the headless ones) only warn.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) top.raise();
    top.activateWindow();
}

}  // namespace detail

void Window::RunModalLoop() {
    auto self = shared_from_this();
    QEventLoop loop;
    modalLoop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    modalLoop_ = nullptr;
    if (top_ != nullptr && !top_->isVisible()) top_->setWindowModality(Qt::NonModal);
}

void Window::QuitModalLoop() {
    if (modalLoop_ != nullptr) modalLoop_->quit();
}

void Window::Hide() { setVisible(false); }

void Window::setVisible(bool visible) {
    if (visible) {
        Show();
        return;
    }
    visible_ = false;
    if (top_ != nullptr && !closed_) {
        top_->hide();
        App::NoteHidden(this);
    }
    QuitModalLoop();
}

void Window::Close() {
    if (closed_ || closing_) return;
    auto self = weak_from_this().lock();
    closing_ = true;
    // Its sheets go first.
    for (std::int64_t i = App::WindowCount() - 1; i >= 0; --i) {
        auto other = App::Window(i);
        if (other != nullptr && other.get() != this && other->sheetParent_.lock().get() == this) other->Close();
    }
    Raise("Close", [&] { Event_Close(); });
    const auto controls = controls_;
    for (const auto& c : controls) {
        if (!c->closed_) c->Raise("Close", [&] { c->Event_Close(); });
    }
    SaveGeometry();
    MarkControlsClosed();
    closed_ = true;
    handle_ = 0;
    visible_ = false;
    QuitModalLoop();
    if (top_ != nullptr) {
        top_->hide();
        App::NoteClosed(this);
        detail::DisposeWidget(top_.data());
    } else if (auto* container = dynamic_cast<ContainerControl*>(this)) {
        // Closed by itself: the control that shows it goes too (not when its
        // window is closing, which closes that control itself).
        auto embedding = container->EmbeddingControl();
        auto holder = container->ParentWindow();
        if (embedding != nullptr && !embedding->closed_ && !embedding->closing_ &&
            (holder == nullptr || !holder->closing_)) {
            embedding->Close();
        }
    }
    closing_ = false;
}

void Window::MarkControlsClosed() {
    for (const auto& c : controls_) c->MarkClosed();
}

void Window::SaveGeometry() {
    savedContent_ = Rect(Left(), Top(), Width(), Height());
    savedFrame_ = Bounds();
}

// ------------------------------------------------------------------ flags, title

void Window::ApplyFlags() {
    if (top_ == nullptr || top_->isVisible()) return;
    Qt::WindowFlags flags;
    const bool sheet = frame_ == Frame::Sheet || top_->parentWidget() != nullptr;
    switch (frame_) {
        case Frame::Document: flags = Qt::Window; break;
        case Frame::MovableModal:
        case Frame::ModalDialog:
        case Frame::Sheet: flags = Qt::Dialog; break;
        case Frame::Floating: flags = Qt::Tool; break;
        case Frame::PlainBox: flags = Qt::Window | Qt::FramelessWindowHint; break;
    }
    if (sheet && frame_ != Frame::PlainBox) flags = Qt::Dialog;
    if (frame_ != Frame::PlainBox) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (closeButton_) flags |= Qt::WindowCloseButtonHint;
        if (frame_ == Frame::Document) {
            if (minimizeButton_) flags |= Qt::WindowMinimizeButtonHint;
            if (maximizeButton_ && resizable_) flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    if (keptInFront_) flags |= Qt::WindowStaysOnTopHint;
    if (top_->windowFlags() != flags) {
        // Qt puts a placed window back with move() after new flags, which
        // makes its position a frame position: a window manager would then
        // put the frame where the content was asked for, and the content a
        // title bar lower. The content position is given again as such.
        const QRect content = top_->geometry();
        const bool placed = top_->testAttribute(Qt::WA_Moved);
        top_->setWindowFlags(flags);
        if (placed) top_->setGeometry(content);
    }
}

void Window::setTitle(std::string title) {
    title_ = std::move(title);
    UpdateTitle();
}

QString WindowTitleText(std::string_view title) {
    QString text = ToQString(title);
    text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return text;
}

void Window::UpdateTitle() {
    if (top_ == nullptr) return;
    top_->setWindowTitle(WindowTitleText(title_) + QStringLiteral("[*]"));
}

void Window::setContentsChanged(bool changed) {
    contentsChanged_ = changed;
    if (top_ != nullptr) top_->setWindowModified(changed);
}

void Window::setBackgroundColor(Color color) {
    background_ = color;
    if (content_ == nullptr) return;
    QPalette palette = content_->palette();
    if (color == Color::NoColor()) {
        content_->setAutoFillBackground(false);
        palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    } else {
        content_->setAutoFillBackground(true);
        palette.setColor(QPalette::Window, color.ToQColor());
    }
    content_->setPalette(palette);
}

void Window::setOpacity(double opacity) {
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    if (top_ != nullptr) top_->setWindowOpacity(opacity_);
}

// ------------------------------------------------------------------ geometry

int Window::MenuBarHeight() const {
    if (qtMenuBar_ == nullptr || qtMenuBar_->isHidden()) return 0;
    return qtMenuBar_->sizeHint().height();
}

void Window::LayoutTop() {
    if (top_ == nullptr || content_ == nullptr) return;
    const int mbh = MenuBarHeight();
    if (qtMenuBar_ != nullptr) qtMenuBar_->setGeometry(0, 0, top_->width(), mbh);
    const QRect below(0, mbh, top_->width(), std::max(0, top_->height() - mbh));
    if (ContentScrolls()) {
        scroller_->setGeometry(below);  // the content keeps its own size
    } else {
        content_->setGeometry(below);
    }
    fw::Control::HostResized(content_);
}

bool Window::ContentScrolls() const { return scroller_ != nullptr && content_ != nullptr; }

// The height the content may take on the window's screen: the screen's
// available height less the frame (the title bar) and the menu bar; 0 when
// there is no screen.
int Window::RoomForContent() const {
    if (top_ == nullptr) return 0;
    const QScreen* screen = top_->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return 0;
    const int frame = top_->isVisible() ? top_->frameGeometry().height() - top_->geometry().height() : TitleBarHeight();
    return std::max(0, screen->availableGeometry().height() - frame - MenuBarHeight());
}

// Puts the content into a scrolling area inside the window, or back into
// the window itself. Moving it takes the keyboard from the control of the
// content that had it: that control has it again afterwards.
void Window::ScrollContent(bool scroll) {
    if (top_ == nullptr || content_ == nullptr || scroll == ContentScrolls()) return;
    QPointer<QWidget> focused = top_->focusWidget();
    if (focused != nullptr && !content_->isAncestorOf(focused)) focused = nullptr;
    if (scroll) {
        scroller_ = new QScrollArea(top_);
        scroller_->setFrameShape(QFrame::NoFrame);
        scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroller_->setWidgetResizable(false);
        const QSize size = content_->size();
        scroller_->setWidget(content_);
        content_->resize(size);
        scroller_->show();
    } else {
        const QSize size = content_->size();
        scroller_->takeWidget();
        content_->setParent(top_);
        content_->resize(size);
        content_->show();
        delete scroller_.data();
    }
    if (focused == nullptr || !focused->isVisible()) return;
    focused->setFocus(Qt::OtherFocusReason);
    if (scroll) scroller_->ensureWidgetVisible(focused);
}

void Window::ApplySizeLimits() {
    if (top_ == nullptr) return;
    const int mbh = MenuBarHeight();
    if (resizable_) {
        top_->setMinimumSize(detail::ClampInt(minWidth_), detail::ClampInt(minHeight_ + mbh));
        top_->setMaximumSize(std::min(QWIDGETSIZE_MAX, detail::ClampInt(maxWidth_)),
                             std::min(QWIDGETSIZE_MAX, detail::ClampInt(maxHeight_ + mbh)));
    } else {
        top_->setFixedSize(top_->size());
    }
}

void Window::setMinSize(std::int64_t width, std::int64_t height) {
    minWidth_ = std::max<std::int64_t>(0, width);
    minHeight_ = std::max<std::int64_t>(0, height);
    ApplySizeLimits();
    LayoutTop();
}

void Window::setMaxSize(std::int64_t width, std::int64_t height) {
    maxWidth_ = std::max<std::int64_t>(0, width);
    maxHeight_ = std::max<std::int64_t>(0, height);
    ApplySizeLimits();
    LayoutTop();
}

void Window::setResizable(bool resizable) {
    resizable_ = resizable;
    if (top_ != nullptr && resizable) {
        top_->setMinimumSize(0, 0);
        top_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    ApplySizeLimits();
    ApplyFlags();
}

std::int64_t Window::Left() const {
    if (closed_ || top_ == nullptr) return savedContent_.Left;
    return top_->geometry().x();
}

std::int64_t Window::Top() const {
    if (closed_ || top_ == nullptr) return savedContent_.Top;
    return top_->geometry().y() + MenuBarHeight();
}

std::int64_t Window::Width() const {
    if (closed_ || content_ == nullptr) return savedContent_.Width;
    return content_->width();
}

std::int64_t Window::Height() const {
    if (closed_ || content_ == nullptr) return savedContent_.Height;
    return content_->height();
}

void Window::SetContentGeometry(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height) {
    if (closed_ || top_ == nullptr) return;
    ++internalGeometry_;
    const int mbh = MenuBarHeight();
    int w = detail::ClampInt(std::max<std::int64_t>(0, width));
    const int contentHeight = detail::ClampInt(std::max<std::int64_t>(0, height));
    int h = contentHeight + mbh;
    // A fixed size taller than the screen allows: the window takes the room
    // there is, the content scrolls inside it, beside a scroll bar.
    const int room = RoomForContent();
    const bool scroll = !resizable_ && room > 0 && contentHeight > room;
    ScrollContent(scroll);
    if (scroll) {
        content_->resize(w, contentHeight);
        w += scroller_->verticalScrollBar()->sizeHint().width();
        h = room + mbh;
    }
    if (!resizable_) top_->setFixedSize(w, h);
    const bool moving = left != Left() || top != Top();
    if (moving) {
        top_->setGeometry(detail::ClampInt(left), detail::ClampInt(top) - mbh, w, h);
    } else {
        top_->resize(w, h);
    }
    if (const QScreen* screen = top_->screen(); scroll && screen != nullptr) {
        // As tall as the room, the window starts at the room's top.
        const int frameTop = top_->isVisible() ? top_->geometry().y() - top_->frameGeometry().y() : TitleBarHeight();
        const int roomTop = screen->availableGeometry().top() + frameTop;
        if (top_->geometry().y() != roomTop) top_->setGeometry(top_->geometry().x(), roomTop, w, h);
    }
    LayoutTop();
    if (!moving && placedOnce_ && top_->isVisible()) KeepFrameOnScreen();
    --internalGeometry_;
    NoteSizeChange(false);
    NotePositionChange();
}

// A shown window that its code made larger (a taller content, the scroll bar
// of a content taller than the screen) keeps its whole frame on its
// screen's available area, as far as it fits, as it was placed.
void Window::KeepFrameOnScreen() {
    const QScreen* screen = top_->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect available = screen->availableGeometry();
    const QRect frame = top_->frameGeometry();
    int dx = 0, dy = 0;
    if (frame.right() > available.right()) dx = std::max(available.left() - frame.left(), available.right() - frame.right());
    if (frame.bottom() > available.bottom()) {
        dy = std::max(available.top() - frame.top(), available.bottom() - frame.bottom());
    }
    if (dx != 0 || dy != 0) top_->move(top_->pos() + QPoint(dx, dy));
}

void Window::setAccessibleAlert(const std::string& message) {
    if (top_ == nullptr) return;
    top_->setProperty(detail::kWindowAlertProperty, true);
    top_->setAccessibleDescription(ToQString(message));
}

void Window::FitToScreen() {
    if (closed_ || top_ == nullptr) return;
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty()) return;
    const QRect content(static_cast<int>(Left()), static_cast<int>(Top()), static_cast<int>(Width()),
                        static_cast<int>(Height()));
    // The screen that shows the most of it; the primary screen, where the
    // window will be placed as it first shows, while it has no place yet.
    const QScreen* shown = nullptr;
    std::int64_t most = 0;
    if (!placedOnce_) shown = QGuiApplication::primaryScreen();
    for (const QScreen* screen : placedOnce_ ? screens : QList<QScreen*>()) {
        const QRect part = screen->availableGeometry().intersected(content);
        const std::int64_t size = static_cast<std::int64_t>(part.width()) * part.height();
        if (size > most) {
            most = size;
            shown = screen;
        }
    }
    if (shown == nullptr) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        const QRect area = (primary != nullptr ? primary : screens.front())->availableGeometry();
        setLeft(area.left() + std::max(0, (area.width() - content.width()) / 2));
        setTop(area.top() + std::max(0, (area.height() - content.height()) / 2));
        return;
    }
    // The whole frame on that screen's available area: a frame stored under
    // another scale or another desktop may reach under a panel or past an
    // edge, or be larger than the area (at twice the scale the area is half
    // as many points): it is made as small as the area first, as far as the
    // window's least size lets it. The title bar counts until the window
    // system has told its height.
    const QRect area = shown->availableGeometry();
    const std::int64_t titleBar = top_->isVisible() ? 0 : TitleBarHeight();
    {
        const Rect bounds = Bounds();
        const std::int64_t border = bounds.Width - Width();
        const std::int64_t chrome = bounds.Height + titleBar - Height();
        if (bounds.Width > area.width()) setWidth(std::max(MinWidth(), area.width() - border));
        if (bounds.Height + titleBar > area.height()) setHeight(std::max(MinHeight(), area.height() - chrome));
    }
    // Its first showing places it inside the area (PlaceOnFirstShow).
    if (!placedOnce_) return;
    const Rect bounds = Bounds();
    const QRect frame(static_cast<int>(bounds.Left), static_cast<int>(bounds.Top - titleBar),
                      static_cast<int>(bounds.Width), static_cast<int>(bounds.Height + titleBar));
    const int left = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int top = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    if (left != frame.left()) setLeft(Left() + (left - frame.left()));
    if (top != frame.top()) setTop(Top() + (top - frame.top()));
}

void Window::FitToScreenOnceFramed() {
    FitToScreen();
    const std::weak_ptr<Window> weak = weak_from_this();
    new WhenFramed(top_, [weak] {
        const auto window = weak.lock();
        if (window != nullptr && !window->IsClosed()) Guard("Window.FitToScreen", [&] { window->FitToScreen(); });
    });
}

void Window::setLeft(std::int64_t left) {
    placedOnce_ = true;
    SetContentGeometry(left, Top(), Width(), Height());
}

void Window::setTop(std::int64_t top) {
    placedOnce_ = true;
    SetContentGeometry(Left(), top, Width(), Height());
}

void Window::setWidth(std::int64_t width) { SetContentGeometry(Left(), Top(), width, Height()); }

void Window::setHeight(std::int64_t height) { SetContentGeometry(Left(), Top(), Width(), height); }

Rect Window::Bounds() const {
    if (closed_ || top_ == nullptr) return savedFrame_;
    return Rect::FromQRect(top_->frameGeometry());
}

void Window::setBounds(const Rect& frame) {
    if (closed_ || top_ == nullptr) return;
    const QRect g = top_->geometry();
    const QRect f = top_->frameGeometry();
    const int dl = g.x() - f.x();
    const int dt = g.y() - f.y();
    const int dr = f.right() - g.right();
    const int db = f.bottom() - g.bottom();
    placedOnce_ = true;
    const int mbh = MenuBarHeight();
    SetContentGeometry(frame.Left + dl, frame.Top + dt + mbh, frame.Width - dl - dr, frame.Height - dt - db - mbh);
}

void Window::setSizeAnimated(std::int64_t width, std::int64_t height, int durationMs) {
    if (closed_ || top_ == nullptr) return;
    // One animated resize at a time: a new one, or a resize at once, takes
    // over from the size the running one has come to, so the window ends at
    // the size asked last.
    if (sizeAnimation_ != nullptr) {
        sizeAnimation_->stop();
        EndResizeFrames();
    }
    if (durationMs <= 0) {
        SetContentGeometry(Left(), Top(), width, height);
        return;
    }
    growthSize_ = top_->size() + QSize(detail::ClampInt(std::max<std::int64_t>(0, width - Width())),
                                       detail::ClampInt(std::max<std::int64_t>(0, height - Height())));
    // A growth that shows the window's picture reserves the store once that
    // picture is taken (ResizeFrame). A window not on the screen yet has
    // shown nothing to picture: its store is made as large at once, so that
    // its first drawing and the frames paint into the one store (on X a
    // store made smaller than the window system's picture keeps that picture
    // and the pages already used).
    const bool keepsPicture = width >= Width() && height >= Height() && GrowthKeepsPicture();
    const QWindow* handle = top_->windowHandle();
    if (!keepsPicture || handle == nullptr || !handle->isExposed()) ReserveBackingStore(width, height);
    auto* animation = new QVariantAnimation(top_);
    animation->setStartValue(QSize(static_cast<int>(Width()), static_cast<int>(Height())));
    animation->setEndValue(QSize(detail::ClampInt(width), detail::ClampInt(height)));
    animation->setDuration(durationMs);
    std::weak_ptr<Window> weak = weak_from_this();
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation, [weak](const QVariant& value) {
        auto window = weak.lock();
        if (window == nullptr || window->closed_) return;
        const QSize size = value.toSize();
        window->Raise("Resized", [&] { window->ResizeFrame(size.width(), size.height()); });
    });
    QObject::connect(animation, &QVariantAnimation::finished, animation, [weak] {
        if (auto window = weak.lock()) window->EndResizeFrames();
    });
    sizeAnimation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Each frame of an animation that makes a window larger would give it a new,
// larger backing store (on X a new shared-memory image, every page of which
// is faulted in as the frame is painted). One made at the largest size at
// the start is kept by the window system's backing store for the smaller
// sizes on the way there, so the frames paint into memory already in use.
// Only the store's size is set here (QBackingStore::resize; nothing is
// painted into it): Qt's repaint of the window at its next size sets the
// store to the window's size, a whole repaint, as at any resize. Qt has no
// other way to make the store larger ahead of the frames.
void Window::ReserveBackingStore(std::int64_t width, std::int64_t height) {
    QBackingStore* store = top_->backingStore();
    if (store == nullptr || !top_->isVisible()) return;
    const QSize now = top_->size();
    QSize most(now.width() + detail::ClampInt(std::max<std::int64_t>(0, width - Width())),
               now.height() + detail::ClampInt(std::max<std::int64_t>(0, height - Height())));
    if (const QScreen* screen = top_->screen()) most = most.boundedTo(screen->availableGeometry().size());
    if (most.width() <= store->size().width() && most.height() <= store->size().height()) return;
    store->resize(most.expandedTo(store->size()));
}

namespace {

// The name of the picture a growing window shows (GrowthPicture).
const QString kGrowthPicture = QStringLiteral("fwGrowthPicture");

using Places = std::vector<std::pair<const QWidget*, QRect>>;

// Where each widget shown in `top` is, in its coordinates (a growth picture
// left out).
Places ShownPlaces(const QWidget* top) {
    Places places;
    for (const QWidget* widget : top->findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisible() || widget->objectName() == kGrowthPicture) continue;
        places.emplace_back(widget, QRect(widget->mapTo(top, QPoint(0, 0)), widget->size()));
    }
    return places;
}

// The places of the widgets that moved, changed size, appeared or went
// between `before` and `after` (both where they were and where they are),
// except `background`'s.
QRegion ChangedPlaces(const Places& before, const Places& after, const QWidget* background) {
    std::unordered_map<const QWidget*, QRect> was(before.begin(), before.end());
    QRegion changed;
    for (const auto& [widget, place] : after) {
        const auto it = was.find(widget);
        if (it != was.end()) {
            if (it->second != place && widget != background) changed += it->second.united(place);
            was.erase(it);
        } else if (widget != background) {
            changed += place;
        }
    }
    for (const auto& [widget, place] : was) {
        if (widget != background) changed += place;
    }
    return changed;
}


// The shown widgets' places in a still part, whose places stay, and a band
// that follows the window's bottom edge as it grows: the controls locked to
// the bottom with their children, below everything that stays. Taken at
// the first frame that moved them, from the places at the growth's start.
struct SlidingLayout {
    std::unordered_map<const QWidget*, QRect> still;
    std::unordered_map<const QWidget*, QRect> moving;  // their places at `height`
    int height = 0;      // the window's height the places were taken at
    int bandTop = 0;     // where the band starts at the end of the growth
    int bandHeight = 0;  // the end's height less bandTop
    // The shown widgets placed on the window or on the background, by
    // whether they move.
    std::unordered_map<const QWidget*, bool> roots;
};

// The shown widgets placed on `top` or on `background` (besides these), at
// their places in `top`'s coordinates, calling `each(widget, place)`.
template <typename Each>
void EachRoot(const QWidget* top, const QWidget* background, Each&& each) {
    for (const QWidget* parent : {top, background}) {
        const QPoint origin = parent == top ? QPoint(0, 0) : background->mapTo(top, QPoint(0, 0));
        for (const QObject* child : parent->children()) {
            const auto* widget = qobject_cast<const QWidget*>(child);
            if (widget == nullptr || widget == background || widget->isWindow() || !widget->isVisible() ||
                widget->objectName() == kGrowthPicture)
                continue;
            each(widget, widget->geometry().translated(origin));
        }
    }
}

// The layout of a growth from `before` (at `pictured`) to `now` (at the
// window's size `size`) towards `most`, when the window grows down only,
// every control either stays or moves with the bottom edge by as much as
// the window grew, and the band those moving ones make at the end lies
// below everything that stays (`background`, which grows, left out). None
// otherwise.
std::optional<SlidingLayout> SlideOf(const Places& before, const Places& now, QSize pictured, QSize size, QSize most,
                                     const QWidget* top, const QWidget* background) {
    const int grown = size.height() - pictured.height();
    if (grown <= 0 || size.width() != pictured.width() || most.width() != size.width() || most.height() < size.height())
        return std::nullopt;
    std::unordered_map<const QWidget*, QRect> was(before.begin(), before.end());
    if (was.size() != now.size()) return std::nullopt;
    SlidingLayout layout;
    layout.height = size.height();
    layout.bandTop = most.height();
    for (const auto& [widget, place] : now) {
        const auto it = was.find(widget);
        if (it == was.end()) return std::nullopt;
        if (widget == background) continue;
        if (place == it->second) {
            layout.still.emplace(widget, place);
        } else if (place == it->second.translated(0, grown)) {
            layout.moving.emplace(widget, place);
            layout.bandTop = std::min(layout.bandTop, place.top() + most.height() - size.height());
        } else {
            return std::nullopt;
        }
    }
    for (const auto& [widget, place] : layout.moving) {
        const QWidget* parent = widget->parentWidget();
        if (parent != top && parent != background && !layout.moving.contains(parent)) return std::nullopt;
    }
    EachRoot(top, background, [&](const QWidget* widget, const QRect&) {
        layout.roots.emplace(widget, layout.moving.contains(widget));
    });
    for (const auto& [widget, place] : layout.still) {
        if (place.bottom() >= layout.bandTop) return std::nullopt;
    }
    layout.bandHeight = most.height() - layout.bandTop;
    return layout;
}

// What a window shows over its controls while it grows in an animated
// resize: its own picture, taken from what the window showed when the
// growth began, shown in place of the controls; being opaque and on top of
// every other child, it is the one widget Qt's repaint of the whole window
// at each change of its size paints; it lets the pointer's events through
// and takes no focus. Its frames are drawn in one of two ways, chosen at
// the first frame that moved the controls:
//   - sliding: when the window grows down only and its controls either stay
//     or follow its bottom edge (below all that stays, as the session
//     editor's buttons), the still part is drawn once as the end shows it
//     and so is the band of the moving controls; each frame is then those
//     two pictures, the band at the window's bottom over the still part,
//     and no control is painted again until the growth ends;
//   - painting: otherwise each frame paints anew only where the window
//     gained area and where its controls moved (through QWidget::render).
class GrowthPicture final : public QWidget {
public:
    // The picture is made as large as `most` at once (the window's size at
    // the end of the growth), so the frames grow into memory already in use.
    GrowthPicture(QWidget* top, QSize most) : QWidget(top), most_(most.expandedTo(top->size())) {
        setObjectName(kGrowthPicture);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        picture_ = QImage(most_, QImage::Format_ARGB32_Premultiplied);
        picture_.fill(Qt::transparent);
        setGeometry(top->rect());
        setAttribute(Qt::WA_OpaquePaintEvent);
        raise();
        show();
        // Its first paint, at once, takes the picture the window shows (see
        // paintEvent); where that cannot be read, the window is drawn into it.
        places_ = ShownPlaces(top);
        pictured_ = top->size();
        taking_ = true;
        repaint();
        taking_ = false;
        if (!taken_) Paint(top, top->rect());
    }

    // The window has grown (or its controls have moved, appeared or gone).
    // Sliding, the frame is drawn from the still part's and the band's
    // pictures (the focused control that takes text drawn anew into its
    // part when its text, caret or selection changed); a change the slide
    // does not hold turns to painting, the whole window first. Painting,
    // what the window gained since the picture was last painted and the
    // places of the controls that changed (except those of `background`,
    // the content the controls stand on, which grows with the window) are
    // painted into the picture, the focused control that takes text too
    // (its caret, what is typed). Any other control's own changes show when
    // the growth ends.
    void Repaint(QWidget* top, const QWidget* background) {
        if (drawing_ == Drawing::Sliding) {
            if (SlideHolds(top, background)) {
                RedrawFocusedPart(top, background);
                ShowSlide(top);
                return;
            }
            drawing_ = Drawing::Painting;
            places_ = ShownPlaces(top);
            pictured_ = top->size();
            Paint(top, top->rect());
            return;
        }
        const Places now = ShownPlaces(top);
        if (drawing_ == Drawing::Undecided && top->size() != pictured_) {
            if (std::optional<SlidingLayout> slide = SlideOf(places_, now, pictured_, top->size(), most_, top, background)) {
                slide_ = std::move(*slide);
                drawing_ = Drawing::Sliding;
                DrawSlideParts(top, background);
                RedrawFocusedPart(top, background);
                ShowSlide(top);
                return;
            }
            drawing_ = Drawing::Painting;
        }
        QRegion region = QRegion(top->rect()) - QRect(QPoint(0, 0), pictured_) + ChangedPlaces(places_, now, background);
        if (const QWidget* focused = TextFocus(top))
            region += QRect(focused->mapTo(top, QPoint(0, 0)), focused->size());
        Paint(top, region);
        places_ = now;
        pictured_ = top->size();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Drawing { Undecided, Sliding, Painting };

    // The focused control that takes text, shown in the window (or null).
    static QWidget* TextFocus(QWidget* top) {
        QWidget* focused = top->focusWidget();
        if (focused == nullptr || !focused->isVisible() || !focused->testAttribute(Qt::WA_InputMethodEnabled))
            return nullptr;
        return focused;
    }

    // `region` of the window (its coordinates) painted into the picture.
    void Paint(QWidget* top, const QRegion& region) {
        if (picture_.width() < top->width() || picture_.height() < top->height()) {
            QImage grown(picture_.size().expandedTo(top->size()), picture_.format());
            grown.fill(Qt::transparent);
            QPainter painter(&grown);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, picture_);
            painter.end();
            picture_ = std::move(grown);
        }
        setGeometry(top->rect());
        Render(top, region & top->rect());
        update();
    }

    // The window's own drawing of `region` into the picture, this picture
    // left out (not opaque, it hides nothing beneath it, and it paints
    // nothing).
    void Render(QWidget* top, const QRegion& region) {
        if (region.isEmpty()) return;
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        rendering_ = true;
        top->render(&picture_, region.boundingRect().topLeft(), region,
                    QWidget::DrawWindowBackground | QWidget::DrawChildren);
        rendering_ = false;
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    }

    // Whether the window is still within the slide's sizes (as wide, no
    // shorter than at its first frame, no taller than its end) and its
    // controls where the slide has them at its height: those
    // placed on the window or on the background that stay where they were,
    // the moving ones as far down as the window grew since, none of them
    // appeared or gone (the controls inside them move with them).
    bool SlideHolds(const QWidget* top, const QWidget* background) const {
        if (top->width() != most_.width() || top->height() > most_.height() || top->height() < slide_.height)
            return false;
        const int grown = top->height() - slide_.height;
        std::size_t found = 0;
        bool holds = true;
        EachRoot(top, background, [&](const QWidget* widget, const QRect& place) {
            const auto root = slide_.roots.find(widget);
            if (root == slide_.roots.end()) {
                holds = false;
                return;
            }
            ++found;
            if (root->second) {
                holds = holds && slide_.moving.at(widget).translated(0, grown) == place;
            } else {
                holds = holds && slide_.still.at(widget) == place;
            }
        });
        return holds && found == slide_.roots.size();
    }

    // The still part as the end of the growth shows it (what the window
    // showed, drawn anew below its old bottom and where the moving controls
    // were), and the band as it shows there.
    void DrawSlideParts(QWidget* top, const QWidget* background) {
        still_ = QImage(most_.width(), slide_.bandTop, picture_.format());
        {
            QPainter copy(&still_);
            copy.setCompositionMode(QPainter::CompositionMode_Source);
            copy.drawImage(QPoint(0, 0), picture_, QRect(0, 0, most_.width(), std::min(pictured_.height(), slide_.bandTop)));
        }
        QRegion again = QRect(0, pictured_.height(), most_.width(), slide_.bandTop - pictured_.height());
        const int grown = slide_.height - pictured_.height();
        for (const auto& [widget, place] : slide_.moving) again += place.translated(0, -grown);
        DrawPart(still_, top, background, again & still_.rect(), 0, false);
        band_ = QImage(most_.width(), slide_.bandHeight, picture_.format());
        DrawPart(band_, top, background, band_.rect(), slide_.bandTop - (most_.height() - slide_.height), true);
        if (const QWidget* focused = TextFocus(top)) focusedState_ = TextState(focused);
    }

    // The text, caret and selection of a line field, and whether it shows its
    // caret (it has the focus only while its window is the active one; a
    // window activated during its growth shows the caret); another control
    // that takes text answers none, and is drawn at each frame.
    static std::optional<QString> TextState(const QWidget* widget) {
        const auto* field = qobject_cast<const QLineEdit*>(widget);
        if (field == nullptr) return std::nullopt;
        return QString::number(int{field->hasFocus()}) + QChar(0) + field->text() + QChar(0) +
               QString::number(field->cursorPosition()) + QChar(0) +
               QString::number(field->selectionStart()) + QChar(0) + QString::number(field->selectionLength());
    }

    // The focused control that takes text drawn anew into its part, when
    // it may have changed since it was drawn there.
    void RedrawFocusedPart(QWidget* top, const QWidget* background) {
        const QWidget* focused = TextFocus(top);
        if (focused == nullptr) return;
        std::optional<QString> state = TextState(focused);
        if (state && state == focusedState_) return;
        focusedState_ = std::move(state);
        shownBandAt_ = 0;  // the next frame shows the whole picture again
        if (const auto moved = slide_.moving.find(focused); moved != slide_.moving.end()) {
            const int shift = slide_.bandTop - (most_.height() - slide_.height);
            DrawPart(band_, top, background, QRegion(moved->second.translated(0, -shift)) & band_.rect(), shift, true);
        } else if (const auto kept = slide_.still.find(focused); kept != slide_.still.end()) {
            DrawPart(still_, top, background, QRegion(kept->second) & still_.rect(), 0, false);
        }
    }

    // Draws `region` of `part` (its coordinates; the window's are `shift`
    // lower) as the window paints it with only the still controls
    // (`moving` false) or only the moving ones: the window's background,
    // then each of those controls in its stacking order.
    void DrawPart(QImage& part, QWidget* top, const QWidget* background, const QRegion& region, int shift, bool moving) {
        if (region.isEmpty()) return;
        {
            QPainter painter(&part);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect& r : region) {
                painter.fillRect(r, top->palette().brush(top->backgroundRole()));
                if (background->autoFillBackground())
                    painter.fillRect(r, background->palette().brush(background->backgroundRole()));
            }
        }
        const auto& drawn = moving ? slide_.moving : slide_.still;
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        rendering_ = true;
        const auto draw = [&](const auto& self, const QWidget* parent) -> void {
            for (QObject* child : parent->children()) {
                auto* widget = qobject_cast<QWidget*>(child);
                if (widget == nullptr || widget == this || widget->isWindow() || !widget->isVisible()) continue;
                if (widget == background) {
                    self(self, widget);
                    continue;
                }
                const auto it = drawn.find(widget);
                if (it == drawn.end()) continue;
                const QRect place = it->second.translated(0, -shift);
                const QRegion own = (region & place).translated(-place.topLeft());
                if (own.isEmpty()) continue;
                widget->render(&part, place.topLeft() + own.boundingRect().topLeft(), own, QWidget::DrawChildren);
            }
        };
        draw(draw, top);
        rendering_ = false;
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    }

    // The frame at the window's size: the still part, and over it the band
    // ending at the window's bottom.
    // Only the rows from the band's place at the last frame on change (all
    // of them at the first).
    void ShowSlide(QWidget* top) {
        setGeometry(top->rect());
        const int bandAt = top->height() - band_.height();
        const int from = std::min(std::max(shownBandAt_, 0), std::max(bandAt, 0));
        QPainter painter(&picture_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (from < std::min(bandAt, still_.height()))
            painter.drawImage(QPoint(0, from), still_,
                              QRect(0, from, top->width(), std::min(bandAt, still_.height()) - from));
        painter.drawImage(QPoint(0, bandAt), band_);
        painter.end();
        shownBandAt_ = bandAt;
        update();
    }

    QImage picture_;
    // The window's size at the end of the growth.
    QSize most_;
    // What the picture shows: the window's size and its controls' places.
    QSize pictured_;
    Places places_;
    Drawing drawing_ = Drawing::Undecided;
    SlidingLayout slide_;
    QImage still_;
    QImage band_;
    // Where the frame last shown has the band (0: none shown yet).
    int shownBandAt_ = 0;
    // What the focused line field showed when last drawn into its part.
    std::optional<QString> focusedState_;
    bool taking_ = false;
    bool taken_ = false;
    bool rendering_ = false;
};

void GrowthPicture::paintEvent(QPaintEvent* event) {
    if (rendering_) return;
    if (taking_) {
        // Being opaque, nothing beneath was painted again: the window's
        // backing store, valid during this paint, still holds what the
        // window showed.
        QBackingStore* store = window()->backingStore();
        const auto* shown = store != nullptr ? dynamic_cast<const QImage*>(store->paintDevice()) : nullptr;
        if (shown != nullptr && shown->devicePixelRatio() == 1 && shown->width() >= width() &&
            shown->height() >= height()) {
            QPainter copy(&picture_);
            copy.setCompositionMode(QPainter::CompositionMode_Source);
            copy.drawImage(QPoint(0, 0), *shown, rect());
            taken_ = true;
        }
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : event->region()) painter.drawImage(r, picture_, r);
}

}  // namespace

// A window system's backing store does not keep its picture when it is made
// larger (Qt keeps it only where the platform offers static contents, which
// X and the offscreen platform do not), so Qt repaints a whole window, every
// control in it, at each change of its size. While a shown window grows in
// an animated resize it shows a GrowthPicture over its controls instead,
// made as the growth begins: each frame paints into it the area the
// window gains and the places of the controls that moved, changed size,
// appeared or went, and Qt's repaint of the whole window paints that picture
// alone. Any other frame (smaller, scrolling content, a scaled or missing
// backing store, updates held) drops the picture and repaints the whole
// window, as a resize does, and so does the end of the frames: the controls
// then show whatever else changed meanwhile.
bool Window::GrowthKeepsPicture() const {
    return top_->backingStore() != nullptr && content_ != nullptr && top_->isVisible() && top_->updatesEnabled() &&
           !ContentScrolls() && top_->devicePixelRatio() == 1;
}

void Window::StartGrowthPicture() {
    if (growthPicture_ != nullptr) return;
    // What the window has yet to paint is painted first (the controls'
    // changes since the growth was asked for), then its picture is taken,
    // and then its store is made as large as the growth will make it.
    QCoreApplication::sendPostedEvents(top_, QEvent::UpdateRequest);
    growthPicture_ = new GrowthPicture(top_, growthSize_);
    ReserveBackingStore(growthSize_.width() - top_->width() + Width(), growthSize_.height() - top_->height() + Height());
}

void Window::ResizeFrame(std::int64_t width, std::int64_t height) {
    const QSize before = top_->size();
    if (!GrowthKeepsPicture() || width < Width() || height < Height()) {
        EndResizeFrames();
        SetContentGeometry(Left(), Top(), width, height);
        return;
    }
    StartGrowthPicture();
    SetContentGeometry(Left(), Top(), width, height);
    if (top_ == nullptr || closed_ || growthPicture_ == nullptr) return;
    const QSize after = top_->size();
    if (ContentScrolls() || after.width() < before.width() || after.height() < before.height()) {
        EndResizeFrames();
        return;
    }
    static_cast<GrowthPicture*>(growthPicture_.data())->Repaint(top_, content_);
}

void Window::EndResizeFrames() {
    // Deleting the picture repaints the whole window beneath it.
    delete growthPicture_.data();
}

QSizeF Window::TextFitScale() const {
    constexpr double kMost = 3;
    double sx = 1, sy = 1;
    for (const auto& control : controls_) {
        const QSizeF need = control->TextFitScale();
        sx = std::max(sx, need.width());
        sy = std::max(sy, need.height());
    }
    // The menu bar's menus side by side, none of them folded away.
    if (qtMenuBar_ != nullptr && !qtMenuBar_->isHidden() && content_ != nullptr && content_->width() > 0) {
        sx = std::max(sx, static_cast<double>(qtMenuBar_->sizeHint().width()) / content_->width());
    }
    return {std::min(sx, kMost), std::min(sy, kMost)};
}

bool& Window::TextFitting() {
    static bool on = true;
    return on;
}

void Window::FitToTextOnOpen() {
    if (!fitsText_ || !TextFitting() || top_ == nullptr || content_ == nullptr) return;
    const QSizeF scale = TextFitScale();
    const double sx = scale.width(), sy = scale.height();
    if (sx <= 1 && sy <= 1) return;
    const auto scaled = [](std::int64_t v, double s) { return static_cast<std::int64_t>(std::lround(static_cast<double>(v) * s)); };
    Control::BeginFrameScaling();
    for (const auto& control : controls_) control->ScaleFrame(sx, sy);
    if (resizable_) {
        minWidth_ = scaled(minWidth_, sx);
        minHeight_ = scaled(minHeight_, sy);
        maxWidth_ = std::max(maxWidth_, scaled(maxWidth_, sx));
        maxHeight_ = std::max(maxHeight_, scaled(maxHeight_, sy));
        ApplySizeLimits();
    }
    SetContentGeometry(Left(), Top(), scaled(Width(), sx), scaled(Height(), sy));
    Control::EndFrameScaling();
}

void Window::PlaceOnFirstShow(const std::shared_ptr<Window>& parent) {
    if (placedOnce_ || top_ == nullptr) return;
    placedOnce_ = true;
    Placement placement = placement_;
    if (placement == Placement::Default && parent != nullptr) placement = Placement::ParentWindow;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize size = top_->frameGeometry().size();
    QPoint at;
    switch (placement) {
        case Placement::Default: return;
        case Placement::MainScreen:
            at = QPoint(available.x() + (available.width() - size.width()) / 2,
                        available.y() + (available.height() - size.height()) / 2);
            break;
        case Placement::ParentWindow: {
            if (parent == nullptr || parent->top_ == nullptr) return;
            const QRect p = parent->top_->geometry();
            at = QPoint(p.x() + (p.width() - size.width()) / 2, p.y());
            break;
        }
        case Placement::Stagger: {
            auto front = App::FrontWindow();
            if (front != nullptr && front.get() != this && front->top_ != nullptr) {
                at = front->top_->frameGeometry().topLeft() + QPoint(22, 22);
            } else {
                at = available.topLeft() + QPoint(22, 22);
            }
            break;
        }
    }
    // The whole frame (its title bar too, once known) on the screen's
    // available area, as far as it fits.
    const int frameHeight = size.height() + (top_->isVisible() ? 0 : TitleBarHeight());
    at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - size.width())));
    at.setY(std::max(available.top(), std::min(at.y(), available.bottom() + 1 - frameHeight)));
    top_->move(at);
}

void Window::NoteSizeChange(bool byUser) {
    if (content_ == nullptr) return;
    const QSize now = content_->size();
    if (now == lastRaisedSize_) return;
    lastRaisedSize_ = now;
    if (!opened_ || closed_ || silentGeometry_ > 0) return;
    if (byUser) Raise("Resizing", [&] { Event_Resizing(); });
    Raise("Resized", [&] { Event_Resized(); });
}

void Window::NotePositionChange() {
    if (top_ == nullptr) return;
    const QPoint now(static_cast<int>(Left()), static_cast<int>(Top()));
    if (now == lastRaisedPos_) return;
    lastRaisedPos_ = now;
    if (!opened_ || closed_ || silentGeometry_ > 0) return;
    Raise("Moved", [&] { Event_Moved(); });
}

std::int64_t Window::MouseX() const {
    if (content_ == nullptr) return 0;
    return static_cast<std::int64_t>(std::floor(content_->mapFromGlobal(Pointer::GlobalPositionF()).x()));
}

std::int64_t Window::MouseY() const {
    if (content_ == nullptr) return 0;
    return static_cast<std::int64_t>(std::floor(content_->mapFromGlobal(Pointer::GlobalPositionF()).y()));
}

// ------------------------------------------------------------------ controls

void Window::AddControl(const std::shared_ptr<fw::Control>& control) { controls_.push_back(control); }

void Window::RemoveControl(const fw::Control* control) {
    auto it = std::find_if(controls_.begin(), controls_.end(), [control](const auto& c) { return c.get() == control; });
    if (it != controls_.end()) controls_.erase(it);
}

std::shared_ptr<fw::Control> Window::Control(std::int64_t index) const {
    if (index < 0 || index >= ControlCount()) {
        throw OutOfBoundsException("Window.Control: index " + std::to_string(index) + " outside 0 .. " +
                                   std::to_string(ControlCount() - 1));
    }
    return controls_[static_cast<std::size_t>(index)];
}

std::shared_ptr<fw::Control> Window::Control(std::string_view name) const {
    for (const auto& c : controls_) {
        if (EqualsCI(c->Name(), name)) return c;
    }
    return nullptr;
}

std::shared_ptr<fw::Control> Window::Focus() const {
    QWidget* root = top_ != nullptr ? top_.data() : content_.data();
    if (root == nullptr || closed_) return nullptr;
    QWidget* focus = detail::FocusWidgetAround(root);
    if (focus == nullptr) return nullptr;
    if (focus != root && !root->isAncestorOf(focus)) return nullptr;
    auto control = fw::Control::FromWidget(focus);
    if (control == nullptr || control->IsClosed()) return nullptr;
    return control;
}

void Window::ClearFocus() {
    QWidget* root = top_ != nullptr ? top_.data() : content_.data();
    if (QWidget* focus = detail::FocusWidgetAround(root)) focus->clearFocus();
}

// ------------------------------------------------------------------ menus

std::shared_ptr<MenuItem> Window::MenuItemNamed(std::string_view name) const {
    return menuBar_ != nullptr ? menuBar_->Find(name) : nullptr;
}

void Window::setMenuBar(std::shared_ptr<fw::MenuBar> bar) {
    menuBar_ = std::move(bar);
    if (top_ == nullptr || frame_ != Frame::Document) return;
    const std::int64_t width = Width();
    const std::int64_t height = Height();
    if (menuBar_ != nullptr) {
        if (qtMenuBar_ == nullptr) {
            qtMenuBar_ = new QMenuBar(top_);
            qtMenuBar_->setNativeMenuBar(false);
        }
        menuBar_->AttachTo(qtMenuBar_);
        qtMenuBar_->show();
    } else if (qtMenuBar_ != nullptr) {
        delete qtMenuBar_.data();
    }
    ApplySizeLimits();
    ++internalGeometry_;
    if (!resizable_) top_->setFixedSize(detail::ClampInt(width), detail::ClampInt(height) + MenuBarHeight());
    top_->resize(detail::ClampInt(width), detail::ClampInt(height) + MenuBarHeight());
    LayoutTop();
    --internalGeometry_;
}

void Window::AddMenuHandler(std::string_view itemName, std::function<bool()> handler) {
    menuHandlers_.Add(itemName, std::move(handler));
}

void Window::RemoveMenuHandler(std::string_view itemName) { menuHandlers_.Remove(itemName); }

bool Window::HandleMenuCommand(std::string_view itemName) { return menuHandlers_.Run(itemName); }

// ------------------------------------------------------------------ drops

void Window::AcceptFileDrop(std::string_view fileType) {
    fileTypes_.emplace_back(fileType);
    if (content_ != nullptr) content_->setAcceptDrops(true);
}

void Window::AcceptTextDrop() {
    acceptsText_ = true;
    if (content_ != nullptr) content_->setAcceptDrops(true);
}

void Window::AcceptRawDataDrop(std::string_view type) {
    rawTypes_.emplace_back(type);
    if (content_ != nullptr) content_->setAcceptDrops(true);
}

void Window::NoteWindowDrag(QEvent* event) {
    if (closed_) return;
    auto self = weak_from_this().lock();
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* de = static_cast<QDragEnterEvent*>(event);
            auto item = DragItem::FromMimeData(de->mimeData());
            const std::int64_t action = DragItem::ActionFromQt(de->proposedAction(), de->modifiers());
            windowDrag_ = item;
            Raise("DragEnter", [&] { Event_DragEnter(item, action); });
            break;
        }
        case QEvent::DragLeave: {
            auto item = std::move(windowDrag_);
            windowDrag_.reset();
            if (item != nullptr) Raise("DragExit", [&] { Event_DragExit(item, DragItem::ActionDefault); });
            break;
        }
        case QEvent::Drop: windowDrag_.reset(); break;
        default: break;
    }
}

bool Window::HandleDrag(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* de = static_cast<QDragEnterEvent*>(event);
            auto item = DragItem::FromMimeData(de->mimeData());
            if (!detail::AcceptsDrop(*item, fileTypes_, rawTypes_, acceptsText_, false)) return false;
            backgroundDrag_ = item;
            de->acceptProposedAction();
            return true;
        }
        case QEvent::DragMove: {
            if (backgroundDrag_ == nullptr) return false;
            static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
            return true;
        }
        case QEvent::DragLeave:
            if (backgroundDrag_ == nullptr) return false;
            backgroundDrag_.reset();
            return true;
        case QEvent::Drop: {
            const auto drop = DragItem::TakeDrop(backgroundDrag_, *static_cast<QDropEvent*>(event));
            if (drop.item == nullptr) return false;
            Raise("DropObject", [&] { Event_DropObject(drop.item, drop.action); });
            return true;
        }
        default: return false;
    }
}

// ------------------------------------------------------------------ Qt events

bool Window::FilterEvent(QObject* watched, QEvent* event) {
    if (closed_) return false;
    auto self = weak_from_this().lock();
    if (self == nullptr) return false;
    if (watched == top_ && top_ != nullptr) {
        switch (event->type()) {
            case QEvent::Resize:
                LayoutTop();
                NoteSizeChange(internalGeometry_ == 0);
                return false;
            case QEvent::Move: NotePositionChange(); return false;
            case QEvent::Close: {
                if (closing_) return false;
                bool cancel = false;
                Raise("CancelClose", [&] { cancel = Event_CancelClose(false); });
                event->ignore();
                if (!cancel) Close();
                return true;
            }
            case QEvent::ActivationChange:
                if (top_->isActiveWindow()) {
                    App::NoteFront(this);
                    Raise("Activate", [&] { Event_Activate(); });
                } else {
                    Raise("Deactivate", [&] { Event_Deactivate(); });
                }
                return false;
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                // Keys reach the top-level widget itself when no widget has the focus.
                if (fw::Control::FromWidget(detail::FocusWidgetAround(top_)) != nullptr) return false;
                auto* ke = static_cast<QKeyEvent*>(event);
                return event->type() == QEvent::KeyPress ? RouteKeyPress(top_, *ke) : RouteKeyRelease(top_, *ke);
            }
            default: return false;
        }
    }
    if (watched == content_ && content_ != nullptr) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseMove: return HandleBackgroundMouse(watched, event);
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::DragLeave:
            case QEvent::Drop: return HandleDrag(watched, event);
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                if (top_ == nullptr) return false;  // a container's keys go through its embedding control
                if (fw::Control::FromWidget(detail::FocusWidgetAround(content_)) != nullptr) return false;
                if (detail::FocusWidgetAround(content_) != nullptr && detail::FocusWidgetAround(content_) != content_) return false;
                auto* ke = static_cast<QKeyEvent*>(event);
                return event->type() == QEvent::KeyPress ? RouteKeyPress(content_, *ke)
                                                         : RouteKeyRelease(content_, *ke);
            }
            case QEvent::Resize: fw::Control::HostResized(content_); return false;
            default: return false;
        }
    }
    return false;
}

bool Window::HandleBackgroundMouse(QObject*, QEvent* event) {
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint p = me->position().toPoint();
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            if (me->button() != Qt::LeftButton) return false;
            if (content_->childAt(p) != nullptr) return false;
            bool taken = false;
            Raise("MouseDown", [&] { taken = Event_MouseDown(p.x(), p.y()); });
            backgroundPressTaken_ = taken;
            return taken;
        }
        case QEvent::MouseMove:
            if (backgroundPressTaken_ && me->buttons() != Qt::NoButton) {
                Raise("MouseDrag", [&] { Event_MouseDrag(p.x(), p.y()); });
                return true;
            }
            if (me->buttons() == Qt::NoButton && content_->childAt(p) == nullptr) {
                Raise("MouseMove", [&] { Event_MouseMove(p.x(), p.y()); });
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (!backgroundPressTaken_) return false;
            if (me->buttons() == Qt::NoButton) backgroundPressTaken_ = false;
            Raise("MouseUp", [&] { Event_MouseUp(p.x(), p.y()); });
            return true;
        default: return false;
    }
}

// ------------------------------------------------------------------ keys

bool Window::RouteKeyPress(QWidget* target, const QKeyEvent& event) {
    const std::string key = KeyText(event);
    if (key.empty()) return false;
    auto top = OpenTrueWindowAround(target);
    if (top == nullptr) return false;
    auto focused = fw::Control::FromWidget(detail::FocusWidgetAround(target));
    if (focused != nullptr && focused->IsClosed()) focused.reset();
    const bool tab = event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
    // Ctrl+Tab and Ctrl+Shift+Tab move the focus on even from a control that
    // takes Tab itself (a grid moving between its cells), as in Qt's widgets.
    if (tab && (event.modifiers() & Qt::ControlModifier) != 0) {
        const bool backwards = event.key() == Qt::Key_Backtab || (event.modifiers() & Qt::ShiftModifier) != 0;
        return MoveFocusOn(detail::FocusWidgetAround(target), backwards);
    }
    bool handled = false;
    if (focused != nullptr) {
        if (!tab || focused->AcceptTabs()) {
            focused->Raise("KeyDown", [&] { handled = focused->Event_KeyDown(key); });
            if (handled) return true;
        }
        for (auto w = focused->Window(); w != nullptr && w != top;) {
            auto* container = dynamic_cast<ContainerControl*>(w.get());
            if (container == nullptr) break;
            w->Raise("KeyDown", [&] { handled = w->Event_KeyDown(key); });
            if (handled) return true;
            w = container->ParentWindow();
        }
    }
    if (top->closed_) return true;
    top->Raise("KeyDown", [&] { handled = top->Event_KeyDown(key); });
    if (handled) return true;
    const bool returnKey = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    if (returnKey && (focused == nullptr || !focused->WantsReturnKey())) {
        // The focused push button, as in the desktop's dialogs, else the
        // window's default button.
        auto button = std::dynamic_pointer_cast<PushButton>(focused);
        if (button == nullptr || !button->IsShown() || !button->IsEnabled()) button = top->DefaultButton();
        if (button != nullptr && button->IsShown() && button->IsEnabled()) {
            button->Push();
            return true;
        }
    }
    if (event.key() == Qt::Key_Escape) {
        auto button = top->CancelButton();
        if (button != nullptr && button->IsShown() && button->IsEnabled()) {
            button->Push();
            return true;
        }
    }
    return false;
}

bool Window::MoveFocusOn(QWidget* from, bool backwards) {
    if (from == nullptr) return false;
    QWidget* root = from->window();
    // The next (previous) widget of the focus chain that Tab can focus and
    // that is not inside the control the focus leaves: the outermost control
    // around the focus that takes Tab itself (a cell's editor sits in its
    // grid), else the focused widget.
    QWidget* control = from;
    for (QWidget* w = from; w != nullptr && w != root; w = w->parentWidget()) {
        const auto around = fw::Control::FromWidget(w);
        if (around != nullptr && around->NativeWidget() == w && around->AcceptTabs()) control = w;
    }
    QWidget* candidate = backwards ? from->previousInFocusChain() : from->nextInFocusChain();
    for (int guard = 0; guard < 10000 && candidate != nullptr && candidate != from;
         ++guard, candidate = backwards ? candidate->previousInFocusChain() : candidate->nextInFocusChain()) {
        if (candidate == control || control->isAncestorOf(candidate)) continue;
        if (candidate->window() != root || !candidate->isVisibleTo(root) || !candidate->isEnabled()) continue;
        if ((candidate->focusPolicy() & Qt::TabFocus) == 0) continue;
        candidate->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    return false;
}

bool Window::RouteKeyRelease(QWidget* target, const QKeyEvent& event) {
    // A held key repeats its KeyDown; its KeyUp comes once, at the release
    // (Qt sends a release before each repeated press).
    if (event.isAutoRepeat()) return false;
    const std::string key = KeyText(event);
    if (key.empty()) return false;
    auto top = OpenTrueWindowAround(target);
    if (top == nullptr) return false;
    auto focused = fw::Control::FromWidget(detail::FocusWidgetAround(target));
    const bool tab = event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
    if (focused != nullptr && !focused->IsClosed() && (!tab || focused->AcceptTabs())) {
        focused->Raise("KeyUp", [&] { focused->Event_KeyUp(key); });
    }
    if (!top->closed_) top->Raise("KeyUp", [&] { top->Event_KeyUp(key); });
    return false;
}

// ------------------------------------------------------------------ events

bool Window::Event_CancelClose(bool appQuitting) { return ZarvoRaise(OnCancelClose, false, *this, appQuitting); }
void Window::Event_Activate() {
    ZarvoRaise(OnActivate, *this);
}
void Window::Event_Deactivate() {
    ZarvoRaise(OnDeactivate, *this);
}
void Window::Event_Moved() {
    ZarvoRaise(OnMoved, *this);
}
void Window::Event_Resizing() {
    ZarvoRaise(OnResizing, *this);
}
void Window::Event_Resized() {
    ZarvoRaise(OnResized, *this);
}

// ------------------------------------------------------------------ containers

ContainerControl::ContainerControl(std::int64_t width, std::int64_t height) : Window(ContainerTag{}, width, height) {}

ContainerControl::~ContainerControl() = default;

void ContainerControl::EmbedWithin(const std::shared_ptr<Window>& window, const Rect& bounds, const std::string& name) {
    if (window == nullptr) throw NilObjectException("ContainerControl.EmbedWithin: no window");
    Embed(window, nullptr, bounds, name);
}

void ContainerControl::EmbedWithin(const std::shared_ptr<fw::Control>& parent, const Rect& bounds,
                                   const std::string& name) {
    if (parent == nullptr) throw NilObjectException("ContainerControl.EmbedWithin: no parent control");
    Embed(parent->Window(), parent, bounds, name);
}

void ContainerControl::Embed(const std::shared_ptr<Window>& owner, const std::shared_ptr<fw::Control>& parent,
                             const Rect& bounds, const std::string& name) {
    if (IsEmbedded() || IsClosed()) throw InvalidArgumentException("ContainerControl.EmbedWithin: embedded already");
    if (owner == nullptr || owner->IsClosed()) throw NilObjectException("ContainerControl.EmbedWithin: no open window");
    Rect b = bounds;
    if (b.Width < 0) b.Width = Window::Width();
    if (b.Height < 0) b.Height = Window::Height();
    auto self = std::static_pointer_cast<ContainerControl>(shared_from_this());
    auto control = std::make_shared<EmbeddedWindowControl>(self);
    embedding_ = control;
    const std::string controlName = name.empty() ? ClassName() : name;
    try {
        if (parent != nullptr) {
            control->Place(parent, controlName, b);
        } else {
            control->Place(owner, controlName, b);
        }
    } catch (...) {
        embedding_.reset();
        throw;
    }
}

std::shared_ptr<Window> ContainerControl::ParentWindow() const {
    auto e = embedding_.lock();
    return e != nullptr ? e->Window() : nullptr;
}

std::shared_ptr<fw::Control> ContainerControl::Parent() const {
    auto e = embedding_.lock();
    return e != nullptr ? e->Parent() : nullptr;
}

std::shared_ptr<Window> ContainerControl::TrueWindow() {
    auto e = embedding_.lock();
    if (e != nullptr) {
        if (auto top = e->TrueWindow()) return top;
    }
    return shared_from_this();
}

bool ContainerControl::Visible() const {
    auto e = embedding_.lock();
    return e != nullptr ? e->Visible() : Window::Visible();
}

void ContainerControl::setVisible(bool visible) {
    if (auto e = embedding_.lock()) {
        e->setVisible(visible);
    } else {
        visible_ = visible;
    }
}

std::int64_t ContainerControl::Left() const {
    auto e = embedding_.lock();
    return e != nullptr ? e->Left() : 0;
}
std::int64_t ContainerControl::Top() const {
    auto e = embedding_.lock();
    return e != nullptr ? e->Top() : 0;
}
std::int64_t ContainerControl::Width() const {
    auto e = embedding_.lock();
    return e != nullptr ? e->Width() : Window::Width();
}
std::int64_t ContainerControl::Height() const {
    auto e = embedding_.lock();
    return e != nullptr ? e->Height() : Window::Height();
}

void ContainerControl::setBounds(const Rect& bounds) {
    if (auto e = embedding_.lock()) {
        e->setBounds(bounds);
        return;
    }
    if (QWidget* content = ContentWidget()) {
        content->resize(detail::ClampInt(std::max<std::int64_t>(0, bounds.Width)),
                        detail::ClampInt(std::max<std::int64_t>(0, bounds.Height)));
        fw::Control::HostResized(content);
    }
}

void ContainerControl::setLeft(std::int64_t left) { setBounds(Rect(left, Top(), Width(), Height())); }
void ContainerControl::setTop(std::int64_t top) { setBounds(Rect(Left(), top, Width(), Height())); }
void ContainerControl::setWidth(std::int64_t width) { setBounds(Rect(Left(), Top(), width, Height())); }
void ContainerControl::setHeight(std::int64_t height) { setBounds(Rect(Left(), Top(), Width(), height)); }

bool ContainerControl::Enabled() const {
    auto e = embedding_.lock();
    return e != nullptr ? e->Enabled() : true;
}

void ContainerControl::setEnabled(bool enabled) {
    if (auto e = embedding_.lock()) e->setEnabled(enabled);
}

void ContainerControl::SetFocus() {
    if (auto e = embedding_.lock()) e->SetFocus();
}

void ContainerControl::setLockLeft(bool on) {
    if (auto e = embedding_.lock()) e->setLockLeft(on);
}
void ContainerControl::setLockTop(bool on) {
    if (auto e = embedding_.lock()) e->setLockTop(on);
}
void ContainerControl::setLockRight(bool on) {
    if (auto e = embedding_.lock()) e->setLockRight(on);
}
void ContainerControl::setLockBottom(bool on) {
    if (auto e = embedding_.lock()) e->setLockBottom(on);
}

void ContainerControl::Event_GotFocus() {
    ZarvoRaise(OnGotFocus, *this);
}
void ContainerControl::Event_LostFocus() {
    ZarvoRaise(OnLostFocus, *this);
}

EmbeddedWindowControl::EmbeddedWindowControl(const std::shared_ptr<ContainerControl>& container)
    : fw::Control(container != nullptr ? container->ContentWidget() : nullptr), container_(container) {}

void EmbeddedWindowControl::Event_Open() {
    container_->RaiseOpening();
    fw::Control::Event_Open();
}

std::int64_t EmbeddedWindowControl::AssignHandle() { return container_->handle_; }

bool EmbeddedWindowControl::Event_KeyDown(const std::string& key) {
    bool handled = false;
    container_->Raise("KeyDown", [&] { handled = container_->Event_KeyDown(key); });
    return handled || fw::Control::Event_KeyDown(key);
}

void EmbeddedWindowControl::Event_Close() {
    container_->Close();
    fw::Control::Event_Close();
}

void EmbeddedWindowControl::Event_GotFocus() {
    container_->Raise("GotFocus", [&] { container_->Event_GotFocus(); });
    fw::Control::Event_GotFocus();
}

void EmbeddedWindowControl::Event_LostFocus() {
    container_->Raise("LostFocus", [&] { container_->Event_LostFocus(); });
    fw::Control::Event_LostFocus();
}

QWidget* EmbeddedWindowControl::HostWidget(std::int64_t) { return nullptr; }

void EmbeddedWindowControl::SizeChanged() { container_->NoteSizeChange(false); }

}  // namespace fw
