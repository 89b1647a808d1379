#pragma once
// The grid's internal view: a scrolling canvas that shows one data store.
//
// DataViewInternals turns the store's rows and columns into positions on
// screen, answers the cell, column, row and selection operations that the
// public control (ZarvoDataView::DataView, its subclass) forwards to it, and
// raises the events that reach the control's owner. It declares the
// operations the behaviour is described with, many of them one-line
// forwarders to the collaborators that hold the work (docs/architecture.md,
// "The grid stack"):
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
// interfaces (ViewHosts.h). The operations the behaviour is described with
// that the public control, the collaborators' faces or other code call stay
// here (as forwarding members where a collaborator holds the work), so each
// rule can be found by its name. The view's state is behind one protected
// pointer, d_: its fields, the plain-data records that group them, the
// collaborators and the operations only the view's own files call are
// declared in DataViewInternalsPrivate.h, which only the view's own files,
// its collaborators and code that looks at the state include. Outside the
// class (and the public control, its subclass) only the tests' probe
// (ViewProbe) reaches it; the accessible face asks the view's operations.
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
// and the View*.cpp files, each opening with what it holds (the sections
// below name them; docs/architecture.md's code map lists them).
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
    // Cached pictures of row segments, keyed by the row and the segment.
    using SegmentCache = Internal::SegmentCache;
    using SegmentCacheRef = Internal::SegmentCacheRef;
    using RectCache = std::unordered_map<ViewCellKey, fw::Rect, ViewCellKeyHash>;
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
    // Construction, lifecycle, window and focus states (DataViewInternals.cpp)
    // =====================================================================

    // The canvas's events, as the view handles them.
    void ViewEnableMenuItems();

    // =====================================================================
    // Theme changes, live resizing, tool tips (ViewAppearance.cpp)
    // =====================================================================

    bool IsLiveResizing() const;

    // Live resizing ends LiveResizeQuietMs ms after the last resize, or at the button's release.
    static constexpr double LiveResizeQuietMs = 300;

    // =====================================================================
    // Geometry: heading space, scroller area, cell rectangles, row tops
    // (ViewGeometry.cpp)
    // =====================================================================

    // Rows: unzoomed points from row 0's top; a row's content top is its top + heading space / lZoom.
    std::int64_t RowTop(std::int64_t row);
    // The laid-out height of rows first .. last (RowLayout::RowsHeight).
    std::int64_t RowsHeight(std::int64_t first, std::int64_t last);
    void reset_rowtops(std::int64_t row);
    std::int64_t RowFromY(std::int64_t y, bool clampToCount);
    bool RowHasCellHeight(std::int64_t row) const;
    // The row at a point; `inView`: (x, y) are view points, else y is a row y.
    std::int64_t iRowFromXY(std::int64_t x, std::int64_t y, bool inView);

    // Heading and locked-row space (scaled: zoomed, in view points).
    std::int64_t Calculate_HeadingSpace(bool scaled);
    void AdjustScrollingLayerSize();
    // The cell's rectangle in content points (display column).
    fw::Rect Calculate_RectFromCell(std::int64_t row, DisplayColumn column, bool scaled = false,
                                    bool toRightEdge = false);
    fw::Rect iViewRectFromCell(std::int64_t row, OwnerColumn column);
    void setiDefaultRowHeight(double height);

    // Columns as the layout sees them (display positions; ColumnLayout.h describes the rules).
    const std::vector<std::int64_t>& Calculate_ColumnWidths();
    virtual std::vector<std::int64_t> Calculate_ColumnWidths(const std::vector<std::int64_t>& columns,
                                                             std::int64_t width);
    const std::vector<std::int64_t>& ColumnWidths();
    std::int64_t mColumnWidth(DisplayColumn column) const;
    double Calculate_ColumnMinWidth(DisplayColumn column, std::int64_t available);
    double Calculate_ColumnMaxWidth(DisplayColumn column, std::int64_t available);
    std::int64_t Calculate_ColumnFromXY(std::int64_t x, bool clampToLast, bool allowPastEnd);
    void setiDefaultColumnWidth(const std::string& expression);
    void setiDefaultMinColumnWidth(const std::string& expression);
    // One step of a user resize: column's right edge to `x` (content points).
    void Calculate_ColumnWidthsDrag(DisplayColumn column, std::int64_t x);
    std::int64_t ColumnResizingIndex() const;
    void setColumnResizingIndex(std::int64_t column);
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
    void setiColumnSpan(std::int64_t row, OwnerColumn column, std::int64_t span);
    void setiLockedColumnCount(std::int64_t count);
    void setiLockedRowCount(std::int64_t count);

