// The content layer's paint: how the visible width is cut into segments, the
// rows a paint walks and where each row lands, the locked rows and columns,
// the floating group heading, the drag gap and the folder animation, the
// grid lines and the focused cell's outline; and the overlay layer's paint.

#include <QPainter>
#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "grid/store/DataSource.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/CellRules.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/RequiredStore.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

namespace {

std::int64_t Trunc(double v) { return ZarvoGeometry::TruncToInteger(v); }

void FillPaintRowList(std::vector<std::int64_t>& rows, std::int64_t lockedRows, std::int64_t first, std::int64_t last) {
    rows.clear();
    lockedRows = std::max<std::int64_t>(lockedRows, 0);
    first = std::max(first, lockedRows - 1);
    for (std::int64_t r = 0; r < lockedRows; ++r) rows.push_back(r);
    for (std::int64_t r = first; r <= last; ++r) rows.push_back(r);
}

}  // namespace

// A picture waiting to be drawn over the scrolled rows, and a grid
// rectangle under its cell slot with the order it was met in.
struct GridRenderer::ContentPaintLists {
    struct Placed {
        fw::PictureRef picture;
        double x = 0;
        double y = 0;
    };
    struct Keyed {
        std::int64_t key = 0;
        std::int64_t order = 0;
        fw::Rect rect;
    };
    std::vector<std::int64_t> rows;
    std::vector<Placed> lockedRows, lockedColumns, corner;
    std::vector<Keyed> body, lockedRowRects, lockedColumnRects, cornerRects;
    GridCellRects cells;
    std::int64_t order = 0;

    void Reset() {
        rows.clear();
        for (auto* list : {&lockedRows, &lockedColumns, &corner}) list->clear();
        for (auto* list : {&body, &lockedRowRects, &lockedColumnRects, &cornerRects}) list->clear();
        cells.clear();
        order = 0;
    }
    void Add(std::vector<Keyed>& into, std::int64_t key, const fw::Rect& rect) { into.push_back({key, order++, rect}); }
    // One rectangle per key, in key order: the first met, or with
    // `lastWins` the last met.
    const GridCellRects& Flatten(std::vector<Keyed>& from, bool lastWins) {
        std::sort(from.begin(), from.end(), [lastWins](const Keyed& a, const Keyed& b) {
            if (a.key != b.key) return a.key < b.key;
            return lastWins ? a.order > b.order : a.order < b.order;
        });
        cells.clear();
        for (const Keyed& k : from) {
            if (!cells.empty() && cells.back().index == k.key) continue;
            cells.push_back({k.key, k.rect});
        }
        return cells;
    }
};

GridRenderer::GridRenderer(const GridRendererView& view, GridRendererHost& host,
                           const std::shared_ptr<DataSource>& store, const GridPaintEvents& events,
                           ControlPictures& pictures)
    : view_(view), host_(host), store_(store), events_(events), pictures_(pictures) {}

const DataSource& GridRenderer::Store() const { return RequiredStore(store_); }

GridRenderer::~GridRenderer() = default;

const GridFrame& GridRenderer::Frame() const {
    if (frameDepth_ == 0) frame_ = view_.RendererFrame();
    return frame_;
}

void GridRenderer::KeepChildRows(fw::PictureRef picture) {
    if (frameDepth_ > 0) frame_.motion.folder.childRows = picture;
    host_.RendererChildRows(std::move(picture));
}

void GridRenderer::KeepFolderHeight(std::int64_t height) {
    if (frameDepth_ > 0) frame_.motion.folder.height = height;
    host_.RendererFolderHeight(height);
}

void GridRenderer::KeepDraggedRows(fw::PictureRef picture) {
    if (frameDepth_ > 0) frame_.motion.draggedRows = picture;
    host_.RendererDraggedRows(std::move(picture));
}

OwnerColumn GridRenderer::OwnerOf(DisplayColumn column) const {
    return OwnerColumnAt(Store(), Frame().columnsByInsertionOrder, column);
}

DisplayColumn GridRenderer::DisplayOf(OwnerColumn column) const {
    return DisplayColumnOf(Store(), Frame().columnsByInsertionOrder, column);
}

bool GridRenderer::Selected(std::int64_t row, DisplayColumn column) const {
    return CellIsSelected(Store(), Frame().look.cellSelection, row, column);
}

