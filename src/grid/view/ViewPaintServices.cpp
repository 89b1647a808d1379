// What the grid's painting code provides to the rest of the view: the row
// caches of the three focus states, dropping them, redraws, the bound of the
// caches, system colours and theme changes, easing curves.

#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "canvas/CanvasWidgetHost.h"
#include "grid/store/DataSource.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/GridTheme.h"
#include "grid/view/HeadingStripFace.h"
#include "platform/draw/NativeControls.h"
#include "platform/draw/SystemColors.h"
#include "support/TimerKRM.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

int DataViewInternals::FocusState() const {
    const QWidget* w = NativeWidget();
    if (w == nullptr || !w->isActiveWindow()) return 2;
    return HasFocus() ? 0 : 1;
}

// Replaces the six row-segment caches with new empty ones.



void DataViewInternalsPrivate::iRedraw() {
    columnLayout_.CachedColumnWidths.clear();
    q->InvalidateAllCells();
    pictures.CHeckBoxImageValid = false;
    heading_->RenewCache();
    heading_->DropColumnPictures();
    q->Invalidate();
}

void DataViewInternalsPrivate::iRerender() {
    heading_->RenewCache();
    q->InvalidateAllCells();
}

void DataViewInternalsPrivate::Calculate_cacheRowCount() {
    // The caches keep about 5,000,000 points of rows per half view; a view
    // of no area (not painted yet) keeps the floor.
    constexpr std::int64_t kFloor = 50;
    const double width = static_cast<double>(q->Width());
    const double height = static_cast<double>(q->Height());
    const double rowHeight = iDataSource ? static_cast<double>(iDataSource->DefaultRowHeight()) : 0;
    if (width * height == 0 || rowHeight <= 0) {
        renderer_->SetCacheRowCount(kFloor);
        return;
    }
    const double count = (height / rowHeight) * (5000000.0 / (width * height / 2));
    renderer_->SetCacheRowCount(std::max<std::int64_t>(kFloor, ZarvoGeometry::TruncToInteger(count)));
}

void DataViewInternals::setiUsesSystemHeaders(bool on) {
    // Applied also when unchanged: the colours are read again, the system
    // heading is measured again and the heading renders anew.
    d_->theme_->UpdateSystemColors();
    if (on) {
        d_->properties_.SetHeadingFont(d_->theme_->SystemFont());
        setiHeadingHeight(fw::NativeControls::TableHeaderHeight());
        // The system heading's text is the small system size (11 points for
        // the system size of 13), as its height follows the system font.
        setiHeadingTextSize(ZarvoGeometry::TruncToInteger(fw::SystemFonts::SmallSystemFontSize()));
    }
    // The owner still sees the previous value.
    if (on != d_->properties_.Settings().mUsesSystemHeaders) ZarvoRaise(ThemeChanged);
    d_->properties_.Set(&ViewSettings::mUsesSystemHeaders, on);
    d_->heading_->RenewCache();
    d_->iRedraw();
}

void DataViewInternalsPrivate::HandleTimer_ZoomReRender(TimerKRM&) {
    if (!iDataSource) return;
    q->InvalidateAllCells();
    heading_->RenewCache();
}

bool DataViewInternalsPrivate::iUsesSystemHeaders() const { return properties_.Settings().mUsesSystemHeaders; }

}  // namespace ZarvoDataView::Internal
