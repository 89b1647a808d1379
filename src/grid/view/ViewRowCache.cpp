// Pictures of row segments: planning and rendering a segment, the cache
// lookup with its first-in, first-out bound, and the drop shadow of drag
// images.

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/CellRules.h"
#include "grid/view/GridRenderer.h"
#include "platform/core/Errors.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

namespace {

// The longest side, in pixels, that ClampSide lets a segment or cell picture ask for.
// Render_ChildRows uses its own, smaller limit.
constexpr std::int64_t kMaxSegmentSide = 32000;

// Turns a computed side into a usable picture side from 1 to kMaxSegmentSide, dropping the
// fraction: 0.4 gives 1, 12.9 gives 12, 40000 gives 32000. The test is written as a negated
// comparison so that a NaN, which fails every comparison, also ends as 1 instead of reaching the
// integer cast.
std::int64_t ClampSide(double v) {
    if (!(v >= 1)) return 1;
    return v > static_cast<double>(kMaxSegmentSide) ? kMaxSegmentSide : static_cast<std::int64_t>(v);
}

}  // namespace

// Walks columns first to last and turns each into a rectangle relative to the segment's left edge.
// With edges {0, 100, 250}, two columns, offset 0, width 300, last 2 and a last width of 150, the
// cells are x 0 width 100, x 100 width 151, and a filler at x 249 width 51. The early exits rely
// on colx ascending. Without edges nothing is planned.
std::vector<GridRenderPlan::SegmentCell> GridRenderPlan::Plan_RowSegCells(
    const std::vector<double>& colx, std::int64_t columnCount, std::int64_t offset, std::int64_t width,
    std::int64_t first, std::int64_t last, const std::function<std::int64_t(std::int64_t)>& spanningColumn,
    const std::function<std::int64_t(std::int64_t)>& span, double lastScaledWidth) {
    std::vector<GridRenderPlan::SegmentCell> cells;
    if (colx.empty()) return cells;
    const auto lastEdge = static_cast<std::int64_t>(colx.size()) - 1;
    for (std::int64_t c = std::max<std::int64_t>(first, 0); c <= last; ++c) {
        std::int64_t p = c;
        const std::int64_t anchor = spanningColumn ? spanningColumn(c) : -1;
        // A result of -1, or no callback, means the column is not covered by a span to its left
        // and stands for itself.
        if (anchor >= 0) {
            // A span that starts left of the segment is painted in full from
            // its own column; later covered cells were painted with their
            // spanning cell.
            if (c != first) continue;
            p = anchor;
        }
        // A column without an edge has no position. Columns after it have none either, so the walk
        // ends instead of skipping one.
        if (p > lastEdge) break;
        const double left = colx[static_cast<std::size_t>(p)];
        if (left >= static_cast<double>(offset + width)) break;

        GridRenderPlan::SegmentCell cell;
        cell.column = p;
        // The last column takes its width from lastScaledWidth rather than from the edges, rounded
        // up plus one pixel, so it overlaps whatever follows instead of leaving a gap. A width of
        // 0 still yields a one-pixel cell.
        if (p == columnCount - 1) {
            cell.width = static_cast<std::int64_t>(std::ceil(lastScaledWidth)) + 1;
        } else if (p == columnCount && columnCount > 0) {
            // The column index just past the last one stands for the empty area to the right of
            // all columns. Its width runs to the segment's right edge plus one pixel, and since x
            // is counted back from that edge below, the extra pixel falls on the left, over the
            // last column's end.
            cell.filler = true;
            cell.width =
                ZarvoGeometry::TruncToInteger(static_cast<double>(width) - (left - static_cast<double>(offset)) + 1);
        } else {
            // The right edge is the one after the spanned columns, with a span below 1 counted as
            // 1 and the end held to the last known edge. Both edges are floored before
            // subtracting, so neighbours meet exactly: edges 10.4, 20.6 and 30.2 give widths 10
            // and 10, starting at pixels 10 and 20.
            const std::int64_t e = std::min(p + std::max<std::int64_t>(span ? span(p) : 1, 1), lastEdge);
            cell.width = static_cast<std::int64_t>(std::floor(colx[static_cast<std::size_t>(e)]) - std::floor(left));
        }
        // Columns squeezed to nothing get no cell, but the walk goes on to the columns after them.
        if (cell.width < 1) continue;
        cell.x = cell.filler ? static_cast<double>(width - cell.width) : left - static_cast<double>(offset);
        cells.push_back(cell);
    }
    return cells;
}

