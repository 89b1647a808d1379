// Printing, drawn by the renderer: rows laid out on the pages of any graphics
// (a printer page, a PDF page, a picture), one call per page, with the
// per-cell print events; and the height one page needs for every row. The
// view's operations of the same names forward here.

#include <QPalette>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/CellContainer.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/CellRules.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/GridRenderer.h"
#include "platform/core/Errors.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/SystemColors.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

namespace {

std::int64_t Trunc(double v) { return ZarvoGeometry::TruncToInteger(v); }
double D(std::int64_t v) { return static_cast<double>(v); }

bool IsSystemFont(const std::string& name) {
    return name.empty() || QString::fromStdString(name).compare("System", Qt::CaseInsensitive) == 0;
}

// The printed columns as the owner numbers them, and the display position of
// each.
struct PrintedColumns {
    std::vector<std::int64_t> owner;
    std::vector<std::int64_t> display;
};

// The owner's list, or every column when it is empty. A column outside the
// store fails.
PrintedColumns ResolveColumns(const GridFrame& frame, const DataSource& store,
                              const std::vector<std::int64_t>& columns) {
    PrintedColumns out;
    out.owner = columns;
    if (out.owner.empty())
        for (std::int64_t c = 0; c < store.ColumnCount(); ++c) out.owner.push_back(c);
    out.display.reserve(out.owner.size());
    for (std::int64_t c : out.owner) {
        const DisplayColumn d = DisplayColumnOf(store, frame.columnsByInsertionOrder, OwnerColumn(c));
        if (d.value < 0 || d.value >= store.ColumnCount())
            throw fw::OutOfBoundsException("The column " + std::to_string(c) + " to print is not in the grid");
        out.display.push_back(d.value);
    }
    return out;
}

}  // namespace

std::int64_t GridRenderer::iPrintHeight(bool exposeAllText, const std::vector<std::int64_t>& columns,
                                             std::int64_t width) {
    const FrameScope scope(*this);
    const DataSource& store = Store();
    const PrintedColumns printed = ResolveColumns(Frame(), store, columns);
    if (width == -1) width = Frame().view.width;
    const std::vector<std::int64_t> widths = ColumnLayout::Calculate_ColumnWidths(store, printed.display, width);
    std::int64_t total = 0;
    for (std::int64_t w : widths) total += w;
    const double scale = total > 0 ? std::min(1.0, D(width) / D(total)) : 1.0;
    std::int64_t height = Trunc(D(Frame().view.headingHeight) * scale);
    const std::int64_t count = store.Count();
    for (std::int64_t row = 0; row < count; ++row) {
        height = Trunc(D(height) +
                       D(view_.RendererFittedRowHeight(row, exposeAllText, printed.display, widths, total)) * scale);
    }
    return height;
}

