// Files dropped on the sessions window: while a drag carrying files is over
// the window, the list of "File Drop" sessions takes the place of the button
// bar and the session list; a drop on one of its rows launches that session
// once per file, half a second later (Timer1).
#include "windows/ShortcutListWindow.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Drag.h"
#include "sessions/CommandLines.h"
#include "sessions/Globals.h"
#include "sessions/Launcher.h"
#include "windows/DropList.h"
#include "windows/SessionListBox.h"

namespace {

constexpr std::string_view kFileToken = "[filepath]";

// The list of "File Drop" sessions the window placed.
DropList& DropListOf(const ShortcutListWindow& window) {
    auto* list = dynamic_cast<DropList*>(window.FileDropList().get());
    if (list == nullptr) throw fw::NilObjectException("the sessions window has no drop list");
    return *list;
}

// The last part of a path (a folder's own name for a folder).
std::string ItemName(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || path.size() == 1) return std::string(path);
    return std::string(path.substr(slash + 1));
}

}  // namespace

void ShortcutListWindow::BindFileDrops() {
    DropList& list = DropListOf(*this);
    list.open = [this] { FileDropList_open(); };
    list.OnDragExit = [this](fw::Control&, const std::shared_ptr<fw::DragItem>& item, std::int64_t action) {
        FileDropList_DragExit(item, action);
    };
    list.DropObject = [this](const std::shared_ptr<fw::DragItem>& item, std::int64_t action) {
        FileDropList_DropObject(item, action);
    };
    timer1_.SetActionHandler([this](fw::Timer&) { Timer1_Action(); });
}

bool ShortcutListWindow::ShowsDropLook() const { return dropList_ != nullptr && dropList_->Visible(); }

// ---- the look ----

bool ShortcutListWindow::Event_DragEnter(const std::shared_ptr<fw::DragItem>& item, std::int64_t action) {
    fw::Window::Event_DragEnter(item, action);
    if (item == nullptr || !item->FolderItemAvailable()) return false;
    // The window comes to the front for the drop (a window manager may keep
    // it behind the one the drag started from; the drop works either way).
    Show();
    // Filled first: a list that cannot be filled leaves the normal look.
    DropList& list = DropListOf(*this);
    list.Load();
    list_->setVisible(false);
    buttonBar_->setVisible(false);
    list.setVisible(true);
    list.SetFocus();
    return true;
}

// The drop list hears of a drag that leaves it or is dropped on it, but not
// of one that never reaches it: one that enters over the title and leaves
// again, is cancelled there, or is dropped on the window's own background.
void ShortcutListWindow::Event_DragExit(const std::shared_ptr<fw::DragItem>& item, std::int64_t action) {
    fw::Window::Event_DragExit(item, action);
    if (ShowsDropLook()) EndDropLook();
}

void ShortcutListWindow::Event_DropObject(const std::shared_ptr<fw::DragItem>& item, std::int64_t action) {
    fw::Window::Event_DropObject(item, action);
    if (ShowsDropLook()) EndDropLook();
}

void ShortcutListWindow::EndDropLook() {
    dropList_->setVisible(false);
    list_->setVisible(true);
    buttonBar_->setVisible(true);
}

void ShortcutListWindow::FileDropList_open() {
    dropList_->setLeft(0);
    dropList_->setTop(20);
    dropList_->setWidth(Width());
    dropList_->setHeight(Height() - 20);
}

void ShortcutListWindow::FileDropList_DragExit(const std::shared_ptr<fw::DragItem>&, std::int64_t) { EndDropLook(); }

// ---- the drop and the launches ----

void ShortcutListWindow::FileDropList_DropObject(const std::shared_ptr<fw::DragItem>& item, std::int64_t) {
    EndDropLook();
    DroppedFiles.clear();
    if (item == nullptr || !item->FolderItemAvailable()) return;
    if (dropList_->ListIndex() < 0) return;
    do {
        if (item->FolderItemAvailable()) DroppedFiles.push_back(item->FolderItem());
    } while (item->NextItem());
    timer1_.setMode(fw::Timer::ModeSingle);
}

void ShortcutListWindow::Timer1_Action() {
    const std::int64_t row = dropList_->ListIndex();
    if (row < 0) return;
    const fw::DictionaryRef session = dropList_->RowTag(row).AsObject<fw::Dictionary>();
    if (session == nullptr) throw fw::NilObjectException("the selected drop row holds no session");

    // Every copy is made before the first launch: a file whose path no
    // shell can carry is reported and left out, and the others still open
    // (as tabs of one window when more than one opens).
    std::vector<fw::DictionaryRef> copies;
    for (const std::string& path : DroppedFiles) {
        fw::Guard("ShortcutListWindow.Timer1.Action", [&] {
            // The launch script writes the whole command in its string form
            // once; here the path goes in as a shell word only.
            const std::string word = TerminalAccess::ShellPath(path);
            fw::DictionaryRef copy = Globals::Clone(session);
            if (copy == nullptr) return;
            const std::string command = Globals::ReadText(copy, Globals::Keys::FileDropCommand);
            copy->Set(fw::Variant(Globals::Keys::FileDropCommand), fw::Variant(fw::ReplaceAllCI(command, kFileToken, word)));
            copy->Set(fw::Variant(Globals::Keys::SessionLabel),
                      fw::Variant(Globals::ReadText(copy, Globals::Keys::SessionLabel) + " [" + ItemName(path) + "]"));
            copies.push_back(std::move(copy));
        });
    }
    // One file in a window of its own; several as tabs of one window.
    LaunchSteps(TerminalAccess::SessionSteps(copies, copies.size() > 1, nullptr));
}
