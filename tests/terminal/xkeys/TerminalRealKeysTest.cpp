// A terminal tab under real keys, on an X server of the test's own (Xvfb),
// the keyboard and pointer driven through the XTest extension: bash's line
// editor gets what xterm sends for modified Backspace and Enter, for the
// keypad's Enter, for the keypad's digits with NumLock on in the
// application keypad mode and for keys that type control characters;
// Shift+Insert pastes the primary selection, bracketed and without its
// controls; a wheel notch is one report in mouse-reporting mode, as in
// xterm; the right button's menu copies, pastes and copies or opens a link;
// and a Ctrl+click on a web address or on a hyperlink that the program set
// (OSC 8) hands it to the desktop's handler (xdg-open, here a stand-in first
// on the PATH), and no other link; Ctrl+Shift+F finds text typed in the
// scrollback and scrolls the view to it. Skipped, with a message, when no X
// server can be started.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QScrollBar>
#include <QSinglePointEvent>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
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

// The stand-in link handler's folder, one for the whole run: Qt keeps the
// handler it first found on the PATH for the life of the process, so a test
// run again in the same process (--gtest_repeat) finds it where it was.
const testing_support::TempFolder& HandlerFolder() {
    static const testing_support::TempFolder folder{"terminal-real-keys-handler"};
    return folder;
}

