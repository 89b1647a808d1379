#pragma once
// The grid view's state: what DataViewInternals holds behind its d_ pointer.
//
// DataViewInternals.h declares the view's face (what the public control,
// the application, the accessible face and the cell containers call); this
// header holds, as Qt's private classes do, the view's other operations
// (called as d_->RowTop(row) by the view's files and the public control,
// and as ViewState(view).RowTop(row) by the tests), the fields they work
// on, the plain-struct records that group them (d_->sizing: ColumnSizing,
// d_->animations: ViewAnimations, d_->editDrag: EditDragState,
// d_->pictures: ControlPictures; a field is named through its record,
// d_->sizing.mAllowsOverflow) and the collaborators that own the
// rest of its state (the properties with the settings record, the column
// layout, the rows with their layout and batching (GridRows.h), the
// coverage, the heading strip with its press and sort indicator, the input
// controller, the selection with its hit test, the cell attributes, the cell
// editing, the column records, the geometry with the scroller area and
// the locked counts, the renderer, the hit hook, the PDF export, the check
// boxes, the row stripes, the theme, the containers' drawing and placing and
// the pointer gesture).
// Each field is declared once: the renderer's row caches and drag state and
// the strip's state are private to them, changed by their verbs
// (d_->renderer_->BeginRowDrag(...), d_->heading_->SetSortIndicator(...))
// and read through their const answers; the gesture's are d_->gesture_....
// The records' fields are written by the view's files and, through the
// adapter's hand-back answers (ViewHosts.h), by the renderer (the child-rows
// and dragged-rows pictures, the floating group row, the hit areas).
//
// Only the view's own files (DataViewInternals.cpp, View*.cpp), its
// collaborators, the public control's files and the tests that look at the
// view's state include this header; everything else uses the operations.
// The view's d_ is protected: the tests and benchmarks reach this state
// through their probe, ViewState(view) (tests/grid/view/ViewProbe.h).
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

#include "grid/store/DataSource.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/ColumnSizing.h"
#include "grid/view/ControlPictures.h"
#include "grid/view/DataViewInternals.h"
#include "grid/view/EditDragState.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRows.h"
#include "grid/view/LiveResize.h"
#include "grid/view/PointerGesture.h"
#include "grid/view/RowLayout.h"
#include "grid/view/ViewAnimations.h"
#include "platform/core/Color.h"
#include "platform/core/Geometry.h"
#include "platform/draw/Picture.h"
#include "platform/draw/SystemColors.h"
#include "support/TimerKRM.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

class CellContainerDrawing;
class CellContainerPlacing;
class CellEditing;
class ColumnRecords;
class GridCellAttributes;
class GridGeometry;
class GridChecks;
class GridHitHook;
class StoreBinding;
class GridRendererFace;
class GridSelection;
class GridTheme;
class HeadingStripFace;
class InputController;
class PdfExport;
class RowStripes;

struct DataViewInternalsPrivate {
    using Hosts = DataViewInternals::Hosts;
    using ContainerRef = DataViewInternals::ContainerRef;
    // Dropped "rows" and "cels" data larger than this are refused.
    static constexpr std::size_t kMaxDropDataBytes = std::size_t{64} << 20;

    // Makes the adapter and the collaborators for `view`, which is being
    // constructed (they only keep their references to it and the adapter).
    explicit DataViewInternalsPrivate(DataViewInternals& view);
    ~DataViewInternalsPrivate();
    DataViewInternalsPrivate(const DataViewInternalsPrivate&) = delete;
    DataViewInternalsPrivate& operator=(const DataViewInternalsPrivate&) = delete;

    // The view this state is of: the operations below reach the view's
    // members through it (q->Invalidate()), as Qt's private classes do.
    DataViewInternals* const q;

    // ---- the plain-data records, each field named through its record ----
    // How the columns are fitted and resized (ColumnSizing.h).
    ColumnSizing sizing;
    // The folder, cell-height and drag-gap animations (ViewAnimations.h).
    ViewAnimations animations;
    // The drag's parent row and drop point, container guards (EditDragState.h).
    EditDragState editDrag;
    // The check box, pop-up and date pictures (ControlPictures.h).
    ControlPictures pictures;

