#pragma once
// The sessions window with its operations recorded instead of run: every
// route to an operation (buttons, keys, menus, the contextual menu) can be
// checked by what it pushed.

#include <string>
#include <vector>

#include "windows/ShortcutListWindow.h"

namespace windows_testing {

// The operations heard, in order ("Launch", "Edit", "Clone", "Delete",
// "New", "Export"); tests clear it in their set-up.
inline std::vector<std::string>& Heard() {
    static std::vector<std::string> heard;
    return heard;
}

class RecordingWindow : public ShortcutListWindow {
public:
    void LaunchButton_Action() override { Heard().push_back("Launch"); }
    void EditButton_Action() override { Heard().push_back("Edit"); }
    void CloneButton_Action() override { Heard().push_back("Clone"); }
    void DeleteButton_Action() override { Heard().push_back("Delete"); }
    void NewButton_Action() override { Heard().push_back("New"); }
    bool Export() override {
        Heard().push_back("Export");
        return exportAnswer;
    }
    // What Export answers.
    bool exportAnswer = true;
};

}  // namespace windows_testing
