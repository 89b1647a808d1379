#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QWheelEvent>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/AccessibleTree.h"
#include "common/FrameworkTesting.h"
#include "platform/widgets/Canvas.h"
#include "platform/draw/Graphics.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/Menu.h"
#include "platform/core/Timer.h"
#include "platform/widgets/Window.h"

namespace {

using testing_support::FrameworkTest;

// A canvas that records its events.
class RecordingCanvas : public fw::Canvas {
public:
    std::vector<std::string> log;
    bool takePress = true;
    bool buildMenu = true;

    bool Event_MouseDown(std::int64_t x, std::int64_t y) override {
        log.push_back("down " + Point(x, y) + (fw::Pointer::ButtonDown() ? " button" : " up"));
        return takePress;
    }
    void Event_MouseDrag(std::int64_t x, std::int64_t y) override { log.push_back("drag " + Point(x, y)); }
    void Event_MouseUp(std::int64_t x, std::int64_t y) override {
        log.push_back("up " + Point(x, y) + (fw::Pointer::ButtonDown() ? " button" : " up"));
    }
    void Event_MouseMove(std::int64_t x, std::int64_t y) override { log.push_back("move " + Point(x, y)); }
    void Event_DoubleClick(std::int64_t x, std::int64_t y) override { log.push_back("double " + Point(x, y)); }
    void Event_MouseEnter() override { log.push_back("enter"); }
    void Event_MouseExit() override { log.push_back("exit"); }
    bool Event_MouseWheel(std::int64_t, std::int64_t, std::int64_t dx, std::int64_t dy) override {
        log.push_back("wheel " + Point(dx, dy));
        return true;
    }
    bool Event_KeyDown(const std::string& key) override {
        keys.push_back(key);
        return true;
    }
    bool Event_ConstructContextualMenu(const std::shared_ptr<fw::MenuItem>& base, std::int64_t x,
                                       std::int64_t y) override {
        log.push_back("menu " + Point(x, y));
        if (!buildMenu) return false;
        base->AddItem("One");
        base->AddItem("Two", "second");
        return true;
    }
    bool Event_ContextualMenuAction(const std::shared_ptr<fw::MenuItem>& item) override {
        log.push_back("chose " + item->Text() + " " + item->Tag().AsString());
        return true;
    }
    void Event_Paint(fw::Graphics& g, const std::vector<fw::Rect>& areas) override {
        ++paints;
        paintedAreas = areas;
        g.SetForeColor(fw::Color::RGB(255, 0, 0));
        g.FillRect(0, 0, g.Width(), g.Height());
    }

