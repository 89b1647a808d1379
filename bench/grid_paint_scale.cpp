// A frame of the grid view as the rows around it grow, beside QTreeView over
// a QStandardItemModel holding the same rows and columns, in the same run:
// an 800 x 600 view with five text columns and a heading, painted offscreen
// through the canvas's paint entry into a picture; the peer rendered into a
// QImage at the same size, with our row height, heading height, column
// widths and font.
// - a frame of a list of 100 and of 1,000,000 rows, cold (ours with the row
//   and heading pictures dropped first, Qt's with its pixmap cache cleared)
//   and warm (ours from the cached row pictures; Qt keeps none);
// - a folder of 50,000 children (kept in the store while it is collapsed)
//   between a row above and 20 rows below it:
//   - expanding it and its first animated frame: ours, the view's expand
//     and the animation's first frame at 10 % (which draws the children's
//     picture); Qt (animated), expand() and a render (its expand draws the
//     children's picture);
//   - a frame while it opens: ours at 50 % with the children's picture made;
//     Qt's render while its expand animation runs;
//   - a frame once it is open, cold (the case of a list whose folder was
//     opened by program: the frame must not reach into the folder's rows).
//
// Each clock stops when the paint call (ours: the paint entry into a picture;
// Qt: render into the QImage) has returned with the frame drawn.
//
// Goals: the frame at 1,000,000 rows within 1.2 x of the frame at 100, and
// each frame of the folder within 1.2 x of a cold frame of 100 rows.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QList>
#include <QPixmapCache>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/DataViewInternals.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/GridRows.h"
#include "grid/view/HeadingStrip.h"
#include "grid/view/ViewProbe.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Window.h"

#include "BenchSupport.h"
#include "grid/view/ViewAnimations.h"

namespace {

using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::DataSourceRef;
using ZarvoDataView::Internal::DataViewInternals;

constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;
constexpr int kChildren = 50'000;
constexpr int kRowsBelow = 20;
using sample_sessions::kHeadings;
using sample_sessions::RowTexts;

class BenchView : public DataViewInternals {
public:
    void PaintInto(fw::Graphics& g) { Event_Paint(g, {fw::Rect(0, 0, kViewWidth, kViewHeight)}); }
    void DropCaches() {
        InvalidateAllCells();
        HeadingStripOf(*this).RenewCache();
    }
    // The state a click on the folder's disclosure triangle leaves: the
    // folder open and its animation at `percent`.
    void AnimateExpanding(std::int64_t folder, double percent) {
        AnimationsOf(*this).FolderAnimationExpanding = true;
        AnimationsOf(*this).FolderAnimationStartRow = folder;
        AnimationsOf(*this).FolderAnimationEndRow = folder + Store().DeepChildCount(folder);
        AnimationsOf(*this).FolderAnimationpercent = percent;
    }
    void StopAnimating() {
        AnimationsOf(*this).FolderAnimationpercent = 1;
        AnimationsOf(*this).FolderAnimationEndRow = -1;
        AnimationsOf(*this).FolderAnimationStartRow = -1;
        AnimationsOf(*this).FolderAnimationMax = 0;
        AnimationsOf(*this).ChildRowsImage.reset();
    }
};

// A flat list of `rows` session rows, made once and kept to the end.
DataSourceRef FlatStore(int rows) {
    static std::map<int, DataSourceRef> stores;
    DataSourceRef& store = stores[rows];
    if (!store) {
        store = std::make_shared<DataSource>();
        for (const char* heading : kHeadings) store->AddColumn(heading);
        for (int i = 0; i < rows; ++i) store->AddRow(RowTexts(i));
    }
    return store;
}

// Row 0 a session, row 1 the folder (collapsed, its 50,000 children kept in
// the store), then 20 more sessions.
DataSourceRef FolderStore() {
    static DataSourceRef store = [] {
        auto s = std::make_shared<DataSource>();
        for (const char* heading : kHeadings) s->AddColumn(heading);
        s->iHierarchical = true;
        s->ChildrenPersist = true;
        s->AddRow(RowTexts(0));
        s->AddRow("All Sessions");
        s->setisFolder(1, true);
        s->setRowExpanded(1, false);
        for (int i = 0; i < kChildren; ++i) s->AddChildRow(1, RowTexts(i));
        for (int i = 0; i < kRowsBelow; ++i) s->AddRow(RowTexts(kChildren + i));
        return s;
    }();
    return store;
}
constexpr std::int64_t kFolder = 1;

// One view, open in a headless window, with a heading.
struct OpenedView {
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<BenchView> view;
    fw::PictureRef frame;
    OpenedView() {
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, kViewWidth + 40, kViewHeight + 40);
        view = std::make_shared<BenchView>();
        view->Place(window, "List", {0, 0, kViewWidth, kViewHeight});
        window->Open();
        view->setiHasHeading(true);
        view->setiHeadingHeight(-1);
        frame = fw::Picture::Create(kViewWidth, kViewHeight);
    }
    ~OpenedView() {
        if (window) window->Close();
    }
    void Show(const DataSourceRef& store) {
        view->StopAnimating();
        view->iSetDataSource(store);
        GridRowsOf(*view).LayOutNow();
        view->setScrollPositionY(0);
        Paint();
    }
    void Paint() { view->PaintInto(*frame->Graphics()); }
};

