#pragma once
// The scrolling canvas: a framework canvas that shows a content area larger
// than itself, scrolls and zooms it, and paints it in layers (the scrolling
// content, an optional drag layer above it, an optional static overlay that
// does not scroll, the drawn scroll bars and a border on top).
//
// The owner never draws on the framework's Paint; it answers the canvas's own
// events (ZarvoEvent slots, see ZarvoEvent.h; an empty slot is "no handler"):
// paint each layer, mouse input at three levels, scrolled, resized and the
// others below. The grid's internal view is the subclass in this program.
//
// Coordinates: view points are the canvas's own (origin top-left, y down);
// content units are the owner's drawing units. The content rectangle
// `mbounds` (public as scrollBounds) is the content's place in view points:
// left/top are the negated scroll position, width/height the content size
// times the zoom in effect (lZoom). content = (view - mbounds.left) / lZoom.
//
// The frame cycle: a change records a dirty rectangle and arms the single
// shot RefreshTimer (kRefreshDelayMs); the refresh tick steps the
// animations, raises doPreRender, repaints dirty parts of the cached layers
// when buffered, and asks the widget to repaint; the next Paint checks the
// size (Resizing -> AdjustBounds -> Resized) and composes the frame. While
// an animation runs (doPreRender or one of the canvas's own says so) the
// tick comes again one frame of the screen later (AnimationFrameMs), so an
// animation costs the frames the screen shows.
//
// What the canvas learns from the world outside comes through narrow
// entries, so tests drive it without a display: the clock is the current
// fw::Scheduler's (fw::Microseconds), the pointer and its button are fed by
// the widget's own mouse events (FeedPointer), and the native events (wheel,
// gestures, palette, style and screen changes) arrive through the entries of
// the native section below.
//
// The canvas catches no failures: a failure in a handler propagates to the
// framework's dispatch (which reports it), and state changed before it stays.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ZarvoEvent.h"
#include "platform/core/Color.h"
#include "platform/core/Geometry.h"
#include "platform/draw/PictureFwd.h"
#include "platform/widgets/Canvas.h"
#include "support/ZarvoGeometryFwd.h"

namespace fw {
class Graphics;
class MenuItem;
class DragItem;
class Window;
}  // namespace fw

class CanvasNativeView;
class TimerKRM;
class ZarvoScrollerClass;
class CanvasTiledLayer;
class CanvasNativeHost;
struct CanvasWheelInput;
struct CanvasGestureInput;
class QColor;
class QEvent;
class QObject;
// Deletes the native view (defined where the view is).
struct CanvasNativeViewDeleter {
    void operator()(CanvasNativeView* view) const;
};

// Type of WrapAroundMode: 1 repeats horizontally, 2 vertically, else none.
using WrapMode = std::int64_t;

// The system's visual-effect materials (stored only: Linux has no such view).
enum class NSVisualEffectMaterials : std::int64_t {
    AppearanceBased = 0, Light = 1, Dark = 2, Titlebar = 3, Selection = 4, Menu = 5, Popover = 6,
    Sidebar = 7, MediumLight = 8, UltraDark = 9, HeaderView = 10, Sheet = 11, WindowBackground = 12,
    HUDWindow = 13, FullScreenUI = 15, ToolTip = 17, ContentBackground = 18, UnderWindowBackground = 21,
    UnderPageBackground = 22
};

class ZarvoScrollingCanvas : public fw::Canvas {
    friend class ZarvoScrollerClass;
    friend class CanvasNativeView;

public:
    using DoubleRect = ZarvoGeometry::DoubleRect;
    using DoubleRectRef = ZarvoGeometry::DoubleRectRef;

    ZarvoScrollingCanvas();
    ~ZarvoScrollingCanvas() override;
    std::string ClassName() const override { return "ZarvoScrollingCanvas"; }

    // =====================================================================
    // Construction, properties, size changes and layout, content size and
    // scroll position, coordinate mapping (ZarvoScrollingCanvas.cpp)
    // =====================================================================

    // ---- size (the size found by the last paint) ----
    std::int64_t Width() const { return lastWidth; }
    std::int64_t Height() const { return lastHeight; }

    // ---- scroller appearance ----
    bool AutoHideScrollers() const;
    void setAutoHideScrollers(bool v);
    bool Bordered() const { return mBordered; }
    void setBordered(bool v);
    bool DisableHorizontalBounce() const { return mDisableHorizontalBounce; }
    void setDisableHorizontalBounce(bool v);
    bool DisableVerticalBounce() const { return mDisableVerticalBounce; }
    void setDisableVerticalBounce(bool v);
    fw::Color ScrollbarBorderColor() const { return mScrollbarOutlineColor; }
    void setScrollbarBorderColor(fw::Color c);
    std::int64_t ScrollbarBorderSize() const { return mScrollbarBorderSize; }
    void setScrollbarBorderSize(std::int64_t v);
    fw::Color ScrollbarColor() const { return mScrollbarColor; }
    void setScrollbarColor(fw::Color c);
    bool ScrollBarsHaveBorder() const { return mScrollBarsHaveBorder; }
    void setScrollBarsHaveBorder(bool v);
    std::int64_t ScrollBarSize() const { return mScrollBarSize; }
    void setScrollBarSize(std::int64_t v);
    bool ScrollerOnLeft() const { return mScrollerOnLeft; }
    void setScrollerOnLeft(bool v);

