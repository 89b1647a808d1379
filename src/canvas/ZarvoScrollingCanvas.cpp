// Construction and properties of the scrolling canvas, its size step and
// scroller-area layout, content size and scroll position with wrap-around,
// and the mapping between view points and content units.
#include "canvas/ZarvoScrollingCanvas.h"

#include "platform/draw/Graphics.h"

#include <cmath>

#include "canvas/CanvasNativeView.h"
#include "canvas/ZarvoScrollerClass.h"
#include "platform/core/Errors.h"
#include "platform/widgets/Window.h"
#include "support/TimerKRM.h"
#include "support/ZarvoGeometry.h"

using ZarvoGeometry::DoubleRect;
using ZarvoGeometry::DoubleRectRef;

namespace {

// Binding a reference with auto works while TruncToInteger is a single plain function; an overload
// would leave the type undeducible.
constexpr auto& Truncate = ZarvoGeometry::TruncToInteger;

}  // namespace

// ===================================================================
// Construction
// ===================================================================

ZarvoScrollingCanvas::ZarvoScrollingCanvas()
    : mbounds(std::make_shared<DoubleRect>(0, 0, 100, 100)),
      mScrollingLayerSize(std::make_shared<fw::Size>(100, 100)),
      mScrollerBounds(0, 0, 100, 100) {
    // The flag is false for the horizontal bar and true for the vertical one; both start 8 points
    // thick and hold a plain pointer back to this canvas.
    ScrollH = std::make_unique<ZarvoScrollerClass>(this, false, 8);
    ScrollV = std::make_unique<ZarvoScrollerClass>(this, true, 8);
    ScrollV->Refresh = [this](const DoubleRect& area) { RefreshScroller(area); };
    ScrollH->Refresh = [this](const DoubleRect& area) { RefreshScroller(area); };

    // The timer callbacks capture a bare this, so none of the timers may fire after the canvas is
    // gone.
    RefreshTimer = TimerKRM::Create();
    RefreshTimer->Action = [this](TimerKRM& t) { RefreshTimerRun(t); };
    dragTimer = TimerKRM::Create();
    dragTimer->setPeriod(1);
    dragTimer->setMode(0);
    dragTimer->Action = [this](TimerKRM& t) { dragTimerRun(t); };
    PostResizeTimer = TimerKRM::Create();
    PostResizeTimer->setPeriod(100);
    PostResizeTimer->Action = [this](TimerKRM& t) { DoPostResize(t); };
    ReRenderZoomTimer = TimerKRM::Create();
    ReRenderZoomTimer->setPeriod(100);
    ReRenderZoomTimer->Action = [this](TimerKRM& t) { ReRenderZoom(t); };
}

// ===================================================================
// Scroller appearance properties
// ===================================================================

bool ZarvoScrollingCanvas::AutoHideScrollers() const {
    // With native scrollers on, the answer comes from doesAutoHideScrollers, so a value given to
    // setAutoHideScrollers does not show here until the drawn bars are in use again.
    return mUseNativeScrollers ? doesAutoHideScrollers : mAutoHideScrollers;
}

void ZarvoScrollingCanvas::setAutoHideScrollers(bool v) {
    mAutoHideScrollers = v;
    if (ScrollH) ScrollH->setAutoHide(v);
    if (ScrollV) ScrollV->setAutoHide(v);
}

void ZarvoScrollingCanvas::setBordered(bool v) {
    mBordered = v;
    Invalidate();
}

void ZarvoScrollingCanvas::setDisableHorizontalBounce(bool v) {
    mDisableHorizontalBounce = v;
    if (MyScrollView) MyScrollView->setHorizontalElasticity(v ? 1 : 0);
}

void ZarvoScrollingCanvas::setDisableVerticalBounce(bool v) {
    mDisableVerticalBounce = v;
    if (MyScrollView) MyScrollView->setVerticalElasticity(v ? 1 : 0);
}

void ZarvoScrollingCanvas::setScrollbarBorderColor(fw::Color c) {
    if (ScrollH) ScrollH->setBorderColor(c);
    if (ScrollV) ScrollV->setBorderColor(c);
    mScrollbarOutlineColor = c;
}

