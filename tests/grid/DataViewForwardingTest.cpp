// The grid control's operations: each reaches the view's member of the same
// name with the same arguments, and reading forms answer what the view
// answers. Observed through the view's members and its store.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "grid/GridTesting.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellEditing.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridRows.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "platform/draw/Picture.h"

using namespace grid_testing;

namespace {

using ZarvoDataView::Internal::OwnerColumn;

// One operation: what it does through the control, and what the view then
// says (through its own members), as text.
struct Forwarding {
    const char* name;
    std::function<std::string(TestGrid&)> run;
    std::string expected;
};

std::string S(bool b) { return b ? "true" : "false"; }
std::string S(std::int64_t n) { return std::to_string(n); }
std::string S(const fw::Variant& v) { return v.IsNil() ? "nil" : v.ToString(); }

// Every row's texts, one line per row.
std::string AllText(DataViewInternals& g) {
    std::string text;
    for (std::int64_t r = 0; r < g.iListCount(); ++r) text += g.iCell(r, -1) + "\n";
    return text;
}

void RunTable(const std::vector<Forwarding>& table, std::int64_t columns, std::int64_t rows) {
    for (const Forwarding& f : table) {
        SCOPED_TRACE(f.name);
        auto grid = OpenGrid();
        Fill(*grid, columns, rows);
        EXPECT_EQ(f.run(*grid), f.expected);
    }
}

TEST(DataViewForwarding, RowsFoldersAndGroups) {
    fw::ScopedVirtualScheduler clock;
    RunTable(
        {
            {"AddRow texts",
             [](TestGrid& g) {
                 g.AddRow(std::vector<std::string>{"x", "y"});
                 return S(g.iListCount()) + " " + g.iCell(3, 1);
             },
             "4 y"},
            {"AddRow values",
             [](TestGrid& g) {
                 g.AddRow(std::vector<fw::Variant>{fw::Variant(std::int64_t{7}), fw::Variant("v")});
                 return g.iCell(3, 0) + " " + g.iCell(3, 1);
             },
             "7 v"},
            {"AddRow value list as the array",
             [](TestGrid& g) {
                 g.AddRow(std::int64_t{7}, "v");
                 g.AddRow(std::vector<fw::Variant>{fw::Variant(std::int64_t{7}), fw::Variant("v")});
                 return S(g.iCell(3, -1) == g.iCell(4, -1)) + " " + g.iCell(3, 1);
             },
             "true v"},
            {"AddRows",
             [](TestGrid& g) {
                 g.AddRows({"p", "q"}, {fw::Variant("tp"), fw::Variant("tq")});
                 return S(g.iListCount()) + " " + g.iCell(4, 0);
             },
             "5 q"},
            {"AddChildRow text list",
             [](TestGrid& g) {
                 g.setiRowIsFolder(0, true);
                 g.AddChildRow(0, "kid", "kid2");
                 return S(g.iListCount()) + " " + g.iCell(1, 0) + " " + g.iCell(1, 1) + " " + S(g.iRowDepth(1));
             },
             "4 kid kid2 1"},
            {"AddFolder",
             [](TestGrid& g) {
                 g.AddFolder("f", "g");
                 return S(g.iRowIsFolder(3)) + " " + g.iCell(3, 1) + " " + S(g.iHierarchical());
             },
             "true g true"},
            {"InsertRow one text, indentation ignored",
             [](TestGrid& g) {
                 g.InsertRow(0, std::string("t"), 5);
                 return g.iCell(0, 0) + " " + S(g.iRowDepth(0)) + " " + S(g.iListCount());
             },
             "t 0 4"},
            {"InsertRow texts",
             [](TestGrid& g) {
                 g.InsertRow(1, std::vector<std::string>{"u", "v"}, 0);
                 return g.iCell(1, 1) + " " + g.iCell(2, 0);
             },
             "v r1c0"},
            {"InsertRow values",
             [](TestGrid& g) {
                 g.InsertRow(2, std::vector<fw::Variant>{fw::Variant("w")}, 0);
                 return g.iCell(2, 0);
             },
             "w"},
            {"InsertRows",
             [](TestGrid& g) {
                 g.InsertRows(0, {"a", "b"}, {fw::Variant(), fw::Variant()});
                 return g.iCell(0, 0) + g.iCell(1, 0) + g.iCell(2, 0);
             },
             "abr0c0"},
            {"InsertFolder",
             [](TestGrid& g) {
                 g.InsertFolder(1, "F", 3);
                 return g.iCell(1, 0) + " " + S(g.iRowIsFolder(1));
             },
             "F true"},
            {"InsertChildRows",
             [](TestGrid& g) {
                 g.setiRowIsFolder(0, true);
                 ZarvoDataView::Internal::ChildRows rows;
                 rows.columns = 2;
                 rows.texts = {"k", "K", "m", "M"};
                 rows.tags = {fw::Variant("tk"), fw::Variant()};
                 g.InsertChildRows(0, 1, rows);
                 return S(g.iListCount()) + " " + g.iCell(1, 0) + g.iCell(1, 1) + g.iCell(2, 0) + " " +
                        S(g.iRowDepth(2)) + " " + g.iRowTag(1).ToString() + " " + g.iCell(3, 0);
             },
             "5 kKm 1 tk r1c0"},
            {"RemoveRow",
             [](TestGrid& g) {
                 g.RemoveRow(0);
                 g.RemoveRow(-1);
                 return S(g.iListCount()) + " " + g.iCell(0, 0);
             },
             "2 r1c0"},
            {"DeleteAllRows",
             [](TestGrid& g) {
                 g.DeleteAllRows();
                 return S(g.iListCount());
             },
             "0"},
            {"Expanded, RowExpanded and Collapse",
             [](TestGrid& g) {
                 g.setiRowIsFolder(0, true);
                 g.setExpanded(0, true);
                 std::string r = S(g.iRowExpanded(0)) + S(g.RowExpanded(0));
                 g.Collapse(0);
                 r += " " + S(g.iRowExpanded(0));
                 g.setRowExpanded(0, true);
                 return r + " " + S(g.iRowExpanded(0)) + S(g.Expanded(0));
             },
             "truetrue false truetrue"},
            {"row attributes",
             [](TestGrid& g) {
                 g.setRowDepth(1, 2);
                 g.setRowHeight(1, 44);
                 g.setRowHidden(2, true);
                 g.setRowIsFolder(0, true);
                 g.setRowIsGroup(0, true);
                 g.setRowTag(1, fw::Variant("tag"));
                 g.setGroupSuppressShowHideText(0, true);
                 return S(g.iRowDepth(1)) + " " + S(g.iRowHeight(1)) + " " + S(g.iRowHidden(2)) + " " +
                        S(g.iRowIsGroup(0)) + " " + S(g.iRowTag(1)) + " " + S(g.iGroupSuppressShowHideText(0)) +
                        " | " + S(g.RowDepth(1)) + " " + S(g.RowHeight(1)) + " " + S(g.RowHidden(2)) + " " +
                        S(g.RowIsFolder(0)) + " " + S(g.RowIsGroup(0)) + " " + S(g.RowTag(1)) + " " +
                        S(g.GroupSuppressShowHideText(0));
             },
             "2 44 true true tag true | 2 44 true true true tag true"},
            {"rows outside the list as the view answers them",
             [](TestGrid& g) { return S(g.RowDepth(99)) + " " + S(g.RowHeight(99) == g.iRowHeight(99)); },
             "-1 true"},
            {"RowPicture",
             [](TestGrid& g) {
                 auto picture = fw::Picture::Create(4, 4);
                 g.setRowPicture(1, picture);
                 return S(GridRowsOf(g).iRowPicture(1) == picture) + S(g.RowPicture(1) == picture);
             },
             "truetrue"},
            {"List and Cell",
             [](TestGrid& g) {
                 std::string r = g.List(1) + " " + S(g.List(1) == g.Cell(1, 0));
                 g.setList(1, "z");
                 return r + " " + g.iCell(1, 0);
             },
             "r1c0 true z"},
            {"ListCount",
             [](TestGrid& g) {
                 g.setListCount(5);
                 return S(g.iListCount()) + " " + S(g.ListCount());
             },
             "5 5"},
            {"RowIsVisible, HasCellHeights, UnhideAllRows",
             [](TestGrid& g) {
                 g.setiRowHidden(1, true);
                 g.UnhideAllRows();
                 return S(g.RowIsVisible(0) == GridRowsOf(g).iRowIsVisible(0)) + " " +
                        S(g.HasCellHeights() == GridRowsOf(g).iHasCellHeights()) + " " + S(g.iRowHidden(1));
             },
             "true true false"},
        },
        2, 3);
}

TEST(DataViewForwarding, AddGroupAddsAGroupRowAtTheEnd) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        bool expanded;
        fw::Variant tag;
        bool suppress;
        std::string expected;  // folder group expanded tag suppressed
    };
    for (const Case& c : std::vector<Case>{{false, fw::Variant(), false, "true true false nil false"},
                                          {true, fw::Variant("t"), false, "true true true t false"},
                                          {false, fw::Variant(), true, "true true false nil true"}}) {
        auto grid = OpenGrid();
        Fill(*grid, 2, 2);
        grid->AddGroup("Servers", c.expanded, c.tag, c.suppress);
        ASSERT_EQ(grid->iListCount(), 3);
        EXPECT_EQ(grid->iCell(2, 0), "Servers");
        EXPECT_EQ(S(grid->iRowIsFolder(2)) + " " + S(grid->iRowIsGroup(2)) + " " + S(grid->iRowExpanded(2)) + " " +
                      S(grid->iRowTag(2)) + " " + S(grid->iGroupSuppressShowHideText(2)),
                  c.expected);
    }
}

