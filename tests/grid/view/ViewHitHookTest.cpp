// Who receives a pointer event over the grid: presses over a live cell
// container go to its control, wheel events over it to the grid, presses
// during drags or on a scroll bar to the grid.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "ViewInputTesting.h"
#include "canvas/ZarvoScrollerClass.h"
#include "grid/view/CellContainer.h"
#include "grid/view/GridHitHook.h"
#include "grid/view/GridSelection.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"
#include "platform/widgets/TextField.h"

using input_testing::GridCell;
using ZarvoDataView::CellContainer;

namespace {

// Counts the mouse events a widget receives.
class Counter : public QObject {
public:
    std::vector<QEvent::Type> seen;
    // Returning false lets the event go on to the widget, so counting doesn't alter what the tests
    // observe.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel: seen.push_back(e->type()); break;
        default: break;
        }
        return false;
    }
};

using input_testing::FieldCell;

// Member order matters: the virtual clock exists before the view is opened and outlives it, and
// the counters are destroyed before the widgets they watch.
struct Fixture {
    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<input_testing::GridView> v = input_testing::OpenInputView(400, 300);
    std::shared_ptr<FieldCell> cell = FieldCell::Make(80, 40, "HookFieldCell");
    Counter onField, onView;

    // The container is put into the grid before the filters are installed, so events during that
    // set-up are not counted.
    Fixture() {
        input_testing::GridWithContainer(*v, cell);
        cell->field->NativeWidget()->installEventFilter(&onField);
        v->NativeWidget()->installEventFilter(&onView);
    }
    QWidget* view() const { return v->NativeWidget(); }
    QWidget* field() const { return cell->field->NativeWidget(); }
    // Sends the event synchronously, so the counters can be checked straight after the call. A
    // release reports no button as held, since Qt's held buttons describe the state after the
    // event; presses and moves report the given button.
    void Mouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button) {
        const QPointF global = to->mapToGlobal(QPointF(at));
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, QPointF(at), to->window()->mapFromGlobal(global), global, button, held, Qt::NoModifier);
        QApplication::sendEvent(to, &e);
    }
    // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user.
    void Wheel(QWidget* to, QPoint at) {
        const QPointF global = to->mapToGlobal(QPointF(at));
        QWheelEvent e(QPointF(at), global, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(to, &e);
    }
};

// Cell (2, 1): x 200 ... 400 (the last column reaches the view's edge),
// y 60 ... 80; the field covers x 200 ... 240.
const QPoint kOnField(210, 70);
// The same cell as kOnField, but x 300 lies past the field's right end at 240, so only the
// container is there.
const QPoint kBesideField(300, 70);

TEST(ViewHitHook, ALeftPressOverAContainerGoesToItsControlWithTheFocus) {
    Fixture f;
    // The press is sent to the view, not the field; reaching the field is the hook's doing. It
    // also places the container on cell (2, 1), whose Row is -1 until then.
    f.Mouse(f.view(), QEvent::MouseButtonPress, kOnField, Qt::LeftButton);
    EXPECT_EQ(f.cell->Row, 2);
    EXPECT_EQ(f.cell->Column, 1);
    EXPECT_TRUE(f.cell->Visible());
    EXPECT_EQ(f.onField.seen, (std::vector<QEvent::Type>{QEvent::MouseButtonPress}));
    // The window's focusWidget is asked because hasFocus would also need the window to be active,
    // which a test run can't count on.
    EXPECT_EQ(f.field()->window()->focusWidget(), f.field());
    // The press's drags and release follow it, though they reach the grid.
    f.Mouse(f.view(), QEvent::MouseMove, kOnField + QPoint(3, 0), Qt::LeftButton);
    f.Mouse(f.view(), QEvent::MouseButtonRelease, kOnField + QPoint(3, 0), Qt::LeftButton);
    EXPECT_EQ(f.onField.seen, (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseMove,
                                                         QEvent::MouseButtonRelease}));
    // A later move without a button takes its own way.
    f.onField.seen.clear();
    // The release has ended the redirection, so this move, with no button held, must not reach the
    // field.
    f.Mouse(f.view(), QEvent::MouseMove, QPoint(20, 200), Qt::NoButton);
    EXPECT_TRUE(f.onField.seen.empty());
}

