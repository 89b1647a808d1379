// The drawn scroll bar: layout from the canvas's content and scroller area,
// the mapping between knob travel and scroll position, drawing the knob,
// visibility and fading, and its answers to the mouse.
#include "canvas/ZarvoScrollerClass.h"

#include <algorithm>
#include <cmath>

#include "canvas/ZarvoScrollingCanvas.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"
#include "support/TimerKRM.h"
#include "support/ZarvoGeometry.h"

using ZarvoGeometry::DoubleRect;

namespace {

constexpr auto& Trunc = ZarvoGeometry::TruncToInteger;

// Full opacity of a shown bar.
constexpr std::int64_t kFullOpacity = 80;
// The shortest knob drawn, in points.
constexpr std::int64_t kMinimumDrawnKnob = 20;

// The fade step's time scale, shared by every bar and recomputed at the
// start of each step before it is used.
double multiplier = 1;

}  // namespace

// ===================================================================
// Construction and teardown
// ===================================================================

ZarvoScrollerClass::ZarvoScrollerClass(ZarvoScrollingCanvas* canvas, bool isVertical, std::int64_t size)
    : Parent(canvas), vertical(isVertical), Bounds(std::make_shared<DoubleRect>()) {
    // setSize may run AdjustBounds right here, before VisibleTimer exists, so setVisible and Show
    // have to cope with a null timer. It returns early when the size equals the stored one, which
    // is why the thickness is set again below.
    setSize(size);
    if (isVertical) {
        setWidth(Size());
        setTop(0);
        setLeft(static_cast<double>(Parent ? Parent->Width() : 0) - 1.5 * static_cast<double>(Size()));
    } else {
        setHeight(Size());
        setLeft(0);
        setTop(static_cast<double>(Parent ? Parent->Height() : 0) - 1.5 * static_cast<double>(Size()));
    }
    VisibleTimer = TimerKRM::Create();
    VisibleTimer->setPeriod(20);
    VisibleTimer->setMode(0);
    VisibleTimer->Action = [this](TimerKRM& t) { AnimateVisible(&t); };
}

ZarvoScrollerClass::~ZarvoScrollerClass() = default;

void ZarvoScrollerClass::close() {
    VisibleTimer.reset();
    Parent = nullptr;
}

// ===================================================================
// Properties
// ===================================================================

void ZarvoScrollerClass::setLeft(double v) {
    // Position and size are kept twice, in Bounds and in the m fields, so changes must go through
    // these setters to keep both equal.
    Bounds->setLeft(v);
    mLeft = v;
}

void ZarvoScrollerClass::setTop(double v) {
    Bounds->setTop(v);
    mTop = v;
}

void ZarvoScrollerClass::setWidth(std::int64_t v) {
    Bounds->setWidth(static_cast<double>(v));
    mWidth = v;
}

void ZarvoScrollerClass::setHeight(std::int64_t v) {
    Bounds->setHeight(static_cast<double>(v));
    mHeight = v;
}

std::int64_t ZarvoScrollerClass::Scrollength() const { return vertical ? mHeight : mWidth; }

void ZarvoScrollerClass::setScrollength(std::int64_t v) {
    if (v == Scrollength()) return;
    if (vertical) {
        setHeight(v);
    } else {
        setWidth(v);
    }
}

std::int64_t ZarvoScrollerClass::Size() const {
    if (!Parent) return 0;
    // An mSize of 8 at a LinuxScale of 2 gives a thickness of 16, while mSize itself stays
    // unscaled.
    return Trunc(static_cast<double>(mSize) * Parent->LinuxScale);
}

void ZarvoScrollerClass::setSize(std::int64_t s) {
    if (s == mSize) return;
    mSize = s;
    if (Parent) {
        if (vertical) {
            setWidth(Size());
        } else {
            setHeight(Size());
        }
    }
    AdjustBounds();
}

bool ZarvoScrollerClass::AutoHide() const { return Parent ? Parent->AutoHideScrollers() : false; }

bool ZarvoScrollerClass::OrientationEnabled() const {
    if (!Parent) return false;
    return vertical ? Parent->ScrollBarVertical : Parent->ScrollBarHorizontal;
}

// ===================================================================
// Layout and mapping
// ===================================================================

