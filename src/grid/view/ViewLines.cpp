// Stroking the grid's lines: the line styles of grid lines and cell borders
// and the single pixel-exact stroke every style is made of.

#include <algorithm>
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
                                int style, fw::Color color, std::int64_t width) const {
    const RendererViewport viewport = view_.RendererView();
    StrokeGridLine(g, x1, y1, x2, y2, style, color, width, viewport.left, viewport.top);
}

void GridRenderer::StrokeGridLine(fw::Graphics& g, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                  std::int64_t y2, int style, fw::Color color, std::int64_t width, double originX,
                                  double originY) {
    if (style < 2) return;
    const double stroke = static_cast<double>(style == 4 ? width * 2 : width);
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
        case 5:
            across(-width, color);
            across(width, color);
            break;
        case 2:
            StrokeLine(g, x1, y1, x2, y2, color, stroke, true, originX, originY);
            break;
        case 6:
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
    const RendererViewport viewport = view_.RendererView();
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
    const GridLines lines = view_.RendererGridLines();
    if (lines.ownerPaintEnabled) return true;
    if (lines.horizontal > 1 || lines.vertical > 1) return true;
    // Without a store there are no borders to draw.
    return view_.RendererHasStore() && view_.RendererStore().HasCellBorders();
}

void GridRenderer::drawGridLines(fw::Graphics& g, const GridCellRects& cellRects, std::int64_t shiftX,
                                 std::int64_t eventShiftX, std::int64_t shiftY, double lineWidth) {
    g.SetAntiAlias(false);
    const std::int64_t W = (view_.RendererHasStore() ? view_.RendererStore().ColumnCount() : 0) + 1;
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

    // The painted cells by the position of each edge. A cell wider or taller
    // than one grid cell shares an edge with cells that are not its index
    // neighbours (the cell right of a column span, the cell under a row
    // span): those are found by their rectangles and recorded too, so that
    // no edge is drawn twice. Each edge position keeps its cells ordered
    // along the edge, so a lookup visits only the cells that can run along
    // the asking cell: the whole pass costs what the painted cells cost.
    EdgeIndex byTop, byBottom, byLeft, byRight;
    for (const GridCellRect* cell : cells) {
        const fw::Rect& r = cell->rect;
        byTop.Add(r.Top, r.Left, r.Width, cell);
        byBottom.Add(r.Bottom(), r.Left, r.Width, cell);
        byLeft.Add(r.Left, r.Top, r.Height, cell);
        byRight.Add(r.Right(), r.Top, r.Height, cell);
    }
    for (EdgeIndex* index : {&byTop, &byBottom, &byLeft, &byRight}) index->Order();
    // Records `side` of every painted cell whose edge in `index` lies at `at`
    // and which runs along `rect` (overlapping it across that edge).
    auto recordAlong = [this](const EdgeIndex& index, std::int64_t at, const fw::Rect& rect, bool horizontalEdge,
                              std::set<std::int64_t>& side) {
        const std::int64_t from = horizontalEdge ? rect.Left : rect.Top;
        const std::int64_t to = horizontalEdge ? rect.Right() : rect.Bottom();
        paintCounts_.edgeCells +=
            index.VisitAlong(at, from, to, [&side](const GridCellRect* other) { side.insert(other->index); });
    };

    const DataSource& store = view_.RendererStore();
    const GridLines lines = view_.RendererGridLines();
    const RendererViewport viewport = view_.RendererView();
    const std::int64_t width = ZarvoGeometry::TruncToInteger(lineWidth);
    auto line = [&](std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, std::int64_t style,
                    fw::Color colour) {
        StrokeGridLine(g, x1, y1, x2, y2, static_cast<int>(style), colour, width, viewport.left, viewport.top);
    };

    for (const GridCellRect* cell : cells) {
        const std::int64_t k = cell->index;
        const std::int64_t r = W > 0 ? k / W : 0;
        const std::int64_t c = k - r * W;
        const std::int64_t L = cell->rect.Left - shiftX;
        const std::int64_t T = cell->rect.Top - shiftY;
        const std::int64_t R = L + cell->rect.Width;
        const std::int64_t B = T + cell->rect.Height;
        const fw::Rect& rect = cell->rect;
        // The neighbours' sides that this cell's edges are shared with.
        auto aboveBottoms = [&] {
            DrawnGridLinesB.insert(k - W);
            recordAlong(byBottom, rect.Top, rect, true, DrawnGridLinesB);
        };
        auto belowTops = [&] {
            DrawnGridLinesT.insert(k + W);
            recordAlong(byTop, rect.Bottom(), rect, true, DrawnGridLinesT);
        };
        auto leftRights = [&] {
            DrawnGridLinesR.insert(k - 1);
            recordAlong(byRight, rect.Left, rect, false, DrawnGridLinesR);
        };
        auto rightLefts = [&] {
            DrawnGridLinesL.insert(k + 1);
            recordAlong(byLeft, rect.Right(), rect, false, DrawnGridLinesL);
        };
        auto claimTop = [&] {
            aboveBottoms();
            DrawnGridLinesT.insert(k);
        };
        auto claimLeft = [&] {
            leftRights();
            DrawnGridLinesL.insert(k);
        };
        auto claimBottom = [&] {
            belowTops();
            DrawnGridLinesB.insert(k);
        };
        auto claimRight = [&] {
            rightLefts();
            DrawnGridLinesR.insert(k);
        };

        if (events_.GridlinePaint) {
            fw::Rect eventRect = rect;
            eventRect.Left -= eventShiftX;
            if (events_.GridlinePaint(g, r, view_.RendererOwnerColumn(DisplayColumn(c)).value, eventRect)) {
                // The owner drew this cell's lines: its neighbours draw none
                // on the edges they share with it.
                aboveBottoms();
                belowTops();
                rightLefts();
                leftRights();
                continue;
            }
        }

        if (!DrawnGridLinesT.contains(k)) {
            if (const std::int64_t s = store.CellBorderTop(r, c); s > 0) {
                line(L, T, R, T, s, store.CellBorderColorTop(r, c, lines.horizontalColour));
                claimTop();
            }
        }
        if (!DrawnGridLinesL.contains(k)) {
            if (const std::int64_t s = store.CellBorderLeft(r, c); s > 0) {
                line(L, T, L, B, s, store.CellBorderColorLeft(r, c, lines.verticalColour));
                claimLeft();
            }
        }
        if (!DrawnGridLinesB.contains(k)) {
            if (const std::int64_t s = store.CellBorderBottom(r, c); s > 0) {
                line(L, B, R, B, s, store.CellBorderColorBottom(r, c, lines.horizontalColour));
                claimBottom();
            }
        }
        if (!DrawnGridLinesR.contains(k)) {
            if (const std::int64_t s = store.CellBorderRight(r, c); s > 0) {
                line(R, T, R, B, s, store.CellBorderColorRight(r, c, lines.verticalColour));
                claimRight();
            }
        }
        if (lines.horizontal > 0) {
            // The first painted row's top line lies one pixel above it.
            if (!DrawnGridLinesT.contains(k)) {
                line(L, T - 1, R, T - 1, lines.horizontal, lines.horizontalColour);
                aboveBottoms();
            }
            if (!DrawnGridLinesB.contains(k)) {
                line(L, B, R, B, lines.horizontal, lines.horizontalColour);
                belowTops();
            }
        }
        if (lines.vertical > 0) {
            if (!DrawnGridLinesL.contains(k)) {
                line(L, T, L, B, lines.vertical, lines.verticalColour);
                leftRights();
            }
            if (!DrawnGridLinesR.contains(k)) {
                line(R, T, R, B, lines.vertical, lines.verticalColour);
                rightLefts();
            }
        }
    }
}

}  // namespace ZarvoDataView::Internal
