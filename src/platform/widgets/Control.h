#pragma once
// The base of every control of the framework: a framework object that wraps
// one Qt widget and keeps the framework's semantics where they differ from
// Qt's.
//
// Creating and placing. A control is made with std::make_shared and then
// placed into a window (or an embedded container) directly, or inside another
// control of one (a group box, a canvas, a page of a page panel):
//
//     auto ok = fw::Add<fw::PushButton>(window, "OKButton", {20, 40, 80, 20});
//     auto box = fw::Add<fw::GroupBox>(window, "Box", {10, 10, 200, 100});
//     auto name = fw::Add<fw::TextField>(box, "Name", {20, 30, 150, 22});
//
// Positions (Left, Top and the bounds given when placing) are in the
// coordinates of the control's window (or embedded container), whatever
// control it sits in: a control inside a group box at the window's (20, 30)
// has Left 20 and Top 30. Moving a control moves the controls inside it.
//
// The window owns its controls; a control keeps weak references to its
// window and parent. A window lists its controls flat, in the order they were
// placed, those inside group boxes and other controls included (Window.h).
//
// Handle: a number that identifies the control while it lives, never 0 and
// never reused; it reads 0 once the control (or its window) has closed. A
// closed control keeps answering its last values.
//
// Visible and Enabled are the control's own flags. Hiding a group box hides
// the controls inside it on screen but leaves their Visible flags as they
// are; IsShown() and IsEnabled() give the effective state.
//
// Edge locks: when the control that holds a control (or its window) changes
// size, a control locked left and right grows with it, one locked right only
// moves with the right edge, and the same for top and bottom. The default is
// locked left and top.
//
// Events. Every framework event is a public virtual method named Event_X,
// which subclasses override; its default raises the handler slot OnX when one
// is set. An event without a handler answers false (not handled) where the
// event has an answer. Events are raised from Qt's event dispatch inside a
// guard: a failure that escapes goes to the error sink with the location
// "WindowClass.ControlName.Event" and never crosses Qt's event loop.
//
//     button->OnAction = [](fw::PushButton&) { ... };
//     class MyCanvas : public fw::Canvas { bool Event_MouseDown(int64_t x, int64_t y) override; };
//
// Mouse coordinates in events are the control's own (from its top-left
// corner). A press that Event_MouseDown answers true belongs to the control:
// its drags and its release come as Event_MouseDrag and Event_MouseUp, and the
// widget itself does not see them. A contextual click (the right button; a
// Ctrl-click is an ordinary click on Linux) first raises Event_MouseDown; when
// that answers false, Event_ConstructContextualMenu is raised with an empty
// base menu, and when it answers true and the menu has items, the menu pops
// up (a nested event loop in which timers keep firing) and the chosen item is
// given to Event_ContextualMenuAction. The keyboard's menu key and
// Shift+F10 do the same for the part of the control the keyboard is on
// (KeyboardArea: a list's current row), and the menu pops up beside it.
//
// Keys. A key press goes first to the menu bar's shortcuts (App.h), then to
// the focused control's Event_KeyDown, then to the Event_KeyDown of the
// containers around it and of its window; the first that answers true takes
// the key. Unhandled, Return and Enter press the focused push button or else
// the window's default button, and Escape its cancel button; otherwise the
// widget's own handling follows. Ctrl+Tab and Ctrl+Shift+Tab move the focus
// on from a control that takes Tab. Tab
// and Shift-Tab reach a control's Event_KeyDown only when it accepts tabs
// (AcceptTabs); the containers and the window always see them.
//
// Main thread only.

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Errors.h"
#include "platform/core/Geometry.h"
#include "platform/core/Text.h"
#include "platform/core/Object.h"
#include "platform/widgets/SharedEvents.h"

class QEvent;
class QObject;

