// The content layer's paint: how the visible width is cut into segments, the
// rows a paint walks, and where each row lands in the layer.

#include <algorithm>
#include <cmath>

#include "grid/view/DataViewInternals.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

DataViewInternals::PaintSegments DataViewInternals::Calculate_PaintSegments(double viewWidth, double boundsLeft,
                                                                           double boundsWidth) {
    PaintSegments segments;
    const double w = std::min(viewWidth, static_cast<double>(ZarvoGeometry::TruncToInteger(boundsWidth)));
    // A view or content of no width still cuts segments of one point.
    segments.width = std::max<std::int64_t>(1, ZarvoGeometry::TruncToInteger(w));
    const std::int64_t scrolled = std::max<std::int64_t>(0, ZarvoGeometry::TruncToInteger(std::floor(-boundsLeft)));
    segments.first = scrolled / segments.width;
    return segments;
}

std::vector<std::int64_t> DataViewInternals::Build_PaintRowList(std::int64_t lockedRows, std::int64_t first,
                                                                std::int64_t last) {
    std::vector<std::int64_t> rows;
    lockedRows = std::max<std::int64_t>(lockedRows, 0);
    first = std::max(first, lockedRows - 1);
    rows.reserve(static_cast<std::size_t>(lockedRows + std::max<std::int64_t>(0, last - first + 1)));
    for (std::int64_t r = 0; r < lockedRows; ++r) rows.push_back(r);
    for (std::int64_t r = first; r <= last; ++r) rows.push_back(r);
    return rows;
}

DataViewInternals::PaintRowPlace DataViewInternals::Place_PaintRow(double rowTop, double nextRowTop,
                                                                   double baseHeight, double s,
                                                                   std::int64_t headingSpace, double oy,
                                                                   bool ownHeight) {
    const double origin = static_cast<double>(headingSpace) - std::floor(s * oy);
    PaintRowPlace place;
    place.top = ZarvoGeometry::TruncToInteger(std::ceil(rowTop * s) + origin);
    place.height = ownHeight ? ZarvoGeometry::TruncToInteger(std::ceil(baseHeight * s) + 1)
                             : ZarvoGeometry::TruncToInteger(std::ceil(nextRowTop * s) + origin -
                                                             static_cast<double>(place.top));
    return place;
}

}  // namespace ZarvoDataView::Internal
