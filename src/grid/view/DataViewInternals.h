#pragma once
// The grid's internal view: a scrolling canvas that shows one data store.
//
// DataViewInternals turns the store's rows and columns into positions on
// screen, answers the cell, column, row and selection operations that the
// public control (ZarvoDataView::DataView, its subclass) forwards to it, and
// raises the events that reach the control's owner. It is a thin class over
// collaborators that hold the work (docs/architecture.md, "The grid stack"):
//
//   ColumnLayout   column widths, edges, fitting, the widths text
//   RowLayout      row tops and the row at a height
//   CellCoverage   spans and cells covered by taller cells
//   HeadingStrip   the heading strip, its cache and column pictures
//   HeadingPress   the heading press, column reordering and resizing
//   InputController  the keyboard
//
// and, from the rendering and input code, the renderer and the input and
// editing controller. The names the behaviour is described with
// stay here (fields as references into the collaborators, operations as
// forwarding members), so each rule can be found by its name.
//
// The store's notifications (DataSourceHost) are the only channel from the
// store to the view. Work that a burst of changes needs once (a row layout,
// a column layout, a row repaint, the Change event) only arms a single-shot
// TimerKRM; arming an armed timer moves its firing one period on.
//
// Column numbers: public operations take the owner's column (OwnerColumn)
// and turn it into a display position with mapColumn on entry; what they
// report goes back through mapColumnGet. Everything inside works with display
// positions. Row numbers are row indices of the store's list.
//
// Events: ZarvoEvent slots (ZarvoEvent.h); an empty slot is "no handler" and
// each raise site names the answer that absence gives. The view's own events
// hide the canvas's events of the same name; the view handles the canvas's
// through ZarvoScrollingCanvas::Name, which its constructor fills.
//
// Failures: the view catches nothing. A nil argument or a missing store
// raises fw::NilObjectException, a row or column outside the grid
// fw::OutOfBoundsException where the operation says so, a value of the wrong
// kind fw::TypeMismatchException.
//
// The class is one unit spread over files by concern:
//   DataViewInternals.cpp   construction, open and close, window and focus
//                           states, pre-render, backing scale
//   ViewAppearance.cpp      theme changes, live resizing, tool tips
//   ViewGeometry.cpp        heading space, scroller area, cell rectangles,
//                           row tops and columns as the layout sees them,
//                           locked rows and columns
//   ViewScrolling.cpp       size, scroll and zoom changes; scrolling cells
//                           and rows into view
//   ViewColumns.cpp         column operations and column numbering
//   ViewCells.cpp           cell text and values, the remaining accessors,
//                           text heights
//   ViewAttributes.cpp      cell attributes with their fall-back
//   ViewProperties.cpp      configuration properties, sort state, heading press
//   ViewChecks.cpp          check boxes and check states
//   ViewRows.cpp            adding, inserting and removing rows, folders,
//                           expanding, sorting, row attributes
//   ViewRowHeights.cpp      effective row heights, animated cell heights
//   ViewBatching.cpp        the batching timers, the store's notifications,
//                           invalidation
//   ViewBinding.cpp         binding a store, the initial value, XML
//   ViewSelection.cpp       row and cell selection, the focused cell
//   ViewPaintServices.cpp   what the painting code provides to the rest
//                           (row caches, redraws, system headings, easing)
//   ViewEditServices.cpp    what the editing code provides to the rest
//                           (the edited cell, editor and container placement)
// Drawing:
//   ViewContentPaint.cpp    the content and overlay layers: segments, locked
//                           rows and columns, floating group heading, drag
//                           gap, folder animation, focus rectangle
//   ViewRowCache.cpp        row-segment pictures and their caches, whole
//                           rows, single cells, child rows, drag shadows
//   ViewHeading.cpp         the heading operations forwarded to the strip,
//                           its host interface, heading types and captions
//   ViewCellPaint.cpp       cell backgrounds and cell content by type, the
//                           hierarchy column, group rows, the focus frame
//   ViewCellContainers.cpp  embedded containers drawn into cells
//   ViewControlImages.cpp   check box, pop-up, date and progress images
//   ViewText.cpp            text by encoding, one line truncated or
//                           decimal-aligned, wrapped text
//   ViewAppearanceColours.cpp  system colours, stripes and fonts
//   ViewLines.cpp           line styles, grid lines and cell borders
// Input and editing:
//   ViewHitTest.cpp         the gesture state, the cell, column and widget
//                           under a point
//   ViewPointer.cpp         hover, pointer exit, the wheel
//   ViewMouse.cpp           the press, drag and release levels; clicks,
//                           selection, double clicks, check boxes, folders
//   ViewKeys.cpp            the keyboard forwarded to InputController;
//                           its host
//   ViewMenus.cpp           the Edit menu and contextual menus
//   ViewNavigation.cpp      the next cell a key or Tab moves to
//   ViewEditing.cpp         in-place editing, pop-up and date cells
//   ViewClipboard.cpp       selection as text, copy, cut and paste
//   ViewContainers.cpp      placing cell containers over cells
//   ViewHitHook.cpp         routing presses to a placed container's widgets
//   ViewColumnDrag.cpp      the heading press, column reordering and
//                           resizing forwarded to HeadingPress; its host
//   ViewMouseDrag.cpp       the drag gesture on the content, drag selection
//   ViewRowDrag.cpp         press-and-hold pick-up, row reordering
//   ViewDragDrop.cpp        the system drag of rows and cells, drag over,
//                           drop, edge scrolling, the gap animation
//   ViewDragImage.cpp       the picture of dragged rows and cells
//   ViewPrint.cpp           rows laid out and drawn onto pages
//   ViewPdf.cpp             the grid saved as a PDF document
//
// Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/ZarvoEvent.h"
#include "canvas/ZarvoScrollingCanvas.h"
#include "grid/view/DataViewEvents.h"
#include "grid/store/DataSource.h"
#include "grid/store/DataSourceHost.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/CellInfo.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/ColumnNumbers.h"
#include "grid/view/HeadingStripHost.h"
#include "grid/view/PdfInfo.h"
#include "grid/view/PointerGesture.h"
#include "grid/view/ViewSettings.h"
#include "grid/view/RowLayout.h"
#include "platform/core/Color.h"
#include "platform/core/Geometry.h"
#include "platform/core/Variant.h"
#include "platform/draw/Picture.h"
#include "platform/draw/SystemColors.h"
#include "support/TimerKRM.h"

class CellEdit;

namespace fw {
class TextEdit;
}

namespace ZarvoDataView {
class CellContainer;
}

namespace ZarvoDataView::Internal {

class GridRenderer;
class HeadingPress;
class HeadingStrip;
class InputController;

class DataViewInternals : public DataViewEvents, public DataSourceHost, public ViewSettings {
public:
    // Cached pictures of row segments, keyed by the row and the segment.
    using SegmentCache = std::unordered_map<std::uint64_t, fw::PictureRef>;
    using SegmentCacheRef = std::shared_ptr<SegmentCache>;
    // Cached heading pictures, keyed by the display column.
    using HeadingCache = std::unordered_map<std::int64_t, fw::PictureRef>;
    using HeadingCacheRef = std::shared_ptr<HeadingCache>;
    using RectCache = std::unordered_map<ViewCellKey, fw::Rect, ViewCellKeyHash>;
    using ContainerRef = std::shared_ptr<ZarvoDataView::CellContainer>;

private:
    // What the collaborators read and change of the view: the adapter of
    // their host interfaces (ViewHosts.h), made first and dropped last.
    struct Hosts;
    std::unique_ptr<Hosts> hosts_;

public:
    DataViewInternals();
    ~DataViewInternals() override;
    std::string ClassName() const override { return "DataViewInternals"; }

    // =====================================================================
    // Construction, lifecycle, window and focus states (DataViewInternals.cpp)
    // =====================================================================

    // The canvas's events, as the view handles them.
    void ViewOpen();
    void ViewClose();
    void ViewActivate();
    void ViewDeactivate();
    void ViewGotFocus();
    void ViewLostFocus();
    void ViewEnableMenuItems();
    bool ViewPreRender();
    void ViewBackingScaleChanged(double scale);

    // One step of the dropped-rows animation the pre-render pass drives (the
    // folder and cell-height steps are with the rows); it clears its flag when
    // it ends.
    void HandleTimer_DragRowAnimation();

    // The cell editor's events, bound at Open. A paste or a key the view
    // does not take (false) is left to the editor.
    bool HandleEditCell_Paste(CellEdit& edit);
    bool HandleEditCell_KeyDown(CellEdit& edit, const std::string& key);
    void HandleEditCell_LostFocus(CellEdit& edit);
    void HandleEditCell_GotFocus(CellEdit& edit);
    void HandleEditCell_TextChanged(CellEdit& edit);

    // =====================================================================
    // Theme changes, live resizing, tool tips (ViewAppearance.cpp)
    // =====================================================================

    bool IsLiveResizing() const { return mIsLiveResizing; }
    void setIsLiveResizing(bool on);
    // Shows `text` as the tool tip of the view (plain text); "" removes it.
    void SetHelpTag(const std::string& text);
    // The canvas's ThemeChanged, as the view handles it.
    void ViewThemeChanged();

    // Live resizing follows the canvas's widget: a resize while a mouse
    // button is down starts it (or keeps it going); the button's release or
    // LiveResizeQuietMs without a further resize ends it.
    static constexpr double LiveResizeQuietMs = 300;
    void LiveResizeStep(bool buttonDown);
    void LiveResizeButtonReleased();
    void HandleTimer_LiveResizeQuiet(TimerKRM& t);

    // Appearance and live resizing: the palette subscription (made at Open,
    // dropped at Close) and the live-resize quiet timer.
    fw::SystemColors::Subscription themeSubscription_;
    std::shared_ptr<TimerKRM> LiveResizeTimer;

    // =====================================================================
    // Geometry: heading space, scroller area, cell rectangles, row tops
    // (ViewGeometry.cpp)
    // =====================================================================

    // Rows: row coordinates are unzoomed points from the top of row 0; a
    // row's content top is its row top plus the heading space / lZoom.
    std::int64_t RowTop(std::int64_t row);
    void reset_rowtops(std::int64_t row);
    std::int64_t RowFromY(std::int64_t y, bool clampToCount);
    // Height of a row as laid out: 0 when hidden (with `dragHiddenVisible`,
    // rows hidden only for a drag count as visible), else iRowHeight.
    std::int64_t RowHeightBase(std::int64_t row, bool dragHiddenVisible);
    bool RowHasCellHeight(std::int64_t row) const;
    // The row at a point; `inView`: (x, y) are view points, else y is a row y.
    std::int64_t iRowFromXY(std::int64_t x, std::int64_t y, bool inView);

    // Heading and locked-row space (scaled: zoomed, in view points).
    std::int64_t Calculate_HeadingSpace(bool scaled);
    std::int64_t Calculate_LockedRowSpace(bool scaled);
    // The content height from the rows, the heading and a dragged-rows image.
    void AdjustScrollingLayerSize();
    // The area in which the content scrolls: right of the locked columns,
    // below the heading.
    fw::Rect Calculate_ScrollerBounds();
    // The cell's rectangle in content points (display column); `scaled`:
    // zoomed but not shifted by the scroll position; `toRightEdge`: the last
    // column reaches the view's right edge.
    fw::Rect Calculate_RectFromCell(std::int64_t row, DisplayColumn column, bool scaled = false,
                                    bool toRightEdge = false);
    fw::Rect iRectFromCell(std::int64_t row, OwnerColumn column);
    fw::Rect iViewRectFromCell(std::int64_t row, OwnerColumn column);
    double iDefaultRowHeight() const;
    void setiDefaultRowHeight(double height);

    // Columns as the layout sees them (display positions).
    const std::vector<std::int64_t>& Calculate_ColumnWidths();
    // Widths of the given columns for a given total width; changes nothing.
    virtual std::vector<std::int64_t> Calculate_ColumnWidths(const std::vector<std::int64_t>& columns,
                                                             std::int64_t width);
    const std::vector<std::int64_t>& ColumnWidths();
    // WidthActual of the column; 0 for -1 (and any column outside the grid).
    std::int64_t mColumnWidth(DisplayColumn column) const;
    double Calculate_ColumnMinWidth(DisplayColumn column, std::int64_t available);
    double Calculate_ColumnMaxWidth(DisplayColumn column, std::int64_t available);
    std::int64_t Calculate_ColumnFromXY(std::int64_t x, bool clampToLast, bool allowPastEnd);
    // The column widths text (one expression per column, joined by ",").
    std::string iColumnWidths() const;
    void setiColumnWidths(const std::string& widths);
    std::string iDefaultColumnWidth();
    void setiDefaultColumnWidth(const std::string& expression);
    std::string iDefaultMinColumnWidth();
    void setiDefaultMinColumnWidth(const std::string& expression);
    // One step of a user resize: the right edge of column `column` to `x`
    // (content points).
    void Calculate_ColumnWidthsDrag(DisplayColumn column, std::int64_t x);
    std::int64_t ColumnResizingIndex() const { return mColumnResizingIndex; }
    void setColumnResizingIndex(std::int64_t column);
    // Fills ColumnDragNewPositions from ColumnDraggingIndex and ColumnDragNewIndex.
    void Calculate_ColDragNewPos();

