#pragma once
// The framework's window and its embeddable container.
//
// A Window stands for the framework's window: a Qt top-level widget whose
// content area holds the controls (Control.h), with an optional menu bar
// above the content (document windows show the menu bar they are given).
// Frames: a document window, a movable modal or modal dialog (shown with
// ShowModal), a floating window, a plain box without a frame, and a sheet
// (a dialog attached to a parent window and modal to it alone).
//
// Building a window in code:
//
//     class PrefsWindow : public fw::Window {
//     public:
//         PrefsWindow() : Window(Frame::Document, 400, 300) {}
//         std::string ClassName() const override { return "PrefsWindow"; }
//         void Build() { box = fw::Add<fw::CheckBox>(Self(), "ShowStatusMenu", {20, 20, 200, 20}); }
//         void Event_Open() override { ... }
//         std::shared_ptr<fw::CheckBox> box;
//     };
//     auto w = std::make_shared<PrefsWindow>(); w->Build(); w->Open();
//
// Open raises every control's Event_Open in placing order and then the
// window's Event_Open, once, and shows the window when its Visible flag is
// on (the default). Show, ShowModal and the sheet forms open a window that is
// not open yet. Close raises Event_Close, then every control's Event_Close,
// sets every Handle to 0 and removes the window from the application's
// window list; the window object lives on while referenced and keeps
// answering.
//
// Geometry: Left, Top, Width and Height are the content area's, in screen
// points (below the title bar and the window's own menu bar); Bounds is the
// whole frame. The controls' positions are content coordinates. A window of
// fixed size (not resizable) taller than its screen's available height is
// shown as tall as the screen allows, with its content, at its full size,
// scrolling vertically inside it (Tab scrolls to the control it reaches).
//
// Window order: the application keeps its windows front to back (App.h):
// opening adds a window at the front, Show and activation bring it to the
// front, hiding moves it behind the visible ones, closing removes it.
//
// ShowModal runs a nested event loop until the window is hidden or closed;
// timers keep firing in it. ContentsChanged is the window's modified mark
// (Qt's windowModified; the title shows "*").
//
// A ContainerControl is a window without a frame of its own that is embedded
// in a window, in another container, or inside a control of one. Its controls
// are its own: the window it is embedded in lists one EmbeddedWindowControl
// for it (whose Handle equals the container's), not the controls inside.
// Positions of a container's controls are relative to the container.
//
// Main thread only.

#include <QPointer>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Color.h"
#include "platform/widgets/Control.h"
#include "platform/core/Geometry.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"

class QEventLoop;
class QMenuBar;
class QScrollArea;
class QVariantAnimation;
class QWidget;
class QKeyEvent;

namespace fw {

class MenuBar;
class MenuItem;
class PushButton;
class EmbeddedWindowControl;

namespace detail {
// Raises the top-level widget `top` above the other windows (not on the
// headless platforms, which have no stacking and only warn) and asks for it
// to become the active window.
void BringToFront(QWidget& top);
}  // namespace detail

class Window : public Object, public SharedEvents<Window>, public std::enable_shared_from_this<Window> {
public:
    enum class Frame { Document, MovableModal, ModalDialog, Floating, PlainBox, Sheet };
    // Where a window first shows: where the system puts it, centred on the
    // main screen, centred on its parent window (sheets), or staggered.
    enum class Placement { Default, MainScreen, ParentWindow, Stagger };

    explicit Window(Frame frame = Frame::Document, std::int64_t width = 300, std::int64_t height = 300);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    std::string ClassName() const override { return "Window"; }
    // This window as a shared_ptr (for placing controls in it).
    std::shared_ptr<Window> Self() { return shared_from_this(); }

