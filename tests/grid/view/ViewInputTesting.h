#pragma once
// The grid fixture (GridFixture.h) as the input tests use it: a view opened
// headless with scroll bars that take no room, and a cell container with a
// text field.

#include <memory>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ViewTesting.h"
#include "grid/view/CellContainer.h"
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
using InputView = grid_fixture::GridView;

inline std::shared_ptr<InputView> OpenInputView(std::int64_t width = 400, std::int64_t height = 300) {
    return grid_fixture::OpenView<InputView>(width, height, canvas_testing::TransientHost());
}

}  // namespace input_testing
