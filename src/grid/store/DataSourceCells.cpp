// Cell values, types and display text; cell heights and column spans.

#include <algorithm>

#include "grid/store/DataSourceData.h"
#include "grid/store/NumberFormat.h"
#include "platform/core/Errors.h"

namespace ZarvoDataView::Internal {

namespace {

// The result holds at least one part: an empty text gives one empty string, and each separator
// adds a part, so "a\t\tb" split at tabs gives "a", "" and "b".
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            // After a trailing separator, start equals the text's length, and substr then gives an
            // empty last part.
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// The lines of a text with its line endings made line feeds; none for "".
std::vector<std::string> Lines(std::string_view text) {
    // Split would answer one empty line here. setCellValue relies on the empty list to leave the
    // table alone when an empty text is set.
    if (text.empty()) return {};
    std::string normal;
    normal.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            normal += '\n';
            // A carriage return followed by a line feed is one line ending, so the line feed is
            // skipped. "a\r\nb\rc" becomes three lines; without the skip an empty line would
            // appear after "a".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            normal += text[i];
        }
    }
    return Split(normal, '\n');
}

// The plain text of a value; an object has none unless it is an option list.
std::string PlainText(const fw::Variant& value) {
    if (value.IsObject()) {
        // The list answers the text of its current choice; any other object answers an empty text.
        if (auto list = value.AsObject<OptionList>()) return list->StringValue();
        return std::string();
    }
    return value.ToString();
}

}  // namespace

// ---- Values -------------------------------------------------------------------------

fw::Variant DataSource::CellValue(std::int64_t row, std::int64_t column, const fw::Variant& defaultValue) const {
    // Stored values are not consulted while mcount is 0 or more; the caller then gets its default,
    // as for a cell out of range.
    if (d_->mcount >= 0 || !InRowRange(row) || !InColumnRange(column)) return defaultValue;
    const std::uint32_t slot = SlotAt(row);
    EnsureID(slot);
    // The method is const, yet it changes shared state through d_: each successful lookup records
    // its row here, as CellText does too.
    d_->LastQueriedRow = row;
    // Values are found by the column's ID, not its position, so they stay with their column when
    // MoveColumn changes the order.
    const StoredValue value = FindValue(slot, d_->columns_->Columns[static_cast<std::size_t>(column)]->ID);
    return value ? value.ToVariant() : defaultValue;
}

// Non-negative positions address one cell, and cells out of range are ignored. A position of -1
// selects a text fill: both -1 for the table, row -1 for a column, column -1 for a row. The fills
// end in calls of this method with single cells, so the range check and the type update apply to
// them as well.
void DataSource::setCellValue(std::int64_t row, std::int64_t column, const fw::Variant& value) {
    if (row >= 0 && column >= 0) {
        if (!InRowRange(row) || !InColumnRange(column)) return;
        const std::uint32_t slot = SlotAt(row);
        EnsureID(slot);
        ListColumn& record = *d_->columns_->Columns[static_cast<std::size_t>(column)];
        // The column remembers the type of the last value written that was not nil. Clearing a
        // cell keeps the type known so far.
        if (!value.IsNil()) record.VarType = static_cast<std::int64_t>(value.Type());
        StoreValue(slot, record.ID, value);
        return;
    }
    // Text fills of the whole table, a column or a row.
    if (!value.IsString()) return;
    const std::string_view text = value.TextView();
    const std::vector<std::string> lines = Lines(text);
    if (lines.empty()) return;
    // The table gets its size before it is filled, because writes out of range are dropped. The
    // first line alone decides the number of columns: "a\tb\nc\td\te" makes two columns and two
    // rows, and "e" is lost.
    if (row == -1 && column == -1) {
        setColumnCount(static_cast<std::int64_t>(Split(lines.front(), '\t').size()));
        setCount(true, static_cast<std::int64_t>(lines.size()));
        for (std::size_t i = 0; i < lines.size(); ++i) SetTextRow(static_cast<std::int64_t>(i), lines[i]);
    } else if (row == -1) {
        // Each line goes to one row from the top. Lines beyond the last row are dropped, and rows
        // beyond the last line keep their values.
        for (std::size_t j = 0; j < lines.size(); ++j) setCellValue(static_cast<std::int64_t>(j), column, fw::Variant(lines[j]));
    } else if (column == -1) {
        // The whole text is passed on, not its lines, so line breaks stay inside the fields:
        // "a\nb\tc" puts "a\nb" in the first cell and "c" in the second.
        SetTextRow(row, text);
    }
}

