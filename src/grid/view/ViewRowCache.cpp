// Pictures of row segments: planning and rendering a segment, the cache
// lookup with its first-in, first-out bound, and the drop shadow of drag
// images.

#include <algorithm>
#include <cmath>

#include "grid/view/DataViewInternals.h"
#include "platform/core/Errors.h"
#include "platform/draw/Graphics.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

namespace {

constexpr std::int64_t kMaxSegmentSide = 32000;

std::int64_t ClampSide(double v) {
    if (!(v >= 1)) return 1;
    return v > static_cast<double>(kMaxSegmentSide) ? kMaxSegmentSide : static_cast<std::int64_t>(v);
}

}  // namespace

std::vector<DataViewInternals::SegmentCell> DataViewInternals::Plan_RowSegCells(
    const std::vector<double>& colx, std::int64_t columnCount, std::int64_t offset, std::int64_t width,
    std::int64_t first, std::int64_t last, const std::function<std::int64_t(std::int64_t)>& spanningColumn,
    const std::function<std::int64_t(std::int64_t)>& span, double lastScaledWidth) {
    std::vector<SegmentCell> cells;
    if (colx.empty()) return cells;
    const auto lastEdge = static_cast<std::int64_t>(colx.size()) - 1;
    for (std::int64_t c = std::max<std::int64_t>(first, 0); c <= last; ++c) {
        std::int64_t p = c;
        const std::int64_t anchor = spanningColumn ? spanningColumn(c) : -1;
        if (anchor >= 0) {
            // A span that starts left of the segment is painted in full from
            // its own column; later covered cells were painted with their
            // spanning cell.
            if (c != first) continue;
            p = anchor;
        }
        if (p > lastEdge) break;
        const double left = colx[static_cast<std::size_t>(p)];
        if (left >= static_cast<double>(offset + width)) break;

        SegmentCell cell;
        cell.column = p;
        if (p == columnCount - 1) {
            cell.width = static_cast<std::int64_t>(std::ceil(lastScaledWidth)) + 1;
        } else if (p == columnCount && columnCount > 0) {
            cell.filler = true;
            cell.width = ZarvoGeometry::TruncToInteger(static_cast<double>(width) - (left - static_cast<double>(offset)) + 1);
        } else {
            const std::int64_t e = std::min(p + std::max<std::int64_t>(span ? span(p) : 1, 1), lastEdge);
            cell.width = static_cast<std::int64_t>(std::floor(colx[static_cast<std::size_t>(e)]) - std::floor(left));
        }
        if (cell.width < 1) continue;
        cell.x = cell.filler ? static_cast<double>(width - cell.width) : left - static_cast<double>(offset);
        cells.push_back(cell);
    }
    return cells;
}

fw::PictureRef DataViewInternals::Render_RowSeg(std::int64_t row, std::int64_t offset, std::int64_t width,
                                                double height, std::int64_t first, std::int64_t last, double scale,
                                                bool paintBackgrounds, fw::PictureRef target) {
    DataSource& store = Store();
    PopulatingContainer = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{PopulatingContainer};
    ZarvoRaise(RowWillRender, row);
    reset.flag = false;

    const std::int64_t columnCount = store.ColumnCount();
    const std::int64_t rowHeight = EffectiveRowHeight(row, false, {}, {}, -1);
    if (static_cast<std::int64_t>(CachedColumnWidths.size()) < columnCount) Calculate_ColumnWidths();

    fw::PictureRef picture = target;
    const double backing = mBackingScale;
    if (picture) {
        picture->Graphics()->ClearRect(0, 0, picture->Width(), picture->Height());
    } else {
        const double h = RowHasCellHeight(row) ? std::ceil(static_cast<double>(rowHeight) * scale)
                                               : std::ceil(height * backing);
        picture = fw::Picture::Create(static_cast<int>(ClampSide(static_cast<double>(width))),
                                      static_cast<int>(ClampSide(h)));
    }
    fw::Graphics& g = *picture->Graphics();
    const bool group = iRowIsGroup(row);
    const bool inList = row >= 0 && row < store.Count();

    auto spanning = [this, row](std::int64_t c) -> std::int64_t {
        const auto found = SpannedCells.find(ViewCellKey::Make(row, c));
        return found == SpannedCells.end() ? -1 : found->second.Column();
    };
    auto span = [&store, row, columnCount, inList](std::int64_t p) -> std::int64_t {
        return inList && p < columnCount ? store.ColumnSpan(row, p) : 1;
    };
    double lastScaled = 0;
    if (columnCount > 0) {
        if (const ListColumnRef record = iColumn(mapColumnGet(DisplayColumn(columnCount - 1))))
            lastScaled = static_cast<double>(record->WidthScaled);
    }
    const bool highlightActive = FocusIsChild() && FocusState() != 2 && IsEnabled();

    auto cellColour = [&](std::int64_t p) {
        if (p < columnCount && isCellSelected(row, DisplayColumn(p)))
            return highlightActive ? iListHighlightColor() : iListDisabledHighlightColor();
        if (p >= columnCount || !inList) return RowBGColor(row);
        return iCellBackgroundColor(row, mapColumnGet(DisplayColumn(p)));
    };

    if (group) {
        // A group row is one picture wide cell, painted from column 0.
        if (inList && first <= 0 && last >= 0 && paintBackgrounds) {
            g.SetForeColor(cellColour(0));
            g.FillRect(0, 0, picture->Width(), picture->Height());
        }
        return picture;
    }
    const std::vector<SegmentCell> cells =
        Plan_RowSegCells(colx, columnCount, offset, width, first, last, spanning, span, lastScaled);
    for (const SegmentCell& cell : cells) {
        fw::Color colour = row == mParentForDrag ? iListHighlightColor() : cellColour(cell.column);
        const double cellHeight =
            cell.column < columnCount && inList
                ? std::ceil(static_cast<double>(store.CellHeight(row, cell.column)) * scale)
                : static_cast<double>(picture->Height());
        if (paintBackgrounds) {
            g.SetForeColor(colour);
            g.FillRect(std::floor(cell.x), 0, static_cast<double>(cell.width),
                       std::max(cellHeight, static_cast<double>(picture->Height())));
        }
    }
    return picture;
}

