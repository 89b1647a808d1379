// Wheel and touchpad scrolling, the animated scrolls (to a rectangle, by a
// page, towards a wheel target, back into bounds), zoom with its elastic
// limits and snap-back, and the touchpad gestures of the scrolling canvas.
//
// Time comes from fw::Microseconds(); durations are kept in seconds. The
// animations have no timers of their own: each is a flag (ScrollToTimer,
// ScrollToMouseTimer, ZoomTimer, ZoomSnapBackTimer) whose step the refresh
// tick runs while it is on; steps measure progress on the clock, so a slow
// tick does not stretch them, and the last step lands on the target.
#include "canvas/ZarvoScrollingCanvas.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "canvas/ZarvoScrollerClass.h"
#include "platform/core/Scheduler.h"
#include "support/TimerKRM.h"
#include "support/ZarvoGeometry.h"

using ZarvoGeometry::DoubleRect;
using ZarvoGeometry::DoubleRectRef;
using ZarvoGeometry::MaxD;
using ZarvoGeometry::MinD;

namespace {

// Bound as a reference to the shared function, so every truncation in this file goes through the
// one in ZarvoGeometry.
constexpr auto& Trunc = ZarvoGeometry::TruncToInteger;

// The nearest whole number, halves away from zero.
double Round(double v) { return std::round(v); }

// Sizes and points are whole numbers while the content rectangle holds doubles; converting first
// also keeps a quotient from being cut, so D(5) / D(2) is 2.5 and not 2.
double D(std::int64_t v) { return static_cast<double>(v); }

// Microseconds, so a duration kept in seconds is multiplied by 1000000 before it is compared with
// a difference of two of these.
double Now() { return fw::Microseconds(); }

// v held between a and b: the larger of v and a, then the smaller of that and b.
double Hold(double v, double a, double b) { return MinD(MaxD(v, a), b); }

}  // namespace

// ===================================================================
// The wheel
// ===================================================================

bool ZarvoScrollingCanvas::Event_MouseWheel(std::int64_t x, std::int64_t y, std::int64_t deltaX,
                                            std::int64_t deltaY) {
    // With full-size content the top 22 units of the view are left alone: the event is refused
    // before any state changes or any handler runs.
    if (HasFullSizeContentView && y <= 22) return false;
    // An event without movement is consumed here, so the wheel handlers are not raised for it.
    if (deltaX == 0 && deltaY == 0) return true;
    // With native scroll bars the widget hands every scroll event to
    // SwipeGesture, which lets the native bars scroll by it; the framework's
    // copy of the same event is only consumed here.
    if (UseNativeScrollers()) return true;
    // Points per wheel unit: 3 to 15, by how many views' worth of content
    // there are (3 while the view has no size yet).
    double sx = 3, sy = 3;
    // The layer size is the unzoomed one, so the speed does not change with the zoom. In a view
    // 500 wide, a layer of 4000 gives 8 points per unit, one of 1000 is raised from 2 to 3, and
    // one of 20000 is cut from 40 to 15.
    if (Width() > 0) sx = MinD(15, MaxD(3, D(ScrollingLayerWidth()) / D(Width())));
    if (Height() > 0) sy = MinD(15, MaxD(3, D(ScrollingLayerHeight()) / D(Height())));
    // Both phases are 0, which makes DoScrollWheel treat this as a plain wheel and animate it.
    return DoScrollWheel(D(x), D(y), D(deltaX) * sx, D(deltaY) * sy, 0, 0);
}

