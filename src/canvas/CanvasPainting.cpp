// Painting of the scrolling canvas: the paint entry and the frame compositor
// with its render modes, invalidation, the refresh tick and the cached layer
// buffers, the canvas's own pictures (background, backdrop, content and
// overlay), rendering to other graphics, snapshots and printing.
//
// Drawing goes through fw::Graphics (one top-down surface in points; no y
// flip anywhere). Pictures are held by shared pointer and prepared once when
// set: a "prepared" picture is a copy at one image pixel per unit.
#include "canvas/ZarvoScrollingCanvas.h"

#include <QImage>

#include <algorithm>
#include <cmath>

#include "canvas/CanvasPaintingBuffers.h"
#include "canvas/CanvasWidgetHost.h"
#include "canvas/ZarvoScrollerClass.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Window.h"
#include "support/TimerKRM.h"
#include "support/ZarvoGeometry.h"

using ZarvoGeometry::DoubleRect;
using ZarvoGeometry::DoubleRectRef;

namespace {

constexpr auto& Trunc = ZarvoGeometry::TruncToInteger;

double D(std::int64_t v) { return static_cast<double>(v); }

DoubleRectRef MakeRect(double l, double t, double w, double h) { return std::make_shared<DoubleRect>(l, t, w, h, 0); }

// Adds r to the list, merged with the entries it overlaps in one forward pass
// (an entry moved into a removed one's place is not compared).
void MergeInto(std::vector<DoubleRectRef>& list, DoubleRectRef r) {
    // With entries 0 to 10 and 20 to 30, a new 5 to 25 takes in the first and grows to 0 to 25,
    // but the second has moved to the passed index and stays. For InvalidRegions, RefreshTimerRun
    // compares the entries again.
    std::size_t i = 0;
    while (i < list.size()) {
        if (list[i]->Overlaps(*r)) {
            // A rectangle held by nobody else is changed in place, which saves an allocation; a
            // shared one is replaced, so that its other holders see no change.
            if (r.use_count() == 1)
                *r = list[i]->UnionValue(*r);
            else
                r = list[i]->Union(*r);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
        ++i;
    }
    list.push_back(std::move(r));
}

// A copy of the picture at one pixel per unit (its pixels become its units).
fw::PictureRef pictureToOSType(const fw::PictureRef& picture) {
    // A null picture gives a 1 by 1 picture, so callers get something they can draw.
    if (!picture) return fw::Picture::Create(1, 1);
    QImage image = picture->ToQImage();
    // Without this, an image of 200 pixels at ratio 2 would count as 100 units; now it counts as
    // 200.
    image.setDevicePixelRatio(1);
    return fw::Picture::FromQImage(image);
}

// A drawing of `picture` at its own size in units.
void DrawAtOwnSize(fw::Graphics& g, const fw::PictureRef& picture, double x, double y) {
    g.DrawPicture(picture, x, y, picture->Width(), picture->Height());
}

}  // namespace

// ===================================================================
// Paint entry and frame statistics
// ===================================================================

void ZarvoScrollingCanvas::Event_Paint(fw::Graphics& g, const std::vector<fw::Rect>& areas) {
    // Without a window or a layer size there is nothing to lay out, and the frame is skipped
    // before it is timed or counted.
    if (TrueWindowOrNilHandle() == 0 || !ScrollingLayerSize()) return;
    frameStart_ = fw::Microseconds();
    bool changed = false;
    if (!SizeStep(Trunc(g.Width()), Trunc(g.Height()), changed)) return;
    // The background layer is made for one view size.
    if (changed) CGBGPattern.reset();

    CheckWrapHoriz();
    CheckWrapVert();
    PaintCocoa(g, areas, false, mbounds->left(), mbounds->top(), true);
    // When the content wraps, a second copy goes one content width to the left: with the left edge
    // at 100 and a width of 1000, it starts at -900 and fills the gap up to 100. clearAreas is
    // false, as clearing would wipe the first pass.
    if (CheckWrapHoriz()) PaintCocoa(g, {}, false, mbounds->left() - mbounds->width(), mbounds->top(), false);
    if (CheckWrapVert()) PaintCocoa(g, {}, false, mbounds->left(), mbounds->top() - mbounds->height(), false);
    if (changed) PostResizeTimer->setMode(1);

    LastFrameDuration = fw::Microseconds() - frameStart_;
    const double t = fw::Microseconds();
    // Times are in microseconds. Once more than a second has passed, the frames counted since the
    // last reset become FPS, and the present frame is the first of the next count.
    if (t - 1000000 > FrameCountResetTime) {
        FrameCountResetTime = t;
        FPS = mFrameCount;
        mFrameCount = 0;
    }
    ++mFrameCount;
    if (ReRenderZoomTimer->Mode() == 1 && LastFrameDuration > 1000) ReRenderZoomTimer->setMode(1);
}

// ===================================================================
// Render modes
// ===================================================================

bool ZarvoScrollingCanvas::isVectorMode() const {
    // True when the layer events paint straight into each frame, false when tiles keep their
    // drawing. Mode 1 is live at any zoom, mode 2 from zoom 1 up, mode 3 below 1; at exactly 1,
    // mode 2 is live and mode 3 is buffered. Other values are buffered.
    switch (mrenderMode) {
    case 1: return true;
    case 2: return lZoom >= 1;
    case 3: return lZoom < 1;
    default: return false;
    }
}

// Live painting needs no buffers, so they are dropped to free their memory. Otherwise the whole
// content is queued, so that the next tick brings the buffers up to date.
void ZarvoScrollingCanvas::setrenderMode(std::int64_t v) {
    if (v == mrenderMode) return;
    mrenderMode = v;
    if (v == 1 || (v == 2 && Zoom() >= 1)) {
        RenderImage.reset();
        RenderDrag.reset();
        RenderOverlay.reset();
    } else {
        if (mScrollingLayerSize)
            invalidateScrolling(0, 0, D(mScrollingLayerSize->Width), D(mScrollingLayerSize->Height), false);
        fw::Canvas::Invalidate(false);
    }
    Invalidate();
    // Invalidate does nothing while mbounds is null, so the timer is started here as well.
    if (RefreshTimer && RefreshTimer->Mode() == 0) RefreshTimer->setMode(1);
}

// ===================================================================
// The compositor
// ===================================================================

void ZarvoScrollingCanvas::PaintCocoa(fw::Graphics& g, const std::vector<fw::Rect>& areas, bool transparencyLayer,
                                      double contentLeft, double contentTop, bool clearAreas) {
    // Draws one frame, area by area, from back to front: background pattern, backdrop, content
    // picture, scrolling layer, drag layer, overlay, drawn bars; the border comes once at the end.
    // The content origin is a parameter, not read from mbounds, because the wrapped copies and
    // PrintTo place the content elsewhere.
    const double W = g.Width(), H = g.Height();
    const double s = mBackingScale;
    const double cx = contentLeft, cy = contentTop;
    const double cw = mbounds->width(), ch = mbounds->height();
    const double z = lZoom;

    g.SaveState();
    // The content is drawn from its own top edge (where hit-testing finds
    // it), also when it is shorter than the view.
    if (clearAreas && mBackgroundPattern && !CGBGPattern) {
        const double th = D(BGTileRect64.Height), tw = D(BGTileRect64.Width);
        // The height is rounded up to whole tiles: 500 pixels with tiles of 200 gives 500 + 200 -
        // 100 = 600. An exact multiple gets one row more, so 400 gives 600 too.
        const double lh = H * s + th - std::fmod(H * s, th);
        // The tiled layer is kept between frames; a resize in Event_Paint or a new pattern drops
        // it. Both sides are at least 1, so a tiny view still gets a valid picture.
        CGBGPattern = fw::Picture::Create(static_cast<int>(std::max<std::int64_t>(1, Trunc(W * s))),
                                          static_cast<int>(std::max<std::int64_t>(1, Trunc(lh))));
        auto pg = CGBGPattern->Graphics();
        for (double y = 0; y < CGBGPattern->Height(); y += th)
            for (double x = 0; x < CGBGPattern->Width(); x += tw) pg->DrawPicture(mBackgroundPattern, x, y, tw, th);
    }

    const fw::Rect whole(0, 0, Trunc(W), Trunc(H));
    // An empty list means the whole view. Pointing at a local rectangle avoids building a vector
    // for it.
    const fw::Rect* const first = areas.empty() ? &whole : areas.data();
    const std::size_t count = areas.empty() ? 1 : areas.size();
    for (std::size_t i = 0; i < count; ++i) {
        const fw::Rect& r = first[i];
        const double rl = D(r.Left), rt = D(r.Top), rw = D(r.Width), rh = D(r.Height);
        if (transparencyLayer) g.BeginTransparencyLayer(rl, rt, rw, rh);
        if (clearAreas) g.ClearRect(rl, rt, rw, rh);

        // Background and backdrop, fixed to the view, one pixel per device pixel.
        g.SaveState();
        // These pictures are sized in device pixels. At a backing scale of 2, a view 300 wide has
        // a layer 600 wide, and halving the scale makes it cover the 300 again.
        g.ScaleBy(1 / s, 1 / s);
        if (CGBGPattern) DrawAtOwnSize(g, CGBGPattern, 0, 0);
        SetRelativeArea(rl - cx, rt - cy, rw, rh);
        if (mBackdropImage) {
            // Centred on the view; a backdrop larger than the view gets a negative offset and is
            // cut equally on both sides.
            DrawAtOwnSize(g, mBackdropImage, (W * s - mBackdropImage->Width()) / 2,
                          (H * s - mBackdropImage->Height()) / 2);
        }
        g.RestoreState();

        if (z != 1) SetInterpolationQuality(&g, Interpolation(), false);
        if (isVectorMode()) {
            if (mImage) g.DrawPicture(mImage, cx, cy, cw, ch);
            // The area in unzoomed content units: an area at 50 with the content at -150 and a
            // zoom of 2 starts at (50 + 150) / 2 = 100.
            SetRelativeArea((rl - cx) / z, (rt - cy) / z, rw / z, rh / z);
            // A copy of the content rectangle moved to the origin of this pass, since mbounds
            // itself may lie elsewhere.
            DoubleRect m(*mbounds);
            m.setLeft(cx);
            m.setTop(cy);
            if (m.Overlaps(r)) {
                DoubleRect a(r);
                // Limits the drawing to the content, so that a handler can't paint into the empty
                // space around it.
                if (ClipScrollingLayerDrawing) a = *a.Intersection(m)->Normalized();
                auto clipped = g.Clip(a.left(), a.top(), a.width(), a.height());
                clipped->SetAntiAlias(true);
                clipped->SetForeColor(fw::Color::RGB(0, 0, 0));
                // Tells the handler how far into the content the clipped surface begins, as that
                // surface has its own origin. A clip at 50 with the content at -150.5 gives 200.5,
                // rounded up to 201, and at zoom 2 an offset of 100.5.
                const double offsetX = std::ceil(a.left() - cx) / z;
                const double offsetY = std::ceil(a.top() - cy) / z;
                // Taken by value, because SetRelativeArea may rewrite the member in place if a
                // handler causes another paint.
                const DoubleRect area = *RelativeArea;
                ZarvoRaise(PaintScrollingLayer, false, *clipped, area, z, offsetX, offsetY);
                ZarvoRaise(PaintDragLayer, false, *clipped, area, z, offsetX, offsetY);
            }
        } else {
            if (mImage) {
                // The content picture scaled once to the content rectangle,
                // while that copy stays of a reasonable size.
                if (!ScrollingImageScaled && cw >= 1 && ch >= 1 && cw <= fw::Picture::kMaxSide &&
                    ch <= fw::Picture::kMaxSide && cw * ch <= 16.0 * 1024 * 1024) {
                    // Scaling once saves doing it again each frame. The limit is 16,777,216
                    // pixels: 4096 by 4096 is within it, while a copy of 5000 by 4000 isn't made
                    // and mImage is scaled at each draw instead.
                    ScrollingImageScaled = fw::Picture::Create(static_cast<int>(cw), static_cast<int>(ch));
                    auto sg = ScrollingImageScaled->Graphics();
                    SetInterpolationQuality(sg.get(), Interpolation(), false);
                    sg->DrawPicture(mImage, 0, 0, ScrollingImageScaled->Width(), ScrollingImageScaled->Height());
                }
                g.DrawPicture(ScrollingImageScaled ? ScrollingImageScaled : mImage, cx, cy, cw, ch);
            }
            const std::int64_t contentW = ScrollingLayerWidth(), contentH = ScrollingLayerHeight();
            if (contentW >= 1 && contentH >= 1 && cw > 0 && ch > 0) {
                // The scale is measured from the content rectangle itself, so the tiles fill it
                // exactly: 1000 units shown over 1500 give 1.5. The test above keeps these
                // divisions from meeting a zero.
                const double fx = cw / D(contentW), fy = ch / D(contentH);
                const DoubleRect shownArea((rl - cx) / fx, (rt - cy) / fy, rw / fx, rh / fy);
                const fw::Rect shown = static_cast<fw::Rect>(shownArea);
                const double resolution = CanvasTiledLayer::ResolutionFor(std::min(fx, fy));
                // Tiles belong to one content size, so a buffer of another size is replaced. The
                // callback then paints the tiles that the shown area needs.
                if (!RenderImage || RenderImage->Width() != contentW || RenderImage->Height() != contentH)
                    RenderImage = std::make_shared<CanvasTiledLayer>(contentW, contentH);
                RenderImage->Draw(
                    g, shown, resolution,
                    [this](fw::Graphics& tg, const DoubleRect& area, double x, double y) {
                        return ZarvoRaise(PaintScrollingLayer, false, tg, area, 1.0, x, y);
                    },
                    cx, cy, fx, fy);
                // The drag buffer isn't created here but in RedrawDragLayer; one left from another
                // content size is passed over.
                if (RenderDrag && UseDragLayer && RenderDrag->Width() == contentW &&
                    RenderDrag->Height() == contentH) {
                    RenderDrag->Draw(
                        g, shown, resolution,
                        [this](fw::Graphics& tg, const DoubleRect& area, double x, double y) {
                            return ZarvoRaise(PaintDragLayer, false, tg, area, 1.0, x, y);
                        },
                        cx, cy, fx, fy);
                }
            }
        }
        SetInterpolationQuality(&g, false, true);

        // The overlay is fixed to the view, so its handler gets view coordinates, a zoom of 1 and
        // no offset.
        if (UseOverlayLayer) ZarvoRaise(PaintOverlayLayer, false, g, r, 1.0, 0.0, 0.0);
        if (RenderOverlay) DrawAtOwnSize(g, RenderOverlay, 0, H - RenderOverlay->Height());
        if (mOverlayImage) DrawAtOwnSize(g, mOverlayImage, 0, H - mOverlayImage->Height());

        if (!noDrawScrollers && BuiltInScrollers && !UseNativeScrollers()) {
            // A handler that returns true has drawn its own bars, which replace the built-in ones.
            if (!ZarvoRaise(PaintScrollers, false, g)) doPaintScrollers(g, r);
        }
        if (transparencyLayer) g.EndTransparencyLayer();
    }

    if (Bordered()) {
        g.SetForeColor(BorderColor);
        g.DrawRect(0, 0, W, H);
    }
    g.RestoreState();
}

// Sets the area in view or content units for the code that reads RelativeArea. If a handler kept
// the last rectangle, a new one is made and the kept one stays as it was; a rotated one is
// replaced too, as these setters leave the rotation alone.
void ZarvoScrollingCanvas::SetRelativeArea(double left, double top, double width, double height) {
    // Set in place while no one else holds the rectangle (no allocation a frame).
    if (RelativeArea && RelativeArea.use_count() == 1 && RelativeArea->Rotation() == 0) {
        RelativeArea->setLeft(left);
        RelativeArea->setTop(top);
        RelativeArea->setWidth(width);
        RelativeArea->setHeight(height);
    } else {
        RelativeArea = MakeRect(left, top, width, height);
    }
}

// Smoothing is switched on for the bars and then put back to the canvas's own setting. A bar faded
// to opacity 0 is skipped.
void ZarvoScrollingCanvas::doPaintScrollers(fw::Graphics& g, const fw::Rect&) {
    SetInterpolationQuality(&g, true, true);
    if (ScrollH && ScrollH->Opacity() > 0) ScrollH->DrawInto(g, 0, Height());
    if (ScrollV && ScrollV->Opacity() > 0) ScrollV->DrawInto(g, 0, Height());
    SetInterpolationQuality(&g, Interpolation(), false);
}

// Paints the canvas into another surface at x, y through the normal paint entry. The guard puts
// noDrawScrollers back to false even if a handler throws; otherwise the bars would stay missing
// from later frames.
void ZarvoScrollingCanvas::drawInto(fw::Graphics& g, std::int64_t x, std::int64_t y, bool hideScrollers) {
    if (hideScrollers) noDrawScrollers = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{noDrawScrollers};
    auto sub = g.Clip(D(x), D(y), D(Width()), D(Height()));
    Event_Paint(*sub, {});
}

void ZarvoScrollingCanvas::ClipGraphics(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t dx,
                                        std::int64_t dy, std::int64_t w, std::int64_t h, bool clip) {
    // The calls come in pairs: clip true saves the state and narrows the drawing, clip false
    // undoes it. An unmatched call would leave the graphics state out of step.
    if (!clip) {
        g.RestoreState();
        return;
    }
    const std::int64_t x1 = ZarvoGeometry::MaxInt(x, 0);
    const std::int64_t y1 = ZarvoGeometry::MaxInt(y, 0);
    // What is cut off at the left comes off the width: x -10 with a width of 100 becomes x 0 and
    // width 90, or 80 if the surface is just 80 wide. The offset dx is added after this.
    const std::int64_t w1 = ZarvoGeometry::MinInt(w - (x1 - x), Trunc(g.Width()) - x1);
    const std::int64_t h1 = ZarvoGeometry::MinInt(h - (y1 - y), Trunc(g.Height()) - y1);
    g.SaveState();
    g.ClipToRect(D(x1 + dx), D(y1 + dy), D(w1), D(h1));
}

void ZarvoScrollingCanvas::SetInterpolationQuality(fw::Graphics* g, bool wanted, bool) {
    if (g) g->SetInterpolation(wanted);
}

// ===================================================================
// Invalidation
// ===================================================================

namespace {

// Starts a stopped timer and leaves a running one alone, so that a stream of invalidations doesn't
// keep putting off the tick but is gathered into it.
void Arm(const std::shared_ptr<TimerKRM>& timer) {
    if (timer && timer->Mode() == 0) timer->setMode(1);
}

}  // namespace

// Queues a region in view coordinates without painting it; RefreshTimerRun hands it to the
// toolkit.
void ZarvoScrollingCanvas::invalidateArea(const DoubleRect& r) {
    MergeInto(InvalidRegions, TakeRegion(r));
    Arm(RefreshTimer);
}

// Takes a spare rectangle and overwrites it, or clones r when there is none, so that steady
// scrolling allocates little.
ZarvoScrollingCanvas::DoubleRectRef ZarvoScrollingCanvas::TakeRegion(const DoubleRect& r) {
    if (spareRegions_.empty()) return r.Clone();
    DoubleRectRef out = std::move(spareRegions_.back());
    spareRegions_.pop_back();
    *out = r;
    return out;
}

void ZarvoScrollingCanvas::GiveBackRegion(DoubleRectRef&& r) {
    // Kept for the next region only when no one else holds it; a few suffice.
    if (r && r.use_count() == 1 && spareRegions_.size() < 16) spareRegions_.push_back(std::move(r));
    r.reset();
}

// Queues the whole view but leaves the layer buffers as they are; Refresh also repaints those.
// Before mbounds exists the call does nothing.
void ZarvoScrollingCanvas::Invalidate() {
    if (mbounds) invalidateArea(DoubleRect(0, 0, D(Width()), D(Height())));
}

// Unlike Invalidate, this repaints the buffered layers at once and then queues the view. In vector
// mode the next frame paints the layers anyway.
void ZarvoScrollingCanvas::Refresh() {
    if (Width() < 1 || Height() < 1) return;
    if (!isVectorMode()) {
        RedrawScrollingLayer();
        RedrawDragLayer();
        RedrawStaticLayer();
    }
    invalidateArea(DoubleRect(0, 0, D(Width()), D(Height())));
}

// Takes content units. In vector mode they are mapped to the view straight away: x 100 at zoom 2
// with the content at -50 gives 150. Otherwise the region waits in the drag and scrolling lists
// until the tick repaints the buffers.
void ZarvoScrollingCanvas::RefreshRect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    if (isVectorMode()) {
        invalidateArea(DoubleRect(D(x) * lZoom + mbounds->left(), D(y) * lZoom + mbounds->top(), D(w) * lZoom,
                                  D(h) * lZoom));
        return;
    }
    invalidateDrag(D(x), D(y), D(w), D(h), true);
    invalidateScrolling(D(x), D(y), D(w), D(h), true);
}

