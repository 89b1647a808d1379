// The grid control's configuration properties: what a new control reports,
// and the setters that wait for the control to open.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grid/GridTesting.h"
#include "grid/store/DataSource.h"
#include "grid/view/CellEditing.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/GridRows.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Errors.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "platform/draw/SystemColors.h"

using namespace grid_testing;

namespace {

// The S overloads turn property values of different types into text, so that one table type can
// hold and compare them. The getter's static return type picks the overload, which makes a wrong
// type show up too: a bool reads "false" where an integer reads "0". A const char* would land in
// this bool form, because a pointer converts to bool ahead of std::string.
std::string S(bool b) { return b ? "true" : "false"; }
std::string S(std::int64_t n) { return std::to_string(n); }
// Expected doubles in the tables are built with this same function, as in S(0.8), so the
// comparison does not depend on how Variant formats a number.
std::string S(double d) { return fw::Variant(d).ToString(); }
// The quotes keep an empty string visible in a failure message. Expected strings must carry them
// as well, so an empty property is written "\"\"" in a table. Quotes inside the value are not
// escaped.
std::string S(const std::string& s) { return "\"" + s + "\""; }
std::string S(fw::Color c) {
    // Sixteen bytes hold the longest result for a 32-bit value: "0x", eight digits and the
    // terminator make 11. %06X pads to six digits but does not cut, so black gives 0x000000, while
    // a packed value above 0xFFFFFF would print more digits and fail to match.
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(c.Packed()));
    return text;
}

// One table row. The getter receives the control as an argument, so a table can be built before
// the control exists. The expected text must be in the form S gives for the getter's return type,
// and the name serves only to label a failure.
struct Default {
    const char* name;
    std::function<std::string(DataView&)> get;
    std::string expected;
};

