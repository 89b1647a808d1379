// Printing rows onto pages: the layout of the cells (columns fitted to the
// page, the heading band, rows split at the bottom, span-covered cells), the
// print events and their order, the default backgrounds and texts, and the
// height one page needs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellContainer.h"
#include "grid/view/CellInfo.h"
#include "grid/view/DataViewInternals.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridProperties.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Errors.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"

namespace {

using ZarvoDataView::CellInfoRef;
using ZarvoDataView::ListColumn;
using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::DataViewInternals;
using ZarvoDataView::Internal::OwnerColumn;

// Records the texts the cell painter draws.
class PrintView : public DataViewInternals {
public:
    std::vector<std::string> texts;
    void DrawCellString(fw::Graphics& g, const ZarvoDataView::Internal::TextPaintRequest& call) override {
        texts.push_back(call.text);
        // The call is passed on so that the recording graphics get the same drawing as in a plain
        // view; the override just keeps a copy of the text.
        DataViewInternals::DrawCellString(g, call);
    }
    using DataViewInternals::MutableStore;
};

// A view (not opened) with `columns` columns headed "C0", "C1", ... and `rows`
// rows reading "r<row>c<column>", rows 20 high, a heading 20 high; the
// page's records as PrintCellBorders hands them over.
struct Fixture {
    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<PrintView> view = std::make_shared<PrintView>();
    std::vector<CellInfoRef> page;

    explicit Fixture(int columns = 3, int rows = 3) {
        DataSource& s = store();
        for (int c = 0; c < columns; ++c) s.AddColumn("C" + std::to_string(c));
        for (int r = 0; r < rows; ++r) {
            std::vector<std::string> texts;
            for (int c = 0; c < columns; ++c) texts.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
            s.AddRow(texts);
        }
        s.setDefaultRowHeight(20);
        view->setiHasHeading(true);
        view->setiHeadingHeight(20);
        // Each Print replaces page, so after two prints a test reads the second page's cells. The
        // lambda holds this, so a Fixture has to stay where it was built and must not be copied.
        view->PrintCellBorders = [this](const std::vector<CellInfoRef>& cells) { page = cells; };
    }
    ~Fixture() { ListColumn::resetDefaults(); }
    DataSource& store() { return view->MutableStore(); }

