// The heading press, column reordering and resizing by the pointer, and
// their releases.
#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

bool DataViewInternals::ViewMouseDownHeading(double, double) { return false; }

bool DataViewInternals::DragColumnStep(double, double) { return false; }

bool DataViewInternals::DragResizeStep(double, double) { return false; }

void DataViewInternals::ReleaseColumnReorder() {}

void DataViewInternals::ReleaseColumnResize() {}

void DataViewInternals::ReleaseOnHeading(double, double) {}

}  // namespace ZarvoDataView::Internal
