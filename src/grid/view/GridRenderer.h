#pragma once
// The grid's renderer: everything that draws the store's rows, the same code
// for the screen, pictures, printing and PDF export, through fw::Graphics.
// It paints the content and overlay layers, row segments, cells by cell
// type, text, grid lines and cell borders, and the native control images.
// It holds the row-segment picture caches (one per focus state, the locked
// columns' and the dragged rows'), the state of the content layer's paint
// (dragged rows and their gap, the folder animation's style), the control
// images' caches and the edges the last grid-line pass drew.
//
// It reads the store through the view's store pointer, handed when it is
// made with the owner's paint events and the view's named control pictures.
// It reads the view through one const face, GridRendererView
// (GridRendererHost.h): a frame's record, GridFrame (the canvas and the
// grid's fixed parts as plain values, the appearance settings resolved, the
// focus, the cells and animations in a state of their own, the heading
// strip's look), filled once when the outermost paint entry of a frame
// begins (FrameScope) and read by every pass of the frame, and the layout's
// answers that take a row or a column; the cells' own attributes it reads
// from the store by the rules the view answers with (CellRules.h). What it
// asks of the view, and hands back, goes through GridRendererHost: the
// view's overridable steps (a row segment, a cell's text), the heading
// strip's painting face (HeadingPainter), the cell containers' drawing, the
// pictures and hit areas the view keeps. The cells are painted as Qt's
// delegate paints an item: each painter sees one request (the cell's box,
// row and column, type, its look and state resolved), the store, const, and
// the drawing services of the renderer, never the view.
//
// The view keeps the operations its behaviour is described with as one-line
// forwarders; the renderer's state is its own and private: the view changes
// it through the verbs of its face (GridRendererFace.h: the row caches
// dropped, a row drag begun and ended, the drag gap moved, a pop-up open),
// which it holds the renderer as and which the renderer implements below,
// and reads it through const answers. The planning steps and looks that need no renderer are free
// functions of GridRenderPlan (GridRenderPlan.h), so their tests need not
// include this header; the others used only here (and by their tests) are reached
// here directly. The rules are described here.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grid/view/ColumnNumbers.h"
#include "grid/view/GridPaintRequests.h"
#include "grid/view/GridPaintTypes.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/GridRenderPlan.h"
#include "grid/view/GridRendererHost.h"
#include "grid/view/GridRendererState.h"
#include "platform/core/Color.h"
#include "platform/core/Geometry.h"
#include "platform/draw/Picture.h"
#include "support/ZarvoGeometry.h"

class QString;

namespace fw {
class Graphics;
}

namespace ZarvoGeometry {
class DoubleRect;
}

namespace ZarvoDataView::Internal {

class GridRenderer final : public GridRendererFace, private GridRendererState {
public:
    // The floating group heading of a paint; row -1 for none.
    struct FloatingHeading {
        std::int64_t row = -1;
        std::int64_t bottom = 0;
    };

    // The view's faces, the view's store pointer (the store it shows, read
    // only; none fails a paint that needs one with fw::NilObjectException),
    // the owner's paint events it raises and the named control pictures the
    // view keeps (and drops on theme and scale changes); all live as long as
    // the renderer.
    GridRenderer(const GridRendererView& view, GridRendererHost& host, const std::shared_ptr<DataSource>& store,
                 const GridPaintEvents& events, ControlPictures& pictures);
    ~GridRenderer();
    GridRenderer(const GridRenderer&) = delete;
    GridRenderer& operator=(const GridRenderer&) = delete;

    // =====================================================================
    // Content layer and row pictures (ViewContentPaint.cpp, ViewRowCache.cpp)
    // =====================================================================

