// What the sessions window's actions change, counted (rows added and
// removed, folders filled afresh, rebuilds of the whole list, menu items
// made), with 1,000 and with 50,000 sessions: a change costs the rows and
// items it touches, the same at both sizes, not every row of the list or
// every session of the status-bar menu.
//
// The tables: sessions "web-<n>" over 50 groups, "All Sessions" and the
// first two groups open (every session is a row under "All Sessions"). The
// real window, editor and status-bar menu; the confirmation is answered
// "Delete" and the import's file dialog with a file of 10 sessions.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/EasyStatusItem.h"
#include "app/GroupsMenu.h"
#include "common/Folders.h"
#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Dictionary.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Menu.h"
#include "platform/widgets/TextField.h"
#include "sessions/Globals.h"
#include "sessions/PendingSave.h"
#include "sessions/Preferences.h"
#include "windows/SessionEditWindow.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"
#include "windows/WindowServices.h"

namespace {

constexpr int kGroups = 50;
constexpr int kImported = 10;

fw::DictionaryRef SessionRecord(int i) {
    auto record = std::make_shared<fw::Dictionary>();
    record->Set(std::string(Globals::Keys::SessionLabel), "web-" + std::to_string(i));
    record->Set(std::string(Globals::Keys::Protocol), "SSH");
    record->Set(std::string(Globals::Keys::Address), "host-" + std::to_string(i) + ".example.net");
    auto memberships = std::make_shared<fw::Dictionary>();
    memberships->Set(std::to_string(i % kGroups), "1");
    record->Set(std::string(Globals::Keys::Groups), memberships);
    return record;
}

// What one action changed.
struct Cost {
    std::int64_t rebuilds = 0;
    std::int64_t foldersRefilled = 0;
    std::int64_t rowsAdded = 0;
    std::int64_t rowsRemoved = 0;
    std::int64_t menuItemsMade = 0;
    bool operator==(const Cost&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cost& cost) {
    return out << "{rebuilds " << cost.rebuilds << ", folders refilled " << cost.foldersRefilled << ", rows added "
               << cost.rowsAdded << ", rows removed " << cost.rowsRemoved << ", menu items made "
               << cost.menuItemsMade << "}";
}

class ActionCostTest : public testing_support::FrameworkTest {
protected:
    void SetUp() override {
        Preferences::initprefs();
        WindowServices::ConfirmAction = [](const std::string&, const std::string&, const std::string&,
                                           const std::shared_ptr<fw::Window>&) { return true; };
        previousSource_ = SessionEditWindow::SetSettingsSetSource(
            [] { return std::optional<std::vector<std::string>>({"Basic"}); });
        // The status-bar menu as the application keeps it: a new groups
        // menu at every fill of the list, shown by a tray item.
        SessionListServices::UpdateStatusMenu = [this] {
            statusMenu_ = GroupsMenu::Create();
            if (statusItem_ == nullptr) {
                statusItem_ = std::make_unique<EasyStatusItem>(StatusIcon::Draw(22), statusMenu_, true);
            } else {
                statusItem_->setMenu(statusMenu_);
            }
        };
    }
    void TearDown() override {
        if (auto editor = SessionEditWindow::Existing()) editor->Close();
        if (window_ && !window_->IsClosed()) window_->Close();
        window_.reset();
        statusItem_.reset();
        statusMenu_.reset();
        SessionListServices::UpdateStatusMenu = nullptr;
        SessionEditWindow::SetSettingsSetSource(previousSource_);
        Globals::ForgetPendingSave();
        FrameworkTest::TearDown();
    }

    void Fill(int sessions) {
        Globals::groups = std::make_shared<fw::Dictionary>();
        for (int g = 0; g < kGroups; ++g) {
            auto group = std::make_shared<fw::Dictionary>();
            group->Set(std::string(Globals::Keys::Label), "Group " + std::to_string(g));
            group->Set(std::string(Globals::Keys::Expanded), g < 2 ? "True" : "False");
            Globals::groups->Set(std::to_string(g), group);
        }
        Globals::sessions = std::make_shared<fw::Dictionary>();
        for (int i = 0; i < sessions; ++i) Globals::sessions->Set(std::to_string(1000 + i), SessionRecord(i));
        Globals::AllSessionsExpanded = true;
    }

