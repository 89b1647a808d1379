#pragma once
// A container control shown in the cells of a grid.
//
// The container a cell (or a column) holds is a template. The grid shows the
// template itself, live, over the one cell being worked in; every other cell
// shows a picture of a hidden drawing clone that the grid points at the cell
// (Row, Column, SelectedState), lets fill (the grid's PopulateCell, then the
// clone's PopulateValues), sizes to the cell and renders (QWidget::render).
// One clone serves every container of a kind in a grid; the kind is
// ClassKey, and MakeClone makes a new, unpopulated container of that kind.
//
//     class ServerCell : public ZarvoDataView::CellContainer {
//     public:
//         ServerCell() { Build(); }
//         std::string ClassName() const override { return "ServerCell"; }
//         std::shared_ptr<CellContainer> MakeClone() const override { return std::make_shared<ServerCell>(); }
//     };
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "canvas/ZarvoEvent.h"
#include "platform/core/Color.h"
#include "platform/widgets/Window.h"

namespace ZarvoDataView {

class CellContainer : public fw::ContainerControl {
public:
    explicit CellContainer(std::int64_t width = 100, std::int64_t height = 20);
    ~CellContainer() override;

    std::string ClassName() const override { return "CellContainer"; }
    // The kind of the container: containers of one kind share one drawing
    // clone in a grid. The class name unless a subclass says otherwise.
    virtual std::string ClassKey() const { return ClassName(); }
    // A new, unpopulated container of the same kind, with the same controls
    // in the same order. This base makes a plain container of the same size;
    // a subclass with controls of its own answers its own kind.
    virtual std::shared_ptr<CellContainer> MakeClone() const;

    // Raises PopulateValues; false without a handler.
    bool Populate();
    // Stores SelectedState and raises SelectedStateChanged.
    void setSelected(bool selected);

    // The cell shown (-1: none).
    std::int64_t Row = -1;
    std::int64_t Column = -1;
    // The grid the container is drawn in (empty before it is taken into use).
    std::weak_ptr<fw::Control> View;
    // True only while the clone is drawn for a printed page.
    bool Printing = false;
    // Drawn on printed pages.
    bool Printable = true;
    bool SelectedState = false;
    // The colour behind the cell drawn (the row's background).
    fw::Color BackColor = fw::Color::NoColor();
    // Anchors: an unlocked left (top) edge puts the container at the cell's
    // right (bottom) edge at its own size; both edges locked stretch it over
    // the cell. mLockRight and mLockBottom keep LockRight and LockBottom as
    // they were when the grid took the container into use.
    bool LockLeft = true;
    bool LockTop = true;
    bool LockRight = false;
    bool LockBottom = false;
    bool mLockRight = false;
    bool mLockBottom = false;

    // Fills the container for its cell; true: nothing is drawn for the cell.
    ZarvoEvent<bool()> PopulateValues;
    ZarvoEvent<void(bool selected)> SelectedStateChanged;
};

using CellContainerRef = std::shared_ptr<CellContainer>;

}  // namespace ZarvoDataView
