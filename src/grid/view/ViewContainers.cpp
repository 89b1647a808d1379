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

namespace {

// Sets a flag of the view for a scope (an owner's handler may throw).
struct FlagScope {
    bool& flag;
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
};

void RepaintNow(CellContainer& container) {
    if (QWidget* w = container.NativeWidget()) w->update();
}

}  // namespace

// The live container standing for the container the store gives a cell
// (the same one, or the one of its kind the grid took into use); nothing
// for a kind the grid has not drawn yet.
DataViewInternals::ContainerRef DataViewInternalsPrivate::LiveContainer(const ContainerRef& assigned) const {
    if (!assigned) return nullptr;
    if (containerDrawing_->TakenClones().count(assigned) != 0) return assigned;
    const auto kind = containerDrawing_->TakenKinds().find(assigned->ClassKey());
    if (kind == containerDrawing_->TakenKinds().end()) return nullptr;
    return kind->second;
}

// Lays the live container of the cell under a view point over that cell
// (activated: filled and shown) and parks every other live container;
// returns the container now over the cell, or nothing (no cell, no
// container, the heading band, a visible drawn scroll bar, rows being
// dragged). `force` lays it out and fills it again when it already shows
// the cell, unless `keepIfPlaced`.
DataViewInternals::ContainerRef DataViewInternalsPrivate::AdjustContainers(std::int64_t x, std::int64_t y, bool force,
                                                                    bool keepIfPlaced) {
    ActiveContainerCell.reset();
    if (!iDataSource || containerDrawing_->TakenClones().empty()) return nullptr;
    const DataSource& store = Store();

    // The cell under the point and the container it wants.
    const double zoom = q->lZoom > 0 ? q->lZoom : 1;
    const auto cx = static_cast<std::int64_t>(std::trunc((static_cast<double>(x) + q->ScrollPositionX()) / zoom));
    const auto cy = static_cast<std::int64_t>(std::trunc((static_cast<double>(y) + q->ScrollPositionY()) / zoom));
    OptionalCell cell;
    ContainerRef wanted;
    if (store.ColumnCount() > 0) cell = selection_->CellAt(cx, cy, false, false);
    if (cell && cell->row >= 0 && cell->row < store.Count() && cell->column >= 0 &&
        cell->column < store.ColumnCount())
        wanted = LiveContainer(store.CellContainer(cell->row, cell->column));
    if (y < q->Calculate_HeadingSpace(true)) wanted = nullptr;
    if (wanted && q->BuiltInScrollers) {
        const ZarvoGeometry::DoublePoint p(static_cast<double>(x), static_cast<double>(y));
        for (const auto* bar : {q->ScrollH.get(), q->ScrollV.get()}) {
            if (bar != nullptr && bar->Maximum() > 0 && bar->Visible() && bar->Bounds && bar->Bounds->Contains(p))
                wanted = nullptr;
        }
    }

    // Every other live container leaves its cell (a copy: handlers run).
    bool changed = false;
    std::vector<ContainerRef> live;
    live.reserve(containerDrawing_->TakenClones().size());
    for (const auto& entry : containerDrawing_->TakenClones()) live.push_back(entry.first);
    for (const ContainerRef& c : live) {
        if (!c || c == wanted || c->Row <= -1) continue;
        q->InvalidateRowImmediatly(c->Row);
        AdjustContainer(-1, DisplayColumn(-1), c, false, false);
        changed = true;
    }

    if (!wanted || !renderer_->DragRows().empty()) return nullptr;
    const bool moved = wanted->Row != cell->row || wanted->Column != cell->column;
    if (moved || (force && !keepIfPlaced)) {
        if (wanted->Row >= 0) q->InvalidateRowImmediatly(wanted->Row);
        AdjustContainer(cell->row, DisplayColumn(cell->column), wanted, true, force);
        q->InvalidateRowImmediatly(cell->row);
        changed = true;
    }
    if (q->isOpen && changed) q->Refresh();
    return wanted;
}

