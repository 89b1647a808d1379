#pragma once
// The application object: the start-up's Open step (tables, the hidden
// preferences window, the Telnet check), the Close step (the status-bar item
// closed, the tables saved), the Deactivate step (the status-bar menu
// brought up to date when next shown), the application-wide menu handlers bound by item name, and the
// status-bar item that follows the "ShowStatusMenu" setting.
//
// Exactly one exists while the application runs, installed with
// fw::App::setCurrent; App::Shared() answers it.
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "app/EasyStatusItem.h"
#include "app/GroupsMenu.h"
#include "platform/widgets/App.h"
#include "platform/widgets/Window.h"

// The application's icon as a picture in the colour that stands against the
// palette now: dark on a light palette, light on a dark one (each drawn
// once, then kept); null when it cannot be drawn.
fw::PictureRef MQ3Icon();

class App : public fw::App {
public:
    // Version data.
    struct VersionData {
        int major = 3;
        int minor = 2;
        int bug = 0;
        int nonRelease = 0;
        int stage = 3;
        std::string shortVersion = "3.2.0";
        std::string longVersion = "Marquell 3, a keeper of terminal sessions";
        std::string packageInfo;
    };
    static constexpr const char* kSupportAddress = "support@zarvosoftware.com";
    static constexpr const char* kWebSite = "https://www.diroduze.com/";

    App();
    std::string ClassName() const override { return "App"; }

    // The installed application object, or null when the installed one is
    // not an App.
    static std::shared_ptr<App> Shared();

    VersionData Version;

    // ---- kept for the application's life ----
    std::shared_ptr<fw::Window> myPrefsWindow;
    std::unique_ptr<EasyStatusItem> MyStatusItem;
    std::shared_ptr<GroupsMenu> StatusMenu;

    // ---- events ----
    void Event_Open() override;
    void Event_Close() override;
    // The display went away (the process ends from inside the event loop):
    // the save asked for and not yet written is written now.
    void Event_EndWithoutLoop() override;
    void Event_Deactivate() override;

    // ---- menu handlers (bound by item name; true when they ran to their end) ----
    bool _FileAboutMarquell3_Action();
    bool _HelpContactZarvoSoftware_Action();
    bool _HelpImportSettingsfromMarquellv2_Action();
    bool _HelpManPages_Action();
    bool _HelpVisitDiroduze_Action();
    bool _WindowsEditGroups_Action();
    bool _WindowsSessions_Action();
    // Binds the seven handlers to their item names.
    void BindMenuHandlers();

    // ---- the status-bar item ----
    // Shows, refreshes or removes the item by the "ShowStatusMenu" setting.
    // A refresh of a shown item marks its menu out of date: a new groups
    // menu (StatusMenu) is built from the tables as they are when the menu is
    // next shown or a tray host next asks for it (EasyStatusItem::setMenuMaker).
    void UpdateStatusMenu();
    // Draws the icon and creates the item with a new groups menu.
    void AddStatusMenu();
    // Offers to install telnet when it is missing.
    void CheckForTelnet();

    // What the application object builds from the windows; each has the
    // real part as its default and tests replace it.
    struct ServiceHooks {
        // Builds the hidden preferences window.
        std::function<std::shared_ptr<fw::Window>()> PreferencesWindow;
        // The Telnet check and its install window.
        std::function<void()> CheckForTelnet;
        // The manual-page browser.
        std::function<void()> ShowManPages;
    };
    static ServiceHooks& Services();
};
