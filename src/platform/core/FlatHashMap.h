#pragma once
// A hash map kept in one array of slots (open addressing, linear probing),
// for the tables that follow hundreds of thousands of records (by address,
// by key): a lookup or an insertion reads one or two neighbouring slots where
// a node-based map reads a bucket and a chain of nodes, each allocated on its
// own, and growing moves the slots once, by the hash each slot keeps, without
// hashing a key again. Each run of slots is kept in the order of the keys'
// homes (a key takes the place of one nearer its own home: "Robin Hood"), so
// that no key lies far from its home and a lookup stops where its key would
// stand; the array can thus fill to seven eighths before it doubles, about as
// much memory as a node-based map takes. A removal moves the slots after it
// back, so no slot is left marked.
//
// A large array of slots (from 2 MiB) lies in memory pages of 2 MiB where the
// system gives them, so that growing a map of hundreds of thousands of
// entries takes its new memory in a few steps instead of one fault every
// 4 KiB (which cost more than moving the slots).
//
// An insertion may move every slot (the pointers handed out end); a removal
// may move the slots after the one removed. Not thread-safe.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <utility>
#include <vector>

namespace fw {

// The allocator of large arrays that are filled at once (a map's slots):
// from kLargeFrom bytes on, an array starts on a 2 MiB boundary and asks the
// system for 2 MiB pages; smaller ones come from the usual heap.
template <class T>
struct LargeArrayAllocator {
    using value_type = T;
    static constexpr std::size_t kPage = std::size_t{2} << 20;
    static constexpr std::size_t kLargeFrom = kPage;

    LargeArrayAllocator() = default;
    template <class U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < kLargeFrom) return static_cast<T*>(::operator new(bytes, std::align_val_t{alignof(T)}));
        const std::size_t rounded = (bytes + kPage - 1) / kPage * kPage;
        void* memory = std::aligned_alloc(kPage, rounded);
        if (memory == nullptr) throw std::bad_alloc();
        // Only advice: without such pages the array works the same.
        (void)::madvise(memory, rounded, MADV_HUGEPAGE);
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t count) noexcept {
        if (count * sizeof(T) < kLargeFrom) {
            ::operator delete(memory, std::align_val_t{alignof(T)});
        } else {
            std::free(memory);
        }
    }
    template <class U>
    friend bool operator==(const LargeArrayAllocator&, const LargeArrayAllocator<U>&) noexcept {
        return true;
    }
};

// Objects' addresses hashed: their bits mixed (allocations are aligned and
// lie close together).
struct AddressHash {
    std::size_t operator()(const void* address) const noexcept {
        auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
        bits ^= bits >> 33;
        bits *= 0xff51afd7ed558ccdULL;
        bits ^= bits >> 33;
        return static_cast<std::size_t>(bits);
    }
};

template <class Key, class Value, class Hash = AddressHash, class Equal = std::equal_to<Key>>
class FlatHashMap {
public:
    struct Slot {
        std::size_t hash = 0;  // the key's hash with its top bit set; 0: an empty slot
        Key first{};
        Value second{};
    };

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    // The slot of `key`, or null.
    Slot* find(const Key& key) { return const_cast<Slot*>(std::as_const(*this).find(key)); }
    const Slot* find(const Key& key) const {
        if (size_ == 0) return nullptr;
        const std::size_t hash = HashOf(key);
        for (std::size_t at = hash & mask_, distance = 0;; at = (at + 1) & mask_, ++distance) {
            const Slot& slot = slots_[at];
            // Past the place the key would have taken from a slot nearer its home.
            if (slot.hash == 0 || Distance(slot, at) < distance) return nullptr;
            if (slot.hash == hash && Equal()(slot.first, key)) return &slot;
        }
    }
    bool contains(const Key& key) const { return find(key) != nullptr; }
    // Asks for the memory where `key` would be found or stored, for a
    // caller that goes through many keys: done a few keys ahead, the cache
    // misses of a large map overlap instead of following one another.
    void Prefetch(const Key& key) const noexcept {
        if (!slots_.empty()) __builtin_prefetch(&slots_[HashOf(key) & mask_]);
    }

    // Stores `value` under `key` when it is absent; the slot of `key`, and
    // whether it was stored.
    std::pair<Slot*, bool> try_emplace(const Key& key, Value value = Value{}) {
        if (Slot* found = find(key)) return {found, false};
        Grow(size_ + 1);
        ++size_;
        return {Place(Slot{HashOf(key), key, std::move(value)}), true};
    }
    // Stores `value` under `key`, replacing what was there.
    void insert_or_assign(const Key& key, Value value) {
        auto [slot, stored] = try_emplace(key);
        slot->second = std::move(value);
    }
    // Removes the entry of `key`; whether there was one.
    bool erase(const Key& key) {
        Slot* found = find(key);
        if (found == nullptr) return false;
        erase(found);
        return true;
    }
    // Removes the entry of a slot `find` or `try_emplace` gave.
    void erase(Slot* slot) {
        std::size_t hole = static_cast<std::size_t>(slot - slots_.data());
        // The slots after it that are away from their homes move one back.
        for (std::size_t at = (hole + 1) & mask_; slots_[at].hash != 0 && Distance(slots_[at], at) > 0;
             at = (at + 1) & mask_) {
            slots_[hole] = std::move(slots_[at]);
            hole = at;
        }
        slots_[hole] = Slot{};
        --size_;
    }
    // Calls `visit` with each key and its value (which it may move from), in no order.
    template <class Visit>
    void ForEach(Visit&& visit) {
        for (Slot& slot : slots_) {
            if (slot.hash != 0) visit(std::as_const(slot.first), slot.second);
        }
    }
    // Room for `count` entries without growing.
    void reserve(std::size_t count) { Grow(count); }
    void clear() noexcept {
        Slots().swap(slots_);
        mask_ = 0;
        size_ = 0;
    }

private:
    static std::size_t HashOf(const Key& key) {
        return Hash()(key) | (std::size_t{1} << (sizeof(std::size_t) * 8 - 1));
    }
    // How far the slot at `at` lies from its key's home.
    std::size_t Distance(const Slot& slot, std::size_t at) const noexcept { return (at - slot.hash) & mask_; }
    // Puts `entry` (a key not in the map) in: on the way from its home, it
    // takes the place of the first slot nearer its own home, which goes on
    // the same way (each run of slots stays in the order of their homes).
    // Gives the slot `entry` took.
    Slot* Place(Slot entry) {
        Slot* placed = nullptr;
        for (std::size_t at = entry.hash & mask_, distance = 0;; at = (at + 1) & mask_, ++distance) {
            Slot& slot = slots_[at];
            if (slot.hash == 0) {
                slot = std::move(entry);
                return placed != nullptr ? placed : &slot;
            }
            if (const std::size_t theirs = Distance(slot, at); theirs < distance) {
                std::swap(slot, entry);
                if (placed == nullptr) placed = &slot;
                distance = theirs;
            }
        }
    }
    // Enough slots for `count` entries at seven eighths full at most.
    void Grow(std::size_t count) {
        if (count * 8 <= slots_.size() * 7) return;
        std::size_t capacity = slots_.empty() ? 16 : slots_.size();
        while (count * 8 > capacity * 7) capacity *= 2;
        Slots old(capacity);
        old.swap(slots_);
        mask_ = capacity - 1;
        for (Slot& slot : old) {
            if (slot.hash != 0) Place(std::move(slot));
        }
    }

    using Slots = std::vector<Slot, LargeArrayAllocator<Slot>>;
    Slots slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

}  // namespace fw
