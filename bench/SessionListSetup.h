#pragma once
// The sessions window's list as the window sets it up (two columns, the
// label's taking the width, folders, no heading), placed in `window`.

#include <memory>

#include "platform/widgets/Window.h"
#include "windows/SessionListBox.h"

inline std::shared_ptr<SessionList> PlaceSessionList(const std::shared_ptr<fw::Window>& window) {
    auto list = std::make_shared<SessionList>();
    list->setColumnCount(2);
    list->setColumnWidths("100%,0");
    list->setHierarchical(true);
    list->setHasHeading(false);
    list->setChildrenPersist(false);
    list->Place(window, "SessionListBox", {0, 0, 300, 357});
    return list;
}
