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
void SetThen(DataViewInternalsPrivate& d, T& field, V&& value, Then then) {
    field = std::forward<V>(value);
    switch (then) {
    case Then::Cells: d.q->InvalidateAllCells(); break;
    case Then::Rerender: d.iRerender(); break;
    case Then::Repaint: d.q->Invalidate(); break;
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
    d_->heading_->RenewCache();
    InvalidateAllCells();
}

bool DataViewInternalsPrivate::iAutomaticCheckBoxes() const { return Store().AutomaticCheckboxes; }
void DataViewInternals::setiAutomaticCheckBoxes(bool on) { MutableStore().AutomaticCheckboxes = on; }

std::string DataViewInternals::iTextFont() const { return d_->settings.mTextFont.empty() ? "System" : d_->settings.mTextFont; }

void DataViewInternals::setiTextFont(const std::string& font) { SetThen(*d_, d_->settings.mTextFont, font, Then::Cells); }

void DataViewInternalsPrivate::setiTextBold(bool on) { SetThen(*this, settings.mTextBold, on, Then::Cells); }

void DataViewInternalsPrivate::setiTextItalic(bool on) { SetThen(*this, settings.mTextItalic, on, Then::Cells); }

fw::Color DataViewInternals::iTextColor() const {
    return ThemedOr(d_->settings.mUsesSystemColors, d_->SystemColorsDict, "TextColor", 0x000000, d_->settings.miTextColor);
}

void DataViewInternals::setiTextColor(fw::Color color) { SetThen(*d_, d_->settings.miTextColor, color, Then::Cells); }

double DataViewInternals::iTextSize() const {
    return UsableSize(d_->settings.mTextSize) ? d_->settings.mTextSize : fw::SystemFonts::SystemFontSize();
}

// Also sets the cell editor's text size once the view has its editor.
void DataViewInternals::setiTextSize(double size) {
    d_->settings.mTextSize = size;
    d_->iRerender();
    if (d_->Edit) {
        // The editor's field takes a single-precision size: only a size it
        // can hold passes on, anything else as 0 (the system size).
        const bool fits = std::isfinite(size) && std::fabs(size) <= std::numeric_limits<float>::max();
        const float single = fits ? static_cast<float>(size) : 0.0f;
        if (auto editor = d_->Edit->Editor()) editor->setTextSize(static_cast<double>(single));
    }
}

void DataViewInternals::setiTextWrapMode(std::int64_t mode) { SetThen(*d_, d_->settings.miTextWrapMode, mode, Then::Cells); }

void DataViewInternalsPrivate::setiVerticalAlignment(std::int64_t alignment) {
    SetThen(*this, settings.mVerticalAlignment, alignment, Then::Cells);
}

void DataViewInternals::setiUsesAlternatingRowColors(bool on) { d_->settings.miUsesAlternatingRowColors = on; }

void DataViewInternalsPrivate::setiPaintEmptyRows(bool on) { SetThen(*this, settings.mPaintEmptyRows, on, Then::Repaint); }

// ---- list colours ----

fw::Color DataViewInternals::iListBackgroundColorA() const {
    return d_->settings.mUsesSystemColors ? d_->settings.miListBackgroundColorASYS : d_->settings.miListBackgroundColorA;
}

void DataViewInternalsPrivate::setiListBackgroundColorA(fw::Color color) {
    SetThen(*this, settings.miListBackgroundColorA, color, Then::Rerender);
}

fw::Color DataViewInternalsPrivate::iListBackgroundColorB() const {
    return settings.mUsesSystemColors ? settings.miListBackgroundColorBSYS : settings.miListBackgroundColorB;
}

void DataViewInternalsPrivate::setiListBackgroundColorB(fw::Color color) {
    SetThen(*this, settings.miListBackgroundColorB, color, Then::Rerender);
}

fw::Color DataViewInternals::iListDisabledHighlightColor() const {
    return ThemedOr(d_->settings.mUsesSystemColors, d_->SystemColorsDict, "ListDisabledHighlightColor", 0x999999,
                    d_->settings.miListDisabledHighlightColor);
}

void DataViewInternalsPrivate::setiListDisabledHighlightColor(fw::Color color) {
    SetThen(*this, settings.miListDisabledHighlightColor, color, Then::Rerender);
}

fw::Color DataViewInternals::iListDisabledTextColor() const {
    return ThemedOr(d_->settings.mUsesSystemColors, d_->SystemColorsDict, "ListDisabledTextColor", 0x333333, d_->settings.miListDisabledTextColor);
}

void DataViewInternalsPrivate::setiListDisabledTextColor(fw::Color color) {
    SetThen(*this, settings.miListDisabledTextColor, color, Then::Rerender);
}

fw::Color DataViewInternals::iListHighlightColor() const {
    return ThemedOr(d_->settings.mUsesSystemColors, d_->SystemColorsDict, "ListHighlightColor", 0x0000FF, d_->settings.miListHighlightColor);
}

void DataViewInternals::setiListHighlightColor(fw::Color color) {
    SetThen(*d_, d_->settings.miListHighlightColor, color, Then::Rerender);
}

fw::Color DataViewInternals::iListHighlightedTextColor() const {
    return ThemedOr(d_->settings.mUsesSystemColors, d_->SystemColorsDict, "ListHighlightedTextColor", 0xFFFFFF,
                    d_->settings.miListHighlightedTextColor);
}

void DataViewInternalsPrivate::setiListHighlightedTextColor(fw::Color color) {
    SetThen(*this, settings.miListHighlightedTextColor, color, Then::Rerender);
}

// ---- grid lines ----

void DataViewInternals::setiGridLinesHorizontal(std::int64_t style) {
    SetThen(*d_, d_->settings.miGridLinesHorizontal, style, Then::Repaint);
}

void DataViewInternalsPrivate::setiGridLinesHorizontalColor(fw::Color color) {
    SetThen(*this, settings.miGridLinesHorizontalColor, color, Then::Repaint);
}

void DataViewInternals::setiGridLinesVertical(std::int64_t style) {
    SetThen(*d_, d_->settings.miGridLinesVertical, style, Then::Repaint);
}

void DataViewInternalsPrivate::setiGridLinesVerticalColor(fw::Color color) {
    SetThen(*this, settings.miGridLinesVerticalColor, color, Then::Repaint);
}

// ---- group rows ----

// The stored text, else the translated "Hide" / "Show" (context DataView).
std::string DataViewInternals::iGroupHideText() const {
    if (!d_->settings.miGroupHideText.empty()) return d_->settings.miGroupHideText;
    return QCoreApplication::translate("DataView", "Hide").toStdString();
}

void DataViewInternals::setiGroupHideText(const std::string& text) { d_->settings.miGroupHideText = text; }

std::string DataViewInternalsPrivate::iGroupShowText() const {
    if (!settings.miGroupShowText.empty()) return settings.miGroupShowText;
    return QCoreApplication::translate("DataView", "Show").toStdString();
}

void DataViewInternalsPrivate::setiGroupShowText(const std::string& text) { settings.miGroupShowText = text; }

// ---- heading ----

void DataViewInternalsPrivate::setiColorIzedHeader(bool on) {
    heading_->RenewCache();
    settings.mColorIzedHeader = on;
    q->Invalidate();
}

void DataViewInternalsPrivate::setiFlatHeader(bool on) { SetThen(*this, settings.miFlatHeader, on, Then::Rerender); }

void DataViewInternals::setiHasHeading(bool on) {
    if (on == d_->settings.miHasHeading) return;
    d_->settings.miHasHeading = on;
    d_->ScrollerBounds = d_->Calculate_ScrollerBounds();
    d_->heading_->RenewCache();
    d_->AdjustScrollingLayerSize();
    d_->iRerender();
}

std::int64_t DataViewInternalsPrivate::iHeaderOffset() const { return NotNegative(settings.miHeaderOffset); }

void DataViewInternals::setiHeaderOffset(std::int64_t offset) {
    d_->settings.miHeaderOffset = offset;
    d_->AdjustScrollingLayerSize();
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
    d_->AdjustScrollingLayerSize();
    d_->iRerender();
    d_->heading_->RenewCache();
    fw::Canvas::Invalidate(true);
}

fw::Color DataViewInternalsPrivate::iHeadingBGColor() const {
    return ThemedOr(settings.mUsesSystemHeaders, SystemColorsDict, "HeadingBGColor", 0xFFFFFFFF, settings.miHeadingBGColor);
}

void DataViewInternalsPrivate::setiHeadingBGColor(fw::Color color) {
    SetThen(*this, settings.miHeadingBGColor, color, Then::Rerender);
}

fw::Color DataViewInternalsPrivate::iHeadingDisabledTextColor() const {
    return ThemedOr(settings.mUsesSystemHeaders, SystemColorsDict, "HeadingTextColor", 0x000000, settings.miHeadingDisabledTextColor);
}

void DataViewInternalsPrivate::setiHeadingDisabledTextColor(fw::Color color) { settings.miHeadingDisabledTextColor = color; }

fw::Color DataViewInternalsPrivate::iHeadingSelectedBGColor() const {
    return ThemedOr(settings.mUsesSystemHeaders, SystemColorsDict, "HeadingSelectedBGColor", 0x000000,
                    settings.miHeadingSelectedBGColor);
}

void DataViewInternalsPrivate::setiHeadingSelectedBGColor(fw::Color color) { settings.miHeadingSelectedBGColor = color; }

fw::Color DataViewInternalsPrivate::iHeadingSelectedTextColor() const {
    return ThemedOr(settings.mUsesSystemHeaders, SystemColorsDict, "HeadingSelectedTextColor", 0x000000,
                    settings.miHeadingSelectedTextColor);
}

void DataViewInternalsPrivate::setiHeadingSelectedTextColor(fw::Color color) { settings.miHeadingSelectedTextColor = color; }

fw::Color DataViewInternalsPrivate::iHeadingTextColor() const {
    return ThemedOr(settings.mUsesSystemHeaders, SystemColorsDict, "HeadingTextColor", 0x000000, settings.miHeadingTextColor);
}

void DataViewInternalsPrivate::setiHeadingTextColor(fw::Color color) {
    SetThen(*this, settings.miHeadingTextColor, color, Then::Rerender);
}

std::string DataViewInternalsPrivate::iHeadingFont() const { return settings.mHeadingFont.empty() ? "System" : settings.mHeadingFont; }

void DataViewInternalsPrivate::setiHeadingFont(const std::string& font) {
    SetThen(*this, settings.mHeadingFont, font, Then::Rerender);
}

std::int64_t DataViewInternals::iHeadingTextSize() const {
    if (UsableSize(d_->settings.mHeadingTextSize)) return ZarvoGeometry::TruncToInteger(d_->settings.mHeadingTextSize);
    return ZarvoGeometry::TruncToInteger(fw::SystemFonts::SystemFontSize());
}

void DataViewInternals::setiHeadingTextSize(std::int64_t size) {
    d_->settings.mHeadingTextSize = static_cast<double>(size);
    d_->iRerender();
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
    return d_->ColumnRecordForReading(d_->mapColumn(column))->SortDirection;
}

void DataViewInternals::setiColumnSortDirection(OwnerColumn column, std::int64_t direction) {
    DataSource& store = MutableStore();
    if (column.value == -1) {
        for (const ListColumnRef& record : store.Columns()) record->SortDirection = direction;
        return;
    }
    if (const ListColumnRef record = d_->ColumnRecordAt(d_->mapColumn(column))) record->SortDirection = direction;
}

// The sort column as the owner numbers it; -1 none. The setter neither
// sorts nor repaints.
std::int64_t DataViewInternals::iSortColumn() const {
    if (d_->heading_->SortIndicator() == -1) return -1;
    return mapColumnGet(DisplayColumn(d_->heading_->SortIndicator())).value;
}

void DataViewInternals::setiSortColumn(OwnerColumn column) { d_->heading_->SetSortIndicator(d_->mapColumn(column).value); }

// The sort direction, kept by the heading strip's sort column (HeadingStrip.h).
bool DataViewInternals::mSortDesending() const { return d_->heading_->SortDescending(); }

void DataViewInternals::setmSortDesending(bool descending) { d_->heading_->setSortDescending(descending); }

// Sorts the rows by the sort column in its direction through the store,
// then lays the rows out again and repaints (the sort of iSort and
// iPressHeader; the owner's comparison belongs to the rows area's
// doSort, which takes this place once both are together).
void DataViewInternalsPrivate::SortRowsNow() {
    rows_.doSort();
    rows_.RememberSort();
    q->Invalidate();
}

// Sorts now by the sort column.
void DataViewInternalsPrivate::iSort() { SortRowsNow(); }

// A press on the column's heading from code: HeaderPressed first; a
// sortable column becomes the sort column and the rows are sorted in
// its direction.
void DataViewInternals::iPressHeader(OwnerColumn column) {
    const DisplayColumn m = d_->mapColumn(column);
    if (ZarvoRaise(HeaderPressed, false, m.value)) return;
    if (d_->ColumnRecordForReading(m)->SortDirection == 0) return;
    d_->heading_->SetSortIndicator(m.value);
    d_->SortRowsNow();
    d_->heading_->RenewCache();
    Invalidate();
}

bool DataViewInternalsPrivate::iColorIzedHeader() const { return settings.mColorIzedHeader; }
double DataViewInternals::iDragDelay() const { return d_->settings.mDragDelay; }
bool DataViewInternalsPrivate::iFlatHeader() const { return settings.miFlatHeader; }
std::int64_t DataViewInternalsPrivate::iGridLinesHorizontal() const { return settings.miGridLinesHorizontal; }
fw::Color DataViewInternalsPrivate::iGridLinesHorizontalColor() const { return settings.miGridLinesHorizontalColor; }
std::int64_t DataViewInternalsPrivate::iGridLinesVertical() const { return settings.miGridLinesVertical; }
fw::Color DataViewInternalsPrivate::iGridLinesVerticalColor() const { return settings.miGridLinesVerticalColor; }
bool DataViewInternals::iHasHeading() const { return d_->settings.miHasHeading; }
bool DataViewInternalsPrivate::iPaintEmptyRows() const { return settings.mPaintEmptyRows; }
bool DataViewInternalsPrivate::iTextBold() const { return settings.mTextBold; }
bool DataViewInternalsPrivate::iTextItalic() const { return settings.mTextItalic; }
std::int64_t DataViewInternals::iTextWrapMode() const { return d_->settings.miTextWrapMode; }
bool DataViewInternalsPrivate::iUsesAlternatingRowColors() const { return settings.miUsesAlternatingRowColors; }
std::int64_t DataViewInternalsPrivate::iVerticalAlignment() const { return settings.mVerticalAlignment; }
const std::string& DataViewInternalsPrivate::mInitialValue() const { return settings.mmInitialValue; }

}  // namespace ZarvoDataView::Internal