void ZarvoScrollingCanvas::setScrollbarBorderSize(std::int64_t v) {
    // Both bars are checked before anything is assigned, so a throw leaves the old border size in
    // force.
    if (!ScrollV || !ScrollH) throw fw::NilObjectException("The canvas has no scroll bars.");
    ScrollV->setBorderWidth(v);
    ScrollH->setBorderWidth(v);
    mScrollbarBorderSize = v;
}

void ZarvoScrollingCanvas::setScrollbarColor(fw::Color c) {
    if (ScrollH) ScrollH->setFillColor(c);
    if (ScrollV) ScrollV->setFillColor(c);
    mScrollbarColor = c;
}

void ZarvoScrollingCanvas::setScrollBarsHaveBorder(bool v) {
    // The value is stored before the bars are checked, so it stays set even when the next line
    // throws.
    mScrollBarsHaveBorder = v;
    if (!ScrollV || !ScrollH) throw fw::NilObjectException("The canvas has no scroll bars.");
    ScrollH->setHasBorder(v);
    ScrollV->setHasBorder(v);
}

// The drawn bars take the new thickness in both modes, but the canvas's own mScrollBarSize is left
// alone while native scrollers are on, because ScrollbarSpace then returns it as the room for the
// native scrollers.
void ZarvoScrollingCanvas::setScrollBarSize(std::int64_t v) {
    if (ScrollH) ScrollH->setSize(v);
    if (ScrollV) ScrollV->setSize(v);
    if (!mUseNativeScrollers) mScrollBarSize = v;
}

void ZarvoScrollingCanvas::setScrollerOnLeft(bool v) {
    mScrollerOnLeft = v;
    if (!ScrollV) throw fw::NilObjectException("The canvas has no vertical scroll bar.");
    ScrollV->onLeft = v;
}

// ===================================================================
// Size changes and the scroller area
// ===================================================================

bool ZarvoScrollingCanvas::SizeStep(std::int64_t width, std::int64_t height, bool& changed) {
    // Compared before the last size is overwritten below; afterwards the two would match and no
    // change would be seen.
    changed = height != lastHeight || width != lastWidth;
    // An empty size leaves lastWidth and lastHeight alone. Going from 400 x 300 to 0 x 300 and
    // back to 400 x 300 therefore reports no change and raises no events.
    if (width <= 0 || height < 1) {
        changed = false;
        return false;
    }
    // Stored before the events are raised, so a handler that leads back here with the same size
    // finds nothing changed and does not recurse.
    lastHeight = height;
    lastWidth = width;
    if (changed) {
        ZarvoRaise(Resizing);
        // The layout comes first because it refreshes mScrollerBounds, which the native branch of
        // setScrollingLayerSize reads. Assigning the layer size to itself then reapplies zoom,
        // scroller choice and edge checks for the new view size, and Resized is raised once all
        // that is settled.
        AdjustBounds(nullptr);
        setScrollingLayerSize(ScrollingLayerSize());
        ZarvoRaise(Resized);
    }
    return true;
}

void ZarvoScrollingCanvas::DoPostResize(TimerKRM&) {
    if (!UseNativeScrollers()) return;
    setScrollingLayerSize(mScrollingLayerSize);
    // setScrollingLayerSize ends with a layout of its own, but returns before it when there is no
    // stored size or no native document view; this call covers those cases.
    AdjustBounds(nullptr);
}