    // Spans and overlaps (display columns).
    void FindAllSpannedCells();
    void FindSpannedCellsForCell(std::int64_t row, DisplayColumn column);
    void Clear_SpansForCell(std::int64_t row, DisplayColumn column);
    void FindAllCellOverlaps();
    void FindOverlapsForCell(std::int64_t row, DisplayColumn column);
    fw::Rect Calculate_GridRect(std::int64_t& row, std::int64_t& column);
    virtual void Add_GridRectToDict(std::int64_t row, std::int64_t column,
                                    std::unordered_map<std::int64_t, fw::Rect>& into, double x, double y,
                                    double scale);
    std::int64_t iColumnSpan(std::int64_t row, OwnerColumn column) const;
    void setiColumnSpan(std::int64_t row, OwnerColumn column, std::int64_t span);

    // Locked rows and columns.
    std::int64_t iLockedColumnCount() const { return mLockedColumnCount; }
    void setiLockedColumnCount(std::int64_t count);
    std::int64_t iLockedRowCount() const { return mLockedRowCount; }
    void setiLockedRowCount(std::int64_t count);
    void iLockRows(std::int64_t count) { setiLockedRowCount(count); }
    void iLockColumns(std::int64_t count) { setiLockedColumnCount(count); }

    // =====================================================================
    // Size, scroll and zoom changes (ViewScrolling.cpp)
    // =====================================================================

    // What a resize lays out again after the caches it drops.
    void LayOutAfterSizeChange();
    void ViewResizing();
    void ViewResized();
    void ViewScrolled();
    void ViewScrollingLayerSizeChanged();
    void ViewZoomChanged();
    void ViewAdjustScrollerBounds(fw::Rect& area);

    // Scrolls so that the cell comes into the scroller area (duration in
    // seconds; -1 the canvas's ScrollToDuration, 0 at once).
    void iScrollCellIntoView(std::int64_t row, OwnerColumn column, double duration);
    void iScrollRowIntoView(std::int64_t row);
    // The row at the top of the scrolled rows; setting scrolls it there.
    std::int64_t iScrollPosition();
    void setiScrollPosition(std::int64_t row);

    // =====================================================================
    // Column operations and column numbering (ViewColumns.cpp)
    // =====================================================================

    // Owner's column -> display position (through the store's ColumnMap
    // while iAccessColumnsByInsertionOrder is on), and back (the record's
    // Index). Negative numbers and numbers past the end pass unchanged.
    DisplayColumn mapColumn(OwnerColumn column) const;
    OwnerColumn mapColumnGet(DisplayColumn column) const;

    // The store's column count; 0 without a store.
    std::int64_t iColumnCount() const;
    // Appends clones of iColumnDefaults up to n columns, then removes columns
    // from the right down to n.
    void setiColumnCount(std::int64_t n);
    // A clone of `record` at `position` (-1 appends).
    void iAddColumn(const ListColumnRef& record, std::int64_t position);
    // Appends a clone of iColumnDefaults with that heading and field name
    // (and width expression).
    void iAddColumn(const std::string& heading, const std::string& fieldName);
    void iAddColumn(const std::string& widthExpression, const std::string& heading, const std::string& fieldName);
    // A new column after `column` (first for a negative one, last for one
    // past the end), a clone of iColumnDefaults with that heading.
    void iInsertColumn(OwnerColumn column, const std::string& heading);
    // Removes the column; a column outside the grid does nothing.
    void iRemoveColumn(OwnerColumn column);
    // The view's template for new columns (made from the class-wide default
    // column on first use); the setter keeps the record itself.
    ListColumnRef iColumnDefaults();
    void setiColumnDefaults(const ListColumnRef& record);
    static ListColumnRef CloneColumn(const ListColumnRef& record);
    // The store's record itself; null outside the grid.
    ListColumnRef iColumn(OwnerColumn column) const;
    // Replaces the record (the new one keeps the old one's ID); nothing
    // outside the grid; fw::NilObjectException for a null record.
    void setiColumn(OwnerColumn column, const ListColumnRef& record);
    // The first column with that field name (heading), letter case ignored,
    // as the owner numbers it; -1 when none.
    std::int64_t iColumnByFieldName(const std::string& name) const;
    std::int64_t iColumnByTitle(const std::string& title) const;

    // Column attributes. Getters of a column outside the grid answer the
    // class-wide default column's value where the record is read (or what
    // the store answers); setters that write the record never write that
    // shared default: outside the grid they do nothing. The store-backed
    // setters raise the store's fw::OutOfBoundsException.
    std::int64_t iColumnAlignment(OwnerColumn column) const;
    void setiColumnAlignment(OwnerColumn column, std::int64_t alignment);
    std::int64_t iColumnAlignmentOffset(OwnerColumn column) const;
    void setiColumnAlignmentOffset(OwnerColumn column, std::int64_t offset);
    bool iColumnCheckAll(OwnerColumn column) const;
    void setiColumnCheckAll(OwnerColumn column, bool on);
    std::int64_t iColumnCheckAllState(OwnerColumn column) const;
    void setiColumnCheckAllState(OwnerColumn column, std::int64_t state);
    std::vector<fw::Variant> iColumnData(OwnerColumn column) const;
    void setiColumnData(OwnerColumn column, const std::vector<fw::Variant>& values);
    std::string iColumnFormatString(OwnerColumn column) const;
    void setiColumnFormatString(OwnerColumn column, const std::string& format);
    bool iColumnHidden(OwnerColumn column) const;
    void setiColumnHidden(OwnerColumn column, bool hidden);
    OptionListRef iColumnOptionList(OwnerColumn column) const;
    void setiColumnOptionList(OwnerColumn column, const OptionListRef& list);
    // -1 means every column.
    bool iColumnResizable(OwnerColumn column) const;
    void setiColumnResizable(OwnerColumn column, bool resizable);
    fw::Variant iColumnTag(OwnerColumn column) const;
    void setiColumnTag(OwnerColumn column, const fw::Variant& tag);
    std::int64_t iColumnType(OwnerColumn column) const;
    void setiColumnType(OwnerColumn column, std::int64_t type);

    // The stored record at a display position; null outside the grid (so a
    // write through it cannot reach the class-wide default column).
    ListColumnRef ColumnRecordAt(DisplayColumn column) const;
    // The record to read at a display position: the stored one, or the
    // class-wide default column outside the grid (never to be written).
    ListColumnRef ColumnRecordForReading(DisplayColumn column) const;
    // A new empty heading cache.
    void RenewHeadingCache();

    // =====================================================================
    // Cell text and values, the remaining accessors (ViewCells.cpp)
    // =====================================================================

    // The cell's display text; past the last row "". Row -1: the column's
    // texts joined by LF; column -1: the row's texts joined by tabs.
    std::string iCell(std::int64_t row, OwnerColumn column) const;
    // Stores `value` by the cell's effective type (pop-up: the option's
    // index; date: the date's seconds; others unchanged); with `refresh`
    // queues the row, raises CellTextChange while inDepopulate and arms the
    // re-sort when the sorted column (or a whole column) changed.
    void setiCell(std::int64_t row, OwnerColumn column, bool refresh, const fw::Variant& value);
    // Text size: the cell's, else the control's iTextSize truncated.
    std::int64_t iCellTextSize(std::int64_t row, OwnerColumn column) const;
    void setiCellTextSize(std::int64_t row, OwnerColumn column, std::int64_t size);
    // Wrap mode: the cell's (>= 0), the column's (>= 0), the control's.
    std::int64_t iCellTextWrapMode(std::int64_t row, OwnerColumn column) const;
    void setiCellTextWrapMode(std::int64_t row, OwnerColumn column, std::int64_t mode);
    // Type: the cell's, else its column's Type.
    std::int64_t iCellType(std::int64_t row, OwnerColumn column) const;
    void setiCellType(std::int64_t row, OwnerColumn column, std::int64_t type);
    // The stored value; `defaultValue` past the last row or without a value.
    fw::Variant iCellValue(std::int64_t row, OwnerColumn column, const fw::Variant& defaultValue) const;
    // Vertical alignment: the cell's, the column's, the control's, then 2.
    std::int64_t iCellVerticalAlignment(std::int64_t row, OwnerColumn column) const;
    void setiCellVerticalAlignment(std::int64_t row, OwnerColumn column, std::int64_t alignment);
    // The height the cell's text needs wrapped to `width` (the column's
    // width less the padding when negative), with the padding above and
    // below; -1 when there is nothing to measure.
    std::int64_t iCellTextHeight(std::int64_t row, OwnerColumn column, std::int64_t width);

    // The same at a display position (what the view's own code calls once a
    // column is mapped).
    std::int64_t CellTextSizeAt(std::int64_t row, DisplayColumn column) const;
    // The height of `text` wrapped to `width` in that font, size and style.
    std::int64_t Calculate_CellTextHeight(const std::string& text, std::int64_t width, const std::string& font,
                                          bool bold, bool italic, std::int64_t size);
    // The width of the column at a display position (its WidthActual); 0
    // outside the grid.
    std::int64_t ColumnWidthAt(DisplayColumn column) const;

    // =====================================================================
    // Cell attributes with their fall-back (ViewAttributes.cpp)
    // =====================================================================

    // Each attribute's getter applies its fall-back where it has one; the
    // setters store and queue what the attribute needs repainted. Getters
    // marked "row checked" answer the empty value past the last row, and
    // their setters then do nothing.
    // Alignment: the cell's, the column's, then 1. The setter ignores a
    // negative column.
    std::int64_t iCellAlignment(std::int64_t row, OwnerColumn column) const;
    void setiCellAlignment(std::int64_t row, OwnerColumn column, std::int64_t alignment);
    // Background: the cell's, the column's BGColor, the row's stripe colour.
    fw::Color iCellBackgroundColor(std::int64_t row, OwnerColumn column);
    void setiCellBackgroundColor(std::int64_t row, OwnerColumn column, fw::Color color);
    bool iCellBold(std::int64_t row, OwnerColumn column) const;
    void setiCellBold(std::int64_t row, OwnerColumn column, bool bold);
    std::int64_t iCellBorderBottom(std::int64_t row, OwnerColumn column) const;
    void setiCellBorderBottom(std::int64_t row, OwnerColumn column, std::int64_t style);
    std::int64_t iCellBorderLeft(std::int64_t row, OwnerColumn column) const;
    void setiCellBorderLeft(std::int64_t row, OwnerColumn column, std::int64_t style);
    std::int64_t iCellBorderRight(std::int64_t row, OwnerColumn column) const;
    void setiCellBorderRight(std::int64_t row, OwnerColumn column, std::int64_t style);
    std::int64_t iCellBorderTop(std::int64_t row, OwnerColumn column) const;
    void setiCellBorderTop(std::int64_t row, OwnerColumn column, std::int64_t style);
    // Border colours read 0 for a cell without one.
    fw::Color iCellBorderColorBottom(std::int64_t row, OwnerColumn column) const;
    void setiCellBorderColorBottom(std::int64_t row, OwnerColumn column, fw::Color color);
    fw::Color iCellBorderColorLeft(std::int64_t row, OwnerColumn column) const;
    void setiCellBorderColorLeft(std::int64_t row, OwnerColumn column, fw::Color color);
    fw::Color iCellBorderColorRight(std::int64_t row, OwnerColumn column) const;
    void setiCellBorderColorRight(std::int64_t row, OwnerColumn column, fw::Color color);
    fw::Color iCellBorderColorTop(std::int64_t row, OwnerColumn column) const;
    void setiCellBorderColorTop(std::int64_t row, OwnerColumn column, fw::Color color);
    // Row checked. The cell's container, else the column's template; nil
    // gives the cell back to its column's template.
    ContainerRef iCellContainer(std::int64_t row, OwnerColumn column) const;
    void setiCellContainer(std::int64_t row, OwnerColumn column, const ContainerRef& container);
    // Row checked. The cell's cue text, else the column's CueText.
    std::string iCellCueText(std::int64_t row, OwnerColumn column) const;
    void setiCellCueText(std::int64_t row, OwnerColumn column, const std::string& text);
    // The cell's font, else the control's iTextFont (the column's is not read).
    std::string iCellFont(std::int64_t row, OwnerColumn column) const;
    void setiCellFont(std::int64_t row, OwnerColumn column, const std::string& font);
    // Row checked. The cell's format string, else the column's.
    std::string iCellFormatString(std::int64_t row, OwnerColumn column) const;
    void setiCellFormatString(std::int64_t row, OwnerColumn column, const std::string& format);
    // Row checked; "" also for a column past the last.
    std::string iCellHelpTag(std::int64_t row, OwnerColumn column) const;
    void setiCellHelpTag(std::int64_t row, OwnerColumn column, const std::string& text);
    bool iCellItalic(std::int64_t row, OwnerColumn column) const;
    void setiCellItalic(std::int64_t row, OwnerColumn column, bool italic);
    // Row checked. The cell's own list; else a fresh clone of the column's
    // list selecting the cell's value; else, when the column's Tag holds a
    // list, a clone of it made the cell's own. The setter keeps a clone;
    // a null list raises fw::NilObjectException.
    OptionListRef iCellOptionList(std::int64_t row, OwnerColumn column);
    void setiCellOptionList(std::int64_t row, OwnerColumn column, const OptionListRef& list);
    // Row checked. Setting the very picture already stored does nothing.
    fw::ObjectRef iCellPicture(std::int64_t row, OwnerColumn column) const;
    void setiCellPicture(std::int64_t row, OwnerColumn column, const fw::ObjectRef& picture);
    // Row checked.
    fw::Variant iCellTag(std::int64_t row, OwnerColumn column) const;
    void setiCellTag(std::int64_t row, OwnerColumn column, const fw::Variant& tag);
    // Text colour: the cell's, the column's, the control's iTextColor, then 0.
    fw::Color iCellTextColor(std::int64_t row, OwnerColumn column) const;
    void setiCellTextColor(std::int64_t row, OwnerColumn column, fw::Color color);

