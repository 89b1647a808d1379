// The application object: its Open, Close and Deactivate steps, the status
// item following the "ShowStatusMenu" setting, and the menu handlers bound by
// item name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "app/App.h"
#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "common/UnwritableSessions.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Dictionary.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Variant.h"
#include "platform/widgets/CheckBox.h"
#include "sessions/Globals.h"
#include "sessions/Launcher.h"
#include "sessions/PendingSave.h"
#include "sessions/Preferences.h"
#include "sessions/PrefsTesting.h"
#include "windows/MenuBar1.h"
#include "windows/SessionExport.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"
#include "windows/WindowServices.h"

namespace {

// Opens the status-bar item's menu as a click on the item does, and closes it.
void OpenTrayMenu(EasyStatusItem& item) {
    QMenu* menu = item.Native()->contextMenu();
    // A fatal assertion returns from this helper only; the calling test goes on after it.
    ASSERT_NE(menu, nullptr);
    // Unlike exec, popup returns at once, so the helper can process the pending events and then
    // hide the menu itself.
    menu->popup(QPoint(0, 0));
    QApplication::processEvents();
    menu->hide();
}

// Whether the status-bar item's menu has an entry `text`.
bool Shows(const EasyStatusItem& item, const std::string& text) {
    // Reads the top-level entries as they stand, without opening the menu, so a change that has
    // not been built into it yet does not show. The whole text has to match.
    const QMenu* menu = item.Native()->contextMenu();
    if (menu == nullptr) return false;
    for (const QAction* action : menu->actions()) {
        if (action->text().toStdString() == text) return true;
    }
    return false;
}

fw::DictionaryRef Record(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

// Each test runs against a fresh App installed as the current application, with the preferences
// window and the Telnet check replaced by fakes that note their calls in `heard`. A test reaches
// the status menu setting through `box`, which stays null until the fake window has been made.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Holding a shared pointer keeps the earlier application alive while the test's own is
        // current, so TearDown can put it back.
        previous = fw::App::Current().shared_from_this();
        app = std::make_shared<App>();
        app->setMenuBar(MenuBar1::Shared());
        fw::App::setCurrent(app);
        app->BindMenuHandlers();
        // The hooks are copied before the fakes go in; TearDown restores them from this copy,
        // including those a single test replaces.
        saved = App::Services();
        SessionListServices::PreferencesWindow = [this] { return app->myPrefsWindow; };
        // The fake window carries only the check box that the tests switch. Its pointer is kept in
        // the fixture so that they can change the setting directly.
        App::Services().PreferencesWindow = [this] {
            heard.push_back("preferences window");
            auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 200, 100);
            box = fw::Add<fw::CheckBox>(window, "ShowStatusMenu", {10, 10, 150, 20}, "Show Global Marquell Menu");
            return window;
        };
        App::Services().CheckForTelnet = [this] { heard.push_back("telnet check"); };
    }
    // The window and the status item go first, while the test's application and hooks are still in
    // place. Then the hooks and the earlier application return, since both outlive the fixture.
    void TearDown() override {
        if (auto window = ShortcutListWindow::Existing()) window->Close();
        app->MyStatusItem.reset();
        App::Services() = saved;
        SessionListServices::PreferencesWindow = nullptr;
        fw::App::setCurrent(std::dynamic_pointer_cast<fw::App>(previous));
        // Applies to every test of the fixture: a single reported failure fails it. The streamed
        // text is evaluated only when the expectation fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(sink.reports.empty()) << sink.reports.front().location << ": " << sink.reports.front().message;
    }
    // Goes through the dispatcher with the item of the shared menu bar, so the handlers bound in
    // SetUp are what is tested. The result tells whether the item was handled.
    bool Choose(const char* name) { return fw::App::DispatchMenuItem(MenuBar1::Shared()->Find(name)); }

    // Members are destroyed in reverse order, so `app` gives up its reference while the
    // preferences and the error sink still exist.
    sessions_testing::FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    std::shared_ptr<fw::Object> previous;
    std::shared_ptr<App> app;
    App::ServiceHooks saved;
    std::shared_ptr<fw::CheckBox> box;
    std::vector<std::string> heard;
};

