// Stroking the grid's lines: the line styles of grid lines and cell borders
// and the single pixel-exact stroke every style is made of.

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/GridRenderer.h"
#include "platform/draw/Graphics.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

namespace {
constexpr fw::Color kEtchLight = fw::Color::FromPacked(0xFFFFFF);
constexpr fw::Color kEtchDark = fw::Color::FromPacked(0x8F8F8F);

constexpr std::array<CellSide, kCellSideCount> kSides{CellSide::Left, CellSide::Top, CellSide::Right,
                                                      CellSide::Bottom};
// The side a neighbour shares an edge on.
constexpr CellSide Opposite(CellSide side) {
    switch (side) {
        case CellSide::Left: return CellSide::Right;
        case CellSide::Top: return CellSide::Bottom;
        case CellSide::Right: return CellSide::Left;
        case CellSide::Bottom: break;
    }
    return CellSide::Top;
}
// How far the index of the neighbour across `side` lies, `W` indices a row.
constexpr std::int64_t NeighbourOffset(CellSide side, std::int64_t W) {
    switch (side) {
        case CellSide::Left: return -1;
        case CellSide::Top: return -W;
        case CellSide::Right: return 1;
        case CellSide::Bottom: break;
    }
    return W;
}
// Where the rectangle's edge on `side` lies across it.
std::int64_t EdgeAt(const fw::Rect& r, CellSide side) {
    switch (side) {
        case CellSide::Left: return r.Left;
        case CellSide::Top: return r.Top;
        case CellSide::Right: return r.Right();
        case CellSide::Bottom: break;
    }
    return r.Bottom();
}

// The painted cells that have one of their edges (say every left edge) at
// each position, ordered by where each starts along that edge, with the
// longest extent along it among them.
class EdgeIndex {
public:
    using Cell = GridCellRect;

    void Add(std::int64_t at, std::int64_t start, std::int64_t length, const Cell* cell) {
        Line& line = lines_[at];
        line.cells.push_back({start, start + length, cell});
        line.longest = std::max(line.longest, length);
    }
    // Done once all cells are in.
    void Order() {
        for (auto& [at, line] : lines_)
            std::sort(line.cells.begin(), line.cells.end(),
                      [](const Entry& a, const Entry& b) { return a.start < b.start; });
    }
    // Calls visit(cell) for every cell whose edge lies at `at` and which
    // starts before `to` and ends after `from` along it; answers how many
    // cells it looked at. No cell that starts at or before from - longest
    // can end after `from`, so those are never looked at.
    template <typename Visit>
    std::int64_t VisitAlong(std::int64_t at, std::int64_t from, std::int64_t to, Visit&& visit) const {
        const auto found = lines_.find(at);
        if (found == lines_.end()) return 0;
        const Line& line = found->second;
        auto it = std::upper_bound(line.cells.begin(), line.cells.end(), from - line.longest,
                                   [](std::int64_t value, const Entry& e) { return value < e.start; });
        std::int64_t looked = 0;
        for (; it != line.cells.end() && it->start < to; ++it) {
            ++looked;
            if (from < it->end) visit(it->cell);
        }
        return looked;
    }

private:
    struct Entry {
        std::int64_t start = 0;
        std::int64_t end = 0;
        const Cell* cell = nullptr;
    };
    struct Line {
        std::vector<Entry> cells;
        std::int64_t longest = 0;
    };
    std::unordered_map<std::int64_t, Line> lines_;
};
}  // namespace

void GridRenderer::DrawGridLine(fw::Graphics& g, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                                LineStyle style, fw::Color color, std::int64_t width) const {
    const RendererViewport viewport = Frame().view;
    StrokeGridLine(g, x1, y1, x2, y2, style, color, width, viewport.left, viewport.top);
}

