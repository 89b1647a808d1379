// The grid's clipboard text (CellEditing.h): the selection as text, the
// field each cell gives, a pasted value converted for its cell, and the
// pasted text's line ends.

#include "grid/view/CellEditing.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellRules.h"
#include "platform/core/Pair.h"
#include "platform/core/Secret.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"

namespace ZarvoDataView::Internal {

namespace {

constexpr const char* kLineEnd = "\r\n";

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

// ---- line ends and pieces ----

// CR CR, then CR LF, then CR turned into LF.
std::string CellEditing::NormalizePastedLineEnds(std::string_view text) {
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
std::vector<std::string_view> CutAt(std::string_view text, char separator) {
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
std::string CellEditing::ClipboardField(std::int64_t row, DisplayColumn column, bool cellMode) const {
    const DataSource& store = Store();
    const CellType type = host_.EditCellType(row, column);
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
        if (OptionListRef list = host_.EditCellOptionList(row, column)) return list->StringValue();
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
std::string CellEditing::SelectionAsText() const {
    const DataSource& store = Store();
    std::string text;
    if (host_.EditCellSelection()) {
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

// Converts one pasted value for the cell and stores it, first offering
// it to the owner's CellDidEdit (reason 0) as a typed value would be: an
// answer of true keeps the cell as it was. A date cell takes only
// YYYY-MM-DD text; a check box "text:state" (a state other than 0, 1 or 2
// leaves the state); a pop-up the option's text; other cells follow the
// column's value type (numbers without "$" and "%" in the user's locale,
// Booleans from "true", "yes" and "1"). True when the cell was written.
bool CellEditing::PasteValue(std::int64_t row, DisplayColumn column, const std::string& value) {
    const CellType type = host_.EditCellType(row, column);
    const OwnerColumn owner = host_.EditOwnerColumn(column);
    std::int64_t varType = -1;
    if (ListColumnRef record = ColumnRecordAt(Store(), column)) varType = record->VarType;

    fw::Variant converted;
    std::optional<std::int64_t> state;
    const bool asDate = IsDateType(type) ||
                        (type != CellType::CheckBox && type != CellType::PopUp && IsVarType(varType, fw::VarType::Date));
    if (asDate) {
        const std::optional<fw::Date> date = ReadSQLDate(value);
        if (!date) return false;  // not a date: the cell keeps its value
        converted = fw::Variant(*date);
    } else if (type == CellType::CheckBox) {
        const std::vector<std::string_view> pieces = CutAt(value, ':');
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
    if (host_.EditRaiseDidEdit(row, owner, EditEnd::Return, value, converted, endEditing)) return false;
    host_.EditStorePasted(row, column, converted, state);
    return true;
}

}  // namespace ZarvoDataView::Internal
