#include "sessions/StoredTable.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

#include "platform/core/Errors.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Steps.h"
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

// Every dictionary of a stored form is within the nesting versions follow,
// so a lazy copy of a stored record has the record's DeepVersion.
static_assert(fw::Dictionary::kDeepest >= fw::kPropertyListMaxDepth);

// Whether `stored` is its own stored form (and its own table form): text keys,
// non-empty texts and dictionaries of the same kind; `version` takes in the
// versions of its dictionaries (giving its DeepVersion when it is).
bool InStoredForm(const fw::Dictionary& stored, int depth, std::uint64_t& version) {
    if (depth > fw::kPropertyListMaxDepth) return false;
    version = std::max(version, stored.Version());
    for (const auto& entry : stored) {
        if (!entry.key.IsString()) return false;
        if (entry.value.IsString()) {
            if (entry.value.TextView().empty()) return false;
        } else if (const fw::Dictionary* nested = AsRecord(entry.value)) {
            if (!InStoredForm(*nested, depth + 1, version)) return false;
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
    KnownRecords known;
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
            if (std::uint64_t version = 0; InStoredForm(*record, 1, version)) {
                // Shares the stored record's entries (and its versions) until it changes.
                fw::DictionaryRef copy = record->LazyDeepCopy();
                const fw::Dictionary* address = copy.get();
                known.try_emplace(address, Known{copy, entry.value, version});
                table->Set(key, fw::Variant(std::move(copy)));
            } else {
                table->Set(key, fw::Variant(RecordFromStored(*record)));
                complete = false;  // converted at the next save
            }
        }
    }
    table_ = table;
    KnowOnly(std::move(known));
    stored_ = complete ? dictionary : nullptr;
    adopted_.clear();
    Follow(table, complete);
    return table;
}

StoredTable::Adoption StoredTable::Adopted(const fw::DictionaryRef& record) {
    if (!record) throw fw::NilObjectException("no record to adopt");
    // A record in another form becomes what loading it would make of it:
    // values with no text form (arrays, data) could never be saved.
    std::uint64_t version = 0;
    if (!InStoredForm(*record, 1, version)) return {RecordFromStored(*record), 0, false};
    return {record->LazyDeepCopy(), version, true};
}

void StoredTable::KnowAdoption(const Adoption& adoption, const fw::DictionaryRef& record) {
    if (adoption.copy) adopted_.insert_or_assign(adoption.made.get(), Known{adoption.made, fw::Variant(record), adoption.version});
}

fw::DictionaryRef StoredTable::Adopt(const fw::DictionaryRef& record) {
    Adoption adoption = Adopted(record);
    KnowAdoption(adoption, record);
    return std::move(adoption.made);
}

std::vector<fw::DictionaryRef> StoredTable::AdoptAll(const std::vector<fw::DictionaryRef>& records) {
    std::vector<Adoption> adoptions;
    adoptions.reserve(records.size());
    for (const fw::DictionaryRef& record : records) adoptions.push_back(Adopted(record));
    ExpectAdoptions(records.size());
    // Each copy's place in the map is asked for a few copies before it is
    // stored, so that storing many does not wait for memory at each.
    constexpr std::size_t kAhead = 8;
    std::vector<fw::DictionaryRef> made;
    made.reserve(records.size());
    for (std::size_t i = 0; i < adoptions.size(); ++i) {
        if (i + kAhead < adoptions.size() && adoptions[i + kAhead].copy) adopted_.Prefetch(adoptions[i + kAhead].made.get());
        KnowAdoption(adoptions[i], records[i]);
        made.push_back(std::move(adoptions[i].made));
    }
    return made;
}

void StoredTable::ExpectAdoptions(std::size_t count) { adopted_.reserve(adopted_.size() + count); }

StoredTable::Known StoredTable::Convert(const fw::Variant& value) {
    if (const auto record = value.AsObject<fw::Dictionary>()) {
        fw::Variant stored(StoredFormAt(*record, 1));
        // After the conversion, which may have made a lazy copy hand out its nested copies.
        const std::uint64_t version = record->DeepVersion();
        return Known{record, std::move(stored), version};
    }
    std::string text = StoredText(value);
    return Known{nullptr, text.empty() ? fw::Variant() : fw::Variant(std::move(text))};
}

bool StoredTable::Unchanged(const fw::Dictionary& record, const Known& known) {
    return record.DeepVersion() == known.version;
}

StoredTable::Known StoredTable::StoredRecord(const fw::Variant& value) const {
    fw::Steps::Count();
    if (const fw::Dictionary* record = AsRecord(value)) {
        if (const Known* kept = KnownFor(*record)) return *kept;
    }
    return Convert(value);
}

