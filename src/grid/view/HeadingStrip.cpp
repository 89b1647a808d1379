// The heading strip: its geometry, its cached segment pictures and the
// locked columns' headings; heading cells with their backgrounds, captions,
// sort indicators and check-all boxes; column pictures for column drags and
// resizes; the translucent heading's frame.

#include "grid/view/HeadingStrip.h"

#include <algorithm>
#include <cmath>
#include <span>

#include <QPalette>
#include <QWidget>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/RequiredStore.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/NativeControls.h"
#include "platform/draw/Picture.h"
#include "platform/draw/SystemColors.h"

namespace ZarvoDataView::Internal {

std::int64_t HeadingPlan::Trunc(double v) {
    if (!std::isfinite(v)) return 0;
    constexpr double lim = 9.0e18;
    return static_cast<std::int64_t>(std::clamp(v, -lim, lim));
}

int HeadingPlan::PixelSide(double v) {
    return static_cast<int>(std::clamp<std::int64_t>(HeadingPlan::Trunc(v), 1, 32000));
}

namespace {

void SetPixelResolution(const fw::PictureRef& picture, double scale) {
    const int dpi = std::max(1, static_cast<int>(HeadingPlan::Trunc(72 * scale)));
    picture->SetHorizontalResolution(dpi);
    picture->SetVerticalResolution(dpi);
}

}  // namespace

// ---- the strip ----

HeadingStripPlan HeadingPlan::PlanHeadingStrip(double left, double contentTop,
                                                                        double viewWidth, bool headerViewMode,
                                                                        bool staticHeader,
                                                                        std::int64_t headerOffset) {
    HeadingStripPlan plan;
    if (headerViewMode) {
        plan.top = 0;
    } else {
        plan.top = headerOffset;
        if (!staticHeader) plan.top = std::max(headerOffset, HeadingPlan::Trunc(contentTop));
    }
    // A view without width has no segments (the division would be endless).
    if (!(viewWidth > 0)) return plan;
    for (int k = 0; k < 2; ++k) {
        if (k == 1 && left >= 0) break;
        std::int64_t index = std::max<std::int64_t>(0, HeadingPlan::Trunc(std::floor(-left) / viewWidth + k));
        plan.segments.push_back(index);
    }
    return plan;
}

std::vector<HeadingCellSpan> HeadingPlan::PlanHeadingSegment(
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
        if (actual > 0) cells.push_back({i, HeadingPlan::Trunc(cellLeft), HeadingPlan::Trunc(cellWidth)});
    }
    const double fillerLeft = cellLeft + cellWidth;
    if (static_cast<double>(pictureWidth) > fillerLeft)
        cells.push_back({-1, HeadingPlan::Trunc(fillerLeft), HeadingPlan::Trunc(static_cast<double>(pictureWidth) - fillerLeft)});
    return cells;
}

std::int64_t HeadingPlan::LockedHeadingWidth(const std::vector<std::int64_t>& actualWidths,
                                                   std::int64_t lockedCount, double zoom) {
    std::int64_t width = 0;
    for (std::int64_t i = 0; i < lockedCount; ++i) {
        auto u = static_cast<std::size_t>(i);
        if (u >= actualWidths.size()) break;
        width = HeadingPlan::Trunc(static_cast<double>(width) + static_cast<double>(actualWidths[u]) * zoom);
    }
    return width;
}

// ---- colours and the sort triangle ----

fw::Color HeadingPlan::mhsv(double hue, double saturation, double value, double alpha) {
    auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    double h = std::isfinite(hue) ? hue - std::floor(hue) : 0.0;
    fw::Color opaque = fw::Color::HSV(h, unit(saturation), unit(value), 0);
    int a = static_cast<int>(std::isfinite(alpha) ? std::clamp(alpha, 0.0, 255.0) : 0.0);
    return fw::Color::RGB(opaque.Red(), opaque.Green(), opaque.Blue(), a);
}

