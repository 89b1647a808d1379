// The stored form a save writes, kept up to date from the previous one: after
// each kind of change of a session table the stored form is the one a full
// conversion gives, and the records that did not change keep their stored
// records (not converted again).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Variant.h"
#include "sessions/Globals.h"
#include "sessions/StoredTable.h"

namespace {

fw::DictionaryRef Record(int i) {
    auto record = std::make_shared<fw::Dictionary>();
    record->Set(std::string(Globals::Keys::SessionLabel), "web-" + std::to_string(i));
    record->Set(std::string(Globals::Keys::Address), "host-" + std::to_string(i) + ".example.net");
    auto groups = std::make_shared<fw::Dictionary>();
    groups->Set(std::to_string(i % 3), "1");
    record->Set(std::string(Globals::Keys::Groups), groups);
    return record;
}

fw::DictionaryRef GroupsOf(const fw::Dictionary& table, const std::string& key) {
    return table.Value(fw::Variant(key)).AsObject<fw::Dictionary>()->Value(std::string(Globals::Keys::Groups)).AsObject<fw::Dictionary>();
}

// The stored record of each key of `stored`, by key.
std::vector<std::pair<std::string, const fw::Object*>> StoredRecords(const fw::Dictionary& stored) {
    std::vector<std::pair<std::string, const fw::Object*>> records;
    for (const auto& entry : stored) records.emplace_back(entry.key.ToString(), entry.value.RawObject());
    return records;
}

struct Change {
    std::string name;
    std::function<void(fw::Dictionary&)> apply;
    // The keys whose stored records change under them (converted afresh by
    // the change, or another key's).
    std::vector<std::string> converted;
};

TEST(StoredTable, EachChangeGivesTheFullConversionAndKeepsTheUnchangedRecords) {
    const std::vector<Change> changes = {
        {"a record added at the end", [](fw::Dictionary& t) { t.Set(fw::Variant("2000"), fw::Variant(Record(2000))); },
         {"2000"}},
        {"the first record removed", [](fw::Dictionary& t) { t.Remove(fw::Variant("1000")); }, {}},
        {"a record in the middle removed", [](fw::Dictionary& t) { t.Remove(fw::Variant("1004")); }, {}},
        {"the last record removed", [](fw::Dictionary& t) { t.Remove(fw::Variant("1009")); }, {}},
        {"two removed and three added",
         [](fw::Dictionary& t) {
             t.Remove(fw::Variant("1002"));
             t.Remove(fw::Variant("1007"));
             for (int i = 0; i < 3; ++i) t.Set(fw::Variant(std::to_string(3000 + i)), fw::Variant(Record(3000 + i)));
         },
         {"3000", "3001", "3002"}},
        {"a record replaced under its key",
         [](fw::Dictionary& t) { t.Set(fw::Variant("1003"), fw::Variant(Record(77))); }, {"1003"}},
        {"a record changed and another added",
         [](fw::Dictionary& t) {
             t.Value(fw::Variant("1005")).AsObject<fw::Dictionary>()->Set(std::string(Globals::Keys::SessionLabel), "x");
             t.Set(fw::Variant("2001"), fw::Variant(Record(2001)));
         },
         {"1005", "2001"}},
        {"a key removed and added again at the end",
         [](fw::Dictionary& t) {
             const fw::Variant record = t.Value(fw::Variant("1001"));
             t.Remove(fw::Variant("1001"));
             t.Set(fw::Variant("1001"), record);
         },
         {}},
        {"a nested record changed in place",
         [](fw::Dictionary& t) {
             GroupsOf(t, "1006")->Set(fw::Variant("9"), "1");
         },
         {"1006"}},
        {"a record changed through a reference held, and another moved to a new key",
         [](fw::Dictionary& t) {
             const fw::DictionaryRef held = t.Value(fw::Variant("1002")).AsObject<fw::Dictionary>();
             const fw::Variant moved = t.Value(fw::Variant("1008"));
             t.Remove(fw::Variant("1008"));
             t.Set(fw::Variant("4000"), moved);
             held->Set(std::string(Globals::Keys::Address), "elsewhere.example.net");
         },
         {"1002"}},
        {"two records exchanged",
         [](fw::Dictionary& t) {
             const fw::Variant a = t.Value(fw::Variant("1003"));
             t.Set(fw::Variant("1003"), t.Value(fw::Variant("1004")));
             t.Set(fw::Variant("1004"), a);
         },
         // Each holds the other's stored record, not converted again.
         {"1003", "1004"}},
        {"a nested record replaced and then changed",
         [](fw::Dictionary& t) {
             const fw::DictionaryRef record = t.Value(fw::Variant("1007")).AsObject<fw::Dictionary>();
             auto groups = std::make_shared<fw::Dictionary>();
             record->Set(std::string(Globals::Keys::Groups), groups);
             groups->Set(fw::Variant("5"), "1");
         },
         {"1007"}},
        {"a value that is no record", [](fw::Dictionary& t) { t.Set(fw::Variant("5000"), "text"); }, {}},
        {"everything removed", [](fw::Dictionary& t) { t.RemoveAll(); }, {}},
    };
    // Each change on a table made afresh and on one loaded from its stored
    // form (records that share the stored records' entries), then every
    // change in turn on one table, each saved.
    for (const bool loaded : {false, true}) {
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name + (loaded ? " (loaded)" : ""));
        Globals::StoredTable stored;
        auto table = std::make_shared<fw::Dictionary>();
        for (int i = 0; i < 10; ++i) table->Set(fw::Variant(std::to_string(1000 + i)), fw::Variant(Record(i)));
        if (loaded) {
            int dropped = 0;
            table = stored.Load(fw::Variant(Globals::StoredForm(*table)), dropped);
        }
        const fw::DictionaryRef before = stored.Update(table);
        change.apply(*table);
        const fw::DictionaryRef after = stored.Update(table);
        EXPECT_EQ(fw::WritePropertyList(*after), fw::WritePropertyList(*Globals::StoredForm(*table)));
        // The previous stored table is never changed in place.
        EXPECT_EQ(before->Count(), 10);
        for (const auto& [key, record] : StoredRecords(*after)) {
            const bool converted = std::find(change.converted.begin(), change.converted.end(), key) != change.converted.end();
            const fw::Variant* previous = before->Find(fw::Variant(key));
            if (previous == nullptr) continue;
            if (converted) {
                EXPECT_NE(record, previous->RawObject()) << key;
            } else {
                EXPECT_EQ(record, previous->RawObject()) << key;
            }
        }
        // A further save without a change hands the same stored table.
        EXPECT_EQ(stored.Update(table), after);
    }
    }
    Globals::StoredTable stored;
    auto table = std::make_shared<fw::Dictionary>();
    for (int i = 0; i < 10; ++i) table->Set(fw::Variant(std::to_string(1000 + i)), fw::Variant(Record(i)));
    stored.Update(table);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name + " (in turn)");
        try {
            change.apply(*table);
        } catch (const fw::KeyNotFoundException&) {
            // A key an earlier change took away: what the change did before it is saved all the same.
        }
        EXPECT_EQ(fw::WritePropertyList(*stored.Update(table)), fw::WritePropertyList(*Globals::StoredForm(*table)));
    }
}

