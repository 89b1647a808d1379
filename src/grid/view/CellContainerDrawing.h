#pragma once
// Embedded containers drawn into the grid's cells: one hidden drawing clone
// per kind of container (its class key), pointed at each cell in turn,
// filled by the owner and rendered into the cell's rectangle. The first
// container of a kind is taken into use (embedded hidden in the grid with a
// hidden clone); later ones of the same kind share that one's clone.
//
// The drawing is handed the store pointer it reads the selection from
// (fw::NilObjectException when it points to none) and reaches the view
// through CellContainerDrawingHost. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/core/Color.h"

namespace fw {
class Control;
class Graphics;
}  // namespace fw

namespace ZarvoDataView {
class CellContainer;
}

namespace ZarvoDataView::Internal {

class DataSource;

// What the container drawing asks of its view.
class CellContainerDrawingHost {
public:
    virtual ~CellContainerDrawingHost() = default;
    // Whether `control` is the grid itself, and the grid as the parent a
    // kind's containers are embedded in.
    virtual bool ContainersIsGrid(const fw::Control* control) const = 0;
    virtual std::shared_ptr<fw::Control> ContainersGrid() = 0;
    // A clone is being filled for a cell (the view's notifications of the
    // cells it changes then refresh nothing).
    virtual void ContainersSetPopulating(bool populating) = 0;
    // The owner's PopulateCell for the clone.
    virtual void ContainersRaisePopulateCell(const std::shared_ptr<ZarvoDataView::CellContainer>& clone) = 0;
    // Whether the view's window is active, whether the view is open, and its
    // backing scale.
    virtual bool ContainersWindowActive() const = 0;
    virtual bool ContainersViewOpen() const = 0;
    virtual double ContainersBackingScale() const = 0;
};

class CellContainerDrawing {
public:
    using ContainerRef = std::shared_ptr<ZarvoDataView::CellContainer>;
    // Each container taken into use with its drawing clone, and the one taken
    // into use for each kind (its class key).
    using Clones = std::map<ContainerRef, ContainerRef>;
    using Kinds = std::map<std::string, ContainerRef>;

    CellContainerDrawing(CellContainerDrawingHost& host, const std::shared_ptr<DataSource>& store)
        : host_(host), store_(store) {}

    // Draws the current look of `container` for the cell (row, display
    // column) into (left, top, width, height) of g through the drawing clone
    // of its kind. PopulateCell and the clone's PopulateValues fill the
    // clone first; a PopulateValues answering true leaves the cell empty.
    void Render_CellContainer(fw::Graphics& g, const ContainerRef& container, std::int64_t row, std::int64_t column,
                              std::int64_t width, std::int64_t height, std::int64_t left, std::int64_t top,
                              fw::Color backColour, bool printing, double scale);
    // Renders the container's widgets into g with its top-left corner at
    // (left, top), its points scaled by `scale`.
    void mDrawInto(ZarvoDataView::CellContainer& container, fw::Graphics& g, std::int64_t left, std::int64_t top,
                   double scale);
    // Draws any control through a picture of it made at the backing scale,
    // with its top-left corner at (left, top) at its size in points; nothing
    // before the view is open.
    void mDrawInto(fw::Control& control, fw::Graphics& g, std::int64_t left, std::int64_t top);

    // The containers taken into use (read by the placing of live containers).
    const Clones& TakenClones() const { return clones_; }
    const Kinds& TakenKinds() const { return kinds_; }
    // Forgets every container taken into use (the view closes).
    void Forget() {
        clones_.clear();
        kinds_.clear();
    }

private:
    CellContainerDrawingHost& host_;
    const std::shared_ptr<DataSource>& store_;
    Clones clones_;
    Kinds kinds_;
};

}  // namespace ZarvoDataView::Internal
