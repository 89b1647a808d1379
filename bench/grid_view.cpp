// The grid view over a large store beside QTreeView over a QStandardItemModel
// holding the same rows, in the same run:
// - binding a 1,000,000-row store (every seventh row of its own height) to
//   an open view and laying it out: iSetDataSource, the row layout pass, and
//   the row at the last row's height (which fills the row tops); Qt: setModel,
//   scrolling to the bottom (which lays the items out) and the index at the
//   last row;
// - expanding a folder of 100,000 children kept in the store while collapsed,
//   then the top of its last child; Qt: expand and the last child's rectangle;
// - the row at the last row's height with every tenth of 1,000,000 rows
//   hidden: once the row tops are known, and right after they were forgotten
//   (the first lookup fills them); Qt: indexAt, and a forced item layout then
//   indexAt.
//
// The peer views where every row has one height (the folder, the hidden rows)
// are told so (setUniformRowHeights), as a Qt program would; the one with
// rows of their own heights cannot be. Each clock stops when the answer asked
// for (a row, a row top, a rectangle, an index) has been returned.
//
// Goals: each under 50 ms at 1,000,000 rows, and no slower than Qt.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include <cstdlib>
#include <memory>
#include <string>

#include "grid/store/DataSource.h"
#include "grid/view/DataViewInternals.h"
#include "grid/view/GridRows.h"
#include "grid/view/ViewProbe.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Window.h"

#include "BenchSupport.h"
#include "ViewBench.h"

namespace {

using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::DataSourceRef;
using ZarvoDataView::Internal::DataViewInternals;

constexpr int kRows = 1'000'000;
constexpr int kChildren = 100'000;
constexpr std::int64_t kViewWidth = 800;
constexpr std::int64_t kViewHeight = 600;

int OwnHeight(int i) { return i % 7 == 3 ? 31 : 0; }
bool Hidden(int i) { return i % 10 == 5; }
std::string Text(int i) { return "Session " + std::to_string(i); }

class BenchView : public DataViewInternals {
public:
    using DataViewInternals::Store;

    void PaintInto(fw::Graphics& g) { Event_Paint(g, {fw::Rect(0, 0, kViewWidth, kViewHeight)}); }
};

// A view open in a headless window and painted once (so it knows its size).
struct OpenedView {
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<BenchView> view;
    OpenedView() {
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, kViewWidth + 40, kViewHeight + 40);
        view = std::make_shared<BenchView>();
        view->Place(window, "List", {0, 0, kViewWidth, kViewHeight});
        window->Open();
        auto picture = fw::Picture::Create(static_cast<int>(kViewWidth), static_cast<int>(kViewHeight));
        view->PaintInto(*picture->Graphics());
    }
    ~OpenedView() {
        if (window) window->Close();
    }
};

// The stores are built once and live to the end of the process (tearing a
// million rows down at exit is not what is measured); so do the Qt peers.
DataSourceRef OwnHeightsStore() {
    static DataSourceRef store = [] {
        auto s = std::make_shared<DataSource>();
        s->AddColumn("Name");
        for (int i = 0; i < kRows; ++i) s->AddRow(Text(i));
        for (int i = 0; i < kRows; ++i)
            if (OwnHeight(i)) s->setRowHeight(i, OwnHeight(i));
        return s;
    }();
    return store;
}

DataSourceRef HiddenRowsStore() {
    static DataSourceRef store = [] {
        auto s = std::make_shared<DataSource>();
        s->AddColumn("Name");
        for (int i = 0; i < kRows; ++i) s->AddRow(Text(i));
        for (int i = 0; i < kRows; ++i)
            if (Hidden(i)) s->setRowHidden(i, true);
        return s;
    }();
    return store;
}

// Row 0 a folder whose 100,000 children stay in the store, hidden, while it
// is collapsed.
DataSourceRef FolderStore() {
    static DataSourceRef store = [] {
        auto s = std::make_shared<DataSource>();
        s->AddColumn("Name");
        s->iHierarchical = true;
        s->ChildrenPersist = true;
        s->AddRow("Folder");
        s->setisFolder(0, true);
        s->setRowExpanded(0, false);
        for (int i = 0; i < kChildren; ++i) s->AddChildRow(0, Text(i));
        return s;
    }();
    return store;
}

