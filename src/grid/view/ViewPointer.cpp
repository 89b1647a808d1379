// The pointer over the grid with no button down (the cell under it, the
// owner's cell enter, exit and move events, the help tag, the heading column
// and the resize cursor), the pointer leaving the control, and the wheel.

#include <cmath>
#include <cstdint>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/DataViewInternalsPrivate.h"

namespace ZarvoDataView::Internal {

namespace {

std::int64_t Trunc(double v) { return static_cast<std::int64_t>(v); }

}  // namespace

// Fills the canvas's move, exit and wheel slots with the handlers below.
void DataViewInternalsPrivate::ConnectPointerEvents() {
    q->ZarvoScrollingCanvas::MouseMoveScrollingLayer = [this](double x, double y) {
        return q->ViewMouseMoveScrollingLayer(x, y);
    };
    q->ZarvoScrollingCanvas::MouseExit = [this] { q->ViewMouseExit(); };
    q->ZarvoScrollingCanvas::MouseWheelOverlayLayer = [this](std::int64_t x, std::int64_t y, std::int64_t dx,
                                                          std::int64_t dy) {
        return q->ViewMouseWheelOverlayLayer(x, y, dx, dy);
    };
    q->ZarvoScrollingCanvas::MouseWheelScrollingLayer = [this](double x, double y, double& dx, double& dy) {
        return q->ViewMouseWheelScrollingLayer(x, y, dx, dy);
    };
}

// A pointer move with no button down (content points): follows the cell
// under the pointer (CellMouseEnter, CellMouseExit, CellMouseMove, the
// help tag), the heading column and the resize cursor on the heading.
// True only on an inner column edge of the heading.
bool DataViewInternals::ViewMouseMoveScrollingLayer(double x, double y) {
    const double z = lZoom;
    const double m = mZoom;
    const double L = mbounds ? mbounds->left() : 0.0;
    const double T = mbounds ? mbounds->top() : 0.0;

    // Locked rows and columns do not scroll: a pointer over them is over
    // their unscrolled content position. Whether the pointer is on the
    // heading strip is told from where it really is (a locked row's
    // unscrolled position lies above the scrolled heading).
    const double pointerY = y;
    const double v = y + T / z;
    const auto hs = static_cast<double>(Calculate_HeadingSpace(false));
    const auto lrs = static_cast<double>(Calculate_LockedRowSpace(false));
    if (hs < v && v <= hs + lrs) y = v;
    if (d_->mLockedColumnCount > 0 && L < 0) {
        std::int64_t w = 0;
        for (std::int64_t i = 0; i < d_->mLockedColumnCount; ++i)
            w = Trunc(static_cast<double>(w) + static_cast<double>(mColumnWidth(DisplayColumn(i))) * m);
        if (static_cast<double>(w) / z >= x + L / z) x = x + L / m;
    }

    const OptionalCell cell = Find_CellFromXY(Trunc(x), Trunc(y), true, false);

    // Group rows show their show/hide link only while hovered.
    const std::int64_t newRow = cell ? cell->row : -1;
    const std::int64_t oldRow = d_->gesture_.MousingCell ? d_->gesture_.MousingCell->row : -1;
    if (newRow != oldRow) {
        if (iRowIsGroup(newRow)) iInvalidateRow(newRow);
        if (iRowIsGroup(oldRow)) {
            if (d_->gesture_.MousingCell && iCellContainer(d_->gesture_.MousingCell->row, mapColumnGet(DisplayColumn(d_->gesture_.MousingCell->column))))
                AdjustContainers(-100, -100, false, false);
            iInvalidateRow(oldRow);
        }
    }

    // Off every cell: the cell the owner was last told about is left. (That
    // is the hovered cell, except after a move that stopped on a heading
    // edge, which leaves the hovered cell on the heading row.)
    if (!cell && d_->gesture_.MousingCell && d_->gesture_.LastMousingCell)
        ZarvoRaise(CellMouseExit, d_->gesture_.LastMousingCell->row, mapColumnGet(DisplayColumn(d_->gesture_.LastMousingCell->column)).value);

    // While a cell's pop-up or date picker is open no cell is hovered.
    d_->gesture_.MousingCell = d_->PopupOpen() ? std::nullopt : cell;

    // The heading strip: the column under the pointer and the resize cursor.
    const double t = ScrollPositionY() / z;
    const double headingBottom = t + static_cast<double>(Calculate_HeadingSpace(true)) / z;
    const bool onHeadingBand = d_->settings.mColumnsResizable && x >= 0 && x < static_cast<double>(ScrollingLayerWidth()) + 3 &&
                               t + static_cast<double>(d_->settings.miHeaderOffset) / m < pointerY && pointerY < headingBottom;
    if (!onHeadingBand) {
        d_->setHeaderHoverColumn(-1);
        setMouseCursor(fw::MouseCursor::Standard);
    } else {
        const DataSource& store = Store();
        const auto n = static_cast<std::int64_t>(ColumnWidths().size());
        double s = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            if (x > s) d_->setHeaderHoverColumn(i);
            s += static_cast<double>(mColumnWidth(DisplayColumn(i)));
        }
        s = 0;
        for (std::int64_t j = 0; j + 1 < n; ++j) {
            s += static_cast<double>(mColumnWidth(DisplayColumn(j)));
            if (s - 3 / z < x && x < s + 3 / z) {
                const ListColumnRef record = store.Column(j);
                const bool resizable = record && record->UserResizable && !record->Hidden;
                setMouseCursor(resizable ? fw::MouseCursor::SplitterEastWest : fw::MouseCursor::Standard);
                return true;
            }
        }
        fw::MouseCursor cursor = fw::MouseCursor::Standard;
        if (n > 0) {
            s += static_cast<double>(mColumnWidth(DisplayColumn(n - 1)));
            const ListColumnRef record = store.Column(n - 1);
            if (s - 3 < x && x < s + 3 && record && record->UserResizable) cursor = fw::MouseCursor::SplitterEastWest;
        }
        setMouseCursor(cursor);
    }