// Aligns content smaller than the view, derives the scroller area from the result and lays out the
// bars. With a Graphics, its size is the available space and no room is reserved for bars; without
// one, the control's size less the visible bars is used. Does nothing until the canvas is open.
void ZarvoScrollingCanvas::AdjustBounds(fw::Graphics* g) {
    if (!isOpen) return;
    DoubleRectRef r = mbounds->Normalized();
    const double oldLeft = mbounds->left();
    const double oldTop = mbounds->top();

    double availW = 0, availH = 0, vSpace = 0, hSpace = 0;
    if (g) {
        availW = static_cast<double>(g->Width());
        availH = static_cast<double>(g->Height());
    } else {
        availW = static_cast<double>(Width());
        availH = static_cast<double>(Height());
        vSpace = VScrollerIsVisible() ? static_cast<double>(ScrollbarSpace()) : 0;
        hSpace = HScrollerIsVisible() ? static_cast<double>(ScrollbarSpace()) : 0;
        // Alignment 1 puts the content at offset 0 and keeps the full extent as available; the
        // other alignments position it within what the bar leaves free.
        if (AlignmentHorizonal != 1) availW -= vSpace;
        if (AlignmentVertical != 1) availH -= hSpace;
    }

    // Gives the content's offset along one axis. With 500 available and a size of 301, alignments
    // 0 and 2 give floor(199 / 2) = 99, 1 gives 0 and 3 gives 199. An exact fit is pinned to 0,
    // and larger content keeps its current scroll offset.
    auto place = [](std::int64_t alignment, double avail, double size, double current) {
        if (size < avail) {
            switch (alignment) {
            case 0:
            case 2: return std::floor((avail - size) / 2);
            case 1: return 0.0;
            case 3: return avail - size;
            default: return current;
            }
        }
        if (size == avail) return 0.0;
        return current;
    };
    r->setTop(place(AlignmentVertical, availH, r->height(), r->top()));
    r->setLeft(place(AlignmentHorizonal, availW, r->width(), r->left()));

    // Starts as the whole view and shrinks to the content on an axis with spare room, with the
    // bar's strip added. A view 500 wide with 10 reserved leaves 490; content 300 wide is centred
    // at 95 and the area becomes 310 wide.
    fw::Rect area(0, 0, Width(), Height());
    if (availW > mbounds->width()) {
        area.Left = Truncate(ZarvoGeometry::MaxD(0, r->left()));
        area.Width = Truncate(r->width() + vSpace);
        if (ScrollV) ScrollV->Hide(true);
    }
    if (availH > mbounds->height()) {
        area.Top = Truncate(r->top());
        area.Height = Truncate(r->height() + hSpace);
        if (ScrollV) ScrollV->Hide(true);
    }
    // Handlers run before the new area is stored, so mScrollerBounds still holds the previous one
    // during the event.
    ZarvoRaise(AdjustScrollerBounds, area);
    mScrollerBounds = area;

    // Content larger than the space is scrolled rather than aligned, so it gets back the offset it
    // had before normalizing.
    if (r->height() > availH) r->setTop(oldTop);
    if (r->width() > availW) r->setLeft(oldLeft);
    // The existing rectangle is updated in place instead of going through setScrollBounds, so
    // moving the content by alignment raises no Scrolled event.
    mbounds->setLeft(r->left());
    mbounds->setTop(r->top());
    mbounds->setWidth(r->width());
    mbounds->setHeight(r->height());

    if (!UseNativeScrollers() && ScrollH && ScrollV) {
        // Both flags are set before either bar is laid out, so neither layout runs with a stale
        // flag about the other. A bar counts as present when its Maximum is above 0.
        ScrollH->HasCounterpart = ScrollV->Maximum() > 0;
        ScrollV->HasCounterpart = ScrollH->Maximum() > 0;
        ScrollV->AdjustBounds();
        ScrollH->AdjustBounds();
    }
    Invalidate();
    if (UseNativeScrollers()) AdjustNSScrollers();
}

// Room a bar takes from the content. Auto-hiding bars lie over the content and take none; a drawn
// bar of size 8 with a border of 1 takes 8 + 2 * 1 = 10, as the border counts on both sides.
std::int64_t ZarvoScrollingCanvas::ScrollbarSpace() {
    if (AutoHideScrollers()) return 0;
    if (UseNativeScrollers()) return mScrollBarSize;
    return ScrollBarSize() + 2 * ScrollbarBorderSize();
}

// Tells whether the bar takes up room, not whether it is drawn at the moment: auto-hiding bars
// report false even while they show. A drawn bar counts once there is a range to scroll.
bool ZarvoScrollingCanvas::HScrollerIsVisible() {
    if (AutoHideScrollers()) return false;
    if (UseNativeScrollers()) return NSScrollerSlots && NativeHasHorizontalScroller();
    return ScrollH && ScrollH->Maximum() > 0;
}

bool ZarvoScrollingCanvas::VScrollerIsVisible() {
    if (AutoHideScrollers()) return false;
    if (UseNativeScrollers()) return NSScrollerSlots && NativeHasVerticalScroller();
    return ScrollV && ScrollV->Maximum() > 0;
}

// ===================================================================
// Content rectangle, scroll position and content size
// ===================================================================