// The common entry for wheel and touchpad. Handlers are asked first, then a plain wheel (both
// phases 0) moves an animation target, while a gesture moves the content rectangle directly. A
// positive delta raises the scroll position, so it moves the content left or up. True means
// consumed; false comes back solely with native scroll bars, after both handlers declined.
bool ZarvoScrollingCanvas::DoScrollWheel(double x, double y, double deltaX, double deltaY, std::int64_t phase,
                                         std::int64_t momentumPhase) {
    DuringScroll += 1;
    LastMouseWheelTime = Now();

    // The overlay handler is asked before the scrolling layer's and gets view coordinates; a true
    // answer from either ends the scroll before the content moves.
    if (ZarvoRaise(MouseWheelOverlayLayer, false, Trunc(x), Trunc(y), Trunc(deltaX), Trunc(deltaY))) return true;
    // This handler gets content coordinates: with the content's left at -100 and lZoom 2, a
    // pointer at 300 in the view is at 200 in the content.
    if (ZarvoRaise(MouseWheelScrollingLayer, false, (x - mbounds->left()) / lZoom, (y - mbounds->top()) / lZoom,
                   deltaX, deltaY)) {
        return true;
    }
    // From here on a zero delta means an axis that must not move, because it has no bar or because
    // its content fits the scroller area. The handlers above have already seen the full deltas.
    if (!ScrollBarHorizontal) deltaX = 0;
    if (!ScrollBarVertical) deltaY = 0;
    if (D(mScrollerBounds.Width) >= mbounds->width()) deltaX = 0;
    if (D(mScrollerBounds.Height) >= mbounds->height()) deltaY = 0;
    // False lets SwipeGesture report the event as not taken, so the native bars can scroll by it.
    if (UseNativeScrollers()) return false;

    if (phase + momentumPhase <= 0) {
        // ---- a plain wheel: move the animation target ----
        isTrackPadScroll = false;
        deltaX = RoundFromZero(deltaX);
        deltaY = RoundFromZero(deltaY);
        std::int64_t tx = 0, ty = 0;
        // Without a running target the new one counts from where the content stands; with one it
        // counts from that target, so quick notches add up. From position 100, two notches of 48
        // aim at 148 and then 196, even if the content has only reached 120 by then.
        if (!mScrollMouseToPoint) {
            tx = Trunc(-mbounds->left() + deltaX);
            ty = Trunc(-mbounds->top() + deltaY);
        } else {
            tx = mScrollMouseToPoint->X + Trunc(deltaX);
            ty = mScrollMouseToPoint->Y + Trunc(deltaY);
        }
        const double w = D(Width()), h = D(Height());
        if (ScrollPast) {
            // Up to a sixth of the view past either end; the snap-back
            // brings the content back once the animation ends.
            tx = Trunc(MaxD(D(tx), -w / 6));
            // For a view of 600 and content of 2400, the target may lie between -100 and 1900,
            // where 1800 is the true end.
            tx = Trunc(MinD(D(tx), (mbounds->width() - w) + w / 6));
            ty = Trunc(MaxD(D(ty), -h / 6));
            ty = Trunc(MinD(D(ty), (mbounds->height() - h) + h / 6));
        } else {
            // Without scrolling past the ends the target stays within the
            // content, so that turning the wheel back moves at once.
            tx = Trunc(MaxD(0, MinD(D(tx), mbounds->width() - w)));
            // The lower limit is applied last, so content smaller than the view, whose upper limit
            // is negative, gets the target 0.
            ty = Trunc(MaxD(0, MinD(D(ty), mbounds->height() - h)));
        }
        // Each notch restarts the clock, and the setter below takes the present position as the
        // new start, so the movement eases out afresh from there towards the accumulated target.
        ScrollToMouseStartTime = Now();
        setScrollMouseTargetPoint(fw::Point(tx, ty));
        setScrollToMouseTimer(true);

        if (ScrollV->Maximum() > 0) ScrollV->Show(true);
        if (AutoHideScrollers()) ScrollH->Hide(false);
        if (ScrollH->Maximum() > 0) ScrollH->Show(true);
        if (AutoHideScrollers()) ScrollV->Hide(false);

        // The first step runs at once instead of waiting for the next refresh tick. The start time
        // and target must be set by now, as the step reads both.
        ScrollToMouseTimerRun(nullptr);
        Invalidate();
        return true;
    }

    // ---- a touchpad gesture or its momentum ----
    const DoubleRect old = *mbounds;
    // Compares with a copy of the values taken before the gesture was applied, since the steps
    // below change the rectangle in place; Scrolled is raised only when the position differs.
    auto moved = [&] { return old.left() != mbounds->left() || old.top() != mbounds->top(); };
    auto showBarsAtOnce = [&] {
        if (ScrollH->Maximum() > 0) ScrollH->Show(true);
        if (ScrollV->Maximum() > 0) ScrollV->Show(true);
    };
    // Writing a position back to itself is not idle: it passes through the setter and its limits,
    // which writing to the rectangle directly goes around.
    auto applyLimits = [&] {
        if (!ScrollPast) {
            setScrollPositionX(ScrollPositionX());
            setScrollPositionY(ScrollPositionY());
        }
        if (DisableHorizontalBounce()) setScrollPositionX(ScrollPositionX());
        if (DisableVerticalBounce()) setScrollPositionY(ScrollPositionY());
    };
    // Both bars learn whether the other has a range before either lays itself out, so neither
    // works from an outdated flag.
    auto layBars = [&] {
        if (UseNativeScrollers() || !ScrollH || !ScrollV) return;
        ScrollH->HasCounterpart = ScrollV->Maximum() > 0;
        ScrollV->HasCounterpart = ScrollH->Maximum() > 0;
        ScrollV->AdjustBounds();
        ScrollH->AdjustBounds();
    };
    auto letBarsFade = [&] {
        ScrollH->Hide(false);
        ScrollV->Hide(false);
    };

    showBarsAtOnce();
    isTrackPadScroll = true;

    if (phase == 32) {
        // Fingers rest on the pad: stop the wheel animation where it is.
        setScrollToMouseTimer(false);
        // With the target gone, the next wheel notch counts from where the content was stopped and
        // not from where it was heading.
        setScrollMouseTargetPoint(std::nullopt);
        ScrollToMouseStartPoint.reset();
        ScrollToViewStartTIme = 0;
        return true;
    }

    const double w = D(Width()), h = D(Height());

    if (phase == 4) {
        // ---- direct scrolling, with a rubber band past the ends ----
        const std::int64_t inBounds = ViewIsInBounds();
        // Bit 2 means past an end vertically, bit 1 horizontally. The factor fy / 20 weakens
        // movement further outwards; movement back towards the content keeps the full 20 / 20.
        if ((inBounds & 2) != 0 && WrapAroundMode != 2) {
            double fy = 20;
            if (mbounds->top() > 0 && deltaY < 0) {
                // The further out, the stiffer: with the top at 5 and a delta of -5 the overshoot
                // is 10, so the factor is 10 / 20 and the delta becomes -2.5. From 19 points on
                // the factor stays at 1 / 20, so it does not reach zero or turn negative.
                fy = 20 - Hold(mbounds->top() - deltaY, 0, 19);
            } else if (mbounds->bottom() < h && deltaY > 0) {
                fy = 20 - Hold((h - mbounds->bottom()) + deltaY, 0, 19);
            }
            deltaY = deltaY * fy / 20;
        } else {
            CheckWrapVert();
        }
        if ((inBounds & 1) != 0 && WrapAroundMode != 1) {
            double fx = 20;
            if (mbounds->left() > 0 && deltaX < 0) {
                // Truncated, so the sideways resistance changes in whole twentieths: an overshoot
                // of 3.5 gives 16 and not 16.5.
                fx = D(Trunc(20 - Hold(mbounds->left() - deltaX, 0, 19)));
            } else if (mbounds->right() < w && deltaX > 0) {
                fx = D(Trunc(20 - Hold((w - mbounds->right()) + deltaX, 0, 19)));
            }
            deltaX = deltaX * fx / 20;
        } else {
            CheckWrapHoriz();
        }
        // The fingers now place the content, so the wheel animation must stop, or its next step
        // would pull the content away from them.
        setScrollToMouseTimer(false);
        ScrollToMouseStartPoint.reset();
        // Written to the rectangle itself so that the content can stand past its ends; applyLimits
        // below takes that back where scrolling past or bouncing is turned off.
        if (mbounds->width() > w) mbounds->setLeft(Round(mbounds->left() - deltaX));
        if (mbounds->height() > h) mbounds->setTop(Round(mbounds->top() - deltaY));
        applyLimits();
        layBars();
        if (ScrollH->Maximum() > 0) ScrollH->Show(false);
        if (ScrollV->Maximum() > 0) ScrollV->Show(false);
        Invalidate();
        if (moved()) ZarvoRaise(Scrolled);
        return true;
    }

    // ---- momentum and the end of the gesture ----
    if (momentumPhase == 1) {
        // ScrollToViewBounds sets both flags, for instance when the fingers lift. Unless they are
        // cleared here, the momentum steps would not carry the content on, but merely ease it back
        // where it stands past an end.
        PreventMomentumScrollx = false;
        PreventMomentumScrolly = false;
        setScrollToMouseTimer(false);
        ScrollToMouseStartPoint.reset();
    }
    // This merely sets up the snap-back for content past an end; the refresh tick moves it
    // afterwards. With no momentum phase in the same event, the call then leaves at the test for a
    // momentum step below.
    if (phase == 8) {
        ScrollToViewBounds();
        letBarsFade();
    }
    if (momentumPhase == 8) {
        ScrollToViewBounds();
        letBarsFade();
        if (moved()) ZarvoRaise(Scrolled);
        return true;
    }
    if (momentumPhase != 4) {
        if (moved()) ZarvoRaise(Scrolled);
        return true;
    }

    // ---- one momentum step ----
    const bool outV = mbounds->top() > 0 || mbounds->bottom() < h;
    const bool outH = mbounds->left() > 0 || mbounds->right() < w;
    showBarsAtOnce();
    // A running scroll to a rectangle keeps control of the position; momentum arriving meanwhile
    // is consumed without effect.
    if (mScrollToRect) return true;
    const double ax = std::abs(deltaX), ay = std::abs(deltaY);
    // Momentum that is more than twice as strong vertically as sideways (10 against 4, say) and
    // finds the content past a vertical end is swallowed, and the snap-back takes over.
    if (ay / 2 > ax && outV && WrapAroundMode != 2) {
        // Started once per overshoot: every call restarts the snap-back clock, so calling it for
        // each momentum event would hold the animation near its beginning.
        if (!PreventMomentumScrolly) ScrollToViewBounds();
        PreventMomentumScrolly = true;
        if (moved()) ZarvoRaise(Scrolled);
        Invalidate();
        return true;
    }
    // With notable sideways movement the step goes on, but the vertical axis may then just ease
    // back and not be carried further out.
    if (ax > ay / 2 && outV) PreventMomentumScrolly = true;
    // The same rule for sideways momentum, on an axis that does not wrap around.
    if (ax / 2 > ay && outH && WrapAroundMode != 1) {
        if (!PreventMomentumScrollx) ScrollToViewBounds();
        PreventMomentumScrollx = true;
        return true;
    }
    if (ay > ax / 2 && outH) PreventMomentumScrollx = true;

    // From here the momentum places the content itself, so a wheel or snap-back animation still
    // under way is dropped.
    setScrollToMouseTimer(false);
    setScrollMouseTargetPoint(std::nullopt);

    if (mbounds->width() > w) {
        if (WrapAroundMode == 1) {
            CheckWrapHoriz();
            // A wrapping axis has no ends to hold it, so the delta is applied without limits.
            mbounds->setLeft(mbounds->left() - deltaX);
        } else if (!PreventMomentumScrollx) {
            // Momentum carries the content up to a sixth of the view past its
            // start, and until its end reaches 83 % of the view.
            mbounds->setLeft(std::floor(Hold(mbounds->left() - deltaX, w * 0.83 - mbounds->width(), w / 6)));
        } else if (mbounds->left() > 0) {
            // Prevented momentum closes an eighth of the gap per step, 20 going to 17. Rounding up
            // makes each step at least one point, so the edge is reached instead of being
            // approached for ever.
            mbounds->setLeft(mbounds->left() - std::ceil(mbounds->left() / 8));
        } else if (mbounds->right() < w) {
            mbounds->setLeft(mbounds->left() + std::ceil((w - mbounds->right()) / 8));
        }
    }
    if (mbounds->height() > h) {
        if (WrapAroundMode == 2) {
            CheckWrapVert();
            mbounds->setTop(mbounds->top() - deltaY);
        } else if (!PreventMomentumScrolly) {
            // With a view of 600 and content of 2400 the top stays between about -1902 and 100; at
            // -1902 the content's bottom is at 498, which is 83 % of the view.
            mbounds->setTop(std::floor(Hold(mbounds->top() - deltaY, h * 0.83 - mbounds->height(), h / 6)));
        } else if (mbounds->top() > 0) {
            mbounds->setTop(mbounds->top() - std::ceil(mbounds->top() / 8));
        } else if (mbounds->bottom() < h) {
            mbounds->setTop(mbounds->top() + std::ceil((h - mbounds->bottom()) / 8));
        }
    }
    applyLimits();
    showBarsAtOnce();
    layBars();
    Invalidate();
    if (moved()) ZarvoRaise(Scrolled);
    return true;
}

