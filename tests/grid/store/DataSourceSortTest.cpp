// Sorting the data store's rows by a column.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "StoreTestSupport.h"
#include "grid/store/DataSource.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"

namespace {

using ZarvoDataView::Internal::DataSource;

// NaN compares false with every number, so a plain < gives it no place. The tables below expect it
// after all numbers, infinity included.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Column 0 holds the values to sort by, column 1 a label "r<i>" per row in
// the order the rows were added (so labels follow row IDs).
std::shared_ptr<DataSource> StoreWithValues(const std::vector<fw::Variant>& values) {
    auto s = std::make_shared<DataSource>();
    s->AddColumn("value");
    s->AddColumn("label");
    // Rows go in with an empty sort cell first, so a nil entry in values later stands for a cell
    // that was not set at all.
    for (std::size_t i = 0; i < values.size(); ++i) {
        s->AddRow(std::vector<fw::Variant>{fw::Variant(), fw::Variant("r" + std::to_string(i))});
    }
    // Values are stored from the first row to the last, because the last non-nil one decides the
    // column's kind. With {5, "12abc", 7} the column ends as an integer column although a text was
    // stored in between.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values[i].IsNil()) s->setCellValue(static_cast<std::int64_t>(i), 0, values[i]);
    }
    return s;
}

std::vector<std::string> Labels(DataSource& s) {
    std::vector<std::string> labels;
    for (std::int64_t r = 0; r < s.Count(); ++r) labels.push_back(s.CellText(r, 1));
    return labels;
}

// Row IDs stay with their rows while indexes change, so two of these lists compare the row order
// even where cell texts repeat.
std::vector<std::int64_t> IDs(DataSource& s) {
    std::vector<std::int64_t> ids;
    for (std::int64_t r = 0; r < s.Count(); ++r) ids.push_back(s.RowID(r));
    return ids;
}

// ---- Each key kind, as one table --------------------------------------------------------

struct KeyCase {
    const char* name;
    std::vector<fw::Variant> values;  // the last non-nil one names the column's kind
    std::vector<std::string> ascending;
    // In this table it is the ascending list read backwards, ties included, since the stores are
    // flat and the whole order is turned round.
    std::vector<std::string> descending;
};

// GoogleTest prints a failing parameter through this operator; without it the report would show
// the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const KeyCase& c) { return out << c.name; }

fw::Variant DateAt(double seconds) { return fw::Variant(fw::Date::FromTotalSeconds(seconds)); }

