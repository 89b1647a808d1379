// Theme changes, live resizing and tool tips of the grid view.
// Pending.

#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

void DataViewInternals::setIsLiveResizing(bool on) {
    DraggingColumnImages.clear();
    mIsLiveResizing = on;
}
void DataViewInternals::SetHelpTag(const std::string&) {}
void DataViewInternals::ViewThemeChanged() {}

}  // namespace ZarvoDataView::Internal
