// The view's editing operations over its cell editing (CellEditing.h):
// editing a cell, moving the focused cell, activating a cell's container,
// the option menu of a pop-up cell, and the answers the editing asks of the
// view (the adapter's CellEditingHost, ViewHosts.h).

#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/ViewHosts.h"

#include <cmath>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellEditing.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/GridSelection.h"
#include "grid/view/HeadingStripFace.h"
#include "platform/core/Secret.h"
#include "platform/core/Variant.h"
#include "support/CellEdit.h"

namespace ZarvoDataView::Internal {

namespace {

std::int64_t Trunc(double v) { return static_cast<std::int64_t>(v); }

}  // namespace

// ---------------------------------------------------------------- editing

// Ends any edit (its text stored unless the owner refuses, which keeps
// it open and drops this request) and opens the editor on the cell (an
// owner's column). A cell outside the grid opens nothing and leaves the
// keyboard focus on the view.
void DataViewInternals::iEditCell(std::int64_t row, OwnerColumn column) {
    const DisplayColumn storeColumn = d_->columns_->mapColumn(column);
    CellEditing& editing = *d_->editing_;
    if (const OptionalCell open = editing.EditedCell(); open && editing.Editor()) {
        const std::shared_ptr<CellEdit> editor = editing.Editor();
        d_->renderer_->DropCachedRow(row);
        fw::Variant value = editor->Value();
        std::string text = editor->Editor()->Text();
        fw::SecretGuard wipeText(text);
        const GridCell edited = *open;
        if (!editing.End(edited.row, mapColumnGet(DisplayColumn(edited.column)), text, value, EditEnd::Leave)) {
            editor->Editor()->SetFocus();
            return;
        }
        editing.Edit(std::nullopt);
    }
    editing.Edit(GridCell{row, storeColumn.value});
    // A cell outside the grid opened nothing: the keyboard stays with the
    // grid.
    if (!editing.EditedCell()) SetFocus();
}

// ---------------------------------------------------------------- focus

// Moves the focused cell one step to the next cell keyboard navigation
// may land on and scrolls it into view (`duration` seconds, -1 the
// canvas's default). Without a focused cell nothing happens.
void DataViewInternals::iNavigateToNextCell(std::int64_t columnStep, std::int64_t rowStep, bool wrap,
                                            double duration) {
    const OptionalCell focused = FocusedCell();
    if (!focused) return;
    const GridCell next = d_->selection_->NextCell(*focused, columnStep, rowStep, wrap);
    iScrollCellIntoView(next.row, mapColumnGet(DisplayColumn(next.column)), duration);
    setFocusedCell(next);
}

// Hands the keyboard to the cell's container (an owner's column; the
// other containers leave the view), or to the view when the cell has no
// container that wants events; answers the cell's container, if any.
DataViewInternals::ContainerRef DataViewInternals::iActivateCell(std::int64_t row, OwnerColumn column,
                                                                 bool keepFocus) {
    return ContainerActivateCell(row, d_->columns_->mapColumn(column), keepFocus);
}

// ---------------------------------------------------------------- pop-up and date cells

// Shows the option menu of a pop-up cell (an owner's column) and applies
// the choice; returns once the menu has closed.
void DataViewInternals::iShowPopupMenu(std::int64_t row, OwnerColumn column) {
    const DisplayColumn c = d_->columns_->mapColumn(column);
    const DataSource& store = Store();
    if (row < 0 || row >= store.Count() || c.value < 0 || c.value >= store.ColumnCount()) return;
    if (!IsCellType(store.CellType(row, c.value), CellType::PopUp)) return;
    const double z = Zoom();
    const double sx = ScrollPositionX();
    const double sy = ScrollPositionY();
    fw::Rect r = d_->geometry_->Calculate_RectFromCell(row, c, false, false);
    if (row < d_->geometry_->iLockedRowCount()) r.Top = Trunc(static_cast<double>(r.Top) + sy / z);
    const std::int64_t minWidth = Trunc(static_cast<double>(r.Width - 3) * z);
    const ZarvoDataView::OptionListRef list = store.CellOptionList(row, c.value);
    if (!list) return;

    std::vector<std::string> titles;
    const std::int64_t count = list->Options ? static_cast<std::int64_t>(list->Options->size()) : 0;
    titles.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) titles.push_back((*list->Options)[static_cast<std::size_t>(i)].ToString());

    // The menu's top-left, in view points: at the cell's left edge (a locked
    // column does not scroll) and 10 points above the cell's middle.
    double x = static_cast<double>(r.Left) * z - sx + 2;
    if (column.value < d_->geometry_->iLockedColumnCount()) x += sx;
    const double y = (static_cast<double>(r.Top) + static_cast<double>(r.Height) / 2) * z - 10 - sy;
    // The menu runs its own event loop: the view stays alive through it, and
    // the rows and columns may have changed meanwhile.
    const std::shared_ptr<fw::Control> keepAlive = shared_from_this();
    const std::int64_t chosen =
        CellEditing::PopupMenuShower()(*this, titles, list->Index, fw::Point(Trunc(x), Trunc(y)), minWidth);
    if (chosen < 0 || chosen >= count || !d_->iDataSource) return;
    if (row >= d_->iDataSource->Count() || c.value >= d_->iDataSource->ColumnCount()) return;