// Paints one segment in a fixed order: tell the host, settle the column layout, plan the cells,
// decide how much of the picture they will cover, obtain the picture, then paint background and
// content cell by cell. A group row skips the plan and is painted as a single cell. With
// segment.target set, the drawing goes into that picture and its size is left as it is.
fw::PictureRef GridRenderer::Render_RowSeg(const SegmentRequest& segment) {
    const FrameScope scope(*this);
    const DataSource& store = Store();
    const std::int64_t row = segment.row;
    // This comes before the row's height, group state, spans and colours are read below, so the
    // painting uses what holds after the host has been told.
    host_.RendererRowWillRender(row);

    const std::int64_t columnCount = store.ColumnCount();
    const std::int64_t rowHeight = view_.RendererFittedRowHeight(row, false, {}, {}, -1);
    // The layout must be settled before Frame().columnEdges is read for the plan further down.
    view_.RendererLaidOutWidths();

    const CellPaintContext context = PaintContext();
    const double backing = context.state.backingScale;
    const double scale = segment.scale;
    const bool group = store.isGroup(row);
    const bool inList = row >= 0 && row < store.Count();

    auto spanning = [this, row](std::int64_t c) { return Frame().coverage->SpanAnchor(row, c); };
    // Rows outside the list and the filler column have no cell in the store, so they count as
    // spanning one column and the store is not asked about them.
    auto span = [&store, row, columnCount, inList](std::int64_t p) -> std::int64_t {
        return inList && p < columnCount ? store.ColumnSpan(row, p) : 1;
    };
    // Stays 0 when there is no last column or no record for it; the plan then gives that column a
    // single pixel.
    double lastScaled = 0;
    if (columnCount > 0) {
        if (const auto record = ColumnRecordOf(OwnerOf(DisplayColumn(columnCount - 1))))
            lastScaled = static_cast<double>(record->WidthScaled);
    }
    const bool highlightActive = context.state.focusInGrid && context.state.active && context.state.enabled;

    // Picks a colour by precedence: selection first, then the row's background for the filler or a
    // row outside the list, then the cell's own background, with NoColor falling back to the
    // row's. Drag images skip the selection step, so a dragged row does not look selected.
    auto cellColour = [&](std::int64_t p) {
        if (p < columnCount && !segment.dragLook && Selected(row, DisplayColumn(p)))
            return highlightActive ? context.look.highlightColour : context.look.disabledHighlightColour;
        if (p >= columnCount || !inList) return view_.RendererRowBackground(row);
        const fw::Color own = CellOwnBackground(Store(), row, DisplayColumn(p));
        return own == fw::Color::NoColor() ? view_.RendererRowBackground(row) : own;
    };
    // A group row's cell, or the planned cells, with the colour each is
    // painted in.
    auto paintedColour = [&](std::int64_t p) {
        // While rows are dropped onto an ordinary row, all its cells, the filler included, take
        // the highlight colour, ahead of selection and own backgrounds. A group row keeps its
        // colour here and is marked through dropTarget when its content is painted.
        return !group && row == context.cells.dropParent ? context.look.highlightColour : cellColour(p);
    };
    // Opaque: the colour's transparency byte is 0.
    auto opaque = [](fw::Color c) { return c.Alpha() == 0; };
    // A group row's only cell belongs to column 0, so a segment whose column range does not
    // include 0 leaves the picture without it.
    const bool groupPainted = group && inList && segment.first <= 0 && segment.last >= 0;
    const std::vector<GridRenderPlan::SegmentCell> cells =
        group ? std::vector<GridRenderPlan::SegmentCell>{}
              : GridRenderPlan::Plan_RowSegCells((*Frame().columnEdges), columnCount, segment.offset, segment.width,
                                                 segment.first, segment.last, spanning, span, lastScaled);

    const int pictureWidth = static_cast<int>(ClampSide(static_cast<double>(segment.width)));
    // Both branches round up so that a fractional last line of pixels still has room: a height of
    // 20.3 at backing 2 is 40.6 and gives 41. segment.height is multiplied by the backing scale
    // alone, so it must arrive with the zoom already applied, whereas rowHeight takes the full
    // scale.
    const int pictureHeight = static_cast<int>(
        ClampSide(store.RowHasCellHeight(row) ? std::ceil(static_cast<double>(rowHeight) * scale)
                                              : std::ceil(segment.height * backing)));
    // Every pixel of a new picture is painted opaque when each cell fills
    // its rectangle in one opaque colour (no owner painting backgrounds, no
    // system selection look, no cell heights), the rectangles lie side by
    // side across the picture and the row's height fills it down to its
    // bottom edge.
    auto coverage = [&] {
        // The height test rejects a row that ends inside the last pixel line: 40.6 is less than
        // 41, so that line would be only partly covered. Partial is the cautious answer; it costs
        // a clearing and a blended copy, while a wrong Whole would let old pixels show.
        if (!segment.paintBackgrounds || events_.CellBackgroundPaint || store.hasCellHeights() ||
            segment.height * backing < static_cast<double>(pictureHeight))
            return SegmentCoverage::Partial;
        auto painted = [&](std::int64_t p) {
            const bool systemSelection = context.look.systemColours && !segment.dragLook && p < columnCount &&
                                         Selected(row, DisplayColumn(p));
            return !systemSelection && opaque(paintedColour(p));
        };
        if (group) return groupPainted && painted(0) ? SegmentCoverage::Whole : SegmentCoverage::Partial;
        if (!GridRenderPlan::CellsSpanAcross(cells, pictureWidth)) return SegmentCoverage::Partial;
        for (const GridRenderPlan::SegmentCell& planned : cells)
            if (!painted(planned.column)) return SegmentCoverage::Partial;
        return SegmentCoverage::Whole;
    };

    // A picture supplied by the caller is cleared and stays Partial, so it is never marked opaque
    // below, whatever is painted into it.
    fw::PictureRef picture = segment.target;
    SegmentCoverage covered = SegmentCoverage::Partial;
    if (picture) {
        picture->Graphics()->ClearRect(0, 0, picture->Width(), picture->Height());
    } else {
        // Coverage has to be known before the picture is obtained, because it decides whether a
        // reused picture may keep its old pixels until the cells overwrite them.
        covered = coverage();
        picture = NewSegmentPicture(pictureWidth, pictureHeight, covered);
    }
    fw::Graphics& g = *picture->Graphics();

    // Real cells have their own height, scaled and rounded up. The filler and rows outside the
    // list have none and fill the picture from top to bottom.
    auto cellHeightOf = [&](std::int64_t p) -> std::int64_t {
        if (inList && p < columnCount)
            return static_cast<std::int64_t>(std::ceil(static_cast<double>(store.CellHeight(row, p)) * scale));
        return picture->Height();
    };
    // The cell at (x, 0) of the picture: its background and its content.
    auto cellCall = [&](std::int64_t column, std::int64_t x, std::int64_t width, fw::Color colour) {
        CellPaintCall cell;
        cell.x = x;
        cell.width = width;
        cell.height = cellHeightOf(column);
        cell.row = row;
        cell.column = column;
        cell.scale = scale;
        cell.rowHeight = segment.height;
        cell.background = colour;
        cell.opaqueBackground = opaque(colour);
        cell.dragLook = segment.dragLook;
        return cell;
    };

    if (group) {
        // A group row is one cell across the picture, painted from column 0.
        if (groupPainted) {
            CellPaintCall cell = cellCall(0, 0, picture->Width(), paintedColour(0));
            if (segment.paintBackgrounds) PaintCellBackground(g, cell, context);
            // A grid without columns still gets the group row's background, but has no cell to
            // take content from.
            if (columnCount > 0) {
                cell.dropTarget = row == context.cells.dropParent;
                cell.groupRow = true;
                PaintCellContent(g, cell, context);
            }
        }
        // A group row leaves here, before MarkOpaque. For it a Whole coverage only spares clearing
        // a reused picture.
        return picture;
    }
    // Grid lines are not part of a segment picture: the layer and the
    // pictures made of whole rows draw them over the cells, once per edge.
    bool contentOpaque = !events_.CellTextPaint && !events_.DisclosureWidgetPaint;
    for (const GridRenderPlan::SegmentCell& planned : cells) {
        // The background starts at the floored x, which is what CellsSpanAcross assumes when it
        // looks for gaps, while the content below starts at the ceiling: at x 12.4 the background
        // begins at pixel 12 and the content at 13.
        CellPaintCall cell = cellCall(planned.column, static_cast<std::int64_t>(std::floor(planned.x)),
                                      planned.width, paintedColour(planned.column));
        if (segment.paintBackgrounds) PaintCellBackground(g, cell, context);
        // The filler column gets a background only.
        if (planned.column < columnCount) {
            cell.x = static_cast<std::int64_t>(std::ceil(planned.x));
            // A cell's container draws as its widget does, which may leave
            // pixels transparent.
            if (inList && store.CellContainer(row, planned.column)) contentOpaque = false;
            PaintCellContent(g, cell, context);
        }
    }
    // Opaque backgrounds over every pixel and the renderer's own cell
    // content over them (no owner painting texts or disclosure triangles): every pixel stays opaque, and the picture is copied
    // into the frame rather than blended.
    if (covered == SegmentCoverage::Whole && contentOpaque) picture->MarkOpaque();
    return picture;
}

