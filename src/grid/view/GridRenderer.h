#pragma once
// The grid's renderer: everything that draws the store's rows, the same code
// for the screen, pictures, printing and PDF export, through fw::Graphics.
// It holds the row-segment picture caches (one per focus state, the locked
// columns' and the dragged rows') and the state of the content layer's
// paint (dragged rows and their gap, the folder animation's style).
//
// The view keeps every operation by its name as a one-line forwarder, and
// the state as references into this object; the rules are described here.
// What the painting reads of the view (geometry, the layouts, attributes
// with their fall-back, selection and focus, appearance) it reads through
// the view it draws. Overridable steps (Render_RowSeg, iRenderCell) are
// called through the view, so a subclass's drawing is used.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

class GridRenderer {
public:
    using SegmentCache = DataViewInternals::SegmentCache;
    using SegmentCacheRef = DataViewInternals::SegmentCacheRef;
    using SegmentCell = DataViewInternals::SegmentCell;
    using PaintSegments = DataViewInternals::PaintSegments;
    using PaintRowPlace = DataViewInternals::PaintRowPlace;
    using FloatingHeading = DataViewInternals::FloatingHeading;
    using GridCellRects = DataViewInternals::GridCellRects;

    explicit GridRenderer(DataViewInternals& view);
    ~GridRenderer();
    GridRenderer(const GridRenderer&) = delete;
    GridRenderer& operator=(const GridRenderer&) = delete;

    // =====================================================================
    // Content layer and row pictures (ViewContentPaint.cpp, ViewRowCache.cpp)
    // =====================================================================

    // The cells a segment of a row paints, left to right. `colx` holds the
    // columns' left edges in device pixels plus the right edge of the last;
    // `spanningColumn(c)` answers the column of the cell whose span covers
    // (row, c), or -1; `span(p)` the column span of (row, p), at least 1;
    // `lastScaledWidth` is the last column's scaled width.
    static std::vector<SegmentCell> Plan_RowSegCells(const std::vector<double>& colx, std::int64_t columnCount,
                                                     std::int64_t offset, std::int64_t width, std::int64_t first,
                                                     std::int64_t last,
                                                     const std::function<std::int64_t(std::int64_t)>& spanningColumn,
                                                     const std::function<std::int64_t(std::int64_t)>& span,
                                                     double lastScaledWidth);
    // The picture of one segment of a row: `offset` and `width` in device
    // pixels, `height` the row height in zoomed points, columns `first` to
    // `last` (display positions; `last` may be one past the last column),
    // `scale` zoom times backing scale. `dragLook`: the cells as a drag
    // shows them (unselected, password cells empty).
    fw::PictureRef Render_RowSeg(std::int64_t row, std::int64_t offset, std::int64_t width, double height,
                                 std::int64_t first, std::int64_t last, double scale, bool paintBackgrounds,
                                 fw::PictureRef target, bool dragLook = false);
    // The cached picture of a segment in the current focus state's cache (or
    // the drag cache, whose segments have the drag look), rendered and
    // stored when missing; the normal caches keep about CacheRowCount
    // segments, oldest dropped first.
    fw::PictureRef Render_AndCache_RowSeg(std::int64_t row, std::int64_t segment, double segmentWidth,
                                          double rowHeight, std::int64_t first, std::int64_t last, bool forDrag);
    // A drop shadow on everything drawn into `g` from now on.
    static void CGSetShadow(fw::Graphics& g, std::int64_t dx, std::int64_t dy, double blur, fw::Color color);
    // The shadow colour's red, green, blue and opacity, each 0 to 1.
    static std::array<double, 4> ShadowComponents(fw::Color color);
    // Room around a picture that gets a shadow of `size`: left, top, right,
    // bottom.
    static std::array<std::int64_t, 4> ShadowMargins(std::int64_t size, bool above, bool below, bool left,
                                                     bool right);
    // A new picture: `source` with room around it and a soft shadow below.
    static fw::PictureRef AddShadow(const fw::PictureRef& source, std::int64_t size, bool above, bool below,
                                    bool left, bool right);

