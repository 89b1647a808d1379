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

// From this many items on, a dictionary keeps its entries in pages (copies
// share them page by page); below it, in one piece. A dictionary compacted
// to half of it goes back to one piece.
constexpr std::size_t kPagedFrom = 4096;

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

// Nesting followed (Dictionary::kDeepest): a stored form's, deeper only in a cycle.
constexpr int kMaxVersionDepth = Dictionary::kDeepest;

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

// The layout small dictionaries pay for once each (a session record and its
// groups): the object and its entries' block fit allocations of 64 and 80 bytes.
static_assert(sizeof(Dictionary) <= 40);

Dictionary::Storage::Storage(const Storage& other)
    : items(other.items),
      slotTable(other.slotTable ? std::make_unique_for_overwrite<std::uint32_t[]>(other.SlotCount()) : nullptr),
      pages(other.pages ? std::make_unique<Pages>(*other.pages) : nullptr),  // the pages themselves shared
      usedSlots(other.usedSlots),
      dead(other.dead),
      live(other.live),
      slotBits(other.slotBits) {
    if (slotTable) std::copy_n(other.slotTable.get(), SlotCount(), slotTable.get());
}

namespace {

// The page `page`, owned by its holder alone (copied first when another
// storage shares it).
template <class Page>
Page& WritablePage(std::shared_ptr<Page>& page) {
    if (page.use_count() != 1) {
        page = std::make_shared<Page>(*page);
    } else {
        TakeBack(page);
    }
    return *page;
}

}  // namespace

Dictionary::Item& Dictionary::Storage::WritableAt(std::size_t index) {
    if (!pages) return items[index];
    return WritablePage(pages->itemPages[index / kPageItems]).items[index % kPageItems];
}

void Dictionary::Storage::Append(Item item) {
    if (!pages) {
        items.push_back(std::move(item));
        return;
    }
    if (pages->size % kPageItems == 0) pages->itemPages.push_back(std::make_shared<ItemPage>());
    WritablePage(pages->itemPages.back()).items[pages->size % kPageItems] = std::move(item);
    ++pages->size;
}

void Dictionary::Storage::DropLast() {
    if (!pages) {
        items.pop_back();
        return;
    }
    --pages->size;
    if (pages->size % kPageItems == 0) {
        pages->itemPages.pop_back();
    } else {
        // Released after the reset: releasing a value can run any object's destructor.
        Item released = std::exchange(WritablePage(pages->itemPages.back()).items[pages->size % kPageItems], Item{});
    }
}

void Dictionary::Storage::SetSlot(std::size_t slot, std::uint32_t value) {
    if (!pages) {
        slotTable[slot] = value;
        return;
    }
    WritablePage(pages->slotPages[slot / kPageSlots]).at[slot % kPageSlots] = value;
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
    std::unique_ptr<LazyCopyState> releasedLazyState = TakeLazyState();
    lazy_ = false;
    version_ = NextVersion();
    if (DictionaryJournal* journal = Journal()) {
        WatchNested(journal, 0);
        Report(Variant(), DictionaryJournal::Change::Replaced);
    }
    return *this;
}

Dictionary::~Dictionary() {
    std::unique_ptr<LazyCopyState> released = TakeLazyState();
    DictionaryJournal* journal = Journal();
    if (journal == nullptr) return;
    // A table's journal ends with it.
    if (journal->table_ == this) journal->TableEnded();
    ReportTo(nullptr);
}

Dictionary::LazyCopyState& Dictionary::MadeLazyState() const {
    if (LazyCopyState* state = LazyState()) return *state;
    auto state = std::make_unique<LazyCopyState>();
    state->journal = Journal();
    side_ = reinterpret_cast<std::uintptr_t>(state.get()) | kLazyStateTag;
    return *state.release();
}

