// Cell text and values, the remaining cell accessors and text heights of the
// grid view.
//
// The public accessors map the owner's column once; what they call of the
// view's own afterwards takes the display position (the ...At members), so a
// column is never mapped twice.

#include <cmath>

#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridCellAttributes.h"

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellAttributeSetter.h"
#include "grid/view/HeadingStripFace.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/core/Variant.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

namespace {

// Cell types as the view reads them (the store's numbers).
constexpr std::int64_t kCheckBoxCell = CellTypeCode(CellType::CheckBox);
constexpr std::int64_t kProgressCell = CellTypeCode(CellType::TextArea);

bool IsPopUp(std::int64_t type) { return IsCellType(type, CellType::PopUp); }
bool IsDate(std::int64_t type) { return IsCellType(type, CellType::Date) || IsCellType(type, CellType::DateTime); }

}  // namespace

// ---- text and value ----

// The cell's display text; past the last row "". Row -1: the column's
// texts joined by LF; column -1: the row's texts joined by tabs.
std::string DataViewInternals::iCell(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn m = d_->columns_->mapColumn(column);
    const DataSource& store = Store();
    if (row > store.Count() - 1) return std::string();
    return store.CellText(row, m.value);
}

// Stores `value` by the cell's effective type (pop-up: the option's
// index; date: the date's seconds; others unchanged); with `refresh`
// queues the row, raises CellTextChange while inDepopulate and arms the
// re-sort when the sorted column (or a whole column) changed.
void DataViewInternals::setiCell(std::int64_t row, OwnerColumn column, bool refresh, const fw::Variant& value) {
    d_->rows_.ForgetSort();  // the sort's keys may change
    const DisplayColumn m = d_->columns_->mapColumn(column);
    DataSource& store = MutableStore();
    if (row > store.Count() - 1) return;
    const std::int64_t type = store.CellType(row, m.value);
    if (IsPopUp(type)) {
        if (auto list = value.AsObject<OptionList>()) {
            // A list given to a pop-up cell becomes the cell's own list; the
            // value stays as it is.
            d_->cellAttributes_->StoreCellOptionList(row, m, list);
            return;
        }
        if (OptionListRef list = store.CellOptionList(row, m.value)) {
            switch (value.Type()) {
            case fw::VarType::String:
                list->setStringValue(value.TextView());
                break;
            case fw::VarType::Int32:
            case fw::VarType::Int64:
            case fw::VarType::Single:
            case fw::VarType::Double:
                list->Index = value.AsInt64();
                break;
            default:
                break;
            }
            store.setCellValue(row, m.value, fw::Variant(static_cast<std::int64_t>(list->Index)));
        }
    } else if (IsDate(type)) {
        if (value.IsNil()) {
            store.setCellValue(row, m.value, fw::Variant(fw::Date::Now().TotalSeconds()));
        } else if (value.Type() == fw::VarType::Date) {
            store.setCellValue(row, m.value, fw::Variant(value.AsDate().TotalSeconds()));
        }
    } else {
        store.setCellValue(row, m.value, value);
    }

    if (!refresh || d_->editDrag.PopulatingContainer) return;
    iInvalidateRow(row);
    if (d_->editDrag.inDepopulate) ZarvoRaise(CellTextChange, row, column.value);
    if (row == -1 || m.value == d_->heading_->SortIndicator()) {
        if (!d_->rows_.LayoutPending()) d_->rows_.ArmLayout();
    }
}


// ---- text size, wrap mode, type, vertical alignment ----

// Text size: the cell's, else the control's iTextSize truncated.
std::int64_t DataViewInternals::iCellTextSize(std::int64_t row, OwnerColumn column) const {
    return d_->cellAttributes_->CellTextSizeAt(row, d_->columns_->mapColumn(column));
}

// Wrap mode: the cell's (>= 0), the column's (>= 0), the control's.
std::int64_t DataViewInternals::iCellTextWrapMode(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn m = d_->columns_->mapColumn(column);
    const DataSource& store = Store();
    const std::int64_t own = store.CellTextWrapMode(row, m.value);
    if (own >= 0) return own;
    if (own == -1) {
        const std::int64_t ofColumn = d_->columns_->ColumnRecordForReading(m)->TextWrapMode;
        if (ofColumn >= 0) return ofColumn;
    }
    return d_->properties_.Settings().miTextWrapMode;
}

// Type: the cell's, else its column's Type.
std::int64_t DataViewInternals::iCellType(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn m = d_->columns_->mapColumn(column);
    const std::int64_t type = Store().CellType(row, m.value);
    if (!IsCellType(type, CellType::Default)) return type;
    return d_->columns_->ColumnRecordForReading(m)->Type;
}

