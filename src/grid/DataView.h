#pragma once
// The grid control that windows place and subclass.
//
// DataView is the internal view (DataViewInternals) with a public face: the
// owner's vocabulary of row, cell, column, selection and view operations,
// each handed to the view member of the same name with an `i` in front
// (iCellBold for CellBold) with the same arguments, its answer returned
// unchanged; the configuration properties, each reading and writing one
// field or one member of the view; and the events the owner handles.
//
// Events. The control declares 82 events of its own with the names and
// signatures of the view's events, and they hide the view's: an owner binds
// to the control's. The constructor fills each of the view's 82 slots with a
// relay that calls the owner's event of the same name with the same
// arguments (by-reference arguments passed through, so a change the owner
// makes reaches the view) and answers the owner's answer unchanged; without
// an owner handler it answers false, nil or 0 and leaves by-reference
// arguments as the view put them in. A relay does nothing else. The view's
// Activate, BackingScaleChanged, Deactivate, EnableMenuItems and Scrolled
// are not relayed: an owner binds those on the view itself
// (static_cast<DataViewInternals&>(grid).EnableMenuItems = ...). The view's
// own handlers of the canvas's events stay as they are; the relays are not
// named after them, so nothing of a lower level is replaced. A failure inside
// an owner's handler passes through the relay unchanged.
//
// Names the framework already gives a member to: the event CollapseRow and
// the operation that collapses a folder (Collapse), the event SortColumn and
// the sort column's reading accessor (getSortColumn). Bold, Italic,
// TextColor, TextFont and TextSize are the grid's text defaults and hide the
// framework control's own font accessors of those names.
//
// Type identity: a grid is one object at every level, so the view a cell
// container or the store reaches is the control itself. Where the view hands
// a grid out as its base class, FromView turns it back into the control
// (null for a view that is not one).
//
// Files: DataView.cpp (construction, the event relays, the group-link texts),
// DataViewRows.cpp, DataViewCells.cpp, DataViewColumns.cpp (the forwarding
// operations by group), DataViewProperties.cpp (the configuration
// properties).
//
// Main thread only.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/DataViewInternals.h"
#include "platform/core/Pair.h"
#include "platform/core/Variant.h"
#include "platform/draw/Picture.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView {

class DataView : public Internal::DataViewInternals {
public:
    using OwnerColumn = Internal::OwnerColumn;
    using PrintRequest = Internal::PrintRequest;

    DataView();
    ~DataView() override;
    DataView(const DataView&) = delete;
    DataView& operator=(const DataView&) = delete;
    std::string ClassName() const override { return "DataView"; }

    // The control behind a view reference, or behind the grid a cell
    // container names as its View; null when it is not one.
    static DataView* FromView(Internal::DataViewInternals* view) { return dynamic_cast<DataView*>(view); }
    static std::shared_ptr<DataView> FromControl(const std::shared_ptr<fw::Control>& control) {
        return std::dynamic_pointer_cast<DataView>(control);
    }

    // Captions of the group rows' show/hide link when the control was given
    // none: the application's translation of "Hide" and "Show" in the
    // context "DataView" (install a QTranslator to give them), the English
    // texts without one. Looked up at each call. `language` names the
    // language asked for; "" is the application's current one, which is the
    // only one Qt's installed translators answer for.
    static std::string kHide(const std::string& language);
    static std::string kShow(const std::string& language);

    // =====================================================================
    // Events (the owner's). Rows are display indices, columns as the owner
    // numbers them; see DataViewInternals.h for when the view raises each.
    // =====================================================================