protected:
    fw::Rect iRectFromCell(std::int64_t row, OwnerColumn column);
    double iDefaultRowHeight() const;
    std::string iColumnWidths() const;
    void setiColumnWidths(const std::string& widths);
    std::string iDefaultColumnWidth();
    std::string iDefaultMinColumnWidth();
    std::int64_t iColumnSpan(std::int64_t row, OwnerColumn column) const;

    // Locked rows and columns.
    std::int64_t iLockedColumnCount() const;
    std::int64_t iLockedRowCount() const;
    void iLockRows(std::int64_t count) { setiLockedRowCount(count); }
    void iLockColumns(std::int64_t count) { setiLockedColumnCount(count); }

public:
    // =====================================================================
    // Size, scroll and zoom changes (ViewScrolling.cpp)
    // =====================================================================

    // Brings the cell into the scroller area over `duration` s (-1 ScrollToDuration, 0 at once).
    void iScrollCellIntoView(std::int64_t row, OwnerColumn column, double duration);

protected:
    void iScrollRowIntoView(std::int64_t row);
    // The row at the top of the scrolled rows; setting scrolls it there.
    std::int64_t iScrollPosition();
    void setiScrollPosition(std::int64_t row);

public:
    // =====================================================================
    // Column operations and column numbering (ViewColumns.cpp)
    // =====================================================================

    // Owner's column -> display position, and back.
    DisplayColumn mapColumn(OwnerColumn column) const;
    OwnerColumn mapColumnGet(DisplayColumn column) const;

    std::int64_t iColumnCount() const;
    void iAddColumn(const ListColumnRef& record, std::int64_t position);
    void iAddColumn(const std::string& heading, const std::string& fieldName);
    void iAddColumn(const std::string& widthExpression, const std::string& heading, const std::string& fieldName);
    ListColumnRef iColumnDefaults();
    static ListColumnRef CloneColumn(const ListColumnRef& record);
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

    ListColumnRef ColumnRecordAt(DisplayColumn column) const;
    void RenewHeadingCache();

protected:
    void setiColumnCount(std::int64_t n);
    void iInsertColumn(OwnerColumn column, const std::string& heading);
    void iRemoveColumn(OwnerColumn column);
    void setiColumnDefaults(const ListColumnRef& record);
    std::int64_t iColumnByFieldName(const std::string& name) const;
    std::int64_t iColumnByTitle(const std::string& title) const;

    // Column attributes: outside the grid getters read the default column, setters do nothing.
    std::int64_t iColumnAlignment(OwnerColumn column) const;
    std::int64_t iColumnAlignmentOffset(OwnerColumn column) const;
    void setiColumnAlignmentOffset(OwnerColumn column, std::int64_t offset);
    bool iColumnCheckAll(OwnerColumn column) const;
    void setiColumnCheckAll(OwnerColumn column, bool on);
    std::vector<fw::Variant> iColumnData(OwnerColumn column) const;
    void setiColumnData(OwnerColumn column, const std::vector<fw::Variant>& values);
    std::string iColumnFormatString(OwnerColumn column) const;
    void setiColumnFormatString(OwnerColumn column, const std::string& format);
    OptionListRef iColumnOptionList(OwnerColumn column) const;
    void setiColumnOptionList(OwnerColumn column, const OptionListRef& list);
    fw::Variant iColumnTag(OwnerColumn column) const;
    void setiColumnTag(OwnerColumn column, const fw::Variant& tag);

public:
    // =====================================================================
    // Cell text and values, the remaining accessors (ViewCells.cpp)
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
    std::int64_t Calculate_CellTextHeight(const std::string& text, std::int64_t width, const std::string& font,
                                          bool bold, bool italic, std::int64_t size);
    std::int64_t ColumnWidthAt(DisplayColumn column) const;

protected:
    void setiCellTextSize(std::int64_t row, OwnerColumn column, std::int64_t size);
    void setiCellTextWrapMode(std::int64_t row, OwnerColumn column, std::int64_t mode);
    fw::Variant iCellValue(std::int64_t row, OwnerColumn column, const fw::Variant& defaultValue) const;

    // The same at a display position (what the view's own code calls once a column is mapped).
    std::int64_t CellTextSizeAt(std::int64_t row, DisplayColumn column) const;