void DataViewInternals::setiCellType(std::int64_t row, OwnerColumn column, std::int64_t type) {
    d_->rows_.ForgetSort();
    const DisplayColumn m = d_->columns_->mapColumn(column);
    MutableStore().setCellType(row, m.value, type);
    iInvalidateCell(row, column);
}

// Vertical alignment: the cell's, the column's, the control's, then 2.
std::int64_t DataViewInternals::iCellVerticalAlignment(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn m = d_->columns_->mapColumn(column);
    constexpr std::int64_t kUnset = VerticalAlignmentCode(VerticalAlignment::Default);
    std::int64_t alignment = Store().CellVerticalAlignment(row, m.value);
    if (alignment == kUnset) alignment = d_->columns_->ColumnRecordForReading(m)->VerticalAlignment;
    if (alignment == kUnset) alignment = d_->properties_.Settings().mVerticalAlignment;
    return alignment == kUnset ? VerticalAlignmentCode(VerticalAlignment::Middle) : alignment;
}

void DataViewInternals::setiCellVerticalAlignment(std::int64_t row, OwnerColumn column, std::int64_t alignment) {
    DataSource& store = MutableStore();
    if (column.value < 0) return;
    store.setCellVerticalAlignment(row, d_->columns_->mapColumn(column).value, alignment);
    InvalidateAllCells();
}

// ---- text height ----

// The width of the column at a display position (its WidthActual); 0
// outside the grid.
std::int64_t DataViewInternalsPrivate::ColumnWidthAt(DisplayColumn column) const {
    const ListColumnRef record = columns_->ColumnRecordAt(column);
    return record ? record->WidthActual : 0;
}

// The height the cell's text needs wrapped to `width` (the column's
// width less the padding when negative), with the padding above and
// below; -1 when there is nothing to measure.
std::int64_t DataViewInternals::iCellTextHeight(std::int64_t row, OwnerColumn column, std::int64_t width) {
    const DisplayColumn c = d_->columns_->mapColumn(column);
    const DataSource& store = Store();
    const std::int64_t type = store.CellType(row, c.value);
    if (IsPopUp(type) || type == kProgressCell) return -1;

    bool bold = d_->cellAttributes_->CellBoldAt(row, c);
    bool italic = d_->cellAttributes_->CellItalicAt(row, c);
    std::string font = d_->cellAttributes_->CellFontAt(row, c);
    const std::int64_t size = d_->cellAttributes_->CellTextSizeAt(row, c);

    if (row > store.Count() - 1) return -1;
    const std::string text = store.CellText(row, c.value);
    if (IsCellType(type, CellType::Default) && text.empty()) return -1;
    const bool group = iRowIsGroup(row);
    if (group) return -1;

    const std::int64_t padding = iCellPadding();
    std::int64_t w = ZarvoGeometry::TruncToInteger(static_cast<double>(d_->ColumnWidthAt(c)) -
                                                   2.0 * static_cast<double>(padding) * lZoom);
    if (width >= 0) w = width;

    std::int64_t checkBoxWidth = 18;
    if (d_->pictures.CheckboxUncheckedPic) {
        checkBoxWidth = ZarvoGeometry::TruncToInteger(d_->pictures.CheckboxUncheckedPic->Width() * Zoom());
    }
    if (type == kCheckBoxCell) {
        w = ZarvoGeometry::TruncToInteger(static_cast<double>(w) -
                                          (static_cast<double>(checkBoxWidth) + 7.0 * Zoom()));
    }

    if (c.value == 0) {
        // The row's picture, scaled with its proportions to the cell's
        // height less 2, takes its width from the text.
        if (auto picture = std::dynamic_pointer_cast<fw::Picture>(store.RowPicture(row));
            picture && picture->Height() > 0) {
            const double scaled = static_cast<double>(picture->Width()) *
                                  static_cast<double>(store.CellHeight(row, c.value) - 2) /
                                  static_cast<double>(picture->Height());
            w -= ZarvoGeometry::TruncToInteger(scaled);
        }
        if (store.iHierarchical) w -= (store.RowDepth(row) + 1) * 15;
    }

    if (text.empty()) return 2 * padding;

    if (store.HasCellFormats()) {
        if (const fw::DictionaryRef format = store.CellFormat(row, c.value)) {
            if (const fw::Variant* v = format->Find(fw::Variant("Font"))) font = v->ToString();
            if (const fw::Variant* v = format->Find(fw::Variant("Bold"))) bold = v->AsBoolean();
            if (const fw::Variant* v = format->Find(fw::Variant("Italic"))) italic = v->AsBoolean();
        }
    }
    return 2 * padding + d_->cellAttributes_->Calculate_CellTextHeight(text, w, font, bold, italic, size);
}

}  // namespace ZarvoDataView::Internal
