#pragma once
// The grid view's rows as laid out, and the batching of their work: where
// each row starts (the row layout), the row layout pass a burst of added
// rows arms once, the rows queued for a repaint, the sort and what the
// rows looked like after the owner's last sort, folders opened with the
// owner's help with the frames of their animation, the row attributes that
// change the layout, the heights rows are drawn at and the cell-height
// animations.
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
#include <utility>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/ColumnNumbers.h"
#include "grid/view/RowLayout.h"
#include "grid/view/ViewAnimations.h"
#include "platform/core/Geometry.h"
#include "support/TimerKRM.h"

namespace ZarvoDataView::Internal {

// What the view shows, as GridRowsHost reads it: the applied zoom (0 read
// as 1), the scroll position (zoomed content points) and the view's size.
struct RowsViewArea {
    double zoom = 1;
    double scrollX = 0;
    double scrollY = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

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
    // A frame of the folder animation: the folder's first cell repainted
    // (queued), the view scrolled up to `top` when it shows rows below it,
    // the grid lines forgotten, and the folder's row repainted at once with
    // everything below `top` (content points).
    virtual void RowsInvalidateCell(std::int64_t row) = 0;
    virtual void RowsScrollUpTo(double top) = 0;
    virtual void RowsForgetGridLines() = 0;
    virtual void RowsRepaintBelow(std::int64_t row, std::int64_t top) = 0;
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
    // A cell's rectangle (content points, zoomed as the view lays it out)
    // and what the view shows: its applied zoom, scroll position and size.
    virtual fw::Rect RowsCellRect(std::int64_t row, DisplayColumn column) = 0;
    virtual RowsViewArea RowsView() const = 0;
    // The owner's column at its display position.
    virtual DisplayColumn RowsDisplayColumn(OwnerColumn column) const = 0;
    // A cell's stored height changed: its overlaps found again, its row's
    // pictures dropped and `area` (content points) refreshed.
    virtual void RowsCellHeightStored(std::int64_t row, DisplayColumn column, fw::Rect area) = 0;
    // The view's ease-in-out curves, short (cell heights) and the folder's:
    // progress 0 .. 1 after `elapsed` of `duration`.
    virtual double RowsEase(double elapsed, double duration) const = 0;
    virtual double RowsFolderEase(double elapsed, double duration) const = 0;
    // For measuring rows: the laid-out column widths, and the height a cell
    // needs in `width` (its text's; 15 for a text area or pop-up; 0 for a
    // cell shown by an embedded container, which the editing code measures).
    virtual const std::vector<std::int64_t>& RowsColumnWidths() = 0;
    virtual std::int64_t RowsMeasureCell(std::int64_t row, DisplayColumn column, std::int64_t width) = 0;
};

class GridRows {
public:
    // `animations` is the view's record of its animations: the rows run the
    // folder's frames on it (the renderer reads it to draw them).
    GridRows(GridRowsHost& host, RowLayoutHost& layoutHost, const std::shared_ptr<DataSource>& store,
             ViewAnimations& animations);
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
    bool LayoutPending() const { return layoutTimer_ && layoutTimer_->Mode() > 0; }
    // Runs the pass now (a pending firing is cancelled), or only when armed
    // (what every cell rectangle asks first: kept inline).
    void LayOutNow();
    void LayOutIfPending() {
        if (LayoutPending()) LayOut();
    }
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

    // ---- what a drag and the painting mark on the rows ----
    // The row dragged rows are dropped under (-1 none, -2 the drag is out of
    // the view), and a new one set:
    // the new row, then the old one, queued for a repaint.
    std::int64_t ParentForDrag() const { return parentForDrag_; }
    void setParentForDrag(std::int64_t row);
    // The group row drawn floating under the heading and its bottom edge,
    // as the painting recorded them (row -1: none); recording no row keeps
    // the bottom recorded last, forgetting sets both back.
    const FloatingGroupRow& FloatingGroup() const { return floatingGroup_; }
    void SetFloatingGroup(std::int64_t row, std::int64_t bottom);
    void ForgetFloatingGroup() { floatingGroup_ = FloatingGroupRow{}; }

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
    // Sorts now by the sort column, records the rows as that sort left them
    // and repaints the view (the sort of the owner's Sort and of a press on
    // a sortable heading).
    void SortNow();
    // Whether the rows stand as the owner's last sort left them, by the
    // same column and direction, no cell changed since.
    bool StillSorted() const;

