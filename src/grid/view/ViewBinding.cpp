// Binding a store, the initial value and XML of the grid view.

#include "grid/store/DataSource.h"
#include "grid/view/CellEditing.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridSelection.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/HeadingStripFace.h"

#include <string_view>

#include <pugixml.hpp>

namespace ZarvoDataView::Internal {

namespace {

// The parts of `text` between separators; an empty text has none.
std::vector<std::string> SplitAt(std::string_view text, char separator) {
    std::vector<std::string> parts;
    for (std::string_view piece : CutAt(text, separator)) parts.emplace_back(piece);
    return parts;
}

}  // namespace

// Shows `store` (a new empty store when null): the view leaves the old
// store's host list and joins the new one's. When the store changes,
// what the view kept of the old one goes: the edit ends, LastClickedCell,
// row tops, spans, overlaps, grid-line rectangles, hit rectangles and
// row pictures are dropped, the heading is renewed and a row layout is
// armed. Then the content size and the column layout follow the store.
void DataViewInternals::iSetDataSource(const DataSourceRef& store) {
    const DataSourceRef previous = d_->iDataSource;
    if (previous) previous->removeHost(this);
    d_->iDataSource = store ? store : std::make_shared<DataSource>();
    d_->iDataSource->AddHost(d_->HostReference());

    if (previous && previous != d_->iDataSource) {
        // What the view kept of the old store's rows and cells is positional
        // and means nothing for the new one.
        d_->editing_->Edit(std::nullopt);
        d_->gesture_.LastClickedCell.reset();
        d_->rows_.ForgetLayout();
        d_->coverage_ = CellCoverage();  // spans, overlaps and grid-line rectangles
        d_->selection_->ForgetHitAreas();
        d_->FloatingGroupHeading = -1;
        d_->FloatingGroupBottom = 0;
        d_->DropRowPictures();
        d_->renderer_->DropRowCaches(RowCaches::RowPictures);
        d_->columnLayout_.Invalidate();
        d_->heading_->RenewCache();
        d_->rows_.ArmLayout();
        Invalidate();
    }

    d_->geometry_->AdjustScrollingLayerSize();
    Calculate_ColumnWidths();
}

// A new empty store (for subclasses and owners; the view's own code makes
// its stores directly).
DataSourceRef DataViewInternals::MakeNewDataSource() { return std::make_shared<DataSource>(); }

// A second store reference, apart from the one shown; reading makes one
// when none is set. Writing registers the view with it (never twice with
// the store it shows, and leaving it never unregisters the view from the
// store it shows).
DataSourceRef DataViewInternalsPrivate::iDataSourcex() {
    if (!mDataSource) mDataSource = std::make_shared<DataSource>();
    return mDataSource;
}

void DataViewInternalsPrivate::setiDataSourcex(const DataSourceRef& store) {
    // The store shown keeps the view on its host list whatever this second
    // reference does.
    if (mDataSource && mDataSource != iDataSource) mDataSource->removeHost(q);
    mDataSource = store;
    if (!mDataSource) return;
    if (mDataSource != iDataSource) mDataSource->AddHost(HostReference());
    geometry_->AdjustScrollingLayerSize();
    q->Calculate_ColumnWidths();
}

// Normalises every line end (CR LF, CR, LF) to LF.
std::string DataViewInternalsPrivate::NormalizeLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

void DataViewInternals::setmInitialValue(const std::string& text) {
    // Loading stores the text back with its line ends normalised, so the
    // same text given again (with CR LF, say) is the same value: it must
    // not append its rows a second time.
    if (d_->NormalizeLineEnds(text) == d_->NormalizeLineEnds(d_->properties_.Settings().mmInitialValue)) return;
    d_->properties_.Set(&ViewSettings::mmInitialValue, text);
    if (isOpen) d_->LoadInitialValue();
}

// Parses mInitialValue (line ends normalised to LF and stored back): with
// the heading shown and no heading set explicitly the first line gives the
// column headings (columns added as needed); every other line, empty ones
// included, is appended as a row of tab-separated texts.
void DataViewInternalsPrivate::LoadInitialValue() {
    DataSource& store = q->MutableStore();
    properties_.Set(&ViewSettings::mmInitialValue, DataViewInternalsPrivate::NormalizeLineEnds(properties_.Settings().mmInitialValue));
    std::vector<std::string> lines = SplitAt(properties_.Settings().mmInitialValue, '\n');
    std::size_t first = 0;
    if (properties_.Settings().miHasHeading && !lines.empty() && !properties_.Settings().HeadingWasSet) {
        const std::vector<std::string> headings = SplitAt(lines[0], '\t');
        for (std::size_t i = 0; i < headings.size(); ++i) {
            const auto column = static_cast<std::int64_t>(i);
            if (store.ColumnCount() - 1 < column)
                store.AddColumn(headings[i]);
            else
                store.setColumnHeading(column, headings[i]);
        }
        first = 1;
    }
    for (std::size_t i = first; i < lines.size(); ++i) {
        std::vector<std::string> cells = SplitAt(lines[i], '\t');
        if (cells.empty()) cells.emplace_back();  // an empty line is a row with an empty first cell
        store.AddRow(cells);
        rows_.ArmLayout();
    }
}

// The store's XML document of the listed rows (all for an empty list);
// hidden rows are always marked.
std::unique_ptr<pugi::xml_document> DataViewInternals::toXML(const std::vector<std::int64_t>& rows, bool withColumns,
                                                             bool withParents, bool withPictures) const {
    return Store().toXML(rows, withColumns, withParents, withPictures, true);
}

}  // namespace ZarvoDataView::Internal
