// Painting the grid view: an 800 x 600 view over a 1,000,000-row store with
// five text columns and a heading, painted offscreen through the canvas's
// paint entry into a picture, beside QTreeView over a QStandardItemModel
// holding the same rows and columns, rendered into a QImage in the same run.
// The peer is given our view's row height (through its delegate's size hint,
// with uniform row heights), heading height, column widths and font, and the
// same widget size, so both show the same rows and columns on a page.
//
// Our view keeps pictures of the rows it painted (a cache); QTreeView keeps
// none and paints every visible row on every frame (only the style's small
// pixmaps are cached, QPixmapCache). So the frames are reported apart:
// - cold: ours with the row and heading pictures dropped first, Qt's with
//   the pixmap cache cleared first; both paint every row;
// - warm: ours from the cached row pictures; Qt's with its pixmap cache as it
//   stands (it still paints every row);
// - the warm frame at row 0 and at row 900,000 (the cost follows what is
//   visible, not the row count);
// - scrolling by one page, the frame after each scroll; Qt: the scroll bar
//   moved by one page, then the widget rendered;
// - a scroll over 10,000 rows page by page, reporting the memory the
//   view's picture caches hold afterwards (cache_bytes).
//
// Each clock stops when the paint call (ours: the paint entry into a picture;
// Qt: render into the QImage) has returned with the frame drawn.
//
// A page whose first cell holds 10 MB of text (one pasted line) is painted
// cold beside QTreeView holding the same: the frame costs what the cell
// shows, not what it holds.
//
// Goals: warm frame under 2 ms, cold under 15 ms, row 900,000 within 1.2 x
// of row 0, scrolling a page faster than QTreeView.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QList>
#include <QPixmapCache>
#include <QStringList>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/DataViewInternals.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/GridRows.h"
#include "grid/view/HeadingStrip.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Variant.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Window.h"

#include "BenchSupport.h"
#include "grid/view/ViewAnimations.h"
#include "grid/view/EditDragState.h"

namespace {

using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::DataSourceRef;
using ZarvoDataView::Internal::DataViewInternals;

constexpr int kRows = 1'000'000;
using sample_sessions::kColumns;
constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;
constexpr std::int64_t kFarRow = 900'000;
constexpr std::int64_t kScrolledRows = 10'000;

using sample_sessions::kHeadings;
using sample_sessions::RowTexts;

class BenchView : public DataViewInternals {
public:
    void PaintInto(fw::Graphics& g) { Event_Paint(g, {fw::Rect(0, 0, kViewWidth, kViewHeight)}); }

    // Bytes of every picture the view keeps for its rows and its heading.
    std::int64_t CacheBytes() {
        std::int64_t bytes = 0;
        const auto add = [&bytes](const fw::PictureRef& p) {
            if (p) bytes += static_cast<std::int64_t>(p->PixelWidth()) * p->PixelHeight() * 4;
        };
        for (const auto& p : RendererFaceOf(*this).HeldPictures()) add(p);
        for (const auto& p : HeadingStripOf(*this).HeldPictures()) add(p);
        add(AnimationsOf(*this).ChildRowsImage);
        add(EditDragOf(*this).DraggingRowsImage);
        return bytes;
    }
    std::int64_t CachedSegments() {
        return static_cast<std::int64_t>(RendererFaceOf(*this).SegmentPictureCount());
    }
    // Drops the row and heading pictures (the state of a first frame).
    void DropCaches() {
        InvalidateAllCells();
        HeadingStripOf(*this).RenewCache();
    }
};

// The store is built once and lives to the end of the process (tearing a
// million rows down at exit is not what is measured); so does the Qt peer.
DataSourceRef RenderStore() {
    static DataSourceRef store = [] {
        auto s = std::make_shared<DataSource>();
        for (const char* heading : kHeadings) s->AddColumn(heading);
        for (int i = 0; i < kRows; ++i) s->AddRow(RowTexts(i));
        return s;
    }();
    return store;
}

// The view, open in a headless window, showing the store (by default the
// million rows) with its heading, painted once (so it knows its size).
struct OpenedView {
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<BenchView> view;
    fw::PictureRef frame;
    explicit OpenedView(const DataSourceRef& store = RenderStore()) {
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, kViewWidth + 40, kViewHeight + 40);
        view = std::make_shared<BenchView>();
        view->Place(window, "List", {0, 0, kViewWidth, kViewHeight});
        window->Open();
        view->setiHasHeading(true);
        view->setiHeadingHeight(-1);  // the standard height
        view->iSetDataSource(store);
        GridRowsOf(*view).LayOutNow();
        frame = fw::Picture::Create(kViewWidth, kViewHeight);
        Paint();
    }
    ~OpenedView() {
        if (window) window->Close();
    }
    void Paint() { view->PaintInto(*frame->Graphics()); }
    // The content position that puts `row` at the top.
    void ScrollToRow(std::int64_t row) { view->setScrollPositionY(static_cast<double>(GridRowsOf(*view).RowTop(row))); }
    // One page: the view's height below the heading.
    double Page() const {
        return static_cast<double>(kViewHeight - view->Calculate_HeadingSpace(true));
    }
};

