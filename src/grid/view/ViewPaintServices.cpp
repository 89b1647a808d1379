// What the grid's painting code provides to the rest of the view: row caches, redraws, system colours, easing.
// Pending.

#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

ViewCellKey DataViewInternals::Make_cellKey(std::int64_t row, std::int64_t column, bool translate) const {
    if (translate) column = mapColumn(OwnerColumn(column)).value;
    return ViewCellKey::Make(row, column);
}
DataViewInternals::SegmentCacheRef& DataViewInternals::RenderedRows() { return mRenderedRows; }
void DataViewInternals::Clear_CachedRow(std::int64_t) {}
void DataViewInternals::iRedraw() {}
void DataViewInternals::iRerender() {}
void DataViewInternals::Calculate_cacheRowCount() {}
void DataViewInternals::UpdateSystemColors() {}
void DataViewInternals::doRaiseThemechanged() {}
void DataViewInternals::setiUsesSystemHeaders(bool on) { mUsesSystemHeaders = on; }
void DataViewInternals::HandleTimer_ZoomReRender(TimerKRM&) {}
double DataViewInternals::Calculate_EaseInOut(double, double) { return 1; }
double DataViewInternals::Calculate_EaseInOutShort(double, double) { return 1; }

}  // namespace ZarvoDataView::Internal