void ZarvoScrollingCanvas::setScrollBounds(const DoubleRectRef& r) {
    if (!r) throw fw::NilObjectException("scrollBounds cannot be set to nil.");
    // Truncating before the comparison means moves of less than a point raise nothing: with the
    // content at -12, a new left of -12.7 becomes -12 and counts as unmoved.
    r->setLeft(std::trunc(r->left()));
    r->setTop(std::trunc(r->top()));
    bool positionChanged = false, sizeChanged = false;
    if (mbounds) {
        positionChanged = mbounds->left() != r->left() || mbounds->top() != r->top();
        sizeChanged = mbounds->width() != r->width() || mbounds->height() != r->height();
    }
    mbounds = r;
    if (positionChanged || sizeChanged) Invalidate();
    // Raised after the new rectangle is in place, so handlers read the new scroll position. With
    // no earlier rectangle nothing counts as moved and the event is not raised.
    if (positionChanged) ZarvoRaise(Scrolled);

    const DoubleRect& b = *mbounds;
    // The flag limits ScrollPastX to one event per excursion; it is cleared when the content
    // covers the view again. With a view of 300 and content of 1000, a left of 1 reports true, a
    // left of -701 puts the right edge at 299 and reports false, and -700 to 0 clears the flag.
    if (std::ceil(b.left()) > 0) {
        if (!NotifiedScrollPastX) ZarvoRaise(ScrollPastX, true);
        NotifiedScrollPastX = true;
    } else if (std::ceil(b.right()) < static_cast<double>(Width())) {
        if (!NotifiedScrollPastX) ZarvoRaise(ScrollPastX, false);
        NotifiedScrollPastX = true;
    } else {
        NotifiedScrollPastX = false;
    }
    // mbounds is read afresh because a ScrollPastX handler may have installed another rectangle.
    const DoubleRect& c = *mbounds;
    if (std::ceil(c.top()) > 0) {
        if (!NotifiedScrollPastY) ZarvoRaise(ScrollPastY, true);
        NotifiedScrollPastY = true;
    } else if (std::ceil(c.height()) + std::ceil(c.top()) < static_cast<double>(Height())) {
        if (!NotifiedScrollPastY) ZarvoRaise(ScrollPastY, false);
        NotifiedScrollPastY = true;
    } else {
        NotifiedScrollPastY = false;
    }
}

double ZarvoScrollingCanvas::ScrollPositionX() const { return -mbounds->left(); }

double ZarvoScrollingCanvas::ScrollPositionY() const { return -mbounds->top(); }

// Content narrower than the view is not scrolled. The offset is the negated left edge of the
// content; drawn bars move it through setScrollBounds, while native scrollers are asked to scroll
// their document view.
void ZarvoScrollingCanvas::setScrollPositionX(double v) {
    if (static_cast<double>(Width()) > mbounds->width()) return;
    DoubleRectRef r = mbounds->Clone();
    if (WrapAroundMode == 1) {
        CheckWrapHoriz();
        r->setLeft(-v);
    } else {
        // Keeps both content edges from leaving a gap. With a view of 300 and content of 1000, 900
        // gives max(-700, -900) = -700, and -50 gives min(0, 50) = 0. Wrap-around mode 1 skips
        // this limit, since the content must be able to run past its edges.
        r->setLeft(ZarvoGeometry::MinD(0, ZarvoGeometry::MaxD(static_cast<double>(Width()) - r->width(), -v)));
    }
    if (!UseNativeScrollers()) {
        setScrollBounds(r);
    } else {
        if (!NativeDocumentViewExists()) return;
        const DoubleRect visible = NativeDocumentVisibleRect();
        // Passes the current top along, so the vertical position does not change.
        NativeScrollPoint(v * NSScrollingRatioX, visible.top());
    }
    if (ScrollH && ScrollV) {
        ScrollH->AdjustBounds();
        ScrollV->AdjustBounds();
    }
}