    ZarvoEvent<void(fw::Rect& bounds)> AdjustScrollerBounds;
    ZarvoEvent<void(std::int64_t row, std::int64_t column)> CellAction;
    ZarvoEvent<bool(fw::Graphics& g, std::int64_t row, std::int64_t column)> CellBackgroundPaint;
    ZarvoEvent<bool(std::int64_t row, std::int64_t column, std::int64_t x, std::int64_t y)> CellClick;
    ZarvoEvent<bool(const std::shared_ptr<fw::MenuItem>& base, std::int64_t row, std::int64_t column, std::int64_t x,
                    std::int64_t y)>
        CellConstructContextualMenu;
    ZarvoEvent<bool(const std::shared_ptr<fw::MenuItem>& item, std::int64_t row, std::int64_t column)>
        CellContextualMenuAction;
    ZarvoEvent<bool(std::int64_t row, std::int64_t column, std::int64_t reason, const std::string& text,
                    fw::Variant& value, bool& endEditing)>
        CellDidEdit;
    ZarvoEvent<bool(std::int64_t row, std::int64_t column, const std::shared_ptr<fw::DragItem>& item,
                    std::int64_t action)>
        CellDropObject;
    ZarvoEvent<void(std::int64_t row, std::int64_t column)> CellGotFocus;
    ZarvoEvent<bool(std::int64_t row, std::int64_t column, const std::string& key,
                    const std::shared_ptr<fw::TextEdit>& editor)>
        CellKeyDown;
    ZarvoEvent<void(std::int64_t row, std::int64_t column)> CellLostFocus;
    ZarvoEvent<void(std::int64_t row, std::int64_t column, std::int64_t x, std::int64_t y)> CellMouseDrag;
    ZarvoEvent<void(std::int64_t row, std::int64_t column)> CellMouseEnter;
    ZarvoEvent<void(std::int64_t row, std::int64_t column)> CellMouseExit;
    ZarvoEvent<void(std::int64_t row, std::int64_t column, std::int64_t x, std::int64_t y)> CellMouseMove;
    ZarvoEvent<bool(const OptionListRef& options, std::int64_t row, std::int64_t column)> CellPopupMenuAction;
    ZarvoEvent<void(std::int64_t row, std::int64_t column)> CellTextChange;
    ZarvoEvent<bool(fw::Graphics& g, std::int64_t row, std::int64_t column, std::int64_t x, std::int64_t y,
                    std::int64_t width)>
        CellTextPaint;
    ZarvoEvent<bool(std::int64_t row, std::int64_t column, const fw::Variant& value, std::string& text)> CellWillEdit;
    ZarvoEvent<void()> Change;
    ZarvoEvent<void()> CloseEvent;
    ZarvoEvent<void(std::int64_t row)> CollapseRow;
    ZarvoEvent<bool(std::int64_t column)> ColumnDrag;
    ZarvoEvent<bool(std::int64_t column, std::int64_t position)> ColumnDragTo;
    ZarvoEvent<void(std::int64_t column, std::int64_t position)> ColumnReorder;
    ZarvoEvent<void(std::int64_t column)> ColumnResize;
    ZarvoEvent<bool(std::int64_t row1, std::int64_t row2, std::int64_t column, std::int64_t& result)> CompareRows;
    ZarvoEvent<bool(const std::shared_ptr<fw::MenuItem>& base, std::int64_t x, std::int64_t y)> ConstructContextualMenu;
    ZarvoEvent<bool(const std::shared_ptr<fw::MenuItem>& item)> ContextualMenuAction;
    ZarvoEvent<void(const ContainerRef& container)> DepopulateCell;
    ZarvoEvent<bool(fw::Graphics& g, std::int64_t row, std::int64_t& x, std::int64_t& y, std::int64_t& width,
                    std::int64_t& height)>
        DisclosureWidgetPaint;
    ZarvoEvent<bool(std::int64_t row, std::int64_t column)> DoubleClick;
    ZarvoEvent<bool(const std::shared_ptr<fw::DragItem>& item, DataView* destination, std::int64_t action,
                    bool& removeRows)>
        DragAccepted;
    ZarvoEvent<bool(const std::shared_ptr<fw::DragItem>& item, const std::vector<fw::PairRef>& cells)> DragCells;
    ZarvoEvent<bool(const std::vector<std::int64_t>& rows, const std::shared_ptr<fw::DragItem>& item, bool& removeRows)>
        DragOut;
    ZarvoEvent<bool(std::int64_t row, std::int64_t column, const std::shared_ptr<fw::DragItem>& item,
                    std::int64_t action)>
        DragOver;
    ZarvoEvent<bool(const std::vector<std::int64_t>& rows, std::int64_t position)> DragReorderRows;
    ZarvoEvent<bool(const std::shared_ptr<fw::DragItem>& item, const std::vector<std::int64_t>& rows, bool& removeRows)>
        DragRows;
    ZarvoEvent<bool(fw::Graphics& g, fw::Rect rect, std::int64_t row, std::int64_t column)> DrawCellRect;
    ZarvoEvent<bool(std::int64_t& row, std::int64_t& column, const std::shared_ptr<fw::DragItem>& item)> DropCells;
    ZarvoEvent<void(const std::shared_ptr<fw::DragItem>& item, std::int64_t action)> DropObject;
    ZarvoEvent<bool(std::int64_t& row, const std::shared_ptr<fw::DragItem>& item)> DropRows;
    ZarvoEvent<bool()> EditCellPaste;
    ZarvoEvent<bool()> EditCopyHandler;
    ZarvoEvent<bool()> EditCutHandler;
    ZarvoEvent<bool()> EditPasteHandler;
    ZarvoEvent<void(std::int64_t row)> ExpandRow;
    ZarvoEvent<Internal::DataSourceRef()> getDataSource;
    ZarvoEvent<void()> GotFocus;
    ZarvoEvent<bool(fw::Graphics& g, std::int64_t row, std::int64_t column, fw::Rect& rect)> GridlinePaint;
    ZarvoEvent<bool(std::int64_t column)> HeaderPressed;
    ZarvoEvent<bool(fw::Graphics& g, std::int64_t column, std::int64_t left, std::int64_t width)>
        HeadingBackGroundPaint;
    ZarvoEvent<bool(const std::shared_ptr<fw::MenuItem>& base, std::int64_t column, std::int64_t x, std::int64_t y)>
        HeadingConstructContextualMenu;
    ZarvoEvent<bool(const std::shared_ptr<fw::MenuItem>& item, std::int64_t column)> HeadingContextualMenuAction;
    ZarvoEvent<bool(fw::Graphics& g, std::int64_t column, std::int64_t x, std::int64_t y, std::int64_t width)>
        HeadingTextPaint;
    ZarvoEvent<bool(const std::string& key)> KeyDown;
    ZarvoEvent<void(const std::string& key)> KeyUp;
    ZarvoEvent<void()> LostFocus;
    ZarvoEvent<bool(std::int64_t x, std::int64_t y)> MouseDown;
    ZarvoEvent<void(std::int64_t x, std::int64_t y)> MouseDrag;
    ZarvoEvent<void()> MouseEnter;
    ZarvoEvent<void()> MouseExit;
    ZarvoEvent<void(std::int64_t x, std::int64_t y)> MouseMove;
    ZarvoEvent<void(std::int64_t x, std::int64_t y)> MouseUp;
    ZarvoEvent<bool(std::int64_t x, std::int64_t y, std::int64_t deltaX, std::int64_t deltaY)> MouseWheel;
    ZarvoEvent<void()> Open;
    ZarvoEvent<bool(fw::Graphics& g, const fw::Rect& area, double scale, double offsetX, double offsetY)>
        PaintOverlayLayer;
    ZarvoEvent<bool(fw::Graphics& g, const ZarvoGeometry::DoubleRect& area, double scale, double offsetX,
                    double offsetY)>
        PaintScrollingLayer;
    ZarvoEvent<void(const ContainerRef& container)> PopulateCell;
    ZarvoEvent<void(std::int64_t row, std::int64_t column, std::shared_ptr<fw::Date>& earliest,
                    std::shared_ptr<fw::Date>& latest, bool& flag)>
        prepareDatePicker;
    ZarvoEvent<bool(fw::Graphics& g, const CellInfoRef& info)> PrintCell;
    ZarvoEvent<bool(fw::Graphics& g, const CellInfoRef& info)> PrintCellBG;
    ZarvoEvent<void(const std::vector<CellInfoRef>& cells)> PrintCellBorders;
    ZarvoEvent<fw::PictureRef(const std::vector<std::int64_t>& rows)> RenderDraggedRows;
    ZarvoEvent<void()> Resized;
    ZarvoEvent<void()> Resizing;
    ZarvoEvent<void(std::int64_t row)> RowWillRender;
    ZarvoEvent<void()> ScrollingLayerSizeChanged;
    ZarvoEvent<bool(std::int64_t column)> SortColumn;
    ZarvoEvent<void()> ThemeChanged;
    ZarvoEvent<void(std::int64_t row, std::int64_t column, std::int64_t columnStep, std::int64_t rowStep,
                    std::int64_t& newRow, std::int64_t& newColumn)>
        WillNavigateToCell;
    ZarvoEvent<void()> ZoomChanged;

