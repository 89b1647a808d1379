#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/TableChanges.h"
#include "platform/core/Text.h"

namespace {

using fw::Dictionary;
using fw::DictionaryRef;
using fw::TableChanges;
using fw::Variant;

DictionaryRef Record(const std::string& label, const std::string& group) {
    auto record = std::make_shared<Dictionary>();
    record->Set("Label", label);
    auto groups = std::make_shared<Dictionary>();
    groups->Set(group, true);
    record->Set("Groups", Variant(groups));
    return record;
}

DictionaryRef RecordAt(const DictionaryRef& table, const std::string& key) {
    return table->Lookup(key).AsObject<Dictionary>();
}

DictionaryRef GroupsOf(const DictionaryRef& record) { return record->Lookup("Groups").AsObject<Dictionary>(); }

// A table's content as plain values: each key's record, nested dictionaries written out.
std::string Written(const Variant& value) {
    const auto dictionary = value.AsObject<Dictionary>();
    if (!dictionary) return value.ToString();
    std::string out = "{";
    for (const auto& entry : *dictionary) out += entry.key.ToString() + "=" + Written(entry.value) + ";";
    return out + "}";
}

std::map<std::string, std::string> Snapshot(const Dictionary& table) {
    std::map<std::string, std::string> out;
    for (const auto& entry : table) out[fw::Fold(entry.key.ToString())] = Written(entry.value);
    return out;
}

std::vector<std::string> KeyOrder(const Dictionary& table) {
    std::vector<std::string> out;
    for (const auto& key : table.Keys()) out.push_back(key.ToString());
    return out;
}

// One change made to the table, and the keys it changes.
struct Step {
    std::string name;
    std::function<void(const DictionaryRef& table)> make;
};

// Each step's change is reported once, by its key, and replaying the
// reported stores and removals on the keys of before gives the keys after, in order.
TEST(TableChanges, EachChangeIsToldOnceByTheKeyOfItsRecord) {
    auto table = std::make_shared<Dictionary>();
    for (int i = 0; i < 12; ++i) table->Set(std::to_string(i), Variant(Record("s" + std::to_string(i), "g1")));
    // A record loaded from a file: a lazy deep copy of a stored one.
    table->Set("lazy", Variant(Record("stored", "g2")->LazyDeepCopy()));
    DictionaryRef held = RecordAt(table, "3");  // as an editor holds one
    DictionaryRef shared = std::make_shared<Dictionary>();
    shared->Set("port", "22");
    RecordAt(table, "4")->Set("Forward", Variant(shared));
    RecordAt(table, "5")->Set("Forward", Variant(shared));
    DictionaryRef removed;
    const std::vector<Step> steps{
        {"a new record", [](const DictionaryRef& t) { t->Set("new", Variant(Record("n", "g1"))); }},
        {"a record replaced", [](const DictionaryRef& t) { t->Set("1", Variant(Record("one", "g1"))); }},
        {"a key removed", [&](const DictionaryRef& t) {
             removed = RecordAt(t, "2");
             t->Remove("2");
         }},
        {"the removed record changed", [&](const DictionaryRef&) { removed->Set("Label", "gone"); }},
        {"the key added again", [](const DictionaryRef& t) { t->Set("2", Variant(Record("two", "g1"))); }},
        {"a field changed through a held record", [&](const DictionaryRef&) { held->Set("Label", "edited"); }},
        {"a nested record changed in place", [](const DictionaryRef& t) { GroupsOf(RecordAt(t, "6"))->Set("g9", true); }},
        {"a nested dictionary shared by two records", [&](const DictionaryRef&) { shared->Set("port", "2222"); }},
        {"a lazy copy's nested copy changed", [](const DictionaryRef& t) { GroupsOf(RecordAt(t, "lazy"))->Set("g3", true); }},
        {"a nested dictionary stored, then changed", [](const DictionaryRef& t) {
             auto inner = std::make_shared<Dictionary>();
             RecordAt(t, "7")->Set("Extra", Variant(inner));
         }},
        {"the stored nested dictionary changed", [](const DictionaryRef& t) {
             RecordAt(t, "7")->Lookup("Extra").AsObject<Dictionary>()->Set("x", "1");
         }},
        {"a nested dictionary removed from its record", [](const DictionaryRef& t) { RecordAt(t, "8")->Remove("Groups"); }},
        {"a record moved to another key", [](const DictionaryRef& t) {
             const DictionaryRef record = RecordAt(t, "9");
             t->Remove("9");
             t->Set("moved", Variant(record));
         }},
        {"the moved record changed", [](const DictionaryRef& t) { RecordAt(t, "moved")->Set("Label", "m"); }},
        {"two records exchanged", [](const DictionaryRef& t) {
             const DictionaryRef a = RecordAt(t, "10");
             const DictionaryRef b = RecordAt(t, "11");
             t->Set("10", Variant(b));
             t->Set("11", Variant(a));
         }},
        {"a key stored in another case", [](const DictionaryRef& t) { t->Set("NEW", Variant(Record("N", "g1"))); }},
        {"a text value", [](const DictionaryRef& t) { t->Set("text", "plain"); }},
        {"a record changed, then put back as it was", [](const DictionaryRef& t) {
             RecordAt(t, "0")->Set("Label", "zero");
             t->Remove("0");
             t->Set("0", Variant(Record("zero", "g1")));
         }},
    };
    TableChanges changes;
    changes.Reset(table);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const auto before = Snapshot(*table);
        std::vector<std::string> order = KeyOrder(*table);
        step.make(table);
        const auto after = Snapshot(*table);
        std::set<std::string> changed;
        for (const auto& [key, value] : before) {
            const auto now = after.find(key);
            if (now == after.end() || now->second != value) changed.insert(key);
        }
        for (const auto& [key, value] : after) {
            if (before.count(key) == 0) changed.insert(key);
        }
        const std::optional<TableChanges::Changes> told = changes.Take(table);
        ASSERT_TRUE(told.has_value());
        std::multiset<std::string> keys;
        for (const Variant& key : told->keys) keys.insert(fw::Fold(key.ToString()));
        std::set<std::string> once(keys.begin(), keys.end());
        EXPECT_EQ(keys.size(), once.size());
        // Every change told, and nothing else (a change made to a record no
        // longer in the table included).
        for (const std::string& key : changed) EXPECT_EQ(keys.count(key), 1u) << key;
        EXPECT_EQ(once, changed);
        // Replaying the stores and removals on the order of before gives the order now.
        Dictionary replay;
        for (const std::string& key : order) replay.Set(key, true);
        for (const TableChanges::Change& change : told->changes) {
            if (change.kind == TableChanges::Kind::Stored) replay.Set(change.key, true);
            if (change.kind == TableChanges::Kind::Removed) replay.RemoveIfPresent(change.key);
        }
        EXPECT_EQ(KeyOrder(replay), KeyOrder(*table));
    }
    // Nothing since: nothing told.
    const auto none = changes.Take(table);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->changes.empty());
}

