#pragma once
// The framework's Dictionary: an insertion-ordered map from Variant keys to
// Variant values, shared by reference (DictionaryRef).
//
// Keys: texts match without regard to letter case (Text.h's rule) and the
// dictionary keeps the spelling stored first; Int32 and Int64 keys match by
// value; Single and Double keys match by value among themselves (-0 matches
// 0, every NaN matches every NaN); Currency, Date, Boolean and Color keys
// match their own kind by value; object keys by identity; nil matches nil.
// Keys of different kinds never match: the Int64 1, the Double 1.0, the
// Currency 1.0000 and the text "1" are four different keys.
//
// Order: entries are listed (Key(i), ValueAt(i), Keys(), iteration) in the
// order their keys were first added. Assigning to an existing key keeps its
// place; a removed key that is added again goes last.
//
// Cost: lookups, assignments and removals take constant time on average.
// Removal leaves a gap that the next access by position closes (one pass
// over the entries), so reading by position after each of many removals is
// linear each time; iteration with begin()/end() never compacts, nor does a
// copy (the gaps stay with the entries it shares until one of the two
// changes, which leaves them behind).
//
// Memory: a dictionary of a few entries (most of a preferences file's) takes
// its object, one block for its entries' bookkeeping and its entries; only
// past eight entries does it get a slot table as well (below that, a lookup
// compares the entries' stored hashes in turn).
//
// Sharing: a copy (the copy constructor, Clone, LazyDeepCopy) shares the
// entries of its source until either of them changes, which copies them
// first; so a copy costs constant time, and a dictionary that only shares
// entries with others takes no memory for them. A large dictionary (from
// 4,096 entries) keeps its entries and its index in pages, which its copies
// share page by page: a change of one of them copies the pages it writes
// into, not every entry, so a table of 200,000 entries copied and changed in
// one entry costs about a thousand entries' copying.
//
// Versions: every dictionary has a version, a number taken from one
// process-wide counter whenever it is made or changed; DeepVersion() is the
// highest version in a dictionary and the dictionaries nested in it. So a
// dictionary whose DeepVersion() is the same as before holds what it held
// (nested dictionaries included), which lets a caller keep something it
// derived from it.
//
// Watching: a table watched (Watch) gets a change journal of its own
// (DictionaryJournal below), to which it and every dictionary nested in it
// report each change of their entries: a key stored, a key
// removed, all entries replaced at once, or a nested copy handed out by a lazy
// deep copy. Dictionaries nested in a watched one are watched too, those
// stored into it later and the copies it hands out included, so a change
// at any depth of a watched table (kDeepest levels) is reported by the
// dictionary it happens in. A copy of a watched dictionary is not watched.
// Each watched dictionary holds the journal it reports to: there is no
// limit on the tables watched at once, and a dictionary that outlives its
// table holds that table's journal, ended (it reports nowhere), never
// another's. Watched dictionaries belong to the main thread.
//
// Not thread-safe; like everything in the application it belongs to the
// main thread. Two dictionaries that share entries may each be used by one
// thread of its own (a change copies what is shared first and never writes
// into shared entries; a copy writes nothing into its source). A dictionary
// that nobody changes any more (a stored value) may also be read by several
// threads at once, by lookups, iteration and copies, unless it is a lazy
// deep copy (which takes in its nested copies as it is read); reading it by
// position closes its gaps in place, so that is for one thread alone.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Variant.h"

namespace fw {

// Key matching as a Dictionary does it, for other hashed containers.
struct VariantKeyHash {
    std::size_t operator()(const Variant& key) const noexcept;
};
struct VariantKeyEqual {
    bool operator()(const Variant& a, const Variant& b) const noexcept;
};

class Dictionary;

// The journal of one watched table (Dictionary::Watch): the changes its
// dictionaries (the table and every dictionary nested in it) report, for the
// readers that follow it (fw::TableChanges). The table owns its journal: it
// is made by the table's first Watch() and ends with the table (its readers
// read nothing more; the object itself goes with the last dictionary that
// still holds it, reporting nowhere). Entries are
// kept from the oldest a reader has not read yet; with no reader, nothing is
// kept. Should more than kMostEntries pile up unread, they are dropped and
// every reader is told it lost them. Main thread only.
class DictionaryJournal {
public:
    enum class Change : std::uint8_t {
        Stored,     // `key` stored (added, or its value replaced)
        Removed,    // `key` removed
        Replaced,   // every entry replaced at once (key nil)
        HandedOut,  // a lazy deep copy handed out a nested copy (key: the copy)
    };
    struct Entry {
        const Dictionary* dictionary = nullptr;  // an address only: it may be gone
        Variant key;
        Change change = Change::Stored;
        // Whether a Stored key was new to the dictionary (not a value replaced).
        bool added = false;
        // For the table's own entries (not those of dictionaries nested in
        // it): the value a Stored change stored or a Removed one removed, and
        // the value a Stored change replaced; held, so that what left the
        // table is there to read until the entry is read.
        Variant value;
        Variant replaced;
    };
    static constexpr std::size_t kMostEntries = std::size_t{1} << 20;