double GridRenderer::iPrintPage(fw::Graphics& g, const PrintRequest& request) {
    const FrameScope scope(*this);
    const DataSource& store = Store();
    if (!(request.scale > 0) || !std::isfinite(request.scale))
        throw fw::InvalidArgumentException("The print scale must be a positive number");
    if (!std::isfinite(request.startRow) || request.startRow < 0)
        throw fw::InvalidArgumentException("The row to start a printed page at must not be negative");

    // Columns, page size, widths and the scale that fits them to the page.
    const PrintedColumns printed = ResolveColumns(Frame(), store, request.columns);
    const std::int64_t pageWidth = request.pageWidth == 0 ? Trunc(g.Width()) : request.pageWidth;
    const std::int64_t pageHeight = request.pageHeight == 0 ? Trunc(g.Height()) : request.pageHeight;
    std::vector<std::int64_t> colWidths;
    if (!request.columns.empty() && request.widths.size() == request.columns.size()) {
        colWidths = request.widths;
    } else {
        colWidths = ColumnLayout::Calculate_ColumnWidths(store, printed.display, Trunc(D(pageWidth) / request.scale));
    }
    std::int64_t total = 0;
    for (std::int64_t w : colWidths) total += w;
    const double eff = total > 0 ? std::min(request.scale, D(pageWidth) / D(total)) : request.scale;
    const std::int64_t headingHeight = request.drawHeader ? Trunc(D(Frame().view.headingHeight) * eff) : 0;
    const std::size_t n = printed.owner.size();

    // The system's text colour, for cells and columns without one.
    const fw::Color systemText =
        fw::SystemColors::Named("textColor", Frame().palette).value_or(fw::Color::RGB(0, 0, 0));
    const CellPaintContext context = PaintContext();
    const std::string& gridFont = context.look.textFont;
    const double gridSize = context.look.textSize;

    // The first row, shifted up by the part already printed.
    const std::int64_t count = store.Count();
    std::int64_t row = static_cast<std::int64_t>(std::floor(request.startRow));
    const double fraction = request.startRow - std::floor(request.startRow);
    std::int64_t currentTop = headingHeight;
    if (row < count && fraction > 0) {
        const double first =
            D(view_.RendererFittedRowHeight(row, request.exposeAllText, printed.display, colWidths, -1)) * eff *
            fraction;
        currentTop = Trunc(D(headingHeight) - first);
    }

    // Layout: one record per printed cell, row by row, left to right.
    std::vector<CellInfoRef> cells;
    std::int64_t lastHeight = 0;
    while (row < count) {
        // A full page takes no further row, however tall: a row split at the
        // bottom is the last one laid out.
        if (currentTop >= pageHeight) break;
        const std::int64_t height =
            Trunc(D(view_.RendererFittedRowHeight(row, request.exposeAllText, printed.display, colWidths, -1)) * eff);
        const std::int64_t bottom = currentTop + height;
        if (bottom > pageHeight && D(height) < D(pageHeight) / 4) break;
        const std::int64_t ownRowHeight = OwnRowHeight(Store(), row);
        std::int64_t cellLeft = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const std::int64_t display = printed.display[j];
            const std::int64_t ownerColumn = printed.owner[j];
            const std::int64_t columnWidth = Trunc(D(colWidths[j]) * eff);
            if (Frame().coverage->SpanAnchor(row, display) >= 0) {
                cellLeft += columnWidth;
                continue;
            }
            std::int64_t width = columnWidth;
            const std::int64_t span = store.ColumnSpan(row, display);
            for (std::int64_t k = 1; k < span && j + static_cast<std::size_t>(k) < n; ++k)
                width = Trunc(D(width) + D(colWidths[j + static_cast<std::size_t>(k)]) * eff);

            auto info = std::make_shared<ZarvoDataView::CellInfo>();
            info->Row = row;
            info->Column = ownerColumn;
            info->X = request.left + cellLeft;
            info->Y = request.top + currentTop;
            info->Width = width;
            info->RowHeight = height;
            const std::int64_t own = CellHeightAt(Store(), row, DisplayOf(OwnerColumn(ownerColumn)));
            info->Height = own != ownRowHeight ? own : height;
            const PrintedCellLook attributes = view_.RendererPrintedLook(row, OwnerColumn(ownerColumn));
            info->BGColor = attributes.background;
            std::string font = attributes.font;
            if (IsSystemFont(font)) font = gridFont;
            if (IsSystemFont(font)) font = "Helvetica";
            double size = static_cast<double>(attributes.textSize);
            if (size == 0) size = gridSize;
            if (size == 0) size = 12;
            info->TextFont = font;
            info->TextSize = Trunc(size);
            info->Bold = attributes.bold;
            info->Italic = attributes.italic;
            fw::Color text = attributes.textColour;
            if (text == fw::Color::NoColor()) text = store.Column(display)->TextColor;
            if (text == fw::Color::NoColor()) text = systemText;
            info->TextColor = text;
            cells.push_back(std::move(info));
            cellLeft = Trunc(D(cellLeft) + D(colWidths[j]) * eff);
        }
        currentTop += height;
        ++row;
        lastHeight = height;
    }

    // Drawing, last cell first; a handler's changes to the record steer the
    // default drawing. The cell as its record places it when drawn.
    auto printedCell = [&](const CellInfoRef& info, std::int64_t height) {
        CellPaintCall cell;
        cell.x = info->X;
        cell.y = info->Y;
        cell.width = info->Width;
        cell.height = height;
        cell.row = info->Row;
        cell.column = DisplayOf(OwnerColumn(info->Column)).value;
        cell.scale = eff;
        cell.printing = true;
        return cell;
    };
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        const CellInfoRef& info = *it;
        if (const std::shared_ptr<ZarvoDataView::CellContainer> container =
                store.CellContainer(info->Row, DisplayOf(OwnerColumn(info->Column)).value);
            container && container->PrintCell(g, info)) {
            continue;
        }
        if (request.drawBackground && !ZarvoRaise(events_.PrintCellBG, false, g, info)) {
            // The printed rectangle exactly: the row's height goes in
            // unscaled and unrounded, so that at the page's scale it is the
            // printed height again.
            CellPaintCall cell = printedCell(info, info->RowHeight);
            cell.rowHeight = D(info->RowHeight) / eff;
            cell.background = info->BGColor;
            PaintCellBackground(g, cell, context);
        }
        if (!ZarvoRaise(events_.PrintCell, false, g, info)) {
            CellPaintCall cell = printedCell(info, info->Height);
            cell.background = fw::Color::NoColor();
            cell.containerOffsetX = request.containerOffsetX;
            cell.containerOffsetY = request.containerOffsetY;
            cell.wrapAll = request.exposeAllText;
            PaintCellContent(g, cell, context);
        }
    }
    ZarvoRaise(events_.PrintCellBorders, cells);

    // The next page's start: a row split at the bottom carries its printed
    // part as the fraction.
    double next = D(row);
    if (currentTop > pageHeight && lastHeight > 0) {
        next = D(row) - 1 + (1 - D(currentTop - pageHeight) / D(lastHeight));
    }

    // The heading last, over the part of a continued row printed before.
    if (request.drawHeader && headingHeight > 0) {
        double x = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const double columnWidth = D(colWidths[j]) * eff;
            std::shared_ptr<fw::Graphics> band =
                g.Clip(D(request.left) + x, D(request.top), columnWidth, D(headingHeight));
            host_.RendererHeading().PaintHeadingCell(*band, store.Column(printed.display[j])->Heading,
                                                     printed.display[j], 0, Trunc(columnWidth), headingHeight, eff,
                                                     true, true, -1);
            x += D(Trunc(columnWidth));
        }
    }

    host_.RendererRefresh();
    return next;
}

}  // namespace ZarvoDataView::Internal
