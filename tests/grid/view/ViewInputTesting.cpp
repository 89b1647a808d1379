/*
 * Builds a six-row grid whose first four rows share one container, renders that container once
 * into a recording graphics, then resets its row and column to -1.
 */
#include "ViewInputTesting.h"

#include "grid/view/CellContainerDrawing.h"
#include "grid/view/ViewProbe.h"
#include "platform/draw/Graphics.h"

namespace input_testing {

void GridWithContainer(GridView& v, const std::shared_ptr<FieldCell>& cell) {
    Grid(v, {"150", "150"}, 6, true);
    for (std::int64_t row = 0; row < 4; ++row) v.store().setCellContainer(row, 1, cell);
    fw::RecordingGraphics g(400, 80);
    ContainerDrawingOf(v).Render_CellContainer(g, cell, 0, 1, 150, 20, 0, 0, fw::Color::FromPacked(0xFFFFFF), false, 1);
    cell->Row = -1;
    cell->Column = -1;
}

}  // namespace input_testing
