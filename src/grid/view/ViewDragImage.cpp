// The picture of dragged rows and cells: the owner's own picture, the rows
// as the grid paints them (visible width, grid lines, locked columns) faded
// and given a drop shadow, or in cell selection mode the one dragged cell or
// a card with the selection's text.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellRules.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/GridRenderer.h"
#include "platform/core/Pair.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

namespace {

using ZarvoGeometry::TruncToInteger;

// The largest side a picture can have; a taller stack of rows is cut off
// at the bottom (what lies below is never drawn).
constexpr std::int64_t kMaxSide = fw::Picture::kMaxSide;

int PictureSide(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 1, kMaxSide)); }

// The selection's text card: white at about 80 % opacity, black text.
constexpr std::uint32_t kCardFill = 0x33FFFFFF;
constexpr std::uint32_t kCardText = 0x00000000;
constexpr double kCardTextSize = 13;
constexpr std::int64_t kCardWrap = 2000;
constexpr std::int64_t kCardMaxWidth = 2000;
constexpr std::int64_t kCardMaxHeight = 1000;
// Lines past this many never fit on the card; they are not measured.
constexpr std::size_t kCardMaxLines = 200;

std::string FirstLines(const std::string& text, std::size_t lines) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < lines; ++n) {
        at = text.find('\n', at);
        if (at == std::string::npos) return text;
        ++at;
    }
    return text.substr(0, at);
}

}  // namespace

const std::array<std::uint8_t, 256>& GridRenderPlan::DraggedRowsMaskArray() {
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double v = static_cast<double>(i);
            t[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(TruncToInteger(ZarvoGeometry::MinD(255.0, v + (255.0 - v) / 4.0)));
        }
        return t;
    }();
    return table;
}

void GridRenderer::Render_DraggingRows(bool forDragItem) {
    const FrameScope scope(*this);
    (void)GridRenderPlan::DraggedRowsMaskArray();
    KeepDraggedRows(nullptr);
    if (fw::PictureRef own = ZarvoRaise(events_.RenderDraggedRows, fw::PictureRef(), DraggingRows)) {
        KeepDraggedRows(std::move(own));
        return;
    }
    if (!Frame().hasStore) return;
    if (DraggingRows.empty()) {
        if (Frame().look.cellSelection) Render_DraggedCellsImage();
    } else {
        Render_DraggedRowsImage();
    }
    if (const fw::PictureRef image = Frame().motion.draggedRows) {
        const std::int64_t size = TruncToInteger(15 * Frame().view.backingScale);
        KeepDraggedRows(AddShadow(image, size, true, true, forDragItem, forDragItem));
    }
}

void GridRenderer::Render_DraggedCellsImage() {
    const FrameScope scope(*this);
    const DataSource& store = Store();
    const std::vector<fw::PairRef> cells = store.SelectedCells();
    if (cells.empty()) return;
    if (cells.size() >= 2) {
        const std::string text = FirstLines(view_.RendererSelectionText(), kCardMaxLines);
        const fw::PictureRef scratch = fw::Picture::Create(100, 100);
        fw::Graphics& measure = *scratch->Graphics();
        measure.SetTextSize(kCardTextSize);
        const std::int64_t w = TruncToInteger(measure.StringWidth(text) + 10);
        const std::int64_t h = TruncToInteger(measure.StringHeight(text, static_cast<double>(kCardWrap)) + 10);
        const double baseline = measure.TextHeight();
        auto card =
            fw::Picture::Create(PictureSide(std::min(w, kCardMaxWidth)), PictureSide(std::min(h, kCardMaxHeight)));
        fw::Graphics& g = *card->Graphics();
        g.SetTextSize(kCardTextSize);
        g.SetForeColor(fw::Color::FromPacked(kCardFill));
        g.FillRect(0, 0, static_cast<double>(w), static_cast<double>(h));
        g.SetForeColor(fw::Color::FromPacked(kCardText));
        g.DrawString(text, 5, baseline, static_cast<double>(kCardWrap));
        KeepDraggedRows(card);
        return;
    }
    // One cell: its picture at its own size, unselected.
    const std::int64_t row = cells.front()->Left.AsInt64();
    const std::int64_t column = cells.front()->Right.AsInt64();
    if (row < 0 || row >= store.Count() || column < 0 || column >= store.ColumnCount()) return;
    view_.RendererLaidOutWidths();
    const OwnerColumn owner = OwnerOf(DisplayColumn(column));
    const auto record = ColumnRecordOf(owner);
    const double bs = Frame().view.backingScale;
    const std::int64_t width = TruncToInteger(static_cast<double>(record ? record->WidthActual : 0) * bs);
    const auto at = static_cast<std::size_t>(column);
    const std::vector<double>& edges = (*Frame().columnEdges);
    const std::int64_t left = at < edges.size() ? TruncToInteger(std::floor(edges[at])) : 0;
    SegmentRequest request;
    request.row = row;
    request.offset = left;
    request.width = width;
    request.height = static_cast<double>(CellHeightAt(Store(), row, DisplayOf(owner)));
    request.first = column;
    request.last = column;
    request.scale = bs;
    request.dragLook = true;
    KeepDraggedRows(host_.RendererRowSegment(request));
}

