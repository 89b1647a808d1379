// Size, scroll and zoom changes of the grid view; scrolling cells and rows into view.
// Pending.

#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

void DataViewInternals::ViewResizing() {}
void DataViewInternals::ViewResized() {}
void DataViewInternals::ViewScrolled() {}
void DataViewInternals::ViewScrollingLayerSizeChanged() {}
void DataViewInternals::ViewZoomChanged() {}
void DataViewInternals::ViewAdjustScrollerBounds(fw::Rect&) {}

}  // namespace ZarvoDataView::Internal
