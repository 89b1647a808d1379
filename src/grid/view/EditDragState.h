#pragma once
// What the grid view's editing, drag and cell-container code keeps between
// calls: the edited cell and the open date chooser, the row a drag adds
// under and where a drop inserts, the picture of the dragged rows, and the
// guards of container filling. The view's private struct holds it as d_->editDrag, so each field is named through it (d_->editDrag.meditingCell). Plain data. Cells
// are (row, display column).
//
// Main thread only.

#include <cstdint>

#include "grid/view/ColumnNumbers.h"
#include "platform/draw/Picture.h"

namespace ZarvoDataView::Internal {

struct EditDragState {
    // ---- editing ----
    OptionalCell meditingCell;
    OptionalCell dateChooserCell;
    // Row ID of the row whose cell is edited; -1 when no edit is open.
    std::int64_t LastEditingRow = -1;

    // ---- drags ----
    std::int64_t mParentForDrag = -1;
    std::int64_t DropInsertionAfterRow = -2;
    fw::PictureRef DraggingRowsImage;

    // ---- cell containers ----
    bool PopulatingContainer = false;
    bool inDepopulate = false;
};

}  // namespace ZarvoDataView::Internal
