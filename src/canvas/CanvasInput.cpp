// Input routing of the scrolling canvas: presses, the drag poll and its
// release, hovers, the contextual menu, drag-and-drop hovers and drops, and
// keys, handed to the owner at up to three levels (plain, overlay layer,
// scrolling layer); and edge scrolling while dragging beyond the view.
#include "canvas/ZarvoScrollingCanvas.h"

#include <cmath>

#include "canvas/ZarvoScrollerClass.h"
#include "platform/core/Errors.h"
#include "platform/core/Scheduler.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/Menu.h"
#include "platform/widgets/Window.h"
#include "support/TimerKRM.h"
#include "support/ZarvoGeometry.h"

namespace {

constexpr auto& Trunc = ZarvoGeometry::TruncToInteger;

// A press or hover this close under the top of a window whose content runs
// under its title bar belongs to the title bar.
constexpr std::int64_t kTitleBarHeight = 22;

// Point containment of the scroller area: left and top edges inside, right
// and bottom edges outside.
bool AreaContains(const fw::Rect& r, std::int64_t x, std::int64_t y) {
    // With Left 0 and a width of 100, x = 99 is inside and x = 100 is not.
    return x >= r.Left && x < r.Right() && y >= r.Top && y < r.Bottom();
}

// Turns a missing bar into an exception. Callers that can do without a bar test the pointer
// themselves.
ZarvoScrollerClass& Bar(const std::unique_ptr<ZarvoScrollerClass>& bar) {
    if (!bar) throw fw::NilObjectException("The canvas has no scroll bar.");
    return *bar;
}

}  // namespace

// Time of the last edge-scroll step in microseconds, shared by all canvases; 0 means none has run
// yet.
double ZarvoScrollingCanvas::EdgeScrollLastRun = 0;

// ===================================================================
// Helpers
// ===================================================================

ZarvoGeometry::DoublePoint ZarvoScrollingCanvas::ContentPoint(std::int64_t x, std::int64_t y,
                                                               bool wrapAdjusted) const {
    // The view position less the content's origin, divided by the zoom: with the content's left at
    // -200 and a zoom of 2, x = 100 gives (100 + 200) / 2 = 150.
    double cx = (static_cast<double>(x) - mbounds->left()) / lZoom;
    double cy = (static_cast<double>(y) - mbounds->top()) / lZoom;
    // Before the start of a wrapping layer, the point moves to the layer's far end: in mode 1 with
    // a width of 1000, -30 becomes 970. The size is added once, and only on the axis the mode
    // names.
    if (wrapAdjusted && mScrollingLayerSize) {
        if (WrapAroundMode == 1 && cx < 0) {
            cx += static_cast<double>(mScrollingLayerSize->Width);
        } else if (WrapAroundMode == 2 && cy < 0) {
            cy += static_cast<double>(mScrollingLayerSize->Height);
        }
    }
    return {cx, cy};
}

// Reads the buttons as they are now, not as they were when an event was queued.
bool ZarvoScrollingCanvas::IsContextualClick() const {
    return (fw::Pointer::Buttons() & Qt::RightButton) != 0;
}

// Switching the flag on also asks for a repaint; switching it off does not.
void ZarvoScrollingCanvas::setDragScrollTimer(bool v) {
    mDragScrollTimer = v;
    if (v) Invalidate();
}

// ===================================================================
// Presses, drags and releases
// ===================================================================

bool ZarvoScrollingCanvas::Event_MouseDown(std::int64_t x, std::int64_t y) {
    // Claimed without telling any level and without starting the drag poll, so no drag or release
    // follows.
    if (HasFullSizeContentView && y <= kTitleBarHeight) return true;
    if (DoMouseDown(x, y)) return true;
    // A press that no level took is still claimed, unless it is a contextual click, which is left
    // unclaimed.
    return !IsContextualClick();
}

