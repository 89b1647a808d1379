// Session and group labels that a user's file may hold (markup, 10,000
// characters, control characters, right-to-left overrides, mnemonics, bytes
// that are no UTF-8) shown everywhere the application shows a label: the
// notices, the sessions list, the groups menu of the status-bar item, the
// session editor and its title, the group editor. Each shows the label as
// written, loads nothing the label names and neither hangs nor fails.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ErrorWindow.h"
#include "app/GroupsMenu.h"
#include "common/FrameworkTesting.h"
#include "common/HostileText.h"
#include "common/Testing.h"
#include "platform/core/Dictionary.h"
#include "platform/core/DisplayLabel.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Controls.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "sessions/PrefsTesting.h"
#include "windows/GroupEditWIndow.h"
#include "windows/SessionEditWindow.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"
#include "common/Folders.h"

namespace {

using testing_support::HostileText;

fw::DictionaryRef Rec(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

// Gives every hostile text to one group and to one session in that group, then lets each test show
// them in a different place. A watch on the image file that the texts may refer to tells whether
// showing a label made something open it.
class HostileLabelsTest : public testing_support::HostileTextTest {
protected:
    HostileLabelsTest() : HostileTextTest("labels") {}
    void SetUp() override {
        HostileTextTest::SetUp();
        // The texts are built around the image path, so the base class has to be set up first.
        hostile = testing_support::HostileTexts(image);
        // Watching starts before the labels reach the tables or a widget, so no early read goes
        // unnoticed.
        watch = std::make_unique<testing_support::FileOpenWatch>(image);
        ASSERT_TRUE(watch->Watching());

        Preferences::initprefs();
        Globals::sessions = std::make_shared<fw::Dictionary>();
        Globals::groups = std::make_shared<fw::Dictionary>();
        // With this and each group's "Expanded" entry, the sessions list shows the session rows
        // without a click.
        Globals::AllSessionsExpanded = true;
        for (std::size_t i = 0; i < hostile.size(); ++i) {
            // The index ties the two tables together: text 2 labels group "2" and session "1002",
            // whose one membership is "2".
            const std::string key = std::to_string(i);
            Globals::groups->Set(fw::Variant(key), Rec({{"Label", fw::Variant(hostile[i].text)},
                                                        {"Expanded", "True"}}));
            Globals::sessions->Set(fw::Variant(std::to_string(1000 + i)),
                                   Rec({{"SessionLabel", fw::Variant(hostile[i].text)},
                                        {"Protocol", "SSH"},
                                        {"Address", "host.example"},
                                        {"Groups", fw::Variant(Rec({{fw::Variant(key), "True"}}))}}));
        }
    }
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // A test that stops at a fatal check can leave its message box open, and it must not
            // be found by the next test.
            if (qobject_cast<QMessageBox*>(widget) != nullptr) widget->close();
        }
        // Deferred deletions run now, so the check of the watch also covers what widgets do while
        // they go away.
        testing_support::FlushDeletes();
        EXPECT_FALSE(watch->Opened()) << "a label's markup was read";
        watch.reset();
        FrameworkTest::TearDown();
        Globals::sessions = nullptr;
        Globals::groups = nullptr;
        Globals::AllSessionsExpanded = false;
    }

    // Rendering the widget makes its labels really be painted, which is part of what is tested.
    // The picture stays for viewing: "sessions-window" becomes
    // "hostile-labels-sessions-window.png".
    void Save(QWidget* widget, const std::string& name) {
        const QImage picture = widget->grab().toImage();
        EXPECT_FALSE(picture.isNull());
        picture.save(QString::fromStdString((shots / ("hostile-labels-" + name + ".png")).string()));
    }

    std::vector<HostileText> hostile;
    // A pointer, because the watch can start only once SetUp knows the image, and TearDown ends it
    // before the fixture itself goes.
    std::unique_ptr<testing_support::FileOpenWatch> watch;
    // Constructed with the fixture, so it is in place before SetUp initializes the preferences.
    sessions_testing::FreshPreferences prefs;
};

