// The view's properties as its face gives them (their values and changes are
// the view's GridProperties, GridProperties.h), what a change of them asks the
// view to refresh, the sort state and the heading press.
//
// The changes that move the layout (the heading's presence, height and
// offset, the cell padding, the text size) refresh here; only iHasHeading
// and iHeadingHeight compare with the stored value first.

#include <cmath>
#include <limits>

#include "grid/view/CellEditing.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/HeadingStripFace.h"
#include "grid/view/ViewHosts.h"
#include "platform/core/Errors.h"
#include "support/CellEdit.h"

namespace ZarvoDataView::Internal {

// ---- GridPropertiesHost: the refresh a change asks for ----

void DataViewInternals::Hosts::PropertiesChanged(PropertiesRefresh refresh) {
    switch (refresh) {
    case PropertiesRefresh::Cells: view.InvalidateAllCells(); break;
    case PropertiesRefresh::Rerender: view.d_->iRerender(); break;
    case PropertiesRefresh::Repaint: view.Invalidate(); break;
    case PropertiesRefresh::Redraw: view.d_->iRedraw(); break;
    case PropertiesRefresh::Heading: view.d_->heading_->RenewCache(); break;
    }
}

// ---- cells: padding, text ----

std::int64_t DataViewInternals::iCellPadding() const { return d_->properties_.CellPadding(); }

void DataViewInternals::setiCellPadding(std::int64_t padding) {
    d_->properties_.Set(&ViewSettings::miCellPadding, padding);
    d_->heading_->RenewCache();
    InvalidateAllCells();
}

bool DataViewInternals::iAutomaticCheckBoxes() const { return Store().AutomaticCheckboxes; }
void DataViewInternals::setiAutomaticCheckBoxes(bool on) { MutableStore().AutomaticCheckboxes = on; }

std::string DataViewInternals::iTextFont() const { return d_->properties_.TextFont(); }
void DataViewInternals::setiTextFont(const std::string& font) { d_->properties_.SetTextFont(font); }
fw::Color DataViewInternals::iTextColor() const { return d_->properties_.TextColor(); }
void DataViewInternals::setiTextColor(fw::Color color) { d_->properties_.SetTextColor(color); }
double DataViewInternals::iTextSize() const { return d_->properties_.TextSize(); }

// Also sets the cell editor's text size once the view has its editor.
void DataViewInternals::setiTextSize(double size) {
    d_->properties_.Set(&ViewSettings::mTextSize, size);
    d_->iRerender();
    if (d_->editing_->Editor()) {
        // The editor's field takes a single-precision size: only a size it
        // can hold passes on, anything else as 0 (the system size).
        const bool fits = std::isfinite(size) && std::fabs(size) <= std::numeric_limits<float>::max();
        const float single = fits ? static_cast<float>(size) : 0.0f;
        if (auto editor = d_->editing_->TextControl()) editor->setTextSize(static_cast<double>(single));
    }
}

void DataViewInternals::setiTextWrapMode(std::int64_t mode) { d_->properties_.SetTextWrapMode(mode); }

void DataViewInternals::setiUsesAlternatingRowColors(bool on) {
    d_->properties_.Set(&ViewSettings::miUsesAlternatingRowColors, on);
}

// ---- list colours ----

fw::Color DataViewInternals::iListBackgroundColorA() const { return d_->properties_.ListBackgroundColorA(); }
fw::Color DataViewInternals::iListDisabledHighlightColor() const { return d_->properties_.ListDisabledHighlightColor(); }
fw::Color DataViewInternals::iListDisabledTextColor() const { return d_->properties_.ListDisabledTextColor(); }
fw::Color DataViewInternals::iListHighlightColor() const { return d_->properties_.ListHighlightColor(); }
void DataViewInternals::setiListHighlightColor(fw::Color color) { d_->properties_.SetListHighlightColor(color); }
fw::Color DataViewInternals::iListHighlightedTextColor() const { return d_->properties_.ListHighlightedTextColor(); }

// ---- grid lines ----

void DataViewInternals::setiGridLinesHorizontal(std::int64_t style) { d_->properties_.SetGridLinesHorizontal(style); }
void DataViewInternals::setiGridLinesVertical(std::int64_t style) { d_->properties_.SetGridLinesVertical(style); }

// ---- group rows ----

std::string DataViewInternals::iGroupHideText() const { return d_->properties_.GroupHideText(); }

void DataViewInternals::setiGroupHideText(const std::string& text) {
    d_->properties_.Set(&ViewSettings::miGroupHideText, text);
}

// ---- heading ----

void DataViewInternals::setiHasHeading(bool on) {
    if (on == d_->properties_.Settings().miHasHeading) return;
    d_->properties_.Set(&ViewSettings::miHasHeading, on);
    d_->geometry_->RenewScrollerBounds();
    d_->heading_->RenewCache();
    d_->geometry_->AdjustScrollingLayerSize();
    d_->iRerender();
}

void DataViewInternals::setiHeaderOffset(std::int64_t offset) {
    d_->properties_.Set(&ViewSettings::miHeaderOffset, offset);
    d_->geometry_->AdjustScrollingLayerSize();
    Invalidate();
}

std::int64_t DataViewInternals::iHeadingHeight() const { return d_->properties_.HeadingHeight(); }

void DataViewInternals::setiHeadingHeight(std::int64_t height) {
    if (height == d_->properties_.Settings().miHeadingHeight) return;
    d_->properties_.Set(&ViewSettings::miHeadingHeight, height);
    d_->geometry_->RenewScrollerBounds();
    AdjustNSScrollers();
    d_->geometry_->AdjustScrollingLayerSize();
    d_->iRerender();
    d_->heading_->RenewCache();
    fw::Canvas::Invalidate(true);
}

std::int64_t DataViewInternals::iHeadingTextSize() const { return d_->properties_.HeadingTextSize(); }

void DataViewInternals::setiHeadingTextSize(std::int64_t size) {
    d_->properties_.Set(&ViewSettings::mHeadingTextSize, static_cast<double>(size));
    d_->iRerender();
}

// ---- delays and the initial value ----

void DataViewInternals::iDragDelay(double seconds) {
    d_->properties_.Set(&ViewSettings::mDragDelay, seconds);
    d_->HoldingTimer->setPeriod(1000 * seconds);
}

void DataViewInternals::iEditDelay(double seconds) {
    d_->properties_.Set(&ViewSettings::mEditDelay, seconds);
    d_->HoveringTimer->setPeriod(1000 * seconds);
}

// ---- sort state and heading press ----

std::int64_t DataViewInternals::iColumnSortDirection(OwnerColumn column) const {
    return d_->columns_->ColumnRecordForReading(d_->columns_->mapColumn(column))->SortDirection;
}

void DataViewInternals::setiColumnSortDirection(OwnerColumn column, std::int64_t direction) {
    DataSource& store = MutableStore();
    if (column.value == -1) {
        for (const ListColumnRef& record : store.Columns()) record->SortDirection = direction;
        return;
    }
    if (const ListColumnRef record = d_->columns_->ColumnRecordAt(d_->columns_->mapColumn(column))) record->SortDirection = direction;
}

// The sort column as the owner numbers it; -1 none. The setter neither
// sorts nor repaints.
std::int64_t DataViewInternals::iSortColumn() const {
    if (d_->heading_->SortIndicator() == -1) return -1;
    return mapColumnGet(DisplayColumn(d_->heading_->SortIndicator())).value;
}

void DataViewInternals::setiSortColumn(OwnerColumn column) { d_->heading_->SetSortIndicator(d_->columns_->mapColumn(column).value); }

// The sort direction, kept by the heading strip's sort column (HeadingStrip.h).
bool DataViewInternals::mSortDesending() const { return d_->heading_->SortDescending(); }

void DataViewInternals::setmSortDesending(bool descending) { d_->heading_->setSortDescending(descending); }

// A press on the column's heading from code: HeaderPressed first; a
// sortable column becomes the sort column and the rows are sorted in
// its direction.
void DataViewInternals::iPressHeader(OwnerColumn column) {
    const DisplayColumn m = d_->columns_->mapColumn(column);
    if (ZarvoRaise(HeaderPressed, false, m.value)) return;
    if (d_->columns_->ColumnRecordForReading(m)->SortDirection == 0) return;
    d_->heading_->SetSortIndicator(m.value);
    d_->rows_.SortNow();
    d_->heading_->RenewCache();
    Invalidate();
}

double DataViewInternals::iDragDelay() const { return d_->properties_.Settings().mDragDelay; }
bool DataViewInternals::iHasHeading() const { return d_->properties_.Settings().miHasHeading; }
std::int64_t DataViewInternals::iTextWrapMode() const { return d_->properties_.Settings().miTextWrapMode; }

}  // namespace ZarvoDataView::Internal
