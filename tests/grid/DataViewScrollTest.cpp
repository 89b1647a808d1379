// The grid control scrolled by its owner in a shown window, with the event
// loop running (the refresh tick, the batching timers and the scroll
// animation all on their real clocks).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "common/FrameworkTesting.h"
#include "grid/DataView.h"
#include "grid/store/DataSource.h"
#include "platform/widgets/Window.h"

namespace {

using ZarvoDataView::DataView;
using ZarvoDataView::Internal::DataSource;

class DataViewScrollTest : public testing_support::FrameworkTest {};

// A store of `rows` rows of two short texts.
std::shared_ptr<DataSource> StoreOf(std::int64_t rows) {
    auto store = std::make_shared<DataSource>();
    store->AddColumn("Name");
    store->AddColumn("Host");
    std::vector<std::string> texts(2);
    for (std::int64_t r = 0; r < rows; ++r) {
        texts[0] = "Session " + std::to_string(r);
        texts[1] = "host" + std::to_string(r % 1000);
        store->AddRow(texts);
    }
    return store;
}

// A window with a grid filling it, opened.
struct ShownGrid {
    std::shared_ptr<fw::Window> window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 500, 400);
    std::shared_ptr<DataView> grid = std::make_shared<DataView>();
    ShownGrid() {
        grid->Place(window, "Grid", {0, 0, 500, 400});
        window->Open();
    }
};

// Whether the scroll to `row` has landed: no scroll runs, and the row's top
// is at the top of the scrolled area (within the point of margin that the
// scroll leaves above it).
bool Landed(DataView& grid, std::int64_t row) {
    if (grid.ScrollToTimer()) return false;
    const double top = static_cast<double>(row) * static_cast<double>(grid.DefaultRowHeight()) * grid.Zoom();
    const double delta = top - grid.ScrollPositionY();
    return delta >= 0 && delta <= grid.Zoom();
}

TEST_F(DataViewScrollTest, APositionSetRightAfterANewStoreLandsWhereItWasAsked) {
    const auto store = StoreOf(1000000);
    const std::int64_t wanted = 900000;
    // Right after the window opened (nothing painted yet), and once the grid
    // has painted its empty store.
    ShownGrid fresh;
    ShownGrid painted;
    ASSERT_TRUE(testing_support::WaitFor([&] { return painted.grid->IsOpen() && painted.grid->Height() > 0; }, 5000));
    for (ShownGrid* shown : {&fresh, &painted}) {
        SCOPED_TRACE(shown == &fresh ? "fresh" : "painted");
        DataView& grid = *shown->grid;
        ASSERT_TRUE(grid.IsOpen());
        grid.setDataSource(store);
        grid.setScrollPosition(wanted);
        EXPECT_TRUE(testing_support::WaitFor([&] { return Landed(grid, wanted); }, 20000))
            << "at row " << grid.ScrollPosition() << ", y " << grid.ScrollPositionY();
        EXPECT_NEAR(static_cast<double>(grid.ScrollPosition()), static_cast<double>(wanted), 1.0);
    }
}

}  // namespace