bool ZarvoScrollingCanvas::DoMouseDown(std::int64_t x, std::int64_t y) {
    // Cleared first, so that at most one level holds the press. The flags later decide who gets
    // the drags and the release.
    MouseDownRegular = false;
    MouseDownOverlay = false;
    MouseDownScrolling = false;

    const auto window = TrueWindowOrNil();
    if (!window || window->Focus().get() != this) SetFocus();

    // The starting point for the drag poll, which reports a drag only once the pointer differs
    // from it.
    LastX = RelativeMouseX();
    LastY = RelativeMouseY();

    // The built-in bars come before the levels, the horizontal one first. A press on a bar leaves
    // all three flags false; its drags are routed by the bar's own Dragging state.
    if (BuiltInScrollers && AreaContains(mScrollerBounds, x, y) && !UseNativeScrollers()) {
        if (Bar(ScrollH).MouseDown(x, y) || Bar(ScrollV).MouseDown(x, y)) {
            dragTimer->setMode(2);
            return true;
        }
    }

    if (ZarvoRaise(MouseDown, false, x, y)) {
        MouseDownRegular = true;
        dragTimer->setMode(2);
        return true;
    }
    // A contextual click is offered to the plain level only; the overlay and scrolling layers do
    // not see it as a press.
    if (IsContextualClick()) return false;

    if (ZarvoRaise(MouseDownOverlayLayer, false, LastX, LastY)) {
        MouseDownOverlay = true;
        dragTimer->setMode(2);
        return true;
    }

    // Wrap-adjusted, so a press on the repeated part of a wrapping layer arrives as a point within
    // the layer.
    const ZarvoGeometry::DoublePoint c = ContentPoint(x, y, true);
    if (!ZarvoRaise(MouseDownScrollingLayer, false, c.x, c.y)) return false;
    MouseDownScrolling = true;
    dragTimer->setMode(2);
    return true;
}

// True from a press that was taken until the poll reports its release; false too while there is no
// timer.
bool ZarvoScrollingCanvas::TrackingPointer() const { return dragTimer && dragTimer->Mode() != 0; }

// Drags and the release come from the drag poll, not from these.
void ZarvoScrollingCanvas::Event_MouseDrag(std::int64_t, std::int64_t) {}
void ZarvoScrollingCanvas::Event_MouseUp(std::int64_t, std::int64_t) {}

// Polls the pointer while a press is held. With the button down it passes on changes of position
// only; the first run that finds the button up ends the poll and raises the release.
void ZarvoScrollingCanvas::dragTimerRun(TimerKRM&) {
    const std::int64_t x = PointerX();
    const std::int64_t y = PointerY();
    if (PointerButtonDown()) {
        if (x != LastX || y != LastY) {
            LastX = x;
            LastY = y;
            doMouseDrag(x, y);
        }
        return;
    }

    // Stopped before the release is raised, so the canvas no longer counts as tracking while the
    // handler runs and the release is not reported twice.
    dragTimer->setMode(0);
    if (MouseDownOverlay) {
        ZarvoRaise(MouseUpOverlayLayer, x, y);
    } else if (MouseDownRegular) {
        ZarvoRaise(MouseUp, x, y);
    } else if (MouseDownScrolling) {
        const ZarvoGeometry::DoublePoint c = ContentPoint(x, y, false);
        ZarvoRaise(MouseUpScrollingLayer, c.x, c.y);
    }
    // Hovers are held back during a press, so the bars learn here where the pointer ended up.
    if (ScrollH) ScrollH->MouseMove(x, y);
    if (ScrollV) ScrollV->MouseMove(x, y);
    MouseDownOverlay = false;
    MouseDownScrolling = false;
}

void ZarvoScrollingCanvas::doMouseDrag(std::int64_t x, std::int64_t y) {
    // A bar being dragged takes the movement for itself: no edge scrolling and no drag event for
    // the levels. With built-in scrollers both bars must exist, or Bar throws.
    if (BuiltInScrollers) {
        if (Bar(ScrollH).Dragging) {
            ScrollH->MouseDrag(x, y);
            return;
        }
        if (Bar(ScrollV).Dragging) {
            ScrollV->MouseDrag(x, y);
            return;
        }
    }
    // Runs before the drag event, so the edge-scroll state is up to date when the handler is
    // called.
    CheckEdgeScroll();
    if (MouseDownOverlay) {
        ZarvoRaise(MouseDragOverlayLayer, x, y);
    } else if (MouseDownRegular) {
        ZarvoRaise(MouseDrag, x, y);
    } else {
        const ZarvoGeometry::DoublePoint c = ContentPoint(x, y, true);
        ZarvoRaise(MouseDragScrollingLayer, c.x, c.y);
    }
}

