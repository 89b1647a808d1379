// The cell attributes through their own face, over a real store and a host
// whose owner's columns are the display columns reversed: each getter's
// fall-back, what each setter asks to be repainted, and the rows past the
// last that the row-checked setters leave alone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/GridCellAttributes.h"
#include "platform/core/Errors.h"

using ZarvoDataView::Internal::AttributeRepaint;
using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::DisplayColumn;
using ZarvoDataView::Internal::GridCellAttributes;
using ZarvoDataView::Internal::GridCellAttributesHost;
using ZarvoDataView::Internal::OwnerColumn;
using ZarvoDataView::OptionList;

namespace {

// With three columns the reversal swaps 0 and 2 and leaves 1 in place, so a mix-up of owner's and
// display numbers shows on column 0 but not on column 1.
constexpr std::int64_t kColumns = 3;

// One repaint request as the host received it. The column is the owner's number, not the display
// position, and equality compares all three fields.
struct Repaint {
    AttributeRepaint what;
    std::int64_t row;
    std::int64_t column;
    bool operator==(const Repaint&) const = default;
};

// The fields are public so that a test can change what the control answers midway and read the
// same cell again.
struct Host : GridCellAttributesHost {
    std::shared_ptr<DataSource> store = std::make_shared<DataSource>();
    std::vector<Repaint> repaints;
    fw::Color controlColour = fw::Color::NoColor();
    // The fraction tells truncation from rounding: 12.75 must read as 12, where rounding would
    // give 13.
    double controlTextSize = 12.75;
    std::int64_t controlValign = 3;

    // Owner's 0 gives 3 - 1 - 0 = 2. A negative column passes through unchanged, since reversing
    // -1 would give 3 and lose the sign that marks it as no column.
    DisplayColumn AttributesDisplayColumn(OwnerColumn column) const override {
        return DisplayColumn(column.value < 0 ? column.value : kColumns - 1 - column.value);
    }
    // The row is coded into the colour, so row 2 answers 0x102 and a test can tell which row was
    // asked for.
    fw::Color AttributesRowBackground(std::int64_t row) override { return fw::Color::FromPacked(0x100 + row); }
    std::string AttributesControlFont() const override { return "Control Font"; }
    fw::Color AttributesControlTextColor() const override { return controlColour; }
    void AttributesRepaint(AttributeRepaint what, std::int64_t row, OwnerColumn column) override {
        repaints.push_back({what, row, column.value});
    }
    double AttributesControlTextSize() const override { return controlTextSize; }
    std::int64_t AttributesControlVerticalAlignment() const override { return controlValign; }
};

// The host must be declared before the attributes, which are built from it and its store. The rows
// are 0 to 2, so the tests use 3 and above as rows past the last.
struct Fixture {
    Host host;
    GridCellAttributes cells{host, host.store};
    Fixture() {
        host.store->setColumnCount(kColumns);
        for (int i = 0; i < 3; ++i) host.store->AddRow("r");
    }
};

}  // namespace