TEST(DataViewProperties, ANewControlReportsItsDefaults) {
    // Declared ahead of the grid, so C++ destroys it after the grid and the scheduler is in place
    // for the control's whole life.
    fw::ScopedVirtualScheduler clock;
    // Taken from the platform at run time, since a fixed number would tie the test to one system.
    // The cast selects the integer overload of S and drops any fraction, matching the whole-number
    // sizes that the two text size rows read.
    const std::string systemSize = S(static_cast<std::int64_t>(fw::SystemFonts::SystemFontSize()));
    const std::vector<Default> table = {
        // selection, focus, editing
        {"SelectionType", [](DataView& g) { return S(g.SelectionType()); }, "0"},
        {"CellSelectionMode", [](DataView& g) { return S(g.CellSelectionMode()); }, "false"},
        {"RequiresSelection", [](DataView& g) { return S(g.RequiresSelection()); }, "false"},
        {"ListIndex", [](DataView& g) { return S(g.ListIndex()); }, "-1"},
        {"LastIndex", [](DataView& g) { return S(g.LastIndex()); }, "0"},
        {"FocusedCell", [](DataView& g) { return S(g.FocusedCell().has_value()); }, "false"},
        {"TabToEditableCellsOnly", [](DataView& g) { return S(g.TabToEditableCellsOnly()); }, "false"},
        {"EditDelay", [](DataView& g) { return S(g.EditDelay()); }, S(0.0)},
        {"AutoExpandCellEditor", [](DataView& g) { return S(Editing(g).AutoExpands()); }, "false"},
        // dragging and animation
        {"EnableDrag", [](DataView& g) { return S(g.EnableDrag()); }, "false"},
        {"EnableDragReorder", [](DataView& g) { return S(g.EnableDragReorder()); }, "false"},
        {"DragDelay", [](DataView& g) { return S(g.DragDelay()); }, S(0.8)},
        {"AllowColumnReorder", [](DataView& g) { return S(g.AllowColumnReorder()); }, "false"},
        {"AnimationDuration", [](DataView& g) { return S(g.AnimationDuration()); }, S(0.0)},
        {"FolderAnimationDuration", [](DataView& g) { return S(g.FolderAnimationDuration()); }, S(0.0)},
        {"FolderAnimationStyle", [](DataView& g) { return S(g.FolderAnimationStyle()); }, "0"},
        // columns and layout
        {"ColumnCount", [](DataView& g) { return S(g.ColumnCount()); }, "0"},
        {"ColumnWidths", [](DataView& g) { return S(g.ColumnWidths()); }, "\"\""},
        {"ColumnDefaults", [](DataView& g) { return S(g.ColumnDefaults() != nullptr); }, "true"},
        {"DefaultColumnWidth", [](DataView& g) { return S(g.DefaultColumnWidth()); }, "\"*\""},
        {"DefaultMinColumnWidth", [](DataView& g) { return S(g.DefaultMinColumnWidth()); }, "\"5\""},
        {"ColumnsResizable", [](DataView& g) { return S(g.ColumnsResizable()); }, "true"},
        {"ColumnResizingMode", [](DataView& g) { return S(g.ColumnResizingMode()); }, "0"},
        {"ColumnUserResizingMode", [](DataView& g) { return S(g.ColumnUserResizingMode()); }, "0"},
        {"AllowsOverflow", [](DataView& g) { return S(g.AllowsOverflow()); }, "false"},
        {"AllowsUnderflow", [](DataView& g) { return S(g.AllowsUnderflow()); }, "false"},
        {"ZoomScalesColumnWidths", [](DataView& g) { return S(g.ZoomScalesColumnWidths()); }, "false"},
        {"UseTempDataSourceForColumnResize", [](DataView& g) { return S(g.UseTempDataSourceForColumnResize()); },
         "false"},
        {"AccessColumnsByInsertionOrder", [](DataView& g) { return S(g.AccessColumnsByInsertionOrder()); },
         "false"},
        {"LockedColumnCount", [](DataView& g) { return S(g.LockedColumnCount()); }, "0"},
        {"LockedRowCount", [](DataView& g) { return S(g.LockedRowCount()); }, "0"},
        {"CellPadding", [](DataView& g) { return S(g.CellPadding()); }, "0"},
        // rows, hierarchy, sorting, data
        {"DataSource", [](DataView& g) { return S(g.DataSource() != nullptr); }, "true"},
        {"DefaultRowHeight", [](DataView& g) { return S(g.DefaultRowHeight()); }, "20"},
        {"Hierarchical", [](DataView& g) { return S(g.Hierarchical()); }, "false"},
        {"ChildrenPersist", [](DataView& g) { return S(g.ChildrenPersist()); }, "false"},
        {"AutomaticCheckBoxes", [](DataView& g) { return S(g.AutomaticCheckBoxes()); }, "false"},
        {"FloatGroupRows", [](DataView& g) { return S(g.FloatGroupRows()); }, "true"},
        {"GroupHideText", [](DataView& g) { return S(g.GroupHideText()); }, "\"Hide\""},
        {"GroupShowText", [](DataView& g) { return S(g.GroupShowText()); }, "\"Show\""},
        {"InitialValue", [](DataView& g) { return S(g.InitialValue()); }, "\"\""},
        {"SortColumn", [](DataView& g) { return S(g.getSortColumn()); }, "-1"},
        {"SortedColumn", [](DataView& g) { return S(g.SortedColumn()); }, "-1"},
        {"SortDesending", [](DataView& g) { return S(g.SortDesending()); }, "false"},
        {"SnapToRowTops", [](DataView& g) { return S(g.SnapToRowTops()); }, "false"},
        // headings
        {"HasHeading", [](DataView& g) { return S(g.HasHeading()); }, "false"},
        {"HeaderHeight", [](DataView& g) { return S(g.HeaderHeight()); }, "0"},
        {"HeaderOffset", [](DataView& g) { return S(g.HeaderOffset()); }, "0"},
        {"StaticHeader", [](DataView& g) { return S(g.StaticHeader()); }, "false"},
        {"FlatHeader", [](DataView& g) { return S(g.FlatHeader()); }, "false"},
        {"ColorIzedHeader", [](DataView& g) { return S(g.ColorIzedHeader()); }, "false"},
        {"UsesSystemHeaders", [](DataView& g) { return S(g.UsesSystemHeaders()); }, "true"},
        {"UsesSystemSortIndicators", [](DataView& g) { return S(g.UsesSystemSortIndicators()); }, "true"},
        {"HeadingFont", [](DataView& g) { return S(g.HeadingFont()); }, "\"System\""},
        {"HeadingTextSize", [](DataView& g) { return S(g.HeadingTextSize()); }, systemSize},
        {"HeadingBGAlpha", [](DataView& g) { return S(g.HeadingBGAlpha()); }, "0"},
        // text, colours, grid lines
        {"TextFont", [](DataView& g) { return S(g.TextFont()); }, "\"System\""},
        {"TextSize", [](DataView& g) { return S(g.TextSize()); }, systemSize},
        {"Bold", [](DataView& g) { return S(g.Bold()); }, "false"},
        {"Italic", [](DataView& g) { return S(g.Italic()); }, "false"},
        {"TextWrapMode", [](DataView& g) { return S(g.TextWrapMode()); }, "0"},
        {"VerticalAlignment", [](DataView& g) { return S(g.VerticalAlignment()); }, "2"},
        {"ControlCellsUseSystemFont", [](DataView& g) { return S(g.ControlCellsUseSystemFont()); }, "true"},
        {"UsesSystemColors", [](DataView& g) { return S(g.UsesSystemColors()); }, "true"},
        {"UsesAlternatingBackgroundColors", [](DataView& g) { return S(g.UsesAlternatingBackgroundColors()); },
         "false"},
        {"PaintEmptyRows", [](DataView& g) { return S(g.PaintEmptyRows()); }, "false"},
        {"DrawsCellRect", [](DataView& g) { return S(g.DrawsCellRect()); }, "true"},
        {"GridLinesHorizontal", [](DataView& g) { return S(g.GridLinesHorizontal()); }, "0"},
        {"GridLinesHorizontalColor", [](DataView& g) { return S(g.GridLinesHorizontalColor()); }, "0x000000"},
        {"GridLinesVertical", [](DataView& g) { return S(g.GridLinesVertical()); }, "0"},
        {"GridLinesVerticalColor", [](DataView& g) { return S(g.GridLinesVerticalColor()); }, "0x000000"},
        {"GridlinePaintEnabled", [](DataView& g) { return S(g.GridlinePaintEnabled()); }, "true"},
    };
    // A single control that is never opened and never set serves the whole table, so the rows see
    // untouched defaults only as long as no getter changes state. EXPECT lets the loop go on after
    // a mismatch, and one run reports each wrong default by name.
    DataView grid;
    for (const Default& d : table) EXPECT_EQ(d.get(grid), d.expected) << d.name;
}