TEST_F(AppTest, OpenLoadsTheTablesThenBuildsThePreferencesWindowThenChecksTelnet) {
    // The capture copies the fixture's hook before the assignment replaces it. Calling the hook by
    // its name inside the lambda would make it call itself without end.
    App::Services().PreferencesWindow = [this, make = App::Services().PreferencesWindow] {
        heard.push_back(Globals::sessions != nullptr ? "tables loaded" : "no tables");
        return make();
    };
    app->Event_Open();
    // One list collects the notes of all the fakes, so comparing it whole checks the order of the
    // steps as well as that each ran once.
    EXPECT_EQ(heard, (std::vector<std::string>{"tables loaded", "preferences window", "telnet check"}));
    ASSERT_NE(app->myPrefsWindow, nullptr);
    EXPECT_EQ(app->MyStatusItem, nullptr) << "the first fill of the list makes the item, not Open";
}

TEST_F(AppTest, TheStatusItemFollowsTheSetting) {
    app->UpdateStatusMenu();  // no preferences window yet: nothing
    EXPECT_EQ(app->MyStatusItem, nullptr);
    app->Event_Open();
    // The box exists only from Event_Open on, which had the fake window made.
    box->setValue(true);
    app->UpdateStatusMenu();
    ASSERT_NE(app->MyStatusItem, nullptr);
    EasyStatusItem* item = app->MyStatusItem.get();
    // Keeping a shared pointer holds the first menu in memory, so a later menu cannot get the same
    // address and the comparison for inequality below is reliable.
    const auto firstMenu = app->StatusMenu;
    EXPECT_EQ(item->Menu(), firstMenu);
    app->UpdateStatusMenu();  // made once, its menu replaced (when it is next shown)
    EXPECT_EQ(app->MyStatusItem.get(), item);
    OpenTrayMenu(*item);
    EXPECT_NE(app->StatusMenu, firstMenu);
    EXPECT_EQ(item->Menu(), app->StatusMenu);
    app->Event_Deactivate();
    OpenTrayMenu(*item);
    EXPECT_EQ(item->Menu(), app->StatusMenu);
    box->setValue(false);
    app->UpdateStatusMenu();
    EXPECT_EQ(app->MyStatusItem, nullptr);
    box->setValue(true);
    // With the setting on again and no item left, deactivation alone has to make the item, without
    // a call of UpdateStatusMenu.
    app->Event_Deactivate();
    EXPECT_NE(app->MyStatusItem, nullptr);
}

TEST_F(AppTest, ChangesBuildNoTrayMenuUntilItIsShownAndItThenShowsTheTablesAsTheyAre) {
    app->Event_Open();
    box->setValue(true);
    app->UpdateStatusMenu();
    ASSERT_NE(app->MyStatusItem, nullptr);
    EasyStatusItem& item = *app->MyStatusItem;
    EXPECT_FALSE(Shows(item, "Later"));

    // List fills and deactivations with nobody looking build nothing.
    const std::int64_t made = fw::MenuItem::MadeCount();
    // Each round adds a group, "10" to "12", and then triggers both occasions for an update, which
    // makes six requests before anyone opens the menu.
    for (int i = 0; i < 3; ++i) {
        Globals::groups->Set(std::to_string(10 + i), fw::Variant(Record({{"Label", "Later " + std::to_string(i)}})));
        app->UpdateStatusMenu();
        app->Event_Deactivate();
    }
    // The counter covers every menu item made, so an unchanged value shows that none of the six
    // requests built a menu.
    EXPECT_EQ(fw::MenuItem::MadeCount(), made);
    // Opened, it shows every change, built once.
    OpenTrayMenu(item);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Shows(item, "Later " + std::to_string(i))) << i;
    // The cost of the first opening. The second opening must leave the difference at this same
    // number, which means that it made no items.
    const std::int64_t once = fw::MenuItem::MadeCount() - made;
    EXPECT_GT(once, 0);
    OpenTrayMenu(item);  // nothing changed since
    EXPECT_EQ(fw::MenuItem::MadeCount() - made, once);

    // While it is shown, a change shows at once.
    QMenu* menu = item.Native()->contextMenu();
    // Opened by hand because OpenTrayMenu would hide the menu again before the change is made.
    menu->popup(QPoint(0, 0));
    QApplication::processEvents();
    Globals::groups->Set("20", fw::Variant(Record({{"Label", "While shown"}})));
    app->UpdateStatusMenu();
    // The menu is not reopened before this check, so UpdateStatusMenu itself must have refilled
    // it. The QMenu pointer taken before the update is used again to hide it, so the same native
    // menu has to survive.
    EXPECT_TRUE(Shows(item, "While shown"));
    menu->hide();
}

