// The session editor's group menu: its items, the pop-up's summary, toggling
// memberships and dropping memberships of groups that are gone.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Keyboard.h"
#include "windows/SessionEditWindowTesting.h"

namespace {

using windows_testing::Record;
using windows_testing::ScriptedEditor;

class SessionEditWindowGroupsTest : public windows_testing::SessionEditorTest {
protected:
    void SetUp() override {
        SessionEditorTest::SetUp();
        AddGroup("0", "A");
        AddGroup("1", "B");
        AddGroup("2", "A");
    }
    // Presses the pop-up (the menu answers as chosen) and gives the press's
    // answer.
    bool Press(ScriptedEditor& editor, std::int64_t choice) {
        editor.Choose(choice);
        return editor.GroupsPopup_MouseDown(3, 4);
    }
    static std::vector<std::string> Texts(const std::shared_ptr<fw::MenuItem>& menu) {
        std::vector<std::string> texts;
        for (std::int64_t i = 0; i < menu->Count(); ++i) texts.push_back(menu->Item(i)->Text());
        return texts;
    }
    static std::vector<bool> Checks(const std::shared_ptr<fw::MenuItem>& menu) {
        std::vector<bool> checks;
        for (std::int64_t i = 0; i < menu->Count(); ++i) checks.push_back(menu->Item(i)->Checked());
        return checks;
    }
};

TEST_F(SessionEditWindowGroupsTest, TheMenuListsEveryGroupAndThePopupItsCheckedOnes) {
    auto record = Record({{"Groups", Record({{"1", "1"}, {"0", "1"}})}});
    auto editor = Open(record);
    ASSERT_NE(editor->GroupMenu, nullptr);
    EXPECT_EQ(editor->GroupMenu->Text(), "Group");
    EXPECT_EQ(SessionEditWindow::EditGroupsText(), "Edit Groups                  ");
    EXPECT_EQ(SessionEditWindow::EditGroupsText().size(), 29u);
    EXPECT_EQ(Texts(editor->GroupMenu), (std::vector<std::string>{SessionEditWindow::EditGroupsText(), "-", "A", "B", "A"}));
    EXPECT_EQ(Checks(editor->GroupMenu), (std::vector<bool>{false, false, true, true, false}));
    EXPECT_EQ(editor->GroupMenu->Item(4)->Tag(), fw::Variant("2"));
    EXPECT_TRUE(editor->GroupMenu->Item(0)->Tag().IsNil());
    // One row, selected, in menu order.
    ASSERT_EQ(editor->GroupsPopup()->ListCount(), 1);
    EXPECT_EQ(editor->GroupsPopup()->ListIndex(), 0);
    EXPECT_EQ(editor->GroupsPopup()->Text(), "A, B");
}

TEST_F(SessionEditWindowGroupsTest, ChoosingAGroupTogglesItsMembership) {
    auto record = Record({{"Groups", Record({{"0", "1"}, {"1", "1"}})}});
    const fw::DictionaryRef groups = Groups(record);
    auto editor = Open(record);
    EXPECT_TRUE(Press(*editor, 2));  // A off
    EXPECT_EQ(editor->GroupsPopup()->Text(), "B");
    EXPECT_EQ(Keys(groups), (std::vector<std::string>{"1"}));
    EXPECT_TRUE(Press(*editor, 4));  // the second A on
    EXPECT_TRUE(Press(*editor, 2));  // the first A on
    EXPECT_EQ(editor->GroupsPopup()->Text(), "A, B, A");
    EXPECT_EQ(groups->Value(fw::Variant("2")), fw::Variant("1"));
    // The menu shows at the pop-up's left less 15, at its top.
    ASSERT_EQ(editor->menus.size(), 3u);
    EXPECT_EQ(editor->menus[0].at.X, editor->Left() + editor->GroupsPopup()->Left() - 15);
    EXPECT_EQ(editor->menus[0].at.Y, editor->Top() + editor->GroupsPopup()->Top());
    EXPECT_EQ(editor->menus[1].checked, (std::vector<bool>{false, false, false, true, false}));
    // The record's own dictionary changed at once: Cancel keeps it.
    editor->CancelButton()->Push();
    EXPECT_EQ(Groups(record), groups);
    EXPECT_EQ(groups->Count(), 3);
}

// From the keyboard the pop-up opens the same menu: Space, and Alt with Down
// or Up, the keys that open a pop-up's list; other keys are the pop-up's own.
TEST_F(SessionEditWindowGroupsTest, SpaceOrAltWithAnArrowOpensTheMenuFromTheKeyboard) {
    auto record = Record({{"Groups", Record({{"1", "1"}})}});
    auto editor = Open(record);
    editor->GroupsPopup()->SetFocus();
    editor->Choose(2);  // A on
    testing_support::Key(editor->GroupsPopup()->NativeWidget(), Qt::Key_Space, Qt::NoModifier, " ");
    ASSERT_EQ(editor->menus.size(), 1u);
    EXPECT_EQ(editor->GroupsPopup()->Text(), "A, B");
    EXPECT_EQ(Keys(Groups(record)), (std::vector<std::string>{"1", "0"}));
    editor->Choose(3);  // B off
    testing_support::Key(editor->GroupsPopup()->NativeWidget(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_EQ(editor->menus.size(), 2u);
    EXPECT_EQ(editor->GroupsPopup()->Text(), "A");
    editor->Choose(4);
    testing_support::Key(editor->GroupsPopup()->NativeWidget(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(editor->menus.size(), 3u);
    EXPECT_EQ(editor->GroupsPopup()->Text(), "A, A");
    for (const auto& [key, alt] : std::vector<std::pair<std::string, bool>>{
             {std::string(1, fw::KeyCode::Down), false}, {std::string(1, fw::KeyCode::Up), false}, {"a", false},
             {std::string(1, fw::KeyCode::Left), true}}) {
        fw::Keyboard::NoteEvent(alt ? Qt::AltModifier : Qt::NoModifier);
        EXPECT_FALSE(editor->GroupsPopup_KeyDown(key)) << int{key[0]} << (alt ? " with Alt" : "");
    }
    fw::Keyboard::NoteEvent(Qt::NoModifier);
    EXPECT_EQ(editor->menus.size(), 3u);
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(SessionEditWindowGroupsTest, DismissingOrEditGroupsChangesNoMembership) {
    auto record = Record({{"Groups", Record({{"1", "1"}})}});
    auto editor = Open(record);
    EXPECT_TRUE(Press(*editor, -1));
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(Press(*editor, 0));
    EXPECT_EQ(heard, (std::vector<std::string>{"ShowGroupEditor"}));
    EXPECT_EQ(Keys(Groups(record)), (std::vector<std::string>{"1"}));
    EXPECT_EQ(editor->GroupsPopup()->Text(), "B");
    EXPECT_FALSE(editor->IsClosed());
}

TEST_F(SessionEditWindowGroupsTest, AWithoutGroupsRecordGetsItsGroupsOnlyBySave) {
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "Save" : "Cancel");
        auto record = Record({{"SessionLabel", "web"}});
        auto editor = Open(record);
        EXPECT_EQ(editor->GroupsPopup()->Text(), "");
        EXPECT_TRUE(Press(*editor, 3));
        EXPECT_EQ(editor->GroupsPopup()->Text(), "B");
        (save ? editor->SaveButton() : editor->CancelButton())->Push();
        if (save) {
            ASSERT_NE(Groups(record), nullptr);
            EXPECT_EQ(Keys(Groups(record)), (std::vector<std::string>{"1"}));
            EXPECT_EQ(Groups(record)->Value(fw::Variant("1")), fw::Variant("1"));
        } else {
            EXPECT_FALSE(record->HasKey(fw::Variant("Groups")));
        }
    }
}

TEST_F(SessionEditWindowGroupsTest, MembershipsOfGroupsThatAreGoneAreDropped) {
    auto record = Record({{"Groups", Record({{"7", "1"}, {"1", "1"}, {"8", "1"}, {"9", "1"}})}});
    auto editor = Open(record);
    // At once, in the record's own dictionary, also when the user cancels.
    EXPECT_EQ(Keys(Groups(record)), (std::vector<std::string>{"1"}));
    editor->CancelButton()->Push();
    EXPECT_EQ(Keys(Groups(record)), (std::vector<std::string>{"1"}));
}

TEST_F(SessionEditWindowGroupsTest, AChangedGroupTableRebuildsTheOpenEditorsMenu) {
    auto record = Record({{"Groups", Record({{"1", "1"}, {"2", "1"}})}});
    fw::DictionaryRef held = record;
    auto editor = SessionEditWindow::CreateNew<ScriptedEditor>();
    editor->EditSession(held);
    Globals::groups->Value(fw::Variant("1")).AsObject<fw::Dictionary>()->Set(fw::Variant("Label"), "Beta");
    Globals::groups->Remove(fw::Variant("2"));
    AddGroup("3", "C");
    SessionEditWindow::RebuildGroupMenus();
    EXPECT_EQ(Texts(editor->GroupMenu), (std::vector<std::string>{SessionEditWindow::EditGroupsText(), "-", "A", "Beta", "C"}));
    EXPECT_EQ(editor->GroupsPopup()->Text(), "Beta");
    EXPECT_EQ(Keys(Groups(record)), (std::vector<std::string>{"1"}));
}

TEST_F(SessionEditWindowGroupsTest, AnEmptyGroupTableGivesEditGroupsAndTheSeparator) {
    Globals::groups->RemoveAll();
    auto editor = Open(Record({{"Groups", Record({{"1", "1"}})}}));
    EXPECT_EQ(Texts(editor->GroupMenu), (std::vector<std::string>{SessionEditWindow::EditGroupsText(), "-"}));
    ASSERT_EQ(editor->GroupsPopup()->ListCount(), 1);
    EXPECT_EQ(editor->GroupsPopup()->List(0), "");
    EXPECT_TRUE(editor->mgroups->Count() == 0);
}

TEST_F(SessionEditWindowGroupsTest, APressOnThePopupOpensTheMenuNotItsRows) {
    auto editor = Open(Record({}));
    editor->Choose(-1);
    QWidget* popup = editor->GroupsPopup()->NativeWidget();
    testing_support::Press(popup, QPoint(20, 10));
    testing_support::Release(popup, QPoint(20, 10));
    ASSERT_EQ(editor->menus.size(), 1u);
    EXPECT_EQ(editor->menus[0].texts.size(), 5u);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(sink.reports.empty());
}

}  // namespace