// Returns the picture stored for this row and segment, or renders it through the host and stores
// it. Drag images live in their own cache; other pictures go into the cache of the current focus
// state, because the selection colours differ between states. A hit does not renew a segment's
// age, so eviction follows the order of rendering, not of use.
fw::PictureRef GridRenderer::Render_AndCache_RowSeg(std::int64_t row, std::int64_t segment, double segmentWidth,
                                                    double rowHeight, std::int64_t first, std::int64_t last,
                                                    bool forDrag) {
    const FrameScope scope(*this);
    SegmentCacheRef& cacheRef = forDrag ? rendered_DraggingRows : RenderedRows();
    if (!cacheRef) cacheRef = std::make_shared<SegmentCache>();
    SegmentCache& cache = *cacheRef;
    // A group row has one picture, segment 0, painted from column 0 whatever
    // columns the asking segment holds (else a row scrolled past the first
    // view width would be stored blank).
    if (Store().isGroup(row)) {
        segment = 0;
        first = 0;
    }
    const std::uint64_t key = SegmentCacheKey(row, segment);
    // An entry holding an empty reference counts as a miss and is rendered again. Only misses
    // reach the counter below.
    if (const auto found = cache.find(key); found != cache.end() && found->second) return found->second;
    ++paintCounts_.segments;

    const RendererViewport viewport = Frame().view;
    const double backing = viewport.backingScale;
    SegmentRequest request;
    request.row = row;
    // Converts the segment number to pixels: segment 2 of width 800 at backing 2 starts at 3200
    // and is 1600 wide. Zoom does not enter here, since segments divide the view's width and not
    // the columns.
    request.offset = ZarvoGeometry::TruncToInteger(static_cast<double>(segment) * segmentWidth * backing);
    request.width = ZarvoGeometry::TruncToInteger(segmentWidth * backing);
    // Passed on without the backing scale, which Render_RowSeg applies itself; multiplying here
    // would count it twice.
    request.height = rowHeight;
    request.first = first;
    request.last = last;
    request.scale = viewport.appliedZoom * backing;
    request.dragLook = forDrag;
    fw::PictureRef picture = host_.RendererRowSegment(request);
    // 72 dots per inch correspond to one pixel per point, so a backing scale of 2 gives 144.
    const int dpi = static_cast<int>(72 * backing);
    picture->SetHorizontalResolution(dpi);
    picture->SetVerticalResolution(dpi);
    cache[key] = picture;

    // Drag pictures are not entered in the age list and have no bound here; they stay until
    // BeginRowDrag puts an empty cache in place.
    if (!forDrag) {
        RowSegCacheList.emplace_back(row, segment);
        // One list bounds the three focus states' caches together: the
        // oldest segment leaves all of them, so no state's pictures pile up
        // while another state is shown.
        while (!RowSegCacheList.empty() && static_cast<std::int64_t>(RowSegCacheList.size()) - 1 > CacheRowCount) {
            const auto [oldRow, oldSegment] = RowSegCacheList.front();
            const std::uint64_t oldKey = SegmentCacheKey(oldRow, oldSegment);
            // A use count of 1 means that only this cache holds the picture, so its pixels can be
            // painted over without changing an image someone else still shows. The reference is
            // taken before the erase below, which would otherwise free the picture. If several
            // entries leave in one pass, the last suitable one becomes the spare.
            if (const auto old = cache.find(oldKey); old != cache.end() && old->second.use_count() == 1)
                SpareSegment = old->second;
            for (SegmentCacheRef* each : {&mRenderedRows, &mRenderedRowsUnfocus, &mRenderedRowsInactive})
                if (*each) (*each)->erase(oldKey);
            cache.erase(oldKey);
            RowSegCacheList.pop_front();
        }
    }
    return picture;
}

