/*
 * Lets a test drive the session editor without a user. The editor subclass answers each pop-up
 * menu from a callback and keeps a record of what the menu showed. The fixture swaps process-wide
 * hooks for ones that write to its own list, so SetUp keeps every previous value and TearDown puts
 * it back. A test normally calls Open with a record, scripts a choice, acts on the editor, then
 * checks the recorded menus, the heard calls or the record itself.
 */
#pragma once
// The session editor opened for a test: its pop-up menus scripted, the hooks
// to other windows recorded, the Terminal's settings sets given, the height
// changed at once, fresh tables and preferences.

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "sessions/PrefsTesting.h"
#include "undo/MorvaneInternals.h"
#include "windows/SessionEditWindow.h"
#include "windows/SessionTablesTesting.h"
#include "windows/WindowServices.h"

namespace windows_testing {

// The editor with its pop-up menus answered by the test.
class ScriptedEditor : public SessionEditWindow {
public:
    struct Shown {
        std::vector<std::string> texts;    // item texts
        std::vector<bool> checked;         // their check marks
        fw::Point at;
    };
    // The texts and check marks are copied before the choice is made, so a record still shows the
    // menu as it opened if choosing changes its items. With no callback set the result is null,
    // the same as a dismissal.
    std::shared_ptr<fw::MenuItem> PopUpMenu(const std::shared_ptr<fw::MenuItem>& menu, const fw::Point& global) override {
        Shown shown;
        shown.at = global;
        for (std::int64_t i = 0; i < menu->Count(); ++i) {
            shown.texts.push_back(menu->Item(i)->Text());
            shown.checked.push_back(menu->Item(i)->Checked());
        }
        menus.push_back(shown);
        return choose ? choose(*menu) : nullptr;
    }
    // Picks the item at this index of the next menus shown (-1 dismisses).
    void Choose(std::int64_t index) {
        // The choice stays in force for every later menu until it is replaced. Indexes count from
        // 0, so Choose(1) picks the second item.
        choose = [index](fw::MenuItem& menu) { return index < 0 ? nullptr : menu.Item(index); };
    }

    std::function<std::shared_ptr<fw::MenuItem>(fw::MenuItem&)> choose;
    std::vector<Shown> menus;
};

class SessionEditorTest : public testing_support::FrameworkTest {
protected:
    void SetUp() override {
        MorvaneInternals::ResetModule();
        Preferences::initprefs();
        tables_ = std::make_unique<ScopedTables>();
        // The source reads settingsSets when it is called, so a test can change the sets after
        // SetUp. It captures this fixture, which is why TearDown must put the previous source
        // back.
        previousSource_ = SessionEditWindow::SetSettingsSetSource([this] { return settingsSets; });
        // ResizeDurationMs gives a reference to the shared setting, so the old value has to be
        // read before the next line overwrites it.
        previousDuration_ = SessionEditWindow::ResizeDurationMs();
        SessionEditWindow::ResizeDurationMs() = 0;
        previousGroupEditor_ = WindowServices::ShowGroupEditor;
        previousHide_ = WindowServices::HidePositioningWindow;
        previousSelect_ = WindowServices::SelectPosition;
        WindowServices::ShowGroupEditor = [this] { heard.push_back("ShowGroupEditor"); };
        WindowServices::HidePositioningWindow = [this] { heard.push_back("HidePositioningWindow"); };
        // Only the names of the four arguments are kept, in the order x, y, w, h, joined by single
        // spaces.
        WindowServices::SelectPosition = [this](const auto& x, const auto& y, const auto& w, const auto& h) {
            heard.push_back("SelectPosition " + x->Name() + " " + y->Name() + " " + w->Name() + " " + h->Name());
        };
    }
    // The base teardown runs first, while the test's hooks and tables are still in place.
    void TearDown() override {
        testing_support::FrameworkTest::TearDown();
        WindowServices::ShowGroupEditor = previousGroupEditor_;
        WindowServices::HidePositioningWindow = previousHide_;
        WindowServices::SelectPosition = previousSelect_;
        SessionEditWindow::ResizeDurationMs() = previousDuration_;
        SessionEditWindow::SetSettingsSetSource(previousSource_);
        // Released here and not left to the destructor, so that the tables are gone before the
        // module is reset.
        tables_.reset();
        MorvaneInternals::ResetModule();
    }

    // A new editor, shown, with `record` loaded.
    std::shared_ptr<ScriptedEditor> Open(fw::DictionaryRef& record) {
        auto editor = SessionEditWindow::CreateNew<ScriptedEditor>();
        editor->Show();
        editor->EditSession(record);
        QApplication::processEvents();
        return editor;
    }
    // Takes a temporary record, which cannot bind to the other overload. The named local is an
    // lvalue, so the call below reaches that overload and does not recurse.
    std::shared_ptr<ScriptedEditor> Open(fw::DictionaryRef&& record) {
        fw::DictionaryRef held = std::move(record);
        return Open(held);
    }

    ScopedTables& tables() { return *tables_; }
    static fw::DictionaryRef Groups(const fw::DictionaryRef& record) {
        return record->Lookup(fw::Variant("Groups")).AsObject<fw::Dictionary>();
    }
    static std::vector<std::string> Keys(const fw::DictionaryRef& dictionary) {
        std::vector<std::string> keys;
        for (std::int64_t i = 0; i < dictionary->Count(); ++i) keys.push_back(dictionary->Key(i).ToString());
        return keys;
    }
    void AddGroup(const std::string& key, const std::string& label) {
        Globals::groups->Set(fw::Variant(key), fw::Variant(Record({{"Label", label}})));
    }

    // Built with the fixture, so it already exists when SetUp calls initprefs, and it outlives
    // TearDown.
    sessions_testing::FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    std::optional<std::vector<std::string>> settingsSets = std::vector<std::string>{"Basic", "Pro"};
    std::vector<std::string> heard;

private:
    std::unique_ptr<ScopedTables> tables_;
    SessionEditWindow::SettingsSetSource previousSource_;
    int previousDuration_ = 0;
    std::function<void()> previousGroupEditor_, previousHide_;
    decltype(WindowServices::SelectPosition) previousSelect_;
};

}  // namespace windows_testing
