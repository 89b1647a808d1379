/*
 * Ties a framework control to one QWidget: it places the widget, converts and keeps its bounds,
 * and turns the Qt events that reach FilterEvent into framework events. Both Place methods end in
 * PlaceInto, and FilterEvent hands on events only after that. A registry from widget to control
 * lets the focus, key and resize code find the control around a widget. Host widgets carry the
 * size their children were laid out for, and HostResized moves the children by the difference.
 * Closing saves bounds and state before the widget goes, so the getters still answer afterwards.
 */
#include "platform/widgets/Control.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QVariant>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "platform/widgets/App.h"
#include "platform/widgets/Drag.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/Menu.h"
#include "platform/widgets/Window.h"
#include "platform/core/ZarvoEvent.h"

namespace fw {

namespace detail {

// Handed out by reference so that callers can count it up and down. Above zero, DisposeWidget puts
// off the deletion.
int& DispatchDepth() {
    static int depth = 0;
    return depth;
}

void DisposeWidget(QWidget* widget) {
    if (widget == nullptr) return;
    if (DispatchDepth() > 0) {
        // Code further up the stack may still be using the widget, so it disappears from view now
        // and is deleted when control is back in Qt's event loop.
        widget->hide();
        widget->deleteLater();
    } else {
        delete widget;
    }
}

// The first handle is 1 and none is given twice, which leaves 0 free for MarkClosed to mean that
// there is no handle.
std::int64_t NewHandle() {
    static std::int64_t next = 0;
    return ++next;
}

// Prefers the application's focus widget when it lies in the same window. Otherwise it takes the
// one the window remembers, so the answer also holds while another window is active.
QWidget* FocusWidgetAround(QWidget* widget) {
    if (widget == nullptr) return nullptr;
    QWidget* top = widget->window();
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && (focus == top || top->isAncestorOf(focus))) return focus;
    return top->focusWidget();
}

// One match is enough. For files it counts that some file type was listed, not which one; raw
// types are asked for one by one.
bool AcceptsDrop(const DragItem& item, const std::vector<std::string>& fileTypes,
                 const std::vector<std::string>& rawTypes, bool text, bool picture) {
    if (!fileTypes.empty() && item.FolderItemAvailable()) return true;
    if (text && item.TextAvailable()) return true;
    if (picture && item.PictureAvailable()) return true;
    for (const auto& type : rawTypes) {
        if (item.RawDataAvailable(type)) return true;
    }
    return false;
}

void MenuHandlers::Add(std::string_view itemName, std::function<bool()> handler) {
    // A second handler for the same name replaces the first.
    handlers_[std::string(itemName)] = std::move(handler);
}

void MenuHandlers::Remove(std::string_view itemName) {
    auto it = handlers_.find(itemName);
    if (it != handlers_.end()) handlers_.erase(it);
}

// False means that no callable handler is bound to the name; otherwise the answer is the handler's
// own.
bool MenuHandlers::Run(std::string_view itemName) const {
    auto it = handlers_.find(itemName);
    if (it == handlers_.end() || !it->second) return false;
    auto handler = it->second;  // the handler may rebind itself
    return handler();
}

}  // namespace detail

namespace {

// Name of the dynamic property that holds the size a host's children were last laid out for.
// HostResized measures its differences against it.
const char* const kLayoutSize = "fwLayoutSize";

// Widget -> the control that wraps it (main widgets only).
std::unordered_map<const QWidget*, Control*>& Registry() {
    static std::unordered_map<const QWidget*, Control*> registry;
    return registry;
}

// Climbs from the widget towards its window, so an inner part such as a scroll viewport leads to
// the control that contains it. The nearest control wins. The window itself is still looked up,
// but nothing beyond it, so a control in a parent window is not found.
Control* RawControlFor(const QWidget* widget) {
    auto& registry = Registry();
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        auto it = registry.find(w);
        if (it != registry.end()) return it->second;
        if (w->isWindow()) break;
    }
    return nullptr;
}

void EnsureHostSize(QWidget* host) {
    // Only a missing size is recorded. Overwriting it with each placement would lose a resize that
    // the children already there have not followed yet.
    if (host != nullptr && !host->property(kLayoutSize).isValid()) host->setProperty(kLayoutSize, host->size());
}

Qt::CursorShape ShapeOf(MouseCursor cursor) {
    switch (cursor) {
        case MouseCursor::Arrow: return Qt::ArrowCursor;
        case MouseCursor::IBeam: return Qt::IBeamCursor;
        case MouseCursor::Wait: return Qt::WaitCursor;
        case MouseCursor::Cross: return Qt::CrossCursor;
        case MouseCursor::Finger: return Qt::PointingHandCursor;
        case MouseCursor::SplitterEastWest: return Qt::SplitHCursor;
        case MouseCursor::SplitterNorthSouth: return Qt::SplitVCursor;
        case MouseCursor::ArrowAllDirections: return Qt::SizeAllCursor;
        case MouseCursor::Hidden: return Qt::BlankCursor;
        case MouseCursor::Standard: break;
    }
    return Qt::ArrowCursor;
}

}  // namespace

// ------------------------------------------------------------------ basics

Control::Control(QWidget* widget) : widget_(widget) {
    detail::EnsureInputTracking();
    if (widget == nullptr) throw NilObjectException("Control: no widget");
    bridge_ = new detail::EventBridge<Control>(this);
    Registry()[widget] = this;
    widget->installEventFilter(bridge_);
    widget->setMouseTracking(true);
    // By the time destroyed is emitted the widget is no longer a whole QWidget, so the pointer
    // serves only as the key to erase. With the bridge as context, the connection ends with the
    // control, and the destructor then erases the entry itself.
    const QWidget* raw = widget;
    QObject::connect(widget, &QObject::destroyed, bridge_, [raw] { Registry().erase(raw); });
}