TEST(TableChanges, TellsTheRecordsGoneFromTheTable) {
    auto table = std::make_shared<Dictionary>();
    table->Set("a", Variant(Record("a", "g")));
    table->Set("b", Variant(Record("b", "g")));
    table->Set("c", Variant(Record("c", "g")));
    const DictionaryRef a = RecordAt(table, "a");
    const DictionaryRef b = RecordAt(table, "b");
    TableChanges changes;
    changes.Reset(table);
    table->Remove("a");
    table->Remove("b");
    table->Set("b2", Variant(b));  // moved, not gone
    const auto told = changes.Take(table);
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->gone, (std::vector<const Dictionary*>{a.get()}));
}

// What the reader cannot follow by key: it says so, and after Reset follows again.
TEST(TableChanges, SaysWhenItCannotTellAndFollowsAgainAfterReset) {
    const std::vector<Step> cases{
        {"a record under two keys", [](const DictionaryRef& t) { t->Set("twice", t->Lookup("a")); }},
        {"the table emptied", [](const DictionaryRef& t) { t->RemoveAll(); }},
        {"the table assigned as a whole", [](const DictionaryRef& t) { *t = Dictionary(); }},
    };
    for (const Step& step : cases) {
        SCOPED_TRACE(step.name);
        auto table = std::make_shared<Dictionary>();
        table->Set("a", Variant(Record("a", "g")));
        TableChanges changes;
        changes.Reset(table);
        step.make(table);
        EXPECT_FALSE(changes.Take(table).has_value());
        EXPECT_FALSE(changes.Take(table).has_value());  // until Reset
        table->Set("later", Variant(Record("l", "g")));
        changes.Reset(table);
        if (step.name == "a record under two keys") {
            EXPECT_FALSE(changes.Take(table).has_value());  // still under two keys
            table->Remove("twice");
            changes.Reset(table);
        }
        table->Set("after", Variant(Record("x", "g")));
        const auto told = changes.Take(table);
        ASSERT_TRUE(told.has_value());
        ASSERT_EQ(told->keys.size(), 1u);
        EXPECT_EQ(told->keys[0].ToString(), "after");
    }
    // Another table than the one of Reset.
    auto table = std::make_shared<Dictionary>();
    TableChanges changes;
    changes.Reset(table);
    EXPECT_FALSE(changes.Take(std::make_shared<Dictionary>()).has_value());
}