std::vector<KeyCase> KeyCases() {
    // Red and blue are equally bright and saturated, so their keys differ by hue alone, and red's
    // hue is the lower one.
    const fw::Variant red(fw::Color::RGB(255, 0, 0));
    const fw::Variant blue(fw::Color::RGB(0, 0, 255));
    // Cells that do not fit the column's kind still get a key. In the Int64 case "12abc" counts as
    // 12, giving 5, 7, 12, while a text in a date or colour column counts as 0. In the folded text
    // case the accented letters follow z, because ä and é have higher code points than the plain
    // letters. {2.0, NaN, -1.0, infinity} sorts as -1, 2, infinity, NaN.
    return {
        // Equal keys: highest row ID first ascending, lowest first descending.
        {"TextIgnoresCase", {"b", "A", "a"}, {"r2", "r1", "r0"}, {"r0", "r1", "r2"}},
        {"TextOfNumbersSortsAsText", {"10", "9", "100"}, {"r0", "r2", "r1"}, {"r1", "r2", "r0"}},
        {"TextByFoldedCodePoints",
         {"éclair", "Eclair", "zebra", "Ärger", "apple"},
         {"r4", "r1", "r2", "r3", "r0"},
         {"r0", "r3", "r2", "r1", "r4"}},
        {"SharpSIsNotDoubleS", {"straße", "STRASSE", "strasse"}, {"r2", "r1", "r0"}, {"r0", "r1", "r2"}},
        {"EmptyTextFirst", {"b", fw::Variant(), ""}, {"r2", "r1", "r0"}, {"r0", "r1", "r2"}},
        {"BooleanSortsByText", {true, false, true}, {"r1", "r2", "r0"}, {"r0", "r2", "r1"}},
        {"Integer", {10, 9, 100}, {"r1", "r0", "r2"}, {"r2", "r0", "r1"}},
        {"Int64WithTextConverted",
         {std::int64_t{5}, "12abc", std::int64_t{7}},
         {"r0", "r2", "r1"},
         {"r1", "r2", "r0"}},
        {"IntegerMissingValuesAreZero", {3, fw::Variant(), -2}, {"r2", "r1", "r0"}, {"r0", "r1", "r2"}},
        {"Single", {1.7f, 1.2f}, {"r1", "r0"}, {"r0", "r1"}},
        {"DoubleNaNAfterEveryNumber", {2.0, kNaN, -1.0, kInf}, {"r2", "r0", "r3", "r1"}, {"r1", "r3", "r0", "r2"}},
        {"DoubleNaNsTieByRowID", {kNaN, 1.0, kNaN}, {"r1", "r2", "r0"}, {"r0", "r2", "r1"}},
        {"DoubleNegativeZeroEqualsZero", {0.0, -0.0}, {"r1", "r0"}, {"r0", "r1"}},
        {"Currency",
         {fw::Currency::FromDouble(3.5), fw::Currency::FromDouble(1.25), fw::Currency::FromInteger(2)},
         {"r1", "r2", "r0"},
         {"r0", "r2", "r1"}},
        {"DateTextCellsCountAsZero", {DateAt(100), "later", DateAt(50)}, {"r1", "r2", "r0"}, {"r0", "r2", "r1"}},
        {"ColorEmptyCellsFirst", {red, fw::Variant(), blue}, {"r1", "r0", "r2"}, {"r2", "r0", "r1"}},
        {"ColorTextCellsCountAsZero", {"x", blue, red}, {"r0", "r2", "r1"}, {"r1", "r2", "r0"}},
    };
}

class SortKeyTest : public ::testing::TestWithParam<KeyCase> {};

// One store is sorted three times, so the second and third sorts start from rows that are already
// rearranged. A sort that broke ties by current position instead of row ID would fail here.
TEST_P(SortKeyTest, OrdersRowsByTheColumnsKeyKind) {
    const KeyCase& c = GetParam();
    auto s = StoreWithValues(c.values);
    s->SortByColumn(0, true);
    EXPECT_EQ(Labels(*s), c.ascending);
    s->SortByColumn(0, false);
    EXPECT_EQ(Labels(*s), c.descending);
    s->SortByColumn(0, true);
    EXPECT_EQ(Labels(*s), c.ascending) << "the order depends on keys and row IDs only";
}

// The case name becomes part of the test name, so it must be unique in the table and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(KeyKinds, SortKeyTest, ::testing::ValuesIn(KeyCases()),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// ---- The operation's own rules ---------------------------------------------------------------

TEST(SortByColumn, EmptyStoreAndSingleRowStayAsTheyAre) {
    auto empty = StoreWithValues({});
    EXPECT_NO_THROW(empty->SortByColumn(0, true));
    EXPECT_EQ(empty->Count(), 0);
    auto one = StoreWithValues({"x"});
    one->SortByColumn(0, false);
    EXPECT_EQ(Labels(*one), std::vector<std::string>{"r0"});
}

// The store has columns 0 and 1. Column -1 means no column and 2 is just past the end, and both
// leave the rows alone without an error, while -2 throws.
TEST(SortByColumn, NoColumnOrAColumnPastTheEndSortsNothing) {
    auto s = StoreWithValues({"c", "a", "b"});
    // Set to a real row so that a call that sorts nothing can be seen to leave LastIndex alone
    // too.
    s->LastIndex = 1;
    const auto before = IDs(*s);
    s->SortByColumn(-1, true);
    s->SortByColumn(2, true);
    EXPECT_EQ(IDs(*s), before);
    EXPECT_EQ(s->LastIndex, 1);
    EXPECT_THROW(s->SortByColumn(-2, true), fw::OutOfBoundsException);
    EXPECT_EQ(IDs(*s), before);
}

