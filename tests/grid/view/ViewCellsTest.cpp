// Cell text and values by cell type, the remaining cell accessors and the
// height a cell's text needs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "grid/store/ListColumn.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRows.h"
#include "grid/view/ViewCellTesting.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Variant.h"
#include "platform/draw/Picture.h"
#include "platform/draw/SystemColors.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/EditDragState.h"

using ZarvoDataView::Internal::ViewSettings;

using namespace view_testing;

namespace {

// A column takes this type when an option list is attached to it: the fixture below never sets the
// type, and the first test asserts it before relying on it.
constexpr std::int64_t kPopUp = 5;

// Column 1 is a pop-up column whose list offers "red", "green", "blue" with
// "green" selected.
struct PopUpFixture : ViewFixture {
    // ViewFixture takes the column count first and the row count second, while the cell calls take
    // row, then column. Its cells start out filled with text such as "r0c1".
    PopUpFixture() : ViewFixture(3, 3) {
        // The selection is a zero-based index, so 1 means "green".
        auto list = std::make_shared<OptionList>(1, std::vector<std::string>{"red", "green", "blue"});
        store().setColumnOptionList(1, list);
        // Clears the fixture's own text so that the tests start from pop-up cells with no stored
        // choice.
        for (int row = 0; row < 3; ++row) store().setCellValue(row, 1, fw::Variant());
    }
};

}  // namespace

TEST(ViewCells, PopUpCellsStoreTheIndexOfTheChosenOption) {
    PopUpFixture f;
    ASSERT_EQ(f.store().ColumnType(1), kPopUp);

    // The text is matched without regard to case and only the index, 2, is stored. Reading looks
    // the index up in the list, which is why the text comes back in the list's spelling, "blue".
    f.view->setiCell(0, 1, true, fw::Variant("BLUE"));
    EXPECT_EQ(f.store().CellValue(0, 1).AsInt64(), 2);
    EXPECT_EQ(f.view->iCell(0, 1), "blue");

    // An integer is taken as the index itself and is not checked against the three options. An
    // index with no option behind it, such as 7, reads as an empty string.
    f.view->setiCell(1, 1, true, fw::Variant(7));
    EXPECT_EQ(f.store().CellValue(1, 1).AsInt64(), 7);
    EXPECT_EQ(f.view->iCell(1, 1), "");

    // No match: the column list's selection is stored; the column's list
    // itself never changes.
    f.view->setiCell(2, 1, true, fw::Variant("purple"));
    EXPECT_EQ(f.store().CellValue(2, 1).AsInt64(), 1);
    EXPECT_EQ(f.store().Columns()[1]->OptionList->Index, 1);
}

TEST(ViewCells, AnOptionListWrittenToAPopUpCellBecomesItsOwnListWithoutAnEvent) {
    PopUpFixture f;
    // Stores index 0 before the list is written. The list given below has 2 selected, so a value
    // still at 0 afterwards shows that its selection is not copied into the cell's value.
    f.view->setiCell(0, 1, true, fw::Variant(0));
    int events = 0;
    f.view->CellTextChange = [&](std::int64_t, std::int64_t) { ++events; };
    // Together with the refresh argument of true, this flag makes an ordinary write raise
    // CellTextChange, and a write into the sort column normally arms the layout timer. Setting up
    // both shows that writing a list skips both effects.
    EditDragOf(*f.view).inDepopulate = true;
    f.view->setiSortColumn(1);

    auto given = std::make_shared<OptionList>(2, std::vector<std::string>{"a", "b", "c"});
    f.view->setiCell(0, 1, true, fw::Variant(given));
    auto own = f.store().CellOptionList(0, 1);
    ASSERT_NE(own, nullptr);
    // The cell gets a new OptionList object, but one that points to the same Options as the given
    // list, so the strings are shared and not copied.
    EXPECT_NE(own.get(), given.get());
    EXPECT_EQ(own->Options.get(), given->Options.get());
    EXPECT_EQ(f.store().CellValue(0, 1).AsInt64(), 0);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(GridRowsOf(*f.view).LayoutTimer()->Mode(), 0);
}

