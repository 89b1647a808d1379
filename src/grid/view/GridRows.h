#pragma once
// The grid view's rows as laid out, and the batching of their work: where
// each row starts (the row layout), the row layout pass a burst of added
// rows arms once, the rows queued for a repaint, the sort and what the
// rows looked like after the owner's last sort, folders opened with the
// owner's help, and the row attributes that change the layout.
//
// The view holds one (d_->rows_) and hands it the store it shows, the row
// layout's host and GridRowsHost, through which it asks the view for what
// follows a change of the rows: repaints, the spans and overlaps found
// again, the content size, the edited row followed after a sort, the
// owner's events. The view's own repaint of a row (iInvalidateRow) queues
// it here; the queue is repainted once per burst.
//
// Rows are display rows of the store; row coordinates are unzoomed points
// from row 0's top (RowLayout.h). Main thread only.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/ColumnNumbers.h"
#include "grid/view/RowLayout.h"
#include "platform/core/Geometry.h"

class TimerKRM;

namespace ZarvoDataView::Internal {

class GridRowsHost {
public:
    virtual ~GridRowsHost() = default;
    // The row tops moved (the accessible tree hears it).
    virtual void RowsMoved() = 0;
    // Every row picture dropped and the view repainted (InvalidateAllCells),
    // and the view repainted with the pictures kept.
    virtual void RowsInvalidateAll() = 0;
    virtual void RowsRedraw() = 0;
    // The view's repaint of one row (queued).
    virtual void RowsInvalidateRow(std::int64_t row) = 0;
    // One row's cached pictures dropped, and how many row pictures the
    // renderer keeps at most (beyond that, dropping them all is cheaper).
    virtual void RowsDropPicture(std::int64_t row) = 0;
    virtual std::int64_t RowsPictureBudget() const = 0;
    // The sort column (display; -1 none) and its direction.
    virtual std::int64_t RowsSortColumn() const = 0;
    virtual bool RowsSortDescending() const = 0;
    // Whether the owner sorts the rows (its comparison of rows 0 and 1 by
    // the sort column answers true), and its comparison of two rows.
    virtual bool RowsOwnerSorts() = 0;
    // `result` keeps what it held when the owner leaves it unset.
    virtual void RowsOwnerCompare(std::int64_t row1, std::int64_t row2, std::int64_t& result) = 0;
    // After the rows changed places: spans (and, with `overlaps`, the cell
    // overlaps) found again, every row picture dropped, an edit in progress
    // and the clicked and focused cells following their row.
    virtual void RowsSorted(bool overlaps) = 0;
    // The rest of the row layout pass after the sort: content size, spans
    // and overlaps, column widths, repaints, the accessible tree told.
    virtual void RowsLaidOut() = 0;
    // The owner's ExpandRow; after it, what a folder that opened changes
    // of the view (its child rows measured for the animation, the grid
    // lines and the edit dropped, everything repainted).
    virtual void RowsRaiseExpand(std::int64_t row) = 0;
    virtual void RowsExpanded(std::int64_t row) = 0;
    // Whether the view can repaint queued rows now (open, with a content
    // size); the queued rows' repaint with everything that follows it.
    virtual bool RowsCanRepaint() const = 0;
    virtual void RowsRepaint(const std::set<std::int64_t>& rows) = 0;
    // A row's height changed while the view is live resizing: the row
    // and the heading's pictures repainted at once; false otherwise.
    virtual bool RowsRepaintWhileResizing(std::int64_t row) = 0;
    // The locked rows' count and the view's zoom.
    virtual std::int64_t RowsLockedCount() const = 0;
    virtual double RowsZoom() const = 0;
    // The first cell's rectangle of a row (content points) and the visible
    // vertical extent (scroll position, view height).
    virtual fw::Rect RowsFirstCellRect(std::int64_t row) = 0;
    virtual double RowsScrollY() const = 0;
    virtual double RowsViewHeight() const = 0;
};

class GridRows {
public:
    GridRows(GridRowsHost& host, RowLayoutHost& layoutHost, const std::shared_ptr<DataSource>& store);
    ~GridRows();
    GridRows(const GridRows&) = delete;
    GridRows& operator=(const GridRows&) = delete;

    // ---- the timers: the row layout pass (5 ms) and the queued rows' repaint (5 ms) ----
    // Made once the view has bound its first store; stopped at Close;
    // detached when the view goes (no firing reaches it after).
    void MakeTimers();
    void StopTimers();
    void DetachTimers();
    const std::shared_ptr<TimerKRM>& LayoutTimer() const { return layoutTimer_; }
    const std::shared_ptr<TimerKRM>& RepaintTimer() const { return repaintTimer_; }

