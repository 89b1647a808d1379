// The grid control's configuration properties that reach the view through
// its members (those kept in one view field are in DataView.h).

#include "grid/DataView.h"
#include "grid/view/DataViewInternalsPrivate.h"

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "platform/core/Errors.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView {

std::int64_t DataView::ListIndex() { return iListIndex(); }
void DataView::setListIndex(std::int64_t value) {
    if (!IsOpen()) return;
    setiListIndex(value);
}
std::int64_t DataView::LastIndex() { return iLastIndex(); }
Internal::OptionalCell DataView::FocusedCell() { return iFocusedCell(); }
void DataView::setFocusedCell(const Internal::OptionalCell& value) { setiFocusedCell(value); }
double DataView::EditDelay() { return iEditDelay(); }
void DataView::setEditDelay(double value) { iEditDelay(value); }
double DataView::DragDelay() { return iDragDelay(); }
void DataView::setDragDelay(double value) { setiDragDelay(value); }
std::int64_t DataView::ColumnCount() { return iColumnCount(); }
void DataView::setColumnCount(std::int64_t value) { setiColumnCount(value); }
std::string DataView::ColumnWidths() { return iColumnWidths(); }
void DataView::setColumnWidths(const std::string& value) { setiColumnWidths(value); }
ListColumnRef DataView::ColumnDefaults() { return iColumnDefaults(); }
void DataView::setColumnDefaults(const ListColumnRef& value) { setiColumnDefaults(value); }
std::string DataView::DefaultColumnWidth() { return iDefaultColumnWidth(); }
void DataView::setDefaultColumnWidth(const std::string& value) { setiDefaultColumnWidth(value); }
std::string DataView::DefaultMinColumnWidth() { return iDefaultMinColumnWidth(); }
void DataView::setDefaultMinColumnWidth(const std::string& value) { setiDefaultMinColumnWidth(value); }
std::int64_t DataView::LockedColumnCount() { return iLockedColumnCount(); }
void DataView::setLockedColumnCount(std::int64_t value) { setiLockedColumnCount(value); }
std::int64_t DataView::LockedRowCount() { return iLockedRowCount(); }
void DataView::setLockedRowCount(std::int64_t value) { setiLockedRowCount(value); }
std::int64_t DataView::CellPadding() { return iCellPadding(); }
void DataView::setCellPadding(std::int64_t value) { setiCellPadding(value); }
bool DataView::Hierarchical() { return iHierarchical(); }
void DataView::setHierarchical(bool value) { iHierarchical(value); }
bool DataView::ChildrenPersist() { return iChildrenPersist(); }
void DataView::setChildrenPersist(bool value) { setiChildrenPersist(value); }
bool DataView::AutomaticCheckBoxes() { return iAutomaticCheckBoxes(); }
void DataView::setAutomaticCheckBoxes(bool value) { setiAutomaticCheckBoxes(value); }
std::string DataView::GroupHideText() { return iGroupHideText(); }
void DataView::setGroupHideText(const std::string& value) { setiGroupHideText(value); }
std::string DataView::GroupShowText() { return iGroupShowText(); }
void DataView::setGroupShowText(const std::string& value) { setiGroupShowText(value); }
std::string DataView::InitialValue() { return mInitialValue(); }
void DataView::setInitialValue(const std::string& value) { setmInitialValue(value); }
std::int64_t DataView::SortedColumn() { return iSortColumn(); }
void DataView::setSortedColumn(std::int64_t value) {
    if (!IsOpen()) return;
    setiSortColumn(value);
}
bool DataView::SortDesending() { return mSortDesending(); }
void DataView::setSortDesending(bool value) { setmSortDesending(value); }
std::int64_t DataView::ScrollPosition() { return iScrollPosition(); }
void DataView::setScrollPosition(std::int64_t value) {
    if (!IsOpen()) return;
    setiScrollPosition(value);
}
bool DataView::HasHeading() { return iHasHeading(); }
void DataView::setHasHeading(bool value) { setiHasHeading(value); }
std::int64_t DataView::HeaderHeight() { return iHeadingHeight(); }
void DataView::setHeaderHeight(std::int64_t value) { setiHeadingHeight(value); }
std::int64_t DataView::HeaderOffset() { return iHeaderOffset(); }
void DataView::setHeaderOffset(std::int64_t value) { setiHeaderOffset(value); }
bool DataView::FlatHeader() { return iFlatHeader(); }
void DataView::setFlatHeader(bool value) { setiFlatHeader(value); }
bool DataView::ColorIzedHeader() { return iColorIzedHeader(); }
void DataView::setColorIzedHeader(bool value) { setiColorIzedHeader(value); }
bool DataView::UsesSystemHeaders() { return iUsesSystemHeaders(); }
void DataView::setUsesSystemHeaders(bool value) { setiUsesSystemHeaders(value); }
bool DataView::UsesSystemSortIndicators() { return iUsesSystemSortIndicators(); }
void DataView::setUsesSystemSortIndicators(bool value) { setiUsesSystemSortIndicators(value); }
std::string DataView::HeadingFont() { return iHeadingFont(); }
void DataView::setHeadingFont(const std::string& value) { setiHeadingFont(value); }
std::int64_t DataView::HeadingTextSize() { return iHeadingTextSize(); }
void DataView::setHeadingTextSize(std::int64_t value) { setiHeadingTextSize(value); }
fw::Color DataView::HeadingBGColor() { return iHeadingBGColor(); }
void DataView::setHeadingBGColor(fw::Color value) { setiHeadingBGColor(value); }
fw::Color DataView::HeadingTextColor() { return iHeadingTextColor(); }
void DataView::setHeadingTextColor(fw::Color value) { setiHeadingTextColor(value); }
fw::Color DataView::HeadingDisabledTextColor() { return iHeadingDisabledTextColor(); }
void DataView::setHeadingDisabledTextColor(fw::Color value) { setiHeadingDisabledTextColor(value); }
fw::Color DataView::HeadingSelectedBGColor() { return iHeadingSelectedBGColor(); }
void DataView::setHeadingSelectedBGColor(fw::Color value) { setiHeadingSelectedBGColor(value); }
fw::Color DataView::HeadingSelectedTextColor() { return iHeadingSelectedTextColor(); }
void DataView::setHeadingSelectedTextColor(fw::Color value) { setiHeadingSelectedTextColor(value); }
std::string DataView::TextFont() { return iTextFont(); }
void DataView::setTextFont(const std::string& value) { setiTextFont(value); }
bool DataView::Bold() { return iTextBold(); }
void DataView::setBold(bool value) { setiTextBold(value); }
bool DataView::Italic() { return iTextItalic(); }
void DataView::setItalic(bool value) { setiTextItalic(value); }
fw::Color DataView::TextColor() { return iTextColor(); }
void DataView::setTextColor(fw::Color value) { setiTextColor(value); }
std::int64_t DataView::TextWrapMode() { return iTextWrapMode(); }
void DataView::setTextWrapMode(std::int64_t value) { setiTextWrapMode(value); }
std::int64_t DataView::VerticalAlignment() { return iVerticalAlignment(); }
void DataView::setVerticalAlignment(std::int64_t value) { setiVerticalAlignment(value); }
bool DataView::UsesSystemColors() { return iUsesSystemColors(); }
void DataView::setUsesSystemColors(bool value) { setiUsesSystemColors(value); }
bool DataView::UsesAlternatingBackgroundColors() { return iUsesAlternatingRowColors(); }
void DataView::setUsesAlternatingBackgroundColors(bool value) { setiUsesAlternatingRowColors(value); }
fw::Color DataView::ListBackgroundColorA() { return iListBackgroundColorA(); }
void DataView::setListBackgroundColorA(fw::Color value) { setiListBackgroundColorA(value); }
fw::Color DataView::ListBackgroundColorB() { return iListBackgroundColorB(); }
void DataView::setListBackgroundColorB(fw::Color value) { setiListBackgroundColorB(value); }
fw::Color DataView::ListHighlightColor() { return iListHighlightColor(); }
void DataView::setListHighlightColor(fw::Color value) { setiListHighlightColor(value); }
fw::Color DataView::ListHighlightedTextColor() { return iListHighlightedTextColor(); }
void DataView::setListHighlightedTextColor(fw::Color value) { setiListHighlightedTextColor(value); }
fw::Color DataView::ListDisabledHighlightColor() { return iListDisabledHighlightColor(); }
void DataView::setListDisabledHighlightColor(fw::Color value) { setiListDisabledHighlightColor(value); }
fw::Color DataView::ListDisabledTextColor() { return iListDisabledTextColor(); }
void DataView::setListDisabledTextColor(fw::Color value) { setiListDisabledTextColor(value); }
bool DataView::PaintEmptyRows() { return iPaintEmptyRows(); }
void DataView::setPaintEmptyRows(bool value) { setiPaintEmptyRows(value); }
std::int64_t DataView::GridLinesHorizontal() { return iGridLinesHorizontal(); }
void DataView::setGridLinesHorizontal(std::int64_t value) { setiGridLinesHorizontal(value); }
fw::Color DataView::GridLinesHorizontalColor() { return iGridLinesHorizontalColor(); }
void DataView::setGridLinesHorizontalColor(fw::Color value) { setiGridLinesHorizontalColor(value); }
std::int64_t DataView::GridLinesVertical() { return iGridLinesVertical(); }
void DataView::setGridLinesVertical(std::int64_t value) { setiGridLinesVertical(value); }
fw::Color DataView::GridLinesVerticalColor() { return iGridLinesVerticalColor(); }
void DataView::setGridLinesVerticalColor(fw::Color value) { setiGridLinesVerticalColor(value); }