SortTriangleShape HeadingPlan::SortTriangleFor(bool pointsUp, double cellLeft,
                                                                        double cellWidth, double cellHeight,
                                                                        double pixelScale) {
    SortTriangleShape shape;
    const double s = static_cast<double>(HeadingPlan::Trunc(5 * pixelScale));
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

fw::Color HeadingPlan::HeadingTextColorFor(const HeadingTextColours& colours, bool systemHeaders,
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

HeadingCellMetrics HeadingPlan::HeadingCellMetricsFor(
    double columnTextSize, std::int64_t viewTextSize, double systemFontSize, double scale, std::int64_t padding,
    std::int64_t width, bool checkAllBox, bool sortIndicator) {
    HeadingCellMetrics m;
    m.textSize = columnTextSize * scale;
    if (m.textSize < 1)
        m.textSize = viewTextSize >= 1 ? static_cast<double>(viewTextSize) * scale : systemFontSize * scale;
    const double p = static_cast<double>(padding);
    m.checkBoxSize = HeadingPlan::Trunc(18 * scale);
    m.checkBoxGap = HeadingPlan::Trunc(2 * scale + p * scale);
    m.leftInset = HeadingPlan::Trunc(p * scale);
    m.textWidth = HeadingPlan::Trunc(static_cast<double>(width) - 2 * p * scale);
    if (checkAllBox) {
        m.textWidth -= m.checkBoxSize + m.checkBoxGap;
        m.leftInset = HeadingPlan::Trunc(static_cast<double>(m.leftInset + m.checkBoxGap + m.checkBoxSize) + 2 * scale);
    }
    if (sortIndicator) m.textWidth -= 10;
    return m;
}

void HeadingPlan::PaintOwnHeadingBackground(fw::Graphics& g, const OwnHeadingLook& look, double x,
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
    // Below two units of height there is no room for a gradient: the cell
    // keeps its base fill and its edges.
    const bool shaded = height >= 2;
    if (look.sortColumn) {
        const fw::Color from = look.colorized ? look.selectedBackground : bg;
        const double hh = from.Hue(), ss = from.Saturation(), vv = from.Value();
        g.SetForeColor(HeadingPlan::mhsv(hh, ss, 0.7 * vv, a));
        g.FillRect(x, 0, width, height);
        for (std::int64_t n = shaded ? HeadingPlan::Trunc(height) : -1; n >= 0; --n) {
            const double shade = height > 0 ? 0.2 * (height - static_cast<double>(n)) / height : 0;
            g.SetForeColor(HeadingPlan::mhsv(hh, 1.1 * ss, vv + 0.1 - shade, a));
            g.DrawLine(x, static_cast<double>(n), x + width, static_cast<double>(n));
        }
        g.SetForeColor(HeadingPlan::mhsv(hh, ss, vv - 0.5, 200));
        g.DrawRect(x, 0, look.lastColumn ? width : width + 1, height);
        return;
    }
    const double hh = bg.Hue(), ss = bg.Saturation(), vv = bg.Value();
    g.SetForeColor(HeadingPlan::mhsv(hh, 1.2 * ss, vv, a));
    g.FillRect(x, 0, width, height);
    g.SetForeColor(HeadingPlan::mhsv(hh, ss, 0.5 * vv, 180));
    g.DrawLine(x, 0, x, height);
    g.DrawLine(x, height - 1, x + width, height - 1);
    if (!shaded) return;
    const std::int64_t h = HeadingPlan::Trunc(height);
    const std::int64_t t0 = HeadingPlan::Trunc(0.3 * height);
    for (std::int64_t i = t0; i <= h; ++i) {
        const double alpha =
            h > t0 ? static_cast<double>(HeadingPlan::Trunc(static_cast<double>(h - i) / static_cast<double>(h - t0) * 150 + 165))
                   : 165;
        g.SetForeColor(HeadingPlan::mhsv(hh, ss, vv - 0.3, alpha));
        g.DrawLine(x, static_cast<double>(i), x + width, static_cast<double>(i));
    }
    const std::int64_t t1 = HeadingPlan::Trunc(0.5 * height);
    for (std::int64_t n = t1; n >= 0; --n) {
        const double alpha =
            t1 > 0 ? static_cast<double>(HeadingPlan::Trunc(static_cast<double>(n) / static_cast<double>(t1) * 250 + 100)) : 100;
        g.SetForeColor(HeadingPlan::mhsv(hh, ss, vv + 0.3, alpha));
        g.DrawLine(x, static_cast<double>(n), x + width, static_cast<double>(n));
    }
}

// ---- column pictures: the fading and the sliding ----

const std::array<std::uint8_t, 256>& HeadingPlan::maskArray() {
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> t{};
        for (int k = 0; k < 256; ++k)
            t[static_cast<std::size_t>(k)] =
                static_cast<std::uint8_t>(HeadingPlan::Trunc(std::min(255.0, k + (255.0 - k) / 5.0)));
        return t;
    }();
    return table;
}

std::int64_t HeadingPlan::ColumnDragStep(std::int64_t current, std::int64_t destination) {
    if (current < destination)
        return std::min(current + std::max<std::int64_t>(1, (destination - current) / 4), destination);
    if (current > destination)
        return std::max(current - std::max<std::int64_t>(1, (current - destination) / 4), destination);
    return current;
}

// ---- the translucent heading's frame ----

VibrantHeaderFrame HeadingPlan::CalculateVibrantHeaderFrame(const VibrantHeaderInputs& in) {
    VibrantHeaderFrame f;
    const double z = in.appliedZoom;
    const double hh = in.headingHeight;
    if (in.staticHeader)
        f.y = in.viewHeight - std::ceil(hh * z - in.headerOffset);
    else
        f.y = in.viewHeight -
              std::ceil(std::max(0.0, static_cast<double>(HeadingPlan::Trunc(in.boundsTop))) - hh * z - in.headerOffset);
    if (in.bordered) {
        f.x = std::max(1.0, static_cast<double>(HeadingPlan::Trunc(in.boundsLeft)));
        f.width = std::min(static_cast<double>(HeadingPlan::Trunc(in.boundsWidth)), in.viewWidth - 2);
        f.y -= 1;
    } else {
        f.x = std::max(0.0, static_cast<double>(HeadingPlan::Trunc(in.boundsLeft)));
        f.width = std::min(static_cast<double>(HeadingPlan::Trunc(in.boundsWidth)), in.viewWidth);
    }
    f.height = std::ceil(hh * in.zoom);
    return f;
}


// ---- the strip: drawing and segment pictures ----

std::vector<std::int64_t> HeadingStrip::ActualWidths(std::int64_t count) const {
    const DataSource* store = ShownStore();
    std::vector<std::int64_t> actual;
    actual.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, count)));
    for (std::int64_t i = 0; i < count; ++i)
        actual.push_back(store && i < store->ColumnCount() ? store->Column(i)->WidthActual : 0);
    return actual;
}

