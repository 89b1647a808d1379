// Configuration properties, sort state and heading press of the grid view.
//
// Refresh actions of the setters: a new heading cache (RenewHeadingCache);
// dropping every row picture (InvalidateAllCells); re-rendering (iRerender:
// both); a repaint from the caches (the canvas's Invalidate). Only iHasHeading
// and iHeadingHeight compare with the stored value first.
//
// Lengths are stored as given, but what the layout and painting read is kept
// sane: the heading height, header offset and cell padding are read as 0 when
// negative (-1 as heading height is the standard 20), and a text size that is
// not a positive finite number reads as the system size.

#include <QCoreApplication>

#include <cmath>
#include <limits>
#include <utility>

#include "grid/view/DataViewInternalsPrivate.h"

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/HeadingStrip.h"
#include "platform/core/Errors.h"
#include "platform/draw/SystemColors.h"
#include "support/CellEdit.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

namespace {

constexpr std::int64_t kStandardHeadingHeight = 20;

bool UsableSize(double size) { return std::isfinite(size) && size > 0; }

std::int64_t NotNegative(std::int64_t value) { return value < 0 ? 0 : value; }

// A themed colour: while the theme is in use, the system's colour under
// `key` (or `fallback` when the system has none); otherwise the view's own.
fw::Color ThemedOr(bool themed, const std::unordered_map<std::string, fw::Color>& colors, const char* key,
                   std::uint32_t fallback, fw::Color own) {
    if (!themed) return own;
    const auto it = colors.find(key);
    return it != colors.end() ? it->second : fw::Color::FromPacked(fallback);
}

// What a property's setter refreshes after storing the value: the cells'
// pictures, everything (iRerender), or a repaint from the caches.
enum class Then { Cells, Rerender, Repaint };

template <typename T, typename V>
void SetThen(DataViewInternals& view, T& field, V&& value, Then then) {
    field = std::forward<V>(value);
    switch (then) {
    case Then::Cells: view.InvalidateAllCells(); break;
    case Then::Rerender: view.iRerender(); break;
    case Then::Repaint: view.Invalidate(); break;
    }
}

}  // namespace

// ---- cells: padding, text ----

// Each setting is a getter and a setter; the getters give the value in
// effect (system values while the system switches are on, defaults for
// empty or 0 fields) and are what the painting and layout read. Values
// are stored as given; the getters keep lengths that must not be
// negative (heading height, header offset, cell padding) at 0 or more
// and a text size that is not a positive finite number at the system
// size.
std::int64_t DataViewInternals::iCellPadding() const { return NotNegative(d_->settings.miCellPadding); }

void DataViewInternals::setiCellPadding(std::int64_t padding) {
    d_->settings.miCellPadding = padding;
    RenewHeadingCache();
    InvalidateAllCells();
}

bool DataViewInternals::iAutomaticCheckBoxes() const { return Store().AutomaticCheckboxes; }
void DataViewInternals::setiAutomaticCheckBoxes(bool on) { MutableStore().AutomaticCheckboxes = on; }

std::string DataViewInternals::iTextFont() const { return d_->settings.mTextFont.empty() ? "System" : d_->settings.mTextFont; }

void DataViewInternals::setiTextFont(const std::string& font) { SetThen(*this, d_->settings.mTextFont, font, Then::Cells); }

void DataViewInternals::setiTextBold(bool on) { SetThen(*this, d_->settings.mTextBold, on, Then::Cells); }

void DataViewInternals::setiTextItalic(bool on) { SetThen(*this, d_->settings.mTextItalic, on, Then::Cells); }

fw::Color DataViewInternals::iTextColor() const {
    return ThemedOr(d_->settings.mUsesSystemColors, d_->SystemColorsDict, "TextColor", 0x000000, d_->settings.miTextColor);
}

void DataViewInternals::setiTextColor(fw::Color color) { SetThen(*this, d_->settings.miTextColor, color, Then::Cells); }

double DataViewInternals::iTextSize() const {
    return UsableSize(d_->settings.mTextSize) ? d_->settings.mTextSize : fw::SystemFonts::SystemFontSize();
}

// Also sets the cell editor's text size once the view has its editor.
void DataViewInternals::setiTextSize(double size) {
    d_->settings.mTextSize = size;
    iRerender();
    if (d_->Edit) {
        // The editor's field takes a single-precision size: only a size it
        // can hold passes on, anything else as 0 (the system size).
        const bool fits = std::isfinite(size) && std::fabs(size) <= std::numeric_limits<float>::max();
        const float single = fits ? static_cast<float>(size) : 0.0f;
        if (auto editor = d_->Edit->Editor()) editor->setTextSize(static_cast<double>(single));
    }
}