TEST(DataViewProperties, ColoursAreTheStoredOnesWithTheSystemSwitchesOff) {
    fw::ScopedVirtualScheduler clock;
    DataView grid;
    // Both switches start out true, as the defaults test shows. They go off before the first
    // colour is read, because the values below are the control's own stored colours.
    grid.setUsesSystemHeaders(false);
    grid.setUsesSystemColors(false);
    const std::vector<Default> table = {
        {"HeadingBGColor", [](DataView& g) { return S(g.HeadingBGColor()); }, "0x444444"},
        {"HeadingTextColor", [](DataView& g) { return S(g.HeadingTextColor()); }, "0xFFFFFF"},
        {"HeadingDisabledTextColor", [](DataView& g) { return S(g.HeadingDisabledTextColor()); }, "0x666666"},
        {"HeadingSelectedBGColor", [](DataView& g) { return S(g.HeadingSelectedBGColor()); }, "0x000000"},
        {"HeadingSelectedTextColor", [](DataView& g) { return S(g.HeadingSelectedTextColor()); }, "0x000000"},
        {"TextColor", [](DataView& g) { return S(g.TextColor()); }, "0x000000"},
        {"ListBackgroundColorA", [](DataView& g) { return S(g.ListBackgroundColorA()); }, "0xFFFFFF"},
        {"ListBackgroundColorB", [](DataView& g) { return S(g.ListBackgroundColorB()); }, "0xFFFFFF"},
        {"ListHighlightColor", [](DataView& g) { return S(g.ListHighlightColor()); }, "0x000000"},
        {"ListHighlightedTextColor", [](DataView& g) { return S(g.ListHighlightedTextColor()); }, "0xFFFFFF"},
        {"ListDisabledHighlightColor", [](DataView& g) { return S(g.ListDisabledHighlightColor()); }, "0xCCCCCC"},
        {"ListDisabledTextColor", [](DataView& g) { return S(g.ListDisabledTextColor()); }, "0x666666"},
    };
    for (const Default& d : table) EXPECT_EQ(d.get(grid), d.expected) << d.name;
    // The defaults test reads this property as false, and nothing here sets it directly. The
    // change is a side effect of setUsesSystemColors(false), so that setter touches more than the
    // one flag.
    EXPECT_TRUE(grid.UsesAlternatingBackgroundColors()) << "the system-colours switch turns striping on";
}

// Setters that act only once the control is open, and their neighbours that
// act at any time.
TEST(DataViewProperties, SomeSettersWaitForTheControlToOpen) {
    fw::ScopedVirtualScheduler clock;
    // One setter is tried in both states, and its effect is read through a getter that need not
    // belong to the same property: setSortColumn is observed through SortedColumn, and
    // setScrollPosition through ScrollToTimer.
    struct Guard {
        const char* name;
        std::function<void(DataView&)> set;
        std::function<std::string(DataView&)> get;
        std::string beforeOpen;  // read back after setting before open
        std::string afterOpen;   // read back after setting once open
    };
    // Where beforeOpen equals the untouched value, the early call had no visible effect: ListIndex
    // stays -1 rather than 3. SortColumn is the contrasting neighbour, with 2 in both states,
    // although setSortedColumn(2) on a closed control leaves the very same getter at -1.
    const std::vector<Guard> table = {
        {"ListIndex", [](DataView& g) { g.setListIndex(3); }, [](DataView& g) { return S(g.ListIndex()); }, "-1",
         "3"},
        {"SortedColumn", [](DataView& g) { g.setSortedColumn(2); }, [](DataView& g) { return S(g.SortedColumn()); },
         "-1", "2"},
        {"SortColumn", [](DataView& g) { g.setSortColumn(2); }, [](DataView& g) { return S(g.SortedColumn()); }, "2",
         "2"},
        {"ScrollPosition", [](DataView& g) { g.setScrollPosition(30); },
         [](DataView& g) { return S(g.ScrollToTimer()); }, "false", "true"},
    };
    // Fresh grids for each row keep one setter's effect from reaching the next row.
    for (const Guard& c : table) {
        SCOPED_TRACE(c.name);
        // Constructed directly instead of through OpenGrid, so it stays closed. It is filled with
        // the same data as the open grid below, which rules out missing rows or columns as the
        // reason a value is not taken.
        TestGrid closed;
        Fill(closed, 3, 100);
        c.set(closed);
        EXPECT_EQ(c.get(closed), c.beforeOpen);

        auto grid = OpenGrid(300, 200);
        Fill(*grid, 3, 100);
        grid->iAddRow();  // the rows laid out
        // The timer's action is called by hand, with the timer itself as its argument, so the
        // layout runs now instead of waiting for the scheduler. It has to come after the rows are
        // added and before the setter under test.
        GridRowsOf(*grid).LayoutTimer()->Action(*GridRowsOf(*grid).LayoutTimer());
        c.set(*grid);
        EXPECT_EQ(c.get(*grid), c.afterOpen);
    }
}

