// What a user does to a large grid: an 800 x 600 view over a 1,000,000-row
// store with five text columns and a heading, beside QTreeView over a
// QStandardItemModel holding the same rows and columns, in the same run:
// - a click that selects one row, pressed and released through the canvas's
//   pointer entry points; Qt: a press and release sent to the viewport;
// - a Shift-click that extends the selection from row 0 to row 99,999 (the
//   row scrolled to the top first); Qt: the same Shift-click on its viewport;
// - select-all then copy (the selection as tab-separated text put on the
//   clipboard) of 1,000,000 rows, and of 100,000 rows in a grid of that size;
//   Qt: selectAll, then a loop over the selected rows building the same text,
//   put on the clipboard;
// - a paste of 10,000 lines of five values over the rows from row 500,000
//   (one row selected); Qt: the clipboard text split and written with
//   setData.
//
// Goals: each under 100 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QList>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStringList>
#include <QTreeView>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/CellEditing.h"
#include "grid/view/DataViewInternals.h"
#include "grid/view/GridRows.h"
#include "grid/view/ViewProbe.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Clipboard.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/Window.h"
#include "support/TimerKRM.h"

#include "BenchSupport.h"
#include "ViewBench.h"

namespace {

using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::DataSourceRef;
using ZarvoDataView::Internal::DataViewInternals;

constexpr int kRows = 1'000'000;
constexpr int kSmallRows = 100'000;
using sample_sessions::kColumns;
constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;
constexpr std::int64_t kShiftRow = 99'999;
constexpr std::int64_t kPasteRow = 500'000;
constexpr int kPasteLines = 10'000;

using sample_sessions::kHeadings;
using sample_sessions::RowTexts;

// The pasted text: kPasteLines lines of five tab-separated values.
const std::string& PasteText() {
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < kPasteLines; ++i) {
            if (i > 0) t += '\n';
            t += "Pasted " + std::to_string(i) + "\tpasted-host\tpasted-user\tPasted group\t2025-01-01";
        }
        return t;
    }();
    return text;
}

class BenchView : public DataViewInternals {
public:
    using DataViewInternals::dragTimer;
    using DataViewInternals::dragTimerRun;
    using DataViewInternals::Event_MouseDown;
    using DataViewInternals::Store;

    void PaintInto(fw::Graphics& g) { Event_Paint(g, {fw::Rect(0, 0, kViewWidth, kViewHeight)}); }
    void MultipleSelection() { view_bench::SetSelectionType(*this, 1); }
};

DataSourceRef BuildStore(int rows) {
    auto s = std::make_shared<DataSource>();
    for (const char* heading : kHeadings) s->AddColumn(heading);
    for (int i = 0; i < rows; ++i) s->AddRow(RowTexts(i));
    return s;
}

// A view open in a headless window over a store of `rows` rows (built once,
// kept to the end of the process), multiple selection, painted once.
struct OpenedView {
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<BenchView> view;
    fw::PictureRef frame;
    explicit OpenedView(int rows) {
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, kViewWidth + 40, kViewHeight + 40);
        view = std::make_shared<BenchView>();
        view->Place(window, "List", {0, 0, kViewWidth, kViewHeight});
        window->Open();
        view->MultipleSelection();
        view->setiHasHeading(true);
        view->setiHeadingHeight(-1);
        view->iSetDataSource(BuildStore(rows));
        view_bench::CompleteAddedRows(*view);
        frame = fw::Picture::Create(kViewWidth, kViewHeight);
        Paint();
    }
    void Paint() { view->PaintInto(*frame->Graphics()); }
    void ScrollToRow(std::int64_t row) { view->setScrollPositionY(static_cast<double>(GridRowsOf(*view).RowTop(row))); }
    // A press and release in the middle of the first column of the row at
    // the top of the view, with `modifiers` held.
    void ClickTopRow(Qt::KeyboardModifiers modifiers) {
        const std::int64_t x = 40;
        const std::int64_t y = view->Calculate_HeadingSpace(true) + 8;
        fw::Keyboard::NoteEvent(modifiers);
        view->FeedPointer(x, y, true);
        view->Event_MouseDown(x, y);
        view->FeedPointer(x, y, false);
        if (view->dragTimer->Mode() != 0) view->dragTimerRun(*view->dragTimer);
        fw::Keyboard::Reset();
    }
};

OpenedView& View() {
    static OpenedView* opened = new OpenedView(kRows);
    return *opened;
}

OpenedView& SmallView() {
    static OpenedView* opened = new OpenedView(kSmallRows);
    return *opened;
}

// Reports a run whose operation did not leave the expected selection.
void CheckSelected(benchmark::State& state, std::int64_t got, std::int64_t expected) {
    if (got != expected)
        state.SkipWithError(("selected " + std::to_string(got) + ", expected " + std::to_string(expected)).c_str());
}

