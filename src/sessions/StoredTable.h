#pragma once
// A session or group table kept in step with its stored form (the form of
// Preferences.h: texts and dictionaries, empty texts left out), so that a
// save converts only the records changed since the last one.
//
// One signal tells that a record changed: its version
// (fw::Dictionary::DeepVersion), which every change of it or of a dictionary
// nested in it raises on the dictionaries' one write path. Each record as last
// stored is known with its stored form and its version then; a record whose
// version is still that one keeps its stored form, any other is converted.
// The table's journal (fw::TableChanges, owned by the table) only says where
// to look: while the table holds only records under text keys, an Update
// reads the records of the keys changed since the last one and the others
// not at all; its one fall-back, whenever the changes cannot be told (the
// table replaced or emptied, a record under two keys, changes too many to
// read one by one: fw::TableChanges::ManyChanges, or a stored table that
// cannot be changed key by key), is to read every record the same way.
//
// Load makes the table from a stored table: a record already in stored form
// becomes a lazy deep copy of it (fw::Dictionary::LazyDeepCopy), which shares
// the stored record's entries and versions until it changes, so the table
// and the stored values are not two full copies, and the record is known as
// stored. Adopt makes a record for the table from one read elsewhere (an
// imported file) the same way, so that the next Update stores the record
// read instead of converting a copy of it while the copy is unchanged.
// Stored forms are never changed in place (the preferences store's writer
// thread reads them); a stored table shares the entries of the one before it
// but for those changed (fw::Dictionary's pages), so an Update after one
// change costs that change, whatever the table's length. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/core/FlatHashMap.h"
#include "platform/core/Dictionary.h"
#include "platform/core/TableChanges.h"
#include "platform/core/Variant.h"

namespace Globals {

class StoredTable {
public:
    // The table made from the stored table `stored` (an absent or non-
    // dictionary value gives an empty table): records that are not
    // dictionaries are left out and counted in `dropped`; nested
    // dictionaries stay dictionaries and every other value becomes its text.
    // Remembered as the stored form of the table returned.
    fw::DictionaryRef Load(const fw::Variant& stored, int& dropped);
    // A record to put into the table, made from `record`, which nobody changes
    // any more (one just read from a file): when it is in stored form, a lazy
    // deep copy of it, whose stored form the next Update takes to be `record`
    // itself while the copy is unchanged; otherwise the record Load makes of
    // a stored record (values become their texts; arrays and data, which have
    // none, are left out), which the next Update converts.
    fw::DictionaryRef Adopt(const fw::DictionaryRef& record);
    // Adopt for each of `records`, in order (an import's many), with room
    // made for them at once.
    std::vector<fw::DictionaryRef> AdoptAll(const std::vector<fw::DictionaryRef>& records);
    // Room for `count` records more to be adopted before the next Update.
    void ExpectAdoptions(std::size_t count);
    // The stored form of `table`. Throws fw::TypeMismatchException for a
    // value without a text form (nothing is remembered then) and
    // fw::NilObjectException for a null table.
    fw::DictionaryRef Update(const fw::DictionaryRef& table);

private:
    // One entry of the table as last stored.
    struct Known {
        fw::DictionaryRef record;  // null for an entry that is not a record (converted each time)
        fw::Variant stored;         // its stored form; nil when left out
        // The record's DeepVersion when `stored` was made of it (or, for a
        // record made by Load or Adopt, read: the version of the record it
        // is a copy of).
        std::uint64_t version = 0;
    };
    using KnownRecords = fw::FlatHashMap<const fw::Dictionary*, Known>;
    static Known Convert(const fw::Variant& value);
    // Whether `record` holds what it held when `known` was made of it: the
    // save's one test, by the record's version.
    static bool Unchanged(const fw::Dictionary& record, const Known& known);
    // The stored form of `record`: the one known for it (as last stored, or
    // read when it was adopted) while it is unchanged, else made.
    Known StoredRecord(const fw::Variant& value) const;
    // What is known of `record` (adopted, or as last stored) while it is
    // unchanged; null otherwise.
    const Known* KnownFor(const fw::Dictionary& record) const;
    // Update without forgetting the adopted records.
    fw::DictionaryRef StoredFormOf(const fw::DictionaryRef& table);
    // Every record of `table` read: the stored table, and in `known` what is
    // known of its records, but for the records adopted since the last
    // Update and unchanged, whose addresses go to `adopted` (their map is
    // known as it stands).
    fw::DictionaryRef Rebuild(const fw::Dictionary& table, KnownRecords& known, bool& mirrors,
                              std::vector<const fw::Dictionary*>& adopted) const;
    // Knows `known` and the records `adopted` (of adopted_) as the records as last stored.
    void KnowRebuilt(KnownRecords known, const std::vector<const fw::Dictionary*>& adopted);
    // The stored form of `table` made from the previous one by the changes
    // told: the keys removed taken out of a copy of it, those stored put in
    // where the table put them, and the records of the keys named converted
    // (or reused while unchanged). Remembered; null (nothing remembered)
    // when the table holds anything but records under text keys now.
    fw::DictionaryRef Apply(const fw::Dictionary& table, const fw::TableChanges::Changes& changes);
    // Apply for changes that are only additions (TableChanges::Changes::
    // onlyAdditions): each record's stored form put in last under its key,
    // nothing looked up in the table.
    fw::DictionaryRef ApplyAdditions(const fw::Dictionary& table, const fw::TableChanges::Changes& changes);
    // Starts following `table` by its changes when the stored table holds
    // one stored record per entry of it, in its order.
    void Follow(const fw::DictionaryRef& table, bool mirrors);
    // The known records are `known` alone.
    void KnowOnly(KnownRecords known);
    // What Adopt makes of a record: the record for the table and, when it is
    // a copy of the record, the version it is known by.
    struct Adoption {
        fw::DictionaryRef made;
        std::uint64_t version = 0;
        bool copy = false;
    };
    static Adoption Adopted(const fw::DictionaryRef& record);
    // Knows the copy an adoption of `record` made as stored as `record`.
    void KnowAdoption(const Adoption& adoption, const fw::DictionaryRef& record);
    // Knows `known` as the record's as last stored (in the newest part).
    void Remember(Known known);
    // Forgets `record` (in every part).
    void Forget(const fw::Dictionary* record);
    // Takes the records adopted since the last Update in as a part of the
    // known ones, as their map stands, and keeps the parts few.
    void KnowAdopted();

    // Parts of the known records kept apart at the most: more are merged.
    static constexpr std::size_t kMostParts = 4;

    fw::DictionaryRef table_;
    // The table's records as last stored, in parts, the newest last: the
    // records an import's additions brought keep the map they were adopted
    // in (taking them in moves no entry), and a record is known by the
    // newest part that holds it.
    std::vector<KnownRecords> known_;
    fw::DictionaryRef stored_;  // the stored table; null when it must be made again
    KnownRecords adopted_;  // records made by Adopt since the last Update
    // The changes of table_ since the last Update, while `following_`.
    fw::TableChanges changes_;
    bool following_ = false;
    // Whether stored_ holds one stored record per entry of table_, in its order.
    bool mirrors_ = false;
};

// The stored form of `table` as a new dictionary (every record converted).
// Throws as StoredTable::Update.
fw::DictionaryRef StoredForm(const fw::Dictionary& table);

}  // namespace Globals