fw::Color HeadingStrip::HeadingStripBackground(const QPalette& palette) {
    return fw::SystemColors::Named("controlBackgroundColor", palette)
        .value_or(fw::Color::RGB(255, 255, 255));
}

void HeadingStrip::Draw_StaticHeader(fw::Graphics& g, bool headerViewMode) {
    if (hasVibrantHeader && !headerViewMode) return;
    if (ColumnDraggingIndex > -1) {
        if (hasVibrantHeader && MyVibrantView) MyVibrantView->setHidden(true);
        return;
    }
    // A view without width has no segments to divide the content into.
    const HeadingViewport view = host_.HeadingView();
    const double W = view.width;
    if (W < 1 || !view.left) return;
    const HeadingAppearance look = host_.HeadingLook();
    const double s = look.backingScale;
    const double left = *view.left;
    const HeadingStripPlan plan =
        HeadingPlan::PlanHeadingStrip(left, *view.top, W, headerViewMode, iStaticHeader, look.headerOffset);
    const double top = static_cast<double>(plan.top);
    if (!RenderedHeading) RenderedHeading = std::make_shared<HeadingCache>();
    const fw::Color background = HeadingStripBackground(look.palette);
    for (std::int64_t index : plan.segments) {
        fw::PictureRef& segment = (*RenderedHeading)[index];
        if (!segment) {
            segment = Render_HeaderSeg(static_cast<double>(index) * W * s, W * s);
            SetPixelResolution(segment, s);
        }
        if (MyVibrantView) MyVibrantView->setHidden(false);
        const double x = left + static_cast<double>(index) * W;
        if (!hasVibrantHeader) {
            g.SetForeColor(background);
            g.FillRect(x, top, W, static_cast<double>(look.headingHeight) * look.zoom);
        }
        g.DrawPicture(segment, x, top);
    }

    // The locked columns' headings stay at the left edge while the rest scrolls.
    if (view.lockedColumns < 1 || !(left < 0)) return;
    const auto& widths = host_.GridColumnWidths();
    const std::vector<std::int64_t> actual = ActualWidths(static_cast<std::int64_t>(widths.size()));
    const std::int64_t lockedWidth = HeadingPlan::LockedHeadingWidth(actual, view.lockedColumns, look.appliedZoom);
    const double lw = static_cast<double>(lockedWidth);
    fw::PictureRef locked = Render_HeaderSeg(0, headerViewMode ? lw : lw * s);
    SetPixelResolution(locked, s);
    double bottom = top + static_cast<double>(view.headingSpace);
    if (look.systemHeaders || headerViewMode) {
        g.ClearRect(0, top, lw, static_cast<double>(locked->PixelHeight()) / s + 1);
    } else {
        bottom += static_cast<double>(look.headerOffset) - 1;
    }
    g.DrawPicture(locked, 0, top);
    g.SetForeColor(fw::Color::FromPacked(0x44666666));
    g.DrawLine(lw - 1, top, lw - 1, bottom);
    g.SetForeColor(fw::Color::FromPacked(0xEE000000));
    g.DrawLine(lw, top, lw, bottom);
}