    // ---- life ----
    void Open();
    bool IsOpened() const noexcept { return opened_; }
    // Shows the window and brings it to the front.
    void Show();
    // Shows the window as an application-modal dialog and returns when it is
    // hidden or closed.
    void ShowModal();
    // Shows the window as a sheet of `parent` without waiting.
    void ShowWithin(const std::shared_ptr<Window>& parent);
    // Shows the window as a sheet of `parent` and returns when it is hidden
    // or closed.
    void ShowModalWithin(const std::shared_ptr<Window>& parent);
    // Shows the window in front of `owner` without waiting and without
    // blocking the owner: the window system keeps it above its owner, and it
    // closes with the owner.
    void ShowInFrontOf(const std::shared_ptr<Window>& owner);
    void Hide();
    void Close();
    bool IsClosed() const noexcept { return closed_; }
    // Whether a modal display of the window is running.
    bool IsModalRunning() const noexcept { return modalLoop_ != nullptr; }

    virtual bool Visible() const { return visible_; }
    virtual void setVisible(bool visible);
    // Non-zero while the window lives, 0 once closed.
    std::int64_t Handle() const noexcept { return handle_; }
    Frame WindowFrame() const noexcept { return frame_; }
    // The top-level window (itself, or the one an embedded container is in).
    virtual std::shared_ptr<Window> TrueWindow();

    const std::string& Title() const noexcept { return title_; }
    void setTitle(std::string title);
    // Makes the window an alert to assistive technology, as a message box
    // is: its role is an alert and `message` its description, which a
    // screen reader speaks as the window shows. Set before it first shows.
    void setAccessibleAlert(const std::string& message);
    bool ContentsChanged() const noexcept { return contentsChanged_; }
    void setContentsChanged(bool changed);

    // ---- geometry ----
    virtual std::int64_t Left() const;
    virtual std::int64_t Top() const;
    virtual std::int64_t Width() const;
    virtual std::int64_t Height() const;
    virtual void setLeft(std::int64_t left);
    virtual void setTop(std::int64_t top);
    virtual void setWidth(std::int64_t width);
    virtual void setHeight(std::int64_t height);
    // The whole frame on screen, title bar included.
    Rect Bounds() const;
    void setBounds(const Rect& frame);
    // Changes the content size step by step over `durationMs` (at once for 0).
    void setSizeAnimated(std::int64_t width, std::int64_t height, int durationMs = 200);

    std::int64_t MinWidth() const noexcept { return minWidth_; }
    std::int64_t MinHeight() const noexcept { return minHeight_; }
    std::int64_t MaxWidth() const noexcept { return maxWidth_; }
    std::int64_t MaxHeight() const noexcept { return maxHeight_; }
    void setMinSize(std::int64_t width, std::int64_t height);
    void setMaxSize(std::int64_t width, std::int64_t height);
    bool Resizable() const noexcept { return resizable_; }
    void setResizable(bool resizable);
    void setPlacement(Placement placement) noexcept { placement_ = placement; }
    // Whether the window grows with its texts: as it opens (before its
    // controls' and its own Open events, which may restore a stored size),
    // every control's frame, the window's size and its size limits are scaled
    // across and down by as much as the control that lacks the most room for
    // its text in its font needs (a larger system font), at most threefold.
    // Off by default (the frames are the layout's own).
    bool FitsText() const noexcept { return fitsText_; }
    void setFitsText(bool on) noexcept { fitsText_ = on; }
    // The scale that fitting applies now: 1 and 1 when every text fits.
    QSizeF TextFitScale() const;
    // Puts the whole frame on the available area (panels left out) of the
    // screen that shows the most of it, or centres it on the primary screen
    // when none shows any: a frame larger than that area (stored under
    // another scale or desktop; at twice the scale the area is half as many
    // points) is made as small as the area first, as far as the least size
    // lets it. The title bar counts before the window system has framed the
    // window too; FitToScreenOnceFramed fits now and once more as soon as
    // the frame is known (after the window manager has reparented it).
    void FitToScreen();
    void FitToScreenOnceFramed();
    // Whether the windows that FitsText fit as they open (true); the tests
    // of a layout's own frames turn it off while they run.
    static bool& TextFitting();
    // Title-bar buttons; take effect when the window is next shown.
    void setHasCloseButton(bool on) noexcept { closeButton_ = on; }
    void setHasMinimizeButton(bool on) noexcept { minimizeButton_ = on; }
    void setHasMaximizeButton(bool on) noexcept { maximizeButton_ = on; }
    // Kept in front of every other window, another program's too, while it
    // is shown (a notice of work under way that brings other windows
    // forward); takes effect when the window is next shown. Such a window is
    // never the application's front window (App::FrontWindow): no dialog or
    // notice is shown over it, to go when it goes.
    bool KeptInFront() const noexcept { return keptInFront_; }
    void setKeptInFront(bool on) noexcept { keptInFront_ = on; }

