// The grid view: copy, cut and paste (the clipboard's text is the cell
// editing's, CellEditingClipboard.cpp).

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/CellEditing.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridSelection.h"
#include "platform/core/Errors.h"
#include "platform/core/Pair.h"
#include "platform/core/Secret.h"
#include "platform/widgets/Clipboard.h"
#include "support/CellEdit.h"

namespace ZarvoDataView::Internal {

namespace {

constexpr std::size_t kPasteMaxLines = 100000;
constexpr std::size_t kPasteMaxValues = 1000;

}  // namespace

// ---- copy and cut ----

// Puts SelectionAsText on the clipboard, also when it is empty.
void DataViewInternals::iCopy() { fw::Clipboard::setText(d_->editing_->SelectionAsText()); }

// Puts SelectionAsText on the clipboard and takes away what it put there:
// in cell selection the selected cells are emptied (password cells, which
// are not copied, keep their value) and rows of which every cell is
// selected are removed; in row selection the selected rows are removed.
// A folder is removed only when all its descendants went to the
// clipboard with it. Rows go through iRemoveRow, the focused, edited and
// last clicked cells follow their rows, and Change is raised once when
// rows went. An empty text changes nothing, the clipboard included.
void DataViewInternals::iCut() {
    const std::string text = d_->editing_->SelectionAsText();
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
            if (d_->cellAttributes_->EffectiveCellType(r, DisplayColumn(c)) == CellType::Password) continue;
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
        const OptionalCell edited = d_->editing_->EditedCell();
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
            if (moved != edited) d_->editing_->Edit(moved);
        }
        if (d_->gesture_.LastClickedCell && clickedID != 0) d_->gesture_.LastClickedCell = follow(d_->gesture_.LastClickedCell, clickedID);
        d_->doRaiseChangeEvent();
    }
    InvalidateAllCells();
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
    std::string text = CellEditing::NormalizePastedLineEnds(clip);
    fw::WipeSecret(clip);
    // The working copies may hold a password pasted into a password cell.
    struct Wipe {
        std::string& s;
        ~Wipe() { fw::WipeSecret(s); }
    } wipeText{text};

    const std::vector<std::string_view> lines = CutAt(text, '\n');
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
        const std::vector<std::string_view> values = CutAt(lines[i], '\t');
        for (std::size_t j = 0; j < values.size(); ++j) {
            const std::int64_t c = startColumn + static_cast<std::int64_t>(j);
            if (c < 0 || c > store.ColumnCount() - 1) continue;
            if (r < 0 || r > store.Count() - 1) continue;
            if (!growing && !(d_->selection_->CellMode() ? store.Selected(r, c) : store.Selected(r))) continue;
            value.assign(values[j]);
            if (!d_->editing_->PasteValue(r, DisplayColumn(c), value)) continue;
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