fw::PictureRef HeadingStrip::Render_HeaderSeg(double x, double width) {
    const HeadingAppearance look = host_.HeadingLook();
    const double s = look.backingScale;
    const double headingPixels =
        static_cast<double>(HeadingPlan::Trunc(static_cast<double>(look.headingHeight) * look.appliedZoom * s));
    int pw = HeadingPlan::PixelSide(width);
    int ph = HeadingPlan::PixelSide(headingPixels);
    if (hasVibrantHeader && MyHeaderView) {
        pw = HeadingPlan::PixelSide(std::ceil(MyHeaderView->width() * s));
        ph = HeadingPlan::PixelSide(std::floor(MyHeaderView->height() * s));
    }
    fw::PictureRef picture = fw::Picture::Create(pw, ph, 1.0);
    fw::Graphics& g = *picture->Graphics();
    const DataSource* store = ShownStore();
    const std::int64_t count = store ? store->ColumnCount() : 0;
    const ColumnLayout& layout = layout_;
    const auto cells =
        HeadingPlan::PlanHeadingSegment(layout.colx, layout.ScaledColumnWidths, ActualWidths(count), count, x, width, s, pw);
    const std::int64_t h = HeadingPlan::Trunc(headingPixels);
    for (const HeadingCellSpan& cell : cells) {
        std::string caption;
        if (cell.column >= 0 && store) caption = store->Column(cell.column)->Heading;
        Render_HeaderCell(g, caption, cell.column, cell.x, cell.width, h, s * look.appliedZoom, false, true, -1);
    }
    return picture;
}

// ---- heading cells ----

void HeadingStrip::Render_HeaderCell(fw::Graphics& g, const std::string& text, std::int64_t column, std::int64_t x,
                                     std::int64_t width, std::int64_t height, double scale, bool printing,
                                     bool opaqueBackground, std::int64_t row) {
    if (!(scale > 0) || !std::isfinite(scale)) return;
    const DataSource* store = ShownStore();
    const ListColumnRef record = store ? store->Column(column) : ListColumn::defaults()->Clone();
    const ListColumn& rec = *record;
    const HeadingAppearance look = host_.HeadingLook();
    const bool checkAll = IsCellType(rec.Type, CellType::CheckBox) && rec.HasCheckAllCheckBox;
    const bool sortColumn = column >= 0 && column == SortColumn;
    const bool sortIndicator = sortColumn && row == -1;
    const HeadingCellMetrics m =
        HeadingPlan::HeadingCellMetricsFor(static_cast<double>(rec.HeadingTextSize), look.headingTextSize,
                              fw::SystemFonts::SystemFontSize(), scale, look.cellPadding, width, checkAll, sortIndicator);
    const double dx = static_cast<double>(x), dw = static_cast<double>(width), dh = static_cast<double>(height);

    // Background: the owner's, else the standard one.
    if (opaqueBackground) {
        bool handled = false;
        if (host_.HasHeadingOwnerPaint(HeadingOwnerPaint::Background)) {
            auto clipped = g.Clip(dx, 0, dw, dh);
            handled = host_.HeadingOwnerPaints(HeadingOwnerPaint::Background, *clipped, row, DisplayColumn(column), 0,
                                               0, width);
        }
        if (!handled) StandardHeadingBackgroundPaint(g, column, dx, dw, dh);
    }

    // Caption colour and font.
    const bool sortedLook = sortColumn && !printing;
    HeadingTextColours colours;
    colours.column = sortedLook ? rec.HeadingSelectedTextColor : rec.HeadingTextColor;
    colours.view = sortedLook ? look.headingSelectedText : look.headingText;
    colours.system = sortedLook ? look.systemHeadingSelectedText : look.systemHeadingText;
    colours.disabled = look.headingDisabledText;
    const fw::Color colour =
        HeadingPlan::HeadingTextColorFor(colours, look.systemHeaders, look.enabled, printing, opaqueBackground);
    std::string font = rec.HeadingTextFont;
    if (font.empty()) font = look.headingFont;
    if (font.empty() && look.systemHeaders) font = "SmallSystem";
    g.SetForeColor(colour);
    g.SetTextFont(font);
    g.SetTextSize(m.textSize);
    g.SetBold(rec.HeadingTextBold);
    g.SetItalic(rec.HeadingTextItalic);

    if (sortIndicator && !look.systemSortIndicators) Render_SortTriangle(g, rec.SortDirection == -1, dx, 0, dw, dh);

    // The owner may draw the caption, in points, on the cell's own graphics.
    bool handled = false;
    // Cells of a heading-style column are drawn as headings and report as cells.
    const bool cellStyle = IsCellType(rec.Type, CellType::RowNumber);
    const HeadingOwnerPaint captionPaint = cellStyle ? HeadingOwnerPaint::CellCaption : HeadingOwnerPaint::Caption;
    if (host_.HasHeadingOwnerPaint(captionPaint)) {
        const double textHeight = g.TextHeight();
        const double ascent = g.TextAscent();
        auto clipped = g.Clip(dx, 0, dw, dh);
        clipped->SetScaleX(scale);
        clipped->SetScaleY(scale);
        clipped->SetTextSize(m.textSize / scale);
        const std::int64_t tx = HeadingPlan::Trunc(static_cast<double>(m.leftInset) / scale);
        const std::int64_t ty = HeadingPlan::Trunc((dh / scale - textHeight / scale) / 2 + ascent / scale);
        const std::int64_t tw = HeadingPlan::Trunc(static_cast<double>(m.textWidth) / scale);
        handled = host_.HeadingOwnerPaints(captionPaint, *clipped, row, DisplayColumn(column), tx, ty, tw);
    }
    if (!handled) {
        // A caption is never placed by a decimal separator, and is centred
        // up and down unless it asks for the top or the bottom.
        const Alignment align = AlignmentOf(rec.HeadingAlignment);
        const VerticalAlignment valign = VerticalAlignmentOf(rec.HeadingVerticalAlignment);
        TextPaintRequest caption;
        caption.text = text;
        caption.x = static_cast<double>(x + m.leftInset);
        caption.width = static_cast<double>(m.textWidth);
        caption.height = static_cast<double>(height);
        caption.align = align == Alignment::Decimal ? Alignment::Default : align;
        caption.valign = valign == VerticalAlignment::Default ? VerticalAlignment::Middle : valign;
        caption.font = font;
        caption.bold = rec.HeadingTextBold;
        caption.italic = rec.HeadingTextItalic;
        caption.size = m.textSize;
        caption.colour = colour;
        caption.printing = printing;
        caption.wrapMode = rec.HeadingTextWrapMode;
        caption.opaqueBackground = opaqueBackground;
        host_.HeadingDrawCaption(g, caption);
    }

    // The check-all box, left of the caption, at its size in the cell's units.
    if (checkAll) {
        if (fw::PictureRef box = host_.HeadingCheckBox(rec.CheckAllCheckBoxState)) {
            const double side = static_cast<double>(m.checkBoxSize);
            g.DrawPicture(box, dx + static_cast<double>(m.checkBoxGap), (dh - side) / 2, side, side);
        }
    }
}

