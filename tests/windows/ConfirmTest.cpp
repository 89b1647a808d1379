/*
 * Puts yes-or-no questions through Confirm::Ask and checks the answer, the wording, the modal
 * state and the layout. Ask blocks until the sheet is answered, so each test that calls it first
 * queues an action that reaches the waiting sheet through Confirm::Instance and presses a button
 * or key. AskAnswering wraps that order and copies what the sheet showed into a Seen, which can be
 * examined after Ask has returned.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>

#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "windows/Confirm.h"
#include "windows/DialogTesting.h"

namespace {

using dialog_testing::WhenShown;

class ConfirmTest : public testing_support::FrameworkTest {
protected:
    // The layouts as designed: these tests check their frames.
    testing_support::DesignedFrames frames;
    void SetUp() override {
        // The parent is opened before any question, so that the sheet has an open window to attach
        // to.
        parent = std::make_shared<fw::Window>(fw::Window::Frame::Document, 400, 300);
        parent->setTitle("Sessions");
        parent->Open();
    }

    // What the sheet showed while it waited.
    struct Seen {
        std::string label, yes, no;
        bool visible = false, modal = false;
        std::int64_t width = 0, height = 0;
    };

    // Asks, answering with `answer` on the shown sheet.
    bool AskAnswering(const std::string& message, const std::function<void(Confirm&)>& answer, Seen& seen) {
        // Queued ahead of Ask, which would otherwise wait with nobody to answer. The state is
        // copied before `answer` runs, because answering ends the wait.
        WhenShown([&] {
            auto sheet = Confirm::Instance();
            // The values fill Seen in its order of declaration: label, yes, no, visible, modal,
            // width, height. Swapping two members of the same type there would still compile but
            // mix up the results.
            seen = {sheet->Label1()->Text(),      sheet->PushButton1()->Caption(), sheet->PushButton2()->Caption(),
                    sheet->Visible(),             sheet->IsModalRunning(),         sheet->Width(),
                    sheet->Height()};
            answer(*sheet);
        });
        return Confirm::Ask(message, "Delete", "Cancel", parent);
    }

    std::shared_ptr<fw::Window> parent;
    testing_support::RecordingErrorSink sink;
};

TEST_F(ConfirmTest, TheButtonsAndKeysAnswerAfterTheSheetHasClosed) {
    struct Case {
        const char* how;
        std::function<void(Confirm&)> answer;
        bool expected;
    };
    // Escape is sent to the action button and still has to answer no, so the key must count for
    // the whole sheet and not just for the control that receives it.
    const Case cases[] = {
        {"action button", [](Confirm& c) { c.PushButton1()->Push(); }, true},
        {"cancel button", [](Confirm& c) { c.PushButton2()->Push(); }, false},
        {"Return", [](Confirm& c) { testing_support::Key(c.PushButton1()->NativeWidget(), Qt::Key_Return); }, true},
        {"Escape", [](Confirm& c) { testing_support::Key(c.PushButton1()->NativeWidget(), Qt::Key_Escape); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Seen seen;
        std::shared_ptr<Confirm> asked;
        // Queued before the answering action, to take hold of the sheet while the question waits.
        // The shared pointer keeps the sheet alive after Ask, so IsClosed can still be asked.
        WhenShown([&] { asked = Confirm::Instance(); });
        EXPECT_EQ(AskAnswering("Delete 3 Sessions", c.answer, seen), c.expected);
        EXPECT_EQ(seen.label, "Are You Sure You Want to Delete 3 Sessions?");
        EXPECT_EQ(seen.yes, "Delete");
        EXPECT_EQ(seen.no, "Cancel");
        EXPECT_TRUE(seen.visible);
        EXPECT_TRUE(seen.modal);
        EXPECT_EQ(seen.width, 353);
        EXPECT_EQ(seen.height, 104);
        ASSERT_NE(asked, nullptr);
        EXPECT_TRUE(asked->IsClosed());
    }
    EXPECT_TRUE(sink.reports.empty());
}

// The message is put between the layout's label text and a question mark. If a question left its
// text behind, the second label would also contain "Delete 1 Sessions"; an empty message leaves
// the space before the mark.
TEST_F(ConfirmTest, EachQuestionStartsFromTheLayoutText) {
    Seen first, second, empty;
    const auto yes = [](Confirm& c) { c.PushButton1()->Push(); };
    AskAnswering("Delete 1 Sessions", yes, first);
    AskAnswering("Delete the Group Named Work", yes, second);
    AskAnswering("", yes, empty);
    EXPECT_EQ(first.label, "Are You Sure You Want to Delete 1 Sessions?");
    EXPECT_EQ(second.label, "Are You Sure You Want to Delete the Group Named Work?");
    EXPECT_EQ(empty.label, "Are You Sure You Want to ?");
}

TEST_F(ConfirmTest, TheLayout) {
    auto sheet = Confirm::Instance();
    EXPECT_EQ(sheet->WindowFrame(), fw::Window::Frame::Sheet);
    EXPECT_FALSE(sheet->Visible());
    EXPECT_FALSE(sheet->Resizable());
    EXPECT_EQ(sheet->Title(), "");
    EXPECT_EQ(sheet->Label1()->Text(), "Are You Sure You Want to");
    EXPECT_EQ(sheet->PushButton1()->Caption(), "Untitled");
    EXPECT_EQ(sheet->DefaultButton(), sheet->PushButton1());
    EXPECT_EQ(sheet->CancelButton(), sheet->PushButton2());
    // The button that answers yes stands to the right of the other.
    EXPECT_GT(sheet->PushButton1()->Left(), sheet->PushButton2()->Left());
    EXPECT_EQ(sheet->Control(0), sheet->Label1());
    EXPECT_EQ(sheet->Control(1), sheet->PushButton1());
    EXPECT_EQ(sheet->Control(2), sheet->PushButton2());
    // Asking again while this sheet is still unclosed gives the same object. The queued actions
    // rely on that to reach the sheet that Ask is showing.
    EXPECT_EQ(Confirm::Instance(), sheet);
}

TEST_F(ConfirmTest, WithoutAParentTheQuestionIsApplicationModal) {
    bool modal = false;
    // The modal flag is read before the push, since the push ends the wait and the flag would then
    // be false.
    WhenShown([&] {
        auto sheet = Confirm::Instance();
        modal = sheet->IsModalRunning();
        sheet->PushButton1()->Push();
    });
    EXPECT_TRUE(Confirm::Ask("Quit", "Quit", "Cancel", nullptr));
    EXPECT_TRUE(modal);
}

TEST_F(ConfirmTest, Screenshot) {
    auto sheet = Confirm::Instance();
    // Ask is not used here because it would block, so the test composes the texts itself and shows
    // the sheet with ShowWithin, which returns at once.
    sheet->Label1()->setText(sheet->Label1()->Text() + " Delete the Group Named Work?");
    sheet->PushButton1()->setCaption("Delete");
    sheet->PushButton2()->setCaption("Cancel");
    sheet->ShowWithin(parent);
    QApplication::processEvents();
    const QImage image = dialog_testing::Screenshot(sheet->NativeWidget(), "confirm");
    EXPECT_GE(image.width(), 353);
}

}  // namespace
