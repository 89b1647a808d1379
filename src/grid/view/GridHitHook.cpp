// The hit hook's routing of pointer events (GridHitHook.h).

#include "grid/view/GridHitHook.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QWidget>

#include <exception>

#include "grid/view/CellContainer.h"
#include "platform/core/Errors.h"

namespace ZarvoDataView::Internal {

namespace {

// Sends pointer events over the grid to whoever should handle them, by handing on a copy whose
// local position is mapped to the receiver. eventFilter passes each event of a hooked widget to
// Route, which returns false to leave it to Qt and true once a copy was delivered elsewhere. A
// press asks PressTarget for its receiver and remembers it in grab_, so later moves and the
// release follow it. forwarding_ marks a copy under way, since the receiver may carry this same
// filter. Install and HookContainer must have run on a widget before its events get here.
QPointF Map(const QWidget* from, const QWidget* to, QPointF p) {
    if (from == to) return p;
    return to->mapFromGlobal(from->mapToGlobal(p));
}

}  // namespace

// Nothing may be thrown into Qt's event delivery, so an error is reported and the event takes Qt's
// way.
bool GridHitHook::eventFilter(QObject* watched, QEvent* event) {
    try {
        return Route(watched, event);
    } catch (...) {
        fw::ReportError(std::current_exception(), host_.HitHookErrorLocation());
        return false;
    }
}

void GridHitHook::Install() {
    if (QWidget* own = host_.HitHookViewWidget()) own->installEventFilter(this);
}

void GridHitHook::HookContainer(CellContainer& container) {
    QWidget* root = container.NativeWidget();
    if (root == nullptr) return;
    root->installEventFilter(this);
    // findChildren goes through all depths but finds just the widgets present now; a child added
    // later is filtered after the next call.
    for (QWidget* child : root->findChildren<QWidget*>()) child->installEventFilter(this);
}

QWidget* GridHitHook::PressTarget(std::int64_t x, std::int64_t y, bool leftPress) {
    QWidget* own = host_.HitHookViewWidget();
    if (host_.HitHookGridTakesPress(x, y)) return own;
    const GridHitHookHost::ContainerRef container = host_.HitHookPlaceContainer(x, y);
    if (!container || container->NativeWidget() == nullptr) return own;
    container->setVisible(true);
    QWidget* root = container->NativeWidget();
    const QPoint local = Map(own, root, QPointF(static_cast<double>(x), static_cast<double>(y))).toPoint();
    QWidget* found = root->childAt(local);
    if (found == nullptr) return root;
    // Only a child control gets the focus here; a press on the container's bare root leaves it
    // alone.
    if (leftPress) found->setFocus(Qt::MouseFocusReason);
    return found;
}

bool GridHitHook::Route(QObject* watched, QEvent* event) {
    if (forwarding_ || !host_.HitHookViewLive()) return false;
    QWidget* own = host_.HitHookViewWidget();
    auto* widget = qobject_cast<QWidget*>(watched);
    if (own == nullptr || widget == nullptr) return false;

    // Hands `copy` to `target` without looking at it again.
    const auto forward = [this](QWidget* target, QEvent& copy) {
        // sendEvent runs the receiver's filters before it returns, so the flag must be up first;
        // Reset lowers it even when a handler throws.
        forwarding_ = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{forwarding_};
        QApplication::sendEvent(target, &copy);
    };

    switch (event->type()) {
    case QEvent::Wheel: {
        if (widget == own) return false;
        const auto* we = static_cast<QWheelEvent*>(event);
        QWheelEvent copy(Map(widget, own, we->position()), we->globalPosition(), we->pixelDelta(), we->angleDelta(),
                         we->buttons(), we->modifiers(), we->phase(), we->inverted(), we->source(),
                         we->pointingDevice());
        forward(own, copy);
        return true;
    }
    case QEvent::NativeGesture: {
        if (widget == own) return false;
        const auto* ge = static_cast<QNativeGestureEvent*>(event);
        const QPointF local = Map(widget, own, ge->position());
        QNativeGestureEvent copy(ge->gestureType(), ge->pointingDevice(), ge->fingerCount(), local,
                                 own->window()->mapFromGlobal(ge->globalPosition()), ge->globalPosition(),
                                 ge->value(), ge->delta());
        forward(own, copy);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        const auto* me = static_cast<QMouseEvent*>(event);
        const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
        QWidget* target = nullptr;
        if (press) {
            const QPointF inView = Map(widget, own, me->position());
            // Coordinates are cut to whole pixels: (12.7, 30.2) asks for (12, 30). A double click
            // is routed like a press but passes false for leftPress, so it moves no focus.
            target = PressTarget(static_cast<std::int64_t>(inView.x()), static_cast<std::int64_t>(inView.y()),
                                   event->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton);
            grab_ = target;
        } else {
            // Moves without a gesture, and gestures of widgets the hook did
            // not route, take Qt's way.
            if (!grab_) return false;
            // No button is held, so the gesture ended without its release passing here; the old
            // grab must not catch plain hovering.
            if (event->type() == QEvent::MouseMove && me->buttons() == Qt::NoButton) {
                grab_.clear();
                return false;
            }
            target = grab_;
            // With two buttons down, releasing one keeps the grab for the other. target was read
            // first, so the last release is still delivered.
            if (event->type() == QEvent::MouseButtonRelease && me->buttons() == Qt::NoButton) grab_.clear();
        }
        // The event is already where it belongs, so Qt delivers it; sending a copy too would make
        // the widget handle it twice.
        if (target == nullptr || target == widget) return false;
        QMouseEvent copy(event->type(), Map(widget, target, me->position()),
                         target->window()->mapFromGlobal(me->globalPosition()), me->globalPosition(), me->button(),
                         me->buttons(), me->modifiers(), me->pointingDevice());
        forward(target, copy);
        return true;
    }
    default: return false;
    }
}

}  // namespace ZarvoDataView::Internal