TEST_F(HostileLabelsTest, ANoticeNamingTheLabelShowsItAsWritten) {
    auto& hooks = ErrorWindow::Settings();
    const ErrorWindow::Hooks saved = hooks;
    hooks.notice = nullptr;  // the application's own message box
    {
        // The inner block ends the sink's life before the saved hooks are put back.
        ErrorWindowSink sink;
        for (const HostileText& label : hostile) {
            SCOPED_TRACE(label.name);
            const std::string message =
                "\"" + label.text + "\" was not opened: the window of its tabbed launch did not open.";
            // The call returns with the box still open, which is why the box can be looked up
            // among the top-level widgets afterwards.
            fw::ReportNotice(message);
            QMessageBox* box = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* found = qobject_cast<QMessageBox*>(widget); found != nullptr && found->isVisible()) box = found;
            }
            ASSERT_NE(box, nullptr);
            std::vector<QLabel*> texts;
            for (QLabel* label : box->findChildren<QLabel*>()) {
                // A message box may also hold labels without text, such as the one for its icon,
                // and these are left out of the count.
                if (!label->text().isEmpty()) texts.push_back(label);
            }
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0]->text(), fw::ToQString(message));
            // The text alone proves little, since a label returns its markup unchanged even when
            // it renders it. Plain format is what keeps a tag from being interpreted.
            EXPECT_EQ(texts[0]->textFormat(), Qt::PlainText);
            Save(box, std::string("notice-") + label.name);
            // Checked in the loop as well as in TearDown, so that a failure names the label that
            // caused it.
            EXPECT_FALSE(watch->Opened());
            box->close();
            // Without this the closed box could still be among the top-level widgets in the next
            // round.
            testing_support::FlushDeletes();
        }
    }
    hooks = saved;
}

TEST_F(HostileLabelsTest, TheSessionsListShowsEveryLabel) {
    testing_support::RecordingErrorSink sink;
    auto window = ShortcutListWindow::OpenNew();
    window->setWidth(500);
    window->setHeight(400);
    window->Show();
    SessionList& list = *window->SessionListBox();
    std::vector<std::string> shown;
    // Column 0 is compared with the stored text itself, unlike the menu test, which expects the
    // display form.
    for (std::int64_t row = 0; row < list.ListCount(); ++row) shown.push_back(list.Cell(row, 0));
    for (const HostileText& label : hostile) {
        SCOPED_TRACE(label.name);
        // Under "All Sessions" and under its own group, and the group row itself.
        EXPECT_GE(std::count(shown.begin(), shown.end(), label.text), 3);
    }
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    Save(window->NativeWidget(), "sessions-window");
    EXPECT_TRUE(sink.reports.empty());
    window->Close();
}

TEST_F(HostileLabelsTest, TheGroupsMenuListsEveryLabel) {
    testing_support::RecordingErrorSink sink;
    const auto menu = GroupsMenu::Create();
    std::vector<std::string> groups;
    std::vector<std::string> sessions;
    for (std::int64_t i = 0; i < menu->Count(); ++i) {
        const auto item = menu->Item(i);
        groups.push_back(item->Text());
        // Two levels are enough, as sessions have no submenu. The launch items and separators
        // collected here match no label and do not disturb the counts.
        for (std::int64_t j = 0; j < item->Count(); ++j) sessions.push_back(item->Item(j)->Text());
    }
    for (const HostileText& label : hostile) {
        SCOPED_TRACE(label.name);
        // Shown on one line, control characters visible, isolated.
        const std::string shown = fw::DisplayLabel(label.text);
        // Top-level items include the groups but no sessions, so a label occurs there once.
        EXPECT_EQ(std::count(groups.begin(), groups.end(), shown), 1);
        EXPECT_EQ(std::count(sessions.begin(), sessions.end(), shown), 2);  // All Sessions and its group
    }
    // The menu as the status-bar item shows it, with a group's submenu open.
    QMenu* native = menu->NativeMenu();
    ASSERT_NE(native, nullptr);
    // popup() returns at once, where exec() would block the test until the menu closed.
    native->popup(QPoint(0, 0));
    QApplication::processEvents();
    Save(native, "groups-menu");
    for (QAction* action : native->actions()) {
        // Stops at the first item with a filled submenu; one picture is enough, as the texts were
        // already checked above.
        if (QMenu* sub = action->menu(); sub != nullptr && !sub->actions().isEmpty()) {
            sub->popup(QPoint(0, 0));
            QApplication::processEvents();
            Save(sub, "groups-submenu");
            sub->hide();
            break;
        }
    }
    native->hide();
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(HostileLabelsTest, TheSessionEditorShowsTheLabelInItsFieldAndTitle) {
    testing_support::RecordingErrorSink sink;
    // A fixed list with one settings set replaces the usual source, so the editor's content does
    // not depend on what is installed. The call returns the previous source, which is put back at
    // the end.
    const auto previousSource =
        SessionEditWindow::SetSettingsSetSource([] { return std::optional<std::vector<std::string>>(std::vector<std::string>{"Basic"}); });
    const int previousDuration = SessionEditWindow::ResizeDurationMs();
    // The function returns a reference, so this sets the duration. At zero, no resize is still
    // under way when the picture is taken.
    SessionEditWindow::ResizeDurationMs() = 0;
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        SCOPED_TRACE(hostile[i].name);
        fw::DictionaryRef record = Globals::sessions->Value(fw::Variant(std::to_string(1000 + i))).AsObject<fw::Dictionary>();
        const std::string title = "Editing " + hostile[i].text;
        // The title is passed in as raw text here, so it must come back unaltered. The next test
        // covers the title that the sessions window composes.
        SessionEditWindow::Edit(title, nullptr, record);
        auto editor = SessionEditWindow::Existing();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Title(), title);
        // A widget has no window handle until its native window is created, and the next line
        // dereferences it.
        ASSERT_NE(editor->NativeWidget()->windowHandle(), nullptr);
        // Both sides go through the same conversion to UTF-16, so bytes that are no UTF-8 compare
        // equal as replacement characters.
        EXPECT_EQ(editor->NativeWidget()->windowHandle()->title(), fw::ToQString(title));
        // A text field holds UTF-16: bytes that are no UTF-8 come back as U+FFFD.
        EXPECT_EQ(editor->SessionLabel()->Text(), fw::FromQString(fw::ToQString(hostile[i].text)));
        QApplication::processEvents();
        Save(editor->NativeWidget(), std::string("editor-") + hostile[i].name);
        // Closed in each round, so that Existing() finds the editor for the next record.
        editor->Close();
    }
    SessionEditWindow::ResizeDurationMs() = previousDuration;
    SessionEditWindow::SetSettingsSetSource(previousSource);
    EXPECT_TRUE(sink.reports.empty());
}

