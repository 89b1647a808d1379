#pragma once
// A map from timer handles to values kept as one vector sorted by handle.
//
// Timer tables hold only the timers that are armed: a few dozen at most. A
// sorted vector answers them in O(log n), and once it has grown to its
// largest size, arming and disarming allocate nothing (a node-based map
// allocates at every insertion), which keeps animation frames free of
// allocations.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace fw {

template <class Key, class Value>
class FlatHandleMap {
public:
    using value_type = std::pair<Key, Value>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    iterator find(const Key& key) {
        auto it = LowerBound(key);
        return it != items_.end() && it->first == key ? it : items_.end();
    }
    const_iterator find(const Key& key) const {
        auto it = std::lower_bound(items_.begin(), items_.end(), key,
                                   [](const value_type& item, const Key& k) { return item.first < k; });
        return it != items_.end() && it->first == key ? it : items_.end();
    }
    bool contains(const Key& key) const { return find(key) != end(); }

    // The value for `key`, inserted (value-initialised) when absent.
    Value& operator[](const Key& key) {
        auto it = LowerBound(key);
        if (it == items_.end() || it->first != key) it = items_.insert(it, value_type(key, Value{}));
        return it->second;
    }
    // Inserts or replaces.
    Value& insert_or_assign(const Key& key, Value value) {
        Value& slot = (*this)[key];
        slot = std::move(value);
        return slot;
    }
    std::size_t erase(const Key& key) {
        auto it = find(key);
        if (it == items_.end()) return 0;
        items_.erase(it);
        return 1;
    }
    iterator erase(iterator it) { return items_.erase(it); }

private:
    iterator LowerBound(const Key& key) {
        return std::lower_bound(items_.begin(), items_.end(), key,
                                [](const value_type& item, const Key& k) { return item.first < k; });
    }

    std::vector<value_type> items_;
};

}  // namespace fw
