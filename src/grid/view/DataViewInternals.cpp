// Construction, open and close, window and focus states, pre-render and the
// backing scale of the grid's internal view.

#include "grid/view/DataViewInternals.h"
#include "grid/view/ViewHosts.h"

#include "grid/view/GridRenderer.h"
#include "grid/view/HeadingPress.h"
#include "grid/view/HeadingStrip.h"
#include "grid/view/InputController.h"
#include "platform/core/Errors.h"
#include "support/CellEdit.h"
#include "support/DatePicker.h"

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

DataViewInternals::DataViewInternals()
    : hosts_(std::make_unique<Hosts>(*this)),
      renderer_(std::make_unique<GridRenderer>(*this, *hosts_)),
      mRenderedRows(renderer_->mRenderedRows),
      mRenderedRowsUnfocus(renderer_->mRenderedRowsUnfocus),
      mRenderedRowsInactive(renderer_->mRenderedRowsInactive),
      mRenderedLockedColumnRows(renderer_->mRenderedLockedColumnRows),
      mRenderedLockedColumnRowsUnfocus(renderer_->mRenderedLockedColumnRowsUnfocus),
      mRenderedLockedColumnRowsInactive(renderer_->mRenderedLockedColumnRowsInactive),
      RowSegCacheList(renderer_->RowSegCacheList),
      CachedLockedColRows(renderer_->CachedLockedColRows),
      RowPictureCache(renderer_->RowPictureCache),
      CacheRowCount(renderer_->CacheRowCount),
      LastActiveState(renderer_->LastActiveState),
      rendered_DraggingRows(renderer_->rendered_DraggingRows),
      DraggingRows(renderer_->DraggingRows),
      DraggingRowsImageSpace(renderer_->DraggingRowsImageSpace),
      DragRowAnimationOffset(renderer_->DragRowAnimationOffset),
      DragRowAnimationPercent(renderer_->DragRowAnimationPercent),
      DragReordering(renderer_->DragReordering),
      DragReorderYOffset(renderer_->DragReorderYOffset),
      iFolderAnimationStyle(renderer_->iFolderAnimationStyle),
      inPopup(renderer_->inPopup),
      heading_(std::make_unique<HeadingStrip>(*hosts_)),
      RenderedHeading(heading_->RenderedHeading),
      hasVibrantHeader(heading_->hasVibrantHeader),
      MyVibrantView(heading_->MyVibrantView),
      MyHeaderView(heading_->MyHeaderView),
      iStaticHeader(heading_->iStaticHeader),
      iHeadingBGAlpha(heading_->iHeadingBGAlpha),
      ColumnDragImage(heading_->ColumnDragImage),
      ColumnDraggingOffset(heading_->ColumnDraggingOffset),
      dragx(heading_->dragx),
      DraggingColumnImages(heading_->DraggingColumnImages),
      ColumnDraggingIndex(heading_->ColumnDraggingIndex),
      ColumnDragCurrentPos(heading_->ColumnDragCurrentPos),
      ColumnDragNewPositions(heading_->ColumnDragNewPositions),
      ColDragAnimating(heading_->ColDragAnimating),
      DrawnGridLinesT(renderer_->DrawnGridLinesT),
      DrawnGridLinesL(renderer_->DrawnGridLinesL),
      DrawnGridLinesB(renderer_->DrawnGridLinesB),
      DrawnGridLinesR(renderer_->DrawnGridLinesR),
      headingPress_(std::make_unique<HeadingPress>(*hosts_, *heading_, gesture_)),
      ColumnResizeLastAcceptedX(headingPress_->ColumnResizeLastAcceptedX),
      ColumnDragNewIndex(headingPress_->ColumnDragNewIndex),
      DragResizeColumnOrigins(headingPress_->DragResizeColumnOrigins),
      input_(std::make_unique<InputController>(*hosts_, gesture_)) {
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
    ScrollerBounds = fw::Rect(0, 0, 100, 100);
    UseOverlayLayer = false;
    setParentForDrag(-1);

    iSetDataSource(std::make_shared<DataSource>());

    AddRowCompleteTimer = MakeTimer(5, this, &DataViewInternals::HandleTimer_AddRowComplete);
    AddColumnCompleteTimer = MakeTimer(10, this, &DataViewInternals::HandleTimer_AddColumnComplete);
    ChangeTimer = MakeTimer(10, this, &DataViewInternals::HandleTimer_RaiseChange);
    HoldingTimer = MakeTimer(800, this, &DataViewInternals::HandleTimer_HoldingMouse);
    HoveringTimer = MakeTimer(1000, this, &DataViewInternals::HandleTimer_HoveringMouse);

    ReplaceSegmentCaches();
    RenderedHeading = std::make_shared<HeadingCache>();

    RowInvalidateTimer = MakeTimer(5, this, &DataViewInternals::HandleTimer_InvalidateRows);
    zoomRerenderTimer = MakeTimer(100, this, &DataViewInternals::HandleTimer_ZoomReRender);
    LiveResizeTimer = MakeTimer(LiveResizeQuietMs, this, &DataViewInternals::HandleTimer_LiveResizeQuiet);

    setAcceptFocus(true);
    setAcceptTabs(true);
    setUseFocusRing(false);
}

