#pragma once
// The tests' and benchmarks' one way into a grid view's private state.
//
// The view keeps its state behind a protected pointer (DataViewInternals.h);
// its own files and the public control reach it there. ViewProbe is the
// friend that hands it to the tests that look at that state or set it up,
// and to the benchmarks that prepare it: the view's private class as the view
// holds it (DataViewInternalsPrivate.h), its properties (GridProperties.h),
// its renderer and its heading strip (GridRenderer.h, HeadingStrip.h), the
// state those two keep to themselves (GridRendererState.h,
// HeadingStripState.h), its selection and cell attributes, and its cell
// editing and column records, each through its own face (GridSelection.h,
// GridCellAttributes.h, CellEditing.h, ColumnRecords.h):
//
//     EXPECT_EQ(PointerGestureOf(*v).DragCell, std::nullopt);
//     PropertiesOf(*v).Set(&ViewSettings::mSelectionType, 1);
//     RendererOf(*v).Render_CheckBox(g, ...);
//     RendererState(*v).DraggingRows = {1, 2};
//     HeadingStripOf(*v).RenewCache();
//     EXPECT_EQ(HeadingState(*v).SortColumn, 0);
//     EXPECT_EQ(GridRowsOf(*v).RowTop(3), 54);
//     PropertiesOf(*v).Set(&ViewSettings::mSelectionType, 1);
//     SelectionOf(*v).SetCellMode(true);
//     CellAttributesOf(*v).setiCellBorderTop(0, OwnerColumn(1), 2);
//     Editing(*v).Edit(GridCell{1, 2});
//     Columns(*v).SetCheckAll(OwnerColumn(1), true);
//     EXPECT_EQ(GeometryOf(*v).Calculate_RectFromCell(3, DisplayColumn(1)), fw::Rect(100, 60, 150, 20));
//     ColumnLayoutOf(*v).CachedColumnWidths.clear();
//
// This header only declares them: a test includes the header of what it
// reaches (DataViewInternalsPrivate.h for ViewState, GridRenderer.h for
// RendererOf, GridRendererState.h for RendererState, HeadingStrip.h for
// HeadingStripOf, HeadingStripState.h for HeadingState, GridProperties.h for
// PropertiesOf, LiveResize.h for LiveResizeOf, PointerGesture.h for PointerGestureOf, GridSelection.h for
// SelectionOf, GridCellAttributes.h for CellAttributesOf, GridRows.h for
// GridRowsOf, the rows collaborator used through its face, CellEditing.h for
// Editing, ColumnRecords.h for Columns, GridGeometry.h for GeometryOf, StoreBinding.h for BindingOf,
// CellContainerPlacing.h for ContainerPlacingOf,
// ColumnLayout.h, CellCoverage.h, ColumnSizing.h, ViewAnimations.h,
// EditDragState.h and ControlPictures.h for their records, support/TimerKRM.h for TimerOf, DataSource.h for ShownStoreOf), so that a change to one of those
// rebuilds only the tests that reach it. They are defined once, in
// probe/ViewProbe.cpp (the library marquell_view_probe that the grid's tests
// and benchmarks link).
//
// They are found by argument lookup from any view (the fixture's GridView,
// the public control, a test's own subclass). Like the pointer they stand
// for, they hand out the state for changing even from a const view.
//
// Main thread only.

#include "grid/view/DataViewInternals.h"

class TimerKRM;