    // NoColor: the palette's window colour.
    Color BackgroundColor() const noexcept { return background_; }
    void setBackgroundColor(Color color);
    // 1 opaque .. 0 invisible.
    double Opacity() const noexcept { return opacity_; }
    void setOpacity(double opacity);

    // The pointer in content coordinates.
    std::int64_t MouseX() const;
    std::int64_t MouseY() const;

    // ---- controls ----
    const std::vector<std::shared_ptr<fw::Control>>& Controls() const noexcept { return controls_; }
    std::int64_t ControlCount() const noexcept { return static_cast<std::int64_t>(controls_.size()); }
    // OutOfBoundsException outside 0 .. ControlCount() - 1.
    std::shared_ptr<fw::Control> Control(std::int64_t index) const;
    // The first control of that name (letter case ignored), or null.
    std::shared_ptr<fw::Control> Control(std::string_view name) const;
    // The control with the keyboard focus (in this window, or inside an
    // embedded container of it), or null.
    std::shared_ptr<fw::Control> Focus() const;
    void ClearFocus();

    // The buttons that Return (Enter) and Escape press.
    std::shared_ptr<PushButton> DefaultButton() const { return defaultButton_.lock(); }
    std::shared_ptr<PushButton> CancelButton() const { return cancelButton_.lock(); }

    // ---- menus ----
    std::shared_ptr<fw::MenuBar> MenuBar() const { return menuBar_; }
    // The item of that name anywhere in the menu bar, or null.
    std::shared_ptr<MenuItem> MenuItemNamed(std::string_view name) const;
    void setMenuBar(std::shared_ptr<fw::MenuBar> bar);
    void AddMenuHandler(std::string_view itemName, std::function<bool()> handler);
    void RemoveMenuHandler(std::string_view itemName);
    virtual bool HandleMenuCommand(std::string_view itemName);

    // ---- drops on the window's background ----
    void AcceptFileDrop(std::string_view fileType);
    void AcceptTextDrop();
    void AcceptRawDataDrop(std::string_view type);

    // The Qt widgets (null once gone): the top-level widget (a container's
    // own widget for a container) and the content widget the controls sit in.
    QWidget* NativeWidget() const;
    QWidget* ContentWidget() const { return content_.data(); }
    // The window that owns `widget` or the nearest widget around it.
    static std::shared_ptr<Window> FromWidget(const QWidget* widget);

    // "WindowClass.Event".
    std::string EventLocation(std::string_view event) const;

    // ---- events (besides those every control raises too: SharedEvents.h) ----
    // In a window, MouseDown, MouseDrag, MouseUp and MouseMove are presses on
    // the content's background (not on a control), and DragEnter refusing a
    // drag refuses it for the window itself (controls inside may still take it).
    // The user (or the application's quitting) asks to close the window;
    // true keeps it open.
    virtual bool Event_CancelClose(bool appQuitting);
    virtual void Event_Activate();
    virtual void Event_Deactivate();
    virtual void Event_Moved();
    virtual void Event_Resizing();
    virtual void Event_Resized();

    Handler OnActivate, OnDeactivate, OnMoved, OnResizing, OnResized;
    std::function<bool(Window&, bool)> OnCancelClose;

    // Routes a key press that Qt delivers to `target` (a widget of this
    // window): the focused control, the containers around it, the window,
    // then the default and cancel buttons. True when taken.
    static bool RouteKeyPress(QWidget* target, const QKeyEvent& event);
    static bool RouteKeyRelease(QWidget* target, const QKeyEvent& event);
    // Gives the focus to the next (previous) widget of the focus chain that
    // Tab focuses, outside the control around `from` that takes Tab itself
    // (Ctrl+Tab leaving a grid); whether one took it.
    static bool MoveFocusOn(QWidget* from, bool backwards);
    // A drag entered or left the window, or was dropped in it (a drag event
    // the system sends to the top-level window): raises Event_DragEnter and
    // Event_DragExit.
    void NoteWindowDrag(QEvent* event);

protected:
    struct ContainerTag {};
    // A window without a top-level widget: the base of ContainerControl.
    Window(ContainerTag, std::int64_t width, std::int64_t height);