// Where a window was last told the pointer is (by its mouse moves and
// entries), as the application handles them.
class PointerSeen : public QObject {
public:
    std::optional<QPoint> At() const { return at_; }
    void Forget() { at_.reset(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* pointer = dynamic_cast<const QSinglePointEvent*>(event);
        if (pointer != nullptr && (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter))
            at_ = pointer->globalPosition().toPoint();
        return QObject::eventFilter(watched, event);
    }

private:
    std::optional<QPoint> at_;
};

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
        view->windowHandle()->installEventFilter(&pointerSeen);
        view->Type("PS1='REA''DY> ' exec bash --norc --noprofile\r");
        ASSERT_TRUE(WaitForText("\nREADY>")) << view->Contents();
    }
    void TearDown() override { view.reset(); }

    // Moves the pointer to `at` (on the screen); whether the view's window
    // has been told it is there. A pointer there already is not moved.
    bool PointerTo(const QPoint& at) {
        if (QCursor::pos() == at) return true;
        pointerSeen.Forget();
        input.MoveTo(at.x(), at.y());
        return WaitFor([&] { return pointerSeen.At() == at; }, 5000);
    }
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
    // The left edge of a cell's middle, on the screen: where a selection
    // from that cell starts or one up to it ends.
    QPoint CellEdgeOnScreen(int col, int row) const {
        const QSizeF cell = view->CellSize();
        return view->viewport()->mapToGlobal(
            QPoint(static_cast<int>(col * cell.width()) + 1, static_cast<int>((row + 0.5) * cell.height())));
    }
    // The view's right-button menu once it shows, or null.
    QMenu* ContextMenu() {
        QMenu* menu = nullptr;
        WaitFor([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr && menu->isVisible();
        }, 5000);
        return menu;
    }
    // Right-clicks the cell and clicks the menu's item `text`; false when
    // the menu or the item does not show, or the item is disabled.
    bool ChooseFromMenu(int col, int row, const QString& text) {
        if (!PointerTo(CellOnScreen(col, row))) return false;
        input.Click(3);
        QMenu* menu = ContextMenu();
        if (menu == nullptr) return false;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (QString(action->text()).remove(QLatin1Char('&')) == text) chosen = action;
        }
        if (chosen == nullptr || !chosen->isEnabled()) {
            menu->close();
            return false;
        }
        const QPoint item = menu->mapToGlobal(menu->actionGeometry(chosen).center());
        input.MoveTo(item.x(), item.y());
        WaitFor([&] { return menu->activeAction() == chosen; }, 5000);
        input.Click(1);
        return WaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000);
    }
    // The character codes of the line that `read` gets once `keys` are
    // typed and Return ends it, in a program that set `modes` first.
    std::string CodesRead(const std::string& modes, const std::function<void()>& keys) {
        const std::string marker = "CODES" + std::to_string(++readCount);
        // The keys once the line editor has given the terminal back to
        // `read` (it has when the command's first output shows); the codes,
        // printed after a command substitution, once their end mark shows
        // (the marker's row ends before they are written).
        view->Type("printf '" + modes + "WAI''TING-" + marker + "\\n'; IFS= read -r line; printf '\\033[>4m" +
                   marker.substr(0, 2) + "''" + marker.substr(2) +
                   ":'; printf '%d ' $(printf '%s' \"$line\" | od -An -tu1); echo '-EN''D'\r");
        if (!WaitForText("\nWAITING-" + marker + "\n")) return "(never waited)";
        keys();
        input.Key("Return");
        const std::string end = "-END";
        std::string contents;
        WaitFor([&] {
            contents = view->Contents();
            const std::size_t at = contents.find(marker + ":");
            return at != std::string::npos && contents.find(end, at) != std::string::npos;
        }, 15000);
        const std::size_t at = contents.find(marker + ":");
        if (at == std::string::npos || contents.find(end, at) == std::string::npos) return "(never read)";
        const std::size_t from = at + marker.size() + 1;
        std::string codes = contents.substr(from, contents.find(end, from) - from);
        while (!codes.empty() && codes.back() == ' ') codes.pop_back();
        return codes;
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
    PointerSeen pointerSeen;
    std::optional<terminal::TerminalView> view;
    int readCount = 0;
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

// Ctrl+Shift+F opens the find bar with the keyboard in its field; the text
// typed is found as it is typed (case ignored) in the scrollback, and Return
// keeps to the one match, the view scrolled up to it; Escape closes the bar
// and gives the keyboard back to the terminal. The right button's menu's
// Find… opens it as well.
TEST_F(TerminalRealKeys, FindScrollsTheViewToTheTextTypedInTheScrollback) {
    view->Type("printf 'FOU''NDIT\\n'; seq 1 200; printf 'DO''NE\\n'\r");
    ASSERT_TRUE(WaitForText("\nDONE\n")) << view->Contents();
    const std::string contents = view->Contents();
    const auto line = static_cast<int>(std::count(contents.begin(), contents.begin() + contents.find("\nFOUNDIT\n"), '\n')) + 1;
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->value(), line) << "the line is in the scrollback, out of sight";

    input.Chord({"Control_L", "Shift_L", "f"});
    ASSERT_TRUE(WaitFor([&] { return view->FindShown(); }, 5000)) << "the find bar opens";
    auto* field = view->findChild<QLineEdit*>(QStringLiteral("findField"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(WaitFor([&] { return field->hasFocus(); }, 5000)) << "the keyboard is in the field";
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Find"));
    Type("foundit");
    EXPECT_TRUE(WaitFor([&] { return field->text() == QStringLiteral("foundit"); }, 5000)) << field->text().toStdString();
    input.Key("Return");
    const auto shown = [&] { return bar->value() <= line && line < bar->value() + view->Cells().height(); };
    EXPECT_TRUE(WaitFor(shown, 5000)) << "line " << line << ", view from " << bar->value();
    const auto* result = view->findChild<QLabel*>(QStringLiteral("findResult"));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->text().toStdString(), "1 of 1");
    EXPECT_EQ(field->accessibleDescription().toStdString(), "1 of 1") << "told to screen readers";
    EXPECT_EQ(view->Contents().find("foundit"), std::string::npos) << "no key reached the shell";

    input.Key("Escape");
    EXPECT_TRUE(WaitFor([&] { return !view->FindShown() && view->hasFocus(); }, 5000)) << "the terminal has the keyboard";
    Type("echo BACK");
    input.Key("Return");
    EXPECT_TRUE(WaitForText("\nBACK\n")) << view->Contents();

    // The right button's menu opens it too, the text found before in it.
    ASSERT_TRUE(ChooseFromMenu(0, 0, QString::fromUtf8("Find\u2026")));
    ASSERT_TRUE(WaitFor([&] { return view->FindShown() && field->hasFocus(); }, 5000));
    EXPECT_EQ(field->text(), QStringLiteral("foundit"));
    input.Key("Escape");
    EXPECT_TRUE(WaitFor([&] { return !view->FindShown() && view->hasFocus(); }, 5000));
}

TEST_F(TerminalRealKeys, TheKeypadTypesDigitsWithNumLockInTheApplicationKeypadMode) {
    // As less, mc and vim set it.
    view->Type("printf '\\033='\r");
    // The mode is set once the next prompt shows.
    ASSERT_TRUE(WaitFor([&] { return Count("READY>") == 2; }, 15000)) << view->Contents();
    input.SetNumLock(true);
    Type("echo ");
    for (const char* key : {"KP_1", "KP_Decimal", "KP_5", "KP_Add", "KP_0", "KP_Multiply", "KP_9"}) input.Key(key);
    input.Chord({"Shift_L", "KP_Enter"});
    EXPECT_TRUE(WaitForText("\n1.5+0*9\n")) << view->Contents();
    // With NumLock off the keypad's operators send the application forms,
    // which bash's line editor does not insert.
    input.SetNumLock(false);
    EXPECT_EQ(CodesRead("\\033=", [&] {
        input.Key("KP_Add");
        input.Key("KP_Enter");
    }), "27 79 107 27 79 77");
}

TEST_F(TerminalRealKeys, CtrlSlashAndCtrlBackspaceTypeXtermsControlCharacters) {
    EXPECT_EQ(CodesRead("", [&] { input.Chord({"Control_L", "slash"}); }), "31") << "readline's undo";
    EXPECT_EQ(CodesRead("", [&] { input.Chord({"Control_L", "minus"}); }), "45");
    EXPECT_EQ(CodesRead("\\033[>4;2m", [&] { input.Chord({"Control_L", "BackSpace"}); }), "8");
    EXPECT_EQ(CodesRead("\\033[>4;2m", [&] { input.Chord({"Control_L", "a"}); }), "27 91 50 55 59 53 59 57 55 126")
        << "ESC [27;5;97~";
}

TEST_F(TerminalRealKeys, AWheelNotchIsOneReportInMouseReportingMode) {
    const std::string file = home.Path() + "/reports";
    // The reports a program reads while it asks for them (SGR form), until
    // it has seen a second of silence after the first.
    view->Type("clear; stty raw -echo; printf '\\033[?1000h\\033[?1006hREAD''Y\\r\\n'; "
               "timeout --foreground 2 cat > '" + file + "'; printf '\\033[?1000l\\033[?1006lDO''NE\\r\\n'; "
               "stty sane\r");
    ASSERT_TRUE(WaitForText("\nREADY")) << view->Contents();
    const auto reportsRead = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    ASSERT_TRUE(PointerTo(CellOnScreen(10, 5))) << "the pointer never reached the view";
    // Each notch once the program has read a report for every notch before
    // it (a wheel report at that cell, ESC [ < 64 ; 11 ; 6 M, has 11 bytes).
    constexpr std::size_t kWheelReportBytes = 11;
    std::size_t notches = 0;
    for (const int button : {4, 5, 5}) {
        input.Click(button);
        ++notches;
        WaitFor([&] { return reportsRead().size() >= notches * kWheelReportBytes; }, 5000);
    }
    // The right button goes to the program too; no menu shows.
    input.Click(3);
    ASSERT_TRUE(WaitForText("\nDONE")) << view->Contents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu showed while the program reads the mouse";
    const std::string reports = reportsRead();
    EXPECT_EQ(reports, "\x1b[<64;11;6M\x1b[<65;11;6M\x1b[<65;11;6M\x1b[<2;11;6M\x1b[<2;11;6m")
        << "one report a notch, as xterm sends: " << testing::PrintToString(reports);
}

TEST_F(TerminalRealKeys, TheRightButtonsMenuCopiesPastesAndHandlesLinks) {
    view->Type("clear; echo COPY''ME-PLEASE https://example.org/menu\r");
    int row = -1;
    ASSERT_TRUE(WaitFor([&] { return (row = RowOf("COPYME-PLEASE https://example.org/menu")) >= 0; }, 15000))
        << view->Contents();
    QGuiApplication::clipboard()->setText(QStringLiteral("NOT-COPIED"), QClipboard::Clipboard);

    // Copy: the selection made with the left button.
    const QPoint from = CellEdgeOnScreen(0, row);
    const QPoint to = CellEdgeOnScreen(13, row);
    input.MoveTo(from.x(), from.y());
    input.Button(true);
    input.MoveTo((from.x() + to.x()) / 2, to.y());
    input.MoveTo(to.x(), to.y());
    input.Button(false);
    ASSERT_TRUE(WaitFor([&] { return view->SelectedText() == QStringLiteral("COPYME-PLEASE"); }, 5000))
        << view->SelectedText().toStdString();
    ASSERT_TRUE(ChooseFromMenu(4, row, QStringLiteral("Copy")));
    EXPECT_TRUE(WaitFor([] {
        return QGuiApplication::clipboard()->text(QClipboard::Clipboard) == QStringLiteral("COPYME-PLEASE");
    }, 5000)) << QGuiApplication::clipboard()->text(QClipboard::Clipboard).toStdString();

    // Paste: the clipboard typed at the prompt.
    Type("echo X");
    ASSERT_TRUE(ChooseFromMenu(4, row, QStringLiteral("Paste")));
    input.Key("Return");
    EXPECT_TRUE(WaitForText("\nXCOPYME-PLEASE\n")) << view->Contents();
    // From the keyboard: the menu key shows it, its item's letter chooses.
    Type("echo Y");
    input.Key("Menu");
    ASSERT_NE(ContextMenu(), nullptr) << "the menu key showed no menu";
    input.Key("p");
    ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
    input.Key("Return");
    EXPECT_TRUE(WaitForText("\nYCOPYME-PLEASE\n")) << view->Contents();

    // The link under the pointer: copied, and opened by what opens links.
    ASSERT_FALSE(ChooseFromMenu(2, row, QStringLiteral("Copy Link"))) << "no link there";
    ASSERT_TRUE(ChooseFromMenu(20, row, QStringLiteral("Copy Link")));
    EXPECT_TRUE(WaitFor([] {
        return QGuiApplication::clipboard()->text(QClipboard::Clipboard) == QStringLiteral("https://example.org/menu");
    }, 5000)) << QGuiApplication::clipboard()->text(QClipboard::Clipboard).toStdString();
    std::vector<std::string> opened;
    terminal::TerminalView::SetLinkOpener([&](const QUrl& url) { opened.push_back(url.toString().toStdString()); });
    const bool chosen = ChooseFromMenu(30, row, QStringLiteral("Open Link"));
    terminal::TerminalView::SetLinkOpener(nullptr);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/menu"});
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
    // notes each address it is given (none yet).
    const std::filesystem::path bin = HandlerFolder() / "bin";
    const std::filesystem::path opened = HandlerFolder() / "opened";
    std::filesystem::create_directories(bin);
    std::filesystem::remove(opened);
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
    ASSERT_TRUE(PointerTo(CellOnScreen(4, row + 1))) << "the pointer never reached the hyperlink";
    // The last click's Ctrl let go has reached the view and the screen: what
    // is read as before shows no link underlined.
    ASSERT_TRUE(WaitFor([&] { return view->viewport()->cursor().shape() == Qt::IBeamCursor; }, 5000));
    xtest::XPointer::Pixels before = input.Screenshot();
    ASSERT_TRUE(WaitFor([&] {
        xtest::XPointer::Pixels again = input.Screenshot();
        const bool settled = again.argb == before.argb;
        before = std::move(again);
        return settled;
    }, 5000));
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