void DataViewInternals::setiTextWrapMode(std::int64_t mode) { SetThen(*this, d_->settings.miTextWrapMode, mode, Then::Cells); }

void DataViewInternals::setiVerticalAlignment(std::int64_t alignment) {
    SetThen(*this, d_->settings.mVerticalAlignment, alignment, Then::Cells);
}

void DataViewInternals::setiUsesAlternatingRowColors(bool on) { d_->settings.miUsesAlternatingRowColors = on; }

void DataViewInternals::setiPaintEmptyRows(bool on) { SetThen(*this, d_->settings.mPaintEmptyRows, on, Then::Repaint); }

// ---- list colours ----

fw::Color DataViewInternals::iListBackgroundColorA() const {
    return d_->settings.mUsesSystemColors ? d_->settings.miListBackgroundColorASYS : d_->settings.miListBackgroundColorA;
}

void DataViewInternals::setiListBackgroundColorA(fw::Color color) {
    SetThen(*this, d_->settings.miListBackgroundColorA, color, Then::Rerender);
}

fw::Color DataViewInternals::iListBackgroundColorB() const {
    return d_->settings.mUsesSystemColors ? d_->settings.miListBackgroundColorBSYS : d_->settings.miListBackgroundColorB;
}

void DataViewInternals::setiListBackgroundColorB(fw::Color color) {
    SetThen(*this, d_->settings.miListBackgroundColorB, color, Then::Rerender);
}

fw::Color DataViewInternals::iListDisabledHighlightColor() const {
    return ThemedOr(d_->settings.mUsesSystemColors, d_->SystemColorsDict, "ListDisabledHighlightColor", 0x999999,
                    d_->settings.miListDisabledHighlightColor);
}

void DataViewInternals::setiListDisabledHighlightColor(fw::Color color) {
    SetThen(*this, d_->settings.miListDisabledHighlightColor, color, Then::Rerender);
}

fw::Color DataViewInternals::iListDisabledTextColor() const {
    return ThemedOr(d_->settings.mUsesSystemColors, d_->SystemColorsDict, "ListDisabledTextColor", 0x333333, d_->settings.miListDisabledTextColor);
}

void DataViewInternals::setiListDisabledTextColor(fw::Color color) {
    SetThen(*this, d_->settings.miListDisabledTextColor, color, Then::Rerender);
}

fw::Color DataViewInternals::iListHighlightColor() const {
    return ThemedOr(d_->settings.mUsesSystemColors, d_->SystemColorsDict, "ListHighlightColor", 0x0000FF, d_->settings.miListHighlightColor);
}

void DataViewInternals::setiListHighlightColor(fw::Color color) {
    SetThen(*this, d_->settings.miListHighlightColor, color, Then::Rerender);
}

fw::Color DataViewInternals::iListHighlightedTextColor() const {
    return ThemedOr(d_->settings.mUsesSystemColors, d_->SystemColorsDict, "ListHighlightedTextColor", 0xFFFFFF,
                    d_->settings.miListHighlightedTextColor);
}

void DataViewInternals::setiListHighlightedTextColor(fw::Color color) {
    SetThen(*this, d_->settings.miListHighlightedTextColor, color, Then::Rerender);
}

// ---- grid lines ----

void DataViewInternals::setiGridLinesHorizontal(std::int64_t style) {
    SetThen(*this, d_->settings.miGridLinesHorizontal, style, Then::Repaint);
}

void DataViewInternals::setiGridLinesHorizontalColor(fw::Color color) {
    SetThen(*this, d_->settings.miGridLinesHorizontalColor, color, Then::Repaint);
}

void DataViewInternals::setiGridLinesVertical(std::int64_t style) {
    SetThen(*this, d_->settings.miGridLinesVertical, style, Then::Repaint);
}

void DataViewInternals::setiGridLinesVerticalColor(fw::Color color) {
    SetThen(*this, d_->settings.miGridLinesVerticalColor, color, Then::Repaint);
}

// ---- group rows ----

// The stored text, else the translated "Hide" / "Show" (context DataView).
std::string DataViewInternals::iGroupHideText() const {
    if (!d_->settings.miGroupHideText.empty()) return d_->settings.miGroupHideText;
    return QCoreApplication::translate("DataView", "Hide").toStdString();
}

void DataViewInternals::setiGroupHideText(const std::string& text) { d_->settings.miGroupHideText = text; }

std::string DataViewInternals::iGroupShowText() const {
    if (!d_->settings.miGroupShowText.empty()) return d_->settings.miGroupShowText;
    return QCoreApplication::translate("DataView", "Show").toStdString();
}

void DataViewInternals::setiGroupShowText(const std::string& text) { d_->settings.miGroupShowText = text; }