Control::~Control() {
    if (QWidget* w = widget_.data()) {
        // The entry is erased only if it still names this control, so that another control
        // registered for the same address keeps its own.
        auto it = Registry().find(w);
        if (it != Registry().end() && it->second == this) Registry().erase(it);
    }
    // Goes before the widget does, so that the events sent while the widget is torn down no longer
    // reach this half-destroyed control. Its connection to destroyed goes with it, which is why
    // the registry entry had to be erased first.
    delete bridge_;
    bridge_ = nullptr;
    if (QWidget* w = widget_.data()) {
        // A widget without a parent has no other owner. One that has a parent is disposed of here
        // only if placing was not finished or the control has closed.
        if (w->parent() == nullptr) {
            delete w;
        } else if (!placed_ || closed_) {
            detail::DisposeWidget(w);
        }
        // Otherwise the widget belongs to a live window's tree, which
        // deletes it with the window.
    }
}

std::shared_ptr<Control> Control::FromWidget(const QWidget* widget) {
    Control* control = RawControlFor(widget);
    // Null too for a control still being made (Qt asks about its widget
    // when the constructor names it, before a shared pointer owns it).
    return control != nullptr ? control->weak_from_this().lock() : nullptr;
}

// Builds the text that names an event's place. A control named "ok" in a window of class
// "MainWindow" gives "MainWindow.ok.Action"; a check box with neither name nor window gives
// "CheckBox.Action".
std::string Control::EventLocation(std::string_view event) const {
    auto window = window_.lock();
    std::string location = window != nullptr ? window->ClassName() : ClassName();
    if (!name_.empty()) location += "." + name_;
    location += ".";
    location += event;
    return location;
}

std::shared_ptr<Window> Control::TrueWindow() const {
    auto window = window_.lock();
    return window != nullptr ? window->TrueWindow() : nullptr;
}

// The position in the window's list of controls, searched for on each call. It is -1 without a
// window or when the list does not hold the control.
std::int64_t Control::Index() const {
    auto window = window_.lock();
    if (window == nullptr) return -1;
    const auto& controls = window->Controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].get() == this) return static_cast<std::int64_t>(i);
    }
    return -1;
}

// ------------------------------------------------------------------ placing

void Control::Place(const std::shared_ptr<fw::Window>& window, std::string name, const Rect& bounds) {
    if (window == nullptr) throw NilObjectException("Control.Place: no window");
    if (window->IsClosed()) throw UnsupportedOperationException("Control.Place: the window is closed");
    PlaceInto(window, window->ContentWidget(), nullptr, -1, std::move(name), bounds);
}

void Control::Place(const std::shared_ptr<Control>& parent, std::string name, const Rect& bounds,
                    std::int64_t panelIndex) {
    if (parent == nullptr) throw NilObjectException("Control.Place: no parent control");
    auto owner = parent->Window();
    if (owner == nullptr || parent->closed_ || owner->IsClosed()) {
        throw UnsupportedOperationException("Control.Place: the parent control is not in an open window");
    }
    // The page is settled first, because the parent may have a different host widget for each. The
    // base HostWidget returns null, so a control that does not override it refuses children below.
    const std::int64_t page = parent->ResolvePanelIndex(panelIndex);
    QWidget* host = parent->HostWidget(page);
    if (host == nullptr)
        throw UnsupportedOperationException("Control.Place: " + parent->ClassName() + " holds no controls");
    PlaceInto(owner, host, parent, page, std::move(name), bounds);
}

// Both Place methods pass bounds in the coordinates of the window's content, however deep the host
// is nested. The host's offset is taken off to get Qt's parent coordinates: Left 120 in a host
// that begins at 100 becomes x 20. Negative widths and heights become 0.
void Control::PlaceInto(const std::shared_ptr<fw::Window>& owner, QWidget* host, const std::shared_ptr<Control>& parent,
                        std::int64_t panelIndex, std::string name, const Rect& bounds) {
    // A control is placed once in its life; closing does not reset placed_, so it cannot be placed
    // again.
    if (placed_) throw InvalidArgumentException("Control.Place: " + name_ + " is placed already");
    if (widget_ == nullptr || host == nullptr) throw NilObjectException("Control.Place: no widget");
    QWidget* content = owner->ContentWidget();
    name_ = std::move(name);
    window_ = owner;
    parent_ = parent;
    panelIndex_ = parent != nullptr ? panelIndex : -1;
    // Must come before the child's geometry is set, so that later resizes of the host have a size
    // to be measured against.
    EnsureHostSize(host);
    // Its whole font set before it has a parent, none of the parent's reaches it.
    if (keepsApplicationFont_) SetWidgetFont();
    widget_->setParent(host);
    const QPoint offset = (host == content || content == nullptr) ? QPoint() : host->mapTo(content, QPoint(0, 0));
    widget_->setGeometry(detail::ClampInt(bounds.Left) - offset.x(), detail::ClampInt(bounds.Top) - offset.y(),
                         detail::ClampInt(std::max<std::int64_t>(0, bounds.Width)),
                         detail::ClampInt(std::max<std::int64_t>(0, bounds.Height)));
    // The size its own controls were laid out for: a container embedded at
    // another size than its design size keeps its design size here, so the
    // resize that follows moves its controls by their edge locks.
    if (!widget_->property(kLayoutSize).isValid()) widget_->setProperty(kLayoutSize, widget_->size());
    SizeChanged();
    // Controls built of several widgets name their inner ones here, as an event filter sees only
    // the events of the widget it is installed on.
    for (QWidget* extra : ExtraEventWidgets()) InstallBridge(extra);
    // Qt hides a widget when its parent changes, so the visibility noted so far is applied now.
    widget_->setVisible(visible_);
    // Until this is set, FilterEvent lets everything pass, so Qt events sent during the steps
    // above raise no framework events.
    placed_ = true;
    handle_ = AssignHandle();
    // The control must already be owned by a shared pointer, or shared_from_this throws. The
    // window is told only now that the widget, its bounds and the handle are ready.
    owner->AddControl(shared_from_this());
    Placed();
    if (owner->IsOpened()) RaiseOpen();
}

