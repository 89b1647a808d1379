#pragma once
// The state of a check-state change spreading through the grid's automatic
// check boxes (ViewChecks.cpp): the rows whose children are being set (row
// IDs, outermost first), the nesting of state changes, and the check-all
// boxes to recompute when the outermost change ends. The view's private struct holds it as d_->cascade, so each field is named through it (d_->cascade.checkChangeDepth_). Plain data.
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
