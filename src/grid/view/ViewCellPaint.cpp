// Painting of cells: the focused cell's outline.

#include <QWidget>

#include <algorithm>
#include <cmath>

#include "grid/view/DataViewInternals.h"
#include "platform/draw/Graphics.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

fw::Color DataViewInternals::SoftenedFocusColor(fw::Color color) {
    const double value = 0.5 + std::abs((color.Value() - 0.5) * 0.7);
    return fw::Color::HSV(color.Hue(), color.Saturation(), value);
}

void DataViewInternals::Draw_CellRect(fw::Graphics& g, double offsetX, double offsetY, double rowShift,
                                      double scale) {
    const OptionalCell cell = FocusedCell();
    if (!cell) return;
    const QWidget* widget = NativeWidget();
    const bool focused = FocusIsChild() && widget != nullptr && widget->isActiveWindow();
    fw::Color base = iListDisabledHighlightColor();
    if (focused) {
        // A dictionary read while the view had no window is empty: the
        // unfocused colour stands in.
        if (auto it = SystemColorsDict.find("FocusColor"); it != SystemColorsDict.end()) base = it->second;
    }
    fw::Rect r = Calculate_RectFromCell(cell->row, DisplayColumn(cell->column), false, false);
    if (FolderAnimationEndRow >= 0 && FolderAnimationEndRow <= cell->row) {
        r.Top = ZarvoGeometry::TruncToInteger(static_cast<double>(r.Top) + rowShift);
    }
    g.SetForeColor(SoftenedFocusColor(base));
    g.SetPenWidth(std::max(1.0, scale));
    if (ZarvoRaise(DrawCellRect, false, g, r, cell->row, mapColumnGet(DisplayColumn(cell->column)).value)) return;
    const double x = static_cast<double>(r.Left) * scale - scale * offsetX - 1;
    const double y = std::ceil(static_cast<double>(r.Top) * scale) - std::floor(scale * offsetY) - 1;
    g.DrawRect(x, y, static_cast<double>(r.Width) * scale + 2, static_cast<double>(r.Height) * scale + 2);
}


// ---- cells: background and content painters ----

void DataViewInternals::Render_CellBG(fw::Graphics& g, std::int64_t x, std::int64_t row, std::int64_t column,
                                      std::int64_t width, std::int64_t height, double rowHeight, fw::Color colour,
                                      std::int64_t y) {
    (void)row;
    (void)column;
    (void)rowHeight;
    if (colour.Alpha() == 255) return;
    g.SetForeColor(colour);
    g.FillRect(static_cast<double>(x), static_cast<double>(y), static_cast<double>(width),
               static_cast<double>(height));
}

void DataViewInternals::Render_CellText(fw::Graphics& g, std::int64_t x, std::int64_t row, std::int64_t column,
                                        std::int64_t width, std::int64_t height, double scale, fw::Color background,
                                        bool dropTarget, bool groupRow, bool folder, std::int64_t y, bool printing,
                                        bool opaqueBackground, std::int64_t containerOffsetX,
                                        std::int64_t containerOffsetY, bool wrapAll) {
    (void)background;
    (void)dropTarget;
    (void)groupRow;
    (void)folder;
    (void)containerOffsetX;
    (void)containerOffsetY;
    const DataSource& store = Store();
    if (row < 0 || row > store.Count() - 1) return;
    const std::int64_t padding = ZarvoGeometry::TruncToInteger(static_cast<double>(miCellPadding) * scale);
    DrawString(g, store.CellText(row, column), x + padding, y, width - 2 * padding, height, 0, 0, iTextFont(),
               false, false, iTextSize() * scale, iTextColor(), printing, wrapAll ? 1 : 0, opaqueBackground,
               miCellPadding);
}
}  // namespace ZarvoDataView::Internal
