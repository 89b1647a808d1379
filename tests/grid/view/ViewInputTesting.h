#pragma once
// A grid view for the input tests: the view of ViewTesting.h with the canvas
// state the pointer and wheel handlers read made public, and a grid of
// columns of fixed widths under a heading.

#include <memory>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ViewTesting.h"
#include "grid/store/ListColumn.h"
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

class InputView : public view_testing::TestView {
public:
    using DataViewInternals::DuringScroll;
    using DataViewInternals::lZoom;
    using DataViewInternals::mBackingScale;
    using DataViewInternals::mScrollerBounds;
    using DataViewInternals::mZoom;
    using DataViewInternals::Event_MouseExit;
    using DataViewInternals::Event_MouseMove;
    using DataViewInternals::Event_MouseWheel;
};

inline std::shared_ptr<InputView> OpenInputView(std::int64_t width = 400, std::int64_t height = 300) {
    return canvas_testing::OpenCanvas<InputView>(width, height, canvas_testing::TransientHost());
}

// Columns of the given width expressions (minimum "0"), `rows` rows of the
// store's default height (20), laid out; with `heading` a heading strip of 20
// points above the rows.
inline void Grid(InputView& v, const std::vector<std::string>& widths, std::int64_t rows, bool heading) {
    DataSource& s = v.store();
    for (const std::string& w : widths) {
        auto column = ZarvoDataView::ListColumn::defaults()->Clone();
        column->WidthExpression = w;
        column->MinWidthExpression = "0";
        s.AddColumn(column, -1);
    }
    for (std::int64_t r = 0; r < rows; ++r) s.AddRow();
    if (heading) {
        v.setiHeadingHeight(20);
        v.setiHasHeading(true);
    }
    v.CachedColumnWidths.clear();
    v.Calculate_ColumnWidths();
    v.AdjustScrollingLayerSize();
}

}  // namespace input_testing
