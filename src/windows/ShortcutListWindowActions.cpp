// The sessions window's button actions: launch, edit, clone, delete, new, and
// the export of the selection.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Dialogs.h"
#include "platform/core/Dictionary.h"
#include "platform/core/DisplayLabel.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "sessions/Globals.h"
#include "sessions/Launcher.h"
#include "sessions/PendingSave.h"
#include "sessions/Preferences.h"
#include "windows/SessionEditWindow.h"
#include "windows/SessionExport.h"
#include "windows/SessionListBox.h"
#include "windows/SessionSelection.h"
#include "windows/ShortcutListWindow.h"
#include "windows/WindowServices.h"

namespace {

constexpr std::int64_t kKeyColumn = 1;

// Enables the list again however the action ends, and gives it back the
// keyboard focus that disabling it moved on (a launch by Return in the list
// leaves the keyboard in the list).
class ListDisabled {
public:
    explicit ListDisabled(SessionList& list) : list_(list), hadFocus_(list.HasFocus()) { list_.setEnabled(false); }
    ~ListDisabled() {
        list_.setEnabled(true);
        if (hadFocus_ && !list_.IsClosed()) list_.SetFocus();
    }
    ListDisabled(const ListDisabled&) = delete;
    ListDisabled& operator=(const ListDisabled&) = delete;

private:
    SessionList& list_;
    bool hadFocus_;
};

bool IsSessionRow(SessionList& list, std::int64_t row) {
    const fw::Variant tag = list.RowTag(row);
    return !tag.IsObject() && fw::EqualsCI(tag.ToString(), SessionList::kSessionTag);
}

// The key of the list's selected row when that row is a session row whose
// key is in the session table; empty otherwise (no selection, a folder row).
std::string SelectedSessionKey(SessionList& list) {
    const std::int64_t row = list.ListIndex();
    if (row < 0 || row > list.ListCount() - 1 || !IsSessionRow(list, row)) return std::string();
    const std::string key = list.Cell(row, kKeyColumn);
    if (!Globals::sessions || !Globals::sessions->HasKey(fw::Variant(key))) return std::string();
    return key;
}

fw::DictionaryRef SessionRecord(const std::string& key) {
    if (!Globals::sessions) return nullptr;
    return Globals::sessions->Lookup(fw::Variant(key)).AsObject<fw::Dictionary>();
}

}  // namespace

// ---- launching ----

void ShortcutListWindow::LaunchSteps(std::vector<TerminalAccess::LaunchStep> steps) {
    TerminalAccess::LaunchQueue::Instance().Launch(std::move(steps));
}

void ShortcutListWindow::LaunchButton_Action() {
    fw::Guard("ShortcutListWindow.LaunchButton.Action", [&] {
        const ListDisabled disabled(*list_);
        const SessionSelection::Selection selection = SessionSelection::Collect(*list_);
        const std::vector<std::string> keys = SessionSelection::KeysInLabelOrder(*selection.sessions);
        std::vector<fw::DictionaryRef> records;
        records.reserve(keys.size());
        for (const std::string& key : keys) {
            records.push_back(selection.sessions->Value(fw::Variant(key)).AsObject<fw::Dictionary>());
        }
        // Untabbed, each session opens a window of its own: no group's bounds.
        LaunchSteps(TerminalAccess::SessionSteps(records, selection.tabbed,
                                                 selection.tabbed ? selection.boundsGroup : nullptr));
    });
}

// ---- edit ----

void ShortcutListWindow::EditButton_Action() {
    fw::Guard("ShortcutListWindow.EditButton.Action", [&] {
        const std::string key = SelectedSessionKey(*list_);
        if (key.empty()) return;
        fw::DictionaryRef record = SessionRecord(key);
        const std::string title = SessionEditWindow::EditingTitle(Globals::ReadText(record, Globals::Keys::SessionLabel));
        if (WindowServices::EditSession) WindowServices::EditSession(title, Self(), record);
        if (record) Globals::sessions->Set(fw::Variant(key), fw::Variant(record));
        Globals::SavePrefsSoon();
    });
}

// ---- new and clone ----

