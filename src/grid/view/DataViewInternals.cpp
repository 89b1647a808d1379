// Construction, open and close, window and focus states, pre-render and the
// backing scale of the grid's internal view.

#include "grid/view/DataViewInternals.h"

#include "platform/core/Errors.h"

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

DataViewInternals::DataViewInternals() {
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

    mRenderedRows = std::make_shared<SegmentCache>();
    mRenderedRowsUnfocus = std::make_shared<SegmentCache>();
    mRenderedRowsInactive = std::make_shared<SegmentCache>();
    mRenderedLockedColumnRows = std::make_shared<SegmentCache>();
    mRenderedLockedColumnRowsUnfocus = std::make_shared<SegmentCache>();
    mRenderedLockedColumnRowsInactive = std::make_shared<SegmentCache>();
    RenderedHeading = std::make_shared<HeadingCache>();

    RowInvalidateTimer = MakeTimer(5, this, &DataViewInternals::HandleTimer_InvalidateRows);
    zoomRerenderTimer = MakeTimer(100, this, &DataViewInternals::HandleTimer_ZoomReRender);

    setAcceptFocus(true);
    setAcceptTabs(true);
    setUseFocusRing(false);
}

DataViewInternals::~DataViewInternals() {
    // The store's reference to this view dies first; timers are owned here,
    // so none of their firings can reach the view once it is gone.
    ReleaseHostReference();
    for (auto* t : {&AddRowCompleteTimer, &AddColumnCompleteTimer, &ChangeTimer, &HoldingTimer, &HoveringTimer,
                    &RowInvalidateTimer, &zoomRerenderTimer}) {
        if (*t) {
            (*t)->Action = nullptr;
            (*t)->setMode(0);
        }
    }
}

DataSource& DataViewInternals::Store() const {
    if (!iDataSource) throw fw::NilObjectException("The grid shows no data store.");
    return *iDataSource;
}

// Pending: the open and close sequences, window and focus states.
void DataViewInternals::ViewOpen() {}
void DataViewInternals::ViewClose() {}
void DataViewInternals::ViewActivate() {}
void DataViewInternals::ViewDeactivate() {}
void DataViewInternals::ViewGotFocus() {}
void DataViewInternals::ViewLostFocus() {}
void DataViewInternals::ViewEnableMenuItems() {}
bool DataViewInternals::ViewPreRender() { return false; }
void DataViewInternals::ViewBackingScaleChanged(double) {}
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
