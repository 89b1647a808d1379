// The grid's row stripes (RowStripes.h).

#include "grid/view/RowStripes.h"

#include <algorithm>

#include "grid/store/DataSource.h"

namespace ZarvoDataView::Internal {

bool RowStripes::RowBGIsOdd(std::int64_t row) {
    if (!host_.StripesAlternate() || !store_ || row < 0) return true;
    const DataSource& store = *store_;
    if (!store.hasHiddenRows() && !store.iHierarchical) return row % 2 == 0;

    std::vector<bool>& sequence = host_.StripesSequence();
    const std::int64_t known = static_cast<std::int64_t>(sequence.size());
    if (row < known) return !sequence[static_cast<std::size_t>(row)];

    const std::int64_t count = store.Count();
    if (row > count - 1) {
        // The stripes continue below the last row.
        const bool last = count == 0 ? true : RowBGIsOdd(count - 1);
        return (row - count) % 2 == 0 ? !last : last;
    }
    // Without hidden rows and group rows the sequence is the rows' parity:
    // a long list of folders paints without filling it.
    if (!store.hasHiddenRows() && !store.hasGroups()) return row % 2 == 0;

    // Extends the sequence from its last entry to the row asked for: the
    // painting asks for the rows it draws, so a long list costs the rows
    // down to the lowest one drawn, not every row.
    const std::int64_t start = std::max<std::int64_t>(0, known - 1);
    sequence.resize(static_cast<std::size_t>(row + 1), false);
    bool running = sequence[static_cast<std::size_t>(start)];
    for (std::int64_t i = start; i <= row; ++i) {
        if (host_.StripesRowIsGroup(i)) {
            running = true;
            continue;
        }
        sequence[static_cast<std::size_t>(i)] = running;
        if (!store.RowHidden(i)) running = !running;
    }
    return !sequence[static_cast<std::size_t>(row)];
}

fw::Color RowStripes::RowBGColor(std::int64_t row) {
    return RowBGIsOdd(row) ? host_.StripesColourA() : host_.StripesColourB();
}

}  // namespace ZarvoDataView::Internal
