// Cell attributes of the grid view, with their fall-back to column, control
// and constant, and the row stripes a cell's background falls back to.
//
// The cell's own text style (bold, italic, font, size) is read from its
// format entries: the store's getters answer the column's style for a cell
// without one, which the view does not inherit.
//
// Fall-back per attribute: alignment -> column -> 1; background -> column ->
// the row's stripe colour; text colour -> column -> control -> 0; font ->
// control (the column's font is not read); cue text and container -> column;
// option list -> a clone of the column's list, then of a list in the column's
// tag; bold, italic, borders, help tag, picture and tag do not inherit. The
// column a cell falls back to is the record at the cell's own display
// position.
//
// Refreshes: the store tells its views of a changed alignment, background,
// bold, font, italic or text colour itself (the view queues the row on that
// notification); the other setters queue the row or repaint as each needs.

#include "grid/view/CellRules.h"
#include "grid/view/DataViewInternalsPrivate.h"

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellAttributeSetter.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/core/Variant.h"

namespace ZarvoDataView::Internal {

namespace {

bool RowPastEnd(const DataSource& store, std::int64_t row) { return row > store.Count() - 1; }

}  // namespace

// The cell's own entry `key` of its format dictionary; nothing when it
// has none.
std::optional<fw::Variant> DataViewInternalsPrivate::CellFormatEntry(std::int64_t row, DisplayColumn column,
                                                               const char* key) const {
    const DataSource& store = q->Store();
    if (!store.HasCellFormats()) return std::nullopt;
    const fw::DictionaryRef format = store.CellFormat(row, column.value);
    if (!format) return std::nullopt;
    if (const fw::Variant* entry = format->Find(fw::Variant(key))) return *entry;
    return std::nullopt;
}

// ---- alignment, background, text style ----

// Each attribute's getter applies its fall-back where it has one; the
// setters store and queue what the attribute needs repainted. Getters
// marked "row checked" answer the empty value past the last row, and
// their setters then do nothing.
// Alignment: the cell's, the column's, then 1. The setter ignores a
// negative column.
std::int64_t DataViewInternalsPrivate::iCellAlignment(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn m = mapColumn(column);
    constexpr std::int64_t kUnset = AlignmentCode(Alignment::Default);
    std::int64_t alignment = Store().CellAlignment(row, m.value);
    if (alignment == kUnset) alignment = ColumnRecordForReading(m)->Alignment;
    return alignment == kUnset ? AlignmentCode(Alignment::Left) : alignment;
}

void DataViewInternalsPrivate::setiCellAlignment(std::int64_t row, OwnerColumn column, std::int64_t alignment) {
    DataSource& store = MutableStore();
    if (column.value < 0) return;
    store.setCellAlignment(row, mapColumn(column).value, alignment);
    q->InvalidateAllCells();
}

// Background: the cell's, the column's BGColor, the row's stripe colour.
fw::Color DataViewInternalsPrivate::iCellBackgroundColor(std::int64_t row, OwnerColumn column) {
    const fw::Color color = CellOwnBackground(Store(), row, mapColumn(column));
    return color == fw::Color::NoColor() ? RowBGColor(row) : color;
}

void DataViewInternalsPrivate::setiCellBackgroundColor(std::int64_t row, OwnerColumn column, fw::Color color) {
    MutableStore().setCellBackgroundColor(row, mapColumn(column).value, color);
    q->iInvalidateCell(row, column);
}

bool DataViewInternalsPrivate::CellBoldAt(std::int64_t row, DisplayColumn column) const {
    const std::optional<fw::Variant> entry = CellFormatEntry(row, column, "Bold");
    return entry && entry->AsBoolean();
}

bool DataViewInternals::iCellBold(std::int64_t row, OwnerColumn column) const {
    return d_->CellBoldAt(row, d_->mapColumn(column));
}

void DataViewInternals::setiCellBold(std::int64_t row, OwnerColumn column, bool bold) {
    MutableStore().setCellBold(row, d_->mapColumn(column).value, bold);
}

bool DataViewInternalsPrivate::CellItalicAt(std::int64_t row, DisplayColumn column) const {
    const std::optional<fw::Variant> entry = CellFormatEntry(row, column, "Italic");
    return entry && entry->AsBoolean();
}

bool DataViewInternalsPrivate::iCellItalic(std::int64_t row, OwnerColumn column) const {
    return CellItalicAt(row, mapColumn(column));
}

void DataViewInternalsPrivate::setiCellItalic(std::int64_t row, OwnerColumn column, bool italic) {
    MutableStore().setCellItalic(row, mapColumn(column).value, italic);
}

std::string DataViewInternalsPrivate::CellFontAt(std::int64_t row, DisplayColumn column) const {
    const std::optional<fw::Variant> entry = CellFormatEntry(row, column, "Font");
    std::string font = entry ? entry->ToString() : std::string();
    return font.empty() ? q->iTextFont() : font;
}

// The cell's font, else the control's iTextFont (the column's is not read).
std::string DataViewInternals::iCellFont(std::int64_t row, OwnerColumn column) const {
    return d_->CellFontAt(row, d_->mapColumn(column));
}

void DataViewInternalsPrivate::setiCellFont(std::int64_t row, OwnerColumn column, const std::string& font) {
    MutableStore().setCellFont(row, mapColumn(column).value, font);
}

// Text colour: the cell's, the column's, the control's iTextColor, then 0.
fw::Color DataViewInternals::iCellTextColor(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn m = d_->mapColumn(column);
    fw::Color color = Store().CellTextColor(row, m.value);
    if (color == fw::Color::NoColor()) color = d_->ColumnRecordForReading(m)->TextColor;
    if (color == fw::Color::NoColor()) color = iTextColor();
    if (color == fw::Color::NoColor()) color = fw::Color::FromPacked(0);
    return color;
}

void DataViewInternalsPrivate::setiCellTextColor(std::int64_t row, OwnerColumn column, fw::Color color) {
    MutableStore().setCellTextColor(row, mapColumn(column).value, color);
}

// ---- borders ----

#define MARQUELL_BORDER_ACCESSORS(Side)                                                                               \
    std::int64_t DataViewInternalsPrivate::iCellBorder##Side(std::int64_t row, OwnerColumn column) const {            \
        return Store().CellBorder##Side(row, mapColumn(column).value);                                                \
    }                                                                                                                 \
    void DataViewInternalsPrivate::setiCellBorder##Side(std::int64_t row, OwnerColumn column, std::int64_t style) {   \
        MutableStore().setCellBorder##Side(row, mapColumn(column).value, style);                                      \
        q->iInvalidateCell(row, column);                                                                              \
    }                                                                                                                 \
    fw::Color DataViewInternalsPrivate::iCellBorderColor##Side(std::int64_t row, OwnerColumn column) const {          \
        return Store().CellBorderColor##Side(row, mapColumn(column).value, fw::Color::FromPacked(0));                 \
    }                                                                                                                 \
    void DataViewInternalsPrivate::setiCellBorderColor##Side(std::int64_t row, OwnerColumn column, fw::Color color) { \
        MutableStore().setCellBorderColor##Side(row, mapColumn(column).value, color);                                 \
        q->iInvalidateCell(row, column);                                                                              \
    }

