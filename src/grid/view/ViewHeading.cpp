// The heading strip: its geometry, its cached segment pictures and the
// locked columns' headings; heading cells with their backgrounds, captions,
// sort indicators and check-all boxes; heading types and captions.

#include <algorithm>
#include <cmath>
#include <limits>

#include <span>

#include <QApplication>
#include <QWidget>

#include "canvas/CanvasWidgetHost.h"
#include "grid/view/DataViewInternals.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/NativeControls.h"
#include "platform/draw/SystemColors.h"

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
    // Below two units of height there is no room for a gradient: the cell
    // keeps its base fill and its edges.
    const bool shaded = height >= 2;
    if (look.sortColumn) {
        const fw::Color from = look.colorized ? look.selectedBackground : bg;
        const double hh = from.Hue(), ss = from.Saturation(), vv = from.Value();
        g.SetForeColor(mhsv(hh, ss, 0.7 * vv, a));
        g.FillRect(x, 0, width, height);
        for (std::int64_t n = shaded ? Trunc(height) : -1; n >= 0; --n) {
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
    if (!shaded) return;
    const std::int64_t h = Trunc(height);
    const std::int64_t t0 = Trunc(0.3 * height);
    for (std::int64_t i = t0; i <= h; ++i) {
        const double alpha =
            h > t0 ? static_cast<double>(Trunc(static_cast<double>(h - i) / static_cast<double>(h - t0) * 150 + 165))
                   : 165;
        g.SetForeColor(mhsv(hh, ss, vv - 0.3, alpha));
        g.DrawLine(x, static_cast<double>(i), x + width, static_cast<double>(i));
    }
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
    DataSource& store = MutableStore();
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
    DataSource& store = MutableStore();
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


// ---- the strip: drawing and segment pictures ----

namespace {

QPalette PaletteOf(const ZarvoScrollingCanvas& canvas) {
    return canvas.NativeHost() ? canvas.NativeHost()->Palette() : QApplication::palette();
}

int PixelSide(double v) {
    return static_cast<int>(std::clamp<std::int64_t>(Trunc(v), 1, 32000));
}

void SetPixelResolution(const fw::PictureRef& picture, double scale) {
    const int dpi = std::max(1, static_cast<int>(Trunc(72 * scale)));
    picture->SetHorizontalResolution(dpi);
    picture->SetVerticalResolution(dpi);
}

fw::Color NamedOr(const std::unordered_map<std::string, fw::Color>& colours, const char* key, fw::Color fallback) {
    auto it = colours.find(key);
    return it == colours.end() ? fallback : it->second;
}

}  // namespace

fw::Color DataViewInternals::HeadingStripBackground() const {
    return fw::SystemColors::Named("controlBackgroundColor", PaletteOf(*this)).value_or(fw::Color::RGB(255, 255, 255));
}

void DataViewInternals::Draw_StaticHeader(fw::Graphics& g, bool headerViewMode) {
    if (hasVibrantHeader && !headerViewMode) return;
    if (ColumnDraggingIndex > -1) {
        if (hasVibrantHeader && MyVibrantView) MyVibrantView->setHidden(true);
        return;
    }
    // A view without width has no segments to divide the content into.
    const double W = static_cast<double>(Width());
    if (W < 1 || !mbounds) return;
    const double s = BackingScale();
    const double left = mbounds->left();
    const HeadingStripPlan plan =
        PlanHeadingStrip(left, mbounds->top(), W, headerViewMode, iStaticHeader, iHeaderOffset());
    const double top = static_cast<double>(plan.top);
    if (!RenderedHeading) RenderedHeading = std::make_shared<HeadingCache>();
    const fw::Color background = HeadingStripBackground();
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
            g.FillRect(x, top, W, static_cast<double>(iHeadingHeight()) * Zoom());
        }
        g.DrawPicture(segment, x, top);
    }

    // The locked columns' headings stay at the left edge while the rest scrolls.
    if (mLockedColumnCount < 1 || !(left < 0)) return;
    const auto& widths = ColumnWidths();
    std::vector<std::int64_t> actual;
    for (std::size_t i = 0; i < widths.size(); ++i)
        actual.push_back(mColumnWidth(DisplayColumn(static_cast<std::int64_t>(i))));
    const std::int64_t lockedWidth = LockedHeadingWidth(actual, mLockedColumnCount, lZoom);
    const double lw = static_cast<double>(lockedWidth);
    fw::PictureRef locked = Render_HeaderSeg(0, headerViewMode ? lw : lw * s);
    SetPixelResolution(locked, s);
    double bottom = top + static_cast<double>(Calculate_HeadingSpace(true));
    if (mUsesSystemHeaders || headerViewMode) {
        g.ClearRect(0, top, lw, static_cast<double>(locked->PixelHeight()) / s + 1);
    } else {
        bottom += static_cast<double>(iHeaderOffset()) - 1;
    }
    g.DrawPicture(locked, 0, top);
    g.SetForeColor(fw::Color::FromPacked(0x44666666));
    g.DrawLine(lw - 1, top, lw - 1, bottom);
    g.SetForeColor(fw::Color::FromPacked(0xEE000000));
    g.DrawLine(lw, top, lw, bottom);
}

