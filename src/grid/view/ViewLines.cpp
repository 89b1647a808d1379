// Stroking the grid's lines: the line styles of grid lines and cell borders
// and the single pixel-exact stroke every style is made of.

#include "grid/view/DataViewInternals.h"
#include "platform/draw/Graphics.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

namespace {
constexpr fw::Color kEtchLight = fw::Color::FromPacked(0xFFFFFF);
constexpr fw::Color kEtchDark = fw::Color::FromPacked(0x8F8F8F);
}  // namespace

void DataViewInternals::DrawGridLine(fw::Graphics& g, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                     std::int64_t y2, int style, fw::Color color, std::int64_t width) const {
    if (style < 2) return;
    const double stroke = static_cast<double>(style == 4 ? width * 2 : width);
    const bool horizontal = x1 != x2;
    // The end points moved `offset` across the line.
    auto across = [&](std::int64_t offset, fw::Color c) {
        if (horizontal) {
            DrawLineNative(g, x1, y1 + offset, x2, y2 + offset, c, stroke, false);
        } else {
            DrawLineNative(g, x1 + offset, y1, x2 + offset, y2, c, stroke, false);
        }
    };
    switch (style) {
        case 5:
            across(-width, color);
            across(width, color);
            break;
        case 2:
            DrawLineNative(g, x1, y1, x2, y2, color, stroke, true);
            break;
        case 6:
            across(-width, kEtchLight);
            across(0, kEtchDark);
            break;
        default:
            DrawLineNative(g, x1, y1, x2, y2, color, stroke, false);
            break;
    }
}

void DataViewInternals::DrawLineNative(fw::Graphics& g, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                       std::int64_t y2, fw::Color color, double width, bool dotted) const {
    const fw::Color saved = g.ForeColor();
    g.SetForeColor(color);
    double dash = 0;
    double phase = 0;
    if (dotted) {
        dash = 2 * width;
        // The pattern is anchored to the content, not to the segment.
        const double along = x1 != x2 ? static_cast<double>(x1) - mbounds->left()
                                      : static_cast<double>(y1) - mbounds->top();
        phase = static_cast<double>(ZarvoGeometry::TruncToInteger(along));
    }
    g.StrokeLine(static_cast<double>(x1) + 0.5, static_cast<double>(y1) + 0.5, static_cast<double>(x2) + 0.5,
                 static_cast<double>(y2) + 0.5, width, dash, dash, phase);
    g.SetForeColor(saved);
}


// ---- grid lines and cell borders ----

bool DataViewInternals::GridlinePaintRequired() const { return false; }

void DataViewInternals::drawGridLines(fw::Graphics& g, const GridCellRects& cellRects, std::int64_t shiftX,
                                      std::int64_t eventShiftX, std::int64_t shiftY, double lineWidth) {
    (void)g;
    (void)cellRects;
    (void)shiftX;
    (void)eventShiftX;
    (void)shiftY;
    (void)lineWidth;
}
}  // namespace ZarvoDataView::Internal
