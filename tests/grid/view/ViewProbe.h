#pragma once
// The tests' and benchmarks' one way into a grid view's private state.
//
// The view keeps its state behind a protected pointer (DataViewInternals.h);
// its own files and the public control reach it there. ViewProbe is the
// friend that hands it to the tests that look at that state or set it up,
// and to the benchmarks that prepare it, as the view itself holds it
// (DataViewInternalsPrivate.h), with it the state its renderer and its
// heading strip keep to themselves (GridRendererState in GridRenderer.h,
// HeadingStripState in HeadingStrip.h), and its cell editing and column
// records by their faces (CellEditing.h, ColumnRecords.h); a test that
// reaches one of them includes that header:
//
//     EXPECT_EQ(ViewState(*v).gesture_.LastDragCell, std::nullopt);
//     ViewState(*v).settings.mSelectionType = 1;
//     RendererState(*v).DraggingRows = {1, 2};
//     EXPECT_EQ(HeadingState(*v).SortColumn, 0);
//     Editing(*v).Edit(GridCell{1, 2});
//     Columns(*v).SetCheckAll(OwnerColumn(1), true);
//
// ViewState, RendererState, HeadingState, Editing and Columns are found by argument lookup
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
    // The cell editing and the column records, by their faces (CellEditing.h, ColumnRecords.h).
    static CellEditing& Editing(const DataViewInternals& view) { return *view.d_func()->editing_; }
    static ColumnRecords& Columns(const DataViewInternals& view) { return *view.d_func()->columns_; }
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
// The view's cell editing and column records (the probe's Editing and
// Columns); a test that calls one includes its header.
inline CellEditing& Editing(const DataViewInternals& view) { return ViewProbe::Editing(view); }
inline ColumnRecords& Columns(const DataViewInternals& view) { return ViewProbe::Columns(view); }

}  // namespace ZarvoDataView::Internal