namespace fw {

// Text alignment codes: 0 the control's default, 1 left, 2 centre, 3 right.
enum class TextAlignment { Default = 0, Left = 1, Center = 2, Right = 3 };

class Window;
class ContainerControl;
class MenuItem;
class DragItem;

// The pointer shapes a control can ask for. Standard is the framework's nil:
// the control shows the default arrow (or whatever its widget shows).
enum class MouseCursor {
    Standard = 0,
    Arrow,
    IBeam,
    Wait,
    Cross,
    Finger,
    SplitterEastWest,
    SplitterNorthSouth,
    ArrowAllDirections,
    Hidden,
};

namespace detail {

// Hands the Qt events of the widgets it is installed on to its owner's
// FilterEvent (a Control or a Window); a failure goes to the error sink with
// the owner's location and the event goes on its way.
template <class Owner>
class EventBridge : public QObject {
public:
    explicit EventBridge(Owner* owner) : owner_(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        try {
            return owner_->FilterEvent(watched, event);
        } catch (...) {
            ReportError(std::current_exception(), owner_->EventLocation("Event"));
            return false;
        }
    }

private:
    Owner* owner_;
};

// The menu command handlers of an App, a Window or a Control, by item name
// (letter case ignored).
class MenuHandlers {
public:
    void Add(std::string_view itemName, std::function<bool()> handler);
    void Remove(std::string_view itemName);
    // Runs the handler bound to `itemName`; false when none is bound.
    bool Run(std::string_view itemName) const;

private:
    std::unordered_map<std::string, std::function<bool()>, CIHash, CIEqual> handlers_;
};

}  // namespace detail

class Control : public Object, public SharedEvents<Control>, public std::enable_shared_from_this<Control> {
public:
    ~Control() override;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    std::string ClassName() const override { return "Control"; }

    // ---- placing ----
    // Places this control (already held by a shared_ptr) directly in `window`
    // (a window or an embedded container), or inside `parent`, on page
    // `panelIndex` when the parent is a page panel (-1: its current page).
    // Bounds are in the window's coordinates. Raises Event_Open when the
    // window is already open; otherwise the window's opening raises it.
    // A control is placed once: InvalidArgumentException on a second placing,
    // NilObjectException for a missing window or parent, and
    // UnsupportedOperationException for a parent that is closed.
    void Place(const std::shared_ptr<fw::Window>& window, std::string name, const Rect& bounds);
    void Place(const std::shared_ptr<Control>& parent, std::string name, const Rect& bounds,
               std::int64_t panelIndex = -1);

    // Closes the control (and the controls inside it): raises Event_Close,
    // drops it from its window's list and removes its widget. Handle reads 0.
    void Close();

