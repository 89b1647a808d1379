// The grid view's benchmark set-up that reaches into the view's state (ViewBench.h).

#include "ViewBench.h"

#include "grid/view/DataViewInternalsPrivate.h"
#include "support/TimerKRM.h"

namespace view_bench {

void CompleteAddedRows(ZarvoDataView::Internal::DataViewInternals& view) {
    view.HandleTimer_AddRowComplete(*view.d_->AddRowCompleteTimer);
}

void SetSelectionType(ZarvoDataView::Internal::DataViewInternals& view, std::int64_t type) {
    view.d_->settings.mSelectionType = type;
}

}  // namespace view_bench
