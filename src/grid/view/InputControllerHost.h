#pragma once
// What the grid's input controller (InputController.h) needs of the view:
// the store it selects in, the focused and edited cell, the cell editor,
// the date picker and pop-up menus, cell containers, the owner's events and
// the repaints its changes ask for.
//
// Rows are row indices; columns are display positions unless named
// OwnerColumn. Main thread only.

#include <cstdint>
#include <string>

#include "grid/view/ColumnNumbers.h"

namespace ZarvoDataView::Internal {

class DataSource;

class InputControllerHost {
public:
    virtual ~InputControllerHost() = default;
    // The store shown (changed only where the controller selects or picks
    // rows up); fw::NilObjectException without one.
    virtual DataSource& InputStore() const = 0;
    virtual std::int64_t InputColumnCount() const = 0;
    virtual std::int64_t InputRowCount() const = 0;
    virtual OwnerColumn InputOwnerColumn(DisplayColumn column) const = 0;
    // The selection settings: the selection type (0 single, above 0
    // multiple) and whether cells rather than rows are selected.
    virtual std::int64_t InputSelectionType() const = 0;
    virtual bool InputCellSelectionMode() const = 0;

    // ---- the owner's events ----
    // KeyDown (true: the owner took the key) and CellAction.
    virtual bool InputRaiseKeyDown(const std::string& key) = 0;
    virtual void InputRaiseCellAction(std::int64_t row, OwnerColumn column) = 0;
    // Change, once for a burst of selection changes.
    virtual void InputRaiseChange() = 0;

    // ---- the keyboard focus and cell containers ----
    // Whether a control inside the view has the keyboard focus, and whether
    // the window's focus is the view itself.
    virtual bool InputFocusIsChild() = 0;
    virtual bool InputViewHasFocus() const = 0;
    // Takes the keyboard back from a cell container (the containers put
    // aside); puts every live container out of view.
    virtual void InputTakeFocusBack() = 0;
    virtual void InputParkContainers() = 0;
    // Whether the cell has a container, and hands the keyboard to it.
    virtual bool InputCellHasContainer(std::int64_t row, OwnerColumn column) const = 0;
    virtual void InputActivateCell(std::int64_t row, OwnerColumn column, bool keepFocus) = 0;

    // ---- the cell editor, the date picker, pop-up menus ----
    // A key typed in the cell editor while it has the focus: CellKeyDown
    // raised for the edited cell; false when the editor does not have it.
    virtual bool InputEditorKey(const std::string& key) = 0;
    // Opens the editor on a cell (none: ends the edit).
    virtual void InputSetEditingCell(OptionalCell cell) = 0;
    // Whether a date cell's choice is open, and whether its picker is up;
    // closing it cancels the picker.
    virtual bool InputDateChoiceOpen() const = 0;
    virtual bool InputDatePickerUp() const = 0;
    virtual void InputCloseDateChoice() = 0;
    virtual void InputShowPopupMenu(std::int64_t row, OwnerColumn column) = 0;
    virtual void InputShowDatePicker(std::int64_t row, OwnerColumn column) = 0;

    // ---- rows picked up for a reorder ----
    virtual bool InputRowsPickedUp() const = 0;
    // Puts the picked-up rows back and repaints.
    virtual void InputCancelRowPickup() = 0;

    // ---- the focused cell, selection and check states ----
    virtual OptionalCell InputFocusedCell() const = 0;
    virtual void InputSetFocusedCell(OptionalCell cell) = 0;
    // The next cell keyboard navigation may land on (see find_nextValidCell).
    virtual GridCell InputNextCell(const GridCell& start, std::int64_t columnStep, std::int64_t rowStep,
                                   bool wrap) = 0;
    virtual void InputScrollCellIntoView(std::int64_t row, OwnerColumn column) = 0;
    virtual void InputClearSelections() = 0;
    virtual void InputSelectRow(std::int64_t row) = 0;
    virtual void InputSelectCell(std::int64_t row, OwnerColumn column) = 0;
    // A check state set with the automatic check box rules.
    virtual void InputSetCellState(std::int64_t row, DisplayColumn column, bool cascade, std::int64_t state) = 0;

    // ---- repaints ----
    virtual void InputInvalidate() = 0;
    virtual void InputInvalidateRow(std::int64_t row) = 0;
    virtual void InputInvalidateRowNow(std::int64_t row) = 0;
    virtual void InputClearCachedRowsBetween(std::int64_t top, std::int64_t bottom) = 0;
};

}  // namespace ZarvoDataView::Internal