TEST(DataViewForwarding, Cells) {
    fw::ScopedVirtualScheduler clock;
    const fw::Color red = fw::Color::FromPacked(0xFF0000);
    RunTable(
        {
            {"Cell",
             [](TestGrid& g) {
                 g.setCell(1, 1, fw::Variant("new"));
                 return g.iCell(1, 1) + " " + g.Cell(1, 1) + " " + S(GridRowsOf(g).QueuedRows().count(1) == 1);
             },
             "new new true"},
            {"CellValue",
             [](TestGrid& g) {
                 g.setiCell(1, 0, false, fw::Variant(std::int64_t{5}));
                 return S(g.CellValue(1, 0, fw::Variant("d"))) + " " + S(g.CellValue(99, 0, fw::Variant("d")));
             },
             S(fw::Variant(std::int64_t{5})) + " d"},
            {"CellState and CellCheck",
             [](TestGrid& g) {
                 g.setCellState(1, 1, 2);
                 std::string r = S(g.iCellState(1, 1)) + S(g.CellState(1, 1));
                 g.setCellCheck(2, 1, true);
                 return r + " " + S(g.iCellState(2, 1)) + S(g.CellCheck(2, 1));
             },
             "22 1true"},
            {"CellState reaches the children, CellCheck does not",
             [](TestGrid& g) {
                 g.setAutomaticCheckBoxes(true);
                 g.iHierarchical(true);
                 g.setiRowIsFolder(0, true);
                 g.iAddChildRow(0, std::vector<std::string>{"k1"});
                 g.iAddChildRow(0, std::vector<std::string>{"k2"});
                 g.setCellState(0, 0, 1);
                 std::string r = S(g.iCellState(1, 0)) + S(g.iCellState(2, 0));
                 g.setCellCheck(0, 0, false);
                 return r + " " + S(g.iCellState(0, 0)) + S(g.iCellState(1, 0)) + S(g.iCellState(2, 0));
             },
             "11 011"},
            {"CellHeight",
             [](TestGrid& g) {
                 g.setCellHeight(1, 1, false, 50);
                 return S(g.iCellHeight(1, 1)) + " " + S(g.CellHeight(1, 1));
             },
             "50 50"},
            {"CellTextHeight",
             [](TestGrid& g) { return S(g.CellTextHeight(1, 0, -1) == g.iCellTextHeight(1, 0, -1)); }, "true"},
            {"look",
             [red](TestGrid& g) {
                 g.setCellAlignment(1, 1, 3);
                 g.setCellBackgroundColor(1, 1, red);
                 g.setCellBold(1, 1, true);
                 g.setCellItalic(1, 1, true);
                 g.setCellTextColor(1, 1, red);
                 g.setCellTextSize(1, 1, 17);
                 g.setCellTextWrapMode(1, 1, 2);
                 g.setCellVerticalAlignment(1, 1, 3);
                 g.setCellFont(1, 1, "Mono");
                 return S(CellAttributesOf(g).iCellAlignment(1, 1)) + S(CellAttributesOf(g).iCellBackgroundColor(1, 1) == red) + S(g.iCellBold(1, 1)) +
                        S(CellAttributesOf(g).iCellItalic(1, 1)) + S(g.iCellTextColor(1, 1) == red) + S(g.iCellTextSize(1, 1)) +
                        S(g.iCellTextWrapMode(1, 1)) + S(g.iCellVerticalAlignment(1, 1)) + g.iCellFont(1, 1) +
                        " | " + S(g.CellAlignment(1, 1)) + S(g.CellBackgroundColor(1, 1) == red) +
                        S(g.CellBold(1, 1)) + S(g.CellItalic(1, 1)) + S(g.CellTextColor(1, 1) == red) +
                        S(g.CellTextSize(1, 1)) + S(g.CellTextWrapMode(1, 1)) + S(g.CellVerticalAlignment(1, 1)) +
                        g.CellFont(1, 1);
             },
             "3truetruetruetrue1723Mono | 3truetruetruetrue1723Mono"},
            {"borders",
             [red](TestGrid& g) {
                 g.setCellBorderTop(1, 0, 3);
                 g.setCellBorderLeft(1, 0, 4);
                 g.setCellBorderBottom(1, 0, 5);
                 g.setCellBorderRight(1, 0, 6);
                 g.setCellBorderColorTop(1, 0, red);
                 g.setCellBorderColorLeft(1, 0, red);
                 g.setCellBorderColorBottom(1, 0, red);
                 g.setCellBorderColorRight(1, 0, red);
                 std::string r = S(CellAttributesOf(g).iCellBorderTop(1, 0)) + S(CellAttributesOf(g).iCellBorderLeft(1, 0)) +
                                 S(CellAttributesOf(g).iCellBorderBottom(1, 0)) + S(CellAttributesOf(g).iCellBorderRight(1, 0)) +
                                 S(CellAttributesOf(g).iCellBorderColorTop(1, 0) == red && CellAttributesOf(g).iCellBorderColorLeft(1, 0) == red &&
                                   CellAttributesOf(g).iCellBorderColorBottom(1, 0) == red && CellAttributesOf(g).iCellBorderColorRight(1, 0) == red) +
                                 " " + S(g.CellBorderTop(1, 0)) + S(g.CellBorderLeft(1, 0)) +
                                 S(g.CellBorderBottom(1, 0)) + S(g.CellBorderRight(1, 0)) +
                                 S(g.CellBorderColorTop(1, 0) == red && g.CellBorderColorLeft(1, 0) == red &&
                                   g.CellBorderColorBottom(1, 0) == red && g.CellBorderColorRight(1, 0) == red);
                 g.ClearBorders();
                 return r + " " + S(g.store().HasCellBorders());
             },
             "3456true 3456true false"},
            {"behaviour",
             [](TestGrid& g) {
                 g.setCellType(1, 1, 3);
                 g.setCellCheckEnabled(1, 1, false);
                 g.setCellCueText(1, 1, "cue");
                 g.setCellFormatString(1, 1, "#.0");
                 g.setCellHelpTag(1, 1, "help");
                 g.setCellTag(1, 1, fw::Variant("tag"));
                 return S(g.iCellType(1, 1)) + S(g.iCellCheckEnabled(1, 1)) + g.iCellCueText(1, 1) +
                        CellAttributesOf(g).iCellFormatString(1, 1) + g.iCellHelpTag(1, 1) + S(g.iCellTag(1, 1)) + " | " +
                        S(g.CellType(1, 1)) + S(g.CellCheckEnabled(1, 1)) + g.CellCueText(1, 1) +
                        g.CellFormatString(1, 1) + g.CellHelpTag(1, 1) + S(g.CellTag(1, 1));
             },
             "3falsecue#.0helptag | 3falsecue#.0helptag"},
            {"CellPicture and CellOptionList",
             [](TestGrid& g) {
                 auto picture = fw::Picture::Create(3, 3);
                 g.setCellPicture(1, 1, picture);
                 auto list = std::make_shared<ZarvoDataView::OptionList>();
                 g.setCellOptionList(2, 1, list);
                 return S(g.iCellPicture(1, 1) == picture) + S(g.CellPicture(1, 1) == picture) +
                        S(g.iCellOptionList(2, 1) != nullptr) + S(g.CellOptionList(2, 1) != nullptr);
             },
             "truetruetruetrue"},
            {"spans",
             [](TestGrid& g) {
                 g.setColumnSpan(0, 0, 2);
                 g.setRowSpan(0, 1, 2);
                 return S(GeometryOf(g).iColumnSpan(0, 0)) + S(g.iRowSpan(0, 1)) + " " + S(g.ColumnSpan(0, 0)) +
                        S(g.RowSpan(0, 1));
             },
             "22 22"},
        },
        3, 4);
}

