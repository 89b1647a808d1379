// The grid view's layout beside QTreeView over a QStandardItemModel holding the
// same rows, in the same run:
// - the row at a height at the last row of 1,000,000 rows with every tenth row
//   hidden and every seventh row of its own height (after the first lookup,
//   which fills the row tops; that fill is measured on its own);
// - laying out 50 columns of mixed width expressions (fixed, percentage and
//   shares) against a QHeaderView stretching 50 sections to the same width.
//
// Goals: each under 50 ms at 1,000,000 rows, and no slower than Qt.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

#include <memory>
#include <string>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/RowLayout.h"

namespace {

using ZarvoDataView::Internal::ColumnFitSettings;
using ZarvoDataView::Internal::ColumnLayout;
using ZarvoDataView::Internal::ColumnLayoutHost;
using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::RowLayout;
using ZarvoDataView::Internal::RowLayoutHost;

constexpr int kRows = 1'000'000;

bool Hidden(int i) { return i % 10 == 5; }
int OwnHeight(int i) { return i % 7 == 3 ? 31 : 0; }

struct Rows : RowLayoutHost {
    std::shared_ptr<DataSource> store = std::make_shared<DataSource>();
    const DataSource& LayoutStore() const override { return *store; }
    std::int64_t LayoutRowHeight(std::int64_t row) override {
        return store->RowHidden(row) ? 0 : store->RowHeight(row);
    }
    ZarvoDataView::Internal::FloatingGroupRow LayoutFloatingGroup() const override { return {}; }
    double LayoutScrollPositionY() const override { return 0; }
    double LayoutAppliedZoom() const override { return 1; }
    std::int64_t LayoutHeadingSpaceScaled() override { return 20; }
    bool LayoutRowTopsFrozen() const override { return false; }
    void LayoutSetTotalHeight(std::int64_t height) override { store->setTotalRowsHeight(height); }
};

Rows& StoreRows() {
    static Rows rows = [] {
        Rows r;
        r.store->AddColumn("Name");
        for (int i = 0; i < kRows; ++i) r.store->AddRow("Session " + std::to_string(i));
        for (int i = 0; i < kRows; ++i) {
            if (OwnHeight(i)) r.store->setRowHeight(i, OwnHeight(i));
            if (Hidden(i)) r.store->setRowHidden(i, true);
        }
        return r;
    }();
    return rows;
}

// The application and the Qt peer live until the process ends (tearing a
// million-row model down at exit is not what is measured).
QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_grid_view_layout";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

struct QtRows {
    QStandardItemModel model;
    QTreeView view;
    QtRows() {
        model.setColumnCount(1);
        for (int i = 0; i < kRows; ++i) {
            auto* item = new QStandardItem(QString::fromStdString("Session " + std::to_string(i)));
            if (OwnHeight(i)) item->setSizeHint(QSize(100, OwnHeight(i)));
            model.appendRow(item);
        }
        view.setModel(&model);
        for (int i = 0; i < kRows; ++i)
            if (Hidden(i)) view.setRowHidden(i, QModelIndex(), true);
        view.resize(800, 600);
        view.show();
    }
};

QtRows& QtStore() {
    App();
    static QtRows* rows = new QtRows;
    return *rows;
}

void BM_RowFromY_FillTops(benchmark::State& state) {
    Rows& rows = StoreRows();
    for (auto _ : state) {
        RowLayout layout;
        benchmark::DoNotOptimize(layout.RowTop(rows, kRows - 1));
    }
}
BENCHMARK(BM_RowFromY_FillTops)->Unit(benchmark::kMillisecond);

void BM_RowFromY_LastRow(benchmark::State& state) {
    Rows& rows = StoreRows();
    RowLayout layout;
    const std::int64_t y = layout.RowTop(rows, kRows - 1) + 1;
    for (auto _ : state) benchmark::DoNotOptimize(layout.RowFromY(rows, y, true));
}
BENCHMARK(BM_RowFromY_LastRow)->Unit(benchmark::kMicrosecond);

void BM_Qt_IndexAtLastRow(benchmark::State& state) {
    QtRows& qt = QtStore();
    qt.view.scrollToBottom();
    QApplication::processEvents();
    const QRect last = qt.view.visualRect(qt.model.index(kRows - 1, 0));
    for (auto _ : state) benchmark::DoNotOptimize(qt.view.indexAt(last.center()));
}
BENCHMARK(BM_Qt_IndexAtLastRow)->Unit(benchmark::kMicrosecond);

struct Columns : ColumnLayoutHost {
    std::int64_t content = 0;
    ZarvoDataView::Internal::ColumnLayoutView LayoutView() const override { return {1600, 12, true, 1, 1, 1}; }
    std::int64_t LayoutContentWidth() const override { return content; }
    void LayoutSetContentWidth(std::int64_t w) override { content = w; }
};

void BM_ColumnWidths50(benchmark::State& state) {
    DataSource store;
    store.setColumnCount(50);
    for (int i = 0; i < 50; ++i)
        store.Column(i)->WidthExpression = i % 3 == 0 ? "40" : i % 3 == 1 ? "2%" : std::to_string(1 + i % 4) + "*";
    Columns host;
    ColumnFitSettings fit;
    fit.ColumnResizingMode = 1;
    fit.AllowsOverflow = true;
    ColumnLayout layout;
    for (auto _ : state) benchmark::DoNotOptimize(layout.Calculate_ColumnWidths(store, host, fit).data());
}
BENCHMARK(BM_ColumnWidths50)->Unit(benchmark::kMicrosecond);

void BM_Qt_HeaderStretch50(benchmark::State& state) {
    App();
    QStandardItemModel model(0, 50);
    QHeaderView header(Qt::Horizontal);
    header.setModel(&model);
    header.setSectionResizeMode(QHeaderView::Stretch);
    int width = 1586;
    for (auto _ : state) {
        header.resize(width, 20);  // a new width each time so the sections are laid out again
        header.resizeSections(QHeaderView::Stretch);
        benchmark::DoNotOptimize(header.sectionSize(49));
        width = width == 1586 ? 1585 : 1586;
    }
}
BENCHMARK(BM_Qt_HeaderStretch50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