    // ---- layout ----
    virtual void AdjustBounds(fw::Graphics* g);
    virtual std::int64_t ScrollbarSpace();
    // Runs the size step of a paint: given the paint graphics' size, records
    // it and, when it changed, raises Resizing, lays out, re-assigns the
    // content size and raises Resized. False: a paint of no size (nothing
    // recorded; the paint ends).
    // The paint entry then releases the background pattern when `changed`,
    // composes the frame, and after it arms PostResizeTimer when `changed`.
    bool SizeStep(std::int64_t width, std::int64_t height, bool& changed);
    void DoPostResize(TimerKRM& t);

    // ---- content size and scroll position ----
    const DoubleRectRef& scrollBounds() const { return mbounds; }
    void setScrollBounds(const DoubleRectRef& r);
    double ScrollPositionX() const;
    double ScrollPositionY() const;
    void setScrollPositionX(double v);
    void setScrollPositionY(double v);
    const fw::SizeRef& ScrollingLayerSize();
    void setScrollingLayerSize(const fw::SizeRef& s);
    std::int64_t ScrollingLayerWidth() const;
    std::int64_t ScrollingLayerHeight() const;
    void setScrollingLayerWidth(std::int64_t n);
    void setScrollingLayerHeight(std::int64_t n);
    virtual std::int64_t MaxXOffset();
    virtual std::int64_t MaxYOffset();
    bool CheckWrapHoriz();
    bool CheckWrapVert();
    static double RoundFromZero(double x);
    static double RoundToZero(double x);

    // ---- coordinate mapping and view areas ----
    virtual fw::Point TranslatePointFromView(const fw::Point& p);
    virtual fw::Point TranslatePointToView(const fw::Point& p);
    virtual fw::Rect TranslateRectFromView(const fw::Rect& r);
    virtual fw::Rect TranslateRectToView(const fw::Rect& r);
    virtual std::int64_t trueLeft();
    virtual std::int64_t trueTop();
    DoubleRectRef ViewArea() const;
    DoubleRectRef ViewableScrollingArea() const;

    // ---- the pointer as the canvas last saw it ----
    // View points relative to the canvas, and whether the button is held.
    // Fed by the widget's mouse events; tests feed it directly.
    void FeedPointer(std::int64_t x, std::int64_t y, bool buttonDown);
    std::int64_t PointerX() const { return pointerX_; }
    std::int64_t PointerY() const { return pointerY_; }
    bool PointerButtonDown() const { return pointerDown_; }
    // Whether a press is still followed by the drag poll, which raises the
    // drags and, once it sees the button up, the release.
    bool TrackingPointer() const;
    // The pointer in content units: (x - mbounds.left) / lZoom.
    std::int64_t MousePositionX();
    std::int64_t MousePositionY();

    // =====================================================================
    // Painting: compositor, invalidation, refresh cycle, cached layers,
    // pictures, rendering to pictures and printing (CanvasPainting.cpp)
    // =====================================================================

    // ---- render modes: 1 direct, 2 direct while zoom >= 1, 3 direct while
    // zoom < 1, anything else from the cached layer buffers ----
    std::int64_t renderMode() const { return mrenderMode; }
    void setrenderMode(std::int64_t v);

