/*
 * Checks the notice shown when a new tab could not be opened: how it closes, what it says and how
 * its picture is framed. The closing test queues an action with WhenShown before ShowPrompt, since
 * the action has to run inside the modal wait that ShowPrompt starts. The drawing tests call Show
 * and then turn the event loop once before they grab pixels.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>

#include <memory>
#include <string>

#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "platform/core/Text.h"
#include "windows/AcessibilitySetting.h"
#include "windows/DialogTesting.h"

namespace {

using dialog_testing::WhenShown;

class AcessibilitySettingTest : public testing_support::FrameworkTest {
protected:
    testing_support::RecordingErrorSink sink;
};

TEST_F(AcessibilitySettingTest, ShownModallyUntilClosed) {
    struct Case {
        const char* how;
        std::function<void(AcessibilitySetting&)> close;
    };
    const Case cases[] = {
        {"OK", [](AcessibilitySetting& w) { w.PushButton1()->Push(); }},
        {"Return", [](AcessibilitySetting& w) { testing_support::Key(w.PushButton1()->NativeWidget(), Qt::Key_Return); }},
        {"the close box", [](AcessibilitySetting& w) { w.NativeWidget()->close(); }},
    };
    // Holding the last window keeps its address in use, so the inequality check below cannot be
    // upset by a new window allocated at the same place.
    std::shared_ptr<AcessibilitySetting> previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::shared_ptr<AcessibilitySetting> shown;
        bool modal = false;
        // Must be queued before ShowPrompt, which returns only once the window is closed. The
        // flags are read before c.close runs, because afterwards the window is no longer modal.
        WhenShown([&] {
            shown = AcessibilitySetting::Instance();
            modal = shown->Visible() && shown->IsModalRunning();
            c.close(*shown);
        });
        AcessibilitySetting::ShowPrompt();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(modal);
        EXPECT_TRUE(shown->IsClosed());
        // Each refusal shows a window of its own.
        EXPECT_NE(shown, previous);
        previous = shown;
    }
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(AcessibilitySettingTest, TheTextsSpeakOfTheTerminal) {
    auto window = AcessibilitySetting::Instance();
    EXPECT_EQ(window->Width(), 700);
    EXPECT_EQ(window->Height(), 394);
    EXPECT_FALSE(window->Resizable());
    EXPECT_EQ(window->Label1()->Text(), "Unable to create new Tab in Terminal");
    EXPECT_TRUE(window->Label1()->Bold());
    EXPECT_EQ(window->DefaultButton(), window->PushButton1());
    EXPECT_EQ(window->PushButton1()->Caption(), "OK");
    // FindCI gives a negative result when the text is absent and an index from 0 when it is found,
    // whatever the case.
    for (const std::string& text : {window->Title(), window->Label1()->Text(), window->Label2()->Text()}) {
        EXPECT_LT(fw::FindCI(text, "System Preferences"), 0) << text;
        EXPECT_LT(fw::FindCI(text, ".app"), 0) << text;
    }
    EXPECT_GE(fw::FindCI(window->Label2()->Text(), "Ctrl+Shift+T"), 0);
}

TEST_F(AcessibilitySettingTest, TheCanvasShowsThePictureInATranslucentRedFrame) {
    auto window = AcessibilitySetting::Instance();
    window->Show();
    QApplication::processEvents();
    const QImage canvas = window->Canvas1()->NativeWidget()->grab().toImage();
    // The grab is measured in device pixels, so a width of 1320 at ratio 2 is the expected 660
    // logical units.
    ASSERT_EQ(canvas.width() / canvas.devicePixelRatio(), 660);
    const double ratio = canvas.devicePixelRatio();
    // Takes logical coordinates: at ratio 2, the point (330, 1) reads the device pixel (660, 2).
    const auto at = [&](int x, int y) {
        return QColor(canvas.pixel(static_cast<int>(x * ratio), static_cast<int>(y * ratio)));
    };
    const QImage picture = AcessibilitySetting::MarquellAccessibility()->ToQImage();
    const QColor beneath(picture.pixel(static_cast<int>(picture.width() / 2),
                                       static_cast<int>(1 * picture.devicePixelRatio())));
    // On the edge: the picture with red at 40 % over it.
    const QColor edge = at(330, 1);
    // Source-over mixing: a red of 100 becomes 100 + 155 * 0.4 = 162, and a green of 100 becomes
    // 60. The tolerance of 3 absorbs rounding.
    EXPECT_NEAR(edge.red(), beneath.red() + (255 - beneath.red()) * 0.4, 3);
    EXPECT_NEAR(edge.green(), beneath.green() * 0.6, 3);
    EXPECT_NEAR(edge.blue(), beneath.blue() * 0.6, 3);
    // Inside the frame the picture alone.
    const QColor inside = at(330, 10);
    // The same logical point is read from both images, which holds only while the picture is drawn
    // unscaled from the canvas's top left corner.
    const QColor pictureInside(picture.pixel(static_cast<int>(330 * picture.devicePixelRatio()),
                                             static_cast<int>(10 * picture.devicePixelRatio())));
    EXPECT_NEAR(inside.red(), pictureInside.red(), 3);
    EXPECT_NEAR(inside.green(), pictureInside.green(), 3);
}

TEST_F(AcessibilitySettingTest, Screenshot) {
    auto window = AcessibilitySetting::Instance();
    window->Show();
    QApplication::processEvents();
    const QImage image = dialog_testing::Screenshot(window->NativeWidget(), "tab-not-opened");
    EXPECT_GE(image.width(), 700);
}

}  // namespace
