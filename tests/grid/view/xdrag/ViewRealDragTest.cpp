// A real drag of rows from one grid to another in the same window, on an X
// server of its own (Xvfb), the pointer driven through the XTest extension:
// the system's drag loop, its drag-over and its drop reach the grids as they
// do for a user. Skipped, with a message, when no X server can be started.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/DataViewInternals.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/GridRows.h"
#include "grid/view/ViewProbe.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Drag.h"
#include "platform/widgets/Window.h"
#include "common/x11/XPointer.h"
#include "common/EventLoop.h"
#include "common/XTestMain.h"
#include "common/x11/PointerScript.h"
#include "grid/view/EditDragState.h"

namespace {

using ZarvoDataView::Internal::DataViewInternals;

class View : public DataViewInternals {
public:
    using DataViewInternals::MutableStore;
    using DataViewInternals::Store;
};

std::string skipReason;

using testing_support::WaitFor;

TEST(ViewRealDrag, RowsDraggedWithThePointerMoveToTheOtherGrid) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    xtest::XPointer pointer;
    ASSERT_TRUE(pointer.ok());

    auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 700, 300);
    auto a = std::make_shared<View>();
    auto b = std::make_shared<View>();
    a->Place(window, "A", {0, 0, 300, 300});
    b->Place(window, "B", {350, 0, 300, 300});
    window->Open();
    for (auto* v : {a.get(), b.get()}) {
        auto& store = v->MutableStore();
        store.setColumnCount(1);
        for (int r = 0; r < 5; ++r) store.AddRow(std::string(v == a.get() ? "a" : "b") + std::to_string(r));
        GridRowsOf(*v).reset_rowtops(0);
        GeometryOf(*v).AdjustScrollingLayerSize();
    }
    ASSERT_TRUE(WaitFor([&] {
        QWidget* w = b->NativeWidget();
        return w != nullptr && w->isVisible() && w->window()->windowHandle() != nullptr &&
               w->window()->windowHandle()->isExposed();
    }, 5000)) << "the window was never shown";
    const std::int64_t rowHeight = a->Store().DefaultRowHeight();
    const QPoint from = a->NativeWidget()->mapToGlobal(QPoint(40, static_cast<int>(rowHeight + rowHeight / 2)));
    const QPoint to = b->NativeWidget()->mapToGlobal(QPoint(40, static_cast<int>(2 * rowHeight + rowHeight / 2)));

    // The button goes down over row 1 of A, as the press of a drag.
    ASSERT_TRUE(testing_support::PressAt(pointer, from)) << "the press never arrived";

    std::vector<std::int64_t> accepted;
    a->DragAccepted = [&](const auto&, DataViewInternals* destination, std::int64_t action, bool&) {
        accepted.push_back(destination == b.get() ? action : -100);
        return false;
    };
    a->DragRows = [](const auto&, const auto&, bool&) { return true; };
    a->MutableStore().setSelected(1, true);
    RendererFaceOf(*a).SetDragRows({1});
    EditDragOf(*a).DraggingRowsImage = fw::Picture::Create(200, static_cast<int>(rowHeight));

    // Inside the drag loop: towards B, over its row 2 until B hears the drag
    // there, the release.
    const auto started = std::chrono::steady_clock::now();
    bool dragged = false;
    bool released = false;
    {
        testing_support::DragAlong path(pointer, from, to);
        dragged = ViewState(*a).doBeginDragItem(false);
        released = path.Released();
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    EXPECT_TRUE(released) << "the drag was never heard over B";
    EXPECT_TRUE(dragged);
    EXPECT_LT(seconds, 6.0);
    EXPECT_EQ(accepted, (std::vector<std::int64_t>{fw::DragItem::ActionDefault}));
    std::vector<std::string> texts;
    for (std::int64_t r = 0; r < b->Store().Count(); ++r) texts.push_back(b->Store().CellText(r, 0));
    EXPECT_EQ(texts, (std::vector<std::string>{"b0", "b1", "a1", "b2", "b3", "b4"}));
    texts.clear();
    for (std::int64_t r = 0; r < a->Store().Count(); ++r) texts.push_back(a->Store().CellText(r, 0));
    EXPECT_EQ(texts, (std::vector<std::string>{"a0", "a2", "a3", "a4"}));
    window->Close();
}

}  // namespace

int main(int argc, char** argv) {
    return testing_support::RunTestsOnXServer(argc, argv, skipReason, "the real drag");
}
