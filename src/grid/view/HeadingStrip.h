#pragma once
// The grid's heading strip: its geometry and its cache of segment pictures,
// the locked columns' headings, heading cells with their backgrounds,
// captions, sort indicators and check-all boxes, the translucent heading's
// frame, and the column pictures of column drags and resizes.
//
// The strip keeps the heading's state (the segment cache, the static and
// translucent heading, the column drag's pictures and positions) and reads
// everything else through HeadingStripHost: the store read only, the column
// layout, the appearance, the owner's paint events and the renderer's text,
// check box and row pictures. The view forwards its heading operations here.
//
// Columns are display positions. Main thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "grid/view/HeadingStripHost.h"

class QWidget;

namespace ZarvoDataView::Internal {

class HeadingStrip {
public:
    explicit HeadingStrip(HeadingStripHost& host) : host_(host) {}

    // ---- plans and looks (no view needed) ----
    // The strip's top and segments. `left` is the content's left edge in view
    // points (minus the horizontal scroll position), `contentTop` the
    // content's top likewise.
    static HeadingStripPlan PlanHeadingStrip(double left, double contentTop, double viewWidth, bool headerViewMode,
                                             bool staticHeader, std::int64_t headerOffset);
    // The cells a segment picture of `pictureWidth` pixels starting at
    // content pixel `x` paints: each column overlaps its right neighbour by
    // one pixel; columns of zero actual width are left out (but still count
    // for the filler's start). The right bound is x + width x `scale`, in the
    // units the caller passes (pixels, or points in header-view mode).
    static std::vector<HeadingCellSpan> PlanHeadingSegment(const std::vector<double>& colx,
                                                           const std::vector<double>& scaledWidths,
                                                           const std::vector<std::int64_t>& actualWidths,
                                                           std::int64_t columnCount, double x, double width,
                                                           double scale, std::int64_t pictureWidth);
    // Width in view points of the locked columns' headings.
    static std::int64_t LockedHeadingWidth(const std::vector<std::int64_t>& actualWidths, std::int64_t lockedCount,
                                           double zoom);
    // Colour of the shaded heading look: hue, saturation and value limited to
    // 0 ... 1, the alpha to 0 ... 255.
    static fw::Color mhsv(double hue, double saturation, double value, double alpha);
    // The view's own sort triangle placed at the right end of a cell of the
    // given left, width and height.
    static SortTriangleShape SortTriangleFor(bool pointsUp, double cellLeft, double cellWidth, double cellHeight,
                                             double pixelScale);
    // The caption colour of a heading cell: the sort column's selected
    // colours or the plain ones, the system's with system headings on, else
    // the column's (a colour with transparency 255 is unset) or the view's;
    // a disabled control's colour replaces either; printed without a
    // background, opaque black.
    static fw::Color HeadingTextColorFor(const HeadingTextColours& colours, bool systemHeaders, bool enabled,
                                         bool printing, bool drawBackground);
    static HeadingCellMetrics HeadingCellMetricsFor(double columnTextSize, std::int64_t viewTextSize,
                                                    double systemFontSize, double scale, std::int64_t padding,
                                                    std::int64_t width, bool checkAllBox, bool sortIndicator);
    // The view's own heading background of one cell: the flat look, or the
    // shaded look derived from the heading colour with a darker shading for
    // the sort column. `x`, `width` and `height` are in the target's units;
    // the cell's top is 0.
    static void PaintOwnHeadingBackground(fw::Graphics& g, const OwnHeadingLook& look, double x, double width,
                                          double height);
    static VibrantHeaderFrame CalculateVibrantHeaderFrame(const VibrantHeaderInputs& in);
    // The fading table of translucent column pictures: entry k moves a mask
    // value a fifth of the way to white (transparent).
    static const std::array<std::uint8_t, 256>& maskArray();
    // One step of a column sliding to its new place: a quarter of the
    // remaining distance, at least 1.
    static std::int64_t ColumnDragStep(std::int64_t current, std::int64_t destination);

    // Whole units as the heading's pictures count them: truncated toward
    // zero, 0 for NaN and infinities; and a picture's side in pixels, 1 to
    // 32,000.
    static std::int64_t Trunc(double v);
    static int PixelSide(double v);