    // =====================================================================
    // Rows, folders and groups (DataViewRows.cpp)
    // =====================================================================

    void AddRow(const std::vector<std::string>& texts);
    void AddRow(const std::vector<fw::Variant>& values);
    // Any number of values, as the values form.
    template <class... V>
        requires(sizeof...(V) > 0 && (std::constructible_from<fw::Variant, V> && ...))
    void AddRow(V&&... values) {
        AddRow(std::vector<fw::Variant>{fw::Variant(std::forward<V>(values))...});
    }
    void AddRows(const std::vector<std::string>& texts, const std::vector<fw::Variant>& values);
    void AddChildRow(std::int64_t parent, const std::vector<std::string>& texts);
    void AddChildRow(std::int64_t parent, const std::vector<fw::Variant>& values);
    // Any number of texts, as the texts form.
    template <class... T>
        requires(sizeof...(T) > 0 && (std::convertible_to<T, std::string> && ...))
    void AddChildRow(std::int64_t parent, T&&... texts) {
        AddChildRow(parent, std::vector<std::string>{std::string(std::forward<T>(texts))...});
    }
    // A folder row of the texts (any number).
    template <class... T>
        requires(std::convertible_to<T, std::string> && ...)
    void AddFolder(T&&... texts) {
        iAddFolder(std::vector<std::string>{std::string(std::forward<T>(texts))...});
    }
    // A group row at the end: a folder showing `label`, marked as a group,
    // its show/hide link suppressed or not, tagged when `tag` is not nil,
    // expanded when `expanded` (else left as added).
    void AddGroup(const std::string& label, bool expanded, const fw::Variant& tag, bool suppressShowHideText);
    // The indentation is accepted and has no effect.
    void InsertRow(std::int64_t row, const std::vector<std::string>& texts, std::int64_t indent);
    void InsertRow(std::int64_t row, const std::string& text, std::int64_t indent);
    void InsertRow(std::int64_t row, const std::vector<fw::Variant>& values, std::int64_t indent);
    void InsertRows(std::int64_t row, const std::vector<std::string>& texts, const std::vector<fw::Variant>& values);
    void InsertFolder(std::int64_t row, const std::string& text, std::int64_t indent);
    // A block of rows as children of `parent` from display index `row` on,
    // in one insertion and one layout (DataSource::InsertChildRows; the
    // block's tags are moved into the store).
    void InsertChildRows(std::int64_t parent, std::int64_t row, Internal::ChildRows rows);
    // Rows as children of `parent`, row k at display index at[k] once all
    // are in, among the rows already there, in one insertion and one layout
    // (DataSource::InsertChildRowsAt).
    void InsertChildRowsAt(std::int64_t parent, const std::vector<std::int64_t>& at, Internal::ChildRows rows);
    // The owner that answers the texts of blocks inserted with tokens, on
    // the store the view shows now (DataSource::setRowTextSource).
    void setRowTextSource(std::shared_ptr<const Internal::RowTextSource> source);
    void RemoveRow(std::int64_t row);
    void DeleteAllRows();
    // Collapses a folder row (the event of that name is CollapseRow).
    void Collapse(std::int64_t row);
    bool Expanded(std::int64_t row);
    void setExpanded(std::int64_t row, bool value);
    bool RowExpanded(std::int64_t row);
    void setRowExpanded(std::int64_t row, bool value);
    std::int64_t RowDepth(std::int64_t row);
    void setRowDepth(std::int64_t row, std::int64_t value);
    std::int64_t RowHeight(std::int64_t row);
    void setRowHeight(std::int64_t row, std::int64_t value);
    bool RowHidden(std::int64_t row);
    void setRowHidden(std::int64_t row, bool value);
    bool RowIsFolder(std::int64_t row);
    void setRowIsFolder(std::int64_t row, bool value);
    bool RowIsGroup(std::int64_t row);
    void setRowIsGroup(std::int64_t row, bool value);
    fw::ObjectRef RowPicture(std::int64_t row);
    void setRowPicture(std::int64_t row, const fw::ObjectRef& value);
    fw::Variant RowTag(std::int64_t row);
    void setRowTag(std::int64_t row, const fw::Variant& value);
    bool GroupSuppressShowHideText(std::int64_t row);
    void setGroupSuppressShowHideText(std::int64_t row, bool value);
    std::int64_t ListCount();
    void setListCount(std::int64_t count);
    // The display text of the row's first cell; setting goes through setCell.
    std::string List(std::int64_t row);
    void setList(std::int64_t row, const std::string& text);
    bool RowIsVisible(std::int64_t row);
    bool HasCellHeights();
    void UnhideAllRows();