TEST(ViewCells, APopUpCellWithoutAnyListStoresNothing) {
    ViewFixture f(2, 1);
    // Only the type is set here, with no list on the column or the cell, so "x" has nothing to be
    // matched against and the value stays nil.
    f.store().setColumnType(0, kPopUp);
    f.store().setCellValue(0, 0, fw::Variant());
    f.view->setiCell(0, 0, true, fw::Variant("x"));
    EXPECT_TRUE(f.store().CellValue(0, 0).IsNil());
}

TEST(ViewCells, DateCellsStoreSecondsAndIgnoreOtherValues) {
    for (std::int64_t type : {6, 9}) {
        ViewFixture f(1, 1);
        f.store().setColumnType(0, type);
        const fw::Date date(2024, 2, 29, 13, 45, 10);
        f.view->setiCell(0, 0, false, fw::Variant(date));
        EXPECT_EQ(f.store().CellValue(0, 0).Type(), fw::VarType::Double);
        EXPECT_EQ(f.store().CellValue(0, 0).AsDouble(), date.TotalSeconds());

        // A string is not parsed, even if it looks like a date, and a number is not taken as
        // seconds. The date stored before must survive both writes.
        for (const fw::Variant& ignored : {fw::Variant("2020-01-01"), fw::Variant(42)}) {
            f.view->setiCell(0, 0, false, ignored);
            EXPECT_EQ(f.store().CellValue(0, 0).AsDouble(), date.TotalSeconds()) << type;
        }

        // Unlike the ignored values, nil stores the current time. The clock is read before and
        // after the write, with a second of slack on either side.
        const double before = fw::Date::Now().TotalSeconds();
        f.view->setiCell(0, 0, false, fw::Variant());
        const double stored = f.store().CellValue(0, 0).AsDouble();
        EXPECT_GE(stored, before - 1);
        EXPECT_LE(stored, fw::Date::Now().TotalSeconds() + 1);
    }
}

TEST(ViewCells, ReadingAndWritingOtherCells) {
    ViewFixture f(2, 3);
    f.view->setiCell(1, 0, true, fw::Variant(12.5));
    EXPECT_EQ(f.view->iCell(1, 0), "12.5");
    EXPECT_EQ(f.view->iCell(3, 0), "");
    // An index of -1 stands for the whole range: as the row it joins the column's cells with
    // newlines, as the column it joins the row's cells with tabs.
    EXPECT_EQ(f.view->iCell(-1, 1), "r0c1\nr1c1\nr2c1");
    EXPECT_EQ(f.view->iCell(2, -1), "r2c0\tr2c1");
    // A row past the last is not written.
    f.view->setiCell(3, 0, true, fw::Variant("x"));
    EXPECT_EQ(f.store().Count(), 3);
    // For a row out of range the caller's default comes back; for an existing cell the default is
    // not used.
    EXPECT_EQ(CellAttributesOf(*f.view).iCellValue(3, 0, fw::Variant("default")).ToString(), "default");
    EXPECT_EQ(CellAttributesOf(*f.view).iCellValue(1, 0, fw::Variant()).AsDouble(), 12.5);
}

TEST(ViewCells, OnlyAWriteWhileTakingAContainerBackRaisesCellTextChange) {
    ViewFixture f(3, 2);
    PropertiesOf(*f.view).Set(&ViewSettings::iAccessColumnsByInsertionOrder, true);
    // With access by insertion order on, the view's column 0 now maps to the store's column 2. The
    // text is therefore looked up at (1, 2) in the store, while the event reports the owner's
    // numbers, (1, 0).
    f.store().MoveColumn(0, 2);  // owner's column 0 is at display position 2
    std::vector<std::pair<std::int64_t, std::int64_t>> events;
    f.view->CellTextChange = [&](std::int64_t row, std::int64_t column) { events.emplace_back(row, column); };

    f.view->setiCell(1, 0, true, fw::Variant("plain"));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(f.store().CellText(1, 2), "plain");

    EditDragOf(*f.view).inDepopulate = true;
    // Taking back is not enough by itself: the third argument must be true as well.
    f.view->setiCell(1, 0, false, fw::Variant("no refresh"));
    EXPECT_TRUE(events.empty());
    f.view->setiCell(1, 0, true, fw::Variant("taken back"));
    EXPECT_EQ(events, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 0}}));

    // Filling a container for drawing changes values silently.
    EditDragOf(*f.view).PopulatingContainer = true;
    // inDepopulate is still true here, so PopulatingContainer wins when both flags are set.
    f.view->setiCell(0, 0, true, fw::Variant("silent"));
    EXPECT_EQ(events.size(), 1u);
}

