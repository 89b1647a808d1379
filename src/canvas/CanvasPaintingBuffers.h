#pragma once
// A cached layer of the scrolling canvas's content (the scrolling or the drag
// layer), kept in square tiles of content units instead of one picture of the
// whole content, so that a tall or wide content never needs one huge picture.
//
// - Tiles are painted when first needed (a frame shows them) and repainted
//   region by region when their content changes; a tile that does not exist
//   is simply painted afresh when it is next shown, so no change is lost.
// - At most kMaxTiles tiles are kept (1 MiB each at one pixel per unit);
//   tiles beyond that, the ones farthest from what is shown first, are
//   dropped, and a frame that needs more draws the extra ones without
//   keeping them.
// - A tile holds one pixel per content unit while the content is shown at a
//   zoom of 1 or more; shown smaller it holds fewer (the zoom rounded up to a
//   power of two), so a zoomed-out frame needs no more pixels than it shows.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "platform/core/Geometry.h"
#include "platform/draw/Picture.h"
#include "support/ZarvoGeometry.h"

namespace fw {
class Graphics;
}

class CanvasTiledLayer {
public:
    static constexpr std::int64_t kTileSize = 512;
    static constexpr std::size_t kMaxTiles = 64;

    // Paints `area` (content units) into g, whose top-left corner shows the
    // content point (x, y) at one unit per point. True: painted.
    using Painter = std::function<bool(fw::Graphics& g, const ZarvoGeometry::DoubleRect& area, double x, double y)>;

    CanvasTiledLayer(std::int64_t width, std::int64_t height) : width_(width), height_(height) {}

    std::int64_t Width() const { return width_; }
    std::int64_t Height() const { return height_; }
    std::size_t TileCount() const { return tiles_.size(); }
    // The tile resolution (pixels per unit) for content shown at `zoom`.
    static double ResolutionFor(double zoom);

    // Repaints the part of `region` (content units) that lies in existing
    // tiles: each piece is painted into `scratch` (replaced when too small;
    // `grow` keeps a larger one) and, when the painter answers true, copied
    // over that piece alone. False when the painter declined a piece (the
    // remaining pieces are not asked).
    bool RepaintRegion(const fw::Rect& region, const Painter& paint, fw::PictureRef& scratch, bool grow);

    // Draws the tiles covering `visible` (content units) at `resolution`,
    // painting missing ones (or ones of another resolution), into g: content
    // point (x, y) at (left + x * fx, top + y * fy).
    void Draw(fw::Graphics& g, const fw::Rect& visible, double resolution, const Painter& paint, double left,
              double top, double fx, double fy);

private:
    struct Tile {
        fw::PictureRef picture;
        double resolution = 1;
    };
    using Key = std::pair<std::int64_t, std::int64_t>;  // tile column, row

    fw::Rect TileRect(const Key& key) const;
    // Drops tiles outside `keep` (the farthest first) until `room` more fit.
    void MakeRoom(const fw::Rect& keep, std::size_t room);

    std::int64_t width_ = 0;
    std::int64_t height_ = 0;
    std::map<Key, Tile> tiles_;
};

// The common part of two integer rectangles (empty: width or height <= 0).
fw::Rect CanvasRectIntersection(const fw::Rect& a, const fw::Rect& b);
