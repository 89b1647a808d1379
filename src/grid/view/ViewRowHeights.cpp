// Effective row heights and animated cell heights of the grid view.

#include "grid/view/DataViewInternalsPrivate.h"

#include <algorithm>
#include <exception>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/CellRules.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/HeadingStrip.h"
#include "platform/core/Scheduler.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

namespace {

constexpr auto& Trunc = ZarvoGeometry::TruncToInteger;
constexpr double kCellHeightAnimationMicros = 200000;

}  // namespace

// A row's own height: the store's default outside the list, else the
// store's row height (on a failure of the store, the default, 1.2 times
// it for a group row).
std::int64_t DataViewInternals::iRowHeight(std::int64_t row) const { return OwnRowHeight(Store(), row); }

// The height a row is drawn at: its own, at least its tallest cell. With
// `measure` (printing) the row's texts are measured in the given column
// widths (every column and the computed widths when the lists are
// empty), starting at the default height; progress and pop-up cells
// count 15. `width` is the total the given widths were made for (-1 the
// view's width); computed widths are always the view's layout. Cells with
// an embedded container add nothing (containers are measured by the
// editing code, which places them).
std::int64_t DataViewInternalsPrivate::EffectiveRowHeight(std::int64_t row, bool measure,
                                                   const std::vector<std::int64_t>& columns,
                                                   const std::vector<std::int64_t>& widths, std::int64_t width) {
    const DataSource& s = Store();
    const std::int64_t d = s.DefaultRowHeight();
    const bool cellHeights = s.hasCellHeights();
    if (!cellHeights && !s.hasRowHeights() && !measure) return d;
    const std::int64_t h = q->iRowHeight(row);
    if (!measure) {
        if (!cellHeights || !s.RowHasCellHeight(row)) return h;
        std::int64_t tallest = h;
        const std::int64_t n = q->iColumnCount();
        for (std::int64_t c = 0; c < n; ++c) tallest = std::max(tallest, s.CellHeight(row, c));
        return tallest;
    }

    std::vector<std::int64_t> measured = columns;
    if (measured.empty())
        for (std::int64_t c = 0; c < s.ColumnCount(); ++c) measured.push_back(c);
    if (width == -1) width = q->Width();
    // Widths by position in the column list: the given ones, or the laid-out
    // width of each listed column.
    std::vector<std::int64_t> measuredWidths = widths;
    if (measuredWidths.empty()) {
        const std::vector<std::int64_t>& laidOut = q->Calculate_ColumnWidths();
        for (std::int64_t c : measured)
            measuredWidths.push_back(c >= 0 && c < static_cast<std::int64_t>(laidOut.size())
                                         ? laidOut[static_cast<std::size_t>(c)]
                                         : 0);
    }

    std::int64_t r = d;
    for (std::size_t k = 0; k < measured.size(); ++k) {
        const DisplayColumn c(measured[k]);
        const CellType type = EffectiveCellType(row, c);
        if (type == CellType::TextArea || type == CellType::PopUp) {
            r = std::max<std::int64_t>(r, 15);
            continue;
        }
        std::int64_t w = k < measuredWidths.size() ? measuredWidths[k] : 0;
        const std::int64_t span = s.ColumnSpan(row, c.value);
        for (std::int64_t l = 1; l <= span - 1; ++l)
            if (k + static_cast<std::size_t>(l) < measuredWidths.size()) w += measuredWidths[k + static_cast<std::size_t>(l)];
        // A cell with an embedded container is measured by the container,
        // which the editing code places; its text is not measured.
        if (s.CellContainer(row, c.value) || s.Column(c.value)->CellContainer) continue;
        r = std::max(r, q->iCellTextHeight(row, q->mapColumnGet(c), w - 2 * q->iCellPadding()));
    }
    return r;
}

// The cell's height: the store's cell height when the store keeps any,
// else the row's height.
std::int64_t DataViewInternals::iCellHeight(std::int64_t row, OwnerColumn column) const {
    return CellHeightAt(Store(), row, d_->mapColumn(column));
}