TEST(DataViewForwarding, ColumnsSelectionFocusAndView) {
    fw::ScopedVirtualScheduler clock;
    RunTable(
        {
            {"AddColumn, InsertColumn, RemoveColumn",
             [](TestGrid& g) {
                 g.AddColumn("Host", "host");
                 g.AddColumn("80", "Port", "port");
                 auto record = ZarvoDataView::ListColumn::defaults()->Clone();
                 record->Heading = "Rec";
                 g.AddColumn(record, 0);
                 g.InsertColumn(0, "Ins");
                 g.RemoveColumn(4);
                 std::string r;
                 for (std::int64_t c = 0; c < g.iColumnCount(); ++c) r += g.iHeading(c) + ",";
                 return r + " " + S(Columns(g).ByFieldName("port")) + S(g.ColumnByFieldName("port")) + " " +
                        S(g.ColumnByTitle("Host")) + S(g.ColumnByTitle("none"));
             },
             "Rec,Ins,C0,C1,Host,Port, 55 4-1"},
            {"column attributes",
             [](TestGrid& g) {
                 g.setColumnAlignment(1, 3);
                 g.setColumnAlignmentOffset(1, 4);
                 g.setColumnCheckAll(1, true);
                 g.setColumnFormatString(1, "0.00");
                 g.setColumnHidden(1, true);
                 g.setColumnResizable(1, false);
                 g.setColumnSortDirection(1, -1);
                 g.setColumnTag(1, fw::Variant("tag"));
                 g.setColumnType(1, 3);
                 g.setHeading(1, "Head");
                 return S(Columns(g).Alignment(1)) + S(Columns(g).AlignmentOffset(1)) + S(Columns(g).CheckAll(1)) +
                        Columns(g).FormatString(1) + S(g.iColumnHidden(1)) + S(g.iColumnResizable(1)) +
                        S(g.iColumnSortDirection(1)) + S(Columns(g).Tag(1)) + S(g.iColumnType(1)) + g.iHeading(1) +
                        " | " + S(g.ColumnAlignment(1)) + S(g.ColumnAlignmentOffset(1)) + S(g.ColumnCheckAll(1)) +
                        g.ColumnFormatString(1) + S(g.ColumnHidden(1)) + S(g.ColumnResizable(1)) +
                        S(g.ColumnSortDirection(1)) + S(g.ColumnTag(1)) + S(g.ColumnType(1)) + g.Heading(1);
             },
             "34true0.00truefalse-1tag3Head | 34true0.00truefalse-1tag3Head"},
            {"Column, ColumnOptionList, ColumnCheckAllChecked",
             [](TestGrid& g) {
                 auto record = ZarvoDataView::ListColumn::defaults()->Clone();
                 record->Heading = "Replaced";
                 g.setColumn(0, record);
                 auto list = std::make_shared<ZarvoDataView::OptionList>();
                 g.setColumnOptionList(1, list);
                 g.setiCellState(0, 0, false, 1);
                 return g.Column(0)->Heading + " " + g.iColumn(0)->Heading + " " +
                        S(g.ColumnOptionList(1) == Columns(g).OptionList(1)) + " " +
                        S(g.ColumnCheckAllChecked(0) == g.iColumnCheckAllState(0));
             },
             "Replaced Replaced true true"},
            {"ColumnData as the view sets it",
             [](TestGrid& g) {
                 const std::vector<fw::Variant> values{fw::Variant("a"), fw::Variant("b"), fw::Variant("c")};
                 g.setColumnData(1, values);
                 auto twin = OpenGrid();
                 Fill(*twin, 3, 4);
                 Columns(*twin).SetData(1, values);
                 return S(AllText(g) == AllText(*twin)) + " " + S(g.ColumnData(1) == Columns(*twin).Data(1));
             },
             "true true"},
            {"heading type, press, sort as the view does them",
             [](TestGrid& g) {
                 auto twin = OpenGrid();
                 Fill(*twin, 3, 4);
                 std::vector<std::int64_t> pressed;
                 g.HeaderPressed = [&](std::int64_t c) {
                     pressed.push_back(c);
                     return false;
                 };
                 g.setHeaderType(0, 1);
                 twin->setiHeaderType(0, 1);
                 g.setColumnSortDirection(1, -1);
                 twin->setiColumnSortDirection(1, -1);
                 g.PressHeader(1);
                 twin->iPressHeader(1);
                 std::string r = S(g.iColumnSortDirection(0)) + " " + S(static_cast<std::int64_t>(pressed.size())) +
                                 " " + S(AllText(g) == AllText(*twin));
                 g.setColumnSortDirection(1, 1);
                 twin->setiColumnSortDirection(1, 1);
                 g.Sort();
                 GridRowsOf(*twin).SortNow();
                 return r + " " + S(AllText(g) == AllText(*twin));
             },
             "0 1 true true"},
            {"ColumnWidthsForWidth",
             [](TestGrid& g) {
                 return S(g.ColumnWidthsForWidth({0, 1, 2}, 300) == g.Calculate_ColumnWidths({0, 1, 2}, 300));
             },
             "true"},
            {"LockColumns and LockRows",
             [](TestGrid& g) {
                 g.LockColumns(1);
                 g.LockRows(2);
                 return S(GeometryOf(g).iLockedColumnCount()) + S(GeometryOf(g).iLockedRowCount());
             },
             "12"},
            {"selection",
             [](TestGrid& g) {
                 g.setSelectionType(1);
                 g.setSelected(0, true);
                 g.setSelected(2, true);
                 g.setSelectable(1, false);
                 std::string r = S(g.iSelected(2)) + S(g.Selected(2)) + S(g.iSelectable(1)) + S(g.Selectable(1)) +
                                 " " + S(g.SelCount()) + " " + S(static_cast<std::int64_t>(g.SelectedRows().size()));
                 g.ClearSelections();
                 r += " " + S(g.iSelCount());
                 g.SelectAll();
                 return r + " " + S(g.iSelCount());
             },
             "truetruefalsefalse 2 2 0 3"},
            {"cell selection",
             [](TestGrid& g) {
                 g.setCellSelectionMode(true);
                 g.setSelected(1, 2, true);
                 g.setSelectable(0, 1, false);
                 const auto cells = g.SelectedCells();
                 return S(g.iSelected(1, OwnerColumn(2))) + S(g.Selected(1, 2)) +
                        S(g.iSelectable(0, OwnerColumn(1))) + S(g.Selectable(0, 1)) + " " +
                        S(static_cast<std::int64_t>(cells.size()));
             },
             "truetruefalsefalse 1"},
            {"focus and navigation",
             [](TestGrid& g) {
                 g.FocusCell(1, 1);
                 std::string r = S(g.iFocusedCell()->row) + S(g.iFocusedCell()->column);
                 g.NavigateToNextCell(1, 0, false, 0);
                 return r + " " + S(g.iFocusedCell()->row) + S(g.iFocusedCell()->column);
             },
             "11 12"},
            {"geometry",
             [](TestGrid& g) {
                 return S(g.RectFromCell(1, 1) == GeometryOf(g).iRectFromCell(1, 1)) +
                        S(g.ViewRectFromCell(1, 1) == g.iViewRectFromCell(1, 1)) +
                        S(g.RowFromXY(10, 30, true) == g.iRowFromXY(10, 30, true)) +
                        S(g.ColumnFromXY(150, 30, true) == g.iColumnFromXY(150, 30, true));
             },
             "truetruetruetrue"},
            {"invalidation",
             [](TestGrid& g) {
                 GridRowsOf(g).ForgetQueuedRows();
                 g.InvalidateRow(2);
                 g.InvalidateCell(1, 0);
                 return S(static_cast<std::int64_t>(GridRowsOf(g).QueuedRows().size()));
             },
             "2"},
            {"Copy as the view copies",
             [](TestGrid& g) {
                 g.setiListIndex(1);
                 g.Copy();
                 return S(Editing(g).SelectionAsText() == "r1c0\tr1c1\tr1c2");
             },
             "true"},
            {"Mojave", [](TestGrid& g) { return S(g.Mojave() == g.isMojave); }, "true"},
        },
        3, 4);
}

