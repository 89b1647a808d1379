// The session editor's group menu: the "Groups:" pop-up shows the labels of
// the session's groups, and a press on it (or, from the keyboard, Space or
// Alt with Up or Down, the keys that open a pop-up's list) pops up a menu
// with "Edit Groups" and one checkable item per group; choosing a group
// toggles the session's membership in it.

#include <string>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/DisplayLabel.h"
#include "platform/core/Errors.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Keyboard.h"
#include "sessions/Globals.h"
#include "sessions/PendingSave.h"
#include "sessions/Preferences.h"
#include "undo/Morvane.h"
#include "windows/SessionEditWindow.h"
#include "windows/WindowServices.h"

namespace {
constexpr std::int64_t kFirstGroupItem = 2;
constexpr std::int64_t kMenuLeftOffset = 15;
}  // namespace

const std::string& SessionEditWindow::EditGroupsText() {
    static const std::string text = "Edit Groups" + std::string(18, ' ');
    return text;
}

void SessionEditWindow::SetupGroupMenu() {
    fw::Guard("SessionEditWindow.SetupGroupMenu", [&] {
        auto menu = fw::MenuItem::Create("Group");
        menu->AddItem(EditGroupsText());
        menu->AddItem("-");
        const fw::DictionaryRef groups = Globals::groups;
        const std::int64_t count = groups != nullptr ? groups->Count() : 0;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::string key = Globals::ReadText(groups->Key(i));
            const fw::Variant value = groups->ValueAt(i);
            const fw::DictionaryRef record = value.IsObject() ? value.AsObject<fw::Dictionary>() : nullptr;
            menu->AddItem(fw::DisplayLabel(Globals::ReadText(record, Globals::Keys::Label)), fw::Variant(key))
                ->setPlainText(true);
        }
        GroupMenu = menu;
        if (mgroups == nullptr) mgroups = std::make_shared<fw::Dictionary>();

        // Memberships of groups that no longer exist are dropped.
        if (groups != nullptr) {
            Globals::DropUnknownGroups(*mgroups, *groups);
        } else {
            mgroups->RemoveAll();
        }

        std::string summary;
        for (std::int64_t i = 0; i < menu->Count(); ++i) {
            const auto item = menu->Item(i);
            if (i >= kFirstGroupItem) item->setChecked(mgroups->HasKey(fw::Variant(Globals::ReadText(item->Tag()))));
            if (!item->Checked()) continue;
            if (!summary.empty()) summary += ", ";
            summary += item->Text();
        }
        groupsPopup_->DeleteAllRows();
        groupsPopup_->AddRow(summary);
        groupsPopup_->setListIndex(0);
    });
}

bool SessionEditWindow::GroupsPopup_MouseDown(std::int64_t /*x*/, std::int64_t /*y*/) {
    return fw::GuardOr("SessionEditWindow.GroupsPopup.MouseDown", false, [&] {
        if (GroupMenu == nullptr) SetupGroupMenu();
        const fw::Point at{Left() + groupsPopup_->Left() - kMenuLeftOffset, Top() + groupsPopup_->Top()};
        const auto chosen = PopUpMenu(GroupMenu, at);
        if (chosen == nullptr) return true;
        if (chosen->Tag().IsNil()) {
            if (chosen->Text() == EditGroupsText() && WindowServices::ShowGroupEditor) {
                WindowServices::ShowGroupEditor();
            }
            return true;
        }
        const fw::Variant key(Globals::ReadText(chosen->Tag()));
        if (mgroups->HasKey(key)) {
            mgroups->Remove(key);
        } else {
            mgroups->Set(key, fw::Variant("1"));
        }
        SetupGroupMenu();
        // The record's own memberships changed: the session table did too.
        if (msession != nullptr &&
            msession->Lookup(fw::Variant(Globals::Keys::Groups)).AsObject<fw::Dictionary>() == mgroups) {
            Globals::SavePrefsSoon();
        }
        return true;
    });
}

bool SessionEditWindow::GroupsPopup_KeyDown(const std::string& key) {
    return fw::GuardOr("SessionEditWindow.GroupsPopup.KeyDown", false, [&] {
        const bool upOrDown = key == std::string(1, fw::KeyCode::Up) || key == std::string(1, fw::KeyCode::Down);
        if (key != " " && !(upOrDown && fw::Keyboard::OptionKey())) return false;
        return GroupsPopup_MouseDown(0, 0);
    });
}

void SessionEditWindow::GroupsPopup_Open() {
    fw::Guard("SessionEditWindow.GroupsPopup.Open", [&] { Morvane::IgnoreUndos(groupsPopup_, true); });
}

std::shared_ptr<fw::MenuItem> SessionEditWindow::PopUpMenu(const std::shared_ptr<fw::MenuItem>& menu,
                                                           const fw::Point& global) {
    return menu->PopUp(global);
}