// ===================================================================
// Hovers, entering and leaving
// ===================================================================

void ZarvoScrollingCanvas::Event_MouseMove(std::int64_t x, std::int64_t y) {
    if (HasFullSizeContentView && y <= kTitleBarHeight) return;
    if (PointerButtonDown()) return;
    // The button may be up already while the poll has yet to report the release; hovers wait so
    // that they do not come before it.
    if (TrackingPointer()) return;
    // Repeats of the same position are dropped, so the levels hear of a hover only when the
    // pointer has moved.
    if (x == lastmx && y == lastmy) return;
    lastmx = x;
    lastmy = y;

    // A bar that takes the hover is shown, and none of the levels hears of the movement.
    if (BuiltInScrollers && AreaContains(mScrollerBounds, x, y) && !UseNativeScrollers()) {
        if (ScrollH && ScrollH->MouseMove(x, y)) {
            ScrollH->Show(false);
            return;
        }
        if (ScrollV && ScrollV->MouseMove(x, y)) {
            ScrollV->Show(false);
            return;
        }
    }

    // The plain level's answer is not used: the overlay is told in any case, and only its true
    // keeps the hover from the scrolling layer.
    ZarvoRaise(MouseMove, x, y);
    if (ZarvoRaise(MouseMoveOverlayLayer, false, x, y)) return;
    const ZarvoGeometry::DoublePoint c = ContentPoint(x, y, true);
    ZarvoRaise(MouseMoveScrollingLayer, false, c.x, c.y);
}

void ZarvoScrollingCanvas::Event_MouseEnter() { ZarvoRaise(MouseEnter); }

void ZarvoScrollingCanvas::Event_MouseExit() {
    // With the button held, a bar may still be in a drag that has left the view, so its state is
    // left alone. Otherwise a point outside the view ends the hover on both bars.
    if (!PointerButtonDown()) {
        Bar(ScrollH).MouseMove(-1, -1);
        Bar(ScrollV).MouseMove(-1, -1);
    }
    ZarvoRaise(MouseExit);
}

// ===================================================================
// Contextual menu
// ===================================================================

bool ZarvoScrollingCanvas::Event_ConstructContextualMenu(const std::shared_ptr<fw::MenuItem>& base, std::int64_t x,
                                                         std::int64_t y) {
    bool built = false;
    // The levels are asked in turn and the first to build a menu wins. Its flag is remembered, so
    // that the chosen item goes back to the same level.
    if (ZarvoRaise(ConstructContextualMenu, false, base, x, y)) {
        MouseDownRegularCMM = true;
        MouseDownOverlayCMM = false;
        MouseDownScrollingCMM = false;
        built = true;
    } else if (ZarvoRaise(ConstructContextualMenuOverlayLayer, false, base, x, y)) {
        MouseDownOverlayCMM = true;
        MouseDownRegularCMM = false;
        MouseDownScrollingCMM = false;
        built = true;
    } else {
        // Whole content units here, with the fraction cut off: x = 105 at a zoom of 2 and a left
        // of -200 gives 52.5 + 100 = 152.5, passed as 152.
        const double ix = static_cast<double>(
            Trunc(static_cast<double>(x) / lZoom - mbounds->left() / lZoom));
        const double iy = static_cast<double>(
            Trunc(static_cast<double>(y) / lZoom - mbounds->top() / lZoom));
        if (ZarvoRaise(ConstructContextualMenuScrollingLayer, false, base, ix, iy)) {
            MouseDownScrollingCMM = true;
            MouseDownRegularCMM = false;
            MouseDownOverlayCMM = false;
            built = true;
        }
    }
    if (built) {
        // Kept so that a later request that builds nothing can empty this menu.
        OldCMBase = base;
        return true;
    }
    // No level built a menu: the items of the last one are removed, always at index 0 as the rest
    // move up.
    if (OldCMBase) {
        while (OldCMBase->Count() > 0) OldCMBase->Remove(0);
    }
    // With no flag set, Event_ContextualMenuAction reports an item as not handled.
    MouseDownRegularCMM = false;
    MouseDownOverlayCMM = false;
    MouseDownScrollingCMM = false;
    return false;
}