    // =====================================================================
    // Cells (DataViewCells.cpp)
    // =====================================================================

    std::int64_t CellAlignment(std::int64_t row, std::int64_t column);
    void setCellAlignment(std::int64_t row, std::int64_t column, std::int64_t value);
    fw::Color CellBackgroundColor(std::int64_t row, std::int64_t column);
    void setCellBackgroundColor(std::int64_t row, std::int64_t column, fw::Color value);
    bool CellBold(std::int64_t row, std::int64_t column);
    void setCellBold(std::int64_t row, std::int64_t column, bool value);
    bool CellItalic(std::int64_t row, std::int64_t column);
    void setCellItalic(std::int64_t row, std::int64_t column, bool value);
    std::int64_t CellBorderBottom(std::int64_t row, std::int64_t column);
    void setCellBorderBottom(std::int64_t row, std::int64_t column, std::int64_t value);
    std::int64_t CellBorderLeft(std::int64_t row, std::int64_t column);
    void setCellBorderLeft(std::int64_t row, std::int64_t column, std::int64_t value);
    std::int64_t CellBorderRight(std::int64_t row, std::int64_t column);
    void setCellBorderRight(std::int64_t row, std::int64_t column, std::int64_t value);
    std::int64_t CellBorderTop(std::int64_t row, std::int64_t column);
    void setCellBorderTop(std::int64_t row, std::int64_t column, std::int64_t value);
    fw::Color CellBorderColorBottom(std::int64_t row, std::int64_t column);
    void setCellBorderColorBottom(std::int64_t row, std::int64_t column, fw::Color value);
    fw::Color CellBorderColorLeft(std::int64_t row, std::int64_t column);
    void setCellBorderColorLeft(std::int64_t row, std::int64_t column, fw::Color value);
    fw::Color CellBorderColorRight(std::int64_t row, std::int64_t column);
    void setCellBorderColorRight(std::int64_t row, std::int64_t column, fw::Color value);
    fw::Color CellBorderColorTop(std::int64_t row, std::int64_t column);
    void setCellBorderColorTop(std::int64_t row, std::int64_t column, fw::Color value);
    bool CellCheck(std::int64_t row, std::int64_t column);
    void setCellCheck(std::int64_t row, std::int64_t column, bool value);
    bool CellCheckEnabled(std::int64_t row, std::int64_t column);
    void setCellCheckEnabled(std::int64_t row, std::int64_t column, bool value);
    ContainerRef CellContainer(std::int64_t row, std::int64_t column);
    void setCellContainer(std::int64_t row, std::int64_t column, const ContainerRef& value);
    std::string CellCueText(std::int64_t row, std::int64_t column);
    void setCellCueText(std::int64_t row, std::int64_t column, const std::string& value);
    std::string CellFont(std::int64_t row, std::int64_t column);
    void setCellFont(std::int64_t row, std::int64_t column, const std::string& value);
    std::string CellFormatString(std::int64_t row, std::int64_t column);
    void setCellFormatString(std::int64_t row, std::int64_t column, const std::string& value);
    std::string CellHelpTag(std::int64_t row, std::int64_t column);
    void setCellHelpTag(std::int64_t row, std::int64_t column, const std::string& value);
    OptionListRef CellOptionList(std::int64_t row, std::int64_t column);
    void setCellOptionList(std::int64_t row, std::int64_t column, const OptionListRef& value);
    fw::ObjectRef CellPicture(std::int64_t row, std::int64_t column);
    void setCellPicture(std::int64_t row, std::int64_t column, const fw::ObjectRef& value);
    fw::Variant CellTag(std::int64_t row, std::int64_t column);
    void setCellTag(std::int64_t row, std::int64_t column, const fw::Variant& value);
    fw::Color CellTextColor(std::int64_t row, std::int64_t column);
    void setCellTextColor(std::int64_t row, std::int64_t column, fw::Color value);
    std::int64_t CellTextSize(std::int64_t row, std::int64_t column);
    void setCellTextSize(std::int64_t row, std::int64_t column, std::int64_t value);
    std::int64_t CellTextWrapMode(std::int64_t row, std::int64_t column);
    void setCellTextWrapMode(std::int64_t row, std::int64_t column, std::int64_t value);
    std::int64_t CellType(std::int64_t row, std::int64_t column);
    void setCellType(std::int64_t row, std::int64_t column, std::int64_t value);
    std::int64_t CellVerticalAlignment(std::int64_t row, std::int64_t column);
    void setCellVerticalAlignment(std::int64_t row, std::int64_t column, std::int64_t value);
    std::int64_t ColumnSpan(std::int64_t row, std::int64_t column);
    void setColumnSpan(std::int64_t row, std::int64_t column, std::int64_t value);
    std::int64_t RowSpan(std::int64_t row, std::int64_t column);
    void setRowSpan(std::int64_t row, std::int64_t column, std::int64_t value);
    std::string Cell(std::int64_t row, std::int64_t column);
    // Stores the value by the cell's type and refreshes its row.
    void setCell(std::int64_t row, std::int64_t column, const fw::Variant& value);
    fw::Variant CellValue(std::int64_t row, std::int64_t column, const fw::Variant& defaultValue);
    std::int64_t CellState(std::int64_t row, std::int64_t column);
    // With automatic check boxes a state set in the first column reaches the
    // row's children and parents.
    void setCellState(std::int64_t row, std::int64_t column, std::int64_t state);
    std::int64_t CellHeight(std::int64_t row, std::int64_t column);
    void setCellHeight(std::int64_t row, std::int64_t column, bool animate, std::int64_t height);
    std::int64_t CellTextHeight(std::int64_t row, std::int64_t column, std::int64_t width);
    void ClearBorders();

