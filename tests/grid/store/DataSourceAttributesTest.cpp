// Per-cell attributes of the data store: the format dictionary and the
// sparse attribute maps.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "platform/core/Errors.h"
#include "platform/draw/Picture.h"

namespace {

using ZarvoDataView::CellContainer;
using ZarvoDataView::OptionList;
using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::DataSourceHost;

// A view that records the cell notifications of the store it shows.
class RecordingHost final : public DataSourceHost {
public:
    explicit RecordingHost(const DataSource* store) : store_(store) {}
    const DataSource* HostedDataSource() const override { return store_; }
    void HandeDataSource_CellChanged(std::int64_t row, std::int64_t column, bool scroll) override {
        cellChanges.push_back({row, column, scroll ? 1 : 0});
    }
    void HandeDataSource_ColumnAdded(std::int64_t) override {}
    void HandeDataSource_CountChanged() override {}
    void HandeDataSource_DataChanged() override {}
    void HandeDataSource_RowChanged(std::int64_t, bool) override {}

    std::vector<std::vector<std::int64_t>> cellChanges;

private:
    const DataSource* store_;
};

// Containers are only held by reference; the store never looks inside one.
std::shared_ptr<CellContainer> MakeContainer() {
    auto owner = std::make_shared<int>(0);
    return std::shared_ptr<CellContainer>(owner, reinterpret_cast<CellContainer*>(owner.get()));
}

// A store of two rows and two columns, with a recording host.
struct Fixture {
    Fixture() {
        store = std::make_shared<DataSource>();
        store->AddColumn("A");
        store->AddColumn("B");
        store->AddRow("r0");
        store->AddRow("r1");
        host = std::make_shared<RecordingHost>(store.get());
        store->AddHost(host);
    }
    std::shared_ptr<DataSource> store;
    std::shared_ptr<RecordingHost> host;
};

// ---- Every attribute getter/setter pair, as one table ---------------------------------

using Cell = std::function<void(DataSource&, std::int64_t, std::int64_t)>;
using Probe = std::function<bool(DataSource&, std::int64_t, std::int64_t)>;

struct MapPair {
    std::string name;
    Cell setValue;           // stores a value that differs from the unset one
    Cell setUnset;           // assigns the value that removes the entry
    Probe readsValue;        // the getter answers what setValue stored
    Probe readsUnset;        // the getter answers the unset value
    Probe readsOutside;      // the getter's answer for a cell outside the table
    bool unsetRemoves = true;        // the unset value removes the entry
    bool raisesForBadRow = false;    // a row outside the rows raises (border setters)
    int bareUnsetEntries = 0;        // entries that the unset value makes on a bare cell
    std::string formatKey;           // the format attributes: their key in the cell's dictionary
};

std::ostream& operator<<(std::ostream& out, const MapPair& pair) { return out << pair.name; }

const fw::Color kRed = fw::Color::RGB(255, 0, 0);
const fw::Color kGrey = fw::Color::RGB(9, 9, 9);

MapPair Make(std::string name, Cell setValue, Cell setUnset, Probe readsValue, Probe readsUnset, Probe readsOutside,
             bool unsetRemoves = true, bool raisesForBadRow = false, int bareUnsetEntries = 0,
             std::string formatKey = {}) {
    return MapPair{std::move(name),      std::move(setValue),   std::move(setUnset),
                   std::move(readsValue), std::move(readsUnset), std::move(readsOutside),
                   unsetRemoves,          raisesForBadRow,       bareUnsetEntries,
                   std::move(formatKey)};
}

std::vector<MapPair> MapPairs() {
    std::vector<MapPair> pairs;
    struct Border {
        const char* edge;
        void (DataSource::*setStyle)(std::int64_t, std::int64_t, std::int64_t);
        std::int64_t (DataSource::*style)(std::int64_t, std::int64_t) const;
        void (DataSource::*setColor)(std::int64_t, std::int64_t, fw::Color);
        fw::Color (DataSource::*color)(std::int64_t, std::int64_t, fw::Color) const;
    };
    const Border borders[] = {
        {"Top", &DataSource::setCellBorderTop, &DataSource::CellBorderTop, &DataSource::setCellBorderColorTop,
         &DataSource::CellBorderColorTop},
        {"Left", &DataSource::setCellBorderLeft, &DataSource::CellBorderLeft, &DataSource::setCellBorderColorLeft,
         &DataSource::CellBorderColorLeft},
        {"Right", &DataSource::setCellBorderRight, &DataSource::CellBorderRight,
         &DataSource::setCellBorderColorRight, &DataSource::CellBorderColorRight},
        {"Bottom", &DataSource::setCellBorderBottom, &DataSource::CellBorderBottom,
         &DataSource::setCellBorderColorBottom, &DataSource::CellBorderColorBottom},
    };
    for (const Border& b : borders) {
        pairs.push_back(Make(std::string("CellBorder") + b.edge,
                         [b](DataSource& s, auto r, auto c) { (s.*b.setStyle)(r, c, 3); },
                         [b](DataSource& s, auto r, auto c) { (s.*b.setStyle)(r, c, -5); },
                         [b](DataSource& s, auto r, auto c) { return (s.*b.style)(r, c) == 3; },
                         [b](DataSource& s, auto r, auto c) { return (s.*b.style)(r, c) == 0; },
                         [b](DataSource& s, auto r, auto c) { return (s.*b.style)(r, c) == 0; }, true, true));
        pairs.push_back(Make(std::string("CellBorderColor") + b.edge,
                         [b](DataSource& s, auto r, auto c) { (s.*b.setColor)(r, c, kRed); },
                         [b](DataSource& s, auto r, auto c) { (s.*b.setColor)(r, c, fw::Color::NoColor()); },
                         [b](DataSource& s, auto r, auto c) { return (s.*b.color)(r, c, kGrey) == kRed; },
                         [b](DataSource& s, auto r, auto c) { return (s.*b.color)(r, c, kGrey) == kGrey; },
                         [b](DataSource& s, auto r, auto c) { return (s.*b.color)(r, c, kGrey) == kGrey; }, true,
                         true));
    }
    pairs.push_back(Make("CellState", [](DataSource& s, auto r, auto c) { s.setCellState(r, c, 2); },
                     [](DataSource& s, auto r, auto c) { s.setCellState(r, c, 0); },
                     [](DataSource& s, auto r, auto c) { return s.CellState(r, c) == 2; },
                     [](DataSource& s, auto r, auto c) { return s.CellState(r, c) == 0; },
                     [](DataSource& s, auto r, auto c) { return s.CellState(r, c) == 0; }));
    pairs.push_back(Make("CellCheck", [](DataSource& s, auto r, auto c) { s.setCellCheck(r, c, true); },
                     [](DataSource& s, auto r, auto c) { s.setCellCheck(r, c, false); },
                     [](DataSource& s, auto r, auto c) { return s.CellCheck(r, c) && s.CellState(r, c) == 1; },
                     [](DataSource& s, auto r, auto c) { return !s.CellCheck(r, c); },
                     [](DataSource& s, auto r, auto c) { return !s.CellCheck(r, c); }));
    pairs.push_back(Make("CellCheckEnabled", [](DataSource& s, auto r, auto c) { s.setCellCheckEnabled(r, c, false); },
                     [](DataSource& s, auto r, auto c) { s.setCellCheckEnabled(r, c, true); },
                     [](DataSource& s, auto r, auto c) { return !s.CellCheckEnabled(r, c); },
                     [](DataSource& s, auto r, auto c) { return s.CellCheckEnabled(r, c); },
                     [](DataSource& s, auto r, auto c) { return !s.CellCheckEnabled(r, c); }));
    auto container = MakeContainer();
    pairs.push_back(Make("CellContainer", [container](DataSource& s, auto r, auto c) { s.setCellContainer(r, c, container); },
                     [](DataSource& s, auto r, auto c) { s.setCellContainer(r, c, nullptr); },
                     [container](DataSource& s, auto r, auto c) { return s.CellContainer(r, c) == container; },
                     [](DataSource& s, auto r, auto c) { return s.CellContainer(r, c) == nullptr; },
                     [](DataSource& s, auto r, auto c) { return s.CellContainer(r, c) == nullptr; }, false, false,
                     1));
    struct Text {
        const char* name;
        void (DataSource::*set)(std::int64_t, std::int64_t, const std::string&);
        std::string (DataSource::*get)(std::int64_t, std::int64_t) const;
    };
    for (const Text& t : {Text{"CellCueText", &DataSource::setCellCueText, &DataSource::CellCueText},
                          Text{"CellFormatString", &DataSource::setCellFormatString, &DataSource::CellFormatString},
                          Text{"CellHelpTag", &DataSource::setCellHelpTag, &DataSource::CellHelpTag}}) {
        pairs.push_back(Make(t.name, [t](DataSource& s, auto r, auto c) { (s.*t.set)(r, c, "#,##0.00"); },
                         [t](DataSource& s, auto r, auto c) { (s.*t.set)(r, c, ""); },
                         [t](DataSource& s, auto r, auto c) { return (s.*t.get)(r, c) == "#,##0.00"; },
                         [t](DataSource& s, auto r, auto c) { return (s.*t.get)(r, c).empty(); },
                         [t](DataSource& s, auto r, auto c) { return (s.*t.get)(r, c).empty(); }));
    }
    auto list = std::make_shared<OptionList>(1, std::vector<std::string>{"x", "y"});
    pairs.push_back(Make("CellOptionList", [list](DataSource& s, auto r, auto c) { s.setCellOptionList(r, c, list); },
                     [](DataSource& s, auto r, auto c) { s.setCellOptionList(r, c, nullptr); },
                     [list](DataSource& s, auto r, auto c) { return s.CellOptionList(r, c) == list; },
                     [](DataSource& s, auto r, auto c) { return s.CellOptionList(r, c) == nullptr; },
                     [](DataSource& s, auto r, auto c) { return s.CellOptionList(r, c) == nullptr; }, true, false,
                     1));  // the cell becomes a pop-up cell (type 5) either way
    auto picture = fw::Picture::Create(2, 2);
    pairs.push_back(Make("CellPicture", [picture](DataSource& s, auto r, auto c) { s.setCellPicture(r, c, picture); },
                     [](DataSource& s, auto r, auto c) { s.setCellPicture(r, c, nullptr); },
                     [picture](DataSource& s, auto r, auto c) { return s.CellPicture(r, c) == picture; },
                     [](DataSource& s, auto r, auto c) { return s.CellPicture(r, c) == nullptr; },
                     [](DataSource& s, auto r, auto c) { return s.CellPicture(r, c) == nullptr; }));
    pairs.push_back(Make("CellTag", [](DataSource& s, auto r, auto c) { s.setCellTag(r, c, fw::Variant("t")); },
                     [](DataSource& s, auto r, auto c) { s.setCellTag(r, c, fw::Variant()); },
                     [](DataSource& s, auto r, auto c) { return fw::Variant::StrictEquals(s.CellTag(r, c), "t"); },
                     [](DataSource& s, auto r, auto c) { return s.CellTag(r, c).IsNil(); },
                     [](DataSource& s, auto r, auto c) { return s.CellTag(r, c).IsNil(); }));
    pairs.push_back(Make("CellTextWrapMode", [](DataSource& s, auto r, auto c) { s.setCellTextWrapMode(r, c, 0); },
                     [](DataSource& s, auto r, auto c) { s.setCellTextWrapMode(r, c, -1); },
                     [](DataSource& s, auto r, auto c) { return s.CellTextWrapMode(r, c) == 0; },
                     [](DataSource& s, auto r, auto c) { return s.CellTextWrapMode(r, c) == -1; },
                     [](DataSource& s, auto r, auto c) { return s.CellTextWrapMode(r, c) == -1; }));
    // The format dictionary: the setters raise for a row outside the rows and
    // tell the views of the cell after every call; the colours keep the key
    // (and the dictionary) whatever they are given.
    struct Format {
        const char* key;
        Cell setValue;
        Cell setUnset;
        Probe readsValue;
        Probe readsUnset;
        bool colour;
    };
    const Format formats[] = {
        {"Alignment", [](DataSource& s, auto r, auto c) { s.setCellAlignment(r, c, 2); },
         [](DataSource& s, auto r, auto c) { s.setCellAlignment(r, c, -2); },
         [](DataSource& s, auto r, auto c) { return s.CellAlignment(r, c) == 2; },
         [](DataSource& s, auto r, auto c) { return s.CellAlignment(r, c) == 0; }, false},
        {"BackgroundColor", [](DataSource& s, auto r, auto c) { s.setCellBackgroundColor(r, c, kRed); },
         [](DataSource& s, auto r, auto c) { s.setCellBackgroundColor(r, c, fw::Color::NoColor()); },
         [](DataSource& s, auto r, auto c) { return s.CellBackgroundColor(r, c) == kRed; },
         [](DataSource& s, auto r, auto c) { return s.CellBackgroundColor(r, c) == fw::Color::NoColor(); }, true},
        {"Bold", [](DataSource& s, auto r, auto c) { s.setCellBold(r, c, true); },
         [](DataSource& s, auto r, auto c) { s.setCellBold(r, c, false); },
         [](DataSource& s, auto r, auto c) { return s.CellBold(r, c); },
         [](DataSource& s, auto r, auto c) { return !s.CellBold(r, c); }, false},
        {"Font", [](DataSource& s, auto r, auto c) { s.setCellFont(r, c, "Serif"); },
         [](DataSource& s, auto r, auto c) { s.setCellFont(r, c, ""); },
         [](DataSource& s, auto r, auto c) { return s.CellFont(r, c) == "Serif"; },
         [](DataSource& s, auto r, auto c) { return s.CellFont(r, c).empty(); }, false},
        {"Italic", [](DataSource& s, auto r, auto c) { s.setCellItalic(r, c, true); },
         [](DataSource& s, auto r, auto c) { s.setCellItalic(r, c, false); },
         [](DataSource& s, auto r, auto c) { return s.CellItalic(r, c); },
         [](DataSource& s, auto r, auto c) { return !s.CellItalic(r, c); }, false},
        {"TextColor", [](DataSource& s, auto r, auto c) { s.setCellTextColor(r, c, kRed); },
         [](DataSource& s, auto r, auto c) { s.setCellTextColor(r, c, fw::Color::NoColor()); },
         [](DataSource& s, auto r, auto c) { return s.CellTextColor(r, c) == kRed; },
         [](DataSource& s, auto r, auto c) { return s.CellTextColor(r, c) == fw::Color::NoColor(); }, true},
        {"TextSize", [](DataSource& s, auto r, auto c) { s.setCellTextsize(r, c, 13); },
         [](DataSource& s, auto r, auto c) { s.setCellTextsize(r, c, 0); },
         [](DataSource& s, auto r, auto c) { return s.CellTextSize(r, c) == 13; },
         [](DataSource& s, auto r, auto c) { return s.CellTextSize(r, c) == 0; }, false},
        {"VerticalAlignment", [](DataSource& s, auto r, auto c) { s.setCellVerticalAlignment(r, c, 3); },
         [](DataSource& s, auto r, auto c) { s.setCellVerticalAlignment(r, c, 0); },
         [](DataSource& s, auto r, auto c) { return s.CellVerticalAlignment(r, c) == 3; },
         [](DataSource& s, auto r, auto c) { return s.CellVerticalAlignment(r, c) == 0; }, false},
    };
    for (const Format& f : formats) {
        pairs.push_back(Make(std::string("Cell") + f.key, f.setValue, f.setUnset, f.readsValue, f.readsUnset, f.readsUnset,
                         !f.colour, true, f.colour ? 1 : 0, f.key));
    }
    return pairs;
}

class AttributePairTest : public ::testing::TestWithParam<MapPair> {};

TEST_P(AttributePairTest, StoresOnlyWhatDiffersFromUnsetAndKeepsItWithTheCell) {
    const MapPair& pair = GetParam();
    Fixture f;
    DataSource& s = *f.store;
    const std::size_t baseline = s.AttributeEntryCount();
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) EXPECT_TRUE(pair.readsUnset(s, r, c)) << "new store, cell " << r << "," << c;
    }

    pair.setUnset(s, 0, 1);
    EXPECT_EQ(s.AttributeEntryCount(), baseline + pair.bareUnsetEntries) << "unset value on a bare cell";
    const std::size_t before = s.AttributeEntryCount();

    pair.setValue(s, 0, 1);
    EXPECT_TRUE(pair.readsValue(s, 0, 1));
    if (!pair.formatKey.empty()) {
        const fw::DictionaryRef format = s.CellFormat(0, 1);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->Count(), 1);
        EXPECT_TRUE(format->HasKey(fw::Variant(pair.formatKey)));
        EXPECT_TRUE(s.HasCellFormats());
    }
    EXPECT_TRUE(pair.readsUnset(s, 0, 0));
    EXPECT_TRUE(pair.readsUnset(s, 1, 1));
    EXPECT_EQ(s.AttributeEntryCount(), before + (pair.unsetRemoves ? 1 : 0));

    // The entry is keyed by row and column ID: it follows its row.
    s.SwapRows(0, 1);
    EXPECT_TRUE(pair.readsValue(s, 1, 1));
    EXPECT_TRUE(pair.readsUnset(s, 0, 1));
    s.SwapRows(0, 1);

    pair.setUnset(s, 0, 1);
    EXPECT_TRUE(pair.readsUnset(s, 0, 1));
    if (pair.unsetRemoves) {
        EXPECT_EQ(s.AttributeEntryCount(), before);
    }

    if (!pair.formatKey.empty()) {
        EXPECT_EQ(s.HasCellFormats(), !pair.unsetRemoves) << "a colour keeps its key and dictionary";
    }

    // The format setters tell the views of the cell after every call, also
    // when nothing changed; the map setters tell nobody.
    const std::vector<std::int64_t> cell = {0, 1, 0};
    const std::vector<std::vector<std::int64_t>> told(pair.formatKey.empty() ? 0 : 3, cell);
    EXPECT_EQ(f.host->cellChanges, told);
}

