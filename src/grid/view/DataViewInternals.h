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
#include "platform/draw/SystemColors.h"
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

    // One step of each animation the pre-render pass drives (folders, cell
    // heights, dropped rows); each clears its flag when it ends.
    void HandleTimer_CellHeightAnimation();
    void HandleTimer_FolderAnimation();
    void HandleTimer_DragRowAnimation();

    // The cell editor's events, bound at Open. A paste or a key the view
    // does not take (false) is left to the editor.
    bool HandleEditCell_Paste(CellEdit& edit);
    bool HandleEditCell_KeyDown(CellEdit& edit, const std::string& key);
    void HandleEditCell_LostFocus(CellEdit& edit);
    void HandleEditCell_GotFocus(CellEdit& edit);
    void HandleEditCell_TextChanged(CellEdit& edit);

    // =====================================================================
    // Theme changes, live resizing, tool tips (ViewAppearance.cpp)
    // =====================================================================

    bool IsLiveResizing() const { return mIsLiveResizing; }
    void setIsLiveResizing(bool on);
    // Shows `text` as the tool tip of the view (plain text); "" removes it.
    void SetHelpTag(const std::string& text);
    // The canvas's ThemeChanged, as the view handles it.
    void ViewThemeChanged();

    // Live resizing follows the canvas's widget: a resize while a mouse
    // button is down starts it (or keeps it going); the button's release or
    // LiveResizeQuietMs without a further resize ends it.
    static constexpr double LiveResizeQuietMs = 300;
    void LiveResizeStep(bool buttonDown);
    void LiveResizeButtonReleased();
    void HandleTimer_LiveResizeQuiet(TimerKRM& t);

    // Appearance and live resizing: the palette subscription (made at Open,
    // dropped at Close) and the live-resize quiet timer.
    fw::SystemColors::Subscription themeSubscription_;
    std::shared_ptr<TimerKRM> LiveResizeTimer;

    // =====================================================================
    // Geometry: heading space, scroller area, cell rectangles, row tops
    // (ViewGeometry.cpp)
    // =====================================================================

    // Rows: row coordinates are unzoomed points from the top of row 0; a
    // row's content top is its row top plus the heading space / lZoom.
    std::int64_t RowTop(std::int64_t row);
    void reset_rowtops(std::int64_t row);
    std::int64_t RowFromY(std::int64_t y, bool clampToCount);
    // Height of a row as laid out: 0 when hidden (with `dragHiddenVisible`,
    // rows hidden only for a drag count as visible), else iRowHeight.
    std::int64_t RowHeightBase(std::int64_t row, bool dragHiddenVisible);
    bool RowHasCellHeight(std::int64_t row) const;
    // The row at a point; `inView`: (x, y) are view points, else y is a row y.
    std::int64_t iRowFromXY(std::int64_t x, std::int64_t y, bool inView);

    // Heading and locked-row space (scaled: zoomed, in view points).
    std::int64_t Calculate_HeadingSpace(bool scaled);
    std::int64_t Calculate_LockedRowSpace(bool scaled);
    // The content height from the rows, the heading and a dragged-rows image.
    void AdjustScrollingLayerSize();
    // The area in which the content scrolls: right of the locked columns,
    // below the heading.
    fw::Rect Calculate_ScrollerBounds();
    // The cell's rectangle in content points (display column); `scaled`:
    // zoomed but not shifted by the scroll position; `toRightEdge`: the last
    // column reaches the view's right edge.
    fw::Rect Calculate_RectFromCell(std::int64_t row, DisplayColumn column, bool scaled = false,
                                    bool toRightEdge = false);
    fw::Rect iRectFromCell(std::int64_t row, OwnerColumn column);
    fw::Rect iViewRectFromCell(std::int64_t row, OwnerColumn column);
    double iDefaultRowHeight() const;
    void setiDefaultRowHeight(double height);

    // Columns as the layout sees them (display positions).
    const std::vector<std::int64_t>& Calculate_ColumnWidths();
    // Widths of the given columns for a given total width; changes nothing.
    virtual std::vector<std::int64_t> Calculate_ColumnWidths(const std::vector<std::int64_t>& columns,
                                                             std::int64_t width);
    const std::vector<std::int64_t>& ColumnWidths();
    // WidthActual of the column; 0 for -1 (and any column outside the grid).
    std::int64_t mColumnWidth(DisplayColumn column) const;
    double Calculate_ColumnMinWidth(DisplayColumn column, std::int64_t available);
    double Calculate_ColumnMaxWidth(DisplayColumn column, std::int64_t available);
    std::int64_t Calculate_ColumnFromXY(std::int64_t x, bool clampToLast, bool allowPastEnd);
    // The column widths text (one expression per column, joined by ",").
    std::string iColumnWidths() const;
    void setiColumnWidths(const std::string& widths);
    std::string iDefaultColumnWidth();
    void setiDefaultColumnWidth(const std::string& expression);
    std::string iDefaultMinColumnWidth();
    void setiDefaultMinColumnWidth(const std::string& expression);
    // One step of a user resize: the right edge of column `column` to `x`
    // (content points).
    void Calculate_ColumnWidthsDrag(DisplayColumn column, std::int64_t x);
    std::int64_t ColumnResizingIndex() const { return mColumnResizingIndex; }
    void setColumnResizingIndex(std::int64_t column);
    // Fills ColumnDragNewPositions from ColumnDraggingIndex and ColumnDragNewIndex.
    void Calculate_ColDragNewPos();

    // Spans and overlaps (display columns).
    void FindAllSpannedCells();
    void FindSpannedCellsForCell(std::int64_t row, DisplayColumn column);
    void Clear_SpansForCell(std::int64_t row, DisplayColumn column);
    void FindAllCellOverlaps();
    void FindOverlapsForCell(std::int64_t row, DisplayColumn column);
    fw::Rect Calculate_GridRect(std::int64_t& row, std::int64_t& column);
    virtual void Add_GridRectToDict(std::int64_t row, std::int64_t column,
                                    std::unordered_map<std::int64_t, fw::Rect>& into, double x, double y,
                                    double scale);
    std::int64_t iColumnSpan(std::int64_t row, OwnerColumn column) const;
    void setiColumnSpan(std::int64_t row, OwnerColumn column, std::int64_t span);

    // Locked rows and columns.
    std::int64_t iLockedColumnCount() const { return mLockedColumnCount; }
    void setiLockedColumnCount(std::int64_t count);
    std::int64_t iLockedRowCount() const { return mLockedRowCount; }
    void setiLockedRowCount(std::int64_t count);
    void iLockRows(std::int64_t count) { setiLockedRowCount(count); }
    void iLockColumns(std::int64_t count) { setiLockedColumnCount(count); }

    // =====================================================================
    // Size, scroll and zoom changes (ViewScrolling.cpp)
    // =====================================================================

    void ViewResizing();
    void ViewResized();
    void ViewScrolled();
    void ViewScrollingLayerSizeChanged();
    void ViewZoomChanged();
    void ViewAdjustScrollerBounds(fw::Rect& area);

    // Scrolls so that the cell comes into the scroller area (duration in
    // seconds; -1 the canvas's ScrollToDuration, 0 at once).
    void iScrollCellIntoView(std::int64_t row, OwnerColumn column, double duration);
    void iScrollRowIntoView(std::int64_t row);
    // The row at the top of the scrolled rows; setting scrolls it there.
    std::int64_t iScrollPosition();
    void setiScrollPosition(std::int64_t row);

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
    // The key of a row segment in a segment cache (locked-column caches use
    // segment 0).
    static std::uint64_t SegmentKey(std::int64_t row, std::int64_t segment) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32) |
               static_cast<std::uint32_t>(segment);
    }
    static std::int64_t SegmentKeyRow(std::uint64_t key) { return static_cast<std::uint32_t>(key >> 32); }
    // The focus state the caches follow: 0 the view has the focus of an
    // active window, 1 the window is active with the focus elsewhere, 2 the
    // window is not active.
    int FocusState() const;
    // The row-segment cache of the current focus state.
    SegmentCacheRef& RenderedRows();
    // The same for the locked columns (the focused one before opening).
    SegmentCacheRef& RenderedLockedColumnRows();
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
    // geometry and column resizing:
    ZarvoEvent<void(std::int64_t column)> ColumnResize;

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

    // ---- the widget's resizes and button releases (live resizing) ----
    bool FilterEvent(QObject* watched, QEvent* event) override;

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
