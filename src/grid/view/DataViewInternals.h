#pragma once
// The grid's internal view: a scrolling canvas that shows one data store.
//
// DataViewInternals turns the store's rows and columns into positions on
// screen, answers the cell, column, row and selection operations that the
// public control (ZarvoDataView::DataView, its subclass) forwards to it, and
// raises the events that reach the control's owner. It is a thin class over
// collaborators that hold the work (docs/architecture.md, "The grid stack"):
//
//   ColumnLayout   column widths, edges, fitting, the widths text
//   RowLayout      row tops and the row at a height
//   CellCoverage   spans and cells covered by taller cells
//
// and, from the rendering and input code, the renderer, the heading and the
// input and editing controller. The names the behaviour is described with
// stay here (fields as references into the collaborators, operations as
// forwarding members), so each rule can be found by its name.
//
// The store's notifications (DataSourceHost) are the only channel from the
// store to the view. Work that a burst of changes needs once (a row layout,
// a column layout, a row repaint, the Change event) only arms a single-shot
// TimerKRM; arming an armed timer moves its firing one period on.
//
// Column numbers: public operations take the owner's column (OwnerColumn)
// and turn it into a display position with mapColumn on entry; what they
// report goes back through mapColumnGet. Everything inside works with display
// positions. Row numbers are row indices of the store's list.
//
// Events: ZarvoEvent slots (ZarvoEvent.h); an empty slot is "no handler" and
// each raise site names the answer that absence gives. The view's own events
// hide the canvas's events of the same name; the view handles the canvas's
// through ZarvoScrollingCanvas::Name, which its constructor fills.
//
// Failures: the view catches nothing. A nil argument or a missing store
// raises fw::NilObjectException, a row or column outside the grid
// fw::OutOfBoundsException where the operation says so, a value of the wrong
// kind fw::TypeMismatchException.
//
// The class is one unit spread over files by concern:
//   DataViewInternals.cpp   construction, open and close, window and focus
//                           states, pre-render, backing scale
//   ViewAppearance.cpp      theme changes, live resizing, tool tips
//   ViewGeometry.cpp        heading space, scroller area, cell rectangles,
//                           row tops and columns as the layout sees them,
//                           locked rows and columns
//   ViewScrolling.cpp       size, scroll and zoom changes; scrolling cells
//                           and rows into view
//   ViewColumns.cpp         column operations and column numbering
//   ViewCells.cpp           cell text and values, the remaining accessors,
//                           text heights
//   ViewAttributes.cpp      cell attributes with their fall-back
//   ViewProperties.cpp      configuration properties, sort state, heading press
//   ViewChecks.cpp          check boxes and check states
//   ViewRows.cpp            adding, inserting and removing rows, folders,
//                           expanding, sorting, row attributes
//   ViewRowHeights.cpp      effective row heights, animated cell heights
//   ViewBatching.cpp        the batching timers, the store's notifications,
//                           invalidation
//   ViewBinding.cpp         binding a store, the initial value, XML
//   ViewSelection.cpp       row and cell selection, the focused cell
//   ViewPaintServices.cpp   what the painting code provides to the rest
//                           (row caches, redraws, system colours, easing)
//   ViewEditServices.cpp    what the editing code provides to the rest
//                           (the edited cell, editor and container placement)
//
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "canvas/ZarvoEvent.h"
#include "canvas/ZarvoScrollingCanvas.h"
#include "grid/store/DataSource.h"
#include "grid/store/DataSourceHost.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/ColumnNumbers.h"
#include "grid/view/RowLayout.h"
#include "platform/core/Color.h"
#include "platform/core/Geometry.h"
#include "platform/core/Variant.h"
#include "platform/draw/Picture.h"
#include "support/TimerKRM.h"

class CellEdit;

namespace ZarvoDataView {
class CellContainer;
}