// Stores the tab-separated fields of `text` into the cells of one row.
void DataSource::SetTextRow(std::int64_t row, std::string_view text) {
    // A row of -1 would make setCellValue take its column fill for every field, so negative rows
    // stop here.
    if (row < 0) return;
    const std::vector<std::string> fields = Split(text, '\t');
    // Fields beyond the last column are dropped by setCellValue; cells beyond the last field keep
    // their values.
    for (std::size_t j = 0; j < fields.size(); ++j) setCellValue(row, static_cast<std::int64_t>(j), fw::Variant(fields[j]));
}

// The result has one entry per row, in row order. Cells without a value, or a column that does not
// exist, give empty Variants rather than a shorter list.
std::vector<fw::Variant> DataSource::ColumnData(std::int64_t column) const {
    const std::int64_t count = Count();
    std::vector<fw::Variant> values;
    // A negative count would turn into a huge size in the cast, hence the lower limit of 0.
    values.reserve(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    for (std::int64_t i = 0; i < count; ++i) values.push_back(CellValue(i, column, fw::Variant()));
    return values;
}

// The number of rows stays as it is. With three rows, two values fill rows 0 and 1 and row 2 gets
// an empty Variant; of five values the last two are ignored.
void DataSource::setColumnData(std::int64_t column, const std::vector<fw::Variant>& values) {
    const std::int64_t count = Count();
    const std::int64_t given = static_cast<std::int64_t>(values.size());
    for (std::int64_t i = 0; i < given && i < count; ++i) setCellValue(i, column, values[static_cast<std::size_t>(i)]);
    for (std::int64_t j = given; j < count; ++j) setCellValue(j, column, fw::Variant());
}

// ---- Types -------------------------------------------------------------------------

std::int64_t DataSource::CellType(std::int64_t row, std::int64_t column) const {
    if (!InColumnRange(column)) return 0;
    const std::int64_t columnType = d_->columns_->Columns[static_cast<std::size_t>(column)]->Type;
    // The column's type is the fallback. The test for an empty map also saves building a key when
    // no cell has a type of its own.
    if (d_->mcount >= 0 || !InRowRange(row) || d_->cellAttributes_.types.empty()) return columnType;
    auto it = d_->cellAttributes_.types.find(KeyAt(row, column));
    return it != d_->cellAttributes_.types.end() ? it->second : columnType;
}

// A type of 0 removes the cell's own type, and the cell follows its column again. An own type of 0
// therefore cannot override a column's type.
void DataSource::setCellType(std::int64_t row, std::int64_t column, std::int64_t type) {
    if (!InRowRange(row) || !InColumnRange(column)) return;
    const std::uint64_t key = KeyAt(row, column);
    if (type != 0) {
        d_->cellAttributes_.types[key] = type;
    } else {
        d_->cellAttributes_.types.erase(key);
    }
}

// ---- Display text --------------------------------------------------------------------

std::string DataSource::CellText(std::int64_t row, std::int64_t column) const {
    const std::int64_t lastRow = static_cast<std::int64_t>(d_->rows_.size()) - 1;
    if (row < -1 || row > lastRow || column < -1 || column > ColumnCount() - 1) return std::string();
    // Row -1 joins the rows with line feeds and column -1 joins the cells with tabs. With both at
    // -1, each call for a row takes the column branch, so a table of two by two reads
    // "a\tb\nc\td", the layout that setCellValue splits.
    if (row == -1) {
        std::string text;
        const std::int64_t count = Count();
        for (std::int64_t i = 0; i < count; ++i) {
            if (i > 0) text += '\n';
            text += CellText(i, column);
        }
        return text;
    }
    if (column == -1) {
        std::string text;
        for (std::int64_t j = 0; j < ColumnCount(); ++j) {
            if (j > 0) text += '\t';
            text += CellText(row, j);
        }
        return text;
    }
    const ListColumn& record = *d_->columns_->Columns[static_cast<std::size_t>(column)];
    // The column's own type decides here, before any cell type is looked up, so a cell type cannot
    // replace the row number. The number is the position counted from 0.
    if (IsCellType(record.Type, CellType::RowNumber)) return std::to_string(row);
    const std::uint32_t slot = SlotAt(row);
    // The ID must exist before the key is formed, since KeyOf builds the key from the row's ID and
    // the column's ID.
    const std::uint32_t id = EnsureID(slot);
    d_->LastQueriedRow = row;
    const std::uint64_t key = KeyOf(id, record.ID);
    const std::int64_t type = CellType(row, column);
    const StoredValue stored = FindValue(slot, record.ID);
    // This branch comes before the test for a missing value, so an empty cell, or one whose value
    // does not convert to a number, shows the date for 0 seconds and not an empty text.
    if (IsCellType(type, CellType::Date) || IsCellType(type, CellType::DateTime)) {
        double seconds = 0;
        try {
            if (stored) seconds = stored.ToVariant().AsDouble();
        } catch (const fw::RuntimeException&) {
            seconds = 0;
        }
        return ShortDateText(seconds);
    }
    // The cell's own list comes first and shows its own choice. Next comes the column's list, with
    // the stored value as the index. With neither, the value is shown like that of an ordinary
    // cell.
    if (IsCellType(type, CellType::PopUp)) {
        auto own = d_->cellAttributes_.optionLists.find(key);
        if (own != d_->cellAttributes_.optionLists.end() && own->second) return own->second->StringValue();
        if (record.OptionList) {
            // The choice is made in a local list because the column's list is shared by its cells;
            // setting the index there would change what other cells show.
            OptionList choice(record.OptionList->Index, record.OptionList->Options, record.OptionList->Tags);
            if (stored && d_->mcount < 0) {
                try {
                    // The column's index remains when the stored value does not convert to an
                    // integer.
                    choice.Index = stored.ToVariant().AsInt64();
                } catch (const fw::RuntimeException&) {
                }
            }
            return choice.StringValue();
        }
    }
    if (!stored) return std::string();
    if (stored.IsString()) return std::string(stored.TextView());
    const fw::Variant held = stored.ToVariant();
    const fw::Variant* value = &held;
    switch (value->Type()) {
        case fw::VarType::Int32:
        case fw::VarType::Int64:
        case fw::VarType::Single:
        case fw::VarType::Double: {
            std::string format;
            auto own = d_->cellAttributes_.formatStrings.find(key);
            // An own format wins even when it is empty, so a cell can switch off its column's
            // format and show the plain number.
            format = own != d_->cellAttributes_.formatStrings.end() ? own->second : record.FormatString;
            if (format.empty()) return value->ToString();
            return FormatNumber(value->AsDouble(), format);
        }
        default:
            return PlainText(*value);
    }
}

// ---- Cell heights and spans ------------------------------------------------------------

bool DataSource::CellHasHeight(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return false;
    const std::uint64_t key = KeyAt(row, column);
    // A row span counts as a height, since CellHeight derives the height of such a cell from the
    // rows it covers.
    return d_->cellAttributes_.heights.find(key) != d_->cellAttributes_.heights.end() || d_->cellAttributes_.rowSpans.find(key) != d_->cellAttributes_.rowSpans.end();
}

std::int64_t DataSource::CellHeight(std::int64_t row, std::int64_t column) const {
    if (d_->rows_.empty() || !InColumnRange(column)) return RowHeight(row);
    if (!InRowRange(row)) return DefaultRowHeight();
    const std::uint64_t key = KeyAt(row, column);
    // A row span takes precedence over an own height. A span of 3 at row 4 adds the heights of
    // rows 4, 5 and 6: with 20, 20 and 30 the cell is 70 high.
    auto span = d_->cellAttributes_.rowSpans.find(key);
    if (span != d_->cellAttributes_.rowSpans.end()) {
        std::int64_t height = 0;
        for (std::int64_t i = 0; i < span->second; ++i) height += RowHeight(row + i);
        return height;
    }
    auto own = d_->cellAttributes_.heights.find(key);
    return own != d_->cellAttributes_.heights.end() ? own->second : RowHeight(row);
}

// Only a height above the row's is kept. In a row of height 20, setting 30 stores an entry, while
// 20 or less removes it and the cell follows the row again.
void DataSource::setCellHeight(std::int64_t row, std::int64_t column, std::int64_t height) {
    if (!InRowRange(row) || !InColumnRange(column)) return;
    const std::uint64_t key = KeyAt(row, column);
    if (height > RowHeight(row)) {
        d_->cellAttributes_.heights[key] = height;
        // Removing the entry below does not clear this flag, because other cells of the row may
        // still have heights. A set flag means that the row may have such cells, not that it has.
        d_->slots_[SlotAt(row)].flags |= kWithCellHeight;
    } else {
        d_->cellAttributes_.heights.erase(key);
    }
}

std::int64_t DataSource::ColumnSpan(std::int64_t row, std::int64_t column) const {
    if (d_->rows_.empty() || !InRowRange(row) || !InColumnRange(column)) return 1;
    auto it = d_->cellAttributes_.columnSpans.find(KeyAt(row, column));
    return it != d_->cellAttributes_.columnSpans.end() ? it->second : 1;
}

// Spans of 1 or less are not stored but remove the entry, so a missing entry means 1, which is
// what ColumnSpan answers.
void DataSource::setColumnSpan(std::int64_t row, std::int64_t column, std::int64_t span) {
    if (!InRowRange(row) || !InColumnRange(column)) return;
    const std::uint64_t key = KeyAt(row, column);
    if (span > 1) {
        d_->cellAttributes_.columnSpans[key] = span;
    } else {
        d_->cellAttributes_.columnSpans.erase(key);
    }
}

// The pairs hold the row's position first, then the column's. A cell with both an own height and a
// row span appears twice, once from each map.
std::vector<fw::PairRef> DataSource::CellsWithHeights() const {
    std::vector<fw::PairRef> cells;
    cells.reserve(d_->cellAttributes_.heights.size() + d_->cellAttributes_.rowSpans.size());
    auto add = [&](std::uint64_t key) {
        // The low 32 bits of a key are the row's ID, the high 32 bits the column's:
        // 0x0000000200000005 is row ID 5 in column ID 2. Both are turned into current positions.
        cells.push_back(std::make_shared<fw::Pair>(fw::Variant(RowByID(static_cast<std::uint32_t>(key & 0xFFFFFFFFu))),
                                                   fw::Variant(ColumnByID(static_cast<std::int64_t>(key >> 32)))));
    };
    for (const auto& entry : d_->cellAttributes_.heights) add(entry.first);
    for (const auto& entry : d_->cellAttributes_.rowSpans) add(entry.first);
    return cells;
}

std::vector<fw::PairRef> DataSource::CellsWithColumnSpan() const {
    std::vector<fw::PairRef> cells;
    cells.reserve(d_->cellAttributes_.columnSpans.size());
    // Keys are taken apart as in CellsWithHeights. Each cell appears once, since one map is read.
    for (const auto& entry : d_->cellAttributes_.columnSpans) {
        cells.push_back(std::make_shared<fw::Pair>(
            fw::Variant(RowByID(static_cast<std::uint32_t>(entry.first & 0xFFFFFFFFu))),
            fw::Variant(ColumnByID(static_cast<std::int64_t>(entry.first >> 32)))));
    }
    return cells;
}

}  // namespace ZarvoDataView::Internal