    // One page: every column at 100 unscaled pixels.
    double Print(fw::Graphics& g, double startRow, std::int64_t pageWidth, std::int64_t pageHeight,
                 double scale = 1.0, bool heading = true, bool background = false, std::int64_t left = 0,
                 std::int64_t top = 0) {
        // Widths go in unscaled, so n columns ask for 100 * n pixels and the tests set the scale
        // through the page width.
        std::vector<std::int64_t> columns, widths;
        for (std::int64_t c = 0; c < store().ColumnCount(); ++c) {
            columns.push_back(c);
            widths.push_back(100);
        }
        // The result is the row the next page starts with. A fraction is the part of that row
        // already printed, so 3.95 means 95 percent of row 3 is done.
        return view->iPrintPage(g, {.startRow = startRow,
                                    .columns = columns,
                                    .widths = widths,
                                    .drawHeader = heading,
                                    .drawBackground = background,
                                    .pageWidth = pageWidth,
                                    .pageHeight = pageHeight,
                                    .scale = scale,
                                    .left = left,
                                    .top = top});
    }
    // Turns the records into row and column pairs, which can be compared with a written list; the
    // order is that of the layout, not of the drawing.
    std::vector<std::pair<std::int64_t, std::int64_t>> Cells() const {
        std::vector<std::pair<std::int64_t, std::int64_t>> out;
        for (const CellInfoRef& c : page) out.emplace_back(c->Row, c->Column);
        return out;
    }
};

TEST(ViewPrint, ColumnsFitThePageAndRowsStartBelowTheHeadingBand) {
    Fixture f(3, 30);
    fw::RecordingGraphics g(1000, 1000);
    // 300 unscaled pixels on a page 150 wide: everything at half size.
    const double next = f.Print(g, 0, 150, 200, 1.0, true, false, 7, 11);
    // A heading of 10, then rows of 10: nineteen rows fill the 200 exactly.
    EXPECT_EQ(next, 19);
    // 19 rows of 3 columns give 57 records. The ASSERT comes first because the lines below index
    // into the list.
    ASSERT_EQ(f.page.size(), 19u * 3);
    const CellInfoRef& first = f.page[0];
    EXPECT_EQ(first->X, 7);
    // The given left and top shift the whole page: the first row starts at 11 plus the halved
    // heading of 10, so at 21.
    EXPECT_EQ(first->Y, 11 + 10);
    EXPECT_EQ(first->Width, 50);
    EXPECT_EQ(first->RowHeight, 10);
    EXPECT_EQ(first->Height, 10);
    EXPECT_EQ(f.page[2]->X, 7 + 100);
    for (const CellInfoRef& c : f.page) EXPECT_LE(c->X + c->Width, 7 + 150);
    // Row 18 starts at 201 and ends at 211, which is exactly the page's bottom, 11 + 200. A row
    // that just touches the bottom still belongs to the page.
    EXPECT_EQ(f.page.back()->Y, 11 + 10 + 18 * 10);
}

TEST(ViewPrint, TheScaleShrinksToThePageButNeverGrowsBeyondTheRequest) {
    // Three columns are 300 wide unscaled, and the smaller of the request and pageWidth / 300
    // wins. On 600 the limit is 2, so requests of 2 and 3 both give cells of 200; on 150 it is a
    // half. A request of 0.5 stays 0.5 although the page would allow 1.
    struct Case {
        std::int64_t pageWidth;
        double scale;
        std::int64_t cellWidth;
    } cases[] = {{600, 1.0, 100}, {150, 1.0, 50}, {600, 2.0, 200}, {600, 3.0, 200}, {300, 0.5, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageWidth);
        SCOPED_TRACE(c.scale);
        Fixture f(3, 2);
        fw::RecordingGraphics g(1000, 1000);
        f.Print(g, 0, c.pageWidth, 1000, c.scale);
        ASSERT_FALSE(f.page.empty());
        EXPECT_EQ(f.page[0]->Width, c.cellWidth);
    }
}

TEST(ViewPrint, APageSizeOfZeroIsTheGraphicsSize) {
    Fixture f(3, 100);
    fw::RecordingGraphics g(150, 120);
    // Half size: a heading of 10 and rows of 10 in 120.
    EXPECT_EQ(f.Print(g, 0, 0, 0), 11);
    // The width falls back as well as the height: 150 for 300 unscaled halves the columns, and
    // (120 - 10) / 10 gives the 11 rows.
    EXPECT_EQ(f.page[0]->Width, 50);
}

TEST(ViewPrint, AShortRowCrossingTheBottomMovesWholeToTheNextPage) {
    Fixture f(2, 10);
    f.view->setiHeadingHeight(10);
    f.store().setDefaultRowHeight(150);
    fw::RecordingGraphics g(1000, 1000);
    // Rows of 150 on 800 below a heading of 10: row 5 would end at 910.
    EXPECT_EQ(f.Print(g, 0, 200, 800), 5);
    // Rows 0 to 4 end at 10 + 5 * 150 = 760, and the last 40 pixels stay empty. The result is a
    // whole 5 because nothing of that row was printed; the rows of 200 in the next test are split
    // instead.
    EXPECT_EQ(f.page.back()->Row, 4);
}

TEST(ViewPrint, ATallRowIsSplitAndNothingIsLaidOutPastTheBottom) {
    Fixture f(2, 6);
    f.view->setiHeadingHeight(10);
    f.store().setDefaultRowHeight(200);
    f.store().setRowHeight(4, 300);
    fw::RecordingGraphics g(1000, 1000);
    // Rows of 200 below a heading of 10: row 3 ends at 810, ten past the
    // bottom; its printed part (190 of 200) is the fraction.
    const double next = f.Print(g, 0, 200, 800);
    // Row 3 starts at 10 + 3 * 200 = 610, which leaves 800 - 610 = 190 for it: 3 + 190 / 200 =
    // 3.95.
    EXPECT_DOUBLE_EQ(next, 3.95);
    EXPECT_EQ(f.page.back()->Row, 3);
    // Row 4 would start at 810, so its cells get no records at all.
    for (const CellInfoRef& c : f.page) EXPECT_LT(c->Y, 800);

    // The next page draws the same row moved up by its printed part, under
    // the heading band.
    const double after = f.Print(g, next, 200, 800);
    ASSERT_FALSE(f.page.empty());
    EXPECT_EQ(f.page[0]->Row, 3);
    // The row starts at -180 and ends at 20, so its last 10 pixels show between y 10 and 20,
    // directly below the heading.
    EXPECT_EQ(f.page[0]->Y, 10 - 190);
    // The result has to grow from page to page; one equal to the start would print the same page
    // again without end.
    EXPECT_GT(after, next);
}

TEST(ViewPrint, CellsAreDrawnInReverseLayoutOrderAndBordersGetTheWholePage) {
    Fixture f(2, 3);
    std::vector<std::pair<std::int64_t, std::int64_t>> drawn, backgrounds;
    f.view->PrintCellBG = [&](fw::Graphics&, const CellInfoRef& c) {
        backgrounds.emplace_back(c->Row, c->Column);
        return true;
    };
    f.view->PrintCell = [&](fw::Graphics&, const CellInfoRef& c) {
        drawn.emplace_back(c->Row, c->Column);
        return true;
    };
    fw::RecordingGraphics g(1000, 1000);
    // All three rows fit, so the result is the row count, one past the last row, which tells a
    // caller that nothing is left.
    EXPECT_EQ(f.Print(g, 0, 200, 1000, 1.0, true, true), 3);
    const std::vector<std::pair<std::int64_t, std::int64_t>> layout{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
    EXPECT_EQ(f.Cells(), layout);
    // Cell 2,1 is drawn first and 0,0 last, while the records handed to PrintCellBorders keep the
    // layout order.
    const std::vector<std::pair<std::int64_t, std::int64_t>> reversed(layout.rbegin(), layout.rend());
    EXPECT_EQ(drawn, reversed);
    EXPECT_EQ(backgrounds, drawn);
    // Handled cells draw no default text; the heading is still drawn.
    for (const std::string& t : f.view->texts) EXPECT_EQ(t.rfind("r", 0), std::string::npos) << t;
}

TEST(ViewPrint, SpanCoveredCellsHaveNoRecordAndTheSpanningCellCoversThem) {
    Fixture f(4, 2);
    f.view->setiColumnSpan(0, OwnerColumn(0), 3);
    int events = 0;
    f.view->PrintCell = [&](fw::Graphics&, const CellInfoRef&) {
        ++events;
        // False leaves the drawing to the view, so the handler counts the cells without changing
        // what is printed.
        return false;
    };
    fw::RecordingGraphics g(1000, 1000);
    f.Print(g, 0, 400, 1000);
    EXPECT_EQ(f.Cells(), (std::vector<std::pair<std::int64_t, std::int64_t>>{
                             {0, 0}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}}));
    EXPECT_EQ(f.page[0]->Width, 300);
    // page[1] is cell 0,3. The two covered cells are missing from the list, but it still stands at
    // its own column's place, 3 * 100.
    EXPECT_EQ(f.page[1]->X, 300);
    // Eight cells less the two covered ones: a covered cell raises no event either.
    EXPECT_EQ(events, 6);
}

TEST(ViewPrint, TheDefaultBackgroundFillsExactlyThePrintedRectangle) {
    Fixture f(2, 4);
    // Chosen so that the scaled height is not whole: 22 * 0.75 = 16.5 prints as 16, and a fill of
    // 16.5 would reach into the row below.
    f.store().setDefaultRowHeight(22);
    f.view->setiUsesSystemColors(false);
    PropertiesOf(*f.view).SetListBackgroundColorA(fw::Color::RGB(200, 220, 240));
    PropertiesOf(*f.view).SetListBackgroundColorB(fw::Color::RGB(200, 220, 240));
    fw::RecordingGraphics g(1000, 1000);
    // 200 unscaled on 150: three quarters; rows of 22 print 16 high.
    f.Print(g, 0, 150, 1000, 1.0, false, true);
    ASSERT_EQ(f.page.size(), 8u);
    std::vector<fw::GraphicsCall> fills;
    for (const fw::GraphicsCall& c : g.CallsOf(0))
        if (c.name == "FillRect") fills.push_back(c);
    ASSERT_EQ(fills.size(), 8u);
    // Drawn last cell first.
    for (std::size_t k = 0; k < fills.size(); ++k) {
        // Cells are painted in reverse, so fill k belongs to the record k places from the end:
        // fill 0 to page[7], fill 7 to page[0].
        const CellInfoRef& info = f.page[f.page.size() - 1 - k];
        ASSERT_EQ(fills[k].numbers.size(), 4u);
        EXPECT_EQ(fills[k].numbers[0], static_cast<double>(info->X));
        EXPECT_EQ(fills[k].numbers[1], static_cast<double>(info->Y));
        EXPECT_EQ(fills[k].numbers[2], static_cast<double>(info->Width));
        EXPECT_NEAR(fills[k].numbers[3], 16.0, 1e-9);
    }
}

TEST(ViewPrint, ABackgroundHandlerThatChangesTheColourSteersTheDefault) {
    Fixture f(1, 1);
    f.view->setiUsesSystemColors(false);
    const fw::Color red = fw::Color::RGB(255, 0, 0);
    f.view->PrintCellBG = [&](fw::Graphics&, const CellInfoRef& c) {
        c->BGColor = red;
        // False asks for the default background, which is then filled with the colour the handler
        // left in the record.
        return false;
    };
    fw::RecordingGraphics g(1000, 1000);
    f.Print(g, 0, 100, 1000, 1.0, false, true);
    // Each fill overwrites the answer, so the last one counts; it stays false when nothing is
    // filled at all.
    bool filled = false;
    for (const fw::GraphicsCall& c : g.CallsOf(0))
        if (c.name == "FillRect") filled = c.foreColor == red;
    EXPECT_TRUE(filled);
}

TEST(ViewPrint, ACellWhoseContainerPrintsItGetsNoEvents) {
    Fixture f(2, 1);
    auto container = std::make_shared<ZarvoDataView::CellContainer>();
    int containerCalls = 0;
    container->PrintCellEvent = [&](fw::Graphics&, const CellInfoRef& c) {
        ++containerCalls;
        EXPECT_EQ(c->Column, 1);
        // True says the container has printed the cell, which keeps the owner's PrintCell from
        // being raised for it.
        return true;
    };
    // Cell 0,0 has no container and serves as the contrast: its event must still reach the owner.
    f.store().setCellContainer(0, 1, container);
    std::vector<std::int64_t> eventColumns;
    f.view->PrintCell = [&](fw::Graphics&, const CellInfoRef& c) {
        eventColumns.push_back(c->Column);
        return true;
    };
    fw::RecordingGraphics g(1000, 1000);
    f.Print(g, 0, 200, 1000);
    EXPECT_EQ(containerCalls, 1);
    EXPECT_EQ(eventColumns, std::vector<std::int64_t>{0});
    // The contained cell keeps its record, so PrintCellBorders sees the full page whoever drew the
    // cells.
    EXPECT_EQ(f.page.size(), 2u);
}

TEST(ViewPrint, RecordsCarryTheCellsLookWithFallbacks) {
    Fixture f(2, 2);
    f.view->setiCellBold(0, OwnerColumn(1), true);
    CellAttributesOf(*f.view).setiCellFont(0, OwnerColumn(1), "Courier");
    CellAttributesOf(*f.view).setiCellTextSize(0, OwnerColumn(1), 17);
    CellAttributesOf(*f.view).setiCellTextColor(0, OwnerColumn(1), fw::Color::RGB(1, 2, 3));
    // Set on one cell, yet it raises the whole row from the default 20 to 45, as the record of its
    // neighbour 1,1 shows too.
    f.store().setCellHeight(1, 0, 45);
    fw::RecordingGraphics g(1000, 1000);
    f.Print(g, 0, 200, 1000);
    ASSERT_EQ(f.page.size(), 4u);
    // The records run row by row: page[0] is cell 0,0 with nothing set, page[1] is 0,1 with its
    // own attributes, page[2] and page[3] are row 1.
    const CellInfoRef& plain = f.page[0];
    EXPECT_EQ(plain->TextFont, "Helvetica");
    EXPECT_EQ(plain->TextSize, static_cast<std::int64_t>(f.view->iTextSize()));
    EXPECT_FALSE(plain->Bold);
    const CellInfoRef& styled = f.page[1];
    EXPECT_EQ(styled->TextFont, "Courier");
    EXPECT_EQ(styled->TextSize, 17);
    EXPECT_TRUE(styled->Bold);
    EXPECT_EQ(styled->TextColor, fw::Color::RGB(1, 2, 3));
    // A cell with its own height: that height, unscaled; the row's printed
    // height beside it.
    const CellInfoRef& tall = f.page[2];
    EXPECT_EQ(tall->Height, 45);
    EXPECT_EQ(tall->RowHeight, 45);
    EXPECT_EQ(f.page[3]->Height, 45);
}

TEST(ViewPrint, PasswordCellsPrintAsBullets) {
    Fixture f(2, 1);
    f.store().setCellType(0, 1, 8);
    f.store().setCellValue(0, 1, "hunter2");
    fw::RecordingGraphics g(1000, 1000);
    f.Print(g, 0, 200, 1000);
    bool bullets = false;
    for (const std::string& t : f.view->texts) {
        EXPECT_EQ(t.find("hunter2"), std::string::npos);
        // One drawn text has to be exactly seven bullets, one for each character of the value; the
        // other cell and the headings draw texts of their own.
        bullets = bullets || t == "\u2022\u2022\u2022\u2022\u2022\u2022\u2022";
    }
    EXPECT_TRUE(bullets);
    // The view's list holds what went through DrawCellString. The recorded calls are searched as
    // well, since they also show text drawn by another way.
    for (const fw::GraphicsCall& c : g.Calls()) EXPECT_EQ(c.text.find("hunter2"), std::string::npos);
}

TEST(ViewPrint, TheHeadingIsDrawnLastInItsBand) {
    Fixture f(2, 2);
    fw::RecordingGraphics g(1000, 1000);
    f.Print(g, 0, 200, 1000, 1.0, true, false, 5, 9);
    std::vector<std::string> strings;
    for (const fw::GraphicsCall& c : g.Calls())
        if (c.name == "DrawString") strings.push_back(c.text);
    // Needed before the next line: size() is unsigned, so size() - 2 on a shorter list would wrap
    // round to a huge index.
    ASSERT_GE(strings.size(), 2u);
    EXPECT_EQ(strings[strings.size() - 2], "C0");
    EXPECT_EQ(strings.back(), "C1");
    // Picks out the heading's clips by their place, the given top of 9 and the height of 20, and
    // notes x and width: one column at 5 and one at 105, each 100 wide.
    std::vector<std::string> bands;
    for (const fw::GraphicsCall& c : g.CallsOf(0))
        if (c.name == "Clip" && c.numbers.size() == 4 && c.numbers[1] == 9 && c.numbers[3] == 20)
            bands.push_back(std::to_string(static_cast<int>(c.numbers[0])) + "," +
                            std::to_string(static_cast<int>(c.numbers[2])));
    EXPECT_EQ(bands, (std::vector<std::string>{"5,100", "105,100"}));

    // The recorded calls pile up over several prints, so without this the first page's "C0" would
    // be found again below.
    g.ClearCalls();
    f.Print(g, 0, 200, 1000, 1.0, false);
    for (const fw::GraphicsCall& c : g.Calls()) EXPECT_NE(c.text, "C0");
}

TEST(ViewPrint, PrintHeightHoldsTheHeadingAndEveryRow) {
    {
        Fixture f(2, 0);
        f.view->setiHasHeading(false);
        EXPECT_EQ(f.view->iPrintHeight(false, {}, 200), 0);
    }
    Fixture f(2, 3);
    // The heading's 20 and three rows of 20 make 80.
    EXPECT_EQ(f.view->iPrintHeight(false, {0, 1}, 1000), 20 + 3 * 20);
    f.store().setRowHeight(1, 50);
    // An empty column list is accepted and the heading and rows still count: 20 + 20 + 50 + 20 =
    // 110, with row 1's own height in place of the default.
    EXPECT_EQ(f.view->iPrintHeight(false, {}, 1000), 20 + 20 + 50 + 20);
}

TEST(ViewPrint, BadArgumentsFail) {
    Fixture f(2, 3);
    fw::RecordingGraphics g(100, 100);
    // The columns are 0 and 1, so 5 is out of range. The scale is a valid one here, which leaves
    // the column as the thing to refuse.
    EXPECT_THROW(f.view->iPrintPage(g, {.columns = {5}, .scale = 1.0}), fw::OutOfBoundsException);
    // At a scale of 0 rows would have no height and could never fill a page, so the value is
    // refused with an exception.
    EXPECT_THROW(f.view->iPrintPage(g, {.scale = 0.0}), fw::InvalidArgumentException);
}

}  // namespace
