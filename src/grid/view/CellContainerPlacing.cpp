// The live cell containers laid over the grid's cells and parked beyond its
// edges (CellContainerPlacing.h).

#include "grid/view/CellContainerPlacing.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/CellContainer.h"
#include "grid/view/CellContainerDrawing.h"
#include "grid/view/EditDragState.h"
#include "grid/view/RequiredStore.h"
#include "platform/core/Errors.h"

namespace ZarvoDataView::Internal {

namespace {

// Sets a flag of the view for a scope (an owner's handler may throw).
struct FlagScope {
    // The destructor sets the flag to false instead of restoring an earlier value, so two scopes
    // on the same flag must not nest: the inner one would end the outer one's guard. The flag is
    // held by reference and must outlive the scope.
    bool& flag;
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
};

// QWidget::update only queues a paint, so repeated calls in one pass are merged by Qt. A container
// without a native widget is skipped.
void RepaintNow(CellContainer& container) {
    if (QWidget* w = container.NativeWidget()) w->update();
}

}  // namespace

// A container that was itself taken into use is returned as it is. Any other is looked up by its
// ClassKey, so one live container serves all cells whose assigned containers share that key.
CellContainerPlacing::ContainerRef CellContainerPlacing::LiveContainer(const ContainerRef& assigned) const {
    if (!assigned) return nullptr;
    if (drawing_.TakenClones().count(assigned) != 0) return assigned;
    const auto kind = drawing_.TakenKinds().find(assigned->ClassKey());
    if (kind == drawing_.TakenKinds().end()) return nullptr;
    return kind->second;
}

CellContainerPlacing::ContainerRef CellContainerPlacing::AdjustContainers(std::int64_t x, std::int64_t y, bool force,
                                                                          bool keepIfPlaced) {
    // Cleared before anything else: AdjustContainer returns at once when this record already names
    // the target cell, even with force, so a forced refill of the same cell depends on this reset.
    state_.ActiveContainerCell.reset();
    if (!store_ || drawing_.TakenClones().empty()) return nullptr;
    const DataSource& store = *store_;

    // The cell under the point and the container it wants.
    const ContainerPlacingView view = host_.PlacingView();
    // Guards the divisions below against a zoom of zero or less.
    const double zoom = view.appliedZoom > 0 ? view.appliedZoom : 1;
    // View points become unzoomed content points: with x 150, scrollX 50 and zoom 2, cx is 100.
    const auto cx = static_cast<std::int64_t>(std::trunc((static_cast<double>(x) + view.scrollX) / zoom));
    const auto cy = static_cast<std::int64_t>(std::trunc((static_cast<double>(y) + view.scrollY) / zoom));
    OptionalCell cell;
    ContainerRef wanted;
    if (store.ColumnCount() > 0) cell = host_.PlacingCellAt(cx, cy);
    if (cell && cell->row >= 0 && cell->row < store.Count() && cell->column >= 0 &&
        cell->column < store.ColumnCount())
        wanted = LiveContainer(store.CellContainer(cell->row, cell->column));
    // Dropping the wanted container here, rather than returning, lets the loop below still park
    // the one that was showing.
    if (y < view.headingSpace) wanted = nullptr;
    if (wanted && host_.PlacingOverScrollBar(x, y)) wanted = nullptr;

    // Every other live container leaves its cell (a copy: handlers run).
    bool changed = false;
    std::vector<ContainerRef> live;
    live.reserve(drawing_.TakenClones().size());
    for (const auto& entry : drawing_.TakenClones()) live.push_back(entry.first);
    for (const ContainerRef& c : live) {
        // A Row of -1 marks a container that is already parked. The row is repainted before
        // AdjustContainer because that call overwrites Row.
        if (!c || c == wanted || c->Row <= -1) continue;
        host_.PlacingRepaintRowNow(c->Row);
        AdjustContainer(-1, DisplayColumn(-1), c, false, false);
        changed = true;
    }

    // Tested only after the loop, so starting a row drag still parks the containers that were out.
    if (!wanted || host_.PlacingRowsDragged()) return nullptr;
    const bool moved = wanted->Row != cell->row || wanted->Column != cell->column;
    // A container already on the cell is laid out again only with force and without keepIfPlaced;
    // one that moved is laid out regardless of both.
    if (moved || (force && !keepIfPlaced)) {
        if (wanted->Row >= 0) host_.PlacingRepaintRowNow(wanted->Row);
        AdjustContainer(cell->row, DisplayColumn(cell->column), wanted, true, force);
        host_.PlacingRepaintRowNow(cell->row);
        changed = true;
    }
    if (host_.ContainersViewOpen() && changed) host_.PlacingRefresh();
    return wanted;
}

void CellContainerPlacing::AdjustContainer(std::int64_t row, DisplayColumn column, const ContainerRef& container,
                                           bool activate, bool force) {
    if (!host_.ContainersViewOpen() || !container) return;
    if (container->Row == row && container->Column == column.value && !force) return;
    if (!container->WantsEvents && row >= 0) host_.PlacingRepaintRowNow(row);
    OptionalCell& active = state_.ActiveContainerCell;
    // The record is written before the owner's handlers run further down, so a nested call for the
    // same cell ends here instead of filling the container twice.
    if (active && active->row == row && active->column == column.value) return;
    active = GridCell{row, column.value};
    const std::int64_t oldRow = container->Row;
    const bool placing = row >= 0 && column.value >= 0;
    const DataSource& store = RequiredStore(store_);
    if (placing && (row >= store.Count() || column.value >= store.ColumnCount()))
        throw fw::OutOfBoundsException("AdjustContainer: no cell (" + std::to_string(row) + ", " +
                                       std::to_string(column.value) + ")");

    // The target rectangle in view points.
    const ContainerPlacingView view = host_.PlacingView();
    // mOwnWidth keeps the width from before it was narrowed for a scroll bar, and -1 means Width()
    // is the real one. Without it each placement beside the scroll bar would shrink the container
    // further.
    const std::int64_t ownWidth = container->mOwnWidth >= 0 ? container->mOwnWidth : container->Width();
    const std::int64_t ownHeight = container->Height();
    fw::Rect target;
    if (placing) {
        target = host_.PlacingCellViewRect(row, column);
        if (column.value == 0) {
            if (host_.PlacingRowIsGroup(row)) {
                // On a group row the container stands left of the link: view width 800, link 60,
                // own width 100 and padding 4 give 800 - 60 - 100 - 8 = 632.
                target.Left = view.width - host_.PlacingGroupLinkWidth() - ownWidth - 2 * view.cellPaddingSetting;
                target.Width = ownWidth;
            } else {
                // Depth 2, zoom 1 and padding 4 indent by 30 + 4 + 15 = 49. The last 15 does not
                // grow with the zoom.
                const auto indent = static_cast<std::int64_t>(15.0 * static_cast<double>(store.RowDepth(row)) * view.zoom +
                                                              static_cast<double>(view.cellPaddingSetting) * view.zoom + 15.0);
                target.Left += indent;
                target.Width -= indent;
            }
        }
        // Without a left lock the container keeps its own width at the cell's right edge: Left
        // 100, Width 200 and own width 50 give Left 250. Locked on both sides it takes the full
        // width. The vertical locks below work the same way.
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
            // Row and Column still name the old cell here, so the owner's handler and Depopulate
            // can tell which cell is being left.
            FlagScope depopulating(state_.inDepopulate);
            host_.PlacingRaiseDepopulateCell(container);
            container->Depopulate();
        }
        container->isActiveCell = false;
        RepaintNow(*container);
    }