std::unique_ptr<Dictionary::LazyCopyState> Dictionary::TakeLazyState() const noexcept {
    LazyCopyState* state = LazyState();
    if (state == nullptr) return nullptr;
    side_ = reinterpret_cast<std::uintptr_t>(state->journal);
    state->journal = nullptr;
    return std::unique_ptr<LazyCopyState>(state);
}

void Dictionary::ReportTo(DictionaryJournal* journal) const noexcept {
    DictionaryJournal* before = Journal();
    if (before == journal) return;
    if (journal != nullptr) journal->Hold();
    if (LazyCopyState* state = LazyState()) {
        state->journal = journal;
    } else {
        side_ = reinterpret_cast<std::uintptr_t>(journal);
    }
    if (before != nullptr) before->Release();
}

Dictionary::Storage& Dictionary::Unshared() const {
    if (data_.use_count() != 1) {
        // The entries another dictionary (perhaps on another thread) still
        // reads stay as they are; the copy leaves their gaps behind.
        auto copy = std::make_shared<Storage>(*data_);
        // (A large one's pages stay shared, gaps and all: compacting them
        // would copy every entry.)
        if (copy->dead != 0 && !copy->pages) CompactItems(*copy);
        data_ = std::move(copy);
    } else {
        TakeBack(data_);
    }
    return *data_;
}

Dictionary::Storage& Dictionary::Writable() {
    Own();
    Storage& data = Unshared();
    TakeLazyState();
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
    for (std::size_t index = 0; index < own->Size(); ++index) {
        const Item& item = own->At(index);
        if (item.live && NestedDictionary(item.entry.value) != nullptr) own->WritableAt(index).entry.value = Handed(index);
    }
    StorageRef previous = std::exchange(data_, std::move(own));
    // Handed copies go; the replaced entries stay until the next change.
    std::unique_ptr<LazyCopyState> released = TakeLazyState();
    MadeLazyState().previous = std::move(previous);
    lazy_ = false;
}

const Variant& Dictionary::Handed(std::size_t index) const {
    const Variant& value = data_->At(index).entry.value;
    const Dictionary* nested = lazy_ ? NestedDictionary(value) : nullptr;
    if (nested == nullptr) return value;
    if (LazyState() == nullptr) {
        // Reserved for every nested dictionary, so handed copies never move.
        std::size_t count = 0;
        for (std::size_t i = 0; i < data_->Size(); ++i) {
            const Item& item = data_->At(i);
            count += item.live && NestedDictionary(item.entry.value) ? 1 : 0;
        }
        MadeLazyState().handed.reserve(count);
    }
    std::vector<NestedCopy>& handed = LazyState()->handed;
    for (const NestedCopy& copy : handed) {
        if (copy.index == index) return copy.copy;
    }
    DictionaryRef copy = nested->LazyDeepCopy();
    DictionaryJournal* journal = Journal();
    copy->ReportTo(journal);
    handed.push_back(NestedCopy{index, Variant(std::move(copy))});
    if (journal != nullptr) Report(handed.back().copy, DictionaryJournal::Change::HandedOut);
    return handed.back().copy;
}

DictionaryRef Dictionary::LazyDeepCopy() const {
    auto copy = std::make_shared<Dictionary>();
    copy->data_ = SharedData();
    // The same entries: the same version, so that the copy's DeepVersion is
    // its source's until it changes.
    copy->version_ = version_;
    const Storage& data = *copy->data_;
    for (std::size_t index = 0; index < data.Size(); ++index) {
        const Item& item = data.At(index);
        if (item.live && NestedDictionary(item.entry.value) != nullptr) {
            copy->lazy_ = true;
            break;
        }
    }
    return copy;
}

bool Dictionary::UnchangedCopyOf(const Dictionary& source) const noexcept {
    if (data_ != source.data_ || version_ != source.version_) return false;
    if (const std::vector<NestedCopy>* handed = HandedCopies()) {
        for (const NestedCopy& copy : *handed) {
            const Dictionary* nested = NestedDictionary(copy.copy);
            const Dictionary* from = NestedDictionary(data_->At(copy.index).entry.value);
            if (nested == nullptr || from == nullptr || !nested->UnchangedCopyOf(*from)) return false;
        }
    }
    return true;
}

