#pragma once
// The plain records the grid's renderer (GridRenderer.h) shares with the
// view: a text in a box it is asked to draw, the row-segment picture caches
// with their keys, the painted cells' rectangles of the grid-line pass and
// a page to print.
// No view and no store: the view's header, the renderer's, its faces' and
// the heading strip's host (which asks for its captions with a
// TextPaintRequest) share them. The renderer's own requests, a cell and a
// row segment to paint, are in GridPaintRequests.h.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "grid/store/DataSourceFwd.h"
#include "platform/core/Color.h"
#include "platform/core/Geometry.h"
#include "platform/draw/PictureFwd.h"

namespace ZarvoDataView::Internal {

// Cached pictures of row segments, keyed by the row and the segment.
using SegmentCache = std::unordered_map<std::uint64_t, fw::PictureRef>;
using SegmentCacheRef = std::shared_ptr<SegmentCache>;

// Which of the renderer's row caches a drop empties (GridRenderer::DropRowCaches):
// the whole-row pictures, the three focus states' segment caches of the scrolled
// columns and of the locked columns, the normal caches' age list and the locked
// columns' row list; combined with |.
enum class RowCaches : std::uint8_t {
    None = 0,
    RowPictures = 1,
    ScrolledSegments = 2,
    LockedSegments = 4,
    SegmentAges = 8,
    LockedRows = 16,
    Segments = ScrolledSegments | LockedSegments,
};
constexpr RowCaches operator|(RowCaches a, RowCaches b) {
    return static_cast<RowCaches>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool HasRowCaches(RowCaches set, RowCaches part) {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(part)) != 0;
}

// The key of a row segment in a segment cache (the locked-column caches use
// segment 0), and the row of a key.
constexpr std::uint64_t SegmentCacheKey(std::int64_t row, std::int64_t segment) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32) | static_cast<std::uint32_t>(segment);
}
constexpr std::int64_t SegmentCacheKeyRow(std::uint64_t key) { return static_cast<std::uint32_t>(key >> 32); }

// One painted cell handed to the grid-line pass: its index row x (column
// count + 1) + column and its rectangle in the target's units. Kept in the
// order the painter collected them.
struct GridCellRect {
    std::int64_t index = 0;
    fw::Rect rect;
};
using GridCellRects = std::vector<GridCellRect>;

// A text in a box, as the renderer draws it: a cell painter's texts and the
// heading's captions. The box is in the target's pixels (DrawString takes
// it to whole pixels; a `truncated` text is one line in the box as it is).
// Alignment: Default and Left left, Center centred, Right right, Decimal on
// the decimal separator, Other not drawn on one line or printed (left when
// wrapped on screen); vertical: Top, Bottom, anything else centred. Wrap
// mode: below 1 one line, 1 at words, 2 and above at any character.
// `printing`: the page's own text layout instead of the screen's. `padding`
// insets a top or bottom aligned text.
struct TextPaintRequest {
    std::string text;
    double x = 0, y = 0, width = 0, height = 0;
    Alignment align{};           // Default
    VerticalAlignment valign{};  // Default
    std::string font;
    bool bold = false, italic = false;
    double size = 0;
    fw::Color colour;
    bool printing = false;
    std::int64_t wrapMode = 0;
    bool opaqueBackground = false;
    std::int64_t padding = 0;
    bool truncated = false;
};

// One page to print, as the control's PrintPage, the view's iPrintPage and
// the renderer's take it (GridRenderer::iPrintPage says what each does):
// from `startRow` (its fraction: the part of that row printed on earlier
// pages); `columns` the owner's columns in printing order (empty: every
// column), `widths` their unscaled widths (used only with a non-empty
// `columns` of the same length); the page `pageWidth` x `pageHeight` (0: the
// size of the graphics) at (`left`, `top`) of the graphics, at `scale` at
// most; `containerOffsetX/Y` move the cells' containers.
struct PrintRequest {
    double startRow = 0;
    std::vector<std::int64_t> columns{};
    std::vector<std::int64_t> widths{};
    bool drawHeader = false;
    bool drawBackground = false;
    bool exposeAllText = false;
    std::int64_t containerOffsetX = 0;
    std::int64_t containerOffsetY = 0;
    std::int64_t pageWidth = 0;
    std::int64_t pageHeight = 0;
    double scale = 1;
    std::int64_t left = 0;
    std::int64_t top = 0;
};

}  // namespace ZarvoDataView::Internal