    // =====================================================================
    // Columns, selection, focus and editing, the clipboard, geometry, the
    // look (DataViewColumns.cpp)
    // =====================================================================

    void AddColumn(const ListColumnRef& record, std::int64_t index);
    void AddColumn(const std::string& heading, const std::string& fieldName);
    void AddColumn(const std::string& widthExpression, const std::string& heading, const std::string& fieldName);
    void InsertColumn(std::int64_t column, const std::string& heading);
    void RemoveColumn(std::int64_t column);
    ListColumnRef Column(std::int64_t column);
    void setColumn(std::int64_t column, const ListColumnRef& value);
    std::int64_t ColumnAlignment(std::int64_t column);
    void setColumnAlignment(std::int64_t column, std::int64_t value);
    std::int64_t ColumnAlignmentOffset(std::int64_t column);
    void setColumnAlignmentOffset(std::int64_t column, std::int64_t value);
    bool ColumnCheckAll(std::int64_t column);
    void setColumnCheckAll(std::int64_t column, bool value);
    std::vector<fw::Variant> ColumnData(std::int64_t column);
    void setColumnData(std::int64_t column, const std::vector<fw::Variant>& value);
    std::string ColumnFormatString(std::int64_t column);
    void setColumnFormatString(std::int64_t column, const std::string& value);
    bool ColumnHidden(std::int64_t column);
    void setColumnHidden(std::int64_t column, bool value);
    OptionListRef ColumnOptionList(std::int64_t column);
    void setColumnOptionList(std::int64_t column, const OptionListRef& value);
    bool ColumnResizable(std::int64_t column);
    void setColumnResizable(std::int64_t column, bool value);
    std::int64_t ColumnSortDirection(std::int64_t column);
    void setColumnSortDirection(std::int64_t column, std::int64_t value);
    fw::Variant ColumnTag(std::int64_t column);
    void setColumnTag(std::int64_t column, const fw::Variant& value);
    std::int64_t ColumnType(std::int64_t column);
    void setColumnType(std::int64_t column, std::int64_t value);
    std::string Heading(std::int64_t column);
    void setHeading(std::int64_t column, const std::string& value);
    std::int64_t ColumnByFieldName(const std::string& name);
    std::int64_t ColumnByTitle(const std::string& title);
    std::int64_t ColumnCheckAllChecked(std::int64_t column);
    std::vector<std::int64_t> ColumnWidthsForWidth(const std::vector<std::int64_t>& widths, std::int64_t width);
    void setHeaderType(std::int64_t column, std::int64_t type);
    void PressHeader(std::int64_t column);
    void Sort();
    void LockColumns(std::int64_t count);
    void LockRows(std::int64_t count);

