/*
 * Turns the questions and requests of the view's collaborators into calls on the view. A
 * collaborator holds only its own host interface; its call arrives here as a virtual override,
 * which reads or changes the view and may pass on to another collaborator, as when the selection's
 * repaint drops the renderer's row caches. The adapter stores nothing but a reference to the view,
 * so its answers reflect the view at the moment of the call. Columns travel in two numberings, the
 * owner's and the displayed one, and have to be mapped where an owner's event is raised or its
 * answer read.
 */
#pragma once
// What the view's collaborators read and change of it: one adapter that
// implements their host interfaces over the view it holds. The view owns it
// (DataViewInternals::hosts_) and hands it to ColumnLayout, RowLayout,
// CellCoverage, HeadingStrip (and its press), InputController, CellEditing,
// ColumnRecords, GridRenderer, GridProperties, LiveResize, GridSelection,
// GridCellAttributes, GridRows, GridGeometry, GridHitHook, PdfExport, GridChecks,
// RowStripes, GridTheme, CellContainerDrawing, CellContainerPlacing and StoreBinding; each answer forwards to the
// view's own members, and an
// answer two faces ask alike (GridColumnWidths, GridColumnAt,
// LayoutAppliedZoom) is given once. The renderer's reads are mostly one
// record a frame, GridFrame, filled by RendererFrame, the builder the heading
// strip's HeadingLook shares. The definitions are with the concern they
// serve: ViewGeometry.cpp (layout and coverage), ViewHeading.cpp (the strip),
// ViewColumnDrag.cpp (the press), ViewKeys.cpp (the keyboard), ViewEditing.cpp
// (the cell editing), ViewColumns.cpp (the column records), ViewRenderer.cpp
// (the renderer), ViewProperties.cpp (the properties), ViewAppearance.cpp
// (live resizing), ViewHitTest.cpp (the selection), ViewAttributes.cpp (the
// cell attributes and the row stripes), ViewBatching.cpp (the rows), ViewHitHook.cpp (the hit hook), ViewPdf.cpp (the PDF export), ViewChecks.cpp (the check boxes),
// ViewAppearanceColours.cpp (the theme), ViewContainers.cpp (the container
// drawing and placing).
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "grid/view/CellContainerDrawing.h"
#include "grid/view/CellContainerPlacing.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/CellEditingHost.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/ColumnRecordsHost.h"
#include "grid/view/DataViewInternals.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridGeometryHost.h"
#include "grid/view/GridChecks.h"
#include "grid/view/GridHitHook.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRendererHost.h"
#include "grid/view/GridRows.h"
#include "grid/view/GridSelectionHost.h"
#include "grid/view/GridTheme.h"
#include "grid/view/HeadingStripHost.h"
#include "grid/view/InputControllerHost.h"
#include "grid/view/LiveResize.h"
#include "grid/view/PdfExport.h"
#include "grid/view/RowLayout.h"
#include "grid/view/RowStripes.h"
#include "grid/view/StoreBinding.h"