const StoredTable::Known* StoredTable::KnownFor(const fw::Dictionary& record) const {
    // An adopted record is new: none of the known ones (an import's many are looked up once).
    if (const auto* found = adopted_.find(&record); found != nullptr) {
        return Unchanged(record, found->second) ? &found->second : nullptr;
    }
    for (auto part = known_.rbegin(); part != known_.rend(); ++part) {
        if (const auto* found = part->find(&record); found != nullptr) {
            return Unchanged(record, found->second) ? &found->second : nullptr;
        }
    }
    return nullptr;
}

void StoredTable::KnowOnly(KnownRecords known) {
    known_.clear();
    known_.push_back(std::move(known));
}

void StoredTable::Remember(Known known) {
    if (known_.empty()) known_.emplace_back();
    const fw::Dictionary* address = known.record.get();
    known_.back().insert_or_assign(address, std::move(known));
}

void StoredTable::Forget(const fw::Dictionary* record) {
    for (KnownRecords& part : known_) part.erase(record);
}

void StoredTable::KnowAdopted() {
    known_.push_back(std::move(adopted_));
    adopted_ = KnownRecords();
    if (known_.size() <= kMostParts) return;
    // Into the largest part: what a newer part knows of a record replaces
    // what an older one knew, never the other way.
    const auto largest = static_cast<std::size_t>(
        std::max_element(known_.begin(), known_.end(), [](const KnownRecords& a, const KnownRecords& b) {
            return a.size() < b.size();
        }) - known_.begin());
    KnownRecords merged = std::move(known_[largest]);
    std::size_t more = 0;
    for (std::size_t p = 0; p < known_.size(); ++p) more += p != largest ? known_[p].size() : 0;
    merged.reserve(merged.size() + more);
    for (std::size_t p = 0; p < known_.size(); ++p) {
        if (p == largest) continue;
        known_[p].ForEach([&](const fw::Dictionary* record, Known& known) {
            if (p > largest) {
                merged.insert_or_assign(record, std::move(known));
            } else {
                merged.try_emplace(record, std::move(known));
            }
        });
    }
    KnowOnly(std::move(merged));
}

fw::DictionaryRef StoredTable::Rebuild(const fw::Dictionary& table, KnownRecords& known, bool& mirrors,
                                       std::vector<const fw::Dictionary*>& adopted) const {
    auto stored = std::make_shared<fw::Dictionary>();
    const auto count = static_cast<std::size_t>(table.Count());
    stored->Reserve(count);  // one stored record per entry, as a rule
    known.reserve(count > adopted_.size() ? count - adopted_.size() : 0);
    adopted.clear();
    mirrors = true;
    // The records a few entries ahead are read as records once, and their
    // places in the map of adopted records (an import's many) asked for
    // meanwhile, so that looking each one up does not wait for memory.
    constexpr std::size_t kAhead = 8;
    std::array<const fw::Dictionary*, kAhead> ahead{};
    auto next = table.begin();
    const auto end = table.end();
    const auto readAhead = [&](std::size_t at) {
        const fw::Dictionary* record = nullptr;
        if (next != end) {
            record = AsRecord(next->value);
            ++next;
        }
        if (record != nullptr && !adopted_.empty()) adopted_.Prefetch(record);
        ahead[at % kAhead] = record;
    };
    for (std::size_t at = 0; at < kAhead; ++at) readAhead(at);
    std::size_t at = 0;
    for (const auto& entry : table) {
        const fw::Dictionary* record = ahead[at % kAhead];
        readAhead(at + kAhead);
        ++at;
        if (record == nullptr || !entry.key.IsString()) mirrors = false;
        const std::string key = ReadText(entry.key);
        if (const auto* found = record != nullptr ? adopted_.find(record) : nullptr;
            found != nullptr && Unchanged(*record, found->second)) {
            fw::Steps::Count();
            xmlValueHandler::AddDictionary(*stored, key, std::static_pointer_cast<fw::Dictionary>(found->second.stored.AsObjectRef()));
            adopted.push_back(record);
            continue;
        }
        Known kept = StoredRecord(entry.value);
        if (const auto nested = kept.stored.AsObject<fw::Dictionary>()) {
            xmlValueHandler::AddDictionary(*stored, key, nested);
        } else if (!kept.stored.IsNil()) {
            xmlValueHandler::AddString(*stored, key, kept.stored.TextView());
        }
        if (kept.record) {
            const fw::Dictionary* address = kept.record.get();
            known.insert_or_assign(address, std::move(kept));
        }
    }
    if (stored->Count() != table.Count()) mirrors = false;
    return stored;
}

void StoredTable::KnowRebuilt(KnownRecords known, const std::vector<const fw::Dictionary*>& adopted) {
    if (adopted.size() == adopted_.size()) {
        // Every record adopted came in: their map is known as it stands, with the others'.
        KnowOnly(std::move(known));
        KnowAdopted();
        return;
    }
    for (const fw::Dictionary* address : adopted) {
        known.insert_or_assign(address, adopted_.find(address)->second);
    }
    KnowOnly(std::move(known));
}