TEST(DataViewForwarding, ScrollCellIntoViewUsesTheDefaultDuration) {
    fw::ScopedVirtualScheduler clock;
    auto grid = OpenGrid(200, 100);
    Fill(*grid, 3, 60);
    grid->ScrollCellIntoView(50, 0);
    EXPECT_TRUE(grid->ScrollToTimer()) << "an animated scroll, not a jump";
}

// Rows loaded from XML land where the owner asks.
TEST(DataViewForwarding, FromXmlInsertsAtTheGivenRow) {
    fw::ScopedVirtualScheduler clock;
    auto source = OpenGrid();
    Fill(*source, 2, 2);
    const auto document = source->toXML({}, false, false, false);
    ASSERT_TRUE(document);

    auto grid = OpenGrid();
    Fill(*grid, 2, 3);
    grid->fromXML(*document, 1);
    std::vector<std::string> firsts;
    for (std::int64_t r = 0; r < grid->iListCount(); ++r) firsts.push_back(grid->iCell(r, 0));
    EXPECT_EQ(firsts, (std::vector<std::string>{"r0c0", "r0c0", "r1c0", "r1c0", "r2c0"}));

    grid->fromXML(*document, -1);
    EXPECT_EQ(grid->iListCount(), 7);
    EXPECT_EQ(grid->iCell(6, 0), "r1c0") << "a negative row appends";
}