TEST(ViewHitHook, ARightPressGivesTheControlTheEventButNotTheFocus) {
    Fixture f;
    f.Mouse(f.view(), QEvent::MouseButtonPress, kOnField, Qt::RightButton);
    EXPECT_EQ(f.onField.seen, (std::vector<QEvent::Type>{QEvent::MouseButtonPress}));
    EXPECT_NE(f.field()->window()->focusWidget(), f.field());
}

TEST(ViewHitHook, APressWhereTheContainerHasNoControlGoesToTheContainer) {
    Fixture f;
    Counter onContainer;
    f.cell->NativeWidget()->installEventFilter(&onContainer);
    f.Mouse(f.view(), QEvent::MouseButtonPress, kBesideField, Qt::LeftButton);
    // The container is still moved to the pressed row, even though no control lies under the
    // pointer.
    EXPECT_EQ(f.cell->Row, 2);
    EXPECT_TRUE(f.onField.seen.empty());
    EXPECT_EQ(onContainer.seen, (std::vector<QEvent::Type>{QEvent::MouseButtonPress}));
    EXPECT_NE(f.field()->window()->focusWidget(), f.field());
}

TEST(ViewHitHook, PressesGoToTheGridWhereNoContainerLiesOrWhileDragging) {
    struct Case {
        const char* what;
        QPoint at;
        bool dragging;
    };
    // The third case uses the point that other tests see redirected to the field, so only the drag
    // cell set below can keep it with the grid.
    const Case cases[] = {
        {"a cell without a container", QPoint(60, 70), false},
        {"the heading", QPoint(160, 10), false},
        {"a drag under way", kOnField, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        if (c.dragging) SelectionOf(*f.v).SetDragCell(GridCell{0, 0});
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(c.at), f.view()->mapToGlobal(QPointF(c.at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // Route is called directly to see its answer: false leaves the event to the grid.
        EXPECT_FALSE(HitHookOf(*f.v).Route(f.view(), &e));
        EXPECT_TRUE(f.onField.seen.empty());
        // Row is still -1, so a press that stays with the grid doesn't place the container either.
        EXPECT_EQ(f.cell->Row, -1);
        // Its release stays with the grid too.
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(c.at), f.view()->mapToGlobal(QPointF(c.at)),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        EXPECT_FALSE(HitHookOf(*f.v).Route(f.view(), &up));
    }
}

TEST(ViewHitHook, APressOnADraggedScrollBarGoesToTheGridEvenOverAContainer) {
    Fixture f;
    // A missing scroll bar must stop the test here, because the next line dereferences it.
    ASSERT_TRUE(f.v->ScrollV);
    // The flag alone stands for the drag; the pointer is over the field, not over the bar, and
    // would otherwise be redirected.
    f.v->ScrollV->Dragging = true;
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(kOnField), f.view()->mapToGlobal(QPointF(kOnField)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(HitHookOf(*f.v).Route(f.view(), &e));
    EXPECT_EQ(f.cell->Row, -1);
    f.v->ScrollV->Dragging = false;
}

TEST(ViewHitHook, AWheelOverAContainerReachesTheGrid) {
    Fixture f;
    // A full click first brings the container to the cell, so that the wheel below is sent to a
    // field that is live in the grid.
    f.Mouse(f.view(), QEvent::MouseButtonPress, kOnField, Qt::LeftButton);
    f.Mouse(f.view(), QEvent::MouseButtonRelease, kOnField, Qt::LeftButton);
    int wheels = 0;
    f.v->MouseWheel = [&](std::int64_t, std::int64_t, std::int64_t, std::int64_t) {
        ++wheels;
        return true;
    };
    // The click was recorded too, so both counters are emptied to leave only the wheel.
    f.onView.seen.clear();
    f.onField.seen.clear();
    // The wheel is addressed to the field, yet the field's own filter sees nothing: it is diverted
    // before delivery. The view gets it exactly once, and the handler's count of 1 shows that it
    // isn't handled twice.
    f.Wheel(f.field(), QPoint(5, 5));
    EXPECT_EQ(f.onView.seen, (std::vector<QEvent::Type>{QEvent::Wheel}));
    EXPECT_TRUE(f.onField.seen.empty());
    EXPECT_EQ(wheels, 1);
}

}  // namespace
