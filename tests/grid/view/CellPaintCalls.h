#pragma once
// A cell's background and text painted by a view's renderer (through its
// face, GridRendererFace.h) from the argument lists the painting tests
// describe a cell with:
//
//     RenderCellBackground(*v, g, x, row, column, width, height, rowHeight, colour, y);
//     RenderCellText(*v, g, x, row, column, width, height, scale, background, ...);
//
// Main thread only.

#include <cstdint>

#include "grid/view/DataViewInternals.h"
#include "grid/view/GridPaintRequests.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Color.h"

namespace cell_paint_testing {

// The call for the cell (row, display column) in the box (x, y, width, height).
inline ZarvoDataView::Internal::CellPaintCall CellAt(std::int64_t x, std::int64_t y, std::int64_t width,
                                                     std::int64_t height, std::int64_t row, std::int64_t column) {
    ZarvoDataView::Internal::CellPaintCall cell;
    cell.x = x;
    cell.y = y;
    cell.width = width;
    cell.height = height;
    cell.row = row;
    cell.column = column;
    return cell;
}

// The background of the cell (row, display column) at (x, y), `width` x
// `height` device pixels, in a row `rowHeight` high.
inline void RenderCellBackground(const ZarvoDataView::Internal::DataViewInternals& view, fw::Graphics& g,
                                 std::int64_t x, std::int64_t row, std::int64_t column, std::int64_t width,
                                 std::int64_t height, double rowHeight, fw::Color colour, std::int64_t y = 0,
                                 bool printing = false, double pageScale = 1.0, bool dragLook = false) {
    ZarvoDataView::Internal::CellPaintCall cell = CellAt(x, y, width, height, row, column);
    cell.scale = pageScale;
    cell.rowHeight = rowHeight;
    cell.background = colour;
    cell.printing = printing;
    cell.dragLook = dragLook;
    RendererFaceOf(view).Render_CellBG(g, cell);
}

// The text of the cell (row, display column) at (x, y) over `background`.
// `folder` is as the painting's callers fill it in: the hierarchy steps ask
// the store.
inline void RenderCellText(const ZarvoDataView::Internal::DataViewInternals& view, fw::Graphics& g, std::int64_t x,
                           std::int64_t row, std::int64_t column, std::int64_t width, std::int64_t height,
                           double scale, fw::Color background, bool dropTarget, bool groupRow, bool folder,
                           std::int64_t y, bool printing, bool opaqueBackground, std::int64_t containerOffsetX,
                           std::int64_t containerOffsetY, bool wrapAll, bool dragLook = false) {
    (void)folder;
    ZarvoDataView::Internal::CellPaintCall cell = CellAt(x, y, width, height, row, column);
    cell.scale = scale;
    cell.background = background;
    cell.dropTarget = dropTarget;
    cell.groupRow = groupRow;
    cell.printing = printing;
    cell.opaqueBackground = opaqueBackground;
    cell.containerOffsetX = containerOffsetX;
    cell.containerOffsetY = containerOffsetY;
    cell.wrapAll = wrapAll;
    cell.dragLook = dragLook;
    RendererFaceOf(view).Render_CellText(g, cell);
}

}  // namespace cell_paint_testing