bool ZarvoScrollingCanvas::Event_ContextualMenuAction(const std::shared_ptr<fw::MenuItem>& item) {
    // At most one flag is set, so the order of these tests does not matter.
    if (MouseDownRegularCMM) return ZarvoRaise(ContextualMenuAction, false, item);
    if (MouseDownScrollingCMM) return ZarvoRaise(ContextualMenuActionScrollingLayer, false, item);
    if (MouseDownOverlayCMM) return ZarvoRaise(ContextualMenuActionOverlayLayer, false, item);
    return false;
}

// ===================================================================
// Drag and drop
// ===================================================================

bool ZarvoScrollingCanvas::Event_DragOver(std::int64_t x, std::int64_t y, const std::shared_ptr<fw::DragItem>& item,
                                          std::int64_t action) {
    // A drag hover is the pointer's latest position, with the button held.
    FeedPointer(x, y, true);
    CheckEdgeScroll();
    // A sum of bits for the levels that did not return true: 1 plain, 2 overlay, 4 scrolling
    // layer. Returning true is how a level declines. All three are asked at each hover; if only
    // the plain level returns true the sum is 6, and the drop goes to the other two.
    DragOverLayer = 0;
    if (!ZarvoRaise(DragOver, false, x, y, item, action)) DragOverLayer += 1;
    if (!ZarvoRaise(DragOverOverlayLayer, false, x, y, item, action)) DragOverLayer += 2;
    const ZarvoGeometry::DoublePoint c = ContentPoint(x, y, false);
    if (!ZarvoRaise(DragOverScrollingLayer, false, c.x, c.y, item, action)) DragOverLayer += 4;
    // True only when every level declined.
    return DragOverLayer == 0;
}

void ZarvoScrollingCanvas::Event_DropObject(const std::shared_ptr<fw::DragItem>& item, std::int64_t action) {
    // A drop releases the button (the drag system keeps that release from
    // the widget's own mouse events).
    FeedPointer(PointerX(), PointerY(), false);
    // Uses the bits of the last hover without asking again, so a drop can reach more than one
    // level.
    if ((DragOverLayer & 1) != 0) ZarvoRaise(DropObject, item, action);
    if ((DragOverLayer & 2) != 0) ZarvoRaise(DropObjectOverlayLayer, item, action);
    if ((DragOverLayer & 4) != 0) ZarvoRaise(DropObjectScrollingLayer, item, action);
}

// ===================================================================
// Keys
// ===================================================================

bool ZarvoScrollingCanvas::Event_KeyDown(const std::string& key) {
    if (!key.empty()) {
        // Page keys scroll the canvas and are not passed to the KeyDown handler.
        if (key.front() == fw::KeyCode::PageUp || key.front() == fw::KeyCode::PageDown) {
            return PageKey(key.front() == fw::KeyCode::PageDown);
        }
    }
    return ZarvoRaise(KeyDown, false, key);
}

bool ZarvoScrollingCanvas::PageKey(bool down) {
    if (down) {
        PageDown();
    } else {
        PageUp();
    }
    // The key counts as handled even when the content is already at its end.
    return true;
}

// ===================================================================
// Edge scrolling
// ===================================================================

bool ZarvoScrollingCanvas::CheckEdgeScroll() {
    const std::int64_t mx = RelativeMouseX();
    const std::int64_t my = RelativeMouseY();
    const double px = static_cast<double>(mx);
    const double py = static_cast<double>(my);
    const double w = static_cast<double>(Width());
    const double h = static_cast<double>(Height());
    bool edge = false;
    // A press held by the overlay does not scroll the content.
    if (!MouseDownOverlay) {
        // An edge counts only if the pointer is past it and content is hidden on that side. Right
        // and bottom need more than one unit of it: in a view 400 wide, content ending at 401 does
        // not scroll, at 402 it does.
        edge = (mx < 0 && mbounds->left() < 0) || (my < 0 && mbounds->top() < 0) ||
               (px > w && mbounds->right() > w + 1) || (py > h && mbounds->bottom() > h + 1);
    }
    bool handled = false;
    // A handler that returns true does the scrolling itself, so the flag goes off. The result
    // still says that the pointer is at an edge.
    if (edge) handled = ZarvoRaise(EdgeScroll, false, mx, my);
    setDragScrollTimer(edge && !handled);
    if (edge) Invalidate();
    return edge;
}