std::uint64_t Dictionary::DeepVersion() const { return DeepVersionAt(0); }

std::uint64_t Dictionary::DeepVersionAt(int depth) const {
    std::uint64_t version = version_;
    if (depth >= kMaxVersionDepth) return version;
    const Storage& data = *data_;
    for (std::size_t index = 0; index < data.Size(); ++index) {
        const Item& item = data.At(index);
        if (!item.live || !item.entry.value.IsObject()) continue;
        const Variant* value = &item.entry.value;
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

DictionaryJournal& Dictionary::Watch() const {
    if (DictionaryJournal* own = Journal(); own != nullptr && own->table_ == this) return *own;
    // Held by the dictionaries that report to it (this one first), ended by this one's end.
    auto* journal = new DictionaryJournal(*this);
    ReportTo(journal);
    WatchNested(journal, 0);
    return *journal;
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
    const Storage& data = *data_;
    for (std::size_t index = 0; index < data.Size(); ++index) {
        const Item& item = data.At(index);
        if (!item.live || !item.entry.value.IsObject()) continue;
        if (const Dictionary* nested = NestedDictionary(item.entry.value)) visit(*nested);
    }
}

void Dictionary::WatchNested(DictionaryJournal* journal, int depth) const {
    if (depth >= kMaxVersionDepth) return;
    ForEachChangeableNested([&](const Dictionary& nested) {
        if (nested.Journal() == journal) return;
        nested.ReportTo(journal);
        nested.WatchNested(journal, depth + 1);
    });
}

void Dictionary::WatchStored(const Variant& value) const {
    const Dictionary* nested = NestedDictionary(value);
    DictionaryJournal* journal = Journal();
    if (nested == nullptr || nested->Journal() == journal) return;
    nested->ReportTo(journal);
    nested->WatchNested(journal, 0);
}

void Dictionary::Report(const Variant& key, DictionaryJournal::Change change) const {
    if (DictionaryJournal* journal = Journal()) journal->Append(this, key, change);
}

void Dictionary::ReportStored(const Variant& key, bool added, const Variant& value, const Variant& replaced) const {
    DictionaryJournal* journal = Journal();
    if (journal == nullptr) return;
    if (journal->table_ == this) {
        journal->AppendOfTable(key, DictionaryJournal::Change::Stored, added, value, replaced);
    } else {
        journal->Append(this, key, DictionaryJournal::Change::Stored);
    }
}

void Dictionary::ReportRemoved(const Variant& key, const Variant& value) const {
    DictionaryJournal* journal = Journal();
    if (journal == nullptr) return;
    if (journal->table_ == this) {
        journal->AppendOfTable(key, DictionaryJournal::Change::Removed, false, value, Variant());
    } else {
        journal->Append(this, key, DictionaryJournal::Change::Removed);
    }
}

DictionaryJournal::~DictionaryJournal() {
    for (Reader* reader : readers_) reader->journal_ = nullptr;
}

void DictionaryJournal::TableEnded() noexcept {
    table_ = nullptr;
    for (Reader* reader : readers_) reader->journal_ = nullptr;
    readers_.clear();
    // Released last: an entry's key (a nested copy) can end a dictionary
    // that holds this journal (the table, not yet released, holds it still).
    std::deque<Entry> released = std::move(entries_);
    entries_.clear();
    first_ += released.size();
    // (Its readers, which hold the table, have all gone; what they shared goes too.)
    std::unique_ptr<Shared> releasedShared = std::move(shared_);
}

void DictionaryJournal::Release() noexcept {
    if (--holders_ == 0 && readers_.empty()) delete this;
}

void DictionaryJournal::AppendOfTable(const Variant& key, Change change, bool added, const Variant& value,
                                      const Variant& replaced) {
    if (readers_.empty()) return;
    Append(table_, key, change);
    Entry& entry = entries_.back();
    entry.added = added;
    entry.value = value;
    entry.replaced = replaced;
}

void DictionaryJournal::Append(const Dictionary* dictionary, const Variant& key, Change change) {
    if (readers_.empty()) return;
    if (entries_.size() >= kMostEntries) {
        first_ = End();
        entries_.clear();
        for (Reader* reader : readers_) {
            reader->lost_ = true;
            reader->next_ = first_;
            reader->changesBefore_ = changes_;
        }
    }
    entries_.push_back(Entry{dictionary, key, change, false, Variant(), Variant()});
    if (change != Change::HandedOut) ++changes_;
}

void DictionaryJournal::Trim() {
    std::uint64_t oldest = End();
    for (const Reader* reader : readers_) oldest = std::min(oldest, reader->next_);
    if (first_ >= oldest) return;
    // Released last: an entry's key (a nested copy) can end a dictionary
    // that holds this journal; held meanwhile, so that it does not end here.
    Hold();
    std::deque<Entry> released;
    while (first_ < oldest) {
        released.push_back(std::move(entries_.front()));
        entries_.pop_front();
        ++first_;
    }
    released.clear();
    Release();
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
    return index == kNotFound ? Variant() : data_->At(index).entry.key;
}

DictionaryJournal::Reader::Reader(const Dictionary& table) : journal_(&table.Watch()) {
    next_ = journal_->End();
    changesBefore_ = journal_->changes_;
    journal_->readers_.push_back(this);
}

DictionaryJournal::Reader::~Reader() {
    if (journal_ == nullptr) return;
    DictionaryJournal* journal = journal_;
    std::erase(journal->readers_, this);
    // Trim ends a journal that nothing holds any more (its table reports elsewhere).
    journal->Hold();
    journal->Trim();
    journal->Release();
}

bool DictionaryJournal::Reader::Read(std::vector<Entry>& out) {
    out.clear();
    if (journal_ == nullptr) return true;  // the table has ended: nothing more to read
    if (lost_) {
        Skip();
        return false;
    }
    const auto from = journal_->entries_.begin() + static_cast<std::ptrdiff_t>(next_ - journal_->first_);
    out.assign(from, journal_->entries_.end());
    next_ = journal_->End();
    changesBefore_ = journal_->changes_;
    journal_->Trim();
    return true;
}

void DictionaryJournal::Reader::Skip() {
    lost_ = false;
    if (journal_ == nullptr) return;
    next_ = journal_->End();
    changesBefore_ = journal_->changes_;
    journal_->Trim();
}

std::size_t DictionaryJournal::Reader::UnreadChanges() const noexcept {
    return journal_ != nullptr ? static_cast<std::size_t>(journal_->changes_ - changesBefore_) : 0;
}

namespace {

// Probes the slots (`slotAt`) from the key's hash for the item (`itemAt`)
// of `key`, as Dictionary::Locate does.
template <class SlotAt, class ItemAt>
std::size_t Probe(std::size_t slotCount, const Variant& key, std::uint32_t hash, std::size_t& slot, SlotAt slotAt,
                  ItemAt itemAt) noexcept {
    const std::size_t mask = slotCount - 1;
    std::size_t firstTombstone = kNotFound;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t entry = slotAt(i);
        if (entry == 0) {
            slot = firstTombstone != kNotFound ? firstTombstone : i;
            return kNotFound;
        }
        if (entry == kTombstone) {
            if (firstTombstone == kNotFound) firstTombstone = i;
            continue;
        }
        const auto& item = itemAt(entry - 1);
        if (item.hash == hash && VariantKeyEqual()(item.entry.key, key)) {
            slot = i;
            return entry - 1;
        }
    }
}

}  // namespace

std::size_t Dictionary::Locate(const Storage& data, const Variant& key, std::uint32_t hash,
                              std::size_t& slot) noexcept {
    if (!data.Indexed()) {
        const std::vector<Item>& items = data.items;
        for (std::size_t index = 0; index < items.size(); ++index) {
            const Item& item = items[index];
            if (item.hash == hash && item.live && VariantKeyEqual()(item.entry.key, key)) return index;
        }
        return kNotFound;
    }
    if (!data.pages) {
        const std::uint32_t* table = data.slotTable.get();
        const Item* items = data.items.data();
        return Probe(
            data.SlotCount(), key, hash, slot, [table](std::size_t i) { return table[i]; },
            [items](std::size_t index) -> const Item& { return items[index]; });
    }
    const std::shared_ptr<SlotPage>* slotPages = data.pages->slotPages.data();
    const std::shared_ptr<ItemPage>* itemPages = data.pages->itemPages.data();
    return Probe(
        data.SlotCount(), key, hash, slot,
        [slotPages](std::size_t i) { return slotPages[i / kPageSlots]->at[i % kPageSlots]; },
        [itemPages](std::size_t index) -> const Item& { return itemPages[index / kPageItems]->items[index % kPageItems]; });
}

std::size_t Dictionary::IndexOf(const Variant& key) const noexcept {
    if (data_->live == 0) return kNotFound;
    std::size_t slot = 0;
    return Locate(*data_, key, HashOf(key), slot);
}

bool Dictionary::HasKey(const Variant& key) const noexcept { return IndexOf(key) != kNotFound; }

void Dictionary::Prefetch(const Variant& key) const noexcept {
    const Storage& data = *data_;
    if (!data.Indexed()) return;
    const std::size_t slot = HashOf(key) & (data.SlotCount() - 1);
    if (data.pages) {
        __builtin_prefetch(&data.pages->slotPages[slot / kPageSlots]->at[slot % kPageSlots]);
    } else {
        __builtin_prefetch(&data.slotTable[slot]);
    }
}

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
    return &data_->At(index).entry.value;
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
    const bool watched = Journal() != nullptr;
    if (watched) WatchStored(value);
    Storage& data = Writable();
    if (data.live != 0) {
        std::size_t slot = 0;
        const std::size_t index = Locate(data, key, hash, slot);
        if (index != kNotFound) {
            // Released after the assignment: releasing a value can run any object's destructor.
            Variant& slotValue = data.WritableAt(index).entry.value;
            Variant released = std::exchange(slotValue, std::move(value));
            if (watched) ReportStored(key, false, slotValue, released);
            return;
        }
    }
    Insert(data, key, std::move(value), hash);
    if (watched) ReportStored(key, true, data.At(data.Size() - 1).entry.value, Variant());
}