void Control::InstallBridge(QWidget* w) {
    if (w == nullptr || w == widget_) return;
    w->installEventFilter(bridge_);
    w->setMouseTracking(true);
}

std::int64_t Control::AssignHandle() { return detail::NewHandle(); }

// Connections made with this object as context end when the destructor deletes it, so a late
// signal does not call into a destroyed control.
QObject* Control::Context() const { return bridge_; }

void Control::RaiseOpen() {
    // Open is raised at most once, and the flag is set before the handler runs, so a nested call
    // finds it set.
    if (opened_ || closed_) return;
    opened_ = true;
    Raise("Open", [&] { Event_Open(); });
}

// Closes the controls inside this one, raises Close while the widget still exists, saves what the
// getters need, and only then lets go of the widget. If A holds B and B holds C, placed in that
// order, C closes first, then B, then A.
void Control::Close() {
    if (closed_ || closing_) return;
    // Keeps the control alive to the end of the method, even if the window or a handler drops the
    // last other reference.
    auto self = shared_from_this();
    // Makes a second Close from inside a handler return at once.
    closing_ = true;
    auto window = window_.lock();
    if (window != nullptr) {
        // The controls inside this one close first, innermost last placed first.
        const auto controls = window->Controls();
        // Runs over a copy of the list, since the nested Close calls take controls out of the
        // window's own. Controls closed on the way are still in the copy and are skipped by
        // closed_.
        for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
            const auto& c = *it;
            if (c.get() == this || c->closed_) continue;
            // The whole chain of parents is followed, so a control several levels down is found as
            // well as a direct child.
            for (auto p = c->Parent(); p != nullptr; p = p->Parent()) {
                if (p.get() == this) {
                    c->Close();
                    break;
                }
            }
        }
    }
    Raise("Close", [&] { Event_Close(); });
    MarkClosed();
    if (window != nullptr) window->RemoveControl(this);
    // Asked for again through the guarded pointer, which is null if the widget was deleted in the
    // meantime.
    if (QWidget* w = widget_.data()) detail::DisposeWidget(w);
    closing_ = false;
}

void Control::MarkClosed() {
    if (closed_) return;
    if (widget_ != nullptr) {
        // Must run before closed_ is set: from then on the geometry getters return savedBounds_,
        // and the true bounds could no longer be read.
        savedBounds_ = Bounds();
        SaveState();
    }
    closed_ = true;
    handle_ = 0;
    pressTaken_ = false;
    currentDrag_.reset();
}

QWidget* Control::HostWidget(std::int64_t) { return nullptr; }

// ------------------------------------------------------------------ geometry

QWidget* Control::OwnerContent() const {
    auto window = window_.lock();
    return window != nullptr ? window->ContentWidget() : nullptr;
}

// The distance from the content's corner to that of the widget's parent. It is zero when the
// parent is the content itself, and also when the widget does not lie inside the content.
QPoint Control::OwnerOffset() const {
    if (widget_ == nullptr) return {};
    QWidget* parent = widget_->parentWidget();
    QWidget* content = OwnerContent();
    if (parent == nullptr || content == nullptr || parent == content) return {};
    if (!content->isAncestorOf(parent)) return {};
    return parent->mapTo(content, QPoint(0, 0));
}

std::int64_t Control::Left() const {
    if (closed_ || widget_ == nullptr) return savedBounds_.Left;
    // Adds back what PlaceInto took off: x 20 in a host that begins at 100 reads as 120.
    return widget_->x() + OwnerOffset().x();
}

std::int64_t Control::Top() const {
    if (closed_ || widget_ == nullptr) return savedBounds_.Top;
    return widget_->y() + OwnerOffset().y();
}

std::int64_t Control::Width() const {
    if (closed_ || widget_ == nullptr) return savedBounds_.Width;
    return widget_->width();
}

std::int64_t Control::Height() const {
    if (closed_ || widget_ == nullptr) return savedBounds_.Height;
    return widget_->height();
}

Rect Control::Bounds() const { return Rect(Left(), Top(), Width(), Height()); }

// Takes parent coordinates, unlike setBounds, and is the shared way for bounds, scaling and edge
// locks to move a widget.
void Control::SetLocalGeometry(const QRect& geometry) {
    if (closed_ || widget_ == nullptr) return;
    const bool resized = geometry.size() != widget_->size();
    widget_->setGeometry(geometry);
    if (resized) {
        // Qt holds back the resize event of a hidden widget until it is shown, so the children are
        // moved from here. If the event has already come through FilterEvent, HostResized finds
        // the size unchanged and does nothing, so they move only once.
        HostResized(widget_);
        SizeChanged();
    }
}

