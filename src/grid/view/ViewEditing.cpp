// In-place editing of cell text, moving the focused cell, and the choices
// of pop-up and date cells.
//
// The editor (Edit) is one CellEdit embedded in the view; editingCell opens
// and closes it (ViewEditServices.cpp) and the handlers below answer its
// events. Every path that ends an edit with a result runs
// HandleEditCell_EndEditing first and then clears editingCell.
//
// Pop-up menus and the date picker are shown through replaceable presenters
// (PopupMenuShower, DatePickerShower), so their choices can be driven without
// a user.

#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridSelection.h"

#include <QMenu>
#include <QWidget>

#include <cmath>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/GridRenderer.h"
#include "platform/core/Secret.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/Window.h"
#include "support/CellEdit.h"
#include "support/DatePicker.h"
#include "support/TimerKRM.h"

namespace ZarvoDataView::Internal {

namespace {

std::int64_t Trunc(double v) { return static_cast<std::int64_t>(v); }

int KeyCode(const std::string& key) { return key.empty() ? -1 : static_cast<unsigned char>(key.front()); }

// A menu title shown as the text it is: "&" would mark a mnemonic and a tab
// would start a shortcut column.
QString PlainMenuTitle(const std::string& text) {
    QString title = QString::fromStdString(text);
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    title.replace(QLatin1Char('\t'), QLatin1Char(' '));
    title.replace(QLatin1Char('\r'), QLatin1Char(' '));
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return title;
}

std::int64_t ShowQtMenu(DataViewInternals& view, const std::vector<std::string>& titles, std::int64_t checked,
                        fw::Point at, std::int64_t minWidth) {
    QWidget* widget = view.NativeWidget();
    QMenu menu(widget);
    menu.setMinimumWidth(static_cast<int>(std::max<std::int64_t>(minWidth, 0)));
    QAction* positioning = nullptr;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        QAction* action = menu.addAction(PlainMenuTitle(titles[i]));
        action->setCheckable(true);
        action->setChecked(static_cast<std::int64_t>(i) == checked);
        action->setData(static_cast<qlonglong>(i));
        if (static_cast<std::int64_t>(i) == checked) positioning = action;
    }
    const QPoint local(static_cast<int>(at.X), static_cast<int>(at.Y));
    const QPoint global = widget != nullptr ? widget->mapToGlobal(local) : local;
    QAction* chosen = menu.exec(global, positioning);
    return chosen != nullptr ? chosen->data().toLongLong() : -1;
}

}  // namespace

DataViewInternalsPrivate::PopupMenuPresenter& DataViewInternalsPrivate::PopupMenuShower() {
    static PopupMenuPresenter shower = ShowQtMenu;
    return shower;
}

DataViewInternalsPrivate::DatePickerPresenter& DataViewInternalsPrivate::DatePickerShower() {
    static DatePickerPresenter shower = [](const std::shared_ptr<fw::Date>& date, auto callback,
                                           const std::shared_ptr<fw::Control>& parent, std::int64_t x, std::int64_t y,
                                           std::int64_t w, std::int64_t h, const std::shared_ptr<fw::Date>& earliest,
                                           const std::shared_ptr<fw::Date>& latest, bool flag) {
        ZarvoDatePicker::SelectDate(date, std::move(callback), parent, x, y, w, h, earliest, latest, flag);
    };
    return shower;
}

// ---------------------------------------------------------------- editing

// Ends any edit (its text stored unless the owner refuses, which keeps
// it open and drops this request) and opens the editor on the cell (an
// owner's column). A cell outside the grid opens nothing and leaves the
// keyboard focus on the view.
void DataViewInternals::iEditCell(std::int64_t row, OwnerColumn column) {
    const DisplayColumn storeColumn = d_->mapColumn(column);
    if (d_->editDrag.meditingCell && d_->Edit) {
        d_->renderer_->DropCachedRow(row);
        fw::Variant value = d_->Edit->Value();
        std::string text = d_->Edit->Editor()->Text();
        fw::SecretGuard wipeText(text);
        const GridCell edited = *d_->editDrag.meditingCell;
        if (!d_->HandleEditCell_EndEditing(edited.row, mapColumnGet(DisplayColumn(edited.column)).value, text, value, 2)) {
            d_->Edit->Editor()->SetFocus();
            return;
        }
        d_->seteditingCell(std::nullopt);
    }
    d_->seteditingCell(GridCell{row, storeColumn.value});
    // A cell outside the grid opened nothing: the keyboard stays with the
    // grid.
    if (!d_->editDrag.meditingCell) SetFocus();
}

