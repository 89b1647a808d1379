#pragma once
// The tests' and benchmarks' one way into a grid view's private state.
//
// The view keeps its state behind a protected pointer (DataViewInternals.h);
// its own files and the public control reach it there. ViewProbe is the
// friend that hands it to the tests that look at that state or set it up,
// and to the benchmarks that prepare it, as the view itself holds it
// (DataViewInternalsPrivate.h), and with it the state its renderer and its
// heading strip keep to themselves (GridRendererState in GridRenderer.h,
// HeadingStripState in HeadingStrip.h; a test that reaches either includes
// that header), and the selection's and the cell attributes' own faces
// (GridSelection.h, GridCellAttributes.h):
//
//     EXPECT_EQ(SelectionOf(*v).DragCell(), std::nullopt);
//     ViewState(*v).settings.mSelectionType = 1;
//     RendererState(*v).DraggingRows = {1, 2};
//     EXPECT_EQ(HeadingState(*v).SortColumn, 0);
//     SelectionOf(*v).SetCellMode(true);
//     CellAttributesOf(*v).setiCellBorderTop(0, OwnerColumn(1), 2);
//
// ViewState, RendererState, HeadingState, SelectionOf and CellAttributesOf
// are found by argument lookup from any view (the fixture's GridView, the
// public control, a test's own subclass). Like the pointer they stand for, they hand out the state for
// changing even from a const view.
//
// Main thread only.

#include "grid/view/DataViewInternals.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridSelection.h"

namespace ZarvoDataView::Internal {

struct GridRendererState;
struct HeadingStripState;

class ViewProbe {
public:
    static DataViewInternalsPrivate& State(const DataViewInternals& view) { return *view.d_func(); }
    // The collaborators' state, their private bases: templates, so that only
    // the tests that reach it read the collaborator's header.
    template <class R = GridRenderer>
    static GridRendererState& Renderer(const DataViewInternals& view) {
        return static_cast<R&>(*view.d_func()->renderer_);
    }
    template <class S = HeadingStrip>
    static HeadingStripState& Heading(const DataViewInternals& view) {
        return static_cast<S&>(*view.d_func()->heading_);
    }
    // The collaborators with faces of their own, through those faces.
    static GridSelection& Selection(const DataViewInternals& view) { return *view.d_func()->selection_; }
    static GridCellAttributes& CellAttributes(const DataViewInternals& view) {
        return *view.d_func()->cellAttributes_;
    }
};

// The view's private state (the probe's State).
inline DataViewInternalsPrivate& ViewState(const DataViewInternals& view) { return ViewProbe::State(view); }
// The renderer's and the heading strip's private state (the probe's
// Renderer and Heading).
template <class R = GridRenderer>
GridRendererState& RendererState(const DataViewInternals& view) {
    return ViewProbe::Renderer<R>(view);
}
template <class S = HeadingStrip>
HeadingStripState& HeadingState(const DataViewInternals& view) {
    return ViewProbe::Heading<S>(view);
}
// The view's selection and its cell attributes (the probe's Selection and
// CellAttributes), through their faces.
inline GridSelection& SelectionOf(const DataViewInternals& view) { return ViewProbe::Selection(view); }
inline GridCellAttributes& CellAttributesOf(const DataViewInternals& view) { return ViewProbe::CellAttributes(view); }

}  // namespace ZarvoDataView::Internal
