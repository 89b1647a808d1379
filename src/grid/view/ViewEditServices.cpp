// What the grid's editing code provides to the rest of the view: the edited
// cell, placing the editor, the focus test, the next visible row and column
// and the drop-target row of a drag.

#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridCellAttributes.h"

#include <QWidget>

#include <cmath>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/HeadingStrip.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Secret.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Window.h"
#include "support/CellEdit.h"

namespace ZarvoDataView::Internal {

namespace {

std::int64_t Trunc(double v) { return static_cast<std::int64_t>(v); }

fw::TextAlignment EditorAlignment(Alignment alignment) {
    switch (alignment) {
    case Alignment::Left: return fw::TextAlignment::Left;
    case Alignment::Center: return fw::TextAlignment::Center;
    case Alignment::Right: return fw::TextAlignment::Right;
    default: return fw::TextAlignment::Default;
    }
}

}  // namespace

// Repaints the editor now.
void DataViewInternalsPrivate::RefreshEditor() {
    if (QWidget* widget = Edit ? Edit->NativeWidget() : nullptr) widget->repaint();
}

// The cell being edited, (row, display column); setting nothing ends the
// edit (the editor is hidden), setting a cell places the editor over it.
void DataViewInternalsPrivate::seteditingCell(OptionalCell cell) {
    if (!Edit) {
        // Before the view opens there is no editor: only the cell is kept,
        // so code that moves an edit with its row works the same.
        editDrag.meditingCell = cell && cell->row >= 0 ? cell : std::nullopt;
        return;
    }
    if (!cell && !editDrag.meditingCell) return;
    const DataSource* store = iDataSource.get();

    // A re-sort moved the edited row: the editor follows it and keeps what
    // the user has typed.
    if (cell && editDrag.meditingCell && store && cell->column == editDrag.meditingCell->column && cell->row != editDrag.meditingCell->row &&
        cell->row >= 0 && cell->row < store->Count() && editDrag.LastEditingRow >= 0 &&
        store->RowID(cell->row) == editDrag.LastEditingRow) {
        editDrag.meditingCell = cell;
        Adjust_EditCell();
        return;
    }

    OptionalCell old;
    if (editDrag.meditingCell) {
        old = editDrag.meditingCell;
        editDrag.meditingCell.reset();
        ZarvoRaise(q->CellLostFocus, old->row, q->mapColumnGet(DisplayColumn(old->column)).value);
    }
    Edit->setVisible(false);

    const bool opens = cell && store && cell->row >= 0 && cell->row < store->Count() && cell->column >= 0 &&
                       cell->column < store->ColumnCount();
    if (!opens) {
        if (old && old->column == heading_->SortIndicator() && store) rows_.doSort();
        editDrag.LastEditingRow = -1;
        if (old) renderer_->DropCachedRow(old->row);
        q->Invalidate();
        Edit->setTop(-1000);
        Edit->setVisible(false);
        if (auto editor = Edit->Editor()) editor->setText("");
        return;
    }

    editDrag.meditingCell = cell;
    const std::int64_t row = cell->row;
    const DisplayColumn column(cell->column);
    const bool password = EffectiveCellType(row, column) == CellType::Password;
    if (password) {
        Edit->setMultiline(false);
        Edit->setPassword(true);
    } else {
        Edit->setMultiline(q->get_cellWrap(row, column) > 0);
        Edit->setPassword(false);
    }
    const OwnerColumn ownerColumn = q->mapColumnGet(column);
    std::shared_ptr<fw::TextEdit> editor = Edit->Editor();
    editor->setAlignment(EditorAlignment(AlignmentOf(cellAttributes_->iCellAlignment(row, ownerColumn))));

    fw::Variant value = store->CellValue(row, column.value, fw::Variant(std::string()));
    std::string text = store->CellText(row, column.value);
    fw::SecretGuard wipeText(text);
    if (ZarvoRaise(q->CellWillEdit, false, row, ownerColumn.value, value, text)) {
        seteditingCell(std::nullopt);
        return;
    }
    Edit->setValue(value);
    editor = Edit->Editor();
    editor->setText(text);
    editor->SelectAll();
    if (!editDrag.meditingCell) return;

    double size = properties_.Settings().mTextSize;
    if (const fw::DictionaryRef format = store->CellFormat(row, column.value)) {
        editor->setTextFont(format->Lookup(fw::Variant(std::string("Font")), fw::Variant(properties_.Settings().mTextFont)).ToString());
        const fw::Variant own = format->Lookup(fw::Variant(std::string("TextSize")));
        if (!own.IsNil()) size = own.AsDouble();
    } else {
        editor->setTextFont(q->iTextFont());
    }
    Edit->setTextSize(Trunc(size * q->mZoom));

    Adjust_EditCell();
    Edit->setVisible(true);
    if (q->isOpen) RefreshEditor();
    editDrag.LastEditingRow = store->RowID(row);
    q->iScrollCellIntoView(row, ownerColumn, -1);
    q->iInvalidateCell(row, ownerColumn);
    gesture_.LastClickedCell = GridCell{row, column.value};
    editor->SetFocus();
}

// Places the editor over the edited cell again (after a scroll).
void DataViewInternalsPrivate::Adjust_EditCell() {
    if (!editDrag.meditingCell || !Edit || !q->mbounds) return;
    const std::int64_t row = editDrag.meditingCell->row;
    const fw::Rect r = Calculate_RectFromCell(row, DisplayColumn(editDrag.meditingCell->column));
    if (r.Width <= 0 && r.Height <= 0) return;
    const double z = q->lZoom;
    double w = static_cast<double>(r.Width);
    // The editor is placed in the coordinates of the view's own place: the
    // view's Left and Top count.
    std::int64_t left = Trunc(q->mbounds->left() + static_cast<double>(r.Left) * z + static_cast<double>(q->Left()));
    if (editDrag.meditingCell->column == 0 && iDataSource) {
        if (q->iHierarchical() && !iDataSource->isGroup(row)) {
            w = static_cast<double>(Trunc(w - 15 * z));
            left = Trunc(static_cast<double>(left) + 15 * z);
        }
        if (const std::int64_t depth = iDataSource->RowDepth(row); depth > 0) {
            w = static_cast<double>(Trunc(w - static_cast<double>(depth) * 15 * z));
            left = Trunc(static_cast<double>(left) + static_cast<double>(depth) * 15 * z);
        }
    }
    std::int64_t top = Trunc(q->mbounds->top() + static_cast<double>(r.Top) * z + static_cast<double>(q->Top()));
    std::int64_t width = Trunc(w * z);
    std::int64_t height = Trunc(static_cast<double>(r.Height) * z);
    left -= 3;
    top -= 3;
    width += 6;
    height += 6;
    // Under the heading strip the editor waits out of sight.
    if (top < q->Calculate_HeadingSpace(true) - 5) {
        top = q->Height() + 100;
        left = -500;
    }
    Edit->Reposition(left, top, width, height, mAutoExpandCellEditor);
    const std::int64_t size = std::llround(properties_.Settings().mTextSize * q->mZoom);
    if (auto editor = Edit->Editor(); editor && Trunc(editor->TextSize()) != size) Edit->setTextSize(size);
    RefreshEditor();
}

// True when the focused control of the view's window is the view or
// inside it, or when the window has no focused control; false without a
// window.
bool DataViewInternalsPrivate::FocusIsChild() {
    const std::shared_ptr<fw::Window> window = q->TrueWindow();
    if (!window) return false;
    std::shared_ptr<fw::Control> control = window->Focus();
    if (!control) return true;
    // Up the parent chain, leaving embedded containers (the cell editor) by
    // the control they are embedded in.
    for (int depth = 0; control && depth < 256; ++depth) {
        if (control.get() == q) return true;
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

// The first later column that is not hidden; `column` itself when none.
DisplayColumn DataViewInternalsPrivate::find_nextVisibleColumn(DisplayColumn column) const {
    const DataSource& store = q->Store();
    for (std::int64_t c = column.value + 1; c < store.ColumnCount(); ++c)
        if (!store.Columns()[static_cast<std::size_t>(c)]->Hidden) return DisplayColumn(c);
    return column;
}

// The next (direction above 0) or previous (below 0) row that is not
// hidden, or with direction 0 the row itself when it is not hidden (else
// the next); the row count when none follows, -1 when none precedes.
std::int64_t DataViewInternalsPrivate::find_nextVisibleRow(std::int64_t row, std::int64_t direction) const {
    const DataSource& store = q->Store();
    const std::int64_t count = store.Count();
    // Only the sign of the direction counts; 0 asks for the row itself or,
    // when it is hidden, the first visible row after it.
    if (direction >= 0) {
        for (std::int64_t r = std::max<std::int64_t>(direction == 0 ? row : row + 1, 0); r < count; ++r)
            if (!store.RowHidden(r)) return r;
        return count;
    }
    for (std::int64_t r = std::min(row - 1, count - 1); r >= 0; --r)
        if (!store.RowHidden(r)) return r;
    return -1;
}

// A new value queues the new row, then the old one, for repaint.
void DataViewInternalsPrivate::setParentForDrag(std::int64_t row) {
    const std::int64_t old = editDrag.mParentForDrag;
    if (old == row) return;
    editDrag.mParentForDrag = row;
    if (row >= 0) q->iInvalidateRow(row);
    if (old >= 0) q->iInvalidateRow(old);
}

OptionalCell DataViewInternalsPrivate::editingCell() const { return editDrag.meditingCell; }
std::int64_t DataViewInternalsPrivate::ParentForDrag() const { return editDrag.mParentForDrag; }

}  // namespace ZarvoDataView::Internal