    std::unique_ptr<Hosts> hosts_;
    // The properties: the settings record, the values in effect, the
    // changes of the look and the system's colours (GridProperties.h).
    GridProperties properties_;
    // The palette subscription (made at Open, dropped at Close).
    fw::SystemColors::Subscription themeSubscription_;
    // Whether the user is resizing the view now (LiveResize.h).
    LiveResize liveResize_;
    // The theme: the system's colours refreshed, theme changes (GridTheme.h).
    const std::unique_ptr<GridTheme> theme_;
    // ---- binding (ViewBinding.cpp) ----
    // The second store reference and the initial value's loading (StoreBinding.h).
    std::unique_ptr<StoreBinding> binding_;
    // The renderer (GridRenderer.h): row pictures and their caches, the
    // content layer's paint state, control images, printing and PDF; held
    // as its face (GridRendererFace.h), which the view's files call.
    std::unique_ptr<GridRendererFace> renderer_;
    // ---- the heading strip (HeadingStrip.h): its cache, the native
    // heading's widgets and the column pictures of a column drag ----
    // The strip also owns the sort indicator and the press on the heading
    // with its column gestures; it is handed the store and the layout below.
    // The view holds it as its face: the files that call the strip include
    // HeadingStripFace.h (d_->heading_->RenewCache()), as those that call
    // the renderer include GridRendererFace.h (d_->renderer_->DragRows()).
    std::unique_ptr<HeadingStripFace> heading_;
    // ---- input: the state a pointer gesture passes between handlers ----
    // (PointerGesture.h), shared with the heading strip's press.
    PointerGesture gesture_;
    // The system drag a grid of this process started last, and its source.
    static inline std::weak_ptr<DataViewInternals> inProgressDragSource;
    static inline std::weak_ptr<fw::DragItem> inProgressDragItem;
    // The hit hook (GridHitHook.h): who receives a pointer event over the
    // grid, the grid or a live container's control.
    const std::unique_ptr<GridHitHook> hitHook_;
    bool iAllowColumnReorder = false;
    // The system drag this view started last, the IDs of the rows it carries
    // and whether a grid of this process answered for it or its rows left.
    std::weak_ptr<fw::DragItem> DragOutItem;
    std::vector<std::uint32_t> DragOutRowIDs;
    bool DragOutAnswered = false;
    bool DragOutRowsRemoved = false;
    // The gap of a "rows" drag that did not start here is shown.
    bool DropPlaceholderShown = false;
    // The PDF export's settings and its next page (PdfExport.h).
    const std::unique_ptr<PdfExport> pdf_;
    // ---- the store and the collaborators ----
    DataSourceRef iDataSource;
    ColumnLayout columnLayout_;
    // The column records (ColumnRecords.h): their number, insertion and
    // removal, lookups and attributes.
    std::unique_ptr<ColumnRecords> columns_;
    CellCoverage coverage_;
    // The rows as laid out, with the row layout pass, the rows queued for a
    // repaint, the sort and the folders (GridRows.h).
    GridRows rows_;
    // The selection mode, the hit test with the painted hit areas, keyboard
    // moves and drag selection (GridSelection.h).
    std::unique_ptr<GridSelection> selection_;
    // The cell attributes' getters and setters (GridCellAttributes.h).
    std::unique_ptr<GridCellAttributes> cellAttributes_;
    // The cell rectangles, column widths, the scroller area, the content's
    // height and the locked rows and columns (GridGeometry.h).
    std::unique_ptr<GridGeometry> geometry_;
    // The check boxes with their automatic states (GridChecks.h).
    const std::unique_ptr<GridChecks> checks_;
    // The row stripes (RowStripes.h).
    const std::unique_ptr<RowStripes> stripes_;
    // The containers drawn into cells with their drawing clones
    // (CellContainerDrawing.h).
    const std::unique_ptr<CellContainerDrawing> containerDrawing_;
    // The live containers laid over cells and parked (CellContainerPlacing.h).
    const std::unique_ptr<CellContainerPlacing> containerPlacing_;
    // ---- timers (owned by the view; none runs after construction) ----
    std::shared_ptr<TimerKRM> AddColumnCompleteTimer, ChangeTimer, HoldingTimer, HoveringTimer, zoomRerenderTimer;
    // ---- the keyboard ----
    // The input controller (InputController.h), with the Shift anchor.
    std::unique_ptr<InputController> input_;
    // ---- the cell editor (CellEditing.h): the editor with the edited cell,
    // the date choice, the Edit menu's commands and the clipboard's text ----
    std::unique_ptr<CellEditing> editing_;
    // ---- theme changes and live resizing ----
    // Keeps the store's weak reference to this view alive exactly as long
    // as the view (the store's host list holds an alias of it).
    std::shared_ptr<int> hostAnchor_ = std::make_shared<int>(0);