public:
    // =====================================================================
    // Cell attributes with their fall-back (ViewAttributes.cpp)
    // =====================================================================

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
    fw::Color RowBGColor(std::int64_t row);

protected:
    // Getters apply each attribute's fall-back; setters store and queue a repaint.
    std::int64_t iCellAlignment(std::int64_t row, OwnerColumn column) const;
    void setiCellAlignment(std::int64_t row, OwnerColumn column, std::int64_t alignment);
    fw::Color iCellBackgroundColor(std::int64_t row, OwnerColumn column);
    void setiCellBackgroundColor(std::int64_t row, OwnerColumn column, fw::Color color);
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
    ContainerRef iCellContainer(std::int64_t row, OwnerColumn column) const;
    void setiCellContainer(std::int64_t row, OwnerColumn column, const ContainerRef& container);
    void setiCellCueText(std::int64_t row, OwnerColumn column, const std::string& text);
    void setiCellFont(std::int64_t row, OwnerColumn column, const std::string& font);
    std::string iCellFormatString(std::int64_t row, OwnerColumn column) const;
    void setiCellFormatString(std::int64_t row, OwnerColumn column, const std::string& format);
    bool iCellItalic(std::int64_t row, OwnerColumn column) const;
    void setiCellItalic(std::int64_t row, OwnerColumn column, bool italic);
    void setiCellPicture(std::int64_t row, OwnerColumn column, const fw::ObjectRef& picture);
    void setiCellTag(std::int64_t row, OwnerColumn column, const fw::Variant& tag);
    void setiCellTextColor(std::int64_t row, OwnerColumn column, fw::Color color);

    // The same at a display position.
    std::string CellFontAt(std::int64_t row, DisplayColumn column) const;

public:
    // =====================================================================
    // Configuration properties, sort state, heading press (ViewProperties.cpp)
    // =====================================================================

    // Settings: getters answer the value in effect, setters store what they are given.
    std::int64_t iCellPadding() const;
    void setiCellPadding(std::int64_t padding);
    double iDragDelay() const;
    void iDragDelay(double seconds);
    void iEditDelay(double seconds);
    void setiGridLinesHorizontal(std::int64_t style);
    void setiGridLinesVertical(std::int64_t style);
    std::string iGroupHideText() const;
    void setiGroupHideText(const std::string& text);
    bool iHasHeading() const;
    void setiHasHeading(bool on);
    void setiHeaderOffset(std::int64_t offset);
    // 0 while the heading is hidden; -1 stored means the standard 20.
    std::int64_t iHeadingHeight() const;
    void setiHeadingHeight(std::int64_t height);
    std::int64_t iHeadingTextSize() const;
    void setiHeadingTextSize(std::int64_t size);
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
    void setiAutomaticCheckBoxes(bool on);
    void setmInitialValue(const std::string& text);

    // Sort direction per column: 1 ascending, -1 descending, 0 not sortable; column -1 sets all.
    std::int64_t iColumnSortDirection(OwnerColumn column) const;
    void setiColumnSortDirection(OwnerColumn column, std::int64_t direction);
    // The sort column (owner's numbering); -1 none.
    std::int64_t iSortColumn() const;
    void setiSortColumn(OwnerColumn column);
    bool mSortDesending() const;
    void setmSortDesending(bool descending);
    void iPressHeader(OwnerColumn column);

protected:
    bool iColorIzedHeader() const;
    void setiColorIzedHeader(bool on);
    void setiDragDelay(double seconds) { iDragDelay(seconds); }
    bool iFlatHeader() const;
    void setiFlatHeader(bool on);
    std::int64_t iGridLinesHorizontal() const;
    fw::Color iGridLinesHorizontalColor() const;
    void setiGridLinesHorizontalColor(fw::Color color);
    std::int64_t iGridLinesVertical() const;
    fw::Color iGridLinesVerticalColor() const;
    void setiGridLinesVerticalColor(fw::Color color);
    std::string iGroupShowText() const;
    void setiGroupShowText(const std::string& text);
    std::int64_t iHeaderOffset() const;
    fw::Color iHeadingBGColor() const;
    void setiHeadingBGColor(fw::Color color);
    fw::Color iHeadingDisabledTextColor() const;
    void setiHeadingDisabledTextColor(fw::Color color);
    std::string iHeadingFont() const;
    void setiHeadingFont(const std::string& font);
    fw::Color iHeadingSelectedBGColor() const;
    void setiHeadingSelectedBGColor(fw::Color color);
    fw::Color iHeadingSelectedTextColor() const;
    void setiHeadingSelectedTextColor(fw::Color color);
    fw::Color iHeadingTextColor() const;
    void setiHeadingTextColor(fw::Color color);
    void setiListBackgroundColorA(fw::Color color);
    fw::Color iListBackgroundColorB() const;
    void setiListBackgroundColorB(fw::Color color);
    void setiListDisabledHighlightColor(fw::Color color);
    void setiListDisabledTextColor(fw::Color color);
    void setiListHighlightedTextColor(fw::Color color);
    bool iPaintEmptyRows() const;
    void setiPaintEmptyRows(bool on);
    bool iTextBold() const;
    void setiTextBold(bool on);
    bool iTextItalic() const;
    void setiTextItalic(bool on);
    bool iUsesAlternatingRowColors() const;
    std::int64_t iVerticalAlignment() const;
    void setiVerticalAlignment(std::int64_t alignment);
    bool iAutomaticCheckBoxes() const;
    const std::string& mInitialValue() const;
    void iSort();

