#pragma once
// The data store's attributes kept by cell key (the cells' tags are kept
// with their column's values, by slot: ColumnValues::Tags).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "grid/store/AttributeMaps.h"
#include "grid/store/CellStyles.h"
#include "grid/store/ListColumn.h"
#include "platform/core/Color.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"

namespace ZarvoDataView::Internal {

struct CellAttributes : AttributeMaps<CellAttributes> {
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

    using AttributeMaps::ForEach;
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
};

}  // namespace ZarvoDataView::Internal
