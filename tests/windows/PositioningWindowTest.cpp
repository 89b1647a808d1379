#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <optional>
#include <string>

#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "platform/core/Dictionary.h"
#include "platform/core/WindowFrame.h"
#include "platform/widgets/Keyboard.h"
#include "sessions/Launcher.h"
#include "windows/DialogTesting.h"
#include "windows/PositioningWindow.h"

namespace {

using dialog_testing::WhenShown;

// An editor's four bounds fields in a window of their own.
struct Editor {
    Editor() {
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
        x = fw::Add<fw::TextField>(window->Self(), "XPosition", {10, 10, 60, 22});
        y = fw::Add<fw::TextField>(window->Self(), "YPosition", {80, 10, 60, 22});
        w = fw::Add<fw::TextField>(window->Self(), "WPosition", {150, 10, 60, 22});
        h = fw::Add<fw::TextField>(window->Self(), "HPosition", {220, 10, 60, 22});
        window->Open();
    }
    void Set(const std::string& xs, const std::string& ys, const std::string& ws, const std::string& hs) {
        x->setText(xs);
        y->setText(ys);
        w->setText(ws);
        h->setText(hs);
    }
    std::vector<std::string> Texts() const { return {x->Text(), y->Text(), w->Text(), h->Text()}; }

    std::shared_ptr<fw::Window> window;
    std::shared_ptr<fw::TextField> x, y, w, h;
};

class PositioningWindowTest : public testing_support::FrameworkTest {
protected:
    // The layouts as designed: these tests check their frames.
    testing_support::DesignedFrames frames;
    // Selects with the editor's fields; `whileShown` runs in the modal wait,
    // then "Done" is pressed.
    void SelectWith(Editor& editor, const std::function<void(PositioningWindow&)>& whileShown = {}) {
        WhenShown([&] {
            auto window = PositioningWindow::Instance();
            shownModally = window->Visible() && window->IsModalRunning();
            if (whileShown) whileShown(*window);
            window->PushButton1()->Push();
        });
        PositioningWindow::Select(editor.x, editor.y, editor.w, editor.h);
    }
    static std::string S(std::int64_t v) { return std::to_string(v); }

    bool shownModally = false;
    testing_support::RecordingErrorSink sink;
};

TEST(PositioningConversions, FieldTextsToTheWindow) {
    struct Case {
        const char* text;
        double offset;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"100", 0, 100},    {"100", 22, 122},  {"279", -22, 257}, {"10.7", 22, 32},   {"-5.5", 0, -5},
        {"300.5", -22, 278}, {"abc", 0, 0},     {" ", 0, 0},       {"", 22, std::nullopt}, {"12px", 0, 12},
        {"+7", 0, 7},       {"1e2", 0, 100},   {"  40", 0, 40},   {"-", 3, 3},        {".5", 0, 0},
        {"1e999", 0, 0},    {"99999999999", 0, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PositioningWindow::FieldValue(c.text, c.offset), c.expected);
    }
}

TEST(PositioningConversions, TheWindowToFieldTextsAndLabel) {
    const fw::Rect content(100, 122, 356, 257);
    EXPECT_EQ(PositioningWindow::FieldsFor(content, 22), (PositioningWindow::FieldTexts{"100", "100", "356", "279"}));
    EXPECT_EQ(PositioningWindow::LocationText(content, 22), "Left: 100  Top:144\rWidth: 356   Height: 257");
    EXPECT_EQ(PositioningWindow::FieldsFor(fw::Rect(-8, 0, 64, 64), 0),
              (PositioningWindow::FieldTexts{"-8", "0", "64", "64"}));
    EXPECT_EQ(PositioningWindow::LocationText(fw::Rect(-8, -3, 64, 64), 0), "Left: -8  Top:-3\rWidth: 64   Height: 64");
    // Field texts to the window and back give the same texts.
    for (const std::int64_t m : {0, 22, 37}) {
        const auto top = PositioningWindow::FieldValue("100", static_cast<double>(m));
        const auto height = PositioningWindow::FieldValue("279", -static_cast<double>(m));
        EXPECT_EQ(PositioningWindow::FieldsFor(fw::Rect(100, *top, 356, *height), m),
                  (PositioningWindow::FieldTexts{"100", "100", "356", "279"}));
    }
}