void ZarvoScrollingCanvas::RefreshRectScrollingLayer(std::int64_t x, std::int64_t y, std::int64_t w,
                                                     std::int64_t h) {
    // Vector mode keeps no buffer for this layer alone, so the mapped part of the view is redrawn
    // with all its layers.
    if (isVectorMode()) {
        invalidateArea(DoubleRect(D(x) * lZoom + mbounds->left(), D(y) * lZoom + mbounds->top(), D(w) * lZoom,
                                  D(h) * lZoom));
        return;
    }
    invalidateScrolling(D(x), D(y), D(w), D(h), false);
}

void ZarvoScrollingCanvas::RefreshRectDragLayer(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    if (isVectorMode()) {
        invalidateArea(DoubleRect(D(x) * lZoom + mbounds->left(), D(y) * lZoom + mbounds->top(), D(w) * lZoom,
                                  D(h) * lZoom));
        return;
    }
    invalidateDrag(D(x), D(y), D(w), D(h), false);
}

// Static content is fixed to the view, so neither zoom nor scroll position is applied.
void ZarvoScrollingCanvas::RefreshRectStaticLayer(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    if (isVectorMode()) {
        invalidateArea(DoubleRect(D(x), D(y), D(w), D(h)));
        return;
    }
    invalidateStatic(x, y, w, h);
}

