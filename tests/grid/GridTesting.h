#pragma once
// The grid control opened headless in a window, for the control's tests.
//
//     fw::ScopedVirtualScheduler clock;      // before any grid
//     auto grid = grid_testing::OpenGrid();  // open, painted at 400 x 300
//     grid_testing::Fill(*grid, 3, 5);       // three columns, five rows

#include <memory>
#include <string>
#include <vector>

#include "canvas/CanvasTesting.h"
#include "grid/DataView.h"
#include "grid/store/DataSource.h"

namespace grid_testing {

using ZarvoDataView::DataView;
using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::DataViewInternals;

class TestGrid : public DataView {
public:
    fw::PictureRef PaintAt(std::int64_t width, std::int64_t height) {
        auto picture = fw::Picture::Create(static_cast<int>(width), static_cast<int>(height));
        Event_Paint(*picture->Graphics(), {fw::Rect(0, 0, width, height)});
        return picture;
    }
    ZarvoDataView::Internal::DataSource& store() { return *DataSource(); }
    // The view's side of the grid: its event slots and its members.
    DataViewInternals& view() { return *this; }

    // Counts the store's cell-change notifications that reach this grid.
    void HandeDataSource_CellChanged(std::int64_t row, std::int64_t column, bool scrollIntoView) override {
        ++cellChanges;
        DataView::HandeDataSource_CellChanged(row, column, scrollIntoView);
    }
    int cellChanges = 0;
};

inline std::shared_ptr<TestGrid> OpenGrid(std::int64_t width = 400, std::int64_t height = 300) {
    return canvas_testing::OpenCanvas<TestGrid>(width, height, canvas_testing::TransientHost());
}

// `columns` columns headed "C0", "C1", ... and `rows` rows whose cells read
// "r<row>c<column>", added through the store.
inline void Fill(DataView& grid, std::int64_t columns, std::int64_t rows) {
    DataSource& s = *grid.DataSource();
    for (std::int64_t c = 0; c < columns; ++c) s.AddColumn("C" + std::to_string(c));
    for (std::int64_t r = 0; r < rows; ++r) {
        std::vector<std::string> texts;
        for (std::int64_t c = 0; c < columns; ++c) texts.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
        grid.iAddRow(texts);
    }
}

}  // namespace grid_testing
