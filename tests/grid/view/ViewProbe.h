#pragma once
// The tests' and benchmarks' one way into a grid view's private state.
//
// The view keeps its state behind a protected pointer (DataViewInternals.h);
// its own files and the public control reach it there. ViewProbe is the
// friend that hands it to the tests that look at that state or set it up,
// and to the benchmarks that prepare it, as the view itself holds it
// (DataViewInternalsPrivate.h):
//
//     EXPECT_EQ(ViewState(*v).gesture_.LastDragCell, std::nullopt);
//     ViewState(*v).settings.mSelectionType = 1;
//
// ViewState is found by argument lookup from any view (the fixture's
// GridView, the public control, a test's own subclass). Like the pointer it
// stands for, it hands out the state for changing even from a const view.
//
// Main thread only.

#include "grid/view/DataViewInternals.h"
#include "grid/view/DataViewInternalsPrivate.h"

namespace ZarvoDataView::Internal {

class ViewProbe {
public:
    static DataViewInternalsPrivate& State(const DataViewInternals& view) { return *view.d_func(); }
};

// The view's private state (the probe's State).
inline DataViewInternalsPrivate& ViewState(const DataViewInternals& view) { return ViewProbe::State(view); }

}  // namespace ZarvoDataView::Internal
