// Opening and closing the canvas, its hidden scroll view and the native
// scrollers laid over it, appearance (dark mode, border colour, scroller
// style, backing scale) and the widget's native events.
//
// On this system the hidden scroll view is a model (CanvasNativeView) whose
// two scrollers the host shows as QScrollBars over the canvas; the system's
// notices come from the host (CanvasWidgetHost.h): palette and style changes
// of the canvas widget, and its window's screen.
#include "canvas/ZarvoScrollingCanvas.h"

#include <QColor>
#include <QEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

#include "canvas/CanvasNativeView.h"
#include "canvas/CanvasWidgetHost.h"
#include "canvas/ZarvoScrollerClass.h"
#include "platform/draw/SystemColors.h"
#include "platform/widgets/Window.h"
#include "support/ZarvoGeometry.h"

using ZarvoGeometry::DoubleRect;

// Defined here, where CanvasNativeView is a complete type, so that code seeing just a forward
// declaration can still own and drop the view.
void CanvasNativeViewDeleter::operator()(CanvasNativeView* view) const { delete view; }

// One flag shared by all canvases, not one per object. Opening a canvas or a change of its
// scroller style overwrites it for the others too.
bool ZarvoScrollingCanvas::doesAutoHideScrollers = false;

// The host is held by shared pointer and can outlive the canvas, so it is told to let go here.
// After handle_closeEvent this is a second Detach.
ZarvoScrollingCanvas::~ZarvoScrollingCanvas() {
    if (nativeHost_) nativeHost_->Detach();
}

// ===================================================================
// Opening and closing
// ===================================================================

void ZarvoScrollingCanvas::Event_Open() { handle_openEvent(); }
void ZarvoScrollingCanvas::Event_Close() { handle_closeEvent(); }
void ZarvoScrollingCanvas::Event_Activate() { ZarvoRaise(Activate); }

// Replaces the host, detaching the earlier one first unless it is the same object. Before opening
// there is no MyScrollView, so Attach waits for handle_openEvent, which keeps a host set here and
// creates its own when there is none.
void ZarvoScrollingCanvas::setNativeHost(std::shared_ptr<CanvasNativeHost> host) {
    if (nativeHost_ && nativeHost_ != host) nativeHost_->Detach();
    nativeHost_ = std::move(host);
    if (nativeHost_ && MyScrollView) nativeHost_->Attach(*this, *MyScrollView);
}