    // The picture of one segment of a row (SegmentRequest says which):
    // the owner's RowWillRender first, then each cell's background and
    // content; a group row is one cell across the picture. `dragLook`: the
    // cells as a drag shows them (unselected, password cells empty).
    fw::PictureRef Render_RowSeg(const SegmentRequest& segment) override;
    // The cached picture of a segment in the current focus state's cache (or
    // the drag cache, whose segments have the drag look), rendered and
    // stored when missing; the normal caches keep about CacheRowCount
    // segments, oldest dropped first.
    fw::PictureRef Render_AndCache_RowSeg(std::int64_t row, std::int64_t segment, double segmentWidth,
                                          double rowHeight, std::int64_t first, std::int64_t last, bool forDrag);
    // A drop shadow on everything drawn into `g` from now on.
    static void CGSetShadow(fw::Graphics& g, std::int64_t dx, std::int64_t dy, double blur, fw::Color color);
    // A new picture: `source` with room around it and a soft shadow below.
    static fw::PictureRef AddShadow(const fw::PictureRef& source, std::int64_t size, bool above, bool below,
                                    bool left, bool right);

    // The rows a content paint of `area` walks (`s` layer pixels per content
    // unit): the locked rows, then `first` to the last row laid out within
    // the area; during a folder animation also the rows it moves into the
    // area. What the paint walks follows what the area shows, whatever the
    // rows outside it or the animated folder's size.
    void PlanPaintRows(std::vector<std::int64_t>& rows, const ZarvoGeometry::DoubleRect& area, double s,
                       std::int64_t lockedRows, std::int64_t first, bool folderAnimating);

    // The content layer's paint, as the canvas's PaintScrollingLayer: `area`
    // in content units, `s` layer pixels per content unit, (ox, oy) the
    // content position at the layer's top-left corner. True when it left the
    // layer unpainted (no store, no columns, a column drag or resize, a live
    // resize, or a segment narrower than a point), false after a full pass.
    bool Event_PaintScrollingLayer(fw::Graphics& g, const ZarvoGeometry::DoubleRect& area, double s, double ox,
                                   double oy) override;
    // The overlay layer's paint (view points): column drag or resize
    // feedback, the owner's drawing, the dragged rows and the heading strip.
    // False when the dragged rows' picture cannot be made.
    bool Event_PaintOverlayLayer(fw::Graphics& g, const fw::Rect& r, double d1, double d2, double d3) override;
    // A row across the whole view width from device pixel `offset`; 1 x 1
    // before the view opens.
    fw::PictureRef Render_Row(std::int64_t row, std::int64_t offset, bool unused = false);
    // One cell at its size in points (whatever the zoom; its pixels at the
    // backing scale), the column numbered as the owner numbers it.
    fw::PictureRef iRenderCell(std::int64_t row, OwnerColumn column, bool paintBackground) override;
    // The floating group heading of a paint: the row and where its bottom
    // lies in view pixels; row -1 for none.
    FloatingHeading Calculate_FloatingGroupHeading(std::int64_t headingSpace);
    // The divider beside the locked columns, drawn into their picture at
    // x = width - 2 and width - 1 (the picture is one pixel wider than the
    // locked columns).
    static void DrawLockedDivider(fw::Graphics& g, double x, double height);
    std::size_t SegmentPictureCount() const override;
    std::vector<fw::PictureRef> HeldPictures() const override;

    // What the paints have visited since the counts were last cleared
    // (PaintCounts, GridRenderPlan.h).
    const PaintCounts& PaintVisits() const { return paintCounts_; }
    // The records of the frame being painted (filled when its outermost
    // paint entry began); none between frames.
    const GridFrame* CurrentFrame() const override { return frameDepth_ > 0 ? &frame_ : nullptr; }
    void ForgetPaintVisits() { paintCounts_ = {}; }

    // ---- GridRendererFace: a folder's child rows ----
    void Render_ChildRows(std::int64_t row) override;
    std::int64_t Measure_ChildRows(std::int64_t row) override;

