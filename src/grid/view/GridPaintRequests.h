#pragma once
// The plain records the grid's renderer (GridRenderer.h) is asked to paint
// with: a cell and a row segment. The renderer, its faces and the adapter of
// the view's host interfaces (ViewHosts.h) share them; the records it shares
// with the view's own header are in GridPaintTypes.h.
//
// Main thread only.

#include <cstdint>

#include "platform/core/Color.h"
#include "platform/draw/PictureFwd.h"

namespace ZarvoDataView::Internal {

// A cell as the renderer is asked to paint its background or its content:
// the box (x, y, width, height) in the target's pixels, the row and the
// display column. `scale` is the target's pixels per point for the content
// and, when printing, the page's pixels per unit for the background;
// `rowHeight` the row's height for the background (points, filled at the
// backing scale on screen; the printed row's height in page units when
// printing). `background` is the cell's colour; `opaqueBackground` says it
// has no transparency. `dropTarget` shows the row as a drop's target,
// `groupRow` draws a group row's heading; `containerOffsetX/Y` move printed
// containers; `wrapAll` wraps every text at words; `dragLook` paints the
// cell as a drag shows it (unselected; a password shows nothing).
struct CellPaintCall {
    std::int64_t x = 0, y = 0, width = 0, height = 0;
    std::int64_t row = 0;
    std::int64_t column = 0;
    double scale = 1;
    double rowHeight = 0;
    fw::Color background;
    bool dropTarget = false;
    bool groupRow = false;
    bool printing = false;
    bool opaqueBackground = false;
    std::int64_t containerOffsetX = 0, containerOffsetY = 0;
    bool wrapAll = false;
    bool dragLook = false;
};

// How much of a segment picture its cells' backgrounds paint opaque: every
// pixel (what was in the picture before cannot show), or not every one.
enum class SegmentCoverage { Partial, Whole };

// One segment of a row as the renderer paints it into a picture: `offset`
// and `width` in device pixels, `height` the row's height in zoomed points,
// the display columns `first` to `last` (`last` may be one past the last
// column), `scale` zoom times backing scale. `target` is painted into when
// given (cleared first), else a new picture is made. `dragLook`: the cells as
// a drag shows them.
struct SegmentRequest {
    std::int64_t row = 0;
    std::int64_t offset = 0;
    std::int64_t width = 0;
    double height = 0;
    std::int64_t first = 0;
    std::int64_t last = 0;
    double scale = 1;
    bool paintBackgrounds = true;
    fw::PictureRef target;
    bool dragLook = false;
};

}  // namespace ZarvoDataView::Internal