void ZarvoScrollingCanvas::RefreshScroller(const DoubleRect& area) { invalidateArea(area); }

// Widens the region to whole units with a margin, then cuts it to the content: x 10.6 with width
// 20.2 becomes 10 with width 24, reaching 34 where the original ended at 30.8. The layer size must
// be set before this is called.
void ZarvoScrollingCanvas::invalidateDrag(double x, double y, double w, double h, bool) {
    DoubleRect widened(std::floor(x), std::floor(y), std::ceil(w) + 3, std::ceil(h) + 3);
    DoubleRectRef r = widened.Intersection(
        DoubleRect(0, 0, D(mScrollingLayerSize->Width), D(mScrollingLayerSize->Height)));
    MergeInto(InvalidRegionsDrag, r);
    Arm(RefreshTimer);
}

// Queues a content region for the scrolling buffer, widened as in invalidateDrag. One wholly
// outside the content is dropped without starting the timer. The layer size must be set.
void ZarvoScrollingCanvas::invalidateScrolling(double x, double y, double w, double h, bool) {
    DoubleRectRef r = MakeRect(std::floor(x), std::floor(y), std::ceil(w) + 3, std::ceil(h) + 3);
    const DoubleRect c(0, 0, D(mScrollingLayerSize->Width - 1), D(mScrollingLayerSize->Height - 1));
    if (!c.Overlaps(*r)) return;
    if (r->Intersects(c)) r = r->Intersection(c);
    MergeInto(InvalidRegionsScrolling, r);

    DoubleRectRef e = InvalidRegionsScrolling.back();
    // The part of the content in view, in content units: with the content at -300, zoom 2 and a
    // view 800 wide, it starts at 150 and is 400 wide. Negative starts are raised to 0.
    const DoubleRect shown(D(ZarvoGeometry::MaxInt(0, Trunc(-mbounds->left() / lZoom))),
                           D(ZarvoGeometry::MaxInt(0, Trunc(-mbounds->top() / lZoom))),
                           D(ZarvoGeometry::MinInt(ScrollingLayerWidth(), Trunc(D(Width()) / lZoom))),
                           D(ZarvoGeometry::MinInt(ScrollingLayerHeight(), Trunc(D(Height()) / lZoom))));
    if (shown.Overlaps(*e)) {
        // The last entry is the one MergeInto has just added; it is replaced by the pieces that
        // dividing it by the shown part gives.
        InvalidRegionsScrolling.pop_back();
        for (auto& piece : *e / shown) InvalidRegionsScrolling.push_back(piece);
    }
    Arm(RefreshTimer);
}