    // =====================================================================
    // The view's operations that only its own files, the public control
    // (through d_) and the tests (through their probe) call, by purpose, each
    // section naming the file that defines it. They reach the view through q,
    // the state directly.
    // =====================================================================

    // ---- the view's life: its store, opening, focus and closing (DataViewInternals.cpp) ----
    // The store shown, read only, and the same store for the code that
    // changes it; fw::NilObjectException when there is none.
    const DataSource& Store() const;
    DataSource& MutableStore();
    void ViewOpen();
    void ViewActivate();
    void ViewDeactivate();
    void ViewGotFocus();
    void ViewClose();
    void ViewLostFocus();
    bool ViewPreRender();
    void ViewBackingScaleChanged(double scale);
    // The view as a store's host, as the store's host list holds it (an
    // alias of hostAnchor_, alive as long as the view), and that anchor
    // dropped when the view goes.
    std::shared_ptr<DataSourceHost> HostReference();
    void ReleaseHostReference();

    // The canvas's events, as the view handles them.
    void ViewEnableMenuItems();
    // ---- tool tips and theme changes (ViewAppearance.cpp) ----
    // Shows `text` as the tool tip of the view (plain text); "" removes it.
    void SetHelpTag(const std::string& text);
    void ViewThemeChanged();
    // ---- change events and the column pass (ViewBatching.cpp) ----
    void HandleTimer_RaiseChange(TimerKRM& t);
    void ScrollStoreCellIntoView(std::int64_t row, DisplayColumn column);
    void HandleTimer_AddColumnComplete(TimerKRM& t);
    void DropRowPictures();
    // Arms ChangeTimer: Change is raised once for a burst of selection changes.
    void doRaiseChangeEvent();

    // ---- the column width a cell's text is measured in (ViewCells.cpp) ----
    std::int64_t ColumnWidthAt(DisplayColumn column) const;

    // ---- drag and drop (ViewDragDrop.cpp) ----
    void ConnectDragEvents();
    // A drag-over answering true declines the drag at its level.
    bool ViewDragOver(std::int64_t x, std::int64_t y, const std::shared_ptr<fw::DragItem>& item,
                      std::int64_t action);
    bool ViewDragOverOverlayLayer(std::int64_t x, std::int64_t y, const std::shared_ptr<fw::DragItem>& item,
                                  std::int64_t action);
    bool ViewDragOverScrollingLayer(double x, double y, const std::shared_ptr<fw::DragItem>& item,
                                    std::int64_t action);
    void ViewDropObject(const std::shared_ptr<fw::DragItem>& item, std::int64_t action);
    void ViewDropObjectOverlayLayer(const std::shared_ptr<fw::DragItem>& item, std::int64_t action);
    void ViewDropObjectScrollingLayer(const std::shared_ptr<fw::DragItem>& item, std::int64_t action);
    std::string DragRowsData(std::vector<std::int64_t>& rows);
    std::string DragCellsData();
    void HandleTimer_DragRowAnimation();
    bool doBeginDragItem(bool leaving);
    bool ViewEdgeScroll(std::int64_t x, std::int64_t y);
    // ---- geometry: column widths and their drag, spans and overlaps (ViewGeometry.cpp) ----
    // The column layout's fitting settings, as the view holds them.
    ColumnFitSettings FitSettings() const;

