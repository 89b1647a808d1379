#pragma once
// The events the grid's internal view raises to its owner, as the base the
// view (DataViewInternals) is built on: the scrolling canvas with the grid's
// ZarvoEvent slots (ZarvoEvent.h) beside it. An empty slot is "no handler";
// each raise site names the answer that absence gives. The slots of the same
// name as the canvas's hide them; the view handles the canvas's own through
// ZarvoScrollingCanvas::Name. Columns are the owner's unless a comment says
// otherwise.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "canvas/ZarvoScrollingCanvas.h"
#include "grid/store/DataSourceFwd.h"
#include "grid/view/CellInfo.h"
#include "platform/core/Geometry.h"
#include "platform/core/VariantFwd.h"
#include "platform/core/ZarvoEvent.h"
#include "platform/draw/PictureFwd.h"
#include "support/ZarvoGeometryFwd.h"

namespace fw {
class DragItem;
class Graphics;
class MenuItem;
class TextEdit;
}  // namespace fw

namespace ZarvoDataView {
class CellContainer;
}

namespace ZarvoDataView::Internal {

class DataViewInternals;

class DataViewEvents : public ZarvoScrollingCanvas {
public:
    using ContainerRef = std::shared_ptr<ZarvoDataView::CellContainer>;

    ZarvoEvent<DataSourceRef()> getDataSource;
    ZarvoEvent<void()> Open;
    ZarvoEvent<void()> CloseEvent;
    ZarvoEvent<void()> Activate;
    ZarvoEvent<void()> Deactivate;
    ZarvoEvent<void()> GotFocus;
    ZarvoEvent<void()> LostFocus;
    ZarvoEvent<void()> EnableMenuItems;
    ZarvoEvent<void(double scale)> BackingScaleChanged;
    ZarvoEvent<void()> ThemeChanged;
    ZarvoEvent<void(fw::Rect& area)> AdjustScrollerBounds;
    ZarvoEvent<void()> Resizing, Resized, Scrolled, ScrollingLayerSizeChanged, ZoomChanged;
    ZarvoEvent<void()> Change;
    // geometry and column resizing:
    ZarvoEvent<void(std::int64_t column)> ColumnResize;
    // Cell text and values, sort state:
    ZarvoEvent<void(std::int64_t row, std::int64_t column)> CellTextChange;
    ZarvoEvent<bool(std::int64_t column)> HeaderPressed;
    // Rows, folders, expanding and sorting:
    ZarvoEvent<void(std::int64_t row)> ExpandRow;
    ZarvoEvent<void(std::int64_t row)> CollapseRow;
    // Answers true when the owner compares rows; `result` -1, 0 or 1.
    ZarvoEvent<bool(std::int64_t row1, std::int64_t row2, std::int64_t column, std::int64_t& result)> CompareRows;
    // Effective row heights:
    ZarvoEvent<void(const ContainerRef& container)> PopulateCell;
    // content layer and row pictures:
    ZarvoEvent<void(std::int64_t row)> RowWillRender;
    // Cells, text, colours and lines: true when the owner drew the focused
    // cell's outline (rectangle in unzoomed content points, owner's column).
    ZarvoEvent<bool(fw::Graphics& g, fw::Rect rect, std::int64_t row, std::int64_t column)> DrawCellRect;
    // headings: true when the owner painted the heading background or the
    // heading caption itself (a heading-style cell's caption goes through
    // CellTextPaint below).
    ZarvoEvent<bool(fw::Graphics& g, std::int64_t column, std::int64_t x, std::int64_t width)>
        HeadingBackGroundPaint;
    ZarvoEvent<bool(fw::Graphics& g, std::int64_t column, std::int64_t x, std::int64_t y, std::int64_t width)>
        HeadingTextPaint;
    // Cells, text, colours and lines (text, colours and lines): true when
    // the owner drew the grid lines of the cell (owner's column; `rect` in
    // the target's units).
    ZarvoEvent<bool(fw::Graphics& g, std::int64_t row, std::int64_t column, fw::Rect& rect)> GridlinePaint;
    // Cell painting (true: the owner drew it, the grid draws nothing more of
    // that piece). CellTextPaint: g clipped to the cell and scaled to grid
    // units (pixels on group rows), the text's left, baseline and width;
    // DisclosureWidgetPaint: the triangle's rectangle in grid units, which
    // the owner may change; CellBackgroundPaint: g clipped to the cell in
    // unzoomed points. Columns are the owner's.
    ZarvoEvent<bool(fw::Graphics& g, std::int64_t row, std::int64_t column, std::int64_t x, std::int64_t y,
                    std::int64_t width)>
        CellTextPaint;
    ZarvoEvent<bool(fw::Graphics& g, std::int64_t row, std::int64_t& x, std::int64_t& y, std::int64_t& width,
                    std::int64_t& height)>
        DisclosureWidgetPaint;
    ZarvoEvent<bool(fw::Graphics& g, std::int64_t row, std::int64_t column)> CellBackgroundPaint;
    // content layer and row pictures: the owner's drawing over the content
    // and overlay layers (the answer is not used).
    ZarvoEvent<bool(fw::Graphics& g, const ZarvoGeometry::DoubleRect& area, double scale, double offsetX,
                    double offsetY)>
        PaintScrollingLayer;
    ZarvoEvent<bool(fw::Graphics& g, const fw::Rect& area, double scale, double offsetX, double offsetY)>
        PaintOverlayLayer;
    // input: hover and wheel (owner's columns; x, y of CellMouseMove
    // cell-relative, unzoomed). MouseWheel answers true to take the scroll.
    ZarvoEvent<void(std::int64_t row, std::int64_t column)> CellMouseEnter, CellMouseExit;
    ZarvoEvent<void(std::int64_t row, std::int64_t column, std::int64_t x, std::int64_t y)> CellMouseMove;
    ZarvoEvent<void()> MouseExit;
    ZarvoEvent<bool(std::int64_t x, std::int64_t y, std::int64_t deltaX, std::int64_t deltaY)> MouseWheel;
    // input: a keyboard move from (startRow, startColumn) by the steps; the
    // handler may change the target (owner's columns).
    ZarvoEvent<void(std::int64_t startRow, std::int64_t startColumn, std::int64_t columnStep, std::int64_t rowStep,
                    std::int64_t& row, std::int64_t& column)>
        WillNavigateToCell;
    // clipboard: a paste raises the editing events' CellDidEdit for each
    // value it writes (reason 0), as typing does.
    // mouse: the control level re-raised (view points); MouseDown and
    // ConstructContextualMenu answer true to take the press or build the
    // menu. CellClick (cell-relative, unzoomed) answers true to take the
    // press of a cell; DoubleClick answers true when the owner handled it.
    ZarvoEvent<bool(std::int64_t x, std::int64_t y)> MouseDown;
    ZarvoEvent<void(std::int64_t x, std::int64_t y)> MouseDrag, MouseUp, MouseMove;
    ZarvoEvent<void()> MouseEnter;
    ZarvoEvent<void(const std::string& key)> KeyUp;
    ZarvoEvent<bool(const std::shared_ptr<fw::MenuItem>& base, std::int64_t x, std::int64_t y)>
        ConstructContextualMenu;
    ZarvoEvent<bool(const std::shared_ptr<fw::MenuItem>& hitItem)> ContextualMenuAction;
    ZarvoEvent<bool(std::int64_t row, std::int64_t column, std::int64_t x, std::int64_t y)> CellClick;
    ZarvoEvent<bool(std::int64_t row, std::int64_t column)> DoubleClick;
    // containers: a live container is taken off the cell its Row and Column
    // still name.
    ZarvoEvent<void(const ContainerRef& container)> DepopulateCell;
    // editing: the in-place editor's steps (owner's columns). CellWillEdit
    // true cancels the edit and may change the text shown; CellKeyDown true
    // consumes the key; CellDidEdit true means the owner dealt with the value
    // (nothing stored), and the accept flag it leaves decides whether the
    // edit may close; EditCellPaste true keeps the editor from pasting.
    ZarvoEvent<bool(std::int64_t row, std::int64_t column, const fw::Variant& value, std::string& text)>
        CellWillEdit;
    ZarvoEvent<void(std::int64_t row, std::int64_t column)> CellLostFocus, CellGotFocus, CellAction;
    ZarvoEvent<bool(std::int64_t row, std::int64_t column, const std::string& key,
                    const std::shared_ptr<fw::TextEdit>& editor)>
        CellKeyDown;
    ZarvoEvent<bool(std::int64_t row, std::int64_t column, std::int64_t reason, const std::string& text,
                    fw::Variant& value, bool& accept)>
        CellDidEdit;
    ZarvoEvent<bool()> EditCellPaste;
    // editing: a pop-up cell's choice (the list holds the chosen Index; true:
    // the owner dealt with it) and the date picker's limits before it opens.
    ZarvoEvent<bool(const ZarvoDataView::OptionListRef& list, std::int64_t row, std::int64_t column)>
        CellPopupMenuAction;
    ZarvoEvent<void(std::int64_t row, std::int64_t column, std::shared_ptr<fw::Date>& earliest,
                    std::shared_ptr<fw::Date>& latest, bool& flag)>
        prepareDatePicker;
    // keys and menus: KeyDown answers true to take the key; CellKeyDown
    // receives the keys typed in the cell editor (its text control as
    // `editor`). CellAction follows a check box toggled from the keyboard.
    // The Edit handlers answer true when the owner handled the command. The
    // contextual-menu events answer true when the owner built a menu or
    // handled the choice; x and y are content points on the heading and
    // cell-relative (unzoomed) on a cell. Owner's columns throughout.
    ZarvoEvent<bool(const std::string& key)> KeyDown;
    ZarvoEvent<bool()> EditCopyHandler, EditCutHandler, EditPasteHandler;
    ZarvoEvent<bool(const std::shared_ptr<fw::MenuItem>& base, std::int64_t column, std::int64_t x, std::int64_t y)>
        HeadingConstructContextualMenu;
    ZarvoEvent<bool(const std::shared_ptr<fw::MenuItem>& base, std::int64_t row, std::int64_t column, std::int64_t x,
                    std::int64_t y)>
        CellConstructContextualMenu;
    ZarvoEvent<bool(const std::shared_ptr<fw::MenuItem>& item, std::int64_t column)> HeadingContextualMenuAction;
    ZarvoEvent<bool(const std::shared_ptr<fw::MenuItem>& item, std::int64_t row, std::int64_t column)>
        CellContextualMenuAction;
    // drags (owner's columns; positions as laid out where named): the
    // column and row drags inside the grid, the system drag of rows and
    // cells and drops. Boolean answers as each raise site names them.
    ZarvoEvent<void(std::int64_t row, std::int64_t column, std::int64_t x, std::int64_t y)> CellMouseDrag;
    ZarvoEvent<bool(std::int64_t column)> ColumnDrag;
    ZarvoEvent<bool(std::int64_t column, std::int64_t position)> ColumnDragTo;
    ZarvoEvent<void(std::int64_t column, std::int64_t position)> ColumnReorder;
    ZarvoEvent<bool(const std::vector<std::int64_t>& rows, std::int64_t position)> DragReorderRows;
    ZarvoEvent<bool(std::int64_t column)> SortColumn;
    ZarvoEvent<bool(const std::shared_ptr<fw::DragItem>& item, const std::vector<std::int64_t>& rows,
                    bool& removeRows)>
        DragRows;
    ZarvoEvent<bool(const std::shared_ptr<fw::DragItem>& item, const std::vector<fw::PairRef>& cells)> DragCells;
    ZarvoEvent<bool(const std::vector<std::int64_t>& rows, const std::shared_ptr<fw::DragItem>& item,
                    bool& removeRows)>
        DragOut;
    ZarvoEvent<bool(const std::shared_ptr<fw::DragItem>& item, DataViewInternals* destination, std::int64_t action,
                    bool& removeRows)>
        DragAccepted;
    ZarvoEvent<bool(std::int64_t row, std::int64_t column, const std::shared_ptr<fw::DragItem>& item,
                    std::int64_t action)>
        DragOver, CellDropObject;
    ZarvoEvent<bool(std::int64_t& row, const std::shared_ptr<fw::DragItem>& item)> DropRows;
    ZarvoEvent<bool(std::int64_t& row, std::int64_t& column, const std::shared_ptr<fw::DragItem>& item)> DropCells;
    ZarvoEvent<void(const std::shared_ptr<fw::DragItem>& item, std::int64_t action)> DropObject;
    ZarvoEvent<fw::PictureRef(const std::vector<std::int64_t>& rows)> RenderDraggedRows;
    // printing: the owner may print a cell's content or background itself
    // (true: the grid prints none of it) and draw the borders of a page's
    // cells.
    ZarvoEvent<bool(fw::Graphics& g, const ZarvoDataView::CellInfoRef& info)> PrintCell, PrintCellBG;
    ZarvoEvent<void(const std::vector<ZarvoDataView::CellInfoRef>& cells)> PrintCellBorders;
};

}  // namespace ZarvoDataView::Internal