fw::PictureRef DataViewInternals::Render_HeaderSeg(double x, double width) {
    const double s = BackingScale();
    const double headingPixels = static_cast<double>(Trunc(static_cast<double>(iHeadingHeight()) * lZoom * s));
    int pw = PixelSide(width);
    int ph = PixelSide(headingPixels);
    if (hasVibrantHeader && MyHeaderView) {
        pw = PixelSide(std::ceil(MyHeaderView->width() * s));
        ph = PixelSide(std::floor(MyHeaderView->height() * s));
    }
    fw::PictureRef picture = fw::Picture::Create(pw, ph, 1.0);
    fw::Graphics& g = *picture->Graphics();
    const std::int64_t count = iColumnCount();
    std::vector<std::int64_t> actual;
    for (std::int64_t i = 0; i < count; ++i) actual.push_back(mColumnWidth(DisplayColumn(i)));
    const auto cells = PlanHeadingSegment(colx, ScaledColumnWidths, actual, count, x, width, s, pw);
    const std::int64_t h = Trunc(headingPixels);
    const DataSource* store = iDataSource.get();
    for (const HeadingCellSpan& cell : cells) {
        std::string caption;
        if (cell.column >= 0 && store) caption = store->Column(cell.column)->Heading;
        Render_HeaderCell(g, caption, cell.column, cell.x, cell.width, h, s * lZoom, false, true, -1, false);
    }
    return picture;
}

// ---- heading cells ----