    list->Index = chosen;
    iInvalidateCell(row, column);
    if (ZarvoRaise(CellPopupMenuAction, false, list, row, column.value)) return;
    if (!d_->iDataSource || row >= d_->iDataSource->Count() || c.value >= d_->iDataSource->ColumnCount()) return;
    d_->iDataSource->setCellValue(row, c.value, fw::Variant(chosen));
    ZarvoRaise(CellTextChange, row, column.value);
    d_->doRaiseChangeEvent();
    ZarvoRaise(CellAction, row, column.value);
}

double DataViewInternals::iEditDelay() const { return d_->properties_.Settings().mEditDelay; }
void DataViewInternals::setAutoExpandCellEditor(bool on) { d_->editing_->SetAutoExpand(on); }

// ---------------------------------------------------------------- CellEditingHost

const fw::Control& DataViewInternals::Hosts::EditView() const { return view; }
std::shared_ptr<fw::Control> DataViewInternals::Hosts::EditViewShared() {
    return std::static_pointer_cast<fw::Control>(view.shared_from_this());
}
bool DataViewInternals::Hosts::EditViewOpen() const { return view.isOpen; }
OwnerColumn DataViewInternals::Hosts::EditOwnerColumn(DisplayColumn column) const { return view.mapColumnGet(column); }
DisplayColumn DataViewInternals::Hosts::EditDisplayColumn(OwnerColumn column) const { return view.d_->columns_->mapColumn(column); }

void DataViewInternals::Hosts::EditRaise(EditEvent event, std::int64_t row, OwnerColumn column) {
    switch (event) {
    case EditEvent::GotFocus: ZarvoRaise(view.CellGotFocus, row, column.value); return;
    case EditEvent::LostFocus: ZarvoRaise(view.CellLostFocus, row, column.value); return;
    case EditEvent::TextChange: ZarvoRaise(view.CellTextChange, row, column.value); return;
    case EditEvent::Action: ZarvoRaise(view.CellAction, row, column.value); return;
    }
}
bool DataViewInternals::Hosts::EditRaiseWillEdit(std::int64_t row, OwnerColumn column, fw::Variant& value,
                                                 std::string& text) {
    return ZarvoRaise(view.CellWillEdit, false, row, column.value, value, text);
}
bool DataViewInternals::Hosts::EditRaiseDidEdit(std::int64_t row, OwnerColumn column, EditEnd end,
                                                const std::string& text, fw::Variant& value, bool& accept) {
    return ZarvoRaise(view.CellDidEdit, false, row, column.value, EditEndCode(end), text, value, accept);
}
bool DataViewInternals::Hosts::EditRaiseKeyDown(std::int64_t row, OwnerColumn column, const std::string& key,
                                                const std::shared_ptr<fw::TextEdit>& editor) {
    return ZarvoRaise(view.CellKeyDown, false, row, column.value, key, editor);
}
bool DataViewInternals::Hosts::EditRaisePaste() { return ZarvoRaise(view.EditCellPaste, false); }
void DataViewInternals::Hosts::EditRaisePrepareDatePicker(std::int64_t row, OwnerColumn column,
                                                          std::shared_ptr<fw::Date>& earliest,
                                                          std::shared_ptr<fw::Date>& latest, bool& flag) {
    ZarvoRaise(view.prepareDatePicker, row, column.value, earliest, latest, flag);
}
bool DataViewInternals::Hosts::EditRaiseCommand(EditCommand command) {
    switch (command) {
    case EditCommand::Copy: return ZarvoRaise(view.EditCopyHandler, false);
    case EditCommand::Cut: return ZarvoRaise(view.EditCutHandler, false);
    case EditCommand::Paste: return ZarvoRaise(view.EditPasteHandler, false);
    case EditCommand::SelectAll: return false;
    }
    return false;
}
void DataViewInternals::Hosts::EditRaiseChange() { view.d_->doRaiseChangeEvent(); }

