// The session list's contextual menu: the window's operations for the
// selection and, for a single session, the "Groups" submenu in which the
// session's group memberships are ticked and toggled.

#include <string>

#include "platform/core/Dictionary.h"
#include "platform/core/DisplayLabel.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "sessions/Globals.h"
#include "sessions/PendingSave.h"
#include "sessions/Preferences.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"
#include "windows/WindowServices.h"

namespace {

// The session record a row carries as the tag of its key column, or null
// for a folder row.
fw::DictionaryRef SessionRecordOf(SessionList& list, std::int64_t row) {
    return list.CellTag(row, 1).AsObject<fw::Dictionary>();
}

// The record's Groups dictionary; a record without one gets a new empty one.
// A Groups value that is not a dictionary is a failure.
fw::DictionaryRef MembershipsOf(const fw::DictionaryRef& record) {
    const fw::Variant key{std::string(Globals::Keys::Groups)};
    const fw::Variant* value = record->Find(key);
    if (value == nullptr) {
        auto memberships = std::make_shared<fw::Dictionary>();
        record->Set(key, fw::Variant(memberships));
        return memberships;
    }
    auto memberships = value->AsObject<fw::Dictionary>();
    if (memberships == nullptr) {
        throw fw::TypeMismatchException("The session's Groups entry is not a dictionary");
    }
    return memberships;
}

}  // namespace

void ShortcutListWindow::BindContextualMenu() {
    list_->CellConstructContextualMenu = [this](const std::shared_ptr<fw::MenuItem>& base, std::int64_t row,
                                                std::int64_t column, std::int64_t x, std::int64_t y) {
        return SessionListBox_CellConstructContextualMenu(base, row, column, x, y);
    };
    list_->CellContextualMenuAction = [this](const std::shared_ptr<fw::MenuItem>& item, std::int64_t,
                                             std::int64_t) { return SessionListBox_ContextualMenuAction(item); };
}

bool ShortcutListWindow::SessionListBox_CellConstructContextualMenu(const std::shared_ptr<fw::MenuItem>& base,
                                                                    std::int64_t row, std::int64_t, std::int64_t,
                                                                    std::int64_t) {
    return fw::GuardOr("ShortcutListWindow.SessionListBox.CellConstructContextualMenu", false, [&] {
        // A click outside the selection makes the clicked row the selection;
        // a click on a selected row keeps every selected row.
        if (!list_->Selected(row)) {
            list_->ClearSelections();
            list_->setSelected(row, true);
        }

        std::int64_t count = 0;
        std::int64_t selectedRow = -1;
        for (const std::int64_t r : list_->SelectedRows()) {
            if (count == 0) selectedRow = r;
            ++count;
        }

        if (count > 0) {
            const fw::DictionaryRef session = count == 1 ? SessionRecordOf(*list_, selectedRow) : nullptr;
            base->AddItem("Launch");
            if (session != nullptr) {
                base->AddItem("Edit");
                base->AddItem("Clone");
                base->AddItem("Delete");
            }
            base->AddItem("Export");
            if (session != nullptr) {
                auto groups = SetupGroupMenu(session);
                // The failure was reported where it happened; no menu then.
                if (groups == nullptr) return false;
                base->Append(groups);
            }
            base->AddItem("-");
        }
        base->AddItem("New");
        EnableButtons();
        return true;
    });
}

std::shared_ptr<fw::MenuItem> ShortcutListWindow::SetupGroupMenu(const fw::DictionaryRef& record) {
    return fw::GuardOr("ShortcutListWindow.SetupGroupMenu", std::shared_ptr<fw::MenuItem>(), [&] {
        if (Globals::groups == nullptr) throw fw::NilObjectException("There is no group table");
        auto menu = fw::MenuItem::Create("Groups");
        menu->AddItem(std::string(kEditGroupsText));
        menu->AddItem("-");
        // As the session list shows them: a group without a label has an
        // empty one; an entry that is not a group record is no group.
        for (std::int64_t i = 0; i < Globals::groups->Count(); ++i) {
            const std::string key = Globals::groups->Key(i).ToString();
            auto group = Globals::groups->ValueAt(i).AsObject<fw::Dictionary>();
            if (group == nullptr) continue;
            menu->AddItem(fw::DisplayLabel(Globals::ReadText(group, Globals::Keys::Label)), fw::Variant(key))
                ->setPlainText(true);
        }

        if (record != nullptr) {
            const fw::DictionaryRef memberships = MembershipsOf(record);
            // Memberships of groups that no longer exist go.
            Globals::DropUnknownGroups(*memberships, *Globals::groups);
            for (std::int64_t i = 2; i < menu->Count(); ++i) {
                auto item = menu->Item(i);
                item->setChecked(memberships->HasKey(item->Tag()));
            }
        }
        return menu;
    });
}

bool ShortcutListWindow::SessionListBox_ContextualMenuAction(const std::shared_ptr<fw::MenuItem>& item) {
    return fw::GuardOr("ShortcutListWindow.SessionListBox.ContextualMenuAction", false, [&] {
        if (item == nullptr) return false;

        // A group item carries its group key: it toggles the membership
        // whatever its text, so a group named like a command stays a group.
        if (!item->Tag().IsNil()) {
            const std::int64_t row = list_->ListIndex();
            if (row < 0 || list_->RowTag(row).ToString() != SessionList::kSessionTag) return false;
            const std::string sessionKey = list_->Cell(row, 1);
            if (Globals::sessions == nullptr) throw fw::NilObjectException("There is no session table");
            const fw::Variant* stored = Globals::sessions->Find(fw::Variant(sessionKey));
            if (stored == nullptr) return false;
            auto record = stored->AsObject<fw::Dictionary>();
            if (record == nullptr) {
                throw fw::TypeMismatchException("The session \"" + sessionKey + "\" is not a record");
            }
            const fw::DictionaryRef memberships = MembershipsOf(record);
            const fw::Variant groupKey(item->Tag().ToString());
            if (memberships->HasKey(groupKey)) {
                memberships->Remove(groupKey);
            } else {
                memberships->Set(groupKey, fw::Variant("1"));
            }
            list_->Load();
            Globals::SavePrefsSoon();
            return true;
        }

        const std::string& text = item->Text();
        const auto is = [&](std::string_view command) { return fw::EqualsCI(text, command); };
        if (is("Launch")) {
            launch_->push();
        } else if (is("Edit")) {
            edit_->push();
        } else if (is("Clone")) {
            clone_->push();
        } else if (is("Delete")) {
            delete_->push();
        } else if (is("Export")) {
            return Export();
        } else if (is("New")) {
            new_->push();
        } else if (is(kEditGroupsText)) {
            if (WindowServices::ShowGroupEditor) WindowServices::ShowGroupEditor();
        } else {
            return false;
        }
        return true;
    });
}