// Changes too many to read one by one (fw::TableChanges::ManyChanges: an
// import of many) make the save read every record: it gives the full
// conversion as a few changes do, converting only the records that changed
// (found by their versions, or for loaded and adopted records by their
// sharing the stored entries) and those it did not know.
TEST(StoredTable, ManyChangesAndFewGiveTheFullConversionAndKeepTheUnchangedRecords) {
    constexpr int kPresent = 2000;
    for (const bool loaded : {false, true}) {
        for (const int added : {10, 3000}) {
            SCOPED_TRACE(std::to_string(added) + (loaded ? " added (loaded)" : " added"));
            Globals::StoredTable stored;
            auto table = std::make_shared<fw::Dictionary>();
            for (int i = 0; i < kPresent; ++i) table->Set(fw::Variant(std::to_string(1000 + i)), fw::Variant(Record(i)));
            if (loaded) {
                int dropped = 0;
                table = stored.Load(fw::Variant(Globals::StoredForm(*table)), dropped);
            }
            const fw::DictionaryRef before = stored.Update(table);
            // One record changed inside, one nested record changed in place,
            // one removed, the rest added (half of them adopted).
            table->Value(fw::Variant("1005")).AsObject<fw::Dictionary>()->Set(std::string(Globals::Keys::SessionLabel), "x");
            GroupsOf(*table, "1006")->Set(fw::Variant("9"), "1");
            table->Remove(fw::Variant("1007"));
            for (int i = 0; i < added; ++i) {
                const fw::DictionaryRef record = i % 2 == 0 ? Record(5000 + i) : stored.Adopt(Globals::StoredForm(*Record(5000 + i)));
                table->Set(fw::Variant(std::to_string(5000 + i)), fw::Variant(record));
            }
            const fw::DictionaryRef after = stored.Update(table);
            EXPECT_EQ(fw::WritePropertyList(*after), fw::WritePropertyList(*Globals::StoredForm(*table)));
            for (const auto& [key, record] : StoredRecords(*before)) {
                const fw::Variant* now = after->Find(fw::Variant(key));
                if (key == "1007") {
                    EXPECT_EQ(now, nullptr);
                } else if (key == "1005" || key == "1006") {
                    EXPECT_NE(now->RawObject(), record) << key;
                } else {
                    ASSERT_NE(now, nullptr) << key;
                    EXPECT_EQ(now->RawObject(), record) << key;
                }
            }
            EXPECT_EQ(stored.Update(table).get(), after.get());
            // And the next few changes are followed from there.
            table->Value(fw::Variant("1008")).AsObject<fw::Dictionary>()->Set(std::string(Globals::Keys::Address), "y");
            const fw::DictionaryRef next = stored.Update(table);
            EXPECT_EQ(fw::WritePropertyList(*next), fw::WritePropertyList(*Globals::StoredForm(*table)));
            EXPECT_EQ(next->Value(fw::Variant("1009")).RawObject(), after->Value(fw::Variant("1009")).RawObject());
        }
    }
}