TEST(SortByColumn, LastIndexFollowsItsRow) {
    auto s = StoreWithValues({"e", "d", "c", "b", "a"});
    s->LastIndex = 2;  // the row showing "c"
    // The order e, d, c, b, a turns into a, b, c, d, e. The row with "c" is in the middle of both,
    // so its index is 2 again.
    s->SortByColumn(0, true);
    EXPECT_EQ(s->LastIndex, 2);
    s->LastIndex = 0;  // "a"
    // Descending order puts "a" last of five rows, so LastIndex moves from 0 to 4 with it.
    s->SortByColumn(0, false);
    EXPECT_EQ(s->LastIndex, 4);
    s->LastIndex = 9;  // names no row: left alone
    s->SortByColumn(0, true);
    EXPECT_EQ(s->LastIndex, 9);
}

// Bold, height and selection are set on the "b" row at index 0 and must be found at index 1 after
// the sort. The last check makes sure that the row now at index 0 did not take over the selection
// that was stored for that place.
TEST(SortByColumn, AttributesMoveWithTheirRows) {
    auto s = StoreWithValues({"b", "a"});
    s->setCellBold(0, 1, true);
    s->setRowHeight(0, 40);
    s->setSelected(0, true);
    s->SortByColumn(0, true);
    EXPECT_EQ(Labels(*s), (std::vector<std::string>{"r1", "r0"}));
    EXPECT_TRUE(s->CellBold(1, 1));
    EXPECT_EQ(s->RowHeight(1), 40);
    EXPECT_TRUE(s->Selected(1));
    EXPECT_FALSE(s->Selected(0));
}

// A tree: folders "F<n>" with children, a group row with members, and
// top-level rows; every row's sort value is its label's first letter.
std::shared_ptr<DataSource> TreeStore() {
    auto s = std::make_shared<DataSource>();
    s->AddColumn("value");
    // Set before rows are added, so the store is a tree while it grows, and SortByColumn later
    // regroups its rows.
    s->iHierarchical = true;
    // Rows are named by their IDs while the tree grows (indexes shift).
    auto add = [&](std::int64_t parentID, const std::string& name) -> std::int64_t {
        const std::vector<fw::Variant> values{fw::Variant(name)};
        // A negative parent ID asks for a top-level row; other IDs are turned into the parent's
        // present index just before use.
        if (parentID < 0) {
            s->AddRow(values);
        } else {
            s->AddChildRow(s->RowByID(static_cast<std::uint32_t>(parentID)), values);
        }
        // This relies on LastIndex pointing at the row just added. The ID is returned, not the
        // index, because a later child row can push this row down.
        return s->Rows(s->LastIndex);
    };
    const std::int64_t m = add(-1, "m");
    const std::int64_t c = add(-1, "c");
    add(m, "mz");
    const std::int64_t ma = add(m, "ma");
    add(ma, "mab");
    add(ma, "maa");
    add(c, "cb");
    add(c, "ca");
    const std::int64_t g = add(-1, "g");
    s->setisGroup(s->RowByID(static_cast<std::uint32_t>(g)), true);
    add(g, "gy");
    add(g, "gx");
    // "a" is added after the group row g, yet the tree tests expect it before g, since group rows
    // come behind the other top-level rows whatever their keys.
    add(-1, "a");
    return s;
}

std::vector<std::string> Values(DataSource& s) {
    std::vector<std::string> out;
    for (std::int64_t r = 0; r < s.Count(); ++r) out.push_back(s.CellText(r, 0));
    return out;
}

// The group row g stays last in both directions, and its members still turn round, from gx, gy to
// gy, gx.
TEST(SortByColumn, TreeKeepsChildrenUnderParentsWithSiblingsInKeyOrder) {
    auto s = TreeStore();
    s->SortByColumn(0, true);
    EXPECT_EQ(Values(*s), (std::vector<std::string>{"a", "c", "ca", "cb", "m", "ma", "maa", "mab", "mz", "g", "gx",
                                                    "gy"}))
        << "top-level rows in key order, then the group rows, each with its subtree";
    EXPECT_EQ(store_test::TreeProblem(*s), "");
    s->SortByColumn(0, false);
    EXPECT_EQ(Values(*s), (std::vector<std::string>{"m", "mz", "ma", "mab", "maa", "c", "cb", "ca", "a", "g", "gy",
                                                    "gx"}));
    EXPECT_EQ(store_test::TreeProblem(*s), "");
}

