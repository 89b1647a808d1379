// The live cell containers: laying the one container a cell needs over it,
// parking the others, and the containers' own focus handling.

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

#include "canvas/ZarvoScrollerClass.h"
#include "grid/store/DataSource.h"
#include "grid/view/CellContainer.h"
#include "grid/view/CellContainerDrawing.h"
#include "grid/view/CellEditing.h"
#include "grid/view/CellContainerPlacing.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridHitHook.h"
#include "grid/view/GridSelection.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/GridRendererHost.h"
#include "grid/view/ViewHosts.h"
#include "platform/core/Errors.h"
#include "platform/widgets/Keyboard.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView {

namespace {

// The grid a container serves, as the view that lays it out.
std::shared_ptr<Internal::DataViewInternals> GridOf(const CellContainer& container) {
    return std::dynamic_pointer_cast<Internal::DataViewInternals>(container.View.lock());
}

// Activates the grid's focused cell, if it has one.
void ActivateFocused(Internal::DataViewInternals& grid) {
    if (const Internal::OptionalCell focused = grid.FocusedCell())
        grid.ContainerActivateCell(focused->row, Internal::DisplayColumn(focused->column), true);
}

}  // namespace

void CellContainer::Depopulate() { ZarvoRaise(DepopulateValues); }

void CellContainer::getPrintHeight(std::int64_t& height, std::int64_t width) {
    ZarvoRaise(SetPrintHeight, height, width);
}

void CellContainer::Event_Open() {
    // The invisible last control: Tab from the last real control lands here
    // and moves on to the next cell.
    auto catcher = std::make_shared<fw::ContainerControl>(10, 10);
    catcher->OnGotFocus = [this](fw::Window&) { FocusOutRight(); };
    catcher->EmbedWithin(Self(), fw::Rect(-100, -100, 10, 10), "tabCatcher");
    if (auto embedding = catcher->EmbeddingControl()) embedding->setAcceptFocus(true);
    tabCatcher = catcher;
    fw::ContainerControl::Event_Open();
    ZarvoRaise(OpenEvent);
}

bool CellContainer::Event_KeyDown(const std::string& key) {
    if (key.size() == 1 && key[0] == fw::KeyCode::Tab && fw::Keyboard::AsyncShiftKey()) {
        FocusOutLeft();
        return true;
    }
    return fw::ContainerControl::Event_KeyDown(key);
}

void CellContainer::Event_GotFocus() {
    fw::ContainerControl::Event_GotFocus();
    const auto grid = GridOf(*this);
    if (!grid) return;
    if (!KeepFocus) {
        if (fw::Keyboard::ShiftKey()) {
            FocusOutLeft();
        } else {
            FocusOutRight();
        }
        ActivateFocused(*grid);
        return;
    }
    // Handed the focus by the grid: the first control that takes it (the
    // last with Shift), leaving out the tab catcher.
    const std::vector<std::shared_ptr<fw::Control>> controls = Controls();
    const std::int64_t last = static_cast<std::int64_t>(controls.size()) - 2;
    const bool backwards = fw::Keyboard::ShiftKey();
    for (std::int64_t i = backwards ? last : 0; backwards ? i >= 0 : i <= last; i += backwards ? -1 : 1) {
        const std::shared_ptr<fw::Control>& control = controls[static_cast<std::size_t>(i)];
        if (!control || !control->AcceptFocus() || !control->IsEnabled()) continue;
        control->SetFocus();
        if (Focus() == control) break;
    }
    const std::shared_ptr<fw::Control> focused = Focus();
    const bool onCatcher = focused && tabCatcher && focused == tabCatcher->EmbeddingControl();
    if (!focused || onCatcher) grid->SetFocus();
}

void CellContainer::FocusOutLeft() {
    const auto grid = GridOf(*this);
    if (!grid) return;
    grid->ContainerNavigate(-1);
    ActivateFocused(*grid);
}

void CellContainer::FocusOutRight() {
    const auto grid = GridOf(*this);
    if (!grid) return;
    if (KeepFocus) {
        grid->SetFocus();
        return;
    }
    grid->ContainerNavigate(fw::Keyboard::ShiftKey() ? -1 : 1);
    ActivateFocused(*grid);
}

}  // namespace ZarvoDataView

