#pragma once
// The grid's internal view: a scrolling canvas that shows one data store.
//
// DataViewInternals turns the store's rows and columns into positions on
// screen, answers the cell, column, row and selection operations that the
// public control (ZarvoDataView::DataView, its subclass) forwards to it, and
// raises the events that reach the control's owner. It and its private
// class hand work to collaborators (docs/architecture.md, "The grid
// stack"):
//
//   ColumnLayout     column widths, edges, fitting, the widths text
//   RowLayout        row tops and the row at a height
//   CellCoverage     spans and cells covered by taller cells
//   HeadingStrip     the heading strip, its cache, the sort indicator, the
//                    press on it, column reordering and resizing
//   InputController  the keyboard and its Shift anchor
//   GridRenderer     row pictures, cells, text, lines, control images,
//                    drag pictures, printing and PDF
//
// They read and change the view through one adapter of their host
// interfaces (ViewHosts.h); the view's files that call a collaborator
// include its header and call it. The view's state is behind one protected
// pointer, d_: its fields, the plain-data records that group them, the
// collaborators and the operations that only the view's own files, the
// public control and the tests call are declared in
// DataViewInternalsPrivate.h, which only the view's own files,
// its collaborators, the public control and the code that looks at the
// state include. Outside the class (and the public control, its subclass)
// only the tests' probe (ViewProbe) reaches it; the accessible face asks the
// view's operations.
//
// This header is the view's face: the operations the public control, the
// application, the accessible face and the cell containers call, grouped by
// what they are for, public; the steps a subclass may replace and the
// view's answers to its store and canvas, protected. Everything else the
// view does is an operation of its private class.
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
// Events: DataViewEvents.h. The view handles the canvas's own events through
// ZarvoScrollingCanvas::Name, which its constructor fills.
//
// Failures: the view catches nothing. A nil argument or a missing store
// raises fw::NilObjectException, a row or column outside the grid
// fw::OutOfBoundsException where the operation says so, a value of the wrong
// kind fw::TypeMismatchException.
//
// The class is one unit spread over files by concern: DataViewInternals.cpp
// and the View*.cpp files, each opening with what it holds
// (docs/architecture.md's code map lists them).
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

#include "canvas/ZarvoScrollingCanvas.h"
#include "grid/store/DataSourceFwd.h"
#include "grid/store/DataSourceHost.h"
#include "grid/view/ColumnNumbers.h"
#include "grid/view/DataViewEvents.h"
#include "grid/view/GridPaintTypes.h"
#include "grid/view/PdfInfo.h"
#include "platform/core/Color.h"
#include "platform/core/Geometry.h"
#include "platform/core/VariantFwd.h"
#include "platform/core/ZarvoEvent.h"
#include "platform/draw/PictureFwd.h"
#include "support/ZarvoGeometryFwd.h"

class CellEdit;
class QEvent;
class QObject;
class QPalette;
class QString;
class QWidget;
class TimerKRM;

namespace fw {
class Control;
class DragItem;
class Graphics;
class MenuItem;
class TextEdit;
}  // namespace fw

namespace pugi {
class xml_document;
}

namespace ZarvoDataView {
class CellContainer;
}

namespace ZarvoDataView::Internal {

struct ViewCellKey;
struct ViewCellKeyHash;

struct DataViewInternalsPrivate;

class DataViewInternals : public DataViewEvents, public DataSourceHost {
public:
    using ContainerRef = std::shared_ptr<ZarvoDataView::CellContainer>;

private:
    // What the collaborators read and change of the view: the adapter of
    // their host interfaces (ViewHosts.h), made first and dropped last.
    struct Hosts;
    friend struct DataViewInternalsPrivate;

public:
    DataViewInternals();
    ~DataViewInternals() override;
    std::string ClassName() const override { return "DataViewInternals"; }

    // =====================================================================
    // The store shown and its XML form
    // =====================================================================

    virtual void iSetDataSource(const DataSourceRef& store);
    // The store shown, or null while there is none.
    const DataSource* HostedDataSource() const override;
    virtual std::unique_ptr<pugi::xml_document> toXML(const std::vector<std::int64_t>& rows, bool withColumns,
                                                      bool withParents, bool withPictures) const;
    void fromXML(const pugi::xml_document& document, std::int64_t insertAt);

    // =====================================================================
    // Rows: adding, removing, folders, row attributes and heights
    // =====================================================================

