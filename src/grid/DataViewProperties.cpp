// The grid control's configuration properties that reach the view through
// its members (those kept in one view field are in DataView.h).

#include "grid/DataView.h"
#include "grid/view/CellEditing.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridSelection.h"

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/HeadingStripFace.h"
#include "platform/core/Errors.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView {

std::int64_t DataView::ListIndex() { return iListIndex(); }
// A write made while the grid is closed is dropped without an error, and the value is not kept for
// later. The getter has no such test, so code that sets an index before opening and then reads it
// back must not expect to see its own value.
void DataView::setListIndex(std::int64_t value) {
    if (!IsOpen()) return;
    setiListIndex(value);
}
std::int64_t DataView::LastIndex() { return d_->rows_.iLastIndex(); }
Internal::OptionalCell DataView::FocusedCell() { return iFocusedCell(); }
// Unlike setListIndex, this has no IsOpen test of its own, so a cell set on a closed grid still
// reaches setiFocusedCell. The argument is an optional cell, and an empty one is passed on as it
// is.
void DataView::setFocusedCell(const Internal::OptionalCell& value) { setiFocusedCell(value); }
double DataView::EditDelay() { return iEditDelay(); }
// iEditDelay is overloaded: without an argument it reads, with one it writes. Dropping the
// argument here would still compile and would quietly turn the setter into a read. iDragDelay and
// iHierarchical follow the same pattern.
void DataView::setEditDelay(double value) { iEditDelay(value); }
double DataView::DragDelay() { return iDragDelay(); }
void DataView::setDragDelay(double value) { iDragDelay(value); }
std::int64_t DataView::ColumnCount() { return iColumnCount(); }
// The count is written straight to the column records, while the getter asks the view's own
// iColumnCount. A change to how columns are counted has to keep the two in step.
void DataView::setColumnCount(std::int64_t value) { d_->columns_->SetCount(value); }
std::string DataView::ColumnWidths() { return d_->geometry_->iColumnWidths(); }
// The widths travel as one string for all columns. Nothing is parsed or checked here; the text
// goes to the geometry as given.
void DataView::setColumnWidths(const std::string& value) { d_->geometry_->setiColumnWidths(value); }
ListColumnRef DataView::ColumnDefaults() { return iColumnDefaults(); }
// A plain assignment into the sizing state, with no call that lays out or repaints. Code that
// needs existing columns to change at once has to trigger that itself.
void DataView::setColumnDefaults(const ListColumnRef& value) { d_->sizing.miColumnDefaults = value; }
std::string DataView::DefaultColumnWidth() { return d_->iDefaultColumnWidth(); }
// Reads come from the internals object and writes go through the view's own setter, as they do for
// the minimum width below. Writing the field behind the getter directly would bypass whatever that
// setter does besides storing.
void DataView::setDefaultColumnWidth(const std::string& value) { setiDefaultColumnWidth(value); }
std::string DataView::DefaultMinColumnWidth() { return d_->iDefaultMinColumnWidth(); }
void DataView::setDefaultMinColumnWidth(const std::string& value) { setiDefaultMinColumnWidth(value); }
std::int64_t DataView::LockedColumnCount() { return d_->geometry_->iLockedColumnCount(); }
// The locked counts of columns and rows are read from the geometry but written through the view.
// No range test is made here, so a negative or too large count is handed on unchanged.
void DataView::setLockedColumnCount(std::int64_t value) { setiLockedColumnCount(value); }
std::int64_t DataView::LockedRowCount() { return d_->geometry_->iLockedRowCount(); }
void DataView::setLockedRowCount(std::int64_t value) { setiLockedRowCount(value); }
std::int64_t DataView::CellPadding() { return iCellPadding(); }
void DataView::setCellPadding(std::int64_t value) { setiCellPadding(value); }
bool DataView::Hierarchical() { return iHierarchical(); }
void DataView::setHierarchical(bool value) { iHierarchical(value); }
bool DataView::ChildrenPersist() { return d_->rows_.iChildrenPersist(); }
void DataView::setChildrenPersist(bool value) { d_->rows_.setiChildrenPersist(value); }
bool DataView::AutomaticCheckBoxes() { return iAutomaticCheckBoxes(); }
void DataView::setAutomaticCheckBoxes(bool value) { setiAutomaticCheckBoxes(value); }
std::string DataView::GroupHideText() { return iGroupHideText(); }
void DataView::setGroupHideText(const std::string& value) { setiGroupHideText(value); }
std::string DataView::GroupShowText() { return d_->properties_.GroupShowText(); }
// The member pointer tells Set which field of ViewSettings to write, so one function serves many
// settings that have no named setter. The getter asks GroupShowText() rather than Settings(), so
// the text returned is whatever that function decides, not necessarily the raw field.
void DataView::setGroupShowText(const std::string& value) { d_->properties_.Set(&Internal::ViewSettings::miGroupShowText, value); }
std::string DataView::InitialValue() { return d_->properties_.Settings().mmInitialValue; }
void DataView::setInitialValue(const std::string& value) { setmInitialValue(value); }
std::int64_t DataView::SortedColumn() { return iSortColumn(); }
// Shares setiSortColumn with setSortColumn further down, but adds the IsOpen test. On a closed
// grid setSortedColumn(2) does nothing, while setSortColumn(2) still passes 2 on. Both getters
// read iSortColumn, so the difference lies only in writing.
void DataView::setSortedColumn(std::int64_t value) {
    if (!IsOpen()) return;
    setiSortColumn(value);
}
bool DataView::SortDesending() { return mSortDesending(); }
void DataView::setSortDesending(bool value) { setmSortDesending(value); }
std::int64_t DataView::ScrollPosition() { return d_->geometry_->iScrollPosition(); }
// Follows the same rule as setListIndex: on a closed grid the position is discarded and the
// geometry is not called. A caller restoring a saved position must therefore open the grid first.
void DataView::setScrollPosition(std::int64_t value) {
    if (!IsOpen()) return;
    d_->geometry_->setiScrollPosition(value);
}
bool DataView::HasHeading() { return iHasHeading(); }
void DataView::setHasHeading(bool value) { setiHasHeading(value); }
std::int64_t DataView::HeaderHeight() { return iHeadingHeight(); }
// The public name says header where the view's members say heading; both mean one value.
// HeaderOffset below keeps the header spelling on both sides, so search for both words when
// tracing a heading setting.
void DataView::setHeaderHeight(std::int64_t value) { setiHeadingHeight(value); }
std::int64_t DataView::HeaderOffset() { return d_->properties_.HeaderOffset(); }
void DataView::setHeaderOffset(std::int64_t value) { setiHeaderOffset(value); }
bool DataView::FlatHeader() { return d_->properties_.Settings().miFlatHeader; }
// The read takes the raw field from Settings(), but the write uses a named setter instead of the
// generic Set. Where properties_ offers a named setter, keep using it, since a bare field write
// would skip any further work it does.
void DataView::setFlatHeader(bool value) { d_->properties_.SetFlatHeader(value); }
bool DataView::ColorIzedHeader() { return d_->properties_.Settings().mColorIzedHeader; }
void DataView::setColorIzedHeader(bool value) { d_->properties_.SetColorIzedHeader(value); }
bool DataView::UsesSystemHeaders() { return d_->iUsesSystemHeaders(); }
// This switch and the one for sort indicators are separate settings: turning system headers on or
// off makes no call here that touches the indicators.
void DataView::setUsesSystemHeaders(bool value) { setiUsesSystemHeaders(value); }
bool DataView::UsesSystemSortIndicators() { return d_->iUsesSystemSortIndicators(); }
void DataView::setUsesSystemSortIndicators(bool value) { d_->properties_.SetUsesSystemSortIndicators(value); }
std::string DataView::HeadingFont() { return d_->properties_.HeadingFont(); }
void DataView::setHeadingFont(const std::string& value) { d_->properties_.SetHeadingFont(value); }
std::int64_t DataView::HeadingTextSize() { return iHeadingTextSize(); }
void DataView::setHeadingTextSize(std::int64_t value) { setiHeadingTextSize(value); }
fw::Color DataView::HeadingBGColor() { return d_->properties_.HeadingBGColor(); }
// Heading colours are read through accessors of properties_ and not from Settings(), so a colour
// read back may be one the accessor chose and need not equal the last one written.
void DataView::setHeadingBGColor(fw::Color value) { d_->properties_.SetHeadingBGColor(value); }
fw::Color DataView::HeadingTextColor() { return d_->properties_.HeadingTextColor(); }
void DataView::setHeadingTextColor(fw::Color value) { d_->properties_.SetHeadingTextColor(value); }
fw::Color DataView::HeadingDisabledTextColor() { return d_->properties_.HeadingDisabledTextColor(); }
// The disabled and selected heading colours are stored through the generic Set, whereas the normal
// text and background colours have named setters. The value type must match the field the member
// pointer names.
void DataView::setHeadingDisabledTextColor(fw::Color value) { d_->properties_.Set(&Internal::ViewSettings::miHeadingDisabledTextColor, value); }
fw::Color DataView::HeadingSelectedBGColor() { return d_->properties_.HeadingSelectedBGColor(); }
void DataView::setHeadingSelectedBGColor(fw::Color value) { d_->properties_.Set(&Internal::ViewSettings::miHeadingSelectedBGColor, value); }
fw::Color DataView::HeadingSelectedTextColor() { return d_->properties_.HeadingSelectedTextColor(); }
void DataView::setHeadingSelectedTextColor(fw::Color value) { d_->properties_.Set(&Internal::ViewSettings::miHeadingSelectedTextColor, value); }
std::string DataView::TextFont() { return iTextFont(); }
void DataView::setTextFont(const std::string& value) { setiTextFont(value); }
bool DataView::Bold() { return d_->properties_.Settings().mTextBold; }
void DataView::setBold(bool value) { d_->properties_.SetTextBold(value); }
bool DataView::Italic() { return d_->properties_.Settings().mTextItalic; }
void DataView::setItalic(bool value) { d_->properties_.SetTextItalic(value); }
fw::Color DataView::TextColor() { return iTextColor(); }
void DataView::setTextColor(fw::Color value) { setiTextColor(value); }
std::int64_t DataView::TextWrapMode() { return iTextWrapMode(); }
// The mode is a plain integer and is not compared with a list of known modes here.
// VerticalAlignment is handled likewise, so a caller's odd number gets as far as the inner setter.
void DataView::setTextWrapMode(std::int64_t value) { setiTextWrapMode(value); }
std::int64_t DataView::VerticalAlignment() { return d_->properties_.Settings().mVerticalAlignment; }
void DataView::setVerticalAlignment(std::int64_t value) { d_->properties_.SetVerticalAlignment(value); }
bool DataView::UsesSystemColors() { return d_->iUsesSystemColors(); }
void DataView::setUsesSystemColors(bool value) { setiUsesSystemColors(value); }
bool DataView::UsesAlternatingBackgroundColors() { return d_->properties_.Settings().miUsesAlternatingRowColors; }
// Public and inner names differ: this property is the field miUsesAlternatingRowColors. The getter
// reads that field directly, and the setter goes through the view.
void DataView::setUsesAlternatingBackgroundColors(bool value) { setiUsesAlternatingRowColors(value); }
fw::Color DataView::ListBackgroundColorA() { return iListBackgroundColorA(); }
// Colour A is read through the view and colour B through properties_, though both are written
// through properties_. Keep each getter on its own path, as the two need not resolve a colour in
// the same way.
void DataView::setListBackgroundColorA(fw::Color value) { d_->properties_.SetListBackgroundColorA(value); }
fw::Color DataView::ListBackgroundColorB() { return d_->properties_.ListBackgroundColorB(); }
void DataView::setListBackgroundColorB(fw::Color value) { d_->properties_.SetListBackgroundColorB(value); }
fw::Color DataView::ListHighlightColor() { return iListHighlightColor(); }
void DataView::setListHighlightColor(fw::Color value) { setiListHighlightColor(value); }
fw::Color DataView::ListHighlightedTextColor() { return iListHighlightedTextColor(); }
void DataView::setListHighlightedTextColor(fw::Color value) { d_->properties_.SetListHighlightedTextColor(value); }
fw::Color DataView::ListDisabledHighlightColor() { return iListDisabledHighlightColor(); }
void DataView::setListDisabledHighlightColor(fw::Color value) { d_->properties_.SetListDisabledHighlightColor(value); }
fw::Color DataView::ListDisabledTextColor() { return iListDisabledTextColor(); }
void DataView::setListDisabledTextColor(fw::Color value) { d_->properties_.SetListDisabledTextColor(value); }
bool DataView::PaintEmptyRows() { return d_->properties_.Settings().mPaintEmptyRows; }
void DataView::setPaintEmptyRows(bool value) { d_->properties_.SetPaintEmptyRows(value); }
std::int64_t DataView::GridLinesHorizontal() { return d_->properties_.Settings().miGridLinesHorizontal; }
// The line style is set through the view, but its colour goes to properties_ directly. Horizontal
// and vertical lines have separate styles and colours, so changing one direction makes no call for
// the other.
void DataView::setGridLinesHorizontal(std::int64_t value) { setiGridLinesHorizontal(value); }
fw::Color DataView::GridLinesHorizontalColor() { return d_->properties_.Settings().miGridLinesHorizontalColor; }
void DataView::setGridLinesHorizontalColor(fw::Color value) { d_->properties_.SetGridLinesHorizontalColor(value); }
std::int64_t DataView::GridLinesVertical() { return d_->properties_.Settings().miGridLinesVertical; }
void DataView::setGridLinesVertical(std::int64_t value) { setiGridLinesVertical(value); }
fw::Color DataView::GridLinesVerticalColor() { return d_->properties_.Settings().miGridLinesVerticalColor; }
void DataView::setGridLinesVerticalColor(fw::Color value) { d_->properties_.SetGridLinesVerticalColor(value); }

