// Construction, open and close, window and focus states, pre-render and the
// backing scale of the grid's internal view.

#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/ViewHosts.h"

#include "grid/store/DataSource.h"
#include "grid/view/GridAccessibility.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/HeadingStrip.h"
#include "grid/view/InputController.h"
#include "grid/view/RequiredStore.h"
#include "support/CellEdit.h"
#include "support/DatePicker.h"
#include "support/TimerKRM.h"
#include "support/ZarvoGeometry.h"

#include <utility>

namespace ZarvoDataView::Internal {

namespace {

std::shared_ptr<TimerKRM> MakeTimer(double periodMs, DataViewInternals* view,
                                    void (DataViewInternals::*handler)(TimerKRM&)) {
    auto t = TimerKRM::Create();
    t->setPeriod(periodMs);
    t->setMode(0);
    t->Action = [view, handler](TimerKRM& timer) { (view->*handler)(timer); };
    return t;
}

}  // namespace

DataViewInternalsPrivate::DataViewInternalsPrivate(DataViewInternals& view)
    : hosts_(std::make_unique<Hosts>(view)),
      renderer_(std::make_unique<GridRenderer>(*hosts_, *hosts_)),
      heading_(std::make_unique<HeadingStrip>(*hosts_, iDataSource, columnLayout_, gesture_)),
      input_(std::make_unique<InputController>(*hosts_, iDataSource)) {}

DataViewInternalsPrivate::~DataViewInternalsPrivate() = default;

void DataViewInternalsPrivate::RenewHeadingCache() { heading_->RenewCache(); }
void DataViewInternalsPrivate::DropColumnPictures() { heading_->DropColumnPictures(); }
std::int64_t DataViewInternalsPrivate::SortIndicator() const { return heading_->SortIndicator(); }
bool DataViewInternalsPrivate::SortDescending() const { return heading_->SortDescending(); }
void DataViewInternalsPrivate::ClearSortIndicator() { heading_->ClearSortIndicator(); }
const std::vector<std::int64_t>& DataViewInternalsPrivate::DragRows() const { return renderer_->DragRows(); }
void DataViewInternalsPrivate::ClearDragRows() { renderer_->ClearDragRows(); }
bool DataViewInternalsPrivate::RowReordering() const { return renderer_->RowReordering(); }
bool DataViewInternalsPrivate::PopupOpen() const { return renderer_->PopupOpen(); }
void DataViewInternalsPrivate::SetPopupOpen(bool open) { renderer_->SetPopupOpen(open); }

DataViewInternals::DataViewInternals() : d_(std::make_unique<DataViewInternalsPrivate>(*this)) {
    // The canvas's events, as the view handles them.
    ZarvoScrollingCanvas::Open = [this] { ViewOpen(); };
    ZarvoScrollingCanvas::CloseEvent = [this] { ViewClose(); };
    ZarvoScrollingCanvas::Activate = [this] { ViewActivate(); };
    ZarvoScrollingCanvas::doPreRender = [this] { return ViewPreRender(); };
    ZarvoScrollingCanvas::BackingScaleChanged = [this](double scale) { ViewBackingScaleChanged(scale); };
    ZarvoScrollingCanvas::ThemeChanged = [this] { ViewThemeChanged(); };
    ZarvoScrollingCanvas::Resizing = [this] { ViewResizing(); };
    ZarvoScrollingCanvas::Resized = [this] { ViewResized(); };
    ZarvoScrollingCanvas::Scrolled = [this] { ViewScrolled(); };
    ZarvoScrollingCanvas::ScrollingLayerSizeChanged = [this] { ViewScrollingLayerSizeChanged(); };
    ZarvoScrollingCanvas::ZoomChanged = [this] { ViewZoomChanged(); };
    ZarvoScrollingCanvas::AdjustScrollerBounds = [this](fw::Rect& area) { ViewAdjustScrollerBounds(area); };
    ZarvoScrollingCanvas::PaintScrollingLayer = [this](fw::Graphics& g, const DoubleRect& area, double s, double ox,
                                                       double oy) {
        return Event_PaintScrollingLayer(g, area, s, ox, oy);
    };
    ZarvoScrollingCanvas::PaintOverlayLayer = [this](fw::Graphics& g, const fw::Rect& r, double d1, double d2,
                                                     double d3) { return Event_PaintOverlayLayer(g, r, d1, d2, d3); };
    ConnectPointerEvents();
    ConnectMouseEvents();
    InstallHitHook();
    ConnectKeyAndMenuEvents();
    ConnectDragEvents();

    // Content smaller than the view sits at the top left.
    AlignmentVertical = 1;
    AlignmentHorizonal = 1;
    d_->ScrollerBounds = fw::Rect(0, 0, 100, 100);
    UseOverlayLayer = false;
    setParentForDrag(-1);

    iSetDataSource(std::make_shared<DataSource>());

    d_->AddRowCompleteTimer = MakeTimer(5, this, &DataViewInternals::HandleTimer_AddRowComplete);
    d_->AddColumnCompleteTimer = MakeTimer(10, this, &DataViewInternals::HandleTimer_AddColumnComplete);
    d_->ChangeTimer = MakeTimer(10, this, &DataViewInternals::HandleTimer_RaiseChange);
    d_->HoldingTimer = MakeTimer(800, this, &DataViewInternals::HandleTimer_HoldingMouse);
    d_->HoveringTimer = MakeTimer(1000, this, &DataViewInternals::HandleTimer_HoveringMouse);

    DropRowCaches(RowCaches::Segments);
    d_->heading_->RenewCache();

    d_->RowInvalidateTimer = MakeTimer(5, this, &DataViewInternals::HandleTimer_InvalidateRows);
    d_->zoomRerenderTimer = MakeTimer(100, this, &DataViewInternals::HandleTimer_ZoomReRender);
    d_->LiveResizeTimer = MakeTimer(LiveResizeQuietMs, this, &DataViewInternals::HandleTimer_LiveResizeQuiet);

    setAcceptFocus(true);
    setAcceptTabs(true);
    setUseFocusRing(false);
    GridAccessibility::Install();
}

DataViewInternals::~DataViewInternals() {
    // The store's reference to this view dies first; timers are owned here,
    // so none of their firings can reach the view once it is gone.
    ReleaseHostReference();
    for (auto* t : {&d_->AddRowCompleteTimer, &d_->AddColumnCompleteTimer, &d_->ChangeTimer, &d_->HoldingTimer, &d_->HoveringTimer,
                    &d_->RowInvalidateTimer, &d_->zoomRerenderTimer, &d_->LiveResizeTimer}) {
        if (*t) {
            (*t)->Action = nullptr;
            (*t)->setMode(0);
        }
    }
}

const DataSource& DataViewInternals::Store() const { return RequiredStore(d_->iDataSource); }
DataSource& DataViewInternals::MutableStore() { return const_cast<DataSource&>(std::as_const(*this).Store()); }

void DataViewInternals::ViewOpen() {
    // Dragged text, rows and cells may be dropped on the view.
    AcceptTextDrop();
    AcceptRawDataDrop("rows");
    AcceptRawDataDrop("cels");

    ClipScrollingLayerDrawing = false;
    UpdateSystemColors();
    AlignmentHorizonal = 1;
    AlignmentVertical = 1;

    // The in-place editor, hidden until an edit starts.
    d_->Edit = CellEdit::Create();
    d_->Edit->HandlePaste = [this](CellEdit& e) { return HandleEditCell_Paste(e); };
    d_->Edit->setVisible(false);
    d_->Edit->mKeyDown = [this](CellEdit& e, const std::string& key) { return HandleEditCell_KeyDown(e, key); };
    d_->Edit->mlostfocus = [this](CellEdit& e) { HandleEditCell_LostFocus(e); };
    d_->Edit->mGotFocus = [this](CellEdit& e) { HandleEditCell_GotFocus(e); };
    d_->Edit->mTextChange = [this](CellEdit& e) { HandleEditCell_TextChanged(e); };
    d_->Edit->EmbedWithin(std::static_pointer_cast<fw::Control>(shared_from_this()), fw::Rect(0, 0, 100, 20));
    d_->Edit->setVisible(false);  // embedding shows a container; the editor waits hidden

    setInterpolation(false);
    setrenderMode(1);

    // The owner may hand over the store to show; it takes the view's columns.
    if (DataSourceRef supplied = ZarvoRaise(getDataSource, DataSourceRef())) {
        if (supplied != d_->iDataSource) {
            if (d_->iDataSource) {
                supplied->Columns() = d_->iDataSource->Columns();
                supplied->ColumnMap() = d_->iDataSource->ColumnMap();
            }
            iSetDataSource(supplied);
        }
    }

    mScrollingLayerSize = std::make_shared<fw::Size>(Width(), Height());
    if (!mInitialValue().empty()) LoadInitialValue();
    setiUsesSystemHeaders(iUsesSystemHeaders());
    UseOverlayLayer = true;

    // Palette changes (the desktop's theme) re-apply the theme while the
    // view is open.
    d_->themeSubscription_ = fw::SystemColors::Subscription([this] { doRaiseThemechanged(); });

    if (!d_->iDataSource) iSetDataSource(nullptr);
    setParentForDrag(-1);
    ZarvoRaise(Open);

    setScrollingLayerSize(ScrollingLayerSize());
    AdjustScrollingLayerSize();
    Calculate_cacheRowCount();
    d_->ScrollerBounds = Calculate_ScrollerBounds();
    Calculate_ColumnWidths();
    d_->AddColumnCompleteTimer->setMode(1);
}

void DataViewInternals::ViewClose() {
    seteditingCell(std::nullopt);
    ZarvoRaise(CloseEvent);

    for (auto* t : {&d_->AddRowCompleteTimer, &d_->ChangeTimer, &d_->HoldingTimer, &d_->HoveringTimer, &d_->zoomRerenderTimer,
                    &d_->RowInvalidateTimer, &d_->LiveResizeTimer}) {
        if (*t) (*t)->setMode(0);
    }
    d_->themeSubscription_ = fw::SystemColors::Subscription();

    ZarvoDatePicker::Cancel();

    d_->CellContainerClones.clear();
    d_->CellContainerKinds.clear();
    d_->Edit.reset();

    if (d_->iDataSource) d_->iDataSource->removeHost(this);
    d_->renderer_->ReleaseCurrentRowCache();
    d_->heading_->ReleaseCache();
    d_->iDataSource.reset();
}

void DataViewInternals::ViewActivate() {
    d_->heading_->RenewCache();
    fw::Canvas::Invalidate(true);
    ZarvoRaise(Activate);
}

void DataViewInternals::ViewDeactivate() {
    d_->heading_->RenewCache();
    Invalidate();
    ZarvoRaise(Deactivate);
}

void DataViewInternals::ViewGotFocus() {
    ZarvoRaise(GotFocus);
    Invalidate();
    GridAccessibility::GotFocus(*this);
}

void DataViewInternals::ViewLostFocus() {
    if (d_->editDrag.dateChooserCell) {
        // The date chooser of a cell is open: the focus stays here.
        SetFocus();
        return;
    }
    if (!FocusIsChild()) {
        AdjustContainers(-1000, -1000, false, false);
        ZarvoRaise(LostFocus);
        Invalidate();
    }
}

void DataViewInternals::ViewEnableMenuItems() { ZarvoRaise(EnableMenuItems); }

bool DataViewInternals::ViewPreRender() {
    if (d_->animations.CellHeightAnimationTimer) HandleTimer_CellHeightAnimation();
    if (d_->animations.DragRowAnimationTimer) HandleTimer_DragRowAnimation();
    if (d_->animations.FolderAnimationTimer) HandleTimer_FolderAnimation();
    return d_->animations.CellHeightAnimationTimer || d_->animations.DragRowAnimationTimer || d_->animations.FolderAnimationTimer || d_->heading_->ColumnsMoving();
}

void DataViewInternals::ViewBackingScaleChanged(double scale) {
    if (!d_->iDataSource) return;  // closed
    InvalidateAllCells();
    DropRowCaches(RowCaches::RowPictures);
    d_->pictures.CheckboxCheckedPic.reset();
    d_->pictures.CheckboxInactiveCheckedPic.reset();
    d_->pictures.CheckboxUncheckedPic.reset();
    d_->heading_->RenewCache();
    d_->pictures.PopupArrowsImage.reset();
    d_->pictures.PopupCalImage.reset();
    d_->columnLayout_.CachedColumnWidths.clear();
    ZarvoRaise(BackingScaleChanged, scale);
    AdjustScrollingLayerSize();
    Invalidate();
}

void DataViewInternals::Event_Deactivate() {
    ZarvoScrollingCanvas::Event_Deactivate();
    ViewDeactivate();
}
void DataViewInternals::Event_GotFocus() {
    ZarvoScrollingCanvas::Event_GotFocus();
    ViewGotFocus();
}
void DataViewInternals::Event_LostFocus() {
    ZarvoScrollingCanvas::Event_LostFocus();
    ViewLostFocus();
}
void DataViewInternals::Event_EnableMenuItems() {
    ZarvoScrollingCanvas::Event_EnableMenuItems();
    ViewEnableMenuItems();
}

void DataViewInternals::ReleaseHostReference() { d_->hostAnchor_.reset(); }
std::shared_ptr<DataSourceHost> DataViewInternals::HostReference() {
    return std::shared_ptr<DataSourceHost>(d_->hostAnchor_, static_cast<DataSourceHost*>(this));
}

}  // namespace ZarvoDataView::Internal