    // Added rows are laid out once per burst (the rows' layout pass, GridRows.h).
    virtual void iAddRow();
    virtual void iAddRow(const std::vector<std::string>& texts);
    virtual void iAddRow(const std::string& text);
    virtual void iAddRow(const std::vector<fw::Variant>& values);
    void iAddChildRow(std::int64_t parent, const std::vector<std::string>& texts);
    void iAddChildRow(std::int64_t parent, const std::string& text);
    void iAddChildRow(std::int64_t parent, const std::vector<fw::Variant>& values);
    void iAddFolder(const std::vector<std::string>& texts);
    virtual void iRemoveRow(std::int64_t row);
    virtual void iCollapseRow(std::int64_t row);
    // Row attributes (display indices); writes queue the row or arm the layout timer as each needs.
    std::int64_t iListCount() const;
    std::int64_t iRowDepth(std::int64_t row) const;
    bool iRowExpanded(std::int64_t row) const;
    void setiRowExpanded(std::int64_t row, bool expanded);
    bool iRowHidden(std::int64_t row) const;
    void setiRowHidden(std::int64_t row, bool hidden);
    bool iRowIsFolder(std::int64_t row) const;
    bool iRowIsGroup(std::int64_t row) const;
    void setiRowIsGroup(std::int64_t row, bool group);
    void setiRowIsFolder(std::int64_t row, bool folder);
    std::int64_t iRowSpan(std::int64_t row, OwnerColumn column) const;
    void setiRowSpan(std::int64_t row, OwnerColumn column, std::int64_t span);
    fw::Variant iRowTag(std::int64_t row) const;
    bool iGroupSuppressShowHideText(std::int64_t row) const;
    bool iHierarchical() const;
    void iHierarchical(bool on);
    std::int64_t iRowHeight(std::int64_t row) const;
    void setiDefaultRowHeight(double height);
    std::int64_t iCellHeight(std::int64_t row, OwnerColumn column) const;

    // =====================================================================
    // Columns: the owner's numbering, records, widths and locked columns
    // =====================================================================

    OwnerColumn mapColumnGet(DisplayColumn column) const;
    std::int64_t iColumnCount() const;
    void iAddColumn(const ListColumnRef& record, std::int64_t position);
    void iAddColumn(const std::string& heading, const std::string& fieldName);
    void iAddColumn(const std::string& widthExpression, const std::string& heading, const std::string& fieldName);
    ListColumnRef iColumnDefaults();
    ListColumnRef iColumn(OwnerColumn column) const;
    void setiColumn(OwnerColumn column, const ListColumnRef& record);
    void setiColumnAlignment(OwnerColumn column, std::int64_t alignment);
    std::int64_t iColumnCheckAllState(OwnerColumn column) const;
    bool iColumnHidden(OwnerColumn column) const;
    void setiColumnHidden(OwnerColumn column, bool hidden);
    // -1 means every column.
    bool iColumnResizable(OwnerColumn column) const;
    void setiColumnResizable(OwnerColumn column, bool resizable);
    std::int64_t iColumnType(OwnerColumn column) const;
    void setiColumnType(OwnerColumn column, std::int64_t type);
    void setiColumnSpan(std::int64_t row, OwnerColumn column, std::int64_t span);
    // Columns as the layout sees them (display positions; ColumnLayout.h describes the rules).
    const std::vector<std::int64_t>& Calculate_ColumnWidths();
    virtual std::vector<std::int64_t> Calculate_ColumnWidths(const std::vector<std::int64_t>& columns,
                                                             std::int64_t width);
    const std::vector<std::int64_t>& ColumnWidths();
    void setiDefaultColumnWidth(const std::string& expression);
    void setiDefaultMinColumnWidth(const std::string& expression);
    void setiLockedColumnCount(std::int64_t count);
    void setiLockedRowCount(std::int64_t count);

    // =====================================================================
    // Cells: text, values and attributes
    // =====================================================================