void GridRenderer::Render_DraggedRowsImage() {
    const FrameScope scope(*this);
    const DataSource& store = Store();
    const RendererViewport viewport = Frame().view;
    const double bs = viewport.backingScale;
    const double z = viewport.appliedZoom;
    const double Z = viewport.zoom;
    const double W = static_cast<double>(viewport.width);
    const double cbLeft = viewport.left;
    const double cbWidth = viewport.contentWidth;
    const std::int64_t lockedCount = viewport.lockedColumns;

    double lockedWidth = 0;
    const auto lastWidth = static_cast<std::int64_t>(view_.GridColumnWidths().size()) - 1;
    for (std::int64_t i = 0; i < lockedCount && i <= lastWidth; ++i)
        lockedWidth += static_cast<double>(ColumnWidthAt(Store(), DisplayColumn(i))) * z;

    // Measuring: the rows' tops and the grid-line rectangles, the scrolling
    // columns' (shifted by the scroll position) and the locked columns'. A
    // cell spanning several rows or columns keeps its first rectangle.
    host_.RendererDropLayoutCaches(false);
    const bool gridLines = GridlinePaintRequired();
    const std::int64_t n = store.ColumnCount();
    const double layerRight = static_cast<double>(viewport.layerWidth) * z * bs;
    GridCellRects scrolling;
    GridCellRects locked;
    std::unordered_set<std::int64_t> scrollingKeys;
    std::unordered_set<std::int64_t> lockedKeys;
    std::vector<double> rowTops;
    rowTops.reserve(DraggingRows.size());
    const GridFrame& frame = Frame();
    double y = 0;
    for (std::int64_t r : DraggingRows) {
        // Rows below the largest picture are never drawn: no rectangles.
        if (gridLines && y < static_cast<double>(kMaxSide)) {
            bool computed = false;
            fw::Rect last;
            std::int64_t lastRow = 0;
            std::int64_t lastColumn = 0;
            for (std::int64_t c = 0; c < n; ++c) {
                const bool visible = ColumnLayout::ColumnShows(*frame.columnEdges, -frame.view.left,
                                                               static_cast<double>(frame.view.width),
                                                               frame.view.backingScale, c);
                const bool isLocked = c < lockedCount;
                if (!visible && !isLocked) continue;
                std::int64_t gr = r;
                std::int64_t gc = c;
                fw::Rect rect = view_.RendererGridRect(gr, gc);
                rect.Top = TruncToInteger(y);
                rect.Left = TruncToInteger(static_cast<double>(rect.Left) * bs);
                rect.Height = TruncToInteger(static_cast<double>(rect.Height) * bs);
                rect.Width = TruncToInteger(static_cast<double>(rect.Width) * bs);
                const std::int64_t key = (n + 1) * gr + gc;
                if (isLocked && lockedKeys.insert(key).second) locked.push_back({key, rect});
                if (visible && !scrollingKeys.contains(key)) {
                    rect.Left = TruncToInteger(static_cast<double>(rect.Left) + std::min(0.0, cbLeft) * bs);
                    scrollingKeys.insert(key);
                    scrolling.push_back({key, rect});
                }
                computed = true;
                last = rect;
                lastRow = gr;
                lastColumn = gc;
            }
            // The grid lines run on to the content's right edge.
            const double lastRight = static_cast<double>(last.Left + last.Width);
            if (computed && lastRight < layerRight) {
                fw::Rect filler = last;
                filler.Left = last.Left + last.Width;
                filler.Width = TruncToInteger(layerRight - static_cast<double>(filler.Left));
                const std::int64_t key = (n + 1) * lastRow + lastColumn + 1;
                if (scrollingKeys.insert(key).second) scrolling.push_back({key, filler});
            }
        }
        rowTops.push_back(y);
        y += static_cast<double>(RowHeightOf(r, true)) * bs * z;
        DraggingRowsImageSpace = TruncToInteger(y);
    }

    // The picture: the visible width of the rows, at the backing scale.
    const std::int64_t fullHeight = std::max<std::int64_t>(1, DraggingRowsImageSpace);
    const std::int64_t visibleWidth = TruncToInteger(std::min(std::floor(cbWidth), W));
    auto image = fw::Picture::Create(PictureSide(TruncToInteger(static_cast<double>(visibleWidth) * bs)),
                                     PictureSide(fullHeight));
    DraggingRowsImageSpace = TruncToInteger(static_cast<double>(DraggingRowsImageSpace) / bs);
    fw::Graphics& g = *image->Graphics();
    const double pictureHeight = static_cast<double>(image->Height());

    // The scrolling columns: the segment under the view's left edge and the
    // next, from the last row up so that an upper row lies over the one
    // below where it reaches into it. Nothing visible: no segment.
    const std::int64_t segW = visibleWidth;
    if (segW > 0) {
        const std::int64_t s0 = TruncToInteger(std::max(0.0, std::floor(-cbLeft))) / segW;
        std::int64_t firstCol[2];
        std::int64_t lastCol[2];
        for (int k = 0; k < 2; ++k) {
            const std::int64_t s = s0 + k;
            firstCol[k] = std::max<std::int64_t>(
                0, view_.GridColumnAt(TruncToInteger(static_cast<double>(s * segW) / Z), true, false) - 1);
            lastCol[k] = view_.GridColumnAt(TruncToInteger(static_cast<double>((s + 1) * segW) / Z), true, false);
            if (lastCol[k] == -1) lastCol[k] = store.ColumnCount();
        }
        double top = rowTops.back();
        for (std::size_t i = DraggingRows.size(); i-- > 0;) {
            const std::int64_t r = DraggingRows[i];
            const std::int64_t base = RowHeightOf(r, true);
            // A hidden row has nothing to show.
            if (base > 0 && pictureHeight > top) {
                for (int k = 0; k < 2; ++k) {
                    const std::int64_t s = s0 + k;
                    const fw::PictureRef seg = Render_AndCache_RowSeg(
                        r, s, static_cast<double>(segW),
                        static_cast<double>(TruncToInteger(std::ceil(static_cast<double>(base) * z))), firstCol[k],
                        lastCol[k], true);
                    seg->SetHorizontalResolution(72);
                    seg->SetVerticalResolution(72);
                    g.DrawPicture(seg, (std::min(0.0, cbLeft) + static_cast<double>(s * segW)) * bs, top,
                                  seg->Width(), seg->Height());
                }
            }
            top = i > 0 ? top - static_cast<double>(TruncToInteger(
                                    static_cast<double>(RowHeightOf(DraggingRows[i - 1], true)) * z * bs))
                        : 0.0;
        }
    }
    if (gridLines) drawGridLines(g, scrolling, 0, 0, 0, bs);

    // The locked columns at the left edge, over the scrolling part.
    if (lockedCount >= 1) {
        double top = static_cast<double>(fullHeight);
        for (std::size_t i = DraggingRows.size(); i-- > 0;) {
            const std::int64_t r = DraggingRows[i];
            const std::int64_t base = RowHeightOf(r, true);
            top -= static_cast<double>(TruncToInteger(static_cast<double>(base) * z * bs));
            if (base > 0 && pictureHeight > top) {
                SegmentRequest request;
                request.row = r;
                request.offset = 0;
                request.width = TruncToInteger(lockedWidth * bs);
                request.height = static_cast<double>(TruncToInteger(static_cast<double>(base) * z));
                request.first = 0;
                request.last = store.ColumnCount() - 1;
                request.scale = z * bs;
                request.dragLook = true;
                const fw::PictureRef p = host_.RendererRowSegment(request);
                g.DrawPicture(p, 0, top, p->Width(), p->Height());
            }
        }
        if (gridLines) drawGridLines(g, locked, 0, 0, 0, bs);
    }

    // Three quarters of every pixel's opacity.
    const fw::PictureRef mask = image->CopyMask();
    mask->Transform(GridRenderPlan::DraggedRowsMaskArray());
    image->ApplyMask(mask);
    host_.RendererDropLayoutCaches(true);
    KeepDraggedRows(image);
}

}  // namespace ZarvoDataView::Internal
