// Adding, inserting and removing rows, folders, expanding, sorting and row attributes of the grid view.
// Pending.

#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

std::int64_t DataViewInternals::iListCount() const { return Store().Count(); }
bool DataViewInternals::iRowIsGroup(std::int64_t) const { return false; }
void DataViewInternals::setiRowIsFolder(std::int64_t, bool) {}
void DataViewInternals::iHierarchical(bool on) { Store().iHierarchical = on; }

}  // namespace ZarvoDataView::Internal