    // Row -1 joins the column's texts (LF), column -1 the row's (tabs).
    std::string iCell(std::int64_t row, OwnerColumn column) const;
    void setiCell(std::int64_t row, OwnerColumn column, bool refresh, const fw::Variant& value);
    std::int64_t iCellTextSize(std::int64_t row, OwnerColumn column) const;
    std::int64_t iCellTextWrapMode(std::int64_t row, OwnerColumn column) const;
    std::int64_t iCellType(std::int64_t row, OwnerColumn column) const;
    void setiCellType(std::int64_t row, OwnerColumn column, std::int64_t type);
    std::int64_t iCellVerticalAlignment(std::int64_t row, OwnerColumn column) const;
    void setiCellVerticalAlignment(std::int64_t row, OwnerColumn column, std::int64_t alignment);
    std::int64_t iCellTextHeight(std::int64_t row, OwnerColumn column, std::int64_t width);
    bool iCellBold(std::int64_t row, OwnerColumn column) const;
    void setiCellBold(std::int64_t row, OwnerColumn column, bool bold);
    std::string iCellCueText(std::int64_t row, OwnerColumn column) const;
    std::string iCellFont(std::int64_t row, OwnerColumn column) const;
    std::string iCellHelpTag(std::int64_t row, OwnerColumn column) const;
    void setiCellHelpTag(std::int64_t row, OwnerColumn column, const std::string& text);
    OptionListRef iCellOptionList(std::int64_t row, OwnerColumn column);
    void setiCellOptionList(std::int64_t row, OwnerColumn column, const OptionListRef& list);
    fw::ObjectRef iCellPicture(std::int64_t row, OwnerColumn column) const;
    fw::Variant iCellTag(std::int64_t row, OwnerColumn column) const;
    fw::Color iCellTextColor(std::int64_t row, OwnerColumn column) const;

    // =====================================================================
    // Check boxes and check states
    // =====================================================================

    bool iCellCheckEnabled(std::int64_t row, OwnerColumn column) const;
    std::int64_t iCellState(std::int64_t row, OwnerColumn column) const;
    void setiCellState(std::int64_t row, OwnerColumn column, bool cascade, std::int64_t state);
    void SetCellStateAt(std::int64_t row, DisplayColumn column, bool cascade, std::int64_t state);

    // =====================================================================
    // Selection and the focused cell
    // =====================================================================

    // Owner's columns, but for isCellSelected, which takes a display column.
    bool iSelected(std::int64_t row) const;
    bool iSelected(std::int64_t row, OwnerColumn column) const;
    void setiSelected(std::int64_t row, bool selected);
    void setiSelected(std::int64_t row, OwnerColumn column, bool selected);
    bool iSelectable(std::int64_t row) const;
    bool iSelectable(std::int64_t row, OwnerColumn column) const;
    void setiSelectable(std::int64_t row, bool selectable);
    void setiSelectable(std::int64_t row, OwnerColumn column, bool selectable);
    void iSelectAll();
    void iClearSelections();
    std::int64_t iSelCount() const;
    std::vector<std::int64_t> iSelectedRows() const;
    std::vector<GridCell> iSelectedCells() const;
    // The lowest selected row, -1 for none.
    std::int64_t iListIndex() const;
    void setiListIndex(std::int64_t row);
    bool isCellSelected(std::int64_t row, DisplayColumn column) const;
    // Whether cells, not rows, are selected.
    bool iCellSelectionMode() const;

    // The focused cell as the store keeps it: (row, display column).
    OptionalCell FocusedCell() const;
    void setFocusedCell(OptionalCell cell);
    OptionalCell iFocusedCell() const;
    void setiFocusedCell(OptionalCell cell);
    // Focuses the cell (an owner's column; -1, -1 focuses none).
    void iFocusCell(std::int64_t row, OwnerColumn column);

    // =====================================================================
    // The heading and sorting
    // =====================================================================

    bool iHasHeading() const;
    void setiHasHeading(bool on);
    // 0 while the heading is hidden; -1 stored means the standard 20.
    std::int64_t iHeadingHeight() const;
    void setiHeadingHeight(std::int64_t height);
    std::int64_t iHeadingTextSize() const;
    void setiHeadingTextSize(std::int64_t size);
    void setiHeaderOffset(std::int64_t offset);
    // Column -1 addresses every column.
    void setiHeaderType(OwnerColumn column, std::int64_t type);
    std::string iHeading(OwnerColumn column) const;
    void setiHeading(OwnerColumn column, const std::string& text);
    void iEnableVibrantHeader();
    void setiUsesSystemHeaders(bool on);
    // Sort direction per column: 1 ascending, -1 descending, 0 not sortable; column -1 sets all.
    std::int64_t iColumnSortDirection(OwnerColumn column) const;
    void setiColumnSortDirection(OwnerColumn column, std::int64_t direction);
    // The sort column (owner's numbering); -1 none.
    std::int64_t iSortColumn() const;
    void setiSortColumn(OwnerColumn column);
    bool mSortDesending() const;
    void setmSortDesending(bool descending);
    void iPressHeader(OwnerColumn column);

    // =====================================================================
    // Appearance and behaviour settings
    // =====================================================================

