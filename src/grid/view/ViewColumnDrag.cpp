// The view's heading press and column drag operations, forwarded to its
// heading press (HeadingPress.h), and what the press reads and changes of
// the view (HeadingPressHost).
#include <cstdint>

#include "grid/view/HeadingPress.h"
#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

// ---- the operations, forwarded ----

bool DataViewInternals::ViewMouseDownHeading(double x, double y) { return headingPress_->ViewMouseDownHeading(x, y); }
bool DataViewInternals::DragColumnStep(double x, double y) { return headingPress_->DragColumnStep(x, y); }
bool DataViewInternals::DragResizeStep(double x, double y) { return headingPress_->DragResizeStep(x, y); }
void DataViewInternals::ReleaseColumnReorder() { headingPress_->ReleaseColumnReorder(); }
void DataViewInternals::ReleaseColumnResize() { headingPress_->ReleaseColumnResize(); }
void DataViewInternals::ReleaseOnHeading(double x, double y) { headingPress_->ReleaseOnHeading(x, y); }

// ---- HeadingPressHost ----

DataSource& DataViewInternals::PressStore() const { return MutableStore(); }
std::int64_t DataViewInternals::PressColumnCount() const { return iColumnCount(); }
std::int64_t DataViewInternals::PressRowCount() const { return iListCount(); }
std::int64_t DataViewInternals::PressWidth(DisplayColumn column) const { return mColumnWidth(column); }
std::int64_t DataViewInternals::PressColumnAt(std::int64_t x, bool clampToLast, bool allowPastEnd) {
    return Calculate_ColumnFromXY(x, clampToLast, allowPastEnd);
}
OwnerColumn DataViewInternals::PressOwnerColumn(DisplayColumn column) const { return mapColumnGet(column); }
double DataViewInternals::PressZoom() const { return lZoom; }
double DataViewInternals::PressBackingScale() const { return mBackingScale; }
std::int64_t DataViewInternals::PressCellPadding() const { return miCellPadding; }
bool DataViewInternals::PressColumnsResizable() const { return mColumnsResizable; }
void DataViewInternals::PressParkContainers() { AdjustContainers(-1000, -1000, false, false); }
void DataViewInternals::PressEndEdit() { seteditingCell(std::nullopt); }
std::int64_t DataViewInternals::PressCheckAllState(OwnerColumn column) const {
    return iColumnCheckAllState(column);
}
void DataViewInternals::PressSetCheckAllState(OwnerColumn column, std::int64_t state) {
    setiColumnCheckAllState(column, state);
}
void DataViewInternals::PressRowChecked(std::int64_t row, OwnerColumn column) {
    ZarvoRaise(CellAction, row, column.value);
    iInvalidateRow(row);
}
std::int64_t DataViewInternals::PressResizingIndex() const { return ColumnResizingIndex(); }
void DataViewInternals::PressSetResizingIndex(std::int64_t column) { setColumnResizingIndex(column); }
void DataViewInternals::PressResizeTo(DisplayColumn column, std::int64_t x) {
    Calculate_ColumnWidthsDrag(column, x);
}
void DataViewInternals::PressBoundsChanged() {
    ScrollerBounds = Calculate_ScrollerBounds();
    AdjustBounds(nullptr);
}
void DataViewInternals::PressLayOutColumns() { Calculate_ColumnWidths(); }
void DataViewInternals::PressPlanPositions() { Calculate_ColDragNewPos(); }
fw::PictureRef DataViewInternals::PressShadowed(const fw::PictureRef& picture, std::int64_t size) {
    return AddShadow(picture, size, false, false, true, true);
}
bool DataViewInternals::PressRaiseDrag(OwnerColumn column) { return ZarvoRaise(ColumnDrag, false, column.value); }
bool DataViewInternals::PressRaiseDragTo(OwnerColumn column, std::int64_t position) {
    return ZarvoRaise(ColumnDragTo, false, column.value, position);
}
void DataViewInternals::PressRaiseReorder(std::int64_t from, std::int64_t to) {
    ZarvoRaise(ColumnReorder, from, to);
}
bool DataViewInternals::PressRaiseSortColumn(std::int64_t column) {
    return ZarvoRaise(SortColumn, false, column);
}
bool DataViewInternals::PressRaiseHeaderPressed(std::int64_t column) {
    return ZarvoRaise(HeaderPressed, false, column);
}
std::int64_t DataViewInternals::PressSortColumn() const { return mSortColumn; }
void DataViewInternals::PressSetSortColumn(std::int64_t column) { mSortColumn = column; }
bool DataViewInternals::PressSortDescending() const { return mSortDesending(); }
void DataViewInternals::PressSetSortDescending(bool descending) { setmSortDesending(descending); }
void DataViewInternals::PressSort() { doSort(nullptr); }
void DataViewInternals::PressColumnsMoved() {
    FindAllSpannedCells();
    FindAllCellOverlaps();
    CachedColumnWidths.clear();
}
void DataViewInternals::PressColumnsResized() { gridLineRects.clear(); }
void DataViewInternals::PressInvalidate() { Invalidate(); }
void DataViewInternals::PressInvalidateAllCells() { InvalidateAllCells(); }

}  // namespace ZarvoDataView::Internal
