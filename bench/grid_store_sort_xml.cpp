// The grid store's sort and XML form at list sizes a user may reach, with
// QStandardItemModel + QSortFilterProxyModel doing the same sort as the
// reference a Qt program would otherwise use.
//
// The rows are a tree of four text columns: one folder per ten rows with
// nine children under it. Each timed sort starts from the order that a sort
// by another column left, so no run sorts an already sorted list.
//
// The XML round trip through a file: WriteXML streaming into the file, then
// ReadXMLFile filling a new store from it (the file mapped, not copied); for
// information also through the file read into a text held in memory
// (ReadXML), through a text written to memory and read back (WriteXMLText,
// ReadXML) and through a pugixml document. The clock (wall time: the file goes through the kernel)
// stops when the new store holds every row; the new store's teardown and the
// file's removal are not timed. Peak memory is the growth of the resident set's high-water mark in
// a child process over the round trip, against the allocator's bytes of the
// store written.
//
// Goals: sorting 1,000,000 rows under 1.5 s, every operation at 100,000 rows
// under 100 ms, the store's sort at least 5 times faster than the reference;
// the XML round trip through a file of 1,000,000 rows under 2 s with a peak
// memory under 3 times the store's own.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "grid/store/ColumnValues.h"
#include "grid/store/DataSource.h"

#include "BenchSupport.h"