public:
    // =====================================================================
    // Check boxes and check states (ViewChecks.cpp)
    // =====================================================================

    bool iCellCheckEnabled(std::int64_t row, OwnerColumn column) const;
    std::int64_t iCellState(std::int64_t row, OwnerColumn column) const;
    void setiCellState(std::int64_t row, OwnerColumn column, bool cascade, std::int64_t state);
    void SetCellStateAt(std::int64_t row, DisplayColumn column, bool cascade, std::int64_t state);

protected:
    // Check states: 0 unchecked, 1 checked, 2 mixed (kept by the store per cell).
    bool iCellCheck(std::int64_t row, OwnerColumn column) const;
    void setiCellCheck(std::int64_t row, OwnerColumn column, bool checked);
    void setiCellCheckEnabled(std::int64_t row, OwnerColumn column, bool enabled);
    void Calculate_CheckState(std::int64_t row, DisplayColumn column);
    void calculate_columnCheckAllState(DisplayColumn column);

public:
    // =====================================================================
    // Rows, folders, expanding, sorting, row attributes (ViewRows.cpp)
    // =====================================================================

    // Added rows are laid out once per burst (AddRowCompleteTimer).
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

    void doExpandRow(std::int64_t row);
    void Render_ChildRows(std::int64_t row);
    void doSort(TimerKRM* timer = nullptr);
    void fromXML(const pugi::xml_document& document, std::int64_t insertAt);
    CellType EffectiveCellType(std::int64_t row, DisplayColumn column) const;
    std::int64_t EffectiveCellValign(std::int64_t row, DisplayColumn column) const;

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

protected:
    void iAddRows(const std::vector<std::string>& texts, const std::vector<fw::Variant>& tags);

    virtual void iInsertRow(std::int64_t row, const std::vector<std::string>& texts, std::int64_t depth);
    virtual void iInsertRow(std::int64_t row, const std::string& text, std::int64_t depth);
    virtual void iInsertRow(std::int64_t row, const std::vector<fw::Variant>& values, std::int64_t depth);
    virtual void iInsertRows(std::int64_t row, const std::vector<std::string>& texts,
                             const std::vector<fw::Variant>& values);
    virtual void iInsertFolder(std::int64_t row, const std::string& text, std::int64_t depth);
    // The store's InsertChildRows, laid out once: row tops forgotten and
    // row pictures dropped from `row` on, the row-complete pass armed.
    void iInsertChildRows(std::int64_t parent, std::int64_t row, ChildRows rows);
    virtual void iDeleteAllRows();
    virtual void iUnhideAllRows();
    virtual std::int64_t get_cellWrap(std::int64_t row, DisplayColumn column) const;
    void setiListCount(std::int64_t n);
    std::int64_t iLastIndex() const;
    bool iHasCellHeights() const;
    bool iChildrenPersist() const;
    void setiChildrenPersist(bool on);
    void setiRowDepth(std::int64_t row, std::int64_t depth);
    fw::ObjectRef iRowPicture(std::int64_t row) const;
    void setiRowPicture(std::int64_t row, const fw::ObjectRef& picture);
    void setiRowTag(std::int64_t row, const fw::Variant& tag);
    bool iRowIsVisible(std::int64_t row);
    void setiGroupSuppressShowHideText(std::int64_t row, bool suppress);

