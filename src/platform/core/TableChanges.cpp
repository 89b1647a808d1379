#include "platform/core/TableChanges.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/core/FlatHashMap.h"
#include "platform/core/Steps.h"

namespace fw {

namespace {

const Dictionary* RecordIn(const Variant& value) {
    return value.IsObject() ? dynamic_cast<const Dictionary*>(value.RawObject()) : nullptr;
}

}  // namespace

// One reader: what it has been told since it last looked.
class TableChanges::Private {
public:
    explicit Private(Follow follow) : follow(follow) {}

    // A key new to the table stored with a record new to it: while every
    // change told since the last look was such an addition, neither can be
    // among those told (each would have had to leave the table, which is
    // another change), so they are listed without looking them up.
    void Added(const Variant& key, const DictionaryRef& record) {
        if (follow == Follow::Keys || !exact) {
            Tell(key, Kind::Stored);
            Changed(record.get());
            return;
        }
        pending.changes.push_back(Change{key, Kind::Stored});
        pending.keys.push_back(key);
        pending.changed.push_back(record.get());
        pending.added.push_back(record);
    }
    // Room for `stored` keys stored more, so that what is told grows once.
    void Expect(std::size_t stored) {
        pending.changes.reserve(pending.changes.size() + stored);
        if (follow == Follow::Keys) return;
        pending.keys.reserve(pending.keys.size() + stored);
        pending.changed.reserve(pending.changed.size() + stored);
        if (exact) pending.added.reserve(pending.added.size() + stored);
    }
    void Tell(const Variant& key, Kind kind) {
        if (follow == Follow::Keys) {
            if (kind != Kind::Changed) pending.changes.push_back(Change{key, kind});
            return;
        }
        Inexact();
        if (kind == Kind::Changed && !pending.changes.empty() && pending.changes.back().kind == Kind::Changed &&
            VariantKeyEqual()(pending.changes.back().key, key)) {
            return;
        }
        pending.changes.push_back(Change{key, kind});
        if (named.insert(key).second) pending.keys.push_back(key);
    }
    void Changed(const Dictionary* record) {
        if (follow != Follow::Records) return;
        Inexact();
        if (changed.insert(record).second) pending.changed.push_back(record);
    }
    void Gone(const Dictionary* record) {
        if (follow != Follow::Records) return;
        Inexact();
        if (gone.insert(record).second) pending.gone.push_back(record);
    }
    void Clear() {
        pending = Changes();
        named.clear();
        changed.clear();
        gone.clear();
        exact = true;
    }

    // From a change other than an addition on, the keys and records told
    // are looked up in the sets before they are listed.
    void Inexact() {
        if (!exact) return;
        exact = false;
        pending.added.clear();
        named.insert(pending.keys.begin(), pending.keys.end());
        changed.insert(pending.changed.begin(), pending.changed.end());
        gone.insert(pending.gone.begin(), pending.gone.end());
    }

    const Follow follow;
    DictionaryRef table;
    Shared* shared = nullptr;  // kept with the table's journal
    bool lost = false;         // cannot tell until Reset
    Changes pending;
    bool exact = true;  // every change in `pending` an addition: the sets below are empty
    std::unordered_set<Variant, VariantKeyHash, VariantKeyEqual> named;
    std::unordered_set<const Dictionary*> changed;
    std::unordered_set<const Dictionary*> gone;
};

// What the readers of one table know of it as of the last reading of its
// journal: the record under each key, the key of each record, and the
// dictionaries nested in each record (those that can change), so that a
// change reported by any of them names its record. Each reading of the
// journal tells every reader what it read.
class TableChanges::Shared : public DictionaryJournal::Shared {
public:
    explicit Shared(const Dictionary& table) : table(table), reader(table) {}

    // The readers' knowledge of `table`, made when the first one comes.
    static Shared& Of(const Dictionary& table) {
        std::unique_ptr<DictionaryJournal::Shared>& slot = table.Watch().SharedState();
        if (!slot) slot = std::make_unique<Shared>(table);
        return static_cast<Shared&>(*slot);
    }

    void Attach(Private* reader) { readers.push_back(reader); }
    // Lets a reader go; the last one to go ends what they shared.
    void Detach(Private* reader) {
        std::erase(readers, reader);
        if (readers.empty()) table.Watch().SharedState().reset();  // ends this object
    }

