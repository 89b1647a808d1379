// The session editor: its layout, the protocol boxes, the settings sets, and
// loading and saving a record by reference.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QHash>
#include <QEventLoop>
#include <QVariantAnimation>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/AccessibleTree.h"
#include "common/EventLoop.h"
#include "common/GrowthFrames.h"
#include "common/RunningTerminal.h"
#include "common/TerminalSettingsFiles.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Dictionary.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Variant.h"
#include "platform/draw/SystemColors.h"
#include "platform/scripting/TerminalSettings.h"
#include "platform/widgets/App.h"
#include "sessions/Preferences.h"
#include "sessions/StoredTable.h"
#include "sessions/TerminalAccess.h"
#include "undo/Morvane.h"
#include "sessions/LaunchTesting.h"
#include "windows/SessionEditWindowTesting.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"

namespace {

using windows_testing::Record;
using windows_testing::ScriptedEditor;

class SessionEditWindowTest : public windows_testing::SessionEditorTest {
protected:
    testing_support::DesignedFrames frames;
};

std::vector<std::string> ControlNames(const fw::Window& window) {
    std::vector<std::string> names;
    for (const auto& c : window.Controls()) {
        if (c->Name() != "CellEdit") names.push_back(c->Name());  // the grid's own cell editors
    }
    return names;
}

TEST_F(SessionEditWindowTest, ANewSheetHasItsLayout) {
    auto editor = SessionEditWindow::CreateNew<ScriptedEditor>();
    EXPECT_EQ(editor->WindowFrame(), fw::Window::Frame::Sheet);
    EXPECT_EQ(editor->Title(), "Untitled");
    EXPECT_EQ(editor->Width(), 372);
    EXPECT_EQ(editor->Height(), 303);
    EXPECT_FALSE(editor->Resizable());
    EXPECT_FALSE(editor->inited);
    EXPECT_EQ(ControlNames(*editor),
              (std::vector<std::string>{
                  "SessionGroup", "Label1", "StaticText51", "StaticText511", "TerminalSettingsSet", "Protocol",
                  "StaticText11", "SessionLabel", "GroupsPopup", "ToFront", "PushButton4", "Label2", "Label3",
                  "XPosition", "Label4", "YPosition", "HPosition", "Label5", "WPosition", "Label6", "CancelButton",
                  "SaveButton", "ConnectionGroup", "StaticText7", "StaticText61", "StaticText31", "StaticText21",
                  "Port", "Address", "Login", "StaticText611", "AutoPassword", "PushButton3", "CommandGroup",
                  "CustomCommand", "CustomText", "ForwardGroup", "Forwarding", "PushButton1", "PushButton2",
                  "FileDropGroup", "FileDropCommand", "CustomText1", "Label7"}));
    // Boxes, and controls inside them placed relative to their box.
    EXPECT_EQ(editor->SessionGroup()->Bounds(), fw::Rect(20, 15, 332, 226));
    EXPECT_EQ(editor->ConnectionGroup()->Bounds(), fw::Rect(20, 251, 332, 162));
    EXPECT_EQ(editor->CommandGroup()->Bounds(), fw::Rect(20, 251, 328, 63));
    EXPECT_EQ(editor->ForwardGroup()->Bounds(), fw::Rect(20, 423, 332, 117));
    EXPECT_EQ(editor->FileDropGroup()->Bounds(), fw::Rect(20, 251, 328, 84));
    EXPECT_EQ(editor->SessionLabel()->Bounds(), fw::Rect(165, 41, 175, 21));
    EXPECT_EQ(editor->Address()->Bounds(), fw::Rect(148, 317, 175, 21));
    EXPECT_EQ(editor->Forwarding()->Bounds(), fw::Rect(31, 447, 311, 69));
    EXPECT_EQ(editor->CancelButton()->Bounds(), fw::Rect(100, 265, 80, 20));
    EXPECT_EQ(editor->SaveButton()->Bounds(), fw::Rect(192, 265, 80, 20));
    EXPECT_EQ(editor->DefaultButton(), editor->SaveButton());
    EXPECT_EQ(editor->fw::Window::CancelButton(), editor->CancelButton());
    EXPECT_TRUE(editor->SessionGroup()->Visible());
    for (const auto& box : {editor->ConnectionGroup(), editor->CommandGroup(), editor->ForwardGroup(),
                            editor->FileDropGroup()}) {
        EXPECT_FALSE(box->Visible()) << box->Name();
    }
    // Texts.
    EXPECT_EQ(editor->ConnectionGroup()->Caption(), "Connection");
    EXPECT_EQ(editor->StaticText7()->Text(), "(blank for default)");
    EXPECT_EQ(editor->Label7()->Text(), "[filepath] will be replaced with the path of the dropped file");
    EXPECT_EQ(editor->ToFront()->Caption(), "Bring Terminal to Front");
    EXPECT_EQ(editor->PushButton3()->Caption(), "Set");
    std::vector<std::string> protocols;
    for (std::int64_t i = 0; i < editor->Protocol()->ListCount(); ++i) protocols.push_back(editor->Protocol()->List(i));
    EXPECT_EQ(protocols, (std::vector<std::string>{"SSH", "Telnet", "SFTP", "FTP", "Custom Command", "File Drop"}));
    EXPECT_EQ(editor->Protocol()->ListIndex(), -1);
    // The settings sets, behind an empty row.
    ASSERT_EQ(editor->TerminalSettingsSet()->ListCount(), 3);
    EXPECT_EQ(editor->TerminalSettingsSet()->List(0), "");
    EXPECT_EQ(editor->TerminalSettingsSet()->List(2), "Pro");
    EXPECT_NE(editor->MenuItemNamed("FileCloseWindow"), nullptr);
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(sink.notices.empty());
}

// Counts the font changes each widget is told of.
class FontChanges final : public QObject {
public:
    FontChanges() { qApp->installEventFilter(this); }
    ~FontChanges() override { qApp->removeEventFilter(this); }
    int Of(const QObject* widget) const { return counts_.value(widget); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FontChange) ++counts_[watched];
        return false;
    }

private:
    QHash<const QObject*, int> counts_;
};

