#pragma once
// The renderer as the view's files see it: the paint entries (the canvas's
// two layers, a row segment, a cell, a cell's background and text, a text,
// a grid line, a check box picture, the dragged rows' picture, a printed
// page), the verbs that drop its row caches, carry a row drag's state (the
// dragged rows, the reorder, the gap and its move, the placeholder of rows
// dragged in), the pop-up and folder animation settings, and the folder's
// child rows measured and drawn for their animation, with the const answers
// that read them. The view holds its renderer as this face (d_->renderer_),
// so that its files call the renderer without reading its painting
// operations and state (GridRenderer.h), which only the renderer's own
// files, the view's constructor and the tests' probe include.
//
// Rows are the store's; layer units are the scrolling layer's. Main thread
// only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "grid/store/CellStyles.h"
#include "grid/view/ColumnNumbers.h"
#include "grid/view/GridPaintRequests.h"
#include "grid/view/GridPaintTypes.h"
#include "platform/core/Color.h"
#include "platform/draw/PictureFwd.h"

namespace fw {
class Graphics;
struct Rect;
}  // namespace fw

namespace ZarvoGeometry {
class DoubleRect;
}  // namespace ZarvoGeometry

namespace ZarvoDataView::Internal {

struct GridFrame;

class GridRendererFace {
public:
    virtual ~GridRendererFace() = default;

    // ---- the paint entries (GridRenderer.h describes each) ----
    // The canvas's content layer (`area` in content units, `s` layer pixels
    // per content unit, (ox, oy) the content at the layer's top-left) and
    // overlay layer (view points); each answers as the canvas's paint does.
    virtual bool Event_PaintScrollingLayer(fw::Graphics& g, const ZarvoGeometry::DoubleRect& area, double s,
                                           double ox, double oy) = 0;
    virtual bool Event_PaintOverlayLayer(fw::Graphics& g, const fw::Rect& r, double d1, double d2, double d3) = 0;
    // One segment of a row, and one cell at its size in points.
    virtual fw::PictureRef Render_RowSeg(const SegmentRequest& segment) = 0;
    virtual fw::PictureRef iRenderCell(std::int64_t row, OwnerColumn column, bool paintBackground) = 0;
    // A cell's background and its text.
    virtual void Render_CellBG(fw::Graphics& g, const CellPaintCall& cell) = 0;
    virtual void Render_CellText(fw::Graphics& g, const CellPaintCall& cell) = 0;
    // A text in its box: as given, truncated to fit, as a cell draws it.
    virtual void DrawString(fw::Graphics& g, const TextPaintRequest& text) = 0;
    virtual void DrawStringTruncated(fw::Graphics& g, const TextPaintRequest& text) = 0;
    virtual void DrawCellString(fw::Graphics& g, const TextPaintRequest& text) = 0;
    // One grid line or cell border; whether the grid lines are drawn, and
    // the lines of the cells given.
    virtual void DrawGridLine(fw::Graphics& g, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                              LineStyle style, fw::Color color, std::int64_t width) const = 0;
    virtual bool GridlinePaintRequired() const = 0;
    virtual void drawGridLines(fw::Graphics& g, const GridCellRects& cellRects, std::int64_t shiftX,
                               std::int64_t eventShiftX, std::int64_t shiftY, double lineWidth) = 0;
    // The check box picture of a state.
    virtual fw::PictureRef Render_CheckBox(std::int64_t state, bool enabled) = 0;
    // The picture of the dragged rows (for the drag item, or the overlay).
    virtual void Render_DraggingRows(bool forDragItem) = 0;
    // A printed page (its height used), and the height a print needs.
    virtual double iPrintPage(fw::Graphics& g, const PrintRequest& request) = 0;
    virtual std::int64_t iPrintHeight(bool exposeAllText, const std::vector<std::int64_t>& columns,
                                      std::int64_t width) = 0;
    // The records of the frame being painted; none between frames.
    virtual const GridFrame* CurrentFrame() const = 0;