// Tracks how far the rectangles reach from the left and fails at the first gap. Cells at 0 width
// 100, 100 width 151 and 249 width 51 reach 100, 251 and 300, which spans a picture 300 wide; a
// second cell starting at 101 would fail. Overlaps are fine. An empty list reaches 0 and so spans
// no real picture.
bool GridRenderPlan::CellsSpanAcross(const std::vector<SegmentCell>& cells, std::int64_t pictureWidth) {
    double reached = 0;  // the right edge of the rectangles so far
    for (const SegmentCell& cell : cells) {
        const double left = std::floor(cell.x);
        if (left > reached) return false;
        reached = std::max(reached, left + static_cast<double>(cell.width));
    }
    return reached >= static_cast<double>(pictureWidth);
}

// Reuses the picture evicted last when its size and scale fit, which avoids an allocation for each
// segment while scrolling. The spare is moved out first, so it is used once or let go, and never
// handed to two segments. With Whole coverage the old pixels are left in place, so the caller must
// paint over all of them.
fw::PictureRef GridRenderer::NewSegmentPicture(int width, int height, SegmentCoverage covered) {
    fw::PictureRef spare = std::move(SpareSegment);
    if (spare && spare.use_count() == 1 && spare->Width() == width && spare->Height() == height &&
        spare->Scale() == 1.0) {
        spare->Renew(covered == SegmentCoverage::Whole ? fw::Picture::RenewedPixels::Left
                                                       : fw::Picture::RenewedPixels::Cleared);
        return spare;
    }
    return fw::Picture::Create(width, height);
}

// Maps the frame's focus state to its scrolled-segment cache. The reference may hold a null
// pointer, for instance after ReleaseCurrentRowCache, so callers test it before use.
const SegmentCacheRef& GridRenderer::CurrentRowCache() const {
    switch (Frame().focus) {
    case WindowFocus::Focused: return mRenderedRows;
    case WindowFocus::FocusElsewhere: return mRenderedRowsUnfocus;
    case WindowFocus::Inactive: break;
    }
    return mRenderedRowsInactive;
}

