#pragma once
// The framework's menus: MenuItem (an item, a menu or a separator) and
// MenuBar, built in code over QAction and QMenu.
//
// Every item has a name (the key by which handlers are bound and items are
// found; letter case ignored), a text ("&" marks the mnemonic, "&&" shows
// one "&", "-" makes a separator with no text of its own; an item whose
// text comes from data, such as a label, is made a plain-text item, which
// shows its text exactly as written), a tag, an enabled flag with its auto-enable default, a check
// mark, a visible flag, a kind and a keyboard shortcut in the framework's
// text form:
//
//     "Cmd+n", "Cmd+Q", "z"             Command (Ctrl) and the key; a key
//                                       alone also means Command and the key
//     "shift+command+z"                 modifiers joined with "+", any case
//     "Cmd+delete"                      the backward delete (Backspace) key
//     ","                               Command-comma
//
// Modifier words: cmd, command (Ctrl on Linux); shift; option, opt, alt
// (Alt); control, ctrl (the Meta key, the Mac's Control). A letter's case adds
// no Shift. Named keys: delete, backspace (Backspace); del, forwarddelete
// (Delete); return, enter, tab, esc, escape, space, left, right, up, down,
// home, end, pageup, pagedown, help, f1 .. f15.
//
// Kinds: Normal; ApplicationMenu (an item that macOS shows in the
// application menu: About, Visit, Import Settings); Quit; Preferences. On
// Linux the menu bar shows them where Linux users look for them (MenuBar,
// below); the items stay in the menus they were appended to as far as the
// item tree, counts and lookups are concerned.
//
// Events. Event_Action (the item was chosen; true when handled) and
// Event_EnableMenu (the menu-enabling pass reached the item), each with its
// handler slot. Choosing an item of a menu bar runs Event_Action and, when
// that does not handle it, the handlers bound to the item's name along the
// focus chain (focused control, its containers, its window, the
// application); App.h describes the chain and the menu-enabling pass that
// precedes every showing of the menu bar and every shortcut.
//
// Contextual menus: PopUp shows an item's children as a pop-up menu at the
// pointer (or a given point) in a nested event loop in which timers keep
// firing, and returns the item chosen (or null); it runs no handlers.
//
// Main thread only.

#include <QKeySequence>
#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/Variant.h"

class QAction;
class QMenu;
class QMenuBar;
class QPoint;

namespace fw {

class MenuBar;

class MenuItem : public Object, public std::enable_shared_from_this<MenuItem> {
public:
    enum class Kind { Normal, ApplicationMenu, Quit, Preferences };

    explicit MenuItem(std::string text = {}, Variant tag = {});
    ~MenuItem() override;
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    static std::shared_ptr<MenuItem> Create(std::string text = {}, Variant tag = {});
    // How many items the process has made so far (for tests of what a
    // change costs).
    static std::int64_t MadeCount() noexcept;

    std::string ClassName() const override { return "MenuItem"; }

