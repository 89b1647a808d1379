#pragma once
// The application's one menu bar: File, Edit, Windows and Help with their
// items, each identified by its name. The application installs it, and the
// sessions window, the session editor and the manual-page browser use it as
// their own menu bar; handlers are bound to the items by name (the
// application's, the windows' and the focused control's).
//
// On Linux the About, Visit and Import Settings items are shown in the Help
// menu and Quit stays in the File menu (see platform/widgets/Menu.h); in the
// item tree they stay in the menus they are appended to.
//
// Main thread only.

#include <memory>
#include <string_view>

#include "platform/widgets/Menu.h"

class MenuBar1 : public fw::MenuBar {
public:
    // Name and text of the Help menu's manual-page item (the application's
    // handler is bound to that name).
    static constexpr const char* kManPagesName = "HelpManPages";
    static constexpr const char* kManPagesText = "&Manual Pages";

    // The one menu bar, built on first use.
    static std::shared_ptr<MenuBar1> Shared();

    std::string ClassName() const override { return "MenuBar1"; }

    // Builds the four menus in order.
    void Constructor();
    void FileMenu();
    void EditMenu();
    void WindowMenu();
    void HelpMenu();
};

// The item of that name anywhere in the application's installed menu bar,
// or null (also when no bar is installed).
std::shared_ptr<fw::MenuItem> EditClear();
std::shared_ptr<fw::MenuItem> FileCloseWindow();
std::shared_ptr<fw::MenuItem> FileNew();
