#pragma once
// What the view's collaborators read and change of it: one adapter that
// implements their host interfaces over the view it holds. The view owns it
// (DataViewInternals::hosts_) and hands it to ColumnLayout, RowLayout,
// CellCoverage, HeadingStrip, HeadingPress, InputController and
// GridRenderer; each answer forwards to the view's own members. The
// definitions are with the concern they serve: ViewGeometry.cpp (layout and
// coverage), ViewHeading.cpp (the strip), ViewColumnDrag.cpp (the press),
// ViewKeys.cpp (the keyboard), ViewContentPaint.cpp (the renderer).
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

    // ---- GridRendererHost (ViewContentPaint.cpp) ----
    const DataSource& RendererStore() const override;
    double RendererAppliedZoom() const override;
    double RendererBackingScale() const override;
    std::int64_t RendererPointerY() override;
    void RendererClip(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t dx, std::int64_t dy, std::int64_t w,
                      std::int64_t h, bool clip) override;
};

}  // namespace ZarvoDataView::Internal
