// The grid's geometry: cell rectangles, column widths, the scroller area and
// the content's height (GridGeometry.h).
//
// Coordinates: view points (zoomed, from the canvas's top left), content
// points (unzoomed; view = content x zoom - scroll position). Doubles become
// integers by truncation toward zero unless a step says floor or ceil.

#include "grid/view/GridGeometry.h"

#include <algorithm>
#include <cmath>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellRules.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/GridRows.h"
#include "grid/view/RequiredStore.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

namespace {

// Turns rows and display columns into rectangles, sizes the scrolled content and the area beside
// locked columns, and converts between scroll positions and rows. Column widths come from the
// store, row tops from rows_, and the viewport, heading and scrolling from the host. The scrolling
// methods build on Calculate_RectFromCell, taking its unscaled rectangle and adjusting it before
// handing it to the host. A change of widths runs through layout, content height, heading and
// scroller bounds before the redraw.
constexpr auto& Trunc = ZarvoGeometry::TruncToInteger;

}  // namespace

const DataSource& GridGeometry::Store() const { return RequiredStore(store_); }

// ---------------------------------------------------------------- the column widths text

std::string GridGeometry::iColumnWidths() const {
    return ColumnLayout::ColumnWidthsText(Store(), host_.ColumnsByInsertionOrder());
}

void GridGeometry::setiColumnWidths(const std::string& widths) {
    layout_.setColumnWidthsText(RequiredStore(store_), widths, host_.ColumnsByInsertionOrder());
    const std::vector<std::int64_t>& laidOut = host_.GeometryLayOutColumns();
    // The host may return the cache itself, in which case there is nothing to copy.
    if (&laidOut != &layout_.CachedColumnWidths) layout_.CachedColumnWidths = laidOut;
    AdjustScrollingLayerSize();
    host_.GeometryRenewHeading();
    RenewScrollerBounds();
    host_.GeometryRerender();
}

// ---------------------------------------------------------------- cells and columns

fw::Rect GridGeometry::Calculate_RectFromCell(std::int64_t row, DisplayColumn column, bool scaled,
                                              bool toRightEdge) {
    // Row tops are read further down, so a pending row layout has to be finished first.
    rows_.LayOutIfPending();
    const DataSource& store = Store();
    double left = 0;
    double width = 0;
    const std::int64_t c = column.value;
    const auto last = static_cast<std::int64_t>(host_.GridColumnWidths().size()) - 1;
    const GeometryViewport view = host_.GeometryView();
    if (host_.GeometryRowIsGroup(row)) {
        // A group row ignores the columns: it starts at the current horizontal scroll position, so
        // it stays at the view's left edge.
        left = host_.GeometryScrollX() / view.zoom;
        width = static_cast<double>(view.width);
    } else {
        const std::int64_t span = store.ColumnSpan(row, c);
        double s = 0;
        // Widths 50, 30, 40 with c = 1 and span 2: left becomes 50 at i = 1, width grows to 30 and
        // then 70 at i = 2, where the loop stops. A span running past the last column is cut off
        // there.
        for (std::int64_t i = 0; i <= last; ++i) {
            if (i == c) left = s;
            if (i >= c) width += static_cast<double>(mColumnWidth(DisplayColumn(i)));
            if (i == c + span - 1) break;
            s += static_cast<double>(mColumnWidth(DisplayColumn(i)));
        }
    }
    // The heading space arrives zoomed and is divided back to content points, since the scaled
    // branch multiplies the whole top again.
    double top = static_cast<double>(rows_.RowTop(row)) +
                 static_cast<double>(host_.LayoutHeadingSpaceScaled()) / view.appliedZoom;
    double height = static_cast<double>(store.CellHeight(row, c));
    // Only a cell starting in the last column is stretched, and only when it ends short of the
    // view's width.
    if (toRightEdge && c == last && left + width < static_cast<double>(view.width))
        width = static_cast<double>(view.width) - left;
    if (scaled) {
        left *= view.appliedZoom;
        top = std::ceil(top * view.appliedZoom);
        width = std::floor(width * view.appliedZoom);
        height = std::floor(height * view.appliedZoom);
    }
    // Edges round outward so that a fractional cell is covered whole: left 10.4 and width 20.3 end
    // at 30.7, giving left 10 and width 21.
    const double l = std::floor(left);
    const double t = std::floor(top);
    return fw::Rect(static_cast<std::int64_t>(l), static_cast<std::int64_t>(t),
                    static_cast<std::int64_t>(std::ceil(left + width) - l),
                    static_cast<std::int64_t>(std::ceil(top + height) - t));
}

fw::Rect GridGeometry::iRectFromCell(std::int64_t row, OwnerColumn column) {
    return Calculate_RectFromCell(row, columns_.mapColumn(column), false, false);
}

std::int64_t GridGeometry::mColumnWidth(DisplayColumn column) const { return ColumnWidthAt(Store(), column); }

std::int64_t GridGeometry::iColumnSpan(std::int64_t row, OwnerColumn column) const {
    return Store().ColumnSpan(row, columns_.mapColumn(column).value);
}

double GridGeometry::iDefaultRowHeight() const { return static_cast<double>(Store().DefaultRowHeight()); }

