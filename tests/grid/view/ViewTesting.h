#pragma once
// A grid view for the view's tests: it counts the canvas invalidations, the
// full and queued repaints and the Change events, and records the refreshed
// and scrolled-to rectangles; and opening one headless in virtual time.
//
//     fw::ScopedVirtualScheduler clock;           // before any view
//     auto view = view_testing::OpenView();       // open, painted at 300 x 200
//     view->store().AddRow("a");

#include <functional>
#include <memory>
#include <vector>

#include "canvas/CanvasTesting.h"
#include "common/FrameworkTesting.h"
#include "grid/view/DataViewInternals.h"

namespace view_testing {

using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::DataSourceRef;
using ZarvoDataView::Internal::DataViewInternals;
using ZarvoDataView::Internal::DisplayColumn;
using ZarvoDataView::Internal::GridCell;
using ZarvoDataView::Internal::OptionalCell;
using ZarvoDataView::Internal::OwnerColumn;
using ZarvoDataView::Internal::ViewCellKey;

class TestView : public DataViewInternals {
public:
    int invalidates = 0;
    int refreshes = 0;
    int allCells = 0;
    int changes = 0;
    std::vector<std::int64_t> repainted;
    std::vector<fw::Rect> refreshedRects;
    std::vector<fw::Rect> scrolledTo;
    // Runs after each queued row's repaint (code that reacts to a repaint).
    std::function<void(std::int64_t row)> onRepaint;

    // Runs of the row and column completion passes.
    int rowPasses = 0;
    int columnPasses = 0;

    TestView() {
        Change = [this] { ++changes; };
        auto rows = AddRowCompleteTimer->Action;
        AddRowCompleteTimer->Action = [this, rows](TimerKRM& t) {
            ++rowPasses;
            rows(t);
        };
        auto columns = AddColumnCompleteTimer->Action;
        AddColumnCompleteTimer->Action = [this, columns](TimerKRM& t) {
            ++columnPasses;
            columns(t);
        };
    }

    DataSource& store() { return *iDataSource; }

    // Paints the view into a picture of that size, which gives it its size.
    fw::PictureRef PaintAt(std::int64_t width, std::int64_t height) {
        auto picture = fw::Picture::Create(static_cast<int>(width), static_cast<int>(height));
        fw::Graphics& g = *picture->Graphics();
        Event_Paint(g, {fw::Rect(0, 0, width, height)});
        return picture;
    }

    void Invalidate() override {
        ++invalidates;
        DataViewInternals::Invalidate();
    }
    void Refresh() override {
        ++refreshes;
        DataViewInternals::Refresh();
    }
    void InvalidateAllCells() override {
        ++allCells;
        DataViewInternals::InvalidateAllCells();
    }
    void RepaintQueuedRow(std::int64_t row) override {
        repainted.push_back(row);
        DataViewInternals::RepaintQueuedRow(row);
        if (onRepaint) onRepaint(row);
    }
    void RefreshRectScrollingLayer(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) override {
        refreshedRects.emplace_back(x, y, w, h);
        DataViewInternals::RefreshRectScrollingLayer(x, y, w, h);
    }
    void ScrollToRect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, double duration) override {
        scrolledTo.emplace_back(x, y, w, h);
        DataViewInternals::ScrollToRect(x, y, w, h, duration);
    }

    using DataViewInternals::isOpen;
    using DataViewInternals::mbounds;
    using DataViewInternals::mScrollingLayerSize;
};

// A view opened in a headless window and painted once at width x height.
template <class V = TestView>
std::shared_ptr<V> OpenView(std::int64_t width = 300, std::int64_t height = 200) {
    return canvas_testing::OpenCanvas<V>(width, height);
}

// A store with `columns` columns and one row per text (the text in column 0).
inline void Fill(DataSource& store, std::int64_t columns, const std::vector<std::string>& rows) {
    store.setColumnCount(columns);
    for (const auto& text : rows) store.AddRow(text);
}

}  // namespace view_testing
