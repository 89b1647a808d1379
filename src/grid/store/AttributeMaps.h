#pragma once
// The sparse maps the data store keeps attributes in (by cell key and by row
// ID), and what each group of them (RowAttributes, CellAttributes) does over
// all of its maps at once: a group names its maps once, in its ForEach, and
// clearing and counting follow from it, so a new attribute is added in one place.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace ZarvoDataView::Internal {

// Sparse maps keyed by cell key and by row ID.
template <class T>
using CellMap = std::unordered_map<std::uint64_t, T>;
using CellSet = std::unordered_set<std::uint64_t>;
template <class T>
using RowMap = std::unordered_map<std::uint32_t, T>;

// The verbs of a group of maps `Maps` (which derives from this one and calls
// f(map) for each of its maps in its ForEach(F&&)).
template <class Maps>
struct AttributeMaps {
    template <class F>
    void ForEach(F&& f) const {
        const_cast<Maps&>(static_cast<const Maps&>(*this)).ForEach([&](const auto& map) { f(map); });
    }
    void Clear() {
        static_cast<Maps&>(*this).ForEach([](auto& map) { map.clear(); });
    }
    std::size_t EntryCount() const {
        std::size_t n = 0;
        ForEach([&n](const auto& map) { n += map.size(); });
        return n;
    }
};

}  // namespace ZarvoDataView::Internal