// The labels start with their parent's letters, so the flat order looks much like the tree order.
// The difference is g, which now sorts by its key between cb and m instead of coming last.
TEST(SortByColumn, WithoutTheHierarchicalFlagRowsSortFlat) {
    auto s = TreeStore();
    s->iHierarchical = false;
    s->SortByColumn(0, true);
    EXPECT_EQ(Values(*s), (std::vector<std::string>{"a", "c", "ca", "cb", "g", "gx", "gy", "m", "ma", "maa", "mab",
                                                    "mz"}));
}

TEST(SortByColumn, UnderASetRowCountTheTreeIsNotRegrouped) {
    auto s = TreeStore();
    // The count is set to the number of rows there already, so no row comes or goes. The set count
    // by itself turns the regrouping off, although iHierarchical is still true.
    s->setCount(false, s->Count());
    s->SortByColumn(0, true);  // texts are still read (display text ignores the set count)
    EXPECT_EQ(Values(*s), (std::vector<std::string>{"a", "c", "ca", "cb", "g", "gx", "gy", "m", "ma", "maa", "mab",
                                                    "mz"}));
}

TEST(SortByColumn, UnderASetRowCountValuesReadAsDefaults) {
    auto s = StoreWithValues({3, 1, 2});
    // Without the set count, 3, 1, 2 would sort as r1, r2, r0. With it the reference to the stored
    // numbers is lost and only the row IDs decide.
    s->setCount(false, 3);
    s->SortByColumn(0, true);
    EXPECT_EQ(Labels(*s), (std::vector<std::string>{"r2", "r1", "r0"})) << "every key 0: highest row ID first";
}

// ---- Differential test against the sort exactly as its four stages describe it ------------

enum class Kind { Integer, Double, Date, Color, Text };

Kind KindOf(std::int64_t varType) {
    switch (varType) {
        case 2:
        case 3:
            return Kind::Integer;
        case 4:
        case 5:
        case 6:
            return Kind::Double;
        case 7:
            return Kind::Date;
        case 16:
            return Kind::Color;
        // Codes not listed compare by display text, among them the 8 that RandomTree gives its
        // text column.
        default:
            return Kind::Text;
    }
}

// A column's kind decides which member is filled. The other keeps its default, as does number for
// a date or colour cell of the wrong type, which then counts as 0.
struct Key {
    double number = 0;  // integer, double, date and colour keys
    std::string text;   // text keys: the display text (compared ignoring case)
};