bool ShortcutListWindow::SelectAndEditNewSession(const std::string& key) {
    list_->Load();
    std::int64_t start = list_->AllSessionsRow();
    std::int64_t found = -1;
    if (start >= 0) {
        // An open folder already shows every session: opening it again
        // would only add the same rows afresh.
        if (!list_->Expanded(start)) list_->setExpanded(start, true);
        found = list_->SessionRow(start, key);
    } else {
        start = 0;
    }
    for (std::int64_t row = start; found < 0 && row <= list_->ListCount() - 1; ++row) {
        if (IsSessionRow(*list_, row) && list_->Cell(row, kKeyColumn) == key) found = row;
    }
    if (found < 0) return false;
    list_->setListIndex(found);
    edit_->push();
    return true;
}

void ShortcutListWindow::CloneButton_Action() {
    fw::Guard("ShortcutListWindow.CloneButton.Action", [&] {
        const std::string key = SelectedSessionKey(*list_);
        if (key.empty()) return;
        const fw::DictionaryRef original = SessionRecord(key);
        const fw::DictionaryRef copy = Globals::Clone(original);
        if (!copy) return;  // reported by Clone
        const std::string newKey = Globals::NewSessionKey(*Globals::sessions);
        copy->Set(fw::Variant(std::string(Globals::Keys::SessionLabel)),
                  fw::Variant(Globals::ReadText(original, Globals::Keys::SessionLabel) + " Copy"));
        Globals::sessions->Set(fw::Variant(newKey), fw::Variant(copy));
        // Editing saves the tables; without an editor they are saved here.
        if (!SelectAndEditNewSession(newKey)) Globals::SavePrefsSoon();
    });
}

void ShortcutListWindow::NewButton_Action() {
    fw::Guard("ShortcutListWindow.NewButton.Action", [&] {
        if (!Globals::sessions) throw fw::NilObjectException("there is no session table");
        auto record = std::make_shared<fw::Dictionary>();
        record->Set(fw::Variant(std::string(Globals::Keys::SessionLabel)), fw::Variant("Untitled"));
        record->Set(fw::Variant(std::string(Globals::Keys::ToFront)), fw::Variant(true));
        const std::string key = Globals::NewSessionKey(*Globals::sessions);
        Globals::sessions->Set(fw::Variant(key), fw::Variant(record));
        // Editing saves the tables; without an editor they are saved here.
        if (!SelectAndEditNewSession(key)) Globals::SavePrefsSoon();
    });
}

// ---- delete ----

void ShortcutListWindow::DeleteButton_Action() {
    fw::Guard("ShortcutListWindow.DeleteButton.Action", [&] {
        // The keys are taken now: the question waits for the user, and the
        // list may be rebuilt meanwhile (by the editor's Save, say), after
        // which the selected positions would show other sessions.
        std::int64_t count = 0;
        std::vector<std::string> keys;
        const std::vector<std::int64_t> selected = list_->SelectedRows();
        for (const std::int64_t row : selected) {
            if (!IsSessionRow(*list_, row)) {
                fw::MessageOptions message;
                message.message = "Please Use The Group Editor (Ctrl+2) to Delete a Group.";
                fw::CurrentDialogs().ShowMessage(message);
                return;
            }
            ++count;
            keys.push_back(list_->Cell(row, kKeyColumn));
        }
        const bool confirmed =
            WindowServices::ConfirmAction &&
            WindowServices::ConfirmAction("Delete " + std::to_string(count) + " Sessions", "Delete", "Cancel", Self());
        if (confirmed && Globals::sessions) {
            // A session selected twice (under two open folders) is removed once.
            for (const std::string& key : keys) {
                if (Globals::sessions->HasKey(fw::Variant(key))) Globals::sessions->Remove(fw::Variant(key));
            }
        }
        list_->Load();
        if (confirmed) {
            Globals::SavePrefsSoon();
            return;
        }
        // Cancelled: the rebuilt list shows the same rows, selected as they
        // were, so that the next Delete asks for them all again.
        for (std::size_t i = 0; i < selected.size(); ++i) {
            if (selected[i] >= list_->ListCount() || list_->Cell(selected[i], kKeyColumn) != keys[i]) return;
        }
        for (const std::int64_t row : list_->SelectedRows()) list_->setSelected(row, false);
        for (const std::int64_t row : selected) list_->setSelected(row, true);
    });
}

// ---- export ----

bool ShortcutListWindow::Export() {
    return fw::GuardOr("ShortcutListWindow.export", false, [&] { return SessionExport::ExportSelection(*list_); });
}
