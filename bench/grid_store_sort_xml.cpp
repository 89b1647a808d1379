// The grid store's sort and XML form at list sizes a user may reach, with
// QStandardItemModel + QSortFilterProxyModel doing the same sort as the
// reference a Qt program would otherwise use.
//
// The rows are a tree of four text columns: one folder per ten rows with
// nine children under it. Each timed sort starts from the order that a sort
// by another column left, so no run sorts an already sorted list.
//
// Goals: sorting 1,000,000 rows under 1.5 s, every operation at 100,000 rows
// under 100 ms, the store's sort at least 5 times faster than the reference.

#include <benchmark/benchmark.h>

#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "grid/store/DataSource.h"

namespace {

using ZarvoDataView::Internal::DataSource;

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

}  // namespace

BENCHMARK_MAIN();