namespace ZarvoDataView::Internal {

// Where two bases declare the same virtual function, the single override here answers both, so a
// change made for one collaborator reaches the other. Each base is a separate subobject with its
// own address, so a pointer to one interface must be obtained by conversion from this type, not by
// a reinterpreting cast from another interface.
struct DataViewInternals::Hosts final : ColumnLayoutHost,
                                        CellCoverageHost,
                                        HeadingStripHost,
                                        InputControllerHost,
                                        CellEditingHost,
                                        ColumnRecordsHost,
                                        GridSelectionHost,
                                        GridCellAttributesHost,
                                        GridRendererView,
                                        GridRendererHost,
                                        GridPropertiesHost,
                                        LiveResizeHost,
                                        GridRowsHost,
                                        GridGeometryHost,
                                        GridHitHookHost,
                                        PdfExportHost,
                                        GridChecksHost,
                                        RowStripesHost,
                                        GridThemeHost,
                                        CellContainerDrawingHost,
                                        CellContainerPlacingHost,
                                        StoreBindingHost {
    // Binds the reference and calls nothing on the view, so it can run while the view is still
    // being built.
    explicit Hosts(DataViewInternals& v) : view(v) {}
    // The adapter must not be used after the view is gone. Const on a method here doesn't extend
    // through the reference: a const method can still change the view, so const is a promise each
    // body has to keep itself.
    DataViewInternals& view;

    // ---- GridHitHookHost (ViewHitHook.cpp) ----
    QWidget* HitHookViewWidget() const override;
    // Needs both conditions: the view's isOpen flag set and IsClosed() false.
    bool HitHookViewLive() const override;
    // With drawn scroll bars, both are first asked whether their knob is being dragged, and only
    // then whether the point is over them, so a drag in progress wins wherever the pointer is. The
    // second question calls the bar's MouseMove, so asking is more than a read. With native
    // scrollers only a dragged cell counts.
    bool HitHookGridTakesPress(std::int64_t x, std::int64_t y) override;
    // Has the container placing adjust the containers for the point, so the call can change the
    // layout and isn't a mere lookup.
    GridHitHookHost::ContainerRef HitHookPlaceContainer(std::int64_t x, std::int64_t y) override;
    std::string HitHookErrorLocation() const override;

    // ---- PdfExportHost (ViewPdf.cpp) ----
    bool PdfHasHeading() const override;
    double PdfPrintPage(fw::Graphics& g, const PrintRequest& request) override;

    // ---- GridChecksHost (ViewChecks.cpp) ----
    DisplayColumn ChecksDisplayColumn(OwnerColumn column) const override;
    bool ChecksAutomatic() const override;
    // Takes the display number; a caller that has the owner's number goes through
    // ChecksDisplayColumn first.
    void ChecksRepaintCell(std::int64_t row, DisplayColumn column) override;
    void ChecksRenewHeading() override;

    // ---- RowStripesHost (ViewAttributes.cpp) ----
    bool StripesAlternate() const override;
    bool StripesRowIsGroup(std::int64_t row) override;
    fw::Color StripesColourA() const override;
    fw::Color StripesColourB() const override;
    // Hands out the sequence itself, so a write through the reference changes it in place with no
    // setter to notice. Elements of vector<bool> are proxies: auto copies of them still refer to
    // the vector, so name the type bool when a value is wanted.
    std::vector<bool>& StripesSequence() override;

    // ---- GridThemeHost (ViewAppearanceColours.cpp) ----
    QPalette ThemePalette() const override;
    bool ThemeHasWindowHandle() const override;
    bool ThemeInWindow() const override;
    fw::Color ThemeBorderColour() const override;
    void ThemeSetBackground(fw::Color colour) override;
    void ThemeSetTextFont(const std::string& font) override;
    void ThemeSetScrollbarColours(fw::Color border, fw::Color fill) override;
    void ThemeUpdateBorder() override;
    void ThemeRaiseChanged() override;
    void ThemeRedraw() override;

    // ---- CellContainerDrawingHost (ViewContainers.cpp) ----
    bool ContainersIsGrid(const fw::Control* control) const override;
    // The pointer shares ownership, so holding on to it keeps the grid alive; keep it no longer
    // than needed.
    std::shared_ptr<fw::Control> ContainersGrid() override;
    void ContainersSetPopulating(bool populating) override;
    void ContainersRaisePopulateCell(const ContainerRef& clone) override;
    bool ContainersWindowActive() const override;
    bool ContainersViewOpen() const override;
    double ContainersBackingScale() const override;

    // ---- CellContainerPlacingHost (ViewContainers.cpp; ContainersViewOpen, ContainersGrid and
    // ContainersRaisePopulateCell shared) ----
    ContainerPlacingView PlacingView() override;
    // The answer may be no cell at all, so test it before reading a row or column.
    OptionalCell PlacingCellAt(std::int64_t x, std::int64_t y) override;
    bool PlacingOverScrollBar(std::int64_t x, std::int64_t y) const override;
    bool PlacingRowsDragged() const override;
    void PlacingRepaintRowNow(std::int64_t row) override;
    void PlacingRefresh() override;
    fw::Rect PlacingCellViewRect(std::int64_t row, DisplayColumn column) override;
    bool PlacingRowIsGroup(std::int64_t row) const override;
    std::int64_t PlacingGroupLinkWidth() const override;
    fw::Color PlacingSelectedBackground() const override;
    fw::Color PlacingCellBackground(std::int64_t row, DisplayColumn column) override;
    void PlacingRaiseDepopulateCell(const ContainerRef& container) override;
    void PlacingFocusCell(std::int64_t row, DisplayColumn column) override;
    void PlacingHook(ZarvoDataView::CellContainer& container) override;

    // ---- GridPropertiesHost (ViewProperties.cpp) ----
    void PropertiesChanged(PropertiesRefresh refresh) override;

    // ---- LiveResizeHost (ViewAppearance.cpp) ----
    void LiveResizeChanged(bool on) override;

    // ---- ColumnLayoutHost (ViewGeometry.cpp) ----
    ColumnLayoutView LayoutView() const override;
    std::int64_t LayoutContentWidth() const override;
    // The counterpart of LayoutContentWidth: the adapter holds no width of its own, so both go
    // through to the view.
    void LayoutSetContentWidth(std::int64_t width) override;

    // ---- RowLayoutHost (ViewGeometry.cpp) ----
    const DataSource& LayoutStore() const override;
    double LayoutAppliedZoom() const override;
    std::int64_t LayoutRowHeight(std::int64_t row) override;
    FloatingGroupRow LayoutFloatingGroup() const override;
    double LayoutScrollPositionY() const override;
    std::int64_t LayoutHeadingSpaceScaled() override;
    bool LayoutRowTopsFrozen() const override;
    void LayoutSetTotalHeight(std::int64_t height) override;

    // ---- StoreBindingHost (ViewBinding.cpp) ----
    void BindingJoin(DataSource& store) override;
    // Takes the store by reference, so the store being left must still exist at the call.
    void BindingLeave(DataSource& store) override;
    void BindingStoreChanged() override;
    std::string BindingInitialValue() const override;
    void BindingSetInitialValue(const std::string& text) override;
    bool BindingHeadingsFromFirstLine() const override;
    void BindingRowAdded() override;

    // ---- GridGeometryHost (ViewGeometry.cpp; GridColumnWidths, LayoutHeadingSpaceScaled and
    // ColumnsByInsertionOrder shared) ----
    GeometryViewport GeometryView() const override;
    double GeometryScrollX() const override;
    double GeometryScrollY() const override;
    void GeometryScrollTo(const fw::Rect& area, double duration) override;
    GeometryHeading GeometryHeadingBand() const override;
    std::int64_t GeometryHScrollerSpace() const override;
    std::int64_t GeometryDraggedRowsPixelHeight() const override;
    bool GeometryRowIsGroup(std::int64_t row) const override;
    std::int64_t GeometryContentHeight() const override;
    void GeometrySetContentHeight(std::int64_t height) override;
    const std::vector<std::int64_t>& GeometryLayOutColumns() override;
    void GeometryRenewHeading() override;
    void GeometryRerender() override;

    // ---- CellCoverageHost (ViewGeometry.cpp; its RowLayoutHost above) ----
    std::int64_t CoverageRowTop(std::int64_t row) override;
    fw::Rect CoverageCellRect(std::int64_t row, std::int64_t column) override;

    // ---- HeadingStripHost (ViewHeading.cpp: reading, drawing; ViewColumnDrag.cpp: the press) ----
    HeadingAppearance HeadingLook() const override;
    // Filled anew at each call. Values kept across a scroll, a resize or a pointer move are out of
    // date, so ask again.
    HeadingViewport HeadingView() override;
    // Passes on the view's own list by reference, not a copy. Read it again after the columns are
    // laid out instead of holding on to it.
    const std::vector<std::int64_t>& GridColumnWidths() const override;
    // Takes x alone, since rows and the heading play no part in finding a column. iColumnFromXY
    // uses the same lookup with clampToLast false and allowPastEnd true to tell a point past the
    // last column from one on it.
    std::int64_t GridColumnAt(std::int64_t x, bool clampToLast, bool allowPastEnd) const override;
    // Not const, as it gives the layout the store in its mutable form.
    std::vector<std::int64_t> HeadingColumnPositions(std::int64_t from, std::int64_t to) override;
    bool HasHeadingOwnerPaint(HeadingOwnerPaint paint) const override;
    // The column comes in as a display number and goes to the owner as its own number, except that
    // a negative one, or any while there is no store, is passed as it stands. The Background event
    // makes no use of row, x or y.
    bool HeadingOwnerPaints(HeadingOwnerPaint paint, fw::Graphics& g, std::int64_t row, DisplayColumn column,
                            std::int64_t x, std::int64_t y, std::int64_t width) override;
    void HeadingDrawCaption(fw::Graphics& g, const TextPaintRequest& caption) override;
    fw::PictureRef HeadingCheckBox(std::int64_t state) override;
    // Renders the rows afresh and makes a new picture at each call, so the cost grows with the
    // number of rows in view. The picture covers the view's height, with 100 pixels more when rows
    // continue below it.
    fw::PictureRef HeadingColumnRows(std::int64_t column, std::int64_t width) override;
    fw::PictureRef HeadingDragPicture(const fw::PictureRef& column) override;
    bool HeadingRaise(HeadingEvent event, DisplayColumn column, std::int64_t position) override;
    void HeadingPressBegins() override;
    void HeadingColumnPressed() override;
    void HeadingToggleCheckAll(DisplayColumn column) override;
    void HeadingResizeBegins(DisplayColumn column) override;
    void HeadingResizeTo(DisplayColumn column, std::int64_t x) override;
    void HeadingBoundsChanged() override;
    void HeadingResizeEnds() override;
    void HeadingLayOutColumns() override;
    void HeadingSort() override;
    void HeadingColumnsMoved() override;
    void HeadingDragTimerStep() override;
    void HeadingInvalidate() override;

    // ---- InputControllerHost (ViewKeys.cpp) ----
    InputSelection InputSelectionSettings() const override;
    bool InputRaiseKeyDown(const std::string& key) override;
    void InputRaiseCellAction(std::int64_t row, DisplayColumn column) override;
    InputFocus InputFocusState() override;
    void InputTakeFocusBack() override;
    void InputParkContainers() override;
    bool InputCellHasContainer(std::int64_t row, DisplayColumn column) const override;
    void InputActivateCell(std::int64_t row, DisplayColumn column) override;
    bool InputEditorKey(const std::string& key) override;
    void InputSetEditingCell(OptionalCell cell) override;
    InputDateChoice InputDateChoiceState() const override;
    void InputCloseDateChoice() override;
    void InputShowChoice(std::int64_t row, DisplayColumn column, InputChoice choice) override;
    bool InputCancelRowPickup() override;
    OptionalCell InputFocusedCell() const override;
    // Takes an optional, so having no focused cell can be passed on as well. The editing and the
    // selection have setters of the same form.
    void InputSetFocusedCell(OptionalCell cell) override;
    // Returns the cell and leaves start unchanged. EditNextCell, the editing's counterpart, has
    // neither a row step nor a choice to wrap.
    GridCell InputNextCell(const GridCell& start, std::int64_t columnStep, std::int64_t rowStep, bool wrap) override;
    void InputScrollCellIntoView(std::int64_t row, DisplayColumn column) override;
    std::int64_t InputPageRows() const override;
    void InputClearSelections() override;
    void InputSelect(const GridCell& cell) override;
    // The flag comes before the state. A bool and an integer convert into each other silently, so
    // swapped arguments would still compile.
    void InputSetCellState(std::int64_t row, DisplayColumn column, bool cascade, std::int64_t state) override;
    void InputSelectionChanged(std::int64_t top, std::int64_t bottom) override;
    void InputInvalidateRow(std::int64_t row) override;
    void InputInvalidateRowNow(std::int64_t row) override;

    // ---- CellEditingHost (ViewEditing.cpp) ----
    const fw::Control& EditView() const override;
    // For a holder that has to keep the view alive beyond the call; EditView gives a plain
    // reference, which doesn't.
    std::shared_ptr<fw::Control> EditViewShared() override;
    bool EditViewOpen() const override;
    OwnerColumn EditOwnerColumn(DisplayColumn column) const override;
    // The reverse of EditOwnerColumn. The editing needs both directions: its events take the
    // owner's number, while its questions about a cell, such as EditCellType, take the display
    // number.
    DisplayColumn EditDisplayColumn(OwnerColumn column) const override;
    void EditRaise(EditEvent event, std::int64_t row, OwnerColumn column) override;
    // The value and the text are passed by reference and can be replaced during the call, so the
    // caller has to go on with what they hold afterwards, not with copies made before.
    bool EditRaiseWillEdit(std::int64_t row, OwnerColumn column, fw::Variant& value, std::string& text) override;
    // The typed text is const here; only the value and accept can be changed. Give accept its
    // default before the call and read it afterwards, separately from the returned bool.
    bool EditRaiseDidEdit(std::int64_t row, OwnerColumn column, EditEnd end, const std::string& text,
                          fw::Variant& value, bool& accept) override;
    bool EditRaiseKeyDown(std::int64_t row, OwnerColumn column, const std::string& key,
                          const std::shared_ptr<fw::TextEdit>& editor) override;
    bool EditRaisePaste() override;
    // Returns nothing: the dates and the flag come back through the references. The pointers
    // themselves can be replaced, so either date may be a different object afterwards.
    void EditRaisePrepareDatePicker(std::int64_t row, OwnerColumn column, std::shared_ptr<fw::Date>& earliest,
                                    std::shared_ptr<fw::Date>& latest, bool& flag) override;
    bool EditRaiseCommand(EditCommand command) override;
    void EditRaiseChange() override;
    CellType EditCellType(std::int64_t row, DisplayColumn column) const override;
    bool EditCellWraps(std::int64_t row, DisplayColumn column) const override;
    std::int64_t EditCellAlignment(std::int64_t row, DisplayColumn column) const override;
    EditorFont EditFont() const override;
    // May give no frame, so the result has to be tested before an editor is placed by it.
    std::optional<EditorFrame> EditFrame(std::int64_t row, DisplayColumn column) override;
    fw::Rect EditCellViewRect(std::int64_t row, DisplayColumn column) override;
    double EditZoom() const override;
    OptionalCell EditCellUnderPointer() override;
    bool EditCellSelection() const override;
    OptionListRef EditCellOptionList(std::int64_t row, DisplayColumn column) const override;
    // No state and a state of 0 are different arguments: the first says that none came with the
    // value.
    void EditStorePasted(std::int64_t row, DisplayColumn column, const fw::Variant& value,
                         std::optional<std::int64_t> state) override;
    OptionalCell EditFocusedCell() const override;
    void EditSetFocusedCell(OptionalCell cell) override;
    OptionalCell EditClickedCell() const override;
    void EditSetClickedCell(OptionalCell cell) override;
    void EditForgetClickedPopup() override;
    GridCell EditNextCell(const GridCell& start, std::int64_t columnStep) override;
    void EditClearSelections() override;
    void EditSelect(const GridCell& cell) override;
    void EditScrollIntoView(std::int64_t row, DisplayColumn column) override;
    void EditFocusView() override;
    void EditSortAfter(DisplayColumn column) override;
    void EditDropRowPicture(std::int64_t row) override;
    void EditInvalidateCell(std::int64_t row, DisplayColumn column) override;
    void EditInvalidate() override;
    void EditChoiceOpened(std::int64_t row, const fw::Rect& viewRect) override;
    void EditChoiceClosed() override;
    void EditGridCommand(EditCommand command) override;

    // ---- ColumnRecordsHost (ViewColumns.cpp) ----
    bool ColumnsByInsertionOrder() const override;
    ListColumnRef ColumnsTemplate() override;
    void ColumnsRenewHeading() override;
    void ColumnsInvalidate() override;
    void ColumnsInvalidateCells() override;
    void ColumnsArmCompletion() override;
    // ---- GridSelectionHost (ViewHitTest.cpp; GridColumnAt above) ----
    void SelectionLayOutPendingRows() override;
    // Lays the columns out only when the list of widths is empty. Repeated calls are therefore
    // cheap, but widths that exist are left alone even if they are out of date.
    void SelectionLayOutColumnsIfNone() override;
    std::int64_t SelectionContentWidth() const override;
    // Asks for the heading space with false, where the strip's HeadingView asks with true.
    std::int64_t SelectionHeadingSpace() override;
    // The sum of the heading's height and the header offset, with no zoom applied here: 40 and 6
    // give 46.
    std::int64_t SelectionHeadingBelow() const override;
    std::int64_t SelectionRowAt(std::int64_t y, bool clampToCount) override;
    // A top before zoom. HeadingColumnRows multiplies the same figure by the zoom to place a row:
    // 20 at zoom 2 lies 40 below the content's top.
    std::int64_t SelectionRowTop(std::int64_t row) override;
    fw::Rect SelectionCellRect(std::int64_t row, DisplayColumn column) override;
    // A copy taken at the call, with left at 0 while the view has no bounds; it doesn't follow
    // later scrolling or zooming.
    SelectionViewport SelectionView() const override;
    std::int64_t SelectionCellPadding() const override;
    bool SelectionTabToEditableOnly() const override;
    // The target is both input and output. Its display column is mapped to the owner's number for
    // the event, and whatever the owner leaves there is mapped back: if display 2 is owner 5 and
    // the handler sets 3, the target becomes the display column of owner 3. The mapping back also
    // runs when the handler changes nothing. The start cell can't be changed.
    void SelectionWillNavigate(const GridCell& start, std::int64_t columnStep, std::int64_t rowStep,
                               GridCell& target) override;
    void SelectionClearAll() override;
    void SelectionSetFocusedCell(OptionalCell cell) override;
    void SelectionRepaintRowNow(std::int64_t row) override;
    // Drops the rendered row segments before asking for the repaint; the other order would risk
    // painting rows from pictures with the old selection.
    void SelectionRepaintAllRows() override;
    // Calls the base canvas's Invalidate by its qualified name, so the view's own Invalidate is
    // not involved.
    void SelectionRedrawNow() override;
    // Raises the change event and nothing more; repainting has to be asked for separately.
    void SelectionChanged() override;

    // ---- GridCellAttributesHost (ViewAttributes.cpp) ----
    DisplayColumn AttributesDisplayColumn(OwnerColumn column) const override;
    fw::Color AttributesRowBackground(std::int64_t row) override;
    std::string AttributesControlFont() const override;
    fw::Color AttributesControlTextColor() const override;
    double AttributesControlTextSize() const override;
    std::int64_t AttributesControlVerticalAlignment() const override;
    // The column is the owner's number, unlike EditInvalidateCell and ChecksRepaintCell, which
    // take the display number.
    void AttributesRepaint(AttributeRepaint what, std::int64_t row, OwnerColumn column) override;

    // ---- GridRendererView, GridRendererHost (ViewRenderer.cpp) ----
    GridFrame RendererFrame() const override;
    std::int64_t RendererRowTop(std::int64_t row) const override;
    std::int64_t RendererRowAt(std::int64_t y, bool clampToCount) const override;
    std::int64_t RendererRowsHeight(std::int64_t first, std::int64_t last) const override;
    std::int64_t RendererFittedRowHeight(std::int64_t row, bool measure, const std::vector<std::int64_t>& columns,
                                         const std::vector<std::int64_t>& widths, std::int64_t width) const override;
    const std::vector<std::int64_t>& RendererLaidOutWidths() const override;
    // Row and column are references that the call can change, so pass copies if the original cell
    // is still needed afterwards.
    fw::Rect RendererGridRect(std::int64_t& row, std::int64_t& column) const override;
    fw::Rect RendererCellRect(std::int64_t row, DisplayColumn column) const override;
    fw::Color RendererRowBackground(std::int64_t row) const override;
    PrintedCellLook RendererPrintedLook(std::int64_t row, OwnerColumn column) const override;
    std::string RendererSelectionText() const override;
    // The renderer's calls from RendererFrame to RendererSelectionText are const; from here to
    // RendererDropLayoutCaches none is. A new question belongs with the first group, and a call
    // that acts on the view with this one.
    void RendererRowWillRender(std::int64_t row) override;
    // Six integers stand in a row, so the compiler can't notice a swapped pair; check the order x,
    // y, dx, dy, w, h at each call.
    void RendererClip(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t dx, std::int64_t dy, std::int64_t w,
                      std::int64_t h, bool clip) override;
    fw::PictureRef RendererRowSegment(const SegmentRequest& segment) override;
    void RendererDrawCellString(fw::Graphics& g, const TextPaintRequest& text) override;
    void RendererCellContainer(fw::Graphics& g, const ContainerRef& container, std::int64_t row, std::int64_t column,
                               std::int64_t width, std::int64_t height, std::int64_t left, std::int64_t top,
                               fw::Color background, bool printing, double scale) override;
    HeadingPainter& RendererHeading() override;
    fw::PictureRef RendererMakeDraggedRows() override;
    void RendererWithPointEdges(const std::function<void()>& paint) override;
    void RendererFloatingHeading(std::int64_t row, std::int64_t bottom) override;
    void RendererDragGapDrawn() override;
    // An absent rectangle is a case of its own, not the same as an empty one.
    void RendererHitArea(CellHitArea area, std::int64_t row, std::int64_t column,
                         std::optional<fw::Rect> rect) override;
    void RendererGroupLink(std::optional<std::int64_t> left, std::int64_t width) override;
    void RendererChildRows(fw::PictureRef picture) override;
    void RendererFolderHeight(std::int64_t height) override;
    void RendererDraggedRows(fw::PictureRef picture) override;
    void RendererRerender() override;
    void RendererRefresh() override;
    void RendererDropLayoutCaches(bool rowTops) override;

    // ---- GridRowsHost (ViewBatching.cpp; the heights' in ViewRowHeights.cpp) ----
    void RowsMoved() override;
    void RowsInvalidateAll() override;
    void RowsRedraw() override;
    void RowsInvalidateRow(std::int64_t row) override;
    void RowsDropPicture(std::int64_t row) override;
    std::int64_t RowsPictureBudget() const override;
    std::int64_t RowsSortColumn() const override;
    bool RowsSortDescending() const override;
    bool RowsOwnerSorts() override;
    // The comparison comes back through result, as the method returns nothing.
    void RowsOwnerCompare(std::int64_t row1, std::int64_t row2, std::int64_t& result) override;
    void RowsSorted(bool overlaps) override;
    void RowsLaidOut() override;
    void RowsRaiseExpand(std::int64_t row) override;
    void RowsExpanded(std::int64_t row) override;
    void RowsInvalidateCell(std::int64_t row) override;
    void RowsScrollUpTo(double top) override;
    void RowsForgetGridLines() override;
    void RowsRepaintBelow(std::int64_t row, std::int64_t top) override;
    bool RowsCanRepaint() const override;
    // Being a set, the rows are free of duplicates and run from top to bottom: 5, 2 and 5 again
    // are visited as 2, 5.
    void RowsRepaint(const std::set<std::int64_t>& rows) override;
    bool RowsRepaintWhileResizing(std::int64_t row) override;
    std::int64_t RowsLockedCount() const override;
    double RowsZoom() const override;
    fw::Rect RowsCellRect(std::int64_t row, DisplayColumn column) override;
    RowsViewArea RowsView() const override;
    // (ViewRowHeights.cpp)
    DisplayColumn RowsDisplayColumn(OwnerColumn column) const override;
    void RowsCellHeightStored(std::int64_t row, DisplayColumn column, fw::Rect area) override;
    double RowsEase(double elapsed, double duration) const override;
    double RowsFolderEase(double elapsed, double duration) const override;
    // Not const, unlike GridColumnWidths and RendererLaidOutWidths, so code with a const host has
    // to use one of those.
    const std::vector<std::int64_t>& RowsColumnWidths() override;
    std::int64_t RowsMeasureCell(std::int64_t row, DisplayColumn column, std::int64_t width) override;

    // The owner's paint events the renderer raises (the view's event slots),
    // handed to it once.
    GridPaintEvents PaintEvents();

    // ---- the frame's records, as RendererFrame fills them (ViewRenderer.cpp) ----
    RendererViewport FrameViewport() const;
    // This and the other Frame methods are not overrides: a collaborator holding only an interface
    // can't reach them and gets their results through the frame or HeadingLook.
    GridLook FrameLook() const;
    GridLines FrameLines() const;
    RendererCells FrameCells() const;
    RendererMotion FrameMotion() const;
    // Adds the strip's two flags to a record the caller already has, which is why it takes a
    // reference and returns nothing.
    void FrameColumnGestures(RendererMotion& motion) const;  // ViewHeading.cpp
    // The heading strip's part, also read outside a frame (HeadingLook).
    HeadingAppearance FrameHeading() const;
};

}  // namespace ZarvoDataView::Internal