// The boxes' captions are larger than the text of their controls: each
// control in a box has the application's font at its own size (the
// application's when it has none), set once as the sheet is built.
TEST_F(SessionEditWindowTest, EachControlInABoxHasTheApplicationsFontSetOnce) {
    const FontChanges changes;
    auto editor = SessionEditWindow::CreateNew<ScriptedEditor>();
    const QFont application = QApplication::font();
    const std::map<std::string, double> ownSizes{
        {"XPosition", 10}, {"YPosition", 10}, {"WPosition", 10}, {"HPosition", 10},
        {"StaticText7", 12}, {"PushButton1", 11}, {"PushButton2", 11}, {"Label7", 9}};
    const std::vector<std::shared_ptr<fw::GroupBox>> boxes{editor->SessionGroup(), editor->ConnectionGroup(),
                                                           editor->CommandGroup(), editor->ForwardGroup(),
                                                           editor->FileDropGroup()};
    int inBoxes = 0;
    for (const auto& control : editor->Controls()) {
        QWidget* widget = control->NativeWidget();
        if (widget == nullptr || control->Name() == "CellEdit") continue;
        const bool inBox = std::any_of(boxes.begin(), boxes.end(), [&](const auto& box) {
            return box.get() != control.get() && box->NativeWidget()->isAncestorOf(widget);
        });
        if (!inBox) continue;
        ++inBoxes;
        EXPECT_LE(changes.Of(widget), 1) << control->Name();
        const QFont font = widget->font();
        EXPECT_EQ(font.family(), application.family()) << control->Name();
        const auto own = ownSizes.find(control->Name());
        if (own != ownSizes.end()) {
            EXPECT_DOUBLE_EQ(font.pointSizeF(), fw::SystemFonts::ForSystemSize(own->second)) << control->Name();
        } else {
            EXPECT_DOUBLE_EQ(font.pointSizeF(), application.pointSizeF()) << control->Name();
        }
        EXPECT_EQ(font.resolveMask(), QFont::AllPropertiesResolved) << control->Name();
    }
    EXPECT_EQ(inBoxes, 37);
    for (const auto& box : boxes) {
        EXPECT_DOUBLE_EQ(box->NativeWidget()->font().pointSizeF(), fw::SystemFonts::ForSystemSize(14)) << box->Name();
    }
}

// As a screen reader reads them, the editor's fields are named by their
// own labels, not by their box's title, and the pop-up menus and the
// keyring's check box are labelled by theirs; a label's mnemonic (Alt and its
// underlined letter) takes the keyboard to its field.
TEST_F(SessionEditWindowTest, EveryFieldIsNamedByItsLabelAndReachedByItsMnemonic) {
    auto editor = Open(Record({{"Protocol", "SSH"}, {"SessionLabel", "web"}}));
    testing_support::Activate(editor->NativeWidget());
    struct Named {
        std::shared_ptr<fw::Control> field;
        std::string label;
    };
    const std::vector<Named> fields = {
        {editor->SessionLabel(), "Shortcut name:"}, {editor->Login(), "Login name:"},
        {editor->Address(), "Server Address:"},     {editor->Port(), "Port:"},
        {editor->XPosition(), "X:"},                {editor->YPosition(), "Y:"},
        {editor->WPosition(), "W:"},                {editor->HPosition(), "H:"},
        {editor->CustomCommand(), "Command:"},      {editor->FileDropCommand(), "Command:"}};
    for (const Named& f : fields) {
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(f.field->NativeWidget());
        ASSERT_NE(shown, nullptr) << f.field->Name();
        EXPECT_EQ(shown->role(), QAccessible::EditableText) << f.field->Name();
        EXPECT_EQ(shown->text(QAccessible::Name).toStdString(), f.label) << f.field->Name();
    }
    for (const auto& position : {editor->XPosition(), editor->YPosition(), editor->WPosition(), editor->HPosition()}) {
        EXPECT_EQ(QAccessible::queryAccessibleInterface(position->NativeWidget())
                      ->text(QAccessible::Description)
                      .toStdString(),
                  "Window Position:");
    }
    // The forwarding list and its sign buttons say what they are.
    const std::vector<Named> named = {{editor->Forwarding(), "Port Forwarding"},
                                      {editor->PushButton1(), "Add Port Forwarding"},
                                      {editor->PushButton2(), "Remove Port Forwarding"}};
    for (const Named& n : named) {
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(n.field->NativeWidget());
        ASSERT_NE(shown, nullptr) << n.label;
        EXPECT_EQ(shown->text(QAccessible::Name).toStdString(), n.label);
    }
    // The controls on show, walked from the window.
    const auto tree = testing_support::AccessibleTree(editor->NativeWidget());
    const std::vector<Named> labelled = {{editor->GroupsPopup(), "Groups:"},
                                         {editor->TerminalSettingsSet(), "Terminal Settings:"},
                                         {editor->Protocol(), "Session Type:"},
                                         // The label says what the box does too.
                                         {editor->AutoPassword(), "Password: Use Keychain"},
                                         {editor->SessionLabel(), "Shortcut name:"},
                                         {editor->Address(), "Server Address:"}};
    for (const Named& l : labelled) {
        const testing_support::AccessibleNode* node = testing_support::NodeOf(tree, l.field->NativeWidget());
        ASSERT_NE(node, nullptr) << l.field->Name() << " is not reached from the window";
        // Its own label first; its box's title after it.
        ASSERT_FALSE(node->labels.empty()) << l.field->Name();
        EXPECT_EQ(node->labels.front(), l.label) << l.field->Name();
    }
    for (const auto& node : tree) {
        if (node.role == QAccessible::EditableText && !node.invisible) {
            EXPECT_NE(node.name, "Session") << "a field named by its box";
        }
    }

    // The mnemonics, shown underlined: Alt+A to the address, Alt+L to the
    // login, Alt+S back to the name.
    QWidget* sheet = editor->NativeWidget();
    for (const auto& [key, field] : std::vector<std::pair<Qt::Key, std::shared_ptr<fw::Control>>>{
             {Qt::Key_A, editor->Address()}, {Qt::Key_L, editor->Login()}, {Qt::Key_S, editor->SessionLabel()}}) {
        testing_support::Key(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : sheet, key,
                             Qt::AltModifier);
        EXPECT_TRUE(field->HasFocus()) << field->Name();
    }
    EXPECT_EQ(editor->StaticText31()->Text(), "Server Address:") << "the text is shown as written";
    EXPECT_TRUE(sink.reports.empty());
}

