// Heading space, row tops, columns as the layout sees them, spans and
// overlaps, the locked rows and columns set, and the adapter's answers to
// the layout collaborators and the geometry (GridGeometry: cell rectangles,
// the scroller area). The algorithms live in the layout collaborators
// (ColumnLayout, RowLayout, CellCoverage); this file hands them the view's values.
//
// Coordinates: view points (zoomed, from the canvas's top left), content
// points (unzoomed; view = content x zoom - scroll position) and row points
// (content less the heading space / lZoom). Doubles become integers by
// truncation toward zero unless a step says floor or ceil.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellAttributeSetter.h"
#include "grid/view/CellRules.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridAccessibility.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/HeadingStripFace.h"
#include "grid/view/ViewHosts.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

namespace {

constexpr auto& Trunc = ZarvoGeometry::TruncToInteger;

bool Contains(const std::string& text, char c) { return text.find(c) != std::string::npos; }

// A number in the form of the pattern "###.00##########": at least two and
// at most twelve decimals, '.' as the separator (what fw::Val reads back),
// a leading 0 kept for values below 1 so the text still starts with a number.
std::string FormatDecimals(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.12f", value);
    std::string text = buffer;
    const std::size_t dot = text.find('.');
    std::size_t end = text.size();
    while (end > dot + 3 && text[end - 1] == '0') --end;
    text.resize(end);
    return text;
}

}  // namespace

// ---------------------------------------------------------------- rows

std::int64_t DataViewInternals::iRowFromXY(std::int64_t x, std::int64_t y, bool inView) {
    if (inView) return d_->rows_.RowFromY(TranslatePointFromView(fw::Point(x, y)).Y, false);
    return d_->rows_.RowFromY(y, false);
}

// ---------------------------------------------------------------- heading

std::int64_t DataViewInternals::Calculate_HeadingSpace(bool scaled) {
    if (!d_->properties_.Settings().miHasHeading) return d_->properties_.Settings().miHeaderOffset;
    if (scaled)
        return static_cast<std::int64_t>(std::floor(static_cast<double>(iHeadingHeight()) * mZoom * LinuxScale +
                                                    static_cast<double>(d_->properties_.Settings().miHeaderOffset)));
    return iHeadingHeight() + d_->properties_.Settings().miHeaderOffset;
}

fw::Rect DataViewInternals::iViewRectFromCell(std::int64_t row, OwnerColumn column) {
    return TranslateRectToView(d_->geometry_->iRectFromCell(row, column));
}

void DataViewInternals::setiDefaultRowHeight(double height) {
    DataSource& store = MutableStore();
    if (static_cast<double>(store.DefaultRowHeight()) == height) return;
    store.setDefaultRowHeight(height < 1 ? 18 : Trunc(height));
    d_->rows_.reset_rowtops(0);
    d_->geometry_->AdjustScrollingLayerSize();
    d_->renderer_->DropRowCaches(RowCaches::RowPictures);
    fw::Canvas::Invalidate(true);
}

// ---------------------------------------------------------------- columns

const std::vector<std::int64_t>& DataViewInternals::Calculate_ColumnWidths() {
    return d_->columnLayout_.Calculate_ColumnWidths(MutableStore(), *d_->hosts_, d_->FitSettings());
}

std::vector<std::int64_t> DataViewInternals::Calculate_ColumnWidths(const std::vector<std::int64_t>& columns,
                                                                    std::int64_t width) {
    return ColumnLayout::Calculate_ColumnWidths(Store(), columns, width);
}

const std::vector<std::int64_t>& DataViewInternals::ColumnWidths() {
    return d_->columnLayout_.ColumnWidths(MutableStore(), *d_->hosts_, d_->FitSettings());
}

double DataViewInternalsPrivate::Calculate_ColumnMinWidth(DisplayColumn column, std::int64_t available) {
    return ColumnLayout::Calculate_ColumnMinWidth(MutableStore(), column.value, available);
}

