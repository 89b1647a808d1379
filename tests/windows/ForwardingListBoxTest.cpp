// The port-forwarding list: its set-up when it opens and its rows as text.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canvas/CanvasTesting.h"
#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Window.h"
#include "undo/MorvaneInternals.h"
#include "windows/ForwardingListBox.h"

namespace {

namespace MI = MorvaneInternals;

// Two rows of five cells, with a tab between cells and a carriage return between rows but none at
// the end. The two tabs after "R" enclose an empty address.
const std::string kTwoRows = "L\tnear\t8080\tfar\t80\rR\t\t9000\tfar\t22";

// The undo module keeps its state outside the fixture, so it is reset before each test and again
// after the base class has torn down. Otherwise controls registered by one test would still be
// known in the next.
class ForwardingListBoxTest : public testing_support::FrameworkTest {
protected:
    void SetUp() override { MI::ResetModule(); }
    void TearDown() override {
        testing_support::FrameworkTest::TearDown();
        MI::ResetModule();
    }

    // A list laid out as the session editor lays it out; `beforeOpen` runs
    // between the layout and the opening.
    std::shared_ptr<ForwardingListBox> OpenList(const std::function<void(ForwardingListBox&)>& beforeOpen = {}) {
        auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 500, 300);
        auto list = std::make_shared<ForwardingListBox>();
        list->setNativeHost(canvas_testing::TransientHost());
        list->ApplyLayout();
        // Runs while the list has its layout but is not yet open, so a test can show that opening
        // keeps what was set earlier.
        if (beforeOpen) beforeOpen(*list);
        list->Place(window, "Forwarding", {10, 10, 400, 200});
        window->Open();
        // Only for a list that opening the window left unopened, so that the set-up is not run
        // twice.
        if (!list->IsOpen()) list->handle_openEvent();
        return list;
    }

    static std::vector<std::string> Row(ForwardingListBox& list, std::int64_t row) {
        std::vector<std::string> cells;
        for (std::int64_t column = 0; column < ForwardingListBox::kColumns; ++column)
            cells.push_back(list.Cell(row, column));
        return cells;
    }
    static std::vector<std::string> Headings(ForwardingListBox& list) {
        std::vector<std::string> headings;
        for (std::int64_t column = 0; column < list.ColumnCount(); ++column) headings.push_back(list.Heading(column));
        return headings;
    }

    fw::ScopedVirtualScheduler clock;
    testing_support::RecordingErrorSink sink;
};