OpenedView& View() {
    static OpenedView* opened = new OpenedView;
    return *opened;
}

void LabelIfNothingPainted(benchmark::State& state, BenchView& view) {
    const auto n = RendererFaceOf(view).SegmentPictureCount();
    if (n == 0) state.SetLabel("no row pictures were painted");
}

// Paints `v` once an iteration, its row pictures dropped first (untimed).
void PaintCold(benchmark::State& state, OpenedView& v) {
    for (auto _ : state) {
        state.PauseTiming();
        v.view->DropCaches();
        state.ResumeTiming();
        v.Paint();
    }
    LabelIfNothingPainted(state, *v.view);
}

void BM_View_FrameCold(benchmark::State& state) {
    OpenedView& v = View();
    v.Show(FlatStore(static_cast<int>(state.range(0))));
    PaintCold(state, v);
}
BENCHMARK(BM_View_FrameCold)->Arg(100)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_View_FrameWarm(benchmark::State& state) {
    OpenedView& v = View();
    v.Show(FlatStore(static_cast<int>(state.range(0))));
    for (auto _ : state) v.Paint();
    LabelIfNothingPainted(state, *v.view);
}
BENCHMARK(BM_View_FrameWarm)->Arg(100)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_View_FolderExpandAndFirstFrame(benchmark::State& state) {
    OpenedView& v = View();
    v.Show(FolderStore());
    for (auto _ : state) {
        v.view->setiRowExpanded(kFolder, true);
        v.view->AnimateExpanding(kFolder, 0.1);
        v.Paint();
        state.PauseTiming();
        v.view->StopAnimating();
        v.view->setiRowExpanded(kFolder, false);
        v.view->StopAnimating();
        v.Paint();
        state.ResumeTiming();
    }
    v.view->setiRowExpanded(kFolder, true);
    if (ShownStoreOf(*v.view)->RowHidden(kFolder + kChildren)) state.SkipWithError("the folder's children did not show");
    v.view->setiRowExpanded(kFolder, false);
}
BENCHMARK(BM_View_FolderExpandAndFirstFrame)->Unit(benchmark::kMillisecond);

void BM_View_FolderExpandingFrame(benchmark::State& state) {
    OpenedView& v = View();
    v.Show(FolderStore());
    v.view->setiRowExpanded(kFolder, true);
    v.view->AnimateExpanding(kFolder, 0.5);
    v.Paint();
    for (auto _ : state) v.Paint();
    v.view->StopAnimating();
    v.view->setiRowExpanded(kFolder, false);
    v.view->StopAnimating();
}
BENCHMARK(BM_View_FolderExpandingFrame)->Unit(benchmark::kMillisecond);

void BM_View_FolderOpenFrameCold(benchmark::State& state) {
    OpenedView& v = View();
    v.Show(FolderStore());
    v.view->setiRowExpanded(kFolder, true);
    PaintCold(state, v);
    v.view->setiRowExpanded(kFolder, false);
    v.view->StopAnimating();
}
BENCHMARK(BM_View_FolderOpenFrameCold)->Unit(benchmark::kMillisecond);

// What our view shows on a page, which the peer is given.
using Geometry = sample_sessions::PageGeometry;
using sample_sessions::FixedHeightDelegate;

Geometry OurGeometry() {
    OpenedView& v = View();
    v.Show(FlatStore(100));
    return sample_sessions::PageGeometryOf(*v.view, ZarvoDataView::Internal::DisplayColumn(0));
}

// QTreeView at our size with our row height, heading height, column widths
// and font, over a model filled by `fill`.
struct QtPeer {
    Geometry geometry = OurGeometry();
    QStandardItemModel model;
    QTreeView view;
    FixedHeightDelegate delegate{geometry.rowHeight};
    QImage image{kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied};
    template <typename Fill>
    explicit QtPeer(Fill&& fill) {
        fill(model);
        view.setUniformRowHeights(true);
        view.setItemDelegate(&delegate);
        view.setFont(geometry.font);
        view.setModel(&model);
        view.header()->setStretchLastSection(false);
        view.header()->setFixedHeight(geometry.headingHeight);
        for (std::size_t c = 0; c < geometry.columnWidths.size(); ++c)
            view.setColumnWidth(static_cast<int>(c), geometry.columnWidths[c]);
        view.resize(kViewWidth, kViewHeight);
        view.show();
        QApplication::processEvents();
        Render();
    }
    void Render() { view.render(&image); }
};

