#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/FrameworkTesting.h"
#include "common/Pictures.h"
#include "common/Testing.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/SystemColors.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/Window.h"
#include "windows/MyButton.h"

namespace {

using testing_support::Drag;
using testing_support::Key;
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
        testing_support::Activate(window->NativeWidget());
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
    EXPECT_EQ(calls[1].textSize, myButton::CaptionSize());
    EXPECT_EQ(calls[2].text, "Launch");
    EXPECT_DOUBLE_EQ(calls[1].numbers[1], calls[2].numbers[1] + 1);
    EXPECT_DOUBLE_EQ(calls[1].numbers[0], calls[2].numbers[0]);
}

// The disabled caption is one text in the palette's disabled text colour,
// light and dark alike (a fixed black would vanish on a dark window).
TEST_F(MyButtonTest, ADisabledCaptionIsOneTextInThePalettesDisabledTextColour) {
    button->setEnabled(false);
    const QPalette previous = QApplication::palette();
    for (const QPalette& palette : {fw::SystemColors::LightPalette(), fw::SystemColors::DarkPalette()}) {
        QApplication::setPalette(palette);
        const auto calls = Paint();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].foreColor, fw::SystemColors::Named("disabledControlTextColor", palette).value());
    }
    QApplication::setPalette(previous);
}

TEST_F(MyButtonTest, AnEmptyCaptionDrawsTheCapsuleAlone) {
    button->Text.clear();
    EXPECT_EQ(Paint().size(), 1u);
}

// The button drawn as its canvas draws it on a screen at `scale` (a painter
// on pixels `scale` times as many as the points), `width` by `height` points.
QImage DrawnButton(myButton& button, double width, double height, double scale) {
    QImage image(static_cast<int>(width * scale), static_cast<int>(height * scale), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    fw::Graphics g(&painter, width, height);
    button.PaintInto(g);
    painter.end();
    return image;
}

// The pixels where `a` and `b` differ.
std::vector<QPoint> Differences(const QImage& a, const QImage& b) {
    std::vector<QPoint> found;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) found.emplace_back(x, y);
        }
    }
    return found;
}