// The editor as the sessions window's Edit opens it: its title, the X
// window name, carries the label with its control characters shown and the
// label isolated, so no override inside it reaches past it.
TEST_F(HostileLabelsTest, TheEditorsTitleShowsTheLabelOnOneLineIsolated) {
    testing_support::RecordingErrorSink sink;
    const auto previousSource =
        SessionEditWindow::SetSettingsSetSource([] { return std::optional<std::vector<std::string>>(std::vector<std::string>{"Basic"}); });
    const int previousDuration = SessionEditWindow::ResizeDurationMs();
    SessionEditWindow::ResizeDurationMs() = 0;
    auto window = ShortcutListWindow::OpenNew();
    window->Show();
    SessionList& list = *window->SessionListBox();
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        SCOPED_TRACE(hostile[i].name);
        const std::string key = std::to_string(1000 + i);
        // Searches by the session key in column 1, because the label itself also appears on the
        // group's row. The first match will do, as both rows of a session stand for the same
        // record.
        std::int64_t row = 0;
        while (row < list.ListCount() && list.Cell(row, 1) != key) ++row;
        // Fatal, because a row equal to the count would select nothing to edit.
        ASSERT_LT(row, list.ListCount());
        list.setListIndex(row);
        // Works on the selected row, so the selection has to come first.
        window->EditButton_Action();
        auto editor = SessionEditWindow::Existing();
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->NativeWidget()->windowHandle(), nullptr);
        const QString title = editor->NativeWidget()->windowHandle()->title();
        EXPECT_EQ(title, fw::ToQString("Editing " + fw::DisplayLabel(hostile[i].text)));
        // Newline and 0x01 are in this category and must have been replaced by something visible.
        // Direction overrides are format characters, which this check lets through and the
        // isolation deals with.
        for (const QChar c : title) EXPECT_NE(c.category(), QChar::Other_Control);
        // Picks the labels that need isolating: those with 0x01, a newline or the byte 0xE2, which
        // starts the UTF-8 form of the right-to-left override U+202E (E2 80 AE). Other labels may
        // go without the marks.
        if (hostile[i].text.find_first_of("\x01\n\xe2") != std::string::npos) {
            // U+2068 opens an isolate and U+2069 closes it. The opening mark comes right after
            // "Editing ", so the fixed word stays outside and keeps its direction.
            EXPECT_TRUE(title.startsWith(QString("Editing ") + QChar(0x2068))) << title.toStdString();
            EXPECT_TRUE(title.endsWith(QChar(0x2069))) << title.toStdString();
        }
        editor->Close();
    }
    window->Close();
    SessionEditWindow::ResizeDurationMs() = previousDuration;
    SessionEditWindow::SetSettingsSetSource(previousSource);
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(HostileLabelsTest, TheGroupEditorListsEveryGroupLabel) {
    testing_support::RecordingErrorSink sink;
    auto window = GroupEditWIndow::Instance();
    auto& grid = *window->Listbox1();
    std::vector<std::string> shown;
    // The cells are compared with the stored text, as in the sessions list.
    for (std::int64_t row = 0; row < grid.ListCount(); ++row) shown.push_back(grid.Cell(row, GroupEditWIndow::kLabelColumn));
    for (const HostileText& label : hostile) {
        SCOPED_TRACE(label.name);
        // Exactly one, since this window lists groups and no sessions, although a session carries
        // the same label.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), label.text), 1);
    }
    QApplication::processEvents();
    Save(window->NativeWidget(), "group-editor");
    EXPECT_TRUE(sink.reports.empty());
    window->Close();
}

}  // namespace
