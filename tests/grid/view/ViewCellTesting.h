#pragma once
// The grid fixture (GridFixture.h) for the tests of the view's column, cell,
// attribute and property operations: a view not opened, on virtual time,
// over a store of named columns and texts.

#include <memory>
#include <string>
#include <vector>

#include "GridFixture.h"
#include "platform/core/Scheduler.h"

namespace view_testing {

using grid_fixture::DataSource;
using grid_fixture::DataViewInternals;
using grid_fixture::DisplayColumn;
using grid_fixture::ListColumn;
using grid_fixture::ListColumnRef;
using grid_fixture::OptionList;
using grid_fixture::OwnerColumn;

using grid_fixture::GridView;

// A view over `columns` columns headed "C0", "C1", ... and `rows` rows whose
// cells read "r<row>c<column>".
struct ViewFixture {
    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<GridView> view = std::make_shared<GridView>();

    ViewFixture(int columns = 3, int rows = 3) {
        DataSource& store = view->store();
        for (int c = 0; c < columns; ++c) store.AddColumn("C" + std::to_string(c));
        for (int r = 0; r < rows; ++r) {
            std::vector<std::string> texts;
            for (int c = 0; c < columns; ++c) texts.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
            store.AddRow(texts);
        }
    }
    ~ViewFixture() { ListColumn::resetDefaults(); }
    DataSource& store() { return view->store(); }
};

}  // namespace view_testing