void ZarvoScrollingCanvas::DragScrollTimerRun(TimerKRM*) {
    // Checked anew at each run, as the pointer may have come back or the content reached its end
    // since the last step.
    if (!CheckEdgeScroll()) {
        setDragScrollTimer(false);
        return;
    }
    if (PointerButtonDown()) {
        doEdgeScroll();
        return;
    }
    // The button is up: the drag poll has reported the release to the level
    // that held the press (and a drag-and-drop hover had none to report).
    setDragScrollTimer(false);
}

void ZarvoScrollingCanvas::doEdgeScroll() {
    // The very first call only sets the clock: no time has passed, so it returns two lines below.
    if (EdgeScrollLastRun == 0) EdgeScrollLastRun = fw::Microseconds();
    // The share of 20000 microseconds since the last step, at most 1. Steps less than 10000 apart
    // are skipped, so f lies between 0.5 and 1: after 12000 it is 0.6. The scrolling speed thus
    // hardly depends on how often this runs, and a long pause causes no jump.
    const double f = ZarvoGeometry::MinD(20000, fw::Microseconds() - EdgeScrollLastRun) / 20000;
    if (fw::Microseconds() < EdgeScrollLastRun + 10000) return;
    EdgeScrollLastRun = fw::Microseconds();

    const std::int64_t mx = RelativeMouseX();
    const std::int64_t my = RelativeMouseY();
    // The time has been renewed by now, but the position stays and no drag is raised.
    if (!ScrollOnEdgeDrag) return;

    double nx = ScrollPositionX();
    double ny = ScrollPositionY();
    const fw::Rect& R = mScrollerBounds;
    const double px = static_cast<double>(mx);
    const double py = static_cast<double>(my);
    if (my < R.Top) {
        // The further out the pointer, the bigger the step: 10 above the area with f = 0.75 gives
        // 7.5, rounded up to 8. From position 5 that would be -3, so it stops at 0.
        ny = ZarvoGeometry::MaxD(ScrollPositionY() - std::ceil((static_cast<double>(R.Top) - py) * f), 0);
    } else if (my > R.Bottom()) {
        const double d = ZarvoGeometry::MaxD(0, std::ceil((py - static_cast<double>(R.Bottom())) * f));
        // The last position is the content's height less the area's: with 1000 and 300 it is 700,
        // so 695 + 8 stops there.
        ny = ZarvoGeometry::MinD(ScrollPositionY() + d, mbounds->height() - static_cast<double>(R.Height));
    }
    // Handled apart from the vertical axis, so a pointer beyond a corner scrolls both ways.
    if (mx < R.Left) {
        nx = ZarvoGeometry::MaxD(0, ScrollPositionX() - std::ceil((static_cast<double>(R.Left) - px) * f));
    } else if (mx > R.Right()) {
        const double d = ZarvoGeometry::MaxD(0, std::ceil((px - static_cast<double>(R.Right())) * f));
        nx = ZarvoGeometry::MinD(ScrollPositionX() + d, mbounds->width() - static_cast<double>(R.Width));
    }

    // Native scrollers are set only on an axis that changes; the built-in ones get both positions
    // at once as a target, in whole units.
    if (UseNativeScrollers()) {
        if (nx != ScrollPositionX()) setScrollPositionX(nx);
        if (ny != ScrollPositionY()) setScrollPositionY(ny);
    } else {
        setScrollMouseTargetPoint(fw::Point(Trunc(nx), Trunc(ny)));
    }

    // The drag poll is silent while the pointer rests, yet scrolling moves the content beneath it.
    // The drag is therefore raised again here, for the level that holds the press.
    if (MouseDownOverlay) {
        ZarvoRaise(MouseDragOverlayLayer, mx, my);
    } else if (MouseDownScrolling) {
        ZarvoRaise(MouseDragScrollingLayer, px / lZoom - mbounds->left() / lZoom, py / lZoom - mbounds->top() / lZoom);
    } else if (MouseDownRegular) {
        ZarvoRaise(MouseDrag, mx, my);
    }
}
