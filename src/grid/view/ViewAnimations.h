#pragma once
// The state of the grid view's animations: a folder opening or closing and
// the insertion gap of a row drag (cell heights changing are the rows',
// GridRows.h). The view's private struct holds it as d_->animations, so each
// field is named through it (d_->animations.FolderAnimationpercent). Plain
// data; the folder's frames are run by the rows (GridRows::StepFolderAnimation,
// handed the record), the drag gap's by the view (ViewDragDrop.cpp), and the
// renderer's paint reads it through its face (RendererMotion, ViewRenderer.cpp).
//
// Main thread only (the easing curves are pure).

#include <cstdint>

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

    // ---- the insertion gap of a row drag ----
    bool DragRowAnimationTimer = false;
    bool DragrowAnimationRendered = true;
    // The gap's animation length factor (0: the gap opens at once).
    double manimationDuration = 0;

    // The share of an animation done after `elapsed` of `duration`
    // (microseconds), 0 to 1, easing in and out: a quartic curve (the
    // folders) and a quadratic one (the drag gap and the cell heights). An
    // animation of no duration has ended (1).
    static double Calculate_EaseInOut(double elapsed, double duration);
    static double Calculate_EaseInOutShort(double elapsed, double duration);
};

}  // namespace ZarvoDataView::Internal
