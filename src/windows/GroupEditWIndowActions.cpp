// The group editor's buttons: "+" adds a group, "-" deletes the selected one
// after a confirmation, "Save" puts the working copy in place of the group
// table, "Cancel" drops it.

#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "support/TextEdit.h"
#include "sessions/Globals.h"
#include "sessions/PendingSave.h"
#include "sessions/Preferences.h"
#include "windows/GroupEditWIndow.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"
#include "windows/WindowServices.h"

std::string GroupEditWIndow::NewGroupKey(const fw::Dictionary& workingCopy, const fw::DictionaryRef& sessions) {
    // Keys still named by a session: a group taking one would get that
    // session as a member.
    fw::Dictionary named;
    if (sessions != nullptr) {
        for (const auto& entry : *sessions) {
            const fw::DictionaryRef record = entry.value.AsObject<fw::Dictionary>();
            const fw::Dictionary* memberships = Globals::ReadMemberships(record.get());
            if (memberships == nullptr) continue;
            for (const auto& membership : *memberships) named.Set(membership.key.ToString(), true);
        }
    }
    for (std::int64_t n = 0;; ++n) {
        const std::string key = std::to_string(n);
        if (!workingCopy.HasKey(key) && !named.HasKey(key)) return key;
    }
}

std::string GroupEditWIndow::NewGroupLabel() {
    auto& grid = *listbox1_;
    const std::int64_t rows = grid.ListCount();
    const auto shown = [&](const std::string& label) {
        for (std::int64_t row = 0; row < rows; ++row) {
            if (fw::EqualsCI(grid.Cell(row, kLabelColumn), label)) return true;
        }
        return false;
    };
    std::string label = "Untitled";
    for (std::int64_t n = 1; shown(label); ++n) label = "Untitled" + std::to_string(n);
    return label;
}

void GroupEditWIndow::DropUnknownMemberships(const fw::DictionaryRef& sessions, const fw::DictionaryRef& groups) {
    // Without a group table (not loaded) nothing is known to be gone.
    if (sessions == nullptr || groups == nullptr) return;
    for (const auto& entry : *sessions) {
        const fw::DictionaryRef record = entry.value.AsObject<fw::Dictionary>();
        if (record == nullptr) continue;
        const fw::Variant* value = record->Find(std::string(Globals::Keys::Groups));
        const fw::DictionaryRef memberships = value != nullptr ? value->AsObject<fw::Dictionary>() : nullptr;
        if (memberships != nullptr) Globals::DropUnknownGroups(*memberships, *groups);
    }
}

void GroupEditWIndow::AddButton_Action() {
    fw::Guard("GroupEditWIndow.AddButton.Action", [&] {
        if (GroupsDictionary == nullptr) GroupsDictionary = std::make_shared<fw::Dictionary>();
        auto& grid = *listbox1_;
        const std::string key = NewGroupKey(*GroupsDictionary, Globals::sessions);
        auto record = std::make_shared<fw::Dictionary>();
        record->Set(std::string(Globals::Keys::Expanded), true);
        const std::string label = NewGroupLabel();
        grid.AddRow(std::vector<std::string>{kTabbedCaption});
        const std::int64_t row = grid.LastIndex();
        grid.setCell(row, kLabelColumn, label);
        grid.setCell(row, kKeyColumn, key);
        record->Set(std::string(Globals::Keys::Label), label);
        GroupsDictionary->Set(key, fw::Variant(record));
        grid.EditCell(row, kLabelColumn);
    });
}

void GroupEditWIndow::DeleteButton_Action() {
    fw::Guard("GroupEditWIndow.DeleteButton.Action", [&] {
        auto& grid = *listbox1_;
        const std::int64_t row = grid.ListIndex();
        if (row < 0) return;
        const std::string message = "Delete the Group Named " + grid.Cell(row, kLabelColumn);
        if (!WindowServices::ConfirmAction || !WindowServices::ConfirmAction(message, "Delete", "Cancel", Self())) {
            return;
        }
        const std::string key = grid.Cell(row, kKeyColumn);
        if (GroupsDictionary != nullptr) GroupsDictionary->RemoveIfPresent(key);
        grid.RemoveRow(row);
        // No row is selected now; the fields keep showing the deleted
        // group's bounds, which are stored nowhere.
        shownKey_.reset();
        // Memberships of groups already gone from the live table.
        DropUnknownMemberships(Globals::sessions, Globals::groups);
    });
}

void GroupEditWIndow::SaveButton_Action() {
    fw::Guard("GroupEditWIndow.SaveButton.Action", [&] {
        auto& grid = *listbox1_;
        if (grid.ActiveCell()->AsControl()->Visible()) grid.EditCell(grid.ListIndex(), kTabbedColumn);
        if (WindowServices::HidePositioningWindow) WindowServices::HidePositioningWindow();
        StoreFields();
        fw::DictionaryRef copy = Globals::Clone(GroupsDictionary);
        if (copy == nullptr) return;  // the copy reported its failure
        Globals::groups = copy;
        // Sessions lose the keys of deleted groups.
        DropUnknownMemberships(Globals::sessions, Globals::groups);
        if (auto sessionsWindow = ShortcutListWindow::Existing()) {
            sessionsWindow->SessionListBox()->Load();
        } else if (SessionListServices::UpdateStatusMenu) {
            SessionListServices::UpdateStatusMenu();
        }
        Globals::SavePrefsSoon();
        if (WindowServices::GroupsChanged) WindowServices::GroupsChanged();
        Close();
    });
}

void GroupEditWIndow::CancelButton_Action() {
    fw::Guard("GroupEditWIndow.CancelButton.Action", [&] { Close(); });
}