TEST(TableChanges, AJournalThatLostEntriesIsToldAndNothingIsKeptWithoutAReader) {
    auto table = std::make_shared<Dictionary>();
    TableChanges changes;
    changes.Reset(table);
    auto record = Record("r", "g");
    table->Set("r", Variant(record));
    for (std::size_t i = 0; i <= fw::DictionaryJournal::kMostEntries; ++i) record->Set("n", static_cast<std::int64_t>(i));
    EXPECT_FALSE(changes.Take(table).has_value());
    changes.Reset(table);
    record->Set("n", "last");
    const auto told = changes.Take(table);
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->keys.size(), 1u);
}

// The records that may hold other values than at the last look are told:
// those changed inside (also while taken out and put back) and those that
// came in; not those only moved, read, or taken out and put back unchanged.
TEST(TableChanges, TellsTheRecordsThatMayHoldOtherValues) {
    auto table = std::make_shared<Dictionary>();
    for (const char* key : {"a", "b", "c", "d", "e", "f"}) table->Set(key, Variant(Record(key, "g")));
    const DictionaryRef a = RecordAt(table, "a");
    const DictionaryRef b = RecordAt(table, "b");
    const DictionaryRef c = RecordAt(table, "c");
    const DictionaryRef d = RecordAt(table, "d");
    const DictionaryRef e = RecordAt(table, "e");
    TableChanges changes;
    changes.Reset(table);
    GroupsOf(a)->Set("h", true);  // changed inside, at depth
    table->Remove("b");           // moved, unchanged
    table->Set("b2", Variant(b));
    table->Remove("c");  // taken out, changed, put back
    c->Set("Label", "changed while out");
    table->Set("c", Variant(c));
    table->Remove("d");  // taken out and put back unchanged
    table->Set("d", Variant(d));
    RecordAt(table, "f")->Lookup("Label");  // read only
    const DictionaryRef added = Record("new", "g");
    table->Set("new", Variant(added));
    table->Remove("e");  // gone
    const auto told = changes.Take(table);
    ASSERT_TRUE(told.has_value());
    const std::set<const Dictionary*> changed(told->changed.begin(), told->changed.end());
    EXPECT_EQ(changed, (std::set<const Dictionary*>{a.get(), c.get(), added.get()}));
    EXPECT_EQ(told->changed.size(), changed.size()) << "each once";
    EXPECT_EQ(told->gone, (std::vector<const Dictionary*>{e.get()}));
}

