// The view's cell attributes as its face names them (GridCellAttributes.h
// holds their fall-backs and refreshes), what the attributes ask of the
// view, and the view's answers to the row stripes a cell's background falls
// back to (RowStripes.h).

#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/RowStripes.h"
#include "grid/view/ViewHosts.h"

#include "grid/store/DataSource.h"

namespace ZarvoDataView::Internal {

// ---- the view's face ----

bool DataViewInternals::iCellBold(std::int64_t row, OwnerColumn column) const {
    // Row and owner column go on unchanged, here and in the calls below; the attributes can ask
    // back for the display column through AttributesDisplayColumn.
    return d_->cellAttributes_->iCellBold(row, column);
}

// No repaint is issued here: the attributes request theirs through AttributesRepaint.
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

// Not const, unlike the other getters of this group, so it cannot be called on a const view.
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
    // The opposite direction to mapColumnGet, which turns a display column into the owner's; the
    // two types keep the numberings from being mixed up.
    return view.d_->columns_->mapColumn(column);
}

// The stripes answer this by asking the view back through the RowStripesHost methods below. Not
// const, because finding a row's stripe may extend the stripe sequence.
fw::Color DataViewInternals::Hosts::AttributesRowBackground(std::int64_t row) {
    return view.d_->stripes_->RowBGColor(row);
}

std::string DataViewInternals::Hosts::AttributesControlFont() const { return view.iTextFont(); }

fw::Color DataViewInternals::Hosts::AttributesControlTextColor() const { return view.iTextColor(); }
double DataViewInternals::Hosts::AttributesControlTextSize() const { return view.iTextSize(); }
std::int64_t DataViewInternals::Hosts::AttributesControlVerticalAlignment() const {
    return view.d_->properties_.Settings().mVerticalAlignment;
}

// The cases differ in when they repaint and in which cached pictures they drop. A value without a
// case does nothing.
void DataViewInternals::Hosts::AttributesRepaint(AttributeRepaint what, std::int64_t row, OwnerColumn column) {
    switch (what) {
    // This overload ignores the column and queues the whole row, so Cell and Row end in the same
    // batched repaint; the overload taking a ViewCellKey would repaint at once.
    case AttributeRepaint::Cell: view.iInvalidateCell(row, column); break;
    case AttributeRepaint::Row: view.iInvalidateRow(row); break;
    // Drops the cached row pictures before invalidating, and does nothing while the view is not
    // open.
    case AttributeRepaint::AllCells: view.InvalidateAllCells(); break;
    // Invalidates the canvas without dropping the row pictures, so a change drawn into those
    // pictures needs one of the other cases.
    case AttributeRepaint::View: view.Invalidate(); break;
    }
}

// ---- RowStripesHost ----

bool DataViewInternals::Hosts::StripesAlternate() const {
    // The stripes keep no copy of this switch, so a change counts from the next row colour asked
    // for.
    return view.d_->properties_.Settings().miUsesAlternatingRowColors;
}

bool DataViewInternals::Hosts::StripesRowIsGroup(std::int64_t row) { return view.iRowIsGroup(row); }

fw::Color DataViewInternals::Hosts::StripesColourA() const { return view.iListBackgroundColorA(); }

fw::Color DataViewInternals::Hosts::StripesColourB() const { return view.d_->properties_.ListBackgroundColorB(); }

// Must stay a reference to the rows' own vector: the stripes extend it in place, and with a copy
// each question would start again from the unextended sequence.
std::vector<bool>& DataViewInternals::Hosts::StripesSequence() { return view.d_->rows_.StripeSequence(); }

}  // namespace ZarvoDataView::Internal