// Joins the region to the first entry it overlaps, or adds it as a new one.
void ZarvoScrollingCanvas::invalidateStatic(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    DoubleRectRef r = MakeRect(D(x), D(y), D(w), D(h));
    for (auto& entry : InvalidRegionsStatic) {
        if (entry->Overlaps(*r)) {
            entry = r->Union(*entry);
            if (RefreshTimer) RefreshTimer->setMode(1);
            return;
        }
    }
    InvalidRegionsStatic.push_back(r);
    Arm(RefreshTimer);
}

// ===================================================================
// The refresh tick
// ===================================================================

void ZarvoScrollingCanvas::MarkViewArea(const fw::Rect& area) {
    // The base class is named explicitly: the canvas's own Invalidate just fills the queue, while
    // this call makes the toolkit send a paint event.
    fw::Canvas::Invalidate(area.Left, area.Top, area.Width, area.Height, false);
}

// A screen at 60 Hz gives about 16.7 ms. A rate below 1, such as an unknown 0, counts as 1 and
// gives 1000 ms, which avoids a division by zero.
double ZarvoScrollingCanvas::AnimationFrameMs() const {
    const double rate = nativeHost_ ? nativeHost_->RefreshRate() : CanvasNativeHost::kDefaultRefreshRate;
    return 1000.0 / std::max(1.0, rate);
}

