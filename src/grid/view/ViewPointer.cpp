// The pointer over the grid with no button down (the cell under it, the
// owner's cell enter, exit and move events, the help tag, the heading column
// and the resize cursor), the pointer leaving the control, and the wheel.

#include <cmath>
#include <cstdint>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellContainerPlacing.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridSelection.h"
#include "grid/view/GridRendererFace.h"

namespace ZarvoDataView::Internal {

namespace {

std::int64_t Trunc(double v) { return static_cast<std::int64_t>(v); }

}  // namespace

// Fills the canvas's move, exit and wheel slots with the handlers below.
void DataViewInternalsPrivate::ConnectPointerEvents() {
    q->ZarvoScrollingCanvas::MouseMoveScrollingLayer = [this](double x, double y) {
        return ViewMouseMoveScrollingLayer(x, y);
    };
    q->ZarvoScrollingCanvas::MouseExit = [this] { ViewMouseExit(); };
    q->ZarvoScrollingCanvas::MouseWheelOverlayLayer = [this](std::int64_t x, std::int64_t y, std::int64_t dx,
                                                          std::int64_t dy) {
        return ViewMouseWheelOverlayLayer(x, y, dx, dy);
    };
    q->ZarvoScrollingCanvas::MouseWheelScrollingLayer = [this](double x, double y, double& dx, double& dy) {
        return ViewMouseWheelScrollingLayer(x, y, dx, dy);
    };
}

// A pointer move with no button down (content points): follows the cell
// under the pointer (CellMouseEnter, CellMouseExit, CellMouseMove, the
// help tag), the heading column and the resize cursor on the heading.
// True only on an inner column edge of the heading.
bool DataViewInternalsPrivate::ViewMouseMoveScrollingLayer(double x, double y) {
    const double z = q->lZoom;
    const double m = q->mZoom;
    const double L = q->mbounds ? q->mbounds->left() : 0.0;
    const double T = q->mbounds ? q->mbounds->top() : 0.0;

    // Locked rows and columns do not scroll: a pointer over them is over
    // their unscrolled content position. Whether the pointer is on the
    // heading strip is told from where it really is (a locked row's
    // unscrolled position lies above the scrolled heading).
    const double pointerY = y;
    const double v = y + T / z;
    const auto hs = static_cast<double>(q->Calculate_HeadingSpace(false));
    const auto lrs = static_cast<double>(rows_.LockedRowSpace(false));
    if (hs < v && v <= hs + lrs) y = v;
    if (geometry_->iLockedColumnCount() > 0 && L < 0) {
        std::int64_t w = 0;
        for (std::int64_t i = 0; i < geometry_->iLockedColumnCount(); ++i)
            w = Trunc(static_cast<double>(w) + static_cast<double>(geometry_->mColumnWidth(DisplayColumn(i))) * m);
        if (static_cast<double>(w) / z >= x + L / z) x = x + L / m;
    }

    const OptionalCell cell = selection_->CellAt(Trunc(x), Trunc(y), true, false);

    // Group rows show their show/hide link only while hovered.
    const std::int64_t newRow = cell ? cell->row : -1;
    const std::int64_t oldRow = gesture_.MousingCell ? gesture_.MousingCell->row : -1;
    if (newRow != oldRow) {
        if (q->iRowIsGroup(newRow)) q->iInvalidateRow(newRow);
        if (q->iRowIsGroup(oldRow)) {
            if (gesture_.MousingCell && cellAttributes_->iCellContainer(gesture_.MousingCell->row, q->mapColumnGet(DisplayColumn(gesture_.MousingCell->column))))
                containerPlacing_->AdjustContainers(-100, -100, false, false);
            q->iInvalidateRow(oldRow);
        }
    }

    // Off every cell: the cell the owner was last told about is left. (That
    // is the hovered cell, except after a move that stopped on a heading
    // edge, which leaves the hovered cell on the heading row.)
    if (!cell && gesture_.MousingCell && gesture_.LastMousingCell)
        ZarvoRaise(q->CellMouseExit, gesture_.LastMousingCell->row, q->mapColumnGet(DisplayColumn(gesture_.LastMousingCell->column)).value);

    // While a cell's pop-up or date picker is open no cell is hovered.
    gesture_.MousingCell = renderer_->PopupOpen() ? std::nullopt : cell;

    // The heading strip: the column under the pointer and the resize cursor.
    const double t = q->ScrollPositionY() / z;
    const double headingBottom = t + static_cast<double>(q->Calculate_HeadingSpace(true)) / z;
    const bool onHeadingBand = properties_.Settings().mColumnsResizable && x >= 0 && x < static_cast<double>(q->ScrollingLayerWidth()) + 3 &&
                               t + static_cast<double>(properties_.Settings().miHeaderOffset) / m < pointerY && pointerY < headingBottom;
    if (!onHeadingBand) {
        gesture_.mHeaderHoverColumn = -1;
        q->setMouseCursor(fw::MouseCursor::Standard);
    } else {
        const DataSource& store = q->Store();
        const auto n = static_cast<std::int64_t>(q->ColumnWidths().size());
        double s = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            if (x > s) gesture_.mHeaderHoverColumn = i;
            s += static_cast<double>(geometry_->mColumnWidth(DisplayColumn(i)));
        }
        s = 0;
        for (std::int64_t j = 0; j + 1 < n; ++j) {
            s += static_cast<double>(geometry_->mColumnWidth(DisplayColumn(j)));
            if (s - 3 / z < x && x < s + 3 / z) {
                const ListColumnRef record = store.Column(j);
                const bool resizable = record && record->UserResizable && !record->Hidden;
                q->setMouseCursor(resizable ? fw::MouseCursor::SplitterEastWest : fw::MouseCursor::Standard);
                return true;
            }
        }
        fw::MouseCursor cursor = fw::MouseCursor::Standard;
        if (n > 0) {
            s += static_cast<double>(geometry_->mColumnWidth(DisplayColumn(n - 1)));
            const ListColumnRef record = store.Column(n - 1);
            if (s - 3 < x && x < s + 3 && record && record->UserResizable) cursor = fw::MouseCursor::SplitterEastWest;
        }
        q->setMouseCursor(cursor);
    }

