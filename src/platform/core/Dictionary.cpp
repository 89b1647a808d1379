#include "platform/core/Dictionary.h"

#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/core/Errors.h"
#include "platform/core/Text.h"

namespace fw {

namespace {

// Kinds of keys; keys of different kinds never match.
enum class KeyKind : std::uint8_t { Nil, Integer, Floating, Currency, Date, Text, Boolean, Color, Object };

KeyKind KindOf(const Variant& v) {
    switch (v.Type()) {
        case VarType::Nil: return KeyKind::Nil;
        case VarType::Int32:
        case VarType::Int64: return KeyKind::Integer;
        case VarType::Single:
        case VarType::Double: return KeyKind::Floating;
        case VarType::Currency: return KeyKind::Currency;
        case VarType::Date: return KeyKind::Date;
        case VarType::String: return KeyKind::Text;
        case VarType::Boolean: return KeyKind::Boolean;
        case VarType::Color: return KeyKind::Color;
        case VarType::Object: return KeyKind::Object;
    }
    return KeyKind::Nil;
}

constexpr std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

std::uint64_t DoubleBits(double d) {
    if (std::isnan(d)) return 0x7ff8000000000000ULL;
    if (d == 0.0) return 0;  // -0 and 0
    return std::bit_cast<std::uint64_t>(d);
}

constexpr std::uint32_t kTombstone = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

std::size_t SlotCountFor(std::size_t live) { return std::bit_ceil(std::max<std::size_t>(16, 4 * (live + 1))); }

}  // namespace

std::size_t VariantKeyHash::operator()(const Variant& key) const noexcept {
    const KeyKind kind = KindOf(key);
    std::uint64_t h = 0;
    switch (kind) {
        case KeyKind::Nil: break;
        case KeyKind::Integer: h = static_cast<std::uint64_t>(key.AsInt64()); break;
        case KeyKind::Floating: h = DoubleBits(key.AsDouble()); break;
        case KeyKind::Currency: h = static_cast<std::uint64_t>(key.AsCurrency().Raw()); break;
        case KeyKind::Date: h = DoubleBits(key.AsDate().TotalSeconds()); break;
        case KeyKind::Text: h = CIHash()(key.TextView()); break;
        case KeyKind::Boolean: h = key.AsBoolean() ? 1 : 0; break;
        case KeyKind::Color: h = key.AsColor().Packed(); break;
        case KeyKind::Object: h = reinterpret_cast<std::uintptr_t>(key.RawObject()); break;
    }
    return static_cast<std::size_t>(Mix(h + (static_cast<std::uint64_t>(kind) << 56)));
}

bool VariantKeyEqual::operator()(const Variant& a, const Variant& b) const noexcept {
    const KeyKind kind = KindOf(a);
    if (kind != KindOf(b)) return false;
    switch (kind) {
        case KeyKind::Nil: return true;
        case KeyKind::Integer: return a.AsInt64() == b.AsInt64();
        case KeyKind::Floating: {
            const double x = a.AsDouble();
            const double y = b.AsDouble();
            return x == y || (std::isnan(x) && std::isnan(y));
        }
        case KeyKind::Currency: return a.AsCurrency() == b.AsCurrency();
        case KeyKind::Date: return a.AsDate() == b.AsDate();
        case KeyKind::Text: return EqualsCI(a.TextView(), b.TextView());
        case KeyKind::Boolean: return a.AsBoolean() == b.AsBoolean();
        case KeyKind::Color: return a.AsColor() == b.AsColor();
        case KeyKind::Object: return a.RawObject() == b.RawObject();
    }
    return false;
}

Dictionary::Dictionary(std::initializer_list<std::pair<Variant, Variant>> entries) {
    for (const auto& [key, value] : entries) Set(key, value);
}

Dictionary::Dictionary(const Dictionary& other) = default;
Dictionary& Dictionary::operator=(const Dictionary& other) = default;
Dictionary::~Dictionary() = default;

std::size_t Dictionary::Probe(const Variant& key, std::size_t hash, bool& found) const noexcept {
    const std::size_t mask = slots_.size() - 1;
    std::size_t firstTombstone = kNotFound;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t slot = slots_[i];
        if (slot == 0) {
            found = false;
            return firstTombstone != kNotFound ? firstTombstone : i;
        }
        if (slot == kTombstone) {
            if (firstTombstone == kNotFound) firstTombstone = i;
            continue;
        }
        const Item& item = items_[slot - 1];
        if (item.hash == hash && VariantKeyEqual()(item.entry.key, key)) {
            found = true;
            return i;
        }
    }
}

std::size_t Dictionary::IndexOf(const Variant& key) const noexcept {
    if (live_ == 0) return kNotFound;
    bool found = false;
    const std::size_t pos = Probe(key, VariantKeyHash()(key), found);
    return found ? slots_[pos] - 1 : kNotFound;
}

const Variant* Dictionary::Find(const Variant& key) const noexcept {
    const std::size_t index = IndexOf(key);
    return index == kNotFound ? nullptr : &items_[index].entry.value;
}

Variant Dictionary::Value(const Variant& key) const {
    if (const Variant* value = Find(key)) return *value;
    throw KeyNotFoundException("The key \"" + key.ToString() + "\" is not in the dictionary.");
}

