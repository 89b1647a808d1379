#pragma once
// The grid fixture (GridFixture.h) as the painting and geometry tests use it:
// a view opened headless with scroll bars that take no room.
//
//     fw::ScopedVirtualScheduler clock;
//     auto v = grid_view_testing::OpenView(400, 300);   // open, painted at 400 x 300
//     v->PaintAt(500, 300);                              // a size change

#include <memory>
#include <utility>

#include "GridFixture.h"

namespace grid_view_testing {

using grid_fixture::DataSource;
using grid_fixture::DataViewInternals;
using grid_fixture::DisplayColumn;
using grid_fixture::Grid;
using grid_fixture::GridView;

inline std::shared_ptr<GridView> OpenView(
    std::int64_t width, std::int64_t height,
    std::shared_ptr<canvas_testing::FakeNativeHost> host = canvas_testing::TransientHost()) {
    return grid_fixture::OpenView<GridView>(width, height, std::move(host));
}

}  // namespace grid_view_testing