    // ---- properties ----
    const std::string& Name() const noexcept { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& Text() const noexcept { return text_; }
    void setText(std::string text);
    const Variant& Tag() const noexcept { return tag_; }
    void setTag(Variant tag) { tag_ = std::move(tag); }
    bool Enabled() const noexcept { return enabled_; }
    void setEnabled(bool enabled);
    // Whether the menu-enabling pass starts the item enabled.
    bool AutoEnable() const noexcept { return autoEnable_; }
    void setAutoEnable(bool on) noexcept { autoEnable_ = on; }
    bool Checked() const noexcept { return checked_; }
    void setChecked(bool checked);
    bool Visible() const noexcept { return visible_; }
    void setVisible(bool visible);
    Kind ItemKind() const noexcept { return kind_; }
    void setKind(Kind kind);
    // A plain-text item shows its text exactly as written: "&" marks no
    // mnemonic and "-" makes no separator; a text wider than
    // MostPlainTextWidth() is shortened with "…" at its end. Off by default
    // (the application's own texts); on for texts that come from data.
    bool PlainText() const noexcept { return plainText_; }
    void setPlainText(bool on);
    bool IsSeparator() const noexcept { return !plainText_ && text_ == "-"; }
    // The widest a plain-text item's text is shown, in pixels of the menu
    // font: half the primary screen's width, at least 200.
    static int MostPlainTextWidth();
    // The shortcut in the framework's text form, as stored.
    const std::string& KeyboardShortcut() const noexcept { return shortcut_; }
    void setKeyboardShortcut(std::string shortcut);
    // The shortcut as Qt sees it (empty when none or not understood).
    QKeySequence Shortcut() const noexcept { return sequence_; }

    // ---- children ----
    std::int64_t Count() const;
    // OutOfBoundsException outside 0 .. Count() - 1.
    std::shared_ptr<MenuItem> Item(std::int64_t index) const;
    void Append(const std::shared_ptr<MenuItem>& item);
    // Index 0 .. Count(); OutOfBoundsException outside.
    void Insert(std::int64_t index, const std::shared_ptr<MenuItem>& item);
    void Remove(std::int64_t index);
    void Remove(const std::shared_ptr<MenuItem>& item);
    void RemoveAll();
    // Appends a new item with this text (and tag) and returns it.
    std::shared_ptr<MenuItem> AddItem(std::string text, Variant tag = {});
    // The direct child of that name, or null.
    std::shared_ptr<MenuItem> Child(std::string_view name) const;
    // This item or the first item of that name at any depth below it, or null.
    std::shared_ptr<MenuItem> Find(std::string_view name) const;
    // The item whose shortcut is `keys` among the visible items below this
    // one, or null.
    std::shared_ptr<MenuItem> FindShortcut(const QKeySequence& keys) const;
    std::shared_ptr<MenuItem> Parent() const { return parent_.lock(); }
    // Every item below this one, depth first, in menu order.
    std::vector<std::shared_ptr<MenuItem>> Descendants() const;
    // Children made when first needed: `maker` appends them the first time
    // anything reads or changes the children (Count, Item, a walk, a Qt menu
    // or a tray host showing them), once; until then HasChildren answers
    // `hasChildren` without making them. So a menu of many submenus costs
    // what is opened of it, not every item below.
    void setChildMaker(std::function<void(MenuItem&)> maker, bool hasChildren);
    // Whether the item has children (or will have them once made), without
    // making them.
    bool HasChildren() const noexcept { return childMaker_ ? makerHasChildren_ : !children_.empty(); }

    // ---- showing ----
    // Shows the children as a pop-up menu at the pointer (or at `global`)
    // and returns the chosen item, or null when the menu was dismissed.
    std::shared_ptr<MenuItem> PopUp();
    std::shared_ptr<MenuItem> PopUp(const Point& global);

    // ---- events ----
    virtual bool Event_Action();
    virtual void Event_EnableMenu();
    std::function<bool(MenuItem&)> OnAction;
    std::function<void(MenuItem&)> OnEnableMenu;

    // The Qt objects (the action always; the menu for an item with children,
    // made on first use, filled in one pass, then kept in step with the
    // children one change at a time). For the status-bar and Dock menus.
    // A submenu of more than kFilledAtOnce items (the sessions of a large
    // table) is filled when it is first shown or asked for here, so building
    // a menu costs in proportion to what it shows, not to every item below.
    static constexpr std::size_t kFilledAtOnce = 500;
    QAction* NativeAction() const { return action_; }
    QMenu* NativeMenu();
    // Puts the actions of the children into `menu` (after what it holds),
    // each child with children carrying its own menu: how a menu that is not
    // the item's own, such as a status-bar item's, shows the item's children.
    void AddChildActionsTo(QMenu& menu);
    // The item behind a QAction made here, or null.
    static std::shared_ptr<MenuItem> FromAction(const QAction* action);

    // The Qt key sequence of a shortcut text (empty when not understood).
    static QKeySequence ParseShortcut(std::string_view text);

protected:
    // Rebuilds the Qt menu's list of actions from the children (a bar lays
    // its menus out again).
    virtual void Rebuild();
    // The bar whose menu this item is (its parent), or null.
    MenuBar* ShownByBar() const;
    // Called after the child list changed (the Qt menu, when made, has
    // already followed); a menu of a bar has the bar lay it out again.
    virtual void ChildrenChanged();

private:
    friend class MenuBar;
    void AttachChild(const std::shared_ptr<MenuItem>& item);
    // Gives the action the text as it is to be shown.
    void ShowText();
    // Adds the child at `index` to the Qt menu in its place.
    void ShowChild(std::size_t index);
    // Runs the child maker, when one is waiting.
    void MakeChildren() const;
    // The Qt menu of an item shown as a submenu: made when missing, filled
    // at once when small, otherwise when first shown (FillMenu).
    QMenu* SubMenu();
    void FillMenu();

    std::string name_;
    std::string text_;
    Variant tag_;
    bool enabled_ = true;
    bool autoEnable_ = true;
    bool checked_ = false;
    bool visible_ = true;
    bool plainText_ = false;
    Kind kind_ = Kind::Normal;
    std::string shortcut_;
    QKeySequence sequence_;
    std::weak_ptr<MenuItem> parent_;
    std::vector<std::shared_ptr<MenuItem>> children_;
    mutable std::function<void(MenuItem&)> childMaker_;
    bool makerHasChildren_ = false;
    QAction* action_ = nullptr;
    QPointer<QMenu> menu_;
    bool menuFilled_ = false;
};

// A menu bar: its children are the menus. On Linux a document window shows
// the bar it is given above its content (Window::setMenuBar); the same bar
// may serve several windows and the application (App::setMenuBar).
//
// Placement of the kinds on Linux: ApplicationMenu items are shown at the end
// of the Help menu (the menu named "HelpMenu", else one whose text is "Help"
// or "&Help", else the last menu), after a separator; the Quit item is shown
// last in the first menu (File), after a separator; a Preferences item is
// shown last in the menu it was appended to (Edit), after a separator.
class MenuBar : public MenuItem {
public:
    MenuBar();
    ~MenuBar() override;
    static std::shared_ptr<MenuBar> Create();

    std::string ClassName() const override { return "MenuBar"; }

    // Puts the bar's menus into a Qt menu bar (kept up to date from then on).
    void AttachTo(QMenuBar* bar);

protected:
    void Rebuild() override;
    void ChildrenChanged() override;

private:
    friend class MenuItem;
    // Fills each top-level menu's Qt menu with its items and the items the
    // Linux placement moves there.
    void Present();
    std::vector<QPointer<QMenuBar>> qtBars_;
    bool presenting_ = false;
};

namespace detail {
// Whether a pop-up menu is running (its choice is returned, not dispatched).
int& PopUpDepth();
}  // namespace detail

}  // namespace fw
