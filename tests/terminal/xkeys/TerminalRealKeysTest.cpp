// A terminal tab under real keys, on an X server of the test's own (Xvfb),
// the keyboard driven through the XTest extension: bash's line editor gets
// what xterm sends for modified Backspace and Enter and for the keypad's
// Enter, Shift+Insert pastes the primary selection, bracketed and without
// its controls, and a Ctrl+click on a web address or on a hyperlink that
// the program set (OSC 8) hands it to the desktop's handler (xdg-open, here
// a stand-in first on the PATH), and no other link. Skipped, with a
// message, when no X server can be started.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "common/TextRows.h"
#include "common/Folders.h"
#include "common/XTestMain.h"
#include "common/x11/XPointer.h"
#include "platform/scripting/TerminalSettings.h"
#include "terminal/TerminalView.h"

namespace {

std::string skipReason;

using testing_support::WaitFor;

// Whether a process runs the program at `path` (the stand-in handler, a
// script: its path is an argument of the shell that runs it).
bool HandlerRuns(const std::filesystem::path& path) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream file(entry.path() / "cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (line.find(path.string()) != std::string::npos) return true;
    }
    return false;
}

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
    // The row on screen of the first line equal to `text` (no scrollback yet).
    int RowOf(const std::string& text) const {
        return testing_support::RowOfLine(view->Contents(), text);
    }
    // The middle of a cell of the view, on the screen.
    QPoint CellOnScreen(int col, int row) const {
        const QSizeF cell = view->CellSize();
        return view->viewport()->mapToGlobal(
            QPoint(static_cast<int>((col + 0.5) * cell.width()), static_cast<int>((row + 0.5) * cell.height())));
    }
    // Ctrl held while the pointer goes to the cell and clicks there.
    void CtrlClick(int col, int row) {
        const QPoint at = CellOnScreen(col, row);
        input.MoveTo(at.x(), at.y());
        input.KeyHold("Control_L", true);
        input.MoveTo(at.x() + 1, at.y());
        input.Button(true);
        input.Button(false);
        input.KeyHold("Control_L", false);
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

TEST_F(TerminalRealKeys, CtrlClickHandsWebAndHyperlinksToTheDesktopsHandlerAndNoOtherLink) {
    // The desktop's handler: a stand-in xdg-open first on the PATH that
    // notes each address it is given.
    const std::filesystem::path bin = std::filesystem::path(home.Path()) / "bin";
    const std::filesystem::path opened = std::filesystem::path(home.Path()) / "opened";
    std::filesystem::create_directories(bin);
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << opened.string() << "'\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    environment.Set("PATH", bin.string() + ":" + std::getenv("PATH"));
    const auto openedLines = [&] {
        std::ifstream file(opened);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    };

    view->Type("clear; E='\\033]8;;\\033\\\\'; printf \"PLAIN https://example.org/plain X\\n"
               "\\033]8;;https://example.org/osc-8\\033\\\\OSC-EIGHT${E} "
               "\\033]8;;javascript:alert(1)\\033\\\\https://looks.example/${E} "
               "\\033]8;;file:///etc/passwd\\007FILE${E}\\njavascript:alert(2) file:///etc/shadow\\n\"\r");
    int row = -1;
    ASSERT_TRUE(WaitFor([&] { return (row = RowOf("PLAIN https://example.org/plain X")) >= 0; }, 15000))
        << view->Contents();
    ASSERT_TRUE(WaitForText("OSC-EIGHT https://looks.example/ FILE\njavascript:alert(2)")) << view->Contents();

    CtrlClick(12, row);
    ASSERT_TRUE(WaitFor([&] { return openedLines().size() == 1; }, 10000)) << "the handler never ran";
    EXPECT_EQ(openedLines().front(), "https://example.org/plain");
    CtrlClick(3, row + 1);
    ASSERT_TRUE(WaitFor([&] { return openedLines().size() == 2; }, 10000));
    EXPECT_EQ(openedLines().back(), "https://example.org/osc-8") << "the hyperlink's address, not its text";

    // Ctrl held over the hyperlink underlines it, and only it.
    const QPoint over = CellOnScreen(4, row + 1);
    input.MoveTo(over.x(), over.y());
    // The view has seen the pointer arrive over the hyperlink.
    WaitFor([&] { return QCursor::pos() == over && view->viewport()->underMouse(); }, 5000);
    const xtest::XPointer::Pixels before = input.Screenshot();
    input.KeyHold("Control_L", true);
    ASSERT_TRUE(WaitFor([&] { return view->viewport()->cursor().shape() == Qt::PointingHandCursor; }, 5000));
    // The underline has reached the screen: the hyperlink's cells show otherwise than before.
    xtest::XPointer::Pixels held;
    const auto changedIn = [&](const xtest::XPointer::Pixels& now, int col) {
        const QPoint top = CellOnScreen(col, row + 1) - QPoint(0, static_cast<int>(view->CellSize().height() / 2));
        for (int y = top.y(); y < top.y() + static_cast<int>(view->CellSize().height()); ++y) {
            const auto at = static_cast<std::size_t>(y * before.width + top.x());
            if (before.argb[at] != now.argb[at]) return true;
        }
        return false;
    };
    WaitFor([&] {
        held = input.Screenshot();
        return held.argb.size() == before.argb.size() && !before.argb.empty() && changedIn(held, 0) &&
               changedIn(held, 4) && changedIn(held, 8);
    }, 5000);
    input.KeyHold("Control_L", false);
    ASSERT_TRUE(WaitFor([&] { return view->viewport()->cursor().shape() == Qt::IBeamCursor; }, 5000));
    ASSERT_FALSE(before.argb.empty());
    ASSERT_EQ(before.argb.size(), held.argb.size());
    const auto changed = [&](int col) { return changedIn(held, col); };
    for (const int col : {0, 4, 8}) EXPECT_TRUE(changed(col)) << "column " << col << " is underlined";
    for (const int col : {10, 20, 34}) EXPECT_FALSE(changed(col)) << "column " << col << " is not";

    // The javascript: hyperlink shown as a web address, the file: one, and
    // the same schemes written out: none opens. (A web address clicked
    // last shows that the clicks before it were all handled.)
    CtrlClick(15, row + 1);
    CtrlClick(34, row + 1);
    CtrlClick(4, row + 2);
    CtrlClick(25, row + 2);
    CtrlClick(6, row);
    ASSERT_TRUE(WaitFor([&] { return openedLines().size() >= 3; }, 10000));
    // Every handler the clicks started has ended (each was started before
    // the last one, whose address is written), so a wrong one would have
    // written its address by now.
    WaitFor([&] { return !HandlerRuns(bin / "xdg-open"); }, 10000);
    EXPECT_EQ(openedLines(), (std::vector<std::string>{"https://example.org/plain", "https://example.org/osc-8",
                                                       "https://example.org/plain"}));
}

}  // namespace

int main(int argc, char** argv) {
    return testing_support::RunTestsOnXServer(argc, argv, skipReason, "the real keys");
}