std::shared_ptr<fw::TextEdit> DataViewInternalsPrivate::iActiveCell() { return Edit ? Edit->Editor() : nullptr; }

// The one step that ends an edit (`column` the owner's): CellDidEdit,
// then, unless the owner handled it or the edit was cancelled (reason 3),
// the value stored and CellTextChange, CellAction. Answers whether the
// edit may close. Reasons: 0 Return or Enter, 1 Tab, 2 focus lost or
// another cell edited, 3 Escape.
bool DataViewInternalsPrivate::HandleEditCell_EndEditing(std::int64_t row, std::int64_t column, const std::string& text,
                                                  fw::Variant& value, std::int64_t reason) {
    const DisplayColumn storeColumn = mapColumn(OwnerColumn(column));
    bool accept = true;
    const fw::Variant onEntry = value;
    const bool handled = ZarvoRaise(q->CellDidEdit, false, row, column, reason, text, value, accept);
    if (handled) {
        if (!(value == onEntry) && Edit) Edit->Editor()->setText(value.ToString());
        return accept;
    }
    if (reason == 3) return accept;
    // A cell that is not in the grid keeps nothing.
    const DataSource* store = iDataSource.get();
    if (store && row >= 0 && row < store->Count() && storeColumn.value >= 0 &&
        storeColumn.value < store->ColumnCount()) {
        iDataSource->setCellValue(row, storeColumn.value, value);
        ZarvoRaise(q->CellTextChange, row, column);
        ZarvoRaise(q->CellAction, row, column);
    }
    return accept;
}

void DataViewInternalsPrivate::HandleEditCell_GotFocus(CellEdit&) {
    if (!editDrag.meditingCell) return;
    ZarvoRaise(q->CellGotFocus, editDrag.meditingCell->row, q->mapColumnGet(DisplayColumn(editDrag.meditingCell->column)).value);
}

void DataViewInternalsPrivate::HandleEditCell_TextChanged(CellEdit&) {
    if (editDrag.meditingCell) Adjust_EditCell();
}

bool DataViewInternalsPrivate::HandleEditCell_Paste(CellEdit&) { return ZarvoRaise(q->EditCellPaste, false); }

void DataViewInternalsPrivate::HandleEditCell_LostFocus(CellEdit& edit) {
    if (!editDrag.meditingCell) return;
    const GridCell cell = *editDrag.meditingCell;
    fw::Variant value = edit.Value();
    std::string text = edit.Editor()->Text();
    fw::SecretGuard wipeText(text);
    if (HandleEditCell_EndEditing(cell.row, q->mapColumnGet(DisplayColumn(cell.column)).value, text, value, 2))
        seteditingCell(std::nullopt);
    else
        edit.Editor()->SetFocus();
}