std::int64_t GridRenderer::RowHeightOf(std::int64_t row, bool dragHiddenVisible) const {
    return LaidOutRowHeight(Store(), row, dragHiddenVisible);
}

ListColumnRef GridRenderer::ColumnRecordOf(OwnerColumn column) const {
    const DataSource& store = Store();
    if (column.value < 0) return nullptr;
    return ColumnRecordAt(store, DisplayOf(column));
}

GridRenderPlan::PaintSegments GridRenderPlan::Calculate_PaintSegments(double viewWidth, double boundsLeft,
                                                                  double boundsWidth) {
    GridRenderPlan::PaintSegments segments;
    const double w = std::min(viewWidth, static_cast<double>(ZarvoGeometry::TruncToInteger(boundsWidth)));
    // A view or content of no width still cuts segments of one point.
    segments.width = std::max<std::int64_t>(1, ZarvoGeometry::TruncToInteger(w));
    const std::int64_t scrolled = std::max<std::int64_t>(0, ZarvoGeometry::TruncToInteger(std::floor(-boundsLeft)));
    segments.first = scrolled / segments.width;
    return segments;
}

std::vector<std::int64_t> GridRenderPlan::Build_PaintRowList(std::int64_t lockedRows, std::int64_t first,
                                                           std::int64_t last) {
    std::vector<std::int64_t> rows;
    FillPaintRowList(rows, lockedRows, first, last);
    return rows;
}

void GridRenderer::PlanPaintRows(std::vector<std::int64_t>& rows, const ZarvoGeometry::DoubleRect& area, double s,
                                 std::int64_t lockedRows, std::int64_t first, bool folderAnimating) {
    const FrameScope scope(*this);
    const double bottom = std::ceil(area.bottom());
    // The rows laid out within the area.
    const std::int64_t last = view_.RendererRowAt(Trunc(bottom), false);
    FillPaintRowList(rows, lockedRows, first, last);
    if (!folderAnimating) return;

    // An area that starts below the folder still walks the rows from the
    // folder down to it: the folder's first child row draws the children's
    // picture, closing the rows after the folder come down into the area
    // from above it, and each moved row's lines are the ones a paint of the
    // whole view draws (its top edge is the row above's bottom one).
    const FolderMotion folder = Frame().motion.folder;
    const std::int64_t locked = std::max<std::int64_t>(lockedRows, 0);
    if (folder.startRow >= locked && first > folder.startRow && last >= folder.startRow) {
        // (The animation keeps its folder in view, so these are rows in view;
        // any more, only the folder and its first child.)
        constexpr std::int64_t kMostRowsAbove = 1024;
        std::vector<std::int64_t> above;
        for (std::int64_t r = folder.startRow; r < first; ++r) {
            if (r - folder.startRow > 1 && first - folder.startRow > kMostRowsAbove) break;
            above.push_back(r);
        }
        const auto from = rows.begin() + std::min<std::int64_t>(locked, static_cast<std::int64_t>(rows.size()));
        rows.insert(std::lower_bound(from, rows.end(), folder.startRow), above.begin(), above.end());
    }

    // A folder animation moves rows: closing, the rows after the folder sit
    // lower than laid out (they come from within the area); opening, the
    // rows after the new children sit higher, by the part of the children's
    // height not shown yet. Those are walked as far as they are moved into
    // the area, never past the area's bottom plus the children's full
    // height. The first row after the moved boundary is walked whenever it
    // lies in that reach, for the row shift it sets.
    const std::int64_t reach = view_.RendererRowAt(Trunc(bottom + static_cast<double>(folder.height)), false);
    const bool expanding = folder.expanding;
    const std::int64_t boundary = (expanding ? folder.endRow : folder.startRow) + 1;
    std::int64_t movedLast = boundary;
    if (expanding && folder.childRows && s > 0) {
        const double shown = folder.childRows->Height() * folder.percent;
        const double raised = (static_cast<double>(folder.height) - shown) / Frame().view.backingScale;
        movedLast = view_.RendererRowAt(Trunc(bottom + std::ceil(std::max(0.0, raised) / s)) + 1, false);
    } else if (expanding) {
        movedLast = reach;
    }
    const std::int64_t from = std::max({boundary, first, rows.empty() ? first : rows.back() + 1});
    const std::int64_t to = std::min(std::max(movedLast, boundary), reach);
    for (std::int64_t r = from; r <= to; ++r) rows.push_back(r);
}

