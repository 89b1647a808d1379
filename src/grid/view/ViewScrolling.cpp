// Size, scroll and zoom changes of the grid view; scrolling cells and rows
// into view, and the row-based scroll position.
//
// A size change comes from the canvas's paint as Resizing,
// AdjustScrollerBounds, ScrollingLayerSizeChanged, Resized; the view drops
// the caches each step may have spoilt (they are rebuilt by the next paint)
// and lays the columns out for the new width. Once the view has closed (it
// shows no store) these reports change nothing.

#include <algorithm>
#include <cmath>

#include "grid/store/DataSource.h"
#include "grid/view/CellEditing.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/CellContainerPlacing.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/HeadingStripFace.h"
#include "support/DatePicker.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

namespace {

constexpr auto& Trunc = ZarvoGeometry::TruncToInteger;

}  // namespace

// What a resize lays out again after the caches it drops.
void DataViewInternalsPrivate::LayOutAfterSizeChange() {
    geometry_->AdjustScrollingLayerSize();
    // The embedded container of the cell under the mouse leaves its cell.
    if (gesture_.LastMousingCell && q->Store().CellContainer(gesture_.LastMousingCell->row, gesture_.LastMousingCell->column))
        q->iInvalidateRow(gesture_.LastMousingCell->row);
    Calculate_cacheRowCount();
    geometry_->RenewScrollerBounds();
    q->Calculate_ColumnWidths();
    SetHelpTag("");
    coverage_.gridLineRects.clear();
}

void DataViewInternalsPrivate::ViewResizing() {
    if (!iDataSource) return;  // closed: the canvas may still report its last changes
    ZarvoRaise(q->Resizing);
    containerPlacing_->AdjustContainers(-1000, -1000, false, false);
    heading_->RenewCache();
    columnLayout_.CachedColumnWidths.clear();
    renderer_->DropRowCaches(RowCaches::RowPictures | RowCaches::Segments | RowCaches::SegmentAges);
    LayOutAfterSizeChange();
}

void DataViewInternalsPrivate::ViewResized() {
    if (!iDataSource) return;
    heading_->RenewCache();
    columnLayout_.CachedColumnWidths.clear();
    renderer_->DropRowCaches(RowCaches::RowPictures | RowCaches::ScrolledSegments | RowCaches::SegmentAges);
    LayOutAfterSizeChange();
    ZarvoRaise(q->Resized);
}

void DataViewInternalsPrivate::ViewScrolled() {
    if (!iDataSource) return;
    SetHelpTag("");
    ZarvoRaise(q->Scrolled);
    if (properties_.Settings().iSnapToRowTops && q->PointerButtonDown()) {
        // Scrolling with the button held (a scroller drag) stops at row tops:
        // a rectangle as large as the scroller area from the top of the row.
        const double z = q->lZoom;
        const std::int64_t r = std::max<std::int64_t>(0, rows_.RowFromY(Trunc(q->ScrollPositionY() / z + 1), false));
        const double t = static_cast<double>(rows_.RowTop(r));
        const fw::Rect a = q->mScrollerBounds;
        q->ScrollToRect(Trunc(static_cast<double>(a.Left) / z + q->ScrollPositionX() / z),
                     Trunc(static_cast<double>(a.Top) / z + t), Trunc(static_cast<double>(a.Width) / z),
                     Trunc(static_cast<double>(a.Height) / z), 0);
    }
    containerPlacing_->AdjustContainers(-1000, -1000, false, false);
    editing_->PlaceEditor();
    if (auto picker = ZarvoDatePicker::CurrentPicker()) {
        if (picker->Parent().get() == static_cast<fw::Control*>(q)) ZarvoDatePicker::Cancel();
    }
}

void DataViewInternalsPrivate::ViewScrollingLayerSizeChanged() {
    if (!iDataSource) return;
    heading_->RenewCache();
    q->InvalidateAllCells();
    Calculate_cacheRowCount();
    renderer_->DropRowCaches(RowCaches::RowPictures | RowCaches::Segments | RowCaches::SegmentAges | RowCaches::LockedRows);
    editDrag.DraggingRowsImage.reset();
    q->Calculate_ColumnWidths();
    ZarvoRaise(q->ScrollingLayerSizeChanged);
}

void DataViewInternalsPrivate::ViewZoomChanged() {
    if (!iDataSource) return;
    containerPlacing_->AdjustContainers(-1000, -1000, false, false);
    geometry_->RenewScrollerBounds();
    q->AdjustNSScrollers();
    geometry_->AdjustScrollingLayerSize();
    heading_->RenewCache();
    q->InvalidateAllCells();
    columnLayout_.CachedColumnWidths.clear();
    Calculate_cacheRowCount();
    editDrag.DraggingRowsImage.reset();
    ZarvoRaise(q->ZoomChanged);
    zoomRerenderTimer->setMode(1);
}

void DataViewInternalsPrivate::ViewAdjustScrollerBounds(fw::Rect& area) {
    if (!iDataSource) return;
    area.Left = geometry_->ScrollerBounds().Left;
    area.Top = q->Calculate_HeadingSpace(true);
    if (geometry_->iLockedRowCount() > 0)
        area.Top = Trunc(static_cast<double>(area.Top) + static_cast<double>(rows_.RowTop(geometry_->iLockedRowCount())) * q->mZoom);
    area.Width = geometry_->ScrollerBounds().Width;
    area.Height = std::max<std::int64_t>(0, q->Height() - area.Top);
    ZarvoRaise(q->AdjustScrollerBounds, area);
}

void DataViewInternals::iScrollCellIntoView(std::int64_t row, OwnerColumn column, double duration) {
    const DisplayColumn c = d_->columns_->mapColumn(column);
    if (row < 0 || row > iListCount() - 1 || c.value > iColumnCount() - 1) return;
    fw::Rect r = d_->geometry_->Calculate_RectFromCell(row, c, false, false);
    // Clear of the locked rows and of a floating group row.
    if (d_->geometry_->iLockedRowCount() >= 1) {
        const std::int64_t locked = d_->rows_.LockedRowSpace(true);
        if (ScrollPositionY() + static_cast<double>(locked) > static_cast<double>(r.Top)) r.Top -= locked;
    }
    const FloatingGroupRow& floating = d_->rows_.FloatingGroup();
    if (floating.row >= 0 && ScrollPositionY() + static_cast<double>(floating.bottom) > static_cast<double>(r.Top))
        r.Top -= Store().RowHeight(floating.row);
    ScrollToRect(r.Left, r.Top, r.Width, r.Height, duration);
}

}  // namespace ZarvoDataView::Internal