void BM_View_ClickSelectRow(benchmark::State& state) {
    OpenedView& v = View();
    v.view->iClearSelections();
    std::int64_t row = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        row = row == 1000 ? 2000 : 1000;  // a different row each time
        v.ScrollToRow(row);
        state.ResumeTiming();
        v.ClickTopRow(Qt::NoModifier);
    }
    CheckSelected(state, v.view->Store().SelectionCount(), 1);
    if (!v.view->Store().Selected(row)) state.SkipWithError("the clicked row is not the selected one");
}
BENCHMARK(BM_View_ClickSelectRow)->Unit(benchmark::kMillisecond);

void BM_View_ShiftClick100000Rows(benchmark::State& state) {
    OpenedView& v = View();
    for (auto _ : state) {
        state.PauseTiming();
        v.ScrollToRow(0);
        v.ClickTopRow(Qt::NoModifier);
        v.ScrollToRow(kShiftRow);
        state.ResumeTiming();
        v.ClickTopRow(Qt::ShiftModifier);
    }
    CheckSelected(state, v.view->Store().SelectionCount(), kShiftRow + 1);
}
BENCHMARK(BM_View_ShiftClick100000Rows)->Unit(benchmark::kMillisecond);

void SelectAllAndCopy(benchmark::State& state, OpenedView& v, std::int64_t rows) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        v.view->iClearSelections();
        state.ResumeTiming();
        v.view->iSelectAll();
        v.view->iCopy();
    }
    bytes = fw::Clipboard::Text().size();
    state.counters["text_bytes"] = static_cast<double>(bytes);
    CheckSelected(state, v.view->Store().SelectionCount(), rows);
}

void BM_View_SelectAllCopy_1000000Rows(benchmark::State& state) { SelectAllAndCopy(state, View(), kRows); }
BENCHMARK(BM_View_SelectAllCopy_1000000Rows)->Unit(benchmark::kMillisecond);

void BM_View_SelectAllCopy_100000Rows(benchmark::State& state) { SelectAllAndCopy(state, SmallView(), kSmallRows); }
BENCHMARK(BM_View_SelectAllCopy_100000Rows)->Unit(benchmark::kMillisecond);

// The parts of the above, on their own.
void BM_View_SelectAll_1000000Rows(benchmark::State& state) {
    OpenedView& v = View();
    for (auto _ : state) {
        state.PauseTiming();
        v.view->iClearSelections();
        state.ResumeTiming();
        v.view->iSelectAll();
    }
    CheckSelected(state, v.view->Store().SelectionCount(), kRows);
}
BENCHMARK(BM_View_SelectAll_1000000Rows)->Unit(benchmark::kMillisecond);