TEST(StoredTable, AnAdoptedRecordAddedAtTheEndIsStoredAsRead) {
    Globals::StoredTable stored;
    auto table = std::make_shared<fw::Dictionary>();
    for (int i = 0; i < 4; ++i) table->Set(fw::Variant(std::to_string(1000 + i)), fw::Variant(Record(i)));
    stored.Update(table);
    // A record read from a file, in stored form.
    const fw::DictionaryRef read = Globals::StoredForm(*Record(9));
    table->Remove(fw::Variant("1001"));
    table->Set(fw::Variant("1009"), fw::Variant(stored.Adopt(read)));
    const fw::DictionaryRef after = stored.Update(table);
    EXPECT_EQ(after->Value(fw::Variant("1009")).RawObject(), read.get());
    EXPECT_EQ(fw::WritePropertyList(*after), fw::WritePropertyList(*Globals::StoredForm(*table)));
}


// Many records adopted at once: each what adopting it alone makes (a copy of
// a record in stored form, stored as read while unchanged; a record in
// another form converted), in order, and an edit of one copy afterwards is
// stored as edited while the others stay as read.
TEST(StoredTable, RecordsAdoptedAtOnceAreStoredAsReadEachAsAlone) {
    Globals::StoredTable stored;
    auto table = std::make_shared<fw::Dictionary>();
    for (int i = 0; i < 3; ++i) table->Set(fw::Variant(std::to_string(1000 + i)), fw::Variant(Record(i)));
    stored.Update(table);
    std::vector<fw::DictionaryRef> read;
    for (int i = 0; i < 20; ++i) read.push_back(Globals::StoredForm(*Record(100 + i)));
    // One in another form: an array, which has no text form, and a number.
    read[5]->Set(fw::Variant("Forwardings"), fw::Variant(std::make_shared<fw::PropertyListArray>()));
    read[5]->Set(fw::Variant("Port"), fw::Variant(std::int64_t{22}));
    const std::vector<fw::DictionaryRef> adopted = stored.AdoptAll(read);
    ASSERT_EQ(adopted.size(), read.size());
    for (std::size_t i = 0; i < adopted.size(); ++i) {
        table->Set(fw::Variant(std::to_string(2000 + i)), fw::Variant(adopted[i]));
    }
    EXPECT_FALSE(adopted[5]->HasKey(fw::Variant("Forwardings")));
    EXPECT_EQ(adopted[5]->Value(fw::Variant("Port")).ToString(), "22");
    adopted[7]->Set(std::string(Globals::Keys::Address), "edited.example.net");
    const fw::DictionaryRef after = stored.Update(table);
    EXPECT_EQ(fw::WritePropertyList(*after), fw::WritePropertyList(*Globals::StoredForm(*table)));
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        const fw::Object* storedRecord = after->Value(fw::Variant(std::to_string(2000 + i))).RawObject();
        if (i == 5 || i == 7) {
            EXPECT_NE(storedRecord, read[i].get());
        } else {
            EXPECT_EQ(storedRecord, read[i].get());
        }
    }
}

