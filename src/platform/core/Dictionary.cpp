#include "platform/core/Dictionary.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <deque>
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
// Up to this many items (live and dead) a dictionary has no slot table: a
// lookup compares the stored hashes in turn, which costs no more than a probe
// and saves most of what a small dictionary (a session record, its groups)
// would take.
constexpr std::size_t kScanned = 8;

std::size_t SlotCountFor(std::size_t live) { return std::bit_ceil(std::max<std::size_t>(16, 4 * (live + 1))); }

// The part of a key's hash that items keep and slots are chosen by.
std::uint32_t HashOf(const Variant& key) noexcept { return static_cast<std::uint32_t>(VariantKeyHash()(key)); }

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

// The journal's entries and its readers.
struct JournalState {
    std::deque<DictionaryJournal::Entry> entries;
    std::uint64_t first = 0;  // the number of entries.front()
    std::vector<DictionaryJournal::Reader*> readers;

    std::uint64_t End() const noexcept { return first + entries.size(); }
};

JournalState& Journal() {
    // Never destroyed: readers held by objects that static destructors end
    // (a window kept in a global table) leave it after the statics are gone.
    static JournalState* const journal = new JournalState;
    return *journal;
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

// The layout small dictionaries pay for once each (a session record and its
// groups): the object and its entries' block fit allocations of 64 and 80 bytes.
static_assert(sizeof(Dictionary) <= 40);

Dictionary::Storage::Storage(const Storage& other)
    : items(other.items),
      slotTable(other.slotTable ? std::make_unique_for_overwrite<std::uint32_t[]>(other.slotCount) : nullptr),
      slotCount(other.slotCount),
      usedSlots(other.usedSlots),
      dead(other.dead),
      live(other.live) {
    if (slotTable) std::copy_n(other.slotTable.get(), slotCount, slotTable.get());
}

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
    std::unique_ptr<LazyCopyState> releasedLazyState = std::move(lazyState_);
    lazy_ = false;
    version_ = NextVersion();
    if (watched_) {
        WatchNested(0);
        Report(Variant(), DictionaryJournal::Change::Replaced);
    }
    return *this;
}

Dictionary::~Dictionary() = default;

Dictionary::Storage& Dictionary::Unshared() const {
    if (data_.use_count() != 1) {
        // The entries another dictionary (perhaps on another thread) still
        // reads stay as they are; the copy leaves their gaps behind.
        auto copy = std::make_shared<Storage>(*data_);
        if (copy->dead != 0) CompactItems(*copy);
        data_ = std::move(copy);
    } else {
        TakeBack(data_);
    }
    return *data_;
}

Dictionary::Storage& Dictionary::Writable() {
    Own();
    Storage& data = Unshared();
    lazyState_.reset();
    version_ = NextVersion();
    return data;
}

Dictionary::StorageRef Dictionary::SharedData() const {
    // A copy reads this dictionary and writes nothing into it: its gaps are
    // left where they are (another thread may be reading these entries), and
    // whichever of the two changes first leaves them behind (Unshared).
    Own();
    return data_;
}

void Dictionary::Own() const {
    if (!lazy_) return;
    auto own = std::make_shared<Storage>(*data_);
    for (std::size_t index = 0; index < own->items.size(); ++index) {
        Item& item = own->items[index];
        if (item.live && NestedDictionary(item.entry.value) != nullptr) item.entry.value = Handed(index);
    }
    StorageRef previous = std::exchange(data_, std::move(own));
    // Handed copies go; the replaced entries stay until the next change.
    lazyState_ = std::make_unique<LazyCopyState>(LazyCopyState{{}, std::move(previous)});
    lazy_ = false;
}