public:
    // =====================================================================
    // Effective row heights, animated cell heights (ViewRowHeights.cpp)
    // =====================================================================

    std::int64_t iRowHeight(std::int64_t row) const;
    std::int64_t EffectiveRowHeight(std::int64_t row, bool measure, const std::vector<std::int64_t>& columns,
                                    const std::vector<std::int64_t>& widths, std::int64_t width);
    std::int64_t iCellHeight(std::int64_t row, OwnerColumn column) const;
    void HandleTimer_CellHeightAnimation();

protected:
    void setiRowHeight(std::int64_t row, std::int64_t height);
    void setiCellHeight(std::int64_t row, OwnerColumn column, bool animate, std::int64_t height);

public:
    // =====================================================================
    // Batching timers, store notifications, invalidation (ViewBatching.cpp)
    // =====================================================================

    // The batching timers' actions: one firing for a burst of armings.
    void HandleTimer_AddRowComplete(TimerKRM& t);
    virtual void InvalidateAllCells();
    virtual void iInvalidateRow(std::int64_t row);
    virtual void iInvalidateCell(std::int64_t row, OwnerColumn column);
    virtual void iInvalidateCell(ViewCellKey key);

    const DataSource* HostedDataSource() const override;
    void HandeDataSource_CellChanged(std::int64_t row, std::int64_t column, bool scrollIntoView) override;
    void HandeDataSource_ColumnAdded(std::int64_t column) override;
    void HandeDataSource_CountChanged() override;
    void HandeDataSource_DataChanged() override;
    void HandeDataSource_RowChanged(std::int64_t row, bool scrollIntoView) override;

protected:
    virtual void InvalidateRowImmediatly(std::int64_t row);

    // ---- batching (ViewBatching.cpp) ----
    virtual void RepaintQueuedRow(std::int64_t row);

public:
    // =====================================================================
    // Binding a store, the initial value, XML (ViewBinding.cpp)
    // =====================================================================

    virtual void iSetDataSource(const DataSourceRef& store);
    virtual std::unique_ptr<pugi::xml_document> toXML(const std::vector<std::int64_t>& rows, bool withColumns,
                                                      bool withParents, bool withPictures) const;

protected:
    virtual DataSourceRef MakeNewDataSource();
    static std::string NormalizeLineEnds(const std::string& text);

public:
    // =====================================================================
    // Row and cell selection, the focused cell (ViewSelection.cpp)
    // =====================================================================

    // Public members take owner's columns; isCellSelected and RowHasSelection display columns.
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
    // Services of the painting code (ViewPaintServices.cpp)
    // =====================================================================

    ViewCellKey Make_cellKey(std::int64_t row, std::int64_t column, bool translate) const;
    // The key of a row segment in a segment cache (locked-column caches use segment 0).
    static std::uint64_t SegmentKey(std::int64_t row, std::int64_t segment) { return SegmentCacheKey(row, segment); }
    // The caches' focus state: 0 focused in an active window, 1 active window, focus elsewhere, 2 inactive.
    virtual int FocusState() const;
    // The renderer's caches of the current focus state (scrolled and locked columns).
    const SegmentCacheRef& RenderedRows() const;
    const SegmentCacheRef& RenderedLockedColumnRows() const;
    void DropRowCaches(RowCaches which);
    void iRerender();
    void doRaiseThemechanged();
    void setiUsesSystemHeaders(bool on);
    static double Calculate_EaseInOut(double elapsed, double duration);
    static double Calculate_EaseInOutShort(double elapsed, double duration);

protected:
    static std::int64_t SegmentKeyRow(std::uint64_t key) { return SegmentCacheKeyRow(key); }
    void iRedraw();
    bool iUsesSystemHeaders() const;

