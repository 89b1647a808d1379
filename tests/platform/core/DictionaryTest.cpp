/*
 * Tests fw::Dictionary, a table of Variant keys and values that keeps the order in which keys were
 * first added and ignores letter case in text keys. Much of it concerns sharing: copies use their
 * source's entries until one side changes, lazy deep copies make nested copies when they are
 * reached, and versions tell whether anything changed. Small fixed cases pin down single rules,
 * while long random runs apply the same changes to a plain vector and compare the two. The random
 * runs have fixed seeds, so a failure repeats. Short tests of WeakRef and Pair close the file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/core/Pair.h"
#include "platform/core/Text.h"

namespace {

using fw::Dictionary;
using fw::DictionaryRef;
using fw::Variant;

// The keys in their order, as text. The kind of a key is lost here: the number 2 and the text "2"
// both read "2".
std::vector<std::string> KeyTexts(const Dictionary& d) {
    std::vector<std::string> out;
    for (const auto& key : d.Keys()) out.push_back(key.ToString());
    return out;
}

using Texts = std::vector<std::string>;

TEST(Dictionary, KeepsFirstAddedOrder) {
    Dictionary d;
    d.Set("b", 1);
    d.Set("a", 2);
    d.Set("c", 3);
    d.Set("A", 20);  // existing key: keeps its place and spelling
    EXPECT_EQ(d.Count(), 3);
    EXPECT_EQ(KeyTexts(d), (Texts{"b", "a", "c"}));
    EXPECT_EQ(d.Value("a"), Variant(20));
    EXPECT_EQ(d.Key(1).ToString(), "a");
    EXPECT_EQ(d.ValueAt(2), Variant(3));
    EXPECT_EQ(d.ClassName(), "Dictionary");
}

TEST(Dictionary, MadeFromDistinctEntriesAtOnceAsAddingThemWouldMakeIt) {
    for (const int count : {0, 1, 8, 9, 300, 5000}) {
        std::vector<Dictionary::DistinctEntry> entries;
        Dictionary added;
        for (int i = 0; i < count; ++i) {
            // The numbers run downwards, so with 300 entries Key300 comes first and Key1 last. An
            // order sorted by key would therefore show up as wrong.
            const Variant key("Key" + std::to_string(count - i));
            // The caller supplies the hash, and it has to be the one VariantKeyHash gives, or the
            // lookups below would search in the wrong place. Keys must also differ from one
            // another, as the name of the entry type says.
            entries.push_back({key, Variant(i), fw::VariantKeyHash()(key)});
            added.Set(key, Variant(i));
        }
        // Takes the keys out of the array instead of copying them, so the array is only good for
        // discarding afterwards.
        const DictionaryRef made = Dictionary::FromDistinct(entries.data(), entries.size());
        ASSERT_EQ(made->Count(), count);
        made->Prefetch(Variant("Key1"));  // asks for memory only
        EXPECT_EQ(KeyTexts(*made), KeyTexts(added));
        for (int i = 0; i < count; ++i) {
            // Asked in capitals, so the hash handed in above must be the same for every spelling
            // of a key.
            EXPECT_EQ(made->Lookup(Variant("KEY" + std::to_string(count - i))), Variant(i)) << count;
            EXPECT_TRUE(entries[static_cast<std::size_t>(i)].key.IsNil());  // taken
        }
        EXPECT_FALSE(made->HasKey(Variant("Key0")));
        // It changes as any other: a key added goes last, one removed goes.
        made->Set("Key0", Variant(-1));
        if (count > 0) made->Remove(Variant("key1"));
        // One key came and one went, which leaves count; with count 0 there was nothing to remove
        // and the new key makes it 1.
        EXPECT_EQ(made->Count(), std::max(count, 1));
        EXPECT_EQ(made->Key(made->Count() - 1).ToString(), "Key0");
        // Version numbers also tell separate dictionaries apart: the changed one must not carry
        // the number of the one built by adding.
        EXPECT_NE(made->Version(), added.Version());
    }
}

TEST(Dictionary, TextKeysIgnoreLetterCase) {
    Dictionary d;
    d.Set("Ärger", 1);
    d.Set("straße", 2);
    d.Set("ΣΟΦΙΑ", 3);
    EXPECT_TRUE(d.HasKey("ärger"));
    EXPECT_TRUE(d.HasKey("ÄRGER"));
    EXPECT_TRUE(d.HasKey("STRAẞE"));    // capital sharp s folds to ß
    EXPECT_FALSE(d.HasKey("STRASSE"));  // simple folding: ß is not "ss"
    EXPECT_TRUE(d.HasKey("σοφια"));
    // Finds the entry stored as "Ärger" and changes only its value, so the count and the first
    // spelling stay.
    d.Set("ÄRGER", 10);
    EXPECT_EQ(d.Count(), 3);
    EXPECT_EQ(d.Key(0).ToString(), "Ärger");
    EXPECT_EQ(d.Value("ärger"), Variant(10));
}

TEST(Dictionary, KeyKindsMatchOnlyTheirOwnKind) {
    const auto object = std::make_shared<fw::Pair>(1, 2);
    // Equal in content to the other pair but a separate object, to show that objects are not
    // compared by what they hold.
    const auto sameLooking = std::make_shared<fw::Pair>(1, 2);
    Dictionary d;
    d.Set(1, "int");
    d.Set(1.0, "double");
    d.Set("1", "text");
    d.Set(fw::Currency::FromInteger(1), "currency");
    d.Set(true, "bool");
    d.Set(fw::Color::FromPacked(1), "color");
    d.Set(fw::Date::FromTotalSeconds(1), "date");
    d.Set(Variant(), "nil");
    d.Set(object, "object");
    // The nine keys all stand for something like 1, or for nothing, and still none replaces
    // another. Nil is a key like the rest.
    EXPECT_EQ(d.Count(), 9);
    EXPECT_EQ(d.Value(std::int64_t(1)), Variant("int"));        // Int64 finds the Int32 key
    EXPECT_EQ(d.Value(std::uint32_t(1)), Variant("int"));
    EXPECT_EQ(d.Value(1.0f), Variant("double"));                // Single finds the Double key
    EXPECT_EQ(d.Value(Variant()), Variant("nil"));
    EXPECT_EQ(d.Value(object), Variant("object"));
    EXPECT_FALSE(d.HasKey(sameLooking));                        // objects by identity
    EXPECT_FALSE(d.HasKey(2));
    EXPECT_EQ(d.Key(0).Type(), fw::VarType::Int32);             // the key as first stored

    // Ordinary comparison would not do for these keys, because NaN is unequal even to itself. Zero
    // matches with either sign and one NaN matches another, so the two lookups find the stored
    // entries.
    Dictionary floats;
    floats.Set(0.0, "zero");
    floats.Set(std::nan(""), "nan");
    EXPECT_EQ(floats.Value(-0.0), Variant("zero"));
    EXPECT_EQ(floats.Value(-std::nan("")), Variant("nan"));
    EXPECT_EQ(floats.Count(), 2);

    // Row IDs and 64-bit cell keys.
    Dictionary cells;
    // The row part fills the upper 32 bits, giving 0xFFFFFFFF00000007, which is beyond the largest
    // signed 64-bit number. The key 7 further down shares the lower half and would match if the
    // upper one were cut off.
    const std::uint64_t cellKey = (std::uint64_t(0xFFFFFFFFu) << 32) | 7u;
    cells.Set(cellKey, "cell");
    EXPECT_EQ(cells.Value(cellKey), Variant("cell"));
    EXPECT_FALSE(cells.HasKey(std::uint64_t(7)));
}

TEST(Dictionary, FailuresAndLookups) {
    Dictionary d{{"a", 1}, {"b", 2}};
    EXPECT_THROW(d.Value("missing"), fw::KeyNotFoundException);
    EXPECT_THROW(d.Remove("missing"), fw::KeyNotFoundException);
    // With two entries the valid positions are 0 and 1, so the count itself is already out of
    // range.
    EXPECT_THROW(d.Key(2), fw::OutOfBoundsException);
    EXPECT_THROW(d.Key(-1), fw::OutOfBoundsException);
    EXPECT_THROW(d.ValueAt(5), fw::OutOfBoundsException);
    EXPECT_THROW(Dictionary().Key(0), fw::OutOfBoundsException);
    // Lookup is the way to read without an exception: it gives the fallback for an absent key, or
    // nil where no fallback is named.
    EXPECT_EQ(d.Lookup("missing", "fallback"), Variant("fallback"));
    EXPECT_TRUE(d.Lookup("missing").IsNil());
    EXPECT_EQ(d.Lookup("B", 0), Variant(2));
    // Find gives a pointer to the value held in the dictionary, or null, so it must be checked
    // before it is followed.
    ASSERT_NE(d.Find("A"), nullptr);
    EXPECT_EQ(*d.Find("A"), Variant(1));
    EXPECT_EQ(d.Find("c"), nullptr);
    // Unlike Remove, this accepts an absent key and reports whether something was removed.
    EXPECT_FALSE(d.RemoveIfPresent("c"));
    EXPECT_TRUE(d.RemoveIfPresent("A"));
    EXPECT_EQ(d.Count(), 1);
}

TEST(Dictionary, RemoveKeepsTheOrderOfTheOthers) {
    Dictionary d;
    for (const char* k : {"a", "b", "c", "d", "e"}) d.Set(k, k);
    d.Remove("B");
    EXPECT_EQ(KeyTexts(d), (Texts{"a", "c", "d", "e"}));
    d.Remove("e");  // the last one
    d.Remove("a");  // the first one
    EXPECT_EQ(KeyTexts(d), (Texts{"c", "d"}));
    EXPECT_EQ(d.Key(0).ToString(), "c");
    EXPECT_EQ(d.ValueAt(1), Variant("d"));
    d.Set("b", "again");  // a removed key that comes back goes last
    EXPECT_EQ(KeyTexts(d), (Texts{"c", "d", "b"}));
    // Walking the entries must skip the removed ones and agree with reading by position.
    std::vector<std::string> iterated;
    for (const auto& entry : d) iterated.push_back(entry.key.ToString() + "=" + entry.value.ToString());
    EXPECT_EQ(iterated, (Texts{"c=c", "d=d", "b=again"}));
    d.RemoveAll();
    EXPECT_EQ(d.Count(), 0);
    EXPECT_TRUE(d.Keys().empty());
    EXPECT_FALSE(d.HasKey("c"));
    // An emptied dictionary can be filled again and starts a new order.
    d.Set("z", 1);
    EXPECT_EQ(KeyTexts(d), (Texts{"z"}));
}

TEST(Dictionary, RemovingWhileReadingByPosition) {
    // The framework's usual loop: walk backwards by position, removing.
    Dictionary d;
    for (int i = 0; i < 200; ++i) d.Set(i, i * 10);
    // Going backwards is what makes this work: a removal moves only the positions above i, which
    // have been visited. Going forwards, the key that slid into the freed position would be
    // skipped.
    for (std::int64_t i = d.Count() - 1; i >= 0; --i) {
        if (d.Key(i).AsInt64() % 3 != 0) d.Remove(d.Key(i));
    }
    // The multiples of 3 from 0 to 198 stay, 198 / 3 + 1 = 67 of them, so position i holds key 3 *
    // i.
    ASSERT_EQ(d.Count(), 67);
    for (std::int64_t i = 0; i < d.Count(); ++i) {
        EXPECT_EQ(d.Key(i).AsInt64(), i * 3);
        EXPECT_EQ(d.ValueAt(i).AsInt64(), i * 30);
    }
}

// A dictionary grown to one size and shrunk by removals to another keeps
// finding exactly its keys, in order, and takes new ones, whichever way it
// is indexed at each size (a few entries are scanned, more get a slot
// table): one entry after holding a hundred, nine after one, none at all.
TEST(Dictionary, FindsItsKeysAfterGrowingAndShrinkingAcrossSizes) {
    // Where the keys are taken out: from the front, from the back, or from around the middle so
    // that holes open between keys that stay.
    enum class Removal { FirstFirst, LastFirst, EveryOther };
    const auto keyOf = [](int i) { return "Key" + std::to_string(i); };
    // The same key in the opposite letter case, so that each lookup also tests folding.
    const auto otherCaseOf = [](int i) { return "kEY" + std::to_string(i); };
    for (const int grown : {1, 2, 7, 8, 9, 10, 16, 40, 100}) {
        for (const int kept : {0, 1, 7, 8, 9, 12}) {
            if (kept > grown) continue;
            for (const Removal removal : {Removal::FirstFirst, Removal::LastFirst, Removal::EveryOther}) {
                SCOPED_TRACE("grown to " + std::to_string(grown) + ", kept " + std::to_string(kept) + ", removal " +
                             std::to_string(static_cast<int>(removal)));
                Dictionary d;
                std::vector<int> present;
                for (int i = 0; i < grown; ++i) {
                    d.Set(keyOf(i), i);
                    present.push_back(i);
                }
                while (static_cast<int>(present.size()) > kept) {
                    // The middle choice is always an odd position: 5 of 10 keys, 5 of 9 and 5 of
                    // 8, then 3 of 7.
                    const std::size_t at = removal == Removal::FirstFirst ? 0
                                           : removal == Removal::LastFirst ? present.size() - 1
                                                                           : (present.size() / 2) | 1u;
                    // With a single key left the middle choice is 0 | 1 = 1, one past the end, and
                    // is brought back to 0.
                    const std::size_t index = std::min(at, present.size() - 1);
                    d.Remove(keyOf(present[index]));
                    present.erase(present.begin() + static_cast<std::ptrdiff_t>(index));
                }
                // Compares the order of the keys, then asks for every number below upTo. Passing
                // grown + 4 includes four keys that were never added, so a wrong hit is noticed as
                // well as a miss.
                const auto expectHolds = [&](const Dictionary& dictionary, const std::vector<int>& keys, int upTo) {
                    ASSERT_EQ(dictionary.Count(), static_cast<std::int64_t>(keys.size()));
                    Texts expected;
                    for (const int key : keys) expected.push_back(keyOf(key));
                    EXPECT_EQ(KeyTexts(dictionary), expected);
                    for (int i = 0; i < upTo; ++i) {
                        const bool holds = std::find(keys.begin(), keys.end(), i) != keys.end();
                        EXPECT_EQ(dictionary.HasKey(otherCaseOf(i)), holds) << keyOf(i);
                        if (holds) {
                            EXPECT_EQ(dictionary.Value(keyOf(i)), Variant(i)) << keyOf(i);
                        }
                    }
                };
                expectHolds(d, present, grown + 4);
                // Run straight after the removals, when there is the most room to give back; the
                // same keys must be found in the smaller storage.
                d.ShrinkToFit();
                expectHolds(d, present, grown + 4);

                // A copy taken now, then new keys and removed ones back (last).
                const DictionaryRef before = d.Clone();
                const std::vector<int> beforeKeys = present;
                // Adds what is missing in rising order: the removed keys and the four new ones.
                // All of them go behind the keys that stayed, and present is extended in step.
                for (int i = 0; i < grown + 4; ++i) {
                    if (std::find(present.begin(), present.end(), i) != present.end()) continue;
                    d.Set(keyOf(i), i);
                    present.push_back(i);
                }
                expectHolds(d, present, grown + 4);
                // The copy must still lack the keys just added to its source.
                expectHolds(*before, beforeKeys, grown + 4);
            }
        }
    }
}

// Adding and removing among a few keys (so the dictionary keeps crossing the
// size where its slot table comes and goes) matches a plain list.
TEST(Dictionary, ManyChangesAmongAFewKeysMatchAList) {
    for (const unsigned keyCount : {2u, 9u, 12u, 20u}) {
        SCOPED_TRACE(keyCount);
        // Each key count is also the seed, so the four runs go through different sequences.
        std::mt19937 rng(keyCount);
        Dictionary d;
        std::vector<std::pair<std::string, int>> model;  // key as stored, value
        for (int step = 0; step < 4000; ++step) {
            const std::string key = "k" + std::to_string(rng() % keyCount);
            const auto at = std::find_if(model.begin(), model.end(), [&](const auto& entry) { return entry.first == key; });
            const int value = static_cast<int>(rng() % 1000);
            // Of nine actions four store, four remove and one shrinks. Storing and removing are
            // equally likely, so about half the keys are there at a time: around 10 of 20, or 6 of
            // 12.
            const unsigned action = rng() % 9;
            if (action < 4) {
                d.Set(key, value);
                if (at != model.end()) {
                    at->second = value;
                } else {
                    model.emplace_back(key, value);
                }
            } else if (action < 8) {
                // The model is looked up before the change, so at still says whether the key was
                // there.
                ASSERT_EQ(d.RemoveIfPresent(key), at != model.end());
                if (at != model.end()) model.erase(at);
            } else {
                d.ShrinkToFit();
            }
            ASSERT_EQ(d.Count(), static_cast<std::int64_t>(model.size()));
            // Every possible key is asked for after every step, so an index left wrong by one
            // change is caught at that change.
            for (unsigned k = 0; k < keyCount; ++k) {
                const std::string probe = "k" + std::to_string(k);
                const auto entry =
                    std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == probe; });
                const Variant* found = d.Find(probe);
                ASSERT_EQ(found != nullptr, entry != model.end()) << probe;
                if (found != nullptr) {
                    ASSERT_EQ(found->AsInt64(), entry->second) << probe;
                }
            }
            // Order is read by position only at steps 0, 16, 32 and so on. Between them the
            // dictionary goes through stores and removals with no read by position.
            if (step % 16 == 0) {
                for (std::size_t i = 0; i < model.size(); ++i) {
                    ASSERT_EQ(d.Key(static_cast<std::int64_t>(i)).TextView(), model[i].first);
                }
            }
        }
    }
}

TEST(Dictionary, CloneIsShallowAndDeepCopyIsIndependent) {
    auto groups = std::make_shared<Dictionary>();
    groups->Set("3", "1");
    auto record = std::make_shared<Dictionary>();
    record->Set("SessionLabel", "Web");
    record->Set("Groups", groups);
    auto emptyGroups = std::make_shared<Dictionary>();
    record->Set("Empty", emptyGroups);
    auto table = std::make_shared<Dictionary>();
    table->Set("1000", record);

    const DictionaryRef shallow = table->Clone();
    EXPECT_NE(shallow.get(), table.get());
    // Clone copies the entries but not the objects in them, so a change to the record would show
    // through both tables.
    EXPECT_EQ(shallow->Value("1000").RawObject(), record.get());  // shared

    const DictionaryRef deep = fw::DeepCopy(table);
    const auto copiedRecord = deep->Value("1000").AsObject<Dictionary>();
    // AsObject gives null when the value is not a dictionary, so this has to hold before the
    // pointer is used.
    ASSERT_NE(copiedRecord, nullptr);
    EXPECT_NE(copiedRecord.get(), record.get());
    const auto copiedGroups = copiedRecord->Value("Groups").AsObject<Dictionary>();
    ASSERT_NE(copiedGroups, nullptr);
    EXPECT_NE(copiedGroups.get(), groups.get());
    EXPECT_NE(copiedRecord->Value("Empty").RawObject(), emptyGroups.get());  // an empty one is copied too

    copiedGroups->Set("4", "1");
    copiedRecord->Set("SessionLabel", "Changed");
    EXPECT_FALSE(groups->HasKey("4"));
    EXPECT_EQ(record->Value("SessionLabel"), Variant("Web"));
    // The deep copy keeps the order, and giving the label a new value does not move it.
    EXPECT_EQ(KeyTexts(*copiedRecord), (Texts{"SessionLabel", "Groups", "Empty"}));

    EXPECT_EQ(fw::DeepCopy(DictionaryRef())->Count(), 0);  // null gives an empty dictionary
}

// Copies share their source's entries until either changes.
TEST(Dictionary, CopiesAreIndependentOnceEitherChanges) {
    auto d = std::make_shared<Dictionary>();
    for (int i = 0; i < 40; ++i) d->Set(i, i);
    // Removes the even keys from 0 to 28, fifteen of them, and leaves 25 with key 1 in front.
    for (int i = 0; i < 30; i += 2) d->Remove(i);  // gaps: read by position below
    const DictionaryRef clone = d->Clone();
    Dictionary copy(*d);
    // One change on each side of the sharing: a new value in the source, a removal in the clone
    // and an added key in the copy. The changes differ, so a leak from any one shows in the
    // others.
    d->Set(1, "changed");
    clone->Remove(3);
    copy.Set(100, 100);
    EXPECT_EQ(d->Value(1), Variant("changed"));
    EXPECT_EQ(clone->Value(1).AsInt64(), 1);
    EXPECT_EQ(copy.Value(1).AsInt64(), 1);
    EXPECT_TRUE(d->HasKey(3));
    EXPECT_FALSE(clone->HasKey(3));
    EXPECT_FALSE(d->HasKey(100));
    // The source got a new value for a key it had and stays at 25, the clone lost one and the copy
    // gained one.
    EXPECT_EQ(d->Count(), 25);
    EXPECT_EQ(clone->Count(), 24);
    EXPECT_EQ(copy.Count(), 26);
    EXPECT_EQ(clone->Key(0).AsInt64(), 1);
    Dictionary assigned;
    // Assignment shares entries just as copying does, so clearing the source of the assignment
    // must leave these 26 alone.
    assigned = copy;
    copy.RemoveAll();
    EXPECT_EQ(assigned.Count(), 26);
}

// A copy writes nothing into its source, gaps and all: another thread may be
// reading the source's entries meanwhile (the preferences store's writer reads
// the stored table that the next save is copied from). The copy, or the
// source, leaves the gaps behind when it first changes.
TEST(Dictionary, ACopyOfADictionaryWithGapsLeavesItsEntriesWhereTheyAre) {
    for (const int size : {6, 40, 5000}) {
        SCOPED_TRACE(size);
        auto d = std::make_shared<Dictionary>();
        for (int i = 0; i < size; ++i) d->Set(i, i);
        for (int i = 0; i < size / 2; i += 2) d->Remove(i);
        // The address of the first entry still there, which is key 1 since 0 was removed. Closing
        // the gaps or moving to new storage would change it, so it serves as the witness below.
        const Dictionary::Entry* first = &*d->begin();
        const DictionaryRef clone = d->Clone();
        const DictionaryRef lazy = d->LazyDeepCopy();
        const Dictionary assigned = *d;
        EXPECT_EQ(&*d->begin(), first) << "the source's entries were moved";
        // The first change of the clone: it has to take entries of its own and leave the source's
        // where they are.
        clone->Set(size, size);
        EXPECT_EQ(&*d->begin(), first);
        EXPECT_EQ(clone->Key(0).AsInt64(), 1);
        EXPECT_EQ(clone->Key(clone->Count() - 1).AsInt64(), size);
        EXPECT_EQ(lazy->Key(0).AsInt64(), 1);
        EXPECT_EQ(assigned.Count(), d->Count());
        EXPECT_EQ(d->Key(0).AsInt64(), 1);
        // The even keys below size / 2 are gone. For 40 these are 0 to 18, ten keys, and (20 + 1)
        // / 2 = 10 leaves 30; for 6 they are 0 and 2, which leaves 4.
        EXPECT_EQ(d->Count(), size - (size / 2 + 1) / 2);
    }
}

// Giving back the room for more entries keeps what a dictionary holds, its
// order and its version, and leaves a copy that shares the entries alone.
TEST(Dictionary, ShrinkToFitKeepsEntriesOrderAndVersion) {
    Dictionary d;
    for (int i = 0; i < 40; ++i) d.Set(i, "value " + std::to_string(i));
    // Ten keys go, the multiples of 3 up to 27, and 30 stay.
    for (int i = 0; i < 30; i += 3) d.Remove(i);  // gaps, compacted first
    const DictionaryRef clone = d.Clone();
    const Dictionary before(d);
    const std::uint64_t version = d.Version();
    d.ShrinkToFit();
    // The version stands for what is held, not for how it is stored, so giving back room must not
    // look like a change.
    EXPECT_EQ(d.Version(), version);
    EXPECT_EQ(KeyTexts(d), KeyTexts(before));
    EXPECT_EQ(d.Values(), before.Values());
    d.Set(100, "after");
    d.Set(1, "changed");
    // Key 100 is new but key 1 was there already, so only one entry is added.
    EXPECT_EQ(d.Count(), before.Count() + 1);
    EXPECT_EQ(d.Value(1), Variant("changed"));
    EXPECT_EQ(clone->Value(1), Variant("value 1"));
    EXPECT_EQ(KeyTexts(*clone), KeyTexts(before));
}

// Add stores only a key that is not there, as a model of the entries says
// (whether it hashes the key or is given its hash);
// Reserve, at any point and for any count, changes no entry, no order and
// no copy sharing the entries, and whatever is added afterwards is found.
TEST(Dictionary, AddStoresOnlyNewKeysAndReserveChangesNoEntry) {
    std::mt19937 rng(77);
    Dictionary d;
    std::vector<std::pair<std::string, int>> model;
    // The position of a key in the model, or -1. It compares without regard to letter case, as the
    // dictionary must, but does so by a plain search that needs no hash.
    const auto findModel = [&](const std::string& key) {
        for (std::size_t i = 0; i < model.size(); ++i)
            if (fw::EqualsCI(model[i].first, key)) return static_cast<std::int64_t>(i);
        return std::int64_t(-1);
    };
    const auto matchesModel = [&](const Dictionary& dictionary) {
        if (dictionary.Count() != static_cast<std::int64_t>(model.size())) return false;
        for (std::size_t i = 0; i < model.size(); ++i) {
            if (dictionary.Key(static_cast<std::int64_t>(i)).TextView() != model[i].first ||
                dictionary.ValueAt(static_cast<std::int64_t>(i)).AsInt64() != model[i].second) {
                return false;
            }
        }
        return true;
    };
    // The escaped pairs are ä and Ä in UTF-8. Folded, four letters remain, so there are 4 * 4 * 6
    // = 96 different keys, and a step often meets a key stored earlier in another spelling.
    const char* letters[] = {"a", "A", "b", "\xC3\xA4", "\xC3\x84", "c"};
    for (int step = 0; step < 4000; ++step) {
        const std::string key = std::string(letters[rng() % 6]) + letters[rng() % 6] + std::to_string(rng() % 6);
        const int value = static_cast<int>(rng() % 1000);
        const unsigned action = rng() % 10;
        if (action < 6) {
            Variant stored(value);
            // Chooses at random between the two forms of Add. The hash passed to the second is
            // made from this spelling, yet must also lead to the entry when it was stored in
            // another one.
            const bool added = rng() % 2 == 0 ? d.Add(key, std::move(stored))
                                              : d.Add(key, std::move(stored), fw::VariantKeyHash()(Variant(key)));
            // The model has not been changed yet, so it still tells whether the key was absent
            // before the call.
            ASSERT_EQ(added, findModel(key) < 0) << key;
            if (added) {
                model.emplace_back(key, value);
            } else {
                EXPECT_EQ(stored.AsInt64(), value);  // left as it was
            }
        } else if (action < 8) {
            if (const std::int64_t at = findModel(key); at >= 0) {
                d.Remove(key);
                model.erase(model.begin() + at);
            }
        } else {
            const Dictionary copy(d);
            const std::uint64_t version = copy.Version();
            // A third of the time this asks for room for 0 to 3 entries, mostly fewer than are
            // held, which must not drop any. Otherwise it asks for up to 39 more than there are.
            d.Reserve(rng() % 3 == 0 ? rng() % 4 : model.size() + rng() % 40);
            ASSERT_TRUE(matchesModel(d));
            ASSERT_TRUE(matchesModel(copy));
            // The copy shares its entries with d at this point, so making room must neither move
            // them under the copy nor count as a change to it.
            EXPECT_EQ(copy.Version(), version);
        }
        for (const auto& entry : model) ASSERT_TRUE(d.HasKey(entry.first)) << entry.first;
    }
    EXPECT_TRUE(matchesModel(d));
}

// A copy read on another thread and let go there hands the entries back: the
// next change takes them over in place (no copy) and sees everything the
// other thread did with them. Nothing else orders the two threads here (the
// flag is relaxed, the join comes after the change), so a ThreadSanitizer
// build reports the change when the hand-back is not an acquire it sees.
TEST(Dictionary, EntriesLetGoOnAnotherThreadAreTakenOverInPlace) {
    Dictionary d;
    for (int i = 0; i < 100; ++i) d.Set(i, "value " + std::to_string(i));
    // The address of the value serves as the witness: it stays the same only if the entries are
    // changed where they are and not copied first.
    const Variant* before = d.Find(7);
    std::atomic<bool> letGo{false};
    std::size_t readThere = 0;
    // The clone is made on this thread and lives only in the lambda, so the reader holds the sole
    // other share of the entries. The lambda is mutable because it lets go of that share itself,
    // before the thread ends.
    std::thread reader([copy = d.Clone(), &letGo, &readThere]() mutable {
        for (const auto& entry : *copy) readThere += entry.value.ToString().size();
        copy.reset();
        letGo.store(true, std::memory_order_relaxed);
    });
    while (!letGo.load(std::memory_order_relaxed)) std::this_thread::yield();
    // This has to stay before the join. Joining would order the two threads by itself and hide
    // whether letting go of the entries does.
    d.Set(7, "changed");
    reader.join();
    EXPECT_EQ(d.Find(7), before) << "taken over without a copy";
    EXPECT_EQ(d.Value(7), Variant("changed"));
    EXPECT_EQ(d.Count(), 100);
    // Read only after the join, because the counter is a plain variable that the other thread
    // writes.
    EXPECT_GT(readThere, 0u);
}

// A lazy deep copy behaves as a deep copy, whatever is read or changed first.
TEST(Dictionary, LazyDeepCopyBehavesAsADeepCopy) {
    // Groups is the second key, so the ways that read by position use index 1. Each way gets a
    // fresh source, so none finds a nested copy that an earlier one made.
    const auto makeSource = [] {
        auto groups = std::make_shared<Dictionary>();
        groups->Set("3", "1");
        auto record = std::make_shared<Dictionary>();
        record->Set("SessionLabel", "Web");
        record->Set("Groups", groups);
        record->Set("Port", "22");
        return record;
    };
    // Ways of reaching the nested dictionary, then changing it and the record.
    const std::vector<std::function<DictionaryRef(const Dictionary&)>> reach = {
        [](const Dictionary& r) { return r.Find("Groups")->AsObject<Dictionary>(); },
        [](const Dictionary& r) { return r.Value("Groups").AsObject<Dictionary>(); },
        [](const Dictionary& r) { return r.ValueAt(1).AsObject<Dictionary>(); },
        [](const Dictionary& r) { return r.Values()[1].AsObject<Dictionary>(); },
        [](const Dictionary& r) {
            for (const auto& entry : r) {
                // The text values give null here, so the walk passes over them and stops at
                // Groups.
                if (auto nested = entry.value.AsObject<Dictionary>()) return nested;
            }
            return DictionaryRef();
        },
    };
    for (std::size_t way = 0; way < reach.size(); ++way) {
        SCOPED_TRACE(way);
        const DictionaryRef source = makeSource();
        const DictionaryRef sourceGroups = source->Value("Groups").AsObject<Dictionary>();
        const std::uint64_t sourceVersion = source->DeepVersion();
        const DictionaryRef copy = source->LazyDeepCopy();
        EXPECT_EQ(copy->DeepVersion(), sourceVersion) << "a copy not yet changed holds the same";
        // Taken before the nested dictionary is reached for the first time, so that making the
        // nested copy is shown not to move the other values.
        const Variant* label = copy->Find("SessionLabel");
        const DictionaryRef groups = reach[way](*copy);
        ASSERT_TRUE(groups);
        // The caller must never get the source's own dictionary, since a change to it would then
        // reach the source.
        EXPECT_NE(groups.get(), sourceGroups.get());
        EXPECT_EQ(reach[way](*copy).get(), groups.get()) << "the same nested copy each time";
        EXPECT_EQ(copy->Find("Groups")->RawObject(), groups.get());
        EXPECT_EQ(*label, Variant("Web")) << "pointers from Find stay valid while nothing changes";
        EXPECT_EQ(copy->DeepVersion(), sourceVersion) << "reading changes nothing";

        groups->Set("4", "1");
        // The record itself has not been touched; a change inside its nested dictionary is enough
        // to raise its deep version.
        EXPECT_GT(copy->DeepVersion(), sourceVersion);
        // Changing the record itself once the nested copy is out must keep that very copy. A fresh
        // one made from the source would lose the key "4" that was just added.
        copy->Set("Port", "2222");
        EXPECT_EQ(copy->Value("Groups").RawObject(), groups.get()) << "a change keeps the nested copy";
        EXPECT_TRUE(groups->HasKey("4"));
        EXPECT_FALSE(sourceGroups->HasKey("4"));
        EXPECT_EQ(source->Value("Port"), Variant("22"));
        // All the changes went to copies, so the source still reports the version it started with.
        EXPECT_EQ(source->DeepVersion(), sourceVersion);
        EXPECT_EQ(KeyTexts(*copy), (Texts{"SessionLabel", "Groups", "Port"}));
    }
}

TEST(Dictionary, DeepVersionFollowsEveryChangeToAnyDepth) {
    auto inner = std::make_shared<Dictionary>();
    auto middle = std::make_shared<Dictionary>();
    middle->Set("inner", inner);
    Dictionary outer;
    outer.Set("middle", middle);
    outer.Set("text", "t");
    // Each step changes one level: the innermost, the middle or the outer dictionary. By the fifth
    // step inner is already empty, and RemoveAll still counts as a change. The last step drops the
    // whole nested table for a new one, and the version must rise even though everything under the
    // old table is gone.
    const std::vector<std::function<void()>> changes = {
        [&] { inner->Set("a", 1); },       [&] { inner->Remove("a"); },
        [&] { middle->Set("b", 2); },      [&] { outer.Set("text", "u"); },
        [&] { inner->RemoveAll(); },       [&] { outer.Set("middle", Variant(std::make_shared<Dictionary>())); },
    };
    std::uint64_t version = outer.DeepVersion();
    for (std::size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        EXPECT_GT(outer.DeepVersion(), version) << i;
        version = outer.DeepVersion();
        (void)outer.Find("middle");
        (void)outer.Count();
        // Reading between the changes must not raise the version, or a caller comparing versions
        // would see changes that never happened.
        EXPECT_EQ(outer.DeepVersion(), version) << i;
    }
    auto cycle = std::make_shared<Dictionary>();
    cycle->Set("self", cycle);
    EXPECT_GT(cycle->DeepVersion(), 0u);  // ends
    // The dictionary holds a counted reference to itself and would never be freed without this.
    cycle->RemoveAll();
}

TEST(Dictionary, PeekReadsALazyCopysNestedValueWithoutHandingOutACopy) {
    auto source = std::make_shared<Dictionary>();
    auto nested = std::make_shared<Dictionary>();
    nested->Set("g", 1);
    source->Set("Groups", Variant(nested));
    source->Set("Label", "web");
    const DictionaryRef copy = source->LazyDeepCopy();
    // Before a copy is handed out: the source's own dictionary, read in place.
    EXPECT_EQ(copy->Peek("groups")->RawObject(), nested.get());
    EXPECT_EQ(copy->Peek("Label")->ToString(), "web");
    // An absent key gives null, as with Find.
    EXPECT_EQ(copy->Peek("none"), nullptr);
    // Once handed out (and changed): the copy, as Find gives it.
    const DictionaryRef handed = copy->Value("Groups").AsObject<Dictionary>();
    EXPECT_NE(handed.get(), nested.get());
    handed->Set("h", 2);
    // From now on Peek must show the copy that was handed out, because the source's dictionary
    // lacks the key "h" just added to it.
    EXPECT_EQ(copy->Peek("Groups")->RawObject(), handed.get());
    EXPECT_EQ(nested->Count(), 1);
}

TEST(Dictionary, DeepCopySharesOtherObjectsAndKeepsCycles) {
    auto pair = std::make_shared<fw::Pair>(1, 2);
    auto shared = std::make_shared<Dictionary>(Dictionary{{"x", 1}});
    auto d = std::make_shared<Dictionary>();
    d->Set("pair", pair);
    d->Set("one", shared);
    d->Set("two", shared);
    d->Set("self", d);  // a cycle
    // Here the copy starts from the dictionary itself and not from a shared pointer to it, and the
    // entry that leads back to it must still be recognised.
    const DictionaryRef copy = fw::DeepCopy(*d);
    // Only dictionaries are copied; any other object, like this pair, is shared by both sides.
    EXPECT_EQ(copy->Value("pair").RawObject(), pair.get());
    EXPECT_NE(copy->Value("one").RawObject(), shared.get());
    // A dictionary reached by two keys is copied once, so both keys of the copy lead to the same
    // object, as in the source.
    EXPECT_EQ(copy->Value("one").RawObject(), copy->Value("two").RawObject());
    // The entry points to the new dictionary and not back to the source, and copying ends although
    // the source contains itself.
    EXPECT_EQ(copy->Value("self").RawObject(), copy.get());
    // Break the cycles so that both are freed.
    d->RemoveAll();
    copy->RemoveAll();
}

TEST(Dictionary, ValuesAndKeysLists) {
    Dictionary d{{"k1", 1.5}, {2, "two"}, {"k3", Variant()}};
    const auto values = d.Values();
    // A nil value counts as an entry and keeps its place in the list.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], Variant(1.5));
    EXPECT_EQ(values[1], Variant("two"));
    EXPECT_TRUE(values[2].IsNil());
    EXPECT_EQ(KeyTexts(d), (Texts{"k1", "2", "k3"}));
}

TEST(Dictionary, PropertyMatchesAReferenceModel) {
    // A reference model: a vector of (folded key, original key, value) in order.
    std::mt19937 rng(4242);
    Dictionary d;
    std::vector<std::pair<std::string, int>> model;  // key as stored, value
    auto findModel = [&](const std::string& key) {
        for (std::size_t i = 0; i < model.size(); ++i)
            if (fw::EqualsCI(model[i].first, key)) return static_cast<std::int64_t>(i);
        return std::int64_t(-1);
    };
    // Four letters remain after folding, so there are 4 * 4 * 8 = 128 different keys, and many
    // steps name a stored key in another spelling. The model keeps the first spelling, as the
    // dictionary has to.
    const char* letters[] = {"a", "A", "b", "B", "ä", "Ä", "c"};
    for (int step = 0; step < 6000; ++step) {
        std::string key = std::string(letters[rng() % 7]) + letters[rng() % 7] + std::to_string(rng() % 8);
        // Taken before the action, so it tells where the key was before the change; the check
        // after the action searches again.
        const std::int64_t at = findModel(key);
        // Six actions in ten store, three remove and one compares the whole order by position.
        const unsigned action = rng() % 10;
        if (action < 6) {
            const int value = static_cast<int>(rng() % 1000);
            d.Set(key, value);
            if (at >= 0) {
                model[static_cast<std::size_t>(at)].second = value;
            } else {
                model.emplace_back(key, value);
            }
        } else if (action < 9) {
            EXPECT_EQ(d.RemoveIfPresent(key), at >= 0);
            if (at >= 0) model.erase(model.begin() + at);
        } else {
            ASSERT_EQ(d.Count(), static_cast<std::int64_t>(model.size()));
            for (std::size_t i = 0; i < model.size(); ++i) {
                ASSERT_EQ(d.Key(static_cast<std::int64_t>(i)).TextView(), model[i].first);
                ASSERT_EQ(d.ValueAt(static_cast<std::int64_t>(i)).AsInt64(), model[i].second);
            }
        }
        ASSERT_EQ(d.HasKey(key), findModel(key) >= 0);
        if (const std::int64_t now = findModel(key); now >= 0) {
            ASSERT_EQ(d.Value(key).AsInt64(), model[static_cast<std::size_t>(now)].second);
        }
    }
    std::size_t i = 0;
    for (const auto& entry : d) {
        ASSERT_EQ(entry.key.TextView(), model[i].first);
        ++i;
    }
    // The walk must also reach the end of the model; without this, one that stopped early would
    // pass.
    EXPECT_EQ(i, model.size());
}

// A large dictionary keeps its entries in pages that its copies share: every
// copy keeps what it held while the dictionary (or the copy) changes, grows
// past the sizes where it takes pages and where it outgrows one, and shrinks
// back to one piece.
TEST(Dictionary, ALargeDictionaryAndItsCopiesKeepTheirEntriesThroughEveryChange) {
    using Model = std::vector<std::pair<int, int>>;  // key, value in order
    // A copy together with what it has to hold for the rest of the test, whatever happens to the
    // dictionary it came from.
    struct Kept {
        DictionaryRef copy;
        Model model;
    };
    // Walks every entry in order, but looks up only every 97th by key. Key -1 is never stored and
    // so must never be found.
    const auto expectHolds = [](const Dictionary& d, const Model& model, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(d.Count(), static_cast<std::int64_t>(model.size()));
        std::size_t i = 0;
        for (const auto& entry : d) {
            ASSERT_EQ(entry.key.AsInt64(), model[i].first) << i;
            ASSERT_EQ(entry.value.AsInt64(), model[i].second) << i;
            ++i;
        }
        for (std::size_t at = 0; at < model.size(); at += 97) {
            ASSERT_EQ(d.Value(model[at].first).AsInt64(), model[at].second);
        }
        ASSERT_FALSE(d.HasKey(-1));
    };
    std::mt19937 rng(2024);
    auto d = std::make_shared<Dictionary>();
    Model model;
    std::vector<Kept> kept;
    // Changes the dictionary and the model together, so the two differ only if the dictionary is
    // wrong. A known key keeps its place in both.
    const auto set = [&](int key, int value) {
        d->Set(key, value);
        const auto at = std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == key; });
        if (at != model.end()) {
            at->second = value;
        } else {
            model.emplace_back(key, value);
        }
    };
    const auto remove = [&](int key) {
        const auto at = std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == key; });
        ASSERT_EQ(d->RemoveIfPresent(key), at != model.end());
        if (at != model.end()) model.erase(at);
    };
    for (int key = 0; key < 12'000; ++key) {
        set(key, key);
        // Copies are taken at 4,096, 4,097, 5,001 and 12,000 entries, and the dictionary goes on
        // growing after the first three.
        if (key == 4095 || key == 4096 || key == 5000 || key == 11'999) kept.push_back({d->Clone(), model});
    }
    expectHolds(*d, model, "grown");
    // Changes here and there, with copies taken between them and a change of
    // a copy of its own.
    for (int step = 0; step < 6'000; ++step) {
        // The keys reach beyond the 12,000 stored so far, so some steps add new entries at the end
        // while others change or remove old ones. About a third are removals.
        const int key = static_cast<int>(rng() % 14'000);
        if (rng() % 3 == 0) {
            remove(key);
        } else {
            set(key, static_cast<int>(rng() % 100'000));
        }
        if (step % 1'500 == 0) {
            kept.push_back({d->Clone(), model});
            // Key -2 goes into this copy and its own model only. The last checks thus show that
            // the copy keeps its change and that the dictionary never sees it.
            kept.back().copy->Set(-2, -2);
            kept.back().model.emplace_back(-2, -2);
            ASSERT_EQ(d->Key(0).AsInt64(), model[0].first) << "read by position";
        }
    }
    expectHolds(*d, model, "changed");
    // Most removed (the gaps closed, back to one piece), then grown again.
    const Model before = model;
    // Walks a copy of the model because remove erases from the model itself.
    for (const auto& [key, value] : before) {
        // Only multiples of 50 stay, at most 280 of the keys below 14,000, so the dictionary falls
        // from thousands of entries to a few hundred.
        if (key % 50 != 0) remove(key);
    }
    expectHolds(*d, model, "shrunk");
    ASSERT_EQ(d->Key(static_cast<std::int64_t>(model.size()) - 1).AsInt64(), model.back().first);
    // Makes room for exactly the 9,000 keys that follow. They start at 20,000, above every earlier
    // key, so each of them is a new entry.
    d->Reserve(9'000);
    for (int key = 20'000; key < 29'000; ++key) set(key, key);
    d->ShrinkToFit();
    expectHolds(*d, model, "grown again");
    // The copies are checked last, after the dictionary has grown, changed, shrunk and grown
    // again, so that damage done to shared entries at any stage is seen here.
    for (const Kept& copy : kept) expectHolds(*copy.copy, copy.model, "a copy");
}

TEST(WeakRef, ValueIsNullOnceTheObjectIsGone) {
    auto object = std::make_shared<fw::Pair>(1, 2);
    const fw::WeakRef weak(object);
    EXPECT_EQ(weak.Value(), object);
    EXPECT_EQ(weak.ValueAs<fw::Pair>(), object);
    // The object is still there but is no dictionary, so asking for the wrong type gives null as
    // well.
    EXPECT_EQ(weak.ValueAs<Dictionary>(), nullptr);
    EXPECT_FALSE(weak.Expired());
    // This drops the only lasting reference to the pair. The null that follows shows that the
    // WeakRef keeps no object alive.
    object.reset();
    EXPECT_EQ(weak.Value(), nullptr);
    EXPECT_TRUE(weak.Expired());
    // One that never referred to anything behaves like one whose object is gone.
    EXPECT_EQ(fw::WeakRef().Value(), nullptr);
    EXPECT_EQ(weak.ClassName(), "WeakRef");
}

TEST(Pair, HoldsTwoValues) {
    const fw::Pair p(3, "col");
    // Each side holds a Variant, so the two can be of different kinds, here a number and a text.
    EXPECT_EQ(p.Left, Variant(3));
    EXPECT_EQ(p.Right, Variant("col"));
    EXPECT_EQ(p.ClassName(), "Pair");
}

}  // namespace