namespace {

using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::store::TextArena;
using ZarvoDataView::Internal::store::TextBuffer;

constexpr int kColumns = 4;

// Texts of 6 to 15 characters: letters in both cases, digits and a space, with
// repeats (about one text in eight occurs more than once).
class TextSource {
public:
    explicit TextSource(unsigned seed) : rng_(seed) {}
    std::string Next() {
        static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
        if (!made_.empty() && rng_() % 8 == 0) return made_[rng_() % made_.size()];
        std::string text(6 + rng_() % 10, ' ');
        for (char& c : text) c = kChars[rng_() % (sizeof(kChars) - 1)];
        if (made_.size() < 4096) made_.push_back(text);
        return text;
    }

private:
    std::mt19937 rng_;
    std::vector<std::string> made_;
};

// Rows of one folder with nine children each, four text values per row.
std::vector<std::vector<std::string>> TreeTexts(std::int64_t rows) {
    TextSource source(12345);
    std::vector<std::vector<std::string>> texts(static_cast<std::size_t>(rows));
    for (auto& row : texts) {
        for (int c = 0; c < kColumns; ++c) row.push_back(source.Next());
    }
    return texts;
}

std::shared_ptr<DataSource> TreeStore(std::int64_t rows) {
    const auto texts = TreeTexts(rows);
    auto store = std::make_shared<DataSource>();
    for (int c = 0; c < kColumns; ++c) store->AddColumn("Column " + std::to_string(c));
    store->iHierarchical = true;
    std::int64_t folder = -1;
    for (std::int64_t i = 0; i < rows; ++i) {
        std::vector<fw::Variant> values;
        for (const std::string& text : texts[static_cast<std::size_t>(i)]) values.emplace_back(text);
        if (i % 10 == 0) {
            store->CurrentParent = -1;
            store->AddRow(values);
            folder = store->LastIndex;
            store->setisFolder(folder, true);
            store->CurrentParent = folder;
        } else {
            store->AddRow(values);
        }
    }
    store->CurrentParent = -1;
    for (int c = 0; c < kColumns; ++c) store->Columns()[static_cast<std::size_t>(c)]->VarType = 8;
    return store;
}

void BM_StoreSortTextTree(benchmark::State& state) {
    auto store = TreeStore(state.range(0));
    bool ascending = true;
    for (auto _ : state) {
        state.PauseTiming();
        store->SortByColumn(3, true);  // another column's order to start from
        state.ResumeTiming();
        store->SortByColumn(0, ascending);
        ascending = !ascending;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreSortTextTree)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same tree in a QStandardItemModel, sorted through a proxy; every
// folder's children are visited so that the proxy sorts them too.
struct QtTree {
    explicit QtTree(std::int64_t rows) {
        const auto texts = TreeTexts(rows);
        model.setColumnCount(kColumns);
        QList<QStandardItem*> folder;
        for (std::int64_t i = 0; i < rows; ++i) {
            QList<QStandardItem*> items;
            for (const std::string& text : texts[static_cast<std::size_t>(i)]) {
                items.append(new QStandardItem(QString::fromStdString(text)));
            }
            if (i % 10 == 0) {
                model.appendRow(items);
                folder = items;
            } else {
                folder.front()->appendRow(items);
            }
        }
        proxy.setSourceModel(&model);
        proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
        proxy.setDynamicSortFilter(false);
    }
    // Sorts and makes the proxy order every folder's children.
    std::int64_t Sort(int column, Qt::SortOrder order) {
        proxy.sort(column, order);
        std::int64_t visited = 0;
        const int top = proxy.rowCount();
        for (int r = 0; r < top; ++r) {
            const QModelIndex parent = proxy.index(r, 0);
            const int children = proxy.rowCount(parent);
            if (children > 0) visited += proxy.index(0, 0, parent).row() + children;
        }
        return visited;
    }
    QStandardItemModel model;
    QSortFilterProxyModel proxy;
};

void BM_QtProxySortTextTree(benchmark::State& state) {
    QtTree tree(state.range(0));
    bool ascending = true;
    for (auto _ : state) {
        state.PauseTiming();
        tree.Sort(3, Qt::AscendingOrder);
        state.ResumeTiming();
        benchmark::DoNotOptimize(tree.Sort(0, ascending ? Qt::AscendingOrder : Qt::DescendingOrder));
        ascending = !ascending;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QtProxySortTextTree)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- XML ------------------------------------------------------------------------

void BM_StoreToXML(benchmark::State& state) {
    auto store = TreeStore(state.range(0));
    for (auto _ : state) {
        auto document = store->toXML({}, true, true, false, true);
        benchmark::DoNotOptimize(document.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreToXML)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The document as a reader gets it from a file or the clipboard: written as
// text and parsed.
std::unique_ptr<pugi::xml_document> Reparsed(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "", pugi::format_raw);
    auto parsed = std::make_unique<pugi::xml_document>();
    parsed->load_string(out.str().c_str());
    return parsed;
}

// Reads a document with columns and tree links into a new store.
void BM_StoreFromXML(benchmark::State& state) {
    auto source = TreeStore(state.range(0));
    const auto document = Reparsed(*source->toXML({}, true, true, false, true));
    std::shared_ptr<DataSource> store;
    for (auto _ : state) {
        state.PauseTiming();
        store = std::make_shared<DataSource>();
        state.ResumeTiming();
        store->fromXML(*document, -1);
    }
    if (store->Count() != source->Count()) state.SkipWithError("rows lost");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreFromXML)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same document appended below a folder as a block (the drop path).
void BM_StoreFromXMLInsertBlock(benchmark::State& state) {
    auto source = TreeStore(state.range(0));
    const auto document = Reparsed(*source->toXML({}, false, true, false, false));
    for (auto _ : state) {
        state.PauseTiming();
        auto store = TreeStore(1000);
        state.ResumeTiming();
        store->fromXML(*document, 500);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreFromXMLInsertBlock)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// For information: the text form of the same document, written and parsed.
void BM_XmlTextWriteAndParse(benchmark::State& state) {
    auto store = TreeStore(state.range(0));
    const auto document = store->toXML({}, true, true, false, true);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        document->save(out, "", pugi::format_raw);
        const std::string text = out.str();
        pugi::xml_document parsed;
        parsed.load_buffer(text.data(), text.size());
        bytes = text.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_XmlTextWriteAndParse)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- XML as text: the streaming writer and reader ------------------------------------

TextBuffer WrittenText(const DataSource& store) { return store.WriteXMLText({}, true, true, false, true, true); }

void BM_StoreWriteXMLText(benchmark::State& state) {
    auto store = TreeStore(state.range(0));
    const std::string path = "/tmp/marquell-bench-grid-write-" + std::to_string(getpid()) + ".xml";
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        store->WriteXML(file, {}, true, true, false, true, true);
        bytes = static_cast<std::size_t>(file.tellp());
    }
    std::remove(path.c_str());
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StoreWriteXMLText)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The text written to memory, in a buffer sized once from an estimate.
void BM_StoreWriteXMLToMemory(benchmark::State& state) {
    auto store = TreeStore(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        TextBuffer text = WrittenText(*store);
        bytes = text.size();
        state.PauseTiming();
        text = TextBuffer();  // its pages go back to the system untimed
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StoreWriteXMLToMemory)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_StoreReadXMLText(benchmark::State& state) {
    auto source = TreeStore(state.range(0));
    const TextBuffer text = WrittenText(*source);
    std::shared_ptr<DataSource> store;
    for (auto _ : state) {
        state.PauseTiming();
        store.reset();
        store = std::make_shared<DataSource>();
        state.ResumeTiming();
        store->ReadXML(text.view(), -1);
    }
    if (store->Count() != source->Count()) state.SkipWithError("rows lost");
}
BENCHMARK(BM_StoreReadXMLText)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The store saved to a file as text and the file read back into memory, as
// a document goes to disk and comes back: the file is read straight into a
// text buffer of its size (see TextBuffer.h: huge pages where the system has
// them, so that the fresh pages of the text cost few faults).
TextBuffer TextThroughFile(const DataSource& store) {
    const std::string path = "/tmp/marquell-bench-grid-" + std::to_string(getpid()) + ".xml";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        store.WriteXML(file, {}, true, true, false, true, true);
    }
    TextBuffer text = TextBuffer::FromFile(path);
    std::remove(path.c_str());
    return text;
}

// A path in the temporary folder for this process's XML file.
std::string XmlFilePath() { return "/tmp/marquell-bench-grid-file-" + std::to_string(getpid()) + ".xml"; }

// Written to a file and read from it into a new store (the file is left for
// the caller to remove).
std::shared_ptr<DataSource> ThroughFile(const DataSource& source) {
    const std::string path = XmlFilePath();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        source.WriteXML(file, {}, true, true, false, true, true);
    }
    auto store = std::make_shared<DataSource>();
    store->ReadXMLFile(path, -1);
    return store;
}

// The page faults this process has taken so far (those served without
// reading a file).
std::int64_t PageFaults() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Times `road` from a store to a new one; the check, `afterwards` and the new
// store's teardown are not timed. Counter: the page faults of a round trip.
template <class Road, class Afterwards = void (*)()>
void RoundTripBenchmark(benchmark::State& state, Road road, Afterwards afterwards = [] {}) {
    auto source = TreeStore(state.range(0));
    std::int64_t faults = 0;
    for (auto _ : state) {
        const std::int64_t before = PageFaults();
        auto store = road(*source);
        state.PauseTiming();
        faults += PageFaults() - before;
        afterwards();
        if (store->Count() != source->Count() ||
            store->CellText(store->Count() - 1, 3) != source->CellText(source->Count() - 1, 3)) {
            state.SkipWithError("rows lost");
        }
        store.reset();
        state.ResumeTiming();
    }
    state.counters["page_faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

void BM_StoreXMLFileRoundTrip(benchmark::State& state) {
    RoundTripBenchmark(state, ThroughFile, [] { std::remove(XmlFilePath().c_str()); });
}
BENCHMARK(BM_StoreXMLFileRoundTrip)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Written to a file as text, the file read into a text and that read back into
// a new store.
std::shared_ptr<DataSource> ThroughFileText(const DataSource& source) {
    auto store = std::make_shared<DataSource>();
    store->ReadXML(TextThroughFile(source).view(), -1);
    return store;
}

// Written to a text in memory and that read back into a new store.
std::shared_ptr<DataSource> ThroughMemoryText(const DataSource& source) {
    auto store = std::make_shared<DataSource>();
    store->ReadXML(WrittenText(source).view(), -1);
    return store;
}

// Through a document: built, saved as text, parsed and read.
std::shared_ptr<DataSource> ThroughDocument(const DataSource& source) {
    auto store = std::make_shared<DataSource>();
    store->fromXML(*Reparsed(*source.toXML({}, true, true, false, true)), -1);
    return store;
}

void BM_StoreXMLTextRoundTrip(benchmark::State& state) { RoundTripBenchmark(state, ThroughFileText); }
BENCHMARK(BM_StoreXMLTextRoundTrip)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_StoreXMLMemoryRoundTrip(benchmark::State& state) { RoundTripBenchmark(state, ThroughMemoryText); }
BENCHMARK(BM_StoreXMLMemoryRoundTrip)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_StoreXMLDocumentRoundTrip(benchmark::State& state) { RoundTripBenchmark(state, ThroughDocument); }
BENCHMARK(BM_StoreXMLDocumentRoundTrip)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// ---- Peak memory of a round trip -------------------------------------------------------

std::size_t AllocatedBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A field of /proc/self/status in bytes (its value is in kB).
std::size_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
    }
    return 0;
}

// In a child process: the store's own memory (the allocator's bytes in use,
// mapped blocks included) and the peak growth of the resident set while
// `roundTrip` runs on it, in bytes.
template <class RoundTrip>
std::pair<double, double> PeakOfRoundTrip(std::int64_t rows, RoundTrip roundTrip) {
    int ends[2];
    if (pipe(ends) != 0) return {0, 0};
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        // The text blocks kept from the stores of earlier benchmarks go back
        // first: the store measured and the round trip's store count every
        // block they hold.
        TextArena::ReleaseSpareBlocks();
        const std::size_t before = AllocatedBytes();
        auto store = TreeStore(rows);
        malloc_trim(0);
        double result[2] = {static_cast<double>(AllocatedBytes() - before), 0};
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        const std::size_t resident = StatusBytes("VmRSS");
        roundTrip(*store);
        result[1] = static_cast<double>(StatusBytes("VmHWM")) - static_cast<double>(resident);
        if (write(ends[1], result, sizeof result) != static_cast<ssize_t>(sizeof result)) _exit(1);
        _exit(0);
    }
    close(ends[1]);
    double result[2] = {0, 0};
    if (child < 0 || read(ends[0], result, sizeof result) != static_cast<ssize_t>(sizeof result)) result[1] = 0;
    close(ends[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return {result[0], result[1]};
}

// Counters: the store's own bytes, the round trip's peak (the text, the new
// store and whatever the road holds meanwhile) and their ratio.
template <class RoundTrip>
void PeakBenchmark(benchmark::State& state, RoundTrip roundTrip) {
    std::pair<double, double> measured{0, 0};
    for (auto _ : state) measured = PeakOfRoundTrip(state.range(0), roundTrip);
    state.counters["store_MB"] = measured.first / 1e6;
    state.counters["peak_MB"] = measured.second / 1e6;
    state.counters["peak_vs_store"] = measured.first > 0 ? measured.second / measured.first : 0;
}

void BM_PeakMemoryFileRoundTrip(benchmark::State& state) {
    PeakBenchmark(state, [](const DataSource& source) {
        benchmark::DoNotOptimize(ThroughFile(source)->Count());
        std::remove(XmlFilePath().c_str());
    });
}
BENCHMARK(BM_PeakMemoryFileRoundTrip)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PeakMemoryTextRoundTrip(benchmark::State& state) {
    PeakBenchmark(state, [](const DataSource& source) { benchmark::DoNotOptimize(ThroughFileText(source)->Count()); });
}
BENCHMARK(BM_PeakMemoryTextRoundTrip)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PeakMemoryMemoryRoundTrip(benchmark::State& state) {
    PeakBenchmark(state, [](const DataSource& source) { benchmark::DoNotOptimize(ThroughMemoryText(source)->Count()); });
}
BENCHMARK(BM_PeakMemoryMemoryRoundTrip)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PeakMemoryDocumentRoundTrip(benchmark::State& state) {
    PeakBenchmark(state, [](const DataSource& source) { benchmark::DoNotOptimize(ThroughDocument(source)->Count()); });
}
BENCHMARK(BM_PeakMemoryDocumentRoundTrip)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    StateConditions({{"rows", "100,000, 200,000 and 1,000,000 rows of four texts of 6 to 15 bytes, a folder per ten rows"},
                     {"peer", "QStandardItemModel under a QSortFilterProxyModel (case-insensitive), for the sorts"},
                     {"clock", "wall time until the sorted order, the document, the text or the filled store is there"},
                     {"round trips", "the store read in one iteration reuses the text blocks the store of the one before left"},
                     {"text round trip", "the file read straight into a text buffer of its size (huge pages where the system has them)"},
                     {"memory round trip", "the text written to a buffer sized once from a sample of the rows, then read"},
                     {"peak memory", "in a child process, with no text blocks kept from earlier stores at its start"}});
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