    std::vector<std::string> keys;
    int paints = 0;
    std::vector<fw::Rect> paintedAreas;

private:
    static std::string Point(std::int64_t x, std::int64_t y) { return std::to_string(x) + "," + std::to_string(y); }
};

class CanvasTest : public FrameworkTest {
protected:
    void SetUp() override {
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
        canvas = std::make_shared<RecordingCanvas>();
        canvas->Place(window, "Canvas", {50, 40, 100, 80});
        window->Open();
        w = canvas->NativeWidget();
    }
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<RecordingCanvas> canvas;
    QWidget* w = nullptr;
};

using Log = std::vector<std::string>;
using namespace testing_support;

TEST_F(CanvasTest, APressTakenGetsItsDragsAndRelease) {
    Press(w, {10, 12});
    Drag(w, {15, 20});
    Release(w, {15, 20});
    Hover(w, {30, 30});
    EXPECT_EQ(canvas->log, (Log{"down 10,12 button", "drag 15,20", "up 15,20 up", "move 30,30"}));
}

TEST_F(CanvasTest, APressNotTakenGetsNoDragOrRelease) {
    canvas->takePress = false;
    Press(w, {10, 12});
    Drag(w, {15, 20});
    Release(w, {15, 20});
    EXPECT_EQ(canvas->log, (Log{"down 10,12 button"}));
}

TEST_F(CanvasTest, DoubleClickComesBetweenTheSecondPressAndItsRelease) {
    // Qt's order: press, release, double-click (the second press), release.
    Press(w, {5, 5});
    Release(w, {5, 5});
    DoubleClickPress(w, {5, 5});
    Release(w, {5, 5});
    EXPECT_EQ(canvas->log, (Log{"down 5,5 button", "up 5,5 up", "down 5,5 button", "double 5,5", "up 5,5 up"}));
}

TEST_F(CanvasTest, AControlClickIsAnOrdinaryClick) {
    canvas->takePress = false;
    Press(w, {7, 8}, Qt::LeftButton, fw::kControlModifier);
    EXPECT_EQ(canvas->log, (Log{"down 7,8 button"}));
    EXPECT_TRUE(fw::Keyboard::ControlKey());
    EXPECT_FALSE(fw::Keyboard::CommandKey());
}

TEST_F(CanvasTest, AContextualClickOffersTheMenuAndReportsTheChoice) {
    canvas->takePress = false;
    // The menu runs a nested loop in which the framework's timers fire: one
    // chooses the second item.
    fw::Timer chooser;
    chooser.SetActionHandler([](fw::Timer&) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        menu->setActiveAction(menu->actions().at(1));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
    chooser.setMode(fw::Timer::ModeSingle);
    Press(w, {20, 30}, Qt::RightButton);
    Release(w, {20, 30}, Qt::RightButton);
    EXPECT_EQ(canvas->log, (Log{"down 20,30 button", "menu 20,30", "chose Two second"}));
}

TEST_F(CanvasTest, AContextualClickThatMouseDownTakesIsAPress) {
    Press(w, {20, 30}, Qt::RightButton);
    Release(w, {20, 30}, Qt::RightButton);
    EXPECT_EQ(canvas->log, (Log{"down 20,30 button", "up 20,30 up"}));
}

TEST_F(CanvasTest, NoMenuWhenNothingIsBuilt) {
    canvas->takePress = false;
    canvas->buildMenu = false;
    Press(w, {1, 2}, Qt::RightButton);
    EXPECT_EQ(canvas->log, (Log{"down 1,2 button", "menu 1,2"}));
}

TEST_F(CanvasTest, WheelDeltasAreLinesTowardsTheEnd) {
    QWheelEvent down(QPointF(10, 10), QPointF(w->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &down);
    QWheelEvent halfLeft(QPointF(10, 10), QPointF(w->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(60, 0),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &halfLeft);
    EXPECT_EQ(canvas->log, (Log{"wheel 0,3", "wheel -1,0"}));
}

TEST_F(CanvasTest, PaintGetsAGraphicsOverTheWidgetAndTheAreas) {
    const QImage image = w->grab().toImage();
    EXPECT_GE(canvas->paints, 1);
    EXPECT_EQ(image.pixelColor(50, 40), QColor(255, 0, 0));
    // Painting a part raises Paint with that part.
    QImage part(w->size(), QImage::Format_ARGB32);
    w->render(&part, QPoint(10, 10), QRegion(10, 10, 20, 20));
    ASSERT_EQ(canvas->paintedAreas.size(), 1u);
    EXPECT_EQ(canvas->paintedAreas.front(), fw::Rect(10, 10, 20, 20));
}

TEST_F(CanvasTest, EnterAndExitFollowThePointer) {
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(w->mapToGlobal(QPoint(1, 1))));
    QApplication::sendEvent(w, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
    EXPECT_EQ(canvas->log, (Log{"enter", "exit"}));
    EXPECT_EQ(fw::Pointer::GlobalPosition(), fw::Point::FromQPoint(w->mapToGlobal(QPoint(1, 1))));
}

// A canvas that says it draws a push button.
class ButtonCanvas : public fw::Canvas {
public:
    AccessibleRole AccessibleKind() const override { return AccessibleRole::PushButton; }
    std::string AccessibleCaption() const override { return caption; }
    void AccessiblePress() override { ++presses; }
    std::string caption = "Go";
    int presses = 0;
};

// Only a canvas that says it draws a push button is one to assistive
// technology: named, with the press action; any other stays a plain pane.
// A canvas named in its constructor: Qt asks the accessibility factories
// about its widget then, before a shared pointer owns the canvas; the
// control is not found yet (nothing throws), and is found once made.
TEST_F(CanvasTest, ACanvasNamedWhileItIsMadeIsFoundOnceMade) {
    struct Named : fw::Canvas {
        Named() {
            EXPECT_EQ(fw::Control::FromWidget(NativeWidget()), nullptr);
            setAccessibleName("Named");
            EXPECT_NE(QAccessible::queryAccessibleInterface(NativeWidget()), nullptr);
        }
    };
    const auto named = std::make_shared<Named>();
    EXPECT_EQ(fw::Control::FromWidget(named->NativeWidget()), named);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(named->NativeWidget())->text(QAccessible::Name).toStdString(),
              "Named");
}

TEST_F(CanvasTest, AssistiveTechnologySeesAPushButtonOnlyWhereOneIsDrawn) {
    auto button = std::make_shared<ButtonCanvas>();
    button->Place(window, "Go", {160, 40, 60, 20});
    QAccessibleInterface* pushButton = QAccessible::queryAccessibleInterface(button->NativeWidget());
    ASSERT_NE(pushButton, nullptr);
    EXPECT_EQ(pushButton->role(), QAccessible::PushButton);
    EXPECT_EQ(pushButton->text(QAccessible::Name).toStdString(), "Go");
    pushButton->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(button->presses, 1);
    button->setAccessibleName("Go there");
    EXPECT_EQ(pushButton->text(QAccessible::Name).toStdString(), "Go there");

    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(pane, nullptr);
    EXPECT_NE(pane->role(), QAccessible::PushButton);
    EXPECT_FALSE(pane->actionInterface() != nullptr &&
                 pane->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

// The drawn button's interface answers at any moment of its life: hidden,
// closed, and once its canvas is gone (while the widget lives on), when it
// offers no press; no answer fails.
TEST_F(CanvasTest, ADrawnPushButtonAnswersSafelyThroughItsLife) {
    testing_support::FailedAnswers failed;
    auto button = std::make_shared<ButtonCanvas>();
    button->Place(window, "Go", {160, 40, 60, 20});
    QPointer<QWidget> widget = button->NativeWidget();
    const QAccessible::Id id = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget));
    const auto askAll = [&] { testing_support::Interrogate(QAccessible::accessibleInterface(id)); };
    askAll();
    widget->hide();
    askAll();
    button->Close();
    askAll();
    // The widget outlives its canvas while Qt still holds it.
    if (widget != nullptr) widget->setParent(nullptr);
    button.reset();
    testing_support::FlushDeletes();
    askAll();
    if (QAccessibleInterface* gone = QAccessible::accessibleInterface(id)) {
        ASSERT_NE(gone->actionInterface(), nullptr);
        EXPECT_FALSE(gone->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        gone->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_EQ(failed.count(), 0);
    delete widget.data();
}

// A tab stop takes the focus by Tab, not by a click; with the focus a canvas
// draws a ring of the focus colour just inside its edges, unless
// UseFocusRing is off.
TEST_F(CanvasTest, ATabStopTakesTheFocusByTabAndShowsItsFocusRing) {
    auto field = fw::Add<fw::Canvas>(window, "Before", {10, 150, 30, 20});
    field->setAcceptFocus(true);
    canvas->setAcceptFocus(false);
    canvas->setTabStop(true);
    EXPECT_TRUE(canvas->TabStop());
    testing_support::Activate(window->NativeWidget());
    field->SetFocus();
    Press(w, QPoint(10, 10));
    Release(w, QPoint(10, 10));
    EXPECT_FALSE(canvas->HasFocus()) << "a click gave the focus";
    testing_support::Key(QApplication::focusWidget(), Qt::Key_Tab, Qt::NoModifier, "\t");
    ASSERT_TRUE(canvas->HasFocus()) << "Tab did not give the focus";
    EXPECT_TRUE(canvas->ShowsFocusRing());

    const QColor ring = fw::Canvas::FocusRingColor().ToQColor();
    const auto isRing = [&](const QImage& image, int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) + std::abs(c.blue() - ring.blue()) <
               30;
    };
    QImage image = w->grab().toImage();
    EXPECT_TRUE(isRing(image, 50, 0) && isRing(image, 50, 79) && isRing(image, 0, 40) && isRing(image, 99, 40) &&
                isRing(image, 1, 40));
    EXPECT_FALSE(isRing(image, 50, 40)) << "the ring covers the middle";
    canvas->setUseFocusRing(false);
    EXPECT_FALSE(canvas->ShowsFocusRing());
    image = w->grab().toImage();
    EXPECT_FALSE(isRing(image, 50, 0));
    canvas->setUseFocusRing(true);
    field->SetFocus();
    image = w->grab().toImage();
    EXPECT_FALSE(isRing(image, 50, 0)) << "the ring stayed without the focus";
}

}  // namespace