// ---- heading backgrounds and sort indicators ----

bool HeadingStrip::HeadingCellPressed(std::int64_t column) {
    const DataSource* store = ShownStore();
    if (column == -1 || column != PressedColumn || !store) return false;
    const HeadingViewport view = host_.HeadingView();
    if (view.pointer.y > view.headingSpace) return false;
    const ListColumnRef rec = store->Column(column);
    const std::int64_t mx = view.pointer.contentX;
    return mx >= rec->LeftActual && mx <= rec->LeftActual + rec->WidthActual;
}

void HeadingStrip::StandardHeadingBackgroundPaint(fw::Graphics& g, std::int64_t column, double x, double width,
                                                  double height) {
    const DataSource* store = ShownStore();
    const std::int64_t count = store ? store->ColumnCount() : 0;
    const bool pressed = HeadingCellPressed(column);
    if (width < 1 && column < count - 1) return;
    if (column == count - 1 && g.Width() >= x + width + 1)
        StandardHeadingBackgroundPaint(g, -1, x + width - 1, g.Width() - (x + width) + 2, height);
    const ListColumnRef record = store ? store->Column(column) : ListColumn::defaults()->Clone();
    const ListColumn& rec = *record;
    const HeadingAppearance appearance = host_.HeadingLook();

    if (!appearance.systemHeaders && !hasVibrantHeader) {
        OwnHeadingLook look;
        look.background = appearance.headingBackground;
        if (column >= 0 && rec.HeadingBGColor != fw::Color::NoColor()) look.background = rec.HeadingBGColor;
        look.separator = appearance.headingText;
        if (column >= 0 && rec.HeadingTextColor != fw::Color::NoColor()) look.separator = rec.HeadingTextColor;
        look.selectedBackground = appearance.headingSelectedBackground;
        look.flat = appearance.flatHeader;
        look.colorized = appearance.colorizedHeader;
        look.pressed = pressed;
        look.sortColumn = column >= 0 && column == SortColumn;
        look.lastColumn = column == count - 1;
        look.alpha = iHeadingBGAlpha;
        HeadingPlan::PaintOwnHeadingBackground(g, look, x, width, height);
        if (look.flat) return;
    }
    if (appearance.systemHeaders || appearance.systemSortIndicators) {
        const std::int64_t direction = column >= 0 && column == SortColumn ? rec.SortDirection : 0;
        fw::PictureRef cell = Render_MacHeaderCell(width, height, pressed, direction);
        g.DrawPicture(cell, x, 0, cell->PixelWidth(), cell->PixelHeight());
        if (appearance.systemHeaders || hasVibrantHeader) {
            g.SetForeColor(appearance.border);
            g.DrawLine(x + width - 1, 3, x + width - 1, height - 4);
            g.DrawLine(x, height - 1, x + width - 1, height - 1);
        }
    }
}