Variant Dictionary::Lookup(const Variant& key, const Variant& fallback) const {
    if (const Variant* value = Find(key)) return *value;
    return fallback;
}

void Dictionary::Set(const Variant& key, Variant value) {
    const std::size_t hash = VariantKeyHash()(key);
    if (!slots_.empty()) {
        bool found = false;
        const std::size_t pos = Probe(key, hash, found);
        if (found) {
            items_[slots_[pos] - 1].entry.value = std::move(value);
            return;
        }
    }
    Insert(key, std::move(value), hash);
}

void Dictionary::Insert(const Variant& key, Variant value, std::size_t hash) {
    if (items_.size() >= kTombstone - 1) throw OutOfMemoryException("The dictionary is full.");
    if (slots_.empty() || (usedSlots_ + 1) * 2 > slots_.size()) Rehash(SlotCountFor(live_));
    bool found = false;
    const std::size_t pos = Probe(key, hash, found);
    items_.push_back(Item{Entry{key, std::move(value)}, hash, true});
    if (slots_[pos] == 0) ++usedSlots_;
    slots_[pos] = static_cast<std::uint32_t>(items_.size());
    ++live_;
}

void Dictionary::Remove(const Variant& key) {
    if (!RemoveIfPresent(key))
        throw KeyNotFoundException("The key \"" + key.ToString() + "\" is not in the dictionary.");
}

bool Dictionary::RemoveIfPresent(const Variant& key) {
    if (live_ == 0) return false;
    bool found = false;
    const std::size_t pos = Probe(key, VariantKeyHash()(key), found);
    if (!found) return false;
    const std::size_t index = slots_[pos] - 1;
    slots_[pos] = kTombstone;
    --live_;
    // Take the entry out before releasing it: releasing a value can run any
    // object's destructor.
    Entry released = std::move(items_[index].entry);
    items_[index].entry = Entry{};
    items_[index].live = false;
    ++dead_;
    while (!items_.empty() && !items_.back().live) {
        items_.pop_back();
        --dead_;
    }
    if (dead_ > 32 && dead_ > live_) Compact();
    return true;
}

void Dictionary::RemoveAll() noexcept {
    std::vector<Item> released;
    released.swap(items_);
    slots_.clear();
    usedSlots_ = 0;
    dead_ = 0;
    live_ = 0;
}

void Dictionary::Rehash(std::size_t slotCount) const {
    slots_.assign(slotCount, 0);
    usedSlots_ = 0;
    const std::size_t mask = slotCount - 1;
    for (std::size_t index = 0; index < items_.size(); ++index) {
        if (!items_[index].live) continue;
        std::size_t i = items_[index].hash & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = static_cast<std::uint32_t>(index + 1);
        ++usedSlots_;
    }
}

void Dictionary::Compact() const {
    std::size_t write = 0;
    for (std::size_t read = 0; read < items_.size(); ++read) {
        if (!items_[read].live) continue;
        if (write != read) items_[write] = std::move(items_[read]);
        ++write;
    }
    items_.resize(write);
    dead_ = 0;
    Rehash(SlotCountFor(live_));
}

const Dictionary::Item& Dictionary::LiveItem(std::int64_t index) const {
    if (index < 0 || index >= Count()) {
        throw OutOfBoundsException("The index " + std::to_string(index) + " is out of bounds; the dictionary has " +
                                   std::to_string(Count()) + " entries.");
    }
    if (dead_ != 0) Compact();
    return items_[static_cast<std::size_t>(index)];
}

Variant Dictionary::Key(std::int64_t index) const { return LiveItem(index).entry.key; }

Variant Dictionary::ValueAt(std::int64_t index) const { return LiveItem(index).entry.value; }

std::vector<Variant> Dictionary::Keys() const {
    std::vector<Variant> out;
    out.reserve(live_);
    for (const Entry& e : *this) out.push_back(e.key);
    return out;
}

std::vector<Variant> Dictionary::Values() const {
    std::vector<Variant> out;
    out.reserve(live_);
    for (const Entry& e : *this) out.push_back(e.value);
    return out;
}

DictionaryRef Dictionary::Clone() const {
    auto copy = std::make_shared<Dictionary>(*this);
    if (copy->dead_ != 0) copy->Compact();
    return copy;
}

namespace {

DictionaryRef DeepCopyInto(const Dictionary& source, std::unordered_map<const Dictionary*, DictionaryRef>& copies) {
    auto copy = std::make_shared<Dictionary>();
    copies.emplace(&source, copy);
    for (const auto& entry : source) {
        if (auto nested = entry.value.AsObject<Dictionary>()) {
            const auto known = copies.find(nested.get());
            copy->Set(entry.key, known != copies.end() ? known->second : DeepCopyInto(*nested, copies));
        } else {
            copy->Set(entry.key, entry.value);
        }
    }
    return copy;
}

}  // namespace

DictionaryRef DeepCopy(const Dictionary& source) {
    std::unordered_map<const Dictionary*, DictionaryRef> copies;
    return DeepCopyInto(source, copies);
}

DictionaryRef DeepCopy(const DictionaryRef& source) {
    if (!source) return std::make_shared<Dictionary>();
    return DeepCopy(*source);
}

}  // namespace fw