    // Settings: getters answer the value in effect, setters store what they are given.
    std::int64_t iCellPadding() const;
    void setiCellPadding(std::int64_t padding);
    void setiGridLinesHorizontal(std::int64_t style);
    void setiGridLinesVertical(std::int64_t style);
    std::string iGroupHideText() const;
    void setiGroupHideText(const std::string& text);
    fw::Color iListBackgroundColorA() const;
    fw::Color iListDisabledHighlightColor() const;
    fw::Color iListDisabledTextColor() const;
    fw::Color iListHighlightColor() const;
    void setiListHighlightColor(fw::Color color);
    fw::Color iListHighlightedTextColor() const;
    fw::Color iTextColor() const;
    void setiTextColor(fw::Color color);
    std::string iTextFont() const;
    void setiTextFont(const std::string& font);
    double iTextSize() const;
    void setiTextSize(double size);
    std::int64_t iTextWrapMode() const;
    void setiTextWrapMode(std::int64_t mode);
    void setiUsesAlternatingRowColors(bool on);
    void setiUsesSystemColors(bool on);
    // Whether checking a folder's box checks its children (kept by the store).
    bool iAutomaticCheckBoxes() const;
    void setiAutomaticCheckBoxes(bool on);
    void setmInitialValue(const std::string& text);
    double iDragDelay() const;
    void iDragDelay(double seconds);
    void iEditDelay(double seconds);
    double iEditDelay() const;

    // =====================================================================
    // Geometry and scrolling: rows and columns at a point, cell rectangles
    // =====================================================================

    // The row at a point; `inView`: (x, y) are view points, else y is a row y.
    std::int64_t iRowFromXY(std::int64_t x, std::int64_t y, bool inView);
    // The owner's column under a point (view points with `inView`, else content points).
    virtual std::int64_t iColumnFromXY(std::int64_t x, std::int64_t y, bool inView);
    // Heading and locked-row space (scaled: zoomed, in view points).
    std::int64_t Calculate_HeadingSpace(bool scaled);
    fw::Rect iViewRectFromCell(std::int64_t row, OwnerColumn column);
    // Brings the cell into the scroller area over `duration` s (-1 ScrollToDuration, 0 at once).
    void iScrollCellIntoView(std::int64_t row, OwnerColumn column, double duration);

    // =====================================================================
    // Repaints
    // =====================================================================

    virtual void InvalidateAllCells();
    virtual void iInvalidateRow(std::int64_t row);
    virtual void iInvalidateCell(std::int64_t row, OwnerColumn column);
    virtual void iInvalidateCell(ViewCellKey key);

    // =====================================================================
    // Editing, cell activation and what the cell containers ask
    // =====================================================================

    void iEditCell(std::int64_t row, OwnerColumn column);
    void iNavigateToNextCell(std::int64_t columnStep, std::int64_t rowStep, bool wrap, double duration);
    ContainerRef iActivateCell(std::int64_t row, OwnerColumn column, bool keepFocus);
    void iShowPopupMenu(std::int64_t row, OwnerColumn column);
    void setAutoExpandCellEditor(bool on);
    // What the cell containers ask of the grid they serve: the focused cell
    // moved by a column step to the next cell that qualifies, and a cell
    // activated (its container laid over it and handed the focus).
    void ContainerNavigate(std::int64_t columnStep);
    ContainerRef ContainerActivateCell(std::int64_t row, DisplayColumn column, bool keepFocus);

    // =====================================================================
    // The clipboard and drags
    // =====================================================================

    void iCopy();
    void iCut();
    void iPaste();
    // A drag left the view: the drop gap it opened closes.
    void Event_DragExit(const std::shared_ptr<fw::DragItem>& item, std::int64_t action) override;

    // =====================================================================
    // Drawing, printing and PDF export
    // =====================================================================

    virtual fw::PictureRef iRenderCell(std::int64_t row, OwnerColumn column, bool paintBackground);
    void DrawString(fw::Graphics& g, const std::string& text, std::int64_t x, std::int64_t y, std::int64_t w,
                    std::int64_t h, std::int64_t align, std::int64_t valign, const std::string& font, bool bold,
                    bool italic, double size, fw::Color colour, bool printing, std::int64_t wrapMode,
                    bool opaqueBg, std::int64_t padding);
    double iPrintPage(fw::Graphics& g, const PrintRequest& request);
    std::int64_t iPrintHeight(bool exposeAllText, const std::vector<std::int64_t>& columns, std::int64_t width);
    // Writes the rows to a PDF file at `path` as `info` says; true when written, else throws (ViewPdf.cpp).
    bool iSaveAsPDF(const std::string& path, const PDF_Info_KRMRef& info);

protected:
    // The keyboard's row for a menu asked for from the keyboard: the focused
    // cell (else the lowest selected row's first cell), brought into view;
    // none while no row is focused or selected.
    std::optional<fw::Rect> KeyboardArea() override;

