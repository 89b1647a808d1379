#pragma once
// The preferences dialog, which is also where the application's two settings
// live while it runs: the settings in force are the states of its check
// boxes "ShowStatusMenu" (the tray's groups menu) and "StripeListBackground"
// (striped rows in the sessions list). Readers ask the window for its simple
// dictionary (undo::SimpleDictionary) when they need a setting; nobody reads
// a stored copy.
//
// The application builds one window at start-up (Create), hidden, keeps it
// for the whole run and shows it from the "Preferences" item (Ctrl+,) that
// AddMenuItem appends to its Edit menu. Between runs the values are stored
// as the window's window-state document under "PreferenceWindowSettings"
// (undo::PreferencesDoc).
//
// - OK stores the values, hides the window and rebuilds the sessions window
//   so that the list picks up the stripe setting.
// - Cancel and the title bar's close box put back the stored values (the
//   values loaded when the window was built while nothing is stored yet) and
//   hide the window; it is never closed while the application runs.
// - Default Values checks both boxes; nothing is stored before OK.
// - A click on "ShowStatusMenu" calls UpdateStatusMenu at once, so the tray
//   follows the box before OK.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Dictionary.h"
#include "platform/widgets/CheckBox.h"
#include "platform/widgets/Menu.h"
#include "platform/widgets/PushButton.h"
#include "platform/widgets/Window.h"

class PreferencesWindow : public fw::Window {
public:
    // The values used when nothing is stored (both boxes checked). Entries
    // that name no control of the window are passed over when it is restored.
    static constexpr std::string_view kDefaultDocument =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist><dict>"
        "<key>ShowStatusMenu</key><dict><key>Value</key><integer>1</integer></dict>"
        "<key>UseCustomWindowColors</key><dict><key>Value</key><integer>0</integer></dict>"
        "<key>CustomBackgroundColor</key><dict><key>Color</key><string>&amp;h00000000</string></dict>"
        "<key>CustomTextColor</key><dict><key>Color</key><string>&amp;h00FFFFFF</string></dict>"
        "<key>StripeListBackground</key><dict><key>Value</key><integer>1</integer></dict>"
        "</dict></plist>";

    // Refreshes the tray's groups menu from "ShowStatusMenu". The application
    // sets it once it has a tray; unset, a click on the box changes only the
    // setting.
    static std::function<void()> UpdateStatusMenu;

    PreferencesWindow();
    std::string ClassName() const override { return "PreferencesWindow"; }

    // Builds the window hidden, with its controls, and loads the stored
    // values (the defaults when none are stored). The one way to make one.
    static std::shared_ptr<PreferencesWindow> Create();

    // Appends the "Preferences" item (Ctrl+,) to `editMenu` and keeps it in
    // PreferencesMenuItem; choosing it shows the window. Returns the item.
    std::shared_ptr<fw::MenuItem> AddMenuItem(const std::shared_ptr<fw::MenuItem>& editMenu);

    // ---- controls ----
    std::shared_ptr<fw::PushButton> SaveButton() const { return save_; }
    std::shared_ptr<fw::PushButton> CancelButton() const { return cancel_; }
    std::shared_ptr<fw::PushButton> DefaultButton() const { return default_; }
    std::shared_ptr<fw::CheckBox> ShowStatusMenu() const { return showStatusMenu_; }
    std::shared_ptr<fw::CheckBox> StripeListBackground() const { return stripe_; }

    // Whether the setting of that name (a check box's name) is on in the
    // window's simple dictionary (Globals::ReadSettingOn: a state other than
    // 0); false when absent.
    bool SettingOn(std::string_view name);

    // ---- handlers ----
    void SaveButton_Action();
    void CancelButton_Action();
    void DefaultButton_Action();
    void ShowStatusMenu_Action();
    // Shows the window with the values in force; true.
    bool ShowPrefs();

    // Restores the built-in defaults into the controls (stores nothing).
    void LoadDefaults();
    // Restores the stored values, or the defaults when none are stored, and
    // takes the simple dictionary.
    void LoadSavedValues();
    // Stores the window's document and takes the simple dictionary.
    void SaveValues();

    // The title bar's close box acts as Cancel and keeps the window.
    bool Event_CancelClose(bool appQuitting) override;

    // The simple dictionary taken after loading and after every OK.
    fw::DictionaryRef PreferenceDictionary;
    // The "Preferences" menu item, once AddMenuItem has made it.
    std::shared_ptr<fw::MenuItem> PreferencesMenuItem;

private:
    // Drops the window's undo steps and its changed mark (after Save and
    // Cancel).
    void Settle();
    void Layout();
    void CreateControls();

    std::shared_ptr<fw::PushButton> save_, cancel_, default_;
    std::shared_ptr<fw::CheckBox> showStatusMenu_, stripe_;
    // The document restored when the window was built.
    std::optional<std::string> loaded_;
};