// ---- heading ----

void DataViewInternals::setiColorIzedHeader(bool on) {
    RenewHeadingCache();
    d_->settings.mColorIzedHeader = on;
    Invalidate();
}

void DataViewInternals::setiFlatHeader(bool on) { SetThen(*this, d_->settings.miFlatHeader, on, Then::Rerender); }

void DataViewInternals::setiHasHeading(bool on) {
    if (on == d_->settings.miHasHeading) return;
    d_->settings.miHasHeading = on;
    d_->ScrollerBounds = d_->Calculate_ScrollerBounds();
    RenewHeadingCache();
    AdjustScrollingLayerSize();
    iRerender();
}

std::int64_t DataViewInternals::iHeaderOffset() const { return NotNegative(d_->settings.miHeaderOffset); }

void DataViewInternals::setiHeaderOffset(std::int64_t offset) {
    d_->settings.miHeaderOffset = offset;
    AdjustScrollingLayerSize();
    Invalidate();
}

std::int64_t DataViewInternals::iHeadingHeight() const {
    if (!d_->settings.miHasHeading) return 0;
    if (d_->settings.miHeadingHeight == -1) return kStandardHeadingHeight;
    return NotNegative(d_->settings.miHeadingHeight);
}

void DataViewInternals::setiHeadingHeight(std::int64_t height) {
    if (height == d_->settings.miHeadingHeight) return;
    d_->settings.miHeadingHeight = height;
    d_->ScrollerBounds = d_->Calculate_ScrollerBounds();
    AdjustNSScrollers();
    AdjustScrollingLayerSize();
    iRerender();
    RenewHeadingCache();
    fw::Canvas::Invalidate(true);
}

fw::Color DataViewInternals::iHeadingBGColor() const {
    return ThemedOr(d_->settings.mUsesSystemHeaders, d_->SystemColorsDict, "HeadingBGColor", 0xFFFFFFFF, d_->settings.miHeadingBGColor);
}

void DataViewInternals::setiHeadingBGColor(fw::Color color) {
    SetThen(*this, d_->settings.miHeadingBGColor, color, Then::Rerender);
}

fw::Color DataViewInternals::iHeadingDisabledTextColor() const {
    return ThemedOr(d_->settings.mUsesSystemHeaders, d_->SystemColorsDict, "HeadingTextColor", 0x000000, d_->settings.miHeadingDisabledTextColor);
}

void DataViewInternals::setiHeadingDisabledTextColor(fw::Color color) { d_->settings.miHeadingDisabledTextColor = color; }

fw::Color DataViewInternals::iHeadingSelectedBGColor() const {
    return ThemedOr(d_->settings.mUsesSystemHeaders, d_->SystemColorsDict, "HeadingSelectedBGColor", 0x000000,
                    d_->settings.miHeadingSelectedBGColor);
}

void DataViewInternals::setiHeadingSelectedBGColor(fw::Color color) { d_->settings.miHeadingSelectedBGColor = color; }

fw::Color DataViewInternals::iHeadingSelectedTextColor() const {
    return ThemedOr(d_->settings.mUsesSystemHeaders, d_->SystemColorsDict, "HeadingSelectedTextColor", 0x000000,
                    d_->settings.miHeadingSelectedTextColor);
}

void DataViewInternals::setiHeadingSelectedTextColor(fw::Color color) { d_->settings.miHeadingSelectedTextColor = color; }

fw::Color DataViewInternals::iHeadingTextColor() const {
    return ThemedOr(d_->settings.mUsesSystemHeaders, d_->SystemColorsDict, "HeadingTextColor", 0x000000, d_->settings.miHeadingTextColor);
}

void DataViewInternals::setiHeadingTextColor(fw::Color color) {
    SetThen(*this, d_->settings.miHeadingTextColor, color, Then::Rerender);
}

std::string DataViewInternals::iHeadingFont() const { return d_->settings.mHeadingFont.empty() ? "System" : d_->settings.mHeadingFont; }

void DataViewInternals::setiHeadingFont(const std::string& font) {
    SetThen(*this, d_->settings.mHeadingFont, font, Then::Rerender);
}

std::int64_t DataViewInternals::iHeadingTextSize() const {
    if (UsableSize(d_->settings.mHeadingTextSize)) return ZarvoGeometry::TruncToInteger(d_->settings.mHeadingTextSize);
    return ZarvoGeometry::TruncToInteger(fw::SystemFonts::SystemFontSize());
}

void DataViewInternals::setiHeadingTextSize(std::int64_t size) {
    d_->settings.mHeadingTextSize = static_cast<double>(size);
    iRerender();
}

// ---- delays and the initial value ----