// Builds the native side in a fixed order: first the host, which the dark mode, border colour and
// scroller queries read; then the hidden view, which needs the host's bar extent; then the layer
// size and scroll position. Open is raised after these, so that the owner's handler can replace
// them.
void ZarvoScrollingCanvas::handle_openEvent() {
    lastWidth = fw::Canvas::Width();
    lastHeight = fw::Canvas::Height();
    isOpen = true;
    if (!nativeHost_) nativeHost_ = std::make_shared<CanvasWidgetHost>(NativeWidget());

    UpdateLinuxResolution();
    UpdateIsMojave();
    UpdateDarkMode();
    UpdateBorderColor();
    // The refresh timer has period 5 during opening and gets kRefreshDelayMs back once Open has
    // returned.
    RefreshTimer->setPeriod(5);
    doesAutoHideScrollers = GetAutoHidesScrollers();

    // The hidden scroll view over the whole canvas, its document the same
    // size, both scrollers off until the content asks for them.
    const double w = static_cast<double>(Width());
    const double h = static_cast<double>(Height());
    // The view stores the canvas as a weak pointer, so the two don't keep each other alive. For a
    // canvas not owned by a shared pointer, lock gives null and the view's notices reach nobody.
    MyScrollView.reset(new CanvasNativeView(
        std::static_pointer_cast<ZarvoScrollingCanvas>(weak_from_this().lock())));
    MyScrollView->setFrame(DoubleRect(0, 0, w, h));
    MyScrollView->setDocumentSize(w, h);
    MyScrollView->setHasHorizontalScroller(false);
    MyScrollView->setHasVerticalScroller(false);
    MyScrollView->setScrollerThickness(nativeHost_->ScrollBarExtent());
    setNSScrollerStyle(mNSScrollerStyle);
    MyScrollView->setOverlayScrollers(GetAutoHidesScrollers());
    // Attached after the setup above, so the host meets a view that already has its frame, knob
    // style and bar thickness.
    nativeHost_->Attach(*this, *MyScrollView);

    setBackingScale(nativeHost_->DevicePixelRatio());
    setDisableHorizontalBounce(DisableHorizontalBounce());
    setDisableVerticalBounce(DisableVerticalBounce());
    MyScrollView->setHorizontalElasticity(DisableHorizontalBounce() ? 1 : 0);
    MyScrollView->setVerticalElasticity(DisableVerticalBounce() ? 1 : 0);
    // AdjustNSScrollers lays the hidden view over this rectangle; at first it is the whole canvas.
    mScrollerBounds = fw::Rect(0, 0, Width(), Height());

    // The content starts as large as the window (the owner sets its own in
    // Open); without a window the stored size stays.
    if (auto window = TrueWindowOrNil()) setScrollingLayerSize(std::make_shared<fw::Size>(window->Width(), window->Height()));
    // With a content picture, this replaces the window's size by the picture's; without one the
    // layer size stays.
    setScrollingImage(ScrollingImage());
    setScrollingLayerSize(ScrollingLayerSize());

    setTransparent(true);
    setDoubleBuffer(false);
    setScrollPositionX(0);
    setScrollPositionY(0);
    if (BackdropImage())
        setBackdropImage(BackdropImage());
    else
        setUseNativeScrollers(mUseNativeScrollers);
    setAutoHideScrollers(GetAutoHidesScrollers());
    ZarvoRaise(Open);
    RefreshTimer->setPeriod(kRefreshDelayMs);
}

// CloseEvent is raised first, while the pictures, timers and scrollers still exist for the owner's
// handler. The timers stop before ReleasePaintingCaches, so that no tick rebuilds a buffer just
// dropped.
void ZarvoScrollingCanvas::handle_closeEvent() {
    ZarvoRaise(CloseEvent);
    dragTimer->setMode(0);
    RefreshTimer->setMode(0);
    ReRenderZoomTimer->setMode(0);
    PostResizeTimer->setMode(0);
    ScrollH->close();
    ScrollV->close();
    ReleasePaintingCaches();
    if (nativeHost_) nativeHost_->Detach();
}

void ZarvoScrollingCanvas::UpdateLinuxResolution() { LinuxScale = 1.0; }

// ===================================================================
// Native scrollers
// ===================================================================

bool ZarvoScrollingCanvas::GetAutoHidesScrollers() { return nativeHost_ && nativeHost_->TransientScrollBars(); }

// Switches between the host's bars and the drawn ones; a call with the current value does nothing.
// Each branch sets the bar thickness and the hidden view, and the shared end recomputes the
// layout, since the bars may now take a different width.
void ZarvoScrollingCanvas::setUseNativeScrollers(bool v) {
    if (v == mUseNativeScrollers) return;
    mUseNativeScrollers = v;
    if (v) {
        // Both go on first; AdjustNSScrollers below switches off an axis whose document fits.
        NativeSetHasHorizontalScroller(true);
        NativeSetHasVerticalScroller(true);
        const std::int64_t extent = nativeHost_ ? nativeHost_->ScrollBarExtent() : 0;
        // An extent of 16 is taken as it is; 0, from a missing host or a style that reports none,
        // becomes 10.
        mScrollBarSize = extent < 1 ? 10 : extent;
        if (MyScrollView) MyScrollView->setAlphaValue(1.0);
    } else {
        NativeSetHasHorizontalScroller(false);
        NativeSetHasVerticalScroller(false);
        if (MyScrollView) {
            MyScrollView->setAlphaValue(0.0);
            // A document this small leaves nothing to scroll, so the clip origin goes back to 0,
            // 0. The mode flag is already off, so doNotification ignores the notice this raises
            // and mbounds stays.
            MyScrollView->setDocumentSize(1.0, 1.0);
        }
        setScrollBarSize(9);
    }
    ZarvoRaise(Resized);
    setScrollingLayerSize(ScrollingLayerSize());
    AdjustBounds(nullptr);
    AdjustNSScrollers();
    Invalidate();
}

