#include "windows/ShortcutListWindow.h"

void ShortcutListWindow::BindContextualMenu() {
    // The list's contextual menu attaches here.
}