    // Raises `body` inside the guard (location "WindowClass.Event").
    template <class F>
    bool Raise(std::string_view event, F&& body) noexcept;

    virtual bool FilterEvent(QObject* watched, QEvent* event);

private:
    friend class fw::Control;
    friend class ContainerControl;
    friend class EmbeddedWindowControl;
    friend class PushButton;
    friend class App;
    friend class detail::EventBridge<Window>;

    void RaiseOpening();
    void AddControl(const std::shared_ptr<fw::Control>& control);
    void RemoveControl(const fw::Control* control);
    void ShowAs(Qt::WindowModality modality, const std::shared_ptr<Window>& parent, bool wait);
    void ApplyFlags();
    void PlaceOnFirstShow(const std::shared_ptr<Window>& parent);
    // Scales the frames by TextFitScale when FitsText (see there).
    void FitToTextOnOpen();
    void KeepFrameOnScreen();
    // Makes the window's backing store as large as the window will be with
    // a content of width x height, when that is larger than it is now.
    void ReserveBackingStore(std::int64_t width, std::int64_t height);
    // One frame of an animated resize to a content of width x height (see
    // there for what a growing frame repaints), and the end of the frames.
    void ResizeFrame(std::int64_t width, std::int64_t height);
    void EndResizeFrames();
    // Whether a growing frame can show the window's picture (shown, updates
    // on, its content not scrolled, at a backing scale of 1), and the
    // picture made when there is none yet.
    bool GrowthKeepsPicture() const;
    void StartGrowthPicture();
    void LayoutTop();
    int RoomForContent() const;
    void ScrollContent(bool scroll);
    bool ContentScrolls() const;
    void ApplySizeLimits();
    int MenuBarHeight() const;
    void SetContentGeometry(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height);
    void NoteSizeChange(bool byUser);
    void NotePositionChange();
    void RunModalLoop();
    void QuitModalLoop();
    void UpdateTitle();
    void SaveGeometry();
    void MarkControlsClosed();
    bool HandleBackgroundMouse(QObject* watched, QEvent* event);
    bool HandleDrag(QObject* watched, QEvent* event);

    Frame frame_;
    QPointer<QWidget> top_;
    QPointer<QWidget> content_;
    QPointer<QMenuBar> qtMenuBar_;
    // Holds the content of a window of fixed size taller than the screen's
    // room, which scrolls there (null otherwise).
    QPointer<QScrollArea> scroller_;
    // While a shown window grows in an animated resize: the picture it shows
    // over its controls (Window.cpp, ResizeFrame), null otherwise.
    QPointer<QWidget> growthPicture_;
    // The window's size at the end of its animated resize.
    QSize growthSize_;
    // The animated resize running now (null when none runs).
    QPointer<QVariantAnimation> sizeAnimation_;
    detail::EventBridge<Window>* bridge_ = nullptr;
    std::int64_t handle_ = 0;
    bool opened_ = false;
    bool closed_ = false;
    bool closing_ = false;
    bool visible_ = true;
    bool placedOnce_ = false;
    bool fitsText_ = false;
    bool contentsChanged_ = false;
    std::string title_;
    std::int64_t minWidth_ = 64, minHeight_ = 64, maxWidth_ = 32000, maxHeight_ = 32000;
    bool resizable_ = true;
    bool closeButton_ = true, minimizeButton_ = true, maximizeButton_ = true;
    bool keptInFront_ = false;
    Placement placement_ = Placement::Default;
    Color background_ = Color::NoColor();
    double opacity_ = 1.0;
    Rect savedContent_;
    Rect savedFrame_;
    QSize lastRaisedSize_;
    QPoint lastRaisedPos_;
    int internalGeometry_ = 0;
    int silentGeometry_ = 0;
    std::weak_ptr<Window> sheetParent_;
    QEventLoop* modalLoop_ = nullptr;

