#pragma once
// The framework's application object: the window list, the menu bar and the
// menu commands, the application's events, quitting.
//
// Window list. The application keeps its open windows front to back (Qt has
// no z-order of its own): a window joins at the front when it opens, Show
// and activation bring it to the front, Hide moves it behind the visible
// windows, Close removes it. Window(0) is the frontmost; embedded containers
// are not listed. FrontWindow is the frontmost visible window, the one menu
// commands and shortcuts go to and dialogs and notices are shown over; a
// window kept in front (Window::setKeptInFront: a notice of work under way)
// is never it.
//
// Menus. The menu bar in use is the front window's own (Window::setMenuBar),
// else the application's. Before a menu of the bar is shown and before a
// shortcut of the bar is acted on, the menu-enabling pass runs:
//   1. every item of the bar is enabled or disabled by its AutoEnable flag;
//   2. every item's Event_EnableMenu is raised;
//   3. the focused control sets the standard Edit items it knows
//      (EditCut, EditCopy, EditPaste, EditClear, EditSelectAll for text
//      controls);
//   4. Event_EnableMenuItems of the focused control, of the embedded
//      containers around it (innermost first), of the front window and of
//      the application, in that order.
// A shortcut whose item ends disabled does nothing and the key goes on to
// the focused control. Qt's own shortcut handling is not used for menu items
// (a disabled QAction would swallow its shortcut before the pass could run):
// the items show their shortcuts, and the input tracker matches key presses
// against them.
//
// Choosing an item runs its Event_Action; when that does not handle it, the
// item's name goes along the focus chain: the focused control's handlers
// (then its own standard Edit commands), the embedded containers around it,
// the front window, the application. The first handler that answers true
// ends the chain. A Quit item that nothing handles quits the application.
//
// The application object is a subclass that the program installs with
// setCurrent (the application's own App); without one a plain App serves.
//
// Input tracking. The first control or window made installs an event filter
// on the QApplication that feeds fw::Keyboard and fw::Pointer from the input
// events of the application's own widgets and matches menu shortcuts.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/widgets/Control.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"

class QKeyEvent;

namespace fw {

class Window;
class Control;
class MenuBar;
class MenuItem;

class App : public Object, public std::enable_shared_from_this<App> {
public:
    App();
    ~App() override;

    std::string ClassName() const override { return "App"; }

    // The application object: the one installed, else a plain App made on
    // first use.
    static App& Current();
    static void setCurrent(std::shared_ptr<App> app);

    // ---- windows ----
    static std::int64_t WindowCount();
    // The window at `index` (0 the frontmost); null outside the list.
    static std::shared_ptr<fw::Window> Window(std::int64_t index);
    // The frontmost visible window not kept in front, or null.
    static std::shared_ptr<fw::Window> FrontWindow();

    // ---- menus ----
    std::shared_ptr<fw::MenuBar> MenuBar() const { return menuBar_; }
    void setMenuBar(std::shared_ptr<fw::MenuBar> bar);
    // The bar that the front window uses.
    static std::shared_ptr<fw::MenuBar> ActiveMenuBar();
    void AddMenuHandler(std::string_view itemName, std::function<bool()> handler);
    void RemoveMenuHandler(std::string_view itemName);
    virtual bool HandleMenuCommand(std::string_view itemName);
    // The menu-enabling pass over `bar` (the active bar when null).
    static void UpdateMenus(const std::shared_ptr<fw::MenuBar>& bar = nullptr);
    // Runs the item's action and the handlers of its name along the focus
    // chain; true when something handled it.
    static bool DispatchMenuItem(const std::shared_ptr<MenuItem>& item);
    // Matches a key press against the active bar's shortcuts; runs the
    // enabling pass and the item. True when an enabled item took the key.
    static bool HandleShortcut(const QKeyEvent& event);

    // ---- running ----
    // Raises Event_Open, runs the event loop, raises Event_Close and closes
    // the windows still open; returns the exit code. (Windows must be closed
    // before the QApplication goes: the application holds the open ones.)
    // A process ended by exit() while the loop runs (Qt's display connection
    // does so when the display goes away) raises Event_EndWithoutLoop with
    // failures told on standard error, then ends at once with exit()'s
    // status: no window is shown, closed or destroyed any more, since their
    // widgets cannot go without the display (the list of open windows is
    // never destroyed by the static destructors either).
    int Run();
    // Asks every window (CancelClose with appQuitting true; one that answers
    // true stops the quitting), closes them, raises Event_Close and ends the
    // event loop with `exitCode`. Through the quit handler when one is set.
    static void Quit(int exitCode = 0);
    // Replaces what Quit does (tests); nullptr restores it.
    static void setQuitHandler(std::function<void(int)> handler);

    // ---- events ----
    virtual void Event_Open();
    virtual void Event_Close();
    virtual void Event_Activate();
    virtual void Event_Deactivate();
    virtual void Event_EnableMenuItems();
    // The process ends from inside the event loop (Run): keep what must not
    // be lost, synchronously, without windows or the event loop.
    virtual void Event_EndWithoutLoop();
    std::function<void(App&)> OnOpen, OnEndWithoutLoop, OnClose, OnActivate, OnDeactivate, OnEnableMenuItems;

    // Raises `body` inside the guard (location "App.Event").
    template <class F>
    bool Raise(std::string_view event, F&& body) noexcept;

    // ---- the window list's upkeep (called by Window) ----
    static void NoteOpened(const std::shared_ptr<fw::Window>& window);
    static void NoteFront(const fw::Window* window);
    static void NoteHidden(const fw::Window* window);
    static void NoteClosed(const fw::Window* window);

private:
    std::shared_ptr<fw::MenuBar> menuBar_;
    detail::MenuHandlers menuHandlers_;
};

namespace detail {
// Installs the input tracker on the QApplication once (needs one to exist).
void EnsureInputTracking();
}  // namespace detail

template <class F>
bool App::Raise(std::string_view event, F&& body) noexcept {
    return detail::RaiseGuarded(body, [&] { return "App." + std::string(event); });
}

}  // namespace fw