// Each group reads one cell again after setting a nearer source, so every expected value differs
// from the one before and shows which source answered.
TEST(GridCellAttributes, GettersFallBackToTheColumnAtTheCellsDisplayPositionThenTheControl) {
    Fixture f;
    DataSource& store = *f.host.store;
    // Owner's column 0 is display column 2.
    EXPECT_EQ(f.cells.iCellAlignment(0, OwnerColumn(0)), 1);
    store.Column(2)->Alignment = 3;
    EXPECT_EQ(f.cells.iCellAlignment(0, OwnerColumn(0)), 3);
    // The store is addressed by display column, so this writes the cell that the owner calls
    // column 0. The cell's 2 now wins over the column's 3.
    store.setCellAlignment(0, 2, 2);
    EXPECT_EQ(f.cells.iCellAlignment(0, OwnerColumn(0)), 2);

    // Neither cell, column nor control has a colour yet, so the answer is packed 0 rather than the
    // control's NoColor.
    EXPECT_EQ(f.cells.iCellTextColor(1, OwnerColumn(0)), fw::Color::FromPacked(0));
    f.host.controlColour = fw::Color::FromPacked(0x222222);
    EXPECT_EQ(f.cells.iCellTextColor(1, OwnerColumn(0)), fw::Color::FromPacked(0x222222));
    store.Column(2)->TextColor = fw::Color::FromPacked(0x333333);
    EXPECT_EQ(f.cells.iCellTextColor(1, OwnerColumn(0)), fw::Color::FromPacked(0x333333));

    // The background falls back to the host's colour for the row, not to a colour of the control.
    EXPECT_EQ(f.cells.iCellBackgroundColor(2, OwnerColumn(0)), fw::Color::FromPacked(0x102));  // the stripe
    store.Column(2)->BGColor = fw::Color::FromPacked(0x444444);
    EXPECT_EQ(f.cells.iCellBackgroundColor(2, OwnerColumn(0)), fw::Color::FromPacked(0x444444));

    EXPECT_EQ(f.cells.iCellFont(0, OwnerColumn(1)), "Control Font");
    store.setCellFont(0, 1, "Courier");
    EXPECT_EQ(f.cells.iCellFont(0, OwnerColumn(1)), "Courier");
    EXPECT_EQ(f.cells.CellFontAt(0, DisplayColumn(1)), "Courier");

    store.Column(2)->CueText = "type here";
    EXPECT_EQ(f.cells.iCellCueText(0, OwnerColumn(0)), "type here");
    // The column's cue text is still set here, so the empty answer shows that the row is checked
    // before the column is consulted.
    EXPECT_EQ(f.cells.iCellCueText(9, OwnerColumn(0)), "");  // past the last row
}

TEST(GridCellAttributes, TextSizeAndVerticalAlignmentFallBackToTheControlAndTheValueToTheDefault) {
    Fixture f;
    DataSource& store = *f.host.store;
    // Owner's column 1 is display column 1; the control's size is truncated.
    EXPECT_EQ(f.cells.CellTextSizeAt(0, DisplayColumn(1)), 12);
    f.cells.setiCellTextSize(0, OwnerColumn(1), 17);
    EXPECT_EQ(f.cells.CellTextSizeAt(0, DisplayColumn(1)), 17);
    // The neighbouring row still reads the control's size, so the setter wrote to one cell and not
    // to the column.
    EXPECT_EQ(f.cells.CellTextSizeAt(1, DisplayColumn(1)), 12);

    // Three different values separate the sources: the control's 3, then the column's 1, then the
    // cell's 2.
    EXPECT_EQ(f.cells.EffectiveCellValign(0, DisplayColumn(2)), 3);
    store.Column(2)->VerticalAlignment = 1;
    EXPECT_EQ(f.cells.EffectiveCellValign(0, DisplayColumn(2)), 1);
    store.setCellVerticalAlignment(0, 2, 2);
    EXPECT_EQ(f.cells.EffectiveCellValign(0, DisplayColumn(2)), 2);

    store.setCellType(1, 2, ZarvoDataView::CellTypeCode(ZarvoDataView::CellType::CheckBox));
    EXPECT_EQ(f.cells.EffectiveCellType(1, DisplayColumn(2)), ZarvoDataView::CellType::CheckBox);
    // A negative row answers the default type instead of reaching into the store.
    EXPECT_EQ(f.cells.EffectiveCellType(-1, DisplayColumn(2)), ZarvoDataView::CellType::Default);

    store.setCellValue(2, 2, fw::Variant(4.5));
    EXPECT_EQ(f.cells.iCellValue(2, OwnerColumn(0), fw::Variant("none")).AsDouble(), 4.5);
    EXPECT_EQ(f.cells.iCellValue(3, OwnerColumn(0), fw::Variant("none")).ToString(), "none");  // past the last row
}

