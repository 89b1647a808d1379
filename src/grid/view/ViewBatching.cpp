// The batching timers, the store's notifications and invalidation of the grid view,
// and what the rows (GridRows.h) ask of the view.
//
// A change that needs a column layout or the Change event only arms the
// single-shot timer of that work (the row layout and the row repaints are
// batched by GridRows); the timer's action does the work once for the
// whole burst (columns 10 ms, Change 10 ms). Nothing here yields to the
// event loop: a timer action runs to its end, so no other code changes the
// rows or the records it works on while it runs.

#include "grid/store/DataSource.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/CellEditing.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridAccessibility.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/HeadingStripFace.h"
#include "grid/view/ViewHosts.h"
#include "support/TimerKRM.h"
#include "support/ZarvoGeometry.h"

#include <cstdint>

namespace ZarvoDataView::Internal {

namespace {

void Arm(const std::shared_ptr<TimerKRM>& timer) {
    // The constructor binds its first store before the timers exist.
    if (timer) timer->setMode(1);
}

}  // namespace

// ---------------------------------------------------------------- timers

void DataViewInternalsPrivate::HandleTimer_AddColumnComplete(TimerKRM& t) {
    t.setMode(0);
    if (!iDataSource) return;
    rows_.SortRowsForLayout();
    q->Calculate_ColumnWidths();
    FindAllCellOverlaps();
    FindAllSpannedCells();
    q->InvalidateAllCells();
    q->Invalidate();
    // Assigning the content size its own value re-clamps the scroll
    // position, updates the scrollers and raises ScrollingLayerSizeChanged.
    const fw::SizeRef size = q->ScrollingLayerSize();
    q->setScrollingLayerSize(size);
    q->AdjustBounds(nullptr);
    geometry_->RenewScrollerBounds();
    GridAccessibility::LaidOut(*q);
}

// The repaint of one queued row: its pictures dropped (and, once the view
// has embedded containers, those of the row placed again).
void DataViewInternals::RepaintQueuedRow(std::int64_t row) {
    d_->renderer_->DropCachedRow(row);
    // The embedded cell containers of the row are placed over their cells
    // again here once the view has containers.
}

void DataViewInternalsPrivate::HandleTimer_RaiseChange(TimerKRM&) {
    if (!iDataSource) return;
    GridAccessibility::SelectionChanged(*q);
    ZarvoRaise(q->Change);
}

// Arms ChangeTimer: Change is raised once for a burst of selection changes.
void DataViewInternalsPrivate::doRaiseChangeEvent() { Arm(ChangeTimer); }

// ---------------------------------------------------------------- invalidation

// Replaces the six row-picture caches and gridLineRects by empty ones and
// empties RowSegCacheList and CachedLockedColRows, open or not.
void DataViewInternalsPrivate::DropRowPictures() {
    renderer_->DropRowCaches(RowCaches::Segments);
    // Released, not cleared in place.
    std::unordered_map<ViewCellKey, fw::Rect, ViewCellKeyHash>().swap(coverage_.gridLineRects);
    renderer_->DropRowCaches(RowCaches::SegmentAges | RowCaches::LockedRows);
}

// Drops every cached row picture and invalidates the canvas; nothing
// before the canvas is open.
void DataViewInternals::InvalidateAllCells() {
    if (!isOpen) return;
    d_->DropRowPictures();
    Invalidate();
}

// Queues the row for the rows' batched repaint (GridRows::QueueRepaint);
// any row number is accepted.
void DataViewInternals::iInvalidateRow(std::int64_t row) { d_->rows_.QueueRepaint(row); }

// The cell's whole row is queued (the column plays no part).
void DataViewInternals::iInvalidateCell(std::int64_t row, OwnerColumn) {
    // A cell is repainted with its whole row; which column does not matter.
    iInvalidateRow(row);
}

// Repaints one cell now: drops its row's pictures and refreshes the band
// of the cell across the content's width (a locked row shifted by the
// scroll position).
void DataViewInternals::iInvalidateCell(ViewCellKey key) {
    // Both halves of the key are signed 32-bit numbers.
    const std::int64_t row = static_cast<std::int32_t>(static_cast<std::uint32_t>(key.value));
    const std::int64_t column = static_cast<std::int32_t>(static_cast<std::uint32_t>(key.value >> 32));
    d_->renderer_->DropCachedRow(row);
    fw::Rect r = d_->geometry_->Calculate_RectFromCell(row, DisplayColumn(column));
    std::int64_t top = r.Top;
    // A locked row stays at the top of the view while the content scrolls:
    // it lies the scroll position further down the content (content units).
    if (row < d_->geometry_->iLockedRowCount() && mbounds && lZoom > 0)
        top = ZarvoGeometry::TruncToInteger(static_cast<double>(top) + ScrollPositionY() / lZoom);
    RefreshRectScrollingLayer(0, top - 2, ScrollingLayerWidth(), r.Height + 4);
}

// Drops the row's pictures and refreshes the row's band now.
void DataViewInternals::InvalidateRowImmediatly(std::int64_t row) {
    d_->renderer_->DropCachedRow(row);
    const fw::Rect r = d_->geometry_->Calculate_RectFromCell(row, DisplayColumn(0));
    const std::int64_t width = mScrollingLayerSize ? mScrollingLayerSize->Width : Width();
    const std::int64_t height = iRowHeight(row);
    RefreshRectScrollingLayer(r.Left, r.Top - 2, width, height + 4);
}

// ---------------------------------------------------------------- the store's notifications

void DataViewInternals::HandeDataSource_CellChanged(std::int64_t row, std::int64_t column, bool scrollIntoView) {
    d_->rows_.ForgetSort();
    // The store reports display columns; only the row is queued.
    iInvalidateRow(row);
    if (scrollIntoView) d_->ScrollStoreCellIntoView(row, DisplayColumn(column));
}

void DataViewInternals::HandeDataSource_ColumnAdded(std::int64_t) { Arm(d_->AddColumnCompleteTimer); }

void DataViewInternals::HandeDataSource_CountChanged() { d_->rows_.ArmLayout(); }

void DataViewInternals::HandeDataSource_DataChanged() {
    d_->rows_.ForgetSort();
    InvalidateAllCells();
    d_->heading_->RenewCache();
    d_->rows_.ArmLayout();
}

void DataViewInternals::HandeDataSource_RowChanged(std::int64_t row, bool scrollIntoView) {
    iInvalidateRow(row);
    if (scrollIntoView) d_->ScrollStoreCellIntoView(row, DisplayColumn(0));
}

// Brings a cell the store changed (a display column) into view: nothing
// for a row outside the list or a column past the last; otherwise the
// canvas scrolls its rectangle into the scroller area.
void DataViewInternalsPrivate::ScrollStoreCellIntoView(std::int64_t row, DisplayColumn column) {
    q->iScrollCellIntoView(row, q->mapColumnGet(column), -1);
}

const DataSource* DataViewInternals::HostedDataSource() const { return d_->iDataSource.get(); }

// ---------------------------------------------------------------- what the rows ask of the view

void DataViewInternals::Hosts::RowsMoved() { GridAccessibility::RowsMoved(view); }
void DataViewInternals::Hosts::RowsInvalidateAll() { view.InvalidateAllCells(); }
void DataViewInternals::Hosts::RowsRedraw() { view.Invalidate(); }
void DataViewInternals::Hosts::RowsInvalidateRow(std::int64_t row) { view.iInvalidateRow(row); }
void DataViewInternals::Hosts::RowsDropPicture(std::int64_t row) { view.d_->renderer_->DropCachedRow(row); }

std::int64_t DataViewInternals::Hosts::RowsPictureBudget() const {
    const GridRendererFace& renderer = *view.d_->renderer_;
    return static_cast<std::int64_t>(renderer.RowCacheEntryCount()) + renderer.CacheRowCountLimit();
}

std::int64_t DataViewInternals::Hosts::RowsSortColumn() const { return view.d_->heading_->SortIndicator(); }
bool DataViewInternals::Hosts::RowsSortDescending() const { return view.d_->heading_->SortDescending(); }

// The owner sorts when its comparison of rows 0 and 1 by the sort column
// answers true (a failure of the handler reaches the caller).
bool DataViewInternals::Hosts::RowsOwnerSorts() {
    if (!view.CompareRows) return false;
    const OwnerColumn column = view.mapColumnGet(DisplayColumn(view.d_->heading_->SortIndicator()));
    std::int64_t probe = 0;
    return view.CompareRows(0, 1, column.value, probe);
}

void DataViewInternals::Hosts::RowsOwnerCompare(std::int64_t row1, std::int64_t row2, std::int64_t& result) {
    const OwnerColumn column = view.mapColumnGet(DisplayColumn(view.d_->heading_->SortIndicator()));
    ZarvoRaise(view.CompareRows, false, row1, row2, column.value, result);
}

// After a sort: spans and overlaps found again, every row picture dropped,
// an edit in progress follows its row.
void DataViewInternals::Hosts::RowsSorted(bool overlaps) {
    DataViewInternalsPrivate& d = *view.d_;
    if (overlaps) d.FindAllCellOverlaps();
    d.FindAllSpannedCells();
    view.InvalidateAllCells();

    const std::int64_t edited = d.editing_->EditedRowID();
    if (edited > 0 && edited < DataSource::kMarkerRowID && d.gesture_.LastClickedCell) {
        const std::int64_t n = view.Store().RowByID(static_cast<std::uint32_t>(edited));
        if (n >= 0) {
            view.iScrollCellIntoView(n, view.mapColumnGet(DisplayColumn(d.gesture_.LastClickedCell->column)), -1);
            const GridCell moved{n, d.gesture_.LastClickedCell->column};
            if (d.editing_->EditedCell()) d.editing_->Edit(moved);
            d.gesture_.LastClickedCell = moved;
            if (view.FocusedCell()) view.setFocusedCell(moved);
        }
    }
}

// The layout pass after its sort: the content height, spans and overlaps,
// the column widths, every row picture and the heading's dropped.
void DataViewInternals::Hosts::RowsLaidOut() {
    DataViewInternalsPrivate& d = *view.d_;
    d.geometry_->AdjustScrollingLayerSize();
    d.FindAllCellOverlaps();
    d.FindAllSpannedCells();
    view.Calculate_ColumnWidths();
    view.InvalidateAllCells();
    view.Invalidate();
    d.heading_->DropColumnPictures();
    GridAccessibility::LaidOut(view);
}

void DataViewInternals::Hosts::RowsRaiseExpand(std::int64_t row) { ZarvoRaise(view.ExpandRow, row); }

// A folder opened: the animation's full height measured (its picture is
// drawn by the first frame that shows it), grid lines and the edit dropped.
void DataViewInternals::Hosts::RowsExpanded(std::int64_t row) {
    DataViewInternalsPrivate& d = *view.d_;
    d.renderer_->Measure_ChildRows(row);
    d.coverage_.gridLineRects.clear();
    d.animations.ChildRowsImage.reset();
    view.InvalidateAllCells();
    d.editing_->Edit(std::nullopt);
}

void DataViewInternals::Hosts::RowsInvalidateCell(std::int64_t row) { view.iInvalidateCell(row, 0); }

void DataViewInternals::Hosts::RowsScrollUpTo(double top) {
    if (view.ScrollPositionY() > top) view.setScrollPositionY(top);
}

void DataViewInternals::Hosts::RowsForgetGridLines() { view.d_->coverage_.gridLineRects.clear(); }

void DataViewInternals::Hosts::RowsRepaintBelow(std::int64_t row, std::int64_t top) {
    view.InvalidateRowImmediatly(row);
    view.RefreshRectScrollingLayer(0, top, view.ScrollingLayerWidth(), view.ScrollingLayerHeight() - top);
}

bool DataViewInternals::Hosts::RowsCanRepaint() const { return view.mScrollingLayerSize != nullptr; }

void DataViewInternals::Hosts::RowsRepaint(const std::set<std::int64_t>& rows) {
    for (std::int64_t row : rows) view.RepaintQueuedRow(row);
    view.Refresh();
    view.d_->heading_->DropColumnPictures();
    GridAccessibility::RowsRepainted(view, rows);
}

bool DataViewInternals::Hosts::RowsRepaintWhileResizing(std::int64_t row) {
    if (!view.d_->liveResize_.On()) return false;
    view.d_->heading_->DropColumnPictures();
    view.InvalidateRowImmediatly(row);
    return true;
}

std::int64_t DataViewInternals::Hosts::RowsLockedCount() const { return view.d_->geometry_->iLockedRowCount(); }
double DataViewInternals::Hosts::RowsZoom() const { return view.mZoom; }

fw::Rect DataViewInternals::Hosts::RowsCellRect(std::int64_t row, DisplayColumn column) {
    return view.d_->geometry_->Calculate_RectFromCell(row, column);
}

RowsViewArea DataViewInternals::Hosts::RowsView() const {
    return {view.lZoom > 0 ? view.lZoom : 1, view.ScrollPositionX(), view.ScrollPositionY(), view.Width(),
            view.Height()};
}

}  // namespace ZarvoDataView::Internal