void Control::setBounds(const Rect& bounds) {
    if (closed_ || widget_ == nullptr) return;
    const QPoint offset = OwnerOffset();
    SetLocalGeometry(QRect(detail::ClampInt(bounds.Left) - offset.x(), detail::ClampInt(bounds.Top) - offset.y(),
                           detail::ClampInt(std::max<std::int64_t>(0, bounds.Width)),
                           detail::ClampInt(std::max<std::int64_t>(0, bounds.Height))));
}

void Control::setLeft(std::int64_t left) { setBounds(Rect(left, Top(), Width(), Height())); }
void Control::setTop(std::int64_t top) { setBounds(Rect(Left(), top, Width(), Height())); }
void Control::setWidth(std::int64_t width) { setBounds(Rect(Left(), Top(), width, Height())); }
void Control::setHeight(std::int64_t height) { setBounds(Rect(Left(), Top(), Width(), height)); }

// The corner in the coordinates of the true window's content. If the widget is not inside that
// content, the position in its own window is returned, and after closing the saved one.
Point Control::TrueWindowOrigin() const {
    if (widget_ == nullptr || closed_) return Point(savedBounds_.Left, savedBounds_.Top);
    auto top = TrueWindow();
    QWidget* content = top != nullptr ? top->ContentWidget() : nullptr;
    if (content == nullptr || !content->isAncestorOf(widget_)) return Point(Left(), Top());
    const QPoint p = widget_->mapTo(content, QPoint(0, 0));
    return Point(p.x(), p.y());
}

Point Control::MousePosition() const {
    if (widget_ == nullptr || closed_) return Point();
    const QPointF p = widget_->mapFromGlobal(Pointer::GlobalPositionF());
    // Rounded down rather than towards zero: half a pixel left of the widget is -0.5 and must read
    // as -1, outside, not as 0.
    return Point(static_cast<std::int64_t>(std::floor(p.x())), static_cast<std::int64_t>(std::floor(p.y())));
}

// ------------------------------------------------------------------ text fitting

namespace {

// Frames being scaled: their controls keep their places, as they are
// scaled themselves.
int scalingFrames = 0;

// The ratio of what is needed to what there is; 1 when it fits.
double Need(double needed, double there) { return there > 0 && needed > there ? needed / there : 1; }

}  // namespace

QSizeF Control::TextFitScale() const {
    QWidget* w = widget_.data();
    if (closed_ || w == nullptr || w->width() <= 0 || w->height() <= 0) return {1, 1};
    const QFontMetrics metrics = w->fontMetrics();
    const double width = w->width(), height = w->height();
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty() || !label->pixmap().isNull()) return {1, 1};
        // Wrapped text can always take more lines at the same width, so only the height is asked
        // to grow.
        if (label->wordWrap()) return {1, Need(label->heightForWidth(label->width()), height)};
        const QSize hint = label->sizeHint();
        return {Need(hint.width(), width), Need(metrics.height(), height)};
    }
    if (qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr) {
        const auto* button = static_cast<QAbstractButton*>(w);
        if (button->text().isEmpty()) return {1, 1};
        // The hint's width counts the indicator and its gap beside the caption. For the height one
        // line of text decides.
        const QSize hint = button->sizeHint();
        return {Need(hint.width(), width), Need(metrics.height(), height)};
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        if (button->text().isEmpty()) return {1, 1};
        // The caption inside the button's frame.
        const int frame = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
        return {Need(metrics.horizontalAdvance(button->text()) + 2 * frame, width),
                Need(metrics.height() + 2 * frame, height)};
    }
    if (qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QComboBox*>(w) != nullptr) {
        // A line of text inside the frame.
        const int frame = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
        // The width stays 1 however long the contents are; only a line too tall for the field asks
        // for more.
        return {1, Need(metrics.height() + 2 * frame, height)};
    }
    return {1, 1};
}

// Scales the edges rather than the size, so controls that touch still touch after rounding. With
// factor 1.5, left 5 and width 5 give edges 8 and 15, so the width is 7, and a neighbour at 10
// starts at 15. Rounding the width by itself would give 8 and overlap it. The 1 is taken off
// because QRect's corner points are inclusive.
void Control::ScaleFrame(double sx, double sy) {
    if (closed_ || widget_ == nullptr) return;
    const QRect g = widget_->geometry();
    const auto scaled = [](int v, double s) { return static_cast<int>(std::lround(v * s)); };
    const QRect to(QPoint(scaled(g.left(), sx), scaled(g.top(), sy)),
                   QPoint(scaled(g.left() + g.width(), sx) - 1, scaled(g.top() + g.height(), sy) - 1));
    SetLocalGeometry(to);
}

// A count rather than a flag, so scalings may nest. Each call needs its EndFrameScaling, or edge
// locks stay without effect in all windows.
void Control::BeginFrameScaling() { ++scalingFrames; }
void Control::EndFrameScaling() { --scalingFrames; }

void Control::HostResized(QWidget* host) {
    if (host == nullptr) return;
    if (scalingFrames > 0) {
        // The size is noted even though the children stay put, so that the next ordinary resize
        // does not count the scaling as well.
        host->setProperty(kLayoutSize, host->size());
        return;
    }
    const QVariant stored = host->property(kLayoutSize);
    const QSize now = host->size();
    // Stored before the children move, so a nested call for the same host sees no difference and
    // stops.
    host->setProperty(kLayoutSize, now);
    // Without an earlier size there is nothing to measure against; the present one becomes the
    // starting point.
    if (!stored.isValid()) return;
    const QSize old = stored.toSize();
    if (old == now) return;
    const int dw = now.width() - old.width();
    const int dh = now.height() - old.height();
    // A copy of the list, as moving a child can run code that adds or removes children.
    const QObjectList children = host->children();
    for (QObject* child : children) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w == nullptr) continue;
        // Children that are not a control's main widget, such as a widget's own inner parts, are
        // left where they are.
        auto it = Registry().find(w);
        if (it == Registry().end()) continue;
        it->second->ApplyParentResize(dw, dh);
    }
}

