// Picking rows up by press-and-hold and reordering them inside the grid.
#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

void DataViewInternals::HandleTimer_HoldingMouse(TimerKRM&) {
    // The press-and-hold handling of the mouse input attaches here.
}

void DataViewInternals::DragRowsStep(double, double) {}

void DataViewInternals::ReleaseRowReorder(double, double) {}

}  // namespace ZarvoDataView::Internal