bool Dictionary::Add(const Variant& key, Variant&& value) { return Add(key, std::move(value), VariantKeyHash()(key)); }

bool Dictionary::Add(const Variant& key, Variant&& value, std::size_t keyHash) {
    const auto hash = static_cast<std::uint32_t>(keyHash);
    std::size_t slot = 0;
    if (data_->live != 0 && Locate(*data_, key, hash, slot) != kNotFound) return false;
    const bool watched = Journal() != nullptr;
    if (watched) WatchStored(value);
    Storage& data = Writable();
    Insert(data, key, std::move(value), hash);
    if (watched) ReportStored(key, true, data.At(data.Size() - 1).entry.value, Variant());
    return true;
}

void Dictionary::Reserve(std::size_t count) {
    const Storage& now = *data_;
    if (now.pages) {
        if (SlotCountFor(count) <= now.SlotCount()) return;
    } else if (count <= now.items.capacity() && count < kPagedFrom && (count <= kScanned || now.Indexed())) {
        return;
    }
    Storage& data = Writable();
    if (data.dead != 0) CompactItems(data);
    if (count >= kPagedFrom) {
        ToPages(data);
    } else {
        data.items.reserve(count);
    }
    // The slot table for `count` entries at once, rather than grown as they come.
    if (count > kScanned && (!data.Indexed() || SlotCountFor(count) > data.SlotCount())) Reindex(data, true, count);
}