const Variant& Dictionary::Handed(std::size_t index) const {
    const Variant& value = data_->items[index].entry.value;
    const Dictionary* nested = lazy_ ? NestedDictionary(value) : nullptr;
    if (nested == nullptr) return value;
    if (!lazyState_) {
        lazyState_ = std::make_unique<LazyCopyState>();
        // Reserved for every nested dictionary, so handed copies never move.
        std::size_t count = 0;
        for (const Item& item : data_->items) count += item.live && NestedDictionary(item.entry.value) ? 1 : 0;
        lazyState_->handed.reserve(count);
    }
    std::vector<NestedCopy>& handed = lazyState_->handed;
    for (const NestedCopy& copy : handed) {
        if (copy.index == index) return copy.copy;
    }
    DictionaryRef copy = nested->LazyDeepCopy();
    if (watched_) copy->watched_ = true;
    handed.push_back(NestedCopy{index, Variant(std::move(copy))});
    if (watched_) Report(handed.back().copy, DictionaryJournal::Change::HandedOut);
    return handed.back().copy;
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
        if (const std::vector<NestedCopy>* handed = HandedCopies()) {
            for (const NestedCopy& copy : *handed) {
                if (copy.index == index) value = &copy.copy;
            }
        }
        if (const Dictionary* nested = NestedDictionary(*value)) {
            version = std::max(version, nested->DeepVersionAt(depth + 1));
        }
    }
    return version;
}

void Dictionary::Watch() const {
    if (watched_) return;
    watched_ = true;
    WatchNested(0);
}

template <class Visit>
void Dictionary::ForEachChangeableNested(Visit&& visit) const {
    if (lazy_) {
        // The others are the source's, never changed; they are watched as they are handed out.
        if (const std::vector<NestedCopy>* handed = HandedCopies()) {
            for (const NestedCopy& copy : *handed) {
                if (const Dictionary* nested = NestedDictionary(copy.copy)) visit(*nested);
            }
        }
        return;
    }
    for (const Item& item : data_->items) {
        if (!item.live || !item.entry.value.IsObject()) continue;
        if (const Dictionary* nested = NestedDictionary(item.entry.value)) visit(*nested);
    }
}

void Dictionary::WatchNested(int depth) const {
    if (depth >= kMaxVersionDepth) return;
    ForEachChangeableNested([&](const Dictionary& nested) {
        if (nested.watched_) return;
        nested.watched_ = true;
        nested.WatchNested(depth + 1);
    });
}

void Dictionary::WatchStored(const Variant& value) const {
    if (const Dictionary* nested = NestedDictionary(value)) nested->Watch();
}

void Dictionary::Report(const Variant& key, DictionaryJournal::Change change) const {
    DictionaryJournal::Append(this, key, change);
}

void DictionaryJournal::Append(const Dictionary* dictionary, const Variant& key, Change change) {
    JournalState& journal = Journal();
    if (journal.readers.empty()) return;
    if (journal.entries.size() >= kMostEntries) {
        journal.first = journal.End();
        journal.entries.clear();
        for (Reader* reader : journal.readers) {
            reader->lost_ = true;
            reader->next_ = journal.first;
        }
    }
    journal.entries.push_back(Entry{dictionary, key, change});
}

void DictionaryJournal::Trim() {
    JournalState& journal = Journal();
    std::uint64_t oldest = journal.End();
    for (const Reader* reader : journal.readers) oldest = std::min(oldest, reader->next_);
    while (journal.first < oldest) {
        journal.entries.pop_front();
        ++journal.first;
    }
}

void Dictionary::NestedDictionaries(std::vector<const Dictionary*>& out) const { NestedAt(out, 0); }

void Dictionary::NestedAt(std::vector<const Dictionary*>& out, int depth) const {
    if (depth >= kMaxVersionDepth) return;
    ForEachChangeableNested([&](const Dictionary& nested) {
        out.push_back(&nested);
        nested.NestedAt(out, depth + 1);
    });
}

Variant Dictionary::StoredKey(const Variant& key) const {
    const std::size_t index = IndexOf(key);
    return index == kNotFound ? Variant() : data_->items[index].entry.key;
}

DictionaryJournal::Reader::Reader() {
    JournalState& journal = Journal();
    next_ = journal.End();
    journal.readers.push_back(this);
}

DictionaryJournal::Reader::~Reader() {
    JournalState& journal = Journal();
    std::erase(journal.readers, this);
    Skip();
}

