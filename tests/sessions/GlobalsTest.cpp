/*
 * Checks how Globals reads loosely typed record values, picks free keys for sessions and groups,
 * copies records and gathers the sessions of a group. The tests build records and tables as
 * dictionaries through Rec, and many run one check over a list of cases. Globals::sessions is
 * shared by the whole program, so a test that depends on it installs a table of its own through
 * SessionTable, whose destructor puts the former one back. Key results are also held against a
 * plain probe of each integer in turn, which serves as the rule in its simplest form. Tests of
 * reported errors create a RecordingErrorSink before the call and then read what it collected.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/Testing.h"
#include "platform/core/Pair.h"
#include "platform/core/Steps.h"
#include "sessions/FreeKeys.h"
#include "sessions/Globals.h"

namespace {

using fw::Dictionary;
using fw::DictionaryRef;
using fw::Variant;

// A dictionary passed as a value is wrapped in Variant by the callers, which lets records nest, as
// a Groups table does inside a session.
DictionaryRef Rec(std::initializer_list<std::pair<Variant, Variant>> entries) {
    return std::make_shared<Dictionary>(entries);
}

// Puts `table` in place of the session table for one test.
class SessionTable {
public:
    // The old table is taken in the initializer list, before the body overwrites
    // Globals::sessions; the other way round it would be lost.
    explicit SessionTable(DictionaryRef table) : previous_(Globals::sessions) { Globals::sessions = std::move(table); }
    // Guards in one scope are destroyed in reverse order, so a second one gives back the first
    // one's table before the first restores the original.
    ~SessionTable() { Globals::sessions = previous_; }

private:
    // Holding a reference keeps the former table alive while another stands in its place.
    DictionaryRef previous_;
};

// --- Readers ------------------------------------------------------------------

struct BooleanCase {
    Variant value;
    // Empty when the reader must refuse the value, which is a different answer from false.
    std::optional<bool> expected;
};

// The words match in any letter case but must be the whole text: "FALSE" reads as false, while "
// True" with its leading blank is refused. Numbers are not taken for booleans, neither 1 nor "1".
TEST(GlobalsReaders, BooleanReaderAcceptsBooleansAndTheirTexts) {
    const std::vector<BooleanCase> cases = {
        {true, true},        {false, false},
        {"True", true},      {"False", false},
        {"true", true},      {"FALSE", false},
        {"1", std::nullopt}, {"yes", std::nullopt},
        {"", std::nullopt},  {Variant(), std::nullopt},
        {1, std::nullopt},   {" True", std::nullopt},
    };
    for (const BooleanCase& c : cases) EXPECT_EQ(Globals::ReadBoolean(c.value), c.expected) << c.value.ToString();
}

struct IntegerCase {
    Variant value;
    std::optional<std::int64_t> expected;
};

// A text may carry one sign and must otherwise be decimal digits from end to end, so "+7" gives 7
// and "+-1" or "12 " gives nothing. Leading zeros don't switch to octal. The lowest 64-bit value
// is still read, while one past the highest is refused instead of wrapping round. The type counts
// too: the double 1.0 and true are no integers here.
TEST(GlobalsReaders, IntegerReaderAcceptsIntegersAndDecimalTextsOnly) {
    const std::vector<IntegerCase> cases = {
        {22, 22},
        {Variant(std::int64_t{5'000'000'000}), 5'000'000'000},
        {"2222", 2222},
        {"-40", -40},
        {"+7", 7},
        {"007", 7},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {" 12", std::nullopt},
        {"12 ", std::nullopt},
        {"12px", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {1.0, std::nullopt},
        {true, std::nullopt},
        {Variant(), std::nullopt},
    };
    for (const IntegerCase& c : cases) EXPECT_EQ(Globals::ReadInteger(c.value), c.expected) << c.value.ToString();
}

// Reading as text gives "" for null and for a dictionary instead of failing. StoredText is the
// strict counterpart: it throws a type mismatch for an object such as a Pair.
TEST(GlobalsReaders, TextReaderAcceptsAnyValue) {
    EXPECT_EQ(Globals::ReadText(Variant("ssh")), "ssh");
    EXPECT_EQ(Globals::ReadText(Variant(true)), "True");
    EXPECT_EQ(Globals::ReadText(Variant(false)), "False");
    EXPECT_EQ(Globals::ReadText(Variant(2222)), "2222");
    EXPECT_EQ(Globals::ReadText(Variant()), "");
    EXPECT_EQ(Globals::ReadText(Variant(std::make_shared<Dictionary>())), "");
    EXPECT_EQ(Globals::StoredText(Variant(-3)), "-3");
    EXPECT_THROW(Globals::StoredText(Variant(std::make_shared<fw::Pair>())), fw::TypeMismatchException);
}

TEST(GlobalsReaders, ARecordReadsTheSameBeforeAndAfterARestart) {
    // Written by the editor during this run, and the same record as loaded.
    const DictionaryRef live = Rec({{"ToFront", false}, {"AutoPassword", true}, {"Port", 2222}});
    // Every value is a text here, as opposed to the booleans and the integer in the live record;
    // the loop below demands equal answers from both.
    const DictionaryRef loaded = Rec({{"ToFront", "False"}, {"AutoPassword", "True"}, {"Port", "2222"}});
    for (const DictionaryRef& record : {live, loaded}) {
        EXPECT_FALSE(Globals::ReadFlag(record, Globals::Keys::ToFront));
        EXPECT_TRUE(Globals::ReadFlag(record, Globals::Keys::AutoPassword));
        EXPECT_EQ(Globals::ReadInteger(record, Globals::Keys::Port), 2222);
        EXPECT_EQ(Globals::ReadText(record, Globals::Keys::Port), "2222");
    }
    // Missing keys, unreadable values and a missing record give the defaults.
    const DictionaryRef odd = Rec({{"ToFront", "sometimes"}, {"XPosition", "left"}});
    // "sometimes" is no boolean, so the flag falls back to its default, and ToFront is a flag
    // whose default is true. AutoPassword below is missing and defaults to false.
    EXPECT_TRUE(Globals::ReadFlag(odd, Globals::Keys::ToFront));
    EXPECT_FALSE(Globals::ReadFlag(odd, Globals::Keys::AutoPassword));
    // "left" can't be read as a number and gives the same empty result as the missing Port after
    // it, so a caller can't tell the two apart.
    EXPECT_EQ(Globals::ReadInteger(odd, Globals::Keys::XPosition), std::nullopt);
    EXPECT_EQ(Globals::ReadInteger(odd, Globals::Keys::Port), std::nullopt);
    EXPECT_EQ(Globals::ReadText(odd, Globals::Keys::Login), "");
    // A null record acts like one without the key, so ToFront is still true.
    EXPECT_TRUE(Globals::ReadFlag(DictionaryRef(), Globals::Keys::ToFront));
    // Keys match without regard to letter case.
    EXPECT_EQ(Globals::ReadText(Rec({{"protocol", "SSH"}}), Globals::Keys::Protocol), "SSH");
}

// Each flag has its own default, and a value that isn't a boolean selects it. The text "0"
// therefore leaves ToFront on, since it isn't read as false, and "1" leaves AutoPassword off.
TEST(GlobalsReaders, AFlagNotReadAsABooleanMeansWhatItsMissingKeyMeans) {
    struct FlagCase {
        Variant value;
        bool toFront, autoPassword, expanded;
    };
    const std::vector<FlagCase> cases = {
        {true, true, true, true},       {"FALSE", false, false, false}, {"1", true, false, false},
        {"0", true, false, false},      {1, true, false, false},        {0, true, false, false},
        {"", true, false, false},       {Variant(std::make_shared<Dictionary>()), true, false, false},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.value.ToString());
        // The keys are spelled in other letter cases than the constants on purpose, so each lookup
        // also has to ignore case.
        const DictionaryRef record = Rec({{"tofront", c.value}, {"AUTOPASSWORD", c.value}, {"Expanded", c.value}});
        EXPECT_EQ(Globals::ReadFlag(record, Globals::Keys::ToFront), c.toFront);
        EXPECT_EQ(Globals::ReadFlag(record, Globals::Keys::AutoPassword), c.autoPassword);
        EXPECT_EQ(Globals::ReadFlag(record, Globals::Keys::Expanded), c.expanded);
        // This overload gets the value itself and needs the key only to choose the default, again
        // without regard to case.
        EXPECT_EQ(Globals::ReadFlag(c.value, "toFRONT"), c.toFront);
    }
    EXPECT_TRUE(Globals::ReadFlag(Rec({}), Globals::Keys::ToFront));
    EXPECT_FALSE(Globals::ReadFlag(Rec({}), Globals::Keys::Expanded));
    EXPECT_FALSE(Globals::ReadFlag(Rec({{"Other", "1"}}), "Other")) << "a key of no flag reads as unset";
}

// Unlike ReadFlag, this reader takes numbers as well as booleans: 1, 2 and "1" are on, 0 and "0"
// are off. What is neither a number nor a boolean, such as "on" or null, counts as off.
TEST(GlobalsReaders, ASettingIsOnInAnyStateButUnchecked) {
    const std::vector<std::pair<Variant, bool>> cases = {
        {0, false},      {1, true},       {2, true},        {"1", true},        {"0", false},
        {true, true},    {"False", false}, {"TRUE", true},   {Variant(), false}, {"on", false},
    };
    for (const auto& [value, on] : cases) EXPECT_EQ(Globals::ReadSettingOn(value), on) << value.ToString();
}

TEST(GlobalsReaders, TabbedStoredAsTextStillLaunchesTabbed) {
    const DictionaryRef group = Rec({{"Label", "web"}, {"Tabbed", "1"}});
    // The text "1" is read as the integer 1, which maps to state 1. The fallback of 0 would apply
    // if the value were missing or unreadable, and would give state 0.
    EXPECT_EQ(Globals::integerToCellState(Globals::ReadInteger(group, Globals::Keys::Tabbed).value_or(0)), 1);
    EXPECT_GT(Globals::ReadInteger(group, Globals::Keys::Tabbed).value_or(0), 0);
}

// Only 1 and 2 pass through unchanged; the other values tried, 3 and -1 among them, become 0.
TEST(Globals, IntegerToCellState) {
    const std::pair<std::int64_t, std::int64_t> cases[] = {{0, 0}, {3, 0}, {-1, 0}, {1, 1}, {2, 2}};
    for (const auto& [value, state] : cases) EXPECT_EQ(Globals::integerToCellState(value), state) << value;
}

TEST(Globals, ListColoursAreWhiteAndBlack) {
    EXPECT_EQ(Globals::BGColor, fw::Color::RGB(255, 255, 255));
    EXPECT_EQ(Globals::TXTColor, fw::Color::RGB(0, 0, 0));
}

// --- Keys -----------------------------------------------------------------------

struct KeyCase {
    std::vector<std::string> taken;
    // The key expected when counting starts at 1000, while the group key below starts at 0. Both
    // are asked of the same table, so with 0, 2 and 1000 taken the answers are 1001 and 1.
    std::string session;
    std::string group;
};

// Gaps are filled before the range grows: with 1000 and 1002 taken the next session key is 1001.
// Keys below the start don't matter, so 999 has no effect on session keys.
TEST(GlobalsKeys, TakeTheSmallestFreeKey) {
    const std::vector<KeyCase> cases = {
        {{}, "1000", "0"},
        {{"1000", "1002"}, "1001", "0"},
        {{"1000", "1001"}, "1002", "0"},
        {{"999", "1001"}, "1000", "0"},
        {{"0", "2", "1000"}, "1001", "1"},
        {{"0", "1", "2"}, "1000", "3"},
        {{"01000", "0x"}, "1000", "0"},  // keys are compared as texts
    };
    for (const KeyCase& c : cases) {
        Dictionary table;
        for (const std::string& key : c.taken) table.Set(Variant(key), Variant(std::make_shared<Dictionary>()));
        EXPECT_EQ(Globals::NewSessionKey(table), c.session);
        EXPECT_EQ(Globals::NewGroupKey(table), c.group);
    }
}

TEST(GlobalsKeys, FreeKeysHandOutTheSmallestFreeKeyForEachRecordStored) {
    struct Case {
        std::vector<std::string> taken;
        // Where the search begins; taken keys below it are passed over, as 999 is when starting at
        // 1000.
        std::int64_t first;
        std::vector<std::string> handedOut;  // for as many records, each stored before the next
    };
    const std::vector<Case> cases = {
        {{}, 1000, {"1000", "1001", "1002"}},
        {{"1000", "1002", "1005"}, 1000, {"1001", "1003", "1004", "1006"}},
        {{"999", "1001"}, 1000, {"1000", "1002"}},
        {{"0", "2"}, 0, {"1", "3", "4"}},
        {{"01000", "1001"}, 1000, {"1000", "1002"}},
    };
    // With 1000, 1002 and 1005 taken, the one FreeKeys object gives 1001, then skips 1002 for 1003
    // and 1004, then skips 1005 for 1006.
    for (const Case& c : cases) {
        Dictionary table;
        for (const std::string& key : c.taken) table.Set(Variant(key), Variant(std::make_shared<Dictionary>()));
        Globals::FreeKeys keys(table, c.first);
        for (const std::string& expected : c.handedOut) {
            // Worked out before Next and before the new record is stored, so both answers describe
            // the same state of the table.
            const std::string smallest = Globals::SmallestFreeKey(table, c.first);
            const std::string key = keys.Next();
            EXPECT_EQ(key, expected);
            EXPECT_EQ(key, smallest);
            // Storing the record marks the key as taken, so the fresh search in the next round
            // moves on just as the FreeKeys object must.
            table.Set(Variant(key), Variant(std::make_shared<Dictionary>()));
        }
    }
}

// The rule as a test of every integer in turn, from `first` upward.
std::string SmallestFreeKeyByProbing(const Dictionary& table, std::int64_t first) {
    while (table.HasKey(Variant(std::to_string(first)))) ++first;
    // The loop ends at the first integer whose text is not a key, so 1000 and 1001 taken gives
    // 1002. Since it looks up texts, "01000" does not block 1000.
    return std::to_string(first);
}

TEST(GlobalsKeys, SmallestFreeKeyFollowsTheRuleForEveryKindOfKey) {
    struct Case {
        std::vector<Variant> taken;
        std::int64_t first;
    };
    // The hole at 1500 gives different answers by starting point: 1500 when searching from 1000 or
    // from 1500, but 2000 from 1501, where the hole lies behind.
    std::vector<Variant> run;  // 1000 .. 1999 without 1500
    for (int key = 1000; key < 2000; ++key)
        if (key != 1500) run.emplace_back(std::to_string(key));
    std::vector<Variant> full;  // 1000 .. 1009, then text keys that are no integers
    for (int key = 1000; key < 1010; ++key) full.emplace_back(std::to_string(key));
    // "1010 " and "+1010" look like the next number but differ from "1010" as texts, so 1010 is
    // still free and is the expected answer.
    for (const char* other : {"a", "B", "1010 ", "+1010", "01011", "1e3"}) full.emplace_back(other);
    const std::vector<Case> cases = {
        {{}, 1000},
        {{}, 0},
        {run, 1000},
        {run, 1500},
        {run, 1501},
        {full, 1000},
        {{Variant(std::int64_t{1000}), Variant(1001.0), Variant(true), "1001"}, 1000},  // only texts match
        {{"-1", "0", "-0", "1"}, 0},
        {{"-2", "-1", "-0"}, -2},
        {{"9223372036854775807", "1000"}, 1000},
        {{"99999999999999999999", "1000"}, 1000},  // past the 64-bit range
        {{"\xef\xbc\x91\xef\xbc\x90\xef\xbc\x90\xef\xbc\x90", "\xd9\xa1\xd9\xa0\xd9\xa0\xd9\xa0"}, 1000},  // other digits
        {{"1000", "1001", "1002"}, 1001},
        {{"2", "1", "0"}, 0},
    };
    for (const Case& c : cases) {
        Dictionary table;
        for (const Variant& key : c.taken) table.Set(key, Variant(std::make_shared<Dictionary>()));
        // The probe supplies the expected key, so a new case needs only its taken keys and a
        // start. For "-2", "-1" and "-0" from -2 it gives "0", because "-0" is another text.
        const std::string expected = SmallestFreeKeyByProbing(table, c.first);
        EXPECT_EQ(Globals::SmallestFreeKey(table, c.first), expected) << "from " << c.first;
        EXPECT_EQ(Globals::FreeKeys(table, c.first).Next(), expected) << "from " << c.first;
    }
    // After removals the smallest key is found again.
    Dictionary table;
    for (const Variant& key : run) table.Set(key, Variant(std::make_shared<Dictionary>()));
    // Until now the lowest gap was 1500. The removal opens one below it, so the answer has to move
    // down as well as up.
    table.Remove(Variant("1200"));
    EXPECT_EQ(Globals::NewSessionKey(table), "1200");
}

// The session table's free keys are kept as it changes: each new key follows
// the rule (the smallest free one) through additions, removals, keys that
// are no integers, a table emptied and a table replaced, and asking for one
// costs the changes since the last, not a pass over the keys.
TEST(GlobalsKeys, TheSessionTablesFreeKeysFollowItsChanges) {
    // A fixed seed gives the same sequence of changes on each run, so a failing step can be
    // repeated.
    std::mt19937 rng(64);
    auto table = std::make_shared<Dictionary>();
    // Leaving out multiples of 7 scatters gaps through the table, about 17,000 keys remaining. The
    // first free key is 1001, which is 7 times 143.
    for (int key = 1000; key < 21'000; ++key) {
        if (key % 7 != 0) table->Set(Variant(std::to_string(key)), Variant(std::make_shared<Dictionary>()));
    }
    table->Set(Variant("web"), Variant(std::make_shared<Dictionary>()));
    SessionTable installed(table);
    // Asked once before the step count is taken, so any first pass over the table stays out of the
    // measured cost.
    EXPECT_EQ(Globals::NewSessionKey(*Globals::sessions), SmallestFreeKeyByProbing(*table, 1000));
    const std::uint64_t before = fw::Steps::Total();
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        const std::string key = Globals::NewSessionKey(*Globals::sessions);
        ASSERT_EQ(key, SmallestFreeKeyByProbing(*table, 1000));
        table->Set(Variant(key), Variant(std::make_shared<Dictionary>()));
        // Draws from 1000 to 21999, which reaches stored keys, gaps and numbers past the filled
        // range, so the change may also find nothing to remove or replace an existing entry.
        const std::string other = std::to_string(1000 + rng() % 21'000);
        if (rng() % 2 == 0) {
            table->RemoveIfPresent(Variant(other));
        } else {
            table->Set(Variant(other), Variant(std::make_shared<Dictionary>()));
        }
        // A second starting point is asked for in every round, so the answers for 1000 and for
        // 5000 must both stay right while the table changes.
        ASSERT_EQ(Globals::SmallestFreeKey(*Globals::sessions, 5'000), SmallestFreeKeyByProbing(*table, 5'000));
    }
    // The limit allows about 66 steps for each of the 300 rounds, with the probe's own lookups
    // inside the measured span. Going through some 17,000 keys each round would come to about five
    // million.
    EXPECT_LT(fw::Steps::Total() - before, 20'000u) << "a pass over the keys for each new key";
    // Emptying the table must free every key at once, so numbering starts over at 1000.
    table->RemoveAll();
    EXPECT_EQ(Globals::NewSessionKey(*Globals::sessions), "1000");
    table->Set(Variant("1000"), Variant(std::make_shared<Dictionary>()));
    EXPECT_EQ(Globals::NewSessionKey(*Globals::sessions), "1001");
    auto other = std::make_shared<Dictionary>();
    other->Set(Variant("1000"), Variant(std::make_shared<Dictionary>()));
    other->Set(Variant("1001"), Variant(std::make_shared<Dictionary>()));
    SessionTable replaced(other);
    // The replaced table holds only 1000 and would give 1001. The answer 1002 therefore shows that
    // the free keys now belong to the new table.
    EXPECT_EQ(Globals::NewSessionKey(*Globals::sessions), "1002");
}

// --- Clone and Cloneto -------------------------------------------------------------

TEST(GlobalsClone, CopiesNestedDictionariesAndSharesEverythingElse) {
    const DictionaryRef memberships = Rec({{"0", "1"}});
    const DictionaryRef source = Rec({{"SessionLabel", "db"}, {"Port", 22}, {"Groups", Variant(memberships)}});
    const DictionaryRef copy = Globals::Clone(source);
    ASSERT_TRUE(copy);
    // The references are compared, not the contents: the copy has to be another object, though its
    // keys come in the same order.
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->Keys(), source->Keys());
    const auto copiedGroups = copy->Value("Groups").AsObject<Dictionary>();
    ASSERT_TRUE(copiedGroups);
    EXPECT_NE(copiedGroups, memberships);
    // Adding a group to the copy must leave the source with its single membership; a shared Groups
    // table would show two.
    copiedGroups->Set("1", "1");
    EXPECT_EQ(memberships->Count(), 1);
    // The port must still be the integer 22 in the copy, not a text that merely reads the same.
    EXPECT_TRUE(Variant::StrictEquals(copy->Value("Port"), Variant(22)));
}

TEST(GlobalsClone, GivesAnEmptyGroupsTableItsOwnCopy) {
    // An empty nested table must not be shared either, or the first group added to the copy would
    // turn up in the source too.
    const DictionaryRef source = Rec({{"Groups", Variant(std::make_shared<Dictionary>())}});
    const DictionaryRef copy = Globals::Clone(source);
    const auto copied = copy->Value("Groups").AsObject<Dictionary>();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->Count(), 0);
    EXPECT_NE(copied, source->Value("Groups").AsObject<Dictionary>());
}

TEST(GlobalsClone, OfNothingIsAnEmptyTable) {
    // A null source gives a new empty dictionary, not null, so the result can be used without a
    // check.
    const DictionaryRef copy = Globals::Clone(nullptr);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Count(), 0);
}

TEST(GlobalsCloneto, ReplacesTheTargetsContentInPlace) {
    const DictionaryRef target = Rec({{"Forwarding", "L\ta\t1\tb\t2"}, {"SessionLabel", "old"}});
    // A second reference to the same dictionary, as another holder of the record would have.
    // Cloneto has to change the object itself for such a holder to see the new content.
    const DictionaryRef heldElsewhere = target;
    const DictionaryRef source = Rec({{"SessionLabel", "new"}, {"Groups", Variant(Rec({{"3", "1"}}))}});
    Globals::Cloneto(source, target);
    EXPECT_EQ(heldElsewhere, target);
    // The old content is dropped, not merged: Forwarding is gone and the keys stand in the
    // source's order.
    EXPECT_EQ(target->Keys(), (std::vector<Variant>{"SessionLabel", "Groups"}));
    EXPECT_FALSE(target->HasKey("Forwarding"));
    EXPECT_NE(target->Value("Groups").AsObject<Dictionary>(), source->Value("Groups").AsObject<Dictionary>());
}

TEST(GlobalsCloneto, IntoItselfKeepsTheContent) {
    const DictionaryRef record = Rec({{"SessionLabel", "same"}});
    // With one dictionary as both source and target, emptying the target before reading the source
    // would lose the record.
    Globals::Cloneto(record, record);
    EXPECT_EQ(Globals::ReadText(record, "SessionLabel"), "same");
}

TEST(GlobalsCloneto, WithoutATargetIsReported) {
    testing_support::RecordingErrorSink sink;
    Globals::Cloneto(Rec({{"a", "b"}}), nullptr);
    // An assertion that ends the test, so that reports[0] is not read when nothing was reported.
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].location, "Globals.Cloneto");
}

// --- GetSessionsForGroup -------------------------------------------------------------

TEST(GlobalsGetSessionsForGroup, AllSessionsOfAnEmptyTableLeavesTheResultAlone) {
    SessionTable table(std::make_shared<Dictionary>());
    Dictionary result;
    // An entry already in the result must survive: the method adds to what the caller passes in
    // and doesn't clear it first.
    result.Set("1005", Variant(Rec({})));
    Globals::GetSessionsForGroup("All Sessions", result);
    EXPECT_EQ(result.Keys(), (std::vector<Variant>{"1005"}));
}

TEST(GlobalsGetSessionsForGroup, FindsMembersByGroupKeyAndHandsOutTheTablesRecords) {
    const DictionaryRef member =
        Rec({{"SessionLabel", "a"}, {"Groups", Variant(Rec({{"2", "anything"}, {"7", "1"}}))}});
    const DictionaryRef otherGroup = Rec({{"SessionLabel", "b"}, {"Groups", Variant(Rec({{"3", "1"}}))}});
    const DictionaryRef noGroups = Rec({{"SessionLabel", "c"}});
    // Groups is a plain text here, not a table of memberships, so this session is no member of
    // group 7 although the text reads "7".
    const DictionaryRef textGroups = Rec({{"SessionLabel", "d"}, {"Groups", "7"}});
    SessionTable table(Rec({{"1000", Variant(member)},
                            {"1001", Variant(otherGroup)},
                            {"1002", Variant(noGroups)},
                            {"1003", Variant(textGroups)}}));

    Dictionary result;
    // The member found under the same key overwrites this value but keeps its place in the order,
    // so 1000 still comes before 999 afterwards.
    result.Set("1000", "to be replaced");
    result.Set("999", "kept");
    Globals::GetSessionsForGroup("7", result);
    EXPECT_EQ(result.Keys(), (std::vector<Variant>{"1000", "999"}));
    EXPECT_EQ(result.Value("1000").AsObject<Dictionary>(), member);

    // The result holds the table's own records, not copies, so a change made through it reaches
    // the session itself.
    result.Value("1000").AsObject<Dictionary>()->Set("SessionLabel", "renamed through the result");
    EXPECT_EQ(Globals::ReadText(member, "SessionLabel"), "renamed through the result");

    Dictionary all;
    Globals::GetSessionsForGroup(Globals::kAllSessions, all);
    // Asking for all sessions ignores memberships, so the records with no Groups table are counted
    // too.
    EXPECT_EQ(all.Count(), 4);
}

// A loaded record is a lazy deep copy of its stored form: reading its
// memberships hands out no copy of them (no nested dictionary of its own).
TEST(GlobalsReadMemberships, ReadALoadedRecordsGroupsWithoutCopyingThem) {
    const DictionaryRef stored = Rec({{"SessionLabel", "a"}, {"Groups", Variant(Rec({{"7", "1"}}))}});
    const std::vector<std::pair<const char*, std::function<void(const DictionaryRef& record)>>> readers = {
        {"ReadMemberships",
         [](const DictionaryRef& record) {
             // The result is a plain pointer that owns nothing, so the record has to be kept alive
             // while it is used.
             const Dictionary* memberships = Globals::ReadMemberships(record.get());
             ASSERT_NE(memberships, nullptr);
             EXPECT_TRUE(memberships->HasKey("7"));
         }},
        {"GetSessionsForGroup",
         [](const DictionaryRef& record) {
             Dictionary result;
             Globals::GetSessionsForGroup("7", result);
             ASSERT_EQ(result.Count(), 1);
             EXPECT_EQ(result.Value("1000").AsObject<Dictionary>(), record);
         }},
    };
    for (const auto& [name, read] : readers) {
        SCOPED_TRACE(name);
        // Each reader gets a fresh lazy copy; a nested dictionary made by one reader would
        // otherwise be blamed on the next.
        const DictionaryRef record = stored->LazyDeepCopy();
        SessionTable table(Rec({{"1000", Variant(record)}}));
        read(record);
        std::vector<const Dictionary*> nested;
        // Collects the dictionaries the record has made for itself. The list stays empty only if
        // the reader looked at Groups without causing a copy.
        record->NestedDictionaries(nested);
        EXPECT_TRUE(nested.empty());
    }
    // Null stands for "no memberships", whether Groups is a text, is missing, or there is no
    // record at all.
    EXPECT_EQ(Globals::ReadMemberships(Rec({{"Groups", "7"}}).get()), nullptr);
    EXPECT_EQ(Globals::ReadMemberships(Rec({}).get()), nullptr);
    EXPECT_EQ(Globals::ReadMemberships(nullptr), nullptr);
}

TEST(GlobalsGetSessionsForGroup, ASessionThatIsNotARecordIsReported) {
    testing_support::RecordingErrorSink sink;
    SessionTable table(Rec({{"1000", Variant(Rec({{"Groups", Variant(Rec({{"1", "1"}}))}}))},
                            {"1001", "not a record"},
                            {"1002", Variant(Rec({{"Groups", Variant(Rec({{"1", "1"}}))}}))}}));
    Dictionary result;
    Globals::GetSessionsForGroup("1", result);
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].location, "Globals.GetSessionsForGroup");
    // Gathering stops at the bad entry. Session 1000 was added before it and stays in the result,
    // while 1002 is also a member of group 1 but comes later and is not reached.
    EXPECT_EQ(result.Keys(), (std::vector<Variant>{"1000"}));
}

}  // namespace
