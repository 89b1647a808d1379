/*
 * Checks menu items and the Qt menus made from them, from the shown texts to the running of
 * commands. The MenuText tests change an item tree and compare it with its QMenu as ShownMenu
 * lists it, and MenuShortcut covers the parsing of shortcut texts. MenuTest opens a window with
 * the bar from MakeBar and a focused text field. There a command goes from the item's own action
 * to the focused control, the window and the application until one returns true, and an enabling
 * pass sets the items' states before a shortcut or a menu is used. Handlers put on the application
 * outlive a window, so tests take them off again.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetrics>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/Pictures.h"
#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "platform/core/DisplayLabel.h"
#include "platform/widgets/App.h"
#include "platform/widgets/Clipboard.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Menu.h"
#include "platform/widgets/Window.h"

namespace {

using testing_support::FrameworkTest;
using testing_support::Key;
using testing_support::ShownMenu;

// ------------------------------------------------------------------ texts as shown

TEST(MenuText, SeparatorsAreLinesAloneAndPlainTextsShowAsWritten) {
    struct Case {
        const char* text;
        bool plain;
        // The text as ShownMenu lists it, where "----" stands for a separator line.
        const char* shown;
        QKeySequence mnemonic;
    };
    const std::vector<Case> cases = {
        {"New", false, "New", {}},
        {"&Quit", false, "Quit", QKeySequence(Qt::ALT | Qt::Key_Q)},
        {"Cu&t", false, "Cut", QKeySequence(Qt::ALT | Qt::Key_T)},
        {"-", false, "----", {}},
        {"R&D", true, "R&D", {}},
        {"Tom && Jerry & Co", true, "Tom && Jerry & Co", {}},
        {"-", true, "-", {}},
        {"&&", true, "&&", {}},
    };
    auto base = fw::MenuItem::Create();
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        auto item = base->AddItem(c.text);
        item->setPlainText(c.plain);
        EXPECT_EQ(item->Text(), c.text);
        // Only "-" without the plain flag is a separator. With the flag it is shown as "-" and
        // stays an ordinary item.
        EXPECT_EQ(item->IsSeparator(), std::string(c.shown) == "----") << c.text;
        // Reads the mnemonic from the text Qt was given. For a plain "R&D" the ampersand must have
        // been doubled on the way, or Qt would underline the D and answer to Alt+D.
        EXPECT_EQ(QKeySequence::mnemonic(item->NativeAction()->text()), c.mnemonic) << c.text;
        expected.push_back(c.shown);
    }
    QMenu* menu = base->NativeMenu();
    EXPECT_EQ(ShownMenu(*menu), expected);

    // For review: the menu as drawn.
    menu->adjustSize();
    EXPECT_TRUE(testing_support::SavePicture(menu->grab().toImage(), "menu-texts.png"));
}

// A label of ten megabytes in a menu is shown by its beginning, shortened
// with "…" to what a menu shows; the menu stays within the screen.
TEST(MenuText, ALongPlainTextIsShortenedAtItsEnd) {
    // Built up past ten million bytes, with an ampersand in each repeat so that shortening and
    // escaping are tested together.
    std::string huge;
    while (huge.size() < 10'000'000) huge += "Production & database ";
    auto base = fw::MenuItem::Create();
    auto item = base->AddItem(fw::DisplayLabel(huge));
    item->setPlainText(true);
    base->AddItem("Short & plain")->setPlainText(true);
    const QString shown = item->NativeAction()->text();
    // Inside the label's isolates (FSI ... PDI), as fw::DisplayLabel shows it.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("\u2068Production && database"))) << shown.left(40).toStdString();
    // The cut must fall inside the isolates: the ellipsis comes first and the closing mark after
    // it, or the opening mark would be left without its partner.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026\u2069"))) << shown.right(10).toStdString();
    // Qt draws "&&" as one ampersand, so the width is measured on the text with the doubling
    // undone. Measuring the escaped text would count characters that are never drawn.
    QString unescaped = shown;
    unescaped.replace(QStringLiteral("&&"), QStringLiteral("&"));
    EXPECT_LE(QFontMetrics(QApplication::font("QMenu")).horizontalAdvance(unescaped), fw::MenuItem::MostPlainTextWidth());
    EXPECT_EQ(base->Item(1)->NativeAction()->text(), QStringLiteral("Short && plain"));
    QMenu* menu = base->NativeMenu();
    menu->adjustSize();
    EXPECT_LE(menu->sizeHint().width(), QGuiApplication::primaryScreen()->availableGeometry().width());
    EXPECT_TRUE(testing_support::SavePicture(menu->grab().toImage(), "menu-long-label.png"));
}

TEST(MenuText, TheQtMenuFollowsEachChangeOfTheChildren) {
    auto base = fw::MenuItem::Create();
    base->AddItem("a");
    base->AddItem("c");
    // From here on the Qt menu exists, so each later change has to be carried over to it and not
    // just to the item tree.
    QMenu* menu = base->NativeMenu();
    EXPECT_EQ(ShownMenu(*menu), (std::vector<std::string>{"a", "c"}));
    auto b = fw::MenuItem::Create("b");
    base->Insert(1, b);
    base->Insert(0, fw::MenuItem::Create("-"));
    EXPECT_EQ(ShownMenu(*menu), (std::vector<std::string>{"----", "a", "b", "c"}));
    // An item shown in the menu gets its submenu with its first child.
    b->AddItem("b1");
    b->AddItem("b2");
    EXPECT_EQ(ShownMenu(*menu), (std::vector<std::string>{"----", "a", "b", "  b1", "  b2", "c"}));
    // Removes "b1", then the separator at the top, which leaves a, b, c. Setting the text of "a"
    // to "-" then turns a normal item into a separator in place.
    b->Remove(0);
    base->Remove(0);
    base->Item(0)->setText("-");
    EXPECT_EQ(ShownMenu(*menu), (std::vector<std::string>{"----", "b", "  b2", "c"}));
    base->RemoveAll();
    EXPECT_TRUE(menu->actions().isEmpty());
    base->AddItem("d");
    EXPECT_EQ(ShownMenu(*menu), (std::vector<std::string>{"d"}));
    EXPECT_EQ(base->NativeMenu(), menu);  // the same Qt menu throughout
}

TEST(MenuText, ALargeSubmenuIsFilledWhenFirstShownThenFollowsEachChange) {
    // One more child than an item may have and still be filled at once, so this is the smallest
    // menu that is filled late.
    constexpr std::size_t kLarge = fw::MenuItem::kFilledAtOnce + 1;
    auto base = fw::MenuItem::Create();
    auto small = base->AddItem("small");
    small->AddItem("s0");
    auto large = base->AddItem("large");
    for (std::size_t i = 0; i < kLarge; ++i) large->AddItem("l" + std::to_string(i));
    QMenu* menu = base->NativeMenu();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(ShownMenu(*menu->actions()[0]->menu()), std::vector<std::string>{"s0"}) << "small: filled at once";
    QMenu* sub = menu->actions()[1]->menu();
    ASSERT_NE(sub, nullptr) << "shown as a submenu before it is filled";
    // The submenu exists, so Qt can draw its arrow, but its actions are not made until it is first
    // shown.
    EXPECT_TRUE(sub->actions().isEmpty());
    large->Remove(0);  // changes before the first showing are taken too
    large->AddItem("last");

    // Showing the submenu is what fills it, with the children as they are at this moment.
    sub->popup(QPoint(0, 0));
    std::vector<std::string> expected;
    // Starts at 1 because "l0" was removed before the first showing.
    for (std::size_t i = 1; i < kLarge; ++i) expected.push_back("l" + std::to_string(i));
    expected.push_back("last");
    EXPECT_EQ(ShownMenu(*sub), expected);
    sub->hide();
    // The submenu is filled now, so these changes must reach it directly, without another showing.
    // "first" goes in front, and the item removed at the end is "last".
    large->Insert(0, fw::MenuItem::Create("first"));
    large->Remove(large->Count() - 1);
    expected.insert(expected.begin(), "first");
    expected.pop_back();
    EXPECT_EQ(ShownMenu(*sub), expected);
    EXPECT_EQ(large->NativeMenu(), sub);
}

// ------------------------------------------------------------------ shortcut texts

struct ShortcutCase {
    const char* text;
    QKeySequence expected;
};

TEST(MenuShortcut, FrameworkTextsBecomeQtKeySequences) {
    // Command becomes Qt's CTRL, option ALT and control META, in either letter case. In "Cmd++"
    // the second plus is the key and not another divider. An unknown modifier or key gives an
    // empty sequence, so "hyper+x" doesn't turn into a plain X or Command-X.
    const std::vector<ShortcutCase> cases = {
        {"Cmd+n", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"Cmd+Q", QKeySequence(Qt::CTRL | Qt::Key_Q)},  // a capital adds no Shift
        {"z", QKeySequence(Qt::CTRL | Qt::Key_Z)},      // a key alone means Command
        {"shift+command+z", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {"Cmd+delete", QKeySequence(Qt::CTRL | Qt::Key_Backspace)},
        {",", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"Cmd+1", QKeySequence(Qt::CTRL | Qt::Key_1)},
        {"option+F5", QKeySequence(Qt::ALT | Qt::Key_F5)},
        {"control+tab", QKeySequence(Qt::META | Qt::Key_Tab)},
        {"Cmd++", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
        {"", QKeySequence()},
        {"hyper+x", QKeySequence()},
        {"Cmd+nothing", QKeySequence()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fw::MenuItem::ParseShortcut(c.text), c.expected);
    }
}

// ------------------------------------------------------------------ the bar

std::shared_ptr<fw::MenuItem> Item(const std::string& name, const std::string& text, const std::string& shortcut = {},
                                   fw::MenuItem::Kind kind = fw::MenuItem::Kind::Normal) {
    auto item = fw::MenuItem::Create(text);
    // The name is what Find and the menu handlers go by; the text is just what is shown.
    item->setName(name);
    item->setKeyboardShortcut(shortcut);
    item->setKind(kind);
    return item;
}

// Builds the bar that the MenuTest tests share. Counts, positions and names are checked against
// it, so an item added or moved here changes what ItemsAreFoundByNameIgnoringCase and
// TheKindsAreShownWhereLinuxUsersLookForThem expect.
std::shared_ptr<fw::MenuBar> MakeBar() {
    auto bar = fw::MenuBar::Create();
    auto file = Item("FileMenu", "&File");
    bar->Append(file);
    file->Append(Item("FileNew", "New", "Cmd+n"));
    file->Append(Item("FileCloseWindow", "Close", "Cmd+w"));
    // Declared ahead of the separator and the About item, so that finding it last in the shown
    // File menu proves that its kind moved it.
    file->Append(Item("FileQuit", "&Quit", "Cmd+Q", fw::MenuItem::Kind::Quit));
    file->Append(Item("UntitledSeparator", "-"));
    // Declared under File but shown at the end of Help, because of its kind.
    file->Append(Item("FileAboutMarquell3", "About Marquell3", "", fw::MenuItem::Kind::ApplicationMenu));
    auto edit = Item("EditMenu", "&Edit");
    bar->Append(edit);
    edit->Append(Item("EditCopy", "&Copy", "Cmd+C"));
    edit->Append(Item("EditPaste", "&Paste", "Cmd+V"));
    edit->Append(Item("EditClear", "&Delete", "Cmd+delete"));
    auto help = Item("HelpMenu", "Help");
    bar->Append(help);
    help->Append(Item("HelpContactZarvoSoftware", "Contact Zarvo Software"));
    return bar;
}

class MenuTest : public FrameworkTest {
protected:
    void SetUp() override {
        bar = MakeBar();
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
        window->setMenuBar(bar);
        field = fw::Add<fw::TextField>(window, "Field", {10, 10, 200, 22});
        window->Open();
        // Commands and the enabling pass start at the focused control, so without this the field
        // would be left out of both.
        field->SetFocus();
    }
    void TearDown() override {
        // The application object is shared between tests, and the handler put on it captures a
        // local log by reference. Left in place, it would write to a vector that is gone.
        fw::App::Current().RemoveMenuHandler("FileNew");
        FrameworkTest::TearDown();
    }
    std::shared_ptr<fw::MenuBar> bar;
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<fw::TextField> field;
};

TEST_F(MenuTest, ItemsAreFoundByNameIgnoringCase) {
    ASSERT_EQ(bar->Count(), 3);
    EXPECT_EQ(bar->Item(0)->Count(), 5);
    // The search starts at the bar and finds an item one level down, in the File menu.
    auto item = bar->Find("filenew");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Text(), "New");
    EXPECT_EQ(bar->Find("FileNew"), item);  // the same object every time
    EXPECT_EQ(bar->Find("NoSuchItem"), nullptr);
    EXPECT_EQ(bar->Child("EditMenu")->Child("EditClear")->Shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    EXPECT_TRUE(bar->Find("UntitledSeparator")->IsSeparator());
    // The bar has three menus with indexes 0 to 2, so 3 is the first index out of range.
    EXPECT_THROW(bar->Item(3), fw::OutOfBoundsException);
}

TEST_F(MenuTest, TheKindsAreShownWhereLinuxUsersLookForThem) {
    auto* qtBar = window->NativeWidget()->findChild<QMenuBar*>();
    ASSERT_NE(qtBar, nullptr);
    ASSERT_EQ(qtBar->actions().size(), 3);
    const QList<QAction*> file = bar->Find("FileMenu")->NativeMenu()->actions();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(file.back(), bar->Find("FileQuit")->NativeAction());
    // Quit is set apart by a separator right before it.
    EXPECT_TRUE(file.at(file.size() - 2)->isSeparator());
    const QList<QAction*> help = bar->Find("HelpMenu")->NativeMenu()->actions();
    EXPECT_EQ(help.back(), bar->Find("FileAboutMarquell3")->NativeAction());
    EXPECT_FALSE(file.contains(bar->Find("FileAboutMarquell3")->NativeAction()));
    // The item tree itself keeps the declared order.
    EXPECT_EQ(bar->Item(0)->Item(4)->Name(), "FileAboutMarquell3");
    // Items appended later show at once.
    bar->Find("EditMenu")->Append(Item("EditPreferences", "Preferences", ",", fw::MenuItem::Kind::Preferences));
    // Appended after Preferences but expected in front of it: a later normal item must not push
    // Preferences from the end.
    bar->Find("EditMenu")->Append(Item("EditSelectAll", "Select &All", "Cmd+A"));
    const QList<QAction*> edit = bar->Find("EditMenu")->NativeMenu()->actions();
    EXPECT_EQ(edit.back(), bar->Find("EditPreferences")->NativeAction());
    // Counted from the end: Preferences is last and Select All third from last, so one more entry
    // lies between the two.
    EXPECT_EQ(edit.at(edit.size() - 3), bar->Find("EditSelectAll")->NativeAction());
}

TEST_F(MenuTest, CommandsGoAlongTheFocusChainByName) {
    std::vector<std::string> log;
    // Returning false passes the command on to the next in the chain. The three names are spelled
    // in different letter case and must still match the item.
    field->AddMenuHandler("filenew", [&] {
        log.push_back("field");
        return false;
    });
    window->AddMenuHandler("FILENEW", [&] {
        log.push_back("window");
        return false;
    });
    fw::App::Current().AddMenuHandler("FileNew", [&] {
        log.push_back("app");
        return true;
    });
    EXPECT_TRUE(fw::App::DispatchMenuItem(bar->Find("FileNew")));
    EXPECT_EQ(log, (std::vector<std::string>{"field", "window", "app"}));
    log.clear();
    // A second handler for the same name replaces the first, even though that one was added as
    // "FILENEW". The log below therefore has no plain "window" entry, and "app" is missing because
    // this handler takes the command.
    window->AddMenuHandler("FileNew", [&] {
        log.push_back("window takes it");
        return true;
    });
    EXPECT_TRUE(fw::App::DispatchMenuItem(bar->Find("FileNew")));
    EXPECT_EQ(log, (std::vector<std::string>{"field", "window takes it"}));
    // The item's own Action comes first and may take the command.
    log.clear();
    bar->Find("FileNew")->OnAction = [&](fw::MenuItem&) {
        log.push_back("item");
        return true;
    };
    EXPECT_TRUE(fw::App::DispatchMenuItem(bar->Find("FileNew")));
    EXPECT_EQ(log, (std::vector<std::string>{"item"}));
    // Nobody has a handler for this item and it is of the normal kind, so the dispatch reports
    // that the command was not taken.
    EXPECT_FALSE(fw::App::DispatchMenuItem(bar->Find("HelpContactZarvoSoftware")));
}

TEST_F(MenuTest, AShortcutRunsTheEnablingPassFirst) {
    int news = 0;
    std::vector<std::string> keys;
    bool enable = false;
    window->AddMenuHandler("FileNew", [&] {
        ++news;
        return true;
    });
    // Without automatic enabling the pass leaves the item to OnEnableMenuItems, so the variable
    // enable alone decides its state.
    bar->Find("FileNew")->setAutoEnable(false);
    window->OnEnableMenuItems = [&](fw::Window&) { bar->Find("FileNew")->setEnabled(enable); };
    field->OnKeyDown = [&](fw::Control&, const std::string& key) {
        keys.push_back(key);
        return true;
    };
    // Disabled by the pass: the key goes on to the focused control.
    Key(field->NativeWidget(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(news, 0);
    EXPECT_EQ(keys, (std::vector<std::string>{"n"}));
    // Enabled by the pass (the QAction was disabled until then).
    enable = true;
    // The action is still off from the first key press, and Qt doesn't trigger the shortcut of a
    // disabled action. The second press can work only if the enabling pass runs before the
    // shortcut is looked up.
    EXPECT_FALSE(bar->Find("FileNew")->NativeAction()->isEnabled());
    Key(field->NativeWidget(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(news, 1);
    // Still the one key from the first press: a key that ran a command doesn't reach the control
    // as well.
    EXPECT_EQ(keys.size(), 1u);
}

TEST_F(MenuTest, TheEnablingPassAsksControlWindowAndApplication) {
    std::vector<std::string> log;
    field->OnEnableMenuItems = [&](fw::Control&) { log.push_back("field"); };
    window->OnEnableMenuItems = [&](fw::Window&) { log.push_back("window"); };
    fw::App::Current().OnEnableMenuItems = [&](fw::App&) { log.push_back("app"); };
    bar->Find("EditClear")->setEnabled(false);
    fw::App::UpdateMenus();
    // Cleared at once because the application outlives this test and the lambda refers to the
    // local log.
    fw::App::Current().OnEnableMenuItems = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"field", "window", "app"}));
    // Auto-enabled items start enabled; the text field sets the Edit items.
    EXPECT_TRUE(bar->Find("FileNew")->Enabled());
    EXPECT_FALSE(bar->Find("EditCopy")->Enabled());  // nothing selected
    EXPECT_FALSE(bar->Find("EditClear")->Enabled());
    // With text selected, the same field now enables Copy and Delete in the next pass.
    field->setText("text");
    field->SelectAll();
    fw::App::UpdateMenus();
    EXPECT_TRUE(bar->Find("EditCopy")->Enabled());
    EXPECT_TRUE(bar->Find("EditClear")->Enabled());
}

TEST_F(MenuTest, ShowingAMenuOfTheBarRunsTheEnablingPass) {
    int passes = 0;
    window->OnEnableMenuItems = [&](fw::Window&) {
        ++passes;
        bar->Find("FileCloseWindow")->setEnabled(false);
    };
    QMenu* fileMenu = bar->Find("FileMenu")->NativeMenu();
    // Emits the signal Qt sends just before a menu opens, so the pass is tested without putting a
    // popup on the screen.
    emit fileMenu->aboutToShow();
    EXPECT_EQ(passes, 1);
    // The change made during the pass has to be in the QAction by now, since Qt draws the menu
    // from it next.
    EXPECT_FALSE(bar->Find("FileCloseWindow")->NativeAction()->isEnabled());
}

TEST_F(MenuTest, TheEditMenuReachesTheFocusedTextControl) {
    fw::Clipboard::setText("pasted");
    field->setText("ab");
    // Puts the insertion point between "a" and "b", so the paste gives "a" + "pasted" + "b".
    field->setSelStart(1);
    Key(field->NativeWidget(), Qt::Key_V, Qt::ControlModifier);  // Cmd+V, the EditPaste shortcut
    EXPECT_EQ(field->Text(), "apastedb");
    field->SelectAll();
    // No handler was added for this name; the text field itself answers to the Edit items while it
    // has the focus.
    EXPECT_TRUE(fw::App::DispatchMenuItem(bar->Find("EditCopy")));
    EXPECT_EQ(fw::Clipboard::Text(), "apastedb");
    EXPECT_TRUE(fw::App::DispatchMenuItem(bar->Find("EditClear")));
    EXPECT_EQ(field->Text(), "");
}

TEST_F(MenuTest, AnUnhandledQuitItemQuitsTheApplication) {
    // Starts at -1 so that an exit code of 0 can be told from a handler that was never called.
    int quits = -1;
    fw::App::setQuitHandler([&](int code) { quits = code; });
    EXPECT_TRUE(fw::App::DispatchMenuItem(bar->Find("FileQuit")));
    // The quit handler is static and refers to the local variable, so it is taken off before the
    // test ends.
    fw::App::setQuitHandler(nullptr);
    EXPECT_EQ(quits, 0);
}

TEST_F(MenuTest, FailingHandlersAreReportedWithTheirLocation) {
    testing_support::RecordingErrorSink sink;
    window->AddMenuHandler("FileCloseWindow", []() -> bool { throw fw::RuntimeException("broken"); });
    // The exception doesn't leave the dispatch. It is reported to the sink, and the command counts
    // as not taken.
    EXPECT_FALSE(fw::App::DispatchMenuItem(bar->Find("FileCloseWindow")));
    ASSERT_EQ(sink.reports.size(), 1u);
    // The location joins the owner of the handler, here the window, with the name of the item.
    EXPECT_EQ(sink.reports[0].location, "Window.FileCloseWindow");
}

TEST_F(MenuTest, PopUpReturnsTheChosenItemWithoutRunningHandlers) {
    auto base = fw::MenuItem::Create();
    base->AddItem("Launch");
    auto groups = base->AddItem("Groups");
    auto second = groups->AddItem("Work", "g1");
    second->setChecked(true);
    bool handled = false;
    window->AddMenuHandler("Work", [&] {
        handled = true;
        return true;
    });
    // Gives the item the name the window's handler listens for. Otherwise the handler could not
    // run in any case, and the check that PopUp runs none would prove nothing.
    second->setName("Work");
    // Once the menu is up: open the submenu and choose its item.
    QTimer::singleShot(0, [&] {
        auto* top = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(top, nullptr);
        top->setActiveAction(top->actions().at(1));
        // The right arrow opens the submenu of the active entry, which then becomes the active
        // popup.
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(top, &right);
        auto* sub = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_EQ(sub, groups->NativeMenu());
        sub->setActiveAction(sub->actions().at(0));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(sub, &enter);
    });
    // The result is the item from the nested menu, not its parent "Groups".
    EXPECT_EQ(base->PopUp(fw::Point(10, 10)), second);
    EXPECT_FALSE(handled);
    EXPECT_TRUE(second->NativeAction()->isChecked());
    EXPECT_EQ(fw::MenuItem::Create()->PopUp(), nullptr);  // nothing to show
}

}  // namespace
