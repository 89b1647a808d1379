#pragma once
// What the grid's selection (GridSelection.h) asks of its view: the layout
// its hit test reads (row tops, the row and column at a point, the heading,
// the visible part), the navigation setting and the owner's redirect, and
// the repaints and events a drag selection's step asks for.
//
// Rows are row indices; columns are display positions; points are content
// points, unzoomed, with the heading strip at the top. Main thread only.

#include <cstdint>

#include "grid/view/ColumnNumbers.h"
#include "platform/core/Geometry.h"

namespace ZarvoDataView::Internal {

// The hit areas a cell's painting leaves for the selection's hit test.
enum class CellHitArea { CheckBox, Disclosure };

// The visible part of the content as the hit test and navigation read it:
// the zoom, the scrolled left edge (view points, 0 or below), the view's
// width and its backing scale.
struct SelectionViewport {
    double zoom = 1;
    double left = 0;
    double width = 0;
    double backingScale = 1;
};

class GridSelectionHost {
public:
    virtual ~GridSelectionHost() = default;

    // ---- the layout the hit test reads ----
    // Rows added a moment ago laid out now (their layout pass run early).
    virtual void SelectionLayOutPendingRows() = 0;
    // The columns laid out when they have no widths yet.
    virtual void SelectionLayOutColumnsIfNone() = 0;
    // The content's width in content points.
    virtual std::int64_t SelectionContentWidth() const = 0;
    // The space above row 0 (heading and offset), unzoomed.
    virtual std::int64_t SelectionHeadingSpace() = 0;
    // The heading's height with the offset below it, as a cell's bottom is reckoned.
    virtual std::int64_t SelectionHeadingBelow() const = 0;
    // The row at a height below the heading (RowLayout's row at a height) and a row's top.
    virtual std::int64_t SelectionRowAt(std::int64_t y, bool clampToCount) = 0;
    virtual std::int64_t SelectionRowTop(std::int64_t row) = 0;
    // The display column at a content x (shared with the heading strip's face).
    virtual std::int64_t GridColumnAt(std::int64_t x, bool clampToLast, bool allowPastEnd) const = 0;
    // A cell's rectangle in content points.
    virtual fw::Rect SelectionCellRect(std::int64_t row, DisplayColumn column) = 0;
    virtual SelectionViewport SelectionView() const = 0;
    // The cell padding a folder's disclosure band starts after.
    virtual std::int64_t SelectionCellPadding() const = 0;

    // ---- keyboard navigation ----
    // Whether Tab and the arrows stop only on cells that can be edited.
    virtual bool SelectionTabToEditableOnly() const = 0;
    // The owner's WillNavigateToCell, which may redirect `target`.
    virtual void SelectionWillNavigate(const GridCell& start, std::int64_t columnStep, std::int64_t rowStep,
                                       GridCell& target) = 0;

    // ---- a drag selection's step ----
    // The whole selection emptied (the rows that had one repainted).
    virtual void SelectionClearAll() = 0;
    virtual void SelectionSetFocusedCell(OptionalCell cell) = 0;
    // A row repainted at once; every row's segments dropped and the view
    // repainted (for a step that changed many rows); the canvas redrawn at
    // once; Change armed (raised once for a burst).
    virtual void SelectionRepaintRowNow(std::int64_t row) = 0;
    virtual void SelectionRepaintAllRows() = 0;
    virtual void SelectionRedrawNow() = 0;
    virtual void SelectionChanged() = 0;
};

}  // namespace ZarvoDataView::Internal
