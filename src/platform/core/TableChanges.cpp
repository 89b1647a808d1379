#include "platform/core/TableChanges.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/core/Steps.h"

namespace fw {

namespace {

const Dictionary* RecordIn(const Variant& value) {
    return value.IsObject() ? dynamic_cast<const Dictionary*>(value.RawObject()) : nullptr;
}

}  // namespace

// What the reader knows of the table as of its last look: the record under
// each key, the key of each record, and the dictionaries nested in each
// record (those that can change), so that a change reported by any of them
// names its record.
class TableChanges::Private {
public:
    DictionaryJournal::Reader reader;
    DictionaryRef table;
    bool readable = false;
    // Held, so that a record reported is there to read until the change
    // that took it out of the table is read.
    std::unordered_map<Variant, DictionaryRef, VariantKeyHash, VariantKeyEqual> recordOfKey;
    std::unordered_map<const Dictionary*, Variant> keyOfRecord;
    std::unordered_multimap<const Dictionary*, const Dictionary*> recordsOfNested;
    std::unordered_map<const Dictionary*, std::vector<const Dictionary*>> nestedOfRecord;

    // The nested copies handed out, each with the dictionary that handed it
    // out, in the order handed; those up to `indexed` also by copy.
    std::vector<std::pair<const Dictionary*, const Dictionary*>> handed;
    std::unordered_map<const Dictionary*, const Dictionary*> handedBy;
    std::size_t indexed = 0;

    // The records `dictionary` is (or is nested in), into `records`; a copy
    // handed out is taken among the nested dictionaries of its records then.
    void RecordsOf(const Dictionary* dictionary, std::vector<const Dictionary*>& records) {
        records.clear();
        const Dictionary* at = dictionary;
        for (int depth = 0; depth <= 100 && at != nullptr; ++depth) {
            if (keyOfRecord.count(at) != 0) records.push_back(at);
            auto [from, to] = recordsOfNested.equal_range(at);
            for (auto it = from; it != to; ++it) records.push_back(it->second);
            if (!records.empty()) break;
            // A copy handed out since: nested where the dictionary that handed it out is.
            for (; indexed < handed.size(); ++indexed) handedBy.insert_or_assign(handed[indexed].first, handed[indexed].second);
            const auto by = handedBy.find(at);
            at = by != handedBy.end() ? by->second : nullptr;
        }
        if (at == dictionary) return;
        for (const Dictionary* record : records) {
            recordsOfNested.emplace(dictionary, record);
            nestedOfRecord[record].push_back(dictionary);
        }
    }

