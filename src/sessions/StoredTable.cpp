#include "sessions/StoredTable.h"

#include <unordered_map>
#include <utility>

#include "platform/core/Errors.h"
#include "platform/core/PropertyList.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"

namespace Globals {

namespace {

const fw::Dictionary* AsRecord(const fw::Variant& value) {
    return value.IsObject() ? dynamic_cast<const fw::Dictionary*>(value.RawObject()) : nullptr;
}

fw::DictionaryRef StoredFormAt(const fw::Dictionary& table, int depth) {
    if (depth > fw::kPropertyListMaxDepth) throw fw::TypeMismatchException("the table is nested too deeply");
    auto stored = std::make_shared<fw::Dictionary>();
    for (std::int64_t i = 0; i < table.Count(); ++i) {
        const std::string key = ReadText(table.Key(i));
        const fw::Variant value = table.ValueAt(i);
        if (const auto nested = value.AsObject<fw::Dictionary>()) {
            xmlValueHandler::AddDictionary(*stored, key, StoredFormAt(*nested, depth + 1));
        } else {
            xmlValueHandler::AddString(*stored, key, StoredText(value));
        }
    }
    return stored;
}

// A stored record (or nested table) back as a table: dictionaries stay
// dictionaries, every other value (a large unsigned integer too) becomes its
// text; arrays and data, which the application never stores, are left out.
fw::DictionaryRef RecordFromStored(const fw::Dictionary& stored) {
    auto table = std::make_shared<fw::Dictionary>();
    for (const auto& entry : stored) {
        const fw::Variant key(ReadText(entry.key));
        if (const auto nested = entry.value.AsObject<fw::Dictionary>()) {
            table->Set(key, fw::Variant(RecordFromStored(*nested)));
        } else if (!entry.value.IsObject()) {
            table->Set(key, fw::Variant(entry.value.ToString()));
        } else if (const std::optional<std::string> number = fw::PropertyListNumberText(entry.value)) {
            table->Set(key, fw::Variant(*number));
        }
    }
    return table;
}

// Whether `stored` is its own stored form (and its own table form): text keys,
// non-empty texts and dictionaries of the same kind.
bool InStoredForm(const fw::Dictionary& stored, int depth) {
    if (depth > fw::kPropertyListMaxDepth) return false;
    for (const auto& entry : stored) {
        if (!entry.key.IsString()) return false;
        if (entry.value.IsString()) {
            if (entry.value.TextView().empty()) return false;
        } else if (const fw::Dictionary* nested = AsRecord(entry.value)) {
            if (!InStoredForm(*nested, depth + 1)) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

fw::DictionaryRef StoredForm(const fw::Dictionary& table) { return StoredFormAt(table, 0); }

fw::DictionaryRef StoredTable::Load(const fw::Variant& stored, int& dropped) {
    auto table = std::make_shared<fw::Dictionary>();
    std::vector<Known> known;
    const auto dictionary = stored.AsObject<fw::Dictionary>();
    bool complete = dictionary != nullptr;
    if (dictionary) {
        known.reserve(static_cast<std::size_t>(dictionary->Count()));
        table->Reserve(static_cast<std::size_t>(dictionary->Count()));
        for (const auto& entry : *dictionary) {
            const fw::Dictionary* record = AsRecord(entry.value);
            if (record == nullptr) {
                ++dropped;
                complete = false;
                continue;
            }
            const fw::Variant key(ReadText(entry.key));
            if (InStoredForm(*record, 1)) {
                // Shares the stored record's entries until it changes.
                fw::DictionaryRef copy = record->LazyDeepCopy();
                known.push_back(Known{copy, copy->DeepVersion(), entry.value});
                table->Set(key, fw::Variant(std::move(copy)));
            } else {
                table->Set(key, fw::Variant(RecordFromStored(*record)));
                known.push_back(Known{});  // converted at the next save
            }
        }
    }
    table_ = table;
    tableVersion_ = table->Version();
    known_ = std::move(known);
    stored_ = complete ? dictionary : nullptr;
    adopted_.clear();
    return table;
}

fw::DictionaryRef StoredTable::Adopt(const fw::DictionaryRef& record) {
    if (!record) throw fw::NilObjectException("no record to adopt");
    // A record in another form becomes what loading it would make of it:
    // values with no text form (arrays, data) could never be saved.
    if (!InStoredForm(*record, 1)) return RecordFromStored(*record);
    fw::DictionaryRef copy = record->LazyDeepCopy();
    adopted_.push_back(Known{copy, copy->DeepVersion(), fw::Variant(record)});
    return copy;
}

StoredTable::Known StoredTable::Convert(const fw::Variant& value) {
    if (const auto record = value.AsObject<fw::Dictionary>()) {
        const std::uint64_t version = record->DeepVersion();
        return Known{record, version, fw::Variant(StoredFormAt(*record, 1))};
    }
    std::string text = StoredText(value);
    return Known{nullptr, 0, text.empty() ? fw::Variant() : fw::Variant(std::move(text))};
}

fw::DictionaryRef StoredTable::Rebuild(const fw::Dictionary& table, std::vector<Known>& known) const {
    std::unordered_map<const fw::Dictionary*, const Known*> previous;
    previous.reserve(known_.size() + adopted_.size());
    for (const std::vector<Known>* entries : {&known_, &adopted_}) {
        for (const Known& entry : *entries) {
            if (entry.record) previous.emplace(entry.record.get(), &entry);
        }
    }
    auto stored = std::make_shared<fw::Dictionary>();
    known.reserve(static_cast<std::size_t>(table.Count()));
    for (const auto& entry : table) {
        const fw::Dictionary* record = AsRecord(entry.value);
        const auto found = record != nullptr ? previous.find(record) : previous.end();
        if (found != previous.end() && found->second->version == record->DeepVersion()) {
            known.push_back(*found->second);
        } else {
            known.push_back(Convert(entry.value));
        }
        const Known& kept = known.back();
        const std::string key = ReadText(entry.key);
        if (const auto nested = kept.stored.AsObject<fw::Dictionary>()) {
            xmlValueHandler::AddDictionary(*stored, key, nested);
        } else if (!kept.stored.IsNil()) {
            xmlValueHandler::AddString(*stored, key, kept.stored.TextView());
        }
    }
    return stored;
}

fw::DictionaryRef StoredTable::Update(const fw::DictionaryRef& table) {
    fw::DictionaryRef stored = StoredFormOf(table);
    // The adopted records still in the table are among the known ones now.
    adopted_.clear();
    return stored;
}

fw::DictionaryRef StoredTable::Merge(const fw::Dictionary& table) {
    // One stored record per known entry, in the same order.
    if (static_cast<std::size_t>(stored_->Count()) != known_.size()) return nullptr;
    for (const Known& entry : known_) {
        if (!entry.record) return nullptr;
    }
    std::unordered_map<const fw::Dictionary*, const Known*> adopted;
    for (const Known& entry : adopted_) adopted.emplace(entry.record.get(), &entry);
    fw::DictionaryRef stored = stored_->Clone();
    std::vector<Known> known;
    known.reserve(static_cast<std::size_t>(table.Count()));
    // Unchanged records keep their known entry, moved over once the merge
    // succeeds (until then the known entries stay as they are): its position
    // in `known`, and in known_.
    std::vector<std::pair<std::size_t, std::size_t>> kept;
    std::size_t next = 0;  // the first known entry not yet met in the table
    for (const auto& entry : table) {
        const fw::Dictionary* record = AsRecord(entry.value);
        if (record == nullptr || !entry.key.IsString()) return nullptr;
        // Known entries before this record whose keys have gone were removed.
        while (next < known_.size() && known_[next].record.get() != record &&
               !table.HasKey(stored_->Key(static_cast<std::int64_t>(next)))) {
            stored->Remove(stored_->Key(static_cast<std::int64_t>(next)));
            ++next;
        }
        const fw::Variant key(ReadText(entry.key));
        if (next < known_.size() && known_[next].record.get() == record) {
            if (record->DeepVersion() == known_[next].version) {
                kept.emplace_back(known.size(), next);
                known.emplace_back();
            } else {
                known.push_back(Convert(entry.value));
                stored->Set(key, known.back().stored);
            }
            ++next;
            continue;
        }
        if (next < known_.size()) {
            // Another record under the same key keeps its place; any other
            // change of the order is left to Rebuild.
            if (ReadText(stored_->Key(static_cast<std::int64_t>(next))) != key.TextView()) return nullptr;
            ++next;
        } else if (stored->HasKey(key)) {
            return nullptr;
        }
        const auto found = adopted.find(record);
        if (found != adopted.end() && found->second->version == record->DeepVersion()) {
            known.push_back(*found->second);
        } else {
            known.push_back(Convert(entry.value));
        }
        stored->Set(key, known.back().stored);
    }
    for (; next < known_.size(); ++next) stored->Remove(stored_->Key(static_cast<std::int64_t>(next)));
    for (const auto& [position, previous] : kept) known[position] = std::move(known_[previous]);
    known_ = std::move(known);
    stored_ = stored;
    return stored;
}

fw::DictionaryRef StoredTable::StoredFormOf(const fw::DictionaryRef& table) {
    if (!table) throw fw::NilObjectException("no table to convert");
    if (table == table_ && table->Version() != tableVersion_ && stored_) {
        // Entries removed and records added since the last save, as adding
        // and removing sessions does: the previous stored table changed by
        // as much, unless the table changed otherwise.
        if (fw::DictionaryRef stored = Merge(*table)) {
            tableVersion_ = table->Version();
            return stored;
        }
    }
    if (table == table_ && table->Version() == tableVersion_ && stored_ &&
        known_.size() == static_cast<std::size_t>(table->Count())) {
        // The same entries as at the last save: find the records changed since.
        std::vector<std::pair<std::size_t, Known>> changed;
        std::size_t index = 0;
        bool onlyRecords = true;
        for (const auto& entry : *table) {
            const Known& known = known_[index];
            const fw::Dictionary* record = AsRecord(entry.value);
            if (record == nullptr) onlyRecords = false;
            if (record == nullptr || record != known.record.get() || record->DeepVersion() != known.version) {
                changed.emplace_back(index, Convert(entry.value));
            }
            ++index;
        }
        if (changed.empty()) return stored_;
        if (onlyRecords) {
            // Every record keeps its place: the previous stored table with the changed ones replaced.
            fw::DictionaryRef stored = stored_->Clone();
            for (const auto& [position, known] : changed) {
                stored->Set(fw::Variant(ReadText(table->Key(static_cast<std::int64_t>(position)))), known.stored);
            }
            for (auto& [position, known] : changed) known_[position] = std::move(known);
            stored_ = stored;
            return stored;
        }
    }
    std::vector<Known> known;
    fw::DictionaryRef stored = Rebuild(*table, known);
    table_ = table;
    tableVersion_ = table->Version();
    known_ = std::move(known);
    stored_ = stored;
    return stored;
}

}  // namespace Globals