TEST(PositioningConversions, DoneIsCentred) {
    EXPECT_EQ(PositioningWindow::DoneLeft(356, 80), 138);
    EXPECT_EQ(PositioningWindow::DoneLeft(357, 80), 138);
    EXPECT_EQ(PositioningWindow::DoneLeft(64, 80), -8);
    EXPECT_EQ(PositioningWindow::DoneLeft(65, 80), -7);
}

TEST_F(PositioningWindowTest, TheFieldsPlaceTheWindowAndDoneWritesThemBack) {
    Editor editor;
    editor.Set("100", "100", "356", "279");
    const std::int64_t m = fw::TitleBarHeight();
    fw::Rect shown;
    SelectWith(editor, [&](PositioningWindow& w) { shown = fw::Rect(w.Left(), w.Top(), w.Width(), w.Height()); });
    EXPECT_TRUE(shownModally);
    EXPECT_EQ(shown, fw::Rect(100, 100 + m, 356, 279 - m));
    EXPECT_EQ(editor.Texts(), (std::vector<std::string>{"100", "100", "356", "279"}));
    auto window = PositioningWindow::Existing();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->Visible());
    EXPECT_FALSE(window->IsClosed());
    EXPECT_TRUE(sink.reports.empty());
}

// Applying the X value moves the window, and the move writes the window's
// bounds into all four fields: the other three must have been read already.
TEST_F(PositioningWindowTest, AllFourFieldsAreReadBeforeAnyIsApplied) {
    Editor editor;
    editor.Set("", "", "", "");
    SelectWith(editor);  // the window exists, somewhere else
    editor.Set("300", "200", "500", "400");
    const std::int64_t m = fw::TitleBarHeight();
    fw::Rect shown;
    SelectWith(editor, [&](PositioningWindow& w) { shown = fw::Rect(w.Left(), w.Top(), w.Width(), w.Height()); });
    EXPECT_EQ(shown, fw::Rect(300, 200 + m, 500, 400 - m));
    EXPECT_EQ(editor.Texts(), (std::vector<std::string>{"300", "200", "500", "400"}));
}

TEST_F(PositioningWindowTest, EmptyFieldsKeepTheWindowsBoundsAndAreFilled) {
    Editor editor;
    editor.Set("120", "80", "400", "300");
    SelectWith(editor);
    Editor other;
    other.Set("", "", "", "");
    SelectWith(other);
    EXPECT_EQ(other.Texts(), (std::vector<std::string>{"120", "80", "400", "300"}));
}