std::int64_t DataView::getSortColumn() { return iSortColumn(); }
// No IsOpen test, so the column can be chosen before the grid opens; setSortedColumn is the
// variant that ignores such early calls.
void DataView::setSortColumn(std::int64_t column) { setiSortColumn(column); }
void DataView::setDataSource(const Internal::DataSourceRef& store) { iSetDataSource(store); }
// The height is a double inside and a whole number here. A height of 17.5 cannot be returned
// exactly, so reading this property and writing the result back replaces 17.5 with a whole value.
// Code that must keep the fraction has to use the inner accessors.
std::int64_t DataView::DefaultRowHeight() { return ZarvoGeometry::TruncToInteger(d_->geometry_->iDefaultRowHeight()); }
void DataView::setDefaultRowHeight(std::int64_t height) { setiDefaultRowHeight(static_cast<double>(height)); }
std::int64_t DataView::TextSize() { return ZarvoGeometry::TruncToInteger(iTextSize()); }
// Widens the integer to the double the view works with: 12 is passed on as 12.0. Only the read
// direction can lose a fraction.
void DataView::setTextSize(std::int64_t size) { setiTextSize(static_cast<double>(size)); }

// Hands out shared ownership, so the editor object stays alive for as long as the caller holds the
// pointer, even if the grid lets go of its own.
std::shared_ptr<fw::TextEdit> DataView::ActiveCell() {
    auto editor = d_->editing_->TextControl();
    // Throwing here means a returned pointer is never null. Callers may use it without a test, but
    // must be ready for the exception when the grid has no editor yet.
    if (!editor) throw fw::NilObjectException("The grid has no cell editor before it opens.");
    return editor;
}

