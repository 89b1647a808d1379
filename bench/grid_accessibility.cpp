// The grid on the accessibility bus at 50,000 rows, every tenth hidden, beside
// QTreeView over a QStandardItemModel holding the same rows, in the same run:
// - a screen reader's read of the screen after the rows changed: the
//   interface asked for its row and child counts and the name and state of
//   the 30 rows' cells from the middle of the list, right after a row was
//   hidden (the shown rows are listed again); Qt: the same of QAccessibleTree
//   right after a row was hidden (setRowHidden); each view has laid its rows
//   out again (as its next paint does) before the clock runs;
// - what the view's own work pays for the accessible face while no
//   assistive technology has asked for it: a row hidden and shown again
//   (the row tops reset twice), the row layout pass and a selection change
//   with its Change event, beside the same view after its interface was made
//   (the difference is what the face costs once asked for).
//
// Goals: the read under 1 ms and no slower than Qt's; without an interface
// the view's work costs what it costs without the face (one look-up in an
// empty table per call).

#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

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

constexpr int kRows = 50'000;
constexpr int kReadColumns = 2;
constexpr int kScreenRows = 30;
constexpr int kFirstRead = 20'000;  // the shown row the read starts at
constexpr std::int64_t kViewWidth = 400;
constexpr std::int64_t kViewHeight = 600;

bool Hidden(int i) { return i % 10 == 5; }
std::string Text(int i) { return "Session " + std::to_string(i); }

class BenchView : public DataViewInternals {
public:
    void PaintInto(fw::Graphics& g) { Event_Paint(g, {fw::Rect(0, 0, kViewWidth, kViewHeight)}); }
};

// A view over the rows, open in a headless window and painted once.
struct OpenedView {
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<BenchView> view;
    OpenedView() : view(view_bench::OpenInWindow<BenchView>(window, kViewWidth, kViewHeight)) {
        auto store = std::make_shared<DataSource>();
        store->AddColumn("Name");
        store->AddColumn("Command");
        for (int i = 0; i < kRows; ++i) store->AddRow(std::vector<std::string>{Text(i), "ssh " + Text(i)});
        for (int i = 0; i < kRows; ++i)
            if (Hidden(i)) store->setRowHidden(i, true);
        view->iSetDataSource(store);
        view_bench::CompleteAddedRows(*view);
        auto picture = fw::Picture::Create(static_cast<int>(kViewWidth), static_cast<int>(kViewHeight));
        view->PaintInto(*picture->Graphics());
    }
};

// Two views of the same rows: one never asked for (no interface), one whose
// interface a screen reader has made. They live to the end of the process.
OpenedView& Unasked() {
    static OpenedView* opened = new OpenedView;
    return *opened;
}
OpenedView& Asked() {
    static OpenedView* opened = new OpenedView;
    return *opened;
}

// The read of a screen of rows: counts, then each cell's name and state.
void ReadScreen(QAccessibleInterface* grid, int firstChild, int columns) {
    benchmark::DoNotOptimize(grid->childCount());
    benchmark::DoNotOptimize(grid->tableInterface()->rowCount());
    for (int i = 0; i < kScreenRows * columns; ++i) {
        QAccessibleInterface* cell = grid->child(firstChild + i);
        benchmark::DoNotOptimize(cell->text(QAccessible::Name));
        benchmark::DoNotOptimize(cell->state());
    }
}

void BM_Grid_ReadAScreenAfterAChange(benchmark::State& state) {
    BenchView& view = *Asked().view;
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(view.NativeWidget());
    if (grid == nullptr || grid->tableInterface() == nullptr) {
        state.SkipWithError("the grid has no accessible table");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        view.setiRowHidden(1, !view.iRowHidden(1));
        // The view lays its rows out again as its next paint does.
        view_bench::CompleteAddedRows(view);
        benchmark::DoNotOptimize(GridRowsOf(view).RowTop(kRows - 1));
        state.ResumeTiming();
        ReadScreen(grid, kFirstRead * kReadColumns, kReadColumns);
    }
}
BENCHMARK(BM_Grid_ReadAScreenAfterAChange)->Unit(benchmark::kMicrosecond);

struct QtRows {
    QStandardItemModel model;
    QTreeView view;
    QtRows() {
        model.setColumnCount(kReadColumns);
        for (int i = 0; i < kRows; ++i) {
            QList<QStandardItem*> row{new QStandardItem(QString::fromStdString(Text(i))),
                                      new QStandardItem(QString::fromStdString("ssh " + Text(i)))};
            model.appendRow(row);
        }
        view.setModel(&model);
        view.setUniformRowHeights(true);
        for (int i = 0; i < kRows; ++i)
            if (Hidden(i)) view.setRowHidden(i, QModelIndex(), true);
        view.resize(static_cast<int>(kViewWidth), static_cast<int>(kViewHeight));
        view.show();
        QApplication::processEvents();
    }
};

void BM_Qt_ReadAScreenAfterAChange(benchmark::State& state) {
    static QtRows* qt = new QtRows;
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&qt->view);
    if (tree == nullptr || tree->tableInterface() == nullptr) {
        state.SkipWithError("Qt's tree view has no accessible table here");
        return;
    }
    bool hidden = false;
    for (auto _ : state) {
        state.PauseTiming();
        hidden = !hidden;
        qt->view.setRowHidden(1, QModelIndex(), hidden);
        // The view lays its items out again as its next paint does.
        qt->view.doItemsLayout();
        benchmark::DoNotOptimize(qt->view.visualRect(qt->model.index(kRows - 1, 0)));
        state.ResumeTiming();
        // QAccessibleTree puts the heading row first.
        ReadScreen(tree, (kFirstRead + 1) * kReadColumns, kReadColumns);
    }
}
BENCHMARK(BM_Qt_ReadAScreenAfterAChange)->Unit(benchmark::kMicrosecond);

// The view's work that tells the accessible face: a row hidden and shown
// again, the row layout pass, a selection change and its Change event.
void ViewWork(BenchView& view) {
    view.setiRowHidden(3, true);
    view.setiRowHidden(3, false);
    view_bench::CompleteAddedRows(view);
    view.setiListIndex(7);
}

void BM_Grid_ViewWorkWithoutAnInterface(benchmark::State& state) {
    BenchView& view = *Unasked().view;
    for (auto _ : state) ViewWork(view);
}
BENCHMARK(BM_Grid_ViewWorkWithoutAnInterface)->Unit(benchmark::kMicrosecond);

void BM_Grid_ViewWorkWithAnInterface(benchmark::State& state) {
    BenchView& view = *Asked().view;
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(view.NativeWidget());
    ReadScreen(grid, 0, kReadColumns);  // the screen reader has read the top of the list
    for (auto _ : state) ViewWork(view);
}
BENCHMARK(BM_Grid_ViewWorkWithAnInterface)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(
        argc, argv,
        {{"sizes", "views of 400 x 600 px; 50,000 rows of two text columns, every tenth hidden"},
         {"peer", "QTreeView over QStandardItemModel with uniform row heights, read through QAccessibleTree"},
         {"clock", "CPU time of the counts and 30 rows' cell names and states; of the view's work"},
         {"events", "the offscreen platform has no accessibility bridge: no event is sent by either"}});
}