TEST_F(AppTest, CloseRemovesTheItemThenSavesTheTables) {
    app->Event_Open();
    box->setValue(true);
    app->UpdateStatusMenu();
    // The session is put only into the table in memory; finding it in the file afterwards shows
    // that Close wrote it.
    Globals::sessions->Set("1000", fw::Variant(std::make_shared<fw::Dictionary>(
                                       std::initializer_list<std::pair<fw::Variant, fw::Variant>>{
                                           {"SessionLabel", "kept"}})));
    app->Event_Close();
    EXPECT_EQ(app->MyStatusItem, nullptr);
    const auto stored = fw::ReadPropertyListFile(prefs.File());
    EXPECT_TRUE(stored->Value("Sessions").AsObject<fw::Dictionary>()->HasKey("1000"));
}

TEST_F(AppTest, CloseCarriesOutASaveStillWaitingForMoreChanges) {
    app->Event_Open();
    Globals::sessions->Set("1000", fw::Variant(std::make_shared<fw::Dictionary>(
                                       std::initializer_list<std::pair<fw::Variant, fw::Variant>>{
                                           {"SessionLabel", "edited"}})));
    Globals::SavePrefsSoon();
    // Both conditions are fatal, because with the save already carried out the file would prove
    // nothing about Close.
    ASSERT_TRUE(Globals::SavePrefsPending());
    ASSERT_FALSE(std::filesystem::exists(prefs.File())) << "the save waits for the end of the burst";
    app->Event_Close();
    EXPECT_FALSE(Globals::SavePrefsPending());
    const auto stored = fw::ReadPropertyListFile(prefs.File());
    EXPECT_EQ(Globals::ReadText(stored->Value("Sessions").AsObject<fw::Dictionary>()->Lookup("1000")
                                    .AsObject<fw::Dictionary>(),
                                "SessionLabel"),
              "edited");
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(AppTest, CloseWaitsForTheSaveBeingWrittenAndWritesTheLastEdit) {
    app->Event_Open();
    // A large table gives the first write some length, so that the following requests can arrive
    // while it is still running.
    sessions_testing::FillSessions(5000);
    Globals::SavePrefsInBackground();  // being written
    // The label passes through three stages: the first save has the original, the second this
    // text, and only the delayed save has "last edit". Finding either older label on disk would
    // mean that Close lost an edit or let an older save win.
    sessions_testing::Relabel("1000", "waiting for the writer");
    Globals::SavePrefsInBackground();
    sessions_testing::Relabel("1000", "last edit");
    Globals::SavePrefsSoon();  // waiting for more changes
    ASSERT_TRUE(Globals::SavePrefsPending());
    app->Event_Close();
    EXPECT_FALSE(Globals::SavePrefsPending());
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1000", "SessionLabel"), "last edit");
    // The relabelling changes a session in place, so the count stays at 5000 and also shows that
    // the file is complete.
    EXPECT_EQ(prefs.KeysOnDisk("Sessions").size(), 5000u);
    EXPECT_TRUE(sink.notices.empty());
}

TEST_F(AppTest, MenuItemsReachTheirHandlersByName) {
    app->Event_Open();
    fw::ScriptedDialogs dialogs;
    fw::RecordingLinkOpener links;
    int groupEditors = 0, manPages = 0;
    // TearDown restores the App services but not this hook, so the test puts it back itself. The
    // replacement refers to a local counter and must not outlive the test.
    const auto savedGroups = WindowServices::ShowGroupEditor;
    WindowServices::ShowGroupEditor = [&] { ++groupEditors; };
    App::Services().ShowManPages = [&] { ++manPages; };

    // Answers are queued before the menu choice that asks for them, because the dialog is answered
    // while the handler runs.
    dialogs.AnswerMessage(fw::MessageButton::Action);
    EXPECT_TRUE(Choose("FileAboutMarquell3"));
    // Fatal, because the next line reads the first request and may not index an empty list.
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].message.message, "Marquell 3.2.0");
    EXPECT_TRUE(Choose("HelpContactZarvoSoftware"));
    EXPECT_TRUE(Choose("HelpVisitDiroduze"));
    EXPECT_EQ(links.links, (std::vector<std::string>{std::string("mailto:") + App::kSupportAddress +
                                                         "?subject=Marquell%203%20Support",
                                                     App::kWebSite}));
    EXPECT_TRUE(Choose("WindowsEditGroups"));
    EXPECT_EQ(groupEditors, 1);
    EXPECT_TRUE(Choose("HelpManPages"));
    EXPECT_EQ(manPages, 1);

    // Sessions: one window, brought back after it was closed.
    EXPECT_TRUE(Choose("WindowsSessions"));
    // This pointer keeps the window object alive after it is closed, so the window made later has
    // a different address and the last comparison is meaningful.
    const auto window = ShortcutListWindow::Existing();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Choose("WindowsSessions"));
    EXPECT_EQ(ShortcutListWindow::Existing(), window);
    window->Close();
    EXPECT_TRUE(Choose("WindowsSessions"));
    EXPECT_NE(ShortcutListWindow::Existing(), nullptr);
    EXPECT_NE(ShortcutListWindow::Existing(), window);

    // Import: the user cancels the file choice; nothing is imported.
    dialogs.AnswerOpen({});
    // The choice counts as handled although the user cancels; that nothing was imported shows only
    // in the session count.
    EXPECT_TRUE(Choose("HelpImportSettingsfromMarquellv2"));
    EXPECT_EQ(Globals::sessions->Count(), 0);
    WindowServices::ShowGroupEditor = savedGroups;
}

