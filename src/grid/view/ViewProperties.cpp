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

#include "grid/view/DataViewInternals.h"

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
std::int64_t DataViewInternals::iCellPadding() const { return NotNegative(miCellPadding); }

void DataViewInternals::setiCellPadding(std::int64_t padding) {
    miCellPadding = padding;
    RenewHeadingCache();
    InvalidateAllCells();
}

bool DataViewInternals::iAutomaticCheckBoxes() const { return Store().AutomaticCheckboxes; }
void DataViewInternals::setiAutomaticCheckBoxes(bool on) { MutableStore().AutomaticCheckboxes = on; }

std::string DataViewInternals::iTextFont() const { return mTextFont.empty() ? "System" : mTextFont; }

void DataViewInternals::setiTextFont(const std::string& font) { SetThen(*this, mTextFont, font, Then::Cells); }

void DataViewInternals::setiTextBold(bool on) { SetThen(*this, mTextBold, on, Then::Cells); }

void DataViewInternals::setiTextItalic(bool on) { SetThen(*this, mTextItalic, on, Then::Cells); }

fw::Color DataViewInternals::iTextColor() const {
    return ThemedOr(mUsesSystemColors, SystemColorsDict, "TextColor", 0x000000, miTextColor);
}

void DataViewInternals::setiTextColor(fw::Color color) { SetThen(*this, miTextColor, color, Then::Cells); }

double DataViewInternals::iTextSize() const {
    return UsableSize(mTextSize) ? mTextSize : fw::SystemFonts::SystemFontSize();
}

// Also sets the cell editor's text size once the view has its editor.
void DataViewInternals::setiTextSize(double size) {
    mTextSize = size;
    iRerender();
    if (Edit) {
        // The editor's field takes a single-precision size: only a size it
        // can hold passes on, anything else as 0 (the system size).
        const bool fits = std::isfinite(size) && std::fabs(size) <= std::numeric_limits<float>::max();
        const float single = fits ? static_cast<float>(size) : 0.0f;
        if (auto editor = Edit->Editor()) editor->setTextSize(static_cast<double>(single));
    }
}

void DataViewInternals::setiTextWrapMode(std::int64_t mode) { SetThen(*this, miTextWrapMode, mode, Then::Cells); }

void DataViewInternals::setiVerticalAlignment(std::int64_t alignment) {
    SetThen(*this, mVerticalAlignment, alignment, Then::Cells);
}

void DataViewInternals::setiUsesAlternatingRowColors(bool on) { miUsesAlternatingRowColors = on; }

void DataViewInternals::setiPaintEmptyRows(bool on) { SetThen(*this, mPaintEmptyRows, on, Then::Repaint); }

// ---- list colours ----

fw::Color DataViewInternals::iListBackgroundColorA() const {
    return mUsesSystemColors ? miListBackgroundColorASYS : miListBackgroundColorA;
}

void DataViewInternals::setiListBackgroundColorA(fw::Color color) {
    SetThen(*this, miListBackgroundColorA, color, Then::Rerender);
}

fw::Color DataViewInternals::iListBackgroundColorB() const {
    return mUsesSystemColors ? miListBackgroundColorBSYS : miListBackgroundColorB;
}

void DataViewInternals::setiListBackgroundColorB(fw::Color color) {
    SetThen(*this, miListBackgroundColorB, color, Then::Rerender);
}

fw::Color DataViewInternals::iListDisabledHighlightColor() const {
    return ThemedOr(mUsesSystemColors, SystemColorsDict, "ListDisabledHighlightColor", 0x999999,
                    miListDisabledHighlightColor);
}

void DataViewInternals::setiListDisabledHighlightColor(fw::Color color) {
    SetThen(*this, miListDisabledHighlightColor, color, Then::Rerender);
}

fw::Color DataViewInternals::iListDisabledTextColor() const {
    return ThemedOr(mUsesSystemColors, SystemColorsDict, "ListDisabledTextColor", 0x333333, miListDisabledTextColor);
}

void DataViewInternals::setiListDisabledTextColor(fw::Color color) {
    SetThen(*this, miListDisabledTextColor, color, Then::Rerender);
}

fw::Color DataViewInternals::iListHighlightColor() const {
    return ThemedOr(mUsesSystemColors, SystemColorsDict, "ListHighlightColor", 0x0000FF, miListHighlightColor);
}