MARQUELL_BORDER_ACCESSORS(Bottom)
MARQUELL_BORDER_ACCESSORS(Left)
MARQUELL_BORDER_ACCESSORS(Right)
MARQUELL_BORDER_ACCESSORS(Top)

#undef MARQUELL_BORDER_ACCESSORS

// ---- container, cue text, format string, help tag ----

// Row checked. The cell's container, else the column's template; nil
// gives the cell back to its column's template.
DataViewInternals::ContainerRef DataViewInternalsPrivate::iCellContainer(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn m = mapColumn(column);
    const DataSource& store = Store();
    if (RowPastEnd(store, row)) return nullptr;
    if (ContainerRef own = store.CellContainer(row, m.value)) return own;
    return ColumnRecordForReading(m)->CellContainer;
}

void DataViewInternalsPrivate::setiCellContainer(std::int64_t row, OwnerColumn column, const ContainerRef& container) {
    // The cell keeps the container it is given (nil gives it back to its
    // column's template). The caller's container is never closed here: the
    // caller may still hold and use it.
    if (StoreCellAttribute(MutableStore(), row, mapColumn(column).value, container, &DataSource::CellContainer,
                           &DataSource::setCellContainer, {.rowsPastTheLastLeft = true}))
        q->iInvalidateRow(row);
}

// Row checked. The cell's cue text, else the column's CueText.
std::string DataViewInternals::iCellCueText(std::int64_t row, OwnerColumn column) const {
    return CellCueTextAt(Store(), row, d_->mapColumn(column));
}

void DataViewInternalsPrivate::setiCellCueText(std::int64_t row, OwnerColumn column, const std::string& text) {
    if (StoreCellAttribute(MutableStore(), row, mapColumn(column).value, text, &DataSource::CellCueText,
                           &DataSource::setCellCueText, {.rowsPastTheLastLeft = true}))
        q->iInvalidateRow(row);
}

// Row checked. The cell's format string, else the column's.
std::string DataViewInternalsPrivate::iCellFormatString(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn m = mapColumn(column);
    const DataSource& store = Store();
    if (RowPastEnd(store, row)) return std::string();
    return store.CellFormatString(row, m.value);
}

void DataViewInternalsPrivate::setiCellFormatString(std::int64_t row, OwnerColumn column, const std::string& format) {
    if (StoreCellAttribute(MutableStore(), row, mapColumn(column).value, format, &DataSource::CellFormatString,
                           &DataSource::setCellFormatString, {.rowsPastTheLastLeft = true}))
        q->Invalidate();
}

// Row checked; "" also for a column past the last.
std::string DataViewInternals::iCellHelpTag(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn m = d_->mapColumn(column);
    const DataSource& store = Store();
    if (RowPastEnd(store, row) || m.value > store.ColumnCount() - 1) return std::string();
    return store.CellHelpTag(row, m.value);
}