// Sessions stored with a value that no command line can carry, one for each
// field that goes into a command line, in one group: the application starts
// with them as it does (its Open step, then its sessions window, drawn), the
// status-bar menu lists them, an export writes them, and a launch of each is
// refused with a notice. Nothing of it is a failure (the fixture checks that
// no report was made: a report ends the application).
TEST_F(AppTest, StartsWithStoredSessionsWhoseCommandsCannotBeMadeAndReachesItsSessionsWindow) {
    const auto unwritable = testing_support::UnwritableSessions();
    auto stored = std::make_shared<fw::Dictionary>();
    auto members = std::make_shared<fw::Dictionary>();
    // The key "0" is the one under which the group is stored below, so every session becomes a
    // member of it.
    members->Set("0", "True");
    for (std::size_t i = 0; i < unwritable.size(); ++i) {
        auto record = unwritable[i].record;
        record->Set("Groups", fw::Variant(members));
        // Keys run from "1000" in the order of the helper's list. The export check below reads
        // "1000" and expects the bad address there, so that session has to stay first.
        stored->Set(fw::Variant(std::to_string(1000 + i)), fw::Variant(record));
    }
    auto group = std::make_shared<fw::Dictionary>();
    group->Set("Label", "Shared");
    group->Set("Expanded", "True");
    auto groups = std::make_shared<fw::Dictionary>();
    groups->Set("0", fw::Variant(group));
    fw::Dictionary preferences;
    preferences.Set("AllSessionsExpanded", "True");
    preferences.Set("Groups", fw::Variant(groups));
    preferences.Set("Sessions", fw::Variant(stored));
    // The file has to be in place before Event_Open, which loads the tables from it.
    std::filesystem::create_directories(prefs.File().parent_path());
    fw::WritePropertyListFile(prefs.File(), preferences, 0600);

    app->Event_Open();
    ASSERT_EQ(Globals::sessions->Count(), static_cast<std::int64_t>(unwritable.size()));
    box->setValue(true);
    auto window = ShortcutListWindow::Instance();
    ASSERT_NE(window, nullptr);
    window->Show();
    QApplication::processEvents();
    SessionList& list = *window->SessionListBox();
    // "All Sessions" and the group open, each with every session.
    EXPECT_EQ(list.ListCount(), 2 + 2 * static_cast<std::int64_t>(unwritable.size()));
    // grab renders the widget into a pixmap, so the rows' drawing code runs with these values. For
    // 3 sessions the list has 2 + 2 * 3 = 8 rows: two folders, each with all three.
    EXPECT_FALSE(list.NativeWidget()->grab().isNull());
    EXPECT_TRUE(window->NativeWidget()->isVisible());

    // The status-bar menu, with its submenus.
    app->UpdateStatusMenu();
    ASSERT_NE(app->StatusMenu, nullptr);
    QMenu* menu = app->StatusMenu->NativeMenu();
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(0, 0));
    QApplication::processEvents();
    // Each filled submenu is opened in turn, so that its entries are shown too and not merely
    // built.
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu(); sub != nullptr && !sub->actions().isEmpty()) {
            sub->popup(QPoint(0, 0));
            QApplication::processEvents();
            sub->hide();
        }
    }
    menu->hide();

    // An export keeps the values as they are.
    const auto exported = prefs.Path("export.mq3");
    ASSERT_TRUE(SessionExport::WriteExportFile(Globals::sessions, exported));
    const auto back = fw::ReadPropertyListFile(exported);
    // The hexadecimal escape ends before the "h", which is no hexadecimal digit, so the text is
    // "bad", the character U+0001 and "host".
    EXPECT_EQ(Globals::ReadText(back->Lookup("1000").AsObject<fw::Dictionary>(), "Address"), "bad\x01host");

    // A launch is refused with a notice that names the value.
    for (const auto& session : unwritable) {
        SCOPED_TRACE(session.name);
        // Cleared for each session, so that the count of one below belongs to this launch alone.
        sink.notices.clear();
        TerminalAccess::LaunchSession(session.record, -1, nullptr);
        ASSERT_EQ(sink.notices.size(), 1u);
        EXPECT_NE(sink.notices[0].find(session.field + " holds a control character (U+0001)"), std::string::npos)
            << sink.notices[0];
    }
    // Checked once after the loop: none of the refused launches may leave an entry behind.
    EXPECT_TRUE(Globals::myTermInfos.empty());
}

