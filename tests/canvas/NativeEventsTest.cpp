// The canvas widget's own events converted for the canvas: the wheel reaches
// the canvas's wheel entry once, in lines, and touchpad gestures mark the
// fingers resting on the pad.
#include <gtest/gtest.h>

#include <QApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include "CanvasTesting.h"
#include "common/FrameworkTesting.h"
#include "platform/widgets/Window.h"

using canvas_testing::RecordingCanvas;

namespace {

class WheelCanvas : public RecordingCanvas {
public:
    std::vector<std::string> wheels;

protected:
    bool Event_MouseWheel(std::int64_t x, std::int64_t y, std::int64_t dx, std::int64_t dy) override {
        wheels.push_back(std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(dx) + "," +
                         std::to_string(dy));
        return true;
    }
};

class NativeEvents : public testing_support::FrameworkTest {
protected:
    void SetUp() override {
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
        canvas = std::make_shared<WheelCanvas>();
        canvas->Place(window, "Canvas", {0, 0, 300, 200});
        window->Open();
    }
    void Wheel(QPoint angle) {
        const QPointF at(40, 50);
        QWheelEvent e(at, canvas->NativeWidget()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas->NativeWidget(), &e);
    }
    void Gesture(Qt::NativeGestureType type, double value) {
        const QPointF at(40, 50);
        QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, at, at,
                              canvas->NativeWidget()->mapToGlobal(at), value, QPointF());
        QApplication::sendEvent(canvas->NativeWidget(), &e);
    }
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<WheelCanvas> canvas;
};

}  // namespace

TEST_F(NativeEvents, EachWheelEventReachesTheCanvasOnceInLines) {
    Wheel({0, -120});  // towards the user: down
    Wheel({0, 60});    // a notch and a half up: one line now,
    Wheel({0, 60});    // two with the carried half
    Wheel({-20, 0});   // less than a line: kept for later
    Wheel({-20, 0});
    EXPECT_EQ(canvas->wheels, (std::vector<std::string>{"40,50 0,3", "40,50 0,-1", "40,50 0,-2", "40,50 1,0"}));
}

TEST_F(NativeEvents, FingersRestFromAGesturesBeginningToItsEnd) {
    Gesture(Qt::BeginNativeGesture, 0);
    EXPECT_TRUE(canvas->mtouching);
    Gesture(Qt::EndNativeGesture, 0);
    EXPECT_FALSE(canvas->mtouching);
    Gesture(Qt::ZoomNativeGesture, 0.1);
    EXPECT_TRUE(canvas->mtouching);
}