TEST_F(PositioningWindowTest, OnlyTheLatestAndLivingFieldsAreWritten) {
    auto first = std::make_unique<Editor>();
    first->Set("10", "10", "200", "200");
    SelectWith(*first);
    Editor second;
    second.Set("50", "60", "300", "250");
    SelectWith(second);
    auto window = PositioningWindow::Existing();
    ASSERT_NE(window, nullptr);
    // A move writes into the second editor's fields only.
    window->setLeft(77);
    EXPECT_EQ(second.x->Text(), "77");
    EXPECT_EQ(first->x->Text(), "10");
    // The second editor closes: its fields are no longer written.
    second.window->Close();
    window->setLeft(88);
    EXPECT_EQ(second.x->Text(), "77");
    // Fields that are gone altogether are skipped too.
    Editor third;
    third.Set("1", "2", "300", "300");
    SelectWith(third);
    third.window->Close();
    const std::weak_ptr<fw::TextField> watched = third.x;
    third.x.reset();
    third.y.reset();
    third.w.reset();
    third.h.reset();
    third.window.reset();
    // The placement window does not keep an editor's fields alive.
    EXPECT_TRUE(watched.expired());
    window->setLeft(99);
    window->setWidth(320);
    EXPECT_EQ(window->Left(), 99);
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(PositioningWindowTest, MovingAndResizingUpdateTheLabelAndCentreDone) {
    Editor editor;
    editor.Set("100", "100", "356", "279");
    const std::int64_t m = fw::TitleBarHeight();
    std::string label;
    std::int64_t doneAt357 = 0, doneAt64 = 0, doneAt65 = 0;
    std::vector<std::string> fieldsWhileShown;
    SelectWith(editor, [&](PositioningWindow& w) {
        w.setTop(130 + m);
        label = w.LocationLabel()->Text();
        fieldsWhileShown = editor.Texts();
        w.setWidth(357);
        doneAt357 = w.PushButton1()->Left();
        w.setWidth(64);
        doneAt64 = w.PushButton1()->Left();
        w.setWidth(65);
        doneAt65 = w.PushButton1()->Left();
        w.setWidth(356);
    });
    EXPECT_EQ(label, "Left: 100  Top:" + S(130 + 2 * m) + "\rWidth: 356   Height: " + S(279 - m));
    EXPECT_EQ(fieldsWhileShown, (std::vector<std::string>{"100", "130", "356", "279"}));
    EXPECT_EQ(doneAt357, 138);
    EXPECT_EQ(doneAt64, -8);
    EXPECT_EQ(doneAt65, -7);
    EXPECT_EQ(editor.Texts(), (std::vector<std::string>{"100", "130", "356", "279"}));
}

TEST_F(PositioningWindowTest, DraggingTheBackgroundMovesTheFrameWithThePointer) {
    Editor editor;
    editor.Set("100", "100", "356", "279");
    fw::Point origin;
    fw::Rect frameBefore, frameAfter;
    SelectWith(editor, [&](PositioningWindow& w) {
        frameBefore = w.Bounds();
        EXPECT_TRUE(w.Event_MouseDown(30, 10));
        origin = w.origin;
        fw::Pointer::NotePosition(QPointF(500, 400));
        w.Event_MouseDrag(0, 0);
        frameAfter = w.Bounds();
    });
    const std::int64_t m = fw::TitleBarHeight();
    // The press point's offset from the frame's top-left corner.
    EXPECT_EQ(origin, fw::Point(30 + (100 - frameBefore.Left), 10 + (100 + m - frameBefore.Top)));
    EXPECT_EQ(frameAfter.Left, 500 - origin.X);
    EXPECT_EQ(frameAfter.Top, 400 - origin.Y);
    EXPECT_EQ(frameAfter.Width, frameBefore.Width);
    EXPECT_EQ(frameAfter.Height, frameBefore.Height);
    auto window = PositioningWindow::Existing();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(editor.x->Text(), S(window->Left()));
    EXPECT_EQ(editor.y->Text(), S(window->Top() - m));
}

// What the fields hold opens a Terminal window whose content area is the
// placement window's (the launcher converts with the same title bar height).
TEST_F(PositioningWindowTest, TheLaunchBoundsAreThePlacedContentArea) {
    Editor editor;
    editor.Set("150", "90", "420", "310");
    std::vector<std::string> launchBounds;
    fw::Rect content;
    SelectWith(editor, [&](PositioningWindow& w) {
        w.setTop(w.Top() + 5);
        content = fw::Rect(w.Left(), w.Top(), w.Width(), w.Height());
        auto session = std::make_shared<fw::Dictionary>();
        session->Set("XPosition", editor.x->Text());
        session->Set("YPosition", editor.y->Text());
        session->Set("WPosition", editor.w->Text());
        session->Set("HPosition", editor.h->Text());
        launchBounds = TerminalAccess::LaunchBounds(session, nullptr);
    });
    EXPECT_EQ(launchBounds, (std::vector<std::string>{S(content.Left), S(content.Top), S(content.Left + content.Width),
                                                      S(content.Top + content.Height)}));
}

TEST_F(PositioningWindowTest, TheWindowIsHiddenNeverClosed) {
    auto window = PositioningWindow::Instance();
    EXPECT_EQ(window->Title(), "Placement");
    EXPECT_EQ(window->Width(), 356);
    EXPECT_EQ(window->Height(), 257);
    EXPECT_DOUBLE_EQ(window->Opacity(), 0.9);
    EXPECT_EQ(window->BackgroundColor(), fw::Color::RGB(255, 255, 255));
    EXPECT_EQ(window->DefaultButton(), window->PushButton1());
    EXPECT_EQ(window->Label2()->Text().size(), 103u);
    EXPECT_EQ(window->LocationLabel()->Text(), "");
    window->Show();
    PositioningWindow::HideIfShown();
    EXPECT_FALSE(window->Visible());
    window->Show();
    window->NativeWidget()->close();  // the window system asks it to close
    EXPECT_FALSE(window->IsClosed());
    EXPECT_FALSE(window->Visible());
    EXPECT_EQ(PositioningWindow::Instance(), window);
}

TEST_F(PositioningWindowTest, Screenshot) {
    auto window = PositioningWindow::Instance();
    window->Show();
    window->setLeft(140);
    QApplication::processEvents();
    const QImage image = dialog_testing::Screenshot(window->NativeWidget(), "placement");
    EXPECT_GE(image.width(), 356);
    window->Hide();
}

}  // namespace