namespace ZarvoDataView::Internal {

class CellEditing;
class ColumnRecords;
struct DataViewInternalsPrivate;
class GridProperties;
class LiveResize;
struct PointerGesture;
class GridRenderer;
class GridRendererFace;
struct GridRendererState;
class GridRows;
class HeadingStrip;
struct HeadingStripState;
class GridSelection;
class GridCellAttributes;
class GridGeometry;
class StoreBinding;
class ColumnLayout;
class CellCoverage;
struct ColumnSizing;
struct ViewAnimations;
struct EditDragState;
struct ControlPictures;
class DataSource;
class GridHitHook;
class PdfExport;
class GridChecks;
class RowStripes;
class GridTheme;
class CellContainerDrawing;
class CellContainerPlacing;
class InputController;

// The view's timers (support/TimerKRM.h to use one).
enum class ViewTimer { AddColumnComplete, Change, Holding, Hovering, ZoomRerender };

class ViewProbe {
public:
    static DataViewInternalsPrivate& State(const DataViewInternals& view);
    static GridRenderer& Renderer(const DataViewInternals& view);
    static GridRendererFace& RendererFace(const DataViewInternals& view);
    static GridRendererState& RendererFields(const DataViewInternals& view);
    static HeadingStrip& Heading(const DataViewInternals& view);
    static HeadingStripState& HeadingFields(const DataViewInternals& view);
    static GridRows& Rows(const DataViewInternals& view);
    static GridProperties& Properties(const DataViewInternals& view);
    static LiveResize& Resize(const DataViewInternals& view);
    static PointerGesture& Gesture(const DataViewInternals& view);
    static GridSelection& Selection(const DataViewInternals& view);
    static GridCellAttributes& CellAttributes(const DataViewInternals& view);
    static CellEditing& Editing(const DataViewInternals& view);
    static ColumnRecords& Columns(const DataViewInternals& view);
    static GridGeometry& Geometry(const DataViewInternals& view);
    static StoreBinding& Binding(const DataViewInternals& view);
    static ColumnLayout& Layout(const DataViewInternals& view);
    static CellCoverage& Coverage(const DataViewInternals& view);
    static ColumnSizing& Sizing(const DataViewInternals& view);
    static ViewAnimations& Animations(const DataViewInternals& view);
    static std::shared_ptr<DataSource>& ShownStore(const DataViewInternals& view);
    static EditDragState& EditDrag(const DataViewInternals& view);
    static ControlPictures& Pictures(const DataViewInternals& view);
    static TimerKRM& Timer(const DataViewInternals& view, ViewTimer timer);
    static GridHitHook& HitHook(const DataViewInternals& view);
    static PdfExport& Pdf(const DataViewInternals& view);
    static GridChecks& Checks(const DataViewInternals& view);
    static RowStripes& Stripes(const DataViewInternals& view);
    static GridTheme& Theme(const DataViewInternals& view);
    static CellContainerDrawing& ContainerDrawing(const DataViewInternals& view);
    static CellContainerPlacing& ContainerPlacing(const DataViewInternals& view);
    static InputController& Input(const DataViewInternals& view);
};

// The view's private state (the probe's State).
inline DataViewInternalsPrivate& ViewState(const DataViewInternals& view) { return ViewProbe::State(view); }
// The view's renderer and the state it keeps to itself.
inline GridRenderer& RendererOf(const DataViewInternals& view) { return ViewProbe::Renderer(view); }
inline GridRendererState& RendererState(const DataViewInternals& view) { return ViewProbe::RendererFields(view); }
// The view's renderer as the view's files hold it (GridRendererFace.h).
inline GridRendererFace& RendererFaceOf(const DataViewInternals& view) { return ViewProbe::RendererFace(view); }
// The view's heading strip and the state it keeps to itself.
inline HeadingStrip& HeadingStripOf(const DataViewInternals& view) { return ViewProbe::Heading(view); }
inline HeadingStripState& HeadingState(const DataViewInternals& view) { return ViewProbe::HeadingFields(view); }
// The view's rows: their layout, batching, sort, folders and heights.
inline GridRows& GridRowsOf(const DataViewInternals& view) { return ViewProbe::Rows(view); }
// The view's properties (GridProperties.h).
inline GridProperties& PropertiesOf(const DataViewInternals& view) { return ViewProbe::Properties(view); }
// The view's live resizing (LiveResize.h).
inline LiveResize& LiveResizeOf(const DataViewInternals& view) { return ViewProbe::Resize(view); }
// The state a pointer gesture passes between the view's handlers (PointerGesture.h).
inline PointerGesture& PointerGestureOf(const DataViewInternals& view) { return ViewProbe::Gesture(view); }
// The view's selection and its cell attributes, through their faces.
inline GridSelection& SelectionOf(const DataViewInternals& view) { return ViewProbe::Selection(view); }
inline GridCellAttributes& CellAttributesOf(const DataViewInternals& view) { return ViewProbe::CellAttributes(view); }
// The view's cell editing and column records, by their faces.
inline CellEditing& Editing(const DataViewInternals& view) { return ViewProbe::Editing(view); }
inline ColumnRecords& Columns(const DataViewInternals& view) { return ViewProbe::Columns(view); }
// The view's geometry: cell rectangles, column widths, the scroller area, locked counts (GridGeometry.h).
inline GridGeometry& GeometryOf(const DataViewInternals& view) { return ViewProbe::Geometry(view); }
// The view's second store reference and its initial value's loading (StoreBinding.h).
inline StoreBinding& BindingOf(const DataViewInternals& view) { return ViewProbe::Binding(view); }
// The view's column layout (ColumnLayout.h), spans and overlaps (CellCoverage.h), column sizing
// settings (ColumnSizing.h) and its folder and drag-gap animations (ViewAnimations.h).
inline ColumnLayout& ColumnLayoutOf(const DataViewInternals& view) { return ViewProbe::Layout(view); }
inline CellCoverage& CoverageOf(const DataViewInternals& view) { return ViewProbe::Coverage(view); }
inline ColumnSizing& SizingOf(const DataViewInternals& view) { return ViewProbe::Sizing(view); }
inline ViewAnimations& AnimationsOf(const DataViewInternals& view) { return ViewProbe::Animations(view); }
// The drag's parent row, drop point, dragged-rows image and container guards (EditDragState.h).
inline EditDragState& EditDragOf(const DataViewInternals& view) { return ViewProbe::EditDrag(view); }
// The check box, pop-up and date pictures the view keeps (ControlPictures.h).
inline ControlPictures& PicturesOf(const DataViewInternals& view) { return ViewProbe::Pictures(view); }
// One of the view's timers (made with the view, so always there).
inline TimerKRM& TimerOf(const DataViewInternals& view, ViewTimer timer) { return ViewProbe::Timer(view, timer); }
// The store the view shows, as it holds it (grid/store/DataSource.h to use it).
inline std::shared_ptr<DataSource>& ShownStoreOf(const DataViewInternals& view) { return ViewProbe::ShownStore(view); }
// The view's hit hook, which routes the pointer events over it (GridHitHook.h).
inline GridHitHook& HitHookOf(const DataViewInternals& view) { return ViewProbe::HitHook(view); }
// The view's PDF export: its last settings and its next page (PdfExport.h).
inline PdfExport& PdfExportOf(const DataViewInternals& view) { return ViewProbe::Pdf(view); }
// The view's check boxes with their automatic states (GridChecks.h).
inline GridChecks& ChecksOf(const DataViewInternals& view) { return ViewProbe::Checks(view); }
// The view's row stripes (RowStripes.h).
inline RowStripes& RowStripesOf(const DataViewInternals& view) { return ViewProbe::Stripes(view); }
// The view's theme (GridTheme.h).
inline GridTheme& ThemeOf(const DataViewInternals& view) { return ViewProbe::Theme(view); }
// The view's drawing of containers into cells (CellContainerDrawing.h).
inline CellContainerDrawing& ContainerDrawingOf(const DataViewInternals& view) {
    return ViewProbe::ContainerDrawing(view);
}
// The view's placing of live containers over cells (CellContainerPlacing.h).
inline CellContainerPlacing& ContainerPlacingOf(const DataViewInternals& view) {
    return ViewProbe::ContainerPlacing(view);
}
// The view's input controller, which turns keys into moves (InputController.h).
inline InputController& InputOf(const DataViewInternals& view) { return ViewProbe::Input(view); }

}  // namespace ZarvoDataView::Internal
