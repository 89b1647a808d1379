// The grid control's cell operations.

#include "grid/DataView.h"
#include "grid/store/ListColumn.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridChecks.h"
#include "platform/core/Variant.h"

namespace ZarvoDataView {

// Passes reads and writes of one cell's look, content, state and size on to the objects that do
// the work. Apart from ClearBorders, every method addresses a cell by row and column and hands
// both on unchanged, with no range check here. A call takes one of two routes: straight to a
// component behind d_, such as cellAttributes_, checks_, geometry_ or rows_, or through an
// i-prefixed method such as iCellBold. A getter and its setter may take different routes, so
// follow both before changing either. The components must exist before the first call, because d_
// is used without a test.
std::int64_t DataView::CellAlignment(std::int64_t row, std::int64_t column) { return d_->cellAttributes_->iCellAlignment(row, column); }
void DataView::setCellAlignment(std::int64_t row, std::int64_t column, std::int64_t value) {
    d_->cellAttributes_->setiCellAlignment(row, column, value);
}
fw::Color DataView::CellBackgroundColor(std::int64_t row, std::int64_t column) {
    return d_->cellAttributes_->iCellBackgroundColor(row, column);
}
void DataView::setCellBackgroundColor(std::int64_t row, std::int64_t column, fw::Color value) {
    d_->cellAttributes_->setiCellBackgroundColor(row, column, value);
}
// Bold goes through iCellBold and setiCellBold, while italic goes straight to cellAttributes_.
// Logic added to the two bold methods is therefore not run by the italic accessors, even though
// the pairs look alike from outside.
bool DataView::CellBold(std::int64_t row, std::int64_t column) { return iCellBold(row, column); }
void DataView::setCellBold(std::int64_t row, std::int64_t column, bool value) { setiCellBold(row, column, value); }
bool DataView::CellItalic(std::int64_t row, std::int64_t column) { return d_->cellAttributes_->iCellItalic(row, column); }
void DataView::setCellItalic(std::int64_t row, std::int64_t column, bool value) { d_->cellAttributes_->setiCellItalic(row, column, value); }
// Each side has its own border value and its own border colour, set by separate calls that nothing
// here links. Framing a cell with a chosen colour on all sides takes eight calls: four sides, each
// with one value and one colour.
std::int64_t DataView::CellBorderBottom(std::int64_t row, std::int64_t column) {
    return d_->cellAttributes_->iCellBorderBottom(row, column);
}
void DataView::setCellBorderBottom(std::int64_t row, std::int64_t column, std::int64_t value) {
    d_->cellAttributes_->setiCellBorderBottom(row, column, value);
}
std::int64_t DataView::CellBorderLeft(std::int64_t row, std::int64_t column) { return d_->cellAttributes_->iCellBorderLeft(row, column); }
void DataView::setCellBorderLeft(std::int64_t row, std::int64_t column, std::int64_t value) {
    d_->cellAttributes_->setiCellBorderLeft(row, column, value);
}
std::int64_t DataView::CellBorderRight(std::int64_t row, std::int64_t column) { return d_->cellAttributes_->iCellBorderRight(row, column); }
void DataView::setCellBorderRight(std::int64_t row, std::int64_t column, std::int64_t value) {
    d_->cellAttributes_->setiCellBorderRight(row, column, value);
}
std::int64_t DataView::CellBorderTop(std::int64_t row, std::int64_t column) { return d_->cellAttributes_->iCellBorderTop(row, column); }
void DataView::setCellBorderTop(std::int64_t row, std::int64_t column, std::int64_t value) {
    d_->cellAttributes_->setiCellBorderTop(row, column, value);
}
fw::Color DataView::CellBorderColorBottom(std::int64_t row, std::int64_t column) {
    return d_->cellAttributes_->iCellBorderColorBottom(row, column);
}
void DataView::setCellBorderColorBottom(std::int64_t row, std::int64_t column, fw::Color value) {
    d_->cellAttributes_->setiCellBorderColorBottom(row, column, value);
}
fw::Color DataView::CellBorderColorLeft(std::int64_t row, std::int64_t column) {
    return d_->cellAttributes_->iCellBorderColorLeft(row, column);
}
void DataView::setCellBorderColorLeft(std::int64_t row, std::int64_t column, fw::Color value) {
    d_->cellAttributes_->setiCellBorderColorLeft(row, column, value);
}
fw::Color DataView::CellBorderColorRight(std::int64_t row, std::int64_t column) {
    return d_->cellAttributes_->iCellBorderColorRight(row, column);
}
void DataView::setCellBorderColorRight(std::int64_t row, std::int64_t column, fw::Color value) {
    d_->cellAttributes_->setiCellBorderColorRight(row, column, value);
}
fw::Color DataView::CellBorderColorTop(std::int64_t row, std::int64_t column) {
    return d_->cellAttributes_->iCellBorderColorTop(row, column);
}
void DataView::setCellBorderColorTop(std::int64_t row, std::int64_t column, fw::Color value) {
    d_->cellAttributes_->setiCellBorderColorTop(row, column, value);
}
// Check marks belong to checks_, not to cellAttributes_, so work on the attribute storage does not
// cover them.
bool DataView::CellCheck(std::int64_t row, std::int64_t column) { return d_->checks_->iCellCheck(row, column); }
void DataView::setCellCheck(std::int64_t row, std::int64_t column, bool value) { d_->checks_->setiCellCheck(row, column, value); }
bool DataView::CellCheckEnabled(std::int64_t row, std::int64_t column) { return iCellCheckEnabled(row, column); }
// The write goes directly to checks_, while the reader passes through iCellCheckEnabled. The
// enabled flag and the check mark are set independently: neither setter calls the other here.
void DataView::setCellCheckEnabled(std::int64_t row, std::int64_t column, bool value) {
    d_->checks_->setiCellCheckEnabled(row, column, value);
}
DataView::ContainerRef DataView::CellContainer(std::int64_t row, std::int64_t column) {
    return d_->cellAttributes_->iCellContainer(row, column);
}
void DataView::setCellContainer(std::int64_t row, std::int64_t column, const ContainerRef& value) {
    d_->cellAttributes_->setiCellContainer(row, column, value);
}
// The text is returned by value, so editing the returned string leaves the cell unchanged until it
// is handed to setCellCueText. The same holds for the font, format string and help tag.
std::string DataView::CellCueText(std::int64_t row, std::int64_t column) { return iCellCueText(row, column); }
void DataView::setCellCueText(std::int64_t row, std::int64_t column, const std::string& value) {
    d_->cellAttributes_->setiCellCueText(row, column, value);
}
std::string DataView::CellFont(std::int64_t row, std::int64_t column) { return iCellFont(row, column); }
void DataView::setCellFont(std::int64_t row, std::int64_t column, const std::string& value) {
    d_->cellAttributes_->setiCellFont(row, column, value);
}
std::string DataView::CellFormatString(std::int64_t row, std::int64_t column) { return d_->cellAttributes_->iCellFormatString(row, column); }
void DataView::setCellFormatString(std::int64_t row, std::int64_t column, const std::string& value) {
    d_->cellAttributes_->setiCellFormatString(row, column, value);
}
std::string DataView::CellHelpTag(std::int64_t row, std::int64_t column) { return iCellHelpTag(row, column); }
// Unlike the cue text and font setters, this one goes through an internal method, as its reader
// does.
void DataView::setCellHelpTag(std::int64_t row, std::int64_t column, const std::string& value) {
    setiCellHelpTag(row, column, value);
}
// A column has an option list of its own, reached through ColumnOptionList. No rule for combining
// it with the cell's list is applied at this level.
OptionListRef DataView::CellOptionList(std::int64_t row, std::int64_t column) { return iCellOptionList(row, column); }
void DataView::setCellOptionList(std::int64_t row, std::int64_t column, const OptionListRef& value) {
    setiCellOptionList(row, column, value);
}
fw::ObjectRef DataView::CellPicture(std::int64_t row, std::int64_t column) { return iCellPicture(row, column); }
void DataView::setCellPicture(std::int64_t row, std::int64_t column, const fw::ObjectRef& value) {
    d_->cellAttributes_->setiCellPicture(row, column, value);
}
fw::Variant DataView::CellTag(std::int64_t row, std::int64_t column) { return iCellTag(row, column); }
void DataView::setCellTag(std::int64_t row, std::int64_t column, const fw::Variant& value) {
    d_->cellAttributes_->setiCellTag(row, column, value);
}
fw::Color DataView::CellTextColor(std::int64_t row, std::int64_t column) { return iCellTextColor(row, column); }
void DataView::setCellTextColor(std::int64_t row, std::int64_t column, fw::Color value) {
    d_->cellAttributes_->setiCellTextColor(row, column, value);
}
std::int64_t DataView::CellTextSize(std::int64_t row, std::int64_t column) { return iCellTextSize(row, column); }
void DataView::setCellTextSize(std::int64_t row, std::int64_t column, std::int64_t value) {
    d_->cellAttributes_->setiCellTextSize(row, column, value);
}
std::int64_t DataView::CellTextWrapMode(std::int64_t row, std::int64_t column) {
    return iCellTextWrapMode(row, column);
}
void DataView::setCellTextWrapMode(std::int64_t row, std::int64_t column, std::int64_t value) {
    d_->cellAttributes_->setiCellTextWrapMode(row, column, value);
}
std::int64_t DataView::CellType(std::int64_t row, std::int64_t column) { return iCellType(row, column); }
// The type is a plain integer, so the compiler accepts any number and no value is rejected here.
// Alignment and wrap mode are passed on in the same unchecked way.
void DataView::setCellType(std::int64_t row, std::int64_t column, std::int64_t value) {
    setiCellType(row, column, value);
}
std::int64_t DataView::CellVerticalAlignment(std::int64_t row, std::int64_t column) {
    return iCellVerticalAlignment(row, column);
}
void DataView::setCellVerticalAlignment(std::int64_t row, std::int64_t column, std::int64_t value) {
    setiCellVerticalAlignment(row, column, value);
}
std::int64_t DataView::ColumnSpan(std::int64_t row, std::int64_t column) { return d_->geometry_->iColumnSpan(row, column); }
// The write takes the internal route although the reader asks geometry_ directly. Row spans use
// internal methods in both directions.
void DataView::setColumnSpan(std::int64_t row, std::int64_t column, std::int64_t value) {
    setiColumnSpan(row, column, value);
}
std::int64_t DataView::RowSpan(std::int64_t row, std::int64_t column) { return iRowSpan(row, column); }
void DataView::setRowSpan(std::int64_t row, std::int64_t column, std::int64_t value) {
    setiRowSpan(row, column, value);
}

// Reading gives text while setCell accepts a Variant, so the pair is not symmetric in type: after
// a number is stored, this still returns a std::string. CellValue is the reader that returns a
// Variant.
std::string DataView::Cell(std::int64_t row, std::int64_t column) { return iCell(row, column); }
// The fixed true goes to setiCell as its third argument, ahead of the value. Callers of this
// method cannot choose it; code that needs false has to call setiCell itself.
void DataView::setCell(std::int64_t row, std::int64_t column, const fw::Variant& value) {
    setiCell(row, column, true, value);
}
// The default is handed down with the position, so the choice between stored value and default is
// made in iCellValue, not here.
fw::Variant DataView::CellValue(std::int64_t row, std::int64_t column, const fw::Variant& defaultValue) {
    return d_->cellAttributes_->iCellValue(row, column, defaultValue);
}
std::int64_t DataView::CellState(std::int64_t row, std::int64_t column) { return iCellState(row, column); }
// As in setCell, a fixed true precedes the new value in the internal call.
void DataView::setCellState(std::int64_t row, std::int64_t column, std::int64_t state) {
    setiCellState(row, column, true, state);
}
std::int64_t DataView::CellHeight(std::int64_t row, std::int64_t column) { return iCellHeight(row, column); }
// The animate flag comes before the height, and bool and integer convert to each other silently.
// setCellHeight(4, 0, true, 60) asks for 60, while setCellHeight(4, 0, 60, true) also compiles but
// passes animate as true and a height of 1.
void DataView::setCellHeight(std::int64_t row, std::int64_t column, bool animate, std::int64_t height) {
    d_->rows_.setiCellHeight(row, column, animate, height);
}
// The width comes from the caller and is not looked up from the column here, so the same cell can
// be measured for several widths, for example 200 and then 100.
std::int64_t DataView::CellTextHeight(std::int64_t row, std::int64_t column, std::int64_t width) {
    return iCellTextHeight(row, column, width);
}
// Takes no position, so it cannot be limited to one cell. It runs on the same cellAttributes_
// object that the border setters write to.
void DataView::ClearBorders() { d_->cellAttributes_->ClearBorders(); }

}  // namespace ZarvoDataView