const SegmentCacheRef& GridRenderer::CurrentLockedRowCache() const {
    // Without an open view the focus state is not consulted and the focused cache serves.
    if (!Frame().view.open) return mRenderedLockedColumnRows;
    switch (Frame().focus) {
    case WindowFocus::Focused: return mRenderedLockedColumnRows;
    case WindowFocus::FocusElsewhere: return mRenderedLockedColumnRowsUnfocus;
    case WindowFocus::Inactive: break;
    }
    return mRenderedLockedColumnRowsInactive;
}

// The const lookup is shared and its constness removed here. This is well defined because the
// method itself is non-const, so the member behind the reference is not a const object.
SegmentCacheRef& GridRenderer::RenderedRows() { return const_cast<SegmentCacheRef&>(CurrentRowCache()); }

SegmentCacheRef& GridRenderer::RenderedLockedColumnRows() {
    return const_cast<SegmentCacheRef&>(CurrentLockedRowCache());
}

// Each flag clears its own store, so callers combine them. Segment caches are replaced by new
// empty ones rather than emptied, so a holder of the old shared pointer keeps its pictures.
// Dropping ScrolledSegments without SegmentAges leaves age entries whose keys are gone; they still
// count towards the bound until they are evicted.
void GridRenderer::DropRowCaches(RowCaches which) {
    if (HasRowCaches(which, RowCaches::RowPictures)) RowPictureCache.clear();
    if (HasRowCaches(which, RowCaches::ScrolledSegments)) {
        for (SegmentCacheRef* each : {&mRenderedRows, &mRenderedRowsUnfocus, &mRenderedRowsInactive})
            *each = std::make_shared<SegmentCache>();
        // The spare goes too, so that dropping the segments also releases the memory it holds.
        SpareSegment.reset();
    }
    if (HasRowCaches(which, RowCaches::LockedSegments)) {
        for (SegmentCacheRef* each :
             {&mRenderedLockedColumnRows, &mRenderedLockedColumnRowsUnfocus, &mRenderedLockedColumnRowsInactive})
            *each = std::make_shared<SegmentCache>();
    }
    if (HasRowCaches(which, RowCaches::SegmentAges)) RowSegCacheList.clear();
    if (HasRowCaches(which, RowCaches::LockedRows)) CachedLockedColRows.clear();
}

// Removes every segment of the row from the scrolled and locked caches of all focus states, so the
// row is repainted whichever state comes next. Drag pictures and the row's entries in
// RowSegCacheList are left alone.
void GridRenderer::DropCachedRow(std::int64_t row) {
    // The caches hold the segments of the visible rows only, so a sweep costs
    // what is on screen, not the row count.
    for (SegmentCacheRef* cache : {&mRenderedRows, &mRenderedRowsUnfocus, &mRenderedRowsInactive,
                                   &mRenderedLockedColumnRows, &mRenderedLockedColumnRowsInactive,
                                   &mRenderedLockedColumnRowsUnfocus}) {
        if (!*cache) continue;
        std::erase_if(**cache, [row](const auto& entry) { return SegmentCacheKeyRow(entry.first) == row; });
    }
}

// Both ends are included, and a top greater than bottom drops nothing. The rows are gathered first
// and dropped afterwards, because DropCachedRow erases from the very maps being iterated. The set
// reduces a row's several segments to one sweep.
void GridRenderer::DropCachedRows(std::int64_t top, std::int64_t bottom) {
    // The cost follows the caches (the visible rows), not the range.
    std::set<std::int64_t> cached;
    for (const SegmentCacheRef* cache : {&mRenderedRows, &mRenderedRowsUnfocus, &mRenderedRowsInactive,
                                         &mRenderedLockedColumnRows, &mRenderedLockedColumnRowsInactive,
                                         &mRenderedLockedColumnRowsUnfocus}) {
        if (!*cache) continue;
        for (const auto& entry : **cache) {
            const std::int64_t row = SegmentCacheKeyRow(entry.first);
            if (top <= row && row <= bottom) cached.insert(row);
        }
    }
    for (std::int64_t row : cached) DropCachedRow(row);
}

// Adds the age list to the sizes of the scrolled and locked caches, so a newly rendered scrolled
// segment counts twice, once as a picture and once as an age entry. Drag pictures are not counted.
std::size_t GridRenderer::RowCacheEntryCount() const {
    std::size_t n = RowSegCacheList.size();
    for (const SegmentCacheRef* cache : {&mRenderedRows, &mRenderedRowsUnfocus, &mRenderedRowsInactive,
                                         &mRenderedLockedColumnRows, &mRenderedLockedColumnRowsUnfocus,
                                         &mRenderedLockedColumnRowsInactive})
        if (*cache) n += (*cache)->size();
    return n;
}

// The returned references add to each picture's use count. While the caller holds the vector, an
// evicted segment therefore fails the use count test and is not kept as a spare.
std::vector<fw::PictureRef> GridRenderer::HeldPictures() const {
    std::vector<fw::PictureRef> pictures;
    for (const SegmentCacheRef* cache :
         {&mRenderedRows, &mRenderedRowsUnfocus, &mRenderedRowsInactive, &mRenderedLockedColumnRows,
          &mRenderedLockedColumnRowsUnfocus, &mRenderedLockedColumnRowsInactive, &rendered_DraggingRows}) {
        if (*cache)
            for (const auto& entry : **cache) pictures.push_back(entry.second);
    }
    pictures.insert(pictures.end(), RowPictureCache.begin(), RowPictureCache.end());
    if (SpareSegment) pictures.push_back(SpareSegment);
    return pictures;
}