// A row's picture travels in the control's XML documents: set on a row of one
// grid, it comes back from the document into another, pixel for pixel.
TEST(DataViewForwarding, ARowsPictureComesBackFromTheControlsDocument) {
    fw::ScopedVirtualScheduler clock;
    auto source = OpenGrid();
    Fill(*source, 1, 2);
    auto picture = fw::Picture::Create(3, 2);
    picture->SetPixel(0, 0, fw::Color::FromPacked(0xC81E28));
    picture->SetPixel(2, 1, fw::Color::FromPacked(0x0ADC1E));
    source->setRowPicture(1, picture);
    const auto document = source->toXML({}, false, false, true);
    ASSERT_TRUE(document);

    auto grid = OpenGrid();
    grid->fromXML(*document, -1);
    ASSERT_EQ(grid->iListCount(), 2);
    EXPECT_EQ(grid->RowPicture(0), nullptr);
    const auto back = std::dynamic_pointer_cast<fw::Picture>(grid->RowPicture(1));
    ASSERT_NE(back, nullptr) << "the picture was dropped from the document";
    ASSERT_EQ(back->Width(), 3);
    ASSERT_EQ(back->Height(), 2);
    EXPECT_EQ(back->Pixel(0, 0), fw::Color::FromPacked(0xC81E28));
    EXPECT_EQ(back->Pixel(2, 1), fw::Color::FromPacked(0x0ADC1E));
}