// Imports one after another (each a few records against the table, taken in
// as additions), with a record adopted and not added among them: after each,
// the stored form is the full conversion, every adopted record stored as
// read, and the records stored before keep their stored records; edits and a
// removal of imported records afterwards are followed from there.
TEST(StoredTable, ImportsOneAfterAnotherAreStoredAsReadAndFollowedAfter) {
    Globals::StoredTable stored;
    auto table = std::make_shared<fw::Dictionary>();
    for (int i = 0; i < 200; ++i) table->Set(fw::Variant(std::to_string(1000 + i)), fw::Variant(Record(i)));
    fw::DictionaryRef before = stored.Update(table);
    std::vector<std::pair<std::string, fw::DictionaryRef>> read;  // each imported key with the record read
    for (int import = 0; import < 9; ++import) {
        SCOPED_TRACE(import);
        for (int i = 0; i < 20; ++i) {
            const int n = 5000 + 100 * import + i;
            read.emplace_back(std::to_string(n), Globals::StoredForm(*Record(n)));
            table->Set(fw::Variant(read.back().first), fw::Variant(stored.Adopt(read.back().second)));
        }
        if (import == 4) stored.Adopt(Globals::StoredForm(*Record(9999)));  // never added
        const fw::DictionaryRef after = stored.Update(table);
        EXPECT_EQ(fw::WritePropertyList(*after), fw::WritePropertyList(*Globals::StoredForm(*table)));
        for (const auto& [key, record] : read) EXPECT_EQ(after->Value(fw::Variant(key)).RawObject(), record.get()) << key;
        for (const auto& [key, record] : StoredRecords(*before)) {
            EXPECT_EQ(after->Value(fw::Variant(key)).RawObject(), record) << key;
        }
        before = after;
    }
    table->Value(fw::Variant(read[3].first)).AsObject<fw::Dictionary>()->Set(std::string(Globals::Keys::SessionLabel), "x");
    GroupsOf(*table, read[70].first)->Set(fw::Variant("9"), "1");
    table->Remove(fw::Variant(read[130].first));
    const fw::DictionaryRef after = stored.Update(table);
    EXPECT_EQ(fw::WritePropertyList(*after), fw::WritePropertyList(*Globals::StoredForm(*table)));
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (i == 3 || i == 70 || i == 130) continue;
        EXPECT_EQ(after->Value(fw::Variant(read[i].first)).RawObject(), read[i].second.get()) << read[i].first;
    }
    // An import of more than the table held (every record read afresh), one
    // record adopted and not added among it, then an edit of one of them.
    for (const bool addEvery : {true, false}) {
        SCOPED_TRACE(addEvery ? "every adopted record added" : "one adopted record not added");
        std::vector<std::pair<std::string, fw::DictionaryRef>> many;
        // More than kFewChanges, and than the table held.
        const int count = addEvery ? 1500 : 2500;
        for (int i = 0; i < count; ++i) {
            const int n = (addEvery ? 20'000 : 30'000) + i;
            many.emplace_back(std::to_string(n), Globals::StoredForm(*Record(n)));
            const fw::DictionaryRef adopted = stored.Adopt(many.back().second);
            if (addEvery || i != 7) table->Set(fw::Variant(many.back().first), fw::Variant(adopted));
        }
        const fw::DictionaryRef full = stored.Update(table);
        EXPECT_EQ(fw::WritePropertyList(*full), fw::WritePropertyList(*Globals::StoredForm(*table)));
        table->Value(fw::Variant(many[5].first)).AsObject<fw::Dictionary>()->Set(std::string(Globals::Keys::Address), "y");
        const fw::DictionaryRef next = stored.Update(table);
        EXPECT_EQ(fw::WritePropertyList(*next), fw::WritePropertyList(*Globals::StoredForm(*table)));
        for (std::size_t i = 0; i < many.size(); ++i) {
            if (i == 5 || (!addEvery && i == 7)) continue;
            EXPECT_EQ(next->Value(fw::Variant(many[i].first)).RawObject(), many[i].second.get()) << many[i].first;
        }
    }
}