    double Calculate_ColumnMinWidth(DisplayColumn column, std::int64_t available);
    double Calculate_ColumnMaxWidth(DisplayColumn column, std::int64_t available);
    std::int64_t Calculate_ColumnFromXY(std::int64_t x, bool clampToLast, bool allowPastEnd);
    // One step of a user resize: column's right edge to `x` (content points).
    void Calculate_ColumnWidthsDrag(DisplayColumn column, std::int64_t x);
    void setColumnResizingIndex(std::int64_t column);
    void Calculate_ColDragNewPos();
    // Spans and overlaps (display columns).
    void FindAllSpannedCells();
    void FindSpannedCellsForCell(std::int64_t row, DisplayColumn column);
    void Clear_SpansForCell(std::int64_t row, DisplayColumn column);
    void FindAllCellOverlaps();
    void FindOverlapsForCell(std::int64_t row, DisplayColumn column);
    fw::Rect Calculate_GridRect(std::int64_t& row, std::int64_t& column);
    std::string iDefaultColumnWidth();
    std::string iDefaultMinColumnWidth();

    // ---- the heading's vibrancy (ViewHeading.cpp) ----
    bool iEnableVibrancy(bool ignored, bool flag, std::int64_t code, std::int64_t blending,
                         NSVisualEffectMaterials material);
    // ---- keyboard events (ViewKeys.cpp) ----
    void ConnectKeyAndMenuEvents();
    // ---- the contextual menu (ViewMenus.cpp) ----
    bool ViewConstructContextualMenuScrollingLayer(const std::shared_ptr<fw::MenuItem>& base, double x, double y);
    bool ViewContextualMenuActionScrollingLayer(const std::shared_ptr<fw::MenuItem>& item);

    // ---- mouse presses and releases (ViewMouse.cpp) ----
    void ConnectMouseEvents();
    // A press on the content (content points, unzoomed); true when the grid takes the gesture.
    bool ViewMouseDownScrollingLayer(double x, double y);
    void ViewMouseUpScrollingLayer(double x, double y);

    // ---- mouse drags (ViewMouseDrag.cpp) ----
    void ViewMouseDragScrollingLayer(double x, double y);

    // ---- repaints, their caches and the system colours (ViewPaintServices.cpp) ----
    void Calculate_cacheRowCount();
    void HandleTimer_ZoomReRender(TimerKRM& t);

    void iRerender();
    void iRedraw();
    bool iUsesSystemHeaders() const;
    // ---- pointer moves, hover and the wheel (ViewPointer.cpp) ----
    void ConnectPointerEvents();
    bool ViewMouseMoveScrollingLayer(double x, double y);
    void ViewMouseExit();
    bool ViewMouseWheelOverlayLayer(std::int64_t x, std::int64_t y, std::int64_t deltaX, std::int64_t deltaY);
    bool ViewMouseWheelScrollingLayer(double x, double y, double& deltaX, double& deltaY);

    // ---- the system's looks (ViewRenderer.cpp) ----
    // List colours from the system.
    bool iUsesSystemColors() const;
    // Sort indicators drawn the system's way; setting redraws everything.
    bool iUsesSystemSortIndicators() const;
    // ---- dragging rows to reorder them (ViewRowDrag.cpp) ----
    void HandleTimer_HoldingMouse(TimerKRM& t);
    void DragRowsStep(double x, double y);
    void ReleaseRowReorder(double x, double y);
    void HoldingMouse(bool byTimer);
    std::int64_t LineAtTopLevel(std::int64_t line);


    // ---- resizing, scrolling and zoom (ViewScrolling.cpp) ----
    void LayOutAfterSizeChange();
    void ViewResizing();
    void ViewResized();
    void ViewScrolled();
    void ViewScrollingLayerSizeChanged();
    void ViewZoomChanged();
    void ViewAdjustScrollerBounds(fw::Rect& area);
};

}  // namespace ZarvoDataView::Internal