GridRenderPlan::PaintRowPlace GridRenderPlan::Place_PaintRow(double rowTop, double nextRowTop, double baseHeight, double s,
                                                         std::int64_t headingSpace, double oy, bool ownHeight) {
    const double origin = static_cast<double>(headingSpace) - std::floor(s * oy);
    GridRenderPlan::PaintRowPlace place;
    place.top = ZarvoGeometry::TruncToInteger(std::ceil(rowTop * s) + origin);
    place.height =
        ownHeight ? ZarvoGeometry::TruncToInteger(std::ceil(baseHeight * s) + 1)
                  : ZarvoGeometry::TruncToInteger(std::ceil(nextRowTop * s) + origin - static_cast<double>(place.top));
    return place;
}

GridRenderer::FloatingHeading GridRenderer::Calculate_FloatingGroupHeading(std::int64_t headingSpace) {
    const FrameScope scope(*this);
    FloatingHeading heading;
    if (!Frame().look.floatsGroupRows) return heading;
    if (const RendererMotion motion = Frame().motion; motion.draggedRows || motion.columnPicturesHeld)
        return heading;
    const DataSource& store = Store();
    const RendererViewport viewport = Frame().view;
    const double scrollY = -viewport.top;
    const std::int64_t top = view_.RendererRowAt(
        Trunc(scrollY / viewport.zoom + static_cast<double>(Frame().lockedRowSpace)), false);
    if (top < 0 || top >= store.Count()) return heading;
    std::int64_t f = -1;
    if (store.isGroup(top) && store.ChildCount(top) > 0) {
        f = top;
    } else {
        const std::int64_t parent = store.RowParent(top);
        if (parent != -1 && store.isGroup(parent)) f = parent;
    }
    if (f < 0) return heading;
    const std::int64_t last = f + store.DeepChildCount(f);
    const std::int64_t groupBottom =
        Trunc(static_cast<double>(view_.RendererRowTop(last) + store.RowHeight(last)) * viewport.appliedZoom +
              static_cast<double>(headingSpace) - scrollY);
    const std::int64_t h = Trunc(static_cast<double>(store.RowHeight(f)) * viewport.appliedZoom);
    const std::int64_t headingTop =
        std::min(headingSpace + Frame().scaledLockedRowSpace - 1, groupBottom - h);
    heading.row = f;
    heading.bottom = headingTop + h;
    return heading;
}

void GridRenderer::DrawLockedDivider(fw::Graphics& g, double x, double height) {
    // A mostly opaque grey, then a faint black.
    g.SetForeColor(fw::Color::FromPacked(0x44666666));
    g.DrawLine(x - 1, 0, x - 1, height);
    g.SetForeColor(fw::Color::FromPacked(0xEE000000));
    g.DrawLine(x, 0, x, height);
}