TEST_P(AttributePairTest, CellsOutsideTheTableAnswerTheOutsideValueAndStoreNothing) {
    const MapPair& pair = GetParam();
    Fixture f;
    DataSource& s = *f.store;
    const std::size_t baseline = s.AttributeEntryCount();
    const std::int64_t outside[][2] = {{-1, 0}, {2, 0}, {0, -1}, {0, 2}};
    for (const auto& cell : outside) EXPECT_TRUE(pair.readsOutside(s, cell[0], cell[1])) << cell[0] << "," << cell[1];

    for (const auto& cell : outside) {
        const bool badRow = cell[0] < 0 || cell[0] >= 2;
        if (badRow && pair.raisesForBadRow) {
            EXPECT_THROW(pair.setValue(s, cell[0], cell[1]), fw::OutOfBoundsException);
        } else {
            EXPECT_NO_THROW(pair.setValue(s, cell[0], cell[1]));
        }
    }
    EXPECT_EQ(s.AttributeEntryCount(), baseline);
    EXPECT_FALSE(s.HasCellBorders());
    EXPECT_FALSE(s.HasCellFormats());
    EXPECT_TRUE(f.host->cellChanges.empty());
}

INSTANTIATE_TEST_SUITE_P(AllPairs, AttributePairTest, ::testing::ValuesIn(MapPairs()),
                         [](const ::testing::TestParamInfo<MapPair>& info) { return info.param.name; });

