#pragma once
// Which entries of a table (a dictionary of records under their keys) changed
// since a reader last looked, at a cost that follows the changes rather than
// the table's length: the table is watched (fw::Dictionary::Watch, which gives
// it a journal of its own) and the changes its dictionaries report are read
// from that journal.
//
// A change reaches the reader wherever it is made: a key of the table stored
// or removed, or any dictionary nested in one of its records changed, through
// any reference to it (a record held by an editor, a nested dictionary shared
// by two records, a lazy deep copy's nested copy). Each is told as the key
// of the record it changed, and the records changed inside are told as well.
// A record is told by the key it sits under; a table that holds one record
// under two keys cannot be read that way, nor a table replaced or emptied as
// a whole, nor one whose changes the journal lost: then the reader says it
// cannot tell (until it is Reset), and its owner reads the whole table.
//
// Keys stored into the table are read one by one while they are at most half
// of its entries (an import of many records into a large table costs each
// reader an entry a record, not a pass over the table): a record new to the
// table under a key new to it is listed without being looked up while every
// change a reader is told since its last look is such an addition; more of
// them than that (ManyAdditions) cost more read so than a pass. Other changes
// read one by one cost more than a reader's own pass over the whole table
// once they are many against it: when more of them wait unread than a
// quarter of the table's entries (and more than kFewChanges; nested copies
// handed out, which reading makes, are no changes, nor are keys stored), they
// are not read (ManyChanges). Either way every reader is told it cannot
// tell, as for a table replaced, and reads the whole table.
//
// The readers of one table share what is known of its records (the key of
// each record, the records each nested dictionary belongs to), which is kept
// with the table's journal while any reader follows it, so that following a
// table by several readers costs the memory of one. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"

namespace fw {

class TableChanges {
public:
    enum class Kind : std::uint8_t {
        Stored,   // the key stored in the table (added, or its value replaced)
        Removed,  // the key removed from the table
        Changed,  // the record under the key changed inside (at any depth)
    };
    struct Change {
        Variant key;  // as the change named it (a text key may differ in case from the table's)
        Kind kind = Kind::Stored;
    };
    struct Changes {
        // Every change in the order made; replaying the Stored and Removed
        // ones on a dictionary with the table's keys of the last look gives
        // the table's keys now, in its order.
        std::vector<Change> changes;
        // Each key named by a change, once, in the order first named.
        std::vector<Variant> keys;
        // The records the table held at the last look and holds no more
        // (addresses only: they may be gone).
        std::vector<const Dictionary*> gone;
        // The records of the table that may hold other values than at the
        // last look: each one changed inside (at any depth, while in the table
        // or taken out and put back), and each one that came into the table
        // (what it held before is not known). Addresses only, each once.
        std::vector<const Dictionary*> changed;
        // Whether every change is an addition: a key new to the table stored
        // with a record new to it (an import's records). Then `added` holds
        // the record stored under each of `keys`, in the same order (each
        // key spelt as the table spells it), so that a reader takes them in
        // without looking them up; otherwise `added` is empty.
        bool onlyAdditions = false;
        std::vector<DictionaryRef> added;
    };
    // What a reader follows.
    enum class Follow : std::uint8_t {
        Records,  // every change, with the records changed and gone
        Keys,     // only the keys stored and removed (Changes::changes; no
                  // Changed entries, nothing in `keys`, `gone` or `changed`)
    };

    // Changes that are always read one by one, whatever the table's length.
    static constexpr std::size_t kFewChanges = 1024;
    // Whether `changes` unread changes of a table of `entries` entries are
    // too many to read one by one: more than kFewChanges and more than a
    // quarter of the entries (where reading them costs about what the
    // readers' passes over the table cost; measured with the sessions list
    // and the save).
    static constexpr bool ManyChanges(std::size_t changes, std::size_t entries) noexcept {
        return changes > kFewChanges && changes > entries / 4;
    }
    // Whether `stored` keys stored unread into a table of `entries` entries
    // (as it is now) are too many to read one by one: more than kFewChanges
    // and more than half the entries (an import of more records than the
    // table held, which a reader's pass over the table takes in for less).
    static constexpr bool ManyAdditions(std::size_t stored, std::size_t entries) noexcept {
        return stored > kFewChanges && stored > entries / 2;
    }

    explicit TableChanges(Follow follow = Follow::Records);
    ~TableChanges();
    TableChanges(const TableChanges&) = delete;
    TableChanges& operator=(const TableChanges&) = delete;

    // Knows `table` as it is now and watches it; changes are told from here.
    // A null table forgets any.
    void Reset(const DictionaryRef& table);
    // The changes of `table` since Reset or the last Take; nullopt when they
    // cannot be told (not the table of Reset, or as above): Reset again.
    std::optional<Changes> Take(const DictionaryRef& table);

    class Shared;

private:
    class Private;
    std::unique_ptr<Private> d_;
};

}  // namespace fw
