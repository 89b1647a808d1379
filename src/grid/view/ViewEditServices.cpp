// What the grid's editing code provides to the rest of the view: the edited
// cell, placing the editor, the focus test, the next visible row and column
// and the drop-target row of a drag.

#include "grid/view/DataViewInternals.h"

#include "platform/widgets/Window.h"
#include "support/CellEdit.h"

namespace ZarvoDataView::Internal {

void DataViewInternals::HandleTimer_HoldingMouse(TimerKRM&) {
    // The press-and-hold handling of the mouse input attaches here.
}

void DataViewInternals::HandleTimer_HoveringMouse(TimerKRM&) {
    // The hover handling of the mouse input (the cell's help tag, the edit
    // on hover) attaches here.
}

void DataViewInternals::seteditingCell(OptionalCell cell) {
    if (!cell) {
        if (meditingCell && Edit) Edit->setVisible(false);
        meditingCell.reset();
        return;
    }
    meditingCell = cell;
    Adjust_EditCell();
}

void DataViewInternals::Adjust_EditCell() {
    if (!meditingCell || !Edit || !Edit->IsEmbedded()) return;
    // The editing text covers the cell: the editor is the cell's rectangle
    // grown by 3 points on each side.
    const fw::Rect r = Calculate_RectFromCell(meditingCell->row, DisplayColumn(meditingCell->column));
    Edit->Reposition(r.Left - 3, r.Top - 3, r.Width + 6, r.Height + 6, false);
}

bool DataViewInternals::FocusIsChild() {
    const std::shared_ptr<fw::Window> window = TrueWindow();
    if (!window) return false;
    std::shared_ptr<fw::Control> control = window->Focus();
    if (!control) return true;
    // Up the parent chain, leaving embedded containers (the cell editor) by
    // the control they are embedded in.
    for (int depth = 0; control && depth < 256; ++depth) {
        if (control.get() == this) return true;
        if (std::shared_ptr<fw::Control> parent = control->Parent()) {
            control = parent;
            continue;
        }
        auto container = std::dynamic_pointer_cast<fw::ContainerControl>(control->Window());
        if (!container) return false;
        std::shared_ptr<fw::Control> around = container->Parent();
        control = around ? around : std::static_pointer_cast<fw::Control>(container->EmbeddingControl());
    }
    return false;
}

DisplayColumn DataViewInternals::find_nextVisibleColumn(DisplayColumn column) const {
    const DataSource& store = Store();
    for (std::int64_t c = column.value + 1; c < store.ColumnCount(); ++c)
        if (!store.Columns()[static_cast<std::size_t>(c)]->Hidden) return DisplayColumn(c);
    return column;
}

std::int64_t DataViewInternals::find_nextVisibleRow(std::int64_t row, std::int64_t direction) const {
    const DataSource& store = Store();
    const std::int64_t count = store.Count();
    if (direction >= 0) {
        for (std::int64_t r = std::max<std::int64_t>(row + 1, 0); r < count; ++r)
            if (!store.RowHidden(r)) return r;
        return count;
    }
    for (std::int64_t r = std::min(row - 1, count - 1); r >= 0; --r)
        if (!store.RowHidden(r)) return r;
    return -1;
}

void DataViewInternals::setParentForDrag(std::int64_t row) {
    const std::int64_t old = mParentForDrag;
    mParentForDrag = row;
    if (old == row) return;
    if (old >= 0) iInvalidateRow(old);
    if (row >= 0) iInvalidateRow(row);
}

}  // namespace ZarvoDataView::Internal