public:
    // =====================================================================
    // Services of the editing code (ViewEditServices.cpp)
    // =====================================================================

    // The cell being edited (row, display column).
    OptionalCell editingCell() const;
    void seteditingCell(OptionalCell cell);
    bool FocusIsChild();

    // =====================================================================
    // Content layer and row pictures (forwarded in ViewRenderer.cpp to the
    // renderer's ViewContentPaint.cpp, ViewRowCache.cpp)
    // =====================================================================
    // Forwarders to the renderer (GridRenderer.h describes each rule).
    virtual fw::PictureRef Render_RowSeg(std::int64_t row, std::int64_t offset, std::int64_t width,
                                         double height, std::int64_t first, std::int64_t last, double scale,
                                         bool paintBackgrounds, fw::PictureRef target, bool dragLook = false);
    fw::PictureRef Render_AndCache_RowSeg(std::int64_t row, std::int64_t segment, double segmentWidth,
                                          double rowHeight, std::int64_t first, std::int64_t last, bool forDrag);
    static void CGSetShadow(fw::Graphics& g, std::int64_t dx, std::int64_t dy, double blur, fw::Color color);
    static fw::PictureRef AddShadow(const fw::PictureRef& source, std::int64_t size, bool above, bool below,
                                    bool left, bool right);
    bool Event_PaintScrollingLayer(fw::Graphics& g, const ZarvoGeometry::DoubleRect& area, double s, double ox,
                                   double oy);
    bool Event_PaintOverlayLayer(fw::Graphics& g, const fw::Rect& r, double d1, double d2, double d3);
    fw::PictureRef Render_Row(std::int64_t row, std::int64_t offset, bool unused = false);
    virtual fw::PictureRef iRenderCell(std::int64_t row, OwnerColumn column, bool paintBackground);

    // =====================================================================
    // Headings: strip and cache, cells, captions and types (ViewHeading.cpp);
    // native control images (forwarded in ViewRenderer.cpp to the renderer's
    // ViewControlImages.cpp)
    // =====================================================================

    // Forwarded to HeadingStrip (HeadingStrip.h describes the rules).
    static fw::Color mhsv(double hue, double saturation, double value, double alpha);

    // Column -1 addresses every column.
    void setiHeaderType(OwnerColumn column, std::int64_t type);
    std::string iHeading(OwnerColumn column) const;
    void setiHeading(OwnerColumn column, const std::string& text);

    // Native control images, forwarded to GridRenderer (GridRenderer.h describes the rules).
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

    // ---- headings: strip, cells, backgrounds, column pictures ----
    fw::PictureRef Render_HeaderSeg(double x, double width);
    void StandardHeadingBackgroundPaint(fw::Graphics& g, std::int64_t column, double x, double width,
                                        double height);
    fw::PictureRef Render_MacHeaderCell(double width, double height, bool pressed, std::int64_t direction);
    void Render_SortTriangle(fw::Graphics& g, bool pointsUp, double left, double top, double width,
                             double height);
    fw::PictureRef render_Column(std::int64_t column, bool translucent, std::int64_t width);
    static const std::array<std::uint8_t, 256>& maskArray();
    void iEnableVibrantHeader();
    void AdjustVibrantHeader();

protected:
    bool iEnableVibrancy(bool ignored, bool flag, std::int64_t code, std::int64_t blending,
                         NSVisualEffectMaterials material);

public:
    // =====================================================================
    // Cells, text, colours and lines (forwarded in ViewRenderer.cpp to the
    // renderer's ViewCellPaint.cpp, ViewText.cpp, ViewLines.cpp; colours in
    // ViewAppearanceColours.cpp)
    // =====================================================================

    // Forwarded to GridRenderer (GridRenderer.h describes the rules).
    void DrawGridLine(fw::Graphics& g, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                      int style, fw::Color color, std::int64_t width) const;
    void DrawLineNative(fw::Graphics& g, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                        fw::Color color, double width, bool dotted) const;

    // Colours (ViewAppearanceColours.cpp).
    static std::vector<std::pair<std::string, fw::Color>> ReadSystemColors(const QPalette& palette);
    struct SystemStripeColours {
        fw::Color a = fw::Color::NoColor();
        fw::Color b = fw::Color::NoColor();
        std::vector<fw::Color> all;
    };
    static SystemStripeColours SystemStripes(std::vector<fw::Color> list, bool dark);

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
    static void mFillRoundRect(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t width,
                               std::int64_t height, std::int64_t arcWidth, std::int64_t arcHeight);
    // One text drawing of the cell painter for DrawString (DrawStringTruncated when `truncated`); target pixels.
    using CellStringCall = TextPaintRequest;
    // Draws one text of a cell (a subclass may watch what the cells draw).
    virtual void DrawCellString(fw::Graphics& g, const CellStringCall& call);

    // ---- embedded containers drawn into cells (ViewCellContainers.cpp) ----
    void Render_CellContainer(fw::Graphics& g, const ContainerRef& container, std::int64_t row,
                              std::int64_t column, std::int64_t width, std::int64_t height, std::int64_t left,
                              std::int64_t top, fw::Color backColour, bool printing, double scale);

    // ---- text drawing ----
    void DrawString(fw::Graphics& g, const std::string& text, std::int64_t x, std::int64_t y, std::int64_t w,
                    std::int64_t h, std::int64_t align, std::int64_t valign, const std::string& font, bool bold,
                    bool italic, double size, fw::Color colour, bool printing, std::int64_t wrapMode,
                    bool opaqueBg, std::int64_t padding);
    void DrawStringTruncated(fw::Graphics& g, const std::string& text, double x, double y, double w, double h,
                             std::int64_t align, std::int64_t valign, const std::string& font, bool bold,
                             bool italic, double size, fw::Color colour, bool printing, bool opaqueBg,
                             std::int64_t padding);
    static std::string DecimalSeparator();
    static void DrawPictureNative(fw::Graphics* g, const fw::PictureRef& picture, std::int64_t dx, std::int64_t dy,
                                  std::int64_t dw, std::int64_t dh, std::int64_t sx, std::int64_t sy,
                                  std::int64_t sw, std::int64_t sh);

    // ---- grid lines and cell borders ----
    // One painted cell handed to the grid-line pass: its index row x (column count + 1) + column and its
    // rectangle in the target's units. Kept in the order the painter collected them.
    using GridCellRect = Internal::GridCellRect;
    using GridCellRects = Internal::GridCellRects;
    bool GridlinePaintRequired() const;
    void drawGridLines(fw::Graphics& g, const GridCellRects& cellRects, std::int64_t shiftX,
                       std::int64_t eventShiftX, std::int64_t shiftY, double lineWidth);
    void setiUsesSystemColors(bool on);
    // The system font size in whole points; it cannot be set.
    static std::int64_t SystemFontSize();