fw::DictionaryRef StoredTable::Update(const fw::DictionaryRef& table) {
    fw::DictionaryRef stored = StoredFormOf(table);
    // The adopted records still in the table are among the known ones now.
    adopted_.clear();
    return stored;
}

fw::DictionaryRef StoredTable::Apply(const fw::Dictionary& table, const fw::TableChanges::Changes& changes) {
    if (changes.changes.empty()) return stored_;
    if (!mirrors_) return nullptr;
    if (changes.onlyAdditions) return ApplyAdditions(table, changes);
    // The previous stored table's keys changed as the table's were: each
    // key stored goes where the table put it (its stored record comes
    // below), each key removed goes.
    fw::DictionaryRef stored = stored_->Clone();
    for (const fw::TableChanges::Change& change : changes.changes) {
        if (!change.key.IsString()) return nullptr;
        if (change.kind == fw::TableChanges::Kind::Removed) {
            stored->RemoveIfPresent(change.key);
        } else if (change.kind == fw::TableChanges::Kind::Stored && !stored->HasKey(change.key)) {
            stored->Set(change.key, fw::Variant());
        }
    }
    std::vector<Known> made;
    made.reserve(changes.keys.size());
    for (const fw::Variant& key : changes.keys) {
        const fw::Variant* value = table.Find(key);
        if (value == nullptr) {
            stored->RemoveIfPresent(key);
            continue;
        }
        if (AsRecord(*value) == nullptr || !table.StoredKey(key).IsString()) return nullptr;
        made.push_back(StoredRecord(*value));
        stored->Set(key, made.back().stored);
    }
    // One stored record per entry, as a full conversion gives.
    if (stored->Count() != table.Count()) return nullptr;
    for (const fw::Dictionary* gone : changes.gone) Forget(gone);
    for (Known& known : made) Remember(std::move(known));
    stored_ = stored;
    return stored;
}

fw::DictionaryRef StoredTable::ApplyAdditions(const fw::Dictionary& table, const fw::TableChanges::Changes& changes) {
    fw::DictionaryRef stored = stored_->Clone();
    // The records adopted and unchanged (an import's), whose stored forms
    // are known, and the others, converted.
    std::vector<const fw::Dictionary*> adopted;
    std::vector<Known> made;
    fw::Steps::Count(changes.added.size());
    // (Each key's place in the stored table is asked for a few keys ahead.)
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < changes.added.size(); ++i) {
        if (i + kAhead < changes.keys.size()) stored->Prefetch(changes.keys[i + kAhead]);
        const fw::Variant& key = changes.keys[i];
        if (!key.IsString()) return nullptr;
        const fw::DictionaryRef& record = changes.added[i];
        const fw::Variant* storedRecord = nullptr;
        if (const auto* found = adopted_.find(record.get()); found != nullptr && Unchanged(*record, found->second)) {
            adopted.push_back(record.get());
            storedRecord = &found->second.stored;
        } else {
            const Known* kept = KnownFor(*record);
            made.push_back(kept != nullptr ? *kept : Convert(fw::Variant(record)));
            storedRecord = &made.back().stored;
        }
        // Goes last, as in the table.
        if (!stored->Add(key, fw::Variant(*storedRecord))) return nullptr;
    }
    if (stored->Count() != table.Count()) return nullptr;
    if (adopted.size() == adopted_.size()) {
        // Every record adopted since the last Update came in: their map is
        // known as it stands, with the others'.
        for (Known& known : made) {
            const fw::Dictionary* address = known.record.get();
            adopted_.insert_or_assign(address, std::move(known));
        }
        KnowAdopted();
    } else {
        for (const fw::Dictionary* address : adopted) Remember(adopted_.find(address)->second);
        for (Known& known : made) Remember(std::move(known));
    }
    stored_ = stored;
    return stored;
}

void StoredTable::Follow(const fw::DictionaryRef& table, bool mirrors) {
    mirrors_ = mirrors;
    changes_.Reset(table);
    following_ = table != nullptr;
}

fw::DictionaryRef StoredTable::StoredFormOf(const fw::DictionaryRef& table) {
    if (!table) throw fw::NilObjectException("no table to convert");
    if (following_ && table == table_) {
        // Followed until this succeeds: a failure below (a value without a
        // text form) converts the whole table next time.
        following_ = false;
        if (std::optional<fw::TableChanges::Changes> changes = changes_.Take(table); changes && stored_) {
            if (fw::DictionaryRef stored = Apply(*table, *changes)) {
                following_ = true;
                return stored;
            }
        }
    }
    // Every record read; those unchanged keep their stored records.
    KnownRecords known;
    bool mirrors = false;
    std::vector<const fw::Dictionary*> adopted;
    fw::DictionaryRef stored = Rebuild(*table, known, mirrors, adopted);
    table_ = table;
    KnowRebuilt(std::move(known), adopted);
    stored_ = stored;
    Follow(table, mirrors);
    return stored;
}

}  // namespace Globals
