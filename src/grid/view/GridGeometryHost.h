#pragma once
// What the grid's geometry (GridGeometry.h) asks of its view: the view's
// size, zoom and scroll position (and a scroll to a rectangle), the columns laid out, the heading above
// the rows, the scroll bar beside them, a dragged-rows image below them, and
// the content height it sets.
//
// Rows are row indices; columns are display positions; points are content
// points, unzoomed, with the heading strip at the top. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/core/Geometry.h"

namespace ZarvoDataView::Internal {

// The view as the geometry reads it: its size in view points, the zoom the
// user set and the one the content is drawn at, its backing scale, and
// whether it is open.
struct GeometryViewport {
    std::int64_t width = 0;
    std::int64_t height = 0;
    double zoom = 1;
    double appliedZoom = 1;
    double backingScale = 1;
    bool open = false;
};

// The heading above the rows: whether it shows, its height (0 when it does
// not), and the offset below it as set and as used (never negative).
struct GeometryHeading {
    bool shown = false;
    std::int64_t height = 0;
    std::int64_t offsetSetting = 0;
    std::int64_t offset = 0;
};

class GridGeometryHost {
public:
    virtual ~GridGeometryHost() = default;

    virtual GeometryViewport GeometryView() const = 0;
    // The horizontal and vertical scroll position (view points), and the
    // view scrolled to show a rectangle (content points) over `duration`
    // seconds (-1 the canvas's own).
    virtual double GeometryScrollX() const = 0;
    virtual double GeometryScrollY() const = 0;
    virtual void GeometryScrollTo(const fw::Rect& area, double duration) = 0;
    // The columns' widths, laid out when they have none (shared with the
    // renderer's and the heading strip's faces).
    virtual const std::vector<std::int64_t>& GridColumnWidths() const = 0;
    // The space above row 0 (heading and offset), zoomed (shared with the row layout).
    virtual std::int64_t LayoutHeadingSpaceScaled() = 0;
    virtual GeometryHeading GeometryHeadingBand() const = 0;
    // The horizontal scroll bar's space below the rows; 0 when it hides itself or is not shown.
    virtual std::int64_t GeometryHScrollerSpace() const = 0;
    // The height in pixels of the rows image a row drag shows; 0 without one.
    virtual std::int64_t GeometryDraggedRowsPixelHeight() const = 0;
    // Whether a row is a group row (drawn across the whole view).
    virtual bool GeometryRowIsGroup(std::int64_t row) const = 0;
    // The content's height in content points, and that height set.
    virtual std::int64_t GeometryContentHeight() const = 0;
    virtual void GeometrySetContentHeight(std::int64_t height) = 0;
    // Whether the owner numbers the columns by insertion order (shared with
    // the column records' face).
    virtual bool ColumnsByInsertionOrder() const = 0;
    // The columns laid out again in full, their widths answered.
    virtual const std::vector<std::int64_t>& GeometryLayOutColumns() = 0;
    // The heading strip's cache made anew, and every row made again (the
    // heading again and every cell's picture dropped).
    virtual void GeometryRenewHeading() = 0;
    virtual void GeometryRerender() = 0;
};

}  // namespace ZarvoDataView::Internal
