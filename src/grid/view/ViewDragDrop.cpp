// The system drag of rows and cells, drag over, drop, edge scrolling and
// the insertion-gap animation.
#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

void DataViewInternals::ConnectDragEvents() {}

bool DataViewInternals::doBeginDragItem(bool) { return false; }

bool DataViewInternals::doRaiseDragAccepted(const std::shared_ptr<fw::DragItem>&, DataViewInternals*, std::int64_t) {
    return false;
}

void DataViewInternals::HandleTimer_DragRowAnimation() {}

}  // namespace ZarvoDataView::Internal