// Leaves the pointer null rather than an empty cache; Render_AndCache_RowSeg creates a new one
// when it next needs it.
void GridRenderer::ReleaseCurrentRowCache() { RenderedRows().reset(); }

// Starting with an empty cache matters because the keys hold only row and segment: pictures from
// an earlier drag would otherwise be found again for rows whose content has since changed.
void GridRenderer::BeginRowDrag(std::vector<std::int64_t> rows, std::int64_t grabOffset) {
    DraggingRows = std::move(rows);
    DragReorderYOffset = grabOffset;
    rendered_DraggingRows = std::make_shared<SegmentCache>();
}

std::size_t GridRenderer::SegmentPictureCount() const {
    std::size_t n = 0;
    for (const SegmentCacheRef* each : {&mRenderedRows, &mRenderedRowsUnfocus, &mRenderedRowsInactive})
        if (*each) n += (*each)->size();
    return n;
}

// Renders a row across the view's width without going through the segment cache; the unnamed flag
// has no effect. The range ends at the last column, so no filler is planned. The zoomed height is
// cut to whole points before the backing scale is applied: 21 at zoom 1.25 is 26.25, then 26, and
// at backing 2 gives 52 pixels.
fw::PictureRef GridRenderer::Render_Row(std::int64_t row, std::int64_t offset, bool) {
    const FrameScope scope(*this);
    const RendererViewport viewport = Frame().view;
    if (!viewport.open) return fw::Picture::Create(1, 1);
    const double backing = viewport.backingScale;
    const DataSource& store = Store();
    SegmentRequest request;
    request.row = row;
    request.offset = offset;
    request.width = ZarvoGeometry::TruncToInteger(static_cast<double>(viewport.width) * backing);
    request.height = static_cast<double>(
        ZarvoGeometry::TruncToInteger(static_cast<double>(store.RowHeight(row)) * viewport.zoom));
    request.first = 0;
    request.last = store.ColumnCount() - 1;
    request.scale = viewport.zoom * backing;
    return host_.RendererRowSegment(request);
}

// Draws a single cell by asking for a segment that starts at the cell's left edge and holds just
// that column. A column without a record has width 0 and ends as a picture one unit wide. A
// negative display position plans no cell, so the picture stays blank.
fw::PictureRef GridRenderer::iRenderCell(std::int64_t row, OwnerColumn column, bool paintBackground) {
    const FrameScope scope(*this);
    const DisplayColumn position = DisplayOf(column);
    // The layout is complete before the scale-1 edges stand in for it (the
    // segment would otherwise lay the columns out again over them).
    view_.RendererLaidOutWidths();
    const auto record = ColumnRecordOf(column);
    const std::int64_t width = record ? record->WidthActual : 0;
    const std::int64_t height = CellHeightAt(Store(), row, DisplayOf(column));

    // The one cell is laid out at scale 1 (column edges in points), so the
    // picture is the cell at its size in points at any zoom and backing
    // scale; the layout in effect comes back afterwards.
    fw::PictureRef picture;
    // The edges are read inside the callback because they are in points only while it runs. The
    // offset and the segment's plan must use the same set.
    host_.RendererWithPointEdges([&] {
        const std::vector<double>& edges = (*Frame().columnEdges);
        const std::size_t p = static_cast<std::size_t>(std::max<std::int64_t>(0, position.value));
        const std::int64_t offset = p < edges.size() ? ZarvoGeometry::TruncToInteger(edges[p]) : 0;
        // The picture itself is made here, in points at the backing scale's
        // pixels (the segment would size a new one by the backing scale).
        SegmentRequest request;
        request.row = row;
        request.offset = offset;
        request.width = width;
        request.height = static_cast<double>(height);
        request.first = position.value;
        request.last = position.value;
        request.scale = 1;
        request.paintBackgrounds = paintBackground;
        request.target = fw::Picture::Create(static_cast<int>(ClampSide(static_cast<double>(width))),
                                             static_cast<int>(ClampSide(static_cast<double>(height))),
                                             std::max(1.0, Frame().view.backingScale));
        picture = host_.RendererRowSegment(request);
    });
    return picture;
}

// Returns the number of descendants and stores their total height in pixels through
// KeepFolderHeight. Descendants follow their parent directly, so row 4 with 3 of them measures
// rows 5 to 7, held to the end of the list. With no descendants it returns 0 and leaves the stored
// height as it was.
std::int64_t GridRenderer::Measure_ChildRows(std::int64_t row) {
    const FrameScope scope(*this);
    const DataSource& store = Store();
    const std::int64_t n = row >= 0 && row < store.Count() ? store.DeepChildCount(row) : 0;
    if (n <= 0) return 0;
    const RendererViewport viewport = Frame().view;
    const double s = viewport.appliedZoom * viewport.backingScale;
    const std::int64_t last = std::min(row + n, store.Count() - 1);
    KeepFolderHeight(
        ZarvoGeometry::TruncToInteger(static_cast<double>(view_.RendererRowsHeight(row + 1, last)) * s));
    return n;
}