protected:
    void iCopySystemColors();
    void iClearBorders();

    // ---- system fonts and native-look switches ----
    // List colours from the system.
    bool iUsesSystemColors() const;
    // Sort indicators drawn the system's way; setting redraws everything.
    bool iUsesSystemSortIndicators() const;
    void setiUsesSystemSortIndicators(bool on);

public:
    // =====================================================================
    // Input: gesture state, hit testing, navigation, hover and wheel
    // (ViewHitTest.cpp, ViewNavigation.cpp, ViewPointer.cpp)
    // =====================================================================

    // ---- hit testing (ViewHitTest.cpp) ----
    // The cell (row, display column) under a content point (unzoomed).
    // The owner's column under a point (view points with `inView`, else content points).
    virtual std::int64_t iColumnFromXY(std::int64_t x, std::int64_t y, bool inView);
    // Hit-rectangle keys: a check box by (row, display column), a disclosure triangle by its row (column 0).
    static ViewCellKey CheckBoxHitKey(std::int64_t row, DisplayColumn column);

    // ---- navigation (ViewNavigation.cpp) ----
    // The cell a keyboard move from `start` lands on (display columns).
    GridCell find_nextValidCell(const GridCell& start, std::int64_t columnStep, std::int64_t rowStep, bool wrap);
    bool Find_ColumnIsVisible(DisplayColumn column) const;

    // ---- hover and wheel (ViewPointer.cpp) ----
    // A wheel line is a row: a notch scrolls the desktop's lines of rows.
    double WheelLineHeight() const override;

protected:
    static ViewCellKey DisclosureHitKey(std::int64_t row);
    // Strict containment: left < x < right and top < y < bottom.
    static bool RectHoldsPoint(const fw::Rect& r, std::int64_t x, std::int64_t y) {
        return r.Left < x && x < r.Right() && r.Top < y && y < r.Bottom();
    }

public:
    // =====================================================================
    // Clipboard: selection as text, copy, cut and paste (ViewClipboard.cpp)
    // =====================================================================

    std::string SelectionAsText();
    void iCopy();
    void iCut();
    void iPaste();

    static std::string NormalizePastedLineEnds(std::string_view text);
    static std::vector<std::string_view> CutAt(std::string_view text, char separator);

    // =====================================================================
    // Mouse: routing of the press, drag and release levels, the press and the
    // release on the content (ViewMouse.cpp)
    // =====================================================================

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
    ContainerRef AdjustContainers(std::int64_t x, std::int64_t y, bool force, bool keepIfPlaced);
    void ContainerNavigate(std::int64_t columnStep);
    ContainerRef ContainerActivateCell(std::int64_t row, DisplayColumn column, bool keepFocus);

    // ---- the hit-test hook (ViewHitHook.cpp) ----
    bool HitHookFilter(QObject* watched, QEvent* event);
    // =====================================================================
    // Editing: the in-place editor, cell focus, pop-up and date cells
    // (ViewEditing.cpp, ViewEditServices.cpp)
    // =====================================================================

    // ---- in-place editing (ViewEditing.cpp) ----
    void iEditCell(std::int64_t row, OwnerColumn column);
    double iEditDelay() const;

    // ---- cell focus and navigation (ViewEditing.cpp) ----
    void iNavigateToNextCell(std::int64_t columnStep, std::int64_t rowStep, bool wrap, double duration);
    ContainerRef iActivateCell(std::int64_t row, OwnerColumn column, bool keepFocus);

    // ---- pop-up and date cells (ViewEditing.cpp) ----
    void iShowPopupMenu(std::int64_t row, OwnerColumn column);

    // How choices are put in front of the user (tests replace them). A modal pop-up menu of plain-text titles,
    // one checked (-1 none), top-left at a view point, >= `minWidth` wide; the chosen index, -1 dismissed.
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

    bool AutoExpandCellEditor() const;
    void setAutoExpandCellEditor(bool on);