// Before opening, the value waits in mNSScrollerStyle until handle_openEvent applies it.
void ZarvoScrollingCanvas::setNSScrollerStyle(std::int64_t v) {
    mNSScrollerStyle = v;
    if (MyScrollView) MyScrollView->setKnobStyle(v);
}

// Fits the hidden view to mScrollerBounds and decides which bars are on. setFrame and the switches
// can move the clip origin, which comes back here through doNotification; the nested call ends
// because an unchanged frame or switch does nothing.
void ZarvoScrollingCanvas::AdjustNSScrollers() {
    if (!UseNativeScrollers() || !MyScrollView) return;
    const fw::Rect area = mScrollerBounds;
    // Turns the top-down area into the view's bottom-up frame: in a canvas 400 high, an area with
    // top 0 and height 380 starts at 400 - 0 - 380 = 20 from the bottom.
    DoubleRect f(static_cast<double>(area.Left), static_cast<double>(Height() - area.Top - area.Height),
                 std::ceil(static_cast<double>(area.Width)), static_cast<double>(area.Height));
    // Makes room for the border line. A frame of 0, 0, 300, 200 becomes left 1, top 1, width 298,
    // height 199.
    if (Bordered()) {
        f.setHeight(f.height() - 1);
        f.setWidth(f.width() - 1);
        if (f.top() == 0) f.setTop(1);
        if (f.left() == 0) {
            f.setLeft(1);
            f.setWidth(f.width() - 1);
        }
    }
    MyScrollView->setFrame(f);
    const double docW = MyScrollView->DocumentWidth();
    const double docH = MyScrollView->DocumentHeight();
    const double vw = VScrollerIsVisible() ? static_cast<double>(ScrollBarSize()) : 0;
    const double hh = HScrollerIsVisible() ? static_cast<double>(ScrollBarSize()) : 0;
    // The bar on the other axis takes room from this one: in an area 300 wide with a vertical bar
    // of 15, a document 290 wide exceeds 285 and needs the horizontal bar. Both thicknesses were
    // read before either switch changes.
    const bool wantH = docW > static_cast<double>(area.Width) - vw && ScrollBarHorizontal;
    if (MyScrollView->HasHorizontalScroller() != wantH) {
        MyScrollView->setHasHorizontalScroller(wantH);
        ZarvoRaise(ScrollingLayerSizeChanged);
    }
    const bool wantV = docH > static_cast<double>(area.Height) - hh && ScrollBarVertical;
    // The event raised above runs the owner's code, so the view is tested again before use.
    if (MyScrollView && MyScrollView->HasVerticalScroller() != wantV) {
        MyScrollView->setHasVerticalScroller(wantV);
        ZarvoRaise(ScrollingLayerSizeChanged);
    }
}

void ZarvoScrollingCanvas::NativeBoundsChanged() { doNotification(); }

