// The heading strip's press: column reordering and resizing by the pointer,
// the check-all box, sorting at the release, and the sort indicator's
// direction.
#include "grid/view/HeadingStrip.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/PointerGesture.h"
#include "platform/core/Errors.h"

namespace ZarvoDataView::Internal {

namespace {

// Whole units as the press counts them (the plain conversion).
std::int64_t Whole(double v) { return static_cast<std::int64_t>(v); }

bool Contains(const std::string& text, char c) { return text.find(c) != std::string::npos; }

// The half-width of the band around a column edge in which a press grabs
// the edge: 3 view points, in content units.
constexpr double kEdgeGrab = 3.0;

// The heading's check-all box: its offset past the cell padding and its
// width, in content units.
constexpr double kCheckAllInset = 2.0;
constexpr double kCheckAllWidth = 14.0;

}  // namespace

std::int64_t HeadingStrip::ActualWidth(std::int64_t column) const {
    const DataSource& store = Store();
    if (column < 0 || column >= store.ColumnCount()) return 0;
    return store.Column(column)->WidthActual;
}

bool HeadingStrip::ViewMouseDownHeading(double x, double) {
    host_.HeadingPressBegins();
    DataSource& store = Store();
    const HeadingAppearance look = host_.HeadingLook();
    const double z = look.appliedZoom;
    const std::int64_t n = store.ColumnCount();

    // The columns' right edges, side by side from content x 0.
    std::vector<std::int64_t> edges(static_cast<std::size_t>(n) + 1, 0);
    for (std::int64_t k = 1; k <= n; ++k)
        edges[static_cast<std::size_t>(k)] = edges[static_cast<std::size_t>(k - 1)] + ActualWidth(k - 1);

    // A press within 3 view points of a right edge drags that edge (the
    // lower column wins where edges meet).
    if (look.columnsResizable) {
        for (std::int64_t k = 1; k <= n; ++k) {
            const auto e = static_cast<double>(edges[static_cast<std::size_t>(k)]);
            if (!(e - kEdgeGrab / z < x && x < e + kEdgeGrab / z)) continue;
            const std::int64_t c = k - 1;
            const ListColumnRef record = store.Column(c);
            if (!record->UserResizable || record->WidthExpression == "0") return false;
            if (k == 1 && record->Hidden) return false;
            host_.HeadingResizeBegins(DisplayColumn(c));
            gesture_.PreventDoubleClick = true;
            // Every column holds its pixel width while the edge moves; the
            // expressions come back at the release.
            const DataSource& resizing = Store();  // a temporary store while resizing, when one is used
            DragResizeColumnOrigins.clear();
            const std::int64_t count = resizing.ColumnCount();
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

    const std::int64_t col = host_.GridColumnAt(Whole(x), false, true);
    RenewCache();
    host_.HeadingInvalidate();
    if (col < 0 || col >= store.ColumnCount()) return true;  // the empty heading past the last column

    // The check-all box of a check-box column.
    if (IsCellType(store.ColumnType(col), CellType::CheckBox) && store.Column(col)->HasCheckAllCheckBox) {
        const double left = static_cast<double>(look.cellPaddingSetting) + kCheckAllInset +
                            static_cast<double>(edges[static_cast<std::size_t>(col)]);
        if (left < x && x < left + kCheckAllWidth) {
            host_.HeadingToggleCheckAll(DisplayColumn(col));
            gesture_.PreventDoubleClick = true;
            return false;
        }
    }

    // A column press: the release sorts, a drag moves the column.
    host_.HeadingColumnPressed();
    gesture_.LastClickedCell.reset();
    gesture_.PreventDoubleClick = true;
    gesture_.inDoubleClick = false;
    PressedColumn = col;
    ColumnDraggingOffset = Whole(x - static_cast<double>(edges[static_cast<std::size_t>(col)]));
    return true;
}

bool HeadingStrip::DragColumnStep(double x, double) {
    // The first movement of a heading press picks the column up.
    if (ColumnDraggingIndex == -1 && PressedColumn > -1) {
        if (host_.HeadingRaise(HeadingEvent::ColumnDrag, DisplayColumn(PressedColumn), 0)) return false;
        ColumnDraggingIndex = PressedColumn;
        ColumnDragNewIndex = PressedColumn;
        ColumnDragImage = host_.HeadingDragPicture(render_Column(ColumnDraggingIndex, true, -1));
        gesture_.ShouldAutoscroll = true;
        ColumnDragNewPositions = host_.HeadingColumnPositions(ColumnDraggingIndex, ColumnDragNewIndex);
        ColumnDragCurrentPos = ColumnDragNewPositions;
        host_.HeadingInvalidate();
        return true;
    }
    if (ColumnDraggingIndex <= -1) return false;

    // The place proposed: the first column whose middle is at or right of
    // the dragged column's left edge, else the last.
    const std::int64_t draggedLeft = Whole(x - static_cast<double>(ColumnDraggingOffset));
    const std::int64_t count = Store().ColumnCount();
    std::int64_t target = count - 1;
    std::int64_t left = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t width = ActualWidth(i);
        if (static_cast<double>(left) + static_cast<double>(width) / 2.0 >= static_cast<double>(draggedLeft)) {
            target = i;
            break;
        }
        left += width;
    }
    if (target > -1 && target != ColumnDragNewIndex &&
        !host_.HeadingRaise(HeadingEvent::ColumnDragTo, DisplayColumn(ColumnDraggingIndex), target)) {
        ColumnDragNewIndex = target;
        ColumnDragNewPositions = host_.HeadingColumnPositions(ColumnDraggingIndex, ColumnDragNewIndex);
        ColDragAnimating = true;
    }
    host_.HeadingInvalidate();
    return true;
}

bool HeadingStrip::DragResizeStep(double x, double) {
    if (const std::int64_t resizing = ColumnResizingIndex; resizing > -1) {
        gesture_.ShouldAutoscroll = false;
        host_.HeadingResizeTo(DisplayColumn(resizing), Whole(x));
        host_.HeadingBoundsChanged();
        return true;
    }
    if (PressedColumn > -1) {
        // The pressed heading is drawn again as the pointer moves.
        RenewCache();
        host_.HeadingInvalidate();
    }
    return false;
}

void HeadingStrip::ReleaseColumnReorder() {
    DataSource& store = Store();
    std::optional<std::uint32_t> sortID;
    if (SortColumn > -1) sortID = store.Column(SortColumn)->ID;

    const std::int64_t from = ColumnDraggingIndex;
    const std::int64_t to = ColumnDragNewIndex;
    // Columns removed during the drag leave nothing to move.
    if (from < store.ColumnCount()) {
        store.MoveColumn(from, to);
        host_.HeadingRaise(HeadingEvent::ColumnReorder, DisplayColumn(from), to);
    }

    ColumnDragImage.reset();
    ColumnDraggingIndex = -1;
    ColDragAnimating = false;
    gesture_.ShouldAutoscroll = false;
    PressedColumn = -1;
    DraggingColumnImages.clear();

    // The sort column follows its column.
    if (sortID) {
        const std::int64_t count = store.ColumnCount();
        for (std::int64_t i = 0; i < count; ++i) {
            if (store.Column(i)->ID == *sortID) {
                SortColumn = i;
                break;
            }
        }
    }

    RenewCache();
    host_.HeadingColumnsMoved();
}

void HeadingStrip::ReleaseColumnResize() {
    DraggingColumnImages.clear();
    DataSource& store = Store();
    const std::int64_t count = store.ColumnCount();
    const std::int64_t edge = ColumnResizingIndex;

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
    if (ColumnResizeLastAcceptedX > -1) host_.HeadingResizeTo(DisplayColumn(edge), ColumnResizeLastAcceptedX);

    // When that does not give the widths the user saw, those stay.
    for (std::int64_t i = 0; i < count; ++i) {
        const ListColumnRef& before = snapshot[static_cast<std::size_t>(i)];
        if (std::abs(static_cast<double>(before->WidthActual - store.Column(i)->WidthActual)) > 1.0) {
            for (std::int64_t j = 0; j < count; ++j) store.setColumn(j, snapshot[static_cast<std::size_t>(j)]);
            host_.HeadingLayOutColumns();
            break;
        }
    }

    DragResizeColumnOrigins.clear();
    host_.HeadingResizeEnds();
}

void HeadingStrip::ReleaseOnHeading(double x, double) {
    ColumnDraggingIndex = -1;
    ColumnDragImage.reset();
    const std::int64_t column = host_.GridColumnAt(Whole(x), false, true);
    if (column <= -1) return;
    if (column != PressedColumn) {
        // Pressed on another heading (or none): only the pressed look goes.
        PressedColumn = -1;
        RenderedHeading.reset();
        host_.HeadingInvalidate();
        return;
    }
    PressedColumn = -1;

    if (host_.HeadingRaise(HeadingEvent::SortColumn, DisplayColumn(column), 0)) return;
    if (!host_.HeadingRaise(HeadingEvent::HeaderPressed, DisplayColumn(column), 0)) {
        if (Store().Column(column)->SortDirection == 0) return;
        // The sort column again reverses its direction; another column sorts
        // in the direction its record holds.
        if (column == SortColumn) setSortDescending(!SortDescending());
        SortColumn = column;
        host_.HeadingSort();
    }
    RenewCache();
    host_.HeadingInvalidate();
}

// ---- the sort indicator's direction, kept by the sort column's record ----

bool HeadingStrip::SortDescending() const {
    if (SortColumn == -1) return false;
    const DataSource& store = Store();
    const ListColumnRef record =
        SortColumn >= 0 && SortColumn < store.ColumnCount() ? store.Column(SortColumn) : ListColumn::defaults();
    return record->SortDirection == -1;
}

void HeadingStrip::setSortDescending(bool descending) {
    if (SortColumn < 0) return;
    DataSource& store = Store();
    if (SortColumn >= store.ColumnCount()) return;
    const ListColumnRef record = store.Column(SortColumn);
    if (!record) return;
    record->SortDirection = (descending && record->SortDirection != 0) ? -1 : 1;
}

}  // namespace ZarvoDataView::Internal