CellType DataViewInternals::Hosts::EditCellType(std::int64_t row, DisplayColumn column) const {
    return view.d_->cellAttributes_->EffectiveCellType(row, column);
}
bool DataViewInternals::Hosts::EditCellWraps(std::int64_t row, DisplayColumn column) const {
    return view.get_cellWrap(row, column) > 0;
}
std::int64_t DataViewInternals::Hosts::EditCellAlignment(std::int64_t row, DisplayColumn column) const {
    return view.d_->cellAttributes_->iCellAlignment(row, view.mapColumnGet(column));
}
EditorFont DataViewInternals::Hosts::EditFont() const {
    const ViewSettings& settings = view.d_->properties_.Settings();
    return {settings.mTextFont, view.iTextFont(), settings.mTextSize, view.mZoom};
}
std::optional<EditorFrame> DataViewInternals::Hosts::EditFrame(std::int64_t row, DisplayColumn column) {
    if (!view.mbounds) return std::nullopt;
    EditorFrame frame;
    frame.cell = view.d_->geometry_->Calculate_RectFromCell(row, column);
    frame.zoom = view.lZoom;
    frame.contentLeft = view.mbounds->left();
    frame.contentTop = view.mbounds->top();
    frame.viewLeft = view.Left();
    frame.viewTop = view.Top();
    frame.viewHeight = view.Height();
    frame.headingSpace = view.Calculate_HeadingSpace(true);
    frame.hierarchical = view.iHierarchical();
    return frame;
}
fw::Rect DataViewInternals::Hosts::EditCellViewRect(std::int64_t row, DisplayColumn column) {
    const double z = view.Zoom();
    fw::Rect r = view.d_->geometry_->Calculate_RectFromCell(row, column, false, false);
    if (row < view.d_->geometry_->iLockedRowCount()) r.Top = Trunc(static_cast<double>(r.Top) + view.ScrollPositionY() / z);
    return view.TranslateRectToView(r);
}
double DataViewInternals::Hosts::EditZoom() const { return view.Zoom(); }
OptionalCell DataViewInternals::Hosts::EditCellUnderPointer() {
    return view.d_->selection_->CellAt(view.MousePositionX(), view.MousePositionY(), false, false);
}
bool DataViewInternals::Hosts::EditCellSelection() const { return view.d_->selection_->CellMode(); }
OptionListRef DataViewInternals::Hosts::EditCellOptionList(std::int64_t row, DisplayColumn column) const {
    return view.iCellOptionList(row, view.mapColumnGet(column));
}
void DataViewInternals::Hosts::EditStorePasted(std::int64_t row, DisplayColumn column, const fw::Variant& value,
                                               std::optional<std::int64_t> state) {
    const OwnerColumn owner = view.mapColumnGet(column);
    view.setiCell(row, owner, true, value);
    if (state) view.setiCellState(row, owner, true, *state);
}

OptionalCell DataViewInternals::Hosts::EditFocusedCell() const { return InputFocusedCell(); }
void DataViewInternals::Hosts::EditSetFocusedCell(OptionalCell cell) { InputSetFocusedCell(cell); }
OptionalCell DataViewInternals::Hosts::EditClickedCell() const { return view.d_->gesture_.LastClickedCell; }
void DataViewInternals::Hosts::EditSetClickedCell(OptionalCell cell) { view.d_->gesture_.LastClickedCell = cell; }
void DataViewInternals::Hosts::EditForgetClickedPopup() { view.d_->gesture_.LastClickedPopup.reset(); }
GridCell DataViewInternals::Hosts::EditNextCell(const GridCell& start, std::int64_t columnStep) {
    return InputNextCell(start, columnStep, 0, true);
}
void DataViewInternals::Hosts::EditClearSelections() { InputClearSelections(); }
void DataViewInternals::Hosts::EditSelect(const GridCell& cell) { InputSelect(cell); }
void DataViewInternals::Hosts::EditScrollIntoView(std::int64_t row, DisplayColumn column) {
    InputScrollCellIntoView(row, column);
}
void DataViewInternals::Hosts::EditFocusView() { view.SetFocus(); }

void DataViewInternals::Hosts::EditSortAfter(DisplayColumn column) {
    if (column.value == view.d_->heading_->SortIndicator()) view.d_->rows_.doSort();
}
void DataViewInternals::Hosts::EditDropRowPicture(std::int64_t row) { view.d_->renderer_->DropCachedRow(row); }
void DataViewInternals::Hosts::EditInvalidateCell(std::int64_t row, DisplayColumn column) {
    view.iInvalidateCell(row, view.mapColumnGet(column));
}
void DataViewInternals::Hosts::EditInvalidate() { view.Invalidate(); }
void DataViewInternals::Hosts::EditChoiceOpened(std::int64_t row, const fw::Rect& viewRect) {
    view.d_->renderer_->SetPopupOpen(true);
    view.InvalidateRowImmediatly(row);
    view.RefreshRectScrollingLayer(viewRect.Left, viewRect.Top, viewRect.Width, viewRect.Height);
}
void DataViewInternals::Hosts::EditChoiceClosed() { view.d_->renderer_->SetPopupOpen(false); }
void DataViewInternals::Hosts::EditGridCommand(EditCommand command) {
    switch (command) {
    case EditCommand::Copy: view.iCopy(); return;
    case EditCommand::Cut: view.iCut(); return;
    case EditCommand::Paste: view.iPaste(); return;
    case EditCommand::SelectAll: view.iSelectAll(); return;
    }
}

}  // namespace ZarvoDataView::Internal
