// The keyboard over the grid: the owner's KeyDown first, then the date
// picker while it is up, Escape, the keys typed in the cell editor, the
// action keys on the focused cell (Return, line feed, Enter, Space), Tab and
// the navigation keys (arrows, Home, End). Page Up and Page Down are the
// canvas's own and never arrive here.
//
// Shift and Command (Ctrl) are read from the modifier state of the latest
// input event (fw::Keyboard's asynchronous state), not from a query of the
// display server.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "grid/view/DataViewInternals.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/Window.h"
#include "support/CellEdit.h"
#include "support/DatePicker.h"

namespace ZarvoDataView::Internal {

namespace {

bool IsEditableTextType(CellType type) { return type == CellType::TextField || type == CellType::Password; }

}  // namespace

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

bool DataViewInternals::ViewKeyDown(const std::string& key) {
    if (ZarvoRaise(KeyDown, false, key)) return true;

    // While the date picker is up every key is the picker's.
    if (inPopup && dateChooserCell) {
        if (std::shared_ptr<ZarvoDatePicker> picker = ZarvoDatePicker::CurrentPicker()) picker->HandleKeyDown(key);
        return true;
    }

    const bool command = fw::Keyboard::AsyncCommandKey();
    const bool shift = fw::Keyboard::AsyncShiftKey();
    const char code = key.empty() ? '\0' : key.front();

    if (code == fw::KeyCode::Escape && !DraggingRows.empty()) {
        MutableStore().CancelRowPickup(false);
        DraggingRows.clear();
        DraggingRowsImage = nullptr;
        reset_rowtops(0);
        InvalidateAllCells();
        return true;
    }
    if (code == fw::KeyCode::Escape && FocusIsChild()) {
        AdjustContainers(-1, -1, false, false);
        SetFocus();
        return true;
    }

    // Keys typed in the cell editor are the owner's to see; the editor
    // itself handles them.
    if (Edit) {
        const std::shared_ptr<fw::Window> window = TrueWindow();
        const std::shared_ptr<fw::Control> focus = window ? window->Focus() : nullptr;
        const std::shared_ptr<fw::TextEdit> editor = Edit->Editor();
        if (focus && editor && focus == editor->AsControl()) {
            const GridCell cell = meditingCell.value_or(GridCell{-1, -1});
            ZarvoRaise(CellKeyDown, false, cell.row, mapColumnGet(DisplayColumn(cell.column)).value, key, editor);
            return true;
        }
    }

    switch (code) {
        case fw::KeyCode::Return:
        case '\n':
        case fw::KeyCode::Enter:
        case ' ':
            return KeyAction();
        case fw::KeyCode::Tab:
            return KeyTab(shift);
        case fw::KeyCode::Left:
        case fw::KeyCode::Right:
        case fw::KeyCode::Up:
        case fw::KeyCode::Down:
        case fw::KeyCode::Home:
        case fw::KeyCode::End:
            return KeyNavigate(code, command, shift);
        default:
            return false;
    }
}

bool DataViewInternals::KeyAction() {
    if (FocusIsChild()) {
        const std::shared_ptr<fw::Window> window = TrueWindow();
        const std::shared_ptr<fw::Control> focus = window ? window->Focus() : nullptr;
        if (focus.get() != this) return false;
    }
    if (dateChooserCell) {
        ZarvoDatePicker::Cancel();
        dateChooserCell.reset();
        inPopup = false;
        return true;
    }
    const DataSource& store = Store();
    if (store.SelectionCount() > 1) return false;
    const OptionalCell focused = FocusedCell();
    if (!focused) return false;

    const std::int64_t row = focused->row;
    const DisplayColumn column(focused->column);
    const auto type = static_cast<CellType>(store.CellType(row, column.value));
    if (IsEditableTextType(type)) {
        seteditingCell(*focused);
    } else if (type == CellType::CheckBox) {
        ToggleCheckFromKey(row, column);
    } else if (type == CellType::PopUp) {
        iShowPopupMenu(row, mapColumnGet(column));
    } else if (type == CellType::Date) {
        iShowDatePicker(row, mapColumnGet(column));
    }
    // A cell with a container hands it the keyboard.
    if (iCellContainer(row, mapColumnGet(column))) iActivateCell(row, mapColumnGet(column), true);
    return true;
}

void DataViewInternals::ToggleCheckFromKey(std::int64_t row, DisplayColumn column) {
    const DataSource& store = Store();
    if (store.CellCheckEnabled(row, column.value)) {
        const std::int64_t state = store.CellState(row, column.value);
        SetCellStateAt(row, column, true, state == 1 ? 0 : 1);
    }
    iInvalidateRow(row);
    ZarvoRaise(CellAction, row, mapColumnGet(column).value);
}

bool DataViewInternals::KeyTab(bool backwards) {
    iClearSelections();
    if (dateChooserCell) {
        ZarvoDatePicker::Cancel();
        dateChooserCell.reset();
        inPopup = false;
    }
    OptionalCell start = FocusedCell();
    if (!start) {
        setFocusedCell(GridCell{0, 0});
        start = FocusedCell();
        if (!start) return false;
    }
    const GridCell target = find_nextValidCell(*start, backwards ? -1 : 1, 0, true);
    iScrollCellIntoView(target.row, mapColumnGet(DisplayColumn(target.column)), -1);
    setFocusedCell(target);
    seteditingCell(std::nullopt);

    const OptionalCell now = FocusedCell();
    if (!now) return true;
    // The cell's container, if any, takes the keyboard and the other
    // containers leave the view; then a text cell opens its editor, which
    // takes the keyboard from the grid.
    iActivateCell(now->row, mapColumnGet(DisplayColumn(now->column)), true);
    if (IsEditableTextType(static_cast<CellType>(Store().CellType(now->row, now->column)))) seteditingCell(*now);
    if (mCellSelectionMode)
        setiSelected(now->row, mapColumnGet(DisplayColumn(now->column)), true);
    else
        setiSelected(now->row, true);
    InvalidateRowImmediatly(now->row);
    return true;
}

bool DataViewInternals::KeyNavigate(char code, bool command, bool shift) {
    AdjustContainers(-1000, -1000, false, false);
    DataSource& store = MutableStore();

    const OptionalCell focused = FocusedCell();
    if (!focused) {
        store.setSelected(0, true);
        setFocusedCell(GridCell{0, 0});
        iScrollCellIntoView(0, mapColumnGet(DisplayColumn(0)), -1);
        iInvalidateRow(0);
        return true;
    }
    const GridCell start = *focused;

    if (mSelectionType != 0 && shift && !ShiftKeyDownCell && store.SelectionCount() == 1)
        ShiftKeyDownCell = start;
    else if (!shift)
        ShiftKeyDownCell.reset();

    GridCell target = start;
    switch (code) {
        case fw::KeyCode::Left:
            target = command ? GridCell{start.row, 0} : find_nextValidCell(start, -1, 0, false);
            break;
        case fw::KeyCode::Right:
            target = command ? GridCell{start.row, iColumnCount() - 1} : find_nextValidCell(start, 1, 0, false);
            break;
        case fw::KeyCode::Up:
            target = command ? GridCell{0, start.column} : find_nextValidCell(start, 0, -1, false);
            break;
        case fw::KeyCode::Down:
            target = command ? GridCell{iListCount() - 1, start.column} : find_nextValidCell(start, 0, 1, false);
            break;
        case fw::KeyCode::Home:
            target = GridCell{0, start.column};
            break;
        case fw::KeyCode::End:
            target = GridCell{iListCount() - 1, start.column};
            break;
        default:
            return false;
    }

    iClearSelections();
    const bool range = mSelectionType > 0 && ShiftKeyDownCell.has_value();
    const GridCell from = range ? *ShiftKeyDownCell : target;
    const std::int64_t top = std::min(from.row, target.row);
    const std::int64_t bottom = std::max(from.row, target.row);
    if (mCellSelectionMode) {
        const std::int64_t left = std::min(from.column, target.column);
        const std::int64_t right = std::max(from.column, target.column);
        for (std::int64_t r = top; r <= bottom; ++r)
            for (std::int64_t c = left; c <= right; ++c) store.setSelected(r, c, true);
    } else {
        for (std::int64_t r = top; r <= bottom; ++r) store.setSelected(r, true);
    }
    Clear_CachedRowsBetween(top, bottom);
    doRaiseChangeEvent();
    Invalidate();

    setFocusedCell(target);
    iScrollCellIntoView(target.row, mapColumnGet(DisplayColumn(target.column)), -1);
    return true;
}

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

}  // namespace ZarvoDataView::Internal