    // A pointer on the heading strip is over no cell of the owner's.
    if (pointerY < headingBottom && d_->gesture_.MousingCell) d_->gesture_.MousingCell = GridCell{-1, d_->gesture_.MousingCell->column};

    const std::int64_t c = d_->gesture_.MousingCell ? mapColumnGet(DisplayColumn(d_->gesture_.MousingCell->column)).value : 0;

    if (d_->gesture_.MousingCell && (!d_->gesture_.LastMousingCell || d_->gesture_.LastMousingCell->column >= 0)) {
        if (!d_->gesture_.LastMousingCell || *d_->gesture_.LastMousingCell != *d_->gesture_.MousingCell) {
            d_->HoveringTimer->setMode(0);
            if (d_->gesture_.LastMousingCell)
                ZarvoRaise(CellMouseExit, d_->gesture_.LastMousingCell->row,
                           mapColumnGet(DisplayColumn(d_->gesture_.LastMousingCell->column)).value);
            SetHelpTag("");
            if (d_->gesture_.MousingCell->row > -1) {
                ZarvoRaise(CellMouseEnter, d_->gesture_.MousingCell->row, c);
                SetHelpTag(Store().CellHelpTag(d_->gesture_.MousingCell->row, d_->gesture_.MousingCell->column));
            } else {
                d_->gesture_.MousingCell.reset();
            }
        }
    }

    d_->gesture_.LastMousingCell = d_->gesture_.MousingCell;

    if (d_->gesture_.MousingCell) {
        const fw::Rect r = Calculate_RectFromCell(d_->gesture_.MousingCell->row, DisplayColumn(d_->gesture_.MousingCell->column), false, false);
        ZarvoRaise(CellMouseMove, d_->gesture_.MousingCell->row, c, Trunc(x - static_cast<double>(r.Left)),
                   Trunc(y - static_cast<double>(r.Top)));
    }
    return false;
}

void DataViewInternals::ViewMouseExit() {
    if (d_->gesture_.MousingCell) {
        const GridCell left = *d_->gesture_.MousingCell;
        const OwnerColumn column = mapColumnGet(DisplayColumn(left.column));
        ZarvoRaise(CellMouseExit, left.row, column.value);
        d_->gesture_.MousingCell.reset();
        iInvalidateCell(left.row, column);
    }
    ZarvoRaise(MouseExit);
    setMouseCursor(fw::MouseCursor::Standard);
    d_->setHeaderHoverColumn(-1);
    d_->gesture_.MousingCell.reset();
    d_->gesture_.LastMousingCell.reset();
    SetHelpTag("");
}

// Moves the embedded containers with the first wheel event of a gesture
// and out of view with the second; always false.
bool DataViewInternals::ViewMouseWheelOverlayLayer(std::int64_t x, std::int64_t y, std::int64_t, std::int64_t) {
    // The live containers follow the first wheel event of a gesture and are
    // moved out of view from the second on.
    if (DuringScroll == 1)
        AdjustContainers(x, y, false, false);
    else if (DuringScroll == 2)
        AdjustContainers(-1000, -1000, false, false);
    return false;
}

// The owner's MouseWheel first; with iSnapToRowTops a mostly vertical
// scroll jumps to a row top, a mostly horizontal one loses its vertical
// part.
bool DataViewInternals::ViewMouseWheelScrollingLayer(double x, double y, double& deltaX, double& deltaY) {
    if (ZarvoRaise(MouseWheel, false, Trunc(x), Trunc(y), Trunc(deltaX), Trunc(deltaY))) return true;
    if (!d_->settings.iSnapToRowTops) return false;
    if (std::abs(deltaY) <= std::abs(deltaX)) {
        deltaY = 0;
        return false;
    }
    const double z = lZoom;
    const double s = ScrollPositionY() / z;
    // One unit of nudge: a scroll that starts on a row top always leaves it.
    std::int64_t target =
        deltaY > 0 ? RowFromY(Trunc(s + 1 + deltaY), false) + 1 : RowFromY(Trunc(s - 1 + deltaY), false);
    if (target < 0) target = 0;
    const fw::Rect area = mScrollerBounds;
    ScrollToRect(Trunc((static_cast<double>(area.Left) + ScrollPositionX()) / z),
                 Trunc(static_cast<double>(area.Top) / z + static_cast<double>(RowTop(target))),
                 Trunc(static_cast<double>(area.Width) / z), Trunc(static_cast<double>(area.Height) / z), 0);
    return true;
}

double DataViewInternals::WheelLineHeight() const { return iDefaultRowHeight(); }

std::int64_t DataViewInternals::HeaderHoverColumn() const { return d_->gesture_.mHeaderHoverColumn; }
void DataViewInternalsPrivate::setHeaderHoverColumn(std::int64_t column) { gesture_.mHeaderHoverColumn = column; }

}  // namespace ZarvoDataView::Internal