void GridRenderer::StrokeGridLine(fw::Graphics& g, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                  std::int64_t y2, LineStyle style, fw::Color color, std::int64_t width,
                                  double originX, double originY) {
    if (!Strokes(style)) return;
    const double stroke = static_cast<double>(style == LineStyle::Thick ? width * 2 : width);
    const bool horizontal = x1 != x2;
    // The end points moved `offset` across the line.
    auto across = [&](std::int64_t offset, fw::Color c) {
        if (horizontal) {
            StrokeLine(g, x1, y1 + offset, x2, y2 + offset, c, stroke, false, originX, originY);
        } else {
            StrokeLine(g, x1 + offset, y1, x2 + offset, y2, c, stroke, false, originX, originY);
        }
    };
    switch (style) {
        case LineStyle::Double:
            across(-width, color);
            across(width, color);
            break;
        case LineStyle::Dotted:
            StrokeLine(g, x1, y1, x2, y2, color, stroke, true, originX, originY);
            break;
        case LineStyle::Etched:
            across(-width, kEtchLight);
            across(0, kEtchDark);
            break;
        default:
            StrokeLine(g, x1, y1, x2, y2, color, stroke, false, originX, originY);
            break;
    }
}

void GridRenderer::DrawLineNative(fw::Graphics& g, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                  std::int64_t y2, fw::Color color, double width, bool dotted) const {
    const RendererViewport viewport = Frame().view;
    StrokeLine(g, x1, y1, x2, y2, color, width, dotted, viewport.left, viewport.top);
}

void GridRenderer::StrokeLine(fw::Graphics& g, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                              fw::Color color, double width, bool dotted, double originX, double originY) {
    const fw::Color saved = g.ForeColor();
    g.SetForeColor(color);
    double dash = 0;
    double phase = 0;
    if (dotted) {
        dash = 2 * width;
        // The pattern is anchored to the content, not to the segment.
        const double along = x1 != x2 ? static_cast<double>(x1) - originX : static_cast<double>(y1) - originY;
        phase = static_cast<double>(ZarvoGeometry::TruncToInteger(along));
    }
    g.StrokeLine(static_cast<double>(x1) + 0.5, static_cast<double>(y1) + 0.5, static_cast<double>(x2) + 0.5,
                 static_cast<double>(y2) + 0.5, width, dash, dash, phase);
    g.SetForeColor(saved);
}


// ---- grid lines and cell borders ----
//
// The pass visits the painted cells by ascending index, row by row and
// within a row by column, so every cell above or to the left of a cell comes
// first. Each drawn (or owner-drawn) edge is recorded for both cells that
// share it; a side already recorded is neither queried nor drawn again. So
// on an edge between two painted cells the upper (left) cell decides: the
// owner's lines, else its own border, else its grid line. A border style of
// 1 draws nothing yet occupies its edge.

bool GridRenderer::GridlinePaintRequired() const {
    const GridLines lines = Frame().lines;
    if (lines.ownerPaintEnabled) return true;
    if (Strokes(lines.horizontal) || Strokes(lines.vertical)) return true;
    // Without a store there are no borders to draw.
    return Frame().hasStore && Store().HasCellBorders();
}

