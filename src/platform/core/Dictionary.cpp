#include "platform/core/Dictionary.h"

#include <algorithm>
#include <atomic>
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

namespace {

std::atomic<std::uint64_t> gVersions{0};

std::uint64_t NextVersion() noexcept { return gVersions.fetch_add(1, std::memory_order_relaxed) + 1; }

// A dictionary is nested deeper than this only in a cycle.
constexpr int kMaxVersionDepth = 100;

const Dictionary* NestedDictionary(const Variant& value) noexcept {
    return value.IsObject() ? dynamic_cast<const Dictionary*>(value.RawObject()) : nullptr;
}

// Called when `sole` holds the last reference to its object (use_count() read
// 1): what the other holders (perhaps on other threads) did with it happens
// before what comes next. They each let go with a release decrement of the
// count. An acquire fence after the read of the count synchronises with them;
// ThreadSanitizer does not follow standalone fences (GCC refuses them under
// it), so its builds take a copy instead: the copy's increment is an
// acquire-release read-modify-write of the same count (libstdc++'s), which
// reads the last decrement. The fence costs nothing here; the copy's two
// atomic operations would cost more than a Set.
template <class T>
void TakeBack([[maybe_unused]] const std::shared_ptr<T>& sole) noexcept {
#if defined(__SANITIZE_THREAD__)
    [[maybe_unused]] const std::shared_ptr<T> acquired = sole;
#else
    std::atomic_thread_fence(std::memory_order_acquire);
#endif
}

}  // namespace

Dictionary::StorageRef Dictionary::EmptyStorage() {
    static const StorageRef empty = std::make_shared<Storage>();
    return empty;
}

Dictionary::Dictionary() : data_(EmptyStorage()), version_(NextVersion()) {}

Dictionary::Dictionary(std::initializer_list<std::pair<Variant, Variant>> entries) : Dictionary() {
    for (const auto& [key, value] : entries) Set(key, value);
}

Dictionary::Dictionary(const Dictionary& other) : Object(other), data_(other.SharedData()), version_(NextVersion()) {}

Dictionary& Dictionary::operator=(const Dictionary& other) {
    if (this == &other) return *this;
    StorageRef shared = other.SharedData();
    // Released last: releasing values can run any object's destructor.
    StorageRef released = std::exchange(data_, std::move(shared));
    StorageRef releasedPrevious = std::move(previous_);
    previous_.reset();
    std::unique_ptr<std::vector<NestedCopy>> releasedHanded = std::move(handed_);
    lazy_ = false;
    version_ = NextVersion();
    return *this;
}

Dictionary::~Dictionary() = default;

Dictionary::Storage& Dictionary::Unshared() const {
    if (data_.use_count() != 1) {
        data_ = std::make_shared<Storage>(*data_);
    } else {
        TakeBack(data_);
    }
    return *data_;
}

Dictionary::Storage& Dictionary::Writable() {
    Own();
    Storage& data = Unshared();
    previous_.reset();
    version_ = NextVersion();
    return data;
}

Dictionary::StorageRef Dictionary::SharedData() const {
    Own();
    if (data_->dead != 0) Compact();
    return data_;
}

void Dictionary::Own() const {
    if (!lazy_) return;
    auto own = std::make_shared<Storage>(*data_);
    for (std::size_t index = 0; index < own->items.size(); ++index) {
        Item& item = own->items[index];
        if (item.live && NestedDictionary(item.entry.value) != nullptr) item.entry.value = Handed(index);
    }
    previous_ = std::exchange(data_, std::move(own));
    handed_.reset();
    lazy_ = false;
}

const Variant& Dictionary::Handed(std::size_t index) const {
    const Variant& value = data_->items[index].entry.value;
    const Dictionary* nested = lazy_ ? NestedDictionary(value) : nullptr;
    if (nested == nullptr) return value;
    if (!handed_) {
        handed_ = std::make_unique<std::vector<NestedCopy>>();
        // Reserved for every nested dictionary, so handed copies never move.
        std::size_t count = 0;
        for (const Item& item : data_->items) count += item.live && NestedDictionary(item.entry.value) ? 1 : 0;
        handed_->reserve(count);
    }
    for (const NestedCopy& handed : *handed_) {
        if (handed.index == index) return handed.copy;
    }
    handed_->push_back(NestedCopy{index, Variant(nested->LazyDeepCopy())});
    return handed_->back().copy;
}

