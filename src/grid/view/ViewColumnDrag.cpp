// The heading press, column reordering and resizing by the pointer, and
// their releases.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "grid/store/ListColumn.h"
#include "grid/view/DataViewInternals.h"

namespace ZarvoDataView::Internal {

namespace {

std::int64_t Trunc(double v) { return static_cast<std::int64_t>(v); }

bool Contains(const std::string& text, char c) { return text.find(c) != std::string::npos; }

// The half-width of the band around a column edge in which a press grabs
// the edge: 3 view points, in content units.
constexpr double kEdgeGrab = 3.0;

// The heading's check-all box: its offset past the cell padding and its
// width, in content units.
constexpr double kCheckAllInset = 2.0;
constexpr double kCheckAllWidth = 14.0;

// The shadow around the picture of a dragged column.
constexpr std::int64_t kColumnShadow = 10;

}  // namespace

bool DataViewInternals::ViewMouseDownHeading(double x, double) {
    AdjustContainers(-1000, -1000, false, false);
    DataSource& store = MutableStore();
    const double z = lZoom;
    const std::int64_t n = store.ColumnCount();

    // The columns' right edges, side by side from content x 0.
    std::vector<std::int64_t> edges(static_cast<std::size_t>(n) + 1, 0);
    for (std::int64_t k = 1; k <= n; ++k)
        edges[static_cast<std::size_t>(k)] = edges[static_cast<std::size_t>(k - 1)] + mColumnWidth(DisplayColumn(k - 1));

    // A press within 3 view points of a right edge drags that edge (the
    // lower column wins where edges meet).
    if (mColumnsResizable) {
        for (std::int64_t k = 1; k <= n; ++k) {
            const auto e = static_cast<double>(edges[static_cast<std::size_t>(k)]);
            if (!(e - kEdgeGrab / z < x && x < e + kEdgeGrab / z)) continue;
            const std::int64_t c = k - 1;
            const ListColumnRef record = store.Column(c);
            if (!record->UserResizable || record->WidthExpression == "0") return false;
            if (k == 1 && record->Hidden) return false;
            setColumnResizingIndex(c);
            PreventDoubleClick = true;
            // Every column holds its pixel width while the edge moves; the
            // expressions come back at the release.
            const DataSource& resizing = Store();  // a temporary store while resizing, when one is used
            DragResizeColumnOrigins.clear();
            const std::int64_t count = iColumnCount();
            DragResizeColumnOrigins.reserve(static_cast<std::size_t>(count));
            for (std::int64_t j = 0; j < count; ++j) {
                const ListColumnRef column = resizing.Column(j);
                DragResizeColumnOrigins.push_back(column->WidthExpression);
                column->WidthExpression = std::to_string(column->WidthActual);
            }
            ColumnResizeLastAcceptedX = -1;
            return true;
        }
    }

    const std::int64_t col = Calculate_ColumnFromXY(Trunc(x), false, true);
    RenderedHeading = std::make_shared<HeadingCache>();
    Invalidate();
    if (col < 0 || col >= iColumnCount()) return true;  // the empty heading past the last column

    // The check-all box of a check-box column.
    if (store.ColumnType(col) == 2 && store.Column(col)->HasCheckAllCheckBox) {
        const OwnerColumn c = mapColumnGet(DisplayColumn(col));
        const double left = static_cast<double>(miCellPadding) + kCheckAllInset +
                            static_cast<double>(edges[static_cast<std::size_t>(col)]);
        if (left < x && x < left + kCheckAllWidth) {
            const std::int64_t state = iColumnCheckAllState(c) == 0 ? 1 : 0;
            setiColumnCheckAllState(c, state);
            const std::int64_t rows = iListCount();
            for (std::int64_t r = 0; r < rows; ++r) {
                if (store.CellState(r, col) == state) continue;
                store.setCellState(r, col, state);
                ZarvoRaise(CellAction, r, c.value);
                iInvalidateRow(r);
            }
            PreventDoubleClick = true;
            return false;
        }
    }

    // A column press: the release sorts, a drag moves the column.
    seteditingCell(std::nullopt);
    LastClickedCell.reset();
    PreventDoubleClick = true;
    inDoubleClick = false;
    LastHeadingColumnMouseDown = col;
    ColumnDraggingOffset = Trunc(x - static_cast<double>(edges[static_cast<std::size_t>(col)]));
    return true;
}

bool DataViewInternals::DragColumnStep(double x, double) {
    // The first movement of a heading press picks the column up.
    if (ColumnDraggingIndex == -1 && LastHeadingColumnMouseDown > -1) {
        if (ZarvoRaise(ColumnDrag, false, mapColumnGet(DisplayColumn(LastHeadingColumnMouseDown)).value))
            return false;
        ColumnDraggingIndex = LastHeadingColumnMouseDown;
        ColumnDragNewIndex = LastHeadingColumnMouseDown;
        ColumnDragImage = AddShadow(render_Column(ColumnDraggingIndex, true, -1), kColumnShadow, false, false, true,
                                    true);
        if (ColumnDragImage) {
            const auto dpi = static_cast<int>(72 * mBackingScale);
            ColumnDragImage->SetHorizontalResolution(dpi);
            ColumnDragImage->SetVerticalResolution(dpi);
        }
        ShouldAutoscroll = true;
        Calculate_ColDragNewPos();
        ColumnDragCurrentPos = ColumnDragNewPositions;
        Invalidate();
        return true;
    }
    if (ColumnDraggingIndex <= -1) return false;

    // The place proposed: the first column whose middle is at or right of
    // the dragged column's left edge, else the last.
    const std::int64_t draggedLeft = Trunc(x - static_cast<double>(ColumnDraggingOffset));
    const std::int64_t count = iColumnCount();
    std::int64_t target = count - 1;
    std::int64_t left = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t width = mColumnWidth(DisplayColumn(i));
        if (static_cast<double>(left) + static_cast<double>(width) / 2.0 >= static_cast<double>(draggedLeft)) {
            target = i;
            break;
        }
        left += width;
    }
    if (target > -1 && target != ColumnDragNewIndex &&
        !ZarvoRaise(ColumnDragTo, false, mapColumnGet(DisplayColumn(ColumnDraggingIndex)).value, target)) {
        ColumnDragNewIndex = target;
        Calculate_ColDragNewPos();
        ColDragAnimating = true;
    }
    Invalidate();
    return true;
}

