#include "sessions/Globals.h"

#include <exception>

#include "platform/core/Errors.h"
#include "platform/core/ParseInt.h"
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

bool ReadBoolean(const fw::Dictionary* record, std::string_view key, bool fallback) {
    const fw::Variant* value = Entry(record, key);
    if (value == nullptr) return fallback;
    return ReadBoolean(*value).value_or(fallback);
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

std::string StoredText(const fw::Variant& value) {
    if (value.IsObject()) {
        throw fw::TypeMismatchException("a " + value.AsObjectRef()->ClassName() + " has no text form");
    }
    return value.ToString();
}

// --- Keys ------------------------------------------------------------------------

std::string FreeKeys::Next() {
    std::string key = std::to_string(candidate_);
    while (table_.HasKey(fw::Variant(key))) key = std::to_string(++candidate_);
    return key;
}

std::string SmallestFreeKey(const fw::Dictionary& table, std::int64_t first) { return FreeKeys(table, first).Next(); }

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
    for (const fw::Variant& key : memberships.Keys()) {
        if (!groups.HasKey(fw::Variant(ReadText(key)))) memberships.Remove(key);
    }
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
            const fw::Variant* member = record->Find(fw::Variant(Keys::Groups));
            const auto memberships = member != nullptr ? member->AsObject<fw::Dictionary>() : nullptr;
            if (!memberships) continue;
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