bool GridRenderer::Event_PaintScrollingLayer(fw::Graphics& g, const ZarvoGeometry::DoubleRect& area, double s,
                                             double ox, double oy) {
    const FrameScope scope(*this);
    if (!Frame().hasStore) return true;
    const DataSource& store = Store();
    const RendererViewport viewport = Frame().view;

    // A change of the enabled look renders every row again.
    const bool enabled = viewport.enabled;
    if (enabled != LastActiveState) {
        host_.RendererRerender();
        LastActiveState = enabled;
    }
    g.SetAntiAlias(false);
    // Translucent headings take the path without an effect view: there is
    // no view of their own to place.

    // While columns are dragged or resized, or the window is live-resized,
    // the overlay shows the columns and this layer keeps what it has.
    RendererMotion motion = Frame().motion;
    if (motion.columnDragged || motion.columnResizing || motion.liveResizing) return true;

    const double left = viewport.left;
    const double top = viewport.top;
    // The scroll position (the canvas's ScrollPositionX and Y).
    const double scrollX = -left;
    const double scrollY = -top;
    const double rawWidth =
        std::min(static_cast<double>(viewport.width), static_cast<double>(Trunc(viewport.contentWidth)));
    if (rawWidth < 1) return true;
    const GridRenderPlan::PaintSegments segments =
        GridRenderPlan::Calculate_PaintSegments(static_cast<double>(viewport.width), left, viewport.contentWidth);
    const std::int64_t W = segments.width;
    const std::int64_t k0 = segments.first;
    const std::int64_t L = std::max<std::int64_t>(0, viewport.lockedRows);
    const std::int64_t C = std::max<std::int64_t>(0, viewport.lockedColumns);
    const std::int64_t H = Frame().scaledHeadingSpace;
    const double bs = viewport.backingScale;
    const double z = viewport.appliedZoom;
    const std::int64_t columnCount = store.ColumnCount();
    const std::int64_t count = store.Count();
    const GridLook look = Frame().look;

    g.SetBold(true);

    // The rows the area shows, from a taller cell reaching into its top.
    std::int64_t first = std::max<std::int64_t>(
        0, view_.RendererRowAt(Trunc(std::floor(area.top()) - static_cast<double>(H)), false) - 1);
    first = Frame().coverage->OverlapTop(first);
    first = std::max(first, L - 1);

    if (columnCount == 0) return true;
    const bool folderAnimating = motion.folder.endRow > -1 && motion.folder.percent < 1;
    // The folder animation's picture of the child rows, made when missing.
    auto childRows = [&] {
        Render_ChildRows(motion.folder.startRow);
        motion = Frame().motion;
    };
    if (folderAnimating && !motion.folder.childRows) childRows();

    if (!paintLists_) paintLists_ = std::make_unique<ContentPaintLists>();
    ContentPaintLists& lists = *paintLists_;
    lists.Reset();

    // Segment boundaries: segment k0 + j holds the columns B[j] to B[j + 1].
    std::int64_t B[3];
    for (int j = 0; j < 3; ++j) {
        const std::int64_t x = Trunc(static_cast<double>((k0 + j) * W) / s);
        const std::int64_t c = view_.GridColumnAt(x, false, true);
        B[j] = c == -1 ? columnCount : c;
    }
    const std::int64_t gridFirst = std::max<std::int64_t>(0, view_.GridColumnAt(Trunc(scrollX / s), true, false));
    std::int64_t gridLast =
        view_.GridColumnAt(Trunc((scrollX + static_cast<double>(viewport.width)) / s), false, true);
    if (gridLast < 0) gridLast = columnCount - 1;
    double lockedWidth = 0;
    for (std::int64_t i = 0; i < C; ++i)
        lockedWidth = static_cast<double>(
            Trunc(lockedWidth + static_cast<double>(ColumnWidthAt(Store(), DisplayColumn(i))) * z * bs));
    const std::int64_t LW = Trunc(lockedWidth);
    const bool gridLines = GridlinePaintRequired();
    const std::int64_t slotWidth = columnCount + 1;

    PlanPaintRows(lists.rows, area, s, L, first, folderAnimating);
    const FloatingHeading floating = Calculate_FloatingGroupHeading(H);
    host_.RendererFloatingHeading(floating.row, floating.bottom);
    if (floating.row >= 0) {
        if (std::find(lists.rows.begin(), lists.rows.end(), floating.row) == lists.rows.end())
            lists.rows.insert(lists.rows.begin() + L, floating.row);
    }

    // The row the drag gap opens after (-2: none).
    const std::int64_t dropAfterRow = Frame().cells.dropAfterRow;
    bool gapReported = false;
    std::int64_t rowShift = 0;
    paintCounts_.rows += static_cast<std::int64_t>(lists.rows.size());
    for (std::size_t i = lists.rows.size(); i-- > 0;) {
        const std::int64_t r = lists.rows[i];
        if (r < 0 || store.RowHidden(r, false)) continue;

        const std::int64_t baseH = RowHeightOf(r, false);
        const bool ownHeight = !(r < count - 1 && r >= L);
        const GridRenderPlan::PaintRowPlace place = GridRenderPlan::Place_PaintRow(static_cast<double>(view_.RendererRowTop(r)),
                                                   ownHeight ? 0.0 : static_cast<double>(view_.RendererRowTop(r + 1)),
                                                   static_cast<double>(baseH), s, H, oy, ownHeight);
        std::int64_t rowY = place.top;
        std::int64_t rowPxH = place.height;

        // The gap opened for dragged rows.
        if (!DraggingRows.empty() && dropAfterRow > -2) {
            const std::int64_t D = dropAfterRow;
            const double S = static_cast<double>(DraggingRowsImageSpace);
            const double P = DragRowAnimationPercent;
            if (D < r) {
                rowY += DraggingRowsImageSpace;
                rowShift = DraggingRowsImageSpace;
            }
            if (DragRowAnimationOffset == -1 && r == D + 1) rowY = Trunc(static_cast<double>(rowY) + P * S - S);
            if (DragRowAnimationOffset == 1 && r == D) rowY = Trunc(static_cast<double>(rowY) - P * S + S);
        }
        if (!gapReported) {
            host_.RendererDragGapDrawn();
            gapReported = true;
        }

        // A folder opening or closing: its child rows are one picture.
        if (folderAnimating) {
            if (!motion.folder.childRows) childRows();
            if (const fw::PictureRef& image = motion.folder.childRows) {
                const double h = image->Height();
                const double w = image->Width();
                const double p = motion.folder.percent;
                const double x0 = static_cast<double>(std::min<std::int64_t>(0, Trunc(-left)));
                const std::int64_t start = motion.folder.startRow;
                auto drawChildren = [&](double shownHeight, double srcY) {
                    auto clipped = g.Clip(x0, static_cast<double>(rowY), w / bs, shownHeight);
                    clipped->DrawPicture(image, 0, 0, w / bs, h / bs, 0, srcY, w, h);
                };
                if (motion.folder.expanding) {
                    const double shown = h * p;
                    if (start < r && r <= motion.folder.endRow) {
                        if (r == start + 1) {
                            const double srcY = iFolderAnimationStyle == 1 ? static_cast<double>(Trunc(h - shown)) : 0;
                            drawChildren(shown / bs + 1, srcY);
                        }
                        continue;
                    }
                    if (r > motion.folder.endRow) {
                        const std::int64_t d = Trunc(0 - (static_cast<double>(motion.folder.height) - shown) / bs);
                        rowY += d;
                        rowShift = d;
                    }
                } else {
                    const double shown = h * (1 - p);
                    const double srcY = iFolderAnimationStyle == 1 ? static_cast<double>(Trunc(h - shown)) : 0;
                    if (r == start + 1) drawChildren((h / bs) * (1 - p) + 1, srcY);
                    if (r > start) {
                        const std::int64_t d = Trunc((1 - p) * h / bs);
                        rowY += d;
                        rowShift = d;
                    }
                }
            }
        }

        if (r > count - 1 && !look.paintsEmptyRows) continue;
        if (r < L) rowY = Trunc(static_cast<double>(rowY) + scrollY);

        const bool isFloating = r == floating.row;
        double floatingY = 0;
        if (isFloating) {
            rowPxH = Trunc(static_cast<double>(baseH) * s);
            floatingY = static_cast<double>(Trunc(std::min(static_cast<double>(Frame().scaledLockedRowSpace + H),
                                                           static_cast<double>(floating.bottom - rowPxH))));
            rowY = static_cast<std::int64_t>(floatingY);
        }

        const bool isGroup = store.isGroup(r);
        for (int p = 0; p <= 1; ++p) {
            if (p == 1 && left >= 0) break;
            const std::int64_t seg = k0 + p;
            const fw::PictureRef pic = Render_AndCache_RowSeg(r, seg, static_cast<double>(W),
                                                              static_cast<double>(rowPxH), B[p], B[p + 1], false);
            const double segX = static_cast<double>(seg * W) - ox * viewport.zoom;
            if (isGroup && isFloating) {
                lists.lockedRows.push_back({pic, scrollX - ox, scrollY - oy + floatingY + 1});
            } else if (isGroup) {
                g.DrawPicture(pic, scrollX - ox, static_cast<double>(rowY));
            } else if (r < L) {
                lists.lockedRows.push_back({pic, segX, static_cast<double>(rowY)});
            } else {
                g.DrawPicture(pic, segX, static_cast<double>(rowY));
            }
        }

        // The locked columns stay at the left edge while the rest scrolls.
        if (C > 0 && left < 0 && !isGroup) {
            SegmentCacheRef& lockedCacheRef = RenderedLockedColumnRows();
            if (!lockedCacheRef) lockedCacheRef = std::make_shared<SegmentCache>();
            SegmentCache& lockedCache = *lockedCacheRef;
            const std::uint64_t key = SegmentCacheKey(r, 0);
            fw::PictureRef lp;
            if (const auto found = lockedCache.find(key); found != lockedCache.end()) lp = found->second;
            if (!lp) {
                ++paintCounts_.segments;
                // One pixel wider than the locked columns, so that both lines
                // of the divider lie inside; the divider is drawn once.
                SegmentRequest request;
                request.row = r;
                request.offset = 0;
                request.width = LW + 1;
                request.height = std::ceil(static_cast<double>(rowPxH));
                request.first = 0;
                request.last = C;
                request.scale = z * bs;
                lp = host_.RendererRowSegment(request);
                const int dpi = static_cast<int>(72 * bs);
                lp->SetHorizontalResolution(dpi);
                lp->SetVerticalResolution(dpi);
                DrawLockedDivider(*lp->Graphics(), static_cast<double>(LW), static_cast<double>(lp->Height()));
                lockedCache[key] = lp;
                CachedLockedColRows.push_back(r);
            }
            const double defaultRow = static_cast<double>(store.DefaultRowHeight()) * z;
            const double limit = defaultRow > 0 ? static_cast<double>(viewport.height) * 5 / defaultRow : 0;
            if (!CachedLockedColRows.empty() && static_cast<double>(CachedLockedColRows.size() - 1) > limit) {
                lockedCache.erase(SegmentCacheKey(CachedLockedColRows.front(), 0));
                CachedLockedColRows.erase(CachedLockedColRows.begin());
            }
            const double x = 0 - ox * z - left;
            (r < L ? lists.corner : lists.lockedColumns).push_back({lp, x, static_cast<double>(rowY)});
            if (gridLines) {
                for (std::int64_t c = 0; c < C; ++c) {
                    std::int64_t rr = r;
                    std::int64_t cc = c;
                    fw::Rect rect = view_.RendererGridRect(rr, cc);
                    rect.Top = rowY;
                    lists.Add(r >= L ? lists.lockedColumnRects : lists.cornerRects, slotWidth * rr + cc, rect);
                }
            }
        }

        // Grid rectangles of the scrolled columns, the last one continued
        // to the layer's right end.
        if (gridLines) {
            std::vector<ContentPaintLists::Keyed>& into = r >= L ? lists.body : lists.lockedRowRects;
            fw::Rect lastRect;
            std::int64_t lastKey = -1;
            for (std::int64_t c = gridFirst; c <= gridLast; ++c) {
                std::int64_t rr = r;
                std::int64_t cc = c;
                fw::Rect rect = view_.RendererGridRect(rr, cc);
                rect.Top = rowY;
                lastKey = slotWidth * rr + cc;
                lastRect = rect;
                lists.Add(into, lastKey, rect);
            }
            const double layerRight = static_cast<double>(viewport.layerWidth) * z;
            if (lastKey >= 0 && layerRight > static_cast<double>(lastRect.Right())) {
                fw::Rect filler = lastRect;
                filler.Left = lastRect.Right();
                filler.Width = Trunc(layerRight - static_cast<double>(filler.Left));
                lists.Add(lists.body, lastKey + 1, filler);
            }
        }
    }

    // The focused cell's outline, where it is wanted at all.
    const RendererCells cells = Frame().cells;
    const OptionalCell focused = cells.focused;
    const bool focusShown = look.drawsFocusFrame && focused && !store.RowHidden(focused->row, false) &&
                            !motion.draggedRows && store.SelectionCount() <= 1 && !inPopup;
    // The grid rectangles' tops are the rows' places in this paint already
    // (drawn from the area's top edge, whatever part of the view it is).
    const std::int64_t shiftY = 0;
    auto drawPlaced = [&g](const std::vector<ContentPaintLists::Placed>& list) {
        for (const auto& placed : list) g.DrawPicture(placed.picture, placed.x, placed.y);
    };

    if (gridLines)
        drawGridLines(g, lists.Flatten(lists.body, false), Trunc(-left), Trunc(ox * viewport.zoom), shiftY, 1.0);
    if (focusShown && focused->column >= C && focused->row >= L)
        Draw_CellRect(g, ox, oy, static_cast<double>(rowShift), s);

    drawPlaced(lists.lockedRows);
    if (gridLines)
        drawGridLines(g, lists.Flatten(lists.lockedRowRects, false), Trunc(-left), Trunc(ox * viewport.zoom), shiftY,
                      1.0);
    if (focusShown && focused->row < L) Draw_CellRect(g, ox, oy - scrollY / s - 1, static_cast<double>(rowShift), s);

    const std::int64_t lockedShiftX = Trunc(std::max(0.0, left));
    const std::int64_t lockedEventShiftX = Trunc(ox * viewport.zoom + left);
    drawPlaced(lists.lockedColumns);
    if (focusShown && focused->column < C && focused->row >= L)
        Draw_CellRect(g, ox - scrollX / s, oy, static_cast<double>(rowShift), s);
    if (gridLines)
        drawGridLines(g, lists.Flatten(lists.lockedColumnRects, true), lockedShiftX, lockedEventShiftX, shiftY,
                      1.0);

    drawPlaced(lists.corner);
    if (gridLines)
        drawGridLines(g, lists.Flatten(lists.cornerRects, true), lockedShiftX, lockedEventShiftX, shiftY, 1.0);

    // The editor, where it reaches under the heading strip, drawn into the
    // layer so that the strip covers it like the cells.
    if (cells.edited && cells.editorShown) {
        const fw::Rect rect = view_.RendererCellRect(cells.edited->row, DisplayColumn(cells.edited->column));
        const std::int64_t editLeft =
            Trunc(static_cast<double>(rect.Right()) * s - static_cast<double>(cells.editorWidth) - s * ox + 3);
        const std::int64_t editTop = Trunc(static_cast<double>(rect.Top) * s - s * oy - 3);
        QWidget* widget = cells.editorWidget;
        if (editTop < H && widget != nullptr) {
            g.PaintNative([widget, editLeft, editTop](QPainter& painter) {
                widget->render(&painter, QPoint(static_cast<int>(editLeft), static_cast<int>(editTop)), QRegion(),
                               QWidget::DrawChildren);
            });
        }
    }

    // Nothing of this paint is held on to.
    for (auto* list : {&lists.lockedRows, &lists.lockedColumns, &lists.corner}) list->clear();

    g.SetForeColor(look.textColour);
    ZarvoRaise(events_.PaintScrollingLayer, false, g, area, s, ox, oy);
    return false;
}