void ZarvoScrollingCanvas::setScrollPositionY(double v) {
    if (static_cast<double>(Height()) > mbounds->height()) return;
    DoubleRectRef r = mbounds->Clone();
    if (WrapAroundMode == 2) {
        CheckWrapVert();
        r->setTop(-v);
    } else {
        // The vertical counterpart of the limit in setScrollPositionX; here wrap-around mode 2 is
        // the one that skips it.
        r->setTop(ZarvoGeometry::MinD(0, ZarvoGeometry::MaxD(static_cast<double>(Height()) - r->height(), -v)));
    }
    if (!UseNativeScrollers()) {
        setScrollBounds(r);
    } else {
        if (!NativeDocumentViewExists()) return;
        const DoubleRect visible = NativeDocumentVisibleRect();
        NativeScrollPoint(visible.left(), v * NSScrollingRatioY);
    }
    if (ScrollH && ScrollV) {
        ScrollH->AdjustBounds();
        ScrollV->AdjustBounds();
    }
}

const fw::SizeRef& ZarvoScrollingCanvas::ScrollingLayerSize() {
    // Created on first use from the control's size. ScrollingLayerWidth and ScrollingLayerHeight
    // do not create it and report 0 instead.
    if (!mScrollingLayerSize) mScrollingLayerSize = std::make_shared<fw::Size>(Width(), Height());
    return mScrollingLayerSize;
}

// Applies a content size given in unzoomed units: the content rectangle becomes size times lZoom,
// so 800 at a zoom of 1.5 is 1200 view points, and keeps its position. Ignored until the canvas is
// open, and for null.
void ZarvoScrollingCanvas::setScrollingLayerSize(const fw::SizeRef& given) {
    if (!isOpen || !given) return;
    const fw::SizeRef s = given;  // the argument may be the stored object itself
    DoubleRectRef r;
    if (mbounds) {
        r = mbounds->Clone();
        r->setWidth(static_cast<double>(s->Width) * lZoom);
        r->setHeight(static_cast<double>(s->Height) * lZoom);
    } else {
        r = std::make_shared<DoubleRect>(0, 0, static_cast<double>(s->Width) * lZoom,
                                         static_cast<double>(s->Height) * lZoom, 0);
    }
    mScrollingLayerSize = s;
    bool sizeChanged = false;
    if (!UseNativeScrollers()) {
        NativeSetHasHorizontalScroller(false);
        NativeSetHasVerticalScroller(false);
        // Must be worked out before setScrollBounds replaces mbounds, or old and new would be the
        // same object.
        sizeChanged = mbounds && (mbounds->width() != r->width() || mbounds->height() != r->height());
        setScrollBounds(r);
    } else {
        // The new size is already stored at this point, so a later DoPostResize can apply it once
        // the document view exists.
        if (!NativeDocumentViewExists()) return;
        const double oldW = mbounds ? mbounds->width() : 0;
        const double oldH = mbounds ? mbounds->height() : 0;
        mbounds = r;
        NSScrollingRatioX = 1;
        NSScrollingRatioY = 1;
        const DoubleRect b = NativeViewBounds();
        // The document is made smaller by whatever the scroller area lacks against the native
        // view: a layer of 1000 at zoom 1, in a view of 500 with an area of 480, gives 1000 - 20 =
        // 980.
        const double docW = static_cast<double>(s->Width) * lZoom * NSScrollingRatioX -
                            (b.width() - static_cast<double>(mScrollerBounds.Width));
        const double docH = static_cast<double>(s->Height) * lZoom * NSScrollingRatioY -
                            (b.height() - static_cast<double>(mScrollerBounds.Height));
        const double areaW = static_cast<double>(mScrollerBounds.Width);
        const double areaH = static_cast<double>(mScrollerBounds.Height);
        double hSpace = 0, vSpace = 0;
        // One bar's strip can make the other necessary, so the width is tested twice. With an area
        // of 500 x 500, a strip of 10 and a document of 495 x 600, the width fits at first, the
        // height claims 10, and 495 no longer fits in 490.
        if (docW > areaW) hSpace = static_cast<double>(ScrollbarSpace());
        if (docH > areaH - hSpace) vSpace = static_cast<double>(ScrollbarSpace());
        if (docW > areaW - vSpace) hSpace = static_cast<double>(ScrollbarSpace());
        const bool wantH = docW > areaW - vSpace && ScrollBarHorizontal;
        if (NativeHasHorizontalScroller() != wantH) NativeSetHasHorizontalScroller(wantH);
        const bool wantV = docH > areaH - hSpace && ScrollBarVertical;
        if (NativeHasVerticalScroller() != wantV) NativeSetHasVerticalScroller(wantV);
        NativeSetDocumentSize(docW, docH);
        sizeChanged = oldW != r->width() || oldH != r->height();
        // Passing the current rectangle to itself finds no change, so neither Scrolled nor a
        // repaint comes from it; it still truncates the position and runs the past-the-edge
        // checks.
        setScrollBounds(mbounds);
    }
    // Runs after the new rectangle is in place, so content that now fits is aligned, and before
    // the event, so handlers see the finished layout.
    AdjustBounds(nullptr);
    if (sizeChanged) ZarvoRaise(ScrollingLayerSizeChanged);
    Invalidate();
}

