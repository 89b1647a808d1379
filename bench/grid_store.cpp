// The grid's data store at 100,000 and 1,000,000 rows of four text columns,
// beside the same work on a QStandardItemModel (the model a Qt program would
// otherwise pick): appending rows, inserting at the top, finding a row again
// after an insert, filling a folder with 100,000 children, collapsing and
// expanding it (refilled by text, or by token as the sessions list hands its
// rows over), selecting every row and listing the selection, picking up and
// dropping 10,000 rows, removing one row and removing a tenth of the rows one
// by one at scattered places, and the memory a row costs.
//
// Two data sets (the second argument): 0, short texts of 3 to 14 bytes that
// fit a value's inline text; 1, realistic texts: session labels, host names
// and command lines of 20 to 60 bytes (and a short login name).
//
// Memory per row is measured two ways, the same for both containers: the
// allocator's bytes in use, heap and separately mapped blocks together
// (bytes_per_row), and the growth of the resident set of a child process that
// builds the rows and nothing else (rss_per_row).
//
// Every figure is CPU time of this single-threaded process; building the
// texts, and tearing a store or model down, happen outside the clock. The
// clock stops when the last operation has returned. The peer is a
// QStandardItemModel with four columns filled by appendRow, insertRow,
// removeRow and takeRow, as a Qt program fills one; its texts are converted
// to QString inside the clock, as ours are copied into the store.
//
// Goals: no operation above 100 ms at 100,000 rows; at least 5 times faster
// and 5 times less memory than QStandardItemModel; removing one row of
// 1,000,000 within 10 times Qt's time and 100,000 scattered removals from
// 1,000,000 under 1 s.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QItemSelectionModel>
#include <QStandardItemModel>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "grid/store/ColumnValues.h"
#include "grid/store/DataSource.h"

#include "BenchSupport.h"