// Turns the queued regions into paint requests: content regions first update their buffers and
// become view regions, those are merged, running animations take a step, and the rest is marked on
// the widget. Without an open window the queues stay as they are.
void ZarvoScrollingCanvas::RefreshTimerRun(TimerKRM& timer) {
    if (!isOpen || !TrueWindowOrNil()) return;
    const double tickStart = fw::Microseconds();
    const DoubleRect view(0, 0, D(Width()), D(Height()));
    if (Width() < 1 || Height() < 1) {
        timer.setMode(0);
        timer.setPeriod(kRefreshDelayMs);
        return;
    }

    // Content regions: brought up to date in the buffers (also those out of
    // sight, so that scrolling them into view shows them as they are now),
    // and marked on the view where they show.
    auto drain = [&](std::vector<DoubleRectRef>& list, bool drag) {
        while (!list.empty()) {
            // The entry is taken off before its repaint, because the paint handlers may queue
            // further regions; the loop handles those as well.
            DoubleRectRef r = list.back();
            list.pop_back();
            // Maps content units to the view, with the size rounded up so that a part pixel at the
            // far edge is covered.
            const DoubleRect mapped(r->left() * lZoom + mbounds->left(), r->top() * lZoom + mbounds->top(),
                                    std::ceil(r->width() * lZoom), std::ceil(r->height() * lZoom));
            if (!isVectorMode()) {
                if (drag)
                    RedrawDragLayer(*r);
                else
                    RedrawScrollingLayer(*r);
            }
            if (!view.Overlaps(mapped)) continue;
            if (mapped.Contains(view))
                invalidateArea(view);
            else if (mapped.Intersects(view))
                invalidateArea(mapped.IntersectionValue(view));
            else
                invalidateArea(mapped);
        }
    };
    drain(InvalidRegionsScrolling, false);
    drain(InvalidRegionsDrag, true);
    if (!isVectorMode()) {
        while (!InvalidRegionsStatic.empty()) {
            DoubleRectRef r = InvalidRegionsStatic.back();
            InvalidRegionsStatic.pop_back();
            RedrawStaticLayer(*r);
            invalidateArea(*r);
        }
    }

    // Joins overlapping view regions from the back. With A, B and C, where C overlaps A, C is
    // joined into A and removed, and B is then compared with the larger A. Erasing at i doesn't
    // shift the lower entries still to come.
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(InvalidRegions.size()) - 1; i >= 0; --i) {
        for (std::ptrdiff_t j = i - 1; j >= 0; --j) {
            DoubleRectRef& into = InvalidRegions[static_cast<std::size_t>(j)];
            const DoubleRectRef& from = InvalidRegions[static_cast<std::size_t>(i)];
            if (from->Overlaps(*into)) {
                if (into.use_count() == 1)
                    *into = from->UnionValue(*into);
                else
                    into = from->Union(*into);
                GiveBackRegion(std::move(InvalidRegions[static_cast<std::size_t>(i)]));
                InvalidRegions.erase(InvalidRegions.begin() + i);
                break;
            }
        }
    }

    // Runs before the regions are marked, so that what the animation steps move and queue is shown
    // in this same tick.
    const bool more = doPrerender();
    // A tick with nothing queued marks the whole view, so a timer started on its own account still
    // leads to a paint.
    if (InvalidRegions.empty()) InvalidRegions.push_back(TakeRegion(view));
    while (!InvalidRegions.empty()) {
        DoubleRectRef a = std::move(InvalidRegions.back());
        InvalidRegions.pop_back();
        const fw::Rect rect = static_cast<fw::Rect>(a->IntersectionValue(view));
        GiveBackRegion(std::move(a));
        if (rect.Width < 1 || rect.Height < 1) continue;
        MarkViewArea(rect);
    }
    if (more) {
        // An animation runs: its next frame comes one frame of the screen
        // after this one began (its steps follow the clock, not the ticks).
        const double spentMs = (fw::Microseconds() - tickStart) / 1000.0;
        // On a 60 Hz screen, a tick that took 5 ms waits about 11.7 ms for the next. The delay
        // doesn't go below kRefreshDelayMs, even if the tick took longer than a frame.
        timer.setPeriod(std::max(kRefreshDelayMs, AnimationFrameMs() - spentMs));
        timer.setMode(1);
    } else {
        // Nothing is moving, so the timer rests until the next invalidation starts it.
        timer.setMode(0);
        timer.setPeriod(kRefreshDelayMs);
    }
}