    // The same at a display position.
    bool CellBoldAt(std::int64_t row, DisplayColumn column) const;
    bool CellItalicAt(std::int64_t row, DisplayColumn column) const;
    std::string CellFontAt(std::int64_t row, DisplayColumn column) const;
    void StoreCellOptionList(std::int64_t row, DisplayColumn column, const OptionListRef& list);
    // The cell's own entry `key` of its format dictionary; nothing when it
    // has none.
    std::optional<fw::Variant> CellFormatEntry(std::int64_t row, DisplayColumn column, const char* key) const;

    // Row stripes (the painting reads them too): whether the row takes the
    // first stripe colour, and the row's colour. Without alternating colours
    // every row takes colour A; a flat list without hidden rows alternates
    // by parity; otherwise hidden rows share the next shown row's stripe and
    // a group row restarts the alternation (RowBGSequence, filled forward
    // on demand).
    bool RowBGIsOdd(std::int64_t row);
    fw::Color RowBGColor(std::int64_t row);

    // =====================================================================
    // Configuration properties, sort state, heading press (ViewProperties.cpp)
    // =====================================================================

    // Each setting is a getter and a setter; the getters give the value in
    // effect (system values while the system switches are on, defaults for
    // empty or 0 fields) and are what the painting and layout read. Values
    // are stored as given; the getters keep lengths that must not be
    // negative (heading height, header offset, cell padding) at 0 or more
    // and a text size that is not a positive finite number at the system
    // size.
    std::int64_t iCellPadding() const;
    void setiCellPadding(std::int64_t padding);
    bool iColorIzedHeader() const { return mColorIzedHeader; }
    void setiColorIzedHeader(bool on);
    double iDragDelay() const { return mDragDelay; }
    void iDragDelay(double seconds);
    void setiDragDelay(double seconds) { iDragDelay(seconds); }
    void iEditDelay(double seconds);
    bool iFlatHeader() const { return miFlatHeader; }
    void setiFlatHeader(bool on);
    std::int64_t iGridLinesHorizontal() const { return miGridLinesHorizontal; }
    void setiGridLinesHorizontal(std::int64_t style);
    fw::Color iGridLinesHorizontalColor() const { return miGridLinesHorizontalColor; }
    void setiGridLinesHorizontalColor(fw::Color color);
    std::int64_t iGridLinesVertical() const { return miGridLinesVertical; }
    void setiGridLinesVertical(std::int64_t style);
    fw::Color iGridLinesVerticalColor() const { return miGridLinesVerticalColor; }
    void setiGridLinesVerticalColor(fw::Color color);
    // The stored text, else the translated "Hide" / "Show" (context DataView).
    std::string iGroupHideText() const;
    void setiGroupHideText(const std::string& text);
    std::string iGroupShowText() const;
    void setiGroupShowText(const std::string& text);
    bool iHasHeading() const { return miHasHeading; }
    void setiHasHeading(bool on);
    std::int64_t iHeaderOffset() const;
    void setiHeaderOffset(std::int64_t offset);
    fw::Color iHeadingBGColor() const;
    void setiHeadingBGColor(fw::Color color);
    fw::Color iHeadingDisabledTextColor() const;
    void setiHeadingDisabledTextColor(fw::Color color);
    std::string iHeadingFont() const;
    void setiHeadingFont(const std::string& font);
    // 0 while the heading is hidden; -1 stored means the standard 20.
    std::int64_t iHeadingHeight() const;
    void setiHeadingHeight(std::int64_t height);
    fw::Color iHeadingSelectedBGColor() const;
    void setiHeadingSelectedBGColor(fw::Color color);
    fw::Color iHeadingSelectedTextColor() const;
    void setiHeadingSelectedTextColor(fw::Color color);
    fw::Color iHeadingTextColor() const;
    void setiHeadingTextColor(fw::Color color);
    std::int64_t iHeadingTextSize() const;
    void setiHeadingTextSize(std::int64_t size);
    fw::Color iListBackgroundColorA() const;
    void setiListBackgroundColorA(fw::Color color);
    fw::Color iListBackgroundColorB() const;
    void setiListBackgroundColorB(fw::Color color);
    fw::Color iListDisabledHighlightColor() const;
    void setiListDisabledHighlightColor(fw::Color color);
    fw::Color iListDisabledTextColor() const;
    void setiListDisabledTextColor(fw::Color color);
    fw::Color iListHighlightColor() const;
    void setiListHighlightColor(fw::Color color);
    fw::Color iListHighlightedTextColor() const;
    void setiListHighlightedTextColor(fw::Color color);
    bool iPaintEmptyRows() const { return mPaintEmptyRows; }
    void setiPaintEmptyRows(bool on);
    bool iTextBold() const { return mTextBold; }
    void setiTextBold(bool on);
    fw::Color iTextColor() const;
    void setiTextColor(fw::Color color);
    std::string iTextFont() const;
    void setiTextFont(const std::string& font);
    bool iTextItalic() const { return mTextItalic; }
    void setiTextItalic(bool on);
    double iTextSize() const;
    // Also sets the cell editor's text size once the view has its editor.
    void setiTextSize(double size);
    std::int64_t iTextWrapMode() const { return miTextWrapMode; }
    void setiTextWrapMode(std::int64_t mode);
    bool iUsesAlternatingRowColors() const { return miUsesAlternatingRowColors; }
    void setiUsesAlternatingRowColors(bool on);
    std::int64_t iVerticalAlignment() const { return mVerticalAlignment; }
    void setiVerticalAlignment(std::int64_t alignment);
    bool iAutomaticCheckBoxes() const;
    void setiAutomaticCheckBoxes(bool on);
    const std::string& mInitialValue() const { return mmInitialValue; }
    void setmInitialValue(const std::string& text);

    // Sort state. The direction lives on each column record (1 ascending,
    // -1 descending, 0 not sortable); -1 sets every column's.
    std::int64_t iColumnSortDirection(OwnerColumn column) const;
    void setiColumnSortDirection(OwnerColumn column, std::int64_t direction);
    // The sort column as the owner numbers it; -1 none. The setter neither
    // sorts nor repaints.
    std::int64_t iSortColumn() const;
    void setiSortColumn(OwnerColumn column);
    // False without a sort column; else whether its direction is -1. The
    // setter writes the sort column's direction (-1, or 1 for false or for
    // an unsortable column); it does nothing without a sort column in the
    // grid.
    bool mSortDesending() const;
    void setmSortDesending(bool descending);
    // Sorts now by the sort column.
    void iSort();
    // Sorts the rows by the sort column in its direction through the store,
    // then lays the rows out again and repaints (the sort of iSort and
    // iPressHeader; the owner's comparison belongs to the rows area's
    // doSort, which takes this place once both are together).
    void SortRowsNow();
    // A press on the column's heading from code: HeaderPressed first; a
    // sortable column becomes the sort column and the rows are sorted in
    // its direction.
    void iPressHeader(OwnerColumn column);

    // ---- cells and properties: state ----
    // A picture to measure text with (made on first use).
    fw::PictureRef measurePicture_;

    // =====================================================================
    // Check boxes and check states (ViewChecks.cpp)
    // =====================================================================

    // A check state is 0 (unchecked), 1 (checked) or 2 (mixed), kept by the
    // store per cell. The public members take the owner's column and map it
    // once; propagation then stays in that display column.

    // True exactly when the cell's state is 1; a mixed cell answers false.
    bool iCellCheck(std::int64_t row, OwnerColumn column) const;
    // Stores 1 or 0 when the state differs; never propagates, even with
    // automatic check boxes on.
    void setiCellCheck(std::int64_t row, OwnerColumn column, bool checked);
    bool iCellCheckEnabled(std::int64_t row, OwnerColumn column) const;
    void setiCellCheckEnabled(std::int64_t row, OwnerColumn column, bool enabled);
    std::int64_t iCellState(std::int64_t row, OwnerColumn column) const;
    // Stores the state; an unchanged state does nothing at all. With
    // automatic check boxes on, a change in display column 0 is copied to
    // every descendant (cascade true) and the ancestors are recomputed from
    // their children; a column with a check-all box has that box recomputed.
    // Nothing yields to the event loop while the rows are walked. Each row of
    // the subtree is visited once: a parent whose children are being set is
    // recomputed once after them rather than after every child, and a
    // check-all box once at the end of the outermost change.
    void setiCellState(std::int64_t row, OwnerColumn column, bool cascade, std::int64_t state);
    // setiCellState for a display column (the propagation's own steps).
    void SetCellStateAt(std::int64_t row, DisplayColumn column, bool cascade, std::int64_t state);
    // A row with children takes 1 when every child is 1, 0 when every child
    // is 0, else 2 (through the automatic rules without cascade); a row
    // without children keeps its state.
    void Calculate_CheckState(std::int64_t row, DisplayColumn column);
    // The column's check-all box from every row: 1 all checked (and at least
    // one row), 0 none checked or no rows, 2 otherwise. A change renews the
    // heading pictures.
    void calculate_columnCheckAllState(DisplayColumn column);

    // =====================================================================
    // Rows, folders, expanding, sorting, row attributes (ViewRows.cpp)
    // =====================================================================

    // Adding rows changes the store and arms AddRowCompleteTimer, whose
    // pass lays a burst out once. While the store's CurrentParent is set,
    // added rows become that row's children.
    // Cost when the pass is forced after every addition (a row scrolled into
    // view right after it is added): an appended row keeps the cached row
    // tops, a row landing inside them forgets only those past it, and a sort
    // forgets them only from the first row it moved. What stays per addition
    // is the sort itself while a sort column is set (the store's sort,
    // O(n log n)) and finding spans and overlaps again (O(cells with spans or
    // heights of their own)); add the rows first, then scroll, to pay once.
    virtual void iAddRow();
    virtual void iAddRow(const std::vector<std::string>& texts);
    virtual void iAddRow(const std::string& text);
    // An empty row, then each value into the owner's column of its index.
    virtual void iAddRow(const std::vector<fw::Variant>& values);
    void iAddRows(const std::vector<std::string>& texts, const std::vector<fw::Variant>& tags);
    // A child row after the parent's descendants; forgets the row tops from
    // the parent on and drops every row picture.
    void iAddChildRow(std::int64_t parent, const std::vector<std::string>& texts);
    void iAddChildRow(std::int64_t parent, const std::string& text);
    void iAddChildRow(std::int64_t parent, const std::vector<fw::Variant>& values);
    // iAddRow(texts), then the new row marked as a folder; the view becomes
    // hierarchical.
    void iAddFolder(const std::vector<std::string>& texts);

    // Inserting at a display index: the store's insertion, the layout timer
    // armed, row tops forgotten from the row and the pictures of the rows
    // from there to the end dropped.
    virtual void iInsertRow(std::int64_t row, const std::vector<std::string>& texts, std::int64_t depth);
    virtual void iInsertRow(std::int64_t row, const std::string& text, std::int64_t depth);
    virtual void iInsertRow(std::int64_t row, const std::vector<fw::Variant>& values, std::int64_t depth);
    virtual void iInsertRows(std::int64_t row, const std::vector<std::string>& texts,
                             const std::vector<fw::Variant>& values);
    virtual void iInsertFolder(std::int64_t row, const std::string& text, std::int64_t depth);
    // Removes the row with its descendants; the parent's check states (or
    // the check-all boxes of a top-level row) follow. A negative row does
    // nothing.
    virtual void iRemoveRow(std::int64_t row);
    virtual void iDeleteAllRows();
    // Collapses a folder (no animation; the disclosure click animates).
    virtual void iCollapseRow(std::int64_t row);
    virtual void iUnhideAllRows();

    // Expands a folder with the owner's help: the folder becomes the store's
    // CurrentParent while ExpandRow lets the owner add its children, then
    // the previous CurrentParent is back (also when the handler throws), the
    // rows are sorted, row tops are forgotten once from the folder on and
    // the row-complete pass runs at once. Costs no call per child into
    // anything that costs O(rows).
    void doExpandRow(std::int64_t row);
    // One frame of the folder animation; the pre-render step calls it while
    // FolderAnimationTimer is set. Ends after mFolderAnimationDuration or
    // once the eased progress passes 0.99.
    void HandleTimer_FolderAnimation();
    // The heights of the folder's descendants into FolderAnimationMax (device
    // pixels, hidden rows 0); the row painting draws ChildRowsImage from it.
    void Render_ChildRows(std::int64_t row);
    // Sorts the rows by mSortColumn: by the owner's CompareRows when a probe
    // comparison says the owner sorts, else by the store; then spans and
    // overlaps are found again, every row picture is dropped and an edit in
    // progress follows its row. Row tops are forgotten only from the first
    // row whose place changed. A store sort costs O(n log n) each call, so a
    // caller that forces the row-complete pass after every added row (for
    // instance scrolling each new row into view while a sort column is set)
    // pays it per row; batching the additions pays it once.
    void doSort(TimerKRM* timer = nullptr);
    // Loads rows from the store's XML form: appended when `insertAt` is
    // negative, otherwise inserted from that row on; then laid out at once.
    void fromXML(const pugi::xml_document& document, std::int64_t insertAt);
    // The owner's sort: adjacent exchanges, jumping forward after a row has
    // moved back. Rows only ever change places, so a handler that throws
    // leaves a permutation of the rows. Ends after at most n * n + 2n + 16
    // comparisons, so a comparison that is never "equal" or contradicts
    // itself cannot keep it going; results are read by their sign.
    void doCompareRowsSort();
    // doCompareRowsSort's work; answers the first row that changed place
    // (-1 none).
    std::int64_t RunCompareRowsSort();
    // After a row was added: forgets the row tops past it when it landed
    // inside the cached ones, and arms AddRowCompleteTimer.
    void NoteRowAdded();
    // The cell's type: its own, else its column's; 0 for a negative row or
    // column.
    CellType EffectiveCellType(std::int64_t row, DisplayColumn column) const;
    std::int64_t EffectiveCellValign(std::int64_t row, DisplayColumn column) const;
    virtual std::int64_t get_cellWrap(std::int64_t row, DisplayColumn column) const;
    // Drops the pictures of `row` and of every row after it. Cost follows
    // the cached pictures: when more rows follow than pictures are cached,
    // every row picture is dropped instead.
    void Clear_CachedRowsAfter(std::int64_t row);

