#pragma once
// The live cell containers laid over the grid: the one container the cell
// under the pointer (or the focused cell) needs is filled, shown and placed
// over that cell; every other live container is parked hidden beyond the
// view's right and bottom edges.
//
// The placing is handed the store pointer (fw::NilObjectException when a
// cell is placed while it points to none), the containers the drawing took
// into use (CellContainerDrawing.h: only those live over cells) and the
// view's drag and container record (EditDragState.h: the cell with the live
// container and the guards of container filling), and reaches the rest of
// the view through CellContainerPlacingHost.
//
// Rows are row indices; columns are display positions; points are view
// points (widget pixels of the view's own widget). Main thread only.

#include <cstdint>
#include <memory>

#include "grid/view/ColumnNumbers.h"
#include "platform/core/Color.h"
#include "platform/core/Geometry.h"

namespace fw {
class Control;
}

namespace ZarvoDataView {
class CellContainer;
}

namespace ZarvoDataView::Internal {

class CellContainerDrawing;
class DataSource;
struct EditDragState;

// The view as the placing reads it: its place in its parent and its size
// (view points), the zoom the user set and the one drawn, the scroll
// position, the space above row 0 (zoomed), whether its scroll bars hide
// themselves and the space a shown one takes, the cell padding in effect and
// as set.
struct ContainerPlacingView {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    double zoom = 1;
    double appliedZoom = 1;
    double scrollX = 0;
    double scrollY = 0;
    std::int64_t headingSpace = 0;
    bool autoHideScrollers = true;
    std::int64_t scrollbarSpace = 0;
    std::int64_t cellPadding = 0;
    std::int64_t cellPaddingSetting = 0;
};

// What the placing asks of its view.
class CellContainerPlacingHost {
public:
    virtual ~CellContainerPlacingHost() = default;
    virtual ContainerPlacingView PlacingView() = 0;
    // Whether the view is open, and the grid as the view a container serves
    // (shared with the container drawing's face).
    virtual bool ContainersViewOpen() const = 0;
    virtual std::shared_ptr<fw::Control> ContainersGrid() = 0;
    // The cell under a content point (unzoomed), as the hit test finds it.
    virtual OptionalCell PlacingCellAt(std::int64_t x, std::int64_t y) = 0;
    // Whether a drawn scroll bar of the view shows under a view point.
    virtual bool PlacingOverScrollBar(std::int64_t x, std::int64_t y) const = 0;
    // Whether rows are being dragged (no container is laid out then).
    virtual bool PlacingRowsDragged() const = 0;
    // A row repainted at once, and the view's content refreshed.
    virtual void PlacingRepaintRowNow(std::int64_t row) = 0;
    virtual void PlacingRefresh() = 0;
    // The cell's rectangle in view points.
    virtual fw::Rect PlacingCellViewRect(std::int64_t row, DisplayColumn column) = 0;
    // Whether the row is a group row, and the width of a group row's link.
    virtual bool PlacingRowIsGroup(std::int64_t row) const = 0;
    virtual std::int64_t PlacingGroupLinkWidth() const = 0;
    // The background of a container over a selected cell (the highlight
    // while the view's window is active and the keyboard is in the view,
    // else the inactive one), and over any other cell (the cell's own).
    virtual fw::Color PlacingSelectedBackground() const = 0;
    virtual fw::Color PlacingCellBackground(std::int64_t row, DisplayColumn column) = 0;
    // The owner's DepopulateCell and PopulateCell for a container (the
    // latter shared with the container drawing's face).
    virtual void PlacingRaiseDepopulateCell(const std::shared_ptr<ZarvoDataView::CellContainer>& container) = 0;
    virtual void ContainersRaisePopulateCell(const std::shared_ptr<ZarvoDataView::CellContainer>& container) = 0;
    // The cell made the focused one.
    virtual void PlacingFocusCell(std::int64_t row, DisplayColumn column) = 0;
    // The container's widgets handed to the view's hit hook.
    virtual void PlacingHook(ZarvoDataView::CellContainer& container) = 0;
};

class CellContainerPlacing {
public:
    using ContainerRef = std::shared_ptr<ZarvoDataView::CellContainer>;

    CellContainerPlacing(CellContainerPlacingHost& host, const std::shared_ptr<DataSource>& store,
                         const CellContainerDrawing& drawing, EditDragState& state)
        : host_(host), store_(store), drawing_(drawing), state_(state) {}

    // The live container standing for the container the store gives a cell
    // (the same one, or the one of its kind the grid took into use); nothing
    // for a kind the grid has not drawn yet.
    ContainerRef LiveContainer(const ContainerRef& assigned) const;
    // Lays the live container of the cell under a view point over that cell
    // (activated: filled and shown) and parks every other live container;
    // returns the container now over the cell, or nothing (no cell, no
    // container, the heading band, a visible drawn scroll bar, rows being
    // dragged). `force` lays it out and fills it again when it already shows
    // the cell, unless `keepIfPlaced`.
    ContainerRef AdjustContainers(std::int64_t x, std::int64_t y, bool force, bool keepIfPlaced);
    // Takes the container off the cell it shows (DepopulateCell,
    // DepopulateValues), gives it the new cell's selection and background,
    // and parks it hidden beyond the view's right and bottom edges (a row or
    // column below 0) or lays it over the cell by the cell's rectangle, the
    // zoom, the indentation of column 0 and its own edge locks; `activate`
    // makes the cell the focused one, fills the container (PopulateValues,
    // PopulateCell) and shows it. Nothing before the view is open, nor when
    // the container shows the cell already, unless `force`.
    // fw::OutOfBoundsException for a cell outside the store.
    void AdjustContainer(std::int64_t row, DisplayColumn column, const ContainerRef& container, bool activate,
                         bool force);

private:
    CellContainerPlacingHost& host_;
    const std::shared_ptr<DataSource>& store_;
    const CellContainerDrawing& drawing_;
    EditDragState& state_;
};

}  // namespace ZarvoDataView::Internal
