#include "sessions/Globals.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/core/ParseInt.h"
#include "platform/core/Steps.h"
#include "platform/core/TableChanges.h"
#include "platform/core/Text.h"
#include "sessions/FreeKeys.h"

namespace Globals {

fw::DictionaryRef sessions;
fw::DictionaryRef groups;
bool AllSessionsExpanded = false;
std::vector<std::shared_ptr<TerminalAccess::TerminalInterface>> myTermInfos;

// --- Readers -------------------------------------------------------------------

std::optional<bool> ReadBoolean(const fw::Variant& value) {
    if (value.Type() == fw::VarType::Boolean) return value.AsBoolean();
    if (value.IsString()) {
        const std::string_view text = value.TextView();
        if (fw::EqualsCI(text, "True")) return true;
        if (fw::EqualsCI(text, "False")) return false;
    }
    return std::nullopt;
}

std::optional<std::int64_t> ReadInteger(const fw::Variant& value) {
    if (value.IsInteger()) return value.AsInt64();
    if (!value.IsString()) return std::nullopt;
    return fw::ParseInt64(value.TextView());
}

std::string ReadText(const fw::Variant& value) {
    if (value.IsObject()) return {};
    return value.ToString();
}

namespace {
const fw::Variant* Entry(const fw::Dictionary* record, std::string_view key) {
    return record != nullptr ? record->Find(fw::Variant(key)) : nullptr;
}
}  // namespace

namespace {
bool WhenUnread(std::string_view key) {
    for (const BooleanKey& flag : kBooleanKeys) {
        if (fw::EqualsCI(flag.key, key)) return flag.whenUnread;
    }
    return false;
}
}  // namespace

bool ReadFlag(const fw::Variant& value, std::string_view key) { return ReadBoolean(value).value_or(WhenUnread(key)); }

bool ReadSettingOn(const fw::Variant& value) {
    if (const std::optional<bool> flag = ReadBoolean(value)) return *flag;
    return ReadInteger(value).value_or(0) != 0;
}

bool ReadFlag(const fw::Dictionary* record, std::string_view key) {
    const fw::Variant* value = Entry(record, key);
    if (value == nullptr) return WhenUnread(key);
    return ReadFlag(*value, key);
}

std::optional<std::int64_t> ReadInteger(const fw::Dictionary* record, std::string_view key) {
    const fw::Variant* value = Entry(record, key);
    if (value == nullptr) return std::nullopt;
    return ReadInteger(*value);
}

std::string ReadText(const fw::Dictionary* record, std::string_view key) {
    const fw::Variant* value = Entry(record, key);
    if (value == nullptr) return {};
    return ReadText(*value);
}

const fw::Dictionary* ReadMemberships(const fw::Dictionary* record) {
    static const fw::Variant key{std::string(Keys::Groups)};
    const fw::Variant* groups = record != nullptr ? record->Peek(key) : nullptr;
    if (groups == nullptr || !groups->IsObject()) return nullptr;
    return dynamic_cast<const fw::Dictionary*>(groups->RawObject());
}

std::string StoredText(const fw::Variant& value) {
    if (value.IsObject()) {
        throw fw::TypeMismatchException("a " + value.AsObjectRef()->ClassName() + " has no text form");
    }
    return value.ToString();
}

// --- Keys ------------------------------------------------------------------------

namespace {

// The integer whose decimal text (std::to_string's) `key` is, if it is one.
// Keys match as case-folded texts, and no character folds to a digit, so a
// text key matches that decimal text exactly when it is that text.
std::optional<std::int64_t> DecimalKey(const fw::Variant& key) {
    if (!key.IsString()) return std::nullopt;
    const std::string_view text = key.TextView();
    const std::optional<std::int64_t> value = fw::ParseInt64(text);
    if (!value) return std::nullopt;
    char buffer[24];
    const auto [end, error] = std::to_chars(std::begin(buffer), std::end(buffer), *value);
    if (error != std::errc() || std::string_view(buffer, static_cast<std::size_t>(end - buffer)) != text) {
        return std::nullopt;
    }
    return value;
}

// The smallest integer from `first` upward whose decimal text is not a key
// of `table`, found in one pass over the keys: with n keys it is at most
// first + n, so only the integers of [first, first + n] are marked.
std::int64_t SmallestFreeIntegerByPass(const fw::Dictionary& table, std::int64_t first) {
    const auto count = static_cast<std::uint64_t>(table.Count());
    std::vector<bool> taken(count + 1, false);
    fw::Steps::Count(count);
    for (const fw::Dictionary::Entry& entry : table) {
        const std::optional<std::int64_t> value = DecimalKey(entry.key);
        if (!value || *value < first) continue;
        const std::uint64_t offset = static_cast<std::uint64_t>(*value) - static_cast<std::uint64_t>(first);
        if (offset <= count) taken[offset] = true;
    }
    std::uint64_t offset = 0;
    while (taken[offset]) ++offset;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + offset);
}

// The integer keys of a table as runs of consecutive integers, kept as the
// table changes (its keys stored and removed, fw::TableChanges), so that the
// smallest free key is found without a pass over the keys.
class KeyRuns {
public:
    // The smallest integer from `first` upward that is not a key of `table`.
    std::int64_t SmallestFreeFrom(const fw::DictionaryRef& table, std::int64_t first) {
        if (!Follow(table)) Rebuild(table);
        // The run that holds `first`, if any, ends at the answer.
        auto run = runs_.upper_bound(first);
        if (run == runs_.begin()) return first;
        --run;
        return run->second > first ? run->second : first;
    }

