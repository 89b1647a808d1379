// The grid-view tests' view and layout helpers (GridFixture.h), the parts that
// reach into the view's state.

#include "GridFixture.h"

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/ControlPictures.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRows.h"
#include "grid/view/HeadingStrip.h"
#include "grid/view/ViewProbe.h"
#include "support/TimerKRM.h"
#include "grid/view/ViewAnimations.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/EditDragState.h"

using ZarvoDataView::Internal::ViewTimer;

using ZarvoDataView::Internal::ViewSettings;

namespace grid_fixture {

// Puts counters in front of two completion timers and opens up state held by the view's
// collaborators. The constructor replaces timer actions that the base class has already installed,
// so each wrapper counts a pass and then runs the view's own action. Grid fills the shown store
// with columns, then rows, then turns on the heading, and only then computes widths and the size
// of the scrolling layer. Accessors that return a reference hand out the view's own state, so a
// test's write changes it directly and the reference lasts no longer than the view.
GridView::GridView() {
    Change = [this] { ++changes; };
    auto rows = GridRowsOf(*this).LayoutTimer()->Action;
    // The wrapper keeps its own copy of the old action, because this assignment overwrites the
    // only one the timer holds. The count goes up first, so a pass that throws is still counted.
    GridRowsOf(*this).LayoutTimer()->Action = [this, rows](TimerKRM& t) {
        ++rowPasses;
        rows(t);
    };
    auto columns = TimerOf(*this, ViewTimer::AddColumnComplete).Action;
    TimerOf(*this, ViewTimer::AddColumnComplete).Action = [this, columns](TimerKRM& t) {
        ++columnPasses;
        columns(t);
    };
}

DataSource& GridView::store() { return *ShownStoreOf(*this); }

const void* GridView::HeadingCacheIdentity() const { return HeadingStripOf(*this).Cache().get(); }

void Grid(DataViewInternals& v, const std::vector<std::string>& widths, std::int64_t rows, bool heading) {
    DataSource& s = *ShownStoreOf(v);
    for (const std::string& w : widths) {
        // The width expressions are written to a clone, not to the object that defaults() gives.
        auto column = ListColumn::defaults()->Clone();
        column->WidthExpression = w;
        column->MinWidthExpression = "0";
        s.AddColumn(column, -1);
    }
    for (std::int64_t r = 0; r < rows; ++r) s.AddRow();
    if (heading) {
        // The height goes in first, so the heading is 20 points high from the moment it is shown.
        v.setiHeadingHeight(20);
        v.setiHasHeading(true);
    }
    // Both steps need the finished grid: the widths depend on the columns, and the layer's size is
    // adjusted after them.
    LayOutColumnsAfresh(v);
    GeometryOf(v).AdjustScrollingLayerSize();
}

void LayOutColumnsAfresh(DataViewInternals& v) {
    ColumnLayoutOf(v).CachedColumnWidths.clear();
    v.Calculate_ColumnWidths();
}

HeadingCacheRef RenderedHeading(const DataViewInternals& v) { return HeadingStripOf(v).Cache(); }
bool HeadingWasSet(const DataViewInternals& v) { return PropertiesOf(v).Settings().HeadingWasSet; }
std::int64_t RowCompletionTimerMode(const DataViewInternals& v) { return GridRowsOf(v).LayoutTimer()->Mode(); }
std::int64_t ColumnCompletionTimerMode(const DataViewInternals& v) { return TimerOf(v, ViewTimer::AddColumnComplete).Mode(); }
bool PopulatingContainer(const DataViewInternals& v) { return EditDragOf(v).PopulatingContainer; }
OptionalCell& ActiveContainerCell(DataViewInternals& v) { return EditDragOf(v).ActiveContainerCell; }
double HoveringTimerPeriod(const DataViewInternals& v) { return TimerOf(v, ViewTimer::Hovering).Period(); }

std::vector<std::int64_t>& CachedColumnWidths(DataViewInternals& v) { return ColumnLayoutOf(v).CachedColumnWidths; }
std::vector<double>& ColumnEdges(DataViewInternals& v) { return ColumnLayoutOf(v).colx; }
// Set stores the value without asking the host for a refresh, so a test that needs a new layout or
// paint must ask for it.
void SetAccessColumnsByInsertionOrder(DataViewInternals& v, bool on) {
    PropertiesOf(v).Set(&ViewSettings::iAccessColumnsByInsertionOrder, on);
}
void SetTabToEditableCellsOnly(DataViewInternals& v, bool on) {
    PropertiesOf(v).Set(&ViewSettings::iTabToEditableCellsOnly, on);
}
bool& CheckBoxImageValid(DataViewInternals& v) { return PicturesOf(v).CHeckBoxImageValid; }
fw::PictureRef& CheckboxUncheckedPic(DataViewInternals& v) { return PicturesOf(v).CheckboxUncheckedPic; }
fw::PictureRef& PopupCalImage(DataViewInternals& v) { return PicturesOf(v).PopupCalImage; }
std::int64_t& FolderAnimationEndRow(DataViewInternals& v) { return AnimationsOf(v).FolderAnimationEndRow; }

}  // namespace grid_fixture
