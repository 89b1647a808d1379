#pragma once
// The heading strip's own state (HeadingStrip.h's private base), in a header
// of its own so that the tests that look at it through their probe
// (HeadingState(view), tests/grid/view/ViewProbe.h) need not read the
// strip's operations.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "grid/view/HeadingStripHost.h"
#include "platform/draw/PictureFwd.h"

class QWidget;

namespace ZarvoDataView::Internal {

// The heading strip's state: the sort indicator, the pressed heading, the
// segment cache, the static and translucent heading, the column drag's
// pictures, positions and proposed place, the resized column and the
// resize's saved width expressions. Only the strip reads and writes it (its
// private base); the tests reach it through their probe (ViewProbe,
// HeadingState(view)).
struct HeadingStripState {
    // The sort indicator's column (-1 none): the column the rows are sorted
    // by, in the direction its record holds.
    std::int64_t SortColumn = -1;
    // The column whose heading the last press began on (-1 none).
    std::int64_t PressedColumn = -1;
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
    // The place proposed for the dragged column.
    std::int64_t ColumnDragNewIndex = 0;
    // The column resized by its right edge (-1 none); the view's
    // setColumnResizingIndex starts and ends a resize, the layout's fitting
    // reads it.
    std::int64_t ColumnResizingIndex = -1;
    // The last edge position a resize step accepted (-1 none yet).
    std::int64_t ColumnResizeLastAcceptedX = 0;
    // The width expressions a resize replaced, by display column.
    std::vector<std::string> DragResizeColumnOrigins;
};

}  // namespace ZarvoDataView::Internal
