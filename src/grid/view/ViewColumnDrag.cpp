// The view's heading press and column drag operations, forwarded to its
// heading press (HeadingPress.h), and what the press reads and changes of
// the view (HeadingPressHost).
#include <cstdint>

#include "grid/view/HeadingPress.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/ViewHosts.h"

namespace ZarvoDataView::Internal {

// ---- the operations, forwarded ----

bool DataViewInternals::ViewMouseDownHeading(double x, double y) { return d_->headingPress_->ViewMouseDownHeading(x, y); }
bool DataViewInternals::DragColumnStep(double x, double y) { return d_->headingPress_->DragColumnStep(x, y); }
bool DataViewInternals::DragResizeStep(double x, double y) { return d_->headingPress_->DragResizeStep(x, y); }

// ---- HeadingPressHost ----

DataSource& DataViewInternals::Hosts::PressStore() const { return view.MutableStore(); }
std::int64_t DataViewInternals::Hosts::PressColumnCount() const { return view.iColumnCount(); }
std::int64_t DataViewInternals::Hosts::PressRowCount() const { return view.iListCount(); }
std::int64_t DataViewInternals::Hosts::PressWidth(DisplayColumn column) const { return view.mColumnWidth(column); }
std::int64_t DataViewInternals::Hosts::PressColumnAt(std::int64_t x, bool clampToLast, bool allowPastEnd) {
    return view.Calculate_ColumnFromXY(x, clampToLast, allowPastEnd);
}
OwnerColumn DataViewInternals::Hosts::PressOwnerColumn(DisplayColumn column) const { return view.mapColumnGet(column); }
double DataViewInternals::Hosts::PressZoom() const { return view.lZoom; }
double DataViewInternals::Hosts::PressBackingScale() const { return view.mBackingScale; }
std::int64_t DataViewInternals::Hosts::PressCellPadding() const { return view.d_->miCellPadding; }
bool DataViewInternals::Hosts::PressColumnsResizable() const { return view.d_->mColumnsResizable; }
void DataViewInternals::Hosts::PressParkContainers() { view.AdjustContainers(-1000, -1000, false, false); }
void DataViewInternals::Hosts::PressEndEdit() { view.seteditingCell(std::nullopt); }
std::int64_t DataViewInternals::Hosts::PressCheckAllState(OwnerColumn column) const {
    return view.iColumnCheckAllState(column);
}
void DataViewInternals::Hosts::PressSetCheckAllState(OwnerColumn column, std::int64_t state) {
    view.setiColumnCheckAllState(column, state);
}
void DataViewInternals::Hosts::PressRowChecked(std::int64_t row, OwnerColumn column) {
    ZarvoRaise(view.CellAction, row, column.value);
    view.iInvalidateRow(row);
}
std::int64_t DataViewInternals::Hosts::PressResizingIndex() const { return view.ColumnResizingIndex(); }
void DataViewInternals::Hosts::PressSetResizingIndex(std::int64_t column) { view.setColumnResizingIndex(column); }
void DataViewInternals::Hosts::PressResizeTo(DisplayColumn column, std::int64_t x) {
    view.Calculate_ColumnWidthsDrag(column, x);
}
void DataViewInternals::Hosts::PressBoundsChanged() {
    view.d_->ScrollerBounds = view.Calculate_ScrollerBounds();
    view.AdjustBounds(nullptr);
}
void DataViewInternals::Hosts::PressLayOutColumns() { view.Calculate_ColumnWidths(); }
void DataViewInternals::Hosts::PressPlanPositions() { view.Calculate_ColDragNewPos(); }
fw::PictureRef DataViewInternals::Hosts::PressShadowed(const fw::PictureRef& picture, std::int64_t size) {
    return AddShadow(picture, size, false, false, true, true);
}
bool DataViewInternals::Hosts::PressRaiseDrag(OwnerColumn column) {
    return ZarvoRaise(view.ColumnDrag, false, column.value);
}
bool DataViewInternals::Hosts::PressRaiseDragTo(OwnerColumn column, std::int64_t position) {
    return ZarvoRaise(view.ColumnDragTo, false, column.value, position);
}
void DataViewInternals::Hosts::PressRaiseReorder(std::int64_t from, std::int64_t to) {
    ZarvoRaise(view.ColumnReorder, from, to);
}
bool DataViewInternals::Hosts::PressRaiseSortColumn(std::int64_t column) {
    return ZarvoRaise(view.SortColumn, false, column);
}
bool DataViewInternals::Hosts::PressRaiseHeaderPressed(std::int64_t column) {
    return ZarvoRaise(view.HeaderPressed, false, column);
}
std::int64_t DataViewInternals::Hosts::PressSortColumn() const { return view.d_->mSortColumn; }
void DataViewInternals::Hosts::PressSetSortColumn(std::int64_t column) { view.d_->mSortColumn = column; }
bool DataViewInternals::Hosts::PressSortDescending() const { return view.mSortDesending(); }
void DataViewInternals::Hosts::PressSetSortDescending(bool descending) { view.setmSortDesending(descending); }
void DataViewInternals::Hosts::PressSort() { view.doSort(nullptr); }
void DataViewInternals::Hosts::PressColumnsMoved() {
    view.FindAllSpannedCells();
    view.FindAllCellOverlaps();
    view.d_->columnLayout_.CachedColumnWidths.clear();
}
void DataViewInternals::Hosts::PressColumnsResized() { view.d_->coverage_.gridLineRects.clear(); }
void DataViewInternals::Hosts::PressInvalidate() { view.Invalidate(); }
void DataViewInternals::Hosts::PressInvalidateAllCells() { view.InvalidateAllCells(); }

}  // namespace ZarvoDataView::Internal