// Takes the container off the cell it shows (DepopulateCell,
// DepopulateValues), gives it the new cell's selection and background,
// and parks it hidden beyond the view's right and bottom edges (a row or
// column below 0) or lays it over the cell by the cell's rectangle, the
// zoom, the indentation of column 0 and its own edge locks; `activate`
// makes the cell the focused one, fills the container (PopulateValues,
// PopulateCell) and shows it. Nothing before the view is open, nor when
// the container shows the cell already, unless `force`.
void DataViewInternalsPrivate::AdjustContainer(std::int64_t row, DisplayColumn column, const ContainerRef& container,
                                        bool activate, bool force) {
    if (!q->isOpen || !container) return;
    if (container->Row == row && container->Column == column.value && !force) return;
    if (!container->WantsEvents && row >= 0) q->InvalidateRowImmediatly(row);
    if (ActiveContainerCell && ActiveContainerCell->row == row && ActiveContainerCell->column == column.value)
        return;
    ActiveContainerCell = GridCell{row, column.value};
    const std::int64_t oldRow = container->Row;
    const bool placing = row >= 0 && column.value >= 0;
    const DataSource& store = q->Store();
    if (placing && (row >= store.Count() || column.value >= store.ColumnCount()))
        throw fw::OutOfBoundsException("AdjustContainer: no cell (" + std::to_string(row) + ", " +
                                       std::to_string(column.value) + ")");

    // The target rectangle in view points.
    const std::int64_t ownWidth = container->mOwnWidth >= 0 ? container->mOwnWidth : container->Width();
    const std::int64_t ownHeight = container->Height();
    fw::Rect target;
    if (placing) {
        target = q->TranslateRectToView(geometry_->Calculate_RectFromCell(row, column, false, false));
        if (column.value == 0) {
            if (q->iRowIsGroup(row)) {
                target.Left = q->Width() - selection_->GroupLinkWidth() - ownWidth - 2 * properties_.Settings().miCellPadding;
                target.Width = ownWidth;
            } else {
                const auto indent = static_cast<std::int64_t>(15.0 * static_cast<double>(store.RowDepth(row)) * q->mZoom +
                                                              static_cast<double>(properties_.Settings().miCellPadding) * q->mZoom + 15.0);
                target.Left += indent;
                target.Width -= indent;
            }
        }
        if (!container->LockLeft) {
            target.Left = target.Left + target.Width - ownWidth;
            target.Width = ownWidth;
        } else if (!container->mLockRight) {
            target.Width = ownWidth;
        }
        if (!container->LockTop) {
            target.Top = target.Top + target.Height - ownHeight;
            target.Height = ownHeight;
        } else if (!container->mLockBottom) {
            target.Height = ownHeight;
        }
    }

    // Off the cell it showed.
    if (container->Row > -1 && container->Column > -1) {
        {
            FlagScope depopulating(editDrag.inDepopulate);
            ZarvoRaise(q->DepopulateCell, container);
            container->Depopulate();
        }
        container->isActiveCell = false;
        RepaintNow(*container);
    }

    // The new cell's selection and background.
    const bool selected = placing && (store.Selected(row) || store.Selected(row, column.value));
    if (selected) {
        const QWidget* own = q->NativeWidget();
        const bool active = own != nullptr && own->isActiveWindow();
        container->BackColor = editing_->FocusInView() && active ? q->iListHighlightColor() : q->iListDisabledHighlightColor();
        container->setSelected(true);
    } else {
        container->BackColor = placing ? cellAttributes_->iCellBackgroundColor(row, q->mapColumnGet(column)) : fw::Color::NoColor();
        container->setSelected(false);
    }

    container->Row = row;
    container->Column = column.value;
    container->View = q->shared_from_this();
    container->setVisible(false);

    if (!placing) {
        container->setLeft(q->Width() + 1000);
        container->setTop(q->Height() + 1000);
        return;
    }
    container->setLeft(q->fw::Control::Left() + target.Left);
    container->setTop(q->fw::Control::Top() + target.Top);
    container->setHeight(target.Height);
    // Room for a scroll bar that stays on screen beside the last column.
    const std::int64_t lastColumn = store.ColumnCount() - 1;
    const bool lastCell = column.value == lastColumn || lastColumn < column.value + store.ColumnSpan(row, column.value);
    if (!q->AutoHideScrollers() && lastCell) {
        container->mOwnWidth = ownWidth;
        container->setWidth(std::max<std::int64_t>(0, target.Width - q->ScrollbarSpace() - q->iCellPadding()));
    } else {
        container->mOwnWidth = -1;
        container->setWidth(target.Width);
    }

    {
        FlagScope populating(editDrag.PopulatingContainer);
        if (activate) {
            container->isActiveCell = true;
            q->iFocusCell(row, q->mapColumnGet(column));
            container->Populate();
            ZarvoRaise(q->PopulateCell, container);
            hitHook_->HookContainer(*container);
            container->setVisible(true);
            RepaintNow(*container);
        }
    }
    q->InvalidateRowImmediatly(row);
    if (oldRow >= 0) q->InvalidateRowImmediatly(oldRow);
    if (q->isOpen) RepaintNow(*container);
}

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
        d_->AdjustContainer(-1, DisplayColumn(-1), c, false, false);
    }
    ContainerRef container;
    if (d_->iDataSource && row >= 0 && row < Store().Count() && column.value >= 0 && column.value < Store().ColumnCount())
        container = d_->LiveContainer(Store().CellContainer(row, column.value));
    if (container && container->WantsEvents) {
        d_->AdjustContainer(row, column, container, true, true);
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

}  // namespace ZarvoDataView::Internal
