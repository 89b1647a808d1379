// The keyboard over the grid: the owner's KeyDown first, then the date
// picker while it is up, Escape, the keys typed in the cell editor, the
// action keys on the focused cell (Return, line feed, Enter, Space), Tab and
// the navigation keys (arrows, Home, End).
#include "grid/view/InputController.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "platform/widgets/Keyboard.h"
#include "support/DatePicker.h"

namespace ZarvoDataView::Internal {

namespace {

bool IsEditableTextType(CellType type) { return type == CellType::TextField || type == CellType::Password; }

}  // namespace

bool InputController::ViewKeyDown(const std::string& key) {
    if (host_.InputRaiseKeyDown(key)) return true;

    // While the date picker is up every key is the picker's.
    if (host_.InputDateChoiceState() == InputDateChoice::PickerUp) {
        if (std::shared_ptr<ZarvoDatePicker> picker = ZarvoDatePicker::CurrentPicker()) picker->HandleKeyDown(key);
        return true;
    }

    const bool command = fw::Keyboard::AsyncCommandKey();
    const bool shift = fw::Keyboard::AsyncShiftKey();
    const char code = key.empty() ? '\0' : key.front();

    if (code == fw::KeyCode::Escape && host_.InputCancelRowPickup()) return true;
    // Escape in a control inside the view (the cell editor, a cell's
    // container) gives the view the focus back; on the view itself it is
    // left to the window (its cancel button).
    if (code == fw::KeyCode::Escape) {
        const InputFocus focus = host_.InputFocusState();
        if (focus.inChild && !focus.onView) {
            host_.InputTakeFocusBack();
            return true;
        }
    }

    // Keys typed in the cell editor are the owner's to see; the editor
    // itself handles them.
    if (host_.InputEditorKey(key)) return true;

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
        case fw::KeyCode::PageUp:
        case fw::KeyCode::PageDown:
            return KeyNavigate(code, command, shift);
        default:
            return false;
    }
}

bool InputController::KeyAction() {
    if (const InputFocus focus = host_.InputFocusState(); focus.inChild && !focus.onView) return false;
    if (host_.InputDateChoiceState() != InputDateChoice::Closed) {
        host_.InputCloseDateChoice();
        return true;
    }
    const DataSource& store = Store();
    if (store.SelectionCount() > 1) return false;
    const OptionalCell focused = host_.InputFocusedCell();
    if (!focused) return false;

    const std::int64_t row = focused->row;
    const DisplayColumn column(focused->column);
    const auto type = static_cast<CellType>(store.CellType(row, column.value));
    if (IsEditableTextType(type)) {
        host_.InputSetEditingCell(*focused);
    } else if (type == CellType::CheckBox) {
        ToggleCheckFromKey(row, column);
    } else if (type == CellType::PopUp) {
        host_.InputShowChoice(row, column, InputChoice::PopupMenu);
    } else if (type == CellType::Date) {
        host_.InputShowChoice(row, column, InputChoice::DatePicker);
    }
    // A cell with a container hands it the keyboard.
    if (host_.InputCellHasContainer(row, column)) host_.InputActivateCell(row, column);
    return true;
}

void InputController::ToggleCheckFromKey(std::int64_t row, DisplayColumn column) {
    const DataSource& store = Store();
    if (store.CellCheckEnabled(row, column.value)) {
        const std::int64_t state = store.CellState(row, column.value);
        host_.InputSetCellState(row, column, true, state == 1 ? 0 : 1);
    }
    host_.InputInvalidateRow(row);
    host_.InputRaiseCellAction(row, column);
}

