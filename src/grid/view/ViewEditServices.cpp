// What the grid's editing code provides to the rest of the view: the edited cell, editor and container placement.
// Pending.

#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

void DataViewInternals::HandleTimer_HoldingMouse(TimerKRM&) {}
void DataViewInternals::HandleTimer_HoveringMouse(TimerKRM&) {}
void DataViewInternals::seteditingCell(OptionalCell cell) { meditingCell = cell; }
void DataViewInternals::Adjust_EditCell() {}
bool DataViewInternals::FocusIsChild() { return false; }
DataViewInternals::ContainerRef DataViewInternals::AdjustContainers(std::int64_t, std::int64_t, bool, bool) {
    return nullptr;
}
DisplayColumn DataViewInternals::find_nextVisibleColumn(DisplayColumn column) const { return column; }
std::int64_t DataViewInternals::find_nextVisibleRow(std::int64_t row, std::int64_t) const { return row; }
void DataViewInternals::setParentForDrag(std::int64_t row) { mParentForDrag = row; }

}  // namespace ZarvoDataView::Internal
