// The view's heading operations, forwarded to its heading strip
// (HeadingStrip.h), and what the strip reads of the view and has it draw
// (HeadingStripHost); heading types and captions, which change the store.

#include <algorithm>
#include <cmath>

#include "canvas/CanvasWidgetHost.h"
#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridTheme.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/HeadingPlan.h"
#include "grid/view/ViewHosts.h"
#include "grid/view/HeadingStripFace.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"

namespace ZarvoDataView::Internal {

// ---- the heading's operations, forwarded ----




void DataViewInternals::iEnableVibrantHeader() { d_->heading_->iEnableVibrantHeader(); }


// Switches the canvas's translucent background (its first flag is always
// false here) and applies the theme colours again; the canvas's answer.
bool DataViewInternalsPrivate::iEnableVibrancy(bool, bool flag, std::int64_t code, std::int64_t blending,
                                        NSVisualEffectMaterials material) {
    // The class-qualified call reaches the canvas's own version without virtual dispatch, so an
    // override in the view can't lead back here.
    const bool answer = q->ZarvoScrollingCanvas::EnableVibrancy(false, flag, code, blending, material);
    // Raised after the switch and whatever the canvas answered, so a call answered with false
    // applies the theme again too.
    theme_->doRaiseThemechanged();
    return answer;
}

// ---- heading types and captions ----

// Heading types and captions: type 1 makes a column unsortable, any other
// type sortable (ascending when it was not). Column -1 addresses all.
void DataViewInternals::setiHeaderType(OwnerColumn column, std::int64_t type) {
    DataSource& store = MutableStore();
    // Only a direction of 0 is replaced, so a column that already sorts keeps its direction: with
    // type 0, a SortDirection of 2 stays 2 and a 0 becomes 1.
    auto apply = [type](ListColumn& record) {
        if (type == 1)
            record.SortDirection = 0;
        else if (record.SortDirection == 0)
            record.SortDirection = 1;
    };
    if (column.value == -1) {
        // Runs over the store's own records, so no column is mapped here; null records are passed
        // over.
        for (auto& record : store.Columns())
            if (record) apply(*record);
    } else {
        // The records are indexed by display column, so the owner's number is mapped first and the
        // mapped value is the one checked. The check has to come before the cast to size_t, which
        // would turn a negative number into a huge index.
        DisplayColumn d = d_->columns_->mapColumn(column);
        auto& columns = store.Columns();
        if (d.value < 0 || d.value >= static_cast<std::int64_t>(columns.size()))
            throw fw::OutOfBoundsException("Column index out of bounds");
        if (columns[static_cast<std::size_t>(d.value)]) apply(*columns[static_cast<std::size_t>(d.value)]);
    }
    // Renewed before the repaint is asked for, so the strip doesn't paint from what it cached
    // under the old type. A column out of range has thrown by now and changes nothing.
    d_->heading_->RenewCache();
    Invalidate();
}

// Answers an empty string where setiHeaderType would throw: for a missing store, and for a column
// that maps outside 0 to ColumnCount() - 1. A caller can't tell these from a blank caption.
std::string DataViewInternals::iHeading(OwnerColumn column) const {
    if (!d_->iDataSource) return {};
    DisplayColumn d = d_->columns_->mapColumn(column);
    if (d.value < 0 || d.value >= d_->iDataSource->ColumnCount()) return {};
    return d_->iDataSource->ColumnHeading(d.value);
}

// Column -1: captions from a tab-separated text, in the store's order.
void DataViewInternals::setiHeading(OwnerColumn column, const std::string& text) {
    DataSource& store = MutableStore();
    if (column.value == -1) {
        std::size_t start = 0;
        std::int64_t i = 0;
        // Each piece is stored before the end is tested, so the text after the last tab counts
        // too. "A", tab, tab, "C" gives column 0 "A", column 1 an empty caption and column 2 "C";
        // an empty text blanks column 0.
        while (true) {
            std::size_t tab = text.find('\t', start);
            std::string piece = text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
            store.setColumnHeading(i, piece);
            if (tab == std::string::npos) break;
            start = tab + 1;
            ++i;
        }
    } else {
        // For one column the text goes to the store whole, tabs included.
        store.setColumnHeading(d_->columns_->mapColumn(column).value, text);
    }
    d_->properties_.Set(&ViewSettings::HeadingWasSet, true);
    d_->heading_->RenewCache();
    Invalidate();
}

// ---- what the strip reads of the view ----

const std::vector<std::int64_t>& DataViewInternals::Hosts::GridColumnWidths() const { return view.ColumnWidths(); }

std::int64_t DataViewInternals::Hosts::GridColumnAt(std::int64_t x, bool clampToLast, bool allowPastEnd) const {
    return view.d_->Calculate_ColumnFromXY(x, clampToLast, allowPastEnd);
}

// The adapter passes itself as the layout's host, so the layout can read the view back through
// this same object while it works out the positions.
std::vector<std::int64_t> DataViewInternals::Hosts::HeadingColumnPositions(std::int64_t from, std::int64_t to) {
    return view.d_->columnLayout_.Calculate_ColDragNewPos(view.MutableStore(), *this, view.d_->FitSettings(), from, to);
}

HeadingPainter& DataViewInternals::Hosts::RendererHeading() { return *view.d_->heading_; }

// The strip's column gestures in a frame's motion record: a column dragged,
// its pictures still held.
void DataViewInternals::Hosts::FrameColumnGestures(RendererMotion& motion) const {
    // Just these two fields are written; the rest of the record stays as the caller filled it.
    motion.columnDragged = view.d_->heading_->ColumnDragged();
    motion.columnPicturesHeld = view.d_->heading_->HoldsColumnPictures();
}

// Drawn within a frame of the renderer, the strip reads the frame's record;
// elsewhere the same builder's part.
HeadingAppearance DataViewInternals::Hosts::HeadingLook() const {
    if (const GridFrame* frame = view.d_->renderer_->CurrentFrame()) return frame->heading;
    return FrameHeading();
}

HeadingViewport DataViewInternals::Hosts::HeadingView() {
    HeadingViewport viewport;
    viewport.width = static_cast<double>(view.Width());
    viewport.height = static_cast<double>(view.Height());
    // Without bounds, left, top and boundsWidth keep the record's initial values.
    if (view.mbounds) {
        viewport.left = view.mbounds->left();
        viewport.top = view.mbounds->top();
        viewport.boundsWidth = view.mbounds->width();
    }
    // Asked with true, as for the locked rows in HeadingColumnRows, where the result is added to
    // row tops already multiplied by the zoom. SelectionHeadingSpace asks with false, so the two
    // values aren't interchangeable.
    viewport.headingSpace = view.Calculate_HeadingSpace(true);
    viewport.contentWidth = view.ScrollingLayerWidth();
    viewport.scrollbarSpace = view.VScrollerIsVisible() ? static_cast<double>(view.ScrollbarSpace()) : 0;
    viewport.lockedColumns = view.d_->geometry_->iLockedColumnCount();
    // The pointer's content x only where the content has its bounds.
    viewport.pointer = {view.PointerY(), view.mbounds ? view.MousePositionX() : 0, view.PointerButtonDown()};
    return viewport;
}

bool DataViewInternals::Hosts::HasHeadingOwnerPaint(HeadingOwnerPaint paint) const {
    // The cases name the same three slots that HeadingOwnerPaints raises; a new kind of paint
    // needs a case in both, or it falls through to false.
    switch (paint) {
    case HeadingOwnerPaint::Background:
        return static_cast<bool>(view.HeadingBackGroundPaint);
    case HeadingOwnerPaint::Caption:
        return static_cast<bool>(view.HeadingTextPaint);
    case HeadingOwnerPaint::CellCaption:
        return static_cast<bool>(view.CellTextPaint);
    }
    return false;
}

// The events take the owner's column (the filler and a view without a
// store pass theirs unchanged).
bool DataViewInternals::Hosts::HeadingOwnerPaints(HeadingOwnerPaint paint, fw::Graphics& g, std::int64_t row,
                                                  DisplayColumn column, std::int64_t x, std::int64_t y,
                                                  std::int64_t width) {
    const std::int64_t owner =
        column.value < 0 || !view.d_->iDataSource ? column.value : view.mapColumnGet(column).value;
    switch (paint) {
    case HeadingOwnerPaint::Background:
        // This event gets 0 where the others get x, and one more than the width: 80 arrives as 81.
        return ZarvoRaise(view.HeadingBackGroundPaint, false, g, owner, std::int64_t{0}, width + 1);
    case HeadingOwnerPaint::Caption:
        return ZarvoRaise(view.HeadingTextPaint, false, g, owner, x, y, width);
    case HeadingOwnerPaint::CellCaption:
        // Only this event is told the row.
        return ZarvoRaise(view.CellTextPaint, false, g, row, owner, x, y, width);
    }
    return false;
}

void DataViewInternals::Hosts::HeadingDrawCaption(fw::Graphics& g, const TextPaintRequest& caption) {
    view.d_->renderer_->DrawString(g, caption);
}

fw::PictureRef DataViewInternals::Hosts::HeadingCheckBox(std::int64_t state) {
    return view.d_->renderer_->Render_CheckBox(state, true);
}

// The shadow on the left and right, at the canvas's resolution.
fw::PictureRef DataViewInternals::Hosts::HeadingDragPicture(const fw::PictureRef& column) {
    fw::PictureRef picture = GridRenderer::AddShadow(column, 10, false, false, true, true);
    // A null picture is returned as it is, so the caller has to test the result.
    if (picture) {
        // Truncated to a whole number: a backing scale of 2 gives 144, and 1.5 gives 108.
        const auto dpi = static_cast<int>(72 * view.mBackingScale);
        picture->SetHorizontalResolution(dpi);
        picture->SetVerticalResolution(dpi);
    }
    return picture;
}

void DataViewInternals::Hosts::HeadingDragTimerStep() {
    // Runs the timer's handler directly, without waiting for a tick; with no timer nothing
    // happens.
    if (view.dragTimer) view.dragTimerRun(*view.dragTimer);
}

void DataViewInternals::Hosts::HeadingInvalidate() { view.Invalidate(); }

// The rows of a column picture: the visible and locked rows of the column at
// their places in the view, y 0 at the view's top; the strip lays the
// heading cell over them.
fw::PictureRef DataViewInternals::Hosts::HeadingColumnRows(std::int64_t column, std::int64_t width) {
    const double s = view.BackingScale();
    // The content's top within the view, negative once scrolled down, hence the minus signs below.
    const double top = view.mbounds ? view.mbounds->top() : 0;
    const double viewHeight = static_cast<double>(view.Height());
    const double headingHeight = static_cast<double>(view.iHeadingHeight());
    const DataSource& store = view.Store();

    std::vector<std::int64_t> rows;
    for (std::int64_t r = 0; r < view.d_->geometry_->iLockedRowCount(); ++r) rows.push_back(r);
    // Starts one row early, but not before row 0, so a row partly under the heading is included.
    // With top -400, zoom 2 and a heading of 40, the row is looked up at 200 - 20 = 180.
    const std::int64_t first = std::max<std::int64_t>(
        0, view.d_->rows_.RowFromY(HeadingPlan::Trunc(-top / view.lZoom - headingHeight / view.lZoom), false) - 1);
    // Looks 100 units past the view's lower edge: top -400, height 600 and zoom 2 give 200 + 300 +
    // 100 = 600.
    const std::int64_t last =
        view.d_->rows_.RowFromY(HeadingPlan::Trunc(-top / view.lZoom + viewHeight / view.lZoom + 100), false);
    // Locked rows are listed already; without this test they would be drawn twice while the view
    // is scrolled to its top.
    for (std::int64_t r = first; r <= last; ++r)
        if (r >= view.d_->geometry_->iLockedRowCount()) rows.push_back(r);

    const bool rowsBelow = view.d_->rows_.RowFromY(HeadingPlan::Trunc(viewHeight - top), true) < view.iListCount() - 1;
    // The width is used unscaled while the height is multiplied by the backing scale, so the
    // caller gives the width in pixels.
    const int pw = HeadingPlan::PixelSide(static_cast<double>(width));
    const int ph = HeadingPlan::PixelSide(viewHeight * s + (rowsBelow ? 100 : 0));
    fw::PictureRef picture = fw::Picture::Create(pw, ph, 1.0);
    fw::Graphics& g = *picture->Graphics();

    struct Placed {
        fw::PictureRef picture;
        double x, y;
    };
    std::unordered_map<std::int64_t, fw::Rect> lockedRects, rects;
    std::vector<Placed> lockedRows, otherRows;
    const bool gridLines = view.d_->renderer_->GridlinePaintRequired();
    // A column outside the table takes the last entry, or 0 when the table is empty. A negative
    // column ends there too, since the cast makes it larger than any size.
    const double columnLeft = static_cast<std::size_t>(column) < view.d_->columnLayout_.colx.size() && column >= 0
                                  ? view.d_->columnLayout_.colx[static_cast<std::size_t>(column)]
                                  : (view.d_->columnLayout_.colx.empty() ? 0.0 : view.d_->columnLayout_.colx.back());
    // Bottom row first, so where neighbouring pictures overlap the upper row is painted over the
    // lower one.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const std::int64_t row = *it;
        if (!view.d_->properties_.Settings().mPaintEmptyRows && row >= view.iListCount()) continue;
        std::int64_t c = column;
        if (auto span = view.d_->coverage_.SpannedCells.find(ViewCellKey::Make(row, column)); span != view.d_->coverage_.SpannedCells.end())
            c = span->second.Column();
        std::int64_t offset = HeadingPlan::Trunc(columnLeft);
        std::int64_t segmentWidth = pw;
        double x = 0;
        // A group row runs across all columns, so it is rendered from column 0 at full content
        // width and shifted left: with the column's left edge at 300, x is -300 and the slice
        // under this column shows. The count is tested first, as empty rows have no record to ask.
        if (row < store.Count() && store.isGroup(row)) {
            c = 0;
            segmentWidth = HeadingPlan::Trunc(static_cast<double>(view.ScrollingLayerWidth()) * view.lZoom * s);
            x = -static_cast<double>(HeadingPlan::Trunc(columnLeft));
            offset = 0;
        }
        const bool locked = row < view.d_->geometry_->iLockedRowCount();
        // Locked rows leave out the scroll offset and so stay below the heading. Other rows are
        // floored to whole points before scaling: top -400, row top 500, zoom 1, heading 40 and no
        // offset give 140, or 280 pixels at scale 2.
        const double y =
            locked ? static_cast<double>(HeadingPlan::Trunc((static_cast<double>(view.d_->rows_.RowTop(row)) * view.lZoom +
                                                              static_cast<double>(view.Calculate_HeadingSpace(true))) *
                                                             s))
                   : static_cast<double>(HeadingPlan::Trunc(
                         std::floor(top + static_cast<double>(view.d_->rows_.RowTop(row)) * view.lZoom +
                                    headingHeight * view.mZoom + static_cast<double>(view.d_->properties_.HeaderOffset())) *
                         s));
        // Rounded up so that a fractional height leaves no gap: 17 at zoom 1.25 is 21.25 and
        // becomes 22.
        const double h = std::ceil(static_cast<double>(view.d_->rows_.RowHeightBase(row, false)) * view.lZoom);
        if (gridLines)
            view.Add_GridRectToDict(row, c, locked ? lockedRects : rects, -columnLeft / s, locked ? 0 : top, s);
        fw::PictureRef rowPicture =
            view.Render_RowSeg(row, offset, segmentWidth, h, c, c, view.lZoom * s, true, nullptr);
        if (rowPicture) (locked ? lockedRows : otherRows).push_back({rowPicture, x, y});
    }
    // An unordered_map has no fixed order; sorting by index makes the lines come out in the same
    // order each time.
    auto toCells = [](const std::unordered_map<std::int64_t, fw::Rect>& dict) {
        GridCellRects cells;
        for (const auto& [index, rect] : dict) cells.push_back({index, rect});
        std::sort(cells.begin(), cells.end(),
                  [](const GridCellRect& a, const GridCellRect& b) { return a.index < b.index; });
        return cells;
    };
    for (const Placed& p : otherRows)
        g.DrawPicture(p.picture, p.x, p.y, p.picture->PixelWidth(), p.picture->PixelHeight());
    if (gridLines) view.d_->renderer_->drawGridLines(g, toCells(rects), 0, 0, 0, s);
    // Painted after the scrolled rows and their grid lines, so the locked rows cover whatever has
    // scrolled beneath them.
    for (const Placed& p : lockedRows)
        g.DrawPicture(p.picture, p.x, p.y, p.picture->PixelWidth(), p.picture->PixelHeight());
    if (gridLines) view.d_->renderer_->drawGridLines(g, toCells(lockedRects), 0, 0, 0, s);
    return picture;
}

}  // namespace ZarvoDataView::Internal