// Turns the hidden view's scroll position into the content rectangle. It works on a copy, so the
// result can be compared with mbounds and holders of the old rectangle keep their values.
void ZarvoScrollingCanvas::doNotification() {
    if (!UseNativeScrollers() || !MyScrollView) return;
    const DoubleRect vis = MyScrollView->DocumentVisibleRect();
    DoubleRectRef r = mbounds->Clone();
    const double width = static_cast<double>(Width());
    const double height = static_cast<double>(Height());
    const double vsp = VScrollerIsVisible() ? static_cast<double>(ScrollbarSpace()) : 0;
    if (r->width() + vsp >= width) {
        // Scrolling right moves the content left, hence the minus sign: a clip origin of 120 with
        // a ratio of 2 gives a left edge of -60.
        r->setLeft(-(vis.left() / NSScrollingRatioX));
    } else {
        // Content narrower than the view is placed by alignment: 1 left, 2 centre, 3 right. In a
        // view of 500 with 15 for the bar, content 285 wide starts at 0, 100 or 200.
        switch (AlignmentHorizonal) {
        case 2: r->setLeft((width - vsp - r->width()) / 2); break;
        case 1: r->setLeft(0); break;
        case 3: r->setLeft(width - r->width() - vsp); break;
        default: break;
        }
    }
    if (r->height() >= height) {
        r->setTop(-(vis.top() / NSScrollingRatioY));
    } else {
        // Here 1 is top, 2 middle and 3 bottom: content 200 high in a view of 300 starts at 0, 50
        // or 100.
        switch (AlignmentVertical) {
        case 2: r->setTop((height - r->height()) / 2); break;
        case 1: r->setTop(0); break;
        case 3: r->setTop(height - r->height()); break;
        default: break;
        }
    }
    // An unchanged rectangle ends the exchange. Without this, AdjustNSScrollers and the view's
    // notices could keep answering each other.
    if (r->Operator_Compare(mbounds.get()) == 0) return;
    mbounds = r;
    AdjustNSScrollers();
    fw::Canvas::Invalidate(true);
}

void ZarvoScrollingCanvas::didScroll() { Invalidate(); }

// The hidden scroll view as the layout and the position setters use it.

bool ZarvoScrollingCanvas::NativeDocumentViewExists() const { return MyScrollView != nullptr; }

bool ZarvoScrollingCanvas::NativeHasHorizontalScroller() const {
    return MyScrollView && MyScrollView->HasHorizontalScroller();
}

bool ZarvoScrollingCanvas::NativeHasVerticalScroller() const {
    return MyScrollView && MyScrollView->HasVerticalScroller();
}

void ZarvoScrollingCanvas::NativeSetHasHorizontalScroller(bool on) {
    if (MyScrollView) MyScrollView->setHasHorizontalScroller(on);
}

void ZarvoScrollingCanvas::NativeSetHasVerticalScroller(bool on) {
    if (MyScrollView) MyScrollView->setHasVerticalScroller(on);
}

DoubleRect ZarvoScrollingCanvas::NativeDocumentVisibleRect() const {
    return MyScrollView ? MyScrollView->DocumentVisibleRect() : DoubleRect();
}

// ScrollPoint comes first, because its notice moves mbounds; the reflection then invalidates the
// canvas and shows the bars at the new position.
void ZarvoScrollingCanvas::NativeScrollPoint(double x, double y) {
    if (!MyScrollView) return;
    MyScrollView->ScrollPoint(x, y);
    MyScrollView->ReflectScrolledClipView();
}

// A smaller document can pull the clip origin back. setDocumentSize doesn't tell the presenter, so
// the reflection is needed for the bars to get their new range.
void ZarvoScrollingCanvas::NativeSetDocumentSize(double width, double height) {
    if (!MyScrollView) return;
    MyScrollView->setDocumentSize(width, height);
    MyScrollView->ReflectScrolledClipView();
}

DoubleRect ZarvoScrollingCanvas::NativeViewBounds() const {
    return DoubleRect(0, 0, static_cast<double>(Width()), static_cast<double>(Height()));
}

// ===================================================================
// Appearance
// ===================================================================

bool ZarvoScrollingCanvas::EnableVibrancy(bool, bool, std::int64_t, std::int64_t, NSVisualEffectMaterials) {
    // The toolkit has no translucent background view: nothing is created.
    return false;
}

void ZarvoScrollingCanvas::setNSVisualEffectMaterial(NSVisualEffectMaterials m) { mNSVisualEffectMaterial = m; }