// The log is compared after both calls, so a repaint from the second, unchanged mode would show as
// an extra entry.
TEST(GridCellAttributes, AChangedWrapModeRepaintsItsCellAndTheSameModeAgainNothing) {
    Fixture f;
    f.cells.setiCellTextWrapMode(1, OwnerColumn(0), 2);
    EXPECT_EQ(f.host.store->CellTextWrapMode(1, 2), 2);
    f.cells.setiCellTextWrapMode(1, OwnerColumn(0), 2);
    EXPECT_EQ(f.host.repaints, (std::vector<Repaint>{{AttributeRepaint::Cell, 1, 0}}));
}

TEST(GridCellAttributes, BoldAndItalicAreTheCellsOwnNeverTheColumns) {
    Fixture f;
    // The column is bold before the first read, so the false that follows can only mean that its
    // flag is not used as a fall-back.
    f.host.store->Column(2)->TextBold = true;
    EXPECT_FALSE(f.cells.iCellBold(0, OwnerColumn(0)));
    f.cells.setiCellBold(0, OwnerColumn(0), true);
    f.cells.setiCellItalic(1, OwnerColumn(0), true);
    EXPECT_TRUE(f.cells.iCellBold(0, OwnerColumn(0)));
    EXPECT_TRUE(f.cells.CellBoldAt(0, DisplayColumn(2)));
    // Italic was set on row 1 only, and this cell on row 0 is bold, so neither the row nor the
    // other flag leaks into the answer.
    EXPECT_FALSE(f.cells.iCellItalic(0, OwnerColumn(0)));
    EXPECT_TRUE(f.cells.CellItalicAt(1, DisplayColumn(2)));
}

// The setters name owner's column 0 while the reads look at display column 2, and the expected
// repaints carry the owner's 0 again. A setter that skipped the translation would fail the read.
TEST(GridCellAttributes, EachSetterStoresAtTheDisplayPositionAndAsksForItsRepaint) {
    using Set = std::function<void(GridCellAttributes&)>;
    using Read = std::function<bool(const DataSource&)>;
    // One setter call, a check of the store after it, and the exact repaints expected. An empty
    // list means that the call must ask the host for none.
    struct Case {
        const char* what;
        Set set;
        Read stored;
        std::vector<Repaint> repaints;
    };
    const fw::Color red = fw::Color::FromPacked(0xFF0000);
    const Case cases[] = {
        {"alignment", [](GridCellAttributes& c) { c.setiCellAlignment(1, OwnerColumn(0), 3); },
         [](const DataSource& s) { return s.CellAlignment(1, 2) == 3; }, {{AttributeRepaint::AllCells, 1, 0}}},
        {"background", [&](GridCellAttributes& c) { c.setiCellBackgroundColor(1, OwnerColumn(0), red); },
         [&](const DataSource& s) { return s.CellBackgroundColor(1, 2) == red; }, {{AttributeRepaint::Cell, 1, 0}}},
        {"a border", [](GridCellAttributes& c) { c.setiCellBorderTop(1, OwnerColumn(0), 2); },
         [](const DataSource& s) { return s.CellBorderTop(1, 2) == 2; }, {{AttributeRepaint::Cell, 1, 0}}},
        {"a border colour", [&](GridCellAttributes& c) { c.setiCellBorderColorLeft(1, OwnerColumn(0), red); },
         [&](const DataSource& s) { return s.CellBorderColorLeft(1, 2, fw::Color::FromPacked(0)) == red; },
         {{AttributeRepaint::Cell, 1, 0}}},
        {"cue text", [](GridCellAttributes& c) { c.setiCellCueText(1, OwnerColumn(0), "cue"); },
         [](const DataSource& s) { return s.CellCueText(1, 2) == "cue"; }, {{AttributeRepaint::Row, 1, 0}}},
        {"format string", [](GridCellAttributes& c) { c.setiCellFormatString(1, OwnerColumn(0), "0.00"); },
         [](const DataSource& s) { return s.CellFormatString(1, 2) == "0.00"; }, {{AttributeRepaint::View, 1, 0}}},
        {"tag", [](GridCellAttributes& c) { c.setiCellTag(1, OwnerColumn(0), fw::Variant(std::int64_t{7})); },
         [](const DataSource& s) { return s.CellTag(1, 2).AsInt64() == 7; }, {{AttributeRepaint::View, 1, 0}}},
        {"help tag", [](GridCellAttributes& c) { c.setiCellHelpTag(1, OwnerColumn(0), "help"); },
         [](const DataSource& s) { return s.CellHelpTag(1, 2) == "help"; }, {}},
        {"text colour (the store tells the view)", [&](GridCellAttributes& c) { c.setiCellTextColor(1, OwnerColumn(0), red); },
         [&](const DataSource& s) { return s.CellTextColor(1, 2) == red; }, {}},
        {"alignment of a negative column", [](GridCellAttributes& c) { c.setiCellAlignment(1, OwnerColumn(-1), 3); },
         [](const DataSource& s) { return s.CellAlignment(1, 2) == 0; }, {}},
        {"cue text past the last row", [](GridCellAttributes& c) { c.setiCellCueText(5, OwnerColumn(0), "cue"); },
         [](const DataSource& s) { return s.Count() == 3; }, {}},
        {"tag past the last row", [](GridCellAttributes& c) { c.setiCellTag(5, OwnerColumn(0), fw::Variant(true)); },
         [](const DataSource& s) { return s.Count() == 3; }, {}},
    };
    // A new fixture for each case keeps the repaints of one setter out of the next one's log. For
    // the rows past the last, the count of 3 shows that no row was added to hold the value.
    for (const Case& c : cases) {
        Fixture f;
        c.set(f.cells);
        EXPECT_TRUE(c.stored(*f.host.store)) << c.what;
        EXPECT_EQ(f.host.repaints, c.repaints) << c.what;
    }
}

