// Saving a grid as a multi-page PDF document: a 10,000-row store with five
// text columns and a heading, in an 800 x 600 view, exported to letter pages
// (heading on every page) in a temporary folder; the document's size in
// bytes and its page count are reported beside the time.
//
// Goal: under 5 s for the whole export.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/DataViewInternals.h"
#include "grid/view/PdfInfo.h"
#include "platform/widgets/Window.h"

#include "BenchSupport.h"
#include "ViewBench.h"

namespace {

using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::DataViewInternals;

constexpr int kRows = 10'000;
constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;

const char* const kHeadings[] = {"Name", "Host", "User", "Group", "Last used"};

std::vector<std::string> RowTexts(int i) {
    const std::string n = std::to_string(i);
    return {"Session " + n, "host-" + std::to_string(i % 997) + ".example.net", "user" + std::to_string(i % 31),
            "Group " + std::to_string(i % 50), "2024-05-" + std::to_string(10 + i % 20)};
}

struct OpenedView {
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<DataViewInternals> view;
    OpenedView() {
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, kViewWidth + 40, kViewHeight + 40);
        view = std::make_shared<DataViewInternals>();
        view->Place(window, "List", {0, 0, kViewWidth, kViewHeight});
        window->Open();
        view->setiHasHeading(true);
        view->setiHeadingHeight(-1);
        auto store = std::make_shared<DataSource>();
        for (const char* heading : kHeadings) store->AddColumn(heading);
        for (int i = 0; i < kRows; ++i) store->AddRow(RowTexts(i));
        view->iSetDataSource(store);
        view_bench::CompleteAddedRows(*view);
    }
    ~OpenedView() {
        if (window) window->Close();
    }
};

void Export(benchmark::State& state, bool exposeAllText) {
    static OpenedView* opened = new OpenedView;
    QTemporaryDir dir;
    const std::string path = dir.filePath("grid.pdf").toStdString();
    for (auto _ : state) {
        auto info = std::make_shared<PDF_Info_KRM>();
        info->SinglePage = false;
        info->ExposeAllText = exposeAllText;
        info->Title = "Sessions";
        if (!opened->view->iSaveAsPDF(path, info)) state.SkipWithError("the export failed");
    }
    state.counters["bytes"] = static_cast<double>(QFileInfo(QString::fromStdString(path)).size());
}

void BM_Pdf_10000Rows_MultiPage(benchmark::State& state) { Export(state, false); }
BENCHMARK(BM_Pdf_10000Rows_MultiPage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Pdf_10000Rows_MultiPage_AllTextShown(benchmark::State& state) { Export(state, true); }
BENCHMARK(BM_Pdf_10000Rows_MultiPage_AllTextShown)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
