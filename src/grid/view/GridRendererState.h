#pragma once
// The renderer's own state (GridRenderer.h's private base), in a header of
// its own so that the tests that look at it through their probe
// (RendererState(view), tests/grid/view/ViewProbe.h) need not read the
// renderer's operations.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "grid/view/GridPaintTypes.h"
#include "platform/draw/PictureFwd.h"

namespace ZarvoDataView::Internal {

// The renderer's state: its row-segment caches, the content layer's paint
// state and the caches of its lines and control images. Only the renderer
// reads and writes it (its private base); the tests reach it through
// their probe (ViewProbe, RendererState(view)).
struct GridRendererState {
    // ---- row-segment caches ----
    // One cache per focus state (focused, unfocused, inactive window) for the
    // scrolled columns and the same three for the locked columns.
    SegmentCacheRef mRenderedRows, mRenderedRowsUnfocus, mRenderedRowsInactive;
    SegmentCacheRef mRenderedLockedColumnRows, mRenderedLockedColumnRowsUnfocus, mRenderedLockedColumnRowsInactive;
    // The (row, segment) pairs of the normal caches, oldest first (the
    // oldest leaves from the front without moving the others).
    std::deque<std::pair<std::int64_t, std::int64_t>> RowSegCacheList;
    std::vector<std::int64_t> CachedLockedColRows;
    std::vector<fw::PictureRef> RowPictureCache;
    std::int64_t CacheRowCount = 200;
    // A segment picture the bound let go that nothing else holds, painted
    // again as the next new segment of its size.
    fw::PictureRef SpareSegment;
    bool LastActiveState = true;

    // ---- content layer ----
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

    // ---- lines and control images ----
    // Edges drawn by the last grid-line pass, by cell index.
    std::set<std::int64_t> DrawnGridLinesT, DrawnGridLinesL, DrawnGridLinesB, DrawnGridLinesR;
    // Check box pictures by state kind (unchecked, checked, mixed), enabled
    // and active: index kind x 4 + enabled x 2 + active.
    std::array<fw::PictureRef, 12> CheckBoxImages;
    // What the five named check box pictures were last set to.
    std::array<fw::PictureRef, 5> CheckBoxNamedImages;
    // Date cell pictures by pixel size (dropped with PopupCalImage).
    std::map<std::pair<std::int64_t, std::int64_t>, fw::PictureRef> PopupCalImages;
};

}  // namespace ZarvoDataView::Internal