std::int64_t ZarvoScrollerClass::AvailableRange() const {
    if (!Parent) return 0;
    const fw::Rect& area = Parent->mScrollerBounds;
    const std::int64_t length = vertical ? area.Height : area.Width;
    // With a second bar present, one thickness is left free for the corner: a 400 point area with
    // Size() 10 leaves 390.
    return HasCounterpart ? length - Size() : length;
}

// Value is measured in points of knob travel and the maximum in points of content, so this
// converts the maximum into the largest Value. A Scale that is zero, negative, NaN or infinite is
// not divided by, and the maximum is returned as it is.
double ZarvoScrollerClass::TravelLimit() const {
    if (!(Scale > 0) || std::isinf(Scale)) return mMaximum;
    return mMaximum / Scale;
}

// Picks the knob length and Scale, the content points moved per point of travel. With a range of
// 400 the shortest knob is 50 and its travel 350: a maximum of 100 gives a knob of 300 at Scale 1,
// while 700 keeps the knob at 50 and sets Scale 2.
void ZarvoScrollerClass::setMaximum(double m) {
    const std::int64_t ar = AvailableRange();
    const std::int64_t k = Trunc(ZarvoGeometry::MinD(50, static_cast<double>(ar) / 2));
    const double travel = static_cast<double>(ar - k);
    if (m < travel) {
        setScrollength(Trunc(static_cast<double>(ar) - m));
        Scale = 1;
    } else if (travel > 0) {
        setScrollength(k);
        Scale = m / travel;
    } else {
        // A scroller area no longer than the bar is thick: no room to travel.
        setScrollength(std::max<std::int64_t>(0, ar));
        Scale = 1;
    }
    if (m != mMaximum || (!AutoHide() && m > 0)) setVisible(true);
    if (m < 1) setVisible(false);
    // Stored last, because the comparison above needs the previous maximum to notice a change.
    mMaximum = m;
}

void ZarvoScrollerClass::AdjustBounds() {
    if (!Parent || !Parent->scrollBounds()) return;
    if (Parent->UseNativeScrollers()) {
        // With native scrollers the drawn bar gets a maximum of 0, which also makes MouseDown and
        // MouseMove decline the pointer.
        setMaximum(0);
        Hide(true);
        return;
    }
    const DoubleRect& sb = *Parent->scrollBounds();
    const fw::Rect area = Parent->mScrollerBounds;
    if (vertical) {
        if (onLeft) {
            setLeft(static_cast<double>(area.Left + 1));
        } else {
            setLeft(static_cast<double>(area.Right() - Width() - BorderWidth()));
        }
        // setMaximum has to come before setTop, as it updates Scale. The content's top is the
        // negated scroll offset: content 1100 high in a canvas of 400 gives a maximum of 700, and
        // at Scale 2 a top of -350 puts the knob 175 below the area's top.
        setMaximum(ZarvoGeometry::MaxD(0, sb.height() - static_cast<double>(Parent->Height())));
        setTop(static_cast<double>(area.Top) - sb.top() / Scale);
        // The old rectangle is overwritten only while nobody else holds it; otherwise a clone is
        // made, so another holder's values stay as they were. It is then stretched to the track
        // that doRefresh repaints.
        if (TrackBounds && TrackBounds.use_count() == 1)
            *TrackBounds = *Bounds;
        else
            TrackBounds = Bounds->Clone();
        TrackBounds->setTop(static_cast<double>(area.Top));
        TrackBounds->setHeight(static_cast<double>(area.Height));
        if (HasCounterpart) TrackBounds->setHeight(TrackBounds->height() - static_cast<double>(Size() - 2));
    } else {
        setTop(static_cast<double>(area.Bottom() - Height()));
        // One point less than the overflow, so content a single point wider than the canvas gets
        // no horizontal bar.
        setMaximum(ZarvoGeometry::MaxD(0, sb.width() - static_cast<double>(Parent->Width()) - 1));
        setLeft(static_cast<double>(area.Left) - sb.left() / Scale);
        if (TrackBounds && TrackBounds.use_count() == 1)
            *TrackBounds = *Bounds;
        else
            TrackBounds = Bounds->Clone();
        TrackBounds->setLeft(static_cast<double>(area.Left));
        TrackBounds->setWidth(static_cast<double>(area.Width));
    }
    if (Value() > TravelLimit()) setValue(TravelLimit());
    if (Maximum() == 0) {
        Hide(true);
    } else {
        Show(false);
    }
}

