// The sessions window's menu items and keys.

#include "platform/core/Errors.h"
#include "platform/widgets/Keyboard.h"
#include "windows/ShortcutListWindow.h"

namespace {

std::shared_ptr<fw::MenuItem> Item(const std::shared_ptr<fw::MenuItem>& menu, const char* name, const char* text,
                                   const char* shortcut = "", bool autoEnable = false) {
    auto item = fw::MenuItem::Create(text);
    item->setName(name);
    if (*shortcut != '\0') item->setKeyboardShortcut(shortcut);
    item->setAutoEnable(autoEnable);
    menu->Append(item);
    return item;
}

}  // namespace

std::shared_ptr<fw::MenuBar> ShortcutListWindow::DefaultMenuBar() {
    auto bar = fw::MenuBar::Create();
    auto file = Item(bar, "FileMenu", "&File", "", true);
    Item(file, "FileNew", "New", "Cmd+n");
    Item(file, "FileCloseWindow", "Close", "Cmd+w");
    Item(file, "FileExport", "Export Selected");
    Item(file, "FileImport", "Import Sessions");
    Item(file, "UntitledSeparator", "-");
    Item(file, "FileQuit", "Quit", "Cmd+q", true)->setKind(fw::MenuItem::Kind::Quit);
    auto edit = Item(bar, "EditMenu", "&Edit", "", true);
    Item(edit, "EditUndo", "Undo", "Cmd+z");
    Item(edit, "UntitledMenu1", "-");
    Item(edit, "EditCut", "Cut", "Cmd+x");
    Item(edit, "EditCopy", "Copy", "Cmd+c");
    Item(edit, "EditPaste", "Paste", "Cmd+v");
    Item(edit, "EditClear", "&Delete", "Cmd+delete");
    Item(edit, "EditClone", "Clone", "Cmd+d");
    Item(edit, "UntitledMenu0", "-");
    Item(edit, "EditSelectAll", "Select All", "Cmd+a");
    return bar;
}

std::shared_ptr<fw::MenuItem> ShortcutListWindow::MenuItemNamed(std::string_view name) const {
    auto bar = MenuBar();
    return bar != nullptr ? bar->Find(name) : nullptr;
}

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
    AddMenuHandler("FileNew", [this] {
        return fw::GuardOr("ShortcutListWindow.FileNew", false, [&] {
            new_->push();
            return true;
        });
    });
}

void ShortcutListWindow::Event_EnableMenuItems() {
    fw::Guard("ShortcutListWindow.EnableMenuItems", [&] {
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
        if (key[0] == fw::KeyCode::Return && launch_->Enabled()) {
            launch_->push();
            return true;
        }
        if (key[0] == fw::KeyCode::Backspace && commandDown && delete_->Enabled()) {
            delete_->push();
            return true;
        }
        return false;
    });
}

bool ShortcutListWindow::Event_KeyDown(const std::string& key) {
    if (HandleKey(key, fw::Keyboard::CommandKey())) return true;
    return fw::Window::Event_KeyDown(key);
}
