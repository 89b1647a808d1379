#pragma once
// What the grid view's benchmarks set up through the view's state: the row
// completion pass run at once, and the selection type. Built once into a
// library the view's benchmarks link, so only ViewBench.cpp reads the view's
// state header.

#include <cstdint>

#include "grid/view/DataViewInternals.h"

namespace view_bench {

// Runs the row completion pass now (the add-row timer's action), as a view
// does once a burst of added rows ends.
void CompleteAddedRows(ZarvoDataView::Internal::DataViewInternals& view);

// Sets how rows are selected (0 one row, 1 several).
void SetSelectionType(ZarvoDataView::Internal::DataViewInternals& view, std::int64_t type);

}  // namespace view_bench