OpenedView& View() {
    static OpenedView* opened = new OpenedView;
    return *opened;
}

// Marks a run in which the view painted no row pictures (a build whose view
// does not paint its content yet): its figures mean nothing.
void LabelIfNothingPainted(benchmark::State& state, BenchView& view) {
    if (view.CachedSegments() == 0) state.SetLabel("no row pictures were painted");
}

void BM_View_FullFrameCold(benchmark::State& state) {
    OpenedView& v = View();
    v.ScrollToRow(0);
    for (auto _ : state) {
        state.PauseTiming();
        v.view->DropCaches();
        state.ResumeTiming();
        v.Paint();
    }
    state.SetLabel("row pictures dropped first: every row painted");
    LabelIfNothingPainted(state, *v.view);
}
BENCHMARK(BM_View_FullFrameCold)->Unit(benchmark::kMillisecond);

void WarmFrameAt(benchmark::State& state, std::int64_t row) {
    OpenedView& v = View();
    v.ScrollToRow(row);
    v.Paint();
    for (auto _ : state) v.Paint();
    state.SetLabel("from cached row pictures");
    LabelIfNothingPainted(state, *v.view);
}

void BM_View_FullFrameWarm_Row0(benchmark::State& state) { WarmFrameAt(state, 0); }
BENCHMARK(BM_View_FullFrameWarm_Row0)->Unit(benchmark::kMillisecond);

void BM_View_FullFrameWarm_Row900000(benchmark::State& state) { WarmFrameAt(state, kFarRow); }
BENCHMARK(BM_View_FullFrameWarm_Row900000)->Unit(benchmark::kMillisecond);

void BM_View_ScrollOnePage(benchmark::State& state) {
    OpenedView& v = View();
    const double page = v.Page();
    const double end = static_cast<double>(GridRowsOf(*v.view).RowTop(kRows - 1)) - page;
    double y = 0;
    v.ScrollToRow(0);
    v.Paint();
    for (auto _ : state) {
        y = y + page > end ? 0 : y + page;
        v.view->setScrollPositionY(y);
        v.Paint();
    }
    LabelIfNothingPainted(state, *v.view);
}
BENCHMARK(BM_View_ScrollOnePage)->Unit(benchmark::kMillisecond);

