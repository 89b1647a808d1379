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
// that header):
//
//     EXPECT_EQ(ViewState(*v).gesture_.LastDragCell, std::nullopt);
//     ViewState(*v).settings.mSelectionType = 1;
//     RendererState(*v).DraggingRows = {1, 2};
//     EXPECT_EQ(HeadingState(*v).SortColumn, 0);
//     EXPECT_EQ(GridRowsOf(*v).RowTop(3), 54);
//
// The rows collaborator is handed out whole (GridRowsOf): the tests use its
// public face, as the view does.
//
// ViewState, RendererState, HeadingState and GridRowsOf are found by argument lookup
// from any view (the fixture's GridView, the public control, a test's own
// subclass). Like the pointer they stand for, they hand out the state for
// changing even from a const view.
//
// Main thread only.

#include "grid/view/DataViewInternals.h"
#include "grid/view/DataViewInternalsPrivate.h"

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
    // The rows collaborator, through its own face (GridRows.h).
    static GridRows& Rows(const DataViewInternals& view) { return view.d_func()->rows_; }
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
// The view's rows: their layout, batching, sort and folders (the probe's Rows).
inline GridRows& GridRowsOf(const DataViewInternals& view) { return ViewProbe::Rows(view); }

}  // namespace ZarvoDataView::Internal