// Readers of one table each get every change, whenever each looks; a reader
// that follows only the keys gets the keys stored and removed; changes of
// another table reach none of them.
TEST(TableChanges, ReadersOfOneTableEachGetEveryChange) {
    auto table = std::make_shared<Dictionary>();
    table->Set("a", Variant(Record("a", "g")));
    auto other = std::make_shared<Dictionary>();
    other->Set("x", Variant(Record("x", "g")));
    TableChanges first;
    TableChanges second;
    TableChanges keys(TableChanges::Follow::Keys);
    TableChanges ofOther;
    first.Reset(table);
    second.Reset(table);
    keys.Reset(table);
    ofOther.Reset(other);
    RecordAt(table, "a")->Set("Label", "1");
    table->Set("b", Variant(Record("b", "g")));
    const auto toldFirst = first.Take(table);  // reads the journal for all of them
    RecordAt(other, "x")->Set("Label", "elsewhere");
    table->Remove("a");
    const auto toldSecond = second.Take(table);
    const auto toldKeys = keys.Take(table);
    const auto thenFirst = first.Take(table);
    ASSERT_TRUE(toldFirst && toldSecond && toldKeys && thenFirst);
    const auto kinds = [](const TableChanges::Changes& told) {
        std::vector<std::string> out;
        for (const TableChanges::Change& change : told.changes) {
            out.push_back(change.key.ToString() + (change.kind == TableChanges::Kind::Stored    ? "+"
                                                   : change.kind == TableChanges::Kind::Removed ? "-"
                                                                                                : "~"));
        }
        return out;
    };
    EXPECT_EQ(kinds(*toldFirst), (std::vector<std::string>{"a~", "b+"}));
    EXPECT_EQ(kinds(*thenFirst), (std::vector<std::string>{"a-"}));
    EXPECT_EQ(kinds(*toldSecond), (std::vector<std::string>{"a~", "b+", "a-"}));
    EXPECT_EQ(kinds(*toldKeys), (std::vector<std::string>{"b+", "a-"}));
    EXPECT_TRUE(toldKeys->keys.empty());
    const auto toldOther = ofOther.Take(other);
    ASSERT_TRUE(toldOther);
    EXPECT_EQ(kinds(*toldOther), (std::vector<std::string>{"x~"}));
}

// Changes many against the table (more than a quarter of its entries, and
// more than kFewChanges) are not read one by one: every reader is told it
// cannot tell, reads the table whole and, once Reset, follows it again;
// fewer changes, however many against a small table, are told one by one,
// and so are records added under new keys up to as many as the table held
// (an import into a large table), each key and record once, also when other
// changes follow them.
TEST(TableChanges, ChangesManyAgainstTheTableAreToldAsCannotTell) {
    struct Case {
        const char* name;
        int present;   // records in the table at Reset
        int added;     // records added after it
        int relabels;  // changes of the first record after it
        bool told;
    };
    const Case cases[] = {
        {"a few added to a large table", 8000, 1500, 0, true},
        {"as many added as the table held", 2000, 2000, 0, true},
        {"more added than the table held, from few", 100, 1025, 0, false},
        {"more added than the table held", 2000, 2100, 0, false},
        {"many added, then changes of one record", 3000, 1500, 3, true},
        {"many changes of one record in a small table", 10, 0, 1000, true},
        {"more changes of one record than kFewChanges", 10, 0, 1100, false},
    };
    EXPECT_FALSE(TableChanges::ManyChanges(TableChanges::kFewChanges, 0));
    EXPECT_TRUE(TableChanges::ManyChanges(TableChanges::kFewChanges + 1, 4 * TableChanges::kFewChanges));
    EXPECT_FALSE(TableChanges::ManyChanges(TableChanges::kFewChanges + 1, 4 * TableChanges::kFewChanges + 4));
    EXPECT_FALSE(TableChanges::ManyAdditions(TableChanges::kFewChanges, 0));
    EXPECT_TRUE(TableChanges::ManyAdditions(TableChanges::kFewChanges + 1, 2 * TableChanges::kFewChanges));
    EXPECT_FALSE(TableChanges::ManyAdditions(TableChanges::kFewChanges + 1, 2 * TableChanges::kFewChanges + 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = std::make_shared<Dictionary>();
        for (int i = 0; i < c.present; ++i) table->Set("p" + std::to_string(i), Variant(Record("p", "g")));
        TableChanges first;
        TableChanges second;
        TableChanges keys(TableChanges::Follow::Keys);
        first.Reset(table);
        second.Reset(table);
        keys.Reset(table);
        for (int i = 0; i < c.added; ++i) table->Set("a" + std::to_string(i), Variant(Record("a", "g")));
        for (int i = 0; i < c.relabels; ++i) RecordAt(table, "p0")->Set("Label", static_cast<std::int64_t>(i));
        const auto told = first.Take(table);
        EXPECT_EQ(told.has_value(), c.told);
        EXPECT_EQ(second.Take(table).has_value(), c.told);
        EXPECT_EQ(keys.Take(table).has_value(), c.told);
        if (told) {
            const auto named = static_cast<std::size_t>(c.added + (c.relabels > 0 ? 1 : 0));
            EXPECT_EQ(told->keys.size(), named);
            EXPECT_EQ(told->changed.size(), named);
            std::set<std::string> distinct;
            for (const Variant& key : told->keys) distinct.insert(key.ToString());
            EXPECT_EQ(distinct.size(), named);
        }
        // Followed again after Reset, one by one.
        first.Reset(table);
        second.Reset(table);
        table->Set("after", Variant(Record("x", "g")));
        RecordAt(table, "after")->Set("Label", "y");
        for (TableChanges* reader : {&first, &second}) {
            const auto then = reader->Take(table);
            ASSERT_TRUE(then.has_value());
            ASSERT_EQ(then->keys.size(), 1u);
            EXPECT_EQ(then->keys[0].ToString(), "after");
            EXPECT_EQ(then->changed.size(), 1u);
        }
    }
    // Reading a table hands out nested copies of its loaded records, which
    // are no changes: a table read whole is still followed one by one.
    const DictionaryRef source = Record("s", "g");
    auto table = std::make_shared<Dictionary>();
    for (int i = 0; i < 2000; ++i) table->Set("r" + std::to_string(i), Variant(source->LazyDeepCopy()));
    TableChanges reader;
    reader.Reset(table);
    for (int i = 0; i < 2000; ++i) ASSERT_NE(GroupsOf(RecordAt(table, "r" + std::to_string(i))), nullptr);
    table->Set("new", Variant(Record("n", "g")));
    const auto told = reader.Take(table);
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->keys.size(), 1u);
}