// The title says the session's name as the user types it: "Editing " and
// what the name field holds (as a label shows it), from the first key; the
// record's own name, loaded into the field, leaves the given title as it is.
TEST_F(SessionEditWindowTest, TheTitleFollowsTheNameAsItIsTyped) {
    auto editor = Open(Record({{"Protocol", "SSH"}, {"SessionLabel", "Untitled"}}));
    editor->setTitle(SessionEditWindow::EditingTitle("Untitled"));
    EXPECT_EQ(editor->Title(), "Editing Untitled");
    testing_support::Activate(editor->NativeWidget());
    editor->SessionLabel()->SetFocus();
    QApplication::processEvents();
    QWidget* field = editor->SessionLabel()->NativeWidget();
    testing_support::Key(field, Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : QStringLiteral("kb local")) testing_support::Key(field, 0, Qt::NoModifier, QString(c));
    EXPECT_EQ(editor->SessionLabel()->Text(), "kb local");
    EXPECT_EQ(editor->Title(), "Editing kb local");
    // A name that a title shows isolated from its text around it.
    testing_support::Key(field, Qt::Key_A, Qt::ControlModifier);
    testing_support::Key(field, 0, Qt::NoModifier, QString::fromUtf8("\xd7\xa9"));
    EXPECT_EQ(editor->Title(), SessionEditWindow::EditingTitle("\xd7\xa9"));
}

