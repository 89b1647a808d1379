// Pasting text the grid did not write: binary bytes and control characters,
// and large texts. Nothing crashes, every value the text holds lands in its
// cell, or the paste is refused whole with a notice and nothing changes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "grid/GridTesting.h"
#include "grid/store/DataSource.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "platform/core/Scheduler.h"
#include "platform/widgets/Clipboard.h"
#include "support/CellEdit.h"

using namespace grid_testing;

namespace {

class DataViewPasteTest : public testing_support::ClipboardTest {
protected:
    // An open grid of `columns` columns and no rows, nothing selected.
    std::shared_ptr<TestGrid> EmptyGrid(std::int64_t columns) {
        auto grid = OpenGrid();
        for (std::int64_t c = 0; c < columns; ++c) grid->store().AddColumn("C" + std::to_string(c));
        grid->setSelectionType(1);
        return grid;
    }

    // The rows of values the clipboard's text holds, as a paste cuts them.
    static std::vector<std::vector<std::string>> ClipboardRows() {
        const std::string text = ZarvoDataView::Internal::DataViewInternalsPrivate::NormalizePastedLineEnds(fw::Clipboard::Text());
        std::vector<std::vector<std::string>> rows;
        for (std::string_view line : ZarvoDataView::Internal::DataViewInternalsPrivate::CutAt(text, '\n')) {
            std::vector<std::string> values;
            for (std::string_view value : ZarvoDataView::Internal::DataViewInternalsPrivate::CutAt(line, '\t')) values.emplace_back(value);
            rows.push_back(std::move(values));
        }
        return rows;
    }

    // Every pasted value of `expected` stands in its cell, one row per line.
    static void ExpectCells(TestGrid& grid, const std::vector<std::vector<std::string>>& expected) {
        DataSource& s = grid.store();
        ASSERT_EQ(s.Count(), static_cast<std::int64_t>(expected.size()));
        for (std::size_t r = 0; r < expected.size(); ++r) {
            for (std::size_t c = 0; c < expected[r].size() && c < static_cast<std::size_t>(s.ColumnCount()); ++c) {
                const std::string text = s.CellText(static_cast<std::int64_t>(r), static_cast<std::int64_t>(c));
                ASSERT_EQ(text.size(), expected[r][c].size()) << "row " << r << ", column " << c;
                ASSERT_TRUE(text == expected[r][c]) << "row " << r << ", column " << c;
            }
        }
    }
};

// Every byte value, NULs and control bytes among them, in lines of values.
std::string BinaryText(std::size_t bytes) {
    std::string text;
    text.reserve(bytes);
    unsigned state = 12345;
    for (std::size_t i = 0; i < bytes; ++i) {
        state = state * 1103515245u + 12345u;
        text.push_back(static_cast<char>(i < 256 ? i : (state >> 16) & 0xFF));
    }
    return text;
}

TEST_F(DataViewPasteTest, BinaryTextLandsValueForValue) {
    testing_support::RecordingErrorSink sink;
    for (const std::size_t bytes : {std::size_t{256}, std::size_t{20000}}) {
        SCOPED_TRACE(bytes);
        auto grid = EmptyGrid(3);
        fw::Clipboard::setText(BinaryText(bytes));
        const auto expected = ClipboardRows();
        ASSERT_FALSE(expected.empty());
        grid->Paste();
        ExpectCells(*grid, expected);
    }
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(DataViewPasteTest, ALargeTextLandsWhole) {
    testing_support::RecordingErrorSink sink;
    // One value of the most a cell takes, then 5,000 lines of three values
    // of 200 bytes: each column gets more than it keeps in one text block.
    std::string text(kCellPasteMaxBytes, 'v');
    for (int i = 0; i < 5000; ++i) {
        text += '\n';
        for (int c = 0; c < 3; ++c) text += (c > 0 ? "\t" : "") + std::string(200, static_cast<char>('a' + (i + c) % 26));
    }
    auto grid = EmptyGrid(3);
    fw::Clipboard::setText(text);
    grid->Paste();
    ExpectCells(*grid, ClipboardRows());
    EXPECT_EQ(grid->store().CellText(0, 0).size(), kCellPasteMaxBytes);
    EXPECT_TRUE(sink.notices.empty());
    EXPECT_TRUE(sink.reports.empty());

    // One byte more in that value: the whole text is refused with a notice.
    auto refused = EmptyGrid(3);
    fw::Clipboard::setText("v" + text);
    refused->Paste();
    EXPECT_EQ(refused->store().Count(), 0);
    EXPECT_EQ(sink.notices.size(), 1u);
}

TEST_F(DataViewPasteTest, BinaryTextOfTooManyLinesIsRefusedAndChangesNothing) {
    testing_support::RecordingErrorSink sink;
    auto grid = EmptyGrid(2);
    grid->store().AddRow(std::vector<std::string>{"keep", "this"});
    grid->store().setSelected(0, true);
    std::string text = BinaryText(256);
    for (int i = 0; i < 100000; ++i) text += "\x01\x7f\n";
    fw::Clipboard::setText(text);
    grid->Paste();
    ASSERT_EQ(grid->store().Count(), 1);
    EXPECT_EQ(grid->store().CellText(0, 0), "keep");
    EXPECT_EQ(grid->store().CellText(0, 1), "this");
    EXPECT_EQ(sink.notices.size(), 1u);
}

}  // namespace
