#pragma once
// The application's main window: a bar of five drawn buttons (Launch, Edit,
// Clone, Delete, New) above the hierarchical session list.
//
// At most one exists at a time: Instance() answers the open one or builds
// and opens a new one. Every route to an operation (the buttons, a double
// click on the list, Return and Ctrl+Backspace, the File and Edit menus)
// pushes the matching button, so each operation runs from one place, the
// button's action below.
//
// Bounds are stored under "ShortcutListWindowX", "...Y", "...W" and "...H"
// when the window closes and restored when it opens; a stored value that does
// not read as a number counts as absent, and restored bounds are moved onto a
// screen when no part of the window would be on one.
//
// Files: ShortcutListWindow.cpp (layout, open and close, the list's handlers),
// ShortcutListWindowActions.cpp (the buttons' actions and the export),
// ShortcutListWindowContextMenu.cpp (the list's contextual menu),
// ShortcutListWindowDrops.cpp (file drops), ShortcutListWindowMenus.cpp
// (menu items and keys).
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/Timer.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Menu.h"
#include "platform/widgets/Window.h"
#include "sessions/Launcher.h"
#include "windows/MyButton.h"

class SessionList;

namespace ZarvoDataView {
class DataView;
}

class ShortcutListWindow : public fw::Window {
public:
    static constexpr std::string_view kBoundsKeys[4] = {"ShortcutListWindowX", "ShortcutListWindowY",
                                                        "ShortcutListWindowW", "ShortcutListWindowH"};

    ShortcutListWindow();
    std::string ClassName() const override { return "ShortcutListWindow"; }

    // The window that is open now; a new one, built and opened, when there is
    // none.
    static std::shared_ptr<ShortcutListWindow> Instance();
    // The open window, or null (never builds one).
    static std::shared_ptr<ShortcutListWindow> Existing();
    // Builds and opens a window of type W (ShortcutListWindow or a subclass)
    // as the one instance.
    template <class W = ShortcutListWindow>
    static std::shared_ptr<W> OpenNew() {
        auto window = std::make_shared<W>();
        window->Build();
        Register(window);
        window->Open();
        return window;
    }

    // Places the controls, gives them their settings and binds the handlers.
    void Build();

    // ---- controls ----
    std::shared_ptr<fw::Canvas> ButtonBar() const { return buttonBar_; }
    std::shared_ptr<myButton> LaunchButton() const { return launch_; }
    std::shared_ptr<myButton> EditButton() const { return edit_; }
    std::shared_ptr<myButton> CloneButton() const { return clone_; }
    std::shared_ptr<myButton> DeleteButton() const { return delete_; }
    std::shared_ptr<myButton> NewButton() const { return new_; }
    std::shared_ptr<SessionList> SessionListBox() const { return list_; }
    std::shared_ptr<ZarvoDataView::DataView> FileDropList() const { return dropList_; }
    fw::Timer& Timer1() { return timer1_; }
    std::shared_ptr<fw::Label> Label1() const { return label1_; }

    // Spreads the buttons evenly over the bar's width.
    void AdjustButtonBar();
    // Enables the buttons for the list's selection: Launch for any
    // selection, Edit and Clone for one session row, Delete for session rows
    // only, New always.
    void EnableButtons();

    // ---- the buttons' actions ----
    // Launches the selected sessions and the sessions of the selected
    // folders, each once, in the order of their labels; as tabs of one
    // Terminal window when a selected group is tabbed. The launch is handed
    // to the launch queue (LaunchSteps), which carries it out from the event
    // loop: the action returns at once.
    virtual void LaunchButton_Action();
    // Opens the session editor on the selected session row and saves the
    // tables (Globals::SavePrefs).
    virtual void EditButton_Action();
    // Stores a copy of the selected session under a new key and edits it
    // (which saves the tables; they are saved here when the list shows no
    // row to edit).
    virtual void CloneButton_Action();
    // Asks, then removes the selected sessions (never a group) and saves the
    // tables.
    virtual void DeleteButton_Action();
    // Stores a new "Untitled" session under a new key and edits it, as Clone.
    virtual void NewButton_Action();
    // Writes the selected sessions to an export file; true when handled.
    virtual bool Export();
    // The launcher the Launch action and the file drop go through: the
    // steps of one launch to the launch queue (TerminalAccess::LaunchQueue).
    virtual void LaunchSteps(std::vector<TerminalAccess::LaunchStep> steps);
    // Selects the first session row of `key` (from the "All Sessions" row
    // down, after opening that folder) and pushes the Edit button; false when
    // the list shows no row of that session.
    bool SelectAndEditNewSession(const std::string& key);

    // ---- the session list's handlers ----
    void SessionListBox_Change();
    void SessionListBox_ThemeChanged();
    void SessionListBox_DoubleClick();
    bool SessionListBox_MouseDown(std::int64_t x, std::int64_t y);
    void SessionListBox_MouseDrag(std::int64_t x, std::int64_t y);
    void SessionListBox_MouseUp(std::int64_t x, std::int64_t y);