TEST(DataViewProperties, NumbersTheViewKeepsAsDoublesAreReadTruncated) {
    fw::ScopedVirtualScheduler clock;
    TestGrid grid;
    // The fraction shows that the integer getter truncates: 13.7 reads as 13, where rounding would
    // give 14.
    grid.setiTextSize(13.7);
    EXPECT_EQ(grid.TextSize(), 13);
    grid.setTextSize(15);
    // Integer and double accessors share one value, so setting 15 through the first reads back as
    // 15.0 through the second. Whole numbers this small are exact in a double, so plain equality
    // is enough.
    EXPECT_EQ(grid.iTextSize(), 15.0);
    grid.setDefaultRowHeight(24);
    EXPECT_EQ(GeometryOf(grid).iDefaultRowHeight(), 24.0);
    // Zero is replaced, not rejected: the previous 24 is lost, and the substitute 18 also differs
    // from the 20 a new control reports.
    grid.setDefaultRowHeight(0);
    EXPECT_EQ(grid.DefaultRowHeight(), 18) << "below 1 is stored as 18";
}

TEST(DataViewProperties, FieldsAndMembersAreWrittenThrough) {
    fw::ScopedVirtualScheduler clock;
    // This grid is never opened, so the setters here take effect on a closed control, unlike the
    // guarded ones in the test above.
    TestGrid grid;
    grid.setSelectionType(1);
    grid.setEnableDragReorder(true);
    grid.setFolderAnimationStyle(1);
    grid.setDragDelay(1.5);
    grid.setLockedRowCount(-3);
    grid.setHierarchical(true);
    grid.setAutomaticCheckBoxes(true);
    // Several of these checks read the object that holds the value instead of the public getter:
    // the settings, the renderer face or the store. A setter that stopped passing its value on
    // would fail here.
    EXPECT_EQ(PropertiesOf(grid).Settings().mSelectionType, 1);
    EXPECT_TRUE(grid.EnableDragReorder());
    EXPECT_EQ(RendererFaceOf(grid).FolderAnimationStyle(), 1);
    EXPECT_EQ(grid.iDragDelay(), 1.5);
    EXPECT_EQ(grid.LockedRowCount(), 0) << "a negative count is stored as 0";
    // The hierarchy flag is a field of the data store, so it must be read before setDataSource
    // below swaps that store for another.
    EXPECT_TRUE(ShownStoreOf(grid)->iHierarchical);
    EXPECT_TRUE(grid.iAutomaticCheckBoxes());

    // The test keeps its own reference for the identity checks. The store therefore stays alive
    // after the grid is given null, and its address cannot be reused by the replacement, which
    // would make the last comparison misleading.
    auto store = std::make_shared<DataSource>();
    grid.setDataSource(store);
    EXPECT_EQ(grid.DataSource(), store);
    // Null does not leave the grid without a source: it ends up with a different, non-null store,
    // and the one set before is no longer used.
    grid.setDataSource(nullptr);
    EXPECT_NE(grid.DataSource(), nullptr);
    EXPECT_NE(grid.DataSource(), store);
}

TEST(DataViewProperties, TheCellEditorExistsOnlyOnceOpen) {
    fw::ScopedVirtualScheduler clock;
    DataView closed;
    // Before opening, the accessor throws instead of returning null, so code that may run on a
    // closed control cannot rely on a null check.
    EXPECT_THROW(closed.ActiveCell(), fw::NilObjectException);
    auto grid = OpenGrid();
    EXPECT_NE(grid->ActiveCell(), nullptr);
}

}  // namespace