    // The same as of the keys last followed, from `first` upward, without
    // following the table: for keys handed out one after another, each
    // stored before the next is asked for (FreeKeys), which lie below
    // `first` then.
    std::int64_t SmallestKnownFreeFrom(std::int64_t first) const {
        auto run = runs_.upper_bound(first);
        if (run == runs_.begin()) return first;
        --run;
        return run->second > first ? run->second : first;
    }

private:
    void Rebuild(const fw::DictionaryRef& table) {
        runs_.clear();
        changes_.Reset(table);
        fw::Steps::Count(static_cast<std::uint64_t>(table->Count()));
        std::vector<std::int64_t> keys;
        keys.reserve(static_cast<std::size_t>(table->Count()));
        for (const fw::Dictionary::Entry& entry : *table) {
            if (const std::optional<std::int64_t> value = DecimalKey(entry.key)) keys.push_back(*value);
        }
        std::sort(keys.begin(), keys.end());
        for (const std::int64_t key : keys) {
            if (!runs_.empty() && std::prev(runs_.end())->second == key) {
                std::prev(runs_.end())->second = key + 1;
            } else {
                runs_.emplace_hint(runs_.end(), key, key + 1);
            }
        }
    }
    // Takes in the table's changes since the last look; false when they cannot be told.
    bool Follow(const fw::DictionaryRef& table) {
        const std::optional<fw::TableChanges::Changes> told = changes_.Take(table);
        if (!told) return false;
        fw::Steps::Count(told->changes.size());
        for (const fw::TableChanges::Change& change : told->changes) {
            const std::optional<std::int64_t> value = DecimalKey(change.key);
            if (!value) continue;
            if (change.kind == fw::TableChanges::Kind::Stored) {
                Take(*value);
            } else if (change.kind == fw::TableChanges::Kind::Removed) {
                Free(*value);
            }
        }
        return true;
    }
    void Take(std::int64_t key) {
        if (key == std::numeric_limits<std::int64_t>::max()) return;  // no run can end past it
        auto next = runs_.upper_bound(key);
        if (next != runs_.begin()) {
            auto run = std::prev(next);
            if (run->second > key) return;  // taken already (a value replaced)
            if (run->second == key) {
                run->second = key + 1;
                if (next != runs_.end() && next->first == key + 1) {
                    run->second = next->second;
                    runs_.erase(next);
                }
                return;
            }
        }
        if (next != runs_.end() && next->first == key + 1) {
            const std::int64_t end = next->second;
            runs_.erase(next);
            runs_.emplace(key, end);
            return;
        }
        runs_.emplace(key, key + 1);
    }
    void Free(std::int64_t key) {
        auto next = runs_.upper_bound(key);
        if (next == runs_.begin()) return;
        auto run = std::prev(next);
        if (run->second <= key) return;
        const std::int64_t end = run->second;
        if (run->first == key) {
            runs_.erase(run);
        } else {
            run->second = key;
        }
        if (key + 1 < end) runs_.emplace(key + 1, end);
    }

    fw::TableChanges changes_{fw::TableChanges::Follow::Keys};
    // Each run of keys [first, end) by its first key.
    std::map<std::int64_t, std::int64_t> runs_;
};

// The session table's keys, followed as it changes.
KeyRuns& SessionKeys() {
    static KeyRuns runs;
    return runs;
}

// The smallest free integer from `first` upward among the keys of `table`:
// from the keys followed when it is the session table, else in one pass.
std::int64_t SmallestFreeInteger(const fw::Dictionary& table, std::int64_t first) {
    if (sessions != nullptr && &table == sessions.get()) return SessionKeys().SmallestFreeFrom(sessions, first);
    return SmallestFreeIntegerByPass(table, first);
}

}  // namespace

