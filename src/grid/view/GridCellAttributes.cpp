// The grid view's cell attributes (GridCellAttributes.h).

#include "grid/view/GridCellAttributes.h"

#include "grid/store/ListColumn.h"
#include "grid/view/CellAttributeSetter.h"
#include "grid/view/CellRules.h"
#include "grid/view/RequiredStore.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

// ---------------------------------------------------------------- value, text size and wrap mode, type, vertical alignment

fw::Variant GridCellAttributes::iCellValue(std::int64_t row, OwnerColumn column, const fw::Variant& defaultValue) const {
    const DisplayColumn m = Mapped(column);
    const DataSource& store = Store();
    if (row > store.Count() - 1) return defaultValue;
    return store.CellValue(row, m.value, defaultValue);
}

std::int64_t GridCellAttributes::CellTextSizeAt(std::int64_t row, DisplayColumn column) const {
    const std::optional<fw::Variant> entry = CellFormatEntry(row, column, "TextSize");
    const std::int64_t size = entry ? entry->AsInt64() : 0;
    if (size != 0) return size;
    return ZarvoGeometry::TruncToInteger(host_.AttributesControlTextSize());
}

void GridCellAttributes::setiCellTextSize(std::int64_t row, OwnerColumn column, std::int64_t size) {
    const DisplayColumn m = Mapped(column);
    Store().setCellTextsize(row, m.value, size);
}

void GridCellAttributes::setiCellTextWrapMode(std::int64_t row, OwnerColumn column, std::int64_t mode) {
    if (StoreCellAttribute(Store(), row, Mapped(column).value, mode, &DataSource::CellTextWrapMode,
                           &DataSource::setCellTextWrapMode, {.sameValueLeft = true}))
        host_.AttributesRepaint(AttributeRepaint::Cell, row, column);
}

CellType GridCellAttributes::EffectiveCellType(std::int64_t row, DisplayColumn column) const {
    if (row < 0 || column.value < 0) return CellType::Default;
    const DataSource& store = Store();
    const std::int64_t type = store.CellType(row, column.value);
    return static_cast<CellType>(!IsCellType(type, CellType::Default) ? type : store.ColumnType(column.value));
}

std::int64_t GridCellAttributes::EffectiveCellValign(std::int64_t row, DisplayColumn column) const {
    return CellVerticalAlignment(Store(), row, column, host_.AttributesControlVerticalAlignment());
}

std::int64_t GridCellAttributes::Calculate_CellTextHeight(const std::string& text, std::int64_t width,
                                                          const std::string& font, bool bold, bool italic,
                                                          std::int64_t size) {
    if (!measurePicture_) measurePicture_ = fw::Picture::Create(1, 1);
    const std::shared_ptr<fw::Graphics> g = measurePicture_->Graphics();
    g->SetTextFont(font);
    g->SetTextSize(static_cast<double>(size));
    g->SetBold(bold);
    g->SetItalic(italic);
    // Text is always measured wrapped: a column with no room left wraps at
    // every character rather than not at all.
    const double wrapWidth = static_cast<double>(std::max<std::int64_t>(width, 1));
    return ZarvoGeometry::TruncToInteger(std::ceil(g->StringHeight(text, wrapWidth)));
}

namespace {

bool RowPastEnd(const DataSource& store, std::int64_t row) { return row > store.Count() - 1; }

}  // namespace

DataSource& GridCellAttributes::Store() const { return RequiredStore(store_); }

// ---- at a display position ----

std::optional<fw::Variant> GridCellAttributes::CellFormatEntry(std::int64_t row, DisplayColumn column,
                                                               const char* key) const {
    const DataSource& store = Store();
    if (!store.HasCellFormats()) return std::nullopt;
    const fw::DictionaryRef format = store.CellFormat(row, column.value);
    if (!format) return std::nullopt;
    if (const fw::Variant* entry = format->Find(fw::Variant(key))) return *entry;
    return std::nullopt;
}

bool GridCellAttributes::CellBoldAt(std::int64_t row, DisplayColumn column) const {
    const std::optional<fw::Variant> entry = CellFormatEntry(row, column, "Bold");
    return entry && entry->AsBoolean();
}

bool GridCellAttributes::CellItalicAt(std::int64_t row, DisplayColumn column) const {
    const std::optional<fw::Variant> entry = CellFormatEntry(row, column, "Italic");
    return entry && entry->AsBoolean();
}

std::string GridCellAttributes::CellFontAt(std::int64_t row, DisplayColumn column) const {
    const std::optional<fw::Variant> entry = CellFormatEntry(row, column, "Font");
    std::string font = entry ? entry->ToString() : std::string();
    return font.empty() ? host_.AttributesControlFont() : font;
}