void DataViewInternals::Render_HeaderCell(fw::Graphics& g, const std::string& text, std::int64_t column,
                                          std::int64_t x, std::int64_t width, std::int64_t height, double scale,
                                          bool printing, bool opaqueBackground, std::int64_t row, bool flag) {
    (void)flag;
    if (!(scale > 0) || !std::isfinite(scale)) return;
    const ListColumnRef record = iDataSource ? iDataSource->Column(column) : ListColumn::defaults()->Clone();
    const ListColumn& rec = *record;
    const bool checkAll = IsCellType(rec.Type, CellType::CheckBox) && rec.HasCheckAllCheckBox;
    const bool sortColumn = column >= 0 && column == mSortColumn;
    const bool sortIndicator = sortColumn && row == -1;
    const HeadingCellMetrics m =
        HeadingCellMetricsFor(static_cast<double>(rec.HeadingTextSize), iHeadingTextSize(),
                              fw::SystemFonts::SystemFontSize(), scale, iCellPadding(), width, checkAll, sortIndicator);
    const std::int64_t eventColumn =
        column < 0 || !iDataSource ? column : mapColumnGet(DisplayColumn(column)).value;
    const double dx = static_cast<double>(x), dw = static_cast<double>(width), dh = static_cast<double>(height);

    // Background: the owner's, else the standard one.
    if (opaqueBackground) {
        bool handled = false;
        if (HeadingBackGroundPaint) {
            auto clipped = g.Clip(dx, 0, dw, dh);
            handled = ZarvoRaise(HeadingBackGroundPaint, false, *clipped, eventColumn, std::int64_t{0}, width + 1);
        }
        if (!handled) StandardHeadingBackgroundPaint(g, column, dx, dw, dh);
    }

    // Caption colour and font.
    const bool sortedLook = sortColumn && !printing;
    HeadingTextColours colours;
    colours.column = sortedLook ? rec.HeadingSelectedTextColor : rec.HeadingTextColor;
    colours.view = sortedLook ? miHeadingSelectedTextColor : miHeadingTextColor;
    colours.system = NamedOr(SystemColorsDict, sortedLook ? "HeadingSelectedTextColor" : "HeadingTextColor",
                             colours.view);
    colours.disabled = iHeadingDisabledTextColor();
    const fw::Color colour = HeadingTextColorFor(colours, mUsesSystemHeaders, Enabled(), printing, opaqueBackground);
    std::string font = rec.HeadingTextFont;
    if (font.empty()) font = iHeadingFont();
    if (font.empty() && mUsesSystemHeaders) font = "SmallSystem";
    g.SetForeColor(colour);
    g.SetTextFont(font);
    g.SetTextSize(m.textSize);
    g.SetBold(rec.HeadingTextBold);
    g.SetItalic(rec.HeadingTextItalic);

    if (sortIndicator && !mUsesSystemSortIndicators) Render_SortTriangle(g, rec.SortDirection == -1, dx, 0, dw, dh);

    // The owner may draw the caption, in points, on the cell's own graphics.
    bool handled = false;
    // Cells of a heading-style column are drawn as headings and report as cells.
    const bool cellStyle = IsCellType(rec.Type, CellType::RowNumber);
    if (cellStyle ? static_cast<bool>(CellTextPaint) : static_cast<bool>(HeadingTextPaint)) {
        const double textHeight = g.TextHeight();
        const double ascent = g.TextAscent();
        auto clipped = g.Clip(dx, 0, dw, dh);
        clipped->SetScaleX(scale);
        clipped->SetScaleY(scale);
        clipped->SetTextSize(m.textSize / scale);
        const std::int64_t tx = Trunc(static_cast<double>(m.leftInset) / scale);
        const std::int64_t ty = Trunc((dh / scale - textHeight / scale) / 2 + ascent / scale);
        const std::int64_t tw = Trunc(static_cast<double>(m.textWidth) / scale);
        handled = cellStyle ? ZarvoRaise(CellTextPaint, false, *clipped, row, eventColumn, tx, ty, tw)
                            : ZarvoRaise(HeadingTextPaint, false, *clipped, eventColumn, tx, ty, tw);
    }
    if (!handled) {
        const std::int64_t align = rec.HeadingAlignment == 4 ? 0 : rec.HeadingAlignment;
        const std::int64_t valign =
            rec.HeadingVerticalAlignment == 4 || rec.HeadingVerticalAlignment == 0 ? 2 : rec.HeadingVerticalAlignment;
        DrawString(g, text, x + m.leftInset, 0, m.textWidth, height, align, valign, font, rec.HeadingTextBold,
                   rec.HeadingTextItalic, m.textSize, colour, printing, rec.HeadingTextWrapMode, opaqueBackground, 0);
    }

    // The check-all box, left of the caption, at its size in the cell's units.
    if (checkAll) {
        if (fw::PictureRef box = Render_CheckBox(rec.CheckAllCheckBoxState, true)) {
            const double side = static_cast<double>(m.checkBoxSize);
            g.DrawPicture(box, dx + static_cast<double>(m.checkBoxGap), (dh - side) / 2, side, side);
        }
    }
}

// ---- heading backgrounds and sort indicators ----

bool DataViewInternals::HeadingCellPressed(std::int64_t column) {
    if (column == -1 || column != LastHeadingColumnMouseDown || !iDataSource) return false;
    if (PointerY() > Calculate_HeadingSpace(true)) return false;
    const ListColumnRef rec = iDataSource->Column(column);
    const std::int64_t mx = MousePositionX();
    return mx >= rec->LeftActual && mx <= rec->LeftActual + rec->WidthActual;
}