TEST(ViewCells, WritesIntoTheSortedColumnArmTheRowCompletionOnce) {
    ViewFixture f(2, 3);
    f.view->setiSortColumn(1);
    f.view->setiCell(0, 0, true, fw::Variant("other column"));
    EXPECT_EQ(GridRowsOf(*f.view).LayoutTimer()->Mode(), 0);

    f.view->setiCell(0, 1, true, fw::Variant("z"));
    EXPECT_EQ(GridRowsOf(*f.view).LayoutTimer()->Mode(), 1);
    // 3 ms and then 2 ms make up the 5 ms from the first write. Had the second write restarted the
    // timer, it would be due at 8 ms and its mode would still be 1 at the check.
    f.clock.AdvanceMs(3);
    f.view->setiCell(1, 1, true, fw::Variant("y"));
    // Not armed again: it fires 5 ms after the first write.
    f.clock.AdvanceMs(2);
    EXPECT_EQ(GridRowsOf(*f.view).LayoutTimer()->Mode(), 0);
}

TEST(ViewCells, AccessorsFallBackToTheColumnAndTheControl) {
    ViewFixture f(2, 1);
    // Wrap mode: cell, column, control.
    EXPECT_EQ(f.view->iCellTextWrapMode(0, 0), 0);
    f.store().Columns()[0]->TextWrapMode = 3;
    EXPECT_EQ(f.view->iCellTextWrapMode(0, 0), 3);
    // A 0 set on the cell counts as a real setting and beats the column's 3.
    CellAttributesOf(*f.view).setiCellTextWrapMode(0, 0, 0);
    EXPECT_EQ(f.view->iCellTextWrapMode(0, 0), 0);
    f.view->setiTextWrapMode(2);
    EXPECT_EQ(f.view->iCellTextWrapMode(0, 1), 2);

    // Text size: the cell's, else the control's truncated, else the system's
    // (the column's is not read).
    f.store().Columns()[0]->TextSize = 30;
    EXPECT_EQ(f.view->iCellTextSize(0, 0), static_cast<std::int64_t>(fw::SystemFonts::SystemFontSize()));
    f.view->setiTextSize(12.9);
    EXPECT_EQ(f.view->iCellTextSize(0, 0), 12);
    CellAttributesOf(*f.view).setiCellTextSize(0, 0, 20);
    EXPECT_EQ(f.view->iCellTextSize(0, 0), 20);

    // Type: the cell's, else the column's.
    f.store().setColumnType(1, 2);
    EXPECT_EQ(f.view->iCellType(0, 1), 2);
    f.view->setiCellType(0, 1, 3);
    EXPECT_EQ(f.view->iCellType(0, 1), 3);

    // Vertical alignment: cell, column, control, then 2.
    EXPECT_EQ(f.view->iCellVerticalAlignment(0, 0), 2);
    // Here 0 means unset, unlike the cell's wrap mode above, so the control's 0 falls through to
    // the final 2.
    PropertiesOf(*f.view).SetVerticalAlignment(0);
    EXPECT_EQ(f.view->iCellVerticalAlignment(0, 0), 2);
    f.store().Columns()[0]->VerticalAlignment = 1;
    EXPECT_EQ(f.view->iCellVerticalAlignment(0, 0), 1);
    // A column of -1 does not address the whole row in this setter: the cell's own alignment stays
    // 0, which is how the store reports that none is set.
    f.view->setiCellVerticalAlignment(0, -1, 3);
    EXPECT_EQ(f.store().CellVerticalAlignment(0, 0), 0);
    f.view->setiCellVerticalAlignment(0, 0, 3);
    EXPECT_EQ(f.view->iCellVerticalAlignment(0, 0), 3);
}

TEST(ViewCells, ATextSizeThatIsNoSizeReadsAsTheSystemSize) {
    ViewFixture f(1, 1);
    const auto system = static_cast<std::int64_t>(fw::SystemFonts::SystemFontSize());
    // Converting NaN or infinity to an integer is undefined in C++, so such sizes have to be
    // screened out before the control's size is truncated.
    for (double size : {std::nan(""), std::numeric_limits<double>::infinity(), -4.0, 0.0}) {
        f.view->setiTextSize(size);
        EXPECT_EQ(f.view->iCellTextSize(0, 0), system) << size;
    }
}

