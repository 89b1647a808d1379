#pragma once
// The X pointer driven for Qt windows of the test's own program, each step
// waiting until Qt has seen it: a move, a press, and a whole drag run while
// the program's drag loop runs.

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <optional>
#include <utility>

#include "common/EventLoop.h"
#include "common/x11/XPointer.h"

namespace testing_support {

// Where an event of a window or widget of this program happened, on the screen.
inline std::optional<QPoint> ScreenPosition(QObject* receiver, QPoint local) {
    if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget->mapToGlobal(local);
    if (auto* window = qobject_cast<QWindow*>(receiver)) return window->mapToGlobal(local);
    return std::nullopt;
}

// The screen position of the latest pointer event of `type` that Qt handed
// to a widget or window of this program while the watch lives.
class PointerEventWatch : public QObject {
public:
    explicit PointerEventWatch(QEvent::Type type) : type_(type) { qApp->installEventFilter(this); }
    ~PointerEventWatch() override { qApp->removeEventFilter(this); }
    const std::optional<QPoint>& Last() const { return last_; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != type_) return false;
        if (type_ == QEvent::DragMove) {
            if (auto at = ScreenPosition(receiver, static_cast<QDragMoveEvent*>(event)->position().toPoint())) last_ = at;
        } else if (auto* pointer = dynamic_cast<QSinglePointEvent*>(event)) {
            last_ = pointer->globalPosition().toPoint();
        }
        return false;
    }

private:
    QEvent::Type type_;
    std::optional<QPoint> last_;
};

// Moves the pointer to `to` (over a window of this program) and waits until
// Qt has seen it there.
inline bool MovePointer(xtest::XPointer& pointer, QPoint to) {
    if (QCursor::pos() == to) return true;
    PointerEventWatch moves(QEvent::MouseMove);
    pointer.MoveTo(to.x(), to.y());
    return WaitFor([&] { return moves.Last() == to; });
}

// The left button down at `at`, once Qt has seen the pointer arrive; true
// when Qt has seen the press.
inline bool PressAt(xtest::XPointer& pointer, QPoint at) {
    if (!MovePointer(pointer, at)) return false;
    pointer.Button(true);
    return WaitFor([] { return (QApplication::mouseButtons() & Qt::LeftButton) != 0; });
}

// A drag with the button already down, scripted while the caller runs the
// system's drag loop (the grid's drag, DragItem::Drag) during this object's
// life: from `from` towards `to` in steps, then over `to` until the drag's
// move there has reached its target and `onHover()` holds, and the release
// there. When that never comes, or the loop still runs long after the
// release, Escape and another release end it: no hang. At the end the
// button is up.
class DragAlong {
public:
    DragAlong(xtest::XPointer& pointer, QPoint from, QPoint to, std::function<bool()> onHover = {})
        : pointer_(pointer), from_(from), to_(to), onHover_(std::move(onHover)) {
        steps_.setInterval(40);
        QObject::connect(&steps_, &QTimer::timeout, [this] { Step(); });
        steps_.start();
    }
    ~DragAlong() {
        steps_.stop();
        pointer_.Button(false);
        WaitFor([] { return QApplication::mouseButtons() == Qt::NoButton; }, 2000);
    }
    DragAlong(const DragAlong&) = delete;
    DragAlong& operator=(const DragAlong&) = delete;

    // Whether the button came up over `to` with the drag heard there.
    bool Released() const { return released_; }

private:
    static constexpr int kMoves = 12;
    static constexpr int kGiveUp = kMoves + 100;

    void Step() {
        ++step_;
        if (step_ <= kMoves) {
            pointer_.MoveTo(from_.x() + (to_.x() - from_.x()) * step_ / kMoves,
                            from_.y() + (to_.y() - from_.y()) * step_ / kMoves);
        } else if (!released_ && step_ < kGiveUp) {
            if (over_.Last() == at_ && (!onHover_ || onHover_())) {
                // Released at the next step when it still holds: the target's
                // answer has reached the drag loop by then.
                if (heard_) {
                    pointer_.Button(false);
                    released_ = true;
                }
                heard_ = true;
            } else {
                heard_ = false;
                // A pixel to and fro, so the target keeps hearing the drag.
                at_ = at_ == to_ ? to_ + QPoint(1, 0) : to_;
                pointer_.MoveTo(at_.x(), at_.y());
            }
        } else if (step_ == kGiveUp) {
            pointer_.Escape();
            pointer_.Button(false);
        }
    }

    xtest::XPointer& pointer_;
    QPoint from_, to_;
    QPoint at_ = to_;
    std::function<bool()> onHover_;
    PointerEventWatch over_{QEvent::DragMove};
    QTimer steps_;
    int step_ = 0;
    bool heard_ = false;
    bool released_ = false;
};

}  // namespace testing_support