fw::PictureRef DataViewInternals::Render_AndCache_RowSeg(std::int64_t row, std::int64_t segment, double segmentWidth,
                                                         double rowHeight, std::int64_t first, std::int64_t last,
                                                         bool forDrag) {
    SegmentCacheRef& cacheRef = forDrag ? rendered_DraggingRows : RenderedRows();
    if (!cacheRef) cacheRef = std::make_shared<SegmentCache>();
    SegmentCache& cache = *cacheRef;
    if (iRowIsGroup(row)) segment = 0;
    const std::uint64_t key = SegmentKey(row, segment);
    if (const auto found = cache.find(key); found != cache.end() && found->second) return found->second;

    const double backing = mBackingScale;
    fw::PictureRef picture =
        Render_RowSeg(row, ZarvoGeometry::TruncToInteger(static_cast<double>(segment) * segmentWidth * backing),
                      ZarvoGeometry::TruncToInteger(segmentWidth * backing), rowHeight, first, last, lZoom * backing,
                      true, nullptr);
    const int dpi = static_cast<int>(72 * backing);
    picture->SetHorizontalResolution(dpi);
    picture->SetVerticalResolution(dpi);
    cache[key] = picture;

    if (!forDrag) {
        RowSegCacheList.emplace_back(row, segment);
        while (!RowSegCacheList.empty() && static_cast<std::int64_t>(RowSegCacheList.size()) - 1 > CacheRowCount) {
            const auto [oldRow, oldSegment] = RowSegCacheList.front();
            cache.erase(SegmentKey(oldRow, oldSegment));
            RowSegCacheList.erase(RowSegCacheList.begin());
        }
    }
    return picture;
}

std::array<double, 4> DataViewInternals::ShadowComponents(fw::Color color) {
    return {color.Red() / 255.0, color.Green() / 255.0, color.Blue() / 255.0, (255 - color.Alpha()) / 255.0};
}

void DataViewInternals::CGSetShadow(fw::Graphics& g, std::int64_t dx, std::int64_t dy, double blur,
                                    fw::Color color) {
    // The graphics' shadow takes a downward offset as positive, as the
    // callers mean it.
    g.SetShadow(static_cast<double>(dx), static_cast<double>(dy), blur, color);
}

std::array<std::int64_t, 4> DataViewInternals::ShadowMargins(std::int64_t size, bool above, bool below, bool left,
                                                            bool right) {
    return {left ? size / 2 : 0, above ? size / 3 : 0, right ? size : 0,
            below ? ZarvoGeometry::TruncToInteger(static_cast<double>(size) * 0.7) : 0};
}

fw::PictureRef DataViewInternals::AddShadow(const fw::PictureRef& source, std::int64_t size, bool above, bool below,
                                            bool left, bool right) {
    if (!source) throw fw::NilObjectException("AddShadow: no picture");
    const auto [ml, mt, mr, mb] = ShadowMargins(size, above, below, left, right);
    const int w = source->Width();
    const int h = source->Height();
    const double scale = source->Scale();

    auto copy = fw::Picture::Create(w, h, scale);
    copy->Graphics()->DrawPicture(source, 0, 0, w, h);
    auto result = fw::Picture::Create(static_cast<int>(ml + w + mr), static_cast<int>(mt + h + mb), scale);
    fw::Graphics& g = *result->Graphics();
    const auto dy = ZarvoGeometry::TruncToInteger(static_cast<double>(mb) * 0.25);
    CGSetShadow(g, 0, dy, static_cast<double>(size) / 2, fw::Color::RGB(0, 0, 0, 102));
    g.DrawPicture(source, static_cast<double>(ml), static_cast<double>(mt), w, h);
    CGSetShadow(g, 0, dy, static_cast<double>(size) / 2, fw::Color::RGB(0, 0, 0, 255));

    // A white silhouette of the source cuts the shadow away beneath it.
    const fw::PictureRef sourceMask = copy->CopyMask();
    copy->Graphics()->SetForeColor(fw::Color::RGB(255, 255, 255));
    copy->Graphics()->FillRect(0, 0, w, h);
    copy->ApplyMask(sourceMask);
    const fw::PictureRef resultMask = result->CopyMask();
    resultMask->Graphics()->DrawPicture(copy, static_cast<double>(ml), static_cast<double>(mt), w, h);
    result->ApplyMask(resultMask);

    g.DrawPicture(source, static_cast<double>(ml), static_cast<double>(mt), w, h);
    return result;
}

}  // namespace ZarvoDataView::Internal
