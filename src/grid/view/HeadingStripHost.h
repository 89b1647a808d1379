#pragma once
// What the heading strip (HeadingStrip.h) asks of its view, and the plain
// values it plans its drawing with.
//
// The strip is handed the store and the column layout it reads; through
// HeadingStripHost it reads the view's appearance, geometry, pointer and
// column layout passes, has the renderer and the owner draw, and tells the
// view what a press on the heading did. The values here are small and have
// no behaviour, so the view's files can name them without the strip's own
// header.
//
// Columns are display positions. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QPalette>

#include "grid/store/DataSource.h"
#include "grid/view/ColumnNumbers.h"
#include "grid/view/GridPaintTypes.h"
#include "platform/core/Color.h"
#include "platform/draw/Picture.h"

namespace fw {
class Graphics;
}

namespace ZarvoDataView::Internal {

class ColumnLayout;
class DataSource;

// Cached heading pictures, keyed by the segment (or display column).
using HeadingCache = std::unordered_map<std::int64_t, fw::PictureRef>;
using HeadingCacheRef = std::shared_ptr<HeadingCache>;

// Where one drawing of the heading strip goes: the heading's top in view
// points and the cached segments (each one view width of heading) to draw.
struct HeadingStripPlan {
    std::int64_t top = 0;
    std::vector<std::int64_t> segments;
};

// One heading cell of a segment picture, in picture pixels; column -1 is the
// filler past the last column.
struct HeadingCellSpan {
    std::int64_t column = -1;
    std::int64_t x = 0;
    std::int64_t width = 0;
    bool operator==(const HeadingCellSpan&) const = default;
};

// The view's own sort triangle: its three corners in the target's units.
struct SortTriangleShape {
    double size = 0;
    struct Corner {
        double x = 0;
        double y = 0;
    };
    Corner corners[3]{};
};

// The colours a heading caption is chosen from (a column colour with
// transparency 255 is unset).
struct HeadingTextColours {
    fw::Color column = fw::Color::NoColor();
    fw::Color view;
    fw::Color system;
    fw::Color disabled;
};

// Sizes of a heading cell in the target's units (integers truncated): the
// caption's text size, the check-all box and its gap, the caption's left
// inset and width.
struct HeadingCellMetrics {
    double textSize = 0;
    std::int64_t checkBoxSize = 0;
    std::int64_t checkBoxGap = 0;
    std::int64_t leftInset = 0;
    std::int64_t textWidth = 0;
};

// The view's own heading background of one cell (neither system nor
// translucent headings).
struct OwnHeadingLook {
    fw::Color background;      // the view's, or the column's own when set
    fw::Color separator;       // flat look: the text colour
    fw::Color selectedBackground;
    bool flat = false;
    bool colorized = false;    // the sort column takes selectedBackground's hue
    bool pressed = false;
    bool sortColumn = false;
    bool lastColumn = false;
    std::int64_t alpha = 0;    // transparency of the shaded look
};

// The translucent heading's frame in the view, y counted up from the view's
// bottom edge (as the effect view is placed), and what it is found from.
struct VibrantHeaderFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const VibrantHeaderFrame&) const = default;
};
struct VibrantHeaderInputs {
    double boundsLeft = 0, boundsTop = 0, boundsWidth = 0;  // mbounds, view points
    double viewWidth = 0, viewHeight = 0;
    double headingHeight = 0, appliedZoom = 1, zoom = 1, headerOffset = 0;
    bool staticHeader = false, bordered = false;
};

// The view's heading settings and state, read once per drawing.
struct HeadingAppearance {
    double backingScale = 1;        // device pixels per point
    double zoom = 1;                // the requested zoom
    double appliedZoom = 1;         // the zoom in effect
    double linuxScale = 1;
    std::int64_t headingHeight = 0;  // 0 while the heading is hidden
    std::int64_t headerOffset = 0;   // not negative
    std::int64_t headerOffsetSetting = 0;  // as set, possibly negative
    std::int64_t headingTextSize = 0;
    std::string headingFont;
    std::int64_t cellPadding = 0;     // not negative
    std::int64_t cellPaddingSetting = 0;  // as set, possibly negative
    bool columnsResizable = false;   // column edges may be dragged
    bool systemHeaders = true;
    bool systemSortIndicators = true;
    bool flatHeader = false;
    bool colorizedHeader = false;
    bool enabled = true;
    bool active = true;              // the window's focus state is not inactive
    bool mojave = false;             // the style has appearances
    bool darkMode = false;
    bool bordered = false;
    fw::Color headingBackground, headingText, headingDisabledText, headingSelectedBackground,
        headingSelectedText, border;
    // The system's caption colours (the view's own when the system has none).
    fw::Color systemHeadingText, systemHeadingSelectedText;
    QPalette palette;                // the canvas's (the application's without a widget)
};

// The pointer as the strip reads it: its y in view points, its content x,
// whether a button is down.
struct HeadingPointer {
    std::int64_t y = 0;
    std::int64_t contentX = 0;
    bool down = false;
};

// The canvas's geometry and pointer as the strip draws it.
struct HeadingViewport {
    double width = 0, height = 0;            // the view, in points
    std::optional<double> left, top, boundsWidth;  // the content's bounds, none before the first layout
    std::int64_t headingSpace = 0;           // heading space, zoomed, with the header offset
    std::int64_t contentWidth = 0;           // the scrolling layer's width
    double scrollbarSpace = 0;               // the vertical scroll bar's space while visible, else 0
    std::int64_t lockedColumns = 0;
    HeadingPointer pointer;
};

