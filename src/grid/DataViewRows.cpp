// The grid control's row, folder and group operations.

#include "grid/DataView.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "platform/core/Variant.h"

namespace ZarvoDataView {

// The overloads differ only in cell type: this one takes plain strings, the next one variants.
// AddChildRow repeats the pair with a parent row in front.
void DataView::AddRow(const std::vector<std::string>& texts) { iAddRow(texts); }
void DataView::AddRow(const std::vector<fw::Variant>& values) { iAddRow(values); }
void DataView::AddRows(const std::vector<std::string>& texts, const std::vector<fw::Variant>& values) {
    d_->rows_.iAddRows(texts, values);
}
void DataView::AddChildRow(std::int64_t parent, const std::vector<std::string>& texts) { iAddChildRow(parent, texts); }
void DataView::AddChildRow(std::int64_t parent, const std::vector<fw::Variant>& values) {
    iAddChildRow(parent, values);
}

// Builds a group out of a folder row: the folder is appended first, then marked and configured
// through LastIndex(). If it lands at row 4, every later call must also see 4. Appending another
// row in between would make LastIndex() 5 and put the group settings on the wrong row.
void DataView::AddGroup(const std::string& label, bool expanded, const fw::Variant& tag,
                        bool suppressShowHideText) {
    iAddFolder(std::vector<std::string>{label});
    setRowIsGroup(LastIndex(), true);
    setGroupSuppressShowHideText(LastIndex(), suppressShowHideText);
    // A nil tag means no tag was given, so the setter is not called at all.
    if (!tag.IsNil()) setRowTag(LastIndex(), tag);
    // Expansion comes last, when the row is already a group with its text setting and tag in
    // place. With expanded false nothing is called, and the row keeps the state iAddFolder gave
    // it.
    if (expanded) setRowExpanded(LastIndex(), true);
}

void DataView::InsertRow(std::int64_t row, const std::vector<std::string>& texts, std::int64_t indent) {
    iInsertRow(row, texts, indent);
}
void DataView::InsertRow(std::int64_t row, const std::string& text, std::int64_t indent) {
    iInsertRow(row, text, indent);
}
void DataView::InsertRow(std::int64_t row, const std::vector<fw::Variant>& values, std::int64_t indent) {
    iInsertRow(row, values, indent);
}
void DataView::InsertRows(std::int64_t row, const std::vector<std::string>& texts,
                          const std::vector<fw::Variant>& values) {
    iInsertRows(row, texts, values);
}
void DataView::InsertFolder(std::int64_t row, const std::string& text, std::int64_t indent) {
    iInsertFolder(row, text, indent);
}
// The child rows are taken by value and moved on, so a caller that moves its argument in avoids a
// copy here. The same holds for InsertChildRowsAt, which takes a list of positions instead of one
// row.
void DataView::InsertChildRows(std::int64_t parent, std::int64_t row, Internal::ChildRows rows) {
    d_->rows_.iInsertChildRows(parent, row, std::move(rows));
}
void DataView::InsertChildRowsAt(std::int64_t parent, const std::vector<std::int64_t>& at, Internal::ChildRows rows) {
    d_->rows_.iInsertChildRowsAt(parent, at, std::move(rows));
}
// Ownership is shared, and the source is const, so the grid cannot change it through this pointer.
// A null pointer is passed on without a test.
void DataView::setRowTextSource(std::shared_ptr<const Internal::RowTextSource> source) {
    d_->rows_.setiRowTextSource(std::move(source));
}
void DataView::RemoveRow(std::int64_t row) { iRemoveRow(row); }
void DataView::DeleteAllRows() { iDeleteAllRows(); }
// Uses iCollapseRow, not setiRowExpanded(row, false), so a change to collapsing has to consider
// both paths.
void DataView::Collapse(std::int64_t row) { iCollapseRow(row); }

bool DataView::Expanded(std::int64_t row) { return iRowExpanded(row); }
// Expanded and RowExpanded are two names for one state, with identical calls behind them.
void DataView::setExpanded(std::int64_t row, bool value) { setiRowExpanded(row, value); }
bool DataView::RowExpanded(std::int64_t row) { return iRowExpanded(row); }
void DataView::setRowExpanded(std::int64_t row, bool value) { setiRowExpanded(row, value); }
std::int64_t DataView::RowDepth(std::int64_t row) { return iRowDepth(row); }
void DataView::setRowDepth(std::int64_t row, std::int64_t value) { d_->rows_.setiRowDepth(row, value); }
std::int64_t DataView::RowHeight(std::int64_t row) { return iRowHeight(row); }
void DataView::setRowHeight(std::int64_t row, std::int64_t value) { d_->rows_.setiRowHeight(row, value); }
bool DataView::RowHidden(std::int64_t row) { return iRowHidden(row); }
void DataView::setRowHidden(std::int64_t row, bool value) { setiRowHidden(row, value); }
bool DataView::RowIsFolder(std::int64_t row) { return iRowIsFolder(row); }
void DataView::setRowIsFolder(std::int64_t row, bool value) { setiRowIsFolder(row, value); }
bool DataView::RowIsGroup(std::int64_t row) { return iRowIsGroup(row); }
void DataView::setRowIsGroup(std::int64_t row, bool value) { setiRowIsGroup(row, value); }
fw::ObjectRef DataView::RowPicture(std::int64_t row) { return d_->rows_.iRowPicture(row); }
// Any object fits the parameter type, but PngPictureCodec encodes only an fw::Picture and yields
// empty bytes for anything else.
void DataView::setRowPicture(std::int64_t row, const fw::ObjectRef& value) { d_->rows_.setiRowPicture(row, value); }
fw::Variant DataView::RowTag(std::int64_t row) { return iRowTag(row); }
void DataView::setRowTag(std::int64_t row, const fw::Variant& value) { d_->rows_.setiRowTag(row, value); }
bool DataView::GroupSuppressShowHideText(std::int64_t row) { return iGroupSuppressShowHideText(row); }
void DataView::setGroupSuppressShowHideText(std::int64_t row, bool value) { d_->rows_.setiGroupSuppressShowHideText(row, value); }

std::int64_t DataView::ListCount() { return iListCount(); }
void DataView::setListCount(std::int64_t count) { d_->rows_.setiListCount(count); }
// The row's text is its cell in column 0, so List(3) equals Cell(3, 0).
std::string DataView::List(std::int64_t row) { return Cell(row, 0); }
// setCell takes a variant, hence the wrapping of the text.
void DataView::setList(std::int64_t row, const std::string& text) { setCell(row, 0, fw::Variant(text)); }
bool DataView::RowIsVisible(std::int64_t row) { return d_->rows_.iRowIsVisible(row); }
bool DataView::HasCellHeights() { return d_->rows_.iHasCellHeights(); }
void DataView::UnhideAllRows() { iUnhideAllRows(); }

}  // namespace ZarvoDataView
