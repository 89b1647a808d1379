#pragma once
// The grid's input controller: the keyboard over the grid turned into
// selection, focus and store changes and the owner's events.
//
// The controller owns the keyboard's gesture state (the Shift anchor of a
// range selection); it is handed the store it selects in and reaches
// everything else through InputControllerHost. The view forwards its key
// operations here.
//
// Keys are the framework's key text (Keyboard.h). Shift and Command (Ctrl)
// are read from the modifier state of the latest input event
// (fw::Keyboard's asynchronous state), not from a query of the display
// server. Columns are display positions. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "grid/view/InputControllerHost.h"
#include "grid/view/RequiredStore.h"

namespace ZarvoDataView::Internal {

class InputController {
public:
    InputController(InputControllerHost& host, const std::shared_ptr<DataSource>& store)
        : host_(host), store_(store) {}

    // ---- the keyboard ----
    // A key: the owner's KeyDown first; then the date picker while it is up
    // (it takes every key), Escape (rows picked up go back; a container with
    // the focus gives it back), the keys typed in the cell editor (the
    // owner's CellKeyDown; the editor handles them), Return, line feed,
    // Enter and Space on the focused cell, Tab and the navigation keys (Page
    // Up and Page Down reach the view through the canvas's PageKey, never
    // the owner). True
    // when the key was used.
    bool ViewKeyDown(const std::string& key);
    // Return, line feed, Enter and Space: the focused cell's action by type
    // (an editor, the option menu, the date picker, the check box), then the
    // activation of its container. Nothing while a control inside the view
    // has the focus or more than one row is selected; an open date choice
    // only closes.
    bool KeyAction();
    // Tab (back with `backwards`): the next cell that can take the focus,
    // wrapping row ends, focused, selected and edited when it is text.
    bool KeyTab(bool backwards);
    // Arrows, Home, End, Page Up and Page Down (a page of rows,
    // InputPageRows): moves the focused cell and selects the target, or the
    // range from the Shift anchor under multiple selection.
    bool KeyNavigate(char code, bool command, bool shift);
    // Toggles a check box from the keyboard as a click does: only when the
    // store enables it, propagated to children, parents and check-all boxes;
    // CellAction follows in any case.
    void ToggleCheckFromKey(std::int64_t row, DisplayColumn column);

    // ---- state ----
    // The cell a Shift range selection runs from (set by the first Shift
    // move under multiple selection, dropped by a move without Shift and by
    // a press on the content).
    OptionalCell ShiftKeyDownCell;

private:
    // The store shown; fw::NilObjectException without one.
    DataSource& Store() const { return RequiredStore(store_); }

    InputControllerHost& host_;
    const std::shared_ptr<DataSource>& store_;
};

}  // namespace ZarvoDataView::Internal