OpenedView& View() {
    static OpenedView* opened = new OpenedView;
    return *opened;
}

// Expands or collapses a folder through the view's own operation; false when
// this build of the view does not have it.
template <class V>
bool SetExpanded(V& view, std::int64_t row, bool expanded) {
    if constexpr (requires { view.setiRowExpanded(row, expanded); }) {
        view.setiRowExpanded(row, expanded);
        return true;
    } else {
        return false;
    }
}

void BM_View_BindAndLayOut(benchmark::State& state) {
    BenchView& view = *View().view;
    const DataSourceRef big = OwnHeightsStore();
    const DataSourceRef empty = std::make_shared<DataSource>();
    for (auto _ : state) {
        state.PauseTiming();
        view.iSetDataSource(empty);
        state.ResumeTiming();
        view.iSetDataSource(big);
        view_bench::CompleteAddedRows(view);
        const std::int64_t last = GridRowsOf(view).RowTop(kRows - 1);
        benchmark::DoNotOptimize(GridRowsOf(view).RowFromY(last + 1, true));
    }
}
BENCHMARK(BM_View_BindAndLayOut)->Unit(benchmark::kMillisecond);

struct QtOwnHeights {
    QStandardItemModel model;
    QStandardItemModel empty;
    QTreeView view;
    QtOwnHeights() {
        model.setColumnCount(1);
        for (int i = 0; i < kRows; ++i) {
            auto* item = new QStandardItem(QString::fromStdString(Text(i)));
            if (OwnHeight(i)) item->setSizeHint(QSize(100, OwnHeight(i)));
            model.appendRow(item);
        }
        view.resize(static_cast<int>(kViewWidth), static_cast<int>(kViewHeight));
        view.show();
    }
};

void BM_Qt_SetModelAndLayOut(benchmark::State& state) {
    static QtOwnHeights* qt = new QtOwnHeights;
    for (auto _ : state) {
        state.PauseTiming();
        qt->view.setModel(&qt->empty);
        QApplication::processEvents();
        state.ResumeTiming();
        qt->view.setModel(&qt->model);
        qt->view.scrollToBottom();
        const QRect last = qt->view.visualRect(qt->model.index(kRows - 1, 0));
        benchmark::DoNotOptimize(qt->view.indexAt(last.center()));
    }
}
BENCHMARK(BM_Qt_SetModelAndLayOut)->Unit(benchmark::kMillisecond);

void BM_View_ExpandFolder(benchmark::State& state) {
    BenchView& view = *View().view;
    view.iSetDataSource(FolderStore());
    view_bench::CompleteAddedRows(view);
    if (!SetExpanded(view, 0, false)) {
        state.SkipWithError("this build of the view cannot expand rows (setiRowExpanded)");
        return;
    }
    for (auto _ : state) {
        SetExpanded(view, 0, true);
        benchmark::DoNotOptimize(GridRowsOf(view).RowTop(kChildren));
        state.PauseTiming();
        SetExpanded(view, 0, false);
        GridRowsOf(view).RowTop(1);
        state.ResumeTiming();
    }
    SetExpanded(view, 0, true);
    if (view.Store().Count() != kChildren + 1 || view.Store().RowHidden(kChildren))
        state.SkipWithError("the folder's children did not show");
    SetExpanded(view, 0, false);
}
BENCHMARK(BM_View_ExpandFolder)->Unit(benchmark::kMillisecond);

struct QtFolder {
    QStandardItemModel model;
    QTreeView view;
    QStandardItem* folder = nullptr;
    QtFolder() {
        model.setColumnCount(1);
        folder = new QStandardItem("Folder");
        for (int i = 0; i < kChildren; ++i) folder->appendRow(new QStandardItem(QString::fromStdString(Text(i))));
        model.appendRow(folder);
        view.setUniformRowHeights(true);  // every row has one height
        view.setModel(&model);
        view.resize(static_cast<int>(kViewWidth), static_cast<int>(kViewHeight));
        view.show();
        QApplication::processEvents();
    }
};