    std::vector<std::shared_ptr<fw::Control>> controls_;
    std::weak_ptr<PushButton> defaultButton_;
    std::weak_ptr<PushButton> cancelButton_;
    std::shared_ptr<fw::MenuBar> menuBar_;
    detail::MenuHandlers menuHandlers_;

    std::vector<std::string> fileTypes_;
    std::vector<std::string> rawTypes_;
    bool acceptsText_ = false;
    std::shared_ptr<DragItem> windowDrag_;   // the drag over the window, between enter and leave
    std::shared_ptr<DragItem> backgroundDrag_;
    bool backgroundPressTaken_ = false;
};

// A window without a frame, embedded in a window, a container or a control.
class ContainerControl : public Window {
public:
    ContainerControl(std::int64_t width = 300, std::int64_t height = 300);
    ~ContainerControl() override;

    std::string ClassName() const override { return "ContainerControl"; }

    // Embeds the container at `bounds` (the holder's coordinates) in a window
    // or container, or inside a control of one, and opens it. A width or
    // height below 0 keeps the container's own. Once only
    // (InvalidArgumentException after that).
    void EmbedWithin(const std::shared_ptr<Window>& window, const Rect& bounds, const std::string& name = {});
    void EmbedWithin(const std::shared_ptr<fw::Control>& parent, const Rect& bounds, const std::string& name = {});
    bool IsEmbedded() const noexcept { return !embedding_.expired(); }
    // The control that shows the container in the window it is embedded in.
    std::shared_ptr<EmbeddedWindowControl> EmbeddingControl() const { return embedding_.lock(); }
    // The window or container it is embedded in, and the control around it.
    std::shared_ptr<Window> ParentWindow() const;
    std::shared_ptr<fw::Control> Parent() const;
    std::shared_ptr<Window> TrueWindow() override;

    // As a control of the window it is embedded in (the same values as its
    // EmbeddedWindowControl's).
    bool Visible() const override;
    void setVisible(bool visible) override;
    std::int64_t Left() const override;
    std::int64_t Top() const override;
    std::int64_t Width() const override;
    std::int64_t Height() const override;
    void setLeft(std::int64_t left) override;
    void setTop(std::int64_t top) override;
    void setWidth(std::int64_t width) override;
    void setHeight(std::int64_t height) override;
    void setBounds(const Rect& bounds);
    bool Enabled() const;
    void setEnabled(bool enabled);
    void SetFocus();
    void setLockLeft(bool on);
    void setLockTop(bool on);
    void setLockRight(bool on);
    void setLockBottom(bool on);

    // The container's own widget got or lost the keyboard focus (a
    // container that accepts the focus).
    virtual void Event_GotFocus();
    virtual void Event_LostFocus();
    Handler OnGotFocus, OnLostFocus;

private:
    void Embed(const std::shared_ptr<Window>& owner, const std::shared_ptr<fw::Control>& parent, const Rect& bounds,
               const std::string& name);
    std::weak_ptr<EmbeddedWindowControl> embedding_;
};

// The control a window lists for an embedded container.
class EmbeddedWindowControl : public fw::Control {
public:
    explicit EmbeddedWindowControl(const std::shared_ptr<ContainerControl>& container);
    std::string ClassName() const override { return "EmbeddedWindowControl"; }
    std::shared_ptr<ContainerControl> Container() const { return container_; }

    void Event_Open() override;
    void Event_Close() override;
    void Event_GotFocus() override;
    void Event_LostFocus() override;

    bool Event_KeyDown(const std::string& key) override;

protected:
    QWidget* HostWidget(std::int64_t panelIndex) override;
    void SizeChanged() override;
    std::int64_t AssignHandle() override;

private:
    std::shared_ptr<ContainerControl> container_;
};

template <class F>
bool Window::Raise(std::string_view event, F&& body) noexcept {
    return detail::RaiseGuarded(body, [&] { return EventLocation(event); });
}

}  // namespace fw