// Progress from 0 to 1 that starts fast and slows down: at half the time it is already 0.75. The
// duration must not be 0 where the result is used; the animation steps use it only while the
// elapsed time is below the duration.
double ZarvoScrollingCanvas::Calculate_EaseOut(double t, double d) {
    const double u = t / d;
    return -1 * (u * (u - 2));
}

// Slow at both ends, with two quartic halves that meet at 0.5: a quarter of the time gives
// 0.03125, three quarters give 0.96875.
double ZarvoScrollingCanvas::Calculate_EaseInOut(double t, double d) {
    const double u = t / (d / 2);
    if (u < 1) return 0.5 * u * u * u * u;
    const double v = u - 2;
    return -0.5 * (v * v * v * v - 2);
}

// ===================================================================
// The wheel target and the snap-back
// ===================================================================

std::optional<fw::Point> ZarvoScrollingCanvas::ScrollMouseTargetPoint() const {
    // Hands out a copy, so a caller cannot shift the target of a running animation through it.
    if (!mScrollMouseToPoint) return std::nullopt;
    return *mScrollMouseToPoint;
}

// Setting a target also records the present position as the start and turns the animation on. It
// does not set a start time: the caller sets the wheel clock or the snap-back clock first. An
// empty value drops the target and leaves the flag as it is.
void ZarvoScrollingCanvas::setScrollMouseTargetPoint(const std::optional<fw::Point>& p) {
    if (!p) {
        mScrollMouseToPoint.reset();
        return;
    }
    fw::Point target = *p;
    const double w = D(Width()), h = D(Height());
    // An axis that must not bounce gets its target held within the content, even where the caller
    // allowed a sixth of the view past the ends.
    if (DisableHorizontalBounce() && w < mbounds->width()) {
        target.X = Trunc(MaxD(0, MinD(mbounds->width() - w, D(target.X))));
    }
    if (DisableVerticalBounce() && h < mbounds->height()) {
        target.Y = Trunc(MaxD(0, MinD(mbounds->height() - h, D(target.Y))));
    }
    mScrollMouseToPoint = std::make_shared<fw::Point>(target);
    // A scroll position is the negated corner of the content: a left of -120 is position 120.
    // Start and target both use this form.
    ScrollToMouseStartPoint = std::make_shared<fw::Point>(Trunc(-mbounds->left()), Trunc(-mbounds->top()));
    setScrollToMouseTimer(true);
}