// Scrolls over 10,000 rows page by page from row 0 with empty caches, and
// reports what the caches hold at the end.
void BM_View_Scroll10000Rows(benchmark::State& state) {
    OpenedView& v = View();
    const double page = v.Page();
    const double end = static_cast<double>(GridRowsOf(*v.view).RowTop(kScrolledRows));
    for (auto _ : state) {
        state.PauseTiming();
        v.view->DropCaches();
        v.ScrollToRow(0);
        state.ResumeTiming();
        for (double y = 0; y <= end; y += page) {
            v.view->setScrollPositionY(y);
            v.Paint();
        }
    }
    state.counters["cache_bytes"] = static_cast<double>(v.view->CacheBytes());
    state.counters["cached_segments"] = static_cast<double>(v.view->CachedSegments());
    LabelIfNothingPainted(state, *v.view);
}
BENCHMARK(BM_View_Scroll10000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

// A page of rows whose first cell holds a text of 10 MB (one pasted line):
// the first frame, every row painted, costs what the cell shows, not what it
// holds. The peer's first cell holds the same text.
constexpr int kHugeCellRows = 30;
constexpr std::size_t kHugeCellBytes = 10'000'000;

const std::string& HugeCellText() {
    static const std::string text = [] {
        std::string t;
        t.reserve(kHugeCellBytes + 64);
        while (t.size() < kHugeCellBytes) t += "ssh admin@host-17.example.net -p 2222 ";
        return t;
    }();
    return text;
}

OpenedView& HugeCellView() {
    static OpenedView* opened = [] {
        auto store = std::make_shared<DataSource>();
        for (const char* heading : kHeadings) store->AddColumn(heading);
        for (int i = 0; i < kHugeCellRows; ++i) store->AddRow(RowTexts(i));
        store->setCellValue(0, 0, fw::Variant(HugeCellText()));
        return new OpenedView(store);
    }();
    return *opened;
}

void BM_View_FullFrameCold_10MBCell(benchmark::State& state) {
    OpenedView& v = HugeCellView();
    for (auto _ : state) {
        state.PauseTiming();
        v.view->DropCaches();
        state.ResumeTiming();
        v.Paint();
    }
    state.SetLabel("30 rows, the first cell 10 MB; row pictures dropped first");
    LabelIfNothingPainted(state, *v.view);
}
BENCHMARK(BM_View_FullFrameCold_10MBCell)->Unit(benchmark::kMillisecond);

// What our view shows on a page, which the peer is given.
using Geometry = sample_sessions::PageGeometry;
using sample_sessions::FixedHeightDelegate;

Geometry OurGeometry() {
    return sample_sessions::PageGeometryOf(*View().view, ZarvoDataView::Internal::DisplayColumn(0));
}

// QTreeView over a QStandardItemModel with the same rows and columns, shown
// offscreen at the same size with our view's row height, heading height,
// column widths and font, and rendered into a QImage.
struct QtPeer {
    Geometry geometry = OurGeometry();
    QStandardItemModel model;
    QTreeView view;
    FixedHeightDelegate delegate{geometry.rowHeight};
    QImage image{kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied};
    explicit QtPeer(int rows = kRows) {
        sample_sessions::FillModel(model, rows);
        view.setUniformRowHeights(true);
        view.setRootIsDecorated(false);
        view.setItemDelegate(&delegate);
        view.setFont(geometry.font);
        view.setModel(&model);
        view.header()->setStretchLastSection(false);
        view.header()->setFixedHeight(geometry.headingHeight);
        for (std::size_t c = 0; c < geometry.columnWidths.size(); ++c) {
            view.setColumnWidth(static_cast<int>(c), geometry.columnWidths[c]);
        }
        view.resize(kViewWidth, kViewHeight);
        view.show();
        QApplication::processEvents();
        Render();
    }
    void Render() { view.render(&image); }
    // Rows on a page and the first row's height, as the peer lays them out.
    int RowsOnPage() const {
        return view.viewport()->height() / std::max(1, view.visualRect(model.index(0, 0)).height());
    }
};

QtPeer& Peer() {
    static QtPeer* peer = new QtPeer;
    return *peer;
}

// States the sizes both sides paint at (once, before the first result).
void StatePageSizes(benchmark::State& state) {
    QtPeer& qt = Peer();
    OpenedView& v = View();
    std::string widths;
    for (const int w : qt.geometry.columnWidths) widths += (widths.empty() ? "" : ", ") + std::to_string(w);
    state.counters["row_height"] = qt.geometry.rowHeight;
    state.counters["qt_row_height"] = qt.view.visualRect(qt.model.index(0, 0)).height();
    state.counters["heading_height"] = qt.geometry.headingHeight;
    state.counters["qt_heading_height"] = qt.view.header()->height();
    state.counters["qt_rows_on_page"] = qt.RowsOnPage();
    state.counters["rows_on_page"] =
        static_cast<double>(kViewHeight - v.view->Calculate_HeadingSpace(true)) / qt.geometry.rowHeight;
    state.SetLabel("column widths " + widths + " px; font " + qt.geometry.font.family().toStdString() + " " +
                   std::to_string(qt.geometry.font.pointSizeF()) + " pt");
}

void BM_QTreeView_FullFrameCold(benchmark::State& state) {
    QtPeer& qt = Peer();
    qt.view.verticalScrollBar()->setValue(0);
    for (auto _ : state) {
        state.PauseTiming();
        QPixmapCache::clear();
        state.ResumeTiming();
        qt.Render();
    }
    StatePageSizes(state);
}
BENCHMARK(BM_QTreeView_FullFrameCold)->Unit(benchmark::kMillisecond);

// Qt has no row cache: its warm frame paints every row again.
void BM_QTreeView_FullFrameWarm(benchmark::State& state) {
    QtPeer& qt = Peer();
    qt.view.verticalScrollBar()->setValue(0);
    qt.Render();
    for (auto _ : state) qt.Render();
    state.SetLabel("no row cache: every row painted");
}
BENCHMARK(BM_QTreeView_FullFrameWarm)->Unit(benchmark::kMillisecond);

void BM_QTreeView_ScrollOnePage(benchmark::State& state) {
    QtPeer& qt = Peer();
    QScrollBar* bar = qt.view.verticalScrollBar();
    bar->setValue(0);
    qt.Render();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        qt.Render();
    }
}
BENCHMARK(BM_QTreeView_ScrollOnePage)->Unit(benchmark::kMillisecond);

// The same 30 rows and 10 MB first cell in a QTreeView of the same size.
void BM_QTreeView_FullFrameCold_10MBCell(benchmark::State& state) {
    static QtPeer* peer = [] {
        auto* p = new QtPeer(kHugeCellRows);
        p->model.item(0, 0)->setText(QString::fromStdString(HugeCellText()));
        p->Render();
        return p;
    }();
    for (auto _ : state) {
        state.PauseTiming();
        QPixmapCache::clear();
        state.ResumeTiming();
        peer->Render();
    }
    state.SetLabel("30 rows, the first cell 10 MB; pixmap cache cleared first");
}
BENCHMARK(BM_QTreeView_FullFrameCold_10MBCell)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(
        argc, argv,
        {{"sizes", "800 x 600 px widgets; 1,000,000 rows of five text columns with a heading; the same row height, "
                   "heading height, column widths and font on both sides (see BM_QTreeView_FullFrameCold)"},
         {"cache", "ours keeps row pictures (cold: dropped first; warm: cached); QTreeView keeps none"},
         {"clock", "CPU time until the paint call returns with the frame drawn"}});
}
