/*
 * Keeps a large canvas painted as a grid of cached tiles and draws the visible part from them.
 * Draw finds the tiles under the visible area, has MakeRoom evict distant ones, then reuses or
 * paints each tile and places it on the target. RepaintRegion refreshes part of the tiles already
 * cached, going through a scratch picture that the caller keeps between calls. Both work on the
 * shared tile map, where a tile counts as usable for drawing only if its stored resolution equals
 * the requested one.
 */
#include "canvas/CanvasPaintingBuffers.h"

#include <algorithm>
#include <cmath>

#include "platform/draw/Graphics.h"

using ZarvoGeometry::DoubleRect;

// Rectangles that don't overlap give a zero or negative width or height rather than an empty
// rectangle, so callers must test the size before using the result.
fw::Rect CanvasRectIntersection(const fw::Rect& a, const fw::Rect& b) {
    const std::int64_t left = std::max(a.Left, b.Left);
    const std::int64_t top = std::max(a.Top, b.Top);
    const std::int64_t right = std::min(a.Right(), b.Right());
    const std::int64_t bottom = std::min(a.Bottom(), b.Bottom());
    return {left, top, right - left, bottom - top};
}

// Rounds the zoom up to a power of two, so small zoom changes keep the same resolution and the
// cached tiles stay usable. A zoom of 0.3 has a log2 of about -1.74, which rounds up to -1 and
// gives 0.5.
double CanvasTiledLayer::ResolutionFor(double zoom) {
    // The negated comparison also catches NaN, which would otherwise reach the logarithm.
    if (!(zoom < 1)) return 1;
    if (!(zoom > 0)) return 1.0 / 1024;
    const double r = std::exp2(std::ceil(std::log2(zoom)));
    return std::clamp(r, 1.0 / 1024, 1.0);
}

fw::Rect CanvasTiledLayer::TileRect(const Key& key) const {
    const std::int64_t left = key.first * kTileSize;
    const std::int64_t top = key.second * kTileSize;
    // Tiles in the last column and row are cut off at the canvas edge, so they can be smaller than
    // kTileSize.
    return {left, top, std::min(kTileSize, width_ - left), std::min(kTileSize, height_ - top)};
}

// Touches only tiles already in the map; parts of the region without a tile are painted when Draw
// needs them. When the painter returns false the loop stops: tiles handled earlier keep their new
// content, while the current one is unchanged because painting went to the scratch picture.
bool CanvasTiledLayer::RepaintRegion(const fw::Rect& region, const Painter& paint, fw::PictureRef& scratch,
                                     bool grow) {
    for (auto& [key, tile] : tiles_) {
        const fw::Rect t = TileRect(key);
        const fw::Rect piece = CanvasRectIntersection(region, t);
        if (piece.Width < 1 || piece.Height < 1) continue;
        const int w = static_cast<int>(piece.Width);
        const int h = static_cast<int>(piece.Height);
        // With grow, a larger scratch picture will do; without it, the size must match exactly.
        // The scale must equal the tile's in both cases.
        const bool fits = scratch && scratch->Scale() == tile.resolution &&
                          (grow ? scratch->Width() >= w && scratch->Height() >= h
                                : scratch->Width() == w && scratch->Height() == h);
        if (!fits) {
            // Taking the larger of old and new size stops pieces of alternating shape from forcing
            // a new picture each time: 100x20 followed by 30x80 yields 100x80, which fits both.
            const int sw = grow && scratch && scratch->Scale() == tile.resolution ? std::max(w, scratch->Width()) : w;
            const int sh =
                grow && scratch && scratch->Scale() == tile.resolution ? std::max(h, scratch->Height()) : h;
            scratch = fw::Picture::Create(sw, sh, tile.resolution);
        }
        auto sg = scratch->Graphics();
        // The scratch picture may still hold the previous piece.
        sg->ClearRect(0, 0, scratch->Width(), scratch->Height());
        const DoubleRect area(static_cast<double>(piece.Left), static_cast<double>(piece.Top),
                              static_cast<double>(piece.Width), static_cast<double>(piece.Height));
        if (!paint(*sg, area, static_cast<double>(piece.Left), static_cast<double>(piece.Top))) return false;
        // Only the repainted piece is copied, whatever the scratch picture's size.
        auto tg = tile.picture->Graphics();
        const double x = static_cast<double>(piece.Left - t.Left);
        const double y = static_cast<double>(piece.Top - t.Top);
        // Clearing first keeps old pixels from showing through where the new piece is transparent.
        tg->ClearRect(x, y, w, h);
        tg->DrawPicture(scratch, x, y, w, h, 0, 0, w, h);
    }
    return true;
}

