// Pictures of row segments: planning and rendering a segment, the cache
// lookup with its first-in, first-out bound, and the drop shadow of drag
// images.

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridRenderer.h"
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

std::vector<GridRenderer::SegmentCell> GridRenderer::Plan_RowSegCells(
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
            cell.width =
                ZarvoGeometry::TruncToInteger(static_cast<double>(width) - (left - static_cast<double>(offset)) + 1);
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

fw::PictureRef GridRenderer::Render_RowSeg(std::int64_t row, std::int64_t offset, std::int64_t width, double height,
                                           std::int64_t first, std::int64_t last, double scale, bool paintBackgrounds,
                                           fw::PictureRef target, bool dragLook) {
    const DataSource& store = host_.RendererStore();
    view_.d_->PopulatingContainer = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{view_.d_->PopulatingContainer};
    ZarvoRaise(view_.RowWillRender, row);
    reset.flag = false;

    const std::int64_t columnCount = store.ColumnCount();
    const std::int64_t rowHeight = view_.EffectiveRowHeight(row, false, {}, {}, -1);
    if (static_cast<std::int64_t>(view_.d_->columnLayout_.CachedColumnWidths.size()) < columnCount) view_.Calculate_ColumnWidths();

    fw::PictureRef picture = target;
    const double backing = host_.RendererBackingScale();
    if (picture) {
        picture->Graphics()->ClearRect(0, 0, picture->Width(), picture->Height());
    } else {
        const double h = view_.RowHasCellHeight(row) ? std::ceil(static_cast<double>(rowHeight) * scale)
                                                     : std::ceil(height * backing);
        picture = fw::Picture::Create(static_cast<int>(ClampSide(static_cast<double>(width))),
                                      static_cast<int>(ClampSide(h)));
    }
    fw::Graphics& g = *picture->Graphics();
    const bool group = view_.iRowIsGroup(row);
    const bool inList = row >= 0 && row < store.Count();

    auto spanning = [this, row](std::int64_t c) -> std::int64_t {
        const auto found = view_.d_->coverage_.SpannedCells.find(ViewCellKey::Make(row, c));
        return found == view_.d_->coverage_.SpannedCells.end() ? -1 : found->second.Column();
    };
    auto span = [&store, row, columnCount, inList](std::int64_t p) -> std::int64_t {
        return inList && p < columnCount ? store.ColumnSpan(row, p) : 1;
    };
    double lastScaled = 0;
    if (columnCount > 0) {
        if (const ListColumnRef record = view_.iColumn(view_.mapColumnGet(DisplayColumn(columnCount - 1))))
            lastScaled = static_cast<double>(record->WidthScaled);
    }
    const bool highlightActive = view_.FocusIsChild() && view_.FocusState() != 2 && view_.IsEnabled();

    auto cellColour = [&](std::int64_t p) {
        if (p < columnCount && !dragLook && view_.isCellSelected(row, DisplayColumn(p)))
            return highlightActive ? view_.iListHighlightColor() : view_.iListDisabledHighlightColor();
        if (p >= columnCount || !inList) return view_.RowBGColor(row);
        return view_.iCellBackgroundColor(row, view_.mapColumnGet(DisplayColumn(p)));
    };
    auto cellHeightOf = [&](std::int64_t p) -> std::int64_t {
        if (inList && p < columnCount)
            return static_cast<std::int64_t>(std::ceil(static_cast<double>(store.CellHeight(row, p)) * scale));
        return picture->Height();
    };
    // Opaque: the colour's transparency byte is 0.
    auto opaque = [](fw::Color c) { return c.Alpha() == 0; };

    if (group) {
        // A group row is one cell across the picture, painted from column 0.
        if (inList && first <= 0 && last >= 0) {
            const fw::Color colour = cellColour(0);
            const std::int64_t cellHeight = cellHeightOf(0);
            if (paintBackgrounds)
                Render_CellBG(g, 0, row, 0, picture->Width(), cellHeight, height, colour, 0, false, 1.0,
                                    dragLook);
            if (columnCount > 0)
                Render_CellText(g, 0, row, 0, picture->Width(), cellHeight, scale, colour,
                                      row == view_.d_->mParentForDrag, true, false, 0, false, opaque(colour), 0, 0, false,
                                      dragLook);
        }
        return picture;
    }
    const std::vector<SegmentCell> cells =
        Plan_RowSegCells(view_.d_->columnLayout_.colx, columnCount, offset, width, first, last, spanning, span, lastScaled);
    // Grid lines are not part of a segment picture: the layer and the
    // pictures made of whole rows draw them over the cells, once per edge.
    for (const SegmentCell& cell : cells) {
        const fw::Color colour = row == view_.d_->mParentForDrag ? view_.iListHighlightColor() : cellColour(cell.column);
        const std::int64_t cellHeight = cellHeightOf(cell.column);
        const bool disclosure = inList && cell.column == 0 && view_.iRowIsFolder(row);
        const auto x = static_cast<std::int64_t>(std::floor(cell.x));
        if (paintBackgrounds)
            Render_CellBG(g, x, row, cell.column, cell.width, cellHeight, height, colour, 0, false, 1.0,
                                dragLook);
        if (cell.column < columnCount) {
            Render_CellText(g, static_cast<std::int64_t>(std::ceil(cell.x)), row, cell.column, cell.width,
                                  cellHeight, scale, colour, false, false, disclosure, 0, false, opaque(colour), 0, 0,
                                  false, dragLook);
        }
    }
    return picture;
}

fw::PictureRef GridRenderer::Render_AndCache_RowSeg(std::int64_t row, std::int64_t segment, double segmentWidth,
                                                    double rowHeight, std::int64_t first, std::int64_t last,
                                                    bool forDrag) {
    SegmentCacheRef& cacheRef = forDrag ? rendered_DraggingRows : view_.RenderedRows();
    if (!cacheRef) cacheRef = std::make_shared<SegmentCache>();
    SegmentCache& cache = *cacheRef;
    // A group row has one picture, segment 0, painted from column 0 whatever
    // columns the asking segment holds (else a row scrolled past the first
    // view width would be stored blank).
    if (view_.iRowIsGroup(row)) {
        segment = 0;
        first = 0;
    }
    const std::uint64_t key = view_.SegmentKey(row, segment);
    if (const auto found = cache.find(key); found != cache.end() && found->second) return found->second;
    ++paintCounts_.segments;

    const double backing = host_.RendererBackingScale();
    fw::PictureRef picture =
        view_.Render_RowSeg(row, ZarvoGeometry::TruncToInteger(static_cast<double>(segment) * segmentWidth * backing),
                            ZarvoGeometry::TruncToInteger(segmentWidth * backing), rowHeight, first, last,
                            host_.RendererAppliedZoom() * backing, true, nullptr, forDrag);
    const int dpi = static_cast<int>(72 * backing);
    picture->SetHorizontalResolution(dpi);
    picture->SetVerticalResolution(dpi);
    cache[key] = picture;

    if (!forDrag) {
        RowSegCacheList.emplace_back(row, segment);
        // One list bounds the three focus states' caches together: the
        // oldest segment leaves all of them, so no state's pictures pile up
        // while another state is shown.
        while (!RowSegCacheList.empty() && static_cast<std::int64_t>(RowSegCacheList.size()) - 1 > CacheRowCount) {
            const auto [oldRow, oldSegment] = RowSegCacheList.front();
            const std::uint64_t oldKey = view_.SegmentKey(oldRow, oldSegment);
            for (SegmentCacheRef* each : {&mRenderedRows, &mRenderedRowsUnfocus, &mRenderedRowsInactive})
                if (*each) (*each)->erase(oldKey);
            cache.erase(oldKey);
            RowSegCacheList.erase(RowSegCacheList.begin());
        }
    }
    return picture;
}

std::size_t GridRenderer::SegmentPictureCount() const {
    std::size_t n = 0;
    for (const SegmentCacheRef* each : {&mRenderedRows, &mRenderedRowsUnfocus, &mRenderedRowsInactive})
        if (*each) n += (*each)->size();
    return n;
}

fw::PictureRef GridRenderer::Render_Row(std::int64_t row, std::int64_t offset, bool) {
    if (!view_.IsOpen()) return fw::Picture::Create(1, 1);
    const double backing = host_.RendererBackingScale();
    const DataSource& store = host_.RendererStore();
    return view_.Render_RowSeg(
        row, offset, ZarvoGeometry::TruncToInteger(static_cast<double>(view_.Width()) * backing),
        static_cast<double>(ZarvoGeometry::TruncToInteger(static_cast<double>(store.RowHeight(row)) * view_.Zoom())), 0,
        store.ColumnCount() - 1, view_.Zoom() * backing, true, nullptr);
}

fw::PictureRef GridRenderer::iRenderCell(std::int64_t row, OwnerColumn column, bool paintBackground) {
    const DisplayColumn position = view_.mapColumn(column);
    // The layout is complete before the scale-1 edges stand in for it (the
    // segment would otherwise lay the columns out again over them).
    if (static_cast<std::int64_t>(view_.d_->columnLayout_.CachedColumnWidths.size()) < host_.RendererStore().ColumnCount())
        view_.Calculate_ColumnWidths();
    const ListColumnRef record = view_.iColumn(column);
    const std::int64_t width = record ? record->WidthActual : 0;
    const std::int64_t height = view_.iCellHeight(row, column);

    // The one cell is laid out at scale 1 (column edges in points), so the
    // picture is the cell at its size in points at any zoom and backing
    // scale; the layout in effect comes back afterwards.
    struct Restore {
        DataViewInternals& view;
        std::vector<double> edges;
        ListColumnRef last;
        std::int64_t lastScaled = 0;
        ~Restore() {
            view.d_->columnLayout_.colx.swap(edges);
            if (last) last->WidthScaled = lastScaled;
        }
    } restore{view_, {}, nullptr, 0};
    const std::vector<std::int64_t>& widths = view_.d_->columnLayout_.CachedColumnWidths;
    restore.edges.reserve(widths.size() + 1);
    double x = 0;
    for (std::int64_t w : widths) {
        restore.edges.push_back(x);
        x += static_cast<double>(w);
    }
    restore.edges.push_back(x);
    view_.d_->columnLayout_.colx.swap(restore.edges);
    const std::int64_t columnCount = host_.RendererStore().ColumnCount();
    if (columnCount > 0) {
        restore.last = view_.iColumn(view_.mapColumnGet(DisplayColumn(columnCount - 1)));
        if (restore.last) {
            restore.lastScaled = restore.last->WidthScaled;
            restore.last->WidthScaled = restore.last->WidthActual;
        }
    }
    const std::size_t p = static_cast<std::size_t>(std::max<std::int64_t>(0, position.value));
    const std::int64_t offset = p < view_.d_->columnLayout_.colx.size() ? ZarvoGeometry::TruncToInteger(view_.d_->columnLayout_.colx[p]) : 0;
    // The picture itself is made here, in points at the backing scale's
    // pixels (the segment would size a new one by the backing scale).
    const fw::PictureRef target = fw::Picture::Create(static_cast<int>(ClampSide(static_cast<double>(width))),
                                                      static_cast<int>(ClampSide(static_cast<double>(height))),
                                                      std::max(1.0, host_.RendererBackingScale()));
    return view_.Render_RowSeg(row, offset, width, static_cast<double>(height), position.value, position.value, 1,
                               paintBackground, target);
}

std::int64_t GridRenderer::Measure_ChildRows(std::int64_t row) {
    const DataSource& store = host_.RendererStore();
    const std::int64_t n = row >= 0 && row < store.Count() ? store.DeepChildCount(row) : 0;
    if (n <= 0) return 0;
    const double s = host_.RendererAppliedZoom() * host_.RendererBackingScale();
    const std::int64_t last = std::min(row + n, view_.iListCount() - 1);
    view_.d_->FolderAnimationMax = ZarvoGeometry::TruncToInteger(static_cast<double>(view_.RowsHeight(row + 1, last)) * s);
    return n;
}

void GridRenderer::Render_ChildRows(std::int64_t row) {
    view_.d_->ChildRowsImage.reset();
    static constexpr std::int64_t kMaxSide = 5000;
    auto clamp = [](double v) {
        return static_cast<int>(std::clamp<std::int64_t>(ZarvoGeometry::TruncToInteger(v), 1, kMaxSide));
    };
    const double backing = host_.RendererBackingScale();
    const int pictureWidth = clamp(static_cast<double>(view_.Width()) * backing);
    const std::int64_t n = Measure_ChildRows(row);
    if (n <= 0) {
        view_.d_->ChildRowsImage = fw::Picture::Create(pictureWidth, 1);
        return;
    }
    const double s = host_.RendererAppliedZoom() * backing;
    const std::int64_t lockedCount = view_.d_->mLockedColumnCount;
    double lockedWidth = 0;
    const auto lastWidth = static_cast<std::int64_t>(view_.ColumnWidths().size()) - 1;
    for (std::int64_t j = 0; j < lockedCount && j <= lastWidth; ++j)
        lockedWidth += static_cast<double>(view_.mColumnWidth(DisplayColumn(j))) * s;

    const double boundsLeft = view_.scrollBounds()->left();
    const double boundsTop = view_.scrollBounds()->top();
    const std::int64_t lastChild = std::min(row + n, view_.iListCount() - 1);
    // The descendants drawn, top down: those not hidden whose top lies above
    // the view's bottom edge, as far as the picture reaches. Row tops only
    // grow, so the walk ends at the first row below the edge; a row starting
    // below the picture's bottom (its height is clamped) shows nothing.
    // `drawRow(r)` draws each in turn, false when r starts below the picture
    // (which ends the walk).
    auto walk = [&](auto&& drawRow) {
        for (std::int64_t r = row + 1; r <= lastChild; ++r) {
            ++paintCounts_.childRowsVisited;
            if (static_cast<double>(view_.RowTop(r)) + boundsTop >= static_cast<double>(view_.Height())) return;
            if (view_.iRowHidden(r)) continue;
            if (!drawRow(r)) return;
        }
    };

    struct Entry {
        std::int64_t row;
        fw::PictureRef picture;
    };
    std::vector<Entry> entries;
    double drawnHeight = 0;
    walk([&](std::int64_t r) {
        if (ZarvoGeometry::TruncToInteger(drawnHeight) > kMaxSide) return false;
        ++paintCounts_.childRowsDrawn;
        entries.push_back({r, Render_Row(r, ZarvoGeometry::TruncToInteger(-boundsLeft * backing))});
        drawnHeight += static_cast<double>(view_.RowHeightBase(r, false)) * s;
        return true;
    });
    auto image = fw::Picture::Create(pictureWidth, clamp(drawnHeight));
    fw::Graphics& g = *image->Graphics();

    // Grid rectangles in picture pixels: the scrolled columns' and the
    // locked columns'; a span met again keeps its first rectangle.
    const bool gridLines = GridlinePaintRequired();
    const std::int64_t columnCount = view_.iColumnCount();
    GridCellRects visibleRects;
    GridCellRects lockedRects;
    std::unordered_set<std::int64_t> lockedKeys, visibleKeys;
    auto columnVisible = [&](std::int64_t c) {
        if (c < 0 || static_cast<std::size_t>(c + 1) >= view_.d_->columnLayout_.colx.size()) return false;
        const double l = view_.d_->columnLayout_.colx[static_cast<std::size_t>(c)] / backing;
        const double r = view_.d_->columnLayout_.colx[static_cast<std::size_t>(c + 1)] / backing;
        return r > -boundsLeft && l < -boundsLeft + static_cast<double>(view_.Width());
    };
    double y = 0;
    for (const Entry& entry : entries) {
        if (gridLines) {
            for (std::int64_t c = 0; c < columnCount; ++c) {
                const bool locked = c < lockedCount;
                const bool visible = columnVisible(c);
                if (!locked && !visible) continue;
                std::int64_t rr = entry.row;
                std::int64_t cc = c;
                fw::Rect rect = view_.Calculate_GridRect(rr, cc);
                rect.Top = ZarvoGeometry::TruncToInteger(y);
                rect.Left = ZarvoGeometry::TruncToInteger(static_cast<double>(rect.Left) * backing);
                rect.Height = ZarvoGeometry::TruncToInteger(static_cast<double>(rect.Height) * backing);
                rect.Width = ZarvoGeometry::TruncToInteger(static_cast<double>(rect.Width) * backing);
                const std::int64_t key = (columnCount + 1) * rr + cc;
                if (locked && lockedKeys.insert(key).second) lockedRects.push_back({key, rect});
                if (visible && visibleKeys.insert(key).second) {
                    rect.Left = ZarvoGeometry::TruncToInteger(static_cast<double>(rect.Left) + boundsLeft * backing);
                    visibleRects.push_back({key, rect});
                }
            }
        }
        y += static_cast<double>(view_.RowHeightBase(entry.row, false)) * s;
    }
    // Bottom up, so an upper row covers a lower one where they overlap.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        y -= static_cast<double>(view_.RowHeightBase(it->row, false)) * s;
        g.DrawPicture(it->picture, 0, y, it->picture->Width(), it->picture->Height());
    }
    if (gridLines) drawGridLines(g, visibleRects, 0, 0, 0, backing);

    if (lockedCount > 0 && boundsLeft < 0) {
        std::vector<fw::PictureRef> unscrolled;
        double lockedY = 0;
        walk([&](std::int64_t r) {
            if (ZarvoGeometry::TruncToInteger(lockedY) > kMaxSide) return false;
            ++paintCounts_.childRowsDrawn;
            unscrolled.push_back(Render_Row(r, 0));
            lockedY += unscrolled.back()->Height();
            return true;
        });
        for (auto it = unscrolled.rbegin(); it != unscrolled.rend(); ++it) {
            const double h = (*it)->Height();
            lockedY -= h;
            g.DrawPicture(*it, 0, lockedY, lockedWidth, h, 0, 0, lockedWidth, h);
        }
        if (gridLines) drawGridLines(g, lockedRects, 0, 0, 0, backing);
        DrawLockedDivider(g, lockedWidth, image->Height());
    }
    view_.d_->ChildRowsImage = image;
}