    // ---- the row caches (GridRendererFace's, and the closing view's) ----
    void DropRowCaches(RowCaches which) override;
    void DropCachedRow(std::int64_t row) override;
    void DropCachedRows(std::int64_t top, std::int64_t bottom) override;
    void ReleaseCurrentRowCache() override;
    void SetCacheRowCount(std::int64_t count) override { CacheRowCount = count; }
    std::int64_t CacheRowCountLimit() const override { return CacheRowCount; }
    std::size_t RowCacheEntryCount() const override;
    // The cache of the current focus state for the scrolled columns and for
    // the locked ones (the focused one before the view opens).
    const SegmentCacheRef& CurrentRowCache() const;
    const SegmentCacheRef& CurrentLockedRowCache() const;

    // ---- GridRendererFace: the row drag ----
    void BeginRowDrag(std::vector<std::int64_t> rows, std::int64_t grabOffset) override;
    void SetDragRows(std::vector<std::int64_t> rows) override { DraggingRows = std::move(rows); }
    void ClearDragRows() override { DraggingRows.clear(); }
    void EndRowDrag() override {
        DraggingRows.clear();
        DragReordering = false;
    }
    void SetRowReordering(bool reordering) override { DragReordering = reordering; }
    void ShowDropPlaceholder(std::int64_t space) override {
        DraggingRowsImageSpace = space;
        DraggingRows.push_back(0);
    }
    void HideDropPlaceholder() override {
        DraggingRows.clear();
        DraggingRowsImageSpace = 0;
    }
    void MoveDragGap(double offset, double progress) override {
        DragRowAnimationOffset = offset;
        DragRowAnimationPercent = progress;
    }
    void SetDragGapProgress(double progress) override { DragRowAnimationPercent = progress; }
    const std::vector<std::int64_t>& DragRows() const override { return DraggingRows; }
    bool RowReordering() const override { return DragReordering; }
    std::int64_t DragGrabOffset() const override { return DragReorderYOffset; }
    std::int64_t DragRowsSpace() const override { return DraggingRowsImageSpace; }
    // The gap's move as the paint reads it.
    double DragGapOffset() const { return DragRowAnimationOffset; }
    double DragGapProgress() const { return DragRowAnimationPercent; }

    // ---- GridRendererFace: other paint state ----
    void SetPopupOpen(bool open) override { inPopup = open; }
    bool PopupOpen() const override { return inPopup; }
    void SetFolderAnimationStyle(std::int64_t style) override { iFolderAnimationStyle = style; }
    std::int64_t FolderAnimationStyle() const override { return iFolderAnimationStyle; }

    // =====================================================================
    // Cells, text, lines and control images (ViewCellPaint.cpp, ViewText.cpp,
    // ViewLines.cpp, ViewControlImages.cpp)
    // =====================================================================

    // ---- cells ----
    // What a cell's painter sees and what it asks of the renderer (defined
    // with the painters, ViewCellPaint.cpp).
    struct CellPaintRequest;
    class CellPaintServices;
    // The base colour of the focus frame: "FocusColor" of the system colours
    // while the grid has the focus of an active window (the highlight colour
    // when the dictionary has none), else the unfocused highlight colour.
    fw::Color FocusFrameBaseColor(bool focused) const;
    // Outlines the focused cell one pixel outside it in the softened focus
    // colour ("FocusColor" while the grid has the focus of an active window,
    // else the unfocused highlight colour), unless the owner's DrawCellRect
    // draws it. offsetX / offsetY: the content position at the layer's
    // top-left corner; rowShift: the displacement of the rows of an opening
    // folder; scale: the zoom.
    void Draw_CellRect(fw::Graphics& g, double offsetX, double offsetY, double rowShift, double scale);
    // Fills a rounded rectangle in g's colour (arcs are the corner diameters).
    static void mFillRoundRect(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t width,
                               std::int64_t height, std::int64_t arcWidth, std::int64_t arcHeight);
    // The background of one cell (CellPaintCall says where): the owner's
    // CellBackgroundPaint first, then the system's selection look for a
    // selected cell while the system colours are on, else the call's
    // background (a transparent colour is not filled). The row's height is
    // filled at the backing scale on screen and at the page's scale when
    // printing.
    void Render_CellBG(fw::Graphics& g, const CellPaintCall& cell) override;
    // The content of one cell by its type: the call and the cell's look and
    // state, resolved from the view, go as one request to the painter of the
    // cell's type (password, check box, pop-up or date, text). `dragLook`:
    // unselected, and a password cell shows nothing.
    void Render_CellText(fw::Graphics& g, const CellPaintCall& cell) override;

