#pragma once
// What the heading strip (HeadingStrip.h) needs of the view, and the plain
// values it plans its drawing with.
//
// The strip reads the store (never changes it), the column layout and the
// view's appearance; it reaches the owner's paint events, the renderer's text
// and check box pictures and the rows of a column picture only through
// HeadingStripHost. The values here are small and have no behaviour, so the
// view's header can name them without the strip's own header.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "grid/view/ColumnNumbers.h"
#include "platform/core/Color.h"
#include "platform/draw/Picture.h"

class QPalette;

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
    std::int64_t cellPadding = 0;
    std::int64_t sortColumn = -1;    // display column, -1 none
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
};

// The canvas's geometry as the strip draws it.
struct HeadingViewport {
    double width = 0, height = 0;            // the view, in points
    std::optional<double> left, top, boundsWidth;  // the content's bounds, none before the first layout
    std::int64_t headingSpace = 0;           // heading space, zoomed, with the header offset
    std::int64_t contentWidth = 0;           // the scrolling layer's width
    double scrollbarSpace = 0;               // the vertical scroll bar's space while visible, else 0
    std::int64_t lockedColumns = 0;
};

// The owner's paint events a heading cell raises.
enum class HeadingOwnerPaint { Background, Caption, CellCaption };

class HeadingStripHost {
public:
    virtual ~HeadingStripHost() = default;
    // The store shown, read only; null without one. The required form raises
    // fw::NilObjectException without one.
    virtual const DataSource* HeadingStore() const = 0;
    virtual const DataSource& HeadingRequiredStore() const = 0;
    // The column layout as last laid out (edges and scaled widths in pixels),
    // the fitted widths in points (laying out when needed) and the column at
    // a content x.
    virtual const ColumnLayout& HeadingColumnLayout() const = 0;
    virtual const std::vector<std::int64_t>& HeadingColumnWidths() = 0;
    virtual std::int64_t HeadingColumnFromX(std::int64_t x, bool clampToLast, bool allowPastEnd) = 0;
    // The owner's number of a display column, and whether it is hidden.
    virtual OwnerColumn HeadingOwnerColumn(DisplayColumn column) const = 0;
    virtual bool HeadingColumnHidden(DisplayColumn column) const = 0;
    virtual HeadingAppearance HeadingLook() const = 0;
    virtual QPalette HeadingPalette() const = 0;
    virtual HeadingViewport HeadingView() = 0;
    // The pointer: its y in view points, its content x, whether a button is down.
    virtual std::int64_t HeadingPointerY() const = 0;
    virtual std::int64_t HeadingPointerContentX() = 0;
    virtual bool HeadingPointerDown() const = 0;
    // The display column whose heading the last press began on (-1 none).
    virtual std::int64_t HeadingPressedColumn() const = 0;
    // The owner's paint events: whether the owner handles one, a heading
    // background of `width` + 1 points, and a caption (cells of heading-style
    // columns report as cells, with their row). True when the owner painted.
    virtual bool HasHeadingOwnerPaint(HeadingOwnerPaint paint) const = 0;
    virtual bool HeadingOwnerBackground(fw::Graphics& g, std::int64_t ownerColumn, std::int64_t width) = 0;
    virtual bool HeadingOwnerCaption(fw::Graphics& g, bool cellStyle, std::int64_t row, std::int64_t ownerColumn,
                                     std::int64_t x, std::int64_t y, std::int64_t width) = 0;
    // The renderer's services: a caption in a box, a check box picture (none
    // when the view is not open), and a picture of `width` pixels holding a
    // column's visible and locked rows as the view shows them.
    virtual void HeadingDrawCaption(fw::Graphics& g, const std::string& text, std::int64_t x, std::int64_t width,
                                    std::int64_t height, std::int64_t align, std::int64_t valign,
                                    const std::string& font, bool bold, bool italic, double size, fw::Color colour,
                                    bool printing, std::int64_t wrapMode, bool opaqueBackground) = 0;
    virtual fw::PictureRef HeadingCheckBox(std::int64_t state) = 0;
    virtual fw::PictureRef HeadingColumnRows(std::int64_t column, std::int64_t width) = 0;
    // One step of the canvas's drag timer (a column drag's edge scrolling).
    virtual void HeadingDragTimerStep() = 0;
    virtual void HeadingInvalidate() = 0;
};

}  // namespace ZarvoDataView::Internal
