// The grid's data store at 100,000 and 1,000,000 rows of four text columns,
// beside the same work on a QStandardItemModel (the model a Qt program would
// otherwise pick): appending rows, inserting at the top, finding a row again
// after an insert, filling a folder with 100,000 children, collapsing and
// expanding it, selecting every row and listing the selection, picking up and
// dropping 10,000 rows, and the memory a row costs.
//
// Goals: no operation above 100 ms at 100,000 rows; at least 5 times faster
// and 5 times less memory than QStandardItemModel.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QItemSelectionModel>
#include <QStandardItemModel>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"

namespace {

using ZarvoDataView::Internal::DataSource;

constexpr int kFolderChildren = 100000;
constexpr int kDragged = 10000;

using RowTexts = std::array<std::string, 4>;

RowTexts TextsOf(std::int64_t i) {
    const std::string n = std::to_string(i);
    return {"Session " + n, "host" + n + ".lan", "user" + n, "SSH"};
}

// The texts of rows 0 .. n-1, made once per size.
const std::vector<std::vector<std::string>>& Rows(std::int64_t n) {
    static std::map<std::int64_t, std::vector<std::vector<std::string>>> cache;
    auto& rows = cache[n];
    if (rows.empty()) {
        rows.reserve(static_cast<std::size_t>(n));
        for (std::int64_t i = 0; i < n; ++i) {
            const RowTexts t = TextsOf(i);
            rows.push_back({t[0], t[1], t[2], t[3]});
        }
    }
    return rows;
}

std::unique_ptr<DataSource> NewStore(std::int64_t n) {
    auto store = std::make_unique<DataSource>();
    for (const char* heading : {"Name", "Host", "User", "Protocol"}) store->AddColumn(heading);
    for (const auto& texts : Rows(n)) store->AddRow(texts);
    return store;
}

QList<QStandardItem*> QtItems(const std::vector<std::string>& texts) {
    QList<QStandardItem*> items;
    items.reserve(4);
    for (const std::string& text : texts) items.append(new QStandardItem(QString::fromStdString(text)));
    return items;
}

std::unique_ptr<QStandardItemModel> NewQtModel(std::int64_t n) {
    auto model = std::make_unique<QStandardItemModel>(0, 4);
    for (const auto& texts : Rows(n)) model->appendRow(QtItems(texts));
    return model;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

// ---- Appending rows ---------------------------------------------------------------------------

void BM_Store_Append(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    Rows(n);
    for (auto _ : state) {
        auto store = NewStore(n);
        benchmark::DoNotOptimize(store->Count());
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Store_Append)->Apply(Sizes)->Iterations(3);

void BM_Qt_Append(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    Rows(n);
    for (auto _ : state) {
        auto model = NewQtModel(n);
        benchmark::DoNotOptimize(model->rowCount());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Qt_Append)->Apply(Sizes)->Iterations(3);

// ---- Inserting at the top 1,000 times ------------------------------------------------------------

void BM_Store_InsertTop1000(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    auto store = NewStore(n);
    const std::vector<std::string> texts{"New", "new.lan", "someone", "SSH"};
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) store->InsertRow(0, texts, -1);
    }
}
BENCHMARK(BM_Store_InsertTop1000)->Apply(Sizes)->Iterations(5);

void BM_Qt_InsertTop1000(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    auto model = NewQtModel(n);
    const std::vector<std::string> texts{"New", "new.lan", "someone", "SSH"};
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) model->insertRow(0, QtItems(texts));
    }
}
BENCHMARK(BM_Qt_InsertTop1000)->Apply(Sizes)->Iterations(5);

// ---- Finding a row again after an insert ------------------------------------------------------------

void BM_Store_RowByIDAfterInsert(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    auto store = NewStore(n);
    const std::uint32_t id = store->Rows(n / 2);
    const std::vector<std::string> texts{"New", "new.lan", "someone", "SSH"};
    for (auto _ : state) {
        store->InsertRow(0, texts, -1);
        benchmark::DoNotOptimize(store->RowByID(id));
    }
}
BENCHMARK(BM_Store_RowByIDAfterInsert)->Apply(Sizes)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_Qt_RowOfItemAfterInsert(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    auto model = NewQtModel(n);
    QStandardItem* item = model->item(static_cast<int>(n / 2));
    const std::vector<std::string> texts{"New", "new.lan", "someone", "SSH"};
    for (auto _ : state) {
        model->insertRow(0, QtItems(texts));
        benchmark::DoNotOptimize(item->row());
    }
}
BENCHMARK(BM_Qt_RowOfItemAfterInsert)->Apply(Sizes)->Unit(benchmark::kMicrosecond)->Iterations(200);

// ---- A folder with 100,000 children --------------------------------------------------------------------

// A store of n rows whose middle row is a folder filled with `children` rows.
std::unique_ptr<DataSource> StoreWithFolder(std::int64_t n, bool persist) {
    auto store = NewStore(n);
    store->iHierarchical = true;
    store->ChildrenPersist = persist;
    store->CurrentParent = n / 2;
    for (const auto& texts : Rows(kFolderChildren)) store->AddRow(texts);
    store->CurrentParent = -1;
    store->setRowExpanded(n / 2, true);
    return store;
}