void DataViewInternals::StandardHeadingBackgroundPaint(fw::Graphics& g, std::int64_t column, double x, double width,
                                                       double height) {
    const std::int64_t count = iColumnCount();
    const bool pressed = HeadingCellPressed(column);
    if (width < 1 && column < count - 1) return;
    if (column == count - 1 && g.Width() >= x + width + 1)
        StandardHeadingBackgroundPaint(g, -1, x + width - 1, g.Width() - (x + width) + 2, height);
    const ListColumnRef record = iDataSource ? iDataSource->Column(column) : ListColumn::defaults()->Clone();
    const ListColumn& rec = *record;

    if (!mUsesSystemHeaders && !hasVibrantHeader) {
        OwnHeadingLook look;
        look.background = miHeadingBGColor;
        if (column >= 0 && rec.HeadingBGColor != fw::Color::NoColor()) look.background = rec.HeadingBGColor;
        look.separator = miHeadingTextColor;
        if (column >= 0 && rec.HeadingTextColor != fw::Color::NoColor()) look.separator = rec.HeadingTextColor;
        look.selectedBackground = miHeadingSelectedBGColor;
        look.flat = miFlatHeader;
        look.colorized = mColorIzedHeader;
        look.pressed = pressed;
        look.sortColumn = column >= 0 && column == mSortColumn;
        look.lastColumn = column == count - 1;
        look.alpha = iHeadingBGAlpha;
        PaintOwnHeadingBackground(g, look, x, width, height);
        if (look.flat) return;
    }
    if (mUsesSystemHeaders || mUsesSystemSortIndicators) {
        const std::int64_t direction = column >= 0 && column == mSortColumn ? rec.SortDirection : 0;
        fw::PictureRef cell = Render_MacHeaderCell(width, height, pressed, direction);
        g.DrawPicture(cell, x, 0, cell->PixelWidth(), cell->PixelHeight());
        if (mUsesSystemHeaders || hasVibrantHeader) {
            g.SetForeColor(BorderColor);
            g.DrawLine(x + width - 1, 3, x + width - 1, height - 4);
            g.DrawLine(x, height - 1, x + width - 1, height - 1);
        }
    }
}

fw::PictureRef DataViewInternals::Render_MacHeaderCell(double width, double height, bool pressed,
                                                       std::int64_t direction) {
    const double scale = BackingScale() * Zoom();
    const double frameWidth = std::ceil(width / scale - 1);
    const double frameHeight = std::ceil(height / scale);
    const int pw = PixelSide(frameWidth * scale);
    const int ph = PixelSide(frameHeight * scale);
    fw::NativeControls::Look look;
    look.scale = std::clamp(scale, 1.0 / 16, 32.0);
    look.active = FocusState() != 2;
    look.palette = PaletteOf(*this);
    fw::NativeControls::SortIndicator sort = fw::NativeControls::SortIndicator::None;
    if (direction != 0 && mUsesSystemSortIndicators)
        sort = direction < 0 ? fw::NativeControls::SortIndicator::Descending
                             : fw::NativeControls::SortIndicator::Ascending;
    fw::PictureRef cell = fw::NativeControls::HeaderCell(pw, ph, pressed, sort, mUsesSystemHeaders, look);
    if (!isMojave && mUsesSystemHeaders && !hasVibrantHeader) {
        // Without appearances the section lies on the heading colour.
        fw::PictureRef under = fw::Picture::Create(pw, ph, 1.0);
        under->Graphics()->SetForeColor(miHeadingBGColor);
        under->Graphics()->FillRect(0, 0, pw, ph);
        under->Graphics()->DrawPicture(cell, 0, 0, pw, ph);
        SetPixelResolution(under, scale);
        return under;
    }
    return cell;
}