    // A pointer on the heading strip is over no cell of the owner's.
    if (pointerY < headingBottom && gesture_.MousingCell) gesture_.MousingCell = GridCell{-1, gesture_.MousingCell->column};

    const std::int64_t c = gesture_.MousingCell ? q->mapColumnGet(DisplayColumn(gesture_.MousingCell->column)).value : 0;

    if (gesture_.MousingCell && (!gesture_.LastMousingCell || gesture_.LastMousingCell->column >= 0)) {
        if (!gesture_.LastMousingCell || *gesture_.LastMousingCell != *gesture_.MousingCell) {
            HoveringTimer->setMode(0);
            if (gesture_.LastMousingCell)
                ZarvoRaise(q->CellMouseExit, gesture_.LastMousingCell->row,
                           q->mapColumnGet(DisplayColumn(gesture_.LastMousingCell->column)).value);
            SetHelpTag("");
            if (gesture_.MousingCell->row > -1) {
                ZarvoRaise(q->CellMouseEnter, gesture_.MousingCell->row, c);
                SetHelpTag(q->Store().CellHelpTag(gesture_.MousingCell->row, gesture_.MousingCell->column));
            } else {
                gesture_.MousingCell.reset();
            }
        }
    }

    gesture_.LastMousingCell = gesture_.MousingCell;

    if (gesture_.MousingCell) {
        const fw::Rect r = geometry_->Calculate_RectFromCell(gesture_.MousingCell->row, DisplayColumn(gesture_.MousingCell->column), false, false);
        ZarvoRaise(q->CellMouseMove, gesture_.MousingCell->row, c, Trunc(x - static_cast<double>(r.Left)),
                   Trunc(y - static_cast<double>(r.Top)));
    }
    return false;
}

void DataViewInternalsPrivate::ViewMouseExit() {
    if (gesture_.MousingCell) {
        const GridCell left = *gesture_.MousingCell;
        const OwnerColumn column = q->mapColumnGet(DisplayColumn(left.column));
        ZarvoRaise(q->CellMouseExit, left.row, column.value);
        gesture_.MousingCell.reset();
        q->iInvalidateCell(left.row, column);
    }
    ZarvoRaise(q->MouseExit);
    q->setMouseCursor(fw::MouseCursor::Standard);
    gesture_.mHeaderHoverColumn = -1;
    gesture_.MousingCell.reset();
    gesture_.LastMousingCell.reset();
    SetHelpTag("");
}

// Moves the embedded containers with the first wheel event of a gesture
// and out of view with the second; always false.
bool DataViewInternalsPrivate::ViewMouseWheelOverlayLayer(std::int64_t x, std::int64_t y, std::int64_t, std::int64_t) {
    // The live containers follow the first wheel event of a gesture and are
    // moved out of view from the second on.
    if (q->DuringScroll == 1)
        containerPlacing_->AdjustContainers(x, y, false, false);
    else if (q->DuringScroll == 2)
        containerPlacing_->AdjustContainers(-1000, -1000, false, false);
    return false;
}

// The owner's MouseWheel first; with iSnapToRowTops a mostly vertical
// scroll jumps to a row top, a mostly horizontal one loses its vertical
// part.
bool DataViewInternalsPrivate::ViewMouseWheelScrollingLayer(double x, double y, double& deltaX, double& deltaY) {
    if (ZarvoRaise(q->MouseWheel, false, Trunc(x), Trunc(y), Trunc(deltaX), Trunc(deltaY))) return true;
    if (!properties_.Settings().iSnapToRowTops) return false;
    if (std::abs(deltaY) <= std::abs(deltaX)) {
        deltaY = 0;
        return false;
    }
    const double z = q->lZoom;
    const double s = q->ScrollPositionY() / z;
    // One unit of nudge: a scroll that starts on a row top always leaves it.
    std::int64_t target =
        deltaY > 0 ? rows_.RowFromY(Trunc(s + 1 + deltaY), false) + 1 : rows_.RowFromY(Trunc(s - 1 + deltaY), false);
    if (target < 0) target = 0;
    const fw::Rect area = q->mScrollerBounds;
    q->ScrollToRect(Trunc((static_cast<double>(area.Left) + q->ScrollPositionX()) / z),
                 Trunc(static_cast<double>(area.Top) / z + static_cast<double>(rows_.RowTop(target))),
                 Trunc(static_cast<double>(area.Width) / z), Trunc(static_cast<double>(area.Height) / z), 0);
    return true;
}

double DataViewInternals::WheelLineHeight() const { return d_->geometry_->iDefaultRowHeight(); }

}  // namespace ZarvoDataView::Internal
