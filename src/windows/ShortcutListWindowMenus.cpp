// The sessions window's menu items and keys.

#include <algorithm>
#include <iterator>

#include "platform/core/Errors.h"
#include "platform/widgets/Keyboard.h"
#include "sessions/Launcher.h"
#include "windows/SessionImport.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"

void ShortcutListWindow::AddMenuHandlers() {
    AddMenuHandler("EditClear", [this] {
        return fw::GuardOr("ShortcutListWindow.EditClear", false, [&] {
            delete_->push();
            return true;
        });
    });
    AddMenuHandler("EditClone", [this] {
        return fw::GuardOr("ShortcutListWindow.EditClone", false, [&] {
            clone_->push();
            return true;
        });
    });
    AddMenuHandler("FileCloseWindow", [this] {
        return fw::GuardOr("ShortcutListWindow.FileCloseWindow", false, [&] {
            Close();
            return true;
        });
    });
    AddMenuHandler("FileExport", [this] {
        return fw::GuardOr("ShortcutListWindow.FileExport", false, [&] { return Export(); });
    });
    AddMenuHandler("FileImport", [this] {
        if (!SessionImport::ImportFromFile()) return true;
        return fw::GuardOr("ShortcutListWindow.FileImport", false, [&] {
            list_->Load();
            return true;
        });
    });
    AddMenuHandler("FileNew", [this] {
        return fw::GuardOr("ShortcutListWindow.FileNew", false, [&] {
            new_->push();
            return true;
        });
    });
}

void ShortcutListWindow::Event_EnableMenuItems() {
    fw::Guard("ShortcutListWindow.EnableMenuItems", [&] {
        EnableButtons();  // the items follow the buttons, and the buttons the selection as it stands
        const auto set = [&](std::string_view name, bool enabled) {
            if (auto item = MenuItemNamed(name)) item->setEnabled(enabled);
        };
        set("FileNew", true);
        set("FileCloseWindow", true);
        set("EditClear", delete_->Enabled());
        set("EditClone", clone_->Enabled());
        set("FileExport", launch_->Enabled());
        set("FileImport", true);
    });
    fw::Window::Event_EnableMenuItems();
}

bool ShortcutListWindow::HandleKey(const std::string& key, bool commandDown) {
    return fw::GuardOr("ShortcutListWindow.KeyDown", false, [&] {
        if (key.size() != 1) return false;
        // The list tells of a new selection a moment after it changes: a key
        // typed right after the change (Return, Ctrl+Backspace, Tab to the
        // buttons) acts on the selection as it stands.
        const bool acts = key[0] == fw::KeyCode::Return || key[0] == fw::KeyCode::Tab ||
                          (key[0] == fw::KeyCode::Backspace && commandDown);
        if (acts) EnableButtons();
        if (key[0] == fw::KeyCode::Return && launch_->Enabled()) {
            launch_->push();
            return true;
        }
        if (key[0] == fw::KeyCode::Backspace && commandDown && delete_->Enabled()) {
            delete_->push();
            return true;
        }
        // Escape stops a launch under way, as the progress notice's Stop
        // does: the notice never takes the keyboard from this window.
        if (key[0] == fw::KeyCode::Escape) {
            TerminalAccess::LaunchQueue& queue = TerminalAccess::LaunchQueue::Instance();
            if (queue.Progress().state == TerminalAccess::LaunchState::Idle) return false;
            queue.Stop();
            return true;
        }
        return false;
    });
}

bool ShortcutListWindow::HandleListKey(const std::string& key) {
    static constexpr char kMoves[] = {fw::KeyCode::Up,       fw::KeyCode::Down,     fw::KeyCode::Left,
                                      fw::KeyCode::Right,    fw::KeyCode::Home,     fw::KeyCode::End,
                                      fw::KeyCode::PageUp,   fw::KeyCode::PageDown};
    if (key.size() == 1 && std::find(std::begin(kMoves), std::end(kMoves), key[0]) != std::end(kMoves) &&
        !list_->FocusedCell()) {
        buttonsTimer_.setMode(fw::Timer::ModeSingle);
    }
    if (key != "+" && key != "-") return HandleKey(key, fw::Keyboard::CommandKey());
    return fw::GuardOr("ShortcutListWindow.SessionListBox.KeyDown", false, [&] {
        SessionList& list = *list_;
        const auto focused = list.FocusedCell();
        const std::int64_t row = focused ? focused->row : list.ListIndex();
        if (row < 0 || row >= list.ListCount() || !list.RowIsFolder(row)) return false;
        const bool open = key == "+";
        if (list.Expanded(row) != open) list.setExpanded(row, open);
        return true;
    });
}

bool ShortcutListWindow::Event_KeyDown(const std::string& key) {
    if (HandleKey(key, fw::Keyboard::CommandKey())) return true;
    return fw::Window::Event_KeyDown(key);
}