DataViewInternals::~DataViewInternals() {
    // The store's reference to this view dies first; timers are owned here,
    // so none of their firings can reach the view once it is gone.
    ReleaseHostReference();
    for (auto* t : {&AddRowCompleteTimer, &AddColumnCompleteTimer, &ChangeTimer, &HoldingTimer, &HoveringTimer,
                    &RowInvalidateTimer, &zoomRerenderTimer, &LiveResizeTimer}) {
        if (*t) {
            (*t)->Action = nullptr;
            (*t)->setMode(0);
        }
    }
}

const DataSource& DataViewInternals::Store() const {
    if (!iDataSource) throw fw::NilObjectException("The grid shows no data store.");
    return *iDataSource;
}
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
    Edit = CellEdit::Create();
    Edit->HandlePaste = [this](CellEdit& e) { return HandleEditCell_Paste(e); };
    Edit->setVisible(false);
    Edit->mKeyDown = [this](CellEdit& e, const std::string& key) { return HandleEditCell_KeyDown(e, key); };
    Edit->mlostfocus = [this](CellEdit& e) { HandleEditCell_LostFocus(e); };
    Edit->mGotFocus = [this](CellEdit& e) { HandleEditCell_GotFocus(e); };
    Edit->mTextChange = [this](CellEdit& e) { HandleEditCell_TextChanged(e); };
    Edit->EmbedWithin(std::static_pointer_cast<fw::Control>(shared_from_this()), fw::Rect(0, 0, 100, 20));
    Edit->setVisible(false);  // embedding shows a container; the editor waits hidden

    setInterpolation(false);
    setrenderMode(1);

    // The owner may hand over the store to show; it takes the view's columns.
    if (DataSourceRef supplied = ZarvoRaise(getDataSource, DataSourceRef())) {
        if (supplied != iDataSource) {
            if (iDataSource) {
                supplied->Columns() = iDataSource->Columns();
                supplied->ColumnMap() = iDataSource->ColumnMap();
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
    themeSubscription_ = fw::SystemColors::Subscription([this] { doRaiseThemechanged(); });

    if (!iDataSource) iSetDataSource(nullptr);
    setParentForDrag(-1);
    ZarvoRaise(Open);

    setScrollingLayerSize(ScrollingLayerSize());
    AdjustScrollingLayerSize();
    Calculate_cacheRowCount();
    ScrollerBounds = Calculate_ScrollerBounds();
    Calculate_ColumnWidths();
    AddColumnCompleteTimer->setMode(1);
}

void DataViewInternals::ViewClose() {
    seteditingCell(std::nullopt);
    ZarvoRaise(CloseEvent);

    for (auto* t : {&AddRowCompleteTimer, &ChangeTimer, &HoldingTimer, &HoveringTimer, &zoomRerenderTimer,
                    &RowInvalidateTimer, &LiveResizeTimer}) {
        if (*t) (*t)->setMode(0);
    }
    themeSubscription_ = fw::SystemColors::Subscription();

    ZarvoDatePicker::Cancel();

    CellContainerClones.clear();
    CellContainerKinds.clear();
    Edit.reset();

    if (iDataSource) iDataSource->removeHost(this);
    RenderedRows().reset();
    RenderedHeading.reset();
    iDataSource.reset();
}

void DataViewInternals::ViewActivate() {
    RenderedHeading = std::make_shared<HeadingCache>();
    fw::Canvas::Invalidate(true);
    ZarvoRaise(Activate);
}

void DataViewInternals::ViewDeactivate() {
    RenderedHeading = std::make_shared<HeadingCache>();
    Invalidate();
    ZarvoRaise(Deactivate);
}

void DataViewInternals::ViewGotFocus() {
    ZarvoRaise(GotFocus);
    Invalidate();
}

void DataViewInternals::ViewLostFocus() {
    if (dateChooserCell) {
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
    if (CellHeightAnimationTimer) HandleTimer_CellHeightAnimation();
    if (DragRowAnimationTimer) HandleTimer_DragRowAnimation();
    if (FolderAnimationTimer) HandleTimer_FolderAnimation();
    return CellHeightAnimationTimer || DragRowAnimationTimer || FolderAnimationTimer || ColDragAnimating;
}

void DataViewInternals::ViewBackingScaleChanged(double scale) {
    if (!iDataSource) return;  // closed
    InvalidateAllCells();
    RowPictureCache.clear();
    CheckboxCheckedPic.reset();
    CheckboxInactiveCheckedPic.reset();
    CheckboxUncheckedPic.reset();
    RenderedHeading = std::make_shared<HeadingCache>();
    PopupArrowsImage.reset();
    PopupCalImage.reset();
    CachedColumnWidths.clear();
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

}  // namespace ZarvoDataView::Internal
