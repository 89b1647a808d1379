// The heading strip's geometry, the shaded heading colours, the sort
// triangle, and the heading types and captions.

#include <algorithm>
#include <cmath>
#include <limits>

#include "grid/view/DataViewInternals.h"
#include "platform/draw/Graphics.h"

namespace ZarvoDataView::Internal {

namespace {

std::int64_t Trunc(double v) {
    if (!std::isfinite(v)) return 0;
    constexpr double lim = 9.0e18;
    return static_cast<std::int64_t>(std::clamp(v, -lim, lim));
}

}  // namespace

// ---- the strip ----

DataViewInternals::HeadingStripPlan DataViewInternals::PlanHeadingStrip(double left, double contentTop,
                                                                        double viewWidth, bool headerViewMode,
                                                                        bool staticHeader,
                                                                        std::int64_t headerOffset) {
    HeadingStripPlan plan;
    if (headerViewMode) {
        plan.top = 0;
    } else {
        plan.top = headerOffset;
        if (!staticHeader) plan.top = std::max(headerOffset, Trunc(contentTop));
    }
    // A view without width has no segments (the division would be endless).
    if (!(viewWidth > 0)) return plan;
    for (int k = 0; k < 2; ++k) {
        if (k == 1 && left >= 0) break;
        std::int64_t index = std::max<std::int64_t>(0, Trunc(std::floor(-left) / viewWidth + k));
        plan.segments.push_back(index);
    }
    return plan;
}

std::vector<DataViewInternals::HeadingCellSpan> DataViewInternals::PlanHeadingSegment(
    const std::vector<double>& colx, const std::vector<double>& scaledWidths,
    const std::vector<std::int64_t>& actualWidths, std::int64_t columnCount, double x, double width, double scale,
    std::int64_t pictureWidth) {
    std::vector<HeadingCellSpan> cells;
    double cellLeft = 0;
    double cellWidth = 0;
    const double right = x + width * scale;
    for (std::int64_t i = 0; i < columnCount; ++i) {
        auto u = static_cast<std::size_t>(i);
        if (u >= scaledWidths.size() || u >= colx.size()) break;
        if (colx[u] + scaledWidths[u] < x) continue;
        if (colx[u] >= right) break;
        cellLeft = std::floor(colx[u]) - x;
        cellWidth = scaledWidths[u] + 1;
        std::int64_t actual = u < actualWidths.size() ? actualWidths[u] : 0;
        if (actual > 0) cells.push_back({i, Trunc(cellLeft), Trunc(cellWidth)});
    }
    const double fillerLeft = cellLeft + cellWidth;
    if (static_cast<double>(pictureWidth) > fillerLeft)
        cells.push_back({-1, Trunc(fillerLeft), Trunc(static_cast<double>(pictureWidth) - fillerLeft)});
    return cells;
}

std::int64_t DataViewInternals::LockedHeadingWidth(const std::vector<std::int64_t>& actualWidths,
                                                   std::int64_t lockedCount, double zoom) {
    std::int64_t width = 0;
    for (std::int64_t i = 0; i < lockedCount; ++i) {
        auto u = static_cast<std::size_t>(i);
        if (u >= actualWidths.size()) break;
        width = Trunc(static_cast<double>(width) + static_cast<double>(actualWidths[u]) * zoom);
    }
    return width;
}

// ---- colours and the sort triangle ----

fw::Color DataViewInternals::mhsv(double hue, double saturation, double value, double alpha) {
    auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    double h = std::isfinite(hue) ? hue - std::floor(hue) : 0.0;
    fw::Color opaque = fw::Color::HSV(h, unit(saturation), unit(value), 0);
    int a = static_cast<int>(std::isfinite(alpha) ? std::clamp(alpha, 0.0, 255.0) : 0.0);
    return fw::Color::RGB(opaque.Red(), opaque.Green(), opaque.Blue(), a);
}

DataViewInternals::SortTriangleShape DataViewInternals::SortTriangleFor(bool pointsUp, double cellLeft,
                                                                        double cellWidth, double cellHeight,
                                                                        double pixelScale) {
    SortTriangleShape shape;
    const double s = static_cast<double>(Trunc(5 * pixelScale));
    shape.size = s;
    const double ox = cellLeft + cellWidth - 2 * s;
    const double oy = cellHeight / 2 - s / 2;
    // Single-precision corners, as the figure is built.
    auto f = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    if (pointsUp) {
        shape.corners[0] = {ox + 0, oy + f(s)};
        shape.corners[1] = {ox + f(1.2 * s), oy + f(s)};
        shape.corners[2] = {ox + f(0.6 * s), oy + 0};
    } else {
        shape.corners[0] = {ox + 0, oy + 0};
        shape.corners[1] = {ox + f(1.2 * s), oy + 0};
        shape.corners[2] = {ox + f(0.6 * s), oy + f(s)};
    }
    return shape;
}

// ---- heading cells ----

fw::Color DataViewInternals::HeadingTextColorFor(const HeadingTextColours& colours, bool systemHeaders,
                                                 bool enabled, bool printing, bool drawBackground) {
    fw::Color colour = colours.view;
    if (systemHeaders)
        colour = colours.system;
    else if (colours.column.Alpha() != 255)
        colour = colours.column;
    if (!enabled) colour = colours.disabled;
    if (printing && !drawBackground) colour = fw::Color::RGB(0, 0, 0);
    return colour;
}

DataViewInternals::HeadingCellMetrics DataViewInternals::HeadingCellMetricsFor(
    double columnTextSize, std::int64_t viewTextSize, double systemFontSize, double scale, std::int64_t padding,
    std::int64_t width, bool checkAllBox, bool sortIndicator) {
    HeadingCellMetrics m;
    m.textSize = columnTextSize * scale;
    if (m.textSize < 1)
        m.textSize = viewTextSize >= 1 ? static_cast<double>(viewTextSize) * scale : systemFontSize * scale;
    const double p = static_cast<double>(padding);
    m.checkBoxSize = Trunc(18 * scale);
    m.checkBoxGap = Trunc(2 * scale + p * scale);
    m.leftInset = Trunc(p * scale);
    m.textWidth = Trunc(static_cast<double>(width) - 2 * p * scale);
    if (checkAllBox) {
        m.textWidth -= m.checkBoxSize + m.checkBoxGap;
        m.leftInset = Trunc(static_cast<double>(m.leftInset + m.checkBoxGap + m.checkBoxSize) + 2 * scale);
    }
    if (sortIndicator) m.textWidth -= 10;
    return m;
}

void DataViewInternals::PaintOwnHeadingBackground(fw::Graphics& g, const OwnHeadingLook& look, double x,
                                                  double width, double height) {
    fw::Color bg = look.background;
    if (look.flat) {
        if (look.pressed) bg = fw::Color::HSV(bg.Hue(), bg.Saturation(), std::max(0.0, bg.Value() - 0.2), 0);
        g.SetForeColor(bg);
        g.FillRect(x, 0, width, height);
        g.SetForeColor(look.separator);
        g.DrawLine(x + width - 2, 3, x + width - 2, height - 4);
        return;
    }
    const double a = static_cast<double>(look.alpha);
    if (look.pressed) {
        g.SetForeColor(fw::Color::RGB(0, 0, 0, static_cast<int>(std::clamp(a, 0.0, 255.0))));
        g.FillRect(x, 0, width, height);
    }
    if (look.sortColumn) {
        const fw::Color from = look.colorized ? look.selectedBackground : bg;
        const double hh = from.Hue(), ss = from.Saturation(), vv = from.Value();
        g.SetForeColor(mhsv(hh, ss, 0.7 * vv, a));
        g.FillRect(x, 0, width, height);
        for (std::int64_t n = Trunc(height); n >= 0; --n) {
            const double shade = height > 0 ? 0.2 * (height - static_cast<double>(n)) / height : 0;
            g.SetForeColor(mhsv(hh, 1.1 * ss, vv + 0.1 - shade, a));
            g.DrawLine(x, static_cast<double>(n), x + width, static_cast<double>(n));
        }
        g.SetForeColor(mhsv(hh, ss, vv - 0.5, 200));
        g.DrawRect(x, 0, look.lastColumn ? width : width + 1, height);
        return;
    }
    const double hh = bg.Hue(), ss = bg.Saturation(), vv = bg.Value();
    g.SetForeColor(mhsv(hh, 1.2 * ss, vv, a));
    g.FillRect(x, 0, width, height);
    g.SetForeColor(mhsv(hh, ss, 0.5 * vv, 180));
    g.DrawLine(x, 0, x, height);
    g.DrawLine(x, height - 1, x + width, height - 1);
    const std::int64_t h = Trunc(height);
    const std::int64_t t0 = Trunc(0.3 * height);
    for (std::int64_t i = t0; i <= h; ++i) {
        const double alpha = h > t0 ? static_cast<double>(Trunc(static_cast<double>(h - i) / static_cast<double>(h - t0) * 150 + 165)) : 165;
        g.SetForeColor(mhsv(hh, ss, vv - 0.3, alpha));
        g.DrawLine(x, static_cast<double>(i), x + width, static_cast<double>(i));
    }
    // Below two units of height the highlight is one faint row.
    const std::int64_t t1 = Trunc(0.5 * height);
    for (std::int64_t n = t1; n >= 0; --n) {
        const double alpha =
            t1 > 0 ? static_cast<double>(Trunc(static_cast<double>(n) / static_cast<double>(t1) * 250 + 100)) : 100;
        g.SetForeColor(mhsv(hh, ss, vv + 0.3, alpha));
        g.DrawLine(x, static_cast<double>(n), x + width, static_cast<double>(n));
    }
}

// ---- heading types and captions ----

void DataViewInternals::setiHeaderType(OwnerColumn column, std::int64_t type) {
    DataSource& store = Store();
    auto apply = [type](ListColumn& record) {
        if (type == 1)
            record.SortDirection = 0;
        else if (record.SortDirection == 0)
            record.SortDirection = 1;
    };
    if (column.value == -1) {
        for (auto& record : store.Columns())
            if (record) apply(*record);
    } else {
        DisplayColumn d = mapColumn(column);
        auto& columns = store.Columns();
        if (d.value < 0 || d.value >= static_cast<std::int64_t>(columns.size()))
            throw fw::OutOfBoundsException("Column index out of bounds");
        if (columns[static_cast<std::size_t>(d.value)]) apply(*columns[static_cast<std::size_t>(d.value)]);
    }
    RenewHeadingCache();
    Invalidate();
}

std::string DataViewInternals::iHeading(OwnerColumn column) const {
    if (!iDataSource) return {};
    DisplayColumn d = mapColumn(column);
    if (d.value < 0 || d.value >= iDataSource->ColumnCount()) return {};
    return iDataSource->ColumnHeading(d.value);
}

void DataViewInternals::setiHeading(OwnerColumn column, const std::string& text) {
    DataSource& store = Store();
    if (column.value == -1) {
        std::size_t start = 0;
        std::int64_t i = 0;
        while (true) {
            std::size_t tab = text.find('\t', start);
            std::string piece = text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
            store.setColumnHeading(i, piece);
            if (tab == std::string::npos) break;
            start = tab + 1;
            ++i;
        }
    } else {
        store.setColumnHeading(mapColumn(column).value, text);
    }
    HeadingWasSet = true;
    RenewHeadingCache();
    Invalidate();
}


// ---- headings: drawing entries used by the content and overlay layers ----

void DataViewInternals::Draw_StaticHeader(fw::Graphics& g, bool headerViewMode) {
    (void)g;
    (void)headerViewMode;
}

void DataViewInternals::Render_HeaderCell(fw::Graphics& g, const std::string& text, std::int64_t column,
                                          std::int64_t x, std::int64_t width, std::int64_t height, double scale,
                                          bool printing, bool opaqueBackground, std::int64_t row, bool flag) {
    (void)column;
    (void)scale;
    (void)opaqueBackground;
    (void)row;
    (void)flag;
    DrawString(g, text, x, 0, width, height, 0, 2, iTextFont(), false, false, 0, iTextColor(), printing, 0, false,
               0);
}

void DataViewInternals::Draw_DraggingColumns(fw::Graphics& g, double x, double y) {
    (void)g;
    (void)x;
    (void)y;
}

void DataViewInternals::Draw_ResizingCOlumns(fw::Graphics& g, double x, double y) {
    (void)g;
    (void)x;
    (void)y;
}
}  // namespace ZarvoDataView::Internal