    // ---- menus and keys (ShortcutListWindowMenus.cpp) ----
    // Binds the window's handlers to the menu items by name.
    void AddMenuHandlers();
    // Handles a key that reached the window or the session list: Return
    // launches, Ctrl+Backspace deletes, each only while its button is enabled.
    bool HandleKey(const std::string& key, bool commandDown);
    // The list's keys: "+" and "-" (the main keys and the keypad's) open and
    // close the focused folder row (the selected row when none is focused),
    // as a tree view's; the rest as HandleKey. A key that moves the keyboard
    // while no row has it selects the first row without the list's Change:
    // the buttons follow once the list has taken the key (buttonsTimer_).
    bool HandleListKey(const std::string& key);

    // ---- contextual menu and group membership (ShortcutListWindowContextMenu.cpp) ----
    // Binds the list's contextual-menu events to the window.
    void BindContextualMenu();
    // The list asks for a contextual menu over a cell: a row outside the
    // selection becomes the selection; then the window's operations for the
    // selection are appended to `base` ("Launch"; "Edit", "Clone", "Delete"
    // for one session row; "Export"; the "Groups" submenu for one session
    // row; a separator; "New"). True: show the menu.
    bool SessionListBox_CellConstructContextualMenu(const std::shared_ptr<fw::MenuItem>& base, std::int64_t row,
                                                    std::int64_t column, std::int64_t x, std::int64_t y);
    // Acts on the item chosen from that menu: a group item (it carries its
    // group key as tag) toggles the selected session's membership of that
    // group, reloads the list and saves the tables; a command item pushes its button, exports
    // or shows the group editor. True when it acted (Export: its answer).
    bool SessionListBox_ContextualMenuAction(const std::shared_ptr<fw::MenuItem>& item);
    // The "Groups" submenu: "Edit Groups" (padded to 29 characters), a
    // separator and one item per group (its Label, its key as tag), ticked
    // where `record`'s Groups holds the key. Gives `record` an empty Groups
    // when it has none and drops its memberships of groups that no longer
    // exist. Null (the failure reported) when it fails.
    std::shared_ptr<fw::MenuItem> SetupGroupMenu(const fw::DictionaryRef& record);
    static constexpr std::string_view kEditGroupsText = "Edit Groups                  ";

    // ---- file drops (ShortcutListWindowDrops.cpp) ----
    // Binds the drag and drop events of the window, its lists and Timer1.
    void BindFileDrops();
    // The paths of the files of the last drop on the drop list, in the
    // drag's order; kept until the next drop.
    std::vector<std::string> DroppedFiles;
    // A drag carrying a file brings up the drop look: the session list and
    // the button bar give way to the list of "File Drop" sessions. Answers
    // true for such a drag (the drop list, not the window, takes the drop).
    bool Event_DragEnter(const std::shared_ptr<fw::DragItem>& item, std::int64_t action) override;
    // A drag that leaves the window, or ends on it anywhere but on the drop
    // list, brings the normal look back.
    void Event_DragExit(const std::shared_ptr<fw::DragItem>& item, std::int64_t action) override;
    void Event_DropObject(const std::shared_ptr<fw::DragItem>& item, std::int64_t action) override;
    // The drop list's handlers: placing it below the title label when it
    // opens, the drag leaving it, and a drop on it (which keeps the files and
    // arms Timer1 when a row is selected).
    void FileDropList_open();
    void FileDropList_DragExit(const std::shared_ptr<fw::DragItem>& item, std::int64_t action);
    void FileDropList_DropObject(const std::shared_ptr<fw::DragItem>& item, std::int64_t action);
    // Launches the drop list's selected session once per dropped file: a
    // copy of the session whose "[filepath]" is the file's path as a shell
    // word and whose title ends in " [<file name>]"; one file in a window of
    // its own, several as tabs of one window.
    void Timer1_Action();
    // Whether the drop look is up.
    bool ShowsDropLook() const;
    // Hides the drop list and shows the session list and the button bar.
    void EndDropLook();

    // ---- the window's events ----
    void Event_Open() override;
    void Event_Close() override;
    void Event_Resized() override;
    void Event_Resizing() override;
    bool Event_KeyDown(const std::string& key) override;
    void Event_EnableMenuItems() override;

    // Moving the window from the list's empty area.
    std::int64_t downx = 0, downY = 0;
    bool Dragged = false;

private:
    static void Register(const std::shared_ptr<ShortcutListWindow>& window);
    void RestoreBounds();

    std::shared_ptr<fw::Canvas> buttonBar_;
    std::shared_ptr<myButton> launch_, edit_, clone_, delete_, new_;
    std::shared_ptr<SessionList> list_;
    std::shared_ptr<ZarvoDataView::DataView> dropList_;
    fw::Timer timer1_;
    fw::Timer buttonsTimer_;  // EnableButtons once the list has taken a key
    std::shared_ptr<fw::Label> label1_;
};

// What the window needs of the application object beside the list's
// services (SessionListBox.h).
namespace SessionListServices {
// The menu bar of the window; unset gives it the application's one menu
// bar, MenuBar1::Shared().
extern std::function<std::shared_ptr<fw::MenuBar>()> MenuBar;
}  // namespace SessionListServices