void DataViewInternals::setiCellHelpTag(std::int64_t row, OwnerColumn column, const std::string& text) {
    StoreCellAttribute(MutableStore(), row, d_->mapColumn(column).value, text, &DataSource::CellHelpTag,
                       &DataSource::setCellHelpTag, {.rowsPastTheLastLeft = true});
}

// ---- option list, picture, tag ----

// Row checked. The cell's own list; else a fresh clone of the column's
// list selecting the cell's value; else, when the column's Tag holds a
// list, a clone of it made the cell's own. The setter keeps a clone;
// a null list raises fw::NilObjectException.
OptionListRef DataViewInternals::iCellOptionList(std::int64_t row, OwnerColumn column) {
    const DisplayColumn m = d_->mapColumn(column);
    DataSource& store = MutableStore();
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

void DataViewInternalsPrivate::StoreCellOptionList(std::int64_t row, DisplayColumn column, const OptionListRef& list) {
    DataSource& store = q->MutableStore();
    if (RowPastEnd(store, row)) return;
    if (!list) throw fw::NilObjectException("The option list is nil.");
    store.setCellOptionList(row, column.value, list->Clone());
    q->Invalidate();
}

void DataViewInternals::setiCellOptionList(std::int64_t row, OwnerColumn column, const OptionListRef& list) {
    d_->StoreCellOptionList(row, d_->mapColumn(column), list);
}

// Row checked. Setting the very picture already stored does nothing.
fw::ObjectRef DataViewInternals::iCellPicture(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn m = d_->mapColumn(column);
    const DataSource& store = Store();
    if (RowPastEnd(store, row)) return nullptr;
    return store.CellPicture(row, m.value);
}

void DataViewInternalsPrivate::setiCellPicture(std::int64_t row, OwnerColumn column, const fw::ObjectRef& picture) {
    if (StoreCellAttribute(MutableStore(), row, mapColumn(column).value, picture, &DataSource::CellPicture,
                           &DataSource::setCellPicture, {.rowsPastTheLastLeft = true, .sameValueLeft = true}))
        q->iInvalidateCell(row, column);
}

// Row checked.
fw::Variant DataViewInternals::iCellTag(std::int64_t row, OwnerColumn column) const {
    const DisplayColumn m = d_->mapColumn(column);
    const DataSource& store = Store();
    if (RowPastEnd(store, row)) return fw::Variant();
    return store.CellTag(row, m.value);
}

void DataViewInternalsPrivate::setiCellTag(std::int64_t row, OwnerColumn column, const fw::Variant& tag) {
    if (StoreCellAttribute(MutableStore(), row, mapColumn(column).value, tag, &DataSource::CellTag,
                           &DataSource::setCellTag, {.rowsPastTheLastLeft = true}))
        q->Invalidate();
}

// ---- row stripes ----

// Row stripes (the painting reads them too): whether the row takes the
// first stripe colour, and the row's colour. Without alternating colours
// every row takes colour A; the rows of a list without hidden rows and
// group rows alternate by parity; otherwise hidden rows share the next
// shown row's stripe and a group row restarts the alternation
// (RowBGSequence, filled forward on demand to the row asked for).
bool DataViewInternalsPrivate::RowBGIsOdd(std::int64_t row) {
    if (!properties_.Settings().miUsesAlternatingRowColors || !iDataSource || row < 0) return true;
    const DataSource& store = *iDataSource;
    if (!store.hasHiddenRows() && !store.iHierarchical) return row % 2 == 0;

    std::vector<bool>& sequence = rows_.StripeSequence();
    const std::int64_t known = static_cast<std::int64_t>(sequence.size());
    if (row < known) return !sequence[static_cast<std::size_t>(row)];

    const std::int64_t count = store.Count();
    if (row > count - 1) {
        // The stripes continue below the last row.
        const bool last = count == 0 ? true : RowBGIsOdd(count - 1);
        return (row - count) % 2 == 0 ? !last : last;
    }
    // Without hidden rows and group rows the sequence is the rows' parity:
    // a long list of folders paints without filling it.
    if (!store.hasHiddenRows() && !store.hasGroups()) return row % 2 == 0;

    // Extends the sequence from its last entry to the row asked for: the
    // painting asks for the rows it draws, so a long list costs the rows
    // down to the lowest one drawn, not every row.
    const std::int64_t start = std::max<std::int64_t>(0, known - 1);
    sequence.resize(static_cast<std::size_t>(row + 1), false);
    bool running = sequence[static_cast<std::size_t>(start)];
    for (std::int64_t i = start; i <= row; ++i) {
        if (q->iRowIsGroup(i)) {
            running = true;
            continue;
        }
        sequence[static_cast<std::size_t>(i)] = running;
        if (!store.RowHidden(i)) running = !running;
    }
    return !sequence[static_cast<std::size_t>(row)];
}

fw::Color DataViewInternalsPrivate::RowBGColor(std::int64_t row) {
    return RowBGIsOdd(row) ? q->iListBackgroundColorA() : properties_.ListBackgroundColorB();
}

}  // namespace ZarvoDataView::Internal