// Gives each running animation one step inside the refresh tick, then raises doPreRender, whose
// handler thus sees this frame's positions. The timers are asked again after their steps, so one
// that has just finished doesn't call for another frame.
bool ZarvoScrollingCanvas::doPrerender() {
    if (!isOpen) return false;
    if (dragTimer->Mode() != 0) dragTimerRun(*dragTimer);
    if (DragScrollTimer()) DragScrollTimerRun(nullptr);
    if (ZoomTimer()) zoomTimerRun(nullptr);
    if (ZoomSnapBackTimer()) ZoomSnapBackTimerRun(nullptr);
    if (ScrollToTimer()) ScrollToTimerRun(nullptr);
    if (ScrollToMouseTimer()) ScrollToMouseTimerRun(nullptr);
    // The wheel counts as still until 100,000 microseconds, a tenth of a second, have gone by
    // without a new event.
    if (fw::Microseconds() - LastMouseWheelTime > 100000) DuringScroll = false;
    const bool handler = ZarvoRaise(doPreRender, false);
    return handler || DragScrollTimer() || ZoomTimer() || ZoomSnapBackTimer() || ScrollToTimer() ||
           ScrollToMouseTimer();
}

// ===================================================================
// The cached layer buffers
// ===================================================================

void ZarvoScrollingCanvas::RedrawScrollingLayer() {
    RedrawScrollingLayer(DoubleRect(0, 0, D(ScrollingLayerWidth()), D(ScrollingLayerHeight())));
}

void ZarvoScrollingCanvas::RedrawDragLayer() {
    RedrawDragLayer(DoubleRect(0, 0, D(ScrollingLayerWidth()), D(ScrollingLayerHeight())));
}

void ZarvoScrollingCanvas::RedrawStaticLayer() { RedrawStaticLayer(DoubleRect(0, 0, D(Width()), D(Height()))); }

// Brings one content region of the scrolling buffer up to date. In vector mode the buffer is
// dropped instead, and regions under one unit are ignored.
void ZarvoScrollingCanvas::RedrawScrollingLayer(const DoubleRect& area) {
    if (isVectorMode()) {
        RenderImage.reset();
        return;
    }
    if (area.width() < 1 || area.height() < 1) return;
    const fw::Rect rr = static_cast<fw::Rect>(area);
    const std::int64_t w = ScrollingLayerWidth(), h = ScrollingLayerHeight();
    if (!RenderImage || RenderImage->Width() != w || RenderImage->Height() != h) {
        // A new buffer: its tiles are painted whole when a frame first shows them.
        RenderImage = std::make_shared<CanvasTiledLayer>(w, h);
        return;
    }
    RenderImage->RepaintRegion(
        rr,
        [this](fw::Graphics& g, const DoubleRect& piece, double x, double y) {
            return ZarvoRaise(PaintScrollingLayer, false, g, piece, 1.0, x, y);
        },
        BufferImage, false);
}

void ZarvoScrollingCanvas::RedrawDragLayer(const DoubleRect& area) {
    if (Width() < 1 || Height() < 1) return;
    if (!UseDragLayer) {
        RenderDrag.reset();
        return;
    }
    const fw::Rect rr = static_cast<fw::Rect>(area);
    if (rr.Width < 1 || rr.Height < 1) return;
    // With no content in view the repaint is skipped.
    const DoubleRectRef shown = DoubleRect(0, 0, D(Width()), D(Height())).Intersection(*mbounds);
    if (shown->width() < 1 || shown->height() < 1) return;
    const std::int64_t w = ScrollingLayerWidth(), h = ScrollingLayerHeight();
    if (!RenderDrag || RenderDrag->Width() != w || RenderDrag->Height() != h) {
        RenderDrag = std::make_shared<CanvasTiledLayer>(w, h);
        return;
    }
    const bool painted = RenderDrag->RepaintRegion(
        rr,
        [this](fw::Graphics& g, const DoubleRect& piece, double x, double y) {
            return ZarvoRaise(PaintDragLayer, false, g, piece, 1.0, x, y);
        },
        dragbufferimage, true);
    // If nothing was painted the buffer goes, and PaintCocoa then has no empty layer to draw.
    if (!painted) RenderDrag.reset();
}