void DataViewInternals::iDragDelay(double seconds) {
    d_->settings.mDragDelay = seconds;
    d_->HoldingTimer->setPeriod(1000 * seconds);
}

void DataViewInternals::iEditDelay(double seconds) {
    d_->settings.mEditDelay = seconds;
    d_->HoveringTimer->setPeriod(1000 * seconds);
}

// ---- sort state and heading press ----

std::int64_t DataViewInternals::iColumnSortDirection(OwnerColumn column) const {
    return d_->ColumnRecordForReading(mapColumn(column))->SortDirection;
}

void DataViewInternals::setiColumnSortDirection(OwnerColumn column, std::int64_t direction) {
    DataSource& store = MutableStore();
    if (column.value == -1) {
        for (const ListColumnRef& record : store.Columns()) record->SortDirection = direction;
        return;
    }
    if (const ListColumnRef record = ColumnRecordAt(mapColumn(column))) record->SortDirection = direction;
}

// The sort column as the owner numbers it; -1 none. The setter neither
// sorts nor repaints.
std::int64_t DataViewInternals::iSortColumn() const {
    if (d_->heading_->SortIndicator() == -1) return -1;
    return mapColumnGet(DisplayColumn(d_->heading_->SortIndicator())).value;
}

void DataViewInternals::setiSortColumn(OwnerColumn column) { d_->heading_->SetSortIndicator(mapColumn(column).value); }

// The sort direction, kept by the heading strip's sort column (HeadingStrip.h).
bool DataViewInternals::mSortDesending() const { return d_->heading_->SortDescending(); }

void DataViewInternals::setmSortDesending(bool descending) { d_->heading_->setSortDescending(descending); }

// Sorts the rows by the sort column in its direction through the store,
// then lays the rows out again and repaints (the sort of iSort and
// iPressHeader; the owner's comparison belongs to the rows area's
// doSort, which takes this place once both are together).
void DataViewInternalsPrivate::SortRowsNow() {
    q->doSort();
    const DataSource& store = q->Store();
    auto& sorted = sortedRows_;
    sorted.column = heading_->SortIndicator();
    sorted.descending = heading_->SortDescending();
    sorted.ids.resize(static_cast<std::size_t>(store.Count()));
    for (std::int64_t row = 0; row < store.Count(); ++row) sorted.ids[static_cast<std::size_t>(row)] = store.Rows(row);
    sorted.valid = true;
    q->Invalidate();
}

// Sorts now by the sort column.
void DataViewInternals::iSort() { d_->SortRowsNow(); }

// A press on the column's heading from code: HeaderPressed first; a
// sortable column becomes the sort column and the rows are sorted in
// its direction.
void DataViewInternals::iPressHeader(OwnerColumn column) {
    const DisplayColumn m = mapColumn(column);
    if (ZarvoRaise(HeaderPressed, false, m.value)) return;
    if (d_->ColumnRecordForReading(m)->SortDirection == 0) return;
    d_->heading_->SetSortIndicator(m.value);
    d_->SortRowsNow();
    RenewHeadingCache();
    Invalidate();
}

bool DataViewInternals::iColorIzedHeader() const { return d_->settings.mColorIzedHeader; }
double DataViewInternals::iDragDelay() const { return d_->settings.mDragDelay; }
bool DataViewInternals::iFlatHeader() const { return d_->settings.miFlatHeader; }
std::int64_t DataViewInternals::iGridLinesHorizontal() const { return d_->settings.miGridLinesHorizontal; }
fw::Color DataViewInternals::iGridLinesHorizontalColor() const { return d_->settings.miGridLinesHorizontalColor; }
std::int64_t DataViewInternals::iGridLinesVertical() const { return d_->settings.miGridLinesVertical; }
fw::Color DataViewInternals::iGridLinesVerticalColor() const { return d_->settings.miGridLinesVerticalColor; }
bool DataViewInternals::iHasHeading() const { return d_->settings.miHasHeading; }
bool DataViewInternals::iPaintEmptyRows() const { return d_->settings.mPaintEmptyRows; }
bool DataViewInternals::iTextBold() const { return d_->settings.mTextBold; }
bool DataViewInternals::iTextItalic() const { return d_->settings.mTextItalic; }
std::int64_t DataViewInternals::iTextWrapMode() const { return d_->settings.miTextWrapMode; }
bool DataViewInternals::iUsesAlternatingRowColors() const { return d_->settings.miUsesAlternatingRowColors; }
std::int64_t DataViewInternals::iVerticalAlignment() const { return d_->settings.mVerticalAlignment; }
const std::string& DataViewInternals::mInitialValue() const { return d_->settings.mmInitialValue; }

}  // namespace ZarvoDataView::Internal