void ZarvoScrollingCanvas::setNSVisualEffectMaterialWindow(NSVisualEffectMaterials m) {
    mNSVisualEffectMaterialWindow = m;
}

// Every system this runs on follows its appearance.
void ZarvoScrollingCanvas::UpdateIsMojave() { isMojave = true; }

// Without a host the flag keeps its value, but ThemeChanged is raised all the same.
void ZarvoScrollingCanvas::UpdateDarkMode() {
    if (isMojave && nativeHost_) isDarkMode = fw::SystemColors::IsDarkMode(nativeHost_->Palette());
    ZarvoRaise(ThemeChanged);
}

// Lays the shadow colour over the background colour to get one opaque border colour. Alpha counts
// transparency here, 0 being opaque: with a shadow alpha of 51, a is 0.8, and a shadow of 100 over
// 203 gives 80 + 40.6, cut to 120. A name the palette lacks falls back to the default colour.
void ZarvoScrollingCanvas::UpdateBorderColor() {
    const QPalette palette = nativeHost_ ? nativeHost_->Palette() : QPalette();
    const fw::Color b = fw::SystemColors::Named("controlBackgroundColor", palette).value_or(fw::Color());
    const fw::Color s = fw::SystemColors::Named("controlShadowColor", palette).value_or(fw::Color());
    const double a = 1 - static_cast<double>(s.Alpha()) / 255;
    auto mix = [a](int shadow, int back) {
        return static_cast<int>(static_cast<double>(shadow) * a + static_cast<double>(back) * (1 - a));
    };
    BorderColor = fw::Color::RGB(mix(s.Red(), b.Red()), mix(s.Green(), b.Green()), mix(s.Blue(), b.Blue()));
}

// The alpha is turned round, since QColor counts opacity and fw::Color transparency: an alphaF of
// 0.25 gives 255 - 63.75, cut to 191.
fw::Color ZarvoScrollingCanvas::colorFromNSColor(const QColor& c) {
    const QColor rgb = c.toRgb();
    return fw::Color::RGB(static_cast<int>(255 * rgb.redF()), static_cast<int>(255 * rgb.greenF()),
                          static_cast<int>(255 * rgb.blueF()), static_cast<int>(255 - 255 * rgb.alphaF()));
}

// Red sits in the lowest byte: 0x332211 gives red 0x11, green 0x22 and blue 0x33. The top byte is
// ignored.
fw::Color ZarvoScrollingCanvas::colorFromWinColor(std::uint32_t c) {
    return fw::Color::RGB(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                          static_cast<int>((c >> 16) & 0xFF));
}

// Brings the open canvas in line with a new bar style. Before opening there is nothing to do, as
// handle_openEvent reads the same host values. The view gets its style and thickness before
// AdjustBounds lays out the content around them.
void ZarvoScrollingCanvas::NativeScrollerStyleChanged() {
    if (!isOpen) return;
    const bool overlay = GetAutoHidesScrollers();
    setAutoHideScrollers(overlay);
    doesAutoHideScrollers = overlay;
    if (MyScrollView && nativeHost_) {
        MyScrollView->setOverlayScrollers(overlay);
        const std::int64_t extent = nativeHost_->ScrollBarExtent();
        MyScrollView->setScrollerThickness(extent);
        // In native mode the stored thickness is the style's.
        if (UseNativeScrollers() && extent >= 1 && extent != mScrollBarSize) {
            mScrollBarSize = extent;
            AdjustBounds(nullptr);
        }
    }
    Invalidate();
}

void ZarvoScrollingCanvas::NativeAppearanceChanged() {
    if (!isOpen) return;
    UpdateDarkMode();
}

void ZarvoScrollingCanvas::NativeBackingPropertiesChanged() {
    if (!isOpen || !nativeHost_) return;
    setBackingScale(nativeHost_->DevicePixelRatio());
}