// One step of both the wheel animation and the snap-back, which share target, start point and
// flag. It works out the position for the time passed, places the content, and then tells the bars
// and the owner of a running drag. Without a target it turns its own flag off.
void ZarvoScrollingCanvas::ScrollToMouseTimerRun(TimerKRM*) {
    fw::Point pos(Trunc(-mbounds->left()), Trunc(-mbounds->top()));
    if (!mScrollMouseToPoint) {
        setScrollToMouseTimer(false);
        return;
    }
    const fw::Point target = *mScrollMouseToPoint;
    const double w = D(Width()), h = D(Height());

    if (!UseNativeScrollers()) {
        if (ScrollV->Maximum() > 0 && ScrollV->Opacity() == 0) ScrollV->Show(true);
        if (ScrollH->Maximum() > 0 && ScrollH->Opacity() == 0) ScrollH->Show(true);
    }
    double e = 0, d = 0;
    // The clock is chosen anew on each step by where the content stands: anything but 0 means it
    // is past an end, and then the snap-back's start time and duration count instead of the
    // wheel's.
    if (ViewIsInBounds() != 0) {
        e = Now() - ScrollToViewStartTIme;
        d = SnapBackDuration * 1000000;
    } else {
        e = Now() - ScrollToMouseStartTime;
        d = ScrollwheelDuration * 1000000;
    }

    bool changed = false;
    // A negative elapsed time, as after the clock was set back, also counts as finished; otherwise
    // the animation would wait for the clock to catch up.
    if (e >= d || e < 0) {
        ScrollToViewStartTIme = 0;
        // An axis whose content fits the view keeps its place, whatever the target says.
        if (w < mbounds->width()) pos.X = target.X;
        if (h < mbounds->height()) pos.Y = target.Y;
        mbounds->setLeft(D(-pos.X));
        mbounds->setTop(D(-pos.Y));
        if (UseNativeScrollers() || !ScrollPast) {
            setScrollPositionX(D(pos.X));
            setScrollPositionY(D(pos.Y));
        }
        setScrollToMouseTimer(false);
        setScrollMouseTargetPoint(std::nullopt);
        // This must come after the flag and the target are cleared, since it sets both again when
        // the content ended past an edge; clearing them afterwards would cancel the snap-back. It
        // waits while fingers touch, and is left out after a touchpad scroll.
        if (!mtouching && ViewIsInBounds() > 0 && !isTrackPadScroll) ScrollToViewBounds();
    } else {
        const double p = Calculate_EaseOut(e, d);
        // Without a recorded start, the movement is measured from the present position. From 100
        // to 196, half the time gives 100 + 96 * 0.75 = 172.
        const fw::Point start = ScrollToMouseStartPoint ? *ScrollToMouseStartPoint : pos;
        const double x = D(start.X) + D(target.X - start.X) * p;
        const double y = D(start.Y) + D(target.Y - start.Y) * p;
        if (w < mbounds->width() && Round(x) != D(pos.X)) pos.X = Trunc(Round(x));
        if (h < mbounds->height() && Round(y) != D(pos.Y)) pos.Y = Trunc(Round(y));
        // Compared before the rectangle is written below; afterwards the two would be equal and
        // Scrolled would not be raised.
        changed = mbounds->left() != D(-pos.X) || mbounds->top() != D(-pos.Y);
        if (UseNativeScrollers()) {
            setScrollPositionX(x);
            setScrollPositionY(y);
        } else {
            // Set on the rectangle itself, so the content may stand past its edges.
            mbounds->setLeft(D(-pos.X));
            mbounds->setTop(D(-pos.Y));
        }
    }

    if (!ScrollPast || UseNativeScrollers()) {
        setScrollPositionX(ScrollPositionX());
        setScrollPositionY(ScrollPositionY());
    }
    if (!UseNativeScrollers() && ScrollH && ScrollV) {
        ScrollH->HasCounterpart = ScrollV->Maximum() > 0;
        ScrollV->HasCounterpart = ScrollH->Maximum() > 0;
        ScrollV->AdjustBounds();
        ScrollH->AdjustBounds();
    }
    // The content moved under a running drag: tell its owner where the
    // pointer now lies.
    if (MouseDownOverlay) {
        ZarvoRaise(MouseDragOverlayLayer, RelativeMouseX(), RelativeMouseY());
    } else if (MouseDownScrolling) {
        // The pointer is turned into content units with the position just set, so a still pointer
        // reports a new content point as the content moves beneath it.
        ZarvoRaise(MouseDragScrollingLayer, D(RelativeMouseX()) / lZoom - mbounds->left() / lZoom,
                   D(RelativeMouseY()) / lZoom - mbounds->top() / lZoom);
    } else if (MouseDownRegular) {
        ZarvoRaise(MouseDrag, RelativeMouseX(), RelativeMouseY());
    }
    Invalidate();
    if (changed) ZarvoRaise(Scrolled);
}

// Finds the nearest position within the content and, if that is not the present one, lets
// ScrollToMouseTimerRun animate to it. Wrapping axes and those whose content fits are left alone.
void ZarvoScrollingCanvas::ScrollToViewBounds() {
    ScrollToViewStartTIme = Now();
    const fw::Point start(Trunc(-mbounds->left()), Trunc(-mbounds->top()));
    ScrollToMouseStartPoint = std::make_shared<fw::Point>(start);
    fw::Point q = start;
    const double hSpace = HScrollerIsVisible() ? D(ScrollbarSpace()) : 0;
    const double vSpace = VScrollerIsVisible() ? D(ScrollbarSpace()) : 0;
    if (D(Width()) < mbounds->width() && WrapAroundMode != 1) {
        if (q.X < 0) q.X = 0;
        // A visible bar's room is added to the end, so the last part of the content can be
        // scrolled clear of it. Vertically, content of 1000 in an area ending at 600 has its end
        // at 400, or at 415 with a horizontal bar taking 15.
        const double end = mbounds->width() - D(mScrollerBounds.Right()) + vSpace;
        if (end < D(q.X)) q.X = Trunc(end);
    }
    if (D(Height()) < mbounds->height() && WrapAroundMode != 2) {
        if (q.Y < 0) q.Y = 0;
        const double end = mbounds->height() - D(mScrollerBounds.Bottom()) + hSpace;
        if (end < D(q.Y)) q.Y = Trunc(end);
    }
    // Content already within its ends sets no new target, so a wheel target that is still running
    // stays in force.
    if (q != start) setScrollMouseTargetPoint(q);
    // Set even when nothing has to move back: later momentum steps may then ease the content home
    // but not carry it, until a new momentum begins.
    PreventMomentumScrollx = true;
    PreventMomentumScrolly = true;
}