    // =====================================================================
    // Steps a subclass may replace
    // =====================================================================

    virtual void iInsertRow(std::int64_t row, const std::vector<std::string>& texts, std::int64_t depth);
    virtual void iInsertRow(std::int64_t row, const std::string& text, std::int64_t depth);
    virtual void iInsertRow(std::int64_t row, const std::vector<fw::Variant>& values, std::int64_t depth);
    virtual void iInsertRows(std::int64_t row, const std::vector<std::string>& texts,
                             const std::vector<fw::Variant>& values);
    virtual void iInsertFolder(std::int64_t row, const std::string& text, std::int64_t depth);
    virtual void iDeleteAllRows();
    virtual void iUnhideAllRows();
    virtual std::int64_t get_cellWrap(std::int64_t row, DisplayColumn column) const;
    virtual void InvalidateRowImmediatly(std::int64_t row);
    virtual void RepaintQueuedRow(std::int64_t row);
    virtual DataSourceRef MakeNewDataSource();
    virtual bool doRaiseDragAccepted(const std::shared_ptr<fw::DragItem>& item, DataViewInternals* target,
                                     std::int64_t action);
    virtual void Add_GridRectToDict(std::int64_t row, std::int64_t column,
                                    std::unordered_map<std::int64_t, fw::Rect>& into, double x, double y,
                                    double scale);
    // The caches' focus state: 0 focused in an active window, 1 active window, focus elsewhere, 2 inactive.
    virtual int FocusState() const;
    virtual fw::PictureRef Render_RowSeg(std::int64_t row, std::int64_t offset, std::int64_t width,
                                         double height, std::int64_t first, std::int64_t last, double scale,
                                         bool paintBackgrounds, fw::PictureRef target, bool dragLook = false);
    // Draws one text of a cell (a subclass may watch what the cells draw).
    virtual void DrawCellString(fw::Graphics& g, const TextPaintRequest& call);
    virtual void Render_DraggingRows(bool forDragItem);

    // =====================================================================
    // The view's answers to its store and its canvas
    // =====================================================================

    void HandeDataSource_CellChanged(std::int64_t row, std::int64_t column, bool scrollIntoView) override;
    void HandeDataSource_ColumnAdded(std::int64_t column) override;
    void HandeDataSource_CountChanged() override;
    void HandeDataSource_DataChanged() override;
    void HandeDataSource_RowChanged(std::int64_t row, bool scrollIntoView) override;
    // A wheel line is a row: a notch scrolls the desktop's lines of rows.
    double WheelLineHeight() const override;
    // Page Down and Page Up move the focused row a page, selecting it, as
    // the arrows move it (Qt's item views do so); a list without rows
    // scrolls.
    bool PageKey(bool down) override;
    // mouse: the framework's double-click notification (between the second
    // press of a pair and its release) and key releases, passed through.
    void Event_DoubleClick(std::int64_t x, std::int64_t y) override;
    void Event_KeyUp(const std::string& key) override;
    // The canvas's framework events the view handles, and the widget's
    // resizes and button releases (live resizing).
    void Event_Deactivate() override;
    void Event_GotFocus() override;
    void Event_LostFocus() override;
    void Event_EnableMenuItems() override;
    bool FilterEvent(QObject* watched, QEvent* event) override;

    // =====================================================================
    // The store shown
    // =====================================================================

    // The store shown, read only, and the same store for the code that
    // changes it; fw::NilObjectException when there is none.
    const DataSource& Store() const;
    DataSource& MutableStore();

    // =====================================================================
    // State (DataViewInternalsPrivate.h)
    // =====================================================================

    // The view's fields, the plain-data records that group them and its
    // collaborators: read and written by the view's own files and the public
    // control (its subclass), which include DataViewInternalsPrivate.h. Made
    // first, dropped last.
    const std::unique_ptr<DataViewInternalsPrivate> d_;

private:
    // The state for the one friend outside the view's class, the tests'
    // probe (ViewProbe, tests/grid/view/ViewProbe.h). Like d_, it hands the
    // state out for changing from a const view.
    DataViewInternalsPrivate* d_func() const { return d_.get(); }
    friend class ViewProbe;

    // The steps of a drag out of the grid and of a drop into it (ViewDragDrop.cpp).
    void RemoveDragOutRows();
    void FinishDragOut(std::int64_t action, bool move);
    void ClearDropPlaceholder();
    void DropRowsData(const std::shared_ptr<fw::DragItem>& item);
    void DropCellsData(const std::shared_ptr<fw::DragItem>& item, bool fromThisGrid);
};

}  // namespace ZarvoDataView::Internal