// The translucent background: the canvas's switch on a grid goes through the
// control, which applies the theme again (Linux has no translucent view, so
// the answer is false).
TEST(DataViewForwarding, VibrancyAppliesTheThemeAgain) {
    fw::ScopedVirtualScheduler clock;
    auto grid = OpenGrid();
    int themeChanges = 0;
    grid->ThemeChanged = [&] { ++themeChanges; };
    EXPECT_FALSE(grid->enableVibrancy(true, true, 0, 0, {}));
    EXPECT_EQ(themeChanges, 1);
    ZarvoScrollingCanvas& canvas = *grid;
    EXPECT_FALSE(canvas.EnableVibrancy(false, true, 0, 0, {}));
    EXPECT_EQ(themeChanges, 2);
}

// A cell without a container gives the grid the keyboard and no container.
TEST(DataViewForwarding, ActivateCellWithoutAContainerAnswersNothing) {
    fw::ScopedVirtualScheduler clock;
    auto grid = OpenGrid();
    Fill(*grid, 2, 2);
    EXPECT_EQ(grid->ActivateCell(1, 1, true), nullptr);
}

// Printing through the control answers what the view's page printing
// answers for the same page.
TEST(DataViewForwarding, PrintingGoesToTheViewsPagePrinting) {
    fw::ScopedVirtualScheduler clock;
    auto grid = OpenGrid(200, 100);
    Fill(*grid, 2, 40);
    std::vector<std::int64_t> cells;
    grid->PrintCellBorders = [&](const std::vector<ZarvoDataView::CellInfoRef>& page) {
        cells.push_back(static_cast<std::int64_t>(page.size()));
    };
    auto picture = fw::Picture::Create(300, 200);
    const ZarvoDataView::DataView::PrintRequest request{
        .columns = {0, 1}, .widths = {100, 100}, .pageWidth = 300, .pageHeight = 200, .scale = 1.0};
    const double next = grid->PrintPage(*picture->Graphics(), request);
    const double again = grid->iPrintPage(*picture->Graphics(), request);
    EXPECT_EQ(next, again);
    EXPECT_GT(next, 0);
    ASSERT_EQ(cells.size(), 2U);
    EXPECT_EQ(cells[0], cells[1]);
    EXPECT_EQ(grid->printHeight(false, {0, 1}, 200), grid->iPrintHeight(false, {0, 1}, 200));
}

}  // namespace