void DataViewInternals::Render_SortTriangle(fw::Graphics& g, bool pointsUp, double left, double top, double width,
                                            double height) {
    (void)top;
    if (mUsesSystemSortIndicators) return;
    const SortTriangleShape shape = SortTriangleFor(pointsUp, left, width, height, BackingScale() * lZoom * LinuxScale);
    const double points[] = {shape.corners[0].x, shape.corners[0].y, shape.corners[1].x,
                             shape.corners[1].y, shape.corners[2].x, shape.corners[2].y};
    g.FillPolygon(std::span<const double>(points));
}

// ---- column pictures: dragged and resized column feedback ----

const std::array<std::uint8_t, 256>& DataViewInternals::maskArray() {
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> t{};
        for (int k = 0; k < 256; ++k)
            t[static_cast<std::size_t>(k)] =
                static_cast<std::uint8_t>(Trunc(std::min(255.0, k + (255.0 - k) / 5.0)));
        return t;
    }();
    return table;
}

std::int64_t DataViewInternals::ColumnDragStep(std::int64_t current, std::int64_t destination) {
    if (current < destination)
        return std::min(current + std::max<std::int64_t>(1, (destination - current) / 4), destination);
    if (current > destination)
        return std::max(current - std::max<std::int64_t>(1, (current - destination) / 4), destination);
    return current;
}

fw::PictureRef DataViewInternals::render_Column(std::int64_t column, bool translucent, std::int64_t width) {
    const double s = BackingScale();
    const double top = mbounds ? mbounds->top() : 0;
    const double viewHeight = static_cast<double>(Height());
    const double headingHeight = static_cast<double>(iHeadingHeight());
    const DataSource& store = Store();

    std::vector<std::int64_t> rows;
    for (std::int64_t r = 0; r < mLockedRowCount; ++r) rows.push_back(r);
    const std::int64_t first =
        std::max<std::int64_t>(0, RowFromY(Trunc(-top / lZoom - headingHeight / lZoom), false) - 1);
    const std::int64_t last = RowFromY(Trunc(-top / lZoom + viewHeight / lZoom + 100), false);
    for (std::int64_t r = first; r <= last; ++r)
        if (r >= mLockedRowCount) rows.push_back(r);

    if (width == -1) width = Trunc(std::ceil(static_cast<double>(store.Column(column)->WidthActual) * s * lZoom));
    if (width < 1) return fw::Picture::Create(1, PixelSide(viewHeight * s), 1.0);

    const bool rowsBelow = RowFromY(Trunc(viewHeight - top), true) < iListCount() - 1;
    const int pw = PixelSide(static_cast<double>(width));
    const int ph = PixelSide(viewHeight * s + (rowsBelow ? 100 : 0));
    fw::PictureRef picture = fw::Picture::Create(pw, ph, 1.0);
    fw::Graphics& g = *picture->Graphics();

    struct Placed {
        fw::PictureRef picture;
        double x, y;
    };
    std::unordered_map<std::int64_t, fw::Rect> lockedRects, rects;
    std::vector<Placed> lockedRows, otherRows;
    const bool gridLines = GridlinePaintRequired();
    const double columnLeft = static_cast<std::size_t>(column) < colx.size() && column >= 0
                                  ? colx[static_cast<std::size_t>(column)]
                                  : (colx.empty() ? 0.0 : colx.back());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const std::int64_t row = *it;
        if (!iPaintEmptyRows() && row >= iListCount()) continue;
        std::int64_t c = column;
        if (auto span = SpannedCells.find(Make_cellKey(row, column, false)); span != SpannedCells.end())
            c = span->second.Column();
        std::int64_t offset = Trunc(columnLeft);
        std::int64_t segmentWidth = pw;
        double x = 0;
        if (row < store.Count() && store.isGroup(row)) {
            c = 0;
            segmentWidth = Trunc(static_cast<double>(ScrollingLayerWidth()) * lZoom * s);
            x = -static_cast<double>(Trunc(columnLeft));
            offset = 0;
        }
        const bool locked = row < mLockedRowCount;
        const double y = locked ? static_cast<double>(Trunc((static_cast<double>(RowTop(row)) * lZoom +
                                                              static_cast<double>(Calculate_HeadingSpace(true))) * s))
                                : static_cast<double>(Trunc(std::floor(top + static_cast<double>(RowTop(row)) * lZoom +
                                                                       headingHeight * mZoom +
                                                                       static_cast<double>(iHeaderOffset())) * s));
        const double h = std::ceil(static_cast<double>(RowHeightBase(row, false)) * lZoom);
        if (gridLines)
            Add_GridRectToDict(row, c, locked ? lockedRects : rects, -columnLeft / s, locked ? 0 : top, s);
        fw::PictureRef rowPicture = Render_RowSeg(row, offset, segmentWidth, h, c, c, lZoom * s, true, nullptr);
        if (rowPicture) (locked ? lockedRows : otherRows).push_back({rowPicture, x, y});
    }
    auto toCells = [](const std::unordered_map<std::int64_t, fw::Rect>& dict) {
        GridCellRects cells;
        for (const auto& [index, rect] : dict) cells.push_back({index, rect});
        std::sort(cells.begin(), cells.end(),
                  [](const GridCellRect& a, const GridCellRect& b) { return a.index < b.index; });
        return cells;
    };
    for (const Placed& p : otherRows)
        g.DrawPicture(p.picture, p.x, p.y, p.picture->PixelWidth(), p.picture->PixelHeight());
    if (gridLines) drawGridLines(g, toCells(rects), 0, 0, 0, s);
    for (const Placed& p : lockedRows)
        g.DrawPicture(p.picture, p.x, p.y, p.picture->PixelWidth(), p.picture->PixelHeight());
    if (gridLines) drawGridLines(g, toCells(lockedRects), 0, 0, 0, s);

    // The heading cell on top, at the heading's place.
    fw::PictureRef heading = fw::Picture::Create(pw, PixelSide(headingHeight * s * mZoom), 1.0);
    fw::Graphics& hg = *heading->Graphics();
    const bool hidden = column < store.ColumnCount() && iColumnHidden(mapColumnGet(DisplayColumn(column)));
    std::string caption;
    if (!hidden) {
        if (mUsesSystemHeaders) {
            std::uint32_t fill = hasVibrantHeader ? (isDarkMode ? 0x112A2A2A : 0x11E3E3E3)
                                                  : (isDarkMode ? 0x11161616 : 0x11FFFFFF);
            hg.SetForeColor(fw::Color::FromPacked(fill));
            hg.FillRect(0, 0, heading->PixelWidth(), heading->PixelHeight());
        }
        caption = store.Column(column)->Heading;
    }
    Render_HeaderCell(hg, caption, column, 0, pw, heading->PixelHeight(), lZoom * s, false, true, -1, false);
    g.DrawPicture(heading, 0, static_cast<double>(iHeaderOffset()) * s, heading->PixelWidth(), heading->PixelHeight());

    if (translucent) {
        fw::PictureRef mask = picture->CopyMask();
        mask->Transform(maskArray());
        picture->ApplyMask(mask);
    }
    return picture;
}