void DataViewInternals::setiListHighlightColor(fw::Color color) {
    SetThen(*this, miListHighlightColor, color, Then::Rerender);
}

fw::Color DataViewInternals::iListHighlightedTextColor() const {
    return ThemedOr(mUsesSystemColors, SystemColorsDict, "ListHighlightedTextColor", 0xFFFFFF,
                    miListHighlightedTextColor);
}

void DataViewInternals::setiListHighlightedTextColor(fw::Color color) {
    SetThen(*this, miListHighlightedTextColor, color, Then::Rerender);
}

// ---- grid lines ----

void DataViewInternals::setiGridLinesHorizontal(std::int64_t style) {
    SetThen(*this, miGridLinesHorizontal, style, Then::Repaint);
}

void DataViewInternals::setiGridLinesHorizontalColor(fw::Color color) {
    SetThen(*this, miGridLinesHorizontalColor, color, Then::Repaint);
}

void DataViewInternals::setiGridLinesVertical(std::int64_t style) {
    SetThen(*this, miGridLinesVertical, style, Then::Repaint);
}

void DataViewInternals::setiGridLinesVerticalColor(fw::Color color) {
    SetThen(*this, miGridLinesVerticalColor, color, Then::Repaint);
}

// ---- group rows ----

// The stored text, else the translated "Hide" / "Show" (context DataView).
std::string DataViewInternals::iGroupHideText() const {
    if (!miGroupHideText.empty()) return miGroupHideText;
    return QCoreApplication::translate("DataView", "Hide").toStdString();
}

void DataViewInternals::setiGroupHideText(const std::string& text) { miGroupHideText = text; }

std::string DataViewInternals::iGroupShowText() const {
    if (!miGroupShowText.empty()) return miGroupShowText;
    return QCoreApplication::translate("DataView", "Show").toStdString();
}

void DataViewInternals::setiGroupShowText(const std::string& text) { miGroupShowText = text; }

// ---- heading ----

void DataViewInternals::setiColorIzedHeader(bool on) {
    RenewHeadingCache();
    mColorIzedHeader = on;
    Invalidate();
}

void DataViewInternals::setiFlatHeader(bool on) { SetThen(*this, miFlatHeader, on, Then::Rerender); }

void DataViewInternals::setiHasHeading(bool on) {
    if (on == miHasHeading) return;
    miHasHeading = on;
    ScrollerBounds = Calculate_ScrollerBounds();
    RenewHeadingCache();
    AdjustScrollingLayerSize();
    iRerender();
}

std::int64_t DataViewInternals::iHeaderOffset() const { return NotNegative(miHeaderOffset); }

void DataViewInternals::setiHeaderOffset(std::int64_t offset) {
    miHeaderOffset = offset;
    AdjustScrollingLayerSize();
    Invalidate();
}

std::int64_t DataViewInternals::iHeadingHeight() const {
    if (!miHasHeading) return 0;
    if (miHeadingHeight == -1) return kStandardHeadingHeight;
    return NotNegative(miHeadingHeight);
}

void DataViewInternals::setiHeadingHeight(std::int64_t height) {
    if (height == miHeadingHeight) return;
    miHeadingHeight = height;
    ScrollerBounds = Calculate_ScrollerBounds();
    AdjustNSScrollers();
    AdjustScrollingLayerSize();
    iRerender();
    RenewHeadingCache();
    fw::Canvas::Invalidate(true);
}

fw::Color DataViewInternals::iHeadingBGColor() const {
    return ThemedOr(mUsesSystemHeaders, SystemColorsDict, "HeadingBGColor", 0xFFFFFFFF, miHeadingBGColor);
}

void DataViewInternals::setiHeadingBGColor(fw::Color color) {
    SetThen(*this, miHeadingBGColor, color, Then::Rerender);
}

fw::Color DataViewInternals::iHeadingDisabledTextColor() const {
    return ThemedOr(mUsesSystemHeaders, SystemColorsDict, "HeadingTextColor", 0x000000, miHeadingDisabledTextColor);
}

void DataViewInternals::setiHeadingDisabledTextColor(fw::Color color) { miHeadingDisabledTextColor = color; }