double DataViewInternalsPrivate::Calculate_ColumnMaxWidth(DisplayColumn column, std::int64_t available) {
    return ColumnLayout::Calculate_ColumnMaxWidth(MutableStore(), column.value, available);
}

std::int64_t DataViewInternalsPrivate::Calculate_ColumnFromXY(std::int64_t x, bool clampToLast, bool allowPastEnd) {
    return columnLayout_.Calculate_ColumnFromXY(MutableStore(), *hosts_, FitSettings(), x, clampToLast, allowPastEnd);
}

namespace {

// The view's template for new columns (made from the class-wide default
// column when the view has none yet).
const ListColumnRef& ColumnTemplate(ListColumnRef& slot) {
    if (!slot) slot = ListColumn::defaults()->Clone();
    return slot;
}

}  // namespace

std::string DataViewInternalsPrivate::iDefaultColumnWidth() { return ColumnTemplate(sizing.miColumnDefaults)->WidthExpression; }

void DataViewInternals::setiDefaultColumnWidth(const std::string& expression) {
    ColumnTemplate(d_->sizing.miColumnDefaults)->WidthExpression = expression;
    if (!isOpen && d_->columnLayout_.inspectorColumnWidths.empty())
        for (const auto& column : MutableStore().Columns()) column->WidthExpression = expression;
}

std::string DataViewInternalsPrivate::iDefaultMinColumnWidth() {
    return ColumnTemplate(sizing.miColumnDefaults)->MinWidthExpression;
}

void DataViewInternals::setiDefaultMinColumnWidth(const std::string& expression) {
    ColumnTemplate(d_->sizing.miColumnDefaults)->MinWidthExpression = expression;
    if (!isOpen)
        for (const auto& column : MutableStore().Columns()) column->MinWidthExpression = expression;
}

void DataViewInternalsPrivate::setColumnResizingIndex(std::int64_t column) {
    // With UseTempDataSourceForColumnResize, a user resize works on a
    // temporary store that holds only the visible rows (in their places) and
    // clones of the columns; the store shown is parked meanwhile (its row tops
    // stay as they are) and takes the resized columns back at the end.
    auto show = [this](const DataSourceRef& store) {
        if (iDataSource) iDataSource->removeHost(q);
        iDataSource = store;
        iDataSource->AddHost(HostReference());
    };
    if (column != -1 && sizing.mUseTempDataSourceForColumnResize && !sizing.DataSourceTempStorageForResizing) {
        DataSource& store = MutableStore();
        const double top = q->mbounds ? q->mbounds->top() : 0;
        const std::int64_t first = std::max<std::int64_t>(
            0, rows_.RowFromY(Trunc(-top / q->lZoom - static_cast<double>(q->iHeadingHeight()) / q->lZoom), false) - 1);
        std::int64_t last = rows_.RowFromY(Trunc(-top / q->lZoom + static_cast<double>(q->Height()) / q->lZoom), false);
        if (last == -1) last = store.Count() - 1;
        auto temporary = std::make_shared<DataSource>();
        temporary->setCount(true, store.Count());
        store.CloneToDataSource(temporary, first, last);
        for (std::int64_t p = 0; p < store.ColumnCount(); ++p) temporary->setColumn(p, store.Column(p)->Clone());
        sizing.DataSourceTempStorageForResizing = iDataSource;
        show(temporary);
    } else if (column == -1 && sizing.DataSourceTempStorageForResizing) {
        const DataSourceRef parked = sizing.DataSourceTempStorageForResizing;
        for (std::int64_t p = 0; p < parked->ColumnCount(); ++p) parked->setColumn(p, Store().Column(p)->Clone());
        sizing.DataSourceTempStorageForResizing.reset();
        show(parked);
        geometry_->AdjustScrollingLayerSize();
    }
    heading_->SetResizingColumn(column);
}