    // Row attributes; rows are display indices, writes queue the row or arm
    // the layout timer as each needs.
    std::int64_t iListCount() const;
    void setiListCount(std::int64_t n);
    std::int64_t RowCount() const;
    std::int64_t iLastIndex() const;
    bool iHasCellHeights() const;
    bool iChildrenPersist() const;
    void setiChildrenPersist(bool on);
    std::int64_t iRowDepth(std::int64_t row) const;
    void setiRowDepth(std::int64_t row, std::int64_t depth);
    bool iRowExpanded(std::int64_t row) const;
    void setiRowExpanded(std::int64_t row, bool expanded);
    bool iRowHidden(std::int64_t row) const;
    void setiRowHidden(std::int64_t row, bool hidden);
    bool iRowIsFolder(std::int64_t row) const;
    bool iRowIsGroup(std::int64_t row) const;
    void setiRowIsGroup(std::int64_t row, bool group);
    void setiRowIsFolder(std::int64_t row, bool folder);
    fw::ObjectRef iRowPicture(std::int64_t row) const;
    void setiRowPicture(std::int64_t row, const fw::ObjectRef& picture);
    std::int64_t iRowSpan(std::int64_t row, OwnerColumn column) const;
    void setiRowSpan(std::int64_t row, OwnerColumn column, std::int64_t span);
    fw::Variant iRowTag(std::int64_t row) const;
    void setiRowTag(std::int64_t row, const fw::Variant& tag);
    // Whether the row's first cell lies within the vertical extent of the
    // view (both edges inclusive).
    bool iRowIsVisible(std::int64_t row);
    bool iGroupSuppressShowHideText(std::int64_t row) const;
    void setiGroupSuppressShowHideText(std::int64_t row, bool suppress);
    bool iHierarchical() const;
    void iHierarchical(bool on);

    // =====================================================================
    // Effective row heights, animated cell heights (ViewRowHeights.cpp)
    // =====================================================================

    // A row's own height: the store's default outside the list, else the
    // store's row height (on a failure of the store, the default, 1.2 times
    // it for a group row).
    std::int64_t iRowHeight(std::int64_t row) const;
    // Stores a changed height and forgets the row tops from the row.
    void setiRowHeight(std::int64_t row, std::int64_t height);
    // The height a row is drawn at: its own, at least its tallest cell. With
    // `measure` (printing) the row's texts are measured in the given column
    // widths (every column and the computed widths when the lists are
    // empty), starting at the default height; progress and pop-up cells
    // count 15. `width` is the total the given widths were made for (-1 the
    // view's width); computed widths are always the view's layout. Cells with
    // an embedded container add nothing (containers are measured by the
    // editing code, which places them).
    std::int64_t EffectiveRowHeight(std::int64_t row, bool measure, const std::vector<std::int64_t>& columns,
                                    const std::vector<std::int64_t>& widths, std::int64_t width);
    // The cell's height: the store's cell height when the store keeps any,
    // else the row's height.
    std::int64_t iCellHeight(std::int64_t row, OwnerColumn column) const;
    // Changes the cell's height at once, or, with `animate` and the cell in
    // view, over kCellHeightAnimationMicros from its present height.
    void setiCellHeight(std::int64_t row, OwnerColumn column, bool animate, std::int64_t height);
    // One frame of the cell-height animations (the pre-render step calls it
    // while CellHeightAnimationTimer is set): each running animation's
    // height is stored; at most one finished animation ends per frame.
    void HandleTimer_CellHeightAnimation();
    static constexpr double kCellHeightAnimationMicros = 200000;

    // =====================================================================
    // Batching timers, store notifications, invalidation (ViewBatching.cpp)
    // =====================================================================

    // The four batching timers' actions. Each is a single-shot timer armed by
    // the operations that need its work; a burst of armings ends in one firing,
    // one period after the last (rows 5 ms, columns 10 ms, row repaints 5 ms,
    // Change 10 ms). The row layout is also run directly, with
    // AddRowCompleteTimer, where an operation needs it at once.
    void HandleTimer_AddRowComplete(TimerKRM& t);
    void HandleTimer_AddColumnComplete(TimerKRM& t);
    // Repaints the rows recorded in InvalidRows. It takes the whole record
    // first and works on that, so rows invalidated while it runs stay
    // recorded (and the timer armed) for the next firing.
    void HandleTimer_InvalidateRows(TimerKRM& t);
    void HandleTimer_RaiseChange(TimerKRM& t);
    // Arms ChangeTimer: Change is raised once for a burst of selection changes.
    void doRaiseChangeEvent();
    // Drops every cached row picture and invalidates the canvas; nothing
    // before the canvas is open.
    virtual void InvalidateAllCells();
    // Records the row in InvalidRows and arms RowInvalidateTimer; any row
    // number is accepted.
    virtual void iInvalidateRow(std::int64_t row);
    // The cell's whole row is queued (the column plays no part).
    virtual void iInvalidateCell(std::int64_t row, OwnerColumn column);
    // Repaints one cell now: drops its row's pictures and refreshes the band
    // of the cell across the content's width (a locked row shifted by the
    // scroll position).
    virtual void iInvalidateCell(ViewCellKey key);
    // Drops the row's pictures and refreshes the row's band now.
    virtual void InvalidateRowImmediatly(std::int64_t row);

    const DataSource* HostedDataSource() const override { return iDataSource.get(); }
    void HandeDataSource_CellChanged(std::int64_t row, std::int64_t column, bool scrollIntoView) override;
    void HandeDataSource_ColumnAdded(std::int64_t column) override;
    void HandeDataSource_CountChanged() override;
    void HandeDataSource_DataChanged() override;
    void HandeDataSource_RowChanged(std::int64_t row, bool scrollIntoView) override;

    // ---- batching (ViewBatching.cpp) ----
    // Replaces the six row-picture caches and gridLineRects by empty ones and
    // empties RowSegCacheList and CachedLockedColRows, open or not.
    void DropRowPictures();
    // The repaint of one queued row: its pictures dropped (and, once the view
    // has embedded containers, those of the row placed again).
    virtual void RepaintQueuedRow(std::int64_t row);
    // The row layout's and column layout's re-sort by mSortColumn (when it
    // names a column): the store's column sort in the direction
    // mSortDesending gives, for more than one row.
    void SortRowsForLayout();
    // Brings a cell the store changed (a display column) into view: nothing
    // for a row outside the list or a column past the last; otherwise the
    // canvas scrolls its rectangle into the scroller area.
    void ScrollStoreCellIntoView(std::int64_t row, DisplayColumn column);

    // =====================================================================
    // Binding a store, the initial value, XML (ViewBinding.cpp)
    // =====================================================================

    // Shows `store` (a new empty store when null): the view leaves the old
    // store's host list and joins the new one's. When the store changes,
    // what the view kept of the old one goes: the edit ends, LastClickedCell,
    // row tops, spans, overlaps, grid-line rectangles, hit rectangles and
    // row pictures are dropped, the heading is renewed and a row layout is
    // armed. Then the content size and the column layout follow the store.
    virtual void iSetDataSource(const DataSourceRef& store);
    // A new empty store (for subclasses and owners; the view's own code makes
    // its stores directly).
    virtual DataSourceRef MakeNewDataSource();
    // A second store reference, apart from the one shown; reading makes one
    // when none is set. Writing registers the view with it (never twice with
    // the store it shows, and leaving it never unregisters the view from the
    // store it shows).
    DataSourceRef iDataSourcex();
    void setiDataSourcex(const DataSourceRef& store);
    // Parses mInitialValue (line ends normalised to LF and stored back): with
    // the heading shown and no heading set explicitly the first line gives the
    // column headings (columns added as needed); every other line, empty ones
    // included, is appended as a row of tab-separated texts.
    void LoadInitialValue();
    // Normalises every line end (CR LF, CR, LF) to LF.
    static std::string NormalizeLineEnds(const std::string& text);
    // The store's XML document of the listed rows (all for an empty list);
    // hidden rows are always marked.
    virtual std::unique_ptr<pugi::xml_document> toXML(const std::vector<std::int64_t>& rows, bool withColumns,
                                                      bool withParents, bool withPictures) const;

    // ---- binding (ViewBinding.cpp) ----
    DataSourceRef mDataSource;

    // =====================================================================
    // Row and cell selection, the focused cell (ViewSelection.cpp)
    // =====================================================================

    // Rows are row indices. Columns of the public members are the owner's
    // (mapped once with mapColumn); isCellSelected and RowHasSelection take
    // display columns. The selection itself lives in the store.
    bool iSelected(std::int64_t row) const;
    bool iSelected(std::int64_t row, OwnerColumn column) const;
    // Selecting or deselecting: nothing when the store already says so;
    // with single selection the whole selection is cleared first; then the
    // store is told, the row is queued for repaint, LastClickedCell moves to
    // the cell and Change is armed (doRaiseChangeEvent).
    void setiSelected(std::int64_t row, bool selected);
    void setiSelected(std::int64_t row, OwnerColumn column, bool selected);
    bool iSelectable(std::int64_t row) const;
    bool iSelectable(std::int64_t row, OwnerColumn column) const;
    void setiSelectable(std::int64_t row, bool selectable);
    void setiSelectable(std::int64_t row, OwnerColumn column, bool selectable);
    // With multiple selection, selects every selectable row (or cell, in cell
    // selection mode); one Change for the burst.
    void iSelectAll();
    // Empties the store's selection, drops the pictures of the rows that had
    // any and invalidates the canvas; no Change.
    void iClearSelections();
    std::int64_t iSelCount() const;
    std::vector<std::int64_t> iSelectedRows() const;
    // One (row, display column) per selected cell.
    std::vector<GridCell> iSelectedCells() const;
    // The lowest selected row, -1 for none.
    std::int64_t iListIndex() const;
    // Makes `row` the only selected row (none for a negative row), moves the
    // anchor and the focused cell to it and raises Change at once.
    void setiListIndex(std::int64_t row);
    bool isCellSelected(std::int64_t row, DisplayColumn column) const;
    bool RowHasSelection(std::int64_t row) const;

    // The focused cell as the store keeps it: (row, display column).
    OptionalCell FocusedCell() const;
    // Queues the old and the new focused cell's rows, stores the cell in the
    // store (which keeps only a cell inside its rows and columns) and
    // invalidates the canvas. No comparison, no scrolling.
    void setFocusedCell(OptionalCell cell);
    // The focused cell with an owner's column.
    OptionalCell iFocusedCell() const;
    void setiFocusedCell(OptionalCell cell);
    // Focuses the cell (an owner's column; -1, -1 focuses none).
    void iFocusCell(std::int64_t row, OwnerColumn column);

    // ---- selection (ViewSelection.cpp) ----
    // False selects rows, true single cells.
    bool mCellSelectionMode = false;

    // =====================================================================
    // Services of the painting code (ViewPaintServices.cpp)
    // =====================================================================