// Applies the edge locks to a change in the parent's size. If the parent grows by 40, a control
// locked left and right goes from width 100 to 140, one locked only right moves from x 200 to 240,
// and one not locked right stays as it is. Top and bottom work the same way.
void Control::ApplyParentResize(int dw, int dh) {
    if (closed_ || widget_ == nullptr) return;
    QRect g = widget_->geometry();
    if (lockRight_) {
        if (lockLeft_) {
            g.setWidth(std::max(0, g.width() + dw));
        } else {
            g.translate(dw, 0);
        }
    }
    if (lockBottom_) {
        if (lockTop_) {
            g.setHeight(std::max(0, g.height() + dh));
        } else {
            g.translate(0, dh);
        }
    }
    // Going through SetLocalGeometry carries the change on to the controls inside this one.
    if (g != widget_->geometry()) SetLocalGeometry(g);
}

// ------------------------------------------------------------------ state

void Control::setVisible(bool visible) {
    visible_ = visible;
    // Before placing, the wish is only noted, since a widget without a parent would open as a
    // window of its own. PlaceInto applies it.
    if (placed_ && !closed_ && widget_ != nullptr) widget_->setVisible(visible);
}

// What is on screen, not what was asked for: it is false while a widget around this one is hidden,
// even after setVisible(true).
bool Control::IsShown() const { return !closed_ && widget_ != nullptr && widget_->isVisible(); }

void Control::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!closed_ && widget_ != nullptr) widget_->setEnabled(enabled);
}

// Like IsShown, this counts the surroundings: a control inside a disabled one reads false.
bool Control::IsEnabled() const { return !closed_ && widget_ != nullptr && widget_->isEnabled(); }

void Control::SetFocus() {
    if (closed_ || widget_ == nullptr) return;
    widget_->setFocus(Qt::OtherFocusReason);
}

// Focus on an inner widget counts for the control around it, but focus on a control nested in this
// one counts for the nested control alone.
bool Control::HasFocus() const {
    if (closed_ || widget_ == nullptr) return false;
    return RawControlFor(detail::FocusWidgetAround(widget_)) == this;
}

bool Control::AcceptFocus() const { return widget_ != nullptr && widget_->focusPolicy() != Qt::NoFocus; }

void Control::setAcceptFocus(bool accept) {
    if (widget_ != nullptr) widget_->setFocusPolicy(accept ? Qt::StrongFocus : Qt::NoFocus);
}

std::string Control::AccessibleName() const {
    return widget_ != nullptr ? FromQString(widget_->accessibleName()) : std::string();
}

void Control::setAccessibleName(const std::string& name) {
    if (widget_ != nullptr) widget_->setAccessibleName(ToQString(name));
}

std::string Control::AccessibleDescription() const {
    return widget_ != nullptr ? FromQString(widget_->accessibleDescription()) : std::string();
}

void Control::setAccessibleDescription(const std::string& description) {
    if (widget_ != nullptr) widget_->setAccessibleDescription(ToQString(description));
}

void Control::setHelpTag(std::string text) {
    helpTag_ = std::move(text);
    if (widget_ == nullptr) return;
    // Qt reads a tool tip that looks like markup as rich text: the widget is
    // given the escaped form, which shows the help tag as written.
    widget_->setToolTip(helpTag_.empty() ? QString()
                                         : Qt::convertFromPlainText(ToQString(helpTag_), Qt::WhiteSpaceNormal));
}

void Control::setMouseCursor(fw::MouseCursor cursor) {
    cursor_ = cursor;
    if (widget_ == nullptr) return;
    if (cursor == fw::MouseCursor::Standard) {
        // The widget then takes its parent's cursor again, which setting an arrow would prevent.
        widget_->unsetCursor();
    } else {
        widget_->setCursor(QCursor(ShapeOf(cursor)));
    }
}

void Control::ApplyFont() {
    if (widget_ == nullptr) return;
    // Until it is placed, the control that keeps the application's font
    // only notes its properties: PlaceInto sets its font once.
    if (keepsApplicationFont_ && !placed_) return;
    SetWidgetFont();
}

// Builds the font anew from the noted properties each time, so a property that is cleared falls
// back to the base font. An empty family, "System" and "SmallSystem" keep the base family, and
// size 0 keeps the base size.
void Control::SetWidgetFont() {
    QFont font = keepsApplicationFont_ ? QApplication::font() : QFont();
    if (!textFont_.empty() && !EqualsCI(textFont_, "System") && !EqualsCI(textFont_, "SmallSystem")) {
        font.setFamily(ToQString(textFont_));
    }
    if (textSize_ > 0) font.setPointSizeF(textSize_);
    font.setBold(bold_);
    font.setItalic(italic_);
    font.setUnderline(underline_);
    // Marks every property as set on purpose, so Qt fills in none from a parent's font.
    if (keepsApplicationFont_) font.setResolveMask(QFont::AllPropertiesResolved);
    widget_->setFont(font);
}

void Control::setKeepsApplicationFont(bool keeps) {
    if (keeps == keepsApplicationFont_) return;
    keepsApplicationFont_ = keeps;
    ApplyFont();
}

