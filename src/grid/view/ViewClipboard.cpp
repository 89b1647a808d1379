// The grid view: the selection as text, copy, cut and paste.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <QLocale>
#include <QString>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridSelection.h"
#include "platform/core/Errors.h"
#include "platform/core/Pair.h"
#include "platform/core/Secret.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Clipboard.h"
#include "support/CellEdit.h"

namespace ZarvoDataView::Internal {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr std::size_t kPasteMaxLines = 100000;
constexpr std::size_t kPasteMaxValues = 1000;

bool IsDateType(CellType type) { return type == CellType::Date || type == CellType::DateTime; }

// Whether a column's value type code is the framework's `type`.
bool IsVarType(std::int64_t code, fw::VarType type) { return code == static_cast<std::int64_t>(type); }

// A stored date value as a date: a Date itself, a number (or numeric text)
// as total seconds.
fw::Date DateOfStoredValue(const fw::Variant& value) {
    if (value.Type() == fw::VarType::Date) return value.AsDate();
    if (value.IsObject()) return fw::Date();
    if (value.IsString()) {
        if (std::optional<fw::Date> parsed = fw::Date::Parse(value.TextView())) return *parsed;
    }
    return fw::Date::FromTotalSeconds(value.AsDouble());
}

// A number as the user writes it: "$" and "%" dropped, the locale's decimal
// and grouping marks; 0 when the rest is not a number.
double ReadUserNumber(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (c != '$' && c != '%') kept.push_back(c);
    bool ok = false;
    const double number = QLocale().toDouble(fw::ToQString(kept).trimmed(), &ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

bool ReadUserBoolean(std::string_view text) {
    return fw::EqualsCI(text, "true") || fw::EqualsCI(text, "yes") || text == "1";
}

// Only the SQL form (YYYY-MM-DD, optionally followed by a time) makes a date.
std::optional<fw::Date> ReadSQLDate(std::string_view text) {
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    return fw::Date::Parse(text);
}

}  // namespace

// ---- cutting and line ends ----

// CR CR, then CR LF, then CR turned into LF.
std::string DataViewInternalsPrivate::NormalizePastedLineEnds(std::string_view text) {
    // Three passes, each from the left without overlap: CR CR, CR LF, CR.
    std::string a;
    a.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\r') {
            a.push_back('\n');
            ++i;
        } else {
            a.push_back(text[i]);
        }
    }
    std::string b;
    b.reserve(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == '\r' && i + 1 < a.size() && a[i + 1] == '\n') {
            b.push_back('\n');
            ++i;
        } else {
            b.push_back(a[i] == '\r' ? '\n' : a[i]);
        }
    }
    fw::WipeSecret(a);
    return b;
}

// The pieces between separators; an empty text gives none.
std::vector<std::string_view> DataViewInternalsPrivate::CutAt(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    if (text.empty()) return pieces;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(from));
            return pieces;
        }
        pieces.push_back(text.substr(from, at - from));
        from = at + 1;
    }
}

// ---- selection as text ----

// The field one cell gives (display column).
std::string DataViewInternalsPrivate::ClipboardField(std::int64_t row, DisplayColumn column, bool cellMode) {
    const DataSource& store = q->Store();
    const CellType type = EffectiveCellType(row, column);
    if (type == CellType::Password) return std::string();
    if (IsDateType(type)) {
        const fw::Variant value = store.CellValue(row, column.value);
        // A cell without a date (a new row's cells hold the empty text)
        // copies as the current date in cell selection.
        const bool none = value.IsNil() || (value.IsString() && value.TextView().empty());
        if (cellMode) return (none ? fw::Date::Now() : DateOfStoredValue(value)).SQLDate();
        const double seconds = value.IsObject() ? 0.0 : value.AsDouble();
        return fw::Date::FromTotalSeconds(seconds).SQLDate();
    }
    if (type == CellType::CheckBox)
        return store.CellText(row, column.value) + ":" + std::to_string(store.CellState(row, column.value));
    if (cellMode) return store.CellText(row, column.value);
    if (type == CellType::PopUp) {
        if (OptionListRef list = q->iCellOptionList(row, q->mapColumnGet(column))) return list->StringValue();
        return store.CellText(row, column.value);
    }
    const fw::Variant value = store.CellValue(row, column.value);
    if (value.IsNil() || value.IsObject()) return store.CellText(row, column.value);
    return value.ToString();
}

