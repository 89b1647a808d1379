// The grid-view tests' view and layout helpers (GridFixture.h), the parts that
// reach into the view's state.

#include "GridFixture.h"

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "support/TimerKRM.h"

namespace grid_fixture {

GridView::GridView() {
    Change = [this] { ++changes; };
    auto rows = d_->AddRowCompleteTimer->Action;
    d_->AddRowCompleteTimer->Action = [this, rows](TimerKRM& t) {
        ++rowPasses;
        rows(t);
    };
    auto columns = d_->AddColumnCompleteTimer->Action;
    d_->AddColumnCompleteTimer->Action = [this, columns](TimerKRM& t) {
        ++columnPasses;
        columns(t);
    };
}

DataSource& GridView::store() { return *d_->iDataSource; }

const void* GridView::HeadingCacheIdentity() const { return d_->heading_->RenderedHeading.get(); }

void Grid(DataViewInternals& v, const std::vector<std::string>& widths, std::int64_t rows, bool heading) {
    DataSource& s = *v.d_->iDataSource;
    for (const std::string& w : widths) {
        auto column = ListColumn::defaults()->Clone();
        column->WidthExpression = w;
        column->MinWidthExpression = "0";
        s.AddColumn(column, -1);
    }
    for (std::int64_t r = 0; r < rows; ++r) s.AddRow();
    if (heading) {
        v.setiHeadingHeight(20);
        v.setiHasHeading(true);
    }
    v.d_->columnLayout_.CachedColumnWidths.clear();
    v.Calculate_ColumnWidths();
    v.AdjustScrollingLayerSize();
}

}  // namespace grid_fixture