// Builds one picture of a row's visible descendants and hands it to KeepChildRows. It first
// renders the rows and sums their heights, which fixes the picture's size, then collects the grid
// rectangles, draws the rows and their lines, and finally lays the locked columns over them if the
// view is scrolled sideways.
void GridRenderer::Render_ChildRows(std::int64_t row) {
    const FrameScope scope(*this);
    KeepChildRows(nullptr);
    static constexpr std::int64_t kMaxSide = 5000;
    auto clamp = [](double v) {
        return static_cast<int>(std::clamp<std::int64_t>(ZarvoGeometry::TruncToInteger(v), 1, kMaxSide));
    };
    const RendererViewport viewport = Frame().view;
    const double backing = viewport.backingScale;
    const int pictureWidth = clamp(static_cast<double>(viewport.width) * backing);
    const std::int64_t n = Measure_ChildRows(row);
    // With no descendants a picture one pixel high is kept, so there is still an image after the
    // call.
    if (n <= 0) {
        KeepChildRows(fw::Picture::Create(pictureWidth, 1));
        return;
    }
    const DataSource& store = Store();
    const double s = viewport.appliedZoom * backing;
    const std::int64_t lockedCount = viewport.lockedColumns;
    double lockedWidth = 0;
    const auto lastWidth = static_cast<std::int64_t>(view_.GridColumnWidths().size()) - 1;
    for (std::int64_t j = 0; j < lockedCount && j <= lastWidth; ++j)
        lockedWidth += static_cast<double>(ColumnWidthAt(Store(), DisplayColumn(j))) * s;

    const double boundsLeft = viewport.left;
    const double boundsTop = viewport.top;
    const std::int64_t lastChild = std::min(row + n, store.Count() - 1);
    // The descendants drawn, top down: those not hidden whose top lies above
    // the view's bottom edge, as far as the picture reaches. Row tops only
    // grow, so the walk ends at the first row below the edge; a row starting
    // below the picture's bottom (its height is clamped) shows nothing.
    // `drawRow(r)` draws each in turn, false when r starts below the picture
    // (which ends the walk).
    auto walk = [&](auto&& drawRow) {
        for (std::int64_t r = row + 1; r <= lastChild; ++r) {
            ++paintCounts_.childRowsVisited;
            if (static_cast<double>(view_.RendererRowTop(r)) + boundsTop >= static_cast<double>(viewport.height))
                return;
            if (store.RowHidden(r, /*ignoreDragHiding=*/true)) continue;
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
        // The height is tested before the row is added, so the row crossing the limit is still
        // drawn and cut off by the clamped picture. With rows 1500 high, those starting at 0,
        // 1500, 3000 and 4500 are drawn and the one at 6000 ends the walk.
        if (ZarvoGeometry::TruncToInteger(drawnHeight) > kMaxSide) return false;
        ++paintCounts_.childRowsDrawn;
        // boundsLeft is negative when the view is scrolled right: -100 at backing 2 gives an
        // offset of 200 pixels.
        entries.push_back({r, Render_Row(r, ZarvoGeometry::TruncToInteger(-boundsLeft * backing))});
        drawnHeight += static_cast<double>(RowHeightOf(r, false)) * s;
        return true;
    });
    auto image = fw::Picture::Create(pictureWidth, clamp(drawnHeight));
    fw::Graphics& g = *image->Graphics();

    // Grid rectangles in picture pixels: the scrolled columns' and the
    // locked columns'; a span met again keeps its first rectangle.
    const bool gridLines = GridlinePaintRequired();
    const std::int64_t columnCount = store.ColumnCount();
    GridCellRects visibleRects;
    GridCellRects lockedRects;
    std::unordered_set<std::int64_t> lockedKeys, visibleKeys;
    const std::vector<double>& edges = (*Frame().columnEdges);
    // The edges are in pixels and are divided back to points to compare with the view. A column
    // that merely touches the view's side does not count as visible, nor does one without a right
    // edge.
    auto columnVisible = [&](std::int64_t c) {
        if (c < 0 || static_cast<std::size_t>(c + 1) >= edges.size()) return false;
        const double l = edges[static_cast<std::size_t>(c)] / backing;
        const double r = edges[static_cast<std::size_t>(c + 1)] / backing;
        return r > -boundsLeft && l < -boundsLeft + static_cast<double>(viewport.width);
    };
    double y = 0;
    for (const Entry& entry : entries) {
        if (gridLines) {
            for (std::int64_t c = 0; c < columnCount; ++c) {
                const bool locked = c < lockedCount;
                const bool visible = columnVisible(c);
                if (!locked && !visible) continue;
                // Copies, because the key below is built from rr and cc as they stand after the
                // call, which lets the columns of one span share a key.
                std::int64_t rr = entry.row;
                std::int64_t cc = c;
                fw::Rect rect = view_.RendererGridRect(rr, cc);
                // The top comes from the running height in this picture, not from the row's place
                // in the grid.
                rect.Top = ZarvoGeometry::TruncToInteger(y);
                rect.Left = ZarvoGeometry::TruncToInteger(static_cast<double>(rect.Left) * backing);
                rect.Height = ZarvoGeometry::TruncToInteger(static_cast<double>(rect.Height) * backing);
                rect.Width = ZarvoGeometry::TruncToInteger(static_cast<double>(rect.Width) * backing);
                // The factor columnCount + 1 keeps keys of different rows apart: with 4 columns,
                // row 3 and column 2 give 17, and row 4 starts at 20.
                const std::int64_t key = (columnCount + 1) * rr + cc;
                // The locked rectangle is stored before the scroll shift below, since locked
                // columns stay put. A column both locked and visible goes into both lists.
                if (locked && lockedKeys.insert(key).second) lockedRects.push_back({key, rect});
                if (visible && visibleKeys.insert(key).second) {
                    rect.Left = ZarvoGeometry::TruncToInteger(static_cast<double>(rect.Left) + boundsLeft * backing);
                    visibleRects.push_back({key, rect});
                }
            }
        }
        // Advanced even without grid lines, because the drawing loop below starts from this total
        // and subtracts the same heights to find each row's top.
        y += static_cast<double>(RowHeightOf(entry.row, false)) * s;
    }
    // Bottom up, so an upper row covers a lower one where they overlap.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        y -= static_cast<double>(RowHeightOf(it->row, false)) * s;
        g.DrawPicture(it->picture, 0, y, it->picture->Width(), it->picture->Height());
    }
    if (gridLines) drawGridLines(g, visibleRects, 0, 0, 0, backing);

    // Unscrolled, the rows already show the locked columns in place. Otherwise the rows are
    // rendered again at offset 0 and only their leftmost lockedWidth is copied over the scrolled
    // image, followed by its own grid lines and the divider, which must come last to stay on top.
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
    KeepChildRows(image);
}