namespace ZarvoDataView::Internal {

// What a live container asks of its grid when the keyboard focus leaves
// it: move the focused cell by a column step to the next cell that
// qualifies (wrapping to the previous or next row) and scroll it into
// view; activate a cell: park every live container, then lay the cell's
// own over it and hand it the focus (kept while it takes it), or give
// the grid the focus when the cell has no container that wants events.
// Both are also used by the activation of cells from the keyboard.
void DataViewInternals::ContainerNavigate(std::int64_t columnStep) {
    if (!d_->iDataSource) return;
    const OptionalCell focused = FocusedCell();
    if (!focused) return;
    const GridCell next = d_->selection_->NextCell(*focused, columnStep, 0, true);
    if (next == *focused) return;
    setFocusedCell(next);
    iScrollCellIntoView(next.row, mapColumnGet(DisplayColumn(next.column)), 0);
}

DataViewInternals::ContainerRef DataViewInternals::ContainerActivateCell(std::int64_t row, DisplayColumn column,
                                                                         bool keepFocus) {
    std::vector<ContainerRef> live;
    for (const auto& entry : d_->containerDrawing_->TakenClones()) live.push_back(entry.first);
    for (const ContainerRef& c : live) {
        if (!c || c->Row <= -1) continue;
        InvalidateRowImmediatly(c->Row);
        d_->containerPlacing_->AdjustContainer(-1, DisplayColumn(-1), c, false, false);
    }
    ContainerRef container;
    if (d_->iDataSource && row >= 0 && row < Store().Count() && column.value >= 0 && column.value < Store().ColumnCount())
        container = d_->containerPlacing_->LiveContainer(Store().CellContainer(row, column.value));
    if (container && container->WantsEvents) {
        d_->containerPlacing_->AdjustContainer(row, column, container, true, true);
        container->KeepFocus = keepFocus;
        container->SetFocus();
        container->KeepFocus = false;
    } else {
        SetFocus();
    }
    return container;
}

// ---- CellContainerDrawingHost ----

bool DataViewInternals::Hosts::ContainersIsGrid(const fw::Control* control) const { return control == &view; }

std::shared_ptr<fw::Control> DataViewInternals::Hosts::ContainersGrid() { return view.shared_from_this(); }

void DataViewInternals::Hosts::ContainersSetPopulating(bool populating) {
    view.d_->editDrag.PopulatingContainer = populating;
}

void DataViewInternals::Hosts::ContainersRaisePopulateCell(const ContainerRef& clone) {
    ZarvoRaise(view.PopulateCell, clone);
}

bool DataViewInternals::Hosts::ContainersWindowActive() const {
    return WindowFocusOf(view.FocusState()) != WindowFocus::Inactive;
}

bool DataViewInternals::Hosts::ContainersViewOpen() const { return view.isOpen; }

double DataViewInternals::Hosts::ContainersBackingScale() const { return view.mBackingScale; }

// ---- CellContainerPlacingHost (ContainersViewOpen, ContainersGrid, ContainersRaisePopulateCell above) ----

ContainerPlacingView DataViewInternals::Hosts::PlacingView() {
    ContainerPlacingView v;
    v.left = view.fw::Control::Left();
    v.top = view.fw::Control::Top();
    v.width = view.Width();
    v.height = view.Height();
    v.zoom = view.mZoom;
    v.appliedZoom = view.lZoom;
    v.scrollX = view.ScrollPositionX();
    v.scrollY = view.ScrollPositionY();
    v.headingSpace = view.Calculate_HeadingSpace(true);
    v.autoHideScrollers = view.AutoHideScrollers();
    v.scrollbarSpace = view.ScrollbarSpace();
    v.cellPadding = view.iCellPadding();
    v.cellPaddingSetting = view.d_->properties_.Settings().miCellPadding;
    return v;
}

OptionalCell DataViewInternals::Hosts::PlacingCellAt(std::int64_t x, std::int64_t y) {
    return view.d_->selection_->CellAt(x, y, false, false);
}

bool DataViewInternals::Hosts::PlacingOverScrollBar(std::int64_t x, std::int64_t y) const {
    if (!view.BuiltInScrollers) return false;
    const ZarvoGeometry::DoublePoint p(static_cast<double>(x), static_cast<double>(y));
    for (const auto* bar : {view.ScrollH.get(), view.ScrollV.get()}) {
        if (bar != nullptr && bar->Maximum() > 0 && bar->Visible() && bar->Bounds && bar->Bounds->Contains(p))
            return true;
    }
    return false;
}

bool DataViewInternals::Hosts::PlacingRowsDragged() const { return !view.d_->renderer_->DragRows().empty(); }

void DataViewInternals::Hosts::PlacingRepaintRowNow(std::int64_t row) { view.InvalidateRowImmediatly(row); }

void DataViewInternals::Hosts::PlacingRefresh() { view.Refresh(); }

fw::Rect DataViewInternals::Hosts::PlacingCellViewRect(std::int64_t row, DisplayColumn column) {
    return view.TranslateRectToView(view.d_->geometry_->Calculate_RectFromCell(row, column, false, false));
}

bool DataViewInternals::Hosts::PlacingRowIsGroup(std::int64_t row) const { return view.iRowIsGroup(row); }

std::int64_t DataViewInternals::Hosts::PlacingGroupLinkWidth() const { return view.d_->selection_->GroupLinkWidth(); }

fw::Color DataViewInternals::Hosts::PlacingSelectedBackground() const {
    const QWidget* own = view.NativeWidget();
    const bool active = own != nullptr && own->isActiveWindow();
    return view.d_->editing_->FocusInView() && active ? view.iListHighlightColor() : view.iListDisabledHighlightColor();
}

fw::Color DataViewInternals::Hosts::PlacingCellBackground(std::int64_t row, DisplayColumn column) {
    return view.d_->cellAttributes_->iCellBackgroundColor(row, view.mapColumnGet(column));
}

void DataViewInternals::Hosts::PlacingRaiseDepopulateCell(const ContainerRef& container) {
    ZarvoRaise(view.DepopulateCell, container);
}

void DataViewInternals::Hosts::PlacingFocusCell(std::int64_t row, DisplayColumn column) {
    view.iFocusCell(row, view.mapColumnGet(column));
}

void DataViewInternals::Hosts::PlacingHook(ZarvoDataView::CellContainer& container) {
    view.d_->hitHook_->HookContainer(container);
}

}  // namespace ZarvoDataView::Internal
