// Configuration properties, sort state and heading press of the grid view.
// Pending.

#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

std::int64_t DataViewInternals::iHeadingHeight() const { return 0; }
std::string DataViewInternals::iTextFont() const { return mTextFont.empty() ? "System" : mTextFont; }
fw::Color DataViewInternals::iTextColor() const { return miTextColor; }
bool DataViewInternals::iAutomaticCheckBoxes() const { return Store().AutomaticCheckboxes; }
void DataViewInternals::setiAutomaticCheckBoxes(bool on) { Store().AutomaticCheckboxes = on; }
bool DataViewInternals::mSortDesending() const { return false; }
void DataViewInternals::iDragDelay(double seconds) {
    mDragDelay = seconds;
    HoldingTimer->setPeriod(1000 * seconds);
}
void DataViewInternals::iEditDelay(double seconds) {
    mEditDelay = seconds;
    HoveringTimer->setPeriod(1000 * seconds);
}

}  // namespace ZarvoDataView::Internal