// Evicts tiles, farthest centre first, until the requested number fits under kMaxTiles. Tiles
// overlapping the keep area are never evicted, so the limit may still be exceeded on return.
void CanvasTiledLayer::MakeRoom(const fw::Rect& keep, std::size_t room) {
    const double cx = static_cast<double>(keep.Left) + static_cast<double>(keep.Width) / 2;
    const double cy = static_cast<double>(keep.Top) + static_cast<double>(keep.Height) / 2;
    while (tiles_.size() + room > kMaxTiles) {
        auto farthest = tiles_.end();
        double farthestDistance = -1;
        for (auto it = tiles_.begin(); it != tiles_.end(); ++it) {
            const fw::Rect t = TileRect(it->first);
            const fw::Rect common = CanvasRectIntersection(t, keep);
            if (common.Width > 0 && common.Height > 0) continue;
            const double dx = static_cast<double>(t.Left) + static_cast<double>(t.Width) / 2 - cx;
            const double dy = static_cast<double>(t.Top) + static_cast<double>(t.Height) / 2 - cy;
            const double d = dx * dx + dy * dy;
            if (d > farthestDistance) {
                farthestDistance = d;
                farthest = it;
            }
        }
        // Every remaining tile overlaps the keep area, so looping again would never end.
        if (farthest == tiles_.end()) return;
        tiles_.erase(farthest);
    }
}

void CanvasTiledLayer::Draw(fw::Graphics& g, const fw::Rect& visible, double resolution, const Painter& paint,
                            double left, double top, double fx, double fy) {
    const fw::Rect shown = CanvasRectIntersection(visible, {0, 0, width_, height_});
    if (shown.Width < 1 || shown.Height < 1) return;
    // Right and bottom are exclusive; subtracting 1 keeps an area that ends exactly on a tile
    // border from pulling in the next column or row.
    const std::int64_t c0 = shown.Left / kTileSize, c1 = (shown.Right() - 1) / kTileSize;
    const std::int64_t r0 = shown.Top / kTileSize, r1 = (shown.Bottom() - 1) / kTileSize;
    std::size_t missing = 0;
    for (std::int64_t r = r0; r <= r1; ++r) {
        for (std::int64_t c = c0; c <= c1; ++c) {
            auto it = tiles_.find({c, r});
            if (it == tiles_.end() || it->second.resolution != resolution) ++missing;
        }
    }
    MakeRoom(shown, missing);
    for (std::int64_t r = r0; r <= r1; ++r) {
        for (std::int64_t c = c0; c <= c1; ++c) {
            const Key key{c, r};
            const fw::Rect t = TileRect(key);
            fw::PictureRef picture;
            auto it = tiles_.find(key);
            if (it != tiles_.end() && it->second.resolution == resolution) {
                picture = it->second.picture;
            } else {
                // Removing the outdated tile first frees its slot for the size check below.
                if (it != tiles_.end()) tiles_.erase(it);
                picture = fw::Picture::Create(static_cast<int>(t.Width), static_cast<int>(t.Height), resolution);
                const DoubleRect area(static_cast<double>(t.Left), static_cast<double>(t.Top),
                                      static_cast<double>(t.Width), static_cast<double>(t.Height));
                // A whole tile is painted afresh: the painter's answer changes nothing.
                paint(*picture->Graphics(), area, static_cast<double>(t.Left), static_cast<double>(t.Top));
                // When the map is full the picture is still drawn below, but it is not kept and
                // will be painted again next time.
                if (tiles_.size() < kMaxTiles) tiles_[key] = Tile{picture, resolution};
            }
            // Canvas coordinates are scaled by fx and fy and then offset: with fx 0.5, a tile
            // starting at 512 lands at left + 256.
            g.DrawPicture(picture, left + static_cast<double>(t.Left) * fx, top + static_cast<double>(t.Top) * fy,
                          static_cast<double>(t.Width) * fx, static_cast<double>(t.Height) * fy);
        }
    }
}

