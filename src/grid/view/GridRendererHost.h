#pragma once
// What the grid's renderer (GridRenderer.h) reads of its view beyond the
// view's public face: the store it draws (read only), the zoom in effect and
// the backing scale as the canvas holds them, the pointer's height and the
// canvas's clipping of a graphics context. Everything else the renderer
// reads through the view's public operations.
//
// Main thread only.

#include <cstdint>

namespace fw {
class Graphics;
}

namespace ZarvoDataView::Internal {

class DataSource;

class GridRendererHost {
public:
    virtual ~GridRendererHost() = default;
    // The store shown; fw::NilObjectException when there is none.
    virtual const DataSource& RendererStore() const = 0;
    // The zoom in effect (the canvas's applied zoom, its lZoom).
    virtual double RendererAppliedZoom() const = 0;
    // The canvas's backing scale as it holds it (also before the view opens).
    virtual double RendererBackingScale() const = 0;
    // The pointer's height in the canvas (the canvas's RelativeMouseY).
    virtual std::int64_t RendererPointerY() = 0;
    // The canvas's ClipGraphics: clip true saves g's state and clips it to
    // (x, y, w, h) shifted by (dx, dy); clip false restores it.
    virtual void RendererClip(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t dx, std::int64_t dy,
                              std::int64_t w, std::int64_t h, bool clip) = 0;
};

}  // namespace ZarvoDataView::Internal
