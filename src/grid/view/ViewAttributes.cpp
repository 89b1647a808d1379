// The view's cell attributes as its face names them (GridCellAttributes.h
// holds their fall-backs and refreshes), what the attributes ask of the
// view, and the row stripes a cell's background falls back to.

#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/ViewHosts.h"

#include "grid/store/DataSource.h"

namespace ZarvoDataView::Internal {

// ---- the view's face ----

bool DataViewInternals::iCellBold(std::int64_t row, OwnerColumn column) const {
    return d_->cellAttributes_->iCellBold(row, column);
}

void DataViewInternals::setiCellBold(std::int64_t row, OwnerColumn column, bool bold) {
    d_->cellAttributes_->setiCellBold(row, column, bold);
}

std::string DataViewInternals::iCellFont(std::int64_t row, OwnerColumn column) const {
    return d_->cellAttributes_->iCellFont(row, column);
}

fw::Color DataViewInternals::iCellTextColor(std::int64_t row, OwnerColumn column) const {
    return d_->cellAttributes_->iCellTextColor(row, column);
}

std::string DataViewInternals::iCellCueText(std::int64_t row, OwnerColumn column) const {
    return d_->cellAttributes_->iCellCueText(row, column);
}

std::string DataViewInternals::iCellHelpTag(std::int64_t row, OwnerColumn column) const {
    return d_->cellAttributes_->iCellHelpTag(row, column);
}

void DataViewInternals::setiCellHelpTag(std::int64_t row, OwnerColumn column, const std::string& text) {
    d_->cellAttributes_->setiCellHelpTag(row, column, text);
}

OptionListRef DataViewInternals::iCellOptionList(std::int64_t row, OwnerColumn column) {
    return d_->cellAttributes_->iCellOptionList(row, column);
}

void DataViewInternals::setiCellOptionList(std::int64_t row, OwnerColumn column, const OptionListRef& list) {
    d_->cellAttributes_->setiCellOptionList(row, column, list);
}

fw::ObjectRef DataViewInternals::iCellPicture(std::int64_t row, OwnerColumn column) const {
    return d_->cellAttributes_->iCellPicture(row, column);
}

fw::Variant DataViewInternals::iCellTag(std::int64_t row, OwnerColumn column) const {
    return d_->cellAttributes_->iCellTag(row, column);
}

// ---- GridCellAttributesHost ----

DisplayColumn DataViewInternals::Hosts::AttributesDisplayColumn(OwnerColumn column) const {
    return view.d_->columns_->mapColumn(column);
}

fw::Color DataViewInternals::Hosts::AttributesRowBackground(std::int64_t row) { return view.d_->RowBGColor(row); }

std::string DataViewInternals::Hosts::AttributesControlFont() const { return view.iTextFont(); }

fw::Color DataViewInternals::Hosts::AttributesControlTextColor() const { return view.iTextColor(); }
double DataViewInternals::Hosts::AttributesControlTextSize() const { return view.iTextSize(); }
std::int64_t DataViewInternals::Hosts::AttributesControlVerticalAlignment() const {
    return view.d_->properties_.Settings().mVerticalAlignment;
}

void DataViewInternals::Hosts::AttributesRepaint(AttributeRepaint what, std::int64_t row, OwnerColumn column) {
    switch (what) {
    case AttributeRepaint::Cell: view.iInvalidateCell(row, column); break;
    case AttributeRepaint::Row: view.iInvalidateRow(row); break;
    case AttributeRepaint::AllCells: view.InvalidateAllCells(); break;
    case AttributeRepaint::View: view.Invalidate(); break;
    }
}

// ---- row stripes ----

// Row stripes (the painting reads them too): whether the row takes the
// first stripe colour, and the row's colour. Without alternating colours
// every row takes colour A; the rows of a list without hidden rows and
// group rows alternate by parity; otherwise hidden rows share the next
// shown row's stripe and a group row restarts the alternation
// (RowBGSequence, filled forward on demand to the row asked for).
bool DataViewInternalsPrivate::RowBGIsOdd(std::int64_t row) {
    if (!properties_.Settings().miUsesAlternatingRowColors || !iDataSource || row < 0) return true;
    const DataSource& store = *iDataSource;
    if (!store.hasHiddenRows() && !store.iHierarchical) return row % 2 == 0;

    std::vector<bool>& sequence = rows_.StripeSequence();
    const std::int64_t known = static_cast<std::int64_t>(sequence.size());
    if (row < known) return !sequence[static_cast<std::size_t>(row)];

    const std::int64_t count = store.Count();
    if (row > count - 1) {
        // The stripes continue below the last row.
        const bool last = count == 0 ? true : RowBGIsOdd(count - 1);
        return (row - count) % 2 == 0 ? !last : last;
    }
    // Without hidden rows and group rows the sequence is the rows' parity:
    // a long list of folders paints without filling it.
    if (!store.hasHiddenRows() && !store.hasGroups()) return row % 2 == 0;

    // Extends the sequence from its last entry to the row asked for: the
    // painting asks for the rows it draws, so a long list costs the rows
    // down to the lowest one drawn, not every row.
    const std::int64_t start = std::max<std::int64_t>(0, known - 1);
    sequence.resize(static_cast<std::size_t>(row + 1), false);
    bool running = sequence[static_cast<std::size_t>(start)];
    for (std::int64_t i = start; i <= row; ++i) {
        if (q->iRowIsGroup(i)) {
            running = true;
            continue;
        }
        sequence[static_cast<std::size_t>(i)] = running;
        if (!store.RowHidden(i)) running = !running;
    }
    return !sequence[static_cast<std::size_t>(row)];
}

fw::Color DataViewInternalsPrivate::RowBGColor(std::int64_t row) {
    return RowBGIsOdd(row) ? q->iListBackgroundColorA() : properties_.ListBackgroundColorB();
}

}  // namespace ZarvoDataView::Internal
