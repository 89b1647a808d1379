/*
 * Gives tests direct, writable access to the private parts of a grid view. Each accessor takes a
 * const view, follows d_func() to its private state and returns a reference to one part, so
 * nothing is copied and a write through the result changes the live view. Parts held by value are
 * returned as they are and parts held by pointer are dereferenced without a null check, so the
 * view must already have created them. The references are borrowed: they must not outlive the view
 * or the part they name.
 */
#include "grid/view/ViewProbe.h"

#include <stdexcept>

#include "grid/view/CellContainerDrawing.h"
#include "grid/view/CellContainerPlacing.h"
#include "grid/view/CellEditing.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridChecks.h"
#include "grid/view/GridHitHook.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/GridSelection.h"
#include "grid/view/GridTheme.h"
#include "grid/view/HeadingStrip.h"
#include "grid/view/InputController.h"
#include "grid/view/LiveResize.h"
#include "grid/view/PdfExport.h"
#include "grid/view/RowStripes.h"
#include "grid/view/StoreBinding.h"
#include "support/TimerKRM.h"

namespace ZarvoDataView::Internal {

// The const on the view does not carry over to the result, so a caller holding only a const view
// can still change its state.
DataViewInternalsPrivate& ViewProbe::State(const DataViewInternals& view) { return *view.d_func(); }

// The view makes its renderer as a GridRenderer and holds it as its face.
GridRenderer& ViewProbe::Renderer(const DataViewInternals& view) {
    // The cast is unchecked: it holds only while renderer_ really points to a GridRenderer. A view
    // given another implementation of the face would make this undefined behaviour, whereas
    // RendererFace would still work.
    return static_cast<GridRenderer&>(*view.d_func()->renderer_);
}

GridRendererFace& ViewProbe::RendererFace(const DataViewInternals& view) { return *view.d_func()->renderer_; }

// Goes through Renderer, so it depends on the same concrete type.
GridRendererState& ViewProbe::RendererFields(const DataViewInternals& view) { return Renderer(view); }

// The view makes its strip as a HeadingStrip and holds it as its face.
HeadingStrip& ViewProbe::Heading(const DataViewInternals& view) {
    // Unchecked like the cast in Renderer: heading_ must point to a HeadingStrip, and
    // HeadingFields relies on this too.
    return static_cast<HeadingStrip&>(*view.d_func()->heading_);
}

HeadingStripState& ViewProbe::HeadingFields(const DataViewInternals& view) { return Heading(view); }

// Held by value, so this reference stays good for as long as the private state exists.
GridRows& ViewProbe::Rows(const DataViewInternals& view) { return view.d_func()->rows_; }
GridProperties& ViewProbe::Properties(const DataViewInternals& view) { return view.d_func()->properties_; }

LiveResize& ViewProbe::Resize(const DataViewInternals& view) { return view.d_func()->liveResize_; }
PointerGesture& ViewProbe::Gesture(const DataViewInternals& view) { return view.d_func()->gesture_; }

GridSelection& ViewProbe::Selection(const DataViewInternals& view) { return *view.d_func()->selection_; }

GridCellAttributes& ViewProbe::CellAttributes(const DataViewInternals& view) {
    return *view.d_func()->cellAttributes_;
}

CellEditing& ViewProbe::Editing(const DataViewInternals& view) { return *view.d_func()->editing_; }

ColumnRecords& ViewProbe::Columns(const DataViewInternals& view) { return *view.d_func()->columns_; }

GridGeometry& ViewProbe::Geometry(const DataViewInternals& view) { return *view.d_func()->geometry_; }
StoreBinding& ViewProbe::Binding(const DataViewInternals& view) { return *view.d_func()->binding_; }
ColumnLayout& ViewProbe::Layout(const DataViewInternals& view) { return view.d_func()->columnLayout_; }
CellCoverage& ViewProbe::Coverage(const DataViewInternals& view) { return view.d_func()->coverage_; }
ColumnSizing& ViewProbe::Sizing(const DataViewInternals& view) { return view.d_func()->sizing; }
ViewAnimations& ViewProbe::Animations(const DataViewInternals& view) { return view.d_func()->animations; }
EditDragState& ViewProbe::EditDrag(const DataViewInternals& view) { return view.d_func()->editDrag; }

ControlPictures& ViewProbe::Pictures(const DataViewInternals& view) { return view.d_func()->pictures; }
TimerKRM& ViewProbe::Timer(const DataViewInternals& view, ViewTimer timer) {
    // The const covers the timer pointers, not the timers they point to, so the result can still
    // be started or stopped by the caller.
    const DataViewInternalsPrivate& d = *view.d_func();
    switch (timer) {
    case ViewTimer::AddColumnComplete: return *d.AddColumnCompleteTimer;
    case ViewTimer::Change: return *d.ChangeTimer;
    case ViewTimer::Holding: return *d.HoldingTimer;
    case ViewTimer::Hovering: return *d.HoveringTimer;
    case ViewTimer::ZoomRerender: return *d.zoomRerenderTimer;
    }
    // Reached only by a value that matches no case, such as an enumerator added without one here;
    // throwing avoids running off the end without a reference to return.
    throw std::logic_error("no such timer");
}

// Returns the shared pointer itself, not the store. It may be empty, so test it before
// dereferencing; assigning to it swaps the view's pointer and runs no other view code.
std::shared_ptr<DataSource>& ViewProbe::ShownStore(const DataViewInternals& view) { return view.d_func()->iDataSource; }
GridHitHook& ViewProbe::HitHook(const DataViewInternals& view) { return *view.d_func()->hitHook_; }

PdfExport& ViewProbe::Pdf(const DataViewInternals& view) { return *view.d_func()->pdf_; }

GridChecks& ViewProbe::Checks(const DataViewInternals& view) { return *view.d_func()->checks_; }

RowStripes& ViewProbe::Stripes(const DataViewInternals& view) { return *view.d_func()->stripes_; }

GridTheme& ViewProbe::Theme(const DataViewInternals& view) { return *view.d_func()->theme_; }

CellContainerDrawing& ViewProbe::ContainerDrawing(const DataViewInternals& view) {
    return *view.d_func()->containerDrawing_;
}

CellContainerPlacing& ViewProbe::ContainerPlacing(const DataViewInternals& view) {
    return *view.d_func()->containerPlacing_;
}

// As with the other parts held by pointer, fetch this again after anything that could make the
// view replace the object.
InputController& ViewProbe::Input(const DataViewInternals& view) { return *view.d_func()->input_; }

}  // namespace ZarvoDataView::Internal
