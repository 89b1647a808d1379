#pragma once
// What the grid view's drag and cell-container code keeps between calls:
// where a drop inserts, the picture of the dragged rows, the cell with the
// live container and the guards of container filling (the row a drag adds
// under is the rows', GridRows.h).
// The view's private struct holds it as d_->editDrag, so each field is named
// through it (d_->editDrag.DropInsertionAfterRow). Plain data.
//
// Main thread only.

#include <cstdint>

#include "grid/view/ColumnNumbers.h"
#include "platform/draw/Picture.h"

namespace ZarvoDataView::Internal {

struct EditDragState {
    // ---- drags ----
    std::int64_t DropInsertionAfterRow = -2;
    fw::PictureRef DraggingRowsImage;

    // ---- cell containers ----
    // The cell whose live container lies over the grid (not drawn on screen).
    OptionalCell ActiveContainerCell;
    bool PopulatingContainer = false;
    bool inDepopulate = false;
};

}  // namespace ZarvoDataView::Internal
