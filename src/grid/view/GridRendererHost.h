#pragma once
// What the grid's renderer (GridRenderer.h) knows of the view it draws, in
// two faces, both implemented by the view's adapter (ViewHosts.h):
//
//   GridRendererView  what the renderer reads: one record for a frame of
//                     painting (GridFrame: the canvas and the grid's fixed
//                     parts as plain values, the appearance settings
//                     resolved, the focus, the cells in a state of their
//                     own, the running animations and drags, the heading
//                     strip's look), and the layout's answers that take a
//                     row or a column. Every answer is const: asking
//                     changes nothing that is shown (the layouts may
//                     complete themselves, as their own faces do).
//   GridRendererHost  what the renderer asks of the view and hands back:
//                     the view's overridable steps (a row segment, a
//                     cell's text), the heading strip's painting face, the
//                     cell containers' drawing, the pictures and hit areas
//                     the view keeps, and the few caches a paint drops.
//
// The store (read only), the owner's paint events and the named control
// pictures are handed to the renderer when it is made (GridRenderer.h); the
// cells' own attributes it reads from the store by CellRules.h.
//
// Columns are display positions unless they are OwnerColumn; rows are row
// indices of the store's list.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPalette>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellInfo.h"
#include "grid/view/ColumnNumbers.h"
#include "grid/view/ControlPictures.h"
#include "grid/view/GridPaintRequests.h"
#include "grid/view/GridPaintTypes.h"
#include "grid/view/GridSelectionHost.h"
#include "grid/view/HeadingStripHost.h"
#include "platform/core/Color.h"
#include "platform/core/Geometry.h"
#include "platform/core/ZarvoEvent.h"
#include "platform/draw/Picture.h"
#include "support/ZarvoGeometry.h"

class QWidget;

namespace fw {
class Graphics;
}

namespace ZarvoGeometry {
class DoubleRect;
}

namespace ZarvoDataView {
class CellContainer;
class ListColumn;
}  // namespace ZarvoDataView