// The clipboard text: one line per row, lines joined by CR LF with no
// line end after the last, fields joined by tabs, no heading, no quoting.
// Columns are display positions, left to right. Row selection: every
// selected row (not its unselected children), each column's field. Cell
// selection: the box around the selected cells, an empty field for a
// cell of the box that is not selected. Fields: a date as YYYY-MM-DD, a
// check box as its text, ":" and its state, a pop-up as the chosen
// option's text (cell selection: the shown text), another cell as its
// shown text (row selection: its stored value when it has one). A
// password cell always gives an empty field. Changes nothing.
std::string DataViewInternalsPrivate::SelectionAsText() {
    const DataSource& store = Store();
    std::string text;
    if (selection_->CellMode()) {
        const std::vector<fw::PairRef> cells = store.SelectedCells();
        if (cells.empty()) return text;
        std::int64_t top = std::numeric_limits<std::int64_t>::max();
        std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
        std::int64_t left = top;
        std::int64_t right = bottom;
        for (const fw::PairRef& cell : cells) {
            const std::int64_t r = cell->Left.AsInt64();
            const std::int64_t c = cell->Right.AsInt64();
            top = std::min(top, r);
            bottom = std::max(bottom, r);
            left = std::min(left, c);
            right = std::max(right, c);
        }
        for (std::int64_t r = top; r <= bottom; ++r) {
            if (r > top) text += kLineEnd;
            for (std::int64_t c = left; c <= right; ++c) {
                if (c > left) text.push_back('\t');
                if (store.Selected(r, c)) text += ClipboardField(r, DisplayColumn(c), true);
            }
        }
        return text;
    }
    const std::vector<std::int64_t> rows = store.SelectedRows(false);  // ascending
    const std::int64_t columns = store.ColumnCount();
    // The text of many rows is made in one buffer of about its final size,
    // estimated from the first rows, instead of growing it step by step.
    const std::size_t sampled = std::min<std::size_t>(rows.size(), 1024);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::int64_t r = rows[i];
        if (i == sampled) {
            const std::size_t perRow = text.size() / sampled + 1;
            text.reserve(perRow * rows.size() + perRow * rows.size() / 8);
        }
        if (i > 0) text += kLineEnd;
        for (std::int64_t c = 0; c < columns; ++c) {
            if (c > 0) text.push_back('\t');
            text += ClipboardField(r, DisplayColumn(c), false);
        }
    }
    return text;
}

// ---- copy and cut ----

// Puts SelectionAsText on the clipboard, also when it is empty.
void DataViewInternals::iCopy() { fw::Clipboard::setText(d_->SelectionAsText()); }