namespace ZarvoDataView::Internal {

class DataViewInternals : public ZarvoScrollingCanvas,
                          public DataSourceHost,
                          protected ColumnLayoutHost,
                          protected RowLayoutHost,
                          protected CellCoverageHost {
public:
    // Cached pictures of row segments, keyed by the row and the segment.
    using SegmentCache = std::unordered_map<std::uint64_t, fw::PictureRef>;
    using SegmentCacheRef = std::shared_ptr<SegmentCache>;
    // Cached heading pictures, keyed by the display column.
    using HeadingCache = std::unordered_map<std::int64_t, fw::PictureRef>;
    using HeadingCacheRef = std::shared_ptr<HeadingCache>;
    using RectCache = std::unordered_map<ViewCellKey, fw::Rect, ViewCellKeyHash>;
    using ContainerRef = std::shared_ptr<ZarvoDataView::CellContainer>;

    DataViewInternals();
    ~DataViewInternals() override;
    std::string ClassName() const override { return "DataViewInternals"; }

    // =====================================================================
    // Construction, lifecycle, window and focus states (DataViewInternals.cpp)
    // =====================================================================

    // The canvas's events, as the view handles them.
    void ViewOpen();
    void ViewClose();
    void ViewActivate();
    void ViewDeactivate();
    void ViewGotFocus();
    void ViewLostFocus();
    void ViewEnableMenuItems();
    bool ViewPreRender();
    void ViewBackingScaleChanged(double scale);

    // =====================================================================
    // Theme changes, live resizing, tool tips (ViewAppearance.cpp)
    // =====================================================================

    bool IsLiveResizing() const { return mIsLiveResizing; }
    void setIsLiveResizing(bool on);
    // Shows `text` as the tool tip of the view (plain text); "" removes it.
    void SetHelpTag(const std::string& text);
    // The canvas's ThemeChanged, as the view handles it.
    void ViewThemeChanged();

    // =====================================================================
    // Geometry: heading space, scroller area, cell rectangles, row tops
    // (ViewGeometry.cpp)
    // =====================================================================

    std::int64_t RowTop(std::int64_t row);
    void reset_rowtops(std::int64_t row);
    std::int64_t RowFromY(std::int64_t y, bool clampToCount);
    void AdjustScrollingLayerSize();
    fw::Rect Calculate_ScrollerBounds();
    // The cell's rectangle in view points (display column).
    fw::Rect Calculate_RectFromCell(std::int64_t row, DisplayColumn column);
    const std::vector<std::int64_t>& Calculate_ColumnWidths();
    std::int64_t Calculate_ColumnFromXY(std::int64_t x, bool clampToLast, bool allowPastEnd);
    void FindAllSpannedCells();
    void FindSpannedCellsForCell(std::int64_t row, DisplayColumn column);
    void FindAllCellOverlaps();
    void FindOverlapsForCell(std::int64_t row, DisplayColumn column);

    // =====================================================================
    // Size, scroll and zoom changes (ViewScrolling.cpp)
    // =====================================================================

    void ViewResizing();
    void ViewResized();
    void ViewScrolled();
    void ViewScrollingLayerSizeChanged();
    void ViewZoomChanged();
    void ViewAdjustScrollerBounds(fw::Rect& area);

    // =====================================================================
    // Column operations and column numbering (ViewColumns.cpp)
    // =====================================================================

    DisplayColumn mapColumn(OwnerColumn column) const;
    OwnerColumn mapColumnGet(DisplayColumn column) const;
    std::int64_t iColumnCount() const;

    // =====================================================================
    // Cell text and values, the remaining accessors (ViewCells.cpp)
    // =====================================================================

    std::int64_t iCellTextHeight(std::int64_t row, OwnerColumn column, std::int64_t width);

    // =====================================================================
    // Cell attributes with their fall-back (ViewAttributes.cpp)
    // =====================================================================

    // =====================================================================
    // Configuration properties, sort state, heading press (ViewProperties.cpp)
    // =====================================================================

    std::int64_t iHeadingHeight() const;
    std::int64_t iHeaderOffset() const { return miHeaderOffset; }
    std::int64_t iCellPadding() const { return miCellPadding; }
    std::string iTextFont() const;
    fw::Color iTextColor() const;
    std::int64_t iTextWrapMode() const { return miTextWrapMode; }
    bool iAutomaticCheckBoxes() const;
    void setiAutomaticCheckBoxes(bool on);
    bool mSortDesending() const;
    void iDragDelay(double seconds);
    void iEditDelay(double seconds);
    const std::string& mInitialValue() const { return mmInitialValue; }
    void setmInitialValue(const std::string& text);

    // =====================================================================
    // Check boxes and check states (ViewChecks.cpp)
    // =====================================================================

    // A check state is 0 (unchecked), 1 (checked) or 2 (mixed), kept by the
    // store per cell. The public members take the owner's column and map it
    // once; propagation then stays in that display column.

    // True exactly when the cell's state is 1; a mixed cell answers false.
    bool iCellCheck(std::int64_t row, OwnerColumn column) const;
    // Stores 1 or 0 when the state differs; never propagates, even with
    // automatic check boxes on.
    void setiCellCheck(std::int64_t row, OwnerColumn column, bool checked);
    bool iCellCheckEnabled(std::int64_t row, OwnerColumn column) const;
    void setiCellCheckEnabled(std::int64_t row, OwnerColumn column, bool enabled);
    std::int64_t iCellState(std::int64_t row, OwnerColumn column) const;
    // Stores the state; an unchanged state does nothing at all. With
    // automatic check boxes on, a change in display column 0 is copied to
    // every descendant (cascade true) and the ancestors are recomputed from
    // their children; a column with a check-all box has that box recomputed.
    // Nothing yields to the event loop while the rows are walked. Each row of
    // the subtree is visited once: a parent whose children are being set is
    // recomputed once after them rather than after every child, and a
    // check-all box once at the end of the outermost change.
    void setiCellState(std::int64_t row, OwnerColumn column, bool cascade, std::int64_t state);
    // setiCellState for a display column (the propagation's own steps).
    void SetCellStateAt(std::int64_t row, DisplayColumn column, bool cascade, std::int64_t state);
    // A row with children takes 1 when every child is 1, 0 when every child
    // is 0, else 2 (through the automatic rules without cascade); a row
    // without children keeps its state.
    void Calculate_CheckState(std::int64_t row, DisplayColumn column);
    // The column's check-all box from every row: 1 all checked (and at least
    // one row), 0 none checked or no rows, 2 otherwise. A change renews the
    // heading pictures.
    void calculate_columnCheckAllState(DisplayColumn column);

    // =====================================================================
    // Rows, folders, expanding, sorting, row attributes (ViewRows.cpp)
    // =====================================================================

    // Adding rows changes the store and arms AddRowCompleteTimer, whose
    // pass lays a burst out once. While the store's CurrentParent is set,
    // added rows become that row's children.
    // Cost when the pass is forced after every addition (a row scrolled into
    // view right after it is added): an appended row keeps the cached row
    // tops, a row landing inside them forgets only those past it, and a sort
    // forgets them only from the first row it moved. What stays per addition
    // is the sort itself while a sort column is set (the store's sort,
    // O(n log n)) and finding spans and overlaps again (O(cells with spans or
    // heights of their own)); add the rows first, then scroll, to pay once.
    virtual void iAddRow();
    virtual void iAddRow(const std::vector<std::string>& texts);
    virtual void iAddRow(const std::string& text);
    // An empty row, then each value into the owner's column of its index.
    virtual void iAddRow(const std::vector<fw::Variant>& values);
    void iAddRows(const std::vector<std::string>& texts, const std::vector<fw::Variant>& tags);
    // A child row after the parent's descendants; forgets the row tops from
    // the parent on and drops every row picture.
    void iAddChildRow(std::int64_t parent, const std::vector<std::string>& texts);
    void iAddChildRow(std::int64_t parent, const std::string& text);
    void iAddChildRow(std::int64_t parent, const std::vector<fw::Variant>& values);
    // iAddRow(texts), then the new row marked as a folder; the view becomes
    // hierarchical.
    void iAddFolder(const std::vector<std::string>& texts);

    // Inserting at a display index: the store's insertion, the layout timer
    // armed, row tops forgotten from the row and the pictures of the rows
    // from there to the end dropped.
    virtual void iInsertRow(std::int64_t row, const std::vector<std::string>& texts, std::int64_t depth);
    virtual void iInsertRow(std::int64_t row, const std::string& text, std::int64_t depth);
    virtual void iInsertRow(std::int64_t row, const std::vector<fw::Variant>& values, std::int64_t depth);
    virtual void iInsertRows(std::int64_t row, const std::vector<std::string>& texts,
                             const std::vector<fw::Variant>& values);
    virtual void iInsertFolder(std::int64_t row, const std::string& text, std::int64_t depth);
    // Removes the row with its descendants; the parent's check states (or
    // the check-all boxes of a top-level row) follow. A negative row does
    // nothing.
    virtual void iRemoveRow(std::int64_t row);
    virtual void iDeleteAllRows();
    // Collapses a folder (no animation; the disclosure click animates).
    virtual void iCollapseRow(std::int64_t row);
    virtual void iUnhideAllRows();

    // Expands a folder with the owner's help: the folder becomes the store's
    // CurrentParent while ExpandRow lets the owner add its children, then
    // the previous CurrentParent is back (also when the handler throws), the
    // rows are sorted, row tops are forgotten once from the folder on and
    // the row-complete pass runs at once. Costs no call per child into
    // anything that costs O(rows).
    void doExpandRow(std::int64_t row);
    // One frame of the folder animation; the pre-render step calls it while
    // FolderAnimationTimer is set. Ends after mFolderAnimationDuration or
    // once the eased progress passes 0.99.
    void HandleTimer_FolderAnimation();
    // The heights of the folder's descendants into FolderAnimationMax (device
    // pixels, hidden rows 0); the row painting draws ChildRowsImage from it.
    void Render_ChildRows(std::int64_t row);
    // Sorts the rows by mSortColumn: by the owner's CompareRows when a probe
    // comparison says the owner sorts, else by the store; then spans and
    // overlaps are found again, every row picture is dropped and an edit in
    // progress follows its row. Row tops are forgotten only from the first
    // row whose place changed. A store sort costs O(n log n) each call, so a
    // caller that forces the row-complete pass after every added row (for
    // instance scrolling each new row into view while a sort column is set)
    // pays it per row; batching the additions pays it once.
    void doSort(TimerKRM* timer = nullptr);
    // The owner's sort: adjacent exchanges, jumping forward after a row has
    // moved back. Rows only ever change places, so a handler that throws
    // leaves a permutation of the rows. Ends after at most n * n + 2n + 16
    // comparisons, so a comparison that is never "equal" or contradicts
    // itself cannot keep it going; results are read by their sign.
    void doCompareRowsSort();
    // doCompareRowsSort's work; answers the first row that changed place
    // (-1 none).
    std::int64_t RunCompareRowsSort();
    // After a row was added: forgets the row tops past it when it landed
    // inside the cached ones, and arms AddRowCompleteTimer.
    void NoteRowAdded();
    // The cell's type: its own, else its column's; 0 for a negative row or
    // column.
    std::int64_t EffectiveCellType(std::int64_t row, DisplayColumn column) const;
    std::int64_t EffectiveCellValign(std::int64_t row, DisplayColumn column) const;
    virtual std::int64_t get_cellWrap(std::int64_t row, DisplayColumn column) const;
    // Drops the pictures of `row` and of every row after it. Cost follows
    // the cached pictures: when more rows follow than pictures are cached,
    // every row picture is dropped instead.
    void Clear_CachedRowsAfter(std::int64_t row);

    // Row attributes; rows are display indices, writes queue the row or arm
    // the layout timer as each needs.
    std::int64_t iListCount() const;
    void setiListCount(std::int64_t n);
    std::int64_t RowCount() const;
    std::int64_t iLastIndex() const;
    bool iHasCellHeights() const;
    bool iChildrenPersist() const;
    void setiChildrenPersist(bool on);
    std::int64_t iRowDepth(std::int64_t row) const;
    void setiRowDepth(std::int64_t row, std::int64_t depth);
    bool iRowExpanded(std::int64_t row) const;
    void setiRowExpanded(std::int64_t row, bool expanded);
    bool iRowHidden(std::int64_t row) const;
    void setiRowHidden(std::int64_t row, bool hidden);
    bool iRowIsFolder(std::int64_t row) const;
    bool iRowIsGroup(std::int64_t row) const;
    void setiRowIsGroup(std::int64_t row, bool group);
    void setiRowIsFolder(std::int64_t row, bool folder);
    fw::ObjectRef iRowPicture(std::int64_t row) const;
    void setiRowPicture(std::int64_t row, const fw::ObjectRef& picture);
    std::int64_t iRowSpan(std::int64_t row, OwnerColumn column) const;
    void setiRowSpan(std::int64_t row, OwnerColumn column, std::int64_t span);
    fw::Variant iRowTag(std::int64_t row) const;
    void setiRowTag(std::int64_t row, const fw::Variant& tag);
    // Whether the row's first cell lies within the vertical extent of the
    // view (both edges inclusive).
    bool iRowIsVisible(std::int64_t row);
    bool iGroupSuppressShowHideText(std::int64_t row) const;
    void setiGroupSuppressShowHideText(std::int64_t row, bool suppress);
    bool iHierarchical() const;
    void iHierarchical(bool on);

    // =====================================================================
    // Effective row heights, animated cell heights (ViewRowHeights.cpp)
    // =====================================================================

    // A row's own height: the store's default outside the list, else the
    // store's row height (on a failure of the store, the default, 1.2 times
    // it for a group row).
    std::int64_t iRowHeight(std::int64_t row) const;
    // Stores a changed height and forgets the row tops from the row.
    void setiRowHeight(std::int64_t row, std::int64_t height);
    // The height a row is drawn at: its own, at least its tallest cell. With
    // `measure` (printing) the row's texts are measured in the given column
    // widths (every column and the computed widths when the lists are
    // empty), starting at the default height; progress and pop-up cells
    // count 15. `width` is the total the given widths were made for (-1 the
    // view's width); computed widths are always the view's layout. Cells with
    // an embedded container add nothing (containers are measured by the
    // editing code, which places them).
    std::int64_t EffectiveRowHeight(std::int64_t row, bool measure, const std::vector<std::int64_t>& columns,
                                    const std::vector<std::int64_t>& widths, std::int64_t width);
    // The cell's height: the store's cell height when the store keeps any,
    // else the row's height.
    std::int64_t iCellHeight(std::int64_t row, OwnerColumn column) const;
    // Changes the cell's height at once, or, with `animate` and the cell in
    // view, over kCellHeightAnimationMicros from its present height.
    void setiCellHeight(std::int64_t row, OwnerColumn column, bool animate, std::int64_t height);
    // One frame of the cell-height animations (the pre-render step calls it
    // while CellHeightAnimationTimer is set): each running animation's
    // height is stored; at most one finished animation ends per frame.
    void HandleTimer_CellHeightAnimation();
    static constexpr double kCellHeightAnimationMicros = 200000;

    // =====================================================================
    // Batching timers, store notifications, invalidation (ViewBatching.cpp)
    // =====================================================================

    void HandleTimer_AddRowComplete(TimerKRM& t);
    void HandleTimer_AddColumnComplete(TimerKRM& t);
    void HandleTimer_InvalidateRows(TimerKRM& t);
    void HandleTimer_RaiseChange(TimerKRM& t);
    void doRaiseChangeEvent();
    void InvalidateAllCells();
    void iInvalidateRow(std::int64_t row);
    void iInvalidateCell(std::int64_t row, OwnerColumn column);
    void InvalidateRowImmediatly(std::int64_t row);

    const DataSource* HostedDataSource() const override { return iDataSource.get(); }
    void HandeDataSource_CellChanged(std::int64_t row, std::int64_t column, bool scrollIntoView) override;
    void HandeDataSource_ColumnAdded(std::int64_t column) override;
    void HandeDataSource_CountChanged() override;
    void HandeDataSource_DataChanged() override;
    void HandeDataSource_RowChanged(std::int64_t row, bool scrollIntoView) override;

    // =====================================================================
    // Binding a store, the initial value, XML (ViewBinding.cpp)
    // =====================================================================

    // Shows `store` (a new empty store when null).
    void iSetDataSource(const DataSourceRef& store);
    void LoadInitialValue();

    // =====================================================================
    // Row and cell selection, the focused cell (ViewSelection.cpp)
    // =====================================================================

    OptionalCell FocusedCell() const { return mFocusedCell; }
    void setFocusedCell(OptionalCell cell);

    // =====================================================================
    // Services of the painting code (ViewPaintServices.cpp)
    // =====================================================================

    // The view's positional key of a cell; with `translate` the column is an
    // owner's column and goes through mapColumn first.
    ViewCellKey Make_cellKey(std::int64_t row, std::int64_t column, bool translate) const;
    // The row-segment cache of the current focus state.
    SegmentCacheRef& RenderedRows();
    void Clear_CachedRow(std::int64_t row);
    void iRedraw();
    void iRerender();
    void Calculate_cacheRowCount();
    void UpdateSystemColors();
    void doRaiseThemechanged();
    bool iUsesSystemHeaders() const { return mUsesSystemHeaders; }
    void setiUsesSystemHeaders(bool on);
    void HandleTimer_ZoomReRender(TimerKRM& t);
    static double Calculate_EaseInOut(double elapsed, double duration);
    static double Calculate_EaseInOutShort(double elapsed, double duration);

    // =====================================================================
    // Services of the editing code (ViewEditServices.cpp)
    // =====================================================================

    void HandleTimer_HoldingMouse(TimerKRM& t);
    void HandleTimer_HoveringMouse(TimerKRM& t);
    // The cell being edited; setting nothing ends the edit.
    OptionalCell editingCell() const { return meditingCell; }
    void seteditingCell(OptionalCell cell);
    void Adjust_EditCell();
    bool FocusIsChild();
    ContainerRef AdjustContainers(std::int64_t x, std::int64_t y, bool a, bool b);
    DisplayColumn find_nextVisibleColumn(DisplayColumn column) const;
    std::int64_t find_nextVisibleRow(std::int64_t row, std::int64_t direction) const;
    std::int64_t ParentForDrag() const { return mParentForDrag; }
    void setParentForDrag(std::int64_t row);

    // =====================================================================
    // Events raised to the owner (see ZarvoEvent.h). Those of the same name
    // as the canvas's hide them.
    // =====================================================================

    ZarvoEvent<DataSourceRef()> getDataSource;
    ZarvoEvent<void()> Open;
    ZarvoEvent<void()> CloseEvent;
    ZarvoEvent<void()> Activate;
    ZarvoEvent<void()> Deactivate;
    ZarvoEvent<void()> GotFocus;
    ZarvoEvent<void()> LostFocus;
    ZarvoEvent<void()> EnableMenuItems;
    ZarvoEvent<void(double scale)> BackingScaleChanged;
    ZarvoEvent<void()> ThemeChanged;
    ZarvoEvent<void(fw::Rect& area)> AdjustScrollerBounds;
    ZarvoEvent<void()> Resizing, Resized, Scrolled, ScrollingLayerSizeChanged, ZoomChanged;
    ZarvoEvent<void()> Change;
    // Rows, folders, expanding and sorting:
    ZarvoEvent<void(std::int64_t row)> ExpandRow;
    ZarvoEvent<void(std::int64_t row)> CollapseRow;
    // Answers true when the owner compares rows; `result` -1, 0 or 1.
    ZarvoEvent<bool(std::int64_t row1, std::int64_t row2, std::int64_t column, std::int64_t& result)> CompareRows;
    // Effective row heights:
    ZarvoEvent<void(const ContainerRef& container)> PopulateCell;

    // =====================================================================
    // Fields
    // =====================================================================

    // ---- the store and the collaborators ----
    DataSourceRef iDataSource;
    ColumnLayout columnLayout_;
    RowLayout rowLayout_;
    CellCoverage coverage_;

    // ---- timers (owned by the view; none runs after construction) ----
    std::shared_ptr<TimerKRM> AddRowCompleteTimer, AddColumnCompleteTimer, ChangeTimer, HoldingTimer,
        HoveringTimer, RowInvalidateTimer, zoomRerenderTimer;

    // ---- caches of the painting ----
    SegmentCacheRef mRenderedRows, mRenderedRowsUnfocus, mRenderedRowsInactive;
    SegmentCacheRef mRenderedLockedColumnRows, mRenderedLockedColumnRowsUnfocus, mRenderedLockedColumnRowsInactive;
    HeadingCacheRef RenderedHeading;
    std::vector<std::pair<std::int64_t, std::int64_t>> RowSegCacheList;
    std::vector<std::int64_t> CachedLockedColRows;
    std::vector<fw::PictureRef> RowPictureCache;
    std::vector<fw::PictureRef> DraggingColumnImages;
    std::int64_t CacheRowCount = 200;
    bool LastActiveState = true;

    // ---- layout, as the collaborators hold it ----
    std::vector<std::int64_t>& RowTops = rowLayout_.RowTops;
    std::vector<bool>& RowBGSequence = rowLayout_.RowBGSequence;
    std::vector<std::int64_t>& CachedColumnWidths = columnLayout_.CachedColumnWidths;
    std::vector<double>& ScaledColumnWidths = columnLayout_.ScaledColumnWidths;
    std::vector<double>& colx = columnLayout_.colx;
    std::string& inspectorColumnWidths = columnLayout_.inspectorColumnWidths;
    CellCoverage::CellMap& SpannedCells = coverage_.SpannedCells;
    CellCoverage::CellMap& OverlappedCells = coverage_.OverlappedCells;
    std::unordered_map<std::int64_t, std::int64_t>& OverlappedRows = coverage_.OverlappedRows;
    std::unordered_map<ViewCellKey, fw::Rect, ViewCellKeyHash>& gridLineRects = coverage_.gridLineRects;
    fw::Rect ScrollerBounds{0, 0, 100, 100};
    std::int64_t mLockedRowCount = 0;
    std::int64_t mLockedColumnCount = 0;
    std::int64_t FloatingGroupHeading = -1;
    std::int64_t FloatingGroupBottom = 0;

    // ---- column fitting, resizing and dragging ----
    std::int64_t mColumnResizingMode = 0;
    std::int64_t mColumnUserResizingMode = 0;
    bool mAllowsOverflow = false;
    bool mAllowsUnderflow = false;
    bool mUseTempDataSourceForColumnResize = false;
    DataSourceRef DataSourceTempStorageForResizing;
    std::int64_t ColumnResizeLastAcceptedX = 0;
    std::int64_t ColumnDragNewIndex = 0;
    std::int64_t mColumnResizingIndex = -1;
    std::int64_t ColumnDraggingIndex = -1;
    std::vector<std::int64_t> ColumnDragCurrentPos, ColumnDragNewPositions;
    std::vector<std::string> DragResizeColumnOrigins;
    bool mZoomScalesColumnWidths = false;
    ListColumnRef miColumnDefaults;

    // ---- per-cell records ----
    // Running cell-height animations in the order they started (a restarted
    // cell keeps its place); see HandleTimer_CellHeightAnimation.
    struct CellHeightAnimation {
        double StartTime = 0;  // fw::Microseconds() when it began
        std::int64_t StartHeight = 0;
        std::int64_t DestinationHeight = 0;
    };
    std::vector<std::pair<ViewCellKey, CellHeightAnimation>> CellHeightAnimatingDict;
    std::set<std::int64_t> InvalidRows;
    RectCache CheckBoxHitRects, DisclosureHitRects;
    std::unordered_map<std::string, fw::Color> SystemColorsDict;
    std::map<ContainerRef, ContainerRef> CellContainerClones;

    // ---- settings ----
    bool mUsesSystemColors = true;
    bool mUsesSystemHeaders = true;
    bool mUsesSystemSortIndicators = true;
    bool mControlCellsUseSystemFont = true;
    bool mColumnsResizable = true;
    bool mGridlinePaintEnabled = true;
    bool iDrawsCellRect = true;
    bool iFloatGroupRows = true;
    bool mEnableDrag = false;
    bool mPaintEmptyRows = false;
    bool iSnapToRowTops = false;
    bool iTabToEditableCellsOnly = false;
    bool IRequiresSelection = false;
    std::int64_t mSelectionType = 0;
    std::int64_t mVerticalAlignment = 2;
    std::int64_t miHeaderOffset = 0;
    double mDragDelay = 0.8;
    double mEditDelay = 0;
    std::string mTextFont;
    double mTextSize = 0;
    bool mTextBold = false;
    bool mTextItalic = false;
    std::string mmInitialValue;
    bool miUsesAlternatingRowColors = false;
    std::int64_t miTextWrapMode = 0;
    std::int64_t miHeadingHeight = 0;
    bool miHasHeading = false;
    std::string miGroupShowText, miGroupHideText;
    bool miGridLinesHorizontal = false;
    bool miGridLinesVertical = false;
    bool miFlatHeader = false;
    std::int64_t miCellPadding = 0;
    double mHeadingTextSize = 0;
    std::string mHeadingFont;
    bool mColorIzedHeader = false;
    bool iAccessColumnsByInsertionOrder = false;
    bool HeadingWasSet = false;
    std::int64_t mSortColumn = -1;

    // ---- colours ----
    fw::Color miTextColor = fw::Color::FromPacked(0x000000);
    fw::Color miListBackgroundColorA = fw::Color::FromPacked(0xFFFFFF);
    fw::Color miListBackgroundColorB = fw::Color::FromPacked(0xFFFFFF);
    fw::Color miListBackgroundColorASYS = fw::Color::FromPacked(0xFFFFFF);
    fw::Color miListBackgroundColorBSYS = fw::Color::FromPacked(0xFFFFFF);
    fw::Color miListHighlightedTextColor = fw::Color::FromPacked(0xFFFFFF);
    fw::Color miListDisabledHighlightColor = fw::Color::FromPacked(0xCCCCCC);
    fw::Color miListDisabledTextColor = fw::Color::FromPacked(0x666666);
    fw::Color miHeadingBGColor = fw::Color::FromPacked(0x444444);
    fw::Color miHeadingTextColor = fw::Color::FromPacked(0xFFFFFF);
    fw::Color miHeadingDisabledTextColor = fw::Color::FromPacked(0x666666);
    fw::Color miListHighlightColor = fw::Color::FromPacked(0x000000);
    fw::Color miHeadingSelectedBGColor = fw::Color::FromPacked(0x000000);
    fw::Color miHeadingSelectedTextColor = fw::Color::FromPacked(0x000000);
    fw::Color miGridLinesHorizontalColor = fw::Color::FromPacked(0x000000);
    fw::Color miGridLinesVerticalColor = fw::Color::FromPacked(0x000000);

    // ---- folders and cell-height animations ----
    bool FolderAnimationTimer = false;
    double FolderAnimationStartTime = -1;
    std::int64_t FolderAnimationStartRow = -1;
    std::int64_t FolderAnimationEndRow = -1;
    std::int64_t FolderAnimationMax = 0;
    bool FolderAnimationExpanding = false;
    double FolderAnimationpercent = 1.0;
    fw::PictureRef ChildRowsImage;
    double mFolderAnimationDuration = 0;
    // Row ID of the row whose cell is edited; -1 when no edit is open.
    std::int64_t LastEditingRow = -1;
    bool CellHeightAnimationTimer = false;
    // Check states: rows whose children are being set (row IDs, outermost
    // first), the nesting of state changes and the check-all boxes to
    // recompute when the outermost change ends.
    std::vector<std::uint32_t> checkCascadeRows_;
    int checkChangeDepth_ = 0;
    std::set<std::int64_t> pendingCheckAllColumns_;

    // ---- gesture, editing and drag state (painting and input code) ----
    std::int64_t mHeaderHoverColumn = -1;
    std::int64_t LastHeadingColumnMouseDown = -1;
    std::int64_t mParentForDrag = -1;
    std::int64_t DropInsertionAfterRow = -2;
    OptionalCell LastMousingCell;
    OptionalCell LastClickedCell;
    OptionalCell meditingCell;
    OptionalCell dateChooserCell;
    OptionalCell mFocusedCell;
    bool DragRowAnimationTimer = false;
    bool ColDragAnimating = false;
    bool DragrowAnimationRendered = true;
    bool PreventDoubleClick = false;
    bool DidClickInSelection = false;
    bool PopulatingContainer = false;
    bool inDepopulate = false;
    bool inThemeChanged = false;
    fw::PictureRef DraggingRowsImage;
    fw::PictureRef CheckboxCheckedPic, CheckboxInactiveCheckedPic, CheckboxUncheckedPic, CheckboxMixedPic,
        CheckboxInactiveMixedPic, PopupArrowsImage, PopupCalImage;
    bool CHeckBoxImageValid = false;

    // ---- the cell editor and the native side ----
    std::shared_ptr<CellEdit> Edit;
    bool mIsLiveResizing = false;

protected:
    // ---- the canvas's framework events the view handles ----
    void Event_Deactivate() override;
    void Event_GotFocus() override;
    void Event_LostFocus() override;
    void Event_EnableMenuItems() override;

    // ---- ColumnLayoutHost (ViewGeometry.cpp) ----
    double LayoutViewWidth() const override;
    bool LayoutAutoHideScrollers() const override;
    bool LayoutVScrollerIsVisible() const override;
    double LayoutScrollbarSpace() const override;
    bool LayoutBordered() const override;
    double LayoutZoom() const override;
    double LayoutAppliedZoom() const override;
    double LayoutBackingScale() const override;
    std::int64_t LayoutContentWidth() const override;
    void LayoutSetContentWidth(std::int64_t width) override;
    ColumnFitSettings FitSettings() const;

    // ---- RowLayoutHost (ViewGeometry.cpp) ----
    DataSource& LayoutStore() override;
    std::int64_t LayoutRowHeight(std::int64_t row) override;
    std::int64_t LayoutFloatingGroupHeading() const override;
    std::int64_t LayoutFloatingGroupBottom() const override;
    double LayoutScrollPositionY() const override;
    std::int64_t LayoutHeadingSpaceScaled() override;
    bool LayoutRowTopsFrozen() const override;
    void LayoutTotalHeightChanged() override;

    // ---- CellCoverageHost (ViewGeometry.cpp) ----
    DataSource& CoverageStore() override;
    std::int64_t CoverageRowTop(std::int64_t row) override;
    std::int64_t CoverageRowHeight(std::int64_t row) override;
    fw::Rect CoverageCellRect(std::int64_t row, std::int64_t column) override;

    // The store shown; fw::NilObjectException when there is none.
    DataSource& Store() const;

private:
    // Keeps the store's weak reference to this view alive exactly as long
    // as the view (the store's host list holds an alias of it).
    std::shared_ptr<int> hostAnchor_ = std::make_shared<int>(0);

protected:
    std::shared_ptr<DataSourceHost> HostReference() {
        return std::shared_ptr<DataSourceHost>(hostAnchor_, static_cast<DataSourceHost*>(this));
    }
    void ReleaseHostReference() { hostAnchor_.reset(); }
};

}  // namespace ZarvoDataView::Internal