void DataViewInternals::Draw_DraggingColumns(fw::Graphics& g, double x, double y) {
    ColDragAnimating = false;
    if (PointerButtonDown() && dragTimer) dragTimerRun(*dragTimer);
    const std::int64_t n = iColumnCount();
    const double left = mbounds ? mbounds->left() : 0;
    std::int64_t first = Calculate_ColumnFromXY(Trunc(-left / mZoom), true, false);
    const std::int64_t visibleRight = Trunc(-left / mZoom) + Trunc(static_cast<double>(Width()) / mZoom);
    if (n <= 0) return;
    if (ColumnDragCurrentPos.size() < ColumnDragNewPositions.size())
        ColumnDragCurrentPos.resize(ColumnDragNewPositions.size());
    std::int64_t last = -1;
    std::int64_t unmovedLeft = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (u < ColumnDragNewPositions.size()) {
            const std::int64_t cur = ColumnDragCurrentPos[u];
            const std::int64_t next = ColumnDragStep(cur, ColumnDragNewPositions[u]);
            if (next != cur) ColDragAnimating = true;
            ColumnDragCurrentPos[u] = next;
        }
        if (unmovedLeft <= visibleRight) last = std::min(n - 1, i);
        unmovedLeft += mColumnWidth(DisplayColumn(i));
    }
    first = std::max<std::int64_t>(first, 0);
    if (static_cast<std::int64_t>(DraggingColumnImages.size()) < n)
        DraggingColumnImages.resize(static_cast<std::size_t>(n));
    const double s = BackingScale();
    for (std::int64_t j = first; j <= last; ++j) {
        const auto u = static_cast<std::size_t>(j);
        if (j == ColumnDraggingIndex || u >= ColumnDragCurrentPos.size()) continue;
        fw::PictureRef& picture = DraggingColumnImages[u];
        if (!picture) picture = render_Column(j, false, -1);
        SetPixelResolution(picture, s);
        g.DrawPicture(picture, (static_cast<double>(ColumnDragCurrentPos[u]) - x) * mZoom, -y);
    }
    const double contentPixels = static_cast<double>(ScrollingLayerWidth()) * mZoom * s;
    const double lastEdge = colx.empty() ? 0 : colx.back();
    if (contentPixels > lastEdge) {
        fw::PictureRef filler = render_Column(n, false, Trunc(contentPixels - lastEdge));
        SetPixelResolution(filler, s);
        g.DrawPicture(filler, lastEdge / s - x * mZoom, -y);
    }
    if (ColumnDragImage)
        g.DrawPicture(ColumnDragImage,
                      (static_cast<double>(dragx) - x - static_cast<double>(ColumnDraggingOffset)) * mZoom, -y);
    if (ColDragAnimating) Invalidate();
}