QtPeer& FlatPeer(int rows) {
    static std::map<int, QtPeer*> peers;
    QtPeer*& peer = peers[rows];
    if (!peer) {
        peer = new QtPeer([rows](QStandardItemModel& model) { sample_sessions::FillModel(model, rows); });
        peer->view.setRootIsDecorated(false);
    }
    return *peer;
}

QList<QStandardItem*> Items(int i) {
    QList<QStandardItem*> items;
    for (const std::string& text : RowTexts(i)) items << new QStandardItem(QString::fromStdString(text));
    return items;
}

QtPeer& FolderPeer() {
    static QtPeer* peer = new QtPeer([](QStandardItemModel& model) {
        model.setColumnCount(sample_sessions::kColumns);
        QStringList headings;
        for (const char* heading : kHeadings) headings << heading;
        model.setHorizontalHeaderLabels(headings);
        model.appendRow(Items(0));
        QList<QStandardItem*> folder = Items(0);
        folder[0]->setText("All Sessions");
        for (int i = 0; i < kChildren; ++i) folder[0]->appendRow(Items(i));
        model.appendRow(folder);
        for (int i = 0; i < kRowsBelow; ++i) model.appendRow(Items(kChildren + i));
    });
    peer->view.setAnimated(true);
    return *peer;
}

QModelIndex PeerFolder() { return FolderPeer().model.index(static_cast<int>(kFolder), 0); }

void BM_QTreeView_FrameCold(benchmark::State& state) {
    QtPeer& qt = FlatPeer(static_cast<int>(state.range(0)));
    qt.view.verticalScrollBar()->setValue(0);
    for (auto _ : state) {
        state.PauseTiming();
        QPixmapCache::clear();
        state.ResumeTiming();
        qt.Render();
    }
}
BENCHMARK(BM_QTreeView_FrameCold)->Arg(100)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_QTreeView_FrameWarm(benchmark::State& state) {
    QtPeer& qt = FlatPeer(static_cast<int>(state.range(0)));
    qt.view.verticalScrollBar()->setValue(0);
    qt.Render();
    for (auto _ : state) qt.Render();
    state.SetLabel("no row cache: every row painted");
}
BENCHMARK(BM_QTreeView_FrameWarm)->Arg(100)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Ends a running expand animation and closes the folder.
void CollapsePeer(QtPeer& qt) {
    qt.view.setAnimated(false);
    qt.view.collapse(PeerFolder());
    qt.view.setAnimated(true);
    QApplication::processEvents();
}

void BM_QTreeView_FolderExpandAndFirstFrame(benchmark::State& state) {
    QtPeer& qt = FolderPeer();
    CollapsePeer(qt);
    for (auto _ : state) {
        qt.view.expand(PeerFolder());
        qt.Render();
        state.PauseTiming();
        CollapsePeer(qt);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QTreeView_FolderExpandAndFirstFrame)->Unit(benchmark::kMillisecond);

void BM_QTreeView_FolderExpandingFrame(benchmark::State& state) {
    QtPeer& qt = FolderPeer();
    CollapsePeer(qt);
    qt.view.expand(PeerFolder());
    qt.Render();
    for (auto _ : state) qt.Render();
    state.SetLabel("its expand animation runs (the event loop is not run, so it stays at its start)");
    CollapsePeer(qt);
}
BENCHMARK(BM_QTreeView_FolderExpandingFrame)->Unit(benchmark::kMillisecond);

void BM_QTreeView_FolderOpenFrameCold(benchmark::State& state) {
    QtPeer& qt = FolderPeer();
    qt.view.setAnimated(false);
    qt.view.expand(PeerFolder());
    for (auto _ : state) {
        state.PauseTiming();
        QPixmapCache::clear();
        state.ResumeTiming();
        qt.Render();
    }
    CollapsePeer(qt);
}
BENCHMARK(BM_QTreeView_FolderOpenFrameCold)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(
        argc, argv,
        {{"sizes", "800 x 600 px widgets; five text columns with a heading; lists of 100 and 1,000,000 rows; a folder "
                   "of 50,000 children between a row above and 20 below; the same row height, heading height, "
                   "column widths and font on both sides"},
         {"cache", "ours keeps row pictures (cold: dropped first; warm: cached); QTreeView keeps none"},
         {"clock", "CPU time until the paint call returns with the frame drawn"}});
}
