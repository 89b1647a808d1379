#pragma once
// The state one pointer gesture on the grid passes between its handlers: the
// press, the pop-up it landed on, a row drag, a drag out of the grid, and the
// cell or heading column under the pointer (what the hit test and a drag
// selection keep is the selection's, GridSelection.h).
//
// Plain data: the view's press, drag, hover, key and menu handlers read and
// write it; nothing here draws or reaches the store. Cells are (row, display
// column).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "grid/view/ColumnNumbers.h"
#include "platform/core/Geometry.h"

namespace fw {
class DragItem;
}

namespace ZarvoDataView::Internal {

struct PointerGesture {
    // ---- the press ----
    std::int64_t downy = 0;
    std::int64_t DragY = 0;
    std::optional<fw::Rect> ClickAndHoldRect;
    OptionalCell DragCell;
    bool inDoubleClick = false;
    bool DragInLockedCol = false;
    bool PreventDoubleClick = false;
    bool DidClickInSelection = false;
    OptionalCell LastClickedCell;

    // ---- cell choices (the check box and disclosure a press landed on are
    // the selection's, GridSelection.h) ----
    OptionalCell LastClickedPopup;

    // ---- row drags (the dragged rows and the gap are with the content layer) ----
    bool DragIsOut = false;
    bool ExpandGroupOnDrop = false;
    std::int64_t lasttopofdrag = 0;
    std::int64_t lastheightofdrag = 0;
    double DragRowAnimationStartTime = 0;
    bool ShouldAutoscroll = false;

    // ---- drags out of the grid and drops ----
    std::shared_ptr<fw::DragItem> CurrentDragItem;
    OptionalCell LastDragOverCell;

    // ---- hover, keyboard and contextual menus ----
    OptionalCell MousingCell;
    OptionalCell LastMousingCell;
    std::int64_t mHeaderHoverColumn = -1;
    OptionalCell CMCell;
    bool ContextualMenuInHeader = false;
};

}  // namespace ZarvoDataView::Internal