// Repaints part of the overlay buffer, one picture of the view's size instead of tiles, since the
// overlay neither scrolls nor zooms. After a resize a new picture is painted whole.
void ZarvoScrollingCanvas::RedrawStaticLayer(const DoubleRect& area) {
    if (Width() < 1 || Height() < 1) return;
    if (!UseOverlayLayer) {
        RenderOverlay.reset();
        return;
    }
    const fw::Rect rr = static_cast<fw::Rect>(area);
    if (!RenderOverlay || RenderOverlay->Width() != Width() || RenderOverlay->Height() != Height()) {
        RenderOverlay = fw::Picture::Create(static_cast<int>(Width()), static_cast<int>(Height()));
        ZarvoRaise(PaintOverlayLayer, false, *RenderOverlay->Graphics(), fw::Rect(0, 0, Width(), Height()), 1.0,
                   0.0, 0.0);
        return;
    }
    // An empty region has nothing to repaint.
    const fw::Rect piece = CanvasRectIntersection(rr, {0, 0, Width(), Height()});
    if (piece.Width < 1 || piece.Height < 1) return;
    // The scratch picture is reused as long as the piece has the same size, and for that reason it
    // is cleared before the handler paints.
    if (!BufferImageAbsolute || BufferImageAbsolute->Width() != piece.Width ||
        BufferImageAbsolute->Height() != piece.Height)
        BufferImageAbsolute = fw::Picture::Create(static_cast<int>(piece.Width), static_cast<int>(piece.Height));
    auto sg = BufferImageAbsolute->Graphics();
    sg->ClearRect(0, 0, D(piece.Width), D(piece.Height));
    ZarvoRaise(PaintOverlayLayer, false, *sg, piece, 1.0, D(piece.Left), D(piece.Top));
    auto og = RenderOverlay->Graphics();
    // The old pixels must go first; drawn over them, the transparent parts of the new piece would
    // let them show through.
    og->ClearRect(D(piece.Left), D(piece.Top), D(piece.Width), D(piece.Height));
    og->DrawPicture(BufferImageAbsolute, D(piece.Left), D(piece.Top), D(piece.Width), D(piece.Height), 0, 0,
                    D(piece.Width), D(piece.Height));
}

// Drops the prepared copies and layer buffers. The pictures as the owner gave them, such as
// pBackgroundImage, are kept.
void ZarvoScrollingCanvas::ReleasePaintingCaches() {
    mImage.reset();
    ScrollingImageScaled.reset();
    mBackdropImage.reset();
    mBackgroundPattern.reset();
    mOverlayImage.reset();
    CGBGPattern.reset();
    RenderImage.reset();
    RenderDrag.reset();
    RenderOverlay.reset();
}

// ===================================================================
// Pictures
// ===================================================================

void ZarvoScrollingCanvas::setBackdropImage(const fw::PictureRef& p) {
    // Only the prepared copy is cleared at the start, because p may refer to pBackgroundImage
    // itself, as it does when setBackingScale calls this.
    mBackdropImage.reset();
    if (!p) {
        pBackgroundImage = nullptr;
        Invalidate();
        return;
    }
    mBackdropImage = pictureToOSType(p);
    Invalidate();
    pBackgroundImage = p;
}

void ZarvoScrollingCanvas::setOverlayImage(const fw::PictureRef& p) {
    mOverlayImage.reset();
    if (!p) {
        pOverlayImage = nullptr;
        Invalidate();
        return;
    }
    mOverlayImage = pictureToOSType(p);
    Invalidate();
    pOverlayImage = p;
}

void ZarvoScrollingCanvas::setScrollingImage(const fw::PictureRef& p) {
    mImage.reset();
    ScrollingImageScaled.reset();
    if (p) {
        mImage = pictureToOSType(p);
        // The layer takes the size of the picture; a null picture leaves the layer size unchanged.
        setScrollingLayerSize(std::make_shared<fw::Size>(p->Width(), p->Height()));
        // Centres a picture narrower than the view: 300 wide at zoom 2 in a view of 800 gives a
        // scroll position of -(800 - 600) / 2 = -100.
        if (UseNativeScrollers() && D(p->Width()) * lZoom < D(Width()))
            setScrollPositionX(-(D(Width()) - D(p->Width()) * lZoom) / 2);
    }
    Invalidate();
    pImage = p;
}

// An alpha of 0 is opaque, so any transparency in the colour makes the canvas transparent. The
// colour is part of the background tile, which is why the pattern is set again.
void ZarvoScrollingCanvas::setBackgroundColor(fw::Color c) {
    mBackgroundColor = c;
    setTransparent(c.Alpha() != 0);
    setBackgroundPattern(pBackgroundPattern);
    Invalidate();
}

void ZarvoScrollingCanvas::setBackgroundPattern(const fw::PictureRef& p) {
    const double s = mBackingScale;
    if (!p && BackgroundColor().Alpha() == 255) {
        // A fully transparent colour and no pattern: a tile would draw
        // nothing over the whole view at every frame, so there is none.
        mBackgroundPattern.reset();
        CGBGPattern.reset();
        BGTileRect64 = fw::Rect();
        Invalidate();
        pBackgroundPattern = p;
        return;
    }
    fw::PictureRef tile;
    if (!p) {
        tile = fw::Picture::Create(64, 64);
    } else {
        // The tile is made in device pixels: a pattern 50 wide at a backing scale of 2 gives 100.
        // The minimum of 1 matters, as PaintCocoa steps by the tile size and a zero step would not
        // end.
        tile = fw::Picture::Create(static_cast<int>(std::max<std::int64_t>(1, Trunc(p->Width() * s))),
                                   static_cast<int>(std::max<std::int64_t>(1, Trunc(p->Height() * s))));
    }
    const int tw = tile->Width(), th = tile->Height();
    auto g = tile->Graphics();
    g->SetForeColor(BackgroundColor());
    g->FillRect(0, 0, tw, th);
    if (p) {
        g->DrawPicture(p, 0, 0, tw, th);
        if (tw < 200 || th < 200) {
            // Small tiles are repeated into a larger one, so that filling the view takes fewer
            // draws: 50 by 50 becomes 200 by 200. A side over 100 stays single, as 200 / 150 is 1.
            const int nx = std::max(1, 200 / tw), ny = std::max(1, 200 / th);
            fw::PictureRef larger = fw::Picture::Create(tw * nx, th * ny);
            auto lg = larger->Graphics();
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) lg->DrawPicture(tile, i * tw, j * th, tw, th);
            tile = larger;
        }
    }
    mBackgroundPattern.reset();
    CGBGPattern.reset();
    mBackgroundPattern = tile;
    BGTileRect64 = fw::Rect(0, 0, tile->Width(), tile->Height());
    Invalidate();
    pBackgroundPattern = p;
}