// A caption is drawn at the desktop font's size whatever the button's width
// (the sessions window's buttons are 36 points wide at its laid-out width of
// 230), never shrunk; a button as wide and as high as its CaptionRoom (or
// more) holds its ink inside the capsule, enabled or disabled, at every
// scale, and says so (TextFitScale 1 by 1), where a narrower or lower one
// asks for as much more room as it lacks.
TEST_F(MyButtonTest, ACaptionKeepsTheDesktopsSizeAndItsRoomHoldsItInsideTheCapsule) {
    struct Case {
        const char* caption;
        bool enabled;
    };
    const Case cases[] = {{"Launch", true}, {"Launch", false}, {"Delete", true}, {"Clone", true}, {"New", true}};
    for (const Case& c : cases) {
        button->Text = c.caption;
        button->setEnabled(c.enabled);
        // Drawn into 36 points, the caption keeps its size.
        fw::RecordingGraphics narrow(36, 15);
        button->setWidth(36);
        button->setHeight(15);
        button->PaintInto(narrow);
        for (const auto& call : narrow.Calls()) {
            if (call.name == "DrawString") {
                EXPECT_EQ(call.textSize, myButton::CaptionSize()) << c.caption;
            }
        }
        const QSizeF room = button->CaptionRoom();
        ASSERT_GT(room.width(), 0) << c.caption;
        const QSizeF lacking = button->TextFitScale();
        EXPECT_DOUBLE_EQ(lacking.width(), std::max(1.0, room.width() / 36)) << c.caption;
        EXPECT_DOUBLE_EQ(lacking.height(), std::max(1.0, room.height() / 15)) << c.caption;
        const double width = std::ceil(room.width());
        const double height = std::ceil(std::max(15.0, room.height()));
        button->setWidth(static_cast<std::int64_t>(width));
        button->setHeight(static_cast<std::int64_t>(height));
        EXPECT_EQ(button->TextFitScale(), QSizeF(1, 1)) << c.caption;
        for (const double scale : {1.0, 2.0}) {
            const std::string name = std::string(c.caption) + (c.enabled ? "" : "-disabled") + "-at-" +
                                     std::to_string(static_cast<int>(scale));
            const std::string text = button->Text;
            button->Text.clear();
            const QImage capsule = DrawnButton(*button, width, height, scale);
            button->Text = text;
            const QImage drawn = DrawnButton(*button, width, height, scale);
            {
                QImage pixels = drawn;
                pixels.setDevicePixelRatio(1);  // pixel for pixel
                QImage shown(drawn.size(), QImage::Format_RGB32);
                shown.fill(Qt::white);
                QPainter painter(&shown);
                painter.drawImage(QPoint(0, 0), pixels);
                painter.end();
                testing_support::SavePicture(shown.scaled(shown.size() * (8 / scale)), "buttons/" + name + ".png");
            }
            // The capsule's fill where it covers a pixel whole.
            const int full = qAlpha(capsule.pixel(capsule.width() / 2, capsule.height() / 2));
            const std::vector<QPoint> ink = Differences(capsule, drawn);
            ASSERT_FALSE(ink.empty()) << name << ": no caption drawn";
            for (const QPoint& p : ink) {
                EXPECT_EQ(qAlpha(capsule.pixel(p)), full)
                    << name << ": the caption's pixel " << p.x() << "," << p.y() << " is not inside the capsule";
            }
        }
    }
    button->setWidth(48);
    button->setHeight(15);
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

// Space presses as a push button's: the pressed look from the key's press,
// one Action at its release; Return pushes at once; a disabled button or a
// press whose focus went first raises nothing.
TEST_F(MyButtonTest, SpaceAndReturnPressTheFocusedButton) {
    button->SetFocus();
    ASSERT_TRUE(button->HasFocus());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(widget(), &press);
    EXPECT_TRUE(button->Pressed);
    EXPECT_EQ(Paint()[0].foreColor, fw::Color::RGB(136, 136, 136, myButton::kPressedTransparency));
    // A held key repeats its press and release: no Action until it is let go.
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(widget(), &repeatRelease);
    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(widget(), &repeatPress);
    EXPECT_TRUE(actions.empty());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(widget(), &release);
    EXPECT_EQ(actions, (std::vector<std::string>{"released"}));
    EXPECT_FALSE(button->Pressed);

    Key(widget(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    Key(widget(), Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"));
    EXPECT_EQ(actions, (std::vector<std::string>{"released", "released", "released"}));

    // The focus leaving between press and release cancels the press.
    QApplication::sendEvent(widget(), &press);
    auto other = fw::Add<myButton>(window, "EditButton", {57, 22, 35, 15});
    other->SetFocus();
    EXPECT_FALSE(button->Pressed);
    QApplication::sendEvent(widget(), &release);
    EXPECT_EQ(actions.size(), 3u);

    button->SetFocus();
    button->setEnabled(false);
    Key(widget(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    Key(widget(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(actions.size(), 3u);
}

// Assistive technology sees a push button named by its caption, focusable,
// whose press action pushes it (a disabled one offers no press).
TEST_F(MyButtonTest, IsANamedPushButtonToAssistiveTechnology) {
    widget()->clearFocus();
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(widget());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->role(), QAccessible::PushButton);
    EXPECT_EQ(shown->text(QAccessible::Name).toStdString(), "Launch");
    button->Text = "Clone";
    EXPECT_EQ(shown->text(QAccessible::Name).toStdString(), "Clone");
    EXPECT_TRUE(shown->state().focusable);
    EXPECT_FALSE(shown->state().focused);
    button->SetFocus();
    EXPECT_TRUE(shown->state().focused);
    QAccessibleActionInterface* actionsOf = shown->actionInterface();
    ASSERT_NE(actionsOf, nullptr);
    ASSERT_TRUE(actionsOf->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actionsOf->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(actions, (std::vector<std::string>{"released"}));

    button->setEnabled(false);
    EXPECT_TRUE(shown->state().disabled);
    EXPECT_FALSE(actionsOf->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actionsOf->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(actions.size(), 1u);
}

// With the keyboard focus the button draws a ring in the focus colour along
// its capsule; without it, none.
TEST_F(MyButtonTest, TheFocusedButtonDrawsItsFocusRing) {
    const QColor ring = fw::Canvas::FocusRingColor().ToQColor();
    const auto ringPixels = [&] {
        const QImage image = widget()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) +
                                 std::abs(c.blue() - ring.blue()) < 60
                             ? 1
                             : 0;
            }
        }
        return count;
    };
    widget()->clearFocus();
    EXPECT_EQ(ringPixels(), 0) << "a ring without the focus";
    button->SetFocus();
    const QImage focused = widget()->grab().toImage();
    testing_support::SavePicture(focused.scaled(focused.size() * 8), "buttons/focused-launch.png");
    // Along the top and bottom edges at least.
    EXPECT_GT(ringPixels(), 2 * (48 - 15));
    // The middle of the top edge is the ring's, the corner outside the
    // capsule is not.
    const QColor top = focused.pixelColor(24, 0);
    EXPECT_LT(std::abs(top.blue() - ring.blue()) + std::abs(top.red() - ring.red()), 60);
    button->setUseFocusRing(false);
    EXPECT_EQ(ringPixels(), 0) << "a ring with UseFocusRing off";
}

}  // namespace
