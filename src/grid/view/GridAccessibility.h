#pragma once
// The grid view on the accessibility bus, as Qt's item views are there.
//
// A grid's widget answers as a table (a flat grid) or a tree (a hierarchical
// grid) with QAccessibleTableInterface: its children are the column
// headings (while the heading is shown) and then the cells of the shown rows,
// row after row, over the shown columns (not hidden, wider than 0), each a
// QAccessibleTableCellInterface with its text, its selection and focus, a
// check box cell a checkable check box with its state, a pop-up cell with its option as
// its value, the first cell of a folder row expandable, expanded or
// collapsed, a password cell without its text, and a cell's help tag as its
// description. Child i is heading i, or the cell (i / columns - headings,
// i % columns), as QAccessibleTable counts.
//
// Cost: nothing is built until an assistive technology (or a test) asks
// for a grid's interface through QAccessible::queryAccessibleInterface; the
// view's calls below then find no interface in an empty table and return.
// Once asked, only the cells asked for are made, kept by row and column ID
// (so they follow their rows through inserts, sorts and moves), and dropped
// when their row or column goes (the row layout pass). The shown rows are
// the store's rows while none is hidden; with hidden rows, a list of the
// shown ones is made once after each change of the rows.
//
// Events, as the item views send them (only while QAccessible::isActive()):
// Focus on the focused cell when it moves while the grid has the keyboard,
// and when the grid takes the keyboard (after the widget's own Focus);
// SelectionAdd / SelectionRemove for a single row or cell coming or going
// and SelectionWithin for larger changes; a QAccessibleTableModelChangeEvent
// (ModelReset) when the shown rows or columns changed; and for a cell
// already handed out whose content changed: DataChanged for it,
// NameChanged, a QAccessibleValueChangeEvent with its new text, and a
// QAccessibleStateChangeEvent for its check or expanded state.
//
// Actions: a check box cell toggles as Space does (CellAction follows), a
// folder's first cell opens or closes through the view's own expand and
// collapse, every cell takes the focus.
//
// The interfaces read the view through its public operations and the store
// it shows, and answer at any moment of the grid's life: without a store
// (closing, closed), with another store shown, hidden, with the control gone
// or the row of a cell removed, an answer is empty or the interface invalid,
// and none throws (fw::AccessibleAnswer).
//
// Main thread only.

#include <cstdint>
#include <set>

namespace ZarvoDataView::Internal {

class DataViewInternals;

// What the view tells its accessible face.
class GridAccessibility {
public:
    // Installs the factory that gives grid widgets their interface (once per
    // process; the view's constructor calls it).
    static void Install();

    // The rows may have been added, removed, moved, hidden or shown (the
    // row tops were reset): the shown rows are listed again when next asked.
    static void RowsMoved(DataViewInternals& view);
    // A row or column layout pass ran: cells of rows and columns that went
    // are dropped, a changed shape is told, changed cells are told.
    static void LaidOut(DataViewInternals& view);
    // The queued rows were repainted: what changed in their cells is told.
    static void RowsRepainted(DataViewInternals& view, const std::set<std::int64_t>& rows);
    // The selection may have changed (the Change event).
    static void SelectionChanged(DataViewInternals& view);
    // The focused cell was set.
    static void FocusMoved(DataViewInternals& view);
    // The grid took the keyboard focus.
    static void GotFocus(DataViewInternals& view);
};

}  // namespace ZarvoDataView::Internal