TEST(ViewCells, TextHeightIsMinusOneWhenThereIsNothingToMeasure) {
    ViewFixture f(3, 2);
    // A padding other than zero keeps the cases apart: -1 means nothing to measure, while an empty
    // cell that still counts gives 3 above plus 3 below, 6.
    f.view->setiCellPadding(3);
    f.store().setCellType(0, 0, kPopUp);
    f.store().setCellType(0, 1, 4);  // progress bar
    f.store().setCellValue(1, 2, fw::Variant());
    EXPECT_EQ(f.view->iCellTextHeight(0, 0, 100), -1);
    EXPECT_EQ(f.view->iCellTextHeight(0, 1, 100), -1);
    EXPECT_EQ(f.view->iCellTextHeight(2, 2, 100), -1);  // past the last row
    EXPECT_EQ(f.view->iCellTextHeight(1, 2, 100), -1);  // empty text cell

    // An empty check-box cell needs its padding only.
    f.store().setCellType(1, 2, 2);
    EXPECT_EQ(f.view->iCellTextHeight(1, 2, 100), 6);
}

TEST(ViewCells, TextHeightLeavesRoomForTheCheckBox) {
    ViewFixture f(2, 1);
    f.view->setiCellPadding(2);
    const std::string text = "one two three four five six seven eight nine ten";
    f.store().setCellValue(0, 1, fw::Variant(text));
    f.store().setCellType(0, 1, 2);
    const std::string font = f.view->iCellFont(0, 1);
    const std::int64_t size = f.view->iCellTextSize(0, 1);
    const std::int64_t at75 = CellAttributesOf(*f.view).Calculate_CellTextHeight(text, 75, font, false, false, size);
    const std::int64_t at100 = CellAttributesOf(*f.view).Calculate_CellTextHeight(text, 100, font, false, false, size);
    // Guards the checks below: if the text wrapped to the same height at both widths, they could
    // not tell which width was used.
    ASSERT_GT(at75, at100);
    // The check box takes 25 of the 100, leaving 75 for the text. The 4 is the padding of 2 above
    // and below.
    EXPECT_EQ(f.view->iCellTextHeight(0, 1, 100), 4 + at75);

    // A plain cell with a width of its own wraps to that width.
    f.store().setCellType(0, 1, 0);
    // A width passed in is used whole for wrapping; the padding is added to the height but not
    // taken off the width.
    EXPECT_EQ(f.view->iCellTextHeight(0, 1, 100), 4 + at100);
    // Without a width, the column's width less the padding.
    f.store().Columns()[1]->WidthActual = 79;
    EXPECT_EQ(f.view->iCellTextHeight(0, 1, -1), 4 + at75);
}

TEST(ViewCells, TextHeightOfTheFirstColumnAllowsForPictureAndDepth) {
    ViewFixture f(1, 2);
    const std::string text = "one two three four five six seven eight nine ten";
    f.store().setCellValue(1, 0, fw::Variant(text));
    const std::string font = f.view->iCellFont(1, 0);
    const std::int64_t size = f.view->iCellTextSize(1, 0);
    auto measured = [&](std::int64_t w) { return CellAttributesOf(*f.view).Calculate_CellTextHeight(text, w, font, false, false, size); };

    // A picture of 10 x 10 scaled to the row's height less 2.
    f.store().setDefaultRowHeight(27);
    // The row's 27 less 2 gives a height of 25, so the square picture becomes 25 wide and leaves
    // 75 of the 100 for the text.
    f.store().setRowPicture(1, fw::Picture::Create(10, 10));
    EXPECT_EQ(f.view->iCellTextHeight(1, 0, 100), measured(75));
    // The picture is removed so that the depth alone accounts for the narrower text: at depth 1 it
    // takes 30 of the 100.
    f.store().setRowPicture(1, nullptr);
    f.store().iHierarchical = true;
    f.store().setRowDepth(1, 1);
    EXPECT_EQ(f.view->iCellTextHeight(1, 0, 100), measured(70));
}