protected:
    // The editor's current text control; null before the view has opened.
    std::shared_ptr<fw::TextEdit> iActiveCell();
    void iShowDatePicker(std::int64_t row, OwnerColumn column);

public:
    // =====================================================================
    // Keys and menus: the keyboard, the Edit menu's commands and contextual
    // menus (ViewKeys.cpp, ViewMenus.cpp)
    // =====================================================================

    // ---- keys (ViewKeys.cpp) ----
    // Forwarded to InputController (InputController.h describes the rules).
    bool ViewKeyDown(const std::string& key);

    // =====================================================================
    // Drags, headings: the heading press, column reordering and resizing by
    // the pointer and their releases (ViewColumnDrag.cpp)
    // =====================================================================

    // Forwarded to HeadingStrip (HeadingStrip.h describes the rules).
    bool ViewMouseDownHeading(double x, double y);
    bool DragColumnStep(double x, double y);
    bool DragResizeStep(double x, double y);

    // =====================================================================
    // Drags, out and in: the system drag of rows and cells, drag over, drop,
    // edge scrolling and the gap animation (ViewDragDrop.cpp)
    // =====================================================================


    // ViewEdgeScroll true stops the canvas scrolling.
    void Event_DragExit(const std::shared_ptr<fw::DragItem>& item, std::int64_t action) override;

    // Dropped "rows" and "cels" data larger than this are refused.
    static constexpr std::size_t kMaxDropDataBytes = std::size_t{64} << 20;

protected:
    virtual bool doRaiseDragAccepted(const std::shared_ptr<fw::DragItem>& item, DataViewInternals* target,
                                     std::int64_t action);

public:

private:
    void RemoveDragOutRows();
    void FinishDragOut(std::int64_t action, bool move);
    void ClearDropPlaceholder();
    void DropRowsData(const std::shared_ptr<fw::DragItem>& item);
    void DropCellsData(const std::shared_ptr<fw::DragItem>& item, bool fromThisGrid);

public:
    // =====================================================================
    // Drags, pictures: the image of dragged rows and cells (forwarded in
    // ViewRenderer.cpp to the renderer's ViewDragImage.cpp)
    // =====================================================================

    // Forwarders to the renderer (GridRenderer.h describes each rule).
    virtual void Render_DraggingRows(bool forDragItem);

    // =====================================================================
    // Printing and PDF export (forwarded in ViewRenderer.cpp to the
    // renderer's ViewPrint.cpp; the document in ViewPdf.cpp)
    // =====================================================================

    // Forwarders to the renderer (GridRenderer.h describes each rule).
    double iPrintPage(fw::Graphics& g, const PrintRequest& request);
    std::int64_t iPrintHeight(bool exposeAllText, const std::vector<std::int64_t>& columns, std::int64_t width);
    // Writes the rows to a PDF file at `path` as `info` says; true when written, else throws (ViewPdf.cpp).
    bool iSaveAsPDF(const std::string& path, const PDF_Info_KRMRef& info);

protected:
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

protected:
    // ---- the canvas's framework events the view handles ----
    void Event_Deactivate() override;
    void Event_GotFocus() override;
    void Event_LostFocus() override;
    void Event_EnableMenuItems() override;

    // ---- the widget's resizes and button releases (live resizing) ----
    bool FilterEvent(QObject* watched, QEvent* event) override;

    // The store shown, read only, and the same store for the code that
    // changes it; fw::NilObjectException when there is none.
    const DataSource& Store() const;
    DataSource& MutableStore();
};

}  // namespace ZarvoDataView::Internal