// The list sits in the tag of display column 2, which the owner calls column 0. Reading it through
// a cell stores a clone in that cell.
TEST(GridCellAttributes, AnOptionListHeldInTheColumnsTagBecomesTheCellsOwnAndANilListIsRefused) {
    Fixture f;
    auto list = std::make_shared<OptionList>();
    list->AppendOption(fw::Variant("one"));
    f.host.store->setColumnTag(2, fw::Variant(list));
    const auto own = f.cells.iCellOptionList(0, OwnerColumn(0));
    ASSERT_TRUE(own);
    EXPECT_NE(own, list);  // a clone
    // The same pointer comes back, so the clone was kept at the first read. Cloning at every read
    // would lose whatever a caller had changed in the list.
    EXPECT_EQ(f.cells.iCellOptionList(0, OwnerColumn(0)), own);  // made the cell's own, once
    EXPECT_EQ(f.cells.iCellOptionList(7, OwnerColumn(0)), nullptr);

    // The throw has to come before any repaint is asked for, as the log compared at the end holds
    // only the entry of the accepted list.
    EXPECT_THROW(f.cells.setiCellOptionList(1, OwnerColumn(0), nullptr), fw::NilObjectException);
    f.cells.setiCellOptionList(1, OwnerColumn(0), list);
    // The setter stores a different object too, so the cell does not share its options with the
    // caller's list or the column's tag.
    EXPECT_NE(f.host.store->CellOptionList(1, 2), list);
    EXPECT_TRUE(f.host.store->CellOptionList(1, 2));
    // This request carries -1 as its column, not the owner's 0. The reads above that created the
    // clone added no entry.
    EXPECT_EQ(f.host.repaints, (std::vector<Repaint>{{AttributeRepaint::View, 1, -1}}));
}
