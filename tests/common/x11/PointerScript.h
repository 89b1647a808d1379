#pragma once
// The X pointer driven for Qt windows of the test's own program, each step
// waiting until Qt has seen it: a move, a press, and a whole drag run while
// the program's drag loop runs.

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDragMoveEvent>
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

// The screen position of the latest pointer event of `type` that Qt handed
// to a widget or window of this program while the watch lives.
class PointerEventWatch : public QObject {
public:
    explicit PointerEventWatch(QEvent::Type type) : type_(type) { qApp->installEventFilter(this); }
    ~PointerEventWatch() override { qApp->removeEventFilter(this); }
    const std::optional<QPoint>& Last() const { return last_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != type_) return false;
        if (auto* pointer = dynamic_cast<QSinglePointEvent*>(event)) last_ = pointer->globalPosition().toPoint();
        return false;
    }

private:
    QEvent::Type type_;
    std::optional<QPoint> last_;
};

// The answers the windows of this program gave to the drag's moves while
// the watch lives: where the latest move was, on the screen, and whether the
// window took the drop there. A drag inside this program holds a window's
// answer as soon as the window has given it, until its next move: a release
// then drops when the answer was yes and cancels the drag when it was no.
class DragAnswerWatch : public QObject {
public:
    struct Answer {
        QPoint at;
        bool accepted = false;
    };

    DragAnswerWatch() { qApp->installEventFilter(this); }
    ~DragAnswerWatch() override { qApp->removeEventFilter(this); }
    DragAnswerWatch(const DragAnswerWatch&) = delete;
    DragAnswerWatch& operator=(const DragAnswerWatch&) = delete;

    const std::optional<Answer>& Last() const { return last_; }
    // How many answers have been given.
    int Count() const { return count_; }

protected:
    // The window's answer is known only once the move has been delivered:
    // the watch delivers it itself (through the window's own filters and
    // widgets, as Qt would) and reads the answer after.
    bool eventFilter(QObject* receiver, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(receiver);
        if (delivering_ || window == nullptr || event->type() != QEvent::DragMove) return false;
        delivering_ = true;
        QCoreApplication::sendEvent(window, event);
        delivering_ = false;
        auto* move = static_cast<QDragMoveEvent*>(event);
        last_ = Answer{window->mapToGlobal(move->position().toPoint()), move->isAccepted()};
        ++count_;
        return true;
    }

private:
    bool delivering_ = false;
    std::optional<Answer> last_;
    int count_ = 0;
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
// life: from `from` towards `to` in steps, then over `to` until `onHover()`
// holds and, after that, the target has taken the drop at the pointer's
// latest place; then the release there, which drops. When that never comes,
// or the loop still runs long after the release, Escape and another release
// end it: no hang. At the end the button is up.
class DragAlong {
public:
    DragAlong(xtest::XPointer& pointer, QPoint from, QPoint to, std::function<bool()> onHover = {})
        : pointer_(pointer), from_(from), to_(to), onHover_(std::move(onHover)) {
        if (!onHover_) hoverFrom_ = 0;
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

    // Whether the button came up over `to` with the drop taken there.
    bool Released() const { return released_; }

private:
    static constexpr int kMoves = 12;
    static constexpr int kGiveUp = kMoves + 100;

    void Step() {
        ++step_;
        if (step_ <= kMoves) {
            MoveTo(QPoint(from_.x() + (to_.x() - from_.x()) * step_ / kMoves,
                          from_.y() + (to_.y() - from_.y()) * step_ / kMoves));
        } else if (!released_ && step_ < kGiveUp) {
            if (onHover_ && !onHover_()) {
                hoverFrom_.reset();
            } else if (!hoverFrom_) {
                // Only an answer to a move made while it holds counts.
                hoverFrom_ = answers_.Count();
            } else if (const auto& answer = answers_.Last();
                       answers_.Count() > *hoverFrom_ && answer->at == at_ && answer->accepted) {
                pointer_.Button(false);
                released_ = true;
                return;
            }
            // A pixel to and fro, so the target answers again.
            MoveTo(at_ == to_ ? to_ + QPoint(1, 0) : to_);
        } else if (step_ == kGiveUp) {
            pointer_.Escape();
            pointer_.Button(false);
        }
    }

    void MoveTo(QPoint at) {
        at_ = at;
        pointer_.MoveTo(at.x(), at.y());
    }

    xtest::XPointer& pointer_;
    QPoint from_, to_;
    QPoint at_ = from_;
    std::function<bool()> onHover_;
    // The count of answers when `onHover()` was last seen to start holding.
    std::optional<int> hoverFrom_;
    DragAnswerWatch answers_;
    QTimer steps_;
    int step_ = 0;
    bool released_ = false;
};

}  // namespace testing_support
