/*
 * Tests the Preferences window: where its two check boxes get their states, and what OK, Cancel,
 * Default Values and closing do to them. The fixture installs two static hooks, one counting the
 * status menu updates and one handing the window to the sessions list, and takes both out in
 * TearDown. A test stores a document, calls Create, works the controls and then compares places
 * that may differ: the live boxes (States), the window's PreferenceDictionary and the stored
 * document (StoredStates). The document has to be stored before Create, which is when the window
 * loads it. Tests that create several windows close one before making the next.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QKeySequence>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/EventLoop.h"
#include "common/Pictures.h"
#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "platform/core/Dictionary.h"
#include "platform/core/PreferencesStore.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Menu.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "sessions/PrefsTesting.h"
#include "undo/Morvane.h"
#include "undo/WindowState.h"
#include "windows/MenuBar1.h"
#include "windows/PreferencesWindow.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"

namespace {

// Builds a settings document as property list XML, each setting being a dictionary with an integer
// "Value". Document(0, 1) holds 0 for ShowStatusMenu and 1 for StripeListBackground.
std::string Document(int showStatusMenu, int stripe) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist><dict>"
           "<key>ShowStatusMenu</key><dict><key>Value</key><integer>" +
           std::to_string(showStatusMenu) +
           "</integer></dict>"
           "<key>StripeListBackground</key><dict><key>Value</key><integer>" +
           std::to_string(stripe) + "</integer></dict></dict></plist>";
}

// The check states of a stored document, -1 for an entry without "Value".
std::vector<std::int64_t> StoredStates() {
    const auto document = undo::PreferencesDoc();
    // With nothing stored the result is empty, which differs from {-1, -1}, a document that lacks
    // both values.
    if (!document) return {};
    const auto dict = undo::XMLDocToDict(*document);
    std::vector<std::int64_t> states;
    // The names stand in the order of States(), status menu first, so both vectors can be compared
    // with the same expected list.
    for (const char* name : {"ShowStatusMenu", "StripeListBackground"}) {
        const auto entry = dict->Lookup(name).AsObject<fw::Dictionary>();
        // An absent entry and one of another type than dictionary both arrive here as null. The -1
        // cannot be mistaken for the states 0 and 1 that the tests use.
        states.push_back(entry != nullptr && entry->HasKey("Value") ? entry->Value("Value").AsInt64() : -1);
    }
    return states;
}

class PreferencesWindowTest : public testing_support::FrameworkTest {
protected:
    // The layouts as designed: these tests check their frames.
    testing_support::DesignedFrames frames;
    void SetUp() override {
        Preferences::initprefs();
        Globals::sessions = std::make_shared<fw::Dictionary>();
        Globals::groups = std::make_shared<fw::Dictionary>();
        // The hook is static and captures the fixture, so it must not outlive the test; TearDown
        // clears it.
        PreferencesWindow::UpdateStatusMenu = [this] { ++statusMenuUpdates; };
    }
    void TearDown() override {
        // Both hooks go before the window is released, so that nothing done while it is destroyed
        // or during the base class's TearDown calls back into this fixture.
        PreferencesWindow::UpdateStatusMenu = nullptr;
        SessionListServices::PreferencesWindow = nullptr;
        window.reset();
        FrameworkTest::TearDown();
    }

    // Makes a new window and drops the fixture's hold on the previous one, so a test may call it
    // once per case.
    void Create() {
        window = PreferencesWindow::Create();
        // The lambda captures the fixture and not the window: it adds no owner, and after another
        // Create it answers with the new window.
        SessionListServices::PreferencesWindow = [this] { return std::shared_ptr<fw::Window>(window); };
    }
    std::vector<std::int64_t> States() const {
        return {window->ShowStatusMenu()->State(), window->StripeListBackground()->State()};
    }
    // The title bar's close box.
    void CloseBox() {
        QCloseEvent event;
        // sendEvent delivers at once, so the window has dealt with the close when CloseBox
        // returns, and the event may live on the stack.
        QApplication::sendEvent(window->NativeWidget(), &event);
    }

    sessions_testing::FreshPreferences prefs;
    // Shared by all cases of a test: reports and notices add up until they are cleared.
    testing_support::RecordingErrorSink sink;
    std::shared_ptr<PreferencesWindow> window;
    int statusMenuUpdates = 0;
};

TEST_F(PreferencesWindowTest, IsBuiltHiddenWithItsLayout) {
    Create();
    EXPECT_EQ(window->Title(), "Preferences");
    EXPECT_EQ(window->WindowFrame(), fw::Window::Frame::MovableModal);
    EXPECT_EQ(window->Width(), 410);
    EXPECT_EQ(window->Height(), 139);
    EXPECT_FALSE(window->Resizable());
    EXPECT_FALSE(window->Visible());
    EXPECT_TRUE(window->IsOpened());

    struct Expected {
        const char* name;
        std::string caption;
        fw::Rect bounds;
    };
    const std::vector<Expected> expected = {
        {"SaveButton", "OK", {310, 99, 80, 20}},
        {"CancelButton", "Cancel", {218, 99, 80, 20}},
        {"DefaultButton", "Default Values", {20, 99, 136, 20}},
        {"ShowStatusMenu", "Show Global Marquell Menu", {75, 24, 291, 20}},
        {"StripeListBackground", "Stripe List Background", {75, 56, 242, 20}},
    };
    // The count is asserted first because the loop below reaches the controls by index.
    ASSERT_EQ(window->ControlCount(), 5);  // placing order is the tab order
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto control = window->Control(static_cast<std::int64_t>(i));
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(control->Name(), expected[i].name);
        EXPECT_EQ(control->Left(), expected[i].bounds.Left);
        EXPECT_EQ(control->Top(), expected[i].bounds.Top);
        EXPECT_EQ(control->Width(), expected[i].bounds.Width);
        EXPECT_EQ(control->Height(), expected[i].bounds.Height);
        // The caption is read through the concrete type. The five expected controls are push
        // buttons or check boxes, so what is no push button is taken as a check box.
        if (auto button = std::dynamic_pointer_cast<fw::PushButton>(control)) {
            EXPECT_EQ(button->Caption(), expected[i].caption);
        } else {
            EXPECT_EQ(std::dynamic_pointer_cast<fw::CheckBox>(control)->Caption(), expected[i].caption);
        }
    }
    // The qualified calls reach the base class's roles. The window's own DefaultButton() hides the
    // base's and is the "Default Values" button, whereas the default button in the base's sense is
    // OK.
    EXPECT_EQ(window->fw::Window::DefaultButton(), window->SaveButton());
    EXPECT_EQ(window->fw::Window::CancelButton(), window->CancelButton());
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(PreferencesWindowTest, LoadsTheStoredValuesOrTheDefaults) {
    struct Case {
        std::optional<std::string> stored;
        std::vector<std::int64_t> states;
    };
    const std::vector<Case> cases = {
        {std::nullopt, {1, 1}},
        {Document(0, 1), {0, 1}},
        {Document(1, 0), {1, 0}},
        {Document(0, 0), {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("nothing stored"));
        // Preferences of the case's own, so that the document of the case before cannot pass for
        // this one's, above all in the first case, which needs nothing stored.
        sessions_testing::FreshPreferences fresh;
        undo::setPreferencesDoc(c.stored);
        Create();
        EXPECT_EQ(States(), c.states);
        EXPECT_EQ(window->SettingOn("ShowStatusMenu"), c.states[0] != 0);
        EXPECT_EQ(window->SettingOn("StripeListBackground"), c.states[1] != 0);
        // A setting that has no entry in the document and no box in the window reads as off.
        EXPECT_FALSE(window->SettingOn("UseCustomWindowColors"));
        ASSERT_NE(window->PreferenceDictionary, nullptr);
        EXPECT_EQ(window->PreferenceDictionary->Value("StripeListBackground").AsInt64(), c.states[1]);
        // Loading stores nothing.
        EXPECT_EQ(undo::PreferencesDoc().has_value(), c.stored.has_value());
        window->Close();
    }
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(PreferencesWindowTest, AStoredValueThatIsNoSettingsDocumentGivesTheDefaults) {
    // Nested deeper than a settings document may be, but not than a property list.
    auto deep = std::make_shared<fw::Dictionary>();
    // Each pass wraps the dictionary built so far in a new one, which gives 101 dictionaries, one
    // inside the other.
    for (int i = 0; i < 100; ++i) {
        auto outer = std::make_shared<fw::Dictionary>();
        outer->Set("StripeListBackground", fw::Variant(deep));
        deep = outer;
    }
    const std::vector<std::pair<const char*, fw::Variant>> cases = {
        {"a text", fw::Variant("<plist><dict></dict></plist>")},
        {"an integer", fw::Variant(std::int64_t{0})},
        {"a Boolean", fw::Variant(false)},
        {"an array", fw::Variant(std::make_shared<fw::PropertyListArray>(std::vector<fw::Variant>{fw::Variant(0)}))},
        {"data", fw::Variant(std::make_shared<fw::PropertyListData>("\x01\x02"))},
        {"a dictionary nested too deeply", fw::Variant(deep)},
    };
    for (const auto& [name, stored] : cases) {
        SCOPED_TRACE(name);
        sessions_testing::FreshPreferences fresh;
        // Written straight to the store, since setPreferencesDoc takes only text and could not
        // store these values of other types.
        fw::PreferencesStore::Shared()->SetValue(undo::kPreferenceWindowSettings, stored);
        // The sink outlives the cases, so without this the count of exactly one notice below would
        // fail from the second case on.
        sink.notices.clear();
        Create();
        EXPECT_EQ(States(), (std::vector<std::int64_t>{1, 1}));
        ASSERT_NE(window->PreferenceDictionary, nullptr);
        EXPECT_EQ(window->PreferenceDictionary->Value("StripeListBackground").AsInt64(), 1);
        ASSERT_EQ(sink.notices.size(), 1u);
        // rfind with position 0 tests for a prefix only. The text after the parenthesis may differ
        // with the kind of stored value and is left open.
        EXPECT_EQ(sink.notices[0].rfind("The stored preferences could not be read (", 0), 0u) << sink.notices[0];
        // Cancel puts back the defaults in force, and the stored value is left alone.
        window->ShowPrefs();
        window->StripeListBackground()->setValue(false);
        window->CancelButton()->Push();
        EXPECT_EQ(States(), (std::vector<std::int64_t>{1, 1}));
        EXPECT_FALSE(fw::PreferencesStore::Shared()->CopyValue(undo::kPreferenceWindowSettings).IsNil());
        window->Close();
    }
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(PreferencesWindowTest, OkStoresTheValuesHidesAndRebuildsTheSessionsWindow) {
    Create();
    // Holding the old window keeps it readable after it is closed. It also keeps its address in
    // use, so that the comparison with the new window below really tells two objects apart.
    const auto before = ShortcutListWindow::Instance();
    ASSERT_TRUE(window->ShowPrefs());
    EXPECT_TRUE(window->Visible());
    window->StripeListBackground()->setValue(false);

    window->SaveButton()->Push();

    EXPECT_FALSE(window->Visible());
    EXPECT_FALSE(window->IsClosed());
    // Only the stripe box was changed, yet both settings are stored: the status menu's 1 was a
    // default until now.
    EXPECT_EQ(StoredStates(), (std::vector<std::int64_t>{1, 0}));
    EXPECT_EQ(window->PreferenceDictionary->Value("StripeListBackground").AsInt64(), 0);
    EXPECT_TRUE(before->IsClosed());
    const auto after = ShortcutListWindow::Existing();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_TRUE(after->Visible());

    // The next run reads what OK stored.
    window->Close();
    // Drops the shared store object, so that the next Create cannot simply read values still held
    // by the one that OK wrote to.
    fw::PreferencesStore::ResetShared();
    Create();
    EXPECT_EQ(States(), (std::vector<std::int64_t>{1, 0}));
    EXPECT_TRUE(sink.reports.empty());
}

// Opened again after Save or Cancel, the window is unchanged: its title has
// no "*" before the next change (the automatic undo marks a window with
// undo steps as changed at its next look).
TEST_F(PreferencesWindowTest, OpenedAgainAfterSaveOrCancelItIsUnchanged) {
    Create();
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "Save" : "Cancel");
        ASSERT_TRUE(window->ShowPrefs());
        Morvane::UpdateUndoStateNow(window, true);
        // The box is flipped from its present value, so each pass makes a real change: the first
        // goes from 1 to 0 and saves it, the second from 0 to 1 and cancels it.
        window->StripeListBackground()->setValue(!window->StripeListBackground()->Value());
        // The change is marked at the undo's next look and not at once, hence the wait. Without
        // seeing the mark here, the check for an unchanged window further down would prove
        // nothing.
        ASSERT_TRUE(testing_support::WaitFor([&] { return window->ContentsChanged(); }, 5000))
            << "the change is not marked";
        (save ? window->SaveButton() : window->CancelButton())->Push();
        ASSERT_TRUE(window->ShowPrefs());
        // Two of the undo's looks later, still unchanged.
        testing_support::WaitFor([] { return false; }, 2500);
        EXPECT_FALSE(window->ContentsChanged());
        // This is Qt's own flag, which decides whether the title shows the "*"; it is checked
        // apart from ContentsChanged because the two could disagree.
        EXPECT_FALSE(window->NativeWidget()->isWindowModified()) << "titled \"Preferences*\" before a change";
        window->CancelButton()->Push();
    }
    EXPECT_TRUE(sink.reports.empty());
}

// Cancel, the close box and File > Close (Ctrl+W) alike.
TEST_F(PreferencesWindowTest, CancelAndTheCloseBoxPutBackTheValuesInForceAndOnlyHide) {
    enum class Way { Cancel, CloseBox, FileClose };
    struct Case {
        std::optional<std::string> stored;
        Way way;
        std::vector<std::int64_t> states;
    };
    const std::vector<Case> cases = {
        {std::nullopt, Way::Cancel, {1, 1}},   {std::nullopt, Way::CloseBox, {1, 1}},
        {std::nullopt, Way::FileClose, {1, 1}}, {Document(0, 1), Way::Cancel, {0, 1}},
        {Document(0, 1), Way::CloseBox, {0, 1}}, {Document(0, 1), Way::FileClose, {0, 1}},
    };
    for (const auto& c : cases) {
        const char* way = c.way == Way::Cancel ? "Cancel, " : c.way == Way::CloseBox ? "close box, " : "File > Close, ";
        SCOPED_TRACE(std::string(way) + c.stored.value_or("nothing stored"));
        sessions_testing::FreshPreferences fresh;
        undo::setPreferencesDoc(c.stored);
        Create();
        window->ShowPrefs();
        // Comparing with 0 inverts the expected state, so both boxes differ from it before the
        // window is dismissed. With {0, 1} stored they are set to {1, 0} and have to come back as
        // {0, 1}.
        window->ShowStatusMenu()->setValue(c.states[0] == 0);
        window->StripeListBackground()->setValue(c.states[1] == 0);

        switch (c.way) {
            case Way::CloseBox: CloseBox(); break;
            case Way::Cancel: window->CancelButton()->Push(); break;
            case Way::FileClose: EXPECT_TRUE(window->HandleMenuCommand("FileCloseWindow")); break;
        }

        EXPECT_EQ(States(), c.states);
        EXPECT_FALSE(window->Visible());
        EXPECT_FALSE(window->IsClosed());
        // The native window still exists, so the window was hidden and not destroyed.
        EXPECT_NE(window->Handle(), 0);
        // Putting the values back must not write them: where nothing was stored, the defaults stay
        // unstored.
        EXPECT_EQ(undo::PreferencesDoc().has_value(), c.stored.has_value());
        // Shown again, it still works.
        window->ShowPrefs();
        EXPECT_TRUE(window->Visible());
        // Unlike the three ways tested above, Close really ends the window, which clears the way
        // for the next case.
        window->Close();
    }
    EXPECT_TRUE(sink.reports.empty());
}

// Cancel goes back to the last OK, not to the values at creation. OK stores {0, 1}, the boxes are
// then set to {1, 0}, and Cancel returns them to {0, 1} and not to the first {1, 1}.
TEST_F(PreferencesWindowTest, CancelAfterOkPutsBackWhatOkStored) {
    Create();
    window->ShowPrefs();
    window->ShowStatusMenu()->setValue(false);
    window->SaveButton()->Push();
    window->ShowPrefs();
    window->ShowStatusMenu()->setValue(true);
    window->StripeListBackground()->setValue(false);
    window->CancelButton()->Push();
    EXPECT_EQ(States(), (std::vector<std::int64_t>{0, 1}));
}

TEST_F(PreferencesWindowTest, DefaultValuesChecksBothAndStoresNothing) {
    undo::setPreferencesDoc(Document(0, 0));
    Create();
    window->ShowPrefs();
    window->DefaultButton()->Push();
    EXPECT_EQ(States(), (std::vector<std::int64_t>{1, 1}));
    EXPECT_TRUE(window->Visible());
    EXPECT_EQ(StoredStates(), (std::vector<std::int64_t>{0, 0}));
    // The window's dictionary keeps the loaded 0 as well. Default Values moves only the boxes, so
    // the settings in force change no sooner than OK.
    EXPECT_EQ(window->PreferenceDictionary->Value("ShowStatusMenu").AsInt64(), 0);
}

TEST_F(PreferencesWindowTest, TheStatusMenuFollowsTheBoxAtOnce) {
    Create();
    // Counts from here, whatever number of updates Create itself has caused.
    statusMenuUpdates = 0;
    window->ShowPrefs();
    window->ShowStatusMenu()->setValue(false);
    EXPECT_EQ(statusMenuUpdates, 1);
    EXPECT_FALSE(window->SettingOn("ShowStatusMenu"));
    // Cancel puts the box back, and the tray with it.
    window->CancelButton()->Push();
    // Cancel changes the box back from off to on, and that change calls the hook a second time.
    EXPECT_EQ(statusMenuUpdates, 2);
    EXPECT_TRUE(window->SettingOn("ShowStatusMenu"));
    // The other box leaves the tray alone.
    window->StripeListBackground()->setValue(false);
    EXPECT_EQ(statusMenuUpdates, 2);
}

TEST_F(PreferencesWindowTest, TheSessionsListReadsTheLiveStripeSetting) {
    Create();
    EXPECT_TRUE(SessionListServices::StripeListBackground());
    // No OK is pushed: the sessions list gets the state of the box itself, through the hook that
    // Create installed.
    window->StripeListBackground()->setValue(false);
    EXPECT_FALSE(SessionListServices::StripeListBackground());
}

TEST_F(PreferencesWindowTest, ThePreferencesItemIsAppendedToTheEditMenuAndShowsTheWindow) {
    Create();
    auto bar = fw::MenuBar::Create();
    auto file = bar->AddItem("&File");
    file->setName("FileMenu");
    auto edit = bar->AddItem("&Edit");
    edit->setName("EditMenu");
    edit->AddItem("&Undo")->setName("EditUndo");

    // Item 1 is the Edit menu, File being item 0. The new item is expected after Undo, at index 1,
    // with File left empty.
    const auto item = window->AddMenuItem(bar->Item(1));

    ASSERT_EQ(edit->Count(), 2);
    EXPECT_EQ(edit->Item(1), item);
    EXPECT_EQ(window->PreferencesMenuItem, item);
    EXPECT_EQ(testing_support::ShownText(QString::fromStdString(item->Text())), "Preferences");
    // Its mnemonic is its own in the Edit menu.
    const QKeySequence mnemonic = QKeySequence::mnemonic(QString::fromStdString(item->Text()));
    // QKeySequence::mnemonic gives Alt with the letter marked by "&", here E; the marker itself is
    // not part of the shown text compared above.
    EXPECT_EQ(mnemonic, QKeySequence(Qt::ALT | Qt::Key_E));
    // The bar built above holds only Undo, so the clash check runs over the shared menu bar's Edit
    // menu with its full set of items.
    const auto shared = MenuBar1::Shared()->Find("EditMenu");
    for (std::int64_t i = 0; i < shared->Count(); ++i)
        EXPECT_NE(QKeySequence::mnemonic(shared->Item(i)->NativeAction()->text()), mnemonic) << shared->Item(i)->Name();
    EXPECT_EQ(item->ItemKind(), fw::MenuItem::Kind::Preferences);
    EXPECT_EQ(item->Shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(file->Count(), 0);

    EXPECT_TRUE(item->Event_Action());
    EXPECT_TRUE(window->Visible());
}

TEST_F(PreferencesWindowTest, Screenshot) {
    Create();
    window->ShowPrefs();
    window->StripeListBackground()->setValue(false);
    // Lets pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    const QImage image = window->NativeWidget()->grab().toImage();
    ASSERT_TRUE(testing_support::SavePicture(image, "preferences-window.png"));
    // At least 410 and not exactly, since a display scale above 1 gives the grabbed image more
    // pixels than the window has units.
    EXPECT_GE(image.width(), 410);
    // The check boxes' titles and the buttons' captions show.
    QWidget* shown = window->NativeWidget();
    // The first element spells out the pair type, from which the type of the whole list is
    // deduced; the braces after it rely on that.
    for (const auto& [name, control] : {std::pair<const char*, fw::Control*>{"ShowStatusMenu", window->ShowStatusMenu().get()},
                                        {"StripeListBackground", window->StripeListBackground().get()},
                                        {"SaveButton", window->SaveButton().get()},
                                        {"CancelButton", window->CancelButton().get()}}) {
        const QRect area = testing_support::AreaOf(control->NativeWidget(), shown);
        EXPECT_GT(testing_support::DarkPixels(image, area), 15) << name << "'s text is not drawn";
        // The two limits work together: more than 15 dark pixels means text was drawn, under a
        // third of the area means the control is not a dark block. For an area of 80 by 20 pixels
        // the upper limit is 533.
        EXPECT_LT(testing_support::DarkPixels(image, area), area.width() * area.height() / 3) << name << " is drawn dark";
    }
}

}  // namespace
