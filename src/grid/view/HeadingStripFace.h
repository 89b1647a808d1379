#pragma once
// The heading strip as the view's files see it: the verbs that change the
// strip's state (its segment cache, the sort indicator, the static and
// translucent heading, the press on the heading with its column drag and
// resize) and the const answers that read it, beside the painting face the
// renderer calls (HeadingPainter). The view holds its strip as this face
// (d_->heading_), so that its files call the strip without reading the
// strip's drawing operations and state (HeadingStrip.h), which only the
// strip's own files, the view's constructor and the tests' probe include.
//
// Positions of the press are content points, unzoomed. Columns are display
// positions. Main thread only.

#include <cstdint>
#include <vector>

#include "grid/view/HeadingStripHost.h"

namespace ZarvoDataView::Internal {

class HeadingStripFace : public HeadingPainter {
public:
    ~HeadingStripFace() override = default;

    // ---- the segment cache and the column pictures ----
    // A new, empty segment cache (whatever the heading shows has changed).
    virtual void RenewCache() = 0;
    // Releases the segment cache (the view closes).
    virtual void ReleaseCache() = 0;
    // Drops the pictures of the columns held for a column drag or resize,
    // and whether any are held.
    virtual void DropColumnPictures() = 0;
    virtual bool HoldsColumnPictures() const = 0;

    // ---- the sort indicator ----
    // The column the rows are sorted by (-1 none), in the direction its
    // record holds (SortDescending).
    virtual void SetSortIndicator(std::int64_t column) = 0;
    virtual void ClearSortIndicator() = 0;
    virtual std::int64_t SortIndicator() const = 0;
    // False without a sort column; else whether its direction is -1. The
    // setter writes the sort column's direction (-1, or 1 for false or for
    // an unsortable column); nothing without a sort column in the grid.
    virtual bool SortDescending() const = 0;
    virtual void setSortDescending(bool descending) = 0;

    // ---- the static and the translucent heading ----
    // The heading stays at the top whatever the scroll position.
    virtual void SetStaticHeader(bool on) = 0;
    virtual bool StaticHeader() const = 0;
    // The opacity of the heading's background, 0 to 255.
    virtual void SetHeadingBGAlpha(std::int64_t alpha) = 0;
    virtual std::int64_t HeadingBGAlpha() const = 0;
    // Turns the translucent heading on. Linux has no visual-effect view: the
    // heading becomes static and keeps being drawn by the overlay.
    virtual void iEnableVibrantHeader() = 0;

    // ---- the press and its column gestures (HeadingStripPress.cpp) ----
    // The press on the heading strip (adjusted for locked columns): a press
    // within 3 view points of a column's right edge starts a resize (the
    // lower column wins where edges meet; every column holds its pixel width
    // until the release), a check-all box toggles every row, a heading is
    // pressed for sorting or moving. The press's answer.
    virtual bool ViewMouseDownHeading(double x, double y) = 0;
    // The column-reorder steps of a drag: the first movement picks the
    // column up (unless the owner's ColumnDrag refuses), later ones propose
    // the first column whose middle is at or right of the dragged column's
    // left edge (unless ColumnDragTo refuses). True when the drag event
    // ends there.
    virtual bool DragColumnStep(double x, double y) = 0;
    // The column-resize step of a drag (true: the event ends); without a
    // resize, a pressed heading is drawn again as the pointer moves.
    virtual bool DragResizeStep(double x, double y) = 0;
    // The end of a column reorder: the column moved in the store (unless it
    // was removed meanwhile), ColumnReorder, the sort column following its
    // column, spans and overlaps found again and everything repainted.
    virtual void ReleaseColumnReorder() = 0;
    // The end of a column resize: the width expressions come back (plain
    // pixel widths at the edge keep what the drag made of them) and the
    // last edge is applied again; when that changes a width by more than a
    // pixel, the widths the user saw stay.
    virtual void ReleaseColumnResize() = 0;
    // The release on a heading: on the pressed one, SortColumn, then
    // HeaderPressed, then the sort (the sort column again reverses its
    // direction; an unsortable column does not sort).
    virtual void ReleaseOnHeading(double x, double y) = 0;
    // Forgets the heading the last press began on.
    virtual void ForgetPressedHeading() = 0;

    // ---- the column drag and the resize ----
    // The pointer's x during a drag, content points.
    virtual void SetDragPointerX(std::int64_t x) = 0;
    virtual std::int64_t DragPointerX() const = 0;
    // The dragged column (-1 none), the place proposed for it, whether its
    // picture is taken, where each column goes and whether any still moves.
    virtual std::int64_t DraggedColumn() const = 0;
    virtual std::int64_t ColumnDragPlace() const = 0;
    virtual bool ColumnDragged() const = 0;
    virtual void SetColumnTargets(std::vector<std::int64_t> positions) = 0;
    virtual bool ColumnsMoving() const = 0;
    // The column resized by its right edge (-1 none), and the last edge
    // position a resize step accepted.
    virtual void SetResizingColumn(std::int64_t column) = 0;
    virtual std::int64_t ResizingColumn() const = 0;
    virtual void AcceptResizeEdge(std::int64_t x) = 0;
    virtual std::int64_t AcceptedResizeEdge() const = 0;
};

}  // namespace ZarvoDataView::Internal