void DataViewInternals::Draw_ResizingCOlumns(fw::Graphics& g, double x, double y) {
    std::vector<std::int64_t> widths = ColumnWidths();
    std::int64_t total = 0;
    for (std::int64_t w : widths) total += w;
    const double space = VScrollerIsVisible() ? static_cast<double>(ScrollbarSpace()) : 0;
    const double layerWidth = static_cast<double>(ScrollingLayerWidth());
    widths.push_back(layerWidth / mZoom + space > static_cast<double>(total)
                         ? Trunc(layerWidth + space - static_cast<double>(total))
                         : 0);
    const std::int64_t n = static_cast<std::int64_t>(Store().Columns().size());
    if (n == 0) return;
    const double left = mbounds ? mbounds->left() : 0;
    const std::int64_t first = std::max<std::int64_t>(0, Calculate_ColumnFromXY(Trunc(-left / mZoom), true, false));
    std::int64_t last =
        Calculate_ColumnFromXY(Trunc(-left / mZoom + static_cast<double>(Width()) / mZoom), false, true);
    if (last == -1) last = Store().ColumnCount() - 1;
    last = std::min(last, n);
    if (last < 0) last = n - 1;
    DraggingColumnImages.resize(static_cast<std::size_t>(n + 1));
    auto widthAt = [&widths](std::int64_t i) {
        return i >= 0 && static_cast<std::size_t>(i) < widths.size()
                   ? static_cast<double>(widths[static_cast<std::size_t>(i)])
                   : 0.0;
    };
    const double s = BackingScale();
    std::int64_t t = 0;
    for (std::int64_t k = 0; k < first; ++k) t = Trunc(widthAt(k) * mZoom + static_cast<double>(t));
    const std::int64_t requiredHeight = Trunc(std::ceil(static_cast<double>(Height()) * mZoom) * s + s);
    for (std::int64_t i = first; i <= last; ++i) {
        const std::int64_t requiredWidth = Trunc(std::ceil(widthAt(i) * mZoom) * s + s);
        fw::PictureRef& picture = DraggingColumnImages[static_cast<std::size_t>(i)];
        if (picture && (picture->PixelWidth() != requiredWidth || picture->PixelHeight() < requiredHeight))
            picture.reset();
        if (!picture) picture = render_Column(i, false, requiredWidth);
        SetPixelResolution(picture, s);
        g.DrawPicture(picture, static_cast<double>(t) - x * mZoom, -y);
        t = Trunc(widthAt(i) * mZoom + static_cast<double>(t));
    }
    const double contentPixels = layerWidth * mZoom * s;
    if (static_cast<double>(t) < contentPixels && last == iColumnCount() - 1) {
        fw::PictureRef filler =
            render_Column(n, false, std::max<std::int64_t>(1, Trunc(contentPixels - static_cast<double>(t))));
        SetPixelResolution(filler, s);
        g.DrawPicture(filler, static_cast<double>(t) - x * mZoom, -y);
    }
    if (!(left < 0)) return;
    t = 0;
    for (std::int64_t j = 0; j < mLockedColumnCount && j <= n; ++j) {
        fw::PictureRef& picture = DraggingColumnImages[static_cast<std::size_t>(j)];
        picture = render_Column(j, false, -1);
        SetPixelResolution(picture, s);
        g.DrawPicture(picture, static_cast<double>(t), -y);
        t = Trunc(widthAt(j) * mZoom + static_cast<double>(t));
    }
    if (t > 0) {
        g.SetForeColor(fw::Color::FromPacked(0x44666666));
        g.DrawLine(static_cast<double>(t) - 1, 0, static_cast<double>(t) - 1, g.Height());
        g.SetForeColor(fw::Color::FromPacked(0xEE000000));
        g.DrawLine(static_cast<double>(t), 0, static_cast<double>(t), g.Height());
    }
}

