#pragma once
// The framework's Canvas: a control that draws itself through its Paint
// event and receives the whole mouse, key, wheel, contextual-menu and drag
// event set (Control.h). Subclasses (the scrolling canvas, drawn buttons)
// override the Event_ methods; others attach handlers.
//
// Painting: Qt's paint event raises Event_Paint with a fw::Graphics over the
// widget's painter (the canvas's size) and the areas to repaint (the paint
// event's region as rectangles). Invalidate asks for a repaint later,
// Refresh repaints at once; both take an optional rectangle. EraseBackground
// fills the areas with the window's background colour before Paint unless
// the canvas is Transparent (the controls under it then show through).
//
// Mouse: a canvas takes every press; one that Event_MouseDown does not take
// gets no drag or release events, and the press does not reach the window.
// Qt reports a double click as press, release, double-click, release; the
// canvas raises MouseDown, MouseUp, then MouseDown and DoubleClick at the
// second press, and MouseUp at its release: the double click always comes
// between the second press and its release.
//
// Keys: a canvas takes the focus only when AcceptFocus is set (off by
// default) or, by Tab alone, when TabStop is set; Tab reaches its KeyDown
// only when AcceptTabs is set.
//
// Focus ring: while the canvas has the keyboard focus and UseFocusRing is on
// (the default), a ring in the palette's focus colour is drawn over what
// Paint drew, by DrawFocusRing: a rectangle just inside the canvas, or the
// shape of the control a subclass draws. Gaining and losing the focus
// repaint the canvas.
//
// Assistive technology (Qt's accessibility; AT-SPI on Linux): a canvas is a
// plain pane unless a subclass that draws a control says what it is
// (AccessibleKind). A PushButton canvas is a push button named by
// AccessibleCaption, focusable as its focus settings say, with the press
// action, which calls AccessiblePress.
//
// Backing scale: ScaleFactor is the device pixel ratio of the screen the
// canvas is on; Event_ScaleFactorChanged is raised before the first paint at
// a new ratio (a window moved to another screen).
//
// Activate and Deactivate follow the canvas's window.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/widgets/Control.h"
#include "platform/core/Geometry.h"

class QPaintEvent;

namespace fw {

class Graphics;

namespace detail {
class CanvasWidget;
class CanvasButtonAccessible;
}

class Canvas : public Control {
public:
    Canvas();
    ~Canvas() override;
    std::string ClassName() const override { return "Canvas"; }

    bool Transparent() const noexcept { return transparent_; }
    void setTransparent(bool on);
    bool EraseBackground() const noexcept { return eraseBackground_; }
    void setEraseBackground(bool on) noexcept { eraseBackground_ = on; }
    // Kept for the framework's settings; Qt double-buffers every widget.
    bool DoubleBuffer() const noexcept { return doubleBuffer_; }
    void setDoubleBuffer(bool on) noexcept { doubleBuffer_ = on; }
    bool UseFocusRing() const noexcept { return focusRing_; }
    void setUseFocusRing(bool on);
    // Whether Tab gives the canvas the keyboard focus (a click gives it only
    // with AcceptFocus): the framework's tab stop of a control that takes no
    // focus by clicks, as a push button.
    bool TabStop() const;
    void setTabStop(bool on);
    // Whether the focus ring shows now (UseFocusRing and the keyboard focus).
    bool ShowsFocusRing() const;
    // The ring's colour: the system's keyboard focus indicator colour.
    static Color FocusRingColor();

    // ---- assistive technology ----
    enum class AccessibleRole { Pane, PushButton };
    virtual AccessibleRole AccessibleKind() const { return AccessibleRole::Pane; }
    virtual std::string AccessibleCaption() const { return {}; }
    // The press action of a PushButton canvas.
    virtual void AccessiblePress() {}

    // Repaint later: the whole canvas, or one rectangle.
    void Invalidate(bool eraseBackground = true);
    void Invalidate(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                    bool eraseBackground = true);
    // Repaint now.
    void Refresh(bool eraseBackground = true);
    void RefreshRect(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                     bool eraseBackground = true);

    // Device pixels per point.
    double ScaleFactor() const;

    // ---- events ----
    virtual void Event_Paint(Graphics& g, const std::vector<Rect>& areas);
    virtual void Event_ScaleFactorChanged(double scale);
    virtual void Event_Activate();
    virtual void Event_Deactivate();
    // Draws the focus ring into the canvas's graphics (see the top).
    virtual void DrawFocusRing(Graphics& g);
    std::function<void(Canvas&, Graphics&, const std::vector<Rect>&)> OnPaint;
    std::function<void(Canvas&, double)> OnScaleFactorChanged;
    std::function<void(Canvas&)> OnActivate, OnDeactivate;

protected:
    bool PassesUnhandledMouse() const override { return false; }
    QWidget* HostWidget(std::int64_t panelIndex) override;
    bool FilterEvent(QObject* watched, QEvent* event) override;

private:
    friend class detail::CanvasWidget;
    friend class detail::CanvasButtonAccessible;
    void PaintNow(QPaintEvent* event);
    // The press action asked for by assistive technology, in the guard.
    void PressFromAccessibility();

    bool transparent_ = false;
    bool eraseBackground_ = true;
    bool doubleBuffer_ = false;
    bool focusRing_ = true;
    double lastScale_ = 0;
};

}  // namespace fw