TEST_F(SessionEditWindowTest, TheProtocolSetsTheHeightAndTheBoxes) {
    struct Case {
        const char* protocol;
        std::int64_t height;
        bool connection, forward, command, fileDrop;
    };
    const std::vector<Case> cases = {
        {"SSH", 590, true, true, false, false},          {"Telnet", 463, true, false, false, false},
        {"SFTP", 463, true, false, false, false},        {"FTP", 463, true, false, false, false},
        {"Custom Command", 364, false, false, true, false}, {"File Drop", 385, false, false, false, true},
        {"", 303, false, false, false, false},            {"Gopher", 303, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        auto record = Record({{"SessionLabel", "s"}});
        if (*c.protocol != '\0') record->Set(fw::Variant("Protocol"), fw::Variant(c.protocol));
        auto editor = Open(record);
        EXPECT_EQ(editor->TargetHeight(), c.height);
        EXPECT_EQ(editor->Height(), c.height);
        EXPECT_EQ(editor->Width(), 372);
        EXPECT_EQ(editor->ConnectionGroup()->Visible(), c.connection);
        EXPECT_EQ(editor->ForwardGroup()->Visible(), c.forward);
        EXPECT_EQ(editor->CommandGroup()->Visible(), c.command);
        EXPECT_EQ(editor->FileDropGroup()->Visible(), c.fileDrop);
        EXPECT_TRUE(editor->SessionGroup()->Visible());
        // The buttons keep 18 points under them.
        EXPECT_EQ(editor->SaveButton()->Top(), c.height - 38);
        EXPECT_EQ(editor->CancelButton()->Top(), c.height - 38);
        editor->CancelButton()->Push();
    }
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(SessionEditWindowTest, SwitchingProtocolKeepsTheHiddenBoxesValuesAndSavesThem) {
    auto record = Record({{"Protocol", "SSH"}, {"Login", "joe"}, {"Forwarding", "L\ta\t1\tb\t2"}});
    auto editor = Open(record);
    editor->Protocol()->setListIndex(4);  // Custom Command
    EXPECT_EQ(editor->Height(), 364);
    EXPECT_FALSE(editor->ConnectionGroup()->Visible());
    EXPECT_FALSE(editor->ForwardGroup()->Visible());
    EXPECT_TRUE(editor->CommandGroup()->Visible());
    editor->CustomCommand()->setText("top");
    editor->SaveButton()->Push();
    EXPECT_EQ(Globals::ReadText(record, "Protocol"), "Custom Command");
    EXPECT_EQ(Globals::ReadText(record, "Login"), "joe");
    EXPECT_EQ(Globals::ReadText(record, "CustomCommand"), "top");
    EXPECT_EQ(Globals::ReadText(record, "Forwarding"), "L\ta\t1\tb\t2");
}

TEST_F(SessionEditWindowTest, AChangeBeforeLoadingLeavesTheSheetAlone) {
    auto editor = SessionEditWindow::CreateNew<ScriptedEditor>();
    editor->Protocol()->setListIndex(0);
    EXPECT_EQ(editor->Height(), 303);
    EXPECT_FALSE(editor->ConnectionGroup()->Visible());
    EXPECT_FALSE(editor->ForwardGroup()->Visible());
}

TEST_F(SessionEditWindowTest, ATerminalWithoutSettingsSetsGivesTheEmptyRowOnly) {
    settingsSets = std::vector<std::string>{};
    auto editor = Open(Record({}));
    ASSERT_EQ(editor->TerminalSettingsSet()->ListCount(), 1);
    EXPECT_EQ(editor->TerminalSettingsSet()->List(0), "");
}

TEST_F(SessionEditWindowTest, ATerminalThatCannotBeAskedGivesAnEmptyPopupAndANotice) {
    // The real query, against a socket where nothing answers, of a Terminal
    // that is seen running (it hangs, or ended after the check).
    SessionEditWindow::SetSettingsSetSource({});
    fw::TerminalClientOptions options;
    options.socketPath = prefs.Path("no-terminal.sock").string();
    options.startIfNotRunning = false;
    testing_support::ScopedScriptOptions scoped(options);
    const auto previousCheck = TerminalAccess::SetTerminalIsRunningCheck([] { return true; });
    struct RestoreCheck {
        std::function<bool()> previous;
        ~RestoreCheck() { TerminalAccess::SetTerminalIsRunningCheck(previous); }
    } restore{previousCheck};
    auto record = Record({{"TerminalSettingsSet", "Pro"}, {"Protocol", "SSH"}});
    auto editor = Open(record);
    ASSERT_TRUE(testing_support::WaitFor([&] { return !editor->SettingsSetsAsked(); }));
    EXPECT_EQ(editor->TerminalSettingsSet()->ListCount(), 0);
    EXPECT_TRUE(sink.reports.empty());
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_NE(sink.notices[0].find("settings sets"), std::string::npos);
    EXPECT_FALSE(editor->IsClosed());
    EXPECT_EQ(editor->Height(), 590);
    // The sets not listed, the session keeps its own.
    editor->SaveButton()->Push();
    EXPECT_TRUE(editor->IsClosed());
    EXPECT_EQ(Globals::ReadText(record, "TerminalSettingsSet"), "Pro");
}

TEST_F(SessionEditWindowTest, TheSettingsSetsComeFromTheRunningTerminal) {
    testing_support::RunningTerminal terminal;
    if (!terminal.Ok()) GTEST_SKIP() << "the Terminal program did not start";
    SessionEditWindow::SetSettingsSetSource({});
    testing_support::ScopedScriptOptions scoped(terminal.ClientOptions());
    const std::vector<std::string> names = TerminalAccess::GetTerminalSettingsSetsNames();
    ASSERT_FALSE(names.empty());
    // A preferences file where this process looks, other than the one the
    // Terminal read: the running Terminal's answer holds.
    const std::filesystem::path file = terminal::SettingsStore::DefaultPath().toStdString();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "{\"settingsSets\":[{\"id\":\"9\",\"name\":\"Elsewhere\",\"fontSize\":12,"
                           "\"foreground\":\"#000\",\"background\":\"#fff\",\"cursor\":\"#888\",\"selection\":\"#ccc\"}]}";
    auto editor = Open(Record({{"TerminalSettingsSet", names.back()}}));
    ASSERT_TRUE(testing_support::WaitFor([&] { return !editor->SettingsSetsAsked(); }));
    EXPECT_FALSE(editor->ContentsChanged()) << "the session's own set was taken for a change";
    std::vector<std::string> rows;
    for (std::int64_t i = 0; i < editor->TerminalSettingsSet()->ListCount(); ++i) {
        rows.push_back(editor->TerminalSettingsSet()->List(i));
    }
    std::vector<std::string> expected{""};
    expected.insert(expected.end(), names.begin(), names.end());
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(editor->TerminalSettingsSet()->Text(), names.back());
    EXPECT_TRUE(sink.notices.empty());
    EXPECT_TRUE(sink.reports.empty());
    std::filesystem::remove(file);
}

// A Terminal that is stopped (SIGSTOP) holds nothing but the question: the
// editor opens at once and answers while the Terminal is asked, a Save then
// keeps the session's set, and once the Terminal is found not to answer the
// sets of its file are listed with the session's own chosen, not taken for a
// change.
TEST_F(SessionEditWindowTest, AStoppedTerminalLeavesTheEditorAnsweringWhileItsSettingsSetsAreAsked) {
    testing_support::RunningTerminal terminal;
    if (!terminal.Ok()) GTEST_SKIP() << "the Terminal program did not start";
    SessionEditWindow::SetSettingsSetSource({});
    fw::TerminalClientOptions options = terminal.ClientOptions();
    options.replyTimeout = std::chrono::seconds(30);
    testing_support::ScopedScriptOptions scoped(options);
    const std::filesystem::path file = terminal::SettingsStore::DefaultPath().toStdString();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "{\"settingsSets\":[{\"id\":\"9\",\"name\":\"Elsewhere\",\"fontSize\":12,"
                           "\"foreground\":\"#000\",\"background\":\"#fff\",\"cursor\":\"#888\",\"selection\":\"#ccc\"}]}";
    ASSERT_EQ(::kill(static_cast<pid_t>(terminal.Pid()), SIGSTOP), 0);
    struct Continues {
        pid_t pid;
        ~Continues() { ::kill(pid, SIGCONT); }
    } continues{static_cast<pid_t>(terminal.Pid())};
    for (const bool saveAtOnce : {true, false}) {
        SCOPED_TRACE(saveAtOnce ? "saved while asked" : "answered");
        auto record = Record({{"SessionLabel", "web"}, {"TerminalSettingsSet", "elsewhere"}});
        QElapsedTimer clock;
        clock.start();
        auto editor = Open(record);
        EXPECT_LT(clock.elapsed(), 1000) << "the editor waited for the Terminal";
        EXPECT_TRUE(editor->SettingsSetsAsked());
        EXPECT_LT(sessions_testing::TimerLatency(), sessions_testing::kNoWaitForTheTerminal);
        if (saveAtOnce) {
            editor->SaveButton()->Push();
            EXPECT_TRUE(editor->IsClosed());
            EXPECT_EQ(Globals::ReadText(record, "TerminalSettingsSet"), "elsewhere");
            continue;
        }
        std::chrono::milliseconds worst{0};
        ASSERT_TRUE(testing_support::WaitFor([&] {
            worst = std::max(worst, sessions_testing::TimerLatency());
            return !editor->SettingsSetsAsked();
        }));
        EXPECT_LT(worst, sessions_testing::kNoWaitForTheTerminal) << "a timer waited behind the question";
        std::vector<std::string> rows;
        for (std::int64_t i = 0; i < editor->TerminalSettingsSet()->ListCount(); ++i) {
            rows.push_back(editor->TerminalSettingsSet()->List(i));
        }
        EXPECT_EQ(rows, (std::vector<std::string>{"", "Elsewhere"}));
        EXPECT_EQ(editor->TerminalSettingsSet()->Text(), "Elsewhere");
        EXPECT_FALSE(editor->ContentsChanged());
        editor->Close();
    }
    EXPECT_TRUE(sink.notices.empty()) << sink.notices.front();
    EXPECT_TRUE(sink.reports.empty());
    std::filesystem::remove(file);
}

// The editor of a new session, with no Terminal running: the settings sets
// are those of the Terminal's preferences file (the built-in ones when it is
// missing or damaged, as the Terminal then uses them, with a notice for a
// damaged one), and no Terminal is started to list them.
TEST_F(SessionEditWindowTest, WithNoTerminalRunningTheSettingsSetsComeFromItsFileAndNoneIsStarted) {
    testing_support::StartedTerminalFolder folder;
    testing_support::ScopedScriptOptions scoped(folder.Options());
    SessionEditWindow::SetSettingsSetSource({});
    const std::filesystem::path file = terminal::SettingsStore::DefaultPath().toStdString();
    for (const testing_support::SettingsFileCase& c : testing_support::SettingsFileCases()) {
        SCOPED_TRACE(c.name);
        testing_support::PutSettingsFile(file, c);
        sink.notices.clear();
        auto editor = Open(Record({{"SessionLabel", "Untitled"}}));
        ASSERT_TRUE(testing_support::WaitFor([&] { return !editor->SettingsSetsAsked(); }));
        std::vector<std::string> rows;
        for (std::int64_t i = 0; i < editor->TerminalSettingsSet()->ListCount(); ++i) {
            rows.push_back(editor->TerminalSettingsSet()->List(i));
        }
        std::vector<std::string> expected{""};
        expected.insert(expected.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(rows, expected);
        testing_support::ExpectSettingsFileNotices(sink.notices, file, c.damaged);
        EXPECT_EQ(folder.ServerPid(), 0) << "a Terminal was started";
        EXPECT_EQ(std::filesystem::exists(file), c.contents.has_value()) << "the Terminal's file was written";
        editor->Close();
    }
    EXPECT_TRUE(sink.reports.empty());
}

// ---- loading and saving -------------------------------------------------------------------

fw::DictionaryRef FullRecord() {
    return Record({{"SessionLabel", "web"},
                   {"Protocol", "SFTP"},
                   {"Address", "web.example.org"},
                   {"Port", "2222"},
                   {"Login", "deploy"},
                   {"AutoPassword", "True"},
                   {"ToFront", true},
                   {"TerminalSettingsSet", "Pro"},
                   {"XPosition", "10"},
                   {"YPosition", "20"},
                   {"WPosition", "640"},
                   {"HPosition", "480"},
                   {"CustomCommand", "top"},
                   {"FileDropCommand", "scp [filepath] web:"},
                   {"Forwarding", "L\tnear\t8080\tfar\t80\rR\t\t9000\tfar\t22"},
                   {"Groups", Record({{"0", "1"}})},
                   {"Stale", "old"}});
}

// Each stored form of a flag: what the launcher reads (Globals::ReadFlag), the
// check box shows, and a Save without a change keeps it, now as a Boolean.
TEST_F(SessionEditWindowTest, FlagBoxesShowWhatTheLauncherReads) {
    struct Case {
        std::optional<fw::Variant> stored;
        bool toFront;
        bool autoPassword;
    };
    const std::vector<Case> cases = {
        {std::nullopt, true, false},       {fw::Variant(true), true, true}, {fw::Variant(false), false, false},
        {fw::Variant("True"), true, true}, {fw::Variant("false"), false, false},
        {fw::Variant("1"), true, false},   {fw::Variant("0"), true, false}, {fw::Variant(1), true, false},
        {fw::Variant("yes"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored->ToString() : "missing");
        fw::DictionaryRef record = Record({{"SessionLabel", "web"}, {"Protocol", "SSH"}, {"Address", "web.example.org"}});
        if (c.stored) {
            record->Set(fw::Variant("ToFront"), *c.stored);
            record->Set(fw::Variant("AutoPassword"), *c.stored);
        }
        ASSERT_EQ(Globals::ReadFlag(record, "ToFront"), c.toFront);
        ASSERT_EQ(Globals::ReadFlag(record, "AutoPassword"), c.autoPassword);
        // A sheet that showed the opposite last keeps none of it.
        auto editor = SessionEditWindow::CreateNew<ScriptedEditor>();
        editor->Show();
        editor->ToFront()->setValue(!c.toFront);
        editor->AutoPassword()->setValue(!c.autoPassword);
        editor->EditSession(record);
        EXPECT_EQ(editor->ToFront()->Value(), c.toFront);
        EXPECT_EQ(editor->AutoPassword()->Value(), c.autoPassword);
        editor->SaveButton()->Push();
        EXPECT_TRUE(editor->IsClosed());
        EXPECT_EQ(Globals::ReadBoolean(record->Lookup(fw::Variant("ToFront"))), c.toFront);
        EXPECT_EQ(Globals::ReadBoolean(record->Lookup(fw::Variant("AutoPassword"))), c.autoPassword);
    }
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(SessionEditWindowTest, LoadsEveryFieldAndSavesIntoTheSameRecord) {
    AddGroup("0", "Servers");
    fw::DictionaryRef record = FullRecord();
    const fw::DictionaryRef groups = Groups(record);
    Globals::sessions->Set(fw::Variant("1000"), fw::Variant(record));
    auto editor = Open(record);
    EXPECT_TRUE(editor->inited);
    EXPECT_EQ(editor->msession, record);
    EXPECT_EQ(editor->mgroups, groups);
    EXPECT_EQ(editor->SessionLabel()->Text(), "web");
    EXPECT_EQ(editor->Protocol()->Text(), "SFTP");
    EXPECT_EQ(editor->Address()->Text(), "web.example.org");
    EXPECT_EQ(editor->Port()->Text(), "2222");
    EXPECT_EQ(editor->Login()->Text(), "deploy");
    EXPECT_TRUE(editor->AutoPassword()->Value());
    EXPECT_TRUE(editor->ToFront()->Value());
    EXPECT_EQ(editor->TerminalSettingsSet()->Text(), "Pro");
    EXPECT_EQ(editor->HPosition()->Text(), "480");
    EXPECT_EQ(editor->FileDropCommand()->Text(), "scp [filepath] web:");
    EXPECT_EQ(editor->Forwarding()->ListCount(), 2);
    EXPECT_EQ(editor->GroupsPopup()->Text(), "Servers");

    editor->SessionLabel()->setText("web2");
    editor->ToFront()->setValue(false);
    editor->TerminalSettingsSet()->setListIndex(0);
    editor->SaveButton()->Push();

    EXPECT_TRUE(editor->IsClosed());
    EXPECT_EQ(heard, (std::vector<std::string>{"HidePositioningWindow"}));
    EXPECT_EQ(Globals::sessions->Value(fw::Variant("1000")).AsObject<fw::Dictionary>(), record);
    // In the sheet's order of controls, then the list's rows and the groups.
    EXPECT_EQ(Keys(record), (std::vector<std::string>{"Protocol", "SessionLabel", "ToFront", "XPosition", "YPosition",
                                                      "HPosition", "WPosition", "Port", "Address", "Login",
                                                      "AutoPassword", "CustomCommand", "FileDropCommand", "Forwarding",
                                                      "Groups"}));
    // The empty settings-set row is left out; the rest as typed.
    EXPECT_FALSE(record->HasKey(fw::Variant("TerminalSettingsSet")));
    EXPECT_FALSE(record->HasKey(fw::Variant("Stale")));
    EXPECT_EQ(record->Count(), 15);
    EXPECT_EQ(Globals::ReadText(record, "SessionLabel"), "web2");
    EXPECT_EQ(record->Value(fw::Variant("ToFront")), fw::Variant(false));
    EXPECT_EQ(record->Value(fw::Variant("AutoPassword")), fw::Variant(true));
    EXPECT_EQ(Globals::ReadText(record, "Protocol"), "SFTP");
    EXPECT_EQ(Globals::ReadText(record, "Port"), "2222");
    EXPECT_EQ(Globals::ReadText(record, "WPosition"), "640");
    EXPECT_EQ(Globals::ReadText(record, "Forwarding"), "L\tnear\t8080\tfar\t80\rR\t\t9000\tfar\t22");
    EXPECT_EQ(Groups(record), groups);
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(SessionEditWindowTest, SavingAnEmptySessionStoresEmptyGroupsAndForwarding) {
    fw::DictionaryRef record;  // none: the editor makes one and hands it back
    auto editor = Open(record);
    ASSERT_NE(record, nullptr);
    editor->SaveButton()->Push();
    EXPECT_EQ(Keys(record), (std::vector<std::string>{"ToFront", "AutoPassword", "Forwarding", "Groups"}));
    EXPECT_EQ(Globals::ReadText(record, "Forwarding"), "");
    ASSERT_NE(Groups(record), nullptr);
    EXPECT_EQ(Groups(record)->Count(), 0);
}

TEST_F(SessionEditWindowTest, AnEmptiedLabelIsRemoved) {
    auto record = Record({{"SessionLabel", "web"}, {"Protocol", "SSH"}});
    auto editor = Open(record);
    editor->SessionLabel()->setText("");
    editor->SaveButton()->Push();
    EXPECT_FALSE(record->HasKey(fw::Variant("SessionLabel")));
}

TEST_F(SessionEditWindowTest, CancelAndTheCloseCommandWriteNothingBack) {
    for (bool byMenu : {false, true}) {
        SCOPED_TRACE(byMenu ? "Close command" : "Cancel");
        fw::DictionaryRef record = FullRecord();
        auto editor = Open(record);
        editor->SessionLabel()->setText("changed");
        editor->Forwarding()->AddRow(std::vector<std::string>{"L", "x", "1", "y", "2"});
        if (byMenu) {
            EXPECT_TRUE(editor->HandleMenuCommand("FileCloseWindow"));
        } else {
            editor->CancelButton()->Push();
        }
        EXPECT_TRUE(editor->IsClosed());
        EXPECT_EQ(Globals::ReadText(record, "SessionLabel"), "web");
        EXPECT_EQ(Globals::ReadText(record, "Stale"), "old");
        EXPECT_EQ(Globals::ReadText(record, "Forwarding"), "L\tnear\t8080\tfar\t80\rR\t\t9000\tfar\t22");
        EXPECT_TRUE(heard.empty());
    }
}

TEST_F(SessionEditWindowTest, TwoEditsStartFromFreshSheets) {
    auto parent = std::make_shared<fw::Window>();
    parent->Open();
    fw::DictionaryRef record = Record({{"SessionLabel", "web"}});
    SessionEditWindow::Edit("Editing web", parent, record);
    auto first = SessionEditWindow::Existing();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Title(), "Editing web");
    EXPECT_TRUE(first->Visible());
    EXPECT_TRUE(first->inited);
    first->Login()->setText("typed");
    first->CancelButton()->Push();
    EXPECT_EQ(SessionEditWindow::Existing(), nullptr);
    SessionEditWindow::Edit("Editing web", parent, record);
    auto second = SessionEditWindow::Existing();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Login()->Text(), "");
    EXPECT_EQ(second->SessionLabel()->Text(), "web");
}

TEST_F(SessionEditWindowTest, SaveReloadsTheSessionsList) {
    // The reload shows the new label in the sessions list.
    AddGroup("0", "Servers");
    Globals::groups->Value(fw::Variant("0")).AsObject<fw::Dictionary>()->Set(fw::Variant("Expanded"), "True");
    fw::DictionaryRef record = Record({{"SessionLabel", "web"}, {"Groups", Record({{"0", "1"}})}});
    Globals::sessions->Set(fw::Variant("1000"), fw::Variant(record));
    auto sessions = ShortcutListWindow::OpenNew<ShortcutListWindow>();
    const auto listed = [&](const std::string& text) {
        SessionList& list = *sessions->SessionListBox();
        for (std::int64_t r = 0; r < list.ListCount(); ++r) {
            if (list.Cell(r, 0) == text) return true;
        }
        return false;
    };
    EXPECT_TRUE(listed("web"));
    auto editor = SessionEditWindow::CreateNew<ScriptedEditor>();
    editor->ShowWithin(sessions);
    editor->EditSession(record);
    editor->SessionLabel()->setText("www");
    editor->SaveButton()->Push();
    EXPECT_TRUE(listed("www"));
    EXPECT_FALSE(listed("web"));
}

// ---- mended faults --------------------------------------------------------------------------

TEST_F(SessionEditWindowTest, EmptyForwardingRowsAreNeitherLoadedNorSaved) {
    {
        auto record = Record({{"Protocol", "SSH"}, {"Forwarding", ""}});
        auto editor = Open(record);
        EXPECT_EQ(editor->Forwarding()->ListCount(), 0);
        editor->SaveButton()->Push();
        EXPECT_EQ(Globals::ReadText(record, "Forwarding"), "");
    }
    {
        auto record = Record({{"Protocol", "SSH"}, {"Forwarding", "\t\t\t\t\rL\ta\t1\tb\t2\r\t\t\t\t"}});
        auto editor = Open(record);
        editor->Forwarding()->AddRow(std::vector<std::string>{"", "", "", "", ""});
        editor->SaveButton()->Push();
        EXPECT_EQ(Globals::ReadText(record, "Forwarding"), "L\ta\t1\tb\t2");
    }
}

TEST_F(SessionEditWindowTest, OneLineFieldsLoseControlCharactersOnSave) {
    auto record = Record({{"Protocol", "SSH"}});
    auto editor = Open(record);
    editor->Address()->setText("web.\x01" "example.org\t");
    editor->Login()->setText("de\x1bploy\x7f");
    editor->Port()->setText("\x07");
    editor->SaveButton()->Push();
    EXPECT_EQ(Globals::ReadText(record, "Address"), "web.example.org");
    EXPECT_EQ(Globals::ReadText(record, "Login"), "deploy");
    EXPECT_FALSE(record->HasKey(fw::Variant("Port")));
}

// ---- the tables on disk ---------------------------------------------------------------------

TEST_F(SessionEditWindowTest, SaveAndAGroupToggleReachTheFileAtOnce) {
    AddGroup("0", "Servers");
    AddGroup("1", "Lab");
    fw::DictionaryRef record = FullRecord();
    Globals::sessions->Set(fw::Variant("1000"), fw::Variant(record));
    auto editor = Open(record);
    ASSERT_FALSE(std::filesystem::exists(prefs.File()));

    // The record's own memberships change at once: so does the file.
    editor->Choose(3);  // "Lab"
    EXPECT_TRUE(editor->GroupsPopup_MouseDown(3, 4));
    ASSERT_TRUE(testing_support::WaitFor([&] { return prefs.OnDisk("Sessions") != nullptr; }, 10000));
    const fw::DictionaryRef stored = prefs.OnDisk("Sessions");
    ASSERT_NE(stored, nullptr) << "the toggle was not saved";
    const auto memberships = Groups(stored->Lookup(fw::Variant("1000")).AsObject<fw::Dictionary>());
    ASSERT_NE(memberships, nullptr);
    EXPECT_EQ(Keys(memberships), (std::vector<std::string>{"0", "1"}));

    editor->SessionLabel()->setText("web2");
    editor->Port()->setText("2200");
    editor->SaveButton()->Push();
    EXPECT_TRUE(editor->IsClosed());
    EXPECT_TRUE(testing_support::WaitFor([&] { return prefs.TextOnDisk("Sessions", "1000", "SessionLabel") == "web2"; }, 10000));
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1000", "Port"), "2200");
    EXPECT_TRUE(sink.reports.empty());
}

// ---- the port -------------------------------------------------------------------------------

TEST_F(SessionEditWindowTest, APortOutsideOneTo65535IsRefusedNamingTheField) {
    struct Case {
        std::string typed;
        bool accepted;
        std::string stored;  // when accepted; "" leaves the default port
    };
    const std::vector<Case> cases = {
        {"99999", false, ""}, {"abc", false, ""},  {"0", false, ""},      {"65536", false, ""},
        {"-22", false, ""},   {"22a", false, ""},  {"2 2", false, ""},    {"1.5", false, ""},
        {"+22", false, ""},   {"1", true, "1"},    {"65535", true, "65535"}, {"22", true, "22"},
        {" 2222 ", true, "2222"}, {"", true, ""}, {"  ", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("port \"" + c.typed + "\"");
        fw::ScriptedDialogs dialogs;
        auto record = Record({{"SessionLabel", "web"}, {"Protocol", "SSH"}, {"Port", "2222"}});
        auto editor = Open(record);
        editor->Port()->setText(c.typed);
        editor->SessionLabel()->setText("changed");
        editor->SaveButton()->Push();
        if (c.accepted) {
            EXPECT_TRUE(dialogs.Requests().empty());
            EXPECT_TRUE(editor->IsClosed());
            EXPECT_EQ(Globals::ReadText(record, "Port"), c.stored);
            EXPECT_EQ(Globals::ReadText(record, "SessionLabel"), "changed");
        } else {
            ASSERT_EQ(dialogs.Requests().size(), 1u);
            const fw::MessageOptions& message = dialogs.Requests()[0].message;
            EXPECT_EQ(message.message, "The Port must be a number from 1 to 65535.");
            EXPECT_EQ(message.explanation,
                      "The Port field holds \"" + c.typed + "\". Leave it empty to use the protocol's default port.");
            EXPECT_FALSE(editor->IsClosed()) << "the sheet stays open for the port to be mended";
            EXPECT_EQ(Globals::ReadText(record, "Port"), "2222") << "nothing written";
            EXPECT_EQ(Globals::ReadText(record, "SessionLabel"), "web");
            EXPECT_EQ(editor->Port()->SelText(), c.typed);
            editor->CancelButton()->Push();
        }
        testing_support::FlushDeletes();
    }
    // Protocols without the port field save whatever it holds unseen.
    fw::ScriptedDialogs dialogs;
    auto record = Record({{"Protocol", "Custom Command"}, {"CustomCommand", "top"}});
    auto editor = Open(record);
    editor->Port()->setText("abc");
    editor->SaveButton()->Push();
    EXPECT_TRUE(dialogs.Requests().empty());
    EXPECT_TRUE(editor->IsClosed());
    EXPECT_TRUE(sink.reports.empty());
}

}  // namespace

namespace {

using windows_testing::Record;
using windows_testing::ScriptedEditor;

class SessionEditWindowMoreTest : public windows_testing::SessionEditorTest {
protected:
    testing_support::DesignedFrames frames;
};

TEST_F(SessionEditWindowMoreTest, TheHeightChangeIsAnimatedToItsTarget) {
    SessionEditWindow::ResizeDurationMs() = 60;
    auto editor = Open(Record({{"Protocol", "SSH"}}));
    EXPECT_EQ(editor->TargetHeight(), 590);
    EXPECT_TRUE(editor->ConnectionGroup()->Visible());
    testing_support::WaitFor([&] { return editor->Height() == 590; }, 3000);
    EXPECT_EQ(editor->Height(), 590);
    EXPECT_EQ(editor->SaveButton()->Top(), 552);
    editor->Protocol()->setListIndex(4);
    EXPECT_EQ(editor->TargetHeight(), 364);
    testing_support::WaitFor([&] { return editor->Height() == 364; }, 3000);
    EXPECT_EQ(editor->Height(), 364);
    EXPECT_EQ(editor->CancelButton()->Top(), 326);
    EXPECT_TRUE(sink.reports.empty());
}

// The editor growing to show the boxes of SSH: each frame is what the
// editor shows at the end down to the band of Cancel and Save, and that band
// at the window's bottom; at the end, what a whole repaint draws.
TEST_F(SessionEditWindowMoreTest, TheGrowingEditorShowsItsEndDownToTheBandOfItsButtons) {
    SessionEditWindow::ResizeDurationMs() = 200;
    // The focused field's caret stays lit, so that what the editor shows does
    // not change between the two readings.
    struct SteadyCaret {
        const int flash = QApplication::cursorFlashTime();
        SteadyCaret() { QApplication::setCursorFlashTime(0); }
        ~SteadyCaret() { QApplication::setCursorFlashTime(flash); }
    } steady;
    auto editor = Open(Record({{"Protocol", "SSH"}}));
    editor->Protocol()->setListIndex(4);
    ASSERT_TRUE(testing_support::WaitFor([&] { return editor->Height() == 364; }));
    // Active before it grows, so that its focused field's caret does not come
    // on between the two readings.
    ASSERT_TRUE(testing_support::WaitFor([&] { return editor->NativeWidget()->isActiveWindow(); }));
    int frames = 0;
    const testing_support::PausedGrowth growth = testing_support::GrowPausingHalfway(
        *editor, [&] { editor->Protocol()->setListIndex(0); }, 590, frames, {});
    ASSERT_EQ(editor->Height(), 590);
    EXPECT_LT(growth.sizeHalfway.height(), 590);
    EXPECT_GT(growth.sizeHalfway.height(), 364);
    EXPECT_EQ(growth.end, growth.drawnEnd);
    const int bandTop = editor->SaveButton()->NativeWidget()->geometry().top();
    EXPECT_EQ(growth.halfway, testing_support::SlidFrame(growth.end, growth.sizeHalfway.height(), bandTop));
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(SessionEditWindowMoreTest, SelectHandsTheFourBoundsFieldsToThePositioningWindow) {
    auto editor = Open(Record({}));
    editor->PushButton4()->Push();
    EXPECT_EQ(heard, (std::vector<std::string>{"SelectPosition XPosition YPosition WPosition HPosition"}));
}

// Tab follows the sheet as it reads, top to bottom and left to right: the
// Session box (the four position fields before their Select button), the
// box of the protocol's fields, the forwarding box with its list in its
// place, then Cancel and Save, and back to the first field; hidden controls
// are passed over.
TEST_F(SessionEditWindowMoreTest, TheCloseItemIsEnabledAndTabFollowsTheSheetTopToBottom) {
    auto editor = Open(Record({{"Protocol", "SSH"}}));
    editor->MenuItemNamed("FileCloseWindow")->setEnabled(false);
    editor->Event_EnableMenuItems();
    EXPECT_TRUE(editor->MenuItemNamed("FileCloseWindow")->Enabled());

    const auto stops = [&] {
        std::vector<std::string> order;
        QWidget* first = editor->SessionLabel()->NativeWidget();
        QWidget* widget = first;
        for (int guard = 0; guard < 400 && widget != nullptr; ++guard) {
            auto control = fw::Control::FromWidget(widget);
            if (control != nullptr && control->NativeWidget() == widget && (widget->focusPolicy() & Qt::TabFocus) != 0 &&
                widget->isVisibleTo(editor->NativeWidget()) && widget->isEnabled() &&
                (order.empty() || order.back() != control->Name())) {
                order.push_back(control->Name());
            }
            widget = widget->nextInFocusChain();
            if (widget == first) break;
        }
        return order;
    };
    EXPECT_EQ(stops(), (std::vector<std::string>{"SessionLabel", "GroupsPopup", "TerminalSettingsSet", "Protocol",
                                                 "ToFront", "XPosition", "YPosition", "WPosition", "HPosition",
                                                 "PushButton4", "Login", "Address", "Port", "AutoPassword",
                                                 "PushButton3", "Forwarding", "PushButton1", "PushButton2",
                                                 "CancelButton", "SaveButton"}));
    editor->Protocol()->setListIndex(4);  // Custom Command: its one field in place of the connection's
    EXPECT_EQ(stops(), (std::vector<std::string>{"SessionLabel", "GroupsPopup", "TerminalSettingsSet", "Protocol",
                                                 "ToFront", "XPosition", "YPosition", "WPosition", "HPosition",
                                                 "PushButton4", "CustomCommand", "CancelButton", "SaveButton"}));
}

}  // namespace

namespace {

class SessionEditWindowUndoTest : public windows_testing::SessionEditorTest {};

TEST_F(SessionEditWindowUndoTest, LoadingLeavesNoUndoStepAndTypingMakesOne) {
    MorvaneInternals::_initUndo();
    auto editor = SessionEditWindow::CreateNew<windows_testing::ScriptedEditor>();
    editor->Show();
    Morvane::UpdateUndoStateNow(editor, false);  // the sheet as created is known
    fw::DictionaryRef record = windows_testing::Record({{"SessionLabel", "web"}, {"Protocol", "SSH"}});
    editor->EditSession(record);
    Morvane::UpdateUndoStateNow(editor, false);  // nothing changed since the load
    EXPECT_FALSE(MorvaneInternals::_HasUndos(editor));
    editor->SessionLabel()->setText("www");
    Morvane::UpdateUndoStateNow(editor, false);
    EXPECT_TRUE(MorvaneInternals::_HasUndos(editor));
    EXPECT_TRUE(sink.reports.empty());
}

// Edits made, undone and redone in the editor and then saved, after a save
// of the whole table: the file holds what a full conversion of the tables
// gives, and the sessions list shows the session where a full reload puts it.
TEST_F(SessionEditWindowUndoTest, EditsUndoneAndSavedReachTheFileAndTheListAsAFullReadGivesThem) {
    MorvaneInternals::_initUndo();
    AddGroup("0", "Servers");
    Globals::groups->Value(fw::Variant("0")).AsObject<fw::Dictionary>()->Set(fw::Variant("Expanded"), "True");
    Globals::AllSessionsExpanded = true;
    for (int i = 0; i < 30; ++i) {
        Globals::sessions->Set(fw::Variant(std::to_string(1000 + i)),
                               fw::Variant(windows_testing::Record(
                                   {{"SessionLabel", "host-" + std::to_string(10 + i)}, {"Groups", windows_testing::Record({{"0", "1"}})}})));
    }
    auto sessions = ShortcutListWindow::OpenNew<ShortcutListWindow>();
    Globals::SavePrefs();
    fw::DictionaryRef record = Globals::sessions->Value(fw::Variant("1007")).AsObject<fw::Dictionary>();
    auto editor = SessionEditWindow::CreateNew<windows_testing::ScriptedEditor>();
    editor->ShowWithin(sessions);
    Morvane::UpdateUndoStateNow(editor, false);
    editor->EditSession(record);
    Morvane::UpdateUndoStateNow(editor, false);
    editor->SessionLabel()->setText("aaa first");
    Morvane::UpdateUndoStateNow(editor, false);
    editor->Address()->setText("bastion.example.net");
    Morvane::UpdateUndoStateNow(editor, false);
    MorvaneInternals::Undo();
    ASSERT_EQ(editor->Address()->Text(), "");
    MorvaneInternals::Undo();
    ASSERT_EQ(editor->SessionLabel()->Text(), "host-17");
    MorvaneInternals::Redo();
    ASSERT_EQ(editor->SessionLabel()->Text(), "aaa first");
    editor->SaveButton()->Push();
    ASSERT_TRUE(testing_support::WaitFor(
        [&] { return prefs.TextOnDisk("Sessions", "1007", "SessionLabel") == "aaa first"; }, 10000));
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1007", "Address"), "");
    EXPECT_EQ(fw::WritePropertyList(*prefs.OnDisk("Sessions")),
              fw::WritePropertyList(*Globals::StoredForm(*Globals::sessions)));
    // First in both folders, as a full reload sorts it.
    SessionList& list = *sessions->SessionListBox();
    std::vector<std::int64_t> rows;
    for (std::int64_t r = 0; r < list.ListCount(); ++r) {
        if (list.Cell(r, 1) == "1007") rows.push_back(r);
    }
    EXPECT_EQ(rows, (std::vector<std::int64_t>{1, 32}));
    EXPECT_EQ(list.Cell(1, 0), "aaa first");
    EXPECT_TRUE(sink.reports.empty());
}

}  // namespace
