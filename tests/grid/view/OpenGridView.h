#pragma once
// A grid view opened headless in a window at a size, with the canvas state
// its tests read made public.
//
//     fw::ScopedVirtualScheduler clock;
//     auto v = grid_view_testing::OpenView(400, 300);   // open, painted at 400 x 300
//     v->PaintAt(500, 300);                              // a size change

#include <memory>
#include <string>
#include <vector>

#include "../../canvas/CanvasTesting.h"
#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/DataViewInternals.h"

namespace grid_view_testing {

using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::DataViewInternals;
using ZarvoDataView::Internal::DisplayColumn;

class TestView : public DataViewInternals {
public:
    fw::PictureRef PaintAt(std::int64_t width, std::int64_t height) {
        auto picture = fw::Picture::Create(static_cast<int>(width), static_cast<int>(height));
        Event_Paint(*picture->Graphics(),
                    {fw::Rect(0, 0, static_cast<std::int64_t>(width), static_cast<std::int64_t>(height))});
        return picture;
    }
    void Tick() { canvas_testing::TickAnimations(*this); }

    // Counts the store's cell-change notifications that reach this view.
    void HandeDataSource_CellChanged(std::int64_t row, std::int64_t column, bool scrollIntoView) override {
        ++cellChanges;
        DataViewInternals::HandeDataSource_CellChanged(row, column, scrollIntoView);
    }
    int cellChanges = 0;

    using DataViewInternals::FilterEvent;
    using DataViewInternals::isOpen;
    using DataViewInternals::lZoom;
    using DataViewInternals::mBackingScale;
    using DataViewInternals::mScrollerBounds;
    using DataViewInternals::mZoom;
    using DataViewInternals::PostResizeTimer;
};

// Opens a view in a window, painted at width x height, with scroll bars that
// take no room (a transient host) unless `host` says otherwise.
inline std::shared_ptr<TestView> OpenView(
    std::int64_t width, std::int64_t height,
    std::shared_ptr<canvas_testing::FakeNativeHost> host = canvas_testing::TransientHost()) {
    return canvas_testing::OpenCanvas<TestView>(width, height, std::move(host));
}

// Adds columns with the given width expressions (minimum "0") and `rows`
// rows to the view's store, then lays the columns out.
inline void Fill(DataViewInternals& v, const std::vector<std::string>& widths, std::int64_t rows) {
    DataSource& s = *v.iDataSource;
    for (const std::string& w : widths) {
        auto column = ZarvoDataView::ListColumn::defaults()->Clone();
        column->WidthExpression = w;
        column->MinWidthExpression = "0";
        s.AddColumn(column, -1);
    }
    for (std::int64_t r = 0; r < rows; ++r) s.AddRow();
    v.CachedColumnWidths.clear();
    v.Calculate_ColumnWidths();
    v.AdjustScrollingLayerSize();
}

}  // namespace grid_view_testing