    // What the readers of one table share (TableChanges keeps its knowledge
    // of the table's records here), kept with the journal and ended with it.
    class Shared {
    public:
        virtual ~Shared() = default;
    };

    // One reader's place in the journal of `table`, from the time it is made
    // (it watches the table). When the table ends first, the reader reads
    // nothing more.
    class Reader {
    public:
        explicit Reader(const Dictionary& table);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        // The entries reported since it was made or last read, oldest first,
        // into `out` (replacing what it held); false, with `out` empty, when
        // some of them were dropped unread.
        bool Read(std::vector<Entry>& out);
        // Forgets what is unread (and that any was lost).
        void Skip();
        // How many changes wait unread: entries other than the nested
        // copies handed out (which only reading makes); 0 once the table has ended.
        std::size_t UnreadChanges() const noexcept;

    private:
        friend class DictionaryJournal;
        DictionaryJournal* journal_;
        std::uint64_t next_ = 0;  // the journal's number of the next entry to read
        std::uint64_t changesBefore_ = 0;  // the journal's count of changes before it
        bool lost_ = false;
    };

    ~DictionaryJournal();
    DictionaryJournal(const DictionaryJournal&) = delete;
    DictionaryJournal& operator=(const DictionaryJournal&) = delete;

    // The table; only while it lives.
    const Dictionary& Table() const noexcept { return *table_; }
    // What the readers keep here; null until one of them puts something.
    std::unique_ptr<Shared>& SharedState() noexcept { return shared_; }

private:
    friend class Dictionary;
    explicit DictionaryJournal(const Dictionary& table) : table_(&table) {}
    void Append(const Dictionary* dictionary, const Variant& key, Change change);
    // A change of the table's own entries, with its values (see Entry).
    void AppendOfTable(const Variant& key, Change change, bool added, const Variant& value, const Variant& replaced);
    // Drops the entries every reader has read.
    void Trim();
    std::uint64_t End() const noexcept { return first_ + entries_.size(); }
    // The table has ended: its readers read nothing more and nothing is kept.
    void TableEnded() noexcept;
    // One dictionary more, or one less, holds the journal (Dictionary::ReportTo);
    // the journal ends when none holds it and no reader reads it.
    void Hold() noexcept { ++holders_; }
    void Release() noexcept;

    const Dictionary* table_;  // null once it has ended
    std::size_t holders_ = 0;
    std::deque<Entry> entries_;
    std::uint64_t first_ = 0;  // the number of entries_.front()
    std::uint64_t changes_ = 0;  // the entries appended that are changes (not HandedOut), ever
    std::vector<Reader*> readers_;
    std::unique_ptr<Shared> shared_;
};

class Dictionary : public Object {
public:
    struct Entry {
        Variant key;
        Variant value;
    };

    Dictionary();
    Dictionary(std::initializer_list<std::pair<Variant, Variant>> entries);
    Dictionary(const Dictionary& other);
    Dictionary& operator=(const Dictionary& other);
    ~Dictionary() override;

    std::string ClassName() const override { return "Dictionary"; }

    std::int64_t Count() const noexcept { return static_cast<std::int64_t>(data_->live); }

    // The key and value at position `index` (0 .. Count() - 1);
    // OutOfBoundsException outside.
    Variant Key(std::int64_t index) const;
    Variant ValueAt(std::int64_t index) const;

    bool HasKey(const Variant& key) const noexcept;
    // The value stored under `key`; KeyNotFoundException when there is none.
    Variant Value(const Variant& key) const;
    // The value stored under `key`, or `fallback`.
    Variant Lookup(const Variant& key, const Variant& fallback = Variant()) const;
    // The stored value, or null. The pointer stays valid until the
    // dictionary is next changed or read by position.
    const Variant* Find(const Variant& key) const;
    // The stored value, or null, to be read only: where a lazy deep copy has
    // not handed out its copy of a nested dictionary yet, its source's
    // dictionary itself (which must not be changed), so that reading makes no
    // copy. The pointer stays valid as Find's does.
    const Variant* Peek(const Variant& key) const;