    // ---- invalidation (records dirty rectangles; the refresh tick paints) ----
    virtual void Invalidate();
    virtual void Refresh();
    virtual void RefreshRect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);
    virtual void RefreshRectDragLayer(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);
    virtual void RefreshRectScrollingLayer(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);
    virtual void RefreshRectStaticLayer(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);

    // ---- rendering elsewhere ----
    // Renders the control into g at (x, y) through a paint, without its
    // scrollers when hideScrollers (the three-argument form hides them).
    void drawInto(fw::Graphics& g, std::int64_t x, std::int64_t y) { drawInto(g, x, y, true); }
    virtual void drawInto(fw::Graphics& g, std::int64_t x, std::int64_t y, bool hideScrollers);
    // The content layers (and the overlay picture) stretched over g, plus the border.
    virtual void RenderToGraphics(fw::Graphics& g, bool includeScrolling, bool includeDrag, bool includeOverlay);
    // A new picture of the content (sides capped at 32766), or null.
    virtual fw::PictureRef Snapshot(bool includeScrolling, bool includeDrag, bool includeOverlay);
    // One whole frame of the content at `scale` into g (width and height unused).
    virtual void PrintTo(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t sourceX,
                         std::int64_t sourceY, std::int64_t width, std::int64_t height, double scale);

    // ---- the refresh cycle ----
    // Milliseconds from a change to the tick that shows it.
    static constexpr double kRefreshDelayMs = 1;
    void RefreshTimerRun(TimerKRM& t);
    // Milliseconds between two frames of an animation: one frame of the
    // canvas's screen (CanvasNativeHost::RefreshRate).
    double AnimationFrameMs() const;
    void RefreshScroller(const DoubleRect& area);

    // ---- pictures ----
    fw::PictureRef BackdropImage() const { return pBackgroundImage; }
    void setBackdropImage(const fw::PictureRef& p);
    fw::PictureRef OverlayImage() const { return pOverlayImage; }
    void setOverlayImage(const fw::PictureRef& p);
    fw::PictureRef ScrollingImage() const { return pImage; }
    void setScrollingImage(const fw::PictureRef& p);
    fw::Color BackgroundColor() const { return mBackgroundColor.value_or(fw::Color()); }
    void setBackgroundColor(fw::Color c);
    fw::PictureRef BackgroundPattern() const { return pBackgroundPattern; }
    void setBackgroundPattern(const fw::PictureRef& p);
    double BackingScale() const { return isOpen ? mBackingScale : 1; }
    void setBackingScale(double v);
    bool Interpolation() const { return mInterpolation; }
    void setInterpolation(bool v) { mInterpolation = v; }
    bool UseAlpha() const { return mUseAlpha; }
    void setUseAlpha(bool v) { mUseAlpha = v; }

    // =====================================================================
    // Input routing and edge scrolling (CanvasInput.cpp)
    // =====================================================================

    void DragScrollTimerRun(TimerKRM* t);

    // DragScrollTimerRun: one edge-scroll step while DragScrollTimer is set
    // (the refresh tick runs it; the argument is not used). It checks the
    // pointer again, scrolls towards it while the button is held, and
    // switches edge scrolling off once the pointer is back inside or the
    // button is up. The release itself is reported by the drag poll, never
    // here.

    // True when the pointer is in an edge-scroll position (strictly outside
    // the view on a side with more content, and the press not held by the
    // overlay level); raises EdgeScroll and switches DragScrollTimer on unless
    // the owner handles the edge itself. Invalidates while at an edge.
    bool CheckEdgeScroll();
    // One scroll step towards the pointer (at most one per 10 ms over all
    // canvases together), then the drag at the new position to the level
    // that holds the press.
    void doEdgeScroll();

    // =====================================================================
    // Wheel, animated scrolling, paging, zoom and gestures
    // (CanvasScrolling.cpp)
    // =====================================================================

    // ---- what the widget hands over of the system's wheel and trackpad ----
    // The widget's glue turns QWheelEvent and QNativeGestureEvent into these
    // and calls the gesture entries below (tests call them directly).

    // One wheel or touchpad scroll event (the entry is SwipeGesture).
    struct WheelInput {
        double x = 0;  // pointer position in view points from the canvas's left
        double y = 0;  // and from its top (y downwards)
        // Scroll amounts as the system gives them, positive when the content
        // is to move right (down), i.e. the view towards the start (Qt's and
        // the system's sign: wheel rotated up gives a positive Y).
        double scrollingDeltaX = 0;
        double scrollingDeltaY = 0;
        // True for pixel deltas (touchpads: QWheelEvent::pixelDelta, in
        // points); false for wheel notches (angleDelta / 120 each, which the
        // canvas turns into WheelNotchPoints() points each).
        bool hasPreciseScrollingDeltas = false;
        // Gesture phase and momentum phase with the values 1 began,
        // 2 stationary, 4 changed, 8 ended, 16 cancelled, 32 may begin; 0 none
        // (a plain wheel, and every event on X11).
        std::int64_t phase = 0;
        std::int64_t momentumPhase = 0;
        // Event kind: 22 is a scroll event; other kinds are not scrolled.
        std::int64_t type = 22;
    };
    // A pinch step (the entry is ZoomGesture).
    struct MagnifyInput {
        double x = 0;  // the fingers' place in view points (y downwards)
        double y = 0;
        double magnification = 0;  // relative change of this step: 0.1 = 10 % larger
        std::int64_t type = 30;    // event kind: 30 is a pinch; others are ignored
    };
    // A rotation step (the entry is RotateGesture).
    struct RotateInput {
        double x = 0;  // the fingers' place in view points (y downwards)
        double y = 0;
        double rotation = 0;     // degrees, as the system gives them, passed on unchanged
        std::int64_t type = 18;  // event kind: 18 is a rotation; others are ignored
    };
    // The start or the end of a touchpad gesture (TouchBegan, TouchEnded).
    struct TouchInput {
        std::int64_t type = 29;        // event kind: 29 is a gesture; TouchBegan ignores others
        std::int64_t touchCount = 0;   // fingers on the pad (QNativeGestureEvent::fingerCount)
    };
    // A gesture location in view points.
    struct CGPoint64 {
        double x = 0;
        double y = 0;
    };

    // The wheel mapping from Qt: pixel deltas make a precise event, otherwise
    // the angle deltas count notches of 120; Qt's scroll phases become
    // began (ScrollBegin), changed (ScrollUpdate), ended (ScrollEnd) and a
    // changed momentum phase (ScrollMomentum); NoScrollPhase gives none.
    static WheelInput WheelFromQt(double x, double y, const QPoint& pixelDelta, const QPoint& angleDelta,
                                  Qt::ScrollPhase phase);

    // Every scroll event. True: the canvas took it; false: the native
    // scroll bars are to scroll by it (only with UseNativeScrollers).
    bool SwipeGesture(const WheelInput& e);
    // Points one notch of a line-based wheel scrolls, on either axis: the
    // desktop's lines a notch (QApplication::wheelScrollLines(), 3 unless
    // the user set otherwise) of WheelLineHeight() each, as Qt's item views
    // step a notch by their lines; precise (pixel) deltas are not scaled.
    double WheelNotchPoints() const;
    // One line of the wheel in content points: 16 for a canvas; a subclass
    // whose content is made of lines (a grid's rows) answers their height.
    virtual double WheelLineHeight() const;
    void ZoomGesture(const MagnifyInput& e);
    void RotateGesture(const RotateInput& e);
    // Two touches resting on the pad set `touching`.
    void TouchBegan(const TouchInput& e);
    // Any end of the touches clears `touching` and lets the zoom spring back
    // inside its limits (the argument is not examined).
    void TouchEnded(const TouchInput& e);

    double Zoom() const { return mZoom; }
    void setZoom(double v);
    // The content point zoomed about (rounded); nullopt: the view's centre.
    fw::Point ZoomPoint();
    void setZoomPoint(const std::optional<fw::Point>& p);
    bool PageScroll() const { return mPageScroll; }
    void setPageScroll(bool v);
    virtual void PageUp();
    virtual void PageDown();
    // Page Down (`down`) or Page Up typed, before the owner's KeyDown sees
    // any key: scrolls a page (PageDown, PageUp); a subclass may move
    // something a page instead. True when the key was used.
    virtual bool PageKey(bool down);
    virtual void PageLeft();
    virtual void PageRight();
    virtual void ScrollToRect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, double duration);
    bool DragScrollTimer() const { return mDragScrollTimer; }
    void setDragScrollTimer(bool v);
    bool ZoomTimer() const { return mZoomTimer; }
    void setZoomTimer(bool v);
    bool ZoomSnapBackTimer() const { return mZoomSnapBackTimer; }
    void setZoomSnapBackTimer(bool v);
    bool ScrollToTimer() const { return mScrollToTimer; }
    void setScrollToTimer(bool v);
    bool ScrollToMouseTimer() const { return mScrollToMouseTimer; }
    void setScrollToMouseTimer(bool v);
    bool touching() const { return mtouching; }
    void settouching(bool v) { mtouching = v; }
    void ReRenderZoom(TimerKRM& t);
    // The target of a running ScrollToRect (content units), or nullopt.
    std::optional<fw::Rect> ScrollTargetRect() const;
    // The scroll position (ScrollPositionX, ScrollPositionY) a running
    // ScrollToRect ends at, or nullopt when none runs.
    std::optional<fw::Point> ScrollTargetPosition() const;
    void setScrollTargetRect(const std::optional<fw::Rect>& r);
    // The pending wheel-animation target as scroll offsets, or nullopt.
    std::optional<fw::Point> ScrollMouseTargetPoint() const;
    void setScrollMouseTargetPoint(const std::optional<fw::Point>& p);
    // The animation steps the refresh tick runs while their flags are on
    // (the timer argument may be null).
    void zoomTimerRun(TimerKRM* t);
    void ZoomSnapBackTimerRun(TimerKRM* t);
    void ScrollToTimerRun(TimerKRM* t);
    void ScrollToMouseTimerRun(TimerKRM* t);

    // =====================================================================
    // Opening and closing, the native scroll view and native scrollers,
    // appearance, the widget's native events (CanvasNative.cpp)
    // =====================================================================

    bool UseNativeScrollers() const { return mUseNativeScrollers; }
    void setUseNativeScrollers(bool v);
    std::int64_t NSScrollerStyle() const { return mNSScrollerStyle; }
    void setNSScrollerStyle(std::int64_t v);
    void handle_openEvent();
    void handle_closeEvent();
    // The system's preference for overlay (auto-hiding) scrollers, shared by
    // every canvas (from the style's transient scroll bar hint).
    static bool doesAutoHideScrollers;
    virtual bool EnableVibrancy(bool a, bool b, std::int64_t c, std::int64_t d, NSVisualEffectMaterials material);
    virtual void UpdateDarkMode();
    virtual void UpdateIsMojave();
    bool IsOpen() const { return isOpen; }
    // The system's preference for overlay scrollers, read from the host.
    bool GetAutoHidesScrollers();
    // Materials of the translucent backgrounds: stored only (Linux has no
    // visual-effect view, so EnableVibrancy creates nothing).
    NSVisualEffectMaterials NSVisualEffectMaterial() const { return mNSVisualEffectMaterial; }
    void setNSVisualEffectMaterial(NSVisualEffectMaterials m);
    NSVisualEffectMaterials NSVisualEffectMaterialWindow() const { return mNSVisualEffectMaterialWindow; }
    void setNSVisualEffectMaterialWindow(NSVisualEffectMaterials m);
    // The toolkit around the canvas (style, palette, screen; CanvasNativeHost.h).
    // Set one before opening to replace the widget's own (tests use a fake);
    // opening makes the widget's own when none is set.
    void setNativeHost(std::shared_ptr<CanvasNativeHost> host);
    const std::shared_ptr<CanvasNativeHost>& NativeHost() const { return nativeHost_; }
    // The hidden scroll view (null before opening).
    CanvasNativeView* NativeView() const { return MyScrollView.get(); }
    // Notices from the toolkit, called by the host (and by tests):
    void NativeScrollerStyleChanged();      // the style's scroller preference changed
    void NativeAppearanceChanged();         // the palette changed
    void NativeBackingPropertiesChanged();  // the screen or its pixel ratio changed
    void NativeBoundsChanged();             // the scroll view's visible rectangle moved
    // The widget's wheel and native gesture events, converted (CanvasWidgetHost.h).
    bool NativeWheel(const CanvasWheelInput& in);
    bool NativeGesture(const CanvasGestureInput& in);

    // =====================================================================
    // Events (raised only when a handler is set; see ZarvoEvent.h)
    // =====================================================================

    ZarvoEvent<void()> Activate;
    ZarvoEvent<void(fw::Rect& area)> AdjustScrollerBounds;
    ZarvoEvent<void(double scale)> BackingScaleChanged;
    ZarvoEvent<void()> CloseEvent;
    ZarvoEvent<bool(const std::shared_ptr<fw::MenuItem>&, std::int64_t, std::int64_t)> ConstructContextualMenu,
        ConstructContextualMenuOverlayLayer;
    ZarvoEvent<bool(const std::shared_ptr<fw::MenuItem>&, double, double)> ConstructContextualMenuScrollingLayer;
    ZarvoEvent<bool(const std::shared_ptr<fw::MenuItem>&)> ContextualMenuAction,
        ContextualMenuActionOverlayLayer, ContextualMenuActionScrollingLayer;
    ZarvoEvent<bool()> doPreRender;
    ZarvoEvent<bool(std::int64_t, std::int64_t, const std::shared_ptr<fw::DragItem>&, std::int64_t)> DragOver,
        DragOverOverlayLayer;
    ZarvoEvent<bool(double, double, const std::shared_ptr<fw::DragItem>&, std::int64_t)> DragOverScrollingLayer;
    ZarvoEvent<void(const std::shared_ptr<fw::DragItem>&, std::int64_t)> DropObject, DropObjectOverlayLayer,
        DropObjectScrollingLayer;
    ZarvoEvent<bool(std::int64_t, std::int64_t)> EdgeScroll;
    ZarvoEvent<bool(const std::string&)> KeyDown;
    ZarvoEvent<bool(double magnification, double x, double y)> Magnify;
    ZarvoEvent<bool(std::int64_t, std::int64_t)> MouseDown, MouseDownOverlayLayer;
    ZarvoEvent<bool(double, double)> MouseDownScrollingLayer;
    ZarvoEvent<void(std::int64_t, std::int64_t)> MouseDrag, MouseDragOverlayLayer;
    ZarvoEvent<void(double, double)> MouseDragScrollingLayer;
    ZarvoEvent<void()> MouseEnter, MouseExit;
    ZarvoEvent<void(std::int64_t, std::int64_t)> MouseMove;
    ZarvoEvent<bool(std::int64_t, std::int64_t)> MouseMoveOverlayLayer;
    ZarvoEvent<bool(double, double)> MouseMoveScrollingLayer;
    ZarvoEvent<void(std::int64_t, std::int64_t)> MouseUp, MouseUpOverlayLayer;
    ZarvoEvent<void(double, double)> MouseUpScrollingLayer;
    ZarvoEvent<bool(std::int64_t x, std::int64_t y, std::int64_t deltaX, std::int64_t deltaY)>
        MouseWheelOverlayLayer;
    ZarvoEvent<bool(double x, double y, double& deltaX, double& deltaY)> MouseWheelScrollingLayer;
    ZarvoEvent<void()> Open;
    ZarvoEvent<bool(fw::Graphics&, const DoubleRect& area, double scale, double offsetX, double offsetY)>
        PaintScrollingLayer, PaintDragLayer;
    ZarvoEvent<bool(fw::Graphics&, const fw::Rect& area, double scale, double offsetX, double offsetY)>
        PaintOverlayLayer;
    ZarvoEvent<bool(fw::Graphics&)> PaintScrollers;
    ZarvoEvent<void()> Resizing, Resized;
    ZarvoEvent<void(double rotation, double x, double y)> Rotate;
    ZarvoEvent<void()> Scrolled;
    ZarvoEvent<void()> ScrollingLayerSizeChanged;
    ZarvoEvent<void(bool leftEdge)> ScrollPastX;
    ZarvoEvent<void(bool topEdge)> ScrollPastY;
    ZarvoEvent<void()> ThemeChanged;
    ZarvoEvent<void()> ZoomChanged;

    // =====================================================================
    // Fields. Those the owner may read and set directly are public (as the
    // framework's canvas subclasses use them); the rest are kept by the
    // canvas.
    // =====================================================================

    // content geometry
    std::int64_t AlignmentHorizonal = 0;
    std::int64_t AlignmentVertical = 0;
    WrapMode WrapAroundMode = 0;
    bool ScrollPast = true;
    // zoom limits (-1: none)
    double MinZoom = -1;
    double MaxZoom = -1;
    // drawn scrollers
    bool ScrollBarHorizontal = true;
    bool ScrollBarVertical = true;
    bool BuiltInScrollers = true;
    bool NSScrollerSlots = true;
    fw::Color BorderColor = fw::Color::FromPacked(0x444444);
    // painting
    bool UseOverlayLayer = false;
    bool UseDragLayer = false;
    bool ClipScrollingLayerDrawing = true;
    // frame statistics
    std::int64_t FPS = 0;
    double LastFrameDuration = 0;
    // input
    bool ScrollOnEdgeDrag = true;
    // animated scrolling
    double ScrollToDuration = 0.5;
    double ScrollwheelDuration = 0.5;
    double SnapBackDuration = 0.5;
    bool Scrolling = false;
    // appearance
    bool isDarkMode = false;
    bool isMojave = false;
    // the drawn bars
    std::unique_ptr<ZarvoScrollerClass> ScrollH;
    std::unique_ptr<ZarvoScrollerClass> ScrollV;
    // multiplies the applied zoom on other platforms; 1 here
    double LinuxScale = 1;

