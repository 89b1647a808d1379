// Mouse presses and releases on the grid: the canvas's three levels as the
// view fills them (the owner's control level, an overlay level that takes
// nothing, the grid's own content level), the double-click notification,
// and the press and release on the content: selection, cell widgets,
// pop-up and date cells, folders, check boxes and the double click.

#include <algorithm>
#include <cstdint>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/HeadingStrip.h"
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

// Above this many rows a Shift range drops every cached row picture at once
// instead of queueing each row (only the visible rows are painted again).
constexpr std::int64_t kRowByRowRepaintLimit = 512;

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
    canvas.MouseDownScrollingLayer = [this](double x, double y) { return q->ViewMouseDownScrollingLayer(x, y); };
    canvas.MouseDrag = [this](std::int64_t x, std::int64_t y) { ZarvoRaise(q->MouseDrag, x, y); };
    canvas.MouseDragOverlayLayer = [](std::int64_t, std::int64_t) {};
    canvas.MouseDragScrollingLayer = [this](double x, double y) { q->ViewMouseDragScrollingLayer(x, y); };
    canvas.MouseUp = [this](std::int64_t x, std::int64_t y) { ZarvoRaise(q->MouseUp, x, y); };
    canvas.MouseUpOverlayLayer = [](std::int64_t, std::int64_t) {};
    canvas.MouseUpScrollingLayer = [this](double x, double y) { q->ViewMouseUpScrollingLayer(x, y); };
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
bool DataViewInternals::ViewMouseDownScrollingLayer(double x, double y) {
    const double z = lZoom;
    const double L = mbounds ? mbounds->left() : 0.0;
    const double T = mbounds ? mbounds->top() : 0.0;
    // Where the press lies in the view, before the locked rows and columns
    // move the point (the live container is chosen there).
    const std::int64_t viewX = Trunc(x * z + L);
    const std::int64_t viewY = Trunc(y * z + T);

    d_->HoveringTimer->setMode(0);

    // A pending pop-up or date choice closes; a press on its own cell then
    // acts as a plain press and does not open it again.
    OptionalCell closedChoice;
    if (d_->editDrag.dateChooserCell || d_->gesture_.LastClickedPopup) {
        closedChoice = d_->gesture_.LastClickedPopup ? d_->gesture_.LastClickedPopup : d_->editDrag.dateChooserCell;
        ZarvoDatePicker::Cancel();
        d_->gesture_.LastClickedCell.reset();
        d_->gesture_.LastClickedPopup.reset();
        d_->SetPopupOpen(false);
        d_->editDrag.dateChooserCell.reset();
    }

    // Locked rows do not scroll: a press over them is measured from the
    // view's top.
    const double v = y + T / z;
    const auto hs = static_cast<double>(Calculate_HeadingSpace(false));
    const auto lrs = static_cast<double>(Calculate_LockedRowSpace(false));
    if (hs < v && v <= hs + lrs) y = v;

    d_->gesture_.DragY = Trunc(y);
    if (d_->PopupOpen()) {
        d_->SetPopupOpen(false);
        return false;  // the press only dismissed an open menu
    }
    d_->heading_->ForgetPressedHeading();
    d_->gesture_.DragInLockedCol = false;
    d_->gesture_.CurrentDragItem.reset();

    // Locked columns do not scroll either (one unit of tolerance).
    if (d_->mLockedColumnCount > 0 && L < 0) {
        std::int64_t w = 0;
        for (std::int64_t i = 0; i < d_->mLockedColumnCount; ++i)
            w = Trunc(static_cast<double>(w) + static_cast<double>(mColumnWidth(DisplayColumn(i))) * z);
        if (static_cast<double>(w) / z + 1 >= x + L / z) {
            d_->gesture_.DragInLockedCol = true;
            x = x + L / z;
        }
    }

    d_->gesture_.DragCell.reset();
    d_->gesture_.inDoubleClick = false;

    // Command and Shift as of the latest input event; they only count with
    // multiple selection.
    const bool multiple = SelectionTypeOf(d_->settings.mSelectionType) != SelectionType::Single;
    const bool command = multiple && fw::Keyboard::AsyncCommandKey();
    const bool shift = multiple && fw::Keyboard::AsyncShiftKey();

    d_->gesture_.PreventDoubleClick = false;
    d_->gesture_.DidClickInSelection = false;
    d_->gesture_.LastDragCell.reset();
    d_->gesture_.downy = Trunc(y);
    setColumnResizingIndex(-1);
    const OptionalCell cell = Find_CellFromXY(Trunc(x), Trunc(y), true, false);

    // A press on the edited cell keeps the edit: the editor takes the focus.
    if (d_->Edit && d_->editDrag.meditingCell && cell && *cell == *d_->editDrag.meditingCell) {
        iScrollCellIntoView(cell->row, mapColumnGet(DisplayColumn(cell->column)), -1);
        if (auto editor = d_->Edit->Editor()) editor->SetFocus();
        return false;
    }

    if (const auto window = TrueWindowOrNil(); window && window->Focus().get() != this) SetFocus();

    // The heading strip stays at the top of the view, below the offset.
    const double t = ScrollPositionY() / z + static_cast<double>(iHeaderOffset()) / z;
    if (d_->settings.miHasHeading && 0 < x && x < static_cast<double>(ScrollingLayerWidth()) + 3 && t < y &&
        y < t + static_cast<double>(iHeadingHeight())) {
        // Sorting, resizing and dragging columns, the check-all box.
        return ViewMouseDownHeading(x, y);
    }

    // ---- the cell area ----
    if (d_->editDrag.meditingCell) return false;  // the editor kept its edit

    DataSource& store = MutableStore();
    if (!cell || cell->row < 0 || cell->column < 0) {
        if (!multiple || shift || command) return false;
        seteditingCell(std::nullopt);
        d_->gesture_.LastClickedCell.reset();
        if (!d_->settings.IRequiresSelection) iClearSelections();
        doRaiseChangeEvent();
        return false;
    }

    const std::int64_t row = cell->row;
    const DisplayColumn column(cell->column);
    const fw::Rect rect = Calculate_RectFromCell(row, column, false, false);
    const std::int64_t cx = Trunc(x - static_cast<double>(rect.Left));
    const std::int64_t cy = Trunc(y - static_cast<double>(rect.Top));
    if (ZarvoRaise(CellClick, false, row, mapColumnGet(column).value, cx, cy)) {
        d_->gesture_.DragCell = cell;
        return true;
    }

    d_->input_->ShiftKeyDownCell.reset();
    d_->editDrag.dateChooserCell.reset();
    d_->gesture_.ClickAndHoldRect = fw::Rect(Trunc(x - 4 / z), Trunc(y - 4 / z), Trunc(9 / z), Trunc(9 / z));

    // Cell widgets act on the release.
    if (hitTest_Disclosure(*cell, cx, cy) || hitTest_Checkbox(*cell, cx, cy) ||
        hitTest_Group(*cell, Trunc(x), Trunc(y))) {
        d_->gesture_.PreventDoubleClick = true;
        d_->gesture_.LastClickedCell = cell;
        d_->gesture_.DidClickInSelection = isCellSelected(row, column);
        return true;
    }

    // Pop-up and date cells open their choice on the release.
    const auto type = static_cast<CellType>(store.CellType(row, column.value));
    if ((type == CellType::PopUp || type == CellType::Date) && !(closedChoice && *closedChoice == *cell)) {
        d_->gesture_.ClickAndHoldRect = rect;
        d_->gesture_.LastClickedCell = cell;
        d_->gesture_.LastClickedPopup = cell;
        d_->gesture_.DidClickInSelection = isCellSelected(row, column);
        return true;
    }

    if (iRowIsGroup(row)) {
        d_->gesture_.LastClickedCell = cell;
        setFocusedCell(std::nullopt);
        return true;
    }

    if (d_->mCellSelectionMode) {
        if (command) {
            store.setSelected(row, column.value, !store.Selected(row, column.value));
            d_->gesture_.PreventDoubleClick = true;
            iInvalidateRow(row);
            doRaiseChangeEvent();
            if (!store.Selected(row, column.value)) return false;
        } else {
            const bool selected = store.Selected(row, column.value);
            if (!selected && !shift) {
                iClearSelections();
            } else if (shift && d_->gesture_.LastClickedCell) {
                const std::int64_t r0 = std::min(row, d_->gesture_.LastClickedCell->row);
                const std::int64_t r1 = std::max(row, d_->gesture_.LastClickedCell->row);
                const std::int64_t c0 = std::min(column.value, d_->gesture_.LastClickedCell->column);
                const std::int64_t c1 = std::max(column.value, d_->gesture_.LastClickedCell->column);
                const bool rowByRow = r1 - r0 < kRowByRowRepaintLimit;
                for (std::int64_t r = r0; r <= r1; ++r) {
                    if (r != row && store.RowHidden(r, true)) continue;  // not shown: not selected
                    for (std::int64_t c = c0; c <= c1; ++c) store.setSelected(r, c, true);
                    if (rowByRow) iInvalidateRow(r);
                }
                if (!rowByRow) {
                    DropRowCaches(RowCaches::Segments);
                    Invalidate();
                }
            } else if (selected) {
                d_->gesture_.DidClickInSelection = true;
            }
            store.setSelected(row, column.value, true);
            iInvalidateRow(row);
            setFocusedCell(cell);
            doRaiseChangeEvent();
        }
    } else {
        if (command) {
            store.setSelected(row, !store.Selected(row));
            iInvalidateRow(row);
            doRaiseChangeEvent();
            if (!store.Selected(row)) return false;
        } else {
            if (shift && d_->gesture_.LastClickedCell) {
                const std::int64_t r0 = std::min(row, d_->gesture_.LastClickedCell->row);
                const std::int64_t r1 = std::max(row, d_->gesture_.LastClickedCell->row);
                const bool rowByRow = r1 - r0 < kRowByRowRepaintLimit;
                for (std::int64_t r = r0; r <= r1; ++r) {
                    if (r != row && store.RowHidden(r, true)) continue;  // not shown: not selected
                    store.setSelected(r, true);
                    if (rowByRow) iInvalidateRow(r);
                }
                if (!rowByRow) {
                    DropRowCaches(RowCaches::Segments);
                    Invalidate();
                }
                doRaiseChangeEvent();
            } else if (!store.Selected(row)) {
                iClearSelections();
            }
            d_->gesture_.DidClickInSelection = store.Selected(row) || !multiple;
            store.setSelected(row, true);
            iInvalidateRow(row);
            doRaiseChangeEvent();
        }
    }

    // A plain cell press: the pressed cell's container becomes the live one.
    AdjustContainers(viewX, viewY, true, false);
    d_->ClearDragRows();
    seteditingCell(std::nullopt);
    d_->gesture_.LastClickedCell = cell;
    // Holding the press starts a drag of cells, or of rows with the selection type Multiple.
    const bool rowsDrag = SelectionTypeOf(d_->settings.mSelectionType) == SelectionType::Multiple;
    if (d_->mEnableDragReorder || (d_->settings.mEnableDrag && (d_->mCellSelectionMode || rowsDrag))) {
        d_->HoldingTimer->setMode(0);
        d_->HoldingTimer->setMode(1);
    } else {
        d_->HoldingTimer->setMode(0);
        d_->ClearDragRows();
    }
    return true;
}