    // The new cell's selection and background.
    const bool selected = placing && (store.Selected(row) || store.Selected(row, column.value));
    if (selected) {
        container->BackColor = host_.PlacingSelectedBackground();
        container->setSelected(true);
    } else {
        container->BackColor = placing ? host_.PlacingCellBackground(row, column) : fw::Color::NoColor();
        container->setSelected(false);
    }

    // Written after the old cell was depopulated and before the new one is populated, so each side
    // sees its own cell. The container stays hidden while it is moved.
    container->Row = row;
    container->Column = column.value;
    container->View = host_.ContainersGrid();
    container->setVisible(false);

    if (!placing) {
        container->setLeft(view.width + 1000);
        container->setTop(view.height + 1000);
        // Parking repaints no row; AdjustContainers does that before it parks a container.
        return;
    }
    // The target is relative to the view, while the container is positioned in the view's parent,
    // hence the added view origin.
    container->setLeft(view.left + target.Left);
    container->setTop(view.top + target.Top);
    container->setHeight(target.Height);
    // Room for a scroll bar that stays on screen beside the last column.
    const std::int64_t lastColumn = store.ColumnCount() - 1;
    // A span that reaches the last column counts too: with five columns, a cell in column 3
    // spanning 2 gives 4 < 5.
    const bool lastCell = column.value == lastColumn || lastColumn < column.value + store.ColumnSpan(row, column.value);
    if (!view.autoHideScrollers && lastCell) {
        container->mOwnWidth = ownWidth;
        container->setWidth(std::max<std::int64_t>(0, target.Width - view.scrollbarSpace - view.cellPadding));
    } else {
        container->mOwnWidth = -1;
        container->setWidth(target.Width);
    }

    {
        // The cell becomes active and focused before the filling, and the container is shown only
        // after Populate and the owner's event, so it does not appear half filled. Without
        // activate it stays hidden.
        FlagScope populating(state_.PopulatingContainer);
        if (activate) {
            container->isActiveCell = true;
            host_.PlacingFocusCell(row, column);
            container->Populate();
            host_.ContainersRaisePopulateCell(container);
            host_.PlacingHook(*container);
            container->setVisible(true);
            RepaintNow(*container);
        }
    }
    host_.PlacingRepaintRowNow(row);
    if (oldRow >= 0) host_.PlacingRepaintRowNow(oldRow);
    if (host_.ContainersViewOpen()) RepaintNow(*container);
}

}  // namespace ZarvoDataView::Internal
