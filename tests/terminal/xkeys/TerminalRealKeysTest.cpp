// A terminal tab under real keys, on an X server of the test's own (Xvfb),
// the keyboard driven through the XTest extension: bash's line editor gets
// what xterm sends for modified Backspace and Enter and for the keypad's
// Enter, and Shift+Insert pastes the primary selection, bracketed and
// without its controls. Skipped, with a message, when no X server can be
// started.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "common/Folders.h"
#include "common/XTestMain.h"
#include "common/x11/XPointer.h"
#include "platform/scripting/TerminalSettings.h"
#include "terminal/TerminalView.h"

namespace {

std::string skipReason;

using testing_support::WaitFor;

class TerminalRealKeys : public ::testing::Test {
protected:
    void SetUp() override {
        if (!skipReason.empty()) GTEST_SKIP() << skipReason;
        ASSERT_TRUE(input.ok());
        environment.Set("HOME", home.Path());
        environment.Set("SHELL", "/bin/sh");
        ::unsetenv("ENV");
        view.emplace(*terminal::SettingsStore().FindByName("Basic"));
        view->resize(view->SizeForCells(80, 24));
        view->StartShell();
        view->show();
        view->activateWindow();
        ASSERT_TRUE(WaitFor([&] {
            return view->windowHandle() != nullptr && view->windowHandle()->isExposed() && view->isActiveWindow() &&
                   view->hasFocus();
        }, 10000)) << "the terminal never had the keyboard";
        view->Type("PS1='REA''DY> ' exec bash --norc --noprofile\r");
        ASSERT_TRUE(WaitForText("\nREADY>")) << view->Contents();
    }
    void TearDown() override { view.reset(); }

    bool WaitForText(const std::string& text) {
        return WaitFor([&] { return view->Contents().find(text) != std::string::npos; }, 15000);
    }
    int Count(const std::string& text) const {
        const std::string contents = view->Contents();
        int count = 0;
        for (std::size_t at = contents.find(text); at != std::string::npos; at = contents.find(text, at + 1)) ++count;
        return count;
    }
    // Types plain text, a key at a time (letters, digits, space).
    void Type(const std::string& text) {
        for (const char c : text) {
            if (c == ' ') {
                input.Key("space");
            } else if (c >= 'A' && c <= 'Z') {
                input.Chord({"Shift_L", std::string(1, c)});
            } else {
                input.Key(std::string(1, c));
            }
        }
    }

    testing_support::TempFolder home{"terminal-real-keys"};
    testing_support::EnvironmentOverride environment;
    xtest::XPointer input;
    std::optional<terminal::TerminalView> view;
};

TEST_F(TerminalRealKeys, ModifiedBackspaceAndEnterEditAndRunTheLine) {
    Type("echo HELLOXX");
    input.Chord({"Shift_L", "BackSpace"});
    input.Chord({"Control_L", "BackSpace"});
    input.Chord({"Control_L", "Return"});
    EXPECT_TRUE(WaitForText("\nHELLO\n")) << view->Contents();
    Type("echo SHIFTED");
    input.Chord({"Shift_L", "Return"});
    EXPECT_TRUE(WaitForText("\nSHIFTED\n")) << view->Contents();
    Type("echo KEYPAD");
    input.Key("KP_Enter");
    EXPECT_TRUE(WaitForText("\nKEYPAD\n")) << view->Contents();
    EXPECT_EQ(Count(";2u"), 0) << view->Contents();
    EXPECT_EQ(Count(";5u"), 0) << view->Contents();
}

TEST_F(TerminalRealKeys, ShiftInsertPastesThePrimarySelection) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard->supportsSelection());
    clipboard->setText(QStringLiteral("echo NOT-THE-SELECTION"), QClipboard::Clipboard);
    // A pasted end marker must not end the bracketed paste and let the rest
    // run as typed.
    clipboard->setText(QString::fromUtf8("echo PRIMARY-PASTE\x1b[201~echo INJECTED-RAN\n"), QClipboard::Selection);
    input.Chord({"Shift_L", "Insert"});
    ASSERT_TRUE(WaitForText("INJECTED-RAN")) << view->Contents();
    EXPECT_EQ(Count("READY>"), 1) << "the paste ran: " << view->Contents();
    input.Key("Return");
    EXPECT_TRUE(WaitForText("\nPRIMARY-PASTE[201~echo INJECTED-RAN\n")) << view->Contents();
    EXPECT_EQ(Count("NOT-THE-SELECTION"), 0) << view->Contents();
}

}  // namespace

int main(int argc, char** argv) {
    return testing_support::RunTestsOnXServer(argc, argv, skipReason, "the real keys");
}