// Gives the strip where each column goes for the dragged column and its proposed place.
void DataViewInternalsPrivate::Calculate_ColDragNewPos() {
    heading_->SetColumnTargets(columnLayout_.Calculate_ColDragNewPos(MutableStore(), *hosts_, FitSettings(),
                                                                   heading_->DraggedColumn(), heading_->ColumnDragPlace()));
}

void DataViewInternalsPrivate::Calculate_ColumnWidthsDrag(DisplayColumn column, std::int64_t x) {
    DataSource& store = MutableStore();
    const std::int64_t c = column.value;
    const std::int64_t count = store.ColumnCount();

    std::vector<ListColumnRef> snapshot;
    snapshot.reserve(static_cast<std::size_t>(count));
    for (std::int64_t p = 0; p < count; ++p) snapshot.push_back(store.Column(p)->Clone());

    // The available width of a drag: no 2 points for a border; never negative.
    double f = static_cast<double>(q->Width());
    if (sizing.mZoomScalesColumnWidths && q->Zoom() > 0) f /= q->Zoom();
    if (!q->AutoHideScrollers() && q->VScrollerIsVisible()) f -= static_cast<double>(q->ScrollbarSpace());
    f = std::max(0.0, f);
    const std::int64_t available = Trunc(f);

    std::vector<std::int64_t> w = q->ColumnWidths();
    const auto last = static_cast<std::int64_t>(w.size()) - 1;
    // A column outside the layout has no edge to drag.
    if (c < 0 || c > last || c >= count) return;
    auto minOf = [&](std::int64_t p) { return ColumnLayout::Calculate_ColumnMinWidth(store, p, available); };
    auto maxOf = [&](std::int64_t p) { return ColumnLayout::Calculate_ColumnMaxWidth(store, p, available); };
    const std::int64_t left = std::accumulate(w.begin(), w.begin() + c, std::int64_t{0});
    auto relayout = [this] {
        q->Calculate_ColumnWidths();
        heading_->RenewCache();
        q->InvalidateAllCells();
        q->Invalidate();
    };

    const std::int64_t d = geometry_->find_nextVisibleColumn(column).value;
    if (c == last || d == c) {
        // The last visible column: only its own width, in points.
        const std::int64_t minimum = Trunc(minOf(c));
        const std::int64_t maximum = Trunc(maxOf(c));
        const std::int64_t width = std::min(maximum, std::max(minimum, x - left));
        store.Column(c)->WidthExpression = std::to_string(width);
        relayout();
        heading_->AcceptResizeEdge(x);
        return;
    }

    const std::int64_t wc = w[static_cast<std::size_t>(c)];
    const std::int64_t wd = d <= last ? w[static_cast<std::size_t>(d)] : 0;
    const std::int64_t right = left + wc + wd;
    std::int64_t lo = Trunc(static_cast<double>(left) + minOf(c));
    std::int64_t hi = Trunc(static_cast<double>(left) + maxOf(c));
    if (sizing.mColumnUserResizingMode == 0) {
        lo = std::max(lo, Trunc(static_cast<double>(right) - maxOf(d)));
        hi = std::min(hi, Trunc(static_cast<double>(right) - minOf(d)));
    }
    const std::int64_t edge = std::max(std::min(x, hi), lo);

    // The visible star columns with their widths (an empty expression is "*").
    struct Star {
        std::int64_t position;
        std::int64_t width;
    };
    std::vector<Star> stars;
    for (std::int64_t p = 0; p < count; ++p) {
        const ListColumnRef& record = store.Column(p);
        if (record->Hidden) continue;
        if (record->WidthExpression.empty()) record->WidthExpression = "*";
        if (Contains(record->WidthExpression, '*'))
            stars.push_back({p, p <= last ? w[static_cast<std::size_t>(p)] : 0});
    }

    w[static_cast<std::size_t>(c)] = edge - left;
    if (sizing.mColumnUserResizingMode == 0 && d <= last) w[static_cast<std::size_t>(d)] = wc + wd - (edge - left);
    auto widthOf = [&](std::int64_t p) { return p <= last ? w[static_cast<std::size_t>(p)] : 0; };

    if (!stars.empty() &&
        (Contains(store.Column(c)->WidthExpression, '*') || Contains(store.Column(d)->WidthExpression, '*'))) {
        for (Star& s : stars)
            if (s.position == c || s.position == d) s.width = widthOf(s.position);
        std::stable_sort(stars.begin(), stars.end(), [](const Star& a, const Star& b) { return a.width < b.width; });
        const double narrowest = static_cast<double>(stars.front().width);
        if (sizing.mColumnUserResizingMode == 0) {
            // Shares relative to the narrowest star column; a narrowest width
            // of 0 or less gives no ratio, and the shares stay as written.
            if (narrowest > 0) {
                for (std::size_t i = 0; i < stars.size(); ++i) {
                    const double ratio = i == 0 ? 1.0 : static_cast<double>(stars[i].width) / narrowest;
                    store.Column(stars[i].position)->WidthExpression = FormatDecimals(ratio) + "*";
                }
            }
        } else if (sizing.mColumnUserResizingMode == 1) {
            for (const Star& s : stars)
                store.Column(s.position)->WidthExpression = std::to_string(widthOf(s.position));
        }
    }

    for (const std::int64_t p : {c, d}) {
        std::string& expression = store.Column(p)->WidthExpression;
        if (Contains(expression, '%')) {
            // A percentage of the available width; with no width there is no
            // percentage to write.
            if (f > 0) expression = FormatDecimals(static_cast<double>(widthOf(p)) / f * 100) + "%";
        } else if (!Contains(expression, '*')) {
            expression = std::to_string(widthOf(p));
        }
    }

    columnLayout_.CachedColumnWidths.clear();
    q->Calculate_ColumnWidths();
    const std::int64_t previousX = heading_->AcceptedResizeEdge();
    heading_->AcceptResizeEdge(x);

    auto restore = [&] {
        for (std::int64_t p = 0; p < count; ++p) store.setColumn(p, snapshot[static_cast<std::size_t>(p)]->Clone());
        q->Calculate_ColumnWidths();
    };
    if (!sizing.mAllowsUnderflow && sizing.mColumnResizingMode != 0 && sizing.mColumnUserResizingMode == 1) {
        const std::int64_t total =
            std::accumulate(columnLayout_.CachedColumnWidths.begin(), columnLayout_.CachedColumnWidths.end(), std::int64_t{0});
        if (f / q->lZoom > static_cast<double>(total)) restore();
    }
    for (std::int64_t p = 0; p < count; ++p) {
        if (p == c || p == d || store.Column(p)->Hidden) continue;
        if (std::llabs(store.Column(p)->WidthActual - snapshot[static_cast<std::size_t>(p)]->WidthActual) > 1) {
            restore();
            heading_->AcceptResizeEdge(previousX);
            break;
        }
    }

    relayout();
    ZarvoRaise(q->ColumnResize, q->mapColumnGet(DisplayColumn(c)).value);
}