void Control::setTextFont(std::string font) {
    textFont_ = std::move(font);
    ApplyFont();
}
void Control::setTextSize(double points) {
    // Zero and negative sizes are both stored as 0, which SetWidgetFont reads as no size of its
    // own.
    textSize_ = points > 0 ? points : 0;
    ApplyFont();
}
void Control::setBold(bool on) {
    bold_ = on;
    ApplyFont();
}
void Control::setItalic(bool on) {
    italic_ = on;
    ApplyFont();
}
void Control::setUnderline(bool on) {
    underline_ = on;
    ApplyFont();
}

void Control::setTextColor(Color color) {
    textColor_ = color;
    if (widget_ == nullptr) return;
    QPalette palette = widget_->palette();
    if (color == Color::NoColor()) {
        // The fixed colour has overwritten these roles in the widget's palette, so their standard
        // values are fetched from the application's palette for this kind of widget.
        const QPalette standard = QApplication::palette(widget_);
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            palette.setColor(role, standard.color(role));
        }
    } else {
        // Kinds of widget differ in the role they draw their text with, so all three are set.
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            palette.setColor(role, color.ToQColor());
        }
    }
    widget_->setPalette(palette);
}

void Control::setTextRole(QPalette::ColorRole role) {
    // A fixed colour sits in the text roles themselves and would show through the new role, so it
    // is removed first.
    if (textColor_ != Color::NoColor()) setTextColor(Color::NoColor());
    if (widget_ != nullptr) widget_->setForegroundRole(role);
}

void Control::Invalidate() {
    // Only asks for a repaint, which Qt does later and may merge with others; Refresh paints
    // before it returns.
    if (!closed_ && widget_ != nullptr) widget_->update();
}

void Control::Refresh() {
    if (!closed_ && widget_ != nullptr) widget_->repaint();
}

// ------------------------------------------------------------------ drops

void Control::AcceptFileDrop(std::string_view fileType) {
    fileTypes_.emplace_back(fileType);
    // Qt sends drag events only to widgets that accept drops, so HandleDrag would otherwise not be
    // reached.
    if (widget_ != nullptr) widget_->setAcceptDrops(true);
}

void Control::AcceptTextDrop() {
    acceptsText_ = true;
    if (widget_ != nullptr) widget_->setAcceptDrops(true);
}

void Control::AcceptRawDataDrop(std::string_view type) {
    rawTypes_.emplace_back(type);
    if (widget_ != nullptr) widget_->setAcceptDrops(true);
}

void Control::AcceptPictureDrop() {
    acceptsPicture_ = true;
    if (widget_ != nullptr) widget_->setAcceptDrops(true);
}

bool Control::AcceptsDrop(const DragItem& item) const {
    return detail::AcceptsDrop(item, fileTypes_, rawTypes_, acceptsText_, acceptsPicture_);
}

// ------------------------------------------------------------------ menus

void Control::AddMenuHandler(std::string_view itemName, std::function<bool()> handler) {
    menuHandlers_.Add(itemName, std::move(handler));
}

void Control::RemoveMenuHandler(std::string_view itemName) { menuHandlers_.Remove(itemName); }

bool Control::HandleMenuCommand(std::string_view itemName) { return menuHandlers_.Run(itemName); }

void Control::EnableStandardMenuItems(MenuItem&) {}

// ------------------------------------------------------------------ events

void Control::Event_GotFocus() {
    ZarvoRaise(OnGotFocus, *this);
}
void Control::Event_LostFocus() {
    ZarvoRaise(OnLostFocus, *this);
}
void Control::Event_MouseEnter() {
    ZarvoRaise(OnMouseEnter, *this);
}
void Control::Event_MouseExit() {
    ZarvoRaise(OnMouseExit, *this);
}
bool Control::Event_MouseWheel(std::int64_t x, std::int64_t y, std::int64_t deltaX, std::int64_t deltaY) {
    return ZarvoRaise(OnMouseWheel, false, *this, x, y, deltaX, deltaY);
}
void Control::Event_DoubleClick(std::int64_t x, std::int64_t y) {
    ZarvoRaise(OnDoubleClick, *this, x, y);
}
bool Control::Event_ConstructContextualMenu(const std::shared_ptr<MenuItem>& base, std::int64_t x, std::int64_t y) {
    return ZarvoRaise(OnConstructContextualMenu, false, *this, base, x, y);
}
bool Control::Event_ContextualMenuAction(const std::shared_ptr<MenuItem>& item) {
    return ZarvoRaise(OnContextualMenuAction, false, *this, item);
}
bool Control::Event_DragOver(std::int64_t x, std::int64_t y, const std::shared_ptr<DragItem>& item,
                             std::int64_t action) {
    return ZarvoRaise(OnDragOver, false, *this, x, y, item, action);
}

// ------------------------------------------------------------------ Qt events

