// Who receives a pointer event over the grid: the grid itself, or the
// control of a live cell container laid over the cell under the pointer.
//
// An event filter on the view's widget (installed after the canvas's own, so
// it sees each event first) and on the widgets of the live containers:
//  - a press (or double click) asks the containers to be laid out for the
//    point; over a placed container it goes to the container's control under
//    the point (the container itself where none is), and a left press gives
//    that control the keyboard focus. A press on a drawn scroll bar's band,
//    while a bar's knob is dragged or while rows or cells are dragged goes to
//    the grid, even over a container;
//  - the moves with a button held and the release of a press go where the
//    press went, as the press's grab;
//  - wheel and native gesture events over a container go to the grid, which
//    scrolls and zooms;
//  - everything else takes Qt's way.

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QWidget>

#include "canvas/ZarvoScrollerClass.h"
#include "grid/view/CellContainer.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridSelection.h"
#include "platform/core/Errors.h"

namespace ZarvoDataView::Internal {

namespace {

class HitHook final : public QObject {
public:
    explicit HitHook(DataViewInternalsPrivate& view) : view_(view) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        try {
            return view_.HitHookFilter(watched, event);
        } catch (...) {
            fw::ReportError(std::current_exception(), view_.q->EventLocation("HitTest"));
            return false;
        }
    }

private:
    DataViewInternalsPrivate& view_;
};

QPointF Map(const QWidget* from, const QWidget* to, QPointF p) {
    if (from == to) return p;
    return to->mapFromGlobal(from->mapToGlobal(p));
}

}  // namespace

// Installs the hook on the view's widget (from the constructor; it runs
// before the canvas's own handling of the widget's events) and on the
// widgets of each live container as it is laid over a cell.
void DataViewInternalsPrivate::InstallHitHook() {
    if (!hitHook_) hitHook_ = std::make_unique<HitHook>(*this);
    if (QWidget* own = q->NativeWidget()) own->installEventFilter(hitHook_.get());
}

void DataViewInternalsPrivate::HookContainerWidgets(CellContainer& container) {
    if (!hitHook_) return;
    QWidget* root = container.NativeWidget();
    if (root == nullptr) return;
    // Installing again only moves the filter to the front.
    root->installEventFilter(hitHook_.get());
    for (QWidget* child : root->findChildren<QWidget*>()) child->installEventFilter(hitHook_.get());
}

// The widget a press at a view point belongs to: the view's own, or the
// control of the live container placed over the cell there.
QWidget* DataViewInternalsPrivate::HitHookTarget(std::int64_t x, std::int64_t y, bool leftPress) {
    QWidget* own = q->NativeWidget();
    if (!q->UseNativeScrollers()) {
        for (ZarvoScrollerClass* bar : {q->ScrollH.get(), q->ScrollV.get()})
            if (bar != nullptr && bar->Dragging) return own;
        for (ZarvoScrollerClass* bar : {q->ScrollH.get(), q->ScrollV.get()})
            if (bar != nullptr && bar->MouseMove(x, y)) return own;
    }
    if (selection_->DragCell()) return own;
    const ContainerRef container = AdjustContainers(x, y, false, false);
    if (!container || container->NativeWidget() == nullptr) return own;
    container->setVisible(true);
    QWidget* root = container->NativeWidget();
    const QPoint local = Map(own, root, QPointF(static_cast<double>(x), static_cast<double>(y))).toPoint();
    QWidget* found = root->childAt(local);
    if (found == nullptr) return root;
    if (leftPress) found->setFocus(Qt::MouseFocusReason);
    return found;
}

// Routes a pointer event: wheel and gesture events over a container go
// to the view; a press over a placed container goes to the control of
// the container under the point (a left press gives it the focus); the
// drags and the release of a press follow it there; everything else
// goes to the view. True when the event was handed elsewhere.
bool DataViewInternalsPrivate::HitHookFilter(QObject* watched, QEvent* event) {
    if (hitHookForwarding_ || !q->isOpen || q->IsClosed()) return false;
    QWidget* own = q->NativeWidget();
    auto* widget = qobject_cast<QWidget*>(watched);
    if (own == nullptr || widget == nullptr) return false;

    // Hands `copy` to `target` without looking at it again.
    const auto forward = [this](QWidget* target, QEvent& copy) {
        hitHookForwarding_ = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{hitHookForwarding_};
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
            target = HitHookTarget(static_cast<std::int64_t>(inView.x()), static_cast<std::int64_t>(inView.y()),
                                   event->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton);
            hitHookGrab_ = target;
        } else {
            // Moves without a gesture, and gestures of widgets the hook did
            // not route, take Qt's way.
            if (!hitHookGrab_) return false;
            if (event->type() == QEvent::MouseMove && me->buttons() == Qt::NoButton) {
                hitHookGrab_.clear();
                return false;
            }
            target = hitHookGrab_;
            if (event->type() == QEvent::MouseButtonRelease && me->buttons() == Qt::NoButton) hitHookGrab_.clear();
        }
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