    // The view's positional key of a cell; with `translate` the column is an
    // owner's column and goes through mapColumn first.
    ViewCellKey Make_cellKey(std::int64_t row, std::int64_t column, bool translate) const;
    // The key of a row segment in a segment cache (locked-column caches use
    // segment 0).
    static std::uint64_t SegmentKey(std::int64_t row, std::int64_t segment) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32) |
               static_cast<std::uint32_t>(segment);
    }
    static std::int64_t SegmentKeyRow(std::uint64_t key) { return static_cast<std::uint32_t>(key >> 32); }
    // The focus state the caches follow: 0 the view has the focus of an
    // active window, 1 the window is active with the focus elsewhere, 2 the
    // window is not active.
    virtual int FocusState() const;
    // The row-segment cache of the current focus state.
    SegmentCacheRef& RenderedRows();
    // The same for the locked columns (the focused one before opening).
    SegmentCacheRef& RenderedLockedColumnRows();
    void Clear_CachedRow(std::int64_t row);
    // Replaces the six row-segment caches with new empty ones.
    void ReplaceSegmentCaches();
    void iRedraw();
    void iRerender();
    void Calculate_cacheRowCount();
    void UpdateSystemColors();
    void doRaiseThemechanged();
    bool iUsesSystemHeaders() const { return mUsesSystemHeaders; }
    void setiUsesSystemHeaders(bool on);
    void HandleTimer_ZoomReRender(TimerKRM& t);
    static double Calculate_EaseInOut(double elapsed, double duration);
    static double Calculate_EaseInOutShort(double elapsed, double duration);

    // =====================================================================
    // Services of the editing code (ViewEditServices.cpp)
    // =====================================================================

    // The press-and-hold and hover timers' actions.
    void HandleTimer_HoldingMouse(TimerKRM& t);
    void HandleTimer_HoveringMouse(TimerKRM& t);
    // The cell being edited, (row, display column); setting nothing ends the
    // edit (the editor is hidden), setting a cell places the editor over it.
    OptionalCell editingCell() const { return meditingCell; }
    void seteditingCell(OptionalCell cell);
    // Places the editor over the edited cell again (after a scroll).
    void Adjust_EditCell();
    // True when the focused control of the view's window is the view or
    // inside it, or when the window has no focused control; false without a
    // window.
    bool FocusIsChild();
    // The first later column that is not hidden; `column` itself when none.
    DisplayColumn find_nextVisibleColumn(DisplayColumn column) const;
    // The next (direction above 0) or previous (below 0) row that is not
    // hidden, or with direction 0 the row itself when it is not hidden (else
    // the next); the row count when none follows, -1 when none precedes.
    std::int64_t find_nextVisibleRow(std::int64_t row, std::int64_t direction) const;
    std::int64_t ParentForDrag() const { return mParentForDrag; }
    // A new value queues the new row, then the old one, for repaint.
    void setParentForDrag(std::int64_t row);

    // =====================================================================
    // Content layer and row pictures (ViewContentPaint.cpp, ViewRowCache.cpp)
    // =====================================================================

    // Forwarders to the renderer (GridRenderer.h describes each rule).
    std::unique_ptr<GridRenderer> renderer_;

    // One cell of a row segment as the segment paints it: the display column
    // painted, its left edge in the segment's picture (device pixels, may be
    // negative for a span that starts left of the segment) and its width;
    // `filler` for the area right of the last column.
    struct SegmentCell {
        std::int64_t column = 0;
        double x = 0;
        std::int64_t width = 0;
        bool filler = false;
        friend bool operator==(const SegmentCell&, const SegmentCell&) = default;
    };
    // The content layer's segments: width W in points and the first segment
    // index k0 at the content's scroll position.
    struct PaintSegments {
        std::int64_t width = 1;
        std::int64_t first = 0;
        friend bool operator==(const PaintSegments&, const PaintSegments&) = default;
    };
    // A painted row's top and height in the layer's pixels.
    struct PaintRowPlace {
        std::int64_t top = 0;
        std::int64_t height = 0;
        friend bool operator==(const PaintRowPlace&, const PaintRowPlace&) = default;
    };
    // The floating group heading of a paint; row -1 for none.
    struct FloatingHeading {
        std::int64_t row = -1;
        std::int64_t bottom = 0;
    };
    static std::vector<SegmentCell> Plan_RowSegCells(const std::vector<double>& colx, std::int64_t columnCount,
                                                     std::int64_t offset, std::int64_t width, std::int64_t first,
                                                     std::int64_t last,
                                                     const std::function<std::int64_t(std::int64_t)>& spanningColumn,
                                                     const std::function<std::int64_t(std::int64_t)>& span,
                                                     double lastScaledWidth);
    virtual fw::PictureRef Render_RowSeg(std::int64_t row, std::int64_t offset, std::int64_t width,
                                         double height, std::int64_t first, std::int64_t last, double scale,
                                         bool paintBackgrounds, fw::PictureRef target, bool dragLook = false);
    fw::PictureRef Render_AndCache_RowSeg(std::int64_t row, std::int64_t segment, double segmentWidth,
                                          double rowHeight, std::int64_t first, std::int64_t last, bool forDrag);
    static void CGSetShadow(fw::Graphics& g, std::int64_t dx, std::int64_t dy, double blur, fw::Color color);
    static std::array<double, 4> ShadowComponents(fw::Color color);
    static std::array<std::int64_t, 4> ShadowMargins(std::int64_t size, bool above, bool below, bool left,
                                                     bool right);
    static fw::PictureRef AddShadow(const fw::PictureRef& source, std::int64_t size, bool above, bool below,
                                    bool left, bool right);
    static PaintSegments Calculate_PaintSegments(double viewWidth, double boundsLeft, double boundsWidth);
    static std::vector<std::int64_t> Build_PaintRowList(std::int64_t lockedRows, std::int64_t first,
                                                        std::int64_t last);
    static PaintRowPlace Place_PaintRow(double rowTop, double nextRowTop, double baseHeight, double s,
                                        std::int64_t headingSpace, double oy, bool ownHeight);
    bool Event_PaintScrollingLayer(fw::Graphics& g, const ZarvoGeometry::DoubleRect& area, double s, double ox,
                                   double oy);
    bool Event_PaintOverlayLayer(fw::Graphics& g, const fw::Rect& r, double d1, double d2, double d3);
    fw::PictureRef Render_Row(std::int64_t row, std::int64_t offset, bool unused = false);
    virtual fw::PictureRef iRenderCell(std::int64_t row, OwnerColumn column, bool paintBackground);
    FloatingHeading Calculate_FloatingGroupHeading(std::int64_t headingSpace);
    static void DrawLockedDivider(fw::Graphics& g, double x, double height);
    std::size_t SegmentPictureCount() const;

    // ---- content layer and row pictures: state, held by the renderer ----
    SegmentCacheRef& mRenderedRows;
    SegmentCacheRef& mRenderedRowsUnfocus;
    SegmentCacheRef& mRenderedRowsInactive;
    SegmentCacheRef& mRenderedLockedColumnRows;
    SegmentCacheRef& mRenderedLockedColumnRowsUnfocus;
    SegmentCacheRef& mRenderedLockedColumnRowsInactive;
    std::vector<std::pair<std::int64_t, std::int64_t>>& RowSegCacheList;
    std::vector<std::int64_t>& CachedLockedColRows;
    std::vector<fw::PictureRef>& RowPictureCache;
    std::int64_t& CacheRowCount;
    bool& LastActiveState;
    SegmentCacheRef& rendered_DraggingRows;
    std::vector<std::int64_t>& DraggingRows;
    std::int64_t& DraggingRowsImageSpace;
    double& DragRowAnimationOffset;
    double& DragRowAnimationPercent;
    bool& DragReordering;
    std::int64_t& DragReorderYOffset;
    std::int64_t& iFolderAnimationStyle;
    bool& inPopup;

    // =====================================================================
    // Headings: strip and cache, cells, captions and types (ViewHeading.cpp);
    // native control images (ViewControlImages.cpp)
    // =====================================================================

    // The heading's rules are described at HeadingStrip's declarations
    // (HeadingStrip.h); the operations here forward to it.
    using HeadingStripPlan = Internal::HeadingStripPlan;
    using HeadingCellSpan = Internal::HeadingCellSpan;
    using SortTriangleShape = Internal::SortTriangleShape;
    using HeadingTextColours = Internal::HeadingTextColours;
    using HeadingCellMetrics = Internal::HeadingCellMetrics;
    using OwnHeadingLook = Internal::OwnHeadingLook;
    using VibrantHeaderFrame = Internal::VibrantHeaderFrame;
    using VibrantHeaderInputs = Internal::VibrantHeaderInputs;
    static HeadingStripPlan PlanHeadingStrip(double left, double contentTop, double viewWidth,
                                             bool headerViewMode, bool staticHeader,
                                             std::int64_t headerOffset);
    static std::vector<HeadingCellSpan> PlanHeadingSegment(const std::vector<double>& colx,
                                                           const std::vector<double>& scaledWidths,
                                                           const std::vector<std::int64_t>& actualWidths,
                                                           std::int64_t columnCount, double x, double width,
                                                           double scale, std::int64_t pictureWidth);
    static std::int64_t LockedHeadingWidth(const std::vector<std::int64_t>& actualWidths,
                                           std::int64_t lockedCount, double zoom);
    static fw::Color mhsv(double hue, double saturation, double value, double alpha);
    static SortTriangleShape SortTriangleFor(bool pointsUp, double cellLeft, double cellWidth,
                                             double cellHeight, double pixelScale);
    static fw::Color HeadingTextColorFor(const HeadingTextColours& colours, bool systemHeaders, bool enabled,
                                         bool printing, bool drawBackground);
    static HeadingCellMetrics HeadingCellMetricsFor(double columnTextSize, std::int64_t viewTextSize,
                                                    double systemFontSize, double scale, std::int64_t padding,
                                                    std::int64_t width, bool checkAllBox, bool sortIndicator);
    static void PaintOwnHeadingBackground(fw::Graphics& g, const OwnHeadingLook& look, double x, double width,
                                          double height);

    // Heading types and captions: type 1 makes a column unsortable, any other
    // type sortable (ascending when it was not). Column -1 addresses all.
    void setiHeaderType(OwnerColumn column, std::int64_t type);
    std::string iHeading(OwnerColumn column) const;
    // Column -1: captions from a tab-separated text, in the store's order.
    void setiHeading(OwnerColumn column, const std::string& text);

    // Native control images for cells (forwarded to the renderer,
    // GridRenderer.h).
    static int CheckBoxSlot(std::int64_t state, bool lively);
    fw::PictureRef Render_CheckBox(std::int64_t state, bool enabled);
    fw::PictureRef Render_PopupMenu(std::int64_t width, std::int64_t height);
    fw::PictureRef Render_PopupCalendar(std::int64_t width, std::int64_t height);
    fw::PictureRef Render_ProgressBar(double value, std::int64_t width, std::int64_t height);

    // ---- headings: drawing entries used by the content and overlay layers ----
    void Draw_StaticHeader(fw::Graphics& g, bool headerViewMode);
    // `flag` is not used.
    void Render_HeaderCell(fw::Graphics& g, const std::string& text, std::int64_t column, std::int64_t x,
                           std::int64_t width, std::int64_t height, double scale, bool printing,
                           bool opaqueBackground, std::int64_t row, bool flag);
    void Draw_DraggingColumns(fw::Graphics& g, double x, double y);
    void Draw_ResizingCOlumns(fw::Graphics& g, double x, double y);
    // The backing scale at the last check box request of any view.
    static inline double lastmBackingScale = 0;

    // ---- headings: strip, cells, backgrounds, column pictures ----
    fw::PictureRef Render_HeaderSeg(double x, double width);
    void StandardHeadingBackgroundPaint(fw::Graphics& g, std::int64_t column, double x, double width,
                                        double height);
    fw::PictureRef Render_MacHeaderCell(double width, double height, bool pressed, std::int64_t direction);
    void Render_SortTriangle(fw::Graphics& g, bool pointsUp, double left, double top, double width,
                             double height);
    bool HeadingCellPressed(std::int64_t column);
    fw::Color HeadingStripBackground() const;
    fw::PictureRef render_Column(std::int64_t column, bool translucent, std::int64_t width);
    static const std::array<std::uint8_t, 256>& maskArray();
    static std::int64_t ColumnDragStep(std::int64_t current, std::int64_t destination);
    static VibrantHeaderFrame CalculateVibrantHeaderFrame(const VibrantHeaderInputs& in);
    void iEnableVibrantHeader();
    // Switches the canvas's translucent background (its first flag is always
    // false here) and applies the theme colours again; the canvas's answer.
    bool iEnableVibrancy(bool ignored, bool flag, std::int64_t code, std::int64_t blending,
                         NSVisualEffectMaterials material);
    void AdjustVibrantHeader();

    // ---- headings: state, as the strip holds it ----
    std::unique_ptr<HeadingStrip> heading_;
    HeadingCacheRef& RenderedHeading;
    bool& hasVibrantHeader;
    QWidget*& MyVibrantView;
    QWidget*& MyHeaderView;
    bool& iStaticHeader;
    std::int64_t& iHeadingBGAlpha;
    fw::PictureRef& ColumnDragImage;
    std::int64_t& ColumnDraggingOffset;
    std::int64_t& dragx;
    std::vector<fw::PictureRef>& DraggingColumnImages;
    std::int64_t& ColumnDraggingIndex;
    std::vector<std::int64_t>& ColumnDragCurrentPos;
    std::vector<std::int64_t>& ColumnDragNewPositions;
    bool& ColDragAnimating;

    // ---- native control images: state, held by the renderer ----
    std::array<fw::PictureRef, 12>& CheckBoxImages;
    std::array<fw::PictureRef, 5>& CheckBoxNamedImages;
    std::map<std::pair<std::int64_t, std::int64_t>, fw::PictureRef>& PopupCalImages;

    // =====================================================================
    // Cells, text, colours and lines (ViewCellPaint.cpp, ViewText.cpp,
    // ViewAppearanceColours.cpp, ViewLines.cpp)
    // =====================================================================

    // Lines (ViewLines.cpp), cells (ViewCellPaint.cpp) and text
    // (ViewText.cpp) are drawn by the renderer; the operations here forward
    // to it and GridRenderer.h describes each rule.
    void DrawGridLine(fw::Graphics& g, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                      int style, fw::Color color, std::int64_t width) const;
    void DrawLineNative(fw::Graphics& g, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                        fw::Color color, double width, bool dotted) const;

    // Colours (ViewAppearanceColours.cpp). The system's colours by the
    // view's own names, in the order a refresh fills them (16 entries; a
    // name the system does not know is left out).
    static std::vector<std::pair<std::string, fw::Color>> ReadSystemColors(const QPalette& palette);
    // The two system stripe colours from the system's alternating row
    // colours: the first and the last (both the one colour when there is
    // one, both -1 when none). In a dark appearance every colour of `list`
    // gets transparency 240 (a faint stripe over the dark background).
    struct SystemStripeColours {
        fw::Color a = fw::Color::NoColor();
        fw::Color b = fw::Color::NoColor();
        std::vector<fw::Color> all;
    };
    static SystemStripeColours SystemStripes(std::vector<fw::Color> list, bool dark);
    // Stores the system's list colours (both stripes, the unfocused
    // highlight, the disabled text, the highlight, the highlighted text and
    // the text colour) as the view's own colours; the system-colours switch
    // keeps its state. Heading colours are not copied.
    void iCopySystemColors();
    // The system's selected-text colour, opaque.
    fw::Color HighlightedTextColor() const;

    static fw::Color SoftenedFocusColor(fw::Color color);
    void Draw_CellRect(fw::Graphics& g, double offsetX, double offsetY, double rowShift, double scale);
    static QString stringToNSString(std::string_view bytes, std::string_view encoding);
    void Render_CellBG(fw::Graphics& g, std::int64_t x, std::int64_t row, std::int64_t column,
                       std::int64_t width, std::int64_t height, double rowHeight, fw::Color colour,
                       std::int64_t y = 0, bool printing = false, double pageScale = 1.0, bool dragLook = false);
    void Render_CellText(fw::Graphics& g, std::int64_t x, std::int64_t row, std::int64_t column,
                         std::int64_t width, std::int64_t height, double scale, fw::Color background,
                         bool dropTarget, bool groupRow, bool folder, std::int64_t y, bool printing,
                         bool opaqueBackground, std::int64_t containerOffsetX, std::int64_t containerOffsetY,
                         bool wrapAll, bool dragLook = false);

    // ---- cells: painting by type, hierarchy, group rows, pictures, controls ----
    fw::Color FocusFrameBaseColor(bool focused) const;
    static void mFillRoundRect(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t width,
                               std::int64_t height, std::int64_t arcWidth, std::int64_t arcHeight);
    static std::vector<double> DisclosureFigure(double x, double y, double scale, double rotation);
    static fw::Color LightenedGroupColor(fw::Color color);
    // One text drawing of the cell painter as handed to DrawString (or to
    // DrawStringTruncated when `truncated`); in pixels of the target.
    struct CellStringCall {
        std::string text;
        double x = 0, y = 0, width = 0, height = 0;
        std::int64_t align = 0, valign = 0;
        std::string font;
        bool bold = false, italic = false;
        double size = 0;
        fw::Color colour;
        bool printing = false;
        std::int64_t wrapMode = 0;
        bool opaqueBackground = false;
        std::int64_t padding = 0;
        bool truncated = false;
    };
    // Draws one text of a cell (a subclass may watch what the cells draw).
    virtual void DrawCellString(fw::Graphics& g, const CellStringCall& call);
    // Where the show/hide link of the last hovered group row lies, in points
    // of the current zoom counted from the cell's left edge (width 0: none).
    std::int64_t GroupHideShowLeft = 0;
    std::int64_t GroupHideShowWidth = 0;
    // The cell whose live container lies over the grid (not drawn on screen).
    OptionalCell ActiveContainerCell;

    // ---- embedded containers drawn into cells (ViewCellContainers.cpp) ----
    // Draws the current look of `container` for the cell into (left, top,
    // width, height) of g through the drawing clone of its kind: the first
    // container of a kind is taken into use (embedded hidden in the grid with
    // a hidden clone), later ones of the same kind share that one's clone.
    // PopulateCell and the clone's PopulateValues fill the clone first; a
    // PopulateValues answering true leaves the cell empty.
    void Render_CellContainer(fw::Graphics& g, const ContainerRef& container, std::int64_t row,
                              std::int64_t column, std::int64_t width, std::int64_t height, std::int64_t left,
                              std::int64_t top, fw::Color backColour, bool printing, double scale);
    // Renders the container's widgets into g with its top-left corner at
    // (left, top), its points scaled by `scale`.
    void mDrawInto(ZarvoDataView::CellContainer& container, fw::Graphics& g, std::int64_t left, std::int64_t top,
                   double scale);
    // Draws any control through a picture of it made at the backing scale,
    // with its top-left corner at (left, top) at its size in points; nothing
    // before the view is open.
    void mDrawInto(fw::Control& control, fw::Graphics& g, std::int64_t left, std::int64_t top);
    // The container taken into use for each kind (its class key).
    std::map<std::string, ContainerRef> CellContainerKinds;

    // ---- text drawing ----
    void DrawString(fw::Graphics& g, const std::string& text, std::int64_t x, std::int64_t y, std::int64_t w,
                    std::int64_t h, std::int64_t align, std::int64_t valign, const std::string& font, bool bold,
                    bool italic, double size, fw::Color colour, bool printing, std::int64_t wrapMode,
                    bool opaqueBg, std::int64_t padding);
    void DrawStringTruncated(fw::Graphics& g, const std::string& text, double x, double y, double w, double h,
                             std::int64_t align, std::int64_t valign, const std::string& font, bool bold,
                             bool italic, double size, fw::Color colour, bool printing, bool opaqueBg,
                             std::int64_t padding);
    void DrawStringMultiline(fw::Graphics& g, const std::string& text, std::int64_t x, std::int64_t y,
                             std::int64_t w, std::int64_t h, std::int64_t align, std::int64_t valign,
                             const std::string& font, bool bold, bool italic, double size, fw::Color colour,
                             bool printing, bool opaqueBg, std::int64_t wrapMode, std::int64_t padding);
    static std::string DecimalSeparator();
    static void DrawPictureNative(fw::Graphics* g, const fw::PictureRef& picture, std::int64_t dx, std::int64_t dy,
                                  std::int64_t dw, std::int64_t dh, std::int64_t sx, std::int64_t sy,
                                  std::int64_t sw, std::int64_t sh);

    // ---- grid lines and cell borders ----
    // One painted cell handed to the grid-line pass: its index
    // row x (column count + 1) + column and its rectangle in the target's
    // units. Kept in the order the painter collected them.
    struct GridCellRect {
        std::int64_t index = 0;
        fw::Rect rect;
    };
    using GridCellRects = std::vector<GridCellRect>;
    bool GridlinePaintRequired() const;
    void drawGridLines(fw::Graphics& g, const GridCellRects& cellRects, std::int64_t shiftX,
                       std::int64_t eventShiftX, std::int64_t shiftY, double lineWidth);
    // Removes every cell border from the store and repaints the view; does
    // nothing when the view shows no store.
    void iClearBorders();

    // ---- system fonts and native-look switches ----
    // List colours from the system. Setting switches alternating row colours
    // on; a change of value re-applies the theme.
    bool iUsesSystemColors() const { return mUsesSystemColors; }
    void setiUsesSystemColors(bool on);
    // Sort indicators drawn the system's way; setting redraws everything.
    bool iUsesSystemSortIndicators() const { return mUsesSystemSortIndicators; }
    void setiUsesSystemSortIndicators(bool on);
    // The view's system font name; empty means the system font.
    const std::string& SystemFont() const { return mSystemFont; }
    // The system font size in whole points; it cannot be set.
    static std::int64_t SystemFontSize();

    // ---- fields of text, colours and lines ----
    std::string mSystemFont;
    // The system's alternating row colours at the last refresh, in order.
    std::vector<fw::Color> SystemAlternatingRowsColors;
    // The system's emphasized and unemphasized selection fills and the
    // plain control background at the last refresh.
    fw::Color MojaveSelectedRowColor = fw::Color::NoColor();
    fw::Color MojaveSelectedRowColorDisabled = fw::Color::NoColor();
    fw::Color mojaveControlBackgroundColor = fw::Color::NoColor();
    // Edges drawn by the last grid-line pass, held by the renderer.
    std::set<std::int64_t>& DrawnGridLinesT;
    std::set<std::int64_t>& DrawnGridLinesL;
    std::set<std::int64_t>& DrawnGridLinesB;
    std::set<std::int64_t>& DrawnGridLinesR;

    // =====================================================================
    // Input: gesture state, hit testing, navigation, hover and wheel
    // (ViewHitTest.cpp, ViewNavigation.cpp, ViewPointer.cpp)
    // =====================================================================

    // ---- hit testing (ViewHitTest.cpp) ----
    // The cell (row, display column) under a content point (unzoomed, the
    // heading strip included at the top). Nothing without columns or for a
    // point left of the content or beyond its right edge. A point above the
    // first row gives a negative row; one below the last row gives row -1,
    // or -2 with `belowLastMarked`, or the last row with both flags; one
    // right of the last column gives the column count; a group row gives
    // column 0; taller cells from rows above and column spans give the cell
    // that covers the point. A pending row layout is run first.
    OptionalCell Find_CellFromXY(std::int64_t x, std::int64_t y, bool belowLastMarked, bool belowLastIsLastRow);
    // The column under a point as the owner numbers it (view points with
    // `inView`, else content points); -1 left of the content, the column
    // count right of the last column.
    virtual std::int64_t iColumnFromXY(std::int64_t x, std::int64_t y, bool inView);
    // Whether a cell-relative point (unzoomed) lies on the cell's drawn check
    // box; a hit records the cell in LastClickedCheckbox, a miss against a
    // recorded box clears it, a cell without a recorded box answers false
    // and leaves it alone.
    bool hitTest_Checkbox(const GridCell& cell, std::int64_t x, std::int64_t y);
    // The same for the disclosure triangle of a folder row (column 0, or 1
    // when column 0 is a row-number column), into LastClickedDisclosure; a
    // row whose triangle was not recorded uses the band 15 x depth + padding,
    // 12 wide, over the row's height.
    bool hitTest_Disclosure(const GridCell& cell, std::int64_t x, std::int64_t y);
    // The same for a group row's show/hide link, tested at a content point.
    bool hitTest_Group(const GridCell& cell, std::int64_t x, std::int64_t y);
    // Keys of the recorded hit rectangles: a check box by (row, display
    // column), a disclosure triangle by its row (column 0).
    static ViewCellKey CheckBoxHitKey(std::int64_t row, DisplayColumn column) {
        return ViewCellKey::Make(row, column.value);
    }
    static ViewCellKey DisclosureHitKey(std::int64_t row) { return ViewCellKey::Make(row, 0); }
    // Strict containment: left < x < right and top < y < bottom.
    static bool RectHoldsPoint(const fw::Rect& r, std::int64_t x, std::int64_t y) {
        return r.Left < x && x < r.Right() && r.Top < y && y < r.Bottom();
    }

    // ---- navigation (ViewNavigation.cpp) ----
    // The cell a keyboard move from `start` lands on (display columns): only
    // the sign of each step counts, the column move first. Hidden columns,
    // covered cells and (with iTabToEditableCellsOnly) cells that cannot
    // take the focus are passed over by a column move; hidden rows, group
    // rows, covered and unfocusable cells by a row move. `wrap` carries a
    // column move past either end of a row on to the previous or next row.
    // The owner may redirect the result through WillNavigateToCell.
    GridCell find_nextValidCell(const GridCell& start, std::int64_t columnStep, std::int64_t rowStep, bool wrap);
    // True for every cell unless iTabToEditableCellsOnly is set; then only
    // for check-box, text, pop-up, date and password cells.
    bool Find_CellCanAcceptTabFocus(std::int64_t row, DisplayColumn column) const;
    // Whether the column lies at least partly in the visible part of the
    // content (horizontally).
    bool Find_ColumnIsVisible(DisplayColumn column) const;

    // ---- hover and wheel (ViewPointer.cpp) ----
    // Fills the canvas's move, exit and wheel slots with the handlers below.
    void ConnectPointerEvents();
    // A pointer move with no button down (content points): follows the cell
    // under the pointer (CellMouseEnter, CellMouseExit, CellMouseMove, the
    // help tag), the heading column and the resize cursor on the heading.
    // True only on an inner column edge of the heading.
    bool ViewMouseMoveScrollingLayer(double x, double y);
    void ViewMouseExit();
    // Moves the embedded containers with the first wheel event of a gesture
    // and out of view with the second; always false.
    bool ViewMouseWheelOverlayLayer(std::int64_t x, std::int64_t y, std::int64_t deltaX, std::int64_t deltaY);
    // The owner's MouseWheel first; with iSnapToRowTops a mostly vertical
    // scroll jumps to a row top, a mostly horizontal one loses its vertical
    // part.
    bool ViewMouseWheelScrollingLayer(double x, double y, double& deltaX, double& deltaY);
    std::int64_t HeaderHoverColumn() const { return mHeaderHoverColumn; }
    void setHeaderHoverColumn(std::int64_t column) { mHeaderHoverColumn = column; }

    // ---- input: the state a pointer gesture passes between handlers ----
    // PointerGesture.h holds it; its fields go by their names here.
    PointerGesture gesture_;
    std::int64_t& downy = gesture_.downy;
    std::int64_t& DragY = gesture_.DragY;
    std::optional<fw::Rect>& ClickAndHoldRect = gesture_.ClickAndHoldRect;
    OptionalCell& DragCell = gesture_.DragCell;
    bool& inDoubleClick = gesture_.inDoubleClick;
    bool& DragInLockedCol = gesture_.DragInLockedCol;
    bool& PreventDoubleClick = gesture_.PreventDoubleClick;
    bool& DidClickInSelection = gesture_.DidClickInSelection;
    OptionalCell& LastClickedCell = gesture_.LastClickedCell;
    std::int64_t& LastHeadingColumnMouseDown = gesture_.LastHeadingColumnMouseDown;
    OptionalCell& LastClickedCheckbox = gesture_.LastClickedCheckbox;
    OptionalCell& LastClickedDisclosure = gesture_.LastClickedDisclosure;
    OptionalCell& LastClickedPopup = gesture_.LastClickedPopup;
    bool& DragIsOut = gesture_.DragIsOut;
    bool& ExpandGroupOnDrop = gesture_.ExpandGroupOnDrop;
    std::int64_t& lasttopofdrag = gesture_.lasttopofdrag;
    std::int64_t& lastheightofdrag = gesture_.lastheightofdrag;
    double& DragRowAnimationStartTime = gesture_.DragRowAnimationStartTime;
    bool& ShouldAutoscroll = gesture_.ShouldAutoscroll;
    std::shared_ptr<fw::DragItem>& CurrentDragItem = gesture_.CurrentDragItem;
    OptionalCell& LastDragCell = gesture_.LastDragCell;
    OptionalCell& LastDragOverCell = gesture_.LastDragOverCell;
    OptionalCell& MousingCell = gesture_.MousingCell;
    OptionalCell& LastMousingCell = gesture_.LastMousingCell;
    std::int64_t& mHeaderHoverColumn = gesture_.mHeaderHoverColumn;
    OptionalCell& ShiftKeyDownCell = gesture_.ShiftKeyDownCell;
    OptionalCell& CMCell = gesture_.CMCell;
    bool& ContextualMenuInHeader = gesture_.ContextualMenuInHeader;
    static std::weak_ptr<DataViewInternals> inProgressDragSource;
    static std::weak_ptr<fw::DragItem> inProgressDragItem;

    // =====================================================================
    // Clipboard: selection as text, copy, cut and paste (ViewClipboard.cpp)
    // =====================================================================

    // The clipboard text: one line per row, lines joined by CR LF with no
    // line end after the last, fields joined by tabs, no heading, no quoting.
    // Columns are display positions, left to right. Row selection: every
    // selected row (not its unselected children), each column's field. Cell
    // selection: the box around the selected cells, an empty field for a
    // cell of the box that is not selected. Fields: a date as YYYY-MM-DD, a
    // check box as its text, ":" and its state, a pop-up as the chosen
    // option's text (cell selection: the shown text), another cell as its
    // shown text (row selection: its stored value when it has one). A
    // password cell always gives an empty field. Changes nothing.
    std::string SelectionAsText();
    // Puts SelectionAsText on the clipboard, also when it is empty.
    void iCopy();
    // Puts SelectionAsText on the clipboard and takes away what it put there:
    // in cell selection the selected cells are emptied (password cells, which
    // are not copied, keep their value) and rows of which every cell is
    // selected are removed; in row selection the selected rows are removed.
    // A folder is removed only when all its descendants went to the
    // clipboard with it. Rows go through iRemoveRow, the focused, edited and
    // last clicked cells follow their rows, and Change is raised once when
    // rows went. An empty text changes nothing, the clipboard included.
    void iCut();
    // Writes the clipboard text into the grid: line i to row start + i,
    // value j of a line to display column start + j. One selected cell, one
    // selected row or none (rows: after the last) starts a growing paste,
    // which writes every target and adds rows as needed; several selected
    // cells or rows start a clipped paste, which writes only selected targets
    // and adds none. Each value is converted for its cell (PasteValue);
    // CellTextChange follows every written cell; the written cells (rows)
    // are the selection afterwards. Line ends CR CR, CR LF, CR and LF all end
    // a line. Text of more than kPasteMaxLines lines, or with a line of more
    // than kPasteMaxValues values, is refused whole with a notice.
    void iPaste();
    static constexpr std::size_t kPasteMaxLines = 100000;
    static constexpr std::size_t kPasteMaxValues = 1000;

    // The field one cell gives (display column).
    std::string ClipboardField(std::int64_t row, DisplayColumn column, bool cellMode);
    // Converts one pasted value for the cell and stores it, first offering
    // it to the owner's CellDidEdit (reason 0) as a typed value would be: an
    // answer of true keeps the cell as it was. A date cell takes only
    // YYYY-MM-DD text; a check box "text:state" (a state other than 0, 1 or 2
    // leaves the state); a pop-up the option's text; other cells follow the
    // column's value type (numbers without "$" and "%" in the user's locale,
    // Booleans from "true", "yes" and "1"). True when the cell was written.
    bool PasteValue(std::int64_t row, DisplayColumn column, const std::string& value);
    // CR CR, then CR LF, then CR turned into LF.
    static std::string NormalizePastedLineEnds(std::string_view text);
    // The pieces between separators; an empty text gives none.
    static std::vector<std::string_view> CutAt(std::string_view text, char separator);

    // =====================================================================
    // Mouse: routing of the press, drag and release levels, the press and the
    // release on the content (ViewMouse.cpp)
    // =====================================================================

    // Fills the canvas's press, drag, release, move, enter and contextual
    // menu slots of the control and overlay levels, and the press and
    // release of the content level. The control level re-raises each event
    // to the owner (an owner answering true to MouseDown takes the whole
    // gesture); the overlay level takes nothing.
    void ConnectMouseEvents();
    // A press on the content (content points, unzoomed). Closes a pending
    // pop-up or date choice, records the gesture (see the gesture state
    // below), raises CellClick, marks check boxes, disclosure triangles,
    // group links, pop-up and date cells for the release, changes the
    // selection (Command toggles, Shift extends from LastClickedCell) and
    // arms the hold timer. True when the grid takes the gesture: only then
    // do its drags and release come here.
    bool ViewMouseDownScrollingLayer(double x, double y);
    // The release of a press the content took (content points): the
    // selection the press left undecided, the double click, the check box,
    // disclosure, pop-up and date releases and the plain click.
    void ViewMouseUpScrollingLayer(double x, double y);
    // mouse: rows may be picked up and dragged within the grid.
    bool mEnableDragReorder = false;