TEST_F(ForwardingListBoxTest, OpeningMakesTheAddressAndPortColumnsEditable) {
    // Column 0 gets type 1 before the opening and must keep it, while columns 1 to 4 are given
    // type 3 by the opening itself.
    auto list = OpenList([](ForwardingListBox& l) { l.setColumnType(0, 1); });
    EXPECT_EQ(list->ColumnType(0), 1);
    for (std::int64_t column = 1; column < 5; ++column) EXPECT_EQ(list->ColumnType(column), 3) << column;
    EXPECT_EQ(Headings(*list), (std::vector<std::string>{"Type", "From Address", "Port", "To Address", "Port"}));
    EXPECT_EQ(list->ListCount(), 0);
    EXPECT_EQ(list->Data(), "");
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(ForwardingListBoxTest, DataGivesTabsBetweenCellsAndCarriageReturnsBetweenRows) {
    auto list = OpenList();
    list->AddRow(std::vector<std::string>{"L", "near", "8080", "far", "80"});
    list->AddRow(std::vector<std::string>{"R", "", "9000", "far", "22"});
    EXPECT_EQ(list->Data(), kTwoRows);
}

TEST_F(ForwardingListBoxTest, DataRoundTripsThroughAnotherList) {
    // Set before the list opens (as the editor does) and after.
    for (bool beforeOpen : {true, false}) {
        SCOPED_TRACE(beforeOpen ? "before open" : "after open");
        auto source = OpenList();
        source->setData(kTwoRows);
        auto copy = beforeOpen ? OpenList([&](ForwardingListBox& l) { l.setData(source->Data()); }) : OpenList();
        if (!beforeOpen) copy->setData(source->Data());
        EXPECT_EQ(copy->ListCount(), 2);
        EXPECT_EQ(Row(*copy, 1), (std::vector<std::string>{"R", "", "9000", "far", "22"}));
        EXPECT_EQ(copy->Data(), kTwoRows);
        // Guards against text set before the opening being taken for headings, or the opening
        // overwriting them differently.
        EXPECT_EQ(Headings(*copy), Headings(*source));
    }
}

// setData does not clear the list, so a caller that wants to replace the rows has to remove the
// old ones first.
TEST_F(ForwardingListBoxTest, SettingDataAppendsToTheRowsThere) {
    auto list = OpenList();
    list->AddRow(std::vector<std::string>{"L", "a", "1", "b", "2"});
    list->setData("R\tc\t3\td\t4");
    EXPECT_EQ(list->Data(), "L\ta\t1\tb\t2\rR\tc\t3\td\t4");
}

TEST_F(ForwardingListBoxTest, OddTextLosesNothing) {
    struct Case {
        const char* name;
        std::string text;
        std::string data;
    };
    // Short rows are padded to five cells: "L\tnear" gains three tabs. Splitting stops at the
    // fifth cell, which keeps the rest with its tabs, here "2\textra\t\tmore". CR, LF and CR LF
    // all end a row and empty lines add none, but four tabs alone make a row of five empty cells.
    // Bytes that are not UTF-8 pass through unchanged.
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"only line ends", "\r\n\r\n", ""},
        {"missing cells", "L\tnear\r\tx", "L\tnear\t\t\t\r\tx\t\t\t"},
        {"extra cells stay in the last one", "L\ta\t1\tb\t2\textra\t\tmore", "L\ta\t1\tb\t2\textra\t\tmore"},
        {"line feeds and CR LF", "L\ta\t1\tb\t2\nR\tc\t3\td\t4\r\nL\te\t5\tf\t6\r",
         "L\ta\t1\tb\t2\rR\tc\t3\td\t4\rL\te\t5\tf\t6"},
        {"empty lines between rows", "L\ta\t1\tb\t2\r\r\rR\tc\t3\td\t4", "L\ta\t1\tb\t2\rR\tc\t3\td\t4"},
        {"a row of empty cells", "\t\t\t\t", "\t\t\t\t"},
        {"not UTF-8", std::string("L\t\xff\xfe\t1\tb\t2"), std::string("L\t\xff\xfe\t1\tb\t2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = OpenList();
        list->setData(c.text);
        EXPECT_EQ(list->Data(), c.data);
        // What Data gives reads back the same.
        auto again = OpenList([&](ForwardingListBox& l) { l.setData(c.data); });
        EXPECT_EQ(again->Data(), c.data);
    }
}

TEST_F(ForwardingListBoxTest, LineEndsTypedIntoACellDoNotSplitTheRow) {
    auto list = OpenList();
    // Data turns separators inside a cell into spaces, so "a\rb" is written as "a b" and "1\n" as
    // "1 ". The tab in the last cell may stay, because setData gives everything after the fourth
    // tab to that cell.
    list->AddRow(std::vector<std::string>{"L\t", "a\rb", "1\n", "c\td", "2\tkept"});
    EXPECT_EQ(list->Data(), "L \ta b\t1 \tc d\t2\tkept");
}

TEST_F(ForwardingListBoxTest, ChangesMakeNoUndoStep) {
    auto list = OpenList();
    // Undo starts after the list has opened, so the check below shows that the list is among the
    // ignored controls even in that order.
    MI::_initUndo(1000);
    // The key is the list as an fw::Object pointer, hence the cast before it is wrapped in a
    // Variant.
    EXPECT_TRUE(MI::S().IgnoredControls->HasKey(fw::Variant(std::static_pointer_cast<fw::Object>(list))));
    list->setData(kTwoRows);
    list->setCell(0, 1, fw::Variant("elsewhere"));
    // The clock moves twice by the 1000 given to _initUndo, so that work scheduled during the
    // first step also gets its turn before the undo list is checked.
    clock.AdvanceMs(1000);
    clock.AdvanceMs(1000);
    EXPECT_TRUE(MI::S().UndoDicts.empty());
}

}  // namespace
