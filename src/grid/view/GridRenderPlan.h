#pragma once
// The grid renderer's static planning steps and looks, which need no
// renderer: the cells a row segment paints, the content layer's segments and
// the rows a paint walks with their places, a drop shadow's colour and room,
// the softened focus colour, the disclosure triangle, a group row's lightened
// text colour, the dragged rows' fade and a check box picture's slot; and
// the counts of what the renderer's paints visited (PaintCounts).
// They are free functions of the namespace GridRenderPlan, as a layout's
// steps are, which the renderer (GridRenderer.h) calls by that name; the
// tests of these steps include only this header.
//
// Main thread only (as the renderer; the steps themselves keep no state).

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Color.h"

namespace ZarvoDataView::Internal {

// What the renderer's paints have visited since the counts were last cleared
// (GridRenderer::PaintVisits; counts, not clocks, so that a test can tell a
// paint's cost follows what it shows): rows walked by the content layer's
// pass, segment pictures rendered for it, cells handed to the grid-line pass
// and the cells its edge lookups looked at, and the descendants that
// child-rows pictures looked at and drew.
struct PaintCounts {
    std::int64_t rows = 0;
    std::int64_t segments = 0;
    std::int64_t gridCells = 0;
    std::int64_t edgeCells = 0;
    std::int64_t childRowsVisited = 0;
    std::int64_t childRowsDrawn = 0;
};

namespace GridRenderPlan {
// One cell of a row segment as the segment paints it: the display column
// painted, its left edge in the segment's picture (device pixels, may be
// negative for a span that starts left of the segment) and its width;
// `filler` for the area right of the last column.
struct SegmentCell {
    std::int64_t column = 0;
    double x = 0;
    std::int64_t width = 0;
    bool filler = false;
    friend bool operator==(const SegmentCell&, const SegmentCell&) = default;
};
// The content layer's segments: width W in points and the first segment
// index k0 at the content's scroll position.
struct PaintSegments {
    std::int64_t width = 1;
    std::int64_t first = 0;
    friend bool operator==(const PaintSegments&, const PaintSegments&) = default;
};
// A painted row's top and height in the layer's pixels.
struct PaintRowPlace {
    std::int64_t top = 0;
    std::int64_t height = 0;
    friend bool operator==(const PaintRowPlace&, const PaintRowPlace&) = default;
};

// The cells a segment of a row paints, left to right. `colx` holds the
// columns' left edges in device pixels plus the right edge of the last;
// `spanningColumn(c)` answers the column of the cell whose span covers
// (row, c), or -1; `span(p)` the column span of (row, p), at least 1;
// `lastScaledWidth` is the last column's scaled width.
std::vector<SegmentCell> Plan_RowSegCells(const std::vector<double>& colx, std::int64_t columnCount,
                                          std::int64_t offset, std::int64_t width, std::int64_t first,
                                          std::int64_t last,
                                          const std::function<std::int64_t(std::int64_t)>& spanningColumn,
                                          const std::function<std::int64_t(std::int64_t)>& span,
                                          double lastScaledWidth);
// Whether the cells' background rectangles (each from the floor of its x,
// `width` wide) lie side by side with no gap from the picture's left edge
// to at least `pictureWidth`.
bool CellsSpanAcross(const std::vector<SegmentCell>& cells, std::int64_t pictureWidth);
// The shadow colour's red, green, blue and opacity, each 0 to 1.
std::array<double, 4> ShadowComponents(fw::Color color);
// Room around a picture that gets a shadow of `size`: left, top, right,
// bottom.
std::array<std::int64_t, 4> ShadowMargins(std::int64_t size, bool above, bool below, bool left,
                                          bool right);
// The content layer's segments: width W in points (the smaller of the
// view's width and the content's) and the first segment index k0 at the
// content's scroll position; W is at least 1.
PaintSegments Calculate_PaintSegments(double viewWidth, double boundsLeft, double boundsWidth);
// The rows a content paint walks: the locked rows 0 .. locked - 1, then
// `first` .. `last` (first is raised to locked - 1).
std::vector<std::int64_t> Build_PaintRowList(std::int64_t lockedRows, std::int64_t first,
                                             std::int64_t last);
// A painted row's top and height in the layer's pixels: `s` pixels per
// content unit, `headingSpace` above the rows, `oy` the vertical origin;
// `ownHeight` rows (the last data row, rows past it, locked rows) take
// ceil(baseHeight x s) + 1, the others reach the next row's top.
PaintRowPlace Place_PaintRow(double rowTop, double nextRowTop, double baseHeight, double s,
                             std::int64_t headingSpace, double oy, bool ownHeight);
// The focus colour softened toward the middle of its brightness: value
// 0.5 + |v - 0.5| x 0.7, hue and saturation kept, opaque.
fw::Color SoftenedFocusColor(fw::Color color);
// The disclosure triangle (pointing right at rotation 0) as a polygon:
// the corners (-3, -4), (4, 0), (-3, 4) turned by `rotation` radians,
// scaled by `scale` and moved to (x, y); as x1, y1, x2, y2, x3, y3.
std::vector<double> DisclosureFigure(double x, double y, double scale, double rotation);
// A group row's text colour: the value raised by a quarter (at most 1),
// hue and saturation kept, opaque.
fw::Color LightenedGroupColor(fw::Color color);
// The fade of dragged-row pictures, applied to a mask (0 opaque, 255
// transparent): entry k keeps three quarters of the opacity, rounded up.
const std::array<std::uint8_t, 256>& DraggedRowsMaskArray();
// ---- native control images ----
// Drawn by the style at the backing scale. The check box, pop-up and
// date pictures are cached (dropped by the appearance and scale
// changes); the progress bar is drawn anew into one buffer shared by all
// views, so callers draw it at once.
// Slot of a check box picture: 0 checked, 1 inactive checked, 2
// unchecked, 3 mixed, 4 inactive mixed; `lively` is an enabled box in an
// active window.
int CheckBoxSlot(std::int64_t state, bool lively);
}  // namespace GridRenderPlan

}  // namespace ZarvoDataView::Internal
