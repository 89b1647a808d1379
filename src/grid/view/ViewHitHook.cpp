// The view's side of its hit hook (GridHitHook.h): what the hook asks of the
// view, answered by the adapter of ViewHosts.h. A press is the grid's own on a
// drawn scroll bar (its knob dragged, or its band under the point) and while
// rows or cells are dragged; elsewhere the live containers are laid out for
// the point, and the one placed there takes the press.

#include "canvas/ZarvoScrollerClass.h"
#include "grid/view/CellContainerPlacing.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridSelection.h"
#include "grid/view/ViewHosts.h"

namespace ZarvoDataView::Internal {

QWidget* DataViewInternals::Hosts::HitHookViewWidget() const { return view.NativeWidget(); }

bool DataViewInternals::Hosts::HitHookViewLive() const { return view.isOpen && !view.IsClosed(); }

bool DataViewInternals::Hosts::HitHookGridTakesPress(std::int64_t x, std::int64_t y) {
    if (!view.UseNativeScrollers()) {
        for (ZarvoScrollerClass* bar : {view.ScrollH.get(), view.ScrollV.get()})
            if (bar != nullptr && bar->Dragging) return true;
        for (ZarvoScrollerClass* bar : {view.ScrollH.get(), view.ScrollV.get()})
            if (bar != nullptr && bar->MouseMove(x, y)) return true;
    }
    return view.d_->selection_->DragCell().has_value();
}

GridHitHookHost::ContainerRef DataViewInternals::Hosts::HitHookPlaceContainer(std::int64_t x, std::int64_t y) {
    return view.d_->containerPlacing_->AdjustContainers(x, y, false, false);
}

std::string DataViewInternals::Hosts::HitHookErrorLocation() const { return view.EventLocation("HitTest"); }

}  // namespace ZarvoDataView::Internal
