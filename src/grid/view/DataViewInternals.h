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

    // =====================================================================
    // Rows, folders, expanding, sorting, row attributes (ViewRows.cpp)
    // =====================================================================

    std::int64_t iListCount() const;
    bool iRowIsGroup(std::int64_t row) const;
    void setiRowIsFolder(std::int64_t row, bool folder);
    void iHierarchical(bool on);

    // =====================================================================
    // Effective row heights, animated cell heights (ViewRowHeights.cpp)
    // =====================================================================

    std::int64_t iRowHeight(std::int64_t row) const;

    // =====================================================================
    // Batching timers, store notifications, invalidation (ViewBatching.cpp)
    // =====================================================================

    // The four batching timers' actions. Each is a single-shot timer armed by
    // the operations that need its work; a burst of armings ends in one firing,
    // one period after the last (rows 5 ms, columns 10 ms, row repaints 5 ms,
    // Change 10 ms). The row layout is also run directly, with
    // AddRowCompleteTimer, where an operation needs it at once.
    void HandleTimer_AddRowComplete(TimerKRM& t);
    void HandleTimer_AddColumnComplete(TimerKRM& t);
    // Repaints the rows recorded in InvalidRows. It takes the whole record
    // first and works on that, so rows invalidated while it runs stay
    // recorded (and the timer armed) for the next firing.
    void HandleTimer_InvalidateRows(TimerKRM& t);
    void HandleTimer_RaiseChange(TimerKRM& t);
    // Arms ChangeTimer: Change is raised once for a burst of selection changes.
    void doRaiseChangeEvent();
    // Drops every cached row picture and invalidates the canvas; nothing
    // before the canvas is open.
    virtual void InvalidateAllCells();
    // Records the row in InvalidRows and arms RowInvalidateTimer; any row
    // number is accepted.
    virtual void iInvalidateRow(std::int64_t row);
    // The cell's whole row is queued (the column plays no part).
    virtual void iInvalidateCell(std::int64_t row, OwnerColumn column);
    // Repaints one cell now: drops its row's pictures and refreshes the band
    // of the cell across the content's width (a locked row shifted by the
    // scroll position).
    virtual void iInvalidateCell(ViewCellKey key);
    // Drops the row's pictures and refreshes the row's band now.
    virtual void InvalidateRowImmediatly(std::int64_t row);

    const DataSource* HostedDataSource() const override { return iDataSource.get(); }
    void HandeDataSource_CellChanged(std::int64_t row, std::int64_t column, bool scrollIntoView) override;
    void HandeDataSource_ColumnAdded(std::int64_t column) override;
    void HandeDataSource_CountChanged() override;
    void HandeDataSource_DataChanged() override;
    void HandeDataSource_RowChanged(std::int64_t row, bool scrollIntoView) override;

    // ---- batching (ViewBatching.cpp) ----
    // Replaces the six row-picture caches and gridLineRects by empty ones and
    // empties RowSegCacheList and CachedLockedColRows, open or not.
    void DropRowPictures();
    // The repaint of one queued row: its pictures dropped (and, once the view
    // has embedded containers, those of the row placed again).
    virtual void RepaintQueuedRow(std::int64_t row);
    // The row layout's and column layout's re-sort by mSortColumn (when it
    // names a column): the store's column sort in the direction
    // mSortDesending gives, for more than one row.
    void SortRowsForLayout();
    // Brings a cell the store changed (a display column) into view: nothing
    // for a row outside the list or a column past the last; otherwise the
    // canvas scrolls its rectangle into the scroller area.
    void ScrollStoreCellIntoView(std::int64_t row, DisplayColumn column);

    // =====================================================================
    // Binding a store, the initial value, XML (ViewBinding.cpp)
    // =====================================================================

    // Shows `store` (a new empty store when null): the view leaves the old
    // store's host list and joins the new one's. When the store changes,
    // what the view kept of the old one goes: the edit ends, LastClickedCell,
    // row tops, spans, overlaps, grid-line rectangles, hit rectangles and
    // row pictures are dropped, the heading is renewed and a row layout is
    // armed. Then the content size and the column layout follow the store.
    virtual void iSetDataSource(const DataSourceRef& store);
    // A new empty store (for subclasses and owners; the view's own code makes
    // its stores directly).
    virtual DataSourceRef MakeNewDataSource();
    // A second store reference, apart from the one shown; reading makes one
    // when none is set. Writing registers the view with it (never twice with
    // the store it shows, and leaving it never unregisters the view from the
    // store it shows).
    DataSourceRef iDataSourcex();
    void setiDataSourcex(const DataSourceRef& store);
    // Parses mInitialValue (line ends normalised to LF and stored back): with
    // the heading shown and no heading set explicitly the first line gives the
    // column headings (columns added as needed); every other line, empty ones
    // included, is appended as a row of tab-separated texts.
    void LoadInitialValue();
    // Normalises every line end (CR LF, CR, LF) to LF.
    static std::string NormalizeLineEnds(const std::string& text);
    // The store's XML document of the listed rows (all for an empty list);
    // hidden rows are always marked.
    virtual std::unique_ptr<pugi::xml_document> toXML(const std::vector<std::int64_t>& rows, bool withColumns,
                                                      bool withParents, bool withPictures) const;

    // ---- binding (ViewBinding.cpp) ----
    DataSourceRef mDataSource;

    // =====================================================================
    // Row and cell selection, the focused cell (ViewSelection.cpp)
    // =====================================================================

    // Rows are row indices. Columns of the public members are the owner's
    // (mapped once with mapColumn); isCellSelected and RowHasSelection take
    // display columns. The selection itself lives in the store.
    bool iSelected(std::int64_t row) const;
    bool iSelected(std::int64_t row, OwnerColumn column) const;
    // Selecting or deselecting: nothing when the store already says so;
    // with single selection the whole selection is cleared first; then the
    // store is told, the row is queued for repaint, LastClickedCell moves to
    // the cell and Change is armed (doRaiseChangeEvent).
    void setiSelected(std::int64_t row, bool selected);
    void setiSelected(std::int64_t row, OwnerColumn column, bool selected);
    bool iSelectable(std::int64_t row) const;
    bool iSelectable(std::int64_t row, OwnerColumn column) const;
    void setiSelectable(std::int64_t row, bool selectable);
    void setiSelectable(std::int64_t row, OwnerColumn column, bool selectable);
    // With multiple selection, selects every selectable row (or cell, in cell
    // selection mode); one Change for the burst.
    void iSelectAll();
    // Empties the store's selection, drops the pictures of the rows that had
    // any and invalidates the canvas; no Change.
    void iClearSelections();
    std::int64_t iSelCount() const;
    std::vector<std::int64_t> iSelectedRows() const;
    // One (row, display column) per selected cell.
    std::vector<GridCell> iSelectedCells() const;
    // The lowest selected row, -1 for none.
    std::int64_t iListIndex() const;
    // Makes `row` the only selected row (none for a negative row), moves the
    // anchor and the focused cell to it and raises Change at once.
    void setiListIndex(std::int64_t row);
    bool isCellSelected(std::int64_t row, DisplayColumn column) const;
    bool RowHasSelection(std::int64_t row) const;

    // The focused cell as the store keeps it: (row, display column).
    OptionalCell FocusedCell() const;
    // Queues the old and the new focused cell's rows, stores the cell in the
    // store (which keeps only a cell inside its rows and columns) and
    // invalidates the canvas. No comparison, no scrolling.
    void setFocusedCell(OptionalCell cell);
    // The focused cell with an owner's column.
    OptionalCell iFocusedCell() const;
    void setiFocusedCell(OptionalCell cell);
    // Focuses the cell (an owner's column; -1, -1 focuses none).
    void iFocusCell(std::int64_t row, OwnerColumn column);

    // ---- selection (ViewSelection.cpp) ----
    // False selects rows, true single cells.
    bool mCellSelectionMode = false;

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

    // The press-and-hold and hover timers' actions.
    void HandleTimer_HoldingMouse(TimerKRM& t);
    void HandleTimer_HoveringMouse(TimerKRM& t);
    // The cell being edited, (row, display column); setting nothing ends the
    // edit (the editor is hidden), setting a cell places the editor over it.
    OptionalCell editingCell() const { return meditingCell; }
    void seteditingCell(OptionalCell cell);
    // Places the editor over the edited cell again (after a scroll).
    void Adjust_EditCell();
    // True when the focused control of the view's window is the view or
    // inside it, or when the window has no focused control; false without a
    // window.
    bool FocusIsChild();
    // Places the embedded cell containers of the visible cells; the view has
    // none yet: nothing is moved and nothing is answered.
    ContainerRef AdjustContainers(std::int64_t x, std::int64_t y, bool a, bool b);
    // The first later column that is not hidden; `column` itself when none.
    DisplayColumn find_nextVisibleColumn(DisplayColumn column) const;
    // The next (direction 1) or previous (-1) row that is not hidden; the row
    // count when none follows, -1 when none precedes.
    std::int64_t find_nextVisibleRow(std::int64_t row, std::int64_t direction) const;
    std::int64_t ParentForDrag() const { return mParentForDrag; }
    // A new value queues the old and the new row for repaint.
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
    std::unordered_map<ViewCellKey, fw::Variant, ViewCellKeyHash> CellHeightAnimatingDict;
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
    double FolderAnimationStartTime = 0;
    std::int64_t FolderAnimationStartRow = 0;
    std::int64_t FolderAnimationEndRow = 0;
    std::int64_t FolderAnimationMax = 0;
    bool FolderAnimationExpanding = false;
    double FolderAnimationpercent = 1.0;
    fw::PictureRef ChildRowsImage;
    double mFolderAnimationDuration = 0;
    std::int64_t LastEditingRow = 0;
    bool CellHeightAnimationTimer = false;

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