std::array<double, 4> GridRenderer::ShadowComponents(fw::Color color) {
    return {color.Red() / 255.0, color.Green() / 255.0, color.Blue() / 255.0, (255 - color.Alpha()) / 255.0};
}

void GridRenderer::CGSetShadow(fw::Graphics& g, std::int64_t dx, std::int64_t dy, double blur, fw::Color color) {
    // The graphics' shadow takes a downward offset as positive, as the
    // callers mean it.
    g.SetShadow(static_cast<double>(dx), static_cast<double>(dy), blur, color);
}

std::array<std::int64_t, 4> GridRenderer::ShadowMargins(std::int64_t size, bool above, bool below, bool left,
                                                        bool right) {
    return {left ? size / 2 : 0, above ? size / 3 : 0, right ? size : 0,
            below ? ZarvoGeometry::TruncToInteger(static_cast<double>(size) * 0.7) : 0};
}

fw::PictureRef GridRenderer::AddShadow(const fw::PictureRef& source, std::int64_t size, bool above, bool below,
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

// ---- the view's forwarders ----

fw::PictureRef DataViewInternals::Render_RowSeg(std::int64_t row, std::int64_t offset, std::int64_t width,
                                                double height, std::int64_t first, std::int64_t last, double scale,
                                                bool paintBackgrounds, fw::PictureRef target, bool dragLook) {
    return d_->renderer_->Render_RowSeg(row, offset, width, height, first, last, scale, paintBackgrounds, std::move(target),
                                    dragLook);
}
fw::PictureRef DataViewInternals::Render_AndCache_RowSeg(std::int64_t row, std::int64_t segment, double segmentWidth,
                                                         double rowHeight, std::int64_t first, std::int64_t last,
                                                         bool forDrag) {
    return d_->renderer_->Render_AndCache_RowSeg(row, segment, segmentWidth, rowHeight, first, last, forDrag);
}
fw::PictureRef DataViewInternals::Render_Row(std::int64_t row, std::int64_t offset, bool unused) {
    return d_->renderer_->Render_Row(row, offset, unused);
}
fw::PictureRef DataViewInternals::iRenderCell(std::int64_t row, OwnerColumn column, bool paintBackground) {
    return d_->renderer_->iRenderCell(row, column, paintBackground);
}
void DataViewInternals::Render_ChildRows(std::int64_t row) { d_->renderer_->Render_ChildRows(row); }
void DataViewInternals::CGSetShadow(fw::Graphics& g, std::int64_t dx, std::int64_t dy, double blur, fw::Color color) {
    GridRenderer::CGSetShadow(g, dx, dy, blur, color);
}
fw::PictureRef DataViewInternals::AddShadow(const fw::PictureRef& source, std::int64_t size, bool above, bool below,
                                            bool left, bool right) {
    return GridRenderer::AddShadow(source, size, above, below, left, right);
}

}  // namespace ZarvoDataView::Internal
