#pragma once
// What the grid's input controller (InputController.h) asks of its view: the
// selection settings, the owner's events, the keyboard focus and cell
// containers, the cell editor and the cell choices, the focused cell,
// navigation, selection and check states, and the repaints its changes ask
// for. The controller is handed the store it selects in; the view maps the
// columns to the owner's where its operations take them.
//
// Rows are row indices; columns are display positions. Main thread only.

#include <cstdint>
#include <string>

#include "grid/view/ColumnNumbers.h"

namespace ZarvoDataView::Internal {

// The selection type: one row (or cell) at a time, or several, set by the
// owner as 0 and 1. The other numbers select several too and keep what they
// do apart from 1: a larger number does not start a drag on holding the
// pointer; a number below 0 selects no range, by dragging or by Shift and
// an arrow key.
enum class SelectionType { Single, Multiple, Larger, Negative };
constexpr SelectionType SelectionTypeOf(std::int64_t code) {
    if (code < 0) return SelectionType::Negative;
    if (code > 1) return SelectionType::Larger;
    return code == 0 ? SelectionType::Single : SelectionType::Multiple;
}
// Whether dragging and Shift with an arrow key select a range.
constexpr bool SelectsRanges(SelectionType type) {
    return type == SelectionType::Multiple || type == SelectionType::Larger;
}

// The selection settings: the selection type and whether cells rather than
// rows are selected.
struct InputSelection {
    SelectionType type = SelectionType::Single;
    bool cells = false;
};

// Where the keyboard focus is: on a control inside the view (a cell
// container or the editor), and on the view itself.
struct InputFocus {
    bool inChild = false;
    bool onView = false;
};

// A date cell's choice: none, open (the cell chosen), or open with its
// picker up (which takes every key).
enum class InputDateChoice { Closed, Open, PickerUp };

// The choices a cell offers from the keyboard.
enum class InputChoice { PopupMenu, DatePicker };

class InputControllerHost {
public:
    virtual ~InputControllerHost() = default;
    virtual InputSelection InputSelectionSettings() const = 0;

    // ---- the owner's events: KeyDown (true: the owner took the key), CellAction ----
    virtual bool InputRaiseKeyDown(const std::string& key) = 0;
    virtual void InputRaiseCellAction(std::int64_t row, DisplayColumn column) = 0;

    // ---- the keyboard focus and cell containers ----
    virtual InputFocus InputFocusState() = 0;
    // Takes the keyboard back from a cell container (the containers put
    // aside); puts every live container out of view.
    virtual void InputTakeFocusBack() = 0;
    virtual void InputParkContainers() = 0;
    // Whether the cell has a container, and hands the cell the keyboard
    // (its container takes it, the other containers leave the view).
    virtual bool InputCellHasContainer(std::int64_t row, DisplayColumn column) const = 0;
    virtual void InputActivateCell(std::int64_t row, DisplayColumn column) = 0;

    // ---- the cell editor and the cell choices ----
    // A key typed in the cell editor while it has the focus: CellKeyDown
    // raised for the edited cell; false when the editor does not have it.
    virtual bool InputEditorKey(const std::string& key) = 0;
    // Opens the editor on a cell (none: ends the edit).
    virtual void InputSetEditingCell(OptionalCell cell) = 0;
    virtual InputDateChoice InputDateChoiceState() const = 0;
    // Closes a date cell's choice (its picker cancelled).
    virtual void InputCloseDateChoice() = 0;
    virtual void InputShowChoice(std::int64_t row, DisplayColumn column, InputChoice choice) = 0;
    // Puts rows picked up for a reorder back and repaints; false when none were.
    virtual bool InputCancelRowPickup() = 0;

    // ---- the focused cell, navigation, selection and check states ----
    virtual OptionalCell InputFocusedCell() const = 0;
    virtual void InputSetFocusedCell(OptionalCell cell) = 0;
    // The next cell keyboard navigation may land on (see GridSelection::NextCell).
    virtual GridCell InputNextCell(const GridCell& start, std::int64_t columnStep, std::int64_t rowStep,
                                   bool wrap) = 0;
    virtual void InputScrollCellIntoView(std::int64_t row, DisplayColumn column) = 0;
    // How many rows Page Down and Page Up move: the standard rows the view
    // shows below its heading, less one (as Qt's item views keep a row of
    // the last page in view), at least one.
    virtual std::int64_t InputPageRows() const = 0;
    virtual void InputClearSelections() = 0;
    // Selects the cell, or its row while rows are selected.
    virtual void InputSelect(const GridCell& cell) = 0;
    // A check state set with the automatic check box rules.
    virtual void InputSetCellState(std::int64_t row, DisplayColumn column, bool cascade, std::int64_t state) = 0;

    // ---- repaints ----
    // The rows top ... bottom were selected in the store: their cached
    // pictures dropped, Change raised (once for a burst), the view repainted.
    virtual void InputSelectionChanged(std::int64_t top, std::int64_t bottom) = 0;
    virtual void InputInvalidateRow(std::int64_t row) = 0;
    virtual void InputInvalidateRowNow(std::int64_t row) = 0;
};

}  // namespace ZarvoDataView::Internal