    SessionList& List() { return *window_->SessionListBox(); }

    // The first session row under "All Sessions".
    std::int64_t FirstSessionRow() {
        for (std::int64_t row = List().AllSessionsRow() + 1; row < List().ListCount(); ++row) {
            if (!List().IsFolderRow(row)) return row;
        }
        return -1;
    }
    std::int64_t RowOfSession(const std::string& key) {
        for (std::int64_t row = 0; row < List().ListCount(); ++row) {
            if (!List().IsFolderRow(row) && List().Cell(row, 1) == key) return row;
        }
        return -1;
    }

    // The list's counts; none before the window is open.
    SessionList::ChangeCounts ListCounts() {
        return window_ != nullptr ? List().Counts() : SessionList::ChangeCounts{};
    }

    Cost Measure(const std::function<void()>& action) {
        const SessionList::ChangeCounts before = ListCounts();
        const std::int64_t made = fw::MenuItem::MadeCount();
        action();
        const SessionList::ChangeCounts after = ListCounts();
        return Cost{after.rebuilds - before.rebuilds, after.foldersRefilled - before.foldersRefilled,
                    after.rowsAdded - before.rowsAdded, after.rowsRemoved - before.rowsRemoved,
                    fw::MenuItem::MadeCount() - made};
    }

    // Every action once, with `sessions` sessions; what each changed.
    std::map<std::string, Cost> Actions(int sessions) {
        Fill(sessions);
        std::map<std::string, Cost> costs;
        costs["status menu"] = Measure([] { GroupsMenu::Create(); });
        window_ = ShortcutListWindow::OpenNew();
        EXPECT_EQ(List().ListCount(), kGroups + 1 + sessions + 2 * (sessions / kGroups));

        costs["New"] = Measure([&] { window_->NewButton()->push(); });
        const auto editor = SessionEditWindow::Existing();
        EXPECT_TRUE(editor != nullptr && editor->Visible());
        const std::string created = editor->msession != nullptr ? Globals::ReadText(editor->msession, "SessionLabel") : "";
        EXPECT_EQ(created, "Untitled");
        std::dynamic_pointer_cast<fw::TextField>(editor->Control("SessionLabel"))->setText("zz-edited");
        costs["editor Save"] = Measure([&] { editor->SaveButton_Action(); });
        EXPECT_GE(RowOfSessionLabelled("zz-edited"), 0);

        List().setListIndex(FirstSessionRow());
        costs["Clone"] = Measure([&] { window_->CloneButton()->push(); });
        if (auto open = SessionEditWindow::Existing()) open->CancelButton_Action();

        List().setListIndex(FirstSessionRow());
        auto base = fw::MenuItem::Create();
        EXPECT_TRUE(window_->SessionListBox_CellConstructContextualMenu(base, FirstSessionRow(), 0, 1, 1));
        std::shared_ptr<fw::MenuItem> group1;
        for (const auto& item : base->Descendants()) {
            if (item->Tag().ToString() == "1") group1 = item;
        }
        EXPECT_TRUE(group1 != nullptr);
        costs["group toggle"] = Measure([&] { window_->SessionListBox_ContextualMenuAction(group1); });

        // The new session and the clone.
        List().ClearSelections();
        for (const auto& label : {"zz-edited", "web-0 Copy"}) {
            const std::int64_t row = RowOfSessionLabelled(label);
            EXPECT_GE(row, 0) << label;
            List().setSelected(row, true);
        }
        costs["Delete"] = Measure([&] { window_->DeleteButton()->push(); });
        EXPECT_LT(RowOfSessionLabelled("zz-edited"), 0);

        fw::Dictionary exported;
        for (int i = 0; i < kImported; ++i) exported.Set(fw::Variant(std::to_string(i)), fw::Variant(SessionRecord(900000 + i)));
        const std::filesystem::path file = std::filesystem::path(folder_.Path()) / "import.mq3";
        fw::WritePropertyListFile(file, exported);
        fw::ScriptedDialogs dialogs;
        dialogs.AnswerOpen({file.string()});
        costs["import"] = Measure([&] { window_->HandleMenuCommand("FileImport"); });
        EXPECT_EQ(Globals::sessions->Count(), sessions + kImported);

        const std::int64_t group = RowOfFolder("1");
        costs["collapse and expand a group"] = Measure([&] {
            List().setExpanded(group, false);
            List().setExpanded(group, true);
        });
        // Less the rows it shows again.
        std::int64_t shownRows = 0;
        for (std::int64_t row = group + 1; row < List().ListCount() && List().RowDepth(row) > 0; ++row) ++shownRows;
        costs["collapse and expand a group"].rowsAdded -= shownRows;
        // Opening the status-bar menu's "Group 1" submenu builds what it shows.
        const auto shown = std::dynamic_pointer_cast<GroupMenuItem>(statusMenu_->myItems.at(5));
        costs["status submenu shown"] = Measure([&] { shown->Submenu(); });
        // Less its own items (what it shows) and the GroupMenu that made them.
        costs["status submenu shown"].menuItemsMade -= shown->Count() + 1;

        window_->Close();
        window_.reset();
        return costs;
    }