    // Asks for the memory where `key` is looked up, for a caller that goes
    // through many keys of a large dictionary: done a few keys ahead, the
    // cache misses overlap instead of following one another. Changes nothing.
    void Prefetch(const Variant& key) const noexcept;

    // Stores `value` under `key`: a new key goes last, an existing one keeps
    // its place and its stored spelling.
    void Set(const Variant& key, Variant value);
    // Stores `value` under `key` when no key matches it (the entry goes
    // last) and returns true; otherwise changes nothing (`value` included)
    // and returns false.
    bool Add(const Variant& key, Variant&& value);
    // The same for a caller that has the key's VariantKeyHash at hand.
    bool Add(const Variant& key, Variant&& value, std::size_t keyHash);
    // Makes room for `count` entries in all, so that adding up to that many
    // allocates nothing more: for a dictionary about to be filled whose size
    // is known (one read from a file). Changes no entry; like a change, it
    // ends what Find handed out.
    void Reserve(std::size_t count);
    // Removes the entry of `key`; KeyNotFoundException when there is none.
    // The others keep their order.
    void Remove(const Variant& key);
    // Removes the entry of `key` when there is one; returns whether it did.
    bool RemoveIfPresent(const Variant& key);
    void RemoveAll() noexcept;

    // An entry for FromDistinct: its key matches no other key of the
    // entries it comes with, and `hash` is the key's VariantKeyHash.
    struct DistinctEntry {
        Variant key;
        Variant value;
        std::size_t hash = 0;
    };
    // A new dictionary of `count` entries taken from `entries` (left nil),
    // in that order, with no room kept for more: for a reader that has
    // checked that no two of the keys match (a file's dictionary of a few
    // entries), which then makes it in one step instead of adding and
    // looking up its entries one by one.
    static DictionaryRef FromDistinct(DistinctEntry* entries, std::size_t count);

    // Gives back the room kept for entries still to come: for a dictionary
    // that is complete (one just read from a file). Keeps the entries, their
    // order and the version; like a change, it ends what Find handed out.
    void ShrinkToFit();

    std::vector<Variant> Keys() const;
    std::vector<Variant> Values() const;

    // A new dictionary with the same entries in the same order; the values
    // themselves are shared (nested dictionaries included). Constant time.
    DictionaryRef Clone() const;
    // A copy that behaves as DeepCopy's (nested dictionaries, to any depth,
    // are copies of their own, changed without changing this one), made as it
    // is used: it shares this dictionary's entries, and a nested dictionary is
    // copied (in constant time, by LazyDeepCopy) when the copy first hands it
    // out. For a value nobody changes any more (a stored value): this
    // dictionary and those nested in it must not change afterwards. Nesting
    // shared between two places gives two copies.
    DictionaryRef LazyDeepCopy() const;

    // Whether this dictionary is a copy of `source` (Clone, LazyDeepCopy)
    // that still holds what it held when made: it shares `source`'s entries
    // and every nested copy it handed out is such a copy of its own source.
    // (A copy that was changed, or took its nested copies in, is not.)
    bool UnchangedCopyOf(const Dictionary& source) const noexcept;

    // How deep nesting is followed (DeepVersion, Watch, NestedDictionaries):
    // as deep as a stored form goes (fw::kPropertyListMaxDepth).
    static constexpr int kDeepest = 256;

    // The highest version of this dictionary and of the dictionaries nested
    // in it (see Versions above); kDeepest levels deep at most.
    std::uint64_t DeepVersion() const;
    // This dictionary's own version (not its nested dictionaries').
    std::uint64_t Version() const noexcept { return version_; }

    // Watches this dictionary as a table, with a journal of its own, and
    // every dictionary nested in it (see Watching above): its journal, made at
    // the first call (which also takes it and its nesting away from the table
    // they were watched with before, if any). Stops at a dictionary already
    // watched with this table, whose nesting
    // is watched already.
    DictionaryJournal& Watch() const;
    // Whether it reports to the journal of a table that lives.
    bool Watched() const noexcept {
        const DictionaryJournal* journal = Journal();
        return journal != nullptr && journal->table_ != nullptr;
    }
    // The dictionaries nested in this one that can still change, to any
    // depth (kDeepest levels at most), into `out`: those of its entries, and for
    // a lazy deep copy only the nested copies it handed out (the others are
    // its source's, which nobody changes). Reads without taking anything in.
    void NestedDictionaries(std::vector<const Dictionary*>& out) const;
    // The key as this dictionary stores it (its spelling of a text key), or
    // nil when there is no such key.
    Variant StoredKey(const Variant& key) const;