// ---------------------------------------------------------------- spans and overlaps

void DataViewInternalsPrivate::FindAllSpannedCells() { coverage_.FindAllSpannedCells(*hosts_); }
void DataViewInternalsPrivate::FindSpannedCellsForCell(std::int64_t row, DisplayColumn column) {
    coverage_.FindSpannedCellsForCell(*hosts_, row, column.value);
}
void DataViewInternalsPrivate::Clear_SpansForCell(std::int64_t row, DisplayColumn column) {
    coverage_.Clear_SpansForCell(row, column.value);
}
void DataViewInternalsPrivate::FindAllCellOverlaps() { coverage_.FindAllCellOverlaps(*hosts_); }
void DataViewInternalsPrivate::FindOverlapsForCell(std::int64_t row, DisplayColumn column) {
    coverage_.FindOverlapsForCell(*hosts_, row, column.value);
}
fw::Rect DataViewInternalsPrivate::Calculate_GridRect(std::int64_t& row, std::int64_t& column) {
    return coverage_.Calculate_GridRect(*hosts_, row, column);
}
void DataViewInternals::Add_GridRectToDict(std::int64_t row, std::int64_t column,
                                           std::unordered_map<std::int64_t, fw::Rect>& into, double x, double y,
                                           double scale) {
    d_->coverage_.Add_GridRectToDict(*d_->hosts_, row, column, into, x, y, scale, iColumnCount());
}

