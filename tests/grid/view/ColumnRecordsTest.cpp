// The column records on their own: a store, a column layout and a host that
// records the repaints a change asks for, no view.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/ColumnRecords.h"
#include "platform/core/Errors.h"
#include "platform/core/Variant.h"

namespace {

using ZarvoDataView::ListColumn;
using ZarvoDataView::ListColumnRef;
using ZarvoDataView::Internal::ColumnLayout;
using ZarvoDataView::Internal::ColumnRecords;
using ZarvoDataView::Internal::ColumnRecordsHost;
using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::OwnerColumn;

class RecordingHost final : public ColumnRecordsHost {
public:
    bool byInsertionOrder = false;
    ListColumnRef columnTemplate = ListColumn::defaults()->Clone();
    std::vector<std::string> log;

    bool ColumnsByInsertionOrder() const override { return byInsertionOrder; }
    ListColumnRef ColumnsTemplate() override { return columnTemplate; }
    void ColumnsRenewHeading() override { log.push_back("heading"); }
    void ColumnsInvalidate() override { log.push_back("view"); }
    void ColumnsInvalidateCells() override { log.push_back("cells"); }
    void ColumnsArmCompletion() override { log.push_back("completion"); }
};

class ColumnRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* heading : {"C0", "C1", "C2"}) store->AddColumn(std::string(heading));
    }
    std::vector<std::string> Headings() const {
        std::vector<std::string> out;
        for (const ListColumnRef& record : store->Columns()) out.push_back(record->Heading);
        return out;
    }
    std::shared_ptr<DataSource> store = std::make_shared<DataSource>();
    RecordingHost host;
    ColumnLayout layout;
    ColumnRecords columns{host, store, layout};
};

// With the columns numbered by their order of insertion, every operation
// reaches the column the owner means after the user moved it, and a lookup
// answers the owner's number.
TEST_F(ColumnRecordsTest, OwnersNumbersReachTheMovedColumn) {
    store->MoveColumn(0, 2);  // C1 C2 C0
    host.byInsertionOrder = true;
    columns.SetTag(OwnerColumn(0), fw::Variant(std::string("tag of C0")));
    EXPECT_EQ(store->ColumnTag(2).ToString(), "tag of C0");
    EXPECT_EQ(columns.Tag(OwnerColumn(0)).ToString(), "tag of C0");
    EXPECT_EQ(columns.ByTitle("c0"), 0);
    EXPECT_EQ(columns.ByTitle("C1"), 1);
    columns.Insert(OwnerColumn(0), "after C0");
    EXPECT_EQ(Headings(), (std::vector<std::string>{"C1", "C2", "C0", "after C0"}));
    host.byInsertionOrder = false;
    EXPECT_EQ(columns.ByTitle("c0"), 2);
}

// Each change asks for its repaints; a record setter aimed outside the grid
// does nothing and never writes the class-wide default column, whose value
// the getters answer there.
TEST_F(ColumnRecordsTest, ChangesAskForTheirRepaintsAndNoneReachesTheDefaultColumn) {
    struct Case {
        const char* name;
        std::function<void(ColumnRecords&, OwnerColumn)> change;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"CheckAll", [](ColumnRecords& c, OwnerColumn at) { c.SetCheckAll(at, true); }, {"heading", "view"}},
        {"CheckAllState", [](ColumnRecords& c, OwnerColumn at) { c.SetCheckAllState(at, 2); }, {"heading", "view"}},
        {"AlignmentOffset", [](ColumnRecords& c, OwnerColumn at) { c.SetAlignmentOffset(at, 4); }, {"heading", "cells"}},
        {"FormatString", [](ColumnRecords& c, OwnerColumn at) { c.SetFormatString(at, "0.0"); }, {"cells"}},
        {"Remove", [](ColumnRecords& c, OwnerColumn at) { c.Remove(at); }, {"heading", "completion"}},
    };
    const bool defaultCheckAll = ListColumn::defaults()->HasCheckAllCheckBox;
    for (const Case& c : cases) {
        host.log.clear();
        columns.SetCount(3);
        host.log.clear();
        c.change(columns, OwnerColumn(1));
        EXPECT_EQ(host.log, c.log) << c.name;
        host.log.clear();
        c.change(columns, OwnerColumn(-1));
        EXPECT_TRUE(host.log.empty()) << c.name << " outside the grid";
        EXPECT_EQ(ListColumn::defaults()->HasCheckAllCheckBox, defaultCheckAll) << c.name;
        EXPECT_EQ(ListColumn::defaults()->CheckAllCheckBoxState, 0) << c.name;
    }
    EXPECT_EQ(columns.CheckAll(OwnerColumn(7)), defaultCheckAll);
}

// A new number of columns appends clones of the host's template (never the
// template itself), removes from the right, and drops the laid-out widths.
TEST_F(ColumnRecordsTest, TheCountGrowsByClonesOfTheTemplateAndDropsTheWidths) {
    host.columnTemplate->Heading = "new";
    layout.CachedColumnWidths = {10, 20, 30};
    columns.SetCount(5);
    EXPECT_EQ(Headings(), (std::vector<std::string>{"C0", "C1", "C2", "new", "new"}));
    EXPECT_NE(store->Columns()[3], host.columnTemplate);
    EXPECT_NE(store->Columns()[3], store->Columns()[4]);
    EXPECT_TRUE(layout.CachedColumnWidths.empty());
    EXPECT_EQ(host.log, (std::vector<std::string>{"heading", "view"}));
    columns.SetCount(1);
    EXPECT_EQ(Headings(), (std::vector<std::string>{"C0"}));
    EXPECT_THROW(ColumnRecords::Clone(nullptr), fw::NilObjectException);
}

}  // namespace
