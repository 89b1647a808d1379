// Mouse presses and releases on the grid: the canvas's three levels as the
// view fills them (the owner's control level, an overlay level that takes
// nothing, the grid's own content level), the double-click notification,
// and the press and release on the content: selection, cell widgets,
// pop-up and date cells, folders, check boxes and the double click.

#include <algorithm>
#include <cstdint>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellEditing.h"
#include "grid/view/CellContainerPlacing.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridSelection.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/HeadingStripFace.h"
#include "grid/view/InputController.h"
#include "grid/view/InputControllerHost.h"
#include "platform/core/Scheduler.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/Window.h"
#include "support/CellEdit.h"
#include "support/DatePicker.h"
#include "support/TextEdit.h"

namespace ZarvoDataView::Internal {

namespace {

std::int64_t Trunc(double v) { return static_cast<std::int64_t>(v); }

}  // namespace

// Fills the canvas's press, drag, release, move, enter and contextual
// menu slots of the control and overlay levels, and the press and
// release of the content level. The control level re-raises each event
// to the owner (an owner answering true to MouseDown takes the whole
// gesture); the overlay level takes nothing.
void DataViewInternalsPrivate::ConnectMouseEvents() {
    ZarvoScrollingCanvas& canvas = *q;
    canvas.MouseDown = [this](std::int64_t x, std::int64_t y) { return ZarvoRaise(q->MouseDown, false, x, y); };
    canvas.MouseDownOverlayLayer = [](std::int64_t, std::int64_t) { return false; };
    canvas.MouseDownScrollingLayer = [this](double x, double y) { return ViewMouseDownScrollingLayer(x, y); };
    canvas.MouseDrag = [this](std::int64_t x, std::int64_t y) { ZarvoRaise(q->MouseDrag, x, y); };
    canvas.MouseDragOverlayLayer = [](std::int64_t, std::int64_t) {};
    canvas.MouseDragScrollingLayer = [this](double x, double y) { ViewMouseDragScrollingLayer(x, y); };
    canvas.MouseUp = [this](std::int64_t x, std::int64_t y) { ZarvoRaise(q->MouseUp, x, y); };
    canvas.MouseUpOverlayLayer = [](std::int64_t, std::int64_t) {};
    canvas.MouseUpScrollingLayer = [this](double x, double y) { ViewMouseUpScrollingLayer(x, y); };
    canvas.MouseMove = [this](std::int64_t x, std::int64_t y) { ZarvoRaise(q->MouseMove, x, y); };
    canvas.MouseMoveOverlayLayer = [](std::int64_t, std::int64_t) { return false; };
    canvas.MouseEnter = [this] { ZarvoRaise(q->MouseEnter); };
    canvas.ConstructContextualMenu = [this](const std::shared_ptr<fw::MenuItem>& base, std::int64_t x,
                                             std::int64_t y) {
        return ZarvoRaise(q->ConstructContextualMenu, false, base, x, y);
    };
    canvas.ConstructContextualMenuOverlayLayer = [](const std::shared_ptr<fw::MenuItem>&, std::int64_t,
                                                     std::int64_t) { return false; };
    canvas.ContextualMenuAction = [this](const std::shared_ptr<fw::MenuItem>& item) {
        return ZarvoRaise(q->ContextualMenuAction, false, item);
    };
    canvas.ContextualMenuActionOverlayLayer = [](const std::shared_ptr<fw::MenuItem>&) { return false; };
}

void DataViewInternals::Event_DoubleClick(std::int64_t, std::int64_t) {
    d_->HoveringTimer->setMode(0);
    if (!d_->gesture_.PreventDoubleClick) d_->gesture_.inDoubleClick = true;
}

void DataViewInternals::Event_KeyUp(const std::string& key) { ZarvoRaise(KeyUp, key); }

// A press on the content (content points, unzoomed). Closes a pending
// pop-up or date choice, records the gesture (PointerGesture.h
// holds its state), raises CellClick, marks check boxes, disclosure triangles,
// group links, pop-up and date cells for the release, changes the
// selection (Command toggles, Shift extends from LastClickedCell) and
// arms the hold timer. True when the grid takes the gesture: only then
// do its drags and release come here.
bool DataViewInternalsPrivate::ViewMouseDownScrollingLayer(double x, double y) {
    const double z = q->lZoom;
    const double L = q->mbounds ? q->mbounds->left() : 0.0;
    const double T = q->mbounds ? q->mbounds->top() : 0.0;
    // Where the press lies in the view, before the locked rows and columns
    // move the point (the live container is chosen there).
    const std::int64_t viewX = Trunc(x * z + L);
    const std::int64_t viewY = Trunc(y * z + T);

    HoveringTimer->setMode(0);

    // A pending pop-up or date choice closes; a press on its own cell then
    // acts as a plain press and does not open it again.
    OptionalCell closedChoice;
    if (editing_->DateChoiceCell() || gesture_.LastClickedPopup) {
        closedChoice = gesture_.LastClickedPopup ? gesture_.LastClickedPopup : editing_->DateChoiceCell();
        ZarvoDatePicker::Cancel();
        gesture_.LastClickedCell.reset();
        gesture_.LastClickedPopup.reset();
        renderer_->SetPopupOpen(false);
        editing_->ForgetDateChoice();
    }

    // Locked rows do not scroll: a press over them is measured from the
    // view's top.
    const double v = y + T / z;
    const auto hs = static_cast<double>(q->Calculate_HeadingSpace(false));
    const auto lrs = static_cast<double>(rows_.LockedRowSpace(false));
    if (hs < v && v <= hs + lrs) y = v;

    gesture_.DragY = Trunc(y);
    if (renderer_->PopupOpen()) {
        renderer_->SetPopupOpen(false);
        return false;  // the press only dismissed an open menu
    }
    heading_->ForgetPressedHeading();
    gesture_.DragInLockedCol = false;
    gesture_.CurrentDragItem.reset();

    // Locked columns do not scroll either (one unit of tolerance).
    if (geometry_->iLockedColumnCount() > 0 && L < 0) {
        std::int64_t w = 0;
        for (std::int64_t i = 0; i < geometry_->iLockedColumnCount(); ++i)
            w = Trunc(static_cast<double>(w) + static_cast<double>(geometry_->mColumnWidth(DisplayColumn(i))) * z);
        if (static_cast<double>(w) / z + 1 >= x + L / z) {
            gesture_.DragInLockedCol = true;
            x = x + L / z;
        }
    }

    gesture_.DragCell.reset();
    gesture_.inDoubleClick = false;

    // Command and Shift as of the latest input event; they only count with
    // multiple selection.
    const bool multiple = SelectionTypeOf(properties_.Settings().mSelectionType) != SelectionType::Single;
    const bool command = multiple && fw::Keyboard::AsyncCommandKey();
    const bool shift = multiple && fw::Keyboard::AsyncShiftKey();

    gesture_.PreventDoubleClick = false;
    gesture_.DidClickInSelection = false;
    selection_->EndDragSelection();
    gesture_.downy = Trunc(y);
    setColumnResizingIndex(-1);
    const OptionalCell cell = selection_->CellAt(Trunc(x), Trunc(y), true, false);

    // A press on the edited cell keeps the edit: the editor takes the focus.
    if (editing_->Editor() && editing_->EditedCell() && cell && *cell == *editing_->EditedCell()) {
        q->iScrollCellIntoView(cell->row, q->mapColumnGet(DisplayColumn(cell->column)), -1);
        if (auto editor = editing_->TextControl()) editor->SetFocus();
        return false;
    }

    if (const auto window = q->TrueWindowOrNil(); window && window->Focus().get() != q) q->SetFocus();

    // The heading strip stays at the top of the view, below the offset.
    const double t = q->ScrollPositionY() / z + static_cast<double>(properties_.HeaderOffset()) / z;
    if (properties_.Settings().miHasHeading && 0 < x && x < static_cast<double>(q->ScrollingLayerWidth()) + 3 && t < y &&
        y < t + static_cast<double>(q->iHeadingHeight())) {
        // Sorting, resizing and dragging columns, the check-all box.
        return heading_->ViewMouseDownHeading(x, y);
    }

    // ---- the cell area ----
    if (editing_->EditedCell()) return false;  // the editor kept its edit

    DataSource& store = q->MutableStore();
    if (!cell || cell->row < 0 || cell->column < 0) {
        if (!multiple || shift || command) return false;
        editing_->Edit(std::nullopt);
        gesture_.LastClickedCell.reset();
        if (!properties_.Settings().IRequiresSelection) q->iClearSelections();
        doRaiseChangeEvent();
        return false;
    }

    const std::int64_t row = cell->row;
    const DisplayColumn column(cell->column);
    const fw::Rect rect = geometry_->Calculate_RectFromCell(row, column, false, false);
    const std::int64_t cx = Trunc(x - static_cast<double>(rect.Left));
    const std::int64_t cy = Trunc(y - static_cast<double>(rect.Top));
    if (ZarvoRaise(q->CellClick, false, row, q->mapColumnGet(column).value, cx, cy)) {
        gesture_.DragCell = cell;
        return true;
    }

    input_->ShiftKeyDownCell.reset();
    editing_->ForgetDateChoice();
    gesture_.ClickAndHoldRect = fw::Rect(Trunc(x - 4 / z), Trunc(y - 4 / z), Trunc(9 / z), Trunc(9 / z));

    // Cell widgets act on the release.
    if (selection_->HitsDisclosure(*cell, cx, cy) || selection_->HitsCheckBox(*cell, cx, cy) ||
        selection_->HitsGroupLink(*cell, Trunc(x), Trunc(y))) {
        gesture_.PreventDoubleClick = true;
        gesture_.LastClickedCell = cell;
        gesture_.DidClickInSelection = q->isCellSelected(row, column);
        return true;
    }

    // Pop-up and date cells open their choice on the release.
    const auto type = static_cast<CellType>(store.CellType(row, column.value));
    if ((type == CellType::PopUp || type == CellType::Date) && !(closedChoice && *closedChoice == *cell)) {
        gesture_.ClickAndHoldRect = rect;
        gesture_.LastClickedCell = cell;
        gesture_.LastClickedPopup = cell;
        gesture_.DidClickInSelection = q->isCellSelected(row, column);
        return true;
    }

    if (q->iRowIsGroup(row)) {
        gesture_.LastClickedCell = cell;
        q->setFocusedCell(std::nullopt);
        return true;
    }

    if (selection_->CellMode()) {
        if (command) {
            store.setSelected(row, column.value, !store.Selected(row, column.value));
            gesture_.PreventDoubleClick = true;
            q->iInvalidateRow(row);
            doRaiseChangeEvent();
            if (!store.Selected(row, column.value)) return false;
        } else {
            const bool selected = store.Selected(row, column.value);
            if (!selected && !shift) {
                q->iClearSelections();
            } else if (shift && gesture_.LastClickedCell) {
                const std::int64_t r0 = std::min(row, gesture_.LastClickedCell->row);
                const std::int64_t r1 = std::max(row, gesture_.LastClickedCell->row);
                const std::int64_t c0 = std::min(column.value, gesture_.LastClickedCell->column);
                const std::int64_t c1 = std::max(column.value, gesture_.LastClickedCell->column);
                const bool rowByRow = r1 - r0 < GridSelection::kRowByRowRepaintLimit;
                for (std::int64_t r = r0; r <= r1; ++r) {
                    if (r != row && store.RowHidden(r, true)) continue;  // not shown: not selected
                    for (std::int64_t c = c0; c <= c1; ++c) store.setSelected(r, c, true);
                    if (rowByRow) q->iInvalidateRow(r);
                }
                if (!rowByRow) {
                    renderer_->DropRowCaches(RowCaches::Segments);
                    q->Invalidate();
                }
            } else if (selected) {
                gesture_.DidClickInSelection = true;
            }
            store.setSelected(row, column.value, true);
            q->iInvalidateRow(row);
            q->setFocusedCell(cell);
            doRaiseChangeEvent();
        }
    } else {
        if (command) {
            store.setSelected(row, !store.Selected(row));
            q->iInvalidateRow(row);
            doRaiseChangeEvent();
            if (!store.Selected(row)) return false;
        } else {
            if (shift && gesture_.LastClickedCell) {
                const std::int64_t r0 = std::min(row, gesture_.LastClickedCell->row);
                const std::int64_t r1 = std::max(row, gesture_.LastClickedCell->row);
                const bool rowByRow = r1 - r0 < GridSelection::kRowByRowRepaintLimit;
                for (std::int64_t r = r0; r <= r1; ++r) {
                    if (r != row && store.RowHidden(r, true)) continue;  // not shown: not selected
                    store.setSelected(r, true);
                    if (rowByRow) q->iInvalidateRow(r);
                }
                if (!rowByRow) {
                    renderer_->DropRowCaches(RowCaches::Segments);
                    q->Invalidate();
                }
                doRaiseChangeEvent();
            } else if (!store.Selected(row)) {
                q->iClearSelections();
            }
            gesture_.DidClickInSelection = store.Selected(row) || !multiple;
            store.setSelected(row, true);
            q->iInvalidateRow(row);
            doRaiseChangeEvent();
        }
    }

    // A plain cell press: the pressed cell's container becomes the live one.
    containerPlacing_->AdjustContainers(viewX, viewY, true, false);
    renderer_->ClearDragRows();
    editing_->Edit(std::nullopt);
    gesture_.LastClickedCell = cell;
    // Holding the press starts a drag of cells, or of rows with the selection type Multiple.
    const ViewSettings& settings = properties_.Settings();
    const bool rowsDrag = SelectionTypeOf(settings.mSelectionType) == SelectionType::Multiple;
    if (settings.mEnableDragReorder || (settings.mEnableDrag && (selection_->CellMode() || rowsDrag))) {
        HoldingTimer->setMode(0);
        HoldingTimer->setMode(1);
    } else {
        HoldingTimer->setMode(0);
        renderer_->ClearDragRows();
    }
    return true;
}

// The release of a press the content took (content points): the
// selection the press left undecided, the double click, the check box,
// disclosure, pop-up and date releases and the plain click.
void DataViewInternalsPrivate::ViewMouseUpScrollingLayer(double x, double y) {
    // An operating-system drag of rows or cells ends with its drop.
    if (gesture_.CurrentDragItem) return;
    animations.DragRowAnimationTimer = false;
    selection_->EndDragSelection();

    const double L = q->mbounds ? q->mbounds->left() : 0.0;
    const double T = q->mbounds ? q->mbounds->top() : 0.0;
    const double yLocked = y + T / q->lZoom;
    const auto hs = static_cast<double>(q->Calculate_HeadingSpace(false));
    const auto lrs = static_cast<double>(rows_.LockedRowSpace(false));
    if (hs < yLocked && yLocked <= hs + lrs) y = yLocked;
    if (geometry_->iLockedColumnCount() > 0 && L < 0) {
        std::int64_t w = 0;
        for (std::int64_t i = 0; i < geometry_->iLockedColumnCount(); ++i)
            w = Trunc(static_cast<double>(w) + static_cast<double>(geometry_->mColumnWidth(DisplayColumn(i))) * q->mZoom);
        if (static_cast<double>(w) / q->lZoom >= x + L / q->lZoom) x = x + L / q->mZoom;
    }

    HoldingTimer->setMode(0);
    const OptionalCell cell = selection_->CellAt(Trunc(x), Trunc(y), true, false);
    DataSource& store = q->MutableStore();
    const auto type = cell ? static_cast<CellType>(store.CellType(cell->row, cell->column)) : CellType::Default;

    // A plain click inside a multiple selection, left undecided by the press
    // so that the selection could be dragged, reduces it to the cell.
    const bool modifiers = fw::Keyboard::AsyncShiftKey() || fw::Keyboard::AsyncOptionKey() ||
                           fw::Keyboard::AsyncCommandKey() || fw::Keyboard::AsyncControlKey();
    if (cell && q->iSelCount() > 1 && !gesture_.inDoubleClick && !modifiers && gesture_.DidClickInSelection && gesture_.ClickAndHoldRect &&
        GridSelection::RectHoldsPoint(*gesture_.ClickAndHoldRect, Trunc(x), Trunc(y)) && type != CellType::PopUp && type != CellType::Date && !selection_->PressedCheckBox() &&
        !selection_->PressedDisclosure()) {
        const DisplayColumn column(cell->column);
        if (selection_->CellMode() && q->isCellSelected(cell->row, column)) {
            q->iClearSelections();
            q->setiSelected(cell->row, q->mapColumnGet(column), true);
        } else if (q->iSelected(cell->row)) {
            q->iClearSelections();
            q->setiSelected(cell->row, true);
        }
        q->setFocusedCell(cell);
    }

    if (heading_->DraggedColumn() > -1) {
        heading_->ReleaseColumnReorder();
        return;
    }
    if (gesture_.inDoubleClick) {
        // The double click.
        if (gesture_.PreventDoubleClick) return;
        HoveringTimer->setMode(0);
        q->dragTimer->setMode(0);
        if (!cell || cell->row < 0) return;  // below the rows is no cell, as for the press
        const DisplayColumn column(cell->column);
        if (ZarvoRaise(q->DoubleClick, false, cell->row, q->mapColumnGet(column).value)) return;
        if (selection_->CellMode()) {
            q->iClearSelections();
            store.setSelected(cell->row, column.value, true);
            q->iInvalidateRow(cell->row);
            doRaiseChangeEvent();
        } else if (store.SelectionCount() != 1) {
            return;
        }
        if (cell->row >= 0 && gesture_.LastClickedCell && *gesture_.LastClickedCell == *cell) {
            gesture_.DidClickInSelection = false;
            if (!(editing_->EditedCell() && *editing_->EditedCell() == *cell) && (type == CellType::TextField || type == CellType::Password)) editing_->Edit(cell);
        }
        return;
    }
    gesture_.DidClickInSelection = false;
    if (renderer_->RowReordering()) {
        ReleaseRowReorder(x, y);
        return;
    }
    if (heading_->ResizingColumn() > -1) {
        heading_->ReleaseColumnResize();
        return;
    }
    HoldingTimer->setMode(0);
    const double strip = q->ScrollPositionY() / q->lZoom;
    if (x > 0 && x < static_cast<double>(q->ScrollingLayerWidth()) && y > strip + static_cast<double>(properties_.HeaderOffset()) &&
        y < strip + static_cast<double>(q->Calculate_HeadingSpace(false))) {
        heading_->ReleaseOnHeading(x, y);
        return;
    }

    // ---- the cell release ----
    fw::Rect rect;
    std::int64_t cx = 0, cy = 0;
    if (cell) {
        rect = geometry_->Calculate_RectFromCell(cell->row, DisplayColumn(cell->column), false, false);
        cx = Trunc(x - static_cast<double>(rect.Left));
        cy = Trunc(y - static_cast<double>(rect.Top));
    }

    // A disclosure triangle or group link: the folder opens or closes.
    if (cell && selection_->PressedDisclosure() &&
        (selection_->HitsDisclosure(*cell, cx, cy) || selection_->HitsGroupLink(*cell, Trunc(x), Trunc(y))) &&
        selection_->PressedDisclosure() == *cell) {
        const std::int64_t row = cell->row;
        if (animations.FolderAnimationpercent > 0 && animations.FolderAnimationpercent < 1) {
            // Reverse a running animation from the mirrored point.
            const double D = 1000000.0 * animations.mFolderAnimationDuration;
            const double f = (fw::Microseconds() - animations.FolderAnimationStartTime) / D;
            animations.FolderAnimationStartTime = fw::Microseconds() - (1 - f) * D;
        }
        animations.ChildRowsImage.reset();
        rows_.reset_rowtops(0);
        animations.FolderAnimationTimer = false;
        if (store.RowExpanded(row)) {
            q->iCollapseRow(row);
            rows_.SetFloatingGroup(-1, 0);
            if (animations.ChildRowsImage) {
                animations.FolderAnimationExpanding = false;
                animations.FolderAnimationEndRow = row + store.DeepChildCount(row) + 1;
                animations.FolderAnimationStartRow = rows_.find_nextVisibleRow(row, 1) - 1;
            }
        } else {
            rows_.doExpandRow(row);
            animations.FolderAnimationExpanding = true;
            animations.FolderAnimationEndRow = row + store.DeepChildCount(row);
            animations.FolderAnimationStartRow = row;
        }
        store.CurrentParent = -1;
        rows_.LayOutNow();
        rows_.reset_rowtops(0);
        rows_.CancelLayout();
        gesture_.PreventDoubleClick = true;
        gesture_.LastClickedCell.reset();
        if (animations.FolderAnimationpercent == 0 || animations.FolderAnimationpercent == 1) {
            animations.FolderAnimationpercent = 0;
            animations.FolderAnimationStartTime = fw::Microseconds();
            q->Refresh();
            animations.FolderAnimationStartTime = fw::Microseconds();
        }
        animations.FolderAnimationTimer = true;
        q->Invalidate();
        selection_->SetPressedDisclosure(std::nullopt);
        return;
    }

    // A check box: only the pressed cell's box changes, and the new state
    // passes to the row's children and parents.
    if (cell && selection_->PressedCheckBox() == *cell && selection_->HitsCheckBox(*cell, cx, cy)) {
        const std::int64_t row = cell->row;
        const DisplayColumn column(cell->column);
        if (store.CellCheckEnabled(row, column.value))
            q->SetCellStateAt(row, column, true, store.CellState(row, column.value) == 1 ? 0 : 1);
        gesture_.PreventDoubleClick = true;
        ZarvoRaise(q->CellAction, row, q->mapColumnGet(column).value);
        if (row < store.Count()) q->InvalidateRowImmediatly(row);
        selection_->SetPressedCheckBox(std::nullopt);
        gesture_.LastClickedCell.reset();
        return;
    }

    if (cell && gesture_.LastClickedPopup && *gesture_.LastClickedPopup == *cell) {
        if (type == CellType::PopUp) {
            const std::int64_t row = cell->row;
            renderer_->SetPopupOpen(true);
            gesture_.LastClickedCell = cell;
            q->InvalidateRowImmediatly(row);
            q->RefreshRectScrollingLayer(rect.Left, rect.Top, rect.Width, rect.Height);
            // The cell's choices as a modal menu; the owner's handlers may
            // change the rows (or the store) while it is open, so the row is
            // checked again before it is repainted.
            q->iShowPopupMenu(row, q->mapColumnGet(DisplayColumn(cell->column)));
            renderer_->SetPopupOpen(false);
            if (iDataSource && row < iDataSource->Count()) q->InvalidateRowImmediatly(row);
            gesture_.LastClickedCell.reset();
            gesture_.LastClickedPopup.reset();
            q->RefreshRectScrollingLayer(rect.Left, rect.Top, rect.Width, rect.Height);
            return;
        }
        if (type == CellType::Date && !editing_->DateChoiceCell()) {
            // The cell's date picker opens under the cell; its answer comes
            // back through the picker's callback.
            gesture_.LastClickedCell.reset();
            editing_->ShowDatePicker(cell->row, q->mapColumnGet(DisplayColumn(cell->column)));
            return;
        }
    }

    // A plain click: the cell takes the focus; a text or password cell
    // opens its editor when the pointer rests on it for the edit delay.
    editing_->ForgetDateChoice();
    q->setFocusedCell(cell);
    if (cell && (type == CellType::TextField || type == CellType::Password)) {
        HoveringTimer->setMode(0);
        HoveringTimer->setMode(1);
    }
}

}  // namespace ZarvoDataView::Internal
