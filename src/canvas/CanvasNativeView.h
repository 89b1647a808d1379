#pragma once
// The canvas's hidden scroll view: what a system scroll view would keep for
// the canvas in native-scroller mode, without drawing anything itself.
//
// It has a frame over the canvas (in the canvas's native coordinates: origin
// at the bottom-left corner, y upwards), a document of a given size in
// document points, a clip rectangle (the visible part of the document, whose
// origin is the scroll position), a horizontal and a vertical scroller that
// are switched on or off, an alpha value (0 hides the scrollers) and the
// scroller style (overlay scrollers float over the content and take no room;
// legacy ones take their thickness off the clip rectangle).
//
// Its two callbacks reach the canvas through a weak reference, so a view that
// outlives its canvas (a scroll bar signal arriving late) does nothing:
// - a change of the clip rectangle's origin posts the bounds-change notice
//   (the canvas's NativeBoundsChanged, then doNotification);
// - ReflectScrolledClipView (the canvas's didScroll) invalidates the canvas
//   and then tells the presenter to show the new state.
//
// The presenter (the widget host's scroll bars) is told through Changed after
// every change it shows; the user's moves of a bar come back through
// UserScroll. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "support/ZarvoGeometry.h"

class ZarvoScrollingCanvas;

class CanvasNativeView {
public:
    explicit CanvasNativeView(std::weak_ptr<ZarvoScrollingCanvas> canvas);

    // ---- frame and document ----
    void setFrame(const ZarvoGeometry::DoubleRect& frame);
    const ZarvoGeometry::DoubleRect& Frame() const { return frame_; }
    // The frame in the canvas's top-down coordinates, for a canvas `height` high.
    ZarvoGeometry::DoubleRect FrameInView(double height) const;
    void setDocumentSize(double width, double height);
    double DocumentWidth() const { return docWidth_; }
    double DocumentHeight() const { return docHeight_; }

    // ---- scrollers ----
    bool HasHorizontalScroller() const { return hasH_; }
    bool HasVerticalScroller() const { return hasV_; }
    void setHasHorizontalScroller(bool on);
    void setHasVerticalScroller(bool on);
    double AlphaValue() const { return alpha_; }
    void setAlphaValue(double alpha);
    // Overlay (true) or legacy scrollers.
    bool OverlayScrollers() const { return overlay_; }
    void setOverlayScrollers(bool on);
    // Thickness of a scroller in points (the style's scroll bar extent).
    std::int64_t ScrollerThickness() const { return thickness_; }
    void setScrollerThickness(std::int64_t points);
    std::int64_t KnobStyle() const { return knobStyle_; }
    void setKnobStyle(std::int64_t style);
    // Elasticity per axis: 0 automatic, 1 none (kept; Qt's bars have no bounce).
    std::int64_t HorizontalElasticity() const { return elasticityH_; }
    std::int64_t VerticalElasticity() const { return elasticityV_; }
    void setHorizontalElasticity(std::int64_t e) { elasticityH_ = e; }
    void setVerticalElasticity(std::int64_t e) { elasticityV_ = e; }
    // Whether each scroller shows (switched on, and the view not transparent).
    bool ShowsHorizontalScroller() const { return hasH_ && alpha_ > 0; }
    bool ShowsVerticalScroller() const { return hasV_ && alpha_ > 0; }

    // ---- scrolling ----
    // The visible part of the document (document points).
    ZarvoGeometry::DoubleRect DocumentVisibleRect() const;
    // The largest clip origin on each axis (0 when the document fits).
    double MaxScrollX() const;
    double MaxScrollY() const;
    // Moves the clip origin to the point, limited to the document.
    void ScrollPoint(double x, double y);
    // Invalidates the canvas and shows the new state (the canvas's didScroll).
    void ReflectScrolledClipView();
    // The user moved a scroller: scroll there and reflect it.
    void UserScroll(double x, double y);

    std::function<void()> Changed;

private:
    void SetClipOrigin(double x, double y);
    void Reclamp();
    void NotifyBoundsChanged();
    void Show() const;

    std::weak_ptr<ZarvoScrollingCanvas> canvas_;
    ZarvoGeometry::DoubleRect frame_;
    double docWidth_ = 0;
    double docHeight_ = 0;
    double clipX_ = 0;
    double clipY_ = 0;
    bool hasH_ = false;
    bool hasV_ = false;
    double alpha_ = 1;
    bool overlay_ = false;
    std::int64_t thickness_ = 0;
    std::int64_t knobStyle_ = 0;
    std::int64_t elasticityH_ = 0;
    std::int64_t elasticityV_ = 0;
    // Bounds-change notices are delivered one at a time: one raised while the
    // canvas handles another runs after it.
    bool notifying_ = false;
    bool pending_ = false;
};