void BM_Qt_ExpandFolder(benchmark::State& state) {
    static QtFolder* qt = new QtFolder;
    const QModelIndex folder = qt->folder->index();
    const QModelIndex lastChild = qt->model.index(kChildren - 1, 0, folder);
    for (auto _ : state) {
        qt->view.expand(folder);
        benchmark::DoNotOptimize(qt->view.visualRect(lastChild));
        state.PauseTiming();
        qt->view.collapse(folder);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Qt_ExpandFolder)->Unit(benchmark::kMillisecond);

void BM_View_RowFromY_HiddenRows(benchmark::State& state) {
    BenchView& view = *View().view;
    view.iSetDataSource(HiddenRowsStore());
    view_bench::CompleteAddedRows(view);
    const std::int64_t y = GridRowsOf(view).RowTop(kRows - 1) + 1;
    for (auto _ : state) benchmark::DoNotOptimize(GridRowsOf(view).RowFromY(y, true));
}
BENCHMARK(BM_View_RowFromY_HiddenRows)->Unit(benchmark::kMicrosecond);

void BM_View_RowFromY_HiddenRowsFirstLookup(benchmark::State& state) {
    BenchView& view = *View().view;
    view.iSetDataSource(HiddenRowsStore());
    view_bench::CompleteAddedRows(view);
    const std::int64_t y = GridRowsOf(view).RowTop(kRows - 1) + 1;
    for (auto _ : state) {
        GridRowsOf(view).reset_rowtops(0);
        benchmark::DoNotOptimize(GridRowsOf(view).RowFromY(y, true));
    }
}
BENCHMARK(BM_View_RowFromY_HiddenRowsFirstLookup)->Unit(benchmark::kMillisecond);

struct QtHiddenRows {
    QStandardItemModel model;
    QTreeView view;
    QtHiddenRows() {
        model.setColumnCount(1);
        for (int i = 0; i < kRows; ++i) model.appendRow(new QStandardItem(QString::fromStdString(Text(i))));
        view.setUniformRowHeights(true);  // every row has one height
        view.setModel(&model);
        for (int i = 0; i < kRows; ++i)
            if (Hidden(i)) view.setRowHidden(i, QModelIndex(), true);
        view.resize(static_cast<int>(kViewWidth), static_cast<int>(kViewHeight));
        view.show();
        view.scrollToBottom();
        QApplication::processEvents();
    }
};

QtHiddenRows* QtHidden() {
    static QtHiddenRows* qt = new QtHiddenRows;
    return qt;
}

void BM_Qt_IndexAt_HiddenRows(benchmark::State& state) {
    QtHiddenRows* qt = QtHidden();
    const QRect last = qt->view.visualRect(qt->model.index(kRows - 1, 0));
    for (auto _ : state) benchmark::DoNotOptimize(qt->view.indexAt(last.center()));
}
BENCHMARK(BM_Qt_IndexAt_HiddenRows)->Unit(benchmark::kMicrosecond);

void BM_Qt_IndexAt_HiddenRowsAfterLayout(benchmark::State& state) {
    QtHiddenRows* qt = QtHidden();
    const QRect last = qt->view.visualRect(qt->model.index(kRows - 1, 0));
    for (auto _ : state) {
        qt->view.doItemsLayout();
        benchmark::DoNotOptimize(qt->view.indexAt(last.center()));
    }
}
BENCHMARK(BM_Qt_IndexAt_HiddenRowsAfterLayout)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(
        argc, argv,
        {{"sizes", "views of 800 x 600 px; 1,000,000 rows of one text column; a folder of 100,000 children"},
         {"peer", "QTreeView over QStandardItemModel; uniform row heights where every row has one height"},
         {"clock", "CPU time until the asked row, row top, rectangle or index is returned"}});
}