// ---- settings that read and write one field of the view's state ----

std::int64_t DataView::SelectionType() const { return d_->properties_.Settings().mSelectionType; }
// From here on the getters are const, so they can be called on a const grid, unlike those above. A
// getter added to this group must not call a non-const member of the view.
void DataView::setSelectionType(std::int64_t value) { d_->properties_.Set(&Internal::ViewSettings::mSelectionType, value); }
bool DataView::CellSelectionMode() const { return iCellSelectionMode(); }
// Goes to the selection object and not to Set as its neighbours do, because cell mode is handled
// together with the selection.
void DataView::setCellSelectionMode(bool value) { d_->selection_->SetCellMode(value); }
bool DataView::RequiresSelection() const { return d_->properties_.Settings().IRequiresSelection; }
void DataView::setRequiresSelection(bool value) { d_->properties_.Set(&Internal::ViewSettings::IRequiresSelection, value); }
bool DataView::TabToEditableCellsOnly() const { return d_->properties_.Settings().iTabToEditableCellsOnly; }
void DataView::setTabToEditableCellsOnly(bool value) { d_->properties_.Set(&Internal::ViewSettings::iTabToEditableCellsOnly, value); }
bool DataView::EnableDrag() const { return d_->properties_.Settings().mEnableDrag; }
void DataView::setEnableDrag(bool value) { d_->properties_.Set(&Internal::ViewSettings::mEnableDrag, value); }
bool DataView::EnableDragReorder() const { return d_->properties_.Settings().mEnableDragReorder; }
void DataView::setEnableDragReorder(bool value) { d_->properties_.Set(&Internal::ViewSettings::mEnableDragReorder, value); }
bool DataView::AllowColumnReorder() const { return d_->iAllowColumnReorder; }
// This flag lives directly in the internals object, so the write bypasses properties_. It is also
// independent of EnableDragReorder above, which is a different field: setting one leaves the other
// as it was.
void DataView::setAllowColumnReorder(bool value) { d_->iAllowColumnReorder = value; }
double DataView::AnimationDuration() const { return d_->animations.manimationDuration; }
// Stored as given, with no lower limit: zero and negative durations are kept too, and the code
// that reads the field has to cope with them. The folder duration below is a second field that
// does not follow this one.
void DataView::setAnimationDuration(double value) { d_->animations.manimationDuration = value; }
double DataView::FolderAnimationDuration() const { return d_->animations.mFolderAnimationDuration; }
void DataView::setFolderAnimationDuration(double value) { d_->animations.mFolderAnimationDuration = value; }
std::int64_t DataView::FolderAnimationStyle() const { return d_->renderer_->FolderAnimationStyle(); }
void DataView::setFolderAnimationStyle(std::int64_t value) { d_->renderer_->SetFolderAnimationStyle(value); }
bool DataView::ColumnsResizable() const { return d_->properties_.Settings().mColumnsResizable; }
void DataView::setColumnsResizable(bool value) { d_->properties_.Set(&Internal::ViewSettings::mColumnsResizable, value); }
std::int64_t DataView::ColumnResizingMode() const { return d_->sizing.mColumnResizingMode; }
// Two modes are kept side by side, this one and the user resizing mode. Assigning either leaves
// the other unchanged, and neither number is checked against a set of valid modes.
void DataView::setColumnResizingMode(std::int64_t value) { d_->sizing.mColumnResizingMode = value; }
std::int64_t DataView::ColumnUserResizingMode() const { return d_->sizing.mColumnUserResizingMode; }
void DataView::setColumnUserResizingMode(std::int64_t value) { d_->sizing.mColumnUserResizingMode = value; }
bool DataView::AllowsOverflow() const { return d_->sizing.mAllowsOverflow; }
// Overflow and underflow are two independent flags, so all four combinations can be stored. Only
// the flag changes here; column widths already worked out are not touched by this line.
void DataView::setAllowsOverflow(bool value) { d_->sizing.mAllowsOverflow = value; }
bool DataView::AllowsUnderflow() const { return d_->sizing.mAllowsUnderflow; }
void DataView::setAllowsUnderflow(bool value) { d_->sizing.mAllowsUnderflow = value; }
bool DataView::ZoomScalesColumnWidths() const { return d_->sizing.mZoomScalesColumnWidths; }
void DataView::setZoomScalesColumnWidths(bool value) { d_->sizing.mZoomScalesColumnWidths = value; }
bool DataView::UseTempDataSourceForColumnResize() const { return d_->sizing.mUseTempDataSourceForColumnResize; }
void DataView::setUseTempDataSourceForColumnResize(bool value) { d_->sizing.mUseTempDataSourceForColumnResize = value; }
bool DataView::AccessColumnsByInsertionOrder() const { return d_->properties_.Settings().iAccessColumnsByInsertionOrder; }
void DataView::setAccessColumnsByInsertionOrder(bool value) { d_->properties_.Set(&Internal::ViewSettings::iAccessColumnsByInsertionOrder, value); }
bool DataView::FloatGroupRows() const { return d_->properties_.Settings().iFloatGroupRows; }
void DataView::setFloatGroupRows(bool value) { d_->properties_.Set(&Internal::ViewSettings::iFloatGroupRows, value); }
bool DataView::SnapToRowTops() const { return d_->properties_.Settings().iSnapToRowTops; }
void DataView::setSnapToRowTops(bool value) { d_->properties_.Set(&Internal::ViewSettings::iSnapToRowTops, value); }
bool DataView::StaticHeader() const { return d_->heading_->StaticHeader(); }
void DataView::setStaticHeader(bool value) { d_->heading_->SetStaticHeader(value); }
std::int64_t DataView::HeadingBGAlpha() const { return d_->heading_->HeadingBGAlpha(); }
// The alpha is passed to the heading strip without clamping, so any limit on its range has to come
// from there or from the caller.
void DataView::setHeadingBGAlpha(std::int64_t value) { d_->heading_->SetHeadingBGAlpha(value); }
bool DataView::ControlCellsUseSystemFont() const { return d_->properties_.Settings().mControlCellsUseSystemFont; }
void DataView::setControlCellsUseSystemFont(bool value) { d_->properties_.Set(&Internal::ViewSettings::mControlCellsUseSystemFont, value); }
bool DataView::DrawsCellRect() const { return d_->properties_.Settings().iDrawsCellRect; }
void DataView::setDrawsCellRect(bool value) { d_->properties_.Set(&Internal::ViewSettings::iDrawsCellRect, value); }
bool DataView::GridlinePaintEnabled() const { return d_->properties_.Settings().mGridlinePaintEnabled; }
void DataView::setGridlinePaintEnabled(bool value) { d_->properties_.Set(&Internal::ViewSettings::mGridlinePaintEnabled, value); }
// Returns the source held by the internals object. The write side is setDataSource, which goes
// through iSetDataSource; assigning iDataSource directly would skip that step.
Internal::DataSourceRef DataView::DataSource() const { return d_->iDataSource; }

}  // namespace ZarvoDataView