void ZarvoScrollingCanvas::setBackingScale(double v) {
    // Written this way round so that a NaN is turned away along with values below 1.
    if (!(v >= 1)) return;
    mBackingScale = v;
    setBackdropImage(pBackgroundImage);
    // The tile is rebuilt at the new resolution once there is one: a canvas
    // without a background colour or pattern keeps drawing none.
    if (mBackgroundPattern) setBackgroundPattern(pBackgroundPattern);
    ZarvoRaise(BackingScaleChanged, v);
}

// ===================================================================
// Rendering to other graphics, snapshots and printing
// ===================================================================

void ZarvoScrollingCanvas::RenderCocoa(fw::Graphics& g, bool includeScrolling, bool includeDrag,
                                       bool includeOverlay) {
    // Draws the whole content stretched to the target's size, whatever part is scrolled into view:
    // content 1000 wide on a target of 2000 gets a factor of 2. In buffered mode a layer is drawn
    // only if its buffer already exists; in vector mode the events are raised anew.
    const double W = g.Width(), H = g.Height();
    g.BeginTransparencyLayer(0, 0, W, H);
    if (!isVectorMode()) {
        const std::int64_t contentW = ScrollingLayerWidth(), contentH = ScrollingLayerHeight();
        const double fx = contentW > 0 ? W / D(contentW) : 1, fy = contentH > 0 ? H / D(contentH) : 1;
        const fw::Rect whole(0, 0, contentW, contentH);
        const double resolution = CanvasTiledLayer::ResolutionFor(lZoom);
        if (includeScrolling) {
            if (mImage) g.DrawPicture(mImage, 0, 0, W, H);
            if (RenderImage) {
                RenderImage->Draw(
                    g, whole, resolution,
                    [this](fw::Graphics& tg, const DoubleRect& area, double x, double y) {
                        return ZarvoRaise(PaintScrollingLayer, false, tg, area, 1.0, x, y);
                    },
                    0, 0, fx, fy);
            }
        }
        if (includeDrag && RenderDrag && UseDragLayer) {
            RenderDrag->Draw(
                g, whole, resolution,
                [this](fw::Graphics& tg, const DoubleRect& area, double x, double y) {
                    return ZarvoRaise(PaintDragLayer, false, tg, area, 1.0, x, y);
                },
                0, 0, fx, fy);
        }
    } else {
        if (includeScrolling && mImage) g.DrawPicture(mImage, 0, 0, W, H);
        g.BeginTransparencyLayer(0, 0, W, H);
        const DoubleRect area(0, 0, W, H);
        if (includeScrolling) ZarvoRaise(PaintScrollingLayer, false, g, area, 1.0, 0.0, 0.0);
        if (includeDrag) ZarvoRaise(PaintDragLayer, false, g, area, 1.0, 0.0, 0.0);
        g.EndTransparencyLayer();
    }
    if (includeOverlay && mOverlayImage) DrawAtOwnSize(g, mOverlayImage, 0, D(Height()) - mOverlayImage->Height());
    g.EndTransparencyLayer();
}

void ZarvoScrollingCanvas::RenderToGraphics(fw::Graphics& g, bool includeScrolling, bool includeDrag,
                                            bool includeOverlay) {
    RenderCocoa(g, includeScrolling, includeDrag, includeOverlay);
    if (Bordered()) {
        g.SetForeColor(BorderColor);
        g.DrawRect(0, 0, g.Width(), g.Height());
    }
}

// Takes the larger size of the chosen parts: content of 1000 by 300 plus an overlay on a view of
// 800 by 600 gives 1000 by 600. Each side is limited to 32766. Callers must expect null when a
// side is under 1.
fw::PictureRef ZarvoScrollingCanvas::Snapshot(bool includeScrolling, bool includeDrag, bool includeOverlay) {
    double w = 0, h = 0;
    if (includeScrolling || includeDrag) {
        w = D(ScrollingLayerWidth());
        h = D(ScrollingLayerHeight());
    }
    if (includeOverlay) {
        w = std::max(w, D(Width()));
        h = std::max(h, D(Height()));
    }
    w = ZarvoGeometry::MinD(32766, w);
    h = ZarvoGeometry::MinD(32766, h);
    if (Trunc(w) < 1 || Trunc(h) < 1) return nullptr;
    fw::PictureRef picture = fw::Picture::Create(static_cast<int>(Trunc(w)), static_cast<int>(Trunc(h)));
    RenderToGraphics(*picture->Graphics(), includeScrolling, includeDrag, includeOverlay);
    return picture;
}

void ZarvoScrollingCanvas::PrintTo(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t sourceX,
                                   std::int64_t sourceY, std::int64_t, std::int64_t, double scale) {
    // A clone, so that a change made to mbounds in place during the print can't alter the saved
    // values.
    const DoubleRectRef savedBounds = mbounds->Clone();
    const double savedBackingScale = mBackingScale;
    const double savedZoom = mZoom;
    const double savedZoomInEffect = lZoom;
    if (ScrollH) ScrollH->Hide(true);
    if (ScrollV) ScrollV->Hide(true);
    // Used after success and after an exception alike, so the canvas on screen gets back its zoom,
    // content rectangle and backing scale. setBackingScale raises BackingScaleChanged both here
    // and when printing starts.
    auto restore = [&] {
        setBackingScale(savedBackingScale);
        mbounds = savedBounds;
        mZoom = savedZoom;
        lZoom = savedZoomInEffect;
        Invalidate();
    };
    try {
        setBackingScale(1);
        // The zoom in effect is the one every mapping and layer event uses.
        mZoom = scale;
        lZoom = scale;
        Invalidate();
        // Runs the tick by hand, so that waiting regions reach the buffers before PaintCocoa draws
        // from them.
        RefreshTimerRun(*RefreshTimer);
        mbounds = MakeRect(D(x) * scale - D(sourceX), D(y) * scale - D(sourceY), D(ScrollingLayerWidth()) * scale,
                           D(ScrollingLayerHeight()) * scale);
        PaintCocoa(g, {fw::Rect(0, 0, Trunc(mbounds->width()), Trunc(mbounds->height()))}, false, 0, 0, true);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}