namespace {

using ZarvoDataView::Internal::ChildRows;
using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::RowTextSource;
using ZarvoDataView::Internal::store::TextArena;

constexpr int kFolderChildren = 100000;
constexpr int kDragged = 10000;
constexpr int kMmapThreshold = 32 << 20;  // the most glibc raises it to by itself on 64-bit systems

using RowTexts = std::array<std::string, 4>;

RowTexts ShortTexts(std::int64_t i) {
    const std::string n = std::to_string(i);
    return {"Session " + n, "host" + n + ".lan", "user" + n, "SSH"};
}

// Session labels (20 to 40 bytes), host names (20 to 40 bytes), a login name
// and a command line (40 to 60 bytes), made from the row number.
RowTexts RealisticTexts(std::int64_t i) {
    static const char* const kPlaces[] = {"Production", "Staging", "Backup", "Build farm", "Office", "Lab"};
    static const char* const kRoles[] = {"database primary", "web front end", "mail relay", "log collector",
                                         "CI runner", "file server"};
    static const char* const kZones[] = {"eu-west-1", "us-east-2", "ap-south-1", "dc2", "home"};
    static const char* const kUsers[] = {"deploy", "root", "admin", "jenkins", "backup", "maria"};
    std::mt19937 rng(static_cast<unsigned>(i));
    auto one = [&](const auto& list) { return std::string(list[rng() % std::size(list)]); };
    const std::string n = std::to_string(i % 1000);
    const std::string zone = one(kZones);
    std::string label = one(kPlaces) + " " + one(kRoles) + " " + n + " (" + zone + ")";
    const std::string host = "srv-" + n + "." + zone + ".corp.example.net";
    const std::string user = one(kUsers);
    std::string command = "ssh -p " + std::to_string(22 + rng() % 3000) + " " + user + "@" + host;
    label.resize(std::clamp<std::size_t>(label.size(), 20, 40), '.');
    command.resize(std::clamp<std::size_t>(command.size(), 40, 60), ' ');
    return {label, host, user, command};
}

// The texts of rows 0 .. n-1 of a data set (0: short, 1: realistic), made once.
const std::vector<std::vector<std::string>>& Rows(std::int64_t n, std::int64_t set = 0) {
    static std::map<std::pair<std::int64_t, std::int64_t>, std::vector<std::vector<std::string>>> cache;
    auto& rows = cache[{n, set}];
    if (rows.empty()) {
        rows.reserve(static_cast<std::size_t>(n));
        for (std::int64_t i = 0; i < n; ++i) {
            const RowTexts t = set == 0 ? ShortTexts(i) : RealisticTexts(i);
            rows.push_back({t[0], t[1], t[2], t[3]});
        }
    }
    return rows;
}

std::unique_ptr<DataSource> NewStore(std::int64_t n, std::int64_t set = 0) {
    auto store = std::make_unique<DataSource>();
    for (const char* heading : {"Name", "Host", "User", "Protocol"}) store->AddColumn(heading);
    for (const auto& texts : Rows(n, set)) store->AddRow(texts);
    return store;
}

QList<QStandardItem*> QtItems(const std::vector<std::string>& texts) {
    QList<QStandardItem*> items;
    items.reserve(4);
    for (const std::string& text : texts) items.append(new QStandardItem(QString::fromStdString(text)));
    return items;
}

std::unique_ptr<QStandardItemModel> NewQtModel(std::int64_t n, std::int64_t set = 0) {
    auto model = std::make_unique<QStandardItemModel>(0, 4);
    for (const auto& texts : Rows(n, set)) model->appendRow(QtItems(texts));
    return model;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

// Both sizes with both data sets.
void SizesAndSets(benchmark::internal::Benchmark* b) {
    b->ArgNames({"rows", "set"});
    for (std::int64_t set : {0, 1}) {
        for (std::int64_t n : {100000, 1000000}) b->Args({n, set});
    }
    b->Unit(benchmark::kMillisecond);
}

// ---- Appending rows ---------------------------------------------------------------------------

// Each side builds in the heap as its user's program has it: nothing is
// handed back to the system between the builds. Each side builds the rows
// once untimed before its timed builds, so every timed build is a rebuild
// that reuses what the one before freed, whichever benchmark ran before it
// (a program's first list of the process takes fresh pages on either side).

// Builds once untimed, then times `build` (which makes and returns the rows)
// each iteration; the teardown is not timed.
template <class Build>
void TimeRebuilds(benchmark::State& state, Build build) {
    build().reset();
    for (auto _ : state) {
        auto built = build();
        benchmark::DoNotOptimize(built.get());
        state.PauseTiming();
        built.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Store_Append(benchmark::State& state) {
    const std::int64_t n = state.range(0), set = state.range(1);
    Rows(n, set);
    TimeRebuilds(state, [&] { return NewStore(n, set); });
}
BENCHMARK(BM_Store_Append)->Apply(SizesAndSets)->Iterations(3);

void BM_Qt_Append(benchmark::State& state) {
    const std::int64_t n = state.range(0), set = state.range(1);
    Rows(n, set);
    TimeRebuilds(state, [&] { return NewQtModel(n, set); });
}
BENCHMARK(BM_Qt_Append)->Apply(SizesAndSets)->Iterations(3);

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

// The same refill with the children handed over as the sessions list hands
// them: by token, in blocks of 4,096, two columns whose texts and tags stay
// the owner's until read (none is read here).
class NumberedTexts : public RowTextSource {
public:
    std::string_view RowText(std::uint64_t token, std::size_t field) const override {
        text_ = std::to_string(token) + (field == 0 ? " label" : " key");
        return text_;
    }

private:
    mutable std::string text_;
};

void BM_Store_CollapseExpandRefilledByToken(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    auto store = NewStore(n);
    store->iHierarchical = true;
    store->setRowTextSource(std::make_shared<NumberedTexts>());
    const std::int64_t folder = n / 2;
    const auto refill = [&] {
        constexpr std::size_t kBlock = 4096;
        for (std::size_t first = 0; first < kFolderChildren; first += kBlock) {
            ChildRows rows;
            rows.columns = 2;
            rows.cellTagColumn = 1;
            rows.tagsFromSource = true;
            const std::size_t end = std::min<std::size_t>(kFolderChildren, first + kBlock);
            for (std::size_t k = first; k < end; ++k) rows.tokens.push_back(k + 1);
            store->InsertChildRows(folder, folder + 1 + static_cast<std::int64_t>(first), std::move(rows));
        }
    };
    store->setRowExpanded(folder, true);
    refill();
    for (auto _ : state) {
        store->setRowExpanded(folder, false);
        store->setRowExpanded(folder, true);
        refill();
    }
}
BENCHMARK(BM_Store_CollapseExpandRefilledByToken)->Apply(Sizes)->Iterations(3);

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

// ---- Removing rows one by one ------------------------------------------------------------------------------

// The places of `count` removals from a list of n rows, each uniform over the
// rows left at that moment.
std::vector<int> RemovalPlaces(std::int64_t n, std::int64_t count) {
    std::mt19937 rng(77);
    std::vector<int> places;
    places.reserve(static_cast<std::size_t>(count));
    for (std::int64_t k = 0; k < count; ++k) places.push_back(static_cast<int>(rng() % static_cast<std::uint64_t>(n - k)));
    return places;
}

// Removals timed one by one: two full rounds of the 4,096 removals after which
// the store compacts its row list, so the mean includes the compactions. The
// peer does the same removals.
constexpr std::int64_t kSingleRemovals = 2 * 4096;

// Destroying a QStandardItemModel of many rows after scattered removals takes
// minutes (each item's destructor looks its index up along the row), so the
// removal benchmarks leave their models undestroyed (the process ends soon).
void LeaveModel(std::unique_ptr<QStandardItemModel> model) { static_cast<void>(model.release()); }

// One removal at a time (microseconds each): kSingleRemovals removals at
// scattered places; the time reported is their mean.
void BM_Store_RemoveOne(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    auto store = NewStore(n);
    const std::vector<int> places = RemovalPlaces(n, kSingleRemovals);
    std::size_t k = 0;
    for (auto _ : state) store->RemoveRow(places[k++]);
    state.counters["rows_left"] = static_cast<double>(store->Count());
    state.SetLabel("mean of " + std::to_string(kSingleRemovals) + " removals, row list compactions included");
}
BENCHMARK(BM_Store_RemoveOne)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->Iterations(kSingleRemovals);

void BM_Qt_RemoveOne(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    auto model = NewQtModel(n);
    const std::vector<int> places = RemovalPlaces(n, kSingleRemovals);
    std::size_t k = 0;
    for (auto _ : state) model->removeRow(places[k++]);
    state.counters["rows_left"] = static_cast<double>(model->rowCount());
    state.SetLabel("mean of " + std::to_string(kSingleRemovals) + " removals");
    LeaveModel(std::move(model));
}
BENCHMARK(BM_Qt_RemoveOne)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->Iterations(kSingleRemovals);

// A tenth of the rows removed one by one at scattered places.
void BM_Store_RemoveTenthScattered(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const std::vector<int> places = RemovalPlaces(n, n / 10);
    for (auto _ : state) {
        state.PauseTiming();
        auto store = NewStore(n);
        state.ResumeTiming();
        for (const int r : places) store->RemoveRow(r);
        state.PauseTiming();
        if (store->Count() != n - n / 10) state.SkipWithError("wrong count");
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Store_RemoveTenthScattered)->Apply(Sizes)->Iterations(3);

void BM_Qt_RemoveTenthScattered(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const std::vector<int> places = RemovalPlaces(n, n / 10);
    for (auto _ : state) {
        state.PauseTiming();
        auto model = NewQtModel(n);
        state.ResumeTiming();
        for (const int r : places) model->removeRow(r);
        state.PauseTiming();
        LeaveModel(std::move(model));
        state.ResumeTiming();
    }
}
// At 100,000 rows only: at 1,000,000 one run takes about nine minutes (some
// 5 ms a removal).
BENCHMARK(BM_Qt_RemoveTenthScattered)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Memory per row ---------------------------------------------------------------------------------------

// The store keeps the full text blocks of the stores let go for the next
// ones (the heap likewise keeps what Qt's items freed, outside its bytes in
// use): the store's memory is measured after handing them back, so that the
// rows built count every block they hold.

// The allocator's bytes in use: the heap's and those of blocks it mapped by
// themselves (large arrays), which mallinfo2's uordblks leaves out.
std::size_t AllocatedBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The resident set of this process, in bytes.
std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Runs build() in a child process and returns the growth of the child's
// resident set (the built rows are kept until it is read), in bytes; 0 when
// the child fails.
template <class Build>
double ResidentGrowthInChild(Build build) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return 0;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        malloc_trim(0);
        const std::size_t before = ResidentBytes();
        auto built = build();
        const double grown = static_cast<double>(ResidentBytes()) - static_cast<double>(before);
        if (write(pipeEnds[1], &grown, sizeof grown) != static_cast<ssize_t>(sizeof grown)) _exit(1);
        _exit(built ? 0 : 1);
    }
    close(pipeEnds[1]);
    double grown = 0;
    if (child < 0 || read(pipeEnds[0], &grown, sizeof grown) != static_cast<ssize_t>(sizeof grown)) grown = 0;
    close(pipeEnds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return grown;
}

void BM_Store_MemoryPerRow(benchmark::State& state) {
    const std::int64_t n = state.range(0), set = state.range(1);
    Rows(n, set);
    double perRow = 0;
    for (auto _ : state) {
        TextArena::ReleaseSpareBlocks();
        const std::size_t before = AllocatedBytes();
        auto store = NewStore(n, set);
        perRow = static_cast<double>(AllocatedBytes() - before) / static_cast<double>(n);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_row"] = perRow;
    TextArena::ReleaseSpareBlocks();
    state.counters["rss_per_row"] = ResidentGrowthInChild([&] { return NewStore(n, set); }) / static_cast<double>(n);
}
BENCHMARK(BM_Store_MemoryPerRow)->Apply(SizesAndSets)->Iterations(1);

void BM_Qt_MemoryPerRow(benchmark::State& state) {
    const std::int64_t n = state.range(0), set = state.range(1);
    Rows(n, set);
    double perRow = 0;
    for (auto _ : state) {
        const std::size_t before = AllocatedBytes();
        auto model = NewQtModel(n, set);
        perRow = static_cast<double>(AllocatedBytes() - before) / static_cast<double>(n);
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_row"] = perRow;
    state.counters["rss_per_row"] = ResidentGrowthInChild([&] { return NewQtModel(n, set); }) / static_cast<double>(n);
}
BENCHMARK(BM_Qt_MemoryPerRow)->Apply(SizesAndSets)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // glibc raises its mmap and trim thresholds the first time a large block
    // is freed (up to 32 MiB and twice that). Until then the free top of the
    // heap is handed back after every teardown and the next build faults its
    // pages in afresh, so whichever benchmark ran first paid for fresh pages
    // and the others did not. Starting at the raised thresholds makes every
    // benchmark, ours and the peer's, run in the heap the others already had.
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, 2 * kMmapThreshold);
    StateConditions({{"rows", "100,000 and 1,000,000 rows of four text columns"},
                     {"texts", "set 0: 3 to 14 bytes; set 1: 20 to 60 bytes (a login name shorter)"},
                     {"clock", "CPU time until the last operation returns; text making and teardown not timed"},
                     {"appends", "each side builds once untimed, then times rebuilds; nothing handed back to the system between"},
                     {"heap", "glibc, mmap threshold 32 MiB and trim threshold 64 MiB from the start"},
                     {"memory", "the store's kept spare text blocks handed back before its memory is measured"},
                     {"peer", "QStandardItemModel, four columns, rows as lists of QStandardItem"}});
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