protected:
    // mouse: the framework's double-click notification (between the second
    // press of a pair and its release) and key releases, passed through.
    void Event_DoubleClick(std::int64_t x, std::int64_t y) override;
    void Event_KeyUp(const std::string& key) override;

public:
    // =====================================================================
    // =====================================================================
    // Cell containers: placement over cells and the hit-test hook
    // (ViewContainers.cpp, ViewHitHook.cpp)
    // =====================================================================

    // ---- placement (ViewContainers.cpp) ----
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
    void AdjustContainer(std::int64_t row, DisplayColumn column, const ContainerRef& container, bool activate,
                         bool force);
    // The live container standing for the container the store gives a cell
    // (the same one, or the one of its kind the grid took into use); nothing
    // for a kind the grid has not drawn yet.
    ContainerRef LiveContainer(const ContainerRef& assigned) const;
    // What a live container asks of its grid when the keyboard focus leaves
    // it: move the focused cell by a column step to the next cell that
    // qualifies (wrapping to the previous or next row) and scroll it into
    // view; activate a cell: park every live container, then lay the cell's
    // own over it and hand it the focus (kept while it takes it), or give
    // the grid the focus when the cell has no container that wants events.
    // Both are also used by the activation of cells from the keyboard.
    void ContainerNavigate(std::int64_t columnStep);
    ContainerRef ContainerActivateCell(std::int64_t row, DisplayColumn column, bool keepFocus);

    // ---- the hit-test hook (ViewHitHook.cpp) ----
    // Installs the hook on the view's widget (from the constructor; it runs
    // before the canvas's own handling of the widget's events) and on the
    // widgets of each live container as it is laid over a cell.
    void InstallHitHook();
    void HookContainerWidgets(ZarvoDataView::CellContainer& container);
    // Routes a pointer event: wheel and gesture events over a container go
    // to the view; a press over a placed container goes to the control of
    // the container under the point (a left press gives it the focus); the
    // drags and the release of a press follow it there; everything else
    // goes to the view. True when the event was handed elsewhere.
    bool HitHookFilter(QObject* watched, QEvent* event);
    // The widget a press at a view point belongs to: the view's own, or the
    // control of the live container placed over the cell there.
    QWidget* HitHookTarget(std::int64_t x, std::int64_t y, bool leftPress);
    std::unique_ptr<QObject> hitHook_;
    QPointer<QWidget> hitHookGrab_;
    bool hitHookForwarding_ = false;
    // =====================================================================
    // Editing: the in-place editor, cell focus, pop-up and date cells
    // (ViewEditing.cpp, ViewEditServices.cpp)
    // =====================================================================

    // ---- in-place editing (ViewEditing.cpp) ----
    // Ends any edit (its text stored unless the owner refuses, which keeps
    // it open and drops this request) and opens the editor on the cell (an
    // owner's column). A cell outside the grid opens nothing and leaves the
    // keyboard focus on the view.
    void iEditCell(std::int64_t row, OwnerColumn column);
    // The editor's current text control; null before the view has opened.
    std::shared_ptr<fw::TextEdit> iActiveCell();
    double iEditDelay() const { return mEditDelay; }
    // The one step that ends an edit (`column` the owner's): CellDidEdit,
    // then, unless the owner handled it or the edit was cancelled (reason 3),
    // the value stored and CellTextChange, CellAction. Answers whether the
    // edit may close. Reasons: 0 Return or Enter, 1 Tab, 2 focus lost or
    // another cell edited, 3 Escape.
    bool HandleEditCell_EndEditing(std::int64_t row, std::int64_t column, const std::string& text,
                                   fw::Variant& value, std::int64_t reason);

    // ---- cell focus and navigation (ViewEditing.cpp) ----
    // Moves the focused cell one step to the next cell keyboard navigation
    // may land on and scrolls it into view (`duration` seconds, -1 the
    // canvas's default). Without a focused cell nothing happens.
    void iNavigateToNextCell(std::int64_t columnStep, std::int64_t rowStep, bool wrap, double duration);
    // True when the view is an ancestor of the control (not the control
    // itself).
    bool isChild(const std::shared_ptr<fw::Control>& control) const;
    // Hands the keyboard to the cell's container (an owner's column; the
    // other containers leave the view), or to the view when the cell has no
    // container that wants events; answers the cell's container, if any.
    ContainerRef iActivateCell(std::int64_t row, OwnerColumn column, bool keepFocus);

    // ---- pop-up and date cells (ViewEditing.cpp) ----
    // Shows the option menu of a pop-up cell (an owner's column) and applies
    // the choice; returns once the menu has closed.
    void iShowPopupMenu(std::int64_t row, OwnerColumn column);
    // Opens the date picker under the cell (an owner's column) and returns;
    // the answer arrives through Handle_DateSelection.
    void iShowDatePicker(std::int64_t row, OwnerColumn column);
    // The date picker's answer: a date stores it in the picker's cell, none
    // only closes.
    void Handle_DateSelection(const std::shared_ptr<fw::Control>& parent, const std::shared_ptr<fw::Date>& date);

    // How the choices are put in front of the user; tests replace them.
    // A pop-up menu of plain-text titles with one item checked (-1 none),
    // its top-left at a view point and at least `minWidth` wide; answers the
    // chosen index, or -1 when dismissed. Runs modally.
    using PopupMenuPresenter = std::function<std::int64_t(DataViewInternals& view, const std::vector<std::string>& titles,
                                                          std::int64_t checked, fw::Point at, std::int64_t minWidth)>;
    // Opens the date picker (the arguments of ZarvoDatePicker::SelectDate).
    using DatePickerPresenter = std::function<void(
        const std::shared_ptr<fw::Date>& date,
        std::function<void(const std::shared_ptr<fw::Control>&, const std::shared_ptr<fw::Date>&)> callback,
        const std::shared_ptr<fw::Control>& parent, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
        const std::shared_ptr<fw::Date>& earliest, const std::shared_ptr<fw::Date>& latest, bool flag)>;
    static PopupMenuPresenter& PopupMenuShower();
    static DatePickerPresenter& DatePickerShower();

    // editing: the multi-line editor grows to its text (the public control's
    // AutoExpandCellEditor sets it).
    bool mAutoExpandCellEditor = false;
    // Repaints the editor now.
    void RefreshEditor();
    bool AutoExpandCellEditor() const { return mAutoExpandCellEditor; }
    void setAutoExpandCellEditor(bool on) { mAutoExpandCellEditor = on; }
    // =====================================================================
    // Keys and menus: the keyboard, the Edit menu's commands and contextual
    // menus (ViewKeys.cpp, ViewMenus.cpp)
    // =====================================================================

    // ---- keys (ViewKeys.cpp) ----
    // Fills the canvas's key slot and the contextual-menu slots of the
    // scrolling level, and binds the Edit menu's commands.
    void ConnectKeyAndMenuEvents();
    // Forwarders to the input controller (InputController.h describes each
    // rule).
    bool ViewKeyDown(const std::string& key);
    bool KeyAction();
    bool KeyTab(bool backwards);
    bool KeyNavigate(char code, bool command, bool shift);
    void ToggleCheckFromKey(std::int64_t row, DisplayColumn column);
    // Clear_CachedRow for every row from `top` to `bottom` that has a cached
    // picture: the cost follows the caches (the visible rows), not the range.
    void Clear_CachedRowsBetween(std::int64_t top, std::int64_t bottom);

    // ---- the Edit menu and contextual menus (ViewMenus.cpp) ----
    // The handlers of EditCopy, EditCut, EditPaste and EditSelectAll; true
    // when the command was handled (Paste: only when the text went into the
    // cell editor).
    bool EditCopy_Action();
    bool EditCut_Action();
    bool EditPaste_Action();
    bool EditSelectAll_Action();
    // The scrolling level's contextual menu (content points): records the
    // cell under the point in CMCell and whether it is on the heading, and
    // lets the owner fill the menu for that heading or cell.
    bool ViewConstructContextualMenuScrollingLayer(const std::shared_ptr<fw::MenuItem>& base, double x, double y);
    // The choice from that menu, reported for the recorded heading or cell.
    bool ViewContextualMenuActionScrollingLayer(const std::shared_ptr<fw::MenuItem>& item);

    // =====================================================================
    // Drags, headings: the heading press, column reordering and resizing by
    // the pointer and their releases (ViewColumnDrag.cpp)
    // =====================================================================

    // Forwarders to the heading press (HeadingPress.h describes each rule).
    bool ViewMouseDownHeading(double x, double y);
    bool DragColumnStep(double x, double y);
    bool DragResizeStep(double x, double y);
    void ReleaseColumnReorder();
    void ReleaseColumnResize();
    void ReleaseOnHeading(double x, double y);
    bool iAllowColumnReorder = false;

    // =====================================================================
    // Drags, rows: the drag gesture on the content, drag selection, the
    // press-and-hold pick-up and row reordering inside the grid
    // (ViewMouseDrag.cpp, ViewRowDrag.cpp)
    // =====================================================================

    // A pointer movement of a press the content took (content points).
    void ViewMouseDragScrollingLayer(double x, double y);
    // One step of rows being dragged inside the grid: the insertion line,
    // the drop parent, leaving the content.
    void DragRowsStep(double x, double y);
    // The end of a row reorder at the release (content points).
    void ReleaseRowReorder(double x, double y);
    // The press-and-hold pick-up (the hold timer's action with `byTimer`;
    // the drag gesture calls it at once): gathers the rows to drag, then
    // starts a system drag (after the hold time, or with reordering off) or
    // a reorder inside the grid (the rows picked up in the store).
    void HoldingMouse(bool byTimer);
    // The cell under a content point for drag selection, kept inside the
    // rows and columns; nothing without rows, columns or a cell there.
    OptionalCell DragSelectionCell(double x, double y);
    // One step of drag selection of cells (the rectangle from the anchor
    // selected anew) and of rows (only the rows that change are touched).
    void DragSelectCells(double x, double y);
    void DragSelectRows(double x, double y);
    // The insertion line moved down past rows that belong to a folder, to
    // the next place at the top level.
    std::int64_t LineAtTopLevel(std::int64_t line);
    // Drags, rows: the store's selection count the last row drag-selection
    // step left (a different count makes the next step look at every
    // selected row).
    std::int64_t DragSelectionCount = -1;

    // =====================================================================
    // Drags, out and in: the system drag of rows and cells, drag over, drop,
    // edge scrolling and the gap animation (ViewDragDrop.cpp)
    // =====================================================================

    // Fills the canvas's drag-over, drop and edge-scroll slots.
    void ConnectDragEvents();
    // Starts the system drag of DraggingRows (the selection); `leaving`
    // when rows being reordered leave the grid. True when it started.
    bool doBeginDragItem(bool leaving);
    // Called on the grid a drag started from by the grid it was dropped on;
    // the answer of DragAccepted.
    virtual bool doRaiseDragAccepted(const std::shared_ptr<fw::DragItem>& item, DataViewInternals* target,
                                     std::int64_t action);

    // The canvas's drag slots at its three levels. A drag-over answers true
    // to decline the drag at that level; the edge-scroll answer true keeps
    // the canvas from scrolling.
    bool ViewDragOver(std::int64_t x, std::int64_t y, const std::shared_ptr<fw::DragItem>& item,
                      std::int64_t action);
    bool ViewDragOverOverlayLayer(std::int64_t x, std::int64_t y, const std::shared_ptr<fw::DragItem>& item,
                                  std::int64_t action);
    bool ViewDragOverScrollingLayer(double x, double y, const std::shared_ptr<fw::DragItem>& item,
                                    std::int64_t action);
    void ViewDropObject(const std::shared_ptr<fw::DragItem>& item, std::int64_t action);
    void ViewDropObjectOverlayLayer(const std::shared_ptr<fw::DragItem>& item, std::int64_t action);
    void ViewDropObjectScrollingLayer(const std::shared_ptr<fw::DragItem>& item, std::int64_t action);
    bool ViewEdgeScroll(std::int64_t x, std::int64_t y);
    // A drag that leaves the grid without a drop takes its gap with it.
    void Event_DragExit(const std::shared_ptr<fw::DragItem>& item, std::int64_t action) override;

    // The "rows" and "cels" data of a drag: the drag data of the rows (with
    // every descendant of a group row among them) or of the selected cells,
    // a password cell's value left out. The rows written are put in `rows`.
    std::string DragRowsData(std::vector<std::int64_t>& rows);
    std::string DragCellsData();
    // Dropped "rows" and "cels" data larger than this are refused.
    static constexpr std::size_t kMaxDropDataBytes = std::size_t{64} << 20;

    // Drags, out and in (ViewDragDrop.cpp):
    // The animation length factor (0: the gap opens at once).
    double manimationDuration = 0;
    // The system drag this view started last, the IDs of the rows it carries
    // and whether a grid of this process answered for it or its rows left.
    std::weak_ptr<fw::DragItem> DragOutItem;
    std::vector<std::uint32_t> DragOutRowIDs;
    bool DragOutAnswered = false;
    bool DragOutRowsRemoved = false;
    // The gap of a "rows" drag that did not start here is shown.
    bool DropPlaceholderShown = false;