bool DataViewInternals::DragResizeStep(double x, double) {
    if (ColumnResizingIndex() > -1) {
        ShouldAutoscroll = false;
        Calculate_ColumnWidthsDrag(DisplayColumn(ColumnResizingIndex()), Trunc(x));
        ScrollerBounds = Calculate_ScrollerBounds();
        AdjustBounds(nullptr);
        return true;
    }
    if (LastHeadingColumnMouseDown > -1) {
        // The pressed heading is drawn again as the pointer moves.
        RenderedHeading = std::make_shared<HeadingCache>();
        Invalidate();
    }
    return false;
}

void DataViewInternals::ReleaseColumnReorder() {
    DataSource& store = MutableStore();
    std::optional<std::uint32_t> sortID;
    if (mSortColumn > -1) sortID = store.Column(mSortColumn)->ID;

    const std::int64_t from = ColumnDraggingIndex;
    const std::int64_t to = ColumnDragNewIndex;
    // Columns removed during the drag leave nothing to move.
    if (from < store.ColumnCount()) {
        store.MoveColumn(from, to);
        ZarvoRaise(ColumnReorder, from, to);
    }

    ColumnDragImage.reset();
    ColumnDraggingIndex = -1;
    ColDragAnimating = false;
    ShouldAutoscroll = false;
    LastHeadingColumnMouseDown = -1;
    DraggingColumnImages.clear();

    // The sort column follows its column.
    if (sortID) {
        const std::int64_t count = iColumnCount();
        for (std::int64_t i = 0; i < count; ++i) {
            if (store.Column(i)->ID == *sortID) {
                mSortColumn = i;
                break;
            }
        }
    }

    FindAllSpannedCells();
    FindAllCellOverlaps();
    CachedColumnWidths.clear();
    RenderedHeading = std::make_shared<HeadingCache>();
    InvalidateAllCells();
}

void DataViewInternals::ReleaseColumnResize() {
    DraggingColumnImages.clear();
    DataSource& store = MutableStore();
    const std::int64_t count = iColumnCount();
    const std::int64_t edge = ColumnResizingIndex();

    // The columns as the drag left them.
    std::vector<ListColumnRef> snapshot;
    snapshot.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) snapshot.push_back(CloneColumn(store.Column(i)));

    // The expressions come back, except plain pixel widths at the edge,
    // which keep what the drag made of them.
    const auto saved = static_cast<std::int64_t>(DragResizeColumnOrigins.size());
    for (std::int64_t i = 0; i < count && i < saved; ++i) {
        const std::string& origin = DragResizeColumnOrigins[static_cast<std::size_t>(i)];
        const bool atEdge = i == edge || i == edge + 1;
        if (atEdge && !Contains(origin, '*') && !Contains(origin, '%')) continue;
        store.Column(i)->WidthExpression = origin;
    }

    // The last edge position applied again, in each expression's own kind.
    if (ColumnResizeLastAcceptedX > -1) Calculate_ColumnWidthsDrag(DisplayColumn(edge), ColumnResizeLastAcceptedX);

    // When that does not give the widths the user saw, those stay.
    for (std::int64_t i = 0; i < count; ++i) {
        const ListColumnRef& before = snapshot[static_cast<std::size_t>(i)];
        if (std::abs(static_cast<double>(before->WidthActual - store.Column(i)->WidthActual)) > 1.0) {
            for (std::int64_t j = 0; j < count; ++j) store.setColumn(j, snapshot[static_cast<std::size_t>(j)]);
            Calculate_ColumnWidths();
            break;
        }
    }

    DragResizeColumnOrigins.clear();
    gridLineRects.clear();
    setColumnResizingIndex(-1);
}

void DataViewInternals::ReleaseOnHeading(double x, double) {
    ColumnDraggingIndex = -1;
    ColumnDragImage.reset();
    const std::int64_t column = Calculate_ColumnFromXY(Trunc(x), false, true);
    if (column <= -1) return;
    if (column != LastHeadingColumnMouseDown) {
        // Pressed on another heading (or none): only the pressed look goes.
        LastHeadingColumnMouseDown = -1;
        RenderedHeading.reset();
        Invalidate();
        return;
    }
    LastHeadingColumnMouseDown = -1;

    if (ZarvoRaise(SortColumn, false, column)) return;
    if (!ZarvoRaise(HeaderPressed, false, column)) {
        if (Store().Column(column)->SortDirection == 0) return;
        // The sort column again reverses its direction; another column sorts
        // in the direction its record holds.
        if (column == mSortColumn) setmSortDesending(!mSortDesending());
        mSortColumn = column;
        doSort(nullptr);
    }
    RenderedHeading = std::make_shared<HeadingCache>();
    Invalidate();
}

}  // namespace ZarvoDataView::Internal
