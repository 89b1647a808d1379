#include "windows/ShortcutListWindow.h"

// ---- the buttons' actions ----

void ShortcutListWindow::LaunchButton_Action() {
    // The launch of the selected sessions and folders attaches here.
}

void ShortcutListWindow::EditButton_Action() {
    // The session editor for the selected session attaches here.
}

void ShortcutListWindow::CloneButton_Action() {
    // The copy of the selected session attaches here.
}

void ShortcutListWindow::DeleteButton_Action() {
    // The removal of the selected sessions attaches here.
}

void ShortcutListWindow::NewButton_Action() {
    // The creation of a new session attaches here.
}

bool ShortcutListWindow::Export() {
    // The export of the selected sessions to a file attaches here.
    return false;
}
