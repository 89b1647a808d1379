// The keyboard over the grid: the canvas's key and contextual-menu slots and
// the Edit menu's commands bound, the keys handed to the input controller
// (InputController.h), and what the controller reads and changes of the view
// (InputControllerHost).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "grid/store/DataSource.h"
#include "grid/view/CellEditing.h"
#include "grid/view/CellContainerPlacing.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridSelection.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/ViewHosts.h"
#include "grid/view/InputController.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/Window.h"
#include "support/CellEdit.h"
#include "support/DatePicker.h"

namespace ZarvoDataView::Internal {

// Fills the canvas's key slot and the contextual-menu slots of the
// scrolling level, and binds the Edit menu's commands.
void DataViewInternalsPrivate::ConnectKeyAndMenuEvents() {
    // The qualified name picks the canvas's slot, not the KeyDown event that InputRaiseKeyDown
    // raises on the view. The lambda captures `this` and reads input_ when a key arrives, so both
    // must be alive then, not just during this call.
    q->ZarvoScrollingCanvas::KeyDown = [this](const std::string& key) { return input_->ViewKeyDown(key); };
    q->ZarvoScrollingCanvas::ConstructContextualMenuScrollingLayer =
        [this](const std::shared_ptr<fw::MenuItem>& base, double x, double y) {
            return ViewConstructContextualMenuScrollingLayer(base, x, y);
        };
    q->ZarvoScrollingCanvas::ContextualMenuActionScrollingLayer = [this](const std::shared_ptr<fw::MenuItem>& item) {
        return ViewContextualMenuActionScrollingLayer(item);
    };
    // Each handler looks up editing_ when its command is run and hands Command's result back to
    // the menu.
    q->AddMenuHandler("EditCopy", [this] { return editing_->Command(EditCommand::Copy); });
    q->AddMenuHandler("EditCut", [this] { return editing_->Command(EditCommand::Cut); });
    q->AddMenuHandler("EditPaste", [this] { return editing_->Command(EditCommand::Paste); });
    q->AddMenuHandler("EditSelectAll", [this] { return editing_->Command(EditCommand::SelectAll); });
}

// ---- InputControllerHost ----

InputSelection DataViewInternals::Hosts::InputSelectionSettings() const {
    return {SelectionTypeOf(view.d_->properties_.Settings().mSelectionType), view.d_->selection_->CellMode()};
}
bool DataViewInternals::Hosts::InputRaiseKeyDown(const std::string& key) {
    return ZarvoRaise(view.KeyDown, false, key);
}
void DataViewInternals::Hosts::InputRaiseCellAction(std::int64_t row, DisplayColumn column) {
    // The controller counts columns by display position, while handlers of the view's events get
    // the mapped column's value. The same translation is made wherever a DisplayColumn leaves this
    // class for a call that wants the mapped column.
    ZarvoRaise(view.CellAction, row, view.mapColumnGet(column).value);
}
InputFocus DataViewInternals::Hosts::InputFocusState() {
    const bool inChild = view.d_->editing_->FocusInView();
    const std::shared_ptr<fw::Window> window = view.TrueWindow();
    // With no window there is no focused control, and the second answer below is false because a
    // null pointer never equals the view's address.
    const std::shared_ptr<fw::Control> focus = window ? window->Focus() : nullptr;
    return {inChild, focus.get() == &view};
}
void DataViewInternals::Hosts::InputTakeFocusBack() {
    view.d_->containerPlacing_->AdjustContainers(-1, -1, false, false);
    view.SetFocus();
}
void DataViewInternals::Hosts::InputParkContainers() { view.d_->containerPlacing_->AdjustContainers(-1000, -1000, false, false); }
bool DataViewInternals::Hosts::InputCellHasContainer(std::int64_t row, DisplayColumn column) const {
    return view.d_->cellAttributes_->iCellContainer(row, view.mapColumnGet(column)) != nullptr;
}
void DataViewInternals::Hosts::InputActivateCell(std::int64_t row, DisplayColumn column) {
    view.iActivateCell(row, view.mapColumnGet(column), true);
}
// Answers true only if a cell is being edited and its text control holds the focus; otherwise no
// event is raised and false is returned. CellKeyDown's own result does not change the answer.
bool DataViewInternals::Hosts::InputEditorKey(const std::string& key) {
    const CellEditing& editing = *view.d_->editing_;
    if (!editing.Editor()) return false;
    const std::shared_ptr<fw::Window> window = view.TrueWindow();
    const std::shared_ptr<fw::Control> focus = window ? window->Focus() : nullptr;
    const std::shared_ptr<fw::TextEdit> editor = editing.TextControl();
    if (!focus || !editor || focus != editor->AsControl()) return false;
    // Without an edited cell the handlers are given row -1, and column -1 goes through the same
    // mapping as any other.
    const GridCell cell = editing.EditedCell().value_or(GridCell{-1, -1});
    ZarvoRaise(view.CellKeyDown, false, cell.row, view.mapColumnGet(DisplayColumn(cell.column)).value, key, editor);
    return true;
}
void DataViewInternals::Hosts::InputSetEditingCell(OptionalCell cell) { view.d_->editing_->Edit(cell); }
InputDateChoice DataViewInternals::Hosts::InputDateChoiceState() const {
    // The date cell is tested before the popup flag, so a popup that is open without a date choice
    // still reads as Closed.
    if (!view.d_->editing_->DateChoiceCell()) return InputDateChoice::Closed;
    return view.d_->renderer_->PopupOpen() ? InputDateChoice::PickerUp : InputDateChoice::Open;
}
// InputDateChoiceState is worked out from the remembered cell and the renderer's popup flag, so
// both are reset together with the picker. A flag left set would make the next date choice read as
// PickerUp at once.
void DataViewInternals::Hosts::InputCloseDateChoice() {
    ZarvoDatePicker::Cancel();
    view.d_->editing_->ForgetDateChoice();
    view.d_->renderer_->SetPopupOpen(false);
}
void DataViewInternals::Hosts::InputShowChoice(std::int64_t row, DisplayColumn column, InputChoice choice) {
    // Every choice other than PopupMenu ends in the date picker, so a new InputChoice value needs
    // a branch of its own here.
    if (choice == InputChoice::PopupMenu)
        view.iShowPopupMenu(row, view.mapColumnGet(column));
    else
        view.d_->editing_->ShowDatePicker(row, view.mapColumnGet(column));
}
bool DataViewInternals::Hosts::InputCancelRowPickup() {
    // The renderer's drag rows are the sign that a pickup is under way. With none, nothing is
    // touched and false is returned, so this test has to come before ClearDragRows.
    if (view.d_->renderer_->DragRows().empty()) return false;
    view.MutableStore().CancelRowPickup(false);
    view.d_->renderer_->ClearDragRows();
    view.d_->editDrag.DraggingRowsImage = nullptr;
    view.d_->rows_.reset_rowtops(0);
    view.InvalidateAllCells();
    return true;
}
OptionalCell DataViewInternals::Hosts::InputFocusedCell() const { return view.FocusedCell(); }
void DataViewInternals::Hosts::InputSetFocusedCell(OptionalCell cell) { view.setFocusedCell(cell); }
GridCell DataViewInternals::Hosts::InputNextCell(const GridCell& start, std::int64_t columnStep, std::int64_t rowStep,
                                                 bool wrap) {
    return view.d_->selection_->NextCell(start, columnStep, rowStep, wrap);
}
void DataViewInternals::Hosts::InputScrollCellIntoView(std::int64_t row, DisplayColumn column) {
    view.iScrollCellIntoView(row, view.mapColumnGet(column), -1);
}
bool DataViewInternals::PageKey(bool down) {
    const DataSource* store = HostedDataSource();
    // Without a controller, a store or any rows there is no cell to move to, and the canvas
    // handles the key itself. The null tests must stay ahead of Count().
    if (d_->input_ == nullptr || store == nullptr || store->Count() == 0) return ZarvoScrollingCanvas::PageKey(down);
    return d_->input_->KeyNavigate(down ? fw::KeyCode::PageDown : fw::KeyCode::PageUp, false,
                                   fw::Keyboard::AsyncShiftKey());
}

std::int64_t DataViewInternals::Hosts::InputPageRows() const {
    const double row = view.d_->geometry_->iDefaultRowHeight();
    const double shown = static_cast<double>(view.Height() - view.iHeadingHeight());
    // Guards the division below and keeps a heading taller than the view from giving a negative
    // page.
    if (row <= 0 || shown <= 0) return 1;
    // A page is one row less than the whole rows that fit, and at least 1. With 360 shown and rows
    // of 25, 14.4 is floored to 14 and the page is 13; with 30 shown, 1 - 1 = 0 is raised to 1.
    // Rows of a differing height are not considered.
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(shown / row)) - 1);
}
void DataViewInternals::Hosts::InputClearSelections() { view.iClearSelections(); }
void DataViewInternals::Hosts::InputSelect(const GridCell& cell) {
    // Outside cell mode the whole row is selected and the cell's column is ignored.
    if (view.d_->selection_->CellMode())
        view.setiSelected(cell.row, view.mapColumnGet(DisplayColumn(cell.column)), true);
    else
        view.setiSelected(cell.row, true);
}
void DataViewInternals::Hosts::InputSetCellState(std::int64_t row, DisplayColumn column, bool cascade,
                                                 std::int64_t state) {
    // SetCellStateAt takes the display position itself, so the column is not mapped here.
    view.SetCellStateAt(row, column, cascade, state);
}
void DataViewInternals::Hosts::InputSelectionChanged(std::int64_t top, std::int64_t bottom) {
    // Cached rows are dropped before the repaint is asked for, so they cannot be reused with the
    // old selection. The change event comes before Invalidate, so the same request also covers
    // what its handlers alter.
    view.d_->renderer_->DropCachedRows(top, bottom);
    view.d_->doRaiseChangeEvent();
    view.Invalidate();
}
void DataViewInternals::Hosts::InputInvalidateRow(std::int64_t row) { view.iInvalidateRow(row); }
void DataViewInternals::Hosts::InputInvalidateRowNow(std::int64_t row) { view.InvalidateRowImmediatly(row); }

}  // namespace ZarvoDataView::Internal
