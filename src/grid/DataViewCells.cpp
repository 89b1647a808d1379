// The grid control's cell operations.

#include "grid/DataView.h"
#include "grid/store/ListColumn.h"
#include "platform/core/Variant.h"

namespace ZarvoDataView {

std::int64_t DataView::CellAlignment(std::int64_t row, std::int64_t column) { return iCellAlignment(row, column); }
void DataView::setCellAlignment(std::int64_t row, std::int64_t column, std::int64_t value) {
    setiCellAlignment(row, column, value);
}
fw::Color DataView::CellBackgroundColor(std::int64_t row, std::int64_t column) {
    return iCellBackgroundColor(row, column);
}
void DataView::setCellBackgroundColor(std::int64_t row, std::int64_t column, fw::Color value) {
    setiCellBackgroundColor(row, column, value);
}
bool DataView::CellBold(std::int64_t row, std::int64_t column) { return iCellBold(row, column); }
void DataView::setCellBold(std::int64_t row, std::int64_t column, bool value) { setiCellBold(row, column, value); }
bool DataView::CellItalic(std::int64_t row, std::int64_t column) { return iCellItalic(row, column); }
void DataView::setCellItalic(std::int64_t row, std::int64_t column, bool value) { setiCellItalic(row, column, value); }
std::int64_t DataView::CellBorderBottom(std::int64_t row, std::int64_t column) {
    return iCellBorderBottom(row, column);
}
void DataView::setCellBorderBottom(std::int64_t row, std::int64_t column, std::int64_t value) {
    setiCellBorderBottom(row, column, value);
}
std::int64_t DataView::CellBorderLeft(std::int64_t row, std::int64_t column) { return iCellBorderLeft(row, column); }
void DataView::setCellBorderLeft(std::int64_t row, std::int64_t column, std::int64_t value) {
    setiCellBorderLeft(row, column, value);
}
std::int64_t DataView::CellBorderRight(std::int64_t row, std::int64_t column) { return iCellBorderRight(row, column); }
void DataView::setCellBorderRight(std::int64_t row, std::int64_t column, std::int64_t value) {
    setiCellBorderRight(row, column, value);
}
std::int64_t DataView::CellBorderTop(std::int64_t row, std::int64_t column) { return iCellBorderTop(row, column); }
void DataView::setCellBorderTop(std::int64_t row, std::int64_t column, std::int64_t value) {
    setiCellBorderTop(row, column, value);
}
fw::Color DataView::CellBorderColorBottom(std::int64_t row, std::int64_t column) {
    return iCellBorderColorBottom(row, column);
}
void DataView::setCellBorderColorBottom(std::int64_t row, std::int64_t column, fw::Color value) {
    setiCellBorderColorBottom(row, column, value);
}
fw::Color DataView::CellBorderColorLeft(std::int64_t row, std::int64_t column) {
    return iCellBorderColorLeft(row, column);
}
void DataView::setCellBorderColorLeft(std::int64_t row, std::int64_t column, fw::Color value) {
    setiCellBorderColorLeft(row, column, value);
}
fw::Color DataView::CellBorderColorRight(std::int64_t row, std::int64_t column) {
    return iCellBorderColorRight(row, column);
}
void DataView::setCellBorderColorRight(std::int64_t row, std::int64_t column, fw::Color value) {
    setiCellBorderColorRight(row, column, value);
}
fw::Color DataView::CellBorderColorTop(std::int64_t row, std::int64_t column) {
    return iCellBorderColorTop(row, column);
}
void DataView::setCellBorderColorTop(std::int64_t row, std::int64_t column, fw::Color value) {
    setiCellBorderColorTop(row, column, value);
}
bool DataView::CellCheck(std::int64_t row, std::int64_t column) { return iCellCheck(row, column); }
void DataView::setCellCheck(std::int64_t row, std::int64_t column, bool value) { setiCellCheck(row, column, value); }
bool DataView::CellCheckEnabled(std::int64_t row, std::int64_t column) { return iCellCheckEnabled(row, column); }
void DataView::setCellCheckEnabled(std::int64_t row, std::int64_t column, bool value) {
    setiCellCheckEnabled(row, column, value);
}
DataView::ContainerRef DataView::CellContainer(std::int64_t row, std::int64_t column) {
    return iCellContainer(row, column);
}
void DataView::setCellContainer(std::int64_t row, std::int64_t column, const ContainerRef& value) {
    setiCellContainer(row, column, value);
}
std::string DataView::CellCueText(std::int64_t row, std::int64_t column) { return iCellCueText(row, column); }
void DataView::setCellCueText(std::int64_t row, std::int64_t column, const std::string& value) {
    setiCellCueText(row, column, value);
}
std::string DataView::CellFont(std::int64_t row, std::int64_t column) { return iCellFont(row, column); }
void DataView::setCellFont(std::int64_t row, std::int64_t column, const std::string& value) {
    setiCellFont(row, column, value);
}
std::string DataView::CellFormatString(std::int64_t row, std::int64_t column) { return iCellFormatString(row, column); }
void DataView::setCellFormatString(std::int64_t row, std::int64_t column, const std::string& value) {
    setiCellFormatString(row, column, value);
}
std::string DataView::CellHelpTag(std::int64_t row, std::int64_t column) { return iCellHelpTag(row, column); }
void DataView::setCellHelpTag(std::int64_t row, std::int64_t column, const std::string& value) {
    setiCellHelpTag(row, column, value);
}
OptionListRef DataView::CellOptionList(std::int64_t row, std::int64_t column) { return iCellOptionList(row, column); }
void DataView::setCellOptionList(std::int64_t row, std::int64_t column, const OptionListRef& value) {
    setiCellOptionList(row, column, value);
}
fw::ObjectRef DataView::CellPicture(std::int64_t row, std::int64_t column) { return iCellPicture(row, column); }
void DataView::setCellPicture(std::int64_t row, std::int64_t column, const fw::ObjectRef& value) {
    setiCellPicture(row, column, value);
}
fw::Variant DataView::CellTag(std::int64_t row, std::int64_t column) { return iCellTag(row, column); }
void DataView::setCellTag(std::int64_t row, std::int64_t column, const fw::Variant& value) {
    setiCellTag(row, column, value);
}
fw::Color DataView::CellTextColor(std::int64_t row, std::int64_t column) { return iCellTextColor(row, column); }
void DataView::setCellTextColor(std::int64_t row, std::int64_t column, fw::Color value) {
    setiCellTextColor(row, column, value);
}
std::int64_t DataView::CellTextSize(std::int64_t row, std::int64_t column) { return iCellTextSize(row, column); }
void DataView::setCellTextSize(std::int64_t row, std::int64_t column, std::int64_t value) {
    setiCellTextSize(row, column, value);
}
std::int64_t DataView::CellTextWrapMode(std::int64_t row, std::int64_t column) {
    return iCellTextWrapMode(row, column);
}
void DataView::setCellTextWrapMode(std::int64_t row, std::int64_t column, std::int64_t value) {
    setiCellTextWrapMode(row, column, value);
}
std::int64_t DataView::CellType(std::int64_t row, std::int64_t column) { return iCellType(row, column); }
void DataView::setCellType(std::int64_t row, std::int64_t column, std::int64_t value) {
    setiCellType(row, column, value);
}
std::int64_t DataView::CellVerticalAlignment(std::int64_t row, std::int64_t column) {
    return iCellVerticalAlignment(row, column);
}
void DataView::setCellVerticalAlignment(std::int64_t row, std::int64_t column, std::int64_t value) {
    setiCellVerticalAlignment(row, column, value);
}
std::int64_t DataView::ColumnSpan(std::int64_t row, std::int64_t column) { return iColumnSpan(row, column); }
void DataView::setColumnSpan(std::int64_t row, std::int64_t column, std::int64_t value) {
    setiColumnSpan(row, column, value);
}
std::int64_t DataView::RowSpan(std::int64_t row, std::int64_t column) { return iRowSpan(row, column); }
void DataView::setRowSpan(std::int64_t row, std::int64_t column, std::int64_t value) {
    setiRowSpan(row, column, value);
}

std::string DataView::Cell(std::int64_t row, std::int64_t column) { return iCell(row, column); }
void DataView::setCell(std::int64_t row, std::int64_t column, const fw::Variant& value) {
    setiCell(row, column, true, value);
}
fw::Variant DataView::CellValue(std::int64_t row, std::int64_t column, const fw::Variant& defaultValue) {
    return iCellValue(row, column, defaultValue);
}
std::int64_t DataView::CellState(std::int64_t row, std::int64_t column) { return iCellState(row, column); }
void DataView::setCellState(std::int64_t row, std::int64_t column, std::int64_t state) {
    setiCellState(row, column, true, state);
}
std::int64_t DataView::CellHeight(std::int64_t row, std::int64_t column) { return iCellHeight(row, column); }
void DataView::setCellHeight(std::int64_t row, std::int64_t column, bool animate, std::int64_t height) {
    setiCellHeight(row, column, animate, height);
}
std::int64_t DataView::CellTextHeight(std::int64_t row, std::int64_t column, std::int64_t width) {
    return iCellTextHeight(row, column, width);
}
void DataView::ClearBorders() { iClearBorders(); }

}  // namespace ZarvoDataView