std::string FreeKeys::Next() {
    if (!started_) {
        // The first key as SmallestFreeKey finds it (from the keys followed,
        // for the session table); the next ones, each above the last, by
        // looking at the integers in turn.
        started_ = true;
        candidate_ = SmallestFreeInteger(table_, candidate_);
        return std::to_string(candidate_);
    }
    if (sessions != nullptr && &table_ == sessions.get()) {
        // Past each run of the keys followed at once; the key just handed out
        // is stored by now.
        fw::Steps::Count();
        candidate_ = SessionKeys().SmallestKnownFreeFrom(candidate_ + 1);
        std::string key = std::to_string(candidate_);
        if (!table_.HasKey(fw::Variant(key))) return key;
    }
    std::string key = std::to_string(candidate_);
    fw::Steps::Count();
    while (table_.HasKey(fw::Variant(key))) {
        key = std::to_string(++candidate_);
        fw::Steps::Count();
    }
    return key;
}

std::string SmallestFreeKey(const fw::Dictionary& table, std::int64_t first) {
    return std::to_string(SmallestFreeInteger(table, first));
}

std::string NewSessionKey(const fw::Dictionary& table) { return SmallestFreeKey(table, kFirstSessionKey); }

std::string NewGroupKey(const fw::Dictionary& table) { return SmallestFreeKey(table, 0); }

// --- Operations ------------------------------------------------------------------

namespace {

// Copies every entry of `source` into `target`: nested dictionaries as deep
// copies, every other value shared.
void CopyEntries(const fw::Dictionary& source, fw::Dictionary& target) {
    for (std::int64_t i = 0; i < source.Count(); ++i) {
        const fw::Variant key = source.Key(i);
        const fw::Variant value = source.ValueAt(i);
        if (const auto nested = value.AsObject<fw::Dictionary>()) {
            target.Set(key, fw::Variant(fw::DeepCopy(*nested)));
        } else {
            target.Set(key, value);
        }
    }
}

}  // namespace

fw::DictionaryRef Clone(const fw::DictionaryRef& source) {
    return fw::GuardOr<fw::DictionaryRef>("Globals.Clone", fw::DictionaryRef(), [&]() -> fw::DictionaryRef {
        auto copy = std::make_shared<fw::Dictionary>();
        if (source) CopyEntries(*source, *copy);
        return copy;
    });
}

void Cloneto(const fw::DictionaryRef& source, const fw::DictionaryRef& target) {
    fw::Guard("Globals.Cloneto", [&] {
        if (!target) throw fw::NilObjectException("Cloneto has no target dictionary");
        // The source may be the target itself: copy it before emptying.
        const fw::DictionaryRef from = source == target ? source->Clone() : source;
        target->RemoveAll();
        if (from) CopyEntries(*from, *target);
    });
}

void DropUnknownGroups(fw::Dictionary& memberships, const fw::Dictionary& groups) {
    // Read where they are (a text key is its own text); only the keys to go are collected.
    std::vector<fw::Variant> unknown;
    for (const auto& entry : memberships) {
        if (!(entry.key.IsString() ? groups.HasKey(entry.key) : groups.HasKey(fw::Variant(ReadText(entry.key))))) {
            unknown.push_back(entry.key);
        }
    }
    for (const fw::Variant& key : unknown) memberships.Remove(key);
}

void GetSessionsForGroup(std::string_view groupKey, fw::Dictionary& result) {
    fw::Guard("Globals.GetSessionsForGroup", [&] {
        if (!sessions) throw fw::NilObjectException("the session table is not loaded");
        const bool all = fw::EqualsCI(groupKey, kAllSessions);
        for (std::int64_t i = 0; i < sessions->Count(); ++i) {
            const fw::Variant key = sessions->Key(i);
            const fw::Variant value = sessions->ValueAt(i);
            if (all) {
                result.Set(key, value);
                continue;
            }
            const auto record = value.AsObject<fw::Dictionary>();
            if (!record) throw fw::TypeMismatchException("the session " + key.ToString() + " is not a dictionary");
            const fw::Dictionary* memberships = ReadMemberships(record.get());
            if (memberships == nullptr) continue;
            for (const auto& entry : *memberships) {
                if (fw::EqualsCI(ReadText(entry.key), groupKey)) {
                    result.Set(key, value);
                    break;
                }
            }
        }
    });
}

std::int64_t integerToCellState(std::int64_t value) { return value == 1 || value == 2 ? value : 0; }

}  // namespace Globals