DictionaryRef Dictionary::LazyDeepCopy() const {
    auto copy = std::make_shared<Dictionary>();
    copy->data_ = SharedData();
    // The same entries: the same version, so that the copy's DeepVersion is
    // its source's until it changes.
    copy->version_ = version_;
    for (const Item& item : copy->data_->items) {
        if (item.live && NestedDictionary(item.entry.value) != nullptr) {
            copy->lazy_ = true;
            break;
        }
    }
    return copy;
}

std::uint64_t Dictionary::DeepVersion() const { return DeepVersionAt(0); }

std::uint64_t Dictionary::DeepVersionAt(int depth) const {
    std::uint64_t version = version_;
    if (depth >= kMaxVersionDepth) return version;
    const std::vector<Item>& items = data_->items;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (!items[index].live || !items[index].entry.value.IsObject()) continue;
        const Variant* value = &items[index].entry.value;
        // A nested copy handed out is what may have changed since.
        if (handed_) {
            for (const NestedCopy& handed : *handed_) {
                if (handed.index == index) value = &handed.copy;
            }
        }
        if (const Dictionary* nested = NestedDictionary(*value)) {
            version = std::max(version, nested->DeepVersionAt(depth + 1));
        }
    }
    return version;
}

std::size_t Dictionary::Probe(const Variant& key, std::size_t hash, bool& found) const noexcept {
    const std::vector<std::uint32_t>& table = data_->slotTable;
    const std::vector<Item>& items = data_->items;
    const std::size_t mask = table.size() - 1;
    std::size_t firstTombstone = kNotFound;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t slot = table[i];
        if (slot == 0) {
            found = false;
            return firstTombstone != kNotFound ? firstTombstone : i;
        }
        if (slot == kTombstone) {
            if (firstTombstone == kNotFound) firstTombstone = i;
            continue;
        }
        const Item& item = items[slot - 1];
        if (item.hash == hash && VariantKeyEqual()(item.entry.key, key)) {
            found = true;
            return i;
        }
    }
}

std::size_t Dictionary::IndexOf(const Variant& key) const noexcept {
    if (data_->live == 0) return kNotFound;
    bool found = false;
    const std::size_t pos = Probe(key, VariantKeyHash()(key), found);
    return found ? data_->slotTable[pos] - 1 : kNotFound;
}

bool Dictionary::HasKey(const Variant& key) const noexcept { return IndexOf(key) != kNotFound; }

const Variant* Dictionary::Find(const Variant& key) const {
    const std::size_t index = IndexOf(key);
    return index == kNotFound ? nullptr : &Handed(index);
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
    Storage& data = Writable();
    if (!data.slotTable.empty()) {
        bool found = false;
        const std::size_t pos = Probe(key, hash, found);
        if (found) {
            // Released after the assignment: releasing a value can run any object's destructor.
            Variant released = std::exchange(data.items[data.slotTable[pos] - 1].entry.value, std::move(value));
            return;
        }
    }
    Insert(data, key, std::move(value), hash);
}

void Dictionary::Insert(Storage& data, const Variant& key, Variant value, std::size_t hash) {
    if (data.items.size() >= kTombstone - 1) throw OutOfMemoryException("The dictionary is full.");
    if (data.slotTable.empty() || (data.usedSlots + 1) * 2 > data.slotTable.size()) Rehash(data, SlotCountFor(data.live));
    bool found = false;
    const std::size_t pos = Probe(key, hash, found);
    data.items.push_back(Item{Entry{key, std::move(value)}, hash, true});
    if (data.slotTable[pos] == 0) ++data.usedSlots;
    data.slotTable[pos] = static_cast<std::uint32_t>(data.items.size());
    ++data.live;
}