// Takes knob travel, not a content offset, and limits it to 0 through TravelLimit(). At Scale 2 a
// value of 175 moves the content's top to -350. Without a canvas or scroll bounds the number is
// kept and nothing moves.
void ZarvoScrollerClass::setValue(double x) {
    const double v = std::clamp(x, 0.0, ZarvoGeometry::MaxD(0, TravelLimit()));
    mValue = v;
    if (!Parent || !Parent->scrollBounds()) return;
    const fw::Rect area = Parent->mScrollerBounds;
    ZarvoGeometry::DoubleRectRef r = Parent->scrollBounds()->Clone();
    if (vertical) {
        r->setTop(-v * Scale);
        setTop(static_cast<double>(area.Top) + v);
    } else {
        r->setLeft(-v * Scale);
        setLeft(static_cast<double>(area.Left) + v);
    }
    // Writing back only a changed rectangle keeps the zoom point when the bar is set to where it
    // already is.
    if (r->Operator_Compare(Parent->scrollBounds()) != 0) {
        Parent->setScrollBounds(r);
        Parent->setZoomPoint(std::nullopt);
    }
}

// ===================================================================
// Drawing
// ===================================================================

void ZarvoScrollerClass::DrawInto(fw::Graphics& g, std::int64_t, std::int64_t) {
    if (!Parent) return;
    // A shown bar at opacity 80 is drawn with alpha 0.64, rising to 0.8 while dragged.
    double alpha = static_cast<double>(Opacity()) / 100.0 * (Dragging ? 1.0 : 0.8);
    alpha = std::min(alpha, 1.0);
    if (!(alpha > 0)) return;
    const double H = static_cast<double>(Parent->Height());
    const double W = static_cast<double>(Parent->Width());

    // The knob, clipped to the view and never shorter than 20 points; the
    // arithmetic is kept from the view's bottom edge upwards, as a drawing
    // context measures it, so the clipping rounds the same way.
    double x = 0, yUp = 0, width = 0, height = 0;
    if (vertical) {
        x = Left();
        width = static_cast<double>(Width());
        // b is the gap below the knob, negative once the knob passes the bottom edge. For a view
        // 400 high and a knob of 50 at top 390, b is -40, yUp becomes 0 and 10 points remain; the
        // minimum lifts that to 20, drawn from 380.
        const double b = static_cast<double>(Trunc(H - (Top() + static_cast<double>(Height()))));
        yUp = std::max(0.0, std::min(b, H - kMinimumDrawnKnob));
        height = std::min({static_cast<double>(Height()), static_cast<double>(Trunc(H - yUp)),
                           static_cast<double>(Height()) + (b < 0 ? b : 0.0)});
        height = std::max(height, static_cast<double>(kMinimumDrawnKnob));
    } else {
        yUp = H - (Top() + static_cast<double>(Height()));
        height = static_cast<double>(Height());
        const double x0 = std::max(0.0, static_cast<double>(Trunc(Left())));
        const double w = static_cast<double>(Width());
        // The first term trims what sticks out on the left, the second what sticks out on the
        // right. If the minimum then widens the knob, x moves back so that it still ends inside
        // the view.
        width = std::min(static_cast<double>(Trunc(w - (x0 - Left()))),
                         static_cast<double>(Trunc(w - (Left() + w - W))));
        width = std::max(width, static_cast<double>(kMinimumDrawnKnob));
        x = std::min(x0, static_cast<double>(Trunc(W - width)));
    }
    const double y = H - yUp - height;  // back to the canvas's top-down coordinates

    const bool antiAlias = g.AntiAlias();
    const fw::Color fore = g.ForeColor();
    g.SetAntiAlias(true);
    // The colour takes transparency, not opacity: an alpha of 0.64 rounds to 163 and gives 92.
    const int transparency = 255 - static_cast<int>(std::lround(alpha * 255));
    const fw::Color fill = FillColor();
    g.SetForeColor(fw::Color::RGB(fill.Red(), fill.Green(), fill.Blue(), transparency));
    g.FillPill(x, y, width, height);
    if (HasBorder()) {
        const fw::Color border = BorderColor();
        g.SetForeColor(fw::Color::RGB(border.Red(), border.Green(), border.Blue(), transparency));
        g.StrokePill(x, y, width, height, static_cast<double>(BorderWidth()) / 2);
    }
    g.SetForeColor(fore);
    g.SetAntiAlias(antiAlias);
}

