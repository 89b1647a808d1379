// The heading press, column reordering and resizing by the pointer, and
// their releases.
#include "grid/view/HeadingPress.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/HeadingStrip.h"
#include "grid/view/PointerGesture.h"
#include "platform/core/Errors.h"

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

bool HeadingPress::ViewMouseDownHeading(double x, double) {
    host_.PressParkContainers();
    DataSource& store = host_.PressStore();
    const double z = host_.PressZoom();
    const std::int64_t n = store.ColumnCount();

    // The columns' right edges, side by side from content x 0.
    std::vector<std::int64_t> edges(static_cast<std::size_t>(n) + 1, 0);
    for (std::int64_t k = 1; k <= n; ++k)
        edges[static_cast<std::size_t>(k)] =
            edges[static_cast<std::size_t>(k - 1)] + host_.PressWidth(DisplayColumn(k - 1));

    // A press within 3 view points of a right edge drags that edge (the
    // lower column wins where edges meet).
    if (host_.PressColumnsResizable()) {
        for (std::int64_t k = 1; k <= n; ++k) {
            const auto e = static_cast<double>(edges[static_cast<std::size_t>(k)]);
            if (!(e - kEdgeGrab / z < x && x < e + kEdgeGrab / z)) continue;
            const std::int64_t c = k - 1;
            const ListColumnRef record = store.Column(c);
            if (!record->UserResizable || record->WidthExpression == "0") return false;
            if (k == 1 && record->Hidden) return false;
            host_.PressSetResizingIndex(c);
            gesture_.PreventDoubleClick = true;
            // Every column holds its pixel width while the edge moves; the
            // expressions come back at the release.
            const DataSource& resizing = host_.PressStore();  // a temporary store while resizing, when one is used
            DragResizeColumnOrigins.clear();
            const std::int64_t count = host_.PressColumnCount();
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

    const std::int64_t col = host_.PressColumnAt(Trunc(x), false, true);
    strip_.RenderedHeading = std::make_shared<HeadingCache>();
    host_.PressInvalidate();
    if (col < 0 || col >= host_.PressColumnCount()) return true;  // the empty heading past the last column

    // The check-all box of a check-box column.
    if (IsCellType(store.ColumnType(col), CellType::CheckBox) && store.Column(col)->HasCheckAllCheckBox) {
        const OwnerColumn c = host_.PressOwnerColumn(DisplayColumn(col));
        const double left = static_cast<double>(host_.PressCellPadding()) + kCheckAllInset +
                            static_cast<double>(edges[static_cast<std::size_t>(col)]);
        if (left < x && x < left + kCheckAllWidth) {
            const std::int64_t state = host_.PressCheckAllState(c) == 0 ? 1 : 0;
            host_.PressSetCheckAllState(c, state);
            const std::int64_t rows = host_.PressRowCount();
            for (std::int64_t r = 0; r < rows; ++r) {
                if (store.CellState(r, col) == state) continue;
                store.setCellState(r, col, state);
                host_.PressRowChecked(r, c);
            }
            gesture_.PreventDoubleClick = true;
            return false;
        }
    }

    // A column press: the release sorts, a drag moves the column.
    host_.PressEndEdit();
    gesture_.LastClickedCell.reset();
    gesture_.PreventDoubleClick = true;
    gesture_.inDoubleClick = false;
    gesture_.LastHeadingColumnMouseDown = col;
    strip_.ColumnDraggingOffset = Trunc(x - static_cast<double>(edges[static_cast<std::size_t>(col)]));
    return true;
}

bool HeadingPress::DragColumnStep(double x, double) {
    // The first movement of a heading press picks the column up.
    if (strip_.ColumnDraggingIndex == -1 && gesture_.LastHeadingColumnMouseDown > -1) {
        if (host_.PressRaiseDrag(host_.PressOwnerColumn(DisplayColumn(gesture_.LastHeadingColumnMouseDown))))
            return false;
        strip_.ColumnDraggingIndex = gesture_.LastHeadingColumnMouseDown;
        ColumnDragNewIndex = gesture_.LastHeadingColumnMouseDown;
        strip_.ColumnDragImage =
            host_.PressShadowed(strip_.render_Column(strip_.ColumnDraggingIndex, true, -1), kColumnShadow);
        if (strip_.ColumnDragImage) {
            const auto dpi = static_cast<int>(72 * host_.PressBackingScale());
            strip_.ColumnDragImage->SetHorizontalResolution(dpi);
            strip_.ColumnDragImage->SetVerticalResolution(dpi);
        }
        gesture_.ShouldAutoscroll = true;
        host_.PressPlanPositions();
        strip_.ColumnDragCurrentPos = strip_.ColumnDragNewPositions;
        host_.PressInvalidate();
        return true;
    }
    if (strip_.ColumnDraggingIndex <= -1) return false;

    // The place proposed: the first column whose middle is at or right of
    // the dragged column's left edge, else the last.
    const std::int64_t draggedLeft = Trunc(x - static_cast<double>(strip_.ColumnDraggingOffset));
    const std::int64_t count = host_.PressColumnCount();
    std::int64_t target = count - 1;
    std::int64_t left = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t width = host_.PressWidth(DisplayColumn(i));
        if (static_cast<double>(left) + static_cast<double>(width) / 2.0 >= static_cast<double>(draggedLeft)) {
            target = i;
            break;
        }
        left += width;
    }
    if (target > -1 && target != ColumnDragNewIndex &&
        !host_.PressRaiseDragTo(host_.PressOwnerColumn(DisplayColumn(strip_.ColumnDraggingIndex)),
                                     target)) {
        ColumnDragNewIndex = target;
        host_.PressPlanPositions();
        strip_.ColDragAnimating = true;
    }
    host_.PressInvalidate();
    return true;
}

bool HeadingPress::DragResizeStep(double x, double) {
    if (host_.PressResizingIndex() > -1) {
        gesture_.ShouldAutoscroll = false;
        host_.PressResizeTo(DisplayColumn(host_.PressResizingIndex()), Trunc(x));
        host_.PressBoundsChanged();
        return true;
    }
    if (gesture_.LastHeadingColumnMouseDown > -1) {
        // The pressed heading is drawn again as the pointer moves.
        strip_.RenderedHeading = std::make_shared<HeadingCache>();
        host_.PressInvalidate();
    }
    return false;
}

void HeadingPress::ReleaseColumnReorder() {
    DataSource& store = host_.PressStore();
    std::optional<std::uint32_t> sortID;
    if (host_.PressSortColumn() > -1) sortID = store.Column(host_.PressSortColumn())->ID;

    const std::int64_t from = strip_.ColumnDraggingIndex;
    const std::int64_t to = ColumnDragNewIndex;
    // Columns removed during the drag leave nothing to move.
    if (from < store.ColumnCount()) {
        store.MoveColumn(from, to);
        host_.PressRaiseReorder(from, to);
    }

    strip_.ColumnDragImage.reset();
    strip_.ColumnDraggingIndex = -1;
    strip_.ColDragAnimating = false;
    gesture_.ShouldAutoscroll = false;
    gesture_.LastHeadingColumnMouseDown = -1;
    strip_.DraggingColumnImages.clear();

    // The sort column follows its column.
    if (sortID) {
        const std::int64_t count = host_.PressColumnCount();
        for (std::int64_t i = 0; i < count; ++i) {
            if (store.Column(i)->ID == *sortID) {
                host_.PressSetSortColumn(i);
                break;
            }
        }
    }

    host_.PressColumnsMoved();
    strip_.RenderedHeading = std::make_shared<HeadingCache>();
    host_.PressInvalidateAllCells();
}

void HeadingPress::ReleaseColumnResize() {
    strip_.DraggingColumnImages.clear();
    DataSource& store = host_.PressStore();
    const std::int64_t count = host_.PressColumnCount();
    const std::int64_t edge = host_.PressResizingIndex();

    // The columns as the drag left them.
    std::vector<ListColumnRef> snapshot;
    snapshot.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const ListColumnRef record = store.Column(i);
        if (!record) throw fw::NilObjectException("The column record is nil.");
        snapshot.push_back(record->Clone());
    }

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
    if (ColumnResizeLastAcceptedX > -1) host_.PressResizeTo(DisplayColumn(edge), ColumnResizeLastAcceptedX);

    // When that does not give the widths the user saw, those stay.
    for (std::int64_t i = 0; i < count; ++i) {
        const ListColumnRef& before = snapshot[static_cast<std::size_t>(i)];
        if (std::abs(static_cast<double>(before->WidthActual - store.Column(i)->WidthActual)) > 1.0) {
            for (std::int64_t j = 0; j < count; ++j) store.setColumn(j, snapshot[static_cast<std::size_t>(j)]);
            host_.PressLayOutColumns();
            break;
        }
    }

    DragResizeColumnOrigins.clear();
    host_.PressColumnsResized();
    host_.PressSetResizingIndex(-1);
}

void HeadingPress::ReleaseOnHeading(double x, double) {
    strip_.ColumnDraggingIndex = -1;
    strip_.ColumnDragImage.reset();
    const std::int64_t column = host_.PressColumnAt(Trunc(x), false, true);
    if (column <= -1) return;
    if (column != gesture_.LastHeadingColumnMouseDown) {
        // Pressed on another heading (or none): only the pressed look goes.
        gesture_.LastHeadingColumnMouseDown = -1;
        strip_.RenderedHeading.reset();
        host_.PressInvalidate();
        return;
    }
    gesture_.LastHeadingColumnMouseDown = -1;

    if (host_.PressRaiseSortColumn(column)) return;
    if (!host_.PressRaiseHeaderPressed(column)) {
        if (host_.PressStore().Column(column)->SortDirection == 0) return;
        // The sort column again reverses its direction; another column sorts
        // in the direction its record holds.
        if (column == host_.PressSortColumn()) host_.PressSetSortDescending(!host_.PressSortDescending());
        host_.PressSetSortColumn(column);
        host_.PressSort();
    }
    strip_.RenderedHeading = std::make_shared<HeadingCache>();
    host_.PressInvalidate();
}

}  // namespace ZarvoDataView::Internal
