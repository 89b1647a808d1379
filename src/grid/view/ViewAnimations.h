#pragma once
// The state of the grid view's animations: a folder opening or closing, cell
// heights changing, and the insertion gap of a row drag. The view's private struct holds it as d_->animations, so each field is named through it (d_->animations.FolderAnimationpercent). Plain data; the timers that advance it (ViewRows.cpp,
// ViewRowHeights.cpp, ViewDragDrop.cpp) are the view's, and the renderer's
// paint reads it through its face (RendererMotion, ViewRenderer.cpp).
//
// Main thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "grid/view/CellCoverage.h"
#include "platform/draw/Picture.h"

namespace ZarvoDataView::Internal {

struct ViewAnimations {
    // ---- a folder expanding or collapsing ----
    bool FolderAnimationTimer = false;
    double FolderAnimationStartTime = -1;
    std::int64_t FolderAnimationStartRow = -1;
    std::int64_t FolderAnimationEndRow = -1;
    std::int64_t FolderAnimationMax = 0;
    bool FolderAnimationExpanding = false;
    double FolderAnimationpercent = 1.0;
    fw::PictureRef ChildRowsImage;
    double mFolderAnimationDuration = 0;

    // ---- cell heights ----
    // Running cell-height animations in the order they started (a restarted
    // cell keeps its place); see HandleTimer_CellHeightAnimation.
    struct CellHeightAnimation {
        double StartTime = 0;  // fw::Microseconds() when it began
        std::int64_t StartHeight = 0;
        std::int64_t DestinationHeight = 0;
    };
    std::vector<std::pair<ViewCellKey, CellHeightAnimation>> CellHeightAnimatingDict;
    bool CellHeightAnimationTimer = false;

    // ---- the insertion gap of a row drag ----
    bool DragRowAnimationTimer = false;
    bool DragrowAnimationRendered = true;
};

}  // namespace ZarvoDataView::Internal