    bool Selected(std::int64_t row);
    void setSelected(std::int64_t row, bool selected);
    bool Selected(std::int64_t row, std::int64_t column);
    void setSelected(std::int64_t row, std::int64_t column, bool selected);
    bool Selectable(std::int64_t row);
    void setSelectable(std::int64_t row, bool selectable);
    bool Selectable(std::int64_t row, std::int64_t column);
    void setSelectable(std::int64_t row, std::int64_t column, bool selectable);
    void SelectAll();
    std::int64_t SelCount();
    std::vector<std::int64_t> SelectedRows();
    // (row, display column) of each selected cell.
    std::vector<Internal::GridCell> SelectedCells();
    void ClearSelections();

    void FocusCell(std::int64_t row, std::int64_t column);
    // Shows the cell's own container over it and gives it the keyboard
    // (`keepFocus`: the container keeps it); nothing for a cell without one.
    ContainerRef ActivateCell(std::int64_t row, std::int64_t column, bool keepFocus);
    void NavigateToNextCell(std::int64_t columnStep, std::int64_t rowStep, bool wrap, double duration);
    void EditCell(std::int64_t row, std::int64_t column);
    void ShowPopupMenu(std::int64_t row, std::int64_t column);
    void ShowDatePicker(std::int64_t row, std::int64_t column);
    void Copy();
    void Cut();
    void Paste();

    fw::Rect RectFromCell(std::int64_t row, std::int64_t column);
    fw::Rect ViewRectFromCell(std::int64_t row, std::int64_t column);
    std::int64_t RowFromXY(std::int64_t x, std::int64_t y, bool inView);
    std::int64_t ColumnFromXY(std::int64_t x, std::int64_t y, bool inView);
    // Scrolls over the canvas's default duration.
    void ScrollCellIntoView(std::int64_t row, std::int64_t column);
    void ScrollRowIntoView(std::int64_t row);
    void InvalidateAllCells() override;
    // The canvas's translucent background, the first flag ignored; every call
    // of the canvas's own switch on a grid comes here.
    bool enableVibrancy(bool ignored, bool flag, std::int64_t code, std::int64_t blending,
                        NSVisualEffectMaterials material);
    bool EnableVibrancy(bool a, bool b, std::int64_t c, std::int64_t d, NSVisualEffectMaterials material) override;
    // Printing and PDF export: as the view's iPrintPage, iPrintHeight and
    // iSaveAsPDF, with the same arguments and answers.
    double PrintPage(fw::Graphics& g, const PrintRequest& request);
    std::int64_t printHeight(bool exposeAllText, const std::vector<std::int64_t>& columns, std::int64_t width);
    bool SaveAsPDF(const std::string& path, const PDF_Info_KRMRef& info);
    void InvalidateCell(std::int64_t row, std::int64_t column);
    void InvalidateRow(std::int64_t row);
    void Redraw();
    fw::PictureRef RenderCell(std::int64_t row, std::int64_t column, bool flag);
    std::unique_ptr<pugi::xml_document> toXML(const std::vector<std::int64_t>& rows, bool withColumns,
                                              bool withParents, bool withPictures) const override;
    // Loads the document's rows: inserted from `row` on, appended for a
    // negative row.
    void fromXML(const pugi::xml_document& document, std::int64_t row);
    void EnableVibrantHeader();
    void CopySystemColors();
    // Whether the system offers light and dark appearances (false before
    // the control opens).
    bool Mojave() const;