void DataViewInternals::setiColumnSpan(std::int64_t row, OwnerColumn column, std::int64_t span) {
    const DisplayColumn c = d_->columns_->mapColumn(column);
    if (!StoreCellAttribute(MutableStore(), row, c.value, span, &DataSource::ColumnSpan, &DataSource::setColumnSpan,
                            {.sameValueLeft = true}))
        return;
    d_->FindSpannedCellsForCell(row, c);
    d_->FindOverlapsForCell(row, c);
    iInvalidateRow(row);
    d_->coverage_.gridLineRects.clear();
}

// ---------------------------------------------------------------- locked rows and columns

void DataViewInternals::setiLockedColumnCount(std::int64_t count) {
    if (count == d_->geometry_->iLockedColumnCount()) return;
    d_->columnLayout_.CachedColumnWidths.clear();
    PostResizeTimer->setMode(1);
    AdjustBounds(nullptr);
    d_->geometry_->SetLockedColumnCount(count);
    d_->geometry_->RenewScrollerBounds();
    setScrollingLayerSize(ScrollingLayerSize());
    d_->renderer_->DropRowCaches(RowCaches::LockedSegments);
}

void DataViewInternals::setiLockedRowCount(std::int64_t count) {
    // The unchanged test compares the count before it is limited.
    if (count == d_->geometry_->iLockedRowCount()) return;
    d_->geometry_->SetLockedRowCount(std::max<std::int64_t>(0, count));
    PostResizeTimer->setMode(1);
    d_->geometry_->AdjustScrollingLayerSize();
    d_->geometry_->RenewScrollerBounds();
    setScrollingLayerSize(ScrollingLayerSize());
    d_->renderer_->DropRowCaches(RowCaches::ScrolledSegments);
    Invalidate();
}

// ---------------------------------------------------------------- host values of the collaborators