fw::PictureRef HeadingStrip::Render_MacHeaderCell(double width, double height, bool pressed,
                                                  std::int64_t direction) {
    const HeadingAppearance appearance = host_.HeadingLook();
    const double scale = appearance.backingScale * appearance.zoom;
    const double frameWidth = std::ceil(width / scale - 1);
    const double frameHeight = std::ceil(height / scale);
    const int pw = HeadingPlan::PixelSide(frameWidth * scale);
    const int ph = HeadingPlan::PixelSide(frameHeight * scale);
    fw::NativeControls::Look look;
    look.scale = std::clamp(scale, 1.0 / 16, 32.0);
    look.active = appearance.active;
    look.palette = appearance.palette;
    fw::NativeControls::SortIndicator sort = fw::NativeControls::SortIndicator::None;
    if (direction != 0 && appearance.systemSortIndicators)
        sort = direction < 0 ? fw::NativeControls::SortIndicator::Descending
                             : fw::NativeControls::SortIndicator::Ascending;
    fw::PictureRef cell = fw::NativeControls::HeaderCell(pw, ph, pressed, sort, appearance.systemHeaders, look);
    if (!appearance.mojave && appearance.systemHeaders && !hasVibrantHeader) {
        // Without appearances the section lies on the heading colour.
        fw::PictureRef under = fw::Picture::Create(pw, ph, 1.0);
        under->Graphics()->SetForeColor(appearance.headingBackground);
        under->Graphics()->FillRect(0, 0, pw, ph);
        under->Graphics()->DrawPicture(cell, 0, 0, pw, ph);
        SetPixelResolution(under, scale);
        return under;
    }
    return cell;
}

void HeadingStrip::Render_SortTriangle(fw::Graphics& g, bool pointsUp, double left, double top, double width,
                                       double height) {
    (void)top;
    const HeadingAppearance look = host_.HeadingLook();
    if (look.systemSortIndicators) return;
    const SortTriangleShape shape =
        HeadingPlan::SortTriangleFor(pointsUp, left, width, height, look.backingScale * look.appliedZoom * look.linuxScale);
    const double points[] = {shape.corners[0].x, shape.corners[0].y, shape.corners[1].x,
                             shape.corners[1].y, shape.corners[2].x, shape.corners[2].y};
    g.FillPolygon(std::span<const double>(points));
}

// ---- column pictures: dragged and resized column feedback ----

fw::PictureRef HeadingStrip::render_Column(std::int64_t column, bool translucent, std::int64_t width) {
    const HeadingAppearance look = host_.HeadingLook();
    const double s = look.backingScale;
    const double headingHeight = static_cast<double>(look.headingHeight);
    const DataSource& store = Store();
    if (width == -1)
        width = HeadingPlan::Trunc(std::ceil(static_cast<double>(store.Column(column)->WidthActual) * s * look.appliedZoom));
    if (width < 1) return fw::Picture::Create(1, HeadingPlan::PixelSide(host_.HeadingView().height * s), 1.0);

    fw::PictureRef picture = host_.HeadingColumnRows(column, width);
    fw::Graphics& g = *picture->Graphics();
    const int pw = picture->PixelWidth();

    // The heading cell on top, at the heading's place.
    fw::PictureRef heading = fw::Picture::Create(pw, HeadingPlan::PixelSide(headingHeight * s * look.zoom), 1.0);
    fw::Graphics& hg = *heading->Graphics();
    const bool hidden = column < store.ColumnCount() && store.Column(column)->Hidden;
    std::string caption;
    if (!hidden) {
        if (look.systemHeaders) {
            std::uint32_t fill = hasVibrantHeader ? (look.darkMode ? 0x112A2A2A : 0x11E3E3E3)
                                                  : (look.darkMode ? 0x11161616 : 0x11FFFFFF);
            hg.SetForeColor(fw::Color::FromPacked(fill));
            hg.FillRect(0, 0, heading->PixelWidth(), heading->PixelHeight());
        }
        caption = store.Column(column)->Heading;
    }
    Render_HeaderCell(hg, caption, column, 0, pw, heading->PixelHeight(), look.appliedZoom * s, false, true, -1);
    g.DrawPicture(heading, 0, static_cast<double>(look.headerOffset) * s, heading->PixelWidth(),
                  heading->PixelHeight());

    if (translucent) {
        fw::PictureRef mask = picture->CopyMask();
        mask->Transform(HeadingPlan::maskArray());
        picture->ApplyMask(mask);
    }
    return picture;
}

