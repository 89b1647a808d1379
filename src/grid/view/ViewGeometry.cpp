// Heading space, scroller area, cell rectangles and row tops of the grid view.
// Pending.

#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

std::int64_t DataViewInternals::RowTop(std::int64_t row) { return rowLayout_.RowTop(*this, row); }
void DataViewInternals::reset_rowtops(std::int64_t row) { rowLayout_.reset_rowtops(*this, row); }
std::int64_t DataViewInternals::RowFromY(std::int64_t y, bool clampToCount) {
    return rowLayout_.RowFromY(*this, y, clampToCount);
}
void DataViewInternals::AdjustScrollingLayerSize() {}
fw::Rect DataViewInternals::Calculate_ScrollerBounds() { return ScrollerBounds; }
fw::Rect DataViewInternals::Calculate_RectFromCell(std::int64_t, DisplayColumn) { return {}; }
const std::vector<std::int64_t>& DataViewInternals::Calculate_ColumnWidths() {
    return columnLayout_.Calculate_ColumnWidths(Store(), *this, FitSettings());
}
std::int64_t DataViewInternals::Calculate_ColumnFromXY(std::int64_t x, bool clampToLast, bool allowPastEnd) {
    return columnLayout_.Calculate_ColumnFromXY(Store(), *this, FitSettings(), x, clampToLast, allowPastEnd);
}
void DataViewInternals::FindAllSpannedCells() { coverage_.FindAllSpannedCells(*this); }
void DataViewInternals::FindSpannedCellsForCell(std::int64_t row, DisplayColumn column) {
    coverage_.FindSpannedCellsForCell(*this, row, column.value);
}
void DataViewInternals::FindAllCellOverlaps() { coverage_.FindAllCellOverlaps(*this); }
void DataViewInternals::FindOverlapsForCell(std::int64_t row, DisplayColumn column) {
    coverage_.FindOverlapsForCell(*this, row, column.value);
}

double DataViewInternals::LayoutViewWidth() const { return static_cast<double>(Width()); }
bool DataViewInternals::LayoutAutoHideScrollers() const { return mAutoHideScrollers; }
bool DataViewInternals::LayoutVScrollerIsVisible() const { return false; }
double DataViewInternals::LayoutScrollbarSpace() const { return 0; }
bool DataViewInternals::LayoutBordered() const { return mBordered; }
double DataViewInternals::LayoutZoom() const { return mZoom; }
double DataViewInternals::LayoutAppliedZoom() const { return lZoom; }
double DataViewInternals::LayoutBackingScale() const { return mBackingScale; }
std::int64_t DataViewInternals::LayoutContentWidth() const { return 0; }
void DataViewInternals::LayoutSetContentWidth(std::int64_t) {}
ColumnFitSettings DataViewInternals::FitSettings() const {
    ColumnFitSettings f;
    f.ColumnResizingMode = mColumnResizingMode;
    f.AllowsOverflow = mAllowsOverflow;
    f.AllowsUnderflow = mAllowsUnderflow;
    f.ZoomScalesColumnWidths = mZoomScalesColumnWidths;
    f.ColumnResizingIndex = mColumnResizingIndex;
    return f;
}
DataSource& DataViewInternals::LayoutStore() { return Store(); }
std::int64_t DataViewInternals::LayoutRowHeight(std::int64_t row) { return iRowHeight(row); }
std::int64_t DataViewInternals::LayoutFloatingGroupHeading() const { return FloatingGroupHeading; }
std::int64_t DataViewInternals::LayoutFloatingGroupBottom() const { return FloatingGroupBottom; }
double DataViewInternals::LayoutScrollPositionY() const { return 0; }
std::int64_t DataViewInternals::LayoutHeadingSpaceScaled() { return 0; }
bool DataViewInternals::LayoutRowTopsFrozen() const { return false; }
void DataViewInternals::LayoutTotalHeightChanged() {}
DataSource& DataViewInternals::CoverageStore() { return Store(); }
std::int64_t DataViewInternals::CoverageRowTop(std::int64_t row) { return RowTop(row); }
std::int64_t DataViewInternals::CoverageRowHeight(std::int64_t row) { return iRowHeight(row); }
fw::Rect DataViewInternals::CoverageCellRect(std::int64_t row, std::int64_t column) {
    return Calculate_RectFromCell(row, DisplayColumn(column));
}

}  // namespace ZarvoDataView::Internal