TEST(AttributePairs, TableHoldsEveryPair) {
    EXPECT_EQ(MapPairs().size(), 27u) << "8 format attributes, 8 border pairs, 11 other maps";
}

// ---- Behaviours beyond the table ------------------------------------------------------------

TEST(CellFormat, BoldItalicFontAndSizeFallBackToTheColumnInsideTheTableOnly) {
    Fixture f;
    DataSource& s = *f.store;
    ZarvoDataView::ListColumn& styled = *s.Columns()[1];
    styled.TextBold = true;
    styled.TextItalic = true;
    styled.TextFont = "Mono";
    styled.TextSize = 9;
    EXPECT_TRUE(s.CellBold(0, 1));
    EXPECT_TRUE(s.CellItalic(0, 1));
    EXPECT_EQ(s.CellFont(0, 1), "Mono");
    EXPECT_EQ(s.CellTextSize(0, 1), 9);
    EXPECT_FALSE(s.CellBold(0, 0));
    EXPECT_FALSE(s.CellBold(2, 1)) << "outside the table: the plain default";
    EXPECT_EQ(s.CellTextSize(-1, 1), 0);

    s.setCellBold(0, 1, false);  // removes the key: the column shows through
    EXPECT_TRUE(s.CellBold(0, 1));
    s.setCellAlignment(0, 1, 1);  // a dictionary without "Bold" falls back as well
    EXPECT_TRUE(s.CellBold(0, 1));
    EXPECT_EQ(s.CellFont(0, 1), "Mono");
}