// The owner's paint events a heading cell raises.
enum class HeadingOwnerPaint { Background, Caption, CellCaption };

// The owner's events of a press on the heading: ColumnDrag and ColumnDragTo
// (true refuses), ColumnReorder (a notice; `position` is where the column
// went), SortColumn and HeaderPressed (true: the owner handled the click).
enum class HeadingEvent { ColumnDrag, ColumnDragTo, ColumnReorder, SortColumn, HeaderPressed };

// The strip's drawing the grid's renderer asks for (GridRenderer.h): a cell
// in the style of a column heading (a heading-style column's cell, a printed
// heading; row -1 for a heading), the strip itself on the overlay, and the
// columns of a column drag or resize at (x, y). The strip implements it.
class HeadingPainter {
public:
    virtual ~HeadingPainter() = default;
    virtual void PaintHeadingCell(fw::Graphics& g, const std::string& text, std::int64_t column, std::int64_t x,
                                  std::int64_t width, std::int64_t height, double scale, bool printing,
                                  bool opaqueBackground, std::int64_t row) = 0;
    virtual void PaintStaticHeading(fw::Graphics& g) = 0;
    virtual void PaintColumnGesture(fw::Graphics& g, double x, double y) = 0;
};

class HeadingStripHost {
public:
    virtual ~HeadingStripHost() = default;

    // ---- what the strip reads ----
    virtual HeadingAppearance HeadingLook() const = 0;
    virtual HeadingViewport HeadingView() = 0;
    // The fitted widths in points (laying out when needed), the column at a
    // content x (ColumnLayout::Calculate_ColumnFromXY; the renderer's face
    // asks both the same) and the left edges of every column once the column
    // at `from` sits at `to`.
    virtual const std::vector<std::int64_t>& GridColumnWidths() const = 0;
    virtual std::int64_t GridColumnAt(std::int64_t x, bool clampToLast, bool allowPastEnd) const = 0;
    virtual std::vector<std::int64_t> HeadingColumnPositions(std::int64_t from, std::int64_t to) = 0;

    // ---- drawing by the owner and the renderer ----
    // Whether the owner handles a paint event, and the event raised: a
    // background of `width` + 1 points, or a caption at (x, y) (cells of
    // heading-style columns report as cells, with their row). True when the
    // owner painted.
    virtual bool HasHeadingOwnerPaint(HeadingOwnerPaint paint) const = 0;
    virtual bool HeadingOwnerPaints(HeadingOwnerPaint paint, fw::Graphics& g, std::int64_t row, DisplayColumn column,
                                    std::int64_t x, std::int64_t y, std::int64_t width) = 0;
    // A caption in its box, asked of the renderer as any text in a box
    // (TextPaintRequest: x, width and height in the target's units, the
    // box's top at 0).
    virtual void HeadingDrawCaption(fw::Graphics& g, const TextPaintRequest& caption) = 0;
    // A check box picture (none when the view is not open); a picture of
    // `width` pixels holding a column's visible and locked rows as the view
    // shows them; a dragged column's picture shadowed, at the canvas's
    // resolution.
    virtual fw::PictureRef HeadingCheckBox(std::int64_t state) = 0;
    virtual fw::PictureRef HeadingColumnRows(std::int64_t column, std::int64_t width) = 0;
    virtual fw::PictureRef HeadingDragPicture(const fw::PictureRef& column) = 0;

    // ---- what a press tells the view ----
    // The owner's event (columns mapped to the owner's where the event
    // takes them); the answer, false without a handler.
    virtual bool HeadingRaise(HeadingEvent event, DisplayColumn column, std::int64_t position) = 0;
    // A press began on the heading (every live container is put aside); a
    // column's heading was pressed (the cell edit ends); a check-all box was
    // pressed (every row of the column takes its new state).
    virtual void HeadingPressBegins() = 0;
    virtual void HeadingColumnPressed() = 0;
    virtual void HeadingToggleCheckAll(DisplayColumn column) = 0;
    // A resize begins (ColumnResizingIndex set, a temporary store shown
    // when the view uses one), moves the edge to content x, and ends (the
    // grid-line rectangles dropped, the shown store back); after a step the
    // scroller area and the content's bounds follow.
    virtual void HeadingResizeBegins(DisplayColumn column) = 0;
    virtual void HeadingResizeTo(DisplayColumn column, std::int64_t x) = 0;
    virtual void HeadingBoundsChanged() = 0;
    virtual void HeadingResizeEnds() = 0;
    // The columns laid out again from the store (a resize undone).
    virtual void HeadingLayOutColumns() = 0;
    // The rows sorted by the strip's sort column in its direction.
    virtual void HeadingSort() = 0;
    // A column moved: spans, overlaps and the cached widths found again and
    // every cell repainted.
    virtual void HeadingColumnsMoved() = 0;
    // One step of the canvas's drag timer (a column drag's edge scrolling),
    // and a repaint.
    virtual void HeadingDragTimerStep() = 0;
    virtual void HeadingInvalidate() = 0;
};

}  // namespace ZarvoDataView::Internal
