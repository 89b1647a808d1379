/*
 * Keeps the hidden view's scroll position inside its document and passes each move on to the
 * canvas. A change of frame, document, bars or thickness runs Reclamp, which sends the current
 * origin through SetClipOrigin; that limits it and, if it moved, notifies the canvas. Show then
 * lets the presenter redraw its bars, normally after the canvas has answered. A user's move takes
 * the same path through UserScroll.
 */
#include "canvas/CanvasNativeView.h"

#include <algorithm>

#include "canvas/ZarvoScrollingCanvas.h"
#include "support/ZarvoGeometry.h"

using ZarvoGeometry::DoubleRect;

CanvasNativeView::CanvasNativeView(std::weak_ptr<ZarvoScrollingCanvas> canvas) : canvas_(std::move(canvas)) {}

// AdjustNSScrollers calls this for each change of the content rectangle, so an equal frame must
// return early.
void CanvasNativeView::setFrame(const DoubleRect& frame) {
    if (frame_.left() == frame.left() && frame_.top() == frame.top() && frame_.width() == frame.width() &&
        frame_.height() == frame.height()) {
        return;
    }
    frame_.setLeft(frame.left());
    frame_.setTop(frame.top());
    frame_.setWidth(frame.width());
    frame_.setHeight(frame.height());
    Reclamp();
    Show();
}

DoubleRect CanvasNativeView::FrameInView(double height) const {
    return DoubleRect(frame_.left(), height - frame_.top() - frame_.height(), frame_.width(), frame_.height());
}

// Show isn't called here; callers follow with ReflectScrolledClipView when the bars must follow.
void CanvasNativeView::setDocumentSize(double width, double height) {
    docWidth_ = width;
    docHeight_ = height;
    Reclamp();
}

void CanvasNativeView::setHasHorizontalScroller(bool on) {
    if (hasH_ == on) return;
    hasH_ = on;
    Reclamp();
    Show();
}

void CanvasNativeView::setHasVerticalScroller(bool on) {
    if (hasV_ == on) return;
    hasV_ = on;
    Reclamp();
    Show();
}

void CanvasNativeView::setAlphaValue(double alpha) {
    alpha_ = alpha;
    Show();
}

void CanvasNativeView::setOverlayScrollers(bool on) {
    if (overlay_ == on) return;
    overlay_ = on;
    Reclamp();
    Show();
}

void CanvasNativeView::setScrollerThickness(std::int64_t points) {
    if (thickness_ == points) return;
    thickness_ = points;
    Reclamp();
    Show();
}

void CanvasNativeView::setKnobStyle(std::int64_t style) {
    knobStyle_ = style;
    Show();
}

// Legacy bars cost room: a frame of 300 by 200 with a vertical bar of 15 shows 285 by 200.
DoubleRect CanvasNativeView::DocumentVisibleRect() const {
    const double room = overlay_ ? 0 : static_cast<double>(thickness_);
    const double w = std::max(0.0, frame_.width() - (hasV_ ? room : 0));
    const double h = std::max(0.0, frame_.height() - (hasH_ ? room : 0));
    return DoubleRect(clipX_, clipY_, w, h);
}

double CanvasNativeView::MaxScrollX() const { return std::max(0.0, docWidth_ - DocumentVisibleRect().width()); }
double CanvasNativeView::MaxScrollY() const { return std::max(0.0, docHeight_ - DocumentVisibleRect().height()); }

void CanvasNativeView::ScrollPoint(double x, double y) { SetClipOrigin(x, y); }

void CanvasNativeView::ReflectScrolledClipView() {
    if (auto canvas = canvas_.lock()) canvas->didScroll();
    Show();
}

void CanvasNativeView::UserScroll(double x, double y) {
    SetClipOrigin(x, y);
    ReflectScrolledClipView();
}

void CanvasNativeView::SetClipOrigin(double x, double y) {
    // MaxScrollX is at least 0, as clamp needs. A document of 500 with 285 visible limits a
    // request for 300 to 215.
    x = std::clamp(x, 0.0, MaxScrollX());
    y = std::clamp(y, 0.0, MaxScrollY());
    if (x == clipX_ && y == clipY_) return;
    clipX_ = x;
    clipY_ = y;
    NotifyBoundsChanged();
}

void CanvasNativeView::Reclamp() { SetClipOrigin(clipX_, clipY_); }

void CanvasNativeView::NotifyBoundsChanged() {
    if (notifying_) {
        pending_ = true;
        return;
    }
    notifying_ = true;
    // Clears the flag on each way out, exceptions included; left set, it would block all later
    // notices.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{notifying_};
    // A notice raised while the canvas answers one comes after it; the canvas
    // stops answering once its rectangle no longer changes.
    for (int round = 0; round < 16; ++round) {
        pending_ = false;
        // Holds the canvas alive during the call.
        auto canvas = canvas_.lock();
        if (!canvas) return;
        canvas->NativeBoundsChanged();
        if (!pending_) return;
    }
}

void CanvasNativeView::Show() const {
    if (Changed) Changed();
}
