#pragma once
// The sparse attribute maps of the data store, grouped: one structure for the
// attributes kept by row ID and one for those kept by cell key. Clearing,
// counting, copying and the removal of a row's or a column's entries go over
// each structure as a whole, so a new attribute is added in one place.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "grid/store/CellStyles.h"
#include "grid/store/ListColumn.h"
#include "platform/core/Color.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"

namespace ZarvoDataView::Internal {

// Sparse maps keyed by cell key and by row ID.
template <class T>
using CellMap = std::unordered_map<std::uint64_t, T>;
using CellSet = std::unordered_set<std::uint64_t>;
template <class T>
using RowMap = std::unordered_map<std::uint32_t, T>;

// The direct children of one row, as row IDs; each child's row record holds
// its place in `ids`, so a child leaves in constant time.
struct ChildSet {
    std::vector<std::uint32_t> ids;
    std::size_t size() const { return ids.size(); }
};

// The attributes kept by row ID (the rows' tags are kept by slot,
// StoreRows::rowTags_).
struct RowAttributes {
    RowMap<std::int64_t> heights;
    RowMap<fw::ObjectRef> pictures;
    RowMap<std::int64_t> depthOverflow;  // depths outside the 32-bit range
    RowMap<ChildSet> children;

    // Calls f(map) for every map.
    template <class F>
    void ForEach(F&& f) {
        f(heights);
        f(pictures);
        f(depthOverflow);
        f(children);
    }
    template <class F>
    void ForEach(F&& f) const {
        const_cast<RowAttributes*>(this)->ForEach([&](const auto& map) { f(map); });
    }
    void Clear() {
        ForEach([](auto& map) { map.clear(); });
    }
    std::size_t EntryCount() const {
        std::size_t n = 0;
        ForEach([&n](const auto& map) { n += map.size(); });
        return n;
    }
};

// The attributes kept by cell key (the cells' tags are kept with their
// column's values, by slot: ColumnValues::Tags).
struct CellAttributes {
    CellMap<std::int64_t> types;
    CellMap<std::int64_t> heights;
    CellMap<std::int64_t> columnSpans;
    CellMap<std::int64_t> rowSpans;
    CellSet selected;
    CellSet unselectable;  // the cells that may not be selected
    // By CellSide: each side's border styles and border colours.
    std::array<CellMap<std::int64_t>, kCellSideCount> borders;
    std::array<CellMap<fw::Color>, kCellSideCount> borderColors;
    CellMap<bool> checksDisabled;  // the cells whose check box is disabled
    CellMap<std::shared_ptr<ZarvoDataView::CellContainer>> containers;
    CellMap<std::string> cues;
    CellMap<fw::DictionaryRef> formats;
    CellMap<std::string> formatStrings;
    CellMap<std::string> helpTags;
    CellMap<OptionListRef> optionLists;
    CellMap<fw::ObjectRef> pictures;
    CellMap<std::int64_t> states;
    CellMap<std::int64_t> wrapModes;

    // Calls f(map) for every map and set.
    template <class F>
    void ForEach(F&& f) {
        f(types);
        f(heights);
        f(columnSpans);
        f(rowSpans);
        f(selected);
        f(unselectable);
        for (auto& map : borders) f(map);
        for (auto& map : borderColors) f(map);
        f(checksDisabled);
        f(containers);
        f(cues);
        f(formats);
        f(formatStrings);
        f(helpTags);
        f(optionLists);
        f(pictures);
        f(states);
        f(wrapModes);
    }
    template <class F>
    void ForEach(F&& f) const {
        const_cast<CellAttributes*>(this)->ForEach([&](const auto& map) { f(map); });
    }
    void Clear() {
        ForEach([](auto& map) { map.clear(); });
    }
    std::size_t EntryCount() const {
        std::size_t n = 0;
        ForEach([&n](const auto& map) { n += map.size(); });
        return n;
    }
};

}  // namespace ZarvoDataView::Internal
