// The drag gesture on the content: cell drags, the start of column and row
// drags, drag selection.
#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

void DataViewInternals::ViewMouseDragScrollingLayer(double, double) {}

}  // namespace ZarvoDataView::Internal