void ZarvoScrollerClass::doRefresh() {
    if (!Parent || !TrackBounds || Parent->UseNativeScrollers() || !Refresh) return;
    const double bw = static_cast<double>(BorderWidth());
    const double scale = Parent->LinuxScale;
    // The whole track is repainted, not just the knob, because the knob's former place needs
    // clearing too. The margin takes in the border: with a border width of 1 the area starts 2
    // points before the track.
    const DoubleRect area(TrackBounds->left() - bw - 1, TrackBounds->top() - bw - 1,
                          scale * TrackBounds->width() + 2 * bw + 6, scale * TrackBounds->height() + 2 * bw + 6,
                          0);
    ZarvoRaise(Refresh, area);
}

// ===================================================================
// Visibility and fading
// ===================================================================

void ZarvoScrollerClass::setVisible(bool v) {
    if (!Parent || !OrientationEnabled()) return;
    // Forgetting the last step's time makes the next fade begin with a normal step instead of one
    // stretched by the idle time.
    LastMS = -1;
    // A bar that does not auto-hide and has something to scroll goes straight to full opacity,
    // whatever v asks, and no fade is started.
    if (Maximum() > 0 && !AutoHide() && Opacity() < kFullOpacity) {
        setOpacity(kFullOpacity);
        doRefresh();
        return;
    }
    if (v && Maximum() == 0) return;
    if (!VisibleTimer) return;
    mVisible = v;
    // A full bar lingers 250 ms before fading; the first step of AnimateVisible sets the period
    // back to 10.
    if (!v && Opacity() == kFullOpacity) VisibleTimer->setPeriod(250);
    VisibleTimer->setMode(2);
}

void ZarvoScrollerClass::Show(bool immediately) {
    if (Maximum() == 0 || mVisible) return;
    if (!OrientationEnabled()) return;
    // Set before the call to setVisible, which can return without setting it.
    mVisible = true;
    if (immediately) {
        if (Opacity() < kFullOpacity) {
            mOpacity = kFullOpacity;
            doRefresh();
            if (VisibleTimer) VisibleTimer->setMode(0);
            LastMS = -1;
        }
    } else {
        setVisible(true);
    }
}

void ZarvoScrollerClass::Hide(bool immediately) {
    // A timer mode above 0 means a fade is pending or running, and a gradual hide leaves it to
    // finish.
    if (!immediately && VisibleTimer && VisibleTimer->Mode() > 0) return;
    if (Dragging) return;
    if (Parent && !AutoHide() && Maximum() > 0) {
        setOpacity(kFullOpacity);
    } else if (!immediately) {
        setVisible(false);
    } else {
        setOpacity(0);
    }
}

void ZarvoScrollerClass::AnimateVisible(TimerKRM* timer) {
    if (Maximum() > 0 && Parent && !Parent->AutoHideScrollers() && Opacity() < kFullOpacity) {
        setOpacity(kFullOpacity);
        if (timer) timer->setMode(0);
        doRefresh();
        return;
    }
    if (timer) {
        timer->setPeriod(10);
        const double now = fw::Microseconds();
        if (LastMS <= 0) {
            multiplier = 1;
        } else {
            // Scales the step to real time, so a late timer does not slow the fade: 20 ms since
            // the last step at a period of 10 gives 2, hence 20 points of opacity. On time, going
            // from 0 to 80 takes eight steps.
            multiplier = ((now - LastMS) / 1'000'000.0) / (timer->Period() / 1000.0);
        }
        LastMS = now;
    } else {
        multiplier = 1;
    }
    const std::int64_t before = Opacity();
    if (mVisible) {
        if (Opacity() >= kFullOpacity) {
            if (timer) timer->setMode(0);
            setOpacity(kFullOpacity);
            LastMS = -1;
        } else {
            setOpacity(Trunc(static_cast<double>(Opacity()) + 10 * multiplier));
        }
    } else {
        if (Opacity() <= 0) {
            if (timer) timer->setMode(0);
            setOpacity(0);
            LastMS = -1;
        } else {
            setOpacity(Trunc(static_cast<double>(Opacity()) - 10 * multiplier));
        }
    }
    // A step that finds the bar where it was going (a fade asked for once
    // the bar was there already, as the window's first layout asks) changes
    // nothing on the screen: the view is not drawn again for it.
    if (Opacity() != before) doRefresh();
}

// ===================================================================
// Mouse
// ===================================================================