bool DictionaryJournal::Reader::Read(std::vector<Entry>& out) {
    out.clear();
    JournalState& journal = Journal();
    if (lost_) {
        Skip();
        return false;
    }
    const auto from = journal.entries.begin() + static_cast<std::ptrdiff_t>(next_ - journal.first);
    out.assign(from, journal.entries.end());
    next_ = journal.End();
    Trim();
    return true;
}

void DictionaryJournal::Reader::Skip() {
    JournalState& journal = Journal();
    lost_ = false;
    next_ = journal.End();
    Trim();
}

std::size_t Dictionary::Locate(const Storage& data, const Variant& key, std::uint32_t hash,
                              std::size_t& slot) noexcept {
    const std::vector<Item>& items = data.items;
    if (!data.slotTable) {
        for (std::size_t index = 0; index < items.size(); ++index) {
            const Item& item = items[index];
            if (item.hash == hash && item.live && VariantKeyEqual()(item.entry.key, key)) return index;
        }
        return kNotFound;
    }
    const std::uint32_t* table = data.slotTable.get();
    const std::size_t mask = data.slotCount - 1;
    std::size_t firstTombstone = kNotFound;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t entry = table[i];
        if (entry == 0) {
            slot = firstTombstone != kNotFound ? firstTombstone : i;
            return kNotFound;
        }
        if (entry == kTombstone) {
            if (firstTombstone == kNotFound) firstTombstone = i;
            continue;
        }
        const Item& item = items[entry - 1];
        if (item.hash == hash && VariantKeyEqual()(item.entry.key, key)) {
            slot = i;
            return entry - 1;
        }
    }
}

std::size_t Dictionary::IndexOf(const Variant& key) const noexcept {
    if (data_->live == 0) return kNotFound;
    std::size_t slot = 0;
    return Locate(*data_, key, HashOf(key), slot);
}

bool Dictionary::HasKey(const Variant& key) const noexcept { return IndexOf(key) != kNotFound; }

const Variant* Dictionary::Find(const Variant& key) const {
    const std::size_t index = IndexOf(key);
    return index == kNotFound ? nullptr : &Handed(index);
}

const Variant* Dictionary::Peek(const Variant& key) const {
    const std::size_t index = IndexOf(key);
    if (index == kNotFound) return nullptr;
    if (const std::vector<NestedCopy>* handed = lazy_ ? HandedCopies() : nullptr) {
        for (const NestedCopy& copy : *handed) {
            if (copy.index == index) return &copy.copy;
        }
    }
    return &data_->items[index].entry.value;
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
    const std::uint32_t hash = HashOf(key);
    if (watched_) WatchStored(value);
    Storage& data = Writable();
    if (data.live != 0) {
        std::size_t slot = 0;
        const std::size_t index = Locate(data, key, hash, slot);
        if (index != kNotFound) {
            // Released after the assignment: releasing a value can run any object's destructor.
            Variant released = std::exchange(data.items[index].entry.value, std::move(value));
            if (watched_) Report(key, DictionaryJournal::Change::Stored);
            return;
        }
    }
    Insert(data, key, std::move(value), hash);
    if (watched_) Report(key, DictionaryJournal::Change::Stored);
}

bool Dictionary::Add(const Variant& key, Variant&& value) { return Add(key, std::move(value), VariantKeyHash()(key)); }

bool Dictionary::Add(const Variant& key, Variant&& value, std::size_t keyHash) {
    const auto hash = static_cast<std::uint32_t>(keyHash);
    std::size_t slot = 0;
    if (data_->live != 0 && Locate(*data_, key, hash, slot) != kNotFound) return false;
    if (watched_) WatchStored(value);
    Insert(Writable(), key, std::move(value), hash);
    if (watched_) Report(key, DictionaryJournal::Change::Stored);
    return true;
}

void Dictionary::Reserve(std::size_t count) {
    if (count <= data_->items.capacity() && (count <= kScanned || data_->slotTable)) return;
    Storage& data = Writable();
    if (data.dead != 0) CompactItems(data);
    data.items.reserve(count);
    // The slot table for `count` entries at once, rather than grown as they come.
    if (count > kScanned && (!data.slotTable || SlotCountFor(count) > data.slotCount)) Reindex(data, true, count);
}