    // =====================================================================
    // Configuration properties (DataViewProperties.cpp). The setters of
    // ListIndex, ScrollPosition and SortedColumn act only once the control
    // is open; before that the value is dropped.
    // =====================================================================

    std::int64_t SelectionType() const;
    void setSelectionType(std::int64_t value);
    bool CellSelectionMode() const;
    void setCellSelectionMode(bool value);
    bool RequiresSelection() const;
    void setRequiresSelection(bool value);
    std::int64_t ListIndex();
    void setListIndex(std::int64_t value);
    std::int64_t LastIndex();
    Internal::OptionalCell FocusedCell();
    void setFocusedCell(const Internal::OptionalCell& value);
    bool TabToEditableCellsOnly() const;
    void setTabToEditableCellsOnly(bool value);
    double EditDelay();
    void setEditDelay(double value);
    bool EnableDrag() const;
    void setEnableDrag(bool value);
    bool EnableDragReorder() const;
    void setEnableDragReorder(bool value);
    double DragDelay();
    void setDragDelay(double value);
    bool AllowColumnReorder() const;
    void setAllowColumnReorder(bool value);
    // Length factor of the dropped rows' gap animation (0: none).
    double AnimationDuration() const;
    void setAnimationDuration(double value);
    double FolderAnimationDuration() const;
    void setFolderAnimationDuration(double value);
    std::int64_t FolderAnimationStyle() const;
    void setFolderAnimationStyle(std::int64_t value);
    std::int64_t ColumnCount();
    void setColumnCount(std::int64_t value);
    std::string ColumnWidths();
    void setColumnWidths(const std::string& value);
    ListColumnRef ColumnDefaults();
    void setColumnDefaults(const ListColumnRef& value);
    std::string DefaultColumnWidth();
    void setDefaultColumnWidth(const std::string& value);
    std::string DefaultMinColumnWidth();
    void setDefaultMinColumnWidth(const std::string& value);
    bool ColumnsResizable() const;
    void setColumnsResizable(bool value);
    std::int64_t ColumnResizingMode() const;
    void setColumnResizingMode(std::int64_t value);
    std::int64_t ColumnUserResizingMode() const;
    void setColumnUserResizingMode(std::int64_t value);
    bool AllowsOverflow() const;
    void setAllowsOverflow(bool value);
    bool AllowsUnderflow() const;
    void setAllowsUnderflow(bool value);
    bool ZoomScalesColumnWidths() const;
    void setZoomScalesColumnWidths(bool value);
    bool UseTempDataSourceForColumnResize() const;
    void setUseTempDataSourceForColumnResize(bool value);
    bool AccessColumnsByInsertionOrder() const;
    void setAccessColumnsByInsertionOrder(bool value);
    std::int64_t LockedColumnCount();
    void setLockedColumnCount(std::int64_t value);
    std::int64_t LockedRowCount();
    void setLockedRowCount(std::int64_t value);
    std::int64_t CellPadding();
    void setCellPadding(std::int64_t value);
    bool Hierarchical();
    void setHierarchical(bool value);
    bool ChildrenPersist();
    void setChildrenPersist(bool value);
    bool AutomaticCheckBoxes();
    void setAutomaticCheckBoxes(bool value);
    bool FloatGroupRows() const;
    void setFloatGroupRows(bool value);
    std::string GroupHideText();
    void setGroupHideText(const std::string& value);
    std::string GroupShowText();
    void setGroupShowText(const std::string& value);
    std::string InitialValue();
    void setInitialValue(const std::string& value);
    std::int64_t SortedColumn();
    void setSortedColumn(std::int64_t value);
    bool SortDesending();
    void setSortDesending(bool value);
    std::int64_t ScrollPosition();
    void setScrollPosition(std::int64_t value);
    bool SnapToRowTops() const;
    void setSnapToRowTops(bool value);
    bool HasHeading();
    void setHasHeading(bool value);
    std::int64_t HeaderHeight();
    void setHeaderHeight(std::int64_t value);
    std::int64_t HeaderOffset();
    void setHeaderOffset(std::int64_t value);
    bool StaticHeader() const;
    void setStaticHeader(bool value);
    bool FlatHeader();
    void setFlatHeader(bool value);
    bool ColorIzedHeader();
    void setColorIzedHeader(bool value);
    bool UsesSystemHeaders();
    void setUsesSystemHeaders(bool value);
    bool UsesSystemSortIndicators();
    void setUsesSystemSortIndicators(bool value);
    std::string HeadingFont();
    void setHeadingFont(const std::string& value);
    std::int64_t HeadingTextSize();
    void setHeadingTextSize(std::int64_t value);
    std::int64_t HeadingBGAlpha() const;
    void setHeadingBGAlpha(std::int64_t value);
    fw::Color HeadingBGColor();
    void setHeadingBGColor(fw::Color value);
    fw::Color HeadingTextColor();
    void setHeadingTextColor(fw::Color value);
    fw::Color HeadingDisabledTextColor();
    void setHeadingDisabledTextColor(fw::Color value);
    fw::Color HeadingSelectedBGColor();
    void setHeadingSelectedBGColor(fw::Color value);
    fw::Color HeadingSelectedTextColor();
    void setHeadingSelectedTextColor(fw::Color value);
    std::string TextFont();
    void setTextFont(const std::string& value);
    bool Bold();
    void setBold(bool value);
    bool Italic();
    void setItalic(bool value);
    fw::Color TextColor();
    void setTextColor(fw::Color value);
    std::int64_t TextWrapMode();
    void setTextWrapMode(std::int64_t value);
    std::int64_t VerticalAlignment();
    void setVerticalAlignment(std::int64_t value);
    bool ControlCellsUseSystemFont() const;
    void setControlCellsUseSystemFont(bool value);
    bool UsesSystemColors();
    void setUsesSystemColors(bool value);
    bool UsesAlternatingBackgroundColors();
    void setUsesAlternatingBackgroundColors(bool value);
    fw::Color ListBackgroundColorA();
    void setListBackgroundColorA(fw::Color value);
    fw::Color ListBackgroundColorB();
    void setListBackgroundColorB(fw::Color value);
    fw::Color ListHighlightColor();
    void setListHighlightColor(fw::Color value);
    fw::Color ListHighlightedTextColor();
    void setListHighlightedTextColor(fw::Color value);
    fw::Color ListDisabledHighlightColor();
    void setListDisabledHighlightColor(fw::Color value);
    fw::Color ListDisabledTextColor();
    void setListDisabledTextColor(fw::Color value);
    bool PaintEmptyRows();
    void setPaintEmptyRows(bool value);
    bool DrawsCellRect() const;
    void setDrawsCellRect(bool value);
    std::int64_t GridLinesHorizontal();
    void setGridLinesHorizontal(std::int64_t value);
    fw::Color GridLinesHorizontalColor();
    void setGridLinesHorizontalColor(fw::Color value);
    std::int64_t GridLinesVertical();
    void setGridLinesVertical(std::int64_t value);
    fw::Color GridLinesVerticalColor();
    void setGridLinesVerticalColor(fw::Color value);
    bool GridlinePaintEnabled() const;
    void setGridlinePaintEnabled(bool value);
    std::int64_t getSortColumn();
    void setSortColumn(std::int64_t column);
    Internal::DataSourceRef DataSource() const;
    // Shows the store (a new empty one for null).
    void setDataSource(const Internal::DataSourceRef& store);
    // The view keeps these two as Doubles: read truncated toward zero.
    std::int64_t DefaultRowHeight();
    void setDefaultRowHeight(std::int64_t height);
    std::int64_t TextSize();
    void setTextSize(std::int64_t size);
    // The in-place editor's text control; fw::NilObjectException before the
    // control has opened.
    std::shared_ptr<fw::TextEdit> ActiveCell();

private:
    // Fills the view's slot with a relay to the owner's event of the same
    // signature.
    template <class R, class... A>
    static void Relay(ZarvoEvent<R(A...)>& viewSlot, const ZarvoEvent<R(A...)>& ownerEvent) {
        viewSlot = [&ownerEvent](A... args) -> R {
            if constexpr (std::is_void_v<R>) {
                ZarvoRaise(ownerEvent, std::forward<A>(args)...);
            } else {
                return ZarvoRaise(ownerEvent, R{}, std::forward<A>(args)...);
            }
        };
    }
};

}  // namespace ZarvoDataView
