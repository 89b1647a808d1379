#pragma once
// The grid fixture (GridFixture.h) under the names the view's tests use: the
// counting view, opening one headless in virtual time, a store of rows.
//
//     fw::ScopedVirtualScheduler clock;           // before any view
//     auto view = view_testing::OpenView();       // open, painted at 300 x 200
//     view->store().AddRow("a");

#include "GridFixture.h"

namespace view_testing {

using grid_fixture::DataSource;
using grid_fixture::DataSourceRef;
using grid_fixture::DataViewInternals;
using grid_fixture::DisplayColumn;
using grid_fixture::GridCell;
using grid_fixture::OpenView;
using grid_fixture::OptionalCell;
using grid_fixture::OwnerColumn;
using grid_fixture::ViewCellKey;
using grid_fixture::GridView;
using grid_fixture::Rows;

}  // namespace view_testing