protected:
    // ---- framework events ----
    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Paint(fw::Graphics& g, const std::vector<fw::Rect>& areas) override;
    bool Event_MouseDown(std::int64_t x, std::int64_t y) override;
    void Event_MouseDrag(std::int64_t x, std::int64_t y) override;
    void Event_MouseUp(std::int64_t x, std::int64_t y) override;
    void Event_MouseMove(std::int64_t x, std::int64_t y) override;
    void Event_MouseEnter() override;
    void Event_MouseExit() override;
    bool Event_KeyDown(const std::string& key) override;
    bool Event_MouseWheel(std::int64_t x, std::int64_t y, std::int64_t deltaX, std::int64_t deltaY) override;
    bool Event_ConstructContextualMenu(const std::shared_ptr<fw::MenuItem>& base, std::int64_t x,
                                       std::int64_t y) override;
    bool Event_ContextualMenuAction(const std::shared_ptr<fw::MenuItem>& item) override;
    bool Event_DragOver(std::int64_t x, std::int64_t y, const std::shared_ptr<fw::DragItem>& item,
                        std::int64_t action) override;
    void Event_DropObject(const std::shared_ptr<fw::DragItem>& item, std::int64_t action) override;

    // ---- layout (ZarvoScrollingCanvas.cpp) ----
    virtual bool HScrollerIsVisible();
    virtual bool VScrollerIsVisible();
    std::int64_t RelativeMouseX();
    std::int64_t RelativeMouseY();
    std::shared_ptr<fw::Window> TrueWindowOrNil();
    std::int64_t TrueWindowOrNilHandle();

    // ---- painting (CanvasPainting.cpp) ----
    virtual void invalidateArea(const DoubleRect& r);
    // clip true: saves g's state and clips it to (x, y, w, h) cut at g's
    // edges, then shifted by (dx, dy); clip false: restores the state.
    virtual void ClipGraphics(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t dx, std::int64_t dy,
                              std::int64_t w, std::int64_t h, bool clip);
    // Smoothing of scaled pictures for the rest of the drawing on g.
    virtual void SetInterpolationQuality(fw::Graphics* g, bool wanted, bool force);
    // Asks the widget to repaint a view area (the refresh tick's last step).
    virtual void MarkViewArea(const fw::Rect& area);
    bool isVectorMode() const;
    bool doPrerender();
    void invalidateScrolling(double x, double y, double w, double h, bool flag);
    void invalidateDrag(double x, double y, double w, double h, bool flag);
    void invalidateStatic(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);
    void RedrawScrollingLayer();
    void RedrawDragLayer();
    void RedrawStaticLayer();
    void RedrawScrollingLayer(const DoubleRect& area);
    void RedrawDragLayer(const DoubleRect& area);
    void RedrawStaticLayer(const DoubleRect& area);
    void PaintCocoa(fw::Graphics& g, const std::vector<fw::Rect>& areas, bool transparencyLayer, double contentLeft,
                    double contentTop, bool clearAreas);
    void RenderCocoa(fw::Graphics& g, bool includeScrolling, bool includeDrag, bool includeOverlay);
    void doPaintScrollers(fw::Graphics& g, const fw::Rect& area);
    // Sets RelativeArea (in place when no one else holds it).
    void SetRelativeArea(double left, double top, double width, double height);
    // Regions of the view waiting to be repainted come from a small pool of
    // spare rectangles, so the frames of an animation allocate none.
    DoubleRectRef TakeRegion(const DoubleRect& r);
    void GiveBackRegion(DoubleRectRef&& r);
    // Drops the scaled copy of the content picture (the zoom re-render).
    void ReleaseScrollingImageScaled() { ScrollingImageScaled.reset(); }
    // Drops every cached image and layer buffer (closing).
    void ReleasePaintingCaches();

    // ---- input (CanvasInput.cpp) ----
    virtual bool DoMouseDown(std::int64_t x, std::int64_t y);
    virtual void dragTimerRun(TimerKRM& t);
    // One drag step at the view point (x, y): to a bar that follows its
    // press, else edge scrolling is checked and the level holding the press
    // gets the drag.
    void doMouseDrag(std::int64_t x, std::int64_t y);
    // Whether the press being handled is a contextual click (the right
    // button; a Ctrl-click is an ordinary click on Linux).
    virtual bool IsContextualClick() const;
    // The content point of view point (x, y): (v - mbounds.left) / lZoom;
    // wrap-adjusted adds one content length on the wrapping axis when the
    // point falls before the content's start.
    ZarvoGeometry::DoublePoint ContentPoint(std::int64_t x, std::int64_t y, bool wrapAdjusted) const;

    // ---- scrolling (CanvasScrolling.cpp) ----
    virtual bool DoScrollWheel(double x, double y, double deltaX, double deltaY, std::int64_t phase,
                               std::int64_t momentumPhase);
    std::int64_t ViewIsInBounds();
    void ScrollToViewBounds();
    virtual void DoMagnify64(double magnification, const CGPoint64& location);
    // The location's y is measured up from the canvas's bottom edge.
    virtual void DoRotate64(double rotation, const CGPoint64& location);
    // Easing over t of d (same unit): u(2 - u) with u = t / d, not clamped.
    static double Calculate_EaseOut(double t, double d);
    // Quartic in and out: 0, 0.5 at d / 2, 1 at d.
    static double Calculate_EaseInOut(double t, double d);

    // ---- native (CanvasNative.cpp) ----
    virtual void AdjustNSScrollers();
    virtual void UpdateBorderColor();
    virtual void UpdateLinuxResolution();
    void doNotification();
    void didScroll();
    // A system colour (components 0..1 in a QColor) as a framework colour:
    // each component x 255 and transparency 255 - 255 x alpha, truncated.
    virtual fw::Color colorFromNSColor(const QColor& c);
    virtual fw::Color colorFromWinColor(std::uint32_t c);
    bool FilterEvent(QObject* watched, QEvent* event) override;
    // Feeds the pointer from a mouse press, double click, release or move on
    // the canvas's widget or a widget inside it, before the event is handled:
    // the drag poll reads the release and the drags from what was fed.
    void FeedPointerFrom(QObject* watched, QEvent* event);
    void Event_ScaleFactorChanged(double scale) override;
    // The hidden native scroll view as the layout and the position setters
    // use it (all answer "nothing" while it does not exist):
    bool NativeDocumentViewExists() const;
    bool NativeHasHorizontalScroller() const;
    bool NativeHasVerticalScroller() const;
    void NativeSetHasHorizontalScroller(bool on);
    void NativeSetHasVerticalScroller(bool on);
    // The document's visible rectangle (the clip view's bounds) in document points.
    DoubleRect NativeDocumentVisibleRect() const;
    // scrollPoint: on the document view, then reflectScrolledClipView:.
    void NativeScrollPoint(double x, double y);
    // setFrameSize: on the document view, reflectScrolledClipView:, setNeedsDisplay:.
    void NativeSetDocumentSize(double width, double height);
    // The bounds of the canvas's own native view (its widget), in points.
    DoubleRect NativeViewBounds() const;

    // ---- content geometry and position ----
    DoubleRectRef mbounds;
    fw::SizeRef mScrollingLayerSize;
    std::int64_t lastWidth = 0;
    std::int64_t lastHeight = 0;
    bool NotifiedScrollPastX = false;
    bool NotifiedScrollPastY = false;
    fw::Rect mScrollerBounds;
    bool isOpen = false;

    // ---- zoom ----
    double mZoom = 1;
    double lZoom = 1;
    double NewZoom = -1;
    ZarvoGeometry::DoublePointRef mZoomPoint;
    fw::Point ZoomMousePoint;
    DoubleRectRef ZoomRectComplete;
    bool mZoomTimer = false;
    bool mZoomSnapBackTimer = false;
    std::shared_ptr<TimerKRM> ReRenderZoomTimer;
    bool ZoomMousePointSet = false;  // ZoomMousePoint holds a point
    bool zooming = false;

    // ---- drawn scrollers ----
    bool mAutoHideScrollers = true;
    std::int64_t mScrollBarSize = 10;
    std::int64_t mScrollbarBorderSize = 1;
    bool mScrollBarsHaveBorder = false;
    fw::Color mScrollbarColor = fw::Color::FromPacked(0x555555);
    fw::Color mScrollbarOutlineColor = fw::Color::FromPacked(0x000000);
    bool mScrollerOnLeft = false;
    bool noDrawScrollers = false;
    bool mBordered = false;

    // ---- native scroll view ----
    bool mUseNativeScrollers = false;
    std::unique_ptr<CanvasNativeView, CanvasNativeViewDeleter> MyScrollView;
    std::int64_t mNSScrollerStyle = 0;
    double NSScrollingRatioX = 1;
    double NSScrollingRatioY = 1;
    bool mDisableHorizontalBounce = false;
    bool mDisableVerticalBounce = false;
    std::shared_ptr<CanvasNativeHost> nativeHost_;

    // ---- appearance ----
    bool hasVibrancy = false;
    bool HasFullSizeContentView = false;
    NSVisualEffectMaterials mNSVisualEffectMaterial = NSVisualEffectMaterials::AppearanceBased;
    NSVisualEffectMaterials mNSVisualEffectMaterialWindow = NSVisualEffectMaterials::AppearanceBased;

    // ---- painting, pictures and caches ----
    std::int64_t mrenderMode = 1;
    bool mInterpolation = false;
    bool mUseAlpha = true;
    double mBackingScale = 1;
    DoubleRectRef RelativeArea;
    // The pictures as set, and their prepared copies (one image pixel per
    // unit: device pixels for the backdrop and the tile, points otherwise).
    fw::PictureRef pImage, mImage, ScrollingImageScaled;
    fw::PictureRef pBackgroundImage, mBackdropImage;
    fw::PictureRef pBackgroundPattern, mBackgroundPattern;
    fw::PictureRef pOverlayImage, mOverlayImage;
    std::optional<fw::Color> mBackgroundColor;
    // The background tile repeated over the view in device pixels (built by
    // the frame, dropped on a size, pattern or scale change).
    fw::PictureRef CGBGPattern;
    fw::Rect BGTileRect64;
    // The cached layer buffers: the content and drag layers in tiles of
    // content units, the static overlay at the view's size.
    std::shared_ptr<CanvasTiledLayer> RenderImage, RenderDrag;
    fw::PictureRef RenderOverlay;
    // Scratch pictures of the region repaints.
    fw::PictureRef BufferImage, BufferImageAbsolute, dragbufferimage;
    double frameStart_ = 0;

    // ---- invalidation and refresh ----
    std::vector<DoubleRectRef> InvalidRegions, InvalidRegionsScrolling, InvalidRegionsStatic, InvalidRegionsDrag;
    std::vector<DoubleRectRef> spareRegions_;
    std::shared_ptr<TimerKRM> RefreshTimer;
    std::shared_ptr<TimerKRM> PostResizeTimer;
    std::int64_t mFrameCount = 0;
    double FrameCountResetTime = 0;

    // ---- mouse, keyboard and drag state ----
    std::shared_ptr<TimerKRM> dragTimer;
    bool MouseDownRegular = false;
    bool MouseDownOverlay = false;
    bool MouseDownScrolling = false;
    bool MouseDownRegularCMM = false;
    bool MouseDownOverlayCMM = false;
    bool MouseDownScrollingCMM = false;
    std::shared_ptr<fw::MenuItem> OldCMBase;
    std::int64_t LastX = 0;
    std::int64_t LastY = 0;
    std::int64_t lastmx = 0;
    std::int64_t lastmy = 0;
    std::int64_t DragOverLayer = 0;
    bool mDragScrollTimer = false;
    // The clock (microseconds) at the last edge-scroll step of any canvas; 0
    // before the first one. Edge-scroll steps are at least 10 ms apart over
    // all canvases together.
    static double EdgeScrollLastRun;

    // ---- animated scrolling, wheel and trackpad ----
    double ScrollToDurationTemp = -1;
    double ScrollToStartTime = 0;
    DoubleRectRef ScrollToStartRect;
    double ScrollToViewStartTIme = 0;
    DoubleRectRef mScrollToRect;
    bool mScrollToTimer = false;
    double ScrollToMouseStartTime = 0;
    std::shared_ptr<fw::Point> ScrollToMouseStartPoint;
    std::shared_ptr<fw::Point> mScrollMouseToPoint;
    bool mScrollToMouseTimer = false;
    bool isTrackPadScroll = false;
    double LastMouseWheelTime = 0;
    std::int64_t DuringScroll = 0;
    bool PreventMomentumScrollx = false;
    bool PreventMomentumScrolly = false;
    bool mtouching = false;
    bool mPageScroll = false;

private:
    std::int64_t pointerX_ = 0;
    std::int64_t pointerY_ = 0;
    bool pointerDown_ = false;
};
