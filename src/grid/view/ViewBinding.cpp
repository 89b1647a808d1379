// Binding a store, the initial value's setting, XML of the grid view, and
// the adapter's answers to the store binding (StoreBinding.h).

#include "grid/store/DataSource.h"
#include "grid/view/CellEditing.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridSelection.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/HeadingStripFace.h"
#include "grid/view/StoreBinding.h"
#include "grid/view/ViewHosts.h"

#include <pugixml.hpp>

namespace ZarvoDataView::Internal {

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
        d_->rows_.ForgetFloatingGroup();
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

// ---- StoreBindingHost ----
void DataViewInternals::Hosts::BindingJoin(DataSource& store) { store.AddHost(view.d_->HostReference()); }
void DataViewInternals::Hosts::BindingLeave(DataSource& store) { store.removeHost(&view); }
void DataViewInternals::Hosts::BindingStoreChanged() {
    view.d_->geometry_->AdjustScrollingLayerSize();
    view.Calculate_ColumnWidths();
}
std::string DataViewInternals::Hosts::BindingInitialValue() const {
    return view.d_->properties_.Settings().mmInitialValue;
}
void DataViewInternals::Hosts::BindingSetInitialValue(const std::string& text) {
    view.d_->properties_.Set(&ViewSettings::mmInitialValue, text);
}
bool DataViewInternals::Hosts::BindingHeadingsFromFirstLine() const {
    const ViewSettings& settings = view.d_->properties_.Settings();
    return settings.miHasHeading && !settings.HeadingWasSet;
}
void DataViewInternals::Hosts::BindingRowAdded() { view.d_->rows_.ArmLayout(); }

void DataViewInternals::setmInitialValue(const std::string& text) {
    // Loading stores the text back with its line ends normalised, so the
    // same text given again (with CR LF, say) is the same value: it must
    // not append its rows a second time.
    if (StoreBinding::NormalizeLineEnds(text) == StoreBinding::NormalizeLineEnds(d_->properties_.Settings().mmInitialValue))
        return;
    d_->properties_.Set(&ViewSettings::mmInitialValue, text);
    if (isOpen) d_->binding_->LoadInitialValue();
}

// The store's XML document of the listed rows (all for an empty list);
// hidden rows are always marked.
std::unique_ptr<pugi::xml_document> DataViewInternals::toXML(const std::vector<std::int64_t>& rows, bool withColumns,
                                                             bool withParents, bool withPictures) const {
    return Store().toXML(rows, withColumns, withParents, withPictures, true);
}

}  // namespace ZarvoDataView::Internal