    // ---- folders ----
    // Expands the folder at `row`, letting the owner add its children.
    void doExpandRow(std::int64_t row);
    // One frame of the folder animation (the pre-render step calls it while
    // FolderAnimationTimer is set). Ends after mFolderAnimationDuration or
    // once the eased progress passes 0.99.
    void StepFolderAnimation();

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
    // The store's row text source (DataSource::setRowTextSource).
    void setiRowTextSource(std::shared_ptr<const RowTextSource> source);
    void setiListCount(std::int64_t n);
    void setiRowDepth(std::int64_t row, std::int64_t depth);
    fw::ObjectRef iRowPicture(std::int64_t row) const;
    void setiRowPicture(std::int64_t row, const fw::ObjectRef& picture);
    void setiRowTag(std::int64_t row, const fw::Variant& tag);
    bool iRowIsVisible(std::int64_t row);
    // The next (direction above 0) or previous (below 0) row that is not
    // hidden, or with direction 0 the row itself when it is not hidden (else
    // the next); the row count when none follows, -1 when none precedes.
    std::int64_t find_nextVisibleRow(std::int64_t row, std::int64_t direction) const;
    void setiGroupSuppressShowHideText(std::int64_t row, bool suppress);
    // Stores a changed row height and forgets the row tops from the row.
    void setiRowHeight(std::int64_t row, std::int64_t height);

    // ---- heights ----
    // The height a row is drawn at: its own, at least its tallest cell. With
    // `measure` (printing) the row's texts are measured in the given column
    // widths (every column and the laid-out widths when the lists are
    // empty), starting at the default height. `width` is the total the given
    // widths were made for (-1 the view's width).
    std::int64_t EffectiveRowHeight(std::int64_t row, bool measure, const std::vector<std::int64_t>& columns,
                                    const std::vector<std::int64_t>& widths, std::int64_t width);
    // Changes the cell's height at once, or, with `animate` and the cell in
    // view, over 200 ms from its present height.
    void setiCellHeight(std::int64_t row, OwnerColumn column, bool animate, std::int64_t height);

    // ---- cell-height animations ----
    // One running animation: when it began (fw::Microseconds()), from and to.
    struct CellHeightAnimation {
        double StartTime = 0;
        std::int64_t StartHeight = 0;
        std::int64_t DestinationHeight = 0;
    };
    using CellHeightAnimations = std::vector<std::pair<ViewCellKey, CellHeightAnimation>>;
    // Starts (or restarts, keeping its place) the animation of a cell (row,
    // display column); the pre-render step then calls StepCellHeights.
    void AnimateCellHeight(ViewCellKey cell, const CellHeightAnimation& animation);
    // The running animations in the order they started, and whether the
    // pre-render step is to call StepCellHeights (still set for one frame
    // after the last one ended).
    const CellHeightAnimations& RunningCellHeights() const { return cellHeights_; }
    bool CellHeightsAnimating() const { return cellHeightsAnimating_; }
    // One frame: each running animation's height is stored; at most one
    // finished animation ends per frame.
    void StepCellHeights();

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
    ViewAnimations& animations_;
    RowLayout layout_;
    std::shared_ptr<TimerKRM> layoutTimer_, repaintTimer_;
    std::set<std::int64_t> queuedRows_;
    SortedRows sorted_;
    CellHeightAnimations cellHeights_;
    bool cellHeightsAnimating_ = false;
    std::int64_t parentForDrag_ = -1;
    FloatingGroupRow floatingGroup_;
};

}  // namespace ZarvoDataView::Internal