// The release of a press the content took (content points): the
// selection the press left undecided, the double click, the check box,
// disclosure, pop-up and date releases and the plain click.
void DataViewInternals::ViewMouseUpScrollingLayer(double x, double y) {
    // An operating-system drag of rows or cells ends with its drop.
    if (d_->gesture_.CurrentDragItem) return;
    d_->animations.DragRowAnimationTimer = false;
    d_->gesture_.LastDragCell.reset();

    const double L = mbounds ? mbounds->left() : 0.0;
    const double T = mbounds ? mbounds->top() : 0.0;
    const double yLocked = y + T / lZoom;
    const auto hs = static_cast<double>(Calculate_HeadingSpace(false));
    const auto lrs = static_cast<double>(Calculate_LockedRowSpace(false));
    if (hs < yLocked && yLocked <= hs + lrs) y = yLocked;
    if (d_->mLockedColumnCount > 0 && L < 0) {
        std::int64_t w = 0;
        for (std::int64_t i = 0; i < d_->mLockedColumnCount; ++i)
            w = Trunc(static_cast<double>(w) + static_cast<double>(mColumnWidth(DisplayColumn(i))) * mZoom);
        if (static_cast<double>(w) / lZoom >= x + L / lZoom) x = x + L / mZoom;
    }

    d_->HoldingTimer->setMode(0);
    const OptionalCell cell = Find_CellFromXY(Trunc(x), Trunc(y), true, false);
    DataSource& store = MutableStore();
    const auto type = cell ? static_cast<CellType>(store.CellType(cell->row, cell->column)) : CellType::Default;

    // A plain click inside a multiple selection, left undecided by the press
    // so that the selection could be dragged, reduces it to the cell.
    const bool modifiers = fw::Keyboard::AsyncShiftKey() || fw::Keyboard::AsyncOptionKey() ||
                           fw::Keyboard::AsyncCommandKey() || fw::Keyboard::AsyncControlKey();
    if (cell && iSelCount() > 1 && !d_->gesture_.inDoubleClick && !modifiers && d_->gesture_.DidClickInSelection && d_->gesture_.ClickAndHoldRect &&
        RectHoldsPoint(*d_->gesture_.ClickAndHoldRect, Trunc(x), Trunc(y)) && type != CellType::PopUp && type != CellType::Date && !d_->gesture_.LastClickedCheckbox &&
        !d_->gesture_.LastClickedDisclosure) {
        const DisplayColumn column(cell->column);
        if (d_->mCellSelectionMode && isCellSelected(cell->row, column)) {
            iClearSelections();
            setiSelected(cell->row, mapColumnGet(column), true);
        } else if (iSelected(cell->row)) {
            iClearSelections();
            setiSelected(cell->row, true);
        }
        setFocusedCell(cell);
    }

    if (d_->heading_->DraggedColumn() > -1) {
        d_->heading_->ReleaseColumnReorder();
        return;
    }
    if (d_->gesture_.inDoubleClick) {
        // The double click.
        if (d_->gesture_.PreventDoubleClick) return;
        d_->HoveringTimer->setMode(0);
        dragTimer->setMode(0);
        if (!cell || cell->row < 0) return;  // below the rows is no cell, as for the press
        const DisplayColumn column(cell->column);
        if (ZarvoRaise(DoubleClick, false, cell->row, mapColumnGet(column).value)) return;
        if (d_->mCellSelectionMode) {
            iClearSelections();
            store.setSelected(cell->row, column.value, true);
            iInvalidateRow(cell->row);
            doRaiseChangeEvent();
        } else if (store.SelectionCount() != 1) {
            return;
        }
        if (cell->row >= 0 && d_->gesture_.LastClickedCell && *d_->gesture_.LastClickedCell == *cell) {
            d_->gesture_.DidClickInSelection = false;
            if (!(d_->editDrag.meditingCell && *d_->editDrag.meditingCell == *cell) && (type == CellType::TextField || type == CellType::Password)) seteditingCell(cell);
        }
        return;
    }
    d_->gesture_.DidClickInSelection = false;
    if (d_->RowReordering()) {
        d_->ReleaseRowReorder(x, y);
        return;
    }
    if (ColumnResizingIndex() > -1) {
        d_->heading_->ReleaseColumnResize();
        return;
    }
    d_->HoldingTimer->setMode(0);
    const double strip = ScrollPositionY() / lZoom;
    if (x > 0 && x < static_cast<double>(ScrollingLayerWidth()) && y > strip + static_cast<double>(iHeaderOffset()) &&
        y < strip + static_cast<double>(Calculate_HeadingSpace(false))) {
        d_->heading_->ReleaseOnHeading(x, y);
        return;
    }

    // ---- the cell release ----
    fw::Rect rect;
    std::int64_t cx = 0, cy = 0;
    if (cell) {
        rect = Calculate_RectFromCell(cell->row, DisplayColumn(cell->column), false, false);
        cx = Trunc(x - static_cast<double>(rect.Left));
        cy = Trunc(y - static_cast<double>(rect.Top));
    }

    // A disclosure triangle or group link: the folder opens or closes.
    if (cell && d_->gesture_.LastClickedDisclosure &&
        (hitTest_Disclosure(*cell, cx, cy) || hitTest_Group(*cell, Trunc(x), Trunc(y))) &&
        d_->gesture_.LastClickedDisclosure && *d_->gesture_.LastClickedDisclosure == *cell) {
        const std::int64_t row = cell->row;
        if (d_->animations.FolderAnimationpercent > 0 && d_->animations.FolderAnimationpercent < 1) {
            // Reverse a running animation from the mirrored point.
            const double D = 1000000.0 * d_->animations.mFolderAnimationDuration;
            const double f = (fw::Microseconds() - d_->animations.FolderAnimationStartTime) / D;
            d_->animations.FolderAnimationStartTime = fw::Microseconds() - (1 - f) * D;
        }
        d_->animations.ChildRowsImage.reset();
        reset_rowtops(0);
        d_->animations.FolderAnimationTimer = false;
        if (store.RowExpanded(row)) {
            iCollapseRow(row);
            d_->FloatingGroupHeading = -1;
            if (d_->animations.ChildRowsImage) {
                d_->animations.FolderAnimationExpanding = false;
                d_->animations.FolderAnimationEndRow = row + store.DeepChildCount(row) + 1;
                d_->animations.FolderAnimationStartRow = find_nextVisibleRow(row, 1) - 1;
            }
        } else {
            doExpandRow(row);
            d_->animations.FolderAnimationExpanding = true;
            d_->animations.FolderAnimationEndRow = row + store.DeepChildCount(row);
            d_->animations.FolderAnimationStartRow = row;
        }
        store.CurrentParent = -1;
        HandleTimer_AddRowComplete(*d_->AddRowCompleteTimer);
        reset_rowtops(0);
        d_->AddRowCompleteTimer->setMode(0);
        d_->gesture_.PreventDoubleClick = true;
        d_->gesture_.LastClickedCell.reset();
        if (d_->animations.FolderAnimationpercent == 0 || d_->animations.FolderAnimationpercent == 1) {
            d_->animations.FolderAnimationpercent = 0;
            d_->animations.FolderAnimationStartTime = fw::Microseconds();
            Refresh();
            d_->animations.FolderAnimationStartTime = fw::Microseconds();
        }
        d_->animations.FolderAnimationTimer = true;
        Invalidate();
        d_->gesture_.LastClickedDisclosure.reset();
        return;
    }

    // A check box: only the pressed cell's box changes, and the new state
    // passes to the row's children and parents.
    if (cell && d_->gesture_.LastClickedCheckbox && *d_->gesture_.LastClickedCheckbox == *cell && hitTest_Checkbox(*cell, cx, cy)) {
        const std::int64_t row = cell->row;
        const DisplayColumn column(cell->column);
        if (store.CellCheckEnabled(row, column.value))
            SetCellStateAt(row, column, true, store.CellState(row, column.value) == 1 ? 0 : 1);
        d_->gesture_.PreventDoubleClick = true;
        ZarvoRaise(CellAction, row, mapColumnGet(column).value);
        if (row < store.Count()) InvalidateRowImmediatly(row);
        d_->gesture_.LastClickedCheckbox.reset();
        d_->gesture_.LastClickedCell.reset();
        return;
    }

    if (cell && d_->gesture_.LastClickedPopup && *d_->gesture_.LastClickedPopup == *cell) {
        if (type == CellType::PopUp) {
            const std::int64_t row = cell->row;
            d_->SetPopupOpen(true);
            d_->gesture_.LastClickedCell = cell;
            InvalidateRowImmediatly(row);
            RefreshRectScrollingLayer(rect.Left, rect.Top, rect.Width, rect.Height);
            // The cell's choices as a modal menu; the owner's handlers may
            // change the rows (or the store) while it is open, so the row is
            // checked again before it is repainted.
            iShowPopupMenu(row, mapColumnGet(DisplayColumn(cell->column)));
            d_->SetPopupOpen(false);
            if (d_->iDataSource && row < d_->iDataSource->Count()) InvalidateRowImmediatly(row);
            d_->gesture_.LastClickedCell.reset();
            d_->gesture_.LastClickedPopup.reset();
            RefreshRectScrollingLayer(rect.Left, rect.Top, rect.Width, rect.Height);
            return;
        }
        if (type == CellType::Date && !d_->editDrag.dateChooserCell) {
            // The cell's date picker opens under the cell; its answer comes
            // back through the picker's callback.
            d_->gesture_.LastClickedCell.reset();
            iShowDatePicker(cell->row, mapColumnGet(DisplayColumn(cell->column)));
            return;
        }
    }

    // A plain click: the cell takes the focus; a text or password cell
    // opens its editor when the pointer rests on it for the edit delay.
    d_->editDrag.dateChooserCell.reset();
    setFocusedCell(cell);
    if (cell && (type == CellType::TextField || type == CellType::Password)) {
        d_->HoveringTimer->setMode(0);
        d_->HoveringTimer->setMode(1);
    }
}

}  // namespace ZarvoDataView::Internal