DisplayColumn GridGeometry::find_nextVisibleColumn(DisplayColumn column) const {
    const DataSource& store = Store();
    // The search starts after the given column, so -1 finds the first visible one. With none left
    // the argument comes back unchanged, which tells the caller there is no next column.
    for (std::int64_t c = column.value + 1; c < store.ColumnCount(); ++c)
        if (!store.Columns()[static_cast<std::size_t>(c)]->Hidden) return DisplayColumn(c);
    return column;
}

// ---------------------------------------------------------------- the scroller area and the content's height

void GridGeometry::AdjustScrollingLayerSize() {
    const DataSource& store = Store();
    double h = static_cast<double>(store.TotalRowsHeight());
    const GeometryHeading band = host_.GeometryHeadingBand();
    const double heading = band.shown ? static_cast<double>(band.height + band.offset) : 0.0;
    const double scroller = static_cast<double>(host_.GeometryHScrollerSpace());
    const GeometryViewport view = host_.GeometryView();
    const std::int64_t dragged = host_.GeometryDraggedRowsPixelHeight();
    // The dragged height is in pixels and the backing scale turns it into points: 60 pixels at
    // scale 2 add 30.
    if (dragged > 0 && view.backingScale > 0)
        h = static_cast<double>(Trunc(h + static_cast<double>(dragged) / view.backingScale));
    // Guards the division below against a zoom of zero or less.
    const double zoom = view.appliedZoom > 0 ? view.appliedZoom : 1;
    // Content never gets shorter than the visible space: a view of 600 at zoom 1.5 with a scroller
    // of 15 gives 400 - 15 - 1 = 384, which wins over rows and heading of 320.
    const std::int64_t x = Trunc(std::max(h + heading, static_cast<double>(view.height) / zoom - scroller - 1));
    // An unchanged height is not set again, and neither is zero or the height of a view that is
    // not open.
    if (view.open && x != 0 && x != host_.GeometryContentHeight()) host_.GeometrySetContentHeight(x);
}

fw::Rect GridGeometry::ScrollerArea() const {
    const GeometryViewport view = host_.GeometryView();
    const std::int64_t w = view.width;
    const double z = view.appliedZoom;
    std::int64_t left = 0;
    if (lockedColumns_ > 0) {
        const auto columns = static_cast<std::int64_t>(host_.GridColumnWidths().size());
        // Truncation happens after each column, not once on the sum: two columns of 33 at zoom 1.5
        // give 49, then 98, where the sum would give 99.
        for (std::int64_t i = 0; i < lockedColumns_ && i < columns; ++i)
            left = Trunc(static_cast<double>(left) + static_cast<double>(mColumnWidth(DisplayColumn(i))) * z);
    }
    const GeometryHeading band = host_.GeometryHeadingBand();
    // The heading's height is scaled by the zoom, while offsetSetting is subtracted as it stands.
    const std::int64_t height = Trunc(static_cast<double>(view.height) - static_cast<double>(band.height) * z -
                                      static_cast<double>(band.offsetSetting));
    // Locked columns wider than the view, or a heading taller than it, leave
    // an empty area rather than one of negative size.
    return fw::Rect(left, host_.LayoutHeadingSpaceScaled(), std::max<std::int64_t>(0, w - left),
                    std::max<std::int64_t>(0, height));
}

// ---------------------------------------------------------------- scrolling to rows

void GridGeometry::iScrollRowIntoView(std::int64_t row) {
    // In an empty store the last row is -1, so every row number is turned away here.
    if (row < 0 || row > Store().Count() - 1) return;
    fw::Rect r = Calculate_RectFromCell(row, DisplayColumn(0), false, false);
    const GeometryViewport view = host_.GeometryView();
    r.Width = 1;
    // A one-point width at the present horizontal position keeps the request to a vertical scroll.
    r.Left = Trunc(host_.GeometryScrollX() / view.appliedZoom);
    const FloatingGroupRow& floating = rows_.FloatingGroup();
    // A row whose top lies above the floating group row's bottom would be hidden behind it, so the
    // rectangle moves up by that group row's height.
    if (floating.row >= 0 && static_cast<double>(r.Top) < host_.GeometryScrollY() + static_cast<double>(floating.bottom))
        r.Top -= Store().RowHeight(floating.row);
    host_.GeometryScrollTo(r, -1);
}

std::int64_t GridGeometry::iScrollPosition() const {
    // The scroll position is zoomed and RowFromY is given content points: 150 at zoom 1.5 asks for
    // the row at 100.
    return rows_.RowFromY(Trunc(host_.GeometryScrollY() / host_.GeometryView().appliedZoom), false);
}

void GridGeometry::setiScrollPosition(std::int64_t row) {
    if (row < 0 || row > Store().Count() - 1) return;
    fw::Rect r = Calculate_RectFromCell(row, DisplayColumn(0), false, false);
    const GeometryViewport view = host_.GeometryView();
    // With a rectangle as tall as the view, showing all of it puts the row at the top, not merely
    // somewhere visible.
    r.Height = Trunc(static_cast<double>(view.height) / view.zoom);
    r.Left = Trunc(host_.GeometryScrollX() / view.zoom);
    // One point is added on each side: top 100 and height 400 become 99 and 402.
    host_.GeometryScrollTo(fw::Rect(r.Left - 1, r.Top - 1, r.Width + 2, r.Height + 2), -1);
}

}  // namespace ZarvoDataView::Internal
