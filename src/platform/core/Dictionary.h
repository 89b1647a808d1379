#pragma once
// The framework's Dictionary: an insertion-ordered map from Variant keys to
// Variant values, shared by reference (DictionaryRef).
//
// Keys: texts match without regard to letter case (Text.h's rule) and the
// dictionary keeps the spelling stored first; Int32 and Int64 keys match by
// value; Single and Double keys match by value among themselves (-0 matches
// 0, every NaN matches every NaN); Currency, Date, Boolean and Color keys
// match their own kind by value; object keys by identity; nil matches nil.
// Keys of different kinds never match: the Int64 1, the Double 1.0, the
// Currency 1.0000 and the text "1" are four different keys.
//
// Order: entries are listed (Key(i), ValueAt(i), Keys(), iteration) in the
// order their keys were first added. Assigning to an existing key keeps its
// place; a removed key that is added again goes last.
//
// Cost: lookups, assignments and removals take constant time on average.
// Removal leaves a gap that the next access by position closes (one pass
// over the entries), so reading by position after each of many removals is
// linear each time; iteration with begin()/end() never compacts.
//
// Not thread-safe; like everything in the application it belongs to the
// main thread.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Variant.h"

namespace fw {

// Key matching as a Dictionary does it, for other hashed containers.
struct VariantKeyHash {
    std::size_t operator()(const Variant& key) const noexcept;
};
struct VariantKeyEqual {
    bool operator()(const Variant& a, const Variant& b) const noexcept;
};

class Dictionary;
using DictionaryRef = std::shared_ptr<Dictionary>;

class Dictionary : public Object {
public:
    struct Entry {
        Variant key;
        Variant value;
    };

    Dictionary() = default;
    Dictionary(std::initializer_list<std::pair<Variant, Variant>> entries);
    Dictionary(const Dictionary& other);
    Dictionary& operator=(const Dictionary& other);
    ~Dictionary() override;

    std::string ClassName() const override { return "Dictionary"; }

    std::int64_t Count() const noexcept { return static_cast<std::int64_t>(live_); }

    // The key and value at position `index` (0 .. Count() - 1);
    // OutOfBoundsException outside.
    Variant Key(std::int64_t index) const;
    Variant ValueAt(std::int64_t index) const;

    bool HasKey(const Variant& key) const noexcept { return Find(key) != nullptr; }
    // The value stored under `key`; KeyNotFoundException when there is none.
    Variant Value(const Variant& key) const;
    // The value stored under `key`, or `fallback`.
    Variant Lookup(const Variant& key, const Variant& fallback = Variant()) const;
    // The stored value, or null. The pointer stays valid until the
    // dictionary is next changed or read by position.
    const Variant* Find(const Variant& key) const noexcept;

    // Stores `value` under `key`: a new key goes last, an existing one keeps
    // its place and its stored spelling.
    void Set(const Variant& key, Variant value);
    // Removes the entry of `key`; KeyNotFoundException when there is none.
    // The others keep their order.
    void Remove(const Variant& key);
    // Removes the entry of `key` when there is one; returns whether it did.
    bool RemoveIfPresent(const Variant& key);
    void RemoveAll() noexcept;

    std::vector<Variant> Keys() const;
    std::vector<Variant> Values() const;

    // A new dictionary with the same entries in the same order; the values
    // themselves are shared (nested dictionaries included).
    DictionaryRef Clone() const;

    // Iteration over the entries in order. Any change of the dictionary
    // invalidates the iterators.
    class const_iterator {
    public:
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using reference = const Entry&;
        using pointer = const Entry*;
        using iterator_category = std::forward_iterator_tag;

        const_iterator() = default;
        reference operator*() const { return owner_->items_[index_].entry; }
        pointer operator->() const { return &owner_->items_[index_].entry; }
        const_iterator& operator++() {
            ++index_;
            Skip();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }

    private:
        friend class Dictionary;
        const_iterator(const Dictionary* owner, std::size_t index) : owner_(owner), index_(index) { Skip(); }
        void Skip() {
            while (index_ < owner_->items_.size() && !owner_->items_[index_].live) ++index_;
        }
        const Dictionary* owner_ = nullptr;
        std::size_t index_ = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, items_.size()); }

private:
    struct Item {
        Entry entry;
        std::size_t hash = 0;
        bool live = true;
    };

    // Position of the slot for `key`, or of the empty slot where it would go.
    std::size_t Probe(const Variant& key, std::size_t hash, bool& found) const noexcept;
    std::size_t IndexOf(const Variant& key) const noexcept;  // item index or npos
    void Insert(const Variant& key, Variant value, std::size_t hash);
    void Rehash(std::size_t slotCount) const;
    void Compact() const;
    const Item& LiveItem(std::int64_t index) const;

    // Entries in first-added order, removed ones marked dead until compacted.
    mutable std::vector<Item> items_;
    // Open-addressing index: 0 empty, kTombstone removed, else item index + 1.
    mutable std::vector<std::uint32_t> slots_;
    mutable std::size_t usedSlots_ = 0;  // live and tombstone slots
    mutable std::size_t dead_ = 0;       // dead items in items_
    std::size_t live_ = 0;
};

// A copy of `source` in which every value that is a Dictionary is itself
// deep-copied, to any depth; every other value (and every key) is shared.
// A dictionary reached twice is copied once, so shared and cyclic nesting is
// kept as it is (and a dictionary that contains itself does not recurse
// forever).
DictionaryRef DeepCopy(const Dictionary& source);
// A null source gives a new, empty dictionary.
DictionaryRef DeepCopy(const DictionaryRef& source);

}  // namespace fw