    void Forget() {
        handed.clear();
        handedBy.clear();
        indexed = 0;
        readable = false;
        recordOfKey.clear();
        keyOfRecord.clear();
        recordsOfNested.clear();
        nestedOfRecord.clear();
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

    // Forgets what was under `key`; the record it held goes to `unmapped`.
    void Unmap(const Variant& key, std::vector<const Dictionary*>& unmapped) {
        const auto found = recordOfKey.find(key);
        if (found == recordOfKey.end()) return;
        const DictionaryRef held = std::move(found->second);
        const Dictionary* record = held.get();
        recordOfKey.erase(found);
        if (record == nullptr) return;
        const auto keyed = keyOfRecord.find(record);
        if (keyed == keyOfRecord.end() || !VariantKeyEqual()(keyed->second, key)) return;
        keyOfRecord.erase(keyed);
        UnmapNested(record);
        unmapped.push_back(record);
    }

    // Knows the table's value under `key` as it is now; false when its
    // record sits under another key as well.
    bool MapKey(const Variant& key) {
        const Variant* value = table->Find(key);
        if (value == nullptr) return true;  // removed again since; its removal follows
        DictionaryRef held = value->AsObject<Dictionary>();
        const Dictionary* record = held.get();
        recordOfKey[key] = std::move(held);
        if (record == nullptr) return true;
        if (const auto keyed = keyOfRecord.find(record); keyed != keyOfRecord.end()) {
            if (VariantKeyEqual()(keyed->second, key)) {
                UnmapNested(record);
                MapNested(record);
                return true;
            }
            // Under another key still, or moved from it (its removal follows
            // or came before).
            if (const Variant* there = table->Find(keyed->second); there != nullptr && RecordIn(*there) == record) {
                return false;
            }
            const auto other = recordOfKey.find(keyed->second);
            if (other != recordOfKey.end() && other->second.get() == record) recordOfKey.erase(other);
            UnmapNested(record);
        }
        keyOfRecord[record] = key;
        MapNested(record);
        return true;
    }
};

TableChanges::TableChanges() : d_(std::make_unique<Private>()) {}

TableChanges::~TableChanges() = default;

void TableChanges::Reset(const DictionaryRef& table) {
    Private& d = *d_;
    d.Forget();
    d.table = table;
    if (!table) {
        d.reader.Skip();
        return;
    }
    table->Watch();
    d.reader.Skip();
    d.recordOfKey.reserve(static_cast<std::size_t>(table->Count()));
    d.keyOfRecord.reserve(static_cast<std::size_t>(table->Count()));
    for (const auto& entry : *table) {
        Steps::Count();
        DictionaryRef held = entry.value.AsObject<Dictionary>();
        const Dictionary* record = held.get();
        d.recordOfKey.emplace(entry.key, std::move(held));
        if (record == nullptr) continue;
        if (!d.keyOfRecord.emplace(record, entry.key).second) {
            // One record under two keys: its changes could not name one key.
            d.Forget();
            return;
        }
        d.MapNested(record);
    }
    d.readable = true;
}

std::optional<TableChanges::Changes> TableChanges::Take(const DictionaryRef& table) {
    Private& d = *d_;
    std::vector<DictionaryJournal::Entry> entries;
    const bool complete = d.reader.Read(entries);
    if (!complete || !d.readable || !table || table != d.table) {
        d.Forget();
        return std::nullopt;
    }
    Changes out;
    std::unordered_set<Variant, VariantKeyHash, VariantKeyEqual> named;
    const auto tell = [&](const Variant& key, Kind kind) {
        if (kind == Kind::Changed && !out.changes.empty() && out.changes.back().kind == Kind::Changed &&
            VariantKeyEqual()(out.changes.back().key, key)) {
            return;
        }
        out.changes.push_back(Change{key, kind});
        if (named.insert(key).second) out.keys.push_back(key);
    };
    std::vector<const Dictionary*> unmapped;
    std::vector<const Dictionary*> records;
    Steps::Count(entries.size());
    for (const DictionaryJournal::Entry& entry : entries) {
        if (entry.dictionary == d.table.get()) {
            switch (entry.change) {
                case DictionaryJournal::Change::Stored:
                    d.Unmap(entry.key, unmapped);
                    if (!d.MapKey(entry.key)) {
                        d.Forget();
                        return std::nullopt;
                    }
                    tell(entry.key, Kind::Stored);
                    break;
                case DictionaryJournal::Change::Removed:
                    d.Unmap(entry.key, unmapped);
                    tell(entry.key, Kind::Removed);
                    break;
                case DictionaryJournal::Change::Replaced:
                case DictionaryJournal::Change::HandedOut:
                    d.Forget();
                    return std::nullopt;
            }
            continue;
        }
        if (entry.change == DictionaryJournal::Change::HandedOut) {
            // Nothing changed: the copy is nested where its source was, found
            // when it first reports a change (most copies handed out are only read).
            // Only copies handed out by this table's records (or by what is
            // nested in them, copies still to be placed included) are kept.
            const Dictionary* copy = RecordIn(entry.key);
            if (copy != nullptr && (d.indexed < d.handed.size() || d.keyOfRecord.count(entry.dictionary) != 0 ||
                                    d.recordsOfNested.count(entry.dictionary) != 0 || d.handedBy.count(entry.dictionary) != 0)) {
                d.handed.emplace_back(copy, entry.dictionary);
            }
            continue;
        }
        // A record, or a dictionary nested in records: each record changed.
        d.RecordsOf(entry.dictionary, records);
        for (const Dictionary* record : records) {
            const auto keyed = d.keyOfRecord.find(record);
            if (keyed == d.keyOfRecord.end()) continue;
            // Its nesting as it is now (the change may have stored a dictionary).
            d.UnmapNested(record);
            d.MapNested(record);
            tell(keyed->second, Kind::Changed);
        }
    }
    std::unordered_set<const Dictionary*> told;
    for (const Dictionary* record : unmapped) {
        if (d.keyOfRecord.count(record) == 0 && told.insert(record).second) out.gone.push_back(record);
    }
    return out;
}

}  // namespace fw