void Dictionary::Insert(Storage& data, const Variant& key, Variant value, std::uint32_t hash) {
    if (data.items.size() >= kTombstone - 1) throw OutOfMemoryException("The dictionary is full.");
    if (!data.slotTable) {
        // Gaps go before the items outgrow a scan.
        if (data.items.size() >= kScanned && data.dead != 0) CompactItems(data);
        if (data.items.size() < kScanned) {
            data.items.push_back(Item{Entry{key, std::move(value)}, hash, true});
            ++data.live;
            return;
        }
    }
    if (!data.slotTable || (data.usedSlots + 1) * 2 > data.slotCount) Reindex(data, true);
    std::size_t slot = 0;
    Locate(data, key, hash, slot);
    data.items.push_back(Item{Entry{key, std::move(value)}, hash, true});
    if (data.slotTable[slot] == 0) ++data.usedSlots;
    data.slotTable[slot] = static_cast<std::uint32_t>(data.items.size());
    ++data.live;
}

void Dictionary::Remove(const Variant& key) {
    if (!RemoveIfPresent(key))
        throw KeyNotFoundException("The key \"" + key.ToString() + "\" is not in the dictionary.");
}

bool Dictionary::RemoveIfPresent(const Variant& key) {
    if (data_->live == 0) return false;
    const std::uint32_t hash = HashOf(key);
    std::size_t slot = 0;
    if (Locate(*data_, key, hash, slot) == kNotFound) return false;
    Storage& data = Writable();
    const std::size_t index = Locate(data, key, hash, slot);
    if (data.slotTable) data.slotTable[slot] = kTombstone;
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
    if (watched_) Report(key, DictionaryJournal::Change::Removed);
    return true;
}

void Dictionary::RemoveAll() noexcept {
    StorageRef released = std::exchange(data_, EmptyStorage());
    std::unique_ptr<LazyCopyState> releasedLazyState = std::move(lazyState_);
    lazy_ = false;
    version_ = NextVersion();
    if (watched_) Report(Variant(), DictionaryJournal::Change::Replaced);
}

void Dictionary::ShrinkToFit() {
    Own();
    if (data_->dead != 0) Compact();
    if (data_->items.capacity() == data_->items.size()) return;
    Storage& data = Unshared();
    lazyState_.reset();
    data.items.shrink_to_fit();
}

void Dictionary::Reindex(Storage& data, bool withSlots, std::size_t room) {
    data.usedSlots = 0;
    if (!withSlots) {
        data.slotTable.reset();
        data.slotCount = 0;
        return;
    }
    const std::size_t slotCount = SlotCountFor(std::max<std::size_t>(data.live, room));
    auto table = std::make_unique<std::uint32_t[]>(slotCount);  // zeroed: every slot empty
    const std::size_t mask = slotCount - 1;
    for (std::size_t index = 0; index < data.items.size(); ++index) {
        if (!data.items[index].live) continue;
        std::size_t i = data.items[index].hash & mask;
        while (table[i] != 0) i = (i + 1) & mask;
        table[i] = static_cast<std::uint32_t>(index + 1);
        ++data.usedSlots;
    }
    data.slotTable = std::move(table);
    data.slotCount = slotCount;
}

void Dictionary::CompactItems(Storage& data) {
    std::size_t write = 0;
    for (std::size_t read = 0; read < data.items.size(); ++read) {
        if (!data.items[read].live) continue;
        if (write != read) data.items[write] = std::move(data.items[read]);
        ++write;
    }
    data.items.resize(write);
    data.dead = 0;
    Reindex(data, data.items.size() > kScanned);
}

void Dictionary::Compact() const {
    // Every caller has run Own() first: no nested copies are pending. Entries
    // shared with a copy are left alone: Unshared leaves their gaps behind.
    Storage& data = Unshared();
    if (data.dead != 0) CompactItems(data);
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