void BM_Store_FillFolder100k(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    Rows(kFolderChildren);
    for (auto _ : state) {
        state.PauseTiming();
        auto store = NewStore(n);
        state.ResumeTiming();
        store->CurrentParent = n / 2;  // as the view does around the owner's expand event
        for (const auto& texts : Rows(kFolderChildren)) store->AddRow(texts);
        store->CurrentParent = -1;
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Store_FillFolder100k)->Apply(Sizes)->Iterations(3);

void BM_Qt_FillFolder100k(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    Rows(kFolderChildren);
    for (auto _ : state) {
        state.PauseTiming();
        auto model = NewQtModel(n);
        QStandardItem* folder = model->item(static_cast<int>(n / 2));
        state.ResumeTiming();
        for (const auto& texts : Rows(kFolderChildren)) folder->appendRow(QtItems(texts));
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Qt_FillFolder100k)->Apply(Sizes)->Iterations(3);

// Children kept while collapsed: collapsing hides them, expanding shows them.
void BM_Store_CollapseExpandKept(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    auto store = StoreWithFolder(n, true);
    for (auto _ : state) {
        store->setRowExpanded(n / 2, false);
        store->setRowExpanded(n / 2, true);
    }
}
BENCHMARK(BM_Store_CollapseExpandKept)->Apply(Sizes)->Iterations(5);

// Children not kept (the application's setting): collapsing removes them and
// the owner adds them again when the folder expands.
void BM_Store_CollapseExpandRefilled(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    auto store = StoreWithFolder(n, false);
    for (auto _ : state) {
        store->setRowExpanded(n / 2, false);
        store->CurrentParent = n / 2;
        store->setRowExpanded(n / 2, true);
        for (const auto& texts : Rows(kFolderChildren)) store->AddRow(texts);
        store->CurrentParent = -1;
    }
}
BENCHMARK(BM_Store_CollapseExpandRefilled)->Apply(Sizes)->Iterations(3);

void BM_Qt_CollapseExpandRefilled(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    auto model = NewQtModel(n);
    QStandardItem* folder = model->item(static_cast<int>(n / 2));
    for (const auto& texts : Rows(kFolderChildren)) folder->appendRow(QtItems(texts));
    for (auto _ : state) {
        folder->removeRows(0, folder->rowCount());
        for (const auto& texts : Rows(kFolderChildren)) folder->appendRow(QtItems(texts));
    }
}
BENCHMARK(BM_Qt_CollapseExpandRefilled)->Apply(Sizes)->Iterations(3);

// ---- Selecting every row and listing the selection --------------------------------------------------------

void BM_Store_SelectAllSelectedRows(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    auto store = NewStore(n);
    for (auto _ : state) {
        store->ClearSelections();
        for (std::int64_t r = 0; r < n; ++r) store->setSelected(r, true);
        benchmark::DoNotOptimize(store->SelectedRows(true).size());
    }
}
BENCHMARK(BM_Store_SelectAllSelectedRows)->Apply(Sizes)->Iterations(5);

void BM_Qt_SelectAllSelectedRows(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    auto model = NewQtModel(n);
    QItemSelectionModel selection(model.get());
    for (auto _ : state) {
        selection.clear();
        selection.select(QItemSelection(model->index(0, 0), model->index(static_cast<int>(n - 1), 3)),
                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        benchmark::DoNotOptimize(selection.selectedRows().size());
    }
}
BENCHMARK(BM_Qt_SelectAllSelectedRows)->Apply(Sizes)->Iterations(5);

// ---- Picking up 10,000 rows and dropping them ---------------------------------------------------------------

void BM_Store_PickUpDrop10k(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    auto store = NewStore(n);
    const std::int64_t stride = n / kDragged;
    for (auto _ : state) {
        state.PauseTiming();
        store->ClearSelections();
        for (std::int64_t r = 1; r < n; r += stride) store->setSelected(r, true);
        state.ResumeTiming();
        store->pickUpSelectedRows();
        benchmark::DoNotOptimize(store->InsertPickedUpRowsAt(0, true));
    }
}
BENCHMARK(BM_Store_PickUpDrop10k)->Apply(Sizes)->Iterations(5);

void BM_Qt_TakeInsert10k(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    auto model = NewQtModel(n);
    const std::int64_t stride = n / kDragged;
    for (auto _ : state) {
        std::vector<QList<QStandardItem*>> taken;
        taken.reserve(kDragged);
        for (std::int64_t r = (kDragged - 1) * stride + 1; r >= 1; r -= stride) {
            taken.push_back(model->takeRow(static_cast<int>(r)));
        }
        for (auto& row : taken) model->insertRow(0, row);
    }
}
BENCHMARK(BM_Qt_TakeInsert10k)->Apply(Sizes)->Iterations(1);

// ---- Memory per row ---------------------------------------------------------------------------------------

std::size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_Store_MemoryPerRow(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    Rows(n);
    double perRow = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        auto store = NewStore(n);
        perRow = static_cast<double>(HeapInUse() - before) / static_cast<double>(n);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_row"] = perRow;
}
BENCHMARK(BM_Store_MemoryPerRow)->Apply(Sizes)->Iterations(1);

void BM_Qt_MemoryPerRow(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    Rows(n);
    double perRow = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        auto model = NewQtModel(n);
        perRow = static_cast<double>(HeapInUse() - before) / static_cast<double>(n);
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_row"] = perRow;
}
BENCHMARK(BM_Qt_MemoryPerRow)->Apply(Sizes)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