// Answers 0 when the content covers the view on both axes; otherwise the sum of 1 for past an end
// horizontally and 2 for vertically. Content that fits the view, or an axis that wraps, counts as
// within.
std::int64_t ZarvoScrollingCanvas::ViewIsInBounds() {
    std::int64_t result = 3;
    const double w = D(Width()), h = D(Height());
    const DoubleRect& b = *mbounds;
    // Rounding up forgives a gap of less than one point at the far end: a right edge of 599.2
    // covers a view of 600.
    const bool inH = w >= b.width() || (std::ceil(b.left()) <= 0 && std::ceil(b.right()) >= w);
    if (inH || WrapAroundMode == 1) result -= 1;
    const bool inV = h >= b.height() || (std::ceil(b.top()) <= 0 && std::ceil(b.top()) + std::ceil(b.height()) >= h);
    if (inV || WrapAroundMode == 2) result -= 2;
    return result;
}

// ===================================================================
// Scrolling to a rectangle, and paging
// ===================================================================

std::optional<fw::Rect> ZarvoScrollingCanvas::ScrollTargetRect() const {
    if (!mScrollToRect) return std::nullopt;
    return fw::Rect(Trunc(mScrollToRect->left()), Trunc(mScrollToRect->top()), Trunc(mScrollToRect->width()),
                    Trunc(mScrollToRect->height()));
}

// As its last step places the content (an axis whose content fits the view
// stays where it is).
std::optional<fw::Point> ZarvoScrollingCanvas::ScrollTargetPosition() const {
    if (!mScrollToRect) return std::nullopt;
    const double zoom = lZoom;
    const fw::Rect& sb = mScrollerBounds;
    // This has to match the arithmetic of the last step in ScrollToTimerRun, including its
    // rounding. With the scroller area at 0, a target left of 300 at zoom 2 is position 600.
    const double x = mbounds->width() > D(Width()) ? -Round(D(sb.Left) - mScrollToRect->left() * zoom) : ScrollPositionX();
    const double y = mbounds->height() > D(Height()) ? -Round(D(sb.Top) - mScrollToRect->top() * zoom) : ScrollPositionY();
    return fw::Point(Trunc(x), Trunc(y));
}

// The target is the rectangle, in content units, that is to be visible. Callers set the start
// time, duration and start rectangle beforehand, as the first step runs right here. An empty value
// merely forgets the target.
void ZarvoScrollingCanvas::setScrollTargetRect(const std::optional<fw::Rect>& r) {
    if (!r) {
        mScrollToRect.reset();
        return;
    }
    mScrollToRect = std::make_shared<DoubleRect>(*r);
    setScrollToTimer(true);
    ScrollToTimerRun(nullptr);
    // The first step may already have finished and turned the flag off. Turned on again, it costs
    // one more step, which finds no target and turns it off for good.
    setScrollToTimer(true);
}

// Scrolls by as little as needed to show the wanted rectangle, given in content units. It works
// out which part of the content should be visible and hands that to setScrollTargetRect, which
// starts the animation.
void ZarvoScrollingCanvas::ScrollToRect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                                        double duration) {
    if (mScrollToRect) {
        // A running scroll completes at once at its target.
        ScrollToStartTime = -1;
        ScrollToTimerRun(nullptr);
    }
    // -1 stands for the canvas's usual duration. A duration of 0 makes the first step the last
    // one, so the content jumps.
    ScrollToDurationTemp = duration == -1 ? ScrollToDuration : duration;
    ScrollToStartTime = Now();

    const double zoom = lZoom;
    const fw::Rect& sb = mScrollerBounds;
    const double hSpace = HScrollerIsVisible() ? D(ScrollbarSpace()) : 0;
    const double vSpace = VScrollerIsVisible() ? D(ScrollbarSpace()) : 0;

    // The visible rectangle in content units (the bars' room taken off
    // after the division, unscaled).
    const fw::Rect s(Trunc(0 - mbounds->left() / zoom + D(sb.Left) / zoom),
                     Trunc(0 - mbounds->top() / zoom + D(sb.Top) / zoom), Trunc(D(sb.Width) / zoom - vSpace),
                     Trunc(D(sb.Height) / zoom - hSpace));
    // Start and target are both kept in content units, so each step can interpolate between them
    // and scale afterwards. At zoom 2, a content left of -400 and an area 600 wide at 0 give a
    // start at 200 and a width of 300, less the bar's room.
    ScrollToStartRect = std::make_shared<DoubleRect>(s);
    fw::Rect t = s;

    const fw::Rect want(x, y, w, h);
    // A rectangle already in full view moves nothing. If a running scroll was completed above, its
    // flag is still on, and the next step turns it off for want of a target.
    if (s.Contains(want)) return;

    // Where the target may lie: a sixth of its size past each end of the content.
    const fw::Rect allowed(Trunc(D(sb.Left) / zoom - D(w) / 6), Trunc(D(sb.Top) / zoom - D(h) / 6),
                           Trunc(D(ScrollingLayerWidth()) - D(sb.Left) / zoom + D(w) / 3 - vSpace),
                           Trunc(D(ScrollingLayerHeight()) - D(sb.Top) / zoom + D(h) / 3 - hSpace));
    fw::Rect c = want;
    {
        const std::int64_t l = std::max(allowed.Left, want.Left), tp = std::max(allowed.Top, want.Top);
        const std::int64_t r = std::min(allowed.Right(), want.Right()), b = std::min(allowed.Bottom(), want.Bottom());
        // A rectangle wholly outside that area is aimed at as it is; the
        // limits below keep the target inside the content.
        if (r > l && b > tp) c = fw::Rect(l, tp, r - l, b - tp);
    }

    if (c.Left < t.Left) {
        t.Left = c.Left;
    } else if (t.Right() < c.Right()) {
        // Lines up the right edges, but not beyond the wanted left edge. With 0 to 300 visible,
        // 400 to 500 moves the view to 200; for 400 to 900, too wide to fit, the smaller value 400
        // wins and shows its beginning.
        t.Left = Trunc(MaxD(0, MinD(D(c.Left), D(c.Left + c.Width - t.Width))));
    }
    if (c.Top < t.Top) {
        t.Top = c.Top;
    } else if (t.Bottom() < c.Bottom()) {
        t.Top = Trunc(MaxD(0, MinD(D(c.Top), D(c.Top + c.Height - t.Height))));
    }

    if (D(t.Top) < D(sb.Top) / zoom) t.Top = Trunc(D(sb.Top) / zoom);
    if (D(t.Left) < D(sb.Left) / zoom) t.Left = Trunc(D(sb.Left) / zoom);
    // The far end is checked after the near one, so it has the last word when both limits apply.
    if (ScrollingLayerHeight() < t.Bottom()) t.Top = ScrollingLayerHeight() - t.Height;
    if (ScrollingLayerWidth() < t.Right()) t.Left = ScrollingLayerWidth() - t.Width;

    setScrollTargetRect(t);
}