DictionaryRef Dictionary::FromDistinct(DistinctEntry* entries, std::size_t count) {
    auto made = std::make_shared<Dictionary>();
    if (count == 0) return made;
    if (count >= kTombstone - 1) throw OutOfMemoryException("The dictionary is full.");
    auto data = std::make_shared<Storage>();
    data->items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        DistinctEntry& entry = entries[i];
        data->items.push_back(
            Item{Entry{std::move(entry.key), std::move(entry.value)}, static_cast<std::uint32_t>(entry.hash), true});
    }
    data->live = static_cast<std::uint32_t>(count);
    if (count >= kPagedFrom) {
        ToPages(*data);
    } else if (count > kScanned) {
        Reindex(*data, true);
    }
    made->data_ = std::move(data);
    return made;
}

void Dictionary::Insert(Storage& data, const Variant& key, Variant value, std::uint32_t hash) {
    if (data.Size() >= kTombstone - 1) throw OutOfMemoryException("The dictionary is full.");
    if (!data.Indexed()) {
        // Gaps go before the items outgrow a scan.
        if (data.items.size() >= kScanned && data.dead != 0) CompactItems(data);
        if (data.items.size() < kScanned) {
            data.items.push_back(Item{Entry{key, std::move(value)}, hash, true});
            ++data.live;
            return;
        }
    }
    if (!data.pages && data.items.size() >= kPagedFrom) ToPages(data);
    if (!data.Indexed() || (std::size_t{data.usedSlots} + 1) * 2 > data.SlotCount()) Reindex(data, true);
    std::size_t slot = 0;
    Locate(data, key, hash, slot);
    data.Append(Item{Entry{key, std::move(value)}, hash, true});
    if (data.SlotAt(slot) == 0) ++data.usedSlots;
    data.SetSlot(slot, static_cast<std::uint32_t>(data.Size()));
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
    if (data.Indexed()) data.SetSlot(slot, kTombstone);
    --data.live;
    // Take the entry out before releasing it: releasing a value can run any
    // object's destructor.
    Item& item = data.WritableAt(index);
    Entry released = std::move(item.entry);
    item.entry = Entry{};
    item.live = false;
    ++data.dead;
    while (data.Size() != 0 && !data.At(data.Size() - 1).live) {
        data.DropLast();
        --data.dead;
    }
    if (data.dead > 32 && data.dead > data.live) Compact();
    if (Journal() != nullptr) ReportRemoved(key, released.value);
    return true;
}