private:
    // Removes the rows of the drag out (once) through the view's row removal.
    void RemoveDragOutRows();
    // Ends what the drag out left: rows still picked up are shown again.
    void FinishDragOut(std::int64_t action, bool move);
    // Takes away the gap of a "rows" drag that did not start here.
    void ClearDropPlaceholder();
    void DropRowsData(const std::shared_ptr<fw::DragItem>& item);
    void DropCellsData(const std::shared_ptr<fw::DragItem>& item, bool fromThisGrid);

public:

    // =====================================================================
    // Drags, pictures: the image of dragged rows and cells (ViewDragImage.cpp)
    // =====================================================================

    // Forwarders to the renderer (GridRenderer.h describes each rule).
    virtual void Render_DraggingRows(bool forDragItem);
    static const std::array<std::uint8_t, 256>& DraggedRowsMaskArray();
    void Render_DraggedCellsImage();
    void Render_DraggedRowsImage();

    // =====================================================================
    // Printing and PDF export (ViewPrint.cpp, ViewPdf.cpp)
    // =====================================================================

    // Forwarders to the renderer (GridRenderer.h describes each rule).
    double iPrintPage(fw::Graphics& g, double startRow, const std::vector<std::int64_t>& columns,
                      const std::vector<std::int64_t>& widths, bool drawHeader, bool drawBackground,
                      bool exposeAllText, std::int64_t containerOffsetX, std::int64_t containerOffsetY,
                      std::int64_t pageWidth, std::int64_t pageHeight, double scale, std::int64_t left,
                      std::int64_t top);
    std::int64_t iPrintHeight(bool exposeAllText, const std::vector<std::int64_t>& columns, std::int64_t width);
    // Writes the rows to a PDF file at `path` as `info` says (and fills in
    // what it settled there): the file is replaced only once the whole
    // document is written. True when written; a file that cannot be written
    // or a page too small for a row raises fw::IOException or
    // fw::InvalidArgumentException and leaves an existing file as it was.
    bool iSaveAsPDF(const std::string& path, const PDF_Info_KRMRef& info);
    // The last export's settings (a new default record when there are none).
    PDF_Info_KRMRef PDF_Info();
    void setPDF_Info(const PDF_Info_KRMRef& info) { mPDF_Info = info; }
    // Paints the next page of an export into `g` and moves mpdf_nextRow on.
    void handle_pdfPrinterPaint(fw::Graphics& g);
    // printing and PDF export: the export's settings and its next start row.
    PDF_Info_KRMRef mPDF_Info;
    double mpdf_nextRow = 0;

    // =====================================================================
    // Fields
    // =====================================================================

    // ---- the store and the collaborators ----
    DataSourceRef iDataSource;
    ColumnLayout columnLayout_;
    RowLayout rowLayout_;
    CellCoverage coverage_;

    // ---- timers (owned by the view; none runs after construction) ----
    std::shared_ptr<TimerKRM> AddRowCompleteTimer, AddColumnCompleteTimer, ChangeTimer, HoldingTimer,
        HoveringTimer, RowInvalidateTimer, zoomRerenderTimer;

    // ---- caches of the painting ----

    // ---- layout, as the collaborators hold it ----
    std::vector<std::int64_t>& RowTops = rowLayout_.RowTops;
    std::vector<bool>& RowBGSequence = rowLayout_.RowBGSequence;
    std::vector<std::int64_t>& CachedColumnWidths = columnLayout_.CachedColumnWidths;
    std::vector<double>& ScaledColumnWidths = columnLayout_.ScaledColumnWidths;
    std::vector<double>& colx = columnLayout_.colx;
    std::string& inspectorColumnWidths = columnLayout_.inspectorColumnWidths;
    CellCoverage::CellMap& SpannedCells = coverage_.SpannedCells;
    CellCoverage::CellMap& OverlappedCells = coverage_.OverlappedCells;
    std::unordered_map<std::int64_t, std::int64_t>& OverlappedRows = coverage_.OverlappedRows;
    std::unordered_map<ViewCellKey, fw::Rect, ViewCellKeyHash>& gridLineRects = coverage_.gridLineRects;
    fw::Rect ScrollerBounds{0, 0, 100, 100};
    std::int64_t mLockedRowCount = 0;
    std::int64_t mLockedColumnCount = 0;
    std::int64_t FloatingGroupHeading = -1;
    std::int64_t FloatingGroupBottom = 0;

    // ---- column fitting, resizing and dragging ----
    std::int64_t mColumnResizingMode = 0;
    std::int64_t mColumnUserResizingMode = 0;
    bool mAllowsOverflow = false;
    bool mAllowsUnderflow = false;
    bool mUseTempDataSourceForColumnResize = false;
    DataSourceRef DataSourceTempStorageForResizing;
    std::int64_t mColumnResizingIndex = -1;
    // The heading press and its column drags, after the strip and the
    // gesture it shares; its state goes by its names here.
    std::unique_ptr<HeadingPress> headingPress_;
    std::int64_t& ColumnResizeLastAcceptedX;
    std::int64_t& ColumnDragNewIndex;
    std::vector<std::string>& DragResizeColumnOrigins;
    // The input controller (after the gesture state it shares).
    std::unique_ptr<InputController> input_;
    bool mZoomScalesColumnWidths = false;
    ListColumnRef miColumnDefaults;

    // ---- per-cell records ----
    // Running cell-height animations in the order they started (a restarted
    // cell keeps its place); see HandleTimer_CellHeightAnimation.
    struct CellHeightAnimation {
        double StartTime = 0;  // fw::Microseconds() when it began
        std::int64_t StartHeight = 0;
        std::int64_t DestinationHeight = 0;
    };
    std::vector<std::pair<ViewCellKey, CellHeightAnimation>> CellHeightAnimatingDict;
    std::set<std::int64_t> InvalidRows;
    RectCache CheckBoxHitRects, DisclosureHitRects;
    std::unordered_map<std::string, fw::Color> SystemColorsDict;
    std::map<ContainerRef, ContainerRef> CellContainerClones;

    // ---- folders and cell-height animations ----
    bool FolderAnimationTimer = false;
    double FolderAnimationStartTime = -1;
    std::int64_t FolderAnimationStartRow = -1;
    std::int64_t FolderAnimationEndRow = -1;
    std::int64_t FolderAnimationMax = 0;
    bool FolderAnimationExpanding = false;
    double FolderAnimationpercent = 1.0;
    fw::PictureRef ChildRowsImage;
    double mFolderAnimationDuration = 0;
    // Row ID of the row whose cell is edited; -1 when no edit is open.
    std::int64_t LastEditingRow = -1;
    bool CellHeightAnimationTimer = false;
    // Check states: rows whose children are being set (row IDs, outermost
    // first), the nesting of state changes and the check-all boxes to
    // recompute when the outermost change ends.
    std::vector<std::uint32_t> checkCascadeRows_;
    int checkChangeDepth_ = 0;
    std::set<std::int64_t> pendingCheckAllColumns_;

    // ---- gesture, editing and drag state (painting and input code) ----
    std::int64_t mParentForDrag = -1;
    std::int64_t DropInsertionAfterRow = -2;
    OptionalCell meditingCell;
    OptionalCell dateChooserCell;
    bool DragRowAnimationTimer = false;
    bool DragrowAnimationRendered = true;
    bool PopulatingContainer = false;
    bool inDepopulate = false;
    bool inThemeChanged = false;
    fw::PictureRef DraggingRowsImage;
    fw::PictureRef CheckboxCheckedPic, CheckboxInactiveCheckedPic, CheckboxUncheckedPic, CheckboxMixedPic,
        CheckboxInactiveMixedPic, PopupArrowsImage, PopupCalImage;
    bool CHeckBoxImageValid = false;

    // ---- the cell editor and the native side ----
    std::shared_ptr<CellEdit> Edit;
    bool mIsLiveResizing = false;

protected:
    // ---- the canvas's framework events the view handles ----
    void Event_Deactivate() override;
    void Event_GotFocus() override;
    void Event_LostFocus() override;
    void Event_EnableMenuItems() override;

    // ---- the widget's resizes and button releases (live resizing) ----
    bool FilterEvent(QObject* watched, QEvent* event) override;

    // The column layout's fitting settings, as the view holds them.
    ColumnFitSettings FitSettings() const;

    // The store shown, read only, and the same store for the code that
    // changes it; fw::NilObjectException when there is none.
    const DataSource& Store() const;
    DataSource& MutableStore() const;

private:
    // Keeps the store's weak reference to this view alive exactly as long
    // as the view (the store's host list holds an alias of it).
    std::shared_ptr<int> hostAnchor_ = std::make_shared<int>(0);

protected:
    std::shared_ptr<DataSourceHost> HostReference() {
        return std::shared_ptr<DataSourceHost>(hostAnchor_, static_cast<DataSourceHost*>(this));
    }
    void ReleaseHostReference() { hostAnchor_.reset(); }
};

}  // namespace ZarvoDataView::Internal