    // Reads what the journal holds, telling every reader that can still tell;
    // too many changes to read one by one are not read, and no reader can tell.
    void Read() {
        if (!reader.Read(entries)) {
            CannotTell();
            return;
        }
        if (!mapped) return;
        Steps::Count(entries.size());
        // Keys stored into the table (an import's additions) cost each reader
        // an entry while they are at most half the table; other changes, many
        // against the table, are not read one by one.
        const auto other = static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [&](const auto& e) {
            return e.change != DictionaryJournal::Change::HandedOut &&
                   (e.dictionary != &table || e.change != DictionaryJournal::Change::Stored);
        }));
        const auto handed = static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](const auto& e) {
            return e.change == DictionaryJournal::Change::HandedOut;
        }));
        const std::size_t stored = entries.size() - other - handed;
        if (ManyChanges(other, static_cast<std::size_t>(table.Count())) ||
            ManyAdditions(stored, static_cast<std::size_t>(table.Count()))) {
            CannotTell();
            return;
        }
        // Room for many keys stored, so that the map grows once (a few grow
        // it as insertions do, by doubling).
        if (stored > kFewChanges) {
            keyOfRecord.reserve(keyOfRecord.size() + stored);
            ForEachReader([&](Private& r) { r.Expect(stored); });
        }
        // (The records stored are looked up a few entries ahead.)
        constexpr std::size_t kAhead = 8;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i + kAhead < entries.size() && entries[i + kAhead].dictionary == &table) {
                if (const Dictionary* ahead = RecordIn(entries[i + kAhead].value)) keyOfRecord.Prefetch(ahead);
            }
            if (!Take(entries[i])) {
                CannotTell();
                return;
            }
        }
        // The records still out of the table are gone.
        for (const auto& out : outside) {
            const Dictionary* record = out.first;
            UnmapNested(record);
            ForEachReader([&](Private& r) { r.Gone(record); });
        }
        outside.clear();
        changedOutside.clear();
        entries.clear();
    }

    // Knows the table as it is now; `mapped` is false when it cannot be told
    // by key (a record under two keys).
    void Map() {
        Forget();
        reader.Skip();
        keyOfRecord.reserve(static_cast<std::size_t>(table.Count()));
        Steps::Count(static_cast<std::uint64_t>(table.Count()));
        for (const auto& entry : table) {
            const Dictionary* record = RecordIn(entry.value);
            if (record == nullptr) continue;
            if (!keyOfRecord.try_emplace(record, entry.key).second) {
                // One record under two keys: its changes could not name one key.
                Forget();
                return;
            }
            MapNested(record);
        }
        mapped = true;
    }

    const Dictionary& table;
    DictionaryJournal::Reader reader;
    std::vector<Private*> readers;
    bool mapped = false;