TEST(CellFormat, DictionaryIsSharedNotCopied) {
    Fixture f;
    DataSource& s = *f.store;
    auto format = std::make_shared<fw::Dictionary>();
    s.setCellFormat(1, 0, format);
    EXPECT_TRUE(s.HasCellFormats()) << "an empty dictionary is stored as given";
    format->Set("Bold", true);
    format->Set("Custom", 5);
    EXPECT_TRUE(s.CellBold(1, 0));
    EXPECT_EQ(s.CellFormat(1, 0), format);
    EXPECT_TRUE(f.host->cellChanges.empty());

    s.setCellFormat(1, 0, nullptr);
    EXPECT_EQ(s.CellFormat(1, 0), nullptr);
    EXPECT_FALSE(s.HasCellFormats());
    s.setCellFormat(5, 0, format);  // outside: nothing
    s.setCellFormat(0, 7, format);
    EXPECT_FALSE(s.HasCellFormats());
}

TEST(CellFormat, DeletingAllRowsDropsEveryFormat) {
    Fixture f;
    f.store->setCellBold(0, 0, true);
    f.store->setCellTextColor(1, 1, kRed);
    f.store->DeleteAllRows();
    EXPECT_FALSE(f.store->HasCellFormats());
}

TEST(CellBorders, HasCellBordersLooksAtStylesOnlyAndClearBordersEmptiesAll) {
    Fixture f;
    DataSource& s = *f.store;
    s.setCellBorderColorLeft(0, 0, kRed);
    EXPECT_FALSE(s.HasCellBorders());
    s.setCellBorderBottom(1, 1, 6);
    EXPECT_TRUE(s.HasCellBorders());
    s.ClearBorders();
    EXPECT_FALSE(s.HasCellBorders());
    EXPECT_EQ(s.CellBorderBottom(1, 1), 0);
    EXPECT_EQ(s.CellBorderColorLeft(0, 0, kGrey), kGrey);
}

