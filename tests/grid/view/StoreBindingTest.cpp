// The store binding over a recording host: the second store reference's
// joins and leaves, and the initial value's rows.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/StoreBinding.h"

using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::StoreBinding;
using ZarvoDataView::Internal::StoreBindingHost;

namespace {

struct Host : StoreBindingHost {
    std::shared_ptr<DataSource> shown = std::make_shared<DataSource>();
    std::vector<std::string> log;
    std::string initialValue;
    bool headings = false;

    std::string Name(const DataSource& store) const { return &store == shown.get() ? "shown" : "other"; }
    void BindingJoin(DataSource& store) override { log.push_back("join " + Name(store)); }
    void BindingLeave(DataSource& store) override { log.push_back("leave " + Name(store)); }
    void BindingStoreChanged() override { log.push_back("changed"); }
    std::string BindingInitialValue() const override { return initialValue; }
    void BindingSetInitialValue(const std::string& text) override { initialValue = text; }
    bool BindingHeadingsFromFirstLine() const override { return headings; }
    void BindingRowAdded() override { log.push_back("row"); }
};

}  // namespace

TEST(StoreBinding, TheSecondReferenceJoinsAndLeavesOnlyAStoreOtherThanTheOneShown) {
    Host host;
    StoreBinding binding(host, host.shown);
    const auto other = std::make_shared<DataSource>();
    binding.setiDataSourcex(host.shown);
    binding.setiDataSourcex(other);
    binding.setiDataSourcex(nullptr);
    EXPECT_EQ(host.log, (std::vector<std::string>{"changed", "join other", "changed", "leave other"}));
    const auto made = binding.iDataSourcex();
    ASSERT_TRUE(made);
    EXPECT_EQ(binding.iDataSourcex(), made);
}

TEST(StoreBinding, TheInitialValueIsStoredNormalisedAndEachLineBecomesARowAfterTheHeadings) {
    Host host;
    host.shown->setColumnCount(1);
    host.initialValue = "H1\tH2\r\na\tb\r\rc";
    host.headings = true;
    StoreBinding binding(host, host.shown);
    binding.LoadInitialValue();
    EXPECT_EQ(host.initialValue, "H1\tH2\na\tb\n\nc");
    ASSERT_EQ(host.shown->ColumnCount(), 2);
    EXPECT_EQ(host.shown->ColumnHeading(0), "H1");
    EXPECT_EQ(host.shown->ColumnHeading(1), "H2");
    ASSERT_EQ(host.shown->Count(), 3);
    EXPECT_EQ(host.shown->CellText(0, 1), "b");
    EXPECT_EQ(host.shown->CellText(1, 0), "");
    EXPECT_EQ(host.shown->CellText(2, 0), "c");
    EXPECT_EQ(host.log, (std::vector<std::string>{"row", "row", "row"}));
}
