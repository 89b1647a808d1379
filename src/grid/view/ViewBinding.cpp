// Binding a store, the initial value and XML of the grid view.
// Pending.

#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

void DataViewInternals::iSetDataSource(const DataSourceRef& store) {
    if (iDataSource) iDataSource->removeHost(this);
    iDataSource = store ? store : std::make_shared<DataSource>();
    iDataSource->AddHost(HostReference());
}
void DataViewInternals::LoadInitialValue() {}

}  // namespace ZarvoDataView::Internal