bool GridRenderer::Event_PaintOverlayLayer(fw::Graphics& g, const fw::Rect& r, double d1, double d2, double d3) {
    const FrameScope scope(*this);
    if (!Frame().hasStore) return true;
    g.SetAntiAlias(false);
    const RendererViewport viewport = Frame().view;
    const double x = -(viewport.left / viewport.appliedZoom);
    if (const RendererMotion motion = Frame().motion;
        motion.columnDragged || motion.columnResizing || motion.liveResizing) {
        host_.RendererHeading().PaintColumnGesture(g, x, 0);
        g.SetAntiAlias(true);
        return true;
    }
    ZarvoRaise(events_.PaintOverlayLayer, false, g, r, d1, d2, d3);
    const std::int64_t H = Frame().scaledHeadingSpace;

    if (DragReordering && Frame().cells.dropAfterRow > -2) {
        fw::PictureRef image = Frame().motion.draggedRows;
        if (!image) image = host_.RendererMakeDraggedRows();
        if (!image) return false;
        const double w = image->Width();
        const double h = image->Height();
        const double bs = viewport.backingScale;
        g.DrawPicture(image, static_cast<double>(std::max<std::int64_t>(0, Trunc(viewport.left))),
                      static_cast<double>(Frame().pointerY - DragReorderYOffset), w / bs, h / bs, 0, 0, w, h);
    }

    if (viewport.hasHeading && r.Top <= H) {
        host_.RendererHeading().PaintStaticHeading(g);
        if (viewport.bordered && viewport.headerOffset > 0) {
            g.SetForeColor(viewport.borderColour);
            const double y = static_cast<double>(viewport.headerOffset);
            g.DrawLine(0, y, static_cast<double>(viewport.width), y);
        }
    }
    g.SetAntiAlias(true);
    return true;
}

}  // namespace ZarvoDataView::Internal