void HeadingStrip::Draw_DraggingColumns(fw::Graphics& g, double x, double y) {
    ColDragAnimating = false;
    // The drag timer's step may scroll: the geometry is read after it.
    if (host_.HeadingView().pointer.down) host_.HeadingDragTimerStep();
    const DataSource* store = ShownStore();
    const std::int64_t n = store ? store->ColumnCount() : 0;
    const HeadingViewport view = host_.HeadingView();
    const double zoom = host_.HeadingLook().zoom;
    const double left = view.left.value_or(0);
    std::int64_t first = host_.GridColumnAt(HeadingPlan::Trunc(-left / zoom), true, false);
    const std::int64_t visibleRight = HeadingPlan::Trunc(-left / zoom) + HeadingPlan::Trunc(view.width / zoom);
    if (n <= 0) return;
    if (ColumnDragCurrentPos.size() < ColumnDragNewPositions.size())
        ColumnDragCurrentPos.resize(ColumnDragNewPositions.size());
    const std::vector<std::int64_t> actual = ActualWidths(n);
    std::int64_t last = -1;
    std::int64_t unmovedLeft = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (u < ColumnDragNewPositions.size()) {
            const std::int64_t cur = ColumnDragCurrentPos[u];
            const std::int64_t next = HeadingPlan::ColumnDragStep(cur, ColumnDragNewPositions[u]);
            if (next != cur) ColDragAnimating = true;
            ColumnDragCurrentPos[u] = next;
        }
        if (unmovedLeft <= visibleRight) last = std::min(n - 1, i);
        unmovedLeft += actual[u];
    }
    first = std::max<std::int64_t>(first, 0);
    if (static_cast<std::int64_t>(DraggingColumnImages.size()) < n)
        DraggingColumnImages.resize(static_cast<std::size_t>(n));
    const double s = host_.HeadingLook().backingScale;
    for (std::int64_t j = first; j <= last; ++j) {
        const auto u = static_cast<std::size_t>(j);
        if (j == ColumnDraggingIndex || u >= ColumnDragCurrentPos.size()) continue;
        fw::PictureRef& picture = DraggingColumnImages[u];
        if (!picture) picture = render_Column(j, false, -1);
        SetPixelResolution(picture, s);
        g.DrawPicture(picture, (static_cast<double>(ColumnDragCurrentPos[u]) - x) * zoom, -y);
    }
    const double contentPixels = static_cast<double>(view.contentWidth) * zoom * s;
    const std::vector<double>& colx = layout_.colx;
    const double lastEdge = colx.empty() ? 0 : colx.back();
    if (contentPixels > lastEdge) {
        fw::PictureRef filler = render_Column(n, false, HeadingPlan::Trunc(contentPixels - lastEdge));
        SetPixelResolution(filler, s);
        g.DrawPicture(filler, lastEdge / s - x * zoom, -y);
    }
    if (ColumnDragImage)
        g.DrawPicture(ColumnDragImage,
                      (static_cast<double>(dragx) - x - static_cast<double>(ColumnDraggingOffset)) * zoom, -y);
    if (ColDragAnimating) host_.HeadingInvalidate();
}

void HeadingStrip::PaintHeadingCell(fw::Graphics& g, const std::string& text, std::int64_t column, std::int64_t x,
                                    std::int64_t width, std::int64_t height, double scale, bool printing,
                                    bool opaqueBackground, std::int64_t row) {
    Render_HeaderCell(g, text, column, x, width, height, scale, printing, opaqueBackground, row);
}

void HeadingStrip::PaintStaticHeading(fw::Graphics& g) { Draw_StaticHeader(g, false); }

void HeadingStrip::PaintColumnGesture(fw::Graphics& g, double x, double y) {
    if (ColumnDragged()) {
        Draw_DraggingColumns(g, x, y);
    } else {
        Draw_ResizingCOlumns(g, x, y);
    }
}