    // The content layer's segments: width W in points (the smaller of the
    // view's width and the content's) and the first segment index k0 at the
    // content's scroll position; W is at least 1.
    static PaintSegments Calculate_PaintSegments(double viewWidth, double boundsLeft, double boundsWidth);
    // The rows a content paint walks: the locked rows 0 .. locked - 1, then
    // `first` .. `last` (first is raised to locked - 1).
    static std::vector<std::int64_t> Build_PaintRowList(std::int64_t lockedRows, std::int64_t first,
                                                        std::int64_t last);
    // A painted row's top and height in the layer's pixels: `s` pixels per
    // content unit, `headingSpace` above the rows, `oy` the vertical origin;
    // `ownHeight` rows (the last data row, rows past it, locked rows) take
    // ceil(baseHeight x s) + 1, the others reach the next row's top.
    static PaintRowPlace Place_PaintRow(double rowTop, double nextRowTop, double baseHeight, double s,
                                        std::int64_t headingSpace, double oy, bool ownHeight);

    // The content layer's paint, as the canvas's PaintScrollingLayer: `area`
    // in content units, `s` layer pixels per content unit, (ox, oy) the
    // content position at the layer's top-left corner. True when it left the
    // layer unpainted (no store, no columns, a column drag or resize, a live
    // resize, or a segment narrower than a point), false after a full pass.
    bool Event_PaintScrollingLayer(fw::Graphics& g, const ZarvoGeometry::DoubleRect& area, double s, double ox,
                                   double oy);
    // The overlay layer's paint (view points): column drag or resize
    // feedback, the owner's drawing, the dragged rows and the heading strip.
    // False when the dragged rows' picture cannot be made.
    bool Event_PaintOverlayLayer(fw::Graphics& g, const fw::Rect& r, double d1, double d2, double d3);
    // A row across the whole view width from device pixel `offset`; 1 x 1
    // before the view opens.
    fw::PictureRef Render_Row(std::int64_t row, std::int64_t offset, bool unused = false);
    // One cell at its size in points (whatever the zoom; its pixels at the
    // backing scale), the column numbered as the owner numbers it.
    fw::PictureRef iRenderCell(std::int64_t row, OwnerColumn column, bool paintBackground);
    // The floating group heading of a paint: the row and where its bottom
    // lies in view pixels; row -1 for none.
    FloatingHeading Calculate_FloatingGroupHeading(std::int64_t headingSpace);
    // The divider beside the locked columns, drawn into their picture at
    // x = width - 2 and width - 1 (the picture is one pixel wider than the
    // locked columns).
    static void DrawLockedDivider(fw::Graphics& g, double x, double height);
    // Total number of segment pictures held by the three normal caches.
    std::size_t SegmentPictureCount() const;

    // The heights of the folder's descendants into FolderAnimationMax (device
    // pixels, hidden rows 0) and the picture of the rows, ChildRowsImage.
    void Render_ChildRows(std::int64_t row);

    // ---- state: row-segment caches ----
    // One cache per focus state (focused, unfocused, inactive window) for the
    // scrolled columns and the same three for the locked columns.
    SegmentCacheRef mRenderedRows, mRenderedRowsUnfocus, mRenderedRowsInactive;
    SegmentCacheRef mRenderedLockedColumnRows, mRenderedLockedColumnRowsUnfocus, mRenderedLockedColumnRowsInactive;
    // The (row, segment) pairs of the normal caches, oldest first.
    std::vector<std::pair<std::int64_t, std::int64_t>> RowSegCacheList;
    std::vector<std::int64_t> CachedLockedColRows;
    std::vector<fw::PictureRef> RowPictureCache;
    std::int64_t CacheRowCount = 200;
    bool LastActiveState = true;

    // ---- state: content layer ----
    // Segment pictures made for the image of dragged rows; not bounded.
    SegmentCacheRef rendered_DraggingRows = std::make_shared<SegmentCache>();
    // Rows being dragged, the gap opened for them (layer units) and the
    // gap's move: offset -1 or 1 selects the opening or closing row,
    // percent its progress 0 to 1.
    std::vector<std::int64_t> DraggingRows;
    std::int64_t DraggingRowsImageSpace = 0;
    double DragRowAnimationOffset = 0;
    double DragRowAnimationPercent = 0;
    bool DragReordering = false;
    std::int64_t DragReorderYOffset = 0;
    // 1: the child rows slide in from under their folder; else uncovered
    // from the top.
    std::int64_t iFolderAnimationStyle = 0;
    // A pop-up choice of a cell is open.
    bool inPopup = false;

private:
    // Working lists of one content paint, kept so a paint allocates nothing
    // once they have grown (made on first use).
    struct ContentPaintLists;
    std::unique_ptr<ContentPaintLists> paintLists_;

    DataViewInternals& view_;
};

}  // namespace ZarvoDataView::Internal