// Changes the cell's height at once, or, with `animate` and the cell in
// view, over kCellHeightAnimationMicros from its present height.
void DataViewInternalsPrivate::setiCellHeight(std::int64_t row, OwnerColumn column, bool animate, std::int64_t height) {
    const DisplayColumn c = mapColumn(column);
    DataSource& s = MutableStore();
    const std::int64_t current = s.CellHeight(row, c.value);
    if (current == height) return;

    // The cell's rectangle in zoomed content points, brought to unzoomed ones.
    const double zoom = q->lZoom > 0 ? q->lZoom : 1;
    const fw::Rect zoomed = Calculate_RectFromCell(row, c);
    const fw::Rect cell(Trunc(static_cast<double>(zoomed.Left) / zoom), Trunc(static_cast<double>(zoomed.Top) / zoom),
                        Trunc(static_cast<double>(zoomed.Width) / zoom),
                        Trunc(static_cast<double>(zoomed.Height) / zoom));
    const std::int64_t left = Trunc(q->ScrollPositionX() / zoom);
    const std::int64_t top = Trunc(q->ScrollPositionY() / zoom);
    const std::int64_t right = Trunc((q->ScrollPositionX() + static_cast<double>(q->Width())) / zoom);
    const std::int64_t bottom = Trunc((q->ScrollPositionY() + static_cast<double>(q->Height())) / zoom);
    const bool inView = cell.Width > 0 && cell.Height > 0 && cell.Left < right && cell.Right() > left &&
                        cell.Top < bottom && cell.Bottom() > top;

    if (animate && inView) {
        const ViewCellKey key = Make_cellKey(row, c.value, false);
        const ViewAnimations::CellHeightAnimation record{fw::Microseconds(), current, height};
        auto it = std::find_if(animations.CellHeightAnimatingDict.begin(), animations.CellHeightAnimatingDict.end(),
                               [&](const auto& entry) { return entry.first == key; });
        if (it != animations.CellHeightAnimatingDict.end())
            it->second = record;
        else
            animations.CellHeightAnimatingDict.emplace_back(key, record);
        animations.CellHeightAnimationTimer = true;
        q->Invalidate();
        return;
    }
    s.setCellHeight(row, c.value, height);
    FindOverlapsForCell(row, c);
    renderer_->DropCachedRow(row);
    q->RefreshRectScrollingLayer(cell.Left, cell.Top, cell.Width, std::max(cell.Height, height));
}

// One frame of the cell-height animations (the pre-render step calls it
// while CellHeightAnimationTimer is set): each running animation's
// height is stored; at most one finished animation ends per frame.
void DataViewInternalsPrivate::HandleTimer_CellHeightAnimation() {
    if (!iDataSource) return;
    if (animations.CellHeightAnimatingDict.empty()) {
        animations.CellHeightAnimationTimer = false;
        return;
    }
    DataSource& s = *iDataSource;
    std::vector<ViewCellKey> keys;
    keys.reserve(animations.CellHeightAnimatingDict.size());
    for (const auto& entry : animations.CellHeightAnimatingDict) keys.push_back(entry.first);
    for (const ViewCellKey key : keys) {
        auto it = std::find_if(animations.CellHeightAnimatingDict.begin(), animations.CellHeightAnimatingDict.end(),
                               [&](const auto& entry) { return entry.first == key; });
        if (it == animations.CellHeightAnimatingDict.end()) continue;
        const std::int64_t row = static_cast<std::int32_t>(static_cast<std::uint32_t>(key.value));
        const std::int64_t column = static_cast<std::int32_t>(static_cast<std::uint32_t>(key.value >> 32));
        const ViewAnimations::CellHeightAnimation a = it->second;
        const double now = fw::Microseconds();
        if (now - a.StartTime > kCellHeightAnimationMicros) {
            s.setCellHeight(row, column, a.DestinationHeight);
            animations.CellHeightAnimatingDict.erase(it);
            return;
        }
        const double e = Calculate_EaseInOutShort(fw::Microseconds() - a.StartTime, kCellHeightAnimationMicros);
        s.setCellHeight(row, column,
                        Trunc(static_cast<double>(a.StartHeight) +
                              static_cast<double>(a.DestinationHeight - a.StartHeight) * e));
    }
}

}  // namespace ZarvoDataView::Internal
