#pragma once
// The grid view of the view's tests and the grids they build.
//
// GridView counts what the view asks of its canvas and its owner (canvas
// invalidations, full and queued repaints, all-cell invalidations, Change
// events, the store's cell-change notifications, the row and column
// completion passes), records the refreshed and scrolled-to rectangles, and
// makes public the canvas state the tests read. Grid() gives it columns of
// width expressions and rows; Rows() fills a store with rows of texts.
//
//     fw::ScopedVirtualScheduler clock;                 // before any view
//     auto v = grid_fixture::OpenView(400, 300);        // open, painted at 400 x 300
//     grid_fixture::Grid(*v, {"*", "100"}, 10, true);   // two columns, 10 rows, a heading

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "canvas/CanvasTesting.h"
#include "common/FrameworkTesting.h"
#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/DataViewInternals.h"
#include "grid/view/HeadingStripHost.h"
#include "grid/view/ViewAnimations.h"
#include "platform/core/Color.h"
#include "platform/draw/Picture.h"

class CellEdit;

class QWidget;

namespace grid_fixture {

using ZarvoDataView::ListColumn;
using ZarvoDataView::ListColumnRef;
using ZarvoDataView::OptionList;
using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::DataSourceRef;
using ZarvoDataView::Internal::DataViewInternals;
using ZarvoDataView::Internal::DisplayColumn;
using ZarvoDataView::Internal::GridCell;
using ZarvoDataView::Internal::HeadingCacheRef;
using ZarvoDataView::Internal::OptionalCell;
using ZarvoDataView::Internal::OwnerColumn;
using ZarvoDataView::Internal::ViewAnimations;
using ZarvoDataView::Internal::ViewCellKey;

class GridView : public DataViewInternals {
public:
    int invalidates = 0;
    int refreshes = 0;
    int allCells = 0;
    int changes = 0;
    int cellChanges = 0;
    std::vector<std::int64_t> repainted;
    std::vector<fw::Rect> refreshedRects;
    std::vector<fw::Rect> scrolledTo;
    // Runs after each queued row's repaint (code that reacts to a repaint).
    std::function<void(std::int64_t row)> onRepaint;

    // Runs of the row and column completion passes.
    int rowPasses = 0;
    int columnPasses = 0;

    GridView();

    DataSource& store();

    // Paints the view into a picture of that size, which gives it its size.
    fw::PictureRef PaintAt(std::int64_t width, std::int64_t height) {
        auto picture = fw::Picture::Create(static_cast<int>(width), static_cast<int>(height));
        Event_Paint(*picture->Graphics(), {fw::Rect(0, 0, width, height)});
        return picture;
    }
    void Tick() { canvas_testing::TickAnimations(*this); }
    // The heading cache now, to see whether a call replaced it.
    const void* HeadingCacheIdentity() const;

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
    void HandeDataSource_CellChanged(std::int64_t row, std::int64_t column, bool scrollIntoView) override {
        ++cellChanges;
        DataViewInternals::HandeDataSource_CellChanged(row, column, scrollIntoView);
    }

    using DataViewInternals::DuringScroll;
    using DataViewInternals::Event_MouseExit;
    using DataViewInternals::Event_MouseMove;
    using DataViewInternals::Event_MouseWheel;
    using DataViewInternals::FilterEvent;
    using DataViewInternals::isOpen;
    using DataViewInternals::lZoom;
    using DataViewInternals::mBackingScale;
    using DataViewInternals::mbounds;
    using DataViewInternals::mScrollerBounds;
    using DataViewInternals::mScrollingLayerSize;
    using DataViewInternals::mZoom;
    using DataViewInternals::PostResizeTimer;
};

// A view opened in a headless window with `host` and painted once at width x
// height.
template <class V = GridView>
std::shared_ptr<V> OpenView(std::int64_t width = 300, std::int64_t height = 200,
                            std::shared_ptr<CanvasNativeHost> host =
                                std::make_shared<canvas_testing::FakeNativeHost>()) {
    return canvas_testing::OpenCanvas<V>(width, height, std::move(host));
}

// Columns of the given width expressions (minimum "0") and `rows` rows of the
// store's default height, laid out; with `heading` a heading strip of 20
// points above the rows.
void Grid(DataViewInternals& v, const std::vector<std::string>& widths, std::int64_t rows, bool heading = false);

// Lays the columns out afresh: the cached widths dropped, then computed.
void LayOutColumnsAfresh(DataViewInternals& v);

// ---- probes: one piece of the view's state each, by the name the view's
// code gives it, for the tests that look at it or set it up (defined in
// GridFixture.cpp, which reads the view's state header) ----

// The heading strip's cache of heading pictures (a new one once renewed).
HeadingCacheRef RenderedHeading(const DataViewInternals& v);
// Whether the last setiHeading of every column set all the captions.
bool HeadingWasSet(const DataViewInternals& v);
// The row and the column completion timers' modes (0 idle, 1 armed).
std::int64_t RowCompletionTimerMode(const DataViewInternals& v);
std::int64_t ColumnCompletionTimerMode(const DataViewInternals& v);
// Whether a cell container is being filled for a cell it draws.
bool PopulatingContainer(const DataViewInternals& v);
// The cell whose live container lies over the grid (not drawn on screen).
OptionalCell& ActiveContainerCell(DataViewInternals& v);
// The hover timer's period (ms): how long the pointer rests before a cell's hover shows.
double HoveringTimerPeriod(const DataViewInternals& v);

// The in-place cell editor (made at Open).
// The column layout's cached widths and its column edges (backing pixels).
std::vector<std::int64_t>& CachedColumnWidths(DataViewInternals& v);
std::vector<double>& ColumnEdges(DataViewInternals& v);
// Settings without an operation of the view's own.
void SetAccessColumnsByInsertionOrder(DataViewInternals& v, bool on);
void SetTabToEditableCellsOnly(DataViewInternals& v, bool on);
// The cached check box pictures' validity, the unchecked box, the date cell's picture.
bool& CheckBoxImageValid(DataViewInternals& v);
fw::PictureRef& CheckboxUncheckedPic(DataViewInternals& v);
fw::PictureRef& PopupCalImage(DataViewInternals& v);
// The last row a folder animation moves (-1: none runs).
std::int64_t& FolderAnimationEndRow(DataViewInternals& v);

// A store with `columns` columns and one row per text (the text in column 0).
inline void Rows(DataSource& store, std::int64_t columns, const std::vector<std::string>& rows) {
    store.setColumnCount(columns);
    for (const auto& text : rows) store.AddRow(text);
}

}  // namespace grid_fixture