TEST(CellCheck, StateAndCheckShareOneMap) {
    Fixture f;
    DataSource& s = *f.store;
    s.setCellState(0, 0, 2);
    EXPECT_FALSE(s.CellCheck(0, 0));
    s.setCellCheck(0, 0, false);
    EXPECT_EQ(s.CellState(0, 0), 0);
    s.setCellCheck(0, 0, true);
    EXPECT_EQ(s.CellState(0, 0), 1);
    s.setCellState(0, 0, 7);
    EXPECT_EQ(s.CellState(0, 0), 7);
    EXPECT_FALSE(s.CellCheck(0, 0));
}

TEST(CellContainer, AnEntryWithoutContainerHidesTheColumns) {
    Fixture f;
    DataSource& s = *f.store;
    auto columnContainer = MakeContainer();
    s.Columns()[0]->CellContainer = columnContainer;
    EXPECT_EQ(s.CellContainer(0, 0), columnContainer);
    s.setCellContainer(0, 0, nullptr);
    EXPECT_EQ(s.CellContainer(0, 0), nullptr);
    EXPECT_EQ(s.CellContainer(1, 0), columnContainer);
    EXPECT_EQ(s.CellContainer(0, 5), nullptr);
}

TEST(CellFormatString, FallsBackToTheColumnsUntilTheCellHasItsOwn) {
    Fixture f;
    DataSource& s = *f.store;
    s.Columns()[1]->FormatString = "0.0";
    EXPECT_EQ(s.CellFormatString(0, 1), "0.0");
    s.setCellFormatString(0, 1, "0.000");
    EXPECT_EQ(s.CellFormatString(0, 1), "0.000");
    s.setCellFormatString(0, 1, "");
    EXPECT_EQ(s.CellFormatString(0, 1), "0.0");
}