// A table owns its journal: it ends with the table, and a reader of a table
// that has ended reads nothing more.
// Records added under keys new to the table are told as additions with the
// record stored under each key, so that a reader takes them without looking
// them up; any other change among them (a record changed inside, a key
// removed or stored again, an existing record under a new key) makes them
// changes as any, told without the records.
TEST(TableChanges, AdditionsAloneAreToldWithTheirRecords) {
    struct Case {
        const char* name;
        std::function<void(Dictionary&)> after;  // what follows the additions
        bool onlyAdditions;
    };
    const Case cases[] = {
        {"additions alone", [](Dictionary&) {}, true},
        {"then an added record changed inside", [](Dictionary& t) { t.Value("a1").AsObject<Dictionary>()->Set("Label", "q"); }, false},
        {"then a record changed inside", [](Dictionary& t) { t.Value("p0").AsObject<Dictionary>()->Set("Label", "q"); }, false},
        {"then a key removed", [](Dictionary& t) { t.Remove("p1"); }, false},
        {"then an added key stored again", [](Dictionary& t) { t.Set("a2", Variant(Record("again", "g"))); }, false},
        {"then a present record moved to a new key", [](Dictionary& t) {
             t.Set("b", t.Value("p2"));
             t.Remove("p2");
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = std::make_shared<Dictionary>();
        for (int i = 0; i < 4; ++i) table->Set("p" + std::to_string(i), Variant(Record("p", "g")));
        TableChanges records;
        TableChanges keys(TableChanges::Follow::Keys);
        records.Reset(table);
        keys.Reset(table);
        std::vector<DictionaryRef> added;
        for (int i = 0; i < 5; ++i) {
            added.push_back(Record("a" + std::to_string(i), "g"));
            table->Set("a" + std::to_string(i), Variant(added.back()));
        }
        c.after(*table);
        const auto told = records.Take(table);
        ASSERT_TRUE(told);
        EXPECT_EQ(told->onlyAdditions, c.onlyAdditions);
        if (c.onlyAdditions) {
            ASSERT_EQ(told->added.size(), added.size());
            ASSERT_EQ(told->keys.size(), added.size());
            for (std::size_t i = 0; i < added.size(); ++i) {
                EXPECT_EQ(told->keys[i].ToString(), "a" + std::to_string(i));
                EXPECT_EQ(told->added[i], added[i]);
            }
        } else {
            EXPECT_TRUE(told->added.empty());
        }
        // A reader of keys alone is told its changes as ever, never as additions.
        const auto toldKeys = keys.Take(table);
        ASSERT_TRUE(toldKeys);
        EXPECT_FALSE(toldKeys->onlyAdditions);
        EXPECT_TRUE(toldKeys->added.empty());
    }
}

TEST(DictionaryJournal, EndsWithItsTable) {
    auto table = std::make_shared<Dictionary>();
    auto record = Record("r", "g");
    table->Set("r", Variant(record));
    auto reader = std::make_unique<fw::DictionaryJournal::Reader>(*table);
    EXPECT_EQ(&table->Watch().Table(), table.get());
    table.reset();
    record->Set("Label", "after the table");  // reported nowhere
    std::vector<fw::DictionaryJournal::Entry> entries;
    EXPECT_TRUE(reader->Read(entries));
    EXPECT_TRUE(entries.empty());
    reader.reset();
    // The record, stored into another table, reports to that one's journal.
    auto next = std::make_shared<Dictionary>();
    fw::DictionaryJournal::Reader nextReader(*next);
    next->Set("r", Variant(record));
    record->Set("Label", "in the next table");
    ASSERT_TRUE(nextReader.Read(entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].dictionary, record.get());
}

// The table's own entries carry their values: the value a key stored took
// (and whether the key was new, and what it replaced), the value a key
// removed held, which the entry holds until it is read; the entries of the
// dictionaries nested in it carry none.
TEST(DictionaryJournal, TheTablesOwnEntriesCarryTheValuesStoredAndRemoved) {
    auto table = std::make_shared<Dictionary>();
    auto a = Record("a", "g");
    table->Set("r", Variant(a));
    fw::DictionaryJournal::Reader reader(*table);
    auto b = Record("b", "g");
    auto c = Record("c", "g");
    auto d = Record("d", "g");
    const std::weak_ptr<Dictionary> removed = b;
    table->Set("n", Variant(b));
    table->Set("R", Variant(c));  // the key "r" in another case: its value replaced
    table->Remove("n");
    EXPECT_TRUE(table->Add("m", Variant(d)));
    c->Set("Label", "x");
    b.reset();
    EXPECT_FALSE(removed.expired());  // held by the entries of its storing and its removal
    std::vector<fw::DictionaryJournal::Entry> entries;
    ASSERT_TRUE(reader.Read(entries));
    ASSERT_EQ(entries.size(), 5u);
    using Change = fw::DictionaryJournal::Change;
    struct Expected {
        const Dictionary* dictionary;
        const char* key;
        Change change;
        bool added;
        const fw::Object* value;
        const fw::Object* replaced;
    };
    const Expected expected[] = {
        {table.get(), "n", Change::Stored, true, removed.lock().get(), nullptr},
        {table.get(), "R", Change::Stored, false, c.get(), a.get()},
        {table.get(), "n", Change::Removed, false, removed.lock().get(), nullptr},
        {table.get(), "m", Change::Stored, true, d.get(), nullptr},
        {c.get(), "Label", Change::Stored, false, nullptr, nullptr},
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].dictionary, expected[i].dictionary);
        EXPECT_EQ(entries[i].key.ToString(), expected[i].key);
        EXPECT_EQ(entries[i].change, expected[i].change);
        EXPECT_EQ(entries[i].added, expected[i].added);
        EXPECT_EQ(entries[i].value.RawObject(), expected[i].value);
        EXPECT_EQ(entries[i].replaced.RawObject(), expected[i].replaced);
    }
    entries.clear();
    EXPECT_TRUE(removed.expired());  // read: the journal holds it no more
}