bool DataViewInternalsPrivate::HandleEditCell_KeyDown(CellEdit& edit, const std::string& key) {
    if (!editDrag.meditingCell) return true;
    {
        const GridCell cell = *editDrag.meditingCell;
        if (ZarvoRaise(q->CellKeyDown, false, cell.row, q->mapColumnGet(DisplayColumn(cell.column)).value, key,
                       edit.Editor()))
            return true;
    }
    const int code = KeyCode(key);
    const bool ending = code == 13 || code == 10 || code == 3 || code == 27 || code == 9;
    if (!ending) return false;
    if (!editDrag.meditingCell) return true;
    const GridCell cell = *editDrag.meditingCell;
    const std::int64_t ownerColumn = q->mapColumnGet(DisplayColumn(cell.column)).value;
    fw::Variant value = edit.Value();
    std::string text = edit.Editor()->Text();
    fw::SecretGuard wipeText(text);

    if (code == 13 || code == 10 || code == 3) {
        renderer_->DropCachedRow(cell.row);
        if (HandleEditCell_EndEditing(cell.row, ownerColumn, text, value, 0)) {
            seteditingCell(std::nullopt);
            q->SetFocus();
        } else {
            edit.Editor()->SetFocus();
        }
        return true;
    }
    if (code == 27) {
        renderer_->DropCachedRow(cell.row);
        HandleEditCell_EndEditing(cell.row, ownerColumn, text, value, 3);
        seteditingCell(std::nullopt);
        q->SetFocus();
        return true;
    }
    // Tab and Shift-Tab.
    if (!HandleEditCell_EndEditing(cell.row, ownerColumn, text, value, 1)) {
        edit.Editor()->SetFocus();
        return true;
    }
    q->iClearSelections();
    const GridCell next = selection_->NextCell(cell, fw::Keyboard::AsyncShiftKey() ? -1 : 1, 0, true);
    q->setFocusedCell(next);
    gesture_.LastClickedCell = q->FocusedCell();
    const OptionalCell focused = q->FocusedCell();
    if (!focused) {
        seteditingCell(std::nullopt);
        q->SetFocus();
        return true;
    }
    const CellType type = EffectiveCellType(focused->row, DisplayColumn(focused->column));
    if (type == CellType::TextField || type == CellType::Password) {
        seteditingCell(*focused);
    } else {
        seteditingCell(std::nullopt);
        q->SetFocus();
    }
    const OwnerColumn focusedOwner = q->mapColumnGet(DisplayColumn(focused->column));
    if (selection_->CellMode())
        q->setiSelected(focused->row, focusedOwner, true);
    else
        q->setiSelected(focused->row, true);
    q->iScrollCellIntoView(focused->row, focusedOwner, -1);
    return true;
}

// The hover timer's action.
void DataViewInternalsPrivate::HandleTimer_HoveringMouse(TimerKRM&) {
    if (!iDataSource) return;
    const OptionalCell cell = selection_->CellAt(q->MousePositionX(), q->MousePositionY(), false, false);
    if (!cell || cell->row < 0 || !gesture_.LastClickedCell || !(*gesture_.LastClickedCell == *cell)) return;
    // An edit already open on the cell keeps what has been typed.
    if (editDrag.meditingCell && *editDrag.meditingCell == *cell) return;
    const CellType type = EffectiveCellType(cell->row, DisplayColumn(cell->column));
    if (type == CellType::TextField || type == CellType::Password) seteditingCell(*cell);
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
    return ContainerActivateCell(row, d_->mapColumn(column), keepFocus);
}

// True when the view is an ancestor of the control (not the control
// itself).
bool DataViewInternalsPrivate::isChild(const std::shared_ptr<fw::Control>& control) const {
    if (!control) return false;
    // Up the parent chain; a control inside an embedded container (the cell
    // editor) continues with the control the container is embedded in.
    auto up = [](const std::shared_ptr<fw::Control>& c) -> std::shared_ptr<fw::Control> {
        if (std::shared_ptr<fw::Control> parent = c->Parent()) return parent;
        auto container = std::dynamic_pointer_cast<fw::ContainerControl>(c->Window());
        if (!container) return nullptr;
        std::shared_ptr<fw::Control> around = container->Parent();
        return around ? around : std::static_pointer_cast<fw::Control>(container->EmbeddingControl());
    };
    std::shared_ptr<fw::Control> parent = up(control);
    for (int depth = 0; parent && depth < 4096; ++depth) {
        if (parent.get() == q) return true;
        parent = up(parent);
    }
    return false;
}

// ---------------------------------------------------------------- pop-up and date cells