bool InputController::KeyTab(bool backwards) {
    host_.InputClearSelections();
    if (host_.InputDateChoiceState() != InputDateChoice::Closed) host_.InputCloseDateChoice();
    OptionalCell start = host_.InputFocusedCell();
    if (!start) {
        host_.InputSetFocusedCell(GridCell{0, 0});
        start = host_.InputFocusedCell();
        if (!start) return false;
    }
    const GridCell target = host_.InputNextCell(*start, backwards ? -1 : 1, 0, true);
    host_.InputScrollCellIntoView(target.row, DisplayColumn(target.column));
    host_.InputSetFocusedCell(target);
    host_.InputSetEditingCell(std::nullopt);

    const OptionalCell now = host_.InputFocusedCell();
    if (!now) return true;
    // The cell's container, if any, takes the keyboard and the other
    // containers leave the view; then a text cell opens its editor, which
    // takes the keyboard from the grid.
    host_.InputActivateCell(now->row, DisplayColumn(now->column));
    if (IsEditableTextType(static_cast<CellType>(Store().CellType(now->row, now->column))))
        host_.InputSetEditingCell(*now);
    host_.InputSelect(*now);
    host_.InputInvalidateRowNow(now->row);
    return true;
}

bool InputController::KeyNavigate(char code, bool command, bool shift) {
    host_.InputParkContainers();
    DataSource& store = Store();

    const OptionalCell focused = host_.InputFocusedCell();
    if (!focused) {
        store.setSelected(0, true);
        host_.InputSetFocusedCell(GridCell{0, 0});
        host_.InputScrollCellIntoView(0, DisplayColumn(0));
        host_.InputInvalidateRow(0);
        return true;
    }
    const GridCell start = *focused;

    const InputSelection selection = host_.InputSelectionSettings();
    OptionalCell& anchor = ShiftKeyDownCell;
    if (selection.type != SelectionType::Single && shift && !anchor && store.SelectionCount() == 1)
        anchor = start;
    else if (!shift)
        anchor.reset();

    GridCell target = start;
    switch (code) {
        case fw::KeyCode::Left:
            target = command ? GridCell{start.row, 0} : host_.InputNextCell(start, -1, 0, false);
            break;
        case fw::KeyCode::Right:
            target = command ? GridCell{start.row, store.ColumnCount() - 1} : host_.InputNextCell(start, 1, 0, false);
            break;
        case fw::KeyCode::Up:
            target = command ? GridCell{0, start.column} : host_.InputNextCell(start, 0, -1, false);
            break;
        case fw::KeyCode::Down:
            target = command ? GridCell{store.Count() - 1, start.column} : host_.InputNextCell(start, 0, 1, false);
            break;
        case fw::KeyCode::Home:
            target = GridCell{0, start.column};
            break;
        case fw::KeyCode::End:
            target = GridCell{store.Count() - 1, start.column};
            break;
        case fw::KeyCode::PageUp:
        case fw::KeyCode::PageDown: {
            // A page of rows, each step as Up or Down takes it.
            const std::int64_t step = code == fw::KeyCode::PageDown ? 1 : -1;
            for (std::int64_t i = host_.InputPageRows(); i > 0; --i) {
                const GridCell next = host_.InputNextCell(target, 0, step, false);
                if (next.row == target.row) break;
                target = next;
            }
            break;
        }
        default:
            return false;
    }

    host_.InputClearSelections();
    const bool range = SelectsRanges(selection.type) && anchor.has_value();
    const GridCell from = range ? *anchor : target;
    const std::int64_t top = std::min(from.row, target.row);
    const std::int64_t bottom = std::max(from.row, target.row);
    if (selection.cells) {
        const std::int64_t left = std::min(from.column, target.column);
        const std::int64_t right = std::max(from.column, target.column);
        for (std::int64_t r = top; r <= bottom; ++r)
            for (std::int64_t c = left; c <= right; ++c) store.setSelected(r, c, true);
    } else {
        for (std::int64_t r = top; r <= bottom; ++r) store.setSelected(r, true);
    }
    host_.InputSelectionChanged(top, bottom);

    host_.InputSetFocusedCell(target);
    host_.InputScrollCellIntoView(target.row, DisplayColumn(target.column));
    return true;
}

}  // namespace ZarvoDataView::Internal