// A watched dictionary's copies are not watched; what is stored into a
// watched one is.
TEST(DictionaryJournal, WatchingReachesWhatIsNestedAndNotCopies) {
    auto table = std::make_shared<Dictionary>();
    auto record = Record("r", "g");
    table->Set("r", Variant(record));
    table->Watch();
    EXPECT_TRUE(record->Watched());
    EXPECT_TRUE(GroupsOf(record)->Watched());
    EXPECT_FALSE(record->Clone()->Watched());
    EXPECT_FALSE(fw::DeepCopy(*record)->Watched());
    auto later = std::make_shared<Dictionary>();
    record->Set("later", Variant(later));
    EXPECT_TRUE(later->Watched());
    const DictionaryRef lazy = Record("l", "g")->LazyDeepCopy();
    table->Set("l", Variant(lazy));
    EXPECT_TRUE(lazy->Watched());
    EXPECT_TRUE(GroupsOf(lazy)->Watched());  // the nested copy handed out
    fw::DictionaryJournal::Reader reader(*table);
    std::vector<fw::DictionaryJournal::Entry> entries;
    GroupsOf(record)->Set("h", true);
    record->Clone()->Set("x", 1);  // a copy: not reported
    ASSERT_TRUE(reader.Read(entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].dictionary, GroupsOf(record).get());
    EXPECT_EQ(entries[0].key.ToString(), "h");
}