    // ---- the row caches ----
    // Drops the caches `which` names (the segment caches are replaced by
    // new empty ones, shared with nothing).
    virtual void DropRowCaches(RowCaches which) = 0;
    // Drops every segment picture of `row` (all six segment caches).
    virtual void DropCachedRow(std::int64_t row) = 0;
    // DropCachedRow for every row from `top` to `bottom` that has a picture.
    virtual void DropCachedRows(std::int64_t top, std::int64_t bottom) = 0;
    // Releases the current focus state's cache of the scrolled columns (the
    // view closes).
    virtual void ReleaseCurrentRowCache() = 0;
    // How many segments the normal caches keep together (about).
    virtual void SetCacheRowCount(std::int64_t count) = 0;
    virtual std::int64_t CacheRowCountLimit() const = 0;
    // The pictures the six segment caches hold plus the entries of the
    // normal caches' age list.
    virtual std::size_t RowCacheEntryCount() const = 0;
    // Total number of segment pictures held by the three normal caches.
    virtual std::size_t SegmentPictureCount() const = 0;
    // Every picture the renderer keeps for rows: the six segment caches', the
    // drag look's, the whole-row pictures and the spare segment picture.
    virtual std::vector<fw::PictureRef> HeldPictures() const = 0;

    // ---- a folder's child rows, for its animation ----
    // The heights of the folder's descendants into FolderAnimationMax (device
    // pixels, hidden rows 0) and the picture of the rows, ChildRowsImage.
    // Only the descendants the picture can show are drawn: those above the
    // view's bottom edge, as far as the picture's clamped height reaches.
    virtual void Render_ChildRows(std::int64_t row) = 0;
    // FolderAnimationMax alone, from the row layout (kept when the folder has
    // no descendants); answers the number of descendants.
    virtual std::int64_t Measure_ChildRows(std::int64_t row) = 0;

    // ---- the row drag ----
    // A drag of `rows` (ascending) begins, held `grabOffset` layer pixels
    // below the block's top: the drag look's segment cache starts empty.
    virtual void BeginRowDrag(std::vector<std::int64_t> rows, std::int64_t grabOffset) = 0;
    // The rows being dragged become `rows` (the drag's state otherwise kept).
    virtual void SetDragRows(std::vector<std::int64_t> rows) = 0;
    // The rows are no longer dragged (the reorder, if any, goes on).
    virtual void ClearDragRows() = 0;
    // The drag ends: no rows dragged, no reorder.
    virtual void EndRowDrag() = 0;
    // The dragged rows are reordered inside the grid (or no longer).
    virtual void SetRowReordering(bool reordering) = 0;
    // A gap of `space` layer units for rows dragged in from elsewhere (a
    // stand-in row 0 joins the dragged rows), and its end.
    virtual void ShowDropPlaceholder(std::int64_t space) = 0;
    virtual void HideDropPlaceholder() = 0;
    // The gap's move: `offset` -1 or 1 selects the opening or closing row,
    // `progress` runs from 0 to 1.
    virtual void MoveDragGap(double offset, double progress) = 0;
    virtual void SetDragGapProgress(double progress) = 0;
    // Reads of the drag's state.
    virtual const std::vector<std::int64_t>& DragRows() const = 0;
    virtual bool RowReordering() const = 0;
    virtual std::int64_t DragGrabOffset() const = 0;
    virtual std::int64_t DragRowsSpace() const = 0;

    // ---- other paint state ----
    // A pop-up choice of a cell is open (its cell is drawn without hover).
    virtual void SetPopupOpen(bool open) = 0;
    virtual bool PopupOpen() const = 0;
    // 1: a folder's child rows slide in from under it; else uncovered from
    // the top.
    virtual void SetFolderAnimationStyle(std::int64_t style) = 0;
    virtual std::int64_t FolderAnimationStyle() const = 0;
};

}  // namespace ZarvoDataView::Internal