// Converts to fractions from 0 to 1. The colour stores transparency, so the last component is
// inverted into opacity: 0 gives 1.0, 102 gives 0.6 and 255 gives 0.
std::array<double, 4> GridRenderPlan::ShadowComponents(fw::Color color) {
    return {color.Red() / 255.0, color.Green() / 255.0, color.Blue() / 255.0, (255 - color.Alpha()) / 255.0};
}

void GridRenderer::CGSetShadow(fw::Graphics& g, std::int64_t dx, std::int64_t dy, double blur, fw::Color color) {
    // The graphics' shadow takes a downward offset as positive, as the
    // callers mean it.
    g.SetShadow(static_cast<double>(dx), static_cast<double>(dy), blur, color);
}

// The order is left, top, right, bottom. Size 10 with all sides on gives 5, 3, 10 and 7; a side
// that is off gets 0.
std::array<std::int64_t, 4> GridRenderPlan::ShadowMargins(std::int64_t size, bool above, bool below, bool left,
                                                        bool right) {
    return {left ? size / 2 : 0, above ? size / 3 : 0, right ? size : 0,
            below ? ZarvoGeometry::TruncToInteger(static_cast<double>(size) * 0.7) : 0};
}

// Returns a new picture, larger than the source by the margins, with the shadow only around the
// source and not behind it. The source is drawn twice: first to cast the shadow, then again after
// the area beneath it has been cut out. A null source throws.
fw::PictureRef GridRenderer::AddShadow(const fw::PictureRef& source, std::int64_t size, bool above, bool below,
                                       bool left, bool right) {
    if (!source) throw fw::NilObjectException("AddShadow: no picture");
    const auto [ml, mt, mr, mb] = GridRenderPlan::ShadowMargins(size, above, below, left, right);
    const int w = source->Width();
    const int h = source->Height();
    const double scale = source->Scale();

    auto copy = fw::Picture::Create(w, h, scale);
    copy->Graphics()->DrawPicture(source, 0, 0, w, h);
    auto result = fw::Picture::Create(static_cast<int>(ml + w + mr), static_cast<int>(mt + h + mb), scale);
    fw::Graphics& g = *result->Graphics();
    // The shadow drops by a quarter of the bottom margin, so 7 gives 1, and it has no drop when
    // that side is off.
    const auto dy = ZarvoGeometry::TruncToInteger(static_cast<double>(mb) * 0.25);
    CGSetShadow(g, 0, dy, static_cast<double>(size) / 2, fw::Color::RGB(0, 0, 0, 102));
    g.DrawPicture(source, static_cast<double>(ml), static_cast<double>(mt), w, h);
    // Full transparency turns the shadow off, so the last drawing of the source does not cast a
    // second one.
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