void Dictionary::Remove(const Variant& key) {
    if (!RemoveIfPresent(key))
        throw KeyNotFoundException("The key \"" + key.ToString() + "\" is not in the dictionary.");
}

bool Dictionary::RemoveIfPresent(const Variant& key) {
    if (data_->live == 0) return false;
    const std::size_t hash = VariantKeyHash()(key);
    bool found = false;
    Probe(key, hash, found);
    if (!found) return false;
    Storage& data = Writable();
    const std::size_t pos = Probe(key, hash, found);
    const std::size_t index = data.slotTable[pos] - 1;
    data.slotTable[pos] = kTombstone;
    --data.live;
    // Take the entry out before releasing it: releasing a value can run any
    // object's destructor.
    Entry released = std::move(data.items[index].entry);
    data.items[index].entry = Entry{};
    data.items[index].live = false;
    ++data.dead;
    while (!data.items.empty() && !data.items.back().live) {
        data.items.pop_back();
        --data.dead;
    }
    if (data.dead > 32 && data.dead > data.live) Compact();
    return true;
}

void Dictionary::RemoveAll() noexcept {
    StorageRef released = std::exchange(data_, EmptyStorage());
    StorageRef releasedPrevious = std::move(previous_);
    previous_.reset();
    std::unique_ptr<std::vector<NestedCopy>> releasedHanded = std::move(handed_);
    lazy_ = false;
    version_ = NextVersion();
}

void Dictionary::ShrinkToFit() {
    Own();
    if (data_->dead != 0) Compact();
    if (data_->items.capacity() == data_->items.size()) return;
    Storage& data = Unshared();
    previous_.reset();
    data.items.shrink_to_fit();
}

void Dictionary::Rehash(Storage& data, std::size_t slotCount) {
    data.slotTable.assign(slotCount, 0);
    data.usedSlots = 0;
    const std::size_t mask = slotCount - 1;
    for (std::size_t index = 0; index < data.items.size(); ++index) {
        if (!data.items[index].live) continue;
        std::size_t i = data.items[index].hash & mask;
        while (data.slotTable[i] != 0) i = (i + 1) & mask;
        data.slotTable[i] = static_cast<std::uint32_t>(index + 1);
        ++data.usedSlots;
    }
}

void Dictionary::Compact() const {
    // Every caller has run Own() first: no nested copies are pending.
    Storage& data = Unshared();
    std::size_t write = 0;
    for (std::size_t read = 0; read < data.items.size(); ++read) {
        if (!data.items[read].live) continue;
        if (write != read) data.items[write] = std::move(data.items[read]);
        ++write;
    }
    data.items.resize(write);
    data.dead = 0;
    Rehash(data, SlotCountFor(data.live));
}

const Dictionary::Item& Dictionary::LiveItem(std::int64_t index) const {
    if (index < 0 || index >= Count()) {
        throw OutOfBoundsException("The index " + std::to_string(index) + " is out of bounds; the dictionary has " +
                                   std::to_string(Count()) + " entries.");
    }
    Own();
    if (data_->dead != 0) Compact();
    return data_->items[static_cast<std::size_t>(index)];
}

Variant Dictionary::Key(std::int64_t index) const { return LiveItem(index).entry.key; }

Variant Dictionary::ValueAt(std::int64_t index) const { return LiveItem(index).entry.value; }

std::vector<Variant> Dictionary::Keys() const {
    // Keys are never nested copies: read without taking them over.
    std::vector<Variant> out;
    out.reserve(data_->live);
    for (const Item& item : data_->items) {
        if (item.live) out.push_back(item.entry.key);
    }
    return out;
}

std::vector<Variant> Dictionary::Values() const {
    std::vector<Variant> out;
    out.reserve(data_->live);
    for (const Entry& e : *this) out.push_back(e.value);
    return out;
}

DictionaryRef Dictionary::Clone() const { return std::make_shared<Dictionary>(*this); }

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
