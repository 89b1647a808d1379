#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "platform/draw/Graphics.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/Window.h"
#include "windows/MyButton.h"

namespace {

using testing_support::Drag;
using testing_support::Press;
using testing_support::Release;

class MyButtonTest : public testing_support::FrameworkTest {
protected:
    void SetUp() override {
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 230, 100);
        button = fw::Add<myButton>(window, "LaunchButton", {5, 22, 48, 15});
        button->Text = "Launch";
        button->Action = [this] {
            actions.push_back(button->Pressed ? "pressed" : "released");
        };
        window->Open();
        PointerAt(-50, -50);
    }

    // Puts the pointer at a point of the window's content.
    void PointerAt(int x, int y) {
        fw::Pointer::NotePosition(QPointF(window->ContentWidget()->mapToGlobal(QPoint(x, y))));
    }
    QWidget* widget() const { return button->NativeWidget(); }

    // The fills and texts of one paint of the button.
    std::vector<fw::GraphicsCall> Paint() {
        fw::RecordingGraphics g(48, 15);
        button->PaintInto(g);
        std::vector<fw::GraphicsCall> calls;
        for (const auto& call : g.Calls()) {
            if (call.name == "FillRoundRect" || call.name == "DrawString") calls.push_back(call);
        }
        return calls;
    }

    std::shared_ptr<fw::Window> window;
    std::shared_ptr<myButton> button;
    std::vector<std::string> actions;
};

TEST_F(MyButtonTest, EachStateHasItsFill) {
    struct Case {
        bool enabled, pressed, over;
        int transparency;
    };
    for (const Case& c : {Case{true, false, false, 136}, Case{true, false, true, 102}, Case{true, true, false, 51},
                          Case{true, true, true, 51}, Case{false, false, true, 170}, Case{false, true, false, 170}}) {
        button->setEnabled(c.enabled);
        button->Pressed = c.pressed;
        if (c.over) {
            PointerAt(20, 30);
        } else {
            PointerAt(200, 80);
        }
        const auto calls = Paint();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].ToString(), "FillRoundRect 0 0 48 15 15 15");
        EXPECT_EQ(calls[0].foreColor, fw::Color::RGB(136, 136, 136, c.transparency))
            << c.enabled << c.pressed << c.over;
    }
}

TEST_F(MyButtonTest, AnEnabledCaptionHasAHighlightCopyOnePointLower) {
    const auto calls = Paint();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].text, "Launch");
    EXPECT_EQ(calls[1].foreColor, fw::Color::RGB(255, 255, 255, 150));
    EXPECT_EQ(calls[1].textSize, 10);
    EXPECT_EQ(calls[2].text, "Launch");
    EXPECT_DOUBLE_EQ(calls[1].numbers[1], calls[2].numbers[1] + 1);
    EXPECT_DOUBLE_EQ(calls[1].numbers[0], calls[2].numbers[0]);
}

TEST_F(MyButtonTest, ADisabledCaptionIsOneTranslucentBlackText) {
    button->setEnabled(false);
    const auto calls = Paint();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].foreColor, fw::Color::RGB(0, 0, 0, 153));
}

TEST_F(MyButtonTest, AnEmptyCaptionDrawsTheCapsuleAlone) {
    button->Text.clear();
    EXPECT_EQ(Paint().size(), 1u);
}

TEST_F(MyButtonTest, AClickRaisesActionOnceBeforePressedIsCleared) {
    PointerAt(20, 30);
    Press(widget(), QPoint(10, 5));
    EXPECT_TRUE(button->Pressed);
    Release(widget(), QPoint(10, 5));
    EXPECT_EQ(actions, (std::vector<std::string>{"pressed"}));
    EXPECT_FALSE(button->Pressed);
}

TEST_F(MyButtonTest, APressDraggedOutAndBackRaisesNothing) {
    PointerAt(20, 30);
    Press(widget(), QPoint(10, 5));
    PointerAt(150, 80);
    Drag(widget(), QPoint(150, 60));
    EXPECT_FALSE(button->Pressed);
    PointerAt(20, 30);
    Drag(widget(), QPoint(10, 5));
    EXPECT_FALSE(button->Pressed);
    EXPECT_EQ(Paint()[0].foreColor, fw::Color::RGB(136, 136, 136, 102));
    Release(widget(), QPoint(10, 5));
    EXPECT_TRUE(actions.empty());
}

TEST_F(MyButtonTest, PushRaisesActionEvenWhenDisabledAndReportsItsFailure) {
    button->setEnabled(false);
    button->push();
    EXPECT_EQ(actions, (std::vector<std::string>{"released"}));

    testing_support::RecordingErrorSink sink;
    button->Action = [] { throw std::runtime_error("boom"); };
    button->push();
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].location, "myButton.push");
}

TEST_F(MyButtonTest, AFailingClickIsReportedAndTheButtonIsReleased) {
    testing_support::RecordingErrorSink sink;
    button->Action = [] { throw std::runtime_error("boom"); };
    PointerAt(20, 30);
    Press(widget(), QPoint(10, 5));
    Release(widget(), QPoint(10, 5));
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].location, "myButton.MouseUp");
    EXPECT_FALSE(button->Pressed);
}

}  // namespace
