// The batching timers, the store's notifications and invalidation of the grid view.
//
// A change that needs a row layout, a column layout, a row repaint or the
// Change event only arms the single-shot timer of that work; the timer's
// action does the work once for the whole burst. Nothing here yields to the
// event loop: a timer action runs to its end, so no other code changes the
// rows or the records it works on while it runs.

#include "grid/store/DataSource.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridAccessibility.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/HeadingStrip.h"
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

// The four batching timers' actions. Each is a single-shot timer armed by
// the operations that need its work; a burst of armings ends in one firing,
// one period after the last (rows 5 ms, columns 10 ms, row repaints 5 ms,
// Change 10 ms). The row layout is also run directly, with
// AddRowCompleteTimer, where an operation needs it at once.
void DataViewInternalsPrivate::HandleTimer_AddRowComplete(TimerKRM& t) {
    t.setMode(0);  // a direct call cancels the pending firing
    if (!iDataSource) return;
    SortRowsForLayout();
    AdjustScrollingLayerSize();
    FindAllCellOverlaps();
    FindAllSpannedCells();
    q->Calculate_ColumnWidths();
    q->InvalidateAllCells();
    q->Invalidate();
    heading_->DropColumnPictures();
    GridAccessibility::LaidOut(*q);
}

void DataViewInternalsPrivate::HandleTimer_AddColumnComplete(TimerKRM& t) {
    t.setMode(0);
    if (!iDataSource) return;
    SortRowsForLayout();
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
    ScrollerBounds = Calculate_ScrollerBounds();
    GridAccessibility::LaidOut(*q);
}

// Repaints the rows recorded in InvalidRows. It takes the whole record
// first and works on that, so rows invalidated while it runs stay
// recorded (and the timer armed) for the next firing.
void DataViewInternalsPrivate::HandleTimer_InvalidateRows(TimerKRM&) {
    // Without a content size or a store the rows stay recorded for a later
    // firing.
    if (!q->mScrollingLayerSize) return;
    if (!iDataSource) return;
    // The record is taken before any work: a row invalidated while the rows
    // are repainted (by an event the repaint raises) lands in the new record
    // and re-arms the timer, instead of being forgotten with this batch.
    std::set<std::int64_t> rows;
    rows.swap(InvalidRows);
    for (std::int64_t row : rows) q->RepaintQueuedRow(row);
    q->Refresh();
    heading_->DropColumnPictures();
    GridAccessibility::RowsRepainted(*q, rows);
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

// The row layout's and column layout's re-sort by the heading strip's sort
// column (when it names a column): the store's column sort in the
// direction the strip's SortDescending gives, for more than one row.
void DataViewInternalsPrivate::SortRowsForLayout() {
    if (heading_->SortIndicator() < 0 || heading_->SortIndicator() >= q->iColumnCount()) return;
    if (StillSorted()) return;
    doSort();
}

bool DataViewInternalsPrivate::StillSorted() const {
    const auto& sorted = sortedRows_;
    if (!sorted.valid || sorted.column != heading_->SortIndicator() ||
        sorted.descending != heading_->SortDescending()) {
        return false;
    }
    const DataSource& store = q->Store();
    if (static_cast<std::size_t>(store.Count()) != sorted.ids.size()) return false;
    for (std::int64_t row = 0; row < store.Count(); ++row) {
        if (store.Rows(row) != sorted.ids[static_cast<std::size_t>(row)]) return false;
    }
    return true;
}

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

// Records the row in InvalidRows and arms RowInvalidateTimer; any row
// number is accepted.
void DataViewInternals::iInvalidateRow(std::int64_t row) {
    d_->InvalidRows.insert(row);
    Arm(d_->RowInvalidateTimer);
}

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
    fw::Rect r = d_->Calculate_RectFromCell(row, DisplayColumn(column));
    std::int64_t top = r.Top;
    // A locked row stays at the top of the view while the content scrolls:
    // it lies the scroll position further down the content (content units).
    if (row < d_->mLockedRowCount && mbounds && lZoom > 0)
        top = ZarvoGeometry::TruncToInteger(static_cast<double>(top) + ScrollPositionY() / lZoom);
    RefreshRectScrollingLayer(0, top - 2, ScrollingLayerWidth(), r.Height + 4);
}

// Drops the row's pictures and refreshes the row's band now.
void DataViewInternals::InvalidateRowImmediatly(std::int64_t row) {
    d_->renderer_->DropCachedRow(row);
    const fw::Rect r = d_->Calculate_RectFromCell(row, DisplayColumn(0));
    const std::int64_t width = mScrollingLayerSize ? mScrollingLayerSize->Width : Width();
    const std::int64_t height = iRowHeight(row);
    RefreshRectScrollingLayer(r.Left, r.Top - 2, width, height + 4);
}

// ---------------------------------------------------------------- the store's notifications

void DataViewInternals::HandeDataSource_CellChanged(std::int64_t row, std::int64_t column, bool scrollIntoView) {
    d_->sortedRows_.valid = false;
    // The store reports display columns; only the row is queued.
    iInvalidateRow(row);
    if (scrollIntoView) d_->ScrollStoreCellIntoView(row, DisplayColumn(column));
}

void DataViewInternals::HandeDataSource_ColumnAdded(std::int64_t) { Arm(d_->AddColumnCompleteTimer); }

void DataViewInternals::HandeDataSource_CountChanged() { Arm(d_->AddRowCompleteTimer); }

void DataViewInternals::HandeDataSource_DataChanged() {
    d_->sortedRows_.valid = false;
    InvalidateAllCells();
    d_->heading_->RenewCache();
    Arm(d_->AddRowCompleteTimer);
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

}  // namespace ZarvoDataView::Internal