std::int64_t ZarvoScrollingCanvas::ScrollingLayerWidth() const {
    return mScrollingLayerSize ? mScrollingLayerSize->Width : 0;
}

std::int64_t ZarvoScrollingCanvas::ScrollingLayerHeight() const {
    return mScrollingLayerSize ? mScrollingLayerSize->Height : 0;
}

void ZarvoScrollingCanvas::setScrollingLayerWidth(std::int64_t n) {
    // Sizes below 1 and unchanged values are ignored, as is the call when no size is stored yet.
    if (!mScrollingLayerSize || n < 1 || n == mScrollingLayerSize->Width) return;
    // A copy is changed rather than the stored object, which ScrollingLayerSize hands out: holders
    // of the old one keep its numbers.
    auto copy = std::make_shared<fw::Size>(*ScrollingLayerSize());
    copy->Width = n;
    setScrollingLayerSize(copy);
}

void ZarvoScrollingCanvas::setScrollingLayerHeight(std::int64_t n) {
    if (!mScrollingLayerSize || n < 1 || n == mScrollingLayerSize->Height) return;
    auto copy = std::make_shared<fw::Size>(*ScrollingLayerSize());
    copy->Height = n;
    setScrollingLayerSize(copy);
}

std::int64_t ZarvoScrollingCanvas::MaxXOffset() {
    if (!mbounds) return 0;
    return Truncate(ZarvoGeometry::MaxD(0, mbounds->width() - static_cast<double>(Width())));
}

std::int64_t ZarvoScrollingCanvas::MaxYOffset() {
    if (!mbounds) return 0;
    // A fraction is rounded up to a whole point, so 1000.5 in a view of 300 gives 701; content
    // that fits gives 0.
    return Truncate(ZarvoGeometry::MaxD(0, std::ceil(mbounds->height() - static_cast<double>(Height()))));
}

// Moves the content to the other side once it has left the view far enough. With a view of 300 and
// content of 1000, a left of 301 becomes -699, and one below -700 is set to 300 whatever the
// overshoot. Returns true if it moved the content or if the content starts inside the view,
// leaving a gap before it. It changes mbounds directly and raises no events.
bool ZarvoScrollingCanvas::CheckWrapHoriz() {
    const double view = static_cast<double>(Width());
    if (WrapAroundMode != 1 || mbounds->width() < view) return false;
    if (mbounds->left() > view) {
        mbounds->setLeft(mbounds->left() - mbounds->width());
        return true;
    }
    if (mbounds->left() < view - mbounds->width()) {
        mbounds->setLeft(view);
        return true;
    }
    return mbounds->left() > 0;
}

bool ZarvoScrollingCanvas::CheckWrapVert() {
    const double view = static_cast<double>(Height());
    if (WrapAroundMode != 2 || mbounds->height() < view) return false;
    if (mbounds->top() > view) {
        mbounds->setTop(mbounds->top() - mbounds->height());
        return true;
    }
    if (mbounds->top() < view - mbounds->height()) {
        mbounds->setTop(view);
        return true;
    }
    return mbounds->top() > 0;
}

// 1.2 becomes 2 and -1.2 becomes -2, while RoundToZero turns them into 1 and -1; zero stays zero
// in both.
double ZarvoScrollingCanvas::RoundFromZero(double x) { return x > 0 ? std::ceil(x) : std::floor(x); }
double ZarvoScrollingCanvas::RoundToZero(double x) { return x < 0 ? std::ceil(x) : std::floor(x); }

// ===================================================================
// Coordinate mapping and view areas
// ===================================================================