    // Iteration over the entries in order. Any change of the dictionary
    // invalidates the iterators.
    class const_iterator {
    public:
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using reference = const Entry&;
        using pointer = const Entry*;
        using iterator_category = std::forward_iterator_tag;

        const_iterator() = default;
        reference operator*() const { return owner_->data_->At(index_).entry; }
        pointer operator->() const { return &owner_->data_->At(index_).entry; }
        const_iterator& operator++() {
            ++index_;
            Skip();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }

    private:
        friend class Dictionary;
        const_iterator(const Dictionary* owner, std::size_t index) : owner_(owner), index_(index) { Skip(); }
        void Skip() {
            const Storage& data = *owner_->data_;
            const std::size_t size = data.Size();
            while (index_ < size && !data.At(index_).live) ++index_;
        }
        const Dictionary* owner_ = nullptr;
        std::size_t index_ = 0;
    };
    const_iterator begin() const {
        Own();
        return const_iterator(this, 0);
    }
    const_iterator end() const { return const_iterator(this, data_->Size()); }

private:
    struct Item {
        Entry entry;
        std::uint32_t hash = 0;  // the low 32 bits of the key's hash
        bool live = true;
    };

    // A large dictionary keeps its items and its slots in pages, which its
    // copies share page by page: a change copies the page it writes into
    // (when another copy shares it), not every entry.
    static constexpr std::size_t kPageItems = 1024;
    static constexpr std::size_t kPageSlots = 4096;
    struct ItemPage {
        Item items[kPageItems];  // all in use, but in the last page
    };
    struct SlotPage {
        std::uint32_t at[kPageSlots] = {};
    };
    struct Pages {
        std::vector<std::shared_ptr<ItemPage>> itemPages;
        std::vector<std::shared_ptr<SlotPage>> slotPages;
        std::size_t size = 0;  // items in all
    };

    // The entries, shared between copies until one of them changes.
    struct Storage {
        Storage() = default;
        Storage(const Storage& other);
        Storage& operator=(const Storage&) = delete;

        // Entries in first-added order (removed ones marked dead until
        // compacted): `items` of a dictionary in one piece, `pages` of a large one.
        std::size_t Size() const noexcept { return pages ? pages->size : items.size(); }
        const Item& At(std::size_t index) const noexcept {
            return pages ? pages->itemPages[index / kPageItems]->items[index % kPageItems] : items[index];
        }
        // The item to change (its page copied first when another copy shares it).
        Item& WritableAt(std::size_t index);
        void Append(Item item);
        void DropLast();
        // The open-addressing index (0 empty, kTombstone removed, else item
        // index + 1) of SlotCount() slots; none while there are at most
        // kScanned items, which a lookup compares in turn.
        bool Indexed() const noexcept { return slotBits != 0; }
        std::size_t SlotCount() const noexcept { return slotBits != 0 ? std::size_t{1} << slotBits : 0; }
        std::uint32_t SlotAt(std::size_t slot) const noexcept {
            return pages ? pages->slotPages[slot / kPageSlots]->at[slot % kPageSlots] : slotTable[slot];
        }
        void SetSlot(std::size_t slot, std::uint32_t value);

        std::vector<Item> items;
        std::unique_ptr<std::uint32_t[]> slotTable;
        std::unique_ptr<Pages> pages;
        std::uint32_t usedSlots = 0;  // live and tombstone slots
        std::uint32_t dead = 0;       // dead items
        std::uint32_t live = 0;
        std::uint8_t slotBits = 0;    // the slot count's logarithm; 0: no slots
    };
    using StorageRef = std::shared_ptr<Storage>;
    // A nested dictionary handed out by a lazy deep copy: its item's position
    // and the copy made of it.
    struct NestedCopy {
        std::size_t index;
        Variant copy;
    };
    // What only a lazy deep copy needs, made when first needed.
    struct LazyCopyState {
        // Nested copies handed out by Find before Own().
        std::vector<NestedCopy> handed;
        // Entries replaced by Own(), kept until the next change so that
        // pointers from Find stay valid.
        StorageRef previous;
        // The journal the dictionary reports to, while it has this state.
        DictionaryJournal* journal = nullptr;
    };