    // ---- the row layout ----
    // Rows: unzoomed points from row 0's top.
    std::int64_t RowTop(std::int64_t row);
    // The laid-out height of rows first .. last (RowLayout::RowsHeight).
    std::int64_t RowsHeight(std::int64_t first, std::int64_t last);
    // Forgets the row tops from `row` on; the host hears that the rows moved.
    void reset_rowtops(std::int64_t row);
    std::int64_t RowFromY(std::int64_t y, bool clampToCount);
    // Height of a row as laid out: 0 when hidden (with `dragHiddenVisible`,
    // rows hidden only for a drag count as visible), else its own height.
    std::int64_t RowHeightBase(std::int64_t row, bool dragHiddenVisible) const;
    bool RowHasCellHeight(std::int64_t row) const;
    // The locked rows' height: the top of the first unlocked row, zoomed with `scaled`.
    std::int64_t LockedRowSpace(bool scaled);
    // The cached row tops (entry i is row i's top; always entry 0).
    const std::vector<std::int64_t>& CachedRowTops() const { return layout_.RowTops; }
    // The stripe sequence the row painting keeps (RowLayout::RowBGSequence).
    std::vector<bool>& StripeSequence() { return layout_.RowBGSequence; }
    // Forgets the whole layout (a new store).
    void ForgetLayout();

    // ---- the row layout pass ----
    // Arms the pass: one firing for a burst of changes.
    void ArmLayout();
    bool LayoutPending() const;
    // Runs the pass now (a pending firing is cancelled), or only when armed.
    void LayOutNow();
    void LayOutIfPending();
    // Cancels a pending pass.
    void CancelLayout();
    // After a row was added: the row tops past it forgotten when it landed
    // inside the cached ones, the pass armed.
    void NoteRowAdded();
    // Drops the pictures of `row` and of every row after it.
    void Clear_CachedRowsAfter(std::int64_t row);

    // ---- rows queued for a repaint ----
    // Records the row and arms the repaint; any row number is accepted.
    void QueueRepaint(std::int64_t row);
    const std::set<std::int64_t>& QueuedRows() const { return queuedRows_; }
    void ForgetQueuedRows() { queuedRows_.clear(); }
    // Repaints the queued rows (the repaint timer's action).
    void RepaintQueued();

    // ---- sorting ----
    // Sorts by the sort column: by the owner's comparison when it sorts,
    // else by the store; the host then follows (RowsSorted).
    void doSort();
    // The owner's sort alone (adjacent exchanges; GridRows.cpp says how it ends).
    void doCompareRowsSort();
    // The layout pass's re-sort: only with a sort column, and only when the
    // rows no longer stand as the owner's last sort left them.
    void SortRowsForLayout();
    // Records the rows as the owner's sort left them (by the host's sort
    // column and direction), and forgets that record (a cell changed).
    void RememberSort();
    void ForgetSort() { sorted_.valid = false; }
    // Whether the rows stand as the owner's last sort left them, by the
    // same column and direction, no cell changed since.
    bool StillSorted() const;

    // ---- folders ----
    // Expands the folder at `row`, letting the owner add its children.
    void doExpandRow(std::int64_t row);

    // ---- rows and their attributes ----
    std::int64_t RowCount() const;
    std::int64_t iLastIndex() const;
    bool iHasCellHeights() const;
    bool iChildrenPersist() const;
    void setiChildrenPersist(bool on);
    void iAddRows(const std::vector<std::string>& texts, const std::vector<fw::Variant>& tags);
    // The store's InsertChildRows, laid out once: row tops forgotten and
    // row pictures dropped from `row` on, the pass armed.
    void iInsertChildRows(std::int64_t parent, std::int64_t row, ChildRows rows);
    // The store's InsertChildRowsAt, laid out once from the first place on.
    void iInsertChildRowsAt(std::int64_t parent, const std::vector<std::int64_t>& at, ChildRows rows);
    void setiListCount(std::int64_t n);
    void setiRowDepth(std::int64_t row, std::int64_t depth);
    fw::ObjectRef iRowPicture(std::int64_t row) const;
    void setiRowPicture(std::int64_t row, const fw::ObjectRef& picture);
    void setiRowTag(std::int64_t row, const fw::Variant& tag);
    bool iRowIsVisible(std::int64_t row);
    void setiGroupSuppressShowHideText(std::int64_t row, bool suppress);
    // Stores a changed row height and forgets the row tops from the row.
    void setiRowHeight(std::int64_t row, std::int64_t height);

private:
    // The rows as the owner's last sort left them: their IDs in display
    // order, by the sort column and direction then.
    struct SortedRows {
        bool valid = false;
        std::int64_t column = -1;
        bool descending = false;
        std::vector<std::uint32_t> ids;
    };

    const DataSource& Store() const;
    DataSource& MutableStore();
    // doCompareRowsSort's work; answers the first row that changed place (-1 none).
    std::int64_t RunCompareRowsSort();
    // The layout pass (the layout timer's action).
    void LayOut();

    GridRowsHost& host_;
    RowLayoutHost& layoutHost_;
    const std::shared_ptr<DataSource>& store_;
    RowLayout layout_;
    std::shared_ptr<TimerKRM> layoutTimer_, repaintTimer_;
    std::set<std::int64_t> queuedRows_;
    SortedRows sorted_;
};

}  // namespace ZarvoDataView::Internal
