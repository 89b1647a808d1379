#pragma once
// The heading strip's static plans and looks, which need no strip: where the
// strip and its segments go, the cells of a segment picture, the locked
// columns' heading width, the shaded look's colour, the own sort triangle, a
// caption's colour and metrics, the own heading background, the translucent
// heading's frame, the column pictures' fade and slide step, and whole units
// as the heading's pictures count them. They are free functions of the
// namespace HeadingPlan, which the strip (HeadingStrip.h) calls by that
// name; the tests of these steps include only this header.
//
// Main thread only (as the strip; the steps themselves keep no state).

#include <array>
#include <cstdint>
#include <vector>

#include "grid/view/HeadingStripHost.h"
#include "platform/core/Color.h"

namespace fw {
class Graphics;
}

namespace ZarvoDataView::Internal {

namespace HeadingPlan {
// The strip's top and segments. `left` is the content's left edge in view
// points (minus the horizontal scroll position), `contentTop` the
// content's top likewise.
HeadingStripPlan PlanHeadingStrip(double left, double contentTop, double viewWidth, bool headerViewMode,
                                  bool staticHeader, std::int64_t headerOffset);
// The cells a segment picture of `pictureWidth` pixels starting at
// content pixel `x` paints: each column overlaps its right neighbour by
// one pixel; columns of zero actual width are left out (but still count
// for the filler's start). The right bound is x + width x `scale`, in the
// units the caller passes (pixels, or points in header-view mode).
std::vector<HeadingCellSpan> PlanHeadingSegment(const std::vector<double>& colx,
                                                const std::vector<double>& scaledWidths,
                                                const std::vector<std::int64_t>& actualWidths,
                                                std::int64_t columnCount, double x, double width,
                                                double scale, std::int64_t pictureWidth);
// Width in view points of the locked columns' headings.
std::int64_t LockedHeadingWidth(const std::vector<std::int64_t>& actualWidths, std::int64_t lockedCount,
                                double zoom);
// Colour of the shaded heading look: hue, saturation and value limited to
// 0 ... 1, the alpha to 0 ... 255.
fw::Color mhsv(double hue, double saturation, double value, double alpha);
// The view's own sort triangle placed at the right end of a cell of the
// given left, width and height.
SortTriangleShape SortTriangleFor(bool pointsUp, double cellLeft, double cellWidth, double cellHeight,
                                  double pixelScale);
// The caption colour of a heading cell: the sort column's selected
// colours or the plain ones, the system's with system headings on, else
// the column's (a colour with transparency 255 is unset) or the view's;
// a disabled control's colour replaces either; printed without a
// background, opaque black.
fw::Color HeadingTextColorFor(const HeadingTextColours& colours, bool systemHeaders, bool enabled,
                              bool printing, bool drawBackground);
HeadingCellMetrics HeadingCellMetricsFor(double columnTextSize, std::int64_t viewTextSize,
                                         double systemFontSize, double scale, std::int64_t padding,
                                         std::int64_t width, bool checkAllBox, bool sortIndicator);
// The view's own heading background of one cell: the flat look, or the
// shaded look derived from the heading colour with a darker shading for
// the sort column. `x`, `width` and `height` are in the target's units;
// the cell's top is 0.
void PaintOwnHeadingBackground(fw::Graphics& g, const OwnHeadingLook& look, double x, double width,
                               double height);
VibrantHeaderFrame CalculateVibrantHeaderFrame(const VibrantHeaderInputs& in);
// The fading table of translucent column pictures: entry k moves a mask
// value a fifth of the way to white (transparent).
const std::array<std::uint8_t, 256>& maskArray();
// One step of a column sliding to its new place: a quarter of the
// remaining distance, at least 1.
std::int64_t ColumnDragStep(std::int64_t current, std::int64_t destination);

// Whole units as the heading's pictures count them: truncated toward
// zero, 0 for NaN and infinities; and a picture's side in pixels, 1 to
// 32,000.
std::int64_t Trunc(double v);
int PixelSide(double v);
}  // namespace HeadingPlan

}  // namespace ZarvoDataView::Internal
