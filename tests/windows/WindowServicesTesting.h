#pragma once
// Keeps the window hooks as they were (the real windows) for the life of a
// test that puts recording fakes in their place.

#include "windows/WindowServices.h"

namespace windows_testing {

class SavedWindowServices {
public:
    SavedWindowServices() = default;
    ~SavedWindowServices() {
        WindowServices::ConfirmAction = confirm_;
        WindowServices::EditSession = edit_;
        WindowServices::ShowGroupEditor = groupEditor_;
        WindowServices::SelectPosition = select_;
        WindowServices::HidePositioningWindow = hide_;
        WindowServices::GroupsChanged = groupsChanged_;
    }
    SavedWindowServices(const SavedWindowServices&) = delete;
    SavedWindowServices& operator=(const SavedWindowServices&) = delete;

private:
    decltype(WindowServices::ConfirmAction) confirm_ = WindowServices::ConfirmAction;
    decltype(WindowServices::EditSession) edit_ = WindowServices::EditSession;
    decltype(WindowServices::ShowGroupEditor) groupEditor_ = WindowServices::ShowGroupEditor;
    decltype(WindowServices::SelectPosition) select_ = WindowServices::SelectPosition;
    decltype(WindowServices::HidePositioningWindow) hide_ = WindowServices::HidePositioningWindow;
    decltype(WindowServices::GroupsChanged) groupsChanged_ = WindowServices::GroupsChanged;
};

}  // namespace windows_testing
