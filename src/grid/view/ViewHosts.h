#pragma once
// What the view's collaborators read and change of it: one adapter that
// implements their host interfaces over the view it holds. The view owns it
// (DataViewInternals::hosts_) and hands it to ColumnLayout, RowLayout,
// CellCoverage, HeadingStrip, HeadingPress, InputController and
// GridRenderer; each answer forwards to the view's own members. The
// definitions are with the concern they serve: ViewGeometry.cpp (layout and
// coverage), ViewHeading.cpp (the strip), ViewColumnDrag.cpp (the press),
// ViewKeys.cpp (the keyboard), ViewRenderer.cpp (the renderer).
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "grid/view/CellCoverage.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridRendererHost.h"
#include "grid/view/HeadingPressHost.h"
#include "grid/view/HeadingStripHost.h"
#include "grid/view/InputControllerHost.h"
#include "grid/view/RowLayout.h"

namespace ZarvoDataView::Internal {

struct DataViewInternals::Hosts final : ColumnLayoutHost,
                                        RowLayoutHost,
                                        CellCoverageHost,
                                        HeadingStripHost,
                                        HeadingPressHost,
                                        InputControllerHost,
                                        GridRendererView,
                                        GridRendererHost {
    explicit Hosts(DataViewInternals& v) : view(v) {}
    DataViewInternals& view;

    // ---- ColumnLayoutHost (ViewGeometry.cpp) ----
    double LayoutViewWidth() const override;
    bool LayoutAutoHideScrollers() const override;
    bool LayoutVScrollerIsVisible() const override;
    double LayoutScrollbarSpace() const override;
    bool LayoutBordered() const override;
    double LayoutZoom() const override;
    double LayoutAppliedZoom() const override;
    double LayoutBackingScale() const override;
    std::int64_t LayoutContentWidth() const override;
    void LayoutSetContentWidth(std::int64_t width) override;

    // ---- RowLayoutHost (ViewGeometry.cpp) ----
    const DataSource& LayoutStore() const override;
    std::int64_t LayoutRowHeight(std::int64_t row) override;
    std::int64_t LayoutFloatingGroupHeading() const override;
    std::int64_t LayoutFloatingGroupBottom() const override;
    double LayoutScrollPositionY() const override;
    std::int64_t LayoutHeadingSpaceScaled() override;
    bool LayoutRowTopsFrozen() const override;
    void LayoutSetTotalHeight(std::int64_t height) override;

    // ---- CellCoverageHost (ViewGeometry.cpp) ----
    const DataSource& CoverageStore() const override;
    std::int64_t CoverageRowTop(std::int64_t row) override;
    std::int64_t CoverageRowHeight(std::int64_t row) override;
    fw::Rect CoverageCellRect(std::int64_t row, std::int64_t column) override;

    // ---- HeadingStripHost (ViewHeading.cpp) ----
    const DataSource* HeadingStore() const override;
    const DataSource& HeadingRequiredStore() const override;
    const ColumnLayout& HeadingColumnLayout() const override;
    const std::vector<std::int64_t>& HeadingColumnWidths() override;
    std::int64_t HeadingColumnFromX(std::int64_t x, bool clampToLast, bool allowPastEnd) override;
    OwnerColumn HeadingOwnerColumn(DisplayColumn column) const override;
    bool HeadingColumnHidden(DisplayColumn column) const override;
    HeadingAppearance HeadingLook() const override;
    QPalette HeadingPalette() const override;
    HeadingViewport HeadingView() override;
    std::int64_t HeadingPointerY() const override;
    std::int64_t HeadingPointerContentX() override;
    bool HeadingPointerDown() const override;
    std::int64_t HeadingPressedColumn() const override;
    bool HasHeadingOwnerPaint(HeadingOwnerPaint paint) const override;
    bool HeadingOwnerBackground(fw::Graphics& g, std::int64_t ownerColumn, std::int64_t width) override;
    bool HeadingOwnerCaption(fw::Graphics& g, bool cellStyle, std::int64_t row, std::int64_t ownerColumn,
                             std::int64_t x, std::int64_t y, std::int64_t width) override;
    void HeadingDrawCaption(fw::Graphics& g, const std::string& text, std::int64_t x, std::int64_t width,
                            std::int64_t height, std::int64_t align, std::int64_t valign, const std::string& font,
                            bool bold, bool italic, double size, fw::Color colour, bool printing,
                            std::int64_t wrapMode, bool opaqueBackground) override;
    fw::PictureRef HeadingCheckBox(std::int64_t state) override;
    fw::PictureRef HeadingColumnRows(std::int64_t column, std::int64_t width) override;
    void HeadingDragTimerStep() override;
    void HeadingInvalidate() override;

    // ---- HeadingPressHost (ViewColumnDrag.cpp) ----
    DataSource& PressStore() const override;
    std::int64_t PressColumnCount() const override;
    std::int64_t PressRowCount() const override;
    std::int64_t PressWidth(DisplayColumn column) const override;
    std::int64_t PressColumnAt(std::int64_t x, bool clampToLast, bool allowPastEnd) override;
    OwnerColumn PressOwnerColumn(DisplayColumn column) const override;
    double PressZoom() const override;
    double PressBackingScale() const override;
    std::int64_t PressCellPadding() const override;
    bool PressColumnsResizable() const override;
    void PressParkContainers() override;
    void PressEndEdit() override;
    std::int64_t PressCheckAllState(OwnerColumn column) const override;
    void PressSetCheckAllState(OwnerColumn column, std::int64_t state) override;
    void PressRowChecked(std::int64_t row, OwnerColumn column) override;
    std::int64_t PressResizingIndex() const override;
    void PressSetResizingIndex(std::int64_t column) override;
    void PressResizeTo(DisplayColumn column, std::int64_t x) override;
    void PressBoundsChanged() override;
    void PressLayOutColumns() override;
    void PressPlanPositions() override;
    fw::PictureRef PressShadowed(const fw::PictureRef& picture, std::int64_t size) override;
    bool PressRaiseDrag(OwnerColumn column) override;
    bool PressRaiseDragTo(OwnerColumn column, std::int64_t position) override;
    void PressRaiseReorder(std::int64_t from, std::int64_t to) override;
    bool PressRaiseSortColumn(std::int64_t column) override;
    bool PressRaiseHeaderPressed(std::int64_t column) override;
    std::int64_t PressSortColumn() const override;
    void PressSetSortColumn(std::int64_t column) override;
    bool PressSortDescending() const override;
    void PressSetSortDescending(bool descending) override;
    void PressSort() override;
    void PressColumnsMoved() override;
    void PressColumnsResized() override;
    void PressInvalidate() override;
    void PressInvalidateAllCells() override;

    // ---- InputControllerHost (ViewKeys.cpp) ----
    DataSource& InputStore() const override;
    std::int64_t InputColumnCount() const override;
    std::int64_t InputRowCount() const override;
    OwnerColumn InputOwnerColumn(DisplayColumn column) const override;
    std::int64_t InputSelectionType() const override;
    bool InputCellSelectionMode() const override;
    bool InputRaiseKeyDown(const std::string& key) override;
    void InputRaiseCellAction(std::int64_t row, OwnerColumn column) override;
    void InputRaiseChange() override;
    bool InputFocusIsChild() override;
    bool InputViewHasFocus() const override;
    void InputTakeFocusBack() override;
    void InputParkContainers() override;
    bool InputCellHasContainer(std::int64_t row, OwnerColumn column) const override;
    void InputActivateCell(std::int64_t row, OwnerColumn column, bool keepFocus) override;
    bool InputEditorKey(const std::string& key) override;
    void InputSetEditingCell(OptionalCell cell) override;
    bool InputDateChoiceOpen() const override;
    bool InputDatePickerUp() const override;
    void InputCloseDateChoice() override;
    void InputShowPopupMenu(std::int64_t row, OwnerColumn column) override;
    void InputShowDatePicker(std::int64_t row, OwnerColumn column) override;
    bool InputRowsPickedUp() const override;
    void InputCancelRowPickup() override;
    OptionalCell InputFocusedCell() const override;
    void InputSetFocusedCell(OptionalCell cell) override;
    GridCell InputNextCell(const GridCell& start, std::int64_t columnStep, std::int64_t rowStep, bool wrap) override;
    void InputScrollCellIntoView(std::int64_t row, OwnerColumn column) override;
    void InputClearSelections() override;
    void InputSelectRow(std::int64_t row) override;
    void InputSelectCell(std::int64_t row, OwnerColumn column) override;
    void InputSetCellState(std::int64_t row, DisplayColumn column, bool cascade, std::int64_t state) override;
    void InputInvalidate() override;
    void InputInvalidateRow(std::int64_t row) override;
    void InputInvalidateRowNow(std::int64_t row) override;
    void InputClearCachedRowsBetween(std::int64_t top, std::int64_t bottom) override;

    // ---- GridRendererView, GridRendererHost (ViewRenderer.cpp) ----
    const DataSource& RendererStore() const override;
    bool RendererHasStore() const override;
    RendererViewport RendererView() const override;
    GridLook RendererLook() const override;
    GridLines RendererGridLines() const override;
    QPalette RendererPalette() const override;
    std::optional<QPalette> RendererControlPalette() const override;
    int RendererFocusState() const override;
    bool RendererFocusInGrid() const override;
    bool RendererActiveWindow() const override;
    RendererCells RendererCellStates() const override;
    RendererMotion RendererMotionState() const override;
    std::int64_t RendererPointerY() const override;
    std::int64_t RendererRowTop(std::int64_t row) const override;
    std::int64_t RendererRowAt(std::int64_t y, bool clampToCount) const override;
    std::int64_t RendererRowHeight(std::int64_t row, bool dragHiddenVisible) const override;
    std::int64_t RendererRowsHeight(std::int64_t first, std::int64_t last) const override;
    std::int64_t RendererFittedRowHeight(std::int64_t row, bool measure, const std::vector<std::int64_t>& columns,
                                         const std::vector<std::int64_t>& widths, std::int64_t width) const override;
    std::int64_t RendererOwnRowHeight(std::int64_t row) const override;
    std::int64_t RendererCellHeight(std::int64_t row, OwnerColumn column) const override;
    std::int64_t RendererHeadingSpace(bool scaled) const override;
    std::int64_t RendererLockedRowSpace(bool scaled) const override;
    const std::vector<double>& RendererColumnEdges() const override;
    const std::vector<std::int64_t>& RendererColumnWidths() const override;
    const std::vector<std::int64_t>& RendererLaidOutWidths() const override;
    std::vector<std::int64_t> RendererFitColumns(const std::vector<std::int64_t>& columns,
                                                 std::int64_t width) const override;
    std::int64_t RendererColumnAt(std::int64_t x, bool clampToLast, bool allowPastEnd) const override;
    std::int64_t RendererColumnWidth(DisplayColumn column) const override;
    std::shared_ptr<const ZarvoDataView::ListColumn> RendererColumnRecord(OwnerColumn column) const override;
    bool RendererColumnVisible(DisplayColumn column) const override;
    OwnerColumn RendererOwnerColumn(DisplayColumn column) const override;
    DisplayColumn RendererDisplayColumn(OwnerColumn column) const override;
    fw::Rect RendererGridRect(std::int64_t& row, std::int64_t& column) const override;
    fw::Rect RendererCellRect(std::int64_t row, DisplayColumn column) const override;
    std::int64_t RendererSpanAnchor(std::int64_t row, std::int64_t column) const override;
    std::int64_t RendererOverlapTop(std::int64_t row) const override;
    bool RendererCellSelected(std::int64_t row, DisplayColumn column) const override;
    fw::Color RendererCellBackground(std::int64_t row, DisplayColumn column) const override;
    fw::Color RendererRowBackground(std::int64_t row) const override;
    std::int64_t RendererCellWrap(std::int64_t row, DisplayColumn column) const override;
    std::int64_t RendererCellValign(std::int64_t row, DisplayColumn column) const override;
    std::string RendererCueText(std::int64_t row, DisplayColumn column) const override;
    std::string RendererGroupLinkText(bool expanded) const override;
    PrintedCellLook RendererPrintedLook(std::int64_t row, OwnerColumn column) const override;
    std::string RendererSelectionText() const override;
    GridPaintEvents RendererPaintEvents() override;
    void RendererRowWillRender(std::int64_t row) override;
    void RendererClip(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t dx, std::int64_t dy, std::int64_t w,
                      std::int64_t h, bool clip) override;
    fw::PictureRef RendererRowSegment(const SegmentRequest& segment) override;
    void RendererDrawCellString(fw::Graphics& g, const TextPaintRequest& text) override;
    void RendererCellContainer(fw::Graphics& g, const ContainerRef& container, std::int64_t row, std::int64_t column,
                               std::int64_t width, std::int64_t height, std::int64_t left, std::int64_t top,
                               fw::Color background, bool printing, double scale) override;
    void RendererHeadingCell(fw::Graphics& g, const std::string& text, std::int64_t column, std::int64_t x,
                             std::int64_t width, std::int64_t height, double scale, bool printing,
                             bool opaqueBackground, std::int64_t row) override;
    void RendererStaticHeading(fw::Graphics& g) override;
    void RendererColumnGesture(fw::Graphics& g, double x, double y) override;
    fw::PictureRef RendererMakeDraggedRows() override;
    void RendererWithPointEdges(const std::function<void()>& paint) override;
    void RendererFloatingHeading(std::int64_t row, std::int64_t bottom) override;
    void RendererDragGapDrawn() override;
    void RendererHitArea(CellHitArea area, std::int64_t row, std::int64_t column,
                         std::optional<fw::Rect> rect) override;
    void RendererGroupLink(std::optional<std::int64_t> left, std::int64_t width) override;
    void RendererChildRows(fw::PictureRef picture) override;
    void RendererFolderHeight(std::int64_t height) override;
    void RendererDraggedRows(fw::PictureRef picture) override;
    ControlPictures& RendererControlPictures() override;
    void RendererRerender() override;
    void RendererRefresh() override;
    void RendererDropLayoutCaches(bool rowTops) override;
};

}  // namespace ZarvoDataView::Internal
