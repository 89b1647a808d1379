// The keyboard over the grid: the canvas's key and contextual-menu slots and
// the Edit menu's commands bound, the key operations forwarded to the input
// controller (InputController.h), and what the controller reads and changes
// of the view (InputControllerHost).

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "grid/view/DataViewInternals.h"
#include "grid/view/InputController.h"
#include "platform/widgets/Window.h"
#include "support/CellEdit.h"
#include "support/DatePicker.h"

namespace ZarvoDataView::Internal {

// Fills the canvas's key slot and the contextual-menu slots of the
// scrolling level, and binds the Edit menu's commands.
void DataViewInternals::ConnectKeyAndMenuEvents() {
    ZarvoScrollingCanvas::KeyDown = [this](const std::string& key) { return ViewKeyDown(key); };
    ZarvoScrollingCanvas::ConstructContextualMenuScrollingLayer =
        [this](const std::shared_ptr<fw::MenuItem>& base, double x, double y) {
            return ViewConstructContextualMenuScrollingLayer(base, x, y);
        };
    ZarvoScrollingCanvas::ContextualMenuActionScrollingLayer = [this](const std::shared_ptr<fw::MenuItem>& item) {
        return ViewContextualMenuActionScrollingLayer(item);
    };
    AddMenuHandler("EditCopy", [this] { return EditCopy_Action(); });
    AddMenuHandler("EditCut", [this] { return EditCut_Action(); });
    AddMenuHandler("EditPaste", [this] { return EditPaste_Action(); });
    AddMenuHandler("EditSelectAll", [this] { return EditSelectAll_Action(); });
}

// ---- the key operations, forwarded ----

bool DataViewInternals::ViewKeyDown(const std::string& key) { return input_->ViewKeyDown(key); }
bool DataViewInternals::KeyAction() { return input_->KeyAction(); }
bool DataViewInternals::KeyTab(bool backwards) { return input_->KeyTab(backwards); }
bool DataViewInternals::KeyNavigate(char code, bool command, bool shift) {
    return input_->KeyNavigate(code, command, shift);
}
void DataViewInternals::ToggleCheckFromKey(std::int64_t row, DisplayColumn column) {
    input_->ToggleCheckFromKey(row, column);
}

// Clear_CachedRow for every row from `top` to `bottom` that has a cached
// picture: the cost follows the caches (the visible rows), not the range.
void DataViewInternals::Clear_CachedRowsBetween(std::int64_t top, std::int64_t bottom) {
    std::set<std::int64_t> cached;
    for (const SegmentCacheRef* cache : {&mRenderedRows, &mRenderedRowsUnfocus, &mRenderedRowsInactive,
                                         &mRenderedLockedColumnRows, &mRenderedLockedColumnRowsInactive,
                                         &mRenderedLockedColumnRowsUnfocus}) {
        if (!*cache) continue;
        for (const auto& entry : **cache) {
            const std::int64_t row = SegmentKeyRow(entry.first);
            if (top <= row && row <= bottom) cached.insert(row);
        }
    }
    for (std::int64_t row : cached) Clear_CachedRow(row);
}

// ---- InputControllerHost ----

DataSource& DataViewInternals::InputStore() const { return MutableStore(); }
std::int64_t DataViewInternals::InputColumnCount() const { return iColumnCount(); }
std::int64_t DataViewInternals::InputRowCount() const { return iListCount(); }
OwnerColumn DataViewInternals::InputOwnerColumn(DisplayColumn column) const { return mapColumnGet(column); }
std::int64_t DataViewInternals::InputSelectionType() const { return mSelectionType; }
bool DataViewInternals::InputCellSelectionMode() const { return mCellSelectionMode; }
bool DataViewInternals::InputRaiseKeyDown(const std::string& key) { return ZarvoRaise(KeyDown, false, key); }
void DataViewInternals::InputRaiseCellAction(std::int64_t row, OwnerColumn column) {
    ZarvoRaise(CellAction, row, column.value);
}
void DataViewInternals::InputRaiseChange() { doRaiseChangeEvent(); }
bool DataViewInternals::InputFocusIsChild() { return FocusIsChild(); }
bool DataViewInternals::InputViewHasFocus() const {
    const std::shared_ptr<fw::Window> window = TrueWindow();
    const std::shared_ptr<fw::Control> focus = window ? window->Focus() : nullptr;
    return focus.get() == this;
}
void DataViewInternals::InputTakeFocusBack() {
    AdjustContainers(-1, -1, false, false);
    SetFocus();
}
void DataViewInternals::InputParkContainers() { AdjustContainers(-1000, -1000, false, false); }
bool DataViewInternals::InputCellHasContainer(std::int64_t row, OwnerColumn column) const {
    return iCellContainer(row, column) != nullptr;
}
void DataViewInternals::InputActivateCell(std::int64_t row, OwnerColumn column, bool keepFocus) {
    iActivateCell(row, column, keepFocus);
}
bool DataViewInternals::InputEditorKey(const std::string& key) {
    if (!Edit) return false;
    const std::shared_ptr<fw::Window> window = TrueWindow();
    const std::shared_ptr<fw::Control> focus = window ? window->Focus() : nullptr;
    const std::shared_ptr<fw::TextEdit> editor = Edit->Editor();
    if (!focus || !editor || focus != editor->AsControl()) return false;
    const GridCell cell = meditingCell.value_or(GridCell{-1, -1});
    ZarvoRaise(CellKeyDown, false, cell.row, mapColumnGet(DisplayColumn(cell.column)).value, key, editor);
    return true;
}
void DataViewInternals::InputSetEditingCell(OptionalCell cell) { seteditingCell(cell); }
bool DataViewInternals::InputDateChoiceOpen() const { return dateChooserCell.has_value(); }
bool DataViewInternals::InputDatePickerUp() const { return inPopup && dateChooserCell; }
void DataViewInternals::InputCloseDateChoice() {
    ZarvoDatePicker::Cancel();
    dateChooserCell.reset();
    inPopup = false;
}
void DataViewInternals::InputShowPopupMenu(std::int64_t row, OwnerColumn column) { iShowPopupMenu(row, column); }
void DataViewInternals::InputShowDatePicker(std::int64_t row, OwnerColumn column) { iShowDatePicker(row, column); }
bool DataViewInternals::InputRowsPickedUp() const { return !DraggingRows.empty(); }
void DataViewInternals::InputCancelRowPickup() {
    MutableStore().CancelRowPickup(false);
    DraggingRows.clear();
    DraggingRowsImage = nullptr;
    reset_rowtops(0);
    InvalidateAllCells();
}
OptionalCell DataViewInternals::InputFocusedCell() const { return FocusedCell(); }
void DataViewInternals::InputSetFocusedCell(OptionalCell cell) { setFocusedCell(cell); }
GridCell DataViewInternals::InputNextCell(const GridCell& start, std::int64_t columnStep, std::int64_t rowStep,
                                          bool wrap) {
    return find_nextValidCell(start, columnStep, rowStep, wrap);
}
void DataViewInternals::InputScrollCellIntoView(std::int64_t row, OwnerColumn column) {
    iScrollCellIntoView(row, column, -1);
}
void DataViewInternals::InputClearSelections() { iClearSelections(); }
void DataViewInternals::InputSelectRow(std::int64_t row) { setiSelected(row, true); }
void DataViewInternals::InputSelectCell(std::int64_t row, OwnerColumn column) { setiSelected(row, column, true); }
void DataViewInternals::InputSetCellState(std::int64_t row, DisplayColumn column, bool cascade, std::int64_t state) {
    SetCellStateAt(row, column, cascade, state);
}
void DataViewInternals::InputInvalidate() { Invalidate(); }
void DataViewInternals::InputInvalidateRow(std::int64_t row) { iInvalidateRow(row); }
void DataViewInternals::InputInvalidateRowNow(std::int64_t row) { InvalidateRowImmediatly(row); }
void DataViewInternals::InputClearCachedRowsBetween(std::int64_t top, std::int64_t bottom) {
    Clear_CachedRowsBetween(top, bottom);
}

}  // namespace ZarvoDataView::Internal
