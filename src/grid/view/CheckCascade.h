#pragma once
// The state of a check-state change spreading through the grid's automatic
// check boxes (GridChecks.h): the rows whose children are being set (row
// IDs, outermost first), the nesting of state changes, and the check-all
// boxes to recompute when the outermost change ends. The check boxes hold it
// as their own (cascade_.checkChangeDepth_). Plain data.
//
// Main thread only.

#include <cstdint>
#include <set>
#include <vector>

namespace ZarvoDataView::Internal {

struct CheckCascade {
    std::vector<std::uint32_t> checkCascadeRows_;
    int checkChangeDepth_ = 0;
    std::set<std::int64_t> pendingCheckAllColumns_;
};

}  // namespace ZarvoDataView::Internal
