#include "windows/ShortcutListWindow.h"

void ShortcutListWindow::BindFileDrops() {
    // The window's side of file drops attaches here.
}