    // ---- text ----
    // Bytes in a named encoding (an IANA name matched ignoring case:
    // "US-ASCII", "Shift_JIS", "UTF-8", "ISO-8859-1", "ISO-8859-2",
    // "macintosh", "UTF-16BE", "UTF-16LE", "UTF-32", "UTF-32BE", "UTF-32LE";
    // any other name the system converts; "" for none, read as ASCII) as a
    // string to draw. Bytes that do not fit their encoding are read again as
    // UTF-8, then ASCII, then Mac OS Roman, then UTF-16 little-endian; when
    // none fits, the empty string. Never fails.
    static QString stringToNSString(std::string_view bytes, std::string_view encoding);
    // The entry for cell text and heading captions (TextPaintRequest says
    // what and where): the box taken to whole pixels, nothing in a box
    // narrower or lower than a pixel, size 0 read as 12; one truncated line
    // (wrap mode below 1, or Alignment::Decimal) or wrapped text within the
    // box.
    void DrawString(fw::Graphics& g, const TextPaintRequest& text) override;
    // One line, shortened with an ellipsis by alignment, or placed by its
    // decimal separator (Alignment::Decimal); the box as it is.
    void DrawStringTruncated(fw::Graphics& g, const TextPaintRequest& text) override;
    // A cell painter's text, as DrawCellString draws it: a truncated text's
    // box as it is, any other through DrawString.
    void DrawCellString(fw::Graphics& g, const TextPaintRequest& text) override;
    // The user's decimal separator, read from the locale once per process.
    static std::string DecimalSeparator();
    // Draws the source rectangle (sx, sy, sw, sh) of the picture scaled into
    // the destination rectangle (dx, dy, dw, dh) of `g`; a null graphics
    // fails with fw::NilObjectException.
    static void DrawPictureNative(fw::Graphics* g, const fw::PictureRef& picture, std::int64_t dx, std::int64_t dy,
                                  std::int64_t dw, std::int64_t dh, std::int64_t sx, std::int64_t sy,
                                  std::int64_t sw, std::int64_t sh);

    // ---- lines ----
    // One grid line or cell border in a line style (LineStyle says how each
    // is drawn; Etched does not use the colour). End points are whole pixels
    // of `g`; a line whose x coordinates differ counts as horizontal.
    void DrawGridLine(fw::Graphics& g, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                      LineStyle style, fw::Color color, std::int64_t width) const override;
    // One straight stroke through the centres of the end pixels, `width`
    // pixels wide, in the exact colour. Dotted: dashes and gaps of 2 x width
    // whose pattern follows the content (its phase is the position in the
    // content along the line), so adjoining segments continue each other.
    void DrawLineNative(fw::Graphics& g, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                        fw::Color color, double width, bool dotted) const;
    // Whether a painter must collect cells and run drawGridLines: the owner
    // paints grid lines, a grid-line style that strokes is set, or the store holds
    // a cell border (false without a store). The pass draws each edge once:
    // the upper or left cell of a shared edge decides (the owner's lines,
    // else its border, else its grid line); edges shared with a spanning
    // cell are found by the cells' rectangles.
    bool GridlinePaintRequired() const override;
    void drawGridLines(fw::Graphics& g, const GridCellRects& cellRects, std::int64_t shiftX,
                       std::int64_t eventShiftX, std::int64_t shiftY, double lineWidth) override;