fw::Color DataViewInternals::iHeadingSelectedBGColor() const {
    return ThemedOr(mUsesSystemHeaders, SystemColorsDict, "HeadingSelectedBGColor", 0x000000,
                    miHeadingSelectedBGColor);
}

void DataViewInternals::setiHeadingSelectedBGColor(fw::Color color) { miHeadingSelectedBGColor = color; }

fw::Color DataViewInternals::iHeadingSelectedTextColor() const {
    return ThemedOr(mUsesSystemHeaders, SystemColorsDict, "HeadingSelectedTextColor", 0x000000,
                    miHeadingSelectedTextColor);
}

void DataViewInternals::setiHeadingSelectedTextColor(fw::Color color) { miHeadingSelectedTextColor = color; }

fw::Color DataViewInternals::iHeadingTextColor() const {
    return ThemedOr(mUsesSystemHeaders, SystemColorsDict, "HeadingTextColor", 0x000000, miHeadingTextColor);
}

void DataViewInternals::setiHeadingTextColor(fw::Color color) {
    SetThen(*this, miHeadingTextColor, color, Then::Rerender);
}

std::string DataViewInternals::iHeadingFont() const { return mHeadingFont.empty() ? "System" : mHeadingFont; }

void DataViewInternals::setiHeadingFont(const std::string& font) {
    SetThen(*this, mHeadingFont, font, Then::Rerender);
}

std::int64_t DataViewInternals::iHeadingTextSize() const {
    if (UsableSize(mHeadingTextSize)) return ZarvoGeometry::TruncToInteger(mHeadingTextSize);
    return ZarvoGeometry::TruncToInteger(fw::SystemFonts::SystemFontSize());
}

void DataViewInternals::setiHeadingTextSize(std::int64_t size) {
    mHeadingTextSize = static_cast<double>(size);
    iRerender();
}

// ---- delays and the initial value ----

void DataViewInternals::iDragDelay(double seconds) {
    mDragDelay = seconds;
    HoldingTimer->setPeriod(1000 * seconds);
}

void DataViewInternals::iEditDelay(double seconds) {
    mEditDelay = seconds;
    HoveringTimer->setPeriod(1000 * seconds);
}

// ---- sort state and heading press ----

std::int64_t DataViewInternals::iColumnSortDirection(OwnerColumn column) const {
    return ColumnRecordForReading(mapColumn(column))->SortDirection;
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
    if (mSortColumn == -1) return -1;
    return mapColumnGet(DisplayColumn(mSortColumn)).value;
}

void DataViewInternals::setiSortColumn(OwnerColumn column) { mSortColumn = mapColumn(column).value; }

// False without a sort column; else whether its direction is -1. The
// setter writes the sort column's direction (-1, or 1 for false or for
// an unsortable column); it does nothing without a sort column in the
// grid.
bool DataViewInternals::mSortDesending() const {
    if (mSortColumn == -1) return false;
    return ColumnRecordForReading(DisplayColumn(mSortColumn))->SortDirection == -1;
}

void DataViewInternals::setmSortDesending(bool descending) {
    if (mSortColumn < 0) return;
    const ListColumnRef record = ColumnRecordAt(DisplayColumn(mSortColumn));
    if (!record) return;
    record->SortDirection = (descending && record->SortDirection != 0) ? -1 : 1;
}

// Sorts the rows by the sort column in its direction through the store,
// then lays the rows out again and repaints (the sort of iSort and
// iPressHeader; the owner's comparison belongs to the rows area's
// doSort, which takes this place once both are together).
void DataViewInternals::SortRowsNow() {
    doSort();
    Invalidate();
}

// Sorts now by the sort column.
void DataViewInternals::iSort() { SortRowsNow(); }

// A press on the column's heading from code: HeaderPressed first; a
// sortable column becomes the sort column and the rows are sorted in
// its direction.
void DataViewInternals::iPressHeader(OwnerColumn column) {
    const DisplayColumn m = mapColumn(column);
    if (ZarvoRaise(HeaderPressed, false, m.value)) return;
    if (ColumnRecordForReading(m)->SortDirection == 0) return;
    mSortColumn = m.value;
    SortRowsNow();
    RenewHeadingCache();
    Invalidate();
}

}  // namespace ZarvoDataView::Internal
