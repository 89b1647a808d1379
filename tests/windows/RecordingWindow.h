#pragma once
// The sessions window with its operations recorded instead of run: every
// route to an operation (buttons, keys, menus, the contextual menu) can be
// checked by what it pushed. And the fixture that opens a sessions window of
// a given class and finds the list's rows by their text.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/FrameworkTesting.h"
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

// Opens a sessions window of class W (Open) and closes it after the test.
template <class W>
class SessionsWindowTest : public testing_support::FrameworkTest {
protected:
    void TearDown() override {
        if (window && !window->IsClosed()) window->Close();
        window.reset();
        FrameworkTest::TearDown();
    }

    void Open() { window = ShortcutListWindow::OpenNew<W>(); }
    SessionList& list() { return *window->SessionListBox(); }
    // The `n`-th row (from 0) whose first cell shows `text`; -1 when none.
    std::int64_t RowOf(const std::string& text, int n = 0) {
        for (std::int64_t r = 0; r < list().ListCount(); ++r) {
            if (list().Cell(r, 0) == text && n-- == 0) return r;
        }
        return -1;
    }

    std::shared_ptr<W> window;
};

}  // namespace windows_testing
