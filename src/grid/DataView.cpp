// The grid control: construction, the relays of the view's events to the
// owner's, and the group-link texts.

#include "grid/DataView.h"

#include <QCoreApplication>

#include "grid/PngPictureCodec.h"
#include "grid/store/DataSource.h"

namespace ZarvoDataView {

// Wires a new grid so that events raised in the base view reach the handlers its owner binds, and
// sees that its store can encode row pictures. The base constructor has already run, so the view's
// slots and a first store exist by now. Each slot receives a closure that refers to the control's
// own event instead of copying it, so a handler bound or replaced after construction is the one
// called. Those references stay good because a control cannot be copied. The two caption functions
// at the end are static and need no grid.
DataView::DataView() {
    // Row pictures reach the control's XML documents as PNG: the stores made
    // from now on start with the codec, and so does this control's first one.
    const std::shared_ptr<const Internal::RowPictureCodec> codec = PngPictureCodec::Shared();
    // The default is shared by the whole program, so it is filled only when empty: a codec
    // installed earlier, by the application or by a previous grid, stays in place.
    if (!Internal::DataSource::DefaultPictureCodec()) Internal::DataSource::setDefaultPictureCodec(codec);
    // Changing the default does not reach a store that already exists, and this one was made
    // before the body began. The test keeps a codec it already carries.
    if (!Store().PictureCodec()) MutableStore().setPictureCodec(codec);
    // The qualified name is the view's slot; the bare name finds the control's event, which hides
    // it. Naming the same event twice would make the relay call itself without end. Relay deduces
    // one signature from both arguments, so changing an event's parameters in only one class stops
    // compilation here.
    Relay(Internal::DataViewInternals::AdjustScrollerBounds, AdjustScrollerBounds);
    Relay(Internal::DataViewInternals::CellAction, CellAction);
    Relay(Internal::DataViewInternals::CellBackgroundPaint, CellBackgroundPaint);
    Relay(Internal::DataViewInternals::CellClick, CellClick);
    Relay(Internal::DataViewInternals::CellConstructContextualMenu, CellConstructContextualMenu);
    Relay(Internal::DataViewInternals::CellContextualMenuAction, CellContextualMenuAction);
    // The owner can rewrite the value and the end-editing flag, while the text is read-only.
    // CellWillEdit is the reverse: there the text is writable and the value is not.
    Relay(Internal::DataViewInternals::CellDidEdit, CellDidEdit);
    Relay(Internal::DataViewInternals::CellDropObject, CellDropObject);
    Relay(Internal::DataViewInternals::CellGotFocus, CellGotFocus);
    Relay(Internal::DataViewInternals::CellKeyDown, CellKeyDown);
    Relay(Internal::DataViewInternals::CellLostFocus, CellLostFocus);
    Relay(Internal::DataViewInternals::CellMouseDrag, CellMouseDrag);
    Relay(Internal::DataViewInternals::CellMouseEnter, CellMouseEnter);
    Relay(Internal::DataViewInternals::CellMouseExit, CellMouseExit);
    Relay(Internal::DataViewInternals::CellMouseMove, CellMouseMove);
    Relay(Internal::DataViewInternals::CellPopupMenuAction, CellPopupMenuAction);
    Relay(Internal::DataViewInternals::CellTextChange, CellTextChange);
    Relay(Internal::DataViewInternals::CellTextPaint, CellTextPaint);
    Relay(Internal::DataViewInternals::CellWillEdit, CellWillEdit);
    Relay(Internal::DataViewInternals::Change, Change);
    Relay(Internal::DataViewInternals::CloseEvent, CloseEvent);
    Relay(Internal::DataViewInternals::CollapseRow, CollapseRow);
    Relay(Internal::DataViewInternals::ColumnDrag, ColumnDrag);
    Relay(Internal::DataViewInternals::ColumnDragTo, ColumnDragTo);
    Relay(Internal::DataViewInternals::ColumnReorder, ColumnReorder);
    Relay(Internal::DataViewInternals::ColumnResize, ColumnResize);
    // The answer and the order travel separately: the bool is returned and the order is written to
    // result. With no handler the view gets false and finds result as it left it.
    Relay(Internal::DataViewInternals::CompareRows, CompareRows);
    Relay(Internal::DataViewInternals::ConstructContextualMenu, ConstructContextualMenu);
    Relay(Internal::DataViewInternals::ContextualMenuAction, ContextualMenuAction);
    Relay(Internal::DataViewInternals::DepopulateCell, DepopulateCell);
    Relay(Internal::DataViewInternals::DisclosureWidgetPaint, DisclosureWidgetPaint);
    Relay(Internal::DataViewInternals::DoubleClick, DoubleClick);
    Relay(Internal::DataViewInternals::DragCells, DragCells);
    Relay(Internal::DataViewInternals::DragOut, DragOut);
    Relay(Internal::DataViewInternals::DragOver, DragOver);
    Relay(Internal::DataViewInternals::DragReorderRows, DragReorderRows);
    Relay(Internal::DataViewInternals::DragRows, DragRows);
    // The rectangle is passed by value here, so an owner's change to it is lost; GridlinePaint and
    // AdjustScrollerBounds pass theirs by reference.
    Relay(Internal::DataViewInternals::DrawCellRect, DrawCellRect);
    Relay(Internal::DataViewInternals::DropCells, DropCells);
    Relay(Internal::DataViewInternals::DropObject, DropObject);
    Relay(Internal::DataViewInternals::DropRows, DropRows);
    Relay(Internal::DataViewInternals::EditCellPaste, EditCellPaste);
    Relay(Internal::DataViewInternals::EditCopyHandler, EditCopyHandler);
    Relay(Internal::DataViewInternals::EditCutHandler, EditCutHandler);
    Relay(Internal::DataViewInternals::EditPasteHandler, EditPasteHandler);
    Relay(Internal::DataViewInternals::ExpandRow, ExpandRow);
    // Without a handler the answer is an empty store reference, so the view has to expect one.
    // RenderDraggedRows likewise yields an empty picture reference.
    Relay(Internal::DataViewInternals::getDataSource, getDataSource);
    Relay(Internal::DataViewInternals::GotFocus, GotFocus);
    Relay(Internal::DataViewInternals::GridlinePaint, GridlinePaint);
    Relay(Internal::DataViewInternals::HeaderPressed, HeaderPressed);
    Relay(Internal::DataViewInternals::HeadingBackGroundPaint, HeadingBackGroundPaint);
    Relay(Internal::DataViewInternals::HeadingConstructContextualMenu, HeadingConstructContextualMenu);
    Relay(Internal::DataViewInternals::HeadingContextualMenuAction, HeadingContextualMenuAction);
    Relay(Internal::DataViewInternals::HeadingTextPaint, HeadingTextPaint);
    Relay(Internal::DataViewInternals::KeyDown, KeyDown);
    Relay(Internal::DataViewInternals::KeyUp, KeyUp);
    Relay(Internal::DataViewInternals::LostFocus, LostFocus);
    Relay(Internal::DataViewInternals::MouseDown, MouseDown);
    Relay(Internal::DataViewInternals::MouseDrag, MouseDrag);
    Relay(Internal::DataViewInternals::MouseEnter, MouseEnter);
    Relay(Internal::DataViewInternals::MouseExit, MouseExit);
    Relay(Internal::DataViewInternals::MouseMove, MouseMove);
    Relay(Internal::DataViewInternals::MouseUp, MouseUp);
    Relay(Internal::DataViewInternals::MouseWheel, MouseWheel);
    Relay(Internal::DataViewInternals::Open, Open);
    Relay(Internal::DataViewInternals::PaintOverlayLayer, PaintOverlayLayer);
    Relay(Internal::DataViewInternals::PaintScrollingLayer, PaintScrollingLayer);
    Relay(Internal::DataViewInternals::PopulateCell, PopulateCell);
    Relay(Internal::DataViewInternals::prepareDatePicker, prepareDatePicker);
    Relay(Internal::DataViewInternals::PrintCell, PrintCell);
    Relay(Internal::DataViewInternals::PrintCellBG, PrintCellBG);
    Relay(Internal::DataViewInternals::PrintCellBorders, PrintCellBorders);
    Relay(Internal::DataViewInternals::RenderDraggedRows, RenderDraggedRows);
    Relay(Internal::DataViewInternals::Resized, Resized);
    Relay(Internal::DataViewInternals::Resizing, Resizing);
    Relay(Internal::DataViewInternals::RowWillRender, RowWillRender);
    Relay(Internal::DataViewInternals::ScrollingLayerSizeChanged, ScrollingLayerSizeChanged);
    Relay(Internal::DataViewInternals::SortColumn, SortColumn);
    Relay(Internal::DataViewInternals::ThemeChanged, ThemeChanged);
    // This event returns nothing, so the owner redirects the move only by writing newRow and
    // newColumn. If the view passes newRow as 5 and the handler writes 7, the view's own variable
    // holds 7 afterwards.
    Relay(Internal::DataViewInternals::WillNavigateToCell, WillNavigateToCell);
    Relay(Internal::DataViewInternals::ZoomChanged, ZoomChanged);
    // The view names the grid a drop landed on as its base class; the owner
    // gets the control.
    Internal::DataViewInternals::DragAccepted = [this](const std::shared_ptr<fw::DragItem>& item,
                                                       Internal::DataViewInternals* destination,
                                                       std::int64_t action, bool& removeRows) -> bool {
        // Written by hand because the destination's type differs between the two events, so Relay
        // could not match them. FromView gives null for a null destination and for a view that is
        // not a DataView, so handlers must test it. removeRows goes by reference and carries the
        // owner's choice back.
        return ZarvoRaise(DragAccepted, false, item, FromView(destination), action, removeRows);
    };
}

// The control's events are destroyed before the base view, whose slots still refer to them, so
// base teardown must not raise a relayed event.
DataView::~DataView() = default;

// The argument is unnamed and unread: "de" and "fr" give the same caption, that of the installed
// translators.
std::string DataView::kHide(const std::string&) {
    // Context and source text together form the lookup key, so altering either one here detaches
    // existing translations and the English word appears. The result is UTF-8.
    return QCoreApplication::translate("DataView", "Hide").toStdString();
}

std::string DataView::kShow(const std::string&) {
    // Keep both arguments as literals: Qt's extraction tool collects texts from the source and
    // cannot follow a variable.
    return QCoreApplication::translate("DataView", "Show").toStdString();
}

}  // namespace ZarvoDataView
