// The grid view's benchmark set-up that reaches into the view's state (ViewBench.h).

#include "ViewBench.h"

#include "grid/view/GridProperties.h"
#include "grid/view/GridRows.h"
#include "grid/view/ViewProbe.h"
#include "support/TimerKRM.h"

using ZarvoDataView::Internal::ViewSettings;

namespace view_bench {

void CompleteAddedRows(ZarvoDataView::Internal::DataViewInternals& view) {
    GridRowsOf(view).LayOutNow();
}

void SetSelectionType(ZarvoDataView::Internal::DataViewInternals& view, std::int64_t type) {
    PropertiesOf(view).Set(&ViewSettings::mSelectionType, type);
}

}  // namespace view_bench
