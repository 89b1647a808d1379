// The column record and the option list.

#include <gtest/gtest.h>

#include "grid/store/ListColumn.h"

namespace {

using ZarvoDataView::ListColumn;
using ZarvoDataView::OptionList;
using ZarvoDataView::VariantList;

// The default record is shared by the whole class, so it is reset on both sides of a test: before,
// to start from known values, and after, so that a changed Heading or OptionList does not reach
// later tests.
class ListColumnTest : public ::testing::Test {
protected:
    void SetUp() override { ListColumn::resetDefaults(); }
    void TearDown() override { ListColumn::resetDefaults(); }
};

TEST_F(ListColumnTest, FieldDefaults) {
    // Built from nullptr, the record skips the class-wide default, so these are the values of the
    // record itself.
    const ListColumn c(nullptr);
    EXPECT_EQ(c.WidthExpression, "*");
    EXPECT_EQ(c.MinWidthExpression, "5");
    EXPECT_EQ(c.MinWidthActual, 50);
    EXPECT_EQ(c.MaxWidthActual, -1);
    EXPECT_EQ(c.SortDirection, -1);
    EXPECT_EQ(c.VarType, -1);
    EXPECT_EQ(c.TextWrapMode, -1);
    EXPECT_EQ(c.HeadingTextWrapMode, 0);
    EXPECT_TRUE(c.AutoResizable);
    EXPECT_TRUE(c.UserResizable);
    EXPECT_EQ(c.BGColor, fw::Color::NoColor());
    EXPECT_EQ(c.ID, 0u);
    EXPECT_EQ(c.OptionList, nullptr);
}

TEST_F(ListColumnTest, NewRecordsCopyTheClassWideDefault) {
    ListColumn::defaults()->Heading = "H";
    EXPECT_EQ(ListColumn().Heading, "H");
    // A null source means no copy at all, so the "H" set above must not show up here.
    EXPECT_EQ(ListColumn(nullptr).Heading, "");
    ListColumn::resetDefaults();
    EXPECT_EQ(ListColumn().Heading, "");
    // Setting null must not leave the class without a default: the getter still has to return a
    // record.
    ListColumn::setdefaults(nullptr);
    EXPECT_NE(ListColumn::defaults(), nullptr);
}

TEST_F(ListColumnTest, CloneSharesReferencesButNotTheOptionList) {
    ListColumn c;
    c.ID = 7;
    c.Index = 3;
    c.CueText = "cue";
    c.Tag = "tag";
    // The first argument is the selected index, so "b" is selected at the start.
    c.OptionList = std::make_shared<OptionList>(1, std::vector<std::string>{"a", "b"});
    const auto copy = c.Clone();
    EXPECT_EQ(copy->ID, 7u);
    EXPECT_EQ(copy->Index, 3);
    EXPECT_EQ(copy->CueText, "cue");
    EXPECT_NE(copy->OptionList, c.OptionList);
    // Appending through the copy makes the original's list grow from 2 to 3, because both lists
    // point at one Options sequence.
    copy->OptionList->AppendOption("c");
    EXPECT_EQ(c.OptionList->Options->size(), 3u) << "the sequences are shared";
    copy->OptionList->Index = 2;
    EXPECT_EQ(c.OptionList->Index, 1) << "the selection is not";
    // Without a list of its own a clone holds a copy of the default's list.
    ListColumn::defaults()->OptionList = std::make_shared<OptionList>(true);
    // Built from nullptr, this record has no list, so the one its clone holds can come only from
    // the default.
    ListColumn plain(nullptr);
    EXPECT_NE(plain.Clone()->OptionList, nullptr);
}

TEST(OptionListTest, ConstructorsAndSelection) {
    const OptionList yes(true), no(false);
    EXPECT_EQ(yes.Index, 0);
    EXPECT_EQ(yes.StringValue(), "True");
    EXPECT_EQ(no.Index, 1);
    OptionList list;
    EXPECT_EQ(list.Index, -1);
    EXPECT_EQ(list.StringValue(), "");
    EXPECT_EQ(list.Value().ToString(), "");
    EXPECT_TRUE(list.Tag().IsNil());
    list.AppendOption("a");
    list.AppendOption("b");
    // Options added without a tag leave Tags empty.
    EXPECT_TRUE(list.Tags->empty());
    // The first tag makes Tags catch up with the options: the two earlier entries are filled with
    // nil, so that 7 lands at index 2 beside its option.
    list.AppendOption("B", 7);
    EXPECT_EQ(list.Tags->size(), 3u);
    EXPECT_TRUE((*list.Tags)[0].IsNil());
    // The options are now a, b, B, and the search stops at the "b" at index 1 before it reaches
    // the exact match.
    list.setStringValue("B");
    EXPECT_EQ(list.Index, 1) << "the first match ignoring case";
    list.setTag(7);
    EXPECT_EQ(list.Index, 2);
    EXPECT_EQ(list.Tag().AsInt64(), 7);
    // A value that matches no option leaves the selection where it was.
    list.setValue(fw::Variant("zzz"));
    EXPECT_EQ(list.Index, 2);
    list.setValue(fw::Variant("a"));
    EXPECT_EQ(list.Index, 0);
    EXPECT_TRUE(list.Tag().IsNil());
    auto shared = std::make_shared<VariantList>(VariantList{1, 2});
    OptionList over(5, shared);
    EXPECT_EQ(over.Options, shared);
    EXPECT_EQ(over.StringValue(), "") << "an index past the options selects nothing";
    EXPECT_EQ(static_cast<std::string>(yes), "True");
}

}  // namespace