void GridRenderer::drawGridLines(fw::Graphics& g, const GridCellRects& cellRects, std::int64_t shiftX,
                                 std::int64_t eventShiftX, std::int64_t shiftY, double lineWidth) {
    const FrameScope scope(*this);
    g.SetAntiAlias(false);
    const std::int64_t W = (Frame().hasStore ? Store().ColumnCount() : 0) + 1;
    DrawnGridLinesT = {};
    DrawnGridLinesL = {};
    DrawnGridLinesB = {};
    DrawnGridLinesR = {};
    if (cellRects.empty()) return;
    paintCounts_.gridCells += static_cast<std::int64_t>(cellRects.size());

    std::vector<const GridCellRect*> cells;
    cells.reserve(cellRects.size());
    for (const auto& cell : cellRects) cells.push_back(&cell);
    std::stable_sort(cells.begin(), cells.end(),
                     [](const GridCellRect* a, const GridCellRect* b) { return a->index < b->index; });

    // The painted cells by the position of each edge, one index per side. A
    // cell wider or taller than one grid cell shares an edge with cells that
    // are not its index neighbours (the cell right of a column span, the cell
    // under a row span): those are found by their rectangles and recorded
    // too, so that no edge is drawn twice. Each edge position keeps its cells
    // ordered along the edge, so a lookup visits only the cells that can run
    // along the asking cell: the whole pass costs what the painted cells cost.
    std::array<EdgeIndex, kCellSideCount> edges;
    for (const GridCellRect* cell : cells) {
        for (const CellSide side : kSides) {
            const fw::Rect& r = cell->rect;
            edges[SideIndex(side)].Add(EdgeAt(r, side), Horizontal(side) ? r.Left : r.Top,
                                       Horizontal(side) ? r.Width : r.Height, cell);
        }
    }
    for (EdgeIndex& index : edges) index.Order();
    // The sides already drawn (or owner-drawn), by side.
    const std::array<std::set<std::int64_t>*, kCellSideCount> drawn{&DrawnGridLinesL, &DrawnGridLinesT,
                                                                    &DrawnGridLinesR, &DrawnGridLinesB};
    auto drawnSide = [&drawn](CellSide side) -> std::set<std::int64_t>& { return *drawn[SideIndex(side)]; };

    const DataSource& store = Store();
    const GridLines lines = Frame().lines;
    const RendererViewport viewport = Frame().view;
    const std::int64_t width = ZarvoGeometry::TruncToInteger(lineWidth);

    for (const GridCellRect* cell : cells) {
        const std::int64_t k = cell->index;
        const std::int64_t r = W > 0 ? k / W : 0;
        const std::int64_t c = k - r * W;
        const std::int64_t L = cell->rect.Left - shiftX;
        const std::int64_t T = cell->rect.Top - shiftY;
        const std::int64_t R = L + cell->rect.Width;
        const std::int64_t B = T + cell->rect.Height;
        const fw::Rect& rect = cell->rect;
        // Strokes the cell's edge on `side`, moved `shift` down (a top edge).
        auto stroke = [&](CellSide side, LineStyle style, fw::Color colour, std::int64_t shift = 0) {
            const std::int64_t x1 = side == CellSide::Right ? R : L;
            const std::int64_t x2 = side == CellSide::Left ? L : R;
            const std::int64_t y1 = (side == CellSide::Bottom ? B : T) + shift;
            const std::int64_t y2 = (side == CellSide::Top ? T : B) + shift;
            StrokeGridLine(g, x1, y1, x2, y2, style, colour, width, viewport.left, viewport.top);
        };
        // Records the neighbours' sides that this cell's edge on `side` is
        // shared with: the index neighbour's and every painted cell running
        // along it.
        auto share = [&](CellSide side) {
            const CellSide other = Opposite(side);
            std::set<std::int64_t>& theirs = drawnSide(other);
            theirs.insert(k + NeighbourOffset(side, W));
            const std::int64_t from = Horizontal(side) ? rect.Left : rect.Top;
            const std::int64_t to = Horizontal(side) ? rect.Right() : rect.Bottom();
            paintCounts_.edgeCells += edges[SideIndex(other)].VisitAlong(
                EdgeAt(rect, side), from, to, [&theirs](const GridCellRect* each) { theirs.insert(each->index); });
        };
        auto sideColour = [&lines](CellSide side) {
            return Horizontal(side) ? lines.horizontalColour : lines.verticalColour;
        };

        if (events_.GridlinePaint) {
            fw::Rect eventRect = rect;
            eventRect.Left -= eventShiftX;
            if (events_.GridlinePaint(g, r, OwnerOf(DisplayColumn(c)).value, eventRect)) {
                // The owner drew this cell's lines: its neighbours draw none
                // on the edges they share with it.
                for (const CellSide side : kSides) share(side);
                continue;
            }
        }

        // The cell's own borders, top, left, bottom, right: each claims its edge.
        for (const CellSide side : {CellSide::Top, CellSide::Left, CellSide::Bottom, CellSide::Right}) {
            if (drawnSide(side).contains(k)) continue;
            const LineStyle style = LineStyleOf(store.CellBorder(side, r, c));
            if (style == LineStyle::None) continue;
            stroke(side, style, store.CellBorderColor(side, r, c, sideColour(side)));
            share(side);
            drawnSide(side).insert(k);
        }
        // The grid lines on the edges still free; the first painted row's
        // top line lies one pixel above it.
        for (const CellSide side : {CellSide::Top, CellSide::Bottom, CellSide::Left, CellSide::Right}) {
            const LineStyle style = Horizontal(side) ? lines.horizontal : lines.vertical;
            if (style == LineStyle::None || drawnSide(side).contains(k)) continue;
            stroke(side, style, sideColour(side), side == CellSide::Top ? -1 : 0);
            share(side);
        }
    }
}

}  // namespace ZarvoDataView::Internal