namespace ZarvoDataView::Internal {

class CellCoverage;
class DataSource;

// The canvas the renderer draws on and the grid's fixed parts, as plain
// values (view points unless told).
struct RendererViewport {
    bool open = false;
    bool enabled = true;
    std::int64_t width = 0, height = 0;
    // The content's place (the canvas's scroll bounds): its left and top
    // (the negated scroll position) and its width.
    double left = 0, top = 0, contentWidth = 0;
    // The scrolling layer's width (content points).
    std::int64_t layerWidth = 0;
    // The zoom asked for and the zoom in effect.
    double zoom = 1, appliedZoom = 1;
    // The canvas's backing scale as it holds it (also before it opens), and
    // as it draws with it (1 until it opens).
    double backingScale = 1, screenScale = 1;
    // Locked rows and columns, the heading's height (0 while hidden), its
    // offset from the top, the canvas's border.
    std::int64_t lockedRows = 0, lockedColumns = 0;
    bool hasHeading = false;
    std::int64_t headingHeight = 0, headerOffset = 0;
    bool bordered = false;
    fw::Color borderColour;
};

// The look the view's settings give its cells, resolved: themed colours and
// fall-backs applied, as the cell painters and the focus frame use them.
struct GridLook {
    std::string textFont;
    double textSize = 0;
    bool textBold = false, textItalic = false;
    fw::Color textColour, highlightColour, disabledHighlightColour, highlightedTextColour, disabledTextColour;
    // The system's focus colour, when the colour table has one.
    std::optional<fw::Color> focusColour;
    std::int64_t cellPadding = 0;
    bool systemColours = true;
    bool controlsUseSystemFont = true;
    // Selection by cells rather than rows.
    bool cellSelection = false;
    // The focused cell's outline, the floating group heading and rows past
    // the last one are drawn.
    bool drawsFocusFrame = true, floatsGroupRows = true, paintsEmptyRows = false;
};

// The focus state each row-segment cache is painted in: focused in an
// active window, the window active with the focus elsewhere, the window
// inactive. The view's FocusState() answers it as 0, 1 and 2; any other
// number reads as Inactive.
enum class WindowFocus { Focused, FocusElsewhere, Inactive };
constexpr WindowFocus WindowFocusOf(int code) {
    if (code == 0) return WindowFocus::Focused;
    return code == 1 ? WindowFocus::FocusElsewhere : WindowFocus::Inactive;
}

// The grid lines: styles and colours, and whether the owner's GridlinePaint
// is asked.
struct GridLines {
    LineStyle horizontal = LineStyle::None, vertical = LineStyle::None;
    fw::Color horizontalColour, verticalColour;
    bool ownerPaintEnabled = true;
};

// Cells (row, display column) and rows in a state of their own.
struct RendererCells {
    OptionalCell focused, edited, liveContainer, hovered;
    // The row a drop goes under (drawn highlighted) and the row the drag
    // gap opens after (-2: none).
    std::int64_t dropParent = -1;
    std::int64_t dropAfterRow = -2;
    // The cell editor: shown, its width and its widget.
    bool editorShown = false;
    std::int64_t editorWidth = 0;
    QWidget* editorWidget = nullptr;
};

// A folder opening or closing (start row -1: none).
struct FolderMotion {
    std::int64_t startRow = -1, endRow = -1;
    double percent = 1;
    bool expanding = false;
    // The folder's descendants' height in device pixels, and their picture.
    std::int64_t height = 0;
    fw::PictureRef childRows;
};

// What moves or is dragged: the folder animation, the dragged rows'
// picture, a column dragged or resized (with the strip's column pictures
// still held), a live resize of the window.
struct RendererMotion {
    FolderMotion folder;
    fw::PictureRef draggedRows;
    bool columnDragged = false, columnPicturesHeld = false, columnResizing = false, liveResizing = false;
};

// A cell's own attributes with their fall-backs, as a printed page uses
// them: font, text size, bold, italic, text colour, and the row's colour
// or the cell's format's background.
struct PrintedCellLook {
    std::string font;
    std::int64_t textSize = 0;
    bool bold = false, italic = false;
    fw::Color textColour, background;
};

// The owner's paint events the renderer raises (the view's event slots).
struct GridPaintEvents {
    const ZarvoEvent<bool(fw::Graphics& g, fw::Rect rect, std::int64_t row, std::int64_t column)>& DrawCellRect;
    const ZarvoEvent<bool(fw::Graphics& g, std::int64_t row, std::int64_t column, fw::Rect& rect)>& GridlinePaint;
    const ZarvoEvent<bool(fw::Graphics& g, std::int64_t row, std::int64_t column, std::int64_t x, std::int64_t y,
                          std::int64_t width)>& CellTextPaint;
    const ZarvoEvent<bool(fw::Graphics& g, std::int64_t row, std::int64_t& x, std::int64_t& y, std::int64_t& width,
                          std::int64_t& height)>& DisclosureWidgetPaint;
    const ZarvoEvent<bool(fw::Graphics& g, std::int64_t row, std::int64_t column)>& CellBackgroundPaint;
    const ZarvoEvent<bool(fw::Graphics& g, const ZarvoGeometry::DoubleRect& area, double scale, double offsetX,
                          double offsetY)>& PaintScrollingLayer;
    const ZarvoEvent<bool(fw::Graphics& g, const fw::Rect& area, double scale, double offsetX, double offsetY)>&
        PaintOverlayLayer;
    const ZarvoEvent<fw::PictureRef(const std::vector<std::int64_t>& rows)>& RenderDraggedRows;
    const ZarvoEvent<bool(fw::Graphics& g, const ZarvoDataView::CellInfoRef& info)>& PrintCell;
    const ZarvoEvent<bool(fw::Graphics& g, const ZarvoDataView::CellInfoRef& info)>& PrintCellBG;
    const ZarvoEvent<void(const std::vector<ZarvoDataView::CellInfoRef>& cells)>& PrintCellBorders;
};

// What one frame of painting reads of the view, filled once when the frame
// begins (GridRendererView::RendererFrame) and read by every pass of it and
// by the heading strip drawn in it: the store's presence, the canvas, the
// look and grid lines, the palettes, the focus, the cells in a state of
// their own, what moves, the pointer, the heading's and the locked rows'
// space, the group rows' link texts, the column layout's edges and the rules
// the cells' attributes fall back to.
struct GridFrame {
    bool hasStore = false;
    RendererViewport view;
    GridLook look;
    GridLines lines;
    // The widget's palette (the application's without a widget), and the
    // palette native controls are drawn in (the canvas's toolkit first; none:
    // the application's when drawn).
    QPalette palette;
    std::optional<QPalette> controlPalette;
    // The caches' focus state; the focus is in the grid or one of its cell
    // controls; the grid's window is the active one.
    WindowFocus focus = WindowFocus::Focused;
    bool focusInGrid = false, activeWindow = false;
    RendererCells cells;
    // The renderer keeps this current with the pictures it hands back
    // during the frame.
    RendererMotion motion;
    // The pointer's height in the canvas.
    std::int64_t pointerY = 0;
    // The heading's and the locked rows' space, unzoomed and zoomed (view
    // points); the locked rows' is 0 without a store.
    std::int64_t headingSpace = 0, scaledHeadingSpace = 0, lockedRowSpace = 0, scaledLockedRowSpace = 0;
    // A hovered group row's link: "Hide" while expanded, else "Show".
    std::string groupShowText, groupHideText;
    // The columns' left edges in device pixels and the right edge of the
    // last, as laid out (the layout's own list: it follows a layout made
    // during the frame). Never null.
    const std::vector<double>* columnEdges = nullptr;
    // The columns are numbered for the owner by their insertion order; the
    // wrap mode and vertical alignment cells and columns fall back to.
    bool columnsByInsertionOrder = false;
    std::int64_t textWrapMode = 0;
    std::int64_t verticalAlignment = 0;
    // The spans and overlaps the view found (SpannedCells, OverlappedRows).
    const CellCoverage* coverage = nullptr;
    // The heading strip's settings and state.
    HeadingAppearance heading;
};

class GridRendererView {
public:
    virtual ~GridRendererView() = default;