private:
    template <class Tell>
    void ForEachReader(Tell&& tell) {
        for (Private* r : readers) {
            if (!r->lost) tell(*r);
        }
    }

    void CannotTell() {
        ForEachReader([](Private& r) { r.lost = true; });
        Forget();
        entries.clear();
    }

    void Forget() {
        mapped = false;
        handed.clear();
        handedBy.clear();
        indexed = 0;
        keyOfRecord.clear();
        outside.clear();
        changedOutside.clear();
        recordsOfNested.clear();
        nestedOfRecord.clear();
    }

    // Takes in one entry of the journal; false when the table cannot be told by key.
    bool Take(const DictionaryJournal::Entry& entry) {
        if (entry.dictionary == &table) {
            switch (entry.change) {
                case DictionaryJournal::Change::Stored: {
                    DictionaryRef added;
                    if (!StoreKey(entry, added)) return false;
                    if (added != nullptr) {
                        ForEachReader([&](Private& r) { r.Added(entry.key, added); });
                    } else {
                        ForEachReader([&](Private& r) { r.Tell(entry.key, Kind::Stored); });
                    }
                    return true;
                }
                case DictionaryJournal::Change::Removed:
                    Unmap(entry.key, entry.value);
                    ForEachReader([&](Private& r) { r.Tell(entry.key, Kind::Removed); });
                    return true;
                case DictionaryJournal::Change::Replaced:
                case DictionaryJournal::Change::HandedOut:
                    return false;
            }
            return true;
        }
        if (entry.change == DictionaryJournal::Change::HandedOut) {
            // Nothing changed: the copy is nested where its source was, found
            // when it first reports a change (most copies handed out are only read).
            // Only copies handed out by this table's records (or by what is
            // nested in them, copies still to be placed included) are kept.
            const Dictionary* copy = RecordIn(entry.key);
            if (copy != nullptr &&
                (indexed < handed.size() || keyOfRecord.contains(entry.dictionary) ||
                 outside.count(entry.dictionary) != 0 || recordsOfNested.count(entry.dictionary) != 0 ||
                 handedBy.count(entry.dictionary) != 0)) {
                handed.emplace_back(copy, entry.dictionary);
            }
            return true;
        }
        // A record, or a dictionary nested in records: each record changed.
        RecordsOf(entry.dictionary, records);
        for (const Dictionary* record : records) {
            // Its nesting as it is now (the change may have stored a dictionary).
            UnmapNested(record);
            MapNested(record);
            const auto* keyed = keyOfRecord.find(record);
            if (keyed == nullptr) {
                if (outside.count(record) != 0) changedOutside.insert(record);
                continue;
            }
            ForEachReader([&](Private& r) {
                r.Tell(keyed->second, Kind::Changed);
                r.Changed(record);
            });
        }
        return true;
    }

    // The records `dictionary` is (or is nested in), into `out`, among those
    // of the table and those taken out of it during this reading; a copy
    // handed out is taken among the nested dictionaries of its records then.
    void RecordsOf(const Dictionary* dictionary, std::vector<const Dictionary*>& out) {
        out.clear();
        const Dictionary* at = dictionary;
        for (int depth = 0; depth <= Dictionary::kDeepest && at != nullptr; ++depth) {
            if (keyOfRecord.contains(at) || outside.count(at) != 0) out.push_back(at);
            auto [from, to] = recordsOfNested.equal_range(at);
            for (auto it = from; it != to; ++it) out.push_back(it->second);
            if (!out.empty()) break;
            // A copy handed out since: nested where the dictionary that handed it out is.
            for (; indexed < handed.size(); ++indexed) handedBy.insert_or_assign(handed[indexed].first, handed[indexed].second);
            const auto by = handedBy.find(at);
            at = by != handedBy.end() ? by->second : nullptr;
        }
        if (at == dictionary) return;
        for (const Dictionary* record : out) {
            recordsOfNested.emplace(dictionary, record);
            nestedOfRecord[record].push_back(dictionary);
        }
    }

    void MapNested(const Dictionary* record) {
        std::vector<const Dictionary*> nested;
        record->NestedDictionaries(nested);
        if (nested.empty()) return;
        for (const Dictionary* inner : nested) recordsOfNested.emplace(inner, record);
        nestedOfRecord[record] = std::move(nested);
    }

    void UnmapNested(const Dictionary* record) {
        const auto found = nestedOfRecord.find(record);
        if (found == nestedOfRecord.end()) return;
        for (const Dictionary* inner : found->second) {
            auto [from, to] = recordsOfNested.equal_range(inner);
            for (auto at = from; at != to;) {
                at = at->second == record ? recordsOfNested.erase(at) : std::next(at);
            }
        }
        nestedOfRecord.erase(found);
    }

    // Takes in a key stored, by the values its entry gives: as Unmap and
    // MapKey, taking a key new to the table stored with a record new to it
    // (an addition, given in `added`) without looking anything else up;
    // false as MapKey.
    bool StoreKey(const DictionaryJournal::Entry& entry, DictionaryRef& added) {
        if (!entry.added) {
            Unmap(entry.key, entry.replaced);
            return MapKey(entry.key, entry.value);
        }
        const Dictionary* record = RecordIn(entry.value);
        if (record == nullptr || (!outside.empty() && outside.count(record) != 0) ||
            !keyOfRecord.try_emplace(record, entry.key).second) {
            // Not a record new to the table: as any key stored.
            return MapKey(entry.key, entry.value);
        }
        MapNested(record);
        added = std::static_pointer_cast<Dictionary>(entry.value.AsObjectRef());
        return true;
    }

    // Forgets that `value` (what the table held under `key`) is there; its
    // record is out of the table until it is stored again (its nesting
    // still known, held meanwhile).
    void Unmap(const Variant& key, const Variant& value) {
        const Dictionary* record = RecordIn(value);
        if (record == nullptr) return;
        auto* keyed = keyOfRecord.find(record);
        if (keyed == nullptr || !VariantKeyEqual()(keyed->second, key)) return;
        keyOfRecord.erase(keyed);
        outside.emplace(record, std::static_pointer_cast<Dictionary>(value.AsObjectRef()));
    }

    // Knows `value` as stored under `key`; false when its record sits under
    // another key as well.
    bool MapKey(const Variant& key, const Variant& value) {
        const Dictionary* record = RecordIn(value);
        if (record == nullptr) return true;
        if (auto* keyed = keyOfRecord.find(record); keyed != nullptr) {
            if (VariantKeyEqual()(keyed->second, key)) {
                UnmapNested(record);
                MapNested(record);
                return true;
            }
            // Under another key still, or moved from it (its removal follows
            // or came before).
            if (const Variant* there = table.Find(keyed->second); there != nullptr && RecordIn(*there) == record) {
                return false;
            }
            keyed->second = key;
            UnmapNested(record);
            MapNested(record);
            return true;
        }
        keyOfRecord.try_emplace(record, key);
        if (const auto out = outside.find(record); out != outside.end()) {
            // Back in: changed if it changed while out.
            outside.erase(out);
            UnmapNested(record);
            MapNested(record);
            if (changedOutside.erase(record) != 0) ForEachReader([&](Private& r) { r.Changed(record); });
            return true;
        }
        // A record the readers did not know: what it holds is new to them.
        MapNested(record);
        ForEachReader([&](Private& r) { r.Changed(record); });
        return true;
    }

    std::vector<DictionaryJournal::Entry> entries;
    std::vector<const Dictionary*> records;
    // The key of each record of the table (held by the table, and once out
    // of it by the journal's entry of the change that took it out, until
    // that entry is read).
    FlatHashMap<const Dictionary*, Variant> keyOfRecord;
    // Records taken out of the table during this reading (held, their
    // nesting still known), and those of them that changed while out.
    std::unordered_map<const Dictionary*, DictionaryRef> outside;
    std::unordered_set<const Dictionary*> changedOutside;
    std::unordered_multimap<const Dictionary*, const Dictionary*> recordsOfNested;
    std::unordered_map<const Dictionary*, std::vector<const Dictionary*>> nestedOfRecord;
    // The nested copies handed out, each with the dictionary that handed it
    // out, in the order handed; those up to `indexed` also by copy.
    std::vector<std::pair<const Dictionary*, const Dictionary*>> handed;
    std::unordered_map<const Dictionary*, const Dictionary*> handedBy;
    std::size_t indexed = 0;
};