TEST(CellOptionList, ColumnListIsAnsweredAsAFreshCloneSelectingTheCellsValue) {
    Fixture f;
    DataSource& s = *f.store;
    auto list = std::make_shared<OptionList>(0, std::vector<std::string>{"a", "b", "c"});
    s.Columns()[1]->OptionList = list;
    s.setCellValue(0, 1, fw::Variant(2));

    const auto first = s.CellOptionList(0, 1);
    const auto second = s.CellOptionList(0, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, list);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Index, 2);
    EXPECT_EQ(first->Options, list->Options) << "a clone shares the options";
    EXPECT_EQ(s.CellOptionList(1, 1)->Index, 0) << "no value: the column's selection";
    EXPECT_EQ(list->Index, 0);
    EXPECT_EQ(s.CellOptionList(0, 0), nullptr);
}

TEST(CellOptionList, AValueThatIsNoNumberKeepsTheColumnsSelectionAsCellTextDoes) {
    Fixture f;
    DataSource& s = *f.store;
    auto list = std::make_shared<OptionList>(1, std::vector<std::string>{"a", "b", "c"});
    s.Columns()[1]->OptionList = list;
    s.setCellType(0, 1, 5);
    s.setCellValue(0, 1, fw::Variant(std::make_shared<OptionList>(2, std::vector<std::string>{"x"})));
    ZarvoDataView::OptionListRef answer;
    ASSERT_NO_THROW(answer = s.CellOptionList(0, 1));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->Index, 1);
    EXPECT_EQ(answer->StringValue(), s.CellText(0, 1));
    EXPECT_EQ(s.CellText(0, 1), "b");
}

TEST(CellOptionList, SettersMakeTheCellAPopUpCell) {
    Fixture f;
    DataSource& s = *f.store;
    s.setCellOptionList(0, 0, nullptr);
    EXPECT_EQ(s.CellType(0, 0), 5);

    auto columnList = std::make_shared<OptionList>(1, std::vector<std::string>{"a", "b"});
    s.Columns()[1]->OptionList = columnList;
    auto tagList = std::make_shared<OptionList>(0, std::vector<std::string>{"z"});
    s.setCellTag(1, 1, fw::Variant(tagList));
    EXPECT_EQ(s.CellType(1, 1), 5);
    EXPECT_EQ(s.CellOptionList(1, 1)->Options, columnList->Options) << "the tag does not become the cell's list";

    s.setCellTag(1, 0, fw::Variant(7));
    EXPECT_EQ(s.CellType(1, 0), 0) << "any other tag leaves the type alone";
}

}  // namespace