    // ---- the frame ----
    virtual GridFrame RendererFrame() const = 0;

    // ---- rows (unzoomed points) ----
    virtual std::int64_t RendererRowTop(std::int64_t row) const = 0;
    virtual std::int64_t RendererRowAt(std::int64_t y, bool clampToCount) const = 0;
    virtual std::int64_t RendererRowsHeight(std::int64_t first, std::int64_t last) const = 0;
    // The row's height with its text measured when `measure` (the printed
    // columns and widths, or the view's when empty).
    virtual std::int64_t RendererFittedRowHeight(std::int64_t row, bool measure,
                                                 const std::vector<std::int64_t>& columns,
                                                 const std::vector<std::int64_t>& widths,
                                                 std::int64_t width) const = 0;

    // ---- columns ----
    // The widths in points: as many as the columns (laid out again when
    // not), and laid out only when fewer than the columns; the column at
    // content x (Calculate_ColumnFromXY's rules). The heading strip's face
    // asks the first and the last the same.
    virtual const std::vector<std::int64_t>& GridColumnWidths() const = 0;
    virtual const std::vector<std::int64_t>& RendererLaidOutWidths() const = 0;
    virtual std::int64_t GridColumnAt(std::int64_t x, bool clampToLast, bool allowPastEnd) const = 0;