ColumnLayoutView DataViewInternals::Hosts::LayoutView() const {
    ColumnLayoutView layout;
    layout.width = static_cast<double>(view.Width());
    if (!view.AutoHideScrollers() && view.VScrollerIsVisible())
        layout.scrollbarSpace = static_cast<double>(view.ScrollbarSpace());
    layout.bordered = view.Bordered();
    layout.zoom = view.mZoom;
    layout.appliedZoom = view.lZoom;
    layout.backingScale = view.mBackingScale;
    return layout;
}
std::int64_t DataViewInternals::Hosts::LayoutContentWidth() const { return view.ScrollingLayerWidth(); }
void DataViewInternals::Hosts::LayoutSetContentWidth(std::int64_t width) {
    view.setScrollingLayerWidth(width);
    view.d_->geometry_->RenewScrollerBounds();
}
ColumnFitSettings DataViewInternalsPrivate::FitSettings() const {
    ColumnFitSettings f;
    f.ColumnResizingMode = sizing.mColumnResizingMode;
    f.AllowsOverflow = sizing.mAllowsOverflow;
    f.AllowsUnderflow = sizing.mAllowsUnderflow;
    f.ZoomScalesColumnWidths = sizing.mZoomScalesColumnWidths;
    f.ColumnResizingIndex = heading_->ResizingColumn();
    return f;
}
const DataSource& DataViewInternals::Hosts::LayoutStore() const { return view.Store(); }
double DataViewInternals::Hosts::LayoutAppliedZoom() const { return view.lZoom; }
std::int64_t DataViewInternals::Hosts::LayoutRowHeight(std::int64_t row) { return view.d_->rows_.RowHeightBase(row, false); }
FloatingGroupRow DataViewInternals::Hosts::LayoutFloatingGroup() const {
    return view.d_->rows_.FloatingGroup();
}
double DataViewInternals::Hosts::LayoutScrollPositionY() const { return view.mbounds ? view.ScrollPositionY() : 0; }
std::int64_t DataViewInternals::Hosts::LayoutHeadingSpaceScaled() { return view.Calculate_HeadingSpace(true); }
bool DataViewInternals::Hosts::LayoutRowTopsFrozen() const { return view.d_->sizing.DataSourceTempStorageForResizing != nullptr; }
void DataViewInternals::Hosts::LayoutSetTotalHeight(std::int64_t height) {
    DataSource& store = view.MutableStore();
    const std::int64_t before = store.TotalRowsHeight();
    store.setTotalRowsHeight(height);
    if (store.TotalRowsHeight() != before) view.d_->geometry_->AdjustScrollingLayerSize();
}
std::int64_t DataViewInternals::Hosts::CoverageRowTop(std::int64_t row) { return view.d_->rows_.RowTop(row); }
fw::Rect DataViewInternals::Hosts::CoverageCellRect(std::int64_t row, std::int64_t column) {
    return view.d_->geometry_->Calculate_RectFromCell(row, DisplayColumn(column), true, false);
}

// ---- GridGeometryHost ----
GeometryViewport DataViewInternals::Hosts::GeometryView() const {
    return {view.Width(), view.Height(), view.mZoom, view.lZoom, view.mBackingScale, view.isOpen};
}
double DataViewInternals::Hosts::GeometryScrollX() const { return view.ScrollPositionX(); }
double DataViewInternals::Hosts::GeometryScrollY() const { return view.ScrollPositionY(); }
void DataViewInternals::Hosts::GeometryScrollTo(const fw::Rect& area, double duration) {
    view.ScrollToRect(area.Left, area.Top, area.Width, area.Height, duration);
}
GeometryHeading DataViewInternals::Hosts::GeometryHeadingBand() const {
    const GridProperties& properties = view.d_->properties_;
    return {properties.Settings().miHasHeading, view.iHeadingHeight(), properties.Settings().miHeaderOffset,
            properties.HeaderOffset()};
}
std::int64_t DataViewInternals::Hosts::GeometryHScrollerSpace() const {
    return (!view.AutoHideScrollers() && view.HScrollerIsVisible()) ? view.ScrollbarSpace() : 0;
}
std::int64_t DataViewInternals::Hosts::GeometryDraggedRowsPixelHeight() const {
    const fw::PictureRef& image = view.d_->editDrag.DraggingRowsImage;
    return image ? image->PixelHeight() : 0;
}
bool DataViewInternals::Hosts::GeometryRowIsGroup(std::int64_t row) const { return view.iRowIsGroup(row); }
std::int64_t DataViewInternals::Hosts::GeometryContentHeight() const { return view.ScrollingLayerHeight(); }
void DataViewInternals::Hosts::GeometrySetContentHeight(std::int64_t height) { view.setScrollingLayerHeight(height); }
const std::vector<std::int64_t>& DataViewInternals::Hosts::GeometryLayOutColumns() { return view.Calculate_ColumnWidths(); }
void DataViewInternals::Hosts::GeometryRenewHeading() { view.d_->heading_->RenewCache(); }
void DataViewInternals::Hosts::GeometryRerender() { view.d_->iRerender(); }

}  // namespace ZarvoDataView::Internal