    // ---- identity ----
    const std::string& Name() const noexcept { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    std::int64_t Handle() const noexcept { return handle_; }
    // The window or embedded container that holds the control; null before
    // it is placed.
    std::shared_ptr<fw::Window> Window() const { return window_.lock(); }
    // The top-level window the user sees the control in (through any
    // embedded containers).
    std::shared_ptr<fw::Window> TrueWindow() const;
    // The control that holds this one; null when it sits on its window.
    std::shared_ptr<Control> Parent() const { return parent_.lock(); }
    // The page of its parent page panel (or tab panel) it sits on, else -1.
    std::int64_t PanelIndex() const noexcept { return panelIndex_; }
    // The index in its window's control list, -1 when not listed.
    std::int64_t Index() const;

    // ---- geometry (window coordinates, see the top of the file) ----
    std::int64_t Left() const;
    std::int64_t Top() const;
    std::int64_t Width() const;
    std::int64_t Height() const;
    Rect Bounds() const;
    void setLeft(std::int64_t left);
    void setTop(std::int64_t top);
    void setWidth(std::int64_t width);
    void setHeight(std::int64_t height);
    void setBounds(const Rect& bounds);
    // The control's top-left corner in its top-level window's coordinates
    // (through embedded containers).
    Point TrueWindowOrigin() const;
    // The pointer position in the control's coordinates.
    Point MousePosition() const;

    bool LockLeft() const noexcept { return lockLeft_; }
    bool LockTop() const noexcept { return lockTop_; }
    bool LockRight() const noexcept { return lockRight_; }
    bool LockBottom() const noexcept { return lockBottom_; }
    void setLockLeft(bool on) noexcept { lockLeft_ = on; }
    void setLockTop(bool on) noexcept { lockTop_ = on; }
    void setLockRight(bool on) noexcept { lockRight_ = on; }
    void setLockBottom(bool on) noexcept { lockBottom_ = on; }

    // ---- state ----
    bool Visible() const noexcept { return visible_; }
    void setVisible(bool visible);
    // Whether the control is on screen now (its window shown, every control
    // around it visible, its page the current one).
    bool IsShown() const;
    bool Enabled() const noexcept { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled, and every control around it enabled.
    bool IsEnabled() const;

    void SetFocus();
    bool HasFocus() const;
    // Whether a click or Tab can give the control the keyboard focus.
    bool AcceptFocus() const;
    void setAcceptFocus(bool accept);
    // Whether Tab and Shift-Tab reach Event_KeyDown instead of moving the focus.
    bool AcceptTabs() const noexcept { return acceptTabs_; }
    void setAcceptTabs(bool accept) noexcept { acceptTabs_ = accept; }

    // What assistive technology is told the control is called and what it
    // is for; empty: what the control shows (its text, its label's).
    std::string AccessibleName() const;
    void setAccessibleName(const std::string& name);
    std::string AccessibleDescription() const;
    void setAccessibleDescription(const std::string& description);

    const std::string& HelpTag() const noexcept { return helpTag_; }
    void setHelpTag(std::string text);
    fw::MouseCursor MouseCursor() const noexcept { return cursor_; }
    void setMouseCursor(fw::MouseCursor cursor);

    // Text appearance. An empty font name or "System" is the system font; a
    // size of 0 the system size (points, fractions allowed).
    const std::string& TextFont() const noexcept { return textFont_; }
    void setTextFont(std::string font);
    double TextSize() const noexcept { return textSize_; }
    void setTextSize(double points);
    bool Bold() const noexcept { return bold_; }
    void setBold(bool on);
    bool Italic() const noexcept { return italic_; }
    void setItalic(bool on);
    bool Underline() const noexcept { return underline_; }
    void setUnderline(bool on);
    // Whether the control's font is the application's with the control's
    // own properties over it, every property then set, so that no parent's
    // font (a box's larger caption) reaches it; such a control's font is
    // set once, as it is placed (and again at each change after that).
    bool KeepsApplicationFont() const noexcept { return keepsApplicationFont_; }
    void setKeepsApplicationFont(bool keeps);
    // NoColor: the palette's colour.
    Color TextColor() const noexcept { return textColor_; }
    void setTextColor(Color color);
    // The text in a role of the palette instead of a colour of its own
    // (QPalette::Link for a link, QPalette::PlaceholderText for a hint), so
    // that it follows a light or dark palette and its changes; it clears
    // TextColor. QPalette::NoRole gives the widget's own role back.
    void setTextRole(QPalette::ColorRole role);

    // Repaint later (Invalidate) or now (Refresh).
    void Invalidate();
    void Refresh();

    // ---- drops ----
    // File types by name ("special/any" and every other type accept any
    // file), text, and the framework's raw data types ("rows", "cels").
    void AcceptFileDrop(std::string_view fileType);
    void AcceptTextDrop();
    void AcceptRawDataDrop(std::string_view type);
    void AcceptPictureDrop();
    // Whether a drag carrying `item`'s data is one this control takes.
    bool AcceptsDrop(const DragItem& item) const;

    // ---- menu commands ----
    // Binds a handler to the menu item name (letter case ignored); the
    // handler answers true when it handled the command.
    void AddMenuHandler(std::string_view itemName, std::function<bool()> handler);
    void RemoveMenuHandler(std::string_view itemName);
    // The control's part of a menu command: its bound handler, then (in text
    // controls) the standard Edit commands. True when handled.
    virtual bool HandleMenuCommand(std::string_view itemName);
    // The standard enabled states of the Edit menu's items while this
    // control has the focus (text controls); runs before the EnableMenuItems
    // events of the menu-enabling pass.
    virtual void EnableStandardMenuItems(MenuItem& menuBar);
    // Whether Return belongs to the control (a multi-line text area) rather
    // than to the window's default button.
    virtual bool WantsReturnKey() const { return false; }

    // Whether the control has closed (itself or with its window); a control
    // not placed yet has not.
    bool IsClosed() const noexcept { return closed_; }

    // The Qt widget, for the few places that need Qt itself (null once gone).
    QWidget* NativeWidget() const { return widget_.data(); }
    // The control that owns `widget` or the nearest widget around it; null
    // when there is none, or while that control is being made.
    static std::shared_ptr<Control> FromWidget(const QWidget* widget);

    // "WindowClass.ControlName.Event": where a failure in `event` is reported.
    std::string EventLocation(std::string_view event) const;

    // ---- events (besides those every window raises too: SharedEvents.h) ----
    virtual void Event_GotFocus();
    virtual void Event_LostFocus();
    virtual void Event_MouseEnter();
    virtual void Event_MouseExit();
    // Deltas in lines (three per wheel notch); positive scrolls towards the
    // end (down, right).
    virtual bool Event_MouseWheel(std::int64_t x, std::int64_t y, std::int64_t deltaX, std::int64_t deltaY);
    virtual void Event_DoubleClick(std::int64_t x, std::int64_t y);
    virtual bool Event_ConstructContextualMenu(const std::shared_ptr<MenuItem>& base, std::int64_t x, std::int64_t y);
    virtual bool Event_ContextualMenuAction(const std::shared_ptr<MenuItem>& item);
    // True refuses the drop at that point.
    virtual bool Event_DragOver(std::int64_t x, std::int64_t y, const std::shared_ptr<DragItem>& item,
                                std::int64_t action);

    Handler OnGotFocus, OnLostFocus, OnMouseEnter, OnMouseExit;
    std::function<void(Control&, std::int64_t, std::int64_t)> OnDoubleClick;
    std::function<bool(Control&, std::int64_t, std::int64_t, std::int64_t, std::int64_t)> OnMouseWheel;
    std::function<bool(Control&, const std::shared_ptr<MenuItem>&, std::int64_t, std::int64_t)>
        OnConstructContextualMenu;
    std::function<bool(Control&, const std::shared_ptr<MenuItem>&)> OnContextualMenuAction;
    std::function<bool(Control&, std::int64_t, std::int64_t, const std::shared_ptr<DragItem>&, std::int64_t)>
        OnDragOver;

protected:
    // Takes a widget that has no parent yet; the control owns it until it is
    // placed, then the widget belongs to the window's widget tree.
    explicit Control(QWidget* widget);

    QWidget* widget() const { return widget_.data(); }

    // Where the controls placed inside this one go (the page's widget for a
    // page panel); null when this control holds no controls.
    virtual QWidget* HostWidget(std::int64_t panelIndex);
    // The page a control placed with `panelIndex` lands on.
    virtual std::int64_t ResolvePanelIndex(std::int64_t panelIndex) const { return panelIndex; }
    // The widgets whose events belong to this control besides the main one
    // (a scroll area's viewport, a combo box's line edit). Called at placing.
    virtual std::vector<QWidget*> ExtraEventWidgets() const { return {}; }
    // Called before the widget goes away: keep what the getters answer after
    // closing.
    virtual void SaveState() {}
    // The part of the control the keyboard is on, in the control's
    // coordinates (a list's current row, brought into view): a menu asked
    // for from the keyboard is built for its middle and pops up below it.
    // None (the default) for a control without one: the menu is for the
    // point Qt gives (the widget's middle).
    virtual std::optional<Rect> KeyboardArea() { return std::nullopt; }
    // Called when the control's own size changed, after the locks of the
    // controls inside it were applied.
    virtual void SizeChanged() {}
    // The handle the control gets when it is placed.
    virtual std::int64_t AssignHandle();
    // Called once the control is placed (before its Open event).
    virtual void Placed() {}
    // The object to use as the context of Qt signal connections: it goes
    // with the control, so a signal never reaches a control that is gone.
    QObject* Context() const;
    // Raises `body` for a Qt signal: nothing once closed, and the control is
    // kept alive while the event runs.
    template <class F>
    void RaiseFromQt(std::string_view event, F&& body) noexcept {
        if (closed_) return;
        auto self = weak_from_this().lock();
        if (self == nullptr) return;
        Raise(event, std::forward<F>(body));
    }
    // Moves a control to another page of its page panel.
    static void SetPanelIndex(Control& control, std::int64_t index) noexcept { control.panelIndex_ = index; }
    // Whether the widget handles the press itself when Event_MouseDown
    // answers false (true), or whether the control swallows every press
    // (a canvas).
    virtual bool PassesUnhandledMouse() const { return true; }
    // Raises `body` inside the guard (location "Window.Control.Event").
    // Returns false when the body failed.
    template <class F>
    bool Raise(std::string_view event, F&& body) noexcept;

    // The handler of the widget's Qt events; true consumes the event.
    virtual bool FilterEvent(QObject* watched, QEvent* event);

    // Applies the locks of the controls placed directly in `host` after the
    // host changed size, and those inside them in turn.
    static void HostResized(QWidget* host);

    // How many times wider and taller the control must be for its text in
    // its font (a label's, a button's, a check box's caption; a field's or a
    // pop-up's line): 1 for each when the text fits, and for controls
    // without a text of their own. A control that draws its own text says
    // what it needs itself.
    virtual QSizeF TextFitScale() const;

private:
    friend class Window;
    friend class ContainerControl;
    friend class detail::EventBridge<Control>;
    friend class App;

    void PlaceInto(const std::shared_ptr<fw::Window>& owner, QWidget* host, const std::shared_ptr<Control>& parent,
                   std::int64_t panelIndex, std::string name, const Rect& bounds);
    void RaiseOpen();
    // Marks the control closed (Event_Close already raised).
    void MarkClosed();
    void ApplyFont();
    // The widget given the control's font (ApplyFont's work, when it is due).
    void SetWidgetFont();
    void ApplyParentResize(int dw, int dh);
    QPoint OwnerOffset() const;
    // Scales the control's frame in its parent by sx across and sy down.
    // Between BeginFrameScaling and EndFrameScaling a resized host moves
    // none of its controls by their locks: they are scaled themselves.
    void ScaleFrame(double sx, double sy);
    static void BeginFrameScaling();
    static void EndFrameScaling();
    QWidget* OwnerContent() const;
    void SetLocalGeometry(const QRect& geometry);
    void InstallBridge(QWidget* w);

    bool HandleMouse(QObject* watched, QEvent* event);
    bool HandleKey(QEvent* event);
    bool HandleDrag(QEvent* event);
    bool RunContextualMenu(const QPoint& local, const QPoint& global);
    // A menu asked for from the keyboard; `qtPoint` is where Qt put it.
    bool RunKeyboardMenu(const QPoint& qtPoint);

    QPointer<QWidget> widget_;
    detail::EventBridge<Control>* bridge_ = nullptr;
    std::string name_;
    std::int64_t handle_ = 0;
    std::weak_ptr<fw::Window> window_;
    std::weak_ptr<Control> parent_;
    std::int64_t panelIndex_ = -1;
    bool placed_ = false;
    bool opened_ = false;
    bool closing_ = false;
    bool closed_ = false;

    bool lockLeft_ = true, lockTop_ = true, lockRight_ = false, lockBottom_ = false;
    bool visible_ = true;
    bool enabled_ = true;
    bool acceptTabs_ = false;
    std::string helpTag_;
    fw::MouseCursor cursor_ = fw::MouseCursor::Standard;
    std::string textFont_;
    double textSize_ = 0;
    bool bold_ = false, italic_ = false, underline_ = false;
    bool keepsApplicationFont_ = false;
    Color textColor_ = Color::NoColor();
    Rect savedBounds_;

    std::vector<std::string> fileTypes_;
    std::vector<std::string> rawTypes_;
    bool acceptsText_ = false;
    bool acceptsPicture_ = false;
    std::shared_ptr<DragItem> currentDrag_;

    detail::MenuHandlers menuHandlers_;

    // Gesture state.
    bool pressTaken_ = false;       // Event_MouseDown took the current press
    bool suppressContextMenu_ = false;
    int wheelRemainderX_ = 0, wheelRemainderY_ = 0;
};

// Makes a control of type T (constructed from `args`) and places it.
template <class T, class Where, class... Args>
std::shared_ptr<T> Add(const std::shared_ptr<Where>& where, std::string name, const Rect& bounds, Args&&... args) {
    auto control = std::make_shared<T>(std::forward<Args>(args)...);
    control->Place(where, std::move(name), bounds);
    return control;
}

// Makes a control of type T and places it on page `page` of a page panel.
template <class T, class Panel, class... Args>
std::shared_ptr<T> AddToPanel(const std::shared_ptr<Panel>& panel, std::int64_t page, std::string name,
                              const Rect& bounds, Args&&... args) {
    auto control = std::make_shared<T>(std::forward<Args>(args)...);
    control->Place(std::shared_ptr<Control>(panel), std::move(name), bounds, page);
    return control;
}

namespace detail {

// A coordinate or size for Qt's int geometry: kept within ±2^30, so Qt's own
// sums (left + width - 1, ...) cannot overflow.
int ClampInt(std::int64_t v);
// Calls into our code from Qt increase this while they run; closing a window
// or control deletes its widgets at once only when it is 0 (else later).
int& DispatchDepth();
struct DispatchScope {
    DispatchScope() { ++DispatchDepth(); }
    ~DispatchScope() { --DispatchDepth(); }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};
// Deletes `widget` now when no dispatch runs, else with deleteLater.
void DisposeWidget(QWidget* widget);
// A new handle for a control or window.
std::int64_t NewHandle();
// The widget that has (or will have, once its window is active) the keyboard
// focus in the top-level window of `widget`.
QWidget* FocusWidgetAround(QWidget* widget);
// Whether a drag carrying `item`'s data is one that a control or window with
// these accepted file types, raw data types, text and pictures takes.
bool AcceptsDrop(const DragItem& item, const std::vector<std::string>& fileTypes,
                 const std::vector<std::string>& rawTypes, bool text, bool picture);

// Runs `body` as a call from Qt into our code (see DispatchScope) inside the
// guard: a failure goes to the error sink with the location `where()` makes.
// Returns false when the body failed.
template <class F, class Where>
bool RaiseGuarded(F&& body, Where&& where) noexcept {
    DispatchScope scope;
    try {
        body();
        return true;
    } catch (...) {
        ReportError(std::current_exception(), where());
        return false;
    }
}
}  // namespace detail

template <class F>
bool Control::Raise(std::string_view event, F&& body) noexcept {
    return detail::RaiseGuarded(body, [&] { return EventLocation(event); });
}

}  // namespace fw