// Each table saved follows its own table, however many are followed at once:
// an edit of one record in each gives each the full conversion, the other
// records keeping their stored records.
TEST(StoredTable, ThreeHundredTablesAliveAtOnceAreEachSavedByTheirOwnChanges) {
    constexpr int kTables = 300;
    std::vector<Globals::StoredTable> stored(kTables);
    std::vector<fw::DictionaryRef> tables;
    std::vector<fw::DictionaryRef> before;
    for (int t = 0; t < kTables; ++t) {
        auto table = std::make_shared<fw::Dictionary>();
        for (int i = 0; i < 3; ++i) table->Set(fw::Variant(std::to_string(1000 + i)), fw::Variant(Record(t * 10 + i)));
        before.push_back(stored[t].Update(table));
        tables.push_back(table);
    }
    for (int t = 0; t < kTables; ++t) GroupsOf(*tables[t], "1001")->Set(fw::Variant(std::to_string(t)), "1");
    for (int t = 0; t < kTables; ++t) {
        SCOPED_TRACE(t);
        const fw::DictionaryRef after = stored[t].Update(tables[t]);
        EXPECT_EQ(fw::WritePropertyList(*after), fw::WritePropertyList(*Globals::StoredForm(*tables[t])));
        EXPECT_EQ(after->Value(fw::Variant("1000")).RawObject(), before[t]->Value(fw::Variant("1000")).RawObject());
        EXPECT_NE(after->Value(fw::Variant("1001")).RawObject(), before[t]->Value(fw::Variant("1001")).RawObject());
    }
}

// A change at the deepest level a stored form holds is saved, in a table made
// here and in one loaded from its stored form, whether the save follows the
// table's changes or reads every record.
TEST(StoredTable, AChangeNestedDeepInARecordIsSaved) {
    constexpr int kDepth = 200;
    const auto deepest = [](const fw::Dictionary& table) {
        fw::DictionaryRef at = table.Value(fw::Variant("deep")).AsObject<fw::Dictionary>();
        for (int level = 0; level < kDepth; ++level) at = at->Value(fw::Variant("in")).AsObject<fw::Dictionary>();
        return at;
    };
    for (const bool loaded : {false, true}) {
        for (const int others : {10, 3000}) {
            SCOPED_TRACE(std::to_string(others) + (loaded ? " others (loaded)" : " others"));
            Globals::StoredTable stored;
            auto table = std::make_shared<fw::Dictionary>();
            for (int i = 0; i < 10; ++i) table->Set(fw::Variant(std::to_string(1000 + i)), fw::Variant(Record(i)));
            auto record = Record(99);
            fw::DictionaryRef at = record;
            for (int level = 0; level < kDepth; ++level) {
                auto inner = std::make_shared<fw::Dictionary>();
                at->Set(fw::Variant("in"), fw::Variant(inner));
                at = inner;
            }
            at->Set(fw::Variant("value"), "1");
            table->Set(fw::Variant("deep"), fw::Variant(record));
            if (loaded) {
                int dropped = 0;
                table = stored.Load(fw::Variant(Globals::StoredForm(*table)), dropped);
            }
            stored.Update(table);
            deepest(*table)->Set(fw::Variant("value"), "2");
            // Many records added besides: the save reads every record.
            for (int i = 10; i < others; ++i) table->Set(fw::Variant(std::to_string(1000 + i)), fw::Variant(Record(i)));
            const fw::DictionaryRef after = stored.Update(table);
            EXPECT_EQ(fw::WritePropertyList(*after), fw::WritePropertyList(*Globals::StoredForm(*table)));
        }
    }
}

}  // namespace