void HeadingStrip::Draw_ResizingCOlumns(fw::Graphics& g, double x, double y) {
    std::vector<std::int64_t> widths = host_.GridColumnWidths();
    std::int64_t total = 0;
    for (std::int64_t w : widths) total += w;
    const HeadingViewport view = host_.HeadingView();
    const HeadingAppearance look = host_.HeadingLook();
    const double zoom = look.zoom;
    const double space = view.scrollbarSpace;
    const double layerWidth = static_cast<double>(view.contentWidth);
    widths.push_back(layerWidth / zoom + space > static_cast<double>(total)
                         ? HeadingPlan::Trunc(layerWidth + space - static_cast<double>(total))
                         : 0);
    const DataSource& store = Store();
    const std::int64_t n = static_cast<std::int64_t>(store.Columns().size());
    if (n == 0) return;
    const double left = view.left.value_or(0);
    const std::int64_t first = std::max<std::int64_t>(0, host_.GridColumnAt(HeadingPlan::Trunc(-left / zoom), true, false));
    std::int64_t last = host_.GridColumnAt(HeadingPlan::Trunc(-left / zoom + view.width / zoom), false, true);
    if (last == -1) last = store.ColumnCount() - 1;
    last = std::min(last, n);
    if (last < 0) last = n - 1;
    DraggingColumnImages.resize(static_cast<std::size_t>(n + 1));
    auto widthAt = [&widths](std::int64_t i) {
        return i >= 0 && static_cast<std::size_t>(i) < widths.size()
                   ? static_cast<double>(widths[static_cast<std::size_t>(i)])
                   : 0.0;
    };
    const double s = look.backingScale;
    std::int64_t t = 0;
    for (std::int64_t k = 0; k < first; ++k) t = HeadingPlan::Trunc(widthAt(k) * zoom + static_cast<double>(t));
    const std::int64_t requiredHeight = HeadingPlan::Trunc(std::ceil(view.height * zoom) * s + s);
    for (std::int64_t i = first; i <= last; ++i) {
        const std::int64_t requiredWidth = HeadingPlan::Trunc(std::ceil(widthAt(i) * zoom) * s + s);
        fw::PictureRef& picture = DraggingColumnImages[static_cast<std::size_t>(i)];
        if (picture && (picture->PixelWidth() != requiredWidth || picture->PixelHeight() < requiredHeight))
            picture.reset();
        if (!picture) picture = render_Column(i, false, requiredWidth);
        SetPixelResolution(picture, s);
        g.DrawPicture(picture, static_cast<double>(t) - x * zoom, -y);
        t = HeadingPlan::Trunc(widthAt(i) * zoom + static_cast<double>(t));
    }
    const double contentPixels = layerWidth * zoom * s;
    if (static_cast<double>(t) < contentPixels && last == store.ColumnCount() - 1) {
        fw::PictureRef filler =
            render_Column(n, false, std::max<std::int64_t>(1, HeadingPlan::Trunc(contentPixels - static_cast<double>(t))));
        SetPixelResolution(filler, s);
        g.DrawPicture(filler, static_cast<double>(t) - x * zoom, -y);
    }
    if (!(left < 0)) return;
    t = 0;
    for (std::int64_t j = 0; j < view.lockedColumns && j <= n; ++j) {
        fw::PictureRef& picture = DraggingColumnImages[static_cast<std::size_t>(j)];
        picture = render_Column(j, false, -1);
        SetPixelResolution(picture, s);
        g.DrawPicture(picture, static_cast<double>(t), -y);
        t = HeadingPlan::Trunc(widthAt(j) * zoom + static_cast<double>(t));
    }
    if (t > 0) {
        g.SetForeColor(fw::Color::FromPacked(0x44666666));
        g.DrawLine(static_cast<double>(t) - 1, 0, static_cast<double>(t) - 1, g.Height());
        g.SetForeColor(fw::Color::FromPacked(0xEE000000));
        g.DrawLine(static_cast<double>(t), 0, static_cast<double>(t), g.Height());
    }
}

// ---- the translucent heading ----

void HeadingStrip::iEnableVibrantHeader() {
    if (MyVibrantView) return;
    iStaticHeader = true;
    // There is no visual-effect view to put behind the heading here: the
    // overlay keeps drawing the (now static) heading over its own background.
}

void HeadingStrip::AdjustVibrantHeader() {
    if (!MyVibrantView) return;
    const HeadingViewport view = host_.HeadingView();
    const HeadingAppearance look = host_.HeadingLook();
    VibrantHeaderInputs in;
    if (view.left) {
        in.boundsLeft = *view.left;
        in.boundsTop = *view.top;
        in.boundsWidth = *view.boundsWidth;
    }
    in.viewWidth = view.width;
    in.viewHeight = view.height;
    in.headingHeight = static_cast<double>(look.headingHeight);
    in.appliedZoom = look.appliedZoom;
    in.zoom = look.zoom;
    in.headerOffset = static_cast<double>(look.headerOffsetSetting);
    in.staticHeader = iStaticHeader;
    in.bordered = look.bordered;
    const VibrantHeaderFrame f = HeadingPlan::CalculateVibrantHeaderFrame(in);
    MyVibrantView->setGeometry(static_cast<int>(f.x), static_cast<int>(in.viewHeight - f.y - f.height),
                               static_cast<int>(f.width), static_cast<int>(f.height));
    if (MyHeaderView) MyHeaderView->update();
}

}  // namespace ZarvoDataView::Internal