bool Control::FilterEvent(QObject* watched, QEvent* event) {
    if (closed_ || !placed_ || widget_ == nullptr) return false;
    // Holds the control for the length of the event, so a handler that drops the last other
    // reference does not destroy it here. A control that no shared pointer owns gets no framework
    // events.
    auto self = weak_from_this().lock();
    if (self == nullptr) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu: return HandleMouse(watched, event);
        case QEvent::Enter:
            if (watched == widget_) Raise("MouseEnter", [&] { Event_MouseEnter(); });
            return false;
        case QEvent::Leave:
            if (watched == widget_) Raise("MouseExit", [&] { Event_MouseExit(); });
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return HandleKey(event);
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            if (watched != widget_) return false;
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Opening a menu or switching windows takes the focus only for a while, so neither
            // raises GotFocus or LostFocus.
            if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return false;
            if (event->type() == QEvent::FocusIn) {
                Raise("GotFocus", [&] { Event_GotFocus(); });
            } else {
                Raise("LostFocus", [&] { Event_LostFocus(); });
            }
            return false;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            if (watched != widget_) return false;
            return HandleDrag(event);
        case QEvent::Resize:
            // Catches the resizes that do not come from SetLocalGeometry, such as those made by a
            // layout or by Qt itself.
            if (watched == widget_) HostResized(widget_);
            return false;
        default: return false;
    }
}

bool Control::HandleMouse(QObject* watched, QEvent* event) {
    auto* source = qobject_cast<QWidget*>(watched);
    if (source == nullptr) return false;
    // What to return for an event that no handler took: true stops it here, false lets the widget
    // do its usual work with it.
    const bool swallow = !PassesUnhandledMouse();
    auto toLocal = [&](const QPointF& p) {
        const QPoint q = p.toPoint();
        // Events of inner widgets arrive in their own coordinates, while handlers expect those of
        // the main widget.
        return source == widget_ ? q : source->mapTo(widget_, q);
    };
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(event);
            const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
            if (me->button() != Qt::LeftButton && me->button() != Qt::RightButton) return swallow;
            suppressContextMenu_ = false;
            const QPoint local = toLocal(me->position());
            bool taken = false;
            Raise("MouseDown", [&] { taken = Event_MouseDown(local.x(), local.y()); });
            // The handler closed the control and its widget is on the way out, so the event must
            // not go on to it.
            if (closed_) return true;
            // Qt sends a double click in place of the second press, so MouseDown is raised first
            // and DoubleClick after it.
            if (doubleClick) {
                Raise("DoubleClick", [&] { Event_DoubleClick(local.x(), local.y()); });
                if (closed_) return true;
            }
            if (taken) {
                // Remembered until release: MouseDrag and MouseUp are raised only for a press
                // whose MouseDown handler returned true.
                pressTaken_ = true;
                if (me->button() == Qt::RightButton) suppressContextMenu_ = true;
                return true;
            }
            pressTaken_ = false;
            // The menu is offered only if MouseDown did not take the press, and not on the second
            // press of a double click.
            if (me->button() == Qt::RightButton && !doubleClick) {
                if (RunContextualMenu(local, me->globalPosition().toPoint())) {
                    suppressContextMenu_ = true;
                    return true;
                }
            }
            return swallow;
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(event);
            const QPoint local = toLocal(me->position());
            if (pressTaken_ && me->buttons() != Qt::NoButton) {
                Raise("MouseDrag", [&] { Event_MouseDrag(local.x(), local.y()); });
                return true;
            }
            // Moves with a button held after a press that was not taken raise neither event.
            if (me->buttons() == Qt::NoButton) Raise("MouseMove", [&] { Event_MouseMove(local.x(), local.y()); });
            return swallow;
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (!pressTaken_) return swallow;
            // With several buttons down, the press lasts until the last is up. Letting go of one
            // raises MouseUp, and dragging goes on with the others.
            if (me->buttons() == Qt::NoButton) pressTaken_ = false;
            const QPoint local = toLocal(me->position());
            Raise("MouseUp", [&] { Event_MouseUp(local.x(), local.y()); });
            return true;
        }
        case QEvent::Wheel: {
            auto* we = static_cast<QWheelEvent*>(event);
            const QPoint local = toLocal(we->position());
            // Three lines per notch of 120; remainders carry over.
            const QPoint angle = we->angleDelta();
            // The sign is turned, so turning the wheel away from the user gives negative lines.
            // One notch of 120 gives -3. Two small steps of 30 give nothing at first, then -1 with
            // -20 left over for the next.
            wheelRemainderX_ -= angle.x();
            wheelRemainderY_ -= angle.y();
            const int dx = wheelRemainderX_ / 40;
            const int dy = wheelRemainderY_ / 40;
            wheelRemainderX_ -= dx * 40;
            wheelRemainderY_ -= dy * 40;
            if (dx == 0 && dy == 0) return swallow;
            bool taken = false;
            Raise("MouseWheel", [&] { taken = Event_MouseWheel(local.x(), local.y(), dx, dy); });
            return taken || swallow;
        }
        case QEvent::ContextMenu: {
            auto* ce = static_cast<QContextMenuEvent*>(event);
            // The right press was already dealt with, by MouseDown or by a menu, so the request Qt
            // sends for the same click is dropped once.
            if (suppressContextMenu_) {
                suppressContextMenu_ = false;
                return true;
            }
            // A mouse's contextual click has been offered at its press.
            if (ce->reason() == QContextMenuEvent::Mouse) return swallow;
            return RunKeyboardMenu(toLocal(ce->pos())) || swallow;
        }
        default: return false;
    }
}

bool Control::RunContextualMenu(const QPoint& local, const QPoint& global) {
    auto base = MenuItem::Create();
    bool built = false;
    Raise("ConstructContextualMenu", [&] { built = Event_ConstructContextualMenu(base, local.x(), local.y()); });
    // A false answer means there is no menu, and the caller goes on with the click. A true answer
    // uses up the click, even if the menu was left empty and nothing is shown.
    if (!built || closed_) return built;
    if (base->Count() == 0) return true;
    std::shared_ptr<MenuItem> chosen;
    Raise("ConstructContextualMenu", [&] { chosen = base->PopUp(Point(global.x(), global.y())); });
    // The control may have been closed while the menu was open, so closed_ is checked again.
    if (chosen != nullptr && !closed_) {
        Raise("ContextualMenuAction", [&] {
            // The chosen item's own action comes first; the control's event is raised only if that
            // returns false.
            if (!chosen->Event_Action()) Event_ContextualMenuAction(chosen);
        });
    }
    return true;
}