void GridCellAttributes::StoreCellOptionList(std::int64_t row, DisplayColumn column, const OptionListRef& list) {
    DataSource& store = Store();
    if (RowPastEnd(store, row)) return;
    if (!list) throw fw::NilObjectException("The option list is nil.");
    store.setCellOptionList(row, column.value, list->Clone());
    host_.AttributesRepaint(AttributeRepaint::View, row, OwnerColumn(-1));
}

// ---- alignment, background, text style ----

std::int64_t GridCellAttributes::iCellAlignment(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn m = Mapped(column);
    constexpr std::int64_t kUnset = AlignmentCode(Alignment::Default);
    const DataSource& store = Store();
    std::int64_t alignment = store.CellAlignment(row, m.value);
    if (alignment == kUnset) alignment = ColumnRecordForReadingAt(store, m)->Alignment;
    return alignment == kUnset ? AlignmentCode(Alignment::Left) : alignment;
}

void GridCellAttributes::setiCellAlignment(std::int64_t row, OwnerColumn column, std::int64_t alignment) {
    DataSource& store = Store();
    if (column.value < 0) return;
    store.setCellAlignment(row, Mapped(column).value, alignment);
    host_.AttributesRepaint(AttributeRepaint::AllCells, row, column);
}

fw::Color GridCellAttributes::iCellBackgroundColor(std::int64_t row, OwnerColumn column) {
    const fw::Color color = CellOwnBackground(Store(), row, Mapped(column));
    return color == fw::Color::NoColor() ? host_.AttributesRowBackground(row) : color;
}

void GridCellAttributes::setiCellBackgroundColor(std::int64_t row, OwnerColumn column, fw::Color color) {
    Store().setCellBackgroundColor(row, Mapped(column).value, color);
    host_.AttributesRepaint(AttributeRepaint::Cell, row, column);
}

bool GridCellAttributes::iCellBold(std::int64_t row, OwnerColumn column) const {
    return CellBoldAt(row, Mapped(column));
}

void GridCellAttributes::setiCellBold(std::int64_t row, OwnerColumn column, bool bold) {
    Store().setCellBold(row, Mapped(column).value, bold);
}

bool GridCellAttributes::iCellItalic(std::int64_t row, OwnerColumn column) const {
    return CellItalicAt(row, Mapped(column));
}

void GridCellAttributes::setiCellItalic(std::int64_t row, OwnerColumn column, bool italic) {
    Store().setCellItalic(row, Mapped(column).value, italic);
}

std::string GridCellAttributes::iCellFont(std::int64_t row, OwnerColumn column) const {
    return CellFontAt(row, Mapped(column));
}

void GridCellAttributes::setiCellFont(std::int64_t row, OwnerColumn column, const std::string& font) {
    Store().setCellFont(row, Mapped(column).value, font);
}

fw::Color GridCellAttributes::iCellTextColor(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn m = Mapped(column);
    const DataSource& store = Store();
    fw::Color color = store.CellTextColor(row, m.value);
    if (color == fw::Color::NoColor()) color = ColumnRecordForReadingAt(store, m)->TextColor;
    if (color == fw::Color::NoColor()) color = host_.AttributesControlTextColor();
    if (color == fw::Color::NoColor()) color = fw::Color::FromPacked(0);
    return color;
}

void GridCellAttributes::setiCellTextColor(std::int64_t row, OwnerColumn column, fw::Color color) {
    Store().setCellTextColor(row, Mapped(column).value, color);
}

// ---- borders ----

#define MARQUELL_BORDER_ACCESSORS(Side)                                                                               \
    std::int64_t GridCellAttributes::iCellBorder##Side(std::int64_t row, OwnerColumn column) const {                  \
        return Store().CellBorder##Side(row, Mapped(column).value);                                                   \
    }                                                                                                                 \
    void GridCellAttributes::setiCellBorder##Side(std::int64_t row, OwnerColumn column, std::int64_t style) {         \
        Store().setCellBorder##Side(row, Mapped(column).value, style);                                                \
        host_.AttributesRepaint(AttributeRepaint::Cell, row, column);                                                 \
    }                                                                                                                 \
    fw::Color GridCellAttributes::iCellBorderColor##Side(std::int64_t row, OwnerColumn column) const {                \
        return Store().CellBorderColor##Side(row, Mapped(column).value, fw::Color::FromPacked(0));                    \
    }                                                                                                                 \
    void GridCellAttributes::setiCellBorderColor##Side(std::int64_t row, OwnerColumn column, fw::Color color) {       \
        Store().setCellBorderColor##Side(row, Mapped(column).value, color);                                           \
        host_.AttributesRepaint(AttributeRepaint::Cell, row, column);                                                 \
    }

MARQUELL_BORDER_ACCESSORS(Bottom)
MARQUELL_BORDER_ACCESSORS(Left)
MARQUELL_BORDER_ACCESSORS(Right)
MARQUELL_BORDER_ACCESSORS(Top)

#undef MARQUELL_BORDER_ACCESSORS

// ---- container, cue text, format string, help tag ----