// The argument goes to the base class alone; the canvas asks the host for its ratio, the same
// source that handle_openEvent uses.
void ZarvoScrollingCanvas::Event_ScaleFactorChanged(double scale) {
    fw::Canvas::Event_ScaleFactorChanged(scale);
    NativeBackingPropertiesChanged();
}

// ===================================================================
// The widget's native events
// ===================================================================

void ZarvoScrollingCanvas::FeedPointerFrom(QObject* watched, QEvent* event) {
    // Lets through just the types that Qt delivers as QMouseEvent, which the cast further down
    // relies on.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: break;
    default: return;
    }
    QWidget* view = NativeWidget();
    auto* source = qobject_cast<QWidget*>(watched);
    // The canvas's widget and the widgets inside it (a cell editor).
    if (view == nullptr || source == nullptr || (source != view && !view->isAncestorOf(source))) return;
    const auto* me = static_cast<QMouseEvent*>(event);
    // Positions are relative to the widget that got the event. For an editor at 40, 30 in the
    // canvas, a click at 5, 5 inside it is fed as 45, 35.
    const QPoint at = source == view ? me->position().toPoint() : source->mapTo(view, me->position().toPoint());
    // buttons() holds what is still down after the event, so releasing the last button feeds
    // false.
    FeedPointer(at.x(), at.y(), me->buttons() != Qt::NoButton);
}

// Feeds the pointer for the canvas's widget and its children, then handles the remaining events
// for the canvas's widget alone. A wheel event is used up, a gesture only if NativeGesture takes
// it, and palette and style changes go on to the base class.
bool ZarvoScrollingCanvas::FilterEvent(QObject* watched, QEvent* event) {
    if (isOpen && !IsClosed()) FeedPointerFrom(watched, event);
    if (isOpen && !IsClosed() && watched == NativeWidget()) {
        switch (event->type()) {
        case QEvent::Wheel: {
            const auto* we = static_cast<QWheelEvent*>(event);
            CanvasWheelInput in;
            in.x = we->position().x();
            in.y = we->position().y();
            in.angleDeltaX = we->angleDelta().x();
            in.angleDeltaY = we->angleDelta().y();
            in.pixelDeltaX = we->pixelDelta().x();
            in.pixelDeltaY = we->pixelDelta().y();
            // Qt leaves pixelDelta null where no pixel distance is known, as with a plain notched
            // wheel; then angleDelta alone counts.
            in.precise = !we->pixelDelta().isNull();
            in.phase = static_cast<int>(we->phase());
            Raise("MouseWheel", [&] { NativeWheel(in); });
            return true;
        }
        case QEvent::NativeGesture: {
            const auto* ge = static_cast<QNativeGestureEvent*>(event);
            CanvasGestureInput in;
            switch (ge->gestureType()) {
            case Qt::BeginNativeGesture: in.kind = CanvasGestureInput::Kind::Begin; break;
            case Qt::EndNativeGesture: in.kind = CanvasGestureInput::Kind::End; break;
            case Qt::ZoomNativeGesture: in.kind = CanvasGestureInput::Kind::Zoom; break;
            case Qt::RotateNativeGesture: in.kind = CanvasGestureInput::Kind::Rotate; break;
            default: in.kind = CanvasGestureInput::Kind::Other; break;
            }
            in.value = ge->value();
            in.x = ge->position().x();
            in.y = ge->position().y();
            // Starts as false, so a gesture that nobody takes is reported as not handled.
            bool taken = false;
            Raise("Gesture", [&] { taken = NativeGesture(in); });
            return taken;
        }
        case QEvent::PaletteChange: Raise("ThemeChanged", [&] { NativeAppearanceChanged(); }); break;
        case QEvent::StyleChange: Raise("StyleChanged", [&] { NativeScrollerStyleChanged(); }); break;
        default: break;
        }
    }
    return fw::Canvas::FilterEvent(watched, event);
}
