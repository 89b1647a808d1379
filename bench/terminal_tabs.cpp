// The Terminal's row of tabs as a tabbed group opens in one window: each tab
// added at the end, selected and titled as the Terminal does it, and drawn,
// beside the same with Qt's own tab bar (which works out every tab again at
// each change). In process, on the offscreen platform, without shells: the
// tab row's own share of a tab's cost.
//
// Counters: the 5th tab's and the last tab's cost (medians over the
// iterations) and their ratio, and the whole group's time.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

#include "terminal/TabRow.h"

namespace {

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Arguments: the tab bar (0 Qt's, 1 the Terminal's), the tabs of the group.
void BM_TabbedGroupRow(benchmark::State& state) {
    const bool terminalsRow = state.range(0) == 1;
    const int tabs = static_cast<int>(state.range(1));
    std::vector<double> fifth, last, groups;
    for (auto _ : state) {
        QWidget window;
        window.resize(800, 500);
        QTabWidget* widget = terminalsRow ? new terminal::TabWidget(&window) : new QTabWidget(&window);
        widget->setGeometry(0, 0, 800, 500);
        widget->setDocumentMode(true);
        widget->setTabsClosable(true);
        widget->setTabBarAutoHide(true);
        widget->addTab(new QWidget, "sh");
        window.show();
        QApplication::processEvents();

        std::vector<double> costs;
        QElapsedTimer group;
        group.start();
        for (int i = 1; i < tabs; ++i) {
            QElapsedTimer tab;
            tab.start();
            const int index = widget->addTab(new QWidget, "sh");
            widget->setCurrentIndex(index);
            widget->setTabText(index, QString("Group session %1").arg(i));
            QApplication::processEvents();
            costs.push_back(static_cast<double>(tab.nsecsElapsed()) / 1000.0);
        }
        groups.push_back(static_cast<double>(group.nsecsElapsed()) / 1e6);
        fifth.push_back(costs[std::min<std::size_t>(3, costs.size() - 1)]);
        last.push_back(costs.back());
    }
    state.counters["tab5_us"] = Median(fifth);
    state.counters["last_tab_us"] = Median(last);
    state.counters["last_over_tab5"] = Median(fifth) > 0 ? Median(last) / Median(fifth) : 0;
    state.counters["group_ms"] = Median(groups);
}
BENCHMARK(BM_TabbedGroupRow)
    ->ArgNames({"terminal_row", "tabs"})
    ->Args({0, 50})
    ->Args({1, 50})
    ->Args({0, 200})
    ->Args({1, 200})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