// One step of the scroll to a rectangle: it interpolates between the start and target rectangles
// in content units, scales to view units and places the content. The last step computes the place
// from the target alone, so no rounding from earlier steps is left over.
void ZarvoScrollingCanvas::ScrollToTimerRun(TimerKRM*) {
    Scrolling = false;
    const double d = ScrollToDurationTemp * 1000000;
    const double p = Calculate_EaseOut(Now() - ScrollToStartTime, d);
    // Worked on as a copy, so the new place can be compared with the present one and, with native
    // bars, be passed on to them.
    DoubleRectRef n = mbounds->Clone();

    if (ScrollV->Maximum() > 0) ScrollV->Show(true);
    if (ScrollH->Maximum() > 0) ScrollH->Show(true);
    ScrollH->Hide(false);
    ScrollV->Hide(false);

    if (!mScrollToRect) {
        // This is also how a flag that was left on without a target gets cleared.
        setScrollToTimer(false);
        return;
    }
    // A copy, because the last step clears the stored target.
    const DoubleRect t = *mScrollToRect;
    const double zoom = lZoom;
    const fw::Rect& sb = mScrollerBounds;
    const double e = Now() - ScrollToStartTime;

    bool changed = false;
    if (e >= d || e < 0) {
        if (mbounds->width() > D(Width())) n->setLeft(Round(D(sb.Left) - t.left() * zoom));
        if (mbounds->height() > D(Height())) n->setTop(Round(D(sb.Top) - t.top() * zoom));
        mbounds = n;
        if (!ScrollPast) {
            setScrollPositionX(ScrollPositionX());
            setScrollPositionY(ScrollPositionY());
        }
        // A start time of -1 comes from ScrollToRect, which completes the old scroll before
        // starting another; the flag then stays on for the new one.
        if (ScrollToStartTime > -1) setScrollToTimer(false);
        setScrollTargetRect(std::nullopt);
        Invalidate();
        changed = true;
    } else {
        const DoubleRect s = ScrollToStartRect ? *ScrollToStartRect : t;
        // With the start at 0, the target at 200, progress 0.75 and zoom 2, this gives 150 * 2 =
        // 300, less the scroller area's own offset.
        const double x = ((t.left() - s.left()) * p + s.left()) * zoom - D(sb.Left);
        const double y = ((t.top() - s.top()) * p + s.top()) * zoom - D(sb.Top);
        if (mbounds->width() > D(Width()) && n->left() != Round(-x)) n->setLeft(Round(-x));
        if (mbounds->height() > D(Height()) && n->top() != Round(-y)) n->setTop(Round(-y));
        changed = n->left() != mbounds->left() || n->top() != mbounds->top();
        Scrolling = true;
        if (!UseNativeScrollers()) {
            setScrollPositionX(x);
            setScrollPositionY(y);
        }
        if (!ScrollPast) {
            setScrollPositionX(ScrollPositionX());
            setScrollPositionY(ScrollPositionY());
        }
    }

    if (UseNativeScrollers()) {
        // Native bars own the position, so they are told where to scroll, while drawn bars just
        // lay themselves out again.
        NativeScrollPoint(-n->left(), -n->top());
    } else if (ScrollH && ScrollV) {
        ScrollH->HasCounterpart = ScrollV->Maximum() > 0;
        ScrollV->HasCounterpart = ScrollH->Maximum() > 0;
        ScrollV->AdjustBounds();
        ScrollH->AdjustBounds();
    }
    fw::Canvas::Invalidate(true);
    if (changed) ZarvoRaise(Scrolled);
}

namespace {

enum class PageDirection { Up, Down, Left, Right };

// Scrolls one page: the visible rectangle in content units moved by one
// scroller area (no bar room taken off), animated over 0.5 s.
void Page(ZarvoScrollingCanvas& c, const ZarvoGeometry::DoubleRect& bounds, const fw::Rect& sb, double zoom,
                 PageDirection dir) {
    std::int64_t left = Trunc(0 - bounds.left() / zoom + D(sb.Left) / zoom);
    std::int64_t top = Trunc(0 - bounds.top() / zoom + D(sb.Top) / zoom);
    const std::int64_t width = Trunc(D(sb.Width) / zoom);
    std::int64_t height = Trunc(D(sb.Height) / zoom);
    switch (dir) {
    // With an area 600 high at zoom 2 and the top at 200, a page is 300 units, so the next one
    // starts at 500. No limit is needed here; ScrollToRect keeps the target within the content.
    case PageDirection::Down: top = Trunc(D(sb.Height) / zoom + D(top)); break;
    case PageDirection::Up: top = Trunc(D(top) - D(sb.Height) / zoom); break;
    case PageDirection::Right:
        left = Trunc(D(sb.Width) / zoom + D(left));
        // The rectangle starts at the visible top, and at half the height it ends within the view,
        // so ScrollToRect finds no reason to move vertically.
        height = Trunc(D(height) / 2);
        break;
    case PageDirection::Left:
        left = Trunc(D(left) - D(sb.Width) / zoom);
        height = Trunc(D(height) / 2);
        break;
    }
    // The page was measured before ScrollToRect completes any scroll still running, so it counts
    // from where the content stood at the call, not from the old target.
    c.ScrollToRect(left, top, width, height, 0.5);
}

}  // namespace

void ZarvoScrollingCanvas::PageUp() { Page(*this, *mbounds, mScrollerBounds, lZoom, PageDirection::Up); }
void ZarvoScrollingCanvas::PageDown() { Page(*this, *mbounds, mScrollerBounds, lZoom, PageDirection::Down); }
void ZarvoScrollingCanvas::PageLeft() { Page(*this, *mbounds, mScrollerBounds, lZoom, PageDirection::Left); }
void ZarvoScrollingCanvas::PageRight() { Page(*this, *mbounds, mScrollerBounds, lZoom, PageDirection::Right); }

void ZarvoScrollingCanvas::setPageScroll(bool v) {
    mPageScroll = v;
    // Each bar keeps its own copy of the setting, so it is passed on to whichever bars exist.
    if (ScrollH) ScrollH->PageScroll = v;
    if (ScrollV) ScrollV->PageScroll = v;
}

// ===================================================================
// Animation flags
// ===================================================================

void ZarvoScrollingCanvas::setZoomTimer(bool v) {
    // Turning a flag on asks for a frame so that the step gets to run; turning it off needs none.
    // The three setters below work the same way.
    mZoomTimer = v;
    if (v) Invalidate();
}

void ZarvoScrollingCanvas::setZoomSnapBackTimer(bool v) {
    mZoomSnapBackTimer = v;
    if (v) Invalidate();
}

void ZarvoScrollingCanvas::setScrollToTimer(bool v) {
    mScrollToTimer = v;
    if (v) Invalidate();
}