std::int64_t DataView::getSortColumn() { return iSortColumn(); }
void DataView::setSortColumn(std::int64_t column) { setiSortColumn(column); }
void DataView::setDataSource(const Internal::DataSourceRef& store) { iSetDataSource(store); }
std::int64_t DataView::DefaultRowHeight() { return ZarvoGeometry::TruncToInteger(iDefaultRowHeight()); }
void DataView::setDefaultRowHeight(std::int64_t height) { setiDefaultRowHeight(static_cast<double>(height)); }
std::int64_t DataView::TextSize() { return ZarvoGeometry::TruncToInteger(iTextSize()); }
void DataView::setTextSize(std::int64_t size) { setiTextSize(static_cast<double>(size)); }

std::shared_ptr<fw::TextEdit> DataView::ActiveCell() {
    auto editor = iActiveCell();
    if (!editor) throw fw::NilObjectException("The grid has no cell editor before it opens.");
    return editor;
}

// ---- settings that read and write one field of the view's state ----

std::int64_t DataView::SelectionType() const { return d_->settings.mSelectionType; }
void DataView::setSelectionType(std::int64_t value) { d_->settings.mSelectionType = value; }
bool DataView::CellSelectionMode() const { return iCellSelectionMode(); }
void DataView::setCellSelectionMode(bool value) { d_->mCellSelectionMode = value; }
bool DataView::RequiresSelection() const { return d_->settings.IRequiresSelection; }
void DataView::setRequiresSelection(bool value) { d_->settings.IRequiresSelection = value; }
bool DataView::TabToEditableCellsOnly() const { return d_->settings.iTabToEditableCellsOnly; }
void DataView::setTabToEditableCellsOnly(bool value) { d_->settings.iTabToEditableCellsOnly = value; }
bool DataView::EnableDrag() const { return d_->settings.mEnableDrag; }
void DataView::setEnableDrag(bool value) { d_->settings.mEnableDrag = value; }
bool DataView::EnableDragReorder() const { return d_->mEnableDragReorder; }
void DataView::setEnableDragReorder(bool value) { d_->mEnableDragReorder = value; }
bool DataView::AllowColumnReorder() const { return d_->iAllowColumnReorder; }
void DataView::setAllowColumnReorder(bool value) { d_->iAllowColumnReorder = value; }
double DataView::AnimationDuration() const { return d_->manimationDuration; }
void DataView::setAnimationDuration(double value) { d_->manimationDuration = value; }
double DataView::FolderAnimationDuration() const { return d_->animations.mFolderAnimationDuration; }
void DataView::setFolderAnimationDuration(double value) { d_->animations.mFolderAnimationDuration = value; }
std::int64_t DataView::FolderAnimationStyle() const { return d_->FolderAnimationStyle(); }
void DataView::setFolderAnimationStyle(std::int64_t value) { d_->SetFolderAnimationStyle(value); }
bool DataView::ColumnsResizable() const { return d_->settings.mColumnsResizable; }
void DataView::setColumnsResizable(bool value) { d_->settings.mColumnsResizable = value; }
std::int64_t DataView::ColumnResizingMode() const { return d_->sizing.mColumnResizingMode; }
void DataView::setColumnResizingMode(std::int64_t value) { d_->sizing.mColumnResizingMode = value; }
std::int64_t DataView::ColumnUserResizingMode() const { return d_->sizing.mColumnUserResizingMode; }
void DataView::setColumnUserResizingMode(std::int64_t value) { d_->sizing.mColumnUserResizingMode = value; }
bool DataView::AllowsOverflow() const { return d_->sizing.mAllowsOverflow; }
void DataView::setAllowsOverflow(bool value) { d_->sizing.mAllowsOverflow = value; }
bool DataView::AllowsUnderflow() const { return d_->sizing.mAllowsUnderflow; }
void DataView::setAllowsUnderflow(bool value) { d_->sizing.mAllowsUnderflow = value; }
bool DataView::ZoomScalesColumnWidths() const { return d_->sizing.mZoomScalesColumnWidths; }
void DataView::setZoomScalesColumnWidths(bool value) { d_->sizing.mZoomScalesColumnWidths = value; }
bool DataView::UseTempDataSourceForColumnResize() const { return d_->sizing.mUseTempDataSourceForColumnResize; }
void DataView::setUseTempDataSourceForColumnResize(bool value) { d_->sizing.mUseTempDataSourceForColumnResize = value; }
bool DataView::AccessColumnsByInsertionOrder() const { return d_->settings.iAccessColumnsByInsertionOrder; }
void DataView::setAccessColumnsByInsertionOrder(bool value) { d_->settings.iAccessColumnsByInsertionOrder = value; }
bool DataView::FloatGroupRows() const { return d_->settings.iFloatGroupRows; }
void DataView::setFloatGroupRows(bool value) { d_->settings.iFloatGroupRows = value; }
bool DataView::SnapToRowTops() const { return d_->settings.iSnapToRowTops; }
void DataView::setSnapToRowTops(bool value) { d_->settings.iSnapToRowTops = value; }
bool DataView::StaticHeader() const { return d_->StaticHeader(); }
void DataView::setStaticHeader(bool value) { d_->SetStaticHeader(value); }
std::int64_t DataView::HeadingBGAlpha() const { return d_->HeadingBGAlpha(); }
void DataView::setHeadingBGAlpha(std::int64_t value) { d_->SetHeadingBGAlpha(value); }
bool DataView::ControlCellsUseSystemFont() const { return d_->settings.mControlCellsUseSystemFont; }
void DataView::setControlCellsUseSystemFont(bool value) { d_->settings.mControlCellsUseSystemFont = value; }
bool DataView::DrawsCellRect() const { return d_->settings.iDrawsCellRect; }
void DataView::setDrawsCellRect(bool value) { d_->settings.iDrawsCellRect = value; }
bool DataView::GridlinePaintEnabled() const { return d_->settings.mGridlinePaintEnabled; }
void DataView::setGridlinePaintEnabled(bool value) { d_->settings.mGridlinePaintEnabled = value; }
Internal::DataSourceRef DataView::DataSource() const { return d_->iDataSource; }

}  // namespace ZarvoDataView
