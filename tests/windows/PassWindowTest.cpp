#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "sessions/Keychain.h"
#include "windows/DialogTesting.h"
#include "windows/PassWindow.h"

namespace {

using dialog_testing::WhenShown;

// The dialog with its own copy of the answer in view.
class InspectedPassWindow : public passwindow {
public:
    const std::string& Kept() const { return pass; }
};

void Type(QWidget* widget, const std::string& text) {
    for (char c : text) testing_support::Key(widget, 0, Qt::NoModifier, QString(QChar(c)));
}

class PassWindowTest : public testing_support::FrameworkTest {
protected:
    testing_support::DesignedFrames frames;
    std::shared_ptr<InspectedPassWindow> Make() {
        auto dialog = std::make_shared<InspectedPassWindow>();
        dialog->Build();
        dialog->setVisible(false);
        dialog->Open();
        return dialog;
    }

    testing_support::RecordingErrorSink sink;
};

TEST_F(PassWindowTest, SaveCancelAndTheCloseBox) {
    struct Case {
        const char* how;
        std::string typed;
        std::function<void(passwindow&)> answer;
        std::optional<std::string> expected;
    };
    const auto save = [](passwindow& d) { d.PushButton1()->Push(); };
    const Case cases[] = {
        {"Save keeps blanks", "  s3cret pass ", save, std::string("  s3cret pass ")},
        {"Save with nothing typed", "", save, std::string()},
        {"Return saves", "hunter2",
         [](passwindow& d) { testing_support::Key(d.password()->NativeWidget(), Qt::Key_Return); },
         std::string("hunter2")},
        {"Cancel", "typed", [](passwindow& d) { d.PushButton2()->Push(); }, std::nullopt},
        {"Escape cancels", "typed",
         [](passwindow& d) { testing_support::Key(d.password()->NativeWidget(), Qt::Key_Escape); }, std::nullopt},
        {"the close box", "typed", [](passwindow& d) { d.NativeWidget()->close(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto dialog = Make();
        bool modal = false;
        std::string shownTitle;
        WhenShown([&] {
            modal = dialog->IsModalRunning();
            shownTitle = dialog->Title();
            dialog->password()->SetFocus();
            Type(dialog->password()->NativeWidget(), c.typed);
            c.answer(*dialog);
        });
        EXPECT_EQ(dialog->getpass(), c.expected);
        EXPECT_TRUE(modal);
        EXPECT_EQ(shownTitle, "Password");
        EXPECT_TRUE(dialog->IsClosed());
        // Neither the field nor the dialog keeps what was typed.
        EXPECT_EQ(dialog->password()->Text(), "");
        EXPECT_EQ(dialog->Kept(), "");
    }
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(sink.notices.empty());
}

TEST_F(PassWindowTest, TheFieldIsWipedInPlace) {
    auto dialog = Make();
    dialog->password()->setText("p4ssw0rd");
    auto* edit = qobject_cast<QLineEdit*>(dialog->password()->NativeWidget());
    ASSERT_NE(edit, nullptr);
    // A copy sharing the field's buffer sees the wipe.
    const QString shared = edit->text();
    WhenShown([&] { dialog->PushButton1()->Push(); });
    EXPECT_EQ(dialog->getpass(), std::optional<std::string>("p4ssw0rd"));
    EXPECT_EQ(shared, QString(8, QChar(0)));
}

// The field is named by its label, its text never read out, and the
// label's mnemonic (Alt+P) takes the keyboard to it.
TEST_F(PassWindowTest, TheFieldIsNamedByItsLabel) {
    auto dialog = Make();
    dialog->Show();
    testing_support::Activate(dialog->NativeWidget());
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(dialog->password()->NativeWidget());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(QAccessible::Name).toStdString(), "Password:");
    Type(dialog->password()->NativeWidget(), "s3cret");
    EXPECT_EQ(shown->text(QAccessible::Value).toStdString().find("s3cret"), std::string::npos);
    dialog->PushButton1()->SetFocus();
    testing_support::Key(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(dialog->password()->HasFocus());
    dialog->Close();
}

// Tab goes from the field to the buttons in the order they stand, Cancel
// then Save, and back to the field.
TEST_F(PassWindowTest, TabFollowsTheButtonsAsTheyStand) {
    auto dialog = Make();
    dialog->Show();
    testing_support::Activate(dialog->NativeWidget());
    dialog->password()->SetFocus();
    QApplication::processEvents();
    ASSERT_LT(dialog->PushButton2()->Left(), dialog->PushButton1()->Left()) << "Cancel stands left of Save";
    std::vector<QWidget*> reached;
    for (int i = 0; i < 3; ++i) {
        testing_support::Key(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        reached.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(reached, (std::vector<QWidget*>{dialog->PushButton2()->NativeWidget(), dialog->PushButton1()->NativeWidget(),
                                              dialog->password()->NativeWidget()}));
    dialog->Close();
}

TEST_F(PassWindowTest, TheLayout) {
    auto dialog = passwindow::Instance();
    EXPECT_EQ(dialog->WindowFrame(), fw::Window::Frame::MovableModal);
    EXPECT_EQ(dialog->Width(), 270);
    EXPECT_EQ(dialog->Height(), 90);
    EXPECT_FALSE(dialog->Resizable());
    EXPECT_TRUE(dialog->password()->Password());
    EXPECT_EQ(dialog->password()->Text(), "");
    EXPECT_EQ(dialog->StaticText1()->Text(), "Password:");
    EXPECT_EQ(dialog->PushButton1()->Caption(), "Save");
    EXPECT_EQ(dialog->PushButton2()->Caption(), "Cancel");
    EXPECT_EQ(dialog->DefaultButton(), dialog->PushButton1());
    EXPECT_EQ(dialog->CancelButton(), dialog->PushButton2());
    EXPECT_GT(dialog->PushButton1()->Left(), dialog->PushButton2()->Left());
    EXPECT_EQ(dialog->Control(0), dialog->password());
    EXPECT_EQ(passwindow::Instance(), dialog);
}

TEST_F(PassWindowTest, TheFactoryAsksWithAFreshDialogEachTime) {
    const Globals::PasswordPromptFactory factory = passwindow::Factory();
    std::shared_ptr<passwindow> first;
    WhenShown([&] {
        first = passwindow::Instance();
        first->password()->setText("one");
        first->PushButton1()->Push();
    });
    EXPECT_EQ(factory()->getpass(), std::optional<std::string>("one"));
    std::string fieldAtStart = "unset";
    std::shared_ptr<passwindow> second;
    WhenShown([&] {
        second = passwindow::Instance();
        fieldAtStart = second->password()->Text();
        second->PushButton2()->Push();
    });
    EXPECT_EQ(factory()->getpass(), std::nullopt);
    EXPECT_NE(first, second);
    EXPECT_EQ(fieldAtStart, "");
}

TEST_F(PassWindowTest, Screenshot) {
    auto dialog = passwindow::Instance();
    dialog->password()->setText("secret");
    dialog->Show();
    QApplication::processEvents();
    const QImage image = dialog_testing::Screenshot(dialog->NativeWidget(), "password");
    EXPECT_GE(image.width(), 270);
}

}  // namespace
