// The grid control's column, selection, focus, clipboard, geometry and
// look operations.

#include "grid/DataView.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellEditing.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "platform/core/Variant.h"
#include "platform/draw/Picture.h"

#include <pugixml.hpp>

namespace ZarvoDataView {

// ---- columns and headings ----

void DataView::AddColumn(const ListColumnRef& record, std::int64_t index) { iAddColumn(record, index); }
// With two strings the first is the heading. The three-string overload puts the width expression
// first, so adding a width to an existing call means inserting it in front: ("Name", "name")
// becomes (width, "Name", "name"). Appending it would compile but shift every argument by one
// role.
void DataView::AddColumn(const std::string& heading, const std::string& fieldName) { iAddColumn(heading, fieldName); }
void DataView::AddColumn(const std::string& widthExpression, const std::string& heading,
                         const std::string& fieldName) {
    iAddColumn(widthExpression, heading, fieldName);
}
// Insertion and removal go straight to columns_, whereas the AddColumn overloads go through
// iAddColumn. A step that must follow every change in the number of columns cannot be placed in
// iAddColumn alone.
void DataView::InsertColumn(std::int64_t column, const std::string& heading) { d_->columns_->Insert(column, heading); }
void DataView::RemoveColumn(std::int64_t column) { d_->columns_->Remove(column); }

ListColumnRef DataView::Column(std::int64_t column) { return iColumn(column); }
void DataView::setColumn(std::int64_t column, const ListColumnRef& value) { setiColumn(column, value); }
std::int64_t DataView::ColumnAlignment(std::int64_t column) { return d_->columns_->Alignment(column); }
// The write takes the internal route while the reader asks columns_ directly. The alignment offset
// is a separate value that uses columns_ both ways, and setting one does not call the setter of
// the other here.
void DataView::setColumnAlignment(std::int64_t column, std::int64_t value) { setiColumnAlignment(column, value); }
std::int64_t DataView::ColumnAlignmentOffset(std::int64_t column) { return d_->columns_->AlignmentOffset(column); }
void DataView::setColumnAlignmentOffset(std::int64_t column, std::int64_t value) {
    d_->columns_->SetAlignmentOffset(column, value);
}
bool DataView::ColumnCheckAll(std::int64_t column) { return d_->columns_->CheckAll(column); }
void DataView::setColumnCheckAll(std::int64_t column, bool value) { d_->columns_->SetCheckAll(column, value); }
// The vector is returned by value: adding or replacing elements in it changes the caller's copy
// only, and the result has to go back through setColumnData.
std::vector<fw::Variant> DataView::ColumnData(std::int64_t column) { return d_->columns_->Data(column); }
void DataView::setColumnData(std::int64_t column, const std::vector<fw::Variant>& value) {
    d_->columns_->SetData(column, value);
}
std::string DataView::ColumnFormatString(std::int64_t column) { return d_->columns_->FormatString(column); }
void DataView::setColumnFormatString(std::int64_t column, const std::string& value) {
    d_->columns_->SetFormatString(column, value);
}
bool DataView::ColumnHidden(std::int64_t column) { return iColumnHidden(column); }
void DataView::setColumnHidden(std::int64_t column, bool value) { setiColumnHidden(column, value); }
OptionListRef DataView::ColumnOptionList(std::int64_t column) { return d_->columns_->OptionList(column); }
void DataView::setColumnOptionList(std::int64_t column, const OptionListRef& value) {
    d_->columns_->SetOptionList(column, value);
}
bool DataView::ColumnResizable(std::int64_t column) { return iColumnResizable(column); }
void DataView::setColumnResizable(std::int64_t column, bool value) { setiColumnResizable(column, value); }
std::int64_t DataView::ColumnSortDirection(std::int64_t column) { return iColumnSortDirection(column); }
// Makes no call to Sort here; sorting is requested separately.
void DataView::setColumnSortDirection(std::int64_t column, std::int64_t value) {
    setiColumnSortDirection(column, value);
}
fw::Variant DataView::ColumnTag(std::int64_t column) { return d_->columns_->Tag(column); }
void DataView::setColumnTag(std::int64_t column, const fw::Variant& value) { d_->columns_->SetTag(column, value); }
std::int64_t DataView::ColumnType(std::int64_t column) { return iColumnType(column); }
void DataView::setColumnType(std::int64_t column, std::int64_t value) { setiColumnType(column, value); }
std::string DataView::Heading(std::int64_t column) { return iHeading(column); }
void DataView::setHeading(std::int64_t column, const std::string& value) { setiHeading(column, value); }

// The result is returned as it comes, with no handling of a missing name. Callers must know what
// ByFieldName gives for a miss before using the number as a column index; the same applies to
// ColumnByTitle.
std::int64_t DataView::ColumnByFieldName(const std::string& name) { return d_->columns_->ByFieldName(name); }
std::int64_t DataView::ColumnByTitle(const std::string& title) { return d_->columns_->ByTitle(title); }
// Returns an integer, unlike the bool of ColumnCheckAll, so it should not be compared with true:
// that comparison matches the value 1 and no other non-zero state.
std::int64_t DataView::ColumnCheckAllChecked(std::int64_t column) { return iColumnCheckAllState(column); }
std::vector<std::int64_t> DataView::ColumnWidthsForWidth(const std::vector<std::int64_t>& widths,
                                                         std::int64_t width) {
    return Calculate_ColumnWidths(widths, width);
}
void DataView::setHeaderType(std::int64_t column, std::int64_t type) { setiHeaderType(column, type); }
void DataView::PressHeader(std::int64_t column) { iPressHeader(column); }
// SortNow receives no column or direction, so whatever it sorts by has to be in place before this
// call.
void DataView::Sort() { d_->rows_.SortNow(); }
// The argument is a count, not a column index: LockColumns(2) requests two locked columns.
// LockRows works the same way for rows.
void DataView::LockColumns(std::int64_t count) { setiLockedColumnCount(count); }
void DataView::LockRows(std::int64_t count) { setiLockedRowCount(count); }

// ---- selection ----

bool DataView::Selected(std::int64_t row) { return iSelected(row); }
// Leaving out the column in a cell-level call still compiles, because an integer converts to bool:
// setSelected(3, 1) lands here and selects row 3 instead of addressing column 1.
void DataView::setSelected(std::int64_t row, bool selected) { setiSelected(row, selected); }
// The column is mapped through OwnerColumn first, so the answer is that of the owning column. If
// OwnerColumn(3) gives 2, asking about column 3 reads column 2. The setter must apply the same
// mapping, or a written selection could not be read back at the same position.
bool DataView::Selected(std::int64_t row, std::int64_t column) { return iSelected(row, OwnerColumn(column)); }
void DataView::setSelected(std::int64_t row, std::int64_t column, bool selected) {
    setiSelected(row, OwnerColumn(column), selected);
}
bool DataView::Selectable(std::int64_t row) { return iSelectable(row); }
void DataView::setSelectable(std::int64_t row, bool selectable) { setiSelectable(row, selectable); }
// Uses the same OwnerColumn mapping as the cell selection calls, which keeps both kinds of state
// on the same column. The row overloads have no column to map.
bool DataView::Selectable(std::int64_t row, std::int64_t column) { return iSelectable(row, OwnerColumn(column)); }
void DataView::setSelectable(std::int64_t row, std::int64_t column, bool selectable) {
    setiSelectable(row, OwnerColumn(column), selectable);
}
void DataView::SelectAll() { iSelectAll(); }
std::int64_t DataView::SelCount() { return iSelCount(); }
// The list is a copy taken at the time of the call. A loop over it keeps its elements even if the
// body clears or changes the selection, but they may then no longer match the grid.
std::vector<std::int64_t> DataView::SelectedRows() { return iSelectedRows(); }
std::vector<Internal::GridCell> DataView::SelectedCells() { return iSelectedCells(); }
void DataView::ClearSelections() { iClearSelections(); }

// ---- focus, editing and the clipboard ----

void DataView::FocusCell(std::int64_t row, std::int64_t column) { iFocusCell(row, column); }
// The column is mapped to its owner here, whereas FocusCell and EditCell pass theirs on as given.
DataView::ContainerRef DataView::ActivateCell(std::int64_t row, std::int64_t column, bool keepFocus) {
    return iActivateCell(row, OwnerColumn(column), keepFocus);
}
void DataView::NavigateToNextCell(std::int64_t columnStep, std::int64_t rowStep, bool wrap, double duration) {
    iNavigateToNextCell(columnStep, rowStep, wrap, duration);
}
void DataView::EditCell(std::int64_t row, std::int64_t column) { iEditCell(row, column); }
void DataView::ShowPopupMenu(std::int64_t row, std::int64_t column) { iShowPopupMenu(row, column); }
// Goes directly to editing_, while the popup menu and cell editing use internal methods.
void DataView::ShowDatePicker(std::int64_t row, std::int64_t column) { d_->editing_->ShowDatePicker(row, column); }
void DataView::Copy() { iCopy(); }
void DataView::Cut() { iCut(); }
void DataView::Paste() { iPaste(); }

// ---- geometry, repainting, XML and the look ----

fw::Rect DataView::RectFromCell(std::int64_t row, std::int64_t column) { return d_->geometry_->iRectFromCell(row, column); }
fw::Rect DataView::ViewRectFromCell(std::int64_t row, std::int64_t column) { return iViewRectFromCell(row, column); }
std::int64_t DataView::RowFromXY(std::int64_t x, std::int64_t y, bool inView) { return iRowFromXY(x, y, inView); }
std::int64_t DataView::ColumnFromXY(std::int64_t x, std::int64_t y, bool inView) {
    return iColumnFromXY(x, y, inView);
}
// The fixed -1.0 is the third argument of iScrollCellIntoView, and callers of this method cannot
// vary it.
void DataView::ScrollCellIntoView(std::int64_t row, std::int64_t column) { iScrollCellIntoView(row, column, -1.0); }
void DataView::ScrollRowIntoView(std::int64_t row) { d_->geometry_->iScrollRowIntoView(row); }
// The class qualifier is required. An unqualified call would find this method again and recurse
// without end.
void DataView::InvalidateAllCells() { Internal::DataViewInternals::InvalidateAllCells(); }
// iEnableVibrancy gets a constant false as its first argument, so two calls that differ only in
// their first bool have the same effect.
bool DataView::enableVibrancy(bool, bool flag, std::int64_t code, std::int64_t blending,
                              NSVisualEffectMaterials material) {
    return d_->iEnableVibrancy(false, flag, code, blending, material);
}
// Hands all five arguments to enableVibrancy in the same order, so both spellings share one path
// and a change there affects both.
bool DataView::EnableVibrancy(bool a, bool b, std::int64_t c, std::int64_t d, NSVisualEffectMaterials material) {
    return enableVibrancy(a, b, c, d, material);
}
double DataView::PrintPage(fw::Graphics& g, const PrintRequest& request) { return iPrintPage(g, request); }
std::int64_t DataView::printHeight(bool exposeAllText, const std::vector<std::int64_t>& columns, std::int64_t width) {
    return iPrintHeight(exposeAllText, columns, width);
}
bool DataView::SaveAsPDF(const std::string& path, const PDF_Info_KRMRef& info) { return iSaveAsPDF(path, info); }
// Maps the column through OwnerColumn, so invalidating any column with the same owner reaches the
// same cell. RenderCell passes its column on unmapped.
void DataView::InvalidateCell(std::int64_t row, std::int64_t column) { iInvalidateCell(row, OwnerColumn(column)); }
void DataView::InvalidateRow(std::int64_t row) { iInvalidateRow(row); }
void DataView::Redraw() { d_->iRedraw(); }
fw::PictureRef DataView::RenderCell(std::int64_t row, std::int64_t column, bool flag) {
    return iRenderCell(row, column, flag);
}
// The caller owns the returned document and must keep the pointer alive while using nodes taken
// from it, since pugixml nodes are handles into the document's memory. The qualifier prevents this
// method from calling itself.
std::unique_ptr<pugi::xml_document> DataView::toXML(const std::vector<std::int64_t>& rows, bool withColumns,
                                                    bool withParents, bool withPictures) const {
    return Internal::DataViewInternals::toXML(rows, withColumns, withParents, withPictures);
}
// The document is borrowed by const reference and stays with the caller. The row is passed on
// without a range check, and the qualified name again avoids recursion.
void DataView::fromXML(const pugi::xml_document& document, std::int64_t row) {
    Internal::DataViewInternals::fromXML(document, row);
}
void DataView::EnableVibrantHeader() { iEnableVibrantHeader(); }
void DataView::CopySystemColors() { d_->properties_.CopySystemColors(); }
// Returns isMojave as it stands; no system check is made at this point.
bool DataView::Mojave() const { return isMojave; }

}  // namespace ZarvoDataView