void Dictionary::RemoveAll() noexcept {
    StorageRef released = std::exchange(data_, EmptyStorage());
    std::unique_ptr<LazyCopyState> releasedLazyState = TakeLazyState();
    lazy_ = false;
    version_ = NextVersion();
    if (Journal() != nullptr) Report(Variant(), DictionaryJournal::Change::Replaced);
}

void Dictionary::ShrinkToFit() {
    Own();
    if (data_->dead != 0) Compact();
    if (data_->pages || data_->items.capacity() == data_->items.size()) return;
    Storage& data = Unshared();
    TakeLazyState();
    data.items.shrink_to_fit();
}

void Dictionary::Reindex(Storage& data, bool withSlots, std::size_t room) {
    data.usedSlots = 0;
    data.slotTable.reset();
    if (data.pages) data.pages->slotPages.clear();
    data.slotBits = 0;
    if (!withSlots) return;
    std::size_t slotCount = SlotCountFor(std::max<std::size_t>(data.live, room));
    if (data.pages) {
        slotCount = std::max(slotCount, kPageSlots);
        // Zeroed pages: every slot empty.
        std::vector<std::shared_ptr<SlotPage>>& pages = data.pages->slotPages;
        const std::size_t count = slotCount / kPageSlots;
        pages.reserve(count);
        for (std::size_t page = 0; page < count; ++page) pages.push_back(std::make_shared<SlotPage>());
    } else {
        data.slotTable = std::make_unique<std::uint32_t[]>(slotCount);  // zeroed: every slot empty
    }
    data.slotBits = static_cast<std::uint8_t>(std::countr_zero(slotCount));
    const std::size_t mask = slotCount - 1;
    // The slots are new, this storage's alone: written where they are.
    const auto slotAt = [&](std::size_t i) -> std::uint32_t& {
        return data.pages ? data.pages->slotPages[i / kPageSlots]->at[i % kPageSlots] : data.slotTable[i];
    };
    for (std::size_t index = 0; index < data.Size(); ++index) {
        const Item& item = data.At(index);
        if (!item.live) continue;
        std::size_t i = item.hash & mask;
        while (slotAt(i) != 0) i = (i + 1) & mask;
        slotAt(i) = static_cast<std::uint32_t>(index + 1);
        ++data.usedSlots;
    }
}

