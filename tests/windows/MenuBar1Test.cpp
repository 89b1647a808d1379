// The application's menu bar: its menus, items, texts, shortcuts and lookups.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/FrameworkTesting.h"
#include "platform/widgets/App.h"
#include "windows/MenuBar1.h"

namespace {

using Kind = fw::MenuItem::Kind;

struct Row {
    std::string menu, name, text, shortcut;
    Kind kind;
};

TEST(MenuBar1Test, HoldsTheFourMenusAndTheirItemsInOrder) {
    const std::vector<Row> expected = {
        {"FileMenu", "FileNew", "&New", "Cmd+n", Kind::Normal},
        {"FileMenu", "FileCloseWindow", "&Close", "Cmd+w", Kind::Normal},
        {"FileMenu", "FileQuit", "&Quit", "Cmd+Q", Kind::Quit},
        {"FileMenu", "UntitledSeparator", "-", "", Kind::Normal},
        {"FileMenu", "FileExport", "&Export Selected", "", Kind::Normal},
        {"FileMenu", "FileImport", "&Import Sessions", "", Kind::Normal},
        {"FileMenu", "FileAboutMarquell3", "&About Marquell3", "", Kind::ApplicationMenu},
        {"FileMenu", "HelpVisitDiroduze", "&Visit Diroduze", "", Kind::ApplicationMenu},
        {"EditMenu", "EditUndo", "&Undo", "Cmd+Z", Kind::Normal},
        {"EditMenu", "UntitledMenu1", "-", "", Kind::Normal},
        {"EditMenu", "EditCut", "Cu&t", "Cmd+X", Kind::Normal},
        {"EditMenu", "EditCopy", "&Copy", "Cmd+C", Kind::Normal},
        {"EditMenu", "EditClone", "C&lone", "Cmd+d", Kind::Normal},
        {"EditMenu", "EditPaste", "&Paste", "Cmd+V", Kind::Normal},
        {"EditMenu", "EditClear", "&Delete", "Cmd+delete", Kind::Normal},
        {"EditMenu", "UntitledMenu0", "-", "", Kind::Normal},
        {"EditMenu", "EditSelectAll", "Select &All", "Cmd+A", Kind::Normal},
        {"WindowMenu", "WindowsSessions", "&Sessions", "Cmd+1", Kind::Normal},
        {"WindowMenu", "WindowsEditGroups", "&Groups", "Cmd+2", Kind::Normal},
        {"HelpMenu", "HelpContactZarvoSoftware", "&Contact Zarvo Software", "", Kind::Normal},
        {"HelpMenu", "HelpImportSettingsfromMarquellv2", "&Import Settings from Marquell v2", "", Kind::ApplicationMenu},
        {"HelpMenu", "HelpManPages", "&Manual Pages", "", Kind::Normal},
    };
    const auto bar = MenuBar1::Shared();
    ASSERT_EQ(bar->Count(), 4);
    const std::vector<std::pair<std::string, std::string>> menus = {
        {"FileMenu", "&File"}, {"EditMenu", "&Edit"}, {"WindowMenu", "&Windows"}, {"HelpMenu", "&Help"}};
    std::vector<Row> seen;
    for (std::int64_t m = 0; m < bar->Count(); ++m) {
        const auto menu = bar->Item(m);
        EXPECT_EQ(menu->Name(), menus[m].first);
        EXPECT_EQ(menu->Text(), menus[m].second);
        EXPECT_EQ(menu->KeyboardShortcut(), "");
        for (std::int64_t i = 0; i < menu->Count(); ++i) {
            const auto item = menu->Item(i);
            EXPECT_TRUE(item->AutoEnable()) << item->Name();
            EXPECT_TRUE(item->Visible()) << item->Name();
            seen.push_back({menu->Name(), item->Name(), item->Text(), item->KeyboardShortcut(), item->ItemKind()});
        }
    }
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].menu, expected[i].menu) << i;
        EXPECT_EQ(seen[i].name, expected[i].name) << i;
        EXPECT_EQ(seen[i].text, expected[i].text) << i;
        EXPECT_EQ(seen[i].shortcut, expected[i].shortcut) << i;
        EXPECT_EQ(seen[i].kind, expected[i].kind) << i;
    }
    // Shortcuts are Ctrl and the key; a capital letter adds no Shift.
    EXPECT_EQ(bar->Find("FileQuit")->Shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(bar->Find("EditClear")->Shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    EXPECT_EQ(bar->Find("WindowsSessions")->Shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_EQ(MenuBar1::Shared(), bar);  // one bar
}

TEST(MenuBar1Test, SeparatorsAreLinesAloneAndMnemonicsMarkTheirLetters) {
    const auto bar = MenuBar1::Shared();
    EXPECT_EQ(testing_support::ShownMenu(*bar->Find("FileMenu")->NativeMenu()),
              (std::vector<std::string>{"New", "Close", "----", "Export Selected", "Import Sessions", "----", "Quit"}));
    const QAction* quit = bar->Find("FileQuit")->NativeAction();
    EXPECT_EQ(QKeySequence::mnemonic(quit->text()), QKeySequence(Qt::ALT | Qt::Key_Q));
    EXPECT_EQ(QKeySequence::mnemonic(bar->Find("FileMenu")->NativeAction()->text()), QKeySequence(Qt::ALT | Qt::Key_F));
    EXPECT_EQ(QKeySequence::mnemonic(bar->Find("EditCut")->NativeAction()->text()), QKeySequence(Qt::ALT | Qt::Key_T));
}

// Every item of every menu has a mnemonic (Alt and its underlined letter
// choose it while its menu is open), none shared with another item of the
// same menu.
TEST(MenuBar1Test, EveryItemHasAMnemonicOfItsOwnInItsMenu) {
    const auto bar = MenuBar1::Shared();
    for (std::int64_t m = 0; m < bar->Count(); ++m) {
        const auto menu = bar->Item(m);
        std::map<QKeySequence, std::string> taken;
        for (std::int64_t i = 0; i < menu->Count(); ++i) {
            const auto item = menu->Item(i);
            if (item->Text() == "-") continue;
            const QKeySequence mnemonic = QKeySequence::mnemonic(item->NativeAction()->text());
            EXPECT_FALSE(mnemonic.isEmpty()) << item->Name() << " has no mnemonic";
            if (mnemonic.isEmpty()) continue;
            const auto [at, added] = taken.emplace(mnemonic, item->Name());
            EXPECT_TRUE(added) << item->Name() << " shares its mnemonic with " << at->second;
        }
    }
}

TEST(MenuBar1Test, LookupsFindItemsOfTheInstalledBarOnly) {
    fw::App::Current().setMenuBar(nullptr);
    EXPECT_EQ(FileNew(), nullptr);
    EXPECT_EQ(EditClear(), nullptr);
    fw::App::Current().setMenuBar(MenuBar1::Shared());
    EXPECT_EQ(FileNew(), MenuBar1::Shared()->Find("FileNew"));
    EXPECT_EQ(FileNew(), FileNew());
    EXPECT_EQ(FileCloseWindow()->Text(), "&Close");
    EXPECT_EQ(EditClear()->Name(), "EditClear");
    fw::App::Current().setMenuBar(nullptr);
}

}  // namespace