fw::Point ZarvoScrollingCanvas::TranslatePointFromView(const fw::Point& p) {
    // The scroll offset is in view points, so it is added before dividing by the zoom: x = 50
    // scrolled by 100 at zoom 2 is 150 / 2 = 75. lZoom must not be zero.
    ZarvoGeometry::DoublePoint d((static_cast<double>(p.X) + ScrollPositionX()) / lZoom,
                                 (static_cast<double>(p.Y) + ScrollPositionY()) / lZoom);
    return d.Operator_Convert();
}

fw::Point ZarvoScrollingCanvas::TranslatePointToView(const fw::Point& p) {
    // The inverse order: scale to view points first, then take off the scroll offset, so 75 at
    // zoom 2 scrolled by 100 is back at 50.
    ZarvoGeometry::DoublePoint d(static_cast<double>(p.X) * lZoom - ScrollPositionX(),
                                 static_cast<double>(p.Y) * lZoom - ScrollPositionY());
    return d.Operator_Convert();
}

fw::Rect ZarvoScrollingCanvas::TranslateRectFromView(const fw::Rect& r) {
    DoubleRect d(static_cast<double>(r.Left), static_cast<double>(r.Top), static_cast<double>(r.Width),
                 static_cast<double>(r.Height));
    // The offset shifts the position but not the size, and goes in before the scaling because it
    // is in view points.
    d.setLeft(d.left() + ScrollPositionX());
    d.setTop(d.top() + ScrollPositionY());
    return *(d * (1 / lZoom))->Operator_Convert();
}

fw::Rect ZarvoScrollingCanvas::TranslateRectToView(const fw::Rect& r) {
    DoubleRect d(static_cast<double>(r.Left), static_cast<double>(r.Top), static_cast<double>(r.Width),
                 static_cast<double>(r.Height));
    DoubleRectRef z = d * lZoom;
    z->setLeft(z->left() - ScrollPositionX());
    z->setTop(z->top() - ScrollPositionY());
    return *z->Operator_Convert();
}

std::int64_t ZarvoScrollingCanvas::trueLeft() {
    if (!isOpen) return 0;
    return fw::Canvas::TrueWindowOrigin().X;
}

std::int64_t ZarvoScrollingCanvas::trueTop() {
    if (!isOpen) return 0;
    return fw::Canvas::TrueWindowOrigin().Y;
}

// Returns null both when there is no window and when looking it up throws, so callers need just
// the one check.
std::shared_ptr<fw::Window> ZarvoScrollingCanvas::TrueWindowOrNil() {
    try {
        if (!Window()) return nullptr;
        return TrueWindow();
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::int64_t ZarvoScrollingCanvas::TrueWindowOrNilHandle() {
    try {
        auto w = TrueWindowOrNil();
        return w ? w->Handle() : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

DoubleRectRef ZarvoScrollingCanvas::ViewArea() const {
    return std::make_shared<DoubleRect>(0, 0, static_cast<double>(Width()), static_cast<double>(Height()), 0);
}

// The part of the content rectangle showing in the view, in view points rather than content units.
DoubleRectRef ZarvoScrollingCanvas::ViewableScrollingArea() const { return mbounds->Intersection(*ViewArea()); }

// ===================================================================
// The pointer
// ===================================================================

void ZarvoScrollingCanvas::FeedPointer(std::int64_t x, std::int64_t y, bool buttonDown) {
    // Stores the last pointer state in view points; the mouse position methods below answer from
    // it instead of asking the system.
    pointerX_ = x;
    pointerY_ = y;
    pointerDown_ = buttonDown;
}

std::int64_t ZarvoScrollingCanvas::RelativeMouseX() { return isOpen ? pointerX_ : 0; }
std::int64_t ZarvoScrollingCanvas::RelativeMouseY() { return isOpen ? pointerY_ : 0; }

std::int64_t ZarvoScrollingCanvas::MousePositionX() {
    // Uses the same mapping as TranslatePointFromView, as the scroll position is the negated left
    // edge. Unlike RelativeMouseX, it does not fall back to 0 while the canvas is closed.
    return Truncate((static_cast<double>(pointerX_) - mbounds->left()) / lZoom);
}

std::int64_t ZarvoScrollingCanvas::MousePositionY() {
    return Truncate((static_cast<double>(pointerY_) - mbounds->top()) / lZoom);
}