// Puts SelectionAsText on the clipboard and takes away what it put there:
// in cell selection the selected cells are emptied (password cells, which
// are not copied, keep their value) and rows of which every cell is
// selected are removed; in row selection the selected rows are removed.
// A folder is removed only when all its descendants went to the
// clipboard with it. Rows go through iRemoveRow, the focused, edited and
// last clicked cells follow their rows, and Change is raised once when
// rows went. An empty text changes nothing, the clipboard included.
void DataViewInternals::iCut() {
    const std::string text = d_->SelectionAsText();
    if (text.empty()) return;
    fw::Clipboard::setText(text);

    DataSource& store = MutableStore();
    const std::int64_t columns = store.ColumnCount();
    // The rows whose every cell went to the clipboard.
    std::unordered_set<std::int64_t> whole;
    if (d_->selection_->CellMode()) {
        std::map<std::int64_t, std::int64_t> selectedPerRow;
        for (const fw::PairRef& cell : store.SelectedCells()) {
            const std::int64_t r = cell->Left.AsInt64();
            const std::int64_t c = cell->Right.AsInt64();
            if (r < 0 || r > store.Count() - 1 || c < 0 || c > columns - 1) continue;
            ++selectedPerRow[r];
            // A password cell is not on the clipboard: it keeps its value.
            if (d_->EffectiveCellType(r, DisplayColumn(c)) == CellType::Password) continue;
            store.setCellValue(r, c, fw::Variant(std::string()));
        }
        for (const auto& [r, count] : selectedPerRow)
            if (count == columns) whole.insert(r);
    } else {
        for (std::int64_t r : store.SelectedRows(false)) whole.insert(r);
    }

    // A row goes only with everything that goes with it: in a hierarchical
    // store its descendants (which stand right after it) must all be on the
    // clipboard too.
    std::vector<std::int64_t> doomed;
    for (std::int64_t r : whole) {
        bool complete = true;
        if (store.iHierarchical) {
            const std::int64_t descendants = store.DeepChildCount(r);
            for (std::int64_t k = 1; k <= descendants && complete; ++k) complete = whole.count(r + k) > 0;
        }
        if (complete) doomed.push_back(r);
    }
    std::sort(doomed.begin(), doomed.end());

    if (!doomed.empty()) {
        // The cells the view keeps by row index follow their rows by ID.
        auto idOf = [&](const OptionalCell& cell) -> std::uint32_t {
            return cell && cell->row >= 0 && cell->row < store.Count()
                       ? static_cast<std::uint32_t>(store.RowID(cell->row))
                       : 0;
        };
        const OptionalCell focused = FocusedCell();
        const OptionalCell edited = d_->editingCell();
        const std::uint32_t focusedID = idOf(focused);
        const std::uint32_t editedID = idOf(edited);
        const std::uint32_t clickedID = idOf(d_->gesture_.LastClickedCell);

        // From the last row up, so the rows still to go keep their indices;
        // a row already gone with its folder is not removed twice.
        for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
            if (*it < store.Count()) iRemoveRow(*it);
        }

        auto follow = [&](const OptionalCell& cell, std::uint32_t id) -> OptionalCell {
            if (!cell || id == 0) return cell;
            const std::int64_t row = store.RowByID(id);
            if (row < 0) return std::nullopt;
            return GridCell{row, cell->column};
        };
        if (focused && focusedID != 0) {
            const OptionalCell moved = follow(focused, focusedID);
            if (moved != FocusedCell()) setFocusedCell(moved);
        }
        if (edited && editedID != 0) {
            const OptionalCell moved = follow(edited, editedID);
            if (moved != edited) d_->seteditingCell(moved);
        }
        if (d_->gesture_.LastClickedCell && clickedID != 0) d_->gesture_.LastClickedCell = follow(d_->gesture_.LastClickedCell, clickedID);
        d_->doRaiseChangeEvent();
    }
    InvalidateAllCells();
}

// ---- paste ----

// Converts one pasted value for the cell and stores it, first offering
// it to the owner's CellDidEdit (reason 0) as a typed value would be: an
// answer of true keeps the cell as it was. A date cell takes only
// YYYY-MM-DD text; a check box "text:state" (a state other than 0, 1 or 2
// leaves the state); a pop-up the option's text; other cells follow the
// column's value type (numbers without "$" and "%" in the user's locale,
// Booleans from "true", "yes" and "1"). True when the cell was written.
bool DataViewInternalsPrivate::PasteValue(std::int64_t row, DisplayColumn column, const std::string& value) {
    const CellType type = EffectiveCellType(row, column);
    const OwnerColumn owner = q->mapColumnGet(column);
    std::int64_t varType = -1;
    if (ListColumnRef record = ColumnRecordAt(column)) varType = record->VarType;

    fw::Variant converted;
    std::optional<std::int64_t> state;
    const bool asDate = IsDateType(type) ||
                        (type != CellType::CheckBox && type != CellType::PopUp && IsVarType(varType, fw::VarType::Date));
    if (asDate) {
        const std::optional<fw::Date> date = ReadSQLDate(value);
        if (!date) return false;  // not a date: the cell keeps its value
        converted = fw::Variant(*date);
    } else if (type == CellType::CheckBox) {
        const std::vector<std::string_view> pieces = DataViewInternalsPrivate::CutAt(value, ':');
        converted = fw::Variant(pieces.empty() ? std::string() : std::string(pieces[0]));
        if (pieces.size() == 2) {
            const double read = fw::Val(pieces[1]);
            const double whole = std::isfinite(read) ? std::trunc(read) : -1.0;
            if (whole >= 0 && whole <= 2) state = static_cast<std::int64_t>(whole);
        }
    } else if (type == CellType::PopUp) {
        converted = fw::Variant(value);
    } else if (varType >= static_cast<std::int64_t>(fw::VarType::Int32) &&
               varType <= static_cast<std::int64_t>(fw::VarType::Currency)) {
        converted = fw::Variant(ReadUserNumber(value));
    } else if (IsVarType(varType, fw::VarType::Boolean)) {
        converted = fw::Variant(ReadUserBoolean(value));
    } else {
        converted = fw::Variant(value);
    }

    // The owner checks a pasted value as it checks a typed one.
    bool endEditing = true;
    if (ZarvoRaise(q->CellDidEdit, false, row, owner.value, std::int64_t{0}, value, converted, endEditing))
        return false;
    q->setiCell(row, owner, true, converted);
    if (state) q->setiCellState(row, owner, true, *state);
    return true;
}

