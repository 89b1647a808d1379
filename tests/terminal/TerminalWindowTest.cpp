// A Terminal window in this process, with real shells: the user's zoom over
// every tab keeping the columns and rows, the keys that go from tab to tab,
// the question asked before the user closes a tab or the window where a
// program runs, and the row of many tabs staying where it stood, the current
// tab or its neighbour current and in sight, as a tab closes or is retitled.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "common/EventLoop.h"
#include "common/Folders.h"
#include "platform/scripting/TerminalSettings.h"
#include "terminal/ScrollBarPictures.h"
#include "terminal/TerminalApp.h"
#include "terminal/TerminalView.h"
#include "terminal/TerminalWindow.h"

namespace {

using terminal::SettingsStore;
using terminal::TerminalView;
using terminal::TerminalWindow;
using testing_support::WaitFor;

class TerminalWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment_.Set("HOME", home_.Path());
        environment_.Set("SHELL", "/bin/sh");
        ::unsetenv("ENV");
        TerminalWindow::SetCloseQuestion([this](const QString& text) {
            questions_.push_back(text.toStdString());
            return answer_;
        });
        app_.emplace(SettingsStore());
        window_ = app_->NewWindow();
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(WaitForPrompt(window_->CurrentTab()));
    }
    void TearDown() override {
        app_.reset();
        TerminalWindow::SetCloseQuestion(nullptr);
    }

    static bool WaitForPrompt(TerminalView* view) {
        return WaitFor([&] { return view->Contents().find_first_not_of(" \n") != std::string::npos; });
    }
    static void Chord(TerminalView* view, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(view, &press);
    }
    // The window manager's close button.
    bool CloseFromTheWindowManager() { return window_->close(); }

    testing_support::TempFolder home_{"terminal-window"};
    testing_support::EnvironmentOverride environment_;
    std::optional<terminal::TerminalApp> app_;
    TerminalWindow* window_ = nullptr;
    std::vector<std::string> questions_;
    bool answer_ = false;
};

// A new window stands inside the screen's free area, also where 80 columns
// of its font (a large desktop font, a set's own size) are wider than it.
TEST_F(TerminalWindowTest, ANewWindowStandsInsideTheScreen) {
    const QRect available = window_->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window_->geometry())) << "a window of the default set";
    const std::string path = home_.Path() + "/large.json";
    std::ofstream(path) << R"({"settingsSets":[{"id":"1","name":"Large","fontSize":48,"foreground":"#000000",)"
                           R"("background":"#ffffff","cursor":"#808080","selection":"#aaccff"}]})";
    SettingsStore large;
    large.Load(QString::fromStdString(path));
    ASSERT_EQ(large.Default().name, "Large");
    terminal::TerminalApp other(std::move(large));
    TerminalWindow* window = other.NewWindow();
    ASSERT_GT(window->CurrentTab()->SizeForCells(80, 24).width(), available.width()) << "the test's font is large";
    EXPECT_TRUE(available.contains(window->geometry()))
        << window->geometry().x() << "," << window->geometry().y() << " " << window->geometry().width() << "x"
        << window->geometry().height() << " in " << available.width() << "x" << available.height();
}