// This makes NaN greater than all numbers and equal to another NaN. A plain < would call NaN equal
// to 1 and to 2 while 1 is less than 2, which breaks the ordering that std::sort requires. 0.0 and
// -0.0 tie.
bool NumberLess(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// The row IDs in the order the sort's description gives: keys row by row,
// an ascending key sort (equal keys highest row ID first), SubSort, the
// reversal, and the level-by-level regrouping with a search per parent.
std::vector<std::int64_t> ReferenceOrder(DataSource& s, std::int64_t column, bool ascending) {
    const std::int64_t n = s.Count();
    const Kind kind = KindOf(s.Columns()[static_cast<std::size_t>(column)]->VarType);
    std::vector<std::int64_t> ids(static_cast<std::size_t>(n));
    std::vector<Key> keys(static_cast<std::size_t>(n));
    // Both maps are keyed by row ID, because the stages below move rows about and their first
    // indexes soon mean nothing. A parent of -1 marks a top-level row.
    std::map<std::int64_t, std::int64_t> parentOf, depthOf;
    for (std::int64_t i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        ids[at] = s.Rows(i);
        const std::int64_t p = s.RowParent(i);
        parentOf[ids[at]] = p >= 0 ? s.RowID(p) : -1;
        depthOf[ids[at]] = s.RowDepth(i);
        const fw::Variant v = s.CellValue(i, column, fw::Variant());
        switch (kind) {
            case Kind::Integer:
                keys[at].number = static_cast<double>(v.AsInt64());
                break;
            case Kind::Double:
                keys[at].number = v.AsDouble();
                break;
            case Kind::Date:
                keys[at].number = v.Type() == fw::VarType::Date ? v.AsDate().TotalSeconds() : 0;
                break;
            case Kind::Color:
                if (v.Type() == fw::VarType::Color) {
                    const fw::Color c = v.AsColor();
                    // Hue weighs most, then value, then saturation. Hue 0, value 1 and saturation
                    // 1 give 4096 + 2048 + 512 = 6656. The added ones lift even a colour with all
                    // three parts at 0 to 5376, above the 0 of a cell without a colour.
                    keys[at].number = std::trunc((1 + c.Hue()) * 4096 + (1 + c.Value()) * 1024 + (1 + c.Saturation()) * 256);
                }
                break;
            case Kind::Text:
                keys[at].text = s.CellText(i, column);
                break;
        }
    }
    auto less = [&](const Key& a, const Key& b) {
        return kind == Kind::Text ? fw::CompareCI(a.text, b.text) < 0 : NumberLess(a.number, b.number);
    };
    // Equality is derived from less so that "a" matches "A" and NaN matches NaN, which == would
    // deny.
    auto equal = [&](const Key& a, const Key& b) { return !less(a, b) && !less(b, a); };

    // Stage 2: the key sort.
    std::vector<std::size_t> order(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Row IDs are unique, so ties are fully settled and std::sort need not be stable.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (less(keys[a], keys[b])) return true;
        if (less(keys[b], keys[a])) return false;
        return ids[a] > ids[b];
    });
    std::vector<Key> k;
    std::vector<std::int64_t> list;
    for (const std::size_t i : order) {
        k.push_back(keys[i]);
        list.push_back(ids[i]);
    }
    // Stage 3: SubSort.
    for (std::size_t p = 0; p + 1 < list.size(); ++p) {
        // The parents are compared for the first pair of a run only; the inner loop then takes in
        // all following rows with an equal key.
        if (equal(k[p], k[p + 1]) && parentOf[list[p]] == parentOf[list[p + 1]]) {
            std::vector<std::int64_t> run{list[p]};
            while (p + 1 < list.size() && equal(k[p], k[p + 1])) run.push_back(list[++p]);
            std::sort(run.begin(), run.end());
            // p now stands on the run's last row, and the sorted IDs are written backwards from
            // there. A run of 7, 4, 2 is sorted to 2, 4, 7 and lands as 7, 4, 2. The keys in k
            // need no change, being equal.
            for (std::size_t j = 0; j < run.size(); ++j) list[p - j] = run[j];
        }
    }
    // Turning the list round after ties are settled is what gives lowest ID first in descending
    // order.
    if (!ascending) std::reverse(list.begin(), list.end());
    if (!s.iHierarchical) return list;

    // Stage 4: regroup level by level.
    const std::int64_t last = n - 1;
    for (std::int64_t level = 0;; ++level) {
        std::vector<std::int64_t> work;
        bool empty = true;
        // Going backwards, an erase shifts just the rows already looked at. Work ends up in
        // reverse order, and inserting its rows one by one right behind the parent reverses them
        // again: cb, then ca, behind c gives c, ca, cb.
        for (std::int64_t i = last; i >= 0; --i) {
            if (depthOf[list[static_cast<std::size_t>(i)]] == level) {
                empty = false;
                work.push_back(list[static_cast<std::size_t>(i)]);
                list.erase(list.begin() + i);
            }
        }
        // Siblings often follow one another, so the last parent's position is tried before
        // searching. It is checked by ID, since an insert further up may have moved that parent.
        std::size_t remembered = 0;
        for (const std::int64_t x : work) {
            const std::int64_t parent = parentOf[x];
            // Top-level rows go to the front. Group rows have depth -1, which no level matches, so
            // they are not taken out and end up behind them.
            if (parent == -1) {
                list.insert(list.begin(), x);
            } else if (remembered < list.size() && list[remembered] == parent) {
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(remembered) + 1, x);
            } else {
                const auto at = std::find(list.begin(), list.end(), parent);
                EXPECT_NE(at, list.end()) << "a parent that is not listed";
                remembered = static_cast<std::size_t>(at - list.begin());
                list.insert(at + 1, x);
            }
        }
        // The first level without rows ends the loop, so rows deeper than a gap in the depths
        // would not be regrouped.
        if (empty) break;
    }
    return list;
}

