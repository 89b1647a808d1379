#include "grid/view/RowLayout.h"

#include <algorithm>
#include <cmath>

#include "grid/store/DataSource.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

namespace {

constexpr auto& Trunc = ZarvoGeometry::TruncToInteger;

}  // namespace

std::int64_t RowLayout::RowTop(RowLayoutHost& host, std::int64_t row) {
    const FloatingGroupRow floating = host.LayoutFloatingGroup();
    if (floating.row >= 0 && row == floating.row && row < host.LayoutStore().Count())
        return Trunc(static_cast<double>(floating.bottom - host.LayoutRowHeight(row)) +
                     (host.LayoutScrollPositionY() - static_cast<double>(host.LayoutHeadingSpaceScaled())) /
                         host.LayoutAppliedZoom());
    return LaidOutTop(host, row);
}

std::int64_t RowLayout::LaidOutTop(RowLayoutHost& host, std::int64_t row) {
    const DataSource& store = host.LayoutStore();
    const std::int64_t count = store.Count();
    if (row < 0) return 0;
    if (row > count - 1)
        return Trunc(static_cast<double>(row - count) * static_cast<double>(store.DefaultRowHeight()) +
                     static_cast<double>(store.TotalRowsHeight()));
    if (row < static_cast<std::int64_t>(RowTops.size())) return RowTops[static_cast<std::size_t>(row)];
    if (!store.hasRowHeights()) return row * store.DefaultRowHeight();
    FillRowTops(host);
    return RowTops[static_cast<std::size_t>(row)];
}

std::int64_t RowLayout::RowsHeight(RowLayoutHost& host, std::int64_t first, std::int64_t last) {
    first = std::max<std::int64_t>(first, 0);
    if (last < first) return 0;
    const std::int64_t count = host.LayoutStore().Count();
    if (count <= 0) return 0;
    // The end of the last row: the next row's top, or the total height after
    // the last row (filled first, so that the total is the layout's).
    std::int64_t end = 0;
    if (last >= count - 1) {
        end = LaidOutTop(host, count - 1) + host.LayoutRowHeight(count - 1);
        last = count - 1;
    } else {
        end = LaidOutTop(host, last + 1);
    }
    if (first > last) return 0;
    return end - LaidOutTop(host, first);
}

void RowLayout::FillRowTops(RowLayoutHost& host) {
    const DataSource& store = host.LayoutStore();
    const std::int64_t count = store.Count();
    if (count <= 0) return;
    const auto last = static_cast<std::int64_t>(RowTops.size()) - 1;
    if (last >= count - 1) return;
    RowTops.resize(static_cast<std::size_t>(count));
    for (std::int64_t i = last; i <= count - 2; ++i)
        RowTops[static_cast<std::size_t>(i + 1)] = RowTops[static_cast<std::size_t>(i)] + host.LayoutRowHeight(i);
    host.LayoutSetTotalHeight(RowTops[static_cast<std::size_t>(count - 1)] + host.LayoutRowHeight(count - 1));
}

void RowLayout::reset_rowtops(const RowLayoutHost& host, std::int64_t row) {
    if (host.LayoutRowTopsFrozen()) return;
    if (row < 0) row = 0;
    if (row < static_cast<std::int64_t>(RowTops.size()) - 1) RowTops.resize(static_cast<std::size_t>(row + 1));
    // A stripe follows the rows above it and the row itself: from the row on
    // none holds.
    if (row < static_cast<std::int64_t>(RowBGSequence.size())) RowBGSequence.clear();
}

std::int64_t RowLayout::RowFromY(RowLayoutHost& host, std::int64_t y, bool clampToCount) {
    const DataSource& store = host.LayoutStore();
    const std::int64_t count = store.Count();
    const double zoom = host.LayoutAppliedZoom();
    const double scrollY = host.LayoutScrollPositionY();
    const FloatingGroupRow floating = host.LayoutFloatingGroup();
    if (floating.row >= 0 && static_cast<double>(y) > scrollY / zoom &&
        static_cast<double>(y) <= (static_cast<double>(floating.bottom) + scrollY -
                                   static_cast<double>(host.LayoutHeadingSpaceScaled())) /
                                      zoom)
        return floating.row;

    const std::int64_t total = store.TotalRowsHeight();
    const std::int64_t defaultHeight = store.DefaultRowHeight();
    if (y > total) {
        if (clampToCount) return count;
        return count - 1 + static_cast<std::int64_t>(std::ceil(static_cast<double>(y - total) /
                                                               static_cast<double>(defaultHeight)));
    }
    if (y < 0) return -1;

    std::int64_t estimate = 0;
    if (total != 0)
        estimate = Trunc(static_cast<double>(y) / static_cast<double>(total) * static_cast<double>(count));
    estimate = std::max<std::int64_t>(0, std::min(estimate, count - 1));
    if (estimate > count - 1) return count - 1;

    // The row at the estimate answers when y lies on it, both edges included.
    const std::int64_t top = RowTop(host, estimate);
    const std::int64_t height = host.LayoutRowHeight(estimate);
    if (top <= y && y <= top + height) return estimate;

    if (!store.hasRowHeights()) {
        // Every row visible and of the default height.
        if (y < top) return y / defaultHeight;  // the last row above whose top is <= y
        const std::int64_t below = (y + defaultHeight - 1) / defaultHeight - 1;  // first row whose bottom >= y
        return std::min(std::max(below, estimate + 1), count - 1);
    }
    FillRowTops(host);
    if (y < top) {
        // Walking up: the nearest visible row above the estimate whose top is
        // at or above y. It is the last row before the estimate with top <= y.
        auto end = RowTops.begin() + estimate;
        std::int64_t k = std::upper_bound(RowTops.begin(), end, y) - RowTops.begin() - 1;
        while (k >= 0 && store.RowHidden(k)) --k;
        return std::max<std::int64_t>(k, 0);
    }
    // Walking down: the nearest visible row below the estimate whose bottom
    // is at or below y: the first row after the estimate whose next top is >= y.
    auto begin = RowTops.begin() + std::min<std::int64_t>(estimate + 2, static_cast<std::int64_t>(RowTops.size()));
    const auto found = std::lower_bound(begin, RowTops.end(), y);
    std::int64_t j = found == RowTops.end() ? count - 1 : (found - RowTops.begin()) - 1;
    while (j < count && store.RowHidden(j)) ++j;
    return std::min(j, count - 1);
}

}  // namespace ZarvoDataView::Internal