    // ---- cells ----
    // The grid-line rectangle of a cell (the cell becomes the spanning one
    // that covers it) and a cell's rectangle in content points.
    virtual fw::Rect RendererGridRect(std::int64_t& row, std::int64_t& column) const = 0;
    virtual fw::Rect RendererCellRect(std::int64_t row, DisplayColumn column) const = 0;
    // The row's stripe colour (a cell without a background of its own shows it).
    virtual fw::Color RendererRowBackground(std::int64_t row) const = 0;
    virtual PrintedCellLook RendererPrintedLook(std::int64_t row, OwnerColumn column) const = 0;
    // The selection as tab-separated text.
    virtual std::string RendererSelectionText() const = 0;
};

class GridRendererHost {
public:
    virtual ~GridRendererHost() = default;

    // ---- the owner's paint events ----
    // Raises RowWillRender, the owner's last chance to fill the row's cells.
    virtual void RendererRowWillRender(std::int64_t row) = 0;

    // ---- drawing the view does ----
    // The canvas's ClipGraphics: clip true saves g's state and clips it to
    // (x, y, w, h) shifted by (dx, dy); clip false restores it.
    virtual void RendererClip(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t dx, std::int64_t dy,
                              std::int64_t w, std::int64_t h, bool clip) = 0;
    // The view's overridable steps: a row segment (its Render_RowSeg) and a
    // cell painter's text (its DrawCellString).
    virtual fw::PictureRef RendererRowSegment(const SegmentRequest& segment) = 0;
    virtual void RendererDrawCellString(fw::Graphics& g, const TextPaintRequest& text) = 0;
    // An embedded container drawn into a cell (its clone's picture).
    virtual void RendererCellContainer(fw::Graphics& g, const std::shared_ptr<ZarvoDataView::CellContainer>& container,
                                       std::int64_t row, std::int64_t column, std::int64_t width,
                                       std::int64_t height, std::int64_t left, std::int64_t top,
                                       fw::Color background, bool printing, double scale) = 0;
    // The heading strip, for its drawing: a heading cell (a heading-style
    // column's cell, a printed heading), the static heading, and the columns
    // of a column drag or resize.
    virtual HeadingPainter& RendererHeading() = 0;
    // The dragged rows' picture made through the view's Render_DraggingRows.
    virtual fw::PictureRef RendererMakeDraggedRows() = 0;
    // Runs `paint` with the columns' edges laid out in points (scale 1),
    // the last column at its own width; the layout in effect comes back.
    virtual void RendererWithPointEdges(const std::function<void()>& paint) = 0;

    // ---- what the renderer hands back ----
    // The floating group heading of the last paint and its bottom.
    virtual void RendererFloatingHeading(std::int64_t row, std::int64_t bottom) = 0;
    // The drag gap was drawn.
    virtual void RendererDragGapDrawn() = 0;
    // A cell's hit area (row, display column; the disclosure triangle's is
    // the row's), in grid units from the cell's corner; none forgets it.
    virtual void RendererHitArea(CellHitArea area, std::int64_t row, std::int64_t column,
                                 std::optional<fw::Rect> rect) = 0;
    // A hovered group row's show/hide link: left and width in zoomed points
    // from the cell's left edge (width 0: none; no left keeps the last).
    virtual void RendererGroupLink(std::optional<std::int64_t> left, std::int64_t width) = 0;
    // The folder animation's picture of the descendants and their height.
    virtual void RendererChildRows(fw::PictureRef picture) = 0;
    virtual void RendererFolderHeight(std::int64_t height) = 0;
    // The dragged rows' picture.
    virtual void RendererDraggedRows(fw::PictureRef picture) = 0;

    // ---- caches a paint drops ----
    virtual void RendererRerender() = 0;
    virtual void RendererRefresh() = 0;
    // The cached grid-line rectangles, and with `rowTops` the row tops.
    virtual void RendererDropLayoutCaches(bool rowTops) = 0;
};

}  // namespace ZarvoDataView::Internal
