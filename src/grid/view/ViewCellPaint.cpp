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

}  // namespace ZarvoDataView::Internal
