#pragma once
// What the heading press and its column drags (HeadingPress.h) need of the
// view: the store they reorder and resize columns in, the column layout's
// widths and edges, the sort state, the owner's events of a heading press,
// and the repaints and layout passes a finished drag asks for.
//
// Columns are display positions unless named OwnerColumn. Main thread only.

#include <cstdint>

#include "grid/view/ColumnNumbers.h"
#include "platform/draw/Picture.h"

namespace ZarvoDataView::Internal {

class DataSource;

class HeadingPressHost {
public:
    virtual ~HeadingPressHost() = default;
    // The store shown, for the changes of the press and its drags; fw::NilObjectException
    // without one. Read again after a resize starts (a resize may show a
    // temporary store).
    virtual DataSource& PressStore() const = 0;
    virtual std::int64_t PressColumnCount() const = 0;
    virtual std::int64_t PressRowCount() const = 0;
    // A column's actual width (0 outside the grid) and the column at a
    // content x, as the layout answers them.
    virtual std::int64_t PressWidth(DisplayColumn column) const = 0;
    virtual std::int64_t PressColumnAt(std::int64_t x, bool clampToLast, bool allowPastEnd) = 0;
    virtual OwnerColumn PressOwnerColumn(DisplayColumn column) const = 0;
    // Settings and state the press reads: the zoom, the backing scale, the
    // cell padding, whether columns are resizable.
    virtual double PressZoom() const = 0;
    virtual double PressBackingScale() const = 0;
    virtual std::int64_t PressCellPadding() const = 0;
    virtual bool PressColumnsResizable() const = 0;
    // Puts every live container aside before the heading is pressed, and
    // ends the cell edit.
    virtual void PressParkContainers() = 0;
    virtual void PressEndEdit() = 0;
    // The check-all box of a column (the owner's number) and the repaint of
    // a row whose check state the box changed, with CellAction raised.
    virtual std::int64_t PressCheckAllState(OwnerColumn column) const = 0;
    virtual void PressSetCheckAllState(OwnerColumn column, std::int64_t state) = 0;
    virtual void PressRowChecked(std::int64_t row, OwnerColumn column) = 0;
    // The column being resized by its right edge (-1 none); setting it
    // starts or ends a resize.
    virtual std::int64_t PressResizingIndex() const = 0;
    virtual void PressSetResizingIndex(std::int64_t column) = 0;
    // One step of a resize: the edge of `column` to content x; then the
    // scroller area and the content's bounds follow the new widths.
    virtual void PressResizeTo(DisplayColumn column, std::int64_t x) = 0;
    virtual void PressBoundsChanged() = 0;
    // Lays the columns out again from the store (after a resize was undone).
    virtual void PressLayOutColumns() = 0;
    // The new places of the columns while a column is dragged (from the
    // dragged column and the proposed place).
    virtual void PressPlanPositions() = 0;
    // The dragged column's picture with its shadow on the left and right.
    virtual fw::PictureRef PressShadowed(const fw::PictureRef& picture, std::int64_t size) = 0;
    // The owner's events: ColumnDrag and ColumnDragTo (true refuses),
    // ColumnReorder, SortColumn and HeaderPressed (true: the owner handled it).
    virtual bool PressRaiseDrag(OwnerColumn column) = 0;
    virtual bool PressRaiseDragTo(OwnerColumn column, std::int64_t position) = 0;
    virtual void PressRaiseReorder(std::int64_t from, std::int64_t to) = 0;
    virtual bool PressRaiseSortColumn(std::int64_t column) = 0;
    virtual bool PressRaiseHeaderPressed(std::int64_t column) = 0;
    // The sort state: the sort column, its direction, and the sort itself.
    virtual std::int64_t PressSortColumn() const = 0;
    virtual void PressSetSortColumn(std::int64_t column) = 0;
    virtual bool PressSortDescending() const = 0;
    virtual void PressSetSortDescending(bool descending) = 0;
    virtual void PressSort() = 0;
    // After columns moved: spans, overlaps and the cached widths found
    // again. After a resize: the grid-line rectangles dropped.
    virtual void PressColumnsMoved() = 0;
    virtual void PressColumnsResized() = 0;
    // Repaints: the view, and every cell (its row pictures dropped).
    virtual void PressInvalidate() = 0;
    virtual void PressInvalidateAllCells() = 0;
};

}  // namespace ZarvoDataView::Internal