TableChanges::TableChanges(Follow follow) : d_(std::make_unique<Private>(follow)) {}

TableChanges::~TableChanges() {
    if (d_->shared != nullptr) d_->shared->Detach(d_.get());
}

void TableChanges::Reset(const DictionaryRef& table) {
    Private& d = *d_;
    if (d.shared != nullptr && table.get() != &d.shared->table) {
        d.shared->Detach(d_.get());
        d.shared = nullptr;
    }
    d.Clear();
    d.lost = false;
    d.table = table;
    if (!table) return;
    if (d.shared == nullptr) {
        d.shared = &Shared::Of(*table);
        d.shared->Attach(d_.get());
    }
    // What the others have not read yet is theirs; this reader starts here.
    d.lost = true;
    d.shared->Read();
    if (!d.shared->mapped) d.shared->Map();
    d.lost = !d.shared->mapped;
}

std::optional<TableChanges::Changes> TableChanges::Take(const DictionaryRef& table) {
    Private& d = *d_;
    if (d.shared == nullptr || !table || table != d.table) {
        d.lost = true;
        d.Clear();
        return std::nullopt;
    }
    d.shared->Read();
    if (d.lost) {
        d.Clear();
        return std::nullopt;
    }
    Changes out = std::move(d.pending);
    out.onlyAdditions = d.follow == Follow::Records && d.exact && !out.changes.empty();
    d.Clear();
    return out;
}

}  // namespace fw