    // None when the view is not open; N x N pixels, N = max(1, trunc(18 x s)).
    fw::PictureRef Render_CheckBox(std::int64_t state, bool enabled) override;
    // None for a zero width or height (pixels).
    fw::PictureRef Render_PopupMenu(std::int64_t width, std::int64_t height);
    // The date cell's arrow and calendar icon, right-aligned in a picture of
    // the first size asked for; none for a zero width or height.
    fw::PictureRef Render_PopupCalendar(std::int64_t width, std::int64_t height);
    // A bar of exactly width x height pixels (a 1 x 1 empty picture when the
    // view is not open).
    fw::PictureRef Render_ProgressBar(double value, std::int64_t width, std::int64_t height);

    // =====================================================================
    // Drags, pictures: the image of dragged rows and cells (ViewDragImage.cpp)
    // =====================================================================

    // Builds the view's DraggingRowsImage: the owner's RenderDraggedRows
    // picture as it is, else the dragged rows (DraggingRows) faded to three
    // quarters of their opacity with their grid lines, or in cell selection
    // mode the one selected cell or a card with the selection's text; then a
    // drop shadow, on all four sides `forDragItem`, else above and below
    // only. For rows DraggingRowsImageSpace becomes their height in points.
    // Row segments are drawn through the view's Render_RowSeg.
    void Render_DraggingRows(bool forDragItem) override;
    // The two picture builders of Render_DraggingRows (no shadow yet).
    void Render_DraggedCellsImage();
    void Render_DraggedRowsImage();

    // =====================================================================
    // Printing (ViewPrint.cpp)
    // =====================================================================

    // Lays rows out on one page of `g` as `request` says (GridPaintTypes.h),
    // from its `startRow`, and draws them; returns the start row of the next
    // page (not less than the row count: every row is printed; not greater
    // than `startRow`: the page made no progress). The scale is lowered until
    // the columns fit the page width. Each cell gets a CellInfo for the print
    // events; a row of a quarter page or more that crosses the bottom is
    // split.
    double iPrintPage(fw::Graphics& g, const PrintRequest& request) override;
    // The height one page needs for the heading and every row, with the
    // columns (empty: every column) fitted into `width` (-1: the view's).
    std::int64_t iPrintHeight(bool exposeAllText, const std::vector<std::int64_t>& columns,
                              std::int64_t width) override;

private:
    // The tests' one probe (ViewProbe) hands out the state the renderer
    // keeps (its private base, GridRendererState).
    friend class ViewProbe;

    // A new segment picture of width x height pixels (at scale 1): the spare
    // one renewed when it has that size, else a new one. Its pixels are all
    // transparent unless `covered` says the row painting fills every one
    // with an opaque background (a renewed spare then keeps its old pixels).
    fw::PictureRef NewSegmentPicture(int width, int height, SegmentCoverage covered);

    // ---- the frame ----
    // A frame of painting: the outermost paint entry (each public paint and
    // drawing operation opens one) fills the frame's records once, through
    // RendererFrame; the entries it calls read the same records.
    class FrameScope {
    public:
        explicit FrameScope(const GridRenderer& renderer) : renderer_(renderer) {
            if (renderer_.frameDepth_ == 0) renderer_.frame_ = renderer_.view_.RendererFrame();
            ++renderer_.frameDepth_;
        }
        ~FrameScope() { --renderer_.frameDepth_; }
        FrameScope(const FrameScope&) = delete;
        FrameScope& operator=(const FrameScope&) = delete;

    private:
        const GridRenderer& renderer_;
    };
    // The running frame's records; outside a frame, filled anew.
    const GridFrame& Frame() const;
    // The pictures and height handed back to the view during a frame, kept
    // in the frame's record too.
    void KeepChildRows(fw::PictureRef picture);
    void KeepFolderHeight(std::int64_t height);
    void KeepDraggedRows(fw::PictureRef picture);
    // The store's cells read by the frame's rules (CellRules.h): the owner's
    // number of a display column and back, a column's record by the owner's
    // number (none for a negative one).
    OwnerColumn OwnerOf(DisplayColumn column) const;
    DisplayColumn DisplayOf(OwnerColumn column) const;
    ListColumnRef ColumnRecordOf(OwnerColumn column) const;
    // A cell is selected (by the frame's selection mode); a row's laid-out
    // height (0 when hidden).
    bool Selected(std::int64_t row, DisplayColumn column) const;
    std::int64_t RowHeightOf(std::int64_t row, bool dragHiddenVisible) const;
    mutable GridFrame frame_;
    mutable int frameDepth_ = 0;

