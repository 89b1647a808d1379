#pragma once
// The data store's attributes kept by row ID (the rows' tags are kept by
// slot, StoreRows::rowTags_).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "grid/store/AttributeMaps.h"
#include "platform/core/Object.h"

namespace ZarvoDataView::Internal {

// The direct children of one row, as row IDs; each child's row record holds
// its place in `ids`, so a child leaves in constant time.
struct ChildSet {
    std::vector<std::uint32_t> ids;
    std::size_t size() const { return ids.size(); }
};

struct RowAttributes : AttributeMaps<RowAttributes> {
    RowMap<std::int64_t> heights;
    RowMap<fw::ObjectRef> pictures;
    RowMap<std::int64_t> depthOverflow;  // depths outside the 32-bit range
    RowMap<ChildSet> children;

    using AttributeMaps::ForEach;
    // Calls f(map) for every map.
    template <class F>
    void ForEach(F&& f) {
        f(heights);
        f(pictures);
        f(depthOverflow);
        f(children);
    }
};

}  // namespace ZarvoDataView::Internal