    static StorageRef EmptyStorage();
    // The entries, owned by this dictionary alone (copied first when shared);
    // Writable also takes a new version.
    Storage& Unshared() const;
    Storage& Writable();
    // The entries to share with a copy (compacted, nested copies made).
    StorageRef SharedData() const;
    // A lazy deep copy takes its nested copies into its own entries.
    void Own() const;
    // The value of item `index` as handed out: a lazy deep copy's own copy of
    // a nested dictionary.
    const Variant& Handed(std::size_t index) const;
    const std::vector<NestedCopy>* HandedCopies() const noexcept {
        const LazyCopyState* state = LazyState();
        return state != nullptr ? &state->handed : nullptr;
    }
    // The lazy copy state (null when it has none), made when it has none, or
    // taken away (to be released by the caller after its change).
    LazyCopyState* LazyState() const noexcept {
        return (side_ & kLazyStateTag) != 0 ? reinterpret_cast<LazyCopyState*>(side_ & ~kLazyStateTag) : nullptr;
    }
    LazyCopyState& MadeLazyState() const;
    std::unique_ptr<LazyCopyState> TakeLazyState() const noexcept;
    // The journal it reports to; null when none.
    DictionaryJournal* Journal() const noexcept {
        if ((side_ & kLazyStateTag) != 0) return LazyState()->journal;
        return reinterpret_cast<DictionaryJournal*>(side_);
    }
    // Reports to `journal` from now on (null: to none), letting go of the one before.
    void ReportTo(DictionaryJournal* journal) const noexcept;
    std::uint64_t DeepVersionAt(int depth) const;
    void NestedAt(std::vector<const Dictionary*>& out, int depth) const;
    // Makes the dictionaries nested in this one report to `journal`, down
    // to those that report to it already.
    void WatchNested(DictionaryJournal* journal, int depth) const;
    // Calls `visit` with each nested dictionary that can change (see NestedDictionaries), one level down.
    template <class Visit>
    void ForEachChangeableNested(Visit&& visit) const;
    // A watched dictionary's report of a change (see DictionaryJournal).
    void Report(const Variant& key, DictionaryJournal::Change change) const;
    // The report of a key stored (`added`: new to the dictionary; `replaced`:
    // the value it held) or removed (`value`: the value it held), which the
    // table of the journal gives with its values.
    void ReportStored(const Variant& key, bool added, const Variant& value, const Variant& replaced) const;
    void ReportRemoved(const Variant& key, const Variant& value) const;
    // Watches `value` when it is a dictionary and this one is watched.
    void WatchStored(const Variant& value) const;

    // The item of `key` in `data` (npos when there is none); with a slot
    // table, `slot` receives the key's slot, or the free one where it would go.
    static std::size_t Locate(const Storage& data, const Variant& key, std::uint32_t hash, std::size_t& slot) noexcept;
    std::size_t IndexOf(const Variant& key) const noexcept;  // item index or npos
    // Adds an entry whose key is not there.
    static void Insert(Storage& data, const Variant& key, Variant value, std::uint32_t hash);
    // Indexes the items anew: in a new slot table, or in none (the items are
    // scanned; at most kScanned of them).
    static void Reindex(Storage& data, bool withSlots, std::size_t room = 0);
    static void CompactItems(Storage& data);
    // Moves a dictionary's items and slots into pages.
    static void ToPages(Storage& data);
    void Compact() const;
    const Item& LiveItem(std::int64_t index) const;

    mutable StorageRef data_;
    // One word for what few dictionaries need: the journal it reports to
    // (null: none), or its lazy copy state (tagged kLazyStateTag), which then
    // holds the journal.
    static constexpr std::uintptr_t kLazyStateTag = 1;
    mutable std::uintptr_t side_ = 0;
    // A lazy deep copy whose nested dictionaries are still its source's.
    mutable std::uint64_t lazy_ : 1 = 0;
    // 63 bits share a word with the flag: the process-wide counter never gets
    // near 2^63.
    std::uint64_t version_ : 63;
};

// A copy of `source` in which every value that is a Dictionary is itself
// deep-copied, to any depth; every other value (and every key) is shared.
// A dictionary reached twice is copied once, so shared and cyclic nesting is
// kept as it is (and a dictionary that contains itself does not recurse
// forever).
DictionaryRef DeepCopy(const Dictionary& source);
// A null source gives a new, empty dictionary.
DictionaryRef DeepCopy(const DictionaryRef& source);

}  // namespace fw