// Writes the clipboard text into the grid: line i to row start + i,
// value j of a line to display column start + j. One selected cell, one
// selected row or none (rows: after the last) starts a growing paste,
// which writes every target and adds rows as needed; several selected
// cells or rows start a clipped paste, which writes only selected targets
// and adds none. Each value is converted for its cell (PasteValue);
// CellTextChange follows every written cell; the written cells (rows)
// are the selection afterwards. Line ends CR CR, CR LF, CR and LF all end
// a line. Text of more than kPasteMaxLines lines, with a line of more
// than kPasteMaxValues values, or with a value of more than
// kCellPasteMaxBytes bytes, is refused whole with a notice.
void DataViewInternals::iPaste() {
    std::string clip = fw::Clipboard::TextAvailable() ? fw::Clipboard::Text() : std::string();
    std::string text = d_->NormalizePastedLineEnds(clip);
    fw::WipeSecret(clip);
    // The working copies may hold a password pasted into a password cell.
    struct Wipe {
        std::string& s;
        ~Wipe() { fw::WipeSecret(s); }
    } wipeText{text};

    const std::vector<std::string_view> lines = d_->CutAt(text, '\n');
    if (lines.size() > kPasteMaxLines) {
        fw::ReportNotice("The clipboard text was not pasted: it has more than 100,000 lines.");
        return;
    }
    for (std::string_view line : lines) {
        std::size_t values = 1;
        std::size_t longest = 0;
        std::size_t from = 0;
        for (std::size_t at = line.find('\t'); at != std::string_view::npos; at = line.find('\t', from)) {
            longest = std::max(longest, at - from);
            from = at + 1;
            ++values;
        }
        longest = std::max(longest, line.size() - from);
        if (values > kPasteMaxValues) {
            fw::ReportNotice("The clipboard text was not pasted: a line has more than 1,000 values.");
            return;
        }
        if (!PastedTextFitsCell(longest)) return;
    }
    if (lines.empty()) return;

    const DataSource& store = Store();
    std::int64_t startRow = 0;
    std::int64_t startColumn = 0;
    bool growing = false;
    if (d_->selection_->CellMode()) {
        const std::vector<GridCell> cells = iSelectedCells();
        if (cells.size() == 1) {
            startRow = cells.front().row;
            startColumn = cells.front().column;
            growing = true;
        } else {
            startRow = store.Count() - 1;
            startColumn = store.ColumnCount() - 1;
            for (const GridCell& cell : cells) {
                startRow = std::min(startRow, cell.row);
                startColumn = std::min(startColumn, cell.column);
            }
        }
    } else {
        const std::vector<std::int64_t> rows = store.SelectedRows(false);
        if (rows.empty()) {
            startRow = store.Count();
            growing = true;
        } else {
            startRow = rows.front();
            growing = rows.size() == 1;
        }
    }

    std::vector<GridCell> pasted;
    std::string value;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::int64_t r = startRow + static_cast<std::int64_t>(i);
        if (r > store.Count() - 1) {
            if (!growing) continue;
            iAddRow();
        }
        const std::vector<std::string_view> values = d_->CutAt(lines[i], '\t');
        for (std::size_t j = 0; j < values.size(); ++j) {
            const std::int64_t c = startColumn + static_cast<std::int64_t>(j);
            if (c < 0 || c > store.ColumnCount() - 1) continue;
            if (r < 0 || r > store.Count() - 1) continue;
            if (!growing && !(d_->selection_->CellMode() ? store.Selected(r, c) : store.Selected(r))) continue;
            value.assign(values[j]);
            if (!d_->PasteValue(r, DisplayColumn(c), value)) continue;
            pasted.push_back(GridCell{r, c});
            ZarvoRaise(CellTextChange, r, mapColumnGet(DisplayColumn(c)).value);
            iInvalidateRow(r);
        }
        iInvalidateRow(r);
    }
    fw::WipeSecret(value);

    if (pasted.empty()) return;
    iClearSelections();
    for (const GridCell& cell : pasted) {
        if (d_->selection_->CellMode())
            setiSelected(cell.row, mapColumnGet(DisplayColumn(cell.column)), true);
        else
            setiSelected(cell.row, true);
    }
}

}  // namespace ZarvoDataView::Internal