    // ---- drawing ----
    // Draws the heading strip into `g` (overlay graphics in view points, or
    // the translucent heading's own picture in header-view mode).
    void Draw_StaticHeader(fw::Graphics& g, bool headerViewMode);
    // One segment picture of the heading strip: the cells whose columns
    // start before x + width x backing scale (x in content pixels).
    fw::PictureRef Render_HeaderSeg(double x, double width);
    // Draws one cell in the style of a column heading (heading pictures, and
    // cells of heading-style columns, which pass their row; -1 for a heading).
    void Render_HeaderCell(fw::Graphics& g, const std::string& text, std::int64_t column, std::int64_t x,
                           std::int64_t width, std::int64_t height, double scale, bool printing,
                           bool opaqueBackground, std::int64_t row);
    // The standard background of one heading cell (own flat or shaded look,
    // or the style's header section with its sort indicator), and of the
    // filler right of the last column (column -1). Units of `g` (pixels).
    void StandardHeadingBackgroundPaint(fw::Graphics& g, std::int64_t column, double x, double width,
                                        double height);
    // The style's header section of width x height pixels (direction 1
    // ascending, -1 descending, 0 none); its body only with system headings
    // on, its sort indicator only with system sort indicators on.
    fw::PictureRef Render_MacHeaderCell(double width, double height, bool pressed, std::int64_t direction);
    // The view's own sort triangle at the right end of the rectangle, in the
    // graphics' current colour (nothing with system sort indicators on).
    void Render_SortTriangle(fw::Graphics& g, bool pointsUp, double left, double top, double width,
                             double height);
    // Whether the heading cell of `column` looks pressed: the press began on
    // it and the pointer is still inside the heading and the column.
    bool HeadingCellPressed(std::int64_t column);
    // The colour the strip is laid on (the palette's control background).
    fw::Color HeadingStripBackground() const;

    // ---- column pictures ----
    // A picture of one column (the column count is the area right of the
    // last column) as the view shows it: heading on top, the visible and
    // locked rows below, y 0 at the view's top. Width in device pixels, -1
    // for the column's own; `translucent` fades it.
    fw::PictureRef render_Column(std::int64_t column, bool translucent, std::int64_t width);
    // Column drag and column resize feedback on the overlay layer.
    void Draw_DraggingColumns(fw::Graphics& g, double x, double y);
    void Draw_ResizingCOlumns(fw::Graphics& g, double x, double y);

    // ---- the translucent heading ----
    // Turns the translucent heading on. Linux has no visual-effect view: the
    // heading becomes static and keeps being drawn by the overlay.
    void iEnableVibrantHeader();
    // Re-frames the translucent heading's view (nothing without one).
    void AdjustVibrantHeader();

    // ---- state ----
    // Segment pictures of the strip, by segment; renewed whenever what the
    // heading shows changes.
    HeadingCacheRef RenderedHeading;
    bool hasVibrantHeader = false;
    QWidget* MyVibrantView = nullptr;  // the translucent heading's views; none on Linux
    QWidget* MyHeaderView = nullptr;
    bool iStaticHeader = false;
    std::int64_t iHeadingBGAlpha = 0;
    // The dragged column's picture (made when a column drag starts), the
    // grab offset from its left edge and the pointer's x, in content points.
    fw::PictureRef ColumnDragImage;
    std::int64_t ColumnDraggingOffset = 0;
    std::int64_t dragx = 0;
    // The pictures of the other columns during a column drag or resize, by
    // display column.
    std::vector<fw::PictureRef> DraggingColumnImages;
    // The dragged column (-1 none), where each column is drawn now and
    // where it goes (content points); true while any of them still moves.
    std::int64_t ColumnDraggingIndex = -1;
    std::vector<std::int64_t> ColumnDragCurrentPos, ColumnDragNewPositions;
    bool ColDragAnimating = false;

private:
    // Actual widths of the first `count` columns (0 past the store's).
    std::vector<std::int64_t> ActualWidths(std::int64_t count) const;

    HeadingStripHost& host_;
};

}  // namespace ZarvoDataView::Internal