// Shows the option menu of a pop-up cell (an owner's column) and applies
// the choice; returns once the menu has closed.
void DataViewInternals::iShowPopupMenu(std::int64_t row, OwnerColumn column) {
    const DisplayColumn c = d_->mapColumn(column);
    const DataSource& store = Store();
    if (row < 0 || row >= store.Count() || c.value < 0 || c.value >= store.ColumnCount()) return;
    if (!IsCellType(store.CellType(row, c.value), CellType::PopUp)) return;
    const double z = Zoom();
    const double sx = ScrollPositionX();
    const double sy = ScrollPositionY();
    fw::Rect r = d_->Calculate_RectFromCell(row, c, false, false);
    if (row < d_->iLockedRowCount()) r.Top = Trunc(static_cast<double>(r.Top) + sy / z);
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
    if (column.value < d_->iLockedColumnCount()) x += sx;
    const double y = (static_cast<double>(r.Top) + static_cast<double>(r.Height) / 2) * z - 10 - sy;
    // The menu runs its own event loop: the view stays alive through it, and
    // the rows and columns may have changed meanwhile.
    const std::shared_ptr<fw::Control> keepAlive = shared_from_this();
    const std::int64_t chosen =
        d_->PopupMenuShower()(*this, titles, list->Index, fw::Point(Trunc(x), Trunc(y)), minWidth);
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

// Opens the date picker under the cell (an owner's column) and returns;
// the answer arrives through Handle_DateSelection.
void DataViewInternalsPrivate::iShowDatePicker(std::int64_t row, OwnerColumn column) {
    const DisplayColumn c = mapColumn(column);
    const DataSource& store = Store();
    const GridCell cell{row, c.value};
    const double z = q->Zoom();
    fw::Rect r = Calculate_RectFromCell(row, c, false, false);
    if (row < iLockedRowCount()) r.Top = Trunc(static_cast<double>(r.Top) + q->ScrollPositionY() / z);
    const fw::Rect v = q->TranslateRectToView(r);
    gesture_.LastClickedCell = cell;
    editDrag.dateChooserCell = cell;
    renderer_->SetPopupOpen(true);
    q->InvalidateRowImmediatly(row);
    q->RefreshRectScrollingLayer(v.Left, v.Top, v.Width, v.Height);

    std::shared_ptr<fw::Date> earliest, latest;
    bool flag = false;
    ZarvoRaise(q->prepareDatePicker, row, column.value, earliest, latest, flag);

    std::shared_ptr<fw::Date> start;
    const fw::Variant stored = (row >= 0 && row < store.Count() && c.value >= 0 && c.value < store.ColumnCount())
                                   ? store.CellValue(row, c.value, fw::Variant())
                                   : fw::Variant();
    if (stored.Type() == fw::VarType::Date)
        start = std::make_shared<fw::Date>(stored.AsDate());
    else if (!stored.IsNil())
        start = std::make_shared<fw::Date>(fw::Date::FromTotalSeconds(stored.AsDouble()));
    else
        start = std::make_shared<fw::Date>(fw::Date::Now());

    std::weak_ptr<fw::Control> weak = std::static_pointer_cast<fw::Control>(q->shared_from_this());
    auto callback = [weak](const std::shared_ptr<fw::Control>& parent, const std::shared_ptr<fw::Date>& date) {
        if (auto self = std::dynamic_pointer_cast<DataViewInternals>(weak.lock()))
            self->d_->Handle_DateSelection(parent, date);
    };
    DatePickerShower()(start, callback, std::static_pointer_cast<fw::Control>(q->shared_from_this()),
                       Trunc(static_cast<double>(v.Left + v.Width) - 23 * z),
                       Trunc(static_cast<double>(v.Top) + 0.7 * static_cast<double>(v.Height)), 1, v.Height, earliest,
                       latest, flag);
}

// The date picker's answer: a date stores it in the picker's cell, none
// only closes.
void DataViewInternalsPrivate::Handle_DateSelection(const std::shared_ptr<fw::Control>&,
                                             const std::shared_ptr<fw::Date>& date) {
    if (!iDataSource) return;
    renderer_->SetPopupOpen(false);
    if (!editDrag.dateChooserCell) return;
    if (date) {
        const GridCell cell = *editDrag.dateChooserCell;
        // The row may have gone while the picker was open.
        if (cell.row >= 0 && cell.row < iDataSource->Count() && cell.column >= 0 &&
            cell.column < iDataSource->ColumnCount()) {
            iDataSource->setCellValue(cell.row, cell.column, fw::Variant(*date));
            const OwnerColumn column = q->mapColumnGet(DisplayColumn(cell.column));
            q->iInvalidateCell(cell.row, column);
            ZarvoRaise(q->CellAction, cell.row, column.value);
            ZarvoRaise(q->CellTextChange, cell.row, column.value);
            doRaiseChangeEvent();
        }
        editDrag.dateChooserCell.reset();
        gesture_.LastClickedPopup.reset();
    }
    editDrag.dateChooserCell.reset();
}

double DataViewInternals::iEditDelay() const { return d_->properties_.Settings().mEditDelay; }
bool DataViewInternalsPrivate::AutoExpandCellEditor() const { return mAutoExpandCellEditor; }
void DataViewInternals::setAutoExpandCellEditor(bool on) { d_->mAutoExpandCellEditor = on; }

}  // namespace ZarvoDataView::Internal