void ZarvoScrollingCanvas::setScrollToMouseTimer(bool v) {
    mScrollToMouseTimer = v;
    if (v) Invalidate();
}

// ===================================================================
// Zoom
// ===================================================================

void ZarvoScrollingCanvas::setZoom(double x) {
    // NewZoom is the request not yet applied, and is -1 once zoomTimerRun has used it; this test
    // therefore skips repeating a pending request, not the current zoom.
    if (x == NewZoom) return;
    // Negative values end here, minus infinity included. NaN fails this comparison and is caught
    // by the next test.
    if (x < 0.001) {
        NewZoom = 0.001;
    } else if (std::isnan(x) || std::isinf(x)) {
        NewZoom = 1;
    } else {
        NewZoom = x;
    }
    // A limit of 0 or less is no limit. While fingers touch, the limits are not applied here, so a
    // pinch can pull past them into the elastic range of zoomTimerRun.
    if (MinZoom > 0 && !mtouching && x < MinZoom) NewZoom = MinZoom;
    if (MaxZoom > 0 && !mtouching && x > MaxZoom) NewZoom = MaxZoom;
    zoomTimerRun(nullptr);
}

fw::Point ZarvoScrollingCanvas::ZoomPoint() {
    // Until a point is chosen, the centre of the view serves, in content units: a view of 600 with
    // the content's left at -400 and zoom 2 gives (300 + 400) / 2 = 350. Once made, it is kept and
    // does not follow later scrolling.
    if (!mZoomPoint) {
        mZoomPoint = std::make_shared<ZarvoGeometry::DoublePoint>((D(Width()) / 2 - mbounds->left()) / mZoom,
                                                                  (D(Height()) / 2 - mbounds->top()) / mZoom);
    }
    return mZoomPoint->Operator_Convert();
}

void ZarvoScrollingCanvas::setZoomPoint(const std::optional<fw::Point>& p) {
    if (!p) {
        mZoomPoint = std::make_shared<ZarvoGeometry::DoublePoint>((D(Width()) / 2 - mbounds->left()) / mZoom,
                                                                  (D(Height()) / 2 - mbounds->top()) / mZoom);
    } else {
        mZoomPoint = std::make_shared<ZarvoGeometry::DoublePoint>(D(p->X), D(p->Y));
    }
    // Records where in the view the chosen content point lies now; zoomTimerRun keeps it there. It
    // uses the present zoom and position, so it must run before the zoom changes.
    ZoomMousePoint = ZarvoGeometry::DoublePoint(mbounds->left() + mZoomPoint->x * mZoom,
                                                mbounds->top() + mZoomPoint->y * mZoom)
                         .Operator_Convert();
    ZoomMousePointSet = true;
}

namespace {

// Whether a canvas in `mode` at `zoom` paints straight from its events.
bool PaintsDirect(std::int64_t mode, double zoom) {
    // Modes 2 and 3 change over at a zoom of 1, which itself counts for mode 2. zoomTimerRun
    // compares the answer before and after a change to see whether the way of painting switched.
    return mode == 1 || (mode == 2 && zoom >= 1) || (mode == 3 && zoom < 1);
}

bool BeyondLimits(double zoom, double minZoom, double maxZoom) {
    return (minZoom > 0 && zoom < minZoom) || (maxZoom > 0 && zoom > maxZoom);
}

}  // namespace

// Applies the zoom waiting in NewZoom: it resizes the content, keeps the zoom point in place,
// updates bars and handlers, and starts the snap-back if a limit was passed. Called by setZoom
// directly and as an animation step.
void ZarvoScrollingCanvas::zoomTimerRun(TimerKRM* t) {
    const bool wasDirect = PaintsDirect(mrenderMode, lZoom);
    setZoomTimer(false);
    if (t) t->setMode(0);
    if (NewZoom == -1) return;
    // Kept to three decimals, so 1.2346 becomes 1.235, and a request that rounds to the present
    // zoom ends here without any relayout.
    const double z = MaxD(0.001, Round(NewZoom * 1000) / 1000);
    if (z == mZoom) return;
    mZoom = z;
    NewZoom = -1;
    // The elastic range: 80 % of the lower limit, 130 % of the upper one.
    if (MinZoom > 0) mZoom = MaxD(0.8 * MinZoom, mZoom);
    if (MaxZoom > 0) mZoom = MinD(mZoom, 1.3 * MaxZoom);

    if (mbounds && mScrollingLayerSize) {
        DoubleRectRef r = mbounds->Clone();
        r->setWidth(D(ScrollingLayerWidth()) * mZoom * LinuxScale);
        r->setHeight(D(ScrollingLayerHeight()) * mZoom * LinuxScale);
        // Called for its side effect: it creates mZoomPoint if there is none, and the lines below
        // dereference it.
        ZoomPoint();
        if (ZoomMousePointSet) {
            // Keep the zoom point under its view point, the view covered.
            const double x = mZoomPoint->x, y = mZoomPoint->y;
            const double px = D(ZoomMousePoint.X), py = D(ZoomMousePoint.Y);
            if (r->width() > D(Width())) {
                // With LinuxScale 1, a layer of 1000 in a view of 600 zoomed to 2 around content
                // point 350 at view point 300 gets the left 300 - 700 = -400. It is held between
                // -1400 and 0, so no gap opens at either side.
                r->setLeft(MaxD(MinD(0, px - x * mZoom), -(r->width() - D(Width()))));
            }
            if (r->height() >= D(Height())) {
                r->setTop(MaxD(MinD(0, py - y * mZoom), -(r->height() - D(Height()))));
            }
        }
        AdjustBounds(nullptr);
        // lZoom and the rectangle change together, before ZoomChanged is raised, so that handlers
        // converting coordinates find a matching pair.
        lZoom = mZoom * LinuxScale;
        mbounds = r;
        if (wasDirect != PaintsDirect(mrenderMode, lZoom) && isOpen) fw::Canvas::Refresh(true);
        if (UseNativeScrollers()) {
            if (!NativeDocumentViewExists()) return;
            NativeSetDocumentSize(r->width() * NSScrollingRatioX, r->height() * NSScrollingRatioY);
            NativeScrollPoint(-(r->left() * NSScrollingRatioX), -(r->top() * NSScrollingRatioY));
        }
        ZarvoRaise(ZoomChanged);
        AdjustBounds(nullptr);
        fw::Canvas::Invalidate(true);
    }
    PostResizeTimer->setMode(1);
    if (BeyondLimits(mZoom, MinZoom, MaxZoom)) setZoomSnapBackTimer(true);
}