// The same value through File > Import Sessions: the file is taken, its
// session listed and drawn, and the application goes on.
TEST_F(AppTest, ImportsASessionWhoseAddressHoldsAControlCharacterAndGoesOn) {
    app->Event_Open();
    auto window = ShortcutListWindow::Instance();
    window->Show();
    QApplication::processEvents();
    auto session = std::make_shared<fw::Dictionary>();
    session->Set("SessionLabel", "shared by a colleague");
    session->Set("Protocol", "SSH");
    session->Set("Address", "bad\x01host");
    session->Set("Port", "22");
    session->Set("Login", "joe");
    fw::Dictionary file;
    // An import file holds the sessions at its top level, key to record, whereas the preferences
    // file above keeps them under "Sessions".
    file.Set("1000", fw::Variant(session));
    const auto path = prefs.Path("session-address-control-character.mq3");
    fw::WritePropertyListFile(path, file, 0600);

    fw::ScriptedDialogs dialogs;
    dialogs.AnswerOpen({path.string()});
    // The item is looked up in the window's own menu and not in the shared menu bar that Choose
    // uses.
    EXPECT_TRUE(fw::App::DispatchMenuItem(window->MenuItemNamed("FileImport")));
    ASSERT_EQ(Globals::sessions->Count(), 1);
    // Read by position, so the test does not depend on the key that the import gives the session.
    // The fatal count check above makes position 0 valid.
    const auto record = Globals::sessions->ValueAt(0).AsObject<fw::Dictionary>();
    EXPECT_EQ(Globals::ReadText(record, "Address"), "bad\x01host") << "a value is never altered";
    SessionList& list = *window->SessionListBox();
    list.Load();
    const std::int64_t all = list.AllSessionsRow();
    ASSERT_GE(all, 0);
    // Opening the folder makes its session a row: the folder and the one imported session give the
    // two rows expected next.
    list.setExpanded(all, true);
    ASSERT_EQ(list.ListCount(), 2);
    QApplication::processEvents();
    EXPECT_FALSE(list.NativeWidget()->grab().isNull());
    EXPECT_TRUE(window->NativeWidget()->isVisible());
}

}  // namespace