TEST_F(TerminalWindowTest, ZoomGrowsEveryTabsFontAndKeepsTheColumnsAndRows) {
    TerminalView* first = window_->CurrentTab();
    // Small enough that a larger font still fits the screen.
    window_->resize(first->SizeForCells(40, 12) + (window_->size() - first->size()));
    ASSERT_TRUE(WaitFor([&] { return first->Cells() == QSize(40, 12); }))
        << first->Cells().width() << "x" << first->Cells().height() << " window " << window_->width() << "x"
        << window_->height() << " view " << first->width() << "x" << first->height();
    TerminalView* second = window_->AddTab(SettingsStore().Default(), true);
    ASSERT_TRUE(WaitForPrompt(second));
    const double size = second->TextFont().pointSizeF();
    const QSize cells = second->Cells();

    Chord(second, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    Chord(second, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window_->Zoom(), 2);
    EXPECT_DOUBLE_EQ(first->TextFont().pointSizeF(), size + 2) << "the zoom is the window's, every tab's";
    EXPECT_DOUBLE_EQ(second->TextFont().pointSizeF(), size + 2);
    EXPECT_TRUE(WaitFor([&] { return second->Cells() == cells; }))
        << "the window grows to keep " << cells.width() << "x" << cells.height() << ", not "
        << second->Cells().width() << "x" << second->Cells().height();

    Chord(second, Qt::Key_Underscore, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(second->TextFont().pointSizeF(), size + 1);
    TerminalView* third = window_->AddTab(SettingsStore().Default(), true);
    EXPECT_DOUBLE_EQ(third->TextFont().pointSizeF(), size + 1) << "a new tab takes the window's zoom";
    Chord(third, Qt::Key_ParenRight, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window_->Zoom(), 0);
    EXPECT_DOUBLE_EQ(first->TextFont().pointSizeF(), size);
    EXPECT_TRUE(WaitFor([&] { return third->Cells() == cells; }));

    for (int i = 0; i < 200; ++i) Chord(third, Qt::Key_Minus, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_GE(third->TextFont().pointSizeF(), 4.0) << "the font never shrinks away";
    for (int i = 0; i < 200; ++i) Chord(third, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    const QSize available = window_->screen()->availableGeometry().size();
    EXPECT_LE(window_->width(), available.width()) << "the window grows no larger than the screen";
    EXPECT_LE(window_->height(), available.height());
}

// A zoom in and out keeps an 80-column line as it was: the screen keeps its
// 80 columns while the window grows to them in the larger font (it is not
// narrowed to what the old size shows first), and again when it shrinks.
TEST_F(TerminalWindowTest, AZoomInAndOutKeepsAnEightyColumnLine) {
    const std::string path = home_.Path() + "/small.json";
    std::ofstream(path) << R"({"settingsSets":[{"id":"1","name":"Small","fontSize":7,"foreground":"#000000",)"
                           R"("background":"#ffffff","cursor":"#808080","selection":"#aaccff"}]})";
    SettingsStore small;
    small.Load(QString::fromStdString(path));
    terminal::TerminalApp other(std::move(small));
    TerminalWindow* window = other.NewWindow();
    TerminalView* view = window->CurrentTab();
    ASSERT_TRUE(WaitForPrompt(view));
    window->resize(view->SizeForCells(80, 24) + (window->size() - view->size()));
    ASSERT_TRUE(WaitFor([&] { return view->Cells() == QSize(80, 24); }))
        << view->Cells().width() << "x" << view->Cells().height();
    view->Type("for i in 1 2 3 4 5 6 7 8; do printf 0123456789; done; echo\n");
    std::string line;
    for (int i = 0; i < 8; ++i) line += "0123456789";
    ASSERT_TRUE(WaitFor([&] { return view->Contents().find("\n" + line + "\n") != std::string::npos; }))
        << view->Contents();
    const std::string before = view->Contents();
    const int width = view->width();

    Chord(view, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view->Cells(), QSize(80, 24)) << "the screen waits for the window's new size";
    ASSERT_TRUE(WaitFor([&] { return view->width() > width; })) << "the window grows";
    EXPECT_TRUE(WaitFor([&] { return view->Cells() == QSize(80, 24); }))
        << view->Cells().width() << "x" << view->Cells().height();
    EXPECT_EQ(view->Contents(), before);

    Chord(view, Qt::Key_ParenRight, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view->Cells(), QSize(80, 24));
    ASSERT_TRUE(WaitFor([&] { return view->width() == width; })) << "the window shrinks back";
    EXPECT_TRUE(WaitFor([&] { return view->Cells() == QSize(80, 24); }))
        << view->Cells().width() << "x" << view->Cells().height();
    EXPECT_EQ(view->Contents(), before) << "every character kept";
}

// Counts the paints of a widget.
class Paints : public QObject {
public:
    explicit Paints(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

TEST_F(TerminalWindowTest, KeysGoFromTabToTabAndTheTabReachedDraws) {
    std::vector<TerminalView*> tabs{window_->CurrentTab()};
    for (int i = 0; i < 11; ++i) tabs.push_back(window_->AddTab(SettingsStore().Default(), true));
    std::vector<std::unique_ptr<Paints>> paints;
    for (TerminalView* tab : tabs) {
        ASSERT_TRUE(WaitForPrompt(tab));
        paints.push_back(std::make_unique<Paints>(tab->viewport()));
    }
    // From the last tab: round to the first, on, back, round to the last, back.
    const std::vector<std::pair<int, int>> steps = {
        {Qt::Key_PageDown, 0}, {Qt::Key_PageDown, 1}, {Qt::Key_PageUp, 0}, {Qt::Key_PageUp, 11}, {Qt::Key_PageUp, 10}};
    for (const auto& [key, reached] : steps) {
        SCOPED_TRACE(reached);
        const int before = paints[reached]->count;
        Chord(window_->CurrentTab(), key, Qt::ControlModifier);
        ASSERT_EQ(window_->CurrentTab(), tabs[reached]);
        EXPECT_TRUE(WaitFor([&] { return paints[reached]->count > before; })) << "the tab reached does not draw";
        EXPECT_EQ(window_->focusWidget(), tabs[reached]);
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            EXPECT_EQ(tabs[i]->isVisible(), static_cast<int>(i) == reached) << "tab " << i;
        }
    }
}

// The event loop polls the descriptor of every enabled socket notifier at
// each turn: the tabs' ptys are watched through one, however many tabs are
// open, and each tab still reads and ends as its own.
TEST_F(TerminalWindowTest, ManyTabsAddNoDescriptorForTheEventLoopToPoll) {
    const auto PolledNotifiers = [] {
        QList<QSocketNotifier*> notifiers = QCoreApplication::instance()->findChildren<QSocketNotifier*>();
        for (QWidget* top : QApplication::topLevelWidgets()) notifiers += top->findChildren<QSocketNotifier*>();
        return std::count_if(notifiers.begin(), notifiers.end(), [](const QSocketNotifier* n) { return n->isEnabled(); });
    };
    const auto withOneTab = PolledNotifiers();
    std::vector<TerminalView*> tabs{window_->CurrentTab()};
    for (int i = 0; i < 20; ++i) tabs.push_back(window_->AddTab(SettingsStore().Default(), true));
    for (TerminalView* tab : tabs) ASSERT_TRUE(WaitForPrompt(tab));
    EXPECT_EQ(PolledNotifiers(), withOneTab);

    for (std::size_t i = 0; i < tabs.size(); ++i) tabs[i]->Type("echo tab$((" + std::to_string(i) + "+100))\r");
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const std::string shown = "tab" + std::to_string(i + 100);
        EXPECT_TRUE(WaitFor([&] { return tabs[i]->Contents().find(shown) != std::string::npos; })) << shown;
    }
    // A shell that ends closes its tab; the others go on.
    QPointer<TerminalView> ended = tabs[5];
    ended->Type("exit\r");
    ASSERT_TRUE(WaitFor([&] { return ended.isNull() || window_->IndexOf(ended) < 0; }));
    tabs[6]->Type("echo still$((1+1))\r");
    EXPECT_TRUE(WaitFor([&] { return tabs[6]->Contents().find("still2") != std::string::npos; }));
    EXPECT_EQ(window_->TabCount(), 20);
}

// The first window's shell is started before the window (as the Terminal
// starts): what it wrote before its tab was there shows in the tab, the shell
// sees the tab's size, and a shell that ended before its tab was made ends
// its tab, and so its window, as a shell that ends later does.
TEST_F(TerminalWindowTest, AWindowsShellStartedAheadShowsItsOutputSeesTheTabsSizeAndEndsTheTab) {
    struct Case {
        const char* name;
        const char* rest;  // of the shell's script, after its first line
        bool ends;
    };
    for (const Case& c : {Case{"running", "exec /bin/sh -i\n", false}, Case{"ended", "exit 0\n", true}}) {
        SCOPED_TRACE(c.name);
        const std::string marker = home_.Path() + "/" + c.name + ".spoke";
        const std::string path = home_.Path() + "/" + c.name;
        std::ofstream(path) << "#!/bin/sh\nprintf 'said early\\n'\n: > " << marker << "\n" << c.rest;
        ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
        terminal::ShellPlace place;
        place.environment = {"SHELL=" + path, "HOME=" + home_.Path(), "PATH=/usr/bin:/bin", "PS1=ahead$ "};
        std::unique_ptr<terminal::PtyProcess> shell = TerminalView::StartShellAhead(place);
        ASSERT_TRUE(WaitFor([&] { return std::ifstream(marker).good(); }));
        if (c.ends) {
            ASSERT_TRUE(WaitFor([&] { return !shell->Running(); }));
        }

        TerminalWindow* window = app_->NewWindow(std::move(shell));
        ASSERT_EQ(app_->Windows().size(), 2u);
        QPointer<TerminalView> tab = window->CurrentTab();
        ASSERT_FALSE(tab.isNull());
        if (c.ends) {
            EXPECT_EQ(tab->Contents().rfind("said early\n", 0), 0u) << tab->Contents();
            EXPECT_TRUE(WaitFor([&] { return app_->Windows().size() == 1u; })) << "the ended shell's window closes";
            EXPECT_EQ(app_->Windows().front(), window_);
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return tab->Contents().find("\nahead$") != std::string::npos; }))
            << tab->Contents();
        EXPECT_EQ(tab->Contents().rfind("said early\n", 0), 0u) << tab->Contents();
        const QSize cells = tab->Cells();
        const std::string size = "\n" + std::to_string(cells.height()) + " " + std::to_string(cells.width()) + "\n";
        tab->Type("stty size\r");
        EXPECT_TRUE(WaitFor([&] { return tab->Contents().find(size) != std::string::npos; })) << tab->Contents();
        window->close();
        ASSERT_TRUE(WaitFor([&] { return app_->Windows().size() == 1u; }));
    }
}

// A window prepared for its first drawing while it is shown but not yet
// exposed: its scroll bar's picture is drawn then, and a drawing of the bar
// as it stands shows that picture instead of drawing another (on X the first
// drawing comes before the window manager activates the window; this
// platform activates it first); once drawn, the window's pixels are what it
// draws, nothing of the preparation left. A window already exposed is left
// as it is.
TEST_F(TerminalWindowTest, AWindowPreparedBeforeItIsExposedDrawsWhatItDrawsUnprepared) {
    QPointer<TerminalWindow> window = new TerminalWindow(*app_, 99);
    TerminalView* tab = window->AddTab(app_->Settings().Default());
    // Another size than the fixture's window: a look of the bar not kept yet.
    window->resize(517, 333);
    window->show();
    ASSERT_FALSE(window->windowHandle()->isExposed()) << "the platform exposes a window as it is shown";
    const std::int64_t drawn = terminal::ScrollBarPicturesDrawn();
    window->PrepareFirstDrawing();
    EXPECT_EQ(terminal::ScrollBarPicturesDrawn(), drawn + 1) << "the bar's picture was not drawn aside";
    QScrollBar* bar = tab->verticalScrollBar();
    QImage again(bar->size(), QImage::Format_ARGB32_Premultiplied);
    const std::int64_t shown = terminal::ScrollBarPicturesShown();
    bar->render(&again);
    EXPECT_EQ(terminal::ScrollBarPicturesDrawn(), drawn + 1) << "the bar as it stands was drawn again";
    EXPECT_EQ(terminal::ScrollBarPicturesShown(), shown + 1);

    ASSERT_TRUE(WaitFor([&] { return window->windowHandle()->isExposed(); }));
    ASSERT_TRUE(WaitForPrompt(tab));
    QApplication::processEvents();
    const auto pixels = [&] {
        QPaintDevice* device = window->backingStore()->paintDevice();
        EXPECT_EQ(device->devType(), QInternal::Image);
        return static_cast<QImage*>(device)->convertToFormat(QImage::Format_RGB32);
    };
    const QImage held = pixels();
    EXPECT_EQ(held, window->grab().toImage().convertToFormat(QImage::Format_RGB32))
        << "the window holds other pixels than it draws";
    const std::int64_t drawnBefore = terminal::ScrollBarPicturesDrawn();
    window->PrepareFirstDrawing();
    EXPECT_EQ(pixels(), held) << "an exposed window was prepared again";
    EXPECT_EQ(terminal::ScrollBarPicturesDrawn(), drawnBefore);
    delete window.data();
}

TEST_F(TerminalWindowTest, AsksBeforeTheUserEndsARunningProgramAndOnlyThen) {
    TerminalView* idle = window_->CurrentTab();
    TerminalView* busy = window_->AddTab(SettingsStore().Default(), true);
    ASSERT_TRUE(WaitForPrompt(busy));
    // A shell at its prompt: closing asks nothing.
    EXPECT_FALSE(busy->RunsAProgram());
    EXPECT_FALSE(idle->RunsAProgram());

    busy->Type("sleep 60\r");
    ASSERT_TRUE(WaitFor([&] { return busy->RunsAProgram(); })) << "sleep runs in the foreground";

    // The user closes the tab and declines: the tab and its program stay.
    answer_ = false;
    Chord(busy, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_NE(questions_[0].find("running in this tab"), std::string::npos) << questions_[0];
    EXPECT_EQ(window_->TabCount(), 2);
    // The window's close button asks too; declined, the window stays.
    EXPECT_FALSE(CloseFromTheWindowManager());
    ASSERT_EQ(questions_.size(), 2u);
    EXPECT_NE(questions_[1].find("a tab of this window"), std::string::npos) << questions_[1];
    EXPECT_EQ(app_->Windows().size(), 1u);

    // The idle tab closes without a question; agreed, the busy one goes.
    window_->CloseTabAsked(idle);
    EXPECT_EQ(questions_.size(), 2u);
    EXPECT_EQ(window_->TabCount(), 1);
    answer_ = true;
    window_->CloseTabAsked(busy);
    EXPECT_EQ(questions_.size(), 3u);
    EXPECT_TRUE(WaitFor([&] { return app_->Windows().empty(); }));
}

TEST_F(TerminalWindowTest, ScriptedClosesNeverAsk) {
    TerminalView* busy = window_->CurrentTab();
    busy->Type("sleep 60\r");
    ASSERT_TRUE(WaitFor([&] { return busy->RunsAProgram(); }));
    app_->Quit();  // as a script's "quit" does; its "close" closes the same way
    EXPECT_TRUE(questions_.empty());
    EXPECT_TRUE(WaitFor([&] { return app_->Windows().empty(); }));
}

// A window of tabs enough that the row scrolls, scrolled back to a tab in
// the middle, the current one a few tabs further: closing another tab (by its
// close button, the close asked, its shell ending) keeps the current tab
// current, and closing the current one makes the tab on its right current;
// the row stays where it stood, the tab first in sight first where it stood,
// and the current tab wholly in sight with the keyboard focus; as it does
// when a shell retitles its tab.
TEST_F(TerminalWindowTest, ATabOfManyClosedOrRetitledLeavesTheRowWhereItStoodAndTheCurrentTabInSight) {
    window_->resize(640, 400);
    window_->show();
    std::vector<TerminalView*> tabs{window_->CurrentTab()};
    for (int i = 0; i < 49; ++i) tabs.push_back(window_->AddTab(SettingsStore().Default(), true));
    for (TerminalView* tab : tabs) ASSERT_TRUE(WaitForPrompt(tab));
    auto* bar = window_->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_FALSE(bar->tabRect(0).intersects(bar->rect())) << "the row scrolls";
    const auto rectOf = [&](TerminalView* view) { return bar->tabRect(window_->IndexOf(view)); };
    const auto inSight = [&](TerminalView* view) { return bar->rect().contains(rectOf(view)); };
    const auto clickClose = [&](TerminalView* view) {
        QWidget* button = bar->tabButton(window_->IndexOf(view), QTabBar::RightSide);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(inSight(view) && button->isVisible()) << "the user sees the button clicked";
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const auto askToClose = [&](TerminalView* view) { emit bar->tabCloseRequested(window_->IndexOf(view)); };
    const auto exitShell = [&](TerminalView* view) { view->Type("exit\r"); };
    struct Case {
        const char* name;
        int closed;  // from the current tab
        std::function<void(TerminalView*)> close;
    };
    const std::vector<Case> cases = {
        {"the close button of the tab on the right clicked", 1, clickClose},
        {"the close button of the tab on the left clicked", -1, clickClose},
        {"the bar asks to close the tab on the right", 1, askToClose},
        {"the tab on the left closed as asked", -1, [&](TerminalView* view) { window_->CloseTabAsked(view); }},
        {"the shell of the tab on the right ends", 1, exitShell},
        {"the shell of the tab on the left ends", -1, exitShell},
        {"the first tab in sight closed by its button", -3, clickClose},
        {"the current tab's close button clicked", 0, clickClose},
        {"the current tab's shell ends", 0, exitShell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // From the last tab the row scrolls back to the 25th, first in sight.
        window_->SelectTab(tabs.back());
        QCoreApplication::processEvents();
        window_->SelectTab(tabs[25]);
        QCoreApplication::processEvents();
        window_->SelectTab(tabs[28]);
        ASSERT_TRUE(WaitFor([&] { return inSight(tabs[28]) && window_->focusWidget() == tabs[28]; }));
        const int current = window_->IndexOf(tabs[28]);
        TerminalView* closed = window_->TabAt(current + c.closed);
        TerminalView* expected = c.closed == 0 ? window_->TabAt(current + 1) : tabs[28];
        TerminalView* first = closed == tabs[25] ? tabs[26] : tabs[25];
        const int firstAt = rectOf(tabs[25]).left();
        const int count = window_->TabCount();
        c.close(closed);
        ASSERT_TRUE(WaitFor([&] { return window_->TabCount() == count - 1; }));
        std::erase(tabs, closed);
        QCoreApplication::processEvents();
        EXPECT_EQ(window_->IndexOf(window_->CurrentTab()), window_->IndexOf(expected)) << "of " << window_->TabCount();
        EXPECT_EQ(rectOf(first).left(), firstAt) << "the row stays where it stood";
        EXPECT_TRUE(inSight(expected));
        EXPECT_TRUE(WaitFor([&] { return window_->focusWidget() == expected; }));
    }
    // A shell in another tab in sight retitles its tab: the row stays too.
    const int firstAt = rectOf(tabs[25]).left();
    tabs[30]->Type("printf '\\033]0;a longer title\\007'\r");
    ASSERT_TRUE(WaitFor([&] { return bar->tabText(window_->IndexOf(tabs[30])) == "a longer title"; }));
    EXPECT_EQ(rectOf(tabs[25]).left(), firstAt) << "the row stays where it stood";
    EXPECT_TRUE(inSight(window_->CurrentTab()));
}

}  // namespace