void ZarvoScrollingCanvas::ZoomSnapBackTimerRun(TimerKRM*) {
    NewZoom = mZoom;
    if (MinZoom > 0 && !mtouching && Zoom() < MinZoom) {
        NewZoom = Zoom() + MaxD(0.01, (MinZoom - Zoom()) * 0.5);
    } else if (MaxZoom > 0 && !mtouching && Zoom() > MaxZoom) {
        NewZoom = Zoom() - MaxD(0.01, (Zoom() - MaxZoom) * 0.5);
    } else {
        setZoomSnapBackTimer(false);
        return;
    }
    // Zooms back around the centre of the view, wherever the pinch was, and must be set afresh for
    // each step, as the zoom and position have changed since the last.
    setZoomPoint(std::nullopt);
    setZoomTimer(true);
}

void ZarvoScrollingCanvas::ReRenderZoom(TimerKRM&) {
    // The painting keeps the scaled copy of the content picture; it is made
    // afresh at the current zoom by the next frame.
    ReleaseScrollingImageScaled();
    zooming = false;
    Invalidate();
}

// ===================================================================
// Touchpad gestures
// ===================================================================

ZarvoScrollingCanvas::WheelInput ZarvoScrollingCanvas::WheelFromQt(double x, double y, const QPoint& pixelDelta,
                                                                   const QPoint& angleDelta, Qt::ScrollPhase phase) {
    WheelInput e;
    e.x = x;
    e.y = y;
    // Pixel deltas are preferred where the device gives them. Otherwise the angle is counted in
    // notches of 120, so a fine wheel reporting 30 counts as a quarter notch.
    if (!pixelDelta.isNull()) {
        e.hasPreciseScrollingDeltas = true;
        e.scrollingDeltaX = pixelDelta.x();
        e.scrollingDeltaY = pixelDelta.y();
    } else {
        e.scrollingDeltaX = angleDelta.x() / 120.0;
        e.scrollingDeltaY = angleDelta.y() / 120.0;
    }
    // Finger movement and momentum are reported in different fields, and DoScrollWheel treats them
    // differently. An event without a phase sets neither and is handled as a plain wheel.
    switch (phase) {
    case Qt::ScrollBegin: e.phase = 1; break;
    case Qt::ScrollUpdate: e.phase = 4; break;
    case Qt::ScrollEnd: e.phase = 8; break;
    case Qt::ScrollMomentum: e.momentumPhase = 4; break;
    case Qt::NoScrollPhase: break;
    }
    return e;
}

double ZarvoScrollingCanvas::WheelLineHeight() const { return 16; }

double ZarvoScrollingCanvas::WheelNotchPoints() const {
    // At least one line per notch, so a desktop setting of 0 still scrolls; 3 lines of 16 give 48
    // points.
    return static_cast<double>(std::max(1, QApplication::wheelScrollLines())) * MaxD(1, WheelLineHeight());
}

bool ZarvoScrollingCanvas::SwipeGesture(const WheelInput& e) {
    // A notch counts the desktop's lines; pixels count as themselves.
    const double perUnit = e.hasPreciseScrollingDeltas ? 1 : WheelNotchPoints();
    const double mx = perUnit, my = perUnit;
    if (e.type != 22) return !mUseNativeScrollers;
    // Zoomed out, the deltas shrink with the content; never enlarged.
    const double dx = -(e.scrollingDeltaX * MinD(1, Zoom()) * mx);
    const double dy = -(e.scrollingDeltaY * MinD(1, Zoom()) * my);
    const bool taken = DoScrollWheel(e.x, e.y, dx, dy, e.phase, e.momentumPhase);
    // Drawn scroll bars: the event never goes on to native scrolling.
    return taken || !mUseNativeScrollers;
}

void ZarvoScrollingCanvas::ZoomGesture(const MagnifyInput& e) {
    if (e.type != 30) return;
    // Must come before the zoom is set: it lifts the limits in setZoom for the length of the
    // gesture. TouchEnded puts them back.
    settouching(true);
    DoMagnify64(e.magnification, CGPoint64{e.x, e.y});
}

void ZarvoScrollingCanvas::RotateGesture(const RotateInput& e) {
    if (e.type != 18) return;
    // The y is turned to count from the bottom, as DoRotate64 expects; that method turns it back
    // before raising Rotate.
    DoRotate64(e.rotation, CGPoint64{e.x, D(Height()) - e.y});
}

void ZarvoScrollingCanvas::TouchBegan(const TouchInput& e) {
    if (e.type == 29 && e.touchCount == 2) settouching(true);
}

void ZarvoScrollingCanvas::TouchEnded(const TouchInput&) {
    // Touching has to end first, since the snap-back step just turns itself off while fingers
    // touch. If the zoom is within its limits, the first step ends the snap-back.
    settouching(false);
    setZoomSnapBackTimer(true);
}

void ZarvoScrollingCanvas::DoMagnify64(double magnification, const CGPoint64& location) {
    // Equal limits mean a fixed zoom, so the gesture is dropped before the handler is asked.
    if (MaxZoom > 0 && MaxZoom == MinZoom) return;
    const double cx = (location.x - mbounds->left()) / Zoom();
    const double cy = (location.y - mbounds->top()) / Zoom();
    if (ZarvoRaise(Magnify, false, magnification, cx, cy)) return;
    // Sets the zoom point and its place in the view together, so the content under the fingers
    // stays under them.
    mZoomPoint = std::make_shared<ZarvoGeometry::DoublePoint>((location.x - mbounds->left()) / Zoom(),
                                                              (location.y - mbounds->top()) / Zoom());
    ZoomMousePoint = fw::Point(Trunc(location.x), Trunc(location.y));
    ZoomMousePointSet = true;
    // A magnification of 0.1 enlarges by 1.1. The floor of 0.3 keeps a strong pinch, at -1 or
    // below, from giving a zero or negative zoom.
    const double f = MaxD(0.3, 1 + magnification);
    // A request still waiting is multiplied further, so that successive gesture events build on
    // each other; with none waiting (-1) the present zoom is the base.
    const double z = NewZoom > 0 ? f * NewZoom : Zoom() * f;
    if (mtouching) {
        setZoom(z);
    } else if (MinZoom > -1 && MinZoom > z && magnification < 0) {
        setZoom(MinZoom);
    } else if (MaxZoom > -1 && z > MaxZoom && magnification > 0) {
        setZoom(MaxZoom);
    } else {
        setZoom(z);
    }
}

void ZarvoScrollingCanvas::DoRotate64(double rotation, const CGPoint64& location) {
    ZarvoRaise(Rotate, rotation, (location.x - mbounds->left()) / lZoom,
               ((D(Height()) - location.y) - mbounds->top()) / lZoom);
}