bool ZarvoScrollerClass::MouseDown(std::int64_t x, std::int64_t y) {
    if (Maximum() < 1) return false;
    const fw::Rect area = Parent->mScrollerBounds;
    const double scale = Parent->LinuxScale;
    const double bw = static_cast<double>(BorderWidth());
    const double px = static_cast<double>(x);
    const double py = static_cast<double>(y);
    bool taken = false;
    // Only the position across the bar is tested here, so the track before and after the knob
    // counts too. With Left() 285, a border of 1, a width of 10 and scale 1, x from 283 to 295 is
    // taken.
    const bool inBand = vertical ? (px > Left() - 2 * bw - 1 && px <= Left() + static_cast<double>(Width()) * scale)
                                 : (py >= Top() - 2 * bw - 1 && py <= Top() + static_cast<double>(Height()) * scale);
    if (inBand) {
        const bool onKnob = vertical ? (Top() <= py && py <= Top() + static_cast<double>(Height()))
                                     : (Left() <= px && px <= Left() + static_cast<double>(Width()));
        if (onKnob) {
            Parent->Invalidate();
            taken = true;
        } else if (PageScroll) {
            if (vertical) {
                if (py < Top()) {
                    Parent->PageUp();
                } else {
                    Parent->PageDown();
                }
            } else {
                if (px < Left()) {
                    Parent->PageLeft();
                } else {
                    Parent->PageRight();
                }
            }
            // Paging uses up the press: MouseDrag does nothing while ignoreDrag is set, and
            // Dragging keeps Hide from removing the bar.
            ignoreDrag = true;
            Dragging = true;
            Parent->Invalidate();
            return true;
        } else {
            // Jump: the knob centres on the pointer.
            if (vertical) {
                // A knob of 50 pressed at 200 from the area's top gets the value 175 and spans 175
                // to 225.
                MouseDownY = Height() / 2;
                setValue(std::clamp(static_cast<double>(y - MouseDownY - area.Top), 0.0,
                                    ZarvoGeometry::MaxD(0, TravelLimit())));
            } else {
                MouseDownx = Width() / 2;
                setValue(std::clamp(static_cast<double>(x - MouseDownx - area.Left), 0.0,
                                    ZarvoGeometry::MaxD(0, TravelLimit())));
            }
            Parent->Invalidate();
            taken = true;
        }
    }
    // Measured again after a jump, since clamping may have kept the knob off centre. A press at 10
    // with a knob of 50 leaves the knob at 0, so the grab offset is 10, not 25, and the first drag
    // step does not shift it.
    MouseDownY = Trunc(py - Top());
    MouseDownx = Trunc(px - Left());
    Dragging = taken;
    if (taken) Show(true);
    ignoreDrag = false;
    Parent->Invalidate();
    return taken;
}

void ZarvoScrollerClass::MouseDrag(std::int64_t x, std::int64_t y) {
    if (ignoreDrag) return;
    const fw::Rect area = Parent->mScrollerBounds;
    // Subtracting the grab offset keeps the same spot of the knob under the pointer; the result is
    // knob travel, as setValue expects.
    double c = vertical ? static_cast<double>(y - MouseDownY - area.Top)
                        : static_cast<double>(x - MouseDownx - area.Left);
    c = ZarvoGeometry::MaxD(c, 0);
    c = ZarvoGeometry::MinD(c, TravelLimit());
    if (c != Value()) setValue(c);
    Show(false);
    Parent->Invalidate();
}

bool ZarvoScrollerClass::MouseMove(std::int64_t x, std::int64_t y) {
    if (Maximum() < 1) return false;
    ignoreDrag = false;
    Dragging = false;
    const bool wasShown = mVisible;
    const bool inBand = vertical ? (static_cast<double>(x) > Left() && Maximum() > 0)
                                 : (static_cast<double>(y) > Top() && Maximum() > 0);
    if (AutoHide() && inBand != wasShown) {
        if (!inBand) setVisible(false);
        if (mVisible && Opacity() == kFullOpacity) {
            if (VisibleTimer) VisibleTimer->setMode(0);
            doRefresh();
            return inBand;
        }
        if (inBand) {
            Show(true);
            // The cursor found on entry is kept so that it can be restored when the pointer leaves
            // the band.
            TempCursor = Parent->MouseCursor();
            Parent->setMouseCursor(fw::MouseCursor::Standard);
        } else {
            Parent->setMouseCursor(TempCursor);
        }
        doRefresh();
    }
    return inBand;
}