// A random store: a tree made by the store's own row operations, with group
// rows, values of one kind per column drawn from small pools (many ties).
std::shared_ptr<DataSource> RandomTree(std::mt19937& rng, int rows) {
    auto s = std::make_shared<DataSource>();
    s->iHierarchical = true;
    // The pools are small so that ties are frequent, and some mix in a text, an empty cell or a
    // letter in both cases to reach the conversions and the case folding.
    const std::vector<fw::Variant> pools[] = {
        {fw::Variant(0), fw::Variant(3), fw::Variant(-2), fw::Variant(std::int64_t{3}), fw::Variant("7")},
        {fw::Variant(0.5), fw::Variant(kNaN), fw::Variant(-1.0), fw::Variant(kInf), fw::Variant(-0.0), fw::Variant(0.0)},
        {DateAt(10), DateAt(-5), DateAt(10), fw::Variant("text")},
        {fw::Variant(fw::Color::RGB(255, 0, 0)), fw::Variant(fw::Color::RGB(0, 0, 255)),
         fw::Variant(fw::Color::RGB(9, 9, 9)), fw::Variant()},
        {"a", "A", "b", "B", "ä", "Ä", "ß", "ss", "SS", "", "é", "E", "z"},
    };
    // One code per pool, in the same order; the loop that sets VarType pairs them by index.
    const std::int64_t kinds[] = {2, 5, 7, 16, 8};
    for (int c = 0; c < 5; ++c) s->AddColumn("c" + std::to_string(c));
    for (int i = 0; i < rows; ++i) {
        std::vector<fw::Variant> values;
        for (const auto& pool : pools) values.push_back(pool[rng() % pool.size()]);
        // Of ten draws, 0 to 2 add a top-level row, with 0 also making it a group, 3 to 8 add a
        // child to a random row, and 9 inserts at a random index. An empty store takes the first
        // branch, as there is no row to refer to.
        const int op = static_cast<int>(rng() % 10);
        const std::int64_t count = s->Count();
        if (count == 0 || op < 3) {
            s->AddRow(values);
            if (op == 0) s->setisGroup(s->LastIndex, true);
        } else if (op < 9) {
            s->AddChildRow(static_cast<std::int64_t>(rng() % static_cast<unsigned>(count)), values);
        } else {
            s->InsertRow(static_cast<std::int64_t>(rng() % static_cast<unsigned>(count)), values, 0);
        }
    }
    // Each column's kind is the kind of the value stored last.
    for (int c = 0; c < 5; ++c) s->Columns()[static_cast<std::size_t>(c)]->VarType = kinds[c];
    return s;
}

TEST(SortByColumnDifferential, RandomTreesAgreeWithTheStagedReference) {
    // The fixed seed makes each run build the same trees, so a reported round can be repeated.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 60; ++round) {
        // The stores grow from 1 row in the first round to 178 in the last.
        auto s = RandomTree(rng, 1 + round * 3);
        for (int pass = 0; pass < 4; ++pass) {
            const auto column = static_cast<std::int64_t>(rng() % 5);
            const bool ascending = rng() % 2 == 0;
            // This must come before the sort, as it reads the rows in the order the sort will
            // start from. Passes after the first begin with the result of the pass before.
            const auto expected = ReferenceOrder(*s, column, ascending);
            s->SortByColumn(column, ascending);
            ASSERT_EQ(IDs(*s), expected) << "round " << round << " pass " << pass << " column " << column
                                         << (ascending ? " ascending" : " descending");
            ASSERT_EQ(store_test::TreeProblem(*s), "") << "round " << round;
        }
    }
}

}  // namespace
