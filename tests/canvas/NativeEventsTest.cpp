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

TEST_F(NativeEvents, EachWheelEventReachesTheCanvasOnce) {
    // The widget's wheel goes to the canvas's wheel entry, never also to the
    // framework's MouseWheel: one overlay-level event per wheel event, at the
    // pointer, and the content scrolls towards the user's turn.
    canvas->setScrollingLayerSize(std::make_shared<fw::Size>(300, 2000));
    std::vector<std::pair<std::int64_t, std::int64_t>> overlay;
    canvas->MouseWheelOverlayLayer = [&](std::int64_t x, std::int64_t y, std::int64_t, std::int64_t) {
        overlay.emplace_back(x, y);
        return false;
    };
    Wheel({0, -120});  // towards the user: down
    EXPECT_EQ(overlay, (std::vector<std::pair<std::int64_t, std::int64_t>>{{40, 50}}));
    EXPECT_TRUE(canvas->wheels.empty());
    auto target = canvas->ScrollMouseTargetPoint();
    ASSERT_TRUE(target.has_value());
    EXPECT_GT(target->Y, 0);
}

TEST_F(NativeEvents, FingersRestFromAGesturesBeginningToItsEnd) {
    Gesture(Qt::BeginNativeGesture, 0);
    EXPECT_TRUE(canvas->mtouching);
    Gesture(Qt::EndNativeGesture, 0);
    EXPECT_FALSE(canvas->mtouching);
    Gesture(Qt::ZoomNativeGesture, 0.1);
    EXPECT_TRUE(canvas->mtouching);
}
