#pragma once
// The heading press and the column gestures it starts: a press on a column
// edge resizes the column, a press on a check-all box toggles every row, a
// press on a heading sorts at its release or, dragged, moves the column.
//
// The press keeps its own state (the proposed place, the resize's last
// accepted edge and the width expressions it replaced) and shares the
// heading strip's column pictures and positions and the pointer gesture's
// press state; everything else it reaches through HeadingPressHost. The view
// forwards its heading-press and column-drag operations here.
//
// Positions are content points, unzoomed; columns are display positions.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "grid/view/HeadingPressHost.h"

namespace ZarvoDataView::Internal {

class HeadingStrip;
struct PointerGesture;

class HeadingPress {
public:
    HeadingPress(HeadingPressHost& host, HeadingStrip& strip, PointerGesture& gesture)
        : host_(host), strip_(strip), gesture_(gesture) {}

    // The press on the heading strip (adjusted for locked columns): a press
    // within 3 view points of a column's right edge starts a resize (the
    // lower column wins where edges meet; every column holds its pixel width
    // until the release), a check-all box toggles every row, a heading is
    // pressed for sorting or moving. The press's answer.
    bool ViewMouseDownHeading(double x, double y);
    // The column-reorder steps of a drag: the first movement picks the
    // column up (unless the owner's ColumnDrag refuses), later ones propose
    // the first column whose middle is at or right of the dragged column's
    // left edge (unless ColumnDragTo refuses). True when the drag event
    // ends there.
    bool DragColumnStep(double x, double y);
    // The column-resize step of a drag (true: the event ends); without a
    // resize, a pressed heading is drawn again as the pointer moves.
    bool DragResizeStep(double x, double y);
    // The end of a column reorder: the column moved in the store (unless it
    // was removed meanwhile), ColumnReorder, the sort column following its
    // column, spans and overlaps found again and everything repainted.
    void ReleaseColumnReorder();
    // The end of a column resize: the width expressions come back (plain
    // pixel widths at the edge keep what the drag made of them) and the
    // last edge is applied again; when that changes a width by more than a
    // pixel, the widths the user saw stay.
    void ReleaseColumnResize();
    // The release on a heading: on the pressed one, SortColumn, then
    // HeaderPressed, then the sort (the sort column again reverses its
    // direction; an unsortable column does not sort).
    void ReleaseOnHeading(double x, double y);

    // ---- state ----
    // The place proposed for the dragged column.
    std::int64_t ColumnDragNewIndex = 0;
    // The last edge position a resize step accepted (-1 none yet).
    std::int64_t ColumnResizeLastAcceptedX = 0;
    // The width expressions a resize replaced, by display column.
    std::vector<std::string> DragResizeColumnOrigins;

private:
    HeadingPressHost& host_;
    HeadingStrip& strip_;
    PointerGesture& gesture_;
};

}  // namespace ZarvoDataView::Internal