    // The cache of the current focus state for the scrolled columns and for
    // the locked ones (the focused one before the view opens).
    SegmentCacheRef& RenderedRows();
    SegmentCacheRef& RenderedLockedColumnRows();

    // What of the view's state every cell of a pass of painting shares: the
    // view is enabled, its window active (focus state not Inactive) and the focus
    // in the grid; the canvas's device pixels per point, its zoom and the
    // zoom in effect.
    struct PaintState {
        bool enabled = true;
        bool active = true;
        bool focusInGrid = false;
        double backingScale = 1, zoom = 1, appliedZoom = 1;
    };
    // The look and state one pass of painting gives all its cells: the
    // grid's look, the cells in a state of their own, the folder animation,
    // the focus and the scales.
    struct CellPaintContext {
        GridLook look;
        RendererCells cells;
        FolderMotion folder;
        PaintState state;
    };
    CellPaintContext PaintContext() const;
    // A cell painter's request for the call in the context: what every cell
    // needs (owner's column, focus, scales), with the background's selection,
    // or with the content's selection, editing, hovering, wrap mode,
    // vertical alignment and folder animation (its type is the caller's).
    CellPaintRequest CellRequest(const CellPaintCall& cell, const CellPaintContext& context) const;
    CellPaintRequest BackgroundRequest(const CellPaintCall& cell, const CellPaintContext& context) const;
    CellPaintRequest ContentRequest(const CellPaintCall& cell, const CellPaintContext& context) const;
    void PaintCellBackground(fw::Graphics& g, const CellPaintCall& cell, const CellPaintContext& context);
    void PaintCellContent(fw::Graphics& g, const CellPaintCall& cell, const CellPaintContext& context);
    // DrawString's two steps with the box and size as drawn: one line, and
    // wrapped text (printing from the request; never with decimal alignment
    // or a wrap mode below 1): 1 breaks at words, 2 and above at any
    // character; when the text does not fit, the last visible line carries
    // the rest of the text cut at its end with an ellipsis.
    void DrawTextLine(fw::Graphics& g, const TextPaintRequest& text, double x, double y, double w, double h,
                      double size, bool printing);
    void DrawTextWrapped(fw::Graphics& g, const TextPaintRequest& text, std::int64_t x, std::int64_t y,
                         std::int64_t w, std::int64_t h, double size);
    // A grid line or stroke with the content's origin given (the dotted
    // pattern's phase follows it).
    static void StrokeGridLine(fw::Graphics& g, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                               LineStyle style, fw::Color color, std::int64_t width, double originX,
                               double originY);
    static void StrokeLine(fw::Graphics& g, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                           fw::Color color, double width, bool dotted, double originX, double originY);

    // Working lists of one content paint, kept so a paint allocates nothing
    // once they have grown (made on first use).
    struct ContentPaintLists;
    std::unique_ptr<ContentPaintLists> paintLists_;
    PaintCounts paintCounts_;
    // The backing scale at the last check box request of any view, times
    // the boxes' growth with the desktop's font.
    static inline double lastCheckBoxScale_ = 0;

    // The store shown; fw::NilObjectException when there is none.
    const DataSource& Store() const;

    const GridRendererView& view_;
    GridRendererHost& host_;
    const std::shared_ptr<DataSource>& store_;
    const GridPaintEvents events_;
    ControlPictures& pictures_;
};

}  // namespace ZarvoDataView::Internal
