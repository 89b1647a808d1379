#pragma once
// The grid fixture (GridFixture.h) as the input tests use it: a view opened
// headless with scroll bars that take no room, one whose drag poll and press
// handler a test drives itself, and a cell container with a text field.

#include <memory>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ViewTesting.h"
#include "grid/view/CellContainer.h"
#include "grid/view/ViewProbe.h"
#include "platform/draw/Graphics.h"
#include "platform/widgets/TextField.h"

namespace input_testing {

// A cell container `width` x 20 with one text field over its left
// `fieldWidth` points; `kind` names its kind of container.
class FieldCell : public ZarvoDataView::CellContainer {
public:
    explicit FieldCell(std::int64_t width = 60, std::int64_t fieldWidth = 60, std::string kind = "FieldCell")
        : CellContainer(width, 20), width_(width), fieldWidth_(fieldWidth), kind_(std::move(kind)) {}
    static std::shared_ptr<FieldCell> Make(std::int64_t width = 60, std::int64_t fieldWidth = 60,
                                           const std::string& kind = "FieldCell") {
        auto made = std::make_shared<FieldCell>(width, fieldWidth, kind);
        made->field = fw::Add<fw::TextField>(made->Self(), "Field", {0, 0, fieldWidth, 20});
        return made;
    }
    std::string ClassName() const override { return kind_; }
    std::shared_ptr<CellContainer> MakeClone() const override { return Make(width_, fieldWidth_, kind_); }
    std::shared_ptr<fw::TextField> field;

private:
    std::int64_t width_;
    std::int64_t fieldWidth_;
    std::string kind_;
};

using view_testing::DataSource;
using view_testing::DisplayColumn;
using view_testing::GridCell;
using view_testing::OptionalCell;
using view_testing::ViewCellKey;

using grid_fixture::Grid;
using grid_fixture::GridView;

inline std::shared_ptr<GridView> OpenInputView(std::int64_t width = 400, std::int64_t height = 300) {
    return grid_fixture::OpenView<GridView>(width, height, canvas_testing::TransientHost());
}

// An input view whose drag poll and press handler the test calls itself.
class DragInputView : public GridView {
public:
    using DataViewInternals::dragTimer;
    using DataViewInternals::dragTimerRun;
    using DataViewInternals::Event_MouseDown;

    // The pointer at (x, y) with the button held or up, then the drag poll
    // when it runs, as the widget drives them.
    void PollPointer(std::int64_t x, std::int64_t y, bool down) {
        FeedPointer(x, y, down);
        if (dragTimer->Mode() != 0) dragTimerRun(*dragTimer);
    }
};

// Two columns of 150 under a 20-point heading and six rows; rows 0 to 3 of
// column 1 hold `cell`, drawn once so the grid takes it into use, then
// placed on no cell.
void GridWithContainer(GridView& v, const std::shared_ptr<FieldCell>& cell);

}  // namespace input_testing