    std::int64_t RowOfSessionLabelled(const std::string& label) {
        for (std::int64_t row = 0; row < List().ListCount(); ++row) {
            if (!List().IsFolderRow(row) && List().Cell(row, 0) == label) return row;
        }
        return -1;
    }
    std::int64_t RowOfFolder(const std::string& key) {
        for (std::int64_t row = 0; row < List().ListCount(); ++row) {
            if (List().IsFolderRow(row) && List().Cell(row, 1) == key) return row;
        }
        return -1;
    }

    testing_support::TempFolder folder_;
    std::shared_ptr<ShortcutListWindow> window_;
    std::shared_ptr<GroupsMenu> statusMenu_;
    std::unique_ptr<EasyStatusItem> statusItem_;
    SessionEditWindow::SettingsSetSource previousSource_;
};

TEST_F(ActionCostTest, EachActionChangesTheSameAtOneThousandAndFiftyThousandSessions) {
    const std::map<std::string, Cost> small = Actions(1000);
    const std::map<std::string, Cost> large = Actions(50000);
    ASSERT_EQ(small.size(), large.size());
    for (const auto& [action, cost] : small) {
        EXPECT_EQ(large.at(action), cost) << action;
        EXPECT_EQ(cost.rebuilds, 0) << action;
    }
    // What each action itself shows: New one row under "All Sessions"; the
    // editor's Save the same row relabelled (removed, added in its place);
    // Clone a row under "All Sessions" and one under the copied session's
    // open group; the toggle a row under the open group; Delete the three
    // rows of the two sessions (the clone is also under its open group); the
    // import twelve rows (ten, two of them also under the open groups); each
    // fill of the list a status menu of its groups alone, and nothing else.
    EXPECT_EQ(small.at("New").rowsAdded, 1);
    EXPECT_EQ(small.at("editor Save").rowsAdded, 1);
    EXPECT_EQ(small.at("editor Save").rowsRemoved, 1);
    EXPECT_EQ(small.at("Clone").rowsAdded, 2);
    EXPECT_EQ(small.at("group toggle").rowsAdded, 1);
    EXPECT_EQ(small.at("Delete").rowsRemoved, 3);
    EXPECT_EQ(small.at("import").rowsAdded, kImported + 2);  // two of them in the open groups
    EXPECT_EQ(small.at("status menu").menuItemsMade, 5 + kGroups);  // the menu, its four items and a group each
    EXPECT_EQ(small.at("group toggle").menuItemsMade, 5 + kGroups);
    EXPECT_EQ(small.at("collapse and expand a group"), Cost{});
    EXPECT_EQ(small.at("status submenu shown").menuItemsMade, 0);
}

}  // namespace
