#pragma once
// The sessions window with its operations recorded instead of run: every
// route to an operation (buttons, keys, menus, the contextual menu) can be
// checked by what it pushed. And the fixture that opens a sessions window of
// a given class, fills the session and group tables and finds the list's
// rows by their text.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/FrameworkTesting.h"
#include "platform/core/Dictionary.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "windows/SessionListBox.h"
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

    // The preferences read afresh and empty session and group tables.
    static void FreshTables() {
        Preferences::initprefs();
        Globals::sessions = std::make_shared<fw::Dictionary>();
        Globals::groups = std::make_shared<fw::Dictionary>();
    }
    // A group record; `tabbed` (when not 0) is its Tabbed setting.
    static fw::DictionaryRef Group(const std::string& label, bool expanded, int tabbed = 0) {
        auto record = std::make_shared<fw::Dictionary>();
        record->Set(std::string(Globals::Keys::Label), label);
        record->Set(std::string(Globals::Keys::Expanded), expanded ? "True" : "False");
        if (tabbed != 0) record->Set(std::string(Globals::Keys::Tabbed), std::to_string(tabbed));
        return record;
    }
    // An SSH session record for "<label>.example.org", a member of `groups`
    // (none: the record has no Groups entry).
    static fw::DictionaryRef Session(const std::string& label, const std::vector<std::string>& groups = {}) {
        auto record = std::make_shared<fw::Dictionary>();
        record->Set(std::string(Globals::Keys::SessionLabel), label);
        record->Set(std::string(Globals::Keys::Protocol), "SSH");
        record->Set(std::string(Globals::Keys::Address), label + ".example.org");
        if (!groups.empty()) {
            auto memberships = std::make_shared<fw::Dictionary>();
            for (const auto& g : groups) memberships->Set(g, "1");
            record->Set(std::string(Globals::Keys::Groups), memberships);
        }
        return record;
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