// Every table watched has a journal of its own, however many are watched at
// once; a dictionary that outlives its table reports to that table's journal,
// ended, and never to a table watched after it.
TEST(DictionaryJournal, AsManyTablesAsAreMadeEachWithAJournalOfItsOwnThatNoOtherInherits) {
    constexpr int kTables = 300;
    std::vector<DictionaryRef> tables;
    std::vector<std::unique_ptr<TableChanges>> readers;
    for (int t = 0; t < kTables; ++t) {
        auto table = std::make_shared<Dictionary>();
        table->Set("r", Variant(Record("r" + std::to_string(t), "g")));
        readers.push_back(std::make_unique<TableChanges>());
        readers.back()->Reset(table);
        tables.push_back(table);
    }
    for (int t = 0; t < kTables; t += 7) GroupsOf(RecordAt(tables[t], "r"))->Set("changed", true);
    for (int t = 0; t < kTables; ++t) {
        SCOPED_TRACE(t);
        const auto told = readers[t]->Take(tables[t]);
        ASSERT_TRUE(told.has_value());
        EXPECT_EQ(told->keys.size(), t % 7 == 0 ? 1u : 0u);
    }

    // A table ended while its record lives on, then others watched after it.
    const DictionaryRef outlived = RecordAt(tables[3], "r");
    const DictionaryRef nested = GroupsOf(outlived);
    readers[3].reset();
    tables[3].reset();
    EXPECT_FALSE(outlived->Watched());
    EXPECT_FALSE(nested->Watched());
    std::vector<DictionaryRef> later;
    std::vector<std::unique_ptr<fw::DictionaryJournal::Reader>> laterReaders;
    for (int t = 0; t < 8; ++t) {
        later.push_back(std::make_shared<Dictionary>());
        later.back()->Set("r", Variant(Record("later", "g")));
        laterReaders.push_back(std::make_unique<fw::DictionaryJournal::Reader>(*later.back()));
    }
    outlived->Set("Label", "after its table");
    nested->Set("g", false);
    for (auto& reader : laterReaders) {
        EXPECT_EQ(reader->UnreadChanges(), 0u);
        std::vector<fw::DictionaryJournal::Entry> entries;
        EXPECT_TRUE(reader->Read(entries));
        EXPECT_TRUE(entries.empty());
    }
    for (int t = 0; t < kTables; ++t) {
        if (t == 3) continue;
        const auto told = readers[t]->Take(tables[t]);
        ASSERT_TRUE(told.has_value());
        EXPECT_TRUE(told->keys.empty()) << t;
    }
}

// A change at any depth a stored form reaches is told by its record's key,
// in a record made here and in a lazy copy of one.
TEST(TableChanges, AChangeNestedDeepInARecordIsTold) {
    constexpr int kDepth = 200;
    const auto deep = [] {
        auto record = std::make_shared<Dictionary>();
        DictionaryRef at = record;
        for (int level = 0; level < kDepth; ++level) {
            auto inner = std::make_shared<Dictionary>();
            at->Set("in", Variant(inner));
            at = inner;
        }
        at->Set("value", 1);
        return record;
    };
    const auto deepest = [](DictionaryRef at) {
        for (int level = 0; level < kDepth; ++level) at = at->Lookup("in").AsObject<Dictionary>();
        return at;
    };
    for (const bool lazy : {false, true}) {
        SCOPED_TRACE(lazy ? "a lazy copy" : "a record");
        auto table = std::make_shared<Dictionary>();
        table->Set("other", Variant(Record("o", "g")));
        table->Set("deep", Variant(lazy ? deep()->LazyDeepCopy() : deep()));
        TableChanges reader;
        reader.Reset(table);
        deepest(RecordAt(table, "deep"))->Set("value", 2);
        const auto told = reader.Take(table);
        ASSERT_TRUE(told.has_value());
        ASSERT_EQ(told->keys.size(), 1u);
        EXPECT_EQ(told->keys[0].ToString(), "deep");
        EXPECT_EQ(told->changed.size(), 1u);
    }
}

}  // namespace