void Dictionary::ToPages(Storage& data) {
    if (data.pages) return;
    auto pages = std::make_unique<Pages>();
    pages->itemPages.reserve((data.items.size() + kPageItems - 1) / kPageItems);
    for (std::size_t first = 0; first < data.items.size(); first += kPageItems) {
        auto page = std::make_shared<ItemPage>();
        const std::size_t end = std::min(data.items.size(), first + kPageItems);
        // The storage is this dictionary's alone: its items move.
        std::move(data.items.begin() + static_cast<std::ptrdiff_t>(first),
                  data.items.begin() + static_cast<std::ptrdiff_t>(end), page->items);
        pages->itemPages.push_back(std::move(page));
    }
    pages->size = data.items.size();
    data.items = std::vector<Item>();
    data.pages = std::move(pages);
    Reindex(data, true);
}

void Dictionary::CompactItems(Storage& data) {
    if (data.pages) {
        // The pages may be shared with copies: the live items are copied
        // into pages of their own (or into one piece when few are left).
        std::unique_ptr<Pages> from = std::move(data.pages);
        data.items.clear();
        const bool paged = data.live >= kPagedFrom / 2;
        if (paged) {
            data.pages = std::make_unique<Pages>();
            data.pages->itemPages.reserve((data.live + kPageItems - 1) / kPageItems);
        } else {
            data.items.reserve(data.live);
        }
        std::size_t count = 0;
        for (std::size_t index = 0; index < from->size; ++index) {
            std::shared_ptr<ItemPage>& page = from->itemPages[index / kPageItems];
            Item& item = page->items[index % kPageItems];
            if (!item.live) continue;
            // A page no copy shares gives its items up.
            const bool own = page.use_count() == 1;
            if (own) TakeBack(page);
            Item kept = own ? std::move(item) : item;
            if (!paged) {
                data.items.push_back(std::move(kept));
            } else {
                if (count % kPageItems == 0) data.pages->itemPages.push_back(std::make_shared<ItemPage>());
                data.pages->itemPages.back()->items[count % kPageItems] = std::move(kept);
            }
            ++count;
        }
        if (paged) data.pages->size = count;
        data.dead = 0;
        Reindex(data, data.pages != nullptr || data.Size() > kScanned);
        return;
    }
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
    return data_->At(static_cast<std::size_t>(index));
}

Variant Dictionary::Key(std::int64_t index) const { return LiveItem(index).entry.key; }

Variant Dictionary::ValueAt(std::int64_t index) const { return LiveItem(index).entry.value; }

std::vector<Variant> Dictionary::Keys() const {
    // Keys are never nested copies: read without taking them over.
    std::vector<Variant> out;
    out.reserve(data_->live);
    const Storage& data = *data_;
    for (std::size_t index = 0; index < data.Size(); ++index) {
        const Item& item = data.At(index);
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
