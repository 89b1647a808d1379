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
// The live container. Over the one cell being worked in (the cell under the
// pointer when pressed or wheeled, or the cell activated from the keyboard)
// the grid lays the container itself: it leaves its previous cell first
// (the grid's DepopulateCell, then DepopulateValues, in which a subclass
// writes its controls' values back through the grid), then, when the cell
// is activated, is filled (PopulateValues, then the grid's PopulateCell) and
// shown.
//
// Keyboard focus. Tab moves through the container's controls in their order
// and, past the last one, on to the next cell of the grid (its container, if
// it has one, is activated); Shift-Tab from any control leaves for the
// previous cell at once. A container the grid activates with the focus kept
// puts the focus on its first control that takes it (its last one with
// Shift held); with no such control the grid keeps the focus.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/ZarvoEvent.h"
#include "grid/view/CellInfo.h"
#include "platform/core/Color.h"
#include "platform/widgets/Window.h"

namespace fw {
class Graphics;
}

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
    // Raises DepopulateValues (the container leaves its cell).
    void Depopulate();
    // Stores SelectedState and raises SelectedStateChanged.
    void setSelected(bool selected);
    // Raises SetPrintHeight; `height` is left alone without a handler.
    void getPrintHeight(std::int64_t& height, std::int64_t width);
    // A printed page asks the container to print its cell into g at the
    // place `info` describes: raises PrintCellEvent; false without a handler
    // (true: the page prints the cell in no other way).
    bool PrintCell(fw::Graphics& g, const CellInfoRef& info) { return ZarvoRaise(PrintCellEvent, false, g, info); }
    // Moves the keyboard focus out of the container to the previous cell of
    // the grid, which is activated.
    void FocusOutLeft();
    // Moves it on to the next cell (the previous one with Shift held), which
    // is activated; while KeepFocus is set the grid takes the focus instead.
    void FocusOutRight();

    // The framework's opening: adds the tab catcher, then raises OpenEvent.
    void Event_Open() override;
    // Shift-Tab leaves the container for the previous cell.
    bool Event_KeyDown(const std::string& key) override;
    // The focus reached the container itself (see the top of the file).
    void Event_GotFocus() override;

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
    // Set while the grid shows the container live and filled over its cell.
    bool isActiveCell = false;
    // Set only while the grid hands the focus to the container activating
    // its cell with the focus kept.
    bool KeepFocus = false;
    // False: the grid draws the cell and does not hand the container the
    // focus when its cell is activated.
    bool WantsEvents = true;
    // True: printed rows ask the container for their height (SetPrintHeight).
    bool HasPrintHeight = false;
    // The last control of the container: an invisible one that takes the
    // focus when Tab leaves the last real control.
    std::shared_ptr<fw::ContainerControl> tabCatcher;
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
    // The container's own width while the grid has narrowed it to leave
    // room for a scroll bar in the last column (-1: not narrowed).
    std::int64_t mOwnWidth = -1;

    // Fills the container for its cell; true: nothing is drawn for the cell.
    ZarvoEvent<bool()> PopulateValues;
    // The container leaves its cell (Row and Column still name it).
    ZarvoEvent<void()> DepopulateValues;
    ZarvoEvent<void(bool selected)> SelectedStateChanged;
    // The subclass's own opening, after the tab catcher is in place.
    ZarvoEvent<void()> OpenEvent;
    // Printed rows: `height` arrives as the row's height so far and may be
    // increased for a cell `width` wide.
    ZarvoEvent<void(std::int64_t& height, std::int64_t width)> SetPrintHeight;
    // The subclass prints its cell itself (see PrintCell); true: printed.
    ZarvoEvent<bool(fw::Graphics& g, const CellInfoRef& info)> PrintCellEvent;
};

using CellContainerRef = std::shared_ptr<CellContainer>;

}  // namespace ZarvoDataView