GridCellAttributes::ContainerRef GridCellAttributes::iCellContainer(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn m = Mapped(column);
    const DataSource& store = Store();
    if (RowPastEnd(store, row)) return nullptr;
    if (ContainerRef own = store.CellContainer(row, m.value)) return own;
    return ColumnRecordForReadingAt(store, m)->CellContainer;
}

void GridCellAttributes::setiCellContainer(std::int64_t row, OwnerColumn column, const ContainerRef& container) {
    if (StoreCellAttribute(Store(), row, Mapped(column).value, container, &DataSource::CellContainer,
                           &DataSource::setCellContainer, {.rowsPastTheLastLeft = true}))
        host_.AttributesRepaint(AttributeRepaint::Row, row, column);
}

std::string GridCellAttributes::iCellCueText(std::int64_t row, OwnerColumn column) const {
    return CellCueTextAt(Store(), row, Mapped(column));
}

void GridCellAttributes::setiCellCueText(std::int64_t row, OwnerColumn column, const std::string& text) {
    if (StoreCellAttribute(Store(), row, Mapped(column).value, text, &DataSource::CellCueText,
                           &DataSource::setCellCueText, {.rowsPastTheLastLeft = true}))
        host_.AttributesRepaint(AttributeRepaint::Row, row, column);
}

std::string GridCellAttributes::iCellFormatString(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn m = Mapped(column);
    const DataSource& store = Store();
    if (RowPastEnd(store, row)) return std::string();
    return store.CellFormatString(row, m.value);
}

void GridCellAttributes::setiCellFormatString(std::int64_t row, OwnerColumn column, const std::string& format) {
    if (StoreCellAttribute(Store(), row, Mapped(column).value, format, &DataSource::CellFormatString,
                           &DataSource::setCellFormatString, {.rowsPastTheLastLeft = true}))
        host_.AttributesRepaint(AttributeRepaint::View, row, column);
}

std::string GridCellAttributes::iCellHelpTag(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn m = Mapped(column);
    const DataSource& store = Store();
    if (RowPastEnd(store, row) || m.value > store.ColumnCount() - 1) return std::string();
    return store.CellHelpTag(row, m.value);
}

void GridCellAttributes::setiCellHelpTag(std::int64_t row, OwnerColumn column, const std::string& text) {
    StoreCellAttribute(Store(), row, Mapped(column).value, text, &DataSource::CellHelpTag,
                       &DataSource::setCellHelpTag, {.rowsPastTheLastLeft = true});
}

// ---- option list, picture, tag ----

OptionListRef GridCellAttributes::iCellOptionList(std::int64_t row, OwnerColumn column) {
    const DisplayColumn m = Mapped(column);
    DataSource& store = Store();
    if (RowPastEnd(store, row)) return nullptr;
    if (OptionListRef list = store.CellOptionList(row, m.value)) return list;
    if (m.value < 0 || m.value > store.ColumnCount() - 1) return nullptr;
    // A list held in the column's tag becomes the cell's own, once.
    if (auto tagged = store.ColumnTag(m.value).AsObject<OptionList>()) {
        store.setCellOptionList(row, m.value, tagged->Clone());
        return store.CellOptionList(row, m.value);
    }
    return nullptr;
}

void GridCellAttributes::setiCellOptionList(std::int64_t row, OwnerColumn column, const OptionListRef& list) {
    StoreCellOptionList(row, Mapped(column), list);
}

fw::ObjectRef GridCellAttributes::iCellPicture(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn m = Mapped(column);
    const DataSource& store = Store();
    if (RowPastEnd(store, row)) return nullptr;
    return store.CellPicture(row, m.value);
}

void GridCellAttributes::setiCellPicture(std::int64_t row, OwnerColumn column, const fw::ObjectRef& picture) {
    if (StoreCellAttribute(Store(), row, Mapped(column).value, picture, &DataSource::CellPicture,
                           &DataSource::setCellPicture, {.rowsPastTheLastLeft = true, .sameValueLeft = true}))
        host_.AttributesRepaint(AttributeRepaint::Cell, row, column);
}

fw::Variant GridCellAttributes::iCellTag(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn m = Mapped(column);
    const DataSource& store = Store();
    if (RowPastEnd(store, row)) return fw::Variant();
    return store.CellTag(row, m.value);
}

void GridCellAttributes::setiCellTag(std::int64_t row, OwnerColumn column, const fw::Variant& tag) {
    if (StoreCellAttribute(Store(), row, Mapped(column).value, tag, &DataSource::CellTag, &DataSource::setCellTag,
                           {.rowsPastTheLastLeft = true}))
        host_.AttributesRepaint(AttributeRepaint::View, row, column);
}

void GridCellAttributes::ClearBorders() {
    if (!store_) return;
    store_->ClearBorders();
    host_.AttributesRepaint(AttributeRepaint::View, 0, OwnerColumn(0));
}

}  // namespace ZarvoDataView::Internal