void BM_View_SelectionAsText_1000000Rows(benchmark::State& state) {
    OpenedView& v = View();
    v.view->iSelectAll();
    std::size_t bytes = 0;
    for (auto _ : state) bytes = Editing(*v.view).SelectionAsText().size();
    state.counters["text_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_View_SelectionAsText_1000000Rows)->Unit(benchmark::kMillisecond);

void BM_View_Paste10000Lines(benchmark::State& state) {
    OpenedView& v = View();
    fw::Clipboard::setText(PasteText());
    for (auto _ : state) {
        state.PauseTiming();
        v.view->iClearSelections();
        v.view->setiSelected(kPasteRow, true);
        state.ResumeTiming();
        v.view->iPaste();
    }
    CheckSelected(state, v.view->Store().SelectionCount(), kPasteLines);
    if (v.view->Store().Count() != kRows) state.SkipWithError("the paste added rows");
}
BENCHMARK(BM_View_Paste10000Lines)->Unit(benchmark::kMillisecond);

// What it costs on this machine to touch 64 MB of memory just taken from
// the system (about the size of the text of 1,000,000 rows): the floor of
// any copy of that many rows.
void BM_Memory_Touch64MB(benchmark::State& state) {
    for (auto _ : state) {
        std::string buffer(std::size_t{64} << 20, 'x');
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_Memory_Touch64MB)->Unit(benchmark::kMillisecond);

// QTreeView over a QStandardItemModel with the same rows and columns, shown
// offscreen at the same size, extended selection of whole rows.
struct QtPeer {
    QStandardItemModel model;
    QTreeView view;
    QtPeer() {
        sample_sessions::FillModel(model, kRows);
        view.setUniformRowHeights(true);
        view.setRootIsDecorated(false);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setModel(&model);
        view.resize(kViewWidth, kViewHeight);
        view.show();
        QApplication::processEvents();
    }
    // A press and release on the row at the top of the viewport.
    void ClickTopRow(Qt::KeyboardModifiers modifiers) {
        const QPoint at(40, view.sizeHintForRow(0) / 2);
        const QPointF global = view.viewport()->mapToGlobal(QPointF(at));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(view.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                            modifiers);
        QApplication::sendEvent(view.viewport(), &release);
    }
    void ScrollToRow(int row) { view.scrollTo(model.index(row, 0), QAbstractItemView::PositionAtTop); }
    std::int64_t SelectedRows() { return view.selectionModel()->selectedRows().size(); }
    // The selected rows as tab-separated text, put on the clipboard.
    void Copy() {
        QModelIndexList rows = view.selectionModel()->selectedRows();
        std::sort(rows.begin(), rows.end());
        QString text;
        bool first = true;
        for (const QModelIndex& index : rows) {
            if (!first) text += QLatin1Char('\n');
            first = false;
            for (int c = 0; c < kColumns; ++c) {
                if (c > 0) text += QLatin1Char('\t');
                text += model.data(model.index(index.row(), c)).toString();
            }
        }
        QApplication::clipboard()->setText(text);
    }
    // The clipboard text written over the rows from the current row.
    void Paste() {
        const QString text = QApplication::clipboard()->text();
        const int start = view.selectionModel()->currentIndex().row();
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            const int row = start + i;
            if (row >= model.rowCount()) break;
            const QStringList values = lines[i].split(QLatin1Char('\t'));
            for (int c = 0; c < values.size() && c < kColumns; ++c) model.setData(model.index(row, c), values[c]);
        }
        view.selectionModel()->select(QItemSelection(model.index(start, 0), model.index(start + lines.size() - 1, 0)),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

QtPeer& Peer() {
    static QtPeer* peer = new QtPeer;
    return *peer;
}

void BM_QTreeView_ClickSelectRow(benchmark::State& state) {
    QtPeer& qt = Peer();
    int row = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        row = row == 1000 ? 2000 : 1000;
        qt.ScrollToRow(row);
        state.ResumeTiming();
        qt.ClickTopRow(Qt::NoModifier);
    }
    CheckSelected(state, qt.SelectedRows(), 1);
    if (!qt.view.selectionModel()->isRowSelected(row, QModelIndex()))
        state.SkipWithError("the clicked row is not the selected one");
}
BENCHMARK(BM_QTreeView_ClickSelectRow)->Unit(benchmark::kMillisecond);

void BM_QTreeView_ShiftClick100000Rows(benchmark::State& state) {
    QtPeer& qt = Peer();
    for (auto _ : state) {
        state.PauseTiming();
        qt.ScrollToRow(0);
        qt.ClickTopRow(Qt::NoModifier);
        qt.ScrollToRow(static_cast<int>(kShiftRow));
        state.ResumeTiming();
        qt.ClickTopRow(Qt::ShiftModifier);
    }
    CheckSelected(state, qt.SelectedRows(), kShiftRow + 1);
}
BENCHMARK(BM_QTreeView_ShiftClick100000Rows)->Unit(benchmark::kMillisecond);

void BM_QTreeView_SelectAllCopy_1000000Rows(benchmark::State& state) {
    QtPeer& qt = Peer();
    for (auto _ : state) {
        state.PauseTiming();
        qt.view.clearSelection();
        state.ResumeTiming();
        qt.view.selectAll();
        qt.Copy();
    }
    state.counters["text_bytes"] = static_cast<double>(QApplication::clipboard()->text().toUtf8().size());
    CheckSelected(state, qt.SelectedRows(), kRows);
}
BENCHMARK(BM_QTreeView_SelectAllCopy_1000000Rows)->Unit(benchmark::kMillisecond);

void BM_QTreeView_SelectAllCopy_100000Rows(benchmark::State& state) {
    // The same rows of the large model, selected as one range (selectAll
    // of a 100,000-row model would select exactly these).
    QtPeer& qt = Peer();
    for (auto _ : state) {
        state.PauseTiming();
        qt.view.clearSelection();
        state.ResumeTiming();
        qt.view.selectionModel()->select(
            QItemSelection(qt.model.index(0, 0), qt.model.index(kSmallRows - 1, kColumns - 1)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        qt.Copy();
    }
    CheckSelected(state, qt.SelectedRows(), kSmallRows);
}
BENCHMARK(BM_QTreeView_SelectAllCopy_100000Rows)->Unit(benchmark::kMillisecond);

void BM_QTreeView_Paste10000Lines(benchmark::State& state) {
    QtPeer& qt = Peer();
    QApplication::clipboard()->setText(QString::fromStdString(PasteText()));
    for (auto _ : state) {
        state.PauseTiming();
        qt.view.selectionModel()->setCurrentIndex(qt.model.index(static_cast<int>(kPasteRow), 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        state.ResumeTiming();
        qt.Paste();
    }
    CheckSelected(state, qt.SelectedRows(), kPasteLines);
}
BENCHMARK(BM_QTreeView_Paste10000Lines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
