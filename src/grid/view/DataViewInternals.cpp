// Construction, open and close, window and focus states, pre-render and the
// backing scale of the grid's internal view.

#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/ViewHosts.h"

#include "grid/view/CellContainerDrawing.h"
#include "grid/view/CellContainerPlacing.h"
#include "grid/view/CellEditing.h"
#include "grid/view/ColumnRecords.h"

#include "grid/store/DataSource.h"
#include "grid/view/GridAccessibility.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridChecks.h"
#include "grid/view/GridHitHook.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/GridSelection.h"
#include "grid/view/GridTheme.h"
#include "grid/view/HeadingStrip.h"
#include "grid/view/InputController.h"
#include "grid/view/PdfExport.h"
#include "grid/view/RequiredStore.h"
#include "grid/view/RowStripes.h"
#include "grid/view/StoreBinding.h"
#include "support/CellEdit.h"
#include "support/DatePicker.h"
#include "support/TimerKRM.h"
#include "support/ZarvoGeometry.h"

#include <functional>
#include <utility>

namespace ZarvoDataView::Internal {

namespace {

// A timer of the view, stopped, that runs `action` when it fires.
std::shared_ptr<TimerKRM> MakeTimer(double periodMs, std::function<void(TimerKRM&)> action) {
    // Mode 0 leaves the timer idle with its period already set, so starting it later takes no more
    // than setMode(1), as ViewOpen does with AddColumnCompleteTimer.
    auto t = TimerKRM::Create();
    t->setPeriod(periodMs);
    t->setMode(0);
    t->Action = std::move(action);
    return t;
}

// The lambda keeps a bare pointer to `owner`, so the timer must not fire once the owner is gone;
// the view's destructor clears Action for that reason.
template <class Owner>
std::shared_ptr<TimerKRM> MakeTimer(double periodMs, Owner* owner, void (Owner::*handler)(TimerKRM&)) {
    return MakeTimer(periodMs, [owner, handler](TimerKRM& timer) { (owner->*handler)(timer); });
}

}  // namespace

// Members are built in the order they are declared in the class, not in the order of this list, so
// the declarations must keep hosts_ ahead of the members that take *hosts_, and containerDrawing_
// ahead of containerPlacing_, which dereferences it. The view's constructor calls iSetDataSource
// only after this has finished, so a collaborator's constructor must not count on a store.
DataViewInternalsPrivate::DataViewInternalsPrivate(DataViewInternals& view)
    : q(&view),
      hosts_(std::make_unique<Hosts>(view)),
      properties_(*hosts_),
      liveResize_(*hosts_),
      theme_(std::make_unique<GridTheme>(*hosts_, properties_, pictures)),
      renderer_(std::make_unique<GridRenderer>(*hosts_, *hosts_, iDataSource, hosts_->PaintEvents(), pictures)),
      heading_(std::make_unique<HeadingStrip>(*hosts_, iDataSource, columnLayout_, gesture_)),
      hitHook_(std::make_unique<GridHitHook>(*hosts_)),
      pdf_(std::make_unique<PdfExport>(*hosts_)),
      rows_(*hosts_, *hosts_, iDataSource, animations),
      selection_(std::make_unique<GridSelection>(*hosts_, iDataSource, coverage_, columnLayout_)),
      cellAttributes_(std::make_unique<GridCellAttributes>(*hosts_, iDataSource)),
      checks_(std::make_unique<GridChecks>(*hosts_, iDataSource)),
      stripes_(std::make_unique<RowStripes>(*hosts_, iDataSource)),
      containerDrawing_(std::make_unique<CellContainerDrawing>(*hosts_, iDataSource)),
      containerPlacing_(std::make_unique<CellContainerPlacing>(*hosts_, iDataSource, *containerDrawing_, editDrag)),
      input_(std::make_unique<InputController>(*hosts_, iDataSource)),
      editing_(std::make_unique<CellEditing>(*hosts_, iDataSource)) {
    // columns_ has to exist before the next statement, because geometry_ is handed *columns_.
    columns_ = std::make_unique<ColumnRecords>(*hosts_, iDataSource, columnLayout_);
    geometry_ = std::make_unique<GridGeometry>(*hosts_, iDataSource, rows_, *columns_, columnLayout_);
    binding_ = std::make_unique<StoreBinding>(*hosts_, iDataSource);
}

// Defined in this file because unique_ptr can delete the collaborators only where their types are
// complete, and their headers are included above.
DataViewInternalsPrivate::~DataViewInternalsPrivate() = default;

// While the private object is being built the view's own d_ is not set yet, so the collaborators'
// constructors must not call view operations that go through d_.
DataViewInternals::DataViewInternals() : d_(std::make_unique<DataViewInternalsPrivate>(*this)) {
    // The canvas's events, as the view handles them.
    ZarvoScrollingCanvas::Open = [this] { d_->ViewOpen(); };
    // The qualifier picks the canvas's slot. The plain q->CloseEvent that ViewClose raises is the
    // owner's event of the same name; were both the same slot, ViewClose would call itself without
    // end. The same holds for Open, Activate and BackingScaleChanged.
    ZarvoScrollingCanvas::CloseEvent = [this] { d_->ViewClose(); };
    ZarvoScrollingCanvas::Activate = [this] { d_->ViewActivate(); };
    ZarvoScrollingCanvas::doPreRender = [this] { return d_->ViewPreRender(); };
    ZarvoScrollingCanvas::BackingScaleChanged = [this](double scale) { d_->ViewBackingScaleChanged(scale); };
    ZarvoScrollingCanvas::ThemeChanged = [this] { d_->ViewThemeChanged(); };
    ZarvoScrollingCanvas::Resizing = [this] { d_->ViewResizing(); };
    ZarvoScrollingCanvas::Resized = [this] { d_->ViewResized(); };
    ZarvoScrollingCanvas::Scrolled = [this] { d_->ViewScrolled(); };
    ZarvoScrollingCanvas::ScrollingLayerSizeChanged = [this] { d_->ViewScrollingLayerSizeChanged(); };
    ZarvoScrollingCanvas::ZoomChanged = [this] { d_->ViewZoomChanged(); };
    ZarvoScrollingCanvas::AdjustScrollerBounds = [this](fw::Rect& area) { d_->ViewAdjustScrollerBounds(area); };
    ZarvoScrollingCanvas::PaintScrollingLayer = [this](fw::Graphics& g, const DoubleRect& area, double s, double ox,
                                                       double oy) {
        return d_->renderer_->Event_PaintScrollingLayer(g, area, s, ox, oy);
    };
    ZarvoScrollingCanvas::PaintOverlayLayer = [this](fw::Graphics& g, const fw::Rect& r, double d1, double d2,
                                                     double d3) { return d_->renderer_->Event_PaintOverlayLayer(g, r, d1, d2, d3); };
    d_->ConnectPointerEvents();
    d_->ConnectMouseEvents();
    d_->hitHook_->Install();
    d_->ConnectKeyAndMenuEvents();
    d_->ConnectDragEvents();

    // Content smaller than the view sits at the top left.
    AlignmentVertical = 1;
    AlignmentHorizonal = 1;
    // A provisional area; ViewOpen replaces it through RenewScrollerBounds once the view's size
    // and content are known.
    d_->geometry_->SetScrollerBounds(fw::Rect(0, 0, 100, 100));
    // Stays off until ViewOpen has a store and a layer size, then is switched on there.
    UseOverlayLayer = false;
    d_->rows_.setParentForDrag(-1);

    // An empty store from the start lets columns be added before the view opens; ViewOpen carries
    // them over to a store the owner supplies. The call is virtual, but inside a constructor it
    // runs this class's version, not a subclass's. The timers below are assigned after it.
    iSetDataSource(std::make_shared<DataSource>());

    d_->rows_.MakeTimers();
    d_->AddColumnCompleteTimer = MakeTimer(10, d_.get(), &DataViewInternalsPrivate::HandleTimer_AddColumnComplete);
    // With a period of 10 ms, changes that arm the timer at 0, 4 and 8 ms lead to one firing, at
    // about 18 ms, since arming again moves the firing on.
    d_->ChangeTimer = MakeTimer(10, d_.get(), &DataViewInternalsPrivate::HandleTimer_RaiseChange);
    d_->HoldingTimer = MakeTimer(800, d_.get(), &DataViewInternalsPrivate::HandleTimer_HoldingMouse);
    // Holds the bare editing_ pointer taken now, so editing_ must not be replaced while this timer
    // can fire.
    d_->HoveringTimer = MakeTimer(1000, [editing = d_->editing_.get()](TimerKRM&) { editing->HoverElapsed(); });

    d_->renderer_->DropRowCaches(RowCaches::Segments);
    d_->heading_->RenewCache();

    d_->zoomRerenderTimer = MakeTimer(100, d_.get(), &DataViewInternalsPrivate::HandleTimer_ZoomReRender);

    setAcceptFocus(true);
    setAcceptTabs(true);
    setUseFocusRing(false);
    GridAccessibility::Install();
}

DataViewInternals::~DataViewInternals() {
    // The store's reference to this view dies first; timers are owned here,
    // so none of their firings can reach the view once it is gone.
    d_->ReleaseHostReference();
    d_->rows_.DetachTimers();
    // Clearing Action as well as stopping matters because the timers are shared pointers: one
    // still held elsewhere would otherwise keep a callback with a dangling pointer.
    for (auto* t : {&d_->AddColumnCompleteTimer, &d_->ChangeTimer, &d_->HoldingTimer, &d_->HoveringTimer,
                    &d_->zoomRerenderTimer}) {
        if (*t) {
            (*t)->Action = nullptr;
            (*t)->setMode(0);
        }
    }
}

// ViewClose resets iDataSource, so from then on these accessors throw instead of returning a
// reference, until a store is set again.
const DataSource& DataViewInternalsPrivate::Store() const { return RequiredStore(iDataSource); }
DataSource& DataViewInternalsPrivate::MutableStore() { return RequiredStore(iDataSource); }
const DataSource& DataViewInternals::Store() const { return d_->Store(); }
DataSource& DataViewInternals::MutableStore() { return d_->MutableStore(); }

// The order counts: the store is settled first, the initial value is loaded into it, the owner's
// Open handler runs next, and sizes and column widths are worked out last.
void DataViewInternalsPrivate::ViewOpen() {
    // Dragged text, rows and cells may be dropped on the view.
    q->AcceptTextDrop();
    q->AcceptRawDataDrop("rows");
    q->AcceptRawDataDrop("cels");

    q->ClipScrollingLayerDrawing = false;
    theme_->UpdateSystemColors();
    q->AlignmentHorizonal = 1;
    q->AlignmentVertical = 1;

    // The in-place editor, hidden until an edit starts.
    editing_->OpenEditor();

    q->setInterpolation(false);
    q->setrenderMode(1);

    // The owner may hand over the store to show; it takes the view's columns.
    if (DataSourceRef supplied = ZarvoRaise(q->getDataSource, DataSourceRef())) {
        // Getting back the store already shown changes nothing. A different one has its own
        // columns overwritten, and this must precede iSetDataSource, which replaces the store they
        // are copied from.
        if (supplied != iDataSource) {
            if (iDataSource) {
                supplied->Columns() = iDataSource->Columns();
                supplied->ColumnMap() = iDataSource->ColumnMap();
            }
            q->iSetDataSource(supplied);
        }
    }

    q->mScrollingLayerSize = std::make_shared<fw::Size>(q->Width(), q->Height());
    if (!properties_.Settings().mmInitialValue.empty()) binding_->LoadInitialValue();
    // Writes the current value back to itself, so the setting stays the same and just the setter's
    // effects are wanted.
    q->setiUsesSystemHeaders(iUsesSystemHeaders());
    q->UseOverlayLayer = true;

    // Palette changes (the desktop's theme) re-apply the theme while the
    // view is open.
    themeSubscription_ = fw::SystemColors::Subscription([this] { theme_->doRaiseThemechanged(); });

    // A view opened again after ViewClose has no store unless getDataSource supplied one.
    if (!iDataSource) q->iSetDataSource(nullptr);
    rows_.setParentForDrag(-1);
    // Raised before the layout steps below so that rows and columns added by the owner's handler
    // are counted in them.
    ZarvoRaise(q->Open);

    q->setScrollingLayerSize(q->ScrollingLayerSize());
    geometry_->AdjustScrollingLayerSize();
    Calculate_cacheRowCount();
    geometry_->RenewScrollerBounds();
    q->Calculate_ColumnWidths();
    // Fires once, 10 ms later, after the opening work has returned to the event loop.
    AddColumnCompleteTimer->setMode(1);
}

// The edit ends and the owner's CloseEvent runs while the store is still attached; the store is
// let go last.
void DataViewInternalsPrivate::ViewClose() {
    editing_->Edit(std::nullopt);
    ZarvoRaise(q->CloseEvent);

    rows_.StopTimers();
    for (auto* t : {&ChangeTimer, &HoldingTimer, &HoveringTimer, &zoomRerenderTimer}) {
        if (*t) (*t)->setMode(0);
    }
    liveResize_.Stop();
    // Assigning an empty subscription drops the old one, whose callback captures `this`.
    themeSubscription_ = fw::SystemColors::Subscription();

    ZarvoDatePicker::Cancel();

    containerDrawing_->Forget();
    editing_->CloseEditor();

    // The store is shared and may outlive the view, so the view must be taken off its hosts before
    // the reference is dropped.
    if (iDataSource) iDataSource->removeHost(q);
    renderer_->ReleaseCurrentRowCache();
    heading_->ReleaseCache();
    iDataSource.reset();
}

// Cached pictures depend on the focus state, which differs between an active and an inactive
// window, so the heading cache is renewed here and in ViewDeactivate.
void DataViewInternalsPrivate::ViewActivate() {
    heading_->RenewCache();
    q->fw::Canvas::Invalidate(true);
    ZarvoRaise(q->Activate);
}

void DataViewInternalsPrivate::ViewDeactivate() {
    heading_->RenewCache();
    q->Invalidate();
    ZarvoRaise(q->Deactivate);
}

// The owner's handler runs before the repaint is asked for, so changes it makes are included.
void DataViewInternalsPrivate::ViewGotFocus() {
    ZarvoRaise(q->GotFocus);
    q->Invalidate();
    GridAccessibility::GotFocus(*q);
}

void DataViewInternalsPrivate::ViewLostFocus() {
    if (editing_->DateChoiceCell()) {
        // The date chooser of a cell is open: the focus stays here.
        q->SetFocus();
        return;
    }
    // Focus that moved to an editor inside the view does not count as lost: LostFocus is not
    // raised and nothing is repainted.
    if (!editing_->FocusInView()) {
        containerPlacing_->AdjustContainers(-1000, -1000, false, false);
        ZarvoRaise(q->LostFocus);
        q->Invalidate();
    }
}

void DataViewInternalsPrivate::ViewEnableMenuItems() { ZarvoRaise(q->EnableMenuItems); }

// Steps the running animations, then tests them again, because a step may have ended one. If the
// last folder step clears its timer and nothing else moves, the result is false in that same call.
// Moving heading columns are reported here but not stepped.
bool DataViewInternalsPrivate::ViewPreRender() {
    if (rows_.CellHeightsAnimating()) rows_.StepCellHeights();
    if (animations.DragRowAnimationTimer) HandleTimer_DragRowAnimation();
    if (animations.FolderAnimationTimer) rows_.StepFolderAnimation();
    return rows_.CellHeightsAnimating() || animations.DragRowAnimationTimer || animations.FolderAnimationTimer || heading_->ColumnsMoving();
}

void DataViewInternalsPrivate::ViewBackingScaleChanged(double scale) {
    if (!iDataSource) return;  // closed
    q->InvalidateAllCells();
    renderer_->DropRowCaches(RowCaches::RowPictures);
    pictures.CheckboxCheckedPic.reset();
    pictures.CheckboxInactiveCheckedPic.reset();
    pictures.CheckboxUncheckedPic.reset();
    heading_->RenewCache();
    pictures.PopupArrowsImage.reset();
    pictures.PopupCalImage.reset();
    // Cleared before AdjustScrollingLayerSize below, so that old cached widths do not enter the
    // new layer size. The owner's event comes between the two, so its changes count as well.
    columnLayout_.CachedColumnWidths.clear();
    ZarvoRaise(q->BackingScaleChanged, scale);
    geometry_->AdjustScrollingLayerSize();
    q->Invalidate();
}

// This and the three events below arrive as virtual overrides rather than slots filled in the
// constructor; the canvas's own handling runs first.
void DataViewInternals::Event_Deactivate() {
    ZarvoScrollingCanvas::Event_Deactivate();
    d_->ViewDeactivate();
}
void DataViewInternals::Event_GotFocus() {
    ZarvoScrollingCanvas::Event_GotFocus();
    d_->ViewGotFocus();
}
void DataViewInternals::Event_LostFocus() {
    ZarvoScrollingCanvas::Event_LostFocus();
    d_->ViewLostFocus();
}
void DataViewInternals::Event_EnableMenuItems() {
    ZarvoScrollingCanvas::Event_EnableMenuItems();
    d_->ViewEnableMenuItems();
}

// Once the anchor is gone, weak references made from HostReference expire, provided no strong copy
// is still held.
void DataViewInternalsPrivate::ReleaseHostReference() { hostAnchor_.reset(); }
// The result shares the anchor's count but points at the view, so it never deletes the view, and a
// strong copy does not keep the view alive. After ReleaseHostReference it would still be non-null
// with a use count of 0, so holders should keep a weak reference and lock it rather than test the
// pointer.
std::shared_ptr<DataSourceHost> DataViewInternalsPrivate::HostReference() {
    return std::shared_ptr<DataSourceHost>(hostAnchor_, static_cast<DataSourceHost*>(q));
}

}  // namespace ZarvoDataView::Internal