// Opens the menu at the area the control names for the keyboard, or at the given point if it names
// none.
bool Control::RunKeyboardMenu(const QPoint& qtPoint) {
    std::optional<Rect> area;
    Raise("ConstructContextualMenu", [&] { area = KeyboardArea(); });
    if (closed_ || widget_ == nullptr) return true;
    if (!area) return RunContextualMenu(qtPoint, widget_->mapToGlobal(qtPoint));
    // The limits leave room for the additions below: the largest edge plus the largest size is
    // about three quarters of INT_MAX.
    const QRect r(static_cast<int>(std::clamp<std::int64_t>(area->Left, INT_MIN / 2, INT_MAX / 2)),
                  static_cast<int>(std::clamp<std::int64_t>(area->Top, INT_MIN / 2, INT_MAX / 2)),
                  static_cast<int>(std::clamp<std::int64_t>(area->Width, 1, INT_MAX / 4)),
                  static_cast<int>(std::clamp<std::int64_t>(area->Height, 1, INT_MAX / 4)));
    // Below the area, from its left edge (kept on the widget), so the row stays in sight.
    const QPoint below(std::clamp(r.left(), 0, std::max(widget_->width() - 1, 0)),
                       std::clamp(r.top() + r.height(), 0, std::max(widget_->height() - 1, 0)));
    // The handler is given the middle of the area, while the menu opens beneath it. For an area at
    // 0, 40 of size 200 by 20 in a widget 300 high, the handler gets 99, 49 and the menu opens at
    // 0, 60.
    return RunContextualMenu(r.center(), widget_->mapToGlobal(below));
}

bool Control::HandleKey(QEvent* event) {
    auto* ke = static_cast<QKeyEvent*>(event);
    Control* focused = RawControlFor(detail::FocusWidgetAround(widget_));
    // Shift+F10 asks for the focused control's menu, as the menu key does;
    // a control without one leaves the key to the window.
    if (focused == this && event->type() == QEvent::KeyPress && ke->key() == Qt::Key_F10 &&
        (ke->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier && RunKeyboardMenu(widget_->rect().center())) {
        return true;
    }
    if (focused != this) {
        // A key for another control, or one that its control did not take
        // and that Qt now passes to the widgets around it.
        if (focused != nullptr) return false;
        // No control has the focus here. If some other widget in the window has it, the key is
        // left to that widget; otherwise this control passes the key on to the window's routing.
        QWidget* top = widget_->window();
        if (top != nullptr && top->focusWidget() != nullptr) return false;
    }
    if (event->type() == QEvent::KeyPress) return Window::RouteKeyPress(widget_, *ke);
    return Window::RouteKeyRelease(widget_, *ke);
}

bool Control::HandleDrag(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* de = static_cast<QDragEnterEvent*>(event);
            auto item = DragItem::FromMimeData(de->mimeData());
            // The drag is not remembered, so the later moves and the leave are left to Qt too.
            if (!AcceptsDrop(*item)) return false;
            const std::int64_t action = DragItem::ActionFromQt(de->proposedAction(), de->modifiers());
            currentDrag_ = item;
            bool refused = false;
            Raise("DragEnter", [&] { refused = Event_DragEnter(item, action); });
            if (refused || closed_) {
                // After a refusal the moves that follow find no drag and raise no DragOver.
                currentDrag_.reset();
                de->ignore();
            } else {
                de->acceptProposedAction();
            }
            return true;
        }
        case QEvent::DragMove: {
            if (currentDrag_ == nullptr) return false;
            auto* de = static_cast<QDragMoveEvent*>(event);
            auto item = currentDrag_;
            item->FirstItem();
            const std::int64_t action = DragItem::ActionFromQt(de->proposedAction(), de->modifiers());
            const QPoint p = de->position().toPoint();
            bool refused = false;
            Raise("DragOver", [&] { refused = Event_DragOver(p.x(), p.y(), item, action); });
            // Unlike a refusal on entering, this one holds for the present position only: the drag
            // is kept, and the next move asks again.
            if (refused) {
                de->ignore();
            } else {
                de->acceptProposedAction();
            }
            return true;
        }
        case QEvent::DragLeave: {
            if (currentDrag_ == nullptr) return false;
            // Taken out of the field before the handler runs, so the control no longer counts as
            // under a drag by then.
            auto item = std::move(currentDrag_);
            currentDrag_.reset();
            item->FirstItem();
            Raise("DragExit", [&] { Event_DragExit(item, DragItem::ActionDefault); });
            return true;
        }
        case QEvent::Drop: {
            const auto drop = DragItem::TakeDrop(currentDrag_, *static_cast<QDropEvent*>(event));
            if (drop.item == nullptr) return false;
            Raise("DropObject", [&] { Event_DropObject(drop.item, drop.action); });
            return true;
        }
        default: return false;
    }
}

namespace detail {

// Brings framework coordinates into Qt's int with room to spare: a left edge and a width of 2^30
// each end at 2^31 - 1, the largest int.
int ClampInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, -(std::int64_t{1} << 30), std::int64_t{1} << 30));
}

}  // namespace detail

}  // namespace fw