// ---- the translucent heading ----

DataViewInternals::VibrantHeaderFrame DataViewInternals::CalculateVibrantHeaderFrame(const VibrantHeaderInputs& in) {
    VibrantHeaderFrame f;
    const double z = in.appliedZoom;
    const double hh = in.headingHeight;
    if (in.staticHeader)
        f.y = in.viewHeight - std::ceil(hh * z - in.headerOffset);
    else
        f.y = in.viewHeight -
              std::ceil(std::max(0.0, static_cast<double>(Trunc(in.boundsTop))) - hh * z - in.headerOffset);
    if (in.bordered) {
        f.x = std::max(1.0, static_cast<double>(Trunc(in.boundsLeft)));
        f.width = std::min(static_cast<double>(Trunc(in.boundsWidth)), in.viewWidth - 2);
        f.y -= 1;
    } else {
        f.x = std::max(0.0, static_cast<double>(Trunc(in.boundsLeft)));
        f.width = std::min(static_cast<double>(Trunc(in.boundsWidth)), in.viewWidth);
    }
    f.height = std::ceil(hh * in.zoom);
    return f;
}

bool DataViewInternals::iEnableVibrancy(bool, bool flag, std::int64_t code, std::int64_t blending,
                                        NSVisualEffectMaterials material) {
    const bool answer = ZarvoScrollingCanvas::EnableVibrancy(false, flag, code, blending, material);
    doRaiseThemechanged();
    return answer;
}

void DataViewInternals::iEnableVibrantHeader() {
    if (MyVibrantView) return;
    iStaticHeader = true;
    // There is no visual-effect view to put behind the heading here: the
    // overlay keeps drawing the (now static) heading over its own background.
}

void DataViewInternals::AdjustVibrantHeader() {
    if (!MyVibrantView) return;
    VibrantHeaderInputs in;
    if (mbounds) {
        in.boundsLeft = mbounds->left();
        in.boundsTop = mbounds->top();
        in.boundsWidth = mbounds->width();
    }
    in.viewWidth = static_cast<double>(Width());
    in.viewHeight = static_cast<double>(Height());
    in.headingHeight = static_cast<double>(iHeadingHeight());
    in.appliedZoom = lZoom;
    in.zoom = mZoom;
    in.headerOffset = static_cast<double>(miHeaderOffset);
    in.staticHeader = iStaticHeader;
    in.bordered = Bordered();
    const VibrantHeaderFrame f = CalculateVibrantHeaderFrame(in);
    MyVibrantView->setGeometry(static_cast<int>(f.x), static_cast<int>(in.viewHeight - f.y - f.height),
                               static_cast<int>(f.width), static_cast<int>(f.height));
    if (MyHeaderView) MyHeaderView->update();
}

}  // namespace ZarvoDataView::Internal
